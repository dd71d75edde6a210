// Window framework core: message maps, reflection, SendMessage across threads, posted messages,
// timers on the manual clock, PreTranslateMessage routing and window lifetime.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/gdi.h"
#include "platform/pumpwait.h"
#include "platform/sync.h"
#include "platform/wnd.h"
#include "hang_guard.h"
#include "qt_app.h"
#include "wait_util.h"

namespace wnd_test {

// Message numbers above WM_USER, so the system defines nothing for them.
const UINT WM_TEST_PING = WM_USER + 1;
const UINT WM_TEST_BASEONLY = WM_USER + 2;
const UINT WM_TEST_DESTROYSELF = WM_USER + 3;

// Handles PING and BASEONLY in its own map. TestWnd maps PING again, so the tests can see which
// map wins.
class BaseWnd : public CWnd {
 public:
  std::vector<CString> log;
  LRESULT OnBaseOnly(WPARAM w, LPARAM) {
    log.push_back(CString("base"));
    // Answers w + 1, so the 9 sent in the first test comes back as 10.
    return static_cast<LRESULT>(w) + 1;
  }
  LRESULT OnPing(WPARAM, LPARAM) {
    log.push_back(CString("base-ping"));
    return 1;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseWnd, CWnd)
  ON_MESSAGE(WM_TEST_BASEONLY, &BaseWnd::OnBaseOnly)
  ON_MESSAGE(WM_TEST_PING, &BaseWnd::OnPing)
END_MESSAGE_MAP()

class TestWnd : public BaseWnd {
 public:
  // Timer ids in the order their WM_TIMER arrived.
  std::vector<UINT_PTR> timers;
  std::vector<UINT> commands;
  // Pairs of control id and notification code, for each notification the range handler took.
  std::vector<std::pair<UINT, UINT>> notifies;
  // The virtual key of each WM_KEYDOWN that reached PreTranslateMessage, swallowed or not.
  std::vector<UINT> preTranslated;
  bool swallowEnterEsc = false;
  // Runs after the id has been recorded, so the hook sees a count of timers that includes the
  // current one.
  std::function<void(UINT_PTR)> onTimerHook;
  // Runs inside the ping's handler, after what the handler reads of the message (as a box would).
  std::function<void()> whilePinged;

  // Answers w * 10 + l: 4 and 2 give 42, 3 and 4 give 34, 5 and 6 give 56, 1 and 2 give 12.
  LRESULT OnPing(WPARAM w, LPARAM l) {
    log.push_back(CString("ping"));
    // The log entry is written before the hook runs, so it is there even if the hook waits or lets
    // the sender go.
    if (whilePinged) whilePinged();
    return static_cast<LRESULT>(w * 10 + l);
  }
  void OnTimer(UINT_PTR id) {
    timers.push_back(id);
    if (onTimerHook) onTimerHook(id);
  }
  void OnCommandRange(UINT id) { commands.push_back(id); }
  // The value stored in *result becomes what SendMessage of WM_NOTIFY returns, 7 in the test.
  void OnNotifyRange(UINT id, NMHDR* hdr, LRESULT* result) {
    notifies.emplace_back(id, hdr->code);
    *result = 7;
  }
  LRESULT OnDestroySelf(WPARAM, LPARAM) {
    // The window is destroyed while its own handler runs; the 5 returned after that must still
    // reach the sender.
    DestroyWindow();
    return 5;
  }
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pMsg->message == WM_KEYDOWN) {
      preTranslated.push_back(static_cast<UINT>(pMsg->wParam));
      // Returning TRUE keeps the key from the focused edit; every key is recorded before this
      // decision.
      if (swallowEnterEsc && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) return TRUE;
    }
    return BaseWnd::PreTranslateMessage(pMsg);
  }
  DECLARE_MESSAGE_MAP()
};

// The command range covers ids 2000 to 2009 inclusive. The notify range covers ids 3000 to 3099,
// but only the NM_CLICK code.
BEGIN_MESSAGE_MAP(TestWnd, BaseWnd)
  ON_MESSAGE(WM_TEST_PING, &TestWnd::OnPing)
  ON_MESSAGE(WM_TEST_DESTROYSELF, &TestWnd::OnDestroySelf)
  ON_WM_TIMER()
  ON_COMMAND_RANGE(2000, 2009, &TestWnd::OnCommandRange)
  ON_NOTIFY_RANGE(NM_CLICK, 3000, 3099, &TestWnd::OnNotifyRange)
END_MESSAGE_MAP()

// A child control that takes WM_COMMAND notifications it sends itself before its parent does.
class ReflectingChild : public CWnd {
 public:
  int reflected = 0;
  void OnReflectedClick() { ++reflected; }
  DECLARE_MESSAGE_MAP()
};

// Only BN_CLICKED is reflected back to the child; other notifications are not caught here.
BEGIN_MESSAGE_MAP(ReflectingChild, CWnd)
  ON_CONTROL_REFLECT(BN_CLICKED, &ReflectingChild::OnReflectedClick)
END_MESSAGE_MAP()

// Erases its background red and paints a blue square in its top-left corner.
class PaintedWnd : public CWnd {
 public:
  std::vector<UINT> order;
  BOOL OnEraseBkgnd(CDC* pDC) {
    order.push_back(WM_ERASEBKGND);
    CRect rc;
    GetClientRect(&rc);
    // Returning TRUE after filling the whole client area red tells the framework that the
    // background is erased.
    pDC->FillSolidRect(&rc, RGB(255, 0, 0));
    return TRUE;
  }
  void OnPaint() {
    order.push_back(WM_PAINT);
    CPaintDC dc(this);
    // Blue covers 0..9 in x and y, so pixel (5,5) is blue and (30,20) stays red.
    dc.FillSolidRect(CRect(0, 0, 10, 10), RGB(0, 0, 255));
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PaintedWnd, CWnd)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
END_MESSAGE_MAP()

class WndTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::EnsureApp(); }
  // Removes any manual clock a test installed, since that clock is a local that ends with the
  // test.
  void TearDown() override { platform::SetClock(nullptr); }

  static void CreateTop(CWnd& w) {
    // A visible 300 x 200 pop-up at screen position (10,10), with no owner.
    ASSERT_TRUE(w.CreateEx(0, nullptr, L"top", WS_POPUP | WS_VISIBLE, CRect(10, 10, 310, 210), nullptr, 0));
  }
};

