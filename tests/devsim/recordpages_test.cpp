// The BLE page and the access-point and driver-identifier lists as a user meets them, against the
// simulated tracker over a pseudo-terminal: the BLE tab is read, a record added,
// edited and deleted (the device's table follows each step, a refused write changes nothing on the
// page); the access-point tab is read into the preset lines; the driver identifiers are read; the
// report map and the BLE detail dialog keep the tab strip and their own target until they end.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../gui/dlg/model_fill.h"
#include "device_window_fixture.h"
#include "refusing_link.h"
#include "devsim/definitionserver.h"
#include "devsim/devsim.h"
#include "devsim/numbereddevice.h"
#include "devsim/recordstore.h"
#include "devsim/trackerdevice.h"
#include "gui/dlg/bledetaildlg.h"
#include "gui/dlg/bledlg.h"
#include "gui/dlg/reportdlg.h"
#include "gui/dlg/settingdlg.h"
#include "platform/pumpwait.h"
#include "session_end.h"

namespace recordpages_test {

constexpr DWORD kTimeoutMs = 10000;
constexpr int kBleCode = 41;

class RecordPagesTest : public testsupport::DeviceWindowFixture {
 protected:
  void SetUp() override {
    DeviceWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    TolerateMissingAssignCsv();  // the Document folder of these tests holds no CSV
    // The handshake is never answered: the test gives the session its definition itself.
    tracker.SetIgnored("Rdy", true);
    dlg->ShowWindow(SW_SHOW);
    Connect();
  }
  // A session of the $-command set that is past its steps: the device answers the handshake and
  // sends a definition of one page. None of the session's steps waits for the device under a
  // deadline any more (the ready step of a session whose handshake is never answered ends it after
  // 28 s, which a busy machine reaches before a test's reads), and the test puts its own
  // definition in place of that one.
  void ConnectPastTheHandshake() {
    if (dlg->m_bPortOpen) Click(dlg, IDC_BTN_DISCONNECT);
    devsim::TrackerIdentity id;
    id.model = "VR600";
    id.version = "150";
    tracker.SetIdentity(id);
    tracker.SetIgnored("Rdy", false);
    server.ServeXmlFile(
        "<brelvano S=\"$T\" D=\";\" cmd=\"SHDC\" res=\"SDRDH\" V=\"1\">"
        "<grp id=\"1\" title=\"General\" hdr=\"GEN\"><item fid=\"APN\" type=\"edit\" curr=\"web\" max=\"20\"/></grp>"
        "</brelvano>");
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_TRUE(platform::PumpUntil(
        [&] {
          return dlg->m_pSettingDlg != nullptr && dlg->m_nTabCount > 0 && !dlg->m_session.DefinitionAwaited() &&
                 !dlg->m_session.XmlDownloading() && !dlg->m_bBusy && dlg->m_tabPages.IsWindowEnabled();
        },
        kTimeoutMs))
        << "the session is past its steps";
  }
  void TearDown() override {
    SetBleCount(50);
    DeviceWindowFixture::TearDown();
  }
  PARAM_INFO* Param(int tab, int i) {
    CPtrList* list = dlg->TabParamList(tab);
    return static_cast<PARAM_INFO*>(list->GetAt(list->FindIndex(i)));
  }
  // A numbered-parameter definition with one BLE tab (code 41): the slot, the active flag, a choice
  // whose option values start at 1, a number of four digits with two decimals, a hexadecimal text.
  // kindCurrent is the choice's current value as the definition file gives it, groupMax the BLE
  // group's maximum (0: none given); flagOnly: the tab holds only the slot and the active flag.
  void LoadBleDefinition(const wchar_t* kindCurrent = L"", int groupMax = 0, bool flagOnly = false) {
    dlg->m_bUpProtocol = TRUE;
    dlg->m_defHeader.strI = L"1234";
    testsupport::FillTabs(dlg, {{TAB_TYPE_BLE, L"BLE", L"BLE"}, {1, L"Diagnosis", L"DIA"}, {1, L"Profile", L"PRF"}});
    dlg->m_tabInfo[0].nTabId = 41;
    dlg->m_nBleTab = 0;
    testsupport::AddStagedParam(dlg, 1, L"Point", 0, 0);
    testsupport::AddStagedParam(dlg, 1, L"Active", 2, 0);
    Param(0, 1)->pOptions[0].strText = L"Disable";
    Param(0, 1)->pOptions[1].strText = L"Enable";
    Param(0, 0)->nTabId = Param(0, 1)->nTabId = 41;
    if (!flagOnly) {
      dlg->m_stagingParam.strValue = kindCurrent;
      testsupport::AddStagedParam(dlg, 1, L"Kind", 2, 1);
      dlg->m_stagingParam.strValue.Empty();
      testsupport::AddStagedParam(dlg, 1, L"Level", 0, 0);
      testsupport::AddStagedParam(dlg, 1, L"MAC", 0, 0);
      for (int i = 2; i < 5; ++i) Param(0, i)->nTabId = 41;
      Param(0, 3)->nCtrlType = CTRL_EDIT_NUMBER;
      Param(0, 3)->nSize = 4;
      Param(0, 3)->nDecimal = 2;
      Param(0, 4)->nCtrlType = CTRL_EDIT_HEX;
      Param(0, 4)->nSize = 4;
      Param(0, 4)->nMax = 4;
    }
    SetBleCount(5);
    dlg->m_bleGroup.nMax = groupMax;
    dlg->CreateChildPages(TRUE);
  }
  // A numbered-parameter device with a JSON definition: tab 30 holds report parameter 05 of six
  // digits whose options are four check items; its page is shown. p is the report parameter.
  // The report tab of one "edit+button" map of six digits that the device gave as held.
  void ShowReportTab(PARAM_INFO*& p, const wchar_t* held = L"000009") {
    dlg->m_bUpProtocol = TRUE;
    dlg->m_deviceInfo.bJsonParam = TRUE;
    dlg->m_defHeader.strI = L"1234";
    testsupport::FillTabs(dlg, {{1, L"Report", L"RPT"}, {1, L"Diagnosis", L"DIA"}, {1, L"Profile", L"PRF"}});
    dlg->m_tabInfo[0].nTabId = 30;
    testsupport::AddStagedParam(dlg, 1, L"Reports", 4, 0);
    p = Param(0, 0);
    p->nTabId = 30;
    p->nId = 5;
    p->nCtrlType = CTRL_EDIT_BUTTON;
    p->nMax = 6;
    p->strValue = held;  // "000009": states 0 and 3
    for (int k = 0; k < 4; ++k) p->pOptions[k].nCtrlType = CTRL_CHECK_BOX;
    ShowFirstTab();
    ASSERT_NE(p->pExtraWnd, nullptr);
  }
  void ShowFirstTab() {
    dlg->CreateChildPages(TRUE);
    ASSERT_NE(dlg->m_pSettingDlg, nullptr);
    dlg->m_nCurTab = 0;
    dlg->m_pageInfo.tab = dlg->m_tabInfo[0];
    dlg->m_pageInfo.pParams = dlg->TabParamList(0);
    dlg->m_pSettingDlg->SendMessage(WM_SETTINGS_PAGE_NOTIFY, 0, reinterpret_cast<LPARAM>(&dlg->m_pageInfo));
  }
  // The log lines that hold a text.
  int LogCount(const CString& text) const {
    int n = 0;
    for (int i = 0; i < dlg->m_listLog.GetCount(); ++i) n += dlg->m_listLog.GetText(i).Find(text) >= 0 ? 1 : 0;
    return n;
  }
  // The window made again with the interface in language, connected to the device.
  void Reopen(DWORD language) {
    if (dlg->m_bPortOpen) Click(dlg, IDC_BTN_DISCONNECT);
    m_dlg.reset();
    dlg = Open(language);
    ASSERT_NE(dlg, nullptr);
    dlg->m_strModuleDir = platform::GetCurrentFolder() + L"/";
    dlg->ShowWindow(SW_SHOW);
    Connect();
  }
  // The BLE tab shown and read: the device holds slot 1, slots 2 and 3 are free.
  void ShowSlotOneOfThree() {
    numbered.SetValue(kBleCode, 0, "0101007D4F2A");
    numbered.SetValue(kBleCode, 1, "000000000000");
    numbered.SetValue(kBleCode, 2, "000000000000");
    LoadBleDefinition();
    dlg->m_nCurTab = 0;
    dlg->ActivateCurrentTab();
    ASSERT_TRUE(platform::PumpUntil([&] { return Rows() == 1 && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  }
  // The BLE tab of only the slot and the active flag shown and read, one record listed.
  void ShowFlagOnlySlotOne() {
    numbered.SetValue(kBleCode, 0, "01");
    numbered.SetValue(kBleCode, 1, "00");
    LoadBleDefinition(L"", 0, true);
    dlg->m_nCurTab = 0;
    dlg->ActivateCurrentTab();
    ASSERT_TRUE(platform::PumpUntil([&] { return Rows() == 1 && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  }
  CBleDialog* Page() { return dlg->m_pBleDlg; }
  int Rows() { return Page()->m_list.GetItemCount(); }
  CString Cell(int row, int column) { return Page()->m_list.GetItemText(row, column); }
  void Select(int row) {
    Page()->m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    Page()->m_list.SetSelectionMark(row);
  }
  // Fills the detail dialog's value controls of Kind (option 2), Level and MAC, then OK.
  void FillDetail(const CString& level, const CString& mac, bool pickKind) {
    if (pickKind) static_cast<CComboBox*>(Param(0, 2)->pValueWnd)->SetCurSel(1);
    Param(0, 3)->pValueWnd->SetWindowText(level);
    Param(0, 4)->pValueWnd->SetWindowText(mac);
    Click(Page()->DetailDialog(), IDC_BLE_DETAIL_OK);
  }
  // ADD of an active record of Kind option 2 in slot, with its level and MAC, then OK.
  void AddRecord(int slot, const CString& level, const CString& mac) {
    Click(Page(), IDC_BLE_ADD);
    static_cast<CComboBox*>(Param(0, 0)->pValueWnd)->SetCurSel(slot - 1);
    static_cast<CComboBox*>(Param(0, 1)->pValueWnd)->SetCurSel(1);
    FillDetail(level, mac, true);
  }

  // ADD of slot 2 (level 0.29, MAC AB), then of slot 3 (0.50, CD), each with OK.
  void AddSlotsTwoAndThree() {
    AddRecord(2, L"0.29", L"AB");
    AddRecord(3, L"0.50", L"CD");
  }

  devsim::TrackerDevice tracker{sim};
  devsim::NumberedDevice numbered{sim};
  devsim::RecordStore store{sim};
  devsim::DefinitionServer server{sim, tracker};
  // The device's BLE slots (element = slot - 1) that hold an active record.
  int ActiveBleRecords() const {
    int n = 0;
    for (int e = 0; e < 5; ++e) {
      const std::string v = numbered.Value(kBleCode, e);
      n += !v.empty() && v.compare(0, 2, "00") != 0 ? 1 : 0;
    }
    return n;
  }
};

TEST_F(RecordPagesTest, BleRecordsReadAddedEditedAndDeleted) {
  numbered.SetValue(kBleCode, 0, "0101007D4F2A");  // slot 1: active, kind 1, level 1.25, MAC 4F2A
  LoadBleDefinition();
  ASSERT_NE(Page(), nullptr);

  // READ: selecting the BLE tab reads the device's table into the page.
  dlg->m_nCurTab = 0;
  dlg->ActivateCurrentTab();
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows() == 1; }, kTimeoutMs)) << "the record read is listed";
  EXPECT_EQ(Cell(0, 0), CString(L"1"));
  EXPECT_EQ(Cell(0, 1), CString(L"Enable"));
  EXPECT_EQ(Cell(0, 2), CString(L"Kind 0"));
  EXPECT_EQ(Cell(0, 3), CString(L"1.25"));
  EXPECT_EQ(Cell(0, 4), CString(L"4F2A"));

  // ADD: the first free slot is offered; OK writes it and the device's table has it.
  Click(Page(), IDC_BLE_ADD);
  auto* point = static_cast<CComboBox*>(Param(0, 0)->pValueWnd);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->GetCurSel(), 1);
  EXPECT_TRUE(point->IsWindowEnabled());
  static_cast<CComboBox*>(Param(0, 1)->pValueWnd)->SetCurSel(1);
  FillDetail(L"0.29", L"AB", true);
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows() == 2; }, kTimeoutMs)) << "the acknowledged record is listed";
  EXPECT_EQ(numbered.Value(kBleCode, 1), "0102001DAB00");
  EXPECT_EQ(Cell(1, 3), CString(L"0.29"));
  EXPECT_EQ(Page()->DetailDialog()->ControlCount(), 0) << "every control made is gone";

