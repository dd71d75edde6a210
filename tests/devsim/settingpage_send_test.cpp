// SEND of a generic parameter page as a user does it, against the simulated $-set tracker over a
// pseudo-terminal: the device's definition tab is shown with its values, two of them are changed,
// SEND is pressed, the device receives exactly the framed command, and its ";Res" answer reaches
// the communication log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_window_fixture.h"
#include "devsim/definitionserver.h"
#include "devsim/devsim.h"
#include "devsim/trackerdevice.h"
#include "gui/dlg/settingdlg.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "platform/pumpwait.h"

namespace settingpage_send_test {

constexpr DWORD kTimeoutMs = 10000;

// The device's local definition: one tab of three parameters and a second, empty tab.
constexpr const char kDefinition[] =
    "<brelvano S=\"$T\" D=\";\" cmd=\"SHDC\" res=\"SDRDH\" V=\"1\">"
    "<grp id=\"1\" title=\"General\" hdr=\"GEN\">"
    "<item fid=\"Mode\" type=\"combo\" num=\"2\" curr=\"Off\"><ele>Off</ele><ele>On</ele></item>"
    "<item fid=\"APN\" type=\"edit\" curr=\"web\" max=\"20\"/>"
    "<item fid=\"Interval\" type=\"edit_number\" curr=\"30\"/>"
    "</grp>"
    "<grp id=\"1\" title=\"Report\" hdr=\"RPT\"></grp>"
    "</brelvano>";


class SettingPageSendTest : public testsupport::DeviceWindowFixture {
 protected:
  void SetUp() override {
    DeviceWindowFixture::SetUp();
    sim.AddHandler([](const std::string& received, devsim::Responder& out) {
      const std::string line = Unprefixed(received);
      if (line.compare(0, 6, "$TGEN;") == 0) {
        out.SendLine("$T;Res;GEN;OK");
        return true;
      }
      if (line.compare(0, 5, "$TCMD") == 0) {
        out.SendLine("$T;Res;CMD;OK");
        return true;
      }
      return false;
    });
  }
  PARAM_INFO* Shown(int i) const {
    CSettingDialog* page = dlg->m_pSettingDlg;
    if (page == nullptr || page->m_pParamList == nullptr || page->m_pParamList->GetCount() <= i) return nullptr;
    return static_cast<PARAM_INFO*>(page->m_pParamList->GetAt(page->m_pParamList->FindIndex(i)));
  }

  // A line without the "AT^" form a firmware may add.
  static std::string Unprefixed(const std::string& line) { return line.compare(0, 3, "AT^") == 0 ? line.substr(3) : line; }
  // The lines of the device's commands with this header word, in order (without an "AT^" form).
  std::vector<std::string> Commands(const std::string& word) const {
    std::vector<std::string> commands;
    for (const std::string& l : sim.ReceivedLines())
      if (Unprefixed(l).compare(0, word.size() + 2, "$T" + word) == 0) commands.push_back(Unprefixed(l));
    return commands;
  }

