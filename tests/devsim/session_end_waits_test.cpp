// The session ends while the program waits for the device's answer to a write or a read: a geofence
// line of the $-command set waiting for its acknowledgement, and a text profile save waiting for
// the BLE records. Each way a session ends (Disconnect, unplug, "System Start", closing the window)
// leaves a message in the log and no wait cursor; but for a closed window, Connect works again and
// the new session gets nothing of the old write.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "deadlines_fixture.h"
#include "devsim/geofencedevice.h"
#include "gui/dlg/geofencedlg.h"
#include "numbered_waits_fixture.h"
#include "session_end.h"

namespace session_end_waits_test {

using sessiontest::kMessageWaitMs;
using testsupport::SessionEnd;

// Runs fn inside whatever wait handles messages first once cond holds. The returned handle keeps
// the watch alive; it ends with the handle.
std::shared_ptr<std::function<void()>> WhenThen(std::function<bool()> cond, std::function<void()> fn) {
  auto watch = std::make_shared<std::function<void()>>();
  auto done = std::make_shared<bool>(false);
  *watch = [cond = std::move(cond), fn = std::move(fn), done, weak = std::weak_ptr<std::function<void()>>(watch)] {
    if (*done) return;
    if (!cond()) {
      if (auto again = weak.lock()) testsupport::AtNextPump(*again);
      return;
    }
    *done = true;
    fn();
  };
  testsupport::AtNextPump(*watch);
  return watch;
}

// After a session ended one way or another (the device may have been unplugged): the device is
// there again and its port listed.
void PlugInAgain(devsim::DeviceSimulator& sim, CBrelvanoDlg* dlg) {
  if (!sim.IsRunning()) {
    ASSERT_TRUE(sim.Start()) << sim.LastError();
  }
  ASSERT_TRUE(testsupport::WaitForPortListed(dlg, sim)) << "the port is listed";
}

// A $-set tracker whose definition has a geofence tab.
constexpr const char kGeofenceDefinition[] =
    "<brelvano S=\"$T\" D=\";\" cmd=\"SHDC\" res=\"SDRDH\" V=\"1\">"
    "<grp id=\"1\" title=\"General\" hdr=\"GEN\"><item fid=\"APN\" type=\"edit\" curr=\"web\" max=\"20\"/></grp>"
    "<grp id=\"6\" title=\"Geofence\" hdr=\"CGF\" max=\"10\" unit=\"0\" ord=\"DATGRIO\">"
    "<item fid=\"Latitude\" type=\"edit\" curr=\"\"/></grp>"
    "</brelvano>";

class GeofenceWriteEndTest : public sessiontest::DeadlinesFixture {
 protected:
  bool Ready() const {
    return m_dlg->m_pSettingDlg != nullptr && m_dlg->m_nTabCount > 0 && !m_dlg->m_session.XmlDownloading() &&
           !m_dlg->m_session.DefinitionAwaited() && !m_dlg->m_bBusy && m_dlg->m_tabPages.IsWindowEnabled();
  }
  // The device is there (again), its port listed, connected, and its definition loaded.
  void ConnectAgain() {
    PlugInAgain(sim, m_dlg.get());
    if (HasFatalFailure()) return;
    Connect();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Drive([&] { return Ready(); }, 10, kMessageWaitMs)) << LogText();
  }
  int GeofenceLines() const {
    int n = 0;
    for (const std::string& line : sim.ReceivedLines()) n += line.find("CGF;") != std::string::npos ? 1 : 0;
    return n;
  }

  devsim::GeofenceDevice geo{sim};
};

