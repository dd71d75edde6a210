// The reply parser of the numbered-parameter set: USP, refusals, read replies (RRE, routed by their
// code to the generic, list, Gap/Group, geofence, BLE and zone/point parsers), acknowledgements
// (RPR with OK: the next line of a write, the write-back of the values, the record shown), the
// identity (ESN_RD), RES and the map defaults (MAP_POS). Element numbers from the device are checked
// against the tables they index: an item outside them is skipped with a trace.
#include <map>
#include <utility>

#include "gui/dlg/bledlg.h"
#include "gui/dlg/brelvanodlg.h"
#include "gui/dlg/brelvanodlg_helpers.h"
#include "gui/dlg/geofencedlg.h"
#include "gui/dlg/settingdlg.h"
#include "gui/dlg/valuecodec.h"
#include "platform/clock.h"
#include "platform/modal.h"
#include "platform/trace.h"
#include "session/writelineanswer.h"

using brelvano::HasWindow;

namespace {
constexpr UINT kWriteNextMs = 100;
constexpr UINT kNumberedRepliesReplyWatchdogMs = 500;

// One item of a read reply: the element number and the value.
struct Item {
  int nn = 0;
  CString value;
  bool empty = false;
  bool valid = false;
};

// The items of a read reply: each field from the fourth on that holds a '#' is one item, its element
// number before the first '#' and its value after it (a value may hold '#' itself: "*100#").
std::vector<Item> ReplyItems(const CString& line) {
  std::vector<Item> items;
  const int fields = GUI_Base::CountFields(line, L';');
  for (int k = 4; k <= fields; ++k) {
    const CString field = GUI_Base::GetField(line, k, L';');
    const int hash = field.Find(L'#');
    if (hash < 0) continue;
    Item item;
    const CString number = field.Left(hash);
    item.valid = !number.IsEmpty() && IsNumber(number) && number[0] != L'-';
    item.nn = TextToInt(number);
    item.value = field.Mid(hash + 1);
    item.empty = field.Find(L"NoData") >= 0;
    items.push_back(item);
  }
  return items;
}

// The pages a read reply goes to, by its code.
enum class ReplyRoute { Geofence, Ble, Polygon, Record, List, Generic };
ReplyRoute RouteOfCode(int code) {
  if (code == 50 || code == 51 || code == 52 || (code >= 91 && code <= 98)) return ReplyRoute::Geofence;
  if (code == 41) return ReplyRoute::Ble;
  if (code == 53 || (code >= 60 && code <= 89)) return ReplyRoute::Polygon;
  if (code >= 45 && code <= 49) return ReplyRoute::Record;
  if (code == 18 || code == 38 || code == 39) return ReplyRoute::List;
  return ReplyRoute::Generic;
}
}  // namespace

CString CBrelvanoDlg::ReplyWordsOf(const CString& line) {
  // The item values are the device's data (a server name may hold "lock", "not" or "USP"): only
  // the rest of the line is searched for the reply's words.
  CString bare;
  bool inValue = false;
  for (int i = 0; i < line.GetLength(); ++i) {
    const wchar_t c = line[i];
    if (c == L'#') {
      inValue = true;
      continue;
    }
    if (c == L';') inValue = false;
    if (!inValue) bare += CString(c);
  }
  return bare;
}

BOOL CBrelvanoDlg::IsRefusalReply(const CString& line) {
  CString bare = ReplyWordsOf(line);
  bare.MakeUpper();
  for (const wchar_t* word : {L"ERROR", L"ERR", L"LOCK", L"NO MATCH", L"INVALID", L"NOT"}) {
    if (bare.Find(word) >= 0) return TRUE;
  }
  return FALSE;
}

BOOL CBrelvanoDlg::StoreGeofenceRecord(const GEOFENCE_INFO& rec) {
  if (rec.nId < 1 || rec.nId > kGeofenceSlots) return FALSE;
  CopyGeofenceIntoSlot(m_geofenceTable[static_cast<size_t>(rec.nId - 1)], rec, m_bUpProtocol);
  return TRUE;
}

BOOL CBrelvanoDlg::StoreBleRecord(const BLE_INFO& rec) {
  if (rec.nSlot < 1 || rec.nSlot > kBleSlots) return FALSE;
  BLE_INFO& slot = m_bleTable[static_cast<size_t>(rec.nSlot - 1)];
  slot.nSlot = rec.nSlot;
  slot.bActive = rec.bActive;
  slot.strValues = rec.strValues;
  if (m_bUpProtocol) {
    for (int i = 0; i < kFieldFormats; ++i) slot.formats[i] = rec.formats[i];
  }
  return TRUE;
}

