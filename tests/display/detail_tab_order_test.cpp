// On a real X display, with the user's own keys (XTest): the geofence, zone and BLE detail dialogs
// as a keyboard user meets them. Opened by ADD, a dialog has the focus in its first field; Tab goes
// through the fields in their order down the dialog and then to the default button and the other
// one; Return in a field presses the default button (NEXT or OK).
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QComboBox>
#include <QWidget>

#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "../devsim/device_window_fixture.h"
#include "../devsim/zone_definitions.h"
#include "devsim/definitionserver.h"
#include "devsim/geofencedevice.h"
#include "devsim/polygondevice.h"
#include "devsim/trackerdevice.h"
#include "gui/dlg/bledetaildlg.h"
#include "gui/dlg/bledlg.h"
#include "gui/dlg/geodetaildlg.h"
#include "gui/dlg/geofencedlg.h"
#include "gui/dlg/mapdlg.h"
#include "gui/dlg/polydetaildlg.h"
#include "gui/dlg/polygondlg.h"
#include "gui/dlg/settingdlg.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "platform/pumpwait.h"
#include "reference/default/appregsettings.h"
#include "resources/pageresource.h"
#include "resources/settingresource.h"
#include "geofence_page.h"
#include "list_pages.h"
#include "screen_util.h"
#include "xtest_input.h"

namespace detail_tab_order_test {

constexpr DWORD kTimeoutMs = 20000;

constexpr const char* kDefinition = displaytest::kListPagesDefinition;

// A detail dialog of the table: the tab whose page opens it, the page's ADD button, the dialog and
// its default and other button, and what pressing the default button leads to.
struct DetailCase {
  const char* name;
  int tabType;
  std::function<CWnd*(CBrelvanoDlg*)> page;
  int addId;
  std::function<CDialog*(CBrelvanoDlg*)> dialog;
  int defaultId;
  int otherId;
  // True once the default button has done its work (the dialog gave way to the next step).
  std::function<bool(CBrelvanoDlg*, CDialog*)> pressed;
  // The default button says why it does nothing in a message box, which the test answers.
  bool says = false;
};

class DetailTabOrder : public testsupport::DeviceWindowFixture, public ::testing::WithParamInterface<DetailCase> {
 protected:
  void SetUp() override {
    DeviceWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(displaytest::OnXDisplay()) << "run through tests/display/run_on_xvfb.sh";
    ASSERT_TRUE(keys.Ok()) << "the X server offers XTest";
    CAppRegSettings settings;
    settings.SetRegistryKey(kAppRegistryKeyName);
    ASSERT_TRUE(settings.WriteProfileString(L"Map", L"TileUrl", L""));
    dlg->m_strModuleDir = platform::GetCurrentFolder() + L"/";
    dlg->ShowWindow(SW_SHOW);
  }
  static bool Pump(const std::function<bool()>& cond) { return platform::PumpUntil(cond, kTimeoutMs); }

  // The dialog's fields a user can reach, in their order down the dialog (and across a row).
  static std::vector<QWidget*> Fields(CDialog* detail, int defaultId, int otherId) {
    std::vector<CWnd*> fields;
    for (CWnd* w : detail->GetChildren()) {
      const int id = w->GetDlgCtrlID();
      if (id == defaultId || id == otherId) continue;
      if ((w->GetStyle() & WS_TABSTOP) == 0 || !w->IsWindowVisible() || !w->IsWindowEnabled()) continue;
      fields.push_back(w);
    }
    const auto rect = [](CWnd* w) {
      CRect r;
      w->GetWindowRect(&r);
      return r;
    };
    std::sort(fields.begin(), fields.end(), [&](CWnd* a, CWnd* b) {
      const CRect ra = rect(a);
      const CRect rb = rect(b);
      return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
    });
    std::vector<QWidget*> out;
    for (CWnd* w : fields) out.push_back(w->GetWidget());
    return out;
  }
  static std::string Name(const QWidget* w) {
    CWnd* wnd = w != nullptr ? CWnd::FromWidget(w) : nullptr;
    if (wnd == nullptr) return w != nullptr ? w->metaObject()->className() : "nothing";
    return std::string(w->metaObject()->className()) + " " + std::to_string(wnd->GetDlgCtrlID()) + " \"" +
           wnd->GetWindowText().ToUtf8() + "\"";
  }

