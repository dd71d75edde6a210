// Polygon zones of the numbered-parameter set as a user works with them against the simulated
// tracker: the polygon tab lists the device's zones (code 53); ADD opens a point file in the wizard
// and SEND writes the zone's points (code 59 + zone) and then its record; DELETE writes the zone's
// record with zero values.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "device_window_fixture.h"
#include "session_end.h"
#include "devsim/devsim.h"
#include "devsim/numbereddevice.h"
#include "devsim/trackerdevice.h"
#include "gui/dlg/numberedvalues.h"
#include "gui/dlg/polydetaildlg.h"
#include "gui/dlg/polygondlg.h"
#include "gui/dlg/polygonpointfile.h"
#include "gui/dlg/settingdlg.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "platform/pumpwait.h"
#include "reference/default/appregsettings.h"
#include "resources/pageresource.h"
#include "resources/settingresource.h"

namespace polygon_numbered_test {

constexpr DWORD kTimeoutMs = 20000;

constexpr const char kDefinition[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<BRELVANO S=\"VR600\" I=\"UNIT1\" P=\"0000\" V=\"7\" D=\";\" R=\"RR\" cmd=\"$%s;%s\" res=\"$PVR;%s\">\n"
    "  <grp id=\"1\" tab_id=\"5\" title=\"General\" hdr=\"GEN\">\n"
    "    <item fid=\"Interval\" type=\"edit\" ID=\"1\"/>\n"
    "  </grp>\n"
    "  <grp id=\"19\" tab_id=\"53\" title=\"Areas\" hdr=\"PLG\" unit=\"1\" min=\"1\" max=\"3\" ptmax=\"100\">\n"
    "    <subgrp id=\"1\" hdr=\"PLA\" title=\"Zones\">\n"
    "      <mgrp id=\"1\" title=\"Zone Setting\">\n"
    "        <item id=\"0\" fid=\"Zone\" type=\"combo\" num=\"3\"/>\n"
    "        <item id=\"1\" fid=\"In\" type=\"combo\" num=\"2\" curr=\"On\"><ele>Off</ele><ele>On</ele></item>\n"
    "        <item id=\"2\" fid=\"Out\" type=\"combo\" num=\"2\" curr=\"Off\"><ele>Off</ele><ele>On</ele></item>\n"
    "      </mgrp>\n"
    "      <sheet id=\"3\" column=\"3\"><column>No</column><column>In</column><column>Out</column></sheet>\n"
    "    </subgrp>\n"
    "  </grp>\n"
    "</BRELVANO>\n";

class PolygonNumberedTest : public testsupport::DeviceWindowFixture {
 protected:
  void SetUp() override {
    DeviceWindowFixture::SetUp();
    UseNumberedDefinition(tracker, kDefinition);
    // No tile service: the map is drawn offline.
    CAppRegSettings settings;
    settings.SetRegistryKey(kAppRegistryKeyName);
    ASSERT_TRUE(settings.WriteProfileString(L"Map", L"TileUrl", L""));
  }
  // Connect: the walk reads the device's tabs.
  void ConnectAndWalk() {
    ASSERT_TRUE(ConnectToPort(dlg, CString::FromUtf8(sim.PortName())));
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_session.ReadAllDone() && dlg->m_nTabCount > 0; }, kTimeoutMs));
  }
  CSettingDialog* Page() const { return dlg->m_pSettingDlg; }
  std::vector<std::vector<CString>> Rows() const {
    std::vector<std::vector<CString>> rows;
    CListCtrl& list = Page()->m_listPolygon;
    for (int i = 0; i < list.GetItemCount(); ++i)
      rows.push_back({list.GetItemText(i, 0), list.GetItemText(i, 1), list.GetItemText(i, 2)});
    return rows;
  }
  std::vector<CString> Zones() const {
    std::vector<CString> zones;
    for (const std::vector<CString>& row : Rows()) zones.push_back(row[0]);
    return zones;
  }
  std::vector<std::string> Writes() const {
    std::vector<std::string> out;
    for (const std::string& l : device.Requests())
      if (l.rfind("AT^PRG", 0) == 0) out.push_back(l);
    return out;
  }

  devsim::NumberedDevice device{sim};
  devsim::TrackerDevice tracker{sim};
};

