// Tests of the report definition: the report-map request of an "edit+button" parameter, the report
// file of the Document folder read into the report tables, and the cases without a report map.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gui/dlg/brelvanodlg.h"
#include "definition_fixture.h"
#include "platform/modal.h"

namespace reportdefinition_test {

// The report file read by these tests. Its header carries S, I, P, V, D and R, and the test
// expects R not to be read. The first grp, id 12, holds one item of each control type, one item
// declaring an ele option and one item of an unknown type. The second grp, id 13, holds a single
// item.
const char kReport[] = R"XML(<?xml version="1.0"?>
<Brelvano S="RPT1" I="U" P="p" V="2" D="," R="ignored">
  <grp id="12" tab_id="3" title="Event reports" type="assign" hdr="REP">
    <item fid="Ignition" type="check box" id="4"/>
    <item fid="Alert" type="alert_id" reserve="1"/>
    <item fid="Small" type="sAssign" max="8" base="2"/>
    <item fid="Medium" type="mAssign"/>
    <item fid="Large" type="lAssign"/>
    <item fid="Other" type="any"/>
    <item fid="Listed" type="check box" num="3"><ele>a</ele></item>
    <item fid="Kept" type="strange"/>
  </grp>
  <grp id="13" title="Timed reports">
    <item fid="Every minute" type="check box"/>
  </grp>
</Brelvano>
)XML";

using testsupport::ReportTabParams;

class ReportDefinitionTest : public testsupport::MainWindowFixture {
 protected:
  // bUpProtocol and bJson decide whether a click reads the Document folder at all;
  // CasesWithoutAReportFileRead goes through each combination.
  CBrelvanoDlg* OpenReady(BOOL bUpProtocol, int bJson) {
    CBrelvanoDlg* dlg = Open();
    dlg->m_bUpProtocol = bUpProtocol;
    dlg->m_deviceInfo.bJsonParam = bJson;
    // The Document folder search takes the file with the highest number not above the firmware.
    dlg->m_deviceInfo.strVersion = L"300";
    return dlg;
  }
  // For example, "ReportParam.xml" is written as "Document/ReportParam_100.xml", and 100 is not
  // above the version 300 set by OpenReady.
  void WriteReportFile(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(m_folder.Path("Document"));
    // A name without digits gets a version number, which the Document folder search needs.
    std::string ranked = name;
    // Only a name that has no digit and has a dot is renamed, with the number inserted before the
    // last dot ("Main.txt" becomes "Main_100.txt"). Any other name is written as given.
    if (ranked.find_first_of("0123456789") == std::string::npos && ranked.rfind('.') != std::string::npos)
      ranked.insert(ranked.rfind('.'), "_100");
    m_folder.Write("Document/" + ranked, bytes);
  }
  // SendMessage runs the handler at once, so the request and the PARAM_INFO it points to only need
  // to live until the call returns.
  LRESULT Click(CBrelvanoDlg* dlg, REPORT_MAP_REQUEST& request) {
    return dlg->SendMessage(WM_OPEN_REPORT_MAP, 0, reinterpret_cast<LPARAM>(&request));
  }
};

