// The device session's framer and echo filter in process: every reply form cut at every byte (and
// at every pair of bytes) gives the lines of the whole delivery, and the echo of a typed command
// never reaches the reply parsers however its delivery is cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/codepage.h"
#include "session/devicesession.h"

namespace devicesession_test {

using brelvano::DeviceSession;
using brelvano::EchoFilter;
using brelvano::LineFramer;

// The lines a framer gives for the deliveries, then, after quiet, the lines its settled header
// ends and its rest (marked "~"), as the main window takes them.
std::vector<std::string> Frame(const std::vector<std::string>& deliveries) {
  LineFramer framer;
  std::vector<std::string> out;
  for (const std::string& d : deliveries)
    for (const CString& line : framer.Feed(d)) out.push_back(line.ToUtf8());
  const bool rest = framer.HasRest();
  for (const CString& line : framer.SettleHeader()) out.push_back(line.ToUtf8());
  if (rest) out.push_back("~" + framer.TakeRest().ToUtf8());
  return out;
}

struct Form {
  const char* what;
  std::string bytes;
};

// An XML definition packet: STX, length high and low, flag (the last packet), payload, XOR
// checksum, ETX.
std::string Packet(const std::string& payload) {
  std::string packet = {'\x02', static_cast<char>(payload.size() >> 8), static_cast<char>(payload.size() & 0xFF),
                        static_cast<char>(0x81)};
  char x = 0;
  for (const char c : payload) x = static_cast<char>(x ^ c);
  return packet + payload + x + '\x03';
}

// A packet of 269 bytes (its length's low byte a CR) whose checksum is an ETX, with line ends in
// its text.
std::string PacketOfCrLengthAndEtxChecksum() {
  std::string payload = "<grp id=\"1\" title=\"General\">\r\n";
  while (payload.size() < 268) payload += payload.size() % 40 == 39 ? '\n' : 'x';
  char x = 0;
  for (const char c : payload) x = static_cast<char>(x ^ c);
  payload += static_cast<char>(x ^ '\x03');
  return Packet(payload);
}

// A line as the framer gives it: converted from the device's code page.
std::string AsLine(const std::string& bytes) { return platform::BytesToText(CP_ACP, bytes).ToUtf8(); }

// Every form the device answers in, as one delivery of the read thread.
const std::vector<Form>& Forms() {
  static const std::vector<Form> forms = {
      {"version and ready lines", "$PVRVer;1416;VR600;150\r\n$PVRRdy;OK\r\n"},
      {"a $-set answer with values", "$T;Res;GEN;0;unlocked.net;30\r\n"},
      {"a numbered answer", "$PVR;RR;123;05;00#first,01#second\r\n"},
      {"a list line and the list's end", "$PVR;GEO;1;Clocktower;1\r\n$PVR;GEO;END\r\n"},
      {"a restart between lines", "$PVRRdy;OK\r\nSystem Start\r\n$PVRVer;1416\r\n"},
      {"a typed command's echo and answer", "$PVRNTW\r\n$PVRNTW;1;-71;LTE\r\n"},
      {"a two-byte character of the device's code page", "$T;Res;GEN;0;\xB0\xA1\xB3\xAA\r\n"},
      {"lines cut by CR alone, and a rest", "error A\rerror B\rer\rOK"},
      {"a JSON frame after its download, and a line", "\x02$PVR;JsonPk;2;25;{\"a\":\"1\"}\x03RRE;123;53;00#020000\r\n"},
      {"a JSON frame broken by a line end, and a line", "\x02$PVR;JsonPk;2;25;{\"a\":\r\n\"1\"}\x03RRE;1;53\r\n"},
      {"an XML packet after its download (a zero length byte, line ends in its text), and a line",
       Packet("<grp id=\"1\">\r\n<item fid=\"A\"/>\r\n</grp>\r\n") + "$PVR;GEO;1;Home;1\r\n"},
      {"an XML packet whose length byte is a CR and checksum an ETX, and a line",
       PacketOfCrLengthAndEtxChecksum() + "$PVR;GEO;END\r\n"},
      {"a stray STX before an answer, and a line", "\x02$T;Res;GEN;web\r\n$PVRRdy;OK\r\n"},
      {"a stray STX inside a line and between lines", "$T;Res;\x02GEN\r\n\x02\r\n$PVR;RR;1;05;00#6\r\n"},
      {"zero bytes before, inside and after a line, and a line", std::string("\0$T;Res;\0GEN\r\n\0$PVRRdy;OK\r\n", 27)},
  };
  return forms;
}

TEST(LineFramerTest, EveryFormGivesTheSameLinesAtEveryCut) {
  for (const Form& form : Forms()) {
    SCOPED_TRACE(form.what);
    const std::vector<std::string> whole = Frame({form.bytes});
    ASSERT_FALSE(whole.empty());
    const size_t n = form.bytes.size();
    for (size_t a = 1; a < n; ++a) {
      ASSERT_EQ(Frame({form.bytes.substr(0, a), form.bytes.substr(a)}), whole) << "cut after " << a;
      for (size_t b = a + 1; b < n; ++b)
        ASSERT_EQ(Frame({form.bytes.substr(0, a), form.bytes.substr(a, b - a), form.bytes.substr(b)}), whole)
            << "cut after " << a << " and " << b;
    }
    // Byte by byte.
    std::vector<std::string> bytes;
    for (char c : form.bytes) bytes.emplace_back(1, c);
    EXPECT_EQ(Frame(bytes), whole) << "one byte at a time";
  }
}

TEST(LineFramerTest, LinesKeepTheirCarriageReturnAndNoLineFeed) {
  // What the dispatcher gets: each line up to its CR; the LF after it belongs to no line, and a
  // rest of line feeds alone is nothing.
  EXPECT_EQ(Frame({"a1\r\nb2\r\n"}), (std::vector<std::string>{"a1\r", "b2\r"}));
  EXPECT_EQ(Frame({"a1\r", "\nb2\r"}), (std::vector<std::string>{"a1\r", "b2\r"}));
  EXPECT_EQ(Frame({"a1\r\n", "\n\n"}), (std::vector<std::string>{"a1\r"}));
  // A packet or frame outside its download ends at its ETX; an ETX alone ends no line.
  EXPECT_EQ(Frame({"\x02$PVR;JsonPk;2;25;{}\x03RRE;1;53\r"}),
            (std::vector<std::string>{"\x02$PVR;JsonPk;2;25;{}\x03", "RRE;1;53\r"}));
  EXPECT_EQ(Frame({"a\x03b\r"}), (std::vector<std::string>{"a\x03b\r"}));
  // A frame's line ends are its own; an XML packet is as long as its header says, whatever line
  // ends, zero or ETX bytes it holds; an STX ends the line before it.
  EXPECT_EQ(Frame({"\x02$PVR;JsonPk;2;25;{\r\n}\x03RRE;1;53\r"}),
            (std::vector<std::string>{"\x02$PVR;JsonPk;2;25;{\r\n}\x03", "RRE;1;53\r"}));
  for (const std::string& packet : {Packet("<a>\r\n</a>\r\n"), PacketOfCrLengthAndEtxChecksum()}) {
    EXPECT_EQ(Frame({packet + "RRE;1;53\r\n"}), (std::vector<std::string>{AsLine(packet), "RRE;1;53\r"}));
    EXPECT_EQ(Frame({"RR", packet, "E;1\r"}), (std::vector<std::string>{"RR", AsLine(packet), "E;1\r"}));
  }
  // An STX whose header is neither a packet's nor a frame's is a stray byte: it alone is dropped.
  EXPECT_EQ(Frame({"\x02\x03", "a\r"}), (std::vector<std::string>{"\x03" "a\r"}));
  EXPECT_EQ(Frame({std::string("\x02" "a\0b\r", 5), "c\x03" "d\r"}), (std::vector<std::string>{"ab\r", "c\x03" "d\r"}));
  // A zero byte outside a packet costs only itself: the lines behind it in its delivery arrive.
  EXPECT_EQ(Frame({std::string("error two\r\0error three\r", 24), "next\r"}),
            (std::vector<std::string>{"error two\r", "error three\r", "next\r"}));
  // A two-byte character cut between deliveries is one character, not two replacement marks.
  const std::vector<std::string> korean = Frame({"name;\xB0", "\xA1\r"});
  ASSERT_EQ(korean.size(), 1u);
  EXPECT_EQ(korean[0], "name;\xEA\xB0\x80\r");
}

// Noise bytes before, inside and after a line: a stray STX costs only itself (the line around it
// and the lines after it arrive whole); a 0x03 or 0xFF is a byte of the line it came in; an STX of a
// valid header still starts its packet or frame.
TEST(LineFramerTest, ANoiseByteCostsAtMostItself) {
  struct Row {
    const char* name;
    std::vector<std::string> deliveries;
    std::vector<std::string> lines;
  };
  const std::string packet = Packet("<a/>");
  const std::string answers = "$T;Res;GEN;web\r\n$PVRRdy;OK\r\n";
  const std::vector<std::string> answerLines = {"$T;Res;GEN;web\r", "$PVRRdy;OK\r"};
  const std::vector<std::string> answerLinesAtQuiet = {"$T;Res;GEN;web\r", "$PVRRdy;OK\r", "~"};
  const std::string largeHeader = "\x02\xEA\x60\x81";
  const std::string shortHeader("\x02\x00\x10\x81", 4);
  const std::string longHeader("\x02\x00\xF0\x80", 4);
  const Row rows[] = {
      {"an STX before an answer", {"\x02$T;Res;GEN;web\r\n"}, {"$T;Res;GEN;web\r"}},
      // The device's own line end stays (a line of a CR alone, which the dispatcher passes over).
      {"an STX on a line of its own", {"\x02\r\n", "$T;Res;GEN;web\r\n"}, {"\r", "$T;Res;GEN;web\r"}},
      {"an STX alone, then the answer", {"\x02", "$T;Res;GEN;web\r\n"}, {"$T;Res;GEN;web\r"}},
      {"an STX inside a line", {"$T;Res;\x02GEN\r\n"}, {"$T;Res;GEN\r"}},
      {"an STX after a line, then quiet", {"OK\r\n\x02"}, {"OK\r", "~"}},
      {"an STX before a $PVR line", {"\x02$PVR;RR;1;05;00#6\r\n"}, {"$PVR;RR;1;05;00#6\r"}},
      {"an ETX before and inside a line", {"\x03OK;\x03" "1\r\n"}, {"\x03OK;\x03" "1\r"}},
      {"a 0x00 before, inside and after a line", {std::string("\0$T;Res;\0GEN;web\r\n\0", 19) + answers},
       {"$T;Res;GEN;web\r", "$T;Res;GEN;web\r", "$PVRRdy;OK\r"}},
      {"0x00 bytes in pieces, then quiet", {std::string("\0", 1), std::string("OK\0", 3), std::string("\r\0\0", 3), std::string("a\0", 2)},
       {"OK\r", "~a"}},
      {"a 0xFF before and after a line", {"\xFFOK\r\n\xFF"}, {AsLine("\xFFOK\r"), "~" + AsLine("\xFF")}},
      {"an STX before a packet", {"\x02" + packet + "OK\r\n"}, {AsLine(packet), "OK\r"}},
      {"an STX before a frame", {"\x02\x02$PVR;JsonPk;2;25;{}\x03OK\r"}, {"\x02$PVR;JsonPk;2;25;{}\x03", "OK\r"}},
      // A packet header outside a download whose packet never comes costs its four bytes: its
      // length is more than a packet holds, or ends inside lines without their ETX, or quiet comes.
      {"a packet header with a length no packet has", {largeHeader + answers}, answerLines},
      {"a packet header with a large length, in pieces", {"\x02\xEA", "\x60\x81$T;Res", ";GEN;web\r\n$PVRRdy;OK\r\n"},
       answerLines},
      {"a packet header whose length ends inside the lines", {shortHeader + answers}, answerLines},
      {"a packet header whose length ends after the lines, then quiet", {longHeader + answers}, answerLinesAtQuiet},
      {"a packet header inside a line", {"$T;Res;" + largeHeader + "GEN;web\r\n"}, {"$T;Res;GEN;web\r"}},
      {"a packet header after a line, then quiet", {"$PVRRdy;OK\r\n" + shortHeader}, {"$PVRRdy;OK\r", "~"}},
      // The largest packet a download takes (payload and checksum 1,024 bytes) is one; a byte more is noise.
      {"a packet of the largest length", {Packet(std::string(1023, 'x')) + answers},
       {AsLine(Packet(std::string(1023, 'x'))), "$T;Res;GEN;web\r", "$PVRRdy;OK\r"}},
      {"a packet header one byte longer than the largest", {std::string("\x02\x04\x00\x81", 4) + answers}, answerLines},
      {"ETX and 0xFF bytes behind a packet header", {std::string("\x02\x00\x40\x80\x03\xFF", 6) + answers},
       {AsLine("\x03\xFF$T;Res;GEN;web\r"), "$PVRRdy;OK\r", "~"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Frame(row.deliveries), row.lines);
  }
}

// A noise header's length runs over the bytes behind it: a real packet among them (its header
// inside the length, or on the line the length ran into, or after quiet) still arrives whole, once,
// with the lines around it, however the bytes are cut.
TEST(LineFramerTest, ARealPacketBehindANoiseHeaderArrivesWhole) {
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::string packet = Packet("<a/>");
  const std::string longPacket = Packet("<grp id=\"1\">\r\n<item fid=\"A\"/>\r\n</grp>\r\n");
  const std::string shortHeader("\x02\x00\x10\x81", 4);
  const std::string longHeader("\x02\x00\xF0\x80", 4);
  const Row rows[] = {
      {"a packet inside the line the length ran into", shortHeader + "$T;Res;GEN;web;abcdefgh" + packet + "x\r\nOK\r\n",
       {"$T;Res;GEN;web;abcdefgh", AsLine(packet), "x\r", "OK\r"}},
      {"a noise header inside a line", "$T;Res;" + shortHeader + "GEN;web;abcdefghijk\r\nOK\r\n",
       {"$T;Res;GEN;web;abcdefghijk\r", "OK\r"}},
      {"a noise header inside a line, then quiet", "$T;Res;" + longHeader + "GEN;web\r\n",
       {"$T;Res;GEN;web\r", "~"}},
      {"a packet whose header is inside the length", shortHeader + "ab" + packet + "$T;Res;GEN;web\r\nOK\r\n",
       {"ab", AsLine(packet), "$T;Res;GEN;web\r", "OK\r"}},
      {"a packet with line ends whose header is inside the length", shortHeader + "ab" + longPacket + "OK\r\n",
       {"ab", AsLine(longPacket), "OK\r"}},
      {"a packet right behind the header", shortHeader + longPacket + "OK\r\n", {AsLine(longPacket), "OK\r"}},
      {"a packet on the line after the one the length ran into", shortHeader + "$T;Res;GEN;web;abcdef\r\n" + packet + "OK\r\n",
       {"$T;Res;GEN;web;abcdef\r", AsLine(packet), "OK\r"}},
      {"a packet inside a length that quiet ends", longHeader + "$T;Res;\r\n" + packet + "OK\r\n",
       {"$T;Res;\r", AsLine(packet), "OK\r", "~"}},
      {"a packet behind two noise headers", shortHeader + "a" + shortHeader + "b" + longPacket + "c\r\nOK\r\n",
       {"ab", AsLine(longPacket), "c\r", "OK\r"}},
      // The second header is inside the first's length, and the real packet inside the second's:
      // the first header changes nothing of what the second gives alone (judged at quiet).
      {"a packet inside the length of a header inside a noise header's length",
       shortHeader + "ab" + std::string("\x02\x00\x30\x81", 4) + "cdefghijklxy" + packet + "OK\r\n",
       {"abcdefghijklxy", AsLine(packet), "OK\r", "~"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Frame({row.bytes}), row.lines);
    for (size_t a = 1; a < row.bytes.size(); ++a)
      ASSERT_EQ(Frame({row.bytes.substr(0, a), row.bytes.substr(a)}), row.lines) << "cut after " << a;
    std::vector<std::string> bytes;
    for (char c : row.bytes) bytes.emplace_back(1, c);
    EXPECT_EQ(Frame(bytes), row.lines) << "one byte at a time";
  }
}

// Outside a download a packet that pauses past the quiet time cannot be told from a noise header
// of the same length followed by lines: both are the same bytes when the quiet comes, and what
// comes behind an answer must not wait for a length that may be noise. So its header costs its four
// bytes and everything after it is read as lines, every byte once and in order, whatever the
// pause: the device sends packets only when a download asks for them (the download's own assembler
// joins them across pauses), and one outside it is used for nothing either way.
TEST(LineFramerTest, APacketPausedPastTheQuietTimeOutsideADownloadIsReadAsLines) {
  const std::string packet = Packet("<grp id=\"1\">\r\n<item fid=\"A\"/>\r\n</grp>\r\n");
  const std::string answer = "$T;Res;GEN;web\r\n";
  // From a whole header to the last byte.
  for (size_t pause = 4; pause < packet.size(); ++pause) {
    SCOPED_TRACE(pause);
    LineFramer framer;
    std::string seen;
    for (const CString& line : framer.Feed(packet.substr(0, pause))) seen += line.ToUtf8();
    // Quiet: the window settles the header, then shows the rest as the start of a line.
    for (const CString& line : framer.SettleHeader()) seen += line.ToUtf8();
    seen += framer.TakeRest().ToUtf8();
    for (const CString& line : framer.Feed(packet.substr(pause) + answer)) seen += line.ToUtf8();
    EXPECT_FALSE(framer.HasRest());
    std::string expected;
    for (const char c : packet.substr(4) + answer)
      if (c != '\n') expected += c;
    EXPECT_EQ(seen, AsLine(expected));
  }
}

TEST(LineFramerTest, AUnitEndingInTheRestartsWordsWasCutOffByIt) {
  EXPECT_TRUE(LineFramer::CutByRestart(L"\x02\x01\x10\x81<grp title=\"A\">\r\nSystem Start\r"));
  EXPECT_TRUE(LineFramer::CutByRestart(L"\x02$PVR;JsonPk;2;25;{\"a\":System Start"));
  EXPECT_FALSE(LineFramer::CutByRestart(L"\x02$PVR;JsonPk;2;25;{\"System Start\":1}\x03"));
  EXPECT_FALSE(LineFramer::CutByRestart(L"System Start\r"));
}

TEST(LineFramerTest, ZeroBytesRightBehindAPacketOrFrameDoNotEndTheDelivery) {
  // A restarting device sends zero bytes before its line; behind a line they cost only themselves.
  const std::string zeros("\0\0", 2);
  const std::string packet = Packet("<a>\r\n</a>\r\n");
  EXPECT_EQ(Frame({packet + zeros + "System Start\r\n"}), (std::vector<std::string>{AsLine(packet), "System Start\r"}));
  EXPECT_EQ(Frame({packet, zeros + "System Start\r\n"}), (std::vector<std::string>{AsLine(packet), "System Start\r"}));
  EXPECT_EQ(Frame({"\x02$PVR;JsonPk;2;25;{}\x03" + zeros + "System Start\r"}),
            (std::vector<std::string>{"\x02$PVR;JsonPk;2;25;{}\x03", "System Start\r"}));
  EXPECT_EQ(Frame({packet + "a\r" + zeros + "b\r"}), (std::vector<std::string>{AsLine(packet), "a\r", "b\r"}));
}

TEST(LineFramerTest, APacketCutOffByTheRestartKeepsTheRestartsLineWhole) {
  // The device starts again a few bytes before the end its packet's header gives: the packet's
  // length ends inside the restart's line, or just behind it.
  const std::string packet = Packet("<grp id=\"1\" title=\"General\">\r\n</grp>\r\n");
  for (const size_t left : {1u, 5u, 12u, 13u, 14u}) {
    SCOPED_TRACE(left);
    const std::string unit = packet.substr(0, packet.size() - left) + (left == 14 ? "System Start\r\n" : "System Start\r");
    const std::vector<std::string> lines = Frame({packet.substr(0, packet.size() - left) + "System Start\r\nRRE;1;53\r\n"});
    EXPECT_EQ(lines, (std::vector<std::string>{AsLine(unit), "RRE;1;53\r"}));
    EXPECT_TRUE(LineFramer::CutByRestart(CString::FromUtf8(AsLine(unit))));
  }
}

TEST(LineFramerTest, ARestThatGrowsTooLongIsALineAsItIs) {
  LineFramer framer;
  const std::string piece(LineFramer::kMaxRest / 2, 'x');
  EXPECT_TRUE(framer.Feed(piece).empty());
  EXPECT_TRUE(framer.Feed(piece).empty()) << "exactly the limit still waits";
  const std::vector<CString> lines = framer.Feed("y");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(static_cast<size_t>(lines[0].GetLength()), LineFramer::kMaxRest + 1);
  EXPECT_FALSE(framer.HasRest());
}

// The session's dispatch of one delivery as the main window does it: each line to the echo filter,
// the rest to the parsers; what reached the parsers, and what was shown.
struct Dispatched {
  std::vector<std::string> parsed;
  std::vector<std::string> shown;
};

Dispatched Dispatch(DeviceSession& session, const std::vector<std::string>& deliveries) {
  Dispatched out;
  for (const std::string& d : deliveries) {
    const std::vector<CString> lines = session.Receive(d);
    session.State().echo.DeliveryStarted(lines);
    for (const CString& line : lines) {
      if (line.GetLength() < 3) continue;
      bool echo = false;
      if (session.State().echo.Take(line, &echo)) {
        if (!echo) out.shown.push_back(line.ToUtf8());
        continue;
      }
      out.parsed.push_back(line.ToUtf8());
    }
    session.State().echo.DeliveryEnded();
  }
  return out;
}

TEST(EchoFilterTest, TheEchoOfATypedCommandReachesNoParserAtAnyCut) {
  struct Case {
    const char* what;
    std::string typed;
    std::string answer;  // the echo first
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"status", "$PVRNTW", "$PVRNTW\r\n$PVRNTW;1;-71;LTE\r\n", {"$PVRNTW;1;-71;LTE\r"}},
      {"version", "$PVRVer;1416", "$PVRVer;1416\r\n$PVRVer;1416;VR600;150\r\n", {"$PVRVer;1416;VR600;150\r"}},
      {"echo alone", "$PVRECHO2", "$PVRECHO2\r\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (size_t at = 0; at < c.answer.size(); ++at) {
      DeviceSession session;
      session.State().echo.Start(CString::FromUtf8(c.typed));
      std::vector<std::string> deliveries;
      if (at == 0) {
        deliveries = {c.answer};
      } else {
        deliveries = {c.answer.substr(0, at), c.answer.substr(at)};
      }
      const Dispatched d = Dispatch(session, deliveries);
      EXPECT_TRUE(d.parsed.empty()) << "cut after " << at << ": " << (d.parsed.empty() ? "" : d.parsed[0]);
      // The answer is shown as it stands, also when it comes in a delivery after the echo's.
      EXPECT_EQ(d.shown, c.shown) << "cut after " << at;
    }
  }
}

TEST(EchoFilterTest, TheFilterEndsWithTheFirstDeliveryWhoseLastLineIsNotTheEcho) {
  DeviceSession session;
  session.State().echo.Start(L"$PVRECHO2");
  Dispatch(session, {"$PVR", "ECHO2\r\n"});
  EXPECT_TRUE(session.State().echo.On()) << "the echo ended its delivery";
  const Dispatched shown = Dispatch(session, {"ANSWER TWO\r\n"});
  EXPECT_EQ(shown.shown, (std::vector<std::string>{"ANSWER TWO\r"}));
  EXPECT_FALSE(session.State().echo.On());
  const Dispatched parsed = Dispatch(session, {"ANSWER THREE\r\n"});
  EXPECT_EQ(parsed.parsed, (std::vector<std::string>{"ANSWER THREE\r"}));
}

// The answers to requests sent before the typed command come before its echo: in the echo's own
// delivery they reach their parsers; the lines after the echo are shown as they stand.
TEST(EchoFilterTest, LinesAheadOfTheEchoInItsDeliveryReachTheParsers) {
  DeviceSession session;
  session.State().echo.Start(L"$PVRNTW");
  const Dispatched d =
      Dispatch(session, {"$T;Res;GEN;0;web;30\r\n$PVR;GEO;1;Clocktower;1\r\n$PVRNTW\r\n$PVRNTW;1;-71;LTE\r\n"});
  EXPECT_EQ(d.parsed, (std::vector<std::string>{"$T;Res;GEN;0;web;30\r", "$PVR;GEO;1;Clocktower;1\r"}));
  EXPECT_EQ(d.shown, (std::vector<std::string>{"$PVRNTW;1;-71;LTE\r"}));
  EXPECT_FALSE(session.State().echo.On());
}

TEST(DeviceSessionTest, TheStateStartsAfreshAndTheRestartCountOutlivesIt) {
  DeviceSession session;
  session.Receive("half a li");
  session.State().echo.Start(L"$PVRNTW");
  session.State().lineStart = L"start";
  session.Queue(L"$PVRUPD\r");
  EXPECT_FALSE(session.CountRestart());
  session.Reset();
  EXPECT_FALSE(session.State().framer.HasRest());
  EXPECT_FALSE(session.State().echo.On());
  EXPECT_TRUE(session.State().lineStart.IsEmpty());
  EXPECT_FALSE(session.HasQueued()) << "nothing queued for the old session goes to the new one";
  EXPECT_EQ(session.Restarts(), 1) << "restarts are the connection's, not the state's";
  EXPECT_FALSE(session.CountRestart());
  EXPECT_FALSE(session.CountRestart());
  EXPECT_TRUE(session.CountRestart()) << "one restart past the limit";
  session.ResetRestarts();
  EXPECT_FALSE(session.CountRestart());
}

// A session that ends in the middle of everything (a step and a write awaited, a command out and
// one queued, half a packet received) leaves nothing the next one could take: no deadline comes due,
// the rest of the old packet makes no packet, and a packet of the new session is kept on its own.
TEST(DeviceSessionTest, AnEndedSessionLeavesNothingToTheNext) {
  DeviceSession session;
  session.Await(brelvano::DeviceStep::SubFile, L"AT^$ReqXmlPk\r", 1000, 10000);
  session.Await(brelvano::DeviceStep::PageWrite, L"$TGEN;0;unlocked.net\r", 1000, 10000);
  session.State().request.lastCommand = L"$TGEN;0;unlocked.net\r";
  session.State().flags.bXmlDownload = TRUE;
  session.Queue(L"AT^$ReqXmlPk\r");
  const std::string half = std::string("\x02\x00\x04\x80" "AB", 6);
  const std::string rest = std::string("CD\x04\x03", 4);
  brelvano::DownloadAssembly& old = session.State().download;
  EXPECT_EQ(old.FeedPacket(reinterpret_cast<const BYTE*>(half.data()), 6), brelvano::PacketState::Open);

  session.Reset();
  EXPECT_TRUE(session.Steps().TakeDue(~0ull).empty()) << "no deadline of the old session comes due";
  EXPECT_FALSE(session.HasQueued());
  EXPECT_TRUE(session.Request().lastCommand.IsEmpty()) << "no answer is taken for the old command";
  EXPECT_FALSE(session.State().flags.bXmlDownload);
  brelvano::DownloadAssembly& fresh = session.State().download;
  EXPECT_EQ(fresh.FeedPacket(reinterpret_cast<const BYTE*>(rest.data()), 4), brelvano::PacketState::Open)
      << "the rest of the old packet is no packet";
  const std::string packet = std::string("\x02\x00\x02\x81" "XY\x01\x03", 8);
  ASSERT_EQ(fresh.FeedPacket(reinterpret_cast<const BYTE*>(packet.data()), 8), brelvano::PacketState::Good);
  fresh.KeepPayload();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(fresh.xmlBuffer), static_cast<size_t>(fresh.nXmlReceived)), "XY");
}

