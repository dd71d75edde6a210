// The coloured log list box: lines added with and without colours, their results, how each line is
// drawn in every state, the line height, and the repaint of a line whose colour changes.
#include "reference/control/ccolorlistbox/ccolorlistbox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <functional>
#include <vector>

#include "../../platform/qt_app.h"

namespace ccolorlistbox_test {

using platform::DrawOp;
using platform::DrawRecord;
using platform::DrawRecorder;

// The three colours are distinct and non-zero, so a line's stored colour can be told apart from 0,
// the item data that lines without a colour keep.
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kCyan = RGB(0, 255, 255);
const COLORREF kGreen = RGB(0, 128, 0);
// Owner-draw variable with LBS_HASSTRINGS lets the box keep the texts itself while DrawItem and
// MeasureItem paint and size each line; LBS_USETABSTOPS is absent, and the tab-stop test relies on
// that when it adds it.
const DWORD kLogStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS |
                        LBS_NOINTEGRALHEIGHT | LBS_NOTIFY;

// The texts drawn (measuring calls draw nothing and are not recorded).
std::vector<DrawRecord> DrawnTexts(const DrawRecorder& recorder) { return recorder.Records(DrawOp::DrawText); }

// Each test gets a visible popup parent that is already on screen, so repaints of the child box
// really paint; TearDown destroys it only when CreateEx succeeded.
class ColorListBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application object must exist before any window is created.
    testsupport::EnsureApp();
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"log", WS_POPUP | WS_VISIBLE, CRect(40, 40, 440, 340), nullptr, 0));
    // Waiting for exposure means later repaint calls act on a shown window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.GetWidget()));
  }
  void TearDown() override {
    if (parent.m_hWnd != nullptr) parent.DestroyWindow();
  }
  // An ASSERT inside a helper only returns from the helper, which is why the tests wrap Make in
  // ASSERT_NO_FATAL_FAILURE.
  void Make(CColorListBox& box, DWORD style = kLogStyle) {
    ASSERT_TRUE(box.Create(style, CRect(10, 10, 390, 290), &parent, 1014));
  }
  // Draws one line through the control's own DrawItem on a context that only records.
  std::vector<DrawRecord> Draw(CColorListBox& box, int item, UINT state, UINT action, CDC* dc = nullptr) {
    // When no context is passed, a default CDC that lives only for this call supplies the handle
    // placed in the struct.
    CDC own;
    if (dc == nullptr) dc = &own;
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = 1014;
    // An item of -1 becomes the all-ones UINT; itemData is then 0 without asking the box for data
    // it does not have.
    dis.itemID = static_cast<UINT>(item);
    dis.itemAction = action;
    dis.itemState = state;
    dis.hwndItem = box.m_hWnd;
    dis.hDC = dc->GetSafeHdc();
    // The rectangle is fixed at 300 by 15 pixels; the tests check colours, flags and texts, not
    // positions.
    dis.rcItem = CRect(0, 20, 300, 35);
    dis.itemData = item >= 0 ? box.GetItemData(item) : 0;
    // Recording spans only the DrawItem call, so nothing else painted meanwhile mixes into the
    // result.
    DrawRecorder recorder;
    recorder.Start();
    box.DrawItem(&dis);
    recorder.Stop();
    return recorder.Records();
  }

  // The boxes made by Make are children of this window, and TearDown destroys it after each test.
  CWnd parent;
};

