// Every step of a session that waits for the device, against the simulated tracker on the manual
// clock: at each step of each road the device goes silent, answers an error, or starts again. A
// silent or refusing device ends the step with a message and gives the window back (no wait cursor,
// a usable tab strip, Connect works again); a device that starts again gets a new session that runs
// the road to its end. A second table does the same to each line of a profile change.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "deadlines_fixture.h"
#include "devsim/setcommanddevice.h"
#include "gui/dlg/pagemessages.h"
#include "platform/files.h"

namespace step_deadlines_test {

using sessiontest::Definition;
using sessiontest::kMessageWaitMs;
using sessiontest::Tab;

class StepDeadlinesTest : public sessiontest::DeadlinesFixture {};

const std::string kZoneTab =
    "<grp id=\"19\" title=\"Polygon\" hdr=\"PLG\" min=\"1\" max=\"1\" ptmax=\"60\">\r\n"
    "<subgrp id=\"1\" hdr=\"PLA\" title=\"Zones\">\r\n"
    "<sheet id=\"3\" column=\"4\"><column>No</column><column>Name</column><column>Active</column>"
    "<column>Points</column></sheet>\r\n</subgrp>\r\n</grp>\r\n";

// A road to the loaded definition and the step on it where the device fails.
struct Road {
  const char* name;
  std::function<void()> arrange;  // the device's identity and what it serves
  std::string command;            // the step's command as the device receives it (without "AT^")
  std::string errorLine;          // what the refusing device answers
  std::function<bool()> done;     // the road came through: the definition is there
  int prompts = 0;                // password prompts a session start brings
  const wchar_t* box = nullptr;   // the step ends with this box (else with a log line)
  bool restartStartsAgain = true;
  bool zoneList = false;          // the step is the zone list of the Polygon tab (the session goes on)
  bool open = false;              // the session starts with Open and a definition file
  uint64_t bound = 30000;         // the message comes within this time of the session's start (ms)
};

TEST_F(StepDeadlinesTest, EveryStepEndsWithAMessageOrStartsAgain) {
  const std::string twoTabs = Definition(Tab("General", "GEN") + Tab("Events", "EVT"));
  const std::string zoneListReply = "$TPLC;Res;GetPolygonGroupInfo;1;0;0;0;0;0;0;0;0;0;0;0;0;";
  auto singleFile = [&] { ServeTwoPages(false); };
  auto subFiles = [&] { ServeTwoPages(true); };
  auto loaded = [&] { return Loaded(3) && !m_dlg->m_session.XmlDownloading() && !m_dlg->m_session.JsonDownloading() && !m_dlg->m_bBusy; };
  // The local definition of a VR835 (firmware 32, voice), reached through the status chain.
  auto statusChain = [&] {
    devsim::TrackerIdentity id;
    id.model = "VR835";
    id.version = "32";
    id.voice = 1;
    tracker.SetIdentity(id);
    ASSERT_TRUE(platform::CreateFolder(m_dlg->m_strModuleDir + L"Language XML"));
    ASSERT_TRUE(platform::WriteWholeFile(m_dlg->m_strModuleDir + L"Language XML/BrelvanoParam_VR835_AB_32_Voice_Eng.xml",
                                         twoTabs));
  };
  const Road roads[] = {
      {"handshake: ready", singleFile, "$PVRRdy", "ERROR", loaded},
      {"handshake: version", singleFile, "$PVRVer", "ERROR", loaded},
      {"language", [&] { Identify("VR735", "15"); server.ServeXmlSubFiles({{"GEN", Definition(Tab("General", "GEN"))},
                                                                           {"EVT", Definition(Tab("Events", "EVT"))}}); },
       "$PVRSetLang", "ERROR", loaded},
      {"login", [&] { Identify("VR600", "150", 0, 1); server.ServeXmlFile(twoTabs); }, "$PVRUPD", "ERROR", loaded, 1},
      {"status chain", statusChain, "$PVRRPT", "ERROR", loaded, 0, L"Connection Timeout."},
      {"single-file definition: its request", singleFile, "$PVRGetXml", "ERROR", loaded},
      // A packet that does not come is asked for again up to 15 times, 5 s of quiet each.
      {"single-file definition: its packets", singleFile, "$ReqXml", "ERROR", loaded, 0, L"Connection Timeout.", true,
       false, false, 90000},
      {"sub-file definition: its request", subFiles, "$PVRGetXml", "ERROR", loaded},
      {"sub-file definition: the names", subFiles, "$PVRReqHdr", "ERROR", loaded},
      {"sub-file definition: the next sub-file", subFiles, "$ReqXmlPk;1", "ERROR", loaded},
      {"JSON road: the table", [&] { Identify("VR600", "2.1", 1); server.ServeJson("1,ID,Identifier", sessiontest::kTwoPageJson, 2); },
       "$PVRGetCsv", "ERROR", loaded},
      {"JSON road: the definition", [&] { Identify("VR600", "2.1", 1); server.ServeJson("1,ID,Identifier", sessiontest::kTwoPageJson, 2); },
       "$PVRGetJson", "ERROR", loaded},
      {"JSON road: the second frame", [&] { Identify("VR600", "2.1", 1); server.ServeJson("1,ID,Identifier", sessiontest::kTwoPageJson, 2); },
       "$ReqJsonPk;No;2", "ERROR", loaded, 0, L"Connection Timeout."},
      {"zone list", [&] { Identify("VR600", "5"); server.ServeXmlSubFiles({{"GEN", Definition(Tab("General", "GEN"))}, {"PLG", Definition(kZoneTab)}}); },
       "$TPLC;GetPolygonGroupInfo", "$TPLC;Res;GetPolygonGroupInfo;1;ERROR",
       [&] { return Loaded(2) && !m_dlg->m_session.XmlDownloading() && !m_dlg->m_bBusy; }, 0, nullptr, true, true},
      {"Open with a definition file: version", [&] { Identify("VR600", "150"); }, "$PVRVer", "ERROR",
       [&] { return m_dlg->m_nTabCount > 0 && !m_dlg->m_bBusy; }, 0, nullptr, false, false, true},
  };
  // The zone list the simulated tracker gives when the fault lets it through.
  sim.AddReply("$TPLC;GetPolygonGroupInfo;1", {zoneListReply});
  ASSERT_TRUE(platform::WriteWholeFile(m_dlg->m_strModuleDir + L"Chosen_Param.xml", twoTabs));
  platform::ModalService& modal = platform::ModalService::Instance();

  // Starts the road's session as the user does.
  auto start = [&](const Road& road) {
    if (road.open) {
      modal.ExpectFileDialog(m_dlg->m_strModuleDir + L"Chosen_Param.xml");
      ASSERT_TRUE(SelectSimPort());
      Click(IDC_BTN_OPEN);
    } else {
      Connect();
    }
  };
  // The Polygon tab is opened, then the user picks General at once.
  auto openZonesThenGeneral = [&] {
    const int polygon = TabTitled(L"Polygon");
    ASSERT_GE(polygon, 0);
    SelectTab(polygon);
    SelectTab(TabTitled(L"General"));
  };

  for (const Road& road : roads) {
    for (devsim::Fault fault : {devsim::Fault::Silent, devsim::Fault::Error, devsim::Fault::Restart}) {
      const char* way = fault == devsim::Fault::Silent ? "silent" : fault == devsim::Fault::Error ? "error" : "restart";
      SCOPED_TRACE(std::string(road.name) + ", " + way);
      m_dlg->m_listLog.ResetContent();
      modal.ClearRecords();
      sim.ClearReceived();
      faults.Clear();
      road.arrange();
      const bool ends = fault != devsim::Fault::Restart || !road.restartStartsAgain;
      if (!road.zoneList) faults.Set(road.command, fault, road.errorLine);
      const int prompts = road.prompts * (fault == devsim::Fault::Restart ? 2 : 1);
      for (int i = 0; i < prompts; ++i) ExpectPassword();
      if (ends && road.box != nullptr) modal.ExpectMessageBox(IDOK);
      start(road);
      if (HasFatalFailure()) return;

      if (road.zoneList) {
        ASSERT_TRUE(Drive(road.done, 10)) << LogText();
        faults.Set(road.command, fault, road.errorLine);
        openZonesThenGeneral();
      }
      if (ends) {
        const uint64_t failedAt = Now();
        const CString logged = road.zoneList ? CString(L"Error: the device") : CString(L"Error: the device did not answer");
        if (!Drive([&] { return road.box != nullptr ? BoxShown(road.box) : LogHas(logged); }, 10, kMessageWaitMs)) {
          ADD_FAILURE() << "no message\n" << LogText();
          if (m_dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);
          modal.ClearRecords();
          continue;
        }
        EXPECT_LE(Now() - failedAt, road.bound + 100u) << "within the step's deadline";
        if (road.zoneList) {
          // The tab change the list held back goes ahead; the session goes on.
          const int general = TabTitled(L"General");
          EXPECT_TRUE(Drive([&] { return m_dlg->m_session.CommandTab() == general; }, 10)) << "the deferred tab is shown";
          EXPECT_TRUE(m_dlg->m_bPortOpen);
          Click(IDC_BTN_DISCONNECT);
        } else {
          EXPECT_FALSE(m_dlg->m_bPortOpen);
          EXPECT_TRUE(m_dlg->m_comboPort.IsWindowEnabled()) << "the user can connect again";
        }
        ExpectUsable();
      } else {
        // A new session (a second ready command) runs the road to its end.
        if (!Drive([&] { return faults.Hits() >= 1 && ReadyCommands() >= 2 && road.done(); }, 10, kMessageWaitMs)) {
          ADD_FAILURE() << "the session did not start again\n" << LogText();
          if (m_dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);
          continue;
        }
        if (road.zoneList) {
          // The restart cut the list short: the new session's tab strip works.
          ASSERT_TRUE(Drive([&] { return m_dlg->m_tabPages.IsWindowEnabled(); }, 10));
        }
        ExpectUsable();
        EXPECT_TRUE(m_dlg->m_bPortOpen);
        Click(IDC_BTN_DISCONNECT);
      }

      // Connect works again, and the road comes through with a device that answers.
      faults.Clear();
      m_dlg->m_listLog.ResetContent();
      for (int i = 0; i < road.prompts; ++i) ExpectPassword();
      start(road);
      if (HasFatalFailure()) return;
      EXPECT_TRUE(Drive(road.done, 10)) << "the road comes through again\n" << LogText();
      if (road.zoneList) {
        openZonesThenGeneral();
        const int general = TabTitled(L"General");
        EXPECT_TRUE(Drive([&] { return m_dlg->m_session.CommandTab() == general && m_dlg->m_session.ZoneListDone(); }, 10)) << LogText();
      }
      EXPECT_FALSE(LogHas(L"Error: the device")) << LogText();
      ExpectUsable();
      if (m_dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);
      std::filesystem::remove(m_dlg->m_strModuleDir.ToUtf8() + "BrelvanoParam.xml");
    }
  }
}

// A $-set tracker that keeps its configuration as the set commands it is sent, for the transfers a
// user starts once the definition is loaded.
class TransferDeadlinesTest : public StepDeadlinesTest {
 protected:
  devsim::SetCommandDevice config{sim, "$T", "Res"};
};

// A transfer a user starts in a loaded session and the step on it where the device fails.
struct Transfer {
  const char* name;
  std::string command;          // the step's command as the device receives it (without "AT^")
  std::string errorLine;        // what the refusing device answers
  std::function<void()> start;  // the transfer, as the user starts it
};

TEST_F(TransferDeadlinesTest, EveryTransferEndsWithAMessageOrStartsAgain) {
  const std::string definition =
      "<brelvano S=\"$T\" D=\";\" R=\"Res\" cmd=\"SHDC\" res=\"SHDR\" V=\"1\">"
      "<grp id=\"1\" title=\"General\" hdr=\"GEN\"><item fid=\"APN\" type=\"edit\" curr=\"web\" max=\"20\"/></grp>"
      "<grp id=\"1\" title=\"Report\" hdr=\"RPT\"><item fid=\"Interval\" type=\"edit\" curr=\"30\" max=\"8\"/></grp>"
      "</brelvano>";
  devsim::TrackerIdentity id;
  id.model = "VR600";
  id.version = "150";
  tracker.SetIdentity(id);
  server.ServeXmlFile(definition);
  const CString profile = m_dlg->m_strModuleDir + L"chosen.xml";
  auto loaded = [&] { return Loaded(2) && !m_dlg->m_session.XmlDownloading() && !m_dlg->m_bBusy && m_dlg->m_tabPages.IsWindowEnabled(); };
  // A profile saved from a device of the same kind: it names the connected device. Each holds its
  // own report interval, so that the device shows which one it took.
  int interval = 60;
  auto writeProfile = [&] {
    ++interval;
    const DEVICE_INFO& info = m_dlg->m_deviceInfo;
    const CString text = L"<?xml version=\"1.0\"?>\r\n\t<profile model=\"" + info.strModel + L"\" buyer=\"" + info.strBuyer +
                         L"\" protocol=\"" + info.strProtocol + L"\" ver=\"" + info.strVersion +
                         L"\">\r\n\t\t<grp hdr=\"GEN\">\r\n\t\t\t<ele>apn.net</ele>\r\n\t\t</grp>\r\n"
                         L"\t\t<grp hdr=\"RPT\">\r\n\t\t\t<ele>" + CString::FromUtf8(std::to_string(interval)) + L"</ele>\r\n\t\t</grp>\r\n\t</profile>\r\n";
    std::string bytes = "\xFF\xFE";
    for (int i = 0; i < text.GetLength(); ++i) {
      bytes += static_cast<char>(text[i] & 0xFF);
      bytes += static_cast<char>((text[i] >> 8) & 0xFF);
    }
    ASSERT_TRUE(platform::WriteWholeFile(profile, bytes));
  };
  auto change = [&] { m_dlg->PostMessage(WM_CHANGE_XML_PROFILE, 0, reinterpret_cast<LPARAM>(profile.GetString())); };
  const Transfer transfers[] = {
      {"Change Profile: the first line", "$TGEN", "$TGEN;Res;ERROR", change},
      {"Change Profile: the last line", "$TRPT", "$TRPT;Res;ERROR", change},
  };
  // The program's own lines for a transfer that failed.
  const CString failed = m_dlg->m_language.LoadString(1006);
  // The device took the whole profile and the transfer ended.
  auto cameThrough = [&] {
    return !m_dlg->m_bProfileWriting && config.Body("RPT") == std::to_string(interval) && !LogHas(L"Error: the device");
  };
  // Connects and waits for the definition; the user's profile is at hand.
  auto connect = [&] {
    Connect();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Drive(loaded, 10)) << LogText();
    writeProfile();
  };

