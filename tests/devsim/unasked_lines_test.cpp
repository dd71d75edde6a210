// Device lines taken only as the answer to the request that asked for them, against the simulated
// tracker on the manual clock: a page SEND acknowledged by the echo of its values (whatever words
// they hold) or reported when the device never answers; a status or version answer to a command
// typed on the command line, or a geofence list line that comes after its read gave up, changes
// nothing of the loaded session.
#include <cctype>
#include <mutex>
#include <string>
#include <vector>

#include "deadlines_fixture.h"
#include "refusing_link.h"
#include "gui/dlg/settingdlg.h"
#include "resources/settingresource.h"
#include "session_end.h"

namespace unasked_lines_test {

using sessiontest::kMessageWaitMs;

// One page of three parameters and a second page.
const std::string kDefinition =
    "<brelvano S=\"$T\" D=\";\" cmd=\"SHDC\" res=\"SDRDH\">\r\n"
    "<grp id=\"1\" title=\"General\" hdr=\"GEN\">\r\n"
    "<item fid=\"Mode\" type=\"edit_number\" ID=\"1\" curr=\"0\"/>\r\n"
    "<item fid=\"APN\" type=\"edit\" ID=\"2\" max=\"20\" curr=\"web\"/>\r\n"
    "<item fid=\"Interval\" type=\"edit_number\" ID=\"3\" curr=\"30\"/>\r\n"
    "</grp>\r\n"
    "<grp id=\"1\" title=\"Report\" hdr=\"RPT\">\r\n"
    "<item fid=\"Period\" type=\"edit_number\" ID=\"1\" curr=\"60\"/>\r\n"
    "</grp>\r\n"
    "</brelvano>\r\n";

// The roads of a device that starts again at its version query.
struct RestartRoad {
  const char* road;
  const char* version;
  int json;
};
const RestartRoad kRestartRoads[] = {{"single file", "150", 0}, {"JSON", "2.1", 1}};

class UnaskedLinesTest : public sessiontest::DeadlinesFixture {
 protected:
  // The device of the road, which starts again at its first version query.
  devsim::TrackerIdentity ServeRestartRoad(const RestartRoad& road) {
    devsim::TrackerIdentity id;
    id.model = "VR600";
    id.version = road.version;
    id.json = road.json;
    tracker.SetIdentity(id);
    if (road.json) server.ServeJson("1,ID,Identifier", sessiontest::kTwoPageJson, 2);
    else server.ServeXmlFile(kDefinition);
    faults.Set("$PVRVer", devsim::Fault::Restart);
    return id;
  }
  // Connects; the road comes through in the session after the restart.
  void ConnectThroughRestart() {
    m_dlg->m_listLog.ResetContent();
    Connect();
    ASSERT_TRUE(Drive([&] { return ReadyCommands() >= 2 && Loaded(2) && !m_dlg->m_session.XmlDownloading() && !m_dlg->m_session.JsonDownloading() &&
                                   !m_dlg->m_bBusy; }, 10, kMessageWaitMs))
        << LogText();
  }
  // Nothing of the road is owed: no deadline ends the loaded session.
  void ExpectSessionKept() {
    Run(2 * CBrelvanoDlg::kStepDeadlineMs);
    EXPECT_TRUE(m_dlg->m_bPortOpen) << LogText();
    EXPECT_FALSE(LogHas(L"Error: the device")) << LogText();
    EXPECT_TRUE(MessageTexts().empty());
    ExpectUsable();
  }
  void SetUp() override {
    DeadlinesFixture::SetUp();
    if (HasFatalFailure()) return;
    // The page's command: echoed with "Res" in front of its values, or left unanswered.
    sim.AddFirstHandler([this](const std::string& line, devsim::Responder& out) {
      const std::string bare = devsim::BareCommandLine(line);
      if (bare.compare(0, 6, "$TGEN;") != 0) return false;
      std::lock_guard<std::mutex> lock(m_mutex);
      if (!m_echo) return true;
      std::string echoed = bare.substr(6);
      // A device that keeps its text values in capitals echoes them so.
      if (m_capitals)
        for (char& ch : echoed) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      out.SendLine("$TGEN;Res;" + echoed);
      return true;
    });
  }
  void ConnectLoaded() {
    server.ServeXmlFile(kDefinition);
    ConnectAs("VR600", "150");
    ASSERT_TRUE(Drive([&] { return Loaded(2) && !m_dlg->m_session.XmlDownloading() && !m_dlg->m_bBusy && Shown(1) != nullptr; }, 10))
        << LogText();
  }
  PARAM_INFO* Shown(int i) const {
    CSettingDialog* page = m_dlg->m_pSettingDlg;
    if (page == nullptr || page->m_pParamList == nullptr || page->m_pParamList->GetCount() <= i) return nullptr;
    auto* p = static_cast<PARAM_INFO*>(page->m_pParamList->GetAt(page->m_pParamList->FindIndex(i)));
    return p != nullptr && p->pValueWnd != nullptr ? p : nullptr;
  }
  // The value the session holds for the General page's parameter.
  CString Held(int i) const {
    CPtrList& list = m_dlg->m_pParamLists[0];
    return static_cast<PARAM_INFO*>(list.GetAt(list.FindIndex(i)))->strValue;
  }
  void Echo(bool echo) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_echo = echo;
  }
  void Send(const CString& apn) {
    Shown(1)->pValueWnd->SetWindowText(apn);
    CSettingDialog* page = m_dlg->m_pSettingDlg;
    page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SETTING_SEND, BN_CLICKED),
                      reinterpret_cast<LPARAM>(page->GetDlgItem(IDC_SETTING_SEND)->GetSafeHwnd()));
  }
  bool Received(const std::string& text) const {
    for (const std::string& l : sim.ReceivedLines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  // The value the session holds for a parameter of the tab with this header.
  CString HeldOn(const CString& header, int i) const {
    for (int t = 0; t < m_dlg->m_nTabCount; ++t) {
      if (m_dlg->m_tabInfo[t].strHdr != header) continue;
      CPtrList& list = m_dlg->m_pParamLists[t];
      return static_cast<PARAM_INFO*>(list.GetAt(list.FindIndex(i)))->strValue;
    }
    ADD_FAILURE() << "no tab " << header.ToUtf8();
    return CString();
  }
  // The SEND button of the page shown, as the user presses it.
  void PressSend() {
    CSettingDialog* page = m_dlg->m_pSettingDlg;
    page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SETTING_SEND, BN_CLICKED),
                      reinterpret_cast<LPARAM>(page->GetDlgItem(IDC_SETTING_SEND)->GetSafeHwnd()));
  }
  // Every $T... command the device gets from now on is held unanswered.
  void HoldAnswers() {
    Echo(false);
    sim.AddFirstHandler([](const std::string& line, devsim::Responder&) {
      return devsim::BareCommandLine(line).compare(0, 2, "$T") == 0;
    });
  }

  // Loaded, two SENDs of the General page ("first.net", then "second.net") answered in the other
  // order: each answer applies the values it echoes.
  void AnswerTwoSendsInTheOtherOrder() {
    ASSERT_NO_FATAL_FAILURE(ConnectLoaded());
    HoldAnswers();
    Send(L"first.net");
    ASSERT_TRUE(Drive([&] { return Received("$TGEN;0;first.net;30"); }, 10));
    Send(L"second.net");
    ASSERT_TRUE(Drive([&] { return Received("$TGEN;0;second.net;30"); }, 10));
    ASSERT_TRUE(sim.Send("$TGEN;Res;0;second.net;30\r\n"));
    ASSERT_TRUE(Drive([&] { return Held(1) == L"second.net"; }, 10))
        << "the answer echoing the second SEND applies it, got " << Held(1).ToUtf8() << "\n" << LogText();
    ASSERT_TRUE(sim.Send("$TGEN;Res;0;first.net;30\r\n"));
    ASSERT_TRUE(Drive([&] { return Held(1) == L"first.net"; }, 10))
        << "the device kept the first, answered last, got " << Held(1).ToUtf8() << "\n" << LogText();
  }

  void Capitals(bool capitals) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_capitals = capitals;
  }

  std::mutex m_mutex;
  bool m_echo = true;
  bool m_capitals = false;
};

