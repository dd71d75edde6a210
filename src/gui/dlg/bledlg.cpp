// CBleDialog (see bledlg.h).
#include "gui/dlg/bledlg.h"

#include "gui/dlg/bledetaildlg.h"
#include "gui/dlg/blerecordcodec.h"
#include "gui/dlg/controlwords.h"
#include "gui/dlg/messagewords.h"
#include "gui/dlg/pagehelpers.h"
#include "gui/dlg/pagemessages.h"
#include "gui/dlg/windowwatch.h"
#include "platform/accessibility.h"
#include "platform/crt.h"
#include "platform/modal.h"
#include "platform/trace.h"
#include "platform/windowlife.h"

namespace {
// The language library's question before a deletion.
constexpr UINT kTextDeleteQuestion = 1063;
// Added to each header text's width: a 60-pixel title gets a 97-pixel column.
constexpr int kColumnPadding = 37;

// Null for a missing list, a negative index or an index past the end.
const PARAM_INFO* ParamAt(const CPtrList* pList, int index) {
  if (pList == nullptr || index < 0) return nullptr;
  POSITION pos = pList->FindIndex(index);
  return pos != nullptr ? static_cast<const PARAM_INFO*>(pList->GetAt(pos)) : nullptr;
}
}  // namespace

// WM_BLE_RECORD brings a record back from the main window; see OnBleRecord.
BEGIN_MESSAGE_MAP(CBleDialog, CDialog)
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_MESSAGE(WM_BLE_RECORD, &CBleDialog::OnBleRecord)
  ON_BN_CLICKED(IDC_BLE_ADD, &CBleDialog::OnBnClickedAdd)
  ON_BN_CLICKED(IDC_BLE_EDIT, &CBleDialog::OnBnClickedEdit)
  ON_BN_CLICKED(IDC_BLE_DELETE, &CBleDialog::OnBnClickedDelete)
END_MESSAGE_MAP()

int CBleDialog::SlotCount() { return g_nBleCount < 1 ? 1 : (g_nBleCount < kBleSlots ? g_nBleCount : kBleSlots); }

// Room for kBleSlots records, but only the first SlotCount are listed, cleared or stored.
CBleDialog::CBleDialog(CWnd* pParent) : CDialog(IDD_BLE_PAGE, pParent), m_pRecords(new BLE_INFO[kBleSlots]) {}

// The detail dialog is handed to DropWindowLater before the records it may still refer to are
// freed.
CBleDialog::~CBleDialog() {
  platform::DropWindowLater(m_pDetailDlg);
  delete[] m_pRecords;
}

void CBleDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_BLE_LIST, m_list);
  DDX_Control(pDX, IDC_BLE_PROGRESS, m_progress);
}

BOOL CBleDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  brelvano::SetPageButtonTexts(*this, *this, IDC_BLE_ADD, IDC_BLE_EDIT, IDC_BLE_DELETE);
  // The command set is read from the parent window here, and again whenever the page resets or
  // encodes a record.
  m_bUpMode = brelvano::PageParentUsesUpProtocol(m_pParentWnd) ? TRUE : FALSE;
  ResetRecords();
  m_nPageHeight = 460;
  brelvano::PlaceRecordPageButtons(*this, m_nPageHeight, IDC_BLE_ADD, IDC_BLE_EDIT, IDC_BLE_DELETE);
  // The detail dialog is made once, hidden, and reused. It lives beside the page (under the main
  // window) so that disabling the page while it is open leaves the dialog itself usable.
  EnableWindow(FALSE);
  // Creating the dialog while the page is disabled leaves the page enabled again afterwards.
  MakeDetailDialog();
  EnableWindow(TRUE);
  // Columns come only from a list already set; SetPageDefinition rebuilds them later.
  BuildColumns();
  // The table has no label before it: a screen reader names it by what it lists.
  LoadLanguage();
  platform::SetAccessibleName(&m_list, brelvano::ControlWordText(m_language, brelvano::kWordBleRecords));
  RefreshList();
  return TRUE;
}

