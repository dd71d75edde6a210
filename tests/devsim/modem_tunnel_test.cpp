// The modem tunnel against the simulated tracker on the manual clock: the port search finds the
// simulator's port as a Quectel modem port and every line of that session goes out wrapped; a
// restart keeps the tunnel, while the session's end (Disconnect, unplug) gives it up, so that the
// next session on a plain port (Open with a definition file, on a machine without the modem) sends
// plain lines.
#include <string>
#include <vector>

#include "deadlines_fixture.h"
#include "gui/dlg/settingdlg.h"
#include "modem_port.h"
#include "platform/files.h"
#include "session_end.h"

namespace modem_tunnel_test {

using sessiontest::Definition;
using sessiontest::kMessageWaitMs;
using sessiontest::Tab;
using testsupport::SessionEnd;

class ModemTunnelTest : public sessiontest::DeadlinesFixture {
 protected:
  bool Ready() const {
    return m_dlg->m_pSettingDlg != nullptr && m_dlg->m_nTabCount > 0 && !m_dlg->m_session.XmlDownloading() &&
           !m_dlg->m_session.DefinitionAwaited() && !m_dlg->m_bBusy && m_dlg->m_tabPages.IsWindowEnabled();
  }
  static bool Wrapped(const std::string& line) { return line.rfind("AT+VR=\"", 0) == 0; }
  // The lines received since the last ClearReceived that hold the text, wrapped or not.
  std::vector<std::string> LinesWith(const std::string& text) const {
    std::vector<std::string> out;
    for (const std::string& line : sim.ReceivedLines())
      if (line.find(text) != std::string::npos) out.push_back(line);
    return out;
  }
  // The tracker, its definition served and the same definition as a file to open.
  void ServeTwoTabs() {
    const std::string twoTabs = Definition(Tab("General", "GEN") + Tab("Events", "EVT"));
    devsim::TrackerIdentity id;
    id.model = "VR600";
    id.version = "150";
    tracker.SetIdentity(id);
    server.ServeXmlFile(twoTabs);
    ASSERT_TRUE(platform::WriteWholeFile(m_dlg->m_strModuleDir + L"Chosen_Param.xml", twoTabs));
  }
  // Open with the definition file chosen in its file dialog, on the device's port chosen by name:
  // true once that session has asked the version and made its tabs (the lines sent counted anew).
  bool OpenChosenDefinition() {
    sim.ClearReceived();
    platform::ModalService::Instance().ExpectFileDialog(m_dlg->m_strModuleDir + L"Chosen_Param.xml");
    if (!SelectSimPort()) {
      ADD_FAILURE() << "the device's port is not listed by name";
      return false;
    }
    Click(IDC_BTN_OPEN);
    return Drive([&] { return m_dlg->m_nTabCount > 0 && !m_dlg->m_bBusy && !LinesWith("$PVRVer").empty(); }, 10,
                 kMessageWaitMs);
  }
};

// Open while the USB search that Connect started waits for a device: the device is plugged in while
// the file dialog is open and the search connects it. Back from its dialog, Open finds the port open:
// that session goes on (the port is not opened again under its reader), and the log says the file
// was not used.
TEST_F(ModemTunnelTest, OpenFindsThePortTheUsbSearchConnectedWhileItsDialogWasOpen) {
  ServeTwoTabs();
  if (HasFatalFailure()) return;
  testsupport::ListSimAsModemPort(sim, false);
  ASSERT_TRUE(SelectPort(PORT_ITEM_USB));
  Click(IDC_BTN_CONNECT);
  ASSERT_FALSE(m_dlg->m_bPortOpen);
  ASSERT_TRUE(m_dlg->m_bUsbReconnect) << "the search waits for a device";
  unsigned connected = 0;
  platform::ModalService::Instance().ExpectFileDialog(m_dlg->m_strModuleDir + L"Chosen_Param.xml", [&] {
    testsupport::ListSimAsModemPort(sim);
    EXPECT_TRUE(Drive([&] { return m_dlg->m_bPortOpen; }, 10, kMessageWaitMs)) << "the search connects the device";
    connected = m_dlg->m_nPortGeneration;
  });
  Click(IDC_BTN_OPEN);
  ASSERT_TRUE(m_dlg->m_bPortOpen);
  EXPECT_EQ(m_dlg->m_nPortGeneration, connected) << "the port was not opened again";
  EXPECT_TRUE(LogHas(L"the file is not used")) << LogText();
  ASSERT_TRUE(Drive([&] { return Ready(); }, 10, kMessageWaitMs)) << "the search's session goes on\n" << LogText();
  EXPECT_FALSE(m_dlg->m_bOpenedFromFile);
  Click(IDC_BTN_DISCONNECT);
  EXPECT_FALSE(m_dlg->m_bPortOpen);
}

TEST_F(ModemTunnelTest, TheTunnelLastsAsLongAsTheModemPortsSession) {
  ServeTwoTabs();
  if (HasFatalFailure()) return;

  for (SessionEnd how : {SessionEnd::SystemStart, SessionEnd::Disconnect, SessionEnd::Unplug}) {
    SCOPED_TRACE(testsupport::SessionEndName(how));
    if (!sim.IsRunning()) {
      ASSERT_TRUE(sim.Start()) << sim.LastError();
    }
    // The device's port is the modem port of a Quectel module: "USB" finds it.
    testsupport::ListSimAsModemPort(sim);
    sim.ClearReceived();
    ASSERT_TRUE(SelectPort(PORT_ITEM_USB));
    Click(IDC_BTN_CONNECT);
    ASSERT_TRUE(m_dlg->m_bPortOpen) << "the modem port opened";
    ASSERT_TRUE(Drive([&] { return Ready(); }, 10, kMessageWaitMs)) << LogText();
    const std::vector<std::string> ready = LinesWith("$PVRRdy");
    ASSERT_FALSE(ready.empty());
    EXPECT_TRUE(Wrapped(ready.front())) << ready.front();
    EXPECT_FALSE(LinesWith("$PVRVer").empty());
    for (const std::string& line : LinesWith("$PVR")) EXPECT_TRUE(Wrapped(line)) << line;

    if (how == SessionEnd::SystemStart) {
      // The device starts again on the same port: the new session still goes through the tunnel.
      sim.ClearReceived();
      testsupport::EndSessionUnderPage(how, m_dlg.get(), sim, m_dlg->m_pSettingDlg->GetSafeHwnd());
      ASSERT_TRUE(Drive([&] { return !LinesWith("$PVRVer").empty() && Ready(); }, 10, kMessageWaitMs)) << LogText();
      for (const std::string& line : LinesWith("$PVR")) EXPECT_TRUE(Wrapped(line)) << line;
      Click(IDC_BTN_DISCONNECT);
      continue;
    }
    testsupport::EndSessionUnderPage(how, m_dlg.get(), sim, m_dlg->m_pSettingDlg->GetSafeHwnd());
    EXPECT_FALSE(m_dlg->m_bPortOpen);

    // The modem is gone; the device is on a plain port, chosen by name, and a definition file is
    // opened on it: its lines go out plain.
    if (!sim.IsRunning()) {
      ASSERT_TRUE(sim.Start()) << sim.LastError();
    }
    testsupport::ListSimAsModemPort(sim, false);
    ASSERT_TRUE(testsupport::WaitForPortListed(m_dlg.get(), sim)) << "the port is listed";
    ASSERT_TRUE(OpenChosenDefinition()) << LogText();
    for (const std::string& line : sim.ReceivedLines()) EXPECT_FALSE(Wrapped(line)) << line;
    if (m_dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);
  }
}

TEST_F(ModemTunnelTest, OpenOnAPortChosenByNameUsesTheTunnelAsConnectDoes) {
  ServeTwoTabs();
  if (HasFatalFailure()) return;
  // The machine has a Quectel modem: a session on a port chosen by name goes through its tunnel.
  testsupport::ListSimAsModemPort(sim);
  ASSERT_TRUE(testsupport::WaitForPortListed(m_dlg.get(), sim)) << "the port is listed";
  sim.ClearReceived();
  ASSERT_TRUE(SelectSimPort());
  Click(IDC_BTN_CONNECT);
  ASSERT_TRUE(m_dlg->m_bPortOpen);
  ASSERT_TRUE(Drive([&] { return Ready(); }, 10, kMessageWaitMs)) << LogText();
  ASSERT_FALSE(LinesWith("$PVRVer").empty());
  for (const std::string& line : LinesWith("$PVR")) EXPECT_TRUE(Wrapped(line)) << line;
  Click(IDC_BTN_DISCONNECT);
  ASSERT_FALSE(m_dlg->m_bPortOpen);

  // A definition file opened on the same port: its session goes through the same tunnel.
  ASSERT_TRUE(OpenChosenDefinition()) << LogText();
  for (const std::string& line : LinesWith("$PVR")) EXPECT_TRUE(Wrapped(line)) << line;
  if (m_dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);
}

}  // namespace
