// TrackerDevice (see trackerdevice.h).
#include "devsim/trackerdevice.h"

#include <string>

namespace devsim {

namespace {
// The command word and its argument: "$PVRVer;1416" gives "Ver" and "1416", "$GetMSen;850000"
// gives "GetMSen" and "850000", "$PVRSetLang=09" gives "SetLang" and "09". False for other lines.
bool SplitCommand(std::string line, std::string& command, std::string& argument) {
  // An "AT+VR=" tunnel is unwrapped first (with its closing quote), then any "AT^" prefix.
  const std::string tunnel = "AT+VR=\"";
  if (line.compare(0, tunnel.size(), tunnel) == 0) {
    line = line.substr(tunnel.size());
    if (!line.empty() && line.back() == '"') line.pop_back();
  }
  if (line.compare(0, 3, "AT^") == 0) line = line.substr(3);
  std::string rest;
  // "$PVR" lines lose the whole prefix, while "$Get…" and "$SetUID" keep their word and lose only
  // the "$".
  if (line.compare(0, 4, "$PVR") == 0) {
    rest = line.substr(4);
  } else if (line.compare(0, 4, "$Get") == 0 || line.compare(0, 7, "$SetUID") == 0) {
    rest = line.substr(1);
  } else {
    return false;
  }
  // The word ends at the first ';' or '='; a line such as "$PVR;x" gives an empty word and is
  // rejected.
  const size_t cut = rest.find_first_of(";=");
  command = rest.substr(0, cut);
  argument = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
  return !command.empty();
}
}  // namespace

// The simulator reference is kept so SendSystemStart can write to it outside any received line.
TrackerDevice::TrackerDevice(DeviceSimulator& sim) : m_sim(sim) {
  m_sim.AddHandler([this](const std::string& line, Responder& out) { return Handle(line, out); });
}

// The identity is model_buyer_protocol_version, plus _fifthPart only when set. For example, "A",
// "B", "C", "1" give "A_B_C_1". The eighteen fields are joined with ';' and include fixed "0"
// entries.
std::string TrackerDevice::VersionLine(const TrackerIdentity& id) {
  std::string identity = id.model + "_" + id.buyer + "_" + id.protocol + "_" + id.version;
  if (!id.fifthPart.empty()) identity += "_" + id.fifthPart;
  const std::vector<std::string> fields = {
      "$PVR", "Ver", identity, "0", id.field5, std::to_string(id.voice), std::to_string(id.rs232),
      std::to_string(id.can), std::to_string(id.security), std::to_string(id.login), std::to_string(id.input4),
      id.field12, "0", "0", std::to_string(id.json), id.field16, id.bleVersion, id.wifiVersion};
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i != 0) line += ";";
    line += fields[i];
  }
  return line;
}

void TrackerDevice::SetIdentity(const TrackerIdentity& identity) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_identity = identity;
}

TrackerIdentity TrackerDevice::Identity() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_identity;
}

void TrackerDevice::SetUpProtocol(bool up) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_up = up;
}

void TrackerDevice::SetReadyAnswerFrom(int n) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_readyFrom = n;
}

void TrackerDevice::SetPassword(const std::string& password) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_password = password;
}

void TrackerDevice::SetLoginResult(int result) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_loginResult = result;
}

void TrackerDevice::SetDiagFields(const std::string& fields) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_diagFields = fields;
}

void TrackerDevice::SetStartXmlFields(const std::string& fields) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_startXmlFields = fields;
}

void TrackerDevice::SetStartJsonFields(const std::string& fields) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_startJsonFields = fields;
}

void TrackerDevice::SetHeaderFields(const std::string& fields) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_headerFields = fields;
}

void TrackerDevice::SetCsv(const std::string& csv) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_csv = csv;
}

void TrackerDevice::SetIgnored(const std::string& command, bool ignored) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_ignored[command] = ignored;
}

