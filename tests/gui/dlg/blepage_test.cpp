// The BLE page and its detail dialog without a device: what ADD, EDIT and DELETE encode, that the
// page's table changes only with the acknowledgement (WM_BLE_RECORD with the pending record), and
// the refusals the user is told of.
#include <gtest/gtest.h>

#include "gui/dlg/bledetaildlg.h"
#include "gui/dlg/bledlg.h"
#include "gui/dlg/blerecordcodec.h"
#include "gui/dlg/dictionary.h"
#include "mainwindow_fixture.h"
#include "model_fill.h"

namespace blepage_test {

class BlePageTest : public testsupport::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    TolerateMissingAssignCsv();  // the Document folder of these tests holds no CSV
    Start(9);
  }
  // The window in language, with its BLE page of the tab FillBleTab makes.
  void Start(DWORD language) {
    dlg = Open(language);
    dlg->ShowWindow(SW_SHOW);
    dlg->m_bAtPrefix = FALSE;
    dlg->m_bUpProtocol = TRUE;
    FillBleTab(4);
    SetBleCount(3);
    dlg->CreateChildPages(TRUE);
    page = dlg->m_pBleDlg;
  }
  void TearDown() override {
    SetBleCount(50);
    MainWindowFixture::TearDown();
  }
  // The BLE tab's parameters: the slot, the active flag, a choice, a number of four digits with two
  // decimals and a hexadecimal text of hexSize digits (0: no size).
  void FillBleTab(int hexSize) {
    testsupport::FillTabs(dlg, {{TAB_TYPE_BLE, L"BLE", L"BLE"}});
    testsupport::AddStagedParam(dlg, 1, L"Point", 0, 0);
    testsupport::AddStagedParam(dlg, 1, L"Active", 2, 0);
    testsupport::AddStagedParam(dlg, 1, L"Kind", 2, 1);
    testsupport::AddStagedParam(dlg, 1, L"Level", 0, 0);
    testsupport::AddStagedParam(dlg, 1, L"MAC", 0, 0);
    Param(3)->nCtrlType = CTRL_EDIT_NUMBER;
    Param(3)->nSize = 4;
    Param(3)->nDecimal = 2;
    Param(4)->nCtrlType = CTRL_EDIT_HEX;
    Param(4)->nSize = hexSize;
    Param(4)->nMax = 8;
    Param(4)->bReserve = FALSE;
  }
  PARAM_INFO* Param(int i) {
    CPtrList* list = dlg->TabParamList(0);
    return static_cast<PARAM_INFO*>(list->GetAt(list->FindIndex(i)));
  }
  static void Click(CWnd* wnd, int id) {
    wnd->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(wnd->GetDlgItem(id)->GetSafeHwnd()));
  }
  void Acknowledge() {
    BLE_INFO rec;
    ASSERT_TRUE(page->TakePendingRecord(rec));
    page->SendMessage(WM_BLE_RECORD, 0, reinterpret_cast<LPARAM>(&rec));
  }
  BLE_INFO Record(int slot, const wchar_t* values) {
    BLE_INFO r;
    r.nSlot = slot;
    r.bActive = 1;
    r.strValues = values;
    r.formats[0] = {CTRL_COMBO, 0, 0};
    r.formats[1] = {CTRL_EDIT_NUMBER, 4, 2};
    r.formats[2] = {CTRL_EDIT_HEX, 4, 0};
    return r;
  }

  CBrelvanoDlg* dlg = nullptr;
  CBleDialog* page = nullptr;
};