TEST_F(WndTest, MessageMapsResolveMostDerivedFirstAndFallBackToBases) {
  TestWnd w;
  CreateTop(w);
  EXPECT_EQ(w.SendMessage(WM_TEST_PING, 4, 2), 42);         // derived entry wins
  EXPECT_EQ(w.SendMessage(WM_TEST_BASEONLY, 9, 0), 10);     // base entry still reached
  // No map has WM_USER + 77, so the default handling answers 0 and nothing is logged.
  EXPECT_EQ(w.SendMessage(WM_USER + 77, 1, 1), 0);          // nobody: DefWindowProc
  ASSERT_EQ(w.log.size(), 2u);
  EXPECT_EQ(w.log[0], CString("ping"));
  EXPECT_EQ(w.log[1], CString("base"));
}

TEST_F(WndTest, CommandAndNotifyRangesCarryTheControlId) {
  TestWnd w;
  CreateTop(w);
  w.SendMessage(WM_COMMAND, MAKEWPARAM(2003, 0), 0);
  // 2010 is just past the end of the 2000..2009 range, so nothing is recorded for it.
  w.SendMessage(WM_COMMAND, MAKEWPARAM(2010, 0), 0);  // outside the range
  NMHDR hdr{nullptr, 3042, NM_CLICK};
  EXPECT_EQ(w.SendMessage(WM_NOTIFY, 3042, reinterpret_cast<LPARAM>(&hdr)), 7);
  NMHDR other{nullptr, 3042, NM_DBLCLK};
  // NM_DBLCLK is not mapped, so the answer is 0 and nothing is recorded.
  EXPECT_EQ(w.SendMessage(WM_NOTIFY, 3042, reinterpret_cast<LPARAM>(&other)), 0);
  EXPECT_EQ(w.commands, std::vector<UINT>{2003});
  ASSERT_EQ(w.notifies.size(), 1u);
  EXPECT_EQ(w.notifies[0], std::make_pair(3042u, static_cast<UINT>(NM_CLICK)));
}

TEST_F(WndTest, ReflectedNotificationIsTakenByTheChildFirst) {
  TestWnd parent;
  CreateTop(parent);
  ReflectingChild child;
  ASSERT_TRUE(child.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 20), &parent, 2005));
  // Id 2005 falls in the parent's command range, but the child's reflection takes the click first.
  platform::NotifyCommand(&child, BN_CLICKED);
  EXPECT_EQ(child.reflected, 1);
  EXPECT_TRUE(parent.commands.empty());
  platform::NotifyCommand(&child, BN_DOUBLECLICKED);  // not reflected: reaches nobody in the range map
  EXPECT_EQ(child.reflected, 1);
  EXPECT_EQ(parent.GetDlgItem(2005), &child);
  EXPECT_EQ(child.GetParent(), &parent);
}

TEST_F(WndTest, SendMessageFromAnotherThreadBlocksUntilHandledInsideAWait) {
  TestWnd w;
  CreateTop(w);
  HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<LRESULT> result{-1};
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    // Blocks the worker until the GUI thread handles the message, which happens inside
    // WaitPumping.
    result = ::SendMessage(w.m_hWnd, WM_TEST_PING, 3, 4);
    returned = true;
    SetEvent(done);
  });
  // The GUI thread is inside a nested wait; the sent message is handled there.
  EXPECT_EQ(platform::WaitPumping(done, 10000), WAIT_OBJECT_0);
  worker.join();
  EXPECT_TRUE(returned);
  // 3 * 10 + 4 = 34.
  EXPECT_EQ(result.load(), 34);
  ASSERT_FALSE(w.log.empty());
  EXPECT_EQ(w.log.back(), CString("ping"));
  CloseHandle(done);
}

TEST_F(WndTest, SendMessageToADestroyedWindowFromAnotherThreadReturnsZero) {
  HWND stale;
  {
    TestWnd w;
    CreateTop(w);
    // The TestWnd ends with this scope and its window is destroyed, so the handle kept here is
    // stale.
    stale = w.m_hWnd;
  }
  std::atomic<LRESULT> result{-1};
  std::thread worker([&] { result = ::SendMessage(stale, WM_TEST_PING, 1, 1); });
  worker.join();
  // A send to a dead window returns 0 at once instead of blocking.
  EXPECT_EQ(result.load(), 0);
  EXPECT_FALSE(IsWindow(stale));
}

TEST_F(WndTest, SendMessageWaitingFromAnotherThreadReturnsZeroWhenTheWindowIsDestroyed) {
  TestWnd w;
  CreateTop(w);
  const HWND h = w.m_hWnd;
  platform::PumpPendingEvents();  // the dispatcher exists before the worker sends
  std::atomic<LRESULT> result{-1};
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    result = ::SendMessage(h, WM_TEST_PING, 3, 4);
    returned = true;
  });
  // The worker waits for this thread, which destroys the window without handling messages.
  const bool queued = testutil::WaitUntil([] { return platform::WaitingSentMessages() > 0; });
  // The window is destroyed while the worker's message still waits and has not been handled.
  w.DestroyWindow();
  const bool released = testutil::WaitUntil([&] { return returned.load(); });
  // Whatever happened, the worker is let go before it is joined.
  platform::PumpUntilWallClock([&] { return returned.load(); }, 10000);
  worker.join();
  EXPECT_TRUE(queued);
  EXPECT_TRUE(released) << "the sender is let go when its window goes, without a pump";
  EXPECT_EQ(result.load(), 0);
  // The message was dropped with the window, never handled.
  EXPECT_TRUE(w.log.empty()) << "the destroyed window handled nothing";
}

// A thread that sends to the GUI thread is seen sending from the moment its message waits until
// it has been handled; other threads are not.
// A worker thread that sends the window one ping: who it is, what it got back, and when it returned.
struct PingSender {
  // The thread member is declared last, so the atomics it writes are already built when the thread
  // starts in this initializer.
  PingSender(HWND h, WPARAM w, LPARAM l)
      : thread([this, h, w, l] {
          // The id is stored before the send, so the test can ask whether this thread is sending.
          id = GetCurrentThreadId();
          result = ::SendMessage(h, WM_TEST_PING, w, l);
          returned = true;
        }) {}
  // A test that ended early still lets the worker finish before it goes.
  ~PingSender() {
    // A test that has already joined the thread leaves nothing to do here.
    if (!thread.joinable()) return;
    // The worker waits on this thread, so pumping is needed first; without it join could wait
    // forever.
    platform::PumpUntilWallClock([this] { return returned.load(); }, 10000);
    thread.join();
  }
  PingSender(const PingSender&) = delete;
  PingSender& operator=(const PingSender&) = delete;
  std::atomic<DWORD> id{0};
  std::atomic<bool> returned{false};
  std::atomic<LRESULT> result{-1};
  std::thread thread;
};

