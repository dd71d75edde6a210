// The serial port object with its threads against the simulated device: requests through the bridge,
// statuses and received data at the owner's message map, unplugging, reopening, and clean stops.
#include "object/rs232/rs232object.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../platform/qt_app.h"
#include "../platform/wait_util.h"
#include "devsim/devsim.h"
#include "platform/geometry.h"
#include "platform/portenum.h"
#include "platform/registry.h"
#include "session/replyunits.h"

namespace rs232object_test {

constexpr DWORD kTimeoutMs = 10000;

// The owner window: records every status it is sent, copying what is valid only during the call.
class OwnerWnd : public CWnd {
 public:
  struct Record {
    int code;
    std::string data;          // SERIAL_ST_DATA: the bytes
    bool terminated = false;   // SERIAL_ST_DATA: a zero byte follows them
    std::vector<std::string> ports;  // SERIAL_ST_PORT_LIST
    const void* status = nullptr;    // the record the status came in
  };
  std::vector<Record> records;

  LRESULT OnNotify(WPARAM, LPARAM lParam) {
    const SerialStatus* status = reinterpret_cast<const SerialStatus*>(lParam);
    Record record{status->nCode, {}, false, {}, status};
    if (status->nCode == SERIAL_ST_DATA && status->pData != nullptr) {
      const char* bytes = static_cast<const char*>(status->pData);
      record.data.assign(bytes, static_cast<size_t>(status->nCount));
      record.terminated = bytes[status->nCount] == '\0';
    }
    if (status->nCode == SERIAL_ST_PORT_LIST && status->pData != nullptr) {
      const auto* ports = static_cast<const CArray<tagRS232_PortDef>*>(status->pData);
      for (INT_PTR i = 0; i < ports->GetSize(); ++i) record.ports.push_back(ports->GetAt(i).strPort.ToUtf8());
    }
    records.push_back(record);
    return 0;
  }
  std::vector<int> Codes(int from = 0) const {
    std::vector<int> codes;
    for (size_t i = static_cast<size_t>(from); i < records.size(); ++i)
      if (records[i].code != SERIAL_ST_PORT_LIST && records[i].code != SERIAL_ST_NO_PORT)
        codes.push_back(records[i].code);
    return codes;
  }
  std::string AllData() const {
    std::string all;
    for (const Record& r : records)
      if (r.code == SERIAL_ST_DATA) all += r.data;
    return all;
  }
  // What AllData().size() gives, without joining the data (waits ask it at every pump).
  size_t DataSize() const {
    size_t n = 0;
    for (const Record& r : records)
      if (r.code == SERIAL_ST_DATA) n += r.data.size();
    return n;
  }
  int Count(int code) const {
    int n = 0;
    for (const Record& r : records) n += r.code == code ? 1 : 0;
    return n;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(OwnerWnd, CWnd)
  ON_MESSAGE(WM_SERIAL_NOTIFY, &OwnerWnd::OnNotify)
END_MESSAGE_MAP()

class RS232ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::EnsureApp();
    std::string pattern = (std::filesystem::temp_directory_path() / "rs232obj-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
    platform::SetRegistryPath(CString::FromUtf8(m_dir + "/registry.txt"));
    platform::SetTtyDeviceLister([] { return std::vector<platform::TtyDeviceFacts>{}; });
    ASSERT_TRUE(sim.Start()) << sim.LastError();
    sim.AddReply("AT^TEST", {"OK"});
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
    bridge.Create(&owner);
    ASSERT_EQ(bridge.GetObjectCount(), 1);
    ASSERT_EQ(bridge.GetThreadSlotCount(), 2);
    bridge.StartAllThreads();
  }
  void TearDown() override {
    bridge.StopAllThreads();
    for (int i = 0; i < bridge.GetThreadSlotCount(); ++i)
      EXPECT_EQ(bridge.GetThreadSlot(i).pThread, nullptr) << "thread " << i << " did not end";
    bridge.CloseObjects();
    owner.DestroyWindow();
    sim.Stop();
    platform::SetTtyDeviceLister({});
    platform::SetRegistryPath(CString());
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }

  LRESULT Request(int code, WPARAM flavour = 0, void* data = nullptr, int count = 0) {
    SerialRequest request;
    request.nCode = code;
    request.nCount = count;
    request.pData = data;
    return bridge.SendToObject(WM_SERIAL_REQUEST, flavour, reinterpret_cast<LPARAM>(&request), SEND_MODE_SEND);
  }
  LRESULT Open(const std::string& port, int baud = 115200) {
    tagRS232_PortDef def;
    def.strPort = CString::FromUtf8(port);
    def.nParam = baud;
    return Request(SERIAL_REQ_OPEN, 0, &def);
  }
  LRESULT Write(const CString& text) {
    CString copy = text;
    return Request(SERIAL_REQ_WRITE, 0, &copy);
  }
  bool Pump(const std::function<bool()>& cond) { return platform::PumpUntil(cond, kTimeoutMs); }
  bool ExchangeWorks() {
    const size_t before = owner.AllData().size();
    if (Write(L"AT^TEST\r") != 8) return false;
    return Pump([&] { return owner.AllData().size() >= before + 4; }) &&
           owner.AllData().substr(before) == "OK\r\n";
  }

  std::string m_dir;
  devsim::DeviceSimulator sim;
  OwnerWnd owner;
  CBridge bridge;
};

TEST_F(RS232ObjectTest, OpenWriteAndReceiveTheReply) {
  const size_t first = owner.records.size();
  ASSERT_EQ(Open(sim.PortPath()), 1);
  EXPECT_EQ(owner.Codes(static_cast<int>(first)), (std::vector<int>{SERIAL_ST_OPENED, SERIAL_ST_READY}))
      << "both statuses arrive before the request returns";
  ASSERT_TRUE(ExchangeWorks());
  const auto& last = owner.records.back();
  EXPECT_EQ(last.code, SERIAL_ST_DATA);
  EXPECT_TRUE(last.terminated);
  EXPECT_TRUE(sim.WaitForLine([](const std::string& l) { return l == "AT^TEST"; }, kTimeoutMs));
}

TEST_F(RS232ObjectTest, TextReachesTheDeviceAsSingleByteText) {
  ASSERT_EQ(Open(sim.PortName()), 1);
  struct Case {
    WPARAM flavour;
    const wchar_t* text;
    std::string bytes;
  } cases[] = {
      {0, L"AT$X\r", "AT$X\r"},
      {1, L"ABC", "ABC\r"},                                  // the carriage return is added
      {0, L"\xD55C\r", std::string("\xC7\xD1\r")},           // Korean in the ANSI code page
      {1, L"\xD55C" L"1", std::string("\xC7\xD1" "1\r")},
      {1, L"", "\r"},
  };
  for (const Case& c : cases) {
    sim.ClearReceived();
    const CString text(c.text);
    LRESULT written;
    if (c.flavour == 1) {
      const int n = text.GetLength();
      wchar_t* buffer = new wchar_t[static_cast<size_t>(n) + 1];
      for (int i = 0; i < n; ++i) buffer[i] = text[i];
      written = Request(SERIAL_REQ_WRITE, 1, buffer, n);  // the object frees it
    } else {
      written = Write(text);
    }
    EXPECT_EQ(written, static_cast<LRESULT>(c.bytes.size())) << text.ToUtf8();
    EXPECT_TRUE(sim.WaitForBytes([&](const std::string& b) { return b == c.bytes; }, kTimeoutMs))
        << text.ToUtf8() << " gave " << sim.ReceivedBytes();
  }
}

TEST_F(RS232ObjectTest, SendTextRecordWritesOnlyKindOne) {
  ASSERT_EQ(Open(sim.PortPath()), 1);
  const CString ignored = L"IGNORED\r";
  const CString sent = L"AT$Y\r";
  SerialTextRecord other{0, 0, &ignored};
  SerialTextRecord text{1, 0, &sent};
  SerialTextRecord empty{1, 0, nullptr};
  for (SerialTextRecord* record : {&other, &empty, &text})
    EXPECT_EQ(bridge.SendToObject(WM_SERIAL_SEND_TEXT, 0, reinterpret_cast<LPARAM>(record), SEND_MODE_SEND), 0);
  // Writes are synchronous: once the last one is seen, the earlier ones would have been too.
  EXPECT_TRUE(sim.WaitForBytes([](const std::string& b) { return b == "AT$Y\r"; }, kTimeoutMs))
      << sim.ReceivedBytes();
}

CSerialCom* ComOf(CBridge& bridge) {
  for (int i = 0; i < bridge.GetObjectCount(); ++i)
    if (auto* object = dynamic_cast<CRS232_Object*>(bridge.GetObject(i))) return &object->Com();
  return nullptr;
}

TEST_F(RS232ObjectTest, ReplySplitWithinTheCharacterGapIsOneDelivery) {
  sim.AddHandler([](const std::string& line, devsim::Responder& out) {
    if (line != "SPLIT") return false;
    out.Send("PART1,");
    // The device pauses inside its reply, well within the 60 ms gap.
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    out.Send("PART2\r\n");
    return true;
  });
  ASSERT_EQ(Open(sim.PortPath()), 1);
  const int before = owner.Count(SERIAL_ST_DATA);
  ASSERT_EQ(Write(L"SPLIT\r"), 6);
  ASSERT_TRUE(Pump([&] { return owner.AllData().find("PART2\r\n") != std::string::npos; }));
  EXPECT_EQ(owner.Count(SERIAL_ST_DATA), before + 1);
  EXPECT_EQ(owner.records.back().data, "PART1,PART2\r\n");
}

TEST_F(RS232ObjectTest, ReplyWithAPauseBeyondTheCharacterGapIsTwoDeliveries) {
  std::atomic<bool> firstDelivered{false};
  sim.AddHandler([&](const std::string& line, devsim::Responder& out) {
    if (line != "SLOW") return false;
    out.Send("FIRST,");
    // The device pauses inside its reply until the gap has ended the read that holds its start
    // (however slowly a busy machine runs the read thread).
    testutil::WaitUntil([&] { return firstDelivered.load(); }, kTimeoutMs);
    out.Send("SECOND\r\n");
    return true;
  });
  ASSERT_EQ(Open(sim.PortPath()), 1);
  CSerialCom* com = ComOf(bridge);
  ASSERT_NE(com, nullptr);
  const size_t before = owner.records.size();
  ASSERT_EQ(Write(L"SLOW\r"), 5);
  // The start, without its line end, is handed over on its own: it waits for this thread.
  EXPECT_TRUE(testutil::WaitUntil([&] { return com->DeliveryWaiting(); }, kTimeoutMs));
  firstDelivered = true;
  ASSERT_TRUE(Pump([&] { return owner.AllData().find("SECOND\r\n") != std::string::npos; }));
  std::vector<std::string> deliveries;
  for (size_t i = before; i < owner.records.size(); ++i)
    if (owner.records[i].code == SERIAL_ST_DATA) deliveries.push_back(owner.records[i].data);
  EXPECT_EQ(deliveries, (std::vector<std::string>{"FIRST,", "SECOND\r\n"}));
}

// A packet of the definition download: STX, length, flag, payload, XOR of the payload, ETX.
std::string Packet(const std::string& payload, bool last) {
  std::string p = "\x02";
  p += static_cast<char>(payload.size() >> 8);
  p += static_cast<char>(payload.size() & 0xFF);
  p += static_cast<char>(last ? 0x81 : 0x80);
  char x = 0;
  for (char c : payload) x = static_cast<char>(x ^ c);
  return p + payload + x + "\x03";
}

TEST_F(RS232ObjectTest, WholeRepliesAreDeliveredWithoutWaitingForTheCharacterGap) {
  struct Row {
    const char* name;
    std::vector<std::string> pieces;     // written with a pause shorter than the gap between them
    std::vector<std::string> delivered;  // the deliveries expected
  };
  // Whole pieces are written far enough apart for the reader to hand over the first before the
  // next comes; the pieces of one unit close together, well within the gap even on a busy machine.
  auto pauseAfter = [](const std::string& piece) {
    return replyunits::EndsWithWholeUnit(reinterpret_cast<const BYTE*>(piece.data()), static_cast<int>(piece.size()))
               ? 30
               : 5;
  };
  // A payload with line ends of its own and bytes that look like STX and ETX.
  const std::string payload = std::string("<grp id=\"1\">\r\n\x02\x03\r\n", 18) + std::string(500, 'x');
  const std::string frame = "\x02$PVR;JsonPk;1;78;x\r\n\x03";
  const Row rows[] = {
      {"two lines", {"$PVR;One;Res\r\n", "$PVR;Two;Res\r\n"}, {"$PVR;One;Res\r\n", "$PVR;Two;Res\r\n"}},
      {"two lines in one piece, then a line", {"A;1\r\nB;2\r\n", "C;3\r\n"}, {"A;1\r\nB;2\r\n", "C;3\r\n"}},
      {"a packet, then a line", {Packet(payload, false), "System Start\r\n"},
       {Packet(payload, false), "System Start\r\n"}},
      {"an echo and a packet, then a packet", {"$ReqXmlPk\r" + Packet("ab", false), Packet("cd", true)},
       {"$ReqXmlPk\r" + Packet("ab", false), Packet("cd", true)}},
      {"two frames", {frame, frame}, {frame, frame}},
      {"a line cut inside", {"PART1,", "PART2\r\n"}, {"PART1,PART2\r\n"}},
      {"a line cut between CR and LF", {"PART1\r", "\n"}, {"PART1\r\n"}},
      {"a packet cut inside", {Packet(payload, true).substr(0, 9), Packet(payload, true).substr(9)},
       {Packet(payload, true)}},
      {"a frame cut inside", {frame.substr(0, 3), frame.substr(3)}, {frame}},
      // Noise: a packet header whose length no packet has costs only itself, and the gap ends a
      // delivery that ends in noise.
      {"a packet header of a length no packet has, and a line", {"\x02\xEA\x60\x81$T;Res;GEN;web\r\n"},
       {"\x02\xEA\x60\x81$T;Res;GEN;web\r\n"}},
      {"ETX and 0xFF bytes around a line", {"\x03\xFF" "A;1\r\n\xFF"}, {"\x03\xFF" "A;1\r\n\xFF"}},
  };
  auto* serial = dynamic_cast<CRS232_Object*>(bridge.GetObject(0));
  ASSERT_NE(serial, nullptr);
  serial->Com().SetFrameEnd(&replyunits::EndsWithWholeUnit);
  const Row* current = nullptr;
  sim.AddHandler([&](const std::string& line, devsim::Responder& out) {
    if (line != "PIECES" || current == nullptr) return false;
    for (size_t i = 0; i < current->pieces.size(); ++i) {
      // The device pauses between the pieces, within the 60 ms gap.
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseAfter(current->pieces[i - 1])));
      out.Send(current->pieces[i]);
    }
    return true;
  });
  ASSERT_EQ(Open(sim.PortPath()), 1);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string all;
    for (const std::string& d : row.delivered) all += d;
    const size_t before = owner.records.size();
    const size_t dataBefore = owner.AllData().size();
    current = &row;
    ASSERT_EQ(Write(L"PIECES\r"), 7);
    ASSERT_TRUE(Pump([&] { return owner.AllData().size() >= dataBefore + all.size(); }));
    std::vector<std::string> deliveries;
    for (size_t i = before; i < owner.records.size(); ++i)
      if (owner.records[i].code == SERIAL_ST_DATA) deliveries.push_back(owner.records[i].data);
    EXPECT_EQ(deliveries, row.delivered);
  }
}

