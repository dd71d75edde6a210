// The packet receivers of a definition download: the device's XML definition arrives in binary
// packets (STX, length high/low, flag, payload, XOR checksum, ETX), as one file or as numbered
// sub-files, and its JSON definition in text frames (STX, fields ';' separated, ETX). Packets are
// assembled across deliveries, checked, kept and answered with the request for the next one; bad XML
// packets are asked for again a limited number of times, and a download that cannot go on ends the
// session with a message.
#include <algorithm>
#include <cstring>
#include <string>

#include "gui/dlg/brelvanodlg.h"
#include "gui/dlg/controlwords.h"
#include "platform/modal.h"
#include "platform/trace.h"

namespace {
// Texts of the language library.
constexpr UINT kTextConnectionTimeout = 1003;
constexpr UINT kTextResendProgress = 1067;
// Its English form, for a library without it: %1 of %2 the packet, %3 the quiet seconds, %4 of %5
// the try, %6 the caption of the button that stops.
constexpr const wchar_t* kResendProgressEnglish =
    L"The device has not sent packet %1 of %2 for %3 s: asking again (try %4 of %5); press %6 to stop.";
// The packet size the device cuts its XML files into.
constexpr int kXmlPacketBytes = 512;
constexpr BYTE kStx = 0x02;
// A delivery this short that starts with the request text is the request's echo.
constexpr unsigned kMaxEchoBytes = 11;
// Re-arm period of the tab-change retry while a download runs.
constexpr UINT kXmlRetryMs = 2000;
// Sub-files a download may announce.
constexpr int kMaxSubFiles = 30;

// Expiries of TIMER_TAB_DEFER during XML downloads since the last give-up.
int g_nXmlRetries = 0;

bool StartsWith(const BYTE* pBytes, unsigned nCount, const char* pszText) {
  const size_t length = std::strlen(pszText);
  return nCount >= length && std::memcmp(pBytes, pszText, length) == 0;
}

}  // namespace

// ---- Routing ----

BOOL CBrelvanoDlg::IsSingleFileDownload() const {
  // The same rule as the StartXML reply's: the device sends one file without the "AT^" forms, or
  // with them for firmware 100 to below 300 of the old numbering. The receiver and the store follow
  // the form the reply started: the open mode (a Document-folder definition) and the new-firmware
  // mark do not turn an announced sub-file series into one file, or one file into sub-files.
  if (!m_bAtPrefix) return TRUE;
  return m_dFirmwareVersion >= 100.0 && m_dFirmwareVersion < 300.0 && !m_bNewFirmware;
}

void CBrelvanoDlg::ResetDownloadState() {
  m_session.State().download = brelvano::DownloadAssembly{};
  m_strMergedXml.Empty();
}

void CBrelvanoDlg::ReceiveDownloadData(const BYTE* pData, int nCount) {
  if (pData == nullptr || nCount <= 0) return;
  const unsigned n = static_cast<unsigned>(nCount);
  m_nDeliveryRest = 0;
  if (m_nDownloadGeneration != m_nSessionGeneration) {
    // The first delivery of this session's download: nothing of an earlier one is carried over.
    brelvano::DownloadAssembly& a = m_session.State().download;
    a.nDownloadGeneration = m_nSessionGeneration;
    a.bInFrame = FALSE;
    a.nHeaderFill = 0;
    a.nResendCount = 0;
    a.bQuietResendOut = FALSE;
    a.nKeptSinceQuietResend = 0;
    a.lastKeptPacket.clear();
    a.jsonReceive.clear();
    a.jsonData.clear();
    a.jsonDataEnd = brelvano::JsonTextState();
    a.recentBytes.clear();
    g_nXmlRetries = 0;
  }
  m_session.State().download.NoteReceived(pData, n);
  // Packet and frame bytes show the device is still sending: the quiet watch starts again, and the
  // request they answer has its answer. A line between packets (a status answer) counts for neither.
  const BOOL inFrame = m_bXmlDownload ? m_bInFrame : !m_jsonReceive.empty();
  if (inFrame || std::memchr(pData, kStx, n) != nullptr) {
    SetTimer(TIMER_DOWNLOAD_QUIET, kDownloadQuietMs);
    EndAwaitedStep(DeviceStep::SubFile);
  }
  if (m_bXmlDownload) {
    // What the start lines announced must fit the receive buffer; otherwise the device's firmware
    // does not match this program.
    const BOOL single = IsSingleFileDownload();
    if (m_nXmlSize < 0 || m_nXmlSize > kMaxXmlFileBytes || (!single && (m_nFileCount < 1 || m_nFileCount > kMaxSubFiles))) {
      TRACE(L"XML download: announced size %d, %d sub-files: refused\n", m_nXmlSize, m_nFileCount);
      EndDefinitionDownload(L"Warning : Please check the firmware version.");
      return;
    }
    if (single) {
      ReceiveXmlPacketV1(pData, n);
    } else {
      // Sub-files are named by their number on the device (a left-out file keeps the numbers of
      // the others); an entry the start line did not number goes by its position.
      ReceiveXmlPacket(pData, n, CurrentSubFileNumber(), m_nPacket);
    }
    return;
  }
  if (m_bJsonDownload) ReceiveJsonPacket(pData, n, m_nPacket);
}