TEST_F(BlePageTest, AddEditAndDeleteChangeTheTableOnlyWhenAcknowledged) {
  ASSERT_NE(page, nullptr);
  page->StoreRecord(Record(1, L";1;3.1415;4F2A"));
  page->RefreshList();
  ASSERT_EQ(page->m_list.GetItemCount(), 1);
  EXPECT_EQ(page->m_list.GetItemText(0, 2), CString(L"Kind 0"));
  EXPECT_EQ(page->m_list.GetItemText(0, 3), CString(L"3.14"));

  // ADD proposes slot 2; the dialog's controls are made, the page and the tab strip are locked.
  Click(page, IDC_BLE_ADD);
  CBleDetailDlg* detail = page->DetailDialog();
  auto* point = static_cast<CComboBox*>(Param(0)->pValueWnd);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->GetCount(), 3) << "slots 1 to the usable count";
  EXPECT_EQ(point->GetCurSel(), 1);
  EXPECT_FALSE(page->IsWindowEnabled());
  EXPECT_FALSE(dlg->m_tabPages.IsWindowEnabled());
  EXPECT_TRUE(detail->GetDlgItem(IDC_BLE_DETAIL_OK)->IsWindowEnabled());

  // A hexadecimal text longer than its size is refused; the dialog stays.
  static_cast<CComboBox*>(Param(1)->pValueWnd)->SetCurSel(1);
  static_cast<CComboBox*>(Param(2)->pValueWnd)->SetCurSel(0);
  Param(3)->pValueWnd->SetWindowText(L"");
  Param(4)->pValueWnd->SetWindowText(L"12345");
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  Click(detail, IDC_BLE_DETAIL_OK);
  EXPECT_TRUE(detail->IsWindowVisible());
  // A number that does not fit its field is refused too.
  Param(4)->pValueWnd->SetWindowText(L"1A");
  Param(3)->pValueWnd->SetWindowText(L"400");
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  Click(detail, IDC_BLE_DETAIL_OK);
  EXPECT_TRUE(detail->IsWindowVisible());
  EXPECT_FALSE(page->HasPendingRecord());

  Param(3)->pValueWnd->SetWindowText(L"");  // read as 0
  Click(detail, IDC_BLE_DETAIL_OK);
  EXPECT_FALSE(detail->IsWindowVisible());
  EXPECT_EQ(detail->ControlCount(), 0);
  EXPECT_TRUE(page->IsWindowEnabled());
  // The record's write holds the tab strip until the device answers it: the answer is taken by
  // the tab shown.
  EXPECT_FALSE(dlg->m_tabPages.IsWindowEnabled());
  EXPECT_EQ(detail->m_record.strValues, CString(L";1;0;1A00"));
  EXPECT_EQ(page->m_list.GetItemCount(), 1) << "nothing listed before the acknowledgement";
  Acknowledge();
  ASSERT_EQ(page->m_list.GetItemCount(), 2);
  EXPECT_EQ(page->m_list.GetItemText(1, 4), CString(L"1A00"));

  // EDIT of slot 1 shows its values; CANCEL changes nothing.
  page->m_list.SetSelectionMark(0);
  Click(page, IDC_BLE_EDIT);
  point = static_cast<CComboBox*>(Param(0)->pValueWnd);
  EXPECT_EQ(point->GetCurSel(), 0);
  EXPECT_FALSE(point->IsWindowEnabled());
  EXPECT_EQ(Param(3)->pValueWnd->GetWindowText(), CString(L"3.14"));
  EXPECT_EQ(static_cast<CComboBox*>(Param(2)->pValueWnd)->GetCurSel(), 0) << "the option of value 1";
  Param(3)->pValueWnd->SetWindowText(L"9");
  Click(detail, IDC_BLE_DETAIL_CANCEL);
  EXPECT_EQ(page->m_pRecords[0].strValues, CString(L";1;3.1415;4F2A"));
  EXPECT_EQ(detail->ControlCount(), 0);

  // DELETE sends the record inactive; without an acknowledgement the slot stays in use.
  page->m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  Click(page, IDC_BLE_DELETE);
  ASSERT_TRUE(page->HasPendingRecord());
  EXPECT_EQ(page->m_pendingRecords.Oldest().bActive, 0);
  EXPECT_EQ(page->m_pRecords[1].bActive, 1);
  EXPECT_EQ(page->m_list.GetItemCount(), 2);
  Acknowledge();
  EXPECT_EQ(page->m_list.GetItemCount(), 1);
  EXPECT_EQ(page->m_pRecords[1].bActive, 0);

  // The window closes with the dialog open: its controls go with it.
  Click(page, IDC_BLE_ADD);
  EXPECT_TRUE(detail->IsWindowVisible());
  EXPECT_GT(detail->ControlCount(), 0);
}

