// Every read of the device's lists and pages, against the simulated tracker on the manual clock: the
// reads a tab starts (the geofence list, the access points, the numbered-parameter walk, the
// numbered geofence and BLE records) and the reads a profile save makes first. At each read the
// device goes silent, answers an error, or starts again. A silent or refusing device ends the read
// with a message and gives the window back (no wait cursor, a usable tab strip, Disconnect and
// Connect work again); a device that starts again gets a new session that runs the read to its end.
// Then a device that answers gets through the same read.
#include <atomic>
#include <filesystem>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "deadlines_fixture.h"
#include "numbered_waits_fixture.h"
#include "session_end.h"
#include "devsim/geofencedevice.h"
#include "devsim/numbereddevice.h"
#include "devsim/recordstore.h"
#include "gui/dlg/bledlg.h"
#include "gui/dlg/geofencedlg.h"
#include "gui/dlg/settingdlg.h"
#include "platform/files.h"

namespace read_deadlines_test {

using sessiontest::kMessageWaitMs;

// A read the user starts in a loaded session and the step of it where the device fails.
struct Read {
  const char* name;
  std::string command;           // the read's request as the device receives it (without "AT^")
  std::string errorLine;         // what the refusing device answers
  std::function<void()> start;   // the read, as the user starts it (none: the session's start reads)
  const wchar_t* message;        // the line the read ends with when the device does not answer it
  std::function<bool()> done;    // the read came through
  const wchar_t* refusal = nullptr;  // the line it ends with when the device refuses it (none: message)
};

class ReadDeadlinesTest : public sessiontest::DeadlinesFixture {
 protected:
  // Runs each read against each fault; loaded: the session is there and its own reads are over.
  void RunReads(const std::vector<Read>& reads, const std::function<bool()>& loaded) {
    platform::ModalService& modal = platform::ModalService::Instance();
    for (const Read& read : reads) {
      for (devsim::Fault fault : {devsim::Fault::Silent, devsim::Fault::Error, devsim::Fault::Restart}) {
        const char* way = fault == devsim::Fault::Silent ? "silent" : fault == devsim::Fault::Error ? "error" : "restart";
        SCOPED_TRACE(std::string(read.name) + ", " + way);
        m_dlg->m_listLog.ResetContent();
        modal.ClearRecords();
        sim.ClearReceived();
        faults.Clear();
        if (!read.start) faults.Set(read.command, fault, read.errorLine);
        Connect();
        if (HasFatalFailure()) return;
        if (read.start) {
          ASSERT_TRUE(Drive(loaded, 10, kMessageWaitMs)) << LogText();
          faults.Set(read.command, fault, read.errorLine);
          read.start();
        }
        if (fault != devsim::Fault::Restart) {
          const wchar_t* message = fault == devsim::Fault::Error && read.refusal ? read.refusal : read.message;
          if (!Drive([&] { return LogHas(message); }, 10, kMessageWaitMs)) ADD_FAILURE() << "no message\n" << LogText();
          EXPECT_GE(faults.Hits(), 1) << "the device was asked";
          // The step is over: whatever the session does next, the window is the user's.
          EXPECT_TRUE(Drive([&] { return !m_dlg->m_bBusy && m_dlg->m_tabPages.IsWindowEnabled(); }, 10, kMessageWaitMs))
              << LogText();
          ExpectUsable();
        } else {
          // A new session (a second ready command) loads the definition; the read runs to its end.
          if (!Drive([&] { return faults.Hits() >= 1 && ReadyCommands() >= 2 && loaded(); }, 10, kMessageWaitMs)) {
            ADD_FAILURE() << "the session did not start again\n" << LogText();
          } else {
            if (read.start) read.start();
            EXPECT_TRUE(Drive(read.done, 10, kMessageWaitMs)) << "the read runs to its end\n" << LogText();
            ExpectUsable();
          }
        }
        EXPECT_TRUE(m_dlg->m_btnDisconnect.IsWindowEnabled() || !m_dlg->m_bPortOpen) << "the user can end the session";
        if (m_dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);
        EXPECT_TRUE(m_dlg->m_comboPort.IsWindowEnabled()) << "the user can connect again";

        // Connect works again, and the read comes through with a device that answers.
        faults.Clear();
        m_dlg->m_listLog.ResetContent();
        Connect();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Drive(loaded, 10, kMessageWaitMs)) << LogText();
        if (read.start) read.start();
        EXPECT_TRUE(Drive(read.done, 10, kMessageWaitMs)) << "the read comes through again\n" << LogText();
        EXPECT_FALSE(LogHas(read.message)) << LogText();
        ExpectUsable();
        if (m_dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);
      }
    }
  }
  bool Saved() const { return LogHas(L"Profile Saved Successfully!") && platform::FileExists(ProfilePath()); }
};

