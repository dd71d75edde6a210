// Which device line answers which awaited step: the keyword answers of the road by their command
// word, the status sections by the section asked, the ";Res" refusals outside the echoed values, and
// the awaited steps with a deadline each.
#include <gtest/gtest.h>

#include "session/replymatch.h"

namespace replymatch_test {

using brelvano::AwaitedSteps;
using brelvano::DeviceStep;

TEST(ReplyMatchTest, KeywordAnswersByTheirCommandWord) {
  struct Case {
    const wchar_t* line;
    DeviceStep step;
  };
  const Case cases[] = {
      {L"$PVR;Rdy", DeviceStep::Ready},
      {L"$PVR;Rdy;UP\r", DeviceStep::Ready},
      {L"$PVR;Ver;VR600_AB_STD_105;0;0", DeviceStep::Version},
      {L"$PVR;CSV;1,ID,Identifier", DeviceStep::AssignCsv},
      {L"$PVR;StartXML;600", DeviceStep::DefinitionStart},
      {L"$PVR;Hdr;GEN;GEO", DeviceStep::SubFileHeader},
      {L"$PVR;StartJSON;4096;4", DeviceStep::JsonDefinition},
      {L"$PVR;UPD;1", DeviceStep::Login},
      {L"$PVR;SetLang;OK", DeviceStep::Language},
      {L"$PVR;NTW;1;0", DeviceStep::StatusSection},
      {L"$PVR;GSM;1", DeviceStep::StatusSection},
      // A word inside a value is no answer: the command word is the second field.
      {L"$PVR;Ver;VR600_UPD_StartXML;0", DeviceStep::Version},
      {L"$PVR;GEO;Req;1;1;StartJSON", DeviceStep::None},
      {L"$PVR;xUPDx;0", DeviceStep::None},
      {L"$PVR;SetLang;ERR", DeviceStep::None},
      {L"$PVR;DIAG;1;1", DeviceStep::None},
      {L"$TGEN;Res;Rdy", DeviceStep::None},
      {L"Rdy", DeviceStep::None},
      {L"", DeviceStep::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.line).ToUtf8());
    EXPECT_EQ(brelvano::LegacyAnswerStep(c.line), c.step);
  }
}

TEST(ReplyMatchTest, AStatusSectionAnswersOnlyTheSectionAsked) {
  struct Case {
    const wchar_t* line;
    const wchar_t* request;
    bool answers;
  };
  const Case cases[] = {
      {L"$PVR;NTW;1;0", L"$PVRNTW", true},       {L"$PVR;NTW;1;0", L"AT^$PVRNTW\r", true},
      {L"$PVR;NTW;1;0", L"AT^$PVRRPT", false},   {L"$PVR;RPT;1", L"$PVRRPT", true},
      {L"$PVR;GSM;1", L"$GetMSen;850000", false}, {L"$PVR;SVC;1", L"$PVRSVCX", false},
      {L"$PVR;Ver;1", L"$PVRVer;1416", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.line).ToUtf8() + " / " + CString(c.request).ToUtf8());
    EXPECT_EQ(brelvano::AnswersStatusRequest(c.line, c.request), c.answers);
  }
}

