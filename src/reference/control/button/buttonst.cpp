// The bitmap button: images with transparent colours and their masks, hover tracking, the face
// drawn per state, and the optional menu, link, sounds, tooltip and check behaviour.
#include "reference/control/button/buttonst.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "platform/dialog.h"
#include "platform/reslib.h"
#include "platform/resources.h"
#include "platform/shellexec.h"
#include "platform/winapp.h"

namespace {

// True for the two sentinel values that callers pass in place of an out image to ask for a grey or
// darker copy of the in image instead of a handle of their own.
bool IsSpecialOut(INT_PTR value) { return value == CButtonST::kOutGrey || value == CButtonST::kOutDarker; }

// Follows the Windows resource-id convention: a pointer value below 0x10000 is an integer id, not
// a string, so SetButtonSound keeps it as given instead of copying it as text.
bool IsResourceName(LPCTSTR name) { return reinterpret_cast<uintptr_t>(name) < 0x10000u; }

// The pixels of a bitmap as 32-bit blue-green-red-unused quadruples.
bool ReadPixels(HBITMAP hBitmap, int width, int height, std::vector<BYTE>& bits) {
  if (hBitmap == nullptr || width <= 0 || height <= 0) return false;
  // The pixels are copied through a fresh 32-bit bitmap so that the bytes read back have one fixed
  // layout whatever the format of the source bitmap.
  CBitmap copy;
  if (!copy.CreateBitmap(width, height, 1, 32, nullptr)) return false;
  CDC source, target;
  if (!source.CreateCompatibleDC(nullptr) || !target.CreateCompatibleDC(nullptr)) return false;
  CBitmap* oldSource = source.SelectObject(CBitmap::FromHandle(hBitmap));
  CBitmap* oldTarget = target.SelectObject(&copy);
  bool ok = oldSource != nullptr && oldTarget != nullptr;
  if (ok) ok = target.BitBlt(0, 0, width, height, &source, 0, 0, SRCCOPY) != FALSE;
  if (oldSource != nullptr) source.SelectObject(oldSource);
  if (oldTarget != nullptr) target.SelectObject(oldTarget);
  if (!ok) return false;
  // Four bytes per pixel with no row padding, since every 32-bit row is already word-aligned; a 16
  // by 16 bitmap gives 1024 bytes. A short read counts as failure.
  const DWORD size = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 4u;
  bits.assign(size, 0);
  return copy.GetBitmapBits(size, bits.data()) == size;
}

// A grey or darker copy of a bitmap (a new bitmap); pixels of the skipped colour stay as they are.
HBITMAP ShadedCopy(HBITMAP hBitmap, int width, int height, bool grey, COLORREF skip, bool skipIsSet) {
  std::vector<BYTE> bits;
  if (!ReadPixels(hBitmap, width, height, bits)) return nullptr;
  // The bound i + 3 keeps a truncated final quadruple from being touched.
  for (size_t i = 0; i + 3 < bits.size(); i += 4) {
    BYTE& b = bits[i];
    BYTE& g = bits[i + 1];
    BYTE& r = bits[i + 2];
    // RGB() puts red in the low byte, so the pixel is compared in COLORREF form, and the mask
    // drops any high-byte flags of skip. Pixels of that colour stay unchanged, so a mask later
    // made from the copy with the same colour matches the original's.
    if (skipIsSet && RGB(r, g, b) == (skip & 0xFFFFFFu)) continue;
    if (grey) {
      // Weighted luminance, truncated: red 200, green 100, blue 50 gives 59.8 + 58.7 + 5.7 =
      // 124.2, so all three channels become 124.
      BYTE lum = static_cast<BYTE>(static_cast<int>(0.299 * r + 0.587 * g + 0.114 * b));
      r = g = b = lum;
    } else {
      // Each channel loses a quarter, truncated: 200 becomes 150 and 3 becomes 2.
      r = static_cast<BYTE>(static_cast<int>(r - 0.25 * r));
      g = static_cast<BYTE>(static_cast<int>(g - 0.25 * g));
      b = static_cast<BYTE>(static_cast<int>(b - 0.25 * b));
    }
  }
  CBitmap out;
  if (!out.CreateBitmap(width, height, 1, 32, bits.data())) return nullptr;
  // Detach hands the new bitmap to the caller, who must delete it.
  return static_cast<HBITMAP>(out.Detach());
}

// The monochrome mask of a bitmap (white where it shows the transparent colour); the bitmap's
// transparent pixels are turned black so that mask and bitmap combine over any background.
HBITMAP MakeMask(HBITMAP hBitmap, int width, int height, COLORREF transparent) {
  CBitmap mask;
  if (hBitmap == nullptr || width <= 0 || height <= 0 || !mask.CreateBitmap(width, height, 1, 1, nullptr)) return nullptr;
  CDC source, maskDC;
  if (!source.CreateCompatibleDC(nullptr) || !maskDC.CreateCompatibleDC(nullptr)) return nullptr;
  CBitmap* oldSource = source.SelectObject(CBitmap::FromHandle(hBitmap));
  CBitmap* oldMask = maskDC.SelectObject(&mask);
  bool ok = oldSource != nullptr && oldMask != nullptr;
  if (ok) {
    // Blitting colour to monochrome turns pixels equal to the source's background colour white and
    // all others black, which is the mask.
    source.SetBkColor(transparent);
    ok = maskDC.BitBlt(0, 0, width, height, &source, 0, 0, SRCCOPY) != FALSE;
  }
  if (ok) {
    // Blitting the mask back maps its white bits to black and its black bits to white; ANDing
    // therefore blackens exactly the transparent pixels of the caller's bitmap, in place. Anything
    // that needs the original transparent colour must read the bitmap before this runs.
    source.SetTextColor(RGB(255, 255, 255));
    source.SetBkColor(RGB(0, 0, 0));
    ok = source.BitBlt(0, 0, width, height, &maskDC, 0, 0, SRCAND) != FALSE;
  }
  if (oldSource != nullptr) source.SelectObject(oldSource);
  if (oldMask != nullptr) maskDC.SelectObject(oldMask);
  if (!ok) return nullptr;
  return static_cast<HBITMAP>(mask.Detach());
}

// A new icon with a grey or darker colour image and the same mask, owned by the caller; null when
// the icon has no colour bitmap or a step fails.
HICON ShadedIcon(HICON hIcon, bool grey) {
  ICONINFO info{};
  // GetIconInfo hands back copies of the icon's bitmaps, which are deleted on every path below.
  if (!GetIconInfo(hIcon, &info)) return nullptr;
  BITMAP bm{};
  HICON result = nullptr;
  if (info.hbmColor != nullptr && ::GetObject(info.hbmColor, sizeof(bm), &bm) != 0) {
    // Black pixels stay black.
    HBITMAP shaded = ShadedCopy(info.hbmColor, bm.bmWidth, bm.bmHeight, grey, RGB(0, 0, 0), true);
    if (shaded != nullptr) {
      // Hotspot and mask come from the original. CreateIconIndirect makes its own copies, so the
      // shaded bitmap is deleted right after.
      ICONINFO made = info;
      made.fIcon = TRUE;
      made.hbmColor = shaded;
      result = CreateIconIndirect(&made);
      ::DeleteObject(shaded);
    }
  }
  if (info.hbmColor != nullptr) ::DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr) ::DeleteObject(info.hbmMask);
  return result;
}

