// The multi-line writes of the numbered-parameter set against the simulated tracker on the manual
// clock: a page of two PRG lines, a polygon zone as its point lines and then its record, and
// geofences and BLE records written one after the other, one line each. At
// every line the device fails one way: it repeats an earlier line's acknowledgement in front of its
// refusal (one delivery), refuses, goes silent, or starts again. Each answer is matched to its own
// line: a repeat is logged as not the line's answer, the refusal or the silence names what was not
// written, the device and the page keep what the device acknowledged.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "numbered_fixture.h"
#include "numbered_waits_fixture.h"
#include "session_end.h"

namespace numbered_write_lines_test {

using sessiontest::kMessageWaitMs;

const std::string kEsn = "123456789012345";

// General: 22 edits (two PRG lines: elements 00-19, then 20-21) and the others of the numbered
// session's definition (Zones: the geofences, code 50), with Tags: the BLE records (code 41), and
// Areas: the polygon zones (code 53).
std::string Definition() {
  std::string xml = numberedtest::Definition();
  xml.insert(xml.rfind("</BRELVANO>"),
             "  <grp id=\"40\" tab_id=\"41\" title=\"Tags\" hdr=\"BLE\" min=\"1\" max=\"50\">\n"
             "    <item fid=\"Active\" type=\"edit\"/>\n"
             "  </grp>\n"
             "  <grp id=\"19\" tab_id=\"53\" title=\"Areas\" hdr=\"PLG\" unit=\"1\" min=\"1\" max=\"3\" ptmax=\"100\">\n"
             "    <subgrp id=\"1\" hdr=\"PLA\" title=\"Zones\">\n"
             "      <mgrp id=\"1\" title=\"Zone Setting\">\n"
             "        <item id=\"0\" fid=\"Zone\" type=\"combo\" num=\"3\"/>\n"
             "        <item id=\"1\" fid=\"In\" type=\"combo\" num=\"2\" curr=\"On\"><ele>Off</ele><ele>On</ele></item>\n"
             "      </mgrp>\n"
             "    </subgrp>\n"
             "  </grp>\n");
  return xml;
}

// A zone's points as its page hands them over, one a row: two point lines for more than 20.
CString ZonePoints(int count) {
  CString text;
  for (int k = 0; k < count; ++k) {
    CString point;
    point.Format(L"127.%06d@37.%06d@", k, k);
    text += (k > 0 ? L"\n" : L"") + point;
  }
  return text;
}

// How the device fails at the line.
enum class Way { RepeatThenRefusal, Refusal, Silence, Restart };

struct WayRow {
  const char* name;
  Way way;
};
const WayRow kWays[] = {{"an earlier answer repeated in front of a refusal", Way::RepeatThenRefusal},
                        {"a refusal", Way::Refusal},
                        {"silence", Way::Silence},
                        {"a restart", Way::Restart}};

// The records written one line each: geofences of Zones, BLE records of Tags.
struct KindRow {
  const char* name;
  const wchar_t* tab;
  int code;
  int first;         // the element of record 1
  const char* what;  // as the log names the record
};
const KindRow kKinds[] = {{"geofences", L"Zones", 50, 25, "Geofence"}, {"BLE records", L"Tags", 41, 0, "BLE record"}};

// A line of the zone write left unanswered when the session ends.
struct ZoneCutRow {
  const char* name;
  std::string command;  // the line left unanswered
  bool insideSubmit;    // the session ends inside the wait of the zone's submission
};
ZoneCutRow ZoneRecordOut() { return {"the record's answer", "PRG;" + kEsn + ";53;", false}; }
ZoneCutRow ZonePointsOut() { return {"the points' answer", "PRG;" + kEsn + ";61;00#", true}; }

class NumberedWriteLinesTest : public sessiontest::NumberedWaitsFixture {
 protected:
  void SetUp() override {
    NumberedWaitsFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(platform::WriteWholeFile(m_dlg->m_strDocumentDir + L"A_Param_7.xml", Definition()));
  }
  // Connects, the walk reads the device, the window is the user's.
  void ConnectAndWalk() {
    if (!sim.IsRunning()) {
      ASSERT_TRUE(sim.Start()) << sim.LastError();
    }
    ASSERT_TRUE(testsupport::WaitForPortListed(m_dlg.get(), sim)) << "the port is listed";
    Connect();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Drive([&] { return WalkOver(); }, 10, kMessageWaitMs)) << LogText();
  }
  // The device fails at the line starting with command (without "AT^") the way asked; repeated is
  // the acknowledgement it gave before, sent again in front of the refusal.
  void FailAt(const std::string& command, Way way, const std::string& code, const std::string& repeated) {
    const std::string refusal = "RPR;" + kEsn + ";" + code + ";ERROR";
    switch (way) {
      case Way::RepeatThenRefusal: faults.Set(command, devsim::Fault::Error, repeated + "\r\n" + refusal); break;
      case Way::Refusal: faults.Set(command, devsim::Fault::Error, refusal); break;
      case Way::Silence: faults.Set(command, devsim::Fault::Silent); break;
      case Way::Restart: faults.Set(command, devsim::Fault::Restart); break;
    }
  }
  // The write has ended with its message: after a restart the new session has read the device.
  bool Ended(Way way, const CString& message) {
    if (way == Way::Restart) return LogHas(message) && WalkOver();
    return LogHas(message) && m_dlg->m_tabPages.IsWindowEnabled();
  }
  // The Areas page lists the device's one zone and the strip is the user's; the log starts empty.
  void OpenAreas() {
    SelectTab(TabTitled(L"Areas"));
    ASSERT_TRUE(Drive([&] { return m_dlg->m_session.ZoneListDone() && m_dlg->m_tabPages.IsWindowEnabled() && ZoneRows().size() == 1; },
                      10, kMessageWaitMs))
        << LogText();
    m_dlg->m_listLog.ResetContent();
  }
  // The device holds zone 1 alone; connected, the Areas page lists it.
  void ConnectWithOneZone() {
    numbered.SetValue(53, 0, "030100");
    numbered.SetValue(53, 1, "");
    ConnectAndWalk();
    if (HasFatalFailure()) return;
    OpenAreas();
  }
  // The device holds "v0".."v21" on General; connected, the page holds "w0".."w21" typed over them,
  // and the log starts empty.
  void ConnectWithGeneralEdited() {
    sim.ClearReceived();
    for (int i = 0; i < 22; ++i) numbered.SetValue(5, i, "v" + std::to_string(i));
    ConnectAndWalk();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Drive([&] { return Param(21)->pValueWnd != nullptr; }, 10, kMessageWaitMs));
    for (int i = 0; i < 22; ++i) Param(i)->pValueWnd->SetWindowText(CString::FromUtf8("w" + std::to_string(i)));
    m_dlg->m_listLog.ResetContent();
  }
  PARAM_INFO* Param(int position) const {
    return static_cast<PARAM_INFO*>(m_dlg->m_pParamLists[0].GetAt(m_dlg->m_pParamLists[0].FindIndex(position)));
  }
  std::vector<CString> ZoneRows() const {
    std::vector<CString> rows;
    CListCtrl& list = m_dlg->m_pSettingDlg->m_listPolygon;
    for (int i = 0; i < list.GetItemCount(); ++i) rows.push_back(list.GetItemText(i, 0));
    return rows;
  }
  // Both tables hold the record, written with record 1's values.
  bool RecordStored(const KindRow& kind, int record) const {
    if (kind.code == 41)
      return m_dlg->m_bleTable[record - 1].bActive == 1 && m_dlg->m_pBleDlg->m_pRecords[record - 1].bActive == 1;
    const CString& latitude = m_dlg->m_geofenceTable[0].strLatitude;
    return !latitude.IsEmpty() && m_dlg->m_geofenceTable[record - 1].strLatitude == latitude &&
           m_dlg->m_pGeofenceDlg->m_pRecords[record - 1].strLatitude == latitude;
  }
  // Record (2 or 3) goes out as its page writes it.
  void WriteRecord(const KindRow& kind, int record) {
    if (kind.code == 50) {
      GEOFENCE_INFO rec = m_dlg->m_pGeofenceDlg->m_pRecords[0];
      rec.nId = record;
      ASSERT_TRUE(m_dlg->m_pGeofenceDlg->SendRecord(&rec));
    } else {
      BLE_INFO rec = m_dlg->m_pBleDlg->m_pRecords[0];
      rec.nSlot = record;
      const CString text = m_dlg->m_pBleDlg->EncodeRecord(&rec);
      ASSERT_FALSE(text.IsEmpty());
      m_dlg->m_pBleDlg->SubmitRecord(rec, text);
    }
  }
  // The line of record (2 or 3) as the device takes it, up to its values.
  static std::string RecordCommand(const KindRow& kind, int record) {
    const int element = kind.first + record - 1;
    return "PRG;" + kEsn + ";" + std::to_string(kind.code) + ";" + (element < 10 ? "0" : "") + std::to_string(element) + "#";
  }
  // Record 2 of kind goes out, and the session ends the way asked while its line waits for its
  // answer (see ARecordLineCutByTheSessionsEndIsNotStored).
  void CutRecordLine(const KindRow& kind, testsupport::SessionEnd how) {
    using testsupport::SessionEnd;
    SCOPED_TRACE(std::string(kind.name) + ", " + testsupport::SessionEndName(how));
    faults.Clear();
    sim.ClearReceived();
    numbered.SetValue(kind.code, kind.first + 1, "");
    ConnectAndWalk();
    if (HasFatalFailure()) return;
    SelectTab(TabTitled(kind.tab));
    ASSERT_TRUE(Drive([&] { return RecordStored(kind, 1) && m_dlg->m_tabPages.IsWindowEnabled(); }, 10, kMessageWaitMs))
        << LogText();
    const std::string command = RecordCommand(kind, 2);
    faults.Set(command, devsim::Fault::Silent);
    WriteRecord(kind, 2);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(platform::PumpUntil([&] { return faults.Hits() >= 1; }, kMessageWaitMs)) << "the line reached the device";
    switch (how) {
      case SessionEnd::Disconnect: Click(IDC_BTN_DISCONNECT); break;
      case SessionEnd::Unplug: sim.Unplug(); break;
      case SessionEnd::CloseWindow:
        platform::ModalService::Instance().ExpectMessageBox(IDOK);
        m_dlg->SendMessage(WM_CLOSE, 0, 0);
        break;
      case SessionEnd::SystemStart: break;
    }
    EXPECT_TRUE(platform::PumpUntil([&] { return !m_dlg->m_bPortOpen; }, kMessageWaitMs)) << "the session ended";
    EXPECT_TRUE(LogHas(L"Error: the session ended before the device answered AT^" + CString::FromUtf8(command)))
        << LogText();
    if (how == SessionEnd::CloseWindow) return;
    EXPECT_FALSE(RecordStored(kind, 2));
    faults.Clear();
    ConnectAndWalk();
    if (HasFatalFailure()) return;
    // The old line's answer comes late, unasked, and its deadline passes: nothing of it is taken.
    m_dlg->DispatchReceivedLine(CString::FromUtf8("RPR;" + kEsn + ";" + std::to_string(kind.code) + ";OK"));
    Run(CBrelvanoDlg::kStepDeadlineMs + 1000);
    EXPECT_FALSE(RecordStored(kind, 2));
    EXPECT_FALSE(LogHas(L"was not written")) << LogText();
    EXPECT_EQ(numbered.Value(kind.code, kind.first + 1), "");
    ExpectUsable();
    Click(IDC_BTN_DISCONNECT);
  }
  // Zone 2 is written while the device holds zone 1 alone, and the session ends the way asked while
  // the line of row waits for its answer (see AZoneWriteCutByTheSessionsEndNamesTheZoneNotWritten).
  void CutZoneWrite(const ZoneCutRow& row, testsupport::SessionEnd how) {
    using testsupport::SessionEnd;
    const CString zonePoints = L"127.000001@37.000001@\n127.000002@37.000002@\n127.000003@37.000003@";
    SCOPED_TRACE(std::string(row.name) + ", " + testsupport::SessionEndName(how));
    faults.Clear();
    sim.ClearReceived();
    ConnectWithOneZone();
    if (HasFatalFailure()) return;
    faults.Set(row.command, devsim::Fault::Silent);
    const HWND page = m_dlg->m_pSettingDlg->GetSafeHwnd();
    if (row.insideSubmit) {
      testsupport::AtNextPump([this, how, page] { testsupport::EndSessionUnderPage(how, m_dlg.get(), sim, page); });
    }
    POLYGON_INFO zone = m_dlg->m_pPolygonTable[1];
    zone.nIndex = 2;
    m_dlg->m_pSettingDlg->SubmitPolygon(zonePoints, L"3", zone);
    if (!row.insideSubmit) {
      // The clock stands still once the record is out: the session ends while it waits, however slowly
      // the device takes the line.
      ASSERT_TRUE(Drive([&] { return m_dlg->m_session.Zone().CurrentStep() == brelvano::ZoneWrite::Step::Record; }, 10, kMessageWaitMs)) << "the record is out";
      ASSERT_TRUE(platform::PumpUntil([&] { return faults.Hits() >= 1; }, kMessageWaitMs)) << "the record reached the device";
      testsupport::EndSessionUnderPage(how, m_dlg.get(), sim, page);
    }
    EXPECT_EQ(CWnd::FromHandle(page), nullptr) << "the page went with the session";
    faults.Clear();
    if (how == SessionEnd::SystemStart) {
      EXPECT_TRUE(Drive([&] { return WalkOver(); }, 10, kMessageWaitMs)) << LogText();
    }
    EXPECT_TRUE(LogHas(L"Polygon zone 2 was not written")) << LogText();
    EXPECT_EQ(numbered.Value(53, 1), "");
    if (how == SessionEnd::CloseWindow) return;
    // The old write's deadline does not run out in the next session.
    if (how != SessionEnd::SystemStart) ConnectAndWalk();
    if (HasFatalFailure()) return;
    const int messages = LogCount(L"Polygon zone 2 was not written");
    Run(CBrelvanoDlg::kStepDeadlineMs + 1000);
    EXPECT_EQ(LogCount(L"Polygon zone 2 was not written"), messages) << LogText();
    ExpectUsable();
    Click(IDC_BTN_DISCONNECT);
  }
  void ClickOn(CWnd* wnd, int id) {
    wnd->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(wnd->GetDlgItem(id)->GetSafeHwnd()));
  }
  // Connected with zone 1 on the device, zone 2 is written and its record (element 01 of code 53)
  // is out, never answered (the device answers every other line); zone 1's row is chosen.
  void WriteZoneTwoWithItsRecordUnansweredAndChooseZoneOne() {
    ConnectWithOneZone();
    if (HasFatalFailure()) return;
    faults.Set("PRG;" + kEsn + ";53;01#", devsim::Fault::Silent);
    POLYGON_INFO zone = m_dlg->m_pPolygonTable[1];
    zone.nIndex = 2;
    m_dlg->m_pSettingDlg->SubmitPolygon(L"127.000001@37.000001@\n127.000002@37.000002@\n127.000003@37.000003@", L"3", zone);
    ASSERT_TRUE(Drive([&] { return faults.Hits() >= 1; }, 10, kMessageWaitMs)) << "the record is out\n" << LogText();
    CListCtrl& list = m_dlg->m_pSettingDlg->m_listPolygon;
    ASSERT_FALSE(ZoneRows().empty());
    ASSERT_EQ(ZoneRows()[0], L"01");
    list.SetItemState(-1, 0, LVIS_SELECTED);
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    list.SetSelectionMark(0);
  }
};

