// Polygon zones as a user works with them against the simulated tracker over a pseudo-terminal
// ($-command set): the polygon tab lists the device's zones; a zone of four points is sent as the
// wizard's SEND hands it over and the device holds exactly those points; saved as a point file,
// deleted, opened again and sent, the device holds the same points again; DELETE of three selected
// zones erases all three; a refused packet ends the write and gives the tab strip back; a write
// keeps its zone, its packets and the tab strip to its end, whatever page is shown meanwhile.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "../gui/dlg/map_clicks.h"
#include "../platform/wait_util.h"
#include "device_window_fixture.h"
#include "outside_ends.h"
#include "session_end.h"
#include "devsim/definitionserver.h"
#include "devsim/devsim.h"
#include "devsim/polygondevice.h"
#include "devsim/trackerdevice.h"
#include "gui/dlg/polydetaildlg.h"
#include "gui/dlg/polygondlg.h"
#include "gui/dlg/polygonpointfile.h"
#include "gui/dlg/settingdlg.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "platform/pumpwait.h"
#include "reference/default/appregsettings.h"
#include "resources/pageresource.h"
#include "resources/settingresource.h"
#include "zone_definitions.h"

namespace polygon_test {

constexpr DWORD kTimeoutMs = 20000;

constexpr const char* kDefinition = zonetest::kPolygonDefinition;

using Points = std::vector<std::pair<std::string, std::string>>;

class PolygonUserTest : public testsupport::DeviceWindowFixture {
 protected:
  static devsim::SimPolygonZone Zone(int index, const char* name, const Points& points) {
    devsim::SimPolygonZone zone;
    zone.index = index;
    zone.active = 1;
    zone.role11 = name;
    zone.points = points;
    return zone;
  }
  // The device serves the definition; Connect, and the page is there once the download is done.
  void ConnectWith(const char* definition) {
    dlg->m_strModuleDir = platform::GetCurrentFolder() + L"/";
    server.ServeXmlFile(definition);
    devsim::TrackerIdentity id;
    id.model = "VR600";
    id.version = "150";
    tracker.SetIdentity(id);
    ASSERT_TRUE(ConnectToPort(dlg, CString::FromUtf8(sim.PortName())));
    ASSERT_TRUE(platform::PumpUntil([&] { return Page() != nullptr && !dlg->m_session.DefinitionAwaited(); }, kTimeoutMs));
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  }
  CSettingDialog* Page() const { return dlg->m_pSettingDlg; }
  std::vector<CString> Rows() const {
    std::vector<CString> rows;
    for (int i = 0; i < Page()->m_listPolygon.GetItemCount(); ++i) rows.push_back(Page()->m_listPolygon.GetItemText(i, 0));
    return rows;
  }
  void SelectRows(std::initializer_list<const wchar_t*> numbers) {
    CListCtrl& list = Page()->m_listPolygon;
    list.SetItemState(-1, 0, LVIS_SELECTED);
    for (const wchar_t* n : numbers)
      for (int i = 0; i < list.GetItemCount(); ++i)
        if (list.GetItemText(i, 0) == n) {
          list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
          list.SetSelectionMark(i);
        }
  }
  // The wizard's SEND: the zone's settings with its point text and count.
  void Send(int index, const CString& pointText, int count) {
    POLYGON_INFO zone = dlg->m_pPolygonTable[index - 1];
    zone.nIndex = index;
    zone.bActive = 1;
    zone.strRole11 = L"Yard";
    CString countText;
    countText.Format(L"%d", count);
    Page()->SubmitPolygon(pointText, countText, zone);
    // The map's SEND then closes step 1, which ends the wizard.
    if (Page()->m_pPolyDetailDlg != nullptr) Page()->m_pPolyDetailDlg->SendMessage(WM_CLOSE, 0, 0);
  }

  devsim::PolygonDevice poly{sim};
  devsim::TrackerDevice tracker{sim};
  devsim::DefinitionServer server{sim, tracker};
};

TEST_F(PolygonUserTest, ReadAddSaveDeleteReopenAndDeleteZonesOnTheDevice) {
  poly.Put(Zone(1, "Depot", {{"126.1", "37.1"}, {"126.2", "37.2"}, {"126.3", "37.1"}}));
  poly.Put(Zone(2, "Port", {{"127.1", "35.1"}, {"127.2", "35.2"}, {"127.3", "35.1"}, {"127.4", "35.0"}}));
  poly.Put(Zone(4, "Farm", {{"128.1", "36.1"}, {"128.2", "36.2"}, {"128.3", "36.1"}}));
  ConnectWith(kDefinition);
  ASSERT_NE(dlg->m_pPolygonTable, nullptr);

  // READ: the polygon tab lists the device's zones, zone by zone.
  ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_POLYGON));
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows().size() == 3 && dlg->m_session.ZoneListDone(); }, kTimeoutMs));
  EXPECT_EQ(Rows(), (std::vector<CString>{L"01", L"02", L"04"}));
  EXPECT_EQ(Page()->m_listPolygon.GetItemText(1, 1), CString(L"Port"));
  EXPECT_EQ(Page()->m_listPolygon.GetItemText(1, 2), CString(L"O"));
  EXPECT_EQ(Page()->m_listPolygon.GetItemText(1, 3), CString(L"4"));
  EXPECT_TRUE(Page()->GetDlgItem(IDC_SETTING_POLYGON_ADD)->IsWindowEnabled());
  EXPECT_TRUE(dlg->m_tabPages.IsWindowEnabled());
  EXPECT_EQ(Page()->FindFreePolygonIndex(), 2) << "ADD takes zone 3";

  // EDIT asks for the zone's points: the map gets five lines a block, "@" for a point not filled.
  SelectRows({L"02"});
  ClickButton(Page(), IDC_SETTING_POLYGON_EDIT);
  ASSERT_TRUE(platform::PumpUntil([&] { return !Page()->m_strMapPointText.IsEmpty(); }, kTimeoutMs));
  EXPECT_EQ(Page()->m_strMapPointText, CString(L"127.1@35.1\n127.2@35.2\n127.3@35.1\n127.4@35.0\n@\n"));

  // ADD: a zone of four points is sent, packet by packet; the device holds exactly those points.
  const CString fourPoints = L"126.980495@37.566079@\n126.990000@37.570000@\n127.000000@37.560000@\n126.985000@37.550000@";
  const Points expected = {{"126.980495", "37.566079"}, {"126.990000", "37.570000"}, {"127.000000", "37.560000"},
                           {"126.985000", "37.550000"}};
  ClickButton(Page(), IDC_SETTING_POLYGON_ADD);
  Send(3, fourPoints, 4);
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows().size() == 4; }, kTimeoutMs)) << "the written zone is listed";
  EXPECT_EQ(Rows(), (std::vector<CString>{L"01", L"02", L"03", L"04"}));
  EXPECT_EQ(poly.Get(3).points, expected);
  EXPECT_EQ(poly.Get(3).role11, "Yard");
  EXPECT_EQ(poly.Get(3).active, 1);
  EXPECT_TRUE(dlg->m_tabPages.IsWindowEnabled());

  // Saved as a point file; the zone is deleted on the device.
  QTemporaryDir dir;
  const CString file = CString(dir.path()) + L"/yard.stp";
  ASSERT_TRUE(brelvano::WritePolygonPointFile(file, fourPoints));
  SelectRows({L"03"});
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  ClickButton(Page(), IDC_SETTING_POLYGON_DELETE);
  ASSERT_TRUE(platform::PumpUntil([&] { return poly.Get(3).points.empty(); }, kTimeoutMs));
  EXPECT_EQ(Rows(), (std::vector<CString>{L"01", L"02", L"04"}));

  // The file opened in a new ADD and sent: the device holds the same points again.
  std::vector<CString> lines;
  ASSERT_TRUE(brelvano::ReadPolygonPointFile(file, lines));
  CString loaded;
  ASSERT_TRUE(brelvano::PolygonPointTextFromFileLines(lines, Page()->m_nPointLimit, Page()->m_nTotalPointLimit, 0, loaded));
  ClickButton(Page(), IDC_SETTING_POLYGON_ADD);
  Send(3, loaded, static_cast<int>(lines.size()));
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows().size() == 4; }, kTimeoutMs));
  EXPECT_EQ(poly.Get(3).points, expected);

  // DELETE of three zones erases all three on the device.
  SelectRows({L"01", L"02", L"04"});
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  ClickButton(Page(), IDC_SETTING_POLYGON_DELETE);
  ASSERT_TRUE(platform::PumpUntil([&] { return poly.Zones() == std::vector<int>{3}; }, kTimeoutMs))
      << "every deletion reached the device";
  EXPECT_EQ(Rows(), (std::vector<CString>{L"03"}));
  EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_pPolygonTable[3].nPointCount == 0; }, kTimeoutMs))
      << "the erase reply resets the zone";

  // A refused packet ends the write: nothing further is sent, the log says so, the tab strip is back.
  poly.SetWriteError(true);
  const size_t before = poly.Lines().size();
  ClickButton(Page(), IDC_SETTING_POLYGON_ADD);
  Send(5, fourPoints, 4);
  ASSERT_TRUE(platform::PumpUntil([&] { return LogHas(L"Polygon zone 5 was not written"); }, kTimeoutMs));
  EXPECT_EQ(poly.Lines().size(), before + 1) << "only the settings packet went out";
  EXPECT_TRUE(dlg->m_tabPages.IsWindowEnabled());
  EXPECT_TRUE(poly.Get(5).points.empty());
}

// The zone list takes an answer only for the zone it asked: at the request for zone 2 the device
// answers twice, sends zone 1's answer late in front, or sends an unasked answer for zone 4 first.
// Each zone lands in its own row, and ADD takes the first zone the device does not hold.
TEST_F(PolygonUserTest, AListAnswerForAnotherZoneLandsInNoOtherZonesRow) {
  struct Case {
    const char* name;
    std::vector<int> answers;  // the zones answered at the request for zone 2
    const wchar_t* stray;      // the log line of the answer not used
  } cases[] = {
      {"zone 2 answered twice", {2, 2}, L"the answer for zone 2 came while zone 3 was asked for"},
      {"zone 1's answer late in front", {1, 2}, L"the answer for zone 1 came while zone 2 was asked for"},
      {"an unasked answer for zone 4 first", {4, 2}, L"the answer for zone 4 came while zone 2 was asked for"},
  };
  poly.Put(Zone(1, "Depot", {{"126.1", "37.1"}, {"126.2", "37.2"}, {"126.3", "37.1"}}));
  poly.Put(Zone(2, "Port", {{"127.1", "35.1"}, {"127.2", "35.2"}, {"127.3", "35.1"}, {"127.4", "35.0"}}));
  poly.Put(Zone(4, "Farm", {{"128.1", "36.1"}, {"128.2", "36.2"}, {"128.3", "36.1"}}));
  ConnectWith(kDefinition);
  ASSERT_NE(dlg->m_pPolygonTable, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poly.AnswerListRequestWith(2, c.answers);
    // The list is read each time the tab is opened, up to its last zone.
    dlg->m_tabPages.SetCurSel(0);
    dlg->OnTabSelChange(nullptr, nullptr);
    const size_t before = poly.Lines().size();
    ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_POLYGON));
    const std::string last = "GetPolygonGroupInfo;" + std::to_string(dlg->m_nPolygonMax);
    ASSERT_TRUE(platform::PumpUntil(
        [&] {
          const std::vector<std::string> lines = poly.Lines();
          bool asked = false;
          for (size_t i = before; i < lines.size(); ++i) asked = asked || lines[i].find(last) != std::string::npos;
          return asked && dlg->m_session.ZoneListDone();
        },
        kTimeoutMs));
    EXPECT_EQ(Rows(), (std::vector<CString>{L"01", L"02", L"04"}));
    std::vector<CString> names;
    for (int i = 0; i < Page()->m_listPolygon.GetItemCount(); ++i) names.push_back(Page()->m_listPolygon.GetItemText(i, 1));
    EXPECT_EQ(names, (std::vector<CString>{L"Depot", L"Port", L"Farm"}));
    EXPECT_EQ(Page()->FindFreePolygonIndex(), 2) << "ADD takes zone 3, which the device does not hold";
    EXPECT_TRUE(LogHas(c.stray)) << "the answer not used is logged";
  }
}

