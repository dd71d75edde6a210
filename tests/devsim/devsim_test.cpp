// Tests of the simulated device, driven from the program's side of its pseudo-terminal the way the
// program's serial port uses it.
#include "devsim/devsim.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../platform/wait_util.h"
#include "platform/registry.h"

// Passed to posix_spawn in Spawn, so the child gets this process's environment, including the
// registry variable that Spawn sets just before the call.
extern char** environ;

namespace devsim_test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The limit for each port write, port read and line wait in these tests; a step that outlasts it
// fails instead of hanging.
constexpr int kTimeoutMs = 5000;
// The wait for the simulated device program's exit.
constexpr int kExitTimeoutMs = 30000;
// The key under HKEY_LOCAL_MACHINE where a running simulator lists its port: the value name
// identifies the simulator and the data is the port name, such as "pts/3".
const wchar_t kSerialKey[] = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";

// Clamps at 0, because a negative timeout makes poll wait forever; a deadline already passed
// therefore gives one last non-blocking look.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// The program's end of the port: opened and set up as a serial port is.
class ProgramPort {
 public:
  // Non-blocking and without a controlling terminal; on failure m_fd stays -1 and errno is left
  // for the caller to print. Raw mode at 115200, with CLOCAL so the modem lines are ignored and
  // CREAD so bytes are received; a failing tcsetattr is not reported.
  explicit ProgramPort(const std::string& path) {
    m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) return;
    struct termios tio;
    if (tcgetattr(m_fd, &tio) == 0) {
      cfmakeraw(&tio);
      cfsetispeed(&tio, B115200);
      cfsetospeed(&tio, B115200);
      tio.c_cflag |= CLOCAL | CREAD;
      tcsetattr(m_fd, TCSANOW, &tio);
    }
  }
  // Closes only a descriptor that was opened.
  ~ProgramPort() {
    if (m_fd >= 0) ::close(m_fd);
  }
  // Not copyable: two copies would close the same descriptor twice.
  ProgramPort(const ProgramPort&) = delete;
  ProgramPort& operator=(const ProgramPort&) = delete;

  bool IsOpen() const { return m_fd >= 0; }
  int fd() const { return m_fd; }

  // Loops over partial writes: for 10 bytes, a write of 4 is followed by a write of the other 6.
  // When the terminal is full (EAGAIN), it waits for room until the deadline, and gives false if
  // none comes or on any other error.
  bool Write(const std::string& bytes) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        struct pollfd p = {m_fd, POLLOUT, 0};
        if (::poll(&p, 1, MsLeft(deadline)) == 0) return false;
      } else {
        return false;
      }
    }
    return true;
  }

  // Reads until what has arrived satisfies pred or the deadline passes; returns all that arrived.
  std::string ReadUntil(const std::function<bool(const std::string&)>& pred, int timeoutMs = kTimeoutMs) {
    // pred is checked before any read, so text that already satisfies it returns at once. The loop
    // stops on the deadline, on a wake-up without POLLIN (a hang-up alone) or on a read of 0 or
    // less, returning what it has.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred(m_received)) {
      struct pollfd p = {m_fd, POLLIN, 0};
      const int r = ::poll(&p, 1, MsLeft(deadline));
      if (r == 0) break;
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 || !(p.revents & POLLIN)) break;
      char buffer[4096];
      const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
      if (n <= 0) break;
      // m_received is never cleared, so each call returns everything read since the port was
      // opened, not only what this call read.
      m_received.append(buffer, static_cast<size_t>(n));
    }
    return m_received;
  }
  // A suffix test on the accumulated text: "READY\r\nOK\r\n" ends with "OK\r\n", so the read stops
  // there.
  std::string ReadUntilEndsWith(const std::string& tail) {
    return ReadUntil([&](const std::string& s) { return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0; });
  }

 private:
  // -1 means the open failed.
  int m_fd = -1;
  // Every byte read through ReadUntil since construction; bytes read directly from fd() never
  // enter it.
  std::string m_received;
};

// The port name the simulator registered under valueName, or nullopt when no such value exists.
std::optional<CString> RegisteredPort(const std::string& valueName) {
  CString data;
  if (!platform::reg::GetString(HKEY_LOCAL_MACHINE, kSerialKey, CString(valueName.c_str()), data)) return std::nullopt;
  return data;
}

