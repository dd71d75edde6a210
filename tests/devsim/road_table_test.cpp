// Every step of every road of a session, against the simulated tracker on the manual clock: at the
// step the device first sends an answer nobody asked for (a status answer), answers twice, sends
// the answer it gave the step before once more in front of its own (one step late), or starts
// again. The road comes to the same pages as without the fault, nothing it awaited is left to end
// the session later, and a restart gets a new session that runs the road to its end.
//
// The roads: the handshake (ready, version), the language command, the login, the status chain to
// a local definition, the single-file XML definition (its request and its packets), the sub-file
// XML definition (its request, the names, the next sub-file), the JSON definition (the table, its
// request, its second frame), and a session opened with a definition file (its version query).
//
// The numbered-parameter road (the identity read, the first, a middle and the last read of the walk
// over the tabs), the numbered-parameter road of a device that sends its definition as JSON (the
// table, the definition, its second frame, the first and the last line of the zone read that ends
// the download) and the reads of the $-set's lists a tab starts after its road (the geofence list,
// also after a definition sent in short packets or sub-files, the access points) have their own table: there the device also falls silent or refuses, and the
// step ends with its message instead. Their result is what the pages hold and what the device got.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "deadlines_fixture.h"
#include "devsim/geofencedevice.h"
#include "devsim/recordstore.h"
#include "gui/dlg/geofencedlg.h"
#include "numbered_waits_fixture.h"
#include "platform/files.h"

