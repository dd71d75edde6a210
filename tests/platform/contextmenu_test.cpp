// A request for a menu, by the right button or by the Menu key: a child control's reaches its parent
// windows once, as on Windows; an edit field's is answered by its own menu and goes no further.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "test_main_env.h"

namespace contextmenu_test {

// A window that counts the requests that reach it and what point they came with.
class CountingWnd : public CWnd {
 public:
  int requests = 0;
  LPARAM lastWhere = 0;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CONTEXTMENU) {
      ++requests;
      lastWhere = lParam;
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class ContextMenu : public platform::test::ScriptedModalTest {};

TEST_F(ContextMenu, AChildsRequestReachesItsWindowOnceAndAnEditFieldKeepsItsOwn) {
  CountingWnd top;
  ASSERT_TRUE(top.CreateEx(0, nullptr, L"top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  CWnd page;  // a page without a menu of its own passes the request up
  ASSERT_TRUE(page.CreateEx(0, nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 150), &top, 11));
  CButton button;
  ASSERT_TRUE(button.Create(L"Go", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, CRect(4, 4, 60, 24), &page, 12));
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, CRect(4, 40, 100, 60), &page, 13));

  struct Case {
    const char* name;
    CWnd* control;
    QContextMenuEvent::Reason reason;
    bool ownMenu;      // the control's own menu opened
  };
  const Case cases[] = {
      {"Menu key on a button", &button, QContextMenuEvent::Keyboard, false},
      {"right click on a button", &button, QContextMenuEvent::Mouse, false},
      {"Menu key on an edit field", &edit, QContextMenuEvent::Keyboard, true},
      {"right click on an edit field", &edit, QContextMenuEvent::Mouse, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    top.requests = 0;
    bool ownMenu = false;
    // An edit field's own menu is a popup of its own: it is seen, then closed.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        ownMenu = true;
        menu->close();
      }
    });
    closer.start();
    QWidget* w = c.control->GetWidget();
    const QPoint local(5, 5);
    QContextMenuEvent event(c.reason, local, w->mapToGlobal(local));
    QApplication::sendEvent(w, &event);
    closer.stop();
    EXPECT_EQ(ownMenu, c.ownMenu);
    // A button's request reaches the window through the page once; an edit field answers its own.
    EXPECT_EQ(top.requests, c.ownMenu ? 0 : 1);
    if (!c.ownMenu && c.reason == QContextMenuEvent::Keyboard) {
      EXPECT_EQ(top.lastWhere, static_cast<LPARAM>(-1)) << "no point for a key";
    }
  }
  edit.DestroyWindow();
  button.DestroyWindow();
  page.DestroyWindow();
  top.DestroyWindow();
}

}  // namespace contextmenu_test
