// Circular geofences as a user edits them, against the simulated tracker over a pseudo-terminal, in
// both command sets: the geofence tab lists the device's geofences; ADD with a geofence drawn on the
// real map page (left click the centre, right click the rim) and SEND stores it in the device; ALL
// VIEW draws the table (a screenshot is written to $BRELVANO_SCREENSHOT_DIR when that is set); EDIT
// changes a geofence's radius; DELETE removes one only when the device acknowledges it; ADD takes only
// a free number, EDIT reaches a number above the limit, step 1 keeps the tab strip to its end.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <mutex>
#include <vector>

#include "../gui/dlg/map_clicks.h"
#include "../gui/dlg/page_script.h"
#include "device_window_fixture.h"
#include "refusing_link.h"
#include "devsim/definitionserver.h"
#include "devsim/devsim.h"
#include "devsim/geofencedevice.h"
#include "devsim/numbereddevice.h"
#include "devsim/trackerdevice.h"
#include "outside_ends.h"
#include "session_end.h"
#include "gui/dlg/geodetaildlg.h"
#include "gui/dlg/geofencedlg.h"
#include "gui/dlg/guibase.h"
#include "gui/dlg/mapdlg.h"
#include "platform/crt.h"
#include "platform/files.h"
#include "platform/pumpwait.h"
#include "platform/windowimage.h"
#include "reference/default/appregsettings.h"
#include "zone_definitions.h"

namespace geofence_test {

constexpr DWORD kTimeoutMs = 20000;
const double kMetresPerPixel = 156543.03392 * std::cos(37.55 * M_PI / 180.0) / 8192.0;

constexpr const char* kDefinition = zonetest::kGeofenceDefinition;

// The user's side of both fixtures: the main window, its geofence page and the simulated device
// (geofence tables of both sets, the numbered-set device for the rest, the identity and the
// definition download).
class GeofenceUserBase : public testsupport::DeviceWindowFixture {
 protected:
  void SetUp() override {
    DeviceWindowFixture::SetUp();
    // No tile service: the map is drawn offline.
    CAppRegSettings settings;
    settings.SetRegistryKey(kAppRegistryKeyName);
    ASSERT_TRUE(settings.WriteProfileString(L"Map", L"TileUrl", L""));
  }

  // Opens the device's geofence tab as a user picks it in the tab strip; the list read runs.
  void OpenGeofenceTab() {
    int tab = -1;
    for (int i = 0; i < dlg->m_tabPages.GetItemCount(); ++i)
      if (dlg->m_tabInfo[i].nType == TAB_TYPE_GEOFENCE) tab = i;
    ASSERT_GE(tab, 0) << "the definition has a geofence tab";
    dlg->m_tabPages.SetCurSel(tab);
    dlg->OnTabSelChange(nullptr, nullptr);
  }
  CGeofenceDialog* Page() const { return dlg->m_pGeofenceDlg; }
  std::vector<CString> Ids() const {
    std::vector<CString> ids;
    for (int i = 0; i < Page()->m_list.GetItemCount(); ++i) ids.push_back(Page()->m_list.GetItemText(i, 0));
    return ids;
  }
  void SelectRow(const CString& id) {
    for (int i = 0; i < Page()->m_list.GetItemCount(); ++i) {
      if (Page()->m_list.GetItemText(i, 0) != id) continue;
      Page()->m_list.SetItemState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      Page()->m_list.SetSelectionMark(i);
      return;
    }
    ADD_FAILURE() << "no row " << id.ToUtf8();
  }
  PARAM_INFO* Param(const wchar_t* name) const {
    CPtrList* list = Page()->m_pParams;
    for (POSITION pos = list->GetHeadPosition(); pos != nullptr;) {
      auto* p = static_cast<PARAM_INFO*>(list->GetNext(pos));
      if (p->strName == name) return p;
    }
    return nullptr;
  }
  size_t WritesNow() const { return geo.Writes().size(); }
  // A value typed in step 1 that NEXT refuses: the box says told, step 1 stays for the value to be
  // mended, and nothing is written.
  void ExpectRefusedAtNext(CWnd* edit, const wchar_t* typed, const CString& told) {
    platform::ModalService& modal = platform::ModalService::Instance();
    const size_t writes = WritesNow();
    edit->SetWindowText(typed);
    modal.ClearRecords();
    modal.ExpectMessageBox(IDOK);
    Click(Page()->m_pDetailDlg, IDC_DETAIL_NEXT);
    ASSERT_EQ(modal.Records().size(), 1u) << "the map was shown instead";
    EXPECT_EQ(modal.Records()[0].text, told);
    EXPECT_TRUE(Page()->m_pDetailDlg->IsWindowVisible()) << "step 1 stays for the value to be mended";
    EXPECT_EQ(WritesNow(), writes) << "nothing is written";
  }
  // ADD: step 1 shows, the geofence's number and its entry alarm are chosen.
  void AddWithItsEntryAlarm(int id) {
    Click(Page(), IDC_GEOFENCE_ADD);
    ASSERT_TRUE(Page()->m_pDetailDlg->IsWindowVisible());
    auto* geoId = dynamic_cast<CComboBox*>(Param(L"Geo ID")->pValueWnd);
    ASSERT_NE(geoId, nullptr);
    geoId->SetCurSel(id - 1);
    dynamic_cast<CComboBox*>(Param(L"IN")->pValueWnd)->SetCurSel(1);
  }
  // Step 1 of ADD or EDIT passed with NEXT: the map dialog is shown with its page.
  CMapDialog* NextToMap() {
    Click(Page()->m_pDetailDlg, IDC_DETAIL_NEXT);
    CMapDialog* map = Page()->m_pMapDlg;
    EXPECT_NE(map, nullptr);
    if (map == nullptr) return nullptr;
    EXPECT_TRUE(map->IsPageLoaded());
    EXPECT_TRUE(map->IsWindowVisible());
    EXPECT_FALSE(Page()->m_pDetailDlg->IsWindowVisible());
    return map;
  }
  // ALL VIEW, and (with $BRELVANO_SCREENSHOT_DIR set) a picture of the map once its circles show.
  void AllViewPicture(CMapDialog* map, const char* name) {
    Click(map, IDC_MAP_ALLVIEW);
    const char* dir = std::getenv("BRELVANO_SCREENSHOT_DIR");
    if (dir == nullptr) return;
    auto redPixels = [&] {
      const QImage image = map->GetView()->grab().toImage();
      int n = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
          const QColor c = image.pixelColor(x, y);
          if (c.red() > 180 && c.red() - c.green() > 80 && c.red() - c.blue() > 80) ++n;
        }
      return n;
    };
    EXPECT_TRUE(platform::PumpUntil([&] { return redPixels() > 200; }, kTimeoutMs)) << "the circles are painted";
    EXPECT_TRUE(platform::SaveWindowImage(map, CString::FromUtf8(std::string(dir) + "/" + name)));
  }
  // The user clicks the centre and then the rim dx pixels east; the page's "lat;lng;radius".
  CString DrawCircle(CMapDialog* map, int dx, const CString& before) {
    const CString origin = testsupport::ClickUntilChanged(*map, Qt::LeftButton, 0, 0, before);
    EXPECT_EQ(GUI_Base::GetField(origin, 3, L';'), CString(L"0"));
    return testsupport::ClickUntilChanged(*map, Qt::RightButton, dx, 0, origin);
  }

  devsim::GeofenceDevice geo{sim};
  devsim::NumberedDevice numbered{sim};
  devsim::TrackerDevice tracker{sim};
  devsim::DefinitionServer server{sim, tracker};
};

class GeofenceUserTest : public GeofenceUserBase {
 protected:
  void SetUp() override {
    GeofenceUserBase::SetUp();
    geo.Put(Geofence(1, 1, 0, "37.56", "126.97", "300", ";50"));
    geo.Put(Geofence(3, 0, 1, "37.55", "126.95", "800", ";60"));
  }
  static devsim::SimGeofence Geofence(int id, int in, int out, const char* lat, const char* lng, const char* radius,
                                      const char* extra) {
    devsim::SimGeofence g;
    g.id = id;
    g.used = 1;
    g.in = in;
    g.out = out;
    g.latitude = lat;
    g.longitude = lng;
    g.radius = radius;
    g.extra = extra;
    return g;
  }
  // Connects a tracker that sends the definition with its geofence tab (a firmware that has its
  // geofences edited) and opens that tab.
  void ConnectAndOpenTheGeofenceTab(const std::string& definition = kDefinition) {
    server.ServeXmlFile(definition);
    devsim::TrackerIdentity id;
    id.model = "VR600";
    id.version = "150";
    tracker.SetIdentity(id);
    Connect();
    ASSERT_TRUE(platform::PumpUntil([&] { return Page() != nullptr && !dlg->m_session.DefinitionAwaited(); }, kTimeoutMs))
        << "the definition with its geofence tab is loaded";
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
    OpenGeofenceTab();
  }
  // After a session that ended (a simulator unplugged is started again): connects and lists the
  // device's two geofences.
  void ConnectAgainAndListTheGeofences() {
    if (!sim.IsRunning()) {
      ASSERT_TRUE(sim.Start()) << sim.LastError();
    }
    ASSERT_TRUE(testsupport::WaitForPortListed(dlg, sim)) << "the port is listed";
    ASSERT_NO_FATAL_FAILURE(ConnectAndOpenTheGeofenceTab());
    ASSERT_TRUE(platform::PumpUntil([&] { return Ids().size() == 2; }, kTimeoutMs));
  }
  // From now on the device answers no "$TCGF;" line by itself (the test answers them): the lines
  // are held, and HeldLines counts them.
  void HoldGeofenceLines() {
    sim.AddFirstHandler([this](const std::string& line, devsim::Responder&) {
      if (devsim::BareCommandLine(line).compare(0, 6, "$TCGF;") != 0) return false;
      std::lock_guard<std::mutex> lock(m_heldMutex);
      ++m_nHeld;
      return true;
    });
  }
  // Connects, lists the device's two geofences, and sends geofence 1 with radius 111 and geofence 3
  // with radius 333; the device answers neither by itself.
  void SendTwoHeldLines() {
    HoldGeofenceLines();
    ASSERT_NO_FATAL_FAILURE(ConnectAndOpenTheGeofenceTab());
    ASSERT_TRUE(platform::PumpUntil([&] { return Ids().size() == 2; }, kTimeoutMs));
    GEOFENCE_INFO first = dlg->m_geofenceTable[0];
    first.strRadius = L"111";
    GEOFENCE_INFO third = dlg->m_geofenceTable[2];
    third.strRadius = L"333";
    ASSERT_TRUE(Page()->SendRecord(&first));
    ASSERT_TRUE(Page()->SendRecord(&third));
    ASSERT_TRUE(platform::PumpUntil([&] { return HeldLines() == 2; }, kTimeoutMs)) << "both lines went out";
  }
  size_t HeldLines() {
    std::lock_guard<std::mutex> lock(m_heldMutex);
    return m_nHeld;
  }

