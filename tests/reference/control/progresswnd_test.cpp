// The progress window: the title's percentage by range, the modal owner's input taken and given
// back (by the destructor and by Cancel), Esc and a click on Cancel noticed while it pumps, the
// cancelled state, the message line's limit, and the position kept in the application profile.
#include "reference/control/progresswnd/progresswnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <climits>
#include <memory>

#include "../../platform/qt_app.h"
#include "platform/registry.h"
#include "platform/winapp.h"

namespace progresswnd_test {

// Checks CProgressWnd, which holds a bar, a message line and a Cancel button and adds the
// percentage to its title. The fixture points the registry at a file in a temporary directory and
// makes a CWinApp with a registry key, so profile reads and writes land there; it also creates an
// owner window set as the main window. Tests step the position and read the title, call BeginModal
// and watch the owner's enabled state, and post Qt key and mouse events that only act when
// PumpMessages runs. They also read the saved position from the profile after a window is
// destroyed.
constexpr const wchar_t kTitle[] = L"File Data Sending....";

class ProgressWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::EnsureApp();
    ASSERT_TRUE(m_dir.isValid());
    // Each test gets its own registry file, so a position saved in one run never reaches another.
    platform::SetRegistryPath(CString(m_dir.filePath("registry.txt")));
    m_app = std::make_unique<CWinApp>(L"ProgressTest");
    m_app->SetRegistryKey(L"Test Company");
    ASSERT_TRUE(m_owner.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 600, 400), nullptr, 0));
    // BeginModal on a window-less CProgressWnd creates its window for this main window.
    m_app->m_pMainWnd = &m_owner;
  }
  void TearDown() override {
    // The owner goes before the application, and the registry path is reset last, the reverse of
    // SetUp.
    if (m_owner.GetSafeHwnd() != nullptr) m_owner.DestroyWindow();
    m_app.reset();
    platform::SetRegistryPath(CString());
  }
  // postEvent queues the event for the control's widget, and the queue deletes it after delivery;
  // nothing happens until PumpMessages or processEvents runs.
  static void Post(CWnd& wnd, QEvent* event) { QCoreApplication::postEvent(wnd.GetWidget(), event); }
  static void PostEscape(CWnd& wnd) {
    Post(wnd, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  }
  CString Title(const CProgressWnd& progress) const { return progress.GetWindowText(); }

  QTemporaryDir m_dir;
  std::unique_ptr<CWinApp> m_app;
  CWnd m_owner;
};

// PercentOf rounds halves up and returns 0 when upper is not above lower. For example, 1 of 3 is
// 33.3 and gives 33, 2 of 3 is 66.7 and gives 67, and 1 of 200 is exactly 0.5 and rounds to 1.
TEST(ProgressPercent, HalvesUpAndNoDivisionByAnEmptyRange) {
  struct Case {
    const char* name;
    int pos, lower, upper;
    int percent;
  };
  const Case cases[] = {
      {"first of three", 1, 0, 3, 33},
      {"second of three", 2, 0, 3, 67},
      {"last of three", 3, 0, 3, 100},
      {"a half rounds up", 1, 0, 200, 1},
      {"offset range", 15, 10, 20, 50},
      {"empty range", 5, 5, 5, 0},
      {"reversed range", 5, 10, 0, 0},
      {"the widest range", 0, INT_MIN, INT_MAX, 50},
  };
  // In the widest range both the span and pos - lower exceed INT_MAX, so the expected 50 holds
  // only if PercentOf does not compute them in int.
  for (const Case& c : cases) {
    EXPECT_EQ(CProgressWnd::PercentOf(c.pos, c.lower, c.upper), c.percent) << c.name;
  }
}

TEST_F(ProgressWndTest, TitleShowsThePercentageOfEachStep) {
  CProgressWnd progress(&m_owner, kTitle, FALSE);
  ASSERT_NE(progress.GetSafeHwnd(), nullptr);
  EXPECT_TRUE(progress.IsWindowVisible());
  EXPECT_EQ(Title(progress), CString(kTitle));
  // With range 0 to 3 and step 1, each step adds a third; StepProgress returns the position it had
  // before moving.
  progress.SetProgressRange(0, 3, 1);
  EXPECT_EQ(progress.StepProgress(), 0) << "the position before";
  EXPECT_EQ(Title(progress), CString(L"File Data Sending.... [33%]"));
  EXPECT_EQ(progress.StepProgress(), 1);
  EXPECT_EQ(Title(progress), CString(L"File Data Sending.... [67%]"));
  progress.StepProgress();
  EXPECT_EQ(Title(progress), CString(L"File Data Sending.... [100%]"));
  // The bar itself ends at the upper bound.
  EXPECT_EQ(progress.m_wndBar.GetPos(), 3);

  // An empty range shows no percentage change and divides by nothing.
  CProgressWnd flat(&m_owner, kTitle, FALSE);
  // lower equals upper, so the title stays without the bracketed suffix.
  flat.SetProgressRange(5, 5, 1);
  flat.SetProgressPos(5);
  EXPECT_EQ(Title(flat), CString(kTitle));
}

