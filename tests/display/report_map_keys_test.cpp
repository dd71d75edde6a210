// On a real X display, with the user's own keys (XTest), in each interface language: the report bit
// map of a numbered-parameter tracker that sends its definition as JSON (an "edit+button" parameter:
// its value edit and its SET button). From the field before it, Tab reaches the map's edit and then
// its button, and the screen shows the focus on each; a screen reader names both in the window's
// language. Space on the button opens the Report Map dialog, named, with the keyboard, its reports
// named in the window's language; Esc closes it and the focus is back on the button, drawn. One
// program start per language.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QWidget>

#include <functional>
#include <string>

#include "devsim/numbereddevice.h"
#include "gui/dlg/dictionary.h"
#include "gui/dlg/reportdlg.h"
#include "gui/dlg/settingdlg.h"
#include "platform/pumpwait.h"
#include "screen_util.h"
#include "shown_window_fixture.h"

namespace report_map_keys_test {

constexpr DWORD kTimeoutMs = 20000;

struct Language {
  const char* name;
  DWORD id;
  // What a screen reader calls the map's edit (its caption), its button, and the first report.
  const char* map;
  const char* button;
  const char* firstReport;
};
const Language kLanguages[] = {
    {"English", 9, "Reports", "SET", "Ignition"},
    {"Portuguese", brelvano::kLanguagePortuguese, "Relatórios", "Definir", "Ignição"},
};
// The Portuguese user's dictionary of the definition's words.
constexpr char kPortugueseWords[] =
    "Interval=Intervalo\nReports=Relat\xC3\xB3rios\nSET=Definir\nIgnition=Igni\xC3\xA7\xC3\xA3o\nPower=Energia\n"
    "Alarm=Alarme\nTow=Reboque\n";

// The definition the tracker sends as JSON: General (code 05) with a number of minutes, Interval,
// and a report map of four reports, Reports.
constexpr char kJsonDefinition[] =
    "{\"brelvano\":[{\"info\":[{\"S\":\"VR600\",\"I\":\"123456789012345\",\"D\":\";\",\"cmd\":\"$%s;%s\","
    "\"res\":\"$PVR;%s\"}]},"
    "{\"General\":[{\"info\":[{\"id\":\"1\",\"tab_id\":\"5\",\"hdr\":\"GEN\"}]},"
    "{\"Interval\":[{\"ID\":\"1\",\"type\":\"edit\",\"max\":\"8\"}]},"
    "{\"Reports\":[{\"ID\":\"2\",\"type\":\"edit+button\",\"max\":\"4\",\"num\":\"4\",\"assign_no\":\"30\",\"value\":\"0009\"},"
    "{\"AssignList\":[{\"0\":\"Ignition;check box\",\"1\":\"Power;check box\",\"2\":\"Alarm;check box\","
    "\"3\":\"Tow;check box\"}]}]}]}]}";

class ReportMapKeysOnScreen : public displaytest::ShownWindowFixture, public ::testing::WithParamInterface<Language> {
 protected:
  void SetUp() override {
    ShownWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    if (GetParam().id == brelvano::kLanguagePortuguese) m_folder.Write("Document/POR_LANG.txt", kPortugueseWords);
    ReopenIn(GetParam().id, kTimeoutMs);
  }
  static bool Pump(const std::function<bool()>& cond, DWORD ms = kTimeoutMs) { return platform::PumpUntil(cond, ms); }
  static void PumpEvents() { platform::PumpPendingEvents(); }
  static QWidget* Focus() { return QApplication::focusWidget(); }
  std::string LogText() const {
    std::string text;
    for (int i = 0; i < dlg->m_listLog.GetCount(); ++i) text += "\n" + dlg->m_listLog.GetText(i).ToUtf8();
    return text;
  }
  static QString NameOf(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a != nullptr ? a->text(QAccessible::Name) : QString();
  }
  // The user presses the key: the focus goes to next, and the screen under it changes (the focus
  // is drawn there).
  void KeyShowsFocusOn(uint32_t key, QWidget* next, const char* what) {
    const QImage before = displaytest::SteadyScreenUnder(next, PumpEvents, kTimeoutMs);
    ASSERT_FALSE(before.isNull()) << what << ": the screen stands still";
    ASSERT_TRUE(input.Key(key));
    EXPECT_TRUE(Pump([&] { return Focus() == next; }))
        << what << " takes the focus, not " << (Focus() != nullptr ? Focus()->metaObject()->className() : "nothing");
    EXPECT_TRUE(Pump([&] { return displaytest::DifferingShare(displaytest::ScreenUnder(next), before) > 0; }, 3000))
        << "the screen shows the focus on " << what;
  }