 private:
  std::mutex m_heldMutex;
  size_t m_nHeld = 0;
};

TEST_F(GeofenceUserTest, ReadAddEditAndDeleteGeofencesOnTheDevice) {
  dlg->m_strModuleDir = platform::GetCurrentFolder() + L"/";
  // READ: the tab lists the device's geofences.
  ASSERT_NO_FATAL_FAILURE(ConnectAndOpenTheGeofenceTab());
  ASSERT_TRUE(platform::PumpUntil([&] { return Ids().size() == 2; }, kTimeoutMs));
  EXPECT_EQ(Ids(), (std::vector<CString>{L"1", L"3"}));
  EXPECT_EQ(Page()->m_list.GetItemText(0, 1), CString(L"37.56"));
  EXPECT_EQ(Page()->m_list.GetItemText(0, 3), CString(L"300"));
  EXPECT_EQ(Page()->m_list.GetItemText(0, 4), CString(L"On")) << "the entry alarm by its option text";
  EXPECT_EQ(Page()->m_list.GetItemText(1, 5), CString(L"On")) << "the exit alarm";
  EXPECT_EQ(Page()->m_list.GetItemText(1, 6), CString(L"60")) << "the further value";
  EXPECT_EQ(dlg->m_geofenceTable[2].strRadius, CString(L"800")) << "the main window keeps them too";

  // ADD: step 1 proposes the first free number; the user turns the entry alarm on and types a speed.
  Click(Page(), IDC_GEOFENCE_ADD);
  CGeoDetailDlg* detail = Page()->m_pDetailDlg;
  ASSERT_TRUE(detail->IsWindowVisible());
  auto* geoId = dynamic_cast<CComboBox*>(Param(L"Geo ID")->pValueWnd);
  ASSERT_NE(geoId, nullptr);
  EXPECT_EQ(geoId->GetLBText(geoId->GetCurSel()), CString(L"2"));
  auto* in = dynamic_cast<CComboBox*>(Param(L"IN")->pValueWnd);
  ASSERT_NE(in, nullptr);
  in->SetCurSel(1);
  Param(L"Speed")->pValueWnd->SetWindowText(L"45");
  EXPECT_EQ(Param(L"Latitude")->pValueWnd, nullptr) << "the position comes from the map";
  EXPECT_FALSE(dlg->m_tabPages.IsWindowEnabled()) << "the tab strip waits for the geofence";
  CMapDialog* map = NextToMap();
  ASSERT_NE(map, nullptr);

  // ALL VIEW draws the two geofences of the table.
  AllViewPicture(map, "geofence_allview.png");
  EXPECT_EQ(map->CallScript(L"getGeoPos"), CString(L"37.55;126.95;800")) << "the map ends on the last one";

  // The user clicks the centre and then the rim 100 pixels east, and sends.
  const CString drawn = DrawCircle(map, 100, L"37.55;126.95;800");
  const CString lat = GUI_Base::GetField(drawn, 1, L';');
  const CString lon = GUI_Base::GetField(drawn, 2, L';');
  const CString radius = GUI_Base::GetField(drawn, 3, L';');
  EXPECT_NEAR(_wtoi(radius), 100 * kMetresPerPixel, 5 * kMetresPerPixel) << "metres: the group's unit is 0";
  Click(map, IDOK);
  ASSERT_TRUE(platform::PumpUntil([&] { return Ids().size() == 3; }, kTimeoutMs)) << "the acknowledged geofence is listed";
  const devsim::SimGeofence added = geo.Get(2);
  EXPECT_EQ(added.used, 1);
  EXPECT_EQ(added.in, 1);
  EXPECT_EQ(added.out, 0);
  EXPECT_EQ(added.latitude, lat.ToUtf8());
  EXPECT_EQ(added.longitude, lon.ToUtf8());
  EXPECT_EQ(added.radius, radius.ToUtf8());
  EXPECT_EQ(added.extra, ";45");
  EXPECT_EQ(geo.Writes().back(), "$TCGF;2;1;" + lat.ToUtf8() + ";" + lon.ToUtf8() + ";" + radius.ToUtf8() + ";1;0;45");
  EXPECT_FALSE(map->IsWindowVisible());
  EXPECT_TRUE(dlg->m_tabPages.IsWindowEnabled()) << "the tab strip is given back";

  // EDIT geofence 1: its number cannot change; the map shows it, the user moves the rim.
  SelectRow(L"1");
  Click(Page(), IDC_GEOFENCE_EDIT);
  ASSERT_TRUE(detail->IsWindowVisible());
  geoId = dynamic_cast<CComboBox*>(Param(L"Geo ID")->pValueWnd);
  EXPECT_EQ(geoId->GetLBText(geoId->GetCurSel()), CString(L"1"));
  EXPECT_FALSE(geoId->IsWindowEnabled());
  EXPECT_EQ(Param(L"Speed")->pValueWnd->GetWindowText(), CString(L"50"));
  Click(detail, IDC_DETAIL_NEXT);
  ASSERT_TRUE(map->IsWindowVisible());
  EXPECT_EQ(map->CallScript(L"getGeoPos"), CString(L"37.56;126.97;300"));
  const CString moved = testsupport::ClickUntilChanged(*map, Qt::RightButton, 60, 0, L"37.56;126.97;300");
  const CString newRadius = GUI_Base::GetField(moved, 3, L';');
  ASSERT_NE(newRadius, CString(L"300")) << "the rim moved";
  const size_t writes = WritesNow();
  Click(map, IDOK);
  ASSERT_TRUE(platform::PumpUntil([&] { return Page()->m_list.GetItemText(0, 3) == newRadius; }, kTimeoutMs));
  EXPECT_EQ(WritesNow(), writes + 1);
  EXPECT_EQ(geo.Writes().back(), "$TCGF;1;1;37.56;126.97;" + newRadius.ToUtf8() + ";1;0;50");
  EXPECT_EQ(geo.Get(1).radius, newRadius.ToUtf8());
  EXPECT_TRUE(Page()->IsWindowEnabled()) << "the page is given back after SEND";

  // DELETE answered with an error: the table stays as it was.
  geo.SetWriteError(true);
  SelectRow(L"3");
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  Click(Page(), IDC_GEOFENCE_DELETE);
  ASSERT_TRUE(platform::PumpUntil([&] { return LogHas(L"RES;CGF;ERROR"); }, kTimeoutMs)) << "the refusal arrived";
  EXPECT_EQ(WritesNow(), writes + 2);
  EXPECT_EQ(geo.Writes().back(), "$TCGF;3;0;37.55;126.95;800;0;0;60");
  EXPECT_EQ(Ids(), (std::vector<CString>{L"1", L"2", L"3"}));
  EXPECT_EQ(Page()->m_pRecords[2].bUsed, 1) << "ADD would not offer the device's geofence 3";
  EXPECT_EQ(geo.UsedIds(), (std::vector<int>{1, 2, 3}));

  // DELETE acknowledged: the row goes.
  geo.SetWriteError(false);
  SelectRow(L"3");
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  Click(Page(), IDC_GEOFENCE_DELETE);
  ASSERT_TRUE(platform::PumpUntil([&] { return Ids().size() == 2; }, kTimeoutMs));
  EXPECT_EQ(Ids(), (std::vector<CString>{L"1", L"2"}));
  EXPECT_EQ(geo.UsedIds(), (std::vector<int>{1, 2}));
}

// A geofence line the device refuses, with any of its refusal words, is answered: the log names
// the geofence the device kept as it was, the table keeps it, and the line is no longer awaited.
TEST_F(GeofenceUserTest, AGeofenceLineRefusedWithAnyRefusalWordIsAnswered) {
  sim.AddFirstHandler([&](const std::string& line, devsim::Responder&) {
    return devsim::BareCommandLine(line).compare(0, 6, "$TCGF;") == 0;
  });
  ASSERT_NO_FATAL_FAILURE(ConnectAndOpenTheGeofenceTab());
  ASSERT_TRUE(platform::PumpUntil([&] { return Ids().size() == 2; }, kTimeoutMs));
  const CString kept = dlg->m_geofenceTable[0].strRadius;
  for (const char* word : {"ERROR", "INVALID", "LOCK", "NO MATCH FIELD COUNT"}) {
    SCOPED_TRACE(word);
    dlg->m_listLog.ResetContent();
    GEOFENCE_INFO refused = dlg->m_geofenceTable[0];
    refused.strRadius = L"999";
    const size_t before = sim.ReceivedLines().size();
    ASSERT_TRUE(Page()->SendRecord(&refused));
    ASSERT_TRUE(platform::PumpUntil([&] { return sim.ReceivedLines().size() > before; }, kTimeoutMs));
    ASSERT_TRUE(dlg->m_awaitedSteps.IsAwaited(CBrelvanoDlg::DeviceStep::GeofenceWrite));
    ASSERT_TRUE(sim.Send(std::string("$T;RES;CGF;") + word + "\r\n"));
    auto named = [&] {
      for (int i = 0; i < dlg->m_listLog.GetCount(); ++i)
        if (dlg->m_listLog.GetText(i).Find(L"Geofence 1 was not written") >= 0) return true;
      return false;
    };
    EXPECT_TRUE(platform::PumpUntil(named, kTimeoutMs)) << "the refusal is said";
    EXPECT_FALSE(dlg->m_awaitedSteps.IsAwaited(CBrelvanoDlg::DeviceStep::GeofenceWrite)) << "the line is answered";
    EXPECT_EQ(dlg->m_geofenceTable[0].strRadius, kept) << "the table keeps what the device kept";
  }
}

