// Helpers of the zone and record pages (see pagehelpers.h).
#include "gui/dlg/pagehelpers.h"

#include <algorithm>
#include <map>

#include "gui/dlg/brelvanodlg.h"
#include "gui/dlg/guibase.h"
#include "gui/dlg/settingdlg.h"
#include "gui/dlg/valuecodec.h"
#include "platform/dialog.h"
#include "platform/listctrl.h"
#include "reference/control/listctrlex/listctrlex.h"
#include "platform/winmsg.h"

namespace brelvano {

namespace {
// Button texts of the language library.
constexpr UINT kTextAdd = 1035;
constexpr UINT kTextEdit = 1052;
constexpr UINT kTextDelete = 1053;
// The value column of a zone page's row that holds its first value.
constexpr int kFirstValueColumn = 2;
}  // namespace

// A parent that is not the main dialog, null included, fails the dynamic_cast and counts as not
// using the numbered-parameter command set.
bool PageParentUsesUpProtocol(const CWnd* pParent) {
  const auto* pMain = dynamic_cast<const CBrelvanoDlg*>(pParent);
  return pMain != nullptr && pMain->m_bUpProtocol;
}

int PageDefaultComboOption(const CWnd* pParent, const PARAM_INFO& p) {
  const auto* pMain = dynamic_cast<const CBrelvanoDlg*>(pParent);
  // Without a main window both the JSON flag and the protocol flag are false, so the stored value
  // is decoded in the form for that pair.
  const bool json = pMain != nullptr && pMain->m_deviceInfo.bJsonParam != 0;
  const ComboForm form = StoredComboForm(PageParentUsesUpProtocol(pParent), json);
  // A negative result means the stored value did not decode as an option in that form.
  const int option = DecodeComboChoice(p, p.strValue, form);
  if (option >= 0) return option;
  // Otherwise the value is the option's own label (letter case aside), never the word shown: the
  // interface's language may give two options one word.
  return FindOwnOption(p, p.strValue);
}

void PageTakeListFromSettingsPage(CWnd* pParent, CPtrList* pList) {
  auto* pMain = dynamic_cast<CBrelvanoDlg*>(pParent);
  // Nothing is released unless the settings page is showing this very list object; any other list,
  // or a missing settings page, leaves the page as it is.
  if (pMain == nullptr || pList == nullptr || pMain->m_pSettingDlg == nullptr) return;
  if (pMain->m_pSettingDlg->m_pParamList == pList) pMain->m_pSettingDlg->ClearPage();
}

CString PageTranslate(const CWnd* pParent, const CString& text) {
  const auto* pMain = dynamic_cast<const CBrelvanoDlg*>(pParent);
  return pMain != nullptr ? pMain->Translate(text) : text;
}

std::vector<CString> ShownOptionTexts(const CWnd* pParent, const PARAM_INFO& p) {
  std::vector<CString> shown;
  if (p.pOptions == nullptr) return shown;
  // Options are first shown in their dictionary words. The own flags below start false, so every
  // option can take part in the first clash check.
  for (int k = 0; k < p.nOptions; ++k) shown.push_back(PageTranslate(pParent, p.pOptions[k].strText));
  // An option that goes back to its own text may meet the word another option shows: that one
  // goes back too, until no option that shows a dictionary word shares it with another. The words
  // are counted, so that a choice of many options costs no more than a sort of them.
  std::vector<bool> own(shown.size(), false);
  // Each pass turns at least one option to its own text, so the loop ends within one pass per
  // option. For example, with shown words "On", "On", "Off", the first two go back to their own
  // texts; if one of those texts is "Off", the third goes back on the next pass.
  for (bool changed = true; changed;) {
    std::map<CString, int> uses;
    for (const CString& word : shown) ++uses[word];
    std::vector<size_t> shared;
    for (size_t k = 0; k < shown.size(); ++k)
      if (!own[k] && uses[shown[k]] > 1) shared.push_back(k);
    for (size_t k : shared) {
      shown[k] = OptionOwnText(p.pOptions[k]);
      own[k] = true;
    }
    changed = !shared.empty();
  }
  return shown;
}

CString ShownOptionText(const CWnd* pParent, const PARAM_INFO& p, int k) {
  // The whole list is rebuilt, clash check included, on every call.
  const std::vector<CString> shown = ShownOptionTexts(pParent, p);
  return k >= 0 && static_cast<size_t>(k) < shown.size() ? shown[static_cast<size_t>(k)] : CString();
}

std::vector<CString> SplitJoinedValues(const CString& text, wchar_t sep) {
  std::vector<CString> values;
  if (text.IsEmpty()) return values;
  // One leading separator is skipped. With '#' as sep, "#a#b" and "a#b" both give "a" and "b", and
  // "#a#" gives "a" and an empty last value.
  int start = text[0] == sep ? 1 : 0;
  for (;;) {
    const int next = text.Find(sep, start);
    if (next < 0) {
      values.push_back(text.Mid(start));
      break;
    }
    values.push_back(text.Mid(start, next - start));
    start = next + 1;
  }
  return values;
}

bool IsPageSwallowedKey(const MSG* pMsg) {
  // Only key presses count, so the key's release and other messages still reach the page.
  return pMsg != nullptr && pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE);
}

