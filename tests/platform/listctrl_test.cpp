// The list view in report mode, its header and image lists: contents, sorting, selection by the
// user and by the program, drags, hit tests, owner and custom drawing.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "notify_sink.h"
#include "platform/gdi.h"
#include "platform/imagelist.h"
#include "platform/listctrl.h"
#include "test_main_env.h"

namespace listctrl_test {

using testsupport::Click;
using testsupport::Notice;
using testsupport::NotifySink;
using testsupport::SendMouse;

// Tests the report-mode list control, its header and its image lists, which are built over Qt
// widgets. Each test fills a list through the control's API. It then drives the list either by
// direct calls or by synthetic Qt mouse and key events sent to the scroll area's viewport, and
// checks both the resulting state and the notices that the NotifySink parent records. ListTest's
// SetUp makes the application, the parent and a list with control ID kListId, and TearDown
// destroys the list before its parent. A test can set the parent's responder to answer
// notifications (veto, custom draw) while they are being sent. The image-list tests at the end run
// without the fixture and make their own parent when they need one.
constexpr UINT kListId = 1045;

// Relies on the list's widget being a QAbstractScrollArea; mouse events aimed at rows must go to
// its viewport, not to the outer widget.
QWidget* Viewport(CListCtrl& list) { return qobject_cast<QAbstractScrollArea*>(list.GetWidget())->viewport(); }

// Converts a point in the list's client coordinates into viewport coordinates by mapping across
// the viewport's offset inside the list widget, so clicks computed from item rectangles land on
// the intended row.
QPoint InViewport(CListCtrl& list, CPoint client) {
  return Viewport(list)->mapFrom(list.GetWidget(), QPoint(client.x, client.y));
}

// A failed rectangle lookup is recorded as a test failure, but the helper still returns a point,
// so the calling test carries on.
CPoint LabelCenter(CListCtrl& list, int item) {
  CRect r;
  EXPECT_TRUE(list.GetItemRect(item, &r, LVIR_LABEL));
  return r.CenterPoint();
}

// Walks the POSITION iteration until it yields null; the result comes back in ascending index
// order whatever order the items were selected in.
std::vector<int> Selected(CListCtrl& list) {
  std::vector<int> out;
  POSITION pos = list.GetFirstSelectedItemPosition();
  while (pos != nullptr) out.push_back(list.GetNextSelectedItem(pos));
  return out;
}

// Fixture shared by the list tests; every test starts with an empty report-mode list that is a
// child of a fresh NotifySink.
class ListTest : public ::testing::Test {
 protected:
  // EnsureApplication must succeed before any widget is made. An ASSERT failure here skips the
  // test body.
  void SetUp() override {
    ASSERT_NE(platform::test::EnsureApplication(), nullptr);
    ASSERT_TRUE(parent.Make());
    ASSERT_TRUE(Make(list, LVS_REPORT | LVS_SHOWSELALWAYS));
  }
  // Destroys the list before its parent, so the list is never torn down as a side effect of the
  // parent going away.
  void TearDown() override {
    list.DestroyWindow();
    parent.DestroyWindow();
  }
  // The 320×240 rectangle and the id parameter let tests make extra controls (ids 1046, 1049)
  // beside the fixture's list under the same parent.
  BOOL Make(CListCtrl& l, DWORD style, UINT id = kListId) {
    return l.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | style, CRect(10, 10, 330, 250), &parent, id);
  }
  // Three columns and `rows` items "r<i>" with sub-items "r<i>c1", "r<i>c2" and item data 100 + i.
  void Fill(int rows) {
    // Column widths 100 + 80 + 80 = 260 are the numbers that the geometry tests check row widths
    // and sub-item offsets against.
    list.InsertColumn(0, L"Name", LVCFMT_LEFT, 100);
    list.InsertColumn(1, L"One", LVCFMT_CENTER, 80);
    list.InsertColumn(2, L"Two", LVCFMT_RIGHT, 80);
    for (int i = 0; i < rows; ++i) {
      CString name;
      name.Format(L"r%d", i);
      // An ASSERT inside this void helper only returns from Fill, not from the calling test.
      ASSERT_EQ(list.InsertItem(i, name), i);
      list.SetItemText(i, 1, name + L"c1");
      list.SetItemText(i, 2, name + L"c2");
      list.SetItemData(i, static_cast<DWORD_PTR>(100 + i));
    }
  }

  // Records every notification the list and header send, and its responder decides what each one
  // returns.
  NotifySink parent;
  CListCtrl list;
};

// ---- contents ----------------------------------------------------------------------------------

TEST_F(ListTest, ColumnsRoundTripThroughListAndHeader) {
  // One column insert: where to insert, what to insert, and the index the list should answer.
  struct Case {
    int insertAt;
    const wchar_t* title;
    int fmt;
    int width;
    int expectIndex;
  };
  // The columns accumulate across cases. The third case asks for index 7 when only two columns
  // exist and lands at 2. The fourth then inserts at 3, the end. The negative index is refused
  // with -1.
  const Case cases[] = {
      {0, L"Device", LVCFMT_LEFT, 120, 0},
      {1, L"Buyer", LVCFMT_CENTER, 90, 1},
      {7, L"Ver.", LVCFMT_RIGHT, 60, 2},   // past the end: appended
      {3, L"", LVCFMT_CENTER, -1, 3},      // no width: 0 pixels
      {-1, L"bad", LVCFMT_LEFT, 10, -1},
  };
  // Each accepted case is read back through GetColumn and GetColumnWidth, so insert and query
  // agree on text, format and width.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "insert at " << c.insertAt);
    EXPECT_EQ(list.InsertColumn(c.insertAt, c.title, c.fmt, c.width), c.expectIndex);
    // The refused insert has no column to read back.
    if (c.expectIndex < 0) continue;
    wchar_t buffer[64] = {};
    LVCOLUMN col{};
    col.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH | LVCF_SUBITEM;
    col.pszText = buffer;
    col.cchTextMax = 64;
    ASSERT_TRUE(list.GetColumn(c.expectIndex, &col));
    EXPECT_EQ(CString(buffer), CString(c.title));
    EXPECT_EQ(col.fmt, c.fmt);
    // A width of -1 reads back as 0 pixels, both in the LVCOLUMN and through GetColumnWidth.
    EXPECT_EQ(col.cx, c.width < 0 ? 0 : c.width);
    EXPECT_EQ(list.GetColumnWidth(c.expectIndex), c.width < 0 ? 0 : c.width);
  }
  // The header mirrors the list's four columns, and its own control ID is 0, not the list's.
  CHeaderCtrl* header = list.GetHeaderCtrl();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->GetItemCount(), 4);
  EXPECT_EQ(header->GetDlgCtrlID(), 0);
  wchar_t buffer[64] = {};
  HDITEM hd{};
  hd.mask = HDI_TEXT | HDI_FORMAT | HDI_WIDTH;
  hd.pszText = buffer;
  hd.cchTextMax = 64;
  ASSERT_TRUE(header->GetItem(1, &hd));
  EXPECT_EQ(CString(buffer), CString(L"Buyer"));
  // Only the justification bits are compared, because the header format may carry other flags such
  // as HDF_STRING.
  EXPECT_EQ(hd.fmt & HDF_JUSTIFYMASK, HDF_CENTER);
  EXPECT_EQ(hd.cxy, 90);
  // A sort arrow set through the header shows in the format read back; the list keeps its own.
  hd.mask = HDI_FORMAT;
  hd.fmt = HDF_STRING | HDF_CENTER | HDF_SORTUP;
  ASSERT_TRUE(header->SetItem(1, &hd));
  // Clearing fmt first means the following GetItem has to refill it for the check to pass.
  hd.fmt = 0;
  ASSERT_TRUE(header->GetItem(1, &hd));
  EXPECT_EQ(hd.fmt & HDF_SORTUP, HDF_SORTUP);
  // Column 0 ("Device") is 120 wide, and column 1 starts exactly where column 0 ends.
  CRect r0, r1;
  ASSERT_TRUE(header->GetItemRect(0, &r0));
  ASSERT_TRUE(header->GetItemRect(1, &r1));
  EXPECT_EQ(r0.Width(), 120);
  EXPECT_EQ(r1.left, r0.right);
  // Index 9 is past the four columns, so no rectangle is given.
  EXPECT_FALSE(header->GetItemRect(9, &r1));

  EXPECT_TRUE(list.SetColumnWidth(1, 33));
  EXPECT_EQ(list.GetColumnWidth(1), 33);
  // Absurd widths are cut down rather than overflowing the layout.
  EXPECT_TRUE(list.SetColumnWidth(2, 0x7FFFFFFF));
  // The oversized width is clamped to 100000.
  EXPECT_EQ(list.GetColumnWidth(2), 100000);
  // An item is needed so that grab paints a row across the huge column, and so that its bounds can
  // be measured.
  list.InsertItem(0, L"x");
  EXPECT_FALSE(list.GetWidget()->grab().isNull());
  CRect wide;
  EXPECT_TRUE(list.GetItemRect(0, &wide, LVIR_BOUNDS));
  // The bounds span every column: 120 + 33 + 100000 + 0 = 100153, which is more than 100000.
  EXPECT_GT(wide.Width(), 100000);
  list.DeleteAllItems();
  EXPECT_FALSE(list.SetColumnWidth(9, 33));
  EXPECT_FALSE(list.DeleteColumn(9));
  // Deleting column 0 leaves three, and the header follows.
  EXPECT_TRUE(list.DeleteColumn(0));
  EXPECT_EQ(header->GetItemCount(), 3);
}