// A noise byte (STX) the device sends just before its answer, in the answer's delivery or on a line
// of its own, or just before the answer's line end, costs only itself: the SEND is acknowledged,
// nothing is reported unused or missing.
TEST_F(UnaskedLinesTest, AStrayStxBeforeAnAnswerCostsOnlyItself) {
  struct Case {
    const char* name;
    const wchar_t* apn;
    std::vector<std::string> sends;  // what the device sends, piece by piece
  };
  const Case cases[] = {
      {"in the answer's delivery", L"stx.net", {"\x02$TGEN;Res;0;stx.net;30\r\n"}},
      {"on a line of its own", L"own.net", {"\x02\r\n", "$TGEN;Res;0;own.net;30\r\n"}},
      {"alone, then the answer", L"alone.net", {"\x02", "$TGEN;Res;0;alone.net;30\r\n"}},
      // Too few bytes follow it to tell a packet's header from a line's end: the quiet time tells.
      {"just before the answer's line end", L"end.net", {"$TGEN;Res;0;end.net;30\x02\r\n"}},
      {"just before the answer's carriage return", L"cr.net", {"$TGEN;Res;0;cr.net;30\x02\r"}},
      // An STX that looks like a packet's header: its length is more than a packet holds, ends
      // inside the answer, or runs past it until quiet.
      {"with a packet's header of a length no packet has", L"large.net", {"\x02\xEA\x60\x81$TGEN;Res;0;large.net;30\r\n"}},
      {"with a packet's header whose length ends inside the answer", L"short.net",
       {std::string("\x02\x00\x08\x80", 4) + "$TGEN;Res;0;short.net;30\r\n"}},
      {"with a packet's header whose length runs past the answer", L"long.net",
       {std::string("\x02\x00\xF0\x81", 4), "$TGEN;Res;0;long.net;30\r\n"}},
      // Inside the answer, the header costs only itself: the answer stays one line.
      {"with a packet's header inside the answer", L"inside.net",
       {"$TGEN;Res;0;" + std::string("\x02\x00\x08\x80", 4) + "inside.net;30\r\n"}},
      {"with a packet's header inside the answer, then quiet", L"quiet.net",
       {"$TGEN;Res;0;" + std::string("\x02\x00\xF0\x81", 4), "quiet.net;30\r\n"}},
  };
  ASSERT_NO_FATAL_FAILURE(ConnectLoaded());
  HoldAnswers();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_dlg->m_listLog.ResetContent();
    Send(c.apn);
    ASSERT_TRUE(Drive([&] { return Received("$TGEN;0;" + CString(c.apn).ToUtf8() + ";30"); }, 10));
    for (const std::string& piece : c.sends) ASSERT_TRUE(sim.Send(piece));
    ASSERT_TRUE(Drive([&] { return Held(1) == c.apn; }, 10)) << LogText();
    Run(2 * CBrelvanoDlg::kStepDeadlineMs);
    EXPECT_TRUE(m_dlg->m_bPortOpen);
    EXPECT_FALSE(LogHas(L"not used")) << LogText();
    EXPECT_FALSE(LogHas(L"Error: the device")) << LogText();
  }
}

// The device stores the values it is sent and echoes them: a value holding "lock", "invalid", "err"
// is the device's data, not its refusal. A device that never answers is reported, and the page
// keeps what the device last acknowledged.
TEST_F(UnaskedLinesTest, APageSendIsTakenByItsEchoOrReportedWhenUnanswered) {
  struct Case {
    const wchar_t* apn;
    bool echo;
  };
  const Case cases[] = {
      {L"unlocked.net", true},
      {L"invalidcars.com", true},
      {L"blackberry.net", true},
      {L"error.example", true},
      {L"silent.example", false},
  };
  ASSERT_NO_FATAL_FAILURE(ConnectLoaded());
  CString acknowledged = Held(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.apn).ToUtf8());
    Echo(c.echo);
    m_dlg->m_listLog.ResetContent();
    const uint64_t sentAt = Now();
    Send(c.apn);
    const std::string command = "$TGEN;0;" + CString(c.apn).ToUtf8() + ";30";
    ASSERT_TRUE(Drive([&] { return Received(command); }, 10)) << "the page's command goes out";
    if (c.echo) {
      ASSERT_TRUE(Drive([&] { return Held(1) == c.apn; }, 10)) << "the acknowledged value is kept\n" << LogText();
      acknowledged = c.apn;
      // Nothing is reported when the deadline would have passed.
      Run(CBrelvanoDlg::kStepDeadlineMs + 1000);
      EXPECT_FALSE(LogHas(L"Error")) << LogText();
    } else {
      ASSERT_TRUE(Drive([&] { return LogHas(L"Error: the device did not answer"); }, 10, kMessageWaitMs))
          << "a SEND the device never acknowledges is reported\n" << LogText();
      EXPECT_LE(Now() - sentAt, CBrelvanoDlg::kStepDeadlineMs + 1000u);
      EXPECT_TRUE(LogHas(CString(command.c_str()))) << "the message names the command\n" << LogText();
      EXPECT_EQ(Held(1), acknowledged) << "the page keeps what the device acknowledged";
      EXPECT_TRUE(m_dlg->m_bPortOpen) << "the session goes on";
      ExpectUsable();
    }
  }
}