  // EDIT: the slot is shown and fixed; the new level reaches the device.
  Select(1);
  Click(Page(), IDC_BLE_EDIT);
  point = static_cast<CComboBox*>(Param(0, 0)->pValueWnd);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->GetCurSel(), 1);
  EXPECT_FALSE(point->IsWindowEnabled());
  EXPECT_EQ(static_cast<CComboBox*>(Param(0, 2)->pValueWnd)->GetCurSel(), 1) << "the option of value 2";
  EXPECT_EQ(Param(0, 3)->pValueWnd->GetWindowText(), CString(L"0.29"));
  FillDetail(L"-2.5", L"AB00", false);
  ASSERT_TRUE(platform::PumpUntil([&] { return numbered.Value(kBleCode, 1) == "010280FAAB00"; }, kTimeoutMs));
  ASSERT_TRUE(platform::PumpUntil([&] { return Cell(1, 3) == L"-2.50"; }, kTimeoutMs));

  // DELETE refused by the device: the page keeps its table.
  numbered.RefuseNext(1);
  dlg->m_session.ForgetRefusal();
  Select(1);
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  Click(Page(), IDC_BLE_DELETE);
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_session.ReplyRefused(); }, kTimeoutMs)) << "the refusal arrived";
  EXPECT_EQ(Rows(), 2);
  EXPECT_EQ(Page()->m_pRecords[1].bActive, 1);
  EXPECT_EQ(Cell(1, 1), CString(L"Enable"));
  EXPECT_EQ(ActiveBleRecords(), 2);

  // DELETE acknowledged: the row goes, and ADD offers the slot again.
  Select(1);
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  Click(Page(), IDC_BLE_DELETE);
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows() == 1; }, kTimeoutMs));
  EXPECT_EQ(numbered.Value(kBleCode, 1).substr(0, 2), "00") << "the device holds the slot as inactive";
  EXPECT_EQ(ActiveBleRecords(), 1);
  Click(Page(), IDC_BLE_ADD);
  EXPECT_EQ(static_cast<CComboBox*>(Param(0, 0)->pValueWnd)->GetCurSel(), 1);
  Click(Page()->DetailDialog(), IDC_BLE_DETAIL_CANCEL);
  EXPECT_EQ(Page()->DetailDialog()->ControlCount(), 0);
}

// A BLE value typed in the record's dialog reaches the device whole or is refused naming its
// parameter and slot: a fraction its field (two decimals) would cut and a "0x" prefix are refused
// at OK, nothing is sent, and the dialog stays for the value to be mended.
TEST_F(RecordPagesTest, ABleValueIsWrittenWholeOrRefusedByName) {
  numbered.SetValue(kBleCode, 1, "00");
  LoadBleDefinition();
  dlg->m_nCurTab = 0;
  dlg->ActivateCurrentTab();
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  const auto sent = [&] {
    for (const std::string& l : numbered.Requests())
      if (l.rfind("AT^PRG;1234;41;", 0) == 0) return true;
    return false;
  };
  Click(Page(), IDC_BLE_ADD);
  static_cast<CComboBox*>(Param(0, 0)->pValueWnd)->SetCurSel(1);
  static_cast<CComboBox*>(Param(0, 1)->pValueWnd)->SetCurSel(1);
  const struct {
    const char* name;
    const wchar_t* level;
    const wchar_t* told;
  } refused[] = {
      {"a fraction the field would cut", L"1.255",
       L"The value of \"Level\" in BLE record 2 cannot be written: The value 1.255 has more than 2 decimals."},
      {"a 0x prefix", L"0x1F", L"The value of \"Level\" in BLE record 2 cannot be written: The value 0x1F is not a number."},
  };
  platform::ModalService& modal = platform::ModalService::Instance();
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    modal.ClearRecords();
    modal.ExpectMessageBox(IDOK);
    FillDetail(r.level, L"AB", true);
    ASSERT_EQ(modal.Records().size(), 1u);
    EXPECT_EQ(modal.Records()[0].text, CString(r.told));
    EXPECT_FALSE(sent()) << "nothing is sent";
    EXPECT_EQ(numbered.Value(kBleCode, 1), "00");
  }
  FillDetail(L"1,25", L"AB", true);
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows() == 1; }, kTimeoutMs)) << "the record is acknowledged";
  EXPECT_EQ(numbered.Value(kBleCode, 1), "0102007DAB00");
}

// A BLE tab of only the slot and the active flag: deleting slot 1 and adding slot 2 each write the
// record's own line, the slot, "#" and the flag, and the device holds them.
TEST_F(RecordPagesTest, ARecordOfOnlyItsSlotAndFlagIsWritten) {
  ASSERT_NO_FATAL_FAILURE(ShowFlagOnlySlotOne());
  const auto written = [&](const std::string& line) {
    for (const std::string& l : numbered.Requests())
      if (l.rfind(line, 0) == 0) return true;
    return false;
  };

  Select(0);
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  Click(Page(), IDC_BLE_DELETE);
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows() == 0; }, kTimeoutMs)) << "the deletion is acknowledged";
  EXPECT_TRUE(written("AT^PRG;1234;41;00#00"));
  EXPECT_EQ(numbered.Value(kBleCode, 0), "00");

  Click(Page(), IDC_BLE_ADD);
  static_cast<CComboBox*>(Param(0, 0)->pValueWnd)->SetCurSel(1);
  static_cast<CComboBox*>(Param(0, 1)->pValueWnd)->SetCurSel(1);
  Click(Page()->DetailDialog(), IDC_BLE_DETAIL_OK);
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows() == 1; }, kTimeoutMs)) << "the new record is acknowledged";
  EXPECT_TRUE(written("AT^PRG;1234;41;01#01"));
  EXPECT_EQ(numbered.Value(kBleCode, 1), "01");
  EXPECT_EQ(Cell(0, 1), CString(L"Enable"));
}

