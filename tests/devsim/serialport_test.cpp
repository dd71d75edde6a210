// Tests of the layer's serial port against the simulated device on its pseudo-terminal.
#include "platform/serialport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devsim/devsim.h"
#include "platform/registry.h"

namespace serialport_test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using platform::SerialPort;

constexpr int kTimeoutMs = 5000;
constexpr int kChunk = 30000;

// Milliseconds from now until the deadline, with zero once it has passed. The cast truncates, so
// 0.9 ms left also gives 0, and callers treat 0 as time being up.
DWORD MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<DWORD>(left) : 0;
}

// Converts the test's UTF-8 text into the layer's CString, as Open and SetRegistryPath take it.
CString Text(const std::string& s) { return CString::FromUtf8(s); }

// Returns Write's result: the count of bytes written, or -1 when the write fails, as the unplug
// test expects.
int WriteText(SerialPort& port, const std::string& text) {
  return port.Write(reinterpret_cast<const BYTE*>(text.data()), static_cast<int>(text.size()));
}

// One WaitForData and one Read; ok is false when either fails.
struct Chunk {
  bool ok = false;
  std::string bytes;
};
// A fresh kChunk buffer is made on each call. ok is true even when Read returned 0 bytes after the
// wait, so callers looping on it simply try again.
Chunk ReadChunk(SerialPort& port, DWORD gapMs, DWORD waitMs = kTimeoutMs) {
  Chunk chunk;
  if (!port.WaitForData(waitMs)) return chunk;
  std::vector<BYTE> buffer(kChunk);
  const int n = port.Read(buffer.data(), kChunk, gapMs);
  // A negative count is a failed read. The chunk stays not ok and LastError keeps the reason for
  // the caller's message.
  if (n < 0) return chunk;
  chunk.ok = true;
  chunk.bytes.assign(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n));
  return chunk;
}

// Everything read until the bytes end with tail or the deadline passes.
std::string ReadUntilEndsWith(SerialPort& port, const std::string& tail, DWORD gapMs = 60) {
  // One deadline covers the whole loop. Each ReadChunk is given only what is left of it, not a
  // fresh kTimeoutMs.
  const auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
  std::string all;
  // The size test comes first, so compare never gets an offset below zero. For example, tail
  // "OK\r\n" (4 bytes) against 18 bytes read compares from offset 14.
  while (!(all.size() >= tail.size() && all.compare(all.size() - tail.size(), tail.size(), tail) == 0)) {
    const DWORD left = MsLeft(deadline);
    // Stops once time is up instead of starting a wait with no time left.
    if (left == 0) break;
    const Chunk chunk = ReadChunk(port, gapMs, left);
    // A failed wait or read ends the loop. The partial text is returned so the caller's EXPECT
    // shows what did arrive.
    if (!chunk.ok) break;
    all += chunk.bytes;
  }
  return all;
}

// The device's sends of one exchange, timed: the longest pause between two of them. A case that
// needs the device to send its parts within the gap is run again when the machine's load held the
// device longer than half the gap (what arrives within the gap is what the case checks, not how
// fast a loaded machine schedules the device).
class SendPauses {
 public:
  // Called before each attempt. A default time point in m_last means no send yet, so the first
  // send of an exchange records no pause.
  void Begin() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_last = Clock::time_point();
    m_longest = Clock::duration::zero();
    m_ended = false;
  }
  // The time is taken after out.Send returns, so each pause includes the time spent in that send.
  // Runs on the device's thread while the test thread may be waiting in AllWithinHalfTheGap.
  bool Send(devsim::Responder& out, const std::string& bytes) {
    const bool sent = out.Send(bytes);
    std::lock_guard<std::mutex> lock(m_mutex);
    const Clock::time_point now = Clock::now();
    // The first send only sets m_last. Each later send widens m_longest if its distance from the
    // previous one is larger.
    if (m_last != Clock::time_point()) m_longest = std::max(m_longest, now - m_last);
    m_last = now;
    return sent;
  }
  // Notifies under the lock: the waiting test may end, and destroy this, as soon as it is let go.
  void End() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set under the lock, so a wait that begins after End still returns at once through its
    // predicate.
    m_ended = true;
    m_endedSignal.notify_all();
  }
  // Waits until the device has ended the exchange (or the deadline has passed); true when it ended
  // and no pause reached half of gapMs.
  bool AllWithinHalfTheGap(DWORD gapMs, Clock::time_point deadline) {
    // The predicate covers spurious wakeups and an End given before this wait began. It is false
    // only if the deadline passes without End.
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_endedSignal.wait_until(lock, deadline, [&] { return m_ended; })) return false;
    // Strict and in whole milliseconds. With a 60 ms gap the limit is 30 ms, so the 20 ms and 10
    // ms pauses the handlers make pass. With a 5 ms gap, 5/2 truncates to 2 ms.
    return m_longest < std::chrono::milliseconds(gapMs) / 2;
  }

 private:
  // Guards every field below; they are shared by the device's thread (Send, End) and the test's
  // thread (Begin, AllWithinHalfTheGap).
  std::mutex m_mutex;
  std::condition_variable m_endedSignal;
  Clock::time_point m_last;
  Clock::duration m_longest = Clock::duration::zero();
  bool m_ended = false;
};
// How many times a case that needs the device within the gap is tried on a loaded machine.
constexpr int kPacedAttempts = 20;