// The $-command set: a tracker that sends its definition, with its geofences, access points and
// driver identifiers.
class SetReadDeadlinesTest : public ReadDeadlinesTest {
 protected:
  // A VR600 of firmware 150 that sends a definition of General, Geofence (when asked for),
  // Access points and Drivers.
  void ServeDefinition(bool withGeofences) {
    devsim::TrackerIdentity id;
    id.model = "VR600";
    id.version = "150";
    tracker.SetIdentity(id);
    server.ServeXmlFile(
        std::string("<brelvano S=\"$T\" D=\";\" R=\"Res\" cmd=\"SHDC\" res=\"SHDR\" V=\"1\">\r\n"
                    "<grp id=\"1\" title=\"General\" hdr=\"GEN\"><item fid=\"APN\" type=\"edit\" curr=\"web\" max=\"20\"/></grp>\r\n") +
        (withGeofences ? "<grp id=\"6\" title=\"Geofence\" hdr=\"CGF\" max=\"1000\" unit=\"0\" ord=\"DATGRIO\">"
                         "<item fid=\"Latitude\" type=\"edit\" curr=\"\"/></grp>\r\n"
                       : "") +
        "<grp id=\"26\" title=\"Access points\" hdr=\"APS\"><item fid=\"Preset\" type=\"edit\"/></grp>\r\n"
        "<grp id=\"21\" title=\"Drivers\" hdr=\"HAD\"><item fid=\"Driver\" type=\"edit\"/></grp>\r\n"
        "</brelvano>\r\n");
  }

  devsim::GeofenceDevice geofences{sim};
  devsim::RecordStore lists{sim};
};

TEST_F(SetReadDeadlinesTest, EveryListReadEndsWithAMessageOrStartsAgain) {
  ServeDefinition(true);
  geofences.Put(sessiontest::HomeGeofence());
  lists.SetAccessPoints({"home;WPA2;secret"});
  lists.SetDriverIds({"00AB12"});
  auto loaded = [&] { return Loaded(4) && !m_dlg->m_session.XmlDownloading() && !m_dlg->m_bBusy && m_dlg->m_tabPages.IsWindowEnabled(); };
  const std::vector<Read> reads = {
      {"Geofence tab: the geofence list", "$PVRRGEO", "$PVR;GEO;ERROR", [&] { SelectTab(TabTitled(L"Geofence")); },
       L"Can not Open Geofence Setting Dialog",
       [&] { return PageBack(m_dlg->m_pGeofenceDlg, IDC_GEOFENCE_ADD) && m_dlg->m_pGeofenceDlg->m_list.GetItemCount() >= 1; }},
      {"Access points tab: the list", "$PVRRAP", "$PVR;AP;ERROR", [&] { SelectTab(TabTitled(L"Access points")); },
       L"Error: the device did not answer AT^$PVRRAP in time",
       [&] { return m_dlg->m_pSettingDlg != nullptr && m_dlg->m_pSettingDlg->m_arrPresets.GetSize() == 1 && !m_dlg->m_bBusy; }},
      {"XML profile save: the geofences", "$PVRRGEO", "$PVR;GEO;ERROR", [&] { SaveFromProfilePage(); }, L"no profile was saved",
       [&] { return Saved(); }},
      {"XML profile save: the access points", "$PVRRAP", "$PVR;AP;ERROR", [&] { SaveFromProfilePage(); },
       L"Error: the device did not answer AT^$PVRRAP in time", [&] { return Saved(); }},
      {"XML profile save: the driver identifiers", "$THGD", "$THGD;Res;02;ERROR", [&] { SaveFromProfilePage(); },
       L"no profile was saved", [&] { return Saved(); }},
  };
  RunReads(reads, loaded);
}