// A zone's name is the device's data: one holding "err", "error", "invalid" or "lock" is listed
// with the other zones, drawn as an answer, and neither ends the list read nor is said as refused.
TEST_F(PolygonUserTest, AZoneNamedWithARefusalWordIsListedAsTheDeviceHoldsIt) {
  const char* const names[] = {"Ferry", "Error bay", "Invalides", "Unlocked gate"};
  for (int i = 0; i < 4; ++i) poly.Put(Zone(i + 1, names[i], {{"126.1", "37.1"}, {"126.2", "37.2"}, {"126.3", "37.1"}}));
  ConnectWith(kDefinition);
  ASSERT_NE(dlg->m_pPolygonTable, nullptr);
  dlg->m_listLog.ResetContent();
  ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_POLYGON));
  const std::string last = "GetPolygonGroupInfo;" + std::to_string(dlg->m_nPolygonMax);
  ASSERT_TRUE(platform::PumpUntil(
      [&] {
        for (const std::string& line : poly.Lines())
          if (line.find(last) != std::string::npos) return dlg->m_session.ZoneListDone();
        return false;
      },
      kTimeoutMs))
      << "the list is read to its last zone";
  EXPECT_EQ(Rows(), (std::vector<CString>{L"01", L"02", L"03", L"04"}));
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(Page()->m_listPolygon.GetItemText(i, 1), CString::FromUtf8(names[i]));
  }
  EXPECT_FALSE(LogHas(L"refused"));
  for (int i = 0; i < dlg->m_listLog.GetCount(); ++i)
    EXPECT_NE(dlg->m_listLog.GetItemData(i), DWORD_PTR(RGB(255, 0, 0))) << dlg->m_listLog.GetText(i).ToUtf8();
  EXPECT_TRUE(dlg->m_tabPages.IsWindowEnabled());
}

// A zone count the device reports beyond what a zone holds is refused with a log line before
// anything is made for it: the zone is listed as holding no points, and EDIT of the others works.
TEST_F(PolygonUserTest, PointCountsBeyondAZoneAreRefused) {
  const struct {
    const char* reported;
  } cases[] = {{"301"}, {"99999999"}, {"2147483647"}, {"-5"}};
  const Points three = {{"126.1", "37.1"}, {"126.2", "37.2"}, {"126.3", "37.1"}};
  poly.Put(Zone(2, "Port", three));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reported);
    devsim::SimPolygonZone zone = Zone(1, "Depot", three);
    zone.reportedPoints = c.reported;
    poly.Put(zone);
    ConnectWith(kDefinition);
    ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_POLYGON));
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_session.ZoneListDone() && !Rows().empty(); }, kTimeoutMs));
    EXPECT_EQ(Rows(), std::vector<CString>{L"02"});
    EXPECT_EQ(dlg->m_pPolygonTable[0].nPointCount, 0);
    const CString refusal = L"Zone 1: the device reports " + CString::FromUtf8(c.reported) + L" points";
    EXPECT_TRUE(LogHas(refusal)) << refusal.ToUtf8();
    SelectRows({L"02"});
    ClickButton(Page(), IDC_SETTING_POLYGON_EDIT);
    ASSERT_TRUE(platform::PumpUntil([&] { return !Page()->m_strMapPointText.IsEmpty(); }, kTimeoutMs));
    EXPECT_EQ(Page()->m_nPointBlockCount, 1);
    ClickButton(dlg, IDC_BTN_DISCONNECT);
    ASSERT_FALSE(dlg->m_bPortOpen);
  }
}

// The wizard as a user goes through it: a polygon page whose zones have a number, a name and an
// active choice, and a service setting; the map page is the program's own, drawn offline.
constexpr const char kWizardDefinition[] =
    "<brelvano S=\"$T\" D=\";\" cmd=\"SHDC\" res=\"SDRDH\" V=\"1\">"
    "<grp id=\"1\" title=\"General\" hdr=\"GEN\">"
    "<item fid=\"APN\" type=\"edit\" curr=\"web\" max=\"20\"/>"
    "</grp>"
    "<grp id=\"19\" title=\"Polygon\" hdr=\"PLG\" min=\"1\" max=\"6\" ptmax=\"60\">"
    "<subgrp id=\"0\" hdr=\"PLS\" title=\"Service\">"
    ZONETEST_POLYGON_SERVICE_ITEM
    "<item id=\"1\" fid=\"Interval\" type=\"edit\" curr=\"30\"/>"
    "</subgrp>"
    "<subgrp id=\"1\" hdr=\"PLA\" title=\"Zones\">"
    ZONETEST_ZONE_STEPS
    "<sheet id=\"3\" column=\"4\"><column>No</column><column>Name</column><column>Active</column>"
    "<column>Points</column></sheet>"
    "</subgrp>"
    "</grp>"
    "</brelvano>";

