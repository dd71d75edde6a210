// On a real X display, with the user's own pointer (XTest): the page under a tab is that tab's. A
// $-command set device, whose BLE records are not read: the user picks a settings tab and then the
// BLE tab; the BLE tab shows the BLE page (an empty table), and the settings page of the tab before
// is gone from the screen. An open BLE detail dialog keeps the tab strip against a refusal line and
// a click on another tab. With the keyboard, the BLE page's controls come right after the tab strip
// and before the log. Each page's table is named, to a screen reader, after what it lists.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <QAccessible>
#include <QApplication>
#include <QPoint>
#include <QString>

#include <cstdlib>
#include <string>

#include "devsim/definitionserver.h"
#include "devsim/trackerdevice.h"
#include "gui/dlg/bledetaildlg.h"
#include "gui/dlg/bledlg.h"
#include "gui/dlg/geofencedlg.h"
#include "gui/dlg/settingdlg.h"
#include "platform/files.h"
#include "platform/pumpwait.h"
#include "layout_check.h"
#include "screen_util.h"
#include "shown_window_fixture.h"
#include "../devsim/zone_definitions.h"

namespace tab_page_test {

constexpr DWORD kTimeoutMs = 20000;
// The page type of the definition's General tab (its id): a settings page.
constexpr int kSettingsTabType = 1;

constexpr char kDefinition[] =
    "<brelvano S=\"$T\" D=\";\" cmd=\"SHDC\" res=\"SDRDH\" V=\"1\">"
    "<grp id=\"1\" title=\"General\" hdr=\"GEN\"><item fid=\"APN\" type=\"edit\" curr=\"web\" max=\"20\"/></grp>"
    "<grp id=\"40\" title=\"Tags\" hdr=\"BLE\" min=\"1\" max=\"5\">"
    "<item fid=\"Point\" type=\"combo\" num=\"1\" curr=\"1\"><ele>1</ele></item>"
    "<item fid=\"Mac\" type=\"edit\" curr=\"\" max=\"12\"/>"
    "</grp>"
    "</brelvano>";

class TabPageOnScreen : public displaytest::ShownWindowFixture {
 protected:
  bool ClickTabOfType(int type) { return ShownWindowFixture::ClickTabOfType(type, kTimeoutMs); }

};

TEST_F(TabPageOnScreen, TheBleTabOfADollarSetDeviceShowsItsOwnPage) {
  ASSERT_TRUE(ConnectAndWaitForPages(kDefinition, kTimeoutMs));
  ASSERT_NE(dlg->m_pBleDlg, nullptr) << "the definition has a BLE page";

  ASSERT_TRUE(ClickTabOfType(kSettingsTabType)) << "the settings tab is chosen";
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_pSettingDlg->IsWindowVisible(); }, kTimeoutMs));

  ASSERT_TRUE(ClickTabOfType(TAB_TYPE_BLE)) << "the BLE tab is chosen";
  EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_pBleDlg->IsWindowVisible(); }, kTimeoutMs))
      << "the BLE tab shows the BLE page";
  EXPECT_FALSE(dlg->m_pSettingDlg->IsWindowVisible()) << "the page of the tab before is gone";
  EXPECT_EQ(dlg->m_pBleDlg->m_list.GetItemCount(), 0) << "nothing is read: the table is empty";
  EXPECT_GT(dlg->m_pBleDlg->m_list.GetHeaderCtrl()->GetItemCount(), 0) << "the table has the tab's columns";
  EXPECT_TRUE(displaytest::ScreenShows(dlg->m_pBleDlg->m_list.GetWidget(), [] { platform::PumpPendingEvents(); }))
      << "the screen shows the BLE page's table";
  if (const char* dir = std::getenv("BRELVANO_SCREENSHOT_DIR"))
    displaytest::ScreenUnder(dlg->GetWidget()).save(QString::fromUtf8(dir) + "/ble-tab.png");
}

