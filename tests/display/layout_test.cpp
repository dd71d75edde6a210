// On a real X display: every page type of a definition is shown in the main window at its real
// size, in the $-command set, from a JSON definition and in the numbered-parameter set, against the
// simulated tracker; no button, edit, choice or check box is covered by another control or lies
// out of the user's reach.
#include <gtest/gtest.h>

#include <QFontMetrics>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "../devsim/device_window_fixture.h"
#include "devsim/definitionserver.h"
#include "devsim/geofencedevice.h"
#include "devsim/numbereddevice.h"
#include "devsim/polygondevice.h"
#include "devsim/trackerdevice.h"
#include "gui/dlg/bledlg.h"
#include "gui/dlg/geofencedlg.h"
#include "gui/dlg/settingdlg.h"
#include "layout_check.h"
#include "platform/files.h"
#include "platform/pumpwait.h"
#include "reference/default/appregsettings.h"
#include "resources/pageresource.h"
#include "screen_util.h"

namespace layout_test {

// Twenty seconds: the longest any PumpUntil wait here lets the window and the simulated tracker
// take; a wait that runs out fails its assert or, in FaultsOnEveryTab, adds a "did not settle"
// line.
constexpr DWORD kTimeoutMs = 20000;

// A tab of every kind of page; tabId gives the numbered-parameter codes (none in the $-set).
std::string Groups(bool numbered) {
  // Numbered tab codes start at 5 and rise by one per tab, in the order tab() is called: General
  // 5, Report 6, Events 7, Geofence 8, Tags 9, Access points 10, Firmware 11, Polygon 12.
  int code = 5;
  // Captures code by reference, so each call uses the next code. extra is pasted as-is after hdr,
  // so it must begin with a space. Only the opening tag is returned; each caller closes it with
  // </grp>.
  const auto tab = [&](const char* id, const char* title, const char* hdr, const char* extra = "") {
    std::string attrs = std::string("id=\"") + id + "\" title=\"" + title + "\" hdr=\"" + hdr + "\"" + extra;
    if (numbered) attrs += " tab_id=\"" + std::to_string(code++) + "\"";
    return "<grp " + attrs + ">";
  };
  // General: three rounds of the eight kinds plus one choice, 27 items in all. n runs across edits
  // and choices, so IDs never repeat: round 0 gives 0 to 7 and choice 8, round 1 gives 9 to 16 and
  // 17, round 2 gives 18 to 25 and 26.
  std::string xml = tab("1", "General", "GEN");
  const char* kinds[] = {"edit", "passwd", "ip", "check box", "edit_number", "edit_hex", "edit+button", "alert_id"};
  int n = 0;
  for (int round = 0; round < 3; ++round) {
    for (const char* kind : kinds) {
      xml += std::string("<item fid=\"Setting number ") + std::to_string(n) + "\" type=\"" + kind + "\" ID=\"" +
             std::to_string(n) + "\" curr=\"1\" max=\"16\"/>";
      ++n;
    }
    xml += "<item fid=\"Choice " + std::to_string(n) + "\" type=\"combo\" ID=\"" + std::to_string(n) +
           "\" num=\"3\" curr=\"Medium\"><ele>Low</ele><ele>Medium</ele><ele>High</ele></item>";
    ++n;
  }
  xml += "</grp>";
  // 24 report items cycle sAssign, mAssign, lAssign (i 0 small, 1 medium, 2 large, 3 small again),
  // eight of each, so all three tables get many rows.
  xml += tab("1", "Report", "RPT", " type=\"assign\"");
  for (int i = 0; i < 24; ++i) {
    const char* kind = i % 3 == 0 ? "sAssign" : i % 3 == 1 ? "mAssign" : "lAssign";
    xml += std::string("<item fid=\"Report item ") + std::to_string(i) + "\" type=\"" + kind + "\" ID=\"" +
           std::to_string(i) + "\" curr=\"1\"/>";
  }
  xml += "</grp>";
  // An assignment page of a few items: only its tables reach down the page.
  xml += tab("1", "Events", "EVT", " type=\"assign\"");
  // One item of each size, so each of the three tables has exactly one row.
  for (int i = 0; i < 3; ++i) {
    const char* kind = i == 0 ? "sAssign" : i == 1 ? "mAssign" : "lAssign";
    xml += std::string("<item fid=\"Event item ") + std::to_string(i) + "\" type=\"" + kind + "\" ID=\"" +
           std::to_string(i) + "\" curr=\"1\"/>";
  }
  xml += "</grp>";
  // The same id and hdr in the $-set and the numbered set; every column of the geofence record
  // page is a plain edit.
  xml += tab("6", "Geofence", "GEO", " unit=\"1\" min=\"1\" max=\"10\"") +
         "<item fid=\"No\" type=\"edit\"/><item fid=\"Active\" type=\"edit\"/><item fid=\"Latitude\" type=\"edit\"/>"
         "<item fid=\"Longitude\" type=\"edit\"/><item fid=\"Radius\" type=\"edit\"/><item fid=\"IN\" type=\"edit\"/>"
         "<item fid=\"OUT\" type=\"edit\"/></grp>";
  xml += tab("40", "Tags", "BLE", " min=\"1\" max=\"5\"") + "<item fid=\"Active\" type=\"edit\"/></grp>";
  xml += tab("26", "Access points", "APS") + "<item fid=\"Preset\" type=\"edit\"/></grp>";
  xml += tab("37", "Firmware", "FWD") + "<item fid=\"Main\" type=\"file_edit\"/></grp>";
  // The zone sheet declares four columns; ExpectZoneColumnsInView expects the list to show exactly
  // that many.
  xml += tab("19", "Polygon", "PLG", " unit=\"1\" min=\"1\" max=\"6\" ptmax=\"60\"") +
         "<subgrp id=\"0\" hdr=\"PLS\" title=\"Service\">"
         "<item id=\"0\" fid=\"Polygon\" type=\"combo\" num=\"2\" curr=\"Enable\"><ele>Disable</ele><ele>Enable</ele></item>"
         "<item id=\"1\" fid=\"Interval\" type=\"edit\" curr=\"30\"/>"
         "</subgrp>"
         "<subgrp id=\"1\" hdr=\"PLA\" title=\"Zones\">"
         "<mgrp id=\"1\" title=\"Zone Setting\">"
         "<item id=\"0\" fid=\"Zone\" type=\"combo\" num=\"6\"/>"
         "<item id=\"11\" fid=\"Name\" type=\"edit\" curr=\"Area\" max=\"10\"/>"
         "</mgrp>"
         "<sheet id=\"3\" column=\"4\"><column>No</column><column>Name</column><column>Active</column>"
         "<column>Points</column></sheet>"
         "</subgrp></grp>";
  // Groups only; each caller wraps them in a root element carrying that set's protocol attributes.
  return xml;
}

// The same kinds of page in a JSON definition.
std::string JsonDefinition() {
  // The same 27 General items as the XML; a combo's choices go in a "list" object as "index;text"
  // entries.
  std::string general = R"({"General": [{"info": [{"id": "1", "hdr": "GEN"}]})";
  const char* kinds[] = {"edit", "passwd", "ip", "check box", "edit_number", "edit_hex", "edit+button", "alert_id"};
  int n = 0;
  for (int round = 0; round < 3; ++round) {
    for (const char* kind : kinds) {
      general += R"(, {"Setting number )" + std::to_string(n) + R"(": [{"ID": ")" + std::to_string(n) +
                 R"(", "type": ")" + kind + R"(", "value": "1", "max": "16"}]})";
      ++n;
    }
    general += R"(, {"Choice )" + std::to_string(n) + R"(": [{"ID": ")" + std::to_string(n) +
               R"(", "type": "combo", "num": "3", "value": "Medium"}, {"list": [{"0": "0;Low", "1": "1;Medium", "2": "2;High"}]}]})";
    ++n;
  }
  general += "]}";
  // Holds both the Report object and, below, the Events object, joined by a comma.
  std::string report = R"({"Report": [{"info": [{"id": "1", "type": "assign", "hdr": "RPT"}]})";
  for (int i = 0; i < 24; ++i) {
    const char* kind = i % 3 == 0 ? "sAssign" : i % 3 == 1 ? "mAssign" : "lAssign";
    report += R"(, {"Report item )" + std::to_string(i) + R"(": [{"ID": ")" + std::to_string(i) + R"(", "type": ")" +
              kind + R"(", "value": "1"}]})";
  }
  report += "]}";
  // An assignment page of a few items: only its tables reach down the page.
  report += R"(, {"Events": [{"info": [{"id": "1", "type": "assign", "hdr": "EVT"}]})";
  for (int i = 0; i < 3; ++i) {
    const char* kind = i == 0 ? "sAssign" : i == 1 ? "mAssign" : "lAssign";
    report += R"(, {"Event item )" + std::to_string(i) + R"(": [{"ID": ")" + std::to_string(i) + R"(", "type": ")" +
              kind + R"(", "value": "1"}]})";
  }
  report += "]}";
  // The root info carries the same S, D, cmd and res values as the $-set XML root. The polygon
  // sheet again lists four columns.
  return R"({"brelvano": [{"info": [{"S": "$T", "D": ";", "cmd": "SHDC", "res": "SDRDH"}]}, )" + general + ", " + report +
         R"(, {"Zones": [{"info": [{"id": "6", "hdr": "CGF", "unit": "1", "min": "1", "max": "10"}]},
              {"No": [{"type": "edit"}]}, {"Latitude": [{"type": "edit"}]}, {"Longitude": [{"type": "edit"}]},
              {"Radius": [{"type": "edit"}]}, {"IN": [{"type": "edit"}]}, {"OUT": [{"type": "edit"}]}]},
  {"Beacons": [{"info": [{"id": "40", "hdr": "BLE", "min": "1", "max": "5"}]}, {"Mac": [{"type": "edit"}]}]},
  {"Gap": [{"info": [{"id": "36", "hdr": "GAP", "min": "2", "max": "9"}]}, {"Slot": [{"type": "edit"}]}]},
  {"Download": [{"info": [{"id": "37", "hdr": "FWD"}]}, {"File": [{"type": "edit"}]}]},
  {"Polygons": [
    {"info": [{"id": "19", "hdr": "PLG", "unit": "1", "min": "1", "max": "6", "ptmax": "50"}]},
    {"Service": [{"info": [{"id": "0", "hdr": "PLS"}]},
                 {"Enable": [{"id": "0", "type": "combo", "num": "2", "value": "Disable"},
                             {"list": [{"0": "0;Disable", "1": "1;Enable"}]}]},
                 {"Value": [{"id": "1", "type": "edit", "value": "7"}]}]},
    {"Zones": [{"info": [{"id": "1", "hdr": "PLA"}]},
               {"sheet": [{"id": "3", "num": "4"}, {"list": [{"0": "No", "1": "Name", "2": "Active", "3": "Points"}]}]},
               {"subDetail": [{"info": [{"id": "1", "hdr": "MG1"}]},
                              {"Zone": [{"id": "0", "num": "6", "type": "combo"}, {"list": [{"0": "1"}]}]}]}]}]}
]})";
}

