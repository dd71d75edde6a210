// On a real X display, with the user's own keys (XTest): the focus kept by a control that was
// disabled, when a box opens meanwhile (the keys stay in the box, the control has the focus again
// once the box is answered), and a name for every control of the program's small dialogs and the
// focus drawn on each Tab stop of the password prompt.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <X11/keysym.h>

#include <string>

#include "../gui/dlg/mainwindow_fixture.h"
#include "gui/dlg/passworddlg.h"
#include "platform/dialog.h"
#include "platform/modal.h"
#include "platform/pumpwait.h"
#include "resources/sessionresource.h"
#include "key_typer.h"
#include "screen_util.h"
#include "xtest_input.h"

namespace focus_boxes_test {

constexpr int kWaitMs = 20000;
constexpr UINT kFormId = 9471;
constexpr int kField = 1001;
constexpr int kOther = 1002;

void RegisterForm() {
  platform::DialogTemplate t;
  t.id = kFormId;
  t.cx = 160;
  t.cy = 50;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.caption = L"Form";
  const DWORD v = WS_VISIBLE;
  t.items = {
      {L"STATIC", L"Field:", 1000, 4, 4, 30, 8, v, 0, {}},
      {L"EDIT", L"one", kField, 40, 4, 60, 12, v | WS_TABSTOP | WS_BORDER, 0, {}},
      {L"STATIC", L"Other:", 1003, 4, 20, 30, 8, v, 0, {}},
      {L"EDIT", L"two", kOther, 40, 20, 60, 12, v | WS_TABSTOP | WS_BORDER, 0, {}},
  };
  platform::RegisterDialogTemplate(t);
}

class FocusUnderABox : public testsupport::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    ASSERT_TRUE(displaytest::OnXDisplay()) << "run through tests/display/run_on_xvfb.sh";
    ASSERT_TRUE(input.Ok()) << "the X server offers XTest";
    platform::ModalService::Instance().UninstallScript();  // the real box
    RegisterForm();
    ASSERT_TRUE(form.Create(kFormId, nullptr));
    form.ShowWindow(SW_SHOW);
    form.SetFocus();
    ASSERT_TRUE(platform::PumpUntil([&] { return QApplication::activeWindow() == form.GetWidget(); }, kWaitMs));
  }
  void TearDown() override {
    form.DestroyWindow();
    platform::ModalService::Instance().InstallScript();  // the fixture's own checks
    MainWindowFixture::TearDown();
  }
  QWidget* Field(int id) { return form.GetDlgItem(id)->GetWidget(); }

  displaytest::XInput input;
  CDialog form;
};

// The control is disabled with the focus, a box opens, and the control is enabled again while the
// box waits for its answer (a reply that comes in meanwhile, e.g.): the box keeps the keyboard, so
// that Return answers it, and the control has the focus once the box is gone.
TEST_F(FocusUnderABox, AControlEnabledWhileABoxWaitsLeavesTheKeysInTheBox) {
  form.GetDlgItem(kField)->SetFocus();
  ASSERT_TRUE(platform::PumpUntil([&] { return QApplication::focusWidget() == Field(kField); }, kWaitMs));
  form.GetDlgItem(kField)->EnableWindow(FALSE);

  QWidget* box = nullptr;
  bool enabled = false;
  bool keysInBox = false;
  QTimer step;
  QObject::connect(&step, &QTimer::timeout, [&] {
    if (box == nullptr) {
      box = displaytest::NewWindowWithTheKeyboard(form.GetWidget());
      if (box == nullptr) return;
      form.GetDlgItem(kField)->EnableWindow(TRUE);
      enabled = true;
      return;
    }
    // One round with the X server and the toolkit after the enabling: where do the keys go now?
    (void)input.InputFocus();
    step.stop();
    keysInBox = QApplication::activeWindow() == box && QApplication::focusWidget() != nullptr &&
                QApplication::focusWidget()->window() == box;
    input.Key(XK_Return);
  });
  step.start(20);
  // A box that Return did not reach is closed after a while, so that a failure does not hang.
  QTimer rescue;
  rescue.setSingleShot(true);
  QObject::connect(&rescue, &QTimer::timeout, [&] {
    if (QWidget* open = QApplication::activeModalWidget()) open->close();
  });
  rescue.start(kWaitMs);
  const int answer = platform::ShowMessageBox(&form, CString(L"The device did not answer."), CString(L"Form"), MB_OKCANCEL);
  rescue.stop();
  ASSERT_TRUE(enabled) << "the box had the keyboard";
  EXPECT_TRUE(keysInBox) << "the box keeps the keyboard when the control behind it is enabled";
  EXPECT_EQ(answer, IDOK) << "Return typed by the user answered the box";
  // The window's keyboard goes back to the control (a window manager gives the window the keyboard
  // again; the virtual display has none, so the test does).
  EXPECT_EQ(form.GetWidget()->focusWidget(), Field(kField)) << "the control is the window's focus again";
  form.GetWidget()->activateWindow();
  EXPECT_TRUE(platform::PumpUntil([&] { return QApplication::focusWidget() == Field(kField); }, kWaitMs))
      << "the control has the keyboard once its window is active";
}

