// The modal service (scripted answers, records, unexpected requests, the real message box),
// file dialogs, menus and popup menus, and the application object's profile.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <thread>
#include <vector>

#include "platform/menu.h"
#include "platform/modal.h"
#include "platform/registry.h"
#include "platform/winapp.h"
#include "test_main_env.h"

namespace modal_test {

using platform::ModalKind;
using platform::ModalRecord;
using platform::test::ScriptedModalTest;

// ---- message boxes --------------------------------------------------------------------------

using ModalServiceTest = ScriptedModalTest;

// The application object named "Caption App" supplies the title for boxes shown without one of
// their own. Each case queues one answer, calls one entry point and checks the single record that
// call leaves.
TEST_F(ModalServiceTest, ScriptedMessageBoxesReturnTheQueuedAnswersAndAreRecorded) {
  CWinApp app(L"Caption App");
  CWnd owner;
  // The owner gives the CWnd and HWND forms a real parent window; it is destroyed only after the
  // loop, so every case can use it.
  ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
  struct Case {
    const char* name;
    std::function<int()> show;
    int answer;
    const wchar_t* text;
    const wchar_t* title;
    UINT flags;
  };
  // The CWnd form without a caption records the application name as title, but the system
  // MessageBox given an empty caption records "Error". AfxMessageBox with no type records MB_OK.
  const Case cases[] = {
      {"AfxMessageBox", [] { return AfxMessageBox(L"Quit now?", MB_OKCANCEL | MB_ICONQUESTION); }, IDOK,
       L"Quit now?", L"Caption App", MB_OKCANCEL | MB_ICONQUESTION},
      {"AfxMessageBox default type", [] { return AfxMessageBox(L"File not found"); }, IDOK, L"File not found",
       L"Caption App", MB_OK},
      {"CWnd message box without caption",
       [&] { return platform::WndMessageBox(&owner, L"Mode changed"); }, IDOK, L"Mode changed",
       L"Caption App", MB_OK},
      {"CWnd message box with caption",
       [&] { return platform::WndMessageBox(&owner, L"Overwrite?", L"Save", MB_YESNO); }, IDNO, L"Overwrite?",
       L"Save", MB_YESNO},
      {"system message box without caption", [&] { return MessageBox(owner.m_hWnd, L"Failed", L"", MB_RETRYCANCEL); },
       IDRETRY, L"Failed", L"Error", MB_RETRYCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Records pile up across calls, so they are cleared per case; otherwise the size check of 1
    // would count earlier cases too.
    Modal().ClearRecords();
    // Exactly one answer is queued and the call consumes it, so the next case starts with nothing
    // pending.
    Modal().ExpectMessageBox(c.answer);
    EXPECT_EQ(c.show(), c.answer);
    auto records = Modal().Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, ModalKind::MessageBox);
    EXPECT_EQ(records[0].text, CString(c.text));
    EXPECT_EQ(records[0].title, CString(c.title));
    EXPECT_EQ(records[0].flags, c.flags);
  }
  owner.DestroyWindow();
}

// A request with no fitting answer does not block: the handler receives its record and the caller
// gets IDCANCEL right away.
TEST_F(ModalServiceTest, UnexpectedRequestsCallTheHandlerAndAnswerCancelAtOnce) {
  std::vector<ModalRecord> unexpected;
  Modal().SetUnexpectedHandler([&](const ModalRecord& r) { unexpected.push_back(r); });

  // MB_YESNO has no Cancel button, yet IDCANCEL is the result, so the unexpected path answers the
  // same whatever the button set.
  EXPECT_EQ(AfxMessageBox(L"nobody answers", MB_YESNO), IDCANCEL);
  ASSERT_EQ(unexpected.size(), 1u);
  EXPECT_EQ(unexpected[0].text, CString(L"nobody answers"));

  // An answer of another kind does not fit, and waits for a request of its kind.
  Modal().ExpectFileDialog(L"/tmp/a.txt");
  EXPECT_EQ(AfxMessageBox(L"still nobody"), IDCANCEL);
  // Two unexpected requests and one pending answer show that the queued file-dialog answer stayed
  // untouched by the message box.
  EXPECT_EQ(unexpected.size(), 2u);
  EXPECT_EQ(Modal().PendingAnswers(), 1u);
  // The file dialog is the kind that answer waits for, so it takes it and returns IDOK with that
  // path.
  CFileDialog dlg(TRUE);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.GetPathName(), CString(L"/tmp/a.txt"));
  // Three records: the two unanswered message boxes plus the dialog.
  EXPECT_EQ(Modal().Records().size(), 3u) << "unexpected requests are recorded too";
}

// The answer is queued on the test thread and consumed on a worker thread. Joining before reading
// result makes the worker's write visible.
TEST_F(ModalServiceTest, RequestsFromAnotherThreadAreAnsweredToo) {
  Modal().ExpectMessageBox(IDYES);
  int result = 0;
  std::thread worker([&] { result = AfxMessageBox(L"from a worker", MB_YESNO); });
  worker.join();
  EXPECT_EQ(result, IDYES);
}

