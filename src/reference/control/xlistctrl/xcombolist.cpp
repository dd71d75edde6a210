/*
 * Shows a drop-down list as a popup holding a list box and a separate vertical scroll bar, and
 * reports keys, clicks and lost focus to a notify window through registered window messages.
 * OnCreate makes the two children with the notify window's font. Activate focuses the list and, on
 * its first call only, sizes the list to whole items, sets up the scroll bar and starts a timer
 * that selects the item under the cursor. Key and scroll handling keep the scroll bar's position
 * in step, clamped to 0 through the item count.
 */
#include "reference/control/xlistctrl/xcombolist.h"

// Registered by name, so every module registering the same name gets the same message number.
const UINT WM_XCOMBOLIST_VK_RETURN = ::RegisterWindowMessage(L"WM_XCOMBOLIST_VK_RETURN");
const UINT WM_XCOMBOLIST_VK_ESCAPE = ::RegisterWindowMessage(L"WM_XCOMBOLIST_VK_ESCAPE");
const UINT WM_XCOMBOLIST_KEYDOWN = ::RegisterWindowMessage(L"WM_XCOMBOLIST_KEYDOWN");
const UINT WM_XCOMBOLIST_LBUTTONUP = ::RegisterWindowMessage(L"WM_XCOMBOLIST_LBUTTONUP");
const UINT WM_XLISTCTRL_COMBO_SELECTION = ::RegisterWindowMessage(L"WM_XLISTCTRL_COMBO_SELECTION");
const UINT WM_XLISTCTRL_CHECKBOX_CLICKED = ::RegisterWindowMessage(L"WM_XLISTCTRL_CHECKBOX_CLICKED");

namespace {
// Timer identifier and period in milliseconds for the hover selection in OnTimer.
constexpr UINT_PTR kListHoverTimer = 1;
constexpr UINT kListHoverInterval = 80;
}  // namespace

BEGIN_MESSAGE_MAP(CXComboList, CWnd)
  ON_WM_LBUTTONDOWN()
  ON_WM_KILLFOCUS()
  ON_WM_CREATE()
  ON_WM_VSCROLL()
  ON_WM_DESTROY()
  ON_WM_TIMER()
END_MESSAGE_MAP()

CXComboList::CXComboList(CWnd* pParent) : m_pNotifyWnd(pParent) {}

CXComboList::~CXComboList() = default;

void CXComboList::SendToParent(UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages are sent, not posted, and only while the notify window still exists.
  if (m_pNotifyWnd != nullptr && ::IsWindow(m_pNotifyWnd->GetSafeHwnd())) m_pNotifyWnd->SendMessage(message, wParam, lParam);
}

int CXComboList::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  const CRect empty(0, 0, 0, 0);
  // Both children start empty; Activate gives them their sizes.
  m_wndList.Create(WS_CHILD | WS_VISIBLE | LBS_NOINTEGRALHEIGHT, empty, this, 0);
  m_wndScroll.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, empty, this, 0);
  if (m_pNotifyWnd != nullptr) {
    if (CFont* font = m_pNotifyWnd->GetFont()) {
      m_wndList.SetFont(font, FALSE);
      m_wndScroll.SetFont(font, FALSE);
    }
  }
  return 0;
}

void CXComboList::SetListFont(CFont* pFont, BOOL bRedraw) {
  if (::IsWindow(m_wndList.GetSafeHwnd())) m_wndList.SetFont(pFont, bRedraw);
}

// Focus moves to the list on every call; the sizing below runs only the first time.
void CXComboList::Activate(int scrollBarWidth) {
  if (!::IsWindow(GetSafeHwnd())) return;
  m_wndList.SetFocus();
  if (!m_bFirstActivation) return;
  m_bFirstActivation = FALSE;
  CRect window;
  GetWindowRect(&window);
  // The item height divides the height: never below one pixel.
  int itemHeight = m_wndList.GetItemHeight(0);
  if (itemHeight < 1) itemHeight = 1;
  CRect list;
  GetClientRect(&list);
  list.top += 1;
  list.left += 1;
  list.right -= scrollBarWidth;
  // Rounds the height down to whole items: a window 100 high with items 16 high gives 6 items, 96
  // pixels.
  list.bottom = list.top + (window.Height() / itemHeight) * itemHeight;
  const int lines = list.Height() / itemHeight;
  CRect placed;
  GetWindowRect(&placed);
  if (CWnd* parent = GetParent()) parent->ScreenToClient(&placed);
  // The popup shrinks to the list height plus 4 pixels, in the parent's client coordinates.
  placed.bottom = placed.top + list.Height() + 4;
  MoveWindow(&placed, TRUE);
  m_wndList.MoveWindow(&list, TRUE);
  const CRect bar(list.right, list.top, list.right + scrollBarWidth, list.bottom);
  m_wndScroll.MoveWindow(&bar, TRUE);
  const int count = m_wndList.GetCount();
  int selection = m_wndList.GetCurSel();
  if (selection < 0) selection = 0;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  si.nMin = 0;
  // The range runs from 0 to the item count, and one page is the number of visible items.
  si.nMax = count < 0 ? 1 : count;
  si.nPage = static_cast<UINT>(lines);
  si.nPos = selection;
  m_wndScroll.SetScrollInfo(&si, TRUE);
  // One item above the selection stays in view when there is one.
  m_wndList.SetTopIndex(selection > 0 ? selection - 1 : 0);
  SetTimer(kListHoverTimer, kListHoverInterval);
}

