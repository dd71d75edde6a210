// The command transmitter of the main window: the session's queue emptied by TIMER_TRANSMIT, first
// in, first out, the link to the serial object, the transmit step with the modem tunnel wrapping, the raw write of the file download, the filling of
// the shared request record, and the list send that waits for each acknowledgement.
#include <string>

#include "gui/dlg/brelvanodlg.h"
#include "gui/dlg/valuecodec.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/trace.h"

namespace {
constexpr UINT kTransmitMs = 1;
constexpr UINT kAfterSendMs = 500;
constexpr UINT kListWatchdogMs = 100;
}  // namespace

long CBrelvanoDlg::SerialLink::Write(const CString& text) {
  CString copy = text;
  m_pOwner->SetSerialRequest(SERIAL_REQ_WRITE, copy.GetLength(), &copy, 0, 0);
  return static_cast<long>(m_pOwner->m_bridge.SendToObject(
      WM_SERIAL_REQUEST, 0, reinterpret_cast<LPARAM>(&m_pOwner->m_serialRequest), SEND_MODE_SEND));
}

void CBrelvanoDlg::QueueCommand(const CString& strCommand, int bAddCR) {
  TRACE(L"%s\n", HideSecrets(strCommand));
  CString command = strCommand;
  if (bAddCR == 1) command += L"\r";
  m_session.Queue(command);
  if (GetSafeHwnd() != nullptr) SetTimer(TIMER_TRANSMIT, kTransmitMs);
}

void CBrelvanoDlg::SendQueuedCommandNow() {
  if (GetSafeHwnd() != nullptr) KillTimer(TIMER_TRANSMIT);
  // One write a command, oldest first; a command queued while one is written (its answer handled
  // inside the write) goes after it.
  while (m_session.HasQueued()) WriteCommand(m_session.TakeQueued());
}

void CBrelvanoDlg::DropQueuedCommand() {
  if (GetSafeHwnd() != nullptr) KillTimer(TIMER_TRANSMIT);
  m_session.DropQueued();
}

CString CBrelvanoDlg::WrapForModem(const CString& strCommand) {
  CString bare = strCommand;
  bare.Remove(L'\r');
  bare.Remove(L'\n');
  CString wrapped;
  wrapped.Format(L"AT+VR=\"%s\"%c", bare, static_cast<wchar_t>(13));
  return wrapped;
}

void CBrelvanoDlg::TransmitCommand(CString strCommand) {
  // Behind every command still waiting for the transmitter, never before one of them.
  m_session.Queue(strCommand);
  SendQueuedCommandNow();
}

void CBrelvanoDlg::WriteCommand(const CString& strCommand) {
  const CString text = g_bModemTunnel ? WrapForModem(strCommand) : strCommand;
  const brelvano::WriteResult result = m_session.Write(strCommand, text, [] { return GetTickCount64(); }, kStepDeadlineMs);
  if (result.outcome == brelvano::WriteOutcome::Uncarried) {
    // A line with a secret in it names no character of it.
    const CString what =
        HideSecrets(strCommand) == strCommand ? L"\"" + result.lost + L"\", which" : CString(L"a character that");
    AddLogLine(L"Error: the command holds " + what + L" the device's character set cannot carry: not sent", LogSeverity::Failure);
    return;
  }
  if (result.outcome == brelvano::WriteOutcome::TooLong) {
    CString line;
    line.Format(L"Error: command of %d bytes not sent (at most %d)", static_cast<int>(result.bytes), kMaxCommandBytes);
    AddLogLine(line, LogSeverity::Failure);
    return;
  }
  SetTimer(TIMER_AFTER_SEND, kAfterSendMs);
  // The command in the log (a password never shows): as sent only when the port took all of it.
  CString echo = HideSecrets(strCommand);
  echo.Remove(L'\r');
  echo.Remove(L'\n');
  if (result.outcome == brelvano::WriteOutcome::NotTaken) {
    CString line;
    const BOOL named = !echo.IsEmpty() && echo.Find(L"VR845PWD") < 0;
    const wchar_t* why = m_bPortOpen ? L"the port did not take it in time, or the device is gone" : L"no port is open";
    // A command that holds a secret comes last, blanked: the blanking runs to the end of the line
    // and would take the reason with it.
    if (named && HideSecrets(strCommand) != strCommand) line.Format(L"Error: command not sent (%s): %s", why, echo);
    else line.Format(L"Error: %s not sent (%s)", named ? echo : CString(L"command"), why);
    ReportUnsentCommand(strCommand, line);
    return;
  }
  if (!echo.IsEmpty() && echo.Find(L"VR845PWD") < 0 && m_listLog.GetSafeHwnd() != nullptr) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    CString line;
    line.Format(L"[ %02d:%02d:%02d ] %s", now.wHour, now.wMinute, now.wSecond, echo);
    if (m_listLog.GetCount() > kMaxLogLines) {
      m_listLog.DeleteString(0);
      --m_nLogLines;
    }
    m_listLog.InsertString(-1, line);
    ++m_nLogLines;
    ShowNewestLogLine();
  }
}

void CBrelvanoDlg::TransmitRaw(wchar_t* pBuffer, int nCount) {
  if (pBuffer == nullptr) return;
  if (nCount < 0) nCount = 0;
  // The commands given before it go out first.
  SendQueuedCommandNow();
  SetSerialRequest(SERIAL_REQ_WRITE, nCount, pBuffer, 0, 0);
  // Write flavour 1: the link adds the CR, writes and frees the buffer.
  const LRESULT handled =
      m_bridge.SendToObject(WM_SERIAL_REQUEST, 1, reinterpret_cast<LPARAM>(&m_serialRequest), SEND_MODE_SEND);
  if (handled == 0 && m_bridge.FindObjectWindow(WM_SERIAL_REQUEST) == nullptr) delete[] pBuffer;
  SetTimer(TIMER_AFTER_SEND, kAfterSendMs);
}

void CBrelvanoDlg::SetSerialRequest(int nCode, int nCount, void* pData, int nExtra0, int nExtra1) {
  EnterCriticalSection(&m_csRequest);
  m_serialRequest.nCode = nCode;
  m_serialRequest.nCount = nCount;
  m_serialRequest.pData = pData;
  m_serialRequest.nExtra0 = nExtra0;
  m_serialRequest.nExtra1 = nExtra1;
  LeaveCriticalSection(&m_csRequest);
}

void CBrelvanoDlg::SendCommandListAndWait(CStringList* pList, int bAddCR) {
  if (pList == nullptr) return;
  const unsigned generation = m_nSessionGeneration;
  for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
    const CString line = pList->GetNext(pos);
    QueueCommand(line, bAddCR);
    StartReplyWatchdog(kListWatchdogMs);
    ResetEvent(m_hCommandAckEvent);
    // The line goes out and its answer is parsed inside the wait; the watchdog ends a silent one.
    if (!WaitForReply(m_hCommandAckEvent) || generation != m_nSessionGeneration) break;
  }
  delete pList;
}
