// The wait notice: its template (caption-less, its size and two texts) and closing it.
#include "gui/dlg/waitdlg.h"

#include <gtest/gtest.h>

#include "../../platform/qt_app.h"
#include "platform/controls.h"
#include "platform/resources.h"
#include "resources/programresources.h"

namespace waitdlg_test {

TEST(WaitDialog, ShowsItsTwoTextsWithoutACaptionAndClosesForGood) {
  testsupport::EnsureApp();
  brelvano::RegisterProgramResources();
  // The program's resources are registered before Create, which builds the modeless dialog from
  // the template named by CWaitDlg::IDD; without them the template could not be found and the
  // ASSERT stops the test.
  CWaitDlg dlg(nullptr);
  ASSERT_TRUE(dlg.Create(CWaitDlg::IDD, nullptr));
  EXPECT_FALSE(dlg.GetStyle() & WS_CAPTION);
  EXPECT_FALSE(dlg.GetStyle() & WS_VISIBLE);
  // The template size is in dialog units, so MapDialogRect converts it to pixels with the dialog's
  // own font before it is compared with the client rectangle.
  CRect expected(0, 0, 123, 52);
  dlg.MapDialogRect(&expected);
  CRect client;
  dlg.GetClientRect(&client);
  EXPECT_EQ(client.Width(), expected.Width());
  EXPECT_EQ(client.Height(), expected.Height());
  std::vector<CString> texts;
  // Child windows are walked in z-order, which for a template is their declared order, so the
  // comparison also checks that the two texts come in this order.
  for (CWnd* child = dlg.GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) {
    CString text;
    child->GetWindowText(text);
    texts.push_back(text);
  }
  EXPECT_EQ(texts, (std::vector<CString>{L"Connecting to Device", L"Please wait..."}));
  // The handle is kept before closing, so IsWindow can show that WM_CLOSE destroyed the window
  // rather than hiding it.
  const HWND hwnd = dlg.GetSafeHwnd();
  dlg.SendMessage(WM_CLOSE);
  EXPECT_FALSE(::IsWindow(hwnd));
}

}  // namespace
