// Session control of the main window: connect, disconnect, open, the port selector, the ready
// handshake, session start, end and reset, and the stored port name.
#include <exception>
#include <vector>

#include "gui/dlg/brelvanodlg.h"
#include "gui/dlg/controlwords.h"
#include "object/rs232/portlist.h"
#include "object/rs232/usbports.h"
#include "platform/clock.h"
#include "platform/crt.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "platform/portenum.h"
#include "platform/trace.h"

namespace {
constexpr UINT kReadyRetryMs = 7000;
constexpr UINT kOpenSessionWatchdogMs = 5000000;
constexpr UINT kOpenTimeoutMs = 2000;
constexpr const wchar_t kSessionCaption[] = L"Brelvano_v5 - Kestova Int.";
constexpr const wchar_t kDownloadedDefinition[] = L"BrelvanoParam.xml";

// The device path of a port chosen by name ("ttyUSB0", "pts/3"); a path stays as it is.
CString DevicePathOf(const CString& name) {
  if (!name.IsEmpty() && name[0] == L'/') return name;
  return CString(L"/dev/") + name;
}
}  // namespace

void CBrelvanoDlg::OnBnClickedConnect() {
  OnBnClickedDisconnect();
  if (m_bPortOpen) {
    AfxMessageBox(L"Already the port is open.", MB_OK);
    return;
  }
  m_strDefinitionBase = m_strModuleDir + L"Language XML/BrelvanoParam";
  if (m_strComPort.IsEmpty() || m_strComPort == PORT_ITEM_SEARCH) m_strComPort = PORT_ITEM_USB;

  if (m_strComPort == PORT_ITEM_USB) {
    m_bUsbReconnect = TRUE;
    if (!FindDevicePort()) {
      // No device yet: the reconnect timer searches again every two seconds, and the log says so.
      AddLog(CString(L"Waiting for the USB device: plug it in, or press ") + brelvano::ControlWordText(m_language, brelvano::kWordDisconnect) + L" to stop.");
      LockUI(TRUE);
      SetTimer(TIMER_USB_RECONNECT, USB_RECONNECT_MS);
      return;
    }
    TRACE(L"Find USB Ports\n");
  } else {
    m_bUsbReconnect = FALSE;
    g_bModemTunnel = DetectModemPort(m_strComPort, platform::EnumerateSerialPorts()) ? TRUE : FALSE;
    m_openPort.strPort = DevicePathOf(m_strComPort);
  }
  m_openPort.nParam = _wtoi(m_strBaudRates[3].Left(10));
  SaveComPort();
  m_bUserDisconnect = FALSE;

  TraceSessionStep(L"Connect");
  SetSerialRequest(SERIAL_REQ_OPEN, 0, &m_openPort, 0, 0);
  // The port's statuses (open, ready and the handshake's start) arrive inside this call.
  m_bridge.SendToObject(WM_SERIAL_REQUEST, 0, reinterpret_cast<LPARAM>(&m_serialRequest), SEND_MODE_SEND);
}

void CBrelvanoDlg::OnBnClickedDisconnect() {
  KillTimer(TIMER_USB_RECONNECT);
  LockUI(FALSE);
  m_bUsbReconnect = FALSE;
  KillTimer(TIMER_READY_RETRY);
  KillTimer(TIMER_SESSION_WATCHDOG);
  UnlockWindowUpdate();
  ResetBusy();
  m_bUserDisconnect = TRUE;
  m_session.XmlDownloadEnds();
  EndSession();
  m_session.SessionStartEnds();
}

void CBrelvanoDlg::TraceSessionStep(const wchar_t* pszStep) const {
  TRACE(L"Session: %s %s tunnel %s\n", pszStep, m_openPort.strPort, g_bModemTunnel ? L"on" : L"off");
}