// In the `$`-command set a BLE record has no line the device takes: ADD's OK and DELETE say so,
// nothing goes out, and the page keeps its table.
TEST_F(RecordPagesTest, ABleRecordThatCannotBeWrittenInTheDollarSetIsSaidNotDropped) {
  ASSERT_NO_FATAL_FAILURE(ShowFlagOnlySlotOne());
  dlg->m_bUpProtocol = FALSE;
  const size_t before = numbered.Requests().size();
  platform::ModalService& modal = platform::ModalService::Instance();

  const struct {
    const char* name;
    int boxes;  // the delete is confirmed first
    std::function<void()> act;
  } kActions[] = {
      {"add", 1, [&] {
         Click(Page(), IDC_BLE_ADD);
         static_cast<CComboBox*>(Param(0, 0)->pValueWnd)->SetCurSel(1);
         static_cast<CComboBox*>(Param(0, 1)->pValueWnd)->SetCurSel(1);
         Click(Page()->DetailDialog(), IDC_BLE_DETAIL_OK);
       }},
      {"delete", 2, [&] {
         Select(0);
         Click(Page(), IDC_BLE_DELETE);
       }},
  };
  for (const auto& a : kActions) {
    SCOPED_TRACE(a.name);
    modal.ClearRecords();
    for (int b = 0; b < a.boxes; ++b) modal.ExpectMessageBox(IDOK);
    a.act();
    EXPECT_EQ(modal.PendingAnswers(), 0u);
    ASSERT_FALSE(modal.Records().empty()) << "the user is told";
    EXPECT_GE(modal.Records().back().text.Find(L"nothing was sent"), 0) << modal.Records().back().text.ToUtf8();
    if (Page()->DetailDialog()->IsWindowVisible()) Click(Page()->DetailDialog(), IDC_BLE_DETAIL_CANCEL);
  }
  EXPECT_EQ(numbered.Requests().size(), before) << "nothing went out";
  EXPECT_EQ(Rows(), 1);
}

// With more than 100 BLE slots, a record above the hundredth is written as it is read (its element
// number has three digits): EDIT of slot 102 and ADD, which offers slot 101 once 1 to 100 are in
// use, reach the device and the page lists what it acknowledged.
TEST_F(RecordPagesTest, BleSlotsAboveTheHundredthAreEditedAndAdded) {
  for (int e = 0; e < 100; ++e) numbered.SetValue(kBleCode, e, "0101007D4F2A");
  numbered.SetValue(kBleCode, 101, "0101007D4F2B");  // slot 102
  LoadBleDefinition();
  ASSERT_NE(Page(), nullptr);
  SetBleCount(120);
  dlg->m_nCurTab = 0;
  dlg->ActivateCurrentTab();
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows() == 101 && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  ASSERT_EQ(Cell(100, 0), CString(L"102"));

  Select(100);
  Click(Page(), IDC_BLE_EDIT);
  EXPECT_EQ(static_cast<CComboBox*>(Param(0, 0)->pValueWnd)->GetCurSel(), 101);
  FillDetail(L"-2.5", L"AB00", false);
  ASSERT_TRUE(platform::PumpUntil([&] { return numbered.Value(kBleCode, 101) == "010180FAAB00"; }, kTimeoutMs));
  ASSERT_TRUE(platform::PumpUntil([&] { return Cell(100, 3) == L"-2.50"; }, kTimeoutMs));
  EXPECT_FALSE(Page()->HasPendingRecord()) << "no record waits for a write that never went out";

  Click(Page(), IDC_BLE_ADD);
  EXPECT_EQ(static_cast<CComboBox*>(Param(0, 0)->pValueWnd)->GetCurSel(), 100) << "slot 101 is offered";
  static_cast<CComboBox*>(Param(0, 1)->pValueWnd)->SetCurSel(1);
  FillDetail(L"0.29", L"AB", true);
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows() == 102; }, kTimeoutMs)) << "the acknowledged record is listed";
  EXPECT_EQ(numbered.Value(kBleCode, 100), "0102001DAB00");
  EXPECT_EQ(Cell(100, 0), CString(L"101"));
  EXPECT_FALSE(Page()->HasPendingRecord());
  EXPECT_FALSE(LogHas(L"has no place"));
}

// A definition whose BLE group maximum lies above the usable slots offers those slots too: one of
// them picked in ADD is refused with a message, the dialog stays and nothing waits to be sent;
// another slot is then written.
TEST_F(RecordPagesTest, BleAddRefusesASlotAboveTheUsableOnes) {
  LoadBleDefinition(L"", 8);
  ASSERT_NE(Page(), nullptr);
  dlg->m_nCurTab = 0;
  dlg->ActivateCurrentTab();
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  numbered.ClearRequests();
  Click(Page(), IDC_BLE_ADD);
  auto* point = static_cast<CComboBox*>(Param(0, 0)->pValueWnd);
  ASSERT_NE(point, nullptr);
  ASSERT_EQ(point->GetCount(), 8);
  point->SetCurSel(6);
  static_cast<CComboBox*>(Param(0, 1)->pValueWnd)->SetCurSel(1);
  platform::ModalService::Instance().ClearRecords();
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  FillDetail(L"0.29", L"AB", true);
  const std::vector<platform::ModalRecord> boxes = platform::ModalService::Instance().Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, CString(L"BLE record 7 has no place in the device: choose a slot from 1 to 5."));
  EXPECT_TRUE(Page()->DetailDialog()->IsWindowVisible());
  EXPECT_FALSE(Page()->HasPendingRecord());
  point->SetCurSel(1);
  Click(Page()->DetailDialog(), IDC_BLE_DETAIL_OK);
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows() == 1; }, kTimeoutMs));
  EXPECT_EQ(numbered.Value(kBleCode, 1), "0102001DAB00");
  EXPECT_EQ(numbered.Requests().size(), 1u) << "only the slot the device holds was written";
}

