// Combo boxes and list boxes: item lists with item data, Windows searches and return codes, and
// owner-drawn list box items painted through WM_DRAWITEM.
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionComboBox>
#include <QtMath>
#include <algorithm>
#include <climits>
#include <functional>

#include "platform/controls_widgets.h"

namespace platform {
namespace ctl {

namespace {
// Item data set by SetItemData is kept under kDataRole as qulonglong for both combo boxes and list
// boxes. kHeightRole holds a variable-height list item's own height in pixels.
const int kDataRole = Qt::UserRole;
const int kHeightRole = Qt::UserRole + 1;

// Windows item search: starts after startAfter (-1, or any index outside the list, means from the
// first item), wraps around and ends with startAfter itself.
int SearchItems(int count, int startAfter, const std::function<bool(int)>& match) {
  if (count <= 0) return -1;
  if (startAfter < -1 || startAfter >= count) startAfter = -1;
  // Example: count 5 and startAfter 3 visit 4, 0, 1, 2, 3 in that order. startAfter -1 visits 0 to
  // 4.
  for (int k = 1; k <= count; ++k) {
    int i = (startAfter + k) % count;
    if (match(i)) return i;
  }
  return -1;
}

// Where AddString puts a text in a sorted list: after the items that compare equal or lower.
int SortedPosition(int count, const std::function<QString(int)>& textAt, const QString& text) {
  // Linear scan that stops at the first item comparing higher, ignoring case. Example: items "a",
  // "B", "c" and text "b" give 2, so the new item lands after the equal "B".
  int i = 0;
  while (i < count && CompareNoCase(textAt(i), text) <= 0) ++i;
  return i;
}

// A drop-down list laid out as on Windows: its arrow button 17 pixels wide inside a 2-pixel frame,
// and the selection field reaching from the frame to the button. (Fusion keeps 25 pixels of the
// box for its frame, margins and button, which cut the end of a text the page made room for.)
class DropListStyle : public QProxyStyle {
 public:
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                       const QWidget* widget) const override {
    const auto* box = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    // Only the arrow and selection field of a non-editable combo are laid out here. Any other
    // control, part or editable combo keeps the base style's rectangles.
    if (control != CC_ComboBox || box == nullptr || box->editable ||
        (part != SC_ComboBoxArrow && part != SC_ComboBoxEditField))
      return QProxyStyle::subControlRect(control, option, part, widget);
    constexpr int kFrame = 2;
    constexpr int kButton = 17;
    const QRect r = box->rect;
    // Example: a 100 by 24 box at the origin gives the arrow x 81 (99 - 2 - 17 + 1), y 2, width
    // 17, height 20, and the field x 2, width 79 (100 - 4 - 17), so the field ends where the arrow
    // starts.
    const QRect rect = part == SC_ComboBoxArrow
                           ? QRect(r.right() - kFrame - kButton + 1, r.top() + kFrame, kButton, r.height() - 2 * kFrame)
                           : QRect(r.left() + kFrame, r.top() + kFrame, r.width() - 2 * kFrame - kButton,
                                   r.height() - 2 * kFrame);
    // visualRect mirrors the rectangle inside the box for right-to-left layouts.
    return visualRect(box->direction, r, rect);
  }
};

// One style for every drop-down list, over the application's; it ends with the application.
QStyle* DropListLayout() {
  // Shared by every drop-down list. The QPointer turns null if its parent, the application object,
  // deletes it, and a later call then makes a new one.
  static QPointer<DropListStyle> style;
  if (style == nullptr) {
    style = new DropListStyle();
    style->setParent(QCoreApplication::instance());
  }
  return style;
}
}  // namespace

// ---- combo box ----------------------------------------------------------------------------

void ComboWidget::FitSelectionField() {
  // Combo types sit in the low two style bits. A CBS_SIMPLE box is left at the height it was
  // given.
  if ((winStyle & 0x3u) == CBS_SIMPLE) return;
  if (!m_popupFontPending) {
    // With no font pending, sizeHint already reflects the current font.
    setFixedHeight(sizeHint().height());
    return;
  }
  // The selection field's height as QComboBox::sizeHint makes it, without its item widths (its
  // cached hint is of the font before).
  QStyleOptionComboBox option;
  initStyleOption(&option);
  bool hasIcon = false;
  for (int i = 0; i < count() && !hasIcon; ++i) hasIcon = !itemIcon(i).isNull();
  // Example: a font 13.2 pixels high rounds up to 14, stays at the 14 minimum and gains 2, giving
  // 16. A 16-pixel icon raises it to 18. The style then adds its frame and margins to that content
  // height.
  int height = std::max(qCeil(QFontMetricsF(fontMetrics()).height()), 14) + 2;
  if (hasIcon) height = std::max(height, iconSize().height() + 2);
  setFixedHeight(style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(0, height), this).height());
}

bool ComboWidget::PopupMade() const {
  // Any child widget that is a window of its own counts as the popup having been made.
  for (QObject* child : children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget != nullptr && widget->isWindow()) return true;
  }
  return false;
}

void ComboWidget::ApplyPendingFont() {
  // The flag is cleared before the deferred FontChange is replayed to QComboBox. If that handler
  // asks for sizeHint or the view again, the nested call returns at once instead of replaying
  // twice.
  if (!m_popupFontPending) return;
  m_popupFontPending = false;
  QEvent fontChange(QEvent::FontChange);
  QComboBox::changeEvent(&fontChange);
}

QAbstractItemView* ComboWidget::PopupView() {
  // Callers that size the popup view get it after the deferred font has reached it.
  ApplyPendingFont();
  return view();
}

QSize ComboWidget::sizeHint() const {
  // The hint depends on the deferred font, so it is applied first. The cast is needed because
  // sizeHint is const.
  const_cast<ComboWidget*>(this)->ApplyPendingFont();
  return QComboBox::sizeHint();
}

