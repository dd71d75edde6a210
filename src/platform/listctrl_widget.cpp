// The list view's widget: a scroll area that keeps the rows and columns (its model), lays them out
// under a header view, paints them (owner draw and custom draw included) and turns the user's
// mouse and keys into selection changes and notifications.
#include "platform/listctrl_internal.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "platform/clock.h"
#include "platform/gdi.h"
#include "platform/wndinternal.h"

namespace platform {

// ---- helpers -----------------------------------------------------------------------------------

QColor ToQ(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Runs a viewport's mouse event through the message hook of the window that owns the scroll
// area, in the window's coordinates. True when the window's handler swallowed it.
bool ForwardMouseToHook(QAbstractScrollArea* area, QEvent* event) {
  // Only mouse events come here (viewportEvent routes press, release, double-click and move), so
  // the cast holds.
  auto* me = static_cast<QMouseEvent*>(event);
  WndHook* hook = nullptr;
  // The hook is the first child object of the scroll area that is a WndHook. Without one the event
  // goes on to the list's own mouse handlers.
  for (QObject* child : area->children()) {
    if (auto* h = dynamic_cast<WndHook*>(child)) {
      hook = h;
      break;
    }
  }
  if (hook == nullptr) return false;
  // Viewport positions are shifted by the viewport's place in the area. A click at (5,3) in a
  // viewport at (1,25), under a 24-pixel header, reaches the hook as (6,28), the window's client
  // coordinates.
  QPointF local = me->position() + QPointF(area->viewport()->geometry().topLeft());
  QMouseEvent mapped(me->type(), local, me->scenePosition(), me->globalPosition(), me->button(), me->buttons(),
                     me->modifiers(), me->pointingDevice());
  // The hook's handler may destroy the window and its widget. A destroyed area is reported as
  // swallowed, so the caller stops using it.
  QPointer<QAbstractScrollArea> guard(area);
  bool swallowed = hook->eventFilter(area, &mapped);
  return swallowed || guard.isNull();
}

// ---- the rows and columns ----------------------------------------------------------------------

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only existing horizontal sections answer. The custom roles give the header view each column's
  // header fields.
  if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(cols.size())) return QVariant();
  const ListColumn& c = cols[static_cast<size_t>(section)];
  switch (role) {
    case Qt::DisplayRole: return c.text;
    case kRoleFormat: return c.hdFmt;
    // The LPARAM travels as a qlonglong, and setHeaderData reads it back with toLongLong.
    case kRoleParam: return static_cast<qlonglong>(c.hdParam);
    case kRoleImage: return c.image;
    case kRoleBitmap: return c.bitmap;
    default: return QVariant();
  }
}

bool ListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
  if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(cols.size())) return false;
  ListColumn& c = cols[static_cast<size_t>(section)];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: c.text = value.toString(); break;
    case kRoleFormat:
      c.hdFmt = value.toInt();
      // The header's justify bits replace the list column's justify bits. The other bits of lvFmt
      // stay as they were.
      c.lvFmt = (c.lvFmt & ~LVCFMT_JUSTIFYMASK) | (c.hdFmt & HDF_JUSTIFYMASK);
      break;
    case kRoleParam: c.hdParam = static_cast<LPARAM>(value.toLongLong()); break;
    case kRoleImage: c.image = value.toInt(); break;
    case kRoleBitmap: c.bitmap = value.toULongLong(); break;
    default: return false;
  }
  // Emitted for every accepted role, so the header repaints just that one section.
  emit headerDataChanged(orientation, section, section);
  return true;
}

bool ListModel::insertColumns(int column, int count, const QModelIndex& parent) {
  // column may equal the count, which appends. A parent index or a count of zero or less is
  // refused.
  if (parent.isValid() || column < 0 || column > static_cast<int>(cols.size()) || count <= 0) return false;
  beginInsertColumns(QModelIndex(), column, column + count - 1);
  for (int k = 0; k < count; ++k) {
    ListColumn c;
    // Each new column's subItem is its position at insertion. Columns after it keep their old
    // subItem values.
    c.subItem = column + k;
    cols.insert(cols.begin() + column + k, c);
    for (ListRow& r : rows) {
      // Only rows that already hold an entry at or past column are shifted; shorter rows stay
      // short, since Text and Image give defaults past the end. Texts {A,B,C} with an insert at 1
      // become {A,"",B,C}, while texts {A} stay {A}.
      if (static_cast<int>(r.texts.size()) > column) r.texts.insert(r.texts.begin() + column, QString());
      if (static_cast<int>(r.images.size()) > column) r.images.insert(r.images.begin() + column, -1);
    }
  }
  endInsertColumns();
  return true;
}

bool ListModel::removeColumns(int column, int count, const QModelIndex& parent) {
  // The whole range column..column+count-1 must lie inside cols.
  if (parent.isValid() || column < 0 || count <= 0 || column + count > static_cast<int>(cols.size())) return false;
  beginRemoveColumns(QModelIndex(), column, column + count - 1);
  cols.erase(cols.begin() + column, cols.begin() + column + count);
  for (ListRow& r : rows) {
    int n = static_cast<int>(r.texts.size());
    // Rows may hold fewer entries than there are columns, so the erase end is clamped. Texts
    // {A,B}, with columns 1 to 3 removed, become {A}.
    if (n > column) r.texts.erase(r.texts.begin() + column, r.texts.begin() + std::min(n, column + count));
    int m = static_cast<int>(r.images.size());
    if (m > column) r.images.erase(r.images.begin() + column, r.images.begin() + std::min(m, column + count));
  }
  endRemoveColumns();
  return true;
}

// ---- list view ---------------------------------------------------------------------------------

