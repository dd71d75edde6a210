// Message delivery on the GUI thread: SendMessage (direct on the GUI thread, blocking from other
// threads), PostMessage, window timers on the clock service, event pumping, and the global
// window functions.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/sync.h"
#include "platform/threadhook.h"
#include "platform/windowlife.h"
#include "platform/wndinternal.h"

namespace platform {

namespace {

// Three private event types sent to the dispatcher. The sent type only wakes DrainSent. The posted
// type carries one message. The timer type carries one window and timer id.
const QEvent::Type kSentEvent = static_cast<QEvent::Type>(QEvent::User + 101);
const QEvent::Type kPostedEvent = static_cast<QEvent::Type>(QEvent::User + 102);
const QEvent::Type kTimerEvent = static_cast<QEvent::Type>(QEvent::User + 103);

// One SendMessage call from a thread other than the GUI thread. It lives on the sender's stack, so
// the GUI thread writes result and done only while the request is listed in SentState, and only
// under its mutex.
struct SentRequest {
  HWND hWnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;
  // Id of the blocked thread, matched by ReleaseSenderInHandling to find this request among those
  // being handled.
  DWORD sender = 0;
};

// Carries a posted message by value through Qt's queue; Qt owns the event once it is posted and
// deletes it after delivery.
class PostedEvent : public QEvent {
 public:
  PostedEvent(HWND h, UINT m, WPARAM w, LPARAM l) : QEvent(kPostedEvent), hWnd(h), message(m), wParam(w), lParam(l) {}
  HWND hWnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Queued once per expiry; FireTimer looks the timer up again by hWnd and id, so an event for a
// timer killed or reset meanwhile does nothing.
class TimerEvent : public QEvent {
 public:
  TimerEvent(HWND h, UINT_PTR i) : QEvent(kTimerEvent), hWnd(h), id(i) {}
  HWND hWnd;
  UINT_PTR id;
};

class Dispatcher;

// Messages sent from other threads and waiting for the GUI thread. Never destroyed: a thread may
// still be waiting in SendMessage while the process exits.
struct SentState {
  std::mutex mutex;
  std::condition_variable done;
  std::deque<SentRequest*> queue;
  // The requests taken from the queue whose handlers run now (nested, innermost last). A request
  // let go while it is handled (ReleaseSenderInHandling) leaves this list: its sender may be gone
  // by the time its handler returns, so nothing is written into it then.
  std::vector<SentRequest*> handling;
  // The threads blocked in SendMessage: from the moment their message is queued until it is handled.
  std::vector<DWORD> senders;
  // The dispatcher that delivers them; null (and nothing more accepted) once it is gone.
  Dispatcher* dispatcher = nullptr;
};

SentState& Sent() {
  // A function-local static, so the first call from any thread creates it exactly once under C++
  // static initialisation rules.
  static SentState* state = new SentState;
  return *state;
}

// Ends the waiting requests chosen by pred with result 0, as for a window that is gone. Called
// with the lock held.
template <typename Pred>
void AbandonSentLocked(SentState& s, Pred pred) {
  // Only the queue is walked: requests whose handlers already run stay in handling, for DrainSent
  // or ReleaseSenderInHandling to end.
  for (auto it = s.queue.begin(); it != s.queue.end();) {
    if (!pred(**it)) {
      ++it;
      continue;
    }
    (*it)->result = 0;
    (*it)->done = true;
    it = s.queue.erase(it);
  }
  // Wakes every waiter; each re-checks its own done flag, so senders whose request was not ended
  // go back to waiting.
  s.done.notify_all();
}

// Runs the window procedure as the current message, then, only when some return hook is installed,
// passes that hook the handle read before the call together with the result.
LRESULT CallWindow(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND h = wnd->m_hWnd;
  LRESULT r = CallWindowProcAsCurrent(wnd, message, wParam, lParam);
  // Hooks watching processed messages see every sent and posted message after its window.
  if (CountCallWndProcRetHooks() > 0) CallWndProcRetHooks(h, message, wParam, lParam, r);
  return r;
}

// GUI thread only. Takes one request at a time and drops the lock while the window procedure runs,
// so other threads can queue meanwhile and AbandonSentTo or ReleaseSenderInHandling can take the
// lock from inside a handler. One kSentEvent may deliver several requests; later events then find
// the queue empty and return at once.
void DrainSent() {
  SentState& s = Sent();
  while (true) {
    SentRequest* req = nullptr;
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      if (s.queue.empty()) return;
      req = s.queue.front();
      s.queue.pop_front();
      // Listed as handled before the lock is dropped, so ReleaseSenderInHandling can find it while
      // its handler runs.
      s.handling.push_back(req);
    }
    LRESULT r = 0;
    // A handle that no longer names a window yields result 0 without calling anything.
    if (CWnd* wnd = LookupHandle(req->hWnd)) r = CallWindow(wnd, req->message, req->wParam, req->lParam);
    std::lock_guard<std::mutex> lock(s.mutex);
    // Searched by pointer rather than taken from the back: a nested DrainSent started inside the
    // handler adds and removes its own entries, and a released request is no longer listed.
    const auto it = std::find(s.handling.begin(), s.handling.end(), req);
    if (it == s.handling.end()) continue;  // let go meanwhile: its sender has its answer
    s.handling.erase(it);
    // Still listed means the sender is still blocked in wait, so req still points into a live
    // stack frame.
    req->result = r;
    req->done = true;
    s.done.notify_all();
  }
}

// Lives on the GUI thread and receives the messages other threads send or post.
class Dispatcher : public QObject {
 public:
  // Registered under the lock, so other threads see the dispatcher only once it is fully
  // constructed.
  Dispatcher() {
    std::lock_guard<std::mutex> lock(Sent().mutex);
    Sent().dispatcher = this;
  }
  // Also runs when the QCoreApplication, its parent, is destroyed; afterwards SendMessage from
  // other threads returns 0 and PostMessage returns FALSE.
  ~Dispatcher() override {
    // Nobody will deliver what still waits: every sender gets 0 back, and no new one gets in.
    SentState& s = Sent();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Compared first, so a newer dispatcher that already registered itself is not cleared.
    if (s.dispatcher == this) s.dispatcher = nullptr;
    AbandonSentLocked(s, [](const SentRequest&) { return true; });
  }
  bool event(QEvent* e) override;
};

// The dispatcher as seen without taking SentState's lock; reset to null by the destroyed signal.
std::atomic<Dispatcher*> g_dispatcher{nullptr};

// Creates the dispatcher lazily, only on the GUI thread and only once a QCoreApplication exists.
// Other threads get the existing one or null, never a new one.
Dispatcher* GetDispatcher() {
  Dispatcher* d = g_dispatcher.load();
  if (d != nullptr) return d;
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return nullptr;
  if (!OnGuiThread()) return nullptr;
  d = new Dispatcher();
  d->setParent(app);
  g_dispatcher.store(d);
  // destroyed is emitted from QObject's destructor, which runs after ~Dispatcher has already
  // cleared SentState::dispatcher.
  QObject::connect(d, &QObject::destroyed, [] { g_dispatcher.store(nullptr); });
  return d;
}

// ---- timers ---------------------------------------------------------------------------------

struct TimerEntry {
  // Period in milliseconds, already raised to TimerSet's 10 ms floor.
  UINT interval;
  // Next expiry on GetClock's millisecond scale; refreshed only by TimerSet and FireTimer.
  uint64_t due;
  // Set when CheckTimers queues a TimerEvent and cleared when FireTimer runs it; while set, the
  // timer is skipped both by CheckTimers and by Rearm.
  bool pending;
  // Callback given to TimerSet; when null, WM_TIMER goes to the window procedure instead.
  void (*proc)(HWND, UINT, UINT_PTR, DWORD);
};

std::mutex g_timerMutex;
// Keyed by window and id, so setting the same pair again replaces the entry, clears pending and
// restarts the interval.
std::map<std::pair<HWND, UINT_PTR>, TimerEntry> g_timers;
// The clock that timers follow, by identity: a clock made later at an ended one's address is
// another clock and is subscribed to anew.
uint64_t g_subscribedClock = 0;

void CheckTimers();

// A single-shot timer that wakes the GUI thread at the earliest real-clock expiry.
class TimerWaker : public QObject {
 public:
  // A precise timer, so that short intervals fire near the requested millisecond instead of being
  // coarsened by Qt.
  TimerWaker() {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [] { CheckTimers(); });
  }
  // Negative waits are clamped to 0, so an overdue timer is checked on the next event-loop pass.
  void Arm(int ms) { m_timer.start(std::max(0, ms)); }
  void Stop() { m_timer.stop(); }

