// The numbered-parameter set against the simulated tracker, as a user meets it: Connect, the ESN
// road loads the Document folder's definition, the walk reads every tab (the device's record of
// requests is the expected REQ sequence), the pages show the device's values; SEND writes PRG lines
// and the model takes the values on the acknowledgement; silence, an answer without values and USP
// on the last tab each move or end the walk, leaving the window usable.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QEvent>
#include <QObject>
#include <QTimer>

#include "../gui/dlg/mainwindow_fixture.h"
#include "numbered_fixture.h"
#include "devsim/devsim.h"
#include "devsim/numbereddevice.h"
#include "devsim/trackerdevice.h"
#include "session_end.h"
#include "gui/dlg/brandingfiles.h"
#include "gui/dlg/geofencedlg.h"
#include "gui/dlg/settingdlg.h"
#include "platform/files.h"
#include "platform/pumpwait.h"

namespace numbered_session_test {

using numberedtest::Definition;
using numberedtest::kTimeoutMs;
using numberedtest::NumberedSessionTest;
using numberedtest::Req;

TEST_F(NumberedSessionTest, TheWalkReadsEveryTabAndSendWritesTheChangedValues) {
  Connect();
  ASSERT_TRUE(WalkEnded());
  EXPECT_EQ(dlg->m_defHeader.strI, CString(L"123456789012345"));
  EXPECT_EQ(Reads(), (std::vector<std::string>{Req("05", 0, 19), Req("05", 20, 21), Req("50", 25, 44),
                                               Req("50", 45, 64), Req("50", 65, 74)}))
      << "the list page and the two appended tabs are not read";
  EXPECT_EQ(Param(0, 21)->strValue, CString(L"v21"));
  EXPECT_EQ(dlg->m_geofenceTable[0].strLatitude, CString(L"-23.500000"));
  EXPECT_TRUE(dlg->m_tabPages.IsWindowEnabled());
  EXPECT_FALSE(dlg->m_bBusy);

  // The first page is shown with the device's values; two of them change and SEND writes them.
  CSettingDialog* page = dlg->m_pSettingDlg;
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(platform::PumpUntil([&] { return Param(0, 0)->pValueWnd != nullptr; }, kTimeoutMs));
  Param(0, 1)->pValueWnd->SetWindowText(L"changed1");
  Param(0, 20)->pValueWnd->SetWindowText(L"changed20");
  device.ClearRequests();
  dlg->m_nCurTab = 0;
  page->SendPage();
  ASSERT_TRUE(platform::PumpUntil([&] { return device.Requests().size() >= 2 && !dlg->m_session.Tab().MoreLines() && Param(0, 20)->strValue == L"changed20"; },
                                  kTimeoutMs));
  const std::vector<std::string> writes = device.Requests();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_NE(writes[0].find(";01#changed1;02#v2"), std::string::npos) << writes[0];
  EXPECT_EQ(writes[1], "AT^PRG;123456789012345;05;20#changed20;21#v21");
  EXPECT_EQ(Param(0, 1)->strValue, CString(L"changed1"));
  EXPECT_EQ(device.Value(5, 20), "changed20");
}

// A device that starts again at the first read of the walk: a few restarts are sessions started
// again, and once the walk ends they count from none; one that restarts at every walk is given up
// with a message in the log instead of starting a new session forever.
TEST_F(NumberedSessionTest, ADeviceThatRestartsAtEveryWalkIsGivenUpWithAMessage) {
  const std::string firstRead = Req("05", 0, 19);
  struct Case {
    int restarts;  // at the first read of this many walks (-1: of every walk)
    bool givenUp;
  };
  const Case cases[] = {{1, false}, {brelvano::DeviceSession::kMaxRestarts, false}, {-1, true}};
  auto left = std::make_shared<std::atomic<int>>(0);
  auto walks = std::make_shared<std::atomic<int>>(0);
  sim.AddFirstHandler([left, walks, firstRead](const std::string& line, devsim::Responder& out) {
    if (line != firstRead) return false;
    ++*walks;
    if (*left == 0) return false;
    if (*left > 0) --*left;
    return out.Send("System Start\r\n");
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.restarts);
    *left = c.restarts;
    *walks = 0;
    Connect();
    if (c.givenUp) {
      ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_bPortOpen; }, kTimeoutMs)) << "the session ends";
      bool logged = false;
      for (int i = 0; i < dlg->m_listLog.GetCount(); ++i)
        logged = logged || dlg->m_listLog.GetText(i).Find(L"Error: the device keeps starting again") >= 0;
      EXPECT_TRUE(logged) << "the user is told why";
      EXPECT_EQ(walks->load(), brelvano::DeviceSession::kMaxRestarts + 1) << "no session after the last";
    } else {
      ASSERT_TRUE(WalkEnded());
      EXPECT_TRUE(dlg->m_bPortOpen);
      EXPECT_EQ(walks->load(), c.restarts + 1);
      // Restarts after the walk count from none: one more restarts the session once, and it is read.
      ASSERT_TRUE(tracker.SendSystemStart());
      ASSERT_TRUE(platform::PumpUntil([&] { return walks->load() == c.restarts + 2; }, kTimeoutMs));
      ASSERT_TRUE(WalkEnded());
      EXPECT_TRUE(dlg->m_bPortOpen);
      Click(IDC_BTN_DISCONNECT);
    }
  }
}

