// The editor hook: which messages end an edit (keeping or dropping the text), which leave it
// running (drop-downs, focus moving inside the editor), attaching and detaching, several hooks at
// once, editors that go away, and hooks that go away while attached.
#include "reference/control/listctrlex/msghook.h"

#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "../../platform/qt_app.h"
#include "platform/controls.h"

namespace msghook_test {

// Stands in for the list: records the end messages and, like the list, detaches the hook.
class EndSink : public CWnd {
 public:
  // Drives CMsgHook by handing messages straight to platform::CallWndProcRetHooks, then checks
  // which of them make it send WM_LISTCTRLEX_ENDEDIT and whether the editor leaves
  // CMsgHook::s_mapHooks. The fixture builds a frame holding the list, an editor panel inside the
  // list with an edit inside the panel, and a button outside the list. EndSink stands in for the
  // list and records each end's wParam, where 1 keeps the text and 0 drops it. Each test attaches
  // first, reports messages, then reads the recorded ends. The hook's attachment and the drop-down
  // state it tracks change as messages arrive, so the order of reports matters.
  std::vector<WPARAM> ends;
  // The hook this sink detaches on each end; left null, the sink only records.
  CMsgHook* hook = nullptr;
  // When false the sink leaves the hook attached, so a test can see the hook detach itself.
  bool detaches = true;
  // Runs after the end is recorded and the hook detached, so a test can report more messages from
  // inside the end handler.
  std::function<void()> during;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_LISTCTRLEX_ENDEDIT) {
      ends.push_back(wParam);
      // Detaching before during() runs mirrors the list: a message reported from inside must find
      // this edit already over.
      if (detaches && hook != nullptr) hook->Detach();
      if (during) during();
      // The end message is consumed here and never reaches CWnd::WindowProc.
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Feeds one message to platform::CallWndProcRetHooks with a result of 0, so the tests reach the
// hook without real input or focus changes.
void Report(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  platform::CallWndProcRetHooks(hwnd, message, wParam, lParam, 0);
}

class MsgHookTest : public ::testing::Test {
 protected:
  // Window tree: frame, the list inside it, panel (the editor) inside the list, inner inside the
  // panel, and elsewhere on the frame but outside the list; ids 1 to 4 follow that order. Nothing
  // is attached here; each test attaches its own editor.
  void SetUp() override {
    testsupport::EnsureApp();
    ASSERT_TRUE(frame.CreateEx(0, nullptr, L"frame", WS_POPUP | WS_VISIBLE, CRect(60, 60, 460, 360), nullptr, 0));
    ASSERT_TRUE(list.CreateEx(0, nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &frame, 1));
    ASSERT_TRUE(panel.CreateEx(0, nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 150, 40), &list, 2));
    ASSERT_TRUE(inner.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 24), &panel, 3));
    ASSERT_TRUE(elsewhere.Create(L"Elsewhere", WS_CHILD | WS_VISIBLE, CRect(10, 250, 110, 280), &frame, 4));
    // Lets the sink detach the fixture's hook when an end arrives.
    list.hook = &hook;
  }
  void TearDown() override {
    // Detach before the windows go so no map entry outlives them; it only returns false when the
    // edit already ended or was detached.
    hook.Detach();
    if (frame.m_hWnd != nullptr) frame.DestroyWindow();
  }
  // Builds a notification header as the editor would send it, from the panel with id 2, for the
  // date picker's drop-down and close-up codes.
  NMHDR Notice(UINT code) {
    NMHDR hdr{};
    hdr.hwndFrom = panel.m_hWnd;
    hdr.idFrom = 2;
    hdr.code = code;
    return hdr;
  }

  CWnd frame;
  EndSink list;
  CWnd panel;  // the editor, with a window of its own inside
  CEdit inner;
  CButton elsewhere;
  CMsgHook hook;
};