void ComboWidget::changeEvent(QEvent* event) {
  // A font set before the list was ever dropped, and the style a drop-down list is made with, reach
  // the list when it drops (or when the size is asked for): QComboBox would make its popup for
  // every font or style change. A style changed later goes to QComboBox at once, which drops the
  // size hints it keeps for the style before.
  const bool fontOrStyle = event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange;
  // Every font change can be put off. A style change is put off only while the constructor
  // installs DropListLayout, because m_settingStyle is set just around that call.
  const bool putOff = event->type() == QEvent::FontChange || (event->type() == QEvent::StyleChange && m_settingStyle);
  // Editable combos, and combos whose popup already exists, pass the change to QComboBox at once.
  if (putOff && lineEdit() == nullptr && !PopupMade()) {
    m_popupFontPending = true;
    // QWidget's handler updates the widget itself but skips QComboBox's handler. FitSelectionField
    // then computes the height from the new font without the stale cached hint.
    QWidget::changeEvent(event);
    FitSelectionField();
    return;
  }
  // A font change that reaches QComboBox directly replaces any font still pending.
  if (event->type() == QEvent::FontChange) m_popupFontPending = false;
  QComboBox::changeEvent(event);
  if (fontOrStyle) FitSelectionField();
}

ComboWidget::ComboWidget(DWORD s, QWidget* parent) : QComboBox(parent), winStyle(s) {
  DWORD type = s & 0x3u;
  // Drop-down and simple combos get an edit field. NoInsert and no completer keep typed text from
  // adding items or being completed.
  if (type == CBS_DROPDOWN || type == CBS_SIMPLE) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
      // While quiet is raised, programmatic edits notify nothing. The owner's handler for
      // CBN_EDITUPDATE may destroy the combo, so CBN_EDITCHANGE is sent only if the guard is still
      // set.
      if (quiet != 0) return;
      QPointer<QWidget> self(this);
      Notify(this, CBN_EDITUPDATE);
      if (self != nullptr) Notify(this, CBN_EDITCHANGE);
    });
  }
  if (type == CBS_DROPDOWNLIST) {
    // Marks the StyleChange raised by setStyle as one that changeEvent may put off.
    m_settingStyle = true;
    setStyle(DropListLayout());
    m_settingStyle = false;
  }
  setMaxVisibleItems(30);
  FitSelectionField();
  // activated comes only from user choices. The owner gets CBN_SELENDOK, then CBN_SELCHANGE if the
  // combo survived the first.
  connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int) {
    if (quiet != 0) return;
    QPointer<QWidget> self(this);
    Notify(this, CBN_SELENDOK);
    if (self != nullptr) Notify(this, CBN_SELCHANGE);
  });
}

// hidePopup and focusOutEvent can still run while QComboBox tears down. Clearing m_alive keeps
// them from sending CBN_CLOSEUP or CBN_KILLFOCUS then.
ComboWidget::~ComboWidget() { m_alive = false; }

void ComboWidget::showPopup() {
  // ShowDropDown raises quiet, so a programmatic drop sends no CBN_DROPDOWN. If the owner's
  // handler destroyed the combo, nothing more is touched.
  if (quiet == 0) {
    QPointer<QWidget> self(this);
    Notify(this, CBN_DROPDOWN);  // the owner may still fill the list
    if (self == nullptr) return;
  }
  dropped = true;
  ApplyPendingFont();
  // droppedWidth 0 leaves the popup at its default width.
  if (droppedWidth > 0) view()->setMinimumWidth(droppedWidth);
  QComboBox::showPopup();
}

void ComboWidget::hidePopup() {
  // CBN_CLOSEUP goes out only when the list was dropped through showPopup, so a hidePopup on a
  // closed list notifies nothing.
  bool was = dropped;
  dropped = false;
  QComboBox::hidePopup();
  if (was && m_alive && quiet == 0) Notify(this, CBN_CLOSEUP);
}

void ComboWidget::SetSelection(int index) {
  // Notifications raised while the index changes are suppressed. The counter allows nesting with
  // other quiet sections.
  quiet++;
  setCurrentIndex(index);
  quiet--;
}

void ComboWidget::focusInEvent(QFocusEvent* event) {
  QComboBox::focusInEvent(event);
  // Focus moving to or from the combo's own popup is not reported as a focus change.
  if (event->reason() != Qt::PopupFocusReason) Notify(this, CBN_SETFOCUS);
}

void ComboWidget::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  if (event->reason() != Qt::PopupFocusReason && m_alive) Notify(this, CBN_KILLFOCUS);
}

// ---- list box -----------------------------------------------------------------------------

ListBoxDelegate::ListBoxDelegate(ListBoxWidget* list) : QStyledItemDelegate(list), m_list(list) {}

void ListBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Lists that are not owner-drawn use the stock delegate painting.
  if (!m_list->OwnerDraw()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_LISTBOX;
  dis.itemID = static_cast<UINT>(index.row());
  dis.itemAction = ODA_DRAWENTIRE;
  // itemState is built from Qt's view state: selected, focused, and disabled when the item is not
  // enabled.
  if (option.state & QStyle::State_Selected) dis.itemState |= ODS_SELECTED;
  if (option.state & QStyle::State_HasFocus) dis.itemState |= ODS_FOCUS;
  if (!(option.state & QStyle::State_Enabled)) dis.itemState |= ODS_DISABLED;
  QRect r = option.rect;
  // An item spans the whole client width (or the horizontal extent when wider).
  int right = std::max(r.right() + 1, m_list->viewport()->width());
  dis.rcItem = CRect(r.left(), r.top(), right, r.bottom() + 1);
  // The owner receives the data last stored with SetItemData, or 0 for a new item.
  dis.itemData = static_cast<ULONG_PTR>(index.data(kDataRole).toULongLong());
  // save and restore keep changes the owner makes to the painter from reaching the next item
  // painted.
  painter->save();
  SendDrawItem(OwnWnd(m_list), dis, *painter);
  painter->restore();
}

