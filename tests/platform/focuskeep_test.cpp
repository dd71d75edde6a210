// The keyboard in a dialog: only controls with WS_TABSTOP are Tab stops, a control disabled with
// the focus gets it back when enabled again (unless it was put elsewhere meanwhile), and a window
// without a sizing border keeps its size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/pumpwait.h"
#include "test_main_env.h"

namespace focuskeep_test {

using platform::DialogTemplate;

constexpr UINT kStopsId = 9181;
constexpr int kFirst = 1001;
constexpr int kHidden = 1002;  // a button without WS_TABSTOP, as an invisible click area
constexpr int kSecond = 1003;
constexpr int kButton = 1004;

void RegisterStops() {
  DialogTemplate t;
  t.id = kStopsId;
  t.cx = 160;
  t.cy = 60;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
  t.caption = L"Stops";
  const DWORD v = WS_VISIBLE;
  t.items = {
      {L"EDIT", L"one", kFirst, 4, 4, 60, 12, v | WS_TABSTOP | WS_BORDER, 0, {}},
      {L"BUTTON", L"", kHidden, 70, 4, 14, 10, v | BS_PUSHBUTTON, 0, {}},
      {L"EDIT", L"two", kSecond, 4, 20, 60, 12, v | WS_TABSTOP | WS_BORDER, 0, {}},
      {L"BUTTON", L"Go", kButton, 70, 20, 40, 14, v | WS_TABSTOP | BS_PUSHBUTTON, 0, {}},
  };
  platform::RegisterDialogTemplate(t);
}

class FocusKeep : public platform::test::ScriptedModalTest {
 public:
  void SetUp() override {
    ScriptedModalTest::SetUp();
    RegisterStops();
    ASSERT_TRUE(dlg.Create(kStopsId, nullptr));
    dlg.GetWidget()->activateWindow();
    ASSERT_TRUE(platform::PumpUntil([&] { return QApplication::activeWindow() == dlg.GetWidget(); }, 5000));
  }
  void TearDown() override {
    dlg.DestroyWindow();
    ScriptedModalTest::TearDown();
  }
  CWnd* m_passedOn = nullptr;  // a control a case disabled in turn, enabled again after it
  CWnd* Item(int id) { return dlg.GetDlgItem(id); }
  bool FocusOn(int id) {
    return platform::PumpUntil([&] { return QApplication::focusWidget() == Item(id)->GetWidget(); }, 5000);
  }
  // The controls Tab goes through from the first, once round.
  std::vector<int> TabWalk() {
    std::vector<int> out;
    Item(kFirst)->SetFocus();
    for (int n = 0; n < 8; ++n) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      platform::PumpPendingEvents();
      const int id = CWnd::GetFocus() != nullptr ? CWnd::GetFocus()->GetDlgCtrlID() : 0;
      if (id == kFirst) break;
      out.push_back(id);
    }
    return out;
  }

  CDialog dlg;
};

TEST_F(FocusKeep, TabGoesOnlyThroughTheControlsMarkedAsStops) {
  EXPECT_EQ(TabWalk(), (std::vector<int>{kSecond, kButton})) << "the button without WS_TABSTOP is passed over";
  // It still takes the focus from a click, as any button does.
  EXPECT_NE(Item(kHidden)->GetWidget()->focusPolicy() & Qt::ClickFocus, 0);
  Item(kHidden)->ModifyStyle(0, WS_TABSTOP);
  EXPECT_EQ(TabWalk(), (std::vector<int>{kHidden, kSecond, kButton})) << "made a stop at run time";
  Item(kHidden)->ModifyStyle(WS_TABSTOP, 0);
  EXPECT_EQ(TabWalk(), (std::vector<int>{kSecond, kButton}));
}

