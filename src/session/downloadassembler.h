// The definition download's packets and frames, assembled across deliveries without a window: the
// XML definition's binary packets (STX, length high/low, flag, payload, XOR checksum) into the file
// buffer, and the JSON definition's text frames (STX, fields ';' separated, ETX) with their
// checksums. The session's state owns one; what to ask the device next is the caller's.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/cstring.h"

namespace brelvano {

// What a delivery did to the XML packet being assembled.
enum class PacketState {
  Open,     // the packet is not whole yet (or no packet started)
  Good,     // a packet closed and its checksum holds
  Bad,      // a packet closed with a wrong checksum, or announced a length no buffer takes
  TooLong,  // the packet would make the file longer than the file buffer
};

// What a delivery did to the JSON frame being assembled.
enum class FrameState {
  Open,     // no whole frame yet
  Whole,    // a frame's ETX came: TakeJsonFrame takes it
  TooLong,  // the open frame grew past kMaxJsonFrameBytes; what was received is dropped
  Restart,  // the device started again ("System Start" outside a frame or outside a JSON string of
            // the open frame, before its ETX); what was received is dropped
};

// Where the device's restart line stands in bytes received during a download.
struct JsonTextState {
  // The text so far ends inside a JSON string, and right after its escape character.
  bool inString = false;
  bool escape = false;
  // Moves the state over one character of JSON text (a device line break is no part of the text).
  void Step(char c);
};

struct DownloadAssembly {
  static constexpr int kMaxXmlFileBytes = 30720;
  static constexpr size_t kMaxPacketBytes = 1024;
  static constexpr size_t kMaxJsonFrameBytes = 1024 * 1024;

  // What the start lines announced: the file's size, the sub-files and the one being received, the
  // packet asked for and the packets of the file; the bytes of the file kept so far.
  int nXmlSize = 0;
  int nXmlReceived = 0;
  int nFileCount = 0;
  int nCurrentFile = 0;
  // The sub-files announced and not left out: each one's number on the device and its size.
  std::vector<int> subFileNumbers;
  std::vector<int> subFileSizes;
  int nPacket = 0;
  int nPacketCount = 0;
  unsigned char xmlBuffer[kMaxXmlFileBytes] = {};
  // Sub-files in a row that gave no tab (each is asked for again).
  int nSubFileRepeats = 0;
  // The whole JSON text.
  CString strJsonText;

  // The packets and frames of one session's download as they are received: given their start
  // value by one assignment when a download is asked for and at its session's first delivery.
  struct Units {
    // The XML packet being assembled: open (its STX seen), header bytes held (0..3), the header,
    // its length and last-packet flag, payload and checksum bytes held.
    BOOL bInFrame = FALSE;
    int nHeaderFill = 0;
    BYTE packetHeader[3] = {};
    unsigned short wPacketLength = 0;
    BOOL bLastPacket = FALSE;
    int nPacketFill = 0;
    unsigned char packetBuffer[kMaxPacketBytes] = {};
    // Bytes at the end of the delivery being handled that came after the packet or frame closed
    // in it.
    unsigned nDeliveryRest = 0;
    // Bad packets asked for again in a row.
    int nResendCount = 0;
    // The quiet watch asked for the awaited packet again ("$ReqXmlResend", answered with the last
    // packet the device sent): the packets kept since, and the last packet kept (header, payload
    // and checksum), which the answer repeats when the device never sent the awaited one.
    BOOL bQuietResendOut = FALSE;
    int nKeptSinceQuietResend = 0;
    std::string lastKeptPacket;
    // A sub-file's packet asked for again by its number (the quiet watch): the extra requests out
    // for the packet awaited, and the answers still owed for the packet kept last (each a repeat
    // of it, never the next packet).
    int nAskedAgain = 0;
    int nRepeatsOwed = 0;
    // JSON: received bytes not yet taken as a frame, the last frame's checksum field (lower
    // case), the data of the good frames, joined (bytes as received, UTF-8), and where that text
    // ends (in a string or not: a frame may start inside one).
    std::string jsonReceive;
    CString strJsonChecksum;
    std::string jsonData;
    JsonTextState jsonDataEnd;
    // The session whose download this is (the first delivery of another starts afresh).
    unsigned nDownloadGeneration = ~0u;
    // The last bytes the device sent during the download, across deliveries.
    std::string recentBytes;
  };
  static constexpr size_t kRecentBytes = 32;
  Units units;

  // Keeps the last bytes of a delivery in recentBytes.
  void NoteReceived(const BYTE* pBytes, unsigned nCount);
  // Whether the last bytes received are the device's restart line ("System Start", its line end
  // or not): a restart inside a packet or a JSON string is told from definition text only by
  // nothing following it.
  bool EndsInRestart() const;

  // Walks a delivery through the packet state: opens a packet at an STX, takes its three header
  // bytes, then its payload and checksum. A packet closes only when its payload and checksum are
  // all held; bytes outside a packet (an ETX, noise) are passed over, and nDeliveryRest counts the
  // bytes of the delivery after a closed packet.
  PacketState FeedPacket(const BYTE* pBytes, unsigned nCount);
  // The good packet just closed as it came: header, payload and checksum.
  std::string ClosedPacket() const;
  // Appends the payload of the good packet just closed to the file.
  void KeepPayload();
  // The packet being assembled is dropped (it is asked for again).
  void DropPacket();

  // Appends a delivery (zero bytes dropped) to the JSON frame being received.
  FrameState FeedJson(const BYTE* pBytes, unsigned nCount);
  // Appends a good frame's data to the JSON text (the first frame starts it afresh).
  void KeepJsonData(const std::string& data, bool first);
  // Takes the whole frame FeedJson found: its data part (after the fourth ';', line ends removed)
  // into *pData, its checksum field into strJsonChecksum; TRUE when the checksum holds (two
  // lower-case hex digits of the data's XOR, or the same sign-extended to eight).
  BOOL TakeJsonFrame(unsigned nCount, std::string* pData);
  // The number (field 3) of the whole frame FeedJson found; empty when it has no such field whole.
  std::string WholeFrameNumber() const;
  // Drops the whole frame FeedJson found; returns what came after its ETX.
  std::string DropWholeFrame();
};

}  // namespace brelvano