TEST_F(WndTest, AThreadIsSeenSendingUntilItsMessageIsHandled) {
  TestWnd w;
  CreateTop(w);
  platform::PumpPendingEvents();  // the dispatcher exists before the worker sends
  PingSender ping(w.m_hWnd, 5, 6);
  std::atomic<DWORD>& sender = ping.id;
  std::atomic<bool>& returned = ping.returned;
  std::thread& worker = ping.thread;
  // Checking that sender is not 0 skips the moment before the worker has stored its id.
  const bool seen = testutil::WaitUntil([&] { return sender != 0 && platform::IsSendingMessage(sender); });
  EXPECT_FALSE(platform::IsSendingMessage(GetCurrentThreadId())) << "the GUI thread sends nothing";
  EXPECT_FALSE(returned.load());
  // Pumping here is what lets the waiting message be handled and the worker return.
  platform::PumpUntilWallClock([&] { return returned.load(); }, 10000);
  worker.join();
  EXPECT_TRUE(seen) << "seen while its message waited";
  EXPECT_TRUE(returned.load());
  EXPECT_FALSE(platform::IsSendingMessage(sender)) << "handled";
}

// A sender whose message is being handled, by a handler that cannot return before the sender has
// gone on (it opened a box in which the sender is waited for), can be let go: its SendMessage returns
// 0 at once, the handler's own result later is dropped. A sender whose message still waits is not.
TEST_F(WndTest, ASenderWhoseMessageIsBeingHandledCanBeLetGo) {
  testutil::HangGuard guard(60, "a sender let go while its message is handled");
  TestWnd w;
  CreateTop(w);
  const HWND h = w.m_hWnd;
  platform::PumpPendingEvents();  // the dispatcher exists before the worker sends
  // Its message is handled only once this thread handles messages, below.
  PingSender ping(h, 5, 6);
  std::atomic<DWORD>& sender = ping.id;
  std::atomic<bool>& returned = ping.returned;
  std::atomic<LRESULT>& result = ping.result;
  std::thread& worker = ping.thread;
  // Each flag starts at the opposite of its expected value, so a hook that never runs fails the
  // checks.
  bool letGo = false;
  bool goneOnInside = false;
  bool letGoTwice = true;
  bool guiThreadLetGo = true;
  w.whilePinged = [&] {
    // The GUI thread sends nothing, so there is nothing to let go here.
    guiThreadLetGo = platform::ReleaseSenderInHandling(GetCurrentThreadId());
    letGo = platform::ReleaseSenderInHandling(sender);
    // Pumps while the handler is still on the stack, and succeeds only if the let-go sender really
    // returns.
    goneOnInside = platform::PumpUntilWallClock([&] { return returned.load(); }, 10000);
    letGoTwice = platform::ReleaseSenderInHandling(sender);
  };
  // Waiting, not yet handled: nothing to let go.
  ASSERT_TRUE(testutil::WaitUntil([] { return platform::WaitingSentMessages() > 0; }));
  // The message has not been handled yet, so the release is refused.
  EXPECT_FALSE(platform::ReleaseSenderInHandling(sender));
  EXPECT_FALSE(returned.load()) << "a waiting sender is not let go";
  const bool handled = platform::PumpUntilWallClock([&] { return returned.load(); }, 10000);
  worker.join();
  ASSERT_TRUE(handled);
  EXPECT_TRUE(letGo);
  EXPECT_TRUE(goneOnInside) << "the sender went on while its handler still ran";
  EXPECT_FALSE(letGoTwice) << "let go once";
  EXPECT_FALSE(guiThreadLetGo) << "the GUI thread sends nothing";
  // 5 * 10 + 6 = 56 would be the handler's answer; the sender got 0 because it was let go first.
  EXPECT_EQ(result.load(), 0) << "not handled, not the handler's later 56";
  EXPECT_FALSE(platform::IsSendingMessage(sender));
  EXPECT_EQ(w.log, std::vector<CString>{CString("ping")});

  // The next message of the same thread is answered as usual.
  w.whilePinged = nullptr;
  PingSender again(h, 1, 2);
  platform::PumpUntilWallClock([&] { return again.returned.load(); }, 10000);
  again.thread.join();
  // 1 * 10 + 2 = 12: the handler's answer reaches the sender again.
  EXPECT_EQ(again.result.load(), 12);
}

TEST_F(WndTest, PostedMessagesArriveInOrderAndAreDroppedForDeadWindows) {
  TestWnd w;
  CreateTop(w);
  EXPECT_TRUE(w.PostMessage(WM_COMMAND, MAKEWPARAM(2001, 0), 0));
  EXPECT_TRUE(w.PostMessage(WM_COMMAND, MAKEWPARAM(2002, 0), 0));
  // PostMessage only queues the messages; nothing is handled until events are pumped.
  EXPECT_TRUE(w.commands.empty());  // not handled synchronously
  EXPECT_TRUE(platform::PumpUntil([&] { return w.commands.size() == 2; }, 5000));
  EXPECT_EQ(w.commands, (std::vector<UINT>{2001, 2002}));

  // Made on the heap, so it can be deleted while its message is still queued.
  auto* doomed = new TestWnd();
  CreateTop(*doomed);
  HWND h = doomed->m_hWnd;
  EXPECT_TRUE(::PostMessage(h, WM_TEST_PING, 0, 0));
  delete doomed;
  platform::PumpPendingEvents();  // must not touch the deleted object
  EXPECT_FALSE(IsWindow(h));
  // Posting to a handle that no longer exists fails.
  EXPECT_FALSE(::PostMessage(h, WM_TEST_PING, 0, 0));
}

TEST_F(WndTest, TimersFollowTheManualClock) {
  // Starts at 1000 ms, so the timers' due times do not begin at zero.
  platform::ManualClock clock(1000);
  platform::SetClock(&clock);
  TestWnd w;
  CreateTop(w);
  w.SetTimer(1, 7000);
  w.SetTimer(2, 500);

  // Advances the clock and then pumps once, so any timer that has become due is delivered.
  auto advanceAndPump = [&](uint64_t ms) {
    clock.Advance(ms);
    platform::PumpPendingEvents();
  };
  advanceAndPump(499);
  EXPECT_TRUE(w.timers.empty());
  // 499 + 1 = 500 ms, which is timer 2's period, so it fires.
  advanceAndPump(1);
  EXPECT_EQ(w.timers, std::vector<UINT_PTR>{2});
  advanceAndPump(500);
  EXPECT_EQ(w.timers, (std::vector<UINT_PTR>{2, 2}));  // periodic
  EXPECT_TRUE(w.KillTimer(2));
  // A timer already killed cannot be killed again.
  EXPECT_FALSE(w.KillTimer(2));
  // Timer 1 was set at 1000 ms; the clock is now 4000, only 3000 ms into its 7000 ms period.
  advanceAndPump(2000);
  EXPECT_EQ(w.timers, (std::vector<UINT_PTR>{2, 2}));  // killed: no more

  // Re-setting a live timer restarts its period from now.
  w.timers.clear();
  advanceAndPump(3000);  // 6000 ms since timer 1 was set
  w.SetTimer(1, 7000);
  // Without the restart, timer 1 would have been due at 7000 ms after it was set.
  advanceAndPump(1500);  // 7500 since the first set, 1500 since the restart
  EXPECT_TRUE(w.timers.empty());
  // 1500 + 5500 = 7000 ms since the restart, so timer 1 fires once.
  advanceAndPump(5500);
  EXPECT_EQ(w.timers, std::vector<UINT_PTR>{1});

  // Several periods passing at once coalesce into one WM_TIMER.
  w.timers.clear();
  // 21000 ms is three whole periods, but only one WM_TIMER arrives for them.
  advanceAndPump(7000 * 3);
  EXPECT_EQ(w.timers, std::vector<UINT_PTR>{1});
  w.KillTimer(1);
}