// The log draws a line by what it is, not by its words: the acknowledgement of a value holding
// "err", "error", "invalid" or "lock" is drawn as an acknowledgement and moves nothing of a refusal
// (no read waiting is ended, no profile fails); the device's refusal of the command is drawn red and
// gives the page back as before.
TEST_F(UnaskedLinesTest, AnAcceptedValueIsDrawnAsAnAcknowledgementWhateverItsWords) {
  struct Case {
    const wchar_t* apn;
    const char* answer;  // the device's answer ("" : it echoes the values sent)
  };
  const Case cases[] = {
      {L"ferry.example.com", ""},
      {L"blackberry.net", ""},
      {L"invalidcars.com", ""},
      {L"error.example", ""},
      {L"unlocked.net", ""},
      {L"refused.example", "$TGEN;Res;ERROR"},
  };
  ASSERT_NO_FATAL_FAILURE(ConnectLoaded());
  auto readDone = [&] { return WaitForSingleObject(m_dlg->m_hReadDoneEvent, 0) == WAIT_OBJECT_0; };
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.apn).ToUtf8());
    const bool refused = *c.answer != '\0';
    Echo(!refused);
    m_dlg->m_listLog.ResetContent();
    // No read is waiting now: whatever set the event before is none of this SEND's.
    ResetEvent(m_dlg->m_hReadDoneEvent);
    Send(c.apn);
    const std::string command = "$TGEN;0;" + CString(c.apn).ToUtf8() + ";30";
    ASSERT_TRUE(Drive([&] { return Received(command); }, 10)) << "the page's command goes out";
    const CString answer = refused ? CString::FromUtf8(c.answer) : CString::FromUtf8("$TGEN;Res;0;" + CString(c.apn).ToUtf8() + ";30");
    if (refused) {
      ASSERT_TRUE(sim.Send(std::string(c.answer) + "\r\n"));
    }
    ASSERT_TRUE(Drive([&] { return LogHas(answer); }, 10)) << LogText();
    int row = -1;
    for (int i = 0; i < m_dlg->m_listLog.GetCount(); ++i)
      if (m_dlg->m_listLog.GetText(i).Find(answer) >= 0) row = i;
    ASSERT_GE(row, 0);
    EXPECT_EQ(m_dlg->m_listLog.GetItemData(row) == DWORD_PTR(RGB(255, 0, 0)), refused) << LogText();
    EXPECT_EQ(LogCount(answer), 1) << "shown once\n" << LogText();
    EXPECT_EQ(readDone(), refused) << "a read waiting would end only on a refusal";
    if (!refused) {
      EXPECT_EQ(Held(1), CString(c.apn)) << "the value the device took is kept";
    }
    Run(CBrelvanoDlg::kStepDeadlineMs + 1000);
    EXPECT_FALSE(LogHas(L"did not answer")) << LogText();
    ExpectUsable();
  }
}

// The device acknowledges with its values normalised (in capitals): the words "LOCK", "INVALID",
// "ERR" inside the echoed values are still its data, not its refusal.
TEST_F(UnaskedLinesTest, APageSendEchoedInCapitalsIsAcknowledged) {
  ASSERT_NO_FATAL_FAILURE(ConnectLoaded());
  Capitals(true);
  for (const wchar_t* apn : {L"unlocked.net", L"invalidcars.com", L"Blackberry.net"}) {
    SCOPED_TRACE(CString(apn).ToUtf8());
    m_dlg->m_listLog.ResetContent();
    Send(apn);
    ASSERT_TRUE(Drive([&] { return Held(1) == apn; }, 10)) << "the acknowledged value is kept\n" << LogText();
    Run(CBrelvanoDlg::kStepDeadlineMs + 1000);
    EXPECT_FALSE(LogHas(L"Error")) << LogText();
  }
}

// The user presses SEND twice, with another value the second time, before the first answer: both
// commands are acknowledged, the page holds the second value and no acknowledged command is
// reported unanswered.
TEST_F(UnaskedLinesTest, TwoSendsInARowAreBothAcknowledged) {
  ASSERT_NO_FATAL_FAILURE(ConnectLoaded());
  m_dlg->m_listLog.ResetContent();
  Send(L"first.net");
  Send(L"second.net");
  ASSERT_TRUE(Drive([&] { return Received("$TGEN;0;second.net;30") && Held(1) == L"second.net"; }, 10)) << LogText();
  Run(CBrelvanoDlg::kStepDeadlineMs + 1000);
  EXPECT_EQ(Held(1), CString(L"second.net"));
  EXPECT_FALSE(LogHas(L"Error")) << LogText();
  ExpectUsable();
}

// The user types a status or version query on the command line and the device answers it (once
// in two deliveries): the loaded session runs no status chain and asks for no definition again.
TEST_F(UnaskedLinesTest, AnAnswerToATypedCommandChangesNothingOfTheLoadedSession) {
  ASSERT_NO_FATAL_FAILURE(ConnectLoaded());
  const unsigned model = m_dlg->m_nModelGeneration;
  for (const wchar_t* typed : {L"$PVRVer;1416", L"$PVRNTW", L"AT^$PVRRdy"}) {
    SCOPED_TRACE(CString(typed).ToUtf8());
    const size_t before = sim.ReceivedLines().size();
    Type(typed);
    const std::string bare = devsim::BareCommandLine(CString(typed).ToUtf8());
    ASSERT_TRUE(Drive([&] { return sim.ReceivedLines().size() > before && Received(bare); }, 10));
    // The device's answer (also a status answer split in two deliveries).
    if (bare == "$PVRNTW") {
      ASSERT_TRUE(sim.Send("$PVR;NT"));
      Run(50);
      ASSERT_TRUE(sim.Send("W;1;0\r\n"));
    }
    Run(CBrelvanoDlg::kStepDeadlineMs + 1000);
    for (size_t i = before; i < sim.ReceivedLines().size(); ++i) {
      const std::string line = sim.ReceivedLines()[i];
      if (devsim::BareCommandLine(line) == bare) continue;  // the typed command itself
      EXPECT_EQ(line.find("$PVRRPT"), std::string::npos) << "no status chain: " << line;
      EXPECT_EQ(line.find("$PVRGetXml"), std::string::npos) << "no definition asked again: " << line;
      EXPECT_EQ(line.find("$PVRVer"), std::string::npos) << "no version query of the session's own: " << line;
    }
    EXPECT_EQ(m_dlg->m_nModelGeneration, model) << "the pages stay";
    EXPECT_TRUE(m_dlg->m_bPortOpen);
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_FALSE(LogHas(L"Error: the device")) << LogText();
  }
  ExpectUsable();
}

// The device starts again while its version answer is on the way, and after its restart is one
// answer behind: the old version answer comes before the ready answer. The old answer belongs to
// the old session; the new session's road loads the definition and nothing of the old one is owed.
TEST_F(UnaskedLinesTest, ADeviceOneAnswerBehindAfterItsRestartLoadsItsDefinition) {
  std::mutex mutex;
  std::string behind;  // the old answer the device still owes, sent before its next one
  sim.AddFirstHandler([&](const std::string& line, devsim::Responder& out) {
    std::lock_guard<std::mutex> lock(mutex);
    if (behind.empty() || devsim::BareCommandLine(line) != "$PVRRdy") return false;
    out.SendLine(behind);
    behind.clear();
    return false;  // the ready answer follows
  });
  for (const RestartRoad& c : kRestartRoads) {
    SCOPED_TRACE(c.road);
    const devsim::TrackerIdentity id = ServeRestartRoad(c);
    {
      std::lock_guard<std::mutex> lock(mutex);
      behind = devsim::TrackerDevice::VersionLine(id);
    }
    ASSERT_NO_FATAL_FAILURE(ConnectThroughRestart());
    EXPECT_EQ(faults.Hits(), 1);
    ExpectSessionKept();
    faults.Clear();
    Click(IDC_BTN_DISCONNECT);
  }
}