void SetPageButtonTexts(CWnd& page, GUI_Base& language, int nAddId, int nEditId, int nDeleteId) {
  // When the language library does not load, the buttons keep the texts of their resource.
  if (language.LoadLanguage() == nullptr) return;
  page.SetDlgItemText(nAddId, language.m_language.LoadString(kTextAdd));
  page.SetDlgItemText(nEditId, language.m_language.LoadString(kTextEdit));
  page.SetDlgItemText(nDeleteId, language.m_language.LoadString(kTextDelete));
}

void BuildParamColumns(CListCtrlEx& list, const CPtrList* pParams, const CWnd* pParent) {
  // A list without a window is left alone, neither emptied nor given columns.
  if (list.GetSafeHwnd() == nullptr) return;
  list.DeleteAllItems();
  list.DeleteAllColumns();
  int column = 0;
  list.InsertColumn(column++, L"No", LVCFMT_LEFT, 40);
  list.InsertColumn(column++, L"Active", LVCFMT_CENTER, 50);
  // Without a parameter list the list keeps only its "No" and "Active" columns.
  if (pParams == nullptr) return;
  POSITION pos = pParams->GetHeadPosition();
  while (pos != nullptr) {
    const auto* p = static_cast<const PARAM_INFO*>(pParams->GetNext(pos));
    // A null entry is skipped without using up a column index, so the parameter columns stay
    // contiguous after "Active".
    if (p == nullptr) continue;
    list.InsertColumn(column++, PageTranslate(pParent, p->strName), LVCFMT_CENTER, 80);
  }
}

namespace {
constexpr int kRecordButtonTop = 300;
constexpr int kRecordButtonLeft = 300;
constexpr int kRecordButtonPitch = 130;
constexpr int kRecordButtonWidth = 100;
constexpr int kRecordButtonHeight = 35;
constexpr int kRecordListLeft = 155;
constexpr int kRecordListWidth = 680;
constexpr int kRecordListRightMargin = 5;
}  // namespace

void PlaceRecordPageButtons(CWnd& page, int nPageHeight, int nAddId, int nEditId, int nDeleteId) {
  CRect rc;
  page.GetWindowRect(&rc);
  page.SetWindowPos(nullptr, 0, 0, rc.Width(), nPageHeight, SWP_NOMOVE | SWP_NOZORDER);
  const int buttons[] = {nAddId, nEditId, nDeleteId};
  for (int i = 0; i < 3; ++i) {
    if (CWnd* b = page.GetDlgItem(buttons[i]))
      b->MoveWindow(kRecordButtonLeft + kRecordButtonPitch * i, kRecordButtonTop, kRecordButtonWidth, kRecordButtonHeight);
  }
}