// DELETE of the last slot of the widest table and of one above the hundredth: each goes out with
// its three-digit element number, the device's record is switched off and the row goes.
TEST_F(RecordPagesTest, BleSlotsAboveTheHundredthAreDeletedUpToTheLast) {
  numbered.SetValue(kBleCode, 101, "0101007D4F2B");  // slot 102
  numbered.SetValue(kBleCode, 499, "0101007D4F2C");  // slot 500
  LoadBleDefinition();
  ASSERT_NE(Page(), nullptr);
  SetBleCount(500);
  dlg->m_nCurTab = 0;
  dlg->ActivateCurrentTab();
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows() == 2 && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  for (const wchar_t* slot : {L"500", L"102"}) {
    SCOPED_TRACE(CString(slot).ToUtf8());
    int row = -1;
    for (int i = 0; i < Rows(); ++i)
      if (Cell(i, 0) == slot) row = i;
    ASSERT_GE(row, 0);
    const int before = Rows();
    Select(row);
    platform::ModalService::Instance().ExpectMessageBox(IDOK);
    Click(Page(), IDC_BLE_DELETE);
    const int element = std::stoi(CString(slot).ToUtf8()) - 1;
    ASSERT_TRUE(platform::PumpUntil([&] { return numbered.Value(kBleCode, element).compare(0, 2, "00") == 0; }, kTimeoutMs))
        << numbered.Value(kBleCode, element);
    ASSERT_TRUE(platform::PumpUntil([&] { return Rows() == before - 1 && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  }
  EXPECT_FALSE(LogHas(L"has no place"));
}

// ADD starts each choice on the definition's current value, also where the definition names it by
// its label (the model keeps it as the option's position): OK without touching it writes it.
TEST_F(RecordPagesTest, BleAddStartsOnTheDefinitionsCurrentChoice) {
  numbered.SetValue(kBleCode, 0, "0101007D4F2A");
  LoadBleDefinition(L"Kind 1");
  ASSERT_NE(Page(), nullptr);
  EXPECT_EQ(Param(0, 2)->strValue, CString(L"01")) << "the label is kept as its position";
  dlg->m_nCurTab = 0;
  dlg->ActivateCurrentTab();
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows() == 1 && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  Click(Page(), IDC_BLE_ADD);
  auto* kind = static_cast<CComboBox*>(Param(0, 2)->pValueWnd);
  ASSERT_NE(kind, nullptr);
  ASSERT_GE(kind->GetCurSel(), 0) << "a choice is shown";
  EXPECT_EQ(kind->GetLBText(kind->GetCurSel()), CString(L"Kind 1"));
  static_cast<CComboBox*>(Param(0, 1)->pValueWnd)->SetCurSel(1);
  FillDetail(L"0.29", L"AB", false);
  EXPECT_TRUE(platform::PumpUntil([&] { return numbered.Value(kBleCode, 1) == "0102001DAB00"; }, kTimeoutMs))
      << "the option of value 2 is written";
}

// The detail dialog knows the slot and the active flag by the definition's own names, whatever the
// interface shows: in Portuguese, whose dictionary gives a record field ("Enabled") the word it
// gives the active flag, the field keeps its own value and the flag its own.
TEST_F(RecordPagesTest, BleDetailKnowsTheSlotAndTheActiveFlagInEitherLanguage) {
  m_folder.Write("Document/POR_LANG.txt", "Point=Ponto\nActive=Activo\nEnabled=Activo\nLevel=Nivel\n");
  for (DWORD language : {9u, 22u}) {
    SCOPED_TRACE(language);
    ASSERT_NO_FATAL_FAILURE(Reopen(language));
    numbered.SetValue(kBleCode, 0, "0101007D4F2A");
    LoadBleDefinition();
    ASSERT_NE(Page(), nullptr);
    // As a JSON definition is read: the own name kept, the name shown translated.
    const wchar_t* names[] = {L"Point", L"Active", L"Enabled", L"Level", L"MAC"};
    for (int i = 0; i < 5; ++i) {
      Param(0, i)->strFid = names[i];
      Param(0, i)->strName = dlg->Translate(names[i]);
    }
    dlg->m_nCurTab = 0;
    dlg->ActivateCurrentTab();
    ASSERT_TRUE(platform::PumpUntil([&] { return Rows() == 1 && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
    Select(0);
    Click(Page(), IDC_BLE_EDIT);
    auto* point = static_cast<CComboBox*>(Param(0, 0)->pValueWnd);
    auto* enabled = static_cast<CComboBox*>(Param(0, 2)->pValueWnd);
    ASSERT_NE(point, nullptr);
    ASSERT_NE(enabled, nullptr);
    EXPECT_EQ(point->GetCurSel(), 0);
    EXPECT_FALSE(point->IsWindowEnabled()) << "the slot edited is fixed";
    EXPECT_EQ(static_cast<CComboBox*>(Param(0, 1)->pValueWnd)->GetCurSel(), 1);
    EXPECT_EQ(enabled->GetCount(), 2) << "the field's own options";
    EXPECT_EQ(enabled->GetCurSel(), 0) << "the option of value 1";
    enabled->SetCurSel(1);
    Click(Page()->DetailDialog(), IDC_BLE_DETAIL_OK);
    EXPECT_TRUE(platform::PumpUntil([&] { return numbered.Value(kBleCode, 0) == "0102007D4F2A"; }, kTimeoutMs))
        << numbered.Value(kBleCode, 0);
    EXPECT_TRUE(platform::PumpUntil([&] { return !Page()->HasPendingRecord(); }, kTimeoutMs));
  }
}

// A plain edit travels as sign and magnitude in its field: the device's value is shown as the number
// it stands for, and EDIT -> OK without a change writes the very same field back.
TEST_F(RecordPagesTest, BlePlainEditValuesComeBackAsTheyWereRead) {
  LoadBleDefinition();
  ASSERT_NE(Page(), nullptr);
  PARAM_INFO* level = Param(0, 3);
  level->nCtrlType = CTRL_EDIT;
  level->nDecimal = 0;
  const struct {
    int width;
    const char* field;
    const wchar_t* shown;
  } cases[] = {{4, "8001", L"-1"}, {4, "7FFF", L"32767"}, {8, "000186A0", L"100000"}, {8, "800186A0", L"-100000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    level->nSize = c.width;
    level->nMax = c.width + 2;
    const std::string stored = std::string("0101") + c.field + "4F2A";
    numbered.SetValue(kBleCode, 0, stored);
    dlg->m_nCurTab = 0;
    dlg->ActivateCurrentTab();
    ASSERT_TRUE(platform::PumpUntil([&] { return Rows() == 1 && Cell(0, 3) == c.shown; }, kTimeoutMs))
        << "shown " << Cell(0, 3).ToUtf8();
    numbered.ClearRequests();
    Select(0);
    Click(Page(), IDC_BLE_EDIT);
    EXPECT_EQ(Param(0, 3)->pValueWnd->GetWindowText(), CString(c.shown));
    Click(Page()->DetailDialog(), IDC_BLE_DETAIL_OK);
    ASSERT_TRUE(platform::PumpUntil([&] { return !numbered.Requests().empty(); }, kTimeoutMs));
    EXPECT_NE(numbered.Requests().back().find("41;00#" + stored), std::string::npos) << numbered.Requests().back();
    EXPECT_EQ(numbered.Value(kBleCode, 0), stored);
  }
}

TEST_F(RecordPagesTest, AccessPointsAndDriverIdentifiersAreRead) {
  store.SetAccessPoints({"home;WPA2;secret", "office;OPEN;"});
  store.SetDriverIds({"ab12", "cd34", "ef56"});
  ASSERT_NO_FATAL_FAILURE(ConnectPastTheHandshake());
  dlg->m_bUpProtocol = FALSE;
  testsupport::FillTabs(dlg, {{TAB_TYPE_PRESET, L"AP", L"AP"}, {1, L"Diagnosis", L"DIA"}, {1, L"Profile", L"PRF"}});
  testsupport::AddStagedParam(dlg, 1, L"Preset", 0, 0);
  dlg->CreateChildPages(TRUE);
  ASSERT_NE(dlg->m_pSettingDlg, nullptr);

  dlg->m_nCurTab = 0;
  dlg->ActivateCurrentTab();
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_nApTotal == 2; }, kTimeoutMs));
  const CStringArray& presets = dlg->m_pSettingDlg->m_arrPresets;
  ASSERT_EQ(presets.GetSize(), 2);
  EXPECT_EQ(presets[0], CString(L"1;home;WPA2;secret\r"));
  EXPECT_EQ(presets[1], CString(L"2;office;OPEN;\r"));

  // The driver identifiers, as the XML profile save reads them.
  dlg->m_session.SetSavingXmlProfile(true);
  dlg->m_nDriverIdCount = 0;
  ResetEvent(dlg->m_hDriverIdReadEvent);
  dlg->TransmitCommand(L"$PVRGDID\r");
  ASSERT_TRUE(platform::PumpUntil([&] { return WaitForSingleObject(dlg->m_hDriverIdReadEvent, 0) == WAIT_OBJECT_0; },
                                  kTimeoutMs));
  EXPECT_EQ(dlg->m_nDriverIdCount, 3);
  EXPECT_EQ(dlg->m_arrDriverIds[2], CString(L"EF56"));
  dlg->m_session.SetSavingXmlProfile(false);

  // The removal is consumed, and the device's table is empty.
  dlg->TransmitCommand(L"$PVRRDID\r");
  ASSERT_TRUE(platform::PumpUntil([&] { return store.DriverIds().empty(); }, kTimeoutMs));
}

TEST_F(RecordPagesTest, OlderDriverIdentifierLinesAreAssembledWhileAProfileIsSaved) {
  // 45 identifiers: the device answers a line of 30 that goes on ("Continued") and one of 15.
  std::vector<std::string> ids;
  for (int i = 1; i <= 45; ++i) ids.push_back("id" + std::to_string(i));
  store.SetDriverIds(ids);
  ASSERT_NO_FATAL_FAILURE(ConnectPastTheHandshake());
  dlg->m_bUpProtocol = FALSE;
  testsupport::FillTabs(dlg, {{1, L"Driver", L"DRV"}, {1, L"Diagnosis", L"DIA"}, {1, L"Profile", L"PRF"}});
  testsupport::AddStagedParam(dlg, 1, L"P", 0, 0);
  dlg->CreateChildPages(TRUE);

  dlg->m_session.SetSavingXmlProfile(true);
  dlg->m_nDriverIdCount = 0;
  dlg->m_session.SetCommandTab(0);
  dlg->m_strCmdHeader = L"HGD";
  dlg->m_strLastCommand = L"$THGD;;02;ALL\r";
  ResetEvent(dlg->m_hDriverIdReadEvent);
  dlg->TransmitCommand(dlg->m_strLastCommand);
  ASSERT_TRUE(platform::PumpUntil([&] { return WaitForSingleObject(dlg->m_hDriverIdReadEvent, 0) == WAIT_OBJECT_0; },
                                  kTimeoutMs));
  auto entry = [](int first, int count) {
    CString text;
    for (int i = first; i < first + count; ++i) text += (i == first ? CString() : CString(L";")) + CString::FromUtf8("id" + std::to_string(i));
    return text;
  };
  EXPECT_EQ(dlg->m_arrDriverIds[0], entry(1, 20));
  EXPECT_EQ(dlg->m_arrDriverIds[1], entry(21, 20)) << "the entry open at the end of the first line is completed";
  EXPECT_EQ(dlg->m_arrDriverIds[2], entry(41, 5));
  EXPECT_EQ(dlg->m_nDriverIdCount, 0) << "a complete list starts the count again";
  dlg->m_session.SetSavingXmlProfile(false);
}

TEST_F(RecordPagesTest, ReportMapValueIsWhatSendWrites) {
  PARAM_INFO* p = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowReportTab(p));

  // SET opens the report map; the user ticks state 1, clears state 3 and presses OK.
  Click(dlg->m_pSettingDlg, p->pExtraWnd->GetDlgCtrlID());
  CReportDialog* report = dlg->m_pReportDlg;
  ASSERT_NE(report, nullptr);
  CPtrList* list = report->m_pParamList;
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 4);
  auto box = [&](int i) { return dynamic_cast<CButton*>(static_cast<PARAM_INFO*>(list->GetAt(list->FindIndex(i)))->pValueWnd); };
  ASSERT_NE(box(1), nullptr);
  ASSERT_NE(box(3), nullptr);
  EXPECT_EQ(box(3)->GetCheck(), BST_CHECKED);
  box(1)->SetCheck(BST_CHECKED);
  box(3)->SetCheck(BST_UNCHECKED);
  Click(report, IDC_REPORT_OK);
  EXPECT_EQ(p->pValueWnd->GetWindowText(), CString(L"000003"));

  // SEND writes that value.
  sim.ClearReceived();
  Click(dlg->m_pSettingDlg, IDC_SETTING_SEND);
  EXPECT_TRUE(platform::PumpUntil([&] {
    for (const std::string& l : sim.ReceivedLines())
      if (l.find("PRG;1234;30;05#000003") != std::string::npos) return true;
    return false;
  }, kTimeoutMs)) << "the device received the packed value";
}

// A report map typed by hand in its box goes out only as the map's own hexadecimal number: a "0x"
// prefix, a letter that is no digit, an empty box or another count of digits is refused naming the
// parameter, and nothing is sent.
TEST_F(RecordPagesTest, AReportMapTypedByHandIsWrittenWholeOrRefused) {
  PARAM_INFO* p = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowReportTab(p));
  const struct {
    const wchar_t* typed;
    const char* sent;  // nullptr: refused
  } kTyped[] = {{L"0x1F", nullptr}, {L"12G4", nullptr},   {L"", nullptr},
                {L"1F", nullptr},   {L"00000F1F", nullptr}, {L"00001f", "PRG;1234;30;05#00001f"}};
  for (const auto& t : kTyped) {
    SCOPED_TRACE(CString(t.typed).ToUtf8());
    sim.ClearReceived();
    p->pValueWnd->SetWindowText(t.typed);
    platform::ModalService& modal = platform::ModalService::Instance();
    modal.ClearRecords();
    if (t.sent == nullptr) modal.ExpectMessageBox(IDOK);
    Click(dlg->m_pSettingDlg, IDC_SETTING_SEND);
    if (t.sent != nullptr) {
      EXPECT_TRUE(platform::PumpUntil([&] {
        for (const std::string& l : sim.ReceivedLines())
          if (l.find(t.sent) != std::string::npos) return true;
        return false;
      }, kTimeoutMs));
      continue;
    }
    ASSERT_EQ(modal.Records().size(), 1u);
    EXPECT_EQ(modal.Records()[0].text.Find(L"The value of \"Reports\""), 0) << modal.Records()[0].text.ToUtf8();
    EXPECT_GE(modal.Records()[0].text.Find(L"nothing was sent."), 0);
    for (const std::string& l : sim.ReceivedLines()) EXPECT_EQ(l.find(";30;"), std::string::npos) << l;
  }
}

// The report map the device gave goes back as it came when the user leaves it alone, also when it is
// narrower than the map's width ("0F" for six digits).
TEST_F(RecordPagesTest, AReportMapTheDeviceGaveGoesBackUntouchedWhateverItsWidth) {
  PARAM_INFO* p = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowReportTab(p, L"0F"));
  ASSERT_EQ(p->pValueWnd->GetWindowText(), CString(L"0F"));
  sim.ClearReceived();
  platform::ModalService& modal = platform::ModalService::Instance();
  modal.ClearRecords();
  Click(dlg->m_pSettingDlg, IDC_SETTING_SEND);
  EXPECT_TRUE(modal.Records().empty()) << modal.Records().front().text.ToUtf8();
  EXPECT_TRUE(platform::PumpUntil([&] {
    for (const std::string& l : sim.ReceivedLines())
      if (l.find("PRG;1234;30;05#0F") != std::string::npos) return true;
    return false;
  }, kTimeoutMs)) << "the device got its own value back";
}

}  // namespace