TEST_F(NumberedSessionTest, SilenceAnEmptyAnswerAndUspOnTheLastTabNeverStallTheWalk) {
  struct Case {
    const char* name;
    int lose;
    bool empty;
    bool unsupported;
  } cases[] = {
      {"no answer to the first request", 1, false, false},
      {"an answer without values", 0, true, false},
      {"USP on the last tab", 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device.ClearRequests();
    device.LoseNext(c.lose);
    device.SetEmptyReply(5, c.empty);
    device.SetUnsupported(50, c.unsupported);
    Connect();
    ASSERT_TRUE(WalkEnded());
    EXPECT_TRUE(dlg->m_tabPages.IsWindowEnabled());
    EXPECT_FALSE(dlg->m_bBusy);
    const std::vector<std::string> reads = Reads();
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.back().substr(0, 26), c.unsupported ? Req("50", 25, 44).substr(0, 26) : Req("50", 65, 74).substr(0, 26));
    Click(IDC_BTN_DISCONNECT);
  }
}

// Chooses the second tab once, as soon as the tab strip is enabled while a write has lines left;
// with a device given, that device leaves its next answer out.
class TabChoice : public QObject {
 public:
  TabChoice(CBrelvanoDlg* dlg, devsim::NumberedDevice* loseNext) : m_dlg(dlg), m_lose(loseNext) {
    dlg->m_tabPages.GetWidget()->installEventFilter(this);
  }
  ~TabChoice() override {
    if (m_dlg->m_tabPages.GetWidget() != nullptr) m_dlg->m_tabPages.GetWidget()->removeEventFilter(this);
  }
  bool chosen = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::EnabledChange && !m_armed && !chosen && m_dlg->m_session.Tab().MoreLines() &&
        m_dlg->m_tabPages.IsWindowEnabled()) {
      m_armed = true;
      if (m_lose != nullptr) m_lose->LoseNext(1);
      QTimer::singleShot(0, this, [this] {
        m_dlg->m_tabPages.SetCurSel(1);
        m_dlg->OnTabSelChange(nullptr, nullptr);
        chosen = true;
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  CBrelvanoDlg* m_dlg;
  devsim::NumberedDevice* m_lose;
  bool m_armed = false;
};

// A write of two lines: after the first line's acknowledgement the tab strip is free for a moment,
// and the user chooses another tab then. The write goes on with the values typed, and the model of
// the written tab takes them; when the device leaves the second line unanswered, the log names the
// line that was not written.
TEST_F(NumberedSessionTest, AWriteCutByATabChangeIsFinishedOrSaysWhatWasNotWritten) {
  auto LogHas = [&](const wchar_t* text) {
    for (int i = 0; i < dlg->m_listLog.GetCount(); ++i)
      if (dlg->m_listLog.GetText(i).Find(text) >= 0) return true;
    return false;
  };
  struct Row {
    const char* name;
    bool answerSecond;
  } rows[] = {
      {"the device answers both lines", true},
      {"the device leaves the second line unanswered", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (int i = 0; i < 22; ++i) device.SetValue(5, i, "v" + std::to_string(i));
    Connect();
    ASSERT_TRUE(WalkEnded());
    ASSERT_TRUE(platform::PumpUntil([&] { return Param(0, 21)->pValueWnd != nullptr; }, kTimeoutMs));
    for (int i = 0; i < 22; ++i) Param(0, i)->pValueWnd->SetWindowText(CString::FromUtf8("w" + std::to_string(i)));
    device.ClearRequests();

    // The user chooses the list tab as soon as the tab strip comes back in the middle of the write
    // (before the next line is due).
    TabChoice choice(dlg, row.answerSecond ? nullptr : &device);
    testsupport::MainWindowFixture::ClickButton(dlg->m_pSettingDlg, IDC_SETTING_SEND);
    const wchar_t* notWritten = L"Line 2 of 2 of the write of tab 1 (General) was not written";
    ASSERT_TRUE(platform::PumpUntil(
        [&] {
          return choice.chosen && !dlg->m_session.Tab().MoreLines() && device.Requests().size() >= 2 &&
                 (row.answerSecond ? Param(0, 21)->strValue == L"w21" : LogHas(notWritten));
        },
        kTimeoutMs))
        << "the write went on after the tab change";
    EXPECT_EQ(dlg->m_tabPages.GetCurSel(), 1);

    const std::vector<std::string> writes = device.Requests();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1], "AT^PRG;123456789012345;05;20#w20;21#w21") << "the values typed, not the model's";
    EXPECT_EQ(device.Value(5, 0), "w0");
    if (row.answerSecond) {
      EXPECT_EQ(device.Value(5, 21), "w21");
      EXPECT_EQ(Param(0, 0)->strValue, CString(L"w0"));
      EXPECT_FALSE(LogHas(L"was not written"));
    } else {
      EXPECT_EQ(device.Value(5, 21), "v21");
      // The model holds what the device holds: the first line's values, not the second's.
      EXPECT_EQ(Param(0, 19)->strValue, CString(L"w19"));
      EXPECT_EQ(Param(0, 21)->strValue, CString(L"v21"));
    }
    Click(IDC_BTN_DISCONNECT);
  }
}

// Calls a profile handler once, as soon as the tab strip is enabled while a write has lines left.
class ProfileStartBetweenLines : public QObject {
 public:
  ProfileStartBetweenLines(CBrelvanoDlg* dlg, std::function<void()> start) : m_dlg(dlg), m_start(std::move(start)) {
    dlg->m_tabPages.GetWidget()->installEventFilter(this);
  }
  ~ProfileStartBetweenLines() override {
    if (m_dlg->m_tabPages.GetWidget() != nullptr) m_dlg->m_tabPages.GetWidget()->removeEventFilter(this);
  }
  bool started = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::EnabledChange && !m_armed && m_dlg->m_session.Tab().MoreLines() && m_dlg->m_tabPages.IsWindowEnabled()) {
      m_armed = true;
      QTimer::singleShot(0, this, [this] {
        m_start();
        started = true;
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  CBrelvanoDlg* m_dlg;
  std::function<void()> m_start;
  bool m_armed = false;
};

// A profile save or change asked for between the two lines of a tab write is refused, saying the
// write is under way: the write goes on to its end and the device takes every line.
TEST_F(NumberedSessionTest, AProfileAskedForBetweenTheLinesOfATabWriteIsRefused) {
  auto LogHas = [&](const wchar_t* text) {
    for (int i = 0; i < dlg->m_listLog.GetCount(); ++i)
      if (dlg->m_listLog.GetText(i).Find(text) >= 0) return true;
    return false;
  };
  static const wchar_t kPath[] = L"/nonexistent-brelvano-dir/profile";
  const struct {
    const char* name;
    LRESULT (CBrelvanoDlg::*handler)(WPARAM, LPARAM);
  } rows[] = {
      {"text profile save", &CBrelvanoDlg::OnSaveTextProfile},
      {"text profile change", &CBrelvanoDlg::OnChangeTextProfile},
      {"XML profile save", &CBrelvanoDlg::OnSaveXmlProfile},
      {"XML profile change", &CBrelvanoDlg::OnChangeXmlProfile},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Values the device does not hold yet: both lines go out.
    const std::string typed = "p" + std::to_string(++n) + "-";
    Connect();
    ASSERT_TRUE(WalkEnded());
    ASSERT_TRUE(platform::PumpUntil([&] { return Param(0, 21)->pValueWnd != nullptr; }, kTimeoutMs));
    for (int i = 0; i < 22; ++i) Param(0, i)->pValueWnd->SetWindowText(CString::FromUtf8(typed + std::to_string(i)));
    dlg->m_listLog.ResetContent();
    device.ClearRequests();
    ProfileStartBetweenLines start(dlg, [&] { (dlg->*row.handler)(0, reinterpret_cast<LPARAM>(kPath)); });
    testsupport::MainWindowFixture::ClickButton(dlg->m_pSettingDlg, IDC_SETTING_SEND);
    ASSERT_TRUE(platform::PumpUntil(
        [&] { return start.started && !dlg->m_session.Tab().MoreLines() && Param(0, 21)->strValue == CString::FromUtf8(typed + "21"); },
        kTimeoutMs))
        << "the write ends with both lines taken";
    EXPECT_TRUE(LogHas(L"The write of tab 1 (General) is still under way")) << "the profile is refused, saying why";
    EXPECT_FALSE(LogHas(L"was not written"));
    EXPECT_EQ(device.Requests().size(), 2u) << "only the write's two lines went out";
    EXPECT_EQ(device.Value(5, 21), typed + "21");
    Click(IDC_BTN_DISCONNECT);
  }
}

// Replies of another exchange come in the same delivery before the answer to a write's first line
// (a late refusal of a geofence write, a "not supported" answer of the BLE code): they are not the
// write's answer. The write goes on to its last line, the device and the model hold every value
// typed, and the log names the reply that was not used.
TEST_F(NumberedSessionTest, AReplyOfAnotherCodeLeavesATabWriteGoing) {
  auto LogCount = [&](const wchar_t* text) {
    int n = 0;
    for (int i = 0; i < dlg->m_listLog.GetCount(); ++i)
      if (dlg->m_listLog.GetText(i).Find(text) >= 0) ++n;
    return n;
  };
  struct Row {
    const char* name;
    const char* unasked;
    const wchar_t* logged;
  } rows[] = {
      {"a late refusal of a geofence write", "RPR;123456789012345;50;ERROR", L"A refusal of code 50"},
      {"a \"not supported\" answer of the BLE code", "USP;123456789012345;41", L"A \"not supported\" answer of code 41"},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string tag = "w" + std::to_string(++n) + "_";
    ConnectAgain();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(platform::PumpUntil([&] { return Param(0, 21)->pValueWnd != nullptr; }, kTimeoutMs));
    for (int i = 0; i < 22; ++i) Param(0, i)->pValueWnd->SetWindowText(CString::FromUtf8(tag + std::to_string(i)));
    device.ClearRequests();
    device.SendBeforeWriteAnswer(5, row.unasked);
    testsupport::MainWindowFixture::ClickButton(dlg->m_pSettingDlg, IDC_SETTING_SEND);
    ASSERT_TRUE(platform::PumpUntil(
        [&] { return (device.Requests().size() >= 2 && !dlg->m_session.Tab().MoreLines() && Param(0, 21)->strValue == CString::FromUtf8(tag + "21")) ||
                     LogCount(L"not written") > 0; },
        kTimeoutMs));
    EXPECT_EQ(LogCount(L"not written"), 0);
    const std::vector<std::string> writes = device.Requests();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1], "AT^PRG;123456789012345;05;20#" + tag + "20;21#" + tag + "21");
    for (int i : {0, 19, 20, 21}) {
      EXPECT_EQ(device.Value(5, i), tag + std::to_string(i));
      EXPECT_EQ(Param(0, i)->strValue, CString::FromUtf8(tag + std::to_string(i))) << "the model holds what the device holds";
    }
    EXPECT_EQ(LogCount(row.logged), 1) << "the reply not used is named";
  }
}

// Presses SEND once, as soon as the page's SEND button is enabled while a write has lines left.
class SendAgain : public QObject {
 public:
  explicit SendAgain(CBrelvanoDlg* dlg) : m_dlg(dlg), m_button(dlg->m_pSettingDlg->GetDlgItem(IDC_SETTING_SEND)->GetWidget()) {
    m_button->installEventFilter(this);
  }
  ~SendAgain() override { m_button->removeEventFilter(this); }
  bool pressed = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::EnabledChange && !m_armed && m_dlg->m_session.Tab().MoreLines() && m_button->isEnabled()) {
      m_armed = true;
      QTimer::singleShot(0, this, [this] {
        CSettingDialog* page = m_dlg->m_pSettingDlg;
        page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SETTING_SEND, BN_CLICKED),
                          reinterpret_cast<LPARAM>(page->GetDlgItem(IDC_SETTING_SEND)->GetSafeHwnd()));
        pressed = true;
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  CBrelvanoDlg* m_dlg;
  QWidget* m_button;
  bool m_armed = false;
};

// A late refusal of another exchange is shown as an error line, which gives the SEND button back
// while a write still has lines to go; SEND pressed then starts no second write over the first:
// the first goes on to its last line, and the log says that nothing was sent for the press.
TEST_F(NumberedSessionTest, ASendWhileATabWriteIsUnderWaySendsNothing) {
  auto LogCount = [&](const wchar_t* text) {
    int n = 0;
    for (int i = 0; i < dlg->m_listLog.GetCount(); ++i)
      if (dlg->m_listLog.GetText(i).Find(text) >= 0) ++n;
    return n;
  };
  Connect();
  ASSERT_TRUE(WalkEnded());
  ASSERT_TRUE(platform::PumpUntil([&] { return Param(0, 21)->pValueWnd != nullptr; }, kTimeoutMs));
  for (int i = 0; i < 22; ++i) Param(0, i)->pValueWnd->SetWindowText(CString::FromUtf8("w" + std::to_string(i)));
  device.ClearRequests();
  device.SendBeforeWriteAnswer(5, "RPR;123456789012345;50;ERROR");
  SendAgain again(dlg);
  ClickButton(dlg->m_pSettingDlg, IDC_SETTING_SEND);
  ASSERT_TRUE(platform::PumpUntil(
      [&] { return again.pressed && !dlg->m_session.Tab().MoreLines() && device.Requests().size() >= 2 && Param(0, 21)->strValue == L"w21"; },
      kTimeoutMs));
  // Any line a second write sent has had its answer by the time the write's last line has.
  ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_session.Tab().Active(); }, kTimeoutMs));
  const std::vector<std::string> writes = device.Requests();
  ASSERT_EQ(writes.size(), 2u) << "one write, of two lines";
  EXPECT_EQ(writes[1], "AT^PRG;123456789012345;05;20#w20;21#w21");
  EXPECT_EQ(LogCount(L"nothing was sent"), 1);
  EXPECT_EQ(LogCount(L"not written"), 0);
}

