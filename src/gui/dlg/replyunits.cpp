// The units of the device's replies (see replyunits.h).
#include "gui/dlg/replyunits.h"

#include <cstring>

namespace {
constexpr BYTE kUnitsStx = 0x02;
constexpr BYTE kUnitsEtx = 0x03;
constexpr BYTE kUnitsFlagMore = 0x80;
constexpr BYTE kUnitsFlagLast = 0x81;
}  // namespace

namespace replyunits {

long PacketSize(const BYTE* data, long count) {
  if (data == nullptr || count < 4 || data[0] != kUnitsStx || (data[3] != kUnitsFlagMore && data[3] != kUnitsFlagLast))
    return 0;
  return ((static_cast<long>(data[1]) << 8) | data[2]) + 6;
}

bool EndsWithWholeUnit(const BYTE* data, int count) {
  if (data == nullptr || count <= 0) return false;
  const BYTE* const end = data + count;
  const BYTE* p = data;
  while (p < end) {
    const long left = end - p;
    if (*p == kUnitsStx) {
      // A definition packet: STX, length (high, low), flag, payload, checksum, ETX.
      const long packet = PacketSize(p, left);
      if (packet > 0) {
        if (left < packet) return false;
        p += packet;
        continue;
      }
      if (left < 4) return false;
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