QSize ListBoxDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Width is the horizontal extent. Lists that are not owner-drawn also take at least the stock
  // text width, so horizontal scrolling reaches the end of the text.
  int h = m_list->HeightOf(index.row());
  int w = m_list->horizontalExtent;
  if (!m_list->OwnerDraw()) w = std::max(w, QStyledItemDelegate::sizeHint(option, index).width());
  return QSize(w, h);
}

ListBoxWidget::ListBoxWidget(DWORD s, QWidget* parent) : QListWidget(parent), winStyle(s) {
  setItemDelegate(new ListBoxDelegate(this));
  // Style flags are checked in this order, so LBS_NOSEL wins over LBS_EXTENDEDSEL, which wins over
  // LBS_MULTIPLESEL.
  if (s & LBS_NOSEL) setSelectionMode(QAbstractItemView::NoSelection);
  else if (s & LBS_EXTENDEDSEL) setSelectionMode(QAbstractItemView::ExtendedSelection);
  else if (s & LBS_MULTIPLESEL) setSelectionMode(QAbstractItemView::MultiSelection);
  else setSelectionMode(QAbstractItemView::SingleSelection);
  // A vertical bar appears only with WS_VSCROLL, and stays visible even when not needed with
  // LBS_DISABLENOSCROLL.
  setVerticalScrollBarPolicy((s & WS_VSCROLL) ? ((s & LBS_DISABLENOSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded)
                                              : Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy((s & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  // Vertical scrolling moves by whole items, so the item at the viewport's top edge is a whole
  // row.
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(false);
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    // Selection changes reach the owner only with LBS_NOTIFY and outside quiet sections.
    if (quiet == 0 && (Style() & LBS_NOTIFY)) Notify(this, LBN_SELCHANGE);
  });
}

// Never below 1 pixel, even for a font reporting no height.
int ListBoxWidget::DefaultItemHeight() const { return std::max(1, fontMetrics().height()); }

int ListBoxWidget::HeightOf(int row) {
  // A variable-height item with no stored height falls through to the fixed or default height
  // below.
  if (Variable()) {
    QListWidgetItem* it = item(row);
    if (it != nullptr) {
      QVariant v = it->data(kHeightRole);
      if (v.isValid()) return v.toInt();
    }
  } else if (fixedHeight < 0 && OwnerDraw() && !measuring && OwnWnd(this) != nullptr) {
    // A fixed owner-drawn list asks its owner once for the height of every item.
    measuring = true;
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_LISTBOX;
    mis.itemID = 0;
    mis.itemWidth = static_cast<UINT>(viewport()->width());
    mis.itemHeight = static_cast<UINT>(DefaultItemHeight());
    QPointer<QWidget> self(this);
    SendMeasureItem(OwnWnd(this), mis);
    // If the owner's handler destroyed the list, the default is returned without touching its
    // members.
    if (self == nullptr) return DefaultItemHeight();
    measuring = false;
    // The owner's answer is cached for every row. SetItemHeight can overwrite it later.
    fixedHeight = static_cast<int>(mis.itemHeight);
  }
  return fixedHeight >= 0 ? fixedHeight : DefaultItemHeight();
}

void ListBoxWidget::MeasureNewItem(int row) {
  // Called after an item is inserted. Fixed-height lists only trigger the one-time request in
  // HeightOf. Variable-height lists ask the owner for each new item, starting from the fixed or
  // default height.
  if (!OwnerDraw()) return;
  if (!Variable()) {
    HeightOf(row);
    return;
  }
  QListWidgetItem* it = item(row);
  if (it == nullptr || OwnWnd(this) == nullptr) return;
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = ODT_LISTBOX;
  mis.itemID = static_cast<UINT>(row);
  mis.itemWidth = static_cast<UINT>(viewport()->width());
  mis.itemHeight = static_cast<UINT>(fixedHeight >= 0 ? fixedHeight : DefaultItemHeight());
  mis.itemData = static_cast<ULONG_PTR>(it->data(kDataRole).toULongLong());
  QPointer<QWidget> self(this);
  SendMeasureItem(OwnWnd(this), mis);
  if (self == nullptr) return;
  // The owner's handler may have removed items meanwhile.
  if (item(row) == it) it->setData(kHeightRole, static_cast<int>(mis.itemHeight));
}

void ListBoxWidget::SelectOnly(int row) {
  quiet++;
  // A negative or out-of-range row clears both the selection and the current item, so the caret
  // goes too. quiet keeps LBN_SELCHANGE from being sent.
  if (row < 0 || row >= count()) {
    clearSelection();
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  } else {
    setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    scrollToItem(item(row));
  }
  quiet--;
}

void ListBoxWidget::RefreshLayout() {
  // Heights and the horizontal extent feed the delegate's sizeHint, so the items are laid out
  // again with the new values.
  scheduleDelayedItemsLayout();
  viewport()->update();
}

void ListBoxWidget::paintEvent(QPaintEvent* event) {
  // Items added since the last layout are placed before they are drawn, also when the widget
  // is painted outside the event loop (grab, repaint).
  executeDelayedItemsLayout();
  QListWidget::paintEvent(event);
  if (!OwnerDraw() || !hasFocus()) return;
  // The list with the keyboard shows its caret item: after the items, the owner draws the focus on
  // the current one (the first while none is chosen); an empty list shows it on the first line.
  QPainter painter(viewport());
  // With no current item the focus goes on the first row.
  const int row = currentRow() >= 0 ? currentRow() : 0;
  // An empty list: a dotted rectangle one default item high at the top of the viewport.
  if (row >= count()) {
    const QRect first(0, 0, viewport()->width(), DefaultItemHeight());
    QPen pen(Qt::black);
    pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    painter.drawRect(first.adjusted(0, 0, -1, -1));
    return;
  }
  const QRect r = visualItemRect(item(row));
  // A caret item scrolled out of view gets no focus drawing.
  if (r.isEmpty() || !viewport()->rect().intersects(r)) return;
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_LISTBOX;
  dis.itemID = static_cast<UINT>(row);
  // A second owner draw with ODA_FOCUS, made after the stock paint of every item.
  dis.itemAction = ODA_FOCUS;
  dis.itemState = ODS_FOCUS;
  if (item(row)->isSelected()) dis.itemState |= ODS_SELECTED;
  dis.rcItem = CRect(r.left(), r.top(), std::max(r.right() + 1, viewport()->width()), r.bottom() + 1);
  dis.itemData = static_cast<ULONG_PTR>(item(row)->data(kDataRole).toULongLong());
  SendDrawItem(OwnWnd(this), dis, painter);
}

void ListBoxWidget::focusInEvent(QFocusEvent* event) {
  QListWidget::focusInEvent(event);
  // Repaints so the caret item gains or loses its owner-drawn focus.
  if (OwnerDraw()) viewport()->update();  // the caret item shows the focus
  if (event->reason() != Qt::PopupFocusReason) Notify(this, LBN_SETFOCUS);
}

void ListBoxWidget::focusOutEvent(QFocusEvent* event) {
  QListWidget::focusOutEvent(event);
  if (OwnerDraw()) viewport()->update();
  if (event->reason() != Qt::PopupFocusReason) Notify(this, LBN_KILLFOCUS);
}

void ListBoxWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  QPointer<QWidget> self(this);
  QPoint pos = event->position().toPoint();
  QListWidget::mouseDoubleClickEvent(event);
  // LBN_DBLCLK goes out only for a left-button double click over an item, with LBS_NOTIFY, and
  // only if the base handler left the list alive.
  if (self == nullptr || event->button() != Qt::LeftButton) return;
  if (itemAt(pos) != nullptr && (Style() & LBS_NOTIFY)) Notify(this, LBN_DBLCLK);
}

}  // namespace ctl
}  // namespace platform

