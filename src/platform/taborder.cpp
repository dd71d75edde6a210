// The Tab order of a window's child controls (see taborder.h).
#include "platform/taborder.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace platform {

namespace {
// Bounds the walks round a focus chain (a ring through every widget of a window).
constexpr int kMaxChain = 100000;

// The children of parent that take the keyboard, in the order of the focus chain.
std::vector<QWidget*> StopsInChain(const QWidget* parent) {
  std::vector<QWidget*> out;
  QWidget* window = parent->window();
  QWidget* p = window->nextInFocusChain();
  for (int n = 0; p != nullptr && p != window && n < kMaxChain; ++n, p = p->nextInFocusChain())
    if (p->parentWidget() == parent && p->focusPolicy() != Qt::NoFocus) out.push_back(p);
  return out;
}

// The property of a group placed by KeepTabStopsAfter: the stop it follows.
constexpr char kTabPlace[] = "platformTabPlaceAfter";

// w is a stop of its own inside group: it takes the keyboard, is no part of a compound control (the
// edit field of a spin box), and does not hand its focus to another widget (a combo box's edit field).
bool IsGroupStop(const QWidget* w, const QWidget* group) {
  if (w->focusPolicy() == Qt::NoFocus) return false;
  if (w->focusProxy() != nullptr && !w->isAncestorOf(w->focusProxy())) return false;
  for (const QWidget* p = w->parentWidget(); p != nullptr && p != group; p = p->parentWidget())
    if (p->focusProxy() != nullptr) return false;
  return true;
}

void PlaceGroupStops(QWidget* group, QWidget* after) {
  QWidget* window = group->window();
  if (after->window() != window || after->focusPolicy() == Qt::NoFocus || group->isWindow()) return;
  std::vector<QWidget*> stops;
  QWidget* p = window->nextInFocusChain();
  for (int n = 0; p != nullptr && p != window && n < kMaxChain; ++n, p = p->nextInFocusChain())
    if (group->isAncestorOf(p) && IsGroupStop(p, group)) stops.push_back(p);
  // As in MoveInTabOrder: the window a stop for the while, so the ring's ends are told apart.
  const Qt::FocusPolicy kept = window->focusPolicy();
  if (kept == Qt::NoFocus) window->setFocusPolicy(Qt::TabFocus);
  QWidget* prev = after;
  for (QWidget* s : stops) {
    QWidget::setTabOrder(prev, s);
    prev = s;
  }
  if (kept == Qt::NoFocus) window->setFocusPolicy(kept);
}
}  // namespace

void KeepTabStopsAfter(QWidget* group, QWidget* after) {
  if (group == nullptr || after == nullptr) return;
  group->setProperty(kTabPlace, QVariant::fromValue(QPointer<QWidget>(after)));
  PlaceGroupStops(group, after);
}

void FollowTabPlace(QWidget* w) {
  if (w == nullptr) return;
  for (QWidget* p = w->parentWidget(); p != nullptr && !p->isWindow(); p = p->parentWidget()) {
    const QVariant place = p->property(kTabPlace);
    if (!place.isValid()) continue;
    QPointer<QWidget> after = place.value<QPointer<QWidget>>();
    if (after != nullptr) PlaceGroupStops(p, after);
    return;
  }
}

int TabOrderPosition(const QWidget* w) {
  if (w == nullptr) return -1;
  const QWidget* window = w->window();
  const QWidget* p = window->nextInFocusChain();
  for (int n = 0; p != nullptr && p != window && n < kMaxChain; ++n, p = p->nextInFocusChain())
    if (p == w) return n;
  return -1;
}

void MoveInTabOrder(QWidget* w, TabPlace place, QWidget* after) {
  if (w == nullptr || w->isWindow() || w->parentWidget() == nullptr || w->focusPolicy() == Qt::NoFocus) return;
  std::vector<QWidget*> order = StopsInChain(w->parentWidget());
  order.erase(std::remove(order.begin(), order.end(), w), order.end());
  auto at = order.end();
  if (place == TabPlace::First) at = order.begin();
  if (place == TabPlace::After) {
    at = std::find(order.begin(), order.end(), after);
    if (at == order.end()) return;  // not a sibling that takes the keyboard
    ++at;
  }
  order.insert(at, w);
  // The chain is a ring through the window: Qt takes a widget whose previous stop, going back past
  // the window, is the one it is to follow as already in place. With the window a stop for the
  // while, the last stop and the first are told apart.
  QWidget* window = w->window();
  const Qt::FocusPolicy kept = window->focusPolicy();
  if (kept == Qt::NoFocus) window->setFocusPolicy(Qt::TabFocus);
  for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
  if (kept == Qt::NoFocus) window->setFocusPolicy(kept);
}

void SetTabStop(QWidget* w, bool tabStop) {
  if (w == nullptr) return;
  // The toolkit's own policy of the widget, kept the first time, is what a Tab stop gets back.
  static const char* const kOwnPolicy = "platformOwnFocusPolicy";
  QVariant kept = w->property(kOwnPolicy);
  if (!kept.isValid()) {
    kept = static_cast<int>(w->focusPolicy());
    w->setProperty(kOwnPolicy, kept);
  }
  const int own = kept.toInt();
  if (own == Qt::NoFocus) return;
  w->setFocusPolicy(static_cast<Qt::FocusPolicy>(tabStop ? own : own & ~Qt::TabFocus));
}

}  // namespace platform