void CBrelvanoDlg::ParseNumberedReply(CString line) {
  const BOOL bWalkRunning = m_session.WalkRunning();
  // A refusal or "not supported" answer that names a code answers the read out only when it is that
  // read's code; with no read out, the walk has none of its own either (a late answer).
  const int replyCode = brelvano::ReplyCode(line);
  // Likewise, while a tab write waits for a line's answer, a refusal or "not supported" answer that
  // names another code than the write's is not that answer: the write goes on.
  const int nWriteTab = m_session.Tab().Tab();
  const bool bTabWrite = m_nReqCode < 0 && TabWriteUnderWay() && nWriteTab >= 0 && nWriteTab < kMaxTabs;
  const bool bOtherWrite = bTabWrite && replyCode >= 0 && replyCode != m_tabInfo[nWriteTab].nTabId;
  // So is, while a text profile change's line waits, an answer naming another code than the line's.
  const bool bOtherChange = m_nReqCode < 0 && m_session.AnswersOtherThanTextProfileLine(replyCode);
  const bool bOtherExchange = bOtherWrite || bOtherChange ||
                              (replyCode >= 0 && (m_nReqCode >= 0 ? !AnswersAwaitedRead(line) : bWalkRunning != FALSE));
  // The device states that it does not do or refuses what this exchange asked: its line is drawn
  // as a failure.
  const bool bStated = !bOtherExchange && (ReplyWordsOf(line).Find(L"USP") >= 0 || IsRefusalReply(line));
  if (TakeWriteLineAnswer(line)) {
    // The answer (or a repeat of one) of a line of the tab or zone write under way.
  } else if (TakeRecordLineAnswer(line)) {
    // The acknowledgement (or a repeat of one) of a geofence or BLE record line out.
  } else if (ReplyWordsOf(line).Find(L"USP") >= 0) {
    if (bOtherExchange) {
      LogUnaskedReply(line, L"A \"not supported\" answer");
    } else {
      // The device does not support what was asked: the read in progress ends, and so does a page
      // write whose line it answers (the lines not written named).
      EndNumberedRead();
      m_session.ListReadEnds();
      EndTabWrite(L"the device does not support it");
      if (!m_deviceInfo.bJsonParam) {
        if (bWalkRunning && m_nTabCount > 0) {
          // The walk moves on at once (or ends, when no tab is left).
          OnReadNextTab();
        }
        if (m_session.TextProfileApplying()) AfxMessageBox(line, MB_OK);
      }
      for (HANDLE event : {m_hReadDoneEvent, m_hPolygonReadEvent, m_hCommandAckEvent}) {
        if (event != nullptr) SetEvent(event);
      }
      EnableSettingSendButton(TRUE);
    }
  } else if (IsRefusalReply(line)) {
    // While a profile is saved its reads are the only exchanges: the refusal of another one fails
    // none of them.
    m_session.NumberedRefusal(bOtherExchange);
    if (bOtherExchange) {
      // The refusal of another exchange (a late refusal of a write): a tab write under way ends
      // (unless the refusal names another code than the write's), the read out goes on.
      LogUnaskedReply(line, L"A refusal");
      if (TabWriteUnderWay() && !bOtherWrite) EndTabWrite(L"the device refused it");
      if (m_hCommandAckEvent != nullptr) SetEvent(m_hCommandAckEvent);
    } else {
      // A record write ends only on its own answer (an "RPR" refusal naming no code or the
      // write's): a refusal from outside leaves it to its answer or its deadline. Refused, its
      // record is not stored.
      brelvano::AwaitedStep refused;
      if (m_session.MatchRecordLine(line, true, &refused) == brelvano::WriteLineAnswer::Refused)
        EndRefusedRecordWrite(refused);
      EndTabWrite(L"the device refused it");
      m_session.ListReadEnds();
      EndNumberedRead();
      for (HANDLE event : {m_hReadDoneEvent, m_hPolygonReadEvent, m_hCommandAckEvent}) {
        if (event != nullptr) SetEvent(event);
      }
      // The walk goes on with the strip off; its end gives it back.
      if (!bWalkRunning) EnableTabControl(TRUE);
      // A refused read of the walk: the walk goes on with the next tab, and the log says which
      // tab holds no values of the device.
      if (bWalkRunning && m_bWalkRequestOut) {
        const int nTab = m_nReadAllTab - 1;
        CString text;
        text.Format(L"Error: the device refused the read of tab %d (%s); the next tab is read", nTab + 1,
                    nTab >= 0 && nTab < kMaxTabs ? m_tabInfo[nTab].strTitle.GetString() : L"");
        AddLogLine(text, LogSeverity::Failure);
        StartReadAllTabs();
      } else if (m_nGroupReadTimer != 0) {
        // A refused record read of a tab (geofences, BLE records, zones) ends at once, and the log
        // says it was refused: its watch for silence is over.
        const int nTab = m_nGroupReadTab;
        const BOOL bBle = m_nGroupReadTimer == TIMER_BLE_GROUP_READ;
        EndGroupRead();
        CString text;
        text.Format(L"Error: the device refused the read of tab %d (%s)", nTab + 1,
                    nTab >= 0 && nTab < kMaxTabs ? m_tabInfo[nTab].strTitle.GetString() : L"");
        AddLogLine(text, LogSeverity::Failure);
        const HANDLE event = bBle ? m_hBleReadEvent : m_hGeofenceReadEvent;
        if (event != nullptr) SetEvent(event);
      }
    }
    EnableSettingSendButton(TRUE);
  } else if (line.Find(L"RRE") >= 0) {
    const int code = TextToInt(GetField(line, 3, L';'));
    const ReplyRoute route = RouteOfCode(code);
    const BOOL bAnswer = AnswersAwaitedRead(line);
    // Only the answer to the read under way keeps a group read going.
    if (bAnswer && m_nGroupReadTimer != 0) m_nGroupReadAnswerMs = GetTickCount64();
    const int nWalkTab = m_nReadAllTab - 1;
    // A read reply is taken only as the answer to the read out. The list lines (logged, stored
    // nowhere) and the one answer to a read typed on the command line go their own ways, except while
    // a profile is saved: the file holds only the answers to the save's own reads. Anything else (a
    // late answer, one sent unasked, one for elements not asked, a reply of a typed read's code after
    // its answer came) changes no page, no file and moves no read.
    const bool bTaken = bAnswer || (!m_bTextProfileSaving && (route == ReplyRoute::List || m_session.AnswersTypedRead(line)));
    if (!bAnswer && m_bTextProfileSaving && m_nReqCode >= 0) {
      // The save's read stays out: its answer or its deadline ends it.
      CString text;
      if (code != m_nReqCode) {
        text.Format(L"A read reply of code %02d came while the profile save read code %02d: it is not that read's answer, "
                    L"not used",
                    code, m_nReqCode);
      } else {
        text.Format(L"A read reply of code %02d for elements not asked came while the profile save read it: it is not "
                    L"that read's answer, not used",
                    code);
      }
      AddLogLine(text, TRUE);
    } else if (!bAnswer && bWalkRunning && m_bWalkRequestOut && !m_bTextProfileSaving && m_nReqCode >= 0 && nWalkTab >= 0 &&
        nWalkTab < kMaxTabs) {
      // The walk stays at its tab. Should no answer follow, the give-up says so.
      CString text;
      if (code != m_nReqCode) {
        m_nWalkStrayCode = code;
        text.Format(L"A read reply of code %02d came while tab %d (%s) was read with code %02d: it is not that tab's "
                    L"answer, not used",
                    code, nWalkTab + 1, m_tabInfo[nWalkTab].strTitle, m_nReqCode);
      } else {
        text.Format(L"A read reply of code %02d for elements not asked came while tab %d (%s) was read: it is not that "
                    L"tab's answer, not used",
                    code, nWalkTab + 1, m_tabInfo[nWalkTab].strTitle);
      }
      AddLogLine(text, TRUE);
    } else if (!bTaken) {
      LogUnaskedReply(line, L"A read reply");
    }
    if (bTaken) {
      switch (route) {
        case ReplyRoute::Geofence: ParseGeofenceReadReply(line); break;
        case ReplyRoute::Ble: ParseBleReadReply(line); break;
        case ReplyRoute::Polygon: ParsePolygonReadReply(line); break;
        case ReplyRoute::Record: ParseRecordReadReply(line); break;
        case ReplyRoute::List:
          ParseListReadReply(line);  // logs the line itself
          return;
        case ReplyRoute::Generic: ParseGenericReadReply(line); break;
      }
    }
  } else if (line.Find(L"RPR") >= 0 && line.Find(L"OK") >= 0 &&
             (bOtherWrite || bOtherChange || (m_bTextProfileSaving && !m_awaitedSteps.IsAwaited(DeviceStep::GeofenceWrite) &&
                              !m_awaitedSteps.IsAwaited(DeviceStep::BleWrite)))) {
    // The acknowledgement of another code (a typed command's) is not the answer the write waits for.
    // A profile save writes nothing: an acknowledgement then answers none of its reads, and the
    // lines still to read stay as they are.
    LogUnaskedReply(line, L"An acknowledgement");
  } else if (line.Find(L"RPR") >= 0 && line.Find(L"OK") >= 0) {
    // A page write's acknowledgements are its own (TakeWriteLineAnswer): this one is another's.
    const int nAckTab = m_nCurTab;
    const BOOL bTabValid = nAckTab >= 0 && nAckTab < kMaxTabs;
    const int c = bTabValid ? m_tabInfo[nAckTab].nTabId : -1;
    if (m_session.TextProfileApplying()) {
      StopReplyWatchdog();
      if (m_hReadDoneEvent != nullptr) SetEvent(m_hReadDoneEvent);
      if (m_hCommandAckEvent != nullptr) SetEvent(m_hCommandAckEvent);
    } else if (c == 53) {
      // No zone write is under way (its answers are matched by their own code): nothing to take.
    } else if (c == 50) {
      // The acknowledged record, the oldest written, goes to both tables, once.
      const bool awaited = m_awaitedSteps.IsAwaited(DeviceStep::GeofenceWrite);
      EndAwaitedStep(DeviceStep::GeofenceWrite);
      GEOFENCE_INFO rec;
      if (awaited && HasWindow(m_pGeofenceDlg) && m_pGeofenceDlg->TakePendingRecord(rec)) {
        StoreGeofenceRecord(rec);
        m_pGeofenceDlg->SendMessage(WM_GEOFENCE_RECORD, 0, reinterpret_cast<LPARAM>(&rec));
      }
    } else if (c == 41) {
      const bool awaited = m_awaitedSteps.IsAwaited(DeviceStep::BleWrite);
      EndAwaitedStep(DeviceStep::BleWrite);
      BLE_INFO rec;
      if (awaited && HasWindow(m_pBleDlg) && m_pBleDlg->TakePendingRecord(rec))
        m_pBleDlg->SendMessage(WM_BLE_RECORD, 0, reinterpret_cast<LPARAM>(&rec));
    } else {
      if (bTabValid && m_tabInfo[nAckTab].bAssign == 1 && m_hCommandAckEvent != nullptr) {
        SetEvent(m_hCommandAckEvent);
        StopReplyWatchdog();
      }
      // A command page's line is answered: its write is over.
      if (m_session.Tab().Active() && !TabWriteUnderWay()) m_session.Tab().End();
    }
    // An acknowledgement that comes while the walk reads is none of its reads': the strip stays off.
    if (!bWalkRunning) EnableTabControl(TRUE);
    if (!m_session.Tab().MoreLines()) EnableSettingSendButton(TRUE);
  } else if (line.Find(L"ESN_RD") >= 0) {
    const CString esn = GetField(line, 2, L';');
    const brelvano::DeviceSession::IdentityAnswer identity = m_session.TakeIdentity(esn.IsEmpty());
    if (identity == brelvano::DeviceSession::IdentityAnswer::Read) {
      // The identity read is answered, whatever the answer holds.
      EndAwaitedStep(DeviceStep::Identity);
      if (esn.IsEmpty()) {
        AfxMessageBox(L"NO ESN", MB_OK);
        if (m_bPortOpen) EndSession();
        return;
      }
      // A map reply that follows only sets the map defaults.
      m_defHeader.strI = esn;
      OpenMainXml();
    } else if (identity == brelvano::DeviceSession::IdentityAnswer::Late) {
      // The map reply answered the identity read first and opened the definition: the number that
      // follows it is the unit's all the same, and the definition and its walk stay as they are.
      m_defHeader.strI = esn;
    } else {
      // No identity read is out (a late or repeated answer): the definition is not opened again
      // under the walk, and the unit keeps its number.
      AddLogLine(L"An identity answer came when no identity read was out: not used", TRUE);
    }
  } else if (line.Find(L"RES") >= 0) {
    // It ends no page write and no read of the walk: the strip stays off under them.
    if (!bTabWrite && !bWalkRunning) EnableTabControl(TRUE);
    EnableSettingSendButton(TRUE);
  } else if (line.Find(L"MAP_POS") >= 0) {
    if (CountChar(line, L';') >= 2) {
      m_deviceInfo.strLat = GetField(line, 2, L';');
      m_deviceInfo.strLng = GetField(line, 3, L';');
    }
    if (m_session.TakeIdentityMap()) {
      // The device's number may still follow: it is taken once, as the unit's.
      EndAwaitedStep(DeviceStep::Identity);
      OpenMainXml();
    }
  }
  if (GetSafeHwnd() != nullptr && !m_bTextProfileSaving) AddLogLine(line, bStated ? LogSeverity::Failure : LogSeverity::Normal);
}

