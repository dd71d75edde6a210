// CReportDialog, ReverseBitsAndBytes (see reportdlg.h).
#include "gui/dlg/reportdlg.h"

#include <algorithm>

#include "gui/dlg/brelvanodlg.h"
#include "gui/dlg/menudlg.h"
#include "gui/dlg/pagehelpers.h"
#include "gui/dlg/pagemessages.h"
#include "gui/dlg/settingdlg.h"
#include "platform/crt.h"
#include "platform/trace.h"

namespace {
// Auto check boxes flip their own state on a click, so OnOk only has to read GetCheck.
constexpr DWORD kStyleCheck = WS_CHILD | WS_VISIBLE | WS_BORDER | BS_AUTOCHECKBOX;
constexpr DWORD kStyleTitle = WS_CHILD | WS_VISIBLE;
// Boxes get kFirstCheckId + 2i and EMPTY slots get kEmptyCheckId + 2i. The first is always odd and
// the second always even, so the two ranges never share an id.
constexpr int kFirstCheckId = 3001;
constexpr int kEmptyCheckId = 4000;
// Rows step 19 pixels in the assignment layout and 18 pixels in the plain one.
constexpr int kItemHeight = 17;
constexpr int kLineStep = 95;
// When a plain list has more parameters than this, the layout splits into three columns.
constexpr int kOneColumnMax = 15;

// These are the types whose value window this dialog creates as a check box. ReleaseList clears
// pValueWnd only for them, and OnOk reads a check state only from them.
bool IsCheckType(int type) {
  return type == CTRL_CHECK_BOX || (type >= CTRL_ALERT_ID && type <= CTRL_L_ASSIGN);
}
}  // namespace

BEGIN_MESSAGE_MAP(CReportDialog, CDialogEx)
  ON_WM_CLOSE()
  ON_WM_VSCROLL()
  ON_WM_SIZE()
  ON_BN_CLICKED(IDC_REPORT_OK, &CReportDialog::OnOk)
  ON_MESSAGE(WM_REPORT_MAP_DATA, &CReportDialog::OnReportMapData)
END_MESSAGE_MAP()

CReportDialog::CReportDialog(const TAB_INFO* pReportTabs, CWnd* pParent)
    : CDialogEx(IDD_REPORT_MAP, pParent), m_pReportTabs(pReportTabs) {}

CReportDialog::CReportDialog(CWnd* pParent) : CDialogEx(IDD_REPORT_MAP, pParent) {}

// ReleaseList empties m_controls, so after OnClose nothing is left here to be deleted twice.
CReportDialog::~CReportDialog() {
  // The list may be gone by now: only the controls themselves go.
  for (CWnd* pCtrl : m_controls) delete pCtrl;
}

