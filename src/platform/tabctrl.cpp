// The tab control: a widget that lays out and paints its tabs itself (one row, or several rows
// with TCS_MULTILINE), owner-drawn through WM_DRAWITEM with TCS_OWNERDRAWFIXED. Everything the
// class knows lives in the widget, so that a control object taking over the window finds it there.
#include "platform/tabctrl.h"

#include "platform/controls_text.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/gdi.h"
#include "platform/textwidth.h"
#include "platform/wndinternal.h"

namespace platform {
namespace {

// Each constant is in pixels, except kLargest, which caps every computed tab width and height.
const int kMargin = 2;             // between the control's edge and the first tab
const int kButtonGap = 3;          // between buttons (TCS_BUTTONS)
const int kDefaultMinWidth = 42;   // the least width of a tab unless SetMinTabWidth says otherwise
const int kDefaultFixedWidth = 96; // TCS_FIXEDWIDTH without SetItemSize
const int kDisplayInset = 4;       // display area inside the control's frame
const int kSelectedBulge = 2;      // the selected tab stands out by this much
const int kLargest = 32767;        // sizes beyond this are taken as this

// One tab as the program sees it. An image of -1 means no image; state holds TCIS_ bits set
// through the item mask or SetItemState.
struct Tab {
  QString text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
};

// Rows and rectangles produced by Compute for one width. rects has one entry per tab, in tab
// order, whatever row the tab lands in.
struct TabLayout {
  std::vector<QRect> rects;  // client coordinates
  int rows = 1;
  int stripBottom = 0;       // the bottom of the lowest row
};

// CTabCtrl reaches this widget through BarOf, changes its public fields directly, then calls
// Changed or update. Layout is never cached: Compute runs again from the current width for each
// paint, hit test and rectangle query.
class TabBar : public QWidget {
 public:
  // m_initialStyle answers Style() until the widget has a window wrapper; after that, the
  // wrapper's live style wins.
  TabBar(QWidget* parent, DWORD style) : QWidget(parent), m_initialStyle(style) {
    // No tab yet: no Tab stop either (there is nothing to show the focus on).
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
  }

  // cur is the selected tab (-1 for none) and focus the tab that carries the focus rectangle. Both
  // are plain indices, so inserting or deleting a tab must shift them.
  std::vector<Tab> tabs;
  int cur = -1;
  int focus = -1;
  // A zero itemSize component means natural size. The width is used only with TCS_FIXEDWIDTH.
  CSize itemSize;
  CSize padding{6, 3};
  // -1 means kDefaultMinWidth.
  int minTabWidth = -1;
  // images is the shared list data used for sizing and drawing. imageObject is the wrapper
  // GetImageList returns. retired keeps earlier wrappers alive, so a pointer SetImageList returned
  // stays usable.
  std::shared_ptr<ImageListData> images;
  std::unique_ptr<CImageList> imageObject;
  std::vector<std::unique_ptr<CImageList>> retired;
  int firstVisible = 0;  // one row that does not fit: the first tab shown

  CWnd* Window() const { return WindowOfWidget(this); }
  DWORD Style() const {
    CWnd* w = Window();
    return w != nullptr ? w->GetStyle() : m_initialStyle;
  }
  int Count() const { return static_cast<int>(tabs.size()); }
  bool Valid(int i) const { return i >= 0 && i < Count(); }

  // Example without a set item size: font height 13 and padding.cy 3 give 13 + 6 + 1 = 20. A
  // taller image list raises the base height above the font's.
  int TabHeight() const {
    if (itemSize.cy > 0) return std::min<int>(itemSize.cy, kLargest);
    int h = fontMetrics().height();
    CSize s = ImageListSize(reinterpret_cast<HIMAGELIST>(images.get()));
    if (images) h = std::max(h, static_cast<int>(s.cy));
    return std::min(kLargest, h + 2 * static_cast<int>(padding.cy) + 1);
  }

  int TabWidth(int i) const { return std::min(kLargest, NaturalWidth(i)); }
  // Text advance plus padding on both sides, plus the image width and one more padding.cx when the
  // tab has an image. The result is then raised to the least width. Example: text 30 with padding
  // 6 gives 42, exactly the default least width.
  int NaturalWidth(int i) const {
    DWORD st = Style();
    if (st & TCS_FIXEDWIDTH) return itemSize.cx > 0 ? std::min<int>(itemSize.cx, kLargest) : kDefaultFixedWidth;
    const Tab& t = tabs[static_cast<size_t>(i)];
    int w = TextAdvance(font(), t.text) + 2 * std::max(0, static_cast<int>(padding.cx));
    if (images && t.image >= 0) w += ImageListSize(reinterpret_cast<HIMAGELIST>(images.get())).cx + padding.cx;
    int least = minTabWidth >= 0 ? std::min(minTabWidth, kLargest) : kDefaultMinWidth;
    return std::max(std::min(w, kLargest), least);
  }

