// DefinitionServer (see definitionserver.h).
#include "devsim/definitionserver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace devsim {

namespace {
// STX and ETX open and close every XML packet and JSON frame built here.
constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
// The pause between the pieces of a split packet: longer than the program's gap between characters.
constexpr int kSplitPauseMs = 150;
// Bytes written at once on a throttled line.
constexpr size_t kThrottleChunk = 32;

// XOR of every byte; an empty string gives 0.
unsigned char Xor(const std::string& bytes) {
  unsigned char x = 0;
  for (unsigned char c : bytes) x ^= c;
  return x;
}

std::string Bare(const std::string& line) { return BareCommandLine(line); }

// Accepts only a whole decimal number from 0 to 1000000: empty text, text with trailing characters
// such as "12x", negatives and larger values are rejected and leave the value untouched.
bool ParseInt(const std::string& text, int& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (end == nullptr || *end != '\0' || v < 0 || v > 1000000) return false;
  value = static_cast<int>(v);
  return true;
}
}  // namespace

DefinitionServer::DefinitionServer(DeviceSimulator& sim, TrackerDevice& tracker) : m_sim(sim), m_tracker(tracker) {
  // The ordinary handler takes the three definition requests.
  m_sim.AddHandler([this](const std::string& line, Responder& out) { return Handle(line, out); });
  // Each definition request (answered by the tracker persona) starts the single file anew: a later
  // session gets the whole file again, not the packets after the last one sent.
  m_sim.AddFirstHandler([this](const std::string& line, Responder&) {
    // Always returns false, so the "$PVRGetXml" request still goes on to the tracker persona after
    // the single file's position is reset.
    if (Bare(line).compare(0, 10, "$PVRGetXml") != 0) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nextSingle = 0;
    return false;
  });
}

// Layout: STX, payload length as two bytes high first, 0x81 for the last packet or 0x80 otherwise,
// payload, XOR of the payload, ETX. A 300-byte payload gives length bytes 0x01 0x2C; lengths above
// 65535 keep only their low 16 bits.
std::string DefinitionServer::XmlPacket(const std::string& payload, bool last, bool badChecksum) {
  std::string packet;
  packet.push_back(kStx);
  packet.push_back(static_cast<char>((payload.size() >> 8) & 0xFF));
  packet.push_back(static_cast<char>(payload.size() & 0xFF));
  packet.push_back(static_cast<char>(last ? 0x81 : 0x80));
  packet += payload;
  unsigned char x = Xor(payload);
  if (badChecksum) x ^= 0x5A;
  packet.push_back(static_cast<char>(x));
  packet.push_back(kEtx);
  return packet;
}

std::string DefinitionServer::JsonFrame(int n, const std::string& data) {
  // The checksum counts the data as the program takes it: without its line breaks.
  std::string counted;
  for (char c : data)
    if (c != '\r' && c != '\n') counted.push_back(c);
  char checksum[8];
  // Two lowercase hex digits, e.g. a XOR of 10 gives "0a".
  std::snprintf(checksum, sizeof checksum, "%02x", static_cast<unsigned>(Xor(counted)));
  std::string frame;
  frame.push_back(kStx);
  frame += "$PVR;JsonPk;" + std::to_string(n) + ";" + checksum + ";" + data;
  frame.push_back(kEtx);
  return frame;
}

void DefinitionServer::ServeXmlFile(const std::string& xml, size_t packetBytes) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files = {xml};
    m_single = true;
    m_nextSingle = 0;
    // A packet size of 0 falls back to 512 bytes.
    m_packetBytes = packetBytes == 0 ? 512 : packetBytes;
  }
  // The tracker's start answer announces the file's size.
  m_tracker.SetStartXmlFields(std::to_string(xml.size()));
}

// Sub-file mode: files are asked for by index, and the start fields read count then each size. Two
// files named a and b of 10 and 20 bytes give "2;10;20" and header "a;b".
void DefinitionServer::ServeXmlSubFiles(const std::vector<std::pair<std::string, std::string>>& files,
                                        size_t packetBytes) {
  std::string start = std::to_string(files.size());
  std::string header;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files.clear();
    m_single = false;
    m_packetBytes = packetBytes == 0 ? 512 : packetBytes;
    for (size_t i = 0; i < files.size(); ++i) {
      m_files.push_back(files[i].second);
      start += ";" + std::to_string(files[i].second.size());
      header += (i == 0 ? "" : ";") + files[i].first;
    }
  }
  m_tracker.SetStartXmlFields(start);
  m_tracker.SetHeaderFields(header);
}

