// The definition download's record in the session, in process: the deliveries of an XML or JSON
// download go in as bytes, and what the session asks the window to do comes out (ask for the next
// packet or frame, ask again, give up, store the file); a late repeat of an earlier packet or
// frame is never taken as the one asked for.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "session/devicesession.h"

namespace downloadrecord_test {

using brelvano::DeviceSession;
using brelvano::DownloadAssembly;
using brelvano::JsonDeliveryAction;
using brelvano::XmlDeliveryAction;

constexpr unsigned kGeneration = 7;

// An XML packet: STX, length high/low, flag (0x81 the last), payload, XOR checksum (plus bad), ETX.
std::string Packet(const std::string& payload, bool last, unsigned char bad = 0) {
  unsigned char x = 0;
  for (unsigned char c : payload) x ^= c;
  std::string p(1, '\x02');
  p += static_cast<char>(payload.size() >> 8);
  p += static_cast<char>(payload.size() & 0xFF);
  p += static_cast<char>(last ? 0x81 : 0x80);
  p += payload;
  p += static_cast<char>(x ^ bad);
  return p + '\x03';
}

// A JSON frame: STX, kind, number, checksum (two lower-case hex digits of the data's XOR), data, ETX.
std::string Frame(int number, const std::string& data) {
  unsigned x = 0;
  for (unsigned char c : data) x ^= c;
  char checksum[8];
  std::snprintf(checksum, sizeof checksum, "%02x", x);
  return "\x02$PVR;JsonPk;" + std::to_string(number) + ";" + checksum + ";" + data + "\x03";
}

// A session whose XML download of a file of `size` bytes was asked for and announced, or whose
// JSON download of `frames` frames was.
std::unique_ptr<DeviceSession> XmlSession(int size) {
  auto session = std::make_unique<DeviceSession>();
  session->DownloadRequested();
  session->SubFileStarts(size);
  return session;
}
std::unique_ptr<DeviceSession> JsonSession(int frames) {
  auto session = std::make_unique<DeviceSession>();
  session->DownloadRequested();
  session->JsonDownloadStarts(frames);
  return session;
}

// The actions the deliveries called for, in order ("kept" after a delivery that kept a payload),
// and the file kept.
std::string DeliverXml(DeviceSession& session, const std::vector<std::string>& deliveries, bool singleFile) {
  std::string out;
  for (const std::string& d : deliveries) {
    const auto* bytes = reinterpret_cast<const BYTE*>(d.data());
    const auto count = static_cast<unsigned>(d.size());
    session.DownloadDelivery(bytes, count, kGeneration);
    const brelvano::XmlDelivery delivery = session.TakeXmlDelivery(bytes, count, singleFile, "$ReqXmlPk");
    static const char* const kNames[] = {"wait", "ask next", "last", "resend", "give up", "too long"};
    out += kNames[static_cast<int>(delivery.action)];
    out += delivery.kept ? " kept; " : "; ";
  }
  const brelvano::DownloadAssembly& d = session.Download();
  return out + "[" + std::string(reinterpret_cast<const char*>(d.xmlBuffer), static_cast<size_t>(d.nXmlReceived)) + "]";
}

TEST(DownloadRecordTest, XmlDeliveriesAreMatchedToThePacketAsked) {
  struct Case {
    const char* what;
    int size;
    bool singleFile;
    std::vector<std::string> deliveries;
    std::string expected;
  };
  const std::string a = Packet("AB", false);
  const std::string b = Packet("CD", true);
  const Case cases[] = {
      {"a good packet, then the last", 4, true, {a, b}, "ask next kept; last kept; [ABCD]"},
      {"the request's echo is passed over", 4, true, {"$ReqXmlPk\r", a}, "wait; ask next kept; [AB]"},
      {"a bad checksum is asked for again", 4, true, {Packet("AB", false, 1), a}, "resend; ask next kept; [AB]"},
      {"a packet cut in two deliveries", 4, true, {a.substr(0, 3), a.substr(3), b}, "wait; ask next kept; last kept; [ABCD]"},
      {"a sub-file: the packet kept before, again, in front of the asked one", 4, false, {a, a + b},
       "ask next kept; last kept; [ABCD]"},
      {"a sub-file: the packet kept before, again, alone", 4, false, {a, a}, "ask next kept; wait; [AB]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto session = XmlSession(c.size);
    EXPECT_EQ(DeliverXml(*session, c.deliveries, c.singleFile), c.expected);
  }
}

// Bad packets in a row are asked for again up to the limit; one more gives the download up, and a
// good packet between starts the count again.
TEST(DownloadRecordTest, BadPacketsInARowGiveTheDownloadUpPastTheLimit) {
  auto session = XmlSession(4);
  const std::vector<std::string> bad(DeviceSession::kMaxXmlResends, Packet("AB", false, 1));
  std::string expected;
  for (int i = 0; i < DeviceSession::kMaxXmlResends; ++i) expected += "resend; ";
  EXPECT_EQ(DeliverXml(*session, bad, true), expected + "[]");
  EXPECT_EQ(DeliverXml(*session, {Packet("AB", false, 1)}, true), "give up; []");

  auto again = XmlSession(4);
  std::vector<std::string> mixed(DeviceSession::kMaxXmlResends, Packet("AB", false, 1));
  mixed.push_back(Packet("AB", false));
  mixed.push_back(Packet("CD", true, 1));
  EXPECT_EQ(DeliverXml(*again, mixed, true), expected + "ask next kept; resend; [AB]");
}

// What the window draws at a resend: the packet awaited of the file's packets, and the try of the
// tries allowed. A single file counts its packets by the bytes kept, a sub-file by the packet asked.
TEST(DownloadRecordTest, TheResendProgressNamesThePacketAwaitedAndTheTry) {
  struct Case {
    const char* what;
    bool singleFile;
    int kept, resends;
    int packet, packets, attempt;
  };
  const Case cases[] = {
      {"a single file's first packet", true, 0, 1, 1, 3, 1},
      {"a single file's last packet, asked twice", true, 2, 2, 3, 3, 2},
      {"a sub-file's second packet", false, 1, 1, 2, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto session = XmlSession(1300);
    for (int i = 0; i < c.kept; ++i) {
      ASSERT_EQ(DeliverXml(*session, {Packet(std::string(512, 'x'), false)}, c.singleFile).substr(0, 14), "ask next kept;");
      session->NextSubFilePacket();
    }
    for (int i = 0; i < c.resends; ++i) ASSERT_TRUE(session->XmlResend());
    const brelvano::ResendProgress progress = session->XmlResendProgress(c.singleFile);
    EXPECT_EQ(progress.packet, c.packet);
    EXPECT_EQ(progress.packets, c.packets);
    EXPECT_EQ(progress.attempt, c.attempt);
    EXPECT_EQ(progress.attempts, DeviceSession::kMaxXmlResends);
  }
}

// A packet that would make the file longer than its buffer ends the download; nothing of it is kept.
TEST(DownloadRecordTest, APacketThatWouldOutgrowTheFileBufferEndsTheDownload) {
  auto session = XmlSession(DownloadAssembly::kMaxXmlFileBytes);
  const int full = DownloadAssembly::kMaxXmlFileBytes / 1023;
  const std::vector<std::string> packets(static_cast<size_t>(full), Packet(std::string(1023, 'x'), false));
  std::string expected;
  for (int i = 0; i < full; ++i) expected += "ask next kept; ";
  EXPECT_EQ(DeliverXml(*session, packets, true), expected + "[" + std::string(1023u * full, 'x') + "]");
  const int rest = DownloadAssembly::kMaxXmlFileBytes - 1023 * full;
  EXPECT_EQ(DeliverXml(*session, {Packet(std::string(static_cast<size_t>(rest) + 1, 'y'), true)}, true),
            "too long; [" + std::string(1023u * full, 'x') + "]");
}

// The quiet watch asked for the awaited packet again: the device's answer repeating the packet kept
// before says the awaited one never came, and it is asked for (unless a request is already out).
TEST(DownloadRecordTest, AResendAnsweredWithThePacketKeptBeforeAsksForTheMissingOne) {
  auto session = XmlSession(6);
  const std::string a = Packet("AB", false);
  EXPECT_EQ(DeliverXml(*session, {a}, true), "ask next kept; [AB]");
  session->QuietResendSent();
  EXPECT_EQ(DeliverXml(*session, {a, Packet("CD", false), Packet("EF", true)}, true),
            "ask next; ask next kept; last kept; [ABCDEF]");
}

// The first delivery of another session starts the packets afresh: half a packet of the session
// before is not completed by the new session's bytes.
TEST(DownloadRecordTest, AnotherSessionsFirstDeliveryStartsThePacketsAfresh) {
  auto session = XmlSession(4);
  const std::string a = Packet("AB", false);
  EXPECT_EQ(DeliverXml(*session, {a.substr(0, 4)}, true), "wait; []");
  const std::string rest = a.substr(4);
  const auto* bytes = reinterpret_cast<const BYTE*>(rest.data());
  EXPECT_TRUE(session->DownloadDelivery(bytes, static_cast<unsigned>(rest.size()), kGeneration + 1).first);
  EXPECT_EQ(session->TakeXmlDelivery(bytes, static_cast<unsigned>(rest.size()), true, "$ReqXmlPk").action,
            XmlDeliveryAction::Wait);
  EXPECT_EQ(session->Download().nXmlReceived, 0);
}

// A sub-file's packets are asked for by number up to its last; a sub-file that gives no tab is asked
// for again up to the resend limit, and one that gives its tab starts the count again.
TEST(DownloadRecordTest, SubFilesAreWalkedPacketByPacketAndAskedForAgainUpToTheLimit) {
  DeviceSession session;
  session.SubFileStarts(1025);
  EXPECT_EQ(session.Download().nPacketCount, 3);
  std::string packets;
  for (int i = 0; i < 4; ++i) packets += std::to_string(session.NextSubFilePacket());
  EXPECT_EQ(packets, "1233");

  bool giveUp = true;
  EXPECT_FALSE(session.SubFileLoaded(1, &giveUp));
  EXPECT_FALSE(giveUp);
  for (int i = 0; i < DeviceSession::kMaxXmlResends; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(session.SubFileLoaded(0, &giveUp));
    EXPECT_FALSE(giveUp);
  }
  EXPECT_FALSE(session.SubFileLoaded(0, &giveUp));
  EXPECT_TRUE(giveUp);
  // The count started again with the give-up, and starts again with a tab.
  EXPECT_TRUE(session.SubFileLoaded(0, &giveUp));
  EXPECT_FALSE(session.SubFileLoaded(1, &giveUp));
  EXPECT_EQ(session.Download().nSubFileRepeats, 0);
}

// The session keeps what the start and header lines announced and decides which sub-file is asked
// for next, by its number on the device: a count or size the download cannot take is refused, the
// report settings file is left out, and each sub-file that gave a tab moves the walk on.
TEST(DownloadRecordTest, SubFilesAnnouncedNamedAndWalked) {
  struct Refused {
    const char* what;
    int count;
    std::vector<int> sizes;
  };
  const Refused refused[] = {
      {"no sub-file", 0, {}},
      {"a negative count", -3, {}},
      {"more than a definition has", DeviceSession::kMaxDefinitionFiles + 1,
       std::vector<int>(DeviceSession::kMaxDefinitionFiles + 1, 100)},
      {"a negative size", 2, {100, -1}},
      {"a size past the receive buffer", 2, {100, DownloadAssembly::kMaxXmlFileBytes + 1}},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    DeviceSession session;
    EXPECT_FALSE(session.SubFilesAnnounced(r.count, r.sizes));
    EXPECT_TRUE(session.Download().subFileNumbers.empty()) << "nothing of it is kept";
  }

  DeviceSession session;
  ASSERT_TRUE(session.SubFilesAnnounced(3, {600, 100, 1025}));
  EXPECT_EQ(session.AnnouncedFileSize(), 600);
  const std::vector<int> kept = session.SubFilesNamed({L"GEN", L"RPT_SET", L"GEO"});
  EXPECT_EQ(kept, (std::vector<int>{0, 2}));
  EXPECT_EQ(session.SubFileCount(), 2);
  EXPECT_TRUE(session.FirstSubFile());
  EXPECT_EQ(session.CurrentSubFileNumber(), 0);
  bool giveUp = true;
  EXPECT_TRUE(session.SubFileLoaded(0, &giveUp)) << "no tab: asked for again";
  EXPECT_TRUE(session.AskCurrentSubFile());
  EXPECT_EQ(session.CurrentSubFileNumber(), 0);
  EXPECT_FALSE(session.SubFileLoaded(1, &giveUp));
  EXPECT_FALSE(giveUp);
  EXPECT_TRUE(session.LastSubFile());
  ASSERT_TRUE(session.AskCurrentSubFile());
  EXPECT_EQ(session.CurrentSubFileNumber(), 2) << "the file after the left-out one keeps its number";
  EXPECT_EQ(session.AnnouncedFileSize(), 1025);
  EXPECT_EQ(session.Download().nPacketCount, 3);
  EXPECT_FALSE(session.SubFileLoaded(1, &giveUp));
  EXPECT_FALSE(session.SubFilesLeft());
  EXPECT_FALSE(session.AskCurrentSubFile()) << "every sub-file is in";
}

TEST(DownloadRecordTest, JsonDeliveriesAreMatchedToTheFrameAsked) {
  struct Case {
    const char* what;
    int frames;
    std::vector<std::string> deliveries;
    std::string expected;  // the actions, then the JSON text when whole
  };
  const std::string one = Frame(1, "{\"a\":");
  const std::string two = Frame(2, "1}");
  const Case cases[] = {
      {"two frames", 2, {one, two}, "ask next; whole; {\"a\":1}"},
      {"a frame cut in two deliveries", 2, {one.substr(0, 9), one.substr(9), two}, "wait; ask next; whole; {\"a\":1}"},
      {"frame 1 again, late, in front of frame 2", 2, {one, one + two}, "ask next; whole; {\"a\":1}"},
      {"frame 1 again, alone", 2, {one, one}, "ask next; wait; "},
      {"a bad checksum", 2, {one.substr(0, 16) + "f" + one.substr(17)}, "bad checksum; "},
      {"the device started again", 2, {"System Start\r\n"}, "restart; "},
  };
  static const char* const kNames[] = {"wait", "restart", "too long", "bad checksum", "too large", "ask next", "whole"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto session = JsonSession(c.frames);
    std::string out;
    for (const std::string& d : c.deliveries) {
      const auto* bytes = reinterpret_cast<const BYTE*>(d.data());
      session->DownloadDelivery(bytes, static_cast<unsigned>(d.size()), kGeneration);
      out += kNames[static_cast<int>(session->TakeJsonDelivery(bytes, static_cast<unsigned>(d.size()), true))];
      out += "; ";
    }
    EXPECT_EQ(out + session->Download().strJsonText.ToUtf8(), c.expected);
  }
}

}  // namespace downloadrecord_test