TEST_F(PolygonNumberedTest, ReadAddFromAPointFileAndDeleteZones) {
  device.SetValue(53, 0, "030100");
  device.SetValue(53, 2, "040001");
  ConnectAndWalk();

  // READ: the polygon tab lists the device's zones.
  ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_POLYGON));
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows().size() == 2; }, kTimeoutMs));
  EXPECT_EQ(Rows(), (std::vector<std::vector<CString>>{{L"01", L"O", L"X"}, {L"03", L"X", L"O"}}));
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));

  // ADD: zone 2 offered; the points come from a point file; SEND writes points, then the record.
  QTemporaryDir dir;
  const CString file = CString(dir.path()) + L"/zone.stp";
  const CString text = L"127.100000@37.100000@\n127.200000@37.200000@\n127.300000@37.100000@\n127.250000@37.000000@";
  ASSERT_TRUE(brelvano::WritePolygonPointFile(file, text));
  device.ClearRequests();
  ClickButton(Page(), IDC_SETTING_POLYGON_ADD);
  CPolyDetailDlg* detail = Page()->m_pPolyDetailDlg;
  ASSERT_NE(detail, nullptr);
  ASSERT_TRUE(detail->IsWindowVisible());
  ClickButton(detail, IDOK);
  CPolygonDialog* map = Page()->m_pPolygonDlg;
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(platform::PumpUntil([&] { return detail->IsMapPageLoaded(); }, 30000));
  ASSERT_TRUE(platform::PumpUntil([&] { return map->CallScript(L"getLimits") == L"100;0;7"; }, kTimeoutMs))
      << map->CallScript(L"getLimits").ToUtf8();
  platform::ModalService::Instance().ExpectFileDialog(file);
  ClickButton(map, IDC_POLYMAP_FILE_OPEN);
  ASSERT_TRUE(platform::PumpUntil([&] { return map->GetDlgItem(IDC_POLYMAP_SEND)->IsWindowEnabled(); }, kTimeoutMs));
  ClickButton(map, IDC_POLYMAP_SEND);
  ASSERT_TRUE(platform::PumpUntil([&] { return Writes().size() == 2; }, kTimeoutMs));
  const std::vector<std::string> writes = Writes();
  std::string points = "AT^PRG;123456789012345;61";
  const char* const lat[] = {"37.100000", "37.200000", "37.100000", "37.000000"};
  const char* const lng[] = {"127.100000", "127.200000", "127.300000", "127.250000"};
  for (int k = 0; k < 4; ++k)
    points += EncodePointItem(k, CString::FromUtf8(lat[k]), CString::FromUtf8(lng[k])).ToUtf8();
  EXPECT_EQ(writes[0], points) << "the points first";
  EXPECT_EQ(writes[1], "AT^PRG;123456789012345;53;01#040100") << "then the zone record";
  EXPECT_EQ(device.Value(53, 1), "040100");
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows().size() == 3; }, kTimeoutMs));
  EXPECT_EQ(Rows()[1], (std::vector<CString>{L"02", L"O", L"X"}));

  // DELETE of zones 1 and 3: each record is written with zero values.
  CListCtrl& list = Page()->m_listPolygon;
  list.SetItemState(-1, 0, LVIS_SELECTED);
  for (int i : {0, 2}) {
    list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    list.SetSelectionMark(i);
  }
  device.ClearRequests();
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  ClickButton(Page(), IDC_SETTING_POLYGON_DELETE);
  ASSERT_TRUE(platform::PumpUntil([&] { return device.Value(53, 2) == "000000" && device.Value(53, 0) == "000000"; },
                                  kTimeoutMs));
  EXPECT_EQ(Writes(), (std::vector<std::string>{"AT^PRG;123456789012345;53;00#000000",
                                                "AT^PRG;123456789012345;53;02#000000"}));
  EXPECT_EQ(Rows(), (std::vector<std::vector<CString>>{{L"02", L"O", L"X"}}));
}

