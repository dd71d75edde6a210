// The definition download's packets and frames, assembled across deliveries.
#include "session/downloadassembler.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/trace.h"

namespace brelvano {

namespace downloadassembler {
// The frame markers, and the XML header's flag byte: kFlagMore announces more packets, kFlagLast
// the file's last one.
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
  // Only the first STX counts: the bytes after it belong to the frame until its ETX, and before
  // the fourth ';' they are header fields, searched as they stand.
  const size_t stx = text.find(static_cast<char>(kStx));
  int separators = 0;
  JsonTextState state;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (stx != std::string::npos && i > stx) {
      if (c == static_cast<char>(kEtx)) break;
      if (separators < 4) {
        // From the data's first byte the string state goes on from dataStart, so data that
        // continues a string left open by the earlier frames counts as string text.
        if (c == ';' && ++separators == 4) state = dataStart;
      } else {
        const bool inString = state.inString;
        state.Step(c);
        // A character of a string, or the quote that opens or closes one, is the definition's text.
        if (inString || state.inString) continue;
      }
    }
    // Reached only for bytes outside a string, so a match that starts before a string and runs
    // into it still counts.
    if (text.compare(i, kRestart.size(), kRestart) == 0) return i;
  }
  return std::string::npos;
}

// The checksum text of a JSON data part: two lower-case hex digits of the XOR of its bytes.
CString JsonChecksumText(const std::string& data, BOOL bSignExtended) {
  // Example: data "ab" gives 0x61 ^ 0x62 = 0x03, the text "03".
  unsigned x = 0;
  for (unsigned char c : data) x ^= c;
  CString text;
  // For an XOR of 0x80 or more the sign-extended form differs: 0xA5 gives "ffffffa5". Below 0x80
  // both forms are the same two digits.
  if (bSignExtended && x >= 0x80) {
    text.Format(L"%08x", 0xFFFFFF00u | x);
  } else {
    text.Format(L"%02x", x);
  }
  return text;
}
}  // namespace downloadassembler

// Outside a string, only a quote changes the state. Inside one, a backslash makes the next
// character, even a quote, leave the string open.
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
  // Only the delivery's last kRecentBytes bytes can matter, so a 40-byte delivery adds its last
  // 32. The erase then trims older bytes, keeping the total at kRecentBytes or fewer.
  const size_t keep = std::min<size_t>(nCount, kRecentBytes);
  units.recentBytes.append(reinterpret_cast<const char*>(pBytes) + (nCount - keep), keep);
  if (units.recentBytes.size() > kRecentBytes) units.recentBytes.erase(0, units.recentBytes.size() - kRecentBytes);
}

bool DownloadAssembly::EndsInRestart() const {
  size_t end = units.recentBytes.size();
  while (end > 0 && (units.recentBytes[end - 1] == '\r' || units.recentBytes[end - 1] == '\n' || units.recentBytes[end - 1] == '\0')) --end;
  const size_t length = downloadassembler::kRestart.size();
  return end >= length && units.recentBytes.compare(end - length, length, downloadassembler::kRestart) == 0;
}