namespace recordpages_test {

// The user disconnects while DELETE's question of the BLE page is open: the page goes with the
// session and nothing is written.
TEST_F(RecordPagesTest, BleDeleteEndsWithTheSessionEndedInItsQuestion) {
  numbered.SetValue(kBleCode, 0, "0101007D4F2A");
  LoadBleDefinition();
  ASSERT_NE(Page(), nullptr);
  dlg->m_nCurTab = 0;
  dlg->ActivateCurrentTab();
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows() == 1; }, kTimeoutMs));
  Select(0);
  numbered.ClearRequests();
  const HWND page = Page()->GetSafeHwnd();
  platform::ModalService::Instance().ExpectMessageBox(IDOK, [this, page] {
    testsupport::EndSessionUnderPage(testsupport::SessionEnd::Disconnect, dlg, sim, page);
  });
  Click(Page(), IDC_BLE_DELETE);
  EXPECT_EQ(CWnd::FromHandle(page), nullptr) << "the session ended inside DELETE";
  EXPECT_TRUE(numbered.Requests().empty()) << "nothing is written";
  EXPECT_EQ(numbered.Value(kBleCode, 0), "0101007D4F2A");
}

// The session ends inside the box refusing a slot the device does not hold (Disconnect, unplug,
// the window closed): the detail dialog and the page go with it, and nothing is written.
TEST_F(RecordPagesTest, TheSessionEndsInsideTheBoxRefusingASlot) {
  using testsupport::SessionEnd;
  for (SessionEnd how : {SessionEnd::Disconnect, SessionEnd::Unplug, SessionEnd::CloseWindow}) {
    SCOPED_TRACE(testsupport::SessionEndName(how));
    if (how != SessionEnd::Disconnect) {
      // Connected again after the way before (the device may have been unplugged).
      if (!sim.IsRunning()) {
        ASSERT_TRUE(sim.Start()) << sim.LastError();
      }
      ASSERT_TRUE(testsupport::WaitForPortListed(dlg, sim)) << "the port is listed";
      if (dlg->m_bPortOpen) Click(dlg, IDC_BTN_DISCONNECT);
      Connect();
      if (HasFatalFailure()) return;
    }
    LoadBleDefinition(L"", 8);
    ASSERT_NE(Page(), nullptr);
    dlg->m_nCurTab = 0;
    dlg->ActivateCurrentTab();
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
    numbered.ClearRequests();
    Click(Page(), IDC_BLE_ADD);
    auto* point = static_cast<CComboBox*>(Param(0, 0)->pValueWnd);
    ASSERT_NE(point, nullptr);
    point->SetCurSel(6);  // slot 7 of the group's 8; the device holds 5
    const HWND page = Page()->GetSafeHwnd();
    bool shown = false;
    platform::ModalService::Instance().ExpectMessageBox(IDOK, [&] {
      shown = true;
      testsupport::EndSessionUnderPage(how, dlg, sim, page);
    });
    FillDetail(L"0.29", L"AB", true);
    EXPECT_TRUE(shown);
    EXPECT_EQ(CWnd::FromHandle(page), nullptr) << "the session ended inside the box";
    for (const std::string& l : numbered.Requests()) EXPECT_EQ(l.find(";41;"), std::string::npos) << l;
  }
}

}  // namespace

namespace recordpages_test {

// The report map ends with the definition it was opened for: SET on the report parameter opens it,
// then the device restarts ("System Start"), its version reply arrives again, or a new definition
// is loaded. An OK pressed afterwards reads no freed parameter (the sanitizer build), and writes
// nothing into the control of the new definition's parameter that has the same place on the page.
TEST_F(RecordPagesTest, TheReportMapEndsWithTheDefinitionItWasOpenedFor) {
  enum class End { SystemStart, VersionReply, NewDefinition };
  struct Case {
    const char* name;
    End end;
  } cases[] = {
      {"System Start", End::SystemStart},
      {"the version reply again", End::VersionReply},
      {"a new definition", End::NewDefinition},
  };
  devsim::TrackerIdentity identity;
  identity.model = "VR600";
  identity.version = "150";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (dlg->m_bPortOpen) Click(dlg, IDC_BTN_DISCONNECT);
    // A restart is taken once the device has answered the handshake's ready command; its identity
    // is not needed here.
    // The version reply is the answer to the session's own query, which the device leaves open.
    const bool ready = c.end != End::NewDefinition;
    tracker.SetIgnored("Rdy", !ready);
    tracker.SetIgnored("Ver", ready);
    sim.ClearReceived();
    ASSERT_NO_FATAL_FAILURE(Connect());
    if (ready) {
      // The version query follows the ready answer.
      ASSERT_TRUE(platform::PumpUntil([&] {
        for (const std::string& l : sim.ReceivedLines())
          if (l.find("$PVRVer") != std::string::npos) return true;
        return false;
      }, kTimeoutMs)) << "the device is ready";
    }
    PARAM_INFO* p = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowReportTab(p));
    Click(dlg->m_pSettingDlg, p->pExtraWnd->GetDlgCtrlID());
    ASSERT_NE(dlg->m_pReportDlg, nullptr);
    const HWND report = dlg->m_pReportDlg->GetSafeHwnd();
    ASSERT_NE(report, nullptr);
    const unsigned model = dlg->m_nModelGeneration;
    switch (c.end) {
      case End::SystemStart:
        ASSERT_TRUE(tracker.SendSystemStart());
        break;
      case End::VersionReply:
        ASSERT_TRUE(sim.Send(devsim::TrackerDevice::VersionLine(identity) + "\r\n"));
        break;
      case End::NewDefinition:
        // The new definition's first parameter is a plain edit in the report parameter's place.
        testsupport::FillTabs(dlg, {{1, L"General", L"GEN"}, {1, L"Diagnosis", L"DIA"}, {1, L"Profile", L"PRF"}});
        testsupport::AddStagedParam(dlg, 1, L"Name", 0, 0);
        Param(0, 0)->nCtrlType = CTRL_EDIT;
        Param(0, 0)->strValue = L"unit";
        ASSERT_NO_FATAL_FAILURE(ShowFirstTab());
        break;
    }
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_nModelGeneration != model; }, kTimeoutMs))
        << "the definition was reset";
    // The user's OK, if the map is still there.
    if (CWnd* still = CWnd::FromHandle(report); still != nullptr && still->IsWindowVisible())
      Click(still, IDC_REPORT_OK);
    EXPECT_EQ(CWnd::FromHandle(report), nullptr) << "the report map ended with its definition";
    EXPECT_EQ(dlg->m_pReportMapRequest, nullptr) << "its request went with it";
    if (c.end == End::NewDefinition) {
      ASSERT_NE(Param(0, 0)->pValueWnd, nullptr);
      EXPECT_EQ(Param(0, 0)->pValueWnd->GetWindowText(), CString(L"unit")) << "another parameter's control is untouched";
    }
  }
}

}  // namespace