// These are pure functions of the MB_ type word. They give the buttons in display order, the
// result of the default button (MB_DEFBUTTONn picks the nth, counting from 1) and the result
// Escape gives. Example: MB_ABORTRETRYIGNORE | MB_DEFBUTTON3 has three buttons, so the default is
// the third, IDIGNORE, while Escape gives IDABORT.
TEST(MessageBoxButtonsTest, ButtonsDefaultAndEscapePerType) {
  struct Case {
    UINT type;
    std::vector<int> buttons;
    int defaultResult;
    int escapeResult;
  };
  // MB_DEFBUTTON4 on a two-button box falls back to the first button, and the type 0x0F, which is
  // not a known type, gives a lone OK.
  const Case cases[] = {
      {MB_OK, {IDOK}, IDOK, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE, IDABORT},
      {MB_YESNOCANCEL | MB_ICONQUESTION, {IDYES, IDNO, IDCANCEL}, IDYES, IDCANCEL},
      {MB_YESNO | MB_DEFBUTTON2, {IDYES, IDNO}, IDNO, IDNO},
      {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL},
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, IDCONTINUE, IDCANCEL},
      {MB_YESNO | MB_DEFBUTTON4, {IDYES, IDNO}, IDYES, IDNO},  // out of range: the first
      {0x0000000Fu, {IDOK}, IDOK, IDOK},                          // unknown type: OK
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(platform::MessageBoxButtons(c.type), c.buttons);
    EXPECT_EQ(platform::MessageBoxDefaultResult(c.type), c.defaultResult);
    EXPECT_EQ(platform::MessageBoxEscapeResult(c.type), c.escapeResult);
  }
}

// Without a script a real QMessageBox is shown; a timer plays the user.
TEST(RealMessageBoxTest, TheChosenButtonIsTheResult) {
  // Widgets need a QApplication, and the service must be unscripted so that ShowMessageBox builds
  // a real QMessageBox instead of taking a queued answer.
  ASSERT_NE(platform::test::EnsureApplication(), nullptr);
  ASSERT_FALSE(platform::ModalService::Instance().IsScripted());
  struct Case {
    UINT type;
    int click;  // 0: close the box instead
    int expected;
  };
  const Case cases[] = {
      {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO, IDNO},
      {MB_OK | MB_ICONERROR, IDOK, IDOK},
      {MB_ABORTRETRYIGNORE, IDIGNORE, IDIGNORE},
      {MB_CANCELTRYCONTINUE, IDCONTINUE, IDCONTINUE},
      {MB_YESNO, 0, IDNO},
      {MB_OKCANCEL, 0, IDCANCEL},
  };
  // ShowMessageBox blocks in its own event loop until the box closes. Each case therefore gets a
  // timer that fires inside that loop every 10 ms and looks for the active modal box.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    int defaultSeen = -1;
    QTimer user;
    user.setInterval(10);
    int ticks = 0;
    QObject::connect(&user, &QTimer::timeout, [&] {
      ++ticks;
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) {
        if (ticks > 2000) user.stop();  // never shown: give up rather than hang
        return;
      }
      user.stop();
      // Each button carries its result in the "platformResult" property. Reading the default
      // button's value checks that MB_DEFBUTTONn was applied to the real box.
      if (box->defaultButton() != nullptr) defaultSeen = box->defaultButton()->property("platformResult").toInt();
      if (c.click == 0) {
        // Closing without a button gives IDNO for MB_YESNO and IDCANCEL for MB_OKCANCEL, the same
        // results as Escape in the table above.
        box->close();
        return;
      }
      for (QAbstractButton* b : box->buttons()) {
        if (b->property("platformResult").toInt() == c.click) {
          b->click();
          return;
        }
      }
      // If no button carries the wanted result, closing still ends the box's loop, so the test
      // fails on the result instead of hanging.
      box->close();
    });
    // The timer must run before the call, because ShowMessageBox does not return until a button or
    // close ends the box.
    user.start();
    EXPECT_EQ(platform::ShowMessageBox(nullptr, L"question", L"Title", c.type), c.expected);
    // defaultSeen stays -1 if the box never appeared or had no default button, so this check fails
    // in both cases.
    EXPECT_EQ(defaultSeen, platform::MessageBoxDefaultResult(c.type));
  }
}

// ---- file dialogs ---------------------------------------------------------------------------