ListView::ListView(QWidget* parent, DWORD style, DWORD exStyle) : QAbstractScrollArea(parent), m_initialStyle(style) {
  // The header gets no model of its own and shows this list's model. model.header is the back link
  // that the model's users read.
  header = new HeaderView(this, nullptr);
  model.header = header;
  header->setModel(&model);
  // The constructor's style bits set the header's behaviour first. SyncStyle applies them again
  // later from the window's style.
  header->setSectionsClickable((style & LVS_NOSORTHEADER) == 0);
  header->setVisible((style & LVS_NOCOLUMNHEADER) == 0);
  // Any border, client edge or static edge gives the list a sunken frame.
  bool framed = (style & WS_BORDER) || (exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
  setFrameStyle(framed ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  viewport()->setAutoFillBackground(false);
  // Vertical scrolling counts rows (Top() is the value, one step is one row). Horizontal scrolling
  // counts pixels.
  verticalScrollBar()->setSingleStep(1);
  horizontalScrollBar()->setSingleStep(20);
  bk = GetSysColor(COLOR_WINDOW);
  text = GetSysColor(COLOR_WINDOWTEXT);
  textBk = GetSysColor(COLOR_WINDOW);
  // Resizes and count changes alter header->length(), which sets the horizontal range, so the
  // layout is redone. A moved section only changes the order of painting.
  connect(header, &QHeaderView::sectionResized, this, [this](int, int, int) { Relayout(); });
  connect(header, &QHeaderView::sectionMoved, this, [this](int, int, int) { viewport()->update(); });
  connect(header, &QHeaderView::sectionCountChanged, this, [this](int, int) { Relayout(); });
  Relayout();
}

ListView::~ListView() {
  // The header is a child widget, so the base destructor would delete it, and that runs after the
  // model member is already destroyed. Clearing the back link and deleting the header here keeps
  // it from reading a destroyed model.
  model.header = nullptr;
  delete header;  // before the model it shows
  header = nullptr;
}

void ListView::SyncStyle() {
  // Style() reads the window's current style bits, or the constructor's bits while no window
  // exists.
  DWORD st = Style();
  bool showHeader = (st & LVS_NOCOLUMNHEADER) == 0;
  // isVisibleTo compares against the wanted state even while the list itself is hidden, so
  // setVisible is only called on a real change.
  if (header->isVisibleTo(this) != showHeader) header->setVisible(showHeader);
  header->setSectionsClickable((st & LVS_NOSORTHEADER) == 0);
  // Dragging columns to a new order follows LVS_EX_HEADERDRAGDROP. lvExStyle is read here, not the
  // window style.
  header->setSectionsMovable((lvExStyle & LVS_EX_HEADERDRAGDROP) != 0);
  Relayout();
}

CWnd* ListView::HeaderWindow() {
  CWnd* existing = WindowOfWidget(header);
  // A leftover is a window this list made whose handle is gone and which no longer sits on the
  // header, because another control object took the header over. It is deleted here.
  if (header->ownWindow != nullptr && header->ownWindow != existing && header->ownWindow->m_hWnd == nullptr) {
    delete header->ownWindow;
    header->ownWindow = nullptr;
  }
  // A window already attached to the header, the list's own or another object's, is returned as it
  // is.
  if (existing != nullptr) return existing;
  CWnd* list = Window();
  // A header window needs the list window as its parent, so none is made before the list has a
  // handle.
  if (list == nullptr || list->m_hWnd == nullptr) return nullptr;
  auto* h = new SelfDeletingHeader();
  h->view = header;
  h->AttachWidget(header, WS_CHILD | WS_VISIBLE | HDS_HORZ | HDS_BUTTONS, 0, 0, list, nullptr);
  header->ownWindow = h;
  return h;
}

// Owner-draw row height is asked for once. Lists without LVS_OWNERDRAWFIXED never ask.
void ListView::EnsureMeasured() {
  if (m_measured || !(Style() & LVS_OWNERDRAWFIXED)) return;
  CWnd* w = Window();
  if (w == nullptr || w->m_hWnd == nullptr) return;
  // The flag is set before sending, so a paint or show that re-enters does not send WM_MEASUREITEM
  // again. While the window has no handle the flag stays clear, and a later call tries again.
  m_measured = true;
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = ODT_LISTVIEW;
  mis.CtlID = static_cast<UINT>(w->GetDlgCtrlID());
  // The default height is the starting value, so a parent that leaves it alone keeps the default.
  mis.itemHeight = static_cast<UINT>(DefaultRowHeight());
  QPointer<ListView> guard(this);
  CWnd* parent = w->GetParent();
  if (parent != nullptr) parent->SendMessage(WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  // The parent's handler may destroy the list.
  if (guard.isNull()) return;
  // Answers of 0, or of 2000 and more, are ignored, and RowHeight keeps the default. An answer of
  // 24 makes every row 24 pixels high.
  if (mis.itemHeight > 0 && mis.itemHeight < 2000) m_measuredHeight = static_cast<int>(mis.itemHeight);
  Relayout();
}

int ListView::DefaultRowHeight() const {
  // The height is the font height plus 4, at least image height plus 1, and at least 17 with check
  // boxes. A 13-pixel font gives 17; with 20-pixel small images it gives 21.
  int h = fontMetrics().height() + 4;
  CSize s = ImageListSize(reinterpret_cast<HIMAGELIST>(images[LVSIL_SMALL].get()));
  if (images[LVSIL_SMALL]) h = std::max(h, static_cast<int>(s.cy) + 1);
  if (lvExStyle & LVS_EX_CHECKBOXES) h = std::max(h, 17);
  return h;
}

void ListView::Relayout() {
  // Showing or hiding a scroll bar resizes the viewport, which lays out again; a few rounds settle it.
  if (m_relayoutDepth > 3) return;
  // Depths 0 to 3 run, so at most four nested rounds happen. A fifth nested call returns at once.
  ++m_relayoutDepth;
  RelayoutOnce();
  --m_relayoutDepth;
}

void ListView::RelayoutOnce() {
  // A hidden header takes no room. Otherwise the viewport starts just under the header's preferred
  // height.
  int hh = header->isVisibleTo(this) ? header->sizeHint().height() : 0;
  setViewportMargins(0, hh, 0, 0);
  QRect cr = contentsRect();
  // The default place is the top of the contents, as wide as the viewport and as high as the
  // header.
  QRect place(cr.left(), cr.top(), viewport()->width(), hh);
  // A header window that handles HDM_LAYOUT itself is asked where it goes, as a list view asks;
  // other headers take the place the list gives them.
  if (hh > 0) {
    // The header's window can be the list's own or one the program attached. Only one with an
    // HDM_LAYOUT entry is asked.
    CWnd* headerWindow = WindowOfWidget(header);
    if (headerWindow != nullptr && HasMessageEntry(headerWindow, HDM_LAYOUT)) {
      // The area runs from the top of the contents to its bottom, with exclusive right and bottom
      // edges.
      RECT area{cr.left(), cr.top(), cr.left() + viewport()->width(), cr.bottom() + 1};
      WINDOWPOS pos;
      HDLAYOUT layout{&area, &pos};
      // The handler fills pos. Its rectangle is used only when the handler returns nonzero and the
      // size is not negative.
      if (headerWindow->SendMessage(HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout)) && pos.cx >= 0 && pos.cy >= 0)
        place = QRect(pos.x, pos.y, pos.cx, pos.cy);
    }
  }
  header->setGeometry(place);
  // The page step is at least 1, even in a viewport shorter than a row. The range ends when the
  // last row reaches the bottom: 50 rows at 10 per page give 0..40.
  int per = std::max(1, PerPage());
  verticalScrollBar()->setPageStep(per);
  verticalScrollBar()->setRange(0, std::max(0, Count() - PerPage()));
  horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
  // The horizontal range is in pixels. A header 900 wide in a 600-pixel viewport gives 0..300.
  horizontalScrollBar()->setRange(0, std::max(0, header->length() - viewport()->width()));
  // The header's offset follows the horizontal value, so the titles stay lined up with the cells.
  header->setOffset(horizontalScrollBar()->value());
  viewport()->update();
}

QRect ListView::RowRect(int row) const {
  QPoint o = Origin();
  int h = RowHeight();
  // Rows are placed from Top() down, in client coordinates. With Origin (1,25), height 17 and Top
  // 10, row 12 starts at y 59 and row 9 at y 8. The left edge moves with the horizontal scroll.
  return QRect(o.x() - horizontalScrollBar()->value(), o.y() + (row - Top()) * h, std::max(0, header->length()), h);
}

QRect ListView::CellRect(int row, int col) const {
  QRect r = RowRect(row);
  // An unknown column gives an empty rectangle.
  if (col < 0 || col >= ColumnCount()) return QRect();
  // sectionViewportPosition already takes the header's offset and display order into account.
  // Adding the viewport's x gives client coordinates.
  return QRect(Origin().x() + header->sectionViewportPosition(col), r.top(), header->sectionSize(col), r.height());
}

QRect ListView::StateIconRect(int row) const {
  QRect c = ColumnZeroRect(row);
  // The check box part is 16 pixels wide, or narrower in a narrower column. Without check boxes it
  // is 0, so the icon starts at the column's left edge.
  int w = (lvExStyle & LVS_EX_CHECKBOXES) ? std::min(kStateIconWidth, c.width()) : 0;
  return QRect(c.left(), c.top(), w, c.height());
}

QRect ListView::IconRect(int row) const {
  QRect s = StateIconRect(row);
  QRect c = ColumnZeroRect(row);
  // The icon gets the small image width, clipped to what remains of column 0. Column 0 at x 1, 20
  // wide, with check boxes: the state part takes 1..16 and the icon gets min(16, 21-17) = 4.
  int w = std::min(SmallImageWidth(), std::max(0, c.right() + 1 - (s.left() + s.width())));
  return QRect(s.left() + s.width(), c.top(), w, c.height());
}

QRect ListView::LabelRect(int row) const {
  QRect i = IconRect(row);
  QRect c = ColumnZeroRect(row);
  int left = i.left() + i.width();
  // The label takes the rest of column 0 and is never negative.
  return QRect(left, c.top(), std::max(0, c.left() + c.width() - left), c.height());
}

QRect ListView::ColumnZeroRect(int row) const {
  // Without columns, a zero-width rectangle at the row's left still gives hit tests and the focus
  // frame a place.
  if (ColumnCount() > 0) return CellRect(row, 0);
  QRect r = RowRect(row);
  return QRect(r.left(), r.top(), 0, r.height());
}

int ListView::Hit(QPoint p, int* sub, UINT* flags, bool anyColumn) const {
  if (sub != nullptr) *sub = -1;
  UINT f = 0;
  QRect client = rect();
  // Points outside the client area get only direction flags and item -1. (-3, 500) in a client 400
  // high gives LVHT_TOLEFT | LVHT_BELOW.
  if (p.y() < 0) f |= LVHT_ABOVE;
  else if (p.y() >= client.height()) f |= LVHT_BELOW;
  if (p.x() < 0) f |= LVHT_TOLEFT;
  else if (p.x() >= client.width()) f |= LVHT_TORIGHT;
  if (f != 0) {
    if (flags != nullptr) *flags = f;
    return -1;
  }
  QRect vp = viewport()->geometry();
  // Inside the client area but on no item, the result is LVHT_NOWHERE. This includes the frame and
  // the header, which lie outside the viewport.
  if (flags != nullptr) *flags = LVHT_NOWHERE;
  if (!vp.contains(p)) return -1;
  int h = RowHeight();
  // The row comes from y and the scroll position. y 59 in a viewport with top 25, row height 17
  // and Top 10 gives 10 + 34/17 = 12.
  int row = Top() + (p.y() - vp.top()) / h;
  if (row < 0 || row >= Count()) return -1;
  // logicalIndexAt takes viewport x and gives -1 past the last section. The caller gets that
  // column through sub even when no item is hit.
  int col = header->logicalIndexAt(p.x() - vp.left());
  if (sub != nullptr) *sub = col;
  if (col < 0) return -1;
  if (col == 0) {
    if (StateIconRect(row).contains(p)) f = LVHT_ONITEMSTATEICON;
    else if (IconRect(row).contains(p)) f = LVHT_ONITEMICON;
    else f = LVHT_ONITEMLABEL;
  } else if (anyColumn || (lvExStyle & LVS_EX_FULLROWSELECT)) {
    // Later columns count as the item only when anyColumn or full-row select is set.
    f = LVHT_ONITEMLABEL;
  } else {
    // Otherwise no item is hit. The flags stay LVHT_NOWHERE, though sub still names the column.
    return -1;
  }
  if (flags != nullptr) *flags = f;
  return row;
}

void ListView::EnsureRowVisible(int row, bool partialOk) {
  if (!ValidRow(row)) return;
  int top = Top();
  int per = std::max(1, PerPage());
  // A row above the view becomes the top row. A row below it becomes the last full row: Top 10, 5
  // per page, row 17 scrolls to 13, showing 13..17.
  if (row < top) {
    verticalScrollBar()->setValue(row);
  } else if (row >= top + per) {
    // Row top+per is the first row past the full ones. It is partly shown when its top lies inside
    // the viewport: a viewport 90 high with rows of 17 gives 5 per page, and that row starts at
    // 85.
    bool partlyShown = row == top + per && (row - top) * RowHeight() < viewport()->height();
    if (!(partialOk && partlyShown)) verticalScrollBar()->setValue(row - per + 1);
  }
}

int ListView::InsertRow(int index, ListRow row) {
  if (index < 0) return -1;
  // A negative index fails; an index past the end appends.
  index = std::min(index, Count());
  DWORD st = Style();
  // Sorted lists ignore the index. They scan for the first row whose text sorts after (or,
  // descending, before) the new one, ignoring case, so equal texts go after the rows already
  // there. Inserting "Banana" into "apple","cherry" stops at cherry, index 1.
  if (st & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
    bool desc = (st & LVS_SORTDESCENDING) != 0;
    index = 0;
    while (index < Count()) {
      int c = QString::compare(model.rows[static_cast<size_t>(index)].Text(0), row.Text(0), Qt::CaseInsensitive);
      if (desc ? c < 0 : c > 0) break;
      ++index;
    }
  }
  // With check boxes, a row without a state image gets image 1. PaintCell draws it as an empty
  // box, and the toggle turns it into 2.
  if ((lvExStyle & LVS_EX_CHECKBOXES) && (row.state & LVIS_STATEIMAGEMASK) == 0) row.state |= INDEXTOSTATEIMAGEMASK(1);
  model.InsertRowAt(index, std::move(row));
  // The selection mark and the edited item move down with the rows, so they keep naming the same
  // items.
  if (selMark >= index) ++selMark;
  if (editItem >= index) ++editItem;
  // The generation tells notification loops in progress that row numbers have moved.
  ++generation;
  // The new row's own focus and selection bits win over the other rows'.
  NormaliseStates(index);
  Relayout();
  return index;
}

bool ListView::DeleteRow(int index) {
  if (!ValidRow(index)) return false;
  // The edited row's editor is closed without a notification before its row goes.
  if (editItem == index) CancelEdit();
  model.RemoveRowAt(index);
  // A deleted mark is forgotten; a mark after the deleted row moves up one.
  if (selMark == index) selMark = -1;
  else if (selMark > index) --selMark;
  if (editItem > index) --editItem;
  ++generation;
  Relayout();
  return true;
}

void ListView::DeleteAllRows() {
  // Any edit is cancelled without a notification. The scroll goes back to the top, since no rows
  // are left.
  CancelEdit();
  model.ClearRows();
  selMark = -1;
  ++generation;
  verticalScrollBar()->setValue(0);
  Relayout();
}

void ListView::NormaliseStates(int changed) {
  if (!ValidRow(changed)) return;
  UINT s = model.rows[static_cast<size_t>(changed)].state;
  bool single = (Style() & LVS_SINGLESEL) != 0;
  // Other rows change only when the changed row holds the focus, or, in a single-selection list,
  // the selection.
  if (!(s & LVIS_FOCUSED) && !(single && (s & LVIS_SELECTED))) return;
  for (int i = 0; i < Count(); ++i) {
    if (i == changed) continue;
    UINT& o = model.rows[static_cast<size_t>(i)].state;
    // The changed row keeps its bits and every other row loses the same ones, so at most one row
    // stays focused.
    if (s & LVIS_FOCUSED) o &= ~LVIS_FOCUSED;
    if (single && (s & LVIS_SELECTED)) o &= ~LVIS_SELECTED;
  }
}

bool ListView::SetState(int index, UINT state, UINT mask) {
  if (index == -1) {
    for (ListRow& r : model.rows) {
      // On all rows at once, focus can only be cleared: the focus bit applies only when state
      // clears it. mask SELECTED|FOCUSED with state SELECTED|FOCUSED selects every row and leaves
      // each focus bit as it was.
      UINT m = mask & ~LVIS_FOCUSED;
      if ((mask & LVIS_FOCUSED) && !(state & LVIS_FOCUSED)) m |= LVIS_FOCUSED;
      r.state = (r.state & ~m) | (state & m);
    }
    // A single-selection list keeps only the lowest selected row after selecting all.
    if ((Style() & LVS_SINGLESEL) && (mask & state & LVIS_SELECTED)) {
      bool first = true;
      for (ListRow& r : model.rows) {
        if (!(r.state & LVIS_SELECTED)) continue;
        if (!first) r.state &= ~LVIS_SELECTED;
        first = false;
      }
    }
    // Changes made by the program send no LVN_ITEMCHANGING or LVN_ITEMCHANGED.
    viewport()->update();
    return true;
  }
  if (!ValidRow(index)) return false;
  UINT& s = model.rows[static_cast<size_t>(index)].state;
  // Only the mask bits of this one row change; then NormaliseStates clears them on the others.
  s = (s & ~mask) | (state & mask);
  NormaliseStates(index);
  viewport()->update();
  return true;
}

int ListView::FocusedRow() const {
  for (int i = 0; i < Count(); ++i) {
    if (model.rows[static_cast<size_t>(i)].state & LVIS_FOCUSED) return i;
  }
  return -1;
}

int ListView::SelectedCount() const {
  int n = 0;
  for (const ListRow& r : model.rows) {
    if (r.state & LVIS_SELECTED) ++n;
  }
  return n;
}

LRESULT ListView::NotifyListView(UINT code, int item, int sub, UINT newState, UINT oldState, UINT changed, QPoint pt) {
  CWnd* w = Window();
  if (w == nullptr) return 0;
  NMLISTVIEW nm{};
  nm.hdr.code = code;
  nm.iItem = item;
  nm.iSubItem = sub;
  nm.uNewState = newState;
  nm.uOldState = oldState;
  nm.uChanged = changed;
  nm.ptAction = POINT{pt.x(), pt.y()};
  // The item's lParam goes with the notification; without a valid item it is 0.
  nm.lParam = ValidRow(item) ? model.rows[static_cast<size_t>(item)].param : 0;
  return NotifyParent(w, &nm.hdr);
}

LRESULT ListView::NotifyActivate(UINT code, int item, int sub, QPoint pt, Qt::KeyboardModifiers mods) {
  CWnd* w = Window();
  if (w == nullptr) return 0;
  NMITEMACTIVATE nm{};
  nm.hdr.code = code;
  nm.iItem = item;
  // With an item, a negative column becomes 0. Without one, sub passes as it is, for example -1
  // from Hit.
  nm.iSubItem = item >= 0 ? std::max(0, sub) : sub;
  nm.ptAction = POINT{pt.x(), pt.y()};
  nm.lParam = ValidRow(item) ? model.rows[static_cast<size_t>(item)].param : 0;
  // uKeyFlags starts at zero from the value-initialisation, and each held modifier adds its bit.
  if (mods & Qt::AltModifier) nm.uKeyFlags |= LVKF_ALT;
  if (mods & Qt::ControlModifier) nm.uKeyFlags |= LVKF_CONTROL;
  if (mods & Qt::ShiftModifier) nm.uKeyFlags |= LVKF_SHIFT;
  return NotifyParent(w, &nm.hdr);
}

void ListView::UserChange(const std::vector<UINT>& desired, UINT mask, QPoint pt) {
  struct Change {
    int row;
    UINT oldState;
    UINT newState;
  };
  // desired must hold one entry for every row; otherwise nothing happens.
  if (static_cast<int>(desired.size()) != Count()) return;
  std::vector<Change> losing, gaining;
  for (int i = 0; i < Count(); ++i) {
    UINT old = model.rows[static_cast<size_t>(i)].state;
    // Only the mask bits come from desired; other state bits stay.
    UINT now = (old & ~mask) | (desired[static_cast<size_t>(i)] & mask);
    if (now == old) continue;
    // A row that only clears bits counts as losing. A row that gains any bit goes with the
    // gainers. Moving the selection from row 3 to row 5 therefore reports row 3 before row 5.
    bool loses = ((old & mask) & ~(now & mask)) != 0 && ((now & mask) & ~(old & mask)) == 0;
    (loses ? losing : gaining).push_back(Change{i, old, now});
  }
  std::vector<Change> changes = losing;
  changes.insert(changes.end(), gaining.begin(), gaining.end());
  if (changes.empty()) return;
  QPointer<ListView> guard(this);
  // If a handler adds, removes or reorders rows, the stored row numbers no longer fit. The
  // remaining work stops, and nothing from this call is applied if that happens during
  // LVN_ITEMCHANGING.
  quint64 gen = generation;
  std::vector<Change> allowed;
  for (const Change& c : changes) {
    // A nonzero answer vetoes only that one change; the others still go ahead.
    LRESULT veto = NotifyListView(LVN_ITEMCHANGING, c.row, 0, c.newState, c.oldState, LVIF_STATE, pt);
    if (guard.isNull() || generation != gen) return;
    if (veto == 0) allowed.push_back(c);
  }
  // All allowed changes are applied together, after every LVN_ITEMCHANGING has been answered, and
  // only their mask bits.
  for (const Change& c : allowed) {
    UINT& s = model.rows[static_cast<size_t>(c.row)].state;
    s = (s & ~mask) | (c.newState & mask);
  }
  viewport()->update();
  // LVN_ITEMCHANGED follows in the same order, with each change's old and new states.
  for (const Change& c : allowed) {
    NotifyListView(LVN_ITEMCHANGED, c.row, 0, c.newState, c.oldState, LVIF_STATE, pt);
    if (guard.isNull() || generation != gen) return;
  }
}

void ListView::SelectByUser(int row, bool shift, bool ctrl, bool focusOnly, QPoint pt) {
  std::vector<UINT> desired(static_cast<size_t>(Count()));
  bool single = (Style() & LVS_SINGLESEL) != 0;
  // A single-selection list ignores Shift, Ctrl and focus-only, so every call selects just row.
  if (single) {
    shift = false;
    ctrl = false;
    focusOnly = false;
  }
  for (int i = 0; i < Count(); ++i) {
    UINT cur = model.rows[static_cast<size_t>(i)].state & LVIS_SELECTED;
    UINT sel = cur;
    if (row < 0) {
      // A click on no item clears the selection unless Ctrl is held. Each row keeps its focus bit
      // (see below).
      if (!ctrl) sel = 0;
    } else if (focusOnly) {
      sel = cur;
    } else if (shift && selMark >= 0) {
      // Shift with a mark selects the range between the mark and row and clears the rest, unless
      // Ctrl keeps it. Mark 3 with a Shift click on row 6 selects 3..6. Without a mark, Shift
      // falls through to the Ctrl or plain case.
      int lo = std::min(selMark, row), hi = std::max(selMark, row);
      bool inRange = i >= lo && i <= hi;
      sel = inRange ? LVIS_SELECTED : (ctrl ? cur : 0);
    } else if (ctrl) {
      // Ctrl toggles only the clicked row.
      if (i == row) sel = cur ? 0 : LVIS_SELECTED;
    } else {
      // A plain selection keeps only row selected.
      sel = i == row ? LVIS_SELECTED : 0;
    }
    // The focus moves to row. With row -1, each row keeps the focus bit it has.
    UINT foc = (row >= 0 ? (i == row) : (model.rows[static_cast<size_t>(i)].state & LVIS_FOCUSED) != 0) ? LVIS_FOCUSED : 0;
    desired[static_cast<size_t>(i)] = sel | foc;
  }
  // Plain and Ctrl selections move the mark to row. Shift keeps the mark as the anchor, and only
  // sets it when there is none. The mark is set before UserChange hears any veto.
  if (row >= 0 && !shift && !focusOnly) selMark = row;
  if (row >= 0 && shift && selMark < 0) selMark = row;
  UserChange(desired, LVIS_SELECTED | LVIS_FOCUSED, pt);
}

void ListView::ToggleCheckByUser(const std::vector<int>& rows, QPoint pt) {
  std::vector<UINT> desired(static_cast<size_t>(Count()));
  // desired starts as the current states, so rows not listed keep theirs.
  for (int i = 0; i < Count(); ++i) desired[static_cast<size_t>(i)] = model.rows[static_cast<size_t>(i)].state;
  for (int r : rows) {
    if (!ValidRow(r)) continue;
    UINT s = desired[static_cast<size_t>(r)];
    // The state image index is held in bits 12 and up. Index 2 becomes 1, and any other index
    // becomes 2. A state holding image 2 turns into one holding image 1.
    UINT img = (s & LVIS_STATEIMAGEMASK) >> 12;
    UINT next = img == 2 ? 1 : 2;
    desired[static_cast<size_t>(r)] = (s & ~LVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(next);
  }
  UserChange(desired, LVIS_STATEIMAGEMASK, pt);
}

void ListView::FinishEdit(bool accept, bool notify) {
  if (editorHwnd == nullptr) return;
  HWND h = editorHwnd;
  int item = editItem;
  // The edit fields are cleared first, so a nested call made while the editor hides or is
  // destroyed returns at once.
  editorHwnd = nullptr;
  editItem = -1;
  CWnd* ed = CWnd::FromHandle(h);
  if (ed == nullptr) return;
  // The text is read before the editor is hidden and destroyed.
  CString typed = ed->GetWindowText();
  if (ed->GetWidget() != nullptr) ed->GetWidget()->removeEventFilter(this);
  ed->ShowWindow(SW_HIDE);
  QPointer<ListView> guard(this);
  if (notify && ValidRow(item)) {
    CWnd* w = Window();
    std::wstring buffer = typed.ToWString();
    NMLVDISPINFO di{};
    di.hdr.code = LVN_ENDLABELEDIT;
    di.item.mask = LVIF_TEXT;
    di.item.iItem = item;
    // A cancelled edit reports a null pszText. An accepted one points at a copy of the typed text.
    di.item.pszText = accept ? &buffer[0] : nullptr;
    di.item.cchTextMax = static_cast<int>(buffer.size());
    di.item.lParam = model.rows[static_cast<size_t>(item)].param;
    LRESULT keep = w != nullptr ? NotifyParent(w, &di.hdr) : 0;
    // The text is stored only when the edit was accepted, the handler returned nonzero, and the
    // list and the row still exist.
    if (!guard.isNull() && accept && keep != 0 && ValidRow(item)) {
      model.rows[static_cast<size_t>(item)].SetText(0, typed.q());
      viewport()->update();
    }
  }
  // The editor is looked up again, since the handler may already have destroyed it.
  if (CWnd* e = CWnd::FromHandle(h)) e->DestroyWindow();  // the editor deletes itself
  // The keyboard goes back to the list once the editor is gone.
  if (!guard.isNull()) setFocus(Qt::OtherFocusReason);
}

bool ListView::eventFilter(QObject* watched, QEvent* event) {
  if (editor != nullptr && editorHwnd != nullptr) {
    auto* w = qobject_cast<QWidget*>(watched);
    bool inEditor = w != nullptr && (w == editor || editor->isAncestorOf(w));
    if (inEditor && event->type() == QEvent::KeyPress) {
      int key = static_cast<QKeyEvent*>(event)->key();
      // Enter and Return accept; Escape cancels. The key is consumed, and FinishEdit runs from a
      // zero timer, so the editor is not destroyed while it is still delivering its own key event.
      if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        bool accept = key != Qt::Key_Escape;
        QPointer<ListView> guard(this);
        QTimer::singleShot(0, this, [guard, accept] {
          if (!guard.isNull()) guard->FinishEdit(accept, true);
        });
        return true;
      }
    }
    if (inEditor && event->type() == QEvent::FocusOut) {
      QWidget* next = QApplication::focusWidget();
      // Focus leaving the editor for a widget outside it, or for none, commits the edit, also from
      // a timer. Focus moving within the editor's children is ignored.
      if (next == nullptr || (next != editor && !editor->isAncestorOf(next))) {
        QPointer<ListView> guard(this);
        QTimer::singleShot(0, this, [guard] {
          if (!guard.isNull()) guard->FinishEdit(true, true);
        });
      }
    }
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

void ListView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A new size changes the rows per page and the viewport width, so both scroll ranges are set
  // again.
  Relayout();
}

void ListView::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  // On show, the style bits are read again and the owner-draw height is asked for if that has not
  // happened yet.
  SyncStyle();
  EnsureMeasured();
}

void ListView::scrollContentsBy(int, int) {
  // Painting reads the scroll values directly, so nothing is scrolled in pixels. The header offset
  // follows and the viewport repaints.
  header->setOffset(horizontalScrollBar()->value());
  viewport()->update();
}

void ListView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  // The header takes the list's font, and the row height may change with it.
  if (event->type() == QEvent::FontChange) {
    header->setFont(font());
    Relayout();
  }
}

void ListView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // Selection colours and the focus frame depend on hasFocus, so focus changes repaint.
  viewport()->update();
}

