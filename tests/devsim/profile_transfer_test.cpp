// The profile transfer against the simulated $-set device on a pseudo-terminal, on the manual
// clock: the start command, one framed line per answer, the end command and the outcome in the
// log; an error answer (the last line's included) ends as a failure at once, naming the line,
// silence after the line time, and the controls come back in every outcome. Answers are judged and shown as whole lines however the
// device splits them, and a device that goes away or restarts under a transfer is shown.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../gui/dlg/model_fill.h"
#include "devsim/setcommanddevice.h"
#include "gui/dlg/menudlg.h"
#include "platform/console.h"
#include "platform/trace.h"
#include "session_fixture.h"

namespace profile_transfer_test {

constexpr const wchar_t kSuccess[] = L"Success To Change Profile";
constexpr const wchar_t kFailure[] = L"Fail To Change Profile";

class ProfileTransferTest : public sessiontest::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    m_traceSink = platform::AddTraceSink([this](const CString& t) { Keep(t); });
    m_stdoutSink = platform::AddStdoutSink([this](const CString& t) { Keep(t); });
    // After the fixture's recorder, so that every line is recorded with its time.
    device = std::make_unique<devsim::SetCommandDevice>(sim, "$T", "Res");
    Connect();
    CBrelvanoDlg* d = m_dlg.get();
    // A $-set definition of two generic tabs, as a loader leaves it.
    testsupport::FillTabs(d, {{1, L"General", L"GEN"}, {1, L"Report", L"RPT"}});
    for (int tab = 0; tab < 2; ++tab) {
      for (int i = 0; i < 2; ++i) {
        auto* p = new PARAM_INFO;
        p->nCtrlType = CTRL_EDIT;
        p->strValue = L"old";
        d->m_pParamLists[tab].AddTail(p);
      }
    }
    d->m_defHeader.strS = L"$T";
    d->m_defHeader.strD = L";";
    d->m_defHeader.strR = L"Res";
    d->m_defHeader.strCmd = L"SHDC";
    d->m_defHeader.strRes = L"SHDR";
    d->m_deviceInfo.strModel = L"VR600";
    d->m_bUpProtocol = FALSE;
    Elapse(10);
    // The session's ready handshake is left out: the transfer runs on its own.
    d->KillSessionTimers();
    d->m_bAtPrefix = FALSE;  // the ready command of the connect goes out (nobody answers it)
    sim.ClearReceived();
  }

  void TearDown() override {
    platform::RemoveTraceSink(m_traceSink);
    platform::RemoveStdoutSink(m_stdoutSink);
    SessionFixture::TearDown();
  }
  void Keep(const CString& text) {
    std::lock_guard<std::mutex> lock(m_shownMutex);
    m_shown += text.ToUtf8();
  }
  // What the trace and the console showed so far.
  std::string Shown() {
    std::lock_guard<std::mutex> lock(m_shownMutex);
    return m_shown;
  }
  // Statuses the port handed to the window so far (each shows on the console).
  size_t Deliveries() {
    const std::string shown = Shown();
    size_t n = 0;
    for (size_t at = shown.find("[RCV]"); at != std::string::npos; at = shown.find("[RCV]", at + 1)) ++n;
    return n;
  }
  // The device writes its answer to the next line in two pieces, cut after the text; returns once
  // the program has handled the first piece as a delivery of its own (deliveries: the count before
  // the line went out).
  void TakeFirstPiece(size_t deliveries) {
    ASSERT_TRUE(sim.WaitForPause(sessiontest::kRealTimeoutMs)) << "the device paused mid-answer";
    ASSERT_TRUE(PumpUntil([&] { return Deliveries() > deliveries; })) << "the first piece was delivered";
  }
  // The device writes the rest of its answer after a pause.
  void TakeRest() {
    sim.SetPauseAfter("");
    sim.Continue();
  }

  // Starts a transfer of lines as the XML profile change does.
  void Start(const std::vector<CString>& lines) {
    m_dlg->m_profileLines = lines;
    m_dlg->m_nProfileLine = 0;
    m_dlg->m_dProgressStep = 100.0 / static_cast<double>(lines.size());
    m_dlg->m_bProfileWriting = TRUE;
    m_dlg->BeginProfileWrite();
  }
  // Lets the queued command go out and waits until the device has received n commands in all.
  void SendUntilDeviceHas(size_t n) {
    Elapse(10);
    ASSERT_TRUE(testutil::WaitUntil([&] { return device->Commands().size() >= n; }, sessiontest::kRealTimeoutMs))
        << "the device has " << n << " commands";
  }
  // Waits until the program has taken the device's answer to line k (0-based): it has queued the
  // following line or ended the transfer.
  void TakeAnswer(int k) {
    ASSERT_TRUE(Drive([&] { return m_dlg->m_nProfileLine > k + 1 || !m_dlg->m_bProfileWriting; }));
  }
  std::vector<CString> GenValues() {
    std::vector<CString> out;
    for (PARAM_INFO* p : testsupport::ListOf(&m_dlg->m_pParamLists[0])) out.push_back(p->strValue);
    return out;
  }
  bool ControlsBack() {
    return m_dlg->m_btnConnect.IsWindowEnabled() && m_dlg->m_btnDisconnect.IsWindowEnabled() &&
           m_dlg->m_btnOpen.IsWindowEnabled() && !m_dlg->m_bBusy && !m_dlg->m_bProfileWriting && m_dlg->m_nProfileLine == 0;
  }

  std::unique_ptr<devsim::SetCommandDevice> device;
  std::mutex m_shownMutex;
  std::string m_shown;
  int m_traceSink = 0;
  int m_stdoutSink = 0;
};

