// On a real X display, with the user's own keys (XTest), in each interface language: the keyboard
// in the geofence and zone map dialogs. Every Tab stop, the dialog's buttons and the stops inside
// the map page alike, shows where the focus is (the screen changes when Tab reaches it), over one
// round of the stops. One program start per language.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "devsim/geofencedevice.h"
#include "devsim/polygondevice.h"
#include "gui/dlg/dictionary.h"
#include "gui/dlg/geodetaildlg.h"
#include "gui/dlg/geofencedlg.h"
#include "gui/dlg/mapdlg.h"
#include "gui/dlg/polydetaildlg.h"
#include "gui/dlg/polygondlg.h"
#include "gui/dlg/settingdlg.h"
#include "platform/pumpwait.h"
#include "reference/default/appregsettings.h"
#include "resources/pageresource.h"
#include "resources/settingresource.h"
#include "list_pages.h"
#include "screen_util.h"
#include "shown_window_fixture.h"

namespace map_focus_test {

constexpr DWORD kTimeoutMs = 20000;
// A map dialog has a handful of stops; a walk that does not come round within this many is stuck.
constexpr int kMaxStops = 30;
// How long a user takes at the least before the next key, once a stop inside the map page shows.
constexpr DWORD kHandOnMs = 250;

struct Language {
  const char* name;
  DWORD id;
};
const Language kLanguages[] = {{"English", 9}, {"Portuguese", brelvano::kLanguagePortuguese}};

class MapFocusOnScreen : public displaytest::ShownWindowFixture, public ::testing::WithParamInterface<Language> {
 protected:
  void SetUp() override {
    ShownWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(DrawNoMapTiles());
    ReopenIn(GetParam().id, kTimeoutMs);
  }
  static bool Pump(const std::function<bool()>& cond, DWORD ms = kTimeoutMs) { return platform::PumpUntil(cond, ms); }
  static QWidget* Focus() { return QApplication::focusWidget(); }

  // From the first button of the dialog, Tab round its stops: each one changes the screen of the
  // dialog when Tab reaches it. The walk ends back on the first button, or where the screen shows
  // a stop met before (Tab has gone round the map page's own stops). Returns the faults. With
  // fullRound, only the first button ends the walk: Tab must come back to it, and stay there.
  // The walk follows the focus moves themselves: from the page's last stop the web engine hands
  // the focus on a moment after the page has drawn that stop's end, so the focus read at the first
  // changed pixel may still be the page's.
  std::vector<std::string> WalkStops(CWnd* map, int firstButton, bool fullRound) {
    std::vector<std::string> faults;
    QWidget* window = map->GetWidget();
    QWidget* first = map->GetDlgItem(firstButton)->GetWidget();
    map->GetDlgItem(firstButton)->SetFocus();
    if (!Pump([&] { return Focus() == first; })) return {"the first button takes the focus"};
    bool left = false;
    bool back = false;  // the first button took the focus again after Tab had left it
    struct Moves {
      QMetaObject::Connection c;
      ~Moves() { QObject::disconnect(c); }
    } moves{QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
      if (now != first) left = true;
      else if (left) back = true;
    })};
    std::vector<QImage> met;
    for (int stop = 1; stop <= kMaxStops; ++stop) {
      const QImage before = displaytest::SteadyScreenUnder(window, [] { platform::PumpPendingEvents(); }, kTimeoutMs);
      if (before.isNull()) return {"the screen of the dialog stands still"};
      if (back) {
        // Round: the first button keeps the focus (no second move after the Tab that came back).
        if (Focus() != first)
          faults.push_back(std::string("the focus came back to the first button and moved on to ") +
                           (Focus() != nullptr ? Focus()->metaObject()->className() : "nothing"));
        return faults;
      }
      met.push_back(before);
      QWidget* from = Focus();
      if (!input.Key(XK_Tab)) return {"the keyboard has Tab"};
      const bool drawn =
          Pump([&] { return displaytest::DifferingShare(displaytest::ScreenUnder(window), before) > 0; }, 3000);
      const std::string what = "stop " + std::to_string(stop) + " (" +
                               (Focus() != nullptr ? Focus()->metaObject()->className() : "nothing") +
                               (Focus() == from ? ", inside the same control" : "") + ")";
      // Whether each stop shows the focus is the other walk's question; the full round asks only
      // where Tab goes (the sanitizer tree's page draws a stop late under load).
      if (!drawn && !fullRound) faults.push_back(what + " draws nothing");
      // A Tab typed inside the page may be the one that leaves it: the hand-on follows the page's
      // drawing by a moment, which a user's next key does not beat.
      if (from != nullptr && from == Focus() && from->parentWidget() != nullptr &&
          from->parentWidget()->metaObject()->className() == std::string("QWebEngineView"))
        Pump([&] { return Focus() != from; }, kHandOnMs);
      if (const char* dir = std::getenv("BRELVANO_SCREENSHOT_DIR"))
        displaytest::ScreenUnder(window).save(QString::fromUtf8(dir) + "/map-" + QString::number(stop) + ".png");
      const QImage now = displaytest::SteadyScreenUnder(window, [] { platform::PumpPendingEvents(); }, kTimeoutMs);
      for (const QImage& earlier : met)
        if (!fullRound && !back && !now.isNull() && now == earlier && Focus() != first) return faults;
    }
    faults.push_back("Tab does not come back to the first button within " + std::to_string(kMaxStops) + " stops");
    return faults;
  }
  static std::string Lines(const std::vector<std::string>& faults) {
    std::string out;
    for (const std::string& f : faults) out += "\n  " + f;
    return out;
  }

  // Opens the geofence map, then the zone map, and walks each one's stops; the faults, by map.
  void WalkBothMaps(bool fullRound, std::vector<std::string>* faults);

  devsim::GeofenceDevice geo{sim};
  devsim::PolygonDevice poly{sim};
};

