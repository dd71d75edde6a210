// On a real X display, with the user's own keys (XTest): the program's boxes and dialogs as a user
// meets them. "Really want to exit ?" takes Return (and keypad Enter) as OK and Esc as cancel; Save
// Profile's file dialog writes the profile when a typed name is confirmed with Return and nothing
// with Esc; the BLE detail dialog is a window of its own above the main window, drawn whole there,
// with Tab kept inside it, and listed as a dialog to assistive tools; Esc cancels it and gives the
// main window the keyboard back.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <X11/keysym.h>

#include <string>

#include "../devsim/device_window_fixture.h"
#include "../gui/dlg/model_fill.h"
#include "devsim/setcommanddevice.h"
#include "gui/dlg/bledetaildlg.h"
#include "gui/dlg/bledlg.h"
#include "gui/dlg/settingdlg.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "platform/pumpwait.h"
#include "resources/pageresource.h"
#include "screen_util.h"
#include "key_typer.h"
#include "xtest_input.h"

namespace program_dialogs_test {

using displaytest::KeyTyper;

constexpr int kWaitMs = 20000;

struct KeyCase {
  const char* name;
  uint32_t keysym;
  bool ok;
};
const KeyCase kKeys[] = {
    {"Return", XK_Return, true},
    {"keypad Enter", XK_KP_Enter, true},
    {"Esc", XK_Escape, false},
};

class ProgramBoxKeys : public testsupport::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    ASSERT_TRUE(displaytest::OnXDisplay()) << "run through tests/display/run_on_xvfb.sh";
    ASSERT_TRUE(input.Ok()) << "the X server offers XTest";
  }
  void TearDown() override {
    // The fixture's script again, for its own checks.
    platform::ModalService::Instance().InstallScript();
    MainWindowFixture::TearDown();
  }
  displaytest::XInput input;
};

TEST_F(ProgramBoxKeys, TheExitQuestionTakesReturnAsOkAndEscAsCancel) {
  for (const KeyCase& key : kKeys) {
    SCOPED_TRACE(key.name);
    platform::ModalService::Instance().InstallScript();
    CBrelvanoDlg* dlg = Open(9);
    ASSERT_NE(dlg, nullptr);
    dlg->ShowWindow(SW_SHOW);
    dlg->SetFocus();
    ASSERT_TRUE(platform::PumpUntil([&] { return QApplication::activeWindow() == dlg->GetWidget(); }, kWaitMs));
    platform::ModalService::Instance().UninstallScript();  // the real box
    KeyTyper typer(input, dlg->GetWidget(), "", key.keysym);
    dlg->PostMessage(WM_CLOSE);
    ASSERT_TRUE(platform::PumpUntil([&] { return typer.typed && QApplication::activeModalWidget() == nullptr; }, 3 * kWaitMs));
    EXPECT_FALSE(typer.closedByForce) << "the key answered the question";
    EXPECT_EQ(!dlg->IsWindowVisible(), key.ok) << "OK ends the program's window, cancel keeps it";
  }
}

// The $-set tracker whose settings page has a profile to save.
constexpr char kDefinition[] =
    "<brelvano S=\"$T\" D=\";\" R=\"Res\" cmd=\"SHDC\" res=\"SHDR\" V=\"1\">"
    "<grp id=\"1\" title=\"General\" hdr=\"GEN\">"
    "<item fid=\"APN\" type=\"edit\" curr=\"web\" max=\"20\"/>"
    "<item fid=\"Interval\" type=\"edit_number\" curr=\"30\"/>"
    "</grp></brelvano>";

class SaveProfileKeys : public testsupport::DeviceWindowFixture {
 protected:
  void SetUp() override {
    DeviceWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(displaytest::OnXDisplay()) << "run through tests/display/run_on_xvfb.sh";
    ASSERT_TRUE(input.Ok()) << "the X server offers XTest";
    UseLocalDefinition(tracker, kDefinition);
    dlg->ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    platform::ModalService::Instance().InstallScript();
    DeviceWindowFixture::TearDown();
  }
  devsim::TrackerDevice tracker{sim};
  devsim::SetCommandDevice config{sim, "$T", "Res"};
  displaytest::XInput input;
};

