// The tab control: tabs in one or several rows, the display area, selection by the user and by
// the program, owner drawing.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QTest>
#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "notify_sink.h"
#include "platform/gdi.h"
#include "platform/tabctrl.h"
#include "test_main_env.h"

namespace tabctrl_test {

using testsupport::Click;
using testsupport::NotifySink;

// The control id given to Create; the click test checks that the first notification the parent
// receives carries it.
constexpr UINT kTabId = 1066;

// Formats the index into the tab title, e.g. Title(7) gives "Page 7", so the titles from 10 on are
// one character longer.
CString Title(int i) {
  CString s;
  s.Format(L"Page %d", i);
  return s;
}

// Click takes a Qt point, so the centre of the CRect is copied over: CRect(10, 10, 30, 20) gives
// QPoint(20, 15).
QPoint Center(const CRect& r) { return QPoint(r.CenterPoint().x, r.CenterPoint().y); }

class TabTest : public ::testing::Test {
 protected:
  // The application must exist before any window, and the parent is a NotifySink, so every
  // notification the tab sends is recorded for the tests to inspect.
  void SetUp() override {
    ASSERT_NE(platform::test::EnsureApplication(), nullptr);
    ASSERT_TRUE(parent.Make(640, 480));
  }
  // The child is destroyed before the window it was created in.
  void TearDown() override {
    tab.DestroyWindow();
    parent.DestroyWindow();
  }
  // WS_CHILD | WS_VISIBLE are always added, and the control sits at (10, 10) in the parent: the
  // default 400x300 gives CRect(10, 10, 410, 310).
  void Make(DWORD style, int width = 400, int height = 300) {
    ASSERT_TRUE(tab.Create(WS_CHILD | WS_VISIBLE | style, CRect(10, 10, 10 + width, 10 + height), &parent, kTabId));
  }
  // Each title is appended at the end, so InsertItem must return the index it was given; the
  // assertion stops at the first mismatch.
  void Fill(int count) {
    for (int i = 0; i < count; ++i) ASSERT_EQ(tab.InsertItem(i, Title(i)), i);
  }
  // Uses EXPECT rather than ASSERT, so a failed GetItemRect still pushes a rectangle and the
  // vector's indices stay equal to the tab indices.
  std::vector<CRect> Rects() {
    std::vector<CRect> out;
    for (int i = 0; i < tab.GetItemCount(); ++i) {
      CRect r;
      EXPECT_TRUE(tab.GetItemRect(i, &r));
      out.push_back(r);
    }
    return out;
  }

