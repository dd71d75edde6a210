// On a real X display, with the user's own keys (XTest): every box and dialog of the layer takes
// Return and keypad Enter as its default button and Esc as cancel, whether it has an owner or not:
// the message box, the file dialog (a file name typed first), the modal and the modeless dialog. The
// owner is a window that keeps Return and Esc from closing it, as the program's main window does;
// it never sees the keys typed into the box or dialog. A modeless dialog with an owner is a window
// of its own, above its owner, usable also when made under a disabled owner; once a dialog has gone
// the owner has the keyboard again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <X11/keysym.h>

#include <functional>
#include <string>

#include "../platform/qt_app.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "platform/sync.h"
#include "platform/wnd.h"
#include "screen_util.h"
#include "key_typer.h"
#include "xtest_input.h"

namespace dialog_keys_test {

using displaytest::KeyTyper;
using displaytest::NewWindowWithTheKeyboard;

constexpr UINT kOwnerTemplate = 9990;
constexpr UINT kDialogTemplate = 9991;
constexpr UINT kEditId = 1001;
constexpr int kWaitMs = 20000;

void RegisterTemplates() {
  using platform::DialogItemTemplate;
  using platform::DialogTemplate;
  const DWORD frame = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
  RegisterDialogTemplate(DialogTemplate(
      kOwnerTemplate, 10, 10, 300, 200, frame, 0, L"Owner", L"MS Shell Dlg", 8,
      {DialogItemTemplate(L"EDIT", L"", kEditId, 10, 10, 120, 14, WS_VISIBLE | WS_TABSTOP | WS_BORDER)}));
  RegisterDialogTemplate(DialogTemplate(
      kDialogTemplate, 40, 40, 160, 80, frame, 0, L"Asked", L"MS Shell Dlg", 8,
      {DialogItemTemplate(L"EDIT", L"", kEditId, 10, 10, 100, 14, WS_VISIBLE | WS_TABSTOP | WS_BORDER),
       DialogItemTemplate(L"BUTTON", L"OK", IDOK, 20, 55, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON),
       DialogItemTemplate(L"BUTTON", L"Cancel", IDCANCEL, 90, 55, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON)}));
}

// A window that keeps Return and Esc to itself (they never close it) and counts those it saw.
class KeepingOwner : public CDialog {
 public:
  KeepingOwner() : CDialog(kOwnerTemplate) {}
  int kept = 0;
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
      ++kept;
      return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
  }
};

// A dialog that notes how it ended.
class AskedDialog : public CDialog {
 public:
  explicit AskedDialog(CWnd* owner) : CDialog(kDialogTemplate, owner) {}
  INT_PTR ended = 0;
  void OnOK() override {
    ended = IDOK;
    CDialog::OnOK();
  }
  void OnCancel() override {
    ended = IDCANCEL;
    CDialog::OnCancel();
  }
};

class DialogKeys : public ::testing::Test {
 public:
  void SetUp() override {
    testsupport::EnsureApp();
    platform::SetGuiThread();
    ASSERT_TRUE(displaytest::OnXDisplay()) << "run through tests/display/run_on_xvfb.sh";
    ASSERT_TRUE(input.Ok()) << "the X server offers XTest";
    ASSERT_TRUE(Folder().isValid());
    RegisterTemplates();
    platform::ModalService::Instance().UninstallScript();  // the real boxes and dialogs
    ASSERT_TRUE(owner.Create(kOwnerTemplate, nullptr));
    owner.ShowWindow(SW_SHOW);
    owner.SetFocus();
    owner.GetDlgItem(kEditId)->SetFocus();
    ASSERT_TRUE(platform::PumpUntil([&] { return QApplication::activeWindow() == owner.GetWidget(); }, kWaitMs));
  }
  void TearDown() override { owner.DestroyWindow(); }

  // The file dialogs' folder. It stays for the whole run: a file dialog opens later where the last
  // one was left.
  static QTemporaryDir& Folder() {
    static QTemporaryDir folder;
    return folder;
  }

  displaytest::XInput input;
  KeepingOwner owner;
};

struct KeyCase {
  const char* name;
  uint32_t keysym;
  INT_PTR result;
};
const KeyCase kKeys[] = {
    {"Return", XK_Return, IDOK},
    {"keypad Enter", XK_KP_Enter, IDOK},
    {"Esc", XK_Escape, IDCANCEL},
};

