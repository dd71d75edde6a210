// CProgressWnd: creation and layout of the popup and its controls, the bar and the title's
// percentage, modal mode towards the owner chain, the message pump with its cancel checks, and the
// remembered position.
#include "reference/control/progresswnd/progresswnd.h"

#include "platform/pumpwatch.h"
#include "platform/winapp.h"

namespace {
// Gap in pixels around and between the text line, the bar and the button, as LayoutControls
// applies it.
constexpr int kMargin = 10;
// Starting window size; the width is also the text line's width passed to LayoutControls, which
// gives a client area 410 pixels wide.
constexpr int kDefaultWidth = 390;
constexpr int kDefaultHeight = 130;
// Profile section and keys for the saved top-left corner, written by SavePosition and read by
// RestorePosition.
constexpr const wchar_t kProfileSection[] = L"Settings";
constexpr const wchar_t kProfileX[] = L"X";
constexpr const wchar_t kProfileY[] = L"Y";
// Code of the Escape key as it arrives in WM_CHAR, checked by PumpMessages.
constexpr wchar_t kEscape = 27;
}  // namespace

BEGIN_MESSAGE_MAP(CProgressWnd, CWnd)
  ON_WM_ERASEBKGND()
  ON_BN_CLICKED(CProgressWnd::IDC_PROGRESS_CANCEL, &CProgressWnd::OnCancel)
END_MESSAGE_MAP()

CProgressWnd::CProgressWnd() = default;

// The title is kept before Create so that SetProgressPos can rebuild the caption as "title [n%]";
// a null title leaves it empty.
CProgressWnd::CProgressWnd(CWnd* pParent, const wchar_t* pszTitle, BOOL bSmooth) {
  m_strTitle = pszTitle != nullptr ? CString(pszTitle) : CString();
  Create(pParent, pszTitle, bSmooth);
}

// Goes through the class's own DestroyWindow, so the position is saved and a disabled owner is
// enabled again.
CProgressWnd::~CProgressWnd() { DestroyWindow(); }

