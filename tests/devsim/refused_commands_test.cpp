// A command of the session's road that the port refuses to take (the write takes nothing, as on a
// port whose device has gone) ends the step that waits for its answer at once, with one message that
// it was not sent: no "did not answer" and no connection time-out follow at the step's deadline. A
// refused login names no password.
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "deadlines_fixture.h"
#include "refusing_link.h"

namespace refused_commands_test {

using sessiontest::kMessageWaitMs;

class RefusedCommandsTest : public sessiontest::DeadlinesFixture {
 protected:
  void SetUp() override {
    DeadlinesFixture::SetUp();
    if (HasFatalFailure()) return;
    m_link.Attach(m_dlg->m_session);
  }
  void TearDown() override {
    if (m_dlg != nullptr) m_link.Detach();
    DeadlinesFixture::TearDown();
  }

  // The port of the program, but for the commands of one word, which it does not take.
  testsupport::RefusingLink m_link;
};

TEST_F(RefusedCommandsTest, ARefusedCommandEndsItsStepAtOnceWithOneMessage) {
  struct Road {
    const char* name;
    std::function<void()> arrange;
    const wchar_t* word;     // the refused command's word, without "AT^"
    const wchar_t* message;  // the message names this much of the command
    bool box;                // the message is a box (the status chain), else a log line
  };
  const Road roads[] = {
      {"the version query", [&] { ServeTwoPages(false); }, L"$PVRVer", L"$PVRVer;1416 not sent (", false},
      {"the language", [&] { Identify("VR735", "15"); }, L"$PVRSetLang", L"$PVRSetLang=", false},
      {"the login", [&] {
         Identify("VR600", "150", 0, 1);
         ExpectPassword();
       },
       L"$PVRUPD", L"Error: command not sent (", false},
      {"a status request", [&] { Identify("VR835", "32", 0, 0, 1); }, L"$PVRNTW", L"Error: AT^$PVRNTW not sent (", true},
  };
  platform::ModalService& modal = platform::ModalService::Instance();
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    m_dlg->m_listLog.ResetContent();
    modal.ClearRecords();
    road.arrange();
    m_link.RefuseWord(road.word);
    m_link.m_refused = 0;
    if (road.box) modal.ExpectMessageBox(IDOK);
    Connect();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Drive([&] { return m_link.m_refused > 0; }, 10, kMessageWaitMs)) << LogText();
    const uint64_t refusedAt = Now();
    EXPECT_TRUE(Drive([&] { return !m_dlg->m_bPortOpen; }, 10, kMessageWaitMs)) << LogText();
    EXPECT_LT(Now() - refusedAt, static_cast<uint64_t>(CBrelvanoDlg::kStepDeadlineMs)) << "ended at once";
    // Past the step's deadline: the one message stands alone.
    Run(CBrelvanoDlg::kStepDeadlineMs + 2000);
    EXPECT_EQ(LogCount(L"did not answer"), 0) << LogText();
    const std::vector<CString> boxes = MessageTexts();
    if (road.box) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].Left(static_cast<int>(wcslen(road.message))), CString(road.message));
      EXPECT_EQ(LogCount(L"not sent"), 0) << LogText();
    } else {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(LogCount(L"not sent"), 1) << LogText();
      EXPECT_EQ(LogCount(road.message), 1) << LogText();
    }
    EXPECT_EQ(m_link.m_refused, 1) << "not tried again";
    // A refused login names no password, in whatever the log shows.
    EXPECT_EQ(LogCount(L"1234"), 0) << LogText();
    EXPECT_FALSE(m_dlg->m_bBusy) << "no wait cursor";
    EXPECT_TRUE(m_dlg->m_btnConnect.IsWindowEnabled()) << "Connect is the user's";
  }
}

}  // namespace refused_commands_test