// The device starts again while its version answer is on the way and stays one answer behind for
// the whole road: each command gets the answer to the one before it first, then its own (the old
// version answer, then the ready answer; the ready answer, then the version answer; ...). Each late
// answer belongs to a step already ended: the road loads and nothing ends the session afterwards.
TEST_F(UnaskedLinesTest, ADeviceOneAnswerBehindForTheWholeRoadKeepsItsSession) {
  std::mutex mutex;
  bool behind = false;
  std::string owed;  // the answer the device still owes, sent in front of its next one
  devsim::TrackerIdentity id;
  struct Editor {
    devsim::DeviceSimulator& sim;
    ~Editor() { sim.SetAnswerEditor(nullptr); }
  } editor{sim};
  for (const RestartRoad& c : kRestartRoads) {
    SCOPED_TRACE(c.road);
    id = ServeRestartRoad(c);
    behind = false;
    sim.SetAnswerEditor([&](const std::string& line, const std::string& answer) {
      std::lock_guard<std::mutex> lock(mutex);
      if (answer.find("System Start") != std::string::npos) {
        behind = true;
        owed = devsim::TrackerDevice::VersionLine(id) + "\r\n";
        return answer;
      }
      // The definition's packets come as asked: the device is behind with its lines.
      if (!behind || devsim::BareCommandLine(line).compare(0, 4, "$PVR") != 0) return answer;
      std::string out = owed + answer;
      owed = answer;
      return out;
    });
    ASSERT_NO_FATAL_FAILURE(ConnectThroughRestart());
    ExpectSessionKept();
    Click(IDC_BTN_DISCONNECT);
    faults.Clear();
  }
}

// The device starts again while the password prompt is open: the password the user then gives
// goes to no device (the restarted device asks for its own), and the new session loads its
// definition with the version it read itself.
TEST_F(UnaskedLinesTest, ARestartWhileThePasswordPromptIsOpenSendsItsPasswordNowhere) {
  devsim::TrackerIdentity id;
  id.model = "VR600";
  id.version = "150";
  id.login = 1;
  tracker.SetIdentity(id);
  server.ServeXmlFile(kDefinition);
  platform::ModalService& modal = platform::ModalService::Instance();
  size_t restartedAt = 0;
  modal.ExpectDialog(
      [&](CDialog& d) {
        EXPECT_TRUE(sim.Send("System Start\r\n"));
        EXPECT_TRUE(Drive([&] { return ReadyCommands() >= 2; }, 10)) << LogText();
        restartedAt = sim.ReceivedLines().size();
        d.SetDlgItemText(1065, L"1111");
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return IDCANCEL;  // not reached: the OK handler ends the prompt
      },
      146);
  ExpectPassword();  // the restarted device's own prompt
  Connect();
  ASSERT_TRUE(Drive([&] { return ReadyCommands() >= 2 && Loaded(2) && !m_dlg->m_session.XmlDownloading() && !m_dlg->m_bBusy; }, 10,
                    kMessageWaitMs))
      << LogText();
  Run(2 * CBrelvanoDlg::kStepDeadlineMs);
  const std::vector<std::string> lines = sim.ReceivedLines();
  int logins = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("$PVRUPD") == std::string::npos) continue;
    ++logins;
    EXPECT_EQ(lines[i].find("1111"), std::string::npos) << "the old prompt's password went out";
  }
  EXPECT_EQ(logins, 1) << "one login, the new session's";
  EXPECT_GT(restartedAt, 0u);
  EXPECT_TRUE(m_dlg->m_bPortOpen) << LogText();
  EXPECT_FALSE(LogHas(L"Error")) << LogText();
  EXPECT_TRUE(MessageTexts().empty()) << MessageTexts().front().ToUtf8();
  ExpectUsable();
}

// The password prompt is cancelled, or the session ends while it is open (Disconnect, unplug,
// closing the window), on either road: the password typed then goes nowhere, nothing of the
// road is owed afterwards, and but for a closed window Connect is the user's again.
TEST_F(UnaskedLinesTest, ThePasswordPromptCancelledOrItsSessionEndedSendsNothing) {
  using testsupport::SessionEnd;
  struct Case {
    const char* what;
    bool json;
    bool cancel;
    SessionEnd how;
  };
  const Case cases[] = {
      {"cancelled, XML road", false, true, SessionEnd::Disconnect},
      {"cancelled, JSON road", true, true, SessionEnd::Disconnect},
      {"Disconnect, XML road", false, false, SessionEnd::Disconnect},
      {"Disconnect, JSON road", true, false, SessionEnd::Disconnect},
      {"unplug, JSON road", true, false, SessionEnd::Unplug},
      {"unplug, XML road", false, false, SessionEnd::Unplug},
      {"closing the window, XML road", false, false, SessionEnd::CloseWindow},
  };
  platform::ModalService& modal = platform::ModalService::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!sim.IsRunning()) {
      ASSERT_TRUE(sim.Start()) << sim.LastError();
    }
    ASSERT_TRUE(testsupport::WaitForPortListed(m_dlg.get(), sim));
    devsim::TrackerIdentity id;
    id.model = "VR600";
    id.version = c.json ? "2.1" : "150";
    id.json = c.json ? 1 : 0;
    id.login = 1;
    tracker.SetIdentity(id);
    if (c.json) server.ServeJson("1,ID,Identifier", sessiontest::kTwoPageJson, 2);
    else server.ServeXmlFile(kDefinition);
    sim.ClearReceived();
    m_dlg->m_listLog.ResetContent();
    modal.ClearRecords();
    bool opened = false;
    modal.ExpectDialog(
        [&](CDialog& d) {
          opened = true;
          if (c.cancel) return IDCANCEL;
          testsupport::EndSessionUnderPage(c.how, m_dlg.get(), sim, nullptr);
          EXPECT_TRUE(platform::PumpUntil([&] { return !m_dlg->m_bPortOpen; }, 10000)) << "the session ended";
          d.SetDlgItemText(1065, L"1111");
          d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
          return IDCANCEL;  // not reached: the OK handler ends the prompt
        },
        146);
    Connect();
    ASSERT_TRUE(Drive([&] { return opened && !m_dlg->m_bPortOpen; }, 10, kMessageWaitMs)) << LogText();
    Run(2 * CBrelvanoDlg::kStepDeadlineMs);
    EXPECT_FALSE(m_dlg->m_bPortOpen);
    EXPECT_FALSE(Received("$PVRUPD")) << "a password went out";
    EXPECT_FALSE(LogHas(L"did not answer")) << LogText();
    EXPECT_FALSE(m_dlg->m_bBusy) << "no wait cursor";
    EXPECT_EQ(modal.PendingAnswers(), 0u);
    if (c.how == SessionEnd::CloseWindow) break;
    EXPECT_TRUE(m_dlg->m_btnConnect.IsWindowEnabled()) << "Connect is the user's";
    if (c.cancel) {
      EXPECT_TRUE(m_dlg->m_deviceInfo.strModel.IsEmpty()) << "the device's identity went with its session";
    }
  }
}