TEST_F(DialogKeys, EveryBoxAndDialogTakesReturnAsItsDefaultButtonAndEscAsCancel) {
  int fileNumber = 0;
  struct Kind {
    const char* name;
    const char* typed;  // typed first (a file name)
    // Opens the box or dialog and gives its answer once it has ended.
    std::function<INT_PTR(DialogKeys&, CString& path)> run;
  };
  const Kind kinds[] = {
      {"a message box of the owner", "",
       [](DialogKeys& t, CString&) -> INT_PTR { return t.owner.MessageBox(L"Go on?", L"Box", MB_OKCANCEL); }},
      {"a message box of no window", "",
       [](DialogKeys&, CString&) -> INT_PTR { return AfxMessageBox(L"Go on?", MB_OKCANCEL); }},
      {"a file dialog of the owner", "named",
       [](DialogKeys& t, CString& path) -> INT_PTR {
         CFileDialog dialog(FALSE, L"txt", nullptr, OFN_HIDEREADONLY, L"Text (*.txt)|*.txt|", &t.owner);
         dialog.m_ofn.lpstrInitialDir = CString(t.Folder().path());
         const INT_PTR r = dialog.DoModal();
         path = dialog.GetPathName();
         return r;
       }},
      {"a file dialog of no window", "unowned",
       [](DialogKeys& t, CString& path) -> INT_PTR {
         CFileDialog dialog(FALSE, L"txt", nullptr, OFN_HIDEREADONLY, L"Text (*.txt)|*.txt|", nullptr);
         dialog.m_ofn.lpstrInitialDir = CString(t.Folder().path());
         const INT_PTR r = dialog.DoModal();
         path = dialog.GetPathName();
         return r;
       }},
      {"a modal dialog of the owner", "",
       [](DialogKeys& t, CString&) -> INT_PTR {
         AskedDialog dialog(&t.owner);
         return dialog.DoModal();
       }},
      {"a modal dialog of no window", "",
       [](DialogKeys&, CString&) -> INT_PTR {
         AskedDialog dialog(nullptr);
         return dialog.DoModal();
       }},
      {"a modeless dialog of the owner", "",
       [](DialogKeys& t, CString&) -> INT_PTR {
         AskedDialog dialog(&t.owner);
         if (!dialog.Create(kDialogTemplate, &t.owner)) return -1;
         dialog.ShowWindow(SW_SHOW);
         platform::PumpUntil([&] { return dialog.ended != 0; }, 3 * kWaitMs);
         return dialog.ended;
       }},
      {"a modeless dialog of no window", "",
       [](DialogKeys&, CString&) -> INT_PTR {
         AskedDialog dialog(nullptr);
         if (!dialog.Create(kDialogTemplate, nullptr)) return -1;
         dialog.ShowWindow(SW_SHOW);
         platform::PumpUntil([&] { return dialog.ended != 0; }, 3 * kWaitMs);
         return dialog.ended;
       }},
  };
  for (const Kind& kind : kinds) {
    for (const KeyCase& key : kKeys) {
      SCOPED_TRACE(std::string(kind.name) + ", " + key.name);
      std::string typed = kind.typed;
      if (!typed.empty()) typed += std::to_string(++fileNumber);
      owner.kept = 0;
      KeyTyper typer(input, owner.GetWidget(), typed, key.keysym);
      CString path;
      const INT_PTR result = kind.run(*this, path);
      EXPECT_TRUE(typer.typed) << "the box or dialog took the keyboard when it opened";
      EXPECT_FALSE(typer.closedByForce) << "the key ended it";
      EXPECT_EQ(result, key.result);
      EXPECT_EQ(owner.kept, 0) << "the owner never saw the key";
      if (!typed.empty() && key.result == IDOK) {
        EXPECT_EQ(path, CString(Folder().path()) + L"/" + CString::FromUtf8(typed) + L".txt");
      }
      // The owner has the keyboard again before the next one.
      owner.SetFocus();
      owner.GetDlgItem(kEditId)->SetFocus();
      EXPECT_TRUE(platform::PumpUntil([&] { return QApplication::activeWindow() == owner.GetWidget(); }, kWaitMs));
    }
  }
}

TEST_F(DialogKeys, AModelessDialogOfAnOwnerIsAWindowOfItsOwnAboveIt) {
  AskedDialog dialog(&owner);
  ASSERT_TRUE(dialog.Create(kDialogTemplate, &owner));
  dialog.ShowWindow(SW_SHOW);
  QWidget* window = dialog.GetWidget();
  EXPECT_TRUE(window->isWindow()) << "a window of its own";
  ASSERT_TRUE(platform::PumpUntil([&] { return window->windowHandle() != nullptr && window->windowHandle()->isExposed(); }, kWaitMs));
  EXPECT_EQ(window->windowHandle()->transientParent(), owner.GetWidget()->windowHandle()) << "kept above its owner";
  EXPECT_EQ(dialog.GetParent(), &owner) << "its owner is still its parent window";
  // Disabling the owner leaves the dialog usable, as the owned windows of the system are.
  owner.EnableWindow(FALSE);
  EXPECT_TRUE(dialog.IsWindowEnabled());
  EXPECT_TRUE(dialog.GetDlgItem(IDOK)->IsWindowEnabled());
  owner.EnableWindow(TRUE);
  // Its screen place is its own: the position given is where it is.
  dialog.MoveWindow(300, 260, 240, 150);
  CRect placed;
  dialog.GetWindowRect(&placed);
  EXPECT_EQ(placed.TopLeft(), CPoint(300, 260));
  // Gone with its owner, as owned windows are.
  owner.DestroyWindow();
  EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
}

}  // namespace