TEST_F(WndTest, TimersFireInsideANestedWaitOnTheManualClock) {
  platform::ManualClock clock(0);
  platform::SetClock(&clock);
  TestWnd w;
  CreateTop(w);
  HANDLE ev = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // A retry schedule: the wait's own 1 ms steps move the manual clock forward.
  w.onTimerHook = [&](UINT_PTR id) {
    // Fires on the fourth WM_TIMER, at 4 * 7000 = 28000 ms on the manual clock.
    if (id == 5 && w.timers.size() == 4) SetEvent(ev);
  };
  w.SetTimer(5, 7000);
  EXPECT_EQ(platform::WaitPumping(ev, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(w.timers.size(), 4u);
  EXPECT_GE(clock.NowMs(), 28000u);
  // The wait stopped within 100 ms of the fourth firing, so it advanced the clock in small steps
  // rather than overshooting.
  EXPECT_LT(clock.NowMs(), 28000u + 100u);
  ResetEvent(ev);
  // Timer 5 is not due again until 35000 ms, so a 100 ms wait with the event reset times out.
  EXPECT_EQ(platform::WaitPumping(ev, 100), WAIT_TIMEOUT);
  CloseHandle(ev);
}

// A test's clock is often made in the same storage as the one before it (the same local in a loop,
// the same fixture member): timers must follow the new clock all the same.
TEST_F(WndTest, TimersFollowANewManualClockMadeWhereAnEndedOneWas) {
  TestWnd w;
  CreateTop(w);
  // std::optional rebuilds the clock in the same storage each round, which the assert below
  // confirms.
  std::optional<platform::ManualClock> clock;
  const void* firstAddress = nullptr;
  for (int round = 0; round < 3; ++round) {
    clock.emplace(1000);
    if (round == 0) firstAddress = &*clock;
    ASSERT_EQ(static_cast<const void*>(&*clock), firstAddress);
    platform::SetClock(&*clock);
    w.timers.clear();
    w.SetTimer(3, 200);
    // Plain event loop turns, as in a modal dialog's loop: only the clock's own word that it moved
    // brings the timer due.
    clock->Advance(199);
    // Uses the toolkit's plain event loop instead of the layer's pump helpers.
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.timers.empty()) << "round " << round;
    clock->Advance(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.timers, std::vector<UINT_PTR>{3}) << "round " << round;
    EXPECT_TRUE(w.KillTimer(3));
    // The clock is removed before it is destroyed, so nothing uses it after it ends.
    platform::SetClock(nullptr);
    clock.reset();
  }
}

TEST_F(WndTest, AWaitOnAnEventClosedBeforeOrDuringItFails) {
  platform::ManualClock clock(0);
  platform::SetClock(&clock);
  TestWnd w;
  CreateTop(w);
  HANDLE ev = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // Closed by a handler that runs inside the wait: the wait ends as failed, not at its time-out.
  w.onTimerHook = [&](UINT_PTR id) {
    // The handle is closed inside the wait, by a timer handler that runs there.
    if (id == 6) CloseHandle(ev);
  };
  w.SetTimer(6, 50);
  // INFINITE would never end by time-out, so returning at all shows the close ended the wait.
  EXPECT_EQ(platform::WaitPumping(ev, INFINITE), static_cast<DWORD>(WAIT_FAILED));
  w.KillTimer(6);
  // The clock is still under 1000 ms: the wait ended soon after the 50 ms timer, not after a long
  // wait.
  EXPECT_LT(clock.NowMs(), 1000u);
  // The handle is already closed, so this wait fails at once.
  EXPECT_EQ(platform::WaitPumping(ev, INFINITE), static_cast<DWORD>(WAIT_FAILED)) << "closed before the wait";
}

TEST_F(WndTest, PreTranslateMessageSwallowsEnterAndEscapeBeforeAChildEdit) {
  platform::WindowClassInfo edit;
  edit.name = CString("TESTLINEEDIT");
  edit.createWidget = [](CWnd*, DWORD, DWORD, QWidget* parent) -> QWidget* { return new QLineEdit(parent); };
  edit.createWrapper = [] { return new CWnd(); };
  // Registers a window class named TESTLINEEDIT whose windows are QLineEdit widgets, each wrapped
  // in a plain CWnd.
  platform::RegisterWindowClass(edit);

  TestWnd dlg;
  CreateTop(dlg);
  CWnd child;
  ASSERT_TRUE(child.Create(L"TESTLINEEDIT", L"", WS_CHILD | WS_VISIBLE, CRect(5, 5, 105, 25), &dlg, 1001));
  auto* line = qobject_cast<QLineEdit*>(child.GetWidget());
  ASSERT_NE(line, nullptr);
  QObject::connect(line, &QLineEdit::returnPressed, [&] { dlg.log.push_back(CString("edit-return")); });

  dlg.swallowEnterEsc = true;
  // Return, a, Escape: the dialog's PreTranslateMessage sees all three, but only a reaches the
  // edit, which shows the lower-case "a".
  QTest::keyClick(line, Qt::Key_Return);
  QTest::keyClick(line, Qt::Key_A);
  QTest::keyClick(line, Qt::Key_Escape);
  EXPECT_EQ(dlg.preTranslated, (std::vector<UINT>{VK_RETURN, 'A', VK_ESCAPE}));
  EXPECT_EQ(line->text(), QString("a"));
  // The swallowed Return never reached the edit, so its returnPressed handler never ran.
  for (const CString& s : dlg.log) EXPECT_NE(s, CString("edit-return"));

  dlg.swallowEnterEsc = false;
  QTest::keyClick(line, Qt::Key_Return);
  // With swallowing off, Return goes through to the edit.
  EXPECT_EQ(dlg.log.back(), CString("edit-return"));
}

TEST_F(WndTest, WindowMayDestroyItselfInsideItsOwnHandler) {
  TestWnd w;
  CreateTop(w);
  HWND h = w.m_hWnd;
  EXPECT_EQ(w.SendMessage(WM_TEST_DESTROYSELF), 5);
  EXPECT_FALSE(IsWindow(h));
  // Destroying the window in its own handler also clears the object's handle.
  EXPECT_EQ(w.GetSafeHwnd(), nullptr);
  // Pumping afterwards must not run anything for the destroyed window.
  platform::PumpPendingEvents();
}

TEST_F(WndTest, SubclassingKeepsTheHandleAndMovesMessagesToTheNewObject) {
  TestWnd parent;
  CreateTop(parent);
  auto* stand = new CWnd();
  stand->SetWrapperOwned(true);
  ASSERT_TRUE(stand->Create(nullptr, L"caption", WS_CHILD | WS_VISIBLE, CRect(1, 2, 31, 22), &parent, 1500));
  HWND h = stand->m_hWnd;
  TestWnd member;
  ASSERT_TRUE(member.SubclassDlgItem(1500, &parent));  // the stand-in is deleted
  EXPECT_EQ(member.m_hWnd, h);
  EXPECT_EQ(CWnd::FromHandle(h), &member);
  EXPECT_EQ(parent.GetDlgItem(1500), &member);
  EXPECT_EQ(member.GetWindowText(), CString("caption"));
  // 1 * 10 + 2 = 12: the message now runs TestWnd's map on the same handle.
  EXPECT_EQ(::SendMessage(h, WM_TEST_PING, 1, 2), 12);
  CRect r;
  member.GetWindowRect(&r);
  parent.ScreenToClient(&r);
  // The position relative to the parent is the one it was created with.
  EXPECT_EQ(r, CRect(1, 2, 31, 22));
}

TEST_F(WndTest, OwnedPopupLivesInTheOwnersClientAreaAtScreenCoordinates) {
  TestWnd owner;
  CreateTop(owner);
  CRect ownerRect;
  owner.GetWindowRect(&ownerRect);
  CWnd popup;
  // Given in screen coordinates, 20 and 30 pixels inside the owner's window.
  CRect want(ownerRect.left + 20, ownerRect.top + 30, ownerRect.left + 120, ownerRect.top + 80);
  ASSERT_TRUE(popup.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, want, &owner, 0));
  // The pop-up's widget is a child of its owner's widget, not a separate top-level widget.
  EXPECT_EQ(popup.GetWidget()->parentWidget(), owner.GetWidget());
  CRect got;
  popup.GetWindowRect(&got);
  EXPECT_EQ(got, want);
  EXPECT_EQ(popup.GetParent(), &owner);  // a popup's parent is its owner
  popup.MoveWindow(ownerRect.left + 50, ownerRect.top + 5, 10, 10);
  // Screen coordinates are turned into a position relative to the owner's widget: (50, 5).
  EXPECT_EQ(popup.GetWidget()->pos(), QPoint(50, 5));
}