TEST_F(SaveProfileKeys, ATypedNameConfirmedWithReturnIsWrittenAndEscWritesNothing) {
  Connect();
  ASSERT_TRUE(platform::PumpUntil(
      [&] { return dlg->m_pSettingDlg != nullptr && !dlg->m_session.DefinitionAwaited() && dlg->m_tabPages.IsWindowEnabled(); },
      kWaitMs));
  CSettingDialog* page = dlg->m_pSettingDlg;
  CWnd* save = page->GetDlgItem(IDC_SETTING_SAVE_PROFILE);
  ASSERT_NE(save, nullptr);
  int n = 0;
  for (const KeyCase& key : kKeys) {
    SCOPED_TRACE(key.name);
    const std::string name = "keyed" + std::to_string(++n);
    const CString file = L"/" + CString::FromUtf8(name) + L".xml";
    page->SetProfilePath(CString());
    dlg->SetFocus();
    dlg->GetDlgItem(IDC_BTN_CONNECT)->SetFocus();
    ASSERT_TRUE(platform::PumpUntil([&] { return QApplication::activeWindow() == dlg->GetWidget(); }, kWaitMs));
    platform::ModalService::Instance().UninstallScript();  // the real file dialog
    KeyTyper typer(input, dlg->GetWidget(), name, key.keysym);
    page->PostMessage(WM_COMMAND, MAKEWPARAM(IDC_SETTING_SAVE_PROFILE, BN_CLICKED),
                      reinterpret_cast<LPARAM>(save->GetSafeHwnd()));
    ASSERT_TRUE(platform::PumpUntil([&] { return typer.typed && QApplication::activeModalWidget() == nullptr; }, 3 * kWaitMs));
    EXPECT_FALSE(typer.closedByForce) << "the key ended the file dialog";
    // The dialog opens in the folder the user was in last; the page shows the profile's path.
    const CString path = page->m_strProfilePath;
    if (key.ok) {
      EXPECT_TRUE(LogHas(L"Profile Saved Successfully!"));
      EXPECT_EQ(path.Right(file.GetLength()), file) << "the profile is written under the typed name";
      EXPECT_TRUE(platform::FileExists(path));
    } else {
      EXPECT_TRUE(path.IsEmpty()) << "Esc writes nothing";
      EXPECT_FALSE(LogHas(L"Profile Saved"));
    }
    platform::ModalService::Instance().InstallScript();
    dlg->m_listLog.ResetContent();
  }
}

class BleDetailWindow : public testsupport::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    ASSERT_TRUE(displaytest::OnXDisplay()) << "run through tests/display/run_on_xvfb.sh";
    ASSERT_TRUE(input.Ok()) << "the X server offers XTest";
    TolerateMissingAssignCsv();
    dlg = Open();
    dlg->ShowWindow(SW_SHOW);
    dlg->m_bAtPrefix = FALSE;
    dlg->m_bUpProtocol = TRUE;
    testsupport::FillTabs(dlg, {{TAB_TYPE_BLE, L"BLE", L"BLE"}});
    testsupport::AddStagedParam(dlg, 1, L"Point", 0, 0);
    testsupport::AddStagedParam(dlg, 1, L"Active", 2, 0);
    testsupport::AddStagedParam(dlg, 1, L"Kind", 2, 1);
    testsupport::AddStagedParam(dlg, 1, L"Name", 0, 0);
    testsupport::AddStagedParam(dlg, 1, L"MAC", 0, 0);
    SetBleCount(3);
    dlg->CreateChildPages(TRUE);
    ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_BLE));
  }
  void TearDown() override {
    SetBleCount(50);
    MainWindowFixture::TearDown();
  }
  CBrelvanoDlg* dlg = nullptr;
  displaytest::XInput input;
};

