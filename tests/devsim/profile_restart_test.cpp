// A text profile change on the numbered-parameter tracker that the device's restart ("System
// Start") cuts off, against the simulated tracker on the manual clock: the new session loads its
// definition (which clears the log), and the log still says the change failed.
#include <string>

#include "numbered_waits_fixture.h"

namespace profile_restart_test {

using sessiontest::kMessageWaitMs;

class ProfileRestartTest : public sessiontest::NumberedWaitsFixture {};

// The device's restart comes as its line alone, or behind the start of a definition packet it sent
// again and did not finish (the restart cut it off).
TEST_F(ProfileRestartTest, AChangeCutByARestartStaysFailedInTheNewSessionsLog) {
  const CString path = m_dlg->m_strModuleDir + L"chosen.profile";
  ASSERT_TRUE(platform::WriteWholeFile(path, "MODEL=VR600\r\nVERSION=7\r\nGEN,PRG;;05;01#30;02#apn.net\r\n"));
  const CString failed = m_dlg->m_language.LoadString(1006);
  ASSERT_FALSE(failed.IsEmpty());
  struct Case {
    const char* what;
    devsim::Fault fault;
    std::string answer;
  };
  const Case cases[] = {
      {"the restart's line", devsim::Fault::Restart, std::string()},
      {"a packet cut off by the restart", devsim::Fault::Error,
       std::string("\x02\x01\x10\x81<grp id=\"1\" title=\"General\">\r\nSystem Start")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Connect();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Drive([&] { return WalkOver(); }, 10, kMessageWaitMs)) << LogText();
    m_dlg->m_listLog.ResetContent();
    const int ready = ReadyCommands();
    // The device starts again instead of answering the change's line.
    faults.Set("PRG;;05", c.fault, c.answer);
    ChangeProfile(path);
    ASSERT_TRUE(Drive([&] { return ReadyCommands() >= ready + 1; }, 10, kMessageWaitMs)) << LogText();
    faults.Clear();
    // The new session's definition is loaded and read.
    ASSERT_TRUE(Drive([&] { return WalkOver() && !m_dlg->m_bProfileWriting; }, 10, kMessageWaitMs)) << LogText();
    EXPECT_TRUE(LogHas(failed)) << "the failure is in sight\n" << LogText();
    EXPECT_FALSE(LogHas(m_dlg->m_language.LoadString(1007))) << LogText();
    EXPECT_NE(numbered.Value(5, 1), "30") << "the device did not take the change";
    ExpectUsable();
    // The next session's log starts empty again.
    Click(IDC_BTN_DISCONNECT);
    Connect();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Drive([&] { return WalkOver(); }, 10, kMessageWaitMs)) << LogText();
    EXPECT_FALSE(LogHas(failed)) << LogText();
    Click(IDC_BTN_DISCONNECT);
  }
}

}  // namespace