// The device starts again right after its version answer, in the same delivery: the prompt the
// answer called for belongs to the ended session and never opens; the new session asks once, logs
// in once and loads its definition.
TEST_F(UnaskedLinesTest, ARestartBehindTheVersionAnswerOpensOnlyTheNewSessionsPrompt) {
  struct EditorOff {
    devsim::DeviceSimulator& sim;
    ~EditorOff() { sim.SetAnswerEditor(nullptr); }
  } editorOff{sim};
  platform::ModalService& modal = platform::ModalService::Instance();
  for (const RestartRoad& c : kRestartRoads) {
    SCOPED_TRACE(c.road);
    devsim::TrackerIdentity id;
    id.model = "VR600";
    id.version = c.version;
    id.json = c.json;
    id.login = 1;
    tracker.SetIdentity(id);
    if (c.json) server.ServeJson("1,ID,Identifier", sessiontest::kTwoPageJson, 2);
    else server.ServeXmlFile(kDefinition);
    std::mutex mutex;
    bool restarted = false;
    sim.SetAnswerEditor([&](const std::string& line, const std::string& answer) {
      std::lock_guard<std::mutex> lock(mutex);
      if (restarted || devsim::BareCommandLine(line).compare(0, 7, "$PVRVer") != 0) return answer;
      restarted = true;
      return answer + "System Start\r\n";
    });
    sim.ClearReceived();
    modal.ClearRecords();
    ExpectPassword();
    ASSERT_NO_FATAL_FAILURE(ConnectThroughRestart());
    ExpectSessionKept();
    int prompts = 0;
    for (const platform::ModalRecord& r : modal.Records()) prompts += r.kind == platform::ModalKind::Dialog ? 1 : 0;
    EXPECT_EQ(prompts, 1) << "one prompt, the new session's";
    int logins = 0;
    for (const std::string& line : sim.ReceivedLines()) logins += line.find("$PVRUPD") != std::string::npos ? 1 : 0;
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(modal.PendingAnswers(), 0u);
    sim.SetAnswerEditor(nullptr);
    Click(IDC_BTN_DISCONNECT);
  }
}

}  // namespace unasked_lines_test

namespace unasked_lines_test {

// The user sends a page, then a second one before the device answers the first: from the same page
// with another value, or from another tab chosen in between. Each answer applies the values its
// own command carried, to the tab it was composed for, whatever was composed or shown since.
TEST_F(UnaskedLinesTest, EachPageAnswerAppliesTheValuesOfItsOwnSend) {
  struct Case {
    const char* what;
    bool otherTab;
  };
  ASSERT_NO_FATAL_FAILURE(ConnectLoaded());
  HoldAnswers();
  for (const Case& c : {Case{"the same page again", false}, Case{"another tab in between", true}}) {
    SCOPED_TRACE(c.what);
    SelectTab(TabTitled(L"General"));
    ASSERT_TRUE(Drive([&] { return Shown(1) != nullptr && Shown(1)->strFid == L"APN"; }, 10));
    const std::string first = c.otherTab ? "first.tab" : "first.page";
    Send(CString::FromUtf8(first));
    ASSERT_TRUE(Drive([&] { return Received("$TGEN;0;" + first + ";30"); }, 10));
    std::string secondAnswer;
    if (c.otherTab) {
      SelectTab(TabTitled(L"Report"));
      ASSERT_TRUE(Drive([&] { return Shown(0) != nullptr && Shown(0)->strFid == L"Period"; }, 10));
      Shown(0)->pValueWnd->SetWindowText(L"90");
      PressSend();
      ASSERT_TRUE(Drive([&] { return Received("$TRPT;90"); }, 10));
      secondAnswer = "$TRPT;Res;90";
    } else {
      Send(L"second.page");
      ASSERT_TRUE(Drive([&] { return Received("$TGEN;0;second.page;30"); }, 10));
      secondAnswer = "$TGEN;Res;0;second.page;30";
    }
    ASSERT_TRUE(sim.Send("$TGEN;Res;0;" + first + ";30\r\n"));
    ASSERT_TRUE(Drive([&] { return HeldOn(L"GEN", 1) == CString::FromUtf8(first); }, 10))
        << "the first answer applies the first SEND's value, got " << HeldOn(L"GEN", 1).ToUtf8() << "\n" << LogText();
    ASSERT_TRUE(sim.Send(secondAnswer + "\r\n"));
    if (c.otherTab) {
      ASSERT_TRUE(Drive([&] { return HeldOn(L"RPT", 0) == L"90"; }, 10)) << LogText();
      EXPECT_EQ(HeldOn(L"GEN", 1), CString::FromUtf8(first)) << "the Report answer leaves General as it was";
    } else {
      ASSERT_TRUE(Drive([&] { return HeldOn(L"GEN", 1) == L"second.page"; }, 10)) << LogText();
    }
    Run(CBrelvanoDlg::kStepDeadlineMs + 1000);
    EXPECT_FALSE(LogHas(L"Error")) << "both SENDs were answered\n" << LogText();
  }
  ExpectUsable();
}

// A page's answer that comes in the same delivery as the echo of a command typed meanwhile, but
// before it, answers the page: its value is applied. The lines after the echo are shown as they stand.
TEST_F(UnaskedLinesTest, AnAnswerAheadOfATypedCommandsEchoReachesItsRequest) {
  ASSERT_NO_FATAL_FAILURE(ConnectLoaded());
  HoldAnswers();
  sim.AddFirstHandler([](const std::string& line, devsim::Responder&) { return devsim::BareCommandLine(line) == "$PVRMARK"; });
  Send(L"ahead.net");
  ASSERT_TRUE(Drive([&] { return Received("$TGEN;0;ahead.net;30"); }, 10));
  Type(L"$PVRMARK");
  ASSERT_TRUE(Drive([&] { return Received("$PVRMARK"); }, 10));
  ASSERT_TRUE(sim.Send("$TGEN;Res;0;ahead.net;30\r\n$PVRMARK\r\nMARK ANSWER\r\n"));
  ASSERT_TRUE(Drive([&] { return LogHas(L"MARK ANSWER"); }, 10)) << LogText();
  EXPECT_EQ(Held(1), CString(L"ahead.net")) << "the page's answer was taken\n" << LogText();
  EXPECT_EQ(LogCount(L"] $PVRMARK"), 1) << "the command as sent, not its echo\n" << LogText();
  Run(CBrelvanoDlg::kStepDeadlineMs + 1000);
  EXPECT_FALSE(LogHas(L"Error")) << LogText();
  ExpectUsable();
}

// A framed command that no page's field list carries (the main window's framed command, as the
// polygon page sends it) is acknowledged by its header word: its values go to the tab of that header,
// whatever page is shown; a header no tab has changes no page.
TEST_F(UnaskedLinesTest, AFramedCommandsAnswerAppliesItsValuesToTheTabOfItsHeader) {
  struct Case {
    const wchar_t* text;
    const char* sent;
    const char* answer;
    const wchar_t* period;  // the Report tab's Period after the answer
  };
  const Case cases[] = {
      {L"RPT;75", "$TRPT;75", "$TRPT;Res;75", L"75"},
      {L"XYZ;12", "$TXYZ;12", "$TXYZ;Res;12", L"75"},
  };
  ASSERT_NO_FATAL_FAILURE(ConnectLoaded());
  HoldAnswers();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    CString text = c.text;
    m_dlg->SendMessage(WM_SEND_FRAMED_COMMAND, 0, reinterpret_cast<LPARAM>(&text));
    ASSERT_TRUE(Drive([&] { return Received(c.sent); }, 10));
    ASSERT_TRUE(sim.Send(std::string(c.answer) + "\r\n"));
    ASSERT_TRUE(Drive([&] { return LogHas(CString::FromUtf8(c.answer)); }, 10)) << LogText();
    EXPECT_EQ(HeldOn(L"RPT", 0), CString(c.period));
    EXPECT_EQ(Held(0), CString(L"0")) << "the page shown keeps its values";
    EXPECT_EQ(Held(1), CString(L"web"));
    EXPECT_EQ(Held(2), CString(L"30"));
  }
  ExpectUsable();
}

}  // namespace unasked_lines_test

