// The ";Res" reply parser of the $-command set: the answer to a framed command (the definition's
// header token, the command's header word, then "Res") is logged, routed to the polygon, geofence
// and driver-identifier parsers, or, for a settings tab, the values that were sent become the
// tab's values (ApplyValuesToTab).
#include <vector>

#include "gui/dlg/brelvanodlg.h"
#include "gui/dlg/brelvanodlg_helpers.h"
#include "gui/dlg/geofencedlg.h"
#include "gui/dlg/settingdlg.h"
#include "platform/trace.h"
#include "session/replyfields.h"
#include "session/unitidanswer.h"

using brelvano::HasWindow;

void CBrelvanoDlg::ClearPendingCommand() { m_session.ClearRequest(); }

BOOL CBrelvanoDlg::ParseInitCircleGeoReply(const CString& line) {
  const wchar_t sep = FramingSeparator();
  BOOL bToken = FALSE;
  const int fields = CountFields(line, sep);
  for (int i = 1; i <= fields && !bToken; ++i) {
    if (!m_defHeader.strR.IsEmpty() && GetField(line, i, sep) == m_defHeader.strR) bToken = TRUE;
  }
  if (!bToken) return FALSE;
  if (GetField(line, 5, sep).Find(L"InitCircleGeo") >= 0 && HasWindow(m_pGeofenceDlg)) m_pGeofenceDlg->ResetRecords();
  return TRUE;
}