// Each test gets a directory of its own under the system temp directory, holding its registry
// file, plus a simulator of its own.
class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer.
    // Afterwards it names the directory made.
    std::string pattern = (fs::temp_directory_path() / "serialport-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
    // Points the layer's registry at a file in this test's directory, so settings written here are
    // the test's own.
    platform::SetRegistryPath(Text(m_dir + "/registry.txt"));
  }
  void TearDown() override {
    platform::SetRegistryPath(CString());
    std::error_code ignored;
    // The error_code form keeps a failed removal from throwing out of TearDown.
    fs::remove_all(m_dir, ignored);
  }

  // Starts the simulator and opens its port in the program's line settings.
  void StartAndOpen(SerialPort& port) {
    ASSERT_TRUE(m_sim.Start()) << m_sim.LastError();
    ASSERT_TRUE(port.Open(Text(m_sim.PortName()))) << port.LastError();
    // Only the rate is set. The first test shows the port then reports 8 data bits, no parity, one
    // stop bit and no CTS flow.
    DCB dcb;
    dcb.BaudRate = 115200;
    ASSERT_TRUE(port.SetCommState(dcb)) << port.LastError();
  }

  std::string m_dir;
  devsim::DeviceSimulator m_sim;
};

// Each name form opens a fresh port object. Both must resolve to the same PortPath and give the
// same exchange.
TEST_F(SerialPortTest, ReadsTheScriptedReplyToTheReadyRequestByNameOrPath) {
  // The scripted lines come back each ended with \r\n, as checked at the read below.
  m_sim.AddReply("AT^$PVRRdy", {"$PVR;Rdy;1.0", "OK"});
  ASSERT_TRUE(m_sim.Start()) << m_sim.LastError();
  for (const std::string& name : {m_sim.PortName(), m_sim.PortPath()}) {
    SCOPED_TRACE(name);
    SerialPort port;
    ASSERT_TRUE(port.Open(Text(name))) << port.LastError();
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.PortPath().ToUtf8(), m_sim.PortPath());

    DCB dcb;
    dcb.BaudRate = 115200;
    ASSERT_TRUE(port.SetCommState(dcb)) << port.LastError();
    // Every field is preset to a value other than the one expected, so the checks only pass if
    // GetCommState overwrites each field.
    DCB read;
    read.BaudRate = 1;
    read.ByteSize = 1;
    read.Parity = 9;
    read.StopBits = 9;
    read.fOutxCtsFlow = TRUE;
    ASSERT_TRUE(port.GetCommState(read));
    EXPECT_EQ(read.BaudRate, 115200u);
    EXPECT_EQ(read.ByteSize, 8);
    EXPECT_EQ(read.Parity, NOPARITY);
    EXPECT_EQ(read.StopBits, ONESTOPBIT);
    EXPECT_EQ(read.fOutxCtsFlow, FALSE);

    COMMTIMEOUTS timeouts;
    timeouts.ReadIntervalTimeout = 60;
    ASSERT_TRUE(port.SetCommTimeouts(timeouts));
    COMMTIMEOUTS back;
    ASSERT_TRUE(port.GetCommTimeouts(back));
    EXPECT_EQ(back.ReadIntervalTimeout, 60u);
    EXPECT_TRUE(port.SetupComm(30000, 30000));
    EXPECT_TRUE(port.Purge(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR));

    // Cleared on each pass, so ReceivedLines holds only this pass's line when the second name form
    // is tried.
    m_sim.ClearReceived();
    // 11 bytes: the 10 characters of the request plus the carriage return.
    EXPECT_EQ(WriteText(port, "AT^$PVRRdy\r"), 11);
    EXPECT_EQ(port.LastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(ReadUntilEndsWith(port, "OK\r\n"), "$PVR;Rdy;1.0\r\nOK\r\n");
    // The simulator records the line without its carriage return.
    EXPECT_EQ(m_sim.ReceivedLines(), std::vector<std::string>{"AT^$PVRRdy"});
    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.IsOpen());
    // The closed object reports no path, showing Close dropped the port and not just the
    // descriptor.
    EXPECT_TRUE(port.PortPath().IsEmpty());
  }
}