  for (const Transfer& t : transfers) {
    for (devsim::Fault fault : {devsim::Fault::Silent, devsim::Fault::Error, devsim::Fault::Restart}) {
      const char* way = fault == devsim::Fault::Silent ? "silent" : fault == devsim::Fault::Error ? "error" : "restart";
      SCOPED_TRACE(std::string(t.name) + ", " + way);
      faults.Clear();
      sim.ClearReceived();
      platform::ModalService::Instance().ClearRecords();
      connect();
      if (HasFatalFailure()) return;
      m_dlg->m_listLog.ResetContent();
      faults.Set(t.command, fault, t.errorLine);
      t.start();
      if (!Drive([&] { return LogHas(failed); }, 10, kMessageWaitMs)) ADD_FAILURE() << "no message\n" << LogText();
      EXPECT_GE(faults.Hits(), 1);
      if (fault == devsim::Fault::Restart) {
        // The device forgot the transfer: a new session runs the road to its end.
        EXPECT_TRUE(Drive([&] { return ReadyCommands() >= 2 && loaded(); }, 10, kMessageWaitMs))
            << "the session starts again\n" << LogText();
      } else {
        EXPECT_TRUE(m_dlg->m_bPortOpen) << "the session goes on";
      }
      ExpectUsable();
      EXPECT_FALSE(m_dlg->m_bProfileWriting);
      EXPECT_TRUE(m_dlg->m_btnDisconnect.IsWindowEnabled()) << "the user can end the session";
      if (m_dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);

      // Connect works again, and the transfer comes through with a device that answers.
      faults.Clear();
      connect();
      if (HasFatalFailure()) return;
      m_dlg->m_listLog.ResetContent();
      t.start();
      EXPECT_TRUE(Drive(cameThrough, 10, kMessageWaitMs)) << "it comes through again\n" << LogText();
      ExpectUsable();
      if (m_dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);
    }
  }
}

}  // namespace

