// Which line answers a unit-identifier command of the single-command page. These commands carry no
// header word (every line holds the empty one), so a line is their answer by their own word only.
#pragma once

#include "platform/cstring.h"

namespace brelvano {

// Whether a line is the answer to the unit-identifier command sent (request: "$GetUID" or
// "$SetUID;<identifier>", with or without "AT^"): it holds that command's word followed by ";Res"
// (any letter case).
inline bool AnswersUnitIdCommand(const CString& line, const CString& request) {
  CString upper = line;
  upper.MakeUpper();
  for (const wchar_t* word : {L"$GetUID", L"$SetUID"}) {
    if (request.Find(word) < 0) continue;
    CString answer = CString(word) + L";Res";
    answer.MakeUpper();
    return upper.Find(answer) >= 0;
  }
  return false;
}

}  // namespace brelvano
