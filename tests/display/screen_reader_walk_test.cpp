// On a real X display, in each interface language: what a screen reader meets walking the program.
// The main window before and after a definition is there, each of its pages (settings, geofences,
// zones, BLE records), the geofence, zone and BLE detail dialogs, the geofence and zone maps, the
// password prompt, the About box, the wait notice and the Report Map dialog of a numbered JSON
// device: every window and control has a name, none is named or described by a number, and no
// control speaks a word of the other language (the button faces, the page and dialog buttons and the
// names the program gives its controls).
#include <gtest/gtest.h>

#include <QAccessible>
#include <QRegularExpression>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

#include "devsim/geofencedevice.h"
#include "devsim/polygondevice.h"
#include "gui/dlg/bledetaildlg.h"
#include "gui/dlg/bledlg.h"
#include "gui/dlg/dictionary.h"
#include "gui/dlg/geodetaildlg.h"
#include "gui/dlg/geofencedlg.h"
#include "gui/dlg/mapdlg.h"
#include "gui/dlg/passworddlg.h"
#include "gui/dlg/polydetaildlg.h"
#include "gui/dlg/polygondlg.h"
#include "gui/dlg/reportdlg.h"
#include "gui/dlg/settingdlg.h"
#include "gui/dlg/waitdlg.h"
#include "platform/modal.h"
#include "platform/pumpwait.h"
#include "reference/default/appregsettings.h"
#include "resources/pageresource.h"
#include "resources/programresources.h"
#include "resources/settingresource.h"
#include "../gui/dlg/model_fill.h"
#include "list_pages.h"
#include "shown_window_fixture.h"

namespace screen_reader_walk_test {

constexpr DWORD kTimeoutMs = 20000;

// The words the program names its own controls by and the faces of the pages' and dialogs' buttons,
// in English and in Portuguese.
const char* const kEnglishWords[] = {
    "CONNECT",  "DISCONNECT", "OPEN",  "Device information", "Pages",     "Communication log", "Command line",
    "Debug console", "Progress", "Logo", "Profile file",   "Zones",     "Geofences",         "BLE records",
    "Password", "Geofence lines", "SEND", "ADD", "EDIT", "DELETE", "NEXT", "PREVIOUS", "CANCEL",
    "Connecting to Device", "Please wait"};
const char* const kPortugueseWords[] = {
    "CONECTAR", "DESCONECTAR", "ABRIR",    "Informações do dispositivo", "Páginas",           "Registro de comunicação",
    "Linha de comando", "Console de depuração", "Progresso", "Logotipo", "Arquivo de perfil", "Zonas",
    "Cercas eletrônicas", "Registros BLE", "Senha", "Linhas das cercas eletrônicas", "Enviar", "Adicionar", "editar",
    "excluir", "Próximo", "Anterior", "Cancelar", "Conectando ao dispositivo", "Aguarde"};

struct Language {
  const char* name;
  DWORD id;
  const char* const* foreign;  // the other language's words
  size_t foreignCount;
};
const Language kLanguages[] = {
    {"English", 9, kPortugueseWords, sizeof kPortugueseWords / sizeof *kPortugueseWords},
    {"Portuguese", brelvano::kLanguagePortuguese, kEnglishWords, sizeof kEnglishWords / sizeof *kEnglishWords},
};

// The roles of what a user works or reads: each needs a name of its own.
bool IsControl(QAccessible::Role role) {
  switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::PageTabList:
    case QAccessible::ProgressBar:
    case QAccessible::Graphic:
      return true;
    default:
      return false;
  }
}

