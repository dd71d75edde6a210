// The GDI objects behind the handles (pens, brushes, fonts, bitmaps, icons, regions), their
// wrapper classes, the stock objects, and the fixed tables of system colours and metrics.
#include <QFontMetrics>
#include <QApplication>
#include <QGuiApplication>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/gdi.h"
#include "platform/gdi_internal.h"
#include "platform/resources.h"

namespace platform {
namespace gdi {
namespace {

// Upper bound on the magnitude of lfHeight in MakeFont, so a height of, say, -100000 becomes a
// 2048-pixel font instead of an enormous one.
constexpr int kMaxFontPixels = 2048;
// Pixel size MakeFont uses when lfHeight is zero.
constexpr int kDefaultFontPixels = 11;
// Cap on width times height checked by ValidBitmapSize: 64 Mi pixels, so 8192 x 8192 (67,108,864)
// is the largest square accepted.
constexpr long long kMaxBitmapPixels = 64LL * 1024 * 1024;
constexpr int kMaxBitmapSide = 32767;

// Single table behind every handle. The mutex is recursive because StockHandle and
// GetSysColorBrush hold it while calling Register, which locks it again; a plain mutex would
// deadlock there.
struct ObjectTable {
  std::recursive_mutex mu;
  // Handle value to the shared object it names; an entry exists from Register until Remove.
  std::unordered_map<uintptr_t, ObjectPtr> objects;
  std::unordered_map<uintptr_t, CGdiObject*> owners;
  // Wrappers the table creates itself in Wrapper for handles that have no owner, kept until the
  // handle is removed.
  std::unordered_map<uintptr_t, std::unique_ptr<CGdiObject>> standIns;
  std::vector<std::unique_ptr<CGdiObject>> retired;  // stand-ins of deleted handles, freed later
  // Keys start at 0x10000 and grow by 16, so no handle ever equals a small value from 1 to
  // COLOR_MENUBAR + 1, which ResolveBrush reads as a system colour index.
  uintptr_t next = 0x10000;
  // Stock objects by GetStockObject index, filled lazily by StockHandle and never removed.
  HGDIOBJ stock[DEFAULT_GUI_FONT + 1] = {};
  // Shared system colour brushes by COLOR_ index, filled lazily by GetSysColorBrush.
  HGDIOBJ sysBrushes[COLOR_MENUBAR + 1] = {};
  HGDIOBJ defaultBitmap = nullptr;
  std::unordered_map<QString, HGDIOBJ> windowFonts;  // FontHandleOf, by font key
};

// Built on first call, which C++ makes thread-safe for a function-local static, and never freed,
// so wrapper destructors that run at exit still find the table.
ObjectTable& T() {
  static ObjectTable* table = new ObjectTable;  // lives for the whole process (objects may die after Qt)
  return *table;
}

uintptr_t ObjectKey(HGDIOBJ h) { return reinterpret_cast<uintptr_t>(h); }

// Checks the dynamic type of an owner against the object's kind, so a wrapper of the wrong class
// bound to a handle is passed over. Icons have no wrapper class, so they never match.
bool IsObjectOfKind(CGdiObject* o, Kind kind) {
  switch (kind) {
    case Kind::Pen: return dynamic_cast<CPen*>(o) != nullptr;
    case Kind::Brush: return dynamic_cast<CBrush*>(o) != nullptr;
    case Kind::Font: return dynamic_cast<CFont*>(o) != nullptr;
    case Kind::Bitmap: return dynamic_cast<CBitmap*>(o) != nullptr;
    case Kind::Region: return dynamic_cast<CRgn*>(o) != nullptr;
    case Kind::Icon: return false;
  }
  return false;
}

// Creates the table-owned wrapper for a kind; icons get none, which makes Wrapper and FromHandle
// return null for icon handles.
CGdiObject* NewStandIn(Kind kind) {
  switch (kind) {
    case Kind::Pen: return new CPen;
    case Kind::Brush: return new CBrush;
    case Kind::Font: return new CFont;
    case Kind::Bitmap: return new CBitmap;
    case Kind::Region: return new CRgn;
    case Kind::Icon: return nullptr;
  }
  return nullptr;
}

// Marks the object as stock, so Remove later reports success without erasing it; stock handles
// stay valid for the whole process.
HGDIOBJ RegisterStock(ObjectPtr o) {
  o->stock = true;
  return Register(std::move(o));
}

// The LOGFONT is zero-initialised and at most LF_FACESIZE - 1 characters are copied, so the face
// name always keeps its terminator.
LOGFONT MakeLogFont(int height, int weight, BYTE pitchFamily, const wchar_t* face) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = pitchFamily;
  std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

// The low two bits of lfPitchAndFamily hold the pitch and the high nibble the family. Monospace is
// tested first, so a FIXED_PITCH | FF_ROMAN font is treated as monospace; "Courier New" matches by
// name, and "Times New Roman" is treated as serif.
QFont::StyleHint HintFor(const LOGFONT& lf, const QString& face) {
  const QString f = face.toLower();
  if ((lf.lfPitchAndFamily & 0x3) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN ||
      f.contains(QLatin1String("courier")) || f == QLatin1String("terminal") || f == QLatin1String("fixedsys") ||
      f == QLatin1String("consolas") || f == QLatin1String("lucida console")) {
    return QFont::Monospace;
  }
  if ((lf.lfPitchAndFamily & 0xF0) == FF_ROMAN || f.startsWith(QLatin1String("times"))) return QFont::Serif;
  return QFont::SansSerif;
}

// The largest pixel size whose cell (ascent + descent) fits the height.
int FitCellHeight(QFont f, int cell) {
  // QFontMetrics needs a GUI application, so without one the cell height is used as the pixel size
  // unchanged.
  if (!HaveGui()) return cell;
  // Binary search over pixel sizes 1..cell; best always holds the largest size seen so far whose
  // line height fits, and it stays 1 if even that does not fit. For a cell of 16, it might try 8,
  // then 12, then 14, and end at the largest size whose height is at most 16.
  int lo = 1, hi = cell, best = 1;
  while (lo <= hi) {
    // Written this way so lo + hi cannot overflow for large cells.
    int mid = lo + (hi - lo) / 2;
    f.setPixelSize(mid);
    if (QFontMetrics(f).height() <= cell) {
      best = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return best;
}

// Maps a region to the GDI result codes: empty is NULLREGION, a single rectangle is SIMPLEREGION,
// anything else is COMPLEXREGION.
int RegionComplexity(const QRegion& r) {
  if (r.isEmpty()) return NULLREGION;
  return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Shaped regions are rasterised scan line by scan line; beyond this distance from the origin
// (far outside any window) they are cut off, so absurd coordinates cost no more than large ones.
constexpr int kShapeLimit = 4096;

// True when the whole rectangle lies inside the 8192-pixel square centred on the origin that
// kShapeLimit describes.
bool WithinShapeLimit(const QRectF& r) {
  return r.left() >= -kShapeLimit && r.top() >= -kShapeLimit && r.right() <= kShapeLimit && r.bottom() <= kShapeLimit;
}

// Clips an out-of-bounds path to that square before it is rasterised. toFillPolygon flattens
// curves into straight segments, and toPolygon rounds them to integer points, so the region keeps
// the path's fill rule but only approximates its curves.
QRegion BoundedRegion(QPainterPath path) {
  if (!WithinShapeLimit(path.boundingRect())) {
    QPainterPath box;
    box.addRect(QRectF(-kShapeLimit, -kShapeLimit, 2.0 * kShapeLimit, 2.0 * kShapeLimit));
    path = path.intersected(box);
  }
  return QRegion(path.toFillPolygon().toPolygon(), path.fillRule());
}

// The size is taken as long long so w * h cannot overflow. For example, 32767 x 2048 (67,106,816
// pixels) is accepted, but 32767 x 2049 goes over the pixel cap and is rejected.
bool ValidBitmapSize(long long w, long long h) {
  return w > 0 && h > 0 && w <= kMaxBitmapSide && h <= kMaxBitmapSide && w * h <= kMaxBitmapPixels;
}

// Bytes per packed row, rounded up to a whole 16-bit word. A width of 10 at 1 bpp gives (10 + 15)
// / 16 = 1 word, or 2 bytes; a width of 3 at 24 bpp needs 9 bytes and is padded to 10.
int RowBytes(int width, int bpp) { return ((width * bpp + 15) / 16) * 2; }

}  // namespace

// ---- helpers ----

bool HaveGui() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// Only the low three bytes of the COLORREF are read, so any flag byte above them is ignored.
QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Alpha is dropped; the result is a plain RGB COLORREF.
COLORREF FromQColor(QColor c) {
  QRgb v = c.rgb();
  return RGB(qRed(v), qGreen(v), qBlue(v));
}

// Swapped corners are put in order first, and the extents are computed in long long and capped at
// INT_MAX so extreme coordinates cannot overflow. For example, RECT{10, 20, 0, 5} becomes QRect(0,
// 5, 10, 15).
QRect ToQRect(const RECT& r) {
  long long l = std::min(r.left, r.right), rr = std::max(r.left, r.right);
  long long t = std::min(r.top, r.bottom), b = std::max(r.top, r.bottom);
  long long w = std::min<long long>(rr - l, INT_MAX), h = std::min<long long>(b - t, INT_MAX);
  return QRect(static_cast<int>(l), static_cast<int>(t), static_cast<int>(w), static_cast<int>(h));
}

// The scan stops at LF_FACESIZE, so a face array with no terminator still yields at most that many
// characters.
QString FaceName(const LOGFONT& lf) {
  size_t n = 0;
  while (n < LF_FACESIZE && lf.lfFaceName[n] != 0) ++n;
  return QString::fromWCharArray(lf.lfFaceName, static_cast<qsizetype>(n));
}

// Reduces every image to one of the two 32-bit formats, whose scan lines the rest of this code
// reads as QRgb arrays.
QImage NormaliseImage(const QImage& image) {
  if (image.isNull()) return QImage();
  if (image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_ARGB32);
  return image.convertToFormat(QImage::Format_RGB32);
}

// Returns the image with every alpha byte forced to 0xFF and labelled RGB32.
QImage OpaqueCopy(QImage image) {
  // A temporary of the same depth (a patch just copied out) is converted in its own pixels.
  QImage out = std::move(image).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) line[x] |= 0xFF000000u;
  }
  // Only relabels the buffer; this is valid because RGB32 expects the top byte to be 0xFF, which
  // the loop has just set on every pixel.
  out.reinterpretAsFormat(QImage::Format_RGB32);
  return out;
}

// ---- handle table ----

HGDIOBJ Register(ObjectPtr object) {
  // A null object yields a null handle, which makes AttachNew and the Create functions fail.
  if (!object) return nullptr;
  ObjectTable& t = T();
  std::lock_guard<std::recursive_mutex> lock(t.mu);
  t.retired.clear();
  uintptr_t key = t.next;
  t.next += 16;
  t.objects.emplace(key, std::move(object));
  return reinterpret_cast<HGDIOBJ>(key);
}

// Returns a shared_ptr, so the object stays alive for the caller even if another thread removes
// its handle meanwhile.
ObjectPtr Lookup(HGDIOBJ handle) {
  if (handle == nullptr) return nullptr;
  ObjectTable& t = T();
  std::lock_guard<std::recursive_mutex> lock(t.mu);
  auto it = t.objects.find(ObjectKey(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

// A handle of another kind gives null, just as an unknown handle does.
ObjectPtr Lookup(HGDIOBJ handle, Kind kind) {
  ObjectPtr o = Lookup(handle);
  return (o && o->kind == kind) ? o : nullptr;
}

bool Remove(HGDIOBJ handle) {
  ObjectTable& t = T();
  std::lock_guard<std::recursive_mutex> lock(t.mu);
  auto it = t.objects.find(ObjectKey(handle));
  if (it == t.objects.end()) return false;
  if (it->second->stock) return true;
  t.objects.erase(it);
  t.owners.erase(ObjectKey(handle));
  auto s = t.standIns.find(ObjectKey(handle));
  if (s != t.standIns.end()) {
    s->second->m_hObject = nullptr;
    t.retired.push_back(std::move(s->second));
    t.standIns.erase(s);
  }
  return true;
}

// Overwrites any earlier binding, so the last wrapper to attach a handle is the one FromHandle
// returns.
void SetOwner(HGDIOBJ handle, CGdiObject* owner) {
  ObjectTable& t = T();
  std::lock_guard<std::recursive_mutex> lock(t.mu);
  t.owners[ObjectKey(handle)] = owner;
}

// Erases the binding only if this wrapper still holds it, so detaching an old wrapper cannot
// unbind a newer one.
void ClearOwner(HGDIOBJ handle, CGdiObject* owner) {
  ObjectTable& t = T();
  std::lock_guard<std::recursive_mutex> lock(t.mu);
  auto it = t.owners.find(ObjectKey(handle));
  if (it != t.owners.end() && it->second == owner) t.owners.erase(it);
}

CGdiObject* Wrapper(HGDIOBJ handle, Kind kind) {
  ObjectTable& t = T();
  std::lock_guard<std::recursive_mutex> lock(t.mu);
  t.retired.clear();
  auto it = t.objects.find(ObjectKey(handle));
  if (it == t.objects.end() || it->second->kind != kind) return nullptr;
  auto o = t.owners.find(ObjectKey(handle));
  if (o != t.owners.end() && IsObjectOfKind(o->second, kind)) return o->second;
  auto s = t.standIns.find(ObjectKey(handle));
  if (s != t.standIns.end()) return s->second.get();
  CGdiObject* w = NewStandIn(kind);
  if (w == nullptr) return nullptr;
  w->m_hObject = handle;
  t.standIns.emplace(ObjectKey(handle), std::unique_ptr<CGdiObject>(w));
  return w;
}

// Indexes outside 0..DEFAULT_GUI_FONT, or inside it but without a case below, give null. The first
// call for an index builds and registers the object under the lock; every later call returns the
// same handle.
HGDIOBJ StockHandle(int index) {
  if (index < 0 || index > DEFAULT_GUI_FONT) return nullptr;
  ObjectTable& t = T();
  std::lock_guard<std::recursive_mutex> lock(t.mu);
  if (t.stock[index] != nullptr) return t.stock[index];
  ObjectPtr o;
  switch (index) {
    case WHITE_BRUSH: o = MakeBrush(BS_SOLID, RGB(255, 255, 255), 0); break;
    case LTGRAY_BRUSH: o = MakeBrush(BS_SOLID, RGB(192, 192, 192), 0); break;
    case GRAY_BRUSH: o = MakeBrush(BS_SOLID, RGB(128, 128, 128), 0); break;
    case DKGRAY_BRUSH: o = MakeBrush(BS_SOLID, RGB(64, 64, 64), 0); break;
    case BLACK_BRUSH: o = MakeBrush(BS_SOLID, RGB(0, 0, 0), 0); break;
    case NULL_BRUSH: o = MakeBrush(BS_NULL, 0, 0); break;
    case WHITE_PEN: o = MakePen(PS_SOLID, 0, RGB(255, 255, 255)); break;
    case BLACK_PEN: o = MakePen(PS_SOLID, 0, RGB(0, 0, 0)); break;
    case NULL_PEN: o = MakePen(PS_NULL, 0, 0); break;
    // A positive height here is a cell height, which MakeFont fits later. The negative heights for
    // the variable-pitch fonts below are character heights in pixels.
    case OEM_FIXED_FONT: o = MakeFont(MakeLogFont(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, L"Terminal")); break;
    case ANSI_FIXED_FONT: o = MakeFont(MakeLogFont(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, L"Courier")); break;
    case ANSI_VAR_FONT: o = MakeFont(MakeLogFont(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, L"MS Sans Serif")); break;
    // These two indexes share one recipe but each gets its own object and handle in its own stock
    // slot.
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: o = MakeFont(MakeLogFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, L"System")); break;
    case SYSTEM_FIXED_FONT: o = MakeFont(MakeLogFont(15, FW_NORMAL, FIXED_PITCH | FF_MODERN, L"Fixedsys")); break;
    case DEFAULT_GUI_FONT: o = MakeFont(MakeLogFont(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, L"MS Shell Dlg")); break;
    default: return nullptr;
  }
  t.stock[index] = RegisterStock(o);
  return t.stock[index];
}

// A 1 x 1 black, 1-bit, stock bitmap, built once under the lock and shared by every caller.
HGDIOBJ DefaultBitmapHandle() {
  ObjectTable& t = T();
  std::lock_guard<std::recursive_mutex> lock(t.mu);
  if (t.defaultBitmap == nullptr) {
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(Qt::black);
    t.defaultBitmap = RegisterStock(MakeBitmap(one, 1));
  }
  return t.defaultBitmap;
}

// Handle values 1..COLOR_MENUBAR + 1 stand for a system colour index plus one. For example,
// (HBRUSH)6 maps to index 5, the white COLOR_WINDOW brush, while 26 maps to the unused index 25
// and resolves to nothing. resolved receives the mapped handle even when the lookup then fails.
ObjectPtr ResolveBrush(HBRUSH brush, HGDIOBJ* resolved) {
  HGDIOBJ h = brush;
  uintptr_t v = ObjectKey(h);
  if (v >= 1 && v <= COLOR_MENUBAR + 1) h = GetSysColorBrush(static_cast<int>(v - 1));
  if (resolved != nullptr) *resolved = h;
  return Lookup(h, Kind::Brush);
}

// ---- object contents ----

ObjectPtr MakePen(int style, int width, COLORREF color) {
  auto o = std::make_shared<Object>(Kind::Pen);
  // Only the style bits are kept, and any style past PS_INSIDEFRAME falls back to solid.
  o->penStyle = style & PS_STYLE_MASK;
  if (o->penStyle > PS_INSIDEFRAME) o->penStyle = PS_SOLID;
  // Negative widths become 0 and widths over 4096 are capped; QPenOf draws widths 0 and 1 as a
  // one-pixel pen.
  o->penWidth = std::clamp(width, 0, 4096);
  o->penColor = color & 0xFFFFFF;
  return o;
}

// Neither style nor hatch is checked here; QBrushOf treats unknown values as solid or horizontal.
ObjectPtr MakeBrush(int style, COLORREF color, int hatch) {
  auto o = std::make_shared<Object>(Kind::Brush);
  o->brushStyle = style;
  o->brushColor = color & 0xFFFFFF;
  o->hatch = hatch;
  return o;
}

ObjectPtr MakeFont(const LOGFONT& lfIn) {
  auto o = std::make_shared<Object>(Kind::Font);
  LOGFONT lf = lfIn;
  // Forces a terminator in case the caller's face array is full.
  lf.lfFaceName[LF_FACESIZE - 1] = 0;
  o->lf = lf;
  QFont f;
  const QString face = FaceName(lf);
  f.setFamily(face.isEmpty() ? QStringLiteral("Sans Serif") : face);
  f.setStyleHint(HintFor(lf, face));
  // Height rules: negative means character height in pixels; positive with zero width means cell
  // height, fitted lazily by ResolvedFont; positive with a width is fitted now, so the stretch
  // below measures at the final size; zero gives 11 pixels.
  long long h = lf.lfHeight;
  // Computed in long long so negating the most negative LONG cannot overflow before the 2048 cap
  // applies.
  long long mag = std::min<long long>(h < 0 ? -h : h, kMaxFontPixels);
  if (h < 0) f.setPixelSize(static_cast<int>(std::max<long long>(1, mag)));
  else if (h > 0 && lf.lfWidth == 0) {
    o->fitBase = f;
    o->fitCell = static_cast<int>(mag);
    f.setPixelSize(static_cast<int>(mag));  // until it is fitted
  } else if (h > 0) f.setPixelSize(FitCellHeight(f, static_cast<int>(mag)));
  else f.setPixelSize(kDefaultFontPixels);
  // Zero or negative weights mean FW_NORMAL and weights above FW_HEAVY are capped; the number is
  // passed through unchanged as a QFont::Weight.
  int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::min<int>(lf.lfWeight, FW_HEAVY);
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setItalic(lf.lfItalic != 0);
  f.setUnderline(lf.lfUnderline != 0);
  f.setStrikeOut(lf.lfStrikeOut != 0);
  f.setKerning(false);
  if (lf.lfQuality == NONANTIALIASED_QUALITY) f.setStyleStrategy(QFont::NoAntialias);
  // Stretch is the requested width as a percentage of the current average character width, clamped
  // to 1..4000. For example, lfWidth 9 against an average of 6 gives 150. It needs a GUI
  // application for the metrics.
  if (lf.lfWidth != 0 && HaveGui()) {
    int avg = QFontMetrics(f).averageCharWidth();
    long long w = lf.lfWidth < 0 ? -static_cast<long long>(lf.lfWidth) : lf.lfWidth;
    if (avg > 0) f.setStretch(static_cast<int>(std::clamp<long long>(w * 100 / avg, 1, 4000)));
  }
  o->font = f;
  return o;
}

// std::call_once makes the deferred cell-height fit run once per object, even when threads race.
// Zeroing fitCell marks it done. The returned reference lives as long as the object.
const QFont& ResolvedFont(Object& font) {
  std::call_once(font.fitted, [&font] {
    if (font.fitCell > 0) font.font.setPixelSize(FitCellHeight(font.fitBase, font.fitCell));
    font.fitCell = 0;
  });
  return font.font;
}

// A null image gives a null object, so the handle Register returns for it is null too.
ObjectPtr MakeBitmap(const QImage& image, int bitsPixel) {
  if (image.isNull()) return nullptr;
  auto o = std::make_shared<Object>(Kind::Bitmap);
  o->image = image;
  o->bitsPixel = bitsPixel;
  return o;
}

// Widths 0 and 1 become a cosmetic pen with flat caps; wider pens get round caps and joins.
// PS_SOLID and PS_INSIDEFRAME both fall to the solid default.
QPen QPenOf(const Object& pen) {
  if (pen.penStyle == PS_NULL) return QPen(Qt::NoPen);
  QPen p(ToQColor(pen.penColor));
  if (pen.penWidth <= 1) {
    p.setWidth(0);  // cosmetic: one pixel
    p.setCapStyle(Qt::FlatCap);
  } else {
    p.setWidth(pen.penWidth);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
  }
  switch (pen.penStyle) {
    case PS_DASH: p.setStyle(Qt::DashLine); break;
    case PS_DOT: p.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: p.setStyle(Qt::DashDotLine); break;
    case PS_DASHDOTDOT: p.setStyle(Qt::DashDotDotLine); break;
    default: p.setStyle(Qt::SolidLine); break;
  }
  return p;
}

// Unknown hatch values draw horizontal lines. A pattern brush with an empty pattern falls back to
// a solid fill in brushColor.
QBrush QBrushOf(const Object& brush) {
  switch (brush.brushStyle) {
    case BS_NULL: return QBrush(Qt::NoBrush);
    case BS_HATCHED: {
      Qt::BrushStyle s = Qt::HorPattern;
      switch (brush.hatch) {
        case HS_VERTICAL: s = Qt::VerPattern; break;
        case HS_FDIAGONAL: s = Qt::FDiagPattern; break;
        case HS_BDIAGONAL: s = Qt::BDiagPattern; break;
        case HS_CROSS: s = Qt::CrossPattern; break;
        case HS_DIAGCROSS: s = Qt::DiagCrossPattern; break;
        default: break;
      }
      return QBrush(ToQColor(brush.brushColor), s);
    }
    case BS_PATTERN:
      if (!brush.pattern.isNull()) return QBrush(brush.pattern);
      return QBrush(ToQColor(brush.brushColor));
    default: return QBrush(ToQColor(brush.brushColor));
  }
}

}  // namespace gdi

// ---- conversions for the layer ----

QColor QColorFromColorRef(COLORREF color) { return gdi::ToQColor(color); }
COLORREF ColorRefFromQColor(const QColor& color) { return gdi::FromQColor(color); }

// copy() gives the caller pixels of its own, so editing them never changes the bitmap behind the
// handle.
QImage ImageFromHBitmap(HBITMAP hBitmap) {
  gdi::ObjectPtr o = gdi::Lookup(hBitmap, gdi::Kind::Bitmap);
  return o ? o->image.copy() : QImage();
}

// A QPixmap requires a GUI application, so without one, or for an unknown handle, the result is a
// null pixmap.
QPixmap PixmapFromHBitmap(HBITMAP hBitmap) {
  QImage img = ImageFromHBitmap(hBitmap);
  if (img.isNull() || !gdi::HaveGui()) return QPixmap();
  return QPixmap::fromImage(img);
}

// The image is normalised to 32 bits and registered as a new 32-bit bitmap handle with no owner.
HBITMAP HBitmapFromImage(const QImage& image) {
  QImage img = gdi::NormaliseImage(image);
  if (img.isNull()) return nullptr;
  return static_cast<HBITMAP>(gdi::Register(gdi::MakeBitmap(img, 32)));
}

QImage ImageFromHIcon(HICON hIcon) {
  gdi::ObjectPtr o = gdi::Lookup(hIcon, gdi::Kind::Icon);
  return o ? o->image.copy() : QImage();
}

// The image is stored as ARGB32 with its hotspot at the centre, for example (16, 16) for 32 x 32.
HICON HIconFromImage(const QImage& image) {
  if (image.isNull()) return nullptr;
  auto o = std::make_shared<gdi::Object>(gdi::Kind::Icon);
  o->image = image.convertToFormat(QImage::Format_ARGB32);
  o->hotspot = QPoint(image.width() / 2, image.height() / 2);
  return static_cast<HICON>(gdi::Register(o));
}

// Goes through ResolvedFont, so a pending cell-height fit happens here on first use; the caller
// gets its own QFont.
QFont QFontFromHandle(HFONT hFont) {
  gdi::ObjectPtr o = gdi::Lookup(hFont, gdi::Kind::Font);
  return o ? gdi::ResolvedFont(*o) : QFont();
}

// Accepts the system colour index handles that ResolveBrush maps. Passing a null brush only tests
// whether the handle is a brush.
bool QBrushFromHandle(HBRUSH hBrush, QBrush* brush) {
  gdi::ObjectPtr o = gdi::ResolveBrush(hBrush);
  if (!o) return false;
  if (brush != nullptr) *brush = gdi::QBrushOf(*o);
  return true;
}

}  // namespace platform

using platform::gdi::BoundedRegion;
using platform::gdi::WithinShapeLimit;
using platform::gdi::Kind;
using platform::gdi::Lookup;
using platform::gdi::ObjectPtr;
using platform::gdi::RegionComplexity;
using platform::gdi::RowBytes;

// ---- CGdiObject ----

CGdiObject::~CGdiObject() { DeleteObject(); }

// Fails if this wrapper already holds a handle or the handle is unknown. On success it binds this
// wrapper as the owner FromHandle returns, and the table keeps the object.
BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  if (m_hObject != nullptr || !Lookup(hObject)) return FALSE;
  m_hObject = hObject;
  platform::gdi::SetOwner(hObject, this);
  return TRUE;
}

// For handles just created by Register, so the handle is not looked up again. When this wrapper is
// already in use, the new handle is removed at once so no object is left without any reference.
BOOL CGdiObject::AttachNew(HGDIOBJ hObject) {
  if (hObject == nullptr) return FALSE;
  if (m_hObject != nullptr) {
    platform::gdi::Remove(hObject);
    return FALSE;
  }
  m_hObject = hObject;
  platform::gdi::SetOwner(hObject, this);
  return TRUE;
}

// Unbinds this wrapper and returns the handle; the object stays in the table until someone deletes
// it.
HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  if (h != nullptr) platform::gdi::ClearOwner(h, this);
  m_hObject = nullptr;
  return h;
}

// A wrapper with no handle returns FALSE. Deleting a stock handle returns TRUE but leaves the
// object in place.
BOOL CGdiObject::DeleteObject() {
  if (m_hObject == nullptr) return FALSE;
  HGDIOBJ h = Detach();
  return platform::gdi::Remove(h) ? TRUE : FALSE;
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const { return ::GetObject(m_hObject, nCount, lpObject); }

UINT CGdiObject::GetObjectType() const { return ::GetObjectType(m_hObject); }

// The stock handle is bound to this wrapper as owner. Because stock objects survive Remove,
// destroying the wrapper never destroys them.
BOOL CGdiObject::CreateStockObject(int nIndex) {
  HGDIOBJ h = platform::gdi::StockHandle(nIndex);
  if (h == nullptr || m_hObject != nullptr) return FALSE;
  m_hObject = h;
  platform::gdi::SetOwner(h, this);
  return TRUE;
}

// Uses the object's own kind, so any registered pen, brush, font, bitmap or region gets a wrapper,
// while icons and unknown handles get null.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject) {
  ObjectPtr o = Lookup(hObject);
  if (!o) return nullptr;
  return platform::gdi::Wrapper(hObject, o->kind);
}

// ---- CPen ----

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
  return AttachNew(platform::gdi::Register(platform::gdi::MakePen(nPenStyle, nWidth, crColor)));
}

