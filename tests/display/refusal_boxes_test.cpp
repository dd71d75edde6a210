// On a real X display, with the user's own pointer and keys (XTest), in each interface language: a
// value a writer refuses is said on screen. Per writer (a settings page's SEND in either command
// set, the geofence detail's NEXT, the zone detail's OK, the zone page's SEND of its service values,
// the Change of an XML or a text profile, the SAVE of a definition opened from a file) the user types
// a value that would split the device's line into the field (or chooses a profile that holds one)
// and clicks the button: a real box appears whose message names the field by the caption the window
// shows beside it, and Return closes it (SAVE says it in the log, in view); the focus is back on the
// control the user was on, drawn there. The BLE detail's OK says so of a value to mend in the same
// way. One program start per language and command set.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <string>

#include "devsim/geofencedevice.h"
#include "devsim/numbereddevice.h"
#include "devsim/polygondevice.h"
#include "gui/dlg/bledetaildlg.h"
#include "gui/dlg/bledlg.h"
#include "gui/dlg/dictionary.h"
#include "gui/dlg/geodetaildlg.h"
#include "gui/dlg/geofencedlg.h"
#include "gui/dlg/polydetaildlg.h"
#include "gui/dlg/settingdlg.h"
#include "platform/accessibility.h"
#include "platform/controls.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "platform/pumpwait.h"
#include "resources/pageresource.h"
#include "resources/programresources.h"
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
  // geofence detail's Speed, the zone detail's Name, the zone page's service value Interval.
  const wchar_t* apn;
  const wchar_t* speed;
  const wchar_t* label;
  const wchar_t* interval;
  // The frame of every refusal in that language: how it names the field, what it says came of it.
  const char* valueOf;
  const char* nothingSent;
  const char* nothingSaved;
  const wchar_t* comport;  // the port list's label
  // The BLE detail's Key and its boxes: a choice of its list left unmade (Range), a hexadecimal
  // text longer than its field (Key, "123" typed).
  const wchar_t* key;
  const char* chooseRange;
  const char* keyTooLong;
};
const Language kLanguages[] = {
    {"English", 9, L"APN", L"Speed", L"Name", L"Interval", "The value of", "nothing was sent.", "nothing was saved.",
     L"Comport : ", L"Key", "Choose a value for Range.", "Key: the hexadecimal text 123 is longer than its 2 digits."},
    {"Portuguese", brelvano::kLanguagePortuguese, L"Ponto de acesso", L"Velocidade", L"Nome", L"Intervalo", "O valor de",
     "nada foi enviado.", "nada foi salvo.", L"Porta COM : ", L"Chave", "Escolha um valor para Alcance.",
     "Chave: o texto hexadecimal 123 é mais longo que os seus 2 dígitos."},
};
// The Portuguese user's dictionary of the definitions' words.
constexpr char kPortugueseWords[] =
    "APN=Ponto de acesso\nSpeed=Velocidade\nName=Nome\nInterval=Intervalo\nRange=Alcance\nKey=Chave\nSEND=Enviar\n";

// The list pages with a service value on the zone page, and a hexadecimal Key and a choice of
// Range that no option holds yet on the BLE page.
std::string SetDefinition() {
  std::string xml = displaytest::kListPagesDefinition;
  xml.insert(xml.find("<subgrp id=\"1\" hdr=\"PLA\""),
             "<subgrp id=\"0\" hdr=\"PLS\" title=\"Service\">" ZONETEST_POLYGON_SERVICE_ITEM
             "<item id=\"1\" fid=\"Interval\" type=\"edit\" curr=\"30\"/></subgrp>");
  const size_t tags = xml.find("hdr=\"BLE\"");
  xml.insert(xml.find("</grp>", tags),
             "<item fid=\"Key\" type=\"edit_hex\" curr=\"\"/>"
             "<item fid=\"Range\" type=\"combo\" num=\"2\" curr=\"None\"><ele>Near</ele><ele>Far</ele></item>");
  return xml;
}