TEST_F(WndTest, PaintErasesTheBackgroundThenPaintsThroughTheMessageMap) {
  PaintedWnd w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 40, 30), nullptr, 0));
  // Grabbing the widget makes it paint, which sends the erase and the paint through the message
  // map.
  QImage shot = w.GetWidget()->grab().toImage();
  ASSERT_GE(w.order.size(), 2u);
  EXPECT_EQ(w.order[0], static_cast<UINT>(WM_ERASEBKGND));
  EXPECT_EQ(w.order[1], static_cast<UINT>(WM_PAINT));
  EXPECT_EQ(shot.pixelColor(5, 5), QColor(0, 0, 255));
  EXPECT_EQ(shot.pixelColor(30, 20), QColor(255, 0, 0));
}

// The window functions' answers at their edges: relations, capture, locking, registered messages,
// keys and points. A pop-up is owned, not a child: only the chain of child windows counts.
TEST_F(WndTest, WindowFunctionsAnswerAtTheirEdges) {
  TestWnd top, other;
  CreateTop(top);
  // Placed well away from top, at screen x 400.
  ASSERT_TRUE(other.CreateEx(0, nullptr, L"other", WS_POPUP | WS_VISIBLE, CRect(400, 10, 500, 110), nullptr, 0));
  CWnd child, grandchild, popup, popupChild, never;
  ASSERT_TRUE(child.Create(nullptr, L"c", WS_CHILD | WS_VISIBLE, CRect(5, 6, 105, 86), &top, 1601));
  ASSERT_TRUE(grandchild.Create(nullptr, L"g", WS_CHILD | WS_VISIBLE, CRect(1, 1, 21, 21), &child, 1602));
  CRect topRect;
  top.GetWindowRect(&topRect);
  // Owned by top, with its rectangle given in screen coordinates.
  ASSERT_TRUE(popup.Create(nullptr, L"p", WS_POPUP | WS_VISIBLE,
                           CRect(topRect.left + 150, topRect.top + 10, topRect.left + 250, topRect.top + 90), &top, 0));
  ASSERT_TRUE(popupChild.Create(nullptr, L"pc", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &popup, 1603));
  CString text;
  POINT pt{};
  struct Row {
    const char* name;
    std::function<long long()> call;
    long long expected;
  };
  // Turns a pointer comparison into 1 or 0, so that every row can return a long long.
  auto is = [](const CWnd* got, const CWnd* want) -> long long { return got == want ? 1 : 0; };
  // The rows run in order and some of them change state that later rows read: the owner, the
  // parent, the capture and the lock. Reordering them breaks the expected values.
  const Row rows[] = {
      {"a window is not its own child", [&] { return top.IsChild(&top); }, FALSE},
      {"no window is no child", [&] { return top.IsChild(nullptr); }, FALSE},
      {"a child", [&] { return top.IsChild(&child); }, TRUE},
      {"a child's child", [&] { return top.IsChild(&grandchild); }, TRUE},
      {"a parent is not its child's child", [&] { return child.IsChild(&top); }, FALSE},
      {"an owned pop-up is no child", [&] { return top.IsChild(&popup); }, FALSE},
      {"nor is the pop-up's child", [&] { return top.IsChild(&popupChild); }, FALSE},
      {"the pop-up's own child", [&] { return popup.IsChild(&popupChild); }, TRUE},
      {"a window never made has no children", [&] { return never.IsChild(&child); }, FALSE},
      {"a top window without owner has no parent", [&] { return is(other.GetParent(), nullptr); }, 1},
      {"a child's parent", [&] { return is(grandchild.GetParent(), &child); }, 1},
      {"a child's owner is its parent", [&] { return is(child.GetOwner(), &top); }, 1},
      {"an owner set", [&] { child.SetOwner(&other); return is(child.GetOwner(), &other); }, 1},
      {"leaves the parent", [&] { return is(child.GetParent(), &top); }, 1},
      {"a window never made has no parent", [&] { return is(never.GetParent(), nullptr); }, 1},
      {"a new parent answers the old", [&] { return is(grandchild.SetParent(&other), &child); }, 1},
      {"and is the parent", [&] { return is(grandchild.GetParent(), &other); }, 1},
      {"the old parent's child no more", [&] { return top.IsChild(&grandchild); }, FALSE},
      {"a window never made gets no parent", [&] { return is(never.SetParent(&top), nullptr); }, 1},
      {"a shown window is not minimized", [&] { return top.IsIconic(); }, FALSE},
      {"a window never made is not minimized", [&] { return never.IsIconic(); }, FALSE},
      {"the first capture answers none before", [&] { return is(child.SetCapture(), nullptr); }, 1},
      {"the capture", [&] { return is(CWnd::GetCapture(), &child); }, 1},
      {"a second capture answers the first", [&] { return is(top.SetCapture(), &child); }, 1},
      {"release", [&] { return ReleaseCapture(); }, TRUE},
      {"no capture after release", [&] { return is(CWnd::GetCapture(), nullptr); }, 1},
      {"no capture handle after release", [&] { return GetCapture() == nullptr ? 1 : 0; }, 1},
      {"release without capture", [&] { return ReleaseCapture(); }, TRUE},
      {"lock", [&] { return top.LockWindowUpdate(); }, TRUE},
      {"a second window cannot lock", [&] { return other.LockWindowUpdate(); }, FALSE},
      {"after unlock it can", [&] { top.UnlockWindowUpdate(); return other.LockWindowUpdate(); }, TRUE},
      {"a window never made cannot lock", [&] { top.UnlockWindowUpdate(); return never.LockWindowUpdate(); }, FALSE},
      {"a registered message is in its range", [&] { return RegisterWindowMessage(L"BrelvanoTestMsg") >= 0xC000u; }, 1},
      {"the same name in another case is the same message",
       [&] { return RegisterWindowMessage(L"brelvanotestmsg") == RegisterWindowMessage(L"BrelvanoTestMsg"); }, 1},
      {"another name is another message",
       [&] { return RegisterWindowMessage(L"BrelvanoTestMsg2") != RegisterWindowMessage(L"BrelvanoTestMsg"); }, 1},
      {"no name registers nothing", [&] { return RegisterWindowMessage(CString()); }, 0},
      {"a key not down", [&] { return GetKeyState(VK_F1); }, 0},
      {"shift not down", [&] { return GetKeyState(VK_SHIFT) < 0; }, 0},
      {"no cursor position into nothing", [&] { return GetCursorPos(nullptr); }, FALSE},
      {"no message position into nothing", [&] { return GetMessagePos(nullptr); }, FALSE},
      {"a message position", [&] { return GetMessagePos(&pt); }, TRUE},
      {"a beep", [&] { return MessageBeep(0xFFFFFFFF); }, TRUE},
      {"text of a missing item", [&] { top.SetDlgItemText(1699, L"x"); return top.GetDlgItemText(1699, text); }, 0},
      {"text of an item", [&] { top.SetDlgItemText(1601, L"new"); return child.GetWindowText() == CString(L"new"); }, 1},
      {"a client point on the screen", [&] {
         POINT p{2, 3};
         child.ClientToScreen(&p);
         // Child (5, 6) in top plus point (2, 3) gives (7, 9) from top's corner, encoded as 7 *
         // 1000 + 9 = 7009.
         return (p.x - topRect.left) * 1000 + (p.y - topRect.top);
       }, 7 * 1000 + 9},
      {"the window under a point", [&] {
         POINT p{topRect.left + 50, topRect.top + 50};
         // (50, 50) in top lies inside the child, which covers 5..105 by 6..86. The grandchild was
         // already moved to other by an earlier row, so the child is the window found there.
         return is(WindowFromPoint(p), &child);
       }, 1},
      {"no window far off", [&] { return is(WindowFromPoint(POINT{-30000, -30000}), nullptr); }, 1},
      {"no mouse tracking into nothing", [&] { return TrackMouseEvent(nullptr); }, FALSE},
      {"no mouse tracking of no window", [&] {
         TRACKMOUSEEVENT t{};
         t.cbSize = sizeof(t);
         t.dwFlags = TME_LEAVE;
         // hwndTrack is left null, so there is no window to track and the call fails.
         return TrackMouseEvent(&t);
       }, FALSE},
      {"mouse tracking of a window", [&] {
         TRACKMOUSEEVENT t{};
         t.cbSize = sizeof(t);
         t.dwFlags = TME_LEAVE;
         t.hwndTrack = child.m_hWnd;
         return TrackMouseEvent(&t);
       }, TRUE},
      {"a text through the clipboard", [&] {
         // TRUE from setting the text gives 10, plus 1 when the text reads back unchanged.
         return SetClipboardText(L"a\u00e9b") * 10 + (GetClipboardText() == CString(L"a\u00e9b") ? 1 : 0);
       }, TRUE * 10 + 1},
      {"a system cursor loads", [&] { return LoadCursor(nullptr, IDC_WAIT) != nullptr; }, 1},
      {"a cursor that is none of the system's loads nothing",
       [&] { return is(reinterpret_cast<CWnd*>(LoadCursor(nullptr, reinterpret_cast<const wchar_t*>(1))), nullptr); }, 1},
      {"a new cursor answers the one before", [&] {
         SetCursor(LoadCursor(nullptr, IDC_ARROW));
         // SetCursor answers the cursor that was set before it, here the arrow.
         const bool before = SetCursor(nullptr) == LoadCursor(nullptr, IDC_ARROW);
         return before ? 1 : 0;
       }, 1},
      {"a window never made: Invalidate, InvalidateRect, UpdateWindow, BringWindowToTop, ShowScrollBar do nothing",
       [&] {
         const CRect part(0, 0, 5, 5);
         never.Invalidate();
         never.InvalidateRect(&part);
         never.UpdateWindow();
         never.BringWindowToTop();
         never.ShowScrollBar(SB_VERT);
         return is(never.GetSafeHwnd() == nullptr ? nullptr : &never, nullptr);
       }, 1},
      {"a window never made is not redrawn", [&] { return never.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE); }, FALSE},
      {"a window is redrawn", [&] { return top.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }, TRUE},
      {"scrolling a part leaves the children", [&] {
         const CRect part(0, 0, 50, 50);
         // Only the part (0, 0, 50, 50) is scrolled, so the child stays 6 pixels below top's edge.
         top.ScrollWindow(0, 10, &part);
         CRect r;
         child.GetWindowRect(&r);
         return r.top - topRect.top;
       }, 6},
      {"scrolling the whole moves them", [&] {
         // Scrolling the whole area moves the child 10 down, from 6 to 16.
         top.ScrollWindow(0, 10);
         CRect r;
         child.GetWindowRect(&r);
         return r.top - topRect.top;
       }, 16},
      {"and leaves an owned pop-up", [&] {
         CRect r;
         popup.GetWindowRect(&r);
         // The owned pop-up keeps its offset of 10 from top.
         return r.top - topRect.top;
       }, 10},
      {"a window put where it is stays there", [&] {
         CRect before, after;
         other.GetWindowRect(&before);
         other.MoveWindow(&before);
         other.GetWindowRect(&after);
         return std::abs(after.left - before.left) + std::abs(after.top - before.top);
       }, 0},
      {"centred over another window", [&] {
         other.CenterWindow(&top);
         CRect r;
         other.GetWindowRect(&r);
         return std::abs(r.CenterPoint().x - topRect.CenterPoint().x) + std::abs(r.CenterPoint().y - topRect.CenterPoint().y);
       }, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(r.call(), r.expected) << r.name;
  top.UnlockWindowUpdate();
}

// A window whose message map sends each message to the base class's handler, and which records
// what reaches the default handling.
class DefaultsWnd : public CWnd {
 public:
  std::vector<UINT> defaulted;
  UINT current = 0;  // the message GetCurrentMessage names inside the default handling
  // Records each message that reaches the default handling, and what GetCurrentMessage names at
  // that moment.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    defaulted.push_back(message);
    current = GetCurrentMessage() != nullptr ? GetCurrentMessage()->message : 0;
    return CWnd::DefWindowProc(message, wParam, lParam);
  }
  DECLARE_MESSAGE_MAP()
};