BOOL CBrelvanoDlg::TakeWriteLineAnswer(const CString& line) {
  if (m_session.TextProfileApplying() || m_bTextProfileSaving) return FALSE;
  const BOOL bRefusal = IsRefusalReply(line);
  if (m_session.Zone().Active())
    return ApplyZoneAnswer(line, m_session.Zone().Take(line, bRefusal != FALSE, m_session.DeliveryAhead()));
  if (m_nReqCode >= 0) return FALSE;
  return ApplyTabAnswer(m_session.Tab().Take(line, bRefusal != FALSE, m_session.DeliveryAhead()));
}

BOOL CBrelvanoDlg::ApplyTabAnswer(const brelvano::TabAnswer& answer) {
  switch (answer.kind) {
    case brelvano::TabAnswerKind::None:
      return FALSE;
    case brelvano::TabAnswerKind::Refused:
      // A tab write's refusal ends it on the way every refusal takes (the lines not written named).
      return FALSE;
    case brelvano::TabAnswerKind::Said:
      AddLogLine(answer.text, TRUE);
      return TRUE;
    case brelvano::TabAnswerKind::Next:
      // The next line after a pause, under the reply watchdog.
      SetTimer(TIMER_WRITE_NEXT_TAB, kWriteNextMs);
      StartReplyWatchdog(kNumberedRepliesReplyWatchdogMs);
      break;
    case brelvano::TabAnswerKind::Written: {
      // The values sent go to the tab they were sent from, once.
      const int nTab = answer.tab;
      if (nTab >= 0 && nTab < kMaxTabs && m_tabInfo[nTab].bAssign == 1 && m_hCommandAckEvent != nullptr) {
        SetEvent(m_hCommandAckEvent);
        StopReplyWatchdog();
      }
      ApplyListBuffer(nTab, m_listBuffer.size());
      EnableSettingSendButton(TRUE);
      break;
    }
  }
  // An acknowledgement that comes while the walk reads is none of its reads': the strip stays off.
  if (!m_session.WalkRunning()) EnableTabControl(TRUE);
  return TRUE;
}

