// HTML dialogs in the real web engine (offscreen): the names a page function may have, page
// functions called by name with their result, arguments that reach the page unchanged whatever they
// hold, element values, page alerts through the modal service, a call before the page has loaded,
// a page that tries to leave or open a window, and clicks on page elements bound by id; a silent
// dialog's page messages; the engine module's view loading a page; a web engine module that cannot
// be opened.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>
#include <vector>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/htmldialog.h"
#include "platform/htmlview.h"
#include "platform/trace.h"
#include "platform/wnd.h"
#include "page_clicks.h"
#include "test_main_env.h"

namespace htmldialog_test {

using platform::test::ScriptedModalTest;

// Each name is checked on its own. Accepted are names of letters, `_` and `$`, with digits after
// the first character. Refused are an empty name, a call, a name with a colon, a dotted path, a
// leading space, a separator, a leading digit and letters outside ASCII.
TEST(ScriptFunctionNames, OnlyAPlainIdentifierNamesAPageFunction) {
  const struct {
    const wchar_t* name;
    bool ok;
  } cases[] = {
      {L"getGeoPos", true},
      {L"_private$2", true},
      {L"$", true},
      {L"", false},
      {L"getGeoPos()", false},
      {L"javascript:open", false},
      {L"open(https://attacker.example/,_self)", false},
      {L"window.open", false},
      {L" echo", false},
      {L"echo;alert", false},
      {L"2nd", false},
      {L"\x00e9t\x00e9", false},
  };
  // The name is printed as UTF-8 so a failing line shows which case it was.
  for (const auto& c : cases) EXPECT_EQ(platform::IsScriptFunctionName(c.name), c.ok) << CString(c.name).ToUtf8();
}

// The page every dialog here loads. The hidden input gives GetElementValue a known value, and each
// function gives CallScript a different kind of result: echo joins all its arguments with '|',
// count reports how many it got as text, typeOf names the type of its first, nothing returns
// nothing, number returns a number, shout raises an alert, thrower throws, config reads
// window.hostConfig back as JSON, and say writes to the console.
constexpr const char kPage[] =
    "<html><head><title>Test Page</title></head><body>"
    "<input id='field' type='hidden' value='kept value'>"
    "<script>"
    "var calls = [];"
    "function echo(){ return Array.prototype.join.call(arguments, '|'); }"
    "function count(){ return String(arguments.length); }"
    "function typeOf(a){ return typeof a; }"
    "function nothing(){ }"
    "function number(){ return 5; }"
    "function shout(t){ alert('said: ' + t); return 'done'; }"
    "function thrower(){ throw new Error('no'); }"
    "function config(){ return JSON.stringify(window.hostConfig || null); }"
    "function say(t){ console.log('said ' + t); return 'ok'; }"
    "</script></body></html>";

// Writes kPage to a temporary folder and registers it under id 9950 both as an HTML resource and
// as a dialog template, which is why every dialog here is built and created with 9950. Message
// boxes raised by the page or the dialog go to the scripted modal service of the base class.
class HtmlDialogTest : public ScriptedModalTest {
 protected:
  void SetUp() override {
    ScriptedModalTest::SetUp();
    // Without the folder there is no page to write, so the test stops here rather than run against
    // nothing.
    ASSERT_TRUE(m_dir.isValid());
    QFile file(m_dir.filePath("page.html"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kPage);
    file.close();
    // The resource is the page's local file URL, as text.
    platform::RegisterHtmlResource(9950, CString(QUrl::fromLocalFile(file.fileName()).toString()));
    // 200 by 150, captioned Html, with one OK button near the bottom right. The caption is the
    // title the missing-engine message must carry, and the button is what the resize test watches.
    platform::RegisterDialogTemplate(platform::DialogTemplate(
        9950, 0, 0, 200, 150, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, L"Html", CString(), 0,
        {platform::DialogItemTemplate(L"BUTTON", L"OK", IDOK, 140, 130, 50, 14, WS_VISIBLE | BS_PUSHBUTTON)}));
  }
  void TearDown() override {
    // Restores the default engine module before the base teardown, so a test that pointed at a
    // missing module leaves later tests with a working engine.
    platform::SetHtmlEngineModule(CString());
    ScriptedModalTest::TearDown();
  }
  // Lives as long as the fixture, so page.html stays on disk while each test's dialog loads it.
  QTemporaryDir m_dir;
};

// Counts the reports of the page's load.
class CompletionCountingDialog : public CDHtmlDialog {
 public:
  CompletionCountingDialog() : CDHtmlDialog(9950, 9950) {}
  // Counts every load report and keeps the last outcome; the missing-engine tests expect exactly
  // one report, with FALSE.
  void OnDocumentComplete(BOOL bOk) override {
    ++completions;
    lastOk = bOk;
  }
  int completions = 0;
  // Starts TRUE so that a FALSE here shows a report actually came.
  BOOL lastOk = TRUE;
};

// Only the start of the message: the check below requires the shown text to begin with it, so more
// may follow.
constexpr const wchar_t kNoEngineText[] = L"This window cannot show its page: the web engine could not be loaded.";

TEST_F(HtmlDialogTest, PageFunctionsAreCalledByNameWithTextArguments) {
  CDHtmlDialog dlg(9950, 9950);
  // Set before Create; the page's config() later hands this text back unchanged.
  dlg.SetHostConfig(L"{\"tileLayers\":[]}");
  ASSERT_TRUE(dlg.Create(9950, nullptr));
  // Waits up to 30000 ms; calls made before the load give only the empty text.
  ASSERT_TRUE(dlg.WaitForDocument(30000)) << "the page loads";

  // The '|' join shows three separate arguments, in order.
  EXPECT_EQ(dlg.CallScript(L"echo", {L"a", L"b", L"c"}), CString(L"a|b|c"));
  EXPECT_EQ(dlg.CallScript(L"count"), CString(L"0"));
  EXPECT_EQ(dlg.CallScript(L"count", {L"", L""}), CString(L"2")) << "empty texts are arguments too";
  EXPECT_EQ(dlg.CallScript(L"typeOf", {L"12"}), CString(L"string")) << "arguments are texts, never numbers";
  // Whatever an argument holds reaches the page as it is, as one text, never as script.
  for (const CString& hostile : {CString(L"javascript:open(https://attacker.example/,_self)"), CString(L"a, b,c"),
                                 CString(L"f(1)(2);"), CString(L"'\"'\""), CString(L"x\\\"]);alert(1);//\n\x00e9"),
                                 CString(L"</script><b>")}) {
    // echo returning exactly the input shows nothing was escaped away or reinterpreted. count
    // answering 1 shows that commas, quotes and brackets did not split it into more arguments.
    EXPECT_EQ(dlg.CallScript(L"echo", {hostile}), hostile) << hostile.ToUtf8();
    EXPECT_EQ(dlg.CallScript(L"count", {hostile}), CString(L"1")) << hostile.ToUtf8();
  }
  // A name that is no plain identifier calls nothing (an alert would reach the modal service).
  for (const wchar_t* name : {L"shout(x)", L"javascript:shout", L"window.shout", L"shout;", L""})
    EXPECT_EQ(dlg.CallScript(name, {L"x"}), CString()) << CString(name).ToUtf8();
  // The page's config() reports window.hostConfig as JSON, matching the text given to
  // SetHostConfig.
  EXPECT_EQ(dlg.CallScript(L"config"), CString(L"{\"tileLayers\":[]}"));
  // Anything but a text gives the empty text.
  EXPECT_EQ(dlg.CallScript(L"nothing"), CString());
  // 5 is a number, not a text, so it too gives the empty text.
  EXPECT_EQ(dlg.CallScript(L"number"), CString());
  // A thrown error does not reach the test; the call gives the empty text.
  EXPECT_EQ(dlg.CallScript(L"thrower"), CString());
  EXPECT_EQ(dlg.CallScript(L"noSuchFunction"), CString());
  EXPECT_EQ(dlg.CallScript(L"calls"), CString()) << "a variable is no function";

  // The hidden input's value attribute; an unknown id gives the empty text, as the next line
  // checks.
  EXPECT_EQ(dlg.GetElementValue(L"field"), CString(L"kept value"));
  EXPECT_EQ(dlg.GetElementValue(L"missing"), CString());
  EXPECT_EQ(dlg.GetView()->contextMenuPolicy(), Qt::NoContextMenu) << "right clicks belong to the page";
  dlg.DestroyWindow();
}

// The page's console messages are traced until the dialog is made silent (SetSilent), and again
// once it is not.
TEST_F(HtmlDialogTest, ASilentDialogTracesNoneOfThePagesMessages) {
  // Every trace line, in order, as the sink below hands it over.
  std::vector<CString> traced;
  // The sink captures traced by reference, so it is removed before the function returns and traced
  // goes away.
  const int sink = platform::AddTraceSink([&](const CString& text) { traced.push_back(text); });
  // True once any traced line holds 'said ' and the word, which is what the page's say() writes to
  // the console.
  auto said = [&](const wchar_t* word) {
    for (const CString& t : traced)
      if (t.Find(CString(L"said ") + word) >= 0) return true;
    return false;
  };
  CDHtmlDialog dlg(9950, 9950);
  ASSERT_TRUE(dlg.Create(9950, nullptr));
  ASSERT_TRUE(dlg.WaitForDocument(30000)) << "the page loads";
  EXPECT_FALSE(dlg.IsSilent());
  EXPECT_EQ(dlg.CallScript(L"say", {L"loud"}), CString(L"ok"));
  // Console messages arrive through the event loop, so the test pumps events until the line
  // appears or 30 s pass.
  EXPECT_TRUE(platform::PumpUntil([&] { return said(L"loud"); }, 30000));
  dlg.SetSilent(TRUE);
  EXPECT_EQ(dlg.CallScript(L"say", {L"quiet"}), CString(L"ok"));
  // A later call's answer comes after the message its page wrote before it.
  EXPECT_EQ(dlg.CallScript(L"echo", {L"x"}), CString(L"x"));
  // The echo above answered after the quiet message was written, so that message, had it been
  // traced, would already be on its way. Pumping the queue leaves it no later turn.
  platform::PumpPendingEvents();
  EXPECT_FALSE(said(L"quiet"));
  dlg.SetSilent(FALSE);
  EXPECT_EQ(dlg.CallScript(L"say", {L"again"}), CString(L"ok"));
  EXPECT_TRUE(platform::PumpUntil([&] { return said(L"again"); }, 30000));
  // Still absent after the dialog speaks again: messages written while silent are dropped, not
  // held back.
  EXPECT_FALSE(said(L"quiet"));
  platform::RemoveTraceSink(sink);
  dlg.DestroyWindow();
}

// Records what a view reports.
class RecordingClient : public platform::HtmlViewClient {
 public:
  // One entry for each load report, with its outcome.
  std::vector<bool> loads;
  // Each address the view would not go to.
  std::vector<QUrl> refused;
  void PageLoaded(bool ok) override { loads.push_back(ok); }
  void ConsoleMessage(const QString&, int, const QString&) override {}
  void Alert(const QString&) override {}
  // Page confirm questions are answered with false.
  bool Confirm(const QString&) override { return false; }
  void NavigationRefused(const QUrl& url) override { refused.push_back(url); }
};

// The engine module's view: Load of a page reports it loaded once, and the page loaded cannot take
// the view to another place.
TEST_F(HtmlDialogTest, TheEnginesViewLoadsAPageAndReportsIt) {
  // A dialog opens the engine module first, as the program does.
  CDHtmlDialog first(9950, 9950);
  // The dialog loads the engine module before the test opens it by hand below.
  ASSERT_TRUE(first.Create(9950, nullptr));
  ASSERT_TRUE(first.WaitForDocument(30000));
  const CString path = platform::GetProgramFolder() + L"/" + CString(platform::kHtmlEngineModuleName);
  // RTLD_NOW resolves every symbol at once and RTLD_LOCAL keeps them out of the global namespace.
  void* module = dlopen(path.ToUtf8().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << path.ToUtf8();
  using Entry = const platform::HtmlEngine* (*)();
  // The entry point takes nothing and returns the engine, which creates views.
  auto entry = reinterpret_cast<Entry>(dlsym(module, platform::kHtmlEngineEntry));
  ASSERT_NE(entry, nullptr);
  const platform::HtmlEngine* engine = entry();
  ASSERT_NE(engine, nullptr);
  QWidget host;
  host.resize(200, 150);
  RecordingClient client;
  // The view is built by module code, so it is destroyed before dlclose below unloads that code.
  std::unique_ptr<platform::HtmlView> view(engine->createView(&host, &client));
  ASSERT_NE(view, nullptr);
  view->Load(QUrl::fromLocalFile(m_dir.filePath("page.html")));
  // Loading goes on in the event loop; pump until the first report.
  ASSERT_TRUE(platform::PumpUntil([&] { return !client.loads.empty(); }, 30000));
  EXPECT_EQ(client.loads, (std::vector<bool>{true}));
  view->RunScript(QStringLiteral("location.href = 'https://elsewhere.invalid/';"), true, nullptr);
  // The script's navigation must end in a refusal report, not a second load.
  EXPECT_TRUE(platform::PumpUntil([&] { return !client.refused.empty(); }, 30000));
  EXPECT_EQ(client.refused.front().host(), QStringLiteral("elsewhere.invalid"));
  EXPECT_EQ(client.loads.size(), 1u) << "the view stayed on its page";
  view.reset();
  dlclose(module);
  first.DestroyWindow();
}

TEST_F(HtmlDialogTest, PageAlertsGoThroughTheModalService) {
  CDHtmlDialog dlg(9950, 9950);
  ASSERT_TRUE(dlg.Create(9950, nullptr));
  ASSERT_TRUE(dlg.WaitForDocument(30000));
  // The next message box is answered with IDOK by the modal service instead of a person.
  Modal().ExpectMessageBox(IDOK);
  // shout returns only after its alert, so 'done' shows the alert was answered and the call went
  // on.
  EXPECT_EQ(dlg.CallScript(L"shout", {L"hello"}), CString(L"done"));
  const auto records = Modal().Records();
  // Exactly one modal: the alert, with the page's own text.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].kind, platform::ModalKind::MessageBox);
  EXPECT_EQ(records[0].text, CString(L"said: hello"));
  dlg.DestroyWindow();
}

// No WaitForDocument: the page is still loading, and both calls give the empty text.
TEST_F(HtmlDialogTest, CallsBeforeThePageHasLoadedGiveNothing) {
  CDHtmlDialog dlg(9950, 9950);
  ASSERT_TRUE(dlg.Create(9950, nullptr));
  EXPECT_EQ(dlg.CallScript(L"echo", {L"a"}), CString());
  EXPECT_EQ(dlg.GetElementValue(L"field"), CString());
  dlg.DestroyWindow();
}

TEST_F(HtmlDialogTest, ThePageCannotLeaveItsPlaceOrOpenAWindow) {
  CDHtmlDialog dlg(9950, 9950);
  ASSERT_TRUE(dlg.Create(9950, nullptr));
  ASSERT_TRUE(dlg.WaitForDocument(30000));
  // The address to compare against after each attempt.
  const QUrl home = dlg.GetView()->url();
  std::vector<CString> traced;
  const int sink = platform::AddTraceSink([&](const CString& text) { traced.push_back(text); });
  const struct {
    const char* name;
    const char* script;
  } cases[] = {
      {"a script sets the address", "location.href = 'http://127.0.0.1:9/away';"},
      {"a script opens another page in place", "window.open('http://127.0.0.1:9/away', '_self');"},
      {"a form goes elsewhere",
       "var f = document.createElement('form'); f.action = 'http://127.0.0.1:9/form'; f.method = 'get';"
       "document.body.appendChild(f); f.submit();"},
      {"a frame of another place", "var i = document.createElement('iframe'); i.src = 'data:text/html,x';"
                                   "document.body.appendChild(i);"},
  };
  for (const auto& c : cases) {
    // Cleared so a refusal traced for an earlier case cannot satisfy this one.
    traced.clear();
    // runJavaScript runs the script directly, without CallScript's check on function names.
    dlg.GetView()->page()->runJavaScript(QString::fromUtf8(c.script));
    // Each attempt must show up in the trace as a line containing 'refused'.
    EXPECT_TRUE(platform::PumpUntil(
        [&] {
          for (const CString& t : traced)
            if (t.Find(L"refused") >= 0) return true;
          return false;
        },
        30000))
        << c.name;
    // The view stays on its page, still counts as loaded, and its functions still answer.
    EXPECT_EQ(dlg.GetView()->url(), home) << c.name;
    EXPECT_TRUE(dlg.IsPageLoaded()) << c.name;
    EXPECT_EQ(dlg.CallScript(L"echo", {L"still here"}), CString(L"still here")) << c.name;
  }
  platform::RemoveTraceSink(sink);
  dlg.DestroyWindow();
}

// Grows the dialog and checks that the view takes all the new height and the full width, while the
// OK button keeps its distance from the bottom.
TEST_F(HtmlDialogTest, TheViewFollowsTheDialogsSizeAndKeepsTheButtonsBelow) {
  CDHtmlDialog dlg(9950, 9950);
  ASSERT_TRUE(dlg.Create(9950, nullptr));
  QWebEngineView* view = dlg.GetView();
  ASSERT_NE(view, nullptr);
  CWnd* ok = dlg.GetDlgItem(IDOK);
  ASSERT_NE(ok, nullptr);
  CRect before;
  CRect clientBefore;
  ok->GetWindowRect(&before);
  // GetWindowRect gives screen coordinates; converting keeps the comparison in the dialog's client
  // space.
  dlg.ScreenToClient(&before);
  dlg.GetClientRect(&clientBefore);
  const int viewHeight = view->height();
  EXPECT_GT(viewHeight, 0);
  CRect outer;
  dlg.GetWindowRect(&outer);
  // Grows the outer window by 100 by 80 without moving it or changing its stacking order.
  dlg.SetWindowPos(nullptr, 0, 0, outer.Width() + 100, outer.Height() + 80, SWP_NOMOVE | SWP_NOZORDER);
  // The new layout is applied through the event loop.
  platform::PumpPendingEvents();
  CRect after;
  CRect clientAfter;
  ok->GetWindowRect(&after);
  dlg.ScreenToClient(&after);
  dlg.GetClientRect(&clientAfter);
  // Measured on the client area, since the outer size includes the frame.
  const int grown = clientAfter.Height() - clientBefore.Height();
  EXPECT_GT(grown, 0);
  EXPECT_EQ(view->height(), viewHeight + grown);
  EXPECT_EQ(view->width(), clientAfter.Width());
  // The distance from the client bottom to the button's top is unchanged, so the button moved down
  // by the full growth.
  EXPECT_EQ(clientAfter.bottom - after.top, clientBefore.bottom - before.top) << "the buttons stay below the view";
  dlg.DestroyWindow();
}

TEST_F(HtmlDialogTest, ClicksOnBoundElementsRunTheirHandlersOnce) {
  CDHtmlDialog dlg(9950, 9950);
  int bound = 0;
  int inner = 0;
  int sentinel = 0;
  // Bound before Create: the bindings hold for the page when it loads.
  dlg.BindElementClick(L"bound", [&] { ++bound; });
  dlg.BindElementClick(L"inner", [&] { ++inner; });
  dlg.BindElementClick(L"", [&] { ADD_FAILURE() << "an empty id is never bound"; });
  ASSERT_TRUE(dlg.Create(9950, nullptr));
  ASSERT_TRUE(dlg.WaitForDocument(30000));
  // Bound after the page has loaded: the shown page reports it too.
  dlg.BindElementClick(L"sentinel", [&] { ++sentinel; });
  // A page script cannot make a report up without the dialog's marker.
  dlg.GetView()->page()->runJavaScript(QStringLiteral("console.log('\\u0001click bound ');"
                                                      "console.log(JSON.stringify('bound'));"));
  // Clicks on an element that has no binding, and on one with an empty id, must reach no handler.
  testsupport::ClickNewPageElement(dlg, "unbound", false);
  testsupport::ClickNewPageElement(dlg, "", false);
  testsupport::ClickNewPageElement(dlg, "bound", false);
  testsupport::ClickNewPageElement(dlg, "inner", true);
  // The sentinel is clicked last; once its handler has run and the queue is pumped, the counts
  // below are final.
  testsupport::ClickNewPageElement(dlg, "sentinel", false);
  ASSERT_TRUE(platform::PumpUntil([&] { return sentinel > 0; }, 30000)) << "the last click is reported";
  platform::PumpPendingEvents();
  // Exactly once: the console lines the script wrote above were not taken as a click on bound.
  EXPECT_EQ(bound, 1);
  EXPECT_EQ(inner, 1) << "a click inside the element counts";
  EXPECT_EQ(sentinel, 1);

  // Binding again replaces the handler.
  int replaced = 0;
  dlg.BindElementClick(L"bound", [&] { ++replaced; });
  // Clicked by script this time.
  dlg.GetView()->page()->runJavaScript(QStringLiteral("document.getElementById('bound').click();"));
  ASSERT_TRUE(platform::PumpUntil([&] { return replaced > 0; }, 30000));
  platform::PumpPendingEvents();
  // The first handler stays at 1, so the new one replaced it rather than adding to it.
  EXPECT_EQ(bound, 1);
  EXPECT_EQ(replaced, 1);
  dlg.DestroyWindow();
}

TEST_F(HtmlDialogTest, AnEngineThatCannotBeOpenedIsReportedAndTheDialogGoesOnWithoutItsPage) {
  struct Case {
    const char* name;
    CString module;
  };
  // A path in the temporary folder with no file behind it, and the test resource library, which
  // loads but is no engine module.
  const std::vector<Case> cases = {
      {"no module file", CString(m_dir.filePath("htmlengine.so"))},
      {"a library that is no engine module", CString::FromUtf8(TESTRESLIB_PATH)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before Create so this dialog uses it.
    platform::SetHtmlEngineModule(c.module);
    // Clears the previous case's record before expecting the one message box of this case.
    Modal().ClearRecords();
    Modal().ExpectMessageBox(IDOK);
    CompletionCountingDialog dlg;
    ASSERT_TRUE(dlg.Create(9950, nullptr));
    // Checked right after Create without pumping: the failed load is reported within Create, while
    // the message box comes later through the event loop.
    EXPECT_EQ(dlg.completions, 1) << "the page counts as failed to load";
    EXPECT_FALSE(dlg.lastOk);
    ASSERT_TRUE(platform::PumpUntil([&] { return !Modal().Records().empty(); }, 10000)) << "the dialog says so";
    const auto records = Modal().Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, platform::ModalKind::MessageBox);
    EXPECT_TRUE(records[0].text.Find(kNoEngineText) == 0) << records[0].text.ToUtf8();
    // The title is the template's caption.
    EXPECT_EQ(records[0].title, CString(L"Html"));
    EXPECT_EQ(dlg.GetView(), nullptr);
    EXPECT_FALSE(dlg.WaitForDocument(30000));
    EXPECT_FALSE(dlg.IsPageLoaded());
    EXPECT_EQ(dlg.CallScript(L"echo", {L"a"}), CString());
    EXPECT_EQ(dlg.GetElementValue(L"field"), CString());
    // With no page a binding must never fire.
    dlg.BindElementClick(L"bound", [] { ADD_FAILURE() << "no page, no clicks"; });
    // The dialog itself still works: it resizes and its button is there.
    CRect outer;
    dlg.GetWindowRect(&outer);
    dlg.SetWindowPos(nullptr, 0, 0, outer.Width() + 40, outer.Height() + 40, SWP_NOMOVE | SWP_NOZORDER);
    platform::PumpPendingEvents();
    EXPECT_NE(dlg.GetDlgItem(IDOK), nullptr);
    dlg.DestroyWindow();
  }

  // With the module there again the next dialog shows its page.
  platform::SetHtmlEngineModule(CString());
  Modal().ClearRecords();
  CompletionCountingDialog dlg;
  ASSERT_TRUE(dlg.Create(9950, nullptr));
  ASSERT_TRUE(dlg.WaitForDocument(30000));
  EXPECT_EQ(dlg.CallScript(L"echo", {L"a"}), CString(L"a"));
  // No message box this time.
  EXPECT_EQ(Modal().Records().size(), 0u);
  dlg.DestroyWindow();
}

TEST_F(HtmlDialogTest, ADialogThatEndsAroundTheMissingEnginesMessageIsLeftAlone) {
  // A module path with nothing behind it, so every dialog here fails to open the engine and raises
  // the message.
  platform::SetHtmlEngineModule(CString(m_dir.filePath("htmlengine.so")));
  struct Case {
    const char* name;
    bool endsBeforeTheMessage;
  };
  for (const Case& c : {Case{"ends inside the message box", false}, Case{"ends before the message", true}}) {
    SCOPED_TRACE(c.name);
    Modal().ClearRecords();
    auto dlg = std::make_unique<CompletionCountingDialog>();
    int shown = 0;
    // No message box is expected, so the message lands here. The handler counts it and destroys
    // the dialog while the box is showing.
    Modal().SetUnexpectedHandler([&](const platform::ModalRecord&) {
      ++shown;
      dlg.reset();
    });
    ASSERT_TRUE(dlg->Create(9950, nullptr));
    // Destroyed before any event is pumped, so the message still waiting for it must never show.
    if (c.endsBeforeTheMessage) dlg.reset();
    if (c.endsBeforeTheMessage)
      platform::PumpPendingEvents();
    else
      EXPECT_TRUE(platform::PumpUntil([&] { return shown > 0; }, 10000));
    // shown is 0 when the dialog ended first and 1 when it ended inside the box; either way the
    // dialog is gone.
    EXPECT_EQ(shown, c.endsBeforeTheMessage ? 0 : 1);
    EXPECT_EQ(dlg, nullptr);
    // Pumps once more so anything still queued for the destroyed dialog runs while the case is
    // active.
    platform::PumpPendingEvents();
  }
}

}  // namespace