TEST_F(TabPageOnScreen, EveryPageTableIsNamedAfterWhatItLists) {
  const std::string definition =
      std::string("<brelvano S=\"$T\" D=\";\" cmd=\"SHDC\" res=\"SDRDH\" V=\"1\">") +
      "<grp id=\"6\" title=\"Geofence\" hdr=\"CGF\" max=\"10\" unit=\"0\" ord=\"DATGRIO\">" +
      ZONETEST_GEOFENCE_ITEMS("", "") + "</grp>" + (kDefinition + std::string(kDefinition).find("<grp"));
  ASSERT_TRUE(ConnectAndWaitForPages(definition.c_str(), kTimeoutMs));
  ASSERT_NE(dlg->m_pGeofenceDlg, nullptr) << "the definition has a geofence page";
  ASSERT_NE(dlg->m_pBleDlg, nullptr) << "the definition has a BLE page";
  struct Case {
    const char* name;
    int tabType;
    CWnd* table;
    const char* spoken;
  };
  const Case cases[] = {
      {"geofences", TAB_TYPE_GEOFENCE, &dlg->m_pGeofenceDlg->m_list, "Geofences"},
      {"BLE records", TAB_TYPE_BLE, &dlg->m_pBleDlg->m_list, "BLE records"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ClickTabOfType(c.tabType)) << "the tab is chosen";
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c.table->GetWidget());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Table);
    EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(c.spoken));
  }
}