void ListView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

bool ListView::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      QPointer<ListView> guard(this);
      // The window's hook sees mouse events first. When it swallows one, the list's own press,
      // move and release handling does not run.
      if (ForwardMouseToHook(this, event)) return true;
      if (guard.isNull()) return true;
      break;
    }
    case QEvent::ToolTip: {
      // The window's tool tips, asked in the window's coordinates.
      CWnd* wnd = CWnd::FromWidget(this);
      // Tool tips come only from a window attached to this widget with tool tips turned on; other
      // tool tip events get the default handling.
      if (wnd == nullptr || wnd->GetWidget() != this || !wnd->ToolTipsEnabled()) break;
      auto* help = static_cast<QHelpEvent*>(event);
      // The position is moved from viewport to client coordinates, as the window's tool tip code
      // expects.
      ShowWindowToolTip(wnd, help->pos() + viewport()->geometry().topLeft(), help->globalPos());
      return true;
    }
    default:
      break;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

// ---- painting ----------------------------------------------------------------------------------

LRESULT ListView::CustomDraw(CWnd* w, QPainter* painter, DWORD stage, const QRect& rc, int item, int sub,
                             UINT* itemState, COLORREF* clrText, COLORREF* clrTextBk, QFont* font) {
  NMLVCUSTOMDRAW cd{};
  CDC dc;
  // The painter's state is saved, so whatever the handler does to the device context is undone
  // afterwards. The CDC gives the handler an HDC drawing through this painter.
  painter->save();
  dc.AttachPainter(painter);
  cd.nmcd.hdr.code = NM_CUSTOMDRAW;
  cd.nmcd.dwDrawStage = stage;
  cd.nmcd.hdc = dc.GetSafeHdc();
  // QRect's inclusive edges become a RECT with exclusive right and bottom. (0,10) with size 100x17
  // becomes {0,10,100,27}.
  cd.nmcd.rc = CRect(rc.left(), rc.top(), rc.left() + rc.width(), rc.top() + rc.height());
  // The whole-control stages pass item -1, which is sent as 0.
  cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(item < 0 ? 0 : item);
  cd.nmcd.uItemState = itemState != nullptr ? *itemState : 0;
  cd.nmcd.lItemlParam = ValidRow(item) ? model.rows[static_cast<size_t>(item)].param : 0;
  // Callers pass their current colours; a null pointer falls back to the list's text colours.
  cd.clrText = clrText != nullptr ? *clrText : text;
  cd.clrTextBk = clrTextBk != nullptr ? *clrTextBk : textBk;
  cd.iSubItem = sub;
  cd.rcText = cd.nmcd.rc;
  LRESULT r = NotifyParent(w, &cd.nmcd.hdr);
  // The handler's changes to state and colours go back to the caller, which paints with them.
  if (itemState != nullptr) *itemState = cd.nmcd.uItemState;
  if (clrText != nullptr) *clrText = cd.clrText;
  if (clrTextBk != nullptr) *clrTextBk = cd.clrTextBk;
  // The font is taken only when the handler returns CDRF_NEWFONT and a font is selected into the
  // DC.
  if (font != nullptr && (r & CDRF_NEWFONT)) {
    if (CFont* f = dc.GetCurrentFont()) *font = f->GetQFont();
  }
  // The DC lets go of the painter before the painter's state is restored.
  dc.DetachPainter();
  painter->restore();
  return r;
}