// SEND of a page of two lines; at each line each way of failing.
TEST_F(NumberedWriteLinesTest, EachPageLineIsAnsweredByItsOwnAnswer) {
  struct LineRow {
    const char* name;
    std::string command;
    const wchar_t* notWritten;
  };
  const std::vector<LineRow> lines = {
      {"line 1", "PRG;" + kEsn + ";05;00#", L"Lines 1 to 2 of 2 of the write of tab 1 (General) were not written: "},
      {"line 2", "PRG;" + kEsn + ";05;20#", L"Line 2 of 2 of the write of tab 1 (General) was not written: "},
  };
  for (const LineRow& line : lines) {
    for (const WayRow& way : kWays) {
      SCOPED_TRACE(std::string(line.name) + ", " + way.name);
      const bool first = &line == &lines[0];
      faults.Clear();
      ConnectWithGeneralEdited();
      if (HasFatalFailure()) return;
      FailAt(line.command, way.way, "05", "RPR;" + kEsn + ";05;OK");
      ClickOn(m_dlg->m_pSettingDlg, IDC_SETTING_SEND);
      const wchar_t* why = way.way == Way::Silence   ? L"the device gave no answer"
                           : way.way == Way::Restart ? L"the device started again"
                                                     : L"the device refused it";
      const CString message = CString(line.notWritten) + why;
      EXPECT_TRUE(Drive([&] { return Ended(way.way, message); }, 10, kMessageWaitMs)) << LogText();
      EXPECT_GE(faults.Hits(), 1) << "the device got the line";
      if (way.way == Way::RepeatThenRefusal) {
        EXPECT_TRUE(LogHas(L"An acknowledgement of code 05 came again while line")) << LogText();
      }
      // The device holds the first line's values only when it acknowledged that line; never the
      // failed line's.
      EXPECT_EQ(numbered.Value(5, 0), first ? "v0" : "w0");
      EXPECT_EQ(numbered.Value(5, 21), "v21");
      // The page keeps what the device acknowledged (a restarted session read it all again).
      EXPECT_EQ(Param(0)->strValue, CString(first ? L"v0" : L"w0"));
      EXPECT_EQ(Param(21)->strValue, CString(L"v21"));
      faults.Clear();
      ExpectUsable();
      Click(IDC_BTN_DISCONNECT);
    }
  }
}