TEST_F(FocusKeep, AControlDisabledWithTheFocusGetsItBackWhenEnabled) {
  struct Case {
    const char* name;
    std::function<void(FocusKeep&)> meanwhile;  // while kFirst is disabled
    int expected;                               // where the focus is once kFirst is enabled again
  };
  const Case cases[] = {
      {"nothing else happens: back to the control", [](FocusKeep&) {}, kFirst},
      {"the user chose another control: it stays there", [](FocusKeep& t) { t.Item(kButton)->SetFocus(); }, kButton},
      {"disabled and enabled twice over", [](FocusKeep& t) {
         t.Item(kFirst)->EnableWindow(FALSE);
       }, kFirst},
      {"the control it went to is disabled in turn and passes it on", [](FocusKeep& t) {
         CWnd* went = CWnd::GetFocus();
         ASSERT_NE(went, nullptr);
         t.m_passedOn = went;
         went->EnableWindow(FALSE);
       }, kFirst},
      {"the control it went to is disabled in turn and enabled again first", [](FocusKeep& t) {
         CWnd* went = CWnd::GetFocus();
         ASSERT_NE(went, nullptr);
         went->EnableWindow(FALSE);
         went->EnableWindow(TRUE);
         EXPECT_EQ(CWnd::GetFocus(), went) << "back to the control it went to";
         (void)t;
       }, kFirst},
      {"the control it went to is disabled in turn, the user chooses another, then it is enabled", [](FocusKeep& t) {
         CWnd* went = CWnd::GetFocus();
         ASSERT_NE(went, nullptr);
         went->EnableWindow(FALSE);
         t.Item(kHidden)->SetFocus();
         went->EnableWindow(TRUE);
       }, kHidden},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Item(kFirst)->SetFocus();
    ASSERT_TRUE(FocusOn(kFirst));
    Item(kFirst)->EnableWindow(FALSE);
    EXPECT_NE(QApplication::focusWidget(), Item(kFirst)->GetWidget()) << "a disabled control has no focus";
    c.meanwhile(*this);
    Item(kFirst)->EnableWindow(TRUE);
    EXPECT_TRUE(FocusOn(c.expected)) << "focus on " << (CWnd::GetFocus() ? CWnd::GetFocus()->GetDlgCtrlID() : 0);
    if (m_passedOn != nullptr) m_passedOn->EnableWindow(TRUE);
    m_passedOn = nullptr;
    EXPECT_TRUE(FocusOn(c.expected)) << "and keeps it";
  }
  // A control that never had the focus takes none when it is enabled.
  Item(kSecond)->SetFocus();
  ASSERT_TRUE(FocusOn(kSecond));
  Item(kButton)->EnableWindow(FALSE);
  Item(kButton)->EnableWindow(TRUE);
  EXPECT_TRUE(FocusOn(kSecond));
}

// A page's fields are made at run time and destroyed with the page, also while one of them is
// disabled with the focus remembered for it, or while the focus is on the control it went to.
TEST_F(FocusKeep, ControlsDestroyedWhileTheFocusIsRememberedAreLeftAlone) {
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    auto field = std::make_unique<CEdit>();
    ASSERT_TRUE(field->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, CRect(4, 40, 80, 56), &dlg, 2000));
    field->SetFocus();
    ASSERT_TRUE(platform::PumpUntil([&] { return QApplication::focusWidget() == field->GetWidget(); }, 5000));
    field->EnableWindow(FALSE);
    field.reset();  // the page goes, its field remembered as disabled with the focus
    // The next page's field (made where the memory allows, the old one's place too) never had the
    // focus: enabling it takes none.
    auto next = std::make_unique<CEdit>();
    ASSERT_TRUE(next->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, CRect(4, 40, 80, 56), &dlg, 2001));
    Item(kButton)->SetFocus();
    ASSERT_TRUE(FocusOn(kButton));
    next->EnableWindow(FALSE);
    next->EnableWindow(TRUE);
    EXPECT_TRUE(FocusOn(kButton));
  }
  // The field the focus went to goes while the first is disabled: the first gets the focus back.
  auto went = std::make_unique<CEdit>();
  ASSERT_TRUE(went->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, CRect(4, 40, 80, 56), &dlg, 2002));
  Item(kFirst)->SetFocus();
  ASSERT_TRUE(FocusOn(kFirst));
  Item(kFirst)->EnableWindow(FALSE);
  went->SetFocus();
  ASSERT_TRUE(platform::PumpUntil([&] { return QApplication::focusWidget() == went->GetWidget(); }, 5000));
  went.reset();
  Item(kFirst)->EnableWindow(TRUE);
  EXPECT_TRUE(FocusOn(kFirst)) << "focus on " << (CWnd::GetFocus() ? CWnd::GetFocus()->GetDlgCtrlID() : 0);
}

TEST_F(FocusKeep, AWindowWithoutASizingBorderKeepsItsSize) {
  QWidget* w = dlg.GetWidget();
  EXPECT_EQ(w->minimumSize(), w->size());
  EXPECT_EQ(w->maximumSize(), w->size());
  // The program's own sizing still works, and the new size is the one kept.
  CRect r;
  dlg.GetWindowRect(&r);
  dlg.MoveWindow(r.left, r.top, r.Width() + 40, r.Height() + 20);
  EXPECT_EQ(w->width(), r.Width() + 40);
  EXPECT_EQ(w->minimumSize(), w->size());
  EXPECT_EQ(w->maximumSize(), w->size());
  // With a sizing border the user may size it.
  dlg.ModifyStyle(0, WS_THICKFRAME);
  EXPECT_EQ(w->minimumSize(), QSize(0, 0));
  EXPECT_EQ(w->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

  CWnd sizable;
  ASSERT_TRUE(sizable.CreateEx(0, nullptr, L"sizable", WS_OVERLAPPEDWINDOW, CRect(10, 10, 200, 120), nullptr, 0));
  EXPECT_NE(sizable.GetWidget()->minimumSize(), sizable.GetWidget()->maximumSize());
  sizable.DestroyWindow();
}

}  // namespace focuskeep_test