void ListView::paintEvent(QPaintEvent* event) {
  // The owner-draw height is measured before painting, so RowHeight is right for this paint.
  EnsureMeasured();
  QPainter p(viewport());
  focusFrameDrawn = false;
  // CLR_NONE means the palette's base colour.
  QColor background = bk == CLR_NONE ? palette().color(QPalette::Base) : ToQ(bk);
  p.fillRect(event->rect(), background);
  // After this translation, the geometry helpers' client rectangles can be drawn directly.
  p.translate(-Origin());  // client coordinates from here on
  CWnd* w = Window();
  QPointer<ListView> guard(this);
  // Owner-draw lists send no custom draw, so pre stays CDRF_DODEFAULT.
  bool owner = (Style() & LVS_OWNERDRAWFIXED) != 0;
  QRect area(Origin(), viewport()->size());
  LRESULT pre = CDRF_DODEFAULT;
  if (!owner && w != nullptr) {
    // The answer to the whole-control prepaint decides the later steps: item notifications,
    // skipping default painting, and a postpaint.
    pre = CustomDraw(w, &p, CDDS_PREPAINT, area, -1, 0, nullptr, nullptr, nullptr, nullptr);
    if (guard.isNull()) return;
  }
  if (!(pre & CDRF_SKIPDEFAULT)) {
    int h = RowHeight();
    int first = Top();
    // One row past the full ones is painted, so a partly shown bottom row appears. A viewport 90
    // high with rows of 17 paints Top..Top+6.
    int last = first + viewport()->height() / h + 1;
    for (int row = first; row <= last && row < Count(); ++row) {
      bool stop = false;
      if (owner) PaintOwnerRow(p, row, &stop);
      else PaintRow(p, row, pre, &stop);
      if (guard.isNull()) return;
      // A handler that removed the list or changed the rows ends the loop; later row numbers may
      // no longer fit.
      if (stop) break;
    }
    if (lvExStyle & LVS_EX_GRIDLINES) {
      // Grid lines are drawn at the right edge of each visible column, in display order.
      // Horizontal lines mark every row slot down the whole viewport, below the last item too.
      p.setPen(ToQ(GetSysColor(COLOR_BTNFACE)).darker(104));
      int bottom = area.bottom();
      for (int v = 0; v < header->count(); ++v) {
        int logical = header->logicalIndex(v);
        if (header->isSectionHidden(logical)) continue;
        int x = Origin().x() + header->sectionViewportPosition(logical) + header->sectionSize(logical) - 1;
        p.drawLine(x, area.top(), x, bottom);
      }
      // Horizontal lines reach at least the viewport's right edge, and further when the columns
      // extend past it.
      int right = Origin().x() - horizontalScrollBar()->value() + header->length() - 1;
      right = std::max(right, area.right());
      for (int y = area.top() + h - 1; y <= bottom; y += h) p.drawLine(area.left(), y, right, y);
    }
  }
  // The postpaint is sent only when the prepaint asked for it.
  if ((pre & CDRF_NOTIFYPOSTPAINT) && w != nullptr) {
    CustomDraw(w, &p, CDDS_POSTPAINT, area, -1, 0, nullptr, nullptr, nullptr, nullptr);
    if (guard.isNull()) return;
  }
  // A list with the keyboard shows it even where its items draw themselves or there are none: a
  // dotted frame on the focused item, else on the first row's place.
  if (hasFocus() && !focusFrameDrawn) {
    const int row = FocusedRow();
    QRect frame;
    // With full-row select, owner draw or skipped default painting, the frame covers the whole
    // row; otherwise only the label. With no focused row it goes on the top visible row, or, in an
    // empty list, on a row-high strip at the top.
    if (row >= 0) frame = (lvExStyle & LVS_EX_FULLROWSELECT) || owner || (pre & CDRF_SKIPDEFAULT) ? RowRect(row) : LabelRect(row);
    else frame = Count() > 0 ? RowRect(Top()) : QRect(area.left(), area.top(), area.width(), RowHeight());
    // The frame is clipped at the viewport's right edge, since rows can be wider than the view.
    frame.setRight(std::min(frame.right(), area.right()));
    p.save();
    QPen pen(ToQ(GetSysColor(COLOR_WINDOWTEXT)));
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen would draw one pixel past the right and bottom, so the rectangle is shrunk
    // by one.
    p.drawRect(frame.adjusted(0, 0, -1, -1));
    p.restore();
  }
}