// Returns the existing dialog, or null while the page has no window; a failed Create is only
// traced, so callers also check GetSafeHwnd.
CBleDetailDlg* CBleDialog::MakeDetailDialog() {
  if (m_pDetailDlg != nullptr || GetSafeHwnd() == nullptr) return m_pDetailDlg;
  m_pDetailDlg = new CBleDetailDlg(this);
  CWnd* pOwner = m_pParentWnd != nullptr ? m_pParentWnd : this;
  if (!m_pDetailDlg->Create(IDD_BLE_DETAIL, pOwner)) TRACE(L"BLE detail dialog: no window\n");
  m_pDetailDlg->ShowWindow(SW_HIDE);
  return m_pDetailDlg;
}

// Controls are destroyed only while their list is still set, since DestroyControls walks it to
// clear the window pointers.
void CBleDialog::EndRecordSteps() {
  // The dialog walks its list once more while it is still there, and gives the tab strip back.
  if (m_pDetailDlg != nullptr && m_pDetailDlg->m_pParamList != nullptr) m_pDetailDlg->DestroyControls();
  platform::DropWindowLater(m_pDetailDlg);
  if (GetSafeHwnd() != nullptr) EnableWindow(TRUE);
}

BOOL CBleDialog::PreTranslateMessage(MSG* pMsg) {
  // Keys that IsPageSwallowedKey picks are consumed before the dialog's own key handling sees
  // them.
  if (brelvano::IsPageSwallowedKey(pMsg)) return TRUE;
  return CDialog::PreTranslateMessage(pMsg);
}

void CBleDialog::OnClose() { DestroyWindow(); }

// The detail window goes first, while the page it reads still exists; its C++ object is dropped in
// the destructor.
void CBleDialog::OnDestroy() {
  if (m_pDetailDlg != nullptr && m_pDetailDlg->GetSafeHwnd() != nullptr) m_pDetailDlg->DestroyWindow();
  CDialog::OnDestroy();
}

// BuildColumns also empties the table, so the caller has to refresh the list to show records
// again.
void CBleDialog::SetPageDefinition(BLE_GROUP_INFO group, CPtrList* pParams) {
  m_groupInfo = group;
  m_pParamList = pParams;
  BuildColumns();
}

void CBleDialog::ResetPage() {
  ResetRecords();
  // Mode 0 is neither ADD (1) nor EDIT (2); pending copies awaiting a device answer are dropped
  // too.
  m_nMode = 0;
  m_pendingRecords.Clear();
}

void CBleDialog::ResetRecords() {
  m_bUpMode = brelvano::PageParentUsesUpProtocol(m_pParentWnd) ? TRUE : FALSE;
  for (int i = 0; i < SlotCount(); ++i) {
    BLE_INFO& r = m_pRecords[i];
    r.nSlot = 0;
    r.bActive = 0;
    r.strValues.Empty();
    if (m_bUpMode) {
      // Formats are cleared only in the numbered set, the only one that stores them.
      for (FIELD_FORMAT& f : r.formats) f = FIELD_FORMAT();
    }
  }
  m_nRowCount = 0;
}

// One column per non-null parameter in list order: the slot, the active flag, then the values.
// Width is measured on the untranslated name, while the title shown is translated.
void CBleDialog::BuildColumns() {
  if (m_list.GetSafeHwnd() == nullptr) return;
  m_list.DeleteAllItems();
  m_list.DeleteAllColumns();
  m_nRowCount = 0;
  int column = 0;
  CDC* pDC = GetDC();
  if (m_pParamList != nullptr) {
    for (POSITION pos = m_pParamList->GetHeadPosition(); pos != nullptr;) {
      const auto* p = static_cast<const PARAM_INFO*>(m_pParamList->GetNext(pos));
      if (p == nullptr) continue;
      const CString title = brelvano::PageTranslate(m_pParentWnd, p->strName);
      // Without a DC each character counts 7 pixels: "Point" gives 35 + 37 = 72.
      const int width = (pDC != nullptr ? pDC->GetTextExtent(p->strName).cx : 7 * p->strName.GetLength()) + kColumnPadding;
      m_list.InsertColumn(column, title, LVCFMT_CENTER, width);
      m_list.SetColumnReadOnly(column);
      ++column;
    }
  }
  if (pDC != nullptr) ReleaseDC(pDC);
  m_list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  brelvano::PlaceRecordPageList(*this, m_list, m_progress);
}