TEST(FileFilterTest, FiltersConvertToQtForm) {
  struct Case {
    const wchar_t* mfc;
    const wchar_t* qt;
  };
  // The MFC form is "name|patterns|" pairs; the Qt form is "name (patterns)" joined by ";;". "*.*"
  // becomes "*", ";" between patterns becomes a space, and spaces around patterns are dropped. A
  // name without a pattern, or with a blank pattern, drops the pair, and a pair with an empty name
  // takes its pattern as name. A name whose parentheses already list the same patterns (commas
  // count as separators) does not get them twice. "Maps (*.csv)" with "*.map" keeps its text and
  // gets "(*.map)" added.
  const Case cases[] = {
      {L"Text Files (*.txt)|*.txt|All Files (*.*)|*.*||", L"Text Files (*.txt);;All Files (*)"},
      {L"Settings Files (*.cfg)|*.cfg|", L"Settings Files (*.cfg)"},
      {L"XML Files (*.xml)|*.xml|", L"XML Files (*.xml)"},
      {L"Pictures (*.bmp,*.png)|*.bmp;*.png | All Files|*.*||", L"Pictures (*.bmp *.png);;All Files (*)"},
      {L"Images|*.bmp;*.png||", L"Images (*.bmp *.png)"},
      {L"Maps (*.csv)|*.map||", L"Maps (*.csv) (*.map)"},
      {L"|*.txt|", L"*.txt (*.txt)"},
      {L"Name only|", L""},
      {L"Broken|  |Good|*.g||", L"Good (*.g)"},
      {L"", L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::ConvertFileFilter(c.mfc), CString(c.qt)) << CString(c.mfc);
  }
}

