// FaultSwitch (see faultswitch.h).
#include "devsim/faultswitch.h"

namespace devsim {

// Puts Handle ahead of the simulator's other handlers, so the Silent, Error and Restart faults can
// claim a matching line before any persona answers it.
FaultSwitch::FaultSwitch(DeviceSimulator& sim) : m_sim(sim) {
  sim.AddFirstHandler([this](const std::string& line, Responder& out) { return Handle(line, out); });
}

void FaultSwitch::Set(const std::string& command, Fault fault, const std::string& errorLine) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_command = command;
  // An empty command turns the switch off whatever fault was asked for; Clear relies on this.
  m_fault = command.empty() ? Fault::None : fault;
  m_errorLine = errorLine;
  m_hits = 0;
  m_lastAnswer.clear();
  // Only these faults see the device's answers (taken whole, then written at once).
  if (m_fault == Fault::Repeat || m_fault == Fault::Late || m_fault == Fault::Unasked)
    m_sim.SetAnswerEditor([this](const std::string& line, const std::string& answer) { return Edit(line, answer); });
  else
    m_sim.SetAnswerEditor(nullptr);
}

// Takes away the editor, which captures this, so the simulator is not left holding it once the
// switch is gone.
FaultSwitch::~FaultSwitch() { m_sim.SetAnswerEditor(nullptr); }

bool FaultSwitch::Matches(const std::string& line) const {
  // A prefix test on the bare line: the command "$PVRSetLang" matches a bare line "$PVRSetLang;1".
  // Callers must hold m_mutex.
  return m_fault != Fault::None && BareCommandLine(line).compare(0, m_command.size(), m_command) == 0;
}

std::string FaultSwitch::Edit(const std::string& line, const std::string& answer) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!Matches(line)) {
    // Only answers to unmatched lines that are not empty become the answer that Late sends again.
    if (!answer.empty()) m_lastAnswer = answer;
    return answer;
  }
  ++m_hits;
  const Fault fault = m_fault;
  // The answer-editing faults act once and then clear themselves, so later matching lines pass
  // unchanged.
  m_fault = Fault::None;
  if (fault == Fault::Repeat) return answer + answer;
  // If no answer has been seen since Set, m_lastAnswer is empty and Late gives the answer alone.
  if (fault == Fault::Late) return m_lastAnswer + answer;
  if (fault == Fault::Unasked) return m_errorLine + "\r\n" + answer;
  return answer;
}

int FaultSwitch::Hits() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_hits;
}

bool FaultSwitch::Handle(const std::string& line, Responder& out) {
  std::string reply;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The answer-editing faults are declined here, so the usual handler answers and Edit then
    // rewrites that answer.
    if (!Matches(line) || m_fault == Fault::Repeat || m_fault == Fault::Late || m_fault == Fault::Unasked) return false;
    ++m_hits;
    switch (m_fault) {
      case Fault::Silent:
        // Silent keeps its fault, so every matching line is swallowed and counted.
        return true;
      case Fault::Error:
        reply = m_errorLine;
        break;
      case Fault::Restart:
        m_fault = Fault::None;
        reply = "System Start";
        break;
      default:  // the answer's faults act where it is edited
        return false;
    }
  }
  // Sent outside the lock.
  out.SendLine(reply);
  return true;
}

}  // namespace devsim
