// An answer goes to the request that asked for it, against the simulated tracker on the manual
// clock: a command typed while a tab's list read is out takes none of the list's lines (the device
// answers in order and echoes nothing); a diagnosis line changes only the Diagnosis page, and only
// while it is shown; a restart of the device under the password prompt ends that prompt before the
// restarted device's own prompt opens; a page's answer is the line that starts with it.
#include <QTimer>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "deadlines_fixture.h"
#include "devsim/recordstore.h"
#include "gui/dlg/geofencedlg.h"
#include "gui/dlg/settingdlg.h"
#include "resources/settingresource.h"

namespace answer_targets_test {

using sessiontest::kMessageWaitMs;

const std::string kDefinition =
    "<brelvano S=\"$T\" D=\";\" R=\"Res\" cmd=\"SHDC\" res=\"SHDR\" V=\"1\">\r\n"
    "<grp id=\"1\" title=\"General\" hdr=\"GEN\"><item fid=\"APN\" type=\"edit\" curr=\"web\" max=\"20\"/></grp>\r\n"
    "<grp id=\"6\" title=\"Geofence\" hdr=\"CGF\" max=\"1000\" unit=\"0\" ord=\"DATGRIO\">"
    "<item fid=\"Latitude\" type=\"edit\" curr=\"\"/></grp>\r\n"
    "<grp id=\"26\" title=\"Access points\" hdr=\"APS\"><item fid=\"Preset\" type=\"edit\"/></grp>\r\n"
    "</brelvano>\r\n";

// The command the user types; the device answers it after what it owes before it.
constexpr const char kTyped[] = "$PVRMARK";
constexpr const char kTypedAnswer[] = "$PVR;MARK;OK";

class AnswerTargetsTest : public sessiontest::DeadlinesFixture {
 protected:
  void SetUp() override {
    DeadlinesFixture::SetUp();
    if (HasFatalFailure()) return;
    // The device holds back its answer to the held request and sends it, in order, in front of the
    // answer of the command typed after it.
    sim.AddFirstHandler([this](const std::string& raw, devsim::Responder& out) {
      const std::string line = raw.compare(0, 3, "AT^") == 0 ? raw.substr(3) : raw;
      std::lock_guard<std::mutex> lock(m_mutex);
      if (!m_held.empty() && line == m_held) {
        ++m_heldArrivals;
        return true;
      }
      if (line != kTyped) return false;
      for (const std::string& owed : m_owed) out.SendLine(owed);
      out.SendLine(kTypedAnswer);
      return true;
    });
  }
  void Hold(const std::string& request, std::vector<std::string> owed = {}) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_held = request;
    m_heldArrivals = 0;
    m_owed = std::move(owed);
  }
  int HeldArrivals() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_heldArrivals;
  }
  void ConnectLoaded() {
    Identify("VR600", "150");
    server.ServeXmlFile(kDefinition);
    Connect();
    ASSERT_TRUE(Drive([&] { return Loaded(4) && !m_dlg->m_session.XmlDownloading() && !m_dlg->m_bBusy && m_dlg->m_tabPages.IsWindowEnabled(); },
                      10, kMessageWaitMs))
        << LogText();
  }
  CSettingDialog* Page() const { return m_dlg->m_pSettingDlg; }
  bool SendShown() const {
    CSettingDialog* page = Page();
    return page != nullptr && page->GetDlgItem(IDC_SETTING_SEND) != nullptr &&
           page->GetDlgItem(IDC_SETTING_SEND)->IsWindowVisible();
  }

  // The General page shown; its APN parameter (nullptr when the page is not drawn).
  PARAM_INFO* ShowGeneralApn() {
    SelectTab(TabTitled(L"General"));
    EXPECT_TRUE(Drive([&] { return SendShown() && m_dlg->m_tabPages.IsWindowEnabled(); }, 10, kMessageWaitMs));
    auto* apn = SendShown() ? static_cast<PARAM_INFO*>(Page()->m_pParamList->GetHead()) : nullptr;
    return apn != nullptr && apn->pValueWnd != nullptr ? apn : nullptr;
  }
  // The APN typed and the page SENT; the device holds the write back, unanswered. FALSE when the
  // write never reaches it.
  bool SendApnHeld(PARAM_INFO* apn, const CString& typed) {
    Hold("$TGEN;" + typed.ToUtf8());
    apn->pValueWnd->SetWindowText(typed);
    CSettingDialog* page = Page();
    page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SETTING_SEND, BN_CLICKED),
                      reinterpret_cast<LPARAM>(page->GetDlgItem(IDC_SETTING_SEND)->GetSafeHwnd()));
    return Drive([&] { return HeldArrivals() == 1; }, 10, kMessageWaitMs);
  }

  std::mutex m_mutex;
  std::string m_held;
  int m_heldArrivals = 0;
  std::vector<std::string> m_owed;
};

