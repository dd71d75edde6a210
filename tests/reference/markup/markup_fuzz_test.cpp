// Generated and mutated documents for the markup document (fixed seed, bounded): positions stay
// inside the text whatever the input, and every change leaves positions equal to a fresh parse.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "markup_test_support.h"
#include "reference/markup/markup.h"

namespace markup_fuzz_test {

using Doc = CMarkupDocument;

// Draws every random choice from one mt19937 seeded by the caller, so a test replays the same
// documents and changes on every run.
class Generator {
 public:
  explicit Generator(unsigned seed) : m_rng(seed) {}
  // Returns a value in [0, n) by taking the remainder; n must be above zero, since zero would
  // divide by zero.
  int Pick(int n) { return static_cast<int>(m_rng() % static_cast<unsigned>(n)); }

  std::wstring Name() {
    // The names include a colon, a leading underscore, a non-ASCII letter and a trailing digit, so
    // name scanning meets more than plain letters.
    static const wchar_t* names[] = {L"a", L"b", L"item", L"grp", L"x:y", L"_p", L"\u00e9l", L"Z9"};
    return names[Pick(8)];
  }
  std::wstring Text() {
    // The texts cover an escaped '<', a bare '>', a blank-only run, a line break, a character
    // reference above U+FFFF, a CJK character and an escaped ampersand.
    static const wchar_t* texts[] = {L"t", L"1 &lt; 2", L"a>b", L"  ", L"\r\n", L"&#x1F600;", L"\u4E2D", L"x&amp;y"};
    return texts[Pick(8)];
  }
  // Writes zero to two attributes in four spellings: double-quoted with an escaped quote,
  // single-quoted holding '>', bare without a value, and unquoted after a line break. The counter
  // n is part of each name, so names within one tag differ (for two attributes, suffixes 2 then
  // 1).
  std::wstring Attributes() {
    std::wstring out;
    for (int n = Pick(3); n > 0; --n) {
      switch (Pick(4)) {
        case 0: out += L" k" + std::to_wstring(n) + L"=\"v&quot;" + std::to_wstring(Pick(99)) + L"\""; break;
        case 1: out += L" q" + std::to_wstring(n) + L"='v>'"; break;
        case 2: out += L" bare" + std::to_wstring(n); break;
        default: out += L"\r\n u" + std::to_wstring(n) + L"=w "; break;
      }
    }
    return out;
  }
  std::wstring Element(int depth) {
    const std::wstring name = Name();
    std::wstring out = L"<" + name + Attributes();
    // Past depth 3 every element is written empty, so Element(0) nests at most five levels.
    // Otherwise one element in four is still written empty, with "/>" or " />".
    if (depth > 3 || Pick(4) == 0) return out + (Pick(2) ? L"/>" : L" />");
    out += L">";
    for (int n = Pick(4); n > 0; --n) {
      // Cases 4 and 5 both take the default, so a child item is a nested element one time in
      // three.
      switch (Pick(6)) {
        case 0: out += Text(); break;
        case 1: out += L"<!--c" + std::to_wstring(Pick(9)) + L"-->"; break;
        case 2: out += L"<![CDATA[<d>]]>"; break;
        case 3: out += L"<?pi x=\"1\"?>"; break;
        default: out += Element(depth + 1); break;
      }
    }
    // The end tag repeats the start tag's name, so every generated start tag has a matching end.
    return out + L"</" + name + L">";
  }
  std::wstring Document() {
    std::wstring out;
    // An optional declaration and an optional DOCTYPE with an internal subset come before the
    // single root, and a line break may follow it.
    if (Pick(2)) out += L"<?xml version=\"1.0\"?>\r\n";
    if (Pick(4) == 0) out += L"<!DOCTYPE r [<!ELEMENT r ANY>]>";
    return out + Element(0) + (Pick(2) ? L"\r\n" : L"");
  }
  std::wstring Mutate(std::wstring text) {
    // The array holds sixteen characters, its last an explicit '\0', so Pick(16) can insert or
    // write a NUL as well as markup punctuation.
    static const wchar_t pieces[] = L"<>/!?-[]\"'= &;x\0";
    // Makes one to four edits and stops early once the text is empty, because Pick needs a size
    // above zero.
    for (int n = 1 + Pick(4); n > 0 && !text.empty(); --n) {
      const size_t at = static_cast<size_t>(Pick(static_cast<int>(text.size())));
      switch (Pick(3)) {
        case 0: text[at] = pieces[Pick(16)]; break;
        case 1: text.insert(at, 1, pieces[Pick(16)]); break;
        // An erase of one to six characters near the end removes only what remains, since
        // std::wstring::erase clips the count.
        default: text.erase(at, static_cast<size_t>(1 + Pick(6))); break;
      }
    }
    return text;
  }

