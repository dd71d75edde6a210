// The memory archive: the framework's binary forms of counts, numbers and wide strings, the
// collections' store-and-load, and loading that refuses short or malformed bytes.
#include "platform/archive.h"

#include <gtest/gtest.h>

#include <vector>

namespace archive_test {

TEST(Archive, CollectionsStoreTheirCountAndElementsAndLoadBack) {
  CArchive out;
  CStringArray strings;
  strings.Add(L"ab");
  strings.Add(CString(L'x', 300));
  SerializeCollection(out, strings);
  const std::vector<BYTE>& bytes = out.Bytes();
  // count 2, then 0xFF 0xFFFE, length 2, "ab" in UTF-16LE
  ASSERT_GE(bytes.size(), 10u);
  EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 10),
            (std::vector<BYTE>{2, 0, 0xFF, 0xFE, 0xFF, 2, 'a', 0, 'b', 0}));
  CArchive in(bytes.data(), bytes.size());
  CStringArray back;
  ASSERT_TRUE(SerializeCollection(in, back));
  EXPECT_TRUE(in.AtEnd());
  ASSERT_EQ(back.GetSize(), 2);
  EXPECT_EQ(back[1], CString(L'x', 300));

  CArchive big;
  big.WriteCount(70000);
  EXPECT_EQ(big.Bytes(), (std::vector<BYTE>{0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}));
}

TEST(Archive, ShortOrMalformedBytesAreRefusedAndChangeNothing) {
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"no bytes", {}},
      {"half a count", {3}},
      {"count past the bytes", {3, 0, 1, 0, 0, 0}},
      {"huge count", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDWordArray numbers;
    numbers.Add(9);
    CArchive in(c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(SerializeCollection(in, numbers));
    ASSERT_EQ(numbers.GetSize(), 1);
    EXPECT_EQ(numbers[0], 9u);
    EXPECT_TRUE(in.Failed());
  }
  const std::vector<BYTE> badString = {1, 0, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0};
  CStringList list;
  CArchive in(badString.data(), badString.size());
  EXPECT_FALSE(SerializeCollection(in, list));
  EXPECT_EQ(list.GetCount(), 0);
}

// WriteString and ReadString at the length forms' edges, and a string stored without the wide
// marker (the framework's "ANSI" form, its bytes in the program's code page), which the framework
// reads as well; a string cut short is refused.
TEST(Archive, StringsOfEveryLengthFormRoundTripAndTheAnsiFormIsRead) {
  struct Row {
    const char* name;
    int length;
    std::vector<BYTE> prefix;  // the marker and length form written
  };
  const Row rows[] = {
      {"empty", 0, {0xFF, 0xFE, 0xFF, 0}},
      {"254 units", 254, {0xFF, 0xFE, 0xFF, 254}},
      {"255 units", 255, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0}},
      {"65,533 units", 0xFFFD, {0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF}},
      {"65,534 units", 0xFFFE, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CString text(L'\xAC00', row.length);
    CArchive out;
    out.WriteString(text);
    const std::vector<BYTE>& bytes = out.Bytes();
    ASSERT_EQ(bytes.size(), row.prefix.size() + 2 * static_cast<size_t>(row.length));
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(row.prefix.size())), row.prefix);
    CArchive in(bytes.data(), bytes.size());
    CString back(L"old");
    ASSERT_TRUE(in.ReadString(back));
    EXPECT_EQ(back, text);
    EXPECT_TRUE(in.AtEnd());
    // One byte short: refused.
    CArchive cut(bytes.data(), bytes.size() - 1);
    CString none;
    EXPECT_FALSE(cut.ReadString(none));
    EXPECT_TRUE(cut.Failed());
  }
  struct Ansi {
    const char* name;
    std::vector<BYTE> bytes;
    const wchar_t* text;
  };
  const Ansi ansi[] = {
      {"empty", {0}, L""},
      {"ASCII", {2, 'a', 'b'}, L"ab"},
      {"a two-byte character of the code page", {2, 0xB0, 0xA1}, L"\xAC00"},
      {"a 16-bit length", {0xFF, 3, 0, 'a', 'b', 'c'}, L"abc"},
  };
  for (const Ansi& row : ansi) {
    SCOPED_TRACE(row.name);
    CArchive in(row.bytes.data(), row.bytes.size());
    CString back;
    ASSERT_TRUE(in.ReadString(back));
    EXPECT_EQ(back, CString(row.text));
    EXPECT_TRUE(in.AtEnd());
  }
  const std::vector<BYTE> shortAnsi = {5, 'a'};
  CArchive in(shortAnsi.data(), shortAnsi.size());
  CString back;
  EXPECT_FALSE(in.ReadString(back));
  EXPECT_TRUE(in.Failed());
  CArchive nothing(nullptr, 0);
  EXPECT_FALSE(nothing.ReadString(back));
}

}  // namespace
