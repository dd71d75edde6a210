// The numbered set's zone write in process: zone 3 goes to the device as its two point lines (code
// 62) and then its record (code 53). At every line the device fails one way (an earlier answer
// repeated in front of its refusal, a refusal, silence, a restart, the session's end): the answer
// counts by the code it names, a repeat changes nothing, the failure names the zone, the write is
// no longer under way, and the zone's record as the list showed it is handed back when the record
// was not written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/devicesession.h"
#include "session/zonewrite.h"

namespace zonewrite_test {

using brelvano::ZoneAnswerKind;
using brelvano::ZoneWrite;

const CString kPoints1 = L"AT^PRG;123;62;00#816694E002C1B810;";
const CString kPoints2 = L"AT^PRG;123;62;20#816694E002C1B810;";
const CString kRecord = L"AT^PRG;123;53;02#020100\r";
const CString kPointsOk = L"RPR;123;62;OK\r";
const CString kRecordOk = L"RPR;123;53;OK\r";
// The zone before's points, acknowledged late.
const CString kStaleOk = L"RPR;123;61;OK\r";

// The record the list showed before the write.
POLYGON_INFO Shown() {
  POLYGON_INFO zone;
  zone.nIndex = 3;
  zone.strRole2 = L"Depot";
  return zone;
}

// Puts the line of the write (0, 1: the point lines; 2: the record) out, its lines before it
// acknowledged.
void WriteUpTo(ZoneWrite* pWrite, int line) {
  pWrite->Keep(3, Shown());
  pWrite->Begin(3, {kPoints1, kPoints2});
  EXPECT_TRUE(pWrite->UnderWay());
  ASSERT_EQ(pWrite->NextPoints(), kPoints1);
  EXPECT_TRUE(pWrite->MoreLines());
  if (line == 0) return;
  ASSERT_EQ(pWrite->Take(kPointsOk, false, {}).kind, ZoneAnswerKind::NextPoints);
  ASSERT_EQ(pWrite->NextPoints(), kPoints2);
  EXPECT_FALSE(pWrite->MoreLines());
  if (line == 1) return;
  ASSERT_EQ(pWrite->Take(kPointsOk, false, {}).kind, ZoneAnswerKind::PointsDone);
  EXPECT_FALSE(pWrite->Active()) << "between the points and the record nothing is out";
  EXPECT_TRUE(pWrite->UnderWay()) << "the record follows: the write holds on";
  EXPECT_TRUE(pWrite->NextPoints().IsEmpty());
  pWrite->RecordOut(kRecord, 3);
}

enum class Way { RepeatThenRefusal, Refusal, Silence, Restart, SessionEnd };

TEST(ZoneWriteTest, EachZoneLineIsAnsweredByItsOwnAnswer) {
  const struct {
    const char* name;
    int line;
    CString refusal;  // the line's own refusal
    CString earlier;  // an answer of an earlier line (or, for the first, of the zone before)
  } lines[] = {{"the first point line", 0, L"RPR;123;62;ERROR\r", kStaleOk},
               {"the second point line", 1, L"RPR;123;62;ERROR\r", kPointsOk},
               {"the record", 2, L"RPR;123;53;ERROR\r", kPointsOk}};
  const struct {
    const char* name;
    Way way;
  } ways[] = {{"an earlier answer repeated in front of a refusal", Way::RepeatThenRefusal},
              {"a refusal", Way::Refusal},
              {"silence", Way::Silence},
              {"a restart", Way::Restart},
              {"the session's end", Way::SessionEnd}};
  for (const auto& line : lines) {
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(line.name) + ", " + way.name);
      brelvano::DeviceSession session;
      // The window holds the tab strip between the write's start and end as the session tells them.
      std::vector<bool> told;
      session.OnZoneWrite([&told](bool underWay) { told.push_back(underWay); });
      ZoneWrite& write = session.Zone();
      WriteUpTo(&write, line.line);
      EXPECT_EQ(told, std::vector<bool>{true}) << "the start is told once, at the first point line";
      if (testing::Test::HasFatalFailure()) return;
      const bool record = line.line == 2;
      CString why;
      switch (way.way) {
        case Way::RepeatThenRefusal: {
          const brelvano::ZoneAnswer repeat = write.Take(line.earlier, false, {line.refusal});
          EXPECT_EQ(repeat.kind, ZoneAnswerKind::Said);
          EXPECT_NE(repeat.text.Find(L"it is not that line's answer, not used"), -1) << repeat.text.ToUtf8();
          EXPECT_TRUE(write.LineIsOut()) << "the repeat leaves the line out";
          [[fallthrough]];
        }
        case Way::Refusal:
          EXPECT_EQ(write.Take(line.refusal, true, {}).kind, ZoneAnswerKind::Refused);
          why = L"the device refused it";
          break;
        case Way::Silence:
          why = L"the device gave no answer";
          break;
        case Way::Restart:
        case Way::SessionEnd: {
          const bool restart = way.way == Way::Restart;
          const CString cut = write.Cut(restart);
          if (restart || record) {
            EXPECT_EQ(cut, restart ? CString(L"Polygon zone 3 was not written: the device started again.")
                                   : CString(L"Polygon zone 3 was not written: the session ended."));
          } else {
            EXPECT_TRUE(cut.IsEmpty()) << "the wait for the points names its zone itself";
          }
          session.Reset();
          EXPECT_EQ(told, (std::vector<bool>{true, false})) << "the session's end ends the write";
          EXPECT_FALSE(session.Zone().Active()) << "the next session starts with no zone write";
          EXPECT_FALSE(session.Zone().UnderWay());
          EXPECT_TRUE(session.Zone().Cut(true).IsEmpty());
          EXPECT_FALSE(session.Zone().Kept(3, nullptr)) << "nothing of the old zone is restored in the next session";
          continue;
        }
      }
      const brelvano::ZoneFailure failure = write.Fail(why.GetString());
      EXPECT_FALSE(write.Active());
      EXPECT_FALSE(write.UnderWay()) << "the failure ends the write";
      EXPECT_EQ(told, (std::vector<bool>{true, false})) << "the end is told once";
      EXPECT_EQ(failure.zone, 3);
      EXPECT_EQ(failure.points, !record);
      if (record) {
        EXPECT_EQ(failure.text, L"Polygon zone 3 was not written: " + why + L" (its record).");
        ASSERT_TRUE(failure.restore);
        EXPECT_EQ(failure.before.strRole2, CString(L"Depot")) << "the list shows the zone as it was";
      } else {
        EXPECT_TRUE(failure.text.IsEmpty());
        POLYGON_INFO kept;
        ASSERT_TRUE(write.Kept(3, &kept)) << "the zone's page gives the zone back itself";
        EXPECT_EQ(kept.strRole2, CString(L"Depot"));
      }
      // A late answer of the failed line answers nothing.
      EXPECT_EQ(write.Take(record ? kRecordOk : kPointsOk, false, {}).kind, ZoneAnswerKind::None);
    }
  }
}