void ListView::PaintOwnerRow(QPainter& p, int row, bool* stop) {
  CWnd* w = Window();
  // Without a window there is no one to draw, and painting stops.
  if (w == nullptr) {
    *stop = true;
    return;
  }
  const ListRow& data = model.rows[static_cast<size_t>(row)];
  QRect r = RowRect(row);
  CDC dc;
  p.save();
  dc.AttachPainter(&p);
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_LISTVIEW;
  dis.CtlID = static_cast<UINT>(w->GetDlgCtrlID());
  dis.itemID = static_cast<UINT>(row);
  dis.itemAction = ODA_DRAWENTIRE;
  if (data.state & LVIS_SELECTED) dis.itemState |= ODS_SELECTED;
  // ODS_FOCUS is set only while the list has the keyboard. The owner then draws the focus itself,
  // and paintEvent skips its own frame.
  if ((data.state & LVIS_FOCUSED) && hasFocus()) {
    dis.itemState |= ODS_FOCUS;
    focusFrameDrawn = true;  // the owner draws it
  }
  if (!isEnabled()) dis.itemState |= ODS_DISABLED;
  dis.hwndItem = w->m_hWnd;
  dis.hDC = dc.GetSafeHdc();
  dis.rcItem = CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
  dis.itemData = static_cast<ULONG_PTR>(data.param);
  quint64 gen = generation;
  QPointer<ListView> guard(this);
  CWnd* parent = w->GetParent();
  // WM_DRAWITEM goes to the parent. With no parent, the control's own DrawItem draws the row.
  if (parent != nullptr) parent->SendMessage(WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  else w->DrawItem(&dis);
  dc.DetachPainter();
  p.restore();
  // A list that is gone, or rows that changed during drawing, end the paint loop.
  if (guard.isNull() || gen != generation) *stop = true;
}

void ListView::PaintRow(QPainter& p, int row, LRESULT pre, bool* stop) {
  CWnd* w = Window();
  QPointer<ListView> guard(this);
  quint64 gen = generation;
  // The row is copied because handlers can change model.rows while notifications run. The copy
  // stays valid for painting this row.
  ListRow data = model.rows[static_cast<size_t>(row)];
  bool focused = hasFocus();
  UINT itemState = 0;
  if (data.state & LVIS_SELECTED) itemState |= CDIS_SELECTED;
  // CDIS_FOCUS is set only while the list has the keyboard.
  if ((data.state & LVIS_FOCUSED) && focused) itemState |= CDIS_FOCUS;
  COLORREF fg = text, bgc = textBk;
  QFont font = this->font();
  LRESULT itemResult = CDRF_DODEFAULT;
  QRect rowRect = RowRect(row);
  if ((pre & CDRF_NOTIFYITEMDRAW) && w != nullptr) {
    // The item prepaint starts from the list's colours and font, and the handler may change state,
    // colours and font.
    itemResult = CustomDraw(w, &p, CDDS_ITEMPREPAINT, rowRect, row, 0, &itemState, &fg, &bgc, &font);
    if (guard.isNull() || gen != generation) {
      *stop = true;
      return;
    }
  }
  if (!(itemResult & CDRF_SKIPDEFAULT)) {
    COLORREF subFg = fg, subBg = bgc;  // sub-item colours carry over from one column to the next
    // Columns are painted in display order; hidden sections are skipped.
    for (int v = 0; v < header->count(); ++v) {
      int col = header->logicalIndex(v);
      if (col < 0 || header->isSectionHidden(col)) continue;
      QFont cellFont = font;
      UINT cellState = itemState;
      LRESULT subResult = CDRF_DODEFAULT;
      // Sub-item notifications are sent only when the item prepaint asked for them.
      if ((itemResult & CDRF_NOTIFYSUBITEMDRAW) && w != nullptr) {
        subResult = CustomDraw(w, &p, CDDS_ITEMPREPAINT | CDDS_SUBITEM, CellRect(row, col), row, col, &cellState,
                               &subFg, &subBg, &cellFont);
        if (guard.isNull() || gen != generation) {
          *stop = true;
          return;
        }
        // Skipping default painting for a sub-item skips only that cell.
        if (subResult & CDRF_SKIPDEFAULT) continue;
        PaintCell(p, row, col, data, subFg, subBg, cellState, cellFont);
        if ((subResult & CDRF_NOTIFYPOSTPAINT) && w != nullptr) {
          CustomDraw(w, &p, CDDS_ITEMPOSTPAINT | CDDS_SUBITEM, CellRect(row, col), row, col, &cellState, &subFg,
                     &subBg, nullptr);
          if (guard.isNull() || gen != generation) {
            *stop = true;
            return;
          }
        }
      } else {
        // Without sub-item notifications, each cell uses the item's colours.
        PaintCell(p, row, col, data, fg, bgc, cellState, cellFont);
      }
    }
    // The focus frame is drawn after the cells, so it lies on top of their fills.
    if ((data.state & LVIS_FOCUSED) && focused) {
      QRect fr = (lvExStyle & LVS_EX_FULLROWSELECT) ? rowRect : LabelRect(row);
      p.save();
      QPen pen(ToQ(GetSysColor(COLOR_WINDOWTEXT)));
      pen.setStyle(Qt::DotLine);
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      p.drawRect(fr.adjusted(0, 0, -1, -1));
      p.restore();
      focusFrameDrawn = true;
    }
  }
  // The item postpaint is sent even when default painting of the item was skipped.
  if ((itemResult & CDRF_NOTIFYPOSTPAINT) && w != nullptr) {
    CustomDraw(w, &p, CDDS_ITEMPOSTPAINT, rowRect, row, 0, &itemState, &fg, &bgc, nullptr);
    if (guard.isNull() || gen != generation) *stop = true;
  }
}

void ListView::PaintCell(QPainter& p, int row, int col, const ListRow& data, COLORREF fg, COLORREF bgc,
                         UINT itemState, const QFont& font) {
  QRect cell = CellRect(row, col);
  // A column of zero width draws nothing.
  if (cell.width() <= 0) return;
  p.save();
  // The clip keeps images and text inside the cell.
  p.setClipRect(cell);
  bool focused = hasFocus();
  // The selection shows only while the list has focus or has LVS_SHOWSELALWAYS. Without focus it
  // uses button-face colours.
  bool showSel = (itemState & CDIS_SELECTED) && (focused || (Style() & LVS_SHOWSELALWAYS));
  // Without full-row select, only column 0 is highlighted.
  bool highlightCell = showSel && ((lvExStyle & LVS_EX_FULLROWSELECT) || col == 0);
  QRect textArea = cell;
  HIMAGELIST small = reinterpret_cast<HIMAGELIST>(images[LVSIL_SMALL].get());
  if (col == 0) {
    QRect st = StateIconRect(row);
    if (st.width() > 0) {
      // A state image list draws index-1 of the row's state image index. Without a list, a box is
      // drawn, and index 2 adds a check mark.
      UINT img = (data.state & LVIS_STATEIMAGEMASK) >> 12;
      HIMAGELIST stateList = reinterpret_cast<HIMAGELIST>(images[LVSIL_STATE].get());
      if (img > 0 && stateList != nullptr) {
        CSize s = ImageListSize(stateList);
        ImageListDraw(stateList, static_cast<int>(img) - 1, &p, st.left(), st.top() + (st.height() - s.cy) / 2);
      } else if (img > 0) {
        // The box side is at most 13 and shrinks in short rows: a state part 12 high gives a side
        // of 10.
        int side = std::min(13, st.height() - 2);
        QRect box(st.left() + (st.width() - side) / 2, st.top() + (st.height() - side) / 2, side, side);
        p.fillRect(box, Qt::white);
        p.setPen(ToQ(GetSysColor(COLOR_BTNSHADOW)));
        p.drawRect(box.adjusted(0, 0, -1, -1));
        if (img == 2) {
          QPen pen(ToQ(GetSysColor(COLOR_WINDOWTEXT)));
          pen.setWidth(2);
          p.setPen(pen);
          // The mark is two strokes. For side 13 at box (x,y), they run from (x+3,y+6) to
          // (x+5,y+9) to (x+10,y+3).
          QPoint a(box.left() + 3, box.top() + side / 2);
          QPoint b(box.left() + side / 2 - 1, box.bottom() - 3);
          QPoint c(box.right() - 2, box.top() + 3);
          p.drawLine(a, b);
          p.drawLine(b, c);
        }
      }
    }
    QRect ic = IconRect(row);
    if (ic.width() > 0 && small != nullptr) {
      CSize s = ImageListSize(small);
      // The icon is drawn selected only when its cell is highlighted and the list has focus.
      UINT style = (highlightCell && focused) ? ILD_SELECTED : ILD_NORMAL;
      ImageListDraw(small, data.Image(0), &p, ic.left(), ic.top() + (ic.height() - s.cy) / 2, style);
    }
    textArea = LabelRect(row);
  } else if ((lvExStyle & LVS_EX_SUBITEMIMAGES) && small != nullptr && data.Image(col) >= 0) {
    // Sub-item images need LVS_EX_SUBITEMIMAGES and an index of 0 or more. The text then starts
    // after the image.
    CSize s = ImageListSize(small);
    ImageListDraw(small, data.Image(col), &p, cell.left() + 2, cell.top() + (cell.height() - s.cy) / 2);
    textArea.setLeft(cell.left() + 2 + s.cx);
  }
  QColor ink;
  if (highlightCell) {
    QColor back = focused ? ToQ(GetSysColor(COLOR_HIGHLIGHT)) : ToQ(GetSysColor(COLOR_BTNFACE));
    ink = focused ? ToQ(GetSysColor(COLOR_HIGHLIGHTTEXT)) : ToQ(GetSysColor(COLOR_WINDOWTEXT));
    // In column 0 only the label is filled, so the check box and icon stay unfilled. Other columns
    // fill the whole cell.
    p.fillRect(col == 0 ? textArea : cell, back);
  } else {
    // CLR_NONE and CLR_DEFAULT leave the list's background showing.
    if (bgc != CLR_NONE && bgc != CLR_DEFAULT) p.fillRect(col == 0 ? textArea : cell, ToQ(bgc));
    ink = fg == CLR_DEFAULT || fg == CLR_NONE ? ToQ(GetSysColor(COLOR_WINDOWTEXT)) : ToQ(fg);
  }
  // A disabled list uses gray text whatever the colours were.
  if (!isEnabled()) ink = ToQ(GetSysColor(COLOR_GRAYTEXT));
  QString s = data.Text(col);
  if (!s.isEmpty()) {
    QRect tr = textArea.adjusted(kTextPad, 0, -kTextPad, 0);
    // Text in column 0 starts 2 pixels after an icon or check box, or kTextPad in when the label
    // starts at the cell's edge. A label at x 33 in a cell at x 1 starts its text at 35.
    if (col == 0) tr.setLeft(textArea.left() + (textArea.left() > cell.left() ? 2 : kTextPad));
    if (tr.width() > 0) {
      p.setFont(font);
      p.setPen(ink);
      QFontMetrics fm(font);
      // Text too long for its place is cut with an ellipsis at the right.
      QString shown = fm.elidedText(s, Qt::ElideRight, tr.width());
      Qt::Alignment align = Qt::AlignLeft;
      // Column 0 is always left-aligned; other columns follow their LVCFMT justify bits.
      int fmt = col < ColumnCount() ? model.cols[static_cast<size_t>(col)].lvFmt & LVCFMT_JUSTIFYMASK : LVCFMT_LEFT;
      if (col != 0 && fmt == LVCFMT_RIGHT) align = Qt::AlignRight;
      else if (col != 0 && fmt == LVCFMT_CENTER) align = Qt::AlignHCenter;
      p.drawText(tr, static_cast<int>(align | Qt::AlignVCenter | Qt::TextSingleLine), shown);
    }
  }
  p.restore();
}

// ---- input -------------------------------------------------------------------------------------

void ListView::mousePressEvent(QMouseEvent* event) {
  // Only the left and right buttons act. The event is accepted either way, so it does not reach
  // the parent widget.
  event->accept();
  if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
  QPointer<ListView> guard(this);
  // A running label edit is committed first. Its notification may destroy the list.
  if (editorHwnd != nullptr) {
    FinishEdit(true, true);
    if (guard.isNull()) return;
  }
  setFocus(Qt::MouseFocusReason);
  // The viewport position plus Origin gives the client coordinates that Hit expects.
  QPoint cp = event->position().toPoint() + Origin();
  int sub = -1;
  UINT flags = 0;
  // A click on a later column without full-row select hits no item, so it clears the selection
  // like a click on empty space.
  int item = Hit(cp, &sub, &flags, false);
  // Each press starts a fresh record, which move and release read.
  m_press = Press();
  m_press.active = true;
  m_press.button = event->button();
  m_press.client = cp;
  m_press.item = item;
  m_press.sub = sub;
  m_press.mods = event->modifiers();
  bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
  bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
  // A click on the check box only toggles it. The selection stays, and onCheck keeps a later move
  // from starting a drag.
  if (event->button() == Qt::LeftButton && item >= 0 && (flags & LVHT_ONITEMSTATEICON) &&
      (lvExStyle & LVS_EX_CHECKBOXES)) {
    m_press.onCheck = true;
    ToggleCheckByUser({item}, cp);
    return;
  }
  // A right click keeps a selection that holds the item. On an unselected item it selects only
  // that item; on empty space it clears the selection.
  if (event->button() == Qt::RightButton) {
    if (item < 0) SelectByUser(-1, false, false, false, cp);
    else if (!(model.rows[static_cast<size_t>(item)].state & LVIS_SELECTED)) SelectByUser(item, false, false, false, cp);
    return;
  }
  if (item >= 0 && !shift && !ctrl && (model.rows[static_cast<size_t>(item)].state & LVIS_SELECTED) &&
      SelectedCount() > 1) {
    // Keep the selection for a drag of several items; a plain click narrows it on release.
    m_press.deferredSelect = item;
    // Only the focus moves now. mouseReleaseEvent narrows the selection to this item if no drag
    // started.
    SelectByUser(item, false, false, true, cp);
    return;
  }
  // Every other click changes the selection at once, on the press.
  SelectByUser(item, shift, ctrl, false, cp);
}

void ListView::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  // A drag notification goes out at most once per press. It is not sent for double-clicks, check
  // box presses or presses on no item.
  if (!m_press.active || m_press.dragged || m_press.doubleClick || m_press.onCheck || m_press.item < 0) return;
  // The pressed button must still be held.
  if (!(event->buttons() & m_press.button)) return;
  QPoint cp = event->position().toPoint() + Origin();
  if ((cp - m_press.client).manhattanLength() < QApplication::startDragDistance()) return;
  // dragged is set before the row check, so a row removed since the press is not tried again.
  m_press.dragged = true;
  if (!ValidRow(m_press.item)) return;
  UINT code = m_press.button == Qt::RightButton ? LVN_BEGINRDRAG : LVN_BEGINDRAG;
  // ptAction is the point of the press, not where the mouse is now.
  NotifyListView(code, m_press.item, 0, 0, 0, 0, m_press.client);
}