namespace recordpages_test {

// An operation open on a page keeps the tab strip until it ends itself. The device's refusal of
// another exchange ("ERROR", a "RES" answer, the refusal of a command typed on the command line)
// used to give the strip back under the report map, the BLE detail dialog and the BLE record write;
// another tab then rebuilt the page they write into. Each operation is ended from outside by each
// line, and by the session's end: the strip stays disabled, the operation still writes into its
// own target (or, when the session ended, nowhere), and the strip comes back only when it ends.
TEST_F(RecordPagesTest, AnOperationKeepsTheTabStripUntilItEnds) {
  enum class Op { ReportMap, BleDetail, BleWrite };
  enum class From { Line, TypedCommand, SessionEnd };
  struct Case {
    const char* name;
    Op op;
    From from;
    const char* line;  // the line the device sends (From::Line)
  } cases[] = {
      {"report map, ERROR", Op::ReportMap, From::Line, "ERROR"},
      {"report map, RES", Op::ReportMap, From::Line, "RES"},
      {"report map, a typed command refused", Op::ReportMap, From::TypedCommand, nullptr},
      {"report map, session end", Op::ReportMap, From::SessionEnd, nullptr},
      {"BLE detail, ERROR", Op::BleDetail, From::Line, "ERROR"},
      {"BLE detail, RES", Op::BleDetail, From::Line, "RES"},
      {"BLE detail, a typed command refused", Op::BleDetail, From::TypedCommand, nullptr},
      {"BLE detail, session end", Op::BleDetail, From::SessionEnd, nullptr},
      {"BLE record write, RES", Op::BleWrite, From::Line, "RES"},
      {"BLE record write, a typed command refused", Op::BleWrite, From::TypedCommand, nullptr},
      {"BLE record write, session end", Op::BleWrite, From::SessionEnd, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!dlg->m_bPortOpen) {
      ASSERT_NO_FATAL_FAILURE(Connect());
    }
    PARAM_INFO* report = nullptr;
    HWND operation = nullptr;  // the window that goes with the session
    if (c.op == Op::ReportMap) {
      ASSERT_NO_FATAL_FAILURE(ShowReportTab(report));
      Click(dlg->m_pSettingDlg, report->pExtraWnd->GetDlgCtrlID());
      ASSERT_NE(dlg->m_pReportDlg, nullptr);
      operation = dlg->m_pReportDlg->GetSafeHwnd();
    } else {
      numbered.SetValue(kBleCode, 0, "0101007D4F2A");
      numbered.SetValue(kBleCode, 1, "000000000000");
      LoadBleDefinition();
      dlg->m_nCurTab = 0;
      dlg->ActivateCurrentTab();
      ASSERT_TRUE(platform::PumpUntil([&] { return Rows() == 1 && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs))
          << Rows() << " rows, strip " << dlg->m_tabPages.IsWindowEnabled();
      Click(Page(), IDC_BLE_ADD);
      ASSERT_GT(Page()->DetailDialog()->ControlCount(), 0);
      operation = Page()->GetSafeHwnd();
      if (c.op == Op::BleWrite) {
        // The record goes out; the device's answer is held back.
        numbered.LoseNext(1);
        numbered.ClearRequests();
        static_cast<CComboBox*>(Param(0, 1)->pValueWnd)->SetCurSel(1);
        FillDetail(L"0.29", L"AB", true);
        ASSERT_TRUE(platform::PumpUntil([&] { return !numbered.Requests().empty(); }, kTimeoutMs)) << "the record went out";
        ASSERT_EQ(numbered.Requests()[0], "AT^PRG;1234;41;01#0102001DAB00");
      }
    }
    EXPECT_FALSE(dlg->m_tabPages.IsWindowEnabled()) << "the operation took the strip";
    EXPECT_TRUE(dlg->TabLockHeld());

    // The line from outside is taken and shown, or the session ends under the operation.
    const int before = dlg->m_listLog.GetCount();
    const int refusals = LogCount(L";99;ERROR");
    switch (c.from) {
      case From::Line:
        ASSERT_TRUE(sim.Send(std::string(c.line) + "\r\n"));
        break;
      case From::TypedCommand:
        numbered.RefuseNext(1);
        Type(L"AT^CMD;1234;99");
        ASSERT_TRUE(platform::PumpUntil(
            [&] {
              for (const std::string& r : numbered.Requests())
                if (r.rfind("AT^CMD;1234;99", 0) == 0) return true;
              return false;
            },
            kTimeoutMs))
            << "the typed command went out";
        ASSERT_TRUE(platform::PumpUntil([&] { return LogCount(L";99;ERROR") > refusals; }, kTimeoutMs))
            << "its refusal was taken";
        break;
      case From::SessionEnd:
        testsupport::EndSessionUnderPage(testsupport::SessionEnd::Disconnect, dlg, sim, operation);
        EXPECT_FALSE(dlg->TabLockHeld()) << "the operation's lock went with the session";
        EXPECT_EQ(dlg->m_pReportMapRequest, nullptr);
        if (c.op != Op::ReportMap) {
          EXPECT_EQ(numbered.Value(kBleCode, 1), "000000000000") << "nothing was written after the session's end";
        }
        continue;
    }
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_listLog.GetCount() > before; }, kTimeoutMs))
        << "the line was taken";
    EXPECT_FALSE(dlg->m_tabPages.IsWindowEnabled()) << "the strip stays locked while the operation is open";
    EXPECT_TRUE(dlg->TabLockHeld());

    // The operation ends itself, into its own target.
    switch (c.op) {
      case Op::ReportMap: {
        CPtrList* list = dlg->m_pReportDlg->m_pParamList;
        ASSERT_NE(list, nullptr);
        auto* box = dynamic_cast<CButton*>(static_cast<PARAM_INFO*>(list->GetAt(list->FindIndex(1)))->pValueWnd);
        ASSERT_NE(box, nullptr);
        box->SetCheck(BST_CHECKED);
        Click(dlg->m_pReportDlg, IDC_REPORT_OK);
        EXPECT_EQ(report->pValueWnd->GetWindowText(), CString(L"00000B"));
        break;
      }
      case Op::BleDetail:
        static_cast<CComboBox*>(Param(0, 1)->pValueWnd)->SetCurSel(1);
        FillDetail(L"0.29", L"AB", true);
        EXPECT_TRUE(platform::PumpUntil([&] { return numbered.Value(kBleCode, 1) == "0102001DAB00"; }, kTimeoutMs))
            << "the record went into its own slot";
        break;
      case Op::BleWrite:
        // The device's late answer is the write's: the record is listed in its own slot.
        ASSERT_TRUE(sim.Send("RPR;1234;41;OK\r\n"));
        EXPECT_TRUE(platform::PumpUntil([&] { return Rows() == 2; }, kTimeoutMs)) << "the record is listed";
        EXPECT_EQ(Cell(1, 0), CString(L"2"));
        EXPECT_EQ(Cell(1, 4), CString(L"AB00"));
        break;
    }
    EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() == TRUE; }, kTimeoutMs))
        << "the strip comes back when the operation ends";
    EXPECT_FALSE(dlg->TabLockHeld());
  }
}

// The last lock given back leaves the strip as the code that takes none left it: a page write
// sent while the report map is open disables the strip until its answer, and the map's end does
// not give it back under that write (another tab would rebuild the page the answer is applied to).
TEST_F(RecordPagesTest, TheLastLockGivenBackLeavesTheStripToAWriteUnderWay) {
  PARAM_INFO* report = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowReportTab(report));
  Click(dlg->m_pSettingDlg, report->pExtraWnd->GetDlgCtrlID());
  ASSERT_NE(dlg->m_pReportDlg, nullptr);
  ASSERT_TRUE(dlg->TabLockHeld());

  // SEND of the page under the map; the device holds its answer back.
  numbered.ClearRequests();
  numbered.LoseNext(1);
  Click(dlg->m_pSettingDlg, IDC_SETTING_SEND);
  ASSERT_TRUE(platform::PumpUntil([&] { return !numbered.Requests().empty(); }, kTimeoutMs)) << "the write went out";
  ASSERT_EQ(numbered.Requests()[0].rfind("AT^PRG;1234;30;", 0), 0u) << numbered.Requests()[0];
  ASSERT_TRUE(dlg->m_session.Tab().Active()) << "the write waits for its answer";

  // The map ends (its close box): its lock goes, the write's wish stays.
  dlg->m_pReportDlg->OnClose();
  EXPECT_FALSE(dlg->TabLockHeld());
  EXPECT_FALSE(dlg->m_tabPages.IsWindowEnabled()) << "the strip stays off while the write waits";

  // The write's answer gives it back.
  ASSERT_TRUE(sim.Send("RPR;1234;30;OK\r\n"));
  EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() == TRUE; }, kTimeoutMs))
      << "the strip comes back with the write's answer";
}

