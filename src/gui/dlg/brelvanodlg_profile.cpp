// The profile transfer to the device: the start command, then the profile's command lines one at a
// time, each after the device answered the line before (checked by the expected reply prefix), and
// the end command with the outcome in the log. The device answers each line once: an answer is
// taken for the line out only, a repeat of it changes nothing, and a refusal (even right behind an
// acknowledgement, then a late repeat of the answer before) names the line and ends the transfer. The XML profile change sends its lines through here;
// the text profile change brackets its own PRG lines with the start and end commands.
#include "gui/dlg/brelvanodlg.h"
#include "gui/dlg/brelvanodlg_helpers.h"
#include "gui/dlg/menudlg.h"
#include "gui/dlg/settingdlg.h"
#include "platform/clock.h"
#include "platform/trace.h"

using brelvano::HasWindow;

namespace {
// Texts of the language library.
constexpr UINT kTextProfileFailed = 1006;
constexpr UINT kTextProfileChanged = 1007;
// The device's answer to a profile line must come within this time.
constexpr UINT kProfileLineMs = 10000;
// An acknowledged line is settled this long after its answer, once the rest of the delivery
// (a refusal right behind it) is handled.
constexpr UINT kProfileSettleMs = 1;
// Pauses after the start command and before the end command.
constexpr DWORD kStartPauseMs = 400;
constexpr DWORD kEndPauseMs = 100;

bool Has(const CString& text, const wchar_t* part) { return text.Find(part) >= 0; }

CString Lower(CString text) {
  text.MakeLower();
  return text;
}
}  // namespace

int CBrelvanoDlg::ProfileLineTab(const CString& strLine) const {
  const CString header = GetField(strLine, 1, FramingSeparator());
  const int tabs = std::min(m_nTabCount, kMaxTabs);
  if (header == L"PLG" || header == L"PLS") {
    for (int t = 0; t < tabs; ++t)
      if (m_tabInfo[t].nType == TAB_TYPE_POLYGON) return t;
    return -1;
  }
  for (int t = 0; t < tabs; ++t)
    if (!header.IsEmpty() && m_tabInfo[t].strHdr == header) return t;
  // A header the definition lacks has no tab: its values belong to no page of this device.
  return -1;
}

void CBrelvanoDlg::BeginProfileWrite() {
  const CString start = m_bAtPrefix ? L"AT^$PVRPRFSTART\r" : L"$PVRPRFSTART\r";
  m_strProfileError.Empty();
  LockUI(TRUE);
  TransmitCommand(start);
  Sleep(kStartPauseMs);
  for (CWnd* w : {static_cast<CWnd*>(&m_btnConnect), static_cast<CWnd*>(&m_btnDisconnect), static_cast<CWnd*>(&m_btnOpen),
                  static_cast<CWnd*>(m_pMenuDlg)}) {
    if (w != nullptr && w->GetSafeHwnd() != nullptr) w->EnableWindow(FALSE);
  }
  // In the numbered-parameter set the text profile change sends its lines itself.
  if (m_bUpProtocol || m_nProfileLine >= static_cast<int>(m_profileLines.size())) return;
  // A polygon settings reply may come while the transfer runs (only while it runs).
  m_bPlsReplyPending = TRUE;
  const CString& first = m_profileLines[static_cast<size_t>(m_nProfileLine)];
  WriteNextProfileLine(first, ProfileLineTab(first));
  if (!m_bProfileWriting) m_bPlsReplyPending = FALSE;
}

