// The definition download's packets and frames, assembled across deliveries.
#include "session/downloadassembler.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/trace.h"

namespace brelvano {

namespace downloadassembler {
constexpr BYTE kStx = 0x02;
constexpr BYTE kEtx = 0x03;
constexpr BYTE kFlagMore = 0x80;
constexpr BYTE kFlagLast = 0x81;

constexpr std::string_view kRestart = "System Start";

// Where "System Start" first stands in received JSON bytes outside a JSON string: before the STX
// (outside any frame), in the frame's header fields (up to its fourth ';'), or in its data outside
// a string, the data starting in the state the frames before left (dataStart); the walk ends at
// the frame's ETX. npos when nowhere.
size_t RestartOutsideJsonString(const std::string& text, JsonTextState dataStart) {
  const size_t stx = text.find(static_cast<char>(kStx));
  int separators = 0;
  JsonTextState state;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (stx != std::string::npos && i > stx) {
      if (c == static_cast<char>(kEtx)) break;
      if (separators < 4) {
        if (c == ';' && ++separators == 4) state = dataStart;
      } else {
        const bool inString = state.inString;
        state.Step(c);
        // A character of a string, or the quote that opens or closes one, is the definition's text.
        if (inString || state.inString) continue;
      }
    }
    if (text.compare(i, kRestart.size(), kRestart) == 0) return i;
  }
  return std::string::npos;
}

// The checksum text of a JSON data part: two lower-case hex digits of the XOR of its bytes.
CString JsonChecksumText(const std::string& data, BOOL bSignExtended) {
  unsigned x = 0;
  for (unsigned char c : data) x ^= c;
  CString text;
  if (bSignExtended && x >= 0x80) {
    text.Format(L"%08x", 0xFFFFFF00u | x);
  } else {
    text.Format(L"%02x", x);
  }
  return text;
}
}  // namespace downloadassembler

void JsonTextState::Step(char c) {
  if (c == '\r' || c == '\n') return;
  if (!inString) {
    inString = c == '"';
    return;
  }
  if (escape) {
    escape = false;
  } else if (c == '\\') {
    escape = true;
  } else if (c == '"') {
    inString = false;
  }
}

void DownloadAssembly::NoteReceived(const BYTE* pBytes, unsigned nCount) {
  const size_t keep = std::min<size_t>(nCount, kRecentBytes);
  recentBytes.append(reinterpret_cast<const char*>(pBytes) + (nCount - keep), keep);
  if (recentBytes.size() > kRecentBytes) recentBytes.erase(0, recentBytes.size() - kRecentBytes);
}

bool DownloadAssembly::EndsInRestart() const {
  size_t end = recentBytes.size();
  while (end > 0 && (recentBytes[end - 1] == '\r' || recentBytes[end - 1] == '\n' || recentBytes[end - 1] == '\0')) --end;
  const size_t length = downloadassembler::kRestart.size();
  return end >= length && recentBytes.compare(end - length, length, downloadassembler::kRestart) == 0;
}

PacketState DownloadAssembly::FeedPacket(const BYTE* pBytes, unsigned nCount) {
  for (unsigned i = 0; i < nCount; ++i) {
    const BYTE b = pBytes[i];
    if (!bInFrame) {
      if (b != downloadassembler::kStx) continue;
      bInFrame = TRUE;
      nHeaderFill = 0;
      nPacketFill = 0;
      std::memset(packetBuffer, 0, sizeof packetBuffer);
      continue;
    }
    if (nHeaderFill < 3) {
      packetHeader[nHeaderFill++] = b;
      if (nHeaderFill < 3) continue;
      wPacketLength = static_cast<unsigned short>((packetHeader[0] << 8) | packetHeader[1]);
      const BYTE flag = packetHeader[2];
      if (flag == downloadassembler::kFlagMore) {
        bLastPacket = FALSE;
      } else if (flag == downloadassembler::kFlagLast) {
        bLastPacket = TRUE;
      } else {
        TRACE(L"RETRY Header\n");
      }
      // Payload and checksum must fit the packet buffer, and the payload the file buffer.
      if (static_cast<size_t>(wPacketLength) + 1 > sizeof packetBuffer) {
        TRACE(L"XML packet: length %u does not fit\n", static_cast<unsigned>(wPacketLength));
        bInFrame = FALSE;
        return PacketState::Bad;
      }
      if (nXmlReceived + wPacketLength > kMaxXmlFileBytes) {
        bInFrame = FALSE;
        return PacketState::TooLong;
      }
      continue;
    }
    packetBuffer[nPacketFill++] = b;
    if (nPacketFill == wPacketLength + 1) {
      bInFrame = FALSE;
      nDeliveryRest = nCount - (i + 1);
      BYTE x = 0;
      for (int k = 0; k < wPacketLength; ++k) x ^= packetBuffer[k];
      return x == packetBuffer[wPacketLength] ? PacketState::Good : PacketState::Bad;
    }
  }
  return PacketState::Open;
}

std::string DownloadAssembly::ClosedPacket() const {
  std::string bytes(reinterpret_cast<const char*>(packetHeader), 3);
  bytes.append(reinterpret_cast<const char*>(packetBuffer), static_cast<size_t>(wPacketLength) + 1);
  return bytes;
}

