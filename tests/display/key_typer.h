// Test helper for the display tests of boxes and dialogs: waits until a new window has the keyboard,
// then types into it with the user's own keys (XTest), and closes a window still open long after so
// that a failing test does not hang.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <string>
#include <utility>

#include "xtest_input.h"

namespace displaytest {

constexpr int kTyperWaitMs = 20000;

// The window that has the keyboard now, when it is another than the owner's and shows a focused
// control; null otherwise.
inline QWidget* NewWindowWithTheKeyboard(const QWidget* owner) {
  QWidget* active = QApplication::activeWindow();
  QWidget* focus = QApplication::focusWidget();
  if (active == nullptr || active == owner || !active->isVisible() || focus == nullptr || focus->window() != active)
    return nullptr;
  return active;
}

// Once a new window has the keyboard, types the text and then the key into it as the user does;
// a window that is still open long after is closed, so that a test that fails does not hang.
class KeyTyper {
 public:
  KeyTyper(displaytest::XInput& input, const QWidget* owner, std::string text, uint32_t key)
      : m_input(input), m_owner(owner), m_text(std::move(text)), m_key(key) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Step(); });
    m_timer.start(20);
    m_deadline.start();
  }
  bool typed = false;
  bool closedByForce = false;

 private:
  void Step() {
    if (!typed) {
      QWidget* window = NewWindowWithTheKeyboard(m_owner);
      if (window == nullptr) {
        if (m_deadline.elapsed() > kTyperWaitMs) ForceClose(QApplication::activeModalWidget());
        return;
      }
      m_window = window;
      for (char c : m_text) m_input.Key(static_cast<uint32_t>(c));
      m_input.Key(m_key);
      typed = true;
      m_deadline.restart();
      return;
    }
    if (m_window.isNull() || !m_window->isVisible()) {
      m_timer.stop();
      return;
    }
    if (m_deadline.elapsed() > kTyperWaitMs) ForceClose(m_window);
  }
  void ForceClose(QWidget* w) {
    m_timer.stop();
    if (w == nullptr) return;
    closedByForce = true;
    if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->reject();
    else w->close();
  }
  displaytest::XInput& m_input;
  const QWidget* m_owner;
  std::string m_text;
  uint32_t m_key;
  QTimer m_timer;
  QElapsedTimer m_deadline;
  QPointer<QWidget> m_window;
};

}  // namespace displaytest
