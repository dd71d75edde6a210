// Round trips of every kind of value: each encoder against its decoder, with the edges of the kind
// (negative, widest, the comma decimal separator, a label that is not its position), and the texts
// that would split a device line.
#include "gui/dlg/valuecodec.h"

#include <gtest/gtest.h>

#include "gui/dlg/blerecordcodec.h"
#include "gui/dlg/numberedvalues.h"

namespace valuecodec_test {

std::string S(const CString& s) { return s.ToUtf8(); }

// A choice of three options whose labels are not their positions and whose values are not either.
struct Choice {
  Choice() {
    p.nOptions = 3;
    p.pOptions = new PARAM_OPTION[3];
    const wchar_t* labels[] = {L"On", L"Off", L"2"};
    for (int k = 0; k < 3; ++k) {
      p.pOptions[k].strText = labels[k];
      p.pOptions[k].nValue = 10 + k;
    }
  }
  ~Choice() {
    delete[] p.pOptions;
    p.pOptions = nullptr;
  }
  PARAM_INFO p;
};

TEST(ValueCodec, ComboChoicesComeBackAsTheSameOption) {
  Choice c;
  for (brelvano::ComboForm form : {brelvano::ComboForm::kPosition, brelvano::ComboForm::kLabel}) {
    for (int option = 0; option < 3; ++option) {
      const CString stored = brelvano::EncodeComboChoice(c.p, option, form);
      EXPECT_EQ(brelvano::DecodeComboChoice(c.p, stored, form), option) << S(stored);
      const CString device = brelvano::ComboChoiceToDevice(c.p, option, form);
      EXPECT_EQ(brelvano::ComboChoiceFromDevice(c.p, device, form), option) << S(device);
    }
  }
  EXPECT_EQ(S(brelvano::EncodeComboChoice(c.p, 1, brelvano::ComboForm::kPosition)), "01");
  EXPECT_EQ(S(brelvano::EncodeComboChoice(c.p, 1, brelvano::ComboForm::kLabel)), "Off");
  EXPECT_EQ(S(brelvano::ComboChoiceToDevice(c.p, 1, brelvano::ComboForm::kLabel)), "11");
  // A label is never taken for a position, nor a translated label for the option's own.
  EXPECT_EQ(brelvano::DecodeComboChoice(c.p, L"On", brelvano::ComboForm::kPosition), -1);
  EXPECT_EQ(brelvano::DecodeComboChoice(c.p, L"Ligado", brelvano::ComboForm::kLabel), -1);
  EXPECT_EQ(brelvano::DecodeComboChoice(c.p, L"03", brelvano::ComboForm::kPosition), -1);
  EXPECT_TRUE(brelvano::EncodeComboChoice(c.p, 3, brelvano::ComboForm::kPosition).IsEmpty());
}

// A choice shown in another language (a JSON definition's labels are always shown through the
// dictionary) is kept as its option's own label: a language that gives two options one word keeps
// each choice its own, and the word shown is never taken for a label.
TEST(ValueCodec, AChoiceShownTranslatedIsKeptAsItsOwnLabel) {
  Choice c;
  for (int k = 0; k < 3; ++k) {
    c.p.pOptions[k].strOwnText = c.p.pOptions[k].strText;
    c.p.pOptions[k].strText = L"Ligado";
  }
  for (int option = 0; option < 3; ++option) {
    const CString stored = brelvano::EncodeComboChoice(c.p, option, brelvano::ComboForm::kLabel);
    EXPECT_EQ(S(stored), S(OptionOwnText(c.p.pOptions[option])));
    EXPECT_EQ(brelvano::DecodeComboChoice(c.p, stored, brelvano::ComboForm::kLabel), option) << S(stored);
    EXPECT_EQ(brelvano::FindOwnOption(c.p, stored), option) << S(stored);
  }
  EXPECT_EQ(brelvano::DecodeComboChoice(c.p, L"Ligado", brelvano::ComboForm::kLabel), -1);
  EXPECT_EQ(brelvano::FindOwnOption(c.p, L"Ligado"), -1);
  EXPECT_EQ(brelvano::FindOwnOption(c.p, L"off"), 1) << "letter case aside";
}

// A stored label in another letter case than its option's ("off" for "Off", as a definition may name
// its current choice) stands for the option the page shows for it: the profile writers and the
// device's form take the same choice. A label in its own case is matched first.
TEST(ValueCodec, AStoredLabelInAnotherLetterCaseIsTheOptionThePageShows) {
  Choice c;
  for (const wchar_t* stored : {L"off", L"OFF", L"Off", L"oN"}) {
    SCOPED_TRACE(S(stored));
    const int shown = brelvano::FindOwnOption(c.p, stored);
    ASSERT_GE(shown, 0);
    EXPECT_EQ(brelvano::DecodeComboChoice(c.p, stored, brelvano::ComboForm::kLabel), shown);
  }
  c.p.pOptions[2].strText = L"on";
  EXPECT_EQ(brelvano::DecodeComboChoice(c.p, L"on", brelvano::ComboForm::kLabel), 2) << "its own case first";
  EXPECT_EQ(brelvano::DecodeComboChoice(c.p, L"On", brelvano::ComboForm::kLabel), 0);
  EXPECT_EQ(brelvano::DecodeComboChoice(c.p, L"Offline", brelvano::ComboForm::kLabel), -1);
}

TEST(ValueCodec, AlertNumbersComeBackTheSame) {
  for (bool json : {false, true}) {
    for (int n : {0, 9, 10, 26, 99, 255}) {
      const CString stored = brelvano::EncodeAlertNumber(n, json);
      EXPECT_EQ(brelvano::DecodeAlertNumber(stored, json), n) << S(stored);
      const CString device = brelvano::AlertNumberToDevice(stored, json);
      EXPECT_EQ(brelvano::DecodeAlertNumber(brelvano::AlertNumberFromDevice(device, json), json), n) << S(device);
    }
  }
  EXPECT_EQ(S(brelvano::EncodeAlertNumber(26, true)), "26");
  EXPECT_EQ(S(brelvano::EncodeAlertNumber(26, false)), "1A");
  EXPECT_EQ(S(brelvano::AlertNumberToDevice(L"26", true)), "1A");
}

TEST(ValueCodec, DecimalsTypedInAnyLocaleReachTheDeviceAsTyped) {
  const struct {
    const char* name;
    const wchar_t* typed;
    const wchar_t* dotted;
  } cases[] = {
      {"comma", L"12,5", L"12.5"},
      {"negative comma", L"-23,500001", L"-23.500001"},
      {"dot", L"46.25", L"46.25"},
      {"whole", L"7", L"7"},
      {"text kept", L"a,b", L"a,b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(S(brelvano::TypedDecimal(c.typed)), S(c.dotted)) << c.name;
    EXPECT_EQ(S(CoordinateToHex(c.typed)), S(CoordinateToHex(c.dotted))) << c.name;
    EXPECT_EQ(S(ScaledTextToSignedHex(c.typed, 1, 4)), S(ScaledTextToSignedHex(c.dotted, 1, 4))) << c.name;
  }
  EXPECT_EQ(S(SignedHexToScaledText(CoordinateToHex(L"12,5"), 6)), "12.500000");
  EXPECT_EQ(S(SignedHexToScaledText(CoordinateToHex(L"-179,999999"), 6)), "-179.999999");
}

TEST(ValueCodec, RecordValuesAreShownWithEveryDecimalTheyCarry) {
  const struct {
    const wchar_t* stored;
    const char* shown;
  } cases[] = {{L"1.234567", "1.234567"}, {L"12.500000", "12.5"}, {L"3.000000", "3"},
               {L"-0.000001", "-0.000001"}, {L"-0.000000", "0"}, {L"5", "5"}, {L"1A2B", "1A2B"}};
  for (const auto& c : cases) {
    const CString shown = brelvano::ShownDecimal(c.stored);
    EXPECT_EQ(S(shown), c.shown);
    // What is shown is written back as the number that was read.
    EXPECT_EQ(S(CoordinateToHex(shown)), S(CoordinateToHex(c.stored))) << c.shown;
  }
}

TEST(ValueCodec, BleFieldsComeBackTheSame) {
  const struct {
    const char* name;
    FIELD_FORMAT format;
    const wchar_t* value;
    const char* read;
  } cases[] = {
      {"choice 0", {CTRL_COMBO, 2, 0}, L"0", "0"},
      {"choice 255", {CTRL_COMBO, 2, 0}, L"255", "255"},
      {"plain -1", {CTRL_EDIT, 4, 0}, L"-1", "-1"},
      {"plain widest negative", {CTRL_EDIT, 4, 0}, L"-32767", "-32767"},
      {"plain 100000 in 8 digits", {CTRL_EDIT, 8, 0}, L"100000", "100000"},
      {"plain -100000 in 8 digits", {CTRL_EDIT, 8, 0}, L"-100000", "-100000"},
      {"plain with decimals", {CTRL_EDIT, 8, 2}, L"-1,25", "-1.250000"},
      {"number -1", {CTRL_EDIT_NUMBER, 4, 0}, L"-1", "-1"},
      {"number -32768", {CTRL_EDIT_NUMBER, 4, 0}, L"-32768", "-32768"},
      {"number 32767", {CTRL_EDIT_NUMBER, 4, 0}, L"32767", "32767"},
      {"number -2.5", {CTRL_EDIT_NUMBER, 4, 1}, L"-2.5", "-2.500000"},
      {"hexadecimal", {CTRL_EDIT_HEX, 6, 0}, L"A1B2C3", "A1B2C3"},
  };
  for (const auto& c : cases) {
    CString field, error;
    ASSERT_TRUE(brelvano::EncodeBleValue(c.value, c.format, field, error)) << c.name << ": " << S(error);
    EXPECT_EQ(field.GetLength(), c.format.nType == CTRL_COMBO ? 2 : c.format.nWidth) << c.name;
    CString rest = field + L"99";
    CString text;
    ASSERT_TRUE(brelvano::DecodeBleValue(rest, c.format, text)) << c.name;
    EXPECT_EQ(S(text), c.read) << c.name;
    EXPECT_EQ(S(rest), "99") << c.name << ": the next field starts where this one ends";
  }
}

TEST(ValueCodec, HexFieldsKeepTheirWidth) {
  const struct {
    const wchar_t* text;
    int width;
    const char* field;  // nullptr: refused
  } cases[] = {{L"1A", 4, "1A00"}, {L"1a2b", 4, "1A2B"}, {L"", 2, "00"}, {L"12345", 4, nullptr}, {L"1G", 2, nullptr}};
  for (const auto& c : cases) {
    CString field, error;
    const bool ok = brelvano::EncodeHexField(c.text, c.width, field, error);
    EXPECT_EQ(ok, c.field != nullptr) << S(c.text);
    if (ok) {
      EXPECT_EQ(S(field), c.field);
    } else {
      EXPECT_FALSE(error.IsEmpty());
    }
  }
}

// The edge forms of a typed number and of a typed hexadecimal number: each goes out whole or is
// refused with why.
TEST(ValueCodec, TypedNumbersAreWholeOrRefused) {
  const struct {
    const wchar_t* text;
    int decimals;
    const char* why;  // "": taken whole
  } numbers[] = {{L"2", 0, ""},          {L"2.0", 0, ""},        {L"2.5", 0, "is not a whole number"},
                 {L"-0.000001", 6, ""},  {L"1.1234567", 6, "has more than 6 decimals"},
                 {L"1.1234560", 6, ""},  {L"", 0, ""},           {L"1x", 0, "is not a number"},
                 {L"0x1F", 0, "is not a number"}, {L"-", 0, "is not a number"}};
  for (const auto& c : numbers) EXPECT_EQ(S(brelvano::RefuseDecimalText(c.text, c.decimals).Text()), c.why) << S(c.text);
  const struct {
    const wchar_t* text;
    int width;
    const char* why;
  } hexes[] = {{L"000F", 4, ""},    {L"00ff", 4, ""},           {L"0x1F", 4, "is not a hexadecimal number"},
               {L"12G4", 4, "is not a hexadecimal number"}, {L"", 4, "is empty"},
               {L"1F", 4, "is not 4 hexadecimal digits"},   {L"0001F", 4, "is not 4 hexadecimal digits"},
               {L"1F", 0, ""}};
  for (const auto& c : hexes) EXPECT_EQ(S(brelvano::RefuseHexNumber(c.text, c.width).Text()), c.why) << S(c.text);
}

TEST(ValueCodec, TextsThatWouldSplitALineAreRefusedByName) {
  const struct {
    const wchar_t* text;
    wchar_t delimiter;
    const wchar_t* extra;
    bool ok;
  } cases[] = {{L"abcd", L';', L"#", true}, {L"ab;cd", L';', L"", false}, {L"ab#cd", L';', L"#", false},
               {L"ab#cd", L';', L"", true},  {L"ab,cd", L',', L"", false}, {L"ab\rcd", L';', L"", false},
               {L"ab\ncd", L';', L"", false}, {L"São Paulo", L';', L"", false}, {L"서울", L';', L"#", true},
               {L"Zürich", L';', L"", false}};
  for (const auto& c : cases) {
    CString error;
    EXPECT_EQ(brelvano::CheckTextField(c.text, c.delimiter, c.extra, L"Zone name", error), c.ok) << S(c.text);
    if (!c.ok) {
      EXPECT_NE(S(error).find("Zone name"), std::string::npos);
    }
  }
  // A secret's refusal names the field and none of its characters.
  CString error;
  EXPECT_FALSE(brelvano::CheckTextField(L"chave-são", L';', L"#", L"Zone key", error, true));
  EXPECT_EQ(error, CString(L"The value of \"Zone key\" holds a character that the device's character set cannot carry: "
                           L"nothing was sent."));
}

// The device lines are written in the device's character set: what it lacks is named, the first
// such character, a character outside the basic plane whole.
TEST(ValueCodec, TheDeviceCarriesItsOwnCharacterSetAndNamesTheFirstCharacterItLacks) {
  const struct {
    const char* name;
    const wchar_t* text;
    const wchar_t* lost;  // nullptr: carried
  } cases[] = {
      {"plain", L"apn.net;01#30", nullptr},
      {"Korean", L"서울 강남구", nullptr},
      {"empty", L"", nullptr},
      {"an accented letter", L"São Paulo", L"ã"},
      {"the first of two", L"Zürich Genève", L"ü"},
      {"a letter outside the basic plane", L"a\U0001F600b", L"\U0001F600"},
      {"Thai", L"กรุงเทพ", L"ก"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CString lost = L"kept";
    EXPECT_EQ(brelvano::DeviceCanCarry(c.text, &lost), c.lost == nullptr);
    if (c.lost != nullptr) {
      EXPECT_EQ(lost, CString(c.lost));
    }
  }
  EXPECT_EQ(brelvano::UncarriedTextMessage(L"City", L"ã", brelvano::kMsgNothingSent),
            CString(L"The value of \"City\" holds \"ã\", which the device's character set cannot carry: nothing was sent."));
}

// Geofence further values of every kind through the device line and back.
TEST(ValueCodec, GeofenceExtrasOfEveryKindComeBackTheSame) {
  TAB_INFO tabs[2];
  CPtrList lists[2];
  tabs[0].nTabId = 90;
  tabs[1].nTabId = 50;
  auto add = [&](int tab, int type, int id, const wchar_t* value, const wchar_t* config, int size) {
    auto* p = new PARAM_INFO();
    p->nCtrlType = type;
    p->nId = id;
    p->strValue = value;
    p->strConfig = config;
    p->nSize = size;
    lists[tab].AddTail(p);
  };
  add(0, CTRL_COMBO, 7, L"Enable", L"", 0);
  add(1, CTRL_COMBO, 0, L"", L"9007", 0);
  add(1, CTRL_EDIT_HEX, 0, L"", L"9007", 4);
  add(1, CTRL_EDIT_NUMBER, 0, L"", L"9007", 0);
  add(1, CTRL_EDIT, 0, L"", L"9007", 0);
  const DefinitionView def{tabs, lists, 2};

  GEOFENCE_INFO rec;
  rec.nId = 1;
  rec.strLatitude = L"-23.500001";
  rec.strLongitude = L"46.25";
  rec.strRadius = L"65535";
  rec.bIn = 1;
  rec.strExtra = L";255;1A2B;1.234567;-2147.483647";
  rec.formats[0] = FIELD_FORMAT{CTRL_COMBO, 0, 0};
  rec.formats[1] = FIELD_FORMAT{CTRL_EDIT_HEX, 4, 0};
  rec.formats[2] = FIELD_FORMAT{CTRL_EDIT_NUMBER, 0, 0};
  rec.formats[3] = FIELD_FORMAT{CTRL_EDIT, 0, 0};
  const CString line = BuildPrgValueLines(rec, TRUE);
  GEOFENCE_INFO read;
  ASSERT_TRUE(DecodeGeofenceItem(def, 50, 25, line.Mid(line.Find(L'#') + 1), read));
  EXPECT_EQ(S(read.strExtra), ";255;1A2B;1.234567;-2147.483647");
  EXPECT_EQ(S(read.strLatitude), "-23.500001");
  EXPECT_EQ(S(read.strRadius), "65535");
  EXPECT_EQ(read.formats[1].nWidth, 4);
  // Written again as read: the same line.
  EXPECT_EQ(S(BuildPrgValueLines(read, TRUE)), S(line));
  for (auto& list : lists) FreeParamInfoList(list);
}

}  // namespace