TEST_F(RS232ObjectTest, LargeRepliesArriveCompleteAndInOrder) {
  std::string big;
  for (int i = 0; big.size() < 70000; ++i) big += std::to_string(i) + ";";
  big += "\r\n";
  sim.AddHandler([big](const std::string& line, devsim::Responder& out) {
    if (line != "DUMP") return false;
    out.Send(big);
    return true;
  });
  ASSERT_EQ(Open(sim.PortPath()), 1);
  const size_t before = owner.DataSize();
  ASSERT_EQ(Write(L"DUMP\r"), 5);
  // A generous deadline: on a loaded machine the reader's deliveries come slowly.
  ASSERT_TRUE(platform::PumpUntil([&] { return owner.DataSize() >= before + big.size(); }, 6 * kTimeoutMs));
  EXPECT_EQ(owner.AllData().substr(before), big);
}

TEST_F(RS232ObjectTest, UnpluggedDeviceIsReportedAndWritesFail) {
  ASSERT_EQ(Open(sim.PortPath()), 1);
  ASSERT_TRUE(ExchangeWorks());
  sim.Unplug();
  ASSERT_TRUE(Pump([&] { return owner.Count(SERIAL_ST_DEVICE_LOST) > 0; }));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Write(L"AT^TEST\r"), 0);
  EXPECT_EQ(owner.Count(SERIAL_ST_DEVICE_LOST), 1) << "reported once";
  // The read thread reports the loss in a record of its own: the record of the open and close
  // statuses, which the GUI thread fills meanwhile, is not written from there.
  const void* lostRecord = nullptr;
  const void* openRecord = nullptr;
  for (const OwnerWnd::Record& r : owner.records) {
    if (r.code == SERIAL_ST_DEVICE_LOST) lostRecord = r.status;
    if (r.code == SERIAL_ST_READY) openRecord = r.status;
  }
  ASSERT_NE(openRecord, nullptr);
  EXPECT_NE(lostRecord, openRecord);
  EXPECT_EQ(static_cast<const SerialStatus*>(openRecord)->nCode, SERIAL_ST_READY);
  const size_t before = owner.records.size();
  EXPECT_NE(Request(SERIAL_REQ_CLOSE), -1);
  EXPECT_EQ(owner.Codes(static_cast<int>(before)), std::vector<int>{SERIAL_ST_CLOSED});
  // A device plugged in again is used as before.
  ASSERT_TRUE(sim.Start()) << sim.LastError();
  sim.AddReply("AT^TEST", {"OK"});
  ASSERT_EQ(Open(sim.PortPath()), 1);
  EXPECT_TRUE(ExchangeWorks());
}

