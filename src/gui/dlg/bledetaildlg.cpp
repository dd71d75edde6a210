// CBleDetailDlg (see bledetaildlg.h).
#include "gui/dlg/bledetaildlg.h"

#include <algorithm>

#include "gui/dlg/bledlg.h"
#include "gui/dlg/blerecordcodec.h"
#include "gui/dlg/brelvanodlg.h"
#include "gui/dlg/messagewords.h"
#include "gui/dlg/pagehelpers.h"
#include "gui/dlg/valuecodec.h"
#include "gui/dlg/windowwatch.h"
#include "platform/controls.h"
#include "platform/modal.h"
#include "platform/trace.h"
#include "reference/control/edit/hexedit.h"
#include "reference/control/edit/numbericedit.h"

namespace {
// Resource numbers of the OK and Cancel captions in the page's language library; OnInitDialog
// keeps the dialog's own caption whenever LoadString answers "ERROR".
constexpr UINT kTextOk = 1042;
constexpr UINT kTextCancel = 1056;
// Every generated label shares this one id; the code reaches labels through pLabelWnd and
// m_controls, not by id.
constexpr UINT kLabelId = 0xFFFF;
// The value control of the parameter at list position i gets id 3001 + 2*i; i also counts null
// entries, so the third entry (i = 2) gets 3005.
constexpr int kFirstValueId = 3001;
constexpr DWORD kStyleLabel = WS_CHILD | WS_VISIBLE | SS_RIGHT;
// Styles passed to Create for the generated controls; a reserved parameter's style is masked with
// "shown" so WS_VISIBLE drops out.
constexpr DWORD kStyleCombo = 0x50A10003;
constexpr DWORD kStyleEdit = 0x50810000;
constexpr DWORD kStylePassword = 0x50810020;

// The control types whose text becomes one field of the record's joined values; CTRL_IP and
// CTRL_PASSWD get controls but ReadControls skips them.
bool IsValueType(int type) {
  return type == CTRL_COMBO || type == CTRL_EDIT || type == CTRL_EDIT_NUMBER || type == CTRL_EDIT_HEX;
}

// The choices of the record's slot and active flag, known by the definition's own name (a parameter
// made without one by its name): the shown name is translated, and the interface's language may
// give another field the same word.
enum class BleDetailRole { Value, Point, Active };
// Only a combo can be the slot or the active flag; any other type is a plain value whatever its
// name.
BleDetailRole BleDetailRoleOf(const PARAM_INFO& p) {
  if (p.nCtrlType != CTRL_COMBO) return BleDetailRole::Value;
  const CString& own = ParamOwnName(p);
  if (own == L"Point") return BleDetailRole::Point;
  if (own == L"Active") return BleDetailRole::Active;
  return BleDetailRole::Value;
}

// Item data holds the option's index into pOptions, not its position in the list, so the result is
// pOptions[index].nValue; -1 when nothing is chosen or the index is out of range, and ReadControls
// treats any negative result as no choice.
int SelectedOptionValue(CComboBox* pCombo, const PARAM_INFO& p) {
  const int sel = pCombo->GetCurSel();
  if (sel < 0) return -1;
  const int k = static_cast<int>(pCombo->GetItemData(sel));
  return p.pOptions != nullptr && k >= 0 && k < p.nOptions ? p.pOptions[k].nValue : -1;
}
}  // namespace

// The close box and both generated-button ids lead to the same two exits, each of which ends in
// Finish.
BEGIN_MESSAGE_MAP(CBleDetailDlg, CDialog)
  ON_WM_CLOSE()
  ON_WM_SHOWWINDOW()
  ON_BN_CLICKED(IDC_BLE_DETAIL_OK, &CBleDetailDlg::OnOK)
  ON_BN_CLICKED(IDC_BLE_DETAIL_CANCEL, &CBleDetailDlg::OnCancel)
END_MESSAGE_MAP()

CBleDetailDlg::CBleDetailDlg(CBleDialog* pPage) : CDialog(IDD_BLE_DETAIL, pPage), m_pPage(pPage) {}

// Only the objects still in m_controls are deleted here; the pointers kept in the parameter list
// are cleared by DestroyControls.
CBleDetailDlg::~CBleDetailDlg() {
  // The parameter list may be gone by now: only the controls themselves go.
  for (CWnd* pCtrl : m_controls) delete pCtrl;
}

