// The device session against the simulated device on the manual clock: the ready handshake and its
// retry schedule, the echo filter of typed commands, the "System Start" rules, replies split across
// deliveries and the quiet rule for an unterminated rest, Disconnect and unplug in the middle of a
// reply wait, and the transmitter's size limit and modem tunnel.
#include <atomic>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/codepage.h"

#include "modem_port.h"
#include "session_fixture.h"

namespace session_test {

using sessiontest::SessionFixture;

constexpr int kReadyNever = 0;

class SessionTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    // The device answers the ready command from its m_readyFrom-th arrival on.
    sim.AddHandler([this](const std::string& line, devsim::Responder& out) {
      if (line != "AT^$PVRRdy" && line != "$PVRRdy") return false;
      const int n = ++m_readyCount;
      if (m_readyFrom != kReadyNever && n >= m_readyFrom) out.SendLine("$PVR;Rdy");
      return true;
    });
  }

  std::atomic<int> m_readyFrom{kReadyNever};
  std::atomic<int> m_readyCount{0};
};

TEST_F(SessionTest, ReadyRetrySchedule) {
  struct Case {
    const char* what;
    int answerFrom;
    std::vector<std::pair<std::string, uint64_t>> ready;  // ready commands and their times after Connect
    bool versionAsked;
  };
  const Case cases[] = {
      {"silent device: four tries, then silence",
       kReadyNever,
       {{"AT^$PVRRdy", 10}, {"AT^$PVRRdy", 7010}, {"$PVRRdy", 14010}, {"$PVRRdy", 21010}},
       false},
      {"answer at the third try",
       3,
       {{"AT^$PVRRdy", 10}, {"AT^$PVRRdy", 7010}, {"$PVRRdy", 14010}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_readyFrom = c.answerFrom;
    m_readyCount = 0;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_lines.clear();
    }
    Connect();
    const uint64_t start = Now();
    EXPECT_TRUE(m_dlg->m_session.WaitingReady());
    EXPECT_TRUE(m_dlg->m_session.SessionStarting());
    EXPECT_TRUE(m_dlg->m_bBusy) << "the window is locked during the handshake";
    // Up to the third try the schedule is the same for both devices.
    Elapse(14010);
    if (c.versionAsked) {
      // The answer arrives in real time; the version query leaves at the transmitter's next pass.
      ASSERT_TRUE(PumpUntil([&] { return m_dlg->m_strPendingCommand == CString(L"$PVRVer;1416\r"); }));
      EXPECT_FALSE(m_dlg->m_session.WaitingReady());
      EXPECT_FALSE(m_dlg->m_session.SessionStarting());
    }
    Elapse(30000);
    std::vector<std::pair<std::string, uint64_t>> ready;
    for (const sessiontest::TimedLine& l : Lines()) {
      if (l.line == "AT^$PVRRdy" || l.line == "$PVRRdy") ready.emplace_back(l.line, l.ms - start);
    }
    EXPECT_EQ(ready, c.ready);
    EXPECT_EQ(CountLines("$PVRVer;1416"), c.versionAsked ? 1 : 0);
    EXPECT_FALSE(m_dlg->m_session.WaitingReady());
    Click(IDC_BTN_DISCONNECT);
    EXPECT_FALSE(m_dlg->m_bPortOpen);
  }
}

// A device that is silent through the first resend of the ready command and then boots: its
// "System Start" comes ahead of its ready answer. The road still waits for that answer, so the boot
// restarts nothing: no further ready command goes out, the ready answer is taken as the road's, and
// the version query follows once.
TEST_F(SessionTest, ABootAfterAReadyResendIsNoRestartOfTheRoad) {
  Connect();
  const uint64_t start = Now();
  const unsigned session = m_dlg->m_nSessionGeneration;
  Elapse(7010);
  ASSERT_TRUE(PumpUntil([&] { return m_readyCount.load() == 2; })) << "the ready command was sent again";
  EXPECT_TRUE(m_dlg->m_session.WaitingReady()) << "the resend's answer is still awaited";
  ASSERT_TRUE(sim.Send("System Start\r\n$PVR;Rdy\r\n"));
  ASSERT_TRUE(PumpUntil([&] { return !m_dlg->m_session.SessionStarting(); })) << "the ready answer was taken";
  Elapse(20);
  ASSERT_TRUE(PumpUntil([&] { return CountLines("$PVRVer;1416") == 1; })) << "the version query went out";
  Elapse(20);
  std::vector<std::pair<std::string, uint64_t>> ready;
  for (const sessiontest::TimedLine& l : Lines()) {
    if (l.line == "AT^$PVRRdy" || l.line == "$PVRRdy") ready.emplace_back(l.line, l.ms - start);
  }
  EXPECT_EQ(ready, (std::vector<std::pair<std::string, uint64_t>>{{"AT^$PVRRdy", 10}, {"AT^$PVRRdy", 7010}}));
  EXPECT_EQ(m_dlg->m_nSessionGeneration, session) << "the session was not started again";
  EXPECT_EQ(m_dlg->m_session.Restarts(), 0) << "the boot is no restart of the session";
  EXPECT_EQ(CountLines("$PVRVer;1416"), 1);
  Click(IDC_BTN_DISCONNECT);
}

TEST_F(SessionTest, TypedCommandsEchoIsFilteredUntilTheFirstOtherLine) {
  sim.AddHandler([](const std::string& line, devsim::Responder& out) {
    if (line == "$PVRECHO") return out.Send("$PVRECHO\r\nANSWER ONE\r\n");
    if (line == "$PVRECHO2") return out.Send("$PVRECHO2\r\n");
    return false;
  });
  Connect();
  Type(L"$PVRECHO");
  Elapse(10);
  ASSERT_TRUE(PumpUntil([&] { return LogHas(L"ANSWER ONE"); }));
  EXPECT_EQ(LogCount(L"] $PVRECHO"), 1) << "the command as sent, not its echo";
  EXPECT_FALSE(m_dlg->Echo().On()) << "another line followed the echo";

  // An echo that ends its delivery keeps the filter on for the next one.
  Type(L"$PVRECHO2");
  Elapse(10);
  ASSERT_TRUE(PumpUntil([&] { return m_dlg->Echo().Seen(); }));
  EXPECT_TRUE(m_dlg->Echo().On());
  ASSERT_TRUE(sim.Send("ANSWER TWO\r\n"));
  ASSERT_TRUE(PumpUntil([&] { return LogHas(L"ANSWER TWO"); })) << "shown while the filter is on";
  EXPECT_FALSE(m_dlg->Echo().On());
  // Without the filter a line goes to the reply parsers, which show no plain text.
  ASSERT_TRUE(sim.Send("ANSWER THREE\r\nerror mark\r\n"));
  ASSERT_TRUE(PumpUntil([&] { return LogHas(L"error mark"); }));
  EXPECT_FALSE(LogHas(L"ANSWER THREE"));
  EXPECT_EQ(LogCount(L"] $PVRECHO2"), 1);
}

// Commands given to the transmitter before it had a pass go out first in, first out, each once:
// none replaces another (typed in a row; queued by the lines of one delivery).
TEST_F(SessionTest, QueuedCommandsAllGoOutInOrderEachOnce) {
  Connect();
  Elapse(10);
  ASSERT_TRUE(PumpUntil([&] { return !m_dlg->TransmitQueued(); }));
  const std::vector<std::string> typed = {"$PVRFIRST", "$PVRSECOND", "$PVRTHIRD"};
  sim.ClearReceived();
  for (const std::string& t : typed) Type(CString::FromUtf8(t));
  Elapse(10);
  ASSERT_TRUE(PumpUntil([&] { return sim.ReceivedLines().size() >= typed.size(); })) << "every command went out";
  Elapse(50);
  EXPECT_EQ(sim.ReceivedLines(), typed);
}

// A command sent at once (a tab's list read, the login, a profile's start, a zone request, the
// file download's raw line) goes out behind the commands still waiting for the transmitter, never
// before them: the device gets every command once, in the order given.
TEST_F(SessionTest, ACommandSentAtOnceGoesOutBehindTheQueuedOnes) {
  struct Case {
    const char* what;
    std::function<void(CBrelvanoDlg*)> send;
    const char* line;
  };
  const Case cases[] = {
      {"a command sent at once", [](CBrelvanoDlg* d) { d->TransmitCommand(L"$PVRNOW\r"); }, "$PVRNOW"},
      {"the raw write", [](CBrelvanoDlg* d) { d->TransmitRaw(new wchar_t[3]{L'R', L'A', L'W'}, 3); }, "RAW"},
  };
  Connect();
  Elapse(10);
  ASSERT_TRUE(PumpUntil([&] { return !m_dlg->TransmitQueued(); }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim.ClearReceived();
    m_dlg->QueueCommand(L"$PVRQUEUED1", 1);
    m_dlg->QueueCommand(L"$PVRQUEUED2", 1);
    c.send(m_dlg.get());
    const std::vector<std::string> expected = {"$PVRQUEUED1", "$PVRQUEUED2", c.line};
    ASSERT_TRUE(PumpUntil([&] { return sim.ReceivedLines().size() >= expected.size(); })) << "every command went out";
    Elapse(50);
    EXPECT_EQ(sim.ReceivedLines(), expected);
    EXPECT_FALSE(m_dlg->TransmitQueued());
  }
}

// Commands typed in a session that ends before the transmitter's next pass (the device restarts
// while the echo of the typed commands is awaited, or the user disconnects and connects again)
// never reach the device: the restart starts the session again, and the new session's first
// command is the first the device gets.
TEST_F(SessionTest, CommandsQueuedBeforeTheSessionEndsNeverReachTheDevice) {
  m_readyFrom = 1;
  const std::function<void()> ends[] = {
      [&] {
        ASSERT_TRUE(sim.Send("System Start\r\n"));
        ASSERT_TRUE(PumpUntil([&] { return m_dlg->m_strPendingCommand.Find(L"PVRRdy") >= 0; }))
            << "the restarted device's session queued its ready command";
      },
      [&] {
        Click(IDC_BTN_DISCONNECT);
        ASSERT_FALSE(m_dlg->m_bPortOpen);
        Connect();
      },
  };
  for (size_t i = 0; i < std::size(ends); ++i) {
    SCOPED_TRACE(i == 0 ? "System Start" : "Disconnect, Connect");
    Connect();
    Elapse(10);
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->m_strPendingCommand == CString(L"AT^$PVRVer;1416\r"); }));
    Elapse(10);
    ASSERT_TRUE(PumpUntil([&] { return CountLines("AT^$PVRVer;1416") >= 1; }));
    sim.ClearReceived();
    // Two commands typed in a row wait for the transmitter; the session ends first.
    Type(L"$PVROLDONE");
    Type(L"$PVROLDTWO");
    ASSERT_NO_FATAL_FAILURE(ends[i]());
    Elapse(10);
    m_dlg->TransmitCommand(L"$PVRMARK\r");
    ASSERT_TRUE(PumpUntil([&] { return CountLines("$PVRMARK") > 0; }));
    const std::vector<std::string> got = sim.ReceivedLines();
    ASSERT_FALSE(got.empty());
    EXPECT_NE(got.front().find("PVRRdy"), std::string::npos) << "the new session's command comes first";
    for (const std::string& line : got) EXPECT_EQ(line.find("PVROLD"), std::string::npos) << line;
    Click(IDC_BTN_DISCONNECT);
  }
}

