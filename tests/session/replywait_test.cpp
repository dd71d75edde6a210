// The reply wait in process: the watchdog gives a wait up at its kWatchdogGiveUp-th expiry in a row,
// a refusal of the device fails the exchange waited for, and what a $-set refusal ends.
#include <gtest/gtest.h>

#include "session/devicesession.h"

namespace replywait_test {

using brelvano::DeviceSession;

TEST(ReplyWaitTest, TheWatchdogGivesUpOnlyAtItsLastExpiryInARow) {
  DeviceSession session;
  session.AwaitReply();
  for (int i = 1; i < DeviceSession::kWatchdogGiveUp; ++i) {
    EXPECT_FALSE(session.WatchdogExpired()) << i;
    if (i == 3) session.RearmWatchdog();  // a line answered: the count starts again
  }
  EXPECT_FALSE(session.ReplyTimedOut());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(session.WatchdogExpired());
  EXPECT_TRUE(session.WatchdogExpired());
  EXPECT_TRUE(session.ReplyTimedOut());
  EXPECT_FALSE(session.ReplyTaken());
  EXPECT_EQ(session.WatchdogExpiries(), 0) << "the count starts again";
  // The next wait owes nothing to the one that ran out, nor to a refusal once forgotten.
  session.Refused();
  session.AwaitReply();
  EXPECT_FALSE(session.ReplyTimedOut());
  EXPECT_TRUE(session.ReplyRefused()) << "a new wait keeps the exchange's refusal";
  session.ForgetRefusal();
  EXPECT_TRUE(session.ReplyTaken());
  // A session that starts again starts with no wait.
  session.Refused();
  session.Reset();
  EXPECT_TRUE(session.ReplyTaken());
}

TEST(ReplyWaitTest, ARefusalEndsWhatItAnswersAndNoWriteOrWalkUnderIt) {
  struct Case {
    const char* what;
    bool pageRead;        // a settings page waits for its values
    bool profileReading;  // a profile is read
    bool applying;        // a text profile is changed
    bool saving;          // a text profile is saved
    bool pageWrite;       // a page write is between its lines
    bool walk;            // the read-all walk runs ...
    bool walkDone;        // ... or has ended
    bool read;            // the read's wait ends
    bool strip;           // the tab strip comes back
    bool refused;         // the exchange waited for failed
  };
  const Case cases[] = {
      {"nothing waits", false, false, false, false, false, false, false, false, true, false},
      {"a page reads its values", true, false, false, false, false, false, false, true, true, false},
      {"a profile is read", false, true, false, false, false, false, false, true, true, false},
      {"a text profile is changed", false, false, true, false, false, false, false, false, true, true},
      {"a profile change reads a page", true, false, true, false, false, false, false, true, true, true},
      {"a text profile save's reads end by their own answers", true, true, false, true, false, false, false, false,
       true, false},
      {"a page write between its lines keeps the strip", true, false, false, false, true, false, false, true, false,
       false},
      {"a read of the walk keeps the strip", false, false, false, false, false, true, false, false, false, false},
      {"a walk that ended does not", false, false, false, false, false, true, true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceSession session;
    session.SetProfileReading(c.profileReading);
    session.SetTextProfileApplying(c.applying);
    brelvano::SessionState& state = session.State();
    state.numbered.bTextProfileSaving = c.saving;
    if (c.pageWrite) {
      session.Tab().Begin(0, L"General", {L"PRG;1;10;a\r", L"PRG;1;11;b\r"}, {0, 20}, true);
      session.Tab().NextLine();
    }
    state.numbered.bWalkActive = c.walk;
    state.flags.bReadAllDone = c.walkDone;
    const DeviceSession::RefusalEnds ends = session.TakeSetRefusal(c.pageRead);
    EXPECT_EQ(ends.read, c.read);
    EXPECT_EQ(ends.strip, c.strip);
    EXPECT_EQ(session.ReplyRefused(), c.refused);
  }
}

TEST(ReplyWaitTest, ANumberedRefusalOfAnotherExchangeFailsNoReadOfAProfileSaveNorLineOfAChange) {
  struct Case {
    const char* what;
    bool other;
    bool saving;
    bool applying;
    bool refused;
  };
  const Case cases[] = {
      {"the exchange out", false, false, false, true},
      {"the exchange out of a save", false, true, false, true},
      {"another exchange", true, false, false, true},
      {"another exchange during a save", true, true, false, false},
      {"the line out of a change", false, false, true, true},
      {"another exchange during a change", true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceSession session;
    session.State().numbered.bTextProfileSaving = c.saving;
    session.SetTextProfileApplying(c.applying);
    session.NumberedRefusal(c.other);
    EXPECT_EQ(session.ReplyRefused(), c.refused);
  }
}

// While a text profile change's line waits, an answer naming another code than the line's is
// another exchange's; one naming the line's code or none is the line's; outside a change none is.
TEST(ReplyWaitTest, AnAnswerOfAnotherCodeIsNoneOfAChangesLine) {
  struct Case {
    const char* what;
    bool applying;
    int code;
    bool other;
  };
  const Case cases[] = {
      {"the line's code", true, 5, false},
      {"no code", true, -1, false},
      {"another code", true, 41, true},
      {"another code with no change", false, 41, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceSession session;
    session.SetTextProfileApplying(c.applying);
    session.TextProfileLineOut(L"AT^PRG;123456789012345;05;01#45;04#apn.org");
    EXPECT_EQ(session.AnswersOtherThanTextProfileLine(c.code), c.other);
  }
}

// The watchdog is a deadline on the session's clock: it expires once a period after it was armed
// (or expired), however long the clock stood still; the answer of a line started again its count;
// the session's end or the wait's end stops it.
TEST(ReplyWaitTest, TheWatchdogExpiresOnTheSessionsClock) {
  constexpr uint64_t kPeriod = 500;
  struct Case {
    const char* what;
    // Applied after the seventh expiry, before the eighth period runs out.
    void (*between)(DeviceSession&);
    uint64_t gaveUpAfterMs;  // from the arming; 0: never within the run
  };
  const Case cases[] = {
      {"a silent device: the eighth expiry gives up", [](DeviceSession&) {}, 8 * kPeriod},
      {"a late answer inside the window counts from none again", [](DeviceSession& s) { s.RearmWatchdog(); },
       15 * kPeriod},
      {"the session ended inside the wait", [](DeviceSession& s) { s.Reset(); }, 0},
      {"the wait ended", [](DeviceSession& s) { s.StopWatchdog(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceSession session;
    const uint64_t start = 10000;
    session.AwaitReply();
    session.ArmWatchdog(start, kPeriod);
    EXPECT_EQ(session.NextDueMs(), start + kPeriod);
    uint64_t gaveUp = 0;
    for (uint64_t t = start + 100; t <= start + 20 * kPeriod; t += 100) {
      if (t == start + 7 * kPeriod + 100) c.between(session);
      if (session.OnTick(t).watchdogGaveUp) {
        EXPECT_EQ(gaveUp, 0u) << "it gives up once";
        gaveUp = t - start;
      }
    }
    EXPECT_EQ(gaveUp, c.gaveUpAfterMs);
    EXPECT_EQ(session.ReplyTimedOut(), c.gaveUpAfterMs != 0);
    EXPECT_FALSE(session.WatchdogArmed()) << "a wait given up or ended is watched no more";
    EXPECT_EQ(session.NextDueMs(), 0u);
  }

  // A clock that stood still for long counts one expiry, as a timer would; a tick before the
  // deadline counts none.
  DeviceSession session;
  session.ArmWatchdog(0, kPeriod);
  EXPECT_FALSE(session.OnTick(kPeriod - 1).watchdogGaveUp);
  EXPECT_EQ(session.WatchdogExpiries(), 0);
  EXPECT_FALSE(session.OnTick(100 * kPeriod).watchdogGaveUp);
  EXPECT_EQ(session.WatchdogExpiries(), 1);
  EXPECT_EQ(session.NextDueMs(), 101 * kPeriod);
}

}  // namespace replywait_test