  devsim::TrackerDevice tracker{sim};
  devsim::DefinitionServer server{sim, tracker};
};

TEST_F(SettingPageSendTest, ChangedValuesReachTheDeviceAsOneFramedCommand) {
  ASSERT_TRUE(testsupport::HandlesMessage(*dlg, WM_SEND_TAB_COMMAND)) << "the main window takes the page commands";
  ASSERT_NO_FATAL_FAILURE(UseLocalDefinition(tracker, kDefinition));
  Connect();

  // The first tab is shown with the definition's values.
  ASSERT_TRUE(platform::PumpUntil([&] { return Shown(2) != nullptr && Shown(2)->pValueWnd != nullptr; }, kTimeoutMs))
      << "the settings page shows the first tab";
  ASSERT_TRUE(
      platform::PumpUntil([&] { return !dlg->m_session.DefinitionAwaited() && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  auto* mode = dynamic_cast<CComboBox*>(Shown(0)->pValueWnd);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->GetLBText(mode->GetCurSel()), CString(L"Off"));
  EXPECT_EQ(Shown(1)->pValueWnd->GetWindowText(), CString(L"web"));

  // The user picks "On" and types another APN, then presses SEND.
  mode->SetCurSel(1);
  dlg->m_pSettingDlg->SendMessage(WM_COMMAND, MAKEWPARAM(mode->GetDlgCtrlID(), CBN_SELCHANGE),
                                  reinterpret_cast<LPARAM>(mode->GetSafeHwnd()));
  Shown(1)->pValueWnd->SetWindowText(L"internet");
  sim.ClearReceived();
  Click(dlg->m_pSettingDlg, IDC_SETTING_SEND);

  ASSERT_TRUE(platform::PumpUntil(
      [&] {
        for (const std::string& l : sim.ReceivedLines())
          if (l.compare(0, 6, "$TGEN;") == 0) return true;
        return false;
      },
      kTimeoutMs))
      << "the command reached the device";
  const std::vector<std::string> lines = sim.ReceivedLines();
  std::vector<std::string> commands;
  for (const std::string& l : lines)
    if (l.compare(0, 6, "$TGEN;") == 0) commands.push_back(l);
  EXPECT_EQ(commands, std::vector<std::string>{"$TGEN;1;internet;30"});
  EXPECT_NE(sim.ReceivedBytes().find("$TGEN;1;internet;30\r"), std::string::npos) << "one line, ended by CR";
  EXPECT_TRUE(platform::PumpUntil([&] { return LogHas(L"$T;Res;GEN;OK"); }, kTimeoutMs)) << "the answer is logged";

  // A value holding the delimiter would shift every later field: refused by name, nothing goes out.
  // A number typed with a comma goes out as the number typed.
  Shown(1)->pValueWnd->SetWindowText(L"a;b");
  Shown(2)->pValueWnd->SetWindowText(L"12,5");
  sim.ClearReceived();
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  Click(dlg->m_pSettingDlg, IDC_SETTING_SEND);
  const auto boxes = platform::ModalService::Instance().Records();
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().text.Find(L"APN"), -1) << "the message names the parameter";
  Shown(1)->pValueWnd->SetWindowText(L"web2");
  Click(dlg->m_pSettingDlg, IDC_SETTING_SEND);
  ASSERT_TRUE(platform::PumpUntil(
      [&] {
        for (const std::string& l : sim.ReceivedLines())
          if (l.compare(0, 6, "$TGEN;") == 0) return true;
        return false;
      },
      kTimeoutMs));
  commands.clear();
  for (const std::string& l : sim.ReceivedLines())
    if (l.compare(0, 6, "$TGEN;") == 0) commands.push_back(l);
  EXPECT_EQ(commands, std::vector<std::string>{"$TGEN;1;web2;12.5"}) << "nothing of the refused SEND";
}

// In Portuguese a tracker's own definition is shown translated (here by a dictionary that gives the
// two choices of "Mode" one word, and translates that word again, and names a command): the page
// starts on the choice the definition holds and SEND sends it, and the command page sends the
// command as the definition names it, never the word shown.
TEST_F(SettingPageSendTest, ChoicesAndCommandsGoOutAsTheDefinitionNamesThemInPortuguese) {
  constexpr const char kShownTranslated[] =
      "<brelvano S=\"$T\" D=\";\" cmd=\"SHDC\" res=\"SDRDH\" V=\"1\">"
      "<grp id=\"1\" title=\"General\" hdr=\"GEN\">"
      "<item fid=\"Mode\" type=\"combo\" num=\"2\" curr=\"Off\"><ele>Off</ele><ele>On</ele></item>"
      "<item fid=\"APN\" type=\"edit\" curr=\"web\" max=\"20\"/>"
      "</grp>"
      "<grp id=\"7\" title=\"Command\" hdr=\"CMD\">"
      "<item fid=\"Command\" type=\"combo\" num=\"2\"><ele>Reset</ele><ele>Reboot</ele></item>"
      "</grp>"
      "</brelvano>";
  m_folder.Write("Document/POR_LANG.txt", "Off=Sim\nOn=Sim\nSim=Certo\nReboot=Reiniciar\nweb=rede\n");
  m_dlg.reset();
  dlg = Open(22);
  ASSERT_NE(dlg, nullptr);
  dlg->m_strModuleDir = platform::GetCurrentFolder() + L"/";
  // A VR850 of firmware 150 sends its definition in one file, whose names the program shows
  // translated.
  server.ServeXmlFile(kShownTranslated);
  devsim::TrackerIdentity id;
  id.model = "VR850";
  id.version = "150";
  tracker.SetIdentity(id);
  Connect();
  ASSERT_TRUE(platform::PumpUntil([&] { return Shown(1) != nullptr && Shown(1)->pValueWnd != nullptr; }, kTimeoutMs));
  ASSERT_TRUE(
      platform::PumpUntil([&] { return !dlg->m_session.DefinitionAwaited() && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  ASSERT_TRUE(dlg->m_bTranslateNames);
  auto* mode = dynamic_cast<CComboBox*>(Shown(0)->pValueWnd);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->GetCurSel(), 0) << "the definition's \"Off\"";
  EXPECT_EQ(Shown(1)->pValueWnd->GetWindowText(), CString(L"web")) << "a value is the device's own";
  sim.ClearReceived();
  Click(dlg->m_pSettingDlg, IDC_SETTING_SEND);
  ASSERT_TRUE(platform::PumpUntil([&] { return !Commands("GEN").empty(); }, kTimeoutMs));
  EXPECT_EQ(Commands("GEN"), std::vector<std::string>{"$TGEN;0;web"});
  ASSERT_TRUE(platform::PumpUntil([&] { return LogHas(L"$T;Res;GEN;OK") && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));

  ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_COMMAND));
  ASSERT_TRUE(platform::PumpUntil([&] { return Shown(0) != nullptr && Shown(0)->pValueWnd != nullptr; }, kTimeoutMs));
  auto* command = dynamic_cast<CComboBox*>(Shown(0)->pValueWnd);
  ASSERT_NE(command, nullptr);
  ASSERT_EQ(command->GetCount(), 2);
  EXPECT_EQ(command->GetLBText(1), CString(L"Reiniciar"));
  command->SetCurSel(1);
  dlg->m_pSettingDlg->SendMessage(WM_COMMAND, MAKEWPARAM(command->GetDlgCtrlID(), CBN_SELCHANGE),
                                  reinterpret_cast<LPARAM>(command->GetSafeHwnd()));
  sim.ClearReceived();
  Click(dlg->m_pSettingDlg, IDC_SETTING_SEND);
  ASSERT_TRUE(platform::PumpUntil([&] { return !Commands("CMD").empty(); }, kTimeoutMs));
  EXPECT_EQ(Commands("CMD"), std::vector<std::string>{"$TCMD;Reboot"});
}

}  // namespace
