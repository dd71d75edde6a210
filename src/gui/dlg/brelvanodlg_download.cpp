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
// Re-arm period of the tab-change retry while a download runs.
constexpr UINT kXmlRetryMs = 2000;

// Expiries of TIMER_TAB_DEFER during XML downloads since the last give-up.
int g_nXmlRetries = 0;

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
  m_session.ResetDownload();
  m_strMergedXml.Empty();
}

void CBrelvanoDlg::ReceiveDownloadData(const BYTE* pData, int nCount) {
  if (pData == nullptr || nCount <= 0) return;
  const unsigned n = static_cast<unsigned>(nCount);
  const brelvano::DeviceSession::DownloadDeliveryStart delivery = m_session.DownloadDelivery(pData, n, m_nSessionGeneration);
  // The first delivery of this session's download: nothing of an earlier one is carried over.
  if (delivery.first) g_nXmlRetries = 0;
  // Packet and frame bytes show the device is still sending: the quiet watch starts again, and the
  // request they answer has its answer.
  if (delivery.sending) {
    SetTimer(TIMER_DOWNLOAD_QUIET, kDownloadQuietMs);
    EndAwaitedStep(DeviceStep::SubFile);
  }
  if (m_session.XmlDownloading()) {
    // What the start lines announced must fit the receive buffer; otherwise the device's firmware
    // does not match this program.
    const BOOL single = IsSingleFileDownload();
    const int size = m_session.AnnouncedFileSize();
    if (size < 0 || size > kMaxXmlFileBytes || (!single && !m_session.SubFileCountFits())) {
      TRACE(L"XML download: announced size %d, %d sub-files: refused\n", size, m_session.SubFileCount());
      EndDefinitionDownload(L"Warning : Please check the firmware version.");
      return;
    }
    if (single) {
      ReceiveXmlPacketV1(pData, n);
    } else {
      // Sub-files are named by their number on the device (a left-out file keeps the numbers of
      // the others); an entry the start line did not number goes by its position.
      ReceiveXmlPacket(pData, n, m_session.CurrentSubFileNumber(), m_session.PacketAsked());
    }
    return;
  }
  if (m_session.JsonDownloading()) ReceiveJsonPacket(pData, n, m_session.PacketAsked());
}

// ---- XML packets ----

// One delivery of an XML download, as the session matched it: TRUE when a good packet was kept
// and more are to be asked for; a bad packet is asked for again, an over-long file ends the
// download with strTooLong, and the last packet stores the definition.
BOOL CBrelvanoDlg::TakeXmlDelivery(const BYTE* pBytes, unsigned nCount, const char* pszEcho, const wchar_t* strTooLong) {
  const brelvano::XmlDelivery delivery =
      m_session.TakeXmlDelivery(pBytes, nCount, IsSingleFileDownload() != FALSE, pszEcho);
  if (delivery.kept) g_nXmlRetries = 0;
  switch (delivery.action) {
    case brelvano::XmlDeliveryAction::Wait:
      return FALSE;
    case brelvano::XmlDeliveryAction::Resend:
      TRACE(L"RETRY for CS %d\n", m_session.Download().units.nResendCount - 1);
      QueueCommand(m_bAtPrefix ? L"AT^$ReqXmlResend\r" : L"$ReqXmlResend\r");
      return FALSE;
    case brelvano::XmlDeliveryAction::GiveUp:
      AbortDefinitionDownload();
      return FALSE;
    case brelvano::XmlDeliveryAction::TooLong:
      EndDefinitionDownload(strTooLong);
      return FALSE;
    case brelvano::XmlDeliveryAction::Last:
      TRACE(L"End of XML\n");
      SaveXmlDefinition();
      return FALSE;
    case brelvano::XmlDeliveryAction::AskNext:
      break;
  }
  return TRUE;
}

void CBrelvanoDlg::ReceiveXmlPacketV1(const BYTE* pBytes, unsigned nCount) {
  if (!TakeXmlDelivery(pBytes, nCount, m_bAtPrefix ? "AT^$ReqXmlPk" : "$ReqXmlPk",
                       L"Definition download error: the file is longer than 30720 bytes."))
    return;
  QueueCommand(m_bAtPrefix ? L"AT^$ReqXmlPk\r" : L"$ReqXmlPk\r");
}

void CBrelvanoDlg::ReceiveXmlPacket(const BYTE* pBytes, unsigned nCount, int nFile, int nPacket) {
  (void)nPacket;
  if (!TakeXmlDelivery(pBytes, nCount, "$ReqXmlPk", L"Definition download error: a sub-file is longer than 30720 bytes.")) return;
  CString request;
  request.Format(L"AT^$ReqXmlPk;%d;%d\r", nFile, m_session.NextSubFilePacket());
  QueueCommand(request);
}