 private:
  QTimer m_timer;
};
// QPointer becomes null when the waker is deleted along with the application, so Rearm creates a
// new one instead of touching a destroyed object.
QPointer<TimerWaker> g_waker;

// Arms the waker for the earliest expiry that is not already queued. With a manual clock the waker
// is stopped; expiries are then found by CheckTimers called from the clock subscription and from
// PumpPendingEvents.
void Rearm() {
  // GUI thread only.
  Clock& clock = GetClock();
  if (clock.IsManual()) {
    if (g_waker != nullptr) g_waker->Stop();
    return;
  }
  uint64_t earliest = UINT64_MAX;
  {
    std::lock_guard<std::mutex> lock(g_timerMutex);
    for (auto& [key, t] : g_timers) {
      // Pending timers are left out, since their due time is refreshed only when FireTimer runs
      // them.
      if (!t.pending) earliest = std::min(earliest, t.due);
    }
  }
  // Without an application object there is no event loop to own or run the waker.
  if (QCoreApplication::instance() == nullptr) return;
  if (g_waker == nullptr) {
    g_waker = new TimerWaker();
    g_waker->setParent(QCoreApplication::instance());
  }
  if (earliest == UINT64_MAX) {
    g_waker->Stop();
    return;
  }
  uint64_t now = clock.NowMs();
  // Waits are capped at 2^30 ms so the cast to int cannot overflow. Example: due 1500 and now 1200
  // gives Arm(300); due 1000 and now 1200 gives Arm(0).
  g_waker->Arm(earliest > now ? static_cast<int>(std::min<uint64_t>(earliest - now, 1u << 30)) : 0);
}

// Called from each TimerSet; subscribes at most once per clock identity, and only to manual
// clocks. The callback re-checks the identity, so a subscription left on an older clock does
// nothing once another clock is current.
void EnsureClockSubscription() {
  Clock& clock = GetClock();
  const uint64_t identity = clock.Identity();
  if (identity == g_subscribedClock) return;
  g_subscribedClock = identity;
  if (clock.IsManual()) {
    clock.Subscribe([identity] {
      if (GetClock().Identity() == identity) CheckTimers();
    });
  }
}

// Marks expired timers and queues one WM_TIMER each (expiries coalesce while one is queued).
void CheckTimers() {
  // CheckTimers may run off the GUI thread (see the OnGuiThread test below), so it only reads the
  // dispatcher and never creates one.
  Dispatcher* d = g_dispatcher.load();
  uint64_t now = GetClock().NowMs();
  std::vector<std::pair<HWND, UINT_PTR>> fire;
  {
    std::lock_guard<std::mutex> lock(g_timerMutex);
    for (auto& [key, t] : g_timers) {
      if (t.pending || t.due > now) continue;
      t.pending = true;
      fire.push_back(key);
    }
  }
  for (auto& key : fire) {
    // Low priority, so sent and posted events already waiting for the dispatcher are delivered
    // before the timer messages.
    if (d != nullptr) QCoreApplication::postEvent(d, new TimerEvent(key.first, key.second), Qt::LowEventPriority);
  }
  // Rearm touches the waker's QTimer, which belongs to the GUI thread.
  if (OnGuiThread()) Rearm();
}

// Clears pending and schedules the next expiry from the moment of firing rather than from the old
// due time, so a late firing shifts later ones. The lock is released before the callback runs, so
// it may set or kill timers, including this one.
void FireTimer(HWND h, UINT_PTR id) {
  void (*proc)(HWND, UINT, UINT_PTR, DWORD) = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_timerMutex);
    auto it = g_timers.find({h, id});
    if (it == g_timers.end() || !it->second.pending) return;
    it->second.pending = false;
    // Example: interval 100, due at 1200 but fired at 1250, gives a next due time of 1350.
    it->second.due = GetClock().NowMs() + it->second.interval;
    proc = it->second.proc;
  }
  if (CWnd* wnd = LookupHandle(h)) {
    if (proc != nullptr) {
      WindowCodeScope running;
      proc(h, WM_TIMER, id, GetTickCount());
    }
    else CallWindow(wnd, WM_TIMER, id, reinterpret_cast<LPARAM>(proc));
  }
  // Picks up the new due time and any timer the callback set or killed.
  Rearm();
}