TEST_F(ProfileTransferTest, EachLineFollowsTheAnswerToTheOneBeforeAndTheLastAnswerAppliesItsValues) {
  const uint64_t started = Now();
  Start({L"GEN;a;b", L"RPT;c;d", L"GEN;e;f"});
  EXPECT_FALSE(m_dlg->m_btnConnect.IsWindowEnabled()) << "the connection buttons are locked while it runs";
  EXPECT_TRUE(m_dlg->m_bBusy);
  for (int k = 0; k < 3; ++k) {
    SendUntilDeviceHas(static_cast<size_t>(k) + 2);
    TakeAnswer(k);
  }
  SendUntilDeviceHas(5);
  EXPECT_EQ(device->Commands(), (std::vector<std::string>{"$PVRPRFSTART", "$TGEN;a;b", "$TRPT;c;d", "$TGEN;e;f", "$PVRPRFEND"}));
  EXPECT_TRUE(LogHas(kSuccess));
  EXPECT_FALSE(LogHas(kFailure));
  EXPECT_EQ(GenValues(), (std::vector<CString>{L"e", L"f"})) << "the values of the last line are applied too";
  EXPECT_TRUE(ControlsBack());
  // The start command leaves at once; the first line waits for the pause after it.
  for (const sessiontest::TimedLine& l : Lines()) {
    if (l.line == "$TGEN;a;b") {
      EXPECT_GE(l.ms - started, 400u);
    }
  }
}