// Width and height are each twice the hotspot coordinate, so a hotspot at (16, 16) yields 32 by
// 32. Fails only when GetIconInfo fails.
bool IconSize(HICON hIcon, DWORD& width, DWORD& height) {
  ICONINFO info{};
  if (!GetIconInfo(hIcon, &info)) return false;
  width = info.xHotspot * 2;
  height = info.yHotspot * 2;
  if (info.hbmColor != nullptr) ::DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr) ::DeleteObject(info.hbmMask);
  return true;
}

// The resource module comes first; the executable's module is tried only when it differs and the
// first gave nothing. The caller owns a loaded bitmap.
HBITMAP LoadResourceBitmap(UINT id) {
  HINSTANCE resources = AfxGetResourceHandle();
  HBITMAP bitmap = resources != nullptr ? LoadBitmapFrom(resources, id) : nullptr;
  if (bitmap == nullptr && resources != AfxGetInstanceHandle()) bitmap = LoadBitmapFrom(AfxGetInstanceHandle(), id);
  return bitmap;
}

// Only these ids are accepted by SetHoverCursor; any other is rejected before LoadCursor is tried.
bool IsStandardCursor(UINT id) {
  switch (id) {
    case 32512: case 32513: case 32514: case 32515: case 32644: case 32645: case 32646: case 32649: return true;
    default: return false;
  }
}

}  // namespace

// The click arrives reflected from the parent's BN_CLICKED; with the _EX form, OnReflectedClick's
// return value decides whether the parent handles it too. The BM_ check messages are taken over so
// that a check-mode button keeps its own state.
BEGIN_MESSAGE_MAP(CButtonST, CButton)
  ON_CONTROL_REFLECT_EX(BN_CLICKED, &CButtonST::OnReflectedClick)
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
  ON_WM_KILLFOCUS()
  ON_WM_CANCELMODE()
  ON_WM_ACTIVATE()
  ON_WM_ENABLE()
  ON_WM_SYSCOLORCHANGE()
  ON_WM_SETCURSOR()
  ON_WM_GETDLGCODE()
  ON_WM_CTLCOLOR_REFLECT()
  ON_MESSAGE(BM_SETSTYLE, &CButtonST::OnSetStyle)
  ON_MESSAGE(BM_SETCHECK, &CButtonST::OnSetCheck)
  ON_MESSAGE(BM_GETCHECK, &CButtonST::OnGetCheck)
END_MESSAGE_MAP()

CButtonST::CButtonST() {
  m_szURL[0] = L'\0';
  // All records start empty so that FreeImages and PlayButtonSound find null handles and do
  // nothing.
  for (IconRecord& icon : m_Icons) icon = IconRecord{nullptr, 0, 0};
  for (BitmapRecord& bitmap : m_Bitmaps) bitmap = BitmapRecord{nullptr, 0, 0, nullptr, 0};
  m_MenuNotify = MenuNotify{nullptr, 0, 0};
  for (SoundRecord& sound : m_Sounds) {
    sound.szSound[0] = L'\0';
    sound.lpszSound = nullptr;
    sound.hMod = nullptr;
    sound.dwFlags = 0;
  }
  ResetStateColors(FALSE);
}

CButtonST::~CButtonST() {
  // The cursor is taken off the screen if this button's cursor is still shown; the menu was
  // detached into this object by AttachMenu, so it is destroyed here.
  ReleaseBackground();
  FreeImages();
  if (m_bCursorShown) ::SetCursor(nullptr);
  m_hCursor = nullptr;
  if (m_hMenu != nullptr) ::DestroyMenu(m_hMenu);
  m_hMenu = nullptr;
}

BOOL CButtonST::Create(const CString& caption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CButton::Create(caption, dwStyle, rect, pParentWnd, nID);
}

void CButtonST::PreSubclassWindow() {
  const DWORD style = GetStyle();
  // The low style bits are saved before the ModifyStyle below overwrites the button type.
  m_nTemplateType = static_cast<int>(style & 0x1F);
  const DWORD type = style & BS_TYPEMASK;
  // Check boxes and auto radio buttons become check-mode buttons, and radio buttons also set
  // m_bRadio so that a click always checks. m_bDefault keeps the default state, which the style no
  // longer shows after the change.
  if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE) m_nCheckMode = 1;
  if (type == BS_AUTORADIOBUTTON) {
    m_nCheckMode = 1;
    m_bRadio = TRUE;
  }
  if (type == BS_DEFPUSHBUTTON) m_bDefault = TRUE;
  CButton::PreSubclassWindow();
  // Every button becomes owner-drawn so that DrawItem paints it.
  ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW, SWP_FRAMECHANGED);
}

void CButtonST::Repaint(BOOL bRepaint) {
  // Setters may run before the window exists; then only the state changes and the first paint
  // picks it up.
  if (bRepaint && GetSafeHwnd() != nullptr) Invalidate();
}

// ---- images ----------------------------------------------------------------------------------

void CButtonST::FreeImages() {
  if (m_Icons[0].hIcon != nullptr) ::DestroyIcon(m_Icons[0].hIcon);
  // A handle shared by both states is destroyed once; masks are made per image, so both are
  // deleted.
  if (m_Icons[1].hIcon != nullptr && m_Icons[1].hIcon != m_Icons[0].hIcon) ::DestroyIcon(m_Icons[1].hIcon);
  if (m_Bitmaps[0].hBitmap != nullptr) ::DeleteObject(m_Bitmaps[0].hBitmap);
  if (m_Bitmaps[1].hBitmap != nullptr && m_Bitmaps[1].hBitmap != m_Bitmaps[0].hBitmap) ::DeleteObject(m_Bitmaps[1].hBitmap);
  if (m_Bitmaps[0].hMask != nullptr) ::DeleteObject(m_Bitmaps[0].hMask);
  if (m_Bitmaps[1].hMask != nullptr) ::DeleteObject(m_Bitmaps[1].hMask);
  // The records are cleared so that a second call, or the destructor after a failed set, frees
  // nothing twice.
  for (IconRecord& icon : m_Icons) icon = IconRecord{nullptr, 0, 0};
  for (BitmapRecord& bitmap : m_Bitmaps) bitmap = BitmapRecord{nullptr, 0, 0, nullptr, 0};
}