// Runs on the GUI thread for every event Qt delivers to the dispatcher; events of any other type
// go to QObject.
bool Dispatcher::event(QEvent* e) {
  if (e->type() == kSentEvent) {
    DrainSent();
    return true;
  }
  if (e->type() == kPostedEvent) {
    auto* pe = static_cast<PostedEvent*>(e);
    DeliverPosted(pe->hWnd, pe->message, pe->wParam, pe->lParam);
    return true;
  }
  if (e->type() == kTimerEvent) {
    auto* te = static_cast<TimerEvent*>(e);
    FireTimer(te->hWnd, te->id);
    return true;
  }
  return QObject::event(e);
}

}  // namespace

// Queued senders to hWnd get 0 at once; a request whose handler already runs is not touched.
void AbandonSentTo(HWND hWnd) {
  SentState& s = Sent();
  std::lock_guard<std::mutex> lock(s.mutex);
  AbandonSentLocked(s, [hWnd](const SentRequest& r) { return r.hWnd == hWnd; });
}

// True from the moment the request is queued until its sender has taken the answer, including
// while the handler runs.
bool IsSendingMessage(DWORD threadId) {
  SentState& s = Sent();
  std::lock_guard<std::mutex> lock(s.mutex);
  return std::find(s.senders.begin(), s.senders.end(), threadId) != s.senders.end();
}