TEST(FileFilterTest, DefaultExtensionIsAddedToANameWithoutOne) {
  struct Case {
    const wchar_t* path;
    const wchar_t* ext;
    const wchar_t* expected;
  };
  // The default extension is added only when the last path part has no dot. A dot in a folder
  // ("/a.dir") does not count, a trailing dot counts as an extension, and a leading dot in ext is
  // not doubled. An empty path, an empty ext or a path ending in "/" comes back unchanged.
  const Case cases[] = {
      {L"/a/b/name", L"txt", L"/a/b/name.txt"},
      {L"/a/b/name.xml", L"txt", L"/a/b/name.xml"},
      {L"/a.dir/name", L"bin", L"/a.dir/name.bin"},
      {L"/a/b/name", L".cfg", L"/a/b/name.cfg"},
      {L"/a/b/name.", L"txt", L"/a/b/name."},
      {L"name", L"xml", L"name.xml"},
      {L"", L"txt", L""},
      {L"/a/b/name", L"", L"/a/b/name"},
      {L"/a/b/", L"txt", L"/a/b/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::ApplyDefaultExtension(c.path, c.ext), CString(c.expected)) << CString(c.path);
  }
}

using FileDialogTest = ScriptedModalTest;

TEST_F(FileDialogTest, ScriptedChoiceGivesThePathNameExtensionAndFolder) {
  struct Case {
    const char* name;
    BOOL open;
    const wchar_t* defExt;
    const wchar_t* initialName;
    DWORD flags;
    const wchar_t* filter;
    const wchar_t* answer;
    INT_PTR result;
    const wchar_t* path;
    const wchar_t* fileName;
    const wchar_t* ext;
    const wchar_t* title;
    const wchar_t* folder;
  };
  // Cases: a save without an extension gets ".cfg", an open keeps "cat.png", and a cancel returns
  // IDCANCEL. After a cancel the getters report the initial name, with an empty folder because
  // that name has no directory. The file title is the name without its extension.
  const Case cases[] = {
      {"save adds the default extension", FALSE, L"cfg", nullptr, OFN_HIDEREADONLY,
       L"Settings Files (*.cfg)|*.cfg|", L"/tmp/out/setup", IDOK, L"/tmp/out/setup.cfg", L"setup.cfg", L"cfg",
       L"setup", L"/tmp/out"},
      {"open keeps a name with an extension", TRUE, L"bmp", nullptr, OFN_READONLY,
       L"Pictures (*.bmp,*.png)|*.bmp;*.png | All Files|*.*||", L"/data/cat.png", IDOK, L"/data/cat.png",
       L"cat.png", L"png", L"cat", L"/data"},
      {"cancel keeps the initial name", TRUE, L"xml", L"start.xml", OFN_HIDEREADONLY, L"XML Files (*.xml)|*.xml|", L"",
       IDCANCEL, L"start.xml", L"start.xml", L"xml", L"start", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Modal().ClearRecords();
    // The dialog is built before the answer is queued, and only DoModal consumes it.
    CFileDialog dlg(c.open, c.defExt, c.initialName, c.flags, c.filter);
    Modal().ExpectFileDialog(c.answer);
    EXPECT_EQ(dlg.DoModal(), c.result);
    EXPECT_EQ(dlg.GetPathName(), CString(c.path));
    EXPECT_EQ(dlg.GetFileName(), CString(c.fileName));
    EXPECT_EQ(dlg.GetFileExt(), CString(c.ext));
    EXPECT_EQ(dlg.GetFileTitle(), CString(c.title));
    EXPECT_EQ(dlg.GetFolderPath(), CString(c.folder));
    // The record holds the filter already converted to Qt form, together with the constructor's
    // default name, extension and flags.
    auto records = Modal().Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, c.open ? ModalKind::FileOpen : ModalKind::FileSave);
    EXPECT_EQ(records[0].filter, platform::ConvertFileFilter(c.filter));
    EXPECT_EQ(records[0].defaultName, CString(c.initialName));
    EXPECT_EQ(records[0].defaultExt, CString(c.defExt));
    EXPECT_EQ(records[0].flags, c.flags);
  }
}

// ---- menus ----------------------------------------------------------------------------------

constexpr UINT kMenuId = 9144;
// The four command ids are consecutive, so the range kCopy..kDeep in the message map covers every
// item of the test menu, including the nested one.
constexpr UINT kCopy = 32784;
constexpr UINT kClear = 32785;
constexpr UINT kGray = 32786;
constexpr UINT kDeep = 32787;

// Registers under kMenuId a menu with one top-level popup, "Popup". That popup holds Copy, Clear,
// a separator, a grayed Gray, and a nested "More" popup holding Deep.
void RegisterListMenu() {
  platform::RegisterMenuTemplate(
      kMenuId, {{L"Popup",
                 0,
                 MF_POPUP,
                 {{L"Copy", kCopy},
                  {L"Clear", kClear},
                  {L"", 0, MF_SEPARATOR},
                  {L"Gray", kGray, MF_GRAYED},
                  {L"More", 0, MF_POPUP, {{L"Deep", kDeep}}}}}});
}

// A window that records the commands it receives.
class CommandTarget : public CWnd {
 public:
  // Filled in arrival order by OnMenuCommand; each case clears it first.
  std::vector<UINT> commands;

 protected:
  void OnMenuCommand(UINT id) { commands.push_back(id); }
  DECLARE_MESSAGE_MAP()
};

// Every command id from kCopy to kDeep is routed to OnMenuCommand with its id.
BEGIN_MESSAGE_MAP(CommandTarget, CWnd)
  ON_COMMAND_RANGE(kCopy, kDeep, &CommandTarget::OnMenuCommand)
END_MESSAGE_MAP()

class PopupMenuTest : public ScriptedModalTest {
 protected:
  // The base SetUp runs first so the scripted modal service is in place. The template must be
  // registered before LoadMenu can find kMenuId.
  void SetUp() override {
    ScriptedModalTest::SetUp();
    RegisterListMenu();
    ASSERT_TRUE(target.CreateEx(0, nullptr, L"target", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
    ASSERT_TRUE(menu.LoadMenu(kMenuId));
  }
  void TearDown() override {
    // The window is destroyed before the base TearDown runs.
    target.DestroyWindow();
    ScriptedModalTest::TearDown();
  }
  CommandTarget target;
  CMenu menu;
};

TEST_F(PopupMenuTest, ScriptedChoiceIsPostedOrReturned) {
  struct Case {
    const char* name;
    UINT flags;
    UINT answer;
    BOOL result;
    UINT posted;  // 0: nothing reaches the window
    int unexpected;
  };
  // Without TPM_RETURNCMD the call returns TRUE even when the menu is dismissed or a grayed item
  // is answered. With it, the call returns the chosen id, or 0. A grayed item or an id the menu
  // lacks counts as an unexpected request, and nothing reaches the window.
  const Case cases[] = {
      {"a choice is posted after the menu closes", TPM_RIGHTBUTTON, kCopy, TRUE, kCopy, 0},
      {"a choice in a nested popup", TPM_LEFTALIGN, kDeep, TRUE, kDeep, 0},
      {"TPM_RETURNCMD returns the choice and sends nothing", TPM_RETURNCMD, kClear, static_cast<BOOL>(kClear), 0, 0},
      {"a dismissed menu", TPM_RIGHTBUTTON, 0, TRUE, 0, 0},
      {"a dismissed menu with TPM_RETURNCMD", TPM_RETURNCMD, 0, 0, 0, 0},
      {"a grayed item cannot be chosen", TPM_RIGHTBUTTON, kGray, TRUE, 0, 1},
      {"a command the menu does not have", TPM_RETURNCMD, 4711, 0, 0, 1},
  };
  // Tracking uses submenu 0, "Popup", whose five items the record lists at the end.
  CMenu* popup = menu.GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int unexpected = 0;
    // The handler is replaced in each case, so the count covers that case alone.
    Modal().SetUnexpectedHandler([&](const ModalRecord&) { ++unexpected; });
    target.commands.clear();
    Modal().ExpectMenu(c.answer);
    EXPECT_EQ(popup->TrackPopupMenu(c.flags, 10, 20, &target), c.result);
    // The list must still be empty when TrackPopupMenu returns, because the command arrives only
    // once events are pumped.
    EXPECT_TRUE(target.commands.empty()) << "the command is posted, not sent";
    if (c.posted != 0) {
      // Events are pumped for up to 5000 ms until the posted command lands, and exactly one
      // command must arrive.
      EXPECT_TRUE(platform::PumpUntil([&] { return !target.commands.empty(); }, 5000));
      EXPECT_EQ(target.commands, std::vector<UINT>{c.posted});
    } else {
      // Draining pending events gives any stray post the chance to arrive, so that the empty check
      // means something.
      platform::PumpPendingEvents();
      EXPECT_TRUE(target.commands.empty());
    }
    EXPECT_EQ(unexpected, c.unexpected);
  }
  // Records were not cleared between cases, so records[0] comes from the first case. It holds the
  // tracking point and the popup's items, flags and nested popup.
  auto records = Modal().Records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0].kind, ModalKind::PopupMenu);
  EXPECT_EQ(records[0].point.x, 10);
  EXPECT_EQ(records[0].point.y, 20);
  ASSERT_EQ(records[0].menuItems.size(), 5u);
  EXPECT_EQ(records[0].menuItems[0].text, CString(L"Copy"));
  EXPECT_EQ(records[0].menuItems[1].id, kClear);
  EXPECT_TRUE(records[0].menuItems[2].flags & MF_SEPARATOR);
  EXPECT_TRUE(records[0].menuItems[3].flags & MF_GRAYED);
  ASSERT_EQ(records[0].menuItems[4].popup.size(), 1u);
  EXPECT_EQ(records[0].menuItems[4].popup[0].id, kDeep);
}