// The access-point list of a save that comes after its deadline, once the driver-identifier read is
// out, is not taken for the answer to that read: the save comes through with both lists.
TEST_F(SetReadDeadlinesTest, ALateAccessPointListLeavesTheDriverIdentifierReadItsAnswer) {
  ServeDefinition(false);
  lists.SetDriverIds({"00AB12"});
  // The device keeps the access-point list back and sends it just before the driver identifiers.
  sim.AddFirstHandler([](const std::string& line, devsim::Responder& out) {
    if (line.find("$PVRRAP") != std::string::npos) return true;
    if (line.find("HGD;;02;ALL") == std::string::npos) return false;
    out.SendLine("$PVR;AP;Req;1;home;WPA2;secret");
    out.SendLine("$PVR;AP;Total;1");
    out.SendLine("$THGD;Res;02;ALL;00AB12");
    return true;
  });
  Connect();
  ASSERT_TRUE(Drive([&] { return Loaded(3) && !m_dlg->m_session.XmlDownloading() && !m_dlg->m_bBusy; }, 10, kMessageWaitMs)) << LogText();
  SaveFromProfilePage();
  ASSERT_TRUE(Drive([&] { return Saved() || LogHas(L"no profile was saved"); }, 10, kMessageWaitMs)) << LogText();
  EXPECT_TRUE(Saved()) << LogText();
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(ProfilePath(), bytes));
  EXPECT_NE(bytes.find(std::string("0\0" "0\0" "A\0" "B\0" "1\0" "2\0", 12)), std::string::npos) << "the driver identifier is saved";
  ExpectUsable();
}

// The numbered-parameter set: the definition in the Document folder, read by the walk.
class NumberedReadDeadlinesTest : public ReadDeadlinesTest {
 protected:
  void SetUp() override {
    ReadDeadlinesTest::SetUp();
    if (HasFatalFailure()) return;
    sessiontest::PrepareNumberedSet(*m_dlg, tracker, numbered);
  }

  devsim::NumberedDevice numbered{sim};
};

TEST_F(NumberedReadDeadlinesTest, EveryReadEndsWithAMessageOrStartsAgain) {
  const std::string esn = "123456789012345";
  auto req = [&](const char* code) { return "REQ;" + esn + ";" + code; };
  auto refused = [&](const char* code) { return "RPR;" + esn + ";" + code + ";ERROR"; };
  auto loaded = [&] {
    return m_dlg->m_session.ReadAllDone() && m_dlg->m_nTabCount > 0 && !m_dlg->m_bBusy && m_dlg->m_tabPages.IsWindowEnabled();
  };
  const std::vector<Read> reads = {
      {"the walk: a page", req("05"), refused("05"), nullptr, L"the read of tab 1 (General)",
       [&] { return loaded() && !LogHas(L"No answer to the read"); }},
      {"Zones tab: the geofences", req("50"), refused("50"), [&] { SelectTab(TabTitled(L"Zones")); },
       L"The device gave no answer", [&] { return PageBack(m_dlg->m_pGeofenceDlg, IDC_GEOFENCE_ADD); },
       L"Error: the device refused the read of tab 2 (Zones)"},
      {"Tags tab: the BLE records", req("41"), refused("41"), [&] { SelectTab(TabTitled(L"Tags")); },
       L"The device gave no answer", [&] { return PageBack(m_dlg->m_pBleDlg, IDC_BLE_ADD); },
       L"Error: the device refused the read of tab 3 (Tags)"},
      {"text profile save: the geofences", req("50"), refused("50"), [&] { SaveFromProfilePage(); }, L"no profile was saved",
       [&] { return Saved(); }},
      {"text profile save: the BLE records", req("41"), refused("41"), [&] { SaveFromProfilePage(); }, L"no profile was saved",
       [&] { return Saved(); }},
  };
  RunReads(reads, loaded);
}

