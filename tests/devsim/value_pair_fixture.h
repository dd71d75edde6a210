// Test helper: the main window against two simulated trackers of one command set (the numbered
// set: VR600, firmware 7, the Document folder's definition; or the $-command set: VR835, firmware
// 32, voice, the module folder's definition), for values that go from the first device through a
// reader and a writer of the program into the second. It shows a tab by its header, types or
// chooses a parameter's value as the user does, and saves and changes profiles of either kind.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../gui/dlg/mainwindow_fixture.h"
#include "devsim/devsim.h"
#include "devsim/geofencedevice.h"
#include "devsim/numbereddevice.h"
#include "devsim/recordstore.h"
#include "devsim/setcommanddevice.h"
#include "devsim/trackerdevice.h"
#include "gui/dlg/settingdlg.h"
#include "platform/files.h"
#include "platform/pumpwait.h"
#include "session_fixture.h"

namespace valuepair {

inline constexpr DWORD kTimeoutMs = 20000;

enum class CommandSet { Numbered, Dollar };

// A simulated tracker of one command set; only the parts of its set are made.
struct Device {
  devsim::DeviceSimulator sim;
  devsim::TrackerDevice tracker{sim};
  // The numbered set's value table.
  std::unique_ptr<devsim::NumberedDevice> numbered;
  // The $-command set's lists, made before its configuration, which would take the list writes as
  // settings.
  std::unique_ptr<devsim::RecordStore> lists;
  std::unique_ptr<devsim::SetCommandDevice> config;
  // Lists the device's geofences when a test makes it, after the configuration, which takes the
  // geofence writes.
  std::unique_ptr<devsim::GeofenceDevice> geofences;

  void Prepare(CommandSet set) {
    devsim::TrackerIdentity id;
    if (set == CommandSet::Numbered) {
      numbered = std::make_unique<devsim::NumberedDevice>(sim);
      id.model = "VR600";
      id.version = "7";
      tracker.SetIdentity(id);
      tracker.SetUpProtocol(true);
    } else {
      lists = std::make_unique<devsim::RecordStore>(sim);
      config = std::make_unique<devsim::SetCommandDevice>(sim, "$T", "Res");
      id.model = "VR835";
      id.version = "32";
      id.voice = 1;
      tracker.SetIdentity(id);
    }
  }
};

class ValuePairFixture : public testsupport::MainWindowFixture {
 protected:
  // The set of both devices: a fixture of the $-command set sets it in its constructor.
  CommandSet m_set = CommandSet::Numbered;