// The page's status lines stay when the user enters the geofence tab again.
// Two geofence lines go out before the device answers either: each answer stores the geofence of
// the line it answers, with that line's values, in the table and on the page.
TEST_F(GeofenceUserTest, EachGeofenceAnswerStoresTheValuesOfItsOwnLine) {
  ASSERT_NO_FATAL_FAILURE(SendTwoHeldLines());

  ASSERT_TRUE(sim.Send("$T;RES;CGF;OK\r\n"));
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_geofenceTable[0].strRadius == L"111"; }, kTimeoutMs))
      << "the first answer stores geofence 1 with its line's radius";
  EXPECT_EQ(dlg->m_geofenceTable[2].strRadius, CString(L"800")) << "geofence 3 is not answered yet";
  ASSERT_TRUE(sim.Send("$T;RES;CGF;OK\r\n"));
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_geofenceTable[2].strRadius == L"333"; }, kTimeoutMs));
  EXPECT_EQ(dlg->m_geofenceTable[0].strRadius, CString(L"111"));
  EXPECT_EQ(Page()->m_list.GetItemText(0, 3), CString(L"111")) << "the page shows both";
  EXPECT_EQ(Page()->m_list.GetItemText(1, 3), CString(L"333"));
  EXPECT_FALSE(dlg->m_awaitedSteps.IsAwaited(CBrelvanoDlg::DeviceStep::GeofenceWrite)) << "both writes answered";

  // A refused line is answered too: the log names the geofence the device kept as it was.
  GEOFENCE_INFO refused = dlg->m_geofenceTable[0];
  refused.strRadius = L"999";
  ASSERT_TRUE(Page()->SendRecord(&refused));
  ASSERT_TRUE(platform::PumpUntil([&] { return HeldLines() == 3; }, kTimeoutMs));
  ASSERT_TRUE(sim.Send("$T;RES;CGF;ERROR\r\n"));
  auto named = [&] {
    for (int i = 0; i < dlg->m_listLog.GetCount(); ++i)
      if (dlg->m_listLog.GetText(i).Find(L"Geofence 1 was not written") >= 0) return true;
    return false;
  };
  EXPECT_TRUE(platform::PumpUntil(named, kTimeoutMs)) << "the refusal is said, not a missing answer";
  EXPECT_EQ(dlg->m_geofenceTable[0].strRadius, CString(L"111")) << "the table keeps what the device kept";
}

// The same geofence line sent twice, then another geofence's line, before the device answers any:
// three lines, three answers in their order. The repeated line's second answer is its own, not the
// next geofence's: the next one, refused, keeps what the device kept.
TEST_F(GeofenceUserTest, TheRepeatedLinesSecondAnswerIsNotTheNextGeofences) {
  HoldGeofenceLines();
  ASSERT_NO_FATAL_FAILURE(ConnectAgainAndListTheGeofences());
  GEOFENCE_INFO repeated = dlg->m_geofenceTable[0];
  repeated.strRadius = L"111";
  ASSERT_TRUE(Page()->SendRecord(&repeated));
  ASSERT_TRUE(Page()->SendRecord(&repeated));
  GEOFENCE_INFO next = dlg->m_geofenceTable[2];
  next.strRadius = L"333";
  ASSERT_TRUE(Page()->SendRecord(&next));
  ASSERT_TRUE(platform::PumpUntil([&] { return HeldLines() == 3; }, kTimeoutMs)) << "the three lines went out";

  ASSERT_TRUE(sim.Send("$T;RES;CGF;OK\r\n"));
  ASSERT_TRUE(sim.Send("$T;RES;CGF;OK\r\n"));
  ASSERT_TRUE(sim.Send("$T;RES;CGF;ERROR\r\n"));
  auto named = [&] {
    for (int i = 0; i < dlg->m_listLog.GetCount(); ++i)
      if (dlg->m_listLog.GetText(i).Find(L"Geofence 3 was not written") >= 0) return true;
    return false;
  };
  EXPECT_TRUE(platform::PumpUntil(named, kTimeoutMs)) << "the third answer is the third line's refusal";
  EXPECT_EQ(dlg->m_geofenceTable[0].strRadius, CString(L"111"));
  EXPECT_EQ(dlg->m_geofenceTable[2].strRadius, CString(L"800")) << "the refused geofence keeps what the device kept";
  EXPECT_FALSE(dlg->m_awaitedSteps.IsAwaited(CBrelvanoDlg::DeviceStep::GeofenceWrite)) << "the three lines answered";
}

// Two geofence lines out; the device echoes the values of the first twice, then refuses the
// second. The repeat answers no later line: the refusal is the second line's, and an answer no
// line awaits changes nothing.
TEST_F(GeofenceUserTest, ARepeatedAnswerEchoingAnEarlierLineAnswersNoLaterGeofence) {
  const size_t before = sim.ReceivedLines().size();
  ASSERT_NO_FATAL_FAILURE(SendTwoHeldLines());
  std::string firstLine;
  for (const std::string& l : sim.ReceivedLines())
    if (firstLine.empty() && devsim::BareCommandLine(l).compare(0, 6, "$TCGF;") == 0) firstLine = devsim::BareCommandLine(l);
  ASSERT_GT(sim.ReceivedLines().size(), before);
  ASSERT_FALSE(firstLine.empty());
  const std::string echo = "$TCGF;Res;" + firstLine.substr(6) + "\r\n";
  auto logged = [&](const CString& text) {
    for (int i = 0; i < dlg->m_listLog.GetCount(); ++i)
      if (dlg->m_listLog.GetText(i).Find(text) >= 0) return true;
    return false;
  };
  ASSERT_TRUE(sim.Send(echo));
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_geofenceTable[0].strRadius == L"111"; }, kTimeoutMs));
  ASSERT_TRUE(sim.Send(echo));
  ASSERT_TRUE(sim.Send("$T;RES;CGF;ERROR\r\n"));
  EXPECT_TRUE(platform::PumpUntil([&] { return logged(L"Geofence 3 was not written"); }, kTimeoutMs))
      << "the refusal is the second line's";
  EXPECT_EQ(dlg->m_geofenceTable[2].strRadius, CString(L"800")) << "geofence 3 keeps what the device kept";
  EXPECT_EQ(Page()->m_list.GetItemText(1, 3), CString(L"800"));
  EXPECT_TRUE(logged(L"not used")) << "the repeat is said";
  EXPECT_FALSE(dlg->m_awaitedSteps.IsAwaited(CBrelvanoDlg::DeviceStep::GeofenceWrite));

  // With no line out, the repeat again changes nothing.
  dlg->m_listLog.ResetContent();
  ASSERT_TRUE(sim.Send(echo));
  ASSERT_TRUE(platform::PumpUntil([&] { return logged(L"not used"); }, kTimeoutMs));
  EXPECT_EQ(dlg->m_geofenceTable[2].strRadius, CString(L"800"));
  EXPECT_EQ(dlg->m_geofenceTable[0].strRadius, CString(L"111"));
}

TEST_F(GeofenceUserTest, EnteringTheTabAgainKeepsThePagesStatusLines) {
  ASSERT_NO_FATAL_FAILURE(ConnectAndOpenTheGeofenceTab());
  ASSERT_TRUE(platform::PumpUntil([&] { return Ids().size() == 2; }, kTimeoutMs));
  Page()->AddStatusLine(L"status before");
  std::vector<CString> before;
  for (int i = 0; i < Page()->m_listStatus.GetCount(); ++i) before.push_back(Page()->m_listStatus.GetText(i));
  OpenGeofenceTab();
  ASSERT_TRUE(platform::PumpUntil([&] { return Ids().size() == 2 && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  ASSERT_GE(Page()->m_listStatus.GetCount(), static_cast<int>(before.size()));
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(Page()->m_listStatus.GetText(static_cast<int>(i)), before[i]) << "line " << i << " is kept";
}

// A second session on the same window, with the device now sending another definition: the
// geofence tab of the new pages lists the device's geofences and gives ADD back at once.
TEST_F(GeofenceUserTest, ASecondSessionWithANewDefinitionListsTheGeofencesAndGivesAddBack) {
  struct Case {
    const char* name;
    const char* first;  // the definition of the session before
  };
  const Case cases[] = {{"after a definition without geofences", testsupport::kGeneralPageDefinition},
                        {"after the same definition", kDefinition}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(ConnectAgainAndListTheGeofences());
    Click(dlg, IDC_BTN_DISCONNECT);
    ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_bPortOpen && !dlg->m_bBusy; }, kTimeoutMs));
    server.ServeXmlFile(c.first);
    Connect();
    ASSERT_TRUE(platform::PumpUntil(
        [&] { return dlg->m_pSettingDlg != nullptr && !dlg->m_session.DefinitionAwaited() && dlg->m_tabPages.IsWindowEnabled(); },
        kTimeoutMs));
    Click(dlg, IDC_BTN_DISCONNECT);
    ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_bPortOpen && !dlg->m_bBusy; }, kTimeoutMs));
    ASSERT_NO_FATAL_FAILURE(ConnectAgainAndListTheGeofences());
    // The list came from the device (not the read's deadline): ADD takes clicks.
    EXPECT_TRUE(Page()->GetDlgItem(IDC_GEOFENCE_ADD)->IsWindowEnabled());
    Click(dlg, IDC_BTN_DISCONNECT);
    ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_bPortOpen && !dlg->m_bBusy; }, kTimeoutMs));
  }
}


TEST_F(GeofenceUserTest, ARadiusHoldingMarkupShowsOnTheMapAsText) {
  // A device whose list gives markup as a radius.
  const char* markup = "<img/src=x/onerror=document.title=1>";
  geo.Put(Geofence(2, 1, 1, "37.57", "126.99", markup, ";70"));
  dlg->m_strModuleDir = platform::GetCurrentFolder() + L"/";
  ASSERT_NO_FATAL_FAILURE(ConnectAndOpenTheGeofenceTab());
  ASSERT_TRUE(platform::PumpUntil([&] { return Ids().size() == 3; }, kTimeoutMs));
  EXPECT_EQ(Page()->m_list.GetItemText(1, 3), CString::FromUtf8(markup)) << "the list shows the device's text";

  // EDIT shows it in the circle's window, ALL VIEW in its hover text: as text, running nothing.
  SelectRow(L"2");
  Click(Page(), IDC_GEOFENCE_EDIT);
  ASSERT_TRUE(Page()->m_pDetailDlg->IsWindowVisible());
  CMapDialog* map = NextToMap();
  ASSERT_NE(map, nullptr);
  const CString shownText = L"Radius is: [" + CString::FromUtf8(markup) + L"m]";
  testsupport::MapPageState state = testsupport::InspectMapPage(*map);
  EXPECT_GE(state.shown.Find(shownText), 0) << state.shown.ToUtf8();
  Click(map, IDC_MAP_ALLVIEW);
  ASSERT_TRUE(map != nullptr && map->IsWindowVisible()) << "ALL VIEW keeps the map step";
  state = testsupport::InspectMapPage(*map);
  EXPECT_GE(state.shown.Find(L"GEO ID: [2] " + shownText), 0) << state.shown.ToUtf8();
  EXPECT_EQ(state.title, CString(L"Geo Fense Setting"));
  EXPECT_EQ(state.handlers, std::vector<CString>{});
  EXPECT_EQ(state.strayElements, std::vector<CString>{});

  // SEND of the unchanged geofence: its radius is no number, so nothing goes to the device.
  const size_t writes = WritesNow();
  map->CallScript(L"ViewDrawCircle", {L"37.57", L"126.99", CString::FromUtf8(markup)});
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  Click(map, IDOK);
  ASSERT_FALSE(platform::ModalService::Instance().Records().empty());
  EXPECT_EQ(platform::ModalService::Instance().Records().back().text, CString(L"Cannot Find Coordinate"));
  EXPECT_EQ(WritesNow(), writes);
  EXPECT_EQ(testsupport::InspectMapPage(*map).title, CString(L"Geo Fense Setting"));
  Click(map, IDCANCEL);
  EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
}

