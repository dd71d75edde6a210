// On a real X display, with the user's own pointer (XTest): a failure before any page exists is said
// where the user sees it. A Connect to a tracker that never answers, an Open with "USB" chosen and
// no device plugged in, a device unplugged while connected, and a Connect that waits for a USB
// device each leave what happened and what the user can do as the newest lines of the communication
// log, which the screen shows (the logo does not cover it) while the window has no pages. In each
// language the buttons are named, to a screen reader and in the log's advice, as their faces read,
// and the download's resend progress is in the window's language.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <string>

#include "shown_window_fixture.h"
#include "devsim/faultswitch.h"
#include "gui/dlg/dictionary.h"
#include "platform/modal.h"
#include "reference/default/appregsettings.h"
#include "screen_util.h"
#include "xtest_input.h"

namespace failure_messages_test {

// An interface language of the window and the captions its Connect, Disconnect and Open faces read.
struct Language {
  const char* name;
  DWORD id;
  const wchar_t* connect;
  const wchar_t* disconnect;
  const wchar_t* open;
};
const Language kLanguages[] = {
    {"English", 9, L"CONNECT", L"DISCONNECT", L"OPEN"},
    {"Portuguese", brelvano::kLanguagePortuguese, L"CONECTAR", L"DESCONECTAR", L"ABRIR"},
};

class FailureMessages : public displaytest::ShownTrackerFixture {
 protected:
  // The user's pointer clicks the button in its middle.
  void ClickWithPointer(int id) {
    QWidget* button = m_dlg->GetDlgItem(id)->GetWidget();
    input.MoveTo(button->mapToGlobal(button->rect().center()));
    input.Click(1);
  }
  // A tracker with the definition in one file, connected with the user's pointer.
  void ConnectWithPointer() {
    devsim::TrackerIdentity id;
    id.model = "VR600";
    id.version = "150";
    tracker.SetIdentity(id);
    ASSERT_TRUE(SelectSimPort());
    ClickWithPointer(IDC_BTN_CONNECT);
  }
  // A connected tracker whose pages are there, then unplugged; the session has ended.
  void ConnectThenUnplug() {
  server.ServeXmlFile(sessiontest::Definition(sessiontest::Tab("General", "GEN")));
  ASSERT_NO_FATAL_FAILURE(ConnectWithPointer());
  ASSERT_TRUE(Drive([&] { return Loaded(2) && !m_dlg->m_bBusy; }, 10)) << LogText().ToUtf8();
  sim.Unplug();
  ASSERT_TRUE(Drive([&] { return !m_dlg->m_bPortOpen; }, 10)) << LogText().ToUtf8();
  }
  // The newest log line says what the user can do, the line before it (or the same) what failed;
  // the log shows them, and the screen shows the log as it draws itself: nothing covers it.
  void ExpectInView(const CString& what, const CString& todo) {
    const int last = m_dlg->m_listLog.GetCount() - 1;
    ASSERT_GE(last, 0) << "the log is empty";
    EXPECT_NE(m_dlg->m_listLog.GetText(last).Find(todo), -1) << LogText().ToUtf8();
    const bool said = m_dlg->m_listLog.GetText(last).Find(what) >= 0 ||
                      (last > 0 && m_dlg->m_listLog.GetText(last - 1).Find(what) >= 0);
    EXPECT_TRUE(said) << LogText().ToUtf8();
    EXPECT_TRUE(m_dlg->m_listLog.IsWindowVisible()) << "the log is hidden";
    const int top = m_dlg->m_listLog.GetTopIndex();
    EXPECT_TRUE(top <= last && last < top + 4) << "the newest line is scrolled away";
    EXPECT_TRUE(displaytest::ScreenShows(m_dlg->m_listLog.GetWidget(), [] { platform::PumpPendingEvents(); }))
        << "the screen does not show the log";
    EXPECT_EQ(m_dlg->m_pSettingDlg, nullptr) << "the window has no pages";
    // Without pages the log below the logo covers no control and stays inside the window.
    std::string faults;
    for (const std::string& f : displaytest::LayoutFaults(m_dlg->GetWidget())) faults += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << faults;
    if (const char* dir = std::getenv("BRELVANO_SCREENSHOT_DIR"))
      displaytest::ScreenUnder(m_dlg->GetWidget())
          .save(QString::fromUtf8(dir) + "/no-pages-" +
                QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png");
  }
  static QString AccessibleText(CWnd* wnd, QAccessible::Text what) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(wnd->GetWidget());
    return a != nullptr ? a->text(what) : QString("(no interface)");
  }
  CString LogText() const {
    CString all;
    for (const CString& line : LogLines()) all += line + L"\n";
    return all;
  }

};

TEST_F(FailureMessages, AConnectThatGetsNoAnswerSaysSoInTheLog) {
  sim.SetSilent(true);
  ASSERT_TRUE(SelectSimPort());
  ClickWithPointer(IDC_BTN_CONNECT);
  ASSERT_TRUE(PumpUntil([&] { return m_dlg->m_bPortOpen != FALSE; })) << "the click reaches Connect";
  ASSERT_TRUE(Drive([&] { return !m_dlg->m_bPortOpen && !m_dlg->m_bBusy; }, 100)) << LogText().ToUtf8();
  ExpectInView(L"did not answer", L"then press CONNECT again");
}

// DISCONNECT pressed while a silent tracker is waited for ends the start without a failure: no
// "did not answer" and no advice to check the port, also once the start's deadline has passed.
TEST_F(FailureMessages, ADisconnectByTheUserBlamesNothing) {
  sim.SetSilent(true);
  ASSERT_TRUE(SelectSimPort());
  ClickWithPointer(IDC_BTN_CONNECT);
  ASSERT_TRUE(PumpUntil([&] { return m_dlg->m_bPortOpen != FALSE; })) << "the click reaches Connect";
  ClickWithPointer(IDC_BTN_DISCONNECT);
  ASSERT_TRUE(PumpUntil([&] { return !m_dlg->m_bPortOpen && !m_dlg->m_bBusy; })) << LogText().ToUtf8();
  Run(30000);
  EXPECT_FALSE(LogHas(L"did not answer")) << LogText().ToUtf8();
  EXPECT_FALSE(LogHas(L"The connection has ended")) << LogText().ToUtf8();
  EXPECT_TRUE(m_dlg->m_listLog.IsWindowVisible());
}

TEST_F(FailureMessages, AnOpenWithNoUsbDeviceSaysWhatToDo) {
  ASSERT_TRUE(SelectPort(L"USB"));
  m_folder.Write("chosen_Param.xml", sessiontest::Definition(sessiontest::Tab("General", "GEN")));
  platform::ModalService::Instance().ExpectFileDialog(m_folder.CPath("chosen_Param.xml"));
  ClickWithPointer(IDC_BTN_OPEN);
  ASSERT_TRUE(PumpUntil([&] { return LogHas(L"Open: no USB device found"); })) << LogText().ToUtf8();
  ExpectInView(L"Open: no USB device found", L"Plug the device in, then press OPEN again.");
}

TEST_F(FailureMessages, AnUnpluggedDeviceIsNamedAfterThePagesGo) {
  ASSERT_NO_FATAL_FAILURE(ConnectThenUnplug());
  ExpectInView(L"the device was removed", L"Plug the device in again, then press CONNECT.");
}

TEST_F(FailureMessages, AUsbSearchSaysWhatItWaitsForAndHowToStop) {
  ASSERT_TRUE(SelectPort(L"USB"));
  ClickWithPointer(IDC_BTN_CONNECT);
  ASSERT_TRUE(PumpUntil([&] { return LogHas(L"Waiting for the USB device"); })) << LogText().ToUtf8();
  ExpectInView(L"Waiting for the USB device", L"press DISCONNECT to stop");
  ClickWithPointer(IDC_BTN_DISCONNECT);
  ASSERT_TRUE(PumpUntil([&] { return !m_dlg->m_bBusy; })) << "DISCONNECT ends the search";
}

// A tracker gone silent partway through its definition: the newest log line says which packet is
// asked for again and how to stop, and the screen shows it; the named button stops.
TEST_F(FailureMessages, ASilentDownloadSaysWhatItWaitsForAndHowToStop) {
  std::string tabs;
  for (const char* title : {"General", "Report", "Events", "Service", "Network", "Inputs", "Outputs"})
    tabs += sessiontest::Tab(title, title);
  const std::string xml = sessiontest::Definition(tabs);
  ASSERT_GT(xml.size(), 512u);
  ASSERT_LE(xml.size(), 1024u);  // two packets
  server.ServeXmlFile(xml);
  server.SetSilentAfter(1);
  ASSERT_NO_FATAL_FAILURE(ConnectWithPointer());
  ASSERT_TRUE(Drive([&] { return LogHas(L"has not sent packet 2 of 2"); }, 10)) << LogText().ToUtf8();
  // The newest line says it all; the download's log is longer than the screen shows, so the line is
  // looked for inside the list's visible area.
  const int last = m_dlg->m_listLog.GetCount() - 1;
  ASSERT_GE(last, 0);
  const CString newest = m_dlg->m_listLog.GetText(last);
  EXPECT_NE(newest.Find(L"has not sent packet 2 of 2 for 5 s: asking again (try 1 of 15); press DISCONNECT to stop."), -1)
      << LogText().ToUtf8();
  EXPECT_TRUE(m_dlg->m_listLog.IsWindowVisible()) << "the log is hidden";
  RECT item{};
  RECT client{};
  m_dlg->m_listLog.GetItemRect(last, &item);
  m_dlg->m_listLog.GetClientRect(&client);
  EXPECT_TRUE(item.top >= client.top && item.bottom <= client.bottom) << "the newest line is scrolled away";
  EXPECT_TRUE(displaytest::ScreenShows(m_dlg->m_listLog.GetWidget(), [] { platform::PumpPendingEvents(); }))
      << "the screen does not show the log";
  ClickWithPointer(IDC_BTN_DISCONNECT);
  ASSERT_TRUE(PumpUntil([&] { return !m_dlg->m_bPortOpen; })) << "DISCONNECT ends the download";
}

// A screen reader names Connect, Disconnect and Open as their faces read, and every control of the
// window describes itself by no number; the advice in the log names the buttons so too.
TEST_F(FailureMessages, TheButtonsAreNamedAsTheirFacesReadInEachLanguage) {
  for (const Language& c : kLanguages) {
    SCOPED_TRACE(c.name);
    ReopenIn(c.id);
    if (HasFatalFailure()) return;
    const std::pair<int, const wchar_t*> buttons[] = {
        {IDC_BTN_CONNECT, c.connect}, {IDC_BTN_DISCONNECT, c.disconnect}, {IDC_BTN_OPEN, c.open}};
    for (const auto& b : buttons)
      EXPECT_EQ(AccessibleText(m_dlg->GetDlgItem(b.first), QAccessible::Name), QString::fromWCharArray(b.second));
    for (CWnd* child = m_dlg->GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT))
      EXPECT_EQ(AccessibleText(child, QAccessible::Description), QString())
          << "control " << child->GetDlgCtrlID() << " is described by a number";

    ASSERT_TRUE(SelectPort(L"USB"));
    ClickWithPointer(IDC_BTN_CONNECT);
    ASSERT_TRUE(PumpUntil([&] { return LogHas(L"Waiting for the USB device"); })) << LogText().ToUtf8();
    ExpectInView(L"Waiting for the USB device", CString(L"press ") + c.disconnect + L" to stop");
    ClickWithPointer(IDC_BTN_DISCONNECT);
    ASSERT_TRUE(PumpUntil([&] { return !m_dlg->m_bBusy && m_dlg->m_btnOpen.IsWindowEnabled(); }))
        << "DISCONNECT ends the search";

    m_folder.Write("chosen_Param.xml", sessiontest::Definition(sessiontest::Tab("General", "GEN")));
    platform::ModalService::Instance().ExpectFileDialog(m_folder.CPath("chosen_Param.xml"));
    ClickWithPointer(IDC_BTN_OPEN);
    ASSERT_TRUE(PumpUntil([&] { return LogHas(L"Open: no USB device found"); })) << LogText().ToUtf8();
    ExpectInView(L"Open: no USB device found", CString(L"then press ") + c.open + L" again.");
  }
}