BOOL CBrelvanoDlg::ParseSetReply(const CString& line) {
  if (m_bUpProtocol) return FALSE;
  // A page's or a geofence write's answer is taken with the request it answers, as it was
  // composed, whatever was composed since; any other answer with the command composed last.
  brelvano::AwaitedStep answered;
  const bool isAnswer = FindAnsweredWrite(line, &answered) != FALSE;
  if (m_strLastCommand.IsEmpty() && !isAnswer) return FALSE;
  if (line.Find(L"$PVRRGEO\r") >= 0) return FALSE;
  if (m_polygonWrite.IsActive() && line.Find(m_defHeader.strS + L"PLG;Res") >= 0) {
    // The acknowledgement of the zone write under way, whatever page is shown now: the write owns
    // its zone and its packets until it ends.
    AddLogLine(line, TRUE);
    ParsePolygonWriteReply(line);
    return TRUE;
  }
  const CString cmdHeader = isAnswer ? answered.sent.header : m_strCmdHeader;
  const CString cmdBody = isAnswer ? answered.sent.body : m_strCmdBody;
  const int cmdTab = isAnswer ? SentRequestTab(answered.sent) : m_session.CommandTab();
  CString header = cmdHeader;
  CString lowerHeader = cmdHeader;
  lowerHeader.MakeLower();
  // Every line holds the empty header word: a command without one (the unit identifier's) takes
  // its own answer only.
  const bool unitIdAnswer = header.IsEmpty() && brelvano::UnitIdAnswerField(line, m_strLastCommand, FramingSeparator()) > 0;
  if (header.IsEmpty() ? !unitIdAnswer : line.Find(header) < 0 && line.Find(lowerHeader) < 0) {
    // An answer to no pending command.
    if (IsAcknowledgement(line)) {
      AddLogLine(line, TRUE);
      ClearPendingCommand();
    }
    return FALSE;
  }
  if (cmdTab < 0 || cmdTab >= kMaxTabs) return FALSE;
  const CString& s = m_defHeader.strS;
  if ((m_tabInfo[cmdTab].nType == TAB_TYPE_POLYGON || m_session.ProfileReading()) && line.Find(s + L"PLG;Res") >= 0) {
    // A zone write's acknowledgement, refusals included: they end the write.
    AddLogLine(line, TRUE);
    ParsePolygonWriteReply(line);
    return TRUE;
  }
  CString lower = line;
  lower.MakeLower();
  const bool polygonTab = m_tabInfo[cmdTab].nType == TAB_TYPE_POLYGON;
  if (!polygonTab && m_session.ProfileReading() && line.Find(s + L"PLC;Res") >= 0 &&
      brelvano::IsSetRefusal(line, CString(), FramingSeparator())) {
    // A zone the device cannot give during a profile read: the read waits no longer for it. The
    // line is logged as a failure.
    if (m_hPolygonReadEvent != nullptr) SetEvent(m_hPolygonReadEvent);
    return LogRefusedSetAnswer(line);
  }
  // The refusal words are looked for outside the values the answer echoes: a value sent (an APN
  // "unlocked.net", a geofence "Clocktower") is the device's data, not its verdict.
  if (brelvano::IsSetRefusal(line, cmdBody, FramingSeparator())) {
    // The zone list the Polygon tab waits for is refused: its read ends and the tab strip comes back.
    const brelvano::AwaitedStep* zoneList = m_awaitedSteps.Find(DeviceStep::ZoneList);
    if (zoneList != nullptr && line.Find(s + L"PLC") >= 0)
      EndZoneListRead(L"Error: the device refused " + zoneList->request);
    if (isAnswer && answered.step == DeviceStep::GeofenceWrite) {
      // The geofence line is answered: the log says which geofence the device kept as it was.
      AddLogLine(line, LogSeverity::Failure);
      ApplyDeviceRefusal();
      ParseCircleGeofenceReply(line, TRUE);
      return TRUE;
    }
    // A page's command is answered; a typed command's refusal answers no page's command.
    if (isAnswer) EndAwaitedStep(answered.step, answered.request);
    else if (!m_session.AnswersTypedCommand(line, FramingSeparator())) EndAwaitedStep(DeviceStep::PageWrite, m_strLastCommand);
    return LogRefusedSetAnswer(line);
  }
  const CString upper = SafeMakeUpper(line);
  const bool geofenceLine = upper.Find(L"CGF") >= 0;
  if (!(upper.Find(L"$PVR") >= 0 && geofenceLine) && !m_session.ProfileReading() && !(geofenceLine && m_bProfilePage))
    AddLogLine(line, TRUE);

  if (m_bPlsReplyPending && line.Find(s + L"PLS;Res") >= 0) {
    ParsePolygonSettingsReply(line);
    m_bPlsReplyPending = FALSE;
  }

  const bool driverIdLine = m_tabInfo[cmdTab].nType != TAB_TYPE_POLYGON && line.Find(L"HGD;Res") >= 0;
  if (driverIdLine && (m_session.ProfileReading() || m_session.SavingXmlProfile())) {
    // The older driver-identifier list: its lines continue each other until the list is complete.
    if (line.Find(L"NoData") >= 0) {
      if (m_hDriverIdReadEvent != nullptr) SetEvent(m_hDriverIdReadEvent);
    } else if (!m_session.SavingXmlProfile()) {
      TRACE(L"driver identifier reply outside a profile save: %s\n", line);
    } else if (AssembleContinuedReply(line)) {
      m_nDriverIdCount = 0;
      if (m_hDriverIdReadEvent != nullptr) SetEvent(m_hDriverIdReadEvent);
    }
    return TRUE;
  }
  if (m_tabInfo[cmdTab].nType == TAB_TYPE_POLYGON || m_session.ProfileReading()) {
    if (line.Find(s + L"PLC;Res") >= 0) {
      RoutePolygonReply(line);
    } else if (line.Find(s + L"PLS;Res") >= 0) {
      if (m_tabInfo[cmdTab].nType != TAB_TYPE_POLYGON && line.Find(L"-Error") >= 0) return FALSE;
    } else {
      m_session.ZoneListReadEnds();
    }
    return TRUE;
  }

  m_session.ZoneListReadEnds();
  if (unitIdAnswer) {
    // An answer naming another identifier than the one sent confirms nothing: the identifier stays
    // and the command still waits for its own answer.
    if (brelvano::SetUnitIdAnswerNamesAnother(line, m_strLastCommand, FramingSeparator())) {
      AddLogLine(L"The device's answer names another unit identifier than the one sent (" +
                     brelvano::SetUnitIdRequestValue(m_strLastCommand) + L"): not used",
                 LogSeverity::Failure);
      return TRUE;
    }
    // The unit identifier's page command is answered once: the same answer again is a repeat.
    if (!m_session.TakeComposedAnswer(m_nModelGeneration)) {
      AddLogLine(L"The unit identifier's answer came again: not used", TRUE);
      return TRUE;
    }
    const CString id = brelvano::SetUnitIdAnswerValue(line, m_strLastCommand, FramingSeparator());
    if (!id.IsEmpty()) m_defHeader.strI = id;
    EndAwaitedStep(DeviceStep::PageWrite, m_strLastCommand);
  } else if (IsCircleGeofenceReply(line)) {
    ParseCircleGeofenceReply(line);
  } else if (isAnswer && answered.step == DeviceStep::PageWrite) {
    // A page's SEND: the values it carried, applied to the tab it was composed for, whatever was
    // sent or shown since.
    if (answered.sent.hasFields) ApplyFieldsToTab(answered.sent.fields, cmdTab, cmdHeader);
    else ApplyValuesToTab(cmdBody, cmdTab, cmdHeader);
    EndAwaitedStep(DeviceStep::PageWrite, answered.request);
    // The command out was this write: its acknowledgement is taken.
    m_session.WriteAcknowledged(answered.sent);
  } else if (IsFramedAnswer(line, m_strCmdHeader) && !m_session.AnswersTypedCommand(line, FramingSeparator()) &&
             brelvano::ContradictsSetBody(line, m_strCmdBody, FramingSeparator())) {
    // The device echoes values other than the command's: it acknowledges another command, not this
    // one (a late or repeated answer), and changes no value.
    AddLogLine(L"An answer echoing other values than the command sent came: not used", TRUE);
  } else if (IsFramedAnswer(line, m_strCmdHeader) && TakesComposedAnswer(line)) {
    // The page's field list, when the command pending is the one it was composed for: applied to
    // the tab it was composed for (found by its header), whatever page the user chose meanwhile.
    if (const brelvano::CommandFields* fields = m_session.FieldsOfRequest()) {
      const int fieldsTab = m_session.Request().fieldsTab;
      const int tab = fieldsTab >= 0 && fieldsTab < kMaxTabs ? m_session.FieldsTab(m_tabInfo[fieldsTab].strHdr) : -1;
      ApplyFieldsToTab(*fields, tab >= 0 ? tab : ProfileLineTab(m_strCmdHeader), m_strCmdHeader);
    } else {
      // A framed command composed without a field list: its values belong to the tab of its header
      // word, not to the page shown; a header no tab has changes no page.
      const int tab = m_session.CommandTab();
      ApplyValuesToTab(m_strCmdBody, tab >= 0 && tab < kMaxTabs && m_tabInfo[tab].strHdr == m_strCmdHeader
                                         ? tab
                                         : ProfileLineTab(m_strCmdHeader),
                       m_strCmdHeader);
    }
    EndAwaitedStep(DeviceStep::PageWrite, m_strLastCommand);
  }
  if (cmdHeader == L"APS" && IsFramedAnswer(line, cmdHeader) && HasWindow(m_pSettingDlg)) {
    // The acknowledged entry (its number, then its values, as the list read stores it) replaces
    // the entry of its slot, or follows the last one: the entry the device echoes after "Res;" and
    // two fields, when it is the slot sent, else the entry sent.
    const int slot = brelvano::ReplyEntryNumber(GetField(cmdBody, 1, L';'), kMaxApEntries);
    const int at = line.Find(L"Res;");
    CString text = at >= 0 ? GetFieldsFrom(line.Mid(at + 4), 3, L';') : CString();
    // An echo whose entry number is no whole number names no entry: the entry sent stands.
    const CString echoed = GetField(text, 1, L';');
    if (!text.IsEmpty() && brelvano::ReplyEntryNumber(echoed, kMaxApEntries) == 0)
      AddLogLine(L"The device's access point entry \"" + echoed +
                     L"\" is not a whole number: the entry sent is kept",
                 LogSeverity::Failure);
    if (text.IsEmpty() || brelvano::ReplyEntryNumber(echoed, kMaxApEntries) != slot) text = cmdBody;
    if (slot >= 1) {
      text += L"\r";
      CStringArray& presets = m_pSettingDlg->m_arrPresets;
      // A slot past the last one held (a session opened from a file reads none) takes its own
      // place; the slots between stay empty.
      if (slot <= kMaxApEntries) presets.SetAtGrow(slot - 1, text);
    }
  }
  if (ParseInitCircleGeoReply(line)) ClearPendingCommand();
  return TRUE;
}

