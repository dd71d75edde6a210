// The units of the device's replies (see replyunits.h).
#include "session/replyunits.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr BYTE kUnitsStx = 0x02;
constexpr BYTE kUnitsEtx = 0x03;
constexpr BYTE kUnitsFlagMore = 0x80;
constexpr BYTE kUnitsFlagLast = 0x81;
// What a JSON frame's STX is followed by.
constexpr char kFrameHeader[] = "$PVR;JsonPk;";
constexpr long kFrameHeaderLength = sizeof(kFrameHeader) - 1;
// An XML packet's header: STX, length high and low, flag.
constexpr long kPacketHeaderLength = 4;
}  // namespace

namespace replyunits {

long PacketSize(const BYTE* data, long count) {
  if (data == nullptr || count < 4 || data[0] != kUnitsStx || (data[3] != kUnitsFlagMore && data[3] != kUnitsFlagLast))
    return 0;
  return ((static_cast<long>(data[1]) << 8) | data[2]) + 6;
}

UnitStart StartOfUnit(const BYTE* data, long count) {
  if (PacketSize(data, count) > 0) return UnitStart::Packet;
  const long after = std::min(count - 1, kFrameHeaderLength);
  if (std::memcmp(data + 1, kFrameHeader, static_cast<size_t>(after)) == 0)
    return after == kFrameHeaderLength ? UnitStart::Frame : UnitStart::Undecided;
  return count < kPacketHeaderLength ? UnitStart::Undecided : UnitStart::Stray;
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
      if (start == UnitStart::Stray) {
        ++p;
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
