// CBrelvanoDlg: the deadlines of the session's steps that wait for the device. Each step, its
// deadline and how it ends are in one table: a step left unanswered ends with a message (in the
// log, or the connection time-out box of the status chain) and the window is given back. The
// session watchdog stays the outer bound of the whole session. The writes whose acknowledgements
// live on timers of their own (a profile line, a zone write packet, a file download line) end there
// with their own messages.
#include "gui/dlg/brelvanodlg.h"
#include "gui/dlg/bledlg.h"
#include "gui/dlg/brelvanodlg_helpers.h"
#include "gui/dlg/controlwords.h"
#include "gui/dlg/geofencedlg.h"
#include "gui/dlg/settingdlg.h"
#include "platform/clock.h"
#include "platform/trace.h"

using brelvano::BareCommand;
using brelvano::HasWindow;

namespace {

using Step = CBrelvanoDlg::DeviceStep;

// How a step that was not answered in time ends.
enum class StepEnd {
  Road,      // the definition road and the session end; the message goes to the log
  Timeout,   // the session ends with the connection time-out box
  ZoneList,  // the zone list read ends; the session goes on; the message goes to the log
  Write,     // the record write ends; the session goes on; the message goes to the log
};

struct StepDeadline {
  Step step;
  UINT ms;
  const wchar_t* request;  // the request named in the message when the caller names none
  StepEnd end;
};

// The ready command is sent four times, 7 s apart: its deadline is 7 s after the last try.
constexpr StepDeadline kStepDeadlines[] = {
    {Step::Ready, 28000, L"$PVRRdy", StepEnd::Road},
    {Step::Version, CBrelvanoDlg::kStepDeadlineMs, L"$PVRVer;1416", StepEnd::Road},
    {Step::Language, CBrelvanoDlg::kStepDeadlineMs, L"$PVRSetLang", StepEnd::Road},
    {Step::Login, CBrelvanoDlg::kStepDeadlineMs, L"$PVRUPD", StepEnd::Road},
    {Step::StatusSection, CBrelvanoDlg::kStepDeadlineMs, L"the status request", StepEnd::Timeout},
    {Step::DefinitionStart, CBrelvanoDlg::kStepDeadlineMs, L"$PVRGetXml", StepEnd::Road},
    {Step::SubFileHeader, CBrelvanoDlg::kStepDeadlineMs, L"AT^$PVRReqHdr", StepEnd::Road},
    {Step::SubFile, CBrelvanoDlg::kStepDeadlineMs, L"AT^$ReqXmlPk", StepEnd::Road},
    {Step::AssignCsv, CBrelvanoDlg::kStepDeadlineMs, L"AT^$PVRGetCsv", StepEnd::Road},
    {Step::JsonDefinition, CBrelvanoDlg::kStepDeadlineMs, L"AT^$PVRGetJson", StepEnd::Road},
    {Step::Identity, CBrelvanoDlg::kStepDeadlineMs, L"AT^$ESN_READ", StepEnd::Road},
    {Step::ZoneList, CBrelvanoDlg::kStepDeadlineMs, L"GetPolygonGroupInfo", StepEnd::ZoneList},
    {Step::GeofenceWrite, CBrelvanoDlg::kStepDeadlineMs, L"the geofence line", StepEnd::Write},
    {Step::PageWrite, CBrelvanoDlg::kStepDeadlineMs, L"the page's command", StepEnd::Write},
    {Step::BleWrite, CBrelvanoDlg::kStepDeadlineMs, L"the BLE line", StepEnd::Write},
};

const StepDeadline* FindStep(Step step) {
  for (const StepDeadline& row : kStepDeadlines)
    if (row.step == step) return &row;
  return nullptr;
}

// Whether the command was sent for the step: it is the step's request, or the request is its
// command word and the command's fields follow it.
bool CommandOfStep(const CString& bareCommand, const brelvano::AwaitedStep& step) {
  const CString request = BareCommand(step.request);
  if (request.IsEmpty() || bareCommand.Left(request.GetLength()) != request) return false;
  if (bareCommand.GetLength() == request.GetLength()) return true;
  const wchar_t next = bareCommand[request.GetLength()];
  return next == L';' || next == L'=' || next == L',' || next == L'#';
}

}  // namespace

void CBrelvanoDlg::AwaitDeviceStep(DeviceStep step, const CString& strRequest) {
  AwaitDeviceStep(step, strRequest, brelvano::SentRequest());
}