BOOL CBleDetailDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // A 14-pixel Arial font shared by every generated label and value control; being a member, it
  // lasts as long as the controls that use it.
  m_font.CreateFont(14, 0, 0, 0, 100, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial");
  // Without a page the dialog keeps its resource captions.
  if (m_pPage != nullptr) {
    const CString ok = m_pPage->m_language.LoadString(kTextOk);
    const CString cancel = m_pPage->m_language.LoadString(kTextCancel);
    if (ok != L"ERROR") SetDlgItemText(IDC_BLE_DETAIL_OK, ok);
    if (cancel != L"ERROR") SetDlgItemText(IDC_BLE_DETAIL_CANCEL, cancel);
  }
  return TRUE;
}

// The close box cancels: the dialog stays for the next ADD or EDIT, and the page and the tab strip
// are given back.
void CBleDetailDlg::OnClose() { OnCancel(); }

// Locking is skipped when the page's parent is not a CBrelvanoDlg or the lock is already held, so
// repeated Open calls hold one lock, not several.
void CBleDetailDlg::EnableMainTabs(BOOL bEnable) {
  if (bEnable) {
    m_tabLock.Release();
    return;
  }
  CWnd* pMainWnd = m_pPage != nullptr ? m_pPage->GetParent() : nullptr;
  if (auto* pMain = dynamic_cast<CBrelvanoDlg*>(pMainWnd); pMain != nullptr && !m_tabLock.IsHeld())
    m_tabLock = pMain->TakeTabLock(L"BLE detail");
}

// DestroyControls runs first so the previous list's window pointers are cleared before the new
// list replaces it; with a null pRecord, m_record keeps the last values. Only slot, flag and
// values are copied; the formats are not.
void CBleDetailDlg::Open(CPtrList* pParams, const BLE_INFO* pRecord, int nPointIndex) {
  DestroyControls();
  m_pParamList = pParams;
  if (pRecord != nullptr) {
    m_record.bActive = pRecord->bActive;
    m_record.nSlot = pRecord->nSlot;
    m_record.strValues = pRecord->strValues;
  }
  m_nPointIndex = nPointIndex;
  UpdateData(FALSE);
  BuildControls();
  UpdateData(FALSE);
  EnableMainTabs(FALSE);
}