  devsim::NumberedDevice numbered{sim};
};

TEST_P(ReportMapKeysOnScreen, TheKeyboardReachesTheMapAndItsButtonAndAScreenReaderNamesThem) {
  const Language& language = GetParam();
  devsim::TrackerIdentity id;
  id.model = "VR600";
  id.version = "2.1";
  id.json = 1;
  tracker.SetIdentity(id);
  tracker.SetUpProtocol(true);
  server.ServeJson("1,ID,Identifier", kJsonDefinition, 2);
  Connect();
  ASSERT_TRUE(Pump([&] { return PagesReady() && !dlg->m_bBusy && !dlg->m_session.JsonDownloading() && dlg->m_nGroupReadTimer == 0; }))
      << "the definition has come as JSON: " << LogText();
  ASSERT_TRUE(ClickTabOfType(1, kTimeoutMs));
  ASSERT_TRUE(Pump([&] { return !dlg->m_bBusy; }));

  // The map and the field before it, as the page shows them.
  PARAM_INFO* interval = nullptr;
  PARAM_INFO* map = nullptr;
  CPtrList* list = dlg->TabParamList(dlg->m_nCurTab);
  for (POSITION pos = list != nullptr ? list->GetHeadPosition() : nullptr; pos != nullptr;) {
    auto* p = static_cast<PARAM_INFO*>(list->GetNext(pos));
    if (p->nCtrlType == CTRL_EDIT) interval = p;
    if (p->nCtrlType == CTRL_EDIT_BUTTON) map = p;
  }
  ASSERT_NE(interval, nullptr);
  ASSERT_NE(map, nullptr);
  ASSERT_NE(map->pValueWnd, nullptr);
  ASSERT_NE(map->pExtraWnd, nullptr) << "the map has its button";
  QWidget* edit = map->pValueWnd->GetWidget();
  QWidget* button = map->pExtraWnd->GetWidget();
  EXPECT_EQ(map->pValueWnd->GetWindowText(), CString(L"0009")) << "the map shows its value";

  // A screen reader names the map by its caption and the button by its face, in the window's language.
  EXPECT_EQ(NameOf(edit), QString::fromUtf8(language.map));
  EXPECT_EQ(NameOf(button), QString::fromUtf8(language.button));
  EXPECT_EQ(map->pExtraWnd->GetWindowText().q(), QString::fromUtf8(language.button)) << "the button's face";

  // The user's pointer in the field before the map, then Tab, Tab.
  input.MoveTo(displaytest::CentreOf(interval->pValueWnd->GetWidget()));
  PumpEvents();
  input.Click(1);
  ASSERT_TRUE(Pump([&] { return Focus() == interval->pValueWnd->GetWidget(); })) << "the click puts the focus there";
  ASSERT_NO_FATAL_FAILURE(KeyShowsFocusOn(XK_Tab, edit, "the map's edit"));
  ASSERT_NO_FATAL_FAILURE(KeyShowsFocusOn(XK_Tab, button, "the map's button"));

  // Space on the button opens the Report Map, whose first report has the keyboard.
  ASSERT_TRUE(input.Key(XK_space));
  ASSERT_TRUE(Pump([&] { return dlg->m_pReportDlg != nullptr && dlg->m_pReportDlg->IsWindowVisible(); }))
      << "the button opens the Report Map";
  QWidget* report = dlg->m_pReportDlg->GetWidget();
  EXPECT_FALSE(NameOf(report).trimmed().isEmpty()) << "the Report Map has a name";
  EXPECT_TRUE(Pump([&] { return Focus() != nullptr && Focus()->window() == report; })) << "the Report Map has the keyboard";
  bool named = false;
  for (QWidget* child : report->findChildren<QWidget*>())
    named = named || (child->isVisible() && NameOf(child) == QString::fromUtf8(language.firstReport));
  EXPECT_TRUE(named) << "a screen reader names the first report in the window's language";
  // Esc closes it; the focus is back on the button, drawn there (the screen shows the button
  // otherwise than while the Report Map had the keyboard).
  const QImage without = displaytest::SteadyScreenUnder(button, PumpEvents, kTimeoutMs);
  ASSERT_TRUE(input.Key(XK_Escape));
  ASSERT_TRUE(Pump([&] { return dlg->m_pReportDlg == nullptr || !dlg->m_pReportDlg->IsWindowVisible(); }))
      << "Esc closes the Report Map";
  EXPECT_TRUE(Pump([&] { return Focus() == button; }))
      << "the focus is back on the button, not on " << (Focus() != nullptr ? Focus()->metaObject()->className() : "nothing");
  EXPECT_TRUE(Pump([&] { return displaytest::DifferingShare(displaytest::ScreenUnder(button), without) > 0; }, 3000))
      << "the screen shows the focus on the button";
  EXPECT_EQ(map->pValueWnd->GetWindowText(), CString(L"0009")) << "Esc changes nothing";
}

INSTANTIATE_TEST_SUITE_P(Languages, ReportMapKeysOnScreen, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });

}  // namespace report_map_keys_test