// ---- XML packets ----

// One delivery of an XML download: assembles the packet and keeps its payload. TRUE when a good
// packet was kept and more are to be asked for; a bad packet is asked for again, an over-long file
// ends the download with strTooLong, and the last packet stores the definition.
BOOL CBrelvanoDlg::TakeXmlDelivery(const BYTE* pBytes, unsigned nCount, const wchar_t* strTooLong) {
  brelvano::DownloadAssembly& assembly = m_session.State().download;
  switch (assembly.FeedPacket(pBytes, nCount)) {
    case brelvano::PacketState::Open:
      return FALSE;
    case brelvano::PacketState::Bad:
      RequestXmlResend();
      return FALSE;
    case brelvano::PacketState::TooLong:
      EndDefinitionDownload(strTooLong);
      return FALSE;
    case brelvano::PacketState::Good:
      break;
  }
  const std::string packet = assembly.ClosedPacket();
  // A sub-file's packets must fill its announced size exactly, the last one flagged. The packet kept
  // before, sent again (a late answer) where it does not fit, answers nothing asked and is dropped:
  // what came after it in the delivery (the asked packet, often) is taken as if it came alone; when
  // it closes no packet, it stays the delivery's rest behind the dropped packet (a restart line
  // there is taken at once, the start of a line waits for its end).
  const unsigned length = m_wPacketLength;
  const BOOL fits = m_nXmlReceived + static_cast<int>(length) <= m_nXmlSize &&
                    m_bLastPacket == (m_nXmlReceived + static_cast<int>(length) == m_nXmlSize);
  if (!IsSingleFileDownload() && !fits && packet == m_lastKeptPacket) {
    TRACE(L"unasked: the XML packet kept before, again\n");
    const unsigned rest = std::min(m_nDeliveryRest, nCount);
    return rest > 0 ? TakeXmlDelivery(pBytes + (nCount - rest), rest, strTooLong) : FALSE;
  }
  if (m_bQuietResendOut) {
    if (packet == m_lastKeptPacket) {
      // The answer to the quiet watch's resend repeats the packet kept before: the device never
      // sent the awaited one (its request was lost). It is not appended; when no request for the
      // next packet is out (nothing came since the resend), the missing packet is asked for.
      m_bQuietResendOut = FALSE;
      TRACE(L"XML download: the resend repeated the packet kept before\n");
      return m_nKeptSinceQuietResend == 0;
    }
    // The awaited packet, late or resent; a repeat of it may still come for the resend.
    if (++m_nKeptSinceQuietResend >= 2) m_bQuietResendOut = FALSE;
  }
  m_lastKeptPacket = packet;
  assembly.KeepPayload();
  g_nXmlRetries = 0;
  if (m_bLastPacket) {
    TRACE(L"End of XML\n");
    SaveXmlDefinition();
    return FALSE;
  }
  return TRUE;
}

void CBrelvanoDlg::ReceiveXmlPacketV1(const BYTE* pBytes, unsigned nCount) {
  if (!m_bInFrame && nCount <= kMaxEchoBytes && StartsWith(pBytes, nCount, m_bAtPrefix ? "AT^$ReqXmlPk" : "$ReqXmlPk"))
    return;
  if (!TakeXmlDelivery(pBytes, nCount, L"Definition download error: the file is longer than 30720 bytes.")) return;
  QueueCommand(m_bAtPrefix ? L"AT^$ReqXmlPk\r" : L"$ReqXmlPk\r");
}

void CBrelvanoDlg::ReceiveXmlPacket(const BYTE* pBytes, unsigned nCount, int nFile, int nPacket) {
  (void)nPacket;
  if (!m_bInFrame && nCount <= kMaxEchoBytes && StartsWith(pBytes, nCount, "$ReqXmlPk")) return;
  if (!TakeXmlDelivery(pBytes, nCount, L"Definition download error: a sub-file is longer than 30720 bytes.")) return;
  if (m_nPacket < m_nPacketCount) ++m_nPacket;
  CString request;
  request.Format(L"AT^$ReqXmlPk;%d;%d\r", nFile, m_nPacket);
  QueueCommand(request);
}