  // Rows wrap only with TCS_MULTILINE, and only when the row already holds a tab, so a tab wider
  // than the strip still starts its own row. Example: avail 196 and widths 80, 80, 80 give rows 0,
  // 0, 1.
  TabLayout Compute(int width) const {
    TabLayout out;
    DWORD st = Style();
    bool multi = (st & TCS_MULTILINE) != 0;
    bool buttons = (st & TCS_BUTTONS) != 0;
    int gap = buttons ? kButtonGap : 0;
    int avail = std::max(1, width - 2 * kMargin);
    int h = TabHeight();
    int n = Count();
    std::vector<int> widths(static_cast<size_t>(n));
    std::vector<int> rowOf(static_cast<size_t>(n));
    int row = 0, x = 0;
    for (int i = 0; i < n; ++i) {
      widths[static_cast<size_t>(i)] = TabWidth(i);
      if (multi && x > 0 && x + widths[static_cast<size_t>(i)] > avail) {
        ++row;
        x = 0;
      }
      rowOf[static_cast<size_t>(i)] = row;
      x += widths[static_cast<size_t>(i)] + gap;
    }
    out.rows = row + 1;
    out.rects.resize(static_cast<size_t>(n));
    // With no selection, row 0 is treated as the selected row.
    int selRow = Valid(cur) ? rowOf[static_cast<size_t>(cur)] : 0;
    bool justify = multi && out.rows > 1 && !(st & TCS_RAGGEDRIGHT);
    int first = 0;
    for (int r = 0; r < out.rows; ++r) {
      int last = first;
      while (last < n && rowOf[static_cast<size_t>(last)] == r) ++last;
      int k = last - first;
      int total = 0;
      for (int i = first; i < last; ++i) total += widths[static_cast<size_t>(i)];
      total += gap * std::max(0, k - 1);
      // Justified rows share the leftover width, and the first extra % k tabs get one pixel more.
      // Example: avail 196, two tabs of 80, extra 36, so each grows by 18; a row holding one 80
      // tab grows to 196.
      int extra = justify && k > 0 ? std::max(0, avail - total) : 0;
      // Multiline tabs (not buttons) rotate the rows so the selected row sits lowest, next to the
      // display area. Example with 3 rows and selRow 1: row 1 shows at position 2, row 2 at 1, row
      // 0 at 0.
      int disp = buttons || !multi ? r : out.rows - 1 - ((r - selRow + out.rows) % out.rows);
      int y = kMargin + disp * (h + gap);
      int cx = kMargin;
      // A single row is shifted left by the widths and gaps of the first firstVisible tabs, so
      // those tabs fall at negative x, outside the strip.
      if (!multi) {
        int skip = std::max(0, std::min(firstVisible, n));
        for (int i = 0; i < skip; ++i) cx -= widths[static_cast<size_t>(i)] + gap;
      }
      for (int i = first; i < last; ++i) {
        int w = widths[static_cast<size_t>(i)];
        if (extra > 0) {
          int share = extra / k + ((i - first) < extra % k ? 1 : 0);
          w += share;
        }
        out.rects[static_cast<size_t>(i)] = QRect(cx, y, w, h);
        cx += w + gap;
      }
      first = last;
    }
    // Example: one row of height 20 ends at 22; two button rows with gap 3 end at 2 + 40 + 3 = 45.
    out.stripBottom = kMargin + out.rows * h + (out.rows - 1) * gap;
    return out;
  }
  TabLayout Current() const { return Compute(width()); }

  // One row that does not fit: move it so that the selected tab shows.
  void KeepSelectionVisible() {
    // firstVisible first drops to the selection if the selection lies before it. It then advances
    // one tab at a time until the selected tab's right edge fits or the selected tab is the first
    // shown. The guard bounds the loop at Count layouts.
    if ((Style() & TCS_MULTILINE) || !Valid(cur)) return;
    if (cur < firstVisible) firstVisible = cur;
    for (int guard = 0; guard < Count(); ++guard) {
      TabLayout l = Current();
      const QRect& r = l.rects[static_cast<size_t>(cur)];
      if (r.right() <= width() - kMargin || firstVisible >= cur) break;
      ++firstVisible;
    }
  }

  // Called after any change to tabs, sizes, selection or images: scrolls the selection into view,
  // updates the Tab stop, and schedules a repaint.
  void Changed() {
    KeepSelectionVisible();
    UpdateFocusPolicy();
    update();
  }

  // A strip takes the focus only while it has a tab to show it on; one that loses its last tab
  // while it has the focus hands it on to the next stop.
  void UpdateFocusPolicy() {
    const bool stop = !(Style() & TCS_FOCUSNEVER) && !tabs.empty();
    setFocusPolicy(stop ? Qt::StrongFocus : Qt::NoFocus);
    if (!stop && hasFocus()) focusNextChild();
  }