class PolygonWizardTest : public PolygonUserTest {
 protected:
  void SetUp() override {
    PolygonUserTest::SetUp();
    // No tile service: the map is drawn offline.
    CAppRegSettings settings;
    settings.SetRegistryKey(kAppRegistryKeyName);
    ASSERT_TRUE(settings.WriteProfileString(L"Map", L"TileUrl", L""));
  }
  void ConnectAndOpenPolygonTab() {
    ConnectWith(kWizardDefinition);
    ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_POLYGON));
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_session.ZoneListDone() && Page()->m_listPolygon.IsWindowVisible(); },
                                    kTimeoutMs));
  }
  // A tracker that learns the user's language (Portuguese, with this dictionary) and then sends its
  // definition a page a file, shown translated; it holds one zone (zone 1 unless the test put its
  // own). The polygon tab is opened.
  void ConnectInPortuguese(const std::string& dictionary, const std::string& definition) {
    m_folder.Write("Document/POR_LANG.txt", dictionary);
    m_dlg.reset();
    dlg = Open(22);
    ASSERT_NE(dlg, nullptr);
    if (poly.Zones().empty()) poly.Put(Zone(1, "Depot", {{"126.1", "37.1"}, {"126.2", "37.2"}, {"126.3", "37.1"}}));
    const size_t general = definition.find("<grp");
    const size_t polygon = definition.find("<grp", general + 1);
    const size_t end = definition.rfind("</brelvano>");
    const std::string header = definition.substr(0, general);
    server.ServeXmlSubFiles({{"GEN", header + definition.substr(general, polygon - general) + "</brelvano>"},
                             {"PLG", header + definition.substr(polygon, end - polygon) + "</brelvano>"}});
    devsim::TrackerIdentity id;
    id.model = "VR735";
    id.version = "15";
    tracker.SetIdentity(id);
    dlg->m_strModuleDir = platform::GetCurrentFolder() + L"/";
    ASSERT_TRUE(ConnectToPort(dlg, CString::FromUtf8(sim.PortName())));
    ASSERT_TRUE(platform::PumpUntil([&] { return Page() != nullptr && !dlg->m_session.DefinitionAwaited(); }, kTimeoutMs));
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
    ASSERT_TRUE(platform::PumpUntil(
        [&] { return !dlg->m_session.XmlDownloading() && dlg->m_tabPages.IsWindowEnabled() && OpenTabOfType(dlg, TAB_TYPE_POLYGON); },
        kTimeoutMs))
        << "both pages are loaded";
    ASSERT_TRUE(platform::PumpUntil([&] { return Rows().size() == 1 && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  }
  CPolyDetailDlg* Detail() const { return Page()->m_pPolyDetailDlg; }
  CPolygonDialog* Map() const { return Page()->m_pPolygonDlg; }
  // The value control of the wizard's zone setting with that name in the definition.
  CWnd* DetailControl(const wchar_t* name) const {
    for (POSITION pos = Page()->m_pParamList->GetHeadPosition(); pos != nullptr;) {
      auto* p = static_cast<PARAM_INFO*>(Page()->m_pParamList->GetNext(pos));
      if (p->subGroups[1].nId == 1 && RowOwnName(p->subGroups[1]) == name) return Detail()->ValueControl(p);
    }
    return nullptr;
  }
  // ADD, the zone's settings, NEXT: the map is shown and prepared for a new zone.
  void AddUpToTheMap(const wchar_t* name, bool firstShowing) {
    ClickButton(Page(), IDC_SETTING_POLYGON_ADD);
    ASSERT_NE(Detail(), nullptr);
    ASSERT_TRUE(Detail()->IsWindowVisible());
    EXPECT_FALSE(Page()->IsWindowEnabled()) << "the page waits for the wizard";
    auto* nameEdit = dynamic_cast<CEdit*>(DetailControl(L"Name"));
    ASSERT_NE(nameEdit, nullptr);
    EXPECT_EQ(nameEdit->GetWindowText(), CString(L"Area")) << "a new zone starts from the default";
    nameEdit->SetWindowText(name);
    ClickButton(Detail(), IDOK);
    ASSERT_NE(Map(), nullptr);
    if (firstShowing) {
      EXPECT_FALSE(Detail()->IsMapPageLoaded()) << "NEXT came before the page had loaded";
    }
    EXPECT_TRUE(Map()->IsWindowVisible());
    EXPECT_FALSE(Detail()->IsWindowVisible());
    // The page loads while the user looks at the map; then it is prepared and given the limits.
    ASSERT_TRUE(platform::PumpUntil([&] { return Detail()->IsMapPageLoaded(); }, 30000)) << "the map page loads";
    ASSERT_TRUE(platform::PumpUntil([&] { return Map()->CallScript(L"getLimits") == L"60;0;3"; }, kTimeoutMs))
        << Map()->CallScript(L"getLimits").ToUtf8();
    EXPECT_FALSE(Map()->GetDlgItem(IDC_POLYMAP_SEND)->IsWindowEnabled()) << "nothing to send yet";
  }
  // Left clicks until the page counts the point.
  bool AddPoint(int dx, int dy, const wchar_t* after) {
    for (int attempt = 0; attempt < 20; ++attempt) {
      testsupport::ClickMap(*Map(), Qt::LeftButton, dx, dy);
      if (platform::PumpUntil([&] { return Map()->CallScript(L"getPointCount") == after; }, 1000)) return true;
    }
    return false;
  }
  static Points PointsOf(const CString& text) {
    Points points;
    const std::string all = text.ToUtf8();
    size_t start = 0;
    while (start <= all.size()) {
      size_t end = all.find('\n', start);
      if (end == std::string::npos) end = all.size();
      const std::string line = all.substr(start, end - start);
      const size_t at = line.find('@');
      const size_t at2 = line.find('@', at + 1);
      if (at != std::string::npos) points.emplace_back(line.substr(0, at), line.substr(at + 1, at2 - at - 1));
      start = end + 1;
    }
    return points;
  }
};

TEST_F(PolygonWizardTest, AZoneDrawnOnTheMapIsSentSavedDeletedAndOpenedAgain) {
  poly.Put(Zone(1, "Depot", {{"126.1", "37.1"}, {"126.2", "37.2"}, {"126.3", "37.1"}}));
  ConnectAndOpenPolygonTab();
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows().size() == 1; }, kTimeoutMs));
  AddUpToTheMap(L"Yard", true);

  // SEND before the zone is drawn: refused, the wizard stays open.
  const size_t readLines = poly.Lines().size();
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  Map()->OnSend();
  EXPECT_EQ(platform::ModalService::Instance().Records().back().text,
            CString(L"A zone needs at least three points: draw the zone and confirm it."));
  EXPECT_TRUE(Map()->IsWindowVisible());
  EXPECT_EQ(poly.Lines().size(), readLines) << "nothing was written";

  // Four clicks, a click on the first point closes the zone, 'confirm' takes it.
  // (The point table takes the right of the page: the clicks stay left of it.)
  ASSERT_TRUE(AddPoint(-160, -60, L"1"));
  ASSERT_TRUE(AddPoint(40, -60, L"2"));
  ASSERT_TRUE(AddPoint(50, 60, L"3"));
  ASSERT_TRUE(AddPoint(-150, 70, L"4"));
  testsupport::ClickMap(*Map(), Qt::LeftButton, -160, -60);
  ASSERT_TRUE(platform::PumpUntil([&] { return Map()->CallScript(L"confirmZone") == L"0"; }, kTimeoutMs));
  // SEND and File Save are enabled once the page holds the zone.
  ASSERT_TRUE(platform::PumpUntil([&] { return Map()->GetDlgItem(IDC_POLYMAP_SEND)->IsWindowEnabled(); }, kTimeoutMs));
  EXPECT_TRUE(Map()->GetDlgItem(IDC_POLYMAP_FILE_SAVE)->IsWindowEnabled());
  Map()->UpdatePageData();
  const CString drawn = Map()->m_strPolyZone;
  const Points expected = PointsOf(drawn);
  ASSERT_EQ(expected.size(), 4u) << drawn.ToUtf8();

  // File Save: the zone as a point file.
  QTemporaryDir dir;
  const CString file = CString(dir.path()) + L"/yard.stp";
  platform::ModalService::Instance().ExpectFileDialog(file);
  ClickButton(Map(), IDC_POLYMAP_FILE_SAVE);
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(file, bytes));
  EXPECT_EQ(bytes, brelvano::PolygonPointFileBytes(drawn));

  // SEND: the zone goes to the device packet by packet; the wizard closes, the page is back.
  ClickButton(Map(), IDC_POLYMAP_SEND);
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows().size() == 2; }, kTimeoutMs)) << "the written zone is listed";
  EXPECT_EQ(Rows(), (std::vector<CString>{L"01", L"02"}));
  EXPECT_EQ(poly.Get(2).points, expected) << "the device holds exactly the drawn points";
  EXPECT_EQ(poly.Get(2).role11, "Yard");
  EXPECT_EQ(poly.Get(2).active, 1);
  EXPECT_FALSE(Map()->IsWindowVisible());
  EXPECT_FALSE(Detail()->IsWindowVisible());
  EXPECT_TRUE(Page()->IsWindowEnabled());
  EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));

  // The zone is deleted on the device.
  SelectRows({L"02"});
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  ClickButton(Page(), IDC_SETTING_POLYGON_DELETE);
  ASSERT_TRUE(platform::PumpUntil([&] { return poly.Get(2).points.empty(); }, kTimeoutMs));
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_pPolygonTable[1].nPointCount == 0; }, kTimeoutMs))
      << "the erase reply resets the zone";

  // A new ADD opens the file instead of drawing; a file over the per-zone limit is refused first.
  AddUpToTheMap(L"Again", false);
  const CString tooMany = CString(dir.path()) + L"/many.stp";
  ASSERT_TRUE(brelvano::WritePolygonPointFile(tooMany, drawn + L"\n" + drawn));
  const int limit = Page()->m_nPointLimit;
  Page()->m_nPointLimit = 6;
  platform::ModalService::Instance().ExpectFileDialog(tooMany);
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  ClickButton(Map(), IDC_POLYMAP_FILE_OPEN);
  EXPECT_EQ(platform::ModalService::Instance().Records().back().text, CString(L"can not point number exceed"));
  EXPECT_EQ(Map()->CallScript(L"getPointCount"), CString(L"0")) << "the page is unchanged";
  Page()->m_nPointLimit = limit;
  platform::ModalService::Instance().ExpectFileDialog(file);
  ClickButton(Map(), IDC_POLYMAP_FILE_OPEN);
  ASSERT_TRUE(platform::PumpUntil([&] { return Map()->GetDlgItem(IDC_POLYMAP_SEND)->IsWindowEnabled(); }, kTimeoutMs));
  ClickButton(Map(), IDC_POLYMAP_SEND);
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows().size() == 2; }, kTimeoutMs));
  EXPECT_EQ(poly.Get(2).points, expected) << "the device holds the same points again";
  EXPECT_EQ(poly.Get(2).role11, "Again");

  // The service settings: SEND of the page sends "PLS" with the chosen index and value.
  const size_t before = poly.Lines().size();
  ClickButton(Page(), IDC_SETTING_SEND);
  ASSERT_TRUE(platform::PumpUntil([&] { return poly.Lines().size() > before; }, kTimeoutMs));
  EXPECT_EQ(poly.Service(), "1;30");
}

// A zone drawn on a map taken one turn east across the Pacific (the map's own longitudes run past
// 180 there): the page, its point file and the device get the points on the earth, each
// longitude within -180 to 180, and the program's point-file reader takes the saved file back.
TEST_F(PolygonWizardTest, AZoneDrawnAcrossTheDateLineReachesTheDeviceAndItsFileOnTheEarth) {
  poly.Put(Zone(1, "Depot", {{"126.1", "37.1"}, {"126.2", "37.2"}, {"126.3", "37.1"}}));
  ConnectAndOpenPolygonTab();
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows().size() == 1; }, kTimeoutMs));
  AddUpToTheMap(L"Bay", true);
  // California, seen on the world copy east of the date line.
  Map()->MoveMap(L"37.6", L"237.6");
  ASSERT_TRUE(AddPoint(-160, -60, L"1"));
  ASSERT_TRUE(AddPoint(40, -60, L"2"));
  ASSERT_TRUE(AddPoint(50, 60, L"3"));
  testsupport::ClickMap(*Map(), Qt::LeftButton, -160, -60);
  ASSERT_TRUE(platform::PumpUntil([&] { return Map()->CallScript(L"confirmZone") == L"0"; }, kTimeoutMs));
  ASSERT_TRUE(platform::PumpUntil([&] { return Map()->GetDlgItem(IDC_POLYMAP_SEND)->IsWindowEnabled(); }, kTimeoutMs));
  Map()->UpdatePageData();
  const Points drawn = PointsOf(Map()->m_strPolyZone);
  ASSERT_EQ(drawn.size(), 3u);
  for (const auto& point : drawn) {
    const double lng = std::stod(point.first);
    EXPECT_TRUE(lng > -123.0 && lng < -122.0) << point.first << " is California's longitude";
  }

  QTemporaryDir dir;
  const CString file = CString(dir.path()) + L"/bay.stp";
  platform::ModalService::Instance().ExpectFileDialog(file);
  ClickButton(Map(), IDC_POLYMAP_FILE_SAVE);
  std::vector<CString> lines;
  CString reason;
  EXPECT_TRUE(brelvano::ReadPolygonPointFile(file, lines, reason)) << reason.ToUtf8();

  ClickButton(Map(), IDC_POLYMAP_SEND);
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows().size() == 2; }, kTimeoutMs)) << "the written zone is listed";
  EXPECT_EQ(poly.Get(2).points, drawn) << "the device holds the points on the earth";
}

// A zone setting the $-command set keeps as a number (role 8, an edit): step 1 refuses at NEXT,
// naming it, a text that is no whole number, which would reach the device as another number
// ("12G4" as 12, "0x1F" as 0); the dialog stays. A whole number passes on to the map.
TEST_F(PolygonWizardTest, AZoneSettingKeptAsANumberIsTakenWholeOrRefusedByName) {
  std::string definition = kWizardDefinition;
  const std::string name = "<item id=\"11\" fid=\"Name\"";
  definition.insert(definition.find(name), "<item id=\"8\" fid=\"Speed\" type=\"edit\" curr=\"0\"/>");
  ConnectWith(definition.c_str());
  ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_POLYGON));
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_session.ZoneListDone() && Page()->m_listPolygon.IsWindowVisible(); },
                                  kTimeoutMs));
  ClickButton(Page(), IDC_SETTING_POLYGON_ADD);
  ASSERT_NE(Detail(), nullptr);
  CWnd* speed = DetailControl(L"Speed");
  ASSERT_NE(speed, nullptr);
  const struct {
    const wchar_t* typed;
    const wchar_t* why;
  } refused[] = {
      {L"12G4", L"is not a number"},
      {L"0x1F", L"is not a number"},
      {L"12,5", L"is not a whole number"},
  };
  platform::ModalService& modal = platform::ModalService::Instance();
  const size_t lines = poly.Lines().size();
  for (const auto& r : refused) {
    SCOPED_TRACE(CString(r.typed).ToUtf8());
    speed->SetWindowText(r.typed);
    modal.ClearRecords();
    modal.ExpectMessageBox(IDOK);
    ClickButton(Detail(), IDOK);
    ASSERT_EQ(modal.Records().size(), 1u) << "the map was shown instead";
    EXPECT_EQ(modal.Records()[0].text, L"The value of \"Speed\" " + CString(r.why) + L": nothing was sent.");
    EXPECT_TRUE(Detail()->IsWindowVisible()) << "the settings stay for the value to be mended";
    EXPECT_EQ(poly.Lines().size(), lines) << "nothing is written";
  }
  speed->SetWindowText(L"45");
  modal.ClearRecords();
  ClickButton(Detail(), IDOK);
  EXPECT_TRUE(modal.Records().empty()) << modal.Records()[0].text.ToUtf8();
  ASSERT_NE(Map(), nullptr);
  EXPECT_TRUE(Map()->IsWindowVisible());
  EXPECT_EQ(Detail()->m_zone.nRole8, 45);
  ASSERT_TRUE(platform::PumpUntil([&] { return Detail()->IsMapPageLoaded(); }, 30000)) << "the map page loads";
}