int CBrelvanoDlg::CurrentSubFileNumber() const {
  if (m_nCurrentFile >= 0 && m_nCurrentFile < kMaxTabs && m_tabInfo[m_nCurrentFile].nIndex >= 0 &&
      m_tabInfo[m_nCurrentFile].nIndex < kMaxTabs)
    return m_tabInfo[m_nCurrentFile].nIndex;
  return m_nCurrentFile;
}

void CBrelvanoDlg::RequestXmlResend(const CString& strRequest) {
  m_session.State().download.DropPacket();
  if (m_nResendCount >= kMaxXmlResends) {
    AbortDefinitionDownload();
    m_nResendCount = 0;
    return;
  }
  TRACE(L"RETRY for CS %d\n", m_nResendCount);
  if (!strRequest.IsEmpty()) QueueCommand(strRequest);
  else QueueCommand(m_bAtPrefix ? L"AT^$ReqXmlResend\r" : L"$ReqXmlResend\r");
  ++m_nResendCount;
}

void CBrelvanoDlg::OnXmlRetryTimer() {
  KillTimer(TIMER_TAB_DEFER);
  ++g_nXmlRetries;
  if (g_nXmlRetries <= kMaxXmlRetries) {
    SetTimer(TIMER_TAB_DEFER, kXmlRetryMs);
    return;
  }
  g_nXmlRetries = 0;
  KillTimer(TIMER_DOWNLOAD_QUIET);
  OnBnClickedDisconnect();
  UnlockWindowUpdate();
  SetCursor(nullptr);
  ResetBusy();
  m_bUserDisconnect = TRUE;
  m_bXmlDownload = FALSE;
  m_bStartPending = FALSE;
  AfxMessageBox(L"XML Loading Error", MB_OK);
}

void CBrelvanoDlg::EndDefinitionDownload(const CString& strMessage) {
  KillTimer(TIMER_SESSION_WATCHDOG);
  KillTimer(TIMER_DOWNLOAD_QUIET);
  UnlockWindowUpdate();
  ResetBusy();
  m_bUserDisconnect = TRUE;
  m_bXmlDownload = FALSE;
  m_bInFrame = FALSE;
  m_jsonReceive.clear();
  if (m_bPortOpen) EndSession();
  m_bStartPending = FALSE;
  AfxMessageBox(strMessage, MB_OK);
}

void CBrelvanoDlg::AbortDefinitionDownload() { EndDefinitionDownload(m_language.LoadString(kTextConnectionTimeout)); }

// The line has been quiet for kDownloadQuietMs: the session judges what that means (a restart
// with nothing after it, a packet to ask for again, a frame that cannot be), the window acts. A
// resend counts towards the resend limit. The watch ends with the session or download.
void CBrelvanoDlg::OnDownloadQuiet() {
  const brelvano::QuietVerdict verdict = m_session.DownloadQuiet(m_bPortOpen != FALSE, IsSingleFileDownload() != FALSE);
  switch (verdict.action) {
    case brelvano::QuietAction::Stop:
      KillTimer(TIMER_DOWNLOAD_QUIET);
      return;
    case brelvano::QuietAction::Wait:
      return;
    case brelvano::QuietAction::Restart:
      TRACE(L"Definition download: the device started again\n");
      HandleSystemStart(L"System Start");
      return;
    case brelvano::QuietAction::ResendPacket: {
      TRACE(L"XML download: no complete packet for %u ms\n", kDownloadQuietMs);
      // The packet awaited, counted from 1: the sub-file's asked packet, or the one after the bytes
      // kept of the single file.
      const int packet = (IsSingleFileDownload() ? m_nXmlReceived / kXmlPacketBytes : m_nPacket) + 1;
      const int packets = std::max(packet, (m_nXmlSize + kXmlPacketBytes - 1) / kXmlPacketBytes);
      if (verdict.askByNumber) {
        // Sub-file packets are asked for by number: the resend would repeat the packet before,
        // which fits the sub-file as well as the missing one.
        CString request;
        request.Format(L"AT^$ReqXmlPk;%d;%d\r", CurrentSubFileNumber(), m_nPacket);
        RequestXmlResend(request);
      } else {
        RequestXmlResend();
        if (verdict.awaitedPacketMissing && m_bXmlDownload) m_session.QuietResendSent();
      }
      // The resend went out (the last try gives the download up instead): the user sees what the
      // wait is for and how to end it.
      if (m_bXmlDownload && m_bPortOpen) LogResendProgress(packet, packets);
      return;
    }
    case brelvano::QuietAction::GiveUp:
      TRACE(L"JSON download: no complete frame for %u ms\n", kDownloadQuietMs);
      AbortDefinitionDownload();
      return;
  }
}