TEST_F(ListTest, ItemsTextsDataAndBadIndices) {
  Fill(3);
  // The index answers of a list of three items, none selected, focused or checked.
  struct Answer {
    const char* name;
    std::function<long long()> call;
    long long expected;
  };
  // Three items r0..r2 with data 100..102; nothing is selected, focused or checked yet.
  const Answer answers[] = {
      {"next of all from -1 is the first", [&] { return list.GetNextItem(-1, LVNI_ALL); }, 0},
      {"next of all after the last", [&] { return list.GetNextItem(2, LVNI_ALL); }, -1},
      {"next of all after a missing item", [&] { return list.GetNextItem(99, LVNI_ALL); }, -1},
      {"no selected item", [&] { return list.GetNextItem(-1, LVNI_SELECTED); }, -1},
      {"no focused item", [&] { return list.GetNextItem(-1, LVNI_FOCUSED); }, -1},
      {"no selection mark", [&] { return list.GetSelectionMark(); }, -1},
      {"no selected count", [&] { return list.GetSelectedCount(); }, 0},
      {"every item redrawn", [&] { return list.RedrawItems(0, 2); }, TRUE},
      {"one item redrawn", [&] { return list.RedrawItems(1, 1); }, TRUE},
      {"a range the wrong way round is refused", [&] { return list.RedrawItems(2, 0); }, FALSE},
      {"state of a missing item", [&] { return list.GetItemState(3, LVIS_SELECTED | LVIS_FOCUSED); }, 0},
      {"state of a negative index", [&] { return list.GetItemState(-1, LVIS_SELECTED); }, 0},
      // The state image index less one, as the original answers: no check state is -1.
      {"check of a missing item", [&] { return list.GetCheck(3); }, -1},
      {"show a missing item", [&] { return list.EnsureVisible(3, FALSE); }, FALSE},
      {"show a negative index", [&] { return list.EnsureVisible(-1, FALSE); }, FALSE},
      {"text into no room", [&] {
         // With a zero-length buffer the call should copy nothing. The expression packs the
         // returned count times 10 plus 1 if the 'x' survived, so the expected 1 means 0
         // characters and an untouched buffer.
         wchar_t none[1] = {L'x'};
         return list.GetItemText(0, 0, none, 0) * 10 + (none[0] == L'x' ? 1 : 0);
       }, 1},
  };
  // The name is printed with any mismatch, so a failing row of the table identifies itself.
  for (const Answer& a : answers) EXPECT_EQ(a.call(), a.expected) << a.name;
  EXPECT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(list.GetItemText(1, 0), CString(L"r1"));
  EXPECT_EQ(list.GetItemText(1, 2), CString(L"r1c2"));
  EXPECT_EQ(list.GetItemData(2), 102u);

  // Inserting in the middle moves the later items along, with their texts and data.
  EXPECT_EQ(list.InsertItem(LVIF_TEXT | LVIF_PARAM, 1, L"mid", 0, 0, 0, 77), 1);
  // After the insert at 1, the old r1 and its sub-item text sit at index 2.
  EXPECT_EQ(list.GetItemText(2, 1), CString(L"r1c1"));
  EXPECT_EQ(list.GetItemData(1), 77u);
  EXPECT_EQ(list.GetItemData(2), 101u);
  // Index 99 is past the end and is appended at 4, because four items existed.
  EXPECT_EQ(list.InsertItem(99, L"end"), 4);

  // The LVITEM forms.
  wchar_t buffer[4] = {};
  // Reads sub-item 1 of item 0, "r0c1", into a four-character buffer.
  LVITEM item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = 0;
  item.iSubItem = 1;
  item.pszText = buffer;
  item.cchTextMax = 4;
  ASSERT_TRUE(list.GetItem(&item));
  EXPECT_EQ(std::wstring(buffer), L"r0c");  // cut to the buffer, terminated
  // lParam is the item's data even when a sub-item is asked for: 100 for r0.
  EXPECT_EQ(item.lParam, 100);
  wchar_t text[] = L"new";
  item.mask = LVIF_TEXT;
  item.pszText = text;
  ASSERT_TRUE(list.SetItem(&item));
  EXPECT_EQ(list.GetItemText(0, 1), CString(L"new"));
  // A callback text pointer leaves the sub-item empty when read back through GetItemText.
  item.pszText = LPSTR_TEXTCALLBACK;  // never read as text
  ASSERT_TRUE(list.SetItem(&item));
  EXPECT_EQ(list.GetItemText(0, 1), CString());

  // Item 2 is now "r1". A three-character buffer holds both letters and the terminator, and the
  // call returns 2 copied characters.
  wchar_t small[3] = {L'x', L'x', L'x'};
  EXPECT_EQ(list.GetItemText(2, 0, small, 3), 2);
  EXPECT_EQ(std::wstring(small), L"r1");

  // Bad indices fail without a change.
  struct Bad {
    int item;
    int sub;
  };
  // With five items and three columns, 5 is one past the last item and 3 one past the last
  // sub-item. The index 1000 pairs a far item with a valid sub-item.
  const Bad bad[] = {{-1, 0}, {5, 0}, {0, -1}, {0, 3}, {1000, 1}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(testing::Message() << "item " << b.item << " sub " << b.sub);
    EXPECT_FALSE(list.SetItemText(b.item, b.sub, L"x"));
    EXPECT_EQ(list.GetItemText(b.item, b.sub), CString());
    // The item-level calls only make sense with sub-item 0, so they are checked only for those
    // cases.
    if (b.sub == 0) {
      EXPECT_FALSE(list.SetItemData(b.item, 5));
      EXPECT_EQ(list.GetItemData(b.item), 0u);
      if (b.item != -1) {  // -1 stands for all items
        EXPECT_FALSE(list.SetItemState(b.item, LVIS_SELECTED, LVIS_SELECTED));
      }
      EXPECT_FALSE(list.DeleteItem(b.item));
      CRect r;
      EXPECT_FALSE(list.GetItemRect(b.item, &r, LVIR_BOUNDS));
    }
  }
  // A negative insert index is refused, and the count stays at 5.
  EXPECT_EQ(list.InsertItem(-1, L"neg"), -1);
  EXPECT_EQ(list.GetItemCount(), 5);

  // Removing "mid" at 1 moves r1 back to index 1.
  EXPECT_TRUE(list.DeleteItem(1));
  EXPECT_EQ(list.GetItemText(1, 0), CString(L"r1"));
  EXPECT_TRUE(list.DeleteAllItems());
  EXPECT_EQ(list.GetItemCount(), 0);
  EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 3);  // columns stay
}

TEST_F(ListTest, SubItemTextsFollowTheirColumns) {
  // Two rows with sub-item texts r<i>c1 and r<i>c2 in columns 1 and 2.
  Fill(2);
  // A column inserted at 1 starts empty, and the existing sub-item texts shift one column right
  // with their columns.
  ASSERT_EQ(list.InsertColumn(1, L"New", LVCFMT_LEFT, 40), 1);
  EXPECT_EQ(list.GetItemText(0, 1), CString());
  EXPECT_EQ(list.GetItemText(0, 2), CString(L"r0c1"));
  EXPECT_EQ(list.GetItemText(0, 3), CString(L"r0c2"));
  // Column 2 now holds the r<i>c1 texts. Deleting it pulls the r<i>c2 texts back from 3 to 2,
  // while the item text in column 0 is untouched.
  ASSERT_TRUE(list.DeleteColumn(2));
  EXPECT_EQ(list.GetItemText(1, 2), CString(L"r1c2"));
  EXPECT_EQ(list.GetItemText(1, 0), CString(L"r1"));
}

TEST_F(ListTest, FindItemByDataAndText) {
  Fill(5);
  // Items 3 and 4 get names that differ only in case and length, to separate whole-text from
  // partial matching.
  list.SetItemText(3, 0, L"Alpha");
  list.SetItemText(4, 0, L"alphabet");
  struct Case {
    UINT flags;
    const wchar_t* text;
    LPARAM param;
    int start;
    int expect;
  };
  // Data 102 belongs to item 2. Starting at 2 skips it and finds nothing after it, unless
  // LVFI_WRAP continues from the top back to 2. "ALPHA" matches only "Alpha" as a whole text. A
  // partial "alp" starting at 3 skips item 3 and finds "alphabet" at 4.
  const Case cases[] = {
      {LVFI_PARAM, nullptr, 102, -1, 2},
      {LVFI_PARAM, nullptr, 102, 2, -1},           // the search starts after nStart
      {LVFI_PARAM | LVFI_WRAP, nullptr, 102, 2, 2},
      {LVFI_PARAM, nullptr, 999, -1, -1},
      {LVFI_STRING, L"ALPHA", 0, -1, 3},           // whole text, any case
      {LVFI_STRING | LVFI_PARTIAL, L"alphab", 0, -1, 4},
      {LVFI_STRING | LVFI_PARTIAL, L"alp", 0, 3, 4},
      {LVFI_STRING, L"r9", 0, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " start " << c.start);
    // Only the members named by the flags matter for each search; the rest stay zero.
    LVFINDINFO fi{};
    fi.flags = c.flags;
    fi.psz = c.text;
    fi.lParam = c.param;
    EXPECT_EQ(list.FindItem(&fi, c.start), c.expect);
  }
}

// ---- sorting -----------------------------------------------------------------------------------