void PlaceRecordPageList(CWnd& page, CWnd& list, CWnd& progress) {
  CRect client;
  page.GetClientRect(&client);
  // A client 700 wide gives 700 - 155 - 5 = 540. A very wide page is capped at 680, and a page
  // narrower than 160 gives 0.
  const int width = std::max(0, std::min(kRecordListWidth, client.Width() - kRecordListLeft - kRecordListRightMargin));
  if (list.GetSafeHwnd() != nullptr) list.MoveWindow(kRecordListLeft, 170, width, 120);
  if (progress.GetSafeHwnd() != nullptr) progress.MoveWindow(kRecordListLeft, 80, width, 30);
}

void TakeKeyboardFocus(CDialog& dlg) {
  if (dlg.GetSafeHwnd() == nullptr || !dlg.IsWindowVisible()) return;
  CWnd* focus = CWnd::GetFocus();
  // Only a control inside the dialog is kept. The dialog's own window, or a focus outside it,
  // leads to the dialog's next tab stop instead.
  CWnd* keep = focus != nullptr && focus != &dlg && dlg.IsChild(focus) ? focus : nullptr;
  dlg.SetFocus();  // activates the dialog's window
  if (keep != nullptr) keep->SetFocus();
  else dlg.NextDlgCtrl();
}

void ButtonsAfterRows(CDialog& dlg, int nDefaultId, int nOtherId) {
  for (int id : {nDefaultId, nOtherId}) {
    // Each call puts the button last in the Z order, which is also the keyboard's tab order. The
    // default button goes first, so the other button ends up last of all.
    if (CWnd* button = dlg.GetDlgItem(id)) button->SetWindowPos(wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  dlg.SetDefID(static_cast<UINT>(nDefaultId));
}

void PlaceDetailButtons(CDialog& dlg, int nNeedWidth, int nLastBottom, int nFirstId, int nSecondId) {
  CRect client;
  dlg.GetClientRect(&client);
  CWnd* first = dlg.GetDlgItem(nFirstId);
  CWnd* second = dlg.GetDlgItem(nSecondId);
  if (first == nullptr || second == nullptr) return;
  CRect rf;
  CRect rs;
  first->GetWindowRect(&rf);
  second->GetWindowRect(&rs);
  const int width = std::max(client.Width(), nNeedWidth);
  // For example, a client 200 high, a button 30 high and a last row ending at 150 give max(170,
  // 158) = 170, so the client height becomes 212.
  const int buttonsTop = std::max(nLastBottom + 20, client.Height() - rf.Height() - 12);
  const int height = buttonsTop + rf.Height() + 12;
  if (width != client.Width() || height != client.Height()) {
    CRect outer;
    dlg.GetWindowRect(&outer);
    // The window is resized by the difference wanted in the client area, so the frame and caption
    // keep their size.
    dlg.SetWindowPos(nullptr, 0, 0, outer.Width() + width - client.Width(), outer.Height() + height - client.Height(),
                     SWP_NOMOVE | SWP_NOZORDER);
  }
  second->MoveWindow(width - rs.Width() - 12, buttonsTop, rs.Width(), rs.Height());
  // The second button sits 12 pixels from the right edge, and the first sits 12 pixels to its
  // left.
  first->MoveWindow(width - rs.Width() - rf.Width() - 24, buttonsTop, rf.Width(), rf.Height());
  ButtonsAfterRows(dlg, nFirstId, nSecondId);
}

void SetRowValues(CListCtrl& list, int nRow, const std::vector<CString>& values) {
  const int columns = list.GetHeaderCtrl() != nullptr ? list.GetHeaderCtrl()->GetItemCount() : 0;
  // Writing stops at whichever runs out first, the columns or the values; values[0] goes into
  // column 2.
  for (int c = kFirstValueColumn; c < columns && static_cast<size_t>(c - kFirstValueColumn) < values.size(); ++c)
    list.SetItemText(nRow, c, values[c - kFirstValueColumn]);
}

}  // namespace brelvano