// Every fault on a line of its own (all of them: a long list is not cut short).
std::string Lines(const std::vector<std::string>& faults) {
  // Two spaces after each newline, so gtest's message shows one indented fault per line.
  std::string out;
  for (const std::string& f : faults) out += "\n  " + f;
  return out;
}

class PageLayoutOnScreen : public testsupport::DeviceWindowFixture {
 protected:
  void SetUp() override {
    // The base fixture goes first; if it failed fatally, nothing below may touch dlg.
    DeviceWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(displaytest::OnXDisplay()) << "run through tests/display/run_on_xvfb.sh";
    TolerateMissingAssignCsv();
    // The trailing slash lets file names be appended straight to the folder.
    dlg->m_strModuleDir = platform::GetCurrentFolder() + L"/";
    // The assignment tables hold a few entries.
    m_folder.Write("Document/A_Header_7.csv", "NO,DATA,DES,NO,DATA,DES,NO,DATA,DES\n1,Speed,km/h,2,Heading,deg,3,Odometer,m\n");
    // Written before ShowWindow, so the window opens with this map setting in place; a failed
    // write stops the test.
    CAppRegSettings settings;
    settings.SetRegistryKey(kAppRegistryKeyName);
    ASSERT_TRUE(settings.WriteProfileString(L"Map", L"TileUrl", L""));
    dlg->ShowWindow(SW_SHOW);
  }

