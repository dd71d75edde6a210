// The device session without a window: line framer, echo filter, command queue and which awaited
// step a line answers (the definition download's deliveries are in downloaddelivery.cpp).
#include "session/devicesession.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include "platform/codepage.h"
#include "session/replyanswer.h"
#include "session/replyunits.h"

namespace brelvano {

CString BareCommand(CString text) {
  text.Remove(L'\r');
  text.Remove(L'\n');
  text.Trim();
  if (text.Left(3) == L"AT^") text = text.Mid(3);
  return text;
}

namespace {
constexpr char kFramerUnitStart = '\x02';
constexpr char kFramerUnitEnd = '\x03';
// The line a device sends when it starts again.
constexpr const wchar_t* kRestartText = L"System Start";
// An XML packet's header: STX, length high and low, flag.
constexpr size_t kPacketHeader = 4;

// The bytes of the XML packet the rest starts with, through its ETX; 0 when the rest holds no whole
// packet header.
size_t PacketBytes(const std::string& rest) {
  const long size = replyunits::PacketSize(reinterpret_cast<const BYTE*>(rest.data()), static_cast<long>(rest.size()));
  return static_cast<size_t>(size);
}
}  // namespace

std::vector<CString> LineFramer::Feed(std::string_view bytes) {
  std::vector<CString> lines;
  for (const char c : bytes) Take(c, &lines);
  // A rest that grew too long is a line as it is.
  if (m_rest.size() > kMaxRest) lines.push_back(TakeRest());
  return lines;
}

void LineFramer::TakeHeader(char c, std::vector<CString>* pLines) {
  m_header.push_back(c);
  const replyunits::UnitStart start = replyunits::StartOfUnit(reinterpret_cast<const BYTE*>(m_header.data()),
                                                               static_cast<long>(m_header.size()));
  if (start == replyunits::UnitStart::Undecided) return;
  std::string header;
  header.swap(m_header);
  // A noise header (a length no packet has) costs its own bytes only.
  if (start == replyunits::UnitStart::NoiseHeader) return;
  if (start == replyunits::UnitStart::Stray) {
    // A stray STX: the bytes after it are taken as if it had not come.
    for (size_t i = 1; i < header.size(); ++i) Take(header[i], pLines);
    return;
  }
  // The rest before it ran on from a packet whose length did not end in its ETX: one the restart
  // cut off is a unit of its own; without the restart's words its header was noise, and the line
  // its length ran into goes on, as the line it is, before the new packet or frame starts.
  if (m_cutOff && EndsInRestart()) {
    CutBefore(pLines);
    Cut(pLines);
  } else if (m_cutOff) {
    TakeAfterNoiseHeader(pLines);
    // An STX those bytes end with, its header cut short by this one, starts nothing.
    if (!m_header.empty()) m_rest += m_header.substr(1);
    m_header.clear();
    // Those bytes may hold a packet header of their own whose length has not run out: this header
    // is then among the bytes that length runs over, as it would have been without the noise before.
    if (!m_rest.empty() && m_rest[0] == kFramerUnitStart && !m_frame) {
      for (const char b : header) Take(b, pLines);
      return;
    }
  }
  if (start == replyunits::UnitStart::Packet) {
    // The start of a line before a packet waits until the packet is judged: a whole packet ends it
    // there, a noise header costs only itself and the line goes on.
    m_before += m_rest;
    m_rest.clear();
  } else if (!m_rest.empty()) {
    // A frame cuts the line before it.
    Cut(pLines);
  }
  m_rest.push_back(header[0]);
  m_frame = start == replyunits::UnitStart::Frame;
  for (size_t i = 1; i < header.size(); ++i) Take(header[i], pLines);
}

void LineFramer::Take(char c, std::vector<CString>* pLines) {
  if (!m_header.empty()) {
    TakeHeader(c, pLines);
    return;
  }
  const bool unit = !m_rest.empty() && m_rest[0] == kFramerUnitStart && !m_frame && !m_cutOff;
  if (unit && m_rest.size() < kPacketHeader) {
    // The rest of a packet's header, which told already that it is one.
    m_rest.push_back(c);
    return;
  }
  if (unit) {
    m_rest.push_back(c);
    if (m_rest.size() < PacketBytes(m_rest)) return;
    if (c == kFramerUnitEnd) {
      CutBefore(pLines);
      Cut(pLines);
      return;
    }
    // No ETX where the header's length ends: the packet was cut off (the device started again
    // inside it) and its length took the start of the line that came after. It runs on to that
    // line's end, so that the line's words stay whole with it.
    m_cutOff = true;
    if (c == '\r' || (c == '\n' && m_rest[m_rest.size() - 2] == '\r')) CutCutOff(pLines);
    return;
  }
  // A zero byte outside a packet is noise (a restarting device sends some before its line): it
  // costs only itself, and the bytes behind it go on as they came.
  if (c == '\0') return;
  // A line starts at its first byte that is no line feed: the feed after a CR belongs to no line,
  // whether it came in the CR's delivery or in the next one.
  if (c == '\n' && m_rest.empty()) return;
  if (c == kFramerUnitStart && !m_frame) {
    // What it starts, its header tells.
    m_header.push_back(c);
    return;
  }
  m_rest.push_back(c);
  if (m_cutOff && c == '\r') {
    CutCutOff(pLines);
    return;
  }
  // A frame ends at its ETX, a line at its CR.
  if (m_frame ? c == kFramerUnitEnd : c == '\r') Cut(pLines);
}

void LineFramer::Cut(std::vector<CString>* pLines) { pLines->push_back(TakeRest()); }

void LineFramer::CutBefore(std::vector<CString>* pLines) {
  if (m_before.empty()) return;
  pLines->push_back(platform::BytesToText(CP_ACP, m_before));
  m_before.clear();
}

bool LineFramer::EndsInRestart() const {
  std::string bare = m_rest;
  while (!bare.empty() && (bare.back() == '\r' || bare.back() == '\n')) bare.pop_back();
  const std::string words = CString(kRestartText).ToUtf8();
  return bare.size() > words.size() && bare.compare(bare.size() - words.size(), words.size(), words) == 0;
}

void LineFramer::TakeAfterNoiseHeader(std::vector<CString>* pLines) {
  std::string bytes = m_rest.substr(std::min(m_rest.size(), kPacketHeader));
  // The line the header came inside goes on with the bytes after it.
  m_rest.swap(m_before);
  m_before.clear();
  m_cutOff = false;
  for (const char b : bytes) Take(b, pLines);
}

void LineFramer::CutCutOff(std::vector<CString>* pLines) {
  // A packet the device's restart cut off ends in the restart's words. Without them its header was
  // noise that looked like one: the header costs itself, and the bytes its length ran over are
  // taken as they came.
  if (EndsInRestart()) {
    CutBefore(pLines);
    Cut(pLines);
    return;
  }
  TakeAfterNoiseHeader(pLines);
}

bool LineFramer::CutByRestart(const CString& unit) {
  if (!IsUnit(unit)) return false;
  CString bare = unit;
  bare.TrimRight(L"\r\n");
  const CString words = kRestartText;
  return bare.GetLength() > words.GetLength() && bare.Right(words.GetLength()) == words;
}

CString LineFramer::Rest() const { return platform::BytesToText(CP_ACP, m_before + m_rest); }

std::vector<CString> LineFramer::SettleHeader() {
  std::vector<CString> lines;
  // A packet that quiet leaves short of its length, without the restart's words that would have
  // cut it off: its header was noise.
  const bool packet = !m_rest.empty() && m_rest[0] == kFramerUnitStart && !m_frame;
  if (packet && !EndsInRestart()) TakeAfterNoiseHeader(&lines);
  // One the restart cut off ends the line before it there.
  else if (packet) CutBefore(&lines);
  // Its bytes may hold another STX, whose header is settled in turn.
  while (!m_header.empty()) {
    std::string header;
    header.swap(m_header);
    for (size_t i = 1; i < header.size(); ++i) Take(header[i], &lines);
  }
  return lines;
}

CString LineFramer::TakeRest() {
  // An STX whose header never came whole starts nothing: the bytes after it are the line's.
  if (!m_header.empty()) m_rest += m_header.substr(1);
  m_rest.insert(0, m_before);
  const CString rest = Rest();
  Clear();
  return rest;
}

namespace {
bool IsEchoOf(const CString& line, const CString& text) {
  CString bare = line;
  bare.Remove(L'\r');
  bare.Remove(L'\n');
  return bare == text;
}
}  // namespace

void EchoFilter::Start(const CString& text) {
  m_on = true;
  m_seen = false;
  m_taken = false;
  m_echoAhead = false;
  m_text = text;
}

void EchoFilter::DeliveryStarted(const std::vector<CString>& lines) {
  m_echoAhead = false;
  if (!m_on) return;
  for (const CString& line : lines) {
    if (IsEchoOf(line, m_text)) {
      m_echoAhead = true;
      return;
    }
  }
}

bool EchoFilter::Take(const CString& line, bool* pEcho) {
  m_seen = false;
  if (!m_on) return false;
  const bool echo = IsEchoOf(line, m_text);
  // An answer that came before the echo belongs to a request sent before the typed command.
  if (m_echoAhead && !echo) return false;
  m_echoAhead = false;
  m_taken = true;
  m_seen = echo;
  if (pEcho != nullptr) *pEcho = m_seen;
  return true;
}

void EchoFilter::DeliveryEnded() {
  if (m_taken && !m_seen) m_on = false;
  m_taken = false;
  m_echoAhead = false;
}

CString DeviceSession::TakeQueued() {
  if (m_state.queue.empty()) return CString();
  const CString command = m_state.queue.front();
  m_state.queue.pop_front();
  return command;
}

void DeviceSession::Reset() {
  const bool zoneWriteEnds = m_state.zone.UnderWay();
  m_state = SessionState{};
  m_state.zone.SetReport(m_zoneReport);
  if (zoneWriteEnds && m_zoneReport) m_zoneReport(false);
}

bool DeviceSession::Answers(DeviceStep step, const CString& line) const {
  const AwaitedStep* awaited = m_state.steps.Find(step);
  if (awaited == nullptr) return false;
  if (step == DeviceStep::StatusSection) return AnswersStatusRequest(line, awaited->request);
  return true;
}

namespace {
// The command word of a command or an answer: what comes before its first separator.
CString CommandWord(const CString& bare, wchar_t sep) {
  const int cut = bare.Find(sep);
  return cut >= 0 ? bare.Left(cut) : bare;
}

// The fields of a ";Res" answer after its "Res" field; FALSE for a line of another form.
bool ResAnswerRest(const CString& bare, wchar_t sep, CString* pRest) {
  const int cut = bare.Find(sep);
  if (cut <= 0) return false;
  CString rest = bare.Mid(cut + 1);
  const int end = rest.Find(sep);
  CString res = end >= 0 ? rest.Left(end) : rest;
  res.Trim();
  if (res.CompareNoCase(L"Res") != 0) return false;
  *pRest = end >= 0 ? rest.Mid(end + 1) : CString();
  return true;
}
}  // namespace

void DeviceSession::TypeCommand(const CString& text) {
  m_state.echo.Start(text);
  m_state.typedCommand = text;
  m_state.typedReadAnswered = false;
  m_state.typedReadAnswer.Empty();
  m_state.typedReadDueMs = 0;
  TypedCommandOut typed;
  typed.command = BareCommand(text);
  if (m_state.typedOut.size() >= kMaxTypedOut) m_state.typedOut.pop_front();
  m_state.typedOut.push_back(typed);
}

void DeviceSession::WentOut(const CString& command, uint64_t nowMs, uint64_t ms) {
  const uint64_t order = ++m_state.nWritten;
  const CString bare = BareCommand(command);
  for (TypedCommandOut& typed : m_state.typedOut) {
    if (typed.order != 0 || typed.command != bare) continue;
    typed.order = order;
    typed.dueMs = nowMs + ms;
    break;
  }
  if (m_state.typedReadDueMs == 0 && bare == BareCommand(m_state.typedCommand)) m_state.typedReadDueMs = nowMs + ms;
  m_state.steps.WentOut(bare, order);
}

void DeviceSession::NotSent(const CString& command) {
  // The oldest typed command of that text not out yet was the one written.
  const CString bare = BareCommand(command);
  // A typed read that did not go out is answered by nothing.
  if (m_state.typedReadDueMs == 0 && bare == BareCommand(m_state.typedCommand)) m_state.typedReadAnswered = true;
  std::deque<TypedCommandOut>& out = m_state.typedOut;
  for (auto it = out.begin(); it != out.end(); ++it) {
    if (it->order != 0 || it->command != bare) continue;
    out.erase(it);
    return;
  }
}

WriteResult DeviceSession::Write(const CString& command, const CString& wire, const std::function<uint64_t()>& clock,
                                 uint64_t ms) {
  WriteResult result;
  bool lost = false;
  result.bytes = platform::TextToBytes(CP_ACP, wire, &lost).size();
  if (lost) {
    // The port would write '?' for it: the device would store another text than the one sent.
    result.outcome = WriteOutcome::Uncarried;
    result.lost = platform::FirstUnheldCharacter(CP_ACP, wire);
  } else if (result.bytes > kMaxCommandBytes) {
    result.outcome = WriteOutcome::TooLong;
  } else {
    const long written = m_pLink != nullptr ? m_pLink->Write(wire) : 0;
    if (result.bytes > 0 && written != static_cast<long>(result.bytes)) result.outcome = WriteOutcome::NotTaken;
  }
  // Its answer is awaited from the moment the port took it: a write the port held takes nothing
  // off the device's time to answer.
  if (result.outcome == WriteOutcome::Written) WentOut(command, clock(), ms);
  else NotSent(command);
  return result;
}

bool DeviceSession::TakeTypedAnswer(const CString& line, wchar_t sep, uint64_t nowMs) {
  m_state.typedAnswer.Empty();
  std::deque<TypedCommandOut>& out = m_state.typedOut;
  // A typed command unanswered in its time is awaited no more.
  for (auto it = out.begin(); it != out.end();) {
    if (it->order != 0 && it->dueMs <= nowMs) it = out.erase(it);
    else ++it;
  }
  const CString bare = BareCommand(line);
  CString rest;
  if (out.empty() || !ResAnswerRest(bare, sep, &rest)) return false;
  const CString word = CommandWord(bare, sep);
  // The oldest write of the word out; an answer echoing a write's values is that write's.
  uint64_t oldestWrite = 0;
  for (const AwaitedStep& s : m_state.steps.Steps()) {
    if (s.order == 0 || (s.step != DeviceStep::PageWrite && s.step != DeviceStep::GeofenceWrite)) continue;
    if (CommandWord(BareCommand(s.request), sep) != word) continue;
    if (EchoesSetBody(line, s.sent.body, sep)) return false;
    if (oldestWrite == 0 || s.order < oldestWrite) oldestWrite = s.order;
  }
  auto answered = out.end();
  for (auto it = out.begin(); it != out.end() && answered == out.end(); ++it) {
    if (it->order == 0 || CommandWord(it->command, sep) != word) continue;
    const CString body = it->command.GetLength() > word.GetLength() ? it->command.Mid(word.GetLength() + 1) : CString();
    if (EchoesSetBody(line, body, sep)) answered = it;
  }
  if (answered == out.end()) {
    // The oldest typed command of the word, when the answer is only a refusal or the command asked
    // for values without giving any; the oldest of all the word's commands out takes it.
    for (auto it = out.begin(); it != out.end(); ++it) {
      if (it->order == 0 || CommandWord(it->command, sep) != word) continue;
      if (answered == out.end() || it->order < answered->order) answered = it;
    }
    if (answered == out.end()) return false;
    const bool noValues = answered->command.GetLength() <= word.GetLength() + 1;
    if (!noValues && !IsSetRefusal(rest, CString(), sep)) return false;
    if (oldestWrite != 0 && oldestWrite < answered->order) return false;
  }
  out.erase(answered);
  m_state.typedAnswer = bare;
  return true;
}

WriteLineAnswer DeviceSession::MatchRecordLine(const CString& line, bool refusal, AwaitedStep* pStep) const {
  std::vector<const AwaitedStep*> steps;
  std::vector<CString> linesOut;
  for (const AwaitedStep& s : m_state.steps.Steps()) {
    if (s.order == 0 || (s.step != DeviceStep::GeofenceWrite && s.step != DeviceStep::BleWrite)) continue;
    for (int k = 0; k < s.writes; ++k) {
      steps.push_back(&s);
      linesOut.push_back(s.request);
    }
  }
  size_t index = 0;
  const WriteLineAnswer answer = MatchRecordLineAnswer(line, refusal, linesOut, m_state.deliveryAhead, &index);
  if ((answer == WriteLineAnswer::Acknowledged || answer == WriteLineAnswer::Refused) && pStep != nullptr)
    *pStep = *steps[index];
  return answer;
}

bool DeviceSession::AnswersTypedCommand(const CString& line, wchar_t sep) const {
  if (!m_state.typedAnswer.IsEmpty() && BareCommand(line) == m_state.typedAnswer) return true;
  CString typed = m_state.typedCommand;
  typed.Remove(L'\r');
  typed.Remove(L'\n');
  if (typed.Left(3) == L"AT^") typed = typed.Mid(3);
  const int cut = typed.Find(sep);
  if (cut <= 0) return false;
  CString word = line;
  if (word.Left(3) == L"AT^") word = word.Mid(3);
  const int end = word.Find(sep);
  if (end < 0 || word.Left(end) != typed.Left(cut)) return false;
  return EchoesSetBody(line, typed.Mid(cut + 1), sep);
}

bool DeviceSession::TakeTypedReadAnswer(const CString& line, bool refusal, uint64_t nowMs) {
  m_state.typedReadAnswer.Empty();
  if (m_state.typedReadAnswered) return false;
  // Unanswered in its time, the read is over: nothing that comes later answers it.
  if (m_state.typedReadDueMs != 0 && m_state.typedReadDueMs <= nowMs) {
    m_state.typedReadAnswered = true;
    return false;
  }
  // A line ahead of the read's echo answers a request sent before the read.
  if (m_state.echo.EchoAhead()) return false;
  // Refused (or not supported), the read is answered, with nothing to store.
  if (refusal) {
    if (RefusalAnswersTypedRead(line, m_state.typedCommand)) m_state.typedReadAnswered = true;
    return false;
  }
  if (!ReplyAnswersTypedRead(line, m_state.typedCommand)) return false;
  m_state.typedReadAnswered = true;
  m_state.typedReadAnswer = BareCommand(line);
  return true;
}

bool DeviceSession::AnswersTypedRead(const CString& line) const {
  return !m_state.typedReadAnswer.IsEmpty() && BareCommand(line) == m_state.typedReadAnswer;
}

LegacyMatch DeviceSession::MatchLegacyReply(const CString& line) const {
  LegacyMatch match;
  // A refusal names the step it refuses; it answers that step only while the step is awaited.
  const DeviceStep refused = LegacyRefusalStep(line);
  if (refused != DeviceStep::None) {
    match.step = refused;
    match.refused = Answers(refused, line);
    match.unasked = !match.refused;
    return match;
  }
  match.step = LegacyAnswerStep(line);
  if (match.step != DeviceStep::None) {
    match.unasked = !Answers(match.step, line);
    return match;
  }
  // The ADP answer counts only for the poll that runs.
  const int first = line.Find(L';');
  CString word = first >= 0 ? line.Mid(first + 1) : CString();
  const int end = word.Find(L';');
  if (end >= 0) word = word.Left(end);
  word.Remove(L'\r');
  word.Remove(L'\n');
  match.unasked = (word == L"ADP" && !m_state.flags.bAdpPollRunning) || (word == L"DIAG" && !m_state.flags.bDiagnosisShown);
  return match;
}

namespace {
// Each list read's request, and the lines of its answer.
const struct {
  const wchar_t* request;
  const wchar_t* answer;
} kLists[] = {{L"$PVRRGEO", L"$PVR;GEO;"}, {L"$PVRRAP", L"$PVR;AP;"}, {L"$PVRGDID", L"$PVR;GDID;"}};
}  // namespace

bool DeviceSession::TakeTypedListAnswer(const CString& line, uint64_t nowMs) {
  if (AnswersListRead(line)) return false;
  std::deque<TypedCommandOut>& out = m_state.typedOut;
  for (auto it = out.begin(); it != out.end(); ++it) {
    if (it->order == 0 || it->dueMs <= nowMs) continue;
    for (const auto& list : kLists) {
      if (it->command != list.request || line.Find(list.answer) < 0) continue;
      // The list's end (its total, or no entry at all) answers the read.
      CString bare = BareCommand(line);
      const int word = bare.Find(list.answer);
      CString keyword = bare.Mid(word + static_cast<int>(wcslen(list.answer)));
      const int cut = keyword.Find(L';');
      if (cut >= 0) keyword = keyword.Left(cut);
      if (keyword == L"Total" || keyword == L"NoData") out.erase(it);
      return true;
    }
  }
  return false;
}

bool DeviceSession::AnswersListRead(const CString& line) const {
  const CString out = BareCommand(m_state.request.lastCommand);
  for (const auto& list : kLists) {
    if (out == list.request) return line.Find(list.answer) >= 0;
  }
  return false;
}

bool DeviceSession::TakeDownloadAck(const CString& word) {
  if (m_state.downloadLineRefused) return false;
  if (m_state.awaitedDownloadAck.IsEmpty() || word != m_state.awaitedDownloadAck) return false;
  m_state.awaitedDownloadAck.Empty();
  return true;
}

void DeviceSession::DownloadLineOut(const CString& word) {
  m_state.downloadLineBefore = m_state.downloadLineOut;
  m_state.awaitedDownloadAck = word;
  m_state.downloadLineOut = word;
  m_state.downloadLineRefused = false;
  m_state.downloadLineBeforeRefused = false;
}

void DeviceSession::EndDownload() {
  m_state.awaitedDownloadAck.Empty();
  m_state.downloadLineOut.Empty();
  m_state.downloadLineBefore.Empty();
  m_state.downloadLineRefused = false;
  m_state.downloadLineBeforeRefused = false;
}

bool DeviceSession::TakeDownloadRefusal(const CString& word) {
  if (m_state.downloadLineOut.IsEmpty()) return false;
  if (word == m_state.downloadLineOut) {
    m_state.downloadLineRefused = true;
    return true;
  }
  if (m_state.awaitedDownloadAck.IsEmpty() || m_state.downloadLineBefore.IsEmpty() ||
      word != m_state.downloadLineBefore) {
    return false;
  }
  m_state.downloadLineRefused = true;
  m_state.downloadLineBeforeRefused = true;
  return true;
}

LineFramer DeviceSession::StartDelivery(std::vector<CString>* pLines) {
  LineFramer rest = m_state.framer;
  m_state.framer.Clear();
  std::vector<CString>& lines = *pLines;
  if (!lines.empty() && !m_state.lineStart.IsEmpty()) {
    CString lineStart;
    std::swap(lineStart, m_state.lineStart);
    if (LineFramer::IsUnit(lines.front()))
      lines.insert(lines.begin(), lineStart);
    else
      lines.front() = lineStart + lines.front();
  }
  m_state.echo.DeliveryStarted(lines);
  return rest;
}

DeviceSession::QuietRest DeviceSession::TakeQuietRest() {
  QuietRest quiet;
  // An STX too few bytes followed to tell a header from a line's end: the lines they end are a
  // delivery's (the line they end is whole, not a start).
  quiet.settled = m_state.framer.SettleHeader();
  if (!quiet.settled.empty()) return quiet;
  const CString rest = m_state.framer.TakeRest();
  if (rest.IsEmpty()) return quiet;
  CString lineStart;
  std::swap(lineStart, m_state.lineStart);
  const bool part = !LineFramer::IsUnit(rest) && rest.Find(kRestartText) < 0;
  if (part && static_cast<size_t>(lineStart.GetLength()) + static_cast<size_t>(rest.GetLength()) <= LineFramer::kMaxRest) {
    m_state.lineStart = lineStart + rest;
    quiet.lineStart = rest;
    quiet.before = lineStart;
    return quiet;
  }
  if (part) {
    quiet.lines.push_back(lineStart + rest);
  } else {
    if (!lineStart.IsEmpty()) quiet.lines.push_back(lineStart);
    quiet.lines.push_back(rest);
  }
  return quiet;
}

}  // namespace brelvano