  // The icon part is the left padding.cx plus the image width of the tab's rectangle; the rest of
  // a hit tab counts as its label.
  int HitIndex(QPoint p, UINT* flags) const {
    TabLayout l = Current();
    int found = -1;
    // The selected tab is drawn over its neighbours: it wins where they overlap.
    if (Valid(cur) && l.rects[static_cast<size_t>(cur)].contains(p)) found = cur;
    for (int i = 0; i < Count() && found < 0; ++i) {
      if (l.rects[static_cast<size_t>(i)].contains(p)) found = i;
    }
    if (flags != nullptr) {
      if (found < 0) {
        *flags = TCHT_NOWHERE;
      } else {
        *flags = TCHT_ONITEMLABEL;
        const Tab& t = tabs[static_cast<size_t>(found)];
        if (images && t.image >= 0) {
          const QRect& r = l.rects[static_cast<size_t>(found)];
          int iw = ImageListSize(reinterpret_cast<HIMAGELIST>(images.get())).cx;
          if (p.x() < r.left() + padding.cx + iw) *flags = TCHT_ONITEMICON;
        }
      }
    }
    return found;
  }

  // With no window wrapper there is no one to notify, and 0 means no refusal.
  LRESULT NotifySimple(UINT code) {
    CWnd* w = Window();
    if (w == nullptr) return 0;
    NMHDR hdr{};
    hdr.code = code;
    return NotifyParent(w, &hdr);
  }

  // A selection the user asked for: TCN_SELCHANGING (may refuse), the change, TCN_SELCHANGE.
  void SelectByUser(int index) {
    if (!Valid(index) || index == cur) return;
    // A notification handler may destroy the control or delete tabs, so after TCN_SELCHANGING both
    // the widget and the index are checked again. Changed runs before TCN_SELCHANGE so the handler
    // reads the new selection.
    QPointer<TabBar> guard(this);
    if (NotifySimple(TCN_SELCHANGING) != 0) return;
    if (guard.isNull() || !Valid(index)) return;
    cur = index;
    focus = index;
    Changed();
    NotifySimple(TCN_SELCHANGE);
  }

 protected:
  void paintEvent(QPaintEvent* event) override;

  // The pressed button is remembered so the release can be matched to it. Only the left button
  // selects; the right one only leads to NM_RCLICK on release.
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
    m_pressed = event->button();
    if (event->button() != Qt::LeftButton) return;
    QPointer<TabBar> guard(this);
    // setFocus runs focus handlers that can destroy the widget, hence the guard before the hit
    // test.
    if (focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
    if (guard.isNull()) return;
    int i = HitIndex(event->position().toPoint(), nullptr);
    if (i >= 0) SelectByUser(i);
  }

  // A click is reported only for the button that was pressed, and only when it is released inside
  // the control. A click on the tab already selected still sends NM_CLICK.
  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    if (event->button() != m_pressed) return;
    m_pressed = Qt::NoButton;
    if (!rect().contains(event->position().toPoint())) return;
    NotifySimple(event->button() == Qt::RightButton ? NM_RCLICK : NM_CLICK);
  }

  // Passing it to mousePressEvent sets m_pressed again, so the release that follows also sends a
  // click.
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    // A double click is a second click.
    mousePressEvent(event);
  }

  void wheelEvent(QWheelEvent* event) override {
    if (Style() & TCS_MULTILINE) {
      event->ignore();
      return;
    }
    // One wheel notch is 120 units, and a delta under that gives zero steps. Turning the wheel
    // away from the user (positive) moves firstVisible toward the first tab.
    int steps = event->angleDelta().y() / 120;
    if (steps == 0) steps = event->angleDelta().x() / 120;
    if (steps == 0) {
      event->ignore();
      return;
    }
    // Clamped to 0 through Count-1; with no tabs, Count-1 is -1 and the max gives 0.
    firstVisible = std::max(0, std::min(Count() - 1, firstVisible - steps));
    update();
    event->accept();
  }

