// The definition download's deliveries: the XML packets and JSON frames matched to what was asked,
// the sub-files' packets and resends, the device's restart between packets and the quiet watch's verdict.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/trace.h"
#include "session/devicesession.h"

namespace brelvano {

namespace {
constexpr BYTE kDownloadStx = 0x02;
// The packet size the device cuts its XML files into.
constexpr int kXmlPacketBytes = 512;
// A delivery this short that starts with the packet request's text is the request's echo.
constexpr unsigned kMaxRequestEchoBytes = 11;
// The line a device sends when it starts again.
constexpr const wchar_t* kDeliveryRestartText = L"System Start";
}  // namespace

void DeviceSession::DownloadFileStarts() {
  DownloadAssembly& d = m_state.download;
  std::memset(d.xmlBuffer, 0, sizeof d.xmlBuffer);
  std::memset(d.units.packetBuffer, 0, sizeof d.units.packetBuffer);
  d.units.nPacketFill = 0;
  d.nXmlReceived = 0;
}

DeviceSession::DownloadDeliveryStart DeviceSession::DownloadDelivery(const BYTE* pBytes, unsigned nCount,
                                                                     unsigned generation) {
  DownloadDeliveryStart start;
  DownloadAssembly& d = m_state.download;
  d.units.nDeliveryRest = 0;
  if (d.units.nDownloadGeneration != generation) {
    d.units = DownloadAssembly::Units{};
    d.units.nDownloadGeneration = generation;
    start.first = true;
  }
  d.NoteReceived(pBytes, nCount);
  // A line between packets (a status answer) shows neither.
  const bool open = m_state.flags.bXmlDownload ? d.units.bInFrame != FALSE : !d.units.jsonReceive.empty();
  start.sending = open || std::memchr(pBytes, kDownloadStx, nCount) != nullptr;
  return start;
}

void DeviceSession::SubFileStarts(int size) {
  DownloadAssembly& d = m_state.download;
  d.nPacket = 0;
  d.nXmlSize = std::max(size, 0);
  d.nPacketCount = (d.nXmlSize + kXmlPacketBytes - 1) / kXmlPacketBytes;
  DownloadFileStarts();
}

bool DeviceSession::SubFilesAnnounced(int count, const std::vector<int>& sizes) {
  DownloadAssembly& d = m_state.download;
  d.nFileCount = count;
  bool fits = count >= 1 && count <= kMaxDefinitionFiles && sizes.size() == static_cast<size_t>(count);
  for (size_t i = 0; i < sizes.size() && fits; ++i) fits = sizes[i] >= 0 && sizes[i] <= DownloadAssembly::kMaxXmlFileBytes;
  d.subFileNumbers.clear();
  d.subFileSizes.clear();
  if (!fits) return false;
  d.subFileSizes = sizes;
  for (int i = 0; i < count; ++i) d.subFileNumbers.push_back(i);
  SubFileStarts(sizes.front());
  return true;
}

std::vector<int> DeviceSession::SubFilesNamed(const std::vector<CString>& words) {
  DownloadAssembly& d = m_state.download;
  std::vector<int> kept;
  std::vector<int> numbers;
  std::vector<int> sizes;
  for (size_t i = 0; i < d.subFileNumbers.size(); ++i) {
    if (i < words.size() && words[i] == L"RPT_SET") continue;
    kept.push_back(static_cast<int>(i));
    numbers.push_back(d.subFileNumbers[i]);
    sizes.push_back(d.subFileSizes[i]);
  }
  d.subFileNumbers = numbers;
  d.subFileSizes = sizes;
  d.nFileCount = static_cast<int>(kept.size());
  d.nCurrentFile = 0;
  SubFileStarts(sizes.empty() ? 0 : sizes.front());
  return kept;
}

int DeviceSession::CurrentSubFileNumber() const {
  const DownloadAssembly& d = m_state.download;
  const int current = d.nCurrentFile;
  if (current >= 0 && static_cast<size_t>(current) < d.subFileNumbers.size()) return d.subFileNumbers[current];
  return current;
}

bool DeviceSession::AskCurrentSubFile() {
  const DownloadAssembly& d = m_state.download;
  const int current = d.nCurrentFile;
  SubFileStarts(current >= 0 && static_cast<size_t>(current) < d.subFileSizes.size() ? d.subFileSizes[current] : 0);
  return current != d.nFileCount;
}

bool DeviceSession::JsonFramesAnnounced(int frames) {
  m_state.download.nFileCount = frames;
  if (frames < 1 || frames > kMaxDefinitionFiles) return false;
  m_state.flags.bJsonDownload = TRUE;
  JsonDownloadStarts(frames);
  return true;
}

bool DeviceSession::SubFileLoaded(int tabs, bool* pGiveUp) {
  DownloadAssembly& d = m_state.download;
  int& repeats = d.nSubFileRepeats;
  *pGiveUp = false;
  if (tabs > 0) {
    // The tab slots and the sub-files go in step.
    d.nCurrentFile += tabs;
    repeats = 0;
    return false;
  }
  if (repeats < kMaxXmlResends) {
    ++repeats;
    return true;
  }
  repeats = 0;
  *pGiveUp = true;
  return false;
}

bool DeviceSession::XmlResend() {
  DownloadAssembly::Units& u = m_state.download.units;
  m_state.download.DropPacket();
  if (u.nResendCount >= kMaxXmlResends) {
    u.nResendCount = 0;
    return false;
  }
  ++u.nResendCount;
  return true;
}

XmlDelivery DeviceSession::TakeXmlDelivery(const BYTE* pBytes, unsigned nCount, bool singleFile,
                                           std::string_view requestEcho) {
  DownloadAssembly& d = m_state.download;
  DownloadAssembly::Units& u = d.units;
  XmlDelivery result;
  if (!u.bInFrame && nCount <= kMaxRequestEchoBytes && nCount >= requestEcho.size() &&
      std::memcmp(pBytes, requestEcho.data(), requestEcho.size()) == 0)
    return result;
  for (;;) {
    switch (d.FeedPacket(pBytes, nCount)) {
      case PacketState::Open:
        return result;
      case PacketState::Bad:
        result.action = XmlResend() ? XmlDeliveryAction::Resend : XmlDeliveryAction::GiveUp;
        return result;
      case PacketState::TooLong:
        result.action = XmlDeliveryAction::TooLong;
        return result;
      case PacketState::Good:
        break;
    }
    const std::string packet = d.ClosedPacket();
    // A sub-file's packets must fill its announced size exactly, the last one flagged. The packet
    // kept before, sent again (a late answer) where it does not fit, answers nothing asked and is
    // dropped: what came after it in the delivery (the asked packet, often) is taken as if it came
    // alone; when it closes no packet, it stays the delivery's rest behind the dropped packet.
    // So is a repeat owed for a packet asked for twice, wherever it would fit.
    const int after = d.nXmlReceived + static_cast<int>(u.wPacketLength);
    const bool fits = after <= d.nXmlSize && (u.bLastPacket != FALSE) == (after == d.nXmlSize);
    if (!singleFile && packet == u.lastKeptPacket && (!fits || u.nRepeatsOwed > 0)) {
      TRACE(L"unasked: the XML packet kept before, again\n");
      if (u.nRepeatsOwed > 0) --u.nRepeatsOwed;
      const unsigned rest = std::min(u.nDeliveryRest, nCount);
      if (rest == 0) return result;
      pBytes += nCount - rest;
      nCount = rest;
      continue;
    }
    if (u.bQuietResendOut) {
      if (packet == u.lastKeptPacket) {
        // The answer to the quiet watch's resend repeats the packet kept before: the device never
        // sent the awaited one (its request was lost). It is not appended; when no request for the
        // next packet is out (nothing came since the resend), the missing packet is asked for.
        u.bQuietResendOut = FALSE;
        TRACE(L"XML download: the resend repeated the packet kept before\n");
        if (u.nKeptSinceQuietResend == 0) result.action = XmlDeliveryAction::AskNext;
        return result;
      }
      // The awaited packet, late or resent; a repeat of it may still come for the resend.
      if (++u.nKeptSinceQuietResend >= 2) u.bQuietResendOut = FALSE;
    }
    u.lastKeptPacket = packet;
    u.nRepeatsOwed = u.nAskedAgain;
    u.nAskedAgain = 0;
    d.KeepPayload();
    result.kept = true;
    result.action = u.bLastPacket ? XmlDeliveryAction::Last : XmlDeliveryAction::AskNext;
    return result;
  }
}

JsonDeliveryAction DeviceSession::TakeJsonDelivery(const BYTE* pBytes, unsigned nCount, bool portOpen) {
  DownloadAssembly& d = m_state.download;
  std::string after;
  for (;;) {
    switch (d.FeedJson(pBytes, nCount)) {
      case FrameState::Open:
        return JsonDeliveryAction::Wait;
      case FrameState::TooLong:
        return JsonDeliveryAction::TooLong;
      case FrameState::Restart:
        return JsonDeliveryAction::Restart;
      case FrameState::Whole:
        break;
    }
    if (!portOpen) return JsonDeliveryAction::Wait;
    // Field 3 is the frame's number: a frame other than the one asked for (a late or repeated one)
    // answers nothing that is out and is dropped; the wait for the asked frame goes on. Read as a
    // number ("02" is frame 2); a field that is no number names no frame and is passed.
    const std::string number = d.WholeFrameNumber();
    const bool numbered = !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
    const size_t digits = number.find_first_not_of('0');
    const std::string value = digits == std::string::npos ? std::string("0") : number.substr(digits);
    if (!numbered || value == std::to_string(d.nPacket + 1)) break;
    TRACE(L"unasked: JSON frame %s\n", CString::FromUtf8(number).GetString());
    // What came after it (the asked frame, often) is taken as if it came alone; when it closes no
    // frame, it stays the delivery's rest behind the dropped frame (the start of a line there
    // waits for its end).
    after = d.DropWholeFrame();
    d.units.nDeliveryRest = static_cast<unsigned>(std::min<size_t>(after.size(), nCount));
    if (after.empty()) return JsonDeliveryAction::Wait;
    pBytes = reinterpret_cast<const BYTE*>(after.data());
    nCount = static_cast<unsigned>(after.size());
  }
  std::string data;
  if (!d.TakeJsonFrame(nCount, &data)) {
    d.units.jsonData.clear();
    return JsonDeliveryAction::BadChecksum;
  }
  if (d.units.jsonData.size() + data.size() > kMaxJsonBytes) {
    d.units.jsonData.clear();
    return JsonDeliveryAction::TooLarge;
  }
  d.KeepJsonData(data, d.nPacket == 0);
  if (d.nPacket < d.nFileCount - 1) {
    ++d.nPacket;
    ++d.nCurrentFile;
    return JsonDeliveryAction::AskNext;
  }
  d.strJsonText = CString::FromUtf8(d.units.jsonData);
  return JsonDeliveryAction::Whole;
}


bool DeviceSession::TakeBytesOutsideUnits(std::string_view bytes) {
  const size_t start = bytes.find(static_cast<char>(kDownloadStx));
  // A device starting again may send zero bytes before its line: they are noise.
  std::string outside(bytes.substr(0, start));
  outside.erase(std::remove(outside.begin(), outside.end(), '\0'), outside.end());
  bool restart = false;
  for (const CString& line : m_state.framer.Feed(outside)) restart = restart || line.Find(kDeliveryRestartText) >= 0;
  // The words without their line end yet are the restart as well, as in one delivery.
  restart = restart || m_state.framer.Rest().Find(kDeliveryRestartText) >= 0;
  // A restart's line is taken; a packet or frame starting cuts the line before it.
  if (restart || start != std::string_view::npos) m_state.framer.Clear();
  return restart;
}

bool DeviceSession::RestartOutsideDownloadUnit(std::string_view delivery) {
  const SessionFlags& f = m_state.flags;
  const bool inUnit = f.bXmlDownload ? m_state.download.units.bInFrame != FALSE : !m_state.download.units.jsonReceive.empty();
  if (inUnit) return false;
  return TakeBytesOutsideUnits(delivery);
}

bool DeviceSession::RestartAfterDownloadUnit(std::string_view rest) {
  m_state.framer.Clear();
  return TakeBytesOutsideUnits(rest);
}

QuietVerdict DeviceSession::DownloadQuiet(bool portOpen, bool singleFile) const {
  QuietVerdict verdict;
  const SessionFlags& f = m_state.flags;
  const DownloadAssembly& d = m_state.download;
  if (!portOpen) {
    verdict.action = QuietAction::Stop;
  } else if (!f.bXmlDownload && !f.bJsonDownload) {
    verdict.action = QuietAction::Wait;
  } else if (d.EndsInRestart()) {
    // The words a packet or a JSON string may hold, with nothing after them: the device restarted.
    verdict.action = QuietAction::Restart;
  } else if (f.bXmlDownload) {
    // Nothing of the awaited packet came: the device answers the resend with the last packet it
    // sent, which is the awaited one when that was lost on the way, or the one kept before when
    // the request was lost or the packet is still coming (told apart when it arrives).
    verdict.action = QuietAction::ResendPacket;
    verdict.awaitedPacketMissing = singleFile && !d.units.bInFrame && !d.units.lastKeptPacket.empty();
    verdict.askByNumber = !singleFile && !d.units.bInFrame;
  } else {
    verdict.action = QuietAction::GiveUp;
  }
  return verdict;
}

ResendProgress DeviceSession::XmlResendProgress(bool singleFile) const {
  const DownloadAssembly& d = m_state.download;
  ResendProgress progress;
  progress.packet = (singleFile ? d.nXmlReceived / kXmlPacketBytes : d.nPacket) + 1;
  progress.packets = std::max(progress.packet, (d.nXmlSize + kXmlPacketBytes - 1) / kXmlPacketBytes);
  progress.attempt = d.units.nResendCount;
  progress.attempts = kMaxXmlResends;
  return progress;
}

void DeviceSession::QuietResendSent() {
  m_state.download.units.bQuietResendOut = TRUE;
  m_state.download.units.nKeptSinceQuietResend = 0;
}

}  // namespace brelvano