TEST_F(ColorListBoxTest, AddingLinesAnswersTheirIndexAndKeepsTheColour) {
  CColorListBox box;
  ASSERT_NO_FATAL_FAILURE(Make(box));
  // Each step pairs a call with the index it must return, and SCOPED_TRACE labels a failure with
  // the step's text.
  struct Step {
    const char* what;
    std::function<int()> run;
    int result;
  };
  const Step steps[] = {
      {"plain line", [&] { return box.AddString(L"plain"); }, 0},
      {"red line", [&] { return box.AddString(L"error: red", kRed); }, 1},
      {"inserted first with a colour", [&] { return box.InsertString(0, L"first", kGreen); }, 0},
      {"appended with index -1", [&] { return box.InsertString(-1, L"appended", kRed); }, 3},
      {"appended without colour", [&] { return box.InsertString(-1, L"quiet"); }, 4},
      {"colour 0 is no colour", [&] { return box.AddString(L"zero", 0); }, 5},
      {"colour -1 is no colour", [&] { return box.AddString(L"unset", static_cast<COLORREF>(-1)); }, 6},
      {"index past the end is refused", [&] { return box.InsertString(99, L"far", kRed); }, LB_ERR},
      {"index below -1 is refused", [&] { return box.InsertString(-5, L"far", kRed); }, LB_ERR},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(s.run(), s.result);
  }
  // The final order and item data: colour 0 and colour -1 both store 0, the same as a line added
  // without a colour.
  const struct {
    const wchar_t* text;
    COLORREF colour;
  } lines[] = {{L"first", kGreen}, {L"plain", 0},   {L"error: red", kRed}, {L"appended", kRed},
               {L"quiet", 0},      {L"zero", 0},    {L"unset", 0}};
  // An equal count shows that the two refused inserts added nothing.
  ASSERT_EQ(box.GetCount(), static_cast<int>(std::size(lines)));
  for (int i = 0; i < box.GetCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(box.GetText(i), CString(lines[i].text));
    EXPECT_EQ(box.GetItemData(i), static_cast<DWORD_PTR>(lines[i].colour));
  }
}

// No Create is called, so the box has no window: adding and inserting return LB_ERR, SetItemColor
// returns without effect, and MeasureItem still answers.
TEST_F(ColorListBoxTest, WithoutAWindowEveryCallFailsQuietly) {
  CColorListBox box;
  EXPECT_EQ(box.AddString(L"x"), LB_ERR);
  EXPECT_EQ(box.AddString(L"x", kRed), LB_ERR);
  EXPECT_EQ(box.InsertString(-1, L"x", kRed), LB_ERR);
  box.SetItemColor(0, kRed);
  MEASUREITEMSTRUCT mis{};
  box.MeasureItem(&mis);
  // The height without a window matches the one the windowed box gives every line in the repaint
  // test.
  EXPECT_EQ(mis.itemHeight, static_cast<UINT>(GetSystemMetrics(SM_CYMENUCHECK)));
}