BOOL CPen::CreatePenIndirect(const LOGPEN* lpLogPen) {
  if (lpLogPen == nullptr) return FALSE;
  // Only the x part of lopnWidth is used as the pen width.
  return CreatePen(static_cast<int>(lpLogPen->lopnStyle), lpLogPen->lopnWidth.x, lpLogPen->lopnColor);
}

int CPen::GetLogPen(LOGPEN* pLogPen) const { return GetObject(sizeof(LOGPEN), pLogPen); }

CPen* CPen::FromHandle(HPEN hPen) { return static_cast<CPen*>(platform::gdi::Wrapper(hPen, Kind::Pen)); }

// ---- CBrush ----

BOOL CBrush::CreateSolidBrush(COLORREF crColor) {
  return AttachNew(platform::gdi::Register(platform::gdi::MakeBrush(BS_SOLID, crColor, 0)));
}

// Hatch indexes outside HS_HORIZONTAL..HS_DIAGCROSS are rejected before anything is registered.
BOOL CBrush::CreateHatchBrush(int nIndex, COLORREF crColor) {
  if (nIndex < HS_HORIZONTAL || nIndex > HS_DIAGCROSS) return FALSE;
  return AttachNew(platform::gdi::Register(platform::gdi::MakeBrush(BS_HATCHED, crColor, nIndex)));
}

