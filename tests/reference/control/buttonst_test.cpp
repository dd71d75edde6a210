// The bitmap button: setter results, the face per state with its transparent colour, derived
// grey and darker faces, transparent drawing over the parent, hover tracking, clicks in push,
// check-box and radio mode, the drop-down menu, the link, sounds and caption colours.
#include "reference/control/button/buttonst.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "../../platform/qt_app.h"
#include "platform/modal.h"
#include "platform/shellexec.h"

namespace buttonst_test {

using platform::DrawOp;
using platform::DrawRecord;
using platform::DrawRecorder;

// Magenta is the transparent colour passed with every face below, so a pixel of it shows whatever
// lies under the face instead of itself.
const COLORREF kMagenta = RGB(255, 0, 255);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kGreen = RGB(0, 160, 0);
// Private message number handed to SetMenuNotify; the parent's WindowProc collects every arrival
// of it in menuNotices.
const UINT kMenuNotify = WM_USER + 60;

// A face of w x h pixels: a one-pixel magenta border around a plain colour.
HBITMAP MakeFace(int w, int h, COLORREF inside) {
  // Four bytes per pixel in blue, green, red order; the fourth byte of each pixel is never
  // written, so it keeps the value the vector was built with.
  std::vector<BYTE> bits(static_cast<size_t>(w * h * 4));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Only the outermost ring is magenta, so for a 12 x 10 face pixel (0, 0) and pixel (11, 0)
      // are transparent while (1, 1) and (5, 5) carry the inside colour.
      COLORREF c = (x == 0 || y == 0 || x == w - 1 || y == h - 1) ? kMagenta : inside;
      BYTE* p = &bits[static_cast<size_t>((y * w + x) * 4)];
      p[0] = GetBValue(c);
      p[1] = GetGValue(c);
      p[2] = GetRValue(c);
    }
  }
  CBitmap bitmap;
  EXPECT_TRUE(bitmap.CreateBitmap(w, h, 1, 32, bits.data()));
  // Detach hands the handle to the caller; without it the CBitmap destructor would delete the
  // bitmap when this function returns.
  return static_cast<HBITMAP>(bitmap.Detach());
}

// A point that clicks the button whatever its kind (a check box only takes clicks on its box).
QPoint Inside(CWnd& b) { return QPoint(6, b.GetWidget()->height() / 2); }

// Opens the protected state for the tests.
class ProbeButton : public CButtonST {
 public:
  using CButtonST::m_bDefault;
  using CButtonST::m_bMouseOver;
  using CButtonST::m_bRadio;
  using CButtonST::m_nCheck;
  using CButtonST::m_nCheckMode;
  using CButtonST::m_nTemplateType;
  using CButtonST::m_ptImageMargin;
  using CButtonST::m_Sounds;
  using CButtonST::m_szURL;
};

// Records the commands and messages that reach the button's parent.
class Parent : public CWnd {
 public:
  std::vector<std::pair<UINT, UINT>> commands;  // id, code
  std::vector<WPARAM> menuNotices;
  // Counts matching (id, code) pairs among all recorded commands, so a test can check that exactly
  // one notification of a kind arrived.
  int Count(UINT id, UINT code) const {
    int n = 0;
    for (const auto& c : commands) n += c.first == id && c.second == code ? 1 : 0;
    return n;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // LOWORD carries the control id and HIWORD the notification code; menu choices arrive with
    // code 0 and button clicks with BN_CLICKED.
    if (message == WM_COMMAND) commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
    if (message == kMenuNotify) menuNotices.push_back(wParam);
    // Recording happens before the message is forwarded, and every message still reaches the base
    // procedure, so the parent behaves as a plain window.
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// A memory context over a w x h bitmap filled with one colour.
struct Canvas {
  CDC dc;
  CBitmap bitmap;
  CBitmap* old = nullptr;
  Canvas(int w, int h, COLORREF fill) {
    EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
    EXPECT_TRUE(bitmap.CreateBitmap(w, h, 1, 32, nullptr));
    // The previous bitmap is kept so the destructor can put it back, releasing the canvas bitmap
    // from the context before both members are destroyed.
    old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, w, h, fill);
  }
  ~Canvas() { dc.SelectObject(old); }
  // The mask drops the top byte of the COLORREF, so results compare equal to RGB values built by
  // the tests.
  COLORREF At(int x, int y) const { return dc.GetPixel(x, y) & 0xFFFFFFu; }
};

class ButtonSTTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::EnsureApp();
    // A visible popup at (80, 80), 400 x 300, serves as the parent of every button; being a
    // top-level window, it gives screen and client positions that the menu test compares.
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"buttons", WS_POPUP | WS_VISIBLE, CRect(80, 80, 480, 380), nullptr, 0));
    // Waiting until the window is exposed lets repaints and synthetic mouse events reach a widget
    // that is actually shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.GetWidget()));
  }
  void TearDown() override {
    // The handlers installed by some tests are lambdas that capture that test's locals by
    // reference; clearing them here keeps later tests from calling into destroyed objects.
    platform::SetShellHandler(nullptr);
    platform::SetSoundHandler(nullptr);
    // The modal script is removed only when a test installed one, so the next test starts with the
    // normal modal behaviour.
    if (platform::ModalService::Instance().IsScripted()) platform::ModalService::Instance().UninstallScript();
    if (parent.m_hWnd != nullptr) parent.DestroyWindow();
  }
  void Make(ProbeButton& b, DWORD type = BS_PUSHBUTTON, const wchar_t* caption = L"", UINT id = 1007) {
    // Each button sits at (20, 20) in the parent with a 100 x 30 size; the transparent-drawing
    // test relies on this spot when it paints green there.
    ASSERT_TRUE(b.Create(caption, WS_CHILD | WS_VISIBLE | type, CRect(20, 20, 120, 50), &parent, id));
  }
  // Draws the button's face through its own DrawItem onto a canvas.
  std::vector<DrawRecord> Face(ProbeButton& b, Canvas& canvas, UINT state, int w, int h) {
    // Fills the structure as a parent would receive it with WM_DRAWITEM, so calling DrawItem
    // directly exercises the same drawing path as a real paint.
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(b.GetDlgCtrlID());
    dis.itemAction = ODA_DRAWENTIRE;
    // The state flags such as ODS_SELECTED, ODS_FOCUS and ODS_DISABLED come from the case, while
    // hover is set separately through m_bMouseOver.
    dis.itemState = state;
    dis.hwndItem = b.m_hWnd;
    dis.hDC = canvas.dc.GetSafeHdc();
    dis.rcItem = CRect(0, 0, w, h);
    DrawRecorder recorder;
    // The recorder runs only around DrawItem, so the returned records hold exactly the drawing
    // calls of this one face.
    recorder.Start();
    b.DrawItem(&dis);
    recorder.Stop();
    return recorder.Records();
  }
  // Keeps only the records of one kind, in drawing order, so tests can index the first or last
  // blit.
  static std::vector<DrawRecord> Only(const std::vector<DrawRecord>& all, DrawOp op) {
    std::vector<DrawRecord> out;
    for (const DrawRecord& r : all) {
      if (r.op == op) out.push_back(r);
    }
    return out;
  }

  Parent parent;
};

