// The receive path of the main window: the serial link's statuses, the received data cut into
// lines by the session's framer, the line dispatcher with the echo filter and the "System Start" rule, and the
// communication log.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/dlg/brelvanodlg.h"
#include "gui/dlg/controlwords.h"
#include "object/rs232/portlist.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/gdi.h"
#include "platform/modal.h"
#include "platform/serialport.h"
#include "platform/trace.h"

namespace {
// Texts of the language library.
constexpr UINT kTextOpenFailed = 1002;
constexpr UINT kReceiveTextProfileFailed = 1006;
constexpr COLORREF kErrorLineColour = RGB(255, 0, 0);
// A received line shorter than this is passed over.
constexpr int kMinLineLength = 3;

BOOL ContainsAny(const CString& text, std::initializer_list<const wchar_t*> words) {
  for (const wchar_t* word : words) {
    if (text.Find(word) >= 0) return TRUE;
  }
  return FALSE;
}
}  // namespace

LRESULT CBrelvanoDlg::OnSerialNotify(WPARAM, LPARAM lParam) {
  const SerialStatus* sent = reinterpret_cast<const SerialStatus*>(lParam);
  if (sent == nullptr) return 0;
  // The record and a delivery's bytes are the sender's, and a sender may be let go while this
  // handler still runs (the window closed from a box opened below, which stops the read thread):
  // both are copied before anything else.
  SerialStatus record = *sent;
  std::string received;
  if (record.nCode == SERIAL_ST_DATA && record.nCount > 0 && record.pData != nullptr) {
    received.assign(static_cast<const char*>(record.pData), static_cast<size_t>(record.nCount));
    record.pData = received.data();
  }
  const SerialStatus* status = &record;
  platform::WriteStdout(L"[RCV]\n");
  switch (status->nCode) {
    case SERIAL_ST_NO_PORT: {
      m_comboPort.EnableWindow(TRUE);
      const int usb = m_comboPort.FindStringExact(1, PORT_ITEM_USB);
      if (usb != CB_ERR) m_comboPort.SetCurSel(usb);
      break;
    }
    case SERIAL_ST_PORT_LIST: {
      m_comboPort.EnableWindow(TRUE);
      const auto* ports = static_cast<const CArray<tagRS232_PortDef>*>(status->pData);
      if (ports != nullptr) {
        for (INT_PTR i = 0; i < ports->GetSize(); ++i) {
          const CString& name = ports->GetAt(i).strPort;
          // A port already in the selector is not listed twice.
          BOOL listed = FALSE;
          for (int j = 0; j < m_comboPort.GetCount() && !listed; ++j) {
            CString item;
            m_comboPort.GetLBText(j, item);
            listed = item == name;
          }
          if (!listed) m_comboPort.AddString(name);
        }
      }
      int match = CB_ERR;
      for (int j = 0; j < m_comboPort.GetCount() && match == CB_ERR; ++j) {
        CString item;
        m_comboPort.GetLBText(j, item);
        if (item == m_strComPort) match = j;
      }
      if (match != CB_ERR) {
        m_comboPort.SetCurSel(match);
      } else if (m_comboPort.GetCount() > 1) {
        m_comboPort.SetCurSel(1);
        m_comboPort.GetLBText(1, m_strComPort);
      }
      break;
    }
    case SERIAL_ST_OPENED:
      m_nPortGeneration = static_cast<unsigned>(status->nExtra0);
      m_bPortOpen = TRUE;
      break;
    case SERIAL_ST_READY:
      m_nPortGeneration = static_cast<unsigned>(status->nExtra0);
      if (m_bOpenMode) {
        KillTimer(TIMER_OPEN_TIMEOUT);
        const CString query = m_bAtPrefix ? L"AT^$PVRVer;1416" : L"$PVRVer;1416";
        QueueCommand(query, 1);
        AwaitDeviceStep(DeviceStep::Version, query);
      } else {
        // A new connection: its restarts are counted from none.
        m_session.ResetRestarts();
        StartSession();
      }
      break;
    case SERIAL_ST_OPEN_FAILED: {
      m_bPortOpen = FALSE;
      m_bDirectVersion = FALSE;
      KillTimer(TIMER_OPEN_TIMEOUT);
      // The text of the language library, then what the user can do about it.
      CString text = m_language.LoadString(kTextOpenFailed);
      const DWORD error = static_cast<DWORD>(status->nExtra1);
      const CString group = error == ERROR_ACCESS_DENIED ? platform::SerialPort::NodeGroup(m_openPort.strPort) : CString();
      const CString cause = OpenFailureCause(error, m_openPort.strPort, group);
      if (!cause.IsEmpty()) text += L"\n\n" + cause;
      AfxMessageBox(text, MB_OK);
      break;
    }
    case SERIAL_ST_CLOSED:
      m_nPortGeneration = static_cast<unsigned>(status->nExtra0);
      // The session of the port that closed has no timer left.
      KillSessionTimers();
      m_session.ClearReceiveRest();
      if (m_bPortOpen) {
        m_bPortOpen = FALSE;
        m_comboPort.EnableWindow(TRUE);
        m_staticLogo.ShowWindow(SW_HIDE);
        CreateChildPages(FALSE);
        LayoutPages(TRUE, FALSE, FALSE);
      }
      m_bBusy = FALSE;
      m_bDirectVersion = FALSE;
      break;
    case SERIAL_ST_NOT_OPEN:
      m_nPortGeneration = static_cast<unsigned>(status->nExtra0);
      m_bPortOpen = FALSE;
      break;
    case SERIAL_ST_DEVICE_LOST:
      // The device went away under an open port: the session ends once this delivery is handled
      // (the close runs on the GUI thread's own pass, not inside the reader's report), and the log
      // says so (EndRemovedDeviceSession).
      SetTimer(TIMER_USB_REMOVED, 1);
      break;
    case SERIAL_ST_DATA: {
      int n = status->nCount;
      TRACE(L"RECV \n");
      if (n <= 0 || status->pData == nullptr) return 0;
      // Bytes read under a port that has closed since (a close wakes the reader, which still hands
      // over what it had) belong to no session: they are dropped.
      if (static_cast<unsigned>(status->nExtra0) != m_nPortGeneration) {
        TRACE(L"RECV: %d bytes of a closed port dropped\n", n);
        return 0;
      }
      const BYTE* bytes = static_cast<const BYTE*>(status->pData);
      // During a definition download every delivery, however short, goes to the packet receivers
      // (brelvanodlg_download.cpp), which assemble packets across deliveries.
      if (m_session.UnitsDownloading()) {
        // A restart between packets (its line outside a packet, whole with the start of it that
        // earlier deliveries left) starts the session again.
        if (m_session.RestartOutsideDownloadUnit(
                std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n)))) {
          const unsigned generation = m_nSessionGeneration;
          HandleSystemStart(L"System Start");
          if (generation != m_nSessionGeneration || !m_session.UnitsDownloading()) return 0;
        }
        const unsigned session = m_nSessionGeneration;
        ReceiveDownloadData(bytes, n);
        const int rest = static_cast<int>(std::min<unsigned>(m_session.DownloadDeliveryRest(), static_cast<unsigned>(n)));
        // A restart behind the packet or frame that ended in this delivery: the request that packet
        // called for is not sent to the restarted device. The start of a line there waits for its end.
        if (m_session.UnitsDownloading() && rest > 0 && session == m_nSessionGeneration &&
            m_session.RestartAfterDownloadUnit(
                std::string_view(reinterpret_cast<const char*>(bytes + (n - rest)), static_cast<size_t>(rest)))) {
          HandleSystemStart(L"System Start");
          return 0;
        }
        // The request that this delivery called for goes out now, not on the transmitter's tick.
        if (GetSafeHwnd() != nullptr && m_bPortOpen) SendQueuedCommandNow();
        // A download that ended with a packet of this delivery leaves what came after the packet
        // (past its ETX) to the line reader: the device's next lines are not lost with it.
        if (m_session.UnitsDownloading() || rest == 0 || session != m_nSessionGeneration ||
            GetSafeHwnd() == nullptr || !m_bPortOpen)
          return 0;
        bytes += n - rest;
        n = rest;
        if (bytes[0] == 0x03) {
          ++bytes;
          --n;
        }
        // Zero bytes right behind the packet are a restarting device's, before its line: they do not
        // end the delivery there.
        while (n > 0 && bytes[0] == 0) {
          ++bytes;
          --n;
        }
        if (n == 0) return 0;
      }
      // The session's framer puts the rest of the last delivery in front and cuts whole lines at
      // CR (a zero byte outside a packet costs only itself). Every line is judged and shown whole, also
      // while a profile transfer runs.
      KillTimer(TIMER_RECEIVE_REST);
      std::vector<CString> lines =
          m_session.Receive(std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n)));
      HandleDeliveredLines(std::move(lines));
      return 0;
    }
    default:
      break;
  }
  platform::WriteStdout(L"\n");
  return 0;
}

