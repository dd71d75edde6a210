#include "session/replymatch.h"

#include <algorithm>

namespace brelvano {

namespace replymatch {

// The fields of a line, its line ends left out.
std::vector<CString> SplitFields(const CString& line, wchar_t sep) {
  std::vector<CString> fields;
  CString field;
  for (int i = 0; i < line.GetLength(); ++i) {
    const wchar_t c = line[i];
    if (c == L'\r' || c == L'\n') continue;
    if (c == sep) {
      fields.push_back(field);
      field.Empty();
    } else {
      field += CString(c);
    }
  }
  fields.push_back(field);
  return fields;
}

// The request's command word: "AT^$PVRNTW\r" gives "$PVRNTW".
CString CommandWord(const CString& request) {
  CString word = request;
  word.Remove(L'\r');
  word.Remove(L'\n');
  if (word.Left(3) == L"AT^") word = word.Mid(3);
  const int semicolon = word.Find(L';');
  return semicolon >= 0 ? word.Left(semicolon) : word;
}

}  // namespace replymatch

bool IsRoadStep(DeviceStep step) {
  switch (step) {
    case DeviceStep::Ready:
    case DeviceStep::Version:
    case DeviceStep::Language:
    case DeviceStep::Login:
    case DeviceStep::StatusSection:
    case DeviceStep::DefinitionStart:
    case DeviceStep::SubFileHeader:
    case DeviceStep::SubFile:
    case DeviceStep::AssignCsv:
    case DeviceStep::JsonDefinition:
    case DeviceStep::Identity:
      return true;
    default:
      return false;
  }
}

void AwaitedSteps::Await(DeviceStep step, const CString& request, uint64_t dueMs, const SentRequest& sent) {
  if (step == DeviceStep::None) return;
  // A new session owes nothing of the one before.
  if (step == DeviceStep::Ready) m_steps.clear();
  const bool road = IsRoadStep(step);
  int writes = 1;
  // A request sent again while its first answer is awaited keeps the place its first sending took
  // among the commands out: the device answers that one first.
  uint64_t order = 0;
  for (const AwaitedStep& s : m_steps)
    if (s.step == step && s.request == request && s.order != 0) order = s.order;
  m_steps.erase(std::remove_if(m_steps.begin(), m_steps.end(),
                               [&](const AwaitedStep& s) {
                                 if (road) return IsRoadStep(s.step);
                                 if (step == DeviceStep::ZoneList) return s.step == step;
                                 // A page's command sent again with other values is a write of its
                                 // own: each is answered, with its own values, in turn. The same
                                 // request again keeps one entry, which stands for both writes.
                                 if (s.step != step || s.request != request) return false;
                                 writes += s.writes;
                                 return true;
                               }),
                m_steps.end());
  AwaitedStep entry{step, request, dueMs, sent, order};
  entry.writes = writes;
  m_steps.push_back(entry);
}

bool AwaitedSteps::TakeBackWrite(DeviceStep step, const CString& request) {
  for (AwaitedStep& s : m_steps) {
    if (s.step != step || s.request != request) continue;
    if (s.writes <= 1) return false;
    --s.writes;
    return true;
  }
  return false;
}

void AwaitedSteps::AwaitEach(DeviceStep step, const CString& request, uint64_t dueMs, const SentRequest& sent) {
  if (step == DeviceStep::None) return;
  m_steps.push_back(AwaitedStep{step, request, dueMs, sent});
}

const AwaitedStep* AwaitedSteps::Find(DeviceStep step) const {
  for (const AwaitedStep& s : m_steps)
    if (s.step == step) return &s;
  return nullptr;
}

bool AwaitedSteps::End(DeviceStep step) {
  for (auto it = m_steps.begin(); it != m_steps.end(); ++it) {
    if (it->step != step) continue;
    m_steps.erase(it);
    return true;
  }
  return false;
}

bool AwaitedSteps::End(DeviceStep step, const CString& request) {
  for (auto it = m_steps.begin(); it != m_steps.end(); ++it) {
    if (it->step != step || it->request != request) continue;
    m_steps.erase(it);
    return true;
  }
  return false;
}

std::vector<AwaitedStep> AwaitedSteps::TakeDue(uint64_t nowMs) {
  std::vector<AwaitedStep> due;
  for (auto it = m_steps.begin(); it != m_steps.end();) {
    if (it->dueMs <= nowMs) {
      due.push_back(*it);
      it = m_steps.erase(it);
    } else {
      ++it;
    }
  }
  std::stable_sort(due.begin(), due.end(), [](const AwaitedStep& a, const AwaitedStep& b) { return a.dueMs < b.dueMs; });
  return due;
}

void AwaitedSteps::WentOut(const CString& bareCommand, uint64_t order) {
  for (AwaitedStep& s : m_steps) {
    if (s.order != 0) continue;
    CString request = s.request;
    request.Remove(L'\n');
    if (request.Left(3) == L"AT^") request = request.Mid(3);
    if (request == bareCommand) s.order = order;
  }
}

uint64_t AwaitedSteps::NextDueMs() const {
  uint64_t next = 0;
  for (const AwaitedStep& s : m_steps)
    if (next == 0 || s.dueMs < next) next = s.dueMs;
  return next;
}

DeviceStep LegacyAnswerStep(const CString& line) {
  const std::vector<CString> fields = replymatch::SplitFields(line, L';');
  if (fields.size() < 2 || fields[0].Find(L"$PVR") < 0 || fields[0].Right(4) != L"$PVR") return DeviceStep::None;
  const CString& word = fields[1];
  if (word == L"Rdy") return DeviceStep::Ready;
  if (word == L"Ver") return DeviceStep::Version;
  if (word == L"CSV") return DeviceStep::AssignCsv;
  if (word == L"StartXML") return DeviceStep::DefinitionStart;
  if (word == L"Hdr") return DeviceStep::SubFileHeader;
  if (word == L"StartJSON") return DeviceStep::JsonDefinition;
  if (word == L"UPD") return DeviceStep::Login;
  if (word == L"SetLang" && fields.size() >= 3 && fields[2] == L"OK") return DeviceStep::Language;
  for (const wchar_t* section : {L"NTW", L"RPT", L"EVT", L"SVC", L"GSM"})
    if (word == section) return DeviceStep::StatusSection;
  return DeviceStep::None;
}

DeviceStep LegacyRefusalStep(const CString& line) {
  const std::vector<CString> fields = replymatch::SplitFields(line, L';');
  if (fields.size() < 3 || fields[0].Right(4) != L"$PVR") return DeviceStep::None;
  CString verdict = fields[2];
  verdict.Trim();
  verdict.MakeUpper();
  if (verdict != L"ERR" && verdict != L"ERROR") return DeviceStep::None;
  const CString& word = fields[1];
  if (word == L"Rdy") return DeviceStep::Ready;
  if (word == L"Ver") return DeviceStep::Version;
  if (word == L"SetLang") return DeviceStep::Language;
  if (word == L"CSV" || word == L"GetCsv") return DeviceStep::AssignCsv;
  if (word == L"StartXML" || word == L"GetXml") return DeviceStep::DefinitionStart;
  if (word == L"Hdr" || word == L"ReqHdr") return DeviceStep::SubFileHeader;
  if (word == L"StartJSON" || word == L"GetJson") return DeviceStep::JsonDefinition;
  for (const wchar_t* section : {L"NTW", L"RPT", L"EVT", L"SVC", L"GSM"})
    if (word == section) return DeviceStep::StatusSection;
  return DeviceStep::None;
}

bool AnswersStatusRequest(const CString& line, const CString& request) {
  if (LegacyAnswerStep(line) != DeviceStep::StatusSection) return false;
  const std::vector<CString> fields = replymatch::SplitFields(line, L';');
  return replymatch::CommandWord(request) == L"$PVR" + fields[1];
}

int FindAnswerStart(const CString& line, std::initializer_list<CString> forms) {
  CString upper = line;
  upper.MakeUpper();
  // A form is found whole: where it ends a word (a header such as "APS"), the line's field ends
  // there too, so that "APS2" or "APSX" answers another command. It starts the line, as every
  // answer does once the framer took the noise before it: the same words inside another line (in
  // a value it carries) answer nothing. Noise bytes the framer leaves in the line (an ETX, a 0xFF, a
  // blank) are no words: the answer starts behind them.
  const auto wordChar = [](wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || c == L'_'; };
  int start = 0;
  while (start < upper.GetLength() && (upper[start] <= L' ' || upper[start] >= 0x7F)) ++start;
  for (CString form : forms) {
    if (form.IsEmpty()) continue;
    form.MakeUpper();
    const int after = start + form.GetLength();
    if (upper.Mid(start, form.GetLength()) != form) continue;
    if (!wordChar(form[form.GetLength() - 1]) || after >= upper.GetLength() || !wordChar(upper[after])) return start;
  }
  return -1;
}

CString SetReplyWords(const CString& line, const CString& sentBody, wchar_t sep) {
  // The device echoes a value as it keeps it: its letter case and the spaces around it may differ
  // from what was sent.
  const auto kept = [](CString v) {
    v.Trim();
    v.MakeLower();
    return v;
  };
  std::vector<CString> sent;
  if (!sentBody.IsEmpty()) {
    for (const CString& v : replymatch::SplitFields(sentBody, sep))
      if (!kept(v).IsEmpty()) sent.push_back(kept(v));
  }
  const std::vector<CString> fields = replymatch::SplitFields(line, sep);
  // A zone read's answer ("PLC;Res;GetPolygon...;<zone>;<values>") carries the zone as the device
  // keeps it (a zone named "Ferry" or "Unlocked gate"): its values are data, not a verdict. A
  // verdict stands in place of the zone number, or alone after it.
  size_t dataFrom = fields.size();
  for (size_t i = 0; i + 4 < fields.size(); ++i) {
    CString number = fields[i + 2];
    number.Trim();
    if (fields[i] == L"Res" && fields[i + 1].Left(10) == L"GetPolygon" && !number.IsEmpty() &&
        number.SpanIncluding(L"0123456789") == number) {
      dataFrom = i + 3;
      break;
    }
  }
  CString words;
  bool first = true;
  for (size_t n = 0; n < dataFrom; ++n) {
    const CString& field = fields[n];
    if (std::find(sent.begin(), sent.end(), kept(field)) != sent.end()) continue;
    if (!first) words += CString(sep);
    words += field;
    first = false;
  }
  return words;
}

namespace {

// How the values a "$" set answer echoes compare with the body sent.
enum class SetEcho { None, Same, Other };

SetEcho CompareSetEcho(const CString& line, const CString& sentBody, wchar_t sep) {
  if (sentBody.IsEmpty()) return SetEcho::None;
  const auto kept = [](CString v) {
    v.Trim();
    v.MakeLower();
    return v;
  };
  const std::vector<CString> fields = replymatch::SplitFields(line, sep);
  const std::vector<CString> sent = replymatch::SplitFields(sentBody, sep);
  for (size_t i = 0; i < fields.size(); ++i) {
    if (kept(fields[i]) != L"res") continue;
    if (fields.size() - i - 1 != sent.size()) return SetEcho::None;
    for (size_t k = 0; k < sent.size(); ++k)
      if (kept(fields[i + 1 + k]) != kept(sent[k])) return sent.size() >= 2 ? SetEcho::Other : SetEcho::None;
    return SetEcho::Same;
  }
  return SetEcho::None;
}

}  // namespace

bool EchoesSetBody(const CString& line, const CString& sentBody, wchar_t sep) {
  return CompareSetEcho(line, sentBody, sep) == SetEcho::Same;
}

bool ContradictsSetBody(const CString& line, const CString& sentBody, wchar_t sep) {
  return CompareSetEcho(line, sentBody, sep) == SetEcho::Other;
}

bool IsSetRefusal(const CString& line, const CString& sentBody, wchar_t sep) {
  CString lower = SetReplyWords(line, sentBody, sep);
  lower.MakeLower();
  for (const wchar_t* word : {L"error", L"invalid", L"no match field count", L"err", L"lock"})
    if (lower.Find(word) >= 0) return true;
  return false;
}

}  // namespace brelvano