BOOL CProgressWnd::Create(CWnd* pParent, const wchar_t* pszTitle, BOOL bSmooth) {
  // A second Create on a live window fails and leaves that window unchanged.
  if (m_hWnd != nullptr) return FALSE;
  // A class of its own shows the busy cursor over the window.
  const wchar_t* className = AfxRegisterWndClass(CS_OWNDC | CS_HREDRAW | CS_VREDRAW,
                                                 LoadCursor(nullptr, IDC_APPSTARTING), GetSysColorBrush(COLOR_3DFACE));
  // The system's message font stands in the text line and on the button.
  if (m_fontMessage.GetSafeHandle() == nullptr) {
    // The message font from the nonclient metrics is tried first, then the stock GUI font; if both
    // fail the controls keep their default font. The font is made once and kept across Create
    // calls.
    NONCLIENTMETRICS metrics{};
    metrics.cbSize = sizeof(metrics);
    LOGFONT lf{};
    if (SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
      m_fontMessage.CreateFontIndirect(&metrics.lfMessageFont);
    } else if (GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf) != 0) {
      m_fontMessage.CreateFontIndirect(&lf);
    }
  }
  // Without a parent, the application's main window becomes the owner.
  if (pParent == nullptr) pParent = AfxGetMainWnd();

  // A top-level window of its own, owned by the parent: it stays usable while the owner is
  // disabled.
  const CRect rect(0, 0, kDefaultWidth, kDefaultHeight);
  // Created without a parent so it is a top-level popup; the owner is set afterwards.
  if (!CreateEx(WS_EX_DLGMODALFRAME | WS_EX_TOPMOST, className, pszTitle, WS_POPUP | WS_CAPTION, rect, nullptr, 0)) {
    return FALSE;
  }
  SetOwner(pParent);
  // Above every other window, as its extended style asks.
  SetWindowPos(wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

  // The controls start with a placeholder size; LayoutControls gives them their real rectangles.
  const CRect provisional(0, 0, 10, 10);
  const BOOL made =
      m_wndText.Create(CString(), WS_CHILD | WS_VISIBLE | SS_NOPREFIX | SS_LEFTNOWORDWRAP, provisional, this,
                       IDC_PROGRESS_TEXT) &&
      m_wndBar.Create(WS_CHILD | WS_VISIBLE | (bSmooth ? PBS_SMOOTH : 0u), provisional, this, IDC_PROGRESS_BAR) &&
      m_wndCancel.Create(m_strCancelText, WS_CHILD | WS_VISIBLE | WS_TABSTOP, provisional, this,
                         IDC_PROGRESS_CANCEL);
  // If any control fails, the popup is destroyed through CWnd directly, so the position saving and
  // owner handling of the class's own DestroyWindow do not run.
  if (!made) {
    CWnd::DestroyWindow();
    return FALSE;
  }
  if (m_fontMessage.GetSafeHandle() != nullptr) {
    m_wndCancel.SetFont(&m_fontMessage, TRUE);
    m_wndText.SetFont(&m_fontMessage, TRUE);
  }
  // Sizes the window for m_nTextLines lines before it is placed, so centring and the restored
  // corner use the final size.
  LayoutControls(m_nTextLines, kDefaultWidth);

  // Cleared so that only a successful RestorePosition in this call leads to the re-placing below.
  m_bRestored = FALSE;
  if (m_bSavePosition) {
    RestorePosition();
  } else {
    CenterWindow();
  }
  ShowProgress();
  if (m_bRestored) {
    // The saved place is the window rectangle's: placed again once shown (a frame the window got
    // on showing moved it), so the window does not creep from one showing to the next.
    CRect placed;
    GetWindowRect(&placed);
    const CPoint& want = m_restoredPlace;
    if (placed.left != want.x || placed.top != want.y) {
      SetWindowPos(nullptr, want.x, want.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
  }
  return TRUE;
}

// Measures nLines lines of the message font at width nWidth for the text line, puts Cancel under
// the text's right end and the bar to its left, then sizes the window so its client area holds
// them with kMargin all round. Does nothing without a window.
void CProgressWnd::LayoutControls(int nLines, int nWidth) {
  if (m_hWnd == nullptr) return;
  const int edgeX = GetSystemMetrics(SM_CXEDGE);
  const int edgeY = GetSystemMetrics(SM_CYEDGE);

  CRect text(kMargin, kMargin, kMargin + nWidth, kMargin);
  CSize buttonSize;
  if (CDC* pDC = GetDC()) {
    CFont* pOld = m_fontMessage.GetSafeHandle() != nullptr ? pDC->SelectObject(&m_fontMessage) : nullptr;
    CString sample = L"M";
    // nLines lines of "M" joined by newlines give the height DrawText reports for that many lines;
    // zero or one measures a single line.
    for (int i = 1; i < nLines; ++i) sample += L"\nM";
    CRect measured(0, 0, nWidth, 0);
    pDC->DrawText(sample, &measured, DT_CALCRECT | DT_NOPREFIX | DT_NOCLIP);
    text.bottom = text.top + measured.Height();
    // Two spaces widen the button beyond its caption; the edge sums below add room for its border.
    buttonSize = pDC->GetTextExtent(m_strCancelText + L"  ");
    if (pOld != nullptr) pDC->SelectObject(pOld);
    ReleaseDC(pDC);
  }
  buttonSize.cx += 4 * edgeX;
  buttonSize.cy += 3 * edgeY;

  CRect button(text.right - buttonSize.cx, text.bottom + kMargin, text.right, text.bottom + kMargin + buttonSize.cy);
  // The bar runs from the text's left edge to kMargin short of the button and is one edge thinner
  // than the button at top and bottom.
  CRect bar(text.left, button.top + edgeY, button.left - kMargin, button.bottom - edgeY);

  // The client area fits the three; the frame keeps its own size around it.
  CRect window;
  CRect client;
  GetWindowRect(&window);
  GetClientRect(&client);
  // The frame size is the window size minus the client size, so the size passed on keeps the
  // wanted client area whatever the caption and border: a 390-wide text line gives a 410-wide
  // client area.
  const int frameX = window.Width() - client.Width();
  const int frameY = window.Height() - client.Height();
  const int clientW = text.Width() + 2 * kMargin;
  // Three margins: above the text, between text and button, and below the button.
  const int clientH = text.Height() + button.Height() + 3 * kMargin;
  SetWindowPos(nullptr, 0, 0, clientW + frameX, clientH + frameY, SWP_NOMOVE | SWP_NOZORDER);

  m_wndBar.MoveWindow(&bar);
  m_wndCancel.MoveWindow(&button);
  m_wndText.MoveWindow(&text);
}

// Creates the window if needed, then disables the highest enabled window of the owner chain and
// records it so DestroyWindow can enable it again. Returns FALSE only when creation fails.
BOOL CProgressWnd::BeginModal(const wchar_t* pszTitle, BOOL bSmooth) {
  if (m_hWnd == nullptr && !Create(AfxGetMainWnd(), pszTitle, bSmooth)) return FALSE;
  // The topmost enabled window of the owner chain takes no input while the work runs.
  CWnd* pOwner = this;
  // Walks up while each next window is enabled; pOwner ends on the last enabled one before a
  // disabled window or the top.
  for (CWnd* pNext = pOwner->GetParent(); pNext != nullptr && pNext->IsWindowEnabled(); pNext = pNext->GetParent()) {
    pOwner = pNext;
  }
  if (pOwner != this) {
    m_pDisabledOwner = pOwner;
    // The handle is kept beside the pointer so DestroyWindow can check that the pointer still
    // belongs to that window.
    m_hDisabledOwner = pOwner->GetSafeHwnd();
    pOwner->EnableWindow(FALSE);
  }
  // The popup itself stays enabled so its Cancel button takes clicks.
  EnableWindow(TRUE);
  m_bModal = TRUE;
  return TRUE;
}

// ---- Range, position, text ---------------------------------------------------------------------

int CProgressWnd::PercentOf(int nPos, int nLower, int nUpper) {
  // An empty or inverted range gives 0 percent instead of a division by zero.
  if (nLower >= nUpper) return 0;
  const double span = static_cast<double>(nUpper) - static_cast<double>(nLower);
  // Worked in double, so the difference and the product by 100 cannot overflow int; adding 0.5
  // rounds. Position 25 in 0..200 gives 12.5 + 0.5, shown as 13.
  return static_cast<int>((static_cast<double>(nPos) - static_cast<double>(nLower)) * 100.0 / span + 0.5);
}

// PBM_SETRANGE32 gives the bar the full int range; the bounds are also kept for PercentOf.
void CProgressWnd::SetProgressRange(int nLower, int nUpper, int nStep) {
  if (m_hWnd == nullptr) return;
  m_wndBar.SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(nLower), static_cast<LPARAM>(nUpper));
  m_nUpper = nUpper;
  m_nLower = nLower;
  m_nStep = nStep;
  m_wndBar.SetStep(nStep);
}

// Shows the window if hidden, stores the position, rewrites the caption only when the rounded
// percent changes, and returns what the bar's SetPos returns.
int CProgressWnd::SetProgressPos(int nPos) {
  if (m_hWnd == nullptr) return m_nPos;
  ShowProgress();
  m_nPos = nPos;
  const int percent = PercentOf(nPos, m_nLower, m_nUpper);
  if (percent != m_nShownPercent) {
    m_nShownPercent = percent;
    CString title;
    title.Format(L"%s [%d%%]", m_strTitle, percent);
    SetWindowText(title);
  }
  return m_wndBar.SetPos(nPos);
}

// Offsets and steps build on the stored m_nPos, the last value given to SetProgressPos.
int CProgressWnd::OffsetProgressPos(int nOffset) {
  if (m_hWnd == nullptr) return m_nPos;
  return SetProgressPos(m_nPos + nOffset);
}

int CProgressWnd::StepProgress() {
  if (m_hWnd == nullptr) return m_nPos;
  return SetProgressPos(m_nPos + m_nStep);
}

// Without a window only the stored step changes, and its previous value is returned.
int CProgressWnd::SetProgressStep(int nStep) {
  const int previous = m_nStep;
  m_nStep = nStep;
  if (m_hWnd == nullptr) return previous;
  return m_wndBar.SetStep(nStep);
}

void CProgressWnd::SetMessageLine(const CString& text) {
  if (m_hWnd == nullptr) return;
  // Longer text is cut to its first kMaxMessageChars characters.
  m_wndText.SetWindowText(text.GetLength() > kMaxMessageChars ? text.Left(kMaxMessageChars) : text);
}

// Clears text and bar and the cancelled flag, so PumpMessages checks for cancelling again; range
// and step stay.
void CProgressWnd::ResetProgress() {
  if (m_hWnd != nullptr) {
    m_wndText.SetWindowText(CString());
    m_wndBar.SetPos(0);
  }
  m_bCancelled = FALSE;
  m_nPos = 0;
  if (m_hWnd != nullptr) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CProgressWnd::ShowProgress() {
  if (m_hWnd == nullptr || IsWindowVisible()) return;
  // SW_SHOWNA shows the window without taking activation from the active window.
  ModifyStyle(0, WS_VISIBLE);
  ShowWindow(SW_SHOWNA);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
}

void CProgressWnd::HideProgress() {
  if (m_hWnd == nullptr || !IsWindowVisible()) return;
  ShowWindow(SW_HIDE);
  ModifyStyle(WS_VISIBLE, 0);
}

// ---- Messages and cancel -----------------------------------------------------------------------

void CProgressWnd::PumpMessages(BOOL bCancelOnEscape) {
  // Once cancelled, nothing is pumped here until ResetProgress clears the flag.
  if (m_bCancelled) return;
  bool cancel = false;
  platform::PumpPendingEventsWatching([&](const MSG& msg) {
    // Messages after a detected cancel are ignored.
    if (cancel || m_bCancelled) return;
    if (bCancelOnEscape && msg.message == WM_CHAR && msg.wParam == static_cast<WPARAM>(kEscape)) {
      cancel = true;
    } else if (m_bModal && msg.message == WM_LBUTTONUP && m_wndCancel.GetSafeHwnd() != nullptr) {
      // The owner takes no input while modal: a release over Cancel is caught here as well.
      CRect button;
      m_wndCancel.GetWindowRect(&button);
      // msg.pt is in screen coordinates, like the button's window rectangle.
      if (button.PtInRect(msg.pt)) cancel = true;
    }
  });
  // Checked again because a Cancel click dispatched during the pump may already have run OnCancel.
  if (cancel && !m_bCancelled) OnCancel();
}

// Saves the place while still visible, marks the work cancelled, hides the popup and, in modal
// mode, posts WM_CLOSE; the main window is then raised.
void CProgressWnd::OnCancel() {
  if (m_bSavePosition) SavePosition();
  m_bCancelled = TRUE;
  HideProgress();
  if (m_bModal && m_hWnd != nullptr) PostMessage(WM_CLOSE);
  if (CWnd* pMain = AfxGetMainWnd()) {
    if (pMain->GetSafeHwnd() != nullptr) pMain->BringWindowToTop();
  }
}

// Fills only the clip box with the button-face colour and reports the background as erased.
BOOL CProgressWnd::OnEraseBkgnd(CDC* pDC) {
  if (pDC == nullptr) return TRUE;
  CBrush brush(GetSysColor(COLOR_BTNFACE));
  CBrush* pOld = pDC->SelectObject(&brush);
  CRect clip;
  pDC->GetClipBox(&clip);
  pDC->PatBlt(clip.left, clip.top, clip.Width(), clip.Height(), PATCOPY);
  pDC->SelectObject(pOld);
  return TRUE;
}

// Saves the position and, in modal mode, enables the recorded owner again even when there is no
// window any more; in that case returns FALSE.
BOOL CProgressWnd::DestroyWindow() {
  if (m_hWnd != nullptr && m_bSavePosition) SavePosition();
  if (m_bModal) {
    m_bModal = FALSE;
    // The owner may have gone meanwhile.
    if (m_pDisabledOwner != nullptr && m_hDisabledOwner != nullptr &&
        CWnd::FromHandle(m_hDisabledOwner) == m_pDisabledOwner) {
      m_pDisabledOwner->EnableWindow(TRUE);
    }
    m_pDisabledOwner = nullptr;
    m_hDisabledOwner = nullptr;
  }
  if (m_hWnd == nullptr) return FALSE;
  return CWnd::DestroyWindow();
}

// ---- Position ----------------------------------------------------------------------------------

void CProgressWnd::SavePosition() {
  // Stores the window rectangle's top-left corner, in screen coordinates, under the profile keys.
  CWinApp* pApp = AfxGetApp();
  if (pApp == nullptr || m_hWnd == nullptr) return;
  CRect rect;
  GetWindowRect(&rect);
  pApp->WriteProfileInt(kProfileSection, kProfileX, rect.left);
  pApp->WriteProfileInt(kProfileSection, kProfileY, rect.top);
}

void CProgressWnd::RestorePosition() {
  CWinApp* pApp = AfxGetApp();
  // -1 stands for a missing entry or no application, which the range check below sends to
  // centring.
  const int x = pApp != nullptr ? static_cast<int>(pApp->GetProfileInt(kProfileSection, kProfileX, -1)) : -1;
  const int y = pApp != nullptr ? static_cast<int>(pApp->GetProfileInt(kProfileSection, kProfileY, -1)) : -1;
  // A place off the primary screen (another monitor, or none saved) centres the window.
  if (x < 0 || x >= GetSystemMetrics(SM_CXSCREEN) || y < 0 || y >= GetSystemMetrics(SM_CYSCREEN)) {
    CenterWindow();
  } else {
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Kept for Create, which moves the window back to this corner after showing it.
    m_restoredPlace = CPoint(x, y);
    m_bRestored = TRUE;
  }
}