// In each language, what the road of a session says when it cannot go on names the button that
// starts it again as its face reads on the screen, and the download's resend progress comes in the
// window's language. The refusals are said as the device's refusal, in the words the step's
// silence is said in (the log's own English lines).
class FailureMessagesIn : public FailureMessages, public ::testing::WithParamInterface<Language> {
 protected:
  void SetUp() override {
    FailureMessages::SetUp();
    if (HasFatalFailure()) return;
    ReopenIn(GetParam().id);
    if (HasFatalFailure()) return;
    // The face is a picture of the word: the screen's control gives it by its accessible name.
    face = CString::FromUtf8(AccessibleText(&m_dlg->m_btnConnect, QAccessible::Name).toStdString());
    ASSERT_EQ(face, CString(GetParam().connect)) << "the face reads the window's word";
  }
  // Connect pressed with the user's pointer; true once the session has ended by itself.
  bool ConnectUntilTheSessionEnds() {
    if (!SelectSimPort()) return false;
    ClickWithPointer(IDC_BTN_CONNECT);
    return PumpUntil([&] { return m_dlg->m_bPortOpen != FALSE; }) &&
           Drive([&] { return !m_dlg->m_bPortOpen && !m_dlg->m_bBusy; }, 100);
  }
  void Identify(const char* model, const char* version) {
    devsim::TrackerIdentity id;
    id.model = model;
    id.version = version;
    tracker.SetIdentity(id);
  }