TEST_F(RS232ObjectTest, CloseThenReopen) {
  ASSERT_EQ(Open(sim.PortPath()), 1);
  size_t mark = owner.records.size();
  Request(SERIAL_REQ_CLOSE);
  EXPECT_EQ(owner.Codes(static_cast<int>(mark)), std::vector<int>{SERIAL_ST_CLOSED});
  EXPECT_EQ(Write(L"AT^TEST\r"), 0) << "no port";
  mark = owner.records.size();
  Request(SERIAL_REQ_CLOSE);
  EXPECT_EQ(owner.Codes(static_cast<int>(mark)), std::vector<int>{SERIAL_ST_NOT_OPEN});
  for (int round = 0; round < 2; ++round) {
    mark = owner.records.size();
    ASSERT_EQ(Open(sim.PortPath()), 1) << round;
    EXPECT_EQ(owner.Codes(static_cast<int>(mark)), (std::vector<int>{SERIAL_ST_OPENED, SERIAL_ST_READY}));
    EXPECT_TRUE(ExchangeWorks()) << round;
    Request(SERIAL_REQ_CLOSE);
  }
}

TEST_F(RS232ObjectTest, FailedOpensReportOnlyTheFailure) {
  struct Case {
    std::string port;
    int baud;
  } cases[] = {
      {m_dir + "/no-such-port", 115200},
      {"", 115200},
      {sim.PortPath(), 12345},  // a rate the port refuses
      {sim.PortPath(), 0},
      {"\\\\.\\no-such-port", 115200},
  };
  for (const Case& c : cases) {
    const size_t mark = owner.records.size();
    EXPECT_EQ(Open(c.port, c.baud), 0) << c.port << " " << c.baud;
    EXPECT_EQ(owner.Codes(static_cast<int>(mark)), std::vector<int>{SERIAL_ST_OPEN_FAILED}) << c.port;
  }
  const size_t mark = owner.records.size();
  Request(SERIAL_REQ_CLOSE);
  EXPECT_EQ(owner.Codes(static_cast<int>(mark)), std::vector<int>{SERIAL_ST_NOT_OPEN})
      << "a port that refused its settings is not left open";
  ASSERT_EQ(Open(sim.PortPath()), 1);
  EXPECT_TRUE(ExchangeWorks());
  // Requests without a record, of unknown codes, or with no data change nothing.
  EXPECT_EQ(bridge.SendToObject(WM_SERIAL_REQUEST, 0, 0, SEND_MODE_SEND), 0);
  EXPECT_EQ(Request(99), 0);
  EXPECT_EQ(Request(SERIAL_REQ_WRITE, 0, nullptr), 0);
  EXPECT_TRUE(ExchangeWorks());
}