  void keyPressEvent(QKeyEvent* event) override {
    // TCN_KEYDOWN reaches the parent before the key acts, for every key with a virtual-key code.
    // The guard covers a handler that destroys the control.
    QPointer<TabBar> guard(this);
    UINT vk = VirtualKeyFromQt(event->key());
    CWnd* w = Window();
    if (vk != 0 && w != nullptr) {
      NMTCKEYDOWN kd{};
      kd.hdr.code = TCN_KEYDOWN;
      kd.wVKey = static_cast<WORD>(vk);
      NotifyParent(w, &kd.hdr);
      if (guard.isNull()) return;
    }
    // With no selection, keys move from tab 0. Left from tab 0 gives -1, which Valid rejects, so
    // the key is accepted but nothing changes.
    int from = Valid(cur) ? cur : 0;
    int target = -1;
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    const int count = Count();
    switch (event->key()) {
      case Qt::Key_Left: target = from - 1; break;
      case Qt::Key_Right: target = from + 1; break;
      case Qt::Key_Home: target = 0; break;
      case Qt::Key_End: target = count - 1; break;
      // Ctrl+Tab and Ctrl+PageDown go to the next tab, Ctrl+Shift+Tab and Ctrl+PageUp to the one
      // before, round the strip.
      case Qt::Key_Tab:
      case Qt::Key_PageDown:
      case Qt::Key_Backtab:
      case Qt::Key_PageUp: {
        if (!ctrl || count == 0) {
          event->ignore();
          return;
        }
        // Qt reports Shift+Tab as Key_Backtab, so the Shift test also covers other shifted
        // combinations. Example: count 3, from 0, back gives ((-1 % 3) + 3) % 3 = 2, the last tab.
        const bool back = event->key() == Qt::Key_PageUp || event->key() == Qt::Key_Backtab ||
                          (event->modifiers() & Qt::ShiftModifier) != 0;
        target = ((from + (back ? -1 : 1)) % count + count) % count;
        break;
      }
      default: event->ignore(); return;
    }
    event->accept();
    if (Valid(target)) SelectByUser(target);
  }

  // A one-row layout depends on the width, so a resize can push the selection out of view.
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    KeepSelectionVisible();
  }
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) update();
  }
  void focusInEvent(QFocusEvent* event) override {
    QWidget::focusInEvent(event);
    update();
  }
  void focusOutEvent(QFocusEvent* event) override {
    QWidget::focusOutEvent(event);
    update();
  }

 private:
  void PaintTab(QPainter& p, int i, const QRect& r, bool selected, bool buttons);

  DWORD m_initialStyle;
  Qt::MouseButton m_pressed = Qt::NoButton;
};

// Buttons get a raised border that is swapped to a sunken one when selected. A selected tab grows
// by kSelectedBulge to the left, top and right, and one pixel down to cover the frame line under
// the strip.
void TabBar::PaintTab(QPainter& p, int i, const QRect& r, bool selected, bool buttons) {
  QColor face = ToQ(GetSysColor(COLOR_BTNFACE));
  QColor light = ToQ(GetSysColor(COLOR_BTNHIGHLIGHT));
  QColor shadow = ToQ(GetSysColor(COLOR_BTNSHADOW));
  QColor dark = ToQ(GetSysColor(COLOR_3DDKSHADOW));
  QRect t = r;
  if (buttons) {
    p.fillRect(t, face);
    p.setPen(selected ? shadow : light);
    p.drawLine(t.topLeft(), t.topRight());
    p.drawLine(t.topLeft(), t.bottomLeft());
    p.setPen(selected ? light : dark);
    p.drawLine(t.bottomLeft(), t.bottomRight());
    p.drawLine(t.topRight(), t.bottomRight());
  } else {
    if (selected) t.adjust(-kSelectedBulge, -kSelectedBulge, kSelectedBulge, 1);
    p.fillRect(t, face);
    p.setPen(light);
    p.drawLine(t.left(), t.bottom(), t.left(), t.top() + 2);
    p.drawLine(t.left() + 2, t.top(), t.right() - 2, t.top());
    p.drawPoint(t.left() + 1, t.top() + 1);
    p.setPen(shadow);
    p.drawLine(t.right() - 1, t.top() + 1, t.right() - 1, t.bottom());
    p.setPen(dark);
    p.drawLine(t.right(), t.top() + 2, t.right(), t.bottom());
  }
  const Tab& tab = tabs[static_cast<size_t>(i)];
  // The image sits at the left of the padded content and is centred vertically; the text is elided
  // to whatever width is left.
  QRect content = t.adjusted(padding.cx, 0, -static_cast<int>(padding.cx), 0);
  if (images && tab.image >= 0) {
    CSize s = ImageListSize(reinterpret_cast<HIMAGELIST>(images.get()));
    ImageListDraw(reinterpret_cast<HIMAGELIST>(images.get()), tab.image, &p, content.left(), t.top() + (t.height() - s.cy) / 2);
    content.setLeft(content.left() + s.cx + padding.cx);
  }
  p.setPen(isEnabled() ? ToQ(GetSysColor(COLOR_BTNTEXT)) : ToQ(GetSysColor(COLOR_GRAYTEXT)));
  p.setFont(font());
  QString shown = fontMetrics().elidedText(tab.text, Qt::ElideRight, std::max(0, content.width()));
  p.drawText(content, Qt::AlignCenter | Qt::TextSingleLine, shown);
  // The focus rectangle uses the unbulged r, so it is placed the same whether or not the tab is
  // selected.
  if (i == focus && hasFocus()) {
    QPen pen(ToQ(GetSysColor(COLOR_WINDOWTEXT)));
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(2, 2, -3, -3));
  }
}

void TabBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DWORD st = Style();
  bool buttons = (st & TCS_BUTTONS) != 0;
  TabLayout l = Current();
  p.fillRect(rect(), ToQ(GetSysColor(COLOR_BTNFACE)));
  if (!buttons) {
    // The display-area frame starts at the strip's bottom and fills the rest of the control;
    // button strips have none.
    QRect frame(0, l.stripBottom, width(), std::max(0, height() - l.stripBottom));
    p.setPen(ToQ(GetSysColor(COLOR_BTNHIGHLIGHT)));
    p.drawLine(frame.left(), frame.top(), frame.right(), frame.top());
    p.drawLine(frame.left(), frame.top(), frame.left(), frame.bottom());
    p.setPen(ToQ(GetSysColor(COLOR_BTNSHADOW)));
    p.drawLine(frame.right() - 1, frame.top() + 1, frame.right() - 1, frame.bottom() - 1);
    p.drawLine(frame.left() + 1, frame.bottom() - 1, frame.right() - 1, frame.bottom() - 1);
    p.setPen(ToQ(GetSysColor(COLOR_3DDKSHADOW)));
    p.drawLine(frame.right(), frame.top(), frame.right(), frame.bottom());
    p.drawLine(frame.left(), frame.bottom(), frame.right(), frame.bottom());
  }
  if (st & TCS_OWNERDRAWFIXED) {
    CWnd* w = Window();
    if (w == nullptr) return;
    QPointer<TabBar> guard(this);
    // Each tab goes to WM_DRAWITEM on the parent, or to the control's own DrawItem when it has no
    // parent. save and restore keep a handler's painter changes from reaching the next tab.
    // Painting stops if the handler destroys the control or changes the tab count.
    for (int i = 0; i < Count(); ++i) {
      const QRect& r = l.rects[static_cast<size_t>(i)];
      CDC dc;
      p.save();
      dc.AttachPainter(&p);
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_TAB;
      dis.CtlID = static_cast<UINT>(w->GetDlgCtrlID());
      dis.itemID = static_cast<UINT>(i);
      dis.itemAction = ODA_DRAWENTIRE;
      if (i == cur) dis.itemState |= ODS_SELECTED;
      if (i == focus && hasFocus()) dis.itemState |= ODS_FOCUS;
      if (!isEnabled()) dis.itemState |= ODS_DISABLED;
      dis.hwndItem = w->m_hWnd;
      dis.hDC = dc.GetSafeHdc();
      dis.rcItem = CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
      dis.itemData = static_cast<ULONG_PTR>(tabs[static_cast<size_t>(i)].param);
      int count = Count();
      if (CWnd* parent = w->GetParent()) parent->SendMessage(WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      else w->DrawItem(&dis);
      dc.DetachPainter();
      p.restore();
      if (guard.isNull() || count != Count()) return;
    }
    return;
  }
  // Unselected tabs are painted first, so the selected one, painted last, overlaps its neighbours
  // with its bulge.
  for (int i = 0; i < Count(); ++i) {
    if (i != cur) PaintTab(p, i, l.rects[static_cast<size_t>(i)], false, buttons);
  }
  if (Valid(cur)) PaintTab(p, cur, l.rects[static_cast<size_t>(cur)], true, buttons);
}

// Null for a window whose widget is not a TabBar, which every CTabCtrl method below treats as
// failure.
TabBar* BarOf(const CWnd* w) { return w != nullptr ? dynamic_cast<TabBar*>(w->GetWidget()) : nullptr; }

}  // namespace

// Creating a window of this class builds a TabBar from the window's style and wraps it in a
// CTabCtrl.
void RegisterTabControlClass() {
  WindowClassInfo info;
  info.name = CString("SysTabControl32");
  info.createWidget = [](CWnd*, DWORD style, DWORD, QWidget* parent) -> QWidget* { return new TabBar(parent, style); };
  info.createWrapper = []() -> CWnd* { return new CTabCtrl(); };
  RegisterWindowClass(info);
}

}  // namespace platform

using platform::BarOf;
using platform::TabBar;

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(L"SysTabControl32", nullptr, dwStyle, rect, pParentWnd, nID);
}

// An index past the end appends, and the index actually used is returned. The first tab becomes
// selected and focused. cur and focus at or after the insertion point shift up by one so they stay
// on the same tabs.
LONG CTabCtrl::InsertItem(int nItem, TCITEM* pTabCtrlItem) {
  TabBar* b = BarOf(this);
  if (b == nullptr || pTabCtrlItem == nullptr || nItem < 0) return -1;
  nItem = std::min(nItem, b->Count());
  platform::Tab t;
  UINT mask = pTabCtrlItem->mask;
  if (mask & TCIF_TEXT) t.text = platform::TextArg(pTabCtrlItem->pszText);
  if (mask & TCIF_IMAGE) t.image = pTabCtrlItem->iImage;
  if (mask & TCIF_PARAM) t.param = pTabCtrlItem->lParam;
  // Only the state bits named in dwStateMask are stored.
  if (mask & TCIF_STATE) t.state = pTabCtrlItem->dwState & pTabCtrlItem->dwStateMask;
  b->tabs.insert(b->tabs.begin() + nItem, t);
  if (b->Count() == 1) {
    b->cur = 0;
    b->focus = 0;
  } else {
    if (b->cur >= nItem) ++b->cur;
    if (b->focus >= nItem) ++b->focus;
  }
  b->Changed();
  return nItem;
}