void ListView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // Only the release of the button that began an active press counts.
  if (!m_press.active || event->button() != m_press.button) return;
  // The press is copied and ended first, since the notifications below may lead to new presses.
  Press press = m_press;
  m_press.active = false;
  // A drag or a double-click sends no click on release.
  if (press.dragged || press.doubleClick) return;
  QPointer<ListView> guard(this);
  // A press on one of several selected items narrows the selection here, when no drag followed.
  if (press.deferredSelect >= 0 && ValidRow(press.deferredSelect)) {
    SelectByUser(press.deferredSelect, false, false, false, press.client);
    if (guard.isNull()) return;
  }
  int item = ValidRow(press.item) ? press.item : -1;
  // NM_CLICK and NM_RCLICK are sent for empty space too, with item -1.
  NotifyActivate(press.button == Qt::RightButton ? NM_RCLICK : NM_CLICK, item, press.sub, press.client, press.mods);
  if (guard.isNull()) return;
  // A single click activates only with LVS_EX_ONECLICKACTIVATE and the left button.
  if (press.button == Qt::LeftButton && item >= 0 && ValidRow(item) && (lvExStyle & LVS_EX_ONECLICKACTIVATE)) {
    NotifyActivate(LVN_ITEMACTIVATE, item, press.sub, press.client, press.mods);
  }
}