// An empty CMenu has no handle and a null window is refused. Both return FALSE before the modal
// service is asked, so nothing is recorded.
TEST_F(PopupMenuTest, TrackingNeedsAWindowAndAMenu) {
  CMenu empty;
  EXPECT_FALSE(empty.TrackPopupMenu(0, 0, 0, &target));
  EXPECT_FALSE(menu.GetSubMenu(0)->TrackPopupMenu(0, 0, 0, nullptr));
  EXPECT_TRUE(Modal().Records().empty()) << "nothing was shown";
}

// With a real Qt menu, the timer waits for the active popup, makes an action active and sends
// Return to trigger it. With TPM_RETURNCMD that action's id comes back as the result.
TEST(RealPopupMenuTest, TheActivatedItemIsReturned) {
  ASSERT_NE(platform::test::EnsureApplication(), nullptr);
  RegisterListMenu();
  CWnd target;
  ASSERT_TRUE(target.CreateEx(0, nullptr, L"target", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(kMenuId));
  QTimer user;
  user.setInterval(10);
  int ticks = 0;
  QObject::connect(&user, &QTimer::timeout, [&] {
    ++ticks;
    auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (shown == nullptr) {
      if (ticks > 2000) user.stop();
      return;
    }
    user.stop();
    // Action 1 is Clear, since Copy is action 0.
    shown->setActiveAction(shown->actions().at(1));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(shown, &enter);
  });
  user.start();
  EXPECT_EQ(menu.GetSubMenu(0)->TrackPopupMenu(TPM_RETURNCMD, 5, 5, &target), static_cast<BOOL>(kClear));
  target.DestroyWindow();
}

// The built menu is, by position: Zero (id 4), One (1), a separator, the grayed Three (3), and
// Sub, a popup holding Ten (10).
TEST(MenuTest, ItemsCanBeAddedFoundChangedAndRemoved) {
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  ASSERT_TRUE(menu.AppendMenu(MF_STRING, 1, L"One"));
  ASSERT_TRUE(menu.AppendMenu(MF_SEPARATOR));
  ASSERT_TRUE(menu.AppendMenu(MF_STRING | MF_GRAYED, 3, L"Three"));
  ASSERT_TRUE(menu.InsertMenu(0, MF_BYPOSITION, 4, L"Zero"));
  CMenu sub;
  ASSERT_TRUE(sub.CreatePopupMenu());
  ASSERT_TRUE(sub.AppendMenu(MF_STRING, 10, L"Ten"));
  // Detach releases the handle from sub, so the parent menu takes over the popup and sub no longer
  // holds it.
  const HMENU subHandle = sub.Detach();
  ASSERT_TRUE(menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(subHandle), L"Sub"));

  EXPECT_EQ(menu.GetMenuItemCount(), 5);
  struct Position {
    int pos;
    UINT id;
  };
  // The separator at position 2 gives 0. A popup at position 4 gives 0xFFFFFFFF, as do the
  // positions 5 and -1 that lie outside the menu.
  for (Position p : {Position{0, 4}, Position{1, 1}, Position{2, 0}, Position{3, 3}, Position{4, 0xFFFFFFFFu},
                     Position{5, 0xFFFFFFFFu}, Position{-1, 0xFFFFFFFFu}}) {
    EXPECT_EQ(menu.GetMenuItemID(p.pos), p.id) << "position " << p.pos;
  }
  CString text;
  // Search by command descends into popups, and the return is the character count, 3 for "Ten".
  EXPECT_EQ(menu.GetMenuString(10, text, MF_BYCOMMAND), 3) << "commands are found inside popups";
  EXPECT_EQ(text, CString(L"Ten"));
  EXPECT_EQ(menu.GetMenuString(4, text, MF_BYPOSITION), 3);
  EXPECT_EQ(text, CString(L"Sub"));
  // A miss returns 0 and empties text.
  EXPECT_EQ(menu.GetMenuString(99, text, MF_BYCOMMAND), 0);
  EXPECT_TRUE(text.IsEmpty());

  // EnableMenuItem returns the previous state. Three starts grayed, so the first call gives
  // MF_GRAYED and the second MF_ENABLED, while an unknown id gives 0xFFFFFFFF.
  EXPECT_EQ(menu.EnableMenuItem(3, MF_ENABLED), static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(menu.EnableMenuItem(3, MF_GRAYED), static_cast<UINT>(MF_ENABLED));
  EXPECT_EQ(menu.EnableMenuItem(99, MF_GRAYED), 0xFFFFFFFFu);
  EXPECT_EQ(menu.CheckMenuItem(1, MF_CHECKED), static_cast<UINT>(MF_UNCHECKED));
  EXPECT_TRUE(menu.GetMenuState(1, MF_BYCOMMAND) & MF_CHECKED);
  // Checking by command also reaches Ten inside the popup; it was unchecked before.
  EXPECT_EQ(menu.CheckMenuItem(10, MF_CHECKED), static_cast<UINT>(MF_UNCHECKED));

  // The popup wrapper holds the same handle that was detached. A string item such as Zero has no
  // submenu.
  CMenu* subMenu = menu.GetSubMenu(4);
  ASSERT_NE(subMenu, nullptr);
  EXPECT_EQ(subMenu->m_hMenu, subHandle);
  EXPECT_EQ(menu.GetSubMenu(0), nullptr);
  // Insertion by command puts the new item before that command, in whichever menu holds it.
  EXPECT_TRUE(menu.InsertMenu(10, MF_BYCOMMAND, 11, L"Eleven")) << "inserted before Ten, inside the popup";
  EXPECT_EQ(subMenu->GetMenuItemID(0), 11u);
  EXPECT_EQ(subMenu->GetMenuItemID(1), 10u);

  // A menu cannot hold itself or a handle that is not a menu.
  EXPECT_FALSE(menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(menu.m_hMenu), L"self"));
  // A child cannot take its parent as a popup, since that would form a cycle.
  EXPECT_FALSE(subMenu->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(menu.m_hMenu), L"parent"));
  EXPECT_FALSE(menu.AppendMenu(MF_POPUP, 0x1234, L"junk"));

  // RemoveMenu keeps the popup alive; DeleteMenu destroys it.
  CMenu other;
  ASSERT_TRUE(other.CreatePopupMenu());
  const HMENU otherHandle = other.Detach();
  ASSERT_TRUE(menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(otherHandle), L"Other"));
  // Position 5 is Other. RemoveMenu only unlinks it, so the handle stays a menu and must be
  // destroyed by hand.
  EXPECT_TRUE(menu.RemoveMenu(5, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(otherHandle));
  EXPECT_TRUE(DestroyMenu(otherHandle));
  // Position 4 is Sub. DeleteMenu destroys it, so the wrapper from GetSubMenu loses its handle and
  // counts -1 items.
  EXPECT_TRUE(menu.DeleteMenu(4, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(subHandle));
  EXPECT_EQ(subMenu->m_hMenu, nullptr) << "the stand-in of a destroyed menu holds no handle";
  EXPECT_EQ(subMenu->GetMenuItemCount(), -1);
  // Only four items remain, so position 4 is now out of range.
  EXPECT_FALSE(menu.DeleteMenu(4, MF_BYPOSITION));

  // After DestroyMenu the object counts -1 items and refuses any append.
  const HMENU handle = menu.m_hMenu;
  EXPECT_TRUE(menu.DestroyMenu());
  EXPECT_FALSE(IsMenu(handle));
  EXPECT_EQ(menu.GetMenuItemCount(), -1);
  EXPECT_FALSE(menu.AppendMenu(MF_STRING, 1, L"late"));
}

// A menu template's items (MenuTemplateItem): a default item is an empty command 0, a separator
// and a popup keep their flags, and a menu loaded from the template gives them back; an id no
// template has loads nothing.
TEST(MenuTest, TemplateItemsLoadAsTheyWereGiven) {
  // A default-constructed item is an empty MF_STRING with id 0 and no popup.
  const MenuTemplateItem plain;
  EXPECT_TRUE(plain.text.IsEmpty());
  EXPECT_EQ(plain.id, 0u);
  EXPECT_EQ(plain.flags, static_cast<UINT>(MF_STRING));
  EXPECT_TRUE(plain.popup.empty());
  const std::vector<MenuTemplateItem> items = {
      MenuTemplateItem(L"Open", 11),
      MenuTemplateItem(CString(), 0, MF_SEPARATOR),
      MenuTemplateItem(L"Grey", 12, MF_STRING | MF_GRAYED),
      MenuTemplateItem(L"More", 0, MF_POPUP, {MenuTemplateItem(L"Inner", 13)}),
  };
  // 9170 is registered here; 9179 is never registered, so loading it fails below.
  platform::RegisterMenuTemplate(9170, items);
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(9170));
  EXPECT_EQ(menu.GetMenuItemCount(), 4);
  EXPECT_EQ(menu.GetMenuItemID(0), 11u);
  EXPECT_NE(menu.GetMenuState(12, MF_BYCOMMAND) & MF_GRAYED, 0u);
  CMenu* more = menu.GetSubMenu(3);
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->GetMenuItemID(0), 13u);
  // Read back from the loaded handle, the items keep their text, separator flag and nested popup.
  const std::vector<MenuTemplateItem> back = platform::MenuItemsOf(menu.GetSafeHmenu());
  ASSERT_EQ(back.size(), items.size());
  EXPECT_EQ(back[0].text, CString(L"Open"));
  EXPECT_NE(back[1].flags & MF_SEPARATOR, 0u);
  ASSERT_EQ(back[3].popup.size(), 1u);
  EXPECT_EQ(back[3].popup[0].text, CString(L"Inner"));
  CMenu none;
  EXPECT_FALSE(none.LoadMenu(9179));
}