void CBrelvanoDlg::LogResendProgress(int nPacket, int nPackets) {
  CString text = m_language.LoadString(kTextResendProgress);
  if (text.IsEmpty() || text == kLanguageErrorText) text = kResendProgressEnglish;
  const auto put = [&text](const wchar_t* mark, const CString& value) { text.Replace(CString(mark), value); };
  const auto number = [](int n) {
    CString s;
    s.Format(L"%d", n);
    return s;
  };
  put(L"%1", number(nPacket));
  put(L"%2", number(nPackets));
  put(L"%3", number(static_cast<int>(kDownloadQuietMs / 1000)));
  put(L"%4", number(m_nResendCount));
  put(L"%5", number(kMaxXmlResends));
  put(L"%6", brelvano::ControlWordText(m_language, brelvano::kWordDisconnect));
  // The window's drawing is held while the definition downloads; a wait this long is drawn, so
  // that the user sees the line.
  UnlockWindowUpdate();
  AddLogLine(text, LogSeverity::Normal);
}

// ---- JSON frames ----

void CBrelvanoDlg::ReceiveJsonPacket(const BYTE* pBytes, unsigned nCount, int nUnused) {
  (void)nUnused;
  brelvano::DownloadAssembly& assembly = m_session.State().download;
  switch (assembly.FeedJson(pBytes, nCount)) {
    case brelvano::FrameState::Open:
      return;
    case brelvano::FrameState::TooLong:
      EndDefinitionDownload(L"Json Packet Error: a frame is longer than the program takes.");
      return;
    case brelvano::FrameState::Restart:
      // The device started again: the frame it was sending is gone with the old session.
      HandleSystemStart(L"System Start");
      return;
    case brelvano::FrameState::Whole:
      break;
  }
  if (!m_bPortOpen) return;
  // Field 3 is the frame's number: a frame other than the one asked for (a late or repeated one)
  // answers nothing that is out and is dropped; the wait for the asked frame goes on.
  const std::string number = assembly.WholeFrameNumber();
  // Read as a number ("02" is frame 2); a field that is no number names no frame and is passed.
  const bool numbered = !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
  const size_t digits = number.find_first_not_of('0');
  const std::string value = digits == std::string::npos ? std::string("0") : number.substr(digits);
  if (numbered && value != std::to_string(m_nPacket + 1)) {
    TRACE(L"unasked: JSON frame %s\n", CString::FromUtf8(number).GetString());
    const std::string after = assembly.DropWholeFrame();
    // What came after it (the asked frame, often) is taken as if it came alone; when it closes no
    // frame, it stays the delivery's rest behind the dropped frame (the start of a line there
    // waits for its end).
    m_nDeliveryRest = static_cast<unsigned>(std::min<size_t>(after.size(), nCount));
    if (!after.empty()) ReceiveJsonPacket(reinterpret_cast<const BYTE*>(after.data()), static_cast<unsigned>(after.size()), nUnused);
    return;
  }
  std::string data;
  if (!assembly.TakeJsonFrame(nCount, &data)) {
    KillTimer(TIMER_DOWNLOAD_QUIET);
    m_jsonData.clear();
    if (m_bPortOpen) EndSession();
    AfxMessageBox(L"Json CheckSum Error", MB_OK);
    return;
  }
  if (m_jsonData.size() + data.size() > kMaxJsonBytes) {
    m_jsonData.clear();
    EndDefinitionDownload(L"Json Packet Error: the definition is larger than the program takes.");
    return;
  }
  assembly.KeepJsonData(data, m_nPacket == 0);
  if (m_nPacket < m_nFileCount - 1) {
    ++m_nPacket;
    ++m_nCurrentFile;
    SetProgressPos(m_nCurrentFile);
    CString request;
    request.Format(L"AT^$ReqJsonPk;No;%d\r", m_nPacket + 1);
    QueueCommand(request);
    return;
  }
  KillTimer(TIMER_DOWNLOAD_QUIET);
  m_strJsonText = CString::FromUtf8(m_jsonData);
  SaveJsonDefinition();
  ShowProgress(FALSE);
  if (m_nPolygonTab != 0) StartGroupRead();
}
