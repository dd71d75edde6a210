// The units the device sends to the main window, as the read thread tells them apart: reply lines
// ending in CR LF, binary definition packets of their announced length and STX ... ETX text frames.
// The serial port hands bytes over as soon as they end with a whole unit.
#pragma once

#include "platform/wintypes.h"

namespace replyunits {
// The bytes of the definition packet whose header (STX, length high and low, flag 0x80 or 0x81)
// the count bytes from data begin with, through its ETX; 0 when they hold no whole packet header,
// or one whose payload and checksum do not fit a packet the download takes.
long PacketSize(const BYTE* data, long count);
// What an STX starts, judged by its header: a definition packet (a valid flag in its fourth byte),
// a JSON frame (STX "$PVR;JsonPk;"), nothing (a stray byte, which costs only itself), a noise
// header (a packet's header whose length no packet the download takes has: the four bytes are
// noise and cost only themselves), or not known yet (the bytes so far may still become a header).
enum class UnitStart { Undecided, Packet, Frame, Stray, NoiseHeader };
// The bytes of a packet header.
constexpr long kPacketHeaderBytes = 4;
// The verdict on the count bytes from data, which begin with an STX.
UnitStart StartOfUnit(const BYTE* data, long count);
// Whether the bytes, taken from the first as a run of lines, packets and frames, end exactly with a
// whole one (false for no bytes, or for bytes that end inside a unit).
bool EndsWithWholeUnit(const BYTE* data, int count);
}  // namespace replyunits