  // Shows every tab as a user picks it and collects what is covered or out of reach on each.
  std::vector<std::string> FaultsOnEveryTab() {
    std::vector<std::string> faults;
    // Each tab is picked, then its change handler is called directly, as a user's pick would
    // cause, before the page is read.
    for (int i = 0; i < dlg->m_tabPages.GetItemCount(); ++i) {
      dlg->m_tabPages.SetCurSel(i);
      dlg->OnTabSelChange(nullptr, nullptr);
      // 64 characters with cchTextMax 63 keeps room for the terminator; a longer title is cut.
      wchar_t text[64] = {};
      TCITEM item{};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = 63;
      dlg->m_tabPages.GetItem(i, &item);
      const CString title(text);
      // The window being gone is tested first, so dlg's tabs and session are not read once it has
      // closed.
      const bool settled = platform::PumpUntil(
          [&] { return dlg->GetSafeHwnd() == nullptr || (dlg->m_tabPages.IsWindowEnabled() && dlg->m_session.ZoneListDone()); },
          kTimeoutMs);
      // A closed window ends the walk with one fault; later tabs go unchecked.
      if (dlg->GetSafeHwnd() == nullptr) {
        faults.push_back("the window went");
        break;
      }
      // A tab that did not settle is still checked, so a slow tab can report both that and its
      // layout faults.
      if (!settled) faults.push_back("tab " + title.ToUtf8() + " did not settle");
      // Waits up to three seconds, pumping events, for the screen to show the window before its
      // layout is read.
      displaytest::ScreenShows(dlg->GetWidget(), [] { platform::PumpPendingEvents(); }, 3000);
      for (const std::string& f : displaytest::LayoutFaults(dlg->GetWidget())) faults.push_back(title.ToUtf8() + ": " + f);
      // Screenshots only when the variable is set, named by set and tab index, e.g.
      // "dollar-3.png".
      if (const char* dir = std::getenv("BRELVANO_SCREENSHOT_DIR")) {
        displaytest::ScreenUnder(dlg->GetWidget())
            .save(QString::fromUtf8(dir) + "/" + QString::fromUtf8(m_set) + "-" + QString::number(i) + ".png");
      }
    }
    return faults;
  }

