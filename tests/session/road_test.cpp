// The session's road in process: how often the ready command and the ADP poll are sent again, when
// a status chain's "$Get" answer is taken, and which identity answer of the numbered set is the
// identity read's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/devicesession.h"

namespace road_test {

using brelvano::DeviceSession;

// The retry ticks of the ready command: sent again three times, then the wait ends; the ready
// answer starts the count afresh.
TEST(SessionRoad, TheReadyCommandIsSentAgainThreeTimes) {
  DeviceSession session;
  session.ReadyAwaited();
  EXPECT_TRUE(session.WaitingReady());
  std::vector<bool> sent;
  std::vector<bool> waiting;
  for (int tick = 0; tick < 5; ++tick) {
    sent.push_back(session.ReadyResendDue());
    waiting.push_back(session.WaitingReady());
  }
  EXPECT_EQ(sent, (std::vector<bool>{true, true, true, false, false}));
  EXPECT_EQ(waiting, (std::vector<bool>{true, true, true, false, false}))
      << "a resend's answer is the awaited one; once the road gives up none is awaited";
  EXPECT_EQ(session.ReadyResends(), DeviceSession::kMaxReadyResends);

  session.ReadyAnswered();
  EXPECT_EQ(session.ReadyResends(), 0);
  EXPECT_TRUE(session.ReadyResendDue()) << "the count starts afresh after an answer";
}

// The ready answer ends the status chain of the session before it: neither its "$Get" answers nor
// its ADP answer count any more.
TEST(SessionRoad, TheReadyAnswerEndsTheStatusChainBeforeIt) {
  DeviceSession session;
  session.StatusSectionRequested(16);
  session.StatusSectionRequested(8);
  ASSERT_TRUE(session.StatusGetAwaited());
  ASSERT_TRUE(session.AdpPollRunning());
  session.ReadyAnswered();
  EXPECT_FALSE(session.StatusGetAwaited());
  EXPECT_FALSE(session.AdpPollRunning());
  EXPECT_TRUE(session.MatchLegacyReply(L"$PVR;ADP;1").unasked);
}

TEST(SessionRoad, StatusSectionsArmTheirAnswers) {
  struct Case {
    const char* name;
    int code;
    bool getAwaited, adpPoll;
  };
  const Case cases[] = {
      {"MVolt", 16, true, false}, {"MSen", 9, true, false}, {"ADP", 8, false, true},
      {"network", 0, false, false}, {"unknown", 5, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceSession session;
    session.StatusSectionRequested(c.code);
    EXPECT_EQ(session.StatusGetAwaited(), c.getAwaited);
    EXPECT_EQ(session.AdpPollRunning(), c.adpPoll);
    EXPECT_EQ(session.MatchLegacyReply(L"$PVR;ADP;1").unasked, !c.adpPoll);
    session.StatusGetAnswered();
    EXPECT_FALSE(session.StatusGetAwaited()) << "the chain's last answer is taken once";
  }
}

// The ADP poll asks twice more, then ends (the local definition is loaded): a late ADP answer is
// unasked. A new ADP request starts the count afresh.
TEST(SessionRoad, TheAdpPollAsksTwiceMoreThenEnds) {
  DeviceSession session;
  session.StatusSectionRequested(8);
  std::vector<bool> asked;
  for (int tick = 0; tick < 3; ++tick) asked.push_back(session.AdpResendDue());
  EXPECT_EQ(asked, (std::vector<bool>{true, true, false}));
  EXPECT_FALSE(session.AdpPollRunning());
  EXPECT_TRUE(session.MatchLegacyReply(L"$PVR;ADP;1").unasked);

  session.StatusSectionRequested(8);
  EXPECT_TRUE(session.AdpResendDue());
  session.StatusSectionRequested(8);
  EXPECT_TRUE(session.AdpResendDue());
  EXPECT_TRUE(session.AdpResendDue()) << "each request counts from none";
  session.AdpPollEnds();
  EXPECT_TRUE(session.MatchLegacyReply(L"$PVR;ADP;1").unasked);
}

// The identity read of the numbered set: its answer is taken once; after a map reply answered the
// read, the device's number is still taken once (nothing opens again); with no read out, an
// identity answer changes nothing.
TEST(SessionRoad, IdentityAnswersAreTakenOnceForTheReadOut) {
  using Answer = DeviceSession::IdentityAnswer;
  enum Line { Esn, EmptyEsn, Map };
  struct Case {
    const char* name;
    bool requested;
    std::vector<Line> lines;
    std::vector<int> taken;  // per line: the identity answer, or for a map reply mapTaken or -1
  };
  const int read = static_cast<int>(Answer::Read), late = static_cast<int>(Answer::Late),
            unasked = static_cast<int>(Answer::Unasked), mapTaken = 10;
  const Case cases[] = {
      {"the number answers the read", true, {Esn, Esn}, {read, unasked}},
      {"an empty answer answers it too", true, {EmptyEsn, Esn}, {read, unasked}},
      {"the map reply first, the number after it", true, {Map, Esn, Esn}, {mapTaken, late, unasked}},
      {"the map reply first, an empty number after it", true, {Map, EmptyEsn, Esn}, {mapTaken, unasked, late}},
      {"a second map reply", true, {Map, Map}, {mapTaken, -1}},
      {"no read out", false, {Esn, Map, EmptyEsn}, {unasked, -1, unasked}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceSession session;
    if (c.requested) session.IdentityRequested();
    std::vector<int> taken;
    for (Line line : c.lines) {
      if (line == Map) taken.push_back(session.TakeIdentityMap() ? mapTaken : -1);
      else taken.push_back(static_cast<int>(session.TakeIdentity(line == EmptyEsn)));
    }
    EXPECT_EQ(taken, c.taken);
    EXPECT_FALSE(session.IdentityAwaited());
  }
}

}  // namespace road_test