// A typed command whose echo comes in pieces (the first delivery holds no whole line) is still
// filtered: the echo of a status or version command never runs the status chain or the road.
TEST_F(SessionTest, TypedCommandsEchoCutAcrossDeliveriesIsStillFiltered) {
  Connect();
  for (const char* typed : {"$PVRNTW", "$PVRVer;1416"}) {
    SCOPED_TRACE(typed);
    const std::string echo = std::string(typed) + "\r\n";
    const int before = CountLines(typed);
    Type(CString::FromUtf8(typed));
    Elapse(10);
    ASSERT_TRUE(PumpUntil([&] { return CountLines(typed) == before + 1; }));
    const size_t cut = echo.size() / 2;
    ASSERT_TRUE(sim.Send(echo.substr(0, cut)));
    ASSERT_TRUE(PumpUntil([&] { return !m_dlg->ReceiveRest().IsEmpty(); })) << "the first piece waits";
    const size_t sent = sim.ReceivedLines().size();
    ASSERT_TRUE(sim.Send(echo.substr(cut) + "TYPED ANSWER " + typed + "\r\n"));
    ASSERT_TRUE(PumpUntil([&] { return LogHas(L"TYPED ANSWER " + CString::FromUtf8(typed)); }))
        << "the line after the echo is shown as it stands";
    Elapse(10);
    Elapse(10);
    EXPECT_EQ(sim.ReceivedLines().size(), sent) << "the echo asked the device for nothing";
    EXPECT_EQ(LogCount(L"] " + CString::FromUtf8(typed)), 1) << "the command as sent, not its echo";
  }
}