// A record read with a value whose field has no width has no form to be written back in: the
// detail dialog's OK and DELETE refuse it naming the field and its record, and nothing is sent.
TEST_F(BlePageTest, ARecordWithAFieldWithoutAWidthIsRefusedNamingTheField) {
  ASSERT_NE(page, nullptr);
  Param(3)->nSize = 0;
  Param(3)->nDecimal = 0;
  page->SetPageDefinition(page->m_groupInfo, dlg->TabParamList(0));
  BLE_INFO read = Record(1, L";1;1234");
  read.formats[1] = {CTRL_EDIT_NUMBER, 0, 0};
  const CString refusal = L"The value of \"Level\" in BLE record 1 cannot be written: ";
  for (const char* how : {"OK of the detail dialog", "DELETE"}) {
    SCOPED_TRACE(how);
    page->StoreRecord(read);
    page->RefreshList();
    ASSERT_EQ(page->m_list.GetItemCount(), 1);
    platform::ModalService::Instance().ClearRecords();
    if (how[0] == 'O') {
      page->m_list.SetSelectionMark(0);
      Click(page, IDC_BLE_EDIT);
      CBleDetailDlg* detail = page->DetailDialog();
      platform::ModalService::Instance().ExpectMessageBox(IDOK);
      Click(detail, IDC_BLE_DETAIL_OK);
      EXPECT_TRUE(detail->IsWindowVisible()) << "the dialog stays";
      Click(detail, IDC_BLE_DETAIL_CANCEL);
    } else {
      page->m_list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
      platform::ModalService::Instance().ExpectMessageBox(IDOK);  // the question
      platform::ModalService::Instance().ExpectMessageBox(IDOK);  // the refusal
      Click(page, IDC_BLE_DELETE);
    }
    const std::vector<platform::ModalRecord> records = platform::ModalService::Instance().Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().text.Find(refusal), 0) << records.back().text.ToUtf8();
    EXPECT_FALSE(page->HasPendingRecord()) << "nothing is sent";
    EXPECT_EQ(page->m_pRecords[0].strValues, CString(L";1;1234")) << "the record stays as read";
  }
}

TEST_F(BlePageTest, TheCloseBoxCancelsAndTheDialogServesAgain) {
  ASSERT_NE(page, nullptr);
  page->StoreRecord(Record(1, L";1;3.1415;4F2A"));
  page->RefreshList();
  struct Case {
    const char* name;
    int button;
  } cases[] = {{"ADD", IDC_BLE_ADD}, {"EDIT", IDC_BLE_EDIT}, {"ADD again", IDC_BLE_ADD}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page->m_list.SetSelectionMark(0);
    Click(page, c.button);
    CBleDetailDlg* detail = page->DetailDialog();
    ASSERT_NE(detail->GetSafeHwnd(), nullptr);
    ASSERT_TRUE(detail->IsWindowVisible());
    ASSERT_FALSE(page->IsWindowEnabled());
    Param(3)->pValueWnd->SetWindowText(L"9");
    detail->SendMessage(WM_CLOSE);
    EXPECT_NE(detail->GetSafeHwnd(), nullptr) << "the dialog stays for the next ADD or EDIT";
    EXPECT_FALSE(detail->IsWindowVisible());
    EXPECT_EQ(detail->ControlCount(), 0);
    EXPECT_TRUE(page->IsWindowEnabled());
    EXPECT_TRUE(dlg->m_tabPages.IsWindowEnabled());
    EXPECT_FALSE(page->HasPendingRecord()) << "nothing is sent";
    EXPECT_EQ(page->m_pRecords[0].strValues, CString(L";1;3.1415;4F2A"));
  }
}

