// The device session without a window: line framer, echo filter, command queue and which awaited
// step a line answers.
#include "gui/dlg/devicesession.h"

#include "platform/codepage.h"

namespace brelvano {

std::vector<CString> LineFramer::Feed(std::string_view bytes) {
  const size_t zero = bytes.find('\0');
  if (zero != std::string_view::npos) bytes = bytes.substr(0, zero);
  std::vector<CString> lines;
  for (const char c : bytes) {
    // A line starts at its first byte that is no line feed: the feed after a CR belongs to no line,
    // whether it came in the CR's delivery or in the next one.
    if (c == '\n' && m_rest.empty()) continue;
    m_rest.push_back(c);
    if (c != '\r') continue;
    lines.push_back(platform::BytesToText(CP_ACP, m_rest));
    m_rest.clear();
  }
  // A rest that grew too long is a line as it is.
  if (m_rest.size() > kMaxRest) lines.push_back(TakeRest());
  return lines;
}

CString LineFramer::Rest() const { return platform::BytesToText(CP_ACP, m_rest); }

CString LineFramer::TakeRest() {
  const CString rest = Rest();
  m_rest.clear();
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

bool DeviceSession::Answers(DeviceStep step, const CString& line) const {
  const AwaitedStep* awaited = m_state.steps.Find(step);
  if (awaited == nullptr) return false;
  if (step == DeviceStep::StatusSection) return AnswersStatusRequest(line, awaited->request);
  return true;
}

}  // namespace brelvano