// Ends the wait of threadId's request now, with result 0, while its handler is still running;
// DrainSent later finds it gone and writes nothing into it. Returns false when no request being
// handled came from that thread.
bool ReleaseSenderInHandling(DWORD threadId) {
  SentState& s = Sent();
  std::lock_guard<std::mutex> lock(s.mutex);
  const auto it = std::find_if(s.handling.begin(), s.handling.end(),
                               [threadId](const SentRequest* r) { return r->sender == threadId; });
  if (it == s.handling.end()) return false;
  (*it)->result = 0;
  (*it)->done = true;
  s.handling.erase(it);
  s.done.notify_all();
  return true;
}

// Counts only queued requests, not those whose handlers are running.
int WaitingSentMessages() {
  SentState& s = Sent();
  std::lock_guard<std::mutex> lock(s.mutex);
  return static_cast<int>(s.queue.size());
}

// Builds the MSG that the pretranslation walk sees, with the current tick count and cursor
// position; a true result from the walk consumes the message.
void DeliverPosted(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = LookupHandle(hWnd);
  if (wnd == nullptr) return;
  MSG msg{hWnd, message, wParam, lParam, GetTickCount(), POINT{0, 0}};
  QPoint gp = QCursor::pos();
  msg.pt = POINT{gp.x(), gp.y()};
  if (WalkPreTranslate(wnd, &msg)) return;
  // Looked up again, so a window that is gone after the walk receives nothing.
  wnd = LookupHandle(hWnd);
  if (wnd != nullptr) CallWindow(wnd, message, wParam, lParam);
}

// Makes sure the dispatcher and the clock subscription exist first, because CheckTimers posts to
// the dispatcher and a manual clock drives CheckTimers. The first expiry is one interval from now.
void TimerSet(HWND hWnd, UINT_PTR id, UINT elapse, void (*proc)(HWND, UINT, UINT_PTR, DWORD)) {
  GetDispatcher();
  EnsureClockSubscription();
  // Example: elapse 0 or 5 becomes 10; elapse 250 stays 250.
  UINT interval = std::max<UINT>(elapse, 10);
  {
    std::lock_guard<std::mutex> lock(g_timerMutex);
    g_timers[{hWnd, id}] = TimerEntry{interval, GetClock().NowMs() + interval, false, proc};
  }
  Rearm();
}

// A TimerEvent already queued for the erased entry does nothing in FireTimer. Off the GUI thread
// the waker is left armed; if it fires, CheckTimers finds nothing due and rearms it.
bool TimerKill(HWND hWnd, UINT_PTR id) {
  bool found;
  {
    std::lock_guard<std::mutex> lock(g_timerMutex);
    found = g_timers.erase({hWnd, id}) > 0;
  }
  if (found && OnGuiThread()) Rearm();
  return found;
}

// Does not rearm: the waker may fire with nothing due, and CheckTimers then rearms it.
void TimersKillAll(HWND hWnd) {
  std::lock_guard<std::mutex> lock(g_timerMutex);
  for (auto it = g_timers.begin(); it != g_timers.end();) {
    if (it->first.first == hWnd) it = g_timers.erase(it);
    else ++it;
  }
}

