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

WriteLineAnswer MatchRecordLineAnswer(const CString& answer, bool refusal, const std::vector<CString>& linesOut,
                                      const std::vector<CString>& later, size_t* pLine) {
  if (!IsWriteAnswer(answer)) return WriteLineAnswer::Other;
  const int code = ReplyCode(answer);
  size_t oldest = linesOut.size();
  size_t out = 0;
  for (size_t i = 0; i < linesOut.size(); ++i) {
    if (code >= 0 && WriteLineCode(linesOut[i]) != code) continue;
    if (oldest == linesOut.size()) oldest = i;
    ++out;
  }
  if (out == 0) return WriteLineAnswer::Other;
  if (pLine != nullptr) *pLine = oldest;
  if (refusal) return WriteLineAnswer::Refused;
  size_t after = 0;
  for (const CString& next : later) {
    if (!IsWriteAnswer(next)) continue;
    const int nextCode = ReplyCode(next);
    // A refusal naming no code is the oldest line's, whatever its code.
    if (nextCode == code || (nextCode < 0 && next.Find(L"OK") < 0)) ++after;
  }
  return after >= out ? WriteLineAnswer::Repeat : WriteLineAnswer::Acknowledged;
}

}  // namespace brelvano
