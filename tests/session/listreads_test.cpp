// The zone list read and the read-all walk in process: a zone's list answer is taken only while its
// read is out (or a profile reads the zones), the read ends once, and the walk holds the strip only
// while it has tabs left to read.
#include <gtest/gtest.h>

#include "session/devicesession.h"

namespace listreads_test {

using brelvano::DeviceSession;

TEST(ListReadsTest, AZoneListAnswerIsTakenOnlyWhileItsReadIsOut) {
  struct Case {
    const char* what;
    bool started;         // the page's list read started ...
    int ends;             // ... and ended so often since
    bool profileReading;  // a profile reads the zones
    bool taken;
  };
  const Case cases[] = {
      {"no read ran", false, 0, false, false},
      {"the read is out", true, 0, false, true},
      {"a late answer after the read ended", true, 1, false, false},
      {"a profile reads the zones", false, 0, true, true},
      {"a profile read after the page's read ended", true, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceSession session;
    EXPECT_TRUE(session.ZoneListDone()) << "a session starts with no list read";
    if (c.started) session.ZoneListReadStarts();
    EXPECT_EQ(session.ZoneListDone(), !c.started);
    for (int i = 0; i < c.ends; ++i) EXPECT_EQ(session.ZoneListReadEnds(), i == 0) << "it ends once";
    session.SetProfileReading(c.profileReading);
    EXPECT_EQ(session.TakesZoneListAnswer(), c.taken);
  }
  // A restart under the read ends it with its session.
  DeviceSession session;
  session.ZoneListReadStarts();
  session.Reset();
  EXPECT_FALSE(session.TakesZoneListAnswer());
}

TEST(ListReadsTest, TheWalkRunsFromItsStartUntilItsLastTab) {
  DeviceSession session;
  EXPECT_FALSE(session.WalkRunning());
  session.State().numbered.bWalkActive = TRUE;
  session.ReadAllStarts();
  EXPECT_TRUE(session.WalkRunning());
  EXPECT_FALSE(session.TakeSetRefusal(false).strip) << "a refusal leaves the walk's strip off";
  session.ReadAllEnds();
  EXPECT_TRUE(session.ReadAllDone());
  EXPECT_FALSE(session.WalkRunning());
  EXPECT_TRUE(session.TakeSetRefusal(false).strip);
}

}  // namespace listreads_test
