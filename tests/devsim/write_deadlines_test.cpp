// Every write a user starts in a loaded session, against the simulated tracker on the manual clock:
// at the first, a middle or the last line of each write the device goes silent, answers an error, or
// starts again. The write ends with a message, the window is given back (no wait cursor, a usable
// tab strip, Disconnect works); a device that starts again gets a new session that runs to its end.
// Then Connect works again and the write comes through with a device that answers (the device holds
// what was written).
#include <functional>
#include <string>
#include <vector>

#include "deadlines_fixture.h"
#include "devsim/filereceiver.h"
#include "devsim/geofencedevice.h"
#include "devsim/numbereddevice.h"
#include "devsim/polygondevice.h"
#include "gui/dlg/geofencedlg.h"
#include "gui/dlg/pagemessages.h"
#include "gui/dlg/polydetaildlg.h"
#include "gui/dlg/settingdlg.h"
#include "platform/files.h"
#include "resources/pageresource.h"
#include "resources/settingresource.h"
#include "zone_definitions.h"

namespace write_deadlines_test {

using sessiontest::kMessageWaitMs;
using zonetest::kGeofenceDefinition;
using zonetest::kPolygonDefinition;

// A write a user starts in a loaded session and the line of it where the device fails.
struct WriteStep {
  const char* name;
  std::string command;    // the line as the device receives it (without "AT^"), or its start
  std::string errorLine;  // what the refusing device answers
};

// A road of writes: how its session is reached, how the write starts, what tells of its failure and
// what shows that the device took it.
struct WriteRoad {
  std::function<void()> connect;      // connects and waits until the write can start
  std::function<void()> start;        // the write, as the user starts it
  std::vector<CString> failures;      // a log line holding one of these tells that the write failed
  std::function<bool()> cameThrough;  // the device holds what was written and the write has ended
  std::function<bool()> loaded;       // the session is there again (after a restart)
  std::vector<std::string> lines;     // the marks of the write's lines, of which none may reach a new session
};

class WriteDeadlinesTest : public sessiontest::DeadlinesFixture {
 protected:
  static const char* Way(devsim::Fault fault) {
    return fault == devsim::Fault::Silent ? "silent" : fault == devsim::Fault::Error ? "error" : "restart";
  }
  bool Failed(const WriteRoad& road) const {
    for (const CString& text : road.failures)
      if (LogHas(text)) return true;
    return false;
  }
  void ClickOn(CWnd* wnd, int id) {
    wnd->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(wnd->GetDlgItem(id)->GetSafeHwnd()));
  }

  // No line of the old write reached the device after the new session's ready command.
  void ExpectNoWriteLineAfterRestart(const WriteRoad& road) const {
    int readies = 0;
    for (const std::string& line : sim.ReceivedLines()) {
      if (line.find("$PVRRdy") != std::string::npos) ++readies;
      if (readies < 2) continue;
      for (const std::string& mark : road.lines)
        EXPECT_EQ(line.find(mark), std::string::npos) << "a line of the old write reached the new session: " << line;
    }
  }
  // Each step of the road, each way of failing: the message, the window given back, then the write
  // with a device that answers.
  void RunSteps(const WriteRoad& road, const std::vector<WriteStep>& steps) {
    platform::ModalService& modal = platform::ModalService::Instance();
    for (const WriteStep& step : steps) {
      for (devsim::Fault fault : {devsim::Fault::Silent, devsim::Fault::Error, devsim::Fault::Restart}) {
        SCOPED_TRACE(std::string(step.name) + ", " + Way(fault));
        faults.Clear();
        sim.ClearReceived();
        modal.ClearRecords();
        road.connect();
        if (HasFatalFailure()) return;
        m_dlg->m_listLog.ResetContent();
        faults.Set(step.command, fault, step.errorLine);
        const uint64_t startedAt = Now();
        road.start();
        if (!Drive([&] { return Failed(road); }, 10, kMessageWaitMs)) ADD_FAILURE() << "no message\n" << LogText();
        EXPECT_LE(Now() - startedAt, 30000u) << "within the step's deadline";
        EXPECT_GE(faults.Hits(), 1) << "the write reached the step";
        if (fault == devsim::Fault::Restart) {
          // The device forgot the write: a new session runs the road to its end.
          EXPECT_TRUE(Drive([&] { return ReadyCommands() >= 2 && road.loaded(); }, 10, kMessageWaitMs))
              << "the session starts again\n" << LogText();
          ExpectNoWriteLineAfterRestart(road);
        } else {
          EXPECT_TRUE(m_dlg->m_bPortOpen) << "the session goes on";
        }
        ExpectUsable();
        EXPECT_TRUE(m_dlg->m_btnDisconnect.IsWindowEnabled()) << "the user can end the session";
        if (m_dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);

        // Connect works again, and the write comes through with a device that answers.
        faults.Clear();
        road.connect();
        if (HasFatalFailure()) return;
        m_dlg->m_listLog.ResetContent();
        road.start();
        EXPECT_TRUE(Drive(road.cameThrough, 10, kMessageWaitMs)) << "it comes through again\n" << LogText();
        EXPECT_FALSE(Failed(road)) << LogText();
        ExpectUsable();
        if (m_dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);
      }
    }
  }