// Does nothing until the dialog window, the page and a parameter list all exist.
void CBleDetailDlg::BuildControls() {
  if (m_pParamList == nullptr || GetSafeHwnd() == nullptr || m_pPage == nullptr) return;
  const CWnd* pMain = m_pPage->GetParent();
  const bool up = brelvano::PageParentUsesUpProtocol(pMain);
  // The page sets mode 2 for EDIT and 1 for ADD; only EDIT fills controls from the stored record.
  const bool editing = m_pPage->m_nMode == 2;
  auto tr = [pMain](const CString& t) { return brelvano::PageTranslate(pMain, t); };

  // Widths: the longest name and the longest option or value text.
  int longestName = 0, longestValue = 0;
  // The first pass only measures, so every row gets the same label and value widths.
  for (POSITION pos = m_pParamList->GetHeadPosition(); pos != nullptr;) {
    const auto* p = static_cast<const PARAM_INFO*>(m_pParamList->GetNext(pos));
    if (p == nullptr) continue;
    longestName = std::max(longestName, p->strName.GetLength());
    if (p->nCtrlType == CTRL_COMBO) {
      for (int k = 0; p->pOptions != nullptr && k < p->nOptions; ++k)
        longestValue = std::max(longestValue, p->pOptions[k].strText.GetLength());
    } else if (p->nCtrlType <= CTRL_IP || p->nCtrlType == CTRL_EDIT_NUMBER || p->nCtrlType == CTRL_EDIT_HEX) {
      longestValue = std::max(longestValue, p->strValue.GetLength());
    }
  }
  // Six units per character, with floors of 100 and 120: a 20-character longest name gives L =
  // 120; a 10-character longest option gives 60, raised to V = 120.
  const int L = std::max(6 * longestName, 100);
  const int V = std::max(6 * longestValue, 120);

  // Stored fields are read in order with k, which only value-taking parameters that are neither
  // the slot nor the flag advance.
  const std::vector<CString> stored = brelvano::SplitJoinedValues(m_record.strValues, L';');
  BLE_INFO* pPageRecord = nullptr;
  // The page's own slot record, only in the numbered set and for a slot in 1..kBleSlots; its
  // formats are refreshed while an EDIT builds.
  if (up && m_record.nSlot >= 1 && m_record.nSlot <= kBleSlots) pPageRecord = &m_pPage->m_pRecords[m_record.nSlot - 1];

  m_nRowCount = 0;
  // First row spans 50..66. A combo row adds 4 to the bottom, any other row 2; the next row starts
  // one below it and is 16 high. Trace: a combo first gives bottom 70, then top 71 and bottom 87.
  int top = 50, bottom = 66;
  int i = 0, k = 0;
  for (POSITION pos = m_pParamList->GetHeadPosition(); pos != nullptr; ++i) {
    auto* p = static_cast<PARAM_INFO*>(m_pParamList->GetNext(pos));
    if (p == nullptr) continue;
    // The header is taken only from the list's first entry, and only when that entry is not null.
    if (i == 0) m_strHdr = p->strHdr;
    const bool reserved = p->bReserve != FALSE;
    const int type = p->nCtrlType;
    const CString name = tr(p->strName);
    const bool point = BleDetailRoleOf(*p) == BleDetailRole::Point;
    const bool active = BleDetailRoleOf(*p) == BleDetailRole::Active;
    if (!reserved) {
      ++m_nRowCount;
      // Reserved parameters skip this and the row step below, so their hidden control shares the
      // next row's box.
      bottom += type == CTRL_COMBO ? 4 : 2;
      auto* pLabel = new CStatic();
      // The label sits at x 100, L wide, two units below the row's box.
      if (pLabel->Create(name, kStyleLabel, CRect(100, top + 2, 100 + L, bottom + 2), this, kLabelId)) {
        pLabel->SetFont(&m_font);
        p->pLabelWnd = pLabel;
        m_controls.push_back(pLabel);
      } else {
        delete pLabel;
      }
    }
    // The value box starts 8 units right of the label and is V + 5 wide: with L = V = 120 it spans
    // 228..353.
    const CRect box(108 + L, top, 113 + L + V, bottom);
    const UINT id = static_cast<UINT>(kFirstValueId + 2 * i);
    // A reserved parameter keeps its value in the record but shows no control.
    const DWORD shown = reserved ? ~static_cast<DWORD>(WS_VISIBLE) : ~static_cast<DWORD>(0);
    // The stored value of an edited record for a value-taking parameter.
    CString value;
    const bool takesValue = IsValueType(type) && !point && !active;
    // In EDIT the numbered set cuts a decimal text to the parameter's nDecimal places before
    // showing it.
    if (takesValue && editing) {
      if (k < static_cast<int>(stored.size())) value = stored[k];
      if (pPageRecord != nullptr && k < kFieldFormats) pPageRecord->formats[k] = FIELD_FORMAT{type, p->nSize, p->nDecimal};
      if (up && (type == CTRL_EDIT || type == CTRL_EDIT_NUMBER)) value = brelvano::FormatDecimalCut(value, p->nDecimal);
    }
    // k advances whether or not the dialog is editing, so field k lines up with the order in which
    // ReadControls writes fields.
    if (takesValue) ++k;

    CWnd* pValue = nullptr;
    switch (type) {
      case CTRL_COMBO: {
        auto* pCombo = new CComboBox();
        if (!pCombo->Create(kStyleCombo & shown, box, this, id)) {
          delete pCombo;
          break;
        }
        pValue = pCombo;
        if (point) {
          // The group's maximum, or the slots the page holds without one. The numbered set refuses
          // a slot above them when the record is read back (below); the $-command set has no such
          // check, so it offers none: a record there would be written but never stored or listed.
          int count = m_pPage->m_groupInfo.nMax;
          if (count <= 0 || (!up && count > CBleDialog::SlotCount())) count = CBleDialog::SlotCount();
          count = std::min(count, kBleSlots);
          for (int n = 1; n <= count; ++n) {
            CString item;
            item.Format(L"%d", n);
            pCombo->AddString(item);
          }
          // Item n shows slot n + 1, so the index the page passes selects its slot; in EDIT the
          // slot is locked.
          pCombo->SetCurSel(m_nPointIndex);
          if (editing) pCombo->EnableWindow(FALSE);
          break;
        }
        // The translated texts run parallel to pOptions, and each item's data keeps the option
        // index so the read-back does not depend on list position.
        const std::vector<CString> shown = brelvano::ShownOptionTexts(pMain, *p);
        for (int o = 0; p->pOptions != nullptr && o < p->nOptions; ++o) {
          const int at = pCombo->AddString(shown[static_cast<size_t>(o)]);
          if (at >= 0) pCombo->SetItemData(at, static_cast<DWORD_PTR>(o));
        }
        // ADD selects the page's default option; if no item carries it, select stays -1 and the
        // combo is left empty.
        if (!editing) {
          const int option = brelvano::PageDefaultComboOption(pMain, *p);
          int select = -1;
          for (int item = 0; option >= 0 && item < pCombo->GetCount(); ++item) {
            if (static_cast<int>(pCombo->GetItemData(item)) == option) select = item;
          }
          pCombo->SetCurSel(select);
        } else if (active) {
          // The flag's value is used directly as the item index: 0 selects the first item, 1 the
          // second.
          pCombo->SetCurSel(m_record.bActive);
        } else {
          // The option whose value is the stored one (option values need not start at 0).
          long long v = -1;
          int select = -1;
          // The stored text is read as a whole number; when several options share that value, the
          // last one wins.
          if (brelvano::ScaleDecimalText(value, 0, v)) {
            for (int o = 0; p->pOptions != nullptr && o < p->nOptions; ++o) {
              if (p->pOptions[o].nValue == v) select = o;
            }
          }
          for (int item = 0; select >= 0 && item < pCombo->GetCount(); ++item) {
            if (static_cast<int>(pCombo->GetItemData(item)) == select) pCombo->SetCurSel(item);
          }
        }
        break;
      }
      case CTRL_EDIT:
      case CTRL_IP:
      // A password box shows the definition's value, not the record's; an IP box starts empty.
      case CTRL_PASSWD: {
        auto* pEdit = new CEdit();
        if (!pEdit->Create((type == CTRL_PASSWD ? kStylePassword : kStyleEdit) & shown, box, this, id)) {
          delete pEdit;
          break;
        }
        pValue = pEdit;
        if (type == CTRL_PASSWD) pEdit->SetWindowText(p->strValue);
        else if (editing && type == CTRL_EDIT) pEdit->SetWindowText(value);
        // nMax 0 or less leaves the edit's default limit.
        if (type != CTRL_PASSWD && p->nMax > 0) pEdit->LimitText(p->nMax);
        break;
      }
      case CTRL_EDIT_NUMBER:
      case CTRL_EDIT_HEX: {
        // The numeric edit is given the parameter's decimal count.
        CEdit* pEdit = type == CTRL_EDIT_NUMBER ? static_cast<CEdit*>(new CNumbericEdit(static_cast<WORD>(p->nDecimal)))
                                                : static_cast<CEdit*>(new CHexEdit());
        if (!pEdit->Create(kStyleEdit & shown, box, this, id)) {
          delete pEdit;
          break;
        }
        pValue = pEdit;
        if (editing) pEdit->SetWindowText(value);
        if (p->nMax > 0) pEdit->LimitText(p->nMax);
        break;
      }
      default:
        break;  // a label only
    }
    if (pValue != nullptr) {
      pValue->SetFont(&m_font);
      // pValueWnd links the parameter to its control for ReadControls; m_controls owns the object.
      p->pValueWnd = pValue;
      m_controls.push_back(pValue);
    }
    if (!reserved) {
      top = bottom + 1;
      bottom = top + 16;
    }
  }
  // The OK and Cancel buttons are placed after the last row.
  brelvano::ButtonsAfterRows(*this, IDC_BLE_DETAIL_OK, IDC_BLE_DETAIL_CANCEL);
}