  // The assignment page shown as a user picks its tab: each table's DATA column is at least as wide
  // as its widest entry and its title, in the font the table shows them in.
  void ExpectReadableDataColumns() {
    // No break, so the last assignment tab wins: in these definitions that is Events, after
    // Report, with one row per table.
    int tab = -1;
    for (int i = 0; i < dlg->m_tabPages.GetItemCount(); ++i)
      if (dlg->m_tabInfo[i].bAssign) tab = i;
    ASSERT_GE(tab, 0) << "the definition has an assignment page";
    dlg->m_tabPages.SetCurSel(tab);
    dlg->OnTabSelChange(nullptr, nullptr);
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
    CSettingDialog* page = dlg->m_pSettingDlg;
    ASSERT_NE(page, nullptr);
    int entries = 0;
    // Column 1 is DATA, the second field of the header CSV; each table's width is measured in its
    // own font.
    for (CListCtrl* list : {&page->m_listSmall, &page->m_listMedium, &page->m_listLarge}) {
      ASSERT_TRUE(list->IsWindowVisible());
      const QFontMetrics fm(list->GetWidget()->font());
      const int width = list->GetColumnWidth(1);
      EXPECT_GE(width, fm.horizontalAdvance(QStringLiteral("DATA"))) << "the title";
      // entries counts rows over all three tables together.
      for (int row = 0; row < list->GetItemCount(); ++row, ++entries) {
        const CString text = list->GetItemText(row, 1);
        EXPECT_GE(width, fm.horizontalAdvance(text.q())) << text.ToUtf8();
      }
    }
    EXPECT_GE(entries, 3) << "entries in each table";
    if (const char* dir = std::getenv("BRELVANO_SCREENSHOT_DIR"))
      displaytest::ScreenUnder(dlg->GetWidget()).save(QString::fromUtf8(dir) + "/" + QString::fromUtf8(m_set) + "-assign.png");
  }