  // Connects, shows the page's tab and opens the detail dialog with a click on ADD.
  void OpenWithAdd(const DetailCase& c, CDialog*& detail) {
    server.ServeXmlFile(kDefinition);
    devsim::TrackerIdentity id;
    id.model = "VR600";
    id.version = "150";
    tracker.SetIdentity(id);
    Connect();
    ASSERT_TRUE(Pump([&] { return dlg->m_pSettingDlg != nullptr && !dlg->m_session.DefinitionAwaited() && dlg->m_tabPages.IsWindowEnabled(); }));
    ASSERT_TRUE(OpenTabOfType(dlg, c.tabType));
    CWnd* add = nullptr;
    ASSERT_TRUE(Pump([&] {
      CWnd* page = c.page(dlg);
      add = page != nullptr ? page->GetDlgItem(c.addId) : nullptr;
      return add != nullptr && add->IsWindowVisible() && add->IsWindowEnabled() && dlg->m_tabPages.IsWindowEnabled() &&
             dlg->m_session.ZoneListDone();
    })) << "ADD is there and takes clicks";

    // ADD with the user's pointer.
    keys.MoveTo(displaytest::CentreOf(add->GetWidget()));
    keys.Click(1);
    ASSERT_TRUE(Pump([&] {
      detail = c.dialog(dlg);
      return detail != nullptr && detail->IsWindowVisible() && displaytest::HasTheKeyboard(detail->GetWidget()->window());
    })) << "the dialog opens with the keyboard";
  }