void DefinitionServer::ServeJson(const std::string& csv, const std::string& json, int frames) {
  if (frames < 1) frames = 1;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jsonFrames.clear();
    // Ceiling division: 10 bytes in 3 frames gives frames of 4, 4 and 2 bytes; when frames
    // outnumber bytes, the last frames are empty.
    const size_t size = (json.size() + static_cast<size_t>(frames) - 1) / static_cast<size_t>(frames);
    for (int i = 0; i < frames; ++i) {
      const size_t from = std::min(json.size(), static_cast<size_t>(i) * size);
      m_jsonFrames.push_back(json.substr(from, size));
    }
  }
  m_tracker.SetCsv(csv);
  m_tracker.SetStartJsonFields(std::to_string(json.size()) + ";" + std::to_string(frames));
}

void DefinitionServer::SetBadChecksums(int n) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_badChecksums = n;
}
void DefinitionServer::SetSplitAt(size_t cut) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_splitAt = cut;
}
void DefinitionServer::SetLost(int index) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Indexes count from the units already sent, so 0 means the next unit; a negative index switches
  // the fault off.
  m_lost = index < 0 ? -1 : m_sent + index;
}
void DefinitionServer::SetTruncated(int index, size_t keep) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_truncated = index < 0 ? -1 : m_sent + index;
  m_truncateKeep = keep;
}
void DefinitionServer::SetLyingLength(int index, int length) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lying = index < 0 ? -1 : m_sent + index;
  m_lyingLength = length;
}
void DefinitionServer::SetSilentAfter(int sent) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Units from this count on are never sent, and Sent() stops growing.
  m_silentAfter = sent < 0 ? -1 : m_sent + sent;
}
void DefinitionServer::SetFirstCopy(size_t file, const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // This text replaces the file's packet 0 once, then the file's own bytes are used again.
  m_firstCopies[file] = text;
}

void DefinitionServer::SetThrottleBaud(int baud) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_baud = baud;
}
int DefinitionServer::Sent() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_sent;
}
std::chrono::steady_clock::time_point DefinitionServer::LastWriteEnd() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lastWriteEnd;
}
std::vector<std::string> DefinitionServer::Requests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_requests;
}
size_t DefinitionServer::BytesSent() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bytesSent;
}

// A recognised request returns true even when it yields no unit (bad arguments, unknown file, no
// resend); any other line returns false.
bool DefinitionServer::Handle(const std::string& line, Responder& out) {
  const std::string bare = Bare(line);
  std::string unit;
  bool isXml = true;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (bare.compare(0, 9, "$ReqXmlPk") == 0) {
      m_requests.push_back(line);
      const std::string args = bare.substr(9);
      size_t file = 0;
      size_t packet = 0;
      if (args.empty()) {
        // The bare request walks the single file one packet per request, and is ignored in
        // sub-file mode.
        if (!m_single) return true;
        packet = m_nextSingle++;
      } else {
        // Arguments must read ";file;packet", e.g. ";1;3".
        const size_t semi = args.find(';', 1);
        int f = 0;
        int p = 0;
        if (args[0] != ';' || semi == std::string::npos || !ParseInt(args.substr(1, semi - 1), f) ||
            !ParseInt(args.substr(semi + 1), p))
          return true;
        file = static_cast<size_t>(f);
        packet = static_cast<size_t>(p);
      }
      if (file >= m_files.size()) return true;
      std::string bytes = m_files[file];
      const auto first = m_firstCopies.find(file);
      if (first != m_firstCopies.end() && packet == 0) {
        bytes = first->second;
        m_firstCopies.erase(first);
      }
      // An empty file still has one packet; 1000 bytes at 512 a packet make 2, and a packet index
      // past the end is clamped to the last one.
      const size_t count = bytes.empty() ? 1 : (bytes.size() + m_packetBytes - 1) / m_packetBytes;
      if (packet >= count) packet = count - 1;
      const std::string payload = bytes.substr(std::min(bytes.size(), packet * m_packetBytes), m_packetBytes);
      unit = XmlPacket(payload, packet + 1 == count);
      // Kept so "$ReqXmlResend" repeats the last unit exactly, JSON frames included.
      m_lastUnit = unit;
    } else if (bare == "$ReqXmlResend") {
      m_requests.push_back(line);
      if (m_lastUnit.empty()) return true;
      unit = m_lastUnit;
    } else if (bare.compare(0, 14, "$ReqJsonPk;No;") == 0) {
      m_requests.push_back(line);
      int n = 0;
      // Frame numbers start at 1 and go up to the number of frames served.
      if (!ParseInt(bare.substr(14), n) || n < 1 || static_cast<size_t>(n) > m_jsonFrames.size()) return true;
      unit = JsonFrame(n, m_jsonFrames[static_cast<size_t>(n) - 1]);
      isXml = false;
      m_lastUnit = unit;
    } else {
      return false;
    }
  }
  // Sent outside the lock, as SendUnit takes it itself and may sleep.
  SendUnit(unit, out, isXml);
  return true;
}