void CBrelvanoDlg::OnBnClickedOpenDefinition() {
  TraceSessionStep(L"Open");
  if (m_bPortOpen) {
    // Open works as a disconnect while a port is open.
    KillTimer(TIMER_SESSION_WATCHDOG);
    UnlockWindowUpdate();
    ResetBusy();
    m_bUserDisconnect = TRUE;
    m_session.DownloadsEnd();
    EndSession();
    m_session.SessionStartEnds();
    KillTimer(TIMER_READY_RETRY);
    KillTimer(TIMER_SESSION_WATCHDOG);
    return;
  }
  Sleep(100);
  int bJsonOrUp = 0;
  if (!ChooseDefinitionFile(&bJsonOrUp)) return;
  // The window ran on while the file was chosen: a USB search that Connect left running may have
  // connected the device meanwhile. That session goes on; the file is not opened over it.
  if (m_bPortOpen) {
    AddLogLine(L"Open: the device was connected while the file was chosen: the file is not used.", TRUE);
    return;
  }
  m_bOpenMode = TRUE;
  m_bAtPrefix = TRUE;
  // A new file session starts with an empty model (the log stays). The pages of an earlier
  // definition go first: a page is made for the definition it shows (its point and zone limits,
  // its assignment tables), and none keeps pointers into the lists freed here.
  CreateChildPages(FALSE);
  ResetSessionDefinition();
  if (bJsonOrUp == 0) {
    m_bUpProtocol = FALSE;
    if (m_strComPort.IsEmpty() || m_strComPort == PORT_ITEM_SEARCH || m_strComPort == PORT_ITEM_USB) {
      if (!FindDevicePort()) {
        // Open ends a search for the device that Connect left running: with no port to open there
        // is no file session, and a device plugged in later starts nothing by itself.
        KillTimer(TIMER_USB_RECONNECT);
        m_bUsbReconnect = FALSE;
        m_bOpenMode = FALSE;
        LockUI(FALSE);
        AddLogLine(CString(L"Open: no USB device found. Plug the device in, then press ") +
                       brelvano::ControlWordText(m_language, brelvano::kWordOpen) + L" again.",
                   TRUE);
        return;
      }
    } else {
      // As for Connect: a port chosen by name goes through the tunnel of the machine's modem.
      g_bModemTunnel = DetectModemPort(m_strComPort, platform::EnumerateSerialPorts()) ? TRUE : FALSE;
      m_openPort.strPort = DevicePathOf(m_strComPort);
    }
    m_openPort.nParam = _wtoi(m_strBaudRates[3].Left(10));
    SaveComPort();
    m_bUserDisconnect = FALSE;
    m_bDirectVersion = TRUE;
    m_bOpenedFromFile = TRUE;
    SetTimer(TIMER_OPEN_TIMEOUT, kOpenTimeoutMs);
    SetSerialRequest(SERIAL_REQ_OPEN, 0, &m_openPort, 0, 0);
    m_bridge.SendToObject(WM_SERIAL_REQUEST, 0, reinterpret_cast<LPARAM>(&m_serialRequest), SEND_MODE_SEND);
  } else {
    // A JSON or numbered-parameter definition is used without a port.
    m_bUpProtocol = TRUE;
    m_bDirectVersion = TRUE;
    m_bOpenedFromFile = TRUE;
    LoadChosenFile();
  }
  KillTimer(TIMER_READY_RETRY);
  KillTimer(TIMER_SESSION_WATCHDOG);
}

void CBrelvanoDlg::OnCbnSelchangePort() {
  const int sel = m_comboPort.GetCurSel();
  if (sel == CB_ERR) return;
  m_comboPort.GetLBText(sel, m_strComPort);
  if (m_strComPort == PORT_ITEM_SEARCH) {
    FillPortCombo();
    m_comboPort.SetCurSel(1);
    m_strComPort = PORT_ITEM_USB;
  }
}

void CBrelvanoDlg::ResetSessionDefinition() {
  // The model of the previous definition goes (lists, counters, tab slots); the log is kept.
  ResetDefinitionModel();
}

void CBrelvanoDlg::StartSession() {
  // A new session: the waits and writes of the old one end when they see the new generation, and
  // none of its timers runs on into the handshake (a poll would write into it, a read's time-out
  // would end a wait of the new session).
  ++m_nSessionGeneration;
  KillSessionTimers();
  // The old session's prompt goes with it: the restarted device asks again if it wants a login.
  EndSessionPrompt();
  // The session's state starts afresh, in one assignment: no rest of a line, echo filter, queued
  // command, awaited step or command out, half-assembled packet, road flag or counter of the old
  // one (a command queued for the device that restarted is not sent to the restarted one, and an
  // answer of the old session is taken for nothing of the new).
  m_session.Reset();
  KillTimer(TIMER_TRANSMIT);
  // A definition downloaded in an earlier session is not used again.
  const CString downloaded = m_strModuleDir + kDownloadedDefinition;
  if (platform::FileExists(downloaded)) {
    if (!platform::DeleteFile(downloaded)) TRACE(L"StartSession: %s could not be deleted\n", downloaded);
  }
  m_session.SessionStartBegins();
  ResetSessionDefinition();
  CreateChildPages(FALSE);
  LayoutPages(TRUE, FALSE, FALSE);

  m_session.ReadyAwaited();
  LockUI(TRUE);
  m_bAtPrefix = TRUE;
  m_bNewFirmware = FALSE;
  m_dFirmwareVersion = 0.0;
  m_nCurTab = 0;
  // A restart (a "System Start" from the device) cuts every read, save and walk of the session
  // short: none of their states carries over into the new handshake (the session's own state,
  // the numbered set's reads, walk and writes among it, started afresh above).
  m_bPolygonActivating = FALSE;
  m_polygonWrite.Reset();
  m_polygonWriteBlocks.clear();
  m_polygonWriteLock.Release();
  m_zoneWriteLock.Release();
  KillTimer(TIMER_POLYGON_WRITE);
  m_strMergedXml.Empty();
  QueueCommand(m_bAtPrefix ? L"AT^$PVRRdy" : L"$PVRRdy", 1);

  ResetDeviceInfo();
  FillDeviceInfoList(&m_deviceInfo);

  SetTimer(TIMER_READY_RETRY, kReadyRetryMs);
  SetTimer(TIMER_SESSION_WATCHDOG, kOpenSessionWatchdogMs);
  AwaitDeviceStep(DeviceStep::Ready);
}