// The service value typed on the polygon page goes into the "PLS" line: one that would split the
// line is refused at SEND naming the setting, nothing is sent and the device keeps its setting; a
// whole one reaches the device.
TEST_F(PolygonWizardTest, AServiceValueIsSentWholeOrRefusedByName) {
  ConnectAndOpenPolygonTab();
  CWnd* value = nullptr;
  for (POSITION pos = Page()->m_pParamList->GetHeadPosition(); pos != nullptr;) {
    auto* p = static_cast<PARAM_INFO*>(Page()->m_pParamList->GetNext(pos));
    if (p->subGroups[0].strHdr == L"PLS" && p->subGroups[0].nRowId == 1) value = p->pValueWnd;
  }
  ASSERT_NE(value, nullptr);
  const std::string held = poly.Service();
  platform::ModalService& modal = platform::ModalService::Instance();
  const size_t lines = poly.Lines().size();
  for (const wchar_t* typed : {L"3;0", L"3\r\n0"}) {
    SCOPED_TRACE(CString(typed).ToUtf8());
    value->SetWindowText(typed);
    modal.ClearRecords();
    modal.ExpectMessageBox(IDOK);
    ClickButton(Page(), IDC_SETTING_SEND);
    ASSERT_EQ(modal.Records().size(), 1u) << "the line was sent";
    EXPECT_EQ(modal.Records()[0].text, CString(L"The value of \"Interval\" holds ';' or a line break: nothing was sent."));
    EXPECT_EQ(poly.Lines().size(), lines) << "nothing is sent";
    EXPECT_EQ(poly.Service(), held);
  }
  value->SetWindowText(L"45");
  modal.ClearRecords();
  ClickButton(Page(), IDC_SETTING_SEND);
  ASSERT_TRUE(platform::PumpUntil([&] { return poly.Lines().size() > lines; }, kTimeoutMs));
  EXPECT_EQ(poly.Service(), "1;45");
  EXPECT_TRUE(modal.Records().empty());
}

TEST_F(PolygonWizardTest, PrevGoesBackCancelEndsTheWizardAndNextNeedsAFreeZoneNumber) {
  poly.Put(Zone(1, "Depot", {{"126.1", "37.1"}, {"126.2", "37.2"}, {"126.3", "37.1"}}));
  ConnectAndOpenPolygonTab();
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows().size() == 1; }, kTimeoutMs));
  const size_t readLines = poly.Lines().size();
  ClickButton(Page(), IDC_SETTING_POLYGON_ADD);
  auto* zone = dynamic_cast<CComboBox*>(DetailControl(L"Zone"));
  ASSERT_NE(zone, nullptr);
  // Zone 1 is in use: the choice offers 2 to 6, the first selected.
  ASSERT_EQ(zone->GetCount(), 5);
  EXPECT_EQ(zone->GetLBText(zone->GetCurSel()), CString(L"2"));
  // Without a zone number NEXT refuses and the dialog stays.
  zone->SetCurSel(-1);
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  ClickButton(Detail(), IDOK);
  EXPECT_EQ(platform::ModalService::Instance().Records().back().text, CString(L"Please choose the zone number."));
  EXPECT_TRUE(Detail()->IsWindowVisible());
  // Return presses NEXT: without a zone number it refuses again, and the dialog stays.
  {
    MSG msg{};
    msg.hwnd = Detail()->GetSafeHwnd();
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_RETURN;
    platform::ModalService::Instance().ExpectMessageBox(IDOK);
    EXPECT_TRUE(Detail()->PreTranslateMessage(&msg));
    EXPECT_EQ(platform::ModalService::Instance().Records().back().text, CString(L"Please choose the zone number."));
    EXPECT_TRUE(Detail()->IsWindowVisible());
  }
  zone->SetCurSel(2);
  ClickButton(Detail(), IDOK);
  ASSERT_TRUE(Map()->IsWindowVisible());
  EXPECT_EQ(Detail()->m_zone.nIndex, 4);

  // Point files that cannot be read or written are said so; an existing file is replaced only when
  // the user agrees.
  QTemporaryDir dir;
  platform::ModalService& modal = platform::ModalService::Instance();
  const CString missing = CString(dir.path()) + L"/missing.stp";
  modal.ExpectFileDialog(missing);
  modal.ExpectMessageBox(IDOK);
  ClickButton(Map(), IDC_POLYMAP_FILE_OPEN);
  EXPECT_EQ(modal.Records().back().text, L"The point file cannot be read: " + missing);
  const CString existing = CString(dir.path()) + L"/kept.stp";
  ASSERT_TRUE(brelvano::WritePolygonPointFile(existing, L"1@2@"));
  modal.ExpectFileDialog(existing);
  modal.ExpectMessageBox(IDCANCEL);
  ClickButton(Map(), IDC_POLYMAP_FILE_SAVE);
  EXPECT_EQ(modal.Records().back().text, CString(L"Do you want overwite?"));
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(existing, bytes));
  EXPECT_EQ(bytes, brelvano::PolygonPointFileBytes(L"1@2@")) << "the file is untouched";
  const CString unwritable = CString(dir.path()) + L"/no/such/folder/zone.stp";
  modal.ExpectFileDialog(unwritable);
  modal.ExpectMessageBox(IDOK);
  ClickButton(Map(), IDC_POLYMAP_FILE_SAVE);
  EXPECT_EQ(modal.Records().back().text, L"The point file cannot be written: " + unwritable);
  EXPECT_FALSE(platform::FileExists(unwritable));
  // PREV shows step 1 again with its values.
  ClickButton(Map(), IDC_POLYMAP_PREV);
  EXPECT_FALSE(Map()->IsWindowVisible());
  EXPECT_TRUE(Detail()->IsWindowVisible());
  EXPECT_EQ(zone->GetLBText(zone->GetCurSel()), CString(L"4"));
  ClickButton(Detail(), IDOK);
  // CANCEL ends both steps: nothing written, the page and the tab strip are back.
  ClickButton(Map(), IDC_POLYMAP_CANCEL);
  EXPECT_FALSE(Map()->IsWindowVisible());
  EXPECT_FALSE(Detail()->IsWindowVisible());
  EXPECT_TRUE(Page()->IsWindowEnabled());
  EXPECT_TRUE(dlg->m_tabPages.IsWindowEnabled());
  EXPECT_EQ(DetailControl(L"Zone"), nullptr) << "the controls are gone";
  EXPECT_EQ(poly.Lines().size(), readLines) << "nothing was written";

  // The session ends while the wizard is open: the wizard goes with the page.
  ClickButton(Page(), IDC_SETTING_POLYGON_ADD);
  ClickButton(Detail(), IDOK);
  ASSERT_TRUE(Map()->IsWindowVisible());
  ClickButton(dlg, IDC_BTN_DISCONNECT);
  ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_bPortOpen; }, kTimeoutMs));
  EXPECT_TRUE(dlg->m_pSettingDlg == nullptr || !dlg->m_pSettingDlg->m_pPolygonDlg->IsWindowVisible());
}

TEST_F(PolygonWizardTest, EditShowsTheStoredZoneOnTheMapAndSendsItBack) {
  const Points depot = {{"126.100000", "37.100000"}, {"126.200000", "37.200000"}, {"126.300000", "37.100000"}};
  // A zone whose texts have other than six decimals goes back as the device gave it.
  const Points yard = {{"126.12345678", "37.1"}, {"126.2", "37.20000001"}, {"126.3", "37.123456789"}};
  poly.Put(Zone(1, "Depot", depot));
  poly.Put(Zone(2, "Yard", yard));
  ConnectAndOpenPolygonTab();
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows().size() == 2; }, kTimeoutMs));
  struct Case {
    const wchar_t* row;
    int zone;
    const char* name;
    const Points& points;
    const wchar_t* mapText;
  };
  const Case cases[] = {
      {L"01", 1, "Depot", depot, L"126.100000@37.100000\n126.200000@37.200000\n126.300000@37.100000\n@\n@\n"},
      {L"02", 2, "Yard", yard, L"126.12345678@37.1\n126.2@37.20000001\n126.3@37.123456789\n@\n@\n"},
  };
  auto LogCount = [&](const wchar_t* text) {
    int n = 0;
    for (int i = 0; i < dlg->m_listLog.GetCount(); ++i) n += dlg->m_listLog.GetText(i).Find(text) >= 0 ? 1 : 0;
    return n;
  };
  for (const Case& c : cases) {
    SelectRows({c.row});
    ClickButton(Page(), IDC_SETTING_POLYGON_EDIT);
    ASSERT_NE(Detail(), nullptr);
    ASSERT_TRUE(Detail()->IsWindowVisible()) << c.name;
    EXPECT_TRUE(platform::PumpUntil([&] { return Page()->m_strMapPointText == c.mapText; }, kTimeoutMs))
        << c.name << ": " << Page()->m_strMapPointText.ToUtf8();
    auto* zone = dynamic_cast<CComboBox*>(DetailControl(L"Zone"));
    ASSERT_NE(zone, nullptr);
    EXPECT_FALSE(zone->IsWindowEnabled());
    EXPECT_EQ(zone->GetLBText(zone->GetCurSel()), CString::FromUtf8(std::to_string(c.zone)));
    EXPECT_EQ(DetailControl(L"Name")->GetWindowText(), CString::FromUtf8(c.name));
    const size_t lines = poly.Lines().size();
    ClickButton(Detail(), IDOK);
    // The stored zone is drawn once the page has loaded; SEND is there from the start.
    ASSERT_TRUE(platform::PumpUntil([&] { return Map()->CallScript(L"getPointCount") == L"3"; }, 30000)) << c.name;
    EXPECT_TRUE(Map()->GetDlgItem(IDC_POLYMAP_SEND)->IsWindowEnabled());
    EXPECT_EQ(Map()->CallScript(L"getLimits"), CString(L"60;0;3")) << c.name << ": the edited zone's own points do not count";
    ClickButton(Map(), IDC_POLYMAP_SEND);
    ASSERT_TRUE(platform::PumpUntil([&] { return !Map()->IsWindowVisible() && dlg->m_tabPages.IsWindowEnabled(); },
                                    kTimeoutMs));
    const std::string sent = "PLG;3;3;" + std::to_string(c.zone) + ";1";
    ASSERT_TRUE(platform::PumpUntil(
        [&] { return poly.Lines().size() > lines && poly.Lines().back().find(sent) != std::string::npos; }, kTimeoutMs))
        << c.name << ": " << poly.Lines().back();
    // The device's answer to the last packet is taken before the next EDIT.
    ASSERT_TRUE(platform::PumpUntil([&] { return LogCount(L"PLG;Res;01;OK;3") == c.zone; }, kTimeoutMs)) << c.name;
    EXPECT_EQ(poly.Get(c.zone).points, c.points) << c.name;
    EXPECT_EQ(poly.Get(c.zone).role11, c.name);
    EXPECT_EQ(Rows(), (std::vector<CString>{L"01", L"02"}));
  }
}

