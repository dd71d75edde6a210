// Tests of CString: clamping cuts, searches, edits, trims, comparisons, tokenizing, UTF-16 units.
#include "platform/cstring.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cstring_test {

// "a😀b" as UTF-16: a, high surrogate, low surrogate, b.
const CString kWithPair(L"a\U0001F600b");

// Negative counts give the empty text, and a negative first index clamps to 0 while the count
// stays as given. For example, Mid(-2, 3) becomes Mid(0, 3), which is "Hel". Mid(4, 0x7fffffff)
// must not overflow when first and count are added.
TEST(CStringTest, CutsClampLikeMfc) {
  const CString s(L"Hello");
  struct Case {
    const char* what;
    CString got;
    const wchar_t* want;
  };
  const Case cases[] = {
      {"Left in range", s.Left(2), L"He"},
      {"Left negative", s.Left(-1), L""},
      {"Left none", s.Left(0), L""},
      {"Left all", s.Left(5), L"Hello"},
      {"Left past end", s.Left(99), L"Hello"},
      {"Mid(first)", s.Mid(3), L"lo"},
      {"Mid(first) negative", s.Mid(-4), L"Hello"},
      {"Mid(first) at end", s.Mid(5), L""},
      {"Mid(first) past end", s.Mid(50), L""},
      {"Mid(first,count)", s.Mid(1, 3), L"ell"},
      {"Mid count past end", s.Mid(3, 99), L"lo"},
      {"Mid negative first", s.Mid(-2, 3), L"Hel"},
      {"Mid negative count", s.Mid(1, -3), L""},
      {"Mid first past end", s.Mid(9, 2), L""},
      {"Mid huge count", s.Mid(4, 0x7fffffff), L"o"},
      {"Mid count zero", s.Mid(1, 0), L""},
      {"Mid the last", s.Mid(4, 1), L"o"},
      {"Mid at the end", s.Mid(5, 1), L""},
      {"Mid negative first and count", s.Mid(-1, -1), L""},
      {"Mid(first) the last", s.Mid(4), L"o"},
      {"Right in range", s.Right(3), L"llo"},
      {"Right negative", s.Right(-3), L""},
      {"Right past end", s.Right(10), L"Hello"},
      {"Right none", s.Right(0), L""},
      {"Right all", s.Right(5), L"Hello"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, CString(c.want)) << c.what;
}

TEST(CStringTest, GetAtAndSetAtOutsideTheTextAreHarmless) {
  CString s(L"abc");
  EXPECT_EQ(s.GetAt(1), L'b');
  EXPECT_EQ(s[2], L'c');
  // Reading outside the text gives 0.
  EXPECT_EQ(s.GetAt(-1), 0);
  EXPECT_EQ(s.GetAt(3), 0);
  s.SetAt(-1, L'x');
  // Writing outside the text is ignored, so the string stays "abc".
  s.SetAt(3, L'x');
  EXPECT_EQ(s, L"abc");
  s.SetAt(0, L'X');
  EXPECT_EQ(s, L"Xbc");
  // A character beyond U+FFFF takes the place of one unit as its surrogate pair.
  s.SetAt(1, L'\U0001F600');
  EXPECT_EQ(s, CString(L"X\U0001F600c"));
  EXPECT_EQ(s.GetLength(), 4);
}

TEST(CStringTest, FindFromIndex) {
  const CString s(L"abcabc");
  struct Case {
    const wchar_t* sub;
    int start;
    int want;
  };
  // A negative start gives -1 rather than being clamped as Mid clamps. The empty text is found at
  // any start from 0 through the length, so from 7 on "abcabc" it gives -1.
  const Case cases[] = {
      {L"b", 0, 1}, {L"b", 1, 1}, {L"b", 2, 4}, {L"b", 5, -1}, {L"bc", 2, 4}, {L"abc", 0, 0},
      {L"abc", 1, 3}, {L"x", 0, -1}, {L"c", 6, -1}, {L"c", 60, -1}, {L"a", -1, -1}, {L"abcabcd", 0, -1},
      // The empty text is found where the search starts, the end of the text included.
      {L"", 0, 0}, {L"", 4, 4}, {L"", 6, 6}, {L"", 7, -1}, {L"", -1, -1},
      {L"c", 5, 5}, {L"a", 3, 3}, {L"bc", 5, -1}, {L"abc", 4, -1}, {L"a", -100, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.Find(CString(c.sub), c.start), c.want) << "sub '" << CString(c.sub).ToUtf8() << "' from " << c.start;
    // One-character cases also check the character overload against the same answers.
    if (std::wstring(c.sub).size() == 1) {
      EXPECT_EQ(s.Find(c.sub[0], c.start), c.want) << "char '" << CString(c.sub).ToUtf8() << "' from " << c.start;
    }
  }
  EXPECT_EQ(CString().Find(L""), 0);
  EXPECT_EQ(CString().Find(L"a"), -1);
  EXPECT_EQ(CString().Find(L'a'), -1);
  // An empty CString is found at the start index, as an empty literal is.
  EXPECT_EQ(s.Find(CString(), 2), 2);
  // The narrow literal overload searches the same way as the wide one.
  EXPECT_EQ(s.Find("ca"), 2);
  EXPECT_EQ(CString().ReverseFind(L'a'), -1);
  EXPECT_EQ(s.ReverseFind(L'a'), 3);
  EXPECT_EQ(s.ReverseFind(L'z'), -1);
  EXPECT_EQ(s.ReverseFind(L'c'), 5);
  EXPECT_EQ(CString(L"a").ReverseFind(L'a'), 0);
  EXPECT_EQ(s.FindOneOf(L"cba"), 0);
  EXPECT_EQ(s.FindOneOf(L"xc"), 2);
  EXPECT_EQ(s.FindOneOf(L"xyz"), -1);
  // An empty set matches nothing, so the result is -1.
  EXPECT_EQ(s.FindOneOf(L""), -1);
}

TEST(CStringTest, EditsReturnCountsAndLengths) {
  struct Case {
    const char* what;
    const wchar_t* start;
    int (*edit)(CString&);
    int wantResult;
    const wchar_t* wantText;
  };
  // Replace returns the number of replacements and scans left to right without overlap, so "aaaa"
  // with "aa" gives 2. Text Replace with the same text counts 1, but character Replace with the
  // same character counts 0. Insert and Delete return the new length and clamp the index. For
  // example, Delete(-2, 1) on "abc" deletes index 0 and leaves "bc".
  const Case cases[] = {
      {"Replace text", L"a--b--c", [](CString& s) { return s.Replace(L"--", L"+"); }, 2, L"a+b+c"},
      {"Replace not overlapping", L"aaaa", [](CString& s) { return s.Replace(L"aa", L"b"); }, 2, L"bb"},
      {"Replace with same", L"xax", [](CString& s) { return s.Replace(L"a", L"a"); }, 1, L"xax"},
      {"Replace absent", L"abc", [](CString& s) { return s.Replace(L"z", L"y"); }, 0, L"abc"},
      {"Replace empty old", L"abc", [](CString& s) { return s.Replace(L"", L"y"); }, 0, L"abc"},
      {"Replace growing", L"a.b", [](CString& s) { return s.Replace(L".", L"..."); }, 1, L"a...b"},
      {"Replace char", L"a.b.c", [](CString& s) { return s.Replace(L'.', L','); }, 2, L"a,b,c"},
      {"Replace char same", L"a.b", [](CString& s) { return s.Replace(L'.', L'.'); }, 0, L"a.b"},
      {"Replace char absent", L"abc", [](CString& s) { return s.Replace(L'x', L'y'); }, 0, L"abc"},
      {"Replace with text holding the old", L"a-a", [](CString& s) { return s.Replace(L"a", L"aa"); }, 2, L"aa-aa"},
      {"Replace with nothing", L"a--b", [](CString& s) { return s.Replace(L"-", L""); }, 2, L"ab"},
      {"Replace the whole text", L"ab", [](CString& s) { return s.Replace(L"ab", L"x"); }, 1, L"x"},
      {"Replace longer than the text", L"ab", [](CString& s) { return s.Replace(L"abc", L"x"); }, 0, L"ab"},
      {"Remove every char", L"xxx", [](CString& s) { return s.Remove(L'x'); }, 3, L""},
      {"Remove", L"a b c ", [](CString& s) { return s.Remove(L' '); }, 3, L"abc"},
      {"Remove absent", L"abc", [](CString& s) { return s.Remove(L'z'); }, 0, L"abc"},
      {"Insert char", L"ac", [](CString& s) { return s.Insert(1, L'b'); }, 3, L"abc"},
      {"Insert text", L"ad", [](CString& s) { return s.Insert(1, CString(L"bc")); }, 4, L"abcd"},
      {"Insert negative", L"bc", [](CString& s) { return s.Insert(-5, L'a'); }, 3, L"abc"},
      {"Insert past end", L"ab", [](CString& s) { return s.Insert(9, L'c'); }, 3, L"abc"},
      {"Insert at the end", L"ab", [](CString& s) { return s.Insert(2, CString(L"cd")); }, 4, L"abcd"},
      {"Insert at the start", L"bc", [](CString& s) { return s.Insert(0, L'a'); }, 3, L"abc"},
      {"Insert empty text", L"ab", [](CString& s) { return s.Insert(1, CString()); }, 2, L"ab"},
      {"Insert text at a negative index", L"c", [](CString& s) { return s.Insert(-1, CString(L"ab")); }, 3, L"abc"},
      {"Delete one", L"abc", [](CString& s) { return s.Delete(1); }, 2, L"ac"},
      {"Delete many", L"abcdef", [](CString& s) { return s.Delete(1, 3); }, 3, L"aef"},
      {"Delete past end", L"abcdef", [](CString& s) { return s.Delete(4, 100); }, 4, L"abcd"},
      {"Delete negative index", L"abc", [](CString& s) { return s.Delete(-2, 1); }, 2, L"bc"},
      {"Delete index past end", L"abc", [](CString& s) { return s.Delete(7, 1); }, 3, L"abc"},
      {"Delete negative count", L"abc", [](CString& s) { return s.Delete(1, -1); }, 3, L"abc"},
      {"Delete none", L"abc", [](CString& s) { return s.Delete(1, 0); }, 3, L"abc"},
      {"Delete at the end", L"abc", [](CString& s) { return s.Delete(3); }, 3, L"abc"},
      {"Delete the last", L"abc", [](CString& s) { return s.Delete(2); }, 2, L"ab"},
      {"Delete all", L"abc", [](CString& s) { return s.Delete(0, 3); }, 0, L""},
      {"Delete from a negative index past the end", L"abc", [](CString& s) { return s.Delete(-1, 9); }, 0, L""},
  };
  for (const Case& c : cases) {
    CString s(c.start);
    // The returned count is checked first, then the text left behind.
    EXPECT_EQ(c.edit(s), c.wantResult) << c.what;
    EXPECT_EQ(s, CString(c.wantText)) << c.what;
  }
}

// Each member the program calls, on the empty text: nothing found, nothing cut, edits that grow it.
TEST(CStringTest, TheEmptyTextAnswersEveryMember) {
  // Each case runs on a fresh default CString and returns one number. After every call the string
  // must still hold the expected text.
  struct Case {
    const char* what;
    int (*call)(CString&);
    int want;
    const wchar_t* wantText;
  };
  const Case cases[] = {
      {"Find char", [](CString& s) { return s.Find(L'a'); }, -1, L""},
      {"Find empty", [](CString& s) { return s.Find(L""); }, 0, L""},
      {"Find empty past the end", [](CString& s) { return s.Find(L"", 1); }, -1, L""},
      {"ReverseFind", [](CString& s) { return s.ReverseFind(L'a'); }, -1, L""},
      {"FindOneOf", [](CString& s) { return s.FindOneOf(L"ab"); }, -1, L""},
      {"GetAt", [](CString& s) { return static_cast<int>(s.GetAt(0)); }, 0, L""},
      {"Left", [](CString& s) { return s.Left(3).GetLength(); }, 0, L""},
      {"Mid", [](CString& s) { return s.Mid(0, 3).GetLength(); }, 0, L""},
      {"Right", [](CString& s) { return s.Right(3).GetLength(); }, 0, L""},
      {"Replace", [](CString& s) { return s.Replace(L"a", L"b"); }, 0, L""},
      {"Remove", [](CString& s) { return s.Remove(L'a'); }, 0, L""},
      {"Delete", [](CString& s) { return s.Delete(0, 2); }, 0, L""},
      {"Insert past the end", [](CString& s) { return s.Insert(5, CString(L"ab")); }, 2, L"ab"},
      {"Insert empty", [](CString& s) { return s.Insert(0, CString()); }, 0, L""},
      {"Trim", [](CString& s) { return s.Trim().GetLength(); }, 0, L""},
      {"MakeUpper", [](CString& s) { return s.MakeUpper().GetLength(); }, 0, L""},
      {"Compare with text", [](CString& s) { return s.Compare(L"a"); }, -1, L""},
      {"CompareNoCase with empty", [](CString& s) { return s.CompareNoCase(CString()); }, 0, L""},
      {"SpanIncluding", [](CString& s) { return s.SpanIncluding(L"a").GetLength(); }, 0, L""},
      {"SpanExcluding", [](CString& s) { return s.SpanExcluding(L"a").GetLength(); }, 0, L""},
      {"Tokenize ends at once", [](CString& s) {
         int pos = 0;
         // On the empty text, Tokenize sets the position to -1 on its first call.
         s.Tokenize(L";", pos);
         return pos;
       }, -1, L""},
      {"Format of nothing", [](CString& s) {
         s.Format(L"");
         return s.GetLength();
       }, 0, L""},
  };
  for (const Case& c : cases) {
    CString s;
    EXPECT_EQ(c.call(s), c.want) << c.what;
    EXPECT_EQ(s, CString(c.wantText)) << c.what;
  }
}

TEST(CStringTest, TrimWhiteSpaceOneCharOrSet) {
  struct Case {
    const char* what;
    const wchar_t* start;
    CString& (*trim)(CString&);
    const wchar_t* want;
  };
  // Trim with no argument removes the six white-space characters shown. The set {U+1F600} must not
  // trim U+1F601, even though both start with the same high surrogate: only a whole pair matches.
  const Case cases[] = {
      {"Trim all white space", L" \t\r\n\v\fab c\f\v\n\r\t ", [](CString& s) -> CString& { return s.Trim(); }, L"ab c"},
      {"TrimLeft", L"  ab  ", [](CString& s) -> CString& { return s.TrimLeft(); }, L"ab  "},
      {"TrimRight", L"  ab  ", [](CString& s) -> CString& { return s.TrimRight(); }, L"  ab"},
      {"Trim all spaces", L"   ", [](CString& s) -> CString& { return s.Trim(); }, L""},
      {"Trim char", L"xxaxbxx", [](CString& s) -> CString& { return s.Trim(L'x'); }, L"axb"},
      {"TrimLeft char", L"00120", [](CString& s) -> CString& { return s.TrimLeft(L'0'); }, L"120"},
      {"TrimRight char", L"1.500", [](CString& s) -> CString& { return s.TrimRight(L'0'); }, L"1.5"},
      {"Trim set", L"\"[a]\"", [](CString& s) -> CString& { return s.Trim(CString(L"\"[]")); }, L"a"},
      {"TrimRight set", L"a;,;", [](CString& s) -> CString& { return s.TrimRight(CString(L",;")); }, L"a"},
      {"Trim empty set", L" a ", [](CString& s) -> CString& { return s.Trim(CString()); }, L" a "},
      {"Trim set keeps other chars", L"ab", [](CString& s) -> CString& { return s.Trim(CString(L"xy")); }, L"ab"},
      {"Trim leaves a different pair whole", L"\U0001F601a\U0001F601",
       [](CString& s) -> CString& { return s.Trim(CString(L"\U0001F600")); }, L"\U0001F601a\U0001F601"},
      {"Trim a pair", L"\U0001F600a\U0001F600", [](CString& s) -> CString& { return s.Trim(L'\U0001F600'); }, L"a"},
      {"TrimLeft nothing to trim", L"ab ", [](CString& s) -> CString& { return s.TrimLeft(); }, L"ab "},
      {"TrimLeft all white space", L" \t\r\n", [](CString& s) -> CString& { return s.TrimLeft(); }, L""},
      {"TrimLeft keeps inner space", L" a b", [](CString& s) -> CString& { return s.TrimLeft(); }, L"a b"},
      {"TrimLeft char absent", L"ab", [](CString& s) -> CString& { return s.TrimLeft(L'x'); }, L"ab"},
      {"TrimLeft char all", L"xxx", [](CString& s) -> CString& { return s.TrimLeft(L'x'); }, L""},
      {"TrimLeft set", L";,a;", [](CString& s) -> CString& { return s.TrimLeft(CString(L",;")); }, L"a;"},
      {"TrimLeft empty set", L" a", [](CString& s) -> CString& { return s.TrimLeft(CString()); }, L" a"},
      {"TrimLeft set on the empty text", L"", [](CString& s) -> CString& { return s.TrimLeft(CString(L"a")); }, L""},
  };
  for (const Case& c : cases) {
    CString s(c.start);
    // The trims return the string itself, and that reference is what gets compared.
    EXPECT_EQ(c.trim(s), CString(c.want)) << c.what;
  }
}

TEST(CStringTest, CompareAndCompareNoCase) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    int compare;
    int noCase;
  };
  // The exact values -1, 0 and 1 are expected. "B" against "a" is -1 by unit, since 0x42 < 0x61,
  // but 1 without case. 0xFFFF against U+1F600 is 1 because the pair's first unit, 0xD83D, is
  // lower, although the code point is higher.
  const Case cases[] = {
      {L"abc", L"abc", 0, 0},   {L"abc", L"ABC", 1, 0},     {L"abc", L"abd", -1, -1},
      {L"ab", L"abc", -1, -1},  {L"", L"", 0, 0},           {L"B", L"a", -1, 1},
      {L"Ação", L"AÇÃO", 1, 0}, {L"\uFFFF", L"\U0001F600", 1, 1},  // ordinal by UTF-16 unit
  };
  for (const Case& c : cases) {
    const CString a(c.a), b(c.b);
    EXPECT_EQ(a.Compare(b), c.compare) << a.ToUtf8() << " vs " << b.ToUtf8();
    EXPECT_EQ(a.CompareNoCase(b), c.noCase) << a.ToUtf8() << " vs " << b.ToUtf8();
  }
  // The relational operators follow the same ordinal order.
  EXPECT_TRUE(CString(L"a") < CString(L"b"));
  EXPECT_TRUE(CString(L"b") >= CString(L"b"));
}