class NumberedSessionAfterFileTest : public NumberedSessionTest {};

// A definition file opened earlier in the run ends with its session: a device connected afterwards
// gets its geofences read when the tab opens, and SEND writes to it instead of saving locally.
TEST_F(NumberedSessionAfterFileTest, ADeviceConnectedAfterAnOpenedFileIsReadAndWritten) {
  m_folder.Write("Chosen_Param_UP.xml", Definition());
  platform::ModalService::Instance().ExpectFileDialog(m_folder.CPath("Chosen_Param_UP.xml"));
  Click(IDC_BTN_OPEN);
  ASSERT_GT(dlg->m_nTabCount, 0) << "the chosen file is loaded without a port";
  ASSERT_FALSE(dlg->m_bPortOpen);

  Connect();
  ASSERT_TRUE(WalkEnded());
  ASSERT_NE(dlg->m_pGeofenceDlg, nullptr);
  device.ClearRequests();
  ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_GEOFENCE));
  ASSERT_NE(dlg->m_pGeofenceDlg, nullptr);
  EXPECT_EQ(Reads(), (std::vector<std::string>{Req("50", 25, 44), Req("50", 45, 64), Req("50", 65, 74)}))
      << "the geofence list is read from the device";
  EXPECT_EQ(dlg->m_pGeofenceDlg->m_list.GetItemCount(), 1);
  EXPECT_EQ(dlg->m_pGeofenceDlg->m_pRecords[0].strLatitude, CString(L"-23.500000"));

  // The first page: one changed value, SEND, and the device holds it.
  ASSERT_TRUE(OpenTabOfType(dlg, 1));
  CSettingDialog* page = dlg->m_pSettingDlg;
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(platform::PumpUntil([&] { return Param(0, 0)->pValueWnd != nullptr; }, kTimeoutMs));
  Param(0, 3)->pValueWnd->SetWindowText(L"changed3");
  device.ClearRequests();
  ClickButton(page, IDC_SETTING_SEND);
  ASSERT_TRUE(platform::PumpUntil([&] { return device.Value(5, 3) == "changed3"; }, kTimeoutMs))
      << "the numbered SEND reaches the device";
  EXPECT_EQ(device.Requests().front().rfind("AT^PRG;123456789012345;05;00#v0", 0), 0u) << device.Requests().front();
}