void ListView::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
  QPointer<ListView> guard(this);
  QPoint cp = event->position().toPoint() + Origin();
  int sub = -1;
  UINT flags = 0;
  int item = Hit(cp, &sub, &flags, false);
  // The record is marked as a double-click, so the move and release that follow send nothing.
  m_press = Press();
  m_press.active = true;
  m_press.doubleClick = true;
  m_press.button = event->button();
  // A double-click on the check box toggles it once more, after the first click already toggled it
  // on its press.
  if (event->button() == Qt::LeftButton && item >= 0 && (flags & LVHT_ONITEMSTATEICON) &&
      (lvExStyle & LVS_EX_CHECKBOXES)) {
    ToggleCheckByUser({item}, cp);
    if (guard.isNull()) return;
  }
  item = ValidRow(item) ? item : -1;
  // The double-click notification comes first; a left double-click on an item then activates it.
  NotifyActivate(event->button() == Qt::RightButton ? NM_RDBLCLK : NM_DBLCLK, item, sub, cp, event->modifiers());
  if (guard.isNull()) return;
  if (event->button() == Qt::LeftButton && ValidRow(item)) {
    NotifyActivate(LVN_ITEMACTIVATE, item, sub, cp, event->modifiers());
  }
}

void ListView::keyPressEvent(QKeyEvent* event) {
  QPointer<ListView> guard(this);
  UINT vk = VirtualKeyFromQt(event->key());
  CWnd* w = Window();
  // Every key that has a virtual key code is first reported as LVN_KEYDOWN; the answer is not
  // used.
  if (vk != 0 && w != nullptr) {
    NMLVKEYDOWN kd{};
    kd.hdr.code = LVN_KEYDOWN;
    kd.wVKey = static_cast<WORD>(vk);
    NotifyParent(w, &kd.hdr);
    if (guard.isNull()) return;
  }
  bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
  bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
  int n = Count();
  int focus = FocusedRow();
  // -2 means the key is not a navigation key; each such key returns from inside the switch.
  int target = -2;
  switch (event->key()) {
    // With no focused row, Up and Down both go to row 0.
    case Qt::Key_Up: target = focus < 0 ? 0 : focus - 1; break;
    case Qt::Key_Down: target = focus < 0 ? 0 : focus + 1; break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = n - 1; break;
    case Qt::Key_PageUp: {
      int per = std::max(1, PerPage());
      // PageUp from the top visible row or above it moves one page up; otherwise it goes to the
      // top visible row. Top 10, 5 per page: focus 12 goes to 10, focus 10 to 6.
      target = focus <= Top() ? focus - per + 1 : Top();
      break;
    }
    case Qt::Key_PageDown: {
      int per = std::max(1, PerPage());
      // PageDown does the same downwards. Top 10, 5 per page gives a bottom of 14: focus 12 goes
      // to 14, focus 14 to 18.
      int bottom = Top() + per - 1;
      target = focus >= bottom ? focus + per - 1 : bottom;
      break;
    }
    case Qt::Key_Space: {
      event->accept();
      if (focus < 0) return;
      // With check boxes, Space toggles every selected row, or the focused row when none is
      // selected.
      if (lvExStyle & LVS_EX_CHECKBOXES) {
        std::vector<int> rows;
        for (int i = 0; i < n; ++i) {
          if (model.rows[static_cast<size_t>(i)].state & LVIS_SELECTED) rows.push_back(i);
        }
        if (rows.empty()) rows.push_back(focus);
        ToggleCheckByUser(rows, QPoint());
      } else if (ctrl) {
        // Ctrl+Space toggles the focused row's selection; plain Space selects only that row.
        SelectByUser(focus, false, true, false, QPoint());
      } else {
        SelectByUser(focus, false, false, false, QPoint());
      }
      return;
    }
    case Qt::Key_F2:
      // F2 starts a label edit only with LVS_EDITLABELS and a focused row; otherwise the key goes
      // on to the parent widget.
      if ((Style() & LVS_EDITLABELS) && focus >= 0) {
        event->accept();
        if (CListCtrl* ctrl = dynamic_cast<CListCtrl*>(Window())) ctrl->EditLabel(focus);
        return;
      }
      event->ignore();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter is reported as NM_RETURN and then ignored, so the key also goes on to the parent
      // widget.
      if (w != nullptr) {
        NMHDR hdr{};
        hdr.code = NM_RETURN;
        NotifyParent(w, &hdr);
      }
      event->ignore();
      return;
    default: {
      QString t = event->text();
      // Type-ahead takes printable, non-space characters typed without Ctrl, in a list that has
      // rows.
      if (!ctrl && t.size() == 1 && t[0].isPrint() && !t[0].isSpace() && n > 0) {
        event->accept();
        uint64_t now = GetClock().NowMs();
        // After more than 1000 ms since the last key, a new prefix starts.
        if (now - m_typedAt > 1000) m_typed.clear();
        m_typedAt = now;
        m_typed += t;
        // A one-letter prefix searches from the row after the focus; a longer prefix starts at the
        // focus itself, and the search wraps around. Rows "ant","bee","bat" with focus 0: "b"
        // finds "bee", and "a" within a second makes "ba", which finds "bat".
        int start = m_typed.size() == 1 ? focus + 1 : std::max(0, focus);
        for (int k = 0; k < n; ++k) {
          int i = (start + k) % n;
          if (model.rows[static_cast<size_t>(i)].Text(0).startsWith(m_typed, Qt::CaseInsensitive)) {
            SelectByUser(i, false, false, false, QPoint());
            if (!guard.isNull()) EnsureRowVisible(i, false);
            break;
          }
        }
        return;
      }
      event->ignore();
      return;
    }
  }
  // Only the navigation keys reach this point.
  event->accept();
  if (n == 0) return;
  // The target is clamped into the rows: Up on row 0 gives -1, which becomes 0.
  target = std::max(0, std::min(n - 1, target));
  // Shift extends from the mark. Ctrl alone moves only the focus and leaves the selection. Ctrl
  // with Shift acts like Shift.
  SelectByUser(target, shift, false, ctrl && !shift, QPoint());
  if (!guard.isNull()) EnsureRowVisible(target, false);
}

}  // namespace platform