 private:
  std::mt19937 m_rng;
};

// Starts at 1 because index 0 is the parent index of top-level elements. Removed elements stay in
// the table flagged MNF_DELETED, so they are skipped here.
std::vector<int> LiveElements(const Doc& doc) {
  std::vector<int> out;
  for (int i = 1; i < doc.GetPositionCount(); ++i)
    if (!(doc.GetElementPosition(i).nFlags & Doc::MNF_DELETED)) out.push_back(i);
  return out;
}

// Walks every node of every level; a bounded number of steps.
void WalkAllNodes(Doc& doc) {
  // Clears the parent, main and child positions, so FindNode starts at the first top-level node.
  doc.SetPosition(0, 0, 0);
  int steps = 0;
  // FindNode returns 0 when no node is left. The cap of 2000 steps bounds the loop even if
  // FindNode never gets there.
  for (int type; steps < 2000 && (type = doc.FindNode()) != 0; ++steps) {
    doc.GetTagName();
    doc.GetData();
    // Passes null for both outputs, so only the attribute scan runs, with nothing copied out.
    if (type == Doc::MNT_ELEMENT) doc.GetAttributeAt(0, nullptr, nullptr);
  }
}

// Even rounds parse generated text as it is and odd rounds parse a mutated copy. The reading calls
// after the assertion ignore their results; they must only run without going out of the text.
TEST(MarkupFuzz, PositionsStayInsideTheText) {
  Generator gen(20201);
  for (int round = 0; round < 3000; ++round) {
    std::wstring text = gen.Document();
    if (round % 2) text = gen.Mutate(text);
    Doc doc(CString(text.c_str()));
    ASSERT_TRUE(markuptest::PositionsInsideText(doc)) << CString(text.c_str());
    WalkAllNodes(doc);
    for (int i : LiveElements(doc)) {
      doc.GetElementData(i);
      doc.GetElementPath(i);
      doc.GetElementMarkup(i);
    }
    doc.GetErrorText();
  }
}

// One random change at a random position; false when it was refused.
bool RandomChange(Generator& gen, Doc& doc) {
  const std::vector<int> live = LiveElements(doc);
  if (!live.empty()) {
    const int e = live[static_cast<size_t>(gen.Pick(static_cast<int>(live.size())))];
    // Makes e the main position under its own parent, with no child position.
    doc.SetPosition(doc.GetParentPosition(e), e, 0);
    // iElemChild is nonzero only when e has a child element, so FindChildElement then has a
    // target.
    if (gen.Pick(3) == 0 && doc.GetElementPosition(e).iElemChild) {
      doc.FindChildElement();
    }
    if (gen.Pick(4) == 0) doc.FindNode();
  }
  // An element written open (0x10) takes the next end tag of its name on a fresh parse: by design,
  // so it is left to the table tests.
  static const int addFlags[] = {0, 2, 4, 0x4000, 0x2000, 0x4000 | 0x2000, 1, 8, 0x4000 | 0x2000 | 2, 0x4000 | 2};
  switch (gen.Pick(11)) {
    case 0:
    case 1: {
      const int flags = addFlags[gen.Pick(10)];
      return doc.AddElement(gen.Name().c_str(), (flags & 0x10) ? CString() : CString(gen.Text().c_str()), flags);
    }
    case 2: return doc.SetAttribute(gen.Name().c_str(), gen.Text().c_str());
    case 3: return doc.SetData(gen.Text().c_str(), gen.Pick(2));
    case 4: {
      static const int types[] = {1, 2, 8, 16, 32};
      const int type = types[gen.Pick(5)];
      // Only type 1 takes a generated name; every other type gets the data "n".
      return doc.AddNode(type, type == 1 ? CString(gen.Name().c_str()) : CString(L"n"), gen.Pick(2) ? 0x2000 : 0);
    }
    // Element(2) nests at most three levels, so each added fragment stays small.
    case 5: return doc.AddMarkup(gen.Element(2).c_str(), gen.Pick(2) ? 0x4000 : 0);
    case 6: return doc.SetElementContent(gen.Element(3).c_str());
    case 7: return doc.RemoveElement();
    case 8: return doc.RemoveChildElement();
    case 9: return doc.RemoveNode();
    default: return doc.SetAttribute(L"k1", gen.Pick(1000));
  }
}

// Changes may be refused. After every step, refused or not, the repaired positions must lie inside
// the text and match a fresh parse of that text.
TEST(MarkupFuzz, EveryChangeLeavesTheStructureOfAFreshParse) {
  Generator gen(7);
  int applied = 0;
  for (int round = 0; round < 1500; ++round) {
    Doc doc(CString(gen.Document().c_str()));
    for (int step = 0; step < 12; ++step) {
      if (RandomChange(gen, doc)) ++applied;
      ASSERT_TRUE(markuptest::PositionsInsideText(doc)) << "round " << round << " step " << step;
      ASSERT_TRUE(markuptest::SameAsFreshParse(doc)) << "round " << round << " step " << step;
    }
  }
  // 1500 rounds of 12 steps make 18000 attempts; requiring more than 8000 successes keeps the
  // structural checks aimed mostly at real edits, not refusals.
  EXPECT_GT(applied, 8000);
}

}  // namespace