namespace road_table_test {

using sessiontest::Definition;
using sessiontest::kMessageWaitMs;
using sessiontest::Tab;

class RoadTableTest : public sessiontest::DeadlinesFixture {};

// A step of a road: the device's identity and what it serves, and the step's command as the
// device receives it (without "AT^").
struct Step {
  const char* name;
  std::function<void()> arrange;
  std::string command;
  int prompts = 0;   // password prompts a session start brings
  bool open = false;  // the session starts with Open and a definition file
  int restartPrompts = -1;  // password prompts with a restart at the step (-1: two sessions' worth)
};

struct FaultCase {
  devsim::Fault fault;
  const char* name;
  std::string line;  // the unasked line
};

TEST_F(RoadTableTest, EveryStepOfEveryRoadTakesOnlyItsOwnAnswer) {
  const std::string twoTabs = Definition(Tab("General", "GEN") + Tab("Events", "EVT"));
  auto singleFile = [&] { ServeTwoPages(false); };
  auto subFiles = [&] { ServeTwoPages(true); };
  auto json = [&] {
    Identify("VR600", "2.1", 1);
    server.ServeJson("1,ID,Identifier", sessiontest::kTwoPageJson, 2);
  };
  ASSERT_TRUE(platform::CreateFolder(m_dlg->m_strModuleDir + L"Language XML"));
  ASSERT_TRUE(platform::WriteWholeFile(m_dlg->m_strModuleDir + L"Language XML/BrelvanoParam_VR835_AB_32_Voice_Eng.xml",
                                       twoTabs));
  ASSERT_TRUE(platform::WriteWholeFile(m_dlg->m_strModuleDir + L"Chosen_Param.xml", twoTabs));
  const Step steps[] = {
      {"handshake: ready", singleFile, "$PVRRdy"},
      {"handshake: version", singleFile, "$PVRVer"},
      {"language", [&] { Identify("VR735", "15"); server.ServeXmlSubFiles({{"GEN", Definition(Tab("General", "GEN"))},
                                                                           {"EVT", Definition(Tab("Events", "EVT"))}}); },
       "$PVRSetLang"},
      {"login", [&] { Identify("VR600", "150", 0, 1); server.ServeXmlFile(twoTabs); }, "$PVRUPD", 1},
      {"login: version", [&] { Identify("VR600", "150", 0, 1); server.ServeXmlFile(twoTabs); }, "$PVRVer", 1, false, 1},
      {"JSON road with login: version", [&] { Identify("VR600", "2.1", 1, 1);
                                              server.ServeJson("1,ID,Identifier", sessiontest::kTwoPageJson, 2); },
       "$PVRVer", 1, false, 1},
      {"JSON road with login: the login", [&] { Identify("VR600", "2.1", 1, 1);
                                                server.ServeJson("1,ID,Identifier", sessiontest::kTwoPageJson, 2); },
       "$PVRUPD", 1},
      {"status chain: first", [&] { Identify("VR835", "32", 0, 0, 1); }, "$PVRNTW"},
      {"status chain: second", [&] { Identify("VR835", "32", 0, 0, 1); }, "$PVRRPT"},
      {"single-file definition: its request", singleFile, "$PVRGetXml"},
      {"single-file definition: its packets", singleFile, "$ReqXml"},
      {"sub-file definition: its request", subFiles, "$PVRGetXml"},
      {"sub-file definition: the names", subFiles, "$PVRReqHdr"},
      {"sub-file definition: the next sub-file", subFiles, "$ReqXmlPk;1"},
      {"JSON road: the table", json, "$PVRGetCsv"},
      {"JSON road: the definition", json, "$PVRGetJson"},
      {"JSON road: the second frame", json, "$ReqJsonPk;No;2"},
      {"Open with a definition file: version", [&] { Identify("VR600", "150"); }, "$PVRVer", 0, true},
  };
  // The version answer of another device, as a command typed on the command line would bring.
  devsim::TrackerIdentity other;
  other.model = "VR900";
  other.version = "99";
  const FaultCase faultCases[] = {
      {devsim::Fault::None, "no fault", ""},
      {devsim::Fault::Unasked, "an unasked status answer", "$PVR;NTW;1;0"},
      {devsim::Fault::Unasked, "an unasked version answer", devsim::TrackerDevice::VersionLine(other)},
      {devsim::Fault::Repeat, "its answer twice", ""},
      {devsim::Fault::Late, "the answer before, one step late", ""},
      {devsim::Fault::Restart, "a restart", ""},
  };
  platform::ModalService& modal = platform::ModalService::Instance();
  auto loaded = [&](const Step& step) {
    if (step.open) return m_dlg->m_nTabCount > 0 && !m_dlg->m_bBusy;
    return Loaded(3) && !m_dlg->m_session.XmlDownloading() && !m_dlg->m_session.JsonDownloading() && !m_dlg->m_bBusy;
  };
  auto titles = [&] {
    std::vector<CString> out;
    for (int i = 0; i < m_dlg->m_tabPages.GetItemCount(); ++i) out.push_back(m_dlg->m_tabInfo[i].strTitle);
    return out;
  };

  for (const Step& step : steps) {
    std::vector<CString> road;  // the tabs the road comes to without a fault
    std::vector<std::string> got;  // what the device got without a fault
    for (const FaultCase& f : faultCases) {
      // In front of the version answer, another version answer is the answer to the version query.
      if (step.command == "$PVRVer" && f.line.compare(0, 8, "$PVR;Ver") == 0) continue;
      SCOPED_TRACE(std::string(step.name) + ", " + f.name);
      m_dlg->m_listLog.ResetContent();
      modal.ClearRecords();
      sim.ClearReceived();
      faults.Clear();
      step.arrange();
      faults.Set(step.command, f.fault, f.line);
      const bool restart = f.fault == devsim::Fault::Restart;
      const int prompts = restart ? (step.restartPrompts >= 0 ? step.restartPrompts : 2 * step.prompts) : step.prompts;
      for (int i = 0; i < prompts; ++i) ExpectPassword();
      const bool ends = restart && step.open;  // a session of a definition file is not started again
      if (step.open) {
        modal.ExpectFileDialog(m_dlg->m_strModuleDir + L"Chosen_Param.xml");
        ASSERT_TRUE(SelectSimPort());
        Click(IDC_BTN_OPEN);
      } else {
        Connect();
      }
      if (HasFatalFailure()) return;
      if (ends) {
        EXPECT_TRUE(Drive([&] { return LogHas(L"Error: the device did not answer"); }, 10, kMessageWaitMs)) << LogText();
        ExpectUsable();
      } else {
        const bool through = Drive([&] { return (!restart || ReadyCommands() >= 2) && loaded(step); }, 10, kMessageWaitMs);
        EXPECT_TRUE(through) << "the road comes through\n" << LogText();
        if (f.fault != devsim::Fault::None) {
          EXPECT_EQ(faults.Hits(), 1) << "the fault acted";
        }
        if (through) {
          // Nothing of the road is owed any more: no deadline ends the session later.
          Run(2 * CBrelvanoDlg::kStepDeadlineMs);
          EXPECT_TRUE(m_dlg->m_bPortOpen) << LogText();
          EXPECT_FALSE(LogHas(L"Error")) << LogText();
          EXPECT_TRUE(MessageTexts().empty()) << MessageTexts().front().ToUtf8();
          if (f.fault == devsim::Fault::None) {
            road = titles();
            got = sim.ReceivedLines();
          } else {
            EXPECT_EQ(titles(), road) << "the same pages as without the fault";
            // Only a restart makes the road go again: any other fault leaves the device with the
            // same commands, none missing, none twice.
            if (!restart) {
              EXPECT_EQ(sim.ReceivedLines(), got) << "the device got the same commands";
            }
          }
          EXPECT_EQ(modal.PendingAnswers(), 0u) << "every password prompt expected opened";
          if (!step.open) {
            EXPECT_EQ(ReadyCommands(), restart ? 2 : 1) << "one session (two after a restart)";
          }
          ExpectUsable();
        }
      }
      if (m_dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);
      modal.ClearRecords();
      std::filesystem::remove(m_dlg->m_strModuleDir.ToUtf8() + "BrelvanoParam.xml");
    }
  }
}

class NumberedRoadTableTest : public sessiontest::NumberedWaitsFixture {
 protected:
  // What the road came to: the pages, their values, the geofence and BLE records, the access points.
  std::string Shown() const {
    std::string out;
    for (int t = 0; t < m_dlg->m_nTabCount && t < kMaxTabs; ++t) {
      out += m_dlg->m_tabInfo[t].strTitle.ToUtf8() + ":";
      CPtrList& params = m_dlg->m_pParamLists[t];
      for (INT_PTR i = 0; i < params.GetCount(); ++i)
        out += " " + static_cast<PARAM_INFO*>(params.GetAt(params.FindIndex(i)))->strValue.ToUtf8();
      out += "\n";
    }
    const GEOFENCE_INFO& geofence = m_dlg->m_geofenceTable[0];
    out += "geofence 1: " + std::to_string(geofence.bUsed) + " " + geofence.strLatitude.ToUtf8() + " " +
           geofence.strLongitude.ToUtf8() + " " + geofence.strRadius.ToUtf8() + "\n";
    out += "BLE 1: " + std::to_string(m_dlg->m_bleTable[0].bActive) + "\n";
    if (m_dlg->m_pPolygonTable != nullptr && m_dlg->m_nPolygonMax > 0)
      out += "zone 1: " + std::to_string(m_dlg->m_pPolygonTable[0].nPointCount) + "\n";
    if (m_dlg->m_pSettingDlg != nullptr) {
      for (INT_PTR i = 0; i < m_dlg->m_pSettingDlg->m_arrPresets.GetSize(); ++i)
        out += "access point: " + m_dlg->m_pSettingDlg->m_arrPresets[i].ToUtf8() + "\n";
    }
    if (m_dlg->m_pGeofenceDlg != nullptr && m_dlg->m_pGeofenceDlg->GetSafeHwnd() != nullptr)
      out += "geofence rows: " + std::to_string(m_dlg->m_pGeofenceDlg->m_list.GetItemCount()) + "\n";
    return out;
  }
  // The boxes shown, but for the one that says the Document folder holds no assignment table.
  std::vector<CString> Boxes() const {
    std::vector<CString> out;
    for (const CString& text : MessageTexts())
      if (text.Find(L"assignment header table") < 0 && text.Find(L".csv was not found") < 0) out.push_back(text);
    return out;
  }

