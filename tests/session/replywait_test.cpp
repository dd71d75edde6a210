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

TEST(ReplyWaitTest, ANumberedRefusalOfAnotherExchangeFailsNoReadOfAProfileSave) {
  struct Case {
    const char* what;
    bool other;
    bool saving;
    bool refused;
  };
  const Case cases[] = {
      {"the exchange out", false, false, true},
      {"the exchange out of a save", false, true, true},
      {"another exchange", true, false, true},
      {"another exchange during a save", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceSession session;
    session.State().numbered.bTextProfileSaving = c.saving;
    session.NumberedRefusal(c.other);
    EXPECT_EQ(session.ReplyRefused(), c.refused);
  }
}

}  // namespace replywait_test