// Delivers what is pending once, without blocking. With a manual clock, timers are checked first,
// since no waker runs then. Deferred deletions are flushed before and after, so objects scheduled
// with deleteLater are gone when it returns.
void PumpPendingEvents() {
  if (QCoreApplication::instance() == nullptr) return;
  GetDispatcher();
  if (GetClock().IsManual()) CheckTimers();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Polls pred on the program's clock, pumping events between checks and sleeping 1 ms through that
// clock; at the deadline pred gets one last check. INFINITE means no limit.
bool PumpUntil(const std::function<bool()>& pred, DWORD timeoutMs) {
  Clock& clock = GetClock();
  uint64_t start = clock.NowMs();
  while (true) {
    if (pred()) return true;
    if (timeoutMs != INFINITE && clock.NowMs() - start >= timeoutMs) return pred();
    if (QCoreApplication::instance() != nullptr) {
      GetDispatcher();
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (pred()) return true;
    clock.SleepMs(1);
  }
}

// The same loop measured on steady_clock whatever the program's clock is. It pumps through
// PumpPendingEvents, so manual-clock timers are checked on each pass.
bool PumpUntilWallClock(const std::function<bool()>& pred, DWORD timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return pred();
    PumpPendingEvents();
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace platform

using platform::LookupHandle;

// ---- global window functions --------------------------------------------------------------

BOOL IsWindow(HWND hWnd) { return LookupHandle(hWnd) != nullptr ? TRUE : FALSE; }

// On the GUI thread the window procedure is called directly, nested in whatever runs. From other
// threads the request is queued and the caller blocks until the GUI thread handles it, or until
// AbandonSentTo, the dispatcher's destruction or ReleaseSenderInHandling ends it with 0.
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (platform::OnGuiThread()) {
    // Created here, so senders on other threads find a dispatcher once the GUI thread has sent
    // anything.
    platform::GetDispatcher();
    CWnd* wnd = LookupHandle(hWnd);
    return wnd != nullptr ? platform::CallWindow(wnd, message, wParam, lParam) : 0;
  }
  platform::SentState& s = platform::Sent();
  // Lives on this stack; the GUI thread only writes into it while it is listed in queue or
  // handling, and always under the lock.
  platform::SentRequest req{hWnd, message, wParam, lParam};
  req.sender = GetCurrentThreadId();
  std::unique_lock<std::mutex> lock(s.mutex);
  // Checked under the lock: a window destroyed from here on ends the wait (AbandonSentTo), and the
  // dispatcher cannot go away before the event is posted to it.
  if (s.dispatcher == nullptr || LookupHandle(hWnd) == nullptr) return 0;
  s.queue.push_back(&req);
  const DWORD sender = req.sender;
  s.senders.push_back(sender);
  // High priority, so a blocked sender is served before posted messages and timers.
  QCoreApplication::postEvent(s.dispatcher, new QEvent(platform::kSentEvent), Qt::HighEventPriority);
  s.done.wait(lock, [&] { return req.done; });
  s.senders.erase(std::find(s.senders.begin(), s.senders.end(), sender));
  return req.result;
}

// Fails for a handle unknown at posting time; a window gone by delivery is skipped in
// DeliverPosted. Only the GUI thread creates the dispatcher, so posting from another thread before
// the GUI thread has made one returns FALSE.
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (LookupHandle(hWnd) == nullptr) return FALSE;
  if (platform::OnGuiThread()) {
    platform::Dispatcher* d = platform::GetDispatcher();
    if (d == nullptr) return FALSE;
    QCoreApplication::postEvent(d, new platform::PostedEvent(hWnd, message, wParam, lParam));
    return TRUE;
  }
  // From another thread under the lock, so that the dispatcher cannot go away meanwhile.
  platform::SentState& s = platform::Sent();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.dispatcher == nullptr) return FALSE;
  QCoreApplication::postEvent(s.dispatcher, new platform::PostedEvent(hWnd, message, wParam, lParam));
  return TRUE;
}

BOOL IsWindowVisible(HWND hWnd) {
  CWnd* w = LookupHandle(hWnd);
  return w != nullptr && w->IsWindowVisible();
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
  CWnd* w = LookupHandle(hWnd);
  return w != nullptr ? w->EnableWindow(bEnable) : FALSE;
}

