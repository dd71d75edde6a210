// Test helper for the tests on a real X display: the main window against the simulated device,
// shown on the display, with the user's own pointer and keys (XTest), a $-set tracker that sends
// the definition given once connected, and a click on a tab; or the session fixture's window
// against its tracker, shown.
#pragma once

#include <QPoint>

#include <functional>

#include "../devsim/device_window_fixture.h"
#include "../devsim/tracker_fixture.h"
#include "devsim/definitionserver.h"
#include "devsim/trackerdevice.h"
#include "gui/dlg/geodetaildlg.h"
#include "gui/dlg/geofencedlg.h"
#include "gui/dlg/polydetaildlg.h"
#include "gui/dlg/settingdlg.h"
#include "platform/files.h"
#include "platform/pumpwait.h"
#include "reference/default/appregsettings.h"
#include "resources/pageresource.h"
#include "resources/settingresource.h"
#include "screen_util.h"
#include "xtest_input.h"

namespace displaytest {

// The tracker is a $-set VR600 with firmware 150 (one that has its geofences edited), which sends
// that definition once connected.
inline void ServeDefinition(devsim::DefinitionServer& server, devsim::TrackerDevice& tracker, const char* xml) {
  server.ServeXmlFile(xml);
  devsim::TrackerIdentity id;
  id.model = "VR600";
  id.version = "150";
  tracker.SetIdentity(id);
}

// Presses and releases the user's pointer on the first tab of that page type, without waiting for
// what the window makes of it (a locked strip takes nothing); false when there is no such tab.
inline bool PointerClickOnTabOfType(XInput& input, CBrelvanoDlg* dlg, int type) {
  for (int i = 0; i < dlg->m_tabPages.GetItemCount(); ++i) {
    if (dlg->m_tabInfo[i].nType != type) continue;
    CRect tab;
    if (!dlg->m_tabPages.GetItemRect(i, &tab)) return false;
    input.MoveTo(dlg->m_tabPages.GetWidget()->mapToGlobal(QPoint(tab.CenterPoint().x, tab.CenterPoint().y)));
    input.Click(1);
    return true;
  }
  return false;
}

class ShownWindowFixture : public testsupport::DeviceWindowFixture {
 protected:
  void SetUp() override {
    DeviceWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(OnXDisplay()) << "run through tests/display/run_on_xvfb.sh";
    ASSERT_TRUE(input.Ok()) << "the X server offers XTest";
    dlg->m_strModuleDir = platform::GetCurrentFolder() + L"/";
    dlg->ShowWindow(SW_SHOW);
  }
  // The tracker sends that definition once connected (see ServeDefinition); connects to it.
  void ConnectServing(const char* definition) {
    ServeDefinition(server, tracker, definition);
    Connect();
  }
  // The definition's pages stand ready: the settings page made, no definition awaited, the tab strip
  // given back.
  bool PagesReady() const {
    return dlg->m_pSettingDlg != nullptr && !dlg->m_session.DefinitionAwaited() && dlg->m_tabPages.IsWindowEnabled();
  }
  // Connects to the tracker serving that definition; false when its pages are not ready within the
  // time.
  bool ConnectAndWaitForPages(const char* definition, DWORD timeoutMs) {
    ConnectServing(definition);
    return platform::PumpUntil([&] { return PagesReady(); }, timeoutMs);
  }
  // Clicks the tab of that page type with the user's pointer; false when there is none or the strip
  // does not take the choice within the time.
  bool ClickTabOfType(int type, DWORD timeoutMs) {
    return ClickTabWhere([type](const TAB_INFO& tab) { return tab.nType == type; }, timeoutMs);
  }
  // The same for the first tab of that header word (the Diagnosis and Profile tabs the window
  // appends are known by theirs).
  bool ClickTabWithHeader(const CString& hdr, DWORD timeoutMs) {
    return ClickTabWhere([&hdr](const TAB_INFO& tab) { return tab.strHdr == hdr; }, timeoutMs);
  }
  bool ClickTabWhere(const std::function<bool(const TAB_INFO&)>& which, DWORD timeoutMs) {
    int index = -1;
    for (int i = 0; i < dlg->m_tabPages.GetItemCount() && index < 0; ++i)
      if (which(dlg->m_tabInfo[i])) index = i;
    CRect tab;
    if (index < 0 || !dlg->m_tabPages.GetItemRect(index, &tab)) return false;
    input.MoveTo(dlg->m_tabPages.GetWidget()->mapToGlobal(QPoint(tab.CenterPoint().x, tab.CenterPoint().y)));
    input.Click(1);
    return platform::PumpUntil(
        [&] { return dlg->m_tabPages.GetCurSel() == index && dlg->m_tabPages.IsWindowEnabled(); }, timeoutMs);
  }