// A keyword answer counts only while its step awaits it: a status section only for the section
// asked, a late or repeated answer (its step ended, or a later step of the road awaited) for nothing.
TEST(DeviceSessionTest, ALineAnswersOnlyTheStepAwaited) {
  using brelvano::DeviceStep;
  struct Case {
    const char* what;
    std::vector<std::pair<DeviceStep, const wchar_t*>> awaited;  // in order
    DeviceStep ended;                                            // ended after (None: none)
    DeviceStep step;
    const wchar_t* line;
    bool answers;
  };
  const Case cases[] = {
      {"the version while it is asked", {{DeviceStep::Version, L"$PVRVer;1416"}}, DeviceStep::None, DeviceStep::Version,
       L"$PVR;Ver;VR600;150\r", true},
      {"a version answer after the version step ended", {{DeviceStep::Version, L"$PVRVer;1416"}}, DeviceStep::Version,
       DeviceStep::Version, L"$PVR;Ver;VR600;150\r", false},
      {"a late ready answer once the version is asked",
       {{DeviceStep::Ready, L"$PVRRdy"}, {DeviceStep::Version, L"$PVRVer;1416"}}, DeviceStep::None, DeviceStep::Ready,
       L"$PVR;Rdy\r", false},
      {"the status section asked", {{DeviceStep::StatusSection, L"AT^$PVRNTW\r"}}, DeviceStep::None,
       DeviceStep::StatusSection, L"$PVR;NTW;1;2\r", true},
      {"another status section", {{DeviceStep::StatusSection, L"AT^$PVRNTW\r"}}, DeviceStep::None,
       DeviceStep::StatusSection, L"$PVR;RPT;1;2\r", false},
      {"a status answer with no status step", {}, DeviceStep::None, DeviceStep::StatusSection, L"$PVR;NTW;1;2\r", false},
      {"a write's answer beside a road step",
       {{DeviceStep::Version, L"$PVRVer;1416"}, {DeviceStep::GeofenceWrite, L"$TGEO;1"}}, DeviceStep::None,
       DeviceStep::GeofenceWrite, L"$TGEO;Res;1\r", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceSession session;
    for (const auto& [step, request] : c.awaited) session.Await(step, request, 0, 10000);
    if (c.ended != DeviceStep::None) session.EndStep(c.ended);
    EXPECT_EQ(session.Answers(c.step, c.line), c.answers);
    session.Reset();
    EXPECT_FALSE(session.Answers(c.step, c.line)) << "nothing is awaited after the session's end";
  }
}

TEST(DeviceSessionTest, QueuedCommandsLeaveFirstInFirstOutOverTheLink) {
  // A scripted link: what it was given, in order.
  struct ScriptedLink : brelvano::DeviceLink {
    std::vector<std::string> written;
    long Write(const CString& text) override {
      written.push_back(text.ToUtf8());
      return text.GetLength();
    }
  } link;
  DeviceSession session;
  session.SetLink(&link);
  for (const wchar_t* c : {L"A\r", L"B\r", L"C\r"}) session.Queue(c);
  session.Queue(L"A\r");
  while (session.HasQueued()) session.Link()->Write(session.TakeQueued());
  EXPECT_EQ(link.written, (std::vector<std::string>{"A\r", "B\r", "C\r", "A\r"}));
  EXPECT_TRUE(session.TakeQueued().IsEmpty());
}

// The session writes through its link: a command goes out whole in the device's character set, or
// not at all, and only a command the port took whole is out (its answer is awaited).
TEST(DeviceSessionTest, ACommandIsWrittenWholeOrNotAtAll) {
  using brelvano::WriteOutcome;
  struct ShortLink : brelvano::DeviceLink {
    long taken = -1;  // the bytes the port takes (-1: all)
    std::vector<std::string> written;
    long Write(const CString& text) override {
      written.push_back(text.ToUtf8());
      return taken < 0 ? text.GetLength() : taken;
    }
  };
  // A read's answer with nothing to give answers any read of its code.
  const CString answer = L"RRE;123;50\r";
  struct Row {
    const char* name;
    CString typed;
    long taken;
    WriteOutcome outcome;
    CString lost;
    bool reachesThePort;
  } rows[] = {
      {"taken whole", L"AT^REQ;123;50;26\r", -1, WriteOutcome::Written, L"", true},
      {"taken in part", L"AT^REQ;123;50;26\r", 5, WriteOutcome::NotTaken, L"", true},
      {"taken by no port", L"AT^REQ;123;50;26\r", 0, WriteOutcome::NotTaken, L"", true},
      {"a character the device lacks", L"AT^REQ;123;50;26\U0001F600\r", -1, WriteOutcome::Uncarried, L"\U0001F600", false},
      {"one byte too long on the wire", L"AT^REQ;123;50;" + CString(std::wstring(1500 - 16, L'2').c_str()) + L"\r", -1,
       WriteOutcome::TooLong, L"", false},
      {"as long as a line can be", L"AT^REQ;123;50;" + CString(std::wstring(1499 - 16, L'2').c_str()) + L"\r", -1,
       WriteOutcome::Written, L"", true},
  };
  for (const Row& row : rows) {
    ShortLink link;
    link.taken = row.taken;
    DeviceSession session;
    session.SetLink(&link);
    session.TypeCommand(row.typed);
    const brelvano::WriteResult result = session.Write(row.typed, L"+" + row.typed, [] { return uint64_t{1000}; }, 500);
    EXPECT_EQ(result.outcome, row.outcome) << row.name;
    EXPECT_EQ(result.lost, row.lost) << row.name;
    // The port is given the command as it carries it, never the bare command.
    EXPECT_EQ(link.written, row.reachesThePort ? std::vector<std::string>{(L"+" + row.typed).ToUtf8()}
                                               : std::vector<std::string>{})
        << row.name;
    EXPECT_EQ(session.TakeTypedReadAnswer(answer, false, 1001), row.outcome == WriteOutcome::Written)
        << row.name << ": answered";
  }
}

// A port that holds a write (its output queue full) takes nothing off the device's time to answer:
// the answer is awaited from the moment the port took the command.
TEST(DeviceSessionTest, AnAnswerIsAwaitedFromTheMomentThePortTookTheCommand) {
  uint64_t now = 1000;
  struct SlowLink : brelvano::DeviceLink {
    uint64_t* pNow = nullptr;
    long Write(const CString& text) override {
      *pNow += 3000;
      return text.GetLength();
    }
  } link;
  link.pNow = &now;
  const CString typed = L"AT^REQ;123;50;26\r";
  const CString answer = L"RRE;123;50\r";
  for (const uint64_t answerMs : {4000 + 499, 4000 + 500}) {
    DeviceSession session;
    session.SetLink(&link);
    session.TypeCommand(typed);
    session.Write(typed, typed, [&now] { return now; }, 500);
    EXPECT_EQ(session.TakeTypedReadAnswer(answer, false, answerMs), answerMs < now + 500) << answerMs;
    now = 1000;
  }
}

// What the session makes of a download gone quiet: the window only acts on it.
TEST(DeviceSessionTest, AQuietDownloadIsJudgedByWhatCameLast) {
  using brelvano::QuietAction;
  struct Case {
    const char* what;
    bool portOpen;
    bool xml;
    bool json;
    bool singleFile;
    bool inPacket;         // an XML packet is open
    bool keptOne;          // a packet was kept before
    std::string lastBytes;
    QuietAction action;
    bool awaitedPacketMissing;
    bool askByNumber = false;  // a sub-file's packet is asked for again by its number
  };
  const Case cases[] = {
      {"the port closed", false, true, false, true, false, true, "", QuietAction::Stop, false},
      {"no download yet", true, false, false, true, false, false, "", QuietAction::Wait, false},
      {"an open XML packet", true, true, false, true, true, true, "\x02\x02\x00\x80<grp", QuietAction::ResendPacket, false},
      {"nothing of the awaited packet", true, true, false, true, false, true, "\x41\x03", QuietAction::ResendPacket, true},
      {"nothing of the first packet", true, true, false, true, false, false, "", QuietAction::ResendPacket, false},
      {"nothing of a sub-file's packet", true, true, false, false, false, true, "\x41\x03", QuietAction::ResendPacket, false,
       true},
      {"an open sub-file packet", true, true, false, false, true, true, "\x02\x02\x00\x80<grp", QuietAction::ResendPacket,
       false, false},
      {"a restart inside an XML packet", true, true, false, true, true, true, "<grp tiSystem Start\r\n", QuietAction::Restart,
       false},
      {"an open JSON frame", true, false, true, true, false, false, "\x02$PVR;JsonPk;1;00;{", QuietAction::GiveUp, false},
      {"a restart inside a JSON string", true, false, true, true, false, false, "{\"System Start\r\n", QuietAction::Restart,
       false},
      {"the words inside a JSON string with more after them", true, false, true, true, false, false, "{\"System Start\"",
       QuietAction::GiveUp, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceSession session;
    auto& flags = session.State().flags;
    auto& download = session.State().download;
    flags.bXmlDownload = c.xml;
    flags.bJsonDownload = c.json;
    download.units.bInFrame = c.inPacket;
    if (c.keptOne) download.units.lastKeptPacket = "\x02\x00\x01\x80\x41\x41";
    download.NoteReceived(reinterpret_cast<const BYTE*>(c.lastBytes.data()), static_cast<unsigned>(c.lastBytes.size()));
    const brelvano::QuietVerdict verdict = session.DownloadQuiet(c.portOpen, c.singleFile);
    EXPECT_EQ(verdict.action, c.action);
    EXPECT_EQ(verdict.awaitedPacketMissing, c.awaitedPacketMissing);
    EXPECT_EQ(verdict.askByNumber, c.askByNumber);
  }
}

// One delivery of a definition download as the main window hands it on: the restart outside a
// packet or frame, the packet or frame assembly, then the restart in the bytes behind a packet or
// frame that closed in it. TRUE when the delivery took the restart.
bool DeliverDownload(DeviceSession& session, const std::string& delivery) {
  if (session.RestartOutsideDownloadUnit(delivery)) return true;
  brelvano::DownloadAssembly& assembly = session.State().download;
  const auto* bytes = reinterpret_cast<const BYTE*>(delivery.data());
  const auto count = static_cast<unsigned>(delivery.size());
  assembly.units.nDeliveryRest = 0;
  if (session.State().flags.bXmlDownload) {
    assembly.FeedPacket(bytes, count);
  } else {
    const brelvano::FrameState frame = assembly.FeedJson(bytes, count);
    if (frame == brelvano::FrameState::Restart) return true;
    std::string data;
    if (frame == brelvano::FrameState::Whole) assembly.TakeJsonFrame(count, &data);
  }
  const size_t rest = std::min<size_t>(assembly.units.nDeliveryRest, delivery.size());
  return rest > 0 && session.RestartAfterDownloadUnit(delivery.substr(delivery.size() - rest));
}

// The device's restart line cut in two deliveries at every byte, outside any packet or frame of a
// definition download: the restart is taken in the delivery that makes its words whole, as if the
// line had come in one, whatever came before it in the first delivery. Inside a packet or a JSON
// string the words are the definition's text (the quiet time tells them apart).
TEST(DeviceSessionTest, ARestartCutAcrossDeliveriesIsTakenWhenItsWordsAreWhole) {
  const std::string line = "System Start\r\n";
  const size_t words = line.find('\r');
  const std::string packet = std::string("\x02\x00\x02\x80" "XY\x01\x03", 8);
  const std::string frame = "\x02$PVR;JsonPk;1;00;{\"a\":\"b\"}\x03";
  struct Case {
    const char* what;
    bool json;
    std::string before;  // the first delivery's bytes ahead of the first piece
    bool lineMode;       // the first delivery comes before the download runs
    bool inside;         // the words stand inside a packet or a JSON string
  };
  const Case cases[] = {
      {"between XML packets", false, "", false, false},
      {"behind an XML packet closed in the first delivery", false, packet, false, false},
      {"between JSON frames", true, "", false, false},
      {"behind a JSON frame closed in the first delivery", true, frame, false, false},
      {"behind the line that starts the download", false, "$PVR;StartXML;900\r\n", true, false},
      {"inside an open XML packet", false, std::string("\x02\x00\x40\x80<grp ", 9), false, true},
      {"inside a string of an open JSON frame", true, "\x02$PVR;JsonPk;1;00;{\"", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (size_t cut = 1; cut < line.size(); ++cut) {
      DeviceSession session;
      const std::string first = c.before + line.substr(0, cut);
      const std::string second = line.substr(cut);
      bool atFirst = false;
      if (c.lineMode) {
        // The line path takes a line that is whole; the download starts with the rest in the framer.
        for (const CString& l : session.Receive(first)) atFirst = atFirst || l.Find(L"System Start") >= 0;
      } else {
        (c.json ? session.State().flags.bJsonDownload : session.State().flags.bXmlDownload) = TRUE;
        atFirst = DeliverDownload(session, first);
      }
      if (c.lineMode) session.State().flags.bXmlDownload = TRUE;
      const bool atSecond = !atFirst && DeliverDownload(session, second);
      if (c.inside) {
        EXPECT_FALSE(atFirst || atSecond) << "cut after " << cut;
        continue;
      }
      const bool whole = cut >= words + (c.lineMode ? 1 : 0);
      EXPECT_EQ(atFirst, whole) << "cut after " << cut;
      EXPECT_EQ(atSecond, !whole) << "cut after " << cut << ": taken when the line is whole";
    }
  }
}

// A "$PVR;" keyword line answers the road step awaited, by its command word; one that answers
// nothing asked is unasked. A file download line's acknowledgement is taken once.
TEST(DeviceSessionTest, AKeywordLineIsMatchedToWhatWasAsked) {
  using brelvano::DeviceStep;
  struct Case {
    const char* what;
    DeviceStep awaited;
    const wchar_t* request;
    bool adpPoll;
    const wchar_t* line;
    DeviceStep step;
    bool unasked;
  };
  const Case cases[] = {
      {"the ready answer awaited", DeviceStep::Ready, L"$PVRRdy", false, L"$PVR;Rdy\r", DeviceStep::Ready, false},
      {"a version answer nobody asked for", DeviceStep::Ready, L"$PVRRdy", false, L"$PVR;Ver;VR600;150\r",
       DeviceStep::Version, true},
      {"the start line of the definition asked", DeviceStep::DefinitionStart, L"$PVRGetXml", false, L"$PVR;StartXML;900\r",
       DeviceStep::DefinitionStart, false},
      {"a status section answered out of turn", DeviceStep::StatusSection, L"AT^$PVRNTW", false, L"$PVR;EVT;1\r",
       DeviceStep::StatusSection, true},
      {"the ADP answer of the poll", DeviceStep::None, L"", true, L"$PVR;ADP;1\r", DeviceStep::None, false},
      {"an ADP answer with no poll", DeviceStep::None, L"", false, L"$PVR;ADP;1\r", DeviceStep::None, true},
      {"diagnosis data while the Diagnosis page is shown", DeviceStep::None, L"", true, L"$PVR;DIAG;1;2;3\r",
       DeviceStep::None, false},
      {"diagnosis data with another page shown", DeviceStep::None, L"", false, L"$PVR;DIAG;1;2;3\r", DeviceStep::None,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceSession session;
    if (c.awaited != DeviceStep::None) session.Await(c.awaited, c.request, 0, 1000);
    session.State().flags.bAdpPollRunning = c.adpPoll;
    // The same row's poll for a diagnosis line: its page is shown.
    session.ShowDiagnosis(c.adpPoll);
    const brelvano::LegacyMatch match = session.MatchLegacyReply(c.line);
    EXPECT_EQ(match.step, c.step);
    EXPECT_EQ(match.unasked, c.unasked);
  }
  DeviceSession session;
  EXPECT_FALSE(session.TakeDownloadAck(L"VRMCUDL")) << "nothing awaited";
  session.State().awaitedDownloadAck = L"VRMCUDLST";
  EXPECT_FALSE(session.TakeDownloadAck(L"VRMCUDL")) << "the answer of another line";
  EXPECT_TRUE(session.TakeDownloadAck(L"VRMCUDLST"));
  EXPECT_FALSE(session.TakeDownloadAck(L"VRMCUDLST")) << "a repeated answer";
}

// A file download line's refusal refuses the line out even behind an acknowledgement that came in
// front of it (a late repeat of the line before's); it refuses nothing of another kind or with no
// line out, and the next line starts clean.
TEST(DeviceSessionTest, ADownloadLinesRefusalIsItsOwnWhateverCameInFront) {
  struct Case {
    const char* name;
    const wchar_t* out;      // the line out ("": none)
    bool acknowledgedFirst;  // an acknowledgement of its kind came in front
    const wchar_t* refusal;
    bool refused;
  } cases[] = {
      {"a refusal of the block out", L"VRMCUDL", false, L"VRMCUDL", true},
      {"a refusal behind a repeat", L"VRMCUDL", true, L"VRMCUDL", true},
      {"a start line's refusal at a block", L"VRMCUDL", false, L"VRMCUDLST", false},
      {"no line out", L"", false, L"VRMCUDL", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceSession session;
    if (*c.out != L'\0') session.DownloadLineOut(c.out);
    if (c.acknowledgedFirst) {
      EXPECT_TRUE(session.TakeDownloadAck(c.out));
    }
    EXPECT_EQ(session.TakeDownloadRefusal(c.refusal), c.refused);
    EXPECT_EQ(session.DownloadLineRefused(), c.refused);
    if (c.refused) {
      EXPECT_FALSE(session.TakeDownloadAck(c.out)) << "no acknowledgement after the refusal";
    }
    session.DownloadLineOut(L"VRMCUDL");
    EXPECT_FALSE(session.DownloadLineRefused()) << "the next line starts clean";
    session.EndDownload();
    EXPECT_FALSE(session.TakeDownloadRefusal(L"VRMCUDL")) << "no line out after the download";
  }
}

// The acknowledgement of the framed command out that no awaited write takes (the window's fallback
// applier) is taken once, and only in the model it was composed in.
TEST(DeviceSessionTest, AComposedCommandsAnswerIsTakenOnceInItsOwnModel) {
  DeviceSession session;
  session.Composed(3);
  EXPECT_FALSE(session.TakeComposedAnswer(4)) << "another definition was loaded since";
  EXPECT_TRUE(session.TakeComposedAnswer(3));
  EXPECT_FALSE(session.TakeComposedAnswer(3)) << "an acknowledgement repeated";
  session.Composed(3);
  EXPECT_TRUE(session.TakeComposedAnswer(3)) << "the next command's own";
  session.Composed(4);
  EXPECT_FALSE(session.TakeComposedAnswer(3)) << "composed in the newer model";
  EXPECT_TRUE(session.TakeComposedAnswer(4));
}

// The answer of a command typed on the command line is that command's: the same command word,
// echoing the typed values.
TEST(DeviceSessionTest, ATypedCommandsAnswerIsKnownByItsWordAndValues) {
  struct Case {
    const char* what;
    const wchar_t* typed;
    const wchar_t* line;
    bool answers;
  };
  const Case cases[] = {
      {"its echoed values", L"$TGEN;0;typed.net;30", L"$TGEN;Res;0;typed.net;30\r", true},
      {"typed with the AT^ form", L"AT^$TGEN;0;typed.net;30", L"$TGEN;Res;0;TYPED.NET;30\r", true},
      {"another command word", L"$TRPT;0;typed.net;30", L"$TGEN;Res;0;typed.net;30\r", false},
      {"other values", L"$TGEN;0;typed.net;30", L"$TGEN;Res;0;page.net;30\r", false},
      {"nothing typed", L"", L"$TGEN;Res;0;typed.net;30\r", false},
      {"a typed command of no values", L"$PVRNTW", L"$PVR;NTW;1\r", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceSession session;
    if (*c.typed != 0) session.TypeCommand(c.typed);
    EXPECT_EQ(session.AnswersTypedCommand(c.line, L';'), c.answers);
    EXPECT_EQ(session.State().echo.On(), *c.typed != 0) << "the echo filter starts with it";
  }
}

// A read typed on the command line is answered once, by a reply of its code and elements: the
// same reply again, one after another command was typed, or one in a new session answers nothing.
// The line taken is known as the answer while it is handled, and only then.
TEST(DeviceSessionTest, ATypedReadIsAnsweredOnce) {
  const CString typed = L"AT^REQ;123;50;26";
  const CString answer = L"RRE;123;50;26#816694E002C1B810012C0100\r";
  const CString other = L"RRE;123;50;30#016694E002C1B81000640100\r";
  DeviceSession session;
  EXPECT_FALSE(session.TakeTypedReadAnswer(answer, false, 0)) << "nothing typed";
  session.TypeCommand(typed);
  EXPECT_FALSE(session.TakeTypedReadAnswer(other, false, 0)) << "elements not asked";
  EXPECT_FALSE(session.TakeTypedReadAnswer(L"RRE;123;41;26#01\r", false, 0)) << "another code";
  EXPECT_FALSE(session.TakeTypedReadAnswer(L"RPR;123;41;ERROR\r", true, 0)) << "a refusal of another code";
  EXPECT_TRUE(session.TakeTypedReadAnswer(answer, false, 0)) << "its answer";
  EXPECT_TRUE(session.AnswersTypedRead(answer));
  EXPECT_FALSE(session.AnswersTypedRead(other));
  EXPECT_FALSE(session.TakeTypedReadAnswer(answer, false, 0)) << "the same reply again";
  EXPECT_FALSE(session.AnswersTypedRead(answer)) << "the same reply again";
  session.TypeCommand(typed);
  EXPECT_TRUE(session.TakeTypedReadAnswer(answer, false, 0)) << "the read typed again is answered again";
  session.TypeCommand(typed);
  session.TypeCommand(L"AT^CMD;123;01");
  EXPECT_FALSE(session.TakeTypedReadAnswer(answer, false, 0)) << "another command typed since";
  session.TypeCommand(typed);
  session.Reset();
  EXPECT_FALSE(session.TakeTypedReadAnswer(answer, false, 0)) << "a new session";
}

// A list read typed on the command line is answered by every line of its list up to its end,
// whatever deliveries they come in; a list line after the end, after the read's deadline, with the
// same list read out for a page, or of another list answers no typed command.
TEST(DeviceSessionTest, ATypedListReadIsAnsweredByAllItsLines) {
  const CString entry = L"$PVR;AP;Req;1;home;WPA2;secret\r";
  const CString total = L"$PVR;AP;Total;2\r";
  DeviceSession session;
  EXPECT_FALSE(session.TakeTypedListAnswer(entry, 0)) << "nothing typed";
  session.TypeCommand(L"AT^$PVRRAP");
  EXPECT_FALSE(session.TakeTypedListAnswer(entry, 0)) << "not out yet";
  session.WentOut(L"AT^$PVRRAP\r", 100, 1000);
  EXPECT_FALSE(session.TakeTypedListAnswer(L"$PVR;GEO;Req;1;3;25.0;121.5;300\r", 200)) << "another list";
  EXPECT_TRUE(session.TakeTypedListAnswer(entry, 200));
  EXPECT_TRUE(session.TakeTypedListAnswer(L"$PVR;AP;Req;2;work;WPA2;other\r", 300));
  EXPECT_TRUE(session.TakeTypedListAnswer(total, 400)) << "its end";
  EXPECT_FALSE(session.TakeTypedListAnswer(entry, 500)) << "after its end";
  session.TypeCommand(L"$PVRRAP");
  session.WentOut(L"$PVRRAP\r", 1000, 1000);
  EXPECT_FALSE(session.TakeTypedListAnswer(entry, 2000)) << "past its deadline";
  session.TypeCommand(L"$PVRRAP");
  session.WentOut(L"$PVRRAP\r", 3000, 1000);
  session.State().request.lastCommand = L"AT^$PVRRAP\r";
  EXPECT_FALSE(session.TakeTypedListAnswer(entry, 3100)) << "the page's list read takes its lines";
}

// A typed read the device refused (naming its code or none), said it does not support, or left
// unanswered past its deadline is over: its answer coming after that is none of it. Within its
// deadline the answer is taken.
TEST(DeviceSessionTest, ATypedReadRefusedOrPastItsDeadlineIsOver) {
  const CString typed = L"AT^REQ;123;50;26";
  const CString answer = L"RRE;123;50;26#816694E002C1B810012C0100\r";
  struct Row {
    const char* name;
    const wchar_t* refusal;  // a refusal that comes first (none: nullptr)
    uint64_t answerMs;       // when the answer comes; the read went out at 1000 with 500 ms to go
    bool taken;
  } rows[] = {
      {"answered in its time", nullptr, 1499, true},
      {"answered past its time", nullptr, 1500, false},
      {"refused", L"RPR;123;50;ERROR\r", 1001, false},
      {"refused, naming no code", L"RPR;123;ERROR\r", 1001, false},
      {"not supported", L"USP;123;50\r", 1001, false},
      {"not supported, naming no code", L"USP\r", 1001, false},
      {"a refusal of another code", L"RPR;123;41;ERROR\r", 1001, true},
  };
  for (const Row& row : rows) {
    DeviceSession session;
    session.TypeCommand(typed);
    session.WentOut(typed, 1000, 500);
    if (row.refusal != nullptr) {
      EXPECT_FALSE(session.TakeTypedReadAnswer(row.refusal, true, 1001)) << row.name;
    }
    EXPECT_EQ(session.TakeTypedReadAnswer(answer, false, row.answerMs), row.taken) << row.name;
    EXPECT_EQ(session.AnswersTypedRead(answer), row.taken) << row.name;
  }
  // A reply ahead of the read's echo in its delivery came before the read: the one after it answers.
  DeviceSession session;
  session.TypeCommand(typed);
  session.WentOut(typed, 1000, 500);
  session.State().echo.DeliveryStarted({answer, typed + L"\r", answer});
  EXPECT_FALSE(session.TakeTypedReadAnswer(answer, false, 1001)) << "ahead of the echo";
  EXPECT_FALSE(session.TakeTypedReadAnswer(L"RPR;123;50;ERROR\r", true, 1001)) << "a refusal ahead of the echo";
  bool echo = false;
  EXPECT_TRUE(session.State().echo.Take(typed + L"\r", &echo) && echo);
  EXPECT_TRUE(session.TakeTypedReadAnswer(answer, false, 1001)) << "after the echo";
  // A read that could not be sent is answered by nothing.
  session.TypeCommand(typed);
  session.NotSent(typed + L"\r");
  EXPECT_FALSE(session.TakeTypedReadAnswer(answer, false, 1001)) << "not sent";
}

// The device answers in order: an answer carrying only its command word and a refusal is the
// answer of the oldest command of that word out, typed on the command line or a page's write; an
// answer echoing values is the command's that sent them. Once taken, a typed command is answered;
// one unanswered past its time is awaited no more.
TEST(DeviceSessionTest, ARefusalWithoutValuesAnswersTheOldestCommandOfItsWord) {
  struct Case {
    const char* what;
    bool typedFirst;
    const wchar_t* line;
    bool typedAnswer;
  };
  const Case cases[] = {
      {"typed first, refused", true, L"$TGEN;Res;ERROR\r", true},
      {"the write first, refused", false, L"$TGEN;Res;ERROR\r", false},
      {"typed first, the write's echo", true, L"$TGEN;Res;0;page.net;30\r", false},
      {"the write first, the typed command's echo", false, L"$TGEN;Res;0;typed.net;30\r", true},
      {"typed first, an answer of neither", true, L"$TGEN;Res;OK\r", false},
      {"typed first, another word refused", true, L"$TRPT;Res;ERROR\r", false},
  };
  const CString typed = L"$TGEN;0;typed.net;30";
  brelvano::SentRequest sent;
  sent.header = L"GEN";
  sent.body = L"0;page.net;30";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceSession session;
    const auto type = [&] {
      session.TypeCommand(typed);
      session.WentOut(typed + L"\r", 0, 1000);
    };
    const auto send = [&] {
      session.Await(brelvano::DeviceStep::PageWrite, L"$TGEN;0;page.net;30\r", 0, 1000, sent);
      session.WentOut(L"$TGEN;0;page.net;30\r", 0, 1000);
    };
    if (c.typedFirst) {
      type();
      send();
    } else {
      send();
      type();
    }
    EXPECT_EQ(session.TakeTypedAnswer(c.line, L';', 10), c.typedAnswer);
    EXPECT_EQ(session.AnswersTypedCommand(c.line, L';'), c.typedAnswer);
    if (c.typedAnswer) {
      EXPECT_FALSE(session.TakeTypedAnswer(L"$TGEN;Res;ERROR\r", L';', 20)) << "answered once";
    }
  }
  DeviceSession session;
  session.TypeCommand(typed);
  EXPECT_FALSE(session.TakeTypedAnswer(L"$TGEN;Res;ERROR\r", L';', 10)) << "not out yet";
  session.WentOut(typed, 0, 1000);
  EXPECT_FALSE(session.TakeTypedAnswer(L"$TGEN;Res;ERROR\r", L';', 1000)) << "past its time";
  session.TypeCommand(typed);
  session.WentOut(L"AT^" + typed + L"\r", 1000, 1000);
  EXPECT_TRUE(session.TakeTypedAnswer(L"$TGEN;Res;ERROR\r", L';', 1500)) << "sent in its AT^ form";
}

// A page's write sent again with the same values while its first answer is awaited stays the
// oldest command of its word out: the device's first refusal is the write's, not that of a command
// typed between the two.
TEST(DeviceSessionTest, AWriteSentAgainKeepsItsPlaceBeforeACommandTypedSince) {
  const CString request = L"$TGEN;0;page.net;30\r";
  const CString typed = L"$TGEN;0;typed.net;30";
  brelvano::SentRequest sent;
  sent.header = L"GEN";
  sent.body = L"0;page.net;30";
  DeviceSession session;
  session.Await(brelvano::DeviceStep::PageWrite, request, 0, 1000, sent);
  session.WentOut(request, 0, 1000);
  session.TypeCommand(typed);
  session.WentOut(typed + L"\r", 0, 1000);
  session.Await(brelvano::DeviceStep::PageWrite, request, 0, 1000, sent);
  session.WentOut(request, 0, 1000);
  EXPECT_FALSE(session.TakeTypedAnswer(L"$TGEN;Res;ERROR\r", L';', 10)) << "the write's first answer";
  session.EndStep(brelvano::DeviceStep::PageWrite);
  EXPECT_TRUE(session.TakeTypedAnswer(L"$TGEN;Res;ERROR\r", L';', 20)) << "then the typed command's";
}

// A typed command the port did not take is not out, and never will be: a page's write of the same
// text that goes out later is the page's, and the device's refusal of it ends the write.
TEST(DeviceSessionTest, ATypedCommandNotSentTakesNoAnswerOfALaterWriteOfTheSameText) {
  const CString command = L"$TGEN;0;same.net;30";
  brelvano::SentRequest sent;
  sent.header = L"GEN";
  sent.body = L"0;same.net;30";
  DeviceSession session;
  session.TypeCommand(command);
  session.NotSent(command + L"\r");
  session.Await(brelvano::DeviceStep::PageWrite, command + L"\r", 0, 1000, sent);
  session.WentOut(command + L"\r", 0, 1000);
  EXPECT_FALSE(session.TakeTypedAnswer(L"$TGEN;Res;ERROR\r", L';', 10)) << "the write's refusal";
  EXPECT_FALSE(session.AnswersTypedCommand(L"$TGEN;Res;ERROR\r", L';'));
  // Typed again, it goes out and is answered as typed.
  session.TypeCommand(command);
  session.WentOut(command + L"\r", 20, 1000);
  session.EndStep(brelvano::DeviceStep::PageWrite);
  EXPECT_TRUE(session.TakeTypedAnswer(L"$TGEN;Res;ERROR\r", L';', 30));
}

}  // namespace devicesession_test