TEST_F(ProgressWndTest, WithoutAWindowOnlyTheStateAnswers) {
  // Default construction makes no window; every call below must return without one, and the values
  // checked are what the object reports on its own.
  CProgressWnd progress;
  progress.SetProgressRange(0, 10, 2);
  EXPECT_EQ(progress.StepProgress(), 0);
  EXPECT_EQ(progress.SetProgressPos(4), 0);
  EXPECT_EQ(progress.SetProgressStep(3), 1);
  progress.SetMessageText(L"%d", 1);
  // There is nothing to pump and nothing cancels, even with Esc allowed.
  progress.PumpMessages(TRUE);
  EXPECT_FALSE(progress.IsCancelled());
}

TEST_F(ProgressWndTest, ModalTakesTheOwnersInputUntilTheWindowGoes) {
  {
    CProgressWnd progress(&m_owner, kTitle, FALSE);
    // BeginModal reuses the existing window, disables the owner and leaves the progress window
    // enabled.
    ASSERT_TRUE(progress.BeginModal(L"Progress", FALSE));
    EXPECT_FALSE(m_owner.IsWindowEnabled());
    EXPECT_TRUE(progress.IsWindowEnabled());
    EXPECT_EQ(Title(progress), CString(kTitle)) << "the existing window keeps its title";
    // A second BeginModal (the next file) leaves the same owner disabled.
    ASSERT_TRUE(progress.BeginModal(L"Progress", FALSE));
    // m_pDisabledOwner is what gets enabled again later, so a second BeginModal must not lose it.
    EXPECT_EQ(progress.m_pDisabledOwner, &m_owner);
  }
  EXPECT_TRUE(m_owner.IsWindowEnabled()) << "the destructor gives the owner back";

  CProgressWnd made;
  // made has no window yet; BeginModal creates one for the application's main window, which is
  // m_owner.
  ASSERT_TRUE(made.BeginModal(L"Progress", FALSE)) << "made for the main window";
  EXPECT_FALSE(m_owner.IsWindowEnabled());
  // Destroying the window, not only the object, enables the owner again.
  made.DestroyWindow();
  EXPECT_TRUE(m_owner.IsWindowEnabled());
}

TEST_F(ProgressWndTest, EscCancelsOnlyWhenAskedAndTheStateStaysUntilReset) {
  CProgressWnd progress(&m_owner, kTitle, FALSE);
  ASSERT_TRUE(progress.BeginModal(L"Progress", FALSE));
  PostEscape(progress);
  // The argument to PumpMessages decides whether Esc cancels; with FALSE the posted Esc is
  // delivered and ignored.
  progress.PumpMessages(FALSE);
  EXPECT_FALSE(progress.IsCancelled()) << "Esc is not a cancel without bCancelOnEscape";

  PostEscape(progress);
  // With TRUE the same key cancels and hides the window within this pump.
  progress.PumpMessages(TRUE);
  EXPECT_TRUE(progress.IsCancelled());
  EXPECT_FALSE(progress.IsWindowVisible()) << "hidden at once";
  // The posted close destroys the window and gives the owner back.
  progress.PumpMessages(TRUE);
  QApplication::processEvents();
  EXPECT_EQ(progress.GetSafeHwnd(), nullptr);
  EXPECT_TRUE(m_owner.IsWindowEnabled());
  EXPECT_TRUE(progress.IsCancelled()) << "the state outlives the window";
  // Only ResetProgress clears the cancelled state.
  progress.ResetProgress();
  EXPECT_FALSE(progress.IsCancelled());
}