// EDIT or DELETE pressed while the zone the map's SEND handed over is still being written: the
// write goes on to its end with the zone's own points, and then EDIT reads the edited zone's points
// and DELETE erases its zone; nothing of either is lost.
TEST_F(PolygonUserTest, EditAndDeleteRightAfterSendWaitForTheWrite) {
  const Points twelve = {{"126.01", "37.01"}, {"126.02", "37.02"}, {"126.03", "37.03"}, {"126.04", "37.04"},
                         {"126.05", "37.05"}, {"126.06", "37.06"}, {"126.07", "37.07"}, {"126.08", "37.08"},
                         {"126.09", "37.09"}, {"126.10", "37.10"}, {"126.11", "37.11"}, {"126.12", "37.12"}};
  const CString eight = L"127.1@35.1@\n127.2@35.2@\n127.3@35.3@\n127.4@35.4@\n127.5@35.5@\n127.6@35.6@\n"
                        L"127.7@35.7@\n127.8@35.8@";
  const Points eightPoints = {{"127.1", "35.1"}, {"127.2", "35.2"}, {"127.3", "35.3"}, {"127.4", "35.4"},
                              {"127.5", "35.5"}, {"127.6", "35.6"}, {"127.7", "35.7"}, {"127.8", "35.8"}};
  poly.Put(Zone(1, "Depot", twelve));
  poly.Put(Zone(4, "Farm", {{"128.1", "36.1"}, {"128.2", "36.2"}, {"128.3", "36.1"}}));
  ConnectWith(kDefinition);
  ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_POLYGON));
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows().size() == 2 && dlg->m_session.ZoneListDone(); }, kTimeoutMs));

  // EDIT of zone 1 at once after SEND of zone 2.
  ClickButton(Page(), IDC_SETTING_POLYGON_ADD);
  Page()->EnableMainTabControl(FALSE);  // as the map's SEND does
  Send(2, eight, 8);
  SelectRows({L"01"});
  ClickButton(Page(), IDC_SETTING_POLYGON_EDIT);
  ASSERT_TRUE(platform::PumpUntil([&] { return poly.Get(2).points.size() == 8u; }, kTimeoutMs));
  EXPECT_EQ(poly.Get(2).points, eightPoints) << "the written zone keeps its own points";
  CString expected;
  for (const auto& p : twelve) expected += CString::FromUtf8(p.first + "@" + p.second + "\n");
  expected += L"@\n@\n@\n";
  EXPECT_TRUE(platform::PumpUntil([&] { return Page()->m_strMapPointText == expected; }, kTimeoutMs))
      << Page()->m_strMapPointText.ToUtf8();
  if (Page()->m_pPolyDetailDlg != nullptr) Page()->m_pPolyDetailDlg->SendMessage(WM_CLOSE, 0, 0);
  ASSERT_TRUE(platform::PumpUntil([&] { return Page()->IsWindowEnabled() && dlg->m_tabPages.IsWindowEnabled(); },
                                  kTimeoutMs));

  // DELETE of zone 4 at once after SEND of zone 3.
  ClickButton(Page(), IDC_SETTING_POLYGON_ADD);
  Page()->EnableMainTabControl(FALSE);
  Send(3, eight, 8);
  SelectRows({L"04"});
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  ClickButton(Page(), IDC_SETTING_POLYGON_DELETE);
  ASSERT_TRUE(platform::PumpUntil([&] { return poly.Get(4).points.empty() && poly.Get(3).points.size() == 8u; },
                                  kTimeoutMs))
      << "zone 4 erased and zone 3 written";
  EXPECT_EQ(poly.Get(3).points, eightPoints);
  EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
}

// A zone write whose packet is never acknowledged (the device names another packet) ends after the
// time-out with the failure message, and the tab strip is given back.
TEST_F(PolygonUserTest, AWriteWithoutItsAcknowledgementEndsAfterTheTimeOut) {
  ConnectWith(kDefinition);
  ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_POLYGON));
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_session.ZoneListDone() && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  poly.SetAckPacketShift(5);
  platform::ManualClock clock(platform::GetClock().NowMs());
  platform::SetClock(&clock);
  ClickButton(Page(), IDC_SETTING_POLYGON_ADD);
  Page()->EnableMainTabControl(FALSE);  // as the map's SEND does
  Send(2, L"127.1@35.1@\n127.2@35.2@\n127.3@35.3@", 3);
  const bool ended = testutil::WaitUntil(
      [&] {
        clock.Advance(100);
        platform::PumpPendingEvents();
        return LogHas(L"Polygon zone 2 was not written");
      },
      kTimeoutMs);
  platform::SetClock(nullptr);
  ASSERT_TRUE(ended) << "the write ended";
  EXPECT_TRUE(dlg->m_tabPages.IsWindowEnabled());
  EXPECT_TRUE(Page()->GetDlgItem(IDC_SETTING_POLYGON_EDIT)->IsWindowEnabled());
  // The device answers again: the next write goes through.
  poly.SetAckPacketShift(0);
  ClickButton(Page(), IDC_SETTING_POLYGON_ADD);
  Send(2, L"127.1@35.1@\n127.2@35.2@\n127.3@35.3@", 3);
  EXPECT_TRUE(platform::PumpUntil([&] { return poly.Get(2).points.size() == 3u; }, kTimeoutMs));
}

}  // namespace

namespace polygon_test {

// The session ends while DELETE of three zones waits, in its question or in a pause between the
// commands: DELETE stops with the page, and the program connects again and lists the zones.
TEST_F(PolygonUserTest, DeleteOfSeveralZonesStopsWhenTheSessionEndsInsideIt) {
  using testsupport::SessionEnd;
  struct Case {
    SessionEnd how;
    bool inQuestion;  // while the question is open, else in the first pause
  };
  const Case cases[] = {{SessionEnd::Unplug, true},       {SessionEnd::Disconnect, false},
                        {SessionEnd::Unplug, false},      {SessionEnd::SystemStart, false},
                        {SessionEnd::CloseWindow, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(testsupport::SessionEndName(c.how)) + (c.inQuestion ? " in the question" : " in a pause"));
    if (!sim.IsRunning()) {
      ASSERT_TRUE(sim.Start()) << sim.LastError();
    }
    ASSERT_TRUE(testsupport::WaitForPortListed(dlg, sim)) << "the port is listed";
    if (dlg->m_bPortOpen) ClickButton(dlg, IDC_BTN_DISCONNECT);
    for (int zone : {1, 2, 3}) poly.Put(Zone(zone, "Zone", {{"126.1", "37.1"}, {"126.2", "37.2"}, {"126.3", "37.1"}}));
    ConnectWith(kDefinition);
    ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_POLYGON));
    ASSERT_TRUE(platform::PumpUntil([&] { return Rows().size() == 3 && dlg->m_session.ZoneListDone(); }, kTimeoutMs));
    SelectRows({L"01", L"02", L"03"});
    const HWND page = Page()->GetSafeHwnd();
    auto end = [this, how = c.how, page] { testsupport::EndSessionUnderPage(how, dlg, sim, page); };
    if (c.inQuestion) {
      platform::ModalService::Instance().ExpectMessageBox(IDOK, end);
    } else {
      platform::ModalService::Instance().ExpectMessageBox(IDOK);
      testsupport::AtNextPump(end);
    }
    ClickButton(Page(), IDC_SETTING_POLYGON_DELETE);
    EXPECT_EQ(CWnd::FromHandle(page), nullptr) << "the session ended inside DELETE";
    if (c.how == SessionEnd::SystemStart) {
      // The device starts again: the session comes back with a new page.
      ASSERT_TRUE(platform::PumpUntil([&] { return Page() != nullptr && !dlg->m_session.DefinitionAwaited(); }, kTimeoutMs));
    }
  }
}

// Every call into the zone map is a wait: the session ends inside SEND's read of the drawn zone or
// inside NEXT's preparation of a loaded map. The page goes with its wizard, nothing is written, and
// the program connects again.
TEST_F(PolygonWizardTest, TheSessionEndsInsideACallIntoTheZoneMap) {
  using testsupport::SessionEnd;
  struct Case {
    const char* name;
    bool send;  // SEND on the map, else NEXT of step 1 with the map loaded
    SessionEnd how;
  };
  const Case cases[] = {
      {"unplug in SEND's page call", true, SessionEnd::Unplug},
      {"Disconnect in NEXT's preparation of the map", false, SessionEnd::Disconnect},
      {"Disconnect in SEND's page call", true, SessionEnd::Disconnect},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!sim.IsRunning()) {
      ASSERT_TRUE(sim.Start()) << sim.LastError();
    }
    ASSERT_TRUE(testsupport::WaitForPortListed(dlg, sim)) << "the port is listed";
    if (dlg->m_bPortOpen) ClickButton(dlg, IDC_BTN_DISCONNECT);
    poly.Put(Zone(1, "Depot", {{"126.1", "37.1"}, {"126.2", "37.2"}, {"126.3", "37.1"}}));
    ASSERT_NO_FATAL_FAILURE(ConnectAndOpenPolygonTab());
    ASSERT_TRUE(platform::PumpUntil([&] { return Rows().size() == 1; }, kTimeoutMs));
    ASSERT_NO_FATAL_FAILURE(AddUpToTheMap(L"Yard", true));
    if (!c.send) {
      ClickButton(Map(), IDC_POLYMAP_PREV);
      ASSERT_TRUE(Detail()->IsWindowVisible());
    }
    const size_t lines = poly.Lines().size();
    const HWND page = Page()->GetSafeHwnd();
    testsupport::AtNextPump([this, how = c.how, page] { testsupport::EndSessionUnderPage(how, dlg, sim, page); });
    if (c.send) {
      ClickButton(Map(), IDC_POLYMAP_SEND);
    } else {
      ClickButton(Detail(), IDOK);
    }
    EXPECT_EQ(CWnd::FromHandle(page), nullptr) << "the session ended inside the page call";
    EXPECT_EQ(poly.Lines().size(), lines) << "nothing was written";
  }
}

}  // namespace