void CBrelvanoDlg::WriteNextProfileLine(const CString& strLine, int nTab) {
  if (strLine.IsEmpty()) {
    ++m_nProfileLine;
    return;
  }
  if (HasWindow(m_pSettingDlg)) {
    m_nProgressPos = static_cast<int>(m_nProfileLine * m_dProgressStep);
    m_pSettingDlg->m_progress.SetPos(m_nProgressPos);
  }
  const wchar_t sep = FramingSeparator();
  const CString header = GetField(strLine, 1, sep);
  CString framed;
  if (!m_geoGroup.strHdr.IsEmpty() && header == m_geoGroup.strHdr) {
    framed = BuildFramedCommand(strLine);
  } else if (header == L"HAD") {
    framed = BuildRemoveDriverIdCommand(strLine);
    if (framed.IsEmpty()) {
      // Nothing to send for this line: the next one goes at once, or the transfer is complete.
      ++m_nProfileLine;
      if (m_nProfileLine < static_cast<int>(m_profileLines.size())) {
        const CString& next = m_profileLines[static_cast<size_t>(m_nProfileLine)];
        WriteNextProfileLine(next, ProfileLineTab(next));
      } else {
        EndProfileWrite();
        AddLogLine(m_language.LoadString(kTextProfileChanged), TRUE);
      }
      return;
    }
  } else if (Has(strLine, L"MVolt") || Has(strLine, L"MSen")) {
    const int semicolon = strLine.Find(L';');
    framed = L"$Set" + GetField(strLine, 1, L';') + L";" + m_defHeader.strI + (semicolon >= 0 ? strLine.Mid(semicolon) : CString()) + L"\r";
    m_strCmdHeader = GetField(framed, 1, sep);
    m_session.Composed(m_nModelGeneration);
  } else {
    framed = BuildTabCommand(strLine, nTab);
  }
  m_strLastCommand = PrefixFramedCommand(framed);
  QueueCommand(m_strLastCommand, FALSE);
  m_strProfileLineSent = m_strLastCommand;
  m_strProfileLineAck.Empty();
  TRACE(L"Write : %s\n", HideSecrets(m_strLastCommand));
  // From here on it holds the start of the answer this line expects.
  m_strLastCommand = BuildReplyHeader();
  SetTimer(TIMER_PROFILE_LINE, kProfileLineMs);
  ++m_nProfileLine;
}

void CBrelvanoDlg::EndProfileWrite() {
  const CString end = m_bAtPrefix ? L"AT^$PVRPRFEND\r" : L"$PVRPRFEND\r";
  KillTimer(TIMER_PROFILE_LINE);
  Sleep(kEndPauseMs);
  QueueCommand(end, FALSE);
  ReleaseProfileControls();
}

void CBrelvanoDlg::ReleaseProfileControls(BOOL bUnlock) {
  for (CWnd* w : {static_cast<CWnd*>(&m_btnConnect), static_cast<CWnd*>(&m_btnDisconnect), static_cast<CWnd*>(&m_btnOpen),
                  static_cast<CWnd*>(m_pMenuDlg)}) {
    if (w != nullptr && w->GetSafeHwnd() != nullptr) w->EnableWindow(TRUE);
  }
  if (bUnlock) LockUI(FALSE);
  if (HasWindow(m_pSettingDlg)) m_pSettingDlg->m_progress.ShowWindow(SW_HIDE);
  m_bProfileWriting = FALSE;
  m_strProfileLineAck.Empty();
  m_session.SetTextProfileApplying(false);
  m_nProfileLine = 0;
}

void CBrelvanoDlg::AbandonProfileWrite() {
  if (!m_bProfileWriting) return;
  // The device that ends has nothing more to answer: no end command.
  KillTimer(TIMER_PROFILE_LINE);
  m_bPlsReplyPending = FALSE;
  ReleaseProfileControls();
  AddLogLine(m_language.LoadString(kTextProfileFailed), LogSeverity::Failure);
}

