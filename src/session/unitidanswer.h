// Which line answers a unit-identifier command of the single-command page. These commands carry no
// header word (every line holds the empty one), so a line is their answer by their own word only.
#pragma once

#include <vector>

#include "platform/cstring.h"

namespace brelvano {

// The line's fields, separated by sep, without its line ends.
inline std::vector<CString> UnitIdAnswerFields(CString line, wchar_t sep) {
  line.Remove(L'\r');
  line.Remove(L'\n');
  std::vector<CString> fields;
  int start = 0;
  for (int at = line.Find(sep); at >= 0; at = line.Find(sep, start)) {
    fields.push_back(line.Mid(start, at - start));
    start = at + 1;
  }
  fields.push_back(line.Mid(start));
  return fields;
}

// Where a line answers the unit-identifier command sent (request: "$GetUID" or
// "$SetUID;<identifier>", with or without "AT^"): the 1-based number of the field that is that
// command's word, followed by the field "Res" (each whole, in any letter case); 0 when it does not.
inline int UnitIdAnswerField(const CString& line, const CString& request, wchar_t sep) {
  for (const wchar_t* word : {L"$GetUID", L"$SetUID"}) {
    if (request.Find(word) < 0) continue;
    const std::vector<CString> fields = UnitIdAnswerFields(line, sep);
    for (size_t k = 0; k + 1 < fields.size(); ++k) {
      if (fields[k].CompareNoCase(word) == 0 && fields[k + 1].CompareNoCase(L"Res") == 0) return static_cast<int>(k + 1);
    }
    return 0;
  }
  return 0;
}

// The identifier a "$SetUID" answer gives (the field after "Res"); empty for any other answer.
inline CString SetUnitIdAnswerValue(const CString& line, const CString& request, wchar_t sep) {
  if (request.Find(L"$SetUID") < 0) return CString();
  const int field = UnitIdAnswerField(line, request, sep);
  if (field == 0) return CString();
  const std::vector<CString> fields = UnitIdAnswerFields(line, sep);
  return static_cast<size_t>(field + 1) < fields.size() ? fields[static_cast<size_t>(field + 1)] : CString();
}

// The identifier a "$SetUID" request carries (the command is composed with ';' whatever the
// definition's separator); empty for any other request.
inline CString SetUnitIdRequestValue(const CString& request) {
  const int at = request.Find(L"$SetUID");
  if (at < 0) return CString();
  const std::vector<CString> fields = UnitIdAnswerFields(request.Mid(at), L';');
  return fields.size() > 1 ? fields[1] : CString();
}

// Whether a "$SetUID" answer names an identifier other than the one the request sent: the device
// kept or took another, so the answer confirms nothing. An answer without an identifier names none.
inline bool SetUnitIdAnswerNamesAnother(const CString& line, const CString& request, wchar_t sep) {
  const CString answered = SetUnitIdAnswerValue(line, request, sep);
  return !answered.IsEmpty() && answered != SetUnitIdRequestValue(request);
}

}  // namespace brelvano