  NotifySink parent;
  CTabCtrl tab;
};

TEST_F(TabTest, FiftyTabsShowAllAtOnceInRows) {
  Make(TCS_MULTILINE);
  Fill(50);
  EXPECT_GT(tab.GetRowCount(), 1);
  CRect client;
  tab.GetClientRect(&client);
  std::vector<CRect> rects = Rects();
  int lowest = 0;
  // Holds one entry for each distinct top; equal to GetRowCount only if all tabs of a row share
  // one top.
  std::set<LONG> rowTops;
  for (size_t i = 0; i < rects.size(); ++i) {
    SCOPED_TRACE(i);
    const CRect& r = rects[i];
    EXPECT_FALSE(r.IsRectEmpty());
    EXPECT_GE(r.left, client.left);
    EXPECT_GE(r.top, client.top);
    EXPECT_LE(r.right, client.right);
    EXPECT_LE(r.bottom, client.bottom);
    // Checks every earlier tab against this one; for 50 tabs this is 1225 pairs.
    for (size_t j = 0; j < i; ++j) {
      CRect both;
      EXPECT_FALSE(both.IntersectRect(r, rects[j])) << "tabs " << j << " and " << i << " overlap";
    }
    lowest = std::max<int>(lowest, r.bottom);
    rowTops.insert(r.top);
  }
  EXPECT_EQ(static_cast<int>(rowTops.size()), tab.GetRowCount());
  // Every row is stretched to the same right edge.
  std::map<LONG, LONG> rowRight;
  // rowRight[r.top] inserts 0 for a new row, so the max yields that row's rightmost edge.
  for (const CRect& r : rects) rowRight[r.top] = std::max(rowRight[r.top], r.right);
  for (const auto& row : rowRight) EXPECT_EQ(row.second, rowRight.begin()->second);
  CRect display = client;
  // FALSE shrinks the client rectangle to the display area; TRUE grows it back, and the round trip
  // must return exactly the client rectangle.
  tab.AdjustRect(FALSE, &display);
  EXPECT_GE(display.top, lowest) << "the display area lies below the last row";
  EXPECT_GT(display.Height(), 0);
  CRect back = display;
  tab.AdjustRect(TRUE, &back);
  EXPECT_EQ(back, client);
  // Through the message as well.
  CRect viaMessage;
  // wParam is the item index and lParam the rectangle to fill; the result must match the wrapper's
  // answer for the same tab.
  ASSERT_TRUE(tab.SendMessage(TCM_GETITEMRECT, 7, reinterpret_cast<LPARAM>(&viaMessage)));
  EXPECT_EQ(viaMessage, rects[7]);
  EXPECT_EQ(tab.SendMessage(TCM_GETROWCOUNT), tab.GetRowCount());
}

TEST_F(TabTest, TheSelectedRowMovesNextToTheDisplayArea) {
  Make(TCS_MULTILINE);
  Fill(50);
  // Recomputed on every call, because each selection can move the rows.
  auto bottomRow = [this]() {
    int lowest = 0;
    for (const CRect& r : Rects()) lowest = std::max<int>(lowest, r.bottom);
    return lowest;
  };
  // Covers the first, the last and a middle row, then returns to the first row after the others
  // have rotated.
  for (int select : {0, 49, 25, 0}) {
    SCOPED_TRACE(select);
    tab.SetCurSel(select);
    CRect r;
    ASSERT_TRUE(tab.GetItemRect(select, &r));
    EXPECT_EQ(r.bottom, bottomRow());
  }
  // Rows keep their order as they rotate: the tab after the selected row's last tab sits one row up.
  tab.SetCurSel(0);
  std::vector<CRect> rects = Rects();
  int nextRowFirst = -1;
  // Finds the first tab whose top differs from tab 0's, which is the first tab of the next row.
  for (size_t i = 1; i < rects.size(); ++i) {
    if (rects[i].top != rects[0].top) {
      nextRowFirst = static_cast<int>(i);
      break;
    }
  }
  ASSERT_GT(nextRowFirst, 0);
  // With tab 0's row at the bottom, the next row must sit directly above it, its bottom touching
  // row 0's top.
  EXPECT_EQ(rects[static_cast<size_t>(nextRowFirst)].bottom, rects[0].top);
  // Selections made by the program send no notifications.
  EXPECT_TRUE(parent.notices.empty());
}

TEST_F(TabTest, UserClicksNotifyAndProgramSelectionDoesNot) {
  Make(TCS_MULTILINE);
  Fill(6);
  EXPECT_EQ(tab.GetCurSel(), 0) << "the first tab inserted is selected";
  // SetCurSel returns the previous selection: first 0, then 3. Index 6 equals the count and -5 is
  // negative, so both return -1 and the selection stays 3.
  EXPECT_EQ(tab.SetCurSel(3), 0);
  EXPECT_EQ(tab.SetCurSel(3), 3);
  EXPECT_EQ(tab.SetCurSel(6), -1);
  EXPECT_EQ(tab.SetCurSel(-5), -1);
  EXPECT_EQ(tab.GetCurSel(), 3);
  EXPECT_EQ(tab.SendMessage(TCM_GETCURSEL), 3);
  EXPECT_TRUE(parent.notices.empty());

  CRect r;
  ASSERT_TRUE(tab.GetItemRect(5, &r));
  // A user click sends the veto query first, then the change, then NM_CLICK; focus follows the
  // selection.
  Click(tab.GetWidget(), Center(r));
  std::vector<UINT> expect = {TCN_SELCHANGING, TCN_SELCHANGE, NM_CLICK};
  EXPECT_EQ(parent.Codes(), expect);
  EXPECT_EQ(parent.notices[0].id, kTabId);
  EXPECT_EQ(tab.GetCurSel(), 5);
  EXPECT_EQ(tab.GetCurFocus(), 5);

  // A click on the selected tab changes nothing.
  parent.notices.clear();
  ASSERT_TRUE(tab.GetItemRect(5, &r));
  Click(tab.GetWidget(), Center(r));
  EXPECT_EQ(parent.Codes(), std::vector<UINT>{NM_CLICK});

  // TCN_SELCHANGING answered TRUE keeps the old tab.
  parent.notices.clear();
  // Answering TRUE to TCN_SELCHANGING vetoes the change, so no TCN_SELCHANGE follows and tab 5
  // stays selected.
  parent.responder = [](NMHDR* h) -> LRESULT { return h->code == TCN_SELCHANGING ? TRUE : FALSE; };
  ASSERT_TRUE(tab.GetItemRect(1, &r));
  Click(tab.GetWidget(), Center(r));
  EXPECT_EQ(tab.GetCurSel(), 5);
  EXPECT_TRUE(parent.Of(TCN_SELCHANGE).empty());
}

TEST_F(TabTest, ArrowKeysMoveTheSelectionAfterTheKeyNotification) {
  Make(0);
  Fill(3);
  // TCN_KEYDOWN comes before the selection notifications and carries the virtual key VK_RIGHT.
  QTest::keyClick(tab.GetWidget(), Qt::Key_Right);
  std::vector<UINT> expect = {TCN_KEYDOWN, TCN_SELCHANGING, TCN_SELCHANGE};
  EXPECT_EQ(parent.Codes(), expect);
  EXPECT_EQ(parent.notices[0].key, VK_RIGHT);
  EXPECT_EQ(tab.GetCurSel(), 1);
  QTest::keyClick(tab.GetWidget(), Qt::Key_End);
  EXPECT_EQ(tab.GetCurSel(), 2);
  parent.notices.clear();
  // At the last tab only TCN_KEYDOWN is sent; the selection does not move.
  QTest::keyClick(tab.GetWidget(), Qt::Key_Right);  // already the last
  EXPECT_EQ(parent.Codes(), std::vector<UINT>{TCN_KEYDOWN});
  EXPECT_EQ(tab.GetCurSel(), 2);
}

TEST_F(TabTest, ItemsRoundTripAndDeletionsMoveTheSelection) {
  Make(TCS_MULTILINE);
  // An empty control has no selection; the first tab inserted becomes selected.
  EXPECT_EQ(tab.GetCurSel(), -1);
  EXPECT_EQ(tab.InsertItem(TCIF_TEXT | TCIF_PARAM, 0, L"first", 0, 11), 0);
  // An index past the end appends, so 9 becomes 1; a negative index is rejected.
  EXPECT_EQ(tab.InsertItem(9, L"second"), 1);
  EXPECT_EQ(tab.InsertItem(-1, L"bad"), -1);
  // A title of 32 characters or more, read into a 32-character buffer, comes back cut to 31.
  std::wstring longTitle(40, L'x');
  // The 'y' is the 31st character, so a cut to 31 characters must end with it.
  longTitle[30] = L'y';
  EXPECT_EQ(tab.InsertItem(2, CString(longTitle.c_str())), 2);
  struct Case {
    int item;
    int buffer;
    std::wstring expect;
  };
  // A 4-character buffer holds "sec" and its terminator, and a 1-character buffer holds only the
  // terminator; the '#' fill shows the terminator was written.
  const Case cases[] = {
      {0, 32, L"first"},
      {2, 32, longTitle.substr(0, 31)},
      {1, 4, L"sec"},
      {1, 1, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    std::vector<wchar_t> buffer(static_cast<size_t>(c.buffer), L'#');
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = buffer.data();
    item.cchTextMax = c.buffer;
    ASSERT_TRUE(tab.GetItem(c.item, &item));
    EXPECT_EQ(std::wstring(buffer.data()), c.expect);
  }
  TCITEM item{};
  item.mask = TCIF_PARAM;
  ASSERT_TRUE(tab.GetItem(0, &item));
  EXPECT_EQ(item.lParam, 11);
  wchar_t renamed[] = L"renamed";
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = renamed;
  item.lParam = 22;
  ASSERT_TRUE(tab.SetItem(1, &item));
  // Only indexes 0 to 2 exist, so index 3 fails.
  EXPECT_FALSE(tab.SetItem(3, &item));
  EXPECT_FALSE(tab.GetItem(-1, &item));
  item.mask = TCIF_PARAM;
  ASSERT_TRUE(tab.GetItem(1, &item));
  EXPECT_EQ(item.lParam, 22);

  // The selection follows the tabs; deleting the selected tab leaves none selected.
  tab.SetCurSel(2);
  // Deleting tab 0 moves the selected tab 2 down to index 1; deleting that tab then leaves no
  // selection.
  EXPECT_TRUE(tab.DeleteItem(0));
  EXPECT_EQ(tab.GetCurSel(), 1);
  EXPECT_TRUE(tab.DeleteItem(1));
  EXPECT_EQ(tab.GetCurSel(), -1);
  EXPECT_FALSE(tab.DeleteItem(5));
  EXPECT_EQ(tab.GetItemCount(), 1);
  EXPECT_TRUE(tab.DeleteAllItems());
  EXPECT_EQ(tab.GetItemCount(), 0);
  // After DeleteAllItems the control is empty again, so the new first tab is selected.
  EXPECT_EQ(tab.InsertItem(0, L"again"), 0);
  EXPECT_EQ(tab.GetCurSel(), 0);
  EXPECT_TRUE(parent.notices.empty());
}

TEST_F(TabTest, HitTestAndSizes) {
  Make(0);
  Fill(3);
  std::vector<CRect> rects = Rects();
  for (int i = 0; i < 3; ++i) {
    TCHITTESTINFO ht{};
    // The centre of each tab must hit that tab and set TCHT_ONITEM.
    ht.pt = rects[static_cast<size_t>(i)].CenterPoint();
    EXPECT_EQ(tab.HitTest(&ht), i);
    EXPECT_NE(ht.flags & TCHT_ONITEM, 0u);
  }
  TCHITTESTINFO nowhere{};
  // This point lies below the single row of tabs, in the display area.
  nowhere.pt = POINT{200, 250};
  EXPECT_EQ(tab.HitTest(&nowhere), -1);
  EXPECT_EQ(nowhere.flags, TCHT_NOWHERE);

  // With TCS_FIXEDWIDTH, SetItemSize gives every tab the same 70x25 size.
  tab.ModifyStyle(0, TCS_FIXEDWIDTH);
  tab.SetItemSize(CSize(70, 25));
  rects = Rects();
  for (const CRect& r : rects) {
    EXPECT_EQ(r.Width(), 70);
    EXPECT_EQ(r.Height(), 25);
  }
  tab.ModifyStyle(TCS_FIXEDWIDTH, 0);
  // SetMinTabWidth returns the previous minimum: first the control's starting value, then the 150
  // set here.
  EXPECT_EQ(tab.SetMinTabWidth(150), 42);
  for (const CRect& r : Rects()) EXPECT_GE(r.Width(), 150);
  EXPECT_EQ(tab.SetMinTabWidth(-1), 150);

  // Absurd sizes are cut down rather than overflowing the layout.
  tab.ModifyStyle(0, TCS_MULTILINE);
  // INT_MAX for every size: each tab then takes a row of its own, giving 3 rows, every rectangle
  // stays non-empty, and painting still produces an image.
  tab.SetMinTabWidth(0x7FFFFFFF);
  tab.SetPadding(CSize(0x7FFFFFFF, 0x7FFFFFFF));
  tab.SetItemSize(CSize(0, 0x7FFFFFFF));
  EXPECT_EQ(tab.GetRowCount(), 3);
  for (const CRect& r : Rects()) {
    EXPECT_GT(r.Width(), 0);
    EXPECT_GT(r.Height(), 0);
  }
  EXPECT_FALSE(tab.GetWidget()->grab().isNull());
}

TEST_F(TabTest, OneRowKeepsTheSelectedTabInView) {
  // In one 300-pixel row, 30 tabs cannot all fit, so selecting tab 29 must scroll it inside the
  // client area.
  Make(0, 300, 100);
  Fill(30);
  EXPECT_EQ(tab.GetRowCount(), 1);
  CRect client;
  tab.GetClientRect(&client);
  tab.SetCurSel(29);
  CRect r;
  ASSERT_TRUE(tab.GetItemRect(29, &r));
  EXPECT_GE(r.left, client.left);
  EXPECT_LE(r.right, client.right);
  // The click lands on tab 29 at its scrolled position, so hit testing must use the scrolled
  // rectangles.
  Click(tab.GetWidget(), Center(r));
  EXPECT_EQ(tab.GetCurSel(), 29);
  tab.SetCurSel(0);
  ASSERT_TRUE(tab.GetItemRect(0, &r));
  EXPECT_GE(r.left, client.left);
}

// Records every DrawItem call and fills the item's rectangle with a colour the test then looks for
// in a screenshot.
class OwnerDrawnTabs : public CTabCtrl {
 public:
  struct Drawn {
    UINT type;
    UINT item;
    UINT state;
    CRect rc;
    ULONG_PTR data;
  };
  std::vector<Drawn> drawn;
  void DrawItem(LPDRAWITEMSTRUCT dis) override {
    drawn.push_back({dis->CtlType, dis->itemID, dis->itemState, CRect(dis->rcItem), dis->itemData});
    // If no CDC is returned for the handle, the call is still recorded but nothing is painted.
    if (CDC* dc = CDC::FromHandle(dis->hDC)) dc->FillSolidRect(&dis->rcItem, RGB(200, 30, 60));
  }
};

TEST_F(TabTest, OwnerDrawnTabsReachDrawItem) {
  OwnerDrawnTabs owner;
  ASSERT_TRUE(owner.Create(WS_CHILD | WS_VISIBLE | TCS_MULTILINE | TCS_OWNERDRAWFIXED, CRect(0, 0, 300, 200), &parent,
                           1067));
  // The lParam 700 + i must come back as itemData in DrawItem.
  for (int i = 0; i < 4; ++i) owner.InsertItem(TCIF_TEXT | TCIF_PARAM, i, Title(i), 0, 700 + i);
  owner.SetCurSel(2);
  // grab() paints the control; one paint must call DrawItem once for each tab, in index order.
  QImage shot = owner.GetWidget()->grab().toImage();
  ASSERT_EQ(owner.drawn.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const auto& d = owner.drawn[static_cast<size_t>(i)];
    CRect r;
    owner.GetItemRect(i, &r);
    EXPECT_EQ(d.type, static_cast<UINT>(ODT_TAB));
    EXPECT_EQ(d.item, static_cast<UINT>(i));
    EXPECT_EQ((d.state & ODS_SELECTED) != 0, i == 2);
    EXPECT_EQ(d.rc, r);
    EXPECT_EQ(d.data, static_cast<ULONG_PTR>(700 + i));
    // The pixel 2 in from the corner lies inside the tab, where the fill must be visible.
    EXPECT_EQ(shot.pixelColor(r.left + 2, r.top + 2), QColor(200, 30, 60));
  }
  owner.DestroyWindow();
}

// A tab control class that paints everything itself in WM_PAINT, from the rectangles the
// control reports.
class SelfPaintedTabs : public CTabCtrl {
 public:
  int paints = 0;

 protected:
  // Replaces the control's own painting: it fills the client area, then each tab's rectangle, the
  // selected tab lighter than the rest.
  void OnPaint() {
    ++paints;
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(240, 240, 240));
    for (int i = 0; i < GetItemCount(); ++i) {
      CRect r;
      GetItemRect(i, &r);
      dc.FillSolidRect(&r, i == GetCurSel() ? RGB(230, 230, 230) : RGB(200, 200, 200));
    }
  }
  DECLARE_MESSAGE_MAP()
};

// Routes WM_PAINT to OnPaint, so the base class's painting is not used.
BEGIN_MESSAGE_MAP(SelfPaintedTabs, CTabCtrl)
  ON_WM_PAINT()
END_MESSAGE_MAP()

TEST_F(TabTest, AClassWithItsOwnPaintHandlerPaintsTheControl) {
  SelfPaintedTabs painted;
  ASSERT_TRUE(painted.Create(WS_CHILD | WS_VISIBLE | TCS_MULTILINE, CRect(0, 0, 300, 200), &parent, 1068));
  for (int i = 0; i < 12; ++i) painted.InsertItem(i, Title(i));
  painted.SetCurSel(7);
  // grab() must reach OnPaint, and the centre of each tab must show the colour for its selection
  // state.
  QImage shot = painted.GetWidget()->grab().toImage();
  EXPECT_GT(painted.paints, 0);
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    CRect r;
    painted.GetItemRect(i, &r);
    QColor expect = i == 7 ? QColor(230, 230, 230) : QColor(200, 200, 200);
    EXPECT_EQ(shot.pixelColor(r.CenterPoint().x, r.CenterPoint().y), expect);
  }
  painted.DestroyWindow();
}

// No window is ever created, so each call returns its failure value: -1, 0 or FALSE.
TEST(TabWithoutWindow, CallsFailSafely) {
  CTabCtrl tab;
  EXPECT_EQ(tab.InsertItem(0, L"x"), -1);
  EXPECT_EQ(tab.GetItemCount(), 0);
  EXPECT_EQ(tab.GetCurSel(), -1);
  EXPECT_EQ(tab.SetCurSel(0), -1);
  CRect r;
  EXPECT_FALSE(tab.GetItemRect(0, &r));
  TCHITTESTINFO ht{};
  EXPECT_EQ(tab.HitTest(&ht), -1);
  tab.AdjustRect(FALSE, &r);
  EXPECT_EQ(tab.GetRowCount(), 0);
}

}  // namespace