namespace dialog_keys_test {

// A dialog with the keyboard that goes away gives it back to its owner, as the system activates the
// owner of an active window that is hidden or destroyed: what the user types next reaches the
// owner's control that had the focus, without a click.
TEST_F(DialogKeys, TheOwnerHasTheKeyboardAgainOnceItsDialogHasGone) {
  struct Ending {
    const char* name;
    bool modal;
    // Ends the dialog that has the keyboard.
    std::function<void(DialogKeys&, AskedDialog&)> end;
  };
  const Ending endings[] = {
      {"a modeless dialog closed with Esc", false, [](DialogKeys& t, AskedDialog&) { t.input.Key(XK_Escape); }},
      {"a modeless dialog closed with Return", false, [](DialogKeys& t, AskedDialog&) { t.input.Key(XK_Return); }},
      {"a modeless dialog hidden", false, [](DialogKeys&, AskedDialog& d) { d.ShowWindow(SW_HIDE); }},
      {"a modeless dialog destroyed", false, [](DialogKeys&, AskedDialog& d) { d.DestroyWindow(); }},
      {"a modal dialog closed with Esc", true, [](DialogKeys& t, AskedDialog&) { t.input.Key(XK_Escape); }},
  };
  int n = 0;
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    CWnd* edit = owner.GetDlgItem(kEditId);
    edit->SetWindowText(L"");
    AskedDialog dialog(&owner);
    bool ended = false;
    const auto endWhenItHasTheKeyboard = [&] {
      ASSERT_TRUE(platform::PumpUntil([&] { return NewWindowWithTheKeyboard(owner.GetWidget()) == dialog.GetWidget(); }, kWaitMs))
          << "the dialog has the keyboard";
      ending.end(*this, dialog);
      ended = true;
    };
    if (ending.modal) {
      QTimer::singleShot(0, [&] { endWhenItHasTheKeyboard(); });
      dialog.DoModal();
    } else {
      ASSERT_TRUE(dialog.Create(kDialogTemplate, &owner));
      dialog.ShowWindow(SW_SHOW);
      endWhenItHasTheKeyboard();
      ASSERT_TRUE(platform::PumpUntil([&] { return !dialog.GetWidget() || !dialog.GetWidget()->isVisible(); }, kWaitMs));
    }
    ASSERT_TRUE(ended);
    // The user types on at once.
    const char letter = static_cast<char>('a' + n++);
    EXPECT_TRUE(platform::PumpUntil([&] { return QApplication::activeWindow() == owner.GetWidget(); }, 5000))
        << "the owner is the active window again";
    ASSERT_TRUE(input.Key(static_cast<uint32_t>(letter)));
    CString text;
    EXPECT_TRUE(platform::PumpUntil([&] {
      edit->GetWindowText(text);
      return text == CString(std::wstring(1, static_cast<wchar_t>(letter)).c_str());
    }, 5000)) << "the typed key reached the owner's control that had the focus";
    if (dialog.GetSafeHwnd() != nullptr) dialog.DestroyWindow();
    // The next case starts from the owner with the keyboard, whatever this one left.
    owner.SetFocus();
    edit->SetFocus();
    ASSERT_TRUE(platform::PumpUntil([&] { return QApplication::activeWindow() == owner.GetWidget(); }, kWaitMs));
  }
}

}  // namespace

namespace dialog_keys_test {

// A window made while its owner is disabled (the owner waits for something) is usable all the same,
// as the owned windows of the system are: it takes the user's keys.
TEST_F(DialogKeys, ADialogMadeWhileItsOwnerIsDisabledTakesTheKeys) {
  owner.EnableWindow(FALSE);
  AskedDialog dialog(&owner);
  ASSERT_TRUE(dialog.Create(kDialogTemplate, &owner));
  dialog.ShowWindow(SW_SHOW);
  EXPECT_TRUE(dialog.IsWindowEnabled());
  EXPECT_TRUE(dialog.GetDlgItem(IDOK)->IsWindowEnabled());
  ASSERT_TRUE(platform::PumpUntil([&] { return NewWindowWithTheKeyboard(owner.GetWidget()) == dialog.GetWidget(); }, kWaitMs))
      << "the dialog has the keyboard";
  ASSERT_TRUE(input.Key(XK_Escape));
  EXPECT_TRUE(platform::PumpUntil([&] { return dialog.ended != 0; }, kWaitMs)) << "Esc reached it";
  EXPECT_EQ(dialog.ended, IDCANCEL);
  owner.EnableWindow(TRUE);
}

}  // namespace
