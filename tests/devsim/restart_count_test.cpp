// The restarts of a device against the simulated tracker on every road whose pages come without a
// read of every tab: once the road has loaded its definition, a restart starts one new session,
// whatever number of sessions the connection has had; only a device that restarts before its road
// ends is given up.
#include <gtest/gtest.h>

#include <string>

#include "device_window_fixture.h"
#include "devsim/trackerdevice.h"
#include "platform/pumpwait.h"
#include "session/devicesession.h"

namespace restart_count_test {

constexpr DWORD kTimeoutMs = 20000;

class RestartCountTest : public testsupport::DeviceWindowFixture {
 protected:
  int Requests(const std::string& word) const {
    int n = 0;
    for (const std::string& line : sim.ReceivedLines()) n += line.find(word) != std::string::npos ? 1 : 0;
    return n;
  }
  bool Loaded() const {
    return dlg->m_bPortOpen && dlg->m_nTabCount > 0 && !dlg->m_session.DefinitionAwaited() && !dlg->m_bBusy &&
           dlg->m_tabPages.IsWindowEnabled();
  }

  devsim::TrackerDevice tracker{sim};
};

// A $-set device whose definition is the program's own file, restarted by its user once per
// session (a power cut, a reset button) more often than the limit of restarts before a road ends:
// every restart is one new session that loads its pages again, none ends the connection.
TEST_F(RestartCountTest, ADeviceRestartedOncePerLoadedSessionIsNeverGivenUp) {
  ASSERT_NO_FATAL_FAILURE(UseLocalDefinition(tracker, testsupport::kGeneralPageDefinition));
  Connect();
  ASSERT_TRUE(platform::PumpUntil([&] { return Requests("$PVRADP") == 1 && Loaded(); }, kTimeoutMs))
      << "the first session loads its pages";
  for (int restart = 1; restart <= brelvano::DeviceSession::kMaxRestarts + 2; ++restart) {
    SCOPED_TRACE(restart);
    ASSERT_TRUE(tracker.SendSystemStart());
    ASSERT_TRUE(platform::PumpUntil(
        [&] { return (Requests("$PVRADP") == restart + 1 && Loaded()) || !dlg->m_bPortOpen; }, kTimeoutMs));
    ASSERT_TRUE(dlg->m_bPortOpen) << "the connection was given up";
    EXPECT_FALSE(LogHas(L"keeps starting again"));
  }
}

// The same device restarting before its road loads the pages (at the road's last request) is given
// up with a message once past the limit, however the pages of the file would load.
TEST_F(RestartCountTest, ADeviceRestartingAtTheRoadsLastRequestIsGivenUpWithAMessage) {
  ASSERT_NO_FATAL_FAILURE(UseLocalDefinition(tracker, testsupport::kGeneralPageDefinition));
  sim.AddFirstHandler([](const std::string& line, devsim::Responder& out) {
    if (line.find("$PVRADP") == std::string::npos) return false;
    return out.Send("System Start\r\n");
  });
  Connect();
  ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_bPortOpen; }, kTimeoutMs)) << "the session ends";
  EXPECT_TRUE(LogHas(L"Error: the device keeps starting again")) << "the user is told why";
  EXPECT_EQ(Requests("$PVRADP"), brelvano::DeviceSession::kMaxRestarts + 1) << "no session after the last";
}

}  // namespace restart_count_test