void CBleDialog::RefreshList() {
  if (m_list.GetSafeHwnd() == nullptr) return;
  m_list.DeleteAllItems();
  m_nRowCount = 0;
  for (int i = 0; i < SlotCount(); ++i) {
    // Only active records get a row, in slot order.
    if (m_pRecords[i].bActive != 0) AddRow(m_pRecords[i]);
  }
}

// j is the 1-based index of the value; the $-command set only translates the text, while the
// numbered set formats it by control type and falls back to an empty cell.
CString CBleDialog::ValueText(const BLE_INFO& rec, int j, const CString& value, const PARAM_INFO* pParam) const {
  if (!m_bUpMode) return brelvano::PageTranslate(m_pParentWnd, value);
  if (pParam == nullptr) return CString();
  switch (pParam->nCtrlType) {
    case CTRL_COMBO: {
      long long v = 0;
      // A combo cell shows the translated text of the option whose nValue equals the stored
      // number, so "2" shows option value 2's text; no match gives an empty cell.
      if (!brelvano::ScaleDecimalText(value, 0, v)) return CString();
      for (int k = 0; pParam->pOptions != nullptr && k < pParam->nOptions; ++k) {
        if (pParam->pOptions[k].nValue == v) return brelvano::ShownOptionText(m_pParentWnd, *pParam, k);
      }
      return CString();
    }
    case CTRL_EDIT:
    case CTRL_EDIT_NUMBER: {
      // Decimals come from the format recorded for this field; past kFieldFormats none are used.
      const int decimals = j - 1 < kFieldFormats ? rec.formats[j - 1].nDecimals : 0;
      return brelvano::FormatDecimalCut(value, decimals);
    }
    case CTRL_EDIT_HEX:
      return brelvano::PageTranslate(m_pParentWnd, value);
    default:
      return CString();
  }
}

// Column 0 holds the slot and column 1 "Enable" only when the flag is exactly 1; value k goes to
// column k + 2, formatted by the parameter at that same list position, and values beyond the
// header's columns are dropped.
void CBleDialog::AddRow(const BLE_INFO& rec) {
  if (m_list.GetSafeHwnd() == nullptr) return;
  CString number;
  number.Format(L"%d", rec.nSlot);
  const int row = m_list.InsertItem(m_nRowCount, number);
  if (row < 0) return;
  m_list.SetItemText(row, 1, rec.bActive == 1 ? CString(L"Enable") : CString(L"Disable"));
  const int columns = m_list.GetHeaderCtrl() != nullptr ? m_list.GetHeaderCtrl()->GetItemCount() : 0;
  const std::vector<CString> values = brelvano::SplitJoinedValues(rec.strValues, L';');
  for (size_t k = 0; k < values.size(); ++k) {
    const int j = static_cast<int>(k) + 1;
    if (j + 1 >= columns) break;
    m_list.SetItemText(row, j + 1, ValueText(rec, j, values[k], ParamAt(m_pParamList, j + 1)));
  }
  ++m_nRowCount;
  m_list.EnsureVisible(row, FALSE);
}

// A slot outside 1..SlotCount is refused and only traced; formats are copied only in the numbered
// set.
BOOL CBleDialog::StoreRecord(const BLE_INFO& rec) {
  if (rec.nSlot < 1 || rec.nSlot > SlotCount()) {
    TRACE(L"BLE record %d outside 1..%d: not stored\n", rec.nSlot, SlotCount());
    return FALSE;
  }
  BLE_INFO& slot = m_pRecords[rec.nSlot - 1];
  if (brelvano::PageParentUsesUpProtocol(m_pParentWnd)) {
    for (int i = 0; i < kFieldFormats; ++i) slot.formats[i] = rec.formats[i];
  }
  slot.nSlot = rec.nSlot;
  slot.bActive = rec.bActive;
  slot.strValues = rec.strValues;
  return TRUE;
}