namespace polygon_test {

// The session ends while EDIT waits for a zone write that the device does not acknowledge: EDIT
// stops with the page, and the program connects again and lists the zones.
TEST_F(PolygonUserTest, EditWaitingForAWriteStopsWhenTheSessionEndsInsideIt) {
  using testsupport::SessionEnd;
  for (SessionEnd how : {SessionEnd::Disconnect, SessionEnd::Unplug, SessionEnd::SystemStart, SessionEnd::CloseWindow}) {
    SCOPED_TRACE(testsupport::SessionEndName(how));
    ASSERT_NO_FATAL_FAILURE(testsupport::StartRound(dlg, sim));
    poly.SetAckPacketShift(0);
    poly.Put(Zone(1, "Zone", {{"126.1", "37.1"}, {"126.2", "37.2"}, {"126.3", "37.1"}}));
    ConnectWith(kDefinition);
    ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_POLYGON));
    ASSERT_TRUE(platform::PumpUntil([&] { return Rows().size() == 1 && dlg->m_session.ZoneListDone(); }, kTimeoutMs));
    poly.SetAckPacketShift(5);  // the write is never acknowledged
    ClickButton(Page(), IDC_SETTING_POLYGON_ADD);
    Send(2, L"127.1@35.1@\n127.2@35.2@\n127.3@35.3@", 3);
    SelectRows({L"01"});
    const HWND page = Page()->GetSafeHwnd();
    testsupport::AtNextPump([this, how, page] { testsupport::EndSessionUnderPage(how, dlg, sim, page); });
    ClickButton(Page(), IDC_SETTING_POLYGON_EDIT);
    EXPECT_EQ(CWnd::FromHandle(page), nullptr) << "the session ended inside EDIT";
    if (how == SessionEnd::SystemStart) {
      ASSERT_TRUE(platform::PumpUntil([&] { return Page() != nullptr && !dlg->m_session.DefinitionAwaited(); }, kTimeoutMs));
      EXPECT_FALSE(dlg->m_polygonWrite.IsActive()) << "the write ended with the session";
    }
  }
}

}  // namespace

namespace polygon_test {

// The session ends in the middle of a zone write of several point packets, after the device has
// acknowledged some of them: the device restarts ("System Start"), or the user disconnects or
// unplugs it while the write waits for an acknowledgement or while its next packet still waits in
// the transmitter. No packet of the old write is sent after the session's end nor reaches the
// device after the ready command of the next session, the next session's definition download ends
// without a message, and the window writes a zone again.
TEST_F(PolygonUserTest, AZoneWriteEndsWithItsSession) {
  using testsupport::SessionEnd;
  struct Case {
    SessionEnd how;
    int afterPacket;  // the last packet acknowledged before the session ends
    // The acknowledgement of the packet after it is taken just before the session ends, in the
    // same pass of the message loop: its next packet waits in the transmitter then.
    bool queued;
  };
  const Case cases[] = {{SessionEnd::SystemStart, 1, false}, {SessionEnd::SystemStart, 2, false},
                        {SessionEnd::SystemStart, 4, false}, {SessionEnd::Disconnect, 2, false},
                        {SessionEnd::Disconnect, 2, true},   {SessionEnd::Unplug, 2, false}};
  // Twenty points: the settings packet, four point packets and the end packet.
  CString twenty;
  for (int p = 1; p <= 20; ++p) {
    CString point;
    point.Format(L"127.%02d@35.%02d@\n", p, p);
    twenty += point;
  }
  const CString four = L"126.1@37.1@\n126.2@37.2@\n126.3@37.3@\n126.4@37.4@";
  auto packets = [&] {
    int n = 0;
    for (const std::string& line : poly.Lines()) n += line.find("PLG;") != std::string::npos ? 1 : 0;
    return n;
  };
  // The lines the device received after the last ready command.
  auto linesAfterReady = [&] {
    const std::vector<std::string> lines = sim.ReceivedLines();
    size_t ready = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find("PVRRdy") != std::string::npos) ready = i;
    return ready < lines.size() ? std::vector<std::string>(lines.begin() + static_cast<long>(ready) + 1, lines.end())
                                : std::vector<std::string>();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(testsupport::SessionEndName(c.how)) + " after packet " + std::to_string(c.afterPacket) +
                 (c.queued ? " with the next packet queued" : ""));
    if (!sim.IsRunning()) {
      ASSERT_TRUE(sim.Start()) << sim.LastError();
    }
    ASSERT_TRUE(testsupport::WaitForPortListed(dlg, sim)) << "the port is listed";
    if (dlg->m_bPortOpen) ClickButton(dlg, IDC_BTN_DISCONNECT);
    poly.RestartAfterPacket(0);
    poly.StallAfterPacket(0);
    for (int zone = 2; zone <= 3; ++zone) poly.Put(Zone(zone, "", {}));
    poly.Put(Zone(1, "Depot", {{"126.1", "37.1"}, {"126.2", "37.2"}, {"126.3", "37.1"}}));
    ConnectWith(kDefinition);
    ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_POLYGON));
    ASSERT_TRUE(platform::PumpUntil([&] { return Rows().size() == 1 && dlg->m_session.ZoneListDone(); }, kTimeoutMs));

    const int before = packets();
    const unsigned session = dlg->m_nSessionGeneration;
    const HWND page = Page()->GetSafeHwnd();
    if (c.how == SessionEnd::SystemStart) poly.RestartAfterPacket(c.afterPacket);
    else poly.StallAfterPacket(c.afterPacket);
    ClickButton(Page(), IDC_SETTING_POLYGON_ADD);
    Page()->EnableMainTabControl(FALSE);  // as the map's SEND does
    Send(2, twenty, 20);
    if (c.how == SessionEnd::SystemStart) {
      ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_nSessionGeneration != session; }, kTimeoutMs))
          << "the device restarted";
    } else {
      // The write waits for the acknowledgement of the packet after the last one answered.
      ASSERT_TRUE(platform::PumpUntil([&] { return packets() == before + c.afterPacket + 1; }, kTimeoutMs));
      EXPECT_TRUE(dlg->m_polygonWrite.IsActive());
      const int next = c.afterPacket + (c.queued ? 2 : 1);
      if (c.queued) dlg->DispatchReceivedLine(CString::FromUtf8("$TPLG;Res;01;OK;" + std::to_string(c.afterPacket + 1) + "\r"));
      testsupport::EndSessionUnderPage(c.how, dlg, sim, page);
      const CString unsent = CString::FromUtf8("PLG;" + std::to_string(next) + ";");
      EXPECT_TRUE(platform::PumpUntil([&] { return !dlg->TransmitQueued(); }, kTimeoutMs));
      EXPECT_FALSE(LogHas(unsent)) << "a packet of the ended write was sent: " << unsent.ToUtf8();
      ASSERT_FALSE(dlg->m_bPortOpen);
      poly.StallAfterPacket(0);
      if (!sim.IsRunning()) {
        ASSERT_TRUE(sim.Start()) << sim.LastError();
      }
      ASSERT_TRUE(testsupport::WaitForPortListed(dlg, sim)) << "the port is listed";
      ConnectWith(kDefinition);
    }
    // The next session: its definition download ended without a message (an unexpected message box
    // fails the test), the page is a new one, and the zones are listed.
    ASSERT_TRUE(platform::PumpUntil([&] { return Page() != nullptr && !dlg->m_session.DefinitionAwaited(); }, kTimeoutMs));
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
    EXPECT_EQ(CWnd::FromHandle(page), nullptr) << "the page went with the session";
    EXPECT_FALSE(dlg->m_polygonWrite.IsActive()) << "the write ended with the session";
    ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_POLYGON));
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_session.ZoneListDone() && !Rows().empty(); }, kTimeoutMs));
    for (const std::string& line : linesAfterReady())
      EXPECT_EQ(line.find("PLG;"), std::string::npos) << "a packet of the old write reached the new session: " << line;

    // The window writes a zone again.
    ClickButton(Page(), IDC_SETTING_POLYGON_ADD);
    Page()->EnableMainTabControl(FALSE);
    Send(3, four, 4);
    ASSERT_TRUE(platform::PumpUntil([&] { return poly.Get(3).points.size() == 4u; }, kTimeoutMs));
    EXPECT_TRUE(platform::PumpUntil(
        [&] { return !dlg->m_polygonWrite.IsActive() && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  }
}

}  // namespace

namespace polygon_test {

// The definition is replaced under the zone wizard of the settings page: the device's version reply
// arrives again (a VR835 of firmware 51 or later, which loads its definition anew; its download is
// held back so that the wizard meets the freed model, not a new page) inside a call into the zone
// map of EDIT's SEND, or of NEXT preparing the loaded map, or with step 1 open. The wizard ends with
// the definition it was opened for: no zone of it is written into the device (neither by the SEND
// that waited nor by a SEND on a map shown again), step 1 walks no freed list (the sanitizer build),
// and the tab strip is given back.
TEST_F(PolygonWizardTest, ADefinitionReplacedUnderTheZoneWizardEndsIt) {
  enum class When { StepOneOpen, InNextsMapPreparation, InSendsPageCall };
  struct Case {
    const char* name;
    When when;
  };
  const Case cases[] = {
      {"version reply with step 1 open, then Cancel", When::StepOneOpen},
      {"version reply inside NEXT's preparation of the loaded map", When::InNextsMapPreparation},
      {"version reply inside SEND's page call", When::InSendsPageCall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tracker.SetIgnored("GetXml", false);
    if (dlg->m_bPortOpen) ClickButton(dlg, IDC_BTN_DISCONNECT);
    poly.Put(Zone(1, "Depot", {{"126.1", "37.1"}, {"126.2", "37.2"}, {"126.3", "37.1"}}));
    ASSERT_NO_FATAL_FAILURE(ConnectAndOpenPolygonTab());
    ASSERT_TRUE(platform::PumpUntil([&] { return Rows().size() == 1; }, kTimeoutMs));
    tracker.SetIgnored("GetXml", true);
    SelectRows({L"01"});
    ClickButton(Page(), IDC_SETTING_POLYGON_EDIT);
    ASSERT_NE(Detail(), nullptr);
    ASSERT_TRUE(Detail()->IsWindowVisible());
    const HWND detailWnd = Detail()->GetSafeHwnd();
    HWND mapWnd = nullptr;
    const size_t lines = poly.Lines().size();
    // The device starts again and gives its version reply to the new session's query: the model of
    // the definition the wizard was opened for is gone. (A version line nobody asked for changes
    // nothing.)
    auto replaced = [this] {
      const unsigned model = dlg->m_nModelGeneration;
      ASSERT_TRUE(tracker.SendSystemStart());
      ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_nModelGeneration != model; }, kTimeoutMs))
          << "the version reply reset the definition";
    };
    if (c.when == When::StepOneOpen) {
      replaced();
    } else {
      ClickButton(Detail(), IDOK);
      ASSERT_NE(Map(), nullptr);
      mapWnd = Map()->GetSafeHwnd();
      ASSERT_TRUE(platform::PumpUntil([&] { return Map()->CallScript(L"getPointCount") == L"3"; }, 30000))
          << "the stored zone is drawn";
      bool done = false;
      testsupport::AtNextPump([&] {
        done = true;
        replaced();
      });
      if (c.when == When::InSendsPageCall) {
        ClickButton(Map(), IDC_POLYMAP_SEND);
      } else {
        ClickButton(Map(), IDC_POLYMAP_PREV);
        ASSERT_TRUE(Detail()->IsWindowVisible());
        ClickButton(Detail(), IDOK);
      }
      EXPECT_TRUE(done) << "the version reply came inside the page call";
    }
    // The user goes on with whichever step still shows: SEND on the map, Cancel on step 1.
    if (CWnd* map = CWnd::FromHandle(mapWnd); mapWnd != nullptr && map != nullptr && map->IsWindowVisible())
      ClickButton(map, IDC_POLYMAP_SEND);
    if (CWnd* detail = CWnd::FromHandle(detailWnd); detail != nullptr && detail->IsWindowVisible())
      ClickButton(detail, IDCANCEL);
    EXPECT_EQ(CWnd::FromHandle(detailWnd), nullptr) << "step 1 ended with the definition";
    if (mapWnd != nullptr) {
      EXPECT_EQ(CWnd::FromHandle(mapWnd), nullptr) << "the map ended with the definition";
    }
    EXPECT_FALSE(dlg->m_polygonWrite.IsActive()) << "no zone write started";
    EXPECT_FALSE(LogHas(L"PLG;")) << "no zone packet was sent";
    EXPECT_EQ(poly.Lines().size(), lines) << "no zone of the replaced definition is written";
    EXPECT_TRUE(dlg->m_tabPages.IsWindowEnabled()) << "the tab strip is given back";
  }
  tracker.SetIgnored("GetXml", false);
}

}  // namespace

