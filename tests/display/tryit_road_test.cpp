// On a real X display, the README's "Try it without a device" road as a new user takes it: the
// built simulator program is started with --tracker (it registers its port in the settings store
// under $XDG_CONFIG_HOME), the main window runs with the program's own folder (where the build put
// the sample definition), the user's pointer clicks Connect and then every tab of the strip, and
// each tab shows its own page with the device's values, without a message box or an error line;
// each access point is written into its own slot and read back.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../gui/dlg/mainwindow_fixture.h"
#include "gui/dlg/geofencedlg.h"
#include "gui/dlg/polydetaildlg.h"
#include "gui/dlg/settingdlg.h"
#include "platform/files.h"
#include "platform/pumpwait.h"
#include "platform/registry.h"
#include "resources/settingresource.h"
#include "geofence_page.h"
#include "layout_check.h"
#include "screen_util.h"
#include "xtest_input.h"

namespace tryit_road_test {

constexpr DWORD kTimeoutMs = 30000;

class TryItRoad : public testsupport::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    ASSERT_TRUE(displaytest::OnXDisplay()) << "run through tests/display/run_on_xvfb.sh";
    ASSERT_TRUE(input.Ok()) << "the X server offers the XTest extension";
    // The settings store where the README says the simulator registers its port.
    const CString config = m_folder.CPath("config");
    platform::SetRegistryPath(config + L"/winreg/registry.txt");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("PLATFORM_REGISTRY_FILE");
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.ToUtf8()));
    devsim.setProcessEnvironment(env);
    devsim.setProgram(QStringLiteral(BRELVANO_DEVSIM_PROGRAM));
    devsim.setArguments({QStringLiteral("--tracker")});
    devsim.start();
    ASSERT_TRUE(devsim.waitForStarted(10000)) << "the simulator starts";
    // "port: /dev/pts/N" once the port is ready and registered.
    ASSERT_TRUE(testutil::WaitUntil(
        [&] {
          devsim.waitForReadyRead(50);
          output += devsim.readAllStandardOutput().toStdString();
          return output.find('\n') != std::string::npos;
        },
        kTimeoutMs))
        << "the simulator prints its port";
    const size_t at = output.find("port: /dev/");
    ASSERT_NE(at, std::string::npos) << output;
    port = output.substr(at + 11, output.find('\n', at) - at - 11);
  }
  void TearDown() override {
    if (devsim.state() != QProcess::NotRunning) {
      devsim.terminate();
      if (!devsim.waitForFinished(10000)) devsim.kill();
      devsim.waitForFinished(10000);
    }
    MainWindowFixture::TearDown();
  }

  // The main window runs as the program runs it, modal, from the program's own folder.
  void RunMainWindow(const std::function<void()>& steps) {
    platform::ModalService::Instance().ExpectDialog(
        [&](CDialog& main) {
          dlg = static_cast<CBrelvanoDlg*>(&main);
          dlg->m_strModuleDir = CString::FromUtf8(BRELVANO_PROGRAM_DIR) + L"/";
          steps();
          if (dlg->m_bPortOpen) ClickButton(dlg, IDC_BTN_DISCONNECT);
          return static_cast<INT_PTR>(IDCANCEL);
        },
        IDD_BRELVANO_DIALOG);
    auto main = std::make_unique<CBrelvanoDlg>();
    main->DoModal();
    dlg = nullptr;
  }
  static bool Pump(const std::function<bool()>& cond, DWORD ms = kTimeoutMs) { return platform::PumpUntil(cond, ms); }
  void ClickAt(QPoint global) {
    input.MoveTo(global);
    platform::PumpPendingEvents();
    input.Click(1);
    platform::PumpPendingEvents();
  }
  // A parameter's value control on the settings page shows the text.
  bool ShowsValue(const wchar_t* name, const wchar_t* value) const {
    CSettingDialog* page = dlg->m_pSettingDlg;
    if (page == nullptr) return false;
    PARAM_INFO* p = displaytest::ParamNamed(page->m_pParamList, name);
    return p != nullptr && p->pValueWnd != nullptr && p->pValueWnd->GetSafeHwnd() != nullptr &&
           p->pValueWnd->IsWindowVisible() && p->pValueWnd->GetWindowText() == CString(value);
  }
  bool SettingPageShown() const { return dlg->m_pSettingDlg != nullptr && dlg->m_pSettingDlg->IsWindowVisible(); }
  bool GeofencePageShown() const { return dlg->m_pGeofenceDlg != nullptr && dlg->m_pGeofenceDlg->IsWindowVisible(); }
  void Road();
  void ZoneWizard();
  std::string LogText() const {
    std::string text;
    for (int i = 0; i < dlg->m_listLog.GetCount(); ++i) text += dlg->m_listLog.GetText(i).ToUtf8() + "\n";
    return text;
  }

  displaytest::XInput input;
  QProcess devsim;
  std::string output;
  std::string port;
  CBrelvanoDlg* dlg = nullptr;
};