// The pattern is a copy of the bitmap's pixels, so later changes to the bitmap do not reach the
// brush.
BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap) {
  if (pBitmap == nullptr) return FALSE;
  ObjectPtr bmp = Lookup(pBitmap->m_hObject, Kind::Bitmap);
  if (!bmp) return FALSE;
  auto o = platform::gdi::MakeBrush(BS_PATTERN, 0, 0);
  o->pattern = bmp->image.copy();
  return AttachNew(platform::gdi::Register(o));
}

// Only solid, null and hatched styles are built; every other style returns FALSE.
BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* lpLogBrush) {
  if (lpLogBrush == nullptr) return FALSE;
  switch (lpLogBrush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lpLogBrush->lbColor);
    case BS_NULL: return AttachNew(platform::gdi::Register(platform::gdi::MakeBrush(BS_NULL, 0, 0)));
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(lpLogBrush->lbHatch), lpLogBrush->lbColor);
    default: return FALSE;
  }
}

// Builds a new solid brush in the system colour rather than sharing the stock brush
// GetSysColorBrush returns, so this one is owned and really freed by DeleteObject. Invalid indexes
// are rejected through GetSysColorBrush.
BOOL CBrush::CreateSysColorBrush(int nIndex) {
  if (GetSysColorBrush(nIndex) == nullptr) return FALSE;
  return CreateSolidBrush(GetSysColor(nIndex));
}