  // A $-set tracker that sends this definition.
  void ServeDefinition(const std::string& definition) {
    devsim::TrackerIdentity id;
    id.model = "VR600";
    id.version = "150";
    tracker.SetIdentity(id);
    server.ServeXmlFile(definition);
  }
  bool Ready() const {
    return m_dlg->m_pSettingDlg != nullptr && m_dlg->m_nTabCount > 0 && !m_dlg->m_session.XmlDownloading() &&
           !m_dlg->m_session.DefinitionAwaited() && !m_dlg->m_bBusy && m_dlg->m_tabPages.IsWindowEnabled();
  }
  void ConnectAndWait() {
    Connect();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Drive([&] { return Ready(); }, 10)) << LogText();
  }
};

// ---- The text profile of the numbered-parameter set ----

constexpr const char kNumberedDefinition[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<BRELVANO S=\"VR600\" I=\"UNIT1\" P=\"0000\" V=\"7\" D=\";\" R=\"RR\" cmd=\"$%s;%s\" res=\"$PVR;%s\">\n"
    "  <grp id=\"1\" tab_id=\"5\" title=\"General\" hdr=\"GEN\">\n"
    "    <item fid=\"Interval\" type=\"edit\" ID=\"1\"/>\n"
    "    <item fid=\"Apn\" type=\"edit\" ID=\"4\"/>\n"
    "  </grp>\n"
    "  <grp id=\"1\" tab_id=\"6\" title=\"Report\" hdr=\"RPT\">\n"
    "    <item fid=\"Distance\" type=\"edit\" ID=\"2\"/>\n"
    "  </grp>\n"
    "</BRELVANO>\n";

TEST_F(WriteDeadlinesTest, TheTextProfileChangeEndsWithAMessageOrStartsAgain) {
  devsim::NumberedDevice numbered{sim};
  // The definition has no assignment page: the box that no assignment table was found may come.
  platform::ModalService::Instance().SetUnexpectedHandler([](const platform::ModalRecord& r) {
    if (r.kind != platform::ModalKind::MessageBox || r.text.Find(L"assignment header table") < 0)
      ADD_FAILURE() << "unexpected modal request: " << platform::DescribeModalRecord(r);
  });
  devsim::TrackerIdentity id;
  id.model = "VR600";
  id.version = "7";
  tracker.SetIdentity(id);
  tracker.SetUpProtocol(true);
  ASSERT_TRUE(platform::WriteWholeFile(m_dlg->m_strDocumentDir + L"A_Param_7.xml", kNumberedDefinition));
  const CString path = m_dlg->m_strModuleDir + L"chosen.profile";
  // Each change writes its own distance, so that the device shows which one it took.
  int distance = 100;
  WriteRoad road;
  road.loaded = [&] { return m_dlg->m_session.ReadAllDone() && Ready(); };
  road.connect = [&] {
    Connect();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Drive(road.loaded, 10)) << LogText();
    ++distance;
    ASSERT_TRUE(platform::WriteWholeFile(path, "MODEL=VR600\r\nVERSION=7\r\nGEN,PRG;;05;01#30;04#apn.net\r\nRPT,PRG;;06;02#" +
                                                   std::to_string(distance) + "\r\n"));
  };
  road.start = [&] { m_dlg->PostMessage(WM_CHANGE_TEXT_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString())); };
  road.failures = {m_dlg->m_language.LoadString(1006), L"Error: the device"};
  road.lines = {"PRG;", "$PVRPRF"};
  road.cameThrough = [&] {
    return numbered.Value(6, 2) == std::to_string(distance) && !m_dlg->m_bProfileWriting &&
           LogHas(m_dlg->m_language.LoadString(1007));
  };
  RunSteps(road, {{"text profile: the first line", "PRG;;05", "RPR;123456789012345;05;ERROR"},
                  {"text profile: the last line", "PRG;;06", "RPR;123456789012345;06;ERROR"}});
}