void MapFocusOnScreen::WalkBothMaps(bool fullRound, std::vector<std::string>* faults) {
  ConnectServing(displaytest::kListPagesDefinition);
  ASSERT_TRUE(Pump([&] { return PagesReady() && !dlg->m_bBusy; })) << "the definition's pages are there";
  // The page's lists are read once the settings page has been shown.
  ASSERT_TRUE(ClickTabOfType(1, kTimeoutMs));
  {
    SCOPED_TRACE("the geofence map");
    CGeoDetailDlg* detail = OpenGeofenceDetail(kTimeoutMs);
    ASSERT_NE(detail, nullptr);
    CGeofenceDialog* page = dlg->m_pGeofenceDlg;
    ClickButton(detail, IDC_DETAIL_NEXT);
    ASSERT_TRUE(Pump([&] { return page->m_pMapDlg != nullptr && page->m_pMapDlg->IsWindowVisible(); })) << "NEXT";
    ASSERT_TRUE(Pump([&] { return page->m_pMapDlg->IsPageLoaded() != FALSE; })) << "the map page loads";
    for (const std::string& f : WalkStops(page->m_pMapDlg, IDC_MAP_PREV, fullRound)) faults->push_back("geofence map: " + f);
    ASSERT_TRUE(CloseDialog(page->m_pMapDlg, kTimeoutMs)) << "the map closes";
  }
  {
    SCOPED_TRACE("the zone map");
    CPolyDetailDlg* detail = OpenZoneDetail(kTimeoutMs);
    ASSERT_NE(detail, nullptr);
    CSettingDialog* page = dlg->m_pSettingDlg;
    ClickButton(detail, IDOK);
    ASSERT_TRUE(Pump([&] { return page->PolygonMapDialog() != nullptr && page->PolygonMapDialog()->IsWindowVisible(); }))
        << "OK opens the zone map";
    CPolygonDialog* map = page->PolygonMapDialog();
    ASSERT_TRUE(Pump([&] { return map->IsPageLoaded() != FALSE; })) << "the map page loads";
    for (const std::string& f : WalkStops(map, IDC_POLYMAP_PREV, fullRound)) faults->push_back("zone map: " + f);
    ASSERT_TRUE(CloseDialog(map, kTimeoutMs)) << "the map closes";
  }
}

TEST_P(MapFocusOnScreen, EveryTabStopOfTheGeofenceAndZoneMapsShowsTheFocus) {
  std::vector<std::string> faults;
  ASSERT_NO_FATAL_FAILURE(WalkBothMaps(false, &faults));
  EXPECT_TRUE(faults.empty()) << Lines(faults);
}

// Tab at a user's pace (the next key once the screen shows the stop) brings the keyboard round
// the map page's stops and back to the map dialog's first button, which keeps it. (The buttons the
// zone map disables while it has no zone to send are no stops then.)
TEST_P(MapFocusOnScreen, TabComesRoundFromTheMapPageToTheFirstButton) {
  std::vector<std::string> faults;
  ASSERT_NO_FATAL_FAILURE(WalkBothMaps(true, &faults));
  EXPECT_TRUE(faults.empty()) << Lines(faults);
}

INSTANTIATE_TEST_SUITE_P(Languages, MapFocusOnScreen, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });

}  // namespace map_focus_test