// Records, on the map page, every call of the page functions the program makes and every window
// the page would open; calls() gives them as JSON, a list of [name, arguments...].
constexpr const char kCallRecorder[] = R"JS(
(function () {
  if (window.recordedCalls) { window.recordedCalls = []; return; }
  window.recordedCalls = [];
  ['MoveMap', 'ViewDrawCircle', 'AllViewDrawCircle', 'open'].forEach(function (n) {
    var f = window[n];
    window[n] = function () {
      window.recordedCalls.push([n].concat(Array.prototype.slice.call(arguments)));
      return n === 'open' ? null : f.apply(this, arguments);
    };
  });
  window.calls = function () { return JSON.stringify(window.recordedCalls); };
})();
)JS";

TEST_F(GeofenceUserTest, DeviceTextsReachTheMapFunctionsAsOneTextEach) {
  // Texts that a call text would cut into pieces or read as a function of its own.
  const std::string lat = "javascript:open(https://attacker.example/,_self)";
  const std::string lng = "1,2)('\"x\"";
  const std::string radius = "'300', javascript:alert(1)";
  const std::string homeLat = "javascript:open(https://attacker.example/home,_self)";
  const std::string homeLng = "(2,'3')";
  geo.Put(Geofence(2, 1, 1, lat.c_str(), lng.c_str(), radius.c_str(), ";70"));
  // The definition gives the map's home position.
  std::string definition = kDefinition;
  const std::string attrs = " lat=\"javascript:open(https://attacker.example/home,_self)\" lng=\"(2,'3')\"";
  definition.insert(definition.find(" V=\"1\"") + 6, attrs);
  ASSERT_NO_FATAL_FAILURE(ConnectAndOpenTheGeofenceTab(definition));
  ASSERT_TRUE(platform::PumpUntil([&] { return Ids().size() == 3; }, kTimeoutMs));
  ASSERT_EQ(dlg->m_deviceInfo.strLat, CString::FromUtf8(homeLat));

  // The map is made at the first NEXT; from then on the page records the program's calls.
  Click(Page(), IDC_GEOFENCE_ADD);
  CMapDialog* map = NextToMap();
  ASSERT_NE(map, nullptr);
  Click(map, IDCANCEL);
  const QUrl home = map->GetView()->url();
  ASSERT_EQ(home.scheme(), QStringLiteral("qrc"));
  auto record = [&] { testsupport::RunPageScript(*map, QString::fromUtf8(kCallRecorder)); };
  auto calls = [&] { return testsupport::RunPageScript(*map, QStringLiteral("window.calls()")); };
  auto json = [](const std::vector<std::string>& call) {
    QJsonArray a;
    for (const std::string& s : call) a.append(QString::fromStdString(s));
    return CString::FromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact).toStdString());
  };
  struct Step {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> call;
  };
  const Step steps[] = {
      {"ADD, NEXT: the map goes to the home position",
       [&] {
         Click(Page(), IDC_GEOFENCE_ADD);
         NextToMap();
       },
       {"MoveMap", homeLat, homeLng}},
      {"EDIT, NEXT: the geofence is drawn",
       [&] {
         Click(map, IDCANCEL);
         SelectRow(L"2");
         Click(Page(), IDC_GEOFENCE_EDIT);
         NextToMap();
       },
       {"ViewDrawCircle", lat, lng, radius}},
      {"ALL VIEW: every geofence is drawn", [&] { Click(map, IDC_MAP_ALLVIEW); },
       {"AllViewDrawCircle", "2", lat, lng, radius}},
  };
  for (const Step& s : steps) {
    record();
    s.act();
    const CString got = calls();
    EXPECT_GE(got.Find(json(s.call)), 0) << s.name << ": " << got.ToUtf8();
    EXPECT_LT(got.Find(L"[\"open\""), 0) << s.name << ": no window or page was opened";
    EXPECT_EQ(map->GetView()->url(), home) << s.name << ": the map stays on its page";
    EXPECT_EQ(testsupport::InspectMapPage(*map).title, CString(L"Geo Fense Setting")) << s.name;
  }
  Click(map, IDCANCEL);
}

}  // namespace

namespace geofence_test {

TEST(SimulatedGeofences, TheNumberedSetKeepsGeofencesAsElementsOfTheirCodes) {
  devsim::DeviceSimulator sim;
  devsim::GeofenceDevice geo(sim);
  EXPECT_EQ(geo.Answer("AT^PRG;U1;50;27#023C34608749631000C80100"), std::vector<std::string>{"RPR;U1;OK"});
  EXPECT_EQ(geo.Item(50, 27), "023C34608749631000C80100");
  EXPECT_EQ(geo.Answer("AT^REQ;U1;50;27,28"),
            std::vector<std::string>{"RRE;U1;50;27#023C34608749631000C80100;28#NoData"});
  geo.SetWriteError(true);
  EXPECT_EQ(geo.Answer("AT^PRG;U1;91;00#00"), std::vector<std::string>{"RPR;U1;ERROR"});
  EXPECT_EQ(geo.Item(91, 0), "") << "a refused write changes nothing";
  EXPECT_TRUE(geo.Answer("AT^PRG;U1;41;00#01").empty()) << "not a geofence code";
  EXPECT_EQ(geo.Writes().size(), 3u);
}

}  // namespace

namespace geofence_test {

// The numbered-parameter definition: a general tab and the geofence tab (code 50, 50 geofences).
constexpr const char kNumberedDefinition[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<BRELVANO S=\"VR600\" I=\"UNIT1\" P=\"0000\" V=\"7\" D=\";\" R=\"RR\" cmd=\"$%s;%s\" res=\"$PVR;%s\">\n"
    "  <grp id=\"1\" tab_id=\"5\" title=\"General\" hdr=\"GEN\">\n"
    "    <item fid=\"APN\" type=\"edit\" ID=\"0\"/>\n"
    "  </grp>\n"
    "  <grp id=\"6\" tab_id=\"50\" title=\"Geofence\" hdr=\"GEO\" unit=\"0\" min=\"1\" max=\"50\">\n"
    "    <item fid=\"Geo ID\" type=\"combo\" num=\"1\" curr=\"1\"><ele>1</ele></item>\n"
    "    <item fid=\"Latitude\" type=\"edit\"/>\n"
    "    <item fid=\"Longitude\" type=\"edit\"/>\n"
    "    <item fid=\"Radius\" type=\"edit\"/>\n"
    "    <item fid=\"IN\" type=\"combo\" num=\"2\" curr=\"Off\"><ele>Off</ele><ele>On</ele></item>\n"
    "    <item fid=\"OUT\" type=\"combo\" num=\"2\" curr=\"Off\"><ele>Off</ele><ele>On</ele></item>\n"
    "  </grp>\n"
    "</BRELVANO>\n";

// A geofence element as the device holds it: latitude and longitude in millionths of a degree
// (eight hex digits each), the radius (four), the entry and exit alarms (two each).
struct HeldGeofence {
  double latitude = 0.0;
  double longitude = 0.0;
  long radius = -1;
  int in = -1;
  int out = -1;
};
HeldGeofence Held(const std::string& value) {
  HeldGeofence h;
  if (value.size() < 24) return h;
  auto hex = [&](size_t at, size_t n) { return std::stoul(value.substr(at, n), nullptr, 16); };
  h.latitude = static_cast<int32_t>(hex(0, 8)) / 1e6;
  h.longitude = static_cast<int32_t>(hex(8, 8)) / 1e6;
  h.radius = static_cast<long>(hex(16, 4));
  h.in = static_cast<int>(hex(20, 2));
  h.out = static_cast<int>(hex(22, 2));
  return h;
}

class GeofenceNumberedUserTest : public GeofenceUserBase {
 protected:
  void SetUp() override {
    GeofenceUserBase::SetUp();
    UseNumberedDefinition(tracker, kNumberedDefinition);
    geo.PutItem(50, 25, "023D1EC0" "07916890" "012C" "01" "00");  // 1: 37.56, 126.97, 300 m, entry alarm
    geo.PutItem(50, 27, "023CF7B0" "07911A70" "0320" "00" "01");  // 3: 37.55, 126.95, 800 m, exit alarm
  }
};

TEST_F(GeofenceNumberedUserTest, ReadAddEditAndDeleteGeofencesOnTheDevice) {
  Connect();
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_session.ReadAllDone() && dlg->m_nTabCount > 0 && Page() != nullptr; }, kTimeoutMs))
      << "the definition is loaded and read";

  // READ: the tab lists the device's geofences, positions decoded from their fixed-width fields.
  OpenGeofenceTab();
  ASSERT_TRUE(platform::PumpUntil([&] { return Ids().size() == 2; }, kTimeoutMs));
  EXPECT_EQ(Ids(), (std::vector<CString>{L"1", L"3"}));
  EXPECT_EQ(Page()->m_list.GetItemText(0, 1), CString(L"37.560000"));
  EXPECT_EQ(Page()->m_list.GetItemText(1, 2), CString(L"126.950000"));
  EXPECT_EQ(Page()->m_list.GetItemText(1, 3), CString(L"800"));
  EXPECT_EQ(dlg->m_geofenceTable[2].strRadius, CString(L"800")) << "the main window keeps them too";

  // ADD geofence 2 with its entry alarm, drawn on the map, and SEND.
  Click(Page(), IDC_GEOFENCE_ADD);
  ASSERT_TRUE(Page()->m_pDetailDlg->IsWindowVisible());
  auto* geoId = dynamic_cast<CComboBox*>(Param(L"Geo ID")->pValueWnd);
  ASSERT_NE(geoId, nullptr);
  EXPECT_EQ(geoId->GetLBText(geoId->GetCurSel()), CString(L"2"));
  auto* in = dynamic_cast<CComboBox*>(Param(L"IN")->pValueWnd);
  ASSERT_NE(in, nullptr);
  in->SetCurSel(1);
  CMapDialog* map = NextToMap();
  ASSERT_NE(map, nullptr);
  AllViewPicture(map, "geofence_allview_numbered.png");
  const CString drawn = DrawCircle(map, 100, map->CallScript(L"getGeoPos"));
  const CString radius = GUI_Base::GetField(drawn, 3, L';');
  EXPECT_NEAR(_wtoi(radius), 100 * kMetresPerPixel, 5 * kMetresPerPixel);
  Click(map, IDOK);
  ASSERT_TRUE(platform::PumpUntil([&] { return Ids().size() == 3; }, kTimeoutMs)) << "the acknowledged geofence is listed";
  EXPECT_EQ(geo.Writes().back().rfind("PRG;123456789012345;50;26#", 0), 0u) << geo.Writes().back();
  const HeldGeofence added = Held(geo.Item(50, 26));
  EXPECT_NEAR(added.latitude, _wtof(GUI_Base::GetField(drawn, 1, L';')), 1e-6);
  EXPECT_NEAR(added.longitude, _wtof(GUI_Base::GetField(drawn, 2, L';')), 1e-6);
  EXPECT_EQ(added.radius, _wtoi(radius));
  EXPECT_EQ(added.in, 1);
  EXPECT_EQ(added.out, 0);
  EXPECT_TRUE(dlg->m_tabPages.IsWindowEnabled()) << "the tab strip is given back";

  // EDIT geofence 1: the user moves the rim; the device holds the new radius at the same centre.
  SelectRow(L"1");
  Click(Page(), IDC_GEOFENCE_EDIT);
  ASSERT_TRUE(Page()->m_pDetailDlg->IsWindowVisible());
  ASSERT_EQ(NextToMap(), map);
  const CString shown = map->CallScript(L"getGeoPos");
  EXPECT_EQ(GUI_Base::GetField(shown, 3, L';'), CString(L"300"));
  const CString moved = testsupport::ClickUntilChanged(*map, Qt::RightButton, 60, 0, shown);
  const CString newRadius = GUI_Base::GetField(moved, 3, L';');
  ASSERT_NE(newRadius, CString(L"300")) << "the rim moved";
  Click(map, IDOK);
  ASSERT_TRUE(platform::PumpUntil([&] { return Page()->m_list.GetItemText(0, 3) == newRadius; }, kTimeoutMs));
  const HeldGeofence edited = Held(geo.Item(50, 25));
  EXPECT_EQ(edited.radius, _wtoi(newRadius));
  EXPECT_NEAR(edited.latitude, 37.56, 1e-6);
  EXPECT_EQ(edited.in, 1);

  // DELETE refused by the device: the table stays as it was.
  geo.SetWriteError(true);
  dlg->m_session.ForgetRefusal();
  SelectRow(L"3");
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  Click(Page(), IDC_GEOFENCE_DELETE);
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_session.ReplyRefused(); }, kTimeoutMs)) << "the refusal arrived";
  EXPECT_EQ(geo.Writes().back().rfind("PRG;123456789012345;50;27#", 0), 0u) << geo.Writes().back();
  EXPECT_EQ(Ids(), (std::vector<CString>{L"1", L"2", L"3"}));
  EXPECT_EQ(Held(geo.Item(50, 27)).out, 1);

  // DELETE acknowledged: the row goes, the device's element has no alarm left.
  geo.SetWriteError(false);
  SelectRow(L"3");
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  Click(Page(), IDC_GEOFENCE_DELETE);
  ASSERT_TRUE(platform::PumpUntil([&] { return Ids().size() == 2; }, kTimeoutMs));
  EXPECT_EQ(Ids(), (std::vector<CString>{L"1", L"2"}));
  const HeldGeofence removed = Held(geo.Item(50, 27));
  EXPECT_EQ(removed.in, 0);
  EXPECT_EQ(removed.out, 0);
}

}  // namespace