BOOL CReportDialog::OnInitDialog() {
  CDialogEx::OnInitDialog();
  LoadLanguage();
  // Every title and check box made later takes this font, so the font must exist before
  // OnReportMapData lays them out.
  m_font.CreateFont(14, 0, 0, 0, 100, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial");
  // While the dialog is open the main window starts no session and changes no page.
  EnableMainControls(FALSE);
  return TRUE;
}

// Escape goes through OnClose rather than the dialog's own cancel, so the main controls are
// enabled again and the tab lock is released. Enter is swallowed so it never reaches the dialog's
// default handling, leaving OK to the button.
BOOL CReportDialog::PreTranslateMessage(MSG* pMsg) {
  if (pMsg != nullptr && pMsg->message == WM_KEYDOWN) {
    if (pMsg->wParam == VK_ESCAPE) {
      OnClose();
      return TRUE;
    }
    if (pMsg->wParam == VK_RETURN) return TRUE;
  }
  return CDialogEx::PreTranslateMessage(pMsg);
}

void CReportDialog::EnableMainControls(BOOL bEnable) {
  // Does nothing unless the parent is the main window and that window exists.
  auto* pMain = dynamic_cast<CBrelvanoDlg*>(m_pParentWnd);
  if (pMain == nullptr || pMain->GetSafeHwnd() == nullptr) return;
  for (int id : {IDC_BTN_CONNECT, IDC_BTN_DISCONNECT, IDC_BTN_OPEN}) {
    if (CWnd* pItem = pMain->GetDlgItem(id)) pItem->EnableWindow(bEnable);
  }
  // The tab strip too, held until the dialog ends: another tab rebuilds the settings page.
  if (bEnable)
    m_tabLock.Release();
  else if (!m_tabLock.IsHeld())
    m_tabLock = pMain->TakeTabLock(L"report map");
  // The menu window is enabled and disabled together with the buttons.
  if (pMain->m_pMenuDlg != nullptr && pMain->m_pMenuDlg->GetSafeHwnd() != nullptr)
    pMain->m_pMenuDlg->EnableWindow(bEnable);
}

// Destroys and deletes only the controls this dialog created; the three title pointers refer to
// some of them and are cleared with them. Check-type parameters lose their pValueWnd, so none
// points at a deleted box. The other parameters' windows belong to the settings page and stay. The
// list itself is not owned here; it is only forgotten.
void CReportDialog::ReleaseList() {
  for (CWnd* pCtrl : m_controls) {
    if (pCtrl->GetSafeHwnd() != nullptr) pCtrl->DestroyWindow();
    delete pCtrl;
  }
  m_controls.clear();
  m_pSmallTitle = m_pMediumTitle = m_pLargeTitle = nullptr;
  if (m_pParamList != nullptr) {
    for (POSITION pos = m_pParamList->GetHeadPosition(); pos != nullptr;) {
      auto* p = static_cast<PARAM_INFO*>(m_pParamList->GetNext(pos));
      if (p != nullptr && IsCheckType(p->nCtrlType)) p->pValueWnd = nullptr;
    }
  }
  m_pParamList = nullptr;
}

void CReportDialog::OnClose() {
  // Clearing the request first makes TargetParam and ValueBox return null from here on.
  m_pRequest = nullptr;
  EnableMainControls(TRUE);
  ReleaseList();
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

PARAM_INFO* CReportDialog::TargetParam() const {
  const auto* pMain = dynamic_cast<const CBrelvanoDlg*>(m_pParentWnd);
  // pMain cannot be null past this test, because RequestStillValid fails without it.
  if (!RequestStillValid() || pMain->m_pParamLists == nullptr) return nullptr;
  // The parameter at the request's address (tab header, element) in the model it was opened for.
  const int tabs = std::min(pMain->m_nTabCount, kMaxTabs);
  for (int t = 0; t < tabs; ++t) {
    if (pMain->m_tabInfo[t].strHdr != m_pRequest->strTabHdr) continue;
    for (POSITION pos = pMain->m_pParamLists[t].GetHeadPosition(); pos != nullptr;) {
      auto* p = static_cast<PARAM_INFO*>(pMain->m_pParamLists[t].GetNext(pos));
      // A parameter matches on element id and fid, within the tab whose header the request names;
      // the first match wins.
      if (p != nullptr && p->nId == m_pRequest->nElement && p->strFid == m_pRequest->strFid) return p;
    }
  }
  return nullptr;
}

// TargetParam returns non-null only after RequestStillValid has checked pMain.
CWnd* CReportDialog::ValueBox() const {
  const auto* pMain = dynamic_cast<const CBrelvanoDlg*>(m_pParentWnd);
  PARAM_INFO* pTarget = TargetParam();
  if (pTarget == nullptr) return nullptr;
  const CSettingDialog* pPage = pMain->m_pSettingDlg;
  if (pPage == nullptr || pPage->GetSafeHwnd() == nullptr) return nullptr;
  // The parameter's own box, only while its tab is the page shown: never another parameter's
  // control that has the same id on the page shown now.
  if (pPage->m_curTab.strHdr != m_pRequest->strTabHdr || pPage->m_pParamList == nullptr ||
      pPage->m_pParamList->Find(pTarget) == nullptr)
    return nullptr;
  CWnd* pBox = pTarget->pValueWnd;
  if (pBox == nullptr || pBox->GetSafeHwnd() == nullptr) return nullptr;
  return pBox;
}

// A request whose model generation differs from the main window's belongs to a model that has
// since been replaced, so its pointers are not followed.
bool CReportDialog::RequestStillValid() const {
  const auto* pMain = dynamic_cast<const CBrelvanoDlg*>(m_pParentWnd);
  return pMain != nullptr && m_pRequest != nullptr && m_pRequest->pParam != nullptr &&
         m_pRequest->nModelGeneration == pMain->m_nModelGeneration;
}

// Reads the last hex digit first and each digit low bit first, so character k is bit k of the
// value. For example, "1A" gives "0101" for A and then "1000" for 1, which makes "01011000". A
// character that is not hex counts as 0.
CString CReportDialog::BitsFromHex(const CString& hex) {
  CString bits;
  for (int i = hex.GetLength() - 1; i >= 0; --i) {
    const wchar_t c = hex[i];
    int digit = 0;
    if (c >= L'0' && c <= L'9') digit = c - L'0';
    else if (c >= L'A' && c <= L'F') digit = c - L'A' + 10;
    else if (c >= L'a' && c <= L'f') digit = c - L'a' + 10;
    for (int b = 0; b < 4; ++b) bits += ((digit >> b) & 1) ? L'1' : L'0';
  }
  return bits;
}

void CReportDialog::SplitText(std::vector<CString>& out, const CString& text, wchar_t sep) {
  CBrelvanoDlg::SplitString(out, text, sep);
}

CString CReportDialog::PackBits(const CString& bits, int nBytes) {
  // Eight states a byte, the first of each group in bit 7; then bytes and bits reversed, which
  // gives the value most significant byte first with state m as bit m.
  const int count = (bits.GetLength() + 7) / 8;
  std::vector<unsigned char> packed(static_cast<size_t>(count), 0), value(static_cast<size_t>(count), 0);
  for (int m = 0; m < bits.GetLength(); ++m) {
    // '0' (48) leaves the bit clear, and '1' (49) sets it.
    if (bits[m] % 48 != 0) packed[static_cast<size_t>(m / 8)] |= static_cast<unsigned char>(0x80 >> (m % 8));
  }
  ReverseBitsAndBytes(packed.data(), value.data(), count);
  CString text;
  // The value keeps its low bytes: states beyond the parameter's size are dropped.
  for (int j = 0; j < nBytes; ++j) {
    // Worked example: bits "01011000" pack to 0x58, and reversing gives 0x1A. With nBytes 1 the
    // text is "1A". With nBytes 2 the missing high byte is written as "00", giving "001A".
    const int from = count - nBytes + j;
    CString b;
    b.Format(L"%02X", from >= 0 ? value[static_cast<size_t>(from)] : 0);
    text += b;
  }
  return text;
}

CButton* CReportDialog::MakeCheckBox(const CString& text, const CRect& rc, UINT nId, BOOL bChecked) {
  auto* pBox = new CButton();
  // On failure nothing is recorded, and the caller stores null as the parameter's box.
  if (!pBox->Create(text, kStyleCheck, rc, this, nId)) {
    delete pBox;
    return nullptr;
  }
  pBox->SetFont(&m_font);
  pBox->SetCheck(bChecked ? BST_CHECKED : BST_UNCHECKED);
  // Recording the box in m_controls hands its deletion to ReleaseList or the destructor.
  m_controls.push_back(pBox);
  return pBox;
}

CStatic* CReportDialog::MakeTitle(const CString& text, const CRect& rc) {
  auto* pTitle = new CStatic();
  if (!pTitle->Create(text, kStyleTitle, rc, this, 0xFFFF)) {
    delete pTitle;
    return nullptr;
  }
  pTitle->SetFont(&m_font);
  m_controls.push_back(pTitle);
  return pTitle;
}

void CReportDialog::ShowScrollBarFor(int nBottom) {
  CRect client;
  GetClientRect(&client);
  // Only ever sets the flag; OnReportMapData clears it before each layout.
  if (nBottom > client.bottom) m_bScrollNeeded = TRUE;
}

LRESULT CReportDialog::OnReportMapData(WPARAM wParam, LPARAM lParam) {
  // A second request replaces the first: its check boxes go first.
  ReleaseList();
  // Scrolls the content back to the top first, so the new controls are placed in unscrolled client
  // coordinates.
  if (m_nScrollPos != 0) {
    ScrollWindow(0, m_nScrollPos);
    m_nScrollPos = 0;
    SetScrollPos(SB_VERT, 0);
  }
  // wParam carries the request and lParam the page. With no page, the request is kept but nothing
  // is laid out.
  m_pRequest = reinterpret_cast<REPORT_MAP_REQUEST*>(wParam);
  const auto* pPage = reinterpret_cast<const PAGE_INFO*>(lParam);
  if (pPage == nullptr) {
    TRACE(L"report map: no page request\n");
    return 0;
  }
  m_tab = pPage->tab;
  m_pParamList = pPage->pParams;
  CString value;
  // The text in the parameter's shown box is taken first, then the parameter's stored value.
  if (CWnd* pBox = ValueBox()) value = pBox->GetWindowText();
  else if (const PARAM_INFO* pTarget = TargetParam()) value = pTarget->strValue;
  // A request made apart from a page: its parameter, handed over with this message.
  else if (m_pRequest != nullptr && m_pRequest->pParam != nullptr) value = m_pRequest->pParam->strValue;
  m_strBits = BitsFromHex(value);
  m_bScrollNeeded = FALSE;
  // bAssign 1 selects the three-column assignment layout; any other value selects the plain list.
  if (m_tab.bAssign == 1) LayoutAssignments();
  else LayoutPlain();
  // The scroll bar appears only when some control's bottom reached below the client area.
  ShowScrollBar(SB_VERT, m_bScrollNeeded);
  return 0;
}

void CReportDialog::LayoutAssignments() {
  auto* pMain = dynamic_cast<CBrelvanoDlg*>(m_pParentWnd);
  // The page list taken from lParam is dropped here. The assignments come from a definition tab,
  // and that tab's list is what OnOk later packs.
  m_pParamList = nullptr;
  if (pMain == nullptr) return;
  // The definition tab whose first parameter carries the report tab's id (not the appended
  // Diagnosis and Profile tabs). Without one there is nothing to show, and OK changes nothing.
  for (int t = 0; t < pMain->m_nTabCount - 2; ++t) {
    CPtrList* pList = pMain->TabParamList(t);
    if (pList == nullptr || pList->IsEmpty()) continue;
    const auto* pFirst = static_cast<const PARAM_INFO*>(pList->GetHead());
    if (pFirst != nullptr && pFirst->nTabId == m_tab.nTabId) {
      m_nMatchedTab = t;
      m_pParamList = pList;
      break;
    }
  }
  if (m_pParamList == nullptr) {
    TRACE(L"report map: no definition tab has the id %d\n", m_tab.nTabId);
    return;
  }
  const wchar_t* titles[] = {L"S_ASSIGN", L"M_ASSIGN", L"L_ASSIGN"};
  const wchar_t* prefixes[] = {L"S_", L"M_", L"L_"};
  CStatic** titleWnds[] = {&m_pSmallTitle, &m_pMediumTitle, &m_pLargeTitle};
  int columnX[3] = {150, 150, 150};
  bool started[3] = {false, false, false};
  int y = 79;
  int i = 0;
  for (POSITION pos = m_pParamList->GetHeadPosition(); pos != nullptr; ++i) {
    auto* p = static_cast<PARAM_INFO*>(m_pParamList->GetNext(pos));
    if (p == nullptr) continue;
    // Bit i of the value goes to the i-th list entry, skipped entries included, so every entry
    // keeps its position in the value.
    p->strValue = i < m_strBits.GetLength() ? CString(m_strBits[i]) : CString();
    p->pValueWnd = nullptr;
    // Columns 0, 1 and 2 are CTRL_S_ASSIGN and the two types after it; any other type gets no box.
    const int column = p->nCtrlType - CTRL_S_ASSIGN;
    if (column < 0 || column > 2) continue;
    // Trace: with only M and L entries, M starts at 150 (there is no S column) and L at 300. With
    // all three, the columns start at 150, 300 and 450. y goes back to 79 at each new column.
    if (!started[column]) {
      started[column] = true;
      // A column starts 150 pixels right of the one before it, when that one has items.
      if (column > 0) columnX[column] = started[column - 1] ? columnX[column - 1] + 150 : 150;
      *titleWnds[column] = MakeTitle(titles[column], CRect(columnX[column], 60, columnX[column] + 100, 76));
      y = 79;
    }
    // S boxes are 120 pixels wide and the others 100.
    const int width = column == 0 ? 120 : 100;
    CString caption = L"EMPTY";
    UINT id = static_cast<UINT>(kEmptyCheckId + 2 * i);
    if (p->assign.bValid == 1) {
      CString key;
      key.Format(L"%s%d", prefixes[column], p->assign.nNo);
      ASSIGN_INFO info;
      // A valid slot's caption comes from the settings page's m_mapAssign under a key such as
      // "M_3", and the entry found there replaces the slot's own assign. EMPTY slots keep the even
      // id range.
      if (pMain->m_pSettingDlg != nullptr && pMain->m_pSettingDlg->m_mapAssign.Lookup(key, info)) p->assign = info;
      caption = p->assign.strData;
      id = static_cast<UINT>(kFirstCheckId + 2 * i);
    }
    const CRect rc(columnX[column], y, columnX[column] + width, y + kItemHeight);
    p->pValueWnd = MakeCheckBox(caption, rc, id, _wtoi(p->strValue) != 0);
    ShowScrollBarFor(rc.bottom);
    y += kItemHeight + 2;
  }
}

void CReportDialog::LayoutPlain() {
  if (m_pParamList == nullptr) return;
  const CWnd* pMain = m_pParentWnd;
  const int count = static_cast<int>(m_pParamList->GetCount());
  int longest = 0;
  for (POSITION pos = m_pParamList->GetHeadPosition(); pos != nullptr;) {
    const auto* p = static_cast<const PARAM_INFO*>(m_pParamList->GetNext(pos));
    if (p != nullptr) longest = std::max(longest, brelvano::PageTranslate(pMain, p->strName).GetLength());
  }
  // Allows 7 pixels per character of the longest translated name, with a minimum of 100.
  const int width = std::max(7 * longest, 100);
  // Trace for 20 parameters: rows is 6. Entries 0 to 6 go at x 100, entries 7 to 12 at 450, and
  // entries 13 to 19 at 800. y returns to 70 at entries 7 and 13.
  const int rows = count <= kOneColumnMax ? count : (count % 2 == 0 ? count / 3 : count / 3 + 1);
  int i = 0;
  int y = 70;
  for (POSITION pos = m_pParamList->GetHeadPosition(); pos != nullptr; ++i) {
    auto* p = static_cast<PARAM_INFO*>(m_pParamList->GetNext(pos));
    if (p == nullptr) continue;
    int x = 100;
    if (count > kOneColumnMax) {
      if (i == rows + 1 || i == 2 * rows + 1) y = 70;
      x = i <= rows ? 100 : (i <= 2 * rows ? 450 : 800);
    }
    p->strValue = i < m_strBits.GetLength() ? CString(m_strBits[i]) : CString();
    p->pValueWnd = nullptr;
    p->pLabelWnd = nullptr;
    // Only these two types get a box. The others still take a row and keep pValueWnd null, so OnOk
    // keeps the bit they were read with.
    if (p->nCtrlType == CTRL_CHECK_BOX || p->nCtrlType == CTRL_ALERT_ID) {
      const CRect rc(x, y, x + width, y + kItemHeight);
      p->pValueWnd = MakeCheckBox(brelvano::PageTranslate(pMain, p->strName), rc,
                                  static_cast<UINT>(kFirstCheckId + 2 * i), _wtoi(p->strValue) != 0);
      ShowScrollBarFor(rc.bottom);
    }
    y += kItemHeight + 1;
  }
}

void CReportDialog::OnOk() {
  if (m_pParamList != nullptr) {
    // Bit i of the value is parameter i of the list: a check box gives its state, a parameter
    // without one keeps the bit it was read with.
    CString bits;
    // i counts every entry, null ones included, matching the bit index the layouts used.
    int i = 0;
    for (POSITION pos = m_pParamList->GetHeadPosition(); pos != nullptr; ++i) {
      const auto* p = static_cast<const PARAM_INFO*>(m_pParamList->GetNext(pos));
      const auto* pBox = p != nullptr && IsCheckType(p->nCtrlType) ? dynamic_cast<CButton*>(p->pValueWnd) : nullptr;
      if (pBox != nullptr && pBox->GetSafeHwnd() != nullptr)
        bits += pBox->GetCheck() == BST_CHECKED ? L'1' : L'0';
      else
        bits += i < m_strBits.GetLength() ? m_strBits[i] : L'0';
    }
    PARAM_INFO* pTarget = TargetParam();
    // The byte count is half of the target's nMax. Without a target it is 0 and PackBits gives
    // empty text, but then neither a box nor a parameter is written.
    const int bytes = pTarget != nullptr ? pTarget->nMax / 2 : 0;
    const CString value = PackBits(bits, bytes);
    // The value goes into the shown box when there is one; otherwise it is stored in the
    // parameter.
    if (CWnd* pBox = ValueBox()) {
      pBox->SetWindowText(value);
    } else if (pTarget != nullptr) {
      // Its page is not shown: the parameter keeps the value, shown (and sent) when its page is.
      pTarget->strValue = value;
    } else if (auto* pMain = dynamic_cast<CBrelvanoDlg*>(m_pParentWnd)) {
      pMain->AddLogLine(L"Report map: the parameter it was opened for is gone; nothing was changed.", TRUE);
    }
  }
  // The dialog closes whether or not anything was written.
  OnClose();
}

void CReportDialog::OnSize(UINT nType, int cx, int cy) {
  CDialogEx::OnSize(nType, cx, cy);
  // A minimized window reports a size of 0, and the scroll state is left as it was.
  if (cx == 0 || cy == 0) return;
  // Undoes the current scroll, so the content is back at the top before the position resets to 0.
  if (m_nScrollPos != 0) ScrollWindow(0, m_nScrollPos);
  // Example: cy 400 gives a range of 0 to 899 with a page of 400, so the position runs from 0 to
  // 500.
  m_nScrollMax = 2 * cy + 100;
  m_nScrollPage = cy;
  m_nScrollPos = 0;
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  info.nMin = 0;
  info.nMax = m_nScrollMax - 1;
  info.nPage = static_cast<UINT>(m_nScrollPage);
  info.nPos = 0;
  SetScrollInfo(SB_VERT, &info);
}

void CReportDialog::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  (void)pScrollBar;
  int pos = m_nScrollPos;
  switch (nSBCode) {
    case SB_LINEUP: pos -= kLineStep; break;
    case SB_LINEDOWN: pos += kLineStep; break;
    case SB_PAGEUP: pos -= m_nScrollPage; break;
    case SB_PAGEDOWN: pos += m_nScrollPage; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = static_cast<int>(nPos); break;
    default: return;
  }
  // The position is clamped to 0 .. m_nScrollMax - m_nScrollPage. ScrollWindow gets the old
  // position minus the new one, so scrolling down by 95 moves the content up by 95.
  pos = std::max(0, std::min(pos, m_nScrollMax - m_nScrollPage));
  if (pos == m_nScrollPos) return;
  ScrollWindow(0, m_nScrollPos - pos);
  m_nScrollPos = pos;
  SetScrollPos(SB_VERT, pos);
}

int ReverseBitsAndBytes(const unsigned char* pIn, unsigned char* pOut, int nCount) {
  // A refused call returns 0, and so does an nCount of 0.
  if (pIn == nullptr || pOut == nullptr || nCount < 0) {
    TRACE(L"ReverseBitsAndBytes: %d bytes refused\n", nCount);
    return 0;
  }
  // The input is copied first, so that the same buffer may be given for both.
  const std::vector<unsigned char> source(pIn, pIn + nCount);
  // Each byte j has its bits mirrored and is stored at nCount - 1 - j: {0x01, 0x03} becomes {0xC0,
  // 0x80}.
  for (int j = 0; j < nCount; ++j) {
    unsigned char in = source[static_cast<size_t>(j)];
    unsigned char out = 0;
    for (int b = 0; b < 8; ++b) {
      out = static_cast<unsigned char>((out << 1) | (in & 1));
      in = static_cast<unsigned char>(in >> 1);
    }
    pOut[nCount - 1 - j] = out;
  }
  return nCount;
}