// A zone written as its points (two lines of code 61) and then its record (code 53); at each line
// each way of failing. The repeated answer in front of the record's refusal is the point lines'.
TEST_F(NumberedWriteLinesTest, EachZoneLineIsAnsweredByItsOwnAnswer) {
  const CString text = ZonePoints(22);
  struct LineRow {
    const char* name;
    std::string command;
    std::string code;
  };
  const std::vector<LineRow> lines = {
      {"the first point line", "PRG;" + kEsn + ";61;00#", "61"},
      {"the second point line", "PRG;" + kEsn + ";61;20#", "61"},
      {"the record", "PRG;" + kEsn + ";53;", "53"},
  };
  for (const LineRow& line : lines) {
    for (const WayRow& way : kWays) {
      SCOPED_TRACE(std::string(line.name) + ", " + way.name);
      faults.Clear();
      sim.ClearReceived();
      numbered.SetValue(53, 0, "030100");
      ConnectAndWalk();
      if (HasFatalFailure()) return;
      OpenAreas();
      if (HasFatalFailure()) return;
      FailAt(line.command, way.way, line.code, "RPR;" + kEsn + ";61;OK");
      POLYGON_INFO zone = m_dlg->m_pPolygonTable[1];
      zone.nIndex = 2;
      m_dlg->m_pSettingDlg->SubmitPolygon(text, L"22", zone);
      EXPECT_TRUE(Drive([&] { return Ended(way.way, L"Polygon zone 2 was not written"); }, 10, kMessageWaitMs)) << LogText();
      EXPECT_GE(faults.Hits(), 1) << "the device got the line";
      if (way.way == Way::RepeatThenRefusal) {
        EXPECT_TRUE(LogHas(L"An acknowledgement of code 61")) << LogText();
        EXPECT_TRUE(LogHas(L"not used")) << LogText();
      }
      if (way.way == Way::Refusal || way.way == Way::RepeatThenRefusal) {
        EXPECT_TRUE(LogHas(line.code == "53" ? L"Polygon zone 2 was not written: the device refused it"
                                             : L"Polygon zone 2 was not written"))
            << LogText();
      }
      // The device holds no record of zone 2; the zone list does not show it.
      EXPECT_EQ(numbered.Value(53, 1), "");
      if (way.way != Way::Restart) {
        EXPECT_EQ(ZoneRows(), std::vector<CString>{L"01"});
      }
      faults.Clear();
      // No line of the zone write is sent after its failure.
      std::string lastWrite;
      for (const std::string& received : sim.ReceivedLines())
        if (received.find("PRG;") != std::string::npos) lastWrite = received;
      EXPECT_NE(lastWrite.find(line.command), std::string::npos) << lastWrite;
      ExpectUsable();
      Click(IDC_BTN_DISCONNECT);
    }
  }
}

