// Which received bytes end with a whole unit of the device's replies: lines, packets, text frames.
#include "session/replyunits.h"

#include <gtest/gtest.h>

#include <string>

namespace replyunits_test {

// Builds a framed packet: STX, the payload length as two bytes with the high byte first, a flag
// byte, the payload, the XOR of all payload bytes, then ETX. For Packet("abc", 0x81) that is 02 00
// 03 81 a b c 60 03, since 0x61^0x62^0x63 = 0x60.
std::string Packet(const std::string& payload, unsigned char flag) {
  std::string p = "\x02";
  p += static_cast<char>(payload.size() >> 8);
  p += static_cast<char>(payload.size() & 0xFF);
  p += static_cast<char>(flag);
  char x = 0;
  for (char c : payload) x = static_cast<char>(x ^ c);
  return p + payload + x + "\x03";
}

TEST(ReplyUnitsTest, WholeUnitsAtTheEnd) {
  // The payload holds CR LF, ETX and STX, so only the length header can find the packet's end. Its
  // 305 bytes make the length bytes 0x01 0x31.
  const std::string payload = std::string("a\r\n\x03\x02", 5) + std::string(300, 'x');
  const std::string packet = Packet(payload, 0x80);
  const std::string frame = "\x02$PVR;JsonPk;1;78;x\r\n\x03";
  struct Row {
    const char* name;
    std::string bytes;
    bool whole;
  };
  // A lone CR does not end a line, but CR LF does. A stray STX followed by CR LF stays incomplete
  // because those two bytes could be a packet's length, while a further whole line after it makes
  // the input whole.
  const Row rows[] = {
      {"nothing", "", false},
      {"a line", "$PVR;Rdy\r\n", true},
      {"two lines", "A\r\nB\r\n", true},
      {"a line and part of one", "A\r\nB", false},
      {"a line without its LF", "A\r", false},
      {"a CR alone inside", "A\rB\r\n", true},
      {"text without line end", "System Sta", false},
      {"a packet", packet, true},
      {"a last packet", Packet("abc", 0x81), true},
      {"a packet without its ETX", packet.substr(0, packet.size() - 1), false},
      {"a packet cut in its header", packet.substr(0, 3), false},
      {"a packet cut where its payload has a line end", packet.substr(0, 7), false},
      {"an echo and a packet", "$ReqXmlPk\r" + packet, true},
      {"a packet and a line", packet + "System Start\r\n", true},
      {"a packet and part of a line", packet + "System", false},
      {"a frame", frame, true},
      {"a frame cut after its line end", frame.substr(0, frame.size() - 1), false},
      {"two frames", frame + frame, true},
      {"an STX alone", "\x02", false},
      {"a stray STX before a line", "\x02$T;Res;GEN;web\r\n", true},
      {"a stray STX on a line of its own (CR LF may be a packet's length)", "\x02\r\n", false},
      {"a stray STX on a line of its own, and a line", "\x02\r\n$PVRRdy;OK\r\n", true},
      {"a stray STX after a line, and a line", "OK\r\n\x02$PVRRdy;OK\r\n", true},
      {"the start of a frame's header", "\x02$PVR;Js", false},
      {"a packet header with a length no packet has, and a line", "\x02\xEA\x60\x81$T;Res;GEN;web\r\n", true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(replyunits::EndsWithWholeUnit(reinterpret_cast<const BYTE*>(row.bytes.data()),
                                            static_cast<int>(row.bytes.size())),
              row.whole)
        << row.name;
  }
  // A null buffer gives false even with a length of four.
  EXPECT_FALSE(replyunits::EndsWithWholeUnit(nullptr, 4));
}

}  // namespace