int CALLBACK ByDataTens(LPARAM a, LPARAM b, LPARAM descending) {
  // Compares only the tens digit of the item data. For example, 31 against 32 gives 3 − 3 = 0, so
  // equal items expose whether the sort keeps their insertion order. A nonzero third argument
  // negates the result for descending order.
  int d = static_cast<int>(a / 10) - static_cast<int>(b / 10);
  return descending ? -d : d;
}

TEST_F(ListTest, SortItemsIsStableAndKeepsStatesWithTheirItems) {
  // Fill(0) adds only the three columns. The items are inserted below with their own data.
  Fill(0);
  // Data tens decide the order; the units tell the original position of equal items.
  const int data[] = {31, 10, 20, 11, 32, 12, 21};
  for (int i = 0; i < 7; ++i) {
    CString name;
    name.Format(L"n%d", data[i]);
    list.InsertItem(i, name);
    list.SetItemData(i, static_cast<DWORD_PTR>(data[i]));
  }
  // Item 3 holds data 11, and the selection and focus must travel with it through both sorts.
  list.SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);  // "n11"

  struct Case {
    LPARAM descending;
    std::vector<int> expect;
  };
  // Descending order reverses the groups but not the items inside a group, which is why 31 still
  // comes before 32.
  const Case cases[] = {
      {0, {10, 11, 12, 20, 21, 31, 32}},
      {1, {31, 32, 20, 21, 10, 11, 12}},
  };
  // The second sort starts from the ascending result. Stability keeps equal items in the same
  // relative order either way, so the expectations hold.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "descending " << c.descending);
    ASSERT_TRUE(list.SortItems(ByDataTens, static_cast<DWORD_PTR>(c.descending)));
    std::vector<int> got;
    for (int i = 0; i < list.GetItemCount(); ++i) got.push_back(static_cast<int>(list.GetItemData(i)));
    EXPECT_EQ(got, c.expect);
    // Finding "n11" through the selected state, not through a fixed index, checks that the state
    // moved with the item.
    int selected = list.GetNextItem(-1, LVNI_SELECTED);
    ASSERT_GE(selected, 0);
    EXPECT_EQ(list.GetItemText(selected, 0), CString(L"n11"));
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), selected);
  }
  // Sorting is a program change and sends no notifications.
  EXPECT_EQ(parent.notices.size(), 0u);
  EXPECT_FALSE(list.SortItems(nullptr, 0));
}

// Ignores the items and returns -1, 0 or 1 from a generator. The statics keep the generator
// running across the comparisons of one sort, and a new seed reseeds it, so each sort sees a
// different inconsistent ordering.
int CALLBACK Chaotic(LPARAM, LPARAM, LPARAM seed) {
  static std::mt19937 gen;
  static LPARAM lastSeed = -1;
  if (seed != lastSeed) {
    gen.seed(static_cast<unsigned>(seed));
    lastSeed = seed;
  }
  return static_cast<int>(gen() % 3) - 1;
}

// SortItemsEx passes item indices rather than data. b − a is positive when a comes earlier, so
// a=0, b=3 gives 3 and item 0 sorts after item 3, which reverses the list.
int CALLBACK ByIndexReversed(LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(b - a); }

TEST_F(ListTest, SortItemsSurvivesAnInconsistentCallbackAndSortItemsExGetsIndices) {
  Fill(40);
  // Five different seeds give five different inconsistent orderings of the same forty items.
  for (LPARAM seed = 1; seed <= 5; ++seed) {
    ASSERT_TRUE(list.SortItems(Chaotic, static_cast<DWORD_PTR>(seed)));
    std::set<DWORD_PTR> seen;
    for (int i = 0; i < list.GetItemCount(); ++i) seen.insert(list.GetItemData(i));
    // The data values 100..139 are all distinct, so 40 entries in the set means no item was lost
    // or duplicated.
    EXPECT_EQ(seen.size(), 40u) << "every item is still there exactly once";
  }
  list.DeleteAllItems();
  Fill(0);
  // Items "a".."d" carry no data of their own; only their indices can order them.
  for (int i = 0; i < 4; ++i) list.InsertItem(i, CString(std::wstring(1, static_cast<wchar_t>(L'a' + i)).c_str()));
  ASSERT_TRUE(list.SortItemsEx(ByIndexReversed, 0));
  EXPECT_EQ(list.GetItemText(0, 0), CString(L"d"));
  EXPECT_EQ(list.GetItemText(3, 0), CString(L"a"));
}

// ---- selection ---------------------------------------------------------------------------------