// ---- The polygon zone write of the $-command set ----

TEST_F(WriteDeadlinesTest, ThePolygonZoneWriteEndsWithAMessageOrStartsAgain) {
  devsim::PolygonDevice poly{sim};
  ServeDefinition(kPolygonDefinition);
  // Seven points: the settings packet (1), two point packets (2, 3) and the end packet (4).
  CString points;
  std::vector<std::pair<std::string, std::string>> expected;
  for (int p = 1; p <= 7; ++p) {
    CString point;
    point.Format(L"127.%02d@35.%02d@\n", p, p);
    points += point;
    expected.push_back({"127." + std::string(p < 10 ? "0" : "") + std::to_string(p),
                        "35." + std::string(p < 10 ? "0" : "") + std::to_string(p)});
  }
  auto page = [&] { return m_dlg->m_pSettingDlg; };
  WriteRoad road;
  road.loaded = [&] { return Ready(); };
  road.connect = [&] {
    devsim::SimPolygonZone empty;
    empty.index = 2;
    poly.Put(empty);
    ConnectAndWait();
    if (HasFatalFailure()) return;
    const int polygon = TabTitled(L"Polygon");
    ASSERT_GE(polygon, 0);
    SelectTab(polygon);
    ASSERT_TRUE(Drive([&] { return m_dlg->m_session.ZoneListDone() && m_dlg->m_tabPages.IsWindowEnabled(); }, 10)) << LogText();
  };
  road.start = [&] {
    // ADD, and the zone as the map's SEND hands it over (the map's SEND holds the tab strip).
    ClickOn(page(), IDC_SETTING_POLYGON_ADD);
    page()->EnableMainTabControl(FALSE);
    POLYGON_INFO zone = m_dlg->m_pPolygonTable[1];
    zone.nIndex = 2;
    zone.bActive = 1;
    zone.strRole11 = L"Yard";
    page()->SubmitPolygon(points, L"7", zone);
    if (page()->m_pPolyDetailDlg != nullptr) page()->m_pPolyDetailDlg->SendMessage(WM_CLOSE, 0, 0);
  };
  road.failures = {L"Polygon zone 2 was not written", L"Error: the device"};
  road.lines = {"PLG;"};
  road.cameThrough = [&] {
    return poly.Get(2).points == expected && !m_dlg->m_polygonWrite.IsActive() && m_dlg->m_tabPages.IsWindowEnabled();
  };
  RunSteps(road, {{"polygon zone: the settings packet", "$TPLG;1;", "$TPLG;Res;01;OK-Error;1"},
                  {"polygon zone: a point packet", "$TPLG;2;", "$TPLG;Res;01;OK-Error;2"},
                  {"polygon zone: the end packet", "$TPLG;4;", "$TPLG;Res;01;OK-Error;4"}});
}

// ---- The circular geofence write of the $-command set ----

TEST_F(WriteDeadlinesTest, TheGeofenceWriteEndsWithAMessageOrStartsAgain) {
  devsim::GeofenceDevice geo{sim};
  ServeDefinition(kGeofenceDefinition);
  auto page = [&] { return m_dlg->m_pGeofenceDlg; };
  int radius = 300;
  auto rows = [&] { return page() != nullptr ? page()->m_list.GetItemCount() : -1; };
  // Connects with geofences 1 and 10 on the device and lists them on the geofence tab.
  auto connect = [&] {
    for (int id : {1, 10}) {
      devsim::SimGeofence g;
      g.id = id;
      g.used = 1;
      g.latitude = "37.56";
      g.longitude = "126.97";
      g.radius = "300";
      g.extra = ";50";
      geo.Put(g);
    }
    ConnectAndWait();
    if (HasFatalFailure()) return;
    const int tab = TabTitled(L"Geofence");
    ASSERT_GE(tab, 0);
    SelectTab(tab);
    ASSERT_TRUE(Drive([&] { return rows() == 2 && m_dlg->m_tabPages.IsWindowEnabled() && !m_dlg->m_bBusy; }, 10))
        << LogText();
    ++radius;
  };
  // The last geofence of the table gets a new radius, as the map's SEND of EDIT hands it over.
  WriteRoad edit;
  edit.loaded = [&] { return Ready(); };
  edit.connect = connect;
  edit.start = [&] {
    GEOFENCE_INFO rec = page()->m_pRecords[9];
    rec.strRadius = CString::FromUtf8(std::to_string(radius));
    page()->SendRecord(&rec);
  };
  edit.failures = {L"Geofence 10 was not written", L"Error: the device"};
  edit.lines = {"CGF;"};
  edit.cameThrough = [&] {
    return geo.Get(10).radius == std::to_string(radius) && page() != nullptr &&
           page()->m_list.GetItemText(1, 3) == CString::FromUtf8(std::to_string(radius));
  };
  RunSteps(edit, {{"geofence: the last one edited", "$TCGF;10;", "$T;RES;CGF;ERROR"}});

  // DELETE of the first geofence of the table.
  WriteRoad remove = edit;
  remove.start = [&] {
    for (int i = 0; i < page()->m_list.GetItemCount(); ++i) {
      if (page()->m_list.GetItemText(i, 0) != L"1") continue;
      page()->m_list.SetItemState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      page()->m_list.SetSelectionMark(i);
    }
    platform::ModalService::Instance().ExpectMessageBox(IDOK);
    ClickOn(page(), IDC_GEOFENCE_DELETE);
  };
  remove.failures = {L"Geofence 1 was not written", L"Error: the device"};
  remove.cameThrough = [&] { return geo.Get(1).used == 0 && rows() == 1; };
  RunSteps(remove, {{"geofence: the first one deleted", "$TCGF;1;", "$T;RES;CGF;ERROR"}});
}