TEST(CStringTest, EqualityWithWideTextIsThatOfTheTextMade) {
  // Wide texts as CString makes them: a character beyond the BMP is a pair, a surrogate or a
  // value beyond U+10FFFF is U+FFFD, the text ends at its first zero.
  const wchar_t loneSurrogate[] = {L'a', static_cast<wchar_t>(0xD800), 0};
  const wchar_t beyondUnicode[] = {static_cast<wchar_t>(0x110000), 0};
  const wchar_t negative[] = {static_cast<wchar_t>(-1), 0};
  struct Case {
    CString text;
    const wchar_t* wide;
    bool equal;
  };
  const Case cases[] = {
      {CString(L"fid"), L"fid", true},
      {CString(L"fid"), L"fi", false},
      {CString(L"fi"), L"fid", false},
      {CString(L"fid"), L"FID", false},
      {CString(), L"", true},
      {CString(), nullptr, true},
      {CString(L"x"), nullptr, false},
      {CString(L"x"), L"", false},
      {kWithPair, L"a\U0001F600b", true},
      {kWithPair, L"a\U0001F601b", false},
      {CString::FromUtf16(u"a\xD83D"), L"a\U0001F600", false},
      {CString::FromUtf16(u"a\xFFFD"), loneSurrogate, true},
      {CString::FromUtf16(u"\xFFFD"), beyondUnicode, true},
      {CString::FromUtf16(u"\xFFFD"), negative, true},
      {CString::FromUtf16(std::u16string(u"ab\0c", 4)), L"ab", false},
  };
  for (const Case& c : cases) {
    const std::string what = c.text.ToUtf8();
    // Equality is checked in both operand orders, through != as well, and against a CString built
    // from the same wide text.
    EXPECT_EQ(c.text == c.wide, c.equal) << what;
    EXPECT_EQ(c.wide == c.text, c.equal) << what;
    EXPECT_EQ(c.text != c.wide, !c.equal) << what;
    EXPECT_EQ(c.wide != c.text, !c.equal) << what;
    EXPECT_EQ(c.text == CString(c.wide), c.equal) << what;
  }
}