namespace unasked_lines_test {

// A page SEND answered after a geofence line went out: the page's choice boxes take the values the
// SEND carried, as for any page; only a geofence or BLE group's own command keeps its boxes' texts.
TEST_F(UnaskedLinesTest, APageAnswerAfterAGeofenceLineSetsThePagesChoices) {
  const std::string definition =
      "<brelvano S=\"$T\" D=\";\" cmd=\"SHDC\" res=\"SDRDH\">\r\n"
      "<grp id=\"1\" title=\"General\" hdr=\"GEN\">\r\n"
      "<item fid=\"Mode\" type=\"edit_number\" ID=\"1\" curr=\"0\"/>\r\n"
      "<item fid=\"APN\" type=\"edit\" ID=\"2\" max=\"20\" curr=\"web\"/>\r\n"
      "</grp>\r\n"
      "<grp id=\"1\" title=\"Report\" hdr=\"RPT\">\r\n"
      "<item fid=\"Period\" type=\"edit_number\" ID=\"1\" curr=\"60\"/>\r\n"
      "<item fid=\"Unit\" type=\"combo\" ID=\"2\" num=\"2\" curr=\"Sec\"><ele>Sec</ele><ele>Min</ele></item>\r\n"
      "</grp>\r\n"
      "<grp id=\"6\" title=\"Geofence\" hdr=\"CGF\" max=\"10\" unit=\"0\" ord=\"DATGRIO\">\r\n"
      "<item fid=\"Geo ID\" type=\"combo\" num=\"1\" curr=\"1\"><ele>1</ele></item>\r\n"
      "<item fid=\"Radius\" type=\"edit\" curr=\"\"/>\r\n"
      "</grp>\r\n"
      "</brelvano>\r\n";
  server.ServeXmlFile(definition);
  ConnectAs("VR600", "150");
  ASSERT_TRUE(Drive([&] { return Loaded(3) && !m_dlg->m_session.XmlDownloading() && !m_dlg->m_bBusy && Shown(1) != nullptr; }, 10))
      << LogText();
  ASSERT_EQ(m_dlg->m_geoGroup.strHdr, CString(L"CGF"));
  HoldAnswers();
  SelectTab(TabTitled(L"Report"));
  ASSERT_TRUE(Drive([&] { return Shown(1) != nullptr && Shown(1)->strFid == L"Unit"; }, 10));
  auto* unit = dynamic_cast<CComboBox*>(Shown(1)->pValueWnd);
  ASSERT_NE(unit, nullptr);
  unit->SetCurSel(1);
  PressSend();
  ASSERT_TRUE(Drive([&] { return Received("$TRPT;60;1"); }, 10)) << LogText();
  // A geofence line goes out before the device answers the page.
  CString geofence = L"CGF;1;500";
  m_dlg->SendMessage(WM_SEND_FRAMED_COMMAND, 0, reinterpret_cast<LPARAM>(&geofence));
  ASSERT_TRUE(Drive([&] { return Received("$TCGF;1;500"); }, 10));
  ASSERT_TRUE(sim.Send("$TRPT;Res;60;1\r\n"));
  EXPECT_TRUE(Drive([&] { return HeldOn(L"RPT", 1) == L"Min"; }, 10))
      << "the page's choice is applied, got " << HeldOn(L"RPT", 1).ToUtf8() << "\n" << LogText();
}

}  // namespace unasked_lines_test

namespace unasked_lines_test {

// Two SENDs of the same page with other values, answered in the other order (the second first):
// each answer applies the values it echoes, so the page ends with what the device answered last.
TEST_F(UnaskedLinesTest, TwoSendsOfOnePageAnsweredInTheOtherOrderEndWithTheLastAnswered) {
  ASSERT_NO_FATAL_FAILURE(AnswerTwoSendsInTheOtherOrder());
  EXPECT_FALSE(m_dlg->m_awaitedSteps.IsAwaited(CBrelvanoDlg::DeviceStep::PageWrite)) << "both SENDs answered";
  Run(CBrelvanoDlg::kStepDeadlineMs + 1000);
  EXPECT_FALSE(LogHas(L"Error")) << LogText();
  ExpectUsable();
}

}  // namespace unasked_lines_test

namespace unasked_lines_test {

// A page SEND the device refuses, with any of its refusal words: the refusal is shown, the value is
// not taken, and the SEND is answered (no "did not answer" at its deadline).
TEST_F(UnaskedLinesTest, APageSendRefusedWithAnyRefusalWordIsAnswered) {
  ASSERT_NO_FATAL_FAILURE(ConnectLoaded());
  HoldAnswers();
  for (const char* word : {"ERROR", "INVALID", "LOCK", "NO MATCH FIELD COUNT"}) {
    SCOPED_TRACE(word);
    m_dlg->m_listLog.ResetContent();
    Send(L"refused.net");
    ASSERT_TRUE(Drive([&] { return m_dlg->m_awaitedSteps.IsAwaited(CBrelvanoDlg::DeviceStep::PageWrite); }, 10));
    const std::string answer = std::string("$TGEN;Res;") + word;
    ASSERT_TRUE(sim.Send(answer + "\r\n"));
    ASSERT_TRUE(Drive([&] { return LogHas(CString::FromUtf8(answer)); }, 10)) << LogText();
    EXPECT_FALSE(m_dlg->m_awaitedSteps.IsAwaited(CBrelvanoDlg::DeviceStep::PageWrite)) << "the SEND is answered";
    EXPECT_EQ(Held(1), CString(L"web")) << "the refused value is not taken";
    Run(CBrelvanoDlg::kStepDeadlineMs + 1000);
    EXPECT_FALSE(LogHas(L"did not answer")) << LogText();
  }
  ExpectUsable();
}

}  // namespace unasked_lines_test

namespace unasked_lines_test {

// A page's answer that comes in a delivery of its own after a command was typed, before that
// command's echo: it answers the page (its value is taken); the echo that follows is still not shown.
TEST_F(UnaskedLinesTest, AnAnswerInADeliveryBeforeATypedCommandsEchoReachesItsRequest) {
  ASSERT_NO_FATAL_FAILURE(ConnectLoaded());
  HoldAnswers();
  sim.AddFirstHandler([](const std::string& line, devsim::Responder&) { return devsim::BareCommandLine(line) == "$PVRMARK"; });
  Send(L"ahead.net");
  ASSERT_TRUE(Drive([&] { return Received("$TGEN;0;ahead.net;30"); }, 10));
  Type(L"$PVRMARK");
  ASSERT_TRUE(Drive([&] { return Received("$PVRMARK"); }, 10));
  ASSERT_TRUE(sim.Send("$TGEN;Res;0;ahead.net;30\r\n"));
  ASSERT_TRUE(Drive([&] { return LogHas(L"$TGEN;Res;0;ahead.net;30"); }, 10)) << LogText();
  EXPECT_EQ(Held(1), CString(L"ahead.net")) << "the page's answer was taken\n" << LogText();
  ASSERT_TRUE(sim.Send("$PVRMARK\r\nMARK ANSWER\r\n"));
  ASSERT_TRUE(Drive([&] { return LogHas(L"MARK ANSWER"); }, 10)) << LogText();
  EXPECT_EQ(LogCount(L"$PVRMARK"), 1) << "the command as sent, not its echo\n" << LogText();
  Run(CBrelvanoDlg::kStepDeadlineMs + 1000);
  EXPECT_FALSE(LogHas(L"Error")) << LogText();
  ExpectUsable();
}

}  // namespace unasked_lines_test

