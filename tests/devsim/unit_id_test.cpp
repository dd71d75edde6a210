// The unit identifier of the single-command page against the simulated $-set tracker on the manual
// clock: GetUnitId shows the device's identifier in the log, SetUnitId changes the identifier every
// later framed command carries, each answer ends its SEND's wait (no "did not answer" follows), and
// while such a command waits no other ";Res" answer is taken as its answer.
#include <string>
#include <vector>

#include "deadlines_fixture.h"

namespace unit_id_test {

using sessiontest::kMessageWaitMs;

// A General page, whose framed command carries the unit identifier, and the command page.
const std::string kDefinition =
    "<brelvano S=\"$T\" I=\"111111\" D=\";\" cmd=\"SHDIDC\" res=\"SDRDH\">\r\n" + sessiontest::Tab("General", "GEN") +
    "<grp id=\"7\" title=\"Command\" hdr=\"CMD\">\r\n"
    "<item fid=\"Command\" type=\"combo\" num=\"2\"><ele>GetUnitId</ele><ele type=\"0\" max=\"6\">SetUnitId</ele></item>\r\n"
    "</grp>\r\n</brelvano>\r\n";

class UnitIdTest : public sessiontest::DeadlinesFixture {
 protected:
  void SetUp() override {
    DeadlinesFixture::SetUp();
    // The General page's command is acknowledged.
    sim.AddHandler([](const std::string& line, devsim::Responder& out) {
      if (line.find("$TGEN;") == std::string::npos) return false;
      out.SendLine("$TGEN;Res;OK");
      return true;
    });
  }
  void Load() {
    Identify("VR600", "150");
    server.ServeXmlFile(kDefinition);
    Connect();
    ASSERT_TRUE(Drive([&] { return Loaded(3) && !m_dlg->m_session.DefinitionAwaited() && m_dlg->m_tabPages.IsWindowEnabled(); },
                      10, kMessageWaitMs))
        << LogText();
    EXPECT_EQ(m_dlg->m_defHeader.strI, CString(L"111111"));
  }
  PARAM_INFO* Shown(int i) const {
    CSettingDialog* page = m_dlg->m_pSettingDlg;
    if (page == nullptr || page->m_pParamList == nullptr || page->m_pParamList->GetCount() <= i) return nullptr;
    return static_cast<PARAM_INFO*>(page->m_pParamList->GetAt(page->m_pParamList->FindIndex(i)));
  }
  // SEND on the command page with this command (and the identifier typed for SetUnitId).
  void SendCommand(int option, const wchar_t* id = nullptr) {
    SelectTab(TabTitled(L"Command"));
    ASSERT_TRUE(Drive([&] { return Shown(0) != nullptr && Shown(0)->pValueWnd != nullptr; }, 10, kMessageWaitMs));
    CSettingDialog* page = m_dlg->m_pSettingDlg;
    auto* command = dynamic_cast<CComboBox*>(Shown(0)->pValueWnd);
    ASSERT_NE(command, nullptr);
    command->SetCurSel(option);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(command->GetDlgCtrlID(), CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(command->GetSafeHwnd()));
    if (id != nullptr) {
      ASSERT_NE(page->m_pCmdEdit, nullptr);
      page->m_pCmdEdit->SetWindowText(id);
    }
    Send();
  }
  // SEND on the General page, whose command carries the unit identifier.
  void SendGeneral() {
    SelectTab(TabTitled(L"General"));
    ASSERT_TRUE(Drive([&] { return Shown(0) != nullptr && Shown(0)->pValueWnd != nullptr; }, 10, kMessageWaitMs));
    Send();
  }
  void Send() {
    CSettingDialog* page = m_dlg->m_pSettingDlg;
    page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SETTING_SEND, BN_CLICKED),
                      reinterpret_cast<LPARAM>(page->GetDlgItem(IDC_SETTING_SEND)->GetSafeHwnd()));
  }
  bool Received(const std::string& line) const {
    for (const std::string& l : sim.ReceivedLines())
      if (l == line || l == "AT^" + line) return true;
    return false;
  }
};

TEST_F(UnitIdTest, TheAnswersReachTheLogAndTheIdentifier) {
  ASSERT_NO_FATAL_FAILURE(Load());
  // A page's command first: its header word is not the unit identifier's.
  ASSERT_NO_FATAL_FAILURE(SendGeneral());
  ASSERT_TRUE(Drive([&] { return Received("$TGEN;111111;x"); }, 10, kMessageWaitMs)) << LogText();
  ASSERT_TRUE(Drive([&] { return LogHas(L"$TGEN;Res;OK"); }, 10, kMessageWaitMs)) << LogText();

  SendCommand(0);
  ASSERT_TRUE(Drive([&] { return Received("$GetUID"); }, 10, kMessageWaitMs)) << LogText();
  EXPECT_TRUE(Drive([&] { return LogHas(L"$GetUID;Res;123456"); }, 10, kMessageWaitMs)) << LogText();

  SendCommand(1, L"654321");
  ASSERT_TRUE(Drive([&] { return Received("$SetUID;654321"); }, 10, kMessageWaitMs)) << LogText();
  EXPECT_TRUE(Drive([&] { return LogHas(L"$SetUID;Res;654321"); }, 10, kMessageWaitMs)) << LogText();
  EXPECT_EQ(tracker.UnitId(), "654321");
  EXPECT_EQ(m_dlg->m_defHeader.strI, CString(L"654321"));

  // Past both waits' deadline: each was answered.
  Run(CBrelvanoDlg::kStepDeadlineMs + 2000);
  EXPECT_EQ(LogCount(L"did not answer"), 0) << LogText();

  // The next framed command carries the new identifier.
  ASSERT_NO_FATAL_FAILURE(SendGeneral());
  EXPECT_TRUE(Drive([&] { return Received("$TGEN;654321;x"); }, 10, kMessageWaitMs)) << LogText();
}

