// Which reply of the numbered-parameter set answers the read that is out: its code and its elements.
#include "session/replyanswer.h"

#include <gtest/gtest.h>

namespace replyanswer_test {

using brelvano::AwaitedRead;
using brelvano::ReplyAnswersRead;

// A reply matches the awaited read only when its code is the read's and its elements are exactly
// the ones asked, in any order and each once. A reply with no elements still counts. Refusals
// (RPR, bare ERROR) and USP count when they name the read's code or no code, and nothing counts
// while no read is out.
TEST(ReplyAnswerTest, AReplyAnswersTheReadOutOnlyByItsCodeAndItsElements) {
  // These two reads share code 5 but ask disjoint elements, so the code alone never makes a match:
  // 00#a;01#b;02#c answers general but not generalSecondLine.
  const AwaitedRead general{5, {0, 1, 2}};
  const AwaitedRead generalSecondLine{5, {20, 21}};
  // A default AwaitedRead is what the "no read out" rows pass, and each of them expects false,
  // even for the line that answers general.
  const AwaitedRead none{};
  struct Row {
    const char* name;
    const wchar_t* line;
    AwaitedRead read;
    bool answers;
  } rows[] = {
      {"the read's answer", L"RRE;123;05;00#a;01#b;02#c", general, true},
      {"the read's answer in another order", L"RRE;123;05;02#c;00#a;01#b", general, true},
      {"empty slots answer too", L"RRE;123;05;00#NoData;01#NoData;02#NoData", general, true},
      {"an answer without items (nothing to give)", L"RRE;123;05", general, true},
      {"another code", L"RRE;123;50;25#816694E002C1B810012C0100", general, false},
      {"the same code for an element not asked", L"RRE;123;05;00#old", generalSecondLine, false},
      {"the same code for part of the elements", L"RRE;123;05;00#a", general, false},
      {"the same code with an element more", L"RRE;123;05;00#a;01#b;02#c;03#d", general, false},
      {"a repeated record", L"RRE;123;05;00#a;00#a;01#b", general, false},
      {"the earlier line's answer, repeated", L"RRE;123;05;00#a;01#b;02#c", generalSecondLine, false},
      {"no read out", L"RRE;123;05;00#a;01#b;02#c", none, false},
      {"a refusal of the read's code", L"RPR;123;05;ERROR", general, true},
      {"a refusal of another code", L"RPR;123;50;ERROR", general, false},
      {"a refusal naming no code", L"ERROR", general, true},
      {"USP of the read's code", L"USP;123;05", general, true},
      {"USP of another code", L"USP;123;41", general, false},
      {"USP naming no code", L"USP", general, true},
      {"USP with its unit only", L"USP;123", general, true},
      {"USP with no read out", L"USP;123;05", none, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ReplyAnswersRead(CString(row.line), row.read), row.answers) << row.name;
  }
}

TEST(ReplyAnswerTest, TheElementsOfARequestAndTheCodeOfAReply) {
  // RequestElements splits a comma list into numbers, so "00,01,19" gives 0, 1 and 19, and an
  // empty list gives none. ReplyCode reads the third field: 50 from the RPR line, and -1 when that
  // field is ERROR or the line has a single field.
  EXPECT_EQ(brelvano::RequestElements(L"00,01,19"), (std::vector<int>{0, 1, 19}));
  EXPECT_EQ(brelvano::RequestElements(L""), std::vector<int>{});
  EXPECT_EQ(brelvano::ReplyCode(L"RPR;123;50;ERROR"), 50);
  EXPECT_EQ(brelvano::ReplyCode(L"RPR;123;ERROR"), -1);
  EXPECT_EQ(brelvano::ReplyCode(L"LOCK"), -1);
}

// A read reply answers a command typed on the command line when that was a read of its code and
// the reply carries the elements it asked for (or none at all).
TEST(ReplyAnswerTest, AReadReplyAnswersATypedReadOfItsCode) {
  // A single-record read reply of code 50, element 25, which most rows share as the reply, so they
  // differ mainly in what was typed.
  const wchar_t* geofence25 = L"RRE;123;50;25#816694E002C1B810012C0100";
  struct Row {
    const char* name;
    const wchar_t* typed;
    bool answers;
    const wchar_t* reply;
  } rows[] = {
      {"a typed read of the code", L"AT^REQ;123;50;25\r", true, geofence25},
      {"without AT^", L"REQ;123;50;25", true, geofence25},
      {"two elements, answered in another order", L"REQ;123;50;26,25", true,
       L"RRE;123;50;25#816694E002C1B810012C0100;26#NoData"},
      {"the device has nothing to give", L"AT^REQ;123;50;25,26", true, L"RRE;123;50"},
      {"a typed read of more elements", L"AT^REQ;123;50;25,26", false, geofence25},
      {"a typed read of other elements", L"AT^REQ;123;50;26", false, geofence25},
      {"a typed read of another code", L"AT^REQ;123;41;00", false, geofence25},
      {"a typed write of the code", L"AT^PRG;123;50;25#00", false, geofence25},
      {"a refusal of the code", L"AT^REQ;123;50;25", false, L"RPR;123;50;ERROR"},
      {"nothing typed", L"", false, geofence25},
  };
  // The reply comes first and the typed text second. The typed text may carry AT^ and a trailing
  // CR, or neither. A PRG write, a read of elements the reply lacks, an RPR refusal and empty text
  // never match, unlike ReplyAnswersRead, which takes a refusal of its code.
  for (const Row& row : rows) {
    EXPECT_EQ(brelvano::ReplyAnswersTypedRead(row.reply, row.typed), row.answers) << row.name;
  }
}

// A record write ends on a refusal only when it is the write's own answer.
TEST(ReplyAnswerTest, ARefusalEndsARecordWriteOnlyAsItsAnswer) {
  // The geofence request has the AT^ prefix and a CR and the BLE one has neither, so both forms of
  // a sent write are covered.
  const CString geofence = L"AT^PRG;123;50;25#816694E002C1B810012C0100\r";
  const CString ble = L"AT^PRG;123;41;00#01";
  struct Row {
    const char* name;
    const wchar_t* line;
    CString request;
    bool answers;
  } rows[] = {
      {"the write's refusal naming no code", L"RPR;123;ERROR", geofence, true},
      {"the write's refusal naming its code", L"RPR;123;50;ERROR", geofence, true},
      {"in small letters", L"rpr;123;50;error", geofence, true},
      {"a BLE write's refusal", L"RPR;123;41;ERROR", ble, true},
      {"another code's refusal", L"RPR;123;18;ERROR", geofence, false},
      {"the geofence code's refusal for a BLE write", L"RPR;123;50;ERROR", ble, false},
      {"a bare refusal", L"ERROR", geofence, false},
      {"a lock from outside", L"COMMAND LOCKED", ble, false},
      {"a refusal of another word", L"RRE;123;50;ERROR", geofence, false},
  };
  // Letter case is ignored, and an RPR naming the write's code or no code ends the write. A bare
  // ERROR, a lock line and an RRE carrying ERROR never do, though a bare ERROR does answer an
  // awaited read above.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(brelvano::RefusalAnswersWrite(row.line, row.request), row.answers);
  }
}

}  // namespace