TEST_F(RS232ObjectTest, DeviceCheckReportsThePortList) {
  ASSERT_TRUE(Pump([&] { return owner.Count(SERIAL_ST_PORT_LIST) > 0; }));
  bool found = false;
  for (const auto& r : owner.records)
    for (const std::string& p : r.ports) found = found || p == sim.PortName();
  EXPECT_TRUE(found) << "the simulator's port is listed";
  EXPECT_EQ(owner.Count(SERIAL_ST_NO_PORT), 0);
}

TEST_F(RS232ObjectTest, ThreadsStopWhileDataIsFlowing) {
  ASSERT_EQ(Open(sim.PortPath()), 1);
  std::atomic<bool> stop{false};
  std::thread talker([&] {
    while (!stop && sim.Send(std::string(500, 'x'))) {
    }
  });
  ASSERT_TRUE(Pump([&] { return owner.Count(SERIAL_ST_DATA) > 0; }));
  bridge.StopAllThreads();
  for (int i = 0; i < bridge.GetThreadSlotCount(); ++i) EXPECT_EQ(bridge.GetThreadSlot(i).pThread, nullptr) << i;
  stop = true;
  sim.Stop();
  talker.join();
  // The port was closed by the stop; a close request finds none.
  const size_t mark = owner.records.size();
  Request(SERIAL_REQ_CLOSE);
  EXPECT_EQ(owner.Codes(static_cast<int>(mark)), std::vector<int>{SERIAL_ST_NOT_OPEN});
}