namespace polygon_test {

// A zone write holds its zone, its packets and the tab strip to its end: closing step 1 of the
// wizard (as the map's SEND does) gave the strip back, and another tab then cleared the page whose
// point packets the write was sending and stopped the acknowledgements from being taken: the device
// held none of the 12 points while the table listed the zone, and the log blamed the device.
TEST_F(PolygonUserTest, AZoneWriteKeepsItsZoneAndTheTabStripToItsEnd) {
  const Points twelve = {{"126.01", "37.01"}, {"126.02", "37.02"}, {"126.03", "37.03"}, {"126.04", "37.04"},
                         {"126.05", "37.05"}, {"126.06", "37.06"}, {"126.07", "37.07"}, {"126.08", "37.08"},
                         {"126.09", "37.09"}, {"126.10", "37.10"}, {"126.11", "37.11"}, {"126.12", "37.12"}};
  CString text;
  for (const auto& p : twelve) text += CString::FromUtf8(p.first + "@" + p.second + "@\n");
  ConnectWith(kDefinition);
  ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_POLYGON));
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_session.ZoneListDone() && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));

  ClickButton(Page(), IDC_SETTING_POLYGON_ADD);
  EXPECT_FALSE(dlg->m_tabPages.IsWindowEnabled()) << "step 1 holds the strip";
  Send(2, text, 12);
  EXPECT_FALSE(dlg->m_tabPages.IsWindowEnabled()) << "the write holds the strip once step 1 is closed";

  // Another page is shown while the packets go out (as a tab change would, were the strip given).
  int general = -1;
  for (int i = 0; i < dlg->m_nTabCount && general < 0; ++i)
    if (dlg->m_tabInfo[i].nType != TAB_TYPE_POLYGON) general = i;
  ASSERT_GE(general, 0);
  dlg->m_tabPages.SetCurSel(general);
  dlg->OnTabSelChange(nullptr, nullptr);
  EXPECT_FALSE(dlg->m_tabPages.IsWindowEnabled()) << "the write still holds the strip";

  ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_polygonWrite.IsActive(); }, kTimeoutMs)) << "the write ended";
  EXPECT_EQ(poly.Get(2).points, twelve) << "the device holds the zone's own points";
  EXPECT_FALSE(LogHas(L"Polygon zone 2 was not written"));
  EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() == TRUE; }, kTimeoutMs))
      << "the strip comes back with the write's end";
  EXPECT_FALSE(dlg->TabLockHeld());
}

// EDIT takes only its own zone's point packets, in order: a packet of another zone (a late answer
// to an EDIT before) in front of the zone's own, or a packet repeated with other points, filled the
// next block, and the map showed another zone's points or lost the zone's last ones. Each such
// packet is logged as not used; the zone's own points reach the map.
TEST_F(PolygonUserTest, EditTakesOnlyItsOwnZonesPacketsInOrder) {
  enum class Stray { OtherZone, Repeated };
  struct Case {
    const char* name;
    Stray stray;
    const wchar_t* logged;
  } cases[] = {
      {"another zone's packet in front", Stray::OtherZone, L"Points of zone 1 (packet 2)"},
      {"a packet repeated with other points", Stray::Repeated, L"Points of zone 2 (packet 2)"},
  };
  poly.Put(Zone(1, "Depot", {{"126.1", "37.1"}, {"126.2", "37.2"}, {"126.3", "37.1"}}));
  poly.Put(Zone(2, "Port", {{"127.1", "35.1"}, {"127.2", "35.2"}, {"127.3", "35.3"}, {"127.4", "35.4"},
                            {"127.5", "35.5"}, {"127.6", "35.6"}, {"127.7", "35.7"}}));
  // Shared with the device's thread, which may answer after the test's body has ended.
  const auto strayWay = std::make_shared<std::atomic<Stray>>(Stray::OtherZone);
  devsim::PolygonDevice* device = &poly;
  sim.AddFirstHandler([strayWay, device](const std::string& line, devsim::Responder& out) {
    const size_t at = line.find("PLC;GetPolygonGroupPos;2");
    if (at == std::string::npos) return false;
    const Stray stray = strayWay->load();
    const std::vector<std::string> own = device->Answer(line);
    if (stray == Stray::OtherZone) {
      std::string other = line;
      other.replace(at, 24, "PLC;GetPolygonGroupPos;1");
      for (const std::string& l : device->Answer(other)) out.SendLine(l);
    }
    for (size_t i = 0; i < own.size(); ++i) {
      out.SendLine(own[i]);
      if (stray == Stray::Repeated && i == 0) {
        std::string repeated = own[i];
        const size_t lng = repeated.find(";127.1;");
        if (lng != std::string::npos) repeated.replace(lng, 7, ";129.9;");
        out.SendLine(repeated);
      }
    }
    return true;
  });
  ConnectWith(kDefinition);
  ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_POLYGON));
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows().size() == 2 && dlg->m_session.ZoneListDone(); }, kTimeoutMs));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    strayWay->store(c.stray);
    SelectRows({L"02"});
    ClickButton(Page(), IDC_SETTING_POLYGON_EDIT);
    ASSERT_TRUE(platform::PumpUntil([&] { return !Page()->m_strMapPointText.IsEmpty(); }, kTimeoutMs));
    EXPECT_EQ(Page()->m_strMapPointText,
              CString(L"127.1@35.1\n127.2@35.2\n127.3@35.3\n127.4@35.4\n127.5@35.5\n127.6@35.6\n127.7@35.7\n@\n@\n@\n"));
    EXPECT_TRUE(platform::PumpUntil([&] { return LogHas(c.logged); }, kTimeoutMs)) << "the stray packet is logged";
    ASSERT_NE(Page()->m_pPolyDetailDlg, nullptr);
    Page()->m_pPolyDetailDlg->SendMessage(WM_CLOSE, 0, 0);
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() == TRUE; }, kTimeoutMs));
  }
}

// Step 1 knows a zone's active and out-active choices by the definition's own names, whatever the
// interface shows: a tracker whose definition is shown translated, in Portuguese, whose dictionary
// gives both the same word; EDIT shows each as read and NEXT reads each into its own field.
TEST_F(PolygonWizardTest, StepOneKnowsActiveAndOutActiveByTheirOwnNamesInPortuguese) {
  std::string definition = kWizardDefinition;
  const std::string active = "<item id=\"12\" fid=\"Active\"";
  const size_t at = definition.find(active);
  ASSERT_NE(at, std::string::npos);
  definition.insert(at, "<item id=\"12\" fid=\"Out Active\" type=\"combo\" num=\"3\" curr=\"No\">"
                        "<ele>No</ele><ele>In</ele><ele>Out</ele></item>");
  ASSERT_NO_FATAL_FAILURE(ConnectInPortuguese("Active=Ativo\nOut Active=Ativo\n", definition));

  // The two rows of role 12: the active flag has two choices, the out-active one three; both are
  // shown by the same word.
  auto row = [&](int options) -> CComboBox* {
    for (POSITION pos = Page()->m_pParamList->GetHeadPosition(); pos != nullptr;) {
      auto* p = static_cast<PARAM_INFO*>(Page()->m_pParamList->GetNext(pos));
      const SUBGROUP_PARAM& g = p->subGroups[1];
      if (g.nId != 1 || g.nRowId != 12 || g.nOptions != options) continue;
      EXPECT_EQ(g.strName, CString(L"Ativo"));
      return dynamic_cast<CComboBox*>(Detail()->ValueControl(p));
    }
    return nullptr;
  };
  SelectRows({L"01"});
  ClickButton(Page(), IDC_SETTING_POLYGON_EDIT);
  ASSERT_NE(Detail(), nullptr);
  ASSERT_TRUE(Detail()->IsWindowVisible());
  CComboBox* activeBox = row(2);
  CComboBox* outBox = row(3);
  ASSERT_NE(activeBox, nullptr);
  ASSERT_NE(outBox, nullptr);
  EXPECT_EQ(activeBox->GetCurSel(), 1) << "the zone is active";
  EXPECT_EQ(outBox->GetCurSel(), 0) << "the out-active choice as read";
  activeBox->SetCurSel(0);
  outBox->SetCurSel(2);
  ClickButton(Detail(), IDOK);
  EXPECT_FALSE(Detail()->IsWindowVisible()) << "NEXT went on to the map";
  EXPECT_EQ(Detail()->m_zone.bActive, 0);
  EXPECT_EQ(Detail()->m_zone.nOutActive, 2);
  ASSERT_NE(Map(), nullptr);
  Map()->OnBnClickedCancel();
}