CString CBleDialog::EncodeRecord(BLE_INFO* pRecord) {
  m_bUpMode = brelvano::PageParentUsesUpProtocol(m_pParentWnd) ? TRUE : FALSE;
  m_bEncodeRefused = FALSE;
  if (pRecord == nullptr) return CString();
  // In file mode the empty text is returned without refusing, so SubmitRecord stores the record
  // directly.
  if (!m_bUpMode) {
    // The `$`-command set has no line for a BLE record: with a device the user is told, and
    // nothing goes out; without one (file mode) the table is the user's.
    if (!g_bFileMode) {
      m_bEncodeRefused = TRUE;
      MessageBox(brelvano::MessageWordText(brelvano::kMsgBleNoLine) + L": " + brelvano::MessageWordText(brelvano::kMsgNothingSent));
    }
    return CString();
  }
  CString text, error;
  int field = -1;
  // field is the failing field's index among the line's values; the loop below maps it to a
  // parameter by skipping positions 0 and 1 and counting value types, as the detail dialog does:
  // field 1 is the second such parameter.
  if (!brelvano::EncodeBleRecordLine(*pRecord, text, error, &field)) {
    m_bEncodeRefused = TRUE;
    // Named as the page's columns show it: the tab's parameters after the slot and the active
    // flag, those that have a field on the line.
    CString name;
    int position = 0;
    int k = 0;
    for (POSITION pos = m_pParamList != nullptr ? m_pParamList->GetHeadPosition() : nullptr; pos != nullptr; ++position) {
      const auto* p = static_cast<const PARAM_INFO*>(m_pParamList->GetNext(pos));
      if (position < 2 || p == nullptr) continue;
      if (p->nCtrlType != CTRL_COMBO && p->nCtrlType != CTRL_EDIT && p->nCtrlType != CTRL_EDIT_NUMBER &&
          p->nCtrlType != CTRL_EDIT_HEX)
        continue;
      if (k++ == field) {
        name = brelvano::PageTranslate(m_pParentWnd, p->strName);
        break;
      }
    }
    // Without a matching name the encoder's error is shown unchanged.
    if (!name.IsEmpty()) {
      error = brelvano::MessageWordWith(brelvano::kMsgBleValueNotWritten, {name, brelvano::NumberPart(pRecord->nSlot), error});
    }
    MessageBox(error);
    return CString();
  }
  return text;
}

// The main window handles the message at once; pLine receives the line as it was sent. Returns 0
// for empty text or a missing main window, otherwise the main window's answer.
int CBleDialog::SendRecordText(const CString& text, CString* pLine) {
  if (text.IsEmpty() || m_pParentWnd == nullptr || m_pParentWnd->GetSafeHwnd() == nullptr) return 0;
  return static_cast<int>(m_pParentWnd->SendMessage(WM_SEND_BLE_RECORD, reinterpret_cast<WPARAM>(pLine),
                                                    reinterpret_cast<LPARAM>(&text)));
}


// With a device the page's table is left as it is: only an answer of 1 queues a copy, which
// WM_BLE_RECORD later stores. Without a device the record is stored and shown at once.
void CBleDialog::SubmitRecord(const BLE_INFO& rec, const CString& text) {
  if (!g_bFileMode) {
    // A copy waits for the device's answer: the dialog's own record is the next ADD's or EDIT's.
    // Each line has its own answer, the same line sent again too: each keeps its own copy, with the
    // line it went out as.
    CString line;
    if (SendRecordText(text, &line) == 1) m_pendingRecords.Add(rec, line);
    return;
  }
  StoreRecord(rec);
  RefreshList();
}