using platform::ctl::ComboWidget;
using platform::ctl::CompareNoCase;
using platform::ctl::ListBoxWidget;
using platform::ctl::SearchItems;
using platform::ctl::SortedPosition;
using platform::ctl::StartsWithNoCase;

namespace {

// Null when the window has no widget of that class. Every member below then returns CB_ERR, LB_ERR
// or does nothing.
ComboWidget* Combo(const CWnd* w) { return qobject_cast<ComboWidget*>(w->GetWidget()); }
ListBoxWidget* List(const CWnd* w) { return qobject_cast<ListBoxWidget*>(w->GetWidget()); }

// Structural changes keep the selection where Windows keeps it (Qt would move or invent one)
// and an editable combo's text as the user left it.
struct ComboKeeper {
  // Construction raises quiet and records an editable combo's text. Finish must follow, because
  // only Finish lowers quiet again.
  ComboWidget* c;
  QString edit;
  explicit ComboKeeper(ComboWidget* combo) : c(combo) {
    c->quiet++;
    if (c->isEditable()) edit = c->lineEdit()->text();
  }
  void Finish(int want) {
    // The selection is put back to the index the caller computed, and the edit text to what it was
    // before the change.
    if (c->currentIndex() != want) c->setCurrentIndex(want);
    if (c->isEditable() && c->lineEdit()->text() != edit) c->lineEdit()->setText(edit);
    c->quiet--;
  }
};

int ComboInsert(ComboWidget* c, int index, const CString& text) {
  int cur = c->currentIndex();
  ComboKeeper keep(c);
  c->insertItem(index, text.q(), QVariant(static_cast<qulonglong>(0)));
  // Example: the selection at 2 and an insert at 1 gives 3. An insert at 3 leaves 2. No selection
  // stays -1.
  keep.Finish(cur < 0 ? -1 : (index <= cur ? cur + 1 : cur));
  return index;
}

int ListInsert(ListBoxWidget* l, int index, const CString& text) {
  auto* item = new QListWidgetItem(text.q());
  // Every new item starts with item data 0.
  item->setData(platform::ctl::kDataRole, static_cast<qulonglong>(0));
  l->quiet++;
  // Only the insertion itself runs quietly. MeasureNewItem runs after it, so the owner is asked
  // while the item is in place.
  l->insertItem(index, item);
  l->quiet--;
  l->MeasureNewItem(index);
  return index;
}

}  // namespace

// ---- CComboBox -----------------------------------------------------------------------------

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(L"COMBOBOX", L"", dwStyle, rect, pParentWnd, nID);
}

int CComboBox::GetCount() const {
  ComboWidget* c = Combo(this);
  // CB_ERR only when there is no combo widget. An empty combo gives 0.
  return c != nullptr ? c->count() : CB_ERR;
}

int CComboBox::GetCurSel() const {
  ComboWidget* c = Combo(this);
  if (c == nullptr) return CB_ERR;
  int i = c->currentIndex();
  // currentIndex -1 (no selection) reports CB_ERR.
  return i >= 0 && i < c->count() ? i : CB_ERR;
}

int CComboBox::SetCurSel(int nSelect) {
  ComboWidget* c = Combo(this);
  if (c == nullptr) return CB_ERR;
  // Any out-of-range index, -1 included, clears the selection and returns CB_ERR.
  if (nSelect < 0 || nSelect >= c->count()) {
    c->SetSelection(-1);
    return CB_ERR;
  }
  c->SetSelection(nSelect);
  return nSelect;
}

int CComboBox::AddString(const CString& text) {
  ComboWidget* c = Combo(this);
  if (c == nullptr) return CB_ERR;
  int index = c->count();
  // Only with CBS_SORT does the text go to its sorted place. Otherwise it is appended.
  if (GetStyle() & CBS_SORT) index = SortedPosition(c->count(), [c](int i) { return c->itemText(i); }, text.q());
  return ComboInsert(c, index, text);
}

int CComboBox::InsertString(int nIndex, const CString& text) {
  ComboWidget* c = Combo(this);
  if (c == nullptr) return CB_ERR;
  // -1 appends. An index equal to the count is also allowed and appends too.
  if (nIndex == -1) nIndex = c->count();
  if (nIndex < 0 || nIndex > c->count()) return CB_ERR;
  return ComboInsert(c, nIndex, text);
}