TEST_F(ReportDefinitionTest, ReportFileFillsTheReportTables) {
  CBrelvanoDlg* dlg = OpenReady(TRUE, 0);
  WriteReportFile("ReportParam.xml", kReport);
  PARAM_INFO clicked;
  clicked.nId = 12;
  REPORT_MAP_REQUEST& request = *new REPORT_MAP_REQUEST();  // the main window takes it
  request.pParam = &clicked;
  request.nValueCtrlId = 1234;
  // The handler's result for a click that finds a matching tab is 0.
  EXPECT_EQ(Click(dlg, request), 0);

  EXPECT_EQ(dlg->m_pReportMapRequest, &request);
  // nReportTab is the index of the tab whose grp id equals the clicked nId: id 12 is the first
  // grp, giving 0, and id 13 later gives 1.
  EXPECT_EQ(request.nReportTab, 0);
  EXPECT_EQ(dlg->m_reportHeader.strS, L"RPT1");
  EXPECT_EQ(dlg->m_reportHeader.strI, L"U");
  EXPECT_EQ(dlg->m_reportHeader.strP, L"p");
  EXPECT_EQ(dlg->m_reportHeader.strV, L"2");
  EXPECT_EQ(dlg->m_reportHeader.strD, L",");
  EXPECT_EQ(dlg->m_reportHeader.strR, L"");  // not read from a report file

  // One tab for each grp of the file.
  ASSERT_EQ(dlg->m_nReportTabCount, 2);
  const TAB_INFO& first = dlg->m_reportTabInfo[0];
  EXPECT_EQ(first.nIndex, 0);
  EXPECT_EQ(first.nType, 12);
  EXPECT_EQ(first.nTabId, 3);
  EXPECT_EQ(first.strTitle, L"Event reports");
  // type="assign" on the grp sets bAssign. The second grp has no hdr attribute, so its strHdr
  // stays empty.
  EXPECT_EQ(first.bAssign, TRUE);
  EXPECT_EQ(first.strHdr, L"REP");
  EXPECT_EQ(dlg->m_reportTabInfo[1].nType, 13);
  EXPECT_EQ(dlg->m_reportTabInfo[1].strHdr, L"");

  const std::vector<PARAM_INFO*> items = ReportTabParams(dlg, 0);
  const struct {
    const wchar_t* name;
    int nCtrlType;
  } kItems[] = {
      {L"Ignition", CTRL_CHECK_BOX}, {L"Alert", CTRL_ALERT_ID}, {L"Small", CTRL_S_ASSIGN},
      {L"Medium", CTRL_M_ASSIGN},    {L"Large", CTRL_L_ASSIGN}, {L"Other", CTRL_ANY},
      // "Listed" declares options and is not added; "Kept" has an unknown type and keeps Listed's.
      {L"Kept", CTRL_CHECK_BOX},
  };
  // The file's first grp has eight items, but only seven are expected.
  ASSERT_EQ(items.size(), std::size(kItems));
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i]->strName, kItems[i].name);
    EXPECT_EQ(items[i]->nCtrlType, kItems[i].nCtrlType);
    // No item gets options, not even "Kept", which follows the one that declared them.
    EXPECT_EQ(items[i]->pOptions, nullptr);
    // The tab's hdr, tab_id and assign flag are copied onto each of its items.
    EXPECT_EQ(items[i]->strHdr, L"REP");
    EXPECT_EQ(items[i]->nTabId, 3);
    EXPECT_EQ(items[i]->bAssign, TRUE);
  }
  // The item's id attribute lands in nType, reserve="1" in bReserve, and max and base in nMax and
  // nBase.
  EXPECT_EQ(items[0]->nType, 4);
  EXPECT_EQ(items[1]->bReserve, TRUE);
  EXPECT_EQ(items[2]->nMax, 8);
  EXPECT_EQ(items[2]->nBase, 2);
  EXPECT_EQ(ReportTabParams(dlg, 1).size(), 1u);

  EXPECT_NE(dlg->m_pReportDlg, nullptr);
  // The report page is pointed at the first tab's list.
  EXPECT_EQ(dlg->m_reportPageInfo.pParams, &dlg->m_pReportParamLists[0]);

  // A second click reads the file anew and replaces the lists.
  clicked.nId = 13;
  // The same request object is sent again; only the clicked id has changed.
  Click(dlg, request);
  EXPECT_EQ(request.nReportTab, 1);
  EXPECT_EQ(dlg->m_nReportTabCount, 2);
  // Still two tabs and seven items, so the second read does not append to the first.
  EXPECT_EQ(ReportTabParams(dlg, 0).size(), std::size(kItems));
}

// Id 99 matches no grp. The message box's answer is scripted before the click, nReportTab is set
// to -1, and no report dialog is made.
TEST_F(ReportDefinitionTest, NoMatchingTabAsksToCheckTheXml) {
  CBrelvanoDlg* dlg = OpenReady(TRUE, 0);
  WriteReportFile("RPT_main.xml", kReport);
  PARAM_INFO clicked;
  clicked.nId = 99;
  REPORT_MAP_REQUEST& request = *new REPORT_MAP_REQUEST();  // the main window takes it
  request.pParam = &clicked;
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  Click(dlg, request);
  EXPECT_EQ(request.nReportTab, -1);
  const auto boxes = Records(platform::ModalKind::MessageBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, L"Check the XML");
  EXPECT_EQ(dlg->m_pReportDlg, nullptr);
}