// ---- The file download into the device ----

constexpr const char kFileDefinition[] =
    "<brelvano S=\"$T\" D=\";\" cmd=\"SHDC\" res=\"SDRDH\" V=\"1\">"
    "<grp id=\"37\" title=\"Firmware\" hdr=\"FWD\"><item fid=\"Main\" type=\"file_edit\"/></grp>"
    "<grp id=\"1\" title=\"Report\" hdr=\"RPT\"></grp>"
    "</brelvano>";

TEST_F(WriteDeadlinesTest, TheFileDownloadEndsWithAMessageOrStartsAgain) {
  devsim::FileReceiver receiver{sim};
  ServeDefinition(kFileDefinition);
  const CString path = m_dlg->m_strModuleDir + L"main.bin";
  std::string firmware;
  auto pathField = [&]() -> CWnd* {
    CSettingDialog* page = m_dlg->m_pSettingDlg;
    if (page == nullptr || page->m_pParamList == nullptr || page->m_pParamList->GetCount() < 1) return nullptr;
    auto* p = static_cast<PARAM_INFO*>(page->m_pParamList->GetHead());
    return p != nullptr ? p->pValueWnd : nullptr;
  };
  WriteRoad road;
  road.loaded = [&] { return Ready(); };
  road.connect = [&] {
    ConnectAndWait();
    if (HasFatalFailure()) return;
    // An XML definition stores this page under its own number: it is shown here as the download
    // page a definition of that kind gives.
    m_dlg->m_tabInfo[0].nType = TAB_TYPE_FILE_DOWNLOAD;
    m_dlg->m_pageInfo.tab.nType = TAB_TYPE_FILE_DOWNLOAD;
    m_dlg->m_pSettingDlg->SendMessage(WM_SETTINGS_PAGE_NOTIFY, 0, reinterpret_cast<LPARAM>(&m_dlg->m_pageInfo));
    ASSERT_NE(pathField(), nullptr);
    // Three blocks ("a" 512 times, "b" 512 times, "c" 412 times) and a last byte that differs at
    // each run.
    firmware = std::string(512, 'a') + std::string(512, 'b') + std::string(411, 'c') +
               static_cast<char>('0' + receiver.Files().size() % 10);
    ASSERT_TRUE(platform::WriteWholeFile(path, firmware));
    pathField()->SetWindowText(path);
  };
  // SEND on the page; the download runs inside the click.
  road.start = [&] { ClickOn(m_dlg->m_pSettingDlg, IDC_SETTING_SEND); };
  road.failures = {L"RECV Data Empty ERROR", L"File download stopped", L"Error: the device"};
  road.lines = {"$PVRMCUDL"};
  road.cameThrough = [&] {
    const std::vector<devsim::FileReceiver::File> files = receiver.Files();
    return !files.empty() && files.back().bytes == firmware && files.back().Complete();
  };
  RunSteps(road, {{"file download: the start line", "$PVRMCUDLST", "$PVR;VRMCUDLST;ERR"},
                  {"file download: a block", "$PVRMCUDL51262", "$PVR;VRMCUDL;ERR"},
                  {"file download: the last block", "$PVRMCUDL412", "$PVR;VRMCUDL;ERR"}});
}

}  // namespace
