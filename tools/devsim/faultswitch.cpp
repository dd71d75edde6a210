// FaultSwitch (see faultswitch.h).
#include "devsim/faultswitch.h"

namespace devsim {

FaultSwitch::FaultSwitch(DeviceSimulator& sim) {
  sim.AddFirstHandler([this](const std::string& line, Responder& out) { return Handle(line, out); });
}

void FaultSwitch::Set(const std::string& command, Fault fault, const std::string& errorLine) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_command = command;
  m_fault = command.empty() ? Fault::None : fault;
  m_errorLine = errorLine;
  m_hits = 0;
}

int FaultSwitch::Hits() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_hits;
}

bool FaultSwitch::Handle(const std::string& line, Responder& out) {
  std::string reply;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fault == Fault::None || BareCommandLine(line).compare(0, m_command.size(), m_command) != 0) return false;
    ++m_hits;
    switch (m_fault) {
      case Fault::Silent:
        return true;
      case Fault::Error:
        reply = m_errorLine;
        break;
      case Fault::Restart:
        m_fault = Fault::None;
        reply = "System Start";
        break;
      case Fault::None:
        return false;
    }
  }
  out.SendLine(reply);
  return true;
}

}  // namespace devsim