TEST_F(ReportDefinitionTest, CasesWithoutAReportFileRead) {
  const std::string report = kReport;
  // cut ends just before the second grp's item, so the file stops inside an open grp element.
  const std::string cut = report.substr(0, report.find("<item fid=\"Every"));
  const struct {
    const char* what;
    BOOL bUpProtocol;
    int bJson;
    const char* file;       // report file written (nullptr: none)
    const char* contents;
  } kCases[] = {
      {"legacy command set", FALSE, 0, "ReportParam.xml", kReport},
      {"legacy set with a JSON definition", FALSE, 1, "ReportParam.xml", kReport},
      {"JSON definition", TRUE, 1, "ReportParam.xml", kReport},
      {"no report file", TRUE, 0, nullptr, nullptr},
      {"file that is neither .xml nor a report", TRUE, 0, "Main.txt", kReport},
      {"wrong root name", TRUE, 0, "Report.xml", "<root><grp id=\"12\"/></root>"},
      {"empty report file", TRUE, 0, "Report.xml", ""},
      {"truncated report file", TRUE, 0, "Report.xml", "<brelvano><grp id=\"12\""},
      {"report file cut inside its second tab", TRUE, 0, "Report.xml", cut.c_str()},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // The folder is cleared each round so that a file from an earlier case cannot be found.
    std::filesystem::remove_all(m_folder.Path("Document"));
    if (c.file) WriteReportFile(c.file, c.contents);
    CBrelvanoDlg* dlg = OpenReady(c.bUpProtocol, c.bJson);
    PARAM_INFO clicked;
    clicked.nId = 12;
    clicked.nOptions = 0;
    REPORT_MAP_REQUEST& request = *new REPORT_MAP_REQUEST();  // the main window takes it
    request.pParam = &clicked;
    // In the up-protocol cases the test expects the click to leave the session no longer awaiting
    // a definition, even when no file is read.
    dlg->m_session.DefinitionAsked();
    Click(dlg, request);
    if (c.bUpProtocol && c.bJson) {
      // The JSON definition carries the report items itself: no file is read.
      EXPECT_EQ(request.nReportTab, 0);
    } else if (c.bUpProtocol) {
      EXPECT_FALSE(dlg->m_session.DefinitionAwaited());
    }
    // In every case, the JSON one included, no report tab is filled from a file.
    EXPECT_EQ(dlg->m_nReportTabCount, 0);
    if (!c.bUpProtocol) {
      EXPECT_EQ(dlg->m_pReportDlg, nullptr);
    }
    // Destroying the dialog lets the next OpenReady build a fresh one.
    m_dlg.reset();
  }
}

TEST_F(ReportDefinitionTest, OversizedReportFileStaysInsideTheTable) {
  // Seventy grp elements with ids 0 to 69, each holding one item.
  std::string many = "<brelvano>";
  for (int i = 0; i < 70; ++i) many += "<grp id=\"" + std::to_string(i) + "\"><item fid=\"x\" type=\"any\"/></grp>";
  many += "</brelvano>";
  WriteReportFile("Report.xml", many);
  CBrelvanoDlg* dlg = OpenReady(TRUE, 0);
  PARAM_INFO clicked;
  clicked.nId = 49;
  REPORT_MAP_REQUEST& request = *new REPORT_MAP_REQUEST();  // the main window takes it
  request.pParam = &clicked;
  Click(dlg, request);
  EXPECT_EQ(dlg->m_nReportTabCount, kMaxReportTabs);
  // Id 49 is still found at index 49, so the table keeps at least 50 tabs. The last tab kept still
  // has its one item.
  EXPECT_EQ(request.nReportTab, 49);
  EXPECT_EQ(ReportTabParams(dlg, kMaxReportTabs - 1).size(), 1u);
}

}  // namespace