TEST_F(ProgressWndTest, AReleaseOverCancelCancelsAModalWindow) {
  CProgressWnd progress(&m_owner, kTitle, FALSE);
  ASSERT_TRUE(progress.BeginModal(L"Progress", FALSE));
  CRect button;
  // GetWindowRect gives screen coordinates, used for the event's global point; the local point is
  // the button's own centre.
  progress.m_wndCancel.GetWindowRect(&button);
  const QPoint global(button.CenterPoint().x, button.CenterPoint().y);
  const QPoint local(button.Width() / 2, button.Height() / 2);
  // Elsewhere: nothing.
  Post(progress.m_wndText, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(button.left - 50, 1),
                                           Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  // No press is posted in either case, so only the release and where it lands decide whether
  // Cancel fires.
  progress.PumpMessages(TRUE);
  EXPECT_FALSE(progress.IsCancelled());
  Post(progress.m_wndCancel, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(local), QPointF(global),
                                             Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  progress.PumpMessages(TRUE);
  EXPECT_TRUE(progress.IsCancelled());
}

TEST_F(ProgressWndTest, TheCancelButtonCancels) {
  CProgressWnd progress(&m_owner, kTitle, FALSE);
  // SendMessage delivers the command at once, so no pump is needed before the check.
  progress.SendMessage(WM_COMMAND, MAKEWPARAM(CProgressWnd::IDC_PROGRESS_CANCEL, BN_CLICKED),
                       reinterpret_cast<LPARAM>(progress.m_wndCancel.GetSafeHwnd()));
  EXPECT_TRUE(progress.IsCancelled());
  EXPECT_FALSE(progress.IsWindowVisible());
  EXPECT_NE(progress.GetSafeHwnd(), nullptr) << "a window that is not modal is only hidden";
}

TEST_F(ProgressWndTest, MessageTextIsCutToItsBuffer) {
  CProgressWnd progress(&m_owner, kTitle, FALSE);
  // SetMessageText formats printf style into the message line.
  progress.SetMessageText(L"%s %d", L"block", 7);
  EXPECT_EQ(progress.m_wndText.GetWindowText(), CString(L"block 7"));
  const CString longText(L'x', 2000);
  // A 2000-character text must be cut to kMaxMessageChars.
  progress.SetMessageText(L"%s", longText);
  EXPECT_EQ(progress.m_wndText.GetWindowText().GetLength(), CProgressWnd::kMaxMessageChars);
}

TEST_F(ProgressWndTest, TheBusyCursorAndTheMessageFontAreTheWindows) {
  CProgressWnd progress(&m_owner, kTitle, FALSE);
  ASSERT_NE(progress.GetSafeHwnd(), nullptr);
  // The window's cursor is the IDC_APPSTARTING cursor, which its widget shows as Qt::BusyCursor.
  EXPECT_EQ(GetWindowCursor(progress.GetSafeHwnd()), LoadCursor(nullptr, IDC_APPSTARTING));
  ASSERT_NE(progress.GetWidget(), nullptr);
  EXPECT_EQ(progress.GetWidget()->cursor().shape(), Qt::BusyCursor);
  EXPECT_EQ(progress.m_wndBar.GetWidget()->cursor().shape(), Qt::BusyCursor) << "over the bar as well";
  EXPECT_EQ(GetWindowCursor(m_owner.GetSafeHwnd()), nullptr) << "a plain window has no cursor of its own";

  // cbSize must be set before SPI_GETNONCLIENTMETRICS fills the structure.
  NONCLIENTMETRICS metrics{};
  metrics.cbSize = sizeof(metrics);
  ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
  // The message line and the Cancel button both take the face and height of the system message
  // font.
  for (CWnd* control : {static_cast<CWnd*>(&progress.m_wndText), static_cast<CWnd*>(&progress.m_wndCancel)}) {
    CFont* font = control->GetFont();
    ASSERT_NE(font, nullptr);
    LOGFONT lf{};
    ASSERT_NE(font->GetLogFont(&lf), 0);
    EXPECT_EQ(CString(lf.lfFaceName), CString(metrics.lfMessageFont.lfFaceName));
    EXPECT_EQ(lf.lfHeight, metrics.lfMessageFont.lfHeight);
  }
  // SystemParametersInfo returns false for this action code.
  EXPECT_FALSE(SystemParametersInfo(0x1234, 0, &metrics, 0));
}

TEST_F(ProgressWndTest, PositionIsKeptAndAPlaceOffTheScreenCentres) {
  CRect where;
  {
    CProgressWnd progress(&m_owner, kTitle, FALSE);
    // Moving the window and letting it be destroyed at the end of the scope saves its top-left
    // corner to Settings X and Y.
    progress.SetWindowPos(nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    progress.GetWindowRect(&where);
  }
  EXPECT_EQ(static_cast<int>(m_app->GetProfileInt(L"Settings", L"X", -1)), where.left);
  EXPECT_EQ(static_cast<int>(m_app->GetProfileInt(L"Settings", L"Y", -1)), where.top);
  {
    // A new window reads those values back and opens at the same place.
    CProgressWnd progress(&m_owner, kTitle, FALSE);
    CRect rc;
    progress.GetWindowRect(&rc);
    EXPECT_EQ(rc.left, where.left) << "back where it was left";
    EXPECT_EQ(rc.top, where.top);
  }

  struct Case {
    const char* name;
    int x, y;
  };
  // Each saved place lies just off one edge: a negative X or Y, or an X or Y equal to the screen
  // size, the first value past it.
  const Case offScreen[] = {
      {"left of the screen", -100, 30},
      {"above the screen", 40, -5},
      {"right of the screen", GetSystemMetrics(SM_CXSCREEN), 30},
      {"below the screen", 40, GetSystemMetrics(SM_CYSCREEN)},
  };
  CRect owner;
  m_owner.GetWindowRect(&owner);
  // Both values are written each time, so one case's saved place cannot carry into the next.
  for (const Case& c : offScreen) {
    m_app->WriteProfileInt(L"Settings", L"X", c.x);
    m_app->WriteProfileInt(L"Settings", L"Y", c.y);
    CProgressWnd progress(&m_owner, kTitle, FALSE);
    progress.m_bSavePosition = FALSE;  // this window's own place is not the case's
    CRect rc;
    progress.GetWindowRect(&rc);
    // Centred to within the window frame's width.
    EXPECT_NEAR(rc.CenterPoint().x, owner.CenterPoint().x, 4) << c.name;
    EXPECT_NEAR(rc.CenterPoint().y, owner.CenterPoint().y, 4) << c.name;
  }
}

}  // namespace