BOOL CBrelvanoDlg::ApplyZoneAnswer(const CString& line, const brelvano::ZoneAnswer& answer) {
  switch (answer.kind) {
    case brelvano::ZoneAnswerKind::None:
      return FALSE;
    case brelvano::ZoneAnswerKind::Said:
      AddLogLine(answer.text, TRUE);
      return TRUE;
    case brelvano::ZoneAnswerKind::Unasked:
      LogUnaskedReply(line, L"A refusal");
      return TRUE;
    case brelvano::ZoneAnswerKind::Refused:
      m_session.Refused();
      EndZoneLine(L"the device refused it");
      return TRUE;
    case brelvano::ZoneAnswerKind::NextPoints:
      // The next line of the points after a pause; the write stays under way meanwhile.
      StopReplyWatchdog();
      SetTimer(TIMER_WRITE_POINTS, kWriteNextMs);
      StartReplyWatchdog(kNumberedRepliesReplyWatchdogMs);
      return TRUE;
    case brelvano::ZoneAnswerKind::PointsDone:
      if (m_hPolygonReadEvent != nullptr) SetEvent(m_hPolygonReadEvent);
      break;
    case brelvano::ZoneAnswerKind::RecordDone:
      if (HasWindow(m_pSettingDlg)) m_pSettingDlg->SendMessage(WM_POLYGON_LIST_UPDATE, 0, 0);
      break;
  }
  GiveBackAfterZoneLine();
  return TRUE;
}