DWORD CButtonST::SetStateBitmaps(HBITMAP hIn, COLORREF crTransIn, HBITMAP hOut, COLORREF crTransOut) {
  // The previous images go first, and handles passed in become the button's; a call that fails
  // leaves the button with no image.
  FreeImages();
  const INT_PTR outKind = reinterpret_cast<INT_PTR>(hOut);
  if (hIn != nullptr) {
    BitmapRecord& in = m_Bitmaps[0];
    in.hBitmap = hIn;
    in.crTransparent = crTransIn;
    BITMAP bm{};
    if (::GetObject(hIn, sizeof(bm), &bm) == 0) {
      FreeImages();
      return kNoResource;
    }
    in.dwWidth = static_cast<DWORD>(bm.bmWidth);
    in.dwHeight = static_cast<DWORD>(bm.bmHeight);
    if (GetSafeHwnd() != nullptr) {
      // The button takes the in bitmap's size at once when its window exists.
      SetWindowPos(nullptr, 0, 0, bm.bmWidth, bm.bmHeight, SWP_NOMOVE | SWP_NOZORDER);
    }
    // The shaded copy must be made before MakeMask below blackens the transparent pixels of hIn;
    // made afterwards, the copy would no longer hold the transparent colour and its own mask would
    // mark no pixel transparent.
    if (IsSpecialOut(outKind)) {
      hOut = ShadedCopy(hIn, bm.bmWidth, bm.bmHeight, outKind == kOutGrey, crTransIn, true);
      crTransOut = crTransIn;
      if (hOut == nullptr) {
        FreeImages();
        return kNoMask;
      }
    }
    in.hMask = MakeMask(hIn, bm.bmWidth, bm.bmHeight, crTransIn);
    if (in.hMask == nullptr) {
      // Only a shaded copy made above is deleted directly, as it is in no record yet; FreeImages
      // then deletes hIn.
      if (hOut != nullptr && IsSpecialOut(outKind)) ::DeleteObject(hOut);
      FreeImages();
      return kNoMask;
    }
  } else if (IsSpecialOut(outKind)) {
    // With no in bitmap there is nothing to shade, so the sentinel is dropped.
    hOut = nullptr;
  }
  // The same bitmap twice is one image in every state.
  if (hOut == hIn) hOut = nullptr;
  // The out bitmap gets its own mask from its own transparent colour; its size is used only for
  // drawing, while placement uses the in bitmap's size.
  if (hOut != nullptr) {
    BitmapRecord& out = m_Bitmaps[1];
    out.hBitmap = hOut;
    out.crTransparent = crTransOut;
    BITMAP bm{};
    if (::GetObject(hOut, sizeof(bm), &bm) == 0) {
      FreeImages();
      return kNoResource;
    }
    out.dwWidth = static_cast<DWORD>(bm.bmWidth);
    out.dwHeight = static_cast<DWORD>(bm.bmHeight);
    out.hMask = MakeMask(hOut, bm.bmWidth, bm.bmHeight, crTransOut);
    if (out.hMask == nullptr) {
      FreeImages();
      return kNoMask;
    }
  }
  Repaint(TRUE);
  return kDone;
}

// Id 0 means no image for that state. If the out bitmap fails to load, the in bitmap already
// loaded is deleted, since it never reached SetStateBitmaps.
DWORD CButtonST::LoadStateBitmaps(UINT nIn, COLORREF crTransIn, UINT nOut, COLORREF crTransOut) {
  HBITMAP in = nIn != 0 ? LoadResourceBitmap(nIn) : nullptr;
  if (nIn != 0 && in == nullptr) return kNoResource;
  HBITMAP out = nullptr;
  // The id passes through int first, so a value that is negative as an int keeps its sign when
  // widened and the sentinel test can match it; a sentinel goes through OutBitmap instead of being
  // loaded.
  const INT_PTR special = static_cast<INT_PTR>(static_cast<int>(nOut));
  if (IsSpecialOut(special)) {
    out = OutBitmap(special);
  } else if (nOut != 0) {
    out = LoadResourceBitmap(nOut);
    if (out == nullptr) {
      if (in != nullptr) ::DeleteObject(in);
      return kNoResource;
    }
  }
  return SetStateBitmaps(in, crTransIn, out, crTransOut);
}

// Same ownership and failure rules as SetStateBitmaps; icons carry their own masks, and a sentinel
// out value is built with ShadedIcon.
DWORD CButtonST::SetStateIcons(HICON hIn, HICON hOut) {
  FreeImages();
  const INT_PTR outKind = reinterpret_cast<INT_PTR>(hOut);
  if (hIn != nullptr) {
    IconRecord& in = m_Icons[0];
    in.hIcon = hIn;
    if (!IconSize(hIn, in.dwWidth, in.dwHeight)) {
      FreeImages();
      return kNoResource;
    }
    if (IsSpecialOut(outKind)) {
      hOut = ShadedIcon(hIn, outKind == kOutGrey);
      if (hOut == nullptr) {
        FreeImages();
        return kNoResource;
      }
    }
  } else if (IsSpecialOut(outKind)) {
    hOut = nullptr;
  }
  // An out icon equal to the in icon is ignored, so ImageIndex falls back to index 0.
  if (hOut != nullptr && hOut != hIn) {
    IconRecord& out = m_Icons[1];
    out.hIcon = hOut;
    if (!IconSize(hOut, out.dwWidth, out.dwHeight)) {
      FreeImages();
      return kNoResource;
    }
  }
  Repaint(TRUE);
  return kDone;
}

DWORD CButtonST::LoadStateIcons(UINT nIn, int cxIn, int cyIn, UINT nOut, int cxOut, int cyOut) {
  HICON in = nIn != 0 ? platform::LoadIconResource(nIn, cxIn, cyIn) : nullptr;
  if (nIn != 0 && in == nullptr) return kNoResource;
  HICON out = nullptr;
  const INT_PTR special = static_cast<INT_PTR>(static_cast<int>(nOut));
  if (IsSpecialOut(special)) {
    out = OutIcon(special);
  } else if (nOut != 0) {
    out = platform::LoadIconResource(nOut, cxOut, cyOut);
    if (out == nullptr) {
      if (in != nullptr) ::DestroyIcon(in);
      return kNoResource;
    }
  }
  return SetStateIcons(in, out);
}

DWORD CButtonST::LoadStateIcons(UINT nIn, UINT nOut) { return LoadStateIcons(nIn, 0, 0, nOut, 0, 0); }

