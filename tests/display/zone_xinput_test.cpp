// On a real X display, with the user's own pointer (X server events): the zone map is taken to
// California on the world copy east of the date line, where the map's own longitudes run past 180
// degrees; three clicks and a click on the first point draw a zone, and SEND writes it. The device
// holds every point on the earth (longitude within -180 to 180), as the point table shows them.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWebEngineView>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

#include "../devsim/device_window_fixture.h"
#include "../devsim/zone_definitions.h"
#include "devsim/definitionserver.h"
#include "devsim/polygondevice.h"
#include "devsim/trackerdevice.h"
#include "gui/dlg/polydetaildlg.h"
#include "gui/dlg/polygondlg.h"
#include "gui/dlg/settingdlg.h"
#include "platform/pumpwait.h"
#include "reference/default/appregsettings.h"
#include "resources/settingresource.h"
#include "screen_util.h"
#include "shown_window_fixture.h"
#include "xtest_input.h"

namespace zone_xinput_test {

constexpr DWORD kTimeoutMs = 20000;

constexpr const char kDefinition[] =
    "<brelvano S=\"$T\" D=\";\" cmd=\"SHDC\" res=\"SDRDH\" V=\"1\">"
    "<grp id=\"1\" title=\"General\" hdr=\"GEN\">"
    "<item fid=\"APN\" type=\"edit\" curr=\"web\" max=\"20\"/>"
    "</grp>"
    "<grp id=\"19\" title=\"Polygon\" hdr=\"PLG\" min=\"1\" max=\"6\" ptmax=\"60\">"
    "<subgrp id=\"0\" hdr=\"PLS\" title=\"Service\">"
    ZONETEST_POLYGON_SERVICE_ITEM
    "</subgrp>"
    "<subgrp id=\"1\" hdr=\"PLA\" title=\"Zones\">"
    ZONETEST_ZONE_STEPS
    "<sheet id=\"3\" column=\"4\"><column>No</column><column>Name</column><column>Active</column>"
    "<column>Points</column></sheet>"
    "</subgrp>"
    "</grp>"
    "</brelvano>";

class ZoneByXInput : public testsupport::DeviceWindowFixture {
 protected:
  void SetUp() override {
    DeviceWindowFixture::SetUp();
    ASSERT_TRUE(displaytest::OnXDisplay()) << "run through tests/display/run_on_xvfb.sh";
    ASSERT_TRUE(input.Ok()) << "the X server offers the XTest extension";
    CAppRegSettings settings;
    settings.SetRegistryKey(kAppRegistryKeyName);
    ASSERT_TRUE(settings.WriteProfileString(L"Map", L"TileUrl", L""));
  }
  CSettingDialog* Page() const { return dlg->m_pSettingDlg; }
  // The tracker sends the zone definition; the window connects and the Polygon tab is chosen.
  void ConnectAndOpenPolygonTab() {
    displaytest::ServeDefinition(server, tracker, kDefinition);
    ASSERT_TRUE(ConnectToPort(dlg, CString::FromUtf8(sim.PortName())));
    ASSERT_TRUE(platform::PumpUntil([&] { return Page() != nullptr && !dlg->m_session.DefinitionAwaited(); }, kTimeoutMs));
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
    ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_POLYGON));
  }
  CPolygonDialog* Map() const { return Page()->m_pPolygonDlg; }
  // A click of the user's pointer at a point of the map (from its centre, above the search bar),
  // repeated until the page counts the point.
  bool AddPoint(int dx, int dy, const wchar_t* after) {
    QWebEngineView* view = Map()->GetView();
    const QPoint at = view->mapToGlobal(QPoint(view->width() / 2 + dx, (view->height() - 28) / 2 + dy));
    for (int attempt = 0; attempt < 10; ++attempt) {
      input.MoveTo(at);
      platform::PumpPendingEvents();
      input.Click(1);
      if (platform::PumpUntil([&] { return Map()->CallScript(L"getPointCount") == after; }, 1000)) return true;
    }
    return false;
  }

  // The device's zone 1, "Depot", of three points.
  devsim::SimPolygonZone PutDepot() {
    devsim::SimPolygonZone depot;
    depot.index = 1;
    depot.active = 1;
    depot.role11 = "Depot";
    depot.points = {{"126.1", "37.1"}, {"126.2", "37.2"}, {"126.3", "37.1"}};
    poly.Put(depot);
    return depot;
  }

  displaytest::XInput input;
  devsim::PolygonDevice poly{sim};
  devsim::TrackerDevice tracker{sim};
  devsim::DefinitionServer server{sim, tracker};
};