// The window from TakeCapture is preferred; the Qt grabber's window is used only when TakeCapture
// returns null. Either way the Qt grab is released before WM_CAPTURECHANGED is sent. Always
// returns TRUE.
BOOL ReleaseCapture() {
  // The window that took the capture loses it, also where the window system grabs no mouse.
  QWidget* grabber = QWidget::mouseGrabber();
  CWnd* held = platform::TakeCapture();
  if (held == nullptr && grabber != nullptr) held = CWnd::FromWidget(grabber);
  if (grabber != nullptr) grabber->releaseMouse();
  if (held != nullptr) ::SendMessage(held->m_hWnd, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

// Prefers CWnd::GetCapture and falls back to the widget holding the Qt mouse grab.
HWND GetCapture() {
  CWnd* w = CWnd::GetCapture();
  if (w == nullptr) w = CWnd::FromWidget(QWidget::mouseGrabber());
  return w != nullptr ? w->m_hWnd : nullptr;
}

HWND GetFocus() {
  CWnd* w = CWnd::GetFocus();
  return w != nullptr ? w->m_hWnd : nullptr;
}

// Returns the previously focused handle even when hWnd names no window; focus is then unchanged.
HWND SetFocus(HWND hWnd) {
  HWND old = GetFocus();
  if (CWnd* w = LookupHandle(hWnd)) w->SetFocus();
  return old;
}

CWnd* WindowFromPoint(POINT point) { return CWnd::FromWidget(QApplication::widgetAt(QPoint(point.x, point.y))); }

BOOL GetCursorPos(LPPOINT lpPoint) {
  if (lpPoint == nullptr) return FALSE;
  QPoint p = QCursor::pos();
  lpPoint->x = p.x();
  lpPoint->y = p.y();
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  QCursor::setPos(x, y);
  return TRUE;
}

// Names match case-insensitively through toLower. Ids count up from 0xC000 in registration order:
// the first name gets 0xC000, the third 0xC002, and a repeat in any case returns its first id. The
// table is allocated once and never freed.
UINT RegisterWindowMessage(const CString& name) {
  if (name.IsEmpty()) return 0;  // no name: the registration fails
  static std::mutex mu;
  static std::map<QString, UINT>* table = new std::map<QString, UINT>();
  std::lock_guard<std::mutex> lock(mu);
  QString key = name.q().toLower();
  auto it = table->find(key);
  if (it != table->end()) return it->second;
  UINT id = 0xC000 + static_cast<UINT>(table->size());
  (*table)[key] = id;
  return id;
}

// Only direct child hooks whose Window() is this window are changed. With TME_CANCEL the other
// given flags are cleared; otherwise they are added, and TME_HOVER resets m_hoverSent. Returns
// TRUE even when no hook matched.
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack) {
  if (lpEventTrack == nullptr) return FALSE;
  CWnd* w = LookupHandle(lpEventTrack->hwndTrack);
  if (w == nullptr || w->GetWidget() == nullptr) return FALSE;
  for (QObject* obj : w->GetWidget()->children()) {
    (void)obj;
  }
  auto hooks = w->GetWidget()->findChildren<platform::WndHook*>(QString(), Qt::FindDirectChildrenOnly);
  for (platform::WndHook* hook : hooks) {
    if (hook->Window() != w) continue;
    if (lpEventTrack->dwFlags & TME_CANCEL) {
      // Example: TME_CANCEL|TME_LEAVE clears only TME_LEAVE from m_trackFlags.
      hook->m_trackFlags &= ~(lpEventTrack->dwFlags & ~TME_CANCEL);
    } else {
      hook->m_trackFlags |= lpEventTrack->dwFlags;
      if (lpEventTrack->dwFlags & TME_HOVER) hook->m_hoverSent = false;
    }
  }
  return TRUE;
}

// Reads the live modifier and button state from Qt, so GetAsyncKeyState can return the same thing.
// Only shift, control, alt and the three mouse buttons are known; any other key reads as up. A
// held key or button gives 0x8000, anything else 0.
SHORT GetKeyState(int nVirtKey) {
  Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
  Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
  bool down = false;
  switch (nVirtKey) {
    case VK_SHIFT: down = mods & Qt::ShiftModifier; break;
    case VK_CONTROL: down = mods & Qt::ControlModifier; break;
    case VK_MENU: down = mods & Qt::AltModifier; break;
    case VK_LBUTTON: down = buttons & Qt::LeftButton; break;
    case VK_RBUTTON: down = buttons & Qt::RightButton; break;
    case VK_MBUTTON: down = buttons & Qt::MiddleButton; break;
    default: break;
  }
  return down ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetAsyncKeyState(int nVirtKey) { return GetKeyState(nVirtKey); }

BOOL MessageBeep(UINT uType) {
  (void)uType;
  return TRUE;
}

void AfxBeep() {}

// Uses the point of the message being handled; outside any message it uses the current cursor
// position.
BOOL GetMessagePos(LPPOINT lpPoint) {
  const MSG* m = CWnd::GetCurrentMessage();
  if (lpPoint == nullptr) return FALSE;
  if (m != nullptr) *lpPoint = m->pt;
  else GetCursorPos(lpPoint);
  return TRUE;
}

// The time of the message being handled, or the current tick count outside any message.
DWORD GetMessageTime() {
  const MSG* m = CWnd::GetCurrentMessage();
  return m != nullptr ? m->time : GetTickCount();
}

// Ends Qt's event loop with the code; without an application object it does nothing.
void PostQuitMessage(int nExitCode) {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::exit(nExitCode);
}

BOOL SetClipboardText(const CString& text) {
  QClipboard* cb = QGuiApplication::clipboard();
  if (cb == nullptr) return FALSE;
  cb->setText(text.q());
  return TRUE;
}

CString GetClipboardText() {
  QClipboard* cb = QGuiApplication::clipboard();
  return cb != nullptr ? CString(cb->text()) : CString();
}

namespace {
// Any handle not listed, including null, gives the arrow shape.
Qt::CursorShape ShapeOf(HCURSOR h) {
  switch (reinterpret_cast<uintptr_t>(h)) {
    case 32513: return Qt::IBeamCursor;
    case 32514: return Qt::WaitCursor;
    case 32515: return Qt::CrossCursor;
    case 32646: return Qt::SizeAllCursor;
    case 32649: return Qt::PointingHandCursor;
    case 32644: return Qt::SizeHorCursor;
    case 32645: return Qt::SizeVerCursor;
    case 32648: return Qt::ForbiddenCursor;
    case 32650: return Qt::BusyCursor;
    default: return Qt::ArrowCursor;
  }
}
// Last handle passed to SetCursor, returned as the old cursor by the next call.
HCURSOR g_currentCursor = nullptr;
}  // namespace

// The handle returned is the name pointer itself, which is the value ShapeOf switches on.
HCURSOR LoadCursor(HINSTANCE hInstance, const wchar_t* lpCursorName) {
  // Only the system's cursors are here (no instance); a name that is none of them loads nothing.
  static const uintptr_t kSystemCursors[] = {32512, 32513, 32514, 32515, 32516, 32640, 32641, 32642,
                                             32643, 32644, 32645, 32646, 32648, 32649, 32650, 32651};
  const auto id = reinterpret_cast<uintptr_t>(lpCursorName);
  if (hInstance != nullptr ||
      std::find(std::begin(kSystemCursors), std::end(kSystemCursors), id) == std::end(kSystemCursors)) {
    return nullptr;
  }
  return reinterpret_cast<HCURSOR>(const_cast<wchar_t*>(lpCursorName));
}

namespace platform {
Qt::CursorShape CursorShapeOf(HCURSOR h) { return ShapeOf(h); }
}  // namespace platform

// A null cursor pops every stacked override cursor. Otherwise the top override is replaced, or a
// first one is set, so repeated calls do not grow Qt's override stack. The stored handle changes
// even without an application object.
HCURSOR SetCursor(HCURSOR hCursor) {
  HCURSOR old = g_currentCursor;
  g_currentCursor = hCursor;
  if (QGuiApplication::instance() == nullptr) return old;
  if (hCursor == nullptr) {
    while (QGuiApplication::overrideCursor() != nullptr) QGuiApplication::restoreOverrideCursor();
  } else if (QGuiApplication::overrideCursor() != nullptr) {
    QGuiApplication::changeOverrideCursor(QCursor(ShapeOf(hCursor)));
  } else {
    QGuiApplication::setOverrideCursor(QCursor(ShapeOf(hCursor)));
  }
  return old;
}