void CBrelvanoDlg::GiveBackAfterZoneLine() {
  // A page's write sent meanwhile holds the strip, SEND and the reply watchdog: they stay its own
  // until its last line is answered.
  if (TabWriteUnderWay()) return;
  StopReplyWatchdog();
  EnableTabControl(TRUE);
  EnableSettingSendButton(TRUE);
}

BOOL CBrelvanoDlg::TakeRecordLineAnswer(const CString& line) {
  if (m_session.TextProfileApplying() || m_bTextProfileSaving || !m_bUpProtocol) return FALSE;
  if (line.Find(L"RPR") < 0 || line.Find(L"OK") < 0 || IsRefusalReply(line)) return FALSE;
  brelvano::AwaitedStep step;
  const brelvano::WriteLineAnswer answer = m_session.MatchRecordLine(line, false, &step);
  const int code = brelvano::ReplyCode(line);
  CString text;
  switch (answer) {
    case brelvano::WriteLineAnswer::Other: {
      // Another code's acknowledgement (a typed command's) while record lines wait for theirs is
      // none of theirs; with none out, or under a tab or zone write, it goes its own way.
      const bool recordsOut = m_awaitedSteps.IsAwaited(DeviceStep::GeofenceWrite) || m_awaitedSteps.IsAwaited(DeviceStep::BleWrite);
      if (!recordsOut || code < 0 || TabWriteUnderWay() || m_session.Zone().CurrentStep() != brelvano::ZoneWrite::Step::None) return FALSE;
      LogUnaskedReply(line, L"An acknowledgement");
      return TRUE;
    }
    case brelvano::WriteLineAnswer::Repeat:
      if (code >= 0) text.Format(L"An acknowledgement of code %02d came again while a record line waited for its answer: "
                                 L"it is not that line's answer, not used", code);
      else text = L"An acknowledgement naming no code came again while a record line waited for its answer: it is not "
                  L"that line's answer, not used";
      AddLogLine(text, TRUE);
      return TRUE;
    case brelvano::WriteLineAnswer::Refused:
      return FALSE;
    case brelvano::WriteLineAnswer::Acknowledged:
      break;
  }
  // The record sent as the line answered goes to the tables, once.
  EndAwaitedStep(step.step, step.request);
  GEOFENCE_INFO geofence;
  BLE_INFO ble;
  if (step.step == DeviceStep::GeofenceWrite && HasWindow(m_pGeofenceDlg) &&
      m_pGeofenceDlg->DropPendingRecord(step.request, &geofence)) {
    StoreGeofenceRecord(geofence);
    m_pGeofenceDlg->SendMessage(WM_GEOFENCE_RECORD, 0, reinterpret_cast<LPARAM>(&geofence));
  } else if (step.step == DeviceStep::BleWrite && HasWindow(m_pBleDlg) && m_pBleDlg->DropPendingRecord(step.request, &ble)) {
    // The window's table too: a profile saved later holds what the device acknowledged.
    StoreBleRecord(ble);
    m_pBleDlg->SendMessage(WM_BLE_RECORD, 0, reinterpret_cast<LPARAM>(&ble));
  }
  // An acknowledgement that comes while the walk reads is none of its reads': the strip stays off.
  if (!m_session.WalkRunning()) EnableTabControl(TRUE);
  if (!m_session.Tab().MoreLines()) EnableSettingSendButton(TRUE);
  return TRUE;
}

void CBrelvanoDlg::EndZoneLine(const wchar_t* why) {
  if (m_session.Zone().CurrentStep() == brelvano::ZoneWrite::Step::None) return;
  const brelvano::ZoneFailure failure = m_session.Zone().Fail(why);
  KillTimer(TIMER_WRITE_POINTS);
  if (failure.points) {
    // The zone's wait for its points ends: it says the zone was not written and sends no record.
    if (m_hPolygonReadEvent != nullptr) SetEvent(m_hPolygonReadEvent);
    return;
  }
  AddLogLine(failure.text, LogSeverity::Failure);
  if (failure.restore) RestoreZoneBeforeWrite(failure.zone, failure.before);
  if (HasWindow(m_pSettingDlg)) m_pSettingDlg->SendMessage(WM_POLYGON_LIST_UPDATE, 0, 0);
  GiveBackAfterZoneLine();
}

void CBrelvanoDlg::RestoreZoneBeforeWrite(int zone, const POLYGON_INFO& before) {
  if (m_pPolygonTable != nullptr && zone >= 1 && zone <= m_nPolygonMax) m_pPolygonTable[zone - 1] = before;
}

void CBrelvanoDlg::EndRefusedRecordWrite(const brelvano::AwaitedStep& step) {
  EndAwaitedStep(step.step, step.request);
  CString text;
  GEOFENCE_INFO geofence;
  BLE_INFO ble;
  if (step.step == DeviceStep::GeofenceWrite && HasWindow(m_pGeofenceDlg) &&
      m_pGeofenceDlg->DropPendingRecord(step.request, &geofence))
    text.Format(L"Geofence %d", geofence.nId);
  else if (step.step == DeviceStep::BleWrite && HasWindow(m_pBleDlg) && m_pBleDlg->DropPendingRecord(step.request, &ble))
    text.Format(L"BLE record %d", ble.nSlot);
  if (!text.IsEmpty()) AddLogLine(text + L" was not written: the device refused it.", LogSeverity::Failure);
}