// A reply in two parts: the gap decides whether one Read takes both.
TEST_F(SerialPortTest, InterCharacterGapDecidesWhereAReadEnds) {
  // With gap 60, the device's 20 ms pause between the parts lies inside the gap, so one Read takes
  // both. With gap 5, the second part waits until the first Read has returned, so it cannot be in
  // that Read.
  struct Case {
    DWORD gapMs;
    bool holdSecondPart;  // sent only after the test's first Read returned
    std::vector<std::string> reads;
  };
  const Case cases[] = {
      {60, false, {"$PVR;one;two\r\n"}},
      {5, true, {"$PVR;one;", "two\r\n"}},
  };
  // Shared by the handler on the device's thread and the test's loop. Each is read or written only
  // under this mutex.
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  bool hold = false;
  SendPauses pauses;
  m_sim.AddHandler([&](const std::string& line, devsim::Responder& out) {
    if (line != "SPLIT") return false;
    pauses.Send(out, "$PVR;one;");
    {
      std::unique_lock<std::mutex> lock(mutex);
      // The predicate for the unheld case is always false, so the device pauses the full 20 ms.
      // That is under the 60 ms gap but still a real pause between the parts.
      if (hold)
        released.wait_for(lock, std::chrono::milliseconds(kTimeoutMs), [&] { return release; });
      else
        released.wait_for(lock, std::chrono::milliseconds(20), [] { return false; });
    }
    pauses.Send(out, "two\r\n");
    // Called only after the second part is sent, so AllWithinHalfTheGap waits for the whole
    // exchange.
    pauses.End();
    return true;
  });
  SerialPort port;
  StartAndOpen(port);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gapMs);
    for (int attempt = 1;; ++attempt) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        // Set before the write, so the handler run that the write triggers sees this case's hold.
        hold = c.holdSecondPart;
        release = false;
      }
      // Begin must come before the write; otherwise a late-running earlier exchange could still be
      // timed into this one.
      pauses.Begin();
      ASSERT_EQ(WriteText(port, "SPLIT\r"), 6);
      std::vector<std::string> reads;
      size_t total = 0;
      size_t expected = 0;
      // 14 bytes in both cases: "$PVR;one;" is 9 and "two\r\n" is 5.
      for (const std::string& r : c.reads) expected += r.size();
      const auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
      // Each Read's bytes are kept as one entry, so the vector shows where each Read ended.
      while (total < expected && MsLeft(deadline) > 0) {
        const Chunk chunk = ReadChunk(port, c.gapMs, MsLeft(deadline));
        ASSERT_TRUE(chunk.ok) << port.LastError();
        reads.push_back(chunk.bytes);
        total += chunk.bytes.size();
        {
          std::lock_guard<std::mutex> lock(mutex);
          // Released after each Read returns. In the held case, this is what lets the device send
          // its second part.
          release = true;
        }
        released.notify_all();
      }
      // A held second part is late on purpose; a part the machine held past the gap is tried again.
      // Either way the device's exchange has ended before the next (or the test's end).
      const bool paced = pauses.AllWithinHalfTheGap(c.gapMs, deadline);
      // A held case is checked at once because its long pause is on purpose. An unheld case is
      // checked only when the device kept its pause under half the gap.
      if (c.holdSecondPart || paced) {
        EXPECT_EQ(reads, c.reads);
        break;
      }
      // A loaded machine gets up to 20 tries; the 20th unpaced attempt fails the test.
      ASSERT_LT(attempt, kPacedAttempts) << "the device never sent both parts within half the gap";
    }
  }
}