void CBrelvanoDlg::EndSession() {
  if (m_bPortOpen || g_bFileMode) TraceSessionStep(L"EndSession");
  m_bBusy = TRUE;
  m_bDirectVersion = FALSE;
  m_bOpenedFromFile = FALSE;
  m_bOpenMode = FALSE;
  m_bTranslateNames = FALSE;
  m_bBuyerVariantDefinition = FALSE;
  m_session.JsonDownloadEnds();
  ResetDownloadState();
  // The writes whose acknowledgement the end cuts off (a record line, a page's SEND, the lines of
  // a tab write still to go) are named after the log's clear. Their secrets are blanked now: the
  // definition that says where they stand is gone by then.
  std::vector<CString> cut;
  for (const brelvano::AwaitedStep& s : m_awaitedSteps.Steps()) {
    if (s.step == DeviceStep::GeofenceWrite || s.step == DeviceStep::BleWrite || s.step == DeviceStep::PageWrite)
      cut.push_back(L"Error: the session ended before the device answered " + HideSecrets(s.request));
  }
  const CString tabWrite = CutTabWrite(L"the session ended");
  if (!tabWrite.IsEmpty()) cut.push_back(tabWrite);
  // So is a zone's record out (the wait for a zone's points names its zone itself).
  const CString zoneCut = m_session.Zone().Cut(false);
  if (!zoneCut.IsEmpty()) cut.push_back(zoneCut);
  // With or without a port, nothing of the session runs on after its end.
  KillSessionTimers();

  // What a restart of this session cut off goes with the session's log.
  m_restartLog.clear();
  ResetDefinitionTabs();
  ResetDeviceInfo();
  FillDeviceInfoList(&m_deviceInfo);
  ShowProgress(FALSE);

  if (m_bPortOpen) {
    SetSerialRequest(SERIAL_REQ_CLOSE, 0, nullptr, 0, 0);
    m_bridge.SendToObject(WM_SERIAL_REQUEST, 0, reinterpret_cast<LPARAM>(&m_serialRequest), SEND_MODE_SEND);
    ResetSession();
  } else if (g_bFileMode) {
    m_comboPort.EnableWindow(TRUE);
    ShowProgress(FALSE);
    CreateChildPages(FALSE);
    LayoutPages(TRUE, FALSE, FALSE);
    ResetSession();
  } else {
    // No port and no file: what the session still held (a step, a command waiting) goes all the same.
    m_session.Reset();
    m_session.ResetRestarts();
    m_zoneWriteLock.Release();
  }
  m_bUpProtocol = FALSE;
  // The definition of a chosen file ends with its session.
  g_bFileMode = FALSE;
  // No close follows that would release the busy lock: it is released here.
  if (!m_bPortOpen) m_bBusy = FALSE;
  for (const CString& text : cut) AddLogLine(text, LogSeverity::Failure);
}