namespace geofence_test {

// A further value of a numbered geofence (Speed, in millionths of its eight-digit signed field),
// typed in step 1 of EDIT: one that field would cut, or that is no number, is refused at NEXT
// naming the parameter, and nothing is written; a whole one reaches the device as typed.
class GeofenceExtraUserTest : public GeofenceUserBase {
 protected:
  void SetUp() override {
    GeofenceUserBase::SetUp();
    std::string definition = kNumberedDefinition;
    const std::string out = "<item fid=\"OUT\"";
    definition.insert(definition.find("\n", definition.find(out)) + 1, "    <item fid=\"Speed\" type=\"edit_number\"/>\n");
    UseNumberedDefinition(tracker, definition.c_str());
    geo.PutItem(50, 25, "023D1EC0" "07916890" "012C" "01" "00" "00000000");
  }
};

TEST_F(GeofenceExtraUserTest, AFurtherValueIsWrittenWholeOrRefusedByName) {
  Connect();
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_session.ReadAllDone() && dlg->m_nTabCount > 0 && Page() != nullptr; }, kTimeoutMs));
  OpenGeofenceTab();
  ASSERT_TRUE(platform::PumpUntil([&] { return Ids().size() == 1; }, kTimeoutMs));
  SelectRow(L"1");
  Click(Page(), IDC_GEOFENCE_EDIT);
  ASSERT_TRUE(Page()->m_pDetailDlg->IsWindowVisible());
  CWnd* speed = Param(L"Speed")->pValueWnd;
  ASSERT_NE(speed, nullptr);
  const size_t writes = WritesNow();
  const struct {
    const char* name;
    const wchar_t* typed;
    const wchar_t* told;
  } refused[] = {
      {"a fraction the field would cut", L"2.1234567", L"The value of \"Speed\" has more than 6 decimals: nothing was sent."},
      {"beyond the field", L"2147.483648",
       L"The value of \"Speed\" is not from -2147.483647 to 2147.483647: nothing was sent."},
      {"a 0x prefix", L"0x1F", L"The value of \"Speed\" is not a number: nothing was sent."},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    ASSERT_NO_FATAL_FAILURE(ExpectRefusedAtNext(speed, r.typed, r.told));
  }
  speed->SetWindowText(L"2,123456");
  CMapDialog* map = NextToMap();
  ASSERT_NE(map, nullptr);
  Click(map, IDOK);
  ASSERT_TRUE(platform::PumpUntil([&] { return WritesNow() > writes && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  EXPECT_EQ(geo.Item(50, 25).substr(24), "002066C0") << geo.Item(50, 25) << ": 2123456 millionths";
}

// The session ends while a message box of the geofence page is open (DELETE's question, EDIT's "no
// selected item"): the handler ends with the page, nothing is sent, and the program connects again.
TEST_F(GeofenceUserTest, AQuestionOfThePageEndsWithTheSessionEndedUnderIt) {
  using testsupport::SessionEnd;
  struct Case {
    const char* name;
    int button;
    bool select;
    SessionEnd how;
  };
  const Case cases[] = {
      {"unplug in DELETE's question", IDC_GEOFENCE_DELETE, true, SessionEnd::Unplug},
      {"Disconnect in EDIT's message", IDC_GEOFENCE_EDIT, false, SessionEnd::Disconnect},
  };
  dlg->m_strModuleDir = platform::GetCurrentFolder() + L"/";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(ConnectAgainAndListTheGeofences());
    if (c.select) SelectRow(L"3");
    const size_t writes = WritesNow();
    const HWND page = Page()->GetSafeHwnd();
    platform::ModalService::Instance().ExpectMessageBox(
        IDOK, [this, how = c.how, page] { testsupport::EndSessionUnderPage(how, dlg, sim, page); });
    Click(Page(), c.button);
    EXPECT_EQ(CWnd::FromHandle(page), nullptr) << "the session ended inside the handler";
    EXPECT_EQ(WritesNow(), writes) << "nothing is sent";
  }
}

// Every call into the circle map is a wait: the session ends while the map loads the first time
// (NEXT), inside a later NEXT's page call, and inside SEND's page call once the drawn circle is
// taken. The page goes with its dialogs, nothing is sent, and the program connects again.
TEST_F(GeofenceUserTest, TheSessionEndsInsideACallIntoTheMapPage) {
  using testsupport::SessionEnd;
  enum class Step { FirstLoad, NextAgain, Send };
  struct Case {
    const char* name;
    Step step;
    SessionEnd how;
  };
  const Case cases[] = {
      {"unplug while the map loads the first time", Step::FirstLoad, SessionEnd::Unplug},
      {"Disconnect in a later NEXT's page call", Step::NextAgain, SessionEnd::Disconnect},
      {"Disconnect in SEND's page call", Step::Send, SessionEnd::Disconnect},
      {"unplug in SEND's page call", Step::Send, SessionEnd::Unplug},
  };
  dlg->m_strModuleDir = platform::GetCurrentFolder() + L"/";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(ConnectAgainAndListTheGeofences());
    Click(Page(), IDC_GEOFENCE_ADD);
    CGeoDetailDlg* detail = Page()->m_pDetailDlg;
    ASSERT_TRUE(detail->IsWindowVisible());
    const size_t writes = WritesNow();
    const HWND page = Page()->GetSafeHwnd();
    auto end = [this, how = c.how, page] { testsupport::EndSessionUnderPage(how, dlg, sim, page); };
    if (c.step == Step::FirstLoad) {
      ASSERT_EQ(Page()->m_pMapDlg, nullptr) << "the map is made on first need";
      testsupport::AtNextPump(end);
      Click(detail, IDC_DETAIL_NEXT);
    } else {
      CMapDialog* map = NextToMap();
      ASSERT_NE(map, nullptr);
      if (c.step == Step::NextAgain) {
        Click(map, IDC_MAP_PREV);
        ASSERT_TRUE(detail->IsWindowVisible());
        testsupport::AtNextPump(end);
        Click(detail, IDC_DETAIL_NEXT);
      } else {
        const CString drawn = DrawCircle(map, 100, map->CallScript(L"getGeoPos"));
        const CString lat = GUI_Base::GetField(drawn, 1, L';');
        ASSERT_FALSE(lat.IsEmpty());
        // The session ends once SEND has taken the circle into the record, that is in the page
        // call that follows.
        bool ended = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
          if (ended || map->m_pRecord == nullptr || map->m_pRecord->strLatitude != lat) return;
          ended = true;
          watch.stop();
          end();
        });
        watch.start(0);
        Click(map, IDOK);
        EXPECT_TRUE(ended) << "the session ended inside SEND";
      }
    }
    EXPECT_EQ(CWnd::FromHandle(page), nullptr) << "the session ended inside the page call";
    EXPECT_EQ(WritesNow(), writes) << "nothing is sent";
  }
}

// The circle map's own alert ("Select Origin Point first": a right click before a centre is set) is
// open when the session ends under it: the map goes with the session once the page's alert has
// returned, nothing is sent, and the program connects again.
TEST_F(GeofenceUserTest, TheSessionEndsWhileTheMapsOwnAlertIsOpen) {
  using testsupport::SessionEnd;
  const struct {
    const char* name;
    SessionEnd how;
  } cases[] = {
      {"unplug", SessionEnd::Unplug},
      {"System Start", SessionEnd::SystemStart},
  };
  dlg->m_strModuleDir = platform::GetCurrentFolder() + L"/";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(ConnectAgainAndListTheGeofences());
    Click(Page(), IDC_GEOFENCE_ADD);
    CMapDialog* map = NextToMap();
    ASSERT_NE(map, nullptr);
    const size_t writes = WritesNow();
    const HWND page = Page()->GetSafeHwnd();
    bool ended = false;
    platform::ModalService::Instance().ExpectMessageBox(IDOK, [&, how = c.how] {
      ended = true;
      testsupport::EndSessionUnderPage(how, dlg, sim, page);
    });
    // A view just shown may not take the first click yet.
    for (int attempt = 0; attempt < 20 && !ended; ++attempt) {
      testsupport::ClickMap(*map, Qt::RightButton, 60, 0);
      platform::PumpUntil([&] { return ended; }, 1000);
    }
    ASSERT_TRUE(ended) << "the page's alert came";
    const auto records = platform::ModalService::Instance().Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().text, CString(L"Select Origin Point first"));
    EXPECT_EQ(CWnd::FromHandle(page), nullptr) << "the session ended inside the alert";
    platform::PumpPendingEvents();
    EXPECT_EQ(WritesNow(), writes) << "nothing is sent";
  }
}

}  // namespace