// A further value of a zone (Speed, in millionths of its eight-digit signed field) typed in the
// zone's settings: one that field would cut, or that is no number, is refused at NEXT naming the
// parameter, nothing is written and the settings stay; a whole one passes on to the map.
TEST_F(PolygonNumberedTest, AFurtherValueOfAZoneIsTakenWholeOrRefusedByName) {
  UseNumberedDefinition(tracker, std::string(kDefinition)
                                     .insert(std::string(kDefinition).find("      </mgrp>"),
                                             "        <item id=\"3\" fid=\"Speed\" type=\"edit\"/>\n")
                                     .c_str());
  ConnectAndWalk();
  ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_POLYGON));
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  device.ClearRequests();
  ClickButton(Page(), IDC_SETTING_POLYGON_ADD);
  CPolyDetailDlg* detail = Page()->m_pPolyDetailDlg;
  ASSERT_NE(detail, nullptr);
  CWnd* speed = nullptr;
  for (POSITION pos = Page()->m_pParamList->GetHeadPosition(); pos != nullptr;) {
    auto* p = static_cast<PARAM_INFO*>(Page()->m_pParamList->GetNext(pos));
    if (speed == nullptr && RowOwnName(p->subGroups[1]) == L"Speed") speed = detail->ValueControl(p);
  }
  ASSERT_NE(speed, nullptr);
  const struct {
    const char* name;
    const wchar_t* typed;
    const wchar_t* told;
  } refused[] = {
      {"a fraction the field would cut", L"2.1234567", L"The value of \"Speed\" has more than 6 decimals: nothing was sent."},
      {"a 0x prefix", L"0x1F", L"The value of \"Speed\" is not a number: nothing was sent."},
  };
  platform::ModalService& modal = platform::ModalService::Instance();
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    speed->SetWindowText(r.typed);
    modal.ClearRecords();
    modal.ExpectMessageBox(IDOK);
    ClickButton(detail, IDOK);
    ASSERT_EQ(modal.Records().size(), 1u) << "the map was shown instead";
    EXPECT_EQ(modal.Records()[0].text, CString(r.told));
    EXPECT_TRUE(detail->IsWindowVisible()) << "the settings stay for the value to be mended";
    EXPECT_TRUE(Writes().empty());
  }
  speed->SetWindowText(L"2,123456");
  modal.ClearRecords();
  ClickButton(detail, IDOK);
  EXPECT_TRUE(modal.Records().empty()) << modal.Records()[0].text.ToUtf8();
  ASSERT_NE(Page()->m_pPolygonDlg, nullptr) << "the map is shown";
  ASSERT_TRUE(platform::PumpUntil([&] { return detail->IsMapPageLoaded(); }, 30000));
}

// A zone whose points the device refused, or never acknowledged, is not written: its record would
// claim points the device does not hold. The log says so and the tab strip is given back.
TEST_F(PolygonNumberedTest, AZoneRecordIsNotWrittenWhenItsPointsWereNot) {
  ConnectAndWalk();
  ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_POLYGON));
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() && dlg->m_session.ZoneListDone(); }, kTimeoutMs));
  const CString text = L"127.100000@37.100000@\n127.200000@37.200000@\n127.300000@37.100000@";
  struct Case {
    const char* name;
    bool refuse;
  };
  for (const Case& c : {Case{"refused", true}, Case{"never answered", false}}) {
    device.ClearRequests();
    if (c.refuse) device.RefuseNext(1);
    else device.LoseNext(1);
    POLYGON_INFO zone = dlg->m_pPolygonTable[1];
    zone.nIndex = 2;
    Page()->SubmitPolygon(text, L"3", zone);
    EXPECT_EQ(Writes().size(), 1u) << c.name << ": only the points were sent";
    bool logged = false;
    for (int i = 0; i < dlg->m_listLog.GetCount(); ++i)
      logged = logged || dlg->m_listLog.GetText(i).Find(L"Polygon zone 2 was not written") >= 0;
    EXPECT_TRUE(logged) << c.name;
    EXPECT_EQ(device.Value(53, 1), "") << c.name;
    EXPECT_TRUE(dlg->m_tabPages.IsWindowEnabled()) << c.name;
  }
}