int CComboBox::DeleteString(UINT nIndex) {
  ComboWidget* c = Combo(this);
  // nIndex is unsigned, so any value at or past the count fails. The remaining item count is
  // returned.
  if (c == nullptr || nIndex >= static_cast<UINT>(c->count())) return CB_ERR;
  int index = static_cast<int>(nIndex);
  int cur = c->currentIndex();
  ComboKeeper keep(c);
  c->removeItem(index);
  // Example: the selection at 4 and item 2 deleted gives 3. Deleting the selected item leaves no
  // selection.
  keep.Finish(cur == index ? -1 : (cur > index ? cur - 1 : cur));
  return c->count();
}

void CComboBox::ResetContent() {
  ComboWidget* c = Combo(this);
  if (c == nullptr) return;
  c->quiet++;
  c->clear();
  // An editable combo's field is cleared too. quiet keeps both changes from notifying.
  if (c->isEditable()) c->lineEdit()->clear();
  c->quiet--;
}

int CComboBox::GetLBText(int nIndex, CString& text) const {
  ComboWidget* c = Combo(this);
  if (c == nullptr || nIndex < 0 || nIndex >= c->count()) {
    text.Empty();
    return CB_ERR;
  }
  text = CString(c->itemText(nIndex));
  // The length in characters of the copied text. An invalid index empties the text and returns
  // CB_ERR.
  return text.GetLength();
}

CString CComboBox::GetLBText(int nIndex) const {
  CString text;
  GetLBText(nIndex, text);
  return text;
}

int CComboBox::GetLBTextLen(int nIndex) const {
  ComboWidget* c = Combo(this);
  if (c == nullptr || nIndex < 0 || nIndex >= c->count()) return CB_ERR;
  return static_cast<int>(c->itemText(nIndex).size());
}

int CComboBox::FindString(int nStartAfter, const CString& prefix) const {
  ComboWidget* c = Combo(this);
  if (c == nullptr) return CB_ERR;
  // Case-insensitive prefix match, searched from after nStartAfter and wrapping as SearchItems
  // does.
  int i = SearchItems(c->count(), nStartAfter, [&](int k) { return StartsWithNoCase(c->itemText(k), prefix.q()); });
  return i >= 0 ? i : CB_ERR;
}

int CComboBox::FindStringExact(int nIndexStart, const CString& text) const {
  ComboWidget* c = Combo(this);
  if (c == nullptr) return CB_ERR;
  int i = SearchItems(c->count(), nIndexStart, [&](int k) { return CompareNoCase(c->itemText(k), text.q()) == 0; });
  return i >= 0 ? i : CB_ERR;
}

int CComboBox::SelectString(int nStartAfter, const CString& prefix) {
  int i = FindString(nStartAfter, prefix);
  // Combo(this) is non-null here, because FindString returned an index.
  if (i != CB_ERR) Combo(this)->SetSelection(i);
  return i;
}

DWORD_PTR CComboBox::GetItemData(int nIndex) const {
  ComboWidget* c = Combo(this);
  if (c == nullptr || nIndex < 0 || nIndex >= c->count()) return static_cast<DWORD_PTR>(CB_ERR);
  return static_cast<DWORD_PTR>(c->itemData(nIndex, platform::ctl::kDataRole).toULongLong());
}

int CComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
  ComboWidget* c = Combo(this);
  if (c == nullptr || nIndex < 0 || nIndex >= c->count()) return CB_ERR;
  c->setItemData(nIndex, QVariant(static_cast<qulonglong>(dwItemData)), platform::ctl::kDataRole);
  return CB_OKAY;
}

void* CComboBox::GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }

int CComboBox::SetItemDataPtr(int nIndex, void* pData) {
  return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData));
}

BOOL CComboBox::GetDroppedState() const {
  ComboWidget* c = Combo(this);
  return c != nullptr && c->dropped ? TRUE : FALSE;
}

void CComboBox::ShowDropDown(BOOL bShowIt) {
  ComboWidget* c = Combo(this);
  // Nothing happens when the list is already in the requested state. quiet keeps CBN_DROPDOWN and
  // CBN_CLOSEUP from being sent.
  if (c == nullptr || (bShowIt != FALSE) == c->dropped) return;
  c->quiet++;
  if (bShowIt) c->showPopup();
  else c->hidePopup();
  c->quiet--;
}

int CComboBox::GetDroppedWidth() const {
  ComboWidget* c = Combo(this);
  if (c == nullptr) return CB_ERR;
  // 0 means no width was set, so the combo's own width is reported.
  return c->droppedWidth > 0 ? c->droppedWidth : c->width();
}

int CComboBox::SetDroppedWidth(UINT nWidth) {
  ComboWidget* c = Combo(this);
  if (c == nullptr) return CB_ERR;
  // Widths are capped at 32767. PopupView applies any pending font before the view's minimum width
  // is set.
  c->droppedWidth = static_cast<int>(std::min<UINT>(nWidth, 32767));
  c->PopupView()->setMinimumWidth(c->droppedWidth);
  return GetDroppedWidth();
}

BOOL CComboBox::LimitText(int nMaxChars) {
  ComboWidget* c = Combo(this);
  if (c == nullptr || !c->isEditable()) return FALSE;
  // A limit of 0 or less means no practical limit (INT_MAX).
  c->lineEdit()->setMaxLength(nMaxChars > 0 ? nMaxChars : INT_MAX);
  return TRUE;
}

DWORD CComboBox::GetEditSel() const {
  ComboWidget* c = Combo(this);
  if (c == nullptr || !c->isEditable()) return static_cast<DWORD>(CB_ERR);
  QLineEdit* e = c->lineEdit();
  // With no selection, both halves hold the caret position. The low word is the start and the high
  // word the end.
  int s = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
  int end = e->hasSelectedText() ? e->selectionEnd() : s;
  return static_cast<DWORD>(MAKELONG(s, end));
}