// The template's top level has one item, Popup. Leaving the scope destroys the menu, which
// destroys the loaded popup with it, so the handle captured inside is no longer a menu.
TEST(MenuTest, DestroyingAMenuDestroysItsPopups) {
  RegisterListMenu();
  HMENU popupHandle = nullptr;
  {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(kMenuId));
    EXPECT_EQ(menu.GetMenuItemCount(), 1);
    popupHandle = menu.GetSubMenu(0)->m_hMenu;
    EXPECT_TRUE(IsMenu(popupHandle));
  }
  EXPECT_FALSE(IsMenu(popupHandle));
  CMenu missing;
  EXPECT_FALSE(missing.LoadMenu(4242));
}

// ---- the application object -----------------------------------------------------------------

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test writes to its own registry file in a fresh temporary directory. TearDown resets
    // the path to empty so later tests do not touch this file.
    ASSERT_TRUE(dir.isValid());
    platform::SetRegistryPath(CString(dir.path()) + L"/registry.txt");
  }
  void TearDown() override { platform::SetRegistryPath(L""); }
  QTemporaryDir dir;
};

TEST_F(ProfileTest, EntriesRoundTripWithTheirRegistryTypes) {
  CWinApp app(L"TestApp");
  EXPECT_EQ(AfxGetApp(), &app);
  EXPECT_EQ(CString(AfxGetAppName()), CString(L"TestApp"));
  // Without SetRegistryKey the key path is "Software\<app name>"; with it the path becomes
  // "Software\<key>\<app name>", and a non-ASCII key name works.
  EXPECT_EQ(app.GetAppRegistryKeyPath(), CString(L"Software\\TestApp"));
  app.SetRegistryKey(L"시험용 회사 키");
  const CString key = L"Software\\시험용 회사 키\\TestApp\\Settings";
  EXPECT_EQ(app.GetAppRegistryKeyPath() + L"\\Settings", key);

  EXPECT_EQ(app.GetProfileInt(L"Settings", L"X", 77), 77u) << "missing entry";
  // -5 is stored as a DWORD, so the raw value reads as 0xFFFFFFFB (two's complement), and casting
  // GetProfileInt back to int gives -5.
  EXPECT_TRUE(app.WriteProfileInt(L"Settings", L"X", -5));
  EXPECT_EQ(static_cast<int>(app.GetProfileInt(L"Settings", L"X", 0)), -5);
  DWORD dw = 0;
  CString text;
  EXPECT_TRUE(platform::reg::GetDword(HKEY_CURRENT_USER, key, L"X", dw));
  EXPECT_EQ(dw, 0xFFFFFFFBu);
  EXPECT_FALSE(platform::reg::GetString(HKEY_CURRENT_USER, key, L"X", text)) << "an integer is a DWORD value";

  EXPECT_TRUE(app.WriteProfileString(L"Settings", L"Name", L"9"));
  EXPECT_EQ(app.GetProfileString(L"Settings", L"Name"), CString(L"9"));
  EXPECT_TRUE(platform::reg::GetString(HKEY_CURRENT_USER, key, L"Name", text));
  EXPECT_FALSE(platform::reg::GetDword(HKEY_CURRENT_USER, key, L"Name", dw)) << "a string is REG_SZ";
  // Profile reads keep to their types. The REG_SZ text "9" is not parsed as an integer, so the
  // default 3 comes back, and a string read of the DWORD gives its default.
  EXPECT_EQ(app.GetProfileInt(L"Settings", L"Name", 3), 3u) << "the text \"9\" is not an integer entry";
  EXPECT_EQ(app.GetProfileString(L"Settings", L"X", L"fallback"), CString(L"fallback"));

  BYTE data[] = {0, 1, 2, 255};
  EXPECT_TRUE(app.WriteProfileBinary(L"Settings", L"Blob", data, sizeof(data)));
  LPBYTE read = nullptr;
  UINT size = 0;
  // On success the caller receives a new buffer and frees it with delete[].
  ASSERT_TRUE(app.GetProfileBinary(L"Settings", L"Blob", &read, &size));
  EXPECT_EQ(std::vector<BYTE>(read, read + size), std::vector<BYTE>(data, data + sizeof(data)));
  delete[] read;
  // On failure the out pointer is set to nullptr, even though it still held the freed buffer's
  // address before the call.
  EXPECT_FALSE(app.GetProfileBinary(L"Settings", L"X", &read, &size)) << "a DWORD is not binary";
  EXPECT_EQ(read, nullptr);

  // Another holder of the same file sees the entries.
  {
    // A second application object with the same key reads the shared file and sees the value
    // written by the first.
    CWinApp second(L"TestApp");
    second.SetRegistryKey(L"시험용 회사 키");
    EXPECT_EQ(static_cast<int>(second.GetProfileInt(L"Settings", L"X", 0)), -5);
  }

  // A null value deletes one entry. An empty entry name with a null value deletes the whole
  // section, including X.
  EXPECT_TRUE(app.WriteProfileString(L"Settings", L"Name", nullptr));
  EXPECT_EQ(app.GetProfileString(L"Settings", L"Name", L"gone"), CString(L"gone"));
  EXPECT_TRUE(app.WriteProfileString(L"Settings", L"", nullptr));
  EXPECT_EQ(app.GetProfileInt(L"Settings", L"X", 1), 1u) << "the section was deleted";

  // A section containing ".." or an empty section is refused, so writes stay below the
  // application's key.
  EXPECT_FALSE(app.WriteProfileInt(L"..\\Escape", L"X", 1)) << "a section cannot leave the application's key";
  EXPECT_FALSE(app.WriteProfileInt(L"", L"X", 1));
}