bool IsLine(const std::string& line, const std::string& expected) { return line == expected; }

class DevSimTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in place, which needs the writable buffer from data(). Each test
  // gets its own registry file in that folder, so the values of other tests and processes are
  // never seen.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "devsim-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
    m_registry = m_dir + "/registry.txt";
    platform::SetRegistryPath(CString(m_registry.c_str()));
  }
  // An empty path undoes the redirection; removal errors are ignored so that a failed cleanup does
  // not fail the test.
  void TearDown() override {
    platform::SetRegistryPath(CString());
    std::error_code ignored;
    fs::remove_all(m_dir, ignored);
  }

  std::string m_dir;
  std::string m_registry;
};

TEST_F(DevSimTest, AnswersAScriptedRequestOnItsPort) {
  devsim::DeviceSimulator sim;
  sim.AddReply("AT^$PVRRdy", {"READY", "OK"});
  ASSERT_TRUE(sim.Start()) << sim.LastError();
  EXPECT_EQ(sim.PortPath(), "/dev/" + sim.PortName());
  // rfind with position 0 is a prefix test: the port must be a pseudo-terminal under /dev/pts.
  EXPECT_EQ(sim.PortName().rfind("pts/", 0), 0u) << sim.PortName();

  ProgramPort port(sim.PortPath());
  ASSERT_TRUE(port.IsOpen()) << std::strerror(errno);
  ASSERT_TRUE(port.Write("AT^$PVRRdy\r"));
  EXPECT_EQ(port.ReadUntilEndsWith("OK\r\n"), "READY\r\nOK\r\n");
  EXPECT_EQ(sim.ReceivedLines(), std::vector<std::string>{"AT^$PVRRdy"});
}

// Each simulator registers under its own value name. Stopping one removes only its own value, and
// a second Stop does nothing.
TEST_F(DevSimTest, IsListedAsASerialPortWhileRunning) {
  std::string valueName;
  {
    devsim::DeviceSimulator sim;
    ASSERT_TRUE(sim.Start()) << sim.LastError();
    valueName = sim.RegistryValueName();
    EXPECT_EQ(valueName.rfind("\\Device\\DevSim", 0), 0u) << valueName;
    EXPECT_EQ(RegisteredPort(valueName), CString(sim.PortName().c_str()));

    devsim::DeviceSimulator second;
    ASSERT_TRUE(second.Start()) << second.LastError();
    EXPECT_NE(second.RegistryValueName(), valueName);
    EXPECT_NE(second.PortName(), sim.PortName());
    EXPECT_EQ(RegisteredPort(second.RegistryValueName()), CString(second.PortName().c_str()));

    sim.Stop();
    EXPECT_FALSE(sim.IsRunning());
    EXPECT_EQ(RegisteredPort(valueName), std::nullopt);
    EXPECT_TRUE(RegisteredPort(second.RegistryValueName()).has_value());
    // The second simulator's value is checked after the block, once its destructor has run.
    valueName = second.RegistryValueName();
    sim.Stop();  // again: nothing happens
  }
  // Destruction without Stop removes the value too.
  EXPECT_EQ(RegisteredPort(valueName), std::nullopt);
}

// Start may remove only DevSim values whose process has ended. 999999999 is no running process;
// the parent process is alive; Serial0 is not a simulator's value; DevSimilar has the prefix but
// not the DevSim<pid>_<n> form.
TEST_F(DevSimTest, StartRemovesValuesLeftByDeadSimulatorsOnly) {
  const std::string livePid = std::to_string(getppid());
  const std::pair<std::string, bool> values[] = {
      {"\\Device\\DevSim999999999_1", false},  // no such process
      {"\\Device\\DevSim" + livePid + "_1", true},
      {"\\Device\\Serial0", true},
      {"\\Device\\DevSimilar", true},
  };
  // Every value is written before Start so that Start's sweep meets them all.
  for (const auto& [name, kept] : values)
    ASSERT_TRUE(platform::reg::SetString(HKEY_LOCAL_MACHINE, kSerialKey, CString(name.c_str()), L"pts/999"));
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start()) << sim.LastError();
  for (const auto& [name, kept] : values) EXPECT_EQ(RegisteredPort(name).has_value(), kept) << name;
}