// At every line of a change, each answer is taken for its own line: a refusal is said at once,
// naming the line not written, and the device gets the end command then, not after the line time;
// a late repeat of the answer before in front of the refusal answers no line. The lines before
// keep their values; silence ends the change after the line time.
TEST_F(ProfileTransferTest, EachLinesAnswerIsItsOwnAtEveryLineOfAChange) {
  enum class Answer { Refusal, RepeatThenRefusal, Silence };
  struct Case {
    const char* name;
    Answer answer;
  } cases[] = {
      {"refusal", Answer::Refusal},
      {"the answer before repeated in front of a refusal", Answer::RepeatThenRefusal},
      {"silence", Answer::Silence},
  };
  const std::vector<CString> lines = {L"GEN;a;b", L"GEN;c;d", L"GEN;e;f"};
  const std::vector<std::vector<CString>> keptValues = {{L"old", L"old"}, {L"a", L"b"}, {L"c", L"d"}};
  for (const Case& c : cases) {
    for (int k = 1; k <= 3; ++k) {
      if (c.answer == Answer::RepeatThenRefusal && k == 1) continue;  // no answer before the first line's
      SCOPED_TRACE(std::string(c.name) + " at line " + std::to_string(k));
      for (PARAM_INFO* p : testsupport::ListOf(&m_dlg->m_pParamLists[0])) p->strValue = L"old";
      m_dlg->m_listLog.ResetContent();
      if (c.answer == Answer::Silence) device->SilentOn(k);
      else device->ErrorOn(k);
      if (c.answer == Answer::RepeatThenRefusal) device->RepeatBefore(k);
      const size_t before = device->Commands().size();
      Start(lines);
      for (int n = 1; n <= k; ++n) {
        SendUntilDeviceHas(before + static_cast<size_t>(n) + 1);
        if (n < k) TakeAnswer(n - 1);
      }
      const uint64_t lastSent = Now();
      if (c.answer == Answer::Silence) {
        Elapse(9900);
        EXPECT_TRUE(m_dlg->m_bProfileWriting) << "the change waits out the line time";
        Elapse(200);
      } else {
        const CString named = L"Line " + CString(std::to_wstring(k).c_str()) + L" of 3";
        ASSERT_TRUE(PumpUntil([&] { return LogHas(named); })) << "the refusal is said at once, naming the line" << [&] { std::string a; for (const CString& l : LogLines()) a += l.ToUtf8() + "\n"; return a; }();
        EXPECT_TRUE(LogHas(L"$T" + lines[static_cast<size_t>(k) - 1])) << "the line refused is shown";
        EXPECT_TRUE(LogHas(L"$TGEN;Res;ERROR")) << "with the device's answer";
        Elapse(10);
      }
      ASSERT_TRUE(testutil::WaitUntil([&] { return device->Commands().size() >= before + static_cast<size_t>(k) + 2; },
                                      sessiontest::kRealTimeoutMs));
      if (c.answer != Answer::Silence) {
        EXPECT_LT(Now() - lastSent, 1000u) << "the end command goes at once";
      }
      std::vector<std::string> expected = {"$PVRPRFSTART"};
      for (int n = 0; n < k; ++n) expected.push_back("$T" + lines[static_cast<size_t>(n)].ToUtf8());
      expected.push_back("$PVRPRFEND");
      const std::vector<std::string> all = device->Commands();
      EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), expected)
          << "nothing follows the line not written";
      EXPECT_EQ(LogCount(kFailure), 1);
      EXPECT_FALSE(LogHas(kSuccess));
      EXPECT_EQ(GenValues(), keptValues[static_cast<size_t>(k) - 1]) << "the lines before keep their values, and only they";
      EXPECT_TRUE(ControlsBack());
      Elapse(10);
    }
  }
}

// The device refuses a line in any of its refusal words, as it refuses a page's SEND: the transfer
// stops as a failure, nothing follows the refused line and its values are not applied.
TEST_F(ProfileTransferTest, ARefusalInAnyOfTheDevicesWordsEndsAsAFailure) {
  std::string verdict;
  // Ahead of the recorder, which it stands in for on the line it answers.
  sim.AddFirstHandler([this, &verdict](const std::string& line, devsim::Responder& out) {
    if (devsim::BareCommandLine(line) != "$TGEN;a;b") return false;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_lines.push_back({line, platform::GetClock().NowMs()});
    }
    out.SendLine("$TGEN;Res;" + verdict);
    return true;
  });
  for (const char* word : {"Invalid Value", "LOCKED", "No Match Field Count", "ERR"}) {
    SCOPED_TRACE(word);
    verdict = word;
    const size_t before = device->Commands().size();
    Start({L"GEN;a;b", L"RPT;c;d"});
    Elapse(10);
    ASSERT_TRUE(PumpUntil([&] { return !m_dlg->m_strProfileError.IsEmpty(); })) << "the refusal was taken";
    Elapse(10100);
    ASSERT_TRUE(testutil::WaitUntil([&] { return device->Commands().size() == before + 2; }, sessiontest::kRealTimeoutMs));
    EXPECT_EQ(device->Commands().back(), "$PVRPRFEND") << "nothing follows the refused line";
    EXPECT_EQ(LogCount(kFailure), 1);
    EXPECT_FALSE(LogHas(kSuccess));
    EXPECT_EQ(GenValues(), (std::vector<CString>{L"old", L"old"})) << "the refused values are not applied";
    EXPECT_TRUE(ControlsBack());
    m_dlg->m_listLog.ResetContent();
  }
}