// The assembly state lives in units between calls, so a packet may span deliveries. The walk
// returns at the first packet that closes or fails.
PacketState DownloadAssembly::FeedPacket(const BYTE* pBytes, unsigned nCount) {
  for (unsigned i = 0; i < nCount; ++i) {
    const BYTE b = pBytes[i];
    if (!units.bInFrame) {
      if (b != downloadassembler::kStx) continue;
      units.bInFrame = TRUE;
      units.nHeaderFill = 0;
      units.nPacketFill = 0;
      std::memset(units.packetBuffer, 0, sizeof units.packetBuffer);
      continue;
    }
    if (units.nHeaderFill < 3) {
      units.packetHeader[units.nHeaderFill++] = b;
      if (units.nHeaderFill < 3) continue;
      // The length is big-endian: header bytes 0x02 0x00 give 512.
      units.wPacketLength = static_cast<unsigned short>((units.packetHeader[0] << 8) | units.packetHeader[1]);
      const BYTE flag = units.packetHeader[2];
      if (flag == downloadassembler::kFlagMore) {
        units.bLastPacket = FALSE;
      } else if (flag == downloadassembler::kFlagLast) {
        units.bLastPacket = TRUE;
      } else {
        // An unknown flag leaves bLastPacket as it was, and the packet is still assembled.
        TRACE(L"RETRY Header\n");
      }
      // Payload and checksum must fit the packet buffer, and the payload the file buffer.
      if (static_cast<size_t>(units.wPacketLength) + 1 > sizeof units.packetBuffer) {
        TRACE(L"XML packet: length %u does not fit\n", static_cast<unsigned>(units.wPacketLength));
        units.bInFrame = FALSE;
        return PacketState::Bad;
      }
      // The file's bytes kept so far plus this payload must fit, so KeepPayload's copy stays
      // inside xmlBuffer.
      if (nXmlReceived + units.wPacketLength > kMaxXmlFileBytes) {
        units.bInFrame = FALSE;
        return PacketState::TooLong;
      }
      continue;
    }
    units.packetBuffer[units.nPacketFill++] = b;
    // The packet closes after its length in payload bytes plus the checksum byte. With length 0
    // the first byte is the checksum, and it must be 0.
    if (units.nPacketFill == units.wPacketLength + 1) {
      units.bInFrame = FALSE;
      // The bytes of this delivery after the checksum are left unread for the caller.
      units.nDeliveryRest = nCount - (i + 1);
      BYTE x = 0;
      for (int k = 0; k < units.wPacketLength; ++k) x ^= units.packetBuffer[k];
      return x == units.packetBuffer[units.wPacketLength] ? PacketState::Good : PacketState::Bad;
    }
  }
  return PacketState::Open;
}

std::string DownloadAssembly::ClosedPacket() const {
  std::string bytes(reinterpret_cast<const char*>(units.packetHeader), 3);
  bytes.append(reinterpret_cast<const char*>(units.packetBuffer), static_cast<size_t>(units.wPacketLength) + 1);
  return bytes;
}

void DownloadAssembly::KeepPayload() {
  // Valid only after FeedPacket returned Good, which passed the file-room check. Zeroing the
  // resend count means only bad packets in a row count against the limit.
  std::memcpy(xmlBuffer + nXmlReceived, units.packetBuffer, units.wPacketLength);
  nXmlReceived += units.wPacketLength;
  units.nResendCount = 0;
}

void DownloadAssembly::DropPacket() {
  // The same reset as at an STX, so the next STX starts a packet from its header.
  units.bInFrame = FALSE;
  units.nHeaderFill = 0;
  units.nPacketFill = 0;
  std::memset(units.packetBuffer, 0, sizeof units.packetBuffer);
}

FrameState DownloadAssembly::FeedJson(const BYTE* pBytes, unsigned nCount) {
  const size_t before = units.jsonReceive.size();
  for (unsigned i = 0; i < nCount; ++i) {
    if (pBytes[i] != 0) units.jsonReceive.push_back(static_cast<char>(pBytes[i]));
  }
  // The restart's words, when the new bytes complete them, are the device's unless a JSON string
  // holds them.
  const size_t from = before > downloadassembler::kRestart.size() ? before - downloadassembler::kRestart.size() : 0;
  if (units.jsonReceive.find(downloadassembler::kRestart, from) != std::string::npos &&
      downloadassembler::RestartOutsideJsonString(units.jsonReceive, units.jsonDataEnd) != std::string::npos) {
    units.jsonReceive.clear();
    return FrameState::Restart;
  }
  const size_t stx = units.jsonReceive.find(static_cast<char>(downloadassembler::kStx));
  if (stx == std::string::npos) {
    // Nothing before an STX is part of a frame.
    units.jsonReceive.clear();
    return FrameState::Open;
  }
  // On Whole, jsonReceive is left intact for TakeJsonFrame, WholeFrameNumber or DropWholeFrame.
  if (units.jsonReceive.find(static_cast<char>(downloadassembler::kEtx), stx + 1) != std::string::npos) return FrameState::Whole;
  // The frame's size is measured from its STX.
  if (units.jsonReceive.size() - stx > kMaxJsonFrameBytes) {
    units.jsonReceive.clear();
    return FrameState::TooLong;
  }
  return FrameState::Open;
}

