// A step of the session's road that the device refuses ("$PVR;<word>;ERR") or leaves unanswered,
// against the simulated tracker on the manual clock. A refusal is said at once as the device's
// refusal, in red, and never as silence: the language setting refused leaves the device its own
// language and the road goes on to the definition; any other step refused ends the session at once,
// as the silence ends it at the step's deadline.
#include <filesystem>
#include <functional>
#include <string>

#include "deadlines_fixture.h"
#include "platform/files.h"

namespace road_refusals_test {

using sessiontest::Definition;
using sessiontest::kMessageWaitMs;
using sessiontest::Tab;

class RoadRefusalsTest : public sessiontest::DeadlinesFixture {
 protected:
  // The log line holding text is drawn in red.
  bool LoggedInRed(const CString& text) const {
    for (int i = 0; i < m_dlg->m_listLog.GetCount(); ++i)
      if (m_dlg->m_listLog.GetText(i).Find(text) >= 0) return m_dlg->m_listLog.GetItemData(i) == DWORD_PTR(RGB(255, 0, 0));
    return false;
  }
};

struct RoadStep {
  const char* name;
  std::function<void()> arrange;  // the device's identity and what it serves
  std::string command;            // the step's command as the device receives it (without "AT^")
  std::string refusal;            // the device's refusal of it
  const wchar_t* named;           // the refusal message names this much of the command
  bool goesOn = false;            // refused, the road goes on to the definition
};

TEST_F(RoadRefusalsTest, ARefusedStepIsSaidAtOnceAndASilentOneAtItsDeadline) {
  auto singleFile = [&] { ServeTwoPages(false); };
  auto subFiles = [&] { ServeTwoPages(true); };
  auto json = [&] {
    Identify("VR600", "2.1", 1);
    server.ServeJson("1,ID,Identifier", sessiontest::kTwoPageJson, 2);
  };
  auto language = [&] {
    Identify("VR735", "15");
    server.ServeXmlSubFiles({{"GEN", Definition(Tab("General", "GEN"))}, {"EVT", Definition(Tab("Events", "EVT"))}});
  };
  const RoadStep steps[] = {
      {"the version query", singleFile, "$PVRVer", "$PVR;Ver;ERR", L"$PVRVer;1416"},
      {"the language", language, "$PVRSetLang", "$PVR;SetLang;ERR", L"$PVRSetLang=", true},
      {"the definition request", singleFile, "$PVRGetXml", "$PVR;GetXml;ERR", L"$PVRGetXml"},
      {"the definition's start refused by its answer word", singleFile, "$PVRGetXml", "$PVR;StartXML;ERROR", L"$PVRGetXml"},
      {"the sub-file names", subFiles, "$PVRReqHdr", "$PVR;Hdr;ERR", L"$PVRReqHdr"},
      {"the assignment header table", json, "$PVRGetCsv", "$PVR;CSV;ERR", L"$PVRGetCsv"},
      {"the JSON definition", json, "$PVRGetJson", "$PVR;GetJson;ERR", L"$PVRGetJson"},
  };
  auto loaded = [&] { return Loaded(3) && !m_dlg->m_session.XmlDownloading() && !m_dlg->m_session.JsonDownloading() && !m_dlg->m_bBusy; };
  for (const RoadStep& step : steps) {
    for (const devsim::Fault fault : {devsim::Fault::Error, devsim::Fault::Silent}) {
      const bool refused = fault == devsim::Fault::Error;
      SCOPED_TRACE(std::string(step.name) + (refused ? ", refused" : ", silent"));
      m_dlg->m_listLog.ResetContent();
      platform::ModalService::Instance().ClearRecords();
      faults.Clear();
      step.arrange();
      faults.Set(step.command, fault, step.refusal);
      const uint64_t startedAt = Now();
      Connect();
      if (HasFatalFailure()) return;
      if (refused && step.goesOn) {
        ASSERT_TRUE(Drive(loaded, 10, kMessageWaitMs)) << "the road goes on to the definition\n" << LogText();
        EXPECT_EQ(faults.Hits(), 1);
        const CString said = L"The device refused the language setting (AT^" + CString(step.named);
        EXPECT_EQ(LogCount(said), 1) << LogText();
        EXPECT_EQ(LogCount(L"): it keeps its own language."), 1) << LogText();
        EXPECT_TRUE(LoggedInRed(said)) << LogText();
        // Nothing of the road is owed: no deadline ends the session later.
        Run(2 * CBrelvanoDlg::kStepDeadlineMs);
        EXPECT_TRUE(m_dlg->m_bPortOpen) << LogText();
        EXPECT_EQ(LogCount(L"did not answer"), 0) << LogText();
        ExpectUsable();
        Click(IDC_BTN_DISCONNECT);
        std::filesystem::remove(m_dlg->m_strModuleDir.ToUtf8() + "BrelvanoParam.xml");
        continue;
      }
      const CString said = refused ? CString(L"Error: the device refused ") : CString(L"Error: the device did not answer ");
      ASSERT_TRUE(Drive([&] { return !m_dlg->m_bPortOpen && LogHas(said); }, 10, kMessageWaitMs)) << LogText();
      const uint64_t endedAfter = Now() - startedAt;
      if (refused) {
        EXPECT_LT(endedAfter, static_cast<uint64_t>(CBrelvanoDlg::kStepDeadlineMs) / 2) << "said at once";
      } else {
        EXPECT_GE(endedAfter, static_cast<uint64_t>(CBrelvanoDlg::kStepDeadlineMs) / 2) << "said at the deadline";
      }
      EXPECT_TRUE(LogHas(said + L"AT^" + step.named) || LogHas(said + step.named)) << "names the command\n" << LogText();
      EXPECT_TRUE(LoggedInRed(said)) << LogText();
      // Past the step's deadline: the one message stands alone.
      Run(CBrelvanoDlg::kStepDeadlineMs + 2000);
      EXPECT_EQ(LogCount(L"did not answer"), refused ? 0 : 1) << LogText();
      EXPECT_EQ(LogCount(L"the device refused"), refused ? 1 : 0) << LogText();
      EXPECT_TRUE(MessageTexts().empty());
      EXPECT_FALSE(m_dlg->m_bPortOpen);
      ExpectUsable();
      EXPECT_TRUE(m_dlg->m_btnConnect.IsWindowEnabled()) << "Connect is the user's";
      std::filesystem::remove(m_dlg->m_strModuleDir.ToUtf8() + "BrelvanoParam.xml");
    }
  }
}

}  // namespace road_refusals_test