void CBrelvanoDlg::ResetSession() {
  // Waits and deferred steps of the session that ends stop when they see the new generation.
  ++m_nSessionGeneration;
  EndSessionPrompt();
  // A profile transfer that the session's end cuts off gives the window its controls back.
  if (m_bProfileWriting) ReleaseProfileControls();
  const BOOL bWasUp = m_bUpProtocol;

  if (m_pReportDlg != nullptr || m_pSettingDlg != nullptr || m_pGeofenceDlg != nullptr || m_pBleDlg != nullptr ||
      m_pMenuDlg != nullptr) {
    ResetChildPagesForSession();
  }
  ResetHeaderAndDeviceInfo();

  // The session's state (rest of a line, echo filter, queue, awaited steps, command out, download,
  // road flags and counters) back to its start value in one assignment, and its restart count.
  m_session.Reset();
  m_session.ResetRestarts();
  m_strMergedXml.Empty();
  // The window's own state of the session.
  m_bPortOpen = FALSE;
  m_bUserDisconnect = FALSE;
  m_bBusy = FALSE;
  m_bDirectVersion = FALSE;
  m_bOpenMode = FALSE;
  m_bProfileWriting = FALSE;
  m_session.SetTextProfileApplying(false);
  m_strKeyBuffer.Empty();
  m_nCurTab = 0;
  m_nLogLines = m_listLog.GetSafeHwnd() != nullptr ? m_listLog.GetCount() : 0;
  m_nProgressPos = 0;
  m_dProgressStep = 0.0;
  m_bProfilePage = FALSE;
  m_bPolygonActivating = FALSE;
  g_bFileMode = FALSE;
  m_nGeofenceListCount = 0;
  m_nPolygonReadIndex = 0;
  // A zone write in progress ends with the session.
  m_polygonWrite.Reset();
  m_polygonWriteBlocks.clear();
  m_polygonWriteLock.Release();
  m_zoneWriteLock.Release();
  m_nPolygonWriteZone = 0;
  m_nLabelWidth = 0;
  m_nValueWidth = 0;
  // The definition road of the version reply.
  m_bBuyerVariantDefinition = FALSE;

  // Every session timer goes; the events are reset in place, so that a wait holding one still
  // holds a valid handle (it ends through the generation).
  KillSessionTimers();
  // A command of the session (a zone write's next packet, say) that the transmitter has not sent
  // yet is not sent after its end.
  DropQueuedCommand();
  for (HANDLE event : {m_hReadDoneEvent, m_hGeofenceReadEvent, m_hBleReadEvent, m_hPolygonReadEvent,
                       m_hApListReadEvent, m_hDriverIdReadEvent}) {
    if (event != nullptr) ResetEvent(event);
  }

  m_strDefinitionBase = L"Language XML/BrelvanoParam";
  const wchar_t* rates[5] = {L"9600", L"14400", L"19200", L"115200", L"Unknown"};
  for (int i = 0; i < 5; ++i) m_strBaudRates[i] = rates[i];
  m_bUpProtocol = FALSE;
  m_bAtPrefix = FALSE;
  // The modem tunnel is the port's: the next session decides it again.
  g_bModemTunnel = FALSE;

  SetWindowText(kSessionCaption);
  // No window stays locked against drawing after a session.
  UnlockWindowUpdate();
  KillTimer(TIMER_DIAG_POLL);
  if (bWasUp) KillTimer(TIMER_READ_NEXT_TAB);
  // The cursor follows the busy flag.
  LockUI(FALSE);
}

void CBrelvanoDlg::ResetBusy() { LockUI(FALSE); }

void CBrelvanoDlg::SaveComPort() {
  m_regSettings.SetRegistryKey(kAppRegistryKeyName);
  if (!m_regSettings.WriteProfileString(nullptr, kRegValueComPort, m_strComPort))
    TRACE(L"SaveComPort: the port name could not be stored\n");
}

void CBrelvanoDlg::LoadComPort() {
  m_regSettings.SetRegistryKey(kAppRegistryKeyName);
  m_strComPort = m_regSettings.GetProfileString(nullptr, kRegValueComPort, CString());
  if (m_strComPort.IsEmpty()) m_regSettings.WriteProfileString(nullptr, kRegValueComPort, CString());
}

CString CBrelvanoDlg::SafeMakeUpper(const CString& strText) const {
  CString upper = strText;
  try {
    upper.MakeUpper();
  } catch (const std::exception&) {
    TRACE(L"Exception: Make Upper Case");
    return strText;
  }
  return upper;
}

void CBrelvanoDlg::ResetPolygonTable() {
  if (m_pPolygonTable == nullptr) return;
  for (int i = 0; i < m_nPolygonMax; ++i) {
    POLYGON_INFO& zone = m_pPolygonTable[i];
    zone.nIndex = i + 1;
    zone.bActive = 0;
    zone.nRole1 = zone.nRole4 = zone.nRole8 = zone.nRole10 = 0;
    zone.strRole2 = zone.strRole3 = zone.strRole5 = zone.strRole6 = zone.strRole7 = zone.strRole9 = L"0";
    zone.nPointCount = 0;
    zone.strRole11.Empty();
    zone.nOutActive = 0;
    zone.bHasOutActive = 0;
    zone.strReserved5 = L"0";
    zone.bUpRole1 = 0;
    zone.bUpRole2 = 0;
  }
}