TEST_F(TryItRoad, EveryPageOfTheSimulatedTrackerShowsItsValues) {
  RunMainWindow([&] { Road(); });
}

void TryItRoad::Road() {
  const auto pump = [] { platform::PumpPendingEvents(); };
  ASSERT_TRUE(displaytest::ScreenShows(dlg->GetWidget(), pump));
  // The simulator's port is in the selector; the user picks it and clicks Connect.
  bool listed = false;
  for (int i = 0; i < dlg->m_comboPort.GetCount() && !listed; ++i) {
    if (dlg->m_comboPort.GetLBText(i) != CString::FromUtf8(port)) continue;
    dlg->m_comboPort.SetCurSel(i);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_COMBO_PORT, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(dlg->m_comboPort.GetSafeHwnd()));
    listed = true;
  }
  ASSERT_TRUE(listed) << "the simulator's port " << port << " is listed";
  ClickAt(displaytest::CentreOf(dlg->m_btnConnect.GetWidget()));

  // The sample definition loads: five tabs of the device, then Diagnosis and Profile.
  ASSERT_TRUE(Pump([&] {
    return dlg->m_pSettingDlg != nullptr && dlg->m_tabPages.GetItemCount() == 7 && !dlg->m_session.DefinitionAwaited() &&
           dlg->m_tabPages.IsWindowEnabled() && !dlg->m_bBusy;
  })) << "Connect loads the sample definition";
  EXPECT_TRUE(Pump([&] { return ShowsValue(L"Unit Name", L"Sample car"); })) << "the first page with its values";

  struct Step {
    const wchar_t* title;
    std::function<bool()> shows;  // the page's content is there
  };
  const Step steps[] = {
      {L"Report", [&] { return ShowsValue(L"Interval on", L"30"); }},
      {L"Polygon",
       [&] {
         CListCtrl& zones = dlg->m_pSettingDlg->m_listPolygon;
         for (int r = 0; r < zones.GetItemCount(); ++r)
           for (int c = 0; c < 4; ++c)
             if (zones.IsWindowVisible() && zones.GetItemText(r, c) == CString(L"Yard")) return true;
         return false;
       }},
      {L"Access Points", [&] { return ShowsValue(L"SSID", L"Depot"); }},
      {L"Drivers", [&] { return displaytest::ParamNamed(dlg->m_pSettingDlg->m_pParamList, L"Driver") != nullptr; }},
      {L"Diagnosis",
       [&] { return dlg->m_pSettingDlg->m_stGps.GetWindowText() == CString(L"GPS: Fixed") && dlg->m_pSettingDlg->m_stGprs.GetWindowText() == CString(L"GPRS: OK"); }},
      {L"Profile", [&] { return dlg->m_bProfilePage == TRUE; }},
      {L"General", [&] { return ShowsValue(L"APN", L"internet"); }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(CString(s.title).ToUtf8());
    int tab = -1;
    for (int i = 0; i < dlg->m_tabPages.GetItemCount(); ++i)
      if (dlg->m_tabInfo[i].strTitle == s.title) tab = i;
    ASSERT_GE(tab, 0) << "the strip has the tab";
    CRect rect;
    ASSERT_TRUE(dlg->m_tabPages.GetItemRect(tab, &rect));
    ClickAt(dlg->m_tabPages.GetWidget()->mapToGlobal(QPoint(rect.CenterPoint().x, rect.CenterPoint().y)));
    EXPECT_TRUE(Pump([&] {
      return dlg->m_tabPages.GetCurSel() == tab && SettingPageShown() && !GeofencePageShown() &&
             dlg->m_tabPages.IsWindowEnabled() && !dlg->m_bBusy && s.shows();
    })) << "the tab shows its own page with the device's values: selected " << dlg->m_tabPages.GetCurSel()
        << ", settings page shown " << SettingPageShown() << ", busy " << dlg->m_bBusy << "\n" << LogText();
    ASSERT_NE(dlg->m_pSettingDlg, nullptr);
    EXPECT_TRUE(displaytest::ScreenShows(dlg->m_pSettingDlg->GetWidget(), pump)) << "the screen shows the page";
    // Every control of the page in view, none under another.
    std::string faults;
    for (const std::string& f : displaytest::LayoutFaults(dlg->GetWidget())) faults += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << faults;
    if (const char* dir = std::getenv("BRELVANO_SCREENSHOT_DIR"))
      displaytest::ScreenUnder(dlg->GetWidget()).save(QString::fromUtf8(dir) + "/sample-" + QString::number(tab) + ".png");
    if (CString(s.title) == L"Polygon") ZoneWizard();
  }

  // Each access point is written into its own slot and read back: the user picks an entry, types
  // its SSID and clicks SEND; after another tab and back (the list is read from the device again)
  // every entry shows what was written into it, its key kept.
  auto clickTab = [&](const wchar_t* title) {
    int tab = -1;
    for (int i = 0; i < dlg->m_tabPages.GetItemCount(); ++i)
      if (dlg->m_tabInfo[i].strTitle == title) tab = i;
    CRect rect;
    if (tab < 0 || !dlg->m_tabPages.GetItemRect(tab, &rect)) return false;
    ClickAt(dlg->m_tabPages.GetWidget()->mapToGlobal(QPoint(rect.CenterPoint().x, rect.CenterPoint().y)));
    return Pump([&] { return dlg->m_tabPages.GetCurSel() == tab && dlg->m_tabPages.IsWindowEnabled() && !dlg->m_bBusy; });
  };
  auto chooseEntry = [&](int entry) {
    PARAM_INFO* no = displaytest::ParamNamed(dlg->m_pSettingDlg->m_pParamList, L"No");
    auto* combo = no != nullptr ? dynamic_cast<CComboBox*>(no->pValueWnd) : nullptr;
    if (combo == nullptr) return false;
    combo->SetCurSel(entry - 1);
    dlg->m_pSettingDlg->SendMessage(WM_COMMAND, MAKEWPARAM(combo->GetDlgCtrlID(), CBN_SELCHANGE),
                                    reinterpret_cast<LPARAM>(combo->GetSafeHwnd()));
    return true;
  };
  ASSERT_TRUE(clickTab(L"Access Points"));
  ASSERT_TRUE(Pump([&] { return ShowsValue(L"SSID", L"Depot"); }));
  const struct {
    int entry;
    const wchar_t* ssid;
  } writes[] = {{2, L"Yard"}, {1, L"Gate"}};
  for (const auto& w : writes) {
    SCOPED_TRACE(w.entry);
    ASSERT_TRUE(chooseEntry(w.entry));
    PARAM_INFO* ssid = displaytest::ParamNamed(dlg->m_pSettingDlg->m_pParamList, L"SSID");
    ASSERT_NE(ssid, nullptr);
    ssid->pValueWnd->SetWindowText(w.ssid);
    const int logLines = dlg->m_listLog.GetCount();
    ClickAt(displaytest::CentreOf(dlg->m_pSettingDlg->GetDlgItem(IDC_SETTING_SEND)->GetWidget()));
    EXPECT_TRUE(Pump([&] {
      for (int i = logLines; i < dlg->m_listLog.GetCount(); ++i)
        if (dlg->m_listLog.GetText(i).Find(L"APS;Res") >= 0) return true;
      return false;
    })) << "the device acknowledges the write\n" << LogText();
  }
  ASSERT_TRUE(clickTab(L"General"));
  ASSERT_TRUE(clickTab(L"Access Points"));
  const struct {
    int entry;
    const wchar_t* ssid;
  } reads[] = {{1, L"Gate"}, {2, L"Yard"}};
  for (const auto& r : reads) {
    SCOPED_TRACE(r.entry);
    ASSERT_TRUE(Pump([&] { return chooseEntry(r.entry) && ShowsValue(L"SSID", r.ssid); }))
        << "the entry read back holds what was written into it";
    EXPECT_TRUE(ShowsValue(L"Key", L"WPA2")) << "its key kept";
  }

  // The tabs the README promises a new user on this road are the tabs the strip shows, in order.
  std::string readme;
  ASSERT_TRUE(platform::ReadWholeFile(CString::FromUtf8(BRELVANO_README), readme));
  for (char& c : readme)
    if (c == '\n') c = ' ';
  const size_t start = readme.find("press Connect: the tabs ");
  const size_t end = readme.find(" show the simulated", start);
  ASSERT_TRUE(start != std::string::npos && end != std::string::npos) << "the README names the tabs of the road";
  std::string named = readme.substr(start + 24, end - start - 24);
  const size_t last = named.rfind(" and ");
  if (last != std::string::npos) named.replace(last, 5, ", ");
  std::string strip;
  for (int i = 0; i < dlg->m_tabPages.GetItemCount(); ++i)
    strip += (i > 0 ? ", " : "") + dlg->m_tabInfo[i].strTitle.ToUtf8();
  EXPECT_EQ(named, strip) << "the README's tabs";

  // No message box on the whole road, and no error line in the log.
  EXPECT_TRUE(Records(platform::ModalKind::MessageBox).empty());
  for (int i = 0; i < dlg->m_listLog.GetCount(); ++i)
    EXPECT_NE(dlg->m_listLog.GetItemData(i), DWORD_PTR(RGB(255, 0, 0))) << dlg->m_listLog.GetText(i).ToUtf8();
}