// A page write waits for the device's answer with the strip off. Lines that are not that answer
// (a "RES" line, a refusal or an acknowledgement naming another code, as a typed command gets)
// are logged, end nothing and leave the strip off: the user cannot pick another tab
// under the write, and the write's own answer gives the strip back.
TEST_F(RecordPagesTest, ALineNotAnsweringAWriteUnderWayLeavesTheStripOff) {
  struct Case {
    const char* name;
    const char* line;  // sent by the device
    const wchar_t* logged;
  } cases[] = {
      {"a RES line", "RES", L"RES"},
      {"a refusal naming another code", "RPR;1234;99;ERROR", L";99;ERROR"},
      {"an acknowledgement of another code", "RPR;1234;99;OK", L";99;OK"},
  };
  PARAM_INFO* report = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowReportTab(report));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    numbered.ClearRequests();
    numbered.LoseNext(1);
    Click(dlg->m_pSettingDlg, IDC_SETTING_SEND);
    ASSERT_TRUE(platform::PumpUntil([&] { return !numbered.Requests().empty(); }, kTimeoutMs)) << "the write went out";
    ASSERT_EQ(numbered.Requests()[0].rfind("AT^PRG;1234;30;", 0), 0u) << numbered.Requests()[0];
    ASSERT_TRUE(dlg->m_session.Tab().Active()) << "the write waits for its answer";
    ASSERT_FALSE(dlg->m_tabPages.IsWindowEnabled());

    const int seen = LogCount(c.logged);
    ASSERT_TRUE(sim.Send(std::string(c.line) + "\r\n"));
    ASSERT_TRUE(platform::PumpUntil([&] { return LogCount(c.logged) > seen; }, kTimeoutMs)) << "the line was taken";
    EXPECT_TRUE(dlg->m_session.Tab().Active()) << "the write still waits";
    EXPECT_FALSE(dlg->m_tabPages.IsWindowEnabled()) << "no tab can be picked under the write";

    ASSERT_TRUE(sim.Send("RPR;1234;30;OK\r\n"));
    ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_session.Tab().Active(); }, kTimeoutMs)) << "the write ended";
    EXPECT_TRUE(dlg->m_tabPages.IsWindowEnabled()) << "the write's answer gives the strip back";
  }
}

// The report map writes into the parameter it was opened for, whatever page is shown when OK is
// pressed: never into the control of the same id on another page (the General page's Name box).
// The parameter keeps the value for its page, which shows it (and SEND sends it) when it comes back.
TEST_F(RecordPagesTest, TheReportMapWritesIntoItsOwnParameterWhateverPageIsShown) {
  dlg->m_bUpProtocol = TRUE;
  dlg->m_deviceInfo.bJsonParam = TRUE;
  dlg->m_defHeader.strI = L"1234";
  testsupport::FillTabs(dlg, {{1, L"Report", L"RPT"}, {1, L"General", L"GEN"}, {1, L"Diagnosis", L"DIA"},
                              {1, L"Profile", L"PRF"}});
  dlg->m_tabInfo[0].nTabId = 30;
  dlg->m_tabInfo[1].nTabId = 1;
  testsupport::AddStagedParam(dlg, 1, L"Reports", 4, 0);
  testsupport::AddStagedParam(dlg, 2, L"Name", 0, 0);
  PARAM_INFO* report = Param(0, 0);
  report->nTabId = 30;
  report->nId = 5;
  report->nCtrlType = CTRL_EDIT_BUTTON;
  report->nMax = 6;
  report->strValue = L"000009";
  for (int k = 0; k < 4; ++k) report->pOptions[k].nCtrlType = CTRL_CHECK_BOX;
  PARAM_INFO* name = Param(1, 0);
  name->nTabId = 1;
  name->nCtrlType = CTRL_EDIT;
  name->strValue = L"unit";
  ASSERT_NO_FATAL_FAILURE(ShowFirstTab());
  ASSERT_NE(report->pExtraWnd, nullptr);
  Click(dlg->m_pSettingDlg, report->pExtraWnd->GetDlgCtrlID());
  ASSERT_NE(dlg->m_pReportDlg, nullptr);

  // The General page is shown under the open map.
  auto showTab = [&](int tab) {
    dlg->m_nCurTab = tab;
    dlg->m_pageInfo.tab = dlg->m_tabInfo[tab];
    dlg->m_pageInfo.pParams = dlg->TabParamList(tab);
    dlg->m_pSettingDlg->SendMessage(WM_SETTINGS_PAGE_NOTIFY, 0, reinterpret_cast<LPARAM>(&dlg->m_pageInfo));
  };
  showTab(1);
  ASSERT_NE(name->pValueWnd, nullptr);
  ASSERT_EQ(name->pValueWnd->GetWindowText(), CString(L"unit"));
  Click(dlg->m_pReportDlg, IDC_REPORT_OK);
  EXPECT_EQ(name->pValueWnd->GetWindowText(), CString(L"unit")) << "another parameter's box is untouched";
  EXPECT_EQ(report->strValue, CString(L"000009")) << "the report parameter keeps the value of the map";

  // Back on its page, SEND writes the report value and nothing goes into the General tab.
  showTab(0);
  ASSERT_NE(report->pValueWnd, nullptr);
  EXPECT_EQ(report->pValueWnd->GetWindowText(), CString(L"000009"));
  EXPECT_TRUE(dlg->m_tabPages.IsWindowEnabled());
}

}  // namespace

namespace recordpages_test {

// The session ends, or a new definition is loaded, under an open operation: the operation ends with
// the model it works on, and no lock of it is left on the tab strip.
TEST_F(RecordPagesTest, ASessionEndedUnderAnOperationLeavesNoLockOnTheStrip) {
  enum class Op { ReportMap, BleDetail };
  enum class End { Disconnect, NewDefinition };
  struct Case {
    const char* name;
    Op op;
    End end;
  } cases[] = {
      {"report map, Disconnect", Op::ReportMap, End::Disconnect},
      {"report map, a new definition", Op::ReportMap, End::NewDefinition},
      {"BLE detail, Disconnect", Op::BleDetail, End::Disconnect},
      {"BLE detail, a new definition", Op::BleDetail, End::NewDefinition},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!dlg->m_bPortOpen) {
      ASSERT_NO_FATAL_FAILURE(Connect());
    }
    HWND opWnd = nullptr;
    if (c.op == Op::ReportMap) {
      PARAM_INFO* report = nullptr;
      ASSERT_NO_FATAL_FAILURE(ShowReportTab(report));
      Click(dlg->m_pSettingDlg, report->pExtraWnd->GetDlgCtrlID());
      ASSERT_NE(dlg->m_pReportDlg, nullptr);
      opWnd = dlg->m_pReportDlg->GetSafeHwnd();
    } else {
      LoadBleDefinition();
      dlg->m_nCurTab = 0;
      dlg->ActivateCurrentTab();
      ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() == TRUE; }, kTimeoutMs));
      Click(Page(), IDC_BLE_ADD);
      ASSERT_GT(Page()->DetailDialog()->ControlCount(), 0);
      opWnd = Page()->DetailDialog()->GetSafeHwnd();
    }
    ASSERT_TRUE(dlg->TabLockHeld());
    if (c.end == End::Disconnect) {
      Click(dlg, IDC_BTN_DISCONNECT);
    } else {
      testsupport::FillTabs(dlg, {{1, L"General", L"GEN"}, {1, L"Diagnosis", L"DIA"}, {1, L"Profile", L"PRF"}});
    }
    EXPECT_TRUE(platform::PumpUntil([&] { return !dlg->TabLockHeld(); }, kTimeoutMs))
        << "the operation gave its lock back with the session";
    CWnd* still = CWnd::FromHandle(opWnd);
    EXPECT_TRUE(still == nullptr || !still->IsWindowVisible()) << "the operation ended";
  }
}

}  // namespace

namespace recordpages_test {

// A BLE record write of the numbered set holds the tab strip until the device answers it: the
// answer is taken as the BLE write's only while the BLE tab is the one shown. The detail dialog
// gave its lock back when it closed, before the answer; the user chose another tab, and the
// device's acknowledgement went to that tab: the record the device now holds was never listed.
TEST_F(RecordPagesTest, ABleWriteKeepsTheTabStripUntilTheDeviceAnswersIt) {
  numbered.SetValue(kBleCode, 0, "0101007D4F2A");
  LoadBleDefinition();
  dlg->m_nCurTab = 0;
  dlg->ActivateCurrentTab();
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows() == 1 && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  Click(Page(), IDC_BLE_ADD);
  static_cast<CComboBox*>(Param(0, 1)->pValueWnd)->SetCurSel(1);
  // The device takes the line and does not answer yet.
  sim.SetSilent(true);
  const size_t received = sim.ReceivedLines().size();
  FillDetail(L"0.29", L"AB", true);
  ASSERT_TRUE(platform::PumpUntil([&] { return sim.ReceivedLines().size() > received && sim.Settled(); }, kTimeoutMs));
  EXPECT_NE(sim.ReceivedLines().back().find(";41;01#"), std::string::npos) << sim.ReceivedLines().back();
  sim.SetSilent(false);
  EXPECT_FALSE(dlg->m_tabPages.IsWindowEnabled()) << "the write holds the strip";
  // The user picks another tab, when the strip lets them.
  if (dlg->m_tabPages.IsWindowEnabled()) {
    dlg->m_tabPages.SetCurSel(1);
    dlg->OnTabSelChange(nullptr, nullptr);
  }
  ASSERT_TRUE(sim.Send("RPR;1234;41;OK\r\n"));
  EXPECT_TRUE(platform::PumpUntil([&] { return Page()->m_pRecords[1].bActive == 1; }, kTimeoutMs))
      << "the acknowledged record is kept";
  EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() == TRUE; }, kTimeoutMs))
      << "the answer gives the strip back";
  EXPECT_FALSE(dlg->TabLockHeld());
}

}  // namespace