TEST_F(SessionTest, SystemStartRestartsTheHandshakeOnlyBetweenSessionSteps) {
  m_readyFrom = 1;
  Connect();
  Elapse(10);
  ASSERT_TRUE(PumpUntil([&] { return m_dlg->m_strPendingCommand == CString(L"AT^$PVRVer;1416\r"); }));
  Elapse(10);
  ASSERT_EQ(m_readyCount.load(), 1);

  struct Case {
    const char* what;
    std::function<void(bool)> set;  // what stands (true) before the line arrives, and no more (false) after
    bool restarts;
  };
  const Case cases[] = {
      {"between steps", nullptr, true},
      {"the user disconnected", [&](bool on) { m_dlg->m_bUserDisconnect = on; }, false},
      {"waiting for the ready reply",
       [&](bool on) { on ? m_dlg->m_session.ReadyAwaited() : m_dlg->m_session.ReadyAnswered(); }, false},
      // The device has forgotten the request the road waits for: the session starts again.
      {"a definition road runs", [&](bool on) { on ? m_dlg->m_session.DefinitionAsked() : m_dlg->m_session.DefinitionSettled(); }, true},
      {"the version is asked directly", [&](bool on) { m_dlg->m_bDirectVersion = on; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_dlg->m_session.ReadyAnswered();
    if (c.set) c.set(true);
    const int readyBefore = m_readyCount.load();
    ASSERT_TRUE(sim.Send("System Start\r\nerror mark\r\n"));
    ASSERT_TRUE(PumpUntil([&] { return LogHas(L"error mark"); }));
    EXPECT_FALSE(LogHas(L"System Start")) << "the line goes to no parser and not to the log";
    Elapse(10);
    // A marker command: everything sent before it has reached the device when it has.
    m_dlg->TransmitCommand(L"$PVRMARK\r");
    ASSERT_TRUE(PumpUntil([&] { return CountLines("$PVRMARK") > 0; }));
    EXPECT_EQ(m_readyCount.load() - readyBefore, c.restarts ? 1 : 0);
    EXPECT_EQ(m_dlg->m_nTabCount, 0) << "a restart appends no tabs";
    if (c.set) c.set(false);
    // Let the restarted handshake finish before the next case.
    Elapse(20);
    PumpUntil([&] { return m_dlg->m_strPendingCommand.Find(L"Ver;1416") >= 0; }, 2000);
    Elapse(10);
    m_dlg->m_listLog.ResetContent();
    sim.ClearReceived();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
  }
}

TEST_F(SessionTest, ReplySplitAcrossDeliveriesIsOneLineAndAQuietRestIsALine) {
  Connect();
  ASSERT_TRUE(sim.Send("error part one"));
  ASSERT_TRUE(PumpUntil([&] { return m_dlg->ReceiveRest() == CString(L"error part one"); }));
  EXPECT_FALSE(LogHas(L"error part one"));
  ASSERT_TRUE(sim.Send(" and two\r\n"));
  ASSERT_TRUE(PumpUntil([&] { return LogHas(L"error part one and two"); }));
  EXPECT_EQ(LogCount(L"error part"), 1);

  // A rest without carriage return shows after 200 ms of quiet; it waits for its end, and the next
  // line ends it.
  ASSERT_TRUE(sim.Send("error rest"));
  ASSERT_TRUE(PumpUntil([&] { return !m_dlg->ReceiveRest().IsEmpty(); }));
  Elapse(190);
  EXPECT_FALSE(LogHas(L"error rest"));
  Elapse(10);
  EXPECT_TRUE(LogHas(L"error rest"));
  EXPECT_TRUE(m_dlg->ReceiveRest().IsEmpty());

  // Two lines in one delivery, and a line of two characters with its CR; "OK" alone is dropped.
  ASSERT_TRUE(sim.Send("error A\rerror B\rer\rOK"));
  ASSERT_TRUE(PumpUntil([&] { return LogHas(L"error B") && !m_dlg->ReceiveRest().IsEmpty(); }));
  EXPECT_TRUE(LogHas(L"] error resterror A"));
  EXPECT_TRUE(LogHas(L"] er"));
  Elapse(200);
  EXPECT_FALSE(LogHas(L"] OK"));
}

TEST_F(SessionTest, TheFirstHalfOfALineAfterARestartInTheSameDeliveryWaitsForItsEnd) {
  m_readyFrom = 1;
  Connect();
  Elapse(10);
  ASSERT_TRUE(PumpUntil([&] { return m_dlg->m_strPendingCommand == CString(L"AT^$PVRVer;1416\r"); }));
  Elapse(10);
  ASSERT_TRUE(sim.Send("System Start\r\nerror first "));
  ASSERT_TRUE(PumpUntil([&] { return m_dlg->ReceiveRest().Find(L"error first") >= 0; }))
      << "the restarted device's first half line is kept";
  ASSERT_TRUE(sim.Send("half\r\n"));
  ASSERT_TRUE(PumpUntil([&] { return LogHas(L"error first half"); }));
}

// The device acts in the middle of a reply wait: the user disconnects, or the device is unplugged.
TEST_F(SessionTest, ReplyWaitEndsWhenTheSessionEnds) {
  struct Case {
    const char* what;
    bool unplug;
  };
  for (const Case& c : {Case{"Disconnect", false}, Case{"unplug", true}}) {
    SCOPED_TRACE(c.what);
    if (!sim.IsRunning()) {
      ASSERT_TRUE(sim.Start());
    }
    const HWND window = m_dlg->GetSafeHwnd();
    const HWND button = m_dlg->m_btnDisconnect.GetSafeHwnd();
    const bool unplug = c.unplug;
    devsim::DeviceSimulator* device = &sim;
    sim.AddHandler([window, button, unplug, device](const std::string& line, devsim::Responder&) {
      if (line != "$PVRRGEO") return false;
      if (unplug) {
        device->Unplug();
      } else {
        PostMessage(window, WM_COMMAND, MAKEWPARAM(IDC_BTN_DISCONNECT, BN_CLICKED), reinterpret_cast<LPARAM>(button));
      }
      return true;
    });
    Connect();
    ResetEvent(m_dlg->m_hGeofenceReadEvent);
    // A net under the test: should the wait not end with the session, this ends it a minute later.
    m_dlg->SetTimer(TIMER_GROUP_READ, 60000);
    m_dlg->QueueCommand(L"$PVRRGEO", 1);
    const unsigned generation = m_dlg->m_nSessionGeneration;
    EXPECT_FALSE(m_dlg->WaitForReply(m_dlg->m_hGeofenceReadEvent));
    EXPECT_NE(m_dlg->m_nSessionGeneration, generation);
    EXPECT_FALSE(m_dlg->m_bPortOpen);
    EXPECT_FALSE(m_dlg->m_bBusy);
    Elapse(70000);
    EXPECT_FALSE(m_dlg->m_bPortOpen);
  }
}

// A write the port does not take is never logged as sent: the log says that it failed, in red.
TEST_F(SessionTest, AFailedWriteIsLoggedAsNotSent) {
  struct Case {
    const char* what;
    std::function<void()> before;  // what happens to the port before the command
    const wchar_t* command;
  };
  const Case cases[] = {
      {"no port open", [] {}, L"$PVRMARK1\r"},
      {"the device gone under the open port", [&] {
         Connect();
         sim.Unplug();
       },
       L"$PVRMARK2\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.before();
    m_dlg->m_listLog.ResetContent();
    m_dlg->TransmitCommand(c.command);
    CString bare = c.command;
    bare.Remove(L'\r');
    ASSERT_GE(m_dlg->m_listLog.GetCount(), 1);
    bool failed = false;
    for (int i = 0; i < m_dlg->m_listLog.GetCount(); ++i) {
      const CString line = m_dlg->m_listLog.GetText(i);
      EXPECT_LT(line.Find(L"] " + bare), 0) << "logged as sent: " << line.ToUtf8();
      if (line.Find(L"Error: " + bare + L" not sent") >= 0) {
        failed = true;
        EXPECT_EQ(m_dlg->m_listLog.GetItemData(i), DWORD_PTR(RGB(255, 0, 0))) << "in red";
      }
    }
    EXPECT_TRUE(failed) << "the log says the command was not sent";
  }
}

TEST_F(SessionTest, TransmitterRefusesOversizedCommandsAndWrapsForTheModem) {
  const CString hangul(static_cast<wchar_t>(0xD55C), 1);
  struct Case {
    const char* what;
    CString command;
    BOOL tunnel;
    bool sent;
  };
  auto repeat = [](const CString& unit, int n) {
    CString s;
    for (int i = 0; i < n; ++i) s += unit;
    return s;
  };
  // The limit counts the bytes that leave, carriage return and the tunnel's wrapping included.
  const Case cases[] = {
      {"1499 bytes", CString(L'A', 1498) + L"\r", FALSE, true},
      {"1500 bytes", CString(L'A', 1499) + L"\r", FALSE, false},
      {"1499 bytes with the tunnel's wrapping", CString(L'A', 1490) + L"\r", TRUE, true},
      {"1500 bytes with the tunnel's wrapping", CString(L'A', 1491) + L"\r", TRUE, false},
      {"749 two-byte characters", repeat(hangul, 749) + L"\r", FALSE, true},
      {"749 two-byte characters and one more", repeat(hangul, 749) + L"A\r", FALSE, false},
      {"the tunnel's form", CString(L"$PVRDIAG\r"), TRUE, true},
  };
  // A session on the plain port, then one on the port the machine lists as a Quectel modem's: the
  // program's modem detection switches the tunnel on.
  for (BOOL tunnel : {FALSE, TRUE}) {
    testsupport::ListSimAsModemPort(sim, tunnel != FALSE);
    Connect();
    ASSERT_EQ(g_bModemTunnel, tunnel) << "the session's tunnel";
    // The session's own ready command goes out before any command given after it.
    Elapse(10);
    ASSERT_TRUE(PumpUntil([&] { return !m_dlg->TransmitQueued(); }));
    ASSERT_TRUE(sim.WaitForLine([](const std::string& l) { return l.find("PVRRdy") != std::string::npos; },
                                sessiontest::kRealTimeoutMs));
    for (const Case& c : cases) {
      if (c.tunnel != tunnel) continue;
      SCOPED_TRACE(c.what);
      sim.ClearReceived();
      m_dlg->m_listLog.ResetContent();
      m_dlg->TransmitCommand(c.command);
      m_dlg->TransmitCommand(L"$PVRMARK\r");
      const std::string mark = c.tunnel ? "AT+VR=\"$PVRMARK\"" : "$PVRMARK";
      ASSERT_TRUE(sim.WaitForLine([&](const std::string& l) { return l == mark; }, sessiontest::kRealTimeoutMs))
          << sim.ReceivedBytes().size() << " bytes: " << sim.ReceivedBytes().substr(0, 40);
      const std::vector<std::string> lines = sim.ReceivedLines();
      EXPECT_EQ(lines.size(), c.sent ? 2u : 1u);
      EXPECT_EQ(m_dlg->m_listLog.GetItemData(0) == DWORD_PTR(RGB(255, 0, 0)), !c.sent) << "refusal in red";
      if (c.sent && lines.size() == 2) {
        std::string expected = platform::TextToBytes(CP_ACP, c.tunnel ? CBrelvanoDlg::WrapForModem(c.command) : c.command);
        if (!expected.empty() && expected.back() == '\r') expected.pop_back();
        EXPECT_EQ(lines[0], expected);
      }
    }
    if (!tunnel) Click(IDC_BTN_DISCONNECT);
  }
  EXPECT_EQ(sim.ReceivedBytes(), "AT+VR=\"$PVRDIAG\"\rAT+VR=\"$PVRMARK\"\r");

  // The raw write of the file download is never wrapped; the link adds the CR and frees the buffer.
  sim.ClearReceived();
  wchar_t* raw = new wchar_t[3]{L'R', L'A', L'W'};
  m_dlg->TransmitRaw(raw, 3);
  ASSERT_TRUE(sim.WaitForLine([](const std::string& l) { return l == "RAW"; }, sessiontest::kRealTimeoutMs));
  EXPECT_EQ(sim.ReceivedBytes(), "RAW\r");
}

}  // namespace

namespace session_test {

// The list sender on the real clock (its 100 ms reply watchdog would otherwise race the device).
class SessionRealClockTest : public SessionFixture {
 protected:
  SessionRealClockTest() : SessionFixture(false) {}
};

// A Disconnect while a command list waits for an answer ends the list: no further line is sent, the
// list is released, and the window is free.
TEST_F(SessionRealClockTest, DisconnectInTheMiddleOfACommandListEndsIt) {
  const HWND window = m_dlg->GetSafeHwnd();
  const HWND button = m_dlg->m_btnDisconnect.GetSafeHwnd();
  sim.AddHandler([window, button](const std::string& line, devsim::Responder& out) {
    if (line == "LIST1") {
      out.SendLine("$PVR;VRMCUDL;OK");  // the first line is acknowledged
      return true;
    }
    if (line == "LIST2") {
      PostMessage(window, WM_COMMAND, MAKEWPARAM(IDC_BTN_DISCONNECT, BN_CLICKED), reinterpret_cast<LPARAM>(button));
      return true;
    }
    return false;
  });
  Connect();
  auto* list = new CStringList;
  for (const wchar_t* line : {L"LIST1", L"LIST2", L"LIST3"}) list->AddTail(line);
  m_dlg->SendCommandListAndWait(list, 1);
  EXPECT_FALSE(m_dlg->m_bPortOpen);
  EXPECT_FALSE(m_dlg->m_bBusy);
  bool second = false;
  for (const std::string& line : sim.ReceivedLines()) {
    EXPECT_NE(line, "LIST3") << "nothing is sent after the session ended";
    if (line == "LIST2") second = true;
  }
  EXPECT_TRUE(second);
}

}  // namespace