  // Shows the tab at index i as a user picks it.
  bool ShowTab(int i) {
    // Returns false when the tabs are not enabled or the zone list not done within the timeout.
    dlg->m_tabPages.SetCurSel(i);
    dlg->OnTabSelChange(nullptr, nullptr);
    return platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() && dlg->m_session.ZoneListDone(); }, kTimeoutMs);
  }

  // The zone list shows all its columns side by side, without scrolling sideways.
  void ExpectZoneColumnsInView() {
    // The last polygon tab; these definitions have one.
    int tab = -1;
    for (int i = 0; i < dlg->m_tabPages.GetItemCount(); ++i)
      if (dlg->m_tabInfo[i].nType == TAB_TYPE_POLYGON) tab = i;
    ASSERT_GE(tab, 0);
    ASSERT_TRUE(ShowTab(tab));
    CListCtrl& list = dlg->m_pSettingDlg->m_listPolygon;
    ASSERT_TRUE(list.IsWindowVisible());
    CRect client;
    list.GetClientRect(&client);
    int total = 0;
    // The widths of all header columns summed; e.g. four columns of 60 need a client at least 240
    // wide.
    for (int c = 0; c < list.GetHeaderCtrl()->GetItemCount(); ++c) total += list.GetColumnWidth(c);
    EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 4);
    EXPECT_LE(total, client.Width()) << "the columns fit the list";
  }

  // An alert row's number box and check box stand in the value column, as every row's value.
  void ExpectAlertRowsInTheValueColumn() {
    // Tab 0 is General, the first group in the JSON definition.
    ASSERT_TRUE(ShowTab(0));
    CPtrList* params = dlg->m_pSettingDlg->m_pParamList;
    ASSERT_NE(params, nullptr);
    // The left edge of the last plain edit's value control seen; alert rows before any edit are
    // skipped. With the JSON General page, edit 0 sets it for alert 7, then edit 9 for alert 16.
    int valueLeft = -1;
    int alerts = 0;
    const auto left = [](CWnd* w) {
      CRect r;
      w->GetWindowRect(&r);
      return r.left;
    };
    // GetNext returns the current entry and moves pos on; the loop ends when pos becomes null.
    for (POSITION pos = params->GetHeadPosition(); pos != nullptr;) {
      auto* p = static_cast<PARAM_INFO*>(params->GetNext(pos));
      if (p->nCtrlType == CTRL_EDIT && p->pValueWnd != nullptr) valueLeft = left(p->pValueWnd);
      if (p->nCtrlType != CTRL_ALERT_ID || valueLeft < 0) continue;
      ++alerts;
      ASSERT_NE(p->pValueWnd, nullptr);
      ASSERT_NE(p->pExtraWnd, nullptr);
      EXPECT_GE(left(p->pExtraWnd), valueLeft) << p->strName.ToUtf8() << ": the number box";
      EXPECT_GE(left(p->pValueWnd), valueLeft) << p->strName.ToUtf8() << ": the check box";
    }
    // Fails if no alert row came after an edit, which would mean nothing was compared.
    EXPECT_GT(alerts, 0);
  }

  // The connection buttons show their whole faces: the screen shows the same edge at the left and
  // the right of each face, half-way down.
  void ExpectWholeButtonFaces() {
    // On an 80-pixel face, columns 0 and 79 at half its height must show the same colour; a face
    // cut at one side shows a different pixel there.
    for (CButtonST* button : {&dlg->m_btnConnect, &dlg->m_btnDisconnect, &dlg->m_btnOpen}) {
      const QImage face = displaytest::ScreenUnder(button->GetWidget());
      ASSERT_FALSE(face.isNull());
      const int y = face.height() / 2;
      EXPECT_EQ(face.pixelColor(0, y).name().toStdString(), face.pixelColor(face.width() - 1, y).name().toStdString())
          << button->GetWindowText().ToUtf8() << " " << face.width() << " pixels wide";
    }
  }

  // The record pages' own layout: ADD, EDIT and DELETE in a row below the list, the
  // list and the progress bar from x 155 (as wide as the page lets them be, at most 680).
  void ExpectRecordPageLayout(CWnd* page, int list, int progress, int add, int edit, int del) {
    ASSERT_NE(page, nullptr);
    CRect client;
    page->GetClientRect(&client);
    // Leaves 160 pixels beside the list: a 900-pixel client gives 680 (the cap), a 700-pixel one
    // gives 540.
    const int width = std::min(680, client.Width() - 160);
    // A missing control gives an empty rectangle, so its EXPECT fails with a clear value instead
    // of a null dereference.
    const auto rectOf = [&](int id) {
      CRect r;
      CWnd* w = page->GetDlgItem(id);
      if (w == nullptr) return r;
      w->GetWindowRect(&r);
      page->ScreenToClient(&r);
      return r;
    };
    // Three buttons 100 wide and 35 high, 30 apart, at y 300, just below the list's bottom at 290.
    EXPECT_EQ(rectOf(add), CRect(300, 300, 400, 335));
    EXPECT_EQ(rectOf(edit), CRect(430, 300, 530, 335));
    EXPECT_EQ(rectOf(del), CRect(560, 300, 660, 335));
    EXPECT_EQ(rectOf(list), CRect(155, 170, 155 + width, 290));
    EXPECT_EQ(rectOf(progress), CRect(155, 80, 155 + width, 110));
  }

  // Base members are built before a derived class's members, so each DefinitionServer below finds
  // tracker already made.
  devsim::TrackerDevice tracker{sim};
  // Set by each test before FaultsOnEveryTab; it names the screenshot files.
  const char* m_set = "";
};