void CBrelvanoDlg::EndRemovedDeviceSession() {
  // The session's end clears the log: what ended it, and a transfer it cut off, are logged after.
  const BOOL bTransfer = m_bProfileWriting;
  EndSession();
  if (bTransfer) AddLogLine(m_language.LoadString(kReceiveTextProfileFailed), LogSeverity::Failure);
  AddLogLine(L"Error: the device was removed", LogSeverity::Failure);
  // A session the USB search started is started again by the plug-in itself (the search stays on,
  // the controls locked while it connects); a chosen port waits for CONNECT.
  if (m_bUsbReconnect)
    AddLog(L"Plug the device in again: the connection starts again by itself.");
  else
    AddLog(CString(L"Plug the device in again, then press ") + brelvano::ControlWordText(m_language, brelvano::kWordConnect) + L".");
}

void CBrelvanoDlg::HandleDeliveredLines(std::vector<CString> lines) {
  // The rest waits aside (the lines below may start a new session, which must not take the start
  // of the restarted device's next line with it); the first line ends the line whose start was
  // shown after quiet, if any.
  brelvano::LineFramer rest = m_session.StartDelivery(&lines);
  // The read thread waits until this delivery has been handled: the port cannot be quiet
  // before, whatever boxes or waits its lines open.
  ++m_nReceiveDepth;
  const unsigned port = m_nPortGeneration;
  unsigned generation = m_nSessionGeneration;
  bool ended = false;
  for (size_t k = 0; k < lines.size(); ++k) {
    m_session.HandlingLine(lines, k);
    HandleReceivedLine(lines[k]);
    m_session.LineHandled();
    if (generation == m_nSessionGeneration) continue;
    // A line that ended the session leaves the rest of this delivery undispatched; after a
    // restart ("System Start") the rest is the restarted device's and goes to the new session.
    if (!m_bPortOpen || !m_session.SessionStarting()) {
      ended = true;
      break;
    }
    generation = m_nSessionGeneration;
  }
  --m_nReceiveDepth;
  // The start of a line waits for its end, also when a line before it restarted the session.
  m_session.EndDelivery(std::move(rest), !ended && m_bPortOpen && port == m_nPortGeneration);
  platform::WriteStdout(L"\n");
  ArmReceiveRest();
}

