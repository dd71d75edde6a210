// The multi-line writes of the numbered-parameter set against the simulated tracker on the manual
// clock: a page of two PRG lines, and a polygon zone as its point lines and then its record. At
// every line the device fails one way: it repeats an earlier line's acknowledgement in front of its
// refusal (one delivery), refuses, goes silent, or starts again. Each answer is matched to its own
// line: a repeat is logged as not the line's answer, the refusal or the silence names what was not
// written, the device and the page keep what the device acknowledged.
#include <string>
#include <vector>

#include "numbered_fixture.h"
#include "numbered_waits_fixture.h"

namespace numbered_write_lines_test {

using sessiontest::kMessageWaitMs;

const std::string kEsn = "123456789012345";

// General: 22 edits (two PRG lines: elements 00-19, then 20-21) and the others of the numbered
// session's definition, with Areas: the polygon zones (code 53).
std::string Definition() {
  std::string xml = numberedtest::Definition();
  xml.insert(xml.rfind("</BRELVANO>"),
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

class NumberedWriteLinesTest : public sessiontest::NumberedWaitsFixture {
 protected:
  void SetUp() override {
    NumberedWaitsFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(platform::WriteWholeFile(m_dlg->m_strDocumentDir + L"A_Param_7.xml", Definition()));
  }
  // Connects, the walk reads the device, the window is the user's.
  void ConnectAndWalk() {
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
  PARAM_INFO* Param(int position) const {
    return static_cast<PARAM_INFO*>(m_dlg->m_pParamLists[0].GetAt(m_dlg->m_pParamLists[0].FindIndex(position)));
  }
  std::vector<CString> ZoneRows() const {
    std::vector<CString> rows;
    CListCtrl& list = m_dlg->m_pSettingDlg->m_listPolygon;
    for (int i = 0; i < list.GetItemCount(); ++i) rows.push_back(list.GetItemText(i, 0));
    return rows;
  }
  void ClickOn(CWnd* wnd, int id) {
    wnd->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(wnd->GetDlgItem(id)->GetSafeHwnd()));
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
      sim.ClearReceived();
      for (int i = 0; i < 22; ++i) numbered.SetValue(5, i, "v" + std::to_string(i));
      ConnectAndWalk();
      if (HasFatalFailure()) return;
      ASSERT_TRUE(Drive([&] { return Param(21)->pValueWnd != nullptr; }, 10, kMessageWaitMs));
      for (int i = 0; i < 22; ++i) Param(i)->pValueWnd->SetWindowText(CString::FromUtf8("w" + std::to_string(i)));
      m_dlg->m_listLog.ResetContent();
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
  constexpr int kPoints = 22;
  CString text;
  for (int k = 0; k < kPoints; ++k) {
    CString point;
    point.Format(L"127.%06d@37.%06d@", k, k);
    text += (k > 0 ? L"\n" : L"") + point;
  }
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
      SelectTab(TabTitled(L"Areas"));
      ASSERT_TRUE(Drive([&] { return m_dlg->m_bPolygonListDone && m_dlg->m_tabPages.IsWindowEnabled() && ZoneRows().size() == 1; },
                        10, kMessageWaitMs))
          << LogText();
      m_dlg->m_listLog.ResetContent();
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

}  // namespace numbered_write_lines_test