int CBrush::GetLogBrush(LOGBRUSH* pLogBrush) const { return GetObject(sizeof(LOGBRUSH), pLogBrush); }

// System colour index handles resolve to the shared stock brush, and the wrapper returned is the
// one for that resolved handle.
CBrush* CBrush::FromHandle(HBRUSH hBrush) {
  HGDIOBJ h = nullptr;
  if (!platform::gdi::ResolveBrush(hBrush, &h)) return nullptr;
  return static_cast<CBrush*>(platform::gdi::Wrapper(h, Kind::Brush));
}

// ---- CFont ----

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                       BYTE nQuality, BYTE nPitchAndFamily, const CString& lpszFacename) {
  LOGFONT lf{};
  lf.lfHeight = nHeight;
  lf.lfWidth = nWidth;
  lf.lfEscapement = nEscapement;
  lf.lfOrientation = nOrientation;
  lf.lfWeight = nWeight;
  lf.lfItalic = bItalic;
  lf.lfUnderline = bUnderline;
  lf.lfStrikeOut = cStrikeOut;
  lf.lfCharSet = nCharSet;
  lf.lfOutPrecision = nOutPrecision;
  lf.lfClipPrecision = nClipPrecision;
  lf.lfQuality = nQuality;
  lf.lfPitchAndFamily = nPitchAndFamily;
  // The face is cut to LF_FACESIZE - 1 characters, so the zeroed last element stays the
  // terminator.
  std::wstring face = lpszFacename.Left(LF_FACESIZE - 1).ToWString();
  std::wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) {
  if (lpLogFont == nullptr) return FALSE;
  return AttachNew(platform::gdi::Register(platform::gdi::MakeFont(*lpLogFont)));
}

// nPointSize is passed on through lfHeight and interpreted by CreatePointFontIndirect, which
// divides by 720 against the DPI.
BOOL CFont::CreatePointFont(int nPointSize, const CString& lpszFaceName, CDC* pDC) {
  LOGFONT lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfHeight = nPointSize;
  std::wstring face = lpszFaceName.Left(LF_FACESIZE - 1).ToWString();
  std::wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  return CreatePointFontIndirect(&lf, pDC);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC) {
  if (lpLogFont == nullptr) return FALSE;
  LOGFONT lf = *lpLogFont;
  // Without a DC, 96 dots per inch is assumed.
  int dpi = pDC != nullptr ? pDC->GetDeviceCaps(LOGPIXELSY) : 96;
  // Rounds half away from zero. For example, 80 at 96 DPI gives (7680 + 360) / 720 = 11.
  long long h = (static_cast<long long>(dpi) * lf.lfHeight + (lf.lfHeight >= 0 ? 360 : -360)) / 720;
  h = std::min<long long>(h < 0 ? -h : h, INT_MAX);
  // The result is stored as a negative height, so MakeFont reads it as a character height in
  // pixels.
  lf.lfHeight = -static_cast<LONG>(h);
  return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* pLogFont) const { return GetObject(sizeof(LOGFONT), pLogFont); }