LONG CTabCtrl::InsertItem(int nItem, const CString& text) { return InsertItem(TCIF_TEXT, nItem, text, 0, 0); }

LONG CTabCtrl::InsertItem(int nItem, const CString& text, int nImage) {
  return InsertItem(TCIF_TEXT | TCIF_IMAGE, nItem, text, nImage, 0);
}

LONG CTabCtrl::InsertItem(UINT nMask, int nItem, const CString& text, int nImage, LPARAM lParam) {
  return InsertItem(nMask, nItem, text, nImage, lParam, 0, 0);
}

LONG CTabCtrl::InsertItem(UINT nMask, int nItem, const CString& text, int nImage, LPARAM lParam, DWORD dwState,
                          DWORD dwStateMask) {
  // The text is copied into a local buffer so that pszText points to writable storage that lives
  // through the call.
  std::wstring buffer = text.ToWString();
  TCITEM item{};
  item.mask = nMask;
  item.pszText = &buffer[0];
  item.iImage = nImage;
  item.lParam = lParam;
  item.dwState = dwState;
  item.dwStateMask = dwStateMask;
  return InsertItem(nItem, &item);
}

BOOL CTabCtrl::DeleteItem(int nItem) {
  TabBar* b = BarOf(this);
  if (b == nullptr || !b->Valid(nItem)) return FALSE;
  b->tabs.erase(b->tabs.begin() + nItem);
  // Deleting the selected tab leaves no selection and sends no notification. firstVisible is then
  // clamped; with no tabs left, the clamp gives 0.
  if (b->cur == nItem) b->cur = -1;
  else if (b->cur > nItem) --b->cur;
  if (b->focus == nItem) b->focus = -1;
  else if (b->focus > nItem) --b->focus;
  b->firstVisible = std::max(0, std::min(b->firstVisible, b->Count() - 1));
  b->Changed();
  return TRUE;
}

BOOL CTabCtrl::DeleteAllItems() {
  TabBar* b = BarOf(this);
  if (b == nullptr) return FALSE;
  b->tabs.clear();
  b->cur = -1;
  b->focus = -1;
  b->firstVisible = 0;
  b->Changed();
  return TRUE;
}

int CTabCtrl::GetItemCount() const {
  TabBar* b = BarOf(this);
  return b != nullptr ? b->Count() : 0;
}

BOOL CTabCtrl::GetItem(int nItem, TCITEM* pTabCtrlItem) const {
  TabBar* b = BarOf(this);
  if (b == nullptr || pTabCtrlItem == nullptr || !b->Valid(nItem)) return FALSE;
  const platform::Tab& t = b->tabs[static_cast<size_t>(nItem)];
  UINT mask = pTabCtrlItem->mask;
  // The text is copied within cchTextMax, and the state is filtered by the caller's dwStateMask.
  if (mask & TCIF_TEXT) platform::CopyToBuffer(t.text, pTabCtrlItem->pszText, pTabCtrlItem->cchTextMax);
  if (mask & TCIF_IMAGE) pTabCtrlItem->iImage = t.image;
  if (mask & TCIF_PARAM) pTabCtrlItem->lParam = t.param;
  if (mask & TCIF_STATE) pTabCtrlItem->dwState = t.state & pTabCtrlItem->dwStateMask;
  return TRUE;
}

BOOL CTabCtrl::SetItem(int nItem, TCITEM* pTabCtrlItem) {
  TabBar* b = BarOf(this);
  if (b == nullptr || pTabCtrlItem == nullptr || !b->Valid(nItem)) return FALSE;
  platform::Tab& t = b->tabs[static_cast<size_t>(nItem)];
  UINT mask = pTabCtrlItem->mask;
  if (mask & TCIF_TEXT) t.text = platform::TextArg(pTabCtrlItem->pszText);
  if (mask & TCIF_IMAGE) t.image = pTabCtrlItem->iImage;
  if (mask & TCIF_PARAM) t.param = pTabCtrlItem->lParam;
  if (mask & TCIF_STATE) {
    // Only the bits in dwStateMask change; the others keep their value.
    t.state = (t.state & ~pTabCtrlItem->dwStateMask) | (pTabCtrlItem->dwState & pTabCtrlItem->dwStateMask);
  }
  b->Changed();
  return TRUE;
}