// A number alone, or an "id=" with one.
bool IsNumber(const QString& text) {
  static const QRegularExpression number(QStringLiteral("^\\s*(id\\s*=\\s*)?[-+]?[0-9]+\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
  return number.match(text).hasMatch();
}

class ScreenReaderWalk : public displaytest::ShownWindowFixture, public ::testing::WithParamInterface<Language> {
 protected:
  void SetUp() override {
    ShownWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(DrawNoMapTiles());
    // The window made in the language of the run, as the program starts with it; a Portuguese
    // user's dictionary holds the words the pages pass through it.
    if (GetParam().id == brelvano::kLanguagePortuguese) m_folder.Write("Document/POR_LANG.txt", "SEND=Enviar\n");
    ReopenIn(GetParam().id, kTimeoutMs);
  }
  static bool Pump(const std::function<bool()>& cond) { return platform::PumpUntil(cond, kTimeoutMs); }

  // Walks what a screen reader finds in the window, from its top, and notes every fault.
  void Walk(QWidget* window, const std::string& where) {
    ASSERT_NE(window, nullptr) << where;
    QAccessibleInterface* top = QAccessible::queryAccessibleInterface(window);
    ASSERT_NE(top, nullptr) << where;
    ++walked;
    WalkFrom(top, where, 0);
  }
  void WalkFrom(QAccessibleInterface* a, const std::string& where, int depth) {
    if (a == nullptr || depth > 30 || a->state().invisible) return;
    auto* widget = qobject_cast<QWidget*>(a->object());
    // The items of a table or list are what it lists, not controls of their own.
    if (widget == nullptr) return;
    if (!widget->isVisible()) return;
    const QString name = a->text(QAccessible::Name);
    const QString description = a->text(QAccessible::Description);
    const std::string what = where + ": " + widget->metaObject()->className() + " \"" + name.toStdString() + "\"";
    // A window is announced by its name when it comes up, also one without a caption.
    if (depth == 0 && name.trimmed().isEmpty()) faults.push_back(what + ": the window has no name");
    if (IsControl(a->role())) {
      ++controls;
      if (name.trimmed().isEmpty()) faults.push_back(what + " has no name");
      // A choice list speaks its choice as its name; its label comes by relation.
      if (a->role() != QAccessible::ComboBox && IsNumber(name)) faults.push_back(what + " is named by a number");
      if (a->role() == QAccessible::ComboBox && IsNumber(name) && a->relations(QAccessible::Labelled).isEmpty())
        faults.push_back(what + " speaks its number choice with no label");
      if (IsNumber(description)) faults.push_back(what + " is described by a number: " + description.toStdString());
    }
    // A window's own caption is its template's ("Input Password" in both languages).
    for (size_t i = 0; i < (depth > 0 ? GetParam().foreignCount : 0); ++i) {
      const QString word = QString::fromUtf8(GetParam().foreign[i]);
      const QRegularExpression whole(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(word)),
                                     QRegularExpression::CaseInsensitiveOption |
                                         QRegularExpression::UseUnicodePropertiesOption);
      if (whole.match(name).hasMatch() || whole.match(description).hasMatch())
        faults.push_back(what + " speaks \"" + word.toStdString() + "\" of the other language");
    }
    for (int i = 0; i < a->childCount(); ++i) WalkFrom(a->child(i), where, depth + 1);
  }

  // Shows the tab of that page type (1: a settings page) with the user's pointer and walks the window.
  void WalkPage(int type, const std::string& where) {
    ASSERT_TRUE(ClickTabOfType(type, kTimeoutMs)) << where;
    ASSERT_TRUE(Pump([&] { return !dlg->m_bBusy && dlg->m_session.ZoneListDone(); })) << where;
    Walk(dlg->GetWidget(), where);
  }

  // The "edit+button" report map of the shown page, or null.
  PARAM_INFO* ShownReportMap() {
    CPtrList* list = dlg->TabParamList(dlg->m_nCurTab);
    for (POSITION pos = list != nullptr ? list->GetHeadPosition() : nullptr; pos != nullptr;) {
      auto* p = static_cast<PARAM_INFO*>(list->GetNext(pos));
      if (p != nullptr && p->nCtrlType == CTRL_EDIT_BUTTON && p->pExtraWnd != nullptr) return p;
    }
    return nullptr;
  }

  devsim::GeofenceDevice geo{sim};
  devsim::PolygonDevice poly{sim};
  std::vector<std::string> faults;
  int walked = 0;
  int controls = 0;
};

TEST_P(ScreenReaderWalk, EveryControlOfTheWindowItsPagesAndDialogsHasANameInTheWindowsLanguage) {
  Walk(dlg->GetWidget(), "the window before any page");

  displaytest::ServeDefinition(server, tracker, displaytest::kListPagesDefinition);
  Connect();
  ASSERT_TRUE(Pump([&] { return PagesReady(); })) << "the definition's pages are there";
  WalkPage(1, "the settings page");

  // The geofence page, its detail dialog and, after NEXT, its map.
  WalkPage(TAB_TYPE_GEOFENCE, "the geofence page");
  CGeoDetailDlg* geoDetail = OpenGeofenceDetail(kTimeoutMs);
  ASSERT_NE(geoDetail, nullptr);
  CGeofenceDialog* geofences = dlg->m_pGeofenceDlg;
  Walk(geoDetail->GetWidget(), "the geofence detail dialog");
  ClickButton(geoDetail, IDC_DETAIL_NEXT);
  ASSERT_TRUE(Pump([&] { return geofences->m_pMapDlg != nullptr && geofences->m_pMapDlg->IsWindowVisible(); }))
      << "NEXT opens the map";
  Walk(geofences->m_pMapDlg->GetWidget(), "the geofence map");
  ASSERT_TRUE(CloseDialog(geofences->m_pMapDlg, kTimeoutMs)) << "the map closes";

  // The zone page, its detail dialog and, after OK, its map.
  WalkPage(TAB_TYPE_POLYGON, "the zone page");
  CPolyDetailDlg* zoneDetail = OpenZoneDetail(kTimeoutMs);
  ASSERT_NE(zoneDetail, nullptr);
  CSettingDialog* zones = dlg->m_pSettingDlg;
  Walk(zoneDetail->GetWidget(), "the zone detail dialog");
  ClickButton(zoneDetail, IDOK);
  ASSERT_TRUE(Pump([&] { return zones->PolygonMapDialog() != nullptr && zones->PolygonMapDialog()->IsWindowVisible(); }))
      << "OK opens the zone map";
  Walk(zones->PolygonMapDialog()->GetWidget(), "the zone map");
  ASSERT_TRUE(CloseDialog(zones->PolygonMapDialog(), kTimeoutMs)) << "the map closes";

  // The BLE page and its detail dialog.
  WalkPage(TAB_TYPE_BLE, "the BLE page");
  CBleDialog* ble = dlg->m_pBleDlg;
  ASSERT_NE(ble, nullptr);
  CBleDetailDlg* bleDetail = OpenDialogFrom<CBleDetailDlg>(ble, IDC_BLE_ADD,
      [&] { return ble->DetailDialog(); }, kTimeoutMs);
  ASSERT_NE(bleDetail, nullptr);
  Walk(bleDetail->GetWidget(), "the BLE detail dialog");
  ClickButton(bleDetail, IDC_BLE_DETAIL_CANCEL);
  ASSERT_TRUE(Pump([&] { return !bleDetail->IsWindowVisible() && dlg->m_tabPages.IsWindowEnabled(); }));

  // The About box, as the window's About command opens it, and the password prompt.
  platform::ModalService::Instance().ExpectDialog(
      [&](CDialog& about) {
        Walk(about.GetWidget(), "the About box");
        return IDOK;
      },
      IDD_ABOUTBOX);
  dlg->SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
  CPasswordDlg prompt(dlg);
  ASSERT_TRUE(prompt.Create(IDD_PASSWORD_DIALOG, dlg));
  prompt.ShowWindow(SW_SHOW);
  Walk(prompt.GetWidget(), "the password prompt");
  prompt.DestroyWindow();

  // The caption-less notice of a long wait.
  CWaitDlg notice(dlg);
  ASSERT_TRUE(notice.Create(CWaitDlg::IDD, dlg));
  notice.ShowWindow(SW_SHOW);
  ASSERT_TRUE(Pump([&] { return notice.GetWidget()->isVisible(); }));
  Walk(notice.GetWidget(), "the wait notice");
  notice.DestroyWindow();

  // The Report Map dialog: SET of an "edit+button" report map (four reports) on the page of a
  // numbered JSON device, as its definition would have staged it.
  ClickButton(dlg, IDC_BTN_DISCONNECT);
  ASSERT_TRUE(Pump([&] { return !dlg->m_bPortOpen && !dlg->m_bBusy; })) << "the session ends";
  TolerateMissingAssignCsv();  // the Document folder holds no CSV
  dlg->m_bUpProtocol = TRUE;
  dlg->m_deviceInfo.bJsonParam = TRUE;
  dlg->m_defHeader.strI = L"1234";
  testsupport::FillTabs(dlg, {{1, L"Report", L"RPT"}});
  dlg->m_tabInfo[0].nTabId = 30;
  testsupport::AddStagedParam(dlg, 1, L"Reports", 4, 0);
  {
    PARAM_INFO* p = static_cast<PARAM_INFO*>(dlg->TabParamList(0)->GetHead());
    p->nTabId = 30;
    p->nId = 5;
    p->nCtrlType = CTRL_EDIT_BUTTON;
    p->nMax = 6;
    p->strValue = L"000009";
    for (int k = 0; k < 4; ++k) p->pOptions[k].nCtrlType = CTRL_CHECK_BOX;
  }
  dlg->CreateChildPages(TRUE);
  ASSERT_NE(dlg->m_pSettingDlg, nullptr);
  dlg->m_nCurTab = 0;
  dlg->m_pageInfo.tab = dlg->m_tabInfo[0];
  dlg->m_pageInfo.pParams = dlg->TabParamList(0);
  dlg->m_pSettingDlg->SendMessage(WM_SETTINGS_PAGE_NOTIFY, 0, reinterpret_cast<LPARAM>(&dlg->m_pageInfo));
  PARAM_INFO* map = ShownReportMap();
  ASSERT_NE(map, nullptr) << "the report map is on the first page";
  ClickButton(dlg->m_pSettingDlg, map->pExtraWnd->GetDlgCtrlID());
  ASSERT_TRUE(Pump([&] { return dlg->m_pReportDlg != nullptr && dlg->m_pReportDlg->IsWindowVisible(); }))
      << "SET opens the report map";
  Walk(dlg->m_pReportDlg->GetWidget(), "the Report Map dialog");
  dlg->m_pReportDlg->SendMessage(WM_CLOSE);

  EXPECT_EQ(walked, 14) << "every window was walked";
  EXPECT_GT(controls, 40);
  std::string all;
  for (const std::string& f : faults) all += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << all;
}

INSTANTIATE_TEST_SUITE_P(Languages, ScreenReaderWalk, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });

}  // namespace screen_reader_walk_test