// Handlers run before the script, in the order they were added; the first one that returns true
// ends the search, even if it sent nothing.
TEST_F(DevSimTest, HandlersComeBeforeTheScriptInOrder) {
  struct Case {
    const char* what;
    std::vector<std::pair<bool, std::string>> handlers;  // accepts?, what it sends
    std::string expected;
  };
  const Case cases[] = {
      {"no handler: the script answers", {}, "SCRIPT\r\n"},
      {"an accepting handler wins", {{true, "HANDLER"}}, "HANDLER\r\n"},
      {"a declining handler lets the script answer", {{false, ""}}, "SCRIPT\r\n"},
      {"the first accepting handler wins", {{false, ""}, {true, "SECOND"}, {true, "THIRD"}}, "SECOND\r\n"},
      {"a handler may accept without answering", {{true, ""}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    devsim::DeviceSimulator sim;
    sim.AddReply("AT", {"SCRIPT"});
    sim.AddReply("PING", {"PONG"});
    for (const auto& [accepts, reply] : c.handlers) {
      // Captured by value, so each handler keeps its own flag and reply after the loop moves on.
      sim.AddHandler([accepts = accepts, reply = reply](const std::string& line, devsim::Responder& out) {
        if (line != "AT") return false;
        if (accepts && !reply.empty()) out.SendLine(reply);
        return accepts;
      });
    }
    ASSERT_TRUE(sim.Start()) << sim.LastError();
    ProgramPort port(sim.PortPath());
    ASSERT_TRUE(port.IsOpen());
    // PING's answer comes after whatever AT got, so it marks the end of AT's answer.
    ASSERT_TRUE(port.Write("AT\rPING\r"));
    EXPECT_EQ(port.ReadUntilEndsWith("PONG\r\n"), c.expected + "PONG\r\n");
  }
}

// For the same request, the later AddReply replaces the earlier one rather than adding to it.
TEST_F(DevSimTest, ALaterScriptEntryReplacesAnEarlierOne) {
  devsim::DeviceSimulator sim;
  sim.AddReply("AT", {"OLD"});
  sim.AddReply("AT", {"NEW1", "NEW2"});
  ASSERT_TRUE(sim.Start());
  ProgramPort port(sim.PortPath());
  ASSERT_TRUE(port.Write("AT\r"));
  EXPECT_EQ(port.ReadUntilEndsWith("NEW2\r\n"), "NEW1\r\nNEW2\r\n");
}

// Silence covers both the script and the handlers; lines are still recorded.
TEST_F(DevSimTest, SilentDeviceRecordsButDoesNotAnswer) {
  devsim::DeviceSimulator sim;
  sim.AddReply("AT", {"OK"});
  sim.AddReply("PING", {"PONG"});
  sim.AddHandler([](const std::string& line, devsim::Responder& out) {
    if (line == "HANDLED") out.SendLine("FROM HANDLER");
    return line == "HANDLED";
  });
  ASSERT_TRUE(sim.Start());
  ProgramPort port(sim.PortPath());
  sim.SetSilent(true);
  ASSERT_TRUE(port.Write("AT\rHANDLED\r"));
  // Waiting for the last line proves both were read while silent, so no OK or FROM HANDLER can
  // come after silence ends.
  ASSERT_TRUE(sim.WaitForLine([](const std::string& l) { return l == "HANDLED"; }, kTimeoutMs));
  sim.SetSilent(false);
  ASSERT_TRUE(port.Write("PING\r"));
  // PONG being the very first text read shows that nothing was sent for AT or HANDLED.
  EXPECT_EQ(port.ReadUntilEndsWith("PONG\r\n"), "PONG\r\n");
  EXPECT_EQ(sim.ReceivedLines(), (std::vector<std::string>{"AT", "HANDLED", "PING"}));
}

// The device is settled only once it has read what the program wrote and answered it: not while a
// handler (a device thread a busy machine holds back) is still at a line; an answer held by a pause
// counts as given, and a device that is not running is settled.
TEST_F(DevSimTest, IsSettledOnceEveryLineSentIsAnswered) {
  devsim::DeviceSimulator sim;
  std::atomic<bool> release{false};
  sim.AddHandler([&](const std::string& line, devsim::Responder& out) {
    if (line != "SLOW") return false;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    out.SendLine("DONE");
    return true;
  });
  sim.AddReply("PAUSE", {"FIRST", "SECOND"});
  EXPECT_TRUE(sim.Settled()) << "not running";
  ASSERT_TRUE(sim.Start()) << sim.LastError();
  ProgramPort port(sim.PortPath());
  ASSERT_TRUE(port.IsOpen());
  EXPECT_TRUE(sim.Settled()) << "nothing sent";

  ASSERT_TRUE(port.Write("SLOW\r"));
  ASSERT_TRUE(sim.WaitForLine([](const std::string& l) { return l == "SLOW"; }, kTimeoutMs));
  // Every look from the line's arrival on, until the handler is let go, finds the device unsettled.
  const auto until = Clock::now() + std::chrono::milliseconds(200);
  bool ever = false;
  while (Clock::now() < until) ever = ever || sim.Settled();
  EXPECT_FALSE(ever) << "settled while the line was unread or unanswered";
  release = true;
  EXPECT_EQ(port.ReadUntilEndsWith("DONE\r\n"), "DONE\r\n");
  const auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
  while (!sim.Settled() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(sim.Settled()) << "answered";

  // The answer to PAUSE stops after FIRST until Continue, and the device still counts as settled.
  sim.SetPauseAfter("FIRST");
  ASSERT_TRUE(port.Write("PAUSE\r"));
  ASSERT_TRUE(sim.WaitForPause(kTimeoutMs));
  EXPECT_TRUE(sim.Settled()) << "the answer is held by the pause";
  sim.Continue();
  // The port's text accumulates, so DONE from the earlier exchange is still at the front:
  // "DONE\r\n" followed by "FIRST\r\nSECOND\r\n".
  EXPECT_EQ(port.ReadUntilEndsWith("SECOND\r\n"), "DONE\r\nFIRST\r\nSECOND\r\n");
  sim.Stop();
  EXPECT_TRUE(sim.Settled()) << "stopped";
}

// What the device wrote is taken by the program only once the program has read all of it: an
// unsolicited line, an answer, and bytes the program read only in part; a stopped device counts as
// taken.
TEST_F(DevSimTest, WhatTheDeviceWroteIsTakenOnceTheProgramHasReadIt) {
  devsim::DeviceSimulator sim;
  sim.AddReply("ASK", {"ANSWER"});
  EXPECT_TRUE(sim.TakenByProgram()) << "not running";
  ASSERT_TRUE(sim.Start()) << sim.LastError();
  ProgramPort port(sim.PortPath());
  ASSERT_TRUE(port.IsOpen());
  EXPECT_TRUE(sim.TakenByProgram()) << "nothing written";
  struct Case {
    const char* what;
    std::function<void()> write;
    std::string tail;
  } cases[] = {
      {"an unsolicited line", [&] { ASSERT_TRUE(sim.Send("HELLO\r\n")); }, "HELLO\r\n"},
      {"an answer", [&] {
         ASSERT_TRUE(port.Write("ASK\r"));
         ASSERT_TRUE(sim.WaitForLine([](const std::string& l) { return l == "ASK"; }, kTimeoutMs));
         // Waits until the answer has been written, so the next check cannot pass merely because
         // ANSWER has not been written yet.
         ASSERT_TRUE(testutil::WaitUntil([&] { return sim.Settled(); }, kTimeoutMs));
       }, "ANSWER\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.write();
    // Written and not read: not taken, however long the program leaves it.
    EXPECT_FALSE(sim.TakenByProgram());
    const std::string got = port.ReadUntilEndsWith(c.tail);
    // A suffix check, because got still holds the text of earlier cases.
    EXPECT_TRUE(got.size() >= c.tail.size() && got.compare(got.size() - c.tail.size(), c.tail.size(), c.tail) == 0);
    EXPECT_TRUE(sim.TakenByProgram());
  }
  // Read in part: the rest is still the program's to take.
  ASSERT_TRUE(sim.Send("ONE\r\n"));
  char first[2];
  // Reads straight from the descriptor, bypassing the accumulated text: of "ONE\r\n" (5 bytes)
  // this takes "ON" and leaves 3 bytes unread.
  ASSERT_TRUE(testutil::WaitUntil([&] { return ::read(port.fd(), first, sizeof first) == 2; }, kTimeoutMs));
  EXPECT_FALSE(sim.TakenByProgram()) << "three bytes unread";
  const std::string rest = port.ReadUntilEndsWith("E\r\n");
  // Only the last three bytes are compared, since the accumulated text also holds earlier cases'
  // text; the size guard keeps substr in range.
  EXPECT_EQ(rest.substr(rest.size() >= 3 ? rest.size() - 3 : 0), "E\r\n");
  EXPECT_TRUE(sim.TakenByProgram());
  // Written, never read, and yet taken once the device has stopped.
  ASSERT_TRUE(sim.Send("LAST\r\n"));
  sim.Stop();
  EXPECT_TRUE(sim.TakenByProgram()) << "stopped";
}

// A CR ends a line. An LF right after a CR is dropped even when it arrives in the next write, an
// LF elsewhere is removed from the line, and all other bytes, NUL included, are kept.
TEST_F(DevSimTest, LinesEndAtCarriageReturnWhateverTheWrites) {
  struct Case {
    const char* what;
    std::vector<std::string> writes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"one line in two writes", {"AT^$PV", "RRdy\r"}, {"AT^$PVRRdy"}},
      {"CR LF endings", {"A\r\n", "B\r\n"}, {"A", "B"}},
      {"LF arriving in the next write", {"A\r", "\nB\r"}, {"A", "B"}},
      {"LF inside a line is dropped", {"A\nB\r"}, {"AB"}},
      {"several lines in one write", {"A\rB\rC\r"}, {"A", "B", "C"}},
      {"a bare CR is an empty line", {"\r"}, {""}},
      {"an unfinished line is not a line yet", {"X\r", "Y"}, {"X"}},
      {"bytes are bytes", {std::string("\x00\xff\x80", 3), "\x1b\r"}, {std::string("\x00\xff\x80\x1b", 4)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    devsim::DeviceSimulator sim;
    ASSERT_TRUE(sim.Start());
    ProgramPort port(sim.PortPath());
    std::string sent;
    for (const std::string& chunk : c.writes) {
      ASSERT_TRUE(port.Write(chunk));
      sent += chunk;
      // The simulator has this chunk before the next one is written.
      ASSERT_TRUE(sim.WaitForBytes([&](const std::string& got) { return got == sent; }, kTimeoutMs));
    }
    EXPECT_EQ(sim.ReceivedLines(), c.lines);
  }
}

TEST_F(DevSimTest, WaitForLineSeesEarlierAndLaterLines) {
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start());
  ProgramPort port(sim.PortPath());
  ASSERT_TRUE(port.Write("FIRST\r"));
  ASSERT_TRUE(sim.WaitForLine([](const std::string& l) { return IsLine(l, "FIRST"); }, kTimeoutMs));
  // A timeout of 0 still finds a line received earlier: the wait looks at the history first.
  EXPECT_TRUE(sim.WaitForLine([](const std::string& l) { return IsLine(l, "FIRST"); }, 0));  // already there

  // The line is written while the wait is already under way; the write's result is not checked.
  std::thread later([&] { port.Write("SECOND\r"); });
  EXPECT_TRUE(sim.WaitForLine([](const std::string& l) { return IsLine(l, "SECOND"); }, kTimeoutMs));
  later.join();

  // ClearReceived empties the history, so FIRST is no longer found.
  sim.ClearReceived();
  EXPECT_TRUE(sim.ReceivedLines().empty());
  EXPECT_FALSE(sim.WaitForLine([](const std::string& l) { return IsLine(l, "FIRST"); }, 0));
  sim.Stop();
  // Stopped: no line can come any more, so the wait ends at once instead of at the deadline.
  EXPECT_FALSE(sim.WaitForLine([](const std::string& l) { return IsLine(l, "NEVER"); }, 60 * 60 * 1000));
}

// Bytes sent before the port is opened wait in the terminal and are read after the open. The
// explicit length keeps the NUL, which a plain literal would end at.
TEST_F(DevSimTest, SendsUnsolicitedBytesAlsoBeforeTheProgramOpensThePort) {
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start());
  ASSERT_TRUE(sim.Send("EARLY\r\n"));
  ProgramPort port(sim.PortPath());
  ASSERT_TRUE(port.IsOpen());
  ASSERT_TRUE(sim.Send(std::string("LATE\0\xff", 6)));
  EXPECT_EQ(port.ReadUntilEndsWith(std::string("LATE\0\xff", 6)), "EARLY\r\n" + std::string("LATE\0\xff", 6));
}

// Each round opens a new port and closes it when the round ends; the device answers in both
// rounds.
TEST_F(DevSimTest, ReopeningThePortKeepsTheDeviceAnswering) {
  devsim::DeviceSimulator sim;
  sim.AddReply("AT", {"OK"});
  ASSERT_TRUE(sim.Start());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ProgramPort port(sim.PortPath());
    ASSERT_TRUE(port.Write("AT\r"));
    EXPECT_EQ(port.ReadUntilEndsWith("OK\r\n"), "OK\r\n");
  }
}

// After the device goes away the program's port reports a hang-up and reads fail.
void ExpectHangUp(ProgramPort& port) {
  // A hang-up makes poll return 1 with POLLHUP or POLLERR set. A read then gives end of file (0)
  // or EIO, depending on the terminal.
  struct pollfd p = {port.fd(), POLLIN, 0};
  const int r = ::poll(&p, 1, kTimeoutMs);
  ASSERT_EQ(r, 1);
  EXPECT_TRUE(p.revents & (POLLHUP | POLLERR)) << p.revents;
  char c;
  const ssize_t n = ::read(port.fd(), &c, 1);
  EXPECT_TRUE(n == 0 || (n < 0 && errno == EIO)) << n << " " << std::strerror(errno);
}

// After Unplug, the device is stopped and unlisted, Send fails, and the received lines are kept;
// Start brings it back on a new port.
TEST_F(DevSimTest, UnplugHangsUpThePortAndUnlistsIt) {
  devsim::DeviceSimulator sim;
  sim.AddReply("AT", {"OK"});
  ASSERT_TRUE(sim.Start());
  const std::string valueName = sim.RegistryValueName();
  ProgramPort port(sim.PortPath());
  ASSERT_TRUE(port.Write("AT\r"));
  ASSERT_EQ(port.ReadUntilEndsWith("OK\r\n"), "OK\r\n");

  sim.Unplug();
  ExpectHangUp(port);
  EXPECT_FALSE(sim.IsRunning());
  EXPECT_EQ(RegisteredPort(valueName), std::nullopt);
  EXPECT_FALSE(sim.Send("x"));
  EXPECT_EQ(sim.ReceivedLines(), std::vector<std::string>{"AT"});

  // It can come back, as a new port.
  ASSERT_TRUE(sim.Start());
  ProgramPort again(sim.PortPath());
  ASSERT_TRUE(again.Write("AT\r"));
  EXPECT_EQ(again.ReadUntilEndsWith("OK\r\n"), "OK\r\n");
}

// Unplug may be called from inside a handler on the device's own thread; answers sent after it
// fail.
TEST_F(DevSimTest, AHandlerCanUnplugTheDevice) {
  devsim::DeviceSimulator sim;
  sim.AddHandler([&sim](const std::string& line, devsim::Responder& out) {
    if (line != "BYE") return false;
    sim.Unplug();
    // The port is closed now: answers go nowhere.
    EXPECT_FALSE(out.SendLine("TOO LATE"));
    return true;
  });
  ASSERT_TRUE(sim.Start());
  const std::string valueName = sim.RegistryValueName();
  ProgramPort port(sim.PortPath());
  ASSERT_TRUE(port.Write("BYE\r"));
  ExpectHangUp(port);
  EXPECT_EQ(RegisteredPort(valueName), std::nullopt);
  EXPECT_FALSE(sim.IsRunning());
}

// 8 MiB is far more than the terminal buffers, so Send blocks on an unread port. Stop must end
// that Send with false rather than wait for the program to read.
TEST_F(DevSimTest, StopDoesNotWaitForAProgramThatNeverReads) {
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start());
  ProgramPort port(sim.PortPath());  // open, never read
  // Empty until the sender returns, so a Send that never ended is told apart from one that gave
  // true.
  std::optional<bool> sent;
  std::thread sender([&] { sent = sim.Send(std::string(8 << 20, 'x')); });  // far more than the terminal holds
  struct pollfd p = {port.fd(), POLLIN, 0};
  // The first bytes arriving show the sender is already writing before Stop is called.
  EXPECT_EQ(::poll(&p, 1, kTimeoutMs), 1);  // the sender is under way
  sim.Stop();
  sender.join();
  EXPECT_EQ(sent, false);
}

// A line reads "request => replies", with the replies split at "|" and each part trimmed; an empty
// part is kept as an empty line. Lines starting with "#" and blank lines are skipped. On an error,
// the message names the line, and no entries are expected, even from valid lines before it.
TEST(DevSimScript, ParsesExchangesAndRejectsMalformedLines) {
  struct Case {
    const char* what;
    std::string text;
    bool ok;
    std::vector<devsim::ScriptEntry> entries;
    std::string errorLine;
  };
  const Case cases[] = {
      {"empty", "", true, {}, ""},
      {"one reply", "AT => OK\n", true, {{"AT", {"OK"}}}, ""},
      {"several replies, spaces trimmed", "  AT^$PVRRdy   =>  READY |OK|  DONE  \r\n", true,
       {{"AT^$PVRRdy", {"READY", "OK", "DONE"}}}, ""},
      {"no reply", "SILENT =>\n", true, {{"SILENT", {}}}, ""},
      {"empty reply line kept", "A => x || y", true, {{"A", {"x", "", "y"}}}, ""},
      {"comments and blank lines", "# c\n\n   \nA => 1\n# B => 2\n", true, {{"A", {"1"}}}, ""},
      {"only the first arrow splits", "A => B => C", true, {{"A", {"B => C"}}}, ""},
      {"missing arrow", "A => 1\nAT OK\n", false, {}, "line 2"},
      {"empty request", "\n => OK\n", false, {}, "line 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<devsim::ScriptEntry> entries;
    std::string error;
    ASSERT_EQ(devsim::ParseScript(c.text, entries, error), c.ok) << error;
    ASSERT_EQ(entries.size(), c.entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].request, c.entries[i].request);
      EXPECT_EQ(entries[i].replies, c.entries[i].replies);
    }
    if (!c.ok) {
      EXPECT_NE(error.find(c.errorLine), std::string::npos) << error;
    }
  }
}