// DefaultsWnd declares none of these handlers, so each entry binds the CWnd base handler.
BEGIN_MESSAGE_MAP(DefaultsWnd, CWnd)
  ON_WM_ACTIVATE()
  ON_WM_CANCELMODE()
  ON_WM_CLOSE()
  ON_WM_CONTEXTMENU()
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_DEVICECHANGE()
  ON_WM_ENABLE()
  ON_WM_ERASEBKGND()
  ON_WM_GETDLGCODE()
  ON_WM_KICKIDLE()
  ON_WM_KILLFOCUS()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSELEAVE()
  ON_WM_MOUSEMOVE()
  ON_WM_MOVE()
  ON_WM_NCHITTEST()
  ON_WM_NCLBUTTONDOWN()
  ON_WM_QUERYDRAGICON()
  ON_WM_SETCURSOR()
  ON_WM_SHOWWINDOW()
  ON_WM_SIZE()
  ON_WM_SYSCOLORCHANGE()
  ON_WM_SYSCOMMAND()
  ON_WM_TIMER()
  ON_WM_VSCROLL()
  ON_WM_XBUTTONDBLCLK()
END_MESSAGE_MAP()

// Each base handler passes its message on to the default handling, which answers as the
// system's does: 0 for most, the client area for a hit test, "erased" for the background; a
// child's context menu and cursor requests go on to its parent; cancelling a mode ends a capture.
TEST_F(WndTest, BaseHandlersPassTheirMessageToTheDefaultHandling) {
  DefaultsWnd host, child;
  ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, CRect(20, 20, 220, 170), nullptr, 0));
  ASSERT_TRUE(child.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 40), &host, 1700));
  CRect inside;
  child.GetWindowRect(&inside);
  // Five pixels inside the child's top-left corner, in screen coordinates.
  const LPARAM insidePoint = MAKELPARAM(inside.left + 5, inside.top + 5);
  struct Row {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT answer;
    bool parentToo;  // the default handling hands it on to the parent
  };
  const Row rows[] = {
      {"OnActivate", WM_ACTIVATE, WA_INACTIVE, 0, 0, false},
      {"OnCreate goes on with the creation", WM_CREATE, 0, 0, 0, false},
      {"OnContextMenu goes to the parent", WM_CONTEXTMENU, 0, insidePoint, 0, true},
      {"OnEnable", WM_ENABLE, TRUE, 0, 0, false},
      {"OnEraseBkgnd erases", WM_ERASEBKGND, 0, 0, TRUE, false},
      {"OnGetDlgCode wants nothing", WM_GETDLGCODE, 0, 0, 0, false},
      {"OnKickIdle", WM_KICKIDLE, 0, 0, 0, false},
      {"OnKillFocus", WM_KILLFOCUS, 0, 0, 0, false},
      {"OnLButtonDblClk", WM_LBUTTONDBLCLK, 0, MAKELPARAM(2, 2), 0, false},
      {"OnLButtonUp", WM_LBUTTONUP, 0, MAKELPARAM(2, 2), 0, false},
      {"OnMouseLeave", WM_MOUSELEAVE, 0, 0, 0, false},
      {"OnMouseMove", WM_MOUSEMOVE, 0, MAKELPARAM(2, 2), 0, false},
      {"OnMove", WM_MOVE, 0, MAKELPARAM(10, 10), 0, false},
      {"OnNcHitTest inside is the client area", WM_NCHITTEST, 0, insidePoint, HTCLIENT, false},
      {"OnNcHitTest outside is nowhere", WM_NCHITTEST, 0, MAKELPARAM(inside.left - 5, inside.top), HTNOWHERE, false},
      {"OnNcLButtonDown outside the caption", WM_NCLBUTTONDOWN, HTCLIENT, insidePoint, 0, false},
      {"OnQueryDragIcon has no icon", WM_QUERYDRAGICON, 0, 0, 0, false},
      {"OnSetCursor asks the parent first", WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), FALSE, true},
      {"OnShowWindow", WM_SHOWWINDOW, TRUE, 0, 0, false},
      {"OnSize", WM_SIZE, SIZE_RESTORED, MAKELPARAM(50, 30), 0, false},
      {"OnSysColorChange", WM_SYSCOLORCHANGE, 0, 0, 0, false},
      {"OnSysCommand of no command", WM_SYSCOMMAND, 0, 0, 0, false},
      {"OnTimer", WM_TIMER, 77, 0, 0, false},
      {"OnVScroll", WM_VSCROLL, SB_LINEDOWN, 0, 0, false},
      {"OnXButtonDblClk", WM_XBUTTONDBLCLK, 0, MAKELPARAM(2, 2), 0, false},
      {"OnDestroy", WM_DESTROY, 0, 0, 0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Both logs are cleared for each row, so one row's records cannot count toward another.
    child.defaulted.clear();
    host.defaulted.clear();
    EXPECT_EQ(child.SendMessage(r.message, r.wParam, r.lParam), r.answer);
    // Exactly one pass through the default handling for each message.
    EXPECT_EQ(child.defaulted, std::vector<UINT>{r.message});
    EXPECT_EQ(child.current, r.message);
    // Only the context-menu and set-cursor rows also reach the host.
    EXPECT_EQ(host.defaulted, r.parentToo ? std::vector<UINT>{r.message} : std::vector<UINT>{});
  }
  child.defaulted.clear();
  SCOPED_TRACE("OnDeviceChange passes the notice on (its answer to a notice is not read by the sender)");
  // Only the pass into the default handling is checked, not the answer.
  child.SendMessage(WM_DEVICECHANGE, 0x8000, 0);
  EXPECT_EQ(child.defaulted, std::vector<UINT>{WM_DEVICECHANGE});
  SCOPED_TRACE("OnCancelMode: the default handling ends the window's capture");
  child.SetCapture();
  EXPECT_EQ(child.SendMessage(WM_CANCELMODE, 0, 0), 0);
  // Cancelling the mode released the capture set just before it.
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  SCOPED_TRACE("OnClose: the default handling destroys the window");
  EXPECT_EQ(child.SendMessage(WM_CLOSE, 0, 0), 0);
  EXPECT_EQ(child.GetSafeHwnd(), nullptr);
  // After WM_CLOSE the host no longer finds the child under id 1700.
  EXPECT_EQ(host.GetDlgItem(1700), nullptr);
}