  // The window made anew in that interface language, as the program starts with it, and shown.
  void ReopenIn(DWORD language, DWORD timeoutMs) {
    m_dlg.reset();
    dlg = Open(language);
    ASSERT_NE(dlg, nullptr);
    dlg->m_strModuleDir = platform::GetCurrentFolder() + L"/";
    dlg->ShowWindow(SW_SHOW);
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->GetWidget()->isVisible(); }, timeoutMs));
  }
  // Presses a page's button, as its click reports it, once it takes clicks, and waits for the
  // dialog it opens (opened: the dialog, or null while there is none).
  template <typename Dialog>
  Dialog* OpenDialogFrom(CWnd* page, int button, const std::function<Dialog*()>& opened, DWORD timeoutMs) {
    EXPECT_TRUE(platform::PumpUntil(
        [&] {
          CWnd* b = page->GetDlgItem(button);
          return b != nullptr && b->IsWindowVisible() && b->IsWindowEnabled() && dlg->m_tabPages.IsWindowEnabled() &&
                 !dlg->m_bBusy;
        },
        timeoutMs))
        << "the button takes clicks";
    ClickButton(page, button);
    Dialog* d = nullptr;
    EXPECT_TRUE(platform::PumpUntil(
        [&] {
          d = opened();
          return d != nullptr && d->IsWindowVisible();
        },
        timeoutMs))
        << "the dialog opens";
    return d;
  }

  // The maps draw no tiles from the network.
  static bool DrawNoMapTiles() {
    CAppRegSettings settings;
    settings.SetRegistryKey(kAppRegistryKeyName);
    return settings.WriteProfileString(L"Map", L"TileUrl", L"") != FALSE;
  }
  // The geofence page shown with the user's pointer, its lists read, and its detail dialog opened
  // with ADD; null when it does not open.
  CGeoDetailDlg* OpenGeofenceDetail(DWORD timeoutMs) {
    if (!ClickTabOfType(TAB_TYPE_GEOFENCE, timeoutMs)) return nullptr;
    if (!platform::PumpUntil([&] { return !dlg->m_bBusy && dlg->m_session.ZoneListDone(); }, timeoutMs)) return nullptr;
    CGeofenceDialog* page = dlg->m_pGeofenceDlg;
    if (page == nullptr) return nullptr;
    return OpenDialogFrom<CGeoDetailDlg>(page, IDC_GEOFENCE_ADD, [page] { return page->m_pDetailDlg; }, timeoutMs);
  }
  // The zone page shown with the user's pointer and its detail dialog opened with ADD; null when
  // it does not open.
  CPolyDetailDlg* OpenZoneDetail(DWORD timeoutMs) {
    if (!ClickTabOfType(TAB_TYPE_POLYGON, timeoutMs)) return nullptr;
    CSettingDialog* page = dlg->m_pSettingDlg;
    if (page == nullptr) return nullptr;
    return OpenDialogFrom<CPolyDetailDlg>(page, IDC_SETTING_POLYGON_ADD, [page] { return page->m_pPolyDetailDlg; },
                                          timeoutMs);
  }
  // Closes a dialog of a page as its title bar does; false when the window does not give the tab
  // strip back within the time.
  bool CloseDialog(CWnd* dialog, DWORD timeoutMs) {
    dialog->SendMessage(WM_CLOSE);
    return platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() && !dlg->m_bBusy; }, timeoutMs);
  }

  XInput input;
  devsim::TrackerDevice tracker{sim};
  devsim::DefinitionServer server{sim, tracker};
};

// The session fixture's window against its simulated tracker, shown on the display, with the
// user's own pointer and keys.
class ShownTrackerFixture : public sessiontest::TrackerFixture {
 protected:
  void SetUp() override {
    TrackerFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(OnXDisplay()) << "run through tests/display/run_on_xvfb.sh";
    ASSERT_TRUE(input.Ok()) << "the X server offers XTest";
    m_dlg->ShowWindow(SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->GetWidget()->isVisible(); }));
  }
  // The window made anew with that interface language, shown.
  void ReopenIn(DWORD language) {
    m_dlg.reset();
    CAppRegSettings settings;
    settings.SetRegistryKey(kAppRegistryKeyName);
    ASSERT_TRUE(settings.WriteProfileInt(nullptr, kRegValueLanguage, static_cast<int>(language)));
    m_dlg = std::make_unique<CBrelvanoDlg>();
    ASSERT_TRUE(m_dlg->Create(IDD_BRELVANO_DIALOG));
    const CString folder = platform::GetCurrentFolder() + L"/";
    m_dlg->m_strModuleDir = folder;
    m_dlg->m_strDocumentDir = folder + L"Document/";
    m_dlg->ShowWindow(SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->GetWidget()->isVisible(); }));
  }
  XInput input;
};

}  // namespace displaytest