std::vector<std::string> TokenizeAll(const CString& s, const CString& delimiters, int start = 0) {
  // start is passed by reference to Tokenize, which advances it on each call.
  std::vector<std::string> tokens;
  // The guard of 100 calls stops a Tokenize that never sets -1 and turns it into a failure instead
  // of a hang.
  for (int guard = 0; guard < 100; ++guard) {
    CString token = s.Tokenize(delimiters, start);
    if (start == -1) {
      // The call that ends the walk must return the empty token.
      EXPECT_TRUE(token.IsEmpty());
      return tokens;
    }
    tokens.push_back(token.ToUtf8());
  }
  ADD_FAILURE() << "Tokenize never ended";
  return tokens;
}

TEST(CStringTest, TokenizeWalksTokensAndEnds) {
  using V = std::vector<std::string>;
  struct Case {
    const wchar_t* text;
    const wchar_t* delimiters;
    int start;
    V want;
  };
  // Leading delimiters and runs of delimiters yield no empty tokens. A start past the end, or a
  // negative start, yields nothing. An empty delimiter set returns the rest of the text from the
  // start as one token. "a," from 1 leaves only a delimiter, so there is no token.
  const Case cases[] = {
      {L"a,b,c", L",", 0, V{"a", "b", "c"}},
      {L",,a,,b;c;;", L",;", 0, V{"a", "b", "c"}},
      {L"one two", L" ", 4, V{"two"}},
      {L"one two", L" ", 3, V{"two"}},
      {L",,,", L",", 0, V{}},
      {L"", L",", 0, V{}},
      {L"abc", L",", 3, V{}},
      {L"abc", L",", 99, V{}},
      {L"abc", L",", -1, V{}},
      {L"a b", L"", 0, V{"a b"}},
      {L"a b", L"", 1, V{" b"}},
      {L"a b", L"", 3, V{}},
      {L"abc,def", L",", 1, V{"bc", "def"}},
      {L"ab", L",", 1, V{"b"}},
      {L"a,", L",", 1, V{}},
      {L"a\U0001F600b\U0001F600", L"\U0001F600", 0, V{"a", "b"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TokenizeAll(CString(c.text), CString(c.delimiters), c.start), c.want)
        << CString(c.text).ToUtf8() << " from " << c.start;
  }
  // The position after a token is just past the delimiter that ended it.
  int pos = 0;
  EXPECT_EQ(CString(L"ab,,cd").Tokenize(L",", pos), L"ab");
  // "ab" ends at the comma at 2, so the position becomes 3.
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(CString(L"ab,,cd").Tokenize(L",", pos), L"cd");
  // The comma at 3 is skipped, and "cd" runs to the end. The position becomes 7, one past the
  // length of 6.
  EXPECT_EQ(pos, 7);
}

TEST(CStringTest, SpanIncludingAndExcluding) {
  const CString s(L"123abc456");
  // SpanIncluding returns the leading run of units that are in the set, so an empty set gives the
  // empty text.
  EXPECT_EQ(s.SpanIncluding(L"0123456789"), L"123");
  EXPECT_EQ(s.SpanIncluding(L"abc"), L"");
  EXPECT_EQ(s.SpanIncluding(L""), L"");
  // SpanExcluding returns the text up to the first unit in the set. The first such unit is 'b' at
  // 4, which gives "123a". An empty set gives the whole text.
  EXPECT_EQ(s.SpanExcluding(L"cb"), L"123a");
  EXPECT_EQ(s.SpanExcluding(L"xyz"), L"123abc456");
  EXPECT_EQ(s.SpanExcluding(L""), L"123abc456");
}

TEST(CStringTest, CharactersBeyondTheBmpCountTwoUnits) {
  // The length counts UTF-16 units: 1 for 'a', 2 for the pair and 1 for 'b', so 4.
  EXPECT_EQ(kWithPair.GetLength(), 4);
  EXPECT_EQ(CString(L'\U0001F600').GetLength(), 2);
  EXPECT_EQ(CString(L'x', 3), L"xxx");
  EXPECT_EQ(CString(L'x', 0), L"");
  EXPECT_EQ(CString(L'\U0001F600', 2).GetLength(), 4);
  // Finding a character beyond the BMP gives the index of its first unit.
  EXPECT_EQ(kWithPair.Find(L'\U0001F600'), 1);
  EXPECT_EQ(kWithPair.Find(L'b'), 3);
  EXPECT_EQ(kWithPair.ReverseFind(L'\U0001F600'), 1);
  // GetAt returns single units, here the two halves of the pair.
  EXPECT_EQ(kWithPair.GetAt(1), static_cast<wchar_t>(0xD83D));
  EXPECT_EQ(kWithPair.GetAt(2), static_cast<wchar_t>(0xDE00));
  // Right(3) takes the last three units: the whole pair and 'b'.
  EXPECT_EQ(kWithPair.Right(3), CString(L"\U0001F600b"));

  // UTF-16 in, UTF-32 wchar_t out, and back.
  const std::wstring wide = kWithPair.GetString();
  ASSERT_EQ(wide.size(), 3u);
  EXPECT_EQ(wide[1], L'\U0001F600');
  EXPECT_EQ(kWithPair.ToWString(), wide);
  EXPECT_EQ(CString(wide), kWithPair);
  EXPECT_EQ(kWithPair.ToUtf8(), "a\xF0\x9F\x98\x80" "b");
  EXPECT_EQ(CString(u"a\U0001F600b"), kWithPair);

  CString reversed = kWithPair;
  // Reversing keeps each pair in order; its two units are not swapped.
  EXPECT_EQ(reversed.MakeReverse(), CString(L"b\U0001F600a"));

  CString removed = kWithPair;
  // Removing the pair counts as one removal.
  EXPECT_EQ(removed.Remove(L'\U0001F600'), 1);
  EXPECT_EQ(removed, L"ab");

  CString appended(L"x");
  // Appending a wchar_t beyond the BMP adds two units.
  appended += L'\U0001F600';
  EXPECT_EQ(appended.GetLength(), 3);
  EXPECT_EQ(appended + L'y', CString(L"x\U0001F600y"));
}

// UTF-8 text, ASCII or not, becomes the same string as its wide form: the same units, and an empty
// text an empty string (not the null one of a default CString).
TEST(CStringTest, FromUtf8GivesTheWideFormsString) {
  struct Case {
    const char* name;
    std::string utf8;
    std::wstring wide;
  } const cases[] = {
      {"empty", "", L""},
      {"ASCII", "abc", L"abc"},
      {"a zero byte inside", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
      {"a zero byte alone", std::string(1, '\0'), std::wstring(1, L'\0')},
      {"DEL", "\x7F", L"\x7F"},
      {"long ASCII", std::string(4000, 'x'), std::wstring(4000, L'x')},
      {"non-ASCII at the end", std::string(300, 'a') + "\xC3\xA9", std::wstring(300, L'a') + L"\u00E9"},
      {"non-ASCII first", "\xC3\xA9z", L"\u00E9z"},
      {"an invalid byte", "a\xFF", L"a\uFFFD"},
      {"a byte-order mark", "\xEF\xBB\xBF" "a", L"\uFEFFa"},
  };
  for (const Case& c : cases) {
    const CString fromUtf8 = CString::FromUtf8(c.utf8);
    const CString wide(c.wide);
    EXPECT_EQ(fromUtf8, wide) << c.name;
    EXPECT_EQ(fromUtf8.GetLength(), wide.GetLength()) << c.name;
    // The null state must match as well as the text, so an empty UTF-8 text gives a non-null empty
    // string.
    EXPECT_EQ(fromUtf8.q().isNull(), wide.q().isNull()) << c.name;
  }
}

TEST(CStringTest, ConstructionFromOtherForms) {
  // A null pointer of either kind gives the empty text.
  EXPECT_EQ(CString(static_cast<const wchar_t*>(nullptr)), L"");
  EXPECT_EQ(CString(static_cast<const char*>(nullptr)), L"");
  EXPECT_EQ(CString(L"abcdef", 3), L"abc");
  // A negative length gives the empty text.
  EXPECT_EQ(CString(L"abc", -1), L"");
  EXPECT_EQ(CString("a\xC3\xA7\xC3\xA3o"), CString(L"ação"));
  // With an explicit length, the invalid byte becomes U+FFFD and the zero byte is kept.
  EXPECT_EQ(CString::FromUtf8(std::string_view("a\xFF" "b", 3)), CString(L"a\uFFFDb"));
  EXPECT_EQ(CString::FromUtf8(std::string_view("a\0b", 3)).GetLength(), 3);
  CString s;
  s = "x";
  s += L"y";
  s += 'z';
  // Narrow UTF-8 literals, wide literals and CStrings mix freely in + and +=.
  s = s + "!" + CString(L"?");
  EXPECT_EQ(s, "xyz!?");
  s = L'\u00E9';
  EXPECT_EQ(s, L"é");
  EXPECT_TRUE(CString().IsEmpty());
}

TEST(CStringTest, CaseMappingKeepsLengths) {
  // Upper-casing ß would need two letters, so it stays ß and the length holds. The Deseret letter
  // maps pair to pair.
  CString s(L"Straße ação İ \U00010428");  // Deseret small letter long I
  const int length = s.GetLength();
  s.MakeUpper();
  EXPECT_EQ(s.GetLength(), length);
  // "STRAßE AÇÃO " is 12 units, so Left(12) covers exactly the two words and the space after them.
  EXPECT_EQ(s.Left(12), CString(L"STRAßE AÇÃO "));
  // The last two units are the upper-case pair.
  EXPECT_EQ(s.Right(2), CString(L"\U00010400"));
  s.MakeLower();
  EXPECT_EQ(s.GetLength(), length);
  EXPECT_EQ(s.Left(12), CString(L"straße ação "));
  EXPECT_EQ(s.Right(2), CString(L"\U00010428"));
}

TEST(CStringTest, LoadStringAsksTheInstalledTable) {
  platform::SetStringTable(nullptr);
  CString s(L"old");
  // With no table installed, LoadString fails and empties the string, which held "old".
  EXPECT_FALSE(s.LoadString(1));
  EXPECT_TRUE(s.IsEmpty());

  // The table answers only id 7.
  platform::SetStringTable([](UINT id, CString& out) {
    if (id != 7) return false;
    out = L"seven";
    return true;
  });
  EXPECT_TRUE(s.LoadString(7));
  EXPECT_EQ(s, L"seven");
  // A failed lookup also clears the "seven" left by the previous call.
  EXPECT_FALSE(s.LoadString(8));
  EXPECT_TRUE(s.IsEmpty());
  // The table is process state, so it is removed so that later tests see none.
  platform::SetStringTable(nullptr);
}

// GetString's wide text belongs to one string: copies, moves, assignments and changes of one
// string never change the text behind a pointer another string gave, and each string's next
// GetString gives its own current text.
TEST(CStringWide, EachStringKeepsItsOwnWideText) {
  struct Case {
    const char* how;
    // A string with original's text made out of source (a copy of original) or target (a string of
    // another text); both gave their GetString pointers before.
    std::function<CString&(CString& source, CString& target, std::optional<CString>& made)> make;
    // Whether the made string gives the pointer source gave (its wide text moved along).
    bool takesSourcesPointer;
  };
  const std::vector<Case> cases = {
      {"copy constructed",
       [](CString& source, CString&, std::optional<CString>& made) -> CString& {
         // The cast to const& selects the copy constructor rather than the move.
         return made.emplace(static_cast<const CString&>(source));
       },
       false},
      {"copy assigned",
       [](CString& source, CString& target, std::optional<CString>&) -> CString& { return target = source; }, false},
      {"move constructed",
       [](CString& source, CString&, std::optional<CString>& made) -> CString& {
         return made.emplace(std::move(source));
       },
       true},
      {"move assigned",
       [](CString& source, CString& target, std::optional<CString>&) -> CString& {
         return target = std::move(source);
       },
       true},
  };
  const CString original(L"a\U0001F600 wide text longer than a short string's room");
  const std::wstring originalWide = original.ToWString();
  const std::wstring targetWide = L"another text, longer than a short string's room too";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // GetString is asked of original, source and target before the change, so each already has a
    // wide text whose pointer can be compared.
    const wchar_t* originalPointer = original.GetString();
    CString source = original;
    const wchar_t* sourcePointer = source.GetString();
    // A copy gets its own wide text, never the original's.
    EXPECT_NE(sourcePointer, originalPointer);
    CString target(targetWide);
    const wchar_t* targetPointer = target.GetString();
    std::optional<CString> placed;
    CString& made = c.make(source, target, placed);

    const wchar_t* madePointer = made.GetString();
    EXPECT_EQ(std::wstring(madePointer), originalWide);
    // Only the move cases expect the wide text, and so its pointer, to travel with the move.
    if (c.takesSourcesPointer) {
      EXPECT_EQ(madePointer, sourcePointer);
    }
    EXPECT_NE(madePointer, originalPointer);
    // Unchanged text: the same pointer again.
    EXPECT_EQ(made.GetString(), madePointer);

    // Changing the made string must leave the original and its earlier pointer as they were.
    made += L'!';
    EXPECT_EQ(std::wstring(made.GetString()), originalWide + L"!");
    // The original, its pointer and any string not changed are untouched.
    EXPECT_EQ(original.GetString(), originalPointer);
    EXPECT_EQ(std::wstring(originalPointer), originalWide);
    // In the assignment cases, made is the target itself, so the target's own checks are skipped.
    if (&made != &target) {
      EXPECT_EQ(target.GetString(), targetPointer);
      EXPECT_EQ(std::wstring(targetPointer), targetWide);
    }
  }
}

// An edit of a string, and the text it leaves.
struct WideEdit {
  const char* how;
  // The edit applied to a fresh string built from the start text.
  std::function<void(CString&)> change;
  // The text the string must hold after the change.
  const wchar_t* expected;
};

// Each edit made on a new string of start: the next GetString shows the edit, and the one after,
// with no edit between, gives the same text at the same place.
void CheckEdits(const wchar_t* start, const std::vector<WideEdit>& edits) {
  for (const WideEdit& edit : edits) {
    SCOPED_TRACE(edit.how);
    CString text(start);
    // Asking GetString before the edit makes a wide text that the edit must then replace.
    EXPECT_STREQ(text.GetString(), start);
    edit.change(text);
    EXPECT_STREQ(text.GetString(), edit.expected);
    const wchar_t* pointer = text.GetString();
    // A second call with no change in between must give the same pointer, so the text is not
    // rebuilt.
    EXPECT_EQ(text.GetString(), pointer);
    EXPECT_STREQ(pointer, edit.expected);
  }
}

// Every change of a string shows in its next GetString, through each kind of edit.
TEST(CStringWide, GetStringFollowsEveryChange) {
  // The q() edits change the Qt text directly, outside CString's own editing members, and the next
  // GetString must still show them.
  CheckEdits(L"Text", {
      {"append", [](CString& s) { s += L"!"; }, L"Text!"},
      {"set one unit", [](CString& s) { s.SetAt(0, L't'); }, L"text"},
      {"assign wide text", [](CString& s) { s = L"other"; }, L"other"},
      {"assign UTF-8", [](CString& s) { s = "\xC3\xA9t\xC3\xA9"; }, L"\u00e9t\u00e9"},
      {"copy assign", [](CString& s) { s = CString(L"copied"); }, L"copied"},
      {"empty", [](CString& s) { s.Empty(); }, L""},
      {"upper case", [](CString& s) { s.MakeUpper(); }, L"TEXT"},
      {"format", [](CString& s) { s.Format(L"%d-%s", 7, L"x"); }, L"7-x"},
      {"the Qt text", [](CString& s) { s.q().append(QStringLiteral("!")); }, L"Text!"},
      {"a character beyond the BMP", [](CString& s) { s.SetAt(1, L'\U0001F600'); }, L"T\U0001F600xt"},
  });
}

// The wide text is no part of a string's size: a node of the program's trees carries two strings.
TEST(CStringWide, AStringIsItsTextAndOnePointer) {
  // The size must be exactly one QString plus one pointer.
  EXPECT_EQ(sizeof(CString), sizeof(QString) + sizeof(void*));
}

// Every other edit shows in the next GetString too, whether the edit makes the text longer, shorter
// or leaves it the same length; the pointer given before the edit is never read after it.
TEST(CStringWide, GetStringFollowsEveryOtherEdit) {
  // The cases "its own wide text" read the string's own GetString pointer while assigning to or
  // appending to that same string. They expect the old text, or the old text doubled.
  CheckEdits(L"A Text, the text ", {
      {"replace a unit", [](CString& s) { s.Replace(L'e', L'E'); }, L"A TExt, thE tExt "},
      {"replace a text", [](CString& s) { s.Replace(CString(L"text"), CString(L"word")); }, L"A Text, the word "},
      {"remove a unit", [](CString& s) { s.Remove(L't'); }, L"A Tex, he ex "},
      {"insert a unit", [](CString& s) { s.Insert(0, L'>'); }, L">A Text, the text "},
      {"insert a text", [](CString& s) { s.Insert(2, CString(L"new ")); }, L"A new Text, the text "},
      {"delete", [](CString& s) { s.Delete(0, 2); }, L"Text, the text "},
      {"trim", [](CString& s) { s.Trim(); }, L"A Text, the text"},
      {"trim a unit", [](CString& s) { s.TrimRight(L' '); }, L"A Text, the text"},
      {"trim left", [](CString& s) { s.TrimLeft(CString(L"A ")); }, L"Text, the text "},
      {"lower case", [](CString& s) { s.MakeLower(); }, L"a text, the text "},
      {"reverse", [](CString& s) { s.MakeReverse(); }, L" txet eht ,txeT A"},
      {"append a format", [](CString& s) { s.AppendFormat(L"%03d", 7); }, L"A Text, the text 007"},
      {"assign a unit", [](CString& s) { s = L'x'; }, L"x"},
      {"assign a null wide text", [](CString& s) { s = static_cast<const wchar_t*>(nullptr); }, L""},
      {"copy assign an lvalue", [](CString& s) { const CString other(L"other text"); s = other; }, L"other text"},
      {"move assign a string never asked", [](CString& s) { CString other(L"moved"); s = std::move(other); }, L"moved"},
      {"its own wide text", [](CString& s) { s = s.GetString(); }, L"A Text, the text "},
      {"its own wide text appended", [](CString& s) { s += s.GetString(); }, L"A Text, the text A Text, the text "},
      {"the Qt text, same length", [](CString& s) { s.q()[0] = QChar(u'B'); }, L"B Text, the text "},
      {"the Qt text replaced", [](CString& s) { s.q() = QStringLiteral("q"); }, L"q"},
      {"self copy assignment",
       [](CString& s) {
         CString& same = s;
         // Assigning through a reference to itself must keep the text.
         s = same;
       },
       L"A Text, the text "},
      {"self move assignment",
       [](CString& s) {
         CString& same = s;
         s = std::move(same);
       },
       L"A Text, the text "},
  });
}

// A string emptied by a move gives the empty text and can be used again.
TEST(CStringWide, AMovedFromStringIsUsableAgain) {
  CString source(L"a text longer than a short string's room");
  const wchar_t* before = source.GetString();
  CString taken(std::move(source));
  // The move hands over the wide text, pointer included.
  EXPECT_EQ(taken.GetString(), before);
  // The moved-from string gives the empty text and accepts new text afterwards.
  EXPECT_STREQ(source.GetString(), L"");  // NOLINT(bugprone-use-after-move): what is checked
  source = L"again";
  EXPECT_STREQ(source.GetString(), L"again");
  CString assigned;
  assigned = std::move(taken);
  EXPECT_EQ(assigned.GetString(), before);
  EXPECT_STREQ(taken.GetString(), L"");  // NOLINT(bugprone-use-after-move)
  taken += L"more";
  EXPECT_STREQ(taken.GetString(), L"more");
  EXPECT_STREQ(assigned.GetString(), L"a text longer than a short string's room");
}

// Copies handed out in number share the text and leave its count exact, across batches: each copy
// is changed on its own, a text let go while its copies live keeps them whole, and the last copy
// alive owns the text alone whichever order the others went in.
TEST(CStringCopies, CopiesShareTheTextAndLeaveItsCountExact) {
  // Every copy but one goes, from the middle outwards; the one left must own its text alone.
  const auto keepOne = [](std::vector<CString>& copies, const CString& text) {
    while (copies.size() > 1) copies.erase(copies.begin() + static_cast<std::ptrdiff_t>(copies.size() / 2));
    // The erase loop removes the middle element each time, so index 0 is the survivor. For three
    // copies it removes index 1, then index 1 again.
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0], text);
    // isDetached means this QString is the only holder of its data.
    EXPECT_TRUE(copies[0].q().isDetached()) << "the last copy alive must own its text alone";
  };
  for (const int count : {1, 2, 3, 1024, 1025, 3000}) {
    SCOPED_TRACE(count);
    std::vector<CString> first;
    std::vector<CString> next;
    CString changed;
    {
      CStringCopies shared;
      shared.Reset(CString(L"a shared text"));
      // changed is taken before the other copies and then changed on its own. It must stop sharing
      // without touching the shared text.
      changed = shared.Copy();
      for (int i = 0; i < count; ++i) first.push_back(shared.Copy());
      changed += L'!';
      EXPECT_EQ(changed, CString(L"a shared text!"));
      EXPECT_EQ(shared.Text(), CString(L"a shared text"));
      // The copies share one buffer: the first and last point at the same data.
      EXPECT_EQ(first.front().q().constData(), first.back().q().constData());
      // Reset while copies of the old text live; those copies must keep the old text.
      shared.Reset(CString(L"the next text"));
      for (int i = 0; i < count; ++i) next.push_back(shared.Copy());
      // Half of next is destroyed while shared still exists. The other half goes when the vector
      // dies.
      next.resize((next.size() + 1) / 2);
      shared.Reset(CString());
      // After a Reset to the empty text, Copy gives the empty text.
      EXPECT_TRUE(shared.Copy().IsEmpty());
    }
    keepOne(first, CString(L"a shared text"));
    keepOne(next, CString(L"the next text"));
    // changed owns its own buffer alone.
    EXPECT_TRUE(changed.q().isDetached());
  }
}