class DollarSetLayout : public PageLayoutOnScreen {
 protected:
  devsim::PolygonDevice poly{sim};
  devsim::GeofenceDevice geofences{sim};
  devsim::DefinitionServer server{sim, tracker};
};

TEST_F(DollarSetLayout, NoControlIsCoveredOrOutOfReachOnAnyPage) {
  m_set = "dollar";
  // Wraps the groups in the $-set root; Groups(false) adds no tab_id codes.
  server.ServeXmlFile("<brelvano S=\"$T\" D=\";\" cmd=\"SHDC\" res=\"SDRDH\" V=\"1\">" + Groups(false) + "</brelvano>");
  devsim::TrackerIdentity id;
  id.model = "VR600";
  id.version = "150";
  // Every column the device list can have.
  id.voice = id.rs232 = id.can = id.security = id.input4 = 1;
  id.bleVersion = "1.2";
  id.wifiVersion = "3.4";
  tracker.SetIdentity(id);
  Connect();
  // The tabs are read only once the settings page exists, the definition is no longer awaited and
  // the tabs accept input again.
  ASSERT_TRUE(platform::PumpUntil(
      [&] { return dlg->m_pSettingDlg != nullptr && !dlg->m_session.DefinitionAwaited() && dlg->m_tabPages.IsWindowEnabled(); },
      kTimeoutMs));
  ASSERT_GE(dlg->m_tabPages.GetItemCount(), 9);
  const std::vector<std::string> faults = FaultsOnEveryTab();
  // EXPECT rather than ASSERT, so the button and zone checks below run even when faults were
  // found.
  EXPECT_TRUE(faults.empty()) << Lines(faults);
  ExpectWholeButtonFaces();
  ExpectZoneColumnsInView();
}