void CBrelvanoDlg::LogUnaskedReply(const CString& line, const wchar_t* what) {
  const int code = brelvano::ReplyCode(line);
  const int nWalkTab = m_nReadAllTab - 1;
  const BOOL bWalkRead =
      m_session.WalkRunning() && m_bWalkRequestOut && m_nReqCode >= 0 && nWalkTab >= 0 && nWalkTab < kMaxTabs;
  CString text;
  if (bWalkRead) {
    text.Format(L"%s of code %02d came while tab %d (%s) was read with code %02d: it is not that tab's answer", what, code,
                nWalkTab + 1, m_tabInfo[nWalkTab].strTitle, m_nReqCode);
  } else {
    int nTab = -1;
    for (int t = 0; t < m_nTabCount && t < kMaxTabs && nTab < 0; ++t) {
      if (m_tabInfo[t].nTabId == code) nTab = t;
    }
    if (nTab >= 0) {
      text.Format(L"%s of code %02d (tab %d, %s) came when no read of it was out: not used", what, code, nTab + 1,
                  m_tabInfo[nTab].strTitle);
    } else {
      text.Format(L"%s of code %02d came when no read of it was out: not used", what, code);
    }
  }
  AddLogLine(text, TRUE);
}

void CBrelvanoDlg::ApplyListBuffer(int nTab, size_t count) {
  if (nTab < 0 || nTab >= m_nTabCount || nTab >= kMaxTabs || m_pParamLists == nullptr) return;
  CPtrList& list = m_pParamLists[nTab];
  size_t i = 0;
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr && i < m_listBuffer.size() && i < count; ++i) {
    auto* p = static_cast<PARAM_INFO*>(list.GetNext(pos));
    const LIST_BUFFER_ENTRY& e = m_listBuffer[i];
    if (p == nullptr) continue;
    if ((e.nKind >= 0 && e.nKind <= 3) || (e.nKind >= 9 && e.nKind <= 13)) {
      p->strValue = e.strValue;
    } else if (e.nKind == CTRL_ALERT_ID) {
      p->strValue = e.strValue;
      p->strAlertId = e.strValue2;
    }
  }
}

// ---- Read replies ----

void CBrelvanoDlg::ParseGenericReadReply(CString line) {
  const int nTab = m_nReadAllTab - 1;
  const BOOL bWalkRunning = m_session.WalkRunning();
  const std::vector<Item> items = ReplyItems(line);
  const int n = static_cast<int>(items.size());
  const int code = TextToInt(GetField(line, 3, L';'));
  if (m_bTextProfileSaving) {
    if (n < 1) return;
    for (const Item& item : items) {
      if (item.valid && item.nn >= 0 && item.nn < 300) m_profileListValues[item.nn] = item.value;
      else TRACE(L"generic reply: element %d skipped\n", item.nn);
    }
    SendListReadRequest();
    return;
  }
  // Only the walk asks for generic tabs: an answer to no request of it changes nothing, and the log
  // names the tab it was for.
  if (!bWalkRunning || !m_bWalkRequestOut || nTab < 0 || nTab >= m_nTabCount || nTab >= kMaxTabs ||
      m_pParamLists == nullptr) {
    LogUnaskedReply(line, L"A read reply");
    return;
  }
  // Not the walked tab's answer (another code, or elements not asked): the dispatch has logged it.
  if (!AnswersAwaitedRead(line)) return;
  if (n < 1) {
    // An answer the walk cannot use: one line in the log, and the walk goes on with the next tab.
    CString text;
    text.Format(L"Answer to the read of tab %d not used (no values); the next tab is read", nTab + 1);
    AddLogLine(text, TRUE);
    EndNumberedRead();
    StartReadAllTabs();
    return;
  }
  m_nReqCode = -1;  // answered
  // Each item goes to the parameter of its own element number (of the reply's code).
  CPtrList& list = m_pParamLists[nTab];
  std::map<int, std::pair<PARAM_INFO*, int>> byElement;
  int position = 0;
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr; ++position) {
    auto* p = static_cast<PARAM_INFO*>(list.GetNext(pos));
    if (p != nullptr && p->nTabId == code) byElement.emplace(p->nId, std::make_pair(p, position));
  }
  for (const Item& item : items) {
    const auto found = item.valid ? byElement.find(item.nn) : byElement.end();
    if (found == byElement.end()) {
      TRACE(L"generic reply: code %d element %d matches no parameter of tab %d\n", code, item.nn, nTab);
      continue;
    }
    PARAM_INFO* p = found->second.first;
    if (p->bAssign == 1) {
      // The parameter's bit of the assignment map read before it: bit k is the tab's k-th parameter.
      const int bit = found->second.second;
      int rmapTab = -1;
      for (int t = 0; t < m_nTabCount - 1 && t < kMaxTabs; ++t) {
        if (m_tabInfo[t].strHdr == L"RMAP") {
          rmapTab = t;
          break;
        }
      }
      if (rmapTab > 0) {
        const int mapId = TextToInt(p->strMapId.Mid(2));
        CPtrList& rmap = m_pParamLists[rmapTab];
        for (POSITION q = rmap.GetHeadPosition(); q != nullptr;) {
          const auto* pMap = static_cast<const PARAM_INFO*>(rmap.GetNext(q));
          if (pMap == nullptr || pMap->nId != mapId) continue;
          CString bits = IntToBinaryText(pMap->strValue);
          bits.MakeReverse();
          // A map shorter than the tab reads as 0 for the bits it lacks.
          p->strValue = bit < bits.GetLength() ? CString(bits[bit]) : CString(L"0");
          m_nRmapBit = bit + 1;
          break;
        }
      }
    }
    switch (p->nCtrlType) {
      case CTRL_COMBO:
      case CTRL_EDIT:
      case CTRL_IP:
      case CTRL_CHECK_BOX:
      case CTRL_EDIT_BUTTON:
      case CTRL_EDIT_NUMBER:
        p->strValue = item.value;
        break;
      case CTRL_ALERT_ID:
        p->strValue = item.value.Left(2);
        p->strAlertId = brelvano::AlertNumberFromDevice(item.value.Mid(2), m_deviceInfo.bJsonParam != 0);
        break;
      case CTRL_S_ASSIGN:
      case CTRL_M_ASSIGN:
      case CTRL_L_ASSIGN: {
        const int no = HexTextToLong(item.value);
        p->assign.nNo = no;
        p->assign.bValid = no > 0 ? TRUE : FALSE;
        break;
      }
      default:
        break;
    }
  }
  if (m_bReqMore) {
    --m_nReadAllTab;  // the same tab again, at m_nReqNext
  } else {
    m_nRmapBit = 0;
  }
  StartReadAllTabs();
}