TEST_F(BleDetailWindow, IsAWindowOfItsOwnAboveTheMainWindowWithTabKeptInside) {
  CBleDialog* page = dlg->m_pBleDlg;
  ASSERT_NE(page, nullptr);
  ClickButton(page, IDC_BLE_ADD);
  CBleDetailDlg* detail = page->DetailDialog();
  ASSERT_NE(detail, nullptr);
  ASSERT_TRUE(detail->IsWindowVisible());
  QWidget* window = detail->GetWidget();
  EXPECT_TRUE(window->isWindow()) << "a window of its own";
  ASSERT_TRUE(platform::PumpUntil([&] { return window->windowHandle() != nullptr && window->windowHandle()->isExposed(); }, kWaitMs));
  EXPECT_EQ(window->windowHandle()->transientParent(), dlg->GetWidget()->windowHandle()) << "kept above the main window";
  // The screen shows the dialog whole, with its own background, over whatever lies below it.
  EXPECT_TRUE(displaytest::ScreenShows(window, [] { platform::PumpPendingEvents(); }));
  // Its rows lie in its own client area, and none of them is a control of the main window.
  CRect client;
  detail->GetClientRect(&client);
  for (CWnd* control : detail->GetChildren()) {
    if (!control->IsWindowVisible()) continue;
    CRect r;
    control->GetWindowRect(&r);
    detail->ScreenToClient(&r);
    CRect inside;
    EXPECT_TRUE(inside.IntersectRect(r, client) && inside == r) << "control " << control->GetDlgCtrlID();
  }
  for (CWnd* control : dlg->GetChildren()) EXPECT_NE(control, static_cast<CWnd*>(detail));

  // Tab, typed by the user, goes round the dialog's own controls only.
  detail->SetFocus();
  ASSERT_TRUE(platform::PumpUntil([&] { return QApplication::activeWindow() == window; }, kWaitMs));
  for (int i = 0; i < 12; ++i) {
    QWidget* before = QApplication::focusWidget();
    ASSERT_TRUE(input.Key(XK_Tab));
    platform::PumpUntil([&] { return QApplication::focusWidget() != before; }, 2000);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->window(), window) << "Tab " << i + 1 << " stays in the dialog";
  }

  // Assistive tools find it among the program's windows, as a dialog.
  QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
  ASSERT_NE(app, nullptr);
  bool listed = false;
  for (int i = 0; i < app->childCount(); ++i) {
    QAccessibleInterface* child = app->child(i);
    if (child != nullptr && child->object() == window) listed = child->role() == QAccessible::Dialog;
  }
  EXPECT_TRUE(listed) << "the dialog is one of the application's windows, with the dialog role";
}

// Esc typed into the BLE detail dialog cancels it, and the main window has the keyboard again: what
// the user types next goes into the command line, where it was before the dialog opened.
TEST_F(BleDetailWindow, EscClosesItAndTheMainWindowHasTheKeyboardAgain) {
  CBleDialog* page = dlg->m_pBleDlg;
  ASSERT_NE(page, nullptr);
  dlg->SetFocus();
  dlg->m_editCommand.SetFocus();
  dlg->m_editCommand.SetWindowText(L"");
  ASSERT_TRUE(platform::PumpUntil([&] { return QApplication::activeWindow() == dlg->GetWidget(); }, kWaitMs));
  ClickButton(page, IDC_BLE_ADD);
  CBleDetailDlg* detail = page->DetailDialog();
  ASSERT_NE(detail, nullptr);
  QWidget* window = detail->GetWidget();
  ASSERT_TRUE(platform::PumpUntil([&] { return QApplication::activeWindow() == window && QApplication::focusWidget() != nullptr; }, kWaitMs))
      << "the dialog has the keyboard when it opens";
  ASSERT_TRUE(input.Key(XK_Escape));
  ASSERT_TRUE(platform::PumpUntil([&] { return !detail->IsWindowVisible(); }, kWaitMs)) << "Esc cancels it";
  EXPECT_TRUE(platform::PumpUntil([&] { return QApplication::activeWindow() == dlg->GetWidget(); }, 5000))
      << "the main window is the active window again";
  ASSERT_TRUE(input.Key('v'));
  CString text;
  EXPECT_TRUE(platform::PumpUntil([&] {
    dlg->m_editCommand.GetWindowText(text);
    return text == L"v";
  }, 5000)) << "the key typed next reaches the command line";
}

}  // namespace