void CBrelvanoDlg::ArmReceiveRest() {
  // The quiet time of a rest starts once no delivery is being handled (the read thread is free to
  // deliver the rest of the line).
  if (m_nReceiveDepth == 0 && m_session.HasReceiveRest() && GetSafeHwnd() != nullptr)
    SetTimer(TIMER_RECEIVE_REST, kReceiveQuietMs);
}

void CBrelvanoDlg::FlushReceiveRest() {
  KillTimer(TIMER_RECEIVE_REST);
  // A delivery still being handled holds the port: its end starts the quiet time again.
  if (m_nReceiveDepth > 0) return;
  brelvano::DeviceSession::QuietRest quiet = m_session.TakeQuietRest();
  if (!quiet.settled.empty()) {
    HandleDeliveredLines(std::move(quiet.settled));
    return;
  }
  if (!quiet.lineStart.IsEmpty()) {
    // The start of a line is only shown: the line is whole at its end, which the request it
    // answers waits for within its own deadline, and is handled joined with what came before.
    const CString context = m_strLineContext;
    m_strLineContext = quiet.before;
    platform::WriteStdout(HideSecrets(quiet.lineStart));
    platform::WriteStdout(L"\n");
    // The log shows it as it shows a line (one too short for a line is passed over), but no reply
    // parser sees it.
    if (quiet.lineStart.GetLength() >= kMinLineLength) AddLogLine(quiet.lineStart, TRUE);
    m_strLineContext = context;
    return;
  }
  if (quiet.lines.empty()) return;
  // A packet or frame (one cut by the device's restart among them), the restart's words, or a start
  // grown too long: handled as it stands, after the start of a line kept before it.
  const unsigned generation = m_nSessionGeneration;
  for (const CString& line : quiet.lines) {
    if (generation != m_nSessionGeneration) break;
    HandleReceivedLine(line);
  }
  platform::WriteStdout(L"\n");
  m_session.EndDelivery(brelvano::LineFramer(), false);
  // A delivery handled inside the line's own waits may have left a rest of its own.
  ArmReceiveRest();
}