  void SetUp() override {
    MainWindowFixture::SetUp();
    // The program's timers run on a clock that moves as the program waits (paced as a session
    // test's Drive paces it), and only once both devices have answered every line they were sent
    // and the program has taken what they wrote: a session's pauses and a silent device's time-outs
    // run out in the program's time without being waited for, and a device a busy machine holds
    // back (or one that answers slowly) is never late on the program's deadlines for it.
    m_clock = std::make_unique<platform::ManualClock>(1000);
    platform::SetClock(m_clock.get());
    m_settle = m_clock->Subscribe([this] {
      testutil::WaitUntil([this] { return Settled(); }, sessiontest::kSettleMs);
    });
    if (m_set == CommandSet::Numbered) TolerateMissingAssignCsv();
    for (Device* d : {&first, &second}) {
      d->Prepare(m_set);
      ASSERT_TRUE(d->sim.Start()) << d->sim.LastError();
    }
    path = platform::GetCurrentFolder() + L"/saved.profile";
  }
  void TearDown() override {
    if (dlg != nullptr && dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);
    m_dlg.reset();
    first.sim.Stop();
    second.sim.Stop();
    if (m_clock) m_clock->Unsubscribe(m_settle);
    MainWindowFixture::TearDown();
    platform::SetClock(nullptr);
    m_clock.reset();
  }
  // Both devices have answered what they were sent, and the program has taken what the device of
  // its open port wrote.
  bool Settled() const {
    if (!first.sim.Settled() || !second.sim.Settled()) return false;
    CBrelvanoDlg* window = m_dlg.get();
    if (window == nullptr || !window->m_bPortOpen) return true;
    for (const Device* d : {&first, &second})
      if (window->m_strComPort == CString::FromUtf8(d->sim.PortName()))
        return sessiontest::ProgramCaughtUp(window, d->sim);
    return true;
  }
  // A new main window in the language; for the $-command set it looks for its definitions under
  // the test's folder.
  void Reopen(DWORD language) {
    if (dlg != nullptr && dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);
    m_dlg.reset();
    dlg = Open(language);
    ASSERT_NE(dlg, nullptr);
    if (m_set == CommandSet::Dollar) {
      dlg->m_strModuleDir = platform::GetCurrentFolder() + L"/";
      ASSERT_TRUE(platform::CreateFolder(dlg->m_strModuleDir + L"Language XML") ||
                  platform::FileExists(dlg->m_strModuleDir + L"Language XML"));
    }
  }
  // The $-command set's definition of the devices, in the interface's language file name.
  void WriteDollarDefinition(const std::string& text, const wchar_t* language = L"Eng") {
    ASSERT_TRUE(platform::WriteWholeFile(
        dlg->m_strModuleDir + L"Language XML/BrelvanoParam_VR835_AB_32_Voice_" + CString(language) + L".xml", text.c_str()));
  }
  void Click(int id) {
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(dlg->GetDlgItem(id)->GetSafeHwnd()));
  }
  // Connects to a device and waits until the session has read what it reads on its own: every
  // tab in the numbered set, the first page in the $-command set.
  void ConnectTo(Device& d) {
    if (dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);
    ASSERT_TRUE(ConnectToPort(dlg, CString::FromUtf8(d.sim.PortName()))) << "the device's port is listed";
    ASSERT_TRUE(dlg->m_bPortOpen);
    if (m_set == CommandSet::Numbered) {
      ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_session.ReadAllDone() && dlg->m_nTabCount > 0; }, kTimeoutMs));
    } else {
      // The first page is made in one go: a control of any of its parameters shows it made.
      ASSERT_TRUE(platform::PumpUntil([&] {
        for (int i = 0; Shown(i) != nullptr; ++i)
          if (Shown(i)->pValueWnd != nullptr) return true;
        return false;
      }, kTimeoutMs));
      ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_session.DefinitionAwaited() && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
    }
  }
  std::string FileText() {
    std::string bytes;
    EXPECT_TRUE(platform::ReadWholeFile(path, bytes));
    return bytes;
  }
  // Parameter position of tab nTab in the model.
  PARAM_INFO* Param(int nTab, int position) {
    return static_cast<PARAM_INFO*>(dlg->m_pParamLists[nTab].GetAt(dlg->m_pParamLists[nTab].FindIndex(position)));
  }
  // Parameter i of the page shown, or null.
  PARAM_INFO* Shown(int i) const {
    CSettingDialog* page = dlg->m_pSettingDlg;
    if (page == nullptr || page->m_pParamList == nullptr || page->m_pParamList->GetCount() <= i) return nullptr;
    return static_cast<PARAM_INFO*>(page->m_pParamList->GetAt(page->m_pParamList->FindIndex(i)));
  }
  bool LogHas(const CString& text) const {
    for (int i = 0; i < dlg->m_listLog.GetCount(); ++i)
      if (dlg->m_listLog.GetText(i).Find(text) >= 0) return true;
    return false;
  }
  // The tab of this header, or -1.
  int TabOf(const wchar_t* hdr) const {
    for (int t = 0; t < dlg->m_nTabCount; ++t)
      if (dlg->m_tabInfo[t].strHdr == hdr) return t;
    return -1;
  }
  // Shows the tab of this header as the user picks it; its page's controls are made then.
  CSettingDialog* Show(const wchar_t* hdr) {
    const int tab = TabOf(hdr);
    EXPECT_GE(tab, 0) << CString(hdr).ToUtf8();
    if (tab < 0) return nullptr;
    dlg->m_tabPages.SetCurSel(tab);
    LRESULT result = 0;
    dlg->OnTabSelChange(nullptr, &result);
    EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_pSettingDlg != nullptr && Param(tab, 0)->pValueWnd != nullptr; }, kTimeoutMs));
    return dlg->m_pSettingDlg;
  }
  // Gives a parameter's control of the page shown a value as the user does: a combo's entry (a
  // check box's state: 1 ticked) or, when text is given, a typed text.
  void Enter(PARAM_INFO* param, int entry, const wchar_t* text) {
    ASSERT_NE(param, nullptr);
    CWnd* control = param->pValueWnd;
    ASSERT_NE(control, nullptr) << CString(param->strName).ToUtf8();
    if (auto* combo = dynamic_cast<CComboBox*>(control)) {
      combo->SetCurSel(entry);
      dlg->m_pSettingDlg->SendMessage(WM_COMMAND, MAKEWPARAM(combo->GetDlgCtrlID(), CBN_SELCHANGE),
                                      reinterpret_cast<LPARAM>(combo->GetSafeHwnd()));
    } else if (auto* check = dynamic_cast<CButton*>(control); check != nullptr && text == nullptr) {
      check->SetCheck(entry == 1 ? BST_CHECKED : BST_UNCHECKED);
    } else {
      control->SetWindowText(text);
    }
  }
  LRESULT Save() { return dlg->SendMessage(WM_SAVE_TEXT_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString())); }
  LRESULT Change() { return dlg->SendMessage(WM_CHANGE_TEXT_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString())); }
  LRESULT SaveXml() { return dlg->SendMessage(WM_SAVE_XML_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString())); }
  void ChangeXml() {
    dlg->SendMessage(WM_CHANGE_XML_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
    EXPECT_TRUE(platform::PumpUntil([&] { return !dlg->m_bProfileWriting; }, kTimeoutMs)) << "the profile write ends";
  }
  // The set commands a $-command device took since it had taken `from` of them.
  static std::vector<std::string> CommandsSince(const Device& d, size_t from) {
    const std::vector<std::string> all = d.config->Commands();
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
  }

  std::unique_ptr<platform::ManualClock> m_clock;
  int m_settle = 0;  // the clock's subscription that waits for the devices and the program
  Device first;
  Device second;
  CBrelvanoDlg* dlg = nullptr;
  CString path;
};

}  // namespace valuepair