// What a screen reader speaks for every control of the password prompt.
using DialogNames = testsupport::MainWindowFixture;

TEST_F(DialogNames, EveryControlOfThePasswordPromptHasAName) {
  ASSERT_TRUE(displaytest::OnXDisplay()) << "run through tests/display/run_on_xvfb.sh";
  CPasswordDlg prompt;
  ASSERT_TRUE(prompt.Create(IDD_PASSWORD_DIALOG, nullptr));
  for (CWnd* control : prompt.GetChildren()) {
    QWidget* w = control->GetWidget();
    if (w->focusPolicy() == Qt::NoFocus) continue;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(iface, nullptr);
    EXPECT_FALSE(iface->text(QAccessible::Name).trimmed().isEmpty()) << "control " << control->GetDlgCtrlID();
  }
  prompt.DestroyWindow();
}

// The password prompt as a keyboard user meets it: Tab goes from the edit to OK and CANCEL and back,
// and each stop shows on the screen that it has the focus.
TEST_F(DialogNames, EveryTabStopOfThePasswordPromptShowsTheFocus) {
  ASSERT_TRUE(displaytest::OnXDisplay()) << "run through tests/display/run_on_xvfb.sh";
  displaytest::XInput input;
  ASSERT_TRUE(input.Ok()) << "the X server offers XTest";
  CPasswordDlg prompt;
  ASSERT_TRUE(prompt.Create(IDD_PASSWORD_DIALOG, nullptr));
  prompt.ShowWindow(SW_SHOW);
  prompt.GetWidget()->activateWindow();
  QWidget* stops[] = {prompt.GetDlgItem(IDC_EDIT_PASSWORD)->GetWidget(), prompt.GetDlgItem(IDOK)->GetWidget(),
                      prompt.GetDlgItem(IDCANCEL)->GetWidget()};
  const char* const names[] = {"the edit", "OK", "CANCEL"};
  prompt.GetDlgItem(IDC_EDIT_PASSWORD)->SetFocus();
  ASSERT_TRUE(platform::PumpUntil([&] { return QApplication::focusWidget() == stops[0]; }, kWaitMs));
  for (size_t i = 0; i < 3; ++i) {
    QWidget* w = stops[(i + 1) % 3];
    SCOPED_TRACE(names[(i + 1) % 3]);
    const QImage without = displaytest::SteadyScreenUnder(w, [] { platform::PumpPendingEvents(); }, kWaitMs);
    ASSERT_FALSE(without.isNull()) << "the screen under it stands still";
    ASSERT_TRUE(input.Key(XK_Tab));
    ASSERT_TRUE(platform::PumpUntil([&] { return QApplication::focusWidget() == w; }, kWaitMs)) << "Tab gives it the focus";
    EXPECT_TRUE(platform::PumpUntil(
        [&] { return displaytest::DifferingShare(displaytest::ScreenUnder(w), without) > 0; }, 3000))
        << "the screen shows the focus on it";
  }
  prompt.DestroyWindow();
}

}  // namespace focus_boxes_test
