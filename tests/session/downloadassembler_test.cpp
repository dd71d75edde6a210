// The definition download's assembly in process: every XML packet form and JSON frame form cut at
// every byte, at every pair of bytes and byte by byte gives what the form gives whole; an open
// frame that grows too long is dropped.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "session/downloadassembler.h"

namespace downloadassembler_test {

using brelvano::DownloadAssembly;
using brelvano::FrameState;
using brelvano::PacketState;

const std::string kStx(1, '\x02');
const std::string kEtx(1, '\x03');

// An XML packet: STX, length high/low, flag, payload, XOR checksum (plus `bad`), ETX.
std::string Packet(const std::string& payload, unsigned char flag, unsigned char bad = 0) {
  unsigned char x = 0;
  for (unsigned char c : payload) x ^= c;
  std::string p = kStx;
  p += static_cast<char>(payload.size() >> 8);
  p += static_cast<char>(payload.size() & 0xFF);
  p += static_cast<char>(flag);
  p += payload;
  p += static_cast<char>(x ^ bad);
  return p + kEtx;
}

// What the deliveries give an XML download that has kept `kept` bytes: each packet state but Open in
// order, the file kept (good packets' payloads), and the last-packet flag.
std::string AssembleXml(const std::vector<std::string>& deliveries, int kept = 0) {
  auto a = std::make_unique<DownloadAssembly>();
  a->nXmlReceived = kept;
  std::string out;
  for (const std::string& d : deliveries) {
    switch (a->FeedPacket(reinterpret_cast<const BYTE*>(d.data()), static_cast<unsigned>(d.size()))) {
      case PacketState::Open: break;
      case PacketState::Good:
        out += "good ";
        a->KeepPayload();
        break;
      case PacketState::Bad: out += "bad "; a->DropPacket(); break;
      case PacketState::TooLong: out += "too long "; break;
    }
  }
  out += "[" + std::string(reinterpret_cast<const char*>(a->xmlBuffer) + kept, static_cast<size_t>(a->nXmlReceived - kept));
  return out + (a->units.bLastPacket ? "] last" : "] more");
}

// What the deliveries give a JSON download: each whole frame taken, with its checksum's verdict and
// its data; "too long" for a frame dropped.
std::string AssembleJson(const std::vector<std::string>& deliveries) {
  auto a = std::make_unique<DownloadAssembly>();
  std::string out;
  for (const std::string& d : deliveries) {
    const unsigned n = static_cast<unsigned>(d.size());
    switch (a->FeedJson(reinterpret_cast<const BYTE*>(d.data()), n)) {
      case FrameState::Open: break;
      case FrameState::TooLong: out += "too long;"; break;
      case FrameState::Restart: out += "restart;"; break;
      case FrameState::Whole: {
        std::string data;
        const BOOL good = a->TakeJsonFrame(n, &data);
        out += std::string(good ? "good " : "refused ") + a->units.strJsonChecksum.ToUtf8() + " [" + data + "];";
        break;
      }
    }
  }
  return out;
}

// The form whole, then cut at every byte, at every pair of bytes and byte by byte: all the same.
template <typename Assemble>
void ExpectSameAtEveryCut(const std::string& bytes, const std::string& expected, Assemble assemble) {
  ASSERT_EQ(assemble({bytes}), expected) << "whole";
  const size_t n = bytes.size();
  std::vector<std::string> single;
  for (size_t a = 1; a < n; ++a) {
    ASSERT_EQ(assemble({bytes.substr(0, a), bytes.substr(a)}), expected) << "cut after " << a;
    for (size_t b = a + 1; b < n; ++b)
      ASSERT_EQ(assemble({bytes.substr(0, a), bytes.substr(a, b - a), bytes.substr(b)}), expected)
          << "cut after " << a << " and " << b;
  }
  for (char c : bytes) single.push_back(std::string(1, c));
  ASSERT_EQ(assemble(single), expected) << "byte by byte";
}

TEST(DownloadAssemblyTest, EveryXmlPacketFormAtEveryCut) {
  struct Case {
    const char* what;
    std::string bytes;
    int kept;  // bytes of the file kept before
    std::string expected;
  };
  const std::string xml = "<grp id=\"1\"/>";
  const Case cases[] = {
      {"a packet with more to come", Packet(xml, 0x80), 0, "good [" + xml + "] more"},
      {"the last packet", Packet(xml, 0x81), 0, "good [" + xml + "] last"},
      {"STX, ETX and zero bytes inside the payload are payload", Packet(std::string("a\x02\x03\0b", 5), 0x80), 0,
       "good [" + std::string("a\x02\x03\0b", 5) + "] more"},
      {"noise and an ETX before the packet", "\x03zz\r\n" + Packet("AB", 0x81), 0, "good [AB] last"},
      {"an unknown flag keeps the last-packet state", Packet("AB", 0x7F), 0, "good [AB] more"},
      {"a wrong checksum", Packet(xml, 0x80, 0x01), 0, "bad [] more"},
      {"a length no packet buffer takes", kStx + std::string("\x04\x00\x80", 3) + "AB", 0, "bad [] more"},
      {"a packet past the end of the file buffer", Packet("ABCD", 0x81), DownloadAssembly::kMaxXmlFileBytes - 3, "too long [] last"},
      {"a packet that fills the file buffer to its end", Packet("ABC", 0x81), DownloadAssembly::kMaxXmlFileBytes - 3,
       "good [ABC] last"},
      {"a packet without its checksum stays open", Packet(xml, 0x80).substr(0, 4 + xml.size()), 0, "[] more"},
      {"an empty packet", Packet("", 0x81), 0, "good [] last"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectSameAtEveryCut(c.bytes, c.expected,
                         [&](const std::vector<std::string>& deliveries) { return AssembleXml(deliveries, c.kept); });
  }
}

// After a bad packet (the rest of its delivery is dropped: the packet is asked for again) the next
// one is assembled from its own STX, however it is cut: nothing of the bad one is kept.
TEST(DownloadAssemblyTest, APacketAfterABadOneStartsAfresh) {
  for (const std::string& bad : {Packet("ZZZ", 0x80, 0x01), kStx + std::string("\x04\x00\x80", 3) + "ZZ"}) {
    ExpectSameAtEveryCut(Packet("AB", 0x81), "bad good [AB] last", [&](std::vector<std::string> deliveries) {
      deliveries.insert(deliveries.begin(), bad);
      return AssembleXml(deliveries);
    });
  }
}

TEST(DownloadAssemblyTest, EveryJsonFrameFormAtEveryCut) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"{} needs 06", kStx + "$PVR;JsonPk;1;06;{}" + kEtx, "good 06 [{}];"},
      {"an upper-case checksum", kStx + "$PVR;JsonPk;1;7B;{" + kEtx, "good 7b [{];"},
      {"data with ';' and line breaks", kStx + "$PVR;JsonPk;1;38;a;\r\nb" + kEtx, "good 38 [a;b];"},
      {"the eight-digit form of a high checksum", kStx + "$PVR;JsonPk;1;ffffffc3;\xC3" + kEtx, "good ffffffc3 [\xC3];"},
      {"the two-digit form of a high checksum", kStx + "$PVR;JsonPk;1;c3;\xC3" + kEtx, "good c3 [\xC3];"},
      {"noise before the frame", "OK\r\n" + kStx + "$PVR;JsonPk;1;06;{}" + kEtx, "good 06 [{}];"},
      {"zero bytes are dropped", kStx + std::string("$PVR;JsonPk;1;06;{\0}", 20) + kEtx, "good 06 [{}];"},
      {"a wrong checksum", kStx + "$PVR;JsonPk;1;07;{}" + kEtx, "refused 07 [{}];"},
      {"a frame of three fields", kStx + "$PVR;JsonPk;06" + kEtx, "refused  [];"},
      {"a frame without its ETX stays open", kStx + "$PVR;JsonPk;1;06;{}", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectSameAtEveryCut(c.bytes, c.expected, AssembleJson);
  }
}