  CString face;  // the Connect button's caption as its face shows it
  devsim::FaultSwitch faults{sim};
};

TEST_P(FailureMessagesIn, TheRoadsEndNamesConnectAsItsFaceReads) {
  const std::string page = sessiontest::Definition(sessiontest::Tab("General", "GEN"));
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const wchar_t* what;
  };
  const Case cases[] = {
      {"a tracker that never answers", [&] { sim.SetSilent(true); }, L"did not answer"},
      {"the definition request refused",
       [&] {
         Identify("VR600", "150");
         server.ServeXmlFile(page);
         faults.Set("$PVRGetXml", devsim::Fault::Error, "$PVR;GetXml;ERR");
       },
       L"Error: the device refused AT^$PVRGetXml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    ASSERT_TRUE(ConnectUntilTheSessionEnds()) << LogText().ToUtf8();
    ExpectInView(c.what, L"then press " + face + L" again.");
    sim.SetSilent(false);
    faults.Clear();
  }
  // A refused language setting leaves the device its own: the road goes on to the definition.
  Identify("VR735", "15");
  server.ServeXmlSubFiles({{"GEN", page}});
  faults.Set("$PVRSetLang", devsim::Fault::Error, "$PVR;SetLang;ERR");
  ASSERT_TRUE(SelectSimPort());
  ClickWithPointer(IDC_BTN_CONNECT);
  ASSERT_TRUE(Drive([&] { return Loaded(2) && !m_dlg->m_bBusy; }, 10)) << LogText().ToUtf8();
  EXPECT_TRUE(LogHas(L"The device refused the language setting (AT^$PVRSetLang=")) << LogText().ToUtf8();
  EXPECT_TRUE(LogHas(L"): it keeps its own language.")) << LogText().ToUtf8();
  EXPECT_FALSE(LogHas(L"did not answer")) << LogText().ToUtf8();
}