void CBrelvanoDlg::HandleReceivedLine(const CString& strLine) {
  platform::WriteStdout(HideSecrets(strLine));
  if (brelvano::LineFramer::IsUnit(strLine)) {
    // The device started again in the middle of a packet or frame it sent after the download.
    if (brelvano::LineFramer::CutByRestart(strLine)) {
      HandleSystemStart(L"System Start");
      return;
    }
    // A packet or frame repeated or late after its download ended: it answers nothing.
    AddLogLine(L"A definition packet came when no download was running: not used", TRUE);
    return;
  }
  if (m_bProfileWriting) {
    ReceiveProfileReply(strLine);
  } else {
    DispatchReceivedLine(strLine);
  }
}

void CBrelvanoDlg::ReceiveProfileReply(const CString& strLine) {
  // A restart cuts the transfer off; the session starts again.
  if (strLine.Find(L"System Start") >= 0) {
    AbandonProfileWrite();
    HandleSystemStart(strLine);
    return;
  }
  CString bare = strLine;
  bare.Remove(L'\r');
  bare.Remove(L'\n');
  if (bare.IsEmpty()) return;
  CheckProfileReply(strLine);
}

void CBrelvanoDlg::DispatchReceivedLine(const CString& strLine) {
  if (strLine.GetLength() < kMinLineLength) return;
  // The echo of a typed command is not shown; the other lines of its delivery are shown as they
  // stand, except a restart of the device, which ends the session whatever was typed.
  CString bare = strLine;
  bare.Remove(L'\r');
  bare.Remove(L'\n');
  const bool restart = bare.Find(L"System Start") >= 0 && bare != m_session.Echo().Text();
  // The answer of a typed command out (by its values, or by the order the commands of its word went
  // out) answers no write.
  m_session.TakeTypedAnswer(strLine, FramingSeparator(), GetTickCount64());
  // Likewise a typed read is answered by the first reply of its code and elements, also one the
  // echo filter only shows: a later reply of the code is none of it. Its refusal, a "not supported"
  // answer or its deadline ends it too.
  const bool refusal = m_bUpProtocol && (ReplyWordsOf(strLine).Find(L"USP") >= 0 || IsRefusalReply(strLine));
  m_session.TakeTypedReadAnswer(strLine, refusal, GetTickCount64());
  // The answer of an awaited page or geofence write answers it whenever it comes, also while the
  // echo of a command typed since is awaited.
  brelvano::AwaitedStep answered;
  const bool answersWrite = FindAnsweredWrite(strLine, &answered) != FALSE;
  // Nor is a line of the list read out a typed command's: it goes to its list whatever was typed.
  const bool answersList = m_session.AnswersListRead(strLine);
  // A list read typed on the command line is answered by its lines whatever deliveries they come
  // in: they are shown, and no list takes them.
  const bool typedList = !restart && !answersWrite && m_session.TakeTypedListAnswer(strLine, GetTickCount64());
  bool echo = false;
  if (!restart && !answersWrite && !answersList && m_session.TakeEchoLine(strLine, &echo)) {
    if (!echo) AddLogLine(strLine, TRUE);
    return;
  }
  if (typedList) {
    AddLogLine(strLine, TRUE);
    return;
  }
  if (HandleSystemStart(strLine)) return;

  CString upper = SafeMakeUpper(strLine);
  // The values a write's answer echoes are those of the write it answers. On the "$" set, the answer
  // of an awaited page or geofence write, refusals included, goes to the set's own parser: the
  // write it answers ends with it.
  const CString sentBody = answersWrite ? answered.sent.body : m_strCmdBody;
  if (upper.Find(L"$PVR") < 0 &&
      ((m_bUpProtocol && ContainsAny(upper, {L"RRE", L"RPR", L"USP", L"ESN_RD", L"RES", L"ERR", L"MAP_POS"})) ||
       (!(answersWrite && !m_bUpProtocol) &&
        ContainsAny(SafeMakeUpper(brelvano::SetReplyWords(strLine, sentBody, FramingSeparator())),
                    {L"LOCK", L"INVALID", L"NO MATCH"})))) {
    ParseNumberedReply(strLine);
    return;
  }

  CString line = strLine;
  if (!m_bUpProtocol) line.Remove(L'\n');
  const int headerPos = m_defHeader.strS.IsEmpty() ? 0 : line.Find(m_defHeader.strS);

  if (ParseGeofenceListReply(line)) return;
  if (ParseDriverIdListReply(line)) return;
  if (ParseApListReply(line)) return;
  if (ParseSetReply(line)) return;
  if (ParseGetReply(line)) return;
  if (headerPos == 0 && !m_defHeader.strS.IsEmpty()) {
    AddLogLine(line, TRUE);
    return;
  }
  ParseLegacyReply(line);
}