const QFont& CFont::GetQFont() const {
  ObjectPtr o = Lookup(m_hObject, Kind::Font);
  if (o) return ResolvedFont(*o);  // the object outlives the call while this wrapper holds the handle
  // Allocated once and never freed. It is returned for a null or non-font handle, so the reference
  // stays valid at any time.
  static const QFont* fallback = new QFont;
  return *fallback;
}

CFont* CFont::FromHandle(HFONT hFont) { return static_cast<CFont*>(platform::gdi::Wrapper(hFont, Kind::Font)); }

// ---- CBitmap ----

BOOL CBitmap::LoadBitmap(UINT nIDResource) {
  QImage img;
  // FindBitmapResource fills img; an unknown resource ID returns FALSE with nothing created.
  if (!platform::FindBitmapResource(nIDResource, img)) return FALSE;
  return CreateFromImage(img);
}

BOOL CBitmap::CreateFromImage(const QImage& image) {
  QImage img = platform::gdi::NormaliseImage(image);
  if (img.isNull()) return FALSE;
  return AttachNew(platform::gdi::Register(platform::gdi::MakeBitmap(img, 32)));
}

// Zero sizes give a 1 x 1 black 1-bit bitmap, and bit counts other than 1, 24 or 32 are refused.
// Pixels are always stored as RGB32; the bit count only sets the packed layout of the bits
// functions and GetObject.
BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits) {
  if (nPlanes != 1 || nWidth < 0 || nHeight < 0) return FALSE;
  if (nWidth == 0 || nHeight == 0) {
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(Qt::black);
    return AttachNew(platform::gdi::Register(platform::gdi::MakeBitmap(one, 1)));
  }
  if (nBitcount != 1 && nBitcount != 24 && nBitcount != 32) return FALSE;
  if (!platform::gdi::ValidBitmapSize(nWidth, nHeight)) return FALSE;
  QImage img(nWidth, nHeight, QImage::Format_RGB32);
  // A null image here means Qt could not allocate the pixels.
  if (img.isNull()) return FALSE;
  img.fill(Qt::black);
  auto o = platform::gdi::MakeBitmap(img, static_cast<int>(nBitcount));
  if (!o) return FALSE;
  HGDIOBJ h = platform::gdi::Register(o);
  // Attached before the bits are written, because SetBitmapBits finds the image through m_hObject.
  if (!AttachNew(h)) return FALSE;
  if (lpBits != nullptr) {
    // Same row size as RowBytes; for 8 x 2 at 1 bpp it is 2, so 4 bytes are read from lpBits.
    int stride = ((nWidth * static_cast<int>(nBitcount) + 15) / 16) * 2;
    SetBitmapBits(static_cast<DWORD>(stride) * static_cast<DWORD>(nHeight), lpBits);
  }
  return TRUE;
}

BOOL CBitmap::CreateBitmapIndirect(const BITMAP* lpBitmap) {
  if (lpBitmap == nullptr) return FALSE;
  return CreateBitmap(lpBitmap->bmWidth, lpBitmap->bmHeight, lpBitmap->bmPlanes, lpBitmap->bmBitsPixel,
                      lpBitmap->bmBits);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
  if (pDC == nullptr || nWidth < 0 || nHeight < 0) return FALSE;
  // A DC without an implementation counts as colour, so it gets a 32-bit bitmap.
  bool mono = pDC->GetImpl() != nullptr && pDC->GetImpl()->IsMonochrome();
  if (nWidth == 0 || nHeight == 0) return CreateBitmap(0, 0, 1, 1, nullptr);
  return CreateBitmap(nWidth, nHeight, 1, mono ? 1 : 32, nullptr);
}

int CBitmap::GetBitmap(BITMAP* pBitMap) const { return GetObject(sizeof(BITMAP), pBitMap); }

// The dimension is only stored and returned; it never affects the pixels.
CSize CBitmap::GetBitmapDimension() const {
  ObjectPtr o = Lookup(m_hObject, Kind::Bitmap);
  return o ? o->dimension : CSize();
}

CSize CBitmap::SetBitmapDimension(int nWidth, int nHeight) {
  ObjectPtr o = Lookup(m_hObject, Kind::Bitmap);
  if (!o) return CSize();
  CSize old = o->dimension;
  o->dimension = CSize(nWidth, nHeight);
  return old;
}

// Packs rows top-down: at 1 bpp a gray level of 128 or more sets a bit, most significant bit
// first; 24 bpp is B, G, R; 32 bpp is B, G, R, A. Output stops at dwCount, possibly mid-row; for
// 10 x 2 at 1 bpp with dwCount 3, the result is 3.
DWORD CBitmap::GetBitmapBits(DWORD dwCount, LPVOID lpBits) const {
  ObjectPtr o = Lookup(m_hObject, Kind::Bitmap);
  if (!o || lpBits == nullptr) return 0;
  const QImage& img = o->image;
  // Any stored bit count other than 1 or 24 is handled as 32.
  const int bpp = o->bitsPixel == 1 ? 1 : (o->bitsPixel == 24 ? 24 : 32);
  const int stride = RowBytes(img.width(), bpp);
  auto* out = static_cast<BYTE*>(lpBits);
  DWORD written = 0;
  for (int y = 0; y < img.height() && written < dwCount; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    // Zero-filled, so row padding and clear 1-bit pixels read as 0.
    std::vector<BYTE> row(static_cast<size_t>(stride), 0);
    for (int x = 0; x < img.width(); ++x) {
      QRgb p = line[x];
      if (bpp == 1) {
        if (qGray(p) >= 128) row[static_cast<size_t>(x / 8)] |= static_cast<BYTE>(0x80 >> (x % 8));
      } else if (bpp == 24) {
        row[static_cast<size_t>(x * 3)] = static_cast<BYTE>(qBlue(p));
        row[static_cast<size_t>(x * 3 + 1)] = static_cast<BYTE>(qGreen(p));
        row[static_cast<size_t>(x * 3 + 2)] = static_cast<BYTE>(qRed(p));
      } else {
        row[static_cast<size_t>(x * 4)] = static_cast<BYTE>(qBlue(p));
        row[static_cast<size_t>(x * 4 + 1)] = static_cast<BYTE>(qGreen(p));
        row[static_cast<size_t>(x * 4 + 2)] = static_cast<BYTE>(qRed(p));
        row[static_cast<size_t>(x * 4 + 3)] = static_cast<BYTE>(qAlpha(p));
      }
    }
    DWORD n = std::min<DWORD>(static_cast<DWORD>(stride), dwCount - written);
    std::memcpy(out + written, row.data(), n);
    written += n;
  }
  return written;
}

// Reads whole rows only, stopping when a row no longer fits in dwCount, and returns the bytes
// used. For 10 x 3 at 1 bpp with 5 bytes, two rows take 4 bytes and the third is skipped.
DWORD CBitmap::SetBitmapBits(DWORD dwCount, const void* lpBits) {
  ObjectPtr o = Lookup(m_hObject, Kind::Bitmap);
  if (!o || lpBits == nullptr) return 0;
  QImage& img = o->image;
  const int bpp = o->bitsPixel == 1 ? 1 : (o->bitsPixel == 24 ? 24 : 32);
  const int stride = RowBytes(img.width(), bpp);
  const auto* in = static_cast<const BYTE*>(lpBits);
  // The alpha byte is taken only for ARGB32 images; others get 255, which keeps RGB32 pixels
  // opaque as that format requires.
  const bool alpha = img.format() == QImage::Format_ARGB32;
  DWORD used = 0;
  for (int y = 0; y < img.height(); ++y) {
    if (used + static_cast<DWORD>(stride) > dwCount) break;
    const BYTE* row = in + used;
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      if (bpp == 1) {
        bool white = (row[x / 8] & (0x80 >> (x % 8))) != 0;
        line[x] = white ? 0xFFFFFFFFu : 0xFF000000u;
      } else if (bpp == 24) {
        line[x] = qRgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
      } else {
        line[x] = qRgba(row[x * 4 + 2], row[x * 4 + 1], row[x * 4], alpha ? row[x * 4 + 3] : 255);
      }
    }
    used += static_cast<DWORD>(stride);
  }
  return used;
}

QImage CBitmap::GetQImage() const { return platform::ImageFromHBitmap(static_cast<HBITMAP>(m_hObject)); }

QPixmap CBitmap::GetQPixmap() const { return platform::PixmapFromHBitmap(static_cast<HBITMAP>(m_hObject)); }