// Strings let go in number: each is emptied, a text held by others too stays whole for them, and
// the references come back exactly once (a text kept by one string outside is owned by it alone
// after the flush; the others are freed, which the sanitizer tree checks).
TEST(CStringReleases, EveryReferenceComesBackOnce) {
  for (const int count : {1, 2, 100, 3000}) {
    SCOPED_TRACE(count);
    const CString shared(L"a text many strings share");
    std::vector<CString> strings;
    for (int i = 0; i < count; ++i) {
      // Each round adds a copy of shared, a text of its own and an empty string, so shared gains
      // count references.
      strings.push_back(shared);
      strings.push_back(CString::FromUtf8("its own " + std::to_string(i)));
      strings.push_back(CString());
    }
    // The copy of "its own 0" gives that text a second holder outside the released strings.
    CString alsoOwn = strings[1];
    strings.back().GetString();  // a wide text made: it stays with the string until it goes
    {
      CStringReleases releases;
      for (CString& s : strings) releases.Release(s);
      // Release empties each string at once.
      for (const CString& s : strings) EXPECT_TRUE(s.IsEmpty());
      // The references are given back only at Flush, so shared still has other holders here.
      EXPECT_FALSE(shared.q().isDetached()) << "given back before the flush";
      releases.Flush();
      // After the flush, shared is the last holder of its text.
      EXPECT_TRUE(shared.q().isDetached());
      EXPECT_EQ(shared, CString(L"a text many strings share"));
    }
    // With the releases gone, the outside copy owns its text alone.
    EXPECT_TRUE(alsoOwn.q().isDetached());
    EXPECT_EQ(alsoOwn, CString(L"its own 0"));
  }
}