// Each thread's stop ends whatever the device does: a reader waiting on a silent device, or on one
// unplugged under it; the port is closed by the stop, and the threads start again for the next.
TEST_F(RS232ObjectTest, ThreadsStopWithASilentOrUnpluggedDevice) {
  struct Row {
    const char* name;
    bool unplug;
  };
  const Row rows[] = {{"a silent device", false}, {"an unplugged device", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(Open(sim.PortPath()), 1);
    ASSERT_TRUE(ExchangeWorks());
    if (row.unplug) {
      sim.Unplug();
      ASSERT_TRUE(Pump([&] { return owner.Count(SERIAL_ST_DEVICE_LOST) > 0; }));
    }
    bridge.StopAllThreads();
    for (int i = 0; i < bridge.GetThreadSlotCount(); ++i) EXPECT_EQ(bridge.GetThreadSlot(i).pThread, nullptr) << i;
    const size_t mark = owner.records.size();
    Request(SERIAL_REQ_CLOSE);
    EXPECT_EQ(owner.Codes(static_cast<int>(mark)), std::vector<int>{SERIAL_ST_NOT_OPEN});
    bridge.StartAllThreads();
    if (row.unplug) {
      ASSERT_TRUE(sim.Start()) << sim.LastError();
      sim.AddReply("AT^TEST", {"OK"});
    }
  }
}

// A close of the port handled while the owner waits for the read thread to end (a session ending
// after an unplug, as the window closes) does not put the thread back to sleep: every stop ends.
TEST_F(RS232ObjectTest, AClosePendingWhileTheThreadsStopLetsThemEnd) {
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(Open(sim.PortPath()), 1);
    std::atomic<bool> stopped{false};
    std::atomic<bool> closerEnded{false};
    std::thread closer([&] {
      while (!stopped) {
        SerialRequest request;
        request.nCode = SERIAL_REQ_CLOSE;
        bridge.SendToObject(WM_SERIAL_REQUEST, 0, reinterpret_cast<LPARAM>(&request), SEND_MODE_SEND);
      }
      closerEnded = true;
    });
    bridge.StopAllThreads();
    stopped = true;
    EXPECT_TRUE(Pump([&] { return closerEnded.load(); }));
    closer.join();
    for (int i = 0; i < bridge.GetThreadSlotCount(); ++i) ASSERT_EQ(bridge.GetThreadSlot(i).pThread, nullptr) << i;
    bridge.StartAllThreads();
  }
}