// ADD, EDIT or DELETE pressed while a zone's record is out and its answer has not come: the zone
// list waits for the write to end, saying so as for the other command set; nothing goes out
// meanwhile, the late acknowledgement is the record's (the zone is listed as written), and the
// action goes on after it.
TEST_F(PolygonNumberedTest, AZoneActionWaitsForTheZoneWriteUnderWay) {
  device.SetValue(53, 0, "030100");
  const char* const kRecordAnswer = "RPR;123456789012345;53;OK\r\n";
  // The device keeps its answer to the zone 2 record back: the test gives it late.
  std::atomic<bool> holdRecord{false};
  sim.SetAnswerEditor([&holdRecord](const std::string& line, const std::string& answer) {
    if (line.find(";53;01#") != std::string::npos && holdRecord.exchange(false)) return std::string();
    return answer;
  });
  ConnectAndWalk();
  ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_POLYGON));
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows().size() == 1 && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  const CString waiting = L"A polygon zone is being written: the zone list waits for the write to end.";
  struct Case {
    const char* name;
    int button;
    const char* after;  // what the action sends after the write ("": nothing)
  };
  const Case cases[] = {
      {"ADD", IDC_SETTING_POLYGON_ADD, ""},
      {"EDIT of zone 1", IDC_SETTING_POLYGON_EDIT, "AT^REQ;123456789012345;60;"},
      {"DELETE of zone 1", IDC_SETTING_POLYGON_DELETE, "AT^PRG;123456789012345;53;00#000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dlg->m_listLog.ResetContent();
    holdRecord = true;
    POLYGON_INFO zone = dlg->m_pPolygonTable[1];
    zone.nIndex = 2;
    Page()->SubmitPolygon(L"127.100000@37.100000@\n127.200000@37.200000@\n127.300000@37.100000@", L"3", zone);
    ASSERT_TRUE(platform::PumpUntil([&] { return !holdRecord; }, kTimeoutMs)) << "the record went out";
    ASSERT_TRUE(dlg->m_session.Zone().UnderWay());
    device.ClearRequests();
    CListCtrl& list = Page()->m_listPolygon;
    list.SetItemState(-1, 0, LVIS_SELECTED);
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    list.SetSelectionMark(0);
    if (c.button == IDC_SETTING_POLYGON_DELETE) platform::ModalService::Instance().ExpectMessageBox(IDOK);
    // Once the page says it waits (or after a while, when it never does), the device answers late.
    bool said = false;
    size_t sentWhileWaiting = 0;
    const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::function<void()> answerLate = [&] {
      if (!LogHas(waiting) && std::chrono::steady_clock::now() < due) {
        QTimer::singleShot(5, answerLate);
        return;
      }
      said = LogHas(waiting);
      sentWhileWaiting = device.Requests().size();
      sim.Send(kRecordAnswer);
    };
    testsupport::AtNextPump(answerLate);
    ClickButton(Page(), c.button);
    ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_session.Zone().UnderWay(); }, kTimeoutMs));
    EXPECT_TRUE(said) << "the page said it waits for the write";
    EXPECT_EQ(sentWhileWaiting, 0u) << "nothing went out while the record waited for its answer";
    EXPECT_FALSE(LogHas(L"nothing was sent")) << "the action was held, not refused";
    EXPECT_FALSE(LogHas(L"Polygon zone 2 was not written")) << "the late answer is the record's";
    EXPECT_EQ(device.Value(53, 1).substr(0, 2), "03") << "the device holds the zone's record";
    if (*c.after != '\0') {
      ASSERT_TRUE(platform::PumpUntil([&] { return !device.Requests().empty(); }, kTimeoutMs)) << "the action went on";
      EXPECT_EQ(device.Requests().front().rfind(c.after, 0), 0u) << device.Requests().front();
    } else {
      EXPECT_TRUE(device.Requests().empty());
    }
    if (c.button == IDC_SETTING_POLYGON_DELETE) {
      ASSERT_TRUE(platform::PumpUntil([&] { return device.Value(53, 0) == "000000"; }, kTimeoutMs));
      EXPECT_EQ(Zones(), (std::vector<CString>{L"02"}));
    } else {
      ASSERT_TRUE(platform::PumpUntil([&] { return Page()->m_pPolyDetailDlg != nullptr && Page()->m_pPolyDetailDlg->IsWindowVisible(); },
                                      kTimeoutMs))
          << "the action opened the zone's settings";
      EXPECT_EQ(Zones(), (std::vector<CString>{L"01", L"02"})) << "zone 2 is listed as written";
      Page()->m_pPolyDetailDlg->SendMessage(WM_CLOSE, 0, 0);
      ASSERT_TRUE(platform::PumpUntil([&] { return Page()->IsWindowEnabled() && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
    }
  }
  sim.SetAnswerEditor(nullptr);
}

// The session ends while EDIT waits for a zone record the device does not answer: EDIT stops with
// the page, the write ends with its session, and the program connects again.
TEST_F(PolygonNumberedTest, EditWaitingForAZoneWriteStopsWhenTheSessionEndsInsideIt) {
  using testsupport::SessionEnd;
  device.SetValue(53, 0, "030100");
  sim.SetAnswerEditor([](const std::string& line, const std::string& answer) {
    return line.find(";53;01#") != std::string::npos ? std::string() : answer;
  });
  for (SessionEnd how : {SessionEnd::Disconnect, SessionEnd::Unplug, SessionEnd::SystemStart, SessionEnd::CloseWindow}) {
    SCOPED_TRACE(testsupport::SessionEndName(how));
    ASSERT_NO_FATAL_FAILURE(testsupport::StartRound(dlg, sim));
    device.SetValue(53, 1, "000000");  // the device took the record of the round before, unanswered
    ConnectAndWalk();
    ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_POLYGON));
    ASSERT_TRUE(platform::PumpUntil([&] { return Rows().size() == 1 && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
    POLYGON_INFO zone = dlg->m_pPolygonTable[1];
    zone.nIndex = 2;
    Page()->SubmitPolygon(L"127.100000@37.100000@\n127.200000@37.200000@\n127.300000@37.100000@", L"3", zone);
    ASSERT_TRUE(dlg->m_session.Zone().UnderWay()) << "the record waits for its answer";
    Page()->m_listPolygon.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    Page()->m_listPolygon.SetSelectionMark(0);
    const HWND page = Page()->GetSafeHwnd();
    testsupport::AtNextPump([this, how, page] { testsupport::EndSessionUnderPage(how, dlg, sim, page); });
    ClickButton(Page(), IDC_SETTING_POLYGON_EDIT);
    EXPECT_EQ(CWnd::FromHandle(page), nullptr) << "the session ended inside EDIT";
    EXPECT_FALSE(dlg->m_session.Zone().UnderWay()) << "the write ended with the session";
    if (how == SessionEnd::SystemStart) {
      ASSERT_TRUE(platform::PumpUntil([&] { return Page() != nullptr && !dlg->m_session.DefinitionAwaited(); }, kTimeoutMs));
      EXPECT_FALSE(dlg->m_zoneWriteLock.IsHeld()) << "the old write holds no strip";
    }
  }
  sim.SetAnswerEditor(nullptr);
}

TEST_F(PolygonNumberedTest, ARestartDuringTheZoneReadEndsItsActivation) {
  ConnectAndWalk();
  // The device restarts instead of answering the zone read.
  sim.ClearReceived();
  device.LoseNext(1);
  std::thread restart([&] {
    if (sim.WaitForLine([](const std::string& l) { return l.rfind("AT^REQ;", 0) == 0 && l.find(";53;") != std::string::npos; },
                        static_cast<int>(kTimeoutMs)))
      sim.Send("System Start\r\n");
  });
  const bool opened = OpenTabOfType(dlg, TAB_TYPE_POLYGON);
  restart.join();
  ASSERT_TRUE(opened);
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_session.ReadAllDone() && dlg->m_nTabCount > 0; }, kTimeoutMs))
      << "the restarted session read the device again";
  EXPECT_FALSE(dlg->m_bPolygonActivating) << "no zone read waits any more";
  // The polygon tab is read again in the new session.
  sim.ClearReceived();
  ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_POLYGON));
  EXPECT_TRUE(sim.WaitForLine([](const std::string& l) { return l.find(";53;") != std::string::npos; }, static_cast<int>(kTimeoutMs)));
}