TEST_F(ColorListBoxTest, EachStateDrawsItsOwnFillAndTextColour) {
  CColorListBox box;
  ASSERT_NO_FATAL_FAILURE(Make(box));
  ASSERT_EQ(box.AddString(L"red line", kRed), 0);
  ASSERT_EQ(box.AddString(L"plain line"), 1);
  ASSERT_EQ(box.AddString(L"zero line", 0), 2);
  // filled says whether exactly one FillRect happens and fill is its brush colour; text is the
  // DrawText colour; focus says whether one focus rectangle is drawn.
  struct Case {
    const char* what;
    int item;
    UINT state;
    UINT action;
    bool filled;
    COLORREF fill;
    COLORREF text;
    bool focus;
  };
  // The rules the table shows: a selected coloured line fills with its colour and writes cyan; a
  // selected plain or zero line fills black and uses the highlight text colour; unselected lines
  // fill nothing when drawn whole, but fill with the window colour when losing the selection;
  // disabled beats the line's colour, selection beats disabled; ODA_FOCUS adds one focus
  // rectangle.
  const Case cases[] = {
      {"selected red line: cyan on red", 0, ODS_SELECTED, ODA_DRAWENTIRE, true, kRed, kCyan, false},
      {"selected plain line: highlight text on black", 1, ODS_SELECTED, ODA_DRAWENTIRE, true, RGB(0, 0, 0),
       GetSysColor(COLOR_HIGHLIGHTTEXT), false},
      {"selected zero line looks like the plain one", 2, ODS_SELECTED, ODA_DRAWENTIRE, true, RGB(0, 0, 0),
       GetSysColor(COLOR_HIGHLIGHTTEXT), false},
      {"selection change to a red line", 0, ODS_SELECTED, ODA_SELECT, true, kRed, kCyan, false},
      {"red line drawn whole", 0, 0, ODA_DRAWENTIRE, false, 0, kRed, false},
      {"plain line drawn whole", 1, 0, ODA_DRAWENTIRE, false, 0, GetSysColor(COLOR_WINDOWTEXT), false},
      {"zero line drawn whole", 2, 0, ODA_DRAWENTIRE, false, 0, GetSysColor(COLOR_WINDOWTEXT), false},
      {"red line losing the selection", 0, 0, ODA_SELECT, true, GetSysColor(COLOR_WINDOW), kRed, false},
      {"disabled red line", 0, ODS_DISABLED, ODA_DRAWENTIRE, false, 0, GetSysColor(COLOR_GRAYTEXT), false},
      {"disabled plain line", 1, ODS_DISABLED, ODA_DRAWENTIRE, false, 0, GetSysColor(COLOR_GRAYTEXT), false},
      {"selected and disabled: the selection wins", 0, ODS_SELECTED | ODS_DISABLED, ODA_DRAWENTIRE, true, kRed, kCyan,
       false},
      {"focus toggled", 1, ODS_FOCUS, ODA_FOCUS, false, 0, GetSysColor(COLOR_WINDOWTEXT), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh context per case, marked with text colour RGB(1, 2, 3) and OPAQUE mode, lets the
    // last two checks prove that DrawItem restores both.
    CDC dc;
    dc.SetTextColor(RGB(1, 2, 3));
    dc.SetBkMode(OPAQUE);
    std::vector<DrawRecord> all = Draw(box, c.item, c.state, c.action, &dc);
    std::vector<DrawRecord> fills, texts, focus;
    for (const DrawRecord& r : all) {
      if (r.op == DrawOp::FillRect) fills.push_back(r);
      if (r.op == DrawOp::DrawText) texts.push_back(r);
      if (r.op == DrawOp::DrawFocusRect) focus.push_back(r);
    }
    ASSERT_EQ(fills.size(), c.filled ? 1u : 0u);
    if (c.filled) {
      // Masking with 0xFFFFFF keeps the three colour bytes and drops the top byte before
      // comparing.
      EXPECT_EQ(fills[0].brushColor & 0xFFFFFFu, c.fill);
    }
    ASSERT_EQ(texts.size(), 1u);
    // The drawn text is always the line's own text, read back from the box.
    EXPECT_EQ(texts[0].text, box.GetText(c.item));
    EXPECT_EQ(texts[0].textColor & 0xFFFFFFu, c.text);
    // Text is drawn transparent so the fill or the background shows behind it.
    EXPECT_EQ(texts[0].bkMode, TRANSPARENT);
    EXPECT_EQ(texts[0].format & (DT_SINGLELINE | DT_VCENTER), static_cast<UINT>(DT_SINGLELINE | DT_VCENTER));
    EXPECT_EQ(focus.size(), c.focus ? 1u : 0u);
    EXPECT_EQ(dc.GetTextColor(), RGB(1, 2, 3)) << "the text colour is put back";
    EXPECT_EQ(dc.GetBkMode(), OPAQUE) << "the background mode is put back";
  }
  // Item -1 draws nothing at all, not even a fill.
  EXPECT_TRUE(Draw(box, -1, ODS_SELECTED, ODA_DRAWENTIRE).empty()) << "no item, nothing drawn";
}

TEST_F(ColorListBoxTest, TabStopsAreExpandedOnlyWithTheirStyle) {
  struct Case {
    DWORD style;
    bool expands;
  };
  // The same line goes into two boxes, one without and one with LBS_USETABSTOPS; DT_EXPANDTABS
  // must follow the style exactly.
  for (const Case& c : {Case{kLogStyle, false}, Case{kLogStyle | LBS_USETABSTOPS, true}}) {
    SCOPED_TRACE(c.expands);
    CColorListBox box;
    ASSERT_NO_FATAL_FAILURE(Make(box, c.style));
    ASSERT_EQ(box.AddString(L"a\tb", kRed), 0);
    std::vector<DrawRecord> texts;
    for (const DrawRecord& r : Draw(box, 0, 0, ODA_DRAWENTIRE)) {
      if (r.op == DrawOp::DrawText) texts.push_back(r);
    }
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ((texts[0].format & DT_EXPANDTABS) != 0, c.expands);
    box.DestroyWindow();
  }
}

TEST_F(ColorListBoxTest, TheWindowDrawsEveryLineInItsColourAtTheMenuCheckHeight) {
  CColorListBox box;
  ASSERT_NO_FATAL_FAILURE(Make(box));
  ASSERT_EQ(box.InsertString(-1, L"[ 10:00:00 ] ready"), 0);
  ASSERT_EQ(box.InsertString(-1, L"[ 10:00:01 ] error 5", kRed), 1);
  ASSERT_EQ(box.InsertString(-1, L"[ 10:00:02 ] ok"), 2);
  // MeasureItem gives every line the menu-check height, whatever its colour.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(box.GetItemHeight(i), GetSystemMetrics(SM_CYMENUCHECK));
  DrawRecorder recorder;
  recorder.Start();
  // repaint paints at once, so the whole list is drawn between Start and Stop.
  box.GetWidget()->repaint();
  recorder.Stop();
  std::vector<DrawRecord> texts = DrawnTexts(recorder);
  // At least three, not exactly three, leaves room for extra text draws during the paint.
  ASSERT_GE(texts.size(), 3u);
  for (const DrawRecord& r : texts) {
    bool isError = r.text == CString(L"[ 10:00:01 ] error 5");
    // Only the red line takes its colour; the others use the window text colour.
    EXPECT_EQ(r.textColor & 0xFFFFFFu, isError ? kRed : GetSysColor(COLOR_WINDOWTEXT)) << r.text.q().toStdString();
  }
}

TEST_F(ColorListBoxTest, ChangingAColourRepaintsTheLine) {
  CColorListBox box;
  ASSERT_NO_FATAL_FAILURE(Make(box));
  ASSERT_EQ(box.AddString(L"line zero"), 0);
  ASSERT_EQ(box.AddString(L"line one"), 1);
  // Painting once and draining events first keeps paints left over from creation out of the
  // recording.
  box.GetWidget()->repaint();
  QApplication::processEvents();
  DrawRecorder recorder;
  recorder.Start();
  // The recorder is already running, so a repaint that SetItemColor queues is caught when qWaitFor
  // processes events.
  box.SetItemColor(1, kGreen);
  EXPECT_EQ(box.GetItemData(1), static_cast<DWORD_PTR>(kGreen));
  auto drawnGreen = [&] {
    for (const DrawRecord& r : DrawnTexts(recorder)) {
      if (r.text == CString(L"line one") && (r.textColor & 0xFFFFFFu) == kGreen) return true;
    }
    return false;
  };
  // qWaitFor keeps processing events until the lambda returns true or its timeout runs out.
  EXPECT_TRUE(QTest::qWaitFor(drawnGreen)) << "the line shows its new colour without anything else happening";
  recorder.Stop();

  recorder.Clear();
  box.SetItemColor(7, kRed);
  EXPECT_EQ(box.GetCount(), 2) << "a line that does not exist changes nothing";
  EXPECT_EQ(box.GetItemData(0), 0u);
}

}  // namespace