void DownloadAssembly::KeepJsonData(const std::string& data, bool first) {
  if (first) {
    units.jsonData.clear();
    units.jsonDataEnd = JsonTextState();
  }
  units.jsonData += data;
  for (const char c : data) units.jsonDataEnd.Step(c);
}

BOOL DownloadAssembly::TakeJsonFrame(unsigned nCount, std::string* pData) {
  pData->clear();
  const size_t stx = units.jsonReceive.find(static_cast<char>(downloadassembler::kStx));
  const size_t etx = stx == std::string::npos ? std::string::npos : units.jsonReceive.find(static_cast<char>(downloadassembler::kEtx), stx + 1);
  if (etx == std::string::npos) return FALSE;
  // The bytes after the ETX are the delivery's rest. They are capped at nCount, since jsonReceive
  // may hold bytes of earlier deliveries, and the clear below drops them, leaving them to the
  // caller.
  units.nDeliveryRest = static_cast<unsigned>(std::min<size_t>(units.jsonReceive.size() - (etx + 1), nCount));
  const std::string frame = units.jsonReceive.substr(stx + 1, etx - stx - 1);
  units.jsonReceive.clear();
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
    // Example: "J;10;2;A5;{...}" gives the checksum "A5" and the data "{...}".
    if (separators == 4) checksum = bare.substr(fieldStart, next - fieldStart);
    fieldStart = next + 1;
    cut = next + 1;
  }
  units.strJsonChecksum = CString::FromUtf8(checksum);
  // Lowered so that "A5" matches the lower-case text the checksum is built as.
  units.strJsonChecksum.MakeLower();
  // With fewer than four ';' the checksum stays empty and the frame fails.
  if (separators != 4) return FALSE;
  *pData = bare.substr(cut);
  return units.strJsonChecksum == downloadassembler::JsonChecksumText(*pData, FALSE) || units.strJsonChecksum == downloadassembler::JsonChecksumText(*pData, TRUE);
}

std::string DownloadAssembly::WholeFrameNumber() const {
  const size_t stx = units.jsonReceive.find(static_cast<char>(downloadassembler::kStx));
  const size_t etx = stx == std::string::npos ? std::string::npos : units.jsonReceive.find(static_cast<char>(downloadassembler::kEtx), stx + 1);
  if (etx == std::string::npos) return std::string();
  std::string bare;
  for (size_t i = stx + 1; i < etx; ++i) {
    if (units.jsonReceive[i] != '\r' && units.jsonReceive[i] != '\n') bare.push_back(units.jsonReceive[i]);
  }
  // The frame's fields: its kind, its length, its number, its checksum, then the data.
  size_t start = 0;
  // The kind and length fields are skipped. The number runs to the next ';', and a fourth ';' must
  // follow it. Example: "J;10;02;a5;..." gives "02".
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
  const size_t stx = units.jsonReceive.find(static_cast<char>(downloadassembler::kStx));
  const size_t etx = stx == std::string::npos ? std::string::npos : units.jsonReceive.find(static_cast<char>(downloadassembler::kEtx), stx + 1);
  // Without a whole frame the return is empty, yet jsonReceive is still cleared.
  std::string after = etx == std::string::npos ? std::string() : units.jsonReceive.substr(etx + 1);
  units.jsonReceive.clear();
  return after;
}

}  // namespace brelvano