// On the Polygon page, ADD opens the zone wizard titled with the zone's settings as labelled fields;
// CANCEL closes it and gives the strip back.
void TryItRoad::ZoneWizard() {
  const auto pump = [] { platform::PumpPendingEvents(); };
  CSettingDialog* page = dlg->m_pSettingDlg;
  ClickAt(displaytest::CentreOf(page->GetDlgItem(IDC_SETTING_POLYGON_ADD)->GetWidget()));
  ASSERT_TRUE(Pump([&] { return page->m_pPolyDetailDlg != nullptr && page->m_pPolyDetailDlg->IsWindowVisible(); }))
      << "ADD opens the zone wizard";
  CPolyDetailDlg* wizard = page->m_pPolyDetailDlg;
  EXPECT_EQ(wizard->GetWindowText(), CString(L"Zone Setting")) << "the wizard's title";
  std::vector<CString> fields;
  for (POSITION pos = page->m_pParamList->GetHeadPosition(); pos != nullptr;) {
    auto* p = static_cast<PARAM_INFO*>(page->m_pParamList->GetNext(pos));
    CWnd* value = wizard->ValueControl(p);
    if (value != nullptr && value->IsWindowVisible()) fields.push_back(p->subGroups[1].strName);
  }
  EXPECT_EQ(fields, (std::vector<CString>{L"Zone", L"Name", L"Active"})) << "the zone's fields";
  EXPECT_TRUE(displaytest::ScreenShows(wizard->GetWidget(), pump)) << "the screen shows the wizard";
  ClickAt(displaytest::CentreOf(wizard->GetDlgItem(IDCANCEL)->GetWidget()));
  EXPECT_TRUE(Pump([&] { return !wizard->IsWindowVisible() && dlg->m_tabPages.IsWindowEnabled(); }))
      << "CANCEL closes the wizard";
}

}  // namespace