namespace step_deadlines_test {

// The zone list read ended by its deadline is over: the device's answer to the request coming late
// moves nothing (the read does not go on to the next zone, the step is not armed again).
TEST_F(StepDeadlinesTest, ALateZoneListAnswerAfterItsDeadlineMovesNothing) {
  devsim::TrackerIdentity id;
  id.model = "VR600";
  id.version = "5";
  tracker.SetIdentity(id);
  std::string zones = kZoneTab;
  zones.replace(zones.find("max=\"1\""), 7, "max=\"2\"");
  server.ServeXmlSubFiles({{"GEN", Definition(Tab("General", "GEN"))}, {"PLG", Definition(zones)}});
  Connect();
  ASSERT_TRUE(Drive([&] { return Loaded(2) && !m_dlg->m_session.XmlDownloading() && !m_dlg->m_bBusy; }, 10)) << LogText();
  faults.Set("$TPLC;GetPolygonGroupInfo", devsim::Fault::Silent);
  const int polygon = TabTitled(L"Polygon");
  ASSERT_GE(polygon, 0);
  SelectTab(polygon);
  ASSERT_TRUE(Drive([&] { return LogHas(L"Error: the device did not answer"); }, 10, kMessageWaitMs)) << LogText();
  ASSERT_TRUE(m_dlg->m_session.ZoneListDone());
  const int readIndex = m_dlg->m_nPolygonReadIndex;

  ASSERT_TRUE(sim.Send("$TPLC;Res;GetPolygonGroupInfo;1;0;0;0;0;0;0;0;0;0;0;0;0;\r\n"));
  ASSERT_TRUE(Drive([&] { return LogHas(L"$TPLC;Res;GetPolygonGroupInfo;1"); }, 10)) << LogText();
  EXPECT_EQ(m_dlg->m_nPolygonReadIndex, readIndex) << "the read moved on";
  EXPECT_FALSE(m_dlg->m_awaitedSteps.IsAwaited(CBrelvanoDlg::DeviceStep::ZoneList));
  EXPECT_TRUE(m_dlg->m_tabPages.IsWindowEnabled());
  Click(IDC_BTN_DISCONNECT);
}

}  // namespace

namespace step_deadlines_test {

// A device that starts again at every answer of the handshake (a boot loop) does not hold the
// window for ever: the session gives up with a message and Connect works again.
TEST_F(StepDeadlinesTest, ADeviceThatKeepsStartingAgainEndsTheSession) {
  devsim::TrackerIdentity id;
  id.model = "VR600";
  id.version = "150";
  tracker.SetIdentity(id);
  server.ServeXmlFile(Definition(Tab("General", "GEN")));
  sim.AddFirstHandler([](const std::string& line, devsim::Responder& out) {
    if (line.find("$PVRVer") == std::string::npos) return false;
    out.SendLine("System Start");
    return true;
  });
  Connect();
  const uint64_t started = Now();
  ASSERT_TRUE(Drive([&] { return !m_dlg->m_bPortOpen; }, 10, kMessageWaitMs)) << LogText();
  EXPECT_LE(Now() - started, 120000u);
  EXPECT_TRUE(LogHas(L"Error: the device")) << LogText();
  ExpectUsable();
  EXPECT_TRUE(m_dlg->m_comboPort.IsWindowEnabled());
}

}  // namespace