TEST_F(MsgHookTest, WhatEndsAnEditAndWhatDoesNot) {
  const HWND editor = panel.m_hWnd;
  const HWND child = inner.m_hWnd;
  const HWND other = elsewhere.m_hWnd;
  NMHDR pickerOpen = Notice(DTN_DROPDOWN);
  NMHDR pickerClosed = Notice(DTN_CLOSEUP);
  // CBN_DROPDOWN and CBN_CLOSEUP reach the list as WM_COMMAND with the editor's id in the low word
  // and its handle in lParam, the way a combo reports them to its parent.
  auto comboOpen = [&] { Report(list.m_hWnd, WM_COMMAND, MAKEWPARAM(2, CBN_DROPDOWN), reinterpret_cast<LPARAM>(editor)); };
  auto comboClosed = [&] { Report(list.m_hWnd, WM_COMMAND, MAKEWPARAM(2, CBN_CLOSEUP), reinterpret_cast<LPARAM>(editor)); };
  // One message per case: before sets up any open drop-down, then hwnd, message and wParam are
  // reported, and ends lists the wParams expected at the sink, empty for an edit that keeps
  // running.
  struct Case {
    const char* what;
    std::function<void()> before;
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    std::vector<WPARAM> ends;
  };
  const Case cases[] = {
      {"Enter in the editor keeps the text", nullptr, editor, WM_KEYDOWN, VK_RETURN, {1}},
      {"Escape in the editor drops it", nullptr, editor, WM_KEYDOWN, VK_ESCAPE, {0}},
      {"Enter in a window inside the editor", nullptr, child, WM_KEYDOWN, VK_RETURN, {1}},
      {"another key", nullptr, editor, WM_KEYDOWN, 'A', {}},
      {"Enter somewhere else", nullptr, other, WM_KEYDOWN, VK_RETURN, {}},
      {"the focus going to another window", nullptr, editor, WM_KILLFOCUS, reinterpret_cast<WPARAM>(other), {1}},
      {"the focus leaving the program", nullptr, editor, WM_KILLFOCUS, 0, {1}},
      {"the focus moving inside the editor", nullptr, child, WM_KILLFOCUS, reinterpret_cast<WPARAM>(editor), {}},
      {"the focus lost while the combo is open", comboOpen, editor, WM_KILLFOCUS, reinterpret_cast<WPARAM>(other), {}},
      {"the focus lost once the combo closed", [&] { comboOpen(), comboClosed(); }, editor, WM_KILLFOCUS,
       reinterpret_cast<WPARAM>(other), {1}},
      {"a click elsewhere", nullptr, other, WM_LBUTTONDOWN, MK_LBUTTON, {1}},
      {"a right click elsewhere", nullptr, other, WM_RBUTTONDOWN, 0, {1}},
      {"a middle click elsewhere", nullptr, other, WM_MBUTTONDOWN, 0, {1}},
      {"the wheel elsewhere", nullptr, other, WM_MOUSEWHEEL, 0, {1}},
      {"a scroll bar", nullptr, list.m_hWnd, WM_VSCROLL, SB_LINEDOWN, {1}},
      {"a horizontal scroll bar", nullptr, list.m_hWnd, WM_HSCROLL, SB_LINEDOWN, {1}},
      {"a menu", nullptr, frame.m_hWnd, WM_MENUSELECT, 0, {1}},
      {"a click on a pop-up without a window", nullptr, nullptr, WM_LBUTTONDOWN, 0, {1}},
      {"a click in the editor", nullptr, editor, WM_LBUTTONDOWN, 0, {}},
      {"a click inside the editor", nullptr, child, WM_LBUTTONDOWN, 0, {}},
      {"a click while the combo is open", comboOpen, other, WM_LBUTTONDOWN, 0, {}},
      {"a click while the calendar is open",
       [&] { Report(list.m_hWnd, WM_NOTIFY, 2, reinterpret_cast<LPARAM>(&pickerOpen)); }, other, WM_LBUTTONDOWN, 0, {}},
      {"a click once the calendar closed",
       [&] {
         Report(list.m_hWnd, WM_NOTIFY, 2, reinterpret_cast<LPARAM>(&pickerOpen));
         Report(list.m_hWnd, WM_NOTIFY, 2, reinterpret_cast<LPARAM>(&pickerClosed));
       },
       other, WM_LBUTTONDOWN, 0, {1}},
      {"the editor destroyed, then a click", [&] { Report(editor, WM_DESTROY); }, other, WM_LBUTTONDOWN, 0, {}},
      {"a message of no interest", nullptr, editor, WM_TIMER, 1, {}},
  };
  // Each case starts from a fresh attach. Case 23 expects an end after case 21 left the combo
  // reported open, so attaching again, or the detach before it, must clear any drop-down state.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list.ends.clear();
    ASSERT_TRUE(hook.Attach(editor, list.m_hWnd));
    if (c.before) c.before();
    // Only wParam is given and lParam stays 0, so a WM_KILLFOCUS with wParam 0 stands for the
    // focus leaving the program.
    Report(c.hwnd, c.message, c.wParam);
    EXPECT_EQ(list.ends, c.ends);
    if (!c.ends.empty()) {
      EXPECT_FALSE(hook.IsAttached()) << "an ended edit leaves the map";
    }
    // Detach even when nothing ended, so the next Attach starts clean; after an end it returns
    // false.
    hook.Detach();
  }
}