TEST_F(ProfileTransferTest, ADriverIdentifierLineWithNothingToSendIsSkippedAndMayEndTheTransfer) {
  Start({L"GEN;a;b", L"HAD"});
  SendUntilDeviceHas(2);
  TakeAnswer(0);
  SendUntilDeviceHas(3);
  EXPECT_EQ(device->Commands(), (std::vector<std::string>{"$PVRPRFSTART", "$TGEN;a;b", "$PVRPRFEND"}));
  EXPECT_TRUE(LogHas(kSuccess));
  EXPECT_TRUE(ControlsBack());
}

TEST_F(ProfileTransferTest, ADeviceUnpluggedDuringATransferLeavesTheWindowUsable) {
  device->SilentOn(1);
  Start({L"GEN;a;b", L"RPT;c;d"});
  SendUntilDeviceHas(2);
  sim.Unplug();
  for (int i = 0; i < 100 && m_dlg->m_bPortOpen; ++i) {
    Elapse(10);
    PumpUntil([&] { return !m_dlg->m_bPortOpen; }, 50);
  }
  ASSERT_FALSE(m_dlg->m_bPortOpen) << "the session ended";
  EXPECT_TRUE(ControlsBack());
  EXPECT_TRUE(m_dlg->m_btnConnect.IsWindowEnabled()) << "the user can connect again";
}

TEST_F(ProfileTransferTest, AnAnswerIsJudgedWholeHoweverTheDeviceSplitsIt) {
  struct Case {
    const char* name;
    const char* cutAfter;  // the device pauses after this text of its answer to the first line
    bool refused;
  } cases[] = {
      {"an answer cut inside its prefix moves the transfer on", "$TGE", false},
      {"a refusal cut before its end stops the transfer", "$TGEN;Res;", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.refused) device->ErrorOn(1);
    const size_t before = device->Commands().size();
    const size_t deliveries = Deliveries();
    sim.SetPauseAfter(c.cutAfter);
    Start({L"GEN;a;b", L"RPT;c;d"});
    SendUntilDeviceHas(before + 2);
    ASSERT_NO_FATAL_FAILURE(TakeFirstPiece(deliveries));
    Elapse(150);  // the device's pause, shorter than the quiet time that ends a line without its end
    TakeRest();
    if (!c.refused) {
      TakeAnswer(0);
      SendUntilDeviceHas(before + 3);
      TakeAnswer(1);
      SendUntilDeviceHas(before + 4);
      EXPECT_EQ(device->Commands().back(), "$PVRPRFEND");
      EXPECT_TRUE(LogHas(kSuccess));
      EXPECT_FALSE(LogHas(kFailure));
    } else {
      ASSERT_TRUE(PumpUntil([&] { return !m_dlg->m_strProfileError.IsEmpty(); })) << "the refusal was taken";
      Elapse(10100);
      ASSERT_TRUE(testutil::WaitUntil([&] { return device->Commands().size() == before + 3; }, sessiontest::kRealTimeoutMs));
      EXPECT_EQ(device->Commands().back(), "$PVRPRFEND") << "nothing follows the refused line";
      EXPECT_TRUE(LogHas(kFailure));
      EXPECT_TRUE(LogHas(L"$TGEN;Res;ERROR")) << "the whole refusal is shown with the outcome";
      EXPECT_FALSE(LogHas(kSuccess));
    }
    EXPECT_TRUE(ControlsBack());
    m_dlg->m_listLog.ResetContent();
  }
}