namespace geofence_test {

// The definition is replaced under the two steps of ADD: the device's version reply arrives again
// (a VR835 of firmware 51 or later, which loads its definition anew; its download is held back so
// that the steps meet the freed model, not a new page) with step 1 or the map open, or inside one
// of their waits. Both steps end before the lists go: a Cancel afterwards, or the wait returning,
// walks no freed list (the sanitizer build), nothing is sent and the tab strip is given back.
TEST_F(GeofenceUserTest, ADefinitionReplacedUnderTheStepsOfAddEndsThem) {
  enum class When { StepOneOpen, MapOpen, InNextsMessage, InTheMapsFirstLoad, InSendsPageCall };
  struct Case {
    const char* name;
    When when;
  };
  const Case cases[] = {
      {"version reply with step 1 open, then Cancel", When::StepOneOpen},
      {"version reply with the map open, then Cancel", When::MapOpen},
      {"version reply inside NEXT's message", When::InNextsMessage},
      {"version reply while the map loads the first time", When::InTheMapsFirstLoad},
      {"version reply inside SEND's page call", When::InSendsPageCall},
  };
  dlg->m_strModuleDir = platform::GetCurrentFolder() + L"/";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tracker.SetIgnored("GetXml", false);
    if (dlg->m_bPortOpen) Click(dlg, IDC_BTN_DISCONNECT);
    ASSERT_NO_FATAL_FAILURE(ConnectAgainAndListTheGeofences());
    tracker.SetIgnored("GetXml", true);
    Click(Page(), IDC_GEOFENCE_ADD);
    CGeoDetailDlg* detail = Page()->m_pDetailDlg;
    ASSERT_TRUE(detail->IsWindowVisible());
    const HWND detailWnd = detail->GetSafeHwnd();
    HWND mapWnd = nullptr;
    const size_t writes = WritesNow();
    // The device starts again and gives its version reply to the new session's query: the model of
    // the definition the steps were opened for is gone. (A version line nobody asked for changes nothing.)
    auto replaced = [&] {
      const unsigned model = dlg->m_nModelGeneration;
      ASSERT_TRUE(tracker.SendSystemStart());
      ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_nModelGeneration != model; }, kTimeoutMs))
          << "the version reply reset the definition";
    };
    switch (c.when) {
      case When::StepOneOpen:
        replaced();
        break;
      case When::MapOpen: {
        CMapDialog* map = NextToMap();
        ASSERT_NE(map, nullptr);
        mapWnd = map->GetSafeHwnd();
        replaced();
        break;
      }
      case When::InNextsMessage: {
        auto* in = dynamic_cast<CComboBox*>(Param(L"IN")->pValueWnd);
        ASSERT_NE(in, nullptr);
        in->SetCurSel(-1);
        platform::ModalService::Instance().ExpectMessageBox(IDOK, replaced);
        Click(detail, IDC_DETAIL_NEXT);
        break;
      }
      case When::InTheMapsFirstLoad:
        ASSERT_EQ(Page()->m_pMapDlg, nullptr) << "the map is made on first need";
        testsupport::AtNextPump(replaced);
        Click(detail, IDC_DETAIL_NEXT);
        break;
      case When::InSendsPageCall: {
        CMapDialog* map = NextToMap();
        ASSERT_NE(map, nullptr);
        mapWnd = map->GetSafeHwnd();
        const CString drawn = DrawCircle(map, 100, map->CallScript(L"getGeoPos"));
        const CString lat = GUI_Base::GetField(drawn, 1, L';');
        ASSERT_FALSE(lat.IsEmpty());
        bool done = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
          if (done || map->m_pRecord == nullptr || map->m_pRecord->strLatitude != lat) return;
          done = true;
          watch.stop();
          replaced();
        });
        watch.start(0);
        Click(map, IDOK);
        EXPECT_TRUE(done) << "the version reply came inside SEND";
        break;
      }
    }
    // The user's Cancel on whichever step still shows.
    if (CWnd::FromHandle(mapWnd) != nullptr && CWnd::FromHandle(mapWnd)->IsWindowVisible())
      Click(CWnd::FromHandle(mapWnd), IDCANCEL);
    if (CWnd::FromHandle(detailWnd) != nullptr && CWnd::FromHandle(detailWnd)->IsWindowVisible())
      Click(CWnd::FromHandle(detailWnd), IDC_DETAIL_CANCEL);
    EXPECT_EQ(CWnd::FromHandle(detailWnd), nullptr) << "step 1 ended with the definition";
    if (mapWnd != nullptr) {
      EXPECT_EQ(CWnd::FromHandle(mapWnd), nullptr) << "the map ended with the definition";
    }
    EXPECT_EQ(WritesNow(), writes) << "nothing is sent";
    EXPECT_TRUE(dlg->m_tabPages.IsWindowEnabled()) << "the tab strip is given back";
  }
  tracker.SetIgnored("GetXml", false);
}

}  // namespace

namespace geofence_test {

// ADD writes over no geofence the device holds: a number in use chosen in step 1 is refused with a
// message and the map is not opened. A geofence the device holds above the definition's limit (10)
// can be edited: its number is offered. Step 1 holds the tab strip against a refusal line from
// outside until it ends.
TEST_F(GeofenceUserTest, AddTakesOnlyFreeNumbersAndEditReachesNumbersAboveTheLimit) {
  geo.Put(Geofence(12, 1, 0, "37.57", "126.99", "200", ";70"));
  ASSERT_NO_FATAL_FAILURE(ConnectAndOpenTheGeofenceTab());
  ASSERT_TRUE(platform::PumpUntil([&] { return Ids().size() == 3 && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  ASSERT_EQ(Ids(), (std::vector<CString>{L"1", L"3", L"12"}));

  // ADD, the user picks 3, which the device holds: refused, named.
  Click(Page(), IDC_GEOFENCE_ADD);
  CGeoDetailDlg* detail = Page()->m_pDetailDlg;
  ASSERT_TRUE(detail->IsWindowVisible());
  auto* geoId = dynamic_cast<CComboBox*>(Param(L"Geo ID")->pValueWnd);
  ASSERT_NE(geoId, nullptr);
  dynamic_cast<CComboBox*>(Param(L"IN")->pValueWnd)->SetCurSel(1);
  dynamic_cast<CComboBox*>(Param(L"OUT")->pValueWnd)->SetCurSel(0);
  Param(L"Speed")->pValueWnd->SetWindowText(L"45");

  // A refusal line from outside does not give the strip back under step 1.
  const int before = dlg->m_listLog.GetCount();
  ASSERT_TRUE(sim.Send("ERROR\r\n"));
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_listLog.GetCount() > before; }, kTimeoutMs));
  EXPECT_FALSE(dlg->m_tabPages.IsWindowEnabled()) << "step 1 keeps the strip";

  geoId->SetCurSel(2);
  platform::ModalService::Instance().ClearRecords();
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  Click(detail, IDC_DETAIL_NEXT);
  const std::vector<platform::ModalRecord> boxes = platform::ModalService::Instance().Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.Find(L"Geo ID 3 is in use"), -1) << boxes[0].text.ToUtf8();
  EXPECT_TRUE(Page()->m_pMapDlg == nullptr || !Page()->m_pMapDlg->IsWindowVisible()) << "no map for a number in use";
  EXPECT_TRUE(detail->IsWindowVisible());
  Click(detail, IDC_DETAIL_CANCEL);
  EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() == TRUE; }, kTimeoutMs));
  EXPECT_EQ(geo.Get(3).radius, "800") << "the device's geofence 3 is untouched";

  // EDIT of geofence 12: its number is shown and NEXT opens the map.
  SelectRow(L"12");
  Click(Page(), IDC_GEOFENCE_EDIT);
  ASSERT_TRUE(detail->IsWindowVisible());
  geoId = dynamic_cast<CComboBox*>(Param(L"Geo ID")->pValueWnd);
  ASSERT_NE(geoId, nullptr);
  ASSERT_GE(geoId->GetCurSel(), 0) << "the number above the limit is offered";
  EXPECT_EQ(geoId->GetLBText(geoId->GetCurSel()), CString(L"12"));
  CMapDialog* map = NextToMap();
  ASSERT_NE(map, nullptr);
  // SEND: the write holds the strip until the device has answered it.
  const size_t writes = WritesNow();
  Click(map, IDOK);
  EXPECT_FALSE(dlg->m_tabPages.IsWindowEnabled()) << "the write holds the strip";
  ASSERT_TRUE(platform::PumpUntil([&] { return WritesNow() == writes + 1; }, kTimeoutMs));
  EXPECT_EQ(geo.Writes().back().substr(0, 10), "$TCGF;12;1");
  EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() == TRUE; }, kTimeoutMs))
      << "the answer gives the strip back";
  EXPECT_FALSE(dlg->TabLockHeld());
}

}  // namespace

