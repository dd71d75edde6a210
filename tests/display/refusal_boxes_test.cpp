// On a real X display, with the user's own pointer and keys (XTest), in each interface language: a
// value a writer refuses is said in a box on screen. Per writer (a settings page's SEND, the
// geofence detail's NEXT, the zone detail's OK of the $-command set) the user types a value that
// would split the device's line into the field, clicks the button, and a real box appears whose
// message names the field by the caption the window shows beside it; Return closes the box, and the
// focus is back on the control the user was on, drawn there. One program start per language.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

#include "devsim/geofencedevice.h"
#include "devsim/polygondevice.h"
#include "gui/dlg/dictionary.h"
#include "gui/dlg/geodetaildlg.h"
#include "gui/dlg/geofencedlg.h"
#include "gui/dlg/polydetaildlg.h"
#include "gui/dlg/settingdlg.h"
#include "platform/accessibility.h"
#include "platform/controls.h"
#include "platform/modal.h"
#include "platform/pumpwait.h"
#include "resources/pageresource.h"
#include "resources/settingresource.h"
#include "key_typer.h"
#include "list_pages.h"
#include "screen_util.h"
#include "shown_window_fixture.h"

namespace refusal_boxes_test {

constexpr DWORD kTimeoutMs = 20000;

struct Language {
  const char* name;
  DWORD id;
  // The captions the window shows beside the fields typed into: the settings page's APN, the
  // geofence detail's Speed, the zone detail's Name.
  const wchar_t* apn;
  const wchar_t* speed;
  const wchar_t* label;
  // The frame of every refusal in that language: how it names the field, what it says came of it.
  const char* valueOf;
  const char* nothingSent;
  const wchar_t* comport;  // the port list's label
};
const Language kLanguages[] = {
    {"English", 9, L"APN", L"Speed", L"Name", "The value of", "nothing was sent.", L"Comport : "},
    {"Portuguese", brelvano::kLanguagePortuguese, L"Ponto de acesso", L"Velocidade", L"Nome", "O valor de",
     "nada foi enviado.", L"Porta COM : "},
};
// The Portuguese user's dictionary of the definitions' words.
constexpr char kPortugueseWords[] = "APN=Ponto de acesso\nSpeed=Velocidade\nName=Nome\nSEND=Enviar\n";

// What the box said and which control had the focus when it came up, read while the box waits; it
// is answered with Return through the user's keyboard.
class BoxWatch {
 public:
  BoxWatch(displaytest::XInput& input, const QWidget* owner) : m_typer(input, owner, std::string(), XK_Return) {
    // The box takes the keyboard before Return can be typed into it: it is read then.
    m_connection = QObject::connect(qApp, &QApplication::focusChanged, [this](QWidget* old, QWidget* now) {
      auto* box = now != nullptr ? qobject_cast<QMessageBox*>(now->window()) : nullptr;
      if (box == nullptr || seen) return;
      seen = true;
      // As a screen reader reads it: the alert's text.
      if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box)) text = a->text(QAccessible::Description);
      focusBefore = old;
    });
  }
  ~BoxWatch() { QObject::disconnect(m_connection); }
  bool Typed() const { return m_typer.typed; }
  bool ClosedByForce() const { return m_typer.closedByForce; }
  bool seen = false;
  QString text;
  QPointer<QWidget> focusBefore;

 private:
  displaytest::KeyTyper m_typer;
  QMetaObject::Connection m_connection;
};

class RefusalBoxOnScreen : public displaytest::ShownWindowFixture, public ::testing::WithParamInterface<Language> {
 protected:
  void SetUp() override {
    ShownWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    if (GetParam().id == brelvano::kLanguagePortuguese) m_folder.Write("Document/POR_LANG.txt", kPortugueseWords);
    ReopenIn(GetParam().id, kTimeoutMs);
    // The boxes are the real ones, on screen.
    platform::ModalService::Instance().UninstallScript();
  }
  void TearDown() override {
    platform::ModalService::Instance().InstallScript();
    ShownWindowFixture::TearDown();
  }
  static bool Pump(const std::function<bool()>& cond, DWORD ms = kTimeoutMs) { return platform::PumpUntil(cond, ms); }
  static QWidget* Focus() { return QApplication::focusWidget(); }

  // The edit control of a window (its children's children too) that the window shows beside that
  // caption; null when there is none.
  static CWnd* FieldCaptioned(CWnd* window, const CString& caption) {
    for (CWnd* child = window->GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) {
      if (dynamic_cast<CEdit*>(child) != nullptr && child->IsWindowVisible() &&
          platform::AccessibleLabelOf(child) == caption)
        return child;
      if (CWnd* inner = FieldCaptioned(child, caption)) return inner;
    }
    return nullptr;
  }
  void ClickOn(QWidget* w) {
    input.MoveTo(displaytest::CentreOf(w));
    platform::PumpPendingEvents();
    input.Click(1);
  }