// A tab's list read is out; the user types a command before its answer. The device answers the
// list, then the typed command: the list lines fill the page, the typed command's answer is shown.
TEST_F(AnswerTargetsTest, ACommandTypedWhileAListReadIsOutTakesNoneOfTheList) {
  struct Case {
    const char* name;
    const wchar_t* tab;
    std::string request;
    std::vector<std::string> list;
    std::function<bool()> filled;
    const wchar_t* failure;  // what the read says when its lines never reach it
  };
  const Case cases[] = {
      {"the geofence list", L"Geofence", "$PVRRGEO", {"$PVR;GEO;Req;1;3;25.0;121.5;300", "$PVR;GEO;Total;1"},
       [&] { return PageBack(m_dlg->m_pGeofenceDlg, IDC_GEOFENCE_ADD) && m_dlg->m_pGeofenceDlg->m_list.GetItemCount() == 1; },
       L"Can not Open Geofence Setting Dialog"},
      {"the access points", L"Access points", "$PVRRAP", {"$PVR;AP;Req;1;home;WPA2;secret", "$PVR;AP;Total;1"},
       [&] { return Page() != nullptr && Page()->m_arrPresets.GetSize() == 1 && !m_dlg->m_bBusy; },
       L"Error: the device did not answer AT^$PVRRAP in time"},
  };
  ConnectLoaded();
  if (HasFatalFailure()) return;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectTab(TabTitled(L"General"));
    ASSERT_TRUE(Drive([&] { return SendShown() && m_dlg->m_tabPages.IsWindowEnabled(); }, 10, kMessageWaitMs));
    Hold(c.request, c.list);
    m_dlg->m_listLog.ResetContent();
    // The user types once the read is out, while the tab waits for its list.
    bool typed = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
      if (typed || HeldArrivals() == 0) return;
      typed = true;
      Type(CString::FromUtf8(kTyped));
    });
    user.start(1);
    SelectTab(TabTitled(c.tab));
    EXPECT_TRUE(Drive([&] { return (c.filled() && LogHas(CString::FromUtf8(kTypedAnswer))) || LogHas(c.failure); }, 10,
                      kMessageWaitMs))
        << LogText();
    user.stop();
    EXPECT_TRUE(typed);
    EXPECT_TRUE(c.filled()) << "the list reached its page\n" << LogText();
    EXPECT_FALSE(LogHas(c.failure)) << LogText();
    EXPECT_TRUE(LogHas(CString::FromUtf8(kTypedAnswer))) << "the typed command's answer is shown\n" << LogText();
    ExpectUsable();
    Hold(std::string());
  }
}

