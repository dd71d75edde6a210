// The console window (see console.h).
#include "platform/console.h"

#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QThread>
#include <QApplication>

#include "platform/trace.h"

namespace platform {
namespace {

// The single console widget, or null. QPointer clears itself when the widget is deleted, and
// WA_DeleteOnClose deletes it when the user closes it, so closing the window makes
// IsConsoleWindowOpen false.
QPointer<QPlainTextEdit> g_view;
// Id returned by AddStdoutSink for the console's sink, or -1 while none is registered.
// CloseConsoleWindow removes the sink by this id and resets it.
int g_sinkId = -1;

void AppendConsoleText(QPlainTextEdit* view, const QString& text) {
  // Inserts through a separate cursor at the document end, so a selection the user made in the
  // view does not decide where text goes. moveCursor then brings the end into view.
  QTextCursor cursor(view->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(text);
  view->moveCursor(QTextCursor::End);
}

}  // namespace

bool OpenConsoleWindow() {
  // A second open only shows the existing window and returns false, so AllocConsole reports FALSE
  // while a console exists.
  if (!g_view.isNull()) {
    g_view->show();
    return false;
  }
  auto* view = new QPlainTextEdit();
  view->setAttribute(Qt::WA_DeleteOnClose);
  view->setReadOnly(true);
  view->setWindowTitle(QStringLiteral("Console"));
  view->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont font(QStringLiteral("Monospace"));
  font.setStyleHint(QFont::TypeWriter);
  view->setFont(font);
  view->resize(640, 360);
  g_view = view;
  // The sink holds its own guard rather than g_view. It checks the guard on each call, so text
  // arriving after the widget is gone is dropped.
  QPointer<QPlainTextEdit> target = view;
  g_sinkId = AddStdoutSink([target](const CString& text) {
    // Copied to a QString by value, so the queued lambda below does not refer to the caller's text
    // after the sink returns.
    const QString copy = text.q();
    QPlainTextEdit* v = target.data();
    if (v == nullptr) return;
    // Text written on the widget's thread is appended at once. Other threads post it to the
    // widget's thread, and the guard is checked again there because the window may be deleted
    // before the posted call runs.
    if (QThread::currentThread() == v->thread()) {
      AppendConsoleText(v, copy);
    } else {
      QMetaObject::invokeMethod(
          v, [target, copy] {
            if (!target.isNull()) AppendConsoleText(target.data(), copy);
          },
          Qt::QueuedConnection);
    }
  });
  view->show();
  return true;
}

bool IsConsoleWindowOpen() { return !g_view.isNull(); }

CString GetConsoleWindowText() {
  if (g_view.isNull()) return CString();
  return CString(g_view->toPlainText());
}

void CloseConsoleWindow() {
  // The sink is removed before the widget is deleted, so no further output reaches it.
  if (g_sinkId >= 0) {
    RemoveStdoutSink(g_sinkId);
    g_sinkId = -1;
  }
  if (!g_view.isNull()) delete g_view.data();
  g_view = nullptr;
}

}  // namespace platform

// TRUE only when a new console window was created; FALSE when one was already open.
BOOL AllocConsole() { return platform::OpenConsoleWindow() ? TRUE : FALSE; }

BOOL FreeConsole() {
  if (!platform::IsConsoleWindowOpen()) return FALSE;
  platform::CloseConsoleWindow();
  return TRUE;
}