namespace recordpages_test {

// Two BLE records written before the device answers the first: each answer is the oldest write's,
// and its own record is listed. The page kept one pending record, so the first answer listed the
// second record and the first was never listed; a refused first write leaves its record out and
// the second answer still lists the second record.
TEST_F(RecordPagesTest, EachBleAnswerListsTheRecordOfItsOwnWrite) {
  struct Case {
    const char* name;
    const char* firstAnswer;
    bool firstListed;
  } cases[] = {
      {"both acknowledged", "RPR;1234;41;OK", true},
      {"the first refused", "RPR;1234;41;ERROR", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(ShowSlotOneOfThree());

    // Slot 2, then slot 3, go out; the device answers neither yet.
    sim.SetSilent(true);
    const size_t received = sim.ReceivedLines().size();
    AddRecord(2, L"0.29", L"AB");
    AddRecord(3, L"0.50", L"CD");
    ASSERT_TRUE(platform::PumpUntil([&] { return sim.ReceivedLines().size() >= received + 2 && sim.Settled(); }, kTimeoutMs));
    sim.SetSilent(false);
    EXPECT_EQ(Rows(), 1) << "nothing listed before an answer";

    ASSERT_TRUE(sim.Send(std::string(c.firstAnswer) + "\r\n"));
    ASSERT_TRUE(sim.Send("RPR;1234;41;OK\r\n"));
    const int rows = c.firstListed ? 3 : 2;
    ASSERT_TRUE(platform::PumpUntil([&] { return Rows() == rows && !Page()->HasPendingRecord(); }, kTimeoutMs))
        << Rows() << " rows";
    EXPECT_EQ(Cell(rows - 1, 0), CString(L"3"));
    EXPECT_EQ(Cell(rows - 1, 3), CString(L"0.50"));
    EXPECT_EQ(Cell(rows - 1, 4), CString(L"CD00"));
    if (c.firstListed) {
      EXPECT_EQ(Cell(1, 0), CString(L"2"));
      EXPECT_EQ(Cell(1, 3), CString(L"0.29"));
      EXPECT_EQ(Cell(1, 4), CString(L"AB00"));
    } else {
      EXPECT_EQ(Page()->m_pRecords[1].bActive, 0) << "the refused record is not kept";
      EXPECT_TRUE(LogHas(L"BLE record 2 was not written: the device refused it."));
    }
    EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() == TRUE; }, kTimeoutMs));
  }
}

}  // namespace

namespace recordpages_test {

// Two BLE records written before the device answers, the second's line refused by the port: the
// refused line takes its own record off, naming it as not written, and the device's answer to the
// first lists the first. The refused line took the oldest record off, and the answer listed the
// second record.
TEST_F(RecordPagesTest, ABleLineThePortRefusesDropsOnlyItsOwnRecord) {
  ASSERT_NO_FATAL_FAILURE(ShowSlotOneOfThree());
  testsupport::RefusingLink link;
  link.Attach(dlg->m_session);
  // Slot 3 is element 2 of code 41.
  link.m_refuses = [](const CString& text) { return text.Find(L";41;02#") >= 0; };
  sim.SetSilent(true);
  const size_t received = sim.ReceivedLines().size();
  AddSlotsTwoAndThree();
  ASSERT_TRUE(platform::PumpUntil(
      [&] { return link.m_refused == 1 && sim.ReceivedLines().size() >= received + 1 && sim.Settled() && LogHas(L"not sent"); },
      kTimeoutMs))
      << "the first line went out, the second was refused";
  sim.SetSilent(false);

  ASSERT_TRUE(sim.Send("RPR;1234;41;OK\r\n"));
  EXPECT_TRUE(platform::PumpUntil([&] { return Rows() == 2 && !Page()->HasPendingRecord(); }, kTimeoutMs)) << Rows() << " rows";
  EXPECT_EQ(Cell(1, 0), CString(L"2"));
  EXPECT_EQ(Cell(1, 3), CString(L"0.29"));
  EXPECT_EQ(Cell(1, 4), CString(L"AB00"));
  EXPECT_EQ(Page()->m_pRecords[2].bActive, 0) << "the refused record is not kept";
  EXPECT_TRUE(LogHas(L"BLE record 3 was not written: its line was not sent."));
  EXPECT_FALSE(LogHas(L"BLE record 2 was not written"));
  EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() == TRUE; }, kTimeoutMs));
}

}  // namespace recordpages_test

namespace recordpages_test {

// A BLE record write the device never answers ends at its deadline, with a log line, and its record
// with it: the next write's answer lists the next record, not the one never answered.
TEST_F(RecordPagesTest, ABleWriteEndedUnansweredLeavesNoRecordForTheNextAnswer) {
  ASSERT_NO_FATAL_FAILURE(ShowSlotOneOfThree());
  const CBleDialog* page = Page();
  sim.SetSilent(true);
  AddRecord(2, L"0.29", L"AA");
  EXPECT_TRUE(Page()->HasPendingRecord()) << "the record waits for its answer";
  ASSERT_TRUE(platform::PumpUntil([&] { return !Page()->HasPendingRecord(); }, 2 * CBrelvanoDlg::kStepDeadlineMs))
      << "the write ended unanswered";
  EXPECT_TRUE(LogHas(L"did not answer")) << "the log says so";
  EXPECT_EQ(Page(), page) << "the page is the one the record was written on";
  sim.SetSilent(false);
  AddRecord(3, L"0.29", L"BB");
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows() == 2 && !Page()->HasPendingRecord(); }, kTimeoutMs));
  EXPECT_EQ(Cell(1, 0), CString(L"3"));
  EXPECT_EQ(Cell(1, 4), CString(L"BB00")) << "the answered write's record";
  EXPECT_EQ(Page()->m_pRecords[1].bActive, 0) << "the record never answered is not listed";
}

}  // namespace

namespace recordpages_test {

// The same BLE record written twice before the device answers goes out as the same line twice; the
// device answers each line. Both answers are of that record: no record of it is left waiting, and
// the next write's answer lists the next write's record (a record left behind was listed in its
// place, and the next record never).
TEST_F(RecordPagesTest, TheSameRecordWrittenTwiceLeavesNoRecordForTheNextAnswer) {
  ASSERT_NO_FATAL_FAILURE(ShowSlotOneOfThree());
  sim.SetSilent(true);
  const size_t received = sim.ReceivedLines().size();
  AddRecord(2, L"0.29", L"AB");
  AddRecord(2, L"0.29", L"AB");
  ASSERT_TRUE(platform::PumpUntil([&] { return sim.ReceivedLines().size() >= received + 2 && sim.Settled(); }, kTimeoutMs));
  const std::vector<std::string> lines = sim.ReceivedLines();
  ASSERT_EQ(lines[lines.size() - 1], lines[lines.size() - 2]) << "the same line twice";
  sim.SetSilent(false);
  ASSERT_TRUE(sim.Send("RPR;1234;41;OK\r\n"));
  ASSERT_TRUE(sim.Send("RPR;1234;41;OK\r\n"));
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows() == 2 && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  auto answersLogged = [&] {
    int n = 0;
    for (int i = 0; i < dlg->m_listLog.GetCount(); ++i)
      if (dlg->m_listLog.GetText(i).Find(L"RPR;1234;41;OK") >= 0) ++n;
    return n;
  };
  ASSERT_TRUE(platform::PumpUntil([&] { return answersLogged() >= 2; }, kTimeoutMs)) << "both answers were taken";
  EXPECT_FALSE(Page()->HasPendingRecord()) << "no record of the twice-written line is left waiting";

  AddRecord(3, L"0.50", L"CD");
  ASSERT_TRUE(platform::PumpUntil([&] { return Rows() == 3 && !Page()->HasPendingRecord(); }, kTimeoutMs))
      << Rows() << " rows";
  EXPECT_EQ(Cell(1, 0), CString(L"2"));
  EXPECT_EQ(Cell(1, 4), CString(L"AB00"));
  EXPECT_EQ(Cell(2, 0), CString(L"3"));
  EXPECT_EQ(Cell(2, 4), CString(L"CD00")) << "the next answer lists the next write's record";
}

}  // namespace

namespace recordpages_test {

// The same BLE record line written twice, then another record, before the device answers: three
// lines, three answers. The second answer is the repeated line's, not the next record's: when the
// device then refuses the next record, it is not listed, and the log names it.
TEST_F(RecordPagesTest, TheRepeatedLinesSecondAnswerIsNotTheNextRecords) {
  ASSERT_NO_FATAL_FAILURE(ShowSlotOneOfThree());
  sim.SetSilent(true);
  const size_t received = sim.ReceivedLines().size();
  AddRecord(2, L"0.29", L"AB");
  AddRecord(2, L"0.29", L"AB");
  AddRecord(3, L"0.50", L"CD");
  ASSERT_TRUE(platform::PumpUntil([&] { return sim.ReceivedLines().size() >= received + 3 && sim.Settled(); }, kTimeoutMs));
  sim.SetSilent(false);
  ASSERT_TRUE(sim.Send("RPR;1234;41;OK\r\n"));
  ASSERT_TRUE(sim.Send("RPR;1234;41;OK\r\n"));
  ASSERT_TRUE(sim.Send("RPR;1234;41;ERROR\r\n"));
  ASSERT_TRUE(platform::PumpUntil([&] { return LogHas(L"RPR;1234;41;ERROR"); }, kTimeoutMs)) << "the three answers were taken";
  EXPECT_EQ(Rows(), 2) << "the refused record is not listed";
  EXPECT_EQ(Cell(1, 0), CString(L"2"));
  EXPECT_EQ(Cell(1, 4), CString(L"AB00"));
  EXPECT_EQ(Page()->m_pRecords[2].bActive, 0) << "the refused record is not kept";
  EXPECT_TRUE(LogHas(L"BLE record 3 was not written: the device refused it."));
  EXPECT_FALSE(Page()->HasPendingRecord());
}

}  // namespace