BOOL CComboBox::SetEditSel(int nStartChar, int nEndChar) {
  ComboWidget* c = Combo(this);
  if (c == nullptr || !c->isEditable()) return FALSE;
  QLineEdit* e = c->lineEdit();
  int length = static_cast<int>(e->text().size());
  // A negative start only removes the selection. A negative end means the end of the text, and
  // both ends are capped at the length. Example: on a 5-character text, (2, -1) selects characters
  // 2 to 5.
  if (nStartChar < 0) {
    e->deselect();
    return TRUE;
  }
  if (nEndChar < 0) nEndChar = length;
  nStartChar = std::min(nStartChar, length);
  nEndChar = std::min(nEndChar, length);
  e->setSelection(nStartChar, nEndChar - nStartChar);
  return TRUE;
}

LRESULT CComboBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Text messages carry a pointer to a CString in lParam. 0 stands for an empty text.
  auto text = [lParam]() { return lParam != 0 ? *reinterpret_cast<const CString*>(lParam) : CString(); };
  switch (message) {
    case CB_GETCOUNT: return GetCount();
    case CB_GETCURSEL: return GetCurSel();
    case CB_SETCURSEL: return SetCurSel(static_cast<int>(wParam));
    case CB_ADDSTRING: return AddString(text());
    case CB_INSERTSTRING: return InsertString(static_cast<int>(wParam), text());
    case CB_DELETESTRING: return DeleteString(static_cast<UINT>(wParam));
    case CB_RESETCONTENT: ResetContent(); return CB_OKAY;
    case CB_GETLBTEXT: {
      CString t;
      int r = GetLBText(static_cast<int>(wParam), t);
      if (lParam != 0) *reinterpret_cast<CString*>(lParam) = t;
      return r;
    }
    case CB_GETLBTEXTLEN: return GetLBTextLen(static_cast<int>(wParam));
    case CB_FINDSTRING: return FindString(static_cast<int>(wParam), text());
    case CB_FINDSTRINGEXACT: return FindStringExact(static_cast<int>(wParam), text());
    case CB_SELECTSTRING: return SelectString(static_cast<int>(wParam), text());
    case CB_GETITEMDATA: return static_cast<LRESULT>(GetItemData(static_cast<int>(wParam)));
    case CB_SETITEMDATA: return SetItemData(static_cast<int>(wParam), static_cast<DWORD_PTR>(lParam));
    // Always reports TRUE, whether or not the dropped state changed.
    case CB_SHOWDROPDOWN: ShowDropDown(static_cast<BOOL>(wParam)); return TRUE;
    case CB_GETDROPPEDSTATE: return GetDroppedState();
    case CB_GETDROPPEDWIDTH: return GetDroppedWidth();
    case CB_SETDROPPEDWIDTH: return SetDroppedWidth(static_cast<UINT>(wParam));
    case CB_LIMITTEXT: return LimitText(static_cast<int>(wParam));
    case CB_GETEDITSEL: return static_cast<LRESULT>(GetEditSel());
    // The halves are sign-extended from 16 bits, so 0xFFFF arrives as -1 and SetEditSel treats it
    // as negative.
    case CB_SETEDITSEL: return SetEditSel(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    default: return CWnd::DefWindowProc(message, wParam, lParam);
  }
}

// ---- CListBox ------------------------------------------------------------------------------

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(L"LISTBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

int CListBox::GetCount() const {
  ListBoxWidget* l = List(this);
  // LB_ERR only when there is no list widget. An empty list gives 0.
  return l != nullptr ? l->count() : LB_ERR;
}

int CListBox::AddString(const CString& text) {
  ListBoxWidget* l = List(this);
  if (l == nullptr) return LB_ERR;
  int index = l->count();
  // Only with LBS_SORT does the text go to its sorted place. Otherwise it is appended.
  if (GetStyle() & LBS_SORT) index = SortedPosition(l->count(), [l](int i) { return l->item(i)->text(); }, text.q());
  return ListInsert(l, index, text);
}

int CListBox::InsertString(int nIndex, const CString& text) {
  ListBoxWidget* l = List(this);
  if (l == nullptr) return LB_ERR;
  // -1 appends. An index equal to the count is also allowed and appends too.
  if (nIndex == -1) nIndex = l->count();
  if (nIndex < 0 || nIndex > l->count()) return LB_ERR;
  return ListInsert(l, nIndex, text);
}

int CListBox::DeleteString(UINT nIndex) {
  ListBoxWidget* l = List(this);
  // nIndex is unsigned, so any value at or past the count fails. The remaining item count is
  // returned.
  if (l == nullptr || nIndex >= static_cast<UINT>(l->count())) return LB_ERR;
  const int index = static_cast<int>(nIndex);
  // A single-selection list whose selected item goes has none selected after (Qt would select
  // the next one); a selection below the item moves up with it.
  const bool selectedGoes = !l->MultiSel() && l->item(index)->isSelected();
  l->quiet++;
  delete l->takeItem(index);
  l->quiet--;
  // Multiple-selection lists keep whatever remains selected.
  if (selectedGoes) l->SelectOnly(-1);
  return l->count();
}

void CListBox::ResetContent() {
  ListBoxWidget* l = List(this);
  if (l == nullptr) return;
  l->quiet++;
  l->clear();
  l->quiet--;
}

int CListBox::GetText(int nIndex, CString& text) const {
  ListBoxWidget* l = List(this);
  if (l == nullptr || nIndex < 0 || nIndex >= l->count()) {
    text.Empty();
    return LB_ERR;
  }
  text = CString(l->item(nIndex)->text());
  // The length in characters of the copied text. An invalid index empties the text and returns
  // LB_ERR.
  return text.GetLength();
}

CString CListBox::GetText(int nIndex) const {
  CString text;
  GetText(nIndex, text);
  return text;
}

int CListBox::GetTextLen(int nIndex) const {
  ListBoxWidget* l = List(this);
  if (l == nullptr || nIndex < 0 || nIndex >= l->count()) return LB_ERR;
  return static_cast<int>(l->item(nIndex)->text().size());
}

int CListBox::FindString(int nStartAfter, const CString& prefix) const {
  ListBoxWidget* l = List(this);
  if (l == nullptr) return LB_ERR;
  int i = SearchItems(l->count(), nStartAfter, [&](int k) { return StartsWithNoCase(l->item(k)->text(), prefix.q()); });
  return i >= 0 ? i : LB_ERR;
}

int CListBox::FindStringExact(int nIndexStart, const CString& text) const {
  ListBoxWidget* l = List(this);
  if (l == nullptr) return LB_ERR;
  int i = SearchItems(l->count(), nIndexStart, [&](int k) { return CompareNoCase(l->item(k)->text(), text.q()) == 0; });
  return i >= 0 ? i : LB_ERR;
}

int CListBox::SelectString(int nStartAfter, const CString& prefix) {
  int i = FindString(nStartAfter, prefix);
  // List(this) is non-null here, because FindString returned an index.
  if (i != LB_ERR) List(this)->SelectOnly(i);
  return i;
}

DWORD_PTR CListBox::GetItemData(int nIndex) const {
  ListBoxWidget* l = List(this);
  if (l == nullptr || nIndex < 0 || nIndex >= l->count()) return static_cast<DWORD_PTR>(LB_ERR);
  return static_cast<DWORD_PTR>(l->item(nIndex)->data(platform::ctl::kDataRole).toULongLong());
}

int CListBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
  ListBoxWidget* l = List(this);
  if (l == nullptr || nIndex < 0 || nIndex >= l->count()) return LB_ERR;
  l->item(nIndex)->setData(platform::ctl::kDataRole, QVariant(static_cast<qulonglong>(dwItemData)));
  return LB_OKAY;
}