TEST_P(FailureMessagesIn, AnUnpluggedDeviceIsToldToBeConnectedAsTheFaceReads) {
  ASSERT_NO_FATAL_FAILURE(ConnectThenUnplug());
  ExpectInView(L"the device was removed", L"Plug the device in again, then press " + face + L".");
}

TEST_P(FailureMessagesIn, TheResendProgressComesInTheWindowsLanguage) {
  std::string tabs;
  for (const char* title : {"General", "Report", "Events", "Service", "Network", "Inputs", "Outputs"})
    tabs += sessiontest::Tab(title, title);
  server.ServeXmlFile(sessiontest::Definition(tabs));  // two packets
  server.SetSilentAfter(1);
  ASSERT_NO_FATAL_FAILURE(ConnectWithPointer());
  const bool english = GetParam().id == 9;
  const CString line =
      english ? CString(L"The device has not sent packet 2 of 2 for 5 s: asking again (try 1 of 15); press ") +
                    GetParam().disconnect + L" to stop."
              : CString(L"O dispositivo não enviou o pacote 2 de 2 há 5 s: pedindo de novo (tentativa 1 de 15); "
                        L"pressione ") +
                    GetParam().disconnect + L" para parar.";
  EXPECT_TRUE(Drive([&] { return LogHas(line); }, 10)) << LogText().ToUtf8();
  ClickWithPointer(IDC_BTN_DISCONNECT);
  ASSERT_TRUE(PumpUntil([&] { return !m_dlg->m_bPortOpen; })) << "DISCONNECT ends the download";
}

INSTANTIATE_TEST_SUITE_P(Languages, FailureMessagesIn, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });

}  // namespace failure_messages_test