// The device pauses inside its answer to the walk's read of a tab, past the quiet time but within
// the read's deadline: the answer is taken whole once its end comes, and the page shows its values.
TEST_F(NumberedReadDeadlinesTest, AnAnswerWithAPauseInsideIsTakenWholeWithinItsDeadline) {
  auto loaded = [&] {
    return m_dlg->m_session.ReadAllDone() && m_dlg->m_nTabCount > 0 && !m_dlg->m_bBusy && m_dlg->m_tabPages.IsWindowEnabled();
  };
  auto held = [&](int i) {
    CPtrList& list = m_dlg->m_pParamLists[0];
    return static_cast<PARAM_INFO*>(list.GetAt(list.FindIndex(i)))->strValue;
  };
  numbered.SetValue(5, 1, "6");
  numbered.SetValue(5, 2, "tail");
  for (const uint64_t pauseMs : {uint64_t{400}, uint64_t{1500}}) {
    SCOPED_TRACE(pauseMs);
    m_dlg->m_listLog.ResetContent();
    sim.SetPauseAfter(";05;01#6");
    Connect();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Drive([&] { return sim.WaitForPause(0); }, 10, kMessageWaitMs)) << LogText();
    Run(pauseMs);
    sim.SetPauseAfter("");
    sim.Continue();
    ASSERT_TRUE(Drive(loaded, 10, kMessageWaitMs)) << LogText();
    EXPECT_EQ(held(0), CString(L"6"));
    EXPECT_EQ(held(1), CString(L"tail"));
    EXPECT_FALSE(LogHas(L"No answer to the read")) << LogText();
    EXPECT_FALSE(LogHas(L"not used")) << LogText();
    if (m_dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);
  }
}

// A device that starts again under a loaded session opens a new one: until the new session's walk
// is over, the window does not take the walk of the old session for that of the new one (a save or
// a tab read started then would run into the new session's own reads).
TEST_F(NumberedReadDeadlinesTest, ARestartedSessionIsNotReadUntilItsOwnWalkEnds) {
  struct Held {
    const char* name;
    const char* request;  // the step of the new session's start the device keeps back
  };
  const std::vector<Held> rows = {{"the version", "$PVRVer"}, {"the serial number", "$ESN_READ"}};
  auto walkOver = [&] {
    return m_dlg->m_session.ReadAllDone() && m_dlg->m_nTabCount > 0 && !m_dlg->m_bBusy && m_dlg->m_tabPages.IsWindowEnabled();
  };
  auto asked = [&](const char* request) {
    int n = 0;
    for (const std::string& line : sim.ReceivedLines()) n += line.find(request) != std::string::npos ? 1 : 0;
    return n;
  };
  for (const Held& row : rows) {
    SCOPED_TRACE(row.name);
    sim.ClearReceived();
    m_dlg->m_listLog.ResetContent();
    auto hold = std::make_shared<std::atomic<bool>>(false);
    const std::string request = row.request;
    sim.AddFirstHandler([hold, request](const std::string& line, devsim::Responder&) {
      return hold->load() && line.find(request) != std::string::npos;
    });
    Connect();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Drive(walkOver, 10, kMessageWaitMs)) << LogText();
    hold->store(true);
    ASSERT_TRUE(sim.Send("System Start\r\n"));
    ASSERT_TRUE(Drive([&] { return ReadyCommands() >= 2 && asked(row.request) >= 2; }, 10, kMessageWaitMs)) << LogText();
    EXPECT_FALSE(walkOver()) << "the new session is taken for read before its walk\n" << LogText();
    hold->store(false);
    if (m_dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);
    EXPECT_TRUE(Drive([&] { return m_dlg->m_comboPort.IsWindowEnabled(); }, 10, kMessageWaitMs));
  }
}

