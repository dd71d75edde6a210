// Test helper: the main window against the simulated tracker, with what the tests of the session's
// deadlines share: a small definition, a user's tab pick, and the checks that a step ended with the
// window given back (no wait cursor, a tab strip that takes a click).
#pragma once

#include <string>

#include "devsim/faultswitch.h"
#include "tracker_fixture.h"

namespace sessiontest {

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