// EDIT with several rows selected: the zone of the selection mark is edited, and the points past
// the first line (21 onward) are asked of that zone too, never of the first selected row's.
TEST_F(PolygonNumberedTest, EditOfOneOfSeveralSelectedZonesReadsAllItsPointsFromItself) {
  constexpr int kPoints = 25;
  auto Coordinate = [](int zone, int point, bool lat) {
    CString text;
    text.Format(L"%d.%06d", lat ? 30 + zone : 120 + zone, point);
    return text;
  };
  for (int zone : {1, 3}) {
    device.SetValue(53, zone - 1, zone == 1 ? "190100" : "190001");
    for (int k = 0; k < kPoints; ++k) {
      const CString item = EncodePointItem(k, Coordinate(zone, k, true), Coordinate(zone, k, false));
      device.SetValue(59 + zone, k, item.Mid(item.Find(L'#') + 1).ToUtf8());
    }
  }
  ConnectAndWalk();
  ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_POLYGON));
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows().size() == 2 && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));

  // Both rows selected, the mark on zone 3.
  CListCtrl& list = Page()->m_listPolygon;
  list.SetItemState(-1, 0, LVIS_SELECTED);
  for (int i : {0, 1}) {
    list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    list.SetSelectionMark(i);
  }
  device.ClearRequests();
  ClickButton(Page(), IDC_SETTING_POLYGON_EDIT);
  ASSERT_TRUE(platform::PumpUntil([&] { return !Page()->m_strMapPointText.IsEmpty(); }, kTimeoutMs));
  CString expected;
  for (int k = 0; k < kPoints; ++k) expected += Coordinate(3, k, false) + L"@" + Coordinate(3, k, true) + L"\n";
  EXPECT_EQ(Page()->m_strMapPointText, expected);
  for (const std::string& request : device.Requests()) {
    if (request.rfind("AT^REQ", 0) != 0) continue;
    EXPECT_NE(request.find(";62;"), std::string::npos) << request;
  }
}