void* CListBox::GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }

int CListBox::SetItemDataPtr(int nIndex, void* pData) {
  return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData));
}

int CListBox::GetCurSel() const {
  ListBoxWidget* l = List(this);
  if (l == nullptr || l->count() == 0) return LB_ERR;
  // Multiple-selection lists report the caret item, or 0 when there is none, rather than a
  // selected item.
  if (l->MultiSel()) return l->currentRow() >= 0 ? l->currentRow() : 0;
  QList<QListWidgetItem*> selected = l->selectedItems();
  return selected.isEmpty() ? LB_ERR : l->row(selected.front());
}

int CListBox::SetCurSel(int nSelect) {
  ListBoxWidget* l = List(this);
  // Only single-selection lists accept SetCurSel. Out-of-range indexes clear the selection and
  // return LB_ERR.
  if (l == nullptr || l->MultiSel()) return LB_ERR;
  if (nSelect < 0 || nSelect >= l->count()) {
    l->SelectOnly(-1);
    return LB_ERR;
  }
  l->SelectOnly(nSelect);
  return nSelect;
}

int CListBox::GetSel(int nIndex) const {
  ListBoxWidget* l = List(this);
  if (l == nullptr || nIndex < 0 || nIndex >= l->count()) return LB_ERR;
  return l->item(nIndex)->isSelected() ? 1 : 0;
}

int CListBox::SetSel(int nIndex, BOOL bSelect) {
  ListBoxWidget* l = List(this);
  if (l == nullptr || !l->MultiSel()) return LB_ERR;
  if (nIndex < -1 || nIndex >= l->count()) return LB_ERR;
  l->quiet++;
  // Index -1 selects or deselects every item at once. The quiet section keeps these changes from
  // notifying.
  if (nIndex == -1) {
    for (int i = 0; i < l->count(); ++i) l->item(i)->setSelected(bSelect != FALSE);
  } else {
    l->item(nIndex)->setSelected(bSelect != FALSE);
  }
  l->quiet--;
  return LB_OKAY;
}

int CListBox::GetSelCount() const {
  ListBoxWidget* l = List(this);
  if (l == nullptr || !l->MultiSel()) return LB_ERR;
  return static_cast<int>(l->selectedItems().size());
}

int CListBox::GetSelItems(int nMaxItems, LPINT rgIndex) const {
  ListBoxWidget* l = List(this);
  if (l == nullptr || !l->MultiSel()) return LB_ERR;
  int n = 0;
  // At most nMaxItems indexes are counted. A null rgIndex still counts selected items without
  // storing them.
  for (int i = 0; i < l->count() && n < nMaxItems; ++i) {
    if (!l->item(i)->isSelected()) continue;
    if (rgIndex != nullptr) rgIndex[n] = i;
    ++n;
  }
  return n;
}

int CListBox::SelItemRange(BOOL bSelect, int nFirstItem, int nLastItem) {
  ListBoxWidget* l = List(this);
  if (l == nullptr || !l->MultiSel()) return LB_ERR;
  // The range is taken in either order. Example: (5, 2) selects or clears items 2 through 5.
  if (nFirstItem > nLastItem) std::swap(nFirstItem, nLastItem);
  if (nFirstItem < 0 || nLastItem >= l->count()) return LB_ERR;
  l->quiet++;
  for (int i = nFirstItem; i <= nLastItem; ++i) l->item(i)->setSelected(bSelect != FALSE);
  l->quiet--;
  return LB_OKAY;
}

int CListBox::GetCaretIndex() const {
  ListBoxWidget* l = List(this);
  if (l == nullptr || l->count() == 0) return LB_ERR;
  // With no current item the caret is reported as 0.
  return std::max(0, l->currentRow());
}

int CListBox::SetCaretIndex(int nIndex, BOOL bScroll) {
  ListBoxWidget* l = List(this);
  if (l == nullptr || nIndex < 0 || nIndex >= l->count()) return LB_ERR;
  l->quiet++;
  // NoUpdate moves the caret without changing the selection.
  l->selectionModel()->setCurrentIndex(l->model()->index(nIndex, 0), QItemSelectionModel::NoUpdate);
  l->quiet--;
  if (bScroll) l->scrollToItem(l->item(nIndex));
  return LB_OKAY;
}

int CListBox::GetTopIndex() const {
  ListBoxWidget* l = List(this);
  if (l == nullptr) return LB_ERR;
  // The item under the viewport's point (1, 1) is the top visible one. An empty or scrolled-off
  // area gives 0.
  QModelIndex top = l->indexAt(QPoint(1, 1));
  return top.isValid() ? top.row() : 0;
}