// Works on a copy, so m_record changes only when every field is accepted. Each value is appended
// as ";" + value, so "5" and "A0" give ";5;A0"; the slot and the flag set their own fields and add
// nothing.
BOOL CBleDetailDlg::ReadControls() {
  if (m_pParamList == nullptr) return FALSE;
  BLE_INFO rec = m_record;
  rec.strValues.Empty();
  const CWnd* pMain = m_pPage != nullptr ? m_pPage->GetParent() : nullptr;
  auto tr = [pMain](const CString& t) { return brelvano::PageTranslate(pMain, t); };
  int k = 0;
  for (POSITION pos = m_pParamList->GetHeadPosition(); pos != nullptr;) {
    const auto* p = static_cast<const PARAM_INFO*>(m_pParamList->GetNext(pos));
    if (p == nullptr || p->pValueWnd == nullptr || !IsValueType(p->nCtrlType)) continue;
    const CString name = tr(p->strName);
    CString value;
    if (p->nCtrlType == CTRL_COMBO) {
      auto* pCombo = static_cast<CComboBox*>(p->pValueWnd);
      const int sel = pCombo->GetCurSel();
      const BleDetailRole role = BleDetailRoleOf(*p);
      if (role != BleDetailRole::Value) {
        if (sel < 0) {
          MessageBox(brelvano::MessageWordWith(brelvano::kMsgChooseValueFor, name));
          return FALSE;
        }
        if (role == BleDetailRole::Active) {
          rec.bActive = sel;
          continue;
        }
        // Item index 0 means slot 1.
        rec.nSlot = sel + 1;
        // The device of the numbered set holds the definition's usable slots only (a group maximum
        // above them is offered but could not be written): the user picks another.
        const int usable = std::min(g_nBleCount, kBleSlots);
        if (brelvano::PageParentUsesUpProtocol(pMain) && rec.nSlot > usable) {
          MessageBox(brelvano::MessageWordWith(brelvano::kMsgBleNoPlace, {brelvano::NumberPart(rec.nSlot), brelvano::NumberPart(usable)}));
          return FALSE;
        }
        continue;
      }
      const int optionValue = SelectedOptionValue(pCombo, *p);
      if (optionValue < 0) {
        MessageBox(brelvano::MessageWordWith(brelvano::kMsgChooseValueFor, name));
        return FALSE;
      }
      value.Format(L"%d", optionValue);
    } else {
      // Text boxes are trimmed before checking.
      value = p->pValueWnd->GetWindowText();
      value.Trim();
      if (p->nCtrlType == CTRL_EDIT_HEX) {
        // The width the record's writer and reader give the field (also without a size).
        const int width = brelvano::HexFieldWidth(p->nSize);
        if (value.GetLength() > width) {
          MessageBox(brelvano::MessageWordWith(brelvano::kMsgHexTooLong, {name, value, brelvano::NumberPart(width)}));
          return FALSE;
        }
        while (value.GetLength() < width) value += L'0';
      } else if (value.IsEmpty()) {
        // An empty number or text box is sent as "0".
        value = L"0";
      }
    }
    rec.strValues += L";" + value;
    if (k < kFieldFormats) rec.formats[k] = FIELD_FORMAT{p->nCtrlType, p->nSize, p->nDecimal};
    ++k;
  }
  m_record = rec;
  return TRUE;
}