namespace unasked_lines_test {

// A page SEND cut by a restart of the device, whose answer comes once the new session has loaded its
// definition again: it answers nothing of the new session and changes no value.
TEST_F(UnaskedLinesTest, AnAnswerOfTheSessionBeforeARestartChangesNoValue) {
  ASSERT_NO_FATAL_FAILURE(ConnectLoaded());
  HoldAnswers();
  Send(L"old.net");
  ASSERT_TRUE(Drive([&] { return Received("$TGEN;0;old.net;30"); }, 10));
  const unsigned generation = m_dlg->m_nModelGeneration;
  ASSERT_TRUE(sim.Send("System Start\r\n"));
  ASSERT_TRUE(Drive([&] { return m_dlg->m_nModelGeneration != generation && Loaded(2) && !m_dlg->m_session.XmlDownloading() &&
                                 !m_dlg->m_bBusy && Shown(1) != nullptr; }, 10, kMessageWaitMs))
      << LogText();
  ASSERT_TRUE(sim.Send("$TGEN;Res;0;old.net;30\r\n"));
  ASSERT_TRUE(Drive([&] { return LogHas(L"$TGEN;Res;0;old.net;30"); }, 10)) << LogText();
  EXPECT_EQ(Held(1), CString(L"web")) << LogText();
  EXPECT_EQ(Shown(1)->pValueWnd->GetWindowText(), CString(L"web"));
  ExpectUsable();
}

}  // namespace unasked_lines_test

namespace unasked_lines_test {

// A page SEND is out (or ran out unanswered) when the user types a command of the same header word
// with other values; the device answers the typed command. Its answer is the typed command's: the
// page keeps what the device last acknowledged, and a SEND still awaited is reported at its
// deadline, whether the answer comes with the typed command's echo or in a delivery of its own.
TEST_F(UnaskedLinesTest, ATypedCommandsAnswerAcknowledgesNoPageSend) {
  struct Case {
    const char* what;
    bool sendRanOut;    // the SEND's deadline passed before the command was typed
    bool withEcho;      // the answer comes in the echo's delivery
  };
  const Case cases[] = {
      {"the SEND awaited, the answer behind the echo", false, true},
      {"the SEND awaited, the answer after the echo's delivery", false, false},
      {"the SEND ran out, the answer after the echo's delivery", true, false},
  };
  ASSERT_NO_FATAL_FAILURE(ConnectLoaded());
  HoldAnswers();
  const CString acknowledged = Held(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_dlg->m_listLog.ResetContent();
    Send(L"page.net");
    ASSERT_TRUE(Drive([&] { return Received("$TGEN;0;page.net;30"); }, 10));
    if (c.sendRanOut) {
      ASSERT_TRUE(Drive([&] { return LogHas(L"Error: the device did not answer"); }, 10, kMessageWaitMs)) << LogText();
      m_dlg->m_listLog.ResetContent();
    }
    const char* typed = "$TGEN;0;typed.net;30";
    Type(CString(typed));
    ASSERT_TRUE(Drive([&] { return Received(typed); }, 10));
    if (c.withEcho) {
      ASSERT_TRUE(sim.Send(std::string(typed) + "\r\n$TGEN;Res;0;typed.net;30\r\n"));
    } else {
      ASSERT_TRUE(sim.Send(std::string(typed) + "\r\nSTORED\r\n"));
      ASSERT_TRUE(Drive([&] { return LogHas(L"STORED"); }, 10)) << LogText();
      ASSERT_TRUE(sim.Send("$TGEN;Res;0;typed.net;30\r\n"));
    }
    ASSERT_TRUE(Drive([&] { return LogHas(L"$TGEN;Res;0;typed.net;30"); }, 10)) << LogText();
    Run(100);
    EXPECT_EQ(Held(1), acknowledged) << "the page's values were not acknowledged\n" << LogText();
    if (!c.sendRanOut) {
      ASSERT_TRUE(Drive([&] { return LogHas(L"Error: the device did not answer"); }, 10, kMessageWaitMs))
          << "the SEND is still reported\n" << LogText();
    }
    EXPECT_TRUE(m_dlg->m_bPortOpen);
    ExpectUsable();
  }
}

}  // namespace unasked_lines_test

namespace unasked_lines_test {

// Two SENDs of one page answered in the other order, then the device repeats its answer to the
// second: the repeat is no new answer. The page keeps the value of the device's last answer (the
// first SEND's); the acknowledgement of the command composed last is applied once.
TEST_F(UnaskedLinesTest, ARepeatedAnswerAppliesNothingAgain) {
  ASSERT_NO_FATAL_FAILURE(AnswerTwoSendsInTheOtherOrder());
  ASSERT_TRUE(sim.Send("$TGEN;Res;0;second.net;30\r\n"));
  ASSERT_TRUE(Drive([&] { return LogCount(L"$TGEN;Res;0;second.net;30") == 2; }, 10)) << LogText();
  EXPECT_EQ(Held(1), CString(L"first.net")) << "the repeat applied the second SEND again\n" << LogText();
  Run(CBrelvanoDlg::kStepDeadlineMs + 1000);
  EXPECT_FALSE(LogHas(L"Error")) << LogText();
  ExpectUsable();
}

// A command of the page's command word typed on the command line and the page's SEND are both out
// when the device refuses one of them without echoing its values. The device answers in order: the
// refusal is the answer of the one that went out first. Typed first, the SEND keeps waiting for its
// own answer (its values kept when it comes, reported at its deadline when it does not); the SEND
// first, the SEND is refused and the answer after it is the typed command's.
TEST_F(UnaskedLinesTest, ARefusalWithoutValuesAnswersTheOldestCommandOfItsWord) {
  struct Case {
    const char* what;
    bool typedFirst;
    bool sendAnswered;  // the SEND's own answer comes after the refusal
  };
  const Case cases[] = {
      {"typed first, the SEND answered later", true, true},
      {"typed first, the SEND never answered", true, false},
      {"the SEND first", false, false},
  };
  ASSERT_NO_FATAL_FAILURE(ConnectLoaded());
  HoldAnswers();
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++round;
    m_dlg->m_listLog.ResetContent();
    const CString before = Held(1);
    const std::string typed = "$TGEN;0;typed" + std::to_string(round) + ".net;30";
    const std::string page = "page" + std::to_string(round) + ".net";
    const auto type = [&] {
      Type(CString::FromUtf8(typed));
      ASSERT_TRUE(Drive([&] { return Received(typed); }, 10));
    };
    const auto send = [&] {
      Send(CString::FromUtf8(page));
      ASSERT_TRUE(Drive([&] { return Received("$TGEN;0;" + page + ";30"); }, 10));
    };
    if (c.typedFirst) {
      ASSERT_NO_FATAL_FAILURE(type());
      ASSERT_NO_FATAL_FAILURE(send());
    } else {
      ASSERT_NO_FATAL_FAILURE(send());
      ASSERT_NO_FATAL_FAILURE(type());
    }
    ASSERT_TRUE(sim.Send(typed + "\r\n$TGEN;Res;ERROR\r\n"));
    ASSERT_TRUE(Drive([&] { return LogHas(L"$TGEN;Res;ERROR"); }, 10)) << LogText();
    if (!c.typedFirst) {
      // The SEND was refused: nothing of it is awaited, and the typed command's answer is its own.
      Run(CBrelvanoDlg::kStepDeadlineMs + 1000);
      EXPECT_FALSE(LogHas(L"did not answer")) << "the SEND was answered\n" << LogText();
      const std::string answer = "$TGEN;Res;0;typed" + std::to_string(round) + ".net;30";
      ASSERT_TRUE(sim.Send(answer + "\r\n"));
      ASSERT_TRUE(Drive([&] { return LogHas(CString::FromUtf8(answer)); }, 10)) << LogText();
      Run(100);
      EXPECT_EQ(Held(1), before) << LogText();
    } else if (c.sendAnswered) {
      ASSERT_TRUE(sim.Send("$TGEN;Res;0;" + page + ";30\r\n"));
      ASSERT_TRUE(Drive([&] { return Held(1) == CString::FromUtf8(page); }, 10)) << LogText();
      Run(CBrelvanoDlg::kStepDeadlineMs + 1000);
      EXPECT_FALSE(LogHas(L"did not answer")) << LogText();
    } else {
      ASSERT_TRUE(Drive([&] { return LogHas(L"Error: the device did not answer"); }, 10, kMessageWaitMs))
          << "the SEND still waited for its own answer\n" << LogText();
      EXPECT_TRUE(LogHas(CString::FromUtf8("$TGEN;0;" + page + ";30"))) << LogText();
      EXPECT_EQ(Held(1), before) << LogText();
    }
    EXPECT_TRUE(m_dlg->m_bPortOpen);
    ExpectUsable();
  }
}

}  // namespace unasked_lines_test