CBitmap* CBitmap::FromHandle(HBITMAP hBitmap) {
  return static_cast<CBitmap*>(platform::gdi::Wrapper(hBitmap, Kind::Bitmap));
}

// ---- CRgn ----

namespace {
ObjectPtr RegionOf(HGDIOBJ h) { return Lookup(h, Kind::Region); }

// Only for a wrapper without a handle. If Attach fails, the new handle is removed again so nothing
// is left in the table.
BOOL MakeRegion(CRgn* rgn, const QRegion& region) {
  if (rgn->m_hObject != nullptr) return FALSE;
  auto o = std::make_shared<platform::gdi::Object>(Kind::Region);
  o->region = region;
  HGDIOBJ h = platform::gdi::Register(o);
  if (rgn->Attach(h)) return TRUE;
  platform::gdi::Remove(h);
  return FALSE;
}
}  // namespace

BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2) {
  // ToQRect orders the corners, so (10, 10, 0, 0) gives the same region as (0, 0, 10, 10), with
  // the right and bottom edges excluded.
  return MakeRegion(this, QRegion(platform::gdi::ToQRect(RECT{x1, y1, x2, y2})));
}

BOOL CRgn::CreateRectRgnIndirect(LPCRECT lpRect) {
  if (lpRect == nullptr) return FALSE;
  return CreateRectRgn(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

// An empty rectangle still succeeds with an empty region. Inside the shape limit Qt builds the
// ellipse directly; beyond it the ellipse is clipped through BoundedRegion.
BOOL CRgn::CreateEllipticRgn(int x1, int y1, int x2, int y2) {
  QRect r = platform::gdi::ToQRect(RECT{x1, y1, x2, y2});
  if (r.isEmpty()) return MakeRegion(this, QRegion());
  if (WithinShapeLimit(QRectF(r))) return MakeRegion(this, QRegion(r, QRegion::Ellipse));
  QPainterPath path;
  path.addEllipse(QRectF(r));
  return MakeRegion(this, BoundedRegion(path));
}

BOOL CRgn::CreateEllipticRgnIndirect(LPCRECT lpRect) {
  if (lpRect == nullptr) return FALSE;
  return CreateEllipticRgn(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

// x3 and y3 are the full corner ellipse sizes, halved into radii and capped at half the rectangle.
// A 100 x 50 rectangle with x3 = y3 = 20 gets radii of 10.
BOOL CRgn::CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3) {
  QRect r = platform::gdi::ToQRect(RECT{x1, y1, x2, y2});
  if (r.isEmpty()) return MakeRegion(this, QRegion());
  QPainterPath path;
  qreal rx = std::min<qreal>(std::abs(static_cast<qreal>(x3)) / 2.0, r.width() / 2.0);
  qreal ry = std::min<qreal>(std::abs(static_cast<qreal>(y3)) / 2.0, r.height() / 2.0);
  path.addRoundedRect(QRectF(r), rx, ry);
  return MakeRegion(this, BoundedRegion(path));
}

// Fewer than three points still succeed with an empty region. WINDING selects the winding rule and
// every other mode odd-even.
BOOL CRgn::CreatePolygonRgn(const POINT* lpPoints, int nCount, int nPolyFillMode) {
  if (lpPoints == nullptr || nCount <= 0) return FALSE;
  if (nCount < 3) return MakeRegion(this, QRegion());
  const Qt::FillRule rule = nPolyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
  QPolygonF poly;
  poly.reserve(nCount);
  for (int i = 0; i < nCount; ++i) poly << QPointF(lpPoints[i].x, lpPoints[i].y);
  if (WithinShapeLimit(poly.boundingRect())) return MakeRegion(this, QRegion(poly.toPolygon(), rule));
  QPainterPath path;
  path.addPolygon(poly);
  path.closeSubpath();
  path.setFillRule(rule);
  return MakeRegion(this, BoundedRegion(path));
}

// An existing region object is changed in place, so every wrapper of this handle sees the new
// rectangle; without one, a region is created.
void CRgn::SetRectRgn(int x1, int y1, int x2, int y2) {
  ObjectPtr o = RegionOf(m_hObject);
  QRegion r(platform::gdi::ToQRect(RECT{x1, y1, x2, y2}));
  if (o) o->region = r;
  else MakeRegion(this, r);
}

void CRgn::SetRectRgn(LPCRECT lpRect) {
  if (lpRect != nullptr) SetRectRgn(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

// RGN_COPY ignores pRgn2. The result is computed before this region is written, so this region may
// also be one of the sources.
int CRgn::CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode) {
  if (pRgn1 == nullptr) return RGN_ERROR;
  ObjectPtr a = RegionOf(pRgn1->m_hObject);
  if (!a) return RGN_ERROR;
  QRegion result;
  if (nCombineMode == RGN_COPY) {
    result = a->region;
  } else {
    if (pRgn2 == nullptr) return RGN_ERROR;
    ObjectPtr b = RegionOf(pRgn2->m_hObject);
    if (!b) return RGN_ERROR;
    switch (nCombineMode) {
      case RGN_AND: result = a->region.intersected(b->region); break;
      case RGN_OR: result = a->region.united(b->region); break;
      case RGN_XOR: result = a->region.xored(b->region); break;
      case RGN_DIFF: result = a->region.subtracted(b->region); break;
      default: return RGN_ERROR;
    }
  }
  ObjectPtr self = RegionOf(m_hObject);
  if (self) self->region = result;
  else if (!MakeRegion(this, result)) return RGN_ERROR;
  return RegionComplexity(result);
}

int CRgn::CopyRgn(const CRgn* pRgnSrc) { return CombineRgn(pRgnSrc, nullptr, RGN_COPY); }

// FALSE unless both handles are live regions with equal contents.
BOOL CRgn::EqualRgn(const CRgn* pRgn) const {
  if (pRgn == nullptr) return FALSE;
  ObjectPtr a = RegionOf(m_hObject), b = RegionOf(pRgn->m_hObject);
  return a && b && a->region == b->region;
}

int CRgn::OffsetRgn(int x, int y) {
  ObjectPtr o = RegionOf(m_hObject);
  if (!o) return RGN_ERROR;
  o->region.translate(x, y);
  return RegionComplexity(o->region);
}

// An empty region reports an all-zero box. Otherwise right and bottom are exclusive, as left plus
// width and top plus height.
int CRgn::GetRgnBox(LPRECT lpRect) const {
  ObjectPtr o = RegionOf(m_hObject);
  if (!o || lpRect == nullptr) return RGN_ERROR;
  QRect b = o->region.boundingRect();
  if (o->region.isEmpty()) *lpRect = RECT{0, 0, 0, 0};
  else *lpRect = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
  return RegionComplexity(o->region);
}

BOOL CRgn::PtInRegion(int x, int y) const {
  ObjectPtr o = RegionOf(m_hObject);
  return o && o->region.contains(QPoint(x, y));
}

BOOL CRgn::RectInRegion(LPCRECT lpRect) const {
  ObjectPtr o = RegionOf(m_hObject);
  return o && lpRect != nullptr && o->region.intersects(platform::gdi::ToQRect(*lpRect));
}

CRgn* CRgn::FromHandle(HRGN hRgn) { return static_cast<CRgn*>(platform::gdi::Wrapper(hRgn, Kind::Region)); }

QRegion CRgn::GetQRegion() const {
  ObjectPtr o = RegionOf(m_hObject);
  return o ? o->region : QRegion();
}

// ---- system colours and metrics ----

namespace {
// Indexed by COLOR_ constant; entry 25 is a placeholder that GetSysColor and GetSysColorBrush
// refuse.
const COLORREF kSysColors[COLOR_MENUBAR + 1] = {
    RGB(200, 200, 200),  // COLOR_SCROLLBAR
    RGB(0, 0, 0),        // COLOR_BACKGROUND
    RGB(153, 180, 209),  // COLOR_ACTIVECAPTION
    RGB(191, 205, 219),  // COLOR_INACTIVECAPTION
    RGB(240, 240, 240),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(100, 100, 100),  // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(0, 0, 0),        // COLOR_CAPTIONTEXT
    RGB(180, 180, 180),  // COLOR_ACTIVEBORDER
    RGB(244, 247, 252),  // COLOR_INACTIVEBORDER
    RGB(171, 171, 171),  // COLOR_APPWORKSPACE
    RGB(0, 120, 215),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(240, 240, 240),  // COLOR_BTNFACE
    RGB(160, 160, 160),  // COLOR_BTNSHADOW
    RGB(109, 109, 109),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(105, 105, 105),  // COLOR_3DDKSHADOW
    RGB(227, 227, 227),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(0, 0, 0),        // (unused index 25)
    RGB(0, 102, 204),    // COLOR_HOTLIGHT
    RGB(185, 209, 234),  // COLOR_GRADIENTACTIVECAPTION
    RGB(215, 228, 242),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(0, 120, 215),    // COLOR_MENUHILIGHT
    RGB(240, 240, 240),  // COLOR_MENUBAR
};

// Without a GUI application, on the offscreen platform or without a primary screen, a fixed 1920 x
// 1080 screen is reported, with 1920 x 1040 available.
QRect ScreenRect(bool available) {
  if (platform::gdi::HaveGui() && QGuiApplication::platformName() != QLatin1String("offscreen")) {
    if (QScreen* s = QGuiApplication::primaryScreen()) return available ? s->availableGeometry() : s->geometry();
  }
  return available ? QRect(0, 0, 1920, 1040) : QRect(0, 0, 1920, 1080);
}
}  // namespace

// Out-of-range indexes and index 25 give 0, the same value as black.
COLORREF GetSysColor(int nIndex) {
  if (nIndex < 0 || nIndex > COLOR_MENUBAR || nIndex == 25) return 0;
  return kSysColors[nIndex];
}

// Each valid index gets one stock brush, built on first request under the lock; every call returns
// the same handle, and DeleteObject leaves it alive.
HBRUSH GetSysColorBrush(int nIndex) {
  if (nIndex < 0 || nIndex > COLOR_MENUBAR || nIndex == 25) return nullptr;
  auto& t = platform::gdi::T();
  std::lock_guard<std::recursive_mutex> lock(t.mu);
  if (t.sysBrushes[nIndex] == nullptr) {
    auto o = platform::gdi::MakeBrush(BS_SOLID, kSysColors[nIndex], 0);
    o->stock = true;
    t.sysBrushes[nIndex] = platform::gdi::Register(o);
  }
  return static_cast<HBRUSH>(t.sysBrushes[nIndex]);
}

// Screen sizes come from ScreenRect; all others are fixed values, and unknown indexes give 0.
int GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case SM_CXSCREEN: return ScreenRect(false).width();
    case SM_CYSCREEN: return ScreenRect(false).height();
    case SM_CXFULLSCREEN: return ScreenRect(true).width();
    // The available height minus 23, the same value returned for SM_CYCAPTION.
    case SM_CYFULLSCREEN: return ScreenRect(true).height() - 23;
    case SM_CXVIRTUALSCREEN:
    case SM_CXMAXIMIZED: return ScreenRect(false).width();
    case SM_CYVIRTUALSCREEN:
    case SM_CYMAXIMIZED: return ScreenRect(false).height();
    case SM_CXMAXTRACK: return ScreenRect(false).width() + 12;
    case SM_CYMAXTRACK: return ScreenRect(false).height() + 12;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN: return 0;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 20;
    case SM_CYKANJIWINDOW: return 0;
    case SM_MOUSEPRESENT: return 1;
    case SM_DEBUG:
    case SM_SWAPBUTTON:
    case SM_MENUDROPALIGNMENT: return 0;
    case SM_CXMIN:
    case SM_CXMINTRACK: return 136;
    case SM_CYMIN:
    case SM_CYMINTRACK: return 39;
    case SM_CXSIZE: return 36;
    case SM_CYSIZE: return 22;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 75;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 23;
    case SM_CXSMSIZE:
    case SM_CYSMSIZE: return 22;
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE: return 19;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 15;
    case SM_CMONITORS: return 1;
    case SM_CXFOCUSBORDER:
    case SM_CYFOCUSBORDER: return 1;
    case SM_CXPADDEDBORDER: return 4;
    default: return 0;
  }
}

HGDIOBJ GetStockObject(int nIndex) { return platform::gdi::StockHandle(nIndex); }

// An unknown handle gives FALSE; a stock handle gives TRUE and stays valid.
BOOL DeleteObject(HGDIOBJ hObject) { return platform::gdi::Remove(hObject) ? TRUE : FALSE; }

// With a null buffer it returns the size needed; with a buffer smaller than that it returns 0 and
// copies nothing. Icons, regions and unknown handles give 0.
int GetObject(HGDIOBJ hObject, int nCount, LPVOID lpObject) {
  ObjectPtr o = Lookup(hObject);
  if (!o) return 0;
  auto copy = [&](const void* src, int size) -> int {
    if (lpObject == nullptr) return size;
    if (nCount < size) return 0;
    std::memcpy(lpObject, src, static_cast<size_t>(size));
    return size;
  };
  switch (o->kind) {
    case Kind::Pen: {
      LOGPEN lp{static_cast<UINT>(o->penStyle), POINT{o->penWidth, 0}, o->penColor};
      return copy(&lp, sizeof(lp));
    }
    case Kind::Brush: {
      LOGBRUSH lb{static_cast<UINT>(o->brushStyle), o->brushColor, static_cast<ULONG_PTR>(o->hatch)};
      return copy(&lb, sizeof(lb));
    }
    case Kind::Font: return copy(&o->lf, sizeof(LOGFONT));
    case Kind::Bitmap: {
      BITMAP bm{};
      bm.bmWidth = o->image.width();
      bm.bmHeight = o->image.height();
      bm.bmPlanes = 1;
      bm.bmBitsPixel = static_cast<WORD>(o->bitsPixel);
      // The row size comes from the stored bit count, and bmBits stays null.
      bm.bmWidthBytes = RowBytes(bm.bmWidth, o->bitsPixel);
      return copy(&bm, sizeof(bm));
    }
    default: return 0;
  }
}

// Icons, like unknown handles, give 0.
DWORD GetObjectType(HGDIOBJ hObject) {
  ObjectPtr o = Lookup(hObject);
  if (!o) return 0;
  switch (o->kind) {
    case Kind::Pen: return OBJ_PEN;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Font: return OBJ_FONT;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Region: return OBJ_REGION;
    default: return 0;
  }
}

HBRUSH CreateSolidBrush(COLORREF crColor) {
  return static_cast<HBRUSH>(platform::gdi::Register(platform::gdi::MakeBrush(BS_SOLID, crColor, 0)));
}

HPEN CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
  return static_cast<HPEN>(platform::gdi::Register(platform::gdi::MakePen(nPenStyle, nWidth, crColor)));
}

HFONT CreateFontIndirect(const LOGFONT* lpLogFont) {
  if (lpLogFont == nullptr) return nullptr;
  return static_cast<HFONT>(platform::gdi::Register(platform::gdi::MakeFont(*lpLogFont)));
}

// A zero denominator gives -1. The product is formed in 64 bits and the quotient rounds half away
// from zero, so MulDiv(7, 1, 2) is 4 and MulDiv(-7, 1, 2) is -4.
int MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  long long p = static_cast<long long>(nNumber) * nNumerator;
  long long d = nDenominator;
  bool neg = (p < 0) != (d < 0);
  unsigned long long ap = static_cast<unsigned long long>(p < 0 ? -p : p);
  unsigned long long ad = static_cast<unsigned long long>(d < 0 ? -d : d);
  unsigned long long q = (ap + ad / 2) / ad;  // rounds half away from zero
  // Results beyond int give -1; a negative result may reach INT_MIN, one step further than the
  // positive limit.
  if (q > static_cast<unsigned long long>(INT_MAX) + (neg ? 1ULL : 0ULL)) return -1;
  long long r = neg ? -static_cast<long long>(q) : static_cast<long long>(q);
  return static_cast<int>(r);
}