// The "Point" choice offers the slots the page holds, 1 to the definition's count, or the group's
// maximum when smaller; the `$`-command set never offers more (the numbered set offers the group's
// maximum and refuses a slot above the count on OK). With slots 1 to the count in use, ADD of the
// `$`-command set finds no free slot either.
TEST_F(BlePageTest, ThePointChoiceOffersTheDefinitionsSlotsInEitherCommandSet) {
  const struct {
    BOOL up;
    int groupMax;
    int offered;
  } cases[] = {{FALSE, 0, 3}, {FALSE, 80, 3}, {FALSE, 2, 2}, {TRUE, 0, 3}, {TRUE, 80, 80}, {TRUE, 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.up ? "numbered" : "$") << " set, group maximum " << c.groupMax);
    dlg->m_bUpProtocol = c.up;
    dlg->m_bleGroup.nMax = c.groupMax;
    dlg->CreateChildPages(TRUE);
    page = dlg->m_pBleDlg;
    ASSERT_NE(page, nullptr);
    Click(page, IDC_BLE_ADD);
    auto* point = static_cast<CComboBox*>(Param(0)->pValueWnd);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->GetCount(), c.offered);
    page->DetailDialog()->SendMessage(WM_CLOSE);
  }
  dlg->m_bUpProtocol = FALSE;
  dlg->m_bleGroup.nMax = 0;
  dlg->CreateChildPages(TRUE);
  page = dlg->m_pBleDlg;
  ASSERT_NE(page, nullptr);
  for (int slot = 1; slot <= 3; ++slot) ASSERT_TRUE(page->StoreRecord(Record(slot, L";1;1;0000")));
  page->RefreshList();
  platform::ModalService::Instance().ClearRecords();
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  Click(page, IDC_BLE_ADD);
  const auto boxes = Records(platform::ModalKind::MessageBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, CString(L"All space is in use"));
  EXPECT_TRUE(page->IsWindowEnabled());
}

TEST_F(BlePageTest, FullTableAndMissingSelectionAreTold) {
  // English, then Portuguese: the page's boxes speak the window's language.
  const wchar_t* const told[2][3] = {
      {L"All space is in use", L"No iTems were Selected!\n", L"There is no selected item."},
      {L"Todo o espaço está em uso", L"Nenhum item foi selecionado!\n", L"Não há item selecionado."}};
  for (int l = 0; l < 2; ++l) {
    SCOPED_TRACE(l == 0 ? "English" : "Portuguese");
    if (l > 0) Start(brelvano::kLanguagePortuguese);
    ASSERT_NE(page, nullptr);
    for (int slot = 1; slot <= 3; ++slot) page->StoreRecord(Record(slot, L";1;1;0000"));
    page->RefreshList();
    platform::ModalService::Instance().ClearRecords();
    platform::ModalService::Instance().ExpectMessageBox(IDOK);
    Click(page, IDC_BLE_ADD);
    EXPECT_TRUE(page->IsWindowEnabled());
    platform::ModalService::Instance().ExpectMessageBox(IDOK);
    Click(page, IDC_BLE_DELETE);
    platform::ModalService::Instance().ExpectMessageBox(IDOK);
    Click(page, IDC_BLE_EDIT);
    const auto boxes = Records(platform::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, CString(told[l][0]));
    EXPECT_EQ(boxes[1].text, CString(told[l][1]));
    EXPECT_EQ(boxes[2].text, CString(told[l][2]));
    EXPECT_TRUE(page->IsWindowEnabled());
  }
}

