// MatchWriteLineAnswer (see writelineanswer.h).
#include "session/writelineanswer.h"

#include "session/replyanswer.h"

namespace brelvano {

namespace {
bool IsWriteAnswer(const CString& line) { return line.Find(L"RPR") >= 0; }
}  // namespace

int WriteLineCode(const CString& lineOut) {
  CString line = lineOut;
  line.Remove(L'\r');
  line.Remove(L'\n');
  return ReplyCode(line);
}

WriteLineAnswer MatchWriteLineAnswer(const CString& answer, bool refusal, const CString& lineOut, bool lineIsOut,
                                     const std::vector<CString>& later) {
  const int code = WriteLineCode(lineOut);
  const int answered = ReplyCode(answer);
  if (code < 0 || !IsWriteAnswer(answer)) return WriteLineAnswer::Other;
  if (answered != code && !(refusal && answered < 0)) return WriteLineAnswer::Other;
  // A refusal is no repeat of an acknowledgement: once a line is out it is that line's.
  if (refusal) return lineIsOut ? WriteLineAnswer::Refused : WriteLineAnswer::Other;
  if (!lineIsOut) return WriteLineAnswer::Repeat;
  for (const CString& next : later) {
    if (!IsWriteAnswer(next)) continue;
    const int nextCode = ReplyCode(next);
    // An answer naming no code is the line's only as a refusal: an acknowledgement names its code.
    if (nextCode == code || (nextCode < 0 && next.Find(L"OK") < 0)) return WriteLineAnswer::Repeat;
  }
  return WriteLineAnswer::Acknowledged;
}

}  // namespace brelvano