void DefinitionServer::SendUnit(std::string unit, Responder& out, bool isXml) {
  size_t split = 0;
  int baud = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    const int index = m_sent;
    // Returns before counting, so a silenced unit leaves m_sent unchanged.
    if (m_silentAfter >= 0 && index >= m_silentAfter) return;
    ++m_sent;
    // A lost unit is counted as sent but never written; the fault fires once.
    if (index == m_lost) {
      m_lost = -1;
      return;
    }
    // Each corrupted unit uses up one of the bad checksums, whatever its kind.
    if (m_badChecksums > 0) {
      --m_badChecksums;
      if (isXml) {
        // The checksum is the byte just before ETX; XOR with 0x5A always changes it.
        if (unit.size() >= 6) unit[unit.size() - 2] = static_cast<char>(unit[unit.size() - 2] ^ 0x5A);
      } else {
        // The checksum field is the fourth; its first digit changes.
        size_t at = 0;
        // Finds the third ';' after the frame's start, the one in front of the checksum digits.
        for (int i = 0; i < 3 && at != std::string::npos; ++i) at = unit.find(';', at + 1);
        // Any digit but 'f' becomes 'f', and 'f' becomes '0', so the digit always differs.
        if (at != std::string::npos && at + 1 < unit.size()) unit[at + 1] = unit[at + 1] == 'f' ? '0' : 'f';
      }
    }
    // Overwrites the two length bytes with the stated length, leaving the payload as it is; used
    // once.
    if (index == m_lying && isXml && unit.size() >= 4) {
      unit[1] = static_cast<char>((m_lyingLength >> 8) & 0xFF);
      unit[2] = static_cast<char>(m_lyingLength & 0xFF);
      m_lying = -1;
    }
    // Truncation comes after the other faults, so a kept prefix can still carry a changed checksum
    // or length.
    if (index == m_truncated) {
      unit = unit.substr(0, m_truncateKeep);
      m_truncated = -1;
    }
    split = m_splitAt;
    baud = m_baud;
  }
  // Split point and baud were copied under the lock, so the writes run without holding it.
  const auto write = [&](const std::string& bytes) {
    if (baud <= 0) {
      out.Send(bytes);
    } else {
      // 10 bits a byte: each chunk takes its time on the line.
      const auto start = std::chrono::steady_clock::now();
      for (size_t at = 0; at < bytes.size(); at += kThrottleChunk) {
        const std::string chunk = bytes.substr(at, kThrottleChunk);
        out.Send(chunk);
        const long long done = static_cast<long long>(at + chunk.size());
        // Sleeps until the cumulative line time at 10 bits a byte: the first 32 bytes at 9600 baud
        // end 33333 microseconds after the start.
        std::this_thread::sleep_until(start + std::chrono::microseconds(done * 10 * 1000000 / baud));
      }
    }
    // Bytes and end time are updated after each piece, so a split unit updates them twice.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bytesSent += bytes.size();
    m_lastWriteEnd = std::chrono::steady_clock::now();
  };
  // The split applies to every unit while set, but only when the cut falls inside the unit; the
  // pause between pieces is 150 ms.
  if (split > 0 && split < unit.size()) {
    write(unit.substr(0, split));
    std::this_thread::sleep_for(std::chrono::milliseconds(kSplitPauseMs));
    write(unit.substr(split));
  } else {
    write(unit);
  }
}

}  // namespace devsim