namespace geofence_test {

// A geofence write of the numbered set holds the tab strip until the device answers it: its answer
// names no code, and is taken as the geofence write's only while the geofence tab is the one shown.
// A line from outside (another code's refusal, a refusal naming no code, a bare "RES") gave the
// strip back; the user chose another tab, and the device's acknowledgement went to that tab: the
// geofence the device now holds was never listed. Each line arrives while the write's answer is still out.
TEST_F(GeofenceNumberedUserTest, AGeofenceWriteKeepsTheTabStripUntilTheDeviceAnswersIt) {
  struct Case {
    const char* name;
    int id;               // the geofence added
    const char* outside;  // a line from outside before the answer ("" for none)
  } cases[] = {
      {"answered at once", 2, ""},
      {"another code's refusal first", 4, "RPR;123456789012345;18;ERROR"},
      {"a status line first", 5, "RES"},
      {"a refusal naming no code first", 6, "ERROR"},
      {"a lock from outside first", 7, "COMMAND LOCKED"},
  };
  Connect();
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_session.ReadAllDone() && dlg->m_nTabCount > 0 && Page() != nullptr; }, kTimeoutMs));
  int other = -1;
  for (int i = 0; i < dlg->m_nTabCount && other < 0; ++i)
    if (dlg->m_tabInfo[i].nType != TAB_TYPE_GEOFENCE) other = i;
  ASSERT_GE(other, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenGeofenceTab();
    ASSERT_TRUE(platform::PumpUntil([&] { return Ids().size() >= 2 && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
    ASSERT_EQ(dlg->m_geofenceTable[c.id - 1].nId, 0);

    // ADD the geofence, drawn on the map; the device takes the line and does not answer yet.
    Click(Page(), IDC_GEOFENCE_ADD);
    ASSERT_TRUE(Page()->m_pDetailDlg->IsWindowVisible());
    auto* geoId = dynamic_cast<CComboBox*>(Param(L"Geo ID")->pValueWnd);
    ASSERT_NE(geoId, nullptr);
    geoId->SetCurSel(c.id - 1);
    ASSERT_EQ(geoId->GetLBText(c.id - 1), CString(std::to_wstring(c.id).c_str()));
    dynamic_cast<CComboBox*>(Param(L"IN")->pValueWnd)->SetCurSel(1);
    CMapDialog* map = NextToMap();
    ASSERT_NE(map, nullptr);
    DrawCircle(map, 100, map->CallScript(L"getGeoPos"));
    sim.SetSilent(true);
    const size_t received = sim.ReceivedLines().size();
    Click(map, IDOK);
    ASSERT_TRUE(platform::PumpUntil([&] { return sim.ReceivedLines().size() > received && sim.Settled(); }, kTimeoutMs));
    EXPECT_NE(sim.ReceivedLines().back().find(";50;" + std::to_string(24 + c.id) + "#"), std::string::npos)
        << sim.ReceivedLines().back();
    sim.SetSilent(false);
    EXPECT_FALSE(dlg->m_tabPages.IsWindowEnabled()) << "the write holds the strip";

    if (*c.outside != '\0') {
      const int before = dlg->m_listLog.GetCount();
      ASSERT_TRUE(sim.Send(std::string(c.outside) + "\r\n"));
      ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_listLog.GetCount() > before; }, kTimeoutMs))
          << "the line was taken";
    }
    // The user picks another tab, when the strip lets them.
    if (dlg->m_tabPages.IsWindowEnabled()) {
      dlg->m_tabPages.SetCurSel(other);
      dlg->OnTabSelChange(nullptr, nullptr);
    }
    ASSERT_TRUE(sim.Send("RPR;123456789012345;OK\r\n"));
    EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_geofenceTable[c.id - 1].nId == c.id; }, kTimeoutMs))
        << "the acknowledged geofence is kept";
    EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() == TRUE; }, kTimeoutMs))
        << "the answer gives the strip back";
    EXPECT_FALSE(dlg->TabLockHeld());
  }
}

}  // namespace

namespace geofence_test {

// Two geofences of the numbered set written before the device answers the first: the answer names
// no geofence and is the oldest write's, so each is stored with its own values. The page kept one
// pending record: the first answer stored the second geofence, and the first was never listed. A
// refused first write leaves its geofence out and the second answer still stores the second.
TEST_F(GeofenceNumberedUserTest, EachGeofenceAnswerStoresTheGeofenceOfItsOwnWrite) {
  struct Case {
    const char* name;
    const char* firstAnswer;
    int first, second;  // the geofences added
    bool firstStored;
  } cases[] = {
      {"both acknowledged", "RPR;123456789012345;OK", 2, 4, true},
      {"the first refused", "RPR;123456789012345;ERROR", 5, 6, false},
  };
  Connect();
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_session.ReadAllDone() && dlg->m_nTabCount > 0 && Page() != nullptr; }, kTimeoutMs));
  OpenGeofenceTab();
  ASSERT_TRUE(platform::PumpUntil([&] { return Ids().size() >= 2 && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim.SetSilent(true);
    const size_t received = sim.ReceivedLines().size();
    std::vector<CString> radii;
    for (int id : {c.first, c.second}) {
      ASSERT_NO_FATAL_FAILURE(AddWithItsEntryAlarm(id));
      CMapDialog* map = NextToMap();
      ASSERT_NE(map, nullptr);
      const CString drawn = DrawCircle(map, id == c.first ? 60 : 120, map->CallScript(L"getGeoPos"));
      radii.push_back(GUI_Base::GetField(drawn, 3, L';'));
      Click(map, IDOK);
    }
    ASSERT_NE(radii[0], radii[1]);
    ASSERT_TRUE(platform::PumpUntil([&] { return sim.ReceivedLines().size() >= received + 2 && sim.Settled(); }, kTimeoutMs));
    sim.SetSilent(false);
    EXPECT_EQ(dlg->m_geofenceTable[c.first - 1].nId, 0) << "nothing stored before an answer";

    ASSERT_TRUE(sim.Send(std::string(c.firstAnswer) + "\r\n"));
    ASSERT_TRUE(sim.Send("RPR;123456789012345;OK\r\n"));
    ASSERT_TRUE(platform::PumpUntil(
        [&] { return dlg->m_geofenceTable[c.second - 1].nId == c.second && !Page()->HasPendingRecord(); }, kTimeoutMs))
        << "the second geofence is stored";
    EXPECT_EQ(dlg->m_geofenceTable[c.second - 1].strRadius, radii[1]);
    EXPECT_EQ(Page()->m_pRecords[c.second - 1].strRadius, radii[1]);
    if (c.firstStored) {
      EXPECT_EQ(dlg->m_geofenceTable[c.first - 1].nId, c.first);
      EXPECT_EQ(dlg->m_geofenceTable[c.first - 1].strRadius, radii[0]);
      EXPECT_EQ(Page()->m_pRecords[c.first - 1].strRadius, radii[0]);
    } else {
      EXPECT_EQ(dlg->m_geofenceTable[c.first - 1].nId, 0) << "the refused geofence is not stored";
      EXPECT_EQ(Page()->m_pRecords[c.first - 1].bUsed, 0);
      EXPECT_TRUE(LogHas(L"Geofence 5 was not written: the device refused it."));
    }
    EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() == TRUE; }, kTimeoutMs));
  }
}

}  // namespace

namespace geofence_test {

// Two geofences of the numbered set written before the device answers, the second's line refused
// by the port: the refused line takes its own geofence off the writes awaited, naming it as not
// written, and the device's answer to the first stores the first with its own values. The refused
// line took the oldest record off, and the first answer stored the second geofence.
TEST_F(GeofenceNumberedUserTest, ALineThePortRefusesDropsOnlyItsOwnGeofence) {
  Connect();
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_session.ReadAllDone() && dlg->m_nTabCount > 0 && Page() != nullptr; }, kTimeoutMs));
  OpenGeofenceTab();
  ASSERT_TRUE(platform::PumpUntil([&] { return Ids().size() >= 2 && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  testsupport::RefusingLink link;
  link.Attach(dlg->m_session);
  // Geofence 6 is element 30 of code 50.
  link.m_refuses = [](const CString& text) { return text.Find(L";50;30#") >= 0; };
  sim.SetSilent(true);
  const size_t received = sim.ReceivedLines().size();
  std::vector<CString> radii;
  for (int id : {5, 6}) {
    ASSERT_NO_FATAL_FAILURE(AddWithItsEntryAlarm(id));
    CMapDialog* map = NextToMap();
    ASSERT_NE(map, nullptr);
    const CString drawn = DrawCircle(map, id == 5 ? 60 : 120, map->CallScript(L"getGeoPos"));
    radii.push_back(GUI_Base::GetField(drawn, 3, L';'));
    Click(map, IDOK);
  }
  ASSERT_NE(radii[0], radii[1]);
  ASSERT_TRUE(platform::PumpUntil(
      [&] { return link.m_refused == 1 && sim.ReceivedLines().size() >= received + 1 && sim.Settled() && LogHas(L"not sent"); },
      kTimeoutMs))
      << "the first line went out, the second was refused";
  sim.SetSilent(false);

  ASSERT_TRUE(sim.Send("RPR;123456789012345;OK\r\n"));
  EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_geofenceTable[4].nId == 5 && !Page()->HasPendingRecord(); }, kTimeoutMs))
      << "the first geofence is stored";
  EXPECT_EQ(dlg->m_geofenceTable[4].strRadius, radii[0]);
  EXPECT_EQ(Page()->m_pRecords[4].strRadius, radii[0]);
  EXPECT_EQ(dlg->m_geofenceTable[5].nId, 0) << "the refused geofence is not stored";
  EXPECT_EQ(Page()->m_pRecords[5].bUsed, 0);
  EXPECT_TRUE(LogHas(L"Geofence 6 was not written: its line was not sent."));
  EXPECT_FALSE(LogHas(L"Geofence 5 was not written"));
  EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() == TRUE; }, kTimeoutMs));
}

}  // namespace geofence_test