// The icon's size wins over the bitmap's; the image margin is reset in every case, so
// PrepareImageRect then places the image flush with the item edges.
DWORD CButtonST::FitToImage() {
  DWORD width = 0, height = 0;
  if (m_Icons[0].hIcon != nullptr) {
    width = m_Icons[0].dwWidth;
    height = m_Icons[0].dwHeight;
  } else if (m_Bitmaps[0].hBitmap != nullptr) {
    width = m_Bitmaps[0].dwWidth;
    height = m_Bitmaps[0].dwHeight;
  }
  if (GetSafeHwnd() != nullptr && width > 0 && height > 0) {
    SetWindowPos(nullptr, -1, -1, static_cast<int>(width), static_cast<int>(height),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
  }
  m_ptImageMargin = CPoint(0, 0);
  return kDone;
}

// ---- look and behaviour ------------------------------------------------------------------------

DWORD CButtonST::SetFlatLook(BOOL bFlat, BOOL bRepaint) {
  // Flat buttons draw no raised border and show their hover highlight and hover sound only while
  // the mouse is over them.
  m_bFlat = bFlat ? TRUE : FALSE;
  Repaint(bRepaint);
  return kDone;
}

DWORD CButtonST::SetImageAlignment(BYTE byAlign, BOOL bRepaint) {
  // Values up to kImageOverlap are accepted; one with no case of its own in PrepareImageRect
  // leaves the image at the item's top-left corner.
  if (byAlign > kImageOverlap) return kBadAlignment;
  m_byAlign = byAlign;
  Repaint(bRepaint);
  return kDone;
}

DWORD CButtonST::SetPressedShift(BYTE byStyle, BOOL bRepaint) {
  // While pressed, the image (and, outside check mode, the caption) moves one pixel right and
  // down, or two pixels down.
  switch (byStyle) {
    case kPressedDiagonal: m_ptPressedShift = CPoint(1, 1); break;
    case kPressedDown: m_ptPressedShift = CPoint(0, 2); break;
    default: return kBadPressedStyle;
  }
  Repaint(bRepaint);
  return kDone;
}

DWORD CButtonST::SetFlatBorder(BOOL bEnable, BOOL bRepaint) {
  m_bFlatBorder = bEnable ? TRUE : FALSE;
  Repaint(bRepaint);
  return kDone;
}

DWORD CButtonST::SetFlatFocusRect(BOOL bEnable, BOOL bRepaint) {
  m_bFlatFocus = bEnable ? TRUE : FALSE;
  Repaint(bRepaint);
  return kDone;
}

DWORD CButtonST::SetTrackAlways(BOOL bAlways) {
  // With this on, the hover highlight shows even when no window has the focus; see OnMouseMove.
  m_bTrackAlways = bAlways ? TRUE : FALSE;
  return kDone;
}

DWORD CButtonST::SetLineGap(int nGap) {
  m_nLineGap = nGap;
  return kDone;
}

DWORD CButtonST::SetCheckMode(int nMode) {
  // Nonzero makes the button keep its own checked state through OnSetCheck, OnGetCheck and
  // OnReflectedClick; zero hands the check messages back to the default handling.
  m_nCheckMode = nMode;
  return kDone;
}

DWORD CButtonST::SetCheckState(int nCheck, BOOL bRepaint) {
  if (m_nCheckMode != 0) {
    // Ignored outside check mode; any nonzero value is stored as 1.
    m_nCheck = nCheck != 0 ? 1 : 0;
    Repaint(bRepaint);
  }
  return kDone;
}

// ---- colours ---------------------------------------------------------------------------------

DWORD CButtonST::SetStateColor(BYTE bySlot, COLORREF crColor, BOOL bRepaint) {
  if (bySlot >= kColorSlots) return kBadColorSlot;
  m_crColors[bySlot] = crColor;
  Repaint(bRepaint);
  return kDone;
}

DWORD CButtonST::GetStateColor(BYTE bySlot, COLORREF* crpColor) const {
  if (bySlot >= kColorSlots) return kBadColorSlot;
  if (crpColor == nullptr) return kBadParameter;
  *crpColor = m_crColors[bySlot];
  return kDone;
}

DWORD CButtonST::SetAllStateColors(COLORREF crColor, BOOL bRepaint) {
  for (COLORREF& slot : m_crColors) slot = crColor;
  Repaint(bRepaint);
  return kDone;
}

DWORD CButtonST::ResetStateColors(BOOL bRepaint) {
  // Only these six slots are reset, from the current system colours; OnSysColorChange calls this,
  // so custom colours do not survive a system colour change.
  m_crColors[kBackInside] = m_crColors[kBackIdle] = m_crColors[kBackFocus] = ::GetSysColor(COLOR_BTNFACE);
  m_crColors[kTextInside] = m_crColors[kTextIdle] = m_crColors[kTextFocus] = ::GetSysColor(COLOR_BTNTEXT);
  Repaint(bRepaint);
  return kDone;
}

DWORD CButtonST::ShadeStateColor(BYTE bySlot, short shShade, BOOL bRepaint) {
  if (bySlot >= kColorSlots) return kBadColorSlot;
  if (shShade < -255 || shShade > 255) return kBadParameter;
  const COLORREF colour = m_crColors[bySlot];
  const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  int amount = shShade;
  // One amount is added to all channels, clamped so none leaves 0..255: (200, 100, 50) shaded by
  // +80 is limited to +55 and gives (255, 155, 105); by -80 it is limited to -50 and gives (150,
  // 50, 0).
  if (amount > 0) amount = std::min(amount, 255 - std::max({r, g, b}));
  else amount = std::max(amount, -std::min({r, g, b}));
  m_crColors[bySlot] = RGB(r + amount, g + amount, b + amount);
  Repaint(bRepaint);
  return kDone;
}

// ---- cursor, tooltip, link, menu, sounds ------------------------------------------------------

DWORD CButtonST::SetHoverCursor(UINT nCursorId, BOOL bRepaint) {
  // A hover cursor still on screen is taken down first, so a replaced handle is never left
  // displayed.
  if (m_bCursorShown) {
    ::SetCursor(nullptr);
    m_bCursorShown = FALSE;
  }
  m_hCursor = nullptr;
  if (nCursorId == 0) {
    Repaint(bRepaint);
    return kDone;
  }
  if (!IsStandardCursor(nCursorId)) return kNoResource;
  // Loaded from the system by integer id, with no module of the program.
  m_hCursor = ::LoadCursor(nullptr, reinterpret_cast<const wchar_t*>(static_cast<uintptr_t>(nCursorId)));
  if (m_hCursor == nullptr) return kNoResource;
  Repaint(bRepaint);
  return kDone;
}

void CButtonST::InitToolTip() {
  // The tooltip is created once, lazily, after the window exists; its style is read only here, so
  // UseBalloonTip must come before the first call, which PreTranslateMessage makes on the first
  // message.
  if (m_ToolTip.GetSafeHwnd() != nullptr || GetSafeHwnd() == nullptr) return;
  if (!m_ToolTip.Create(this, m_dwToolTipStyle)) return;
  // The tip starts inactive until SetTipText or ActivateTip turns it on.
  m_ToolTip.Activate(FALSE);
  m_ToolTip.SetMaxTipWidth(400);
}

void CButtonST::SetTipText(LPCTSTR lpszText, BOOL bActivate) {
  // Null or empty text leaves the current tip as it is, so it cannot clear it.
  if (lpszText == nullptr || *lpszText == L'\0') return;
  InitToolTip();
  if (m_ToolTip.GetSafeHwnd() == nullptr) return;
  CString text(lpszText);
  // One tool with id 1 covers the client rectangle as it is now; later calls only change its text,
  // so the area does not follow a resize.
  if (m_ToolTip.GetToolCount() == 0) {
    CRect rc;
    GetClientRect(&rc);
    m_ToolTip.AddTool(this, text, &rc, 1);
  }
  m_ToolTip.UpdateTipText(text, this, 1);
  m_ToolTip.Activate(bActivate);
}

void CButtonST::SetTipText(UINT nTextId, BOOL bActivate) {
  CString text;
  HINSTANCE resources = AfxGetResourceHandle();
  if (resources == nullptr || LoadString(resources, nTextId, text, 0) == 0) LoadString(AfxGetInstanceHandle(), nTextId, text, 0);
  if (text.IsEmpty()) return;
  // The copy keeps the text alive through the call to the string overload.
  std::wstring copy = text.ToWString();
  SetTipText(copy.c_str(), bActivate);
}

void CButtonST::ActivateTip(BOOL bActivate) {
  // Before any tip text there is no tool, and the call does nothing.
  if (m_ToolTip.GetSafeHwnd() != nullptr && m_ToolTip.GetToolCount() > 0) m_ToolTip.Activate(bActivate);
}

void CButtonST::UseBalloonTip() { m_dwToolTipStyle |= TTS_BALLOON; }

DWORD CButtonST::SetLink(LPCTSTR lpszURL) {
  if (lpszURL == nullptr) {
    m_szURL[0] = L'\0';
  } else {
    // At most MAX_PATH - 1 characters are kept and the text is always terminated; a longer address
    // is cut short.
    std::wcsncpy(m_szURL, lpszURL, MAX_PATH - 1);
    m_szURL[MAX_PATH - 1] = L'\0';
  }
  return kDone;
}

DWORD CButtonST::AttachMenu(UINT nMenuId, HWND hParentWnd, BOOL bRepaint) {
  // The old menu goes even when the new one fails to load, so a failed call leaves the button
  // without a menu.
  if (m_hMenu != nullptr) ::DestroyMenu(m_hMenu);
  m_hMenu = nullptr;
  m_hMenuOwner = nullptr;
  if (nMenuId != 0) {
    CMenu menu;
    if (!menu.LoadMenu(nMenuId)) {
      Repaint(bRepaint);
      return kNoResource;
    }
    // The button owns the detached menu; a click shows its first submenu and sends chosen commands
    // to hParentWnd.
    m_hMenu = menu.Detach();
    m_hMenuOwner = hParentWnd;
  }
  Repaint(bRepaint);
  return kDone;
}

DWORD CButtonST::SetMenuNotify(HWND hWnd, UINT nMessage, LPARAM lParam) {
  m_MenuNotify = MenuNotify{hWnd, nMessage, lParam};
  return kDone;
}

DWORD CButtonST::SetButtonSound(LPCTSTR lpszSound, HMODULE hMod, BOOL bPlayOnClick, BOOL bPlayAsync) {
  // Slot 1 plays on click, slot 0 when the mouse enters a flat button; the slot is cleared first,
  // so a null sound removes it.
  SoundRecord& sound = m_Sounds[bPlayOnClick ? 1 : 0];
  sound.szSound[0] = L'\0';
  sound.lpszSound = nullptr;
  sound.hMod = nullptr;
  sound.dwFlags = 0;
  if (lpszSound == nullptr) return kDone;
  // With a module, an integer id is kept as it is; every other name is copied, so the caller's
  // string need not outlive the call.
  if (hMod != nullptr && IsResourceName(lpszSound)) {
    sound.lpszSound = lpszSound;
  } else {
    std::wcsncpy(sound.szSound, lpszSound, MAX_PATH - 1);
    sound.szSound[MAX_PATH - 1] = L'\0';
    sound.lpszSound = sound.szSound;
  }
  sound.hMod = hMod;
  sound.dwFlags = (hMod != nullptr ? SND_RESOURCE : SND_FILENAME) | SND_NODEFAULT | SND_NOWAIT;
  if (bPlayAsync) sound.dwFlags |= SND_ASYNC;
  return kDone;
}

void CButtonST::PlayButtonSound(int index) {
  const SoundRecord& sound = m_Sounds[index];
  if (sound.lpszSound != nullptr) ::PlaySound(sound.lpszSound, sound.hMod, sound.dwFlags);
}

// ---- transparent drawing -----------------------------------------------------------------------

void CButtonST::ReleaseBackground() {
  // A non-null m_pbmpOldBk marks a captured background; its bitmap is put back before the bitmap
  // and DC are deleted.
  if (m_pbmpOldBk != nullptr) {
    m_dcBk.SelectObject(m_pbmpOldBk);
    m_pbmpOldBk = nullptr;
  }
  m_bmpBk.DeleteObject();
  m_dcBk.DeleteDC();
}

// Copies the part of pSource under the button into m_bmpBk, kept until ReleaseBackground. The
// window rectangle in the parent's client coordinates gives the offset, so pSource must use those
// coordinates.
void CButtonST::CaptureBackground(CDC* pSource) {
  ReleaseBackground();
  CWnd* parent = GetParent();
  if (pSource == nullptr || parent == nullptr) return;
  CRect client;
  GetClientRect(&client);
  CRect place;
  GetWindowRect(&place);
  parent->ScreenToClient(&place);
  if (!m_dcBk.CreateCompatibleDC(pSource)) return;
  if (!m_bmpBk.CreateCompatibleBitmap(pSource, client.Width(), client.Height())) {
    // On failure m_pbmpOldBk stays null, so the next paint tries again.
    m_dcBk.DeleteDC();
    return;
  }
  m_pbmpOldBk = m_dcBk.SelectObject(&m_bmpBk);
  m_dcBk.BitBlt(0, 0, client.Width(), client.Height(), pSource, place.left, place.top, SRCCOPY);
}

void CButtonST::PaintParentBackground(CDC* pDC) {
  CWnd* parent = GetParent();
  // The parent's client area is captured lazily on the first paint and reused on every later one.
  if (m_pbmpOldBk == nullptr && parent != nullptr) {
    CClientDC parentDC(parent);
    CaptureBackground(&parentDC);
  }
  if (m_pbmpOldBk == nullptr) return;
  CRect client;
  GetClientRect(&client);
  pDC->BitBlt(0, 0, client.Width(), client.Height(), &m_dcBk, 0, 0, SRCCOPY);
}

DWORD CButtonST::EnableTransparentDrawing(BOOL bRepaint) {
  m_bTransparent = TRUE;
  // Any earlier capture is dropped so the next paint takes a fresh one.
  ReleaseBackground();
  Repaint(bRepaint);
  return kDone;
}

DWORD CButtonST::SetParentBackground(CDC* pDC) {
  // Only in transparent mode; the given DC replaces any cached capture.
  if (!m_bTransparent || pDC == nullptr) return kBadParameter;
  CaptureBackground(pDC);
  return kDone;
}

// ---- messages --------------------------------------------------------------------------------

BOOL CButtonST::PreTranslateMessage(MSG* pMsg) {
  if (pMsg != nullptr && pMsg->hwnd == m_hWnd) {
    // Only the button's own messages reach the tooltip.
    InitToolTip();
    m_ToolTip.RelayEvent(pMsg);
    // A double click counts as a second click.
    if (pMsg->message == WM_LBUTTONDBLCLK) pMsg->message = WM_LBUTTONDOWN;
  }
  return CButton::PreTranslateMessage(pMsg);
}

UINT CButtonST::OnGetDlgCode() {
  UINT code = static_cast<UINT>(Default());
  // The push-button flag follows m_bDefault, so the dialog manager still sees the default state
  // although the real style is owner-draw.
  return code | (m_bDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

LRESULT CButtonST::OnSetStyle(WPARAM wParam, LPARAM lParam) {
  const UINT type = static_cast<UINT>(wParam) & BS_TYPEMASK;
  // Other types leave m_bDefault alone; the type bits are then replaced by BS_OWNERDRAW so the
  // control stays owner-drawn whatever style is set.
  if (type == BS_DEFPUSHBUTTON) m_bDefault = TRUE;
  else if (type == BS_PUSHBUTTON) m_bDefault = FALSE;
  WPARAM style = (wParam & ~static_cast<WPARAM>(BS_TYPEMASK)) | BS_OWNERDRAW;
  return CButton::DefWindowProc(BM_SETSTYLE, style, lParam);
}

LRESULT CButtonST::OnSetCheck(WPARAM wParam, LPARAM lParam) {
  if (m_nCheckMode == 0) return CButton::DefWindowProc(BM_SETCHECK, wParam, lParam);
  // Checked and indeterminate both count as checked; any other value as unchecked.
  SetCheckState(wParam == BST_CHECKED || wParam == BST_INDETERMINATE ? 1 : 0);
  return 0;
}

LRESULT CButtonST::OnGetCheck(WPARAM wParam, LPARAM lParam) {
  if (m_nCheckMode == 0) return CButton::DefWindowProc(BM_GETCHECK, wParam, lParam);
  return m_nCheck;
}

BOOL CButtonST::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  (void)pWnd;
  (void)nHitTest;
  (void)message;
  // Returning TRUE keeps the default cursor from replacing this one; leave tracking is asked for
  // on the first show so OnMouseLeave can take it down.
  if (m_hCursor != nullptr) {
    ::SetCursor(m_hCursor);
    if (!m_bCursorShown) {
      m_bCursorShown = TRUE;
      TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
      ::TrackMouseEvent(&tme);
    }
    return TRUE;
  }
  return static_cast<BOOL>(Default());
}

HBRUSH CButtonST::CtlColor(CDC* pDC, UINT nCtlColor) {
  (void)pDC;
  (void)nCtlColor;
  // A null brush keeps the reflected colour message from filling the face that DrawItem paints
  // itself.
  return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

void CButtonST::OnSysColorChange() {
  Default();
  ReleaseBackground();
  ResetStateColors(TRUE);
}

void CButtonST::CancelHover() {
  // Only flat buttons show hover, so only they need a repaint when it ends.
  if (m_bFlat && m_bMouseOver) {
    m_bMouseOver = FALSE;
    Invalidate();
  }
}

void CButtonST::OnMouseMove(UINT nFlags, CPoint point) {
  Default();
  // A drag that started elsewhere does not light the button; once lit, it stays tracked while the
  // button is held.
  if ((nFlags & MK_LBUTTON) && !m_bMouseOver) return;
  if (!m_bFlat) return;
  CPoint screen = point;
  ClientToScreen(&screen);
  // The window under the pointer is checked so that a window covering the button does not count as
  // hovering over it.
  CWnd* under = ::WindowFromPoint(screen);
  const bool active = m_bTrackAlways || CWnd::GetFocus() != nullptr;
  if (under != nullptr && under->m_hWnd == m_hWnd && active) {
    if (!m_bMouseOver) {
      m_bMouseOver = TRUE;
      Invalidate();
      PlayButtonSound(0);
      // Leave tracking is asked for once per entry; OnMouseLeave then ends the hover.
      TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
      ::TrackMouseEvent(&tme);
    }
  } else {
    CancelHover();
  }
}

void CButtonST::OnMouseLeave() {
  Default();
  if (m_bCursorShown) {
    // The cursor of the button is the application's until it is taken back.
    ::SetCursor(nullptr);
    m_bCursorShown = FALSE;
  }
  CancelHover();
}

void CButtonST::OnKillFocus(CWnd* pNewWnd) {
  (void)pNewWnd;
  Default();
  CancelHover();
}

void CButtonST::OnCancelMode() {
  Default();
  CancelHover();
}

void CButtonST::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  (void)pWndOther;
  (void)bMinimized;
  Default();
  // Focus loss, cancel mode and deactivation end the hover highlight as a leave does.
  if (nState == WA_INACTIVE) CancelHover();
}

void CButtonST::OnEnable(BOOL bEnable) {
  Default();
  if (bEnable) return;
  CWnd* parent = GetParent();
  // A disabled control must not keep the focus: in a dialog it moves to the next control,
  // otherwise to the parent.
  if (parent != nullptr && CWnd::GetFocus() == this) {
    if (auto* dialog = dynamic_cast<CDialog*>(parent)) dialog->NextDlgCtrl();
    else parent->SetFocus();
  }
  CancelHover();
}

BOOL CButtonST::OnReflectedClick() {
  // SetFocus and the calls below can run code that destroys the button; each check after them
  // compares the kept handle's object with this one and stops if it changed.
  const HWND self = m_hWnd;
  SetFocus();
  if (CWnd::FromHandle(self) != this) return FALSE;
  PlayButtonSound(1);
  // Check mode wins over the menu and the menu over the link; one of them runs per click.
  if (m_nCheckMode != 0) {
    // A radio button always becomes checked; a check box toggles between 0 and 1.
    m_nCheck = m_bRadio ? 1 : (m_nCheck != 0 ? 0 : 1);
    Invalidate();
  } else if (m_hMenu != nullptr) {
    CMenu* menu = CMenu::FromHandle(m_hMenu);
    CMenu* popup = menu != nullptr ? menu->GetSubMenu(0) : nullptr;
    if (popup != nullptr) {
      // m_bMenuShown keeps the button drawn pressed while the popup is up.
      m_bMenuShown = TRUE;
      Invalidate();
      if (m_MenuNotify.hWnd != nullptr) {
        ::SendMessage(m_MenuNotify.hWnd, m_MenuNotify.nMessage, reinterpret_cast<WPARAM>(popup->m_hMenu),
                      m_MenuNotify.lParam);
        if (CWnd::FromHandle(self) != this) return FALSE;
      }
      CRect rc;
      GetWindowRect(&rc);
      CWnd* owner = CWnd::FromHandle(m_hMenuOwner);
      // TPM_RETURNCMD makes the call return the chosen id, 0 when cancelled, instead of sending
      // it; the popup opens under the button's lower-left corner.
      UINT command = static_cast<UINT>(
          popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, rc.left, rc.bottom,
                                owner != nullptr ? owner : this));
      if (CWnd::FromHandle(self) != this) return FALSE;
      m_bMenuShown = FALSE;
      Invalidate();
      // The command is posted, so the owner handles it after this handler returns; with no owner
      // the choice is dropped.
      if (command != 0 && m_hMenuOwner != nullptr) ::PostMessage(m_hMenuOwner, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    }
  } else if (m_szURL[0] != L'\0') {
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof(info);
    // No error dialog appears when the link cannot be opened, and failure is ignored.
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.hwnd = m_hWnd;
    info.lpVerb = L"open";
    info.lpFile = m_szURL;
    info.nShow = SW_SHOWMAXIMIZED;
    ::ShellExecuteEx(&info);
  }
  // The parent hears of the click too.
  return FALSE;
}

// ---- drawing ---------------------------------------------------------------------------------

int CButtonST::ImageIndex(BOOL bIsPressed, bool haveOut) const {
  // In check mode bIsPressed carries the checked state from DrawItem, so a checked button shows
  // the in image; otherwise pressing or hovering shows it.
  const bool inside = m_nCheckMode != 0 ? bIsPressed != FALSE : (bIsPressed || m_bMouseOver);
  if (inside) return 0;
  return haveOut ? 1 : 0;
}

void CButtonST::PrepareImageRect(BOOL bHasText, RECT* rpItem, CRect* rpCaption, BOOL bIsPressed, DWORD dwWidth,
                                 DWORD dwHeight, CRect* rpImage) {
  const int width = static_cast<int>(dwWidth);
  const int height = static_cast<int>(dwHeight);
  CRect item(*rpItem);
  *rpImage = item;
  switch (m_byAlign) {
    case kImageLeft:
      // Without text the image is centred: a 32 by 32 image in a 100 by 40 item starts 34 pixels
      // right and 4 down. With text it sits at the margin and the caption starts after it.
      if (bHasText) {
        rpImage->left += m_ptImageMargin.x;
        rpCaption->left += width + m_ptImageMargin.x;
      } else {
        rpImage->left += (item.Width() - width) / 2;
      }
      rpImage->top += (item.Height() - height) / 2;
      break;
    case kImageAbove:
      rpImage->left += (item.Width() - width) / 2;
      if (bHasText) {
        rpImage->top += m_ptImageMargin.y;
        rpCaption->top += height + m_ptImageMargin.y;
      } else {
        rpImage->top += (item.Height() - height) / 2;
      }
      break;
    case kImageRight: {
      CRect client;
      GetClientRect(&client);
      // With text the caption spans from the margin to the image; without text only the horizontal
      // position is centred.
      if (bHasText) {
        rpImage->left = client.right - width - m_ptImageMargin.x;
        rpCaption->left = m_ptImageMargin.x;
        rpCaption->right = rpImage->left;
        rpImage->top += (item.Height() - height) / 2;
      } else {
        rpImage->left += (item.Width() - width) / 2;
      }
      break;
    }
    default:
      break;
  }
  rpImage->right = rpImage->left + width;
  rpImage->bottom = rpImage->top + height;
  // Check-mode buttons do not shift when checked.
  if (bIsPressed && m_nCheckMode == 0) rpImage->OffsetRect(m_ptPressedShift.x, m_ptPressedShift.y);
}

DWORD CButtonST::PaintBackground(CDC* pDC, CRect* pRect) {
  // Focused or default non-flat buttons get a one-pixel black frame, and the fill shrinks inside
  // it.
  if (!m_bFlat && (m_bFocused || m_bDefault)) {
    CBrush black(RGB(0, 0, 0));
    pDC->FrameRect(pRect, &black);
    pRect->DeflateRect(1, 1);
  }
  COLORREF fill = m_crColors[kBackIdle];
  if (m_bMouseOver || m_bPressed) fill = m_crColors[kBackInside];
  else if (m_bFocused) fill = m_crColors[kBackFocus];
  CBrush brush(fill);
  pDC->FillRect(pRect, &brush);
  return kDone;
}

DWORD CButtonST::PaintBorder(CDC* pDC, CRect* pRect) {
  // A raised edge of four lines for non-flat buttons; flat buttons get a border only while hovered
  // and only with flat borders on.
  if (!m_bPressed) {
    if (!m_bFlat) {
      CPen hilight(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHILIGHT));
      CPen light(PS_SOLID, 1, ::GetSysColor(COLOR_3DLIGHT));
      CPen dark(PS_SOLID, 1, ::GetSysColor(COLOR_3DDKSHADOW));
      CPen shadow(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
      CRect r(*pRect);
      CPen* old = pDC->SelectObject(&hilight);
      pDC->MoveTo(r.left, r.bottom - 1);
      pDC->LineTo(r.left, r.top);
      pDC->LineTo(r.right, r.top);
      pDC->SelectObject(&light);
      pDC->MoveTo(r.left + 1, r.bottom - 1);
      pDC->LineTo(r.left + 1, r.top + 1);
      pDC->LineTo(r.right, r.top + 1);
      pDC->SelectObject(&dark);
      pDC->MoveTo(r.left, r.bottom - 1);
      pDC->LineTo(r.right - 1, r.bottom - 1);
      pDC->LineTo(r.right - 1, r.top - 1);
      pDC->SelectObject(&shadow);
      pDC->MoveTo(r.left + 1, r.bottom - 2);
      pDC->LineTo(r.right - 2, r.bottom - 2);
      pDC->LineTo(r.right - 2, r.top);
      pDC->SelectObject(old);
    } else if (m_bMouseOver && m_bFlatBorder) {
      pDC->Draw3dRect(pRect, ::GetSysColor(COLOR_BTNHILIGHT), ::GetSysColor(COLOR_BTNSHADOW));
    }
  } else if (!m_bFlat) {
    CBrush shadow(::GetSysColor(COLOR_BTNSHADOW));
    pDC->FrameRect(pRect, &shadow);
  } else if (m_bFlatBorder) {
    pDC->Draw3dRect(pRect, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHILIGHT));
  }
  return kDone;
}

DWORD CButtonST::PaintIcon(CDC* pDC, BOOL bHasText, RECT* rpItem, CRect* rpCaption, BOOL bIsPressed, BOOL bIsDisabled) {
  if (m_Icons[0].hIcon == nullptr) return kDone;
  // DSS_DISABLED draws the icon in the disabled look.
  const IconRecord& icon = m_Icons[ImageIndex(bIsPressed, m_Icons[1].hIcon != nullptr)];
  CRect image;
  PrepareImageRect(bHasText, rpItem, rpCaption, bIsPressed, m_Icons[0].dwWidth, m_Icons[0].dwHeight, &image);
  pDC->DrawState(image.TopLeft(), CSize(static_cast<int>(icon.dwWidth), static_cast<int>(icon.dwHeight)), icon.hIcon,
                 DST_ICON | (bIsDisabled ? DSS_DISABLED : DSS_NORMAL), static_cast<CBrush*>(nullptr));
  return kDone;
}

DWORD CButtonST::PaintBitmap(CDC* pDC, BOOL bHasText, RECT* rpItem, CRect* rpCaption, BOOL bIsPressed,
                             BOOL bIsDisabled) {
  (void)bIsDisabled;
  if (m_Bitmaps[0].hBitmap == nullptr) return kDone;
  const BitmapRecord& bitmap = m_Bitmaps[ImageIndex(bIsPressed, m_Bitmaps[1].hBitmap != nullptr)];
  CRect image;
  PrepareImageRect(bHasText, rpItem, rpCaption, bIsPressed, m_Bitmaps[0].dwWidth, m_Bitmaps[0].dwHeight, &image);
  CDC memory;
  if (!memory.CreateCompatibleDC(pDC)) return kNoMask;
  const int width = static_cast<int>(bitmap.dwWidth);
  const int height = static_cast<int>(bitmap.dwHeight);
  // The mask keeps the background where the bitmap is transparent; the bitmap fills the rest.
  const COLORREF oldText = pDC->SetTextColor(RGB(0, 0, 0));
  const COLORREF oldBack = pDC->SetBkColor(RGB(255, 255, 255));
  CBitmap* old = memory.SelectObject(CBitmap::FromHandle(bitmap.hMask));
  if (old != nullptr) {
    pDC->BitBlt(image.left, image.top, width, height, &memory, 0, 0, SRCAND);
    memory.SelectObject(CBitmap::FromHandle(bitmap.hBitmap));
    pDC->BitBlt(image.left, image.top, width, height, &memory, 0, 0, SRCPAINT);
    memory.SelectObject(old);
  }
  pDC->SetTextColor(oldText);
  pDC->SetBkColor(oldBack);
  return kDone;
}

// Splits on CR, LF or CRLF, then wraps each paragraph greedily by measured width. Empty text gives
// one empty line, and a trailing line break an extra empty one.
std::vector<CString> CButtonST::BreakCaption(CDC* pDC, const CString& text, int width) {
  std::vector<CString> lines;
  std::wstring all = text.ToWString();
  std::vector<std::wstring> paragraphs(1);
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i] == L'\r' || all[i] == L'\n') {
      if (all[i] == L'\r' && i + 1 < all.size() && all[i + 1] == L'\n') ++i;
      paragraphs.emplace_back();
    } else {
      paragraphs.back() += all[i];
    }
  }
  for (const std::wstring& paragraph : paragraphs) {
    std::wstring line;
    for (wchar_t ch : paragraph) {
      std::wstring longer = line + ch;
      // If "ab cd" fits and "ab cde" does not, "ab" is emitted and "cde" carries on; with no blank
      // the break falls between characters. A character wider than the line still gets a line of
      // its own.
      if (!line.empty() && pDC->GetTextExtent(CString(longer.c_str())).cx > width) {
        size_t blank = line.find_last_of(L' ');
        if (blank != std::wstring::npos) {
          lines.emplace_back(line.substr(0, blank).c_str());
          line = line.substr(blank + 1) + ch;
        } else {
          lines.emplace_back(line.c_str());
          line = std::wstring(1, ch);
        }
      } else {
        line = longer;
      }
    }
    lines.emplace_back(line.c_str());
  }
  return lines;
}