// A list read typed on the command line while General is shown: the device echoes it and sends
// its entries and its total each in a delivery of its own. Every line of the answer is the typed
// command's: shown in the log, and no list or page takes it.
TEST_F(AnswerTargetsTest, ATypedListReadsAnswerInManyDeliveriesIsAllShown) {
  const struct {
    const char* name;
    std::string typed;
    std::vector<std::string> answer;
  } cases[] = {
      {"the geofence list", "$PVRRGEO",
       {"$PVR;GEO;Req;1;3;25.0;121.5;300", "$PVR;GEO;Req;2;3;25.5;121.0;200", "$PVR;GEO;Total;2"}},
      {"the access points", "$PVRRAP", {"$PVR;AP;Req;1;home;WPA2;secret", "$PVR;AP;Req;2;work;WPA2;other", "$PVR;AP;Total;2"}},
  };
  ConnectLoaded();
  if (HasFatalFailure()) return;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SelectTab(TabTitled(L"General"));
    ASSERT_TRUE(Drive([&] { return SendShown() && m_dlg->m_tabPages.IsWindowEnabled(); }, 10, kMessageWaitMs));
    // The device takes the typed command and answers it below, delivery by delivery.
    Hold(c.typed);
    m_dlg->m_listLog.ResetContent();
    Type(CString::FromUtf8(c.typed));
    ASSERT_TRUE(Drive([&] { return HeldArrivals() == 1; }, 10, kMessageWaitMs)) << "the typed command went out";
    ASSERT_TRUE(sim.Send(c.typed + "\r\n"));
    ASSERT_TRUE(Drive([&] { return m_dlg->Echo().Seen(); }, 10, kMessageWaitMs)) << "the echo came alone";
    for (const std::string& line : c.answer) {
      ASSERT_TRUE(sim.Send(line + "\r\n"));
      EXPECT_TRUE(Drive([&] { return LogHas(CString::FromUtf8(line)); }, 10, kMessageWaitMs))
          << line << " is shown as the typed command's answer\n" << LogText();
    }
    EXPECT_TRUE(m_dlg->m_geofenceTable[0].strLatitude.IsEmpty()) << "no list took the answer";
    EXPECT_TRUE(Page() == nullptr || Page()->m_arrPresets.GetSize() == 0) << "no page took the answer";
    EXPECT_FALSE(LogHas(L"Error")) << LogText();
    ExpectUsable();
    Hold(std::string());
  }
}

// A page's SEND is answered by the line that starts with its answer: the same words inside another
// line the device sends (a text it relays, a value it carries) answer nothing, and the page's
// values wait for their own answer.
TEST_F(AnswerTargetsTest, APageAnswerMetInsideAnotherLineAnswersNothing) {
  ConnectLoaded();
  if (HasFatalFailure()) return;
  PARAM_INFO* apn = ShowGeneralApn();
  ASSERT_NE(apn, nullptr);
  const CString held = apn->strValue;
  ASSERT_TRUE(SendApnHeld(apn, L"web5")) << LogText();
  const std::string relayed = "SMS;+4412345;$TGEN;Res;OK";
  ASSERT_TRUE(sim.Send(relayed + "\r\n"));
  ASSERT_TRUE(Drive([&] { return LogHas(CString::FromUtf8(relayed)); }, 10, kMessageWaitMs)) << LogText();
  EXPECT_TRUE(m_dlg->m_awaitedSteps.IsAwaited(brelvano::DeviceStep::PageWrite)) << "the write waits for its answer";
  EXPECT_EQ(apn->strValue, held) << "the page keeps the value the device held";
  ASSERT_TRUE(sim.Send("$TGEN;Res;OK\r\n"));
  ASSERT_TRUE(Drive([&] { return !m_dlg->m_awaitedSteps.IsAwaited(brelvano::DeviceStep::PageWrite); }, 10, kMessageWaitMs))
      << LogText();
  EXPECT_EQ(apn->strValue, CString(L"web5")) << "its own answer takes the value";
  ExpectUsable();
}