// Each refusal of OK is said in the window's language, whole, with the parameter's name as the
// page shows it; the dialog stays and nothing waits to be sent.
TEST_F(BlePageTest, OkRefusalsAreSaidInTheWindowsLanguage) {
  struct Row {
    const char* name;
    int slot;          // the slot chosen (from 0)
    int active;        // the active flag's entry, -1 for none
    int kind;          // the choice's entry, -1 for none
    const wchar_t* level;
    const wchar_t* mac;
    const wchar_t* told[2];  // English, Portuguese
  };
  const Row rows[] = {
      {"no active flag chosen", 1, -1, 0, L"1", L"1A", {L"Choose a value for Active.", L"Escolha um valor para Active."}},
      {"no value chosen", 1, 1, -1, L"1", L"1A", {L"Choose a value for Kind.", L"Escolha um valor para Kind."}},
      {"a hexadecimal text longer than its field", 1, 1, 0, L"1", L"12345",
       {L"MAC: the hexadecimal text 12345 is longer than its 4 digits.",
        L"MAC: o texto hexadecimal 12345 é mais longo que os seus 4 dígitos."}},
      {"a slot above the usable ones", 6, 1, 0, L"1", L"1A",
       {L"BLE record 7 has no place in the device: choose a slot from 1 to 3.",
        L"O registro BLE 7 não tem lugar no dispositivo: escolha uma posição de 1 a 3."}},
      {"a number beyond its field", 1, 1, 0, L"400", L"1A",
       {L"The value of \"Level\" in BLE record 2 cannot be written: The value 400 does not fit its field of 4 digits.",
        L"O valor de \"Level\" no registro BLE 2 não pode ser escrito: O valor 400 não cabe no seu campo de 4 dígitos."}},
      {"a number with more decimals than its field", 1, 1, 0, L"1.234", L"1A",
       {L"The value of \"Level\" in BLE record 2 cannot be written: The value 1.234 has more than 2 decimals.",
        L"O valor de \"Level\" no registro BLE 2 não pode ser escrito: O valor 1.234 tem mais de 2 casas decimais."}},
      {"a number with a 0x prefix", 1, 1, 0, L"0x1F", L"1A",
       {L"The value of \"Level\" in BLE record 2 cannot be written: The value 0x1F is not a number.",
        L"O valor de \"Level\" no registro BLE 2 não pode ser escrito: O valor 0x1F não é um número."}},
  };
  const DWORD languages[] = {9, brelvano::kLanguagePortuguese};
  for (int l = 0; l < 2; ++l) {
    SCOPED_TRACE(l == 0 ? "English" : "Portuguese");
    if (l > 0) Start(languages[l]);
    ASSERT_NE(page, nullptr);
    page->m_groupInfo.nMax = 8;  // the definition offers slots above the usable ones
    for (const Row& r : rows) {
      SCOPED_TRACE(r.name);
      Click(page, IDC_BLE_ADD);
      CBleDetailDlg* detail = page->DetailDialog();
      ASSERT_NE(detail, nullptr);
      static_cast<CComboBox*>(Param(0)->pValueWnd)->SetCurSel(r.slot);
      static_cast<CComboBox*>(Param(1)->pValueWnd)->SetCurSel(r.active);
      static_cast<CComboBox*>(Param(2)->pValueWnd)->SetCurSel(r.kind);
      Param(3)->pValueWnd->SetWindowText(r.level);
      Param(4)->pValueWnd->SetWindowText(r.mac);
      platform::ModalService& modal = platform::ModalService::Instance();
      modal.ClearRecords();
      modal.ExpectMessageBox(IDOK);
      Click(detail, IDC_BLE_DETAIL_OK);
      const auto boxes = modal.Records();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, CString(r.told[l]));
      EXPECT_TRUE(detail->IsWindowVisible());
      EXPECT_FALSE(page->HasPendingRecord());
      Click(detail, IDC_BLE_DETAIL_CANCEL);
    }
  }
}