// Records when the class's own set-up runs, and whether the window was there then.
class SetUpWnd : public CWnd {
 public:
  int setUps = 0;
  bool hadWindow = false;
  // The set-up count read when WM_CREATE arrives: 1 means PreSubclassWindow ran first.
  int createdAfter = 0;  // set-ups seen when WM_CREATE came
  void PreSubclassWindow() override {
    ++setUps;
    hadWindow = GetSafeHwnd() != nullptr;
    CWnd::PreSubclassWindow();
  }
  // Calls the base CtlColor with no device context, to see that it gives no brush.
  HBRUSH BaseCtlColor() { return CtlColor(nullptr, CTLCOLOR_EDIT); }
  int OnCreate(LPCREATESTRUCT cs) {
    createdAfter = setUps;
    return CWnd::OnCreate(cs);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SetUpWnd, CWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

// The overridables and class registration the program calls, answering as the framework's: a
// class registered twice with the same attributes is the same name, another attribute another
// name; Default outside a message answers 0 and inside one does the default handling of that
// message; WindowProc runs the map and, for a message it lacks, the default handling; the base
// PreTranslateMessage and CtlColor take nothing; PreSubclassWindow runs once on a window made and
// once on one taken over, with the window there and before its creation message.
TEST_F(WndTest, TheOverridablesAndClassRegistrationAnswerAsTheFrameworks) {
  TestWnd top;
  CreateTop(top);
  DefaultsWnd defaults;
  ASSERT_TRUE(defaults.CreateEx(0, nullptr, L"d", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
  // A class with CS_OWNDC and the arrow cursor; registering the same attributes again must give
  // the same name.
  const wchar_t* arrow = AfxRegisterWndClass(CS_OWNDC, LoadCursor(nullptr, IDC_ARROW));
  SetUpWnd made, taken;
  // A Return key-down for top, used to show that the base PreTranslateMessage takes nothing.
  MSG key{};
  key.hwnd = top.m_hWnd;
  key.message = WM_KEYDOWN;
  key.wParam = VK_RETURN;
  struct Row {
    const char* name;
    std::function<long long()> call;
    long long expected;
  };
  // The rows run in order: made and taken keep counts that later rows read.
  const Row rows[] = {
      {"a registered class has a name", [&] { return arrow != nullptr && arrow[0] != 0; }, 1},
      {"the same attributes are the same class",
       [&] { return CString(AfxRegisterWndClass(CS_OWNDC, LoadCursor(nullptr, IDC_ARROW))) == arrow; }, 1},
      {"another style is another class", [&] { return CString(AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW))) == arrow; }, 0},
      {"no attributes at all is a class too", [&] { return AfxRegisterWndClass(0) != nullptr; }, 1},
      {"a window of a registered class is made",
       [&] {
         CWnd w;
         // 1 only if the window is both made and destroyed.
         return w.CreateEx(0, arrow, L"w", WS_POPUP, CRect(0, 0, 20, 20), nullptr, 0) && w.DestroyWindow();
       }, 1},
      {"Default outside a message answers 0 and handles nothing",
       [&] {
         defaults.defaulted.clear();
         // Both the answer and the count of default passes are 0, so the encoded result 0 * 10 + 0
         // is 0.
         return defaults.Default() * 10 + static_cast<long long>(defaults.defaulted.size());
       }, 0},
      {"WindowProc runs the message map", [&] { return top.WindowProc(WM_TEST_PING, 3, 4); }, 34},
      {"and the base class's map", [&] { return top.WindowProc(WM_TEST_BASEONLY, 6, 0); }, 7},
      {"a message no map has gets the default handling",
       [&] {
         defaults.defaulted.clear();
         defaults.WindowProc(WM_USER + 77, 0, 0);
         return defaults.defaulted.size() == 1 && defaults.defaulted[0] == WM_USER + 77;
       }, 1},
      {"a base handler's Default handles the message sent",
       [&] {
         defaults.defaulted.clear();
         // The erase answers TRUE, giving 10, plus 1 when GetCurrentMessage named WM_ERASEBKGND
         // during the default handling.
         return defaults.SendMessage(WM_ERASEBKGND, 0, 0) * 10 + (defaults.current == WM_ERASEBKGND);
       }, TRUE * 10 + 1},
      {"the base PreTranslateMessage takes no key", [&] { return defaults.CWnd::PreTranslateMessage(&key); }, FALSE},
      {"nor nothing", [&] { return defaults.CWnd::PreTranslateMessage(nullptr); }, FALSE},
      {"the base CtlColor gives no brush", [&] { return made.BaseCtlColor() == nullptr; }, 1},
      {"a window made runs its set-up once",
       [&] { return made.Create(nullptr, L"m", WS_CHILD, CRect(0, 0, 10, 10), &top, 1801) ? made.setUps : -1; }, 1},
      {"with its window, before its creation message", [&] { return made.hadWindow * 10 + made.createdAfter; }, 11},
      {"a window taken over runs it once",
       [&] {
         auto* stand = new CWnd();
         stand->SetWrapperOwned(true);
         if (!stand->Create(nullptr, L"s", WS_CHILD, CRect(0, 0, 10, 10), &top, 1802)) return -1;
         // 1 * 10 + 1 = 11: one set-up on the taken-over window, which was already there.
         return taken.SubclassDlgItem(1802, &top) ? taken.setUps * 10 + taken.hadWindow : -1;
       }, 11},
      {"a window not found is not taken over", [&] { return taken.SubclassDlgItem(1899, &top) * 10 + taken.setUps; }, 1},
  };
  for (const Row& r : rows) EXPECT_EQ(r.call(), r.expected) << r.name;
}

}  // namespace wnd_test