// ---- results of the setters ------------------------------------------------------------------

TEST_F(ButtonSTTest, SettersAnswerTheirResults) {
  ProbeButton b;
  ASSERT_NO_FATAL_FAILURE(Make(b));
  CDC dc;
  COLORREF colour = 0;
  // Handle values that name no bitmap or icon; the setters are expected to refuse them with
  // kNoResource.
  HBITMAP bogusBitmap = reinterpret_cast<HBITMAP>(0x99);
  HICON bogusIcon = reinterpret_cast<HICON>(0x98);
  struct Case {
    const char* what;
    std::function<DWORD()> call;
    DWORD result;
  };
  // The order of these cases matters: the parent background is refused while the button is opaque,
  // then the transparent-drawing call is made, after which a null context is still refused and a
  // real one accepted.
  const Case cases[] = {
      {"colour slot 6", [&] { return b.SetStateColor(6, kRed); }, CButtonST::kBadColorSlot},
      {"colour slot 5", [&] { return b.SetStateColor(5, kBlue); }, CButtonST::kDone},
      {"reading slot 6", [&] { return b.GetStateColor(6, &colour); }, CButtonST::kBadColorSlot},
      {"reading into nothing", [&] { return b.GetStateColor(0, nullptr); }, CButtonST::kBadParameter},
      {"shading slot 6", [&] { return b.ShadeStateColor(6, 10); }, CButtonST::kBadColorSlot},
      {"shade 300", [&] { return b.ShadeStateColor(0, 300); }, CButtonST::kBadParameter},
      {"shade -256", [&] { return b.ShadeStateColor(0, -256); }, CButtonST::kBadParameter},
      {"shade 255", [&] { return b.ShadeStateColor(1, 255); }, CButtonST::kDone},
      {"alignment 4", [&] { return b.SetImageAlignment(4); }, CButtonST::kBadAlignment},
      {"alignment 3", [&] { return b.SetImageAlignment(3); }, CButtonST::kDone},
      {"pressed style 2", [&] { return b.SetPressedShift(2); }, CButtonST::kBadPressedStyle},
      {"pressed style 1", [&] { return b.SetPressedShift(1); }, CButtonST::kDone},
      {"an unknown cursor", [&] { return b.SetHoverCursor(12345); }, CButtonST::kNoResource},
      {"the hand cursor", [&] { return b.SetHoverCursor(32649); }, CButtonST::kDone},
      {"no cursor", [&] { return b.SetHoverCursor(0); }, CButtonST::kDone},
      {"an unknown menu", [&] { return b.AttachMenu(64999, parent.m_hWnd); }, CButtonST::kNoResource},
      {"no menu", [&] { return b.AttachMenu(0, nullptr); }, CButtonST::kDone},
      {"unknown bitmaps", [&] { return b.LoadStateBitmaps(64998, kMagenta); }, CButtonST::kNoResource},
      {"unknown icons", [&] { return b.LoadStateIcons(64997); }, CButtonST::kNoResource},
      {"a handle that is no bitmap", [&] { return b.SetStateBitmaps(bogusBitmap, kMagenta); }, CButtonST::kNoResource},
      {"a handle that is no icon", [&] { return b.SetStateIcons(bogusIcon); }, CButtonST::kNoResource},
      {"parent background while opaque", [&] { return b.SetParentBackground(&dc); }, CButtonST::kBadParameter},
      {"transparent drawing", [&] { return b.EnableTransparentDrawing(FALSE); }, CButtonST::kDone},
      {"parent background from nothing", [&] { return b.SetParentBackground(nullptr); }, CButtonST::kBadParameter},
      {"parent background", [&] { return b.SetParentBackground(&dc); }, CButtonST::kDone},
      {"check state of a push button", [&] { return b.SetCheckState(1); }, CButtonST::kDone},
  };
  // Every case runs even after a failure, and SCOPED_TRACE names the case in any failure message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), c.result);
  }
  // Slot 0 was only touched by refused calls, so it must still hold the system face colour it
  // started with.
  EXPECT_EQ(b.GetStateColor(0, &colour), CButtonST::kDone);
  EXPECT_EQ(colour, GetSysColor(COLOR_BTNFACE)) << "refused calls changed nothing";
  EXPECT_EQ(b.GetStateColor(5, &colour), CButtonST::kDone);
  EXPECT_EQ(colour, kBlue);
  EXPECT_EQ(b.GetCheckState(), 0) << "a push button has no check state";
  // ResetStateColors puts slot 5 back from blue to the system text colour.
  EXPECT_EQ(b.ResetStateColors(), CButtonST::kDone);
  EXPECT_EQ(b.GetStateColor(5, &colour), CButtonST::kDone);
  EXPECT_EQ(colour, GetSysColor(COLOR_BTNTEXT));
}