TEST(DownloadAssemblyTest, AnOpenJsonFrameTooLongIsDroppedAndTheNextIsTaken) {
  const std::string open = kStx + std::string(DownloadAssembly::kMaxJsonFrameBytes - 1, 'x');
  EXPECT_EQ(AssembleJson({open}), "") << "a frame of the longest length stays open";
  EXPECT_EQ(AssembleJson({open, "x", kStx + "$PVR;JsonPk;1;06;{}" + kEtx}), "too long;good 06 [{}];");
}

// The device's restart line in an open JSON frame: outside the frame's strings (its header fields,
// between values, after a string an escaped backslash ends) it is the device's, at every cut; inside
// a string (also past an escaped quote whose escape a line break cuts off) it is definition text.
TEST(DownloadAssemblyTest, ARestartOutsideAJsonStringIsTheDevicesAtEveryCut) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string expected;
  };
  const std::string head = kStx + "$PVR;JsonPk;1;00;";
  const std::string restart = "System Start\r\n";
  const Case cases[] = {
      {"in the header fields", kStx + "$PVR;JsonPk;" + restart, "restart;"},
      {"between two values", head + "{\"a\":1," + restart, "restart;"},
      {"after a string that ends in an escaped backslash, its quote behind a line break",
       head + "{\"a\\\\\r\n\":" + restart, "restart;"},
      {"inside a string", head + "{\"" + restart, ""},
      {"inside a string, past an escaped quote cut from its escape by a line break", head + "{\"a\\\r\n\"" + restart, ""},
      {"inside a string of a whole frame", kStx + "$PVR;JsonPk;1;43;{\"System Start\"}" + kEtx,
       "good 43 [{\"System Start\"}];"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectSameAtEveryCut(c.bytes, c.expected, AssembleJson);
  }
  // Behind a frame's ETX: in the frame's delivery, the bytes after it are left to the caller; in a
  // delivery of its own, the restart is the device's.
  const std::string frame = kStx + "$PVR;JsonPk;1;06;{}" + kEtx;
  auto a = std::make_unique<DownloadAssembly>();
  const std::string both = frame + restart;
  ASSERT_EQ(a->FeedJson(reinterpret_cast<const BYTE*>(both.data()), static_cast<unsigned>(both.size())), FrameState::Whole);
  std::string data;
  EXPECT_TRUE(a->TakeJsonFrame(static_cast<unsigned>(both.size()), &data));
  EXPECT_EQ(a->units.nDeliveryRest, restart.size());
  EXPECT_EQ(AssembleJson({frame, restart}), "good 06 [{}];restart;");
}

