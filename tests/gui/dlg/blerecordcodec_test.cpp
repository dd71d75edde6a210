// Tables of cases for the BLE record values on the wire: the field encoders by type, the record
// line, the exact decimal scaling and the texts the page shows.
#include "gui/dlg/blerecordcodec.h"

#include <gtest/gtest.h>

#include <vector>

#include "gui/dlg/numberedvalues.h"

namespace blerecordcodec_test {

using brelvano::EncodeBleRecordLine;
using brelvano::EncodeBleValue;
using brelvano::FormatDecimalCut;
using brelvano::ScaleDecimalText;

TEST(BleRecordCodec, ValuesInTheirFields) {
  struct Case {
    const char* name;
    const wchar_t* token;
    FIELD_FORMAT format;
    const wchar_t* encoded;  // nullptr: refused
  } cases[] = {
      {"choice", L"1", {CTRL_COMBO, 2, 0}, L"01"},
      {"choice 255", L"255", {CTRL_COMBO, 2, 0}, L"FF"},
      {"choice above a byte", L"256", {CTRL_COMBO, 2, 0}, nullptr},
      {"negative choice", L"-1", {CTRL_COMBO, 2, 0}, nullptr},
      {"number -1 in 4 digits", L"-1", {CTRL_EDIT_NUMBER, 4, 0}, L"FFFF"},
      {"number 300 in 4 digits", L"300", {CTRL_EDIT_NUMBER, 4, 0}, L"012C"},
      {"number -1 in 8 digits", L"-1", {CTRL_EDIT_NUMBER, 8, 0}, L"FFFFFFFF"},
      {"70000 beyond 16 bits", L"70000", {CTRL_EDIT_NUMBER, 4, 0}, nullptr},
      {"256 beyond 2 digits", L"256", {CTRL_EDIT_NUMBER, 2, 0}, nullptr},
      {"negative in 2 digits", L"-1", {CTRL_EDIT_NUMBER, 2, 0}, nullptr},
      {"12.340 with 2 decimals", L"12.340", {CTRL_EDIT_NUMBER, 4, 2}, L"04D2"},
      // A fraction the field would cut is refused, never cut.
      {"12.345 with 2 decimals", L"12.345", {CTRL_EDIT_NUMBER, 4, 2}, nullptr},
      {"2.5 in a whole field", L"2.5", {CTRL_EDIT_NUMBER, 4, 0}, nullptr},
      {"2.5 in a plain edit", L"2.5", {CTRL_EDIT, 4, 0}, nullptr},
      {"-2.5 with 1 decimal", L"-2.5", {CTRL_EDIT_NUMBER, 4, 1}, L"8019"},
      {"0.29 scaled exactly", L"0.29", {CTRL_EDIT_NUMBER, 4, 2}, L"001D"},
      {"comma separator", L"0,29", {CTRL_EDIT_NUMBER, 4, 2}, L"001D"},
      {"12.5 with 1 decimal", L"12.5", {CTRL_EDIT_NUMBER, 4, 1}, L"007D"},
      {"-1.5 in 8 digits", L"-1.5", {CTRL_EDIT_NUMBER, 8, 1}, L"8000000F"},
      {"sign bit needed", L"3276.8", {CTRL_EDIT_NUMBER, 4, 1}, nullptr},
      {"largest magnitude", L"-3276.7", {CTRL_EDIT_NUMBER, 4, 1}, L"FFFF"},
      {"plain edit as signed", L"-7", {CTRL_EDIT, 4, 0}, L"8007"},
      {"not a number", L"1x", {CTRL_EDIT_NUMBER, 4, 0}, nullptr},
      // What the field's width cannot carry, however it is typed.
      {"70000 with blanks", L" 70000 ", {CTRL_EDIT_NUMBER, 4, 0}, nullptr},
      {"70000 with a sign", L"+70000", {CTRL_EDIT_NUMBER, 4, 0}, nullptr},
      {"70000 as 0x", L"0x11170", {CTRL_EDIT_NUMBER, 4, 0}, nullptr},
      {"0x in a wide field", L"0x1", {CTRL_EDIT_NUMBER, 8, 0}, nullptr},
      {"beyond 5 digits", L"524288", {CTRL_EDIT_NUMBER, 5, 0}, nullptr},
      {"below 5 digits", L"-524289", {CTRL_EDIT_NUMBER, 5, 0}, nullptr},
      {"beyond 8 digits", L"2147483648", {CTRL_EDIT_NUMBER, 8, 0}, nullptr},
      {"beyond 8 digits with a sign and blanks", L" +2147483648", {CTRL_EDIT_NUMBER, 8, 0}, nullptr},
      {"below 8 digits", L"-2147483649", {CTRL_EDIT_NUMBER, 8, 0}, nullptr},
      {"8 digits with blanks and a sign", L" +305419896 ", {CTRL_EDIT_NUMBER, 8, 0}, L"12345678"},
      {"hexadecimal text", L"4F2A", {CTRL_EDIT_HEX, 4, 0}, L"4F2A"},
      {"short hexadecimal padded", L"1A", {CTRL_EDIT_HEX, 4, 0}, L"1A00"},
      {"long hexadecimal", L"12345", {CTRL_EDIT_HEX, 4, 0}, nullptr},
      {"no hexadecimal", L"XY", {CTRL_EDIT_HEX, 2, 0}, nullptr},
      {"no format", L"5", {5, 0, 0}, nullptr},
  };
  for (const Case& c : cases) {
    CString out, error;
    const bool ok = EncodeBleValue(c.token, c.format, out, error);
    if (c.encoded == nullptr) {
      EXPECT_FALSE(ok) << c.name << " gave " << out.ToUtf8();
      EXPECT_FALSE(error.IsEmpty()) << c.name;
    } else {
      EXPECT_TRUE(ok) << c.name << ": " << error.ToUtf8();
      EXPECT_EQ(out, CString(c.encoded)) << c.name;
    }
  }
}

// A record's values written field after field and read back in the same order come back each in
// its own field, also around a hexadecimal field without a size (two digits wide for both).
TEST(BleRecordCodec, RecordValuesComeBackInTheirOwnFields) {
  struct Case {
    const char* name;
    std::vector<FIELD_FORMAT> formats;
    std::vector<CString> values;
    const wchar_t* wire;  // nullptr: refused
  } cases[] = {
      {"hexadecimal without a size, then a choice", {{CTRL_EDIT_HEX, 0, 0}, {CTRL_COMBO, 2, 0}}, {L"1A", L"5"}, L"1A05"},
      {"a number after a hexadecimal without a size",
       {{CTRL_EDIT_HEX, 4, 0}, {CTRL_EDIT_HEX, 0, 0}, {CTRL_EDIT_NUMBER, 4, 0}},
       {L"4F2A", L"0C", L"-1"},
       L"4F2A0CFFFF"},
      {"a plain edit before it", {{CTRL_EDIT, 4, 0}, {CTRL_EDIT_HEX, 0, 0}}, {L"-7", L"FF"}, L"8007FF"},
      {"four digits in a field without a size", {{CTRL_EDIT_HEX, 0, 0}, {CTRL_COMBO, 2, 0}}, {L"1A2B", L"5"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CString wire, error;
    bool ok = true;
    for (size_t i = 0; ok && i < c.values.size(); ++i) {
      CString field;
      ok = EncodeBleValue(c.values[i], c.formats[i], field, error);
      wire += field;
    }
    if (c.wire == nullptr) {
      EXPECT_FALSE(ok) << "written as " << wire.ToUtf8();
      continue;
    }
    ASSERT_TRUE(ok) << error.ToUtf8();
    EXPECT_EQ(wire, CString(c.wire));
    for (size_t i = 0; i < c.values.size(); ++i) {
      CString text;
      ASSERT_TRUE(brelvano::DecodeBleValue(wire, c.formats[i], text));
      EXPECT_EQ(text, c.values[i]) << "field " << i;
    }
    EXPECT_TRUE(wire.IsEmpty()) << "left over: " << wire.ToUtf8();
  }
}

// Every field width with zero, its widest values and negatives: written and read back, each value
// comes back as it was typed (an eight-digit field holds a negative number in its two's complement).
TEST(BleRecordCodec, EveryWidthRoundTrips) {
  struct Case {
    FIELD_FORMAT format;
    const wchar_t* value;
    const wchar_t* wire;
  } cases[] = {
      {{CTRL_EDIT_NUMBER, 1, 0}, L"0", L"0"},
      {{CTRL_EDIT_NUMBER, 1, 0}, L"15", L"F"},
      {{CTRL_EDIT_NUMBER, 2, 0}, L"255", L"FF"},
      {{CTRL_EDIT_NUMBER, 3, 0}, L"4095", L"FFF"},
      {{CTRL_EDIT_NUMBER, 4, 0}, L"32767", L"7FFF"},
      {{CTRL_EDIT_NUMBER, 4, 0}, L"-32768", L"8000"},
      {{CTRL_EDIT_NUMBER, 5, 0}, L"-2", L"FFFFE"},
      {{CTRL_EDIT_NUMBER, 6, 0}, L"-2", L"FFFFFE"},
      {{CTRL_EDIT_NUMBER, 7, 0}, L"-2", L"FFFFFFE"},
      {{CTRL_EDIT_NUMBER, 8, 0}, L"-2", L"FFFFFFFE"},
      {{CTRL_EDIT_NUMBER, 8, 0}, L"-32768", L"FFFF8000"},
      {{CTRL_EDIT_NUMBER, 8, 0}, L"32767", L"00007FFF"},
      {{CTRL_EDIT_NUMBER, 8, 0}, L"0", L"00000000"},
      // Wider than 16 bits: every digit of the field is the number's.
      {{CTRL_EDIT_NUMBER, 5, 0}, L"524287", L"7FFFF"},
      {{CTRL_EDIT_NUMBER, 5, 0}, L"-524288", L"80000"},
      {{CTRL_EDIT_NUMBER, 6, 0}, L"74565", L"012345"},
      {{CTRL_EDIT_NUMBER, 6, 0}, L"-8388608", L"800000"},
      {{CTRL_EDIT_NUMBER, 7, 0}, L"134217727", L"7FFFFFF"},
      {{CTRL_EDIT_NUMBER, 8, 0}, L"70000", L"00011170"},
      {{CTRL_EDIT_NUMBER, 8, 0}, L"305419896", L"12345678"},
      {{CTRL_EDIT_NUMBER, 8, 0}, L"2147483647", L"7FFFFFFF"},
      {{CTRL_EDIT_NUMBER, 8, 0}, L"-2147483648", L"80000000"},
      {{CTRL_EDIT, 1, 0}, L"-7", L"F"},
      {{CTRL_EDIT, 2, 0}, L"-127", L"FF"},
      {{CTRL_EDIT, 4, 0}, L"0", L"0000"},
      {{CTRL_EDIT, 8, 0}, L"-2147483647", L"FFFFFFFF"},
      {{CTRL_EDIT, 8, 0}, L"2147483647", L"7FFFFFFF"},
      {{CTRL_EDIT_NUMBER, 2, 1}, L"-12.700000", L"FF"},
      {{CTRL_EDIT_NUMBER, 8, 3}, L"-2147483.647000", L"FFFFFFFF"},
      {{CTRL_EDIT_NUMBER, 8, 6}, L"0.000000", L"00000000"},
      // More decimals than six: each one is the value's, none is rounded away.
      {{CTRL_EDIT_NUMBER, 8, 7}, L"-0.0000001", L"80000001"},
      {{CTRL_EDIT_NUMBER, 8, 8}, L"0.12345678", L"00BC614E"},
      {{CTRL_EDIT_NUMBER, 4, 7}, L"0.0032767", L"7FFF"},
      {{CTRL_EDIT, 8, 9}, L"2.147483647", L"7FFFFFFF"},
      {{CTRL_EDIT_HEX, 1, 0}, L"A", L"A"},
      {{CTRL_EDIT_HEX, 8, 0}, L"FFFFFFFF", L"FFFFFFFF"},
      {{CTRL_COMBO, 2, 0}, L"0", L"00"},
      {{CTRL_COMBO, 2, 0}, L"255", L"FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.format.nType << ", width " << c.format.nWidth << ", "
                                    << CString(c.value).ToUtf8());
    CString wire, error;
    ASSERT_TRUE(EncodeBleValue(c.value, c.format, wire, error)) << error.ToUtf8();
    EXPECT_EQ(wire, CString(c.wire));
    CString text;
    ASSERT_TRUE(brelvano::DecodeBleValue(wire, c.format, text));
    EXPECT_EQ(text, CString(c.value));
    EXPECT_TRUE(wire.IsEmpty());
  }
  // A number field without a width (or wider than 8 digits) has no digits to hold a value: it is
  // refused, not written empty. Read, it is no "0": the rest of the record stays as the device sent
  // it, and a writer given it back refuses it.
  for (int type : {CTRL_EDIT, CTRL_EDIT_NUMBER}) {
    for (int width : {0, 9}) {
      SCOPED_TRACE(testing::Message() << "type " << type << ", width " << width);
      CString wire, error;
      EXPECT_FALSE(EncodeBleValue(L"1234", {type, width, 0}, wire, error));
      EXPECT_FALSE(error.IsEmpty());
      CString values = L"1234", text;
      ASSERT_TRUE(brelvano::DecodeBleValue(values, {type, width, 0}, text));
      EXPECT_EQ(text, CString(L"1234"));
      EXPECT_TRUE(values.IsEmpty());
      error.Empty();
      EXPECT_FALSE(EncodeBleValue(text, {type, width, 0}, wire, error));
      EXPECT_FALSE(error.IsEmpty());
    }
  }
}

TEST(BleRecordCodec, RecordLines) {
  BLE_INFO rec;
  rec.nSlot = 3;
  rec.bActive = 1;
  rec.strValues = L";1;-1;4F2A";
  rec.formats[0] = {CTRL_COMBO, 2, 0};
  rec.formats[1] = {CTRL_EDIT_NUMBER, 4, 0};
  rec.formats[2] = {CTRL_EDIT_HEX, 4, 0};
  CString out, error;
  ASSERT_TRUE(EncodeBleRecordLine(rec, out, error)) << error.ToUtf8();
  EXPECT_EQ(out, CString(L"03#0101FFFF4F2A\r"));

  rec.bActive = 0;  // a deletion
  ASSERT_TRUE(EncodeBleRecordLine(rec, out, error));
  EXPECT_EQ(out, CString(L"03#0001FFFF4F2A\r"));

  rec.strValues = L";1;70000;4F2A";  // refused, nothing to send
  EXPECT_FALSE(EncodeBleRecordLine(rec, out, error));
  EXPECT_TRUE(out.IsEmpty());

  rec.strValues.Empty();  // a record of only its slot and flag is written as such
  rec.bActive = 1;
  EXPECT_TRUE(EncodeBleRecordLine(rec, out, error));
  EXPECT_EQ(out, CString(L"03#01\r"));
}

// An empty value keeps its own field on the line (an empty number is 0, an empty hexadecimal text
// zeros): the values after it stay in their own fields, in the page's record line and in the
// profile's item alike.
TEST(BleRecordCodec, AnEmptyValueKeepsItsOwnField) {
  struct Case {
    const char* name;
    const wchar_t* values;
    const wchar_t* fields;  // the line after the slot and the flag
  } cases[] = {
      {"empty choice first", L";;-1;4F2A", L"00FFFF4F2A"},
      {"empty number between", L";1;;4F2A", L"0100004F2A"},
      {"empty text last", L";1;-1;", L"01FFFF0000"},
      {"all empty", L";;;", L"0000000000"},
  };
  for (const Case& c : cases) {
    BLE_INFO rec;
    rec.nSlot = 3;
    rec.bActive = 1;
    rec.strValues = c.values;
    rec.formats[0] = {CTRL_COMBO, 2, 0};
    rec.formats[1] = {CTRL_EDIT_NUMBER, 4, 0};
    rec.formats[2] = {CTRL_EDIT_HEX, 4, 0};
    CString line, item, error;
    EXPECT_TRUE(EncodeBleRecordLine(rec, line, error)) << c.name << ": " << error.ToUtf8();
    EXPECT_EQ(line, L"03#01" + CString(c.fields) + L"\r") << c.name;
    int field = -1;
    EXPECT_TRUE(EncodeBlePrgValue(rec, TRUE, item, &field, error)) << c.name << ": " << error.ToUtf8();
    EXPECT_EQ(item, L"02#01" + CString(c.fields)) << c.name;
  }
}

TEST(BleRecordCodec, ExactScalingAndShownTexts) {
  struct Scale {
    const wchar_t* text;
    int decimals;
    long long value;
  } scales[] = {{L"0.29", 2, 29}, {L"12.345", 2, 1234}, {L"-2.5", 1, -25}, {L"", 3, 0},
                {L"7", 3, 7000},  {L"-0.001", 2, 0},    {L"1.1", 1, 11}};
  for (const Scale& s : scales) {
    long long v = -999;
    EXPECT_TRUE(ScaleDecimalText(s.text, s.decimals, v)) << CString(s.text).ToUtf8();
    EXPECT_EQ(v, s.value) << CString(s.text).ToUtf8();
  }
  long long v = 0;
  for (const wchar_t* bad : {L"-", L".", L"1.2.3", L"abc", L"99999999999999999999"})
    EXPECT_FALSE(ScaleDecimalText(bad, 0, v)) << CString(bad).ToUtf8();

  struct Shown {
    const wchar_t* text;
    int decimals;
    const wchar_t* shown;
  } shown[] = {{L"12.0", 2, L"12"},   {L"12.345", 2, L"12.34"}, {L"3.1415", 2, L"3.14"}, {L"0.29", 2, L"0.29"},
               {L"-2.50", 1, L"-2.5"}, {L"3.1", 2, L"3.10"},    {L"7.9", 0, L"7"},       {L"-0.001", 2, L"0.00"},
               {L"abc", 2, L"abc"}};
  for (const Shown& s : shown) EXPECT_EQ(FormatDecimalCut(s.text, s.decimals), CString(s.shown)) << CString(s.text).ToUtf8();
}

}  // namespace