TEST_F(GeofenceWriteEndTest, TheSessionEndsWhileAGeofenceWriteWaitsForItsAnswer) {
  devsim::TrackerIdentity id;
  id.model = "VR600";
  id.version = "150";
  tracker.SetIdentity(id);
  server.ServeXmlFile(kGeofenceDefinition);
  auto page = [&] { return m_dlg->m_pGeofenceDlg; };
  for (SessionEnd how : {SessionEnd::Disconnect, SessionEnd::Unplug, SessionEnd::SystemStart, SessionEnd::CloseWindow}) {
    SCOPED_TRACE(testsupport::SessionEndName(how));
    faults.Clear();
    devsim::SimGeofence home;
    home.id = 1;
    home.used = 1;
    home.latitude = "37.56";
    home.longitude = "126.97";
    home.radius = "300";
    geo.Put(home);
    ConnectAgain();
    if (HasFatalFailure()) return;
    SelectTab(TabTitled(L"Geofence"));
    ASSERT_TRUE(Drive([&] { return page() != nullptr && page()->m_list.GetItemCount() == 1 && Ready(); }, 10,
                      kMessageWaitMs))
        << LogText();

    // The device holds its answer to the geofence line; the session ends while the write waits.
    m_dlg->m_listLog.ResetContent();
    faults.Set("$TCGF;1;", devsim::Fault::Silent);
    GEOFENCE_INFO rec = page()->m_pRecords[0];
    rec.strRadius = L"444";
    page()->SendRecord(&rec);
    ASSERT_TRUE(Drive([&] { return faults.Hits() >= 1; }, 10, kMessageWaitMs)) << "the line reached the device";
    testsupport::EndSessionUnderPage(how, m_dlg.get(), sim, page()->GetSafeHwnd());
    const int linesAtEnd = sim.IsRunning() ? GeofenceLines() : 0;
    faults.Clear();

    if (how == SessionEnd::SystemStart) {
      // The device starts again: the new session loads its definition, and the log still tells
      // that the write was cut off.
      EXPECT_TRUE(Drive([&] { return ReadyCommands() >= 2 && Ready(); }, 10, kMessageWaitMs)) << LogText();
      EXPECT_TRUE(LogHas(L"Error: the device started again before it answered AT^$TCGF;1;")) << LogText();
    } else {
      EXPECT_TRUE(LogHas(L"Error: the session ended before the device answered AT^$TCGF;1;")) << LogText();
      EXPECT_FALSE(m_dlg->m_bPortOpen);
      EXPECT_FALSE(m_dlg->m_bBusy) << "no wait cursor";
      // Closed, the window has stopped its link to the port: the program ends there.
      if (how == SessionEnd::CloseWindow) continue;
      EXPECT_TRUE(m_dlg->m_btnConnect.IsWindowEnabled()) << "Connect is the user's";
      EXPECT_TRUE(m_dlg->m_comboPort.IsWindowEnabled()) << "the port selector is the user's";
      // Connect works again and a new session runs.
      ConnectAgain();
      if (HasFatalFailure()) return;
    }
    ExpectUsable();
    // The old write's deadline does not run out in the new session, and its line is not sent again.
    const int messages = LogCount(L"did not answer");
    Run(CBrelvanoDlg::kStepDeadlineMs + 1000);
    EXPECT_EQ(LogCount(L"did not answer"), messages) << LogText();
    EXPECT_EQ(sim.IsRunning() ? GeofenceLines() : 0, how == SessionEnd::Unplug ? 0 : linesAtEnd)
        << "a line of the old write reached the new session";
    EXPECT_EQ(geo.Get(1).radius, "300") << "the device never took the write";
    if (m_dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);
  }
}

// ---- The text profile save of the numbered-parameter set ----

// The fixture of the numbered-parameter set's session ends.
class NumberedSessionEndTest : public sessiontest::NumberedWaitsFixture {
 protected:
  // The device is there (again), its port listed, connected, and the session's walk over.
  void ConnectAndWalk() {
    PlugInAgain(sim, m_dlg.get());
    if (!HasFatalFailure()) Connect();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Drive([&] { return WalkOver(); }, 10, kMessageWaitMs)) << LogText();
  }
};

class ProfileSaveEndTest : public NumberedSessionEndTest {};