TEST(ReplyMatchTest, RefusalWordsAreLookedForOutsideTheEchoedValues) {
  struct Case {
    const wchar_t* line;
    const wchar_t* body;
    bool refused;
  };
  const Case cases[] = {
      // The device stores the values and echoes them.
      {L"$TGEN;Res;0;unlocked.net;30", L"0;unlocked.net;30", false},
      {L"$TGEN;Res;0;invalidcars.com;30", L"0;invalidcars.com;30", false},
      {L"$TGEN;Res;0;blackberry.net;30", L"0;blackberry.net;30", false},
      {L"$TAPS;Res;2;Block B;pw", L"2;Block B;pw", false},
      {L"$TCGF;Res;3;1;37.5;127.2;100;Clocktower", L"3;1;37.5;127.2;100;Clocktower", false},
      {L"$TPRF;Res;error", L"error", false},
      {L"$T;Res;GEN;OK", L"0;web;30", false},
      // The device echoes the values as it keeps them: in capitals, without the spaces around.
      {L"$TGEN;Res;0;UNLOCKED.NET;30", L"0;unlocked.net;30", false},
      {L"$TGEN;Res;0;Invalidcars.com;30", L"0;invalidcars.com;30", false},
      {L"$TAPS;Res;2;Block B;pw", L"2;Block B ;pw", false},
      {L"$TAPS;Res;2; Block B;pw", L"2;Block B;pw", false},
      // Its verdict outside them is a refusal, in any letter case.
      {L"$TGEN;Res;ERROR", L"0;unlocked.net;30", true},
      {L"$TGEN;Res;Invalid Value;unlocked.net", L"0;unlocked.net;30", true},
      {L"$TGEN;Res;No Match Field Count", L"0;web", true},
      {L"$TGEN;Res;LOCKED", L"0;web", true},
      {L"$TGEN;Res;err;0;unlocked.net;30", L"0;unlocked.net;30", true},
      // A value that only contains the word is the device's data only where it was sent.
      {L"$TGEN;Res;0;unlocked.net;30", L"0;web;30", true},
      {L"$TGEN;Res;ERROR", L"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.line).ToUtf8());
    EXPECT_EQ(brelvano::IsSetRefusal(c.line, c.body, L';'), c.refused);
  }
  EXPECT_EQ(brelvano::SetReplyWords(L"$TGEN;Res;0;unlocked.net;30\r", L"0;unlocked.net;30", L';'), CString(L"$TGEN;Res"));
}

// Two SENDs of one page before either answer are two writes, each with the request as composed;
// the oldest is answered first. The same command sent again keeps one entry.
// An answer echoes a body when the fields after "Res" are the body's, as the device keeps them; it
// echoes other values when it has as many fields (two at least) and one differs. A bare "Res;OK" or
// "Res;0", or a refusal, echoes no values.
TEST(ReplyMatchTest, AnAnswerEchoesABodyFieldForField) {
  struct Case {
    const wchar_t* line;
    const wchar_t* body;
    bool echoes;
    bool other;
  };
  const Case cases[] = {
      {L"$TGEN;Res;0;first.net;30\r", L"0;first.net;30", true, false},
      {L"$TGEN;RES;0; FIRST.NET ;30\r\n", L"0;first.net;30", true, false},
      {L"$TGEN;Res;0;first.net;300\r", L"0;first.net;30", false, true},
      {L"$TGEN;Res;0;second.net;30\r", L"0;first.net;30", false, true},
      {L"$TGEN;Res;0;first.net\r", L"0;first.net;30", false, false},
      {L"$TGEN;Res;0;first.net;30;1\r", L"0;first.net;30", false, false},
      {L"$TGEN;Res;ERROR\r", L"0;first.net;30", false, false},
      {L"$TGEN;Res;OK\r", L"0;first.net;30", false, false},
      {L"$TGEN;Res;0\r", L"5", false, false},
      {L"$TGEN;Res\r", L"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.line).ToUtf8());
    EXPECT_EQ(brelvano::EchoesSetBody(c.line, c.body, L';'), c.echoes);
    EXPECT_EQ(brelvano::ContradictsSetBody(c.line, c.body, L';'), c.other);
  }
}

TEST(ReplyMatchTest, EachWriteKeepsTheRequestItWasComposedFor) {
  AwaitedSteps steps;
  brelvano::SentRequest first;
  first.header = L"GEN";
  first.body = L"0;first.net;30";
  brelvano::SentRequest second = first;
  second.body = L"0;second.net;30";
  steps.Await(DeviceStep::PageWrite, L"$TGEN;0;first.net;30", 1000, first);
  steps.Await(DeviceStep::PageWrite, L"$TGEN;0;second.net;30", 2000, second);
  steps.Await(DeviceStep::PageWrite, L"$TGEN;0;second.net;30", 3000, second);
  ASSERT_EQ(steps.Steps().size(), 2u);
  EXPECT_EQ(steps.Find(DeviceStep::PageWrite)->sent.body, CString(L"0;first.net;30"));
  EXPECT_TRUE(steps.End(DeviceStep::PageWrite, L"$TGEN;0;first.net;30"));
  EXPECT_EQ(steps.Find(DeviceStep::PageWrite)->sent.body, CString(L"0;second.net;30"));
  EXPECT_EQ(steps.Find(DeviceStep::PageWrite)->dueMs, 3000u);
}

TEST(ReplyMatchTest, StepsAwaitedEachWithItsOwnDeadline) {
  AwaitedSteps steps;
  // Writes and the zone list overlap the road; each keeps its own deadline.
  steps.Await(DeviceStep::Version, L"$PVRVer;1416", 10000);
  steps.Await(DeviceStep::GeofenceWrite, L"$TCGF;1", 12000);
  steps.Await(DeviceStep::GeofenceWrite, L"$TCGF;2", 13000);
  steps.Await(DeviceStep::ZoneList, L"$TPLC;GetPolygonGroupInfo;1", 14000);
  steps.Await(DeviceStep::PageWrite, L"$TGEN;0;web", 15000);
  EXPECT_EQ(steps.Steps().size(), 5u);
  EXPECT_EQ(steps.NextDueMs(), 10000u);

  // A new road step ends the one before; a new zone list the one before; the same write sent
  // again keeps one entry with the new deadline.
  steps.Await(DeviceStep::StatusSection, L"$PVRNTW", 20000);
  EXPECT_FALSE(steps.IsAwaited(DeviceStep::Version));
  steps.Await(DeviceStep::ZoneList, L"$TPLC;GetPolygonGroupInfo;2", 21000);
  steps.Await(DeviceStep::GeofenceWrite, L"$TCGF;1", 22000);
  EXPECT_EQ(steps.Steps().size(), 5u);
  EXPECT_EQ(steps.Find(DeviceStep::ZoneList)->request, CString(L"$TPLC;GetPolygonGroupInfo;2"));
  EXPECT_EQ(steps.Find(DeviceStep::GeofenceWrite)->request, CString(L"$TCGF;2")) << "the oldest write first";

  // An answer ends its own entry only.
  EXPECT_FALSE(steps.End(DeviceStep::GeofenceWrite, L"$TCGF;9"));
  EXPECT_TRUE(steps.End(DeviceStep::GeofenceWrite, L"$TCGF;2"));
  EXPECT_EQ(steps.Find(DeviceStep::GeofenceWrite)->request, CString(L"$TCGF;1"));

  // The deadlines that are up, earliest first; the others stay.
  const std::vector<brelvano::AwaitedStep> due = steps.TakeDue(20000);
  ASSERT_EQ(due.size(), 2u);
  EXPECT_EQ(due[0].step, DeviceStep::PageWrite);
  EXPECT_EQ(due[1].step, DeviceStep::StatusSection);
  EXPECT_EQ(steps.NextDueMs(), 21000u);

  // A new session owes nothing of the old one.
  steps.Await(DeviceStep::Ready, L"$PVRRdy", 30000);
  ASSERT_EQ(steps.Steps().size(), 1u);
  EXPECT_EQ(steps.Steps()[0].step, DeviceStep::Ready);
  steps.Await(DeviceStep::None, L"", 1);
  EXPECT_EQ(steps.Steps().size(), 1u);
  steps.Clear();
  EXPECT_EQ(steps.NextDueMs(), 0u);
}

// A framed command's answer is found in either of its forms, whole and at the line's start: a form
// ends where the line's field ends, so that the answer of another command whose header begins the
// same ("APS2" after "APS") is not taken, and a form met inside another line (in a value it
// carries, behind other words) answers nothing.
TEST(ReplyMatchTest, AnAnswerStartIsFoundOnlyWholeInEitherFormAtTheLineStart) {
  struct Case {
    const wchar_t* name;
    const wchar_t* line;
    int at;
  };
  const Case cases[] = {
      {L"model form", L"$TAPS;Res;OK", 0},
      {L"template form", L"$T;Res;APS;OK", 0},
      {L"template form, lower case", L"$t;res;aps;ok", 0},
      {L"template form at the line's end", L"$T;Res;APS", 0},
      {L"model form with its line end", L"$TAPS;Res;OK\r\n", 0},
      {L"template form after noise", L"xx$T;Res;APS;OK\r\n", -1},
      {L"model form behind an ETX", L"\x03$TAPS;Res;OK\r\n", 1},
      {L"template form behind a byte past ASCII", L"\u00FF$T;Res;APS;OK", 1},
      {L"model form behind blanks", L" \t$TAPS;Res;OK", 2},
      {L"only noise", L"\x03 ", -1},
      {L"another header, template form", L"$T;Res;APS2;OK", -1},
      {L"another header, model form", L"$TAPS2;Res;OK", -1},
      {L"another header, first then this one", L"$T;Res;APSX;OK $T;Res;APS;OK", -1},
      {L"model form inside an APN value", L"$TGEN;Res;web$TAPS;Res;OK;1111", -1},
      {L"template form inside an APN value", L"$T;Res;GEN;apn.$T;Res;APS;OK", -1},
      {L"model form inside a status line", L"$PVR;NTW;$TAPS;Res;OK", -1},
      {L"none", L"$PVR;Rdy", -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(brelvano::FindAnswerStart(c.line, {L"$TAPS;Res;", L"", L"$T;Res;APS"}), c.at) << CString(c.name).ToUtf8();
}

}  // namespace replymatch_test