// An answer counts by the code it names: the record's acknowledgement while a point line is out,
// another zone's, and another code's refusal answer no line of the write; only the line's own does.
TEST(ZoneWriteTest, AnAnswerCountsByTheCodeItNames) {
  const struct {
    const char* name;
    int line;
    CString answer;
    bool refusal;
    ZoneAnswerKind kind;
  } rows[] = {
      {"the record's acknowledgement while a point line is out", 0, kRecordOk, false, ZoneAnswerKind::Said},
      {"the zone before's points acknowledged while the record is out", 2, kStaleOk, false, ZoneAnswerKind::Said},
      {"the points acknowledged again while the record is out", 2, kPointsOk, false, ZoneAnswerKind::Said},
      {"another code's refusal while the record is out", 2, L"RPR;123;05;ERROR\r", true, ZoneAnswerKind::Unasked},
      {"another code's refusal while a point line is out", 1, L"RPR;123;53;ERROR\r", true, ZoneAnswerKind::Unasked},
      {"a refusal naming no code while the record is out", 2, L"RPR;123;ERROR\r", true, ZoneAnswerKind::Refused},
      {"a line of no write", 2, L"RES;123;OK\r", false, ZoneAnswerKind::None},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ZoneWrite write;
    std::vector<bool> told;
    write.SetReport([&told](bool underWay) { told.push_back(underWay); });
    WriteUpTo(&write, row.line);
    if (testing::Test::HasFatalFailure()) return;
    const brelvano::ZoneAnswer answer = write.Take(row.answer, row.refusal, {});
    EXPECT_EQ(answer.kind, row.kind);
    if (row.kind == ZoneAnswerKind::Refused) continue;
    EXPECT_TRUE(write.LineIsOut()) << "the line waits on for its own answer";
    const brelvano::ZoneAnswer own = write.Take(row.line == 2 ? kRecordOk : kPointsOk, false, {});
    EXPECT_EQ(own.kind, row.line == 2 ? ZoneAnswerKind::RecordDone
                                      : (row.line == 0 ? ZoneAnswerKind::NextPoints : ZoneAnswerKind::PointsDone));
    EXPECT_EQ(write.UnderWay(), row.line != 2) << "the record's answer ends the write";
    const std::vector<bool> expected = row.line == 2 ? std::vector<bool>{true, false} : std::vector<bool>{true};
    EXPECT_EQ(told, expected)
        << "the write's start and end are told once each";
  }
}

// Between two point lines (the first acknowledged, the second not out yet) a refusal naming no
// code answers neither; the write goes on. The refusal of a record is said naming the zone.
TEST(ZoneWriteTest, ARefusalBetweenTwoPointLinesAnswersNeither) {
  ZoneWrite write;
  write.Begin(3, {kPoints1, kPoints2});
  write.NextPoints();
  ASSERT_EQ(write.Take(kPointsOk, false, {}).kind, ZoneAnswerKind::NextPoints);
  const brelvano::ZoneAnswer between = write.Take(L"RPR;123;ERROR\r", true, {});
  EXPECT_EQ(between.kind, ZoneAnswerKind::Said);
  EXPECT_EQ(between.text, CString(L"A refusal naming no code came between two lines of the points of polygon zone 3: it "
                                   L"answers none of its lines, not used"));
  ASSERT_EQ(write.NextPoints(), kPoints2);
  EXPECT_EQ(write.Take(kPointsOk, false, {}).kind, ZoneAnswerKind::PointsDone);
}

}  // namespace zonewrite_test