// A device that does not answer the unit identifier: another command's late answer is not taken as
// its answer, and the wait ends with its message.
TEST_F(UnitIdTest, AnotherAnswerIsNotTheUnitIdentifiersAnswer) {
  ASSERT_NO_FATAL_FAILURE(Load());
  tracker.SetIgnored("SetUID", true);
  SendCommand(1, L"654321");
  ASSERT_TRUE(Drive([&] { return Received("$SetUID;654321"); }, 10, kMessageWaitMs)) << LogText();
  ASSERT_TRUE(sim.Send("$T;Res;GEN;OK\r\n"));
  ASSERT_TRUE(Drive([&] { return LogHas(L"$T;Res;GEN;OK"); }, 10, kMessageWaitMs)) << LogText();
  EXPECT_EQ(m_dlg->m_defHeader.strI, CString(L"111111"));
  EXPECT_TRUE(Drive([&] { return LogHas(L"did not answer"); }, 10, kMessageWaitMs)) << LogText();
  EXPECT_EQ(LogCount(L"did not answer"), 1) << LogText();
}

// A SetUID answer naming another identifier than the one sent is said as such and taken for
// nothing: the identifier stays, the command waits on, and its own answer then changes it.
TEST_F(UnitIdTest, AnAnswerNamingAnotherIdentifierChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(Load());
  tracker.SetIgnored("SetUID", true);
  SendCommand(1, L"654321");
  ASSERT_TRUE(Drive([&] { return Received("$SetUID;654321"); }, 10, kMessageWaitMs)) << LogText();
  ASSERT_TRUE(sim.Send("$SetUID;Res;999999\r\n"));
  ASSERT_TRUE(Drive([&] { return LogHas(L"names another unit identifier"); }, 10, kMessageWaitMs)) << LogText();
  EXPECT_EQ(m_dlg->m_defHeader.strI, CString(L"111111"));
  ASSERT_TRUE(sim.Send("$SetUID;Res;654321\r\n"));
  EXPECT_TRUE(Drive([&] { return m_dlg->m_defHeader.strI == L"654321"; }, 10, kMessageWaitMs)) << LogText();
  Run(CBrelvanoDlg::kStepDeadlineMs + 2000);
  EXPECT_EQ(LogCount(L"did not answer"), 0) << LogText();
  EXPECT_EQ(LogCount(L"came again"), 0) << LogText();
  ASSERT_NO_FATAL_FAILURE(SendGeneral());
  EXPECT_TRUE(Drive([&] { return Received("$TGEN;654321;x"); }, 10, kMessageWaitMs)) << LogText();
}

// Each unit-identifier command takes one answer, its own word and "Res" in any letter case: the
// identifier a lower-case SetUID answer gives is the one later commands carry; the same answer
// again is logged as a repeat and answers nothing.
TEST_F(UnitIdTest, EachCommandTakesOneAnswerInAnyLetterCase) {
  ASSERT_NO_FATAL_FAILURE(Load());
  tracker.SetIgnored("GetUID", true);
  tracker.SetIgnored("SetUID", true);
  struct Row {
    const char* name;
    int option;
    const wchar_t* id;
    const char* request;
    std::string answers;
    const wchar_t* identifier;
    int repeats;
  };
  const Row rows[] = {
      {"a GetUID answer twice", 0, nullptr, "$GetUID", "$GetUID;Res;123456\r\n$GetUID;Res;123456\r\n", L"111111", 1},
      {"a lower-case SetUID answer", 1, L"654321", "$SetUID;654321", "$setuid;res;654321\r\n", L"654321", 0},
      {"a SetUID answer, then again in pieces", 1, L"222222", "$SetUID;222222", "$SetUID;Res;222222\r\n$SetU",
       L"222222", 1},
  };
  int repeats = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SendCommand(row.option, row.id);
    ASSERT_TRUE(Drive([&] { return Received(row.request); }, 10, kMessageWaitMs)) << LogText();
    ASSERT_TRUE(sim.Send(row.answers));
    if (row.answers.back() != '\n') {
      ASSERT_TRUE(sim.Send("ID;Res;222222\r\n"));
    }
    repeats += row.repeats;
    // Every row changes the identifier or brings a repeat: the wait ends on what the answers did.
    EXPECT_TRUE(Drive([&] { return LogCount(L"came again") == repeats && m_dlg->m_defHeader.strI == row.identifier; },
                      10, kMessageWaitMs))
        << m_dlg->m_defHeader.strI.ToUtf8() << "\n" << LogText();
  }
  // Each wait was answered; the next framed command carries the identifier set last.
  Run(CBrelvanoDlg::kStepDeadlineMs + 2000);
  EXPECT_EQ(LogCount(L"did not answer"), 0) << LogText();
  ASSERT_NO_FATAL_FAILURE(SendGeneral());
  EXPECT_TRUE(Drive([&] { return Received("$TGEN;222222;x"); }, 10, kMessageWaitMs)) << LogText();
}

}  // namespace unit_id_test