// The polygon page knows its choices by the definition's own labels, whatever words the interface
// shows: in Portuguese, with a dictionary that gives the service switch's two options one word and
// the zone's active choices another, and that translates those words again. The service switch
// starts on the definition's "Enable" and SEND sends it; a new zone's step 1 starts on the
// definition's "On"; each page is known by its definition's title, not by the device's word for
// its file.
TEST_F(PolygonWizardTest, ChoicesAndTitlesAreKnownByTheirOwnLabelsInPortuguese) {
  ASSERT_NO_FATAL_FAILURE(ConnectInPortuguese(
      "Enable=Ativado\nDisable=Ativado\nAtivado=Ligado\nOn=Sim\nOff=Sim\nSim=Certo\nPolygon=Zonas\n",
      kWizardDefinition));
  EXPECT_TRUE(dlg->m_bPolygonServiceEnable) << "the definition's service switch is on";
  int polygonTab = -1;
  for (int t = 0; t < dlg->m_nTabCount; ++t) {
    if (dlg->m_tabInfo[t].nType == TAB_TYPE_POLYGON) polygonTab = t;
  }
  ASSERT_GE(polygonTab, 0);
  EXPECT_EQ(dlg->m_tabInfo[polygonTab].strTitle, CString(L"Zonas"));
  EXPECT_EQ(TabOwnTitle(dlg->m_tabInfo[polygonTab]), CString(L"Polygon")) << "never the device's word PLG";
  EXPECT_EQ(TabOwnTitle(dlg->m_tabInfo[0]), CString(L"General"));

  // The switch is shown on its "Enable" option and SEND sends it.
  CComboBox* service = nullptr;
  for (POSITION pos = Page()->m_pParamList->GetHeadPosition(); pos != nullptr && service == nullptr;) {
    auto* p = static_cast<PARAM_INFO*>(Page()->m_pParamList->GetNext(pos));
    if (p->subGroups[0].strHdr == L"PLS" && p->subGroups[0].nRowId == 0) service = dynamic_cast<CComboBox*>(p->pValueWnd);
  }
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->GetCurSel(), 1);
  const size_t before = poly.Lines().size();
  ClickButton(Page(), IDC_SETTING_SEND);
  ASSERT_TRUE(platform::PumpUntil([&] { return poly.Lines().size() > before; }, kTimeoutMs));
  EXPECT_EQ(poly.Service(), "1;30");

  // A new zone starts on the definition's active choice, "On", though both are shown alike.
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() && Page()->IsWindowEnabled(); }, kTimeoutMs));
  ClickButton(Page(), IDC_SETTING_POLYGON_ADD);
  ASSERT_NE(Detail(), nullptr);
  ASSERT_TRUE(Detail()->IsWindowVisible());
  auto* activeBox = dynamic_cast<CComboBox*>(DetailControl(L"Active"));
  ASSERT_NE(activeBox, nullptr);
  EXPECT_EQ(activeBox->GetCurSel(), 1);
  ClickButton(Detail(), IDCANCEL);
}

// A zone's own texts are edited as the device holds them, whatever the dictionary makes of them:
// EDIT shows the label the device has and NEXT keeps it, so the write does not replace it with a
// Portuguese word.
TEST_F(PolygonWizardTest, AZoneEditedInPortugueseKeepsItsOwnTexts) {
  std::string definition = kWizardDefinition;
  const std::string name = "<item id=\"11\" fid=\"Name\"";
  ASSERT_NE(definition.find(name), std::string::npos);
  definition.insert(definition.find(name), "<item id=\"2\" fid=\"Label\" type=\"edit\" max=\"10\"/>");
  devsim::SimPolygonZone zone = Zone(1, "Depot", {{"126.1", "37.1"}, {"126.2", "37.2"}, {"126.3", "37.1"}});
  zone.roles[1] = "North";
  poly.Put(zone);
  ASSERT_NO_FATAL_FAILURE(ConnectInPortuguese("North=Norte\nDepot=Deposito\nLabel=Etiqueta\n", definition));
  SelectRows({L"01"});
  ClickButton(Page(), IDC_SETTING_POLYGON_EDIT);
  ASSERT_NE(Detail(), nullptr);
  ASSERT_TRUE(Detail()->IsWindowVisible());
  CWnd* label = DetailControl(L"Label");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetWindowText(), CString(L"North"));
  ClickButton(Detail(), IDOK);
  EXPECT_EQ(Detail()->m_zone.strRole2, CString(L"North"));
  ASSERT_NE(Map(), nullptr);
  Map()->OnBnClickedCancel();
}

// A new zone's texts start as the definition holds them, whatever the dictionary makes of them:
// ADD shows the definition's name for the zone and NEXT keeps it, so the write does not give the
// device a Portuguese word in its place.
TEST_F(PolygonWizardTest, ANewZoneInPortugueseStartsOnTheDefinitionsOwnTexts) {
  ASSERT_NO_FATAL_FAILURE(ConnectInPortuguese("Area=Zona\nZona=Regiao\n", kWizardDefinition));
  ClickButton(Page(), IDC_SETTING_POLYGON_ADD);
  ASSERT_NE(Detail(), nullptr);
  ASSERT_TRUE(Detail()->IsWindowVisible());
  CWnd* name = DetailControl(L"Name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->GetWindowText(), CString(L"Area"));
  ClickButton(Detail(), IDOK);
  EXPECT_EQ(Detail()->m_zone.strRole11, CString(L"Area"));
  ASSERT_NE(Map(), nullptr);
  Map()->OnBnClickedCancel();
}

}  // namespace

namespace polygon_test {

// Each zone operation (step 1 of EDIT, its map, the zone write while a packet's acknowledgement is
// held back) is met from outside in every way: an ERROR line, the refusal of a command the user
// typed, a click on another tab, and the session's end. A line or a click leaves the tab strip off
// and the operation on its own zone: it goes on to the device, which then holds the zone with the
// name typed and its points, and the strip comes back at its end. A session's end takes the
// operation and its lock with it, and nothing more of the zone is written.
TEST_F(PolygonWizardTest, AZoneOperationKeepsItsZoneAndTheTabStripUntilItEnds) {
  using testsupport::Outside;
  enum class Op { StepOne, Map, Write };
  const Points three = {{"126.1", "37.1"}, {"126.2", "37.2"}, {"126.3", "37.1"}};
  devsim::PolygonDevice* device = &poly;
  const auto held = testsupport::HeldAnswer::Install(sim, "XYZ;", "$TXYZ;Res;ERROR",
                                                     [device](const std::string& line) { return device->Answer(line); });
  for (Op op : {Op::StepOne, Op::Map, Op::Write}) {
    for (Outside way : testsupport::AllOutsideWays()) {
      const char* opName = op == Op::StepOne ? "step 1" : op == Op::Map ? "the map" : "the zone write";
      SCOPED_TRACE(std::string(opName) + ", " + testsupport::OutsideName(way));
      if (!sim.IsRunning()) {
        ASSERT_TRUE(sim.Start()) << sim.LastError();
      }
      ASSERT_TRUE(testsupport::WaitForPortListed(dlg, sim)) << "the port is listed";
      if (dlg->m_bPortOpen) ClickButton(dlg, IDC_BTN_DISCONNECT);
      poly.Put(Zone(1, "Depot", three));
      ASSERT_NO_FATAL_FAILURE(ConnectAndOpenPolygonTab());
      ASSERT_TRUE(platform::PumpUntil([&] { return Rows().size() == 1; }, kTimeoutMs));

      // EDIT of zone 1, renamed; on to the map and its SEND as the operation asks.
      SelectRows({L"01"});
      ClickButton(Page(), IDC_SETTING_POLYGON_EDIT);
      ASSERT_NE(Detail(), nullptr);
      ASSERT_TRUE(Detail()->IsWindowVisible());
      auto* name = dynamic_cast<CEdit*>(DetailControl(L"Name"));
      ASSERT_NE(name, nullptr);
      name->SetWindowText(L"Yard");
      const HWND detailWnd = Detail()->GetSafeHwnd();
      HWND mapWnd = nullptr;
      auto toTheMap = [&] {
        ClickButton(Detail(), IDOK);
        ASSERT_NE(Map(), nullptr);
        mapWnd = Map()->GetSafeHwnd();
        ASSERT_TRUE(platform::PumpUntil([&] { return Map()->CallScript(L"getPointCount") == L"3"; }, 30000))
            << "the stored zone is drawn";
      };
      if (op != Op::StepOne) {
        ASSERT_NO_FATAL_FAILURE(toTheMap());
      }
      if (op == Op::Write) {
        // The zone's point packet is taken, its acknowledgement held back.
        held->HoldNext("PLG;2;");
        ClickButton(Map(), IDC_POLYMAP_SEND);
        ASSERT_TRUE(platform::PumpUntil([&] { return !held->Held().empty(); }, kTimeoutMs)) << "the point packet went out";
        ASSERT_TRUE(dlg->m_polygonWrite.IsActive());
      }
      EXPECT_FALSE(dlg->m_tabPages.IsWindowEnabled()) << "the operation holds the strip";
      EXPECT_TRUE(dlg->TabLockHeld());
      const size_t lines = poly.Lines().size();

      if (testsupport::EndsTheSession(way)) {
        const HWND page = Page()->GetSafeHwnd();
        testsupport::EndSessionUnderPage(testsupport::AsSessionEnd(way), dlg, sim, page);
        EXPECT_FALSE(dlg->m_polygonWrite.IsActive());
        testsupport::ExpectTheOperationWentWithTheSession(dlg, detailWnd, mapWnd);
        EXPECT_EQ(poly.Lines().size(), lines) << "nothing more of the zone was written";
        EXPECT_EQ(poly.Get(1).role11, "Depot") << "the device keeps the zone it had";
        if (way == Outside::CloseWindow) {
          ASSERT_NO_FATAL_FAILURE(OpenAgain());
        }
        continue;
      }

      ASSERT_NO_FATAL_FAILURE(testsupport::MeetFromOutside(way, dlg, sim, [&](const CString& c) { Type(c); }, L"$TXYZ;1",
                                                           L"XYZ;Res;ERROR", TAB_TYPE_POLYGON));
      EXPECT_FALSE(dlg->m_tabPages.IsWindowEnabled()) << "the strip stays off under the operation";
      EXPECT_TRUE(dlg->TabLockHeld());
      ASSERT_GE(dlg->m_nCurTab, 0);
      EXPECT_EQ(dlg->m_tabInfo[dlg->m_nCurTab].nType, TAB_TYPE_POLYGON) << "the zone's page is still shown";

      // The operation ends itself, into its own zone.
      switch (op) {
        case Op::StepOne:
          ASSERT_TRUE(Detail()->IsWindowVisible());
          ASSERT_NO_FATAL_FAILURE(toTheMap());
          ClickButton(Map(), IDC_POLYMAP_SEND);
          break;
        case Op::Map:
          ASSERT_TRUE(Map()->IsWindowVisible());
          ClickButton(Map(), IDC_POLYMAP_SEND);
          break;
        case Op::Write:
          ASSERT_TRUE(sim.Send(held->Held().front() + "\r\n"));
          break;
      }
      ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_polygonWrite.IsActive() && poly.Get(1).role11 == "Yard"; },
                                      kTimeoutMs))
          << "the zone was written";
      EXPECT_EQ(poly.Get(1).points, three) << "with its own points";
      EXPECT_FALSE(LogHas(L"Polygon zone 1 was not written"));
      EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() == TRUE; }, kTimeoutMs))
          << "the strip comes back when the operation ends";
      EXPECT_FALSE(dlg->TabLockHeld());
    }
  }
}

}  // namespace