int CTabCtrl::GetCurSel() const {
  TabBar* b = BarOf(this);
  return b != nullptr ? b->cur : -1;
}

// -1 clears the selection. An index out of range returns -1 and changes nothing. Focus follows
// only a real selection. No notification is sent; the previous selection is returned.
int CTabCtrl::SetCurSel(int nItem) {
  TabBar* b = BarOf(this);
  if (b == nullptr || nItem < -1 || nItem >= b->Count()) return -1;
  int old = b->cur;
  b->cur = nItem;
  if (nItem >= 0) b->focus = nItem;
  b->Changed();
  return old;
}

int CTabCtrl::GetCurFocus() const {
  TabBar* b = BarOf(this);
  return b != nullptr ? b->focus : -1;
}

void CTabCtrl::SetCurFocus(int nItem) {
  TabBar* b = BarOf(this);
  if (b == nullptr || !b->Valid(nItem)) return;
  // Without buttons the focused tab is the selected one; a program's call sends nothing.
  b->focus = nItem;
  if (!(GetStyle() & TCS_BUTTONS)) b->cur = nItem;
  b->Changed();
}

BOOL CTabCtrl::GetItemRect(int nItem, LPRECT lpRect) const {
  TabBar* b = BarOf(this);
  if (b == nullptr || lpRect == nullptr || !b->Valid(nItem)) return FALSE;
  // QRect right() is inclusive, so the exclusive RECT right is left + width. Example: QRect(2, 2,
  // 80, 20) becomes (2, 2, 82, 22).
  QRect r = b->Current().rects[static_cast<size_t>(nItem)];
  *lpRect = CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
  return TRUE;
}

int CTabCtrl::GetRowCount() const {
  TabBar* b = BarOf(this);
  return b != nullptr ? b->Current().rows : 0;
}

// Converts between the window rectangle and the display area using the strip height at the
// control's current width. Example: strip bottom 22 without buttons turns (0, 0, 300, 200) into
// (4, 24, 296, 196). When shrinking, the result never turns inside out.
void CTabCtrl::AdjustRect(BOOL bLarger, LPRECT lpRect) {
  TabBar* b = BarOf(this);
  if (b == nullptr || lpRect == nullptr) return;
  int strip = b->Current().stripBottom;
  bool buttons = (GetStyle() & TCS_BUTTONS) != 0;
  int inset = buttons ? 0 : platform::kDisplayInset;
  int top = strip + (buttons ? platform::kButtonGap : 2);
  if (bLarger) {
    lpRect->left -= inset;
    lpRect->right += inset;
    lpRect->bottom += inset;
    lpRect->top -= top;
  } else {
    lpRect->left += inset;
    lpRect->right -= inset;
    lpRect->bottom -= inset;
    lpRect->top += top;
    if (lpRect->right < lpRect->left) lpRect->right = lpRect->left;
    if (lpRect->bottom < lpRect->top) lpRect->bottom = lpRect->top;
  }
}

// pt is in client coordinates, matching the layout rectangles.
int CTabCtrl::HitTest(TCHITTESTINFO* pHitTestInfo) const {
  TabBar* b = BarOf(this);
  if (b == nullptr || pHitTestInfo == nullptr) return -1;
  return b->HitIndex(QPoint(pHitTestInfo->pt.x, pHitTestInfo->pt.y), &pHitTestInfo->flags);
}

// Returns the previous width (kDefaultFixedWidth when unset) and the tab height in force. Negative
// sizes become 0, which restores the natural size.
CSize CTabCtrl::SetItemSize(CSize size) {
  TabBar* b = BarOf(this);
  if (b == nullptr) return CSize();
  CSize old(b->itemSize.cx > 0 ? b->itemSize.cx : platform::kDefaultFixedWidth, b->TabHeight());
  b->itemSize = CSize(std::max<LONG>(0, size.cx), std::max<LONG>(0, size.cy));
  b->Changed();
  return old;
}

void CTabCtrl::SetPadding(CSize size) {
  TabBar* b = BarOf(this);
  if (b == nullptr) return;
  // Each component is kept in the range 0 to 1000.
  b->padding = CSize(std::max<LONG>(0, std::min<LONG>(size.cx, 1000)), std::max<LONG>(0, std::min<LONG>(size.cy, 1000)));
  b->Changed();
}

// A negative cx restores the default. The previous effective width is returned, so an unset
// minimum reports 42.
int CTabCtrl::SetMinTabWidth(int cx) {
  TabBar* b = BarOf(this);
  if (b == nullptr) return 0;
  int old = b->minTabWidth >= 0 ? b->minTabWidth : platform::kDefaultMinWidth;
  b->minTabWidth = cx < 0 ? -1 : cx;
  b->Changed();
  return old;
}