BOOL CBrelvanoDlg::LogRefusedSetAnswer(const CString& line) {
  AddLogLine(line, LogSeverity::Failure);
  ApplyDeviceRefusal();
  // A refused measurement request ends its chain as its answer does.
  ParseGetReply(line);
  return TRUE;
}

BOOL CBrelvanoDlg::TakesComposedAnswer(const CString& line) {
  // A typed command's answer is that command's, unless it echoes the composed values as well.
  const wchar_t sep = FramingSeparator();
  if (m_session.AnswersTypedCommand(line, sep) && !brelvano::EchoesSetBody(line, m_strCmdBody, sep)) return FALSE;
  // Once, in the model the command was composed in.
  return m_session.TakeComposedAnswer(m_nModelGeneration) ? TRUE : FALSE;
}

void CBrelvanoDlg::ApplyValuesToTab(const CString& values, int nTab, const CString& strHeader) {
  if (nTab < 0 || nTab >= m_nTabCount || nTab >= kMaxTabs || m_pParamLists == nullptr) return;
  // Field k of the body is the k-th parameter that carries a field, as the page composed it.
  std::vector<const PARAM_INFO*> params;
  for (POSITION pos = m_pParamLists[nTab].GetHeadPosition(); pos != nullptr;)
    params.push_back(static_cast<const PARAM_INFO*>(m_pParamLists[nTab].GetNext(pos)));
  const std::vector<int> positions = brelvano::CommandFieldPositions(params);
  const wchar_t sep = FramingSeparator();
  const int count = values.IsEmpty() ? 0 : CountFields(values, sep);
  brelvano::CommandFields fields;
  for (int k = 0; k < count && k < static_cast<int>(positions.size()); ++k)
    fields.push_back(brelvano::CommandField{positions[static_cast<size_t>(k)], GetField(values, k + 1, sep)});
  ApplyFieldsToTab(fields, nTab, strHeader);
}

