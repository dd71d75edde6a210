// Page and record writes of the main window: the settings page's command texts and the framed
// command bodies the pages and reply parsers hand over.
#include "gui/dlg/brelvanodlg.h"

#include "platform/trace.h"

void CBrelvanoDlg::QueueTabCommand(const CString& strText) {
  m_strLastCommand = PrefixFramedCommand(BuildTabCommand(strText, m_session.CommandTab()));
  QueueCommand(m_strLastCommand, FALSE);
}

LRESULT CBrelvanoDlg::OnSendTabCommand(WPARAM wParam, LPARAM lParam) {
  const CString* pText = reinterpret_cast<const CString*>(lParam);
  if (pText == nullptr) {
    TRACE(L"OnSendTabCommand: no command text\n");
    return 0;
  }
  if (m_bUpProtocol) {
    m_strLastCommand = *pText;
    QueueCommand(m_strLastCommand, TRUE);
  } else {
    QueueTabCommand(*pText);
    // A page's command carries its field list: the acknowledgement is applied by it.
    const auto* pFields = reinterpret_cast<const brelvano::CommandFields*>(wParam);
    const int tab = m_session.CommandTab();
    m_session.ComposedFromFields(pFields != nullptr ? *pFields : brelvano::CommandFields(), tab,
                                 tab >= 0 && tab < kMaxTabs ? m_tabInfo[tab].strHdr : CString());
    // A page's SEND: without the device's acknowledgement in time the user is told that the
    // values were not taken.
    if (pFields != nullptr) {
      brelvano::SentRequest sent = ComposedRequest();
      sent.hasFields = true;
      sent.fields = *pFields;
      AwaitDeviceStep(DeviceStep::PageWrite, m_strLastCommand, sent);
    }
  }
  return 0;
}

LRESULT CBrelvanoDlg::OnSendFramedCommand(WPARAM, LPARAM lParam) {
  const CString* pText = reinterpret_cast<const CString*>(lParam);
  if (pText == nullptr) {
    TRACE(L"OnSendFramedCommand: no command body\n");
    return 0;
  }
  QueueTabCommand(*pText);
  return 0;
}
