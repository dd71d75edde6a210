// PolygonDevice (see polygondevice.h).
#include "devsim/polygondevice.h"

#include <cstdlib>

namespace devsim {

// The handler calls back into this object through the captured pointer, so it is only usable while
// this device exists.
PolygonDevice::PolygonDevice(DeviceSimulator& sim) {
  sim.AddHandler([this](const std::string& line, Responder& out) { return Handle(line, out); });
}

// Replaces any zone already held under the same index as a whole; nothing of the old zone is
// merged.
void PolygonDevice::Put(const SimPolygonZone& zone) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_zones[zone.index] = zone;
}

// Returns a copy; for an index not held, the result is a default zone carrying that index, active
// 0, ten roles of "0" and no points.
SimPolygonZone PolygonDevice::Get(int index) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_zones.find(index);
  if (it != m_zones.end()) return it->second;
  SimPolygonZone none;
  none.index = index;
  return none;
}

// The map keeps indexes ascending, and zones held without points are skipped, so zones {3: five
// points, 7: none} give {3}.
std::vector<int> PolygonDevice::Zones() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<int> out;
  for (const auto& entry : m_zones)
    if (!entry.second.points.empty()) out.push_back(entry.first);
  return out;
}

void PolygonDevice::SetWriteError(bool error) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_writeError = error;
}

void PolygonDevice::SetAckPacketShift(int shift) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_ackShift = shift;
}

void PolygonDevice::RestartAfterPacket(int packet) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_restartAfter = packet;
}

void PolygonDevice::AnswerListRequestWith(int asked, const std::vector<int>& zones) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_listAsked = asked;
  m_listAnswers = zones;
}

// Takes no lock itself: both callers reach it from Answer with m_mutex already held. An unknown
// zone 4 answers "<token>PLC;Res;GetPolygonGroupInfo;4;0", then ten ";0" roles, then ";0;" for no
// points and an empty role11.
std::string PolygonDevice::ListAnswer(const std::string& token, int n) const {
  const auto it = m_zones.find(n);
  SimPolygonZone zone;
  zone.index = n;
  if (it != m_zones.end()) zone = it->second;
  std::string reply = token + "PLC;Res;GetPolygonGroupInfo;" + std::to_string(n) + ";" + std::to_string(zone.active);
  for (const std::string& role : zone.roles) reply += ";" + role;
  // A non-empty reportedPoints is sent verbatim in place of the real point count.
  reply += ";" + (zone.reportedPoints.empty() ? std::to_string(zone.points.size()) : zone.reportedPoints) + ";" +
           zone.role11;
  for (const std::string& extra : zone.extras) reply += ";" + extra;
  return reply;
}

// Clears m_stalled as well, so a new setting also lets a device that has already stalled answer
// again.
void PolygonDevice::StallAfterPacket(int packet) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_stallAfter = packet;
  m_stalled = false;
}

std::string PolygonDevice::Service() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_service;
}

std::vector<std::string> PolygonDevice::Lines() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lines;
}

// For callers that only want the lines; whether a write packet was taken is dropped.
std::vector<std::string> PolygonDevice::Answer(const std::string& raw) {
  bool taken = false;
  return Answer(raw, taken);
}

