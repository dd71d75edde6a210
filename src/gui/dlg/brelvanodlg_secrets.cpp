// CBrelvanoDlg: passwords blanked in what the log, the trace and the console show. The loaded
// definition says where password parameters stand in the lines of the link: the body fields of a
// tab's $-set command, the fields of an access-point entry, the elements of a numbered-set tab.
#include "gui/dlg/brelvanodlg.h"
#include "gui/dlg/commandfields.h"
#include "gui/dlg/secrettext.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

namespace {

// Tabs whose lines carry records by slot number: geofences, zones, BLE records.
bool IsRecordTab(int nType) {
  return nType == TAB_TYPE_GEOFENCE || nType == TAB_TYPE_POLYGON || nType == TAB_TYPE_BLE;
}

}  // namespace

CString CBrelvanoDlg::HideSecrets(const CString& strText) const {
  brelvano::SecretFields where;
  where.separator = FramingSeparator();
  where.replyWord = m_defHeader.strR;
  // The body's place in a command (by the request template) and in an answer that carries it back
  // (by the reply template).
  // A delimiter token puts in the whole delimiter text, whose separators each end a field.
  int perDelimiter = 0;
  for (int i = 0; i < m_defHeader.strD.GetLength(); ++i)
    if (m_defHeader.strD[i] == where.separator) ++perDelimiter;
  brelvano::SecretFields::LineForm command;
  const int skip = brelvano::FormOfTemplate(m_defHeader.strCmd, command, perDelimiter) && command.body ? command.skip : 0;
  std::vector<brelvano::SecretFields::LineForm> answers;
  brelvano::SecretFields::LineForm answer;
  if (brelvano::FormOfTemplate(m_defHeader.strRes, answer, perDelimiter)) answers.push_back(answer);
  const int tabs = m_pParamLists != nullptr ? std::min(m_nTabCount, static_cast<int>(kMaxTabs)) : 0;
  for (int t = 0; t < tabs; ++t) {
    // A page's command, and the answers that carry its body back, count the fields the page writes
    // (a check box writes none); an access-point entry counts every parameter. Each form blanks
    // its own fields only: the field after a password is no password in the other count.
    std::set<int> fields;  // as a page writes them
    std::set<int> entryFields;  // by position
    std::set<int> ids;
    CString firstHeader;
    int position = 0;
    int written = 0;
    for (POSITION pos = m_pParamLists[t].GetHeadPosition(); pos != nullptr;) {
      const auto* p = static_cast<const PARAM_INFO*>(m_pParamLists[t].GetNext(pos));
      if (p == nullptr) continue;
      if (position == 0) firstHeader = p->strHdr;
      ++position;
      if (brelvano::CarriesCommandField(p->nCtrlType)) ++written;
      if (p->nCtrlType != CTRL_PASSWD) continue;
      entryFields.insert(position);
      fields.insert(written);
      ids.insert(p->nId);
    }
    if (fields.empty()) continue;
    if (m_bUpProtocol) {
      // A record tab's lines number its slots, not its columns, and a password column never puts
      // its value into a record: nothing of such a line is a password.
      if (!IsRecordTab(m_tabInfo[t].nType)) where.numbered[m_tabInfo[t].nTabId].insert(ids.begin(), ids.end());
      continue;
    }
    for (const CString& header : {m_tabInfo[t].strHdr, firstHeader}) {
      if (!header.IsEmpty()) where.framed.push_back({header, skip, fields, answers});
    }
    if (m_tabInfo[t].nType == TAB_TYPE_PRESET) where.presetFields.insert(entryFields.begin(), entryFields.end());
  }
  return brelvano::HideSecretsAfter(m_strLineContext, strText, where);
}