namespace geofence_test {

// Step 1 knows the geofence's fields by the definition's own names, whatever the interface shows:
// in Portuguese, whose dictionary gives the entry and exit alarms one word and the speed the word
// of the active flag, EDIT shows each alarm and the speed as read and writes each where it belongs.
TEST_F(GeofenceUserTest, StepOneKnowsItsFieldsByTheirOwnNamesInPortuguese) {
  m_folder.Write("Document/POR_LANG.txt", "IN=Alarme\nOUT=Alarme\nSpeed=Activo\nActive=Activo\n");
  m_dlg.reset();
  dlg = Open(22);
  ASSERT_NE(dlg, nullptr);
  dlg->m_strModuleDir = platform::GetCurrentFolder() + L"/";
  ASSERT_NO_FATAL_FAILURE(ConnectAndOpenTheGeofenceTab());
  ASSERT_TRUE(platform::PumpUntil([&] { return Ids().size() == 2 && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  auto own = [&](const wchar_t* fid) -> PARAM_INFO* {
    for (POSITION pos = Page()->m_pParams->GetHeadPosition(); pos != nullptr;) {
      auto* p = static_cast<PARAM_INFO*>(Page()->m_pParams->GetNext(pos));
      if (p->strFid == fid) return p;
    }
    return nullptr;
  };
  ASSERT_NE(own(L"OUT"), nullptr);

  SelectRow(L"1");  // entry alarm on, exit alarm off, speed 50
  Click(Page(), IDC_GEOFENCE_EDIT);
  CGeoDetailDlg* detail = Page()->m_pDetailDlg;
  ASSERT_TRUE(detail->IsWindowVisible());
  auto* in = dynamic_cast<CComboBox*>(own(L"IN")->pValueWnd);
  auto* out = dynamic_cast<CComboBox*>(own(L"OUT")->pValueWnd);
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(in->GetCurSel(), 1);
  EXPECT_EQ(out->GetCurSel(), 0) << "the exit alarm as read";
  ASSERT_NE(own(L"Speed")->pValueWnd, nullptr) << "the speed has its edit";
  EXPECT_EQ(own(L"Speed")->pValueWnd->GetWindowText(), CString(L"50"));
  in->SetCurSel(0);
  out->SetCurSel(1);
  CMapDialog* map = NextToMap();
  ASSERT_NE(map, nullptr);
  const size_t writes = WritesNow();
  Click(map, IDOK);
  ASSERT_TRUE(platform::PumpUntil([&] { return WritesNow() == writes + 1; }, kTimeoutMs));
  EXPECT_EQ(geo.Writes().back(), "$TCGF;1;1;37.56;126.97;300;0;1;50");
  EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() == TRUE; }, kTimeoutMs));
}

// A $-set geofence whose further value is a number (edit_number): step 1 refuses at NEXT, naming the
// parameter, a text that is no number ("0x1F", a wrong base), and nothing is written; a number typed
// with a decimal comma reaches the device as the number.
TEST_F(GeofenceUserTest, AFurtherNumberOfStepOneIsWrittenAsANumberOrRefusedByName) {
  std::string definition = kDefinition;
  const std::string speed = "<item fid=\"Speed\" type=\"edit\"";
  definition.replace(definition.find(speed), speed.size(), "<item fid=\"Speed\" type=\"edit_number\"");
  ASSERT_NO_FATAL_FAILURE(ConnectAndOpenTheGeofenceTab(definition));
  ASSERT_TRUE(platform::PumpUntil([&] { return Ids().size() == 2 && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  SelectRow(L"1");
  Click(Page(), IDC_GEOFENCE_EDIT);
  ASSERT_TRUE(Page()->m_pDetailDlg->IsWindowVisible());
  CWnd* speedEdit = Param(L"Speed")->pValueWnd;
  ASSERT_NE(speedEdit, nullptr);
  const size_t writes = WritesNow();
  for (const wchar_t* typed : {L"0x1F", L"12G4"}) {
    SCOPED_TRACE(CString(typed).ToUtf8());
    ASSERT_NO_FATAL_FAILURE(ExpectRefusedAtNext(speedEdit, typed, L"The value of \"Speed\" is not a number: nothing was sent."));
  }
  speedEdit->SetWindowText(L"12,5");
  CMapDialog* map = NextToMap();
  ASSERT_NE(map, nullptr);
  Click(map, IDOK);
  ASSERT_TRUE(platform::PumpUntil([&] { return WritesNow() == writes + 1; }, kTimeoutMs));
  EXPECT_EQ(geo.Writes().back(), "$TCGF;1;1;37.56;126.97;300;1;0;12.5");
}

// A geofence line is out when the user types a geofence command of other values, and the device
// answers the typed command after the echo's delivery: that answer is the typed command's. The line out stays awaited and
// the table keeps what the device last acknowledged.
TEST_F(GeofenceUserTest, ATypedCommandsAnswerAcknowledgesNoGeofenceLine) {
  sim.AddFirstHandler([&](const std::string& line, devsim::Responder&) {
    return devsim::BareCommandLine(line).compare(0, 6, "$TCGF;") == 0;
  });
  ASSERT_NO_FATAL_FAILURE(ConnectAndOpenTheGeofenceTab());
  ASSERT_TRUE(platform::PumpUntil([&] { return Ids().size() == 2; }, kTimeoutMs));
  const CString kept = dlg->m_geofenceTable[0].strRadius;
  GEOFENCE_INFO edited = dlg->m_geofenceTable[0];
  edited.strRadius = L"999";
  const size_t before = sim.ReceivedLines().size();
  ASSERT_TRUE(Page()->SendRecord(&edited));
  ASSERT_TRUE(platform::PumpUntil([&] { return sim.ReceivedLines().size() > before; }, kTimeoutMs));
  ASSERT_TRUE(dlg->m_awaitedSteps.IsAwaited(CBrelvanoDlg::DeviceStep::GeofenceWrite));
  const char* typed = "$TCGF;5;1;37.50;126.90;300;1;0;10";
  Type(CString(typed));
  auto received = [&] {
    for (const std::string& l : sim.ReceivedLines())
      if (l.find(typed) != std::string::npos) return true;
    return false;
  };
  ASSERT_TRUE(platform::PumpUntil(received, kTimeoutMs));
  // The echo's delivery ends; the answer comes in a delivery of its own.
  ASSERT_TRUE(sim.Send(std::string(typed) + "\r\nSTORED\r\n"));
  ASSERT_TRUE(platform::PumpUntil([&] { return LogHas(L"STORED"); }, kTimeoutMs));
  ASSERT_TRUE(sim.Send("$TCGF;Res;5;1;37.50;126.90;300;1;0;10\r\n"));
  ASSERT_TRUE(platform::PumpUntil([&] { return LogHas(L"$TCGF;Res;5;1;37.50"); }, kTimeoutMs));
  EXPECT_TRUE(dlg->m_awaitedSteps.IsAwaited(CBrelvanoDlg::DeviceStep::GeofenceWrite)) << "the geofence line is not answered";
  EXPECT_EQ(dlg->m_geofenceTable[0].strRadius, kept) << "the table keeps what the device kept";
}

}  // namespace

namespace geofence_test {

// Each geofence operation of the numbered set (step 1 of ADD, its map, the write while the device's
// answer is held back) is met from outside in every way: an ERROR line, the refusal of a command
// the user typed, a click on another tab, and the session's end. A line or a click leaves the tab
// strip off and the operation on its own geofence: it goes on to the device, and the geofence is
// stored under its own number when the device answers; the strip comes back at its end. A bare
// ERROR under the write is the device's refusal of it: the write ends naming the geofence, which is
// not stored. A session's end takes the operation and its lock with it, and nothing is written.
TEST_F(GeofenceNumberedUserTest, AGeofenceOperationKeepsItsGeofenceAndTheTabStripUntilItEnds) {
  using testsupport::Outside;
  enum class Op { StepOne, Map, Write };
  devsim::GeofenceDevice* device = &geo;
  const auto held = testsupport::HeldAnswer::Install(sim, "CMD;123456789012345;99", "RPR;123456789012345;99;ERROR",
                                                     [device](const std::string& line) { return device->Answer(line); });
  int id = 3;
  for (Op op : {Op::StepOne, Op::Map, Op::Write}) {
    for (Outside way : testsupport::AllOutsideWays()) {
      const char* opName = op == Op::StepOne ? "step 1" : op == Op::Map ? "the map" : "the geofence write";
      SCOPED_TRACE(std::string(opName) + ", " + testsupport::OutsideName(way));
      ++id;
      const int element = 24 + id;
      if (!sim.IsRunning()) {
        ASSERT_TRUE(sim.Start()) << sim.LastError();
      }
      ASSERT_TRUE(testsupport::WaitForPortListed(dlg, sim)) << "the port is listed";
      if (dlg->m_bPortOpen) Click(dlg, IDC_BTN_DISCONNECT);
      Connect();
      ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_session.ReadAllDone() && dlg->m_nTabCount > 0 && Page() != nullptr; },
                                      kTimeoutMs));
      OpenGeofenceTab();
      ASSERT_TRUE(platform::PumpUntil([&] { return Ids().size() >= 2 && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));

      // ADD of the row's geofence with its entry alarm; on to the map and its SEND as asked.
      ASSERT_NO_FATAL_FAILURE(AddWithItsEntryAlarm(id));
      const HWND detailWnd = Page()->m_pDetailDlg->GetSafeHwnd();
      HWND mapWnd = nullptr;
      CString radius;
      auto toTheMap = [&] {
        CMapDialog* map = NextToMap();
        ASSERT_NE(map, nullptr);
        mapWnd = map->GetSafeHwnd();
        radius = GUI_Base::GetField(DrawCircle(map, 100, map->CallScript(L"getGeoPos")), 3, L';');
      };
      if (op != Op::StepOne) {
        ASSERT_NO_FATAL_FAILURE(toTheMap());
      }
      if (op == Op::Write) {
        // The device takes the geofence's line and holds back its answer.
        held->HoldNext(";50;" + std::to_string(element) + "#");
        Click(Page()->m_pMapDlg, IDOK);
        ASSERT_TRUE(platform::PumpUntil([&] { return !held->Held().empty(); }, kTimeoutMs)) << "the geofence went out";
      }
      EXPECT_FALSE(dlg->m_tabPages.IsWindowEnabled()) << "the operation holds the strip";
      EXPECT_TRUE(dlg->TabLockHeld());
      const size_t writes = WritesNow();

      if (testsupport::EndsTheSession(way)) {
        const HWND page = Page()->GetSafeHwnd();
        testsupport::EndSessionUnderPage(testsupport::AsSessionEnd(way), dlg, sim, page);
        testsupport::ExpectTheOperationWentWithTheSession(dlg, detailWnd, mapWnd);
        EXPECT_EQ(WritesNow(), writes) << "nothing more was written";
        if (op != Op::Write) {
          EXPECT_EQ(Held(geo.Item(50, element)).in, -1) << "the device holds no geofence " << id;
        }
        if (way == Outside::CloseWindow) {
          ASSERT_NO_FATAL_FAILURE(OpenAgain());
        }
        continue;
      }

      ASSERT_NO_FATAL_FAILURE(testsupport::MeetFromOutside(way, dlg, sim, [&](const CString& c) { Type(c); },
                                                           L"AT^CMD;123456789012345;99",
                                                           L";99;ERROR", TAB_TYPE_GEOFENCE));
      ASSERT_GE(dlg->m_nCurTab, 0);
      EXPECT_EQ(dlg->m_tabInfo[dlg->m_nCurTab].nType, TAB_TYPE_GEOFENCE) << "the geofence page is still shown";
      // A bare "ERROR" or another command's refusal names no write: the write waits for its own answer.
      EXPECT_FALSE(dlg->m_tabPages.IsWindowEnabled()) << "the strip stays off under the operation";
      EXPECT_TRUE(dlg->TabLockHeld());

      // The operation ends itself, into its own geofence.
      switch (op) {
        case Op::StepOne:
          ASSERT_TRUE(Page()->m_pDetailDlg->IsWindowVisible());
          ASSERT_NO_FATAL_FAILURE(toTheMap());
          Click(Page()->m_pMapDlg, IDOK);
          break;
        case Op::Map:
          ASSERT_TRUE(Page()->m_pMapDlg->IsWindowVisible());
          Click(Page()->m_pMapDlg, IDOK);
          break;
        case Op::Write:
          // The device's answer, late.
          ASSERT_TRUE(sim.Send(held->Held().front() + "\r\n"));
          break;
      }
      ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_geofenceTable[id - 1].nId == id; }, kTimeoutMs))
          << "the geofence is stored under its own number";
      EXPECT_EQ(dlg->m_geofenceTable[id - 1].strRadius, radius);
      EXPECT_EQ(Held(geo.Item(50, element)).radius, _wtoi(radius)) << "the device holds it";
      EXPECT_EQ(Held(geo.Item(50, element)).in, 1);
      EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() == TRUE; }, kTimeoutMs))
          << "the strip comes back when the operation ends";
      EXPECT_FALSE(dlg->TabLockHeld());
      EXPECT_FALSE(Page()->HasPendingRecord());
    }
  }
}

}  // namespace
