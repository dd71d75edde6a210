// The toolkit's own objects under a window (its widget, a web view and its page) when the window is
// ended inside one of their callbacks that the layer hands to the program: a key or a mouse press
// through the window's hook, a key before the window sees it, a button's click, a page's alert,
// confirmation, load and bound click. The window goes at once (hidden, its handle released); its
// widgets stay until the toolkit has returned from the callback, and are then freed from the event
// loop. The handler ends the window from inside a wait of its own (as a session that ends while a
// message box is open), where the event loop runs on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include <functional>
#include <memory>

#include "page_clicks.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/htmldialog.h"
#include "platform/modal.h"
#include "platform/wnd.h"
#include "test_main_env.h"

namespace toolkitlife_test {

using platform::test::ScriptedModalTest;

constexpr UINT kButtonId = 1201;
constexpr UINT kHtmlTemplate = 9970;
constexpr DWORD kWaitMs = 30000;

// What was seen at the end of the handler's wait, with the window ended inside it.
struct Seen {
  int ended = 0;
  bool windowGone = false;
  bool widgetsKept = false;
  bool widgetsHidden = false;
};

// Ends the window from the event loop inside a wait of the handler's own, and notes what is left of
// it when the wait is over. Deletions that the toolkit defers to the event loop have run by then.
void EndInsideWait(CWnd& wnd, const std::vector<QPointer<QWidget>>& widgets, Seen& seen) {
  auto probe = std::make_unique<QObject>();
  QPointer<QObject> probeGone(probe.release());
  QTimer::singleShot(0, [&wnd, probeGone] {
    wnd.DestroyWindow();
    if (!probeGone.isNull()) probeGone->deleteLater();
  });
  ASSERT_TRUE(platform::PumpUntil([&] { return probeGone.isNull(); }, kWaitMs));
  ++seen.ended;
  seen.windowGone = wnd.GetSafeHwnd() == nullptr;
  seen.widgetsKept = true;
  seen.widgetsHidden = true;
  for (const QPointer<QWidget>& w : widgets) {
    seen.widgetsKept = seen.widgetsKept && !w.isNull();
    seen.widgetsHidden = seen.widgetsHidden && !w.isNull() && !w->isVisible();
  }
}

// A window whose handlers of the input below end it inside their wait.
class EndingWnd : public CWnd {
 public:
  std::function<void()> onKey;          // WM_KEYDOWN of 'A'
  std::function<void()> onPress;        // WM_LBUTTONDOWN
  std::function<void()> beforeKey;      // PreTranslateMessage of 'B'
  std::function<void()> onButton;       // the button's BN_CLICKED
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == 'B' && beforeKey) {
      beforeKey();
      return TRUE;
    }
    return CWnd::PreTranslateMessage(pMsg);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KEYDOWN && wParam == 'A' && onKey) {
      onKey();
      return 0;
    }
    if (message == WM_LBUTTONDOWN && onPress) {
      onPress();
      return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == kButtonId && HIWORD(wParam) == BN_CLICKED && onButton) {
      onButton();
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class ToolkitObjectsOfAnEndedWindow : public ScriptedModalTest {};

TEST_F(ToolkitObjectsOfAnEndedWindow, StayUntilTheirInputCallbackHasReturned) {
  struct Case {
    const char* name;
    std::function<void()> EndingWnd::*handler;
    std::function<void(EndingWnd&, CButton&)> input;
  };
  const Case cases[] = {
      {"a key through the window's hook", &EndingWnd::onKey,
       [](EndingWnd& w, CButton&) { QTest::keyClick(w.GetWidget(), Qt::Key_A); }},
      {"a mouse press through the window's hook", &EndingWnd::onPress,
       [](EndingWnd& w, CButton&) { QTest::mousePress(w.GetWidget(), Qt::LeftButton, {}, QPoint(150, 80)); }},
      {"a key before the window sees it", &EndingWnd::beforeKey,
       [](EndingWnd& w, CButton&) { QTest::keyClick(w.GetWidget(), Qt::Key_B); }},
      {"a button's click", &EndingWnd::onButton,
       [](EndingWnd&, CButton& b) { QTest::mouseClick(b.GetWidget(), Qt::LeftButton); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EndingWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"Ending", WS_POPUP | WS_VISIBLE, CRect(10, 10, 310, 210), nullptr, 0));
    CButton button;
    ASSERT_TRUE(button.Create(L"End", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(5, 5, 80, 30), &wnd, kButtonId));
    const std::vector<QPointer<QWidget>> widgets{wnd.GetWidget(), button.GetWidget()};
    Seen seen;
    wnd.*(c.handler) = [&] { EndInsideWait(wnd, widgets, seen); };
    c.input(wnd, button);
    EXPECT_EQ(seen.ended, 1);
    EXPECT_TRUE(seen.windowGone) << "the window goes at once";
    EXPECT_TRUE(seen.widgetsKept) << "its widgets stay while their callback runs";
    EXPECT_TRUE(seen.widgetsHidden) << "and are hidden";
    EXPECT_TRUE(platform::PumpUntil([&] { return widgets[0].isNull() && widgets[1].isNull(); }, kWaitMs))
        << "they are freed from the event loop afterwards";
  }
}

constexpr const char kPage[] =
    "<html><body><script>"
    "function say(){ alert('said'); return 'after'; }"
    "function ask(){ return confirm('sure?') ? 'yes' : 'no'; }"
    "</script></body></html>";

// A map-like dialog whose load report can end it.
class EndingHtmlDialog : public CDHtmlDialog {
 public:
  EndingHtmlDialog() : CDHtmlDialog(kHtmlTemplate, kHtmlTemplate) {}
  std::function<void()> onLoaded;
  void OnDocumentComplete(BOOL) override {
    if (onLoaded) onLoaded();
  }
};

class PageObjectsOfAnEndedWindow : public ScriptedModalTest {
 protected:
  void SetUp() override {
    ScriptedModalTest::SetUp();
    ASSERT_TRUE(m_dir.isValid());
    QFile file(m_dir.filePath("page.html"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kPage);
    file.close();
    platform::RegisterHtmlResource(kHtmlTemplate, CString(QUrl::fromLocalFile(file.fileName()).toString()));
    platform::RegisterDialogTemplate(platform::DialogTemplate(
        kHtmlTemplate, 0, 0, 200, 150, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, L"Map", CString(), 0,
        {platform::DialogItemTemplate(L"BUTTON", L"OK", IDOK, 140, 130, 50, 14, WS_VISIBLE | BS_PUSHBUTTON)}));
  }
  QTemporaryDir m_dir;
};

TEST_F(PageObjectsOfAnEndedWindow, StayUntilThePagesCallbackHasReturned) {
  enum class Kind { Alert, Confirm, Loaded, BoundClick };
  const struct {
    const char* name;
    Kind kind;
  } cases[] = {
      {"the page's alert", Kind::Alert},
      {"the page's confirmation", Kind::Confirm},
      {"the page's load", Kind::Loaded},
      {"a click on a bound element", Kind::BoundClick},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EndingHtmlDialog dlg;
    Seen seen;
    std::vector<QPointer<QWidget>> widgets;
    QPointer<QWebEnginePage> page;
    const auto end = [&] { EndInsideWait(dlg, widgets, seen); };
    if (c.kind == Kind::Loaded) dlg.onLoaded = end;
    if (c.kind == Kind::BoundClick) dlg.BindElementClick(L"end", end);
    ASSERT_TRUE(dlg.Create(kHtmlTemplate, nullptr));
    widgets = {dlg.GetWidget(), dlg.GetView()};
    page = dlg.GetView()->page();
    if (c.kind == Kind::Loaded) {
      ASSERT_TRUE(platform::PumpUntil([&] { return seen.ended > 0; }, kWaitMs)) << "the page loads";
    } else {
      ASSERT_TRUE(dlg.WaitForDocument(kWaitMs));
      if (c.kind == Kind::Alert) Modal().ExpectMessageBox(IDOK, end);
      if (c.kind == Kind::Confirm) Modal().ExpectMessageBox(IDOK, end);
      if (c.kind == Kind::Alert) dlg.GetView()->page()->runJavaScript(QStringLiteral("say();"));
      if (c.kind == Kind::Confirm) dlg.GetView()->page()->runJavaScript(QStringLiteral("ask();"));
      if (c.kind == Kind::BoundClick) testsupport::ClickNewPageElement(dlg, "end");
      ASSERT_TRUE(platform::PumpUntil([&] { return seen.ended > 0; }, kWaitMs)) << "the callback came";
    }
    EXPECT_TRUE(seen.windowGone) << "the window goes at once";
    EXPECT_TRUE(seen.widgetsKept) << "the dialog's widget and its view stay while the page's callback runs";
    EXPECT_TRUE(seen.widgetsHidden);
    EXPECT_TRUE(platform::PumpUntil([&] { return widgets[0].isNull() && widgets[1].isNull() && page.isNull(); }, kWaitMs))
        << "the widget, the view and the page are freed from the event loop afterwards";
  }
}

}  // namespace