std::vector<std::string> PolygonDevice::Answer(const std::string& raw, bool& taken) {
  std::string line = BareCommandLine(raw);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  // The three markers are searched anywhere in the line; whatever precedes the chosen one becomes
  // the model token echoed in each answer.
  const size_t plc = line.find("PLC;");
  const size_t plg = line.find("PLG;");
  const size_t pls = line.find("PLS;");
  // A service line counts only when no PLC or PLG marker appears. For example, "$TPLS;1;2" stores
  // "1;2" and answers "$TPLS;Res;OK".
  if (!line.empty() && line[0] == '$' && pls != std::string::npos && plc == std::string::npos &&
      plg == std::string::npos) {
    // The polygon service settings: kept as sent and acknowledged.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(line);
    m_service = line.substr(pls + 4);
    return {line.substr(0, pls) + "PLS;Res;OK"};
  }
  // Anything else gives no lines and leaves taken false, so Handle does not claim it.
  if (line.empty() || line[0] != '$' || (plc == std::string::npos && plg == std::string::npos)) return {};
  // When both markers appear, the one found earlier in the line decides between request and write.
  const bool request = plc != std::string::npos && (plg == std::string::npos || plc < plg);
  const size_t at = request ? plc : plg;
  const std::string token = line.substr(0, at);
  // f[0] is the marker word, and f[1] is the request name or, for a write, the packet number.
  const std::vector<std::string> f = SplitFields(line.substr(at), ';');
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lines.push_back(line);
  if (request) {
    // A request too short to name a zone is still recorded in m_lines but is not answered.
    if (f.size() < 3) return {};
    const int n = std::atoi(f[2].c_str());
    const std::string head = token + "PLC;Res;" + f[1] + ";" + std::to_string(n);
    const auto it = m_zones.find(n);
    SimPolygonZone zone;
    zone.index = n;
    if (it != m_zones.end()) zone = it->second;
    if (f[1] == "GetPolygonGroupInfo") {
      // The substitution fires once for the asked zone, since the list is cleared. The answers are
      // joined with CR LF into a single string so one SendLine delivers them together.
      if (n != m_listAsked || m_listAnswers.empty()) return {ListAnswer(token, n)};
      // All the answers cross the line together.
      std::string replies;
      for (const int answered : m_listAnswers) replies += (replies.empty() ? "" : "\r\n") + ListAnswer(token, answered);
      m_listAnswers.clear();
      return {replies};
    }
    if (f[1] == "GetPolygonGroupPos") {
      // One line per five points, rounded up. Seven points give two lines, numbered 2 and 3 of
      // count 4, and the second pads its three missing points with ";;". A zone without points
      // gives no lines at all.
      const size_t blocks = (zone.points.size() + 4) / 5;
      std::vector<std::string> replies;
      for (size_t b = 0; b < blocks; ++b) {
        std::string reply = head + ";" + std::to_string(b + 2) + ";" + std::to_string(blocks + 2);
        for (size_t p = 5 * b; p < 5 * b + 5; ++p)
          reply += p < zone.points.size() ? ";" + zone.points[p].first + ";" + zone.points[p].second : std::string(";;");
        replies.push_back(reply);
      }
      return replies;
    }
    // Erasing a zone that is not held is answered the same way.
    if (f[1] == "ErasePolygonGroup") {
      m_zones.erase(n);
      return {head};
    }
    // Any other request name is answered with Error instead of a zone number.
    return {token + "PLC;Res;" + f[1] + ";Error"};
  }
  // A write line with fewer than four fields is neither taken nor answered.
  if (f.size() < 4) return {};
  const int packet = std::atoi(f[1].c_str());
  const int count = std::atoi(f[2].c_str());
  // A stalled device takes the packet and answers nothing.
  taken = true;
  if (m_stalled) return {};
  // The acknowledgement is built before the packet is applied; the shift changes only the number
  // it names, not which packet is processed.
  const std::string ack = token + "PLG;Res;01;" + (m_writeError ? "OK-Error;" : "OK;") +
                          std::to_string(packet + m_ackShift);
  // With the error switch on, neither m_pending nor m_zones changes.
  if (m_writeError) return {ack};
  // Packet 1 starts a fresh pending zone: f[3] is its index, f[4..13] its ten roles, f[14] role11,
  // and any further fields its extras.
  if (packet == 1) {
    m_pending = SimPolygonZone();
    m_pending.index = std::atoi(f[3].c_str());
    for (size_t i = 0; i < 10 && 4 + i < f.size(); ++i) m_pending.roles[i] = f[4 + i];
    if (f.size() > 14) m_pending.role11 = f[14];
    for (size_t i = 15; i < f.size(); ++i) m_pending.extras.push_back(f[i]);
  } else if (packet == count) {
    if (f.size() > 4) m_pending.active = std::atoi(f[4].c_str());
    m_zones[m_pending.index] = m_pending;
  } else {
    // Middle packets hold longitude/latitude pairs from f[4]. Pairs with both halves empty (the
    // ";;" padding) are dropped, and an unpaired last field is ignored.
    for (size_t i = 4; i + 1 < f.size(); i += 2)
      if (!f[i].empty() || !f[i + 1].empty()) m_pending.points.emplace_back(f[i], f[i + 1]);
  }
  // The stall is armed after this packet has been processed and acknowledged, so its own ack still
  // goes out.
  if (m_stallAfter != 0 && packet == m_stallAfter) m_stalled = true;
  // One-shot: the pending zone is discarded. If this packet was the end packet, the zone has
  // already been stored above.
  if (m_restartAfter != 0 && packet == m_restartAfter) {
    m_restartAfter = 0;
    m_pending = SimPolygonZone();
    return {ack, "System Start"};
  }
  return {ack};
}

// A write packet counts as handled even when a stalled device sends nothing; any other line counts
// only if it produced answers.
bool PolygonDevice::Handle(const std::string& line, Responder& out) {
  bool taken = false;
  const std::vector<std::string> replies = Answer(line, taken);
  for (const std::string& reply : replies) out.SendLine(reply);
  return taken || !replies.empty();
}

}  // namespace devsim