DWORD CButtonST::PaintText(CDC* pDC, LPCTSTR lpszText, RECT* rpItem, CRect* rpCaption, BOOL bIsPressed,
                           BOOL bIsDisabled) {
  if (lpszText == nullptr || *lpszText == L'\0') return kDone;
  const CString text(lpszText);
  CRect rc(*rpCaption);
  TEXTMETRIC tm{};
  pDC->GetTextMetrics(&tm);
  const int lineHeight = std::max(1, static_cast<int>(tm.tmHeight));
  UINT align = DT_CENTER;
  // Check-mode captions are left-aligned 7 pixels in: with a 30-pixel rectangle and 16-pixel
  // lines, text that fits moves 6 down and wider text 2 up.
  if (m_nCheckMode != 0) {
    const bool wide = pDC->GetTextExtent(text).cx > rc.Width();
    const int dy = wide ? (rc.Height() - (2 * lineHeight + 2)) / 2 : (rc.Height() - lineHeight) / 2 - 1;
    rc.OffsetRect(7, dy);
    rc.bottom = std::max(rc.bottom, rc.top + lineHeight);
    align = DT_LEFT;
  } else if (bIsPressed) {
    rc.OffsetRect(m_ptPressedShift.x, m_ptPressedShift.y);
  }
  (void)rpItem;
  // A width of at least 1 keeps wrapping defined, one character per line, when the caption area
  // has collapsed.
  const std::vector<CString> lines = BreakCaption(pDC, text, std::max(1, static_cast<int>(rc.Width())));
  const int count = static_cast<int>(lines.size());
  int top = rc.top;
  // Two 16-pixel lines with a gap of 2 in a 50-pixel rectangle leave 16 free, so the block starts
  // 8 lower.
  if ((GetStyle() & kCaptionCentredStyle) != 0) {
    // The block of lines moves down by half the height it leaves free.
    const int free = rc.Height() - count * lineHeight - (count - 1) * m_nLineGap;
    top += free / 2;
  }

  COLORREF textColour, backColour;
  if (bIsDisabled) {
    // Disabled text must stay readable on the face: the system's disabled-text colour.
    textColour = ::GetSysColor(COLOR_GRAYTEXT);
    backColour = m_crColors[kBackIdle];
  } else if (m_bMouseOver || bIsPressed) {
    textColour = m_crColors[kTextInside];
    backColour = m_crColors[kBackInside];
    // In check mode the hovered text colour follows the checked state: inside when checked, idle
    // when not.
    if (m_nCheckMode != 0) textColour = m_nCheck != 0 ? m_crColors[kTextInside] : m_crColors[kTextIdle];
  } else if (m_bFocused) {
    textColour = m_crColors[kTextFocus];
    backColour = m_crColors[kBackFocus];
  } else {
    textColour = m_crColors[kTextIdle];
    backColour = m_crColors[kBackIdle];
  }
  const COLORREF oldText = pDC->SetTextColor(textColour);
  const COLORREF oldBack = pDC->SetBkColor(backColour);
  const int oldMode = pDC->SetBkMode(TRANSPARENT);
  for (int i = 0; i < count; ++i) {
    // Line i starts i line heights and i gaps below the block's top, plus 2 pixels.
    const int lineTop = top + i * lineHeight + 2 + i * m_nLineGap;
    CRect lineRect(rc.left, lineTop, rc.right, lineTop + lineHeight);
    pDC->DrawText(lines[static_cast<size_t>(i)], &lineRect, align | DT_VCENTER | DT_SINGLELINE);
  }
  pDC->SetBkMode(oldMode);
  pDC->SetBkColor(oldBack);
  pDC->SetTextColor(oldText);
  return kDone;
}