// The program: runs a child process and talks to it.
class DevSimProgramTest : public DevSimTest {
 protected:
  // Two levels up from the running test binary: /b/tests/devsim_test gives
  // /b/tools/devsim/brelvano-devsim. An empty string makes the program tests skip.
  static std::string ProgramPath() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    const fs::path program = self.parent_path().parent_path() / "tools" / "devsim" / "brelvano-devsim";
    return fs::exists(program, ec) ? program.string() : std::string();
  }

  // Starts the program with its output on a pipe; the child sees the test's registry file.
  bool Spawn(const std::vector<std::string>& args) {
    // Both pipe ends close on exec. The dup2 copy as the child's stdout does not carry the
    // close-on-exec flag, so the child writes into the pipe.
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<std::string> argStore = {ProgramPath()};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Set only around the spawn: the child's copy of environ carries it, and later tests in this
    // process do not.
    setenv("PLATFORM_REGISTRY_FILE", m_registry.c_str(), 1);
    const int rc = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    unsetenv("PLATFORM_REGISTRY_FILE");
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    m_out = out[0];
    return rc == 0;
  }

  // Reads the child's output until it holds a full line or ends.
  std::string ReadLine() {
    std::string text;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (text.find('\n') == std::string::npos) {
      struct pollfd p = {m_out, POLLIN, 0};
      if (::poll(&p, 1, MsLeft(deadline)) <= 0) break;
      char buffer[256];
      const ssize_t n = ::read(m_out, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
    return text;
  }

  // The exit status, or -1 when the child is still running at the deadline (it is killed then).
  // The program ends at once on these arguments, but a loaded machine may start it late: the
  // deadline is generous and the wait ends as soon as the child has exited.
  int WaitForExit() {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kExitTimeoutMs);
    // The descriptor becomes readable when the child exits. If it cannot be opened, poll with no
    // descriptors just sleeps at most 20 ms before the next waitpid.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(m_pid, &status, WNOHANG)) == 0 && MsLeft(deadline) > 0) {
      // Woken by the child's exit; without a process descriptor the exit is looked for again.
      struct pollfd p = {pidfd, POLLIN, 0};
      ::poll(pidfd >= 0 ? &p : nullptr, pidfd >= 0 ? 1 : 0, pidfd >= 0 ? MsLeft(deadline) : std::min(MsLeft(deadline), 20));
    }
    if (pidfd >= 0) ::close(pidfd);
    // Still running at the deadline: kill it and reap it, so that no zombie is left.
    if (ended == 0) {
      ::kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
    // A child ended by a signal also gives -1.
    return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Kills and reaps a child left behind by a failed assertion, then closes its pipe.
  void TearDown() override {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0) ::close(m_out);
    DevSimTest::TearDown();
  }

  pid_t m_pid = -1;
  int m_out = -1;
};

