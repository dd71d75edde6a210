// The session's deliveries in process: the start of a line the port's quiet time left is shown,
// kept and joined to the line that ends it; a packet, the restart's words or a start grown too long
// are lines as they stand; the rest of a delivery waits aside while its lines are handled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "session/devicesession.h"

namespace delivery_test {

using brelvano::DeviceSession;

std::vector<std::string> Utf8(const std::vector<CString>& lines) {
  std::vector<std::string> out;
  for (const CString& line : lines) out.push_back(line.ToUtf8());
  return out;
}

// The bytes of each step go to the session; "~" is the port's quiet time. What the session gives:
// each delivery's lines as handled ("lines"), each start of a line shown after quiet ("shown").
struct Seen {
  std::vector<std::string> lines;
  std::vector<std::string> shown;
};
Seen Drive(DeviceSession& session, const std::vector<std::string>& steps) {
  Seen seen;
  for (const std::string& step : steps) {
    std::vector<CString> lines;
    if (step == "~") {
      DeviceSession::QuietRest quiet = session.TakeQuietRest();
      if (!quiet.lineStart.IsEmpty()) seen.shown.push_back(quiet.before.ToUtf8() + "|" + quiet.lineStart.ToUtf8());
      lines = quiet.settled.empty() ? quiet.lines : quiet.settled;
      if (!quiet.settled.empty()) {
        brelvano::LineFramer rest = session.StartDelivery(&lines);
        session.EndDelivery(std::move(rest), true);
      }
    } else {
      lines = session.Receive(step);
      brelvano::LineFramer rest = session.StartDelivery(&lines);
      session.EndDelivery(std::move(rest), true);
    }
    for (const std::string& line : Utf8(lines)) seen.lines.push_back(line);
  }
  return seen;
}

TEST(DeliveryTest, TheStartOfALineAfterQuietIsShownKeptAndJoinedToItsEnd) {
  const std::string packet = std::string("\x02\x00\x01\x81", 4) + "AA\x03";
  // The packet as the framer gives it: converted from the device's code page.
  const std::string packetLine = platform::BytesToText(CP_ACP, packet).ToUtf8();
  struct Case {
    const char* what;
    std::vector<std::string> steps;
    std::vector<std::string> lines;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"a start, then its end", {"$PVR;GE", "~", "O;1\r\n"}, {"$PVR;GEO;1\r"}, {"|$PVR;GE"}},
      {"a start in two quiet pieces", {"$PVR;", "~", "GE", "~", "O\r"}, {"$PVR;GEO\r"}, {"|$PVR;", "$PVR;|GE"}},
      {"a packet ends the start where it stands", {"$PVR;GE", "~", packet}, {"$PVR;GE", packetLine}, {"|$PVR;GE"}},
      {"the restart's words are a line as they stand", {"$PVR;GE", "~", "System Start", "~"},
       {"$PVR;GE", "System Start"}, {"|$PVR;GE"}},
      {"a line and a start in one delivery", {"$T;Res\r\n$PVR", "~", ";GEO\r"}, {"$T;Res\r", "$PVR;GEO\r"}, {"|$PVR"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceSession session;
    const Seen seen = Drive(session, c.steps);
    EXPECT_EQ(seen.lines, c.lines);
    EXPECT_EQ(seen.shown, c.shown);
    EXPECT_FALSE(session.HasReceiveRest());
  }
}

// A start that grows past what a line can hold is handled as it stands, with the start before it.
TEST(DeliveryTest, AStartGrownTooLongIsALineAsItStands) {
  DeviceSession session;
  const std::string half(brelvano::LineFramer::kMaxRest / 2 + 1, 'x');
  const Seen seen = Drive(session, {half, "~", half, "~"});
  EXPECT_EQ(seen.shown, (std::vector<std::string>{"|" + half}));
  EXPECT_EQ(seen.lines, (std::vector<std::string>{half + half}));
}

// The rest of a delivery waits aside while its lines are handled: it goes back when the session
// goes on with the same port, and goes when the lines ended the session.
TEST(DeliveryTest, TheRestOfADeliveryWaitsAsideWhileItsLinesAreHandled) {
  for (const bool goesOn : {true, false}) {
    SCOPED_TRACE(goesOn);
    DeviceSession session;
    std::vector<CString> lines = session.Receive("System Start\r\n$PVR;VE");
    brelvano::LineFramer rest = session.StartDelivery(&lines);
    EXPECT_FALSE(session.HasReceiveRest()) << "a session started by the lines starts without it";
    session.HandlingLine(lines, 0);
    EXPECT_TRUE(session.DeliveryAhead().empty());
    session.LineHandled();
    session.EndDelivery(std::move(rest), goesOn);
    EXPECT_EQ(session.ReceiveRest().ToUtf8(), goesOn ? "$PVR;VE" : "");
  }
}

}  // namespace delivery_test
