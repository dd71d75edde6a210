// Test helper: the main window against the simulated tracker that sends its definition (the
// session fixture with the tracker persona and the definition server), in a folder that is the
// program's own and holds its Document folder.
#pragma once

#include <string>
#include <vector>

#include "devsim/definitionserver.h"
#include "devsim/trackerdevice.h"
#include "platform/files.h"
#include "session_fixture.h"

namespace sessiontest {

// A definition page of one edit field, and a $-set definition of such pages.
inline std::string Tab(const std::string& title, const std::string& hdr, const std::string& type = "1") {
  return "<grp id=\"" + type + "\" title=\"" + title + "\" hdr=\"" + hdr + "\">\r\n<item fid=\"" + title +
         " value\" type=\"edit\" ID=\"1\" max=\"8\" curr=\"x\"/>\r\n</grp>\r\n";
}

inline std::string Definition(const std::string& tabs) {
  return "<brelvano S=\"$T\" D=\";\" cmd=\"SHDC\" res=\"SDRDH\">\r\n" + tabs + "</brelvano>\r\n";
}

class TrackerFixture : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    if (HasFatalFailure()) return;
    const CString folder = platform::GetCurrentFolder() + L"/";
    m_dlg->m_strModuleDir = folder;
    m_dlg->m_strDocumentDir = folder + L"Document/";
    ASSERT_TRUE(platform::CreateFolder(folder + L"Document"));
  }
  void TearDown() override {
    if (m_dlg != nullptr && m_dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);
    SessionFixture::TearDown();
  }

  // Connects a tracker of this model and firmware (json: it sends a JSON definition).
  void ConnectAs(const std::string& model, const std::string& version, int json = 0) {
    devsim::TrackerIdentity id;
    id.model = model;
    id.version = version;
    id.json = json;
    tracker.SetIdentity(id);
    Connect();
  }
  // The definition requests the server received that start with the prefix.
  std::vector<std::string> RequestsLike(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& r : server.Requests())
      if (r.compare(0, prefix.size(), prefix) == 0) out.push_back(r);
    return out;
  }
  std::vector<CString> MessageTexts() const {
    std::vector<CString> out;
    for (const platform::ModalRecord& r : platform::ModalService::Instance().Records())
      if (r.kind == platform::ModalKind::MessageBox) out.push_back(r.text);
    return out;
  }
  // The tab of this title, or -1.
  int TabTitled(const CString& title) const {
    for (int i = 0; i < m_dlg->m_tabPages.GetItemCount(); ++i)
      if (m_dlg->m_tabInfo[i].strTitle == title) return i;
    return -1;
  }
  // Picks a tab in the tab strip as the user does.
  void SelectTab(int tab) {
    m_dlg->m_tabPages.SetCurSel(tab);
    NMHDR notify{m_dlg->m_tabPages.GetSafeHwnd(), IDC_TAB_PAGES, TCN_SELCHANGE};
    m_dlg->SendMessage(WM_NOTIFY, IDC_TAB_PAGES, reinterpret_cast<LPARAM>(&notify));
  }
  // The log as one text (for a failure's message).
  std::string LogText() const {
    std::string text;
    for (const CString& line : LogLines()) text += line.ToUtf8() + "\n";
    return text;
  }
  // The definition is loaded with at least this many tabs and its first page.
  bool Loaded(int tabs) const { return m_dlg->m_pSettingDlg != nullptr && m_dlg->m_tabPages.GetItemCount() >= tabs; }

  devsim::TrackerDevice tracker{sim};
  devsim::DefinitionServer server{sim, tracker};
};

}  // namespace sessiontest