// Texts that carry no count (made from raw characters, a literal, the empty text) go through
// copies and releases as well: each copy reads the same, and a released string is emptied.
TEST(CStringReleases, TextsWithoutACountAreEmptiedToo) {
  // fromRawData does not copy, so the array is static to outlive every string that uses it.
  static const QChar raw[] = {u'r', u'a', u'w'};
  const struct {
    const char* name;
    CString text;
  } kCases[] = {
      {"raw characters", CString(QString::fromRawData(raw, 3))},
      {"literal", CString(QStringLiteral("literal"))},
      {"empty", CString()},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CStringCopies copies;
    copies.Reset(c.text);
    CString copy = copies.Copy();
    EXPECT_EQ(copy, c.text);
    CStringReleases releases;
    releases.Release(copy);
    EXPECT_TRUE(copy.IsEmpty());
    // Releasing a copy empties only that copy. The text kept by copies is unchanged.
    EXPECT_EQ(copies.Text(), c.text);
  }
}

}  // namespace

TEST(CStringBom, ALeadingByteOrderMarkIsKeptByEveryConstructor) {
  const wchar_t wide[] = {0xFEFF, L'a', 0};
  const char16_t utf16[] = {0xFEFF, u'a', 0};
  // The wide, counted wide, UTF-16, narrow literal, FromUtf8 and std::wstring forms must each keep
  // the leading mark as unit 0.
  for (const CString& s : {CString(wide), CString(wide, 2), CString(utf16), CString("\xEF\xBB\xBF" "a"),
                           CString::FromUtf8("\xEF\xBB\xBF" "a"), CString(std::wstring(wide))}) {
    ASSERT_EQ(s.GetLength(), 2);
    EXPECT_EQ(s.GetAt(0), static_cast<wchar_t>(0xFEFF));
    EXPECT_EQ(s.GetAt(1), L'a');
  }
}

TEST(CStringBom, EveryLeadingByteOrderMarkIsKept) {
  for (const CString& s : {CString("\xEF\xBB\xBF\xEF\xBB\xBF" "a"), CString::FromUtf8("\xEF\xBB\xBF\xEF\xBB\xBF" "a")}) {
    // Both marks stay as units, so the length is 3.
    ASSERT_EQ(s.GetLength(), 3);
    EXPECT_EQ(s.GetAt(1), static_cast<wchar_t>(0xFEFF));
    // The marks survive the round trip back to UTF-8.
    EXPECT_EQ(s.ToUtf8(), "\xEF\xBB\xBF\xEF\xBB\xBF" "a");
  }
}

TEST(CStringUtf16, UnitsBothWays) {
  // The explicit length of 4 keeps the zero unit: 'a', the zero and the two units of the pair.
  const std::u16string units(u"a\0\U0001F600", 4);
  const CString text = CString::FromUtf16(units);
  EXPECT_EQ(text.GetLength(), 4);
  // Converting back gives exactly the same units, zero included.
  EXPECT_EQ(text.ToUtf16(), units);
  EXPECT_EQ(CString(L"\u00e9").ToUtf16(), std::u16string(u"\u00e9"));
}
