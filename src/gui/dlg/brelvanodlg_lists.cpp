// The access-point and driver-identifier lists of the main window: the paged access-point list
// (the preset lines of the settings page), the newer driver-identifier list of one line per entry,
// and the older one whose identifiers come in lines that continue each other.
#include "gui/dlg/brelvanodlg.h"
#include "gui/dlg/settingdlg.h"
#include "platform/crt.h"
#include "platform/trace.h"
#include "session/replyfields.h"

BOOL CBrelvanoDlg::ParseApListReply(const CString& strLine) {
  if (m_nTabCount == 0 || m_bUpProtocol) return FALSE;
  if (strLine.Find(L"$PVR;AP;") < 0) return FALSE;
  TRACE(L"%s\n", HideSecrets(strLine));
  // The list answers the access-point read that is out, once: a line that comes after its end
  // (its total, or its time ran out), a repeated list, or one that comes while a later command
  // waits for its answer (a profile save's driver-identifier read) changes nothing.
  if (m_strLastCommand.Find(L"$PVRRAP") < 0) {
    TRACE(L"unasked: %s\n", HideSecrets(strLine));
    return TRUE;
  }
  const wchar_t sep = FramingSeparator();
  const CString keyword = GetField(strLine, 3, sep);
  BOOL result = FALSE;
  BOOL bEnd = FALSE;
  if (!g_bFileMode) {
    if (keyword.Find(L"Req") >= 0) {
      const int n = brelvano::ReplyEntryNumber(GetField(strLine, 4, sep), kMaxApEntries);
      if (n == 0) {
        // A line that names no entry by its number stands for none: left out, and said.
        CString text;
        text.Format(L"The device's access point entry \"%s\" is not a whole number from 1 to %d: the line is left out",
                    GetField(strLine, 4, sep).GetString(), kMaxApEntries);
        AddLogLine(text, LogSeverity::Failure);
      } else if (m_pSettingDlg != nullptr) {
        // The entry as received after "Req;": its number, its values and the carriage return.
        const CString entry = strLine.Mid(strLine.Find(L"Req;") + 4);
        CStringArray& presets = m_pSettingDlg->m_arrPresets;
        // An entry takes its own slot, whatever came before it: entries out of order, or with one
        // missing between them, stay at their numbers (the slots between stay empty), as a write of
        // one entry later finds it. The same entry line again in this read (the device repeated it)
        // is the entry already taken.
        if (n - 1 < presets.GetSize() && presets[n - 1] == entry) TRACE(L"repeated: %s\n", HideSecrets(strLine));
        else presets.SetAtGrow(n - 1, entry);
      }
    } else if (keyword.Find(L"NoData") >= 0) {
      m_nApTotal = 0;
      if (m_hApListReadEvent != nullptr) SetEvent(m_hApListReadEvent);
      KillTimer(TIMER_AP_READ);
      bEnd = TRUE;
    }
  }
  if (keyword.Find(L"Total") >= 0) {
    m_nApTotal = _wtoi(GetField(strLine, 4, L';'));
    if (m_hApListReadEvent != nullptr) SetEvent(m_hApListReadEvent);
    KillTimer(TIMER_AP_READ);
    result = TRUE;
    bEnd = TRUE;
  }
  // The list is whole: the read is answered.
  if (bEnd) EndApListRead();
  return result;
}

void CBrelvanoDlg::EndApListRead() {
  if (m_strLastCommand.Find(L"$PVRRAP") < 0) return;
  m_strLastCommand.Empty();
  m_strCmdHeader.Empty();
  m_strCmdBody.Empty();
}

BOOL CBrelvanoDlg::ParseDriverIdListReply(const CString& strLine) {
  const CString keyword = GetField(strLine, 3, FramingSeparator());
  if (m_nTabCount == 0 || m_bUpProtocol) return FALSE;
  if (strLine.Find(L"$PVR;RDID") >= 0) return TRUE;
  if (strLine.Find(L"$PVR;GDID") < 0) return FALSE;
  if (!m_session.SavingXmlProfile()) return TRUE;
  if (keyword == L"NoData" || keyword == L"Total") {
    TRACE(L"%s\n", strLine);
    if (m_hDriverIdReadEvent != nullptr) SetEvent(m_hDriverIdReadEvent);
    return TRUE;
  }
  // The identifier follows "GDID" and its separator; a line without a carriage return keeps its rest.
  CString id = strLine.Mid(strLine.Find(L"GDID") + 5);
  const int cr = id.Find(L'\r');
  if (cr >= 0) id = id.Left(cr);
  id.Remove(L'\n');
  if (m_nDriverIdCount < 0 || m_nDriverIdCount >= kMaxDriverIds) {
    TRACE(L"driver identifier beyond the %d the table holds: %s not stored\n", kMaxDriverIds, id);
    return TRUE;
  }
  m_arrDriverIds[m_nDriverIdCount] = SafeMakeUpper(id);
  ++m_nDriverIdCount;
  return TRUE;
}

BOOL CBrelvanoDlg::AssembleContinuedReply(const CString& strLine) {
  if (m_nDriverIdCount < 0 || m_nDriverIdCount >= kMaxDriverIds) return TRUE;
  const int fields = CountFields(strLine, L';');
  // The entry left open by a "Continued" line goes on counting its identifiers: every entry holds
  // 20 of them, each followed by ';' until the entry is complete.
  int inEntry = 0;
  {
    const CString& open = m_arrDriverIds[m_nDriverIdCount];
    for (int i = 0; i < open.GetLength(); ++i) inEntry += open[i] == L';' ? 1 : 0;
  }
  for (int i = 5; i <= fields; ++i) {
    const CString field = GetField(strLine, i, L';');
    if (field == L"Continued") return FALSE;
    CString& entry = m_arrDriverIds[m_nDriverIdCount];
    entry += field + L";";
    if (++inEntry == kDriverIdsPerEntry) {
      inEntry = 0;
      entry.Delete(entry.GetLength() - 1);
      if (++m_nDriverIdCount >= kMaxDriverIds) return TRUE;
    }
  }
  CString& last = m_arrDriverIds[m_nDriverIdCount];
  if (!last.IsEmpty() && last[last.GetLength() - 1] == L';') last.Delete(last.GetLength() - 1);
  return TRUE;
}
