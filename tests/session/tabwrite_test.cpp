// The numbered set's page write in process: tab 2 (General) goes to the device as three PRG lines
// of code 05. At every line the device fails one way (an earlier answer repeated in front of its
// refusal, a refusal, silence, a restart, a late answer after the cut): the answer counts by the
// code it names, a repeat changes nothing, the cut names the lines not written and how far the
// page's values were written, and nothing of the write is awaited any more.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/devicesession.h"
#include "session/tabwrite.h"

namespace tabwrite_test {

using brelvano::TabAnswerKind;
using brelvano::TabWrite;

const std::vector<CString> kLines = {L"AT^PRG;123;05;00#a\r", L"AT^PRG;123;05;20#b\r", L"AT^PRG;123;05;40#c\r"};
const CString kOk = L"RPR;123;05;OK\r";
const CString kRefusal = L"RPR;123;05;ERROR\r";

// Puts line `line` (from 0) of the write out, the lines before it acknowledged.
void WriteUpTo(TabWrite* pWrite, int line) {
  pWrite->Begin(1, L"General", kLines, {0, 20, 40}, true);
  ASSERT_TRUE(pWrite->UnderWay());
  for (int k = 0; k <= line; ++k) {
    ASSERT_EQ(pWrite->NextLine(), kLines[static_cast<size_t>(k)]);
    if (k < line) {
      ASSERT_EQ(pWrite->Take(kOk, false, {}).kind, TabAnswerKind::Next);
    }
  }
  EXPECT_TRUE(pWrite->LineIsOut());
}

TEST(TabWriteTest, EachLineIsAnsweredByItsOwnAnswer) {
  enum class Way { RepeatThenRefusal, Refusal, Silence, Restart };
  const struct {
    const char* name;
    Way way;
    const wchar_t* why;
  } ways[] = {{"an earlier answer repeated in front of a refusal", Way::RepeatThenRefusal, L"the device refused it"},
              {"a refusal", Way::Refusal, L"the device refused it"},
              {"silence", Way::Silence, L"the device gave no answer"},
              {"a restart", Way::Restart, L"the device started again"}};
  const char* const firstNotWritten[] = {"Lines 1 to 3 of 3", "Lines 2 to 3 of 3", "Line 3 of 3"};
  for (int line = 0; line < 3; ++line) {
    for (const auto& way : ways) {
      SCOPED_TRACE("line " + std::to_string(line + 1) + ", " + way.name);
      brelvano::DeviceSession session;
      TabWrite& write = session.Tab();
      WriteUpTo(&write, line);
      if (testing::Test::HasFatalFailure()) return;
      if (way.way == Way::RepeatThenRefusal) {
        // The answer in front of the refusal in one delivery is an earlier line's, repeated.
        const brelvano::TabAnswer repeat = write.Take(kOk, false, {kRefusal});
        EXPECT_EQ(repeat.kind, TabAnswerKind::Said);
        EXPECT_NE(repeat.text.Find(L"it is not that line's answer, not used"), -1) << repeat.text.ToUtf8();
        EXPECT_TRUE(write.LineIsOut()) << "the repeat leaves the line out";
      }
      if (way.way == Way::RepeatThenRefusal || way.way == Way::Refusal) {
        EXPECT_EQ(write.Take(kRefusal, true, {}).kind, TabAnswerKind::Refused);
      }
      const brelvano::TabCut cut = write.Cut(way.why);
      EXPECT_EQ(cut.text, CString(firstNotWritten[line]) +
                              (line == 2 ? L" of the write of tab 2 (General) was not written: "
                                         : L" of the write of tab 2 (General) were not written: ") +
                              way.why);
      EXPECT_EQ(cut.tab, 1);
      EXPECT_TRUE(cut.apply);
      EXPECT_EQ(cut.applyUpTo, static_cast<size_t>(20 * line)) << "the page keeps what the device acknowledged";
      EXPECT_FALSE(write.UnderWay()) << "the cut ends the write";
      // A late answer of the cut line answers nothing.
      EXPECT_EQ(write.Take(kOk, false, {}).kind, TabAnswerKind::None);
      if (way.way == Way::Restart) {
        session.Reset();
        EXPECT_FALSE(session.Tab().Active()) << "the next session starts with no page write";
      }
    }
  }
}

// An answer counts by the code it names; a refusal between two lines answers neither; the last
// line's acknowledgement hands the write's tab back once.
TEST(TabWriteTest, AnAnswerCountsByTheCodeItNamesAndTheLastOneWritesTheTab) {
  const struct {
    const char* name;
    CString answer;
    bool refusal;
    TabAnswerKind kind;
  } rows[] = {
      {"another code's acknowledgement", L"RPR;123;06;OK\r", false, TabAnswerKind::None},
      {"another code's refusal", L"RPR;123;06;ERROR\r", true, TabAnswerKind::None},
      {"a line of no write", L"RRE;123;05;00#a\r", false, TabAnswerKind::None},
      {"an acknowledgement naming no code", L"RPR;123;OK\r", false, TabAnswerKind::Next},
      {"the line's own", kOk, false, TabAnswerKind::Next},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TabWrite write;
    WriteUpTo(&write, 0);
    EXPECT_EQ(write.Take(row.answer, row.refusal, {}).kind, row.kind);
  }
  TabWrite write;
  WriteUpTo(&write, 1);
  ASSERT_EQ(write.Take(kOk, false, {}).kind, TabAnswerKind::Next);
  const brelvano::TabAnswer between = write.Take(L"RPR;123;ERROR\r", true, {});
  EXPECT_EQ(between.kind, TabAnswerKind::Said);
  EXPECT_EQ(between.text, CString(L"A refusal came between lines 2 and 3 of the write of tab 2 (General): it answers "
                                   L"none of its lines, not used"));
  EXPECT_EQ(write.Take(kOk, false, {}).kind, TabAnswerKind::Said) << "between two lines an acknowledgement is a repeat";
  ASSERT_EQ(write.NextLine(), kLines[2]);
  const brelvano::TabAnswer last = write.Take(kOk, false, {});
  EXPECT_EQ(last.kind, TabAnswerKind::Written);
  EXPECT_EQ(last.tab, 1);
  EXPECT_FALSE(write.Active());
  EXPECT_EQ(write.Take(kOk, false, {}).kind, TabAnswerKind::None) << "a later acknowledgement writes nothing again";
  // A command page's line: no values wait for it, and its answer goes its own way.
  write.Begin(1, L"Commands", {L"AT^CMD;123;07\r"}, {0}, false);
  write.NextLine();
  EXPECT_FALSE(write.UnderWay());
  EXPECT_EQ(write.Take(kOk, false, {}).kind, TabAnswerKind::None);
  EXPECT_TRUE(write.Cut(L"the device gave no answer").text.IsEmpty());
}

}  // namespace tabwrite_test
