// The $-command set configuration of the simulated device (see setcommanddevice.h).
#include "devsim/setcommanddevice.h"

#include <utility>

namespace devsim {

// The handler calls back into this object through the captured pointer.
SetCommandDevice::SetCommandDevice(DeviceSimulator& sim, std::string s, std::string r)
    : m_s(std::move(s)), m_r(std::move(r)) {
  sim.AddHandler([this](const std::string& line, Responder& out) { return Handle(line, out); });
}

void SetCommandDevice::ErrorOn(int n) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_errorIn = n;
}

void SetCommandDevice::SilentOn(int n) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_silentIn = n;
}

void SetCommandDevice::RepeatBefore(int n) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_repeatIn = n;
}

void SetCommandDevice::SetAnswerWithBody(bool on) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_answerWithBody = on;
}

std::string SetCommandDevice::Body(const std::string& header) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_bodies.find(header);
  return it == m_bodies.end() ? std::string() : it->second;
}

std::vector<std::string> SetCommandDevice::Commands() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_commands;
}

bool SetCommandDevice::Handle(const std::string& line, Responder& out) {
  const std::string bare = line.compare(0, 3, "AT^") == 0 ? line.substr(3) : line;
  std::string answer;
  std::string repeated;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The transfer markers are recorded and claimed but get no answer, and they leave the error,
    // silence and repeat countdowns untouched.
    if (bare == "$PVRPRFSTART" || bare == "$PVRPRFEND") {
      m_commands.push_back(line);
      return true;
    }
    // An empty S matches nothing, and any $PVR line is left to other handlers even when S is its
    // prefix.
    if (m_s.empty() || bare.compare(0, m_s.size(), m_s) != 0 || bare.compare(0, 4, "$PVR") == 0) return false;
    const size_t semicolon = bare.find(';', m_s.size());
    // The header word runs from after S to the first semicolon: with S "$T", "$TGPS;1;2" gives
    // header "GPS" and body "1;2".
    const std::string header = bare.substr(m_s.size(), semicolon == std::string::npos ? std::string::npos : semicolon - m_s.size());
    if (header.empty()) return false;
    m_commands.push_back(line);
    // Each countdown moves only on set commands and fires once on reaching zero: after ErrorOn(2),
    // the next command leaves 1 and the one after it gets the error.
    const bool error = m_errorIn > 0 && --m_errorIn == 0;
    const bool silent = m_silentIn > 0 && --m_silentIn == 0;
    // A silent command never updates m_lastAnswer, so the repeat is the last answer actually sent;
    // if none was sent yet, nothing is repeated.
    if (m_repeatIn > 0 && --m_repeatIn == 0) repeated = m_lastAnswer;
    // An erroneous command keeps the earlier body; otherwise a later command replaces the body
    // stored under the same header.
    if (!error) m_bodies[header] = semicolon == std::string::npos ? std::string() : bare.substr(semicolon + 1);
    const std::string body = semicolon == std::string::npos ? std::string() : bare.substr(semicolon + 1);
    answer = m_s + header + ";" + m_r + (error ? ";ERROR" : m_answerWithBody ? ";" + body : ";OK");
    // A silent command is recorded and stored but sends nothing, and a repeat due on it is dropped
    // with it.
    if (silent) return true;
    m_lastAnswer = answer;
  }
  if (!repeated.empty()) out.SendLine(repeated);
  out.SendLine(answer);
  return true;
}

}  // namespace devsim