TEST_F(ZoneByXInput, AZoneClickedOnTheMapEastOfTheDateLineReachesTheDeviceOnTheEarth) {
  // A stored zone of three points: the map is prepared once it is told they are used.
  PutDepot();
  ASSERT_NO_FATAL_FAILURE(ConnectAndOpenPolygonTab());
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_session.ZoneListDone() && Page()->m_listPolygon.GetItemCount() == 1; },
                                  kTimeoutMs));

  ClickButton(Page(), IDC_SETTING_POLYGON_ADD);
  ASSERT_NE(Page()->m_pPolyDetailDlg, nullptr);
  ClickButton(Page()->m_pPolyDetailDlg, IDOK);
  ASSERT_NE(Map(), nullptr);
  ASSERT_TRUE(platform::PumpUntil([&] { return Page()->m_pPolyDetailDlg->IsMapPageLoaded(); }, 30000));
  ASSERT_TRUE(platform::PumpUntil([&] { return Map()->CallScript(L"getLimits") == L"60;0;3"; }, kTimeoutMs));
  ASSERT_TRUE(displaytest::ScreenShows(Map()->GetWidget(), [] { platform::PumpPendingEvents(); }));

  Map()->MoveMap(L"37.6", L"237.6");
  ASSERT_TRUE(AddPoint(-160, -60, L"1"));
  ASSERT_TRUE(AddPoint(40, -60, L"2"));
  ASSERT_TRUE(AddPoint(50, 60, L"3"));
  ASSERT_TRUE(AddPoint(-160, -60, L"3")) << "a click on the first point closes the zone";
  ASSERT_TRUE(platform::PumpUntil([&] { return Map()->CallScript(L"confirmZone") == L"0"; }, kTimeoutMs));
  ASSERT_TRUE(platform::PumpUntil([&] { return Map()->GetDlgItem(IDC_POLYMAP_SEND)->IsWindowEnabled(); }, kTimeoutMs));

  ClickButton(Map(), IDC_POLYMAP_SEND);
  ASSERT_TRUE(platform::PumpUntil([&] { return poly.Get(2).points.size() == 3; }, kTimeoutMs)) << "SEND reaches the device";
  for (const auto& point : poly.Get(2).points) {
    const double lng = std::stod(point.first);
    EXPECT_TRUE(lng > -123.0 && lng < -122.0) << point.first << " is California's longitude";
  }
}

// With the user's own pointer: the zone's first step (the detail dialog of ADD) holds the tab
// strip. A refusal line from the device and a click on another tab leave the Polygon page and the
// zone the dialog was opened for; the dialog's CANCEL (a later click, so the tab click has been
// handled by then) gives the strip back.
TEST_F(ZoneByXInput, AnOpenZoneDetailKeepsTheTabStripAgainstARefusalAndAClick) {
  ASSERT_NO_FATAL_FAILURE(ConnectAndOpenPolygonTab());
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_session.ZoneListDone() && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  const int polygonTab = dlg->m_tabPages.GetCurSel();

  ClickButton(Page(), IDC_SETTING_POLYGON_ADD);
  CPolyDetailDlg* detail = Page()->m_pPolyDetailDlg;
  ASSERT_NE(detail, nullptr);
  ASSERT_TRUE(platform::PumpUntil([&] { return detail->IsWindowVisible(); }, kTimeoutMs));
  const int zone = detail->m_zone.nIndex;
  EXPECT_FALSE(dlg->m_tabPages.IsWindowEnabled()) << "the zone's first step took the strip";

  const int before = dlg->m_listLog.GetCount();
  ASSERT_TRUE(sim.Send("ERROR\r\n"));
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_listLog.GetCount() > before; }, kTimeoutMs));
  EXPECT_FALSE(dlg->m_tabPages.IsWindowEnabled()) << "the refusal does not give the strip back";

  // The user clicks the General tab, then the dialog's CANCEL.
  ASSERT_TRUE(displaytest::PointerClickOnTabOfType(input, dlg, 1)) << "the General tab";
  EXPECT_EQ(detail->m_zone.nIndex, zone) << "the dialog keeps its zone";
  CWnd* cancel = detail->GetDlgItem(IDCANCEL);
  ASSERT_NE(cancel, nullptr);
  input.MoveTo(displaytest::CentreOf(cancel->GetWidget()));
  input.Click(1);
  ASSERT_TRUE(platform::PumpUntil([&] { return !detail->IsWindowVisible(); }, kTimeoutMs)) << "CANCEL was taken";
  EXPECT_EQ(dlg->m_tabPages.GetCurSel(), polygonTab) << "the click on another tab changed nothing";
  EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() == TRUE; }, kTimeoutMs))
      << "CANCEL gives the strip back";
}