// An assignment tab first (its map goes out before its own lines), then a generic tab.
constexpr const char kAssignDefinition[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<BRELVANO S=\"VR600\" I=\"UNIT1\" P=\"0000\" V=\"7\" D=\";\" R=\"RR\" cmd=\"$%s;%s\" res=\"$PVR;%s\">\n"
    "  <grp id=\"1\" tab_id=\"7\" map_id=\"0701\" title=\"Inputs\" hdr=\"INP\" type=\"assign\">\n"
    "    <item fid=\"In1\" type=\"check box\" ID=\"0\"/>\n"
    "    <item fid=\"In2\" type=\"check box\" ID=\"1\"/>\n"
    "    <item fid=\"Level\" type=\"edit\" ID=\"2\"/>\n"
    "  </grp>\n"
    "  <grp id=\"1\" tab_id=\"5\" title=\"General\" hdr=\"GEN\">\n"
    "    <item fid=\"P0\" type=\"edit\" ID=\"0\"/>\n"
    "  </grp>\n"
    "</BRELVANO>\n";

class NumberedAssignSendTest : public NumberedSessionTest {
 protected:
  void SetUp() override {
    NumberedSessionTest::SetUp();
    m_folder.Write("Document/A_Param_7.xml", kAssignDefinition);
  }
};

// The session ends while SEND of an assignment tab waits for the device to take the map: the write
// ends with the page, and the program connects again and reads the device.
TEST_F(NumberedAssignSendTest, SendStopsWhenTheSessionEndsWhileTheMapIsWritten) {
  using testsupport::SessionEnd;
  for (SessionEnd how : {SessionEnd::Disconnect, SessionEnd::Unplug, SessionEnd::SystemStart, SessionEnd::CloseWindow}) {
    SCOPED_TRACE(testsupport::SessionEndName(how));
    ConnectAgain();
    if (HasFatalFailure()) return;
    CSettingDialog* page = dlg->m_pSettingDlg;
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(platform::PumpUntil([&] { return page->m_pParamList != nullptr && page->m_curTab.bAssign == 1; }, kTimeoutMs))
        << "the assignment tab is shown";
    const HWND pageWnd = page->GetSafeHwnd();
    testsupport::AtNextPump([this, how, pageWnd] { testsupport::EndSessionUnderPage(how, dlg, sim, pageWnd); });
    ClickButton(page, IDC_SETTING_SEND);
    EXPECT_EQ(CWnd::FromHandle(pageWnd), nullptr) << "the session ended inside SEND";
    if (how == SessionEnd::SystemStart) {
      ASSERT_TRUE(WalkEnded()) << "the device starts again and is read";
    }
  }
}

// The session ends inside the missing-CSV box of a new settings page's initialisation: the page
// goes, the window stays usable, and the next session builds its pages.
TEST_F(NumberedSessionTest, TheSessionEndsInsideTheMissingCsvBoxOfANewSettingsPage) {
  using testsupport::SessionEnd;
  // The device's own lines wait while the definition's reply is handled: the user ends it.
  for (SessionEnd how : {SessionEnd::Disconnect}) {
    SCOPED_TRACE(testsupport::SessionEndName(how));
    if (!sim.IsRunning()) {
      ASSERT_TRUE(sim.Start()) << sim.LastError();
    }
    ASSERT_TRUE(testsupport::WaitForPortListed(dlg, sim)) << "the port is listed";
    ASSERT_EQ(dlg->m_pSettingDlg, nullptr) << "a new settings page is made";
    bool ended = false;
    platform::ModalService::Instance().ExpectMessageBox(IDOK, [&] {
      CSettingDialog* page = dlg->m_pSettingDlg;
      const CString text = platform::ModalService::Instance().Records().back().text;
      EXPECT_GE(text.Find(L"assignment header table"), 0) << text.ToUtf8();
      ASSERT_NE(page, nullptr);
      ended = true;
      testsupport::EndSessionUnderPage(how, dlg, sim, page->GetSafeHwnd());
    });
    Connect();
    ASSERT_TRUE(platform::PumpUntil([&] { return ended; }, kTimeoutMs)) << "the box of the new page was shown";
    EXPECT_FALSE(dlg->m_bPortOpen);
    EXPECT_EQ(dlg->m_pSettingDlg, nullptr) << "the page went with its session";

    // The next session builds its pages.
    if (!sim.IsRunning()) {
      ASSERT_TRUE(sim.Start()) << sim.LastError();
    }
    ASSERT_TRUE(testsupport::WaitForPortListed(dlg, sim)) << "the port is listed again";
    Connect();
    ASSERT_TRUE(WalkEnded());
    ASSERT_NE(dlg->m_pSettingDlg, nullptr);
    EXPECT_NE(dlg->m_pSettingDlg->GetSafeHwnd(), nullptr) << "the settings page has its window";
    EXPECT_TRUE(dlg->m_tabPages.IsWindowEnabled());
    Click(IDC_BTN_DISCONNECT);
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_pSettingDlg == nullptr; }, kTimeoutMs));
  }
}

}  // namespace