void CButtonST::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  if (lpDIS == nullptr) return;
  CDC* pDC = CDC::FromHandle(lpDIS->hDC);
  if (pDC == nullptr) return;
  // In check mode "pressed" means checked; otherwise the control's selected state or an open menu.
  // These flags feed every painting helper below.
  if (m_nCheckMode != 0) m_bPressed = m_nCheck != 0 ? TRUE : FALSE;
  else m_bPressed = ((lpDIS->itemState & ODS_SELECTED) != 0 || m_bMenuShown) ? TRUE : FALSE;
  m_bFocused = (lpDIS->itemState & ODS_FOCUS) != 0 ? TRUE : FALSE;
  m_bDisabled = (lpDIS->itemState & ODS_DISABLED) != 0 ? TRUE : FALSE;
  CRect itemRect(lpDIS->rcItem);
  pDC->SetBkMode(TRANSPARENT);

  CRect backRect = itemRect;
  // Background, border, image, caption and focus rectangle are drawn in that order, each over the
  // last.
  if (m_bTransparent) PaintParentBackground(pDC);
  else PaintBackground(pDC, &backRect);
  CRect borderRect = itemRect;
  PaintBorder(pDC, &borderRect);

  CString title = GetWindowText();
  const BOOL hasText = title.IsEmpty() ? FALSE : TRUE;
  // PaintIcon or PaintBitmap narrows this rectangle to the room left beside the image; an icon
  // takes precedence over a bitmap.
  CRect captionRect(lpDIS->rcItem);
  if (m_Icons[0].hIcon != nullptr) {
    PaintIcon(pDC, hasText, &lpDIS->rcItem, &captionRect, m_bPressed, m_bDisabled);
  } else if (m_Bitmaps[0].hBitmap != nullptr) {
    pDC->SetBkColor(RGB(255, 255, 255));
    PaintBitmap(pDC, hasText, &lpDIS->rcItem, &captionRect, m_bPressed, m_bDisabled);
  }
  if (hasText) {
    std::wstring text = title.ToWString();
    PaintText(pDC, text.c_str(), &lpDIS->rcItem, &captionRect, m_bPressed, m_bDisabled);
  }
  // The focus rectangle sits 3 pixels inside; flat buttons draw it only with SetFlatFocusRect.
  if (m_bFocused && (!m_bFlat || m_bFlatFocus)) {
    CRect focus = itemRect;
    focus.DeflateRect(3, 3);
    pDC->DrawFocusRect(&focus);
  }
}