TEST_F(TabPageOnScreen, TheBlePageControlsFollowTheTabStripAndComeBeforeTheLog) {
  ASSERT_TRUE(ConnectAndWaitForPages(kDefinition, kTimeoutMs));
  ASSERT_NE(dlg->m_pBleDlg, nullptr) << "the definition has a BLE page";
  ASSERT_TRUE(ClickTabOfType(TAB_TYPE_BLE)) << "the BLE tab is chosen";
  QWidget* page = dlg->m_pBleDlg->GetWidget();
  ASSERT_TRUE(platform::PumpUntil([&] { return page->isVisible() && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  // A second click on the tab shown puts the focus on the strip.
  ASSERT_TRUE(ClickTabOfType(TAB_TYPE_BLE));
  QWidget* strip = dlg->m_tabPages.GetWidget();
  QWidget* log = dlg->m_listLog.GetWidget();
  ASSERT_TRUE(platform::PumpUntil(
      [&] { return page->isVisible() && QApplication::focusWidget() == strip && dlg->m_tabPages.IsWindowEnabled(); },
      kTimeoutMs))
      << "the click gives the strip the focus; it is on "
      << (QApplication::focusWidget() != nullptr ? QApplication::focusWidget()->metaObject()->className() : "nothing")
      << (page->isAncestorOf(QApplication::focusWidget()) ? " in the page" : "");
  ASSERT_TRUE(input.Key(XK_Tab));
  ASSERT_TRUE(platform::PumpUntil([&] { return QApplication::focusWidget() != strip; }, kTimeoutMs));
  EXPECT_TRUE(page->isAncestorOf(QApplication::focusWidget())) << "Tab from the strip reaches the BLE page";
  dlg->m_listLog.SetFocus();
  ASSERT_TRUE(platform::PumpUntil([&] { return QApplication::focusWidget() == log; }, kTimeoutMs));
  ASSERT_TRUE(input.KeyWith(XK_Shift_L, XK_Tab));
  ASSERT_TRUE(platform::PumpUntil([&] { return QApplication::focusWidget() != log; }, kTimeoutMs));
  EXPECT_TRUE(page->isAncestorOf(QApplication::focusWidget())) << "Shift+Tab from the log reaches the BLE page";
}

// The BLE tab's read disables the strip, then the page's own buttons that took the focus from it:
// when both are given back, the focus the user's click put on the strip is there again.
TEST_F(TabPageOnScreen, AClickOnTheBleTabLeavesTheFocusOnTheStrip) {
  ASSERT_TRUE(ConnectAndWaitForPages(kDefinition, kTimeoutMs));
  ASSERT_NE(dlg->m_pBleDlg, nullptr) << "the definition has a BLE page";
  ASSERT_TRUE(ClickTabOfType(TAB_TYPE_BLE)) << "the BLE tab is chosen";
  QWidget* page = dlg->m_pBleDlg->GetWidget();
  QWidget* strip = dlg->m_tabPages.GetWidget();
  ASSERT_TRUE(platform::PumpUntil([&] { return page->isVisible() && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  EXPECT_TRUE(platform::PumpUntil([&] { return QApplication::focusWidget() == strip; }, kTimeoutMs))
      << "the focus is on "
      << (QApplication::focusWidget() != nullptr ? QApplication::focusWidget()->metaObject()->className() : "nothing")
      << (page->isAncestorOf(QApplication::focusWidget()) ? " in the page" : "");
}

TEST_F(TabPageOnScreen, ThePageEndsAboveTheLogAndTheLayoutCheckFindsAnyPixelTheyShare) {
  ASSERT_TRUE(ConnectAndWaitForPages(kDefinition, kTimeoutMs));
  ASSERT_TRUE(ClickTabOfType(TAB_TYPE_BLE)) << "the BLE tab is chosen";
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_pBleDlg->IsWindowVisible(); }, kTimeoutMs));
  ASSERT_TRUE(displaytest::ScreenShows(dlg->GetWidget(), [] { platform::PumpPendingEvents(); }));
  const auto faults = [&] {
    std::string out;
    for (const std::string& f : displaytest::LayoutFaults(dlg->GetWidget())) out += "\n  " + f;
    return out;
  };
  EXPECT_EQ(faults(), "") << "the BLE page and the log beside each other";

  // The log a few rows higher, over the page's last pixels (a small share of the page): found.
  CRect log;
  dlg->m_listLog.GetWindowRect(&log);
  dlg->ScreenToClient(&log);
  log.OffsetRect(0, -6);
  dlg->m_listLog.MoveWindow(&log);
  platform::PumpPendingEvents();
  EXPECT_NE(faults().find("overlap"), std::string::npos) << "the page under the log is a fault";
}

}  // namespace

namespace tab_page_test {

// With the user's own pointer: the BLE detail dialog holds the tab strip. A refusal line from the
// device ("ERROR") used to give the strip back, and a click on another tab then rebuilt the page
// under the open dialog. The click now changes nothing; the dialog's CANCEL (a later click, so the
// tab click has been handled by then) gives the strip back.
TEST_F(TabPageOnScreen, AnOpenBleDetailKeepsTheTabStripAgainstARefusalAndAClick) {
  ASSERT_TRUE(ConnectAndWaitForPages(kDefinition, kTimeoutMs));
  ASSERT_TRUE(ClickTabOfType(TAB_TYPE_BLE)) << "the BLE tab is chosen";
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_pBleDlg->IsWindowVisible(); }, kTimeoutMs));
  const int bleTab = dlg->m_tabPages.GetCurSel();

  ClickButton(dlg->m_pBleDlg, IDC_BLE_ADD);
  CBleDetailDlg* detail = dlg->m_pBleDlg->DetailDialog();
  ASSERT_NE(detail, nullptr);
  ASSERT_TRUE(platform::PumpUntil([&] { return detail->IsWindowVisible(); }, kTimeoutMs));
  EXPECT_FALSE(dlg->m_tabPages.IsWindowEnabled());

  const int before = dlg->m_listLog.GetCount();
  ASSERT_TRUE(sim.Send("ERROR\r\n"));
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_listLog.GetCount() > before; }, kTimeoutMs));
  EXPECT_FALSE(dlg->m_tabPages.IsWindowEnabled()) << "the refusal does not give the strip back";

  // The user clicks the General tab, then the dialog's CANCEL.
  ASSERT_TRUE(displaytest::PointerClickOnTabOfType(input, dlg, kSettingsTabType));
  CWnd* cancel = detail->GetDlgItem(IDC_BLE_DETAIL_CANCEL);
  ASSERT_NE(cancel, nullptr);
  input.MoveTo(cancel->GetWidget()->mapToGlobal(cancel->GetWidget()->rect().center()));
  input.Click(1);
  ASSERT_TRUE(platform::PumpUntil([&] { return !detail->IsWindowVisible(); }, kTimeoutMs)) << "CANCEL was taken";
  EXPECT_EQ(dlg->m_tabPages.GetCurSel(), bleTab) << "the click on another tab changed nothing";
  EXPECT_TRUE(dlg->m_pBleDlg->IsWindowVisible());
  EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() == TRUE; }, kTimeoutMs))
      << "CANCEL gives the strip back";
}

}  // namespace