// ---- icons ----

BOOL GetIconInfo(HICON hIcon, PICONINFO pIconInfo) {
  ObjectPtr o = Lookup(hIcon, Kind::Icon);
  if (!o || pIconInfo == nullptr) return FALSE;
  const QImage& img = o->image;
  QImage colour = platform::gdi::NormaliseImage(img);
  QImage mask(img.size(), QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    auto* m = reinterpret_cast<QRgb*>(mask.scanLine(y));
    for (int x = 0; x < img.width(); ++x) m[x] = qAlpha(src[x]) < 128 ? 0xFFFFFFFFu : 0xFF000000u;
  }
  ICONINFO info{};
  info.fIcon = TRUE;
  info.xHotspot = static_cast<DWORD>(o->hotspot.x());
  info.yHotspot = static_cast<DWORD>(o->hotspot.y());
  info.hbmColor = static_cast<HBITMAP>(platform::gdi::Register(platform::gdi::MakeBitmap(colour, 32)));
  info.hbmMask = static_cast<HBITMAP>(platform::gdi::Register(platform::gdi::MakeBitmap(mask, 1)));
  *pIconInfo = info;
  return TRUE;
}

// Either bitmap may be missing, but not both. Without colour, a black image of the mask's size is
// used. White mask pixels (gray 128 or more) become fully transparent. Pixels outside a smaller
// mask stay opaque.
HICON CreateIconIndirect(PICONINFO pIconInfo) {
  if (pIconInfo == nullptr) return nullptr;
  ObjectPtr colour = Lookup(pIconInfo->hbmColor, Kind::Bitmap);
  ObjectPtr mask = Lookup(pIconInfo->hbmMask, Kind::Bitmap);
  if (!colour && !mask) return nullptr;
  QImage img = colour ? colour->image.convertToFormat(QImage::Format_ARGB32) : QImage();
  if (img.isNull()) {
    img = QImage(mask->image.size(), QImage::Format_ARGB32);
    img.fill(Qt::black);
  }
  const bool colourHasAlpha = colour && colour->image.hasAlphaChannel();
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      bool transparent = false;
      if (mask && x < mask->image.width() && y < mask->image.height()) {
        transparent = qGray(mask->image.pixel(x, y)) >= 128;
      }
      // Colour alpha is kept only when the colour image has an alpha channel; otherwise visible
      // pixels become fully opaque.
      int a = transparent ? 0 : (colourHasAlpha ? qAlpha(line[x]) : 255);
      line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), a);
    }
  }
  auto o = std::make_shared<platform::gdi::Object>(Kind::Icon);
  o->image = img;
  // Icons get a centred hotspot; for cursors (fIcon FALSE) the given hotspot is used.
  o->hotspot = pIconInfo->fIcon ? QPoint(img.width() / 2, img.height() / 2)
                                : QPoint(static_cast<int>(pIconInfo->xHotspot), static_cast<int>(pIconInfo->yHotspot));
  return static_cast<HICON>(platform::gdi::Register(o));
}

