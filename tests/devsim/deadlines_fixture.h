// Test helper: the main window against the simulated tracker, with what the tests of the session's
// deadlines share: a small definition, a user's tab pick, the checks that a step ended with the
// window given back (no wait cursor, a tab strip that takes a click), and the profile save as the
// user starts it on the Profile page.
#pragma once

#include <filesystem>
#include <string>

#include "devsim/faultswitch.h"
#include "devsim/geofencedevice.h"
#include "gui/dlg/settingdlg.h"
#include "resources/settingresource.h"
#include "tracker_fixture.h"

namespace sessiontest {

// Real time for a step's message: the manual clock runs at most ten times as fast.
constexpr int kMessageWaitMs = 40000;

// A JSON definition of two pages, General and Events.
inline const std::string kTwoPageJson =
    "{\"brelvano\":[{\"info\":[{\"S\":\"$T\",\"D\":\";\",\"cmd\":\"SHDC\",\"res\":\"SDRDH\"}]},"
    "{\"General\":[{\"info\":[{\"id\":\"1\",\"hdr\":\"GEN\"}]}]},"
    "{\"Events\":[{\"info\":[{\"id\":\"1\",\"hdr\":\"EVT\"}]}]}]}";

// A geofence of the $-set tracker: number 1, used, with its entry alarm, 300 m round 25.0, 121.5.
inline devsim::SimGeofence HomeGeofence() {
  devsim::SimGeofence home;
  home.id = 1;
  home.used = 1;
  home.in = 1;
  home.latitude = "25.0";
  home.longitude = "121.5";
  home.radius = "300";
  return home;
}

class DeadlinesFixture : public TrackerFixture {
 protected:
  // The simulated tracker is this device (json: it sends a JSON definition; login: it asks for a
  // password; voice: a voice model).
  void Identify(const char* model, const char* version, int json = 0, int login = 0, int voice = 0) {
    devsim::TrackerIdentity id;
    id.model = model;
    id.version = version;
    id.json = json;
    id.login = login;
    id.voice = voice;
    tracker.SetIdentity(id);
  }
  // The pages General and Events served as one file (firmware 150) or as sub-files (firmware 5).
  void ServeTwoPages(bool subFiles) {
    if (subFiles) {
      Identify("VR600", "5");
      server.ServeXmlSubFiles({{"GEN", Definition(Tab("General", "GEN"))}, {"EVT", Definition(Tab("Events", "EVT"))}});
    } else {
      Identify("VR600", "150");
      server.ServeXmlFile(Definition(Tab("General", "GEN") + Tab("Events", "EVT")));
    }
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
  // Save Profile on the Profile page, into the file the user picks. Posted: the save waits for the
  // device inside its click, while the test moves the clock.
  void SaveFromProfilePage() {
    std::filesystem::remove(ProfilePath().ToUtf8());
    SelectTab(TabTitled(L"Profile"));
    CSettingDialog* page = m_dlg->m_pSettingDlg;
    ASSERT_NE(page, nullptr);
    platform::ModalService::Instance().ExpectFileDialog(ProfilePath());
    page->PostMessage(WM_COMMAND, MAKEWPARAM(IDC_SETTING_SAVE_PROFILE, BN_CLICKED),
                      reinterpret_cast<LPARAM>(page->GetDlgItem(IDC_SETTING_SAVE_PROFILE)->GetSafeHwnd()));
  }
  // The file the user saves the profile into.
  CString ProfilePath() const { return m_dlg->m_strModuleDir + L"saved.profile"; }
  // A tab's read is over and its page is the user's.
  bool PageBack(CWnd* page, int addButton) const {
    return page != nullptr && page->GetDlgItem(addButton) != nullptr && page->GetDlgItem(addButton)->IsWindowEnabled() &&
           !m_dlg->m_bBusy && m_dlg->m_tabPages.IsWindowEnabled();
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