namespace unasked_lines_test {

// A page's SEND repeated with the same values while the first still waits for its answer, the port
// refusing the repeat: the first write is still owed its answer, and the device's answer to it is
// taken (its values held), with no "did not answer" later. The refusal ended the one entry both
// writes shared, and the page kept the old value while the device held the new one.
TEST_F(UnaskedLinesTest, ARefusedRepeatOfASendLeavesTheFirstItsAnswer) {
  ASSERT_NO_FATAL_FAILURE(ConnectLoaded());
  HoldAnswers();
  Send(L"same.net");
  ASSERT_TRUE(Drive([&] { return Received("$TGEN;0;same.net;30"); }, 10));
  {
    testsupport::RefusingLink refusing;
    refusing.Attach(m_dlg->m_session);
    refusing.RefuseWord(L"$TGEN;");
    Send(L"same.net");
    ASSERT_TRUE(Drive([&] { return refusing.m_refused == 1 && LogHas(L"not sent"); }, 10)) << LogText();
  }
  ASSERT_TRUE(sim.Send("$TGEN;Res;0;same.net;30\r\n"));
  EXPECT_TRUE(Drive([&] { return Held(1) == L"same.net"; }, 10))
      << "the first SEND's answer is taken, got " << Held(1).ToUtf8() << "\n" << LogText();
  Run(CBrelvanoDlg::kStepDeadlineMs + 1000);
  EXPECT_FALSE(LogHas(L"did not answer")) << LogText();
  ExpectUsable();
}

// A command typed on the command line that the port does not take never reaches the device: the
// page's SEND of the very same text, written later, is the only command of its word out, and the
// device's refusal without values is the SEND's. The SEND ends refused, not unanswered.
TEST_F(UnaskedLinesTest, ATypedCommandThePortRefusedTakesNoRefusalOfALaterSend) {
  ASSERT_NO_FATAL_FAILURE(ConnectLoaded());
  HoldAnswers();
  const std::string command = "$TGEN;0;same.net;30";
  testsupport::RefusingLink link;
  link.Attach(m_dlg->m_session);
  bool refusing = true;
  link.m_refuses = [&](const CString& text) { return refusing && text.Find(CString::FromUtf8(command)) >= 0; };
  Type(CString::FromUtf8(command));
  ASSERT_TRUE(Drive([&] { return link.m_refused == 1 && LogHas(L"not sent"); }, 10)) << LogText();
  ASSERT_FALSE(Received(command));
  refusing = false;
  m_dlg->m_listLog.ResetContent();
  Send(L"same.net");
  ASSERT_TRUE(Drive([&] { return Received(command); }, 10)) << LogText();
  ASSERT_TRUE(sim.Send("$TGEN;Res;ERROR\r\n"));
  ASSERT_TRUE(Drive([&] { return LogHas(L"$TGEN;Res;ERROR"); }, 10)) << LogText();
  Run(CBrelvanoDlg::kStepDeadlineMs + 1000);
  EXPECT_FALSE(LogHas(L"did not answer")) << "the SEND was refused\n" << LogText();
  EXPECT_TRUE(m_dlg->m_bPortOpen);
  ExpectUsable();
  link.Detach();
}

}  // namespace unasked_lines_test

namespace unasked_lines_test {

// The device acknowledged one SEND of the page and holds its values; a later SEND with other values
// is never answered (still awaited, or reported as unanswered), then an answer echoing the values
// the device holds comes late or again. It is no acknowledgement of the later SEND: the session
// keeps the values the device holds, the line is logged as not used, and a SEND still awaited is
// reported at its deadline. A SEND already reported unanswered is owed nothing: the line changes
// no value either.
TEST_F(UnaskedLinesTest, ALateAnswerEchoingEarlierValuesAppliesNotTheLastSend) {
  struct Case {
    const char* what;
    const wchar_t* held;  // the values the device acknowledged and holds
    bool sendRanOut;      // the later SEND was reported unanswered before the answer came
  };
  const Case cases[] = {
      {"the later SEND ran out", L"kept1.net", true},
      {"the later SEND still awaited", L"kept2.net", false},
  };
  ASSERT_NO_FATAL_FAILURE(ConnectLoaded());
  HoldAnswers();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string held = CString(c.held).ToUtf8();
    const std::string answer = "$TGEN;Res;0;" + held + ";30";
    Send(c.held);
    ASSERT_TRUE(Drive([&] { return Received("$TGEN;0;" + held + ";30"); }, 10));
    ASSERT_TRUE(sim.Send(answer + "\r\n"));
    ASSERT_TRUE(Drive([&] { return Held(1) == c.held; }, 10)) << LogText();
    m_dlg->m_listLog.ResetContent();
    Send(L"later.net");
    ASSERT_TRUE(Drive([&] { return Received("$TGEN;0;later.net;30"); }, 10));
    if (c.sendRanOut) {
      ASSERT_TRUE(Drive([&] { return LogHas(L"Error: the device did not answer"); }, 10, kMessageWaitMs)) << LogText();
      m_dlg->m_listLog.ResetContent();
    }
    ASSERT_TRUE(sim.Send(answer + "\r\n"));
    ASSERT_TRUE(Drive([&] { return LogHas(CString(answer.c_str())); }, 10)) << LogText();
    Run(100);
    EXPECT_EQ(Held(1), CString(c.held)) << "the device holds the values its answer echoes\n" << LogText();
    if (!c.sendRanOut) {
      // Out, the SEND is still owed its own answer: the line is logged as not used for it.
      EXPECT_TRUE(LogHas(L"not used")) << LogText();
      ASSERT_TRUE(Drive([&] { return LogHas(L"Error: the device did not answer"); }, 10, kMessageWaitMs))
          << "the later SEND is still reported\n" << LogText();
      EXPECT_EQ(Held(1), CString(c.held)) << LogText();
    }
    EXPECT_TRUE(m_dlg->m_bPortOpen);
    ExpectUsable();
  }
}

}  // namespace unasked_lines_test