TEST_F(DevSimProgramTest, RunsAScriptUntilTerminated) {
  if (ProgramPath().empty()) GTEST_SKIP() << "brelvano-devsim is not built beside the tests";
  const std::string script = m_dir + "/script.txt";
  std::ofstream(script) << "# test script\nAT^$PVRRdy => READY | OK\n";
  ASSERT_TRUE(Spawn({"--script", script}));
  const std::string line = ReadLine();
  ASSERT_EQ(line.rfind("port: /dev/pts/", 0), 0u) << line;
  // "port: " is 6 characters, so this keeps the path up to the newline, such as "/dev/pts/4".
  const std::string path = line.substr(6, line.find('\n') - 6);

  // The registry file is this test's own, so the child's value is the only one listed.
  const auto listed = platform::reg::EnumStrings(HKEY_LOCAL_MACHINE, kSerialKey);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ("/dev/" + listed[0].second.ToUtf8(), path);

  ProgramPort port(path);
  ASSERT_TRUE(port.Write("AT^$PVRRdy\r"));
  EXPECT_EQ(port.ReadUntilEndsWith("OK\r\n"), "READY\r\nOK\r\n");

  // SIGTERM must end the program with status 0 and remove its registry value.
  ASSERT_EQ(::kill(m_pid, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_TRUE(platform::reg::EnumStrings(HKEY_LOCAL_MACHINE, kSerialKey).empty());
}

TEST_F(DevSimProgramTest, TrackerAnswersWithTheIdentityGiven) {
  if (ProgramPath().empty()) GTEST_SKIP() << "brelvano-devsim is not built beside the tests";
  ASSERT_TRUE(Spawn({"--model", "VR735", "--buyer", "XY", "--version", "15", "--voice", "1"}));
  const std::string line = ReadLine();
  ASSERT_EQ(line.rfind("port: /dev/pts/", 0), 0u) << line;
  ProgramPort port(line.substr(6, line.find('\n') - 6));
  // Only the prefix of the reply with the model and buyer, and the version field, are checked.
  ASSERT_TRUE(port.Write("AT^$PVRVer;1416\r"));
  const std::string reply = port.ReadUntilEndsWith("\r\n");
  EXPECT_EQ(reply.rfind("$PVR;Ver;VR735_XY_", 0), 0u) << reply;
  EXPECT_NE(reply.find("_15;"), std::string::npos) << reply;
  ASSERT_EQ(::kill(m_pid, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(), 0);
}

TEST_F(DevSimProgramTest, RejectsBadArgumentsAndScripts) {
  if (ProgramPath().empty()) GTEST_SKIP() << "brelvano-devsim is not built beside the tests";
  const std::string badScript = m_dir + "/bad.txt";
  std::ofstream(badScript) << "AT => OK\nno arrow here\n";
  // --help exits 0; an unknown option, a missing argument, an unreadable or bad script, an
  // out-of-range voice and a malformed model each exit with 2.
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{"--help"}, 0},
      {{"--bogus"}, 2},
      {{"--script"}, 2},
      {{"--script", m_dir + "/missing.txt"}, 2},
      {{"--script", badScript}, 2},
      {{"--voice", "2"}, 2},
      {{"--model"}, 2},
      {{"--model", "VR_835"}, 2},
  };
  for (const auto& [args, status] : cases) {
    SCOPED_TRACE(args.back());
    ASSERT_TRUE(Spawn(args));
    EXPECT_EQ(WaitForExit(), status);
    ::close(m_out);
    m_out = -1;
  }
  // None of the rejected runs left a port listed.
  EXPECT_TRUE(platform::reg::EnumStrings(HKEY_LOCAL_MACHINE, kSerialKey).empty());
}

}  // namespace
