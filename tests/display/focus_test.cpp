// On a real X display, with the user's own keys (XTest): the keyboard in the main window. The tab
// strip keeps the focus through tab changes by keys, every Tab stop shows that it has the focus
// (the empty tab strip before any page is none; a settings page, the geofence, zone and BLE pages),
// the invisible console button is no Tab stop, and the window tells the window manager that it
// is not to be resized. The page's fields come in the Tab order right after the tab strip, before
// the log and the command line, also once a tab change has made them anew, each once and in order.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

#include "devsim/geofencedevice.h"
#include "devsim/polygondevice.h"
#include "gui/dlg/definitionmodel.h"
#include "gui/dlg/bledlg.h"
#include "gui/dlg/geofencedlg.h"
#include "list_pages.h"
#include "resources/pageresource.h"
#include "resources/settingresource.h"
#include "platform/pumpwait.h"
#include "screen_util.h"
#include "shown_window_fixture.h"

namespace focus_test {

constexpr DWORD kTimeoutMs = 20000;

// Four settings tabs of one field each.
constexpr char kDefinition[] =
    "<brelvano S=\"$T\" D=\";\" cmd=\"SHDC\" res=\"SDRDH\" V=\"1\">"
    "<grp id=\"1\" title=\"General\" hdr=\"GEN\"><item fid=\"APN\" type=\"edit\" curr=\"web\" max=\"20\"/></grp>"
    "<grp id=\"1\" title=\"Report\" hdr=\"RPT\"><item fid=\"Interval\" type=\"edit\" curr=\"30\" max=\"5\"/></grp>"
    "<grp id=\"1\" title=\"Service\" hdr=\"SVC\"><item fid=\"Server\" type=\"edit\" curr=\"host\" max=\"20\"/></grp>"
    "<grp id=\"1\" title=\"Other\" hdr=\"OTH\"><item fid=\"Name\" type=\"edit\" curr=\"car\" max=\"20\"/></grp>"
    "</brelvano>";

class FocusOnScreen : public displaytest::ShownWindowFixture {
 protected:
  void ConnectAndWait() {
    ConnectServing(kDefinition);
    ASSERT_TRUE(platform::PumpUntil([&] { return Settled() && dlg->m_tabPages.GetItemCount() >= 4; }, kTimeoutMs))
        << "the definition's pages are there";
  }
  bool Settled() const {
    return dlg->m_pSettingDlg != nullptr && !dlg->m_session.DefinitionAwaited() && dlg->m_tabPages.IsWindowEnabled() &&
           !dlg->m_bBusy;
  }
  static QWidget* Focus() { return QApplication::focusWidget(); }
  // From the tab strip, with the focus on it, Ctrl+Tab or Ctrl+Shift+Tab to that tab; the focus stays
  // on the strip.
  void GoToTabByKeys(int tab) {
    if (dlg->m_tabPages.GetCurSel() == tab) return;
    QWidget* strip = dlg->m_tabPages.GetWidget();
    ASSERT_TRUE(tab > dlg->m_tabPages.GetCurSel() ? input.KeyWith(XK_Control_L, XK_Tab)
                                                   : input.KeyWithBoth(XK_Control_L, XK_Shift_L, XK_Tab));
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.GetCurSel() == tab && Settled() && Focus() == strip; },
                                    kTimeoutMs));
  }
  // What a failure message calls a control.
  std::string NameOf(const QWidget* w) const {
    if (w == nullptr) return "(nothing)";
    CWnd* wnd = CWnd::FromWidget(const_cast<QWidget*>(w));
    std::string out = w->metaObject()->className();
    if (wnd != nullptr) out += " id " + std::to_string(wnd->GetDlgCtrlID()) + " \"" + wnd->GetWindowText().ToUtf8() + "\"";
    return out;
  }

  devsim::GeofenceDevice geo{sim};
  devsim::PolygonDevice poly{sim};
};