TEST_F(ListTest, UserClickNotifiesWhileProgramChangesStaySilent) {
  Fill(4);
  // Selection, focus, selection mark, check state and scrolling, all set by the program.
  list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  list.SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
  list.SetSelectionMark(0);
  list.SetCheck(0, TRUE);
  list.EnsureVisible(3, FALSE);
  EXPECT_TRUE(parent.notices.empty());
  EXPECT_EQ(list.GetItemState(0, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);

  // The click on item 2 moves the selection from item 0.
  Click(Viewport(list), InViewport(list, LabelCenter(list, 2)));
  // Both changes are asked about before either is reported, and the click notice comes last.
  std::vector<UINT> expect = {LVN_ITEMCHANGING, LVN_ITEMCHANGING, LVN_ITEMCHANGED, LVN_ITEMCHANGED, NM_CLICK};
  ASSERT_EQ(parent.Codes(), expect);
  // The item that loses the selection is reported first, so the last change names the new one.
  auto changed = parent.Of(LVN_ITEMCHANGED);
  EXPECT_EQ(changed[0].item, 0);
  EXPECT_EQ(changed[0].oldState & (LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(changed[0].newState & (LVIS_SELECTED | LVIS_FOCUSED), 0u);
  EXPECT_EQ(changed[1].item, 2);
  EXPECT_EQ(changed[1].oldState & LVIS_SELECTED, 0u);
  EXPECT_EQ(changed[1].newState & (LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
  // Only the state part of the item changed.
  EXPECT_EQ(changed[1].changed, LVIF_STATE);
  // The click notice names the row, sub-item 0 (column 0 was hit) and the list's control ID.
  Notice click = parent.Of(NM_CLICK)[0];
  EXPECT_EQ(click.item, 2);
  EXPECT_EQ(click.sub, 0);
  EXPECT_EQ(click.id, kListId);
  // A user click also moves the selection mark, unlike the earlier program calls.
  EXPECT_EQ(list.GetSelectionMark(), 2);
  EXPECT_EQ(Selected(list), std::vector<int>{2});

  // A click below the last item clears the selection and reports item -1.
  parent.notices.clear();
  CRect last;
  list.GetItemRect(3, &last, LVIR_LABEL);
  // The point lies 20 pixels below the last row's label, where there is no item.
  Click(Viewport(list), InViewport(list, CPoint(last.left + 5, last.bottom + 20)));
  EXPECT_EQ(list.GetSelectedCount(), 0u);
  ASSERT_FALSE(parent.Of(NM_CLICK).empty());
  EXPECT_EQ(parent.Of(NM_CLICK)[0].item, -1);
}

TEST_F(ListTest, ItemChangingCanRefuseAChange) {
  Fill(3);
  // Returning TRUE from LVN_ITEMCHANGING refuses the change; here only changes to item 1 are
  // refused.
  parent.responder = [](NMHDR* h) -> LRESULT {
    if (h->code != LVN_ITEMCHANGING) return 0;
    return reinterpret_cast<NMLISTVIEW*>(h)->iItem == 1 ? TRUE : FALSE;
  };
  Click(Viewport(list), InViewport(list, LabelCenter(list, 1)));
  // The refused click leaves nothing selected and reports no completed change.
  EXPECT_EQ(list.GetSelectedCount(), 0u);
  EXPECT_TRUE(parent.Of(LVN_ITEMCHANGED).empty());
  // A change to another item is still allowed.
  Click(Viewport(list), InViewport(list, LabelCenter(list, 2)));
  EXPECT_EQ(Selected(list), std::vector<int>{2});
}

TEST_F(ListTest, ModifierClicksBuildSelections) {
  Fill(6);
  // One click: which item, and which modifier is held.
  struct Step {
    int item;
    Qt::KeyboardModifiers mods;
  };
  struct Case {
    const char* name;
    DWORD style;
    std::vector<Step> steps;
    std::vector<int> expect;
  };
  // Each case starts with nothing selected. "shift range" anchors at 1 and extends to 4, giving 1
  // through 4. "ctrl removes" toggles 1 back off after adding 3. The single-selection cases treat
  // a modified click like a plain one.
  const Case cases[] = {
      {"plain", 0, {{1, Qt::NoModifier}, {4, Qt::NoModifier}}, {4}},
      {"ctrl adds", 0, {{1, Qt::NoModifier}, {3, Qt::ControlModifier}, {5, Qt::ControlModifier}}, {1, 3, 5}},
      {"ctrl removes", 0, {{1, Qt::NoModifier}, {3, Qt::ControlModifier}, {1, Qt::ControlModifier}}, {3}},
      {"shift range", 0, {{1, Qt::NoModifier}, {4, Qt::ShiftModifier}}, {1, 2, 3, 4}},
      {"shift upwards", 0, {{4, Qt::NoModifier}, {2, Qt::ShiftModifier}}, {2, 3, 4}},
      {"single ignores ctrl", LVS_SINGLESEL, {{1, Qt::NoModifier}, {3, Qt::ControlModifier}}, {3}},
      {"single ignores shift", LVS_SINGLESEL, {{1, Qt::NoModifier}, {4, Qt::ShiftModifier}}, {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes LVS_SINGLESEL and adds the case's style, so a case never inherits the previous
    // case's mode.
    list.ModifyStyle(LVS_SINGLESEL, c.style);
    // Item -1 applies the state change to every item, clearing the selection left by the previous
    // case.
    list.SetItemState(-1, 0, LVIS_SELECTED);
    for (const Step& s : c.steps) Click(Viewport(list), InViewport(list, LabelCenter(list, s.item)), s.mods);
    EXPECT_EQ(Selected(list), c.expect);
    EXPECT_EQ(list.GetSelectedCount(), c.expect.size());
    // Focus follows the last clicked item, whatever the modifier.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), c.steps.back().item);
  }
}

TEST_F(ListTest, ProgramSelectionAndThePositionWalk) {
  Fill(7);
  EXPECT_EQ(list.GetFirstSelectedItemPosition(), nullptr);
  // Items are selected in the order 5, 0, 2, but the walk below reports them ascending.
  for (int i : {5, 0, 2}) list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(Selected(list), (std::vector<int>{0, 2, 5}));
  // The search starts after the given index, so from 0 the next selected item is 2, and from 5
  // there is none.
  EXPECT_EQ(list.GetNextItem(0, LVNI_SELECTED), 2);
  EXPECT_EQ(list.GetNextItem(5, LVNI_SELECTED), -1);
  EXPECT_EQ(list.GetNextItem(2, LVNI_ALL), 3);
  // LVNI_ABOVE searches upward from 5 and stops at the nearest selected item, 2.
  EXPECT_EQ(list.GetNextItem(5, LVNI_SELECTED | LVNI_ABOVE), 2);
  // A null position has nothing to yield and returns -1.
  POSITION none = nullptr;
  EXPECT_EQ(list.GetNextSelectedItem(none), -1);

  // One focused item at a time; a single-selection list keeps one selected item.
  list.SetItemState(1, LVIS_FOCUSED, LVIS_FOCUSED);
  // Focusing item 4 takes the focus away from item 1.
  list.SetItemState(4, LVIS_FOCUSED, LVIS_FOCUSED);
  EXPECT_EQ(list.GetItemState(1, LVIS_FOCUSED), 0u);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 4);
  // The switch itself leaves 0, 2 and 5 selected. The next selection then clears them, so only 6
  // remains.
  list.ModifyStyle(0, LVS_SINGLESEL);
  list.SetItemState(6, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(Selected(list), std::vector<int>{6});

  // The selection mark follows deletions.
  list.SetSelectionMark(4);
  // Item 1 lies before the mark at 4, so the mark moves down to 3.
  list.DeleteItem(1);
  EXPECT_EQ(list.GetSelectionMark(), 3);
  // Deleting the marked item itself leaves no mark, -1.
  list.DeleteItem(3);
  EXPECT_EQ(list.GetSelectionMark(), -1);
  // None of these program changes notifies the parent.
  EXPECT_TRUE(parent.notices.empty());
}

TEST_F(ListTest, KeysMoveTheSelectionAndReportTheKeyFirst) {
  Fill(5);
  // Item 1 starts selected and focused, so keys move from there.
  list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // The key is reported as LVN_KEYDOWN before any selection change it causes.
  QTest::keyClick(list.GetWidget(), Qt::Key_Down);
  ASSERT_FALSE(parent.notices.empty());
  EXPECT_EQ(parent.notices.front().code, LVN_KEYDOWN);
  EXPECT_EQ(parent.notices.front().key, VK_DOWN);
  EXPECT_EQ(Selected(list), std::vector<int>{2});
  // Shift+End extends from the focused item 2 to the last item, 4.
  QTest::keyClick(list.GetWidget(), Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(Selected(list), (std::vector<int>{2, 3, 4}));
  QTest::keyClick(list.GetWidget(), Qt::Key_Home);
  EXPECT_EQ(Selected(list), std::vector<int>{0});
  QTest::keyClick(list.GetWidget(), Qt::Key_Up);  // stays on the first item
  EXPECT_EQ(Selected(list), std::vector<int>{0});
  // Starting from item 0, "r1" is the next item whose text starts with r.
  QTest::keyClick(list.GetWidget(), Qt::Key_R);   // type-ahead: the next item starting with "r"
  EXPECT_EQ(Selected(list), std::vector<int>{1});
}

// A handler that changes the list while it is being told about a change must not break it.
TEST_F(ListTest, HandlerThatDeletesItemsDuringNotification) {
  Fill(4);
  // Empties the list from inside the change notification, while the click is still being handled.
  parent.responder = [this](NMHDR* h) -> LRESULT {
    if (h->code == LVN_ITEMCHANGED) list.DeleteAllItems();
    return 0;
  };
  Click(Viewport(list), InViewport(list, LabelCenter(list, 1)));
  EXPECT_EQ(list.GetItemCount(), 0);
  // The second click lands where rows used to be, on a list that now has none.
  Click(Viewport(list), InViewport(list, CPoint(20, 60)));
  EXPECT_EQ(list.GetItemCount(), 0);
}

// ---- check boxes ------------------------------------------------------------------------------

TEST_F(ListTest, CheckBoxesToggleByClickAndBySpace) {
  Fill(3);
  // Check boxes add a state-image column at the left of each row.
  list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  // Items start unchecked and read FALSE.
  EXPECT_EQ(list.GetCheck(0), FALSE);
  list.SetCheck(1, TRUE);
  EXPECT_EQ(list.GetCheck(1), TRUE);
  // The program's SetCheck is silent.
  EXPECT_TRUE(parent.notices.empty());

  CRect bounds;
  list.GetItemRect(0, &bounds, LVIR_BOUNDS);
  LVHITTESTINFO ht{};
  // 8 pixels in from the row's left edge falls inside the check box area, not the label.
  ht.pt = CPoint(bounds.left + 8, bounds.CenterPoint().y);
  ASSERT_EQ(list.HitTest(&ht), 0);
  // The flags are exactly LVHT_ONITEMSTATEICON, with no label bits.
  EXPECT_EQ(ht.flags, LVHT_ONITEMSTATEICON);
  Click(Viewport(list), InViewport(list, CPoint(ht.pt)));
  EXPECT_EQ(list.GetCheck(0), TRUE);
  auto changed = parent.Of(LVN_ITEMCHANGED);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].item, 0);
  // State image 1 is unchecked and 2 is checked, so the single change goes from index 1 to index
  // 2.
  EXPECT_EQ(changed[0].oldState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(1));
  EXPECT_EQ(changed[0].newState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(2));
  EXPECT_EQ(list.GetSelectedCount(), 0u) << "a check box click leaves the selection alone";

  // Space toggles the check of the focused item, here turning item 1 off.
  list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  QTest::keyClick(list.GetWidget(), Qt::Key_Space);
  EXPECT_EQ(list.GetCheck(1), FALSE);
}

// ---- geometry ----------------------------------------------------------------------------------

TEST_F(ListTest, RectsAndHitTests) {
  Fill(4);
  CRect rows[4];
  // The bounds of all four rows, in the list's client coordinates.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(list.GetItemRect(i, &rows[i], LVIR_BOUNDS));
  CHeaderCtrl* header = list.GetHeaderCtrl();
  CRect headerRect;
  header->GetWindowRect(&headerRect);
  list.ScreenToClient(&headerRect);
  // Row rectangles are in the list's client coordinates, which include the header, so row 0 must
  // start at or below the header's bottom.
  EXPECT_GE(rows[0].top, headerRect.bottom) << "the first row starts below the header";
  for (int i = 1; i < 4; ++i) {
    // Rows are contiguous and equally tall.
    EXPECT_EQ(rows[i].top, rows[i - 1].bottom);
    EXPECT_EQ(rows[i].Height(), rows[0].Height());
  }
  // 100 + 80 + 80 pixels.
  EXPECT_EQ(rows[0].Width(), 260);  // all three columns
  CRect cell;
  // Sub-item 1 starts after column 0's 100 pixels and is as wide as its column, 80.
  ASSERT_TRUE(list.GetSubItemRect(2, 1, LVIR_BOUNDS, cell));
  EXPECT_EQ(cell.left, rows[2].left + 100);
  EXPECT_EQ(cell.Width(), 80);
  ASSERT_TRUE(list.GetSubItemRect(2, 0, LVIR_BOUNDS, cell));
  EXPECT_EQ(cell, rows[2]) << "sub-item 0 stands for the whole row";
  // There is no column 3.
  EXPECT_FALSE(list.GetSubItemRect(2, 3, LVIR_BOUNDS, cell));

  // One hit-test case: the extended style, the point, and what HitTest and SubItemHitTest should
  // each answer.
  struct Case {
    const char* name;
    DWORD exStyle;
    CPoint pt;
    int expectItem;
    UINT expectFlags;
    int expectSubHit;  // SubItemHitTest's item and sub-item
    int expectSub;
  };
  // An offset of 140 lies in column 1 (100..180); 30 lies in column 0; 5 pixels below the last row
  // is empty space; x = −5 is left of the client area.
  CPoint inCol1(rows[1].left + 140, rows[1].CenterPoint().y);
  CPoint inCol0(rows[1].left + 30, rows[1].CenterPoint().y);
  CPoint belowAll(rows[1].left + 30, rows[3].bottom + 5);
  CPoint outside(-5, rows[1].CenterPoint().y);
  // Without full-row select, a point in a sub-item misses for HitTest, while SubItemHitTest still
  // names row 1, sub-item 1. Points that hit no row give -1 for both, with a sub-item of -1.
  const Case cases[] = {
      {"label", 0, inCol0, 1, LVHT_ONITEMLABEL, 1, 0},
      {"sub-item without full row", 0, inCol1, -1, LVHT_NOWHERE, 1, 1},
      {"sub-item with full row", LVS_EX_FULLROWSELECT, inCol1, 1, LVHT_ONITEMLABEL, 1, 1},
      {"below the items", 0, belowAll, -1, LVHT_NOWHERE, -1, -1},
      {"left of the list", 0, outside, -1, LVHT_TOLEFT, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Setting the whole extended style replaces the previous case's bits, so full-row select
    // applies only to its own case.
    list.SetExtendedStyle(c.exStyle);
    UINT flags = 0;
    EXPECT_EQ(list.HitTest(c.pt, &flags), c.expectItem);
    EXPECT_EQ(flags, c.expectFlags);
    LVHITTESTINFO ht{};
    ht.pt = c.pt;
    EXPECT_EQ(list.SubItemHitTest(&ht), c.expectSubHit);
    EXPECT_EQ(ht.iSubItem, c.expectSub);
  }
  // The same through the message.
  LVHITTESTINFO ht{};
  ht.pt = inCol0;
  // The message route answers the same item index as HitTest, 1.
  EXPECT_EQ(list.SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht)), 1);
  EXPECT_EQ(list.SendMessage(LVM_GETITEMCOUNT), 4);
}

TEST_F(ListTest, ScrollingMovesTheRows) {
  // Sixty rows are more than the 240-pixel window shows at once.
  Fill(60);
  int perPage = list.GetCountPerPage();
  ASSERT_GT(perPage, 2);
  ASSERT_LT(perPage, 60);
  EXPECT_EQ(list.GetTopIndex(), 0);
  // After the call, row 40 must lie in the visible range [top, top + perPage).
  ASSERT_TRUE(list.EnsureVisible(40, FALSE));
  int top = list.GetTopIndex();
  EXPECT_LE(top, 40);
  EXPECT_GT(top + perPage, 40);
  CRect r;
  list.GetItemRect(top, &r, LVIR_LABEL);
  // Hit tests use the scrolled coordinates, so the top row's label centre maps back to the top
  // index.
  EXPECT_EQ(list.HitTest(r.CenterPoint()), top);
  CRect before;
  list.GetItemRect(top, &before, LVIR_BOUNDS);
  // A negative vertical scroll of three row heights moves the view up three rows, for example from
  // a top of 30 to 27.
  list.Scroll(CSize(0, -r.Height() * 3));
  EXPECT_EQ(list.GetTopIndex(), top - 3);
  list.GetItemRect(top, &r, LVIR_BOUNDS);
  // The same row is now drawn three row heights further down.
  EXPECT_EQ(r.top, before.top + 3 * r.Height());
  ASSERT_TRUE(list.EnsureVisible(0, FALSE));
  EXPECT_EQ(list.GetTopIndex(), 0);
  // Index 60 is one past the last item.
  EXPECT_FALSE(list.EnsureVisible(60, FALSE));
}

// ---- drags and other mouse notifications --------------------------------------------------------

TEST_F(ListTest, PressAndMoveBeginsADragInsteadOfAClick) {
  Fill(4);
  QWidget* vp = Viewport(list);
  QPoint start = InViewport(list, LabelCenter(list, 2));
  // Two pixels past Qt's start-drag distance, so the move counts as a drag.
  int far = QApplication::startDragDistance() + 2;
  struct Case {
    const char* name;
    int moveBy;
    bool expectDrag;
  };
  // A one-pixel move stays a click, and a far move becomes a drag.
  const Case cases[] = {{"short move", 1, false}, {"past the drag distance", far, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parent.notices.clear();
    // Press, move and release are sent one by one so the move happens while the left button is
    // held.
    SendMouse(vp, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    SendMouse(vp, QEvent::MouseMove, start + QPoint(c.moveBy, 0), Qt::NoButton, Qt::LeftButton);
    SendMouse(vp, QEvent::MouseButtonRelease, start + QPoint(c.moveBy, 0), Qt::LeftButton, Qt::NoButton);
    auto drags = parent.Of(LVN_BEGINDRAG);
    EXPECT_EQ(drags.size(), c.expectDrag ? 1u : 0u);
    // A drag replaces the click notice.
    EXPECT_EQ(parent.Of(NM_CLICK).size(), c.expectDrag ? 0u : 1u);
    if (c.expectDrag && !drags.empty()) {
      EXPECT_EQ(drags[0].item, 2);
      // The drag reports the press point, the label centre in client coordinates, not where the
      // mouse moved to.
      EXPECT_EQ(drags[0].pt.x, LabelCenter(list, 2).x);
      EXPECT_EQ(drags[0].pt.y, LabelCenter(list, 2).y);
    }
  }
}

TEST_F(ListTest, DoubleAndRightClicksAndColumnClicks) {
  Fill(3);
  QWidget* vp = Viewport(list);
  QPoint p = InViewport(list, LabelCenter(list, 1));
  // Qt delivers the second press of a double click as a DblClick event, followed by its release.
  SendMouse(vp, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
  SendMouse(vp, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
  ASSERT_EQ(parent.Of(NM_DBLCLK).size(), 1u);
  EXPECT_EQ(parent.Of(NM_DBLCLK)[0].item, 1);
  EXPECT_TRUE(parent.Of(NM_CLICK).empty()) << "the release after a double click is no click";

  parent.notices.clear();
  // A right click both notifies and selects.
  Click(vp, InViewport(list, LabelCenter(list, 2)), Qt::NoModifier, Qt::RightButton);
  ASSERT_EQ(parent.Of(NM_RCLICK).size(), 1u);
  EXPECT_EQ(parent.Of(NM_RCLICK)[0].item, 2);
  EXPECT_EQ(Selected(list), std::vector<int>{2}) << "a right click selects the item under it";

  parent.notices.clear();
  CHeaderCtrl* header = list.GetHeaderCtrl();
  ASSERT_NE(header, nullptr);
  CRect col1;
  header->GetItemRect(1, &col1);
  auto* hv = qobject_cast<QAbstractScrollArea*>(header->GetWidget());
  ASSERT_NE(hv, nullptr);
  // The header's item rectangle is used directly as the position inside the header's viewport.
  QTest::mouseClick(hv->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(col1.CenterPoint().x, col1.CenterPoint().y));
  // The header's own item click comes first, followed by the list's column click.
  std::vector<UINT> expect = {HDN_ITEMCLICK, LVN_COLUMNCLICK};
  EXPECT_EQ(parent.Codes(), expect);
  ASSERT_EQ(parent.Of(LVN_COLUMNCLICK).size(), 1u);
  EXPECT_EQ(parent.Of(LVN_COLUMNCLICK)[0].sub, 1);
  // A column click names the column in sub and no item, -1.
  EXPECT_EQ(parent.Of(LVN_COLUMNCLICK)[0].item, -1);

  parent.notices.clear();
  // With LVS_NOSORTHEADER the header clicks no longer become column clicks.
  list.ModifyStyle(0, LVS_NOSORTHEADER);
  list.SetExtendedStyle(list.GetExtendedStyle());  // style bits are read at the next call
  QTest::mouseClick(hv->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(col1.CenterPoint().x, col1.CenterPoint().y));
  EXPECT_TRUE(parent.Of(LVN_COLUMNCLICK).empty());
}

TEST_F(ListTest, HeaderDividerTrackingAndDoubleClick) {
  Fill(3);
  CHeaderCtrl* header = list.GetHeaderCtrl();
  ASSERT_NE(header, nullptr);
  auto* hv = qobject_cast<QAbstractScrollArea*>(header->GetWidget());
  ASSERT_NE(hv, nullptr);
  QWidget* port = hv->viewport();
  CRect col0;
  ASSERT_TRUE(header->GetItemRect(0, &col0));
  // One pixel left of column 0's right edge, on the divider.
  const QPoint divider(col0.right - 1, col0.CenterPoint().y);
  struct Case {
    const char* name;
    bool veto;
    int expectWidth;
    std::vector<UINT> expectCodes;
  };
  // A vetoed track keeps the width at 100 and sends no HDN_ENDTRACK. An allowed one adds the
  // 30-pixel drag: 100 + 30 = 130.
  const Case cases[] = {
      {"refused", true, 100, {HDN_BEGINTRACK}},
      {"tracked", false, 130, {HDN_BEGINTRACK, HDN_ENDTRACK}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parent.notices.clear();
    // Captures the case by reference, and vetoes HDN_BEGINTRACK only when the case says so.
    parent.responder = [&c](NMHDR* h) -> LRESULT { return c.veto && h->code == HDN_BEGINTRACK ? TRUE : FALSE; };
    SendMouse(port, QEvent::MouseButtonPress, divider, Qt::LeftButton, Qt::LeftButton);
    SendMouse(port, QEvent::MouseMove, divider + QPoint(30, 0), Qt::NoButton, Qt::LeftButton);
    SendMouse(port, QEvent::MouseButtonRelease, divider + QPoint(30, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(list.GetColumnWidth(0), c.expectWidth);
    EXPECT_EQ(parent.Codes(), c.expectCodes);
    // Every tracking notice names column 0.
    for (const Notice& n : parent.notices) EXPECT_EQ(n.item, 0);
  }
  parent.responder = nullptr;
  parent.notices.clear();
  // The rectangle is read again, because column 0 is now 130 wide.
  ASSERT_TRUE(header->GetItemRect(0, &col0));
  SendMouse(port, QEvent::MouseButtonDblClick, QPoint(col0.right - 1, col0.CenterPoint().y), Qt::LeftButton,
            Qt::LeftButton);
  ASSERT_EQ(parent.Of(HDN_DIVIDERDBLCLICK).size(), 1u);
  EXPECT_EQ(parent.Of(HDN_DIVIDERDBLCLICK)[0].item, 0);
  // Fitting to the texts ("Name", "r0".."r2") gives a width that is positive but narrower than
  // 100.
  EXPECT_LT(list.GetColumnWidth(0), 100) << "the column fits its texts";
  EXPECT_GT(list.GetColumnWidth(0), 0);
}

TEST_F(ListTest, LabelEditing) {
  Fill(3);
  // Label editing needs LVS_EDITLABELS.
  list.ModifyStyle(0, LVS_EDITLABELS);
  struct Case {
    const char* name;
    bool refuseBegin;
    Qt::Key key;
    LRESULT keep;
    const wchar_t* expectText;
    const wchar_t* expectReported;  // the text LVN_ENDLABELEDIT carries (null: cancelled)
  };
  // A refused begin opens no edit. Return with keep TRUE stores the typed text. With keep FALSE
  // the text is reported but the item keeps "r1". Escape reports a null text and keeps "r1".
  const Case cases[] = {
      {"refused at the start", true, Qt::Key_Return, TRUE, L"r1", nullptr},
      {"accepted", false, Qt::Key_Return, TRUE, L"typed", L"typed"},
      {"parent declines", false, Qt::Key_Return, FALSE, L"r1", L"typed"},
      {"escape", false, Qt::Key_Escape, TRUE, L"r1", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restores the label each round, so every case starts from "r1".
    list.SetItemText(1, 0, L"r1");
    bool ended = false;
    bool reportedNull = false;
    CString reported;
    // Answers the begin notice with the case's refusal. It also records whether the end notice
    // carried a text and which text, and returns the case's keep value.
    parent.responder = [&](NMHDR* h) -> LRESULT {
      if (h->code == LVN_BEGINLABELEDIT) return c.refuseBegin ? TRUE : FALSE;
      if (h->code != LVN_ENDLABELEDIT) return 0;
      auto* di = reinterpret_cast<NMLVDISPINFO*>(h);
      ended = true;
      reportedNull = di->item.pszText == nullptr;
      if (di->item.pszText != nullptr) reported = CString(di->item.pszText);
      EXPECT_EQ(di->item.iItem, 1);
      return c.keep;
    };
    // Returns the edit control, or null when the begin notice refused.
    CEdit* edit = list.EditLabel(1);
    if (c.refuseBegin) {
      EXPECT_EQ(edit, nullptr);
      EXPECT_EQ(list.GetEditControl(), nullptr);
      continue;
    }
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(list.GetEditControl(), edit);
    // The edit opens holding the item's current text.
    EXPECT_EQ(edit->GetWindowText(), CString(L"r1"));
    edit->SetWindowText(L"typed");
    QTest::keyClick(edit->GetWidget(), c.key);
    // Processes events for up to 5000 ms until the edit is gone. The check therefore holds whether
    // the edit closes during the key event or afterwards.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.GetEditControl() == nullptr; }, 5000));
    EXPECT_TRUE(ended);
    EXPECT_EQ(list.GetItemText(1, 0), CString(c.expectText));
    EXPECT_EQ(reportedNull, c.expectReported == nullptr);
    if (c.expectReported != nullptr) {
      EXPECT_EQ(reported, CString(c.expectReported));
    }
  }
  parent.responder = nullptr;
  // Item 7 does not exist among the three.
  EXPECT_EQ(list.EditLabel(7), nullptr);
  // An edit still open when the list goes is cleaned up with it.
  ASSERT_NE(list.EditLabel(0), nullptr);
}

// A list class of the program's kind that looks at the mouse itself before the list does.
class ClickWatchingList : public CListCtrl {
 public:
  // When true, the handler records the press without passing it on to the list.
  bool swallow = false;
  // The press points the handler saw, in the order received.
  std::vector<CPoint> downs;

 protected:
  // Runs before the list's own handling, and passes the press on only when not swallowing it.
  void OnLButtonDown(UINT nFlags, CPoint point) {
    downs.push_back(point);
    if (!swallow) CListCtrl::OnLButtonDown(nFlags, point);
  }
  DECLARE_MESSAGE_MAP()
};

// Routes the left-button press to OnLButtonDown above.
BEGIN_MESSAGE_MAP(ClickWatchingList, CListCtrl)
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

TEST_F(ListTest, MouseMessagesReachTheListsOwnHandlersFirst) {
  ClickWatchingList watcher;
  // Made with its own control ID, beside the fixture's list.
  ASSERT_TRUE(Make(watcher, LVS_REPORT | LVS_SHOWSELALWAYS, 1049));
  watcher.InsertColumn(0, L"A", LVCFMT_LEFT, 120);
  for (int i = 0; i < 3; ++i) watcher.InsertItem(i, L"x");
  struct Case {
    bool swallow;
    int item;
    std::vector<int> expectSelected;
  };
  // A swallowed press on item 1 selects nothing and sends no click. A press passed on selects item
  // 2 and sends NM_CLICK.
  const Case cases[] = {{true, 1, {}}, {false, 2, {2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.swallow ? "swallowed" : "passed on");
    watcher.swallow = c.swallow;
    watcher.downs.clear();
    parent.notices.clear();
    CPoint at = LabelCenter(watcher, c.item);
    Click(Viewport(watcher), InViewport(watcher, at));
    ASSERT_EQ(watcher.downs.size(), 1u);
    // The handler gets the point in the list's client coordinates, equal to the label centre the
    // click was computed from.
    EXPECT_EQ(watcher.downs[0], at) << "in the list's client coordinates";
    EXPECT_EQ(Selected(watcher), c.expectSelected);
    EXPECT_EQ(parent.Of(NM_CLICK).size(), c.swallow ? 0u : 1u);
  }
  watcher.DestroyWindow();
}

// ---- drawing -----------------------------------------------------------------------------------

class OwnerDrawnList : public CListCtrl {
 public:
  // One recorded DrawItem call: the fields of the draw structure, plus whether its DC could be
  // wrapped.
  struct Drawn {
    UINT type;
    UINT id;
    UINT item;
    UINT state;
    CRect rc;
    ULONG_PTR data;
    bool hasDc;
  };
  // Every DrawItem call, in the order the rows were painted.
  std::vector<Drawn> drawn;
  // How many times MeasureItem was asked for a row height.
  int measured = 0;
  // Records the call, then fills the row rectangle with green so the painted pixels can be
  // checked.
  void DrawItem(LPDRAWITEMSTRUCT dis) override {
    drawn.push_back({dis->CtlType, dis->CtlID, dis->itemID, dis->itemState, CRect(dis->rcItem), dis->itemData,
                     CDC::FromHandle(dis->hDC) != nullptr});
    CDC* dc = CDC::FromHandle(dis->hDC);
    if (dc != nullptr) dc->FillSolidRect(&dis->rcItem, RGB(10, 200, 30));
  }
  // Sets every row to 30 pixels high.
  void MeasureItem(LPMEASUREITEMSTRUCT mis) override {
    ++measured;
    mis->itemHeight = 30;
  }
};

TEST_F(ListTest, OwnerDrawnRowsReachDrawItem) {
  OwnerDrawnList owner;
  // LVS_OWNERDRAWFIXED hands row painting to DrawItem and takes the row height from MeasureItem.
  ASSERT_TRUE(Make(owner, LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS, 1046));
  owner.InsertColumn(0, L"A", LVCFMT_LEFT, 120);
  owner.InsertColumn(1, L"B", LVCFMT_LEFT, 120);
  for (int i = 0; i < 3; ++i) {
    owner.InsertItem(i, L"x");
    owner.SetItemData(i, static_cast<DWORD_PTR>(500 + i));
  }
  owner.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  // Grabbing the widget paints it, which drives MeasureItem and the DrawItem calls.
  QImage shot = owner.GetWidget()->grab().toImage();
  // Fixed-height rows are measured once.
  EXPECT_EQ(owner.measured, 1);
  ASSERT_EQ(owner.drawn.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& d = owner.drawn[static_cast<size_t>(i)];
    CRect bounds;
    owner.GetItemRect(i, &bounds, LVIR_BOUNDS);
    EXPECT_EQ(d.type, static_cast<UINT>(ODT_LISTVIEW));
    EXPECT_EQ(d.id, 1046u);
    EXPECT_EQ(d.item, static_cast<UINT>(i));
    // Only the selected row 1 is drawn with ODS_SELECTED.
    EXPECT_EQ((d.state & ODS_SELECTED) != 0, i == 1);
    // The draw rectangle equals the row's bounds and is 30 high, the height MeasureItem gave.
    EXPECT_EQ(d.rc, bounds);
    EXPECT_EQ(d.rc.Height(), 30);
    EXPECT_EQ(d.data, static_cast<ULONG_PTR>(500 + i));
    EXPECT_TRUE(d.hasDc);
    // What DrawItem painted lands at the row, in the list's client coordinates.
    EXPECT_EQ(shot.pixelColor(bounds.left + 5, bounds.CenterPoint().y), QColor(10, 200, 30));
  }
  owner.DestroyWindow();
}

TEST_F(ListTest, CustomDrawColoursItemsAndSubItems) {
  Fill(3);
  // Row 1 gets a yellow background; in row 2 only sub-item 1 is blue, and the next sub-item
  // keeps that colour unless told otherwise (the colours carry over from column to column).
  const COLORREF yellow = RGB(250, 240, 10), blue = RGB(20, 40, 230);
  // Answers NM_CUSTOMDRAW by stage: item notices for the whole paint, a yellow background for row
  // 1, and sub-item notices for row 2, where sub-item 1 gets blue.
  parent.responder = [&](NMHDR* h) -> LRESULT {
    if (h->code != NM_CUSTOMDRAW) return 0;
    auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(h);
    switch (cd->nmcd.dwDrawStage) {
      case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
      case CDDS_ITEMPREPAINT:
        if (cd->nmcd.dwItemSpec == 1) cd->clrTextBk = yellow;
        return cd->nmcd.dwItemSpec == 2 ? CDRF_NOTIFYSUBITEMDRAW : CDRF_DODEFAULT;
      case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        if (cd->iSubItem == 1) cd->clrTextBk = blue;
        return CDRF_DODEFAULT;
      default: return CDRF_DODEFAULT;
    }
  };
  // Grabbing the widget paints it and drives the custom draw notices.
  QImage shot = list.GetWidget()->grab().toImage();
  EXPECT_GT(parent.customDrawCount, 0);
  // Samples the background 2 pixels below the cell's top. Sub-item 0's rectangle is the whole row,
  // so its sample is taken at left + 96, still inside the 100-pixel column 0. Other cells are
  // sampled 3 pixels inside their right edge.
  auto background = [&](int item, int sub) {
    CRect r;
    list.GetSubItemRect(item, sub, LVIR_BOUNDS, r);
    int x = sub == 0 ? r.left + 99 - 3 : r.right - 3;  // clear of the text
    return shot.pixelColor(x, r.top + 2);
  };
  QColor window = platform::QColorFromColorRef(GetSysColor(COLOR_WINDOW));
  // Row 0 was given no colour and keeps the window background.
  EXPECT_EQ(background(0, 1), window);
  EXPECT_EQ(background(1, 0), platform::QColorFromColorRef(yellow));
  // The colour set for row 1 covers its sub-items too, so column 2 is also yellow.
  EXPECT_EQ(background(1, 2), platform::QColorFromColorRef(yellow));
  // Row 2's column 0 is drawn before the blue is set, so it keeps the window colour, while column
  // 2 inherits blue from column 1.
  EXPECT_EQ(background(2, 0), window);
  EXPECT_EQ(background(2, 1), platform::QColorFromColorRef(blue));
  EXPECT_EQ(background(2, 2), platform::QColorFromColorRef(blue));
}

// ---- window classes and subclassing --------------------------------------------------------------

// The list's own header object loses its handle when another object subclasses the header; it
// must still be freed with the list (the sanitizer tree reports the leak otherwise).
TEST_F(ListTest, ASubclassedHeaderLeavesNothingBehindWhenTheListGoes) {
  // Round 0 destroys the list and then its holder; round 1 lets the list go down as the holder's
  // child.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "destroyed by the list" : "destroyed with its parent");
    // A popup window holds the list, so destroying the holder also destroys the list inside it.
    auto holder = std::make_unique<CWnd>();
    ASSERT_TRUE(holder->CreateEx(0, nullptr, L"holder", WS_POPUP, CRect(0, 0, 200, 100), &parent, 0));
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 100), holder.get(), 1049));
    list.InsertColumn(0, L"A", LVCFMT_LEFT, 50);
    CHeaderCtrl header;
    // A second header object takes over the list's header window.
    ASSERT_TRUE(header.SubclassWindow(list.GetHeaderCtrl()->GetSafeHwnd()));
    list.InsertColumn(1, L"B", LVCFMT_LEFT, 50);
    // A column inserted after the takeover still reaches the header window, which now reports two
    // items.
    EXPECT_EQ(header.GetItemCount(), 2);
    if (round == 0) list.DestroyWindow();
    holder->DestroyWindow();
    // Either way, the header window is gone after its list.
    EXPECT_FALSE(::IsWindow(header.GetSafeHwnd()));
  }
}

TEST_F(ListTest, AControlObjectTakingOverTheWindowFindsItsState) {
  // A window made by class name, as a dialog template makes it, then taken over twice.
  CWnd plain;
  // Made by class name through a plain CWnd, as a dialog template would make it, not through
  // CListCtrl::Create.
  ASSERT_TRUE(plain.Create(L"SysListView32", nullptr, WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 100), &parent,
                           1047));
  CListCtrl first;
  ASSERT_TRUE(first.SubclassWindow(plain.m_hWnd));
  // The items, data, extended style, background colour and selection set here must survive into
  // the next object.
  first.InsertColumn(0, L"A", LVCFMT_LEFT, 50);
  first.InsertItem(0, L"kept");
  first.SetItemData(0, 42);
  first.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  first.SetTextBkColor(RGB(1, 2, 3));
  first.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  // UnsubclassWindow gives the window back, and a second object takes it over.
  HWND h = first.UnsubclassWindow();
  CListCtrl member;
  // The new object sees everything the first one set, including the header's single column.
  ASSERT_TRUE(member.SubclassWindow(h));
  EXPECT_EQ(member.GetItemText(0, 0), CString(L"kept"));
  EXPECT_EQ(member.GetItemData(0), 42u);
  EXPECT_EQ(member.GetExtendedStyle(), LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  EXPECT_EQ(member.GetTextBkColor(), RGB(1, 2, 3));
  EXPECT_EQ(member.GetSelectedCount(), 1u);
  EXPECT_EQ(member.GetHeaderCtrl()->GetItemCount(), 1);
  member.DestroyWindow();

  // A header control of its own.
  CHeaderCtrl header;
  // A header control standing alone, with its own ID.
  ASSERT_TRUE(header.Create(WS_CHILD | WS_VISIBLE | HDS_BUTTONS, CRect(0, 0, 200, 20), &parent, 1048));
  HDITEM hd{};
  wchar_t title[] = L"Col";
  hd.mask = HDI_TEXT | HDI_WIDTH | HDI_LPARAM;
  hd.pszText = title;
  hd.cxy = 70;
  hd.lParam = 9;
  // Index 0 gives 0. Index 5 is past the end and is appended at 1.
  EXPECT_EQ(header.InsertItem(0, &hd), 0);
  EXPECT_EQ(header.InsertItem(5, &hd), 1);
  EXPECT_EQ(header.GetItemCount(), 2);
  HDITEM back{};
  wchar_t buffer[16] = {};
  back.mask = HDI_TEXT | HDI_WIDTH | HDI_LPARAM | HDI_ORDER;
  back.pszText = buffer;
  back.cchTextMax = 16;
  // Item 1 reads back the same text, width and lParam, and is in display order position 1.
  ASSERT_TRUE(header.GetItem(1, &back));
  EXPECT_EQ(std::wstring(buffer), L"Col");
  EXPECT_EQ(back.cxy, 70);
  EXPECT_EQ(back.lParam, 9);
  EXPECT_EQ(back.iOrder, 1);
  // Order {1, 0} shows item 1 first, so display position 0 maps to index 1.
  int order[2] = {1, 0};
  ASSERT_TRUE(header.SetOrderArray(2, order));
  EXPECT_EQ(header.OrderToIndex(0), 1);
  // An order that names item 1 twice is refused.
  int bad[2] = {1, 1};
  EXPECT_FALSE(header.SetOrderArray(2, bad));
  HDHITTESTINFO ht{};
  // After the reorder, item 1 fills the first 70 pixels, so x = 35 hits item 1.
  ht.pt = POINT{35, 10};
  EXPECT_EQ(header.HitTest(&ht), 1);
  EXPECT_EQ(ht.flags, HHT_ONHEADER);
  EXPECT_TRUE(header.DeleteItem(0));
  // Index 4 does not exist.
  EXPECT_FALSE(header.DeleteItem(4));
  header.DestroyWindow();
}

TEST(ListWithoutWindow, CallsFailSafely) {
  // A list object that never made a window: every call fails with -1, 0, null, an empty text or
  // FALSE.
  CListCtrl list;
  EXPECT_EQ(list.InsertColumn(0, L"A"), -1);
  EXPECT_EQ(list.InsertItem(0, L"A"), -1);
  EXPECT_EQ(list.GetItemCount(), 0);
  EXPECT_EQ(list.GetItemText(0, 0), CString());
  EXPECT_EQ(list.GetFirstSelectedItemPosition(), nullptr);
  EXPECT_EQ(list.GetHeaderCtrl(), nullptr);
  EXPECT_FALSE(list.SortItems(ByDataTens, 0));
  EXPECT_EQ(list.HitTest(CPoint(1, 1)), -1);
  EXPECT_FALSE(list.RedrawItems(0, 0));
  CHeaderCtrl header;
  // Without a window, the header answers a count of -1.
  EXPECT_EQ(header.GetItemCount(), -1);
  EXPECT_EQ(header.InsertItem(0, nullptr), -1);
}

// ---- image lists -------------------------------------------------------------------------------

QImage Strip(int count, int w, int h, COLORREF key) {
  // A strip of count frames, each w wide, filled with the key colour. Frame k gets one marker
  // pixel at (k·w + 1, 1) with red 10·(k + 1), so 3 frames give markers 10, 20 and 30.
  QImage img(count * w, h, QImage::Format_RGB32);
  img.fill(platform::QColorFromColorRef(key));
  for (int k = 0; k < count; ++k) img.setPixelColor(k * w + 1, 1, QColor(10 * (k + 1), 0, 0));
  return img;
}

TEST(ImageList, AddSplitsStripsAndMasksTheKeyColour) {
  ASSERT_NE(platform::test::EnsureApplication(), nullptr);
  const COLORREF magenta = RGB(255, 0, 255);
  struct Case {
    UINT flags;
    int stripCount;
    int expectAdded;
    bool expectTransparent;
  };
  // With ILC_MASK the key colour becomes transparent; without it the colour stays.
  const Case cases[] = {
      {ILC_COLOR32 | ILC_MASK, 3, 3, true},
      {ILC_COLOR32, 2, 2, false},      // no mask: the key colour stays
      {ILC_COLOR32 | ILC_MASK, 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "strip of " << c.stripCount);
    // A fresh list for each case, so image counts start at 0.
    CImageList list;
    ASSERT_TRUE(list.Create(16, 16, c.flags, 4, 4));
    EXPECT_FALSE(list.Create(16, 16, c.flags, 4, 4)) << "a list is made once";
    CBitmap bmp;
    ASSERT_TRUE(bmp.CreateFromImage(Strip(c.stripCount, 16, 16, magenta)));
    // Add returns the index of the first added image, 0, and splits the strip into 16-pixel
    // frames.
    EXPECT_EQ(list.Add(&bmp, magenta), 0);
    EXPECT_EQ(list.GetImageCount(), c.expectAdded);
    QImage last = platform::ImageListImage(list.GetSafeHandle(), c.expectAdded - 1);
    ASSERT_FALSE(last.isNull());
    // (5, 5) shows the key colour in every frame, so its alpha tells whether masking happened.
    EXPECT_EQ(qAlpha(last.pixel(5, 5)) == 0, c.expectTransparent);
    // The last frame's marker tells that the frames were split in order: 3 frames give a red of
    // 30.
    EXPECT_EQ(qRed(last.pixel(1, 1)), 10 * c.expectAdded);
    IMAGEINFO info{};
    ASSERT_TRUE(list.GetImageInfo(c.expectAdded - 1, &info));
    EXPECT_EQ(CRect(info.rcImage).Width(), 16);
    // The index one past the last image is refused.
    EXPECT_FALSE(list.GetImageInfo(c.expectAdded, &info));
  }
  // Drawing through a device context: transparent pixels leave the surface as it was.
  CImageList icons;
  ASSERT_TRUE(icons.Create(4, 4, ILC_COLOR32 | ILC_MASK, 1, 1));
  // A transparent 4×4 image with one green pixel at (1, 1).
  QImage dot(4, 4, QImage::Format_ARGB32);
  dot.fill(Qt::transparent);
  dot.setPixelColor(1, 1, QColor(0, 200, 0));
  ASSERT_EQ(icons.Add(dot), 0);
  CBitmap surface;
  QImage white(10, 10, QImage::Format_RGB32);
  white.fill(Qt::white);
  ASSERT_TRUE(surface.CreateFromImage(white));
  CDC mem;
  ASSERT_TRUE(mem.CreateCompatibleDC(nullptr));
  CBitmap* old = mem.SelectObject(&surface);
  // Drawing at (3, 3) puts the green pixel at (4, 4), and the transparent pixel at (3, 3) leaves
  // the white.
  EXPECT_TRUE(icons.Draw(&mem, 0, POINT{3, 3}, ILD_NORMAL));
  // There is no image 1, and a null DC is refused.
  EXPECT_FALSE(icons.Draw(&mem, 1, POINT{3, 3}, ILD_NORMAL));
  EXPECT_FALSE(icons.Draw(nullptr, 0, POINT{3, 3}, ILD_NORMAL));
  EXPECT_EQ(mem.GetPixel(4, 4), RGB(0, 200, 0));
  EXPECT_EQ(mem.GetPixel(3, 3), RGB(255, 255, 255));
  // Puts the DC's previous bitmap back before the surface goes.
  mem.SelectObject(old);

  CImageList bad;
  // A zero width is refused, and the list without a handle then fails every call.
  EXPECT_FALSE(bad.Create(0, 16, ILC_COLOR32, 1, 1));
  EXPECT_EQ(bad.Add(static_cast<CBitmap*>(nullptr), RGB(0, 0, 0)), -1);
  EXPECT_EQ(bad.GetImageCount(), 0);
  EXPECT_FALSE(bad.Remove(0));
}

TEST(ImageList, ControlsKeepTheirListAliveAndDrawItAgain) {
  ASSERT_NE(platform::test::EnsureApplication(), nullptr);
  NotifySink parent;
  ASSERT_TRUE(parent.Make());
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 120), &parent, 1));
  list.InsertColumn(0, L"A", LVCFMT_LEFT, 150);
  // The item uses image 0 of the small list.
  list.InsertItem(0, L"item", 0);
  HIMAGELIST handle = nullptr;
  {
    // This CImageList object is destroyed when the block ends, while the list control still uses
    // its image list.
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1));
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(QColor(220, 0, 0));
    ASSERT_EQ(images.Add(red), 0);
    // SetImageList returns the list it replaces; there was none.
    EXPECT_EQ(list.SetImageList(&images, LVSIL_SMALL), nullptr);
    handle = images.GetSafeHandle();
    // While the object lives, its handle maps back to it.
    EXPECT_EQ(CImageList::FromHandle(handle), &images);
  }
  // After the object is gone, the control still hands out an image list with the same handle and
  // its one image.
  CImageList* kept = list.GetImageList(LVSIL_SMALL);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetSafeHandle(), handle);
  EXPECT_EQ(kept->GetImageCount(), 1);
  CRect icon;
  // The icon rectangle is as wide as the 16-pixel images.
  ASSERT_TRUE(list.GetItemRect(0, &icon, LVIR_ICON));
  EXPECT_EQ(icon.Width(), 16);
  QImage shot = list.GetWidget()->grab().toImage();
  // The icon is painted red at its centre.
  EXPECT_EQ(shot.pixelColor(icon.CenterPoint().x, icon.CenterPoint().y), QColor(220, 0, 0));
  // List type 9 is not a known kind, so null is returned.
  EXPECT_EQ(list.SetImageList(nullptr, 9), nullptr);
  list.DestroyWindow();
  parent.DestroyWindow();
}

TEST(ImageList, DragImageFollowsTheCallsAndEndsCleanly) {
  ASSERT_NE(platform::test::EnsureApplication(), nullptr);
  // Without a drag every call is refused and nothing shows.
  EXPECT_FALSE(CImageList::DragEnter(nullptr, CPoint(1, 1)));
  EXPECT_FALSE(CImageList::DragMove(CPoint(1, 1)));
  EXPECT_FALSE(CImageList::DragShowNolock(TRUE));
  EXPECT_FALSE(CImageList::DragLeave(nullptr));
  CImageList::EndDrag();
  EXPECT_FALSE(CImageList::IsDragImageShown());

  NotifySink parent;
  ASSERT_TRUE(parent.Make());
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 120), &parent, 1));
  list.InsertColumn(0, L"A", LVCFMT_LEFT, 150);
  list.InsertItem(0, L"dragged");
  // Item 3 does not exist, so no drag image is made.
  EXPECT_EQ(list.CreateDragImage(3, nullptr), nullptr);
  POINT origin{};
  // The caller owns the returned image list; unique_ptr frees it at reset.
  std::unique_ptr<CImageList> image(list.CreateDragImage(0, &origin));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetImageCount(), 1);
  CRect label;
  list.GetItemRect(0, &label, LVIR_LABEL);
  // The origin's y matches the top of the item's label.
  EXPECT_EQ(origin.y, label.top);

  // There is no image 5 to drag.
  EXPECT_FALSE(image->BeginDrag(5, CPoint(0, 0)));
  // The hotspot (−10, −14) is the offset that every shown position subtracts.
  ASSERT_TRUE(image->BeginDrag(0, CPoint(-10, -14)));
  EXPECT_FALSE(CImageList::IsDragImageShown()) << "shown only after DragEnter";
  // Entering at (100, 50) shows the image at (100 + 10, 50 + 14) = (110, 64).
  ASSERT_TRUE(CImageList::DragEnter(nullptr, CPoint(100, 50)));
  POINT at{};
  ASSERT_TRUE(CImageList::IsDragImageShown(&at));
  EXPECT_EQ(at.x, 110);
  EXPECT_EQ(at.y, 64);
  // Moving to (300, 200) puts the image's x at 310.
  ASSERT_TRUE(CImageList::DragMove(CPoint(300, 200)));
  ASSERT_TRUE(CImageList::IsDragImageShown(&at));
  EXPECT_EQ(at.x, 310);
  // DragShowNolock hides and reshows the image while the drag is still running.
  ASSERT_TRUE(CImageList::DragShowNolock(FALSE));
  EXPECT_FALSE(CImageList::IsDragImageShown());
  ASSERT_TRUE(CImageList::DragShowNolock(TRUE));
  EXPECT_TRUE(CImageList::IsDragImageShown());
  // The drag image lets the mouse through to the window under it.
  EXPECT_TRUE(CImageList::DragLeave(nullptr));
  EXPECT_FALSE(CImageList::IsDragImageShown());
  CImageList::EndDrag();
  // Once the drag has ended, DragMove is refused again.
  EXPECT_FALSE(CImageList::DragMove(CPoint(1, 1)));
  // The drag image is freed before the list and its parent are destroyed.
  image.reset();
  list.DestroyWindow();
  parent.DestroyWindow();
}

}  // namespace