// Each case shifts every channel by one amount, cut so that no channel leaves 0 to 255: for (100,
// 150, 200) with +100 the blue channel allows only +55, giving (155, 205, 255); with -120 the red
// channel allows only -100.
TEST_F(ButtonSTTest, ShadingMovesAllChannelsAlikeWithinRange) {
  ProbeButton b;
  struct Case {
    COLORREF colour;
    short shade;
    COLORREF result;
  };
  // A channel already at its limit stops any shift in that direction, so (255, 0, 0) with +10 and
  // (0, 0, 255) with -10 come back unchanged.
  const Case cases[] = {
      {RGB(100, 150, 200), 100, RGB(155, 205, 255)},
      {RGB(100, 150, 200), 40, RGB(140, 190, 240)},
      {RGB(100, 150, 200), -120, RGB(0, 50, 100)},
      {RGB(10, 20, 30), -5, RGB(5, 15, 25)},
      {RGB(255, 0, 0), 10, RGB(255, 0, 0)},
      {RGB(0, 0, 255), -10, RGB(0, 0, 255)},
      {RGB(0, 0, 0), 255, RGB(255, 255, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.colour << " " << std::dec << c.shade);
    // The same slot 2 is reused for each case, set before it is shaded, so no case depends on an
    // earlier one.
    ASSERT_EQ(b.SetStateColor(2, c.colour, FALSE), CButtonST::kDone);
    ASSERT_EQ(b.ShadeStateColor(2, c.shade, FALSE), CButtonST::kDone);
    COLORREF out = 0;
    b.GetStateColor(2, &out);
    EXPECT_EQ(out, c.result);
  }
}

// ---- faces -----------------------------------------------------------------------------------

TEST_F(ButtonSTTest, TheButtonTakesTheSizeOfItsInBitmap) {
  // The in bitmap is 14 x 10 and the out bitmap 20 x 16; the window takes the in size, not the out
  // size and not the 100 x 30 it was created with.
  ProbeButton b;
  ASSERT_NO_FATAL_FAILURE(Make(b));
  ASSERT_EQ(b.SetStateBitmaps(MakeFace(14, 10, kRed), kMagenta, MakeFace(20, 16, kBlue), kMagenta), CButtonST::kDone);
  CRect r;
  b.GetWindowRect(&r);
  EXPECT_EQ(r.Width(), 14);
  EXPECT_EQ(r.Height(), 10);
  // The button is enlarged to 40 x 30 so that FitToImage has something to undo.
  b.SetWindowPos(nullptr, 0, 0, 40, 30, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(b.FitToImage(), CButtonST::kDone);
  b.GetWindowRect(&r);
  EXPECT_EQ(r.Size(), CSize(14, 10));
  EXPECT_EQ(b.m_ptImageMargin, CPoint(0, 0));
}

// The canvas starts green, so any pixel still green after drawing was left untouched; a
// transparent pixel must show the state's background colour instead.
TEST_F(ButtonSTTest, EachStateShowsItsFaceAndTheBackgroundThroughMagenta) {
  ProbeButton b;
  ASSERT_NO_FATAL_FAILURE(Make(b));
  ASSERT_EQ(b.SetStateBitmaps(MakeFace(12, 10, kRed), kMagenta, MakeFace(12, 10, kBlue), kMagenta), CButtonST::kDone);
  const COLORREF inside = RGB(250, 250, 0), idle = RGB(128, 128, 128), focus = RGB(0, 200, 200);
  b.SetStateColor(CButtonST::kBackInside, inside, FALSE);
  b.SetStateColor(CButtonST::kBackIdle, idle, FALSE);
  b.SetStateColor(CButtonST::kBackFocus, focus, FALSE);
  struct Case {
    const char* what;
    UINT state;
    bool hover;
    COLORREF face;
    COLORREF background;
    int shift;
  };
  const Case cases[] = {
      {"normal: the out face", 0, false, kBlue, idle, 0},
      {"hovered: the in face", 0, true, kRed, inside, 0},
      {"pressed: the in face, shifted", ODS_SELECTED, false, kRed, inside, 1},
      {"focused: the out face on the focus colour", ODS_FOCUS, false, kBlue, focus, 0},
      {"disabled: the out face", ODS_DISABLED, false, kBlue, idle, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Hover is set on the member rather than by moving the mouse, so each case controls it
    // independently of the pointer.
    b.m_bMouseOver = c.hover ? TRUE : FALSE;
    Canvas canvas(12, 10, kGreen);
    std::vector<DrawRecord> all = Face(b, canvas, c.state, 12, 10);
    // A pressed button draws everything one pixel right and down, so all sample points move with
    // the shift; for the pressed case the face lies at (1, 1) to (13, 11).
    const int s = c.shift;
    EXPECT_EQ(canvas.At(s, s), c.background) << "a magenta pixel shows what lies under the face";
    EXPECT_EQ(canvas.At(11, 0), c.background);
    EXPECT_EQ(canvas.At(5 + s, 5 + s), c.face) << "every other pixel is drawn unchanged";
    EXPECT_EQ(canvas.At(1 + s, 1 + s), c.face);
    std::vector<DrawRecord> blits = Only(all, DrawOp::BitBlt);
    // Exactly two blits: the mask with SRCAND clears the face's area, and the face with SRCPAINT
    // fills it, leaving the background only where the face was magenta.
    ASSERT_EQ(blits.size(), 2u);
    EXPECT_EQ(blits[0].rop, SRCAND) << "the mask first";
    EXPECT_EQ(blits[1].rop, SRCPAINT) << "then the face";
    EXPECT_EQ(blits[1].rect, CRect(s, s, 12 + s, 10 + s));
  }
}

TEST_F(ButtonSTTest, TheOutFaceOfAnotherSizeIsDrawnAtTheSamePlace) {
  ProbeButton b;
  ASSERT_NO_FATAL_FAILURE(Make(b));
  ASSERT_EQ(b.SetStateBitmaps(MakeFace(12, 10, kRed), kMagenta, MakeFace(6, 4, kBlue), kMagenta), CButtonST::kDone);
  Canvas canvas(20, 16, kGreen);
  // The button area here is 20 x 16, larger than either face, so the placement of both faces
  // becomes visible.
  std::vector<DrawRecord> blits = Only(Face(b, canvas, 0, 20, 16), DrawOp::BitBlt);
  ASSERT_EQ(blits.size(), 2u);
  // The in face (12 x 10) would sit centred at (4, 3); the out face starts there too.
  EXPECT_EQ(blits[1].rect, CRect(4, 3, 10, 7));
  // The source size shows that the 6 x 4 out face is drawn at its own size, not stretched to the
  // 12 x 10 of the in face.
  EXPECT_EQ(blits[1].srcSize, CSize(6, 4));
}

TEST_F(ButtonSTTest, DerivedOutFacesAreGreyOrDarkerAndKeepTheirTransparency) {
  struct Case {
    INT_PTR kind;
    COLORREF idleFace;
  };
  const Case cases[] = {
      {CButtonST::kOutGrey, RGB(76, 76, 76)},   // 0.299 x 255, cut
      {CButtonST::kOutDarker, RGB(191, 0, 0)},  // 255 - 0.25 x 255, cut
  };
  // A fresh button per case keeps the derived face of one kind from leaking into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ProbeButton b;
    ASSERT_NO_FATAL_FAILURE(Make(b));
    // OutBitmap with a kind asks for the out face to be derived from the in face rather than given
    // as a second bitmap.
    ASSERT_EQ(b.SetStateBitmaps(MakeFace(12, 10, kRed), kMagenta, CButtonST::OutBitmap(c.kind)), CButtonST::kDone);
    const COLORREF idle = GetSysColor(COLOR_BTNFACE);
    Canvas normal(12, 10, kGreen);
    Face(b, normal, 0, 12, 10);
    EXPECT_EQ(normal.At(5, 5), c.idleFace);
    // The corner pixel is magenta in the source, so the derived face must still leave it
    // transparent and show the idle background.
    EXPECT_EQ(normal.At(0, 0), idle) << "magenta stays transparent in the derived face";
    b.m_bMouseOver = TRUE;
    Canvas hovered(12, 10, kGreen);
    Face(b, hovered, 0, 12, 10);
    // Hovering shows the in face itself, unchanged.
    EXPECT_EQ(hovered.At(5, 5), kRed);
    b.DestroyWindow();
  }
}

TEST_F(ButtonSTTest, TransparentDrawingCopiesTheParentUnderTheButton) {
  ProbeButton b;
  ASSERT_NO_FATAL_FAILURE(Make(b));
  ASSERT_EQ(b.SetStateBitmaps(MakeFace(12, 10, kRed), kMagenta), CButtonST::kDone);
  ASSERT_EQ(b.EnableTransparentDrawing(FALSE), CButtonST::kDone);
  // The parent's look, as a context: green where the button sits.
  Canvas look(400, 300, RGB(255, 255, 255));
  // The green patch lies at (20, 20) with the face's size, exactly where Make places the button,
  // so green on the canvas proves the copy came from the button's own spot in the parent.
  look.dc.FillSolidRect(20, 20, 12, 10, kGreen);
  ASSERT_EQ(b.SetParentBackground(&look.dc), CButtonST::kDone);
  Canvas canvas(12, 10, RGB(0, 0, 0));
  std::vector<DrawRecord> blits = Only(Face(b, canvas, 0, 12, 10), DrawOp::BitBlt);
  // Three blits now: the captured background copied with SRCCOPY, then the mask and the face as in
  // the opaque case.
  ASSERT_EQ(blits.size(), 3u);
  EXPECT_EQ(blits[0].rop, SRCCOPY) << "the captured background first";
  EXPECT_EQ(canvas.At(0, 0), kGreen) << "the parent shows through magenta";
  EXPECT_EQ(canvas.At(5, 5), kRed);
  // In transparent mode the background colour is never filled; the second drawing repeats the face
  // only to inspect its fills.
  EXPECT_TRUE(Only(Face(b, canvas, 0, 12, 10), DrawOp::FillRect).empty()) << "no face colour is painted";
}

TEST_F(ButtonSTTest, TheWindowPaintsThroughItsOwnDrawing) {
  // As the main window sets up its buttons.
  ProbeButton b;
  ASSERT_NO_FATAL_FAILURE(Make(b));
  ASSERT_EQ(b.SetStateBitmaps(MakeFace(12, 10, kRed), kMagenta, MakeFace(12, 10, kBlue), kMagenta), CButtonST::kDone);
  ASSERT_EQ(b.EnableTransparentDrawing(FALSE), CButtonST::kDone);
  // The button's type bits are switched to BS_OWNERDRAW on creation, which is what routes its
  // painting through DrawItem.
  EXPECT_EQ(b.GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
  DrawRecorder recorder;
  recorder.Start();
  // repaint paints the widget at once, so the records hold the button's real paint and not a
  // direct DrawItem call.
  b.GetWidget()->repaint();
  recorder.Stop();
  std::vector<DrawRecord> blits = recorder.Records(DrawOp::BitBlt);
  // Other blits may come earlier in the paint, so only the last three are checked, and in order.
  ASSERT_GE(blits.size(), 3u) << "the parent's background, the mask and the face";
  EXPECT_EQ(blits[blits.size() - 3].rop, SRCCOPY);
  EXPECT_EQ(blits[blits.size() - 2].rop, SRCAND);
  EXPECT_EQ(blits.back().rop, SRCPAINT);
  EXPECT_EQ(blits.back().srcSize, CSize(12, 10));
}

TEST_F(ButtonSTTest, IconsAreDrawnWholeAndEmbossedWhenDisabled) {
  ProbeButton b;
  ASSERT_NO_FATAL_FAILURE(Make(b));
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = MakeFace(16, 16, kRed);
  CBitmap mask;
  ASSERT_TRUE(mask.CreateBitmap(16, 16, 1, 1, nullptr));
  info.hbmMask = static_cast<HBITMAP>(mask.m_hObject);
  // CreateIconIndirect copies the bitmaps it is given, so the colour bitmap can be deleted at once
  // and the mask bitmap freed by its CBitmap.
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(info.hbmColor);
  ASSERT_NE(icon, nullptr);
  CRect before;
  b.GetWindowRect(&before);
  // The out icon is derived grey from the in icon through OutIcon.
  ASSERT_EQ(b.SetStateIcons(icon, CButtonST::OutIcon(CButtonST::kOutGrey)), CButtonST::kDone);
  CRect after;
  b.GetWindowRect(&after);
  // Unlike bitmaps, setting icons does not resize the window; only FitToImage does, to 16 x 16 at
  // the end.
  EXPECT_EQ(after.Size(), before.Size()) << "icons leave the button's size alone";
  struct Case {
    const char* what;
    UINT state;
    bool hover;
    UINT flags;
  };
  const Case cases[] = {
      {"idle", 0, false, DSS_NORMAL},
      {"hovered", 0, true, DSS_NORMAL},
      {"disabled", ODS_DISABLED, false, DSS_DISABLED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    b.m_bMouseOver = c.hover ? TRUE : FALSE;
    Canvas canvas(40, 30, kGreen);
    std::vector<DrawRecord> icons = Only(Face(b, canvas, c.state, 40, 30), DrawOp::DrawState);
    ASSERT_EQ(icons.size(), 1u);
    // Disabled icons are drawn with DrawState's DSS_DISABLED flag, which gives the embossed look;
    // the other states use DSS_NORMAL.
    EXPECT_EQ(icons[0].format & DSS_DISABLED, c.flags);
    // Centring a 16 x 16 icon in 40 x 30 gives (40 - 16) / 2 = 12 and (30 - 16) / 2 = 7.
    EXPECT_EQ(icons[0].rect.TopLeft(), CPoint(12, 7)) << "centred without a caption";
    COLORREF middle = canvas.At(20, 15);
    EXPECT_EQ(middle, c.hover ? kRed : middle);
    if (!c.hover && c.state == 0) {
      // The idle face shows the grey-derived out icon, so its middle pixel has equal red and
      // green.
      EXPECT_EQ(GetRValue(middle), GetGValue(middle)) << "the idle icon is grey";
    }
  }
  // FitToImage sizes the window to the icon, which the creation and SetStateIcons left untouched.
  EXPECT_EQ(b.FitToImage(), CButtonST::kDone);
  b.GetWindowRect(&after);
  EXPECT_EQ(after.Size(), CSize(16, 16));
}

// ---- templates and messages --------------------------------------------------------------------

TEST_F(ButtonSTTest, TheTemplateTypeDecidesTheMode) {
  struct Case {
    const char* what;
    DWORD type;
    int checkMode;
    BOOL radio;
    BOOL isDefault;
  };
  const Case cases[] = {
      {"push button", BS_PUSHBUTTON, 0, FALSE, FALSE},
      {"default push button", BS_DEFPUSHBUTTON, 0, FALSE, TRUE},
      {"check box", BS_CHECKBOX, 1, FALSE, FALSE},
      {"automatic check box", BS_AUTOCHECKBOX, 1, FALSE, FALSE},
      {"automatic three-state box", BS_AUTO3STATE, 1, FALSE, FALSE},
      {"automatic radio button", BS_AUTORADIOBUTTON, 1, TRUE, FALSE},
      {"group box is no check box", BS_GROUPBOX, 0, FALSE, FALSE},
  };
  // Each case gets a fresh control id so that no two controls created on the same parent share
  // one.
  UINT id = 3000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The template's control, taken over by the member.
    CButton plain;
    // A plain button stands for the control a dialog template would create with the case's type.
    ASSERT_TRUE(plain.Create(L"", WS_CHILD | WS_VISIBLE | c.type, CRect(0, 0, 60, 20), &parent, ++id));
    // Unsubclassing detaches the handle from the CButton wrapper so that the ProbeButton can take
    // it over, as a dialog member would.
    HWND h = plain.UnsubclassWindow();
    ProbeButton b;
    ASSERT_TRUE(b.SubclassWindow(h));
    // The original type is kept before the style is switched to owner-draw; check mode and radio
    // flag are derived from it, and a group box gets neither.
    EXPECT_EQ(b.m_nTemplateType, static_cast<int>(c.type));
    EXPECT_EQ(b.m_nCheckMode, c.checkMode);
    EXPECT_EQ(b.m_bRadio, c.radio);
    EXPECT_EQ(b.IsDefaultButton(), c.isDefault);
    EXPECT_EQ(b.GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
    // WM_GETDLGCODE tells the dialog manager whether this is the default button; exactly one of
    // the two flags must be set.
    UINT code = static_cast<UINT>(b.SendMessage(WM_GETDLGCODE));
    EXPECT_EQ((code & DLGC_DEFPUSHBUTTON) != 0, c.isDefault == TRUE);
    EXPECT_EQ((code & DLGC_UNDEFPUSHBUTTON) != 0, c.isDefault == FALSE);
    b.DestroyWindow();
  }
}

TEST_F(ButtonSTTest, StyleAndCheckMessages) {
  ProbeButton b;
  ASSERT_NO_FATAL_FAILURE(Make(b));
  // BM_SETSTYLE changes the default flag only; the type bits stay BS_OWNERDRAW.
  b.SendMessage(BM_SETSTYLE, BS_DEFPUSHBUTTON, FALSE);
  EXPECT_TRUE(b.IsDefaultButton());
  EXPECT_EQ(b.GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW)) << "the button stays owner-drawn";
  b.SendMessage(BM_SETSTYLE, BS_PUSHBUTTON, FALSE);
  EXPECT_FALSE(b.IsDefaultButton());

  EXPECT_EQ(b.SendMessage(BM_GETCHECK), 0) << "a push button leaves the check to the button";
  // Switching on check mode lets the button keep its own check state in answer to the check
  // messages.
  b.SetCheckMode(1);
  struct Case {
    WPARAM check;
    int stored;
  };
  // BM_SETCHECK always answers 0; BST_CHECKED and BST_INDETERMINATE are kept as 1, while
  // BST_UNCHECKED and the value 7 are kept as 0.
  for (const Case& c : {Case{BST_CHECKED, 1}, Case{BST_UNCHECKED, 0}, Case{BST_INDETERMINATE, 1}, Case{7, 0}}) {
    SCOPED_TRACE(c.check);
    EXPECT_EQ(b.SendMessage(BM_SETCHECK, c.check), 0);
    EXPECT_EQ(b.GetCheckState(), c.stored);
    EXPECT_EQ(b.SendMessage(BM_GETCHECK), c.stored);
  }
  // SetCheckState with 5 is accepted and stored as 1.
  EXPECT_EQ(b.SetCheckState(5), CButtonST::kDone);
  EXPECT_EQ(b.GetCheckState(), 1) << "any non-zero check is 1";
}

TEST_F(ButtonSTTest, ClicksFlipCheckBoxesButNotACheckedRadioButton) {
  struct Case {
    const char* what;
    DWORD type;
    std::vector<int> after;  // the check after each click
  };
  const Case cases[] = {
      {"check box", BS_AUTOCHECKBOX, {1, 0, 1}},
      {"radio button", BS_AUTORADIOBUTTON, {1, 1, 1}},
      {"push button", BS_PUSHBUTTON, {0, 0, 0}},
  };
  // Count is checked with the case's own id, and the commands are cleared per case, so clicks of
  // earlier buttons are not counted.
  UINT id = 4000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProbeButton b;
    ASSERT_NO_FATAL_FAILURE(Make(b, c.type, L"", ++id));
    parent.commands.clear();
    for (int expected : c.after) {
      // A real press and release at the left edge, which also hits the box of a check box.
      QTest::mouseClick(b.GetWidget(), Qt::LeftButton, Qt::NoModifier, Inside(b));
      // A check box toggles on each click, a radio button only ever becomes checked, and a push
      // button stays at 0.
      EXPECT_EQ(b.GetCheckState(), expected);
    }
    // Every click reaches the parent as BN_CLICKED, including clicks that leave a radio button
    // unchanged.
    EXPECT_EQ(parent.Count(id, BN_CLICKED), 3) << "the parent hears every click";
    b.DestroyWindow();
  }
}

TEST_F(ButtonSTTest, ADoubleClickIsTwoClicks) {
  ProbeButton b;
  ASSERT_NO_FATAL_FAILURE(Make(b, BS_AUTOCHECKBOX));
  // What the system delivers for a double click: press, release, double click, release.
  QWidget* w = b.GetWidget();
  const QPoint at = Inside(b);
  const struct {
    QEvent::Type type;
    Qt::MouseButtons buttons;
  } events[] = {{QEvent::MouseButtonPress, Qt::LeftButton},
                {QEvent::MouseButtonRelease, Qt::NoButton},
                {QEvent::MouseButtonDblClick, Qt::LeftButton},
                {QEvent::MouseButtonRelease, Qt::NoButton}};
  // The events are sent straight to the widget so the double-click event arrives exactly as
  // listed, without the click timing of a real mouse.
  for (const auto& e : events) {
    QMouseEvent event(e.type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton, e.buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
  }
  // The double-click event counts as a second press, so two clicks reach the parent and the check
  // box toggles twice, ending at 0.
  EXPECT_EQ(parent.Count(1007, BN_CLICKED), 2);
  EXPECT_EQ(b.GetCheckState(), 0) << "checked and unchecked again";
}

// ---- hover -----------------------------------------------------------------------------------

TEST_F(ButtonSTTest, HoverFollowsTheMouseOnFlatButtonsOnly) {
  struct Case {
    const char* what;
    BOOL flat;
    Qt::MouseButtons held;
    bool hovered;
  };
  const Case cases[] = {
      {"flat button", TRUE, Qt::NoButton, true},
      {"dragged onto from elsewhere", TRUE, Qt::LeftButton, false},
      {"button with a 3-D look", FALSE, Qt::NoButton, false},
  };
  std::vector<platform::SoundRequest> sounds;
  // The handler returns TRUE and records each sound request instead of playing it, so the test can
  // count them.
  platform::SetSoundHandler([&](const platform::SoundRequest& r) {
    sounds.push_back(r);
    return TRUE;
  });
  UINT id = 5000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sounds.clear();
    ProbeButton b;
    ASSERT_NO_FATAL_FAILURE(Make(b, BS_PUSHBUTTON, L"", ++id));
    // Only flat buttons are expected to track hover; a button with a 3-D look never sets
    // m_bMouseOver.
    b.SetFlatLook(c.flat);
    b.SetButtonSound(L"/sounds/hover.wav");
    QWidget* w = b.GetWidget();
    // Windows hear of every move over them, pressed button or not.
    w->setMouseTracking(true);
    QPoint at = w->rect().center();
    // A move with the left button held stands for a drag that started elsewhere, which must not
    // start a hover.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, c.held, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    EXPECT_EQ(b.m_bMouseOver != FALSE, c.hovered);
    EXPECT_EQ(sounds.size(), c.hovered ? 1u : 0u) << "the hover sound plays once per hover";
    // A second move while already hovered must not play the sound again.
    QApplication::sendEvent(w, &move);
    EXPECT_EQ(sounds.size(), c.hovered ? 1u : 0u);
    QEvent leave(QEvent::Leave);
    // A Leave event clears the hover in every case, whether or not a hover had started.
    QApplication::sendEvent(w, &leave);
    EXPECT_FALSE(b.m_bMouseOver) << "leaving the window ends the hover at once";
    b.DestroyWindow();
  }
}

// ---- menu, link, sounds ----------------------------------------------------------------------

TEST_F(ButtonSTTest, TheMenuDropsDownAndPostsTheChoice) {
  const UINT kMenu = 64100;
  // A menu template with one popup, "Port", holding COM1 with id 501 and COM2 with id 502.
  platform::RegisterMenuTemplate(
      kMenu, {MenuTemplateItem(L"Port", 0, MF_POPUP, {MenuTemplateItem(L"COM1", 501), MenuTemplateItem(L"COM2", 502)})});
  auto& modal = platform::ModalService::Instance();
  modal.InstallScript();
  // The script answers the popup menu; any other modal request fails the test.
  modal.SetUnexpectedHandler([](const platform::ModalRecord& r) {
    ADD_FAILURE() << "unexpected modal request: " << platform::DescribeModalRecord(r).q().toStdString();
  });
  ProbeButton b;
  ASSERT_NO_FATAL_FAILURE(Make(b));
  ASSERT_EQ(b.AttachMenu(kMenu, parent.m_hWnd), CButtonST::kDone);
  ASSERT_EQ(b.SetMenuNotify(parent.m_hWnd, kMenuNotify, 0), CButtonST::kDone);
  struct Case {
    const char* what;
    UINT choice;
  };
  for (const Case& c : {Case{"dismissed", 0}, Case{"COM2 chosen", 502}}) {
    SCOPED_TRACE(c.what);
    parent.commands.clear();
    parent.menuNotices.clear();
    // The queued answer is the id the menu returns: 0 means the menu was dismissed, 502 picks
    // COM2.
    modal.ExpectMenu(c.choice);
    QTest::mouseClick(b.GetWidget(), Qt::LeftButton, Qt::NoModifier, b.GetWidget()->rect().center());
    // No pending answers means the click really showed the menu and used up the queued answer.
    EXPECT_EQ(modal.PendingAnswers(), 0u);
    ASSERT_EQ(parent.menuNotices.size(), 1u) << "the owner prepares the menu before it drops down";
    // The notification's wParam carries the menu handle, sent before the menu is shown so the
    // owner can prepare it.
    EXPECT_TRUE(IsMenu(reinterpret_cast<HMENU>(parent.menuNotices[0])));
    if (c.choice == 0) {
      // Processing events lets any posted command arrive before the check that none came.
      QApplication::processEvents();
      EXPECT_EQ(parent.Count(502, 0), 0) << "a dismissed menu posts nothing";
    } else {
      // The choice arrives as WM_COMMAND with the item id and code 0, posted rather than sent, so
      // the test waits for it.
      EXPECT_TRUE(QTest::qWaitFor([&] { return parent.Count(c.choice, 0) == 1; }));
    }
  }
  std::vector<platform::ModalRecord> shown = modal.Records();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().kind, platform::ModalKind::PopupMenu);
  CRect r;
  b.GetWindowRect(&r);
  // The menu opens at the button's lower-left corner in screen coordinates, taken from
  // GetWindowRect.
  EXPECT_EQ(shown.back().point.x, r.left);
  EXPECT_EQ(shown.back().point.y, r.bottom) << "below the button's lower-left corner";
}

TEST_F(ButtonSTTest, ALinkIsOpenedOnClick) {
  std::vector<platform::ShellRequest> opened;
  platform::SetShellHandler([&](const platform::ShellRequest& r) {
    opened.push_back(r);
    return TRUE;
  });
  ProbeButton b;
  ASSERT_NO_FATAL_FAILURE(Make(b));
  // The long link is 24 + 300 = 324 characters, more than the length the shell request may carry.
  std::wstring longLink = L"https://example.invalid/" + std::wstring(300, L'a');
  struct Case {
    const wchar_t* link;
    size_t opens;
    size_t length;
  };
  // The short link is 24 + 8 = 32 characters and arrives whole; the long one arrives cut to 259
  // characters; a null link clears it, so a click opens nothing.
  const Case cases[] = {
      {L"https://example.invalid/brelvano", 1, 32},
      {longLink.c_str(), 1, 259},
      {nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    opened.clear();
    EXPECT_EQ(b.SetLink(c.link), CButtonST::kDone);
    QTest::mouseClick(b.GetWidget(), Qt::LeftButton, Qt::NoModifier, b.GetWidget()->rect().center());
    ASSERT_EQ(opened.size(), c.opens);
    if (c.opens == 0) continue;
    EXPECT_EQ(opened[0].verb, CString(L"open"));
    EXPECT_EQ(opened[0].file.GetLength(), static_cast<int>(c.length));
    EXPECT_EQ(opened[0].show, SW_SHOWMAXIMIZED);
    // SEE_MASK_FLAG_NO_UI asks the shell to show no error dialogs of its own.
    EXPECT_EQ(opened[0].mask, SEE_MASK_FLAG_NO_UI);
  }
}

TEST_F(ButtonSTTest, SoundRecordsCarryTheirFlags) {
  std::vector<platform::SoundRequest> played;
  platform::SetSoundHandler([&](const platform::SoundRequest& r) {
    played.push_back(r);
    return TRUE;
  });
  ProbeButton b;
  ASSERT_NO_FATAL_FAILURE(Make(b));
  // A module handle value that is only carried through into the sound request and compared there.
  HMODULE module = reinterpret_cast<HMODULE>(0x500);
  struct Case {
    const char* what;
    const wchar_t* sound;
    HMODULE module;
    BOOL async;
    DWORD flags;
  };
  // A null module means the sound is a file name; a module makes it a resource, and the async flag
  // adds SND_ASYNC; SND_NODEFAULT and SND_NOWAIT are always present.
  const Case cases[] = {
      {"a file, played asynchronously", L"/sounds/click.wav", nullptr, TRUE,
       SND_FILENAME | SND_NODEFAULT | SND_NOWAIT | SND_ASYNC},
      {"a file, played while waiting", L"/sounds/click.wav", nullptr, FALSE, SND_FILENAME | SND_NODEFAULT | SND_NOWAIT},
      {"a resource of a module", L"CLICK", module, TRUE, SND_RESOURCE | SND_NODEFAULT | SND_NOWAIT | SND_ASYNC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    played.clear();
    EXPECT_EQ(b.SetButtonSound(c.sound, c.module, TRUE, c.async), CButtonST::kDone);
    QTest::mouseClick(b.GetWidget(), Qt::LeftButton, Qt::NoModifier, b.GetWidget()->rect().center());
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].sound, CString(c.sound));
    EXPECT_EQ(played[0].module, c.module);
    EXPECT_EQ(played[0].flags, c.flags);
  }
  played.clear();
  // Setting a null sound clears the click sound, so the following click plays nothing.
  EXPECT_EQ(b.SetButtonSound(nullptr, nullptr, TRUE), CButtonST::kDone);
  QTest::mouseClick(b.GetWidget(), Qt::LeftButton, Qt::NoModifier, b.GetWidget()->rect().center());
  EXPECT_TRUE(played.empty()) << "a cleared record plays nothing";
}

// ---- captions ----------------------------------------------------------------------------------

TEST_F(ButtonSTTest, CaptionColoursFollowTheState) {
  ProbeButton b;
  ASSERT_NO_FATAL_FAILURE(Make(b, BS_PUSHBUTTON, L"Connect"));
  // Six distinct reds, one per colour slot, so the caption's colour reveals which slot was chosen.
  const COLORREF shades[] = {RGB(10, 0, 0), RGB(20, 0, 0), RGB(30, 0, 0), RGB(40, 0, 0), RGB(50, 0, 0), RGB(60, 0, 0)};
  for (BYTE i = 0; i < 6; ++i) b.SetStateColor(i, shades[i], FALSE);
  struct Case {
    const char* what;
    int checkMode;
    int check;
    UINT state;
    bool hover;
    COLORREF text;
  };
  // Idle text uses slot 3, hovered and pressed use slot 1, focused uses slot 5; a hovered but
  // unchecked check box keeps slot 3, while a checked one uses slot 1.
  const Case cases[] = {
      {"idle", 0, 0, 0, false, shades[3]},
      {"hovered", 0, 0, 0, true, shades[1]},
      {"pressed", 0, 0, ODS_SELECTED, false, shades[1]},
      {"focused", 0, 0, ODS_FOCUS, false, shades[5]},
      {"disabled: readable grey, not the face colour", 0, 0, ODS_DISABLED, false, GetSysColor(COLOR_GRAYTEXT)},
      {"check box hovered, unchecked", 1, 0, 0, true, shades[3]},
      {"check box checked", 1, 1, 0, false, shades[1]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    b.m_nCheckMode = c.checkMode;
    b.m_nCheck = c.check;
    b.m_bMouseOver = c.hover ? TRUE : FALSE;
    Canvas canvas(100, 30, kGreen);
    std::vector<DrawRecord> texts = Only(Face(b, canvas, c.state, 100, 30), DrawOp::DrawText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, CString(L"Connect"));
    EXPECT_EQ(texts[0].textColor & 0xFFFFFFu, c.text);
    // The caption is drawn with a transparent background, so the face shows between the letters.
    EXPECT_EQ(texts[0].bkMode, TRANSPARENT);
  }
}

TEST_F(ButtonSTTest, CaptionLinesStartAtTheTopOrHalfTheFreeHeightBelowIt) {
  CDC dc;
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  // The expected line tops are computed from this line height; with h = 16 and a gap of 3 the free
  // height is 60 - 32 - 3 = 25, giving a first top of 25 / 2 + 2 = 14 and a second of 14 + 16 + 3
  // = 33.
  const int h = static_cast<int>(tm.tmHeight);
  struct Case {
    const char* what;
    DWORD style;
    int checkMode;
    int gap;
    int firstTop;  // -1: half the free height below the top
  };
  // Without the centring bit the first line starts 2 pixels below the top whatever the gap; with
  // it, half the free height is added to those 2 pixels.
  const Case cases[] = {
      {"push button", 0, 0, 0, 2},
      {"push button with a line gap", 0, 0, 3, 2},
      {"push button with the centring bit", CButtonST::kCaptionCentredStyle, 0, 3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProbeButton b;
    // The "\n" gives two caption lines, each drawn by its own DrawText call.
    ASSERT_NO_FATAL_FAILURE(Make(b, BS_PUSHBUTTON | c.style, L"one\ntwo"));
    b.SetLineGap(c.gap);
    b.m_nCheckMode = c.checkMode;
    Canvas canvas(100, 60, kGreen);
    const std::vector<DrawRecord> texts = Only(Face(b, canvas, 0, 100, 60), DrawOp::DrawText);
    ASSERT_EQ(texts.size(), 2u);
    const int free = 60 - 2 * h - c.gap;
    const int first = c.firstTop >= 0 ? c.firstTop : free / 2 + 2;
    EXPECT_EQ(texts[0].rect.top, first);
    // Each following line starts one line height plus the gap below the previous one.
    EXPECT_EQ(texts[1].rect.top, first + h + c.gap);
    b.DestroyWindow();
  }
}

TEST_F(ButtonSTTest, DisablingTakesTheFocusOnlyFromTheButtonItself) {
  ProbeButton b;
  ASSERT_NO_FATAL_FAILURE(Make(b));
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(20, 60, 120, 80), &parent, 2001));
  edit.SetFocus();
  // Focus changes are processed through the event loop, so the test pumps events until the edit
  // control holds the focus.
  ASSERT_TRUE(platform::PumpUntil([&] { return CWnd::GetFocus() == &edit; }, 5000));
  // Disabling the button while another control has the focus must leave that focus where it is.
  b.EnableWindow(FALSE);
  platform::PumpPendingEvents();
  EXPECT_EQ(CWnd::GetFocus(), &edit) << "the user's field keeps the focus";
  b.EnableWindow(TRUE);
  b.SetFocus();
  ASSERT_TRUE(platform::PumpUntil([&] { return CWnd::GetFocus() == &b; }, 5000));
  // Disabling the button while it has the focus must move the focus away from it.
  b.EnableWindow(FALSE);
  platform::PumpPendingEvents();
  EXPECT_NE(CWnd::GetFocus(), &b) << "a disabled button gives its focus away";
}

TEST_F(ButtonSTTest, CaptionsBreakAtLineEndsBlanksAndTheWidth) {
  CDC dc;
  // The widths of these samples are the breaking widths: "aa aa aa" at the width of "aa aa" is
  // expected to give "aa" and then "aa aa".
  const int fiveWide = dc.GetTextExtent(CString(L"aa aa")).cx;
  const int fourWide = dc.GetTextExtent(CString(L"aaaa")).cx;
  struct Case {
    const wchar_t* text;
    int width;
    std::vector<CString> lines;
  };
  // Lines end at "\r\n", "\n" or "\r"; a word wider than the width is cut at the width, eight a's
  // giving two lines of four; an empty caption gives one empty line.
  const Case cases[] = {
      {L"one", 1000, {L"one"}},
      {L"a\r\nb\nc\rd", 1000, {L"a", L"b", L"c", L"d"}},
      {L"aa aa aa", fiveWide, {L"aa", L"aa aa"}},
      {L"aaaaaaaa", fourWide, {L"aaaa", L"aaaa"}},
      {L"", 50, {L""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.text).q().toStdString());
    // BreakCaption is static, so it is tested with a bare context and without any button.
    EXPECT_EQ(CButtonST::BreakCaption(&dc, c.text, c.width), c.lines);
  }
}

}  // namespace