class JsonLayout : public PageLayoutOnScreen {
 protected:
  devsim::PolygonDevice poly{sim};
  devsim::GeofenceDevice geofences{sim};
  devsim::DefinitionServer server{sim, tracker};
};

TEST_F(JsonLayout, NoControlIsCoveredOrOutOfReachOnAnyPage) {
  m_set = "json";
  // The CSV line matches the entries that SetUp writes to the header file.
  server.ServeJson("1,Speed,km/h,2,Heading,deg,3,Odometer,m", JsonDefinition(), 4);
  devsim::TrackerIdentity id;
  id.model = "VR600";
  id.version = "2.1";
  id.json = 1;
  tracker.SetIdentity(id);
  Connect();
  // Two waits: first the JSON download and definition end, then the tabs are enabled again.
  ASSERT_TRUE(platform::PumpUntil(
      [&] { return dlg->m_pSettingDlg != nullptr && !dlg->m_session.JsonDownloading() && !dlg->m_session.DefinitionAwaited(); }, kTimeoutMs));
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  ASSERT_GE(dlg->m_tabPages.GetItemCount(), 9);
  const std::vector<std::string> faults = FaultsOnEveryTab();
  EXPECT_TRUE(faults.empty()) << Lines(faults);
  ExpectAlertRowsInTheValueColumn();
}

class NumberedSetLayout : public PageLayoutOnScreen {
 protected:
  devsim::NumberedDevice device{sim};
};

TEST_F(NumberedSetLayout, NoControlIsCoveredOrOutOfReachOnAnyPage) {
  m_set = "numbered";
  // Written after SetUp; its version 7 is the same as the identity's version below.
  m_folder.Write("Document/A_Param_7.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BRELVANO S=\"VR600\" I=\"UNIT1\" P=\"0000\" V=\"7\" D=\";\" "
                 "R=\"RR\" cmd=\"$%s;%s\" res=\"$PVR;%s\">" +
                     Groups(true) + "</BRELVANO>\n");
  devsim::TrackerIdentity id;
  id.model = "VR600";
  id.version = "7";
  tracker.SetIdentity(id);
  tracker.SetUpProtocol(true);
  Connect();
  // Waits until every parameter has been read and at least one tab exists.
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_session.ReadAllDone() && dlg->m_nTabCount > 0; }, kTimeoutMs));
  ASSERT_GE(dlg->m_tabPages.GetItemCount(), 9);
  const std::vector<std::string> faults = FaultsOnEveryTab();
  EXPECT_TRUE(faults.empty()) << Lines(faults);
  // Runs after the walk, which has already shown the assignment tab once.
  ExpectReadableDataColumns();
  {
    // Each trace labels the failures inside its block with the page they concern.
    SCOPED_TRACE("the geofence page");
    ASSERT_NE(dlg->m_pGeofenceDlg, nullptr);
    // Both record pages have the same height and the same fixed layout.
    EXPECT_EQ(dlg->m_pGeofenceDlg->GetPageHeight(), 460);
    ExpectRecordPageLayout(dlg->m_pGeofenceDlg, IDC_GEOFENCE_LIST, IDC_GEOFENCE_PROGRESS, IDC_GEOFENCE_ADD,
                           IDC_GEOFENCE_EDIT, IDC_GEOFENCE_DELETE);
  }
  {
    SCOPED_TRACE("the BLE page");
    ASSERT_NE(dlg->m_pBleDlg, nullptr);
    EXPECT_EQ(dlg->m_pBleDlg->GetPageHeight(), 460);
    ExpectRecordPageLayout(dlg->m_pBleDlg, IDC_BLE_LIST, IDC_BLE_PROGRESS, IDC_BLE_ADD, IDC_BLE_EDIT, IDC_BLE_DELETE);
  }
}

}  // namespace