void CBrelvanoDlg::AwaitDeviceStep(DeviceStep step, const CString& strRequest, const brelvano::SentRequest& sent) {
  const StepDeadline* row = FindStep(step);
  if (row == nullptr) return;
  m_session.Await(step, strRequest.IsEmpty() ? CString(row->request) : strRequest, GetTickCount64(), row->ms, sent);
  ArmStepDeadline();
}

void CBrelvanoDlg::AwaitRecordLine(DeviceStep step, const CString& strRequest, const brelvano::SentRequest& sent) {
  const StepDeadline* row = FindStep(step);
  if (row == nullptr) return;
  m_session.AwaitEach(step, strRequest, GetTickCount64(), row->ms, sent);
  ArmStepDeadline();
}

brelvano::SentRequest CBrelvanoDlg::ComposedRequest() const {
  brelvano::SentRequest sent;
  sent.header = m_strCmdHeader;
  sent.body = m_strCmdBody;
  sent.tab = m_session.CommandTab();
  if (sent.tab >= 0 && sent.tab < kMaxTabs) sent.tabHeader = m_tabInfo[sent.tab].strHdr;
  sent.modelGeneration = m_nModelGeneration;
  return sent;
}

BOOL CBrelvanoDlg::FindAnsweredWrite(const CString& strLine, brelvano::AwaitedStep* pStep) const {
  // The oldest write the line answers; a page's write whose values the line echoes before it (two
  // SENDs of one page answered in the other order).
  const brelvano::AwaitedStep* found = nullptr;
  // The answer to a command typed on the command line answers that command, not a write, unless it
  // echoes the write's own values.
  const bool typed = m_session.AnswersTypedCommand(strLine, FramingSeparator());
  for (const brelvano::AwaitedStep& w : m_awaitedSteps.Steps()) {
    if (w.sent.header.IsEmpty() || w.sent.modelGeneration != m_nModelGeneration) continue;
    if (typed && !brelvano::EchoesSetBody(strLine, w.sent.body, FramingSeparator())) continue;
    // A page's write is not answered by a line echoing other values than its own.
    const bool page = w.step == DeviceStep::PageWrite && IsFramedAnswer(strLine, w.sent.header) &&
                      !brelvano::ContradictsSetBody(strLine, w.sent.body, FramingSeparator());
    const bool answers =
        page ||
        (w.step == DeviceStep::GeofenceWrite && w.sent.header == m_geoGroup.strHdr && IsCircleGeofenceReply(strLine) &&
         !brelvano::ContradictsSetBody(strLine, w.sent.body, FramingSeparator()));
    if (!answers) continue;
    if (found == nullptr) found = &w;
    if (page && brelvano::EchoesSetBody(strLine, w.sent.body, FramingSeparator())) {
      found = &w;
      break;
    }
  }
  if (found == nullptr) return FALSE;
  if (pStep != nullptr) *pStep = *found;
  return TRUE;
}

BOOL CBrelvanoDlg::IsFramedAnswer(const CString& strLine, const CString& strHeader) const {
  return brelvano::FindAnswerStart(strLine, {m_defHeader.strS + strHeader + L";Res"}) >= 0 ? TRUE : FALSE;
}

int CBrelvanoDlg::SentRequestTab(const brelvano::SentRequest& sent) const {
  if (sent.modelGeneration != m_nModelGeneration) return -1;
  if (sent.tab >= 0 && sent.tab < m_nTabCount && sent.tab < kMaxTabs && m_tabInfo[sent.tab].strHdr == sent.tabHeader)
    return sent.tab;
  return ProfileLineTab(sent.tabHeader.IsEmpty() ? sent.header : sent.tabHeader);
}

void CBrelvanoDlg::ArmStepDeadline() {
  SyncAwaitedStepLock();
  if (GetSafeHwnd() == nullptr) return;
  const uint64_t next = m_session.NextDueMs();
  if (next == 0) {
    KillTimer(TIMER_STEP_DEADLINE);
    return;
  }
  const uint64_t now = GetTickCount64();
  SetTimer(TIMER_STEP_DEADLINE, next > now ? static_cast<UINT>(next - now) : 1);
}

void CBrelvanoDlg::EndAwaitedStep(DeviceStep step) {
  if (m_session.EndStep(step)) ArmStepDeadline();
}

void CBrelvanoDlg::EndAwaitedStep(DeviceStep step, const CString& strRequest) {
  if (m_session.EndStep(step, strRequest)) ArmStepDeadline();
}

void CBrelvanoDlg::EndAwaitedStep() {
  m_awaitedSteps.Clear();
  // The reply watchdog's deadline stays.
  ArmStepDeadline();
}

void CBrelvanoDlg::StartReplyWatchdog(UINT ms) {
  m_session.ArmWatchdog(GetTickCount64(), ms);
  ArmStepDeadline();
}