// The device is unplugged, or the window closed, while a text profile save waits for the answer to
// one of its reads (the BLE records): nothing is saved, the log says so, and the program connects
// again and reads the device.
TEST_F(ProfileSaveEndTest, ASaveCutByAnUnplugOrTheWindowsCloseSaysNothingWasSaved) {
  auto hold = std::make_shared<std::atomic<bool>>(false);
  sim.AddFirstHandler([hold](const std::string& line, devsim::Responder&) {
    return hold->load() && line.find("REQ;123456789012345;41;") != std::string::npos;
  });
  auto bleAsked = [&] {
    for (const std::string& line : sim.ReceivedLines())
      if (line.find("REQ;123456789012345;41;") != std::string::npos) return true;
    return false;
  };
  for (SessionEnd how : {SessionEnd::Unplug, SessionEnd::CloseWindow}) {
    SCOPED_TRACE(testsupport::SessionEndName(how));
    hold->store(false);
    ConnectAndWalk();
    if (HasFatalFailure()) return;
    m_dlg->m_listLog.ResetContent();
    sim.ClearReceived();
    hold->store(true);
    SaveFromProfilePage();
    if (HasFatalFailure()) return;
    // Inside the save's wait for the BLE records, the session ends.
    bool ended = false;
    const HWND pageWnd = m_dlg->m_pSettingDlg->GetSafeHwnd();
    auto watch = WhenThen(bleAsked, [&] {
      ended = true;
      testsupport::EndSessionUnderPage(how, m_dlg.get(), sim, pageWnd);
    });
    EXPECT_TRUE(Drive([&] { return LogHas(L"no profile was saved"); }, 10, kMessageWaitMs)) << LogText();
    EXPECT_TRUE(ended) << "the session ended inside the save";
    EXPECT_FALSE(platform::FileExists(ProfilePath())) << "nothing is saved";
    EXPECT_FALSE(m_dlg->m_bPortOpen);
    EXPECT_FALSE(m_dlg->m_bBusy) << "no wait cursor";
    // Closed, the window has stopped its link to the port: the program ends there.
    if (how == SessionEnd::CloseWindow) continue;
    EXPECT_TRUE(m_dlg->m_btnConnect.IsWindowEnabled()) << "Connect is the user's";

    // Connect works again, and the device is read.
    hold->store(false);
    ConnectAndWalk();
    if (HasFatalFailure()) return;
    ExpectUsable();
    Click(IDC_BTN_DISCONNECT);
  }
}

class ProfileChangeEndTest : public NumberedSessionEndTest {};

// The session ends while a text profile change waits for the answer to its line: the log says once
// that the change failed, whichever way the session ended.
TEST_F(ProfileChangeEndTest, AChangeCutByTheSessionsEndFailsOnceInTheLog) {
  const CString path = m_dlg->m_strModuleDir + L"chosen.profile";
  ASSERT_TRUE(platform::WriteWholeFile(path, "MODEL=VR600\r\nVERSION=7\r\nGEN,PRG;;05;01#30;02#apn.net\r\n"));
  const CString failed = m_dlg->m_language.LoadString(1006);
  ASSERT_FALSE(failed.IsEmpty());
  for (SessionEnd how : {SessionEnd::Disconnect, SessionEnd::Unplug, SessionEnd::SystemStart}) {
    SCOPED_TRACE(testsupport::SessionEndName(how));
    faults.Clear();
    ConnectAndWalk();
    if (HasFatalFailure()) return;
    m_dlg->m_listLog.ResetContent();
    // The device keeps its answer to the change's line; the session ends while the change waits.
    faults.Set("PRG;;05", devsim::Fault::Silent);
    bool ended = false;
    const HWND pageWnd = m_dlg->m_pSettingDlg->GetSafeHwnd();
    auto watch = WhenThen([&] { return faults.Hits() >= 1; },
                          [&] {
                            ended = true;
                            testsupport::EndSessionUnderPage(how, m_dlg.get(), sim, pageWnd);
                          });
    ChangeProfile(path);
    ASSERT_TRUE(Drive([&] { return ended && !m_dlg->m_bProfileWriting && LogHas(failed); }, 10, kMessageWaitMs))
        << LogText();
    faults.Clear();
    if (how == SessionEnd::SystemStart) {
      // The new session's definition is loaded and read.
      ASSERT_TRUE(Drive([&] { return WalkOver(); }, 10, kMessageWaitMs)) << LogText();
    }
    Run(2000);
    EXPECT_EQ(LogCount(failed), 1) << LogText();
    if (m_dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);
  }
}

}  // namespace