// With the user's own pointer: EDIT of a stored zone opens its first step, which holds the tab
// strip and the zone it was opened for. An ERROR line, the device's refusal of a command the user
// typed, and a click on another tab leave both; NEXT and SEND, clicked, write that zone with its own
// points, and the strip comes back when the write ends.
TEST_F(ZoneByXInput, AnEditedZoneKeepsItsZoneAndTheStripUntilItsWriteEnds) {
  const devsim::SimPolygonZone depot = PutDepot();
  sim.AddFirstHandler([](const std::string& line, devsim::Responder& out) {
    if (line.find("XYZ;") == std::string::npos) return false;
    out.SendLine("$TXYZ;Res;ERROR");
    return true;
  });
  ASSERT_NO_FATAL_FAILURE(ConnectAndOpenPolygonTab());
  ASSERT_TRUE(platform::PumpUntil(
      [&] { return dlg->m_session.ZoneListDone() && Page()->m_listPolygon.GetItemCount() == 1 && dlg->m_tabPages.IsWindowEnabled(); },
      kTimeoutMs));
  const int polygonTab = dlg->m_tabPages.GetCurSel();

  // The zone's row, then EDIT, clicked.
  Page()->m_listPolygon.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  Page()->m_listPolygon.SetSelectionMark(0);
  input.MoveTo(displaytest::CentreOf(Page()->GetDlgItem(IDC_SETTING_POLYGON_EDIT)->GetWidget()));
  input.Click(1);
  ASSERT_TRUE(platform::PumpUntil(
      [&] { return Page()->m_pPolyDetailDlg != nullptr && Page()->m_pPolyDetailDlg->IsWindowVisible(); }, kTimeoutMs))
      << "EDIT opened the zone's first step";
  CPolyDetailDlg* detail = Page()->m_pPolyDetailDlg;
  EXPECT_EQ(detail->m_zone.nIndex, 1);
  EXPECT_FALSE(dlg->m_tabPages.IsWindowEnabled()) << "the first step took the strip";

  // From outside: an ERROR line, a typed command the device refuses, a click on the General tab.
  for (const char* what : {"ERROR", "typed"}) {
    const CString logged = what[0] == 'E' ? CString(L"ERROR") : CString(L"XYZ;Res;ERROR");
    auto count = [&] {
      int n = 0;
      for (int i = 0; i < dlg->m_listLog.GetCount(); ++i) n += dlg->m_listLog.GetText(i).Find(logged) >= 0 ? 1 : 0;
      return n;
    };
    const int before = count();
    if (what[0] == 'E') {
      ASSERT_TRUE(sim.Send("ERROR\r\n"));
    } else {
      TypeCommand(dlg, L"$TXYZ;1");
    }
    ASSERT_TRUE(platform::PumpUntil([&] { return count() > before; }, kTimeoutMs)) << what;
    EXPECT_FALSE(dlg->m_tabPages.IsWindowEnabled()) << what << " does not give the strip back";
  }
  ASSERT_TRUE(displaytest::PointerClickOnTabOfType(input, dlg, 1)) << "the General tab";
  EXPECT_EQ(detail->m_zone.nIndex, 1) << "the dialog keeps its zone";

  // NEXT, clicked: the map shows the zone's points; SEND, clicked, writes them.
  input.MoveTo(displaytest::CentreOf(detail->GetDlgItem(IDOK)->GetWidget()));
  input.Click(1);
  ASSERT_TRUE(platform::PumpUntil([&] { return Map() != nullptr && Map()->IsWindowVisible(); }, kTimeoutMs)) << "NEXT";
  ASSERT_TRUE(platform::PumpUntil([&] { return Map()->CallScript(L"getPointCount") == L"3"; }, 30000))
      << "the zone's points are drawn";
  ASSERT_TRUE(platform::PumpUntil([&] { return Map()->GetDlgItem(IDC_POLYMAP_SEND)->IsWindowEnabled(); }, kTimeoutMs));
  EXPECT_EQ(dlg->m_tabPages.GetCurSel(), polygonTab) << "the click on another tab changed nothing";
  const size_t lines = poly.Lines().size();
  input.MoveTo(displaytest::CentreOf(Map()->GetDlgItem(IDC_POLYMAP_SEND)->GetWidget()));
  input.Click(1);
  ASSERT_TRUE(platform::PumpUntil([&] { return poly.Lines().size() > lines && !dlg->m_polygonWrite.IsActive(); },
                                  kTimeoutMs))
      << "SEND wrote the zone";
  EXPECT_EQ(poly.Get(1).points, depot.points) << "the device holds the zone's own points";
  EXPECT_EQ(poly.Get(1).role11, "Depot");
  EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() == TRUE; }, kTimeoutMs))
      << "the write's end gives the strip back";
  EXPECT_EQ(dlg->m_tabPages.GetCurSel(), polygonTab);
}

}  // namespace zone_xinput_test