HICON CopyIcon(HICON hIcon) {
  ObjectPtr o = Lookup(hIcon, Kind::Icon);
  if (!o) return nullptr;
  auto c = std::make_shared<platform::gdi::Object>(Kind::Icon);
  // A deep copy, so the new icon and its source can be destroyed independently.
  c->image = o->image.copy();
  c->hotspot = o->hotspot;
  return static_cast<HICON>(platform::gdi::Register(c));
}

// Only icon handles are destroyed; other kinds give FALSE even though DeleteObject would remove
// them.
BOOL DestroyIcon(HICON hIcon) {
  if (!Lookup(hIcon, Kind::Icon)) return FALSE;
  return platform::gdi::Remove(hIcon) ? TRUE : FALSE;
}

namespace platform {

// Handles are cached by QFont::key(), so equal fonts share one stock handle that DeleteObject
// never frees. The QFont is stored directly, so no cell fitting applies.
HFONT FontHandleOf(const QFont& font) {
  gdi::ObjectTable& t = gdi::T();
  std::lock_guard<std::recursive_mutex> lock(t.mu);
  const QString key = font.key();
  auto it = t.windowFonts.find(key);
  if (it != t.windowFonts.end()) return static_cast<HFONT>(it->second);
  auto o = std::make_shared<gdi::Object>(gdi::Kind::Font);
  o->font = font;
  LOGFONT& lf = o->lf;
  // Point-sized fonts are converted at 96 DPI and rounded: 9 points gives 12 pixels and an
  // lfHeight of -12.
  const int pixels = font.pixelSize() > 0 ? font.pixelSize() : static_cast<int>(font.pointSizeF() * 96.0 / 72.0 + 0.5);
  lf.lfHeight = -std::max(1, pixels);
  lf.lfWeight = static_cast<LONG>(font.weight());
  lf.lfItalic = font.italic() ? 1 : 0;
  lf.lfUnderline = font.underline() ? 1 : 0;
  lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  const std::wstring face = font.family().left(LF_FACESIZE - 1).toStdWString();
  std::wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  HGDIOBJ h = gdi::RegisterStock(o);
  t.windowFonts.emplace(key, h);
  return static_cast<HFONT>(h);
}

namespace {
// Installed faces of like metrics for the faces Windows programs name, the first installed wins.
// Liberation's faces share their widths with Arial, Times New Roman and Courier New; the dialog
// faces (MS Shell Dlg and its kin) are no narrower than Arial, so a text that fits there fits here.
const struct {
  const char* face;
  // The order is the preference order handed to QFont::insertSubstitutions.
  const char* substitutes[3];
} kSubstitutes[] = {
    {"Arial", {"Liberation Sans", "Arimo", "DejaVu Sans"}},
    {"MS Shell Dlg", {"Liberation Sans", "Arimo", "DejaVu Sans"}},
    {"MS Shell Dlg 2", {"Liberation Sans", "Arimo", "DejaVu Sans"}},
    {"MS Sans Serif", {"Liberation Sans", "Arimo", "DejaVu Sans"}},
    {"Microsoft Sans Serif", {"Liberation Sans", "Arimo", "DejaVu Sans"}},
    {"Tahoma", {"Liberation Sans", "Arimo", "DejaVu Sans"}},
    {"Segoe UI", {"Liberation Sans", "Arimo", "DejaVu Sans"}},
    {"Times New Roman", {"Liberation Serif", "Tinos", "DejaVu Serif"}},
    {"Courier New", {"Liberation Mono", "Cousine", "DejaVu Sans Mono"}},
};
}  // namespace

QFont DialogFont() {
  QFont f(QStringLiteral("MS Shell Dlg"));
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(11);  // 8 points at 96 dots an inch, as Windows draws its dialogs
  return f;
}

// Does nothing without a widget QApplication, and then leaves done unset so a later call still
// installs the substitutions and the application font.
void EnsureDialogFont() {
  static bool done = false;
  if (done || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  done = true;
  for (const auto& entry : kSubstitutes) {
    QStringList list;
    for (const char* s : entry.substitutes) list << QString::fromLatin1(s);
    QFont::insertSubstitutions(QString::fromLatin1(entry.face), list);
  }
  QApplication::setFont(DialogFont());
}

}  // namespace platform

namespace {
// A font of the desktop as a LOGFONT (height in pixels, negative: the character height).
LOGFONT LogFontOfQFont(const QFont& font) {
  // Unlike FontHandleOf, underline and strike-out are left zero. wcsncpy stops at LF_FACESIZE - 1
  // characters, and the zeroed struct keeps the terminator.
  LOGFONT lf{};
  int pixels = font.pixelSize();
  if (pixels <= 0) pixels = static_cast<int>(font.pointSizeF() * 96.0 / 72.0 + 0.5);
  lf.lfHeight = -std::max(1, pixels);
  lf.lfWeight = font.weight();
  lf.lfItalic = font.italic() ? 1 : 0;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  const std::wstring face = font.family().toStdWString();
  std::wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  return lf;
}
}  // namespace

// Only SPI_GETNONCLIENTMETRICS is answered. The size comes from uiParam, or from cbSize when
// uiParam is 0, and must reach at least up to iPaddedBorderWidth. A GUI application must exist.
BOOL SystemParametersInfo(UINT uiAction, UINT uiParam, void* pvParam, UINT /*fWinIni*/) {
  if (uiAction != SPI_GETNONCLIENTMETRICS || pvParam == nullptr) return FALSE;
  auto* metrics = static_cast<NONCLIENTMETRICS*>(pvParam);
  const UINT size = uiParam != 0 ? uiParam : metrics->cbSize;
  if (size < offsetof(NONCLIENTMETRICS, iPaddedBorderWidth) || QGuiApplication::instance() == nullptr) return FALSE;
  const QFont general = QGuiApplication::font();
  const QFont message = QApplication::instance() != nullptr ? QApplication::font("QMessageBox") : general;
  const UINT cbSize = metrics->cbSize;
  // Zeroing stops at sizeof(NONCLIENTMETRICS) even if a larger size is claimed, and the caller's
  // cbSize is restored afterwards.
  std::memset(metrics, 0, std::min<size_t>(size, sizeof(NONCLIENTMETRICS)));
  metrics->cbSize = cbSize;
  metrics->iBorderWidth = 1;
  metrics->iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
  metrics->iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
  metrics->iCaptionWidth = metrics->iCaptionHeight = GetSystemMetrics(SM_CYCAPTION);
  metrics->iSmCaptionWidth = metrics->iSmCaptionHeight = GetSystemMetrics(SM_CYCAPTION);
  metrics->iMenuWidth = metrics->iMenuHeight = GetSystemMetrics(SM_CYMENU);
  // Caption, small caption, menu and status fonts all come from the application font; only the
  // message font may differ.
  metrics->lfCaptionFont = metrics->lfSmCaptionFont = metrics->lfMenuFont = metrics->lfStatusFont =
      LogFontOfQFont(general);
  metrics->lfMessageFont = LogFontOfQFont(message);
  return TRUE;
}