void CBleDialog::DeleteRecord(int nItem) {
  // Column 0's text gives the slot; text that is not a number gives 0, which matches no record.
  const int slot = _wtoi(m_list.GetItemText(nItem, 0));
  for (int i = 0; i < SlotCount(); ++i) {
    if (m_pRecords[i].nSlot != slot || slot < 1) continue;
    // A copy goes out: should the device refuse, the record stays active in the page's table.
    m_deleteRecord = m_pRecords[i];
    // A record with flag 0 is not listed, so the row disappears once the record is stored.
    m_deleteRecord.bActive = 0;
    if (g_bFileMode) {
      // No device: the table is the user's, and it changes at once.
      SubmitRecord(m_deleteRecord, CString());
      return;
    }
    const WindowWatch self(this);
    const CString text = EncodeRecord(&m_deleteRecord);  // may tell the user why it is refused
    if (self.Alive()) SubmitRecord(m_deleteRecord, text);
    return;
  }
}

void CBleDialog::OnBnClickedAdd() {
  EnableWindow(FALSE);
  // In either command set the page holds the definition's slots only: a record added above them
  // would be written and never shown.
  int free = -1;
  // The first inactive slot is used; its index serves both as the record and as the combo's
  // preselected slot.
  for (int i = 0; i < SlotCount(); ++i) {
    if (m_pRecords[i].bActive == 0) {
      free = i;
      break;
    }
  }
  // No free slot and a missing dialog window give the same message; the page is re-enabled only if
  // it still exists.
  if (free < 0 || MakeDetailDialog() == nullptr || m_pDetailDlg->GetSafeHwnd() == nullptr) {
    const WindowWatch self(this);
    MessageBox(brelvano::MessageWordText(brelvano::kMsgAllSpaceInUse));
    if (self.Alive()) EnableWindow(TRUE);
    return;
  }
  m_nMode = 1;
  // The parameter list is refreshed from the settings page before the dialog reads it.
  brelvano::PageTakeListFromSettingsPage(m_pParentWnd, m_pParamList);
  m_pDetailDlg->Open(m_pParamList, &m_pRecords[free], free);
  m_pDetailDlg->ShowWindow(SW_SHOW);
  UpdateData(FALSE);
}

void CBleDialog::OnBnClickedEdit() {
  EnableWindow(FALSE);
  // The selection mark, not the first selected item, picks the row; its slot number gives the
  // record index.
  const int item = m_list.GetSelectionMark();
  if (item < 0 || item >= m_list.GetItemCount()) {
    const WindowWatch self(this);
    MessageBox(brelvano::MessageWordText(brelvano::kMsgNoSelectedItem));
    if (self.Alive()) EnableWindow(TRUE);
    return;
  }
  const int i = _wtoi(m_list.GetItemText(item, 0)) - 1;
  // An unusable row or a missing dialog window re-enables the page without a message.
  if (i < 0 || i >= SlotCount() || MakeDetailDialog() == nullptr || m_pDetailDlg->GetSafeHwnd() == nullptr) {
    EnableWindow(TRUE);
    return;
  }
  m_nMode = 2;
  brelvano::PageTakeListFromSettingsPage(m_pParentWnd, m_pParamList);
  m_pDetailDlg->Open(m_pParamList, &m_pRecords[i], i);
  m_pDetailDlg->ShowWindow(SW_SHOW);
}

void CBleDialog::OnBnClickedDelete() {
  // Only the first selected row is removed.
  POSITION pos = m_list.GetFirstSelectedItemPosition();
  if (pos == nullptr) {
    MessageBox(brelvano::MessageWordText(brelvano::kMsgNoItemsSelected));
    return;
  }
  const int item = m_list.GetNextSelectedItem(pos);
  CString question = m_language.LoadString(kTextDeleteQuestion);
  // The built-in question stands in when the language library has no text.
  if (question == L"ERROR") question = L"BLE Will Be Removed.\nContinue?";
  const WindowWatch self(this);
  if (MessageBox(question, CString(), MB_OKCANCEL) != IDOK || !self.Alive()) return;
  DeleteRecord(item);
}

LRESULT CBleDialog::OnBleRecord(WPARAM wParam, LPARAM lParam) {
  (void)wParam;
  // lParam points to the record sent back; slots outside 1..SlotCount are refused by StoreRecord,
  // and the list is rebuilt either way.
  const auto* pRecord = reinterpret_cast<const BLE_INFO*>(lParam);
  if (pRecord == nullptr) return 0;
  StoreRecord(*pRecord);
  RefreshList();
  return 0;
}