// A frame may start inside a string the frame before left open: the words there are text; after the
// quote that closes it, they are the device's.
TEST(DownloadAssemblyTest, AFrameStartsInTheStringTheFrameBeforeLeftOpen) {
  struct Case {
    const char* what;
    std::string before;  // the data kept so far
    std::string frame;
    FrameState expected;
  };
  const std::string head = kStx + "$PVR;JsonPk;2;00;";
  const Case cases[] = {
      {"inside the string", "{\"ab", head + "cd System Start", FrameState::Open},
      {"after the quote that closes it", "{\"ab", head + "c\" System Start", FrameState::Restart},
      {"after an escape at the end of the frame before", "{\"ab\\", head + "\" System Start", FrameState::Open},
      {"no string open", "{\"ab\":", head + " System Start", FrameState::Restart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto a = std::make_unique<DownloadAssembly>();
    a->KeepJsonData(c.before, true);
    EXPECT_EQ(a->FeedJson(reinterpret_cast<const BYTE*>(c.frame.data()), static_cast<unsigned>(c.frame.size())), c.expected);
  }
}

// The last bytes of a download, across deliveries: whether they end in the restart line.
TEST(DownloadAssemblyTest, TheLastBytesEndInARestartOnlyWithNothingAfterIt) {
  struct Case {
    const char* what;
    std::vector<std::string> deliveries;
    bool restart;
  };
  const Case cases[] = {
      {"the line", {"\x02\x02\x80System Start\r\n"}, true},
      {"the words without their line end", {"xxSystem Start"}, true},
      {"the words over two deliveries", {"xxSys", "tem Start\r", "\n"}, true},
      {"behind a long packet", {std::string(500, 'x') + "System Start\r\n"}, true},
      {"text after the words", {"System Start\r\n", "<grp"}, false},
      {"a checksum and ETX after the words", {"System Start\x41\x03"}, false},
      {"nothing received", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto a = std::make_unique<DownloadAssembly>();
    for (const std::string& d : c.deliveries) a->NoteReceived(reinterpret_cast<const BYTE*>(d.data()), static_cast<unsigned>(d.size()));
    EXPECT_EQ(a->EndsInRestart(), c.restart);
    EXPECT_LE(a->units.recentBytes.size(), DownloadAssembly::kRecentBytes);
  }
}

}  // namespace downloadassembler_test
