// The units the device sends to the main window, as the read thread tells them apart: reply lines
// ending in CR LF, binary definition packets of their announced length and STX ... ETX text frames.
// The serial port hands bytes over as soon as they end with a whole unit.
#pragma once

#include "platform/wintypes.h"

namespace replyunits {
// Whether the bytes, taken from the first as a run of lines, packets and frames, end exactly with a
// whole one (false for no bytes, or for bytes that end inside a unit).
bool EndsWithWholeUnit(const BYTE* data, int count);
}  // namespace replyunits