TEST_F(FocusOnScreen, TheTabStripKeepsTheFocusThroughTabChangesByKeys) {
  ConnectAndWait();
  ASSERT_TRUE(ClickTabOfType(1, kTimeoutMs)) << "the first tab clicked";
  QWidget* strip = dlg->m_tabPages.GetWidget();
  ASSERT_TRUE(platform::PumpUntil([&] { return Focus() == strip && Settled(); }, kTimeoutMs))
      << "a click gives the strip the focus";
  struct Step {
    const char* name;
    uint32_t modifier;  // 0: none
    uint32_t key;
    int tab;  // the tab chosen after it
    uint32_t shift = 0;  // a second modifier held with the first
  };
  const Step steps[] = {
      {"Right", 0, XK_Right, 1},          {"Ctrl+Tab", XK_Control_L, XK_Tab, 2},
      {"Ctrl+PageDown", XK_Control_L, XK_Next, 3}, {"Left", 0, XK_Left, 2},
      {"Ctrl+PageUp", XK_Control_L, XK_Prior, 1}, {"Ctrl+Shift+Tab", XK_Control_L, XK_Tab, 0, XK_Shift_L},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(s.shift != 0      ? input.KeyWithBoth(s.modifier, s.shift, s.key)
                : s.modifier != 0 ? input.KeyWith(s.modifier, s.key)
                                  : input.Key(s.key))
        << "the keyboard has the key";
    EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.GetCurSel() == s.tab && Settled(); }, kTimeoutMs))
        << "the tab is chosen: " << dlg->m_tabPages.GetCurSel();
    EXPECT_TRUE(platform::PumpUntil([&] { return Focus() == strip; }, kTimeoutMs))
        << "the focus stays on the strip, not on " << NameOf(Focus());
  }
}

TEST_F(FocusOnScreen, EveryTabStopShowsTheFocusAndTheConsoleButtonIsNone) {
  struct Case {
    const char* name;
    bool connected;  // the definition's pages are there
    int pageType;    // the page shown
  };
  // Before any page the strip is empty: it is no stop (it would draw nothing with the focus).
  const Case cases[] = {{"before any page", false, 0},
                        {"on a settings page", true, 1},
                        {"on the geofence page", true, TAB_TYPE_GEOFENCE},
                        {"on the zone page", true, TAB_TYPE_POLYGON},
                        {"on the BLE page", true, TAB_TYPE_BLE}};
  bool connected = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.connected) {
      // One session with a page of each kind.
      if (!connected) {
        ConnectServing(displaytest::kListPagesDefinition);
        ASSERT_TRUE(platform::PumpUntil([&] { return Settled() && dlg->m_tabPages.GetItemCount() >= 4; }, kTimeoutMs));
        connected = true;
      }
      ASSERT_TRUE(ClickTabOfType(c.pageType, kTimeoutMs)) << "the page's tab clicked";
      // The page's read is over once its ADD takes clicks (a list page's).
      ASSERT_TRUE(platform::PumpUntil(
          [&] {
            CWnd* page = c.pageType == TAB_TYPE_GEOFENCE ? static_cast<CWnd*>(dlg->m_pGeofenceDlg)
                         : c.pageType == TAB_TYPE_BLE    ? static_cast<CWnd*>(dlg->m_pBleDlg)
                                                         : static_cast<CWnd*>(dlg->m_pSettingDlg);
            const int add = c.pageType == TAB_TYPE_GEOFENCE ? IDC_GEOFENCE_ADD
                            : c.pageType == TAB_TYPE_BLE    ? IDC_BLE_ADD
                                                            : IDC_SETTING_POLYGON_ADD;
            CWnd* button = page != nullptr ? page->GetDlgItem(add) : nullptr;
            return Settled() && dlg->m_session.ZoneListDone() &&
                   (c.pageType == 1 || (button != nullptr && button->IsWindowVisible() && button->IsWindowEnabled()));
          },
          kTimeoutMs));
    }
    // The port selector is enabled once the window's port search has ended: the walk starts after it,
    // as a user's would on a window that has settled.
    if (!c.connected) {
      ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_comboPort.IsWindowEnabled() != FALSE; }, kTimeoutMs));
    }
    QWidget* first = dlg->m_listDevice.GetWidget();
    dlg->m_listDevice.SetFocus();
    ASSERT_TRUE(platform::PumpUntil([&] { return Focus() == first; }, kTimeoutMs));

    // Once round with Tab: the stops.
    std::vector<QWidget*> stops{first};
    for (int n = 0; n < 60; ++n) {
      QWidget* before = Focus();
      ASSERT_TRUE(input.Key(XK_Tab));
      ASSERT_TRUE(platform::PumpUntil([&] { return Focus() != before; }, kTimeoutMs))
          << "Tab moves the focus on from " << NameOf(before);
      if (Focus() == first) break;
      stops.push_back(Focus());
    }
    ASSERT_EQ(Focus(), first) << "Tab comes round to the first stop";
    for (QWidget* w : stops) EXPECT_NE(w, dlg->m_btnConsole.GetWidget()) << "the console button is no Tab stop";
    // The main window's own stops in the template's order (the disabled ones passed over: the port
    // selector and Connect while the port is open; the log and command line while hidden).
    std::vector<QWidget*> own;
    for (QWidget* w : stops)
      if (w->parentWidget() == dlg->GetWidget()) own.push_back(w);
    if (c.connected) {
      EXPECT_GT(stops.size(), own.size()) << "the walk goes through the page shown";
    }
    std::vector<CWnd*> order{&dlg->m_listDevice, &dlg->m_comboPort, &dlg->m_btnConnect, &dlg->m_btnDisconnect,
                             &dlg->m_btnOpen};
    if (c.connected) order.push_back(&dlg->m_tabPages);
    order.insert(order.end(), {&dlg->m_listLog, &dlg->m_editCommand});
    std::vector<QWidget*> expected;
    for (CWnd* w : order)
      if (w->IsWindowEnabled() && w->IsWindowVisible()) expected.push_back(w->GetWidget());
    std::string met;
    for (QWidget* w : own) met += "\n  " + NameOf(w);
    EXPECT_EQ(own, expected) << met;

    // Round again: each stop, as the screen shows it, changes when Tab gives it the focus.
    for (size_t i = 0; i < stops.size(); ++i) {
      QWidget* w = stops[(i + 1) % stops.size()];
      SCOPED_TRACE(NameOf(w));
      if (!w->isEnabled()) continue;  // the disconnect button while the port is closed, e.g.
      // The screen under it as it stands without the focus (two grabs in a row alike).
      const QImage without = displaytest::SteadyScreenUnder(w, [] { platform::PumpPendingEvents(); }, kTimeoutMs);
      ASSERT_FALSE(without.isNull()) << "the screen under it stands still";
      ASSERT_TRUE(input.Key(XK_Tab));
      ASSERT_TRUE(platform::PumpUntil([&] { return Focus() == w; }, kTimeoutMs)) << "now on " << NameOf(Focus());
      EXPECT_TRUE(platform::PumpUntil(
          [&] { return displaytest::DifferingShare(displaytest::ScreenUnder(w), without) > 0; }, 3000))
          << "the screen shows the focus on it";
      if (const char* dir = std::getenv("BRELVANO_SCREENSHOT_DIR"))
        displaytest::ScreenUnder(dlg->GetWidget()).save(QString::fromUtf8(dir) + "/focus-" + QString::number(i) + ".png");
    }
  }
}