// A numbered-parameter tracker's General page (code 05) of one text, APN.
constexpr char kNumberedDefinition[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<BRELVANO S=\"VR600\" I=\"UNIT1\" P=\"0000\" V=\"7\" D=\";\" R=\"RR\" cmd=\"$%s;%s\" res=\"$PVR;%s\">\n"
    "  <grp id=\"1\" tab_id=\"5\" title=\"General\" hdr=\"GEN\">\n"
    "    <item fid=\"APN\" type=\"edit\" ID=\"1\"/>\n"
    "  </grp>\n"
    "</BRELVANO>\n";

// What the user typed, or what a profile holds, that no writer may send: a text that splits the
// device's line, a letter the device's character set cannot carry.
constexpr char kSplitting[] = "a;b";
constexpr char kUncarried[] = "S\xC3\xA3o";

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

// Where a writer says its refusal: in a box, or in the communication log.
enum class Said { kBox, kLog };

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

  // The user types a text that would split the device's line into the field shown beside caption
  // in window, clicks the button with the pointer and meets the refusal (PressAndMeetRefusal); the
  // refused value stays for the user to mend.
  void RefuseInto(CWnd* window, const CString& caption, int button, Said said = Said::kBox,
                  const char* outcome = nullptr) {
    CWnd* field = FieldCaptioned(window, caption);
    ASSERT_NE(field, nullptr) << "a field is shown beside \"" << caption.ToUtf8() << "\"";
    QWidget* edit = field->GetWidget();
    ClickOn(edit);
    ASSERT_TRUE(Pump([&] { return Focus() == edit; })) << "the click puts the focus into the field";
    ASSERT_TRUE(input.KeyWith(XK_Control_L, XK_a));
    for (char c : std::string(kSplitting)) ASSERT_TRUE(input.Key(static_cast<uint32_t>(c)));
    ASSERT_TRUE(Pump([&] { return field->GetWindowText() == CString::FromUtf8(kSplitting); }))
        << field->GetWindowText().ToUtf8();
    PressAndMeetRefusal(window, button, caption, said, outcome);
    EXPECT_EQ(field->GetWindowText(), CString::FromUtf8(kSplitting)) << "the refused value stays for the user to mend";
  }

  // The user clicks the button of window with the pointer. A box comes up (Said::kBox) that is read
  // and closed with Return, or the log says it in a line that holds logged, in view (Said::kLog):
  // text is what it says. The focus is back on the button, and the screen shows it there.
  void PressAndRead(CWnd* window, int button, Said said, const CString& logged, QString* text) {
    CWnd* pressed = window->GetDlgItem(button);
    ASSERT_NE(pressed, nullptr);
    QWidget* target = pressed->GetWidget();
    ASSERT_TRUE(Pump([&] { return target->isVisible() && target->isEnabled(); })) << "the button takes clicks";
    // The button as the screen shows it without the focus.
    const QImage without = displaytest::SteadyScreenUnder(target, [] { platform::PumpPendingEvents(); }, kTimeoutMs);
    ASSERT_FALSE(without.isNull()) << "the screen under the button stands still";

    const HWND windowHandle = window->GetSafeHwnd();
    QPointer<QWidget> focusBefore;
    if (said == Said::kBox) {
      BoxWatch watch(input, window->GetWidget()->window());
      ClickOn(target);
      ASSERT_TRUE(Pump([&] { return watch.seen && watch.Typed() && QApplication::activeModalWidget() == nullptr; }))
          << "a box comes up and Return closes it";
      EXPECT_FALSE(watch.ClosedByForce()) << "Return closed the box";
      *text = watch.text;
      focusBefore = watch.focusBefore;
    } else {
      dlg->m_listLog.ResetContent();
      ClickOn(target);
      int row = -1;
      ASSERT_TRUE(Pump([&] {
        for (int i = 0; i < dlg->m_listLog.GetCount() && row < 0; ++i)
          if (dlg->m_listLog.GetText(i).Find(logged) >= 0) row = i;
        return row >= 0;
      })) << "the log says it";
      *text = dlg->m_listLog.GetText(row).q();
      CRect rowRect;
      CRect client;
      ASSERT_NE(dlg->m_listLog.GetItemRect(row, &rowRect), LB_ERR);
      dlg->m_listLog.GetClientRect(&client);
      EXPECT_TRUE(rowRect.top >= client.top && rowRect.bottom <= client.bottom) << "the line is in the log's view";
      EXPECT_TRUE(displaytest::ScreenShows(dlg->m_listLog.GetWidget(), [] { platform::PumpPendingEvents(); }, kTimeoutMs))
          << "the screen shows the log with the line";
      focusBefore = target;
    }
    ASSERT_TRUE(::IsWindow(windowHandle)) << "the window the user worked in is still there";
    ASSERT_FALSE(focusBefore.isNull()) << "a control had the focus when the refusal was said";
    EXPECT_TRUE(Pump([&] { return Focus() == focusBefore; }))
        << "the focus is back where the user was, not on "
        << (Focus() != nullptr ? Focus()->metaObject()->className() : "nothing") << " of window "
        << (QApplication::activeWindow() != nullptr ? QApplication::activeWindow()->metaObject()->className() : "none");
    EXPECT_EQ(focusBefore.data(), target) << "the click put the focus on the button";
    EXPECT_TRUE(Pump([&] { return displaytest::DifferingShare(displaytest::ScreenUnder(target), without) > 0; }, 3000))
        << "the screen shows the focus on the button";
  }

  // PressAndRead of a value refused by name: the whole message in the window's language names the
  // field by its caption and ends with the outcome (by default "nothing was sent.").
  void PressAndMeetRefusal(CWnd* window, int button, const CString& caption, Said said, const char* outcome = nullptr) {
    QString text;
    ASSERT_NO_FATAL_FAILURE(PressAndRead(window, button, said, caption, &text));
    // A log line starts with its time: the message is what follows it.
    const QString frame = QString::fromUtf8(GetParam().valueOf);
    if (said == Said::kLog) text = text.mid(std::max(0, static_cast<int>(text.indexOf(frame))));
    EXPECT_TRUE(text.startsWith(frame + QStringLiteral(" \"%1\" ").arg(caption.q())))
        << "the refusal names the field as shown: " << text.toStdString();
    EXPECT_TRUE(text.endsWith(QString::fromUtf8(outcome != nullptr ? outcome : GetParam().nothingSent)))
        << text.toStdString();
  }

  // The Profile page shown with the user's pointer, the profile file chosen (as its Load does), and
  // Change clicked: its refusal names the field shown as caption.
  void ChangeProfile(const char* name, const std::string& text, const CString& caption) {
    ASSERT_TRUE(ClickTabWithHeader(L"PRF", kTimeoutMs));
    ASSERT_TRUE(Pump([&] { return dlg->m_bProfilePage == TRUE && !dlg->m_bBusy; })) << "the Profile page is shown";
    m_folder.Write(name, text);
    dlg->m_pSettingDlg->SetProfilePath(m_folder.CPath(name));
    PressAndMeetRefusal(dlg->m_pSettingDlg, IDC_SETTING_CHANGE_PROFILE, caption, Said::kBox);
  }

  // Nothing of a refused value reached the device.
  void ExpectNothingRefusedSent() {
    for (const std::string& line : sim.ReceivedLines()) {
      EXPECT_EQ(line.find(kSplitting), std::string::npos) << line;
      EXPECT_EQ(line.find(kUncarried), std::string::npos) << line;
    }
  }

  devsim::GeofenceDevice geo{sim};
  devsim::PolygonDevice poly{sim};
};