// Each tick moves the selection to the item under the cursor, if the cursor is over an item other
// than the selected one.
void CXComboList::OnTimer(UINT_PTR /*nIDEvent*/) {
  if (!::IsWindow(m_wndList.GetSafeHwnd())) return;
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  CPoint point(cursor);
  m_wndList.ScreenToClient(&point);
  BOOL outside = TRUE;
  const int item = static_cast<int>(m_wndList.ItemFromPoint(point, outside));
  if (outside || item < 0 || item == m_wndList.GetCurSel()) return;
  if (item < m_wndList.GetCount()) m_wndList.SetCurSel(item);
}

// Return and Escape are reported to the notify window; movement keys report WM_XCOMBOLIST_KEYDOWN
// and set the scroll bar to the position worked out here. The message then goes to the base class
// handler.
BOOL CXComboList::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    m_wndScroll.GetScrollInfo(&si, SIF_ALL);
    int selection = m_wndList.GetCurSel();
    if (selection < 0) selection = 0;
    bool moved = false;
    int position = 0;
    const UINT key = static_cast<UINT>(pMsg->wParam);
    switch (key) {
      case VK_RETURN: SendToParent(WM_XCOMBOLIST_VK_RETURN); break;
      case VK_ESCAPE: SendToParent(WM_XCOMBOLIST_VK_ESCAPE); break;
      // Page keys move by a page less one: selection 10 with a page of 6 gives 5.
      case VK_PRIOR: position = selection - static_cast<int>(si.nPage) + 1; moved = true; break;
      case VK_NEXT: position = selection + static_cast<int>(si.nPage) - 1; moved = true; break;
      case VK_END: position = si.nMax; moved = true; break;
      case VK_HOME: position = 0; moved = true; break;
      case VK_UP: position = selection - 1; moved = true; break;
      case VK_DOWN: position = selection + 1; moved = true; break;
      default:
        // A letter key searches for an item starting with that letter after the selection; no
        // match changes nothing.
        if (key >= 'A' && key <= 'Z') {
          const int found = m_wndList.FindString(selection, CString(static_cast<wchar_t>(key)));
          if (found >= 0) {
            position = found;
            moved = true;
          }
        }
        break;
    }
    if (moved) {
      SendToParent(WM_XCOMBOLIST_KEYDOWN);
      // Clamped to 0 through nMax, the item count.
      if (position < 0) position = 0;
      if (position > si.nMax) position = si.nMax;
      m_wndScroll.SetScrollPos(position, TRUE);
    }
  } else if (pMsg->message == WM_LBUTTONUP) {
    SendToParent(WM_XCOMBOLIST_LBUTTONUP);
  }
  return CWnd::PreTranslateMessage(pMsg);
}

// The original scroll message is passed to the list so it scrolls too; the bar's own position is
// then worked out from the code and clamped.
void CXComboList::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* /*pScrollBar*/) {
  if (!::IsWindow(m_wndList.GetSafeHwnd())) return;
  const MSG* msg = GetCurrentMessage();
  m_wndList.SendMessage(WM_VSCROLL, msg ? msg->wParam : MAKEWPARAM(nSBCode, nPos), msg ? msg->lParam : 0);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  m_wndScroll.GetScrollInfo(&si, SIF_ALL);
  int position = si.nPos;
  switch (nSBCode) {
    case SB_LINEUP: position -= 1; break;
    case SB_LINEDOWN: position += 1; break;
    case SB_PAGEUP: position -= static_cast<int>(si.nPage); break;
    case SB_PAGEDOWN: position += static_cast<int>(si.nPage); break;
    case SB_TOP: position = 0; break;
    case SB_BOTTOM: position = si.nMax; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: position = static_cast<int>(nPos); break;
    // Any other code leaves the bar as it is.
    default: return;  // SB_ENDSCROLL
  }
  if (position < 0) position = 0;
  if (position > si.nMax) position = si.nMax;
  m_wndScroll.SetScrollPos(position, TRUE);
}

void CXComboList::OnKillFocus(CWnd* pNewWnd) {
  CWnd::OnKillFocus(pNewWnd);
  // The first two focus losses are ignored; from the third on, each is reported as Escape.
  if (++m_nFocusLosses > 2) SendToParent(WM_XCOMBOLIST_VK_ESCAPE);
}

void CXComboList::OnLButtonDown(UINT /*nFlags*/, CPoint /*point*/) {
  // A press inside the popup is reported as the release message, then handled by default.
  SendToParent(WM_XCOMBOLIST_LBUTTONUP);
  Default();
}

void CXComboList::OnDestroy() {
  // Stops the hover timer and destroys the list before the popup itself goes.
  KillTimer(kListHoverTimer);
  if (::IsWindow(m_wndList.GetSafeHwnd())) m_wndList.DestroyWindow();
  CWnd::OnDestroy();
}