TEST(WinAppTest, AccessorsWithoutAndWithAnApplication) {
  // Before any CWinApp exists, the app and main window are null and the name is empty. The
  // instance handle is non-null, and the resource handle equals it until AfxSetResourceHandle
  // changes it.
  EXPECT_EQ(AfxGetApp(), nullptr);
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  EXPECT_EQ(CString(AfxGetAppName()), CString());
  EXPECT_NE(AfxGetInstanceHandle(), nullptr);
  EXPECT_EQ(AfxGetResourceHandle(), AfxGetInstanceHandle());
  HINSTANCE other = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x1234));
  AfxSetResourceHandle(other);
  EXPECT_EQ(AfxGetResourceHandle(), other);
  AfxSetResourceHandle(nullptr);
  INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  EXPECT_TRUE(InitCommonControlsEx(&icc));
  {
    // Without a name, the application takes the program file's name, so the name is not empty.
    CWinApp app;  // no name: the program file's name
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_FALSE(CString(app.m_pszAppName).IsEmpty());
    // A second CWinApp does not replace the first as AfxGetApp.
    CWinApp second(L"Second");
    EXPECT_EQ(AfxGetApp(), &app) << "one application per process";
    // The base InitInstance goes on to the message loop; the control container needs no set-up
    // (asked twice, it changes nothing).
    EXPECT_TRUE(app.InitInstance());
    AfxEnableControlContainer();
    AfxEnableControlContainer(nullptr);
    EXPECT_EQ(AfxGetApp(), &app);
    CWnd main;
    // AfxGetMainWnd returns m_pMainWnd, which is reset before main goes out of scope.
    app.m_pMainWnd = &main;
    EXPECT_EQ(AfxGetMainWnd(), &main);
    app.m_pMainWnd = nullptr;
    char arg0[] = "prog";
    char arg1[] = "--port";
    char arg2[] = "two words";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    // argc 3 stops before the trailing nullptr. argv[0] is dropped, and an argument containing a
    // space is quoted, giving --port "two words".
    app.SetCommandLine(3, argv);
    EXPECT_EQ(CString(app.m_lpCmdLine), CString(L"--port \"two words\""));
  }
  // Destroying the application object clears AfxGetApp.
  EXPECT_EQ(AfxGetApp(), nullptr);
}

}  // namespace