TEST_F(SerialPortTest, AReadEndsAsSoonAsTheCallerHasEnough) {
  // The device goes on sending without ever pausing for the gap after its first line.
  SendPauses pauses;
  // One line, then 8 single x bytes about 10 ms apart, then the line end. That makes 20 bytes,
  // none of them after a pause near the 60 ms gap.
  m_sim.AddHandler([&](const std::string& line, devsim::Responder& out) {
    if (line != "TRICKLE") return false;
    pauses.Send(out, "$PVR;one\r\n");
    for (int i = 0; i < 8; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      pauses.Send(out, "x");
    }
    pauses.Send(out, "\r\n");
    pauses.End();
    return true;
  });
  SerialPort port;
  StartAndOpen(port);
  // Checks whether the bytes so far end with \r\n. The count >= 2 test keeps data[count - 2]
  // inside the buffer.
  const SerialPort::EnoughProc lineEnd = [](const BYTE* data, int count) {
    return count >= 2 && data[count - 2] == '\r' && data[count - 1] == '\n';
  };
  struct Case {
    const char* name;
    SerialPort::EnoughProc enough;
    std::vector<std::string> reads;
  };
  const Case cases[] = {
      {"each line as soon as it ends", lineEnd, {"$PVR;one\r\n", "xxxxxxxx\r\n"}},
      {"no test: the gap alone", SerialPort::EnoughProc(), {"$PVR;one\r\nxxxxxxxx\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int attempt = 1;; ++attempt) {
      pauses.Begin();
      ASSERT_EQ(WriteText(port, "TRICKLE\r"), 8);
      std::vector<std::string> reads;
      size_t total = 0;
      const auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
      // 20 is the full reply: 10 bytes of the first line, 8 x bytes and the 2-byte line end.
      while (total < 20 && MsLeft(deadline) > 0) {
        ASSERT_TRUE(port.WaitForData(MsLeft(deadline)));
        std::vector<BYTE> buffer(kChunk);
        const int n = port.Read(buffer.data(), kChunk, 60, c.enough);
        ASSERT_GT(n, 0) << port.LastError();
        reads.emplace_back(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n));
        total += static_cast<size_t>(n);
      }
      // The 60 here must match the gap passed to Read above.
      if (pauses.AllWithinHalfTheGap(60, deadline)) {
        EXPECT_EQ(reads, c.reads);
        break;
      }
      ASSERT_LT(attempt, kPacedAttempts) << "the device never sent its pieces within half the gap";
    }
  }
}

TEST_F(SerialPortTest, ReadTakesAtMostTheAskedCountAndLeavesTheRest) {
  // Letters A to W repeat every 23 bytes; byte 25, for example, is 'C'. A lost or repeated stretch
  // therefore shows in the comparison.
  std::string big(35000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('A' + i % 23);
  m_sim.AddHandler([&](const std::string& line, devsim::Responder& out) {
    if (line != "BIG") return false;
    out.Send(big);
    return true;
  });
  SerialPort port;
  StartAndOpen(port);
  ASSERT_EQ(WriteText(port, "BIG\r"), 4);

  // 16 guard bytes of 0xEE past the asked count catch a Read that writes beyond it.
  std::vector<BYTE> buffer(kChunk + 16, 0xEE);
  std::string all;
  std::vector<int> counts;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
  while (all.size() < big.size() && MsLeft(deadline) > 0) {
    ASSERT_TRUE(port.WaitForData(MsLeft(deadline))) << port.LastError();
    const int n = port.Read(buffer.data(), kChunk, 60);
    ASSERT_GE(n, 0) << port.LastError();
    counts.push_back(n);
    all.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n));
  }
  ASSERT_FALSE(counts.empty());
  // All 35000 bytes are sent in one go, so the first Read fills the 30000 asked and leaves 5000
  // for later reads.
  EXPECT_EQ(counts.front(), kChunk);
  EXPECT_EQ(all, big);
  for (size_t i = kChunk; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << "byte " << i << " past the asked count";
}