void CBrelvanoDlg::ParseListReadReply(CString line) {
  const std::vector<Item> items = ReplyItems(line);
  if (items.empty()) return;
  const int code = TextToInt(GetField(line, 3, L';'));
  const int base = code == 38 ? 100 : (code == 39 ? 200 : 0);
  if (m_bTextProfileSaving) {
    for (const Item& item : items) {
      if (item.valid && item.nn >= 0 && item.nn < 100) m_profileListValues[base + item.nn] = item.value;
      else TRACE(L"list reply: element %d skipped\n", item.nn);
    }
  } else {
    AddLogLine(line, TRUE);
  }
  if (m_hCommandAckEvent != nullptr) SetEvent(m_hCommandAckEvent);
  // The profile's list read goes on only with the answer of the code it asked for.
  if (m_bTextProfileSaving && AnswersAwaitedRead(line)) {
    m_nReqCode = -1;
    if (m_session.ListReadMore()) SendListReadRequest();
    else if (m_hReadDoneEvent != nullptr) SetEvent(m_hReadDoneEvent);
  }
}

void CBrelvanoDlg::ParseRecordReadReply(CString line) {
  m_session.RearmWatchdog();
  const std::vector<Item> items = ReplyItems(line);
  const BOOL bWalkRunning = m_bWalkActive && !m_bTextProfileSaving && m_bWalkRequestOut;
  if (items.empty()) {
    if (bWalkRunning && AnswersAwaitedRead(line)) {
      EndNumberedRead();
      StartReadAllTabs();
    }
    return;
  }
  const int code = TextToInt(GetField(line, 3, L';'));
  const int base = (code - 45) * 100;
  // A reply of another code than the line asked for moves no read on.
  const bool bAwaited = AnswersAwaitedRead(line) != FALSE;
  if (bAwaited) m_nReqCode = -1;
  if (m_bTextProfileSaving) {
    for (const Item& item : items) {
      if (item.valid && item.nn >= 0 && item.nn < 100 && base >= 0 && base < 500)
        m_profileRecordValues[base + item.nn] = item.value;
      else TRACE(L"record reply: element %d skipped\n", item.nn);
    }
    if (!bAwaited) return;
    if (m_bReqMore) SendRecordReadRequest();
    else if (m_hReadDoneEvent != nullptr) SetEvent(m_hReadDoneEvent);
    return;
  }
  // Within the walk the Gap/Group read goes on like the other record reads.
  if (bWalkRunning && bAwaited) {
    if (m_bReqMore) --m_nReadAllTab;
    StartReadAllTabs();
  }
}

void CBrelvanoDlg::ParseGeofenceReadReply(CString line) {
  const int code = TextToInt(GetField(line, 3, L';'));
  const DefinitionView def = NumberedDefinition();
  for (const Item& item : ReplyItems(line)) {
    if (item.empty) continue;
    GEOFENCE_INFO rec;
    if (!item.valid || !DecodeGeofenceItem(def, code, item.nn, item.value, rec)) {
      TRACE(L"geofence reply: code %d element %d skipped\n", code, item.nn);
      continue;
    }
    if (HasWindow(m_pGeofenceDlg)) m_pGeofenceDlg->StoreRecord(rec);
    StoreGeofenceRecord(rec);
    m_nGeofenceTotal = 0;
  }
  // The answer to a read typed on the command line is kept; it moves no read on.
  if (!AnswersAwaitedRead(line)) return;
  m_nReqCode = -1;
  if (m_deviceInfo.bJsonParam || m_session.ReadAllDone() || !m_bWalkActive) {
    if (m_bReqMore) {
      SendReadRequest(m_nGeofenceTab);
    } else {
      EndGroupRead();
      if (m_hGeofenceReadEvent != nullptr) SetEvent(m_hGeofenceReadEvent);
      if (m_hReadDoneEvent != nullptr) SetEvent(m_hReadDoneEvent);
    }
    return;
  }
  // Within the walk (a late answer to a request the walk gave up on goes no further).
  if (!m_bWalkRequestOut) return;
  if (m_bReqMore) {
    --m_nReadAllTab;
  } else if (m_hGeofenceReadEvent != nullptr) {
    SetEvent(m_hGeofenceReadEvent);
  }
  StartReadAllTabs();
}