int CListBox::SetTopIndex(int nIndex) {
  ListBoxWidget* l = List(this);
  if (l == nullptr || nIndex < 0 || nIndex >= l->count()) return LB_ERR;
  l->scrollToItem(l->item(nIndex), QAbstractItemView::PositionAtTop);
  return LB_OKAY;
}

int CListBox::GetItemHeight(int nIndex) const {
  ListBoxWidget* l = List(this);
  if (l == nullptr) return LB_ERR;
  if (l->Variable() && (nIndex < 0 || nIndex >= l->count())) return LB_ERR;
  // Fixed-height lists ignore nIndex and report the shared height from HeightOf.
  return l->HeightOf(l->Variable() ? nIndex : 0);
}

int CListBox::SetItemHeight(int nIndex, UINT cyItemHeight) {
  ListBoxWidget* l = List(this);
  // Heights above 255 pixels are rejected. Variable lists store the height per item; fixed lists
  // change the shared one.
  if (l == nullptr || cyItemHeight > 255) return LB_ERR;
  if (l->Variable()) {
    if (nIndex < 0 || nIndex >= l->count()) return LB_ERR;
    l->item(nIndex)->setData(platform::ctl::kHeightRole, static_cast<int>(cyItemHeight));
  } else {
    l->fixedHeight = static_cast<int>(cyItemHeight);
  }
  l->RefreshLayout();
  return LB_OKAY;
}

int CListBox::GetItemRect(int nIndex, LPRECT lpRect) const {
  ListBoxWidget* l = List(this);
  if (l == nullptr || nIndex < 0 || nIndex >= l->count() || lpRect == nullptr) return LB_ERR;
  QRect r = l->visualItemRect(l->item(nIndex));
  *lpRect = CRect(r.left(), r.top(), std::max(r.right() + 1, l->viewport()->width()), r.bottom() + 1);
  return LB_OKAY;
}

UINT CListBox::ItemFromPoint(CPoint pt, BOOL& bOutside) const {
  bOutside = TRUE;
  ListBoxWidget* l = List(this);
  if (l == nullptr || l->count() == 0) return 0;
  QPoint p(pt.x, pt.y);
  // bOutside is set for points outside the viewport, but the nearest item is still returned.
  bOutside = l->viewport()->rect().contains(p) ? FALSE : TRUE;
  QModelIndex at = l->indexAt(p);
  if (at.isValid()) return static_cast<UINT>(at.row());
  // The nearest item: the top one above the items, else the last one.
  if (p.y() < 0) return static_cast<UINT>(GetTopIndex());
  return static_cast<UINT>(l->count() - 1);
}

int CListBox::GetHorizontalExtent() const {
  ListBoxWidget* l = List(this);
  return l != nullptr ? l->horizontalExtent : 0;
}

void CListBox::SetHorizontalExtent(int cxExtent) {
  ListBoxWidget* l = List(this);
  if (l == nullptr) return;
  // A negative extent is stored as 0. The items are then laid out again with the new width.
  l->horizontalExtent = std::max(0, cxExtent);
  l->RefreshLayout();
}

LRESULT CListBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  auto text = [lParam]() { return lParam != 0 ? *reinterpret_cast<const CString*>(lParam) : CString(); };
  switch (message) {
    case LB_GETCOUNT: return GetCount();
    case LB_ADDSTRING: return AddString(text());
    case LB_INSERTSTRING: return InsertString(static_cast<int>(wParam), text());
    case LB_DELETESTRING: return DeleteString(static_cast<UINT>(wParam));
    case LB_RESETCONTENT: ResetContent(); return LB_OKAY;
    case LB_GETTEXT: {
      CString t;
      int r = GetText(static_cast<int>(wParam), t);
      if (lParam != 0) *reinterpret_cast<CString*>(lParam) = t;
      return r;
    }
    case LB_GETTEXTLEN: return GetTextLen(static_cast<int>(wParam));
    case LB_FINDSTRING: return FindString(static_cast<int>(wParam), text());
    case LB_FINDSTRINGEXACT: return FindStringExact(static_cast<int>(wParam), text());
    case LB_SELECTSTRING: return SelectString(static_cast<int>(wParam), text());
    case LB_GETITEMDATA: return static_cast<LRESULT>(GetItemData(static_cast<int>(wParam)));
    case LB_SETITEMDATA: return SetItemData(static_cast<int>(wParam), static_cast<DWORD_PTR>(lParam));
    case LB_GETCURSEL: return GetCurSel();
    case LB_SETCURSEL: return SetCurSel(static_cast<int>(wParam));
    case LB_GETSEL: return GetSel(static_cast<int>(wParam));
    // LB_SETSEL carries the select flag in wParam and the index in lParam.
    case LB_SETSEL: return SetSel(static_cast<int>(lParam), static_cast<BOOL>(wParam));
    case LB_GETSELCOUNT: return GetSelCount();
    case LB_GETCARETINDEX: return GetCaretIndex();
    // An lParam of 0 scrolls the item into view. Any other value moves the caret without
    // scrolling.
    case LB_SETCARETINDEX: return SetCaretIndex(static_cast<int>(wParam), !lParam);
    case LB_GETTOPINDEX: return GetTopIndex();
    case LB_SETTOPINDEX: return SetTopIndex(static_cast<int>(wParam));
    case LB_GETITEMHEIGHT: return GetItemHeight(static_cast<int>(wParam));
    // The new height comes from the low word of lParam.
    case LB_SETITEMHEIGHT: return SetItemHeight(static_cast<int>(wParam), static_cast<UINT>(LOWORD(lParam)));
    case LB_GETHORIZONTALEXTENT: return GetHorizontalExtent();
    case LB_SETHORIZONTALEXTENT: SetHorizontalExtent(static_cast<int>(wParam)); return 0;
    default: return CWnd::DefWindowProc(message, wParam, lParam);
  }
}