TEST_F(SerialPortTest, ReadWithNothingThereReturnsAtOnceAndTheTotalTimeoutEndsAnEndlessGap) {
  SerialPort port;
  StartAndOpen(port);
  BYTE buffer[16];
  // Nothing has been sent yet. Even with an endless gap, Read returns 0 at once and reports
  // success instead of waiting.
  EXPECT_EQ(port.Read(buffer, sizeof buffer, INFINITE), 0);
  EXPECT_EQ(port.LastError(), static_cast<DWORD>(ERROR_SUCCESS));
  // A zero count returns 0. A null buffer or a negative count is refused with -1 and
  // ERROR_INVALID_PARAMETER.
  EXPECT_EQ(port.Read(buffer, 0, 60), 0);
  EXPECT_EQ(port.Read(nullptr, 4, 60), -1);
  EXPECT_EQ(port.LastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(port.Read(buffer, -1, 60), -1);

  // Without a total time-out this read would go on until Wake; the total ends it.
  COMMTIMEOUTS timeouts;
  // A 50 ms total bound on each Read; the other time-outs keep their values as built.
  timeouts.ReadTotalTimeoutConstant = 50;
  ASSERT_TRUE(port.SetCommTimeouts(timeouts));
  ASSERT_TRUE(m_sim.Send("xy"));
  ASSERT_TRUE(port.WaitForData(kTimeoutMs));
  // The two bytes may arrive apart, so the total can end the Read after only the first, giving 1
  // or 2.
  const int n = port.Read(buffer, sizeof buffer, INFINITE);
  EXPECT_GE(n, 1);
  EXPECT_LE(n, 2);
}

TEST_F(SerialPortTest, SecondOpenOfAnOpenPortIsRefusedUntilItIsClosed) {
  SerialPort first;
  StartAndOpen(first);
  // The refusal must hold whether the second opener names the port or gives its full path.
  for (const std::string& name : {m_sim.PortName(), m_sim.PortPath()}) {
    SerialPort second;
    EXPECT_FALSE(second.Open(Text(name))) << name;
    // Held by another opener, not a missing permission: the user can act on the difference.
    EXPECT_EQ(second.LastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << name;
    EXPECT_FALSE(second.IsOpen());
  }
  // The first holder is not disturbed by the refused opens.
  ASSERT_EQ(WriteText(first, "PING\r"), 5);
  // Shows the first opener still writes to the device after the refused opens.
  EXPECT_TRUE(m_sim.WaitForLine([](const std::string& l) { return l == "PING"; }, kTimeoutMs));

  ASSERT_TRUE(first.Close());
  SerialPort second;
  EXPECT_TRUE(second.Open(Text(m_sim.PortName()))) << second.LastError();
  // Reopening through the same object closes the old descriptor first.
  EXPECT_TRUE(second.Open(Text(m_sim.PortName()))) << second.LastError();
  EXPECT_TRUE(second.IsOpen());
}

TEST_F(SerialPortTest, OpenOfWhatIsNoSerialPortFailsWithItsReason) {
  const std::string regular = m_dir + "/plain-file";
  // The temporary stream writes and closes at the end of this statement, so the file is complete
  // before the cases run.
  std::ofstream(regular) << "not a port";
  struct Case {
    std::string name;
    DWORD error;
  };
  const Case cases[] = {
      {"ttyNoSuchPort99", ERROR_FILE_NOT_FOUND},
      {"pts/987654", ERROR_FILE_NOT_FOUND},
      {"/nonexistent/dir/tty", ERROR_FILE_NOT_FOUND},
      {"", ERROR_INVALID_NAME},
      {std::string("tty\0S0", 6), ERROR_INVALID_NAME},
      {"/dev/null", ERROR_NOT_SUPPORTED},
      {regular, ERROR_NOT_SUPPORTED},
      {m_dir, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SerialPort port;
    EXPECT_FALSE(port.Open(Text(c.name)));
    EXPECT_EQ(port.LastError(), c.error);
    EXPECT_FALSE(port.IsOpen());
  }
}

TEST_F(SerialPortTest, NodeGroupNamesTheGroupThatOwnsTheDeviceNode) {
  struct Case {
    std::string name;
    const char* group;
  };
  // A bare name resolves like a port name, so "null" names the same node as "/dev/null". A missing
  // node or an empty name gives an empty group.
  const Case cases[] = {
      {"/dev/null", "root"},
      {"null", "root"},
      {"ttyNoSuchPort99", ""},
      {"/nonexistent/dir/tty", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SerialPort::NodeGroup(Text(c.name)), CString::FromUtf8(c.group));
  }
}

TEST_F(SerialPortTest, EveryCallOnAPortThatIsNotOpenFailsWithInvalidHandle) {
  SerialPort port;
  // The arguments live outside the lambdas, which capture them by reference for both rounds.
  BYTE byte = 'x';
  DCB dcb;
  dcb.BaudRate = 115200;
  COMMTIMEOUTS timeouts;
  DWORD errors = 0;
  COMSTAT stat;
  struct Op {
    const char* name;
    std::function<bool()> call;
  };
  const Op ops[] = {
      {"Close", [&] { return port.Close(); }},
      {"WaitForData", [&] { return port.WaitForData(0); }},
      {"Read", [&] { return port.Read(&byte, 1, 60) >= 0; }},
      {"Write", [&] { return port.Write(&byte, 1) >= 0; }},
      {"Purge", [&] { return port.Purge(PURGE_RXCLEAR); }},
      {"ClearCommError", [&] { return port.ClearCommError(&errors, &stat); }},
      {"SetCommState", [&] { return port.SetCommState(dcb); }},
      {"GetCommState", [&] { return port.GetCommState(dcb); }},
      {"SetCommTimeouts", [&] { return port.SetCommTimeouts(timeouts); }},
      {"SetupComm", [&] { return port.SetupComm(30000, 30000); }},
  };
  // Round 0 runs before any open and round 1 after an open and close. Both rounds must give
  // ERROR_INVALID_HANDLE.
  for (int round = 0; round < 2; ++round) {
    for (const Op& op : ops) {
      SCOPED_TRACE(std::string(op.name) + (round ? " after a close" : " before an open"));
      EXPECT_FALSE(op.call());
      EXPECT_EQ(port.LastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    if (round == 0) {
      StartAndOpen(port);
      ASSERT_TRUE(port.Close());
    }
  }
}

TEST_F(SerialPortTest, LineSettingsOutsideWhatThePortTakesAreRefusedAndChangeNothing) {
  SerialPort port;
  StartAndOpen(port);
  struct Case {
    const char* what;
    DWORD baud;
    BYTE size;
    BYTE parity;
    BYTE stop;
  };
  const Case cases[] = {
      {"rate no driver has", 12345, 8, NOPARITY, ONESTOPBIT},
      {"rate zero", 0, 8, NOPARITY, ONESTOPBIT},
      {"nine data bits", 115200, 9, NOPARITY, ONESTOPBIT},
      {"four data bits", 115200, 4, NOPARITY, ONESTOPBIT},
      {"mark parity", 115200, 8, MARKPARITY, ONESTOPBIT},
      {"parity out of range", 115200, 8, 7, ONESTOPBIT},
      {"one and a half stop bits", 115200, 8, NOPARITY, ONE5STOPBITS},
      // A pseudo-terminal only carries 8 data bits without parity.
      {"seven data bits the terminal drops", 115200, 7, EVENPARITY, ONESTOPBIT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DCB dcb;
    dcb.BaudRate = c.baud;
    dcb.ByteSize = c.size;
    dcb.Parity = c.parity;
    dcb.StopBits = c.stop;
    EXPECT_FALSE(port.SetCommState(dcb));
    EXPECT_EQ(port.LastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // After each refusal the state is read back: the 115200, 8-bit, no-parity setting from
    // StartAndOpen must be unchanged.
    DCB now;
    ASSERT_TRUE(port.GetCommState(now));
    EXPECT_EQ(now.BaudRate, 115200u);
    EXPECT_EQ(now.ByteSize, 8);
    EXPECT_EQ(now.Parity, NOPARITY);
  }
  // A valid change after all the refusals shows the port still accepts settings.
  DCB slow;
  slow.BaudRate = 9600;
  slow.StopBits = TWOSTOPBITS;
  ASSERT_TRUE(port.SetCommState(slow)) << port.LastError();
  DCB now;
  ASSERT_TRUE(port.GetCommState(now));
  EXPECT_EQ(now.BaudRate, 9600u);
  EXPECT_EQ(now.StopBits, TWOSTOPBITS);
}

TEST_F(SerialPortTest, QueueCountsAndPurgeOfReceivedCharacters) {
  SerialPort port;
  StartAndOpen(port);
  ASSERT_TRUE(m_sim.Send("12345"));
  COMSTAT stat;
  // Preset to 99, so the zero checked below must have been written by ClearCommError.
  DWORD errors = 99;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
  // The five bytes may arrive in pieces, so the queue is polled until all five are counted.
  while (MsLeft(deadline) > 0) {
    ASSERT_TRUE(port.WaitForData(MsLeft(deadline)));
    ASSERT_TRUE(port.ClearCommError(&errors, &stat)) << port.LastError();
    if (stat.cbInQue >= 5) break;
  }
  EXPECT_EQ(stat.cbInQue, 5u);
  EXPECT_EQ(stat.cbOutQue, 0u);
  EXPECT_EQ(errors, 0u);
  // Both out-pointers may be null.
  EXPECT_TRUE(port.ClearCommError(nullptr, nullptr));

  // An empty mask, an unknown bit alone, and a known bit with an unknown one are all refused
  // whole.
  for (DWORD bad : {0u, 0x10u, PURGE_RXCLEAR | 0x100u}) {
    EXPECT_FALSE(port.Purge(bad)) << bad;
    EXPECT_EQ(port.LastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  ASSERT_TRUE(port.Purge(PURGE_RXCLEAR));
  ASSERT_TRUE(port.ClearCommError(&errors, &stat));
  EXPECT_EQ(stat.cbInQue, 0u);
  BYTE buffer[8];
  // With the receive queue purged, a Read with a 0 gap finds nothing and returns 0.
  EXPECT_EQ(port.Read(buffer, sizeof buffer, 0), 0);
}

// A wait on another thread is released by a wake, an open of the port again and a close; the port's
// other calls made meanwhile (the device silent) return, as the wait holds nothing they need.
TEST_F(SerialPortTest, WakeCloseAndOpenReleaseAWaitOnAnotherThread) {
  // QUIET is taken without an answer, so the device stays silent while the other thread waits.
  m_sim.AddHandler([](const std::string& line, devsim::Responder&) { return line == "QUIET"; });
  SerialPort port;
  StartAndOpen(port);

  // A wake given while nothing waits is kept for the next wait, and for that one only.
  port.Wake();
  EXPECT_FALSE(port.WaitForData(kTimeoutMs));
  EXPECT_EQ(port.LastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  // The 1 ms wait times out, showing the early wake was used up by the first wait.
  EXPECT_FALSE(port.WaitForData(1));
  EXPECT_EQ(port.LastError(), static_cast<DWORD>(ERROR_TIMEOUT));

  struct Case {
    const char* what;
    std::function<void()> release;
    bool openAfter;
  };
  const Case cases[] = {
      {"Wake", [&] { port.Wake(); }, true},
      {"Open again", [&] { EXPECT_TRUE(port.Open(Text(m_sim.PortName()))) << port.LastError(); }, true},
      {"Close", [&] { EXPECT_TRUE(port.Close()); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set just before WaitForData starts, so the release may come before the wait begins. A Wake
    // given then is kept for the next wait, as shown above.
    std::atomic<bool> waiting{false};
    bool result = true;
    DWORD error = 0;
    std::thread reader([&] {
      waiting = true;
      // Long enough that a release that does not work shows as ERROR_TIMEOUT.
      result = port.WaitForData(4 * kTimeoutMs);
      error = port.LastError();
    });
    const auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (!waiting && MsLeft(deadline) > 0) std::this_thread::yield();
    // These calls are made while the reader waits; each must return without the wait being
    // released.
    EXPECT_EQ(WriteText(port, "QUIET\r"), 6);
    COMSTAT stat;
    EXPECT_TRUE(port.ClearCommError(nullptr, &stat));
    EXPECT_TRUE(port.Purge(PURGE_TXCLEAR));
    EXPECT_TRUE(port.SetCommTimeouts(COMMTIMEOUTS()));
    c.release();
    // Joined before result and error are read, since the reader thread writes them.
    reader.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    EXPECT_EQ(port.IsOpen(), c.openAfter);
  }
}

TEST_F(SerialPortTest, UnpluggedDeviceIsReportedByEveryCallUntilClosed) {
  struct Case {
    const char* what;
    bool waitingWhenUnplugged;
  };
  const Case cases[] = {{"idle port", false}, {"thread waiting", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SerialPort port;
    StartAndOpen(port);
    const std::string name = m_sim.PortName();
    bool waitResult = true;
    DWORD waitError = 0;
    // Only started in the waiting case. In the idle case it stays empty and is never joined.
    std::thread waiter;
    if (c.waitingWhenUnplugged) {
      waiter = std::thread([&] {
        waitResult = port.WaitForData(4 * kTimeoutMs);
        waitError = port.LastError();
      });
    }
    // The waiting thread, if any, must be released by the unplug itself, with
    // ERROR_DEVICE_NOT_CONNECTED.
    m_sim.Unplug();
    if (waiter.joinable()) {
      waiter.join();
      EXPECT_FALSE(waitResult);
      EXPECT_EQ(waitError, static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    }

    EXPECT_FALSE(port.WaitForData(kTimeoutMs));
    EXPECT_EQ(port.LastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    BYTE buffer[16];
    EXPECT_EQ(port.Read(buffer, sizeof buffer, 60), -1);
    EXPECT_EQ(port.LastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(WriteText(port, "AT^$PVRRdy\r"), -1);
    EXPECT_EQ(port.LastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    COMSTAT stat;
    EXPECT_FALSE(port.ClearCommError(nullptr, &stat));
    EXPECT_EQ(port.LastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    // After the unplug the object still counts as open, and every call reports the lost device
    // until Close.
    EXPECT_TRUE(port.IsOpen());
    EXPECT_TRUE(port.Close());
    // The device node is gone after the unplug, so opening by the old name finds nothing.
    EXPECT_FALSE(port.Open(Text(name)));
    EXPECT_EQ(port.LastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  }
}

TEST_F(SerialPortTest, DeviceGoingAwayInTheMiddleOfAReadKeepsWhatArrived) {
  m_sim.AddHandler([&](const std::string& line, devsim::Responder& out) {
    if (line != "BYE") return false;
    // Sends its last bytes and then unplugs from the device's thread, while the test may be in the
    // middle of a Read.
    out.Send("last words");
    m_sim.Unplug();
    return true;
  });
  SerialPort port;
  StartAndOpen(port);
  ASSERT_EQ(WriteText(port, "BYE\r"), 4);
  // The hang-up may discard what was not read yet, as with a real device; what was read is kept.
  std::string got;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
  while (MsLeft(deadline) > 0) {
    if (!port.WaitForData(MsLeft(deadline))) break;
    BYTE buffer[64];
    // With an endless gap, only the hang-up ends this Read.
    const int n = port.Read(buffer, sizeof buffer, INFINITE);
    if (n < 0) break;
    got.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
  }
  EXPECT_EQ(port.LastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
  // got must be a prefix of the sent text, which includes the empty string when the hang-up
  // discarded everything.
  EXPECT_EQ(got, std::string("last words").substr(0, got.size()));
}

}  // namespace