  devsim::GeofenceDevice geo{sim};
  devsim::PolygonDevice poly{sim};
  devsim::TrackerDevice tracker{sim};
  devsim::DefinitionServer server{sim, tracker};
  displaytest::XInput keys;
};

TEST_P(DetailTabOrder, FocusStartsInTheFirstFieldTabFollowsTheRowsThenTheButtonsAndReturnPressesTheDefault) {
  const DetailCase& c = GetParam();
  CDialog* detail = nullptr;
  OpenWithAdd(c, detail);
  if (HasFatalFailure()) return;
  const std::vector<QWidget*> fields = Fields(detail, c.defaultId, c.otherId);
  ASSERT_GE(fields.size(), 2u);
  EXPECT_TRUE(Pump([&] { return QApplication::focusWidget() == fields.front(); }))
      << "the focus starts in the first field, not on " << Name(QApplication::focusWidget());

  // Tab: every field in its order, then the default button and the other button, and round to the
  // first field again (the keyboard stays in the dialog).
  std::vector<QWidget*> expected(fields.begin() + 1, fields.end());
  expected.push_back(detail->GetDlgItem(c.defaultId)->GetWidget());
  expected.push_back(detail->GetDlgItem(c.otherId)->GetWidget());
  expected.push_back(fields.front());
  std::vector<std::string> wanted;
  std::vector<std::string> met;
  for (QWidget* next : expected) {
    QWidget* before = QApplication::focusWidget();
    ASSERT_TRUE(keys.Key(XK_Tab));
    Pump([&] { return QApplication::focusWidget() != before; });
    wanted.push_back(Name(next));
    met.push_back(Name(QApplication::focusWidget()));
  }
  EXPECT_EQ(met, wanted);

  // Return in a text field (clicked into with the pointer) presses the default button.
  QWidget* text = nullptr;
  for (QWidget* f : fields)
    if (f->inherits("QLineEdit")) text = f;
  ASSERT_NE(text, nullptr);
  keys.MoveTo(displaytest::CentreOf(text));
  keys.Click(1);
  ASSERT_TRUE(Pump([&] { return QApplication::focusWidget() == text; }));
  platform::ModalService& modal = platform::ModalService::Instance();
  modal.ClearRecords();
  if (c.says) modal.ExpectMessageBox(IDOK);
  ASSERT_TRUE(keys.Key(XK_Return));
  EXPECT_TRUE(Pump([&] { return c.pressed(dlg, detail); })) << "Return pressed " << c.name << "'s default button";
  EXPECT_EQ(modal.PendingAnswers(), 0u);
}

TEST_P(DetailTabOrder, EscCancelsTheDialogAndGivesThePageBack) {
  const DetailCase& c = GetParam();
  CDialog* detail = nullptr;
  OpenWithAdd(c, detail);
  if (HasFatalFailure()) return;
  const std::vector<QWidget*> fields = Fields(detail, c.defaultId, c.otherId);
  ASSERT_FALSE(fields.empty());
  ASSERT_TRUE(Pump([&] { return QApplication::focusWidget() == fields.front(); }));
  ASSERT_TRUE(keys.Key(XK_Escape));
  EXPECT_TRUE(Pump([&] {
    CDialog* open = c.dialog(dlg);
    return (open == nullptr || !open->IsWindowVisible()) && dlg->m_tabPages.IsWindowEnabled();
  })) << "Esc closed " << c.name << "'s dialog and gave the tab strip back";
  // Where the default button leads on to another window, Esc does not (the BLE dialog's OK, which
  // only says that nothing was sent, says nothing on Esc).
  EXPECT_FALSE(c.pressed(dlg, detail)) << "Esc went on as the default button";
}

TEST_P(DetailTabOrder, ReturnAndEscInAnOpenChoiceListAreTheListsAndKeepTheDialogOpen) {
  const DetailCase& c = GetParam();
  CDialog* detail = nullptr;
  OpenWithAdd(c, detail);
  if (HasFatalFailure()) return;
  QComboBox* combo = nullptr;
  for (QWidget* f : Fields(detail, c.defaultId, c.otherId)) {
    auto* box = qobject_cast<QComboBox*>(f);
    if (combo == nullptr && box != nullptr && box->count() > 1) combo = box;
  }
  ASSERT_NE(combo, nullptr) << "the dialog has a choice of more than one entry";
  keys.MoveTo(displaytest::CentreOf(combo));
  keys.Click(1);
  ASSERT_TRUE(Pump([&] { return QApplication::activePopupWidget() != nullptr; })) << "the click opens the list";
  const int before = combo->currentIndex();
  ASSERT_TRUE(keys.Key(before + 1 < combo->count() ? XK_Down : XK_Up));
  ASSERT_TRUE(keys.Key(XK_Return));
  EXPECT_TRUE(Pump([&] { return QApplication::activePopupWidget() == nullptr && combo->currentIndex() != before; }))
      << "Return took the entry and closed the list";
  platform::PumpPendingEvents();
  EXPECT_TRUE(detail->IsWindowVisible()) << "the dialog stays open";
  EXPECT_FALSE(c.pressed(dlg, detail)) << "Return in the open list pressed the default button";

  // Esc in the open list closes the list only.
  keys.Click(1);
  ASSERT_TRUE(Pump([&] { return QApplication::activePopupWidget() != nullptr; })) << "the click opens the list again";
  ASSERT_TRUE(keys.Key(XK_Escape));
  EXPECT_TRUE(Pump([&] { return QApplication::activePopupWidget() == nullptr; })) << "Esc closed the list";
  platform::PumpPendingEvents();
  EXPECT_TRUE(detail->IsWindowVisible()) << "Esc in the open list left the dialog open";
}

// Each Tab stop of the dialog, fields and buttons, has a name a screen reader speaks and shows on
// the screen that it has the focus when Tab gives it.
TEST_P(DetailTabOrder, EveryStopHasANameAndShowsTheFocus) {
  const DetailCase& c = GetParam();
  CDialog* detail = nullptr;
  OpenWithAdd(c, detail);
  if (HasFatalFailure()) return;
  std::vector<QWidget*> stops = Fields(detail, c.defaultId, c.otherId);
  ASSERT_FALSE(stops.empty());
  ASSERT_TRUE(Pump([&] { return QApplication::focusWidget() == stops.front(); }));
  stops.push_back(detail->GetDlgItem(c.defaultId)->GetWidget());
  stops.push_back(detail->GetDlgItem(c.otherId)->GetWidget());
  for (size_t i = 0; i < stops.size(); ++i) {
    QWidget* w = stops[(i + 1) % stops.size()];
    SCOPED_TRACE(Name(w));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(iface, nullptr);
    EXPECT_FALSE(iface->text(QAccessible::Name).trimmed().isEmpty()) << "a screen reader has a name for it";
    QImage without;
    ASSERT_TRUE(Pump([&] {
      const QImage now = displaytest::ScreenUnder(w);
      const bool same = now == without;
      without = now;
      return same;
    }));
    ASSERT_TRUE(keys.Key(XK_Tab));
    ASSERT_TRUE(Pump([&] { return QApplication::focusWidget() == w; })) << "now on " << Name(QApplication::focusWidget());
    EXPECT_TRUE(platform::PumpUntil([&] { return displaytest::DifferingShare(displaytest::ScreenUnder(w), without) > 0; }, 3000))
        << "the screen shows the focus on it";
  }
}

// The dialog, sized by the program to its fields, tells the window manager that this is its one
// size (it has no sizing border): minimum = maximum = the size it has.
TEST_P(DetailTabOrder, TheWindowManagerIsToldTheSizeTheProgramGaveIt) {
  const DetailCase& c = GetParam();
  CDialog* detail = nullptr;
  OpenWithAdd(c, detail);
  if (HasFatalFailure()) return;
  QWidget* window = detail->GetWidget();
  std::vector<uint32_t> h;
  EXPECT_TRUE(Pump([&] {
    h = displaytest::SizeHintsOf(window);
    return h.size() >= 9 && (h[0] & 0x30u) == 0x30u && static_cast<int>(h[5]) == window->width() &&
           static_cast<int>(h[7]) == window->width() && static_cast<int>(h[6]) == window->height() &&
           static_cast<int>(h[8]) == window->height();
  })) << c.name << ": " << window->width() << "x" << window->height() << ", hints min "
      << (h.size() >= 9 ? std::to_string(h[5]) + "x" + std::to_string(h[6]) + " max " + std::to_string(h[7]) + "x" +
                              std::to_string(h[8])
                        : std::string("none"));
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DetailTabOrder,
    ::testing::Values(
        DetailCase{"Geofence", TAB_TYPE_GEOFENCE, [](CBrelvanoDlg* d) -> CWnd* { return d->m_pGeofenceDlg; },
                   IDC_GEOFENCE_ADD,
                   [](CBrelvanoDlg* d) -> CDialog* {
                     return d->m_pGeofenceDlg != nullptr ? d->m_pGeofenceDlg->m_pDetailDlg : nullptr;
                   },
                   IDC_DETAIL_NEXT, IDC_DETAIL_CANCEL,
                   [](CBrelvanoDlg* d, CDialog* detail) {
                     // NEXT gives way to the map.
                     return !detail->IsWindowVisible() && d->m_pGeofenceDlg->m_pMapDlg != nullptr &&
                            d->m_pGeofenceDlg->m_pMapDlg->IsWindowVisible();
                   }},
        DetailCase{"Zone", TAB_TYPE_POLYGON, [](CBrelvanoDlg* d) -> CWnd* { return d->m_pSettingDlg; },
                   IDC_SETTING_POLYGON_ADD,
                   [](CBrelvanoDlg* d) -> CDialog* {
                     return d->m_pSettingDlg != nullptr ? d->m_pSettingDlg->m_pPolyDetailDlg : nullptr;
                   },
                   IDOK, IDCANCEL,
                   [](CBrelvanoDlg* d, CDialog* detail) {
                     CPolygonDialog* map = d->m_pSettingDlg->PolygonMapDialog();
                     return !detail->IsWindowVisible() && map != nullptr && map->IsWindowVisible();
                   }},
        DetailCase{"Ble", TAB_TYPE_BLE, [](CBrelvanoDlg* d) -> CWnd* { return d->m_pBleDlg; }, IDC_BLE_ADD,
                   [](CBrelvanoDlg* d) -> CDialog* {
                     return d->m_pBleDlg != nullptr ? d->m_pBleDlg->DetailDialog() : nullptr;
                   },
                   IDC_BLE_DETAIL_OK, IDC_BLE_DETAIL_CANCEL,
                   // This device's command set has no line for a BLE record: OK says so, sends
                   // nothing and leaves the dialog open for CANCEL.
                   [](CBrelvanoDlg*, CDialog* detail) {
                     for (const auto& r : platform::ModalService::Instance().Records())
                       if (r.text.Find(L"nothing was sent") >= 0) return detail->IsWindowVisible() != FALSE;
                     return false;
                   },
                   true}),
    [](const ::testing::TestParamInfo<DetailCase>& info) { return std::string(info.param.name); });

}  // namespace