// The read thread is seen handing its bytes over: idle it holds nothing; an answer it has read
// waits for the owner's thread (which does not handle messages here); once handled, nothing waits.
TEST_F(RS232ObjectTest, TheReadThreadIsSeenHandingItsBytesToTheOwner) {
  ASSERT_EQ(Open(sim.PortPath()), 1);
  CSerialCom* com = ComOf(bridge);
  ASSERT_NE(com, nullptr);
  EXPECT_TRUE(com->HandedOver()) << "idle";
  EXPECT_FALSE(com->DeliveryWaiting()) << "idle";
  const size_t before = owner.DataSize();
  ASSERT_EQ(Write(L"AT^TEST\r"), 8);
  EXPECT_TRUE(testutil::WaitUntil([&] { return com->DeliveryWaiting(); }, kTimeoutMs)) << "the answer waits for the owner";
  EXPECT_TRUE(com->HandedOver());
  EXPECT_EQ(owner.DataSize(), before) << "not handled yet";
  ASSERT_TRUE(Pump([&] { return owner.DataSize() >= before + 4; }));
  EXPECT_TRUE(testutil::WaitUntil([&] { return !com->DeliveryWaiting() && com->HandedOver(); }, kTimeoutMs));
}

// An answer the read thread has begun to gather while the write of its command was still going
// (here a long command the device answers after its first line) is delivered whole.
TEST_F(RS232ObjectTest, AnAnswerReadWhileItsCommandIsStillBeingWrittenIsKept) {
  const std::string answer(40000, 'a');  // more than one read of the thread takes
  std::atomic<bool> trickle{false};
  std::atomic<bool> written{false};
  std::thread trickler;
  sim.AddHandler([&](const std::string& line, devsim::Responder& out) {
    if (line != "GO") return false;
    out.Send(answer);
    // Until the program has read all of it (its read thread then reads on, as the device goes on
    // sending within the character gap), the rest of the command waits: the device reads nothing.
    testutil::WaitUntil([&] { return sim.TakenByProgram(); }, static_cast<int>(kTimeoutMs));
    trickler = std::thread([&] {
      while (!written && sim.Send("b")) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      sim.Send("\r\n");
    });
    trickle = true;
    return true;
  });
  ASSERT_EQ(Open(sim.PortPath()), 1);
  // The first line, then more than the terminal holds, so that the write lasts until the device
  // has answered.
  CString command = L"GO\r" + CString(std::wstring(1 << 20, L'x').c_str()) + L"\r";
  const LRESULT sent = Write(command);
  written = true;
  ASSERT_TRUE(trickle.load()) << "the device answered";
  const bool ended = Pump([&] { return owner.AllData().find("\r\n") != std::string::npos; });
  trickler.join();
  ASSERT_TRUE(ended);
  EXPECT_EQ(sent, static_cast<LRESULT>(command.GetLength()));
  const std::string got = owner.AllData();
  EXPECT_EQ(got.substr(0, answer.size()), answer) << "received " << got.size() << " bytes";
}