void CBrelvanoDlg::StopReplyWatchdog() {
  m_session.StopWatchdog();
  ArmStepDeadline();
}

void CBrelvanoDlg::SyncAwaitedStepLock() {
  // A record write holds the tab strip until its answer or its deadline: another tab would read
  // the table again under it, and the answer is taken by the tab shown.
  if (m_awaitedSteps.IsAwaited(DeviceStep::GeofenceWrite) || m_awaitedSteps.IsAwaited(DeviceStep::BleWrite)) {
    if (!m_awaitedStepLock.IsHeld()) m_awaitedStepLock = TakeTabLock(L"record write");
  } else {
    m_awaitedStepLock.Release();
  }
}

void CBrelvanoDlg::OnStepDeadline() {
  const unsigned generation = m_nSessionGeneration;
  const uint64_t now = GetTickCount64();
  for (const brelvano::AwaitedStep& due : m_awaitedSteps.TakeDue(now)) {
    // A step's end may end the session, and with it every other step owed to it.
    if (generation != m_nSessionGeneration || !m_bPortOpen) break;
    const StepDeadline* row = FindStep(due.step);
    if (row == nullptr) continue;
    TRACE(L"no answer to %s in %u ms\n", due.request, row->ms);
    EndUnansweredStep(due, L"Error: the device did not answer " + due.request + L" in time", FALSE);
  }
  if (!m_bPortOpen) m_awaitedSteps.Clear();
  // The reply watchdog's expiry, on the same clock (a step's end that ended the session stopped it).
  if (m_session.OnTick(now).watchdogGaveUp) OnReplyWatchdogGaveUp();
  ArmStepDeadline();
}

void CBrelvanoDlg::EndUnansweredStep(const brelvano::AwaitedStep& step, const CString& strMessage, BOOL bUnsent) {
  const StepDeadline* row = FindStep(step.step);
  if (row == nullptr) return;
  switch (row->end) {
    case StepEnd::Road:
      GiveUpDefinitionRoad(strMessage);
      break;
    case StepEnd::Timeout:
      if (bUnsent) EndDefinitionDownload(strMessage);
      else AbortDefinitionDownload();
      break;
    case StepEnd::ZoneList:
      EndZoneListRead(strMessage);
      break;
    case StepEnd::Write:
      if (step.step == DeviceStep::PageWrite) {
        EndPageWrite(step.request, strMessage);
        break;
      }
      // A record write the device never answered or the port refused (its line was queued, so its
      // record waits): the record sent as its line is not the next answer's, and is named as not
      // written. Another write's record keeps waiting for its own answer.
      AddLogLine(strMessage, LogSeverity::Failure);
      EndRecordWriteUnanswered(step, bUnsent);
      break;
  }
}

void CBrelvanoDlg::EndRecordWriteUnanswered(const brelvano::AwaitedStep& step, BOOL bUnsent) {
  CString text;
  GEOFENCE_INFO geofence;
  BLE_INFO ble;
  if (step.step == DeviceStep::GeofenceWrite && HasWindow(m_pGeofenceDlg) &&
      m_pGeofenceDlg->DropPendingRecord(step.request, &geofence))
    text.Format(L"Geofence %d", geofence.nId);
  else if (step.step == DeviceStep::BleWrite && HasWindow(m_pBleDlg) && m_pBleDlg->DropPendingRecord(step.request, &ble))
    text.Format(L"BLE record %d", ble.nSlot);
  if (text.IsEmpty()) return;
  AddLogLine(text + (bUnsent ? L" was not written: its line was not sent." : L" was not written: the device did not answer."),
             LogSeverity::Failure);
}

void CBrelvanoDlg::ReportUnsentCommand(const CString& strCommand, const CString& strMessage) {
  const CString bare = BareCommand(strCommand);
  // The newest step the command was sent for: a request sent again keeps one entry.
  const brelvano::AwaitedStep* found = nullptr;
  for (const brelvano::AwaitedStep& step : m_awaitedSteps.Steps())
    if (CommandOfStep(bare, step)) found = &step;
  // Without a port no step of a device session is awaited for it.
  if (found == nullptr || !m_bPortOpen) {
    AddLogLine(strMessage, LogSeverity::Failure);
    return;
  }
  // Its answer will not come: its deadline goes now, and the step ends once the caller of the write
  // has returned (ending the road ends the session, which the caller may still be working in).
  // The same request went out before and is still owed its answer: the step stays for it.
  if (m_awaitedSteps.TakeBackWrite(found->step, found->request)) {
    AddLogLine(strMessage, LogSeverity::Failure);
    return;
  }
  const brelvano::AwaitedStep step = *found;
  EndAwaitedStep(step.step, step.request);
  if (GetSafeHwnd() == nullptr) return;
  m_unsentSteps.push_back({step, strMessage, m_nSessionGeneration});
  PostMessage(WM_END_UNSENT_STEP, m_nSessionGeneration, 0);
}