// Two records written one after the other on their page, each its own line: geofences 2 and 3 of
// Zones, BLE records 2 and 3 of Tags. At each line each way of failing: the failed record is named
// as not written, and neither the device nor the page holds it; the page keeps the record the device
// acknowledged before.
TEST_F(NumberedWriteLinesTest, EachRecordLineIsAnsweredByItsOwnAnswer) {
  const auto stored = [this](const KindRow& kind, int record) { return RecordStored(kind, record); };
  const auto write = [this](const KindRow& kind, int record) { WriteRecord(kind, record); };
  const auto& kinds = kKinds;
  for (const KindRow& kind : kinds) {
    for (int failing : {2, 3}) {
      for (const WayRow& way : kWays) {
        SCOPED_TRACE(std::string(kind.name) + ", line " + std::to_string(failing - 1) + ", " + way.name);
        const std::string code = std::to_string(kind.code);
        faults.Clear();
        sim.ClearReceived();
        for (int record : {2, 3}) numbered.SetValue(kind.code, kind.first + record - 1, "");
        ConnectAndWalk();
        if (HasFatalFailure()) return;
        SelectTab(TabTitled(kind.tab));
        ASSERT_TRUE(Drive([&] { return stored(kind, 1) && m_dlg->m_tabPages.IsWindowEnabled(); }, 10,
                          kMessageWaitMs))
            << LogText();
        m_dlg->m_listLog.ResetContent();
        for (int record = 2; record < failing; ++record) {
          write(kind, record);
          ASSERT_TRUE(Drive([&] { return stored(kind, record) && m_dlg->m_tabPages.IsWindowEnabled(); }, 10, kMessageWaitMs))
              << LogText();
        }
        const std::string command = RecordCommand(kind, failing);
        FailAt(command, way.way, code, "RPR;" + kEsn + ";" + code + ";OK");
        write(kind, failing);
        CString message;
        if (way.way == Way::Restart) {
          message = L"Error: the device started again before it answered AT^" + CString::FromUtf8(command);
        } else {
          message.Format(L"%s %d was not written: %s", CString::FromUtf8(kind.what).GetString(), failing,
                         way.way == Way::Silence ? L"the device did not answer" : L"the device refused it");
        }
        EXPECT_TRUE(Drive([&] { return Ended(way.way, message); }, 10, kMessageWaitMs)) << LogText();
        EXPECT_GE(faults.Hits(), 1) << "the device got the line";
        if (way.way == Way::RepeatThenRefusal) {
          EXPECT_TRUE(LogHas(CString::FromUtf8("An acknowledgement of code " + code + " came again"))) << LogText();
        }
        // Neither the device nor the page holds the failed record; the page keeps the one before.
        EXPECT_EQ(numbered.Value(kind.code, kind.first + failing - 1), "");
        EXPECT_FALSE(stored(kind, failing));
        if (failing == 3) {
          EXPECT_TRUE(stored(kind, 2));
        }
        faults.Clear();
        ExpectUsable();
        Click(IDC_BTN_DISCONNECT);
      }
    }
  }
}