void CBleDetailDlg::OnOK() {
  if (m_pPage == nullptr) return;
  // A message box lets other messages run, so the dialog may be destroyed during ReadControls or
  // EncodeRecord; Alive is checked before members are touched again.
  const WindowWatch self(this);
  // A value the user has to choose or mend is told in a message box; the dialog stays open.
  if (!ReadControls() || !self.Alive()) return;
  const CString text = m_pPage->EncodeRecord(&m_record);
  // A refusal was already reported by the page; the dialog stays open for the user to mend it. An
  // empty text that was not refused (file mode) still goes to SubmitRecord.
  if (!self.Alive() || m_pPage->m_bEncodeRefused) return;
  m_pPage->SubmitRecord(m_record, text);
  Finish(IDOK);
}

void CBleDetailDlg::OnCancel() { Finish(IDCANCEL); }

// The controls and the tab lock go first, then the dialog ends and the page that ADD or EDIT
// disabled is enabled again.
void CBleDetailDlg::Finish(int nResult) {
  DestroyControls();
  EndDialog(nResult);
  if (m_pPage != nullptr && m_pPage->GetSafeHwnd() != nullptr) m_pPage->EnableWindow(TRUE);
}

// Pointers in the parameter list are cleared so they do not outlive the windows; a second call
// finds an empty vector and no list, and only releases the tab lock.
void CBleDetailDlg::DestroyControls() {
  for (CWnd* pCtrl : m_controls) {
    if (pCtrl->GetSafeHwnd() != nullptr) pCtrl->DestroyWindow();
    delete pCtrl;
  }
  m_controls.clear();
  if (m_pParamList != nullptr) {
    for (POSITION pos = m_pParamList->GetHeadPosition(); pos != nullptr;) {
      auto* p = static_cast<PARAM_INFO*>(m_pParamList->GetNext(pos));
      if (p == nullptr) continue;
      p->pValueWnd = nullptr;
      p->pLabelWnd = nullptr;
    }
    m_pParamList = nullptr;
  }
  EnableMainTabs(TRUE);
}

void CBleDetailDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
  CDialog::OnShowWindow(bShow, nStatus);
  // Opened for ADD or EDIT: a keyboard user works the dialog at once.
  if (bShow) brelvano::TakeKeyboardFocus(*this);
}
