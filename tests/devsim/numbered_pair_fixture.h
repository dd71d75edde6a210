// Test helper: the main window against two simulated numbered-parameter trackers (VR600, firmware
// 7, the Document folder's definition): a profile saved from the first is changed into the second.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../gui/dlg/mainwindow_fixture.h"
#include "devsim/devsim.h"
#include "devsim/numbereddevice.h"
#include "devsim/trackerdevice.h"
#include "gui/dlg/settingdlg.h"
#include "platform/files.h"
#include "platform/pumpwait.h"

namespace numberedpair {

// Upper bound, in milliseconds, that ConnectTo gives PumpUntil for the connect walk to finish
// reading.
inline constexpr DWORD kTimeoutMs = 20000;

// Members are built in declaration order, so sim exists before numbered and tracker are
// constructed on it.
struct Device {
  devsim::DeviceSimulator sim;
  devsim::NumberedDevice numbered{sim};
  devsim::TrackerDevice tracker{sim};
  // SetUp calls this before sim.Start(), so the identity and protocol are set before the port
  // opens.
  void Prepare() {
    devsim::TrackerIdentity id;
    id.model = "VR600";
    id.version = "7";
    tracker.SetIdentity(id);
    tracker.SetUpProtocol(true);
  }
};

class NumberedPairFixture : public testsupport::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    TolerateMissingAssignCsv();
    // An ASSERT failure here leaves SetUp at once, so a failure on first means second is never
    // started.
    for (Device* d : {&first, &second}) {
      d->Prepare();
      ASSERT_TRUE(d->sim.Start()) << d->sim.LastError();
    }
    path = platform::GetCurrentFolder() + L"/saved.profile";
  }
  void TearDown() override {
    // The port is closed through the button first, then the window is destroyed, and only then are
    // the simulators stopped.
    if (dlg != nullptr && dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);
    m_dlg.reset();
    first.sim.Stop();
    second.sim.Stop();
    MainWindowFixture::TearDown();
  }
  void Click(int id) {
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(dlg->GetDlgItem(id)->GetSafeHwnd()));
  }
  // Connects to a device and waits until the walk has read every tab.
  void ConnectTo(Device& d) {
    // Closing an open port first lets a second ConnectTo move the window from one device to the
    // other.
    if (dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);
    ASSERT_TRUE(ConnectToPort(dlg, CString::FromUtf8(d.sim.PortName()))) << "the device's port is listed";
    ASSERT_TRUE(dlg->m_bPortOpen);
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_bReadAllDone && dlg->m_nTabCount > 0; }, kTimeoutMs));
  }
  std::string FileText() {
    std::string bytes;
    EXPECT_TRUE(platform::ReadWholeFile(path, bytes));
    return bytes;
  }
  PARAM_INFO* Param(int nTab, int position) {
    // FindIndex turns the zero-based position into a list POSITION, and GetAt returns it as void*,
    // hence the cast.
    return static_cast<PARAM_INFO*>(dlg->m_pParamLists[nTab].GetAt(dlg->m_pParamLists[nTab].FindIndex(position)));
  }
  bool LogHas(const CString& text) {
    for (int i = 0; i < dlg->m_listLog.GetCount(); ++i)
      if (dlg->m_listLog.GetText(i).Find(text) >= 0) return true;
    return false;
  }
  // SendMessage is synchronous, so path's buffer stays valid while the handler uses it; Change
  // reads back the same file.
  LRESULT Save() { return dlg->SendMessage(WM_SAVE_TEXT_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString())); }
  LRESULT Change() {
    return dlg->SendMessage(WM_CHANGE_TEXT_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
  }

  Device first;
  Device second;
  CBrelvanoDlg* dlg = nullptr;
  CString path;
};

}  // namespace numberedpair