// EDIT reads only its own zone's points: a point answer of another zone that comes during the
// read (a late answer of an EDIT before, the answer to a read the user typed) is not the read's
// answer and leaves the edited zone's points as the device holds them.
TEST_F(PolygonNumberedTest, EditTakesNoPointsOfAnotherZone) {
  auto Coordinate = [](int zone, int point, bool lat) {
    CString text;
    text.Format(L"%d.%06d", lat ? 30 + zone : 120 + zone, point);
    return text;
  };
  const int points[] = {0, 12, 0, 3};  // zone 1 has twelve points, zone 3 three
  CString stray = L"RRE;123456789012345;60";
  for (int zone : {1, 3}) {
    device.SetValue(53, zone - 1, zone == 1 ? "0C0100" : "030001");
    for (int k = 0; k < points[zone]; ++k) {
      const CString item = EncodePointItem(k, Coordinate(zone, k, true), Coordinate(zone, k, false));
      device.SetValue(59 + zone, k, item.Mid(item.Find(L'#') + 1).ToUtf8());
      if (zone == 1) stray += item;
    }
  }
  ConnectAndWalk();
  ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_POLYGON));
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows().size() == 2 && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));

  // Zone 1's points come in front of the answer to zone 3's read.
  device.SendBeforeAnswer(62, stray.ToUtf8());
  CListCtrl& list = Page()->m_listPolygon;
  list.SetItemState(-1, 0, LVIS_SELECTED);
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  list.SetSelectionMark(1);
  ClickButton(Page(), IDC_SETTING_POLYGON_EDIT);
  ASSERT_TRUE(platform::PumpUntil([&] { return !Page()->m_strMapPointText.IsEmpty(); }, kTimeoutMs));
  CString expected;
  for (int k = 0; k < 3; ++k) expected += Coordinate(3, k, false) + L"@" + Coordinate(3, k, true) + L"\n";
  for (int k = 3; k < 5; ++k) expected += L"@\n";  // one block of five points
  EXPECT_EQ(Page()->m_strMapPointText, expected);
}

}  // namespace