  // The user types text into the field shown beside caption in window, clicks the button with the
  // pointer, reads the box, closes it with Return and finds the focus back where it was, drawn.
  void RefuseInto(CWnd* window, const CString& caption, int button) {
    CWnd* field = FieldCaptioned(window, caption);
    ASSERT_NE(field, nullptr) << "a field is shown beside \"" << caption.ToUtf8() << "\"";
    QWidget* edit = field->GetWidget();
    ClickOn(edit);
    ASSERT_TRUE(Pump([&] { return Focus() == edit; })) << "the click puts the focus into the field";
    ASSERT_TRUE(input.KeyWith(XK_Control_L, XK_a));
    for (char c : std::string("a;b")) ASSERT_TRUE(input.Key(static_cast<uint32_t>(c)));
    ASSERT_TRUE(Pump([&] { return field->GetWindowText() == L"a;b"; })) << field->GetWindowText().ToUtf8();

    CWnd* pressed = window->GetDlgItem(button);
    ASSERT_NE(pressed, nullptr);
    QWidget* target = pressed->GetWidget();
    // The button as the screen shows it without the focus.
    const QImage without = displaytest::SteadyScreenUnder(target, [] { platform::PumpPendingEvents(); }, kTimeoutMs);
    ASSERT_FALSE(without.isNull()) << "the screen under the button stands still";

    const HWND windowHandle = window->GetSafeHwnd();
    BoxWatch watch(input, window->GetWidget()->window());
    ClickOn(target);
    ASSERT_TRUE(Pump([&] { return watch.seen && watch.Typed() && QApplication::activeModalWidget() == nullptr; }))
        << "a box comes up and Return closes it";
    EXPECT_FALSE(watch.ClosedByForce()) << "Return closed the box";
    // The whole message in the window's language: the field as shown, the frame and the outcome.
    EXPECT_TRUE(watch.text.startsWith(QString::fromUtf8(GetParam().valueOf) + QStringLiteral(" \"%1\" ").arg(caption.q())))
        << "the box names the field as shown: " << watch.text.toStdString();
    EXPECT_TRUE(watch.text.endsWith(QString::fromUtf8(GetParam().nothingSent))) << watch.text.toStdString();
    ASSERT_TRUE(::IsWindow(windowHandle)) << "the window the user worked in is still there";
    ASSERT_FALSE(watch.focusBefore.isNull()) << "a control had the focus when the box came up";
    EXPECT_TRUE(Pump([&] { return Focus() == watch.focusBefore; }))
        << "the focus is back where the user was, not on "
        << (Focus() != nullptr ? Focus()->metaObject()->className() : "nothing") << " of window "
        << (QApplication::activeWindow() != nullptr ? QApplication::activeWindow()->metaObject()->className() : "none");
    EXPECT_EQ(watch.focusBefore.data(), target) << "the click put the focus on the button";
    EXPECT_TRUE(Pump([&] { return displaytest::DifferingShare(displaytest::ScreenUnder(target), without) > 0; }, 3000))
        << "the screen shows the focus on the button";
    EXPECT_EQ(field->GetWindowText(), CString(L"a;b")) << "the refused value stays for the user to mend";
  }

  devsim::GeofenceDevice geo{sim};
  devsim::PolygonDevice poly{sim};
};

TEST_P(RefusalBoxOnScreen, EachWriterSaysItsRefusalOnScreenAndGivesTheFocusBack) {
  const Language& language = GetParam();
  EXPECT_EQ(dlg->m_staticComPort.GetWindowText(), CString(language.comport)) << "the window's own label";
  ConnectServing(displaytest::kListPagesDefinition);
  ASSERT_TRUE(Pump([&] { return PagesReady() && !dlg->m_bBusy; })) << "the definition's pages are there";
  sim.ClearReceived();
  {
    SCOPED_TRACE("the settings page's SEND");
    ASSERT_TRUE(ClickTabOfType(1, kTimeoutMs));
    ASSERT_TRUE(Pump([&] { return !dlg->m_bBusy; }));
    RefuseInto(dlg->m_pSettingDlg, language.apn, IDC_SETTING_SEND);
  }
  {
    SCOPED_TRACE("the geofence detail's NEXT");
    CGeoDetailDlg* detail = OpenGeofenceDetail(kTimeoutMs);
    ASSERT_NE(detail, nullptr);
    RefuseInto(detail, language.speed, IDC_DETAIL_NEXT);
    ASSERT_TRUE(CloseDialog(detail, kTimeoutMs)) << "the detail closes";
  }
  {
    SCOPED_TRACE("the zone detail's OK");
    CPolyDetailDlg* detail = OpenZoneDetail(kTimeoutMs);
    ASSERT_NE(detail, nullptr);
    RefuseInto(detail, language.label, IDOK);
    ASSERT_TRUE(CloseDialog(detail, kTimeoutMs)) << "the detail closes";
  }
  // Nothing of a refused value reached the device.
  for (const std::string& line : sim.ReceivedLines()) EXPECT_EQ(line.find("a;b"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Languages, RefusalBoxOnScreen, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });

}  // namespace refusal_boxes_test
