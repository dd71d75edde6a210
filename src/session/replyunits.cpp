// The units of the device's replies (see replyunits.h).
#include "session/replyunits.h"

#include <algorithm>
#include <cstring>

#include "session/downloadassembler.h"

namespace {
constexpr BYTE kUnitsStx = 0x02;
constexpr BYTE kUnitsEtx = 0x03;
constexpr BYTE kUnitsFlagMore = 0x80;
constexpr BYTE kUnitsFlagLast = 0x81;
// What a JSON frame's STX is followed by.
constexpr char kFrameHeader[] = "$PVR;JsonPk;";
constexpr long kFrameHeaderLength = sizeof(kFrameHeader) - 1;

// Whether the bytes hold a whole packet header: STX, length high and low, a flag 0x80 or 0x81.
bool IsPacketHeader(const BYTE* data, long count) {
  return data != nullptr && count >= replyunits::kPacketHeaderBytes && data[0] == kUnitsStx &&
         (data[3] == kUnitsFlagMore || data[3] == kUnitsFlagLast);
}
// The payload length a packet header gives.
long HeaderLength(const BYTE* data) { return (static_cast<long>(data[1]) << 8) | data[2]; }
// Whether a packet of that payload fits the download's packet buffer with its checksum.
bool FitsAPacket(long length) { return static_cast<size_t>(length) + 1 <= brelvano::DownloadAssembly::kMaxPacketBytes; }
}  // namespace

namespace replyunits {

long PacketSize(const BYTE* data, long count) {
  if (!IsPacketHeader(data, count) || !FitsAPacket(HeaderLength(data))) return 0;
  return HeaderLength(data) + 6;
}

UnitStart StartOfUnit(const BYTE* data, long count) {
  if (PacketSize(data, count) > 0) return UnitStart::Packet;
  if (IsPacketHeader(data, count)) return UnitStart::NoiseHeader;
  const long after = std::min(count - 1, kFrameHeaderLength);
  if (std::memcmp(data + 1, kFrameHeader, static_cast<size_t>(after)) == 0)
    return after == kFrameHeaderLength ? UnitStart::Frame : UnitStart::Undecided;
  return count < kPacketHeaderBytes ? UnitStart::Undecided : UnitStart::Stray;
}

bool EndsWithWholeUnit(const BYTE* data, int count) {
  if (data == nullptr || count <= 0) return false;
  const BYTE* const end = data + count;
  const BYTE* p = data;
  while (p < end) {
    const long left = end - p;
    if (*p == kUnitsStx) {
      // A definition packet: STX, length (high, low), flag, payload, checksum, ETX.
      const UnitStart start = StartOfUnit(p, left);
      if (start == UnitStart::Undecided) return false;
      if (start == UnitStart::Stray || start == UnitStart::NoiseHeader) {
        p += start == UnitStart::Stray ? 1 : kPacketHeaderBytes;
        continue;
      }
      if (start == UnitStart::Packet) {
        const long packet = PacketSize(p, left);
        if (left < packet) return false;
        p += packet;
        continue;
      }
      // A text frame: STX, text, ETX.
      const void* etx = std::memchr(p + 1, kUnitsEtx, static_cast<size_t>(left - 1));
      if (etx == nullptr) return false;
      p = static_cast<const BYTE*>(etx) + 1;
      continue;
    }
    // A line: its end is CR LF; a CR alone ends a line as well when more follows.
    const void* cr = std::memchr(p, '\r', static_cast<size_t>(left));
    if (cr == nullptr) return false;
    p = static_cast<const BYTE*>(cr) + 1;
    if (p == end) return false;
    if (*p == '\n') ++p;
  }
  return true;
}

}  // namespace replyunits