// The definition model is freed (a new definition replaces it) while the detail dialog is open or
// inside one of OK's messages: the dialog ends before the lists go, a Cancel or the message's return
// walks no freed list (the sanitizer build), nothing is sent, and the next ADD of the new
// definition gets a dialog of its own.
TEST_F(BlePageTest, TheDetailDialogEndsWithTheDefinitionItWasOpenedFor) {
  ASSERT_NE(page, nullptr);
  struct Case {
    const char* name;
    const wchar_t* level;
    const wchar_t* mac;
    bool inMessage;
  } cases[] = {
      {"freed with the dialog open, then Cancel", L"1", L"1A", false},
      {"freed in OK's refusal of a hexadecimal text", L"1", L"12345", true},
      {"freed in OK's refusal of a number", L"400", L"1A", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Click(page, IDC_BLE_ADD);
    CBleDetailDlg* detail = page->DetailDialog();
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(detail->IsWindowVisible());
    const HWND detailWnd = detail->GetSafeHwnd();
    static_cast<CComboBox*>(Param(1)->pValueWnd)->SetCurSel(1);
    static_cast<CComboBox*>(Param(2)->pValueWnd)->SetCurSel(0);
    Param(3)->pValueWnd->SetWindowText(c.level);
    Param(4)->pValueWnd->SetWindowText(c.mac);
    auto replace = [this] { FillBleTab(4); };
    if (c.inMessage) {
      platform::ModalService::Instance().ExpectMessageBox(IDOK, replace);
      Click(detail, IDC_BLE_DETAIL_OK);
    } else {
      replace();
    }
    if (CWnd* still = CWnd::FromHandle(detailWnd); still != nullptr && still->IsWindowVisible())
      Click(still, IDC_BLE_DETAIL_CANCEL);
    EXPECT_EQ(CWnd::FromHandle(detailWnd), nullptr) << "the dialog ended with its definition";
    EXPECT_FALSE(page->HasPendingRecord()) << "nothing is sent";
    EXPECT_TRUE(page->IsWindowEnabled());
    EXPECT_TRUE(dlg->m_tabPages.IsWindowEnabled());

    // The new definition's ADD: a dialog of its own, with the new list's controls.
    page->SetPageDefinition(page->m_groupInfo, dlg->TabParamList(0));
    Click(page, IDC_BLE_ADD);
    ASSERT_NE(page->DetailDialog(), nullptr);
    EXPECT_TRUE(page->DetailDialog()->IsWindowVisible());
    EXPECT_NE(Param(3)->pValueWnd, nullptr);
    Click(page->DetailDialog(), IDC_BLE_DETAIL_CANCEL);
  }
}

// A hexadecimal field without a size has one width for the dialog, the writer and the reader: two
// digits. A longer text is refused, a shorter one filled, and the record comes back field by field.
TEST_F(BlePageTest, AHexadecimalFieldWithoutASizeHasTheWidthItIsReadWith) {
  ASSERT_NE(page, nullptr);
  FillBleTab(0);
  page->SetPageDefinition(page->m_groupInfo, dlg->TabParamList(0));
  struct Case {
    const char* name;
    const wchar_t* mac;
    const wchar_t* values;  // nullptr: refused, the dialog stays
  } cases[] = {
      {"four digits are refused", L"1A2B", nullptr},
      {"two digits are taken", L"1A", L";1;1;1A"},
      {"one digit is filled", L"7", L";1;1;70"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Click(page, IDC_BLE_ADD);
    CBleDetailDlg* detail = page->DetailDialog();
    static_cast<CComboBox*>(Param(1)->pValueWnd)->SetCurSel(1);
    static_cast<CComboBox*>(Param(2)->pValueWnd)->SetCurSel(0);
    Param(3)->pValueWnd->SetWindowText(L"1");
    Param(4)->pValueWnd->SetWindowText(c.mac);
    if (c.values == nullptr) platform::ModalService::Instance().ExpectMessageBox(IDOK);
    Click(detail, IDC_BLE_DETAIL_OK);
    if (c.values == nullptr) {
      EXPECT_TRUE(detail->IsWindowVisible());
      EXPECT_FALSE(page->HasPendingRecord()) << "nothing is sent";
      Click(detail, IDC_BLE_DETAIL_CANCEL);
      continue;
    }
    ASSERT_TRUE(page->HasPendingRecord());
    BLE_INFO sent = page->m_pendingRecords.Oldest();
    EXPECT_EQ(sent.strValues, CString(c.values));
    // What the device gets reads back as the same values.
    CString line, error;
    ASSERT_TRUE(brelvano::EncodeBleRecordLine(sent, line, error)) << error.ToUtf8();
    CString fields = line.Mid(5);
    fields.Remove(L'\r');
    CString back;
    for (int k = 0; k < 3; ++k) {
      CString text;
      ASSERT_TRUE(brelvano::DecodeBleValue(fields, sent.formats[k], text));
      back += L";" + brelvano::FormatDecimalCut(text, sent.formats[k].nDecimals);
    }
    EXPECT_EQ(back, CString(c.values));
    EXPECT_TRUE(fields.IsEmpty()) << "no field is left over";
    page->m_pendingRecords.Clear();
  }
}

}  // namespace