  devsim::GeofenceDevice geofences{sim};
  devsim::RecordStore lists{sim};
};

// The definition a numbered-set device sends as JSON: General (code 05) and a zone tab (code 53).
const std::string kNumberedJson =
    "{\"brelvano\":[{\"info\":[{\"S\":\"VR600\",\"I\":\"123456789012345\",\"D\":\";\",\"cmd\":\"$%s;%s\","
    "\"res\":\"$PVR;%s\"}]},"
    "{\"General\":[{\"info\":[{\"id\":\"1\",\"tab_id\":\"5\",\"hdr\":\"GEN\"}]},"
    "{\"Interval\":[{\"ID\":\"1\",\"type\":\"edit\",\"max\":\"8\"}]}]},"
    "{\"Zones\":[{\"info\":[{\"id\":\"19\",\"tab_id\":\"53\",\"title\":\"PLG\",\"unit\":\"1\",\"min\":\"1\","
    "\"max\":\"4\",\"ptmax\":\"10\"}]}]}]}";

TEST_F(NumberedRoadTableTest, EveryStepOfTheNumberedRoadAndTheListReadsTakeOnlyTheirOwnAnswer) {
  const std::string esn = "123456789012345";
  auto numberedSet = [&] { UseNumberedSet(); };
  auto commandSet = [&] { ServeSetPages(true); };
  // The same pages in packets of 100 bytes, or as sub-files: the packet the device sends once more,
  // one step late, in front of the geofence list is shorter than 256 bytes.
  auto smallPackets = [&] { ServeSetPages(true, SetPagesForm::SmallPackets); };
  auto subFileSet = [&] { ServeSetPages(true, SetPagesForm::SubFiles); };
  // A numbered-set device that sends its definition as JSON (General and a zone tab): the download
  // ends with the read of the zone tab, in two lines.
  auto numberedJson = [&] {
    Identify("VR600", "2.1", 1);
    tracker.SetUpProtocol(true);
    server.ServeJson("1,ID,Identifier", kNumberedJson, 2);
  };
  numbered.SetValue(53, 0, "020000");
  geofences.Put(sessiontest::HomeGeofence());
  lists.SetAccessPoints({"home;WPA2;secret"});

  struct Row {
    const char* name;
    std::function<void()> arrange;
    std::string command;  // as the device receives it (without "AT^")
    std::string refusal;  // what the refusing device answers
    std::function<void()> start;  // the read as the user starts it (none: a step of the road)
    std::function<bool()> done;   // the step came through
    const wchar_t* silent;        // the message of a silent device
    const wchar_t* refused;       // the message of a refusing device
    bool boxed = false;           // the messages are boxes
  };
  auto walkOver = [&] { return WalkOver(); };
  auto jsonLoaded = [&] {
    return Loaded(4) && !m_dlg->m_session.JsonDownloading() && !m_dlg->m_bBusy && m_dlg->m_nGroupReadTimer == 0 &&
           m_dlg->m_tabPages.IsWindowEnabled() && m_dlg->m_pPolygonTable != nullptr &&
           m_dlg->m_pPolygonTable[0].nPointCount == 2;
  };
  const std::string zones = "REQ;" + esn + ";53;";
  auto setLoaded = [&] {
    return Loaded(4) && !m_dlg->m_session.XmlDownloading() && !m_dlg->m_bBusy && m_dlg->m_tabPages.IsWindowEnabled();
  };
  auto geofenceTab = [&] { SelectTab(TabTitled(L"Geofence")); };
  auto geofenceRead = [&] {
    return PageBack(m_dlg->m_pGeofenceDlg, IDC_GEOFENCE_ADD) && m_dlg->m_pGeofenceDlg->m_list.GetItemCount() >= 1;
  };
  const Row rows[] = {
      {"the identity read", numberedSet, "$ESN_READ", "ERROR", nullptr, walkOver,
       L"Error: the device did not answer AT^$ESN_READ in time", L"Error: the device did not answer AT^$ESN_READ in time"},
      {"the walk: its first read", numberedSet, "REQ;" + esn + ";05", "RPR;" + esn + ";05;ERROR", nullptr, walkOver,
       L"No answer to the read of tab 1 (General); the next tab is read",
       L"Error: the device refused the read of tab 1 (General); the next tab is read"},
      {"the walk: a middle read", numberedSet, "REQ;" + esn + ";50;45", "RPR;" + esn + ";50;ERROR", nullptr, walkOver,
       L"No answer to the read of tab 2 (Zones); the next tab is read",
       L"Error: the device refused the read of tab 2 (Zones); the next tab is read"},
      {"the walk: its last read", numberedSet, "REQ;" + esn + ";41;40", "RPR;" + esn + ";41;ERROR", nullptr, walkOver,
       L"No answer to the read of tab 3 (Tags); the next tab is read",
       L"Error: the device refused the read of tab 3 (Tags); the next tab is read"},
      {"the $-set's geofence list", commandSet, "$PVRRGEO", "$PVR;GEO;ERROR", geofenceTab, geofenceRead,
       L"Can not Open Geofence Setting Dialog", L"Can not Open Geofence Setting Dialog"},
      {"the $-set's geofence list, after a definition in small packets", smallPackets, "$PVRRGEO", "$PVR;GEO;ERROR",
       geofenceTab, geofenceRead, L"Can not Open Geofence Setting Dialog", L"Can not Open Geofence Setting Dialog"},
      {"the $-set's geofence list, after a definition in sub-files", subFileSet, "$PVRRGEO", "$PVR;GEO;ERROR",
       geofenceTab, geofenceRead, L"Can not Open Geofence Setting Dialog", L"Can not Open Geofence Setting Dialog"},
      {"the $-set's access points", commandSet, "$PVRRAP", "$PVR;AP;ERROR", [&] { SelectTab(TabTitled(L"Access points")); },
       [&] { return m_dlg->m_pSettingDlg != nullptr && m_dlg->m_pSettingDlg->m_arrPresets.GetSize() >= 1 && !m_dlg->m_bBusy; },
       L"Error: the device did not answer AT^$PVRRAP in time", L"Error: the device did not answer AT^$PVRRAP in time"},
      {"numbered JSON road: the table", numberedJson, "$PVRGetCsv", "ERROR", nullptr, jsonLoaded,
       L"Error: the device did not answer AT^$PVRGetCsv", L"Error: the device did not answer AT^$PVRGetCsv"},
      {"numbered JSON road: the definition", numberedJson, "$PVRGetJson", "ERROR", nullptr, jsonLoaded,
       L"Error: the device did not answer AT^$PVRGetJson", L"Error: the device did not answer AT^$PVRGetJson"},
      {"numbered JSON road: the second frame", numberedJson, "$ReqJsonPk;No;2", "ERROR", nullptr, jsonLoaded,
       L"Connection Timeout.", L"Connection Timeout.", true},
      {"numbered JSON road: the zone read's first line", numberedJson, zones + "00", "RPR;" + esn + ";53;ERROR", nullptr,
       jsonLoaded, L"the read of tab 2 stopped, zones 1 to 30 were not read", L"Error: the device refused the read of tab 2"},
      {"numbered JSON road: the zone read's last line", numberedJson, zones + "20", "RPR;" + esn + ";53;ERROR", nullptr,
       jsonLoaded, L"the read of tab 2 stopped, zones 21 to 30 were not read", L"Error: the device refused the read of tab 2"},
  };
  const FaultCase faultCases[] = {
      {devsim::Fault::None, "no fault", ""},
      {devsim::Fault::Unasked, "an unasked status answer", "$PVR;NTW;1;0"},
      {devsim::Fault::Unasked, "an unasked identity answer", "ESN_RD;999999999999999"},
      {devsim::Fault::Repeat, "its answer twice", ""},
      {devsim::Fault::Late, "the answer before, one step late", ""},
      {devsim::Fault::Restart, "a restart", ""},
      {devsim::Fault::Silent, "silent", ""},
      {devsim::Fault::Error, "refusing", ""},
  };
  platform::ModalService& modal = platform::ModalService::Instance();
  for (const Row& row : rows) {
    std::string road;  // what the road came to without a fault
    std::vector<std::string> got;  // what the device got without a fault
    for (const FaultCase& f : faultCases) {
      // In front of the identity answer, another identity answer is the answer to the identity read.
      if (row.command == "$ESN_READ" && f.line.compare(0, 6, "ESN_RD") == 0) continue;
      SCOPED_TRACE(std::string(row.name) + ", " + f.name);
      m_dlg->m_listLog.ResetContent();
      modal.ClearRecords();
      sim.ClearReceived();
      faults.Clear();
      row.arrange();
      faults.Set(row.command, f.fault, f.fault == devsim::Fault::Error ? row.refusal : f.line);
      const bool restart = f.fault == devsim::Fault::Restart;
      const bool ends = f.fault == devsim::Fault::Silent || f.fault == devsim::Fault::Error;
      if (ends && row.boxed) modal.ExpectMessageBox(IDOK);
      Connect();
      if (HasFatalFailure()) return;
      if (row.start) {
        ASSERT_TRUE(Drive(setLoaded, 10, kMessageWaitMs)) << LogText();
        row.start();
        if (restart) {
          // The new session loads again; its read is started again and comes through.
          ASSERT_TRUE(Drive([&] { return faults.Hits() >= 1 && ReadyCommands() >= 2 && setLoaded(); }, 10, kMessageWaitMs))
              << LogText();
          row.start();
        }
      }
      if (ends) {
        const wchar_t* message = f.fault == devsim::Fault::Silent ? row.silent : row.refused;
        EXPECT_TRUE(Drive([&] { return row.boxed ? BoxShown(message) : LogHas(message); }, 10, kMessageWaitMs))
            << LogText();
        EXPECT_GE(faults.Hits(), 1) << "the device was asked";
        EXPECT_TRUE(Drive([&] { return !m_dlg->m_bBusy && m_dlg->m_tabPages.IsWindowEnabled(); }, 10, kMessageWaitMs))
            << LogText();
        ExpectUsable();
      } else {
        const bool through =
            Drive([&] { return (!restart || ReadyCommands() >= 2) && row.done() && !m_dlg->m_bBusy; }, 10, kMessageWaitMs);
        EXPECT_TRUE(through) << "the road comes through\n" << LogText();
        if (f.fault != devsim::Fault::None) {
          EXPECT_EQ(faults.Hits(), 1) << "the fault acted";
        }
        if (through) {
          // Nothing of the road is owed any more: no deadline ends the session later.
          Run(2 * CBrelvanoDlg::kStepDeadlineMs);
          EXPECT_TRUE(m_dlg->m_bPortOpen) << LogText();
          EXPECT_FALSE(LogHas(L"Error")) << LogText();
          EXPECT_TRUE(Boxes().empty()) << Boxes().front().ToUtf8();
          if (f.fault == devsim::Fault::None) {
            road = Shown();
            got = sim.ReceivedLines();
          } else {
            EXPECT_EQ(Shown(), road) << "the pages hold what they hold without the fault";
            if (!restart) {
              EXPECT_EQ(sim.ReceivedLines(), got) << "the device got the same commands";
            }
          }
          EXPECT_EQ(ReadyCommands(), restart ? 2 : 1) << "one session (two after a restart)";
          ExpectUsable();
        }
      }
      if (m_dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);
      modal.ClearRecords();
    }
  }
}

// A device that answers the identity read with its map defaults first and its number after them:
// the map reply opens the definition, and the number that follows is still the unit's, without a
// second load of the definition under the walk.
TEST_F(NumberedRoadTableTest, TheNumberAfterTheMapDefaultsIsTheUnitsWithoutASecondLoad) {
  UseNumberedSet();
  sim.AddFirstHandler([](const std::string& line, devsim::Responder& out) {
    if (line != "AT^$ESN_READ") return false;
    out.SendLine("MAP_POS;25.0;121.5\r\nESN_RD;123456789012345");
    return true;
  });
  Connect();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Drive([&] { return WalkOver(); }, 10, kMessageWaitMs)) << LogText();
  int reads = 0;
  for (const std::string& line : numbered.Requests()) {
    EXPECT_EQ(line.rfind("AT^REQ;123456789012345;", 0), 0u) << "the unit's number: " << line;
    reads += line.rfind("AT^REQ;123456789012345;05;", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(reads, 1) << "the first page is read once";
  EXPECT_FALSE(LogHas(L"no identity read was out")) << LogText();
  ExpectUsable();
}

}  // namespace road_table_test