TEST_F(FocusOnScreen, ThePageFieldsFollowTheTabStripAndComeBeforeTheLog) {
  ConnectAndWait();
  ASSERT_TRUE(ClickTabOfType(1, kTimeoutMs)) << "the first tab clicked";
  QWidget* strip = dlg->m_tabPages.GetWidget();
  QWidget* log = dlg->m_listLog.GetWidget();
  ASSERT_TRUE(platform::PumpUntil([&] { return Focus() == strip && Settled(); }, kTimeoutMs));
  // The first page, then the next one (Ctrl+Tab makes its fields anew), then the first again.
  const int tabs[] = {0, 1, 0};
  for (int tab : tabs) {
    SCOPED_TRACE("tab " + std::to_string(tab));
    GoToTabByKeys(tab);
    if (HasFatalFailure()) return;
    QWidget* page = dlg->m_pSettingDlg->GetWidget();
    ASSERT_TRUE(page->isVisible());
    // Tab from the strip: the page's first field.
    ASSERT_TRUE(input.Key(XK_Tab));
    ASSERT_TRUE(platform::PumpUntil([&] { return Focus() != strip; }, kTimeoutMs));
    QWidget* first = Focus();
    EXPECT_TRUE(first != nullptr && page->isAncestorOf(first)) << "Tab from the strip reaches " << NameOf(first);
    // From the log, Shift+Tab: the page's last field, and Tab from there the log again.
    dlg->m_listLog.SetFocus();
    ASSERT_TRUE(platform::PumpUntil([&] { return Focus() == log; }, kTimeoutMs));
    ASSERT_TRUE(input.KeyWith(XK_Shift_L, XK_Tab));
    ASSERT_TRUE(platform::PumpUntil([&] { return Focus() != log; }, kTimeoutMs));
    QWidget* last = Focus();
    EXPECT_TRUE(last != nullptr && page->isAncestorOf(last)) << "Shift+Tab from the log reaches " << NameOf(last);
    ASSERT_TRUE(input.Key(XK_Tab));
    EXPECT_TRUE(platform::PumpUntil([&] { return Focus() == log; }, kTimeoutMs)) << "now on " << NameOf(Focus());
    // Back on the strip for the next tab change.
    dlg->m_tabPages.SetFocus();
    ASSERT_TRUE(platform::PumpUntil([&] { return Focus() == strip; }, kTimeoutMs));
  }
}

