// Windows owned by a window that is destroyed: a dialog of its own owned by the window goes with it,
// also when a page of the same owner ends that dialog itself while it is being destroyed.
#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/wnd.h"
#include "test_main_env.h"

namespace ownedwindows_test {

using platform::test::ScriptedModalTest;

constexpr UINT kOwnedTemplate = 9981;

// A page in its owner's client area that ends the owner's dialog when it is destroyed itself.
class EndingPage : public CWnd {
 public:
  CDialog* dialog = nullptr;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_DESTROY && dialog != nullptr && dialog->GetSafeHwnd() != nullptr) dialog->DestroyWindow();
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class OwnedWindowsOfADestroyedOwner : public ScriptedModalTest {};

TEST_F(OwnedWindowsOfADestroyedOwner, GoWithItAlsoWhenAPageEndsThemFirst) {
  using platform::DialogItemTemplate;
  platform::RegisterDialogTemplate(platform::DialogTemplate(
      kOwnedTemplate, 10, 10, 160, 80, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0, L"Owned", L"MS Shell Dlg", 8,
      {DialogItemTemplate(L"EDIT", L"", 1001, 10, 10, 100, 14, WS_VISIBLE | WS_TABSTOP | WS_BORDER),
       DialogItemTemplate(L"BUTTON", L"OK", IDOK, 20, 55, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON),
       DialogItemTemplate(L"BUTTON", L"Cancel", IDCANCEL, 90, 55, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON)}));
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, L"Owner", WS_POPUP | WS_CAPTION | WS_VISIBLE, CRect(10, 10, 410, 310), nullptr, 0));
  EndingPage page;
  ASSERT_TRUE(page.CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, CRect(20, 20, 200, 200), &owner, 0));
  CDialog dialog(kOwnedTemplate);
  ASSERT_TRUE(dialog.Create(kOwnedTemplate, &owner));
  page.dialog = &dialog;
  QPointer<QWidget> widget(dialog.GetWidget());
  ASSERT_TRUE(owner.DestroyWindow());
  EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
  EXPECT_EQ(page.GetSafeHwnd(), nullptr);
  EXPECT_TRUE(widget.isNull());
}

}  // namespace