void CBrelvanoDlg::RequestXmlResend(const CString& strRequest) {
  if (!m_session.XmlResend()) {
    AbortDefinitionDownload();
    return;
  }
  TRACE(L"RETRY for CS %d\n", m_session.Download().units.nResendCount - 1);
  if (!strRequest.IsEmpty()) QueueCommand(strRequest);
  else QueueCommand(m_bAtPrefix ? L"AT^$ReqXmlResend\r" : L"$ReqXmlResend\r");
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
  m_session.XmlDownloadEnds();
  m_session.SessionStartEnds();
  AfxMessageBox(L"XML Loading Error", MB_OK);
}

void CBrelvanoDlg::EndDefinitionDownload(const CString& strMessage) {
  KillTimer(TIMER_SESSION_WATCHDOG);
  KillTimer(TIMER_DOWNLOAD_QUIET);
  UnlockWindowUpdate();
  ResetBusy();
  m_bUserDisconnect = TRUE;
  m_session.XmlDownloadEnds();
  m_session.DropDownloadUnit();
  if (m_bPortOpen) EndSession();
  m_session.SessionStartEnds();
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
      if (verdict.askByNumber) {
        // Sub-file packets are asked for by number: the resend would repeat the packet before,
        // which fits the sub-file as well as the missing one.
        CString request;
        request.Format(L"AT^$ReqXmlPk;%d;%d\r", m_session.CurrentSubFileNumber(), m_session.PacketAsked());
        RequestXmlResend(request);
        if (m_session.XmlDownloading()) m_session.NumberedResendSent();
      } else {
        RequestXmlResend();
        if (verdict.awaitedPacketMissing && m_session.XmlDownloading()) m_session.QuietResendSent();
      }
      // The resend went out (the last try gives the download up instead): the user sees what the
      // wait is for and how to end it.
      if (m_session.XmlDownloading() && m_bPortOpen) LogResendProgress(m_session.XmlResendProgress(IsSingleFileDownload() != FALSE));
      return;
    }
    case brelvano::QuietAction::GiveUp:
      TRACE(L"JSON download: no complete frame for %u ms\n", kDownloadQuietMs);
      AbortDefinitionDownload();
      return;
  }
}

void CBrelvanoDlg::LogResendProgress(const brelvano::ResendProgress& progress) {
  CString text = m_language.LoadString(kTextResendProgress);
  if (text.IsEmpty() || text == kLanguageErrorText) text = kResendProgressEnglish;
  const auto put = [&text](const wchar_t* mark, const CString& value) { text.Replace(CString(mark), value); };
  const auto number = [](int n) {
    CString s;
    s.Format(L"%d", n);
    return s;
  };
  put(L"%1", number(progress.packet));
  put(L"%2", number(progress.packets));
  put(L"%3", number(static_cast<int>(kDownloadQuietMs / 1000)));
  put(L"%4", number(progress.attempt));
  put(L"%5", number(progress.attempts));
  put(L"%6", brelvano::ControlWordText(m_language, brelvano::kWordDisconnect));
  // The window's drawing is held while the definition downloads; a wait this long is drawn, so
  // that the user sees the line.
  UnlockWindowUpdate();
  AddLogLine(text, LogSeverity::Normal);
}

// ---- JSON frames ----

void CBrelvanoDlg::ReceiveJsonPacket(const BYTE* pBytes, unsigned nCount, int nUnused) {
  (void)nUnused;
  switch (m_session.TakeJsonDelivery(pBytes, nCount, m_bPortOpen != FALSE)) {
    case brelvano::JsonDeliveryAction::Wait:
      return;
    case brelvano::JsonDeliveryAction::TooLong:
      EndDefinitionDownload(L"Json Packet Error: a frame is longer than the program takes.");
      return;
    case brelvano::JsonDeliveryAction::Restart:
      // The device started again: the frame it was sending is gone with the old session.
      HandleSystemStart(L"System Start");
      return;
    case brelvano::JsonDeliveryAction::BadChecksum:
      KillTimer(TIMER_DOWNLOAD_QUIET);
      if (m_bPortOpen) EndSession();
      AfxMessageBox(L"Json CheckSum Error", MB_OK);
      return;
    case brelvano::JsonDeliveryAction::TooLarge:
      EndDefinitionDownload(L"Json Packet Error: the definition is larger than the program takes.");
      return;
    case brelvano::JsonDeliveryAction::AskNext: {
      SetProgressPos(m_session.CurrentFile());
      CString request;
      request.Format(L"AT^$ReqJsonPk;No;%d\r", m_session.PacketAsked() + 1);
      QueueCommand(request);
      return;
    }
    case brelvano::JsonDeliveryAction::Whole:
      break;
  }
  KillTimer(TIMER_DOWNLOAD_QUIET);
  SaveJsonDefinition();
  ShowProgress(FALSE);
  if (m_nPolygonTab != 0) StartGroupRead();
}