void CBrelvanoDlg::ParseBleReadReply(CString line) {
  const DefinitionView def = NumberedDefinition();
  for (const Item& item : ReplyItems(line)) {
    if (item.empty) continue;
    BLE_INFO rec;
    // Element n is slot n + 1, three digits from slot 101 on, as the read asked for it.
    if (!item.valid || item.nn >= g_nBleCount || !DecodeBleItem(def, item.nn, item.value, rec)) {
      TRACE(L"BLE reply: element %d skipped\n", item.nn);
      continue;
    }
    if (HasWindow(m_pBleDlg)) m_pBleDlg->StoreRecord(rec);
    StoreBleRecord(rec);
  }
  if (!AnswersAwaitedRead(line)) return;
  m_nReqCode = -1;
  if (m_deviceInfo.bJsonParam || m_session.ReadAllDone() || !m_bWalkActive) {
    if (m_bReqMore) {
      SendReadRequest(m_nBleTab);
    } else {
      EndGroupRead();
      if (m_hBleReadEvent != nullptr) SetEvent(m_hBleReadEvent);
      if (m_hReadDoneEvent != nullptr) SetEvent(m_hReadDoneEvent);
    }
    return;
  }
  if (!m_bWalkRequestOut) return;
  if (m_bReqMore) {
    --m_nReadAllTab;
  } else if (m_hBleReadEvent != nullptr) {
    SetEvent(m_hBleReadEvent);
  }
  StartReadAllTabs();
}

void CBrelvanoDlg::ParsePolygonReadReply(CString line) {
  const int code = TextToInt(GetField(line, 3, L';'));
  const DefinitionView def = NumberedDefinition();
  const bool points = code >= 60 && code <= 89;
  const BOOL bPointBlocks = HasWindow(m_pSettingDlg) && m_pSettingDlg->m_pPointBlocks != nullptr;
  // The edited zone's points are taken only from the answer to its own read: another zone's points
  // (a late answer, the answer to a typed read) or an answer repeated after the read change nothing.
  const BOOL bOwnPoints = bPointBlocks && AnswersAwaitedRead(line);
  for (const Item& item : ReplyItems(line)) {
    if (item.empty) continue;
    if (!item.valid || item.nn < 0 || item.nn > 99) {
      TRACE(L"zone reply: element %d skipped\n", item.nn);
      continue;
    }
    if (!points) {
      if (m_pPolygonTable == nullptr || item.nn >= m_nPolygonMax) {
        TRACE(L"zone reply: zone %d outside the zone table\n", item.nn + 1);
        continue;
      }
      DecodeZoneItem(def, item.nn, item.value, m_pPolygonTable[item.nn]);
      if (m_pSettingDlg != nullptr) m_pSettingDlg->m_bKeepPolygonList = TRUE;
      continue;
    }
    CString lat;
    CString lng;
    DecodePointValue(item.value, lat, lng);
    if (m_bTextProfileSaving) {
      const int zone = code - 60;
      if (m_pPolygonPointLists != nullptr && zone >= 0 && zone < kPointListZones) {
        m_pPolygonPointLists[zone].strLat[item.nn] = lat;
        m_pPolygonPointLists[zone].strLng[item.nn] = lng;
      }
    } else if (bOwnPoints) {
      const int block = item.nn / kPointsPerBlock;
      if (block >= m_pSettingDlg->m_nPointBlockCount) {
        TRACE(L"point reply: point %d outside the point blocks\n", item.nn);
        continue;
      }
      POLYGON_POINT_BLOCK& b = m_pSettingDlg->m_pPointBlocks[block];
      b.nPolygonIndex = item.nn + 1;
      b.point[item.nn % kPointsPerBlock].strLat = lat;
      b.point[item.nn % kPointsPerBlock].strLng = lng;
    }
  }
  if (!AnswersAwaitedRead(line)) return;
  m_nReqCode = -1;
  if (points) {
    if (m_bTextProfileSaving) {
      if (m_hReadDoneEvent != nullptr) SetEvent(m_hReadDoneEvent);
    } else if (bPointBlocks) {
      if (m_bReqMore) {
        // The next points of the zone being edited (not of another selected row).
        const int zone = m_pSettingDlg->m_nEditZone;
        if (zone >= 1 && zone <= m_nPolygonMax && m_pPolygonTable != nullptr) {
          SendPolygonPointsReadRequest(zone, m_pPolygonTable[zone - 1].nPointCount);
        } else {
          TRACE(L"point reply: no zone being edited, the read ends\n");
          EndNumberedRead();
        }
      } else {
        m_pSettingDlg->SendMessage(WM_POLYGON_LIST_UPDATE, 1, 0);
      }
    }
    return;
  }
  if (m_deviceInfo.bJsonParam || m_session.ReadAllDone() || !m_bWalkActive) {
    if (m_bReqMore) {
      SendReadRequest(m_nPolygonTab);
    } else {
      EndGroupRead();
      if (m_hReadDoneEvent != nullptr) SetEvent(m_hReadDoneEvent);
      if (m_hPolygonReadEvent != nullptr) SetEvent(m_hPolygonReadEvent);
    }
    return;
  }
  if (!m_bWalkRequestOut) return;
  if (m_bReqMore) --m_nReadAllTab;
  StartReadAllTabs();
}