BOOL CBrelvanoDlg::HandleSystemStart(const CString& strLine) {
  if (strLine.Find(L"System Start") < 0) return FALSE;
  // A restart at any step of the definition road starts the session again: the device has forgotten
  // the request the road waits for.
  if (m_bDirectVersion || m_session.WaitingReady() || m_bUserDisconnect) return TRUE;
  // The restarts are counted until the session's own automatic reads end (the definition road, then
  // a numbered set's read of every tab): a device that keeps starting again, at its boot or at
  // every read, ends the session with a message instead of holding the window.
  if (m_session.CountRestart()) {
    m_session.ResetRestarts();
    GiveUpDefinitionRoad(L"Error: the device keeps starting again");
    return TRUE;
  }
  ReportWritesCutByRestart();
  StartSession();
  return TRUE;
}

void CBrelvanoDlg::AddLog(const CString& strLine) { AddLogLine(strLine, TRUE); }

void CBrelvanoDlg::AddLogLine(const CString& strText, BOOL bShowAll) {
  (void)bShowAll;
  AddLogLine(strText, LogSeverity::Normal);
}

void CBrelvanoDlg::AddLogLine(const CString& strText, LogSeverity severity) {
  if (m_bProfileWriting) return;
  if (m_listLog.GetSafeHwnd() == nullptr) return;
  if (m_listLog.GetCount() > kMaxLogLines) {
    m_listLog.DeleteString(0);
    --m_nLogLines;
  }
  if (strText.Find(L"VR845PWD") >= 0 && strText.Find(L"VR845PWD;Res") < 0) return;

  int start = 0;
  const int length = strText.GetLength();
  while (start <= length) {
    int end = strText.Find(L'\n', start);
    if (end < 0) end = length;
    CString part = strText.Mid(start, end - start);
    start = end + 1;
    // A part is shown without its line end.
    part.Remove(L'\r');
    if (part.IsEmpty()) continue;

    SYSTEMTIME now{};
    GetLocalTime(&now);
    CString line;
    line.Format(L"[ %02d:%02d:%02d ] %s", now.wHour, now.wMinute, now.wSecond, HideSecrets(part));
    if (severity == LogSeverity::Failure)
      m_listLog.InsertString(-1, line, kErrorLineColour);
    else
      m_listLog.InsertString(-1, line);
    ++m_nLogLines;
    ShowNewestLogLine();
  }
}

void CBrelvanoDlg::ApplyDeviceRefusal() {
  const brelvano::DeviceSession::RefusalEnds ends =
      m_session.TakeSetRefusal(m_pSettingDlg != nullptr && !SettingPageZonesRead());
  if (ends.read && m_hReadDoneEvent != nullptr) SetEvent(m_hReadDoneEvent);
  if (ends.strip) EnableTabControl(TRUE);
  EnableSettingSendButton(TRUE);
}

void CBrelvanoDlg::ShowNewestLogLine() {
  // The log follows its newest line, whatever else (sent commands, hidden lines) it counted.
  const int last = m_listLog.GetCount() - 1;
  if (last < 0) return;
  m_listLog.SetCurSel(last);
  m_listLog.SetTopIndex(last);
  UpdateLogExtent();
}

void CBrelvanoDlg::UpdateLogExtent() {
  if (m_listLog.GetSafeHwnd() == nullptr) return;
  CClientDC dc(&m_listLog);
  CFont* font = m_listLog.GetFont();
  CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
  // The extent never shrinks and every line was measured when it was added, so the newest line is
  // the only one that can widen it.
  int widest = 0;
  const int last = m_listLog.GetCount() - 1;
  if (last >= 0) widest = dc.GetTextExtent(m_listLog.GetText(last)).cx;
  if (old != nullptr) dc.SelectObject(old);
  if (widest > m_listLog.GetHorizontalExtent()) m_listLog.SetHorizontalExtent(widest);
}

BOOL CBrelvanoDlg::IsAcknowledgement(const CString& strReply) {
  CString lower = strReply;
  lower.MakeLower();
  return ContainsAny(lower, {L"sendstatusreq", L"system reboot now", L"command disregarded", L"success", L"ok",
                             L"invalid", L"bt"});
}
