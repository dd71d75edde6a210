// The side menu panel: the tab strip it fills (translated titles, table order), what it copies of
// the tab table, the input it swallows, and its busy and lock states.
#include <gtest/gtest.h>

#include "gui/dlg/menudlg.h"
#include "mainwindow_fixture.h"
#include "model_fill.h"

namespace menudlg_test {

using testsupport::FillTabs;

class MenuPanelTest : public testsupport::MainWindowFixture {
 protected:
  // Reads strip item i into a 64-character buffer, so a longer title would come back cut. A failed
  // GetItem fails the test and returns an empty string rather than aborting.
  static CString TabText(CBrelvanoDlg* dlg, int i) {
    wchar_t buffer[64] = {};
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = buffer;
    item.cchTextMax = 64;
    EXPECT_TRUE(dlg->m_tabPages.GetItem(i, &item));
    return CString(buffer);
  }
};

TEST_F(MenuPanelTest, FillsTheTabStripWithTranslatedTitlesInTableOrder) {
  CBrelvanoDlg* dlg = Open();
  // Parallel tables: titles[i] is what the model holds and portuguese[i] is what strip item i must
  // show.
  const wchar_t* titles[12] = {L"General", L"Network", L"Server", L"Report", L"Geofence", L"Input",
                               L"Output",  L"Alarm",   L"Power",  L"BLE",    L"Diagnosis", L"Profile"};
  const wchar_t* portuguese[12] = {L"Geral", L"Rede", L"Servidor", L"Relatório", L"Cerca", L"Entrada",
                                   L"Saída", L"Alarme", L"Energia", L"BLE", L"Diagnóstico", L"Perfil"};
  std::vector<testsupport::TabSpec> tabs;
  // Every tab gets page type 1 and header GEN and only the title differs, so the order checked
  // below can only come from the table order.
  for (const wchar_t* title : titles) tabs.push_back({1, title, L"GEN"});
  FillTabs(dlg, tabs);
  for (int i = 0; i < 12; ++i) {
    CString key(titles[i]);
    // The dictionary is keyed by the upper-cased title, e.g. General is looked up as GENERAL.
    key.MakeUpper();
    if (i != 9) dlg->m_mapLanguage.SetAt(key, portuguese[i]);  // "BLE" has no entry: stays as it is
  }
  // The dictionary is filled before the pages are built because the strip's titles are checked
  // right after this call.
  dlg->CreateChildPages(TRUE);
  ASSERT_NE(dlg->m_pMenuDlg, nullptr);
  EXPECT_EQ(dlg->m_pMenuDlg->m_nCount, 12);
  ASSERT_EQ(dlg->m_tabPages.GetItemCount(), 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(TabText(dlg, i), CString(portuguese[i])) << i;
  // The panel keeps untranslated copies.
  EXPECT_EQ(dlg->m_pMenuDlg->m_items[0].strTitle, CString(L"General"));
}

TEST_F(MenuPanelTest, CopiesTheUsedEntriesWithoutTheirPageType) {
  // A default table with only entries 0 and 3 set, which gives the count of 2. The untouched
  // entries show the defaults: nIndex TAB_TYPE_EMPTY and visible.
  TAB_INFO tabs[kMaxTabs];
  tabs[0].nIndex = 0;
  // A page type and a size are set so the copy can be seen to drop them: the panel's entry reads
  // TAB_TYPE_EMPTY and 0.
  tabs[0].nType = 6;
  tabs[0].strTitle = L"Zone";
  tabs[0].strHdr = L"GEO";
  tabs[0].bVisible = FALSE;
  tabs[0].nTabId = 9;
  tabs[0].bAssign = TRUE;
  tabs[0].strMapId = L"M";
  tabs[0].nSize = 77;
  tabs[3].nIndex = 27;
  tabs[3].strTitle = L"Diagnosis";
  CMenuDialog panel(tabs, nullptr);
  EXPECT_EQ(panel.m_nCount, 2);
  const TAB_INFO& a = panel.m_items[0];
  EXPECT_EQ(a.nIndex, 0);
  EXPECT_EQ(a.nType, TAB_TYPE_EMPTY);
  EXPECT_EQ(a.strTitle, CString(L"Zone"));
  EXPECT_EQ(a.strHdr, CString(L"GEO"));
  EXPECT_FALSE(a.bVisible);
  EXPECT_EQ(a.nTabId, 9);
  EXPECT_TRUE(a.bAssign);
  EXPECT_EQ(a.strMapId, CString(L"M"));
  EXPECT_EQ(a.nSize, 0);
  // Entries keep their positions: entry 1 stays empty and the Diagnosis entry is still at 3, not
  // moved up to 1.
  EXPECT_EQ(panel.m_items[1].nIndex, TAB_TYPE_EMPTY);
  EXPECT_TRUE(panel.m_items[1].bVisible);
  EXPECT_EQ(panel.m_items[3].nIndex, 27);
  // Two used entries at 40 each plus 150: 2 * 40 + 150 = 230.
  EXPECT_EQ(panel.GetPanelHeight(), 2 * 40 + 150);
}

TEST_F(MenuPanelTest, BlockedInputSwallowsEveryMessageAndEnterOrEscapeAlways) {
  CBrelvanoDlg* dlg = Open();
  FillTabs(dlg, {{1, L"General", L"GEN"}});
  dlg->CreateChildPages(TRUE);
  CMenuDialog* panel = dlg->m_pMenuDlg;
  ASSERT_NE(panel, nullptr);
  // Each row says whether the panel reports the message handled with input free and with input
  // blocked. Enter and Escape are handled in both states, while a letter key and the mouse buttons
  // are handled only when blocked.
  struct Case {
    UINT message;
    WPARAM wParam;
    BOOL swallowedFree, swallowedBlocked;
  } cases[] = {
      {WM_KEYDOWN, VK_RETURN, TRUE, TRUE}, {WM_KEYDOWN, VK_ESCAPE, TRUE, TRUE}, {WM_KEYDOWN, 'A', FALSE, TRUE},
      {WM_LBUTTONDOWN, 0, FALSE, TRUE},    {WM_LBUTTONUP, 0, FALSE, TRUE},      {WM_RBUTTONDOWN, 0, FALSE, TRUE},
  };
  for (BOOL blocked : {FALSE, TRUE}) {
    panel->SetBlockInput(blocked);
    for (const Case& c : cases) {
      MSG m{};
      // The message is addressed to the panel itself, as the window loop would pass it.
      m.hwnd = panel->GetSafeHwnd();
      m.message = c.message;
      m.wParam = c.wParam;
      EXPECT_EQ(panel->PreTranslateMessage(&m), blocked ? c.swallowedBlocked : c.swallowedFree)
          << blocked << " " << c.message << " " << c.wParam;
    }
  }
  // Removing the pages from view blocks the panel's input.
  panel->SetBlockInput(FALSE);
  // Input was freed just before, so only this call can have set the flag checked next.
  dlg->LayoutPages(TRUE, FALSE, FALSE);
  EXPECT_TRUE(panel->m_bBlockInput);
}

TEST_F(MenuPanelTest, BusyLockShowsTheWaitCursorOverThePanel) {
  CBrelvanoDlg* dlg = Open();
  FillTabs(dlg, {{1, L"General", L"GEN"}});
  dlg->CreateChildPages(TRUE);
  CMenuDialog* panel = dlg->m_pMenuDlg;
  ASSERT_NE(panel, nullptr);
  // System cursors loaded with a null instance are shared handles, so these compare equal to the
  // one the panel sets.
  const HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  struct Case {
    WPARAM lock;
    HCURSOR cursor;
  } cases[] = {{1, wait}, {0, arrow}, {1, wait}};
  for (const Case& c : cases) {
    EXPECT_EQ(panel->SendMessage(WM_UI_LOCK, c.lock, 0), 0);
    EXPECT_EQ(panel->m_bBusy, c.lock != 0);
    // SetCursor returns the previous cursor. Clearing it here makes the second call below return
    // exactly what the panel's WM_SETCURSOR handler set.
    SetCursor(nullptr);
    // HTCLIENT in the low word and WM_MOUSEMOVE in the high word describe a mouse move over the
    // client area.
    panel->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(panel->GetSafeHwnd()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(SetCursor(nullptr), c.cursor) << c.lock;
  }
  // The main window's busy lock reaches the panel.
  dlg->LockUI(TRUE);
  EXPECT_TRUE(panel->m_bBusy);
  dlg->LockUI(FALSE);
  EXPECT_FALSE(panel->m_bBusy);
  // The menu lock is kept apart.
  panel->SendMessage(WM_MENU_LOCK, 1, 0);
  EXPECT_TRUE(panel->m_bLocked);
  // Busy was cleared by LockUI(FALSE) above and stays clear while the menu lock is on.
  EXPECT_FALSE(panel->m_bBusy);
  panel->SendMessage(WM_MENU_LOCK, 0, 0);
  EXPECT_FALSE(panel->m_bLocked);
}

}  // namespace