void CBrelvanoDlg::CheckProfileReply(const CString& strLine) {
  if (!m_bProfileWriting) return;
  const CString model = m_deviceInfo.strModel;
  const CString header = m_strCmdHeader;
  CString prefix;
  if (Has(model, L"VR735") || Has(model, L"VR765")) {
    prefix = m_defHeader.strS + L";" + m_defHeader.strR + L";" + header + L";";
  } else {
    prefix = m_defHeader.strS + header + L";" + m_defHeader.strR + L";";
  }
  if (Has(model, L"VR835") || Has(model, L"VR839") || Has(model, L"VR055") || Has(model, L"VR155") || Has(model, L"VR065")) {
    for (const wchar_t* special : {L"$SetMSen;Res", L"$SetMVolt;Res", L"$PVR;RDID"}) {
      if (Has(strLine, special)) {
        prefix = special;
        break;
      }
    }
  }
  CString reply = SafeMakeUpper(strLine);
  const int lines = static_cast<int>(m_profileLines.size());
  const BOOL bLastAnswered = m_nProfileLine >= lines;
  // The answer in its model's form, or in the form the definition's reply template gives it (the
  // start the line out expects, kept since it went out), as a page's SEND takes it.
  const int at = brelvano::FindAnswerStart(reply, {prefix, m_strLastCommand});
  if (at < 0) {
    // One buyer's devices answer in their own way: any line moves the transfer on.
    if (!bLastAnswered && Has(model, L"VR835") && Has(m_deviceInfo.strBuyer, L"LOMBIQ")) {
      const CString& next = m_profileLines[static_cast<size_t>(m_nProfileLine)];
      WriteNextProfileLine(next, ProfileLineTab(next));
    }
    return;
  }
  reply = reply.Mid(at);
  TRACE(L"%s\n", HideSecrets(strLine));
  // A refusal stops the transfer at once. It is judged as a page's SEND is ("error", "invalid",
  // "lock", ...); the values the answer echoes are the profile's data, not the device's verdict.
  if (brelvano::IsSetRefusal(strLine.Mid(at), m_strCmdBody, FramingSeparator())) {
    StopRefusedProfileWrite(strLine);
    return;
  }
  // The line out is acknowledged already: this is a repeat, of its answer or an earlier one.
  if (!m_strProfileLineAck.IsEmpty()) {
    TRACE(L"repeated answer: %s\n", HideSecrets(strLine));
    return;
  }
  // The answer is taken by the header word of the line it answers, the last line included.
  BOOL bMoveOn = TRUE;
  if (header == L"HAD" || header == L"HRD" || header == L"PLG") bMoveOn = Has(Lower(reply), L"res");
  if (!bMoveOn) return;
  m_strProfileLineAck = strLine;
  SetTimer(TIMER_PROFILE_LINE, kProfileSettleMs);
}

void CBrelvanoDlg::SettleProfileLine() {
  const CString answer = m_strProfileLineAck;
  m_strProfileLineAck.Empty();
  if (!m_bProfileWriting) return;
  const CString header = m_strCmdHeader;
  if (Has(SafeMakeUpper(answer), L"$PVR;RDID") || header == L"HAD" || header == L"HRD") {
    // Nothing of the page to apply.
  } else if (header == L"PLG") {
    m_session.SetCommandTab(ProfileLineTab(L"PLG"));
  } else if (header == L"CGF") {
    // The geofence values that were sent go into the table and onto the geofence page.
    ParseCircleGeofenceReply(answer);
  } else {
    // The values sent become the tab's values.
    ApplyValuesToTab(m_strCmdBody, ProfileLineTab(header), m_strCmdHeader);
  }
  if (m_nProfileLine >= static_cast<int>(m_profileLines.size())) {
    EndProfileWrite();
    AddLogLine(m_language.LoadString(kTextProfileChanged), TRUE);
    return;
  }
  const CString& next = m_profileLines[static_cast<size_t>(m_nProfileLine)];
  WriteNextProfileLine(next, ProfileLineTab(next));
}

void CBrelvanoDlg::StopRefusedProfileWrite(const CString& strLine) {
  m_strProfileError = strLine;
  m_strProfileError.Remove(L'\r');
  m_strProfileError.Remove(L'\n');
  CString sent = m_strProfileLineSent;
  sent.Remove(L'\r');
  sent.Remove(L'\n');
  CString text;
  text.Format(L"Line %d of %d (%s) was not written: the device answered %s", m_nProfileLine,
              static_cast<int>(m_profileLines.size()), HideSecrets(sent).GetString(), HideSecrets(m_strProfileError).GetString());
  if (HasWindow(m_pSettingDlg)) m_pSettingDlg->m_progress.ShowWindow(SW_HIDE);
  m_bPlsReplyPending = FALSE;
  // (The log shows nothing while the transfer runs.)
  EndProfileWrite();
  AddLogLine(text, LogSeverity::Failure);
  AddLogLine(m_language.LoadString(kTextProfileFailed), LogSeverity::Failure);
}