TEST_F(ProfileTransferTest, APasswordInAnAnswerNeverShowsWhateverItsFormAndItsPieces) {
  // The general tab's second value is a password; the device answers with the body it took, its
  // reply word between the header word and the body.
  testsupport::ListOf(&m_dlg->m_pParamLists[0])[1]->nCtrlType = CTRL_PASSWD;
  m_dlg->m_defHeader.strRes = L"SHDRDC";
  device->SetAnswerWithBody(true);

  // During a transfer, the answer whole and in two pieces cut after the field before the password.
  Start({L"GEN;a;pw4711", L"GEN;b;pw0815"});
  SendUntilDeviceHas(2);
  TakeAnswer(0);
  const size_t deliveries = Deliveries();
  sim.SetPauseAfter("$TGEN;Res;b;");
  SendUntilDeviceHas(3);
  ASSERT_NO_FATAL_FAILURE(TakeFirstPiece(deliveries));
  TakeRest();
  TakeAnswer(1);
  SendUntilDeviceHas(4);
  EXPECT_TRUE(LogHas(kSuccess));
  EXPECT_EQ(device->Body("GEN"), "b;pw0815") << "the device gets the password as sent";

  // Outside a transfer, the answer in two pieces.
  ASSERT_TRUE(sim.Send("$TGEN;Res;c;"));
  ASSERT_TRUE(PumpUntil([&] { return !m_dlg->ReceiveRest().IsEmpty(); })) << "the first piece waits for its line's end";
  ASSERT_TRUE(sim.Send("pw4242\r\n"));
  ASSERT_TRUE(PumpUntil([&] { return m_dlg->ReceiveRest().IsEmpty(); })) << "the line is whole";
  EXPECT_TRUE(LogHas(L"$TGEN;Res;c;****")) << "the whole line is logged, its password blanked";

  const std::string shown = Shown();
  for (const char* secret : {"4711", "0815", "4242"}) {
    const size_t at = shown.find(secret);
    EXPECT_EQ(at, std::string::npos) << secret << " shows in: " << shown.substr(at > 40 ? at - 40 : 0, 60);
  }
  for (const CString& line : LogLines()) {
    EXPECT_LT(line.Find(L"4711"), 0) << line.ToUtf8();
    EXPECT_LT(line.Find(L"4242"), 0) << line.ToUtf8();
  }
}

TEST_F(ProfileTransferTest, APasswordNeverShowsInTheLinesOfAnyTemplateForm) {
  // The general tab's second value is a password. The reply template gives only the start of an
  // answer: the device's answer may go on with the body it took.
  testsupport::ListOf(&m_dlg->m_pParamLists[0])[1]->nCtrlType = CTRL_PASSWD;
  const struct {
    const char* name;
    const wchar_t* delimiter;
    const wchar_t* cmd;
    const wchar_t* res;
    const char* answer;  // the device's answer to the command, carrying the password
  } cases[] = {
      {"reply template ending at its reply word", L";", L"SHDC", L"SHDR", "$TGEN;Res;a;pw4711"},
      {"reply template ending at its header word", L";", L"SHDC", L"SDRDH", "$T;Res;GEN;a;pw4711"},
      {"reply template with the body", L";", L"SHDC", L"SHDRDC", "$TGEN;Res;a;pw4711"},
      {"delimiter of two characters", L";;", L"SHDC", L"SHDR", "$TGEN;;Res;;a;pw4711"},
      {"delimiter of two characters, unit id before the body", L";;", L"SHDIDC", L"SHDRDC", "$TGEN;;Res;;a;pw4711"},
  };
  m_dlg->m_defHeader.strI = L"100200";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_dlg->m_defHeader.strD = c.delimiter;
    m_dlg->m_defHeader.strCmd = c.cmd;
    m_dlg->m_defHeader.strRes = c.res;
    // The command as a page write frames it, shown in the trace and the console echo.
    const CString command = m_dlg->BuildTabCommand(L"GEN;a;pw4711", 0);
    ASSERT_GE(command.Find(L"pw4711"), 0) << "the device gets the password";
    EXPECT_LT(m_dlg->HideSecrets(command).Find(L"4711"), 0) << m_dlg->HideSecrets(command).ToUtf8();
    // The device's answer, through the log and the console.
    const int before = static_cast<int>(LogLines().size());
    ASSERT_TRUE(sim.Send(std::string(c.answer) + "\r\n"));
    ASSERT_TRUE(PumpUntil([&] { return static_cast<int>(LogLines().size()) > before; })) << "the answer is logged";
    for (const CString& line : LogLines()) EXPECT_LT(line.Find(L"4711"), 0) << line.ToUtf8();
    const std::string shown = Shown();
    const size_t at = shown.find("4711");
    EXPECT_EQ(at, std::string::npos) << "shows in: " << shown.substr(at > 40 ? at - 40 : 0, 60);
    m_dlg->m_listLog.ResetContent();
  }
}

