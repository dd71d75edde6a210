// Which reply of the numbered-parameter set answers the read that is out (see replyanswer.h).
#include "session/replyanswer.h"

#include <algorithm>

#include "platform/crt.h"
#include "session/replyfields.h"

namespace brelvano {

namespace {
// True only for non-empty text made wholly of ASCII digits, so a sign or a blank fails it ("-1", "
// 5"); callers trim before asking.
bool IsDigits(const CString& text) {
  if (text.IsEmpty()) return false;
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] < L'0' || text[i] > L'9') return false;
  }
  return true;
}
}  // namespace

std::vector<int> RequestElements(const CString& list) {
  std::vector<int> out;
  // CountReplyFields gives 1 even for empty text, so the empty list is tested first to yield no
  // elements.
  const int count = list.IsEmpty() ? 0 : CountReplyFields(list, L',');
  for (int k = 1; k <= count; ++k) {
    const CString number = ReplyField(list, k, L',');
    // Fields that are no number are dropped rather than kept as -1: "01,,02" gives {1, 2}.
    if (IsDigits(number)) out.push_back(_wtoi(number));
  }
  return out;
}

int ReplyCode(const CString& line) {
  const CString code = ReplyField(line, 3, L';').Trim();
  // A code longer than four digits counts as none: "12345" gives -1, as do "" and "1a".
  return IsDigits(code) && code.GetLength() <= 4 ? _wtoi(code) : -1;
}

std::vector<int> ReplyElements(const CString& line) {
  std::vector<int> out;
  const int fields = CountReplyFields(line, L';');
  // Items start at the fourth ';' field; a field without '#' is skipped, and one whose part before
  // '#' is no number is kept as -1, so it can equal no element asked. "RRE;x;12;01#5;02#7" gives
  // {1, 2}.
  for (int k = 4; k <= fields; ++k) {
    const CString field = ReplyField(line, k, L';');
    const int hash = field.Find(L'#');
    if (hash < 0) continue;
    const CString number = field.Left(hash);
    out.push_back(IsDigits(number) ? _wtoi(number) : -1);
  }
  return out;
}

bool ReplyAnswersRead(const CString& line, const AwaitedRead& read) {
  if (read.code < 0) return false;
  const int code = ReplyCode(line);
  // A reply that is no "RRE" line answers when it names no code or the read's code.
  if (ReplyField(line, 1, L';').Find(L"RRE") < 0) return code < 0 || code == read.code;
  if (code != read.code) return false;
  std::vector<int> got = ReplyElements(line);
  // A read reply of the right code with no items answers whatever elements were asked.
  if (got.empty()) return true;
  std::vector<int> asked = read.elements;
  // Sorting makes the order of items irrelevant but keeps repeats: asked {2, 1} matches got {1,
  // 2}, while got {1, 1, 2} does not.
  std::sort(got.begin(), got.end());
  std::sort(asked.begin(), asked.end());
  return got == asked;
}

namespace {
// The read a command typed on the command line asks for ("AT^" in front or not); false when the
// command is no REQ line.
bool TypedRead(const CString& typed, AwaitedRead* read) {
  CString sent = typed;
  sent.Remove(L'\r');
  sent.Remove(L'\n');
  sent.Trim();
  if (sent.Left(3) == L"AT^") sent = sent.Mid(3);
  if (ReplyField(sent, 1, L';').Trim() != L"REQ") return false;
  read->code = ReplyCode(sent);
  read->elements = RequestElements(ReplyField(sent, 4, L';').Trim());
  // A REQ line whose third field is no number leaves code -1 and is no read.
  return read->code >= 0;
}

bool IsReadReply(const CString& line) { return ReplyField(line, 1, L';').Find(L"RRE") >= 0; }
}  // namespace

bool ReplyAnswersTypedRead(const CString& line, const CString& typed) {
  AwaitedRead read;
  // The && order matters: TypedRead must fill read before ReplyAnswersRead uses it.
  return TypedRead(typed, &read) && IsReadReply(line) && ReplyAnswersRead(line, read);
}

bool RefusalAnswersTypedRead(const CString& line, const CString& typed) {
  AwaitedRead read;
  return TypedRead(typed, &read) && !IsReadReply(line) && ReplyAnswersRead(line, read);
}

bool RefusalAnswersWrite(const CString& line, const CString& request) {
  CString word = ReplyField(line, 1, L';').Trim();
  word.MakeUpper();
  if (word != L"RPR") return false;
  const int code = ReplyCode(line);
  // An "RPR" naming no code answers any write.
  if (code < 0) return true;
  CString sent = request;
  if (sent.Left(3) == L"AT^") sent = sent.Mid(3);
  const CString sentCode = ReplyField(sent, 3, L';').Trim();
  // The write's code is the third ';' field of the sent line once "AT^" is cut: "AT^PRG;I;12;..."
  // has code 12.
  return IsDigits(sentCode) && _wtoi(sentCode) == code;
}

}  // namespace brelvano