void CBrelvanoDlg::ApplyFieldsToTab(const brelvano::CommandFields& fields, int nTab, const CString& strHeader) {
  if (nTab < 0 || nTab >= m_nTabCount || nTab >= kMaxTabs || m_pParamLists == nullptr) return;
  int idx = -1;
  CPtrList& list = m_pParamLists[nTab];
  for (const brelvano::CommandField& field : fields) {
    // A parameter with no field sent keeps its value.
    const POSITION at = field.position >= 0 ? list.FindIndex(field.position) : nullptr;
    auto* p = at != nullptr ? static_cast<PARAM_INFO*>(list.GetAt(at)) : nullptr;
    if (p == nullptr) continue;
    const CString& v = field.value;
    switch (p->nCtrlType) {
      case CTRL_COMBO: {
        // A letter form by the definition's own name of the parameter, else the field's number.
        idx = brelvano::ComboFieldValue(*p, v, m_defHeader.strS, brelvano::LetterFormNamesOf(m_language));
        if (strHeader == m_geoGroup.strHdr || strHeader == m_bleGroup.strHdr) break;
        // A value that is no option's field nor number (the device's own, sent back as it came: a
        // word, a number none of the options has, no value) stays as it came: it is not read as the
        // first option.
        const bool number = !v.IsEmpty() && v.SpanIncluding(L"-0123456789") == v;
        bool known = false;
        for (int o = 0; !known && o < p->nOptions && p->pOptions != nullptr; ++o)
          known = (number && p->pOptions[o].nValue == idx) ||
                  brelvano::ComboField(*p, o, m_defHeader.strS, brelvano::LetterFormNamesOf(m_language)) == v;
        if (!known) {
          p->strValue = v;
          break;
        }
        for (int o = 0; o < p->nOptions && p->pOptions != nullptr; ++o) {
          if (p->pOptions[o].nValue == idx) p->strValue = OptionOwnText(p->pOptions[o]);
        }
        break;
      }
      case CTRL_EDIT:
      case CTRL_PASSWD:
      case CTRL_IP:
      case CTRL_EDIT_NUMBER:
        p->strValue = v;
        break;
      default:
        break;
    }
  }
}