TEST_F(ProfileTransferTest, APasswordInALineTheDevicePausesInNeverShows) {
  // The general tab's second value is a password.
  testsupport::ListOf(&m_dlg->m_pParamLists[0])[1]->nCtrlType = CTRL_PASSWD;
  const struct {
    const char* name;
    const char* start;  // the device writes this, is quiet past the quiet time, then the rest
    const char* end;
  } cases[] = {
      {"cut inside the header word", "$TGE", "N;a;pw4711zq"},
      {"cut before the password", "$TGEN;a;", "pw4711zq"},
      {"cut inside the password", "$TGEN;a;pw47", "11zq"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(sim.Send(c.start));
    ASSERT_TRUE(PumpUntil([&] { return !m_dlg->ReceiveRest().IsEmpty(); })) << "the start waits for its end";
    // (The clock moves on its own: the start shows in the log as a line that was not sent.)
    m_clock->Advance(CBrelvanoDlg::kReceiveQuietMs + 10);
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->ReceiveRest().IsEmpty(); })) << "the start was handled after quiet";
    // The rest of the line, and a line after it that the log shows once all is handled.
    const CString after = L"$TRPT;" + CString(std::to_wstring(++n).c_str());
    ASSERT_TRUE(sim.Send(std::string(c.end) + "\r\n" + after.ToUtf8() + "\r\n"));
    ASSERT_TRUE(PumpUntil([&] { return LogHas(after); }));
  }
  const std::string shown = Shown();
  for (const char* secret : {"4711", "zq"}) {
    const size_t at = shown.find(secret);
    EXPECT_EQ(at, std::string::npos) << secret << " shows in: " << shown.substr(at > 40 ? at - 40 : 0, 60);
    for (const CString& line : LogLines()) EXPECT_LT(line.Find(CString(secret)), 0) << line.ToUtf8();
  }
}

TEST_F(ProfileTransferTest, AnUnpluggedDeviceUnderATransferIsShownInTheLog) {
  device->SilentOn(1);
  Start({L"GEN;a;b", L"RPT;c;d"});
  SendUntilDeviceHas(2);
  sim.Unplug();
  for (int i = 0; i < 100 && m_dlg->m_bPortOpen; ++i) {
    Elapse(10);
    PumpUntil([&] { return !m_dlg->m_bPortOpen; }, 50);
  }
  ASSERT_FALSE(m_dlg->m_bPortOpen) << "the session ended";
  EXPECT_TRUE(LogHas(L"the device was removed"));
  EXPECT_EQ(LogCount(kFailure), 1) << "the transfer failed";
  EXPECT_TRUE(ControlsBack());
}

TEST_F(ProfileTransferTest, ADeviceRestartUnderATransferStartsTheSessionAgain) {
  m_dlg->m_session.ReadyAnswered();  // as after the handshake the fixture leaves out
  device->SilentOn(1);
  Start({L"GEN;a;b", L"RPT;c;d"});
  SendUntilDeviceHas(2);
  const auto readies = [&] { return CountLines("AT^$PVRRdy") + CountLines("$PVRRdy"); };
  const int before = readies();
  ASSERT_TRUE(sim.Send("System Start\r\n"));
  ASSERT_TRUE(Drive([&] { return readies() > before; })) << "the ready command goes out again";
  EXPECT_FALSE(m_dlg->m_bProfileWriting);
  EXPECT_EQ(LogCount(kFailure), 1) << "the transfer failed";
  EXPECT_EQ(device->Commands().size(), 2u) << "the rest of the profile is not sent into the new session";
}

}  // namespace