// Sent directly with its own CR LF and without taking m_mutex.
bool TrackerDevice::SendSystemStart() { return m_sim.Send("System Start\r\n"); }

void TrackerDevice::RestartOn(const std::string& command) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_restartOn = command;
}

int TrackerDevice::ReadyCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_readyCount;
}

std::vector<std::string> TrackerDevice::Passwords() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_passwords;
}

void TrackerDevice::SetUnitId(const std::string& id) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_unitId = id;
}

std::string TrackerDevice::UnitId() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_unitId;
}

bool TrackerDevice::Handle(const std::string& line, Responder& out) {
  std::string command, argument;
  if (!SplitCommand(line, command, argument)) return false;
  return Answer(command, argument, out);
}

// Rdy lines and UPD passwords are counted before the restart and ignore checks, so lines that are
// ignored or trigger a restart still count.
bool TrackerDevice::Answer(const std::string& command, const std::string& argument, Responder& out) {
  std::string reply;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (command == "Rdy") ++m_readyCount;
    if (command == "UPD") m_passwords.push_back(argument);
    // One-shot: the matching command gets "System Start" in place of its answer, even if it is
    // also set to be ignored.
    if (!m_restartOn.empty() && command == m_restartOn) {
      m_restartOn.clear();
      reply = "System Start";
    } else {
      const auto ignored = m_ignored.find(command);
      // An ignored command is claimed but gets no answer.
      if (ignored != m_ignored.end() && ignored->second) return true;
      if (command == "Rdy") {
        // With m_readyFrom at 3, the first two Rdy lines go unanswered and the third is answered.
        // With zero or below, Rdy is never answered.
        if (m_readyFrom <= 0 || m_readyCount < m_readyFrom) return true;
        reply = m_up ? "$PVR;Rdy;UP" : "$PVR;Rdy";
      } else if (command == "Ver") {
        reply = VersionLine(m_identity);
      } else if (command == "UPD") {
        // A nonzero forced result wins; otherwise the result is 1 when the password matches and 2
        // when it does not.
        const int result = m_loginResult != 0 ? m_loginResult : (argument == m_password ? 1 : 2);
        reply = "$PVR;UPD;" + std::to_string(result);
      } else if (command == "NTW" || command == "RPT" || command == "EVT" || command == "SVC" || command == "GSM" ||
                 command == "ADP") {
        reply = "$PVR;" + command + ";1;0";
      } else if (command == "GetMSen" || command == "GetMVolt") {
        // The argument is echoed: "$GetMSen;850000" is answered "$GetMSen;Res;850000;1".
        reply = "$" + command + ";Res;" + argument + ";1";
      } else if (command == "GetUID") {
        reply = "$GetUID;Res;" + m_unitId;
      } else if (command == "SetUID") {
        // The new id replaces the old one and is echoed back.
        m_unitId = argument;
        reply = "$SetUID;Res;" + m_unitId;
      } else if (command == "DIAG") {
        reply = "$PVR;DIAG;" + m_diagFields;
      } else if (command == "GetXml") {
        reply = "$PVR;StartXML;" + m_startXmlFields;
      } else if (command == "GetJson") {
        reply = "$PVR;StartJSON;" + m_startJsonFields;
      } else if (command == "ReqHdr") {
        reply = "$PVR;Hdr;" + m_headerFields;
      } else if (command == "GetCsv") {
        // Line feeds become ESC characters so the CSV goes out as one line; carriage returns are
        // left as they are.
        std::string csv = m_csv;
        for (char& c : csv)
          if (c == '\n') c = '\x1b';
        reply = "$PVR;CSV;" + csv;
      } else if (command == "SetLang") {
        reply = "$PVR;SetLang;OK";
      } else {
        // An unknown command is not claimed, leaving the line to other handlers.
        return false;
      }
    }
  }
  // Sent after the lock is released.
  out.SendLine(reply);
  return true;
}

}  // namespace devsim