TEST_P(RefusalBoxOnScreen, EachWriterSaysItsRefusalOnScreenAndGivesTheFocusBack) {
  const Language& language = GetParam();
  EXPECT_EQ(dlg->m_staticComPort.GetWindowText(), CString(language.comport)) << "the window's own label";
  const std::string definition = SetDefinition();
  ConnectServing(definition.c_str());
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
  {
    SCOPED_TRACE("the zone page's SEND of its service values");
    ASSERT_TRUE(Pump([&] { return dlg->m_session.ZoneListDone() && !dlg->m_bBusy; }));
    RefuseInto(dlg->m_pSettingDlg, language.interval, IDC_SETTING_SEND);
  }
  {
    SCOPED_TRACE("the XML profile's Change");
    ChangeProfile("refused.xml",
                  "<profile buyer=\"" + dlg->m_deviceInfo.strBuyer.ToUtf8() + "\"><grp hdr=\"GEN\"><ele>" + kUncarried +
                      "</ele><ele>0</ele></grp></profile>",
                  language.apn);
  }
  ExpectNothingRefusedSent();
}

// The numbered-parameter set: a page's SEND and a text profile's Change with a device, then the SAVE
// of the same definition opened from a file.
class NumberedRefusalOnScreen : public RefusalBoxOnScreen {
 protected:
  devsim::NumberedDevice numbered{sim};
};