// A write at any moment of a delivery loses nothing the device sent: the read thread holds a whole
// line and reads on into the next one (its first bytes there, its rest behind the command) when a
// command goes out; every line reaches the owner whole, once and in order.
TEST_F(RS232ObjectTest, AWriteWhileTheReadThreadHoldsLinesLosesNone) {
  struct Row {
    const char* name;
    std::string held;  // the read on which the command goes out (what the thread holds then)
  };
  const Row rows[] = {
      {"behind a whole line, in the next one", "A;1\r\nB;"},
      {"behind a whole line, before the next one", "A;1\r\n"},
  };
  CSerialCom* com = ComOf(bridge);
  ASSERT_NE(com, nullptr);
  const Row* current = nullptr;
  std::atomic<bool> lineHeld{false}, nextSent{false}, writeAsked{false}, written{false};
  com->SetFrameEnd([&](const BYTE* data, int count) {
    const std::string bytes(reinterpret_cast<const char*>(data), static_cast<size_t>(count));
    if (bytes == "A;1\r\n") {
      // The next line's first bytes reach the port before this read ends: the thread reads on.
      lineHeld = true;
      testutil::WaitUntil([&] { return nextSent && !sim.TakenByProgram(); }, kTimeoutMs);
    }
    if (bytes == current->held) {
      writeAsked = true;
      testutil::WaitUntil([&] { return written.load(); }, kTimeoutMs);
    }
    return replyunits::EndsWithWholeUnit(data, count);
  });
  sim.AddHandler([&](const std::string& line, devsim::Responder& out) {
    if (line == "GO") {
      out.Send("A;1\r\n");
      testutil::WaitUntil([&] { return lineHeld.load(); }, kTimeoutMs);
      out.Send("B;");
      nextSent = true;
      return true;
    }
    if (line != "CMD") return false;
    out.Send("2\r\n");
    return true;
  });
  ASSERT_EQ(Open(sim.PortPath()), 1);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    lineHeld = nextSent = writeAsked = written = false;
    current = &row;
    const size_t before = owner.AllData().size();
    ASSERT_EQ(Write(L"GO\r"), 3);
    ASSERT_TRUE(testutil::WaitUntil([&] { return writeAsked.load(); }, kTimeoutMs));
    EXPECT_EQ(Write(L"CMD\r"), 4);
    written = true;
    Pump([&] { return owner.AllData().find("B;2\r\n", before) != std::string::npos; });
    EXPECT_EQ(owner.AllData().substr(before), "A;1\r\nB;2\r\n");
  }
  com->SetFrameEnd({});
}

TEST(SerialComTest, WriteTimeoutMultiplier) {
  const std::pair<int, DWORD> cases[] = {{9600, 2}, {115200, 0}, {19200, 1}, {4800, 4}, {0, 0}, {-5, 0}};
  for (const auto& c : cases) EXPECT_EQ(CSerialCom::WriteMultiplier(c.first), c.second) << c.first;
}

}  // namespace