LRESULT CBrelvanoDlg::OnEndUnsentStep(WPARAM, LPARAM) {
  std::vector<UnsentStep> unsent;
  unsent.swap(m_unsentSteps);
  for (const UnsentStep& u : unsent) {
    // A step of a session that has ended since ends with it, without a word of its own.
    if (u.generation != m_nSessionGeneration) continue;
    EndUnansweredStep(u.step, u.message, TRUE);
  }
  return 0;
}

void CBrelvanoDlg::GiveUpDefinitionRoad(const CString& strReason) {
  EndAwaitedStep();
  m_bUserDisconnect = TRUE;
  m_session.DownloadsEnd();
  UnlockWindowUpdate();
  if (m_bPortOpen) EndSession();
  m_session.SessionStartEnds();
  ResetBusy();
  // After the session's end, which empties the log with the definition; then what the user can do.
  AddLogLine(strReason, LogSeverity::Failure);
  AddLog(CString(L"The connection has ended: check the port and the device, then press ") +
         brelvano::ControlWordText(m_language, brelvano::kWordConnect) + L" again.");
}

void CBrelvanoDlg::EndZoneListRead(const CString& strReason) {
  EndAwaitedStep(DeviceStep::ZoneList);
  // The zones read so far are listed; a tab change waiting for the list goes ahead.
  if (!m_session.ZoneListReadEnds()) return;
  if (HasWindow(m_pSettingDlg)) {
    m_pSettingDlg->SendMessage(WM_POLYGON_LIST_UPDATE, 0, 0);
    m_pSettingDlg->EnablePolygonButtons(TRUE);
  }
  EnableTabControl(TRUE);
  AddLogLine(strReason, LogSeverity::Failure);
}

void CBrelvanoDlg::EndGeofenceWrite(const CString& strReason) {
  EndAwaitedStep(DeviceStep::GeofenceWrite);
  AddLogLine(strReason, LogSeverity::Failure);
}

void CBrelvanoDlg::EndPageWrite(const CString& strRequest, const CString& strReason) {
  EndAwaitedStep(DeviceStep::PageWrite, strRequest);
  // The page keeps the values the device last acknowledged; the command is answered no more.
  if (!m_strLastCommand.IsEmpty()) {
    CString pending = m_strLastCommand;
    pending.Remove(L'\r');
    if (pending == strRequest) ClearPendingCommand();
  }
  AddLogLine(strReason, LogSeverity::Failure);
}

void CBrelvanoDlg::ReportWritesCutByRestart() {
  for (const brelvano::AwaitedStep& s : m_awaitedSteps.Steps())
    if (s.step == DeviceStep::GeofenceWrite || s.step == DeviceStep::BleWrite || s.step == DeviceStep::PageWrite)
      LogCutByRestart(L"Error: the device started again before it answered " + s.request);
  if (m_polygonWrite.IsActive()) {
    CString text;
    text.Format(L"Polygon zone %d was not written: the device started again.", m_nPolygonWriteZone);
    LogCutByRestart(text);
  }
  const CString zoneCut = m_session.Zone().Cut(true);
  if (!zoneCut.IsEmpty()) LogCutByRestart(zoneCut);
  const CString tabWrite = CutTabWrite(L"the device started again");
  if (!tabWrite.IsEmpty()) LogCutByRestart(tabWrite);
}

void CBrelvanoDlg::LogSessionCut(const CString& strText) {
  // A restart opens a new session on the open port, whose definition empties the log: the line
  // stays in sight there. An ended session's log is kept as it is.
  if (m_bPortOpen) LogCutByRestart(strText);
  else AddLogLine(strText, LogSeverity::Failure);
}

void CBrelvanoDlg::LogCutByRestart(const CString& strText) {
  if (m_listLog.GetSafeHwnd() == nullptr) return;
  const int before = m_listLog.GetCount();
  const CString lastBefore = before > 0 ? m_listLog.GetText(before - 1) : CString();
  AddLogLine(strText, LogSeverity::Failure);
  // The line as it was shown (its time and colour); the texts here are one line each.
  const int last = m_listLog.GetCount() - 1;
  if (last < 0 || (last == before - 1 && m_listLog.GetText(last) == lastBefore)) return;  // not shown
  m_restartLog.emplace_back(m_listLog.GetText(last), m_listLog.GetItemData(last));
}