void DownloadAssembly::KeepPayload() {
  std::memcpy(xmlBuffer + nXmlReceived, packetBuffer, wPacketLength);
  nXmlReceived += wPacketLength;
  nResendCount = 0;
}

void DownloadAssembly::DropPacket() {
  bInFrame = FALSE;
  nHeaderFill = 0;
  nPacketFill = 0;
  std::memset(packetBuffer, 0, sizeof packetBuffer);
}

FrameState DownloadAssembly::FeedJson(const BYTE* pBytes, unsigned nCount) {
  const size_t before = jsonReceive.size();
  for (unsigned i = 0; i < nCount; ++i) {
    if (pBytes[i] != 0) jsonReceive.push_back(static_cast<char>(pBytes[i]));
  }
  // The restart's words, when the new bytes complete them, are the device's unless a JSON string
  // holds them.
  const size_t from = before > downloadassembler::kRestart.size() ? before - downloadassembler::kRestart.size() : 0;
  if (jsonReceive.find(downloadassembler::kRestart, from) != std::string::npos &&
      downloadassembler::RestartOutsideJsonString(jsonReceive, jsonDataEnd) != std::string::npos) {
    jsonReceive.clear();
    return FrameState::Restart;
  }
  const size_t stx = jsonReceive.find(static_cast<char>(downloadassembler::kStx));
  if (stx == std::string::npos) {
    // Nothing before an STX is part of a frame.
    jsonReceive.clear();
    return FrameState::Open;
  }
  if (jsonReceive.find(static_cast<char>(downloadassembler::kEtx), stx + 1) != std::string::npos) return FrameState::Whole;
  if (jsonReceive.size() - stx > kMaxJsonFrameBytes) {
    jsonReceive.clear();
    return FrameState::TooLong;
  }
  return FrameState::Open;
}

void DownloadAssembly::KeepJsonData(const std::string& data, bool first) {
  if (first) {
    jsonData.clear();
    jsonDataEnd = JsonTextState();
  }
  jsonData += data;
  for (const char c : data) jsonDataEnd.Step(c);
}

BOOL DownloadAssembly::TakeJsonFrame(unsigned nCount, std::string* pData) {
  pData->clear();
  const size_t stx = jsonReceive.find(static_cast<char>(downloadassembler::kStx));
  const size_t etx = stx == std::string::npos ? std::string::npos : jsonReceive.find(static_cast<char>(downloadassembler::kEtx), stx + 1);
  if (etx == std::string::npos) return FALSE;
  nDeliveryRest = static_cast<unsigned>(std::min<size_t>(jsonReceive.size() - (etx + 1), nCount));
  const std::string frame = jsonReceive.substr(stx + 1, etx - stx - 1);
  jsonReceive.clear();
  std::string bare;
  bare.reserve(frame.size());
  for (char c : frame) {
    if (c != '\r' && c != '\n') bare.push_back(c);
  }
  // Field 4 is the checksum; the data is everything after the fourth ';'.
  size_t cut = 0;
  size_t fieldStart = 0;
  int separators = 0;
  std::string checksum;
  while (separators < 4) {
    const size_t next = bare.find(';', cut);
    if (next == std::string::npos) break;
    ++separators;
    if (separators == 4) checksum = bare.substr(fieldStart, next - fieldStart);
    fieldStart = next + 1;
    cut = next + 1;
  }
  strJsonChecksum = CString::FromUtf8(checksum);
  strJsonChecksum.MakeLower();
  if (separators != 4) return FALSE;
  *pData = bare.substr(cut);
  return strJsonChecksum == downloadassembler::JsonChecksumText(*pData, FALSE) || strJsonChecksum == downloadassembler::JsonChecksumText(*pData, TRUE);
}

std::string DownloadAssembly::WholeFrameNumber() const {
  const size_t stx = jsonReceive.find(static_cast<char>(downloadassembler::kStx));
  const size_t etx = stx == std::string::npos ? std::string::npos : jsonReceive.find(static_cast<char>(downloadassembler::kEtx), stx + 1);
  if (etx == std::string::npos) return std::string();
  std::string bare;
  for (size_t i = stx + 1; i < etx; ++i) {
    if (jsonReceive[i] != '\r' && jsonReceive[i] != '\n') bare.push_back(jsonReceive[i]);
  }
  // The frame's fields: its kind, its length, its number, its checksum, then the data.
  size_t start = 0;
  for (int field = 0; field < 2; ++field) {
    start = bare.find(';', start);
    if (start == std::string::npos) return std::string();
    ++start;
  }
  const size_t end = bare.find(';', start);
  if (end == std::string::npos || bare.find(';', end + 1) == std::string::npos) return std::string();
  return bare.substr(start, end - start);
}

std::string DownloadAssembly::DropWholeFrame() {
  const size_t stx = jsonReceive.find(static_cast<char>(downloadassembler::kStx));
  const size_t etx = stx == std::string::npos ? std::string::npos : jsonReceive.find(static_cast<char>(downloadassembler::kEtx), stx + 1);
  std::string after = etx == std::string::npos ? std::string() : jsonReceive.substr(etx + 1);
  jsonReceive.clear();
  return after;
}

}  // namespace brelvano
