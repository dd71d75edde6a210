// Which line answers a unit-identifier command, and whether a "$SetUID" answer confirms the
// identifier sent.
#include <gtest/gtest.h>

#include "session/unitidanswer.h"

namespace unitidanswer_test {

TEST(UnitIdAnswerTest, ASetAnswerConfirmsOnlyTheIdentifierSent) {
  struct Row {
    const char* name;
    const wchar_t* request;
    const wchar_t* line;
    const wchar_t* value;  // what the answer gives
    bool another;          // it names another identifier than the one sent
  };
  const Row rows[] = {
      {"the identifier sent", L"$SetUID;654321\r", L"$SetUID;Res;654321\r", L"654321", false},
      {"the identifier sent, AT^ form", L"AT^$SetUID;654321\r", L"$SetUID;Res;654321\r", L"654321", false},
      {"another identifier", L"$SetUID;654321\r", L"$SetUID;Res;999999\r", L"999999", true},
      {"the old identifier", L"$SetUID;654321\r", L"$SetUID;Res;111111\r", L"111111", true},
      {"an identifier one character short", L"$SetUID;654321\r", L"$SetUID;Res;65432\r", L"65432", true},
      {"letters in another case", L"$SetUID;ab12cd\r", L"$SetUID;Res;AB12CD\r", L"AB12CD", true},
      {"no identifier", L"$SetUID;654321\r", L"$SetUID;Res\r", L"", false},
      {"an empty identifier", L"$SetUID;654321\r", L"$SetUID;Res;\r", L"", false},
      {"a GetUID answer to a SetUID", L"$SetUID;654321\r", L"$GetUID;Res;999999\r", L"", false},
      {"a SetUID answer to a GetUID", L"$GetUID\r", L"$SetUID;Res;999999\r", L"", false},
      {"another command's answer", L"$SetUID;654321\r", L"$T;Res;GEN;999999\r", L"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(brelvano::SetUnitIdAnswerValue(row.line, row.request, L';'), CString(row.value));
    EXPECT_EQ(brelvano::SetUnitIdAnswerNamesAnother(row.line, row.request, L';'), row.another);
  }
  EXPECT_EQ(brelvano::SetUnitIdRequestValue(L"$SetUID;654321\r"), CString(L"654321"));
  EXPECT_EQ(brelvano::SetUnitIdRequestValue(L"$GetUID\r"), CString());
  // A definition whose separator is not ';': the request is still composed with ';'.
  EXPECT_FALSE(brelvano::SetUnitIdAnswerNamesAnother(L"$SetUID,Res,654321\r", L"$SetUID;654321\r", L','));
  EXPECT_TRUE(brelvano::SetUnitIdAnswerNamesAnother(L"$SetUID,Res,999999\r", L"$SetUID;654321\r", L','));
}

}  // namespace unitidanswer_test