// Attach refuses a handle that is not a window on either side, and a null editor; attaching again
// moves the hook to the new editor.
TEST_F(MsgHookTest, AttachingNeedsWindowsAndReplacesTheLastEditor) {
  // A value that names no window.
  HWND bogus = reinterpret_cast<HWND>(0x4);
  EXPECT_FALSE(hook.Attach(bogus, list.m_hWnd));
  EXPECT_FALSE(hook.Attach(panel.m_hWnd, bogus));
  EXPECT_FALSE(hook.Attach(nullptr, list.m_hWnd));
  EXPECT_FALSE(hook.Detach()) << "not attached";
  ASSERT_TRUE(hook.Attach(inner.m_hWnd, list.m_hWnd));
  // A second Attach without Detach replaces inner with panel rather than failing.
  ASSERT_TRUE(hook.Attach(panel.m_hWnd, list.m_hWnd));
  EXPECT_EQ(hook.m_hEditor, panel.m_hWnd);
  CMsgHook* found = nullptr;
  EXPECT_FALSE(CMsgHook::s_mapHooks.Lookup(inner.m_hWnd, found)) << "the first editor left the map";
  EXPECT_TRUE(hook.Detach());
  // Detach answers true once; the second call finds nothing attached, and m_hList is already
  // cleared.
  EXPECT_FALSE(hook.Detach());
  EXPECT_EQ(hook.m_hList, nullptr);
}

// Two hooks are attached at once: the fixture's, ending into list, and secondHook, whose third
// argument sends its ends to otherList instead.
TEST_F(MsgHookTest, AClickElsewhereEndsEveryIdleEditOnce) {
  CEdit second;
  ASSERT_TRUE(second.Create(WS_CHILD | WS_VISIBLE, CRect(160, 10, 260, 34), &list, 5));
  EndSink otherList;
  // otherList is hidden and lies outside the list; it only has to receive end messages.
  ASSERT_TRUE(otherList.CreateEx(0, nullptr, L"", WS_CHILD, CRect(0, 0, 10, 10), &frame, 6));
  CMsgHook secondHook;
  otherList.hook = &secondHook;
  otherList.detaches = false;  // a notify window that does not detach: the hook detaches itself
  ASSERT_TRUE(hook.Attach(panel.m_hWnd, list.m_hWnd));
  ASSERT_TRUE(secondHook.Attach(second.m_hWnd, list.m_hWnd, otherList.m_hWnd));
  // Ending one edit reports another click from inside: nothing ends twice.
  list.during = [&] { Report(elsewhere.m_hWnd, WM_LBUTTONDOWN); };
  // The click ends both idle edits. During list's end the sink reports a second click, and the
  // single entry in each vector shows that neither edit is ended again by that nested report.
  Report(elsewhere.m_hWnd, WM_LBUTTONDOWN);
  EXPECT_EQ(list.ends, (std::vector<WPARAM>{1}));
  EXPECT_EQ(otherList.ends, (std::vector<WPARAM>{1})) << "the notify window hears instead of the list";
  EXPECT_FALSE(hook.IsAttached());
  EXPECT_FALSE(secondHook.IsAttached());
  // With both hooks detached, a later click reaches no edit.
  Report(elsewhere.m_hWnd, WM_LBUTTONDOWN);
  EXPECT_EQ(otherList.ends.size(), 1u);
}