TEST_P(NumberedRefusalOnScreen, EachWriterSaysItsRefusalOnScreenAndGivesTheFocusBack) {
  const Language& language = GetParam();
  numbered.SetValue(5, 1, "web");
  UseNumberedDefinition(tracker, kNumberedDefinition);
  // The folder holds no assignment table: its box is answered while the walk reads the device.
  platform::ModalService::Instance().InstallScript();
  TolerateMissingAssignCsv();
  Connect();
  ASSERT_TRUE(Pump([&] { return dlg->m_session.ReadAllDone() && PagesReady() && !dlg->m_bBusy; }))
      << "the walk has read the device";
  platform::ModalService::Instance().UninstallScript();
  sim.ClearReceived();
  {
    SCOPED_TRACE("the numbered page's SEND");
    ASSERT_TRUE(ClickTabOfType(1, kTimeoutMs));
    ASSERT_TRUE(Pump([&] { return !dlg->m_bBusy; }));
    RefuseInto(dlg->m_pSettingDlg, language.apn, IDC_SETTING_SEND);
  }
  {
    SCOPED_TRACE("the text profile's Change");
    ChangeProfile("refused.profile", std::string("MODEL=VR600\r\nVERSION=7\r\nGEN,PRG;;05;01#") + kUncarried + "\r\n",
                  language.apn);
  }
  ExpectNothingRefusedSent();
  {
    SCOPED_TRACE("the SAVE of a definition opened from a file");
    ClickButton(dlg, IDC_BTN_DISCONNECT);
    ASSERT_TRUE(Pump([&] { return !dlg->m_bPortOpen && !dlg->m_bBusy; })) << "the session ends";
    m_folder.Write("Screen_UP_Param.xml", kNumberedDefinition);
    // The file is chosen as the file dialog would give it; the refusal is the real window's.
    platform::ModalService::Instance().InstallScript();
    TolerateMissingAssignCsv();
    platform::ModalService::Instance().ExpectFileDialog(m_folder.CPath("Screen_UP_Param.xml"));
    ClickButton(dlg, IDC_BTN_OPEN);
    platform::ModalService::Instance().UninstallScript();
    ASSERT_TRUE(Pump([&] { return g_bFileMode && PagesReady(); })) << "the definition's pages are there";
    ASSERT_TRUE(ClickTabOfType(1, kTimeoutMs));
    RefuseInto(dlg->m_pSettingDlg, language.apn, IDC_SETTING_SEND, Said::kLog, language.nothingSaved);
  }
}

// The BLE detail's OK: a hexadecimal text longer than its field, then a choice left unmade, each
// said in a box that names the field as shown; the dialog stays open for the user to mend it.
class BleDetailRefusalOnScreen : public RefusalBoxOnScreen {};

TEST_P(BleDetailRefusalOnScreen, OkSaysWhatToMendOnScreenAndGivesTheFocusBack) {
  const Language& language = GetParam();
  const std::string definition = SetDefinition();
  ConnectServing(definition.c_str());
  ASSERT_TRUE(Pump([&] { return PagesReady() && !dlg->m_bBusy; })) << "the definition's pages are there";
  ASSERT_TRUE(ClickTabOfType(TAB_TYPE_BLE, kTimeoutMs));
  ASSERT_TRUE(Pump([&] { return !dlg->m_bBusy && dlg->m_tabPages.IsWindowEnabled(); }));
  CBleDialog* page = dlg->m_pBleDlg;
  ASSERT_NE(page, nullptr);
  CBleDetailDlg* detail =
      OpenDialogFrom<CBleDetailDlg>(page, IDC_BLE_ADD, [page] { return page->DetailDialog(); }, kTimeoutMs);
  ASSERT_NE(detail, nullptr);
  sim.ClearReceived();
  struct Row {
    const char* name;
    const char* key;      // typed into Key
    const char* message;  // the box
  } rows[] = {
      {"a hexadecimal text longer than its field", "123", language.keyTooLong},
      {"a choice left unmade", "12", language.chooseRange},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CWnd* key = FieldCaptioned(detail, language.key);
    ASSERT_NE(key, nullptr) << "Key is shown";
    ClickOn(key->GetWidget());
    ASSERT_TRUE(Pump([&] { return Focus() == key->GetWidget(); })) << "the click puts the focus into Key";
    ASSERT_TRUE(input.KeyWith(XK_Control_L, XK_a));
    for (char c : std::string(row.key)) ASSERT_TRUE(input.Key(static_cast<uint32_t>(c)));
    ASSERT_TRUE(Pump([&] { return key->GetWindowText() == CString::FromUtf8(row.key); })) << key->GetWindowText().ToUtf8();
    QString text;
    ASSERT_NO_FATAL_FAILURE(PressAndRead(detail, IDC_BLE_DETAIL_OK, Said::kBox, CString(), &text));
    EXPECT_EQ(text, QString::fromUtf8(row.message));
    EXPECT_TRUE(detail->IsWindowVisible()) << "the detail stays open";
  }
  EXPECT_TRUE(sim.ReceivedLines().empty()) << "nothing was sent";
  ClickButton(detail, IDC_BLE_DETAIL_CANCEL);
  ASSERT_TRUE(Pump([&] { return !detail->IsWindowVisible() && dlg->m_tabPages.IsWindowEnabled(); }));
}

INSTANTIATE_TEST_SUITE_P(Languages, RefusalBoxOnScreen, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Languages, NumberedRefusalOnScreen, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Languages, BleDetailRefusalOnScreen, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });

}  // namespace refusal_boxes_test