// A noise byte the line framer leaves in the line (an ETX, a 0xFF, a space the line starts with)
// in front of the page's answer: the answer is still the page's, taken once, not a write said
// unanswered that the device took.
TEST_F(AnswerTargetsTest, APageAnswerBehindANoiseByteIsTaken) {
  ConnectLoaded();
  if (HasFatalFailure()) return;
  PARAM_INFO* apn = ShowGeneralApn();
  ASSERT_NE(apn, nullptr);
  const struct {
    const char* name;
    const char* noise;
    const wchar_t* typed;
  } rows[] = {{"an ETX", "\x03", L"web6"}, {"a 0xFF", "\xFF", L"web7"}, {"a space", " ", L"web8"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(SendApnHeld(apn, r.typed)) << LogText();
    ASSERT_TRUE(sim.Send(std::string(r.noise) + "$TGEN;Res;OK\r\n"));
    ASSERT_TRUE(Drive([&] { return !m_dlg->m_awaitedSteps.IsAwaited(brelvano::DeviceStep::PageWrite); }, 10, kMessageWaitMs))
        << LogText();
    EXPECT_EQ(apn->strValue, CString(r.typed)) << "the answer takes the value";
  }
  ExpectUsable();
}

// A diagnosis line changes the Diagnosis page while it is shown and no other page: the poll's answer
// that comes after the user picked General, or one the device sends on its own, leaves General as
// it is (its SEND, no diagnosis view) and is not shown in the log.
TEST_F(AnswerTargetsTest, ADiagnosisLineChangesOnlyTheDiagnosisPageShown) {
  ConnectLoaded();
  if (HasFatalFailure()) return;
  Hold("$PVRDIAG");
  SelectTab(TabTitled(L"Diagnosis"));
  ASSERT_TRUE(Drive([&] { return HeldArrivals() >= 1; }, 10, kMessageWaitMs)) << "the page polls";
  ASSERT_TRUE(sim.Send("$PVR;DIAG;0;1\r\n"));
  ASSERT_TRUE(Drive([&] { return Page()->m_stGps.GetWindowText() == L"GPS: Fixed"; }, 10, kMessageWaitMs))
      << "the Diagnosis page shown takes the line";

  // A poll is out when the user picks General.
  const int polls = HeldArrivals();
  ASSERT_TRUE(Drive([&] { return HeldArrivals() > polls; }, 10, kMessageWaitMs));
  SelectTab(TabTitled(L"General"));
  ASSERT_TRUE(Drive([&] { return SendShown() && m_dlg->m_tabPages.IsWindowEnabled(); }, 10, kMessageWaitMs));
  Page()->m_stGps.SetWindowText(L"");
  m_dlg->m_listLog.ResetContent();
  struct Case {
    const char* name;
    const char* line;
  } cases[] = {
      {"the poll's late answer", "$PVR;DIAG;0;1"},
      {"a line the device sends on its own", "$PVR;DIAG;1;0;00AB12;120;3.5;900;2400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(sim.Send(std::string(c.line) + "\r\n"));
    Run(200);
    EXPECT_TRUE(SendShown()) << "General keeps its SEND";
    EXPECT_FALSE(Page()->m_stGps.IsWindowVisible()) << "no diagnosis view on General";
    EXPECT_EQ(Page()->m_stGps.GetWindowText(), CString());
    EXPECT_FALSE(LogHas(L"$PVR;DIAG")) << LogText();
  }
  EXPECT_EQ(HeldArrivals(), polls + 1) << "the poll ended with its page";
}

// The device starts again while the password prompt is open: the prompt ends before the restarted
// device's own prompt opens (never two prompts at once), and the login the user then gives is the
// new session's only one.
TEST_F(AnswerTargetsTest, ARestartEndsThePasswordPromptOfTheOldSession) {
  Identify("VR600", "150", 0, 1);
  server.ServeXmlFile(kDefinition);
  platform::ModalService& modal = platform::ModalService::Instance();
  HWND first = nullptr;
  bool second = false;
  bool endedFirst = false;
  bool firstBeneath = false;
  modal.ExpectDialog(
      [&](CDialog& d) {
        first = d.GetSafeHwnd();
        EXPECT_TRUE(sim.Send("System Start\r\n"));
        // The user looks at the prompt until it goes (or the next one opens over it).
        Drive([&] { return d.IsModalEnded() || second; }, 10, kMessageWaitMs);
        endedFirst = d.IsModalEnded() && !second;
        return IDCANCEL;
      },
      146);
  modal.ExpectDialog(
      [&](CDialog& d) {
        second = true;
        firstBeneath = CWnd::FromHandle(first) != nullptr;
        d.SetDlgItemText(1065, L"1234");
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return IDCANCEL;  // not reached: the OK handler ends the prompt
      },
      146);
  Connect();
  ASSERT_TRUE(Drive([&] { return second && ReadyCommands() >= 2 && Loaded(4) && !m_dlg->m_session.XmlDownloading() && !m_dlg->m_bBusy; },
                    10, kMessageWaitMs))
      << LogText();
  EXPECT_TRUE(endedFirst) << "the restart ended the old session's prompt";
  EXPECT_FALSE(firstBeneath) << "the old prompt stayed open beneath the new one";
  EXPECT_EQ(tracker.Passwords(), std::vector<std::string>{"1234"});
  EXPECT_TRUE(m_dlg->m_bPortOpen) << LogText();
  ExpectUsable();
}

}  // namespace answer_targets_test