// Destroying panel takes inner with it.
TEST_F(MsgHookTest, AnEditorThatWentAwayIsForgotten) {
  ASSERT_TRUE(hook.Attach(panel.m_hWnd, list.m_hWnd));
  HWND editor = panel.m_hWnd;
  panel.DestroyWindow();
  // Nothing told the hook; the next message finds the editor gone.
  Report(elsewhere.m_hWnd, WM_LBUTTONDOWN);
  // The stale editor gets no end message and its entry leaves s_mapHooks, so TearDown's Detach
  // finds nothing attached.
  EXPECT_TRUE(list.ends.empty());
  EXPECT_FALSE(hook.IsAttached());
  CMsgHook* found = nullptr;
  EXPECT_FALSE(CMsgHook::s_mapHooks.Lookup(editor, found));
}

// The platform hook count and CMsgHook::s_nRefCount are read first, so the checks hold whatever
// the fixture's hook already added.
TEST_F(MsgHookTest, AHookThatGoesAwayLeavesNothingBehind) {
  const int before = platform::CountCallWndProcRetHooks();
  const int instances = CMsgHook::s_nRefCount;
  {
    auto extra = std::make_unique<CMsgHook>();
    EXPECT_EQ(CMsgHook::s_nRefCount, instances + 1);
    EXPECT_EQ(platform::CountCallWndProcRetHooks(), before) << "one thread hook serves every instance";
    // extra goes out of scope while it is still attached to inner.
    ASSERT_TRUE(extra->Attach(inner.m_hWnd, list.m_hWnd));
  }
  // The destructor lowers the instance count and removes the entry for inner, so an Enter reported
  // later in inner reaches no hook and the list records nothing.
  EXPECT_EQ(CMsgHook::s_nRefCount, instances);
  CMsgHook* found = nullptr;
  EXPECT_FALSE(CMsgHook::s_mapHooks.Lookup(inner.m_hWnd, found));
  Report(inner.m_hWnd, WM_KEYDOWN, VK_RETURN);
  EXPECT_TRUE(list.ends.empty());
}

// A real drop-down-list combo is used, with one item so its list can open.
TEST_F(MsgHookTest, AComboWithItsListOpenIsNotEnded) {
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 50, 110, 150), &list, 7));
  combo.AddString(L"one");
  ASSERT_TRUE(hook.Attach(combo.m_hWnd, list.m_hWnd));
  // ShowDropDown opens the list without any CBN_DROPDOWN reported through the hook, so the hook
  // must read the combo's dropped state itself.
  combo.ShowDropDown(TRUE);
  ASSERT_TRUE(combo.GetDroppedState());
  Report(elsewhere.m_hWnd, WM_LBUTTONDOWN);
  // wParam 0 ends the edit in the table above, but not while the list is open.
  Report(combo.m_hWnd, WM_KILLFOCUS, 0);
  EXPECT_TRUE(list.ends.empty()) << "the open list counts as a drop-down even unannounced";
  combo.ShowDropDown(FALSE);
  // Once the list is closed, one click ends the edit and keeps its text.
  Report(elsewhere.m_hWnd, WM_LBUTTONDOWN);
  EXPECT_EQ(list.ends, (std::vector<WPARAM>{1}));
}

}  // namespace