// A zone's record waits for its answer (the device answers it late) while the user would send
// General: the zone write holds the strip from its submission to its record's answer, and a SEND
// meanwhile sends nothing and says so (its acknowledgements would be offered to the zone, and the
// page's lines said "not written" though the device stored them). Once the record is answered the
// strip is the user's, and General's SEND writes.
TEST_F(NumberedWriteLinesTest, AZoneWriteHoldsTheStripUntilItsRecordIsAnswered) {
  for (int i = 0; i < 22; ++i) numbered.SetValue(5, i, "v" + std::to_string(i));
  ConnectWithOneZone();
  if (HasFatalFailure()) return;
  // The device takes the zone's record and answers it only when the test says so.
  faults.Set("PRG;" + kEsn + ";53;", devsim::Fault::Silent);
  POLYGON_INFO zone = m_dlg->m_pPolygonTable[1];
  zone.nIndex = 2;
  m_dlg->m_pSettingDlg->SubmitPolygon(L"127.000001@37.000001@\n127.000002@37.000002@\n127.000003@37.000003@", L"3", zone);
  ASSERT_TRUE(Drive([&] { return faults.Hits() >= 1; }, 10, kMessageWaitMs)) << "the record is out\n" << LogText();
  EXPECT_FALSE(m_dlg->m_tabPages.IsWindowEnabled()) << "the zone write holds the strip";
  // General shown all the same: SEND of w0 while the record waits.
  faults.Clear();
  SelectTab(TabTitled(L"General"));
  ASSERT_TRUE(Drive([&] { return Param(21)->pValueWnd != nullptr; }, 10, kMessageWaitMs)) << LogText();
  Param(0)->pValueWnd->SetWindowText(L"w0");
  ClickOn(m_dlg->m_pSettingDlg, IDC_SETTING_SEND);
  EXPECT_TRUE(Drive([&] { return LogHas(L"nothing was sent") || LogHas(L"not written"); }, 10, kMessageWaitMs)) << LogText();
  EXPECT_TRUE(LogHas(L"Polygon zone 2 is being written: nothing was sent.")) << LogText();
  EXPECT_FALSE(LogHas(L"not written")) << LogText();
  EXPECT_EQ(numbered.Value(5, 0), "v0") << "nothing of General went out";
  EXPECT_FALSE(m_dlg->m_tabPages.IsWindowEnabled()) << "the zone write holds the strip";
  // The record's answer comes: the zone is written and the strip is the user's.
  ASSERT_TRUE(sim.Send("RPR;" + kEsn + ";53;OK\r\n"));
  ASSERT_TRUE(Drive([&] { return m_dlg->m_tabPages.IsWindowEnabled(); }, 10, kMessageWaitMs)) << LogText();
  ClickOn(m_dlg->m_pSettingDlg, IDC_SETTING_SEND);
  EXPECT_TRUE(Drive([&] { return numbered.Value(5, 0) == "w0" && Param(0)->strValue == L"w0" && m_dlg->m_tabPages.IsWindowEnabled(); },
                    10, kMessageWaitMs))
      << LogText();
  EXPECT_FALSE(LogHas(L"not written")) << LogText();
  ExpectUsable();
  Click(IDC_BTN_DISCONNECT);
}