// Tab from the strip goes through every field of the page shown once, in order, then to the log;
// Shift+Tab from the log goes back the same way; no field of a hidden page is a stop.
TEST_F(FocusOnScreen, TabAndShiftTabGoThroughEveryFieldOfThePageShownOnce) {
  static constexpr char kFields[] =
      "<brelvano S=\"$T\" D=\";\" cmd=\"SHDC\" res=\"SDRDH\" V=\"1\">"
      "<grp id=\"1\" title=\"General\" hdr=\"GEN\"><item fid=\"APN\" type=\"edit\" curr=\"web\" max=\"20\"/>"
      "<item fid=\"Mode\" type=\"combo\" num=\"2\" curr=\"1\"><ele>1</ele><ele>2</ele></item>"
      "<item fid=\"User\" type=\"edit\" curr=\"me\" max=\"20\"/></grp>"
      "<grp id=\"1\" title=\"Report\" hdr=\"RPT\"><item fid=\"Interval\" type=\"edit\" curr=\"30\" max=\"5\"/>"
      "<item fid=\"Unit\" type=\"combo\" num=\"2\" curr=\"s\"><ele>s</ele><ele>m</ele></item>"
      "<item fid=\"Count\" type=\"edit\" curr=\"3\" max=\"5\"/><item fid=\"Limit\" type=\"edit\" curr=\"9\" max=\"5\"/></grp>"
      "</brelvano>";
  ConnectServing(kFields);
  ASSERT_TRUE(platform::PumpUntil([&] { return Settled() && dlg->m_tabPages.GetItemCount() >= 2; }, kTimeoutMs));
  ASSERT_TRUE(ClickTabOfType(1, kTimeoutMs)) << "the first tab clicked";
  QWidget* strip = dlg->m_tabPages.GetWidget();
  QWidget* log = dlg->m_listLog.GetWidget();
  ASSERT_TRUE(platform::PumpUntil([&] { return Focus() == strip && Settled(); }, kTimeoutMs));
  const int tabs[] = {0, 1, 0};
  for (int tab : tabs) {
    SCOPED_TRACE("tab " + std::to_string(tab));
    GoToTabByKeys(tab);
    if (HasFatalFailure()) return;
    QWidget* page = dlg->m_pSettingDlg->GetWidget();
    // Forward from the strip to the log.
    std::vector<QWidget*> forward;
    for (int n = 0; n < 30; ++n) {
      QWidget* before = Focus();
      ASSERT_TRUE(input.Key(XK_Tab));
      ASSERT_TRUE(platform::PumpUntil([&] { return Focus() != before; }, kTimeoutMs)) << "Tab moved on from " << NameOf(before);
      if (Focus() == log) break;
      forward.push_back(Focus());
    }
    ASSERT_EQ(Focus(), log) << "Tab reached the log";
    for (size_t i = 0; i < forward.size(); ++i) {
      EXPECT_TRUE(page->isAncestorOf(forward[i]) && forward[i]->isVisible()) << "stop " << i << ": " << NameOf(forward[i]);
      for (size_t j = 0; j < i; ++j) EXPECT_NE(forward[i], forward[j]) << "stop " << i << " twice: " << NameOf(forward[i]);
    }
    // The page's SEND button, then one stop a field.
    EXPECT_EQ(forward.size(), tab == 0 ? 4u : 5u) << [&] { std::string s; for (QWidget* w : forward) s += NameOf(w) + "; "; return s; }();
    // Back from the log to the strip: the same stops, the other way.
    std::vector<QWidget*> back;
    for (int n = 0; n < 30; ++n) {
      QWidget* before = Focus();
      ASSERT_TRUE(input.KeyWith(XK_Shift_L, XK_Tab));
      ASSERT_TRUE(platform::PumpUntil([&] { return Focus() != before; }, kTimeoutMs)) << "Shift+Tab moved on from " << NameOf(before);
      if (Focus() == strip) break;
      back.push_back(Focus());
    }
    ASSERT_EQ(Focus(), strip) << "Shift+Tab reached the strip";
    EXPECT_EQ(std::vector<QWidget*>(back.rbegin(), back.rend()), forward);
  }
}

TEST_F(FocusOnScreen, TheWindowManagerIsToldTheWindowHasOneSize) {
  const auto pump = [] { platform::PumpPendingEvents(); };
  QWidget* window = dlg->GetWidget();
  ASSERT_TRUE(displaytest::ScreenShows(window, pump));
  const std::vector<uint32_t> hints = displaytest::SizeHintsOf(window);
  ASSERT_GE(hints.size(), 9u) << "the window has size hints";
  constexpr uint32_t kMinSize = 1u << 4;
  constexpr uint32_t kMaxSize = 1u << 5;
  EXPECT_EQ(hints[0] & (kMinSize | kMaxSize), kMinSize | kMaxSize) << "minimum and maximum size are given";
  EXPECT_EQ(hints[5], hints[7]) << "minimum width = maximum width";
  EXPECT_EQ(hints[6], hints[8]) << "minimum height = maximum height";
  EXPECT_EQ(static_cast<int>(hints[7]), window->width());
  EXPECT_EQ(static_cast<int>(hints[8]), window->height());
}

}  // namespace focus_test