// The session ends while a text profile save waits for the answer to one of its reads (the BLE
// records): nothing is saved, and the log says so.
TEST_F(NumberedReadDeadlinesTest, ASaveCutByTheSessionsEndSaysNothingWasSaved) {
  using testsupport::SessionEnd;
  auto hold = std::make_shared<std::atomic<bool>>(false);
  sim.AddFirstHandler([hold](const std::string& line, devsim::Responder&) {
    return hold->load() && line.find("REQ;123456789012345;41;") != std::string::npos;
  });
  auto loaded = [&] {
    return m_dlg->m_session.ReadAllDone() && m_dlg->m_nTabCount > 0 && !m_dlg->m_bBusy && m_dlg->m_tabPages.IsWindowEnabled();
  };
  auto bleAsked = [&] {
    for (const std::string& line : sim.ReceivedLines())
      if (line.find("REQ;123456789012345;41;") != std::string::npos) return true;
    return false;
  };
  for (SessionEnd how : {SessionEnd::Disconnect, SessionEnd::SystemStart}) {
    SCOPED_TRACE(testsupport::SessionEndName(how));
    hold->store(false);
    Connect();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Drive(loaded, 10, kMessageWaitMs)) << LogText();
    m_dlg->m_listLog.ResetContent();
    sim.ClearReceived();
    hold->store(true);
    SaveFromProfilePage();
    // Inside the save's wait for the BLE records, the session ends.
    auto armed = std::make_shared<bool>(true);
    auto endWhenAsked = std::make_shared<std::function<void()>>();
    *endWhenAsked = [this, how, armed, bleAsked, weak = std::weak_ptr<std::function<void()>>(endWhenAsked)] {
      if (!*armed) return;
      if (!bleAsked()) {
        if (auto again = weak.lock()) testsupport::AtNextPump(*again);
        return;
      }
      *armed = false;
      if (how == SessionEnd::Disconnect)
        m_dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BTN_DISCONNECT, BN_CLICKED),
                           reinterpret_cast<LPARAM>(m_dlg->GetDlgItem(IDC_BTN_DISCONNECT)->GetSafeHwnd()));
      else
        EXPECT_TRUE(sim.Send("System Start\r\n"));
    };
    testsupport::AtNextPump(*endWhenAsked);
    EXPECT_TRUE(Drive([&] { return LogHas(L"no profile was saved"); }, 10, kMessageWaitMs)) << LogText();
    EXPECT_FALSE(*armed) << "the session ended inside the save";
    *armed = false;
    EXPECT_FALSE(platform::FileExists(ProfilePath())) << "nothing is saved";
    hold->store(false);
    if (m_dlg->m_bPortOpen) {
      EXPECT_TRUE(Drive(loaded, 10, kMessageWaitMs)) << LogText();
      Click(IDC_BTN_DISCONNECT);
    }
    EXPECT_TRUE(Drive([&] { return m_dlg->m_comboPort.IsWindowEnabled(); }, 10, kMessageWaitMs));
  }
}

// A device that takes 1.5 s of real time for each answer (a busy machine holds its thread that
// long) still answers within the program's 5 s of silence on the test's clock, which moves on only
// once the device has answered: the reads of a tab and of a text profile save come through.
TEST_F(NumberedReadDeadlinesTest, ADeviceSlowedByABusyMachineStillAnswersInTime) {
  auto loaded = [&] {
    return m_dlg->m_session.ReadAllDone() && m_dlg->m_nTabCount > 0 && !m_dlg->m_bBusy && m_dlg->m_tabPages.IsWindowEnabled();
  };
  struct Row {
    const char* name;
    std::function<void()> start;
    std::function<bool()> done;
  };
  const std::vector<Row> rows = {
      {"Zones tab: the geofences", [&] { SelectTab(TabTitled(L"Zones")); },
       [&] { return PageBack(m_dlg->m_pGeofenceDlg, IDC_GEOFENCE_ADD) && !LogHas(L"gave no answer"); }},
      {"text profile save", [&] { SaveFromProfilePage(); }, [&] { return Saved(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Connect();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Drive(loaded, 10, kMessageWaitMs)) << LogText();
    m_dlg->m_listLog.ResetContent();
    numbered.SetAnswerDelayMs(1500);
    row.start();
    EXPECT_TRUE(Drive([&] { return row.done() || LogHas(L"gave no answer") || LogHas(L"no profile was saved"); }, 10,
                      kMessageWaitMs))
        << LogText();
    numbered.SetAnswerDelayMs(0);
    EXPECT_TRUE(row.done()) << LogText();
    EXPECT_FALSE(LogHas(L"gave no answer")) << LogText();
    if (m_dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);
  }
}

}  // namespace