// The list's data is shared and a new wrapper is attached to it. The old wrapper moves to retired
// instead of being destroyed, so the pointer returned here remains valid. A null list clears the
// images.
CImageList* CTabCtrl::SetImageList(CImageList* pImageList) {
  TabBar* b = BarOf(this);
  if (b == nullptr) return nullptr;
  CImageList* previous = b->imageObject.get();
  if (b->imageObject != nullptr) b->retired.push_back(std::move(b->imageObject));
  b->images = pImageList != nullptr ? platform::ImageListShare(pImageList->GetSafeHandle()) : nullptr;
  if (b->images != nullptr) {
    b->imageObject = std::make_unique<CImageList>();
    b->imageObject->Attach(reinterpret_cast<HIMAGELIST>(b->images.get()));
  }
  b->Changed();
  return previous;
}

CImageList* CTabCtrl::GetImageList() const {
  TabBar* b = BarOf(this);
  return b != nullptr ? b->imageObject.get() : nullptr;
}

DWORD CTabCtrl::GetItemState(int nItem, DWORD dwMask) const {
  TabBar* b = BarOf(this);
  if (b == nullptr || !b->Valid(nItem)) return 0;
  return b->tabs[static_cast<size_t>(nItem)].state & dwMask;
}

// State does not affect tab sizes, so a repaint is enough and no relayout runs.
BOOL CTabCtrl::SetItemState(int nItem, DWORD dwMask, DWORD dwState) {
  TabBar* b = BarOf(this);
  if (b == nullptr || !b->Valid(nItem)) return FALSE;
  DWORD& s = b->tabs[static_cast<size_t>(nItem)].state;
  s = (s & ~dwMask) | (dwState & dwMask);
  b->update();
  return TRUE;
}

// Clears TCIS_BUTTONPRESSED on every tab, or every tab but the focused one. With TCS_BUTTONS and
// no exclusion, the selection is cleared too.
void CTabCtrl::DeselectAll(BOOL fExcludeFocus) {
  TabBar* b = BarOf(this);
  if (b == nullptr) return;
  for (int i = 0; i < b->Count(); ++i) {
    if (fExcludeFocus && i == b->focus) continue;
    b->tabs[static_cast<size_t>(i)].state &= ~TCIS_BUTTONPRESSED;
  }
  if (!fExcludeFocus && (GetStyle() & TCS_BUTTONS)) b->cur = -1;
  b->update();
}

LRESULT CTabCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Going through INT_PTR keeps a negative wParam, such as -1, negative.
  int index = static_cast<int>(static_cast<INT_PTR>(wParam));
  switch (message) {
    case TCM_GETITEMCOUNT: return GetItemCount();
    case TCM_DELETEITEM: return DeleteItem(index);
    case TCM_DELETEALLITEMS: return DeleteAllItems();
    case TCM_GETITEMRECT: return GetItemRect(index, reinterpret_cast<LPRECT>(lParam));
    case TCM_GETCURSEL: return GetCurSel();
    case TCM_SETCURSEL: return SetCurSel(index);
    case TCM_GETCURFOCUS: return GetCurFocus();
    case TCM_SETCURFOCUS: SetCurFocus(index); return 0;
    case TCM_HITTEST: return HitTest(reinterpret_cast<TCHITTESTINFO*>(lParam));
    case TCM_ADJUSTRECT: AdjustRect(static_cast<BOOL>(wParam), reinterpret_cast<LPRECT>(lParam)); return 0;
    case TCM_GETROWCOUNT: return GetRowCount();
    case TCM_SETITEMSIZE: {
      // lParam carries width in the low word and height in the high word, as signed shorts. The
      // previous size is packed back the same way.
      CSize old = SetItemSize(CSize(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))));
      return MAKELRESULT(old.cx, old.cy);
    }
    case TCM_SETPADDING:
      SetPadding(CSize(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))));
      return 0;
    case TCM_SETMINTABWIDTH: return SetMinTabWidth(static_cast<int>(lParam));
    case TCM_GETITEM: return GetItem(index, reinterpret_cast<TCITEM*>(lParam));
    case TCM_SETITEM: return SetItem(index, reinterpret_cast<TCITEM*>(lParam));
    case TCM_INSERTITEM: return InsertItem(index, reinterpret_cast<TCITEM*>(lParam));
    case TCM_GETIMAGELIST: {
      CImageList* list = GetImageList();
      return reinterpret_cast<LRESULT>(list != nullptr ? list->GetSafeHandle() : nullptr);
    }
    case TCM_SETIMAGELIST: {
      // The previous list is answered by its handle, taken from the wrapper that SetImageList
      // retired.
      CImageList* old = SetImageList(CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(lParam)));
      return reinterpret_cast<LRESULT>(old != nullptr ? old->GetSafeHandle() : nullptr);
    }
    default:
      return CWnd::DefWindowProc(message, wParam, lParam);
  }
}
