// Test helper: the main window against the simulated tracker, with what the tests of the session's
// deadlines share: a small definition, a user's tab pick, and the checks that a step ended with the
// window given back (no wait cursor, a tab strip that takes a click).
#pragma once

#include <string>

#include "devsim/faultswitch.h"
#include "tracker_fixture.h"

namespace sessiontest {

inline std::string Tab(const std::string& title, const std::string& hdr, const std::string& type = "1") {
  return "<grp id=\"" + type + "\" title=\"" + title + "\" hdr=\"" + hdr + "\">\r\n<item fid=\"" + title +
         " value\" type=\"edit\" ID=\"1\" max=\"8\" curr=\"x\"/>\r\n</grp>\r\n";
}

inline std::string Definition(const std::string& tabs) {
  return "<brelvano S=\"$T\" D=\";\" cmd=\"SHDC\" res=\"SDRDH\">\r\n" + tabs + "</brelvano>\r\n";
}

// Real time for a step's message: the manual clock runs at most ten times as fast.
constexpr int kMessageWaitMs = 40000;

class DeadlinesFixture : public TrackerFixture {
 protected:
  void SetUp() override {
    TrackerFixture::SetUp();
    if (HasFatalFailure()) return;
    // The program's own reply waits poll in short sleeps: paced like Drive, so that a device slowed
    // by a busy machine still answers within the program's time-outs.
    m_clock->SetOwnerSleepPace(kDrivePace);
  }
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
  std::string LogText() const {
    std::string text;
    for (const CString& line : LogLines()) text += line.ToUtf8() + "\n";
    return text;
  }
  bool BoxShown(const wchar_t* text) const {
    for (const CString& shown : MessageTexts())
      if (shown == text) return true;
    return false;
  }
  // The window is the user's: no wait cursor, a tab strip that takes a click.
  void ExpectUsable() {
    EXPECT_FALSE(m_dlg->m_bBusy) << "no wait cursor";
    EXPECT_TRUE(m_dlg->m_tabPages.IsWindowEnabled()) << "the tab strip takes a click";
  }
  int ReadyCommands() const {
    int n = 0;
    for (const std::string& line : sim.ReceivedLines()) n += line.find("$PVRRdy") != std::string::npos ? 1 : 0;
    return n;
  }
  // The password prompt of a device that asks for one, answered.
  static void ExpectPassword() {
    platform::ModalService::Instance().ExpectDialog(
        [](CDialog& d) {
          d.SetDlgItemText(1065, L"1234");
          d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
          return IDCANCEL;  // not reached: the OK handler ends the prompt
        },
        146);
  }

  devsim::FaultSwitch faults{sim};
};

}  // namespace sessiontest