// A zone's record waits for its answer (the device is slow) while the Areas page is the user's:
// DELETE of zone 1 then would send a line of the record's code, whose acknowledgement the zone
// write would take for its record's. DELETE waits for the zone write to end: the silent record
// ends "not written", zone 2 is not listed, and then zone 1 is deleted.
TEST_F(NumberedWriteLinesTest, ADeleteWhileAZonesRecordWaitsIsNotTakenForTheRecord) {
  WriteZoneTwoWithItsRecordUnansweredAndChooseZoneOne();
  if (HasFatalFailure()) return;
  CSettingDialog* page = m_dlg->m_pSettingDlg;
  CWnd* pDelete = page->GetDlgItem(IDC_SETTING_POLYGON_DELETE);
  ASSERT_NE(pDelete, nullptr);
  EXPECT_TRUE(page->IsWindowEnabled() && pDelete->IsWindowEnabled()) << "the user can press DELETE";
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  ClickOn(page, IDC_SETTING_POLYGON_DELETE);
  const auto deleteSent = [&] {
    for (const std::string& received : sim.ReceivedLines())
      if (received.find("PRG;" + kEsn + ";53;00#") != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(Drive([&] { return deleteSent() && !m_dlg->m_session.Zone().UnderWay(); }, 10, kMessageWaitMs)) << LogText();
  EXPECT_TRUE(Drive([&] { return m_dlg->m_tabPages.IsWindowEnabled(); }, 10, kMessageWaitMs)) << LogText();
  // The device holds no record of zone 2: the log says so, and the list does not show it.
  EXPECT_EQ(numbered.Value(53, 1), "");
  EXPECT_TRUE(LogHas(L"Polygon zone 2 was not written")) << LogText();
  // Zone 1, chosen before the wait, is the one deleted.
  EXPECT_EQ(numbered.Value(53, 0).substr(0, 6), "000000");
  EXPECT_TRUE(ZoneRows().empty());
  faults.Clear();
  ExpectUsable();
  Click(IDC_BTN_DISCONNECT);
}

// The session ends, each way, while DELETE waits for a zone's record: the wait ends with the page,
// nothing is deleted, and the next session is the user's.
TEST_F(NumberedWriteLinesTest, ADeleteWaitingForAZoneWriteEndsWithTheSession) {
  using testsupport::SessionEnd;
  for (SessionEnd how : {SessionEnd::Disconnect, SessionEnd::Unplug, SessionEnd::SystemStart, SessionEnd::CloseWindow}) {
    SCOPED_TRACE(testsupport::SessionEndName(how));
    faults.Clear();
    sim.ClearReceived();
    WriteZoneTwoWithItsRecordUnansweredAndChooseZoneOne();
    if (HasFatalFailure()) return;
    CSettingDialog* page = m_dlg->m_pSettingDlg;
    const HWND pageWnd = page->GetSafeHwnd();
    testsupport::AtNextPump([this, how, pageWnd] { testsupport::EndSessionUnderPage(how, m_dlg.get(), sim, pageWnd); });
    platform::ModalService::Instance().ExpectMessageBox(IDOK);
    ClickOn(page, IDC_SETTING_POLYGON_DELETE);
    EXPECT_EQ(CWnd::FromHandle(pageWnd), nullptr) << "the page went with the session";
    faults.Clear();
    for (const std::string& received : sim.ReceivedLines())
      EXPECT_EQ(received.find("PRG;" + kEsn + ";53;00#"), std::string::npos) << "nothing was deleted: " << received;
    EXPECT_EQ(numbered.Value(53, 0), "030100");
    if (how == SessionEnd::CloseWindow) return;
    if (how == SessionEnd::SystemStart) {
      EXPECT_TRUE(Drive([&] { return WalkOver(); }, 10, kMessageWaitMs)) << LogText();
    } else {
      ConnectAndWalk();
      if (HasFatalFailure()) return;
    }
    ExpectUsable();
    Click(IDC_BTN_DISCONNECT);
  }
}

// The session ends by Disconnect, by unplugging the device or by closing the window while a
// geofence's or a BLE record's line waits for its answer: the log names the line cut off, neither
// table holds the record, and the next session starts clean (the old line's deadline and a late
// answer to it store and say nothing).
TEST_F(NumberedWriteLinesTest, ARecordLineCutByTheSessionsEndIsNotStored) {
  using testsupport::SessionEnd;
  // Closed, the window ends the program: its case comes last (the geofence's has a test of its own).
  const std::pair<const KindRow*, SessionEnd> cases[] = {
      {&kKinds[0], SessionEnd::Disconnect}, {&kKinds[0], SessionEnd::Unplug}, {&kKinds[1], SessionEnd::Disconnect},
      {&kKinds[1], SessionEnd::Unplug},     {&kKinds[1], SessionEnd::CloseWindow}};
  for (const auto& c : cases) {
    CutRecordLine(*c.first, c.second);
    if (HasFatalFailure()) return;
  }
}

TEST_F(NumberedWriteLinesTest, AGeofenceLineCutByClosingTheWindowIsNotStored) {
  CutRecordLine(kKinds[0], testsupport::SessionEnd::CloseWindow);
}

// The line's own acknowledgement in one delivery with the answer of another exchange: an
// acknowledgement naming no code (a geofence write's) after it, or a refusal of another code (a
// typed command's) in front of it. The line is answered and the write goes on; the other answer
// answers none of its lines.
TEST_F(NumberedWriteLinesTest, AnotherExchangesAnswerBesideTheLinesOwnLeavesItTheLines) {
  const CString points = ZonePoints(22);
  const std::string noCodeOk = "RPR;" + kEsn + ";OK";
  const std::string otherRefusal = "RPR;" + kEsn + ";07;ERROR";
  struct Row {
    const char* name;
    bool zone;
    std::string command;  // the line answered with its own acknowledgement and the other answer
    std::string delivery;
    std::string next;  // a later line of the write, sent once the line was taken as answered
  };
  const std::string pageOk = "RPR;" + kEsn + ";05;OK", pointsOk = "RPR;" + kEsn + ";61;OK";
  const Row rows[] = {
      {"a page's line, an acknowledgement naming no code after its own", false, "PRG;" + kEsn + ";05;00#",
       pageOk + "\r\n" + noCodeOk, "PRG;" + kEsn + ";05;20#"},
      {"a page's line, another code's refusal in front of its own acknowledgement", false, "PRG;" + kEsn + ";05;00#",
       otherRefusal + "\r\n" + pageOk, "PRG;" + kEsn + ";05;20#"},
      {"a zone's point line, an acknowledgement naming no code after its own", true, "PRG;" + kEsn + ";61;00#",
       pointsOk + "\r\n" + noCodeOk, "PRG;" + kEsn + ";53;"},
      {"a zone's point line, another code's refusal in front of its own acknowledgement", true, "PRG;" + kEsn + ";61;00#",
       otherRefusal + "\r\n" + pointsOk, "PRG;" + kEsn + ";53;"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    faults.Clear();
    sim.ClearReceived();
    for (int i = 0; i < 22; ++i) numbered.SetValue(5, i, "v" + std::to_string(i));
    numbered.SetValue(53, 0, "030100");
    numbered.SetValue(53, 1, "");
    ConnectAndWalk();
    if (HasFatalFailure()) return;
    faults.Set(row.command, devsim::Fault::Error, row.delivery);
    if (row.zone) {
      OpenAreas();
      if (HasFatalFailure()) return;
      POLYGON_INFO zone = m_dlg->m_pPolygonTable[1];
      zone.nIndex = 2;
      m_dlg->m_pSettingDlg->SubmitPolygon(points, L"22", zone);
      EXPECT_TRUE(Drive([&] { return ZoneRows().size() == 2 && m_dlg->m_tabPages.IsWindowEnabled(); }, 10, kMessageWaitMs))
          << LogText();
      EXPECT_NE(numbered.Value(53, 1), "") << "the device got the zone's record";
    } else {
      ASSERT_TRUE(Drive([&] { return Param(21)->pValueWnd != nullptr; }, 10, kMessageWaitMs));
      for (int i = 0; i < 22; ++i) Param(i)->pValueWnd->SetWindowText(CString::FromUtf8("w" + std::to_string(i)));
      m_dlg->m_listLog.ResetContent();
      ClickOn(m_dlg->m_pSettingDlg, IDC_SETTING_SEND);
      EXPECT_TRUE(Drive([&] { return Param(21)->strValue == L"w21" && m_dlg->m_tabPages.IsWindowEnabled(); }, 10, kMessageWaitMs))
          << LogText();
      EXPECT_EQ(numbered.Value(5, 21), "w21");
      EXPECT_EQ(Param(0)->strValue, CString(L"w0")) << "the device acknowledged the first line";
    }
    EXPECT_EQ(faults.Hits(), 1);
    bool nextSent = false;
    for (const std::string& received : sim.ReceivedLines()) nextSent = nextSent || received.find(row.next) != std::string::npos;
    EXPECT_TRUE(nextSent) << row.next;
    EXPECT_FALSE(LogHas(L"was not written")) << LogText();
    EXPECT_FALSE(LogHas(L" came again while ")) << LogText();
    faults.Clear();
    ExpectUsable();
    Click(IDC_BTN_DISCONNECT);
  }
}

// A refusal naming no code comes on its own between two point lines of a zone: the first line was
// acknowledged, the second is not out yet. It answers no line of the write (the device answers each
// line once): it is said as not used, and the write goes on to its record; no pause of the write
// acts on a write that ended.
TEST_F(NumberedWriteLinesTest, ARefusalNamingNoCodeBetweenTwoPointLinesAnswersNoneOfThem) {
  const CString points = ZonePoints(22);
  ConnectWithOneZone();
  if (HasFatalFailure()) return;
  // Once the first line's acknowledgement is taken, before the pause that sends the second ends.
  bool refused = false;
  std::function<void()> watch = [&] {
    if (!refused && m_dlg->m_session.Zone().CurrentStep() == brelvano::ZoneWrite::Step::Points &&
        !m_dlg->m_session.Zone().LineIsOut() && m_dlg->m_session.Zone().MoreLines()) {
      refused = true;
      m_dlg->DispatchReceivedLine(CString::FromUtf8("RPR;" + kEsn + ";ERROR"));
    }
    if (!refused) testsupport::AtNextPump(watch);
  };
  testsupport::AtNextPump(watch);
  POLYGON_INFO zone = m_dlg->m_pPolygonTable[1];
  zone.nIndex = 2;
  m_dlg->m_pSettingDlg->SubmitPolygon(points, L"22", zone);
  EXPECT_TRUE(Drive([&] { return ZoneRows().size() == 2 && m_dlg->m_tabPages.IsWindowEnabled(); }, 10, kMessageWaitMs))
      << LogText();
  EXPECT_TRUE(refused);
  EXPECT_TRUE(LogHas(L"A refusal naming no code came between two lines of the points of polygon zone 2")) << LogText();
  EXPECT_FALSE(LogHas(L"was not written")) << LogText();
  EXPECT_NE(numbered.Value(53, 1), "") << "the device got the zone's record";
  EXPECT_NE(numbered.Value(61, 21), "") << "the device got the second point line";
  ExpectUsable();
  Click(IDC_BTN_DISCONNECT);
}

// A refusal comes on its own between the two lines of a page's SEND: the first line was
// acknowledged, the second is not out yet. Naming no code, or the write's code, it answers no line
// of the write (the device answers each line once): it is said as not used, and the second line
// goes out; the device and the page hold both lines' values.
TEST_F(NumberedWriteLinesTest, ARefusalBetweenTwoPageLinesAnswersNoneOfThem) {
  const struct {
    const char* name;
    std::string refusal;
  } rows[] = {{"naming no code", "RPR;" + kEsn + ";ERROR"}, {"naming the write's code", "RPR;" + kEsn + ";05;ERROR"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ConnectWithGeneralEdited();
    if (HasFatalFailure()) return;
    // Once the first line's acknowledgement is taken, before the second line goes out.
    bool refused = false;
    std::function<void()> watch = [&] {
      const brelvano::TabWrite& write = m_dlg->m_session.Tab();
      if (!refused && write.UnderWay() && write.LinesSent() == 1 && !write.LineIsOut() && write.MoreLines()) {
        refused = true;
        m_dlg->DispatchReceivedLine(CString::FromUtf8(row.refusal));
      }
      if (!refused) testsupport::AtNextPump(watch);
    };
    testsupport::AtNextPump(watch);
    ClickOn(m_dlg->m_pSettingDlg, IDC_SETTING_SEND);
    EXPECT_TRUE(Drive([&] { return refused && numbered.Value(5, 21) == "w21" && Param(21)->strValue == L"w21" &&
                                   m_dlg->m_tabPages.IsWindowEnabled(); },
                      10, kMessageWaitMs))
        << LogText();
    EXPECT_TRUE(LogHas(L"A refusal came between lines 1 and 2 of the write of tab 1 (General): it answers none"))
        << LogText();
    EXPECT_FALSE(LogHas(L"not written")) << LogText();
    EXPECT_EQ(numbered.Value(5, 0), "w0");
    EXPECT_EQ(Param(0)->strValue, CString(L"w0"));
    ExpectUsable();
    Click(IDC_BTN_DISCONNECT);
  }
}

// The session ends in each way while a zone write waits: inside the wait for its point line's
// answer, and while its record is out. The log names the zone not written, the device holds no
// record of it, and Connect works again.
TEST_F(NumberedWriteLinesTest, AZoneWriteCutByTheSessionsEndNamesTheZoneNotWritten) {
  using testsupport::SessionEnd;
  // Closed, the window ends the program: its case comes last (the record's has a test of its own).
  const std::pair<ZoneCutRow, SessionEnd> cases[] = {
      {ZoneRecordOut(), SessionEnd::Disconnect}, {ZoneRecordOut(), SessionEnd::Unplug},
      {ZoneRecordOut(), SessionEnd::SystemStart}, {ZonePointsOut(), SessionEnd::Disconnect},
      {ZonePointsOut(), SessionEnd::Unplug},      {ZonePointsOut(), SessionEnd::SystemStart},
      {ZonePointsOut(), SessionEnd::CloseWindow}};
  for (const auto& c : cases) {
    CutZoneWrite(c.first, c.second);
    if (HasFatalFailure()) return;
  }
}

TEST_F(NumberedWriteLinesTest, AZoneRecordCutByClosingTheWindowNamesTheZoneNotWritten) {
  CutZoneWrite(ZoneRecordOut(), testsupport::SessionEnd::CloseWindow);
}

}  // namespace numbered_write_lines_test
