// Accessible interfaces of the layer's windows. One interface class serves every control and
// works out what the control is (its window class and style) at each question, so that a widget
// asked about before its window exists, or a window taken over by another object, still answers
// right. Lists, list views and tab controls expose their rows, cells and tabs as child interfaces
// that read the control live by index.
#include "platform/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <map>

#include "platform/controls.h"
#include "platform/controls_widgets.h"
#include "platform/dialog.h"
#include "platform/listctrl.h"
#include "platform/tabctrl.h"
#include "platform/wndinternal.h"

namespace platform {

// Drops each single '&' and turns each "&&" into one '&', so "&Save && Exit" becomes "Save &
// Exit". A lone '&' at the very end is dropped as well. The result feeds control names, tab titles
// and labels.
CString StripMnemonics(const CString& text) {
  const QString in = text.q();
  QString out;
  out.reserve(in.size());
  for (qsizetype i = 0; i < in.size(); ++i) {
    if (in[i] == QLatin1Char('&')) {
      // A doubled marker stands for a literal ampersand: keep one and step over the second, so
      // that the second '&' is not read as a marker of its own.
      if (i + 1 < in.size() && in[i + 1] == QLatin1Char('&')) {
        out += QLatin1Char('&');
        ++i;
      }
      // A single marker, including a trailing one, adds nothing to the output.
      continue;
    }
    out += in[i];
  }
  return CString(out);
}

namespace {

// KindOf works the kind out anew at each question from the widget's window class property and its
// window's style, so an interface made early still answers right once the window exists.
enum class ControlKind {
  Generic,  // not a window of the layer (or not yet one): plain widget answers
  Window,
  Dialog,
  PushButton,
  CheckBox,
  RadioButton,
  GroupBox,
  StaticText,
  Graphic,
  Edit,
  ComboBox,
  ListBox,
  ListView,
  TabControl,
  Progress,
  ScrollBar,
  IpAddress,
  ToolTip,
};

// Window class names are compared without regard to case, so "button" and "BUTTON" match alike.
bool ClassIs(const QString& cls, const char* name) { return cls.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }

// The class property is checked before the window object, so a widget that carries a class but has
// no window yet is still classified. Its style then reads 0. Without a class, a dialog window
// answers Dialog, another top-level widget answers Window, and everything else answers Generic,
// which gets plain widget answers.
ControlKind KindOf(const QWidget* w) {
  if (w == nullptr) return ControlKind::Generic;
  CWnd* wnd = WindowOfWidget(w);
  const QString cls = w->property("platformWindowClass").toString();
  const DWORD style = wnd != nullptr ? wnd->GetStyle() : 0;
  if (ClassIs(cls, "BUTTON")) {
    switch (style & BS_TYPEMASK) {
      case BS_CHECKBOX: case BS_AUTOCHECKBOX: case BS_3STATE: case BS_AUTO3STATE: return ControlKind::CheckBox;
      case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON: return ControlKind::RadioButton;
      case BS_GROUPBOX: return ControlKind::GroupBox;
      default: return ControlKind::PushButton;  // also owner-drawn and user buttons
    }
  }
  if (ClassIs(cls, "STATIC")) {
    switch (style & SS_TYPEMASK) {
      case SS_ICON: case SS_BITMAP: case SS_BLACKRECT: case SS_GRAYRECT: case SS_WHITERECT: case SS_BLACKFRAME:
      case SS_GRAYFRAME: case SS_WHITEFRAME: case SS_ETCHEDHORZ: case SS_ETCHEDVERT: case SS_ETCHEDFRAME:
        return ControlKind::Graphic;
      default: return ControlKind::StaticText;
    }
  }
  if (ClassIs(cls, "EDIT")) return ControlKind::Edit;
  if (ClassIs(cls, "COMBOBOX")) return ControlKind::ComboBox;
  if (ClassIs(cls, "LISTBOX")) return ControlKind::ListBox;
  if (ClassIs(cls, "SysListView32")) return ControlKind::ListView;
  if (ClassIs(cls, "SysTabControl32")) return ControlKind::TabControl;
  if (ClassIs(cls, "msctls_progress32")) return ControlKind::Progress;
  if (ClassIs(cls, "SCROLLBAR")) return ControlKind::ScrollBar;
  if (ClassIs(cls, "SysIPAddress32")) return ControlKind::IpAddress;
  if (ClassIs(cls, "tooltips_class32")) return ControlKind::ToolTip;
  if (wnd == nullptr) return ControlKind::Generic;
  if (dynamic_cast<CDialog*>(wnd) != nullptr) return ControlKind::Dialog;
  return w->isWindow() ? ControlKind::Window : ControlKind::Generic;
}

// The name the program gives a control (SetAccessibleName), kept on its widget.
constexpr const char* kGivenName = "platformAccessibleName";

// Kinds whose window text is their content (or nothing), named by their label instead.
bool NamedByLabel(ControlKind k) {
  // Edits, lists, list views, tab controls, progress bars, scroll bars and address fields take
  // their name from the static text placed just before them (AccessibleLabelOf). Their own window
  // text is content, or nothing.
  switch (k) {
    case ControlKind::Edit: case ControlKind::ComboBox: case ControlKind::ListBox: case ControlKind::ListView:
    case ControlKind::TabControl:
    case ControlKind::Progress: case ControlKind::ScrollBar: case ControlKind::IpAddress:
      return true;
    default: return false;
  }
}

// Null when the widget has no window, or its window is of another class. Every list-view helper
// below answers 0 or empty in that case.
CListCtrl* ListCtrlOf(const QWidget* w) { return dynamic_cast<CListCtrl*>(WindowOfWidget(w)); }
CTabCtrl* TabCtrlOf(const QWidget* w) { return dynamic_cast<CTabCtrl*>(WindowOfWidget(w)); }

// The column count comes from the header's item count, floored at 0. A list view without a header
// has no columns, and therefore no accessible children.
int ListViewColumns(const QWidget* w) {
  CListCtrl* l = ListCtrlOf(w);
  CHeaderCtrl* h = l != nullptr ? l->GetHeaderCtrl() : nullptr;
  return h != nullptr ? std::max(0, h->GetItemCount()) : 0;
}
int ListViewRows(const QWidget* w) {
  CListCtrl* l = ListCtrlOf(w);
  return l != nullptr ? std::max(0, l->GetItemCount()) : 0;
}
// Reads the title into a zeroed buffer of 260 characters. The answer is empty when there is no
// list view or the column cannot be read. Unlike tab titles, column titles keep their '&' markers.
QString ListViewColumnTitle(const QWidget* w, int col) {
  CListCtrl* l = ListCtrlOf(w);
  if (l == nullptr) return QString();
  wchar_t buffer[260] = {0};
  LVCOLUMN c{};
  c.mask = LVCF_TEXT;
  c.pszText = buffer;
  c.cchTextMax = 260;
  if (!l->GetColumn(col, &c)) return QString();
  return CString(buffer).q();
}

// Floored at 0, and 0 when the widget holds no tab control. ItemAccessible::isValid relies on
// this, so that a valid tab always has a tab control.
int TabCount(const QWidget* w) {
  CTabCtrl* t = TabCtrlOf(w);
  return t != nullptr ? std::max(0, t->GetItemCount()) : 0;
}
// Tab titles are read into a 260-character buffer and lose their mnemonic markers. The answer is
// empty when the item cannot be read.
QString TabTitle(const QWidget* w, int i) {
  CTabCtrl* t = TabCtrlOf(w);
  if (t == nullptr) return QString();
  wchar_t buffer[260] = {0};
  TCITEM item{};
  item.mask = TCIF_TEXT;
  item.pszText = buffer;
  item.cchTextMax = 260;
  if (!t->GetItem(i, &item)) return QString();
  return StripMnemonics(CString(buffer)).q();
}

// Maps a rectangle given in w's own coordinates to the screen. An inverted rectangle gets a size
// of 0 instead of a negative one: {left 10, top 5, right 4, bottom 20} gives width 0 and height
// 15.
QRect ToScreen(const QWidget* w, const RECT& r) {
  return QRect(w->mapToGlobal(QPoint(r.left, r.top)), QSize(std::max(0L, static_cast<long>(r.right - r.left)),
                                                             std::max(0L, static_cast<long>(r.bottom - r.top))));
}

// ---- items ------------------------------------------------------------------------------------

enum class ItemKind { ListBoxItem, Tab, ColumnHeader, Cell, ComboItem };

// One row of a list box, one tab, one list-view column header or cell, or one item of a choice. It
// holds only its owner widget and indexes, and reads the owner anew at every question. Row is -1
// for headers and column is 0 for everything but headers and cells.
class ItemAccessible : public QAccessibleInterface,
                       public QAccessibleActionInterface,
                       public QAccessibleTableCellInterface {
 public:
  ItemAccessible(QWidget* owner, ItemKind kind, int row, int column)
      : m_owner(owner), m_kind(kind), m_row(row), m_column(column) {}

  // Only upper bounds are checked, against the owner's current count. An item turns invalid when
  // the owner is destroyed or shrinks below its index. For list box and choice items it also
  // confirms the cast to the owner's class, which the unchecked casts below depend on.
  bool isValid() const override {
    if (m_owner.isNull()) return false;
    switch (m_kind) {
      case ItemKind::ListBoxItem: {
        auto* l = qobject_cast<ctl::ListBoxWidget*>(m_owner.data());
        return l != nullptr && m_row < l->count();
      }
      case ItemKind::Tab: return m_row < TabCount(m_owner);
      case ItemKind::ColumnHeader: return m_column < ListViewColumns(m_owner);
      case ItemKind::Cell: return m_row < ListViewRows(m_owner) && m_column < ListViewColumns(m_owner);
      case ItemKind::ComboItem: {
        auto* c = qobject_cast<ctl::ComboWidget*>(m_owner.data());
        return c != nullptr && m_row < c->count();
      }
    }
    return false;
  }
  // No QObject stands behind an item. focusChild uses this null to tell items apart from child
  // widgets.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    QAccessibleInterface* p = parent();
    return p != nullptr ? p->window() : nullptr;
  }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  // Answers with the owner's interface, normally the ControlAccessible made by Factory.
  // indexOfChild compares against this to reject items of another control.
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_owner.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

  // Items answer only their name, and nothing once invalid. A valid tab, header or cell implies
  // that its tab control or list view exists, since their counts are 0 without one.
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !isValid()) return QString();
    switch (m_kind) {
      case ItemKind::ListBoxItem: return qobject_cast<ctl::ListBoxWidget*>(m_owner.data())->item(m_row)->text();
      case ItemKind::Tab: return TabTitle(m_owner, m_row);
      case ItemKind::ColumnHeader: return ListViewColumnTitle(m_owner, m_column);
      case ItemKind::Cell: {
        CListCtrl* l = ListCtrlOf(m_owner);
        return l != nullptr ? l->GetItemText(m_row, m_column).q() : QString();
      }
      case ItemKind::ComboItem: return qobject_cast<ctl::ComboWidget*>(m_owner.data())->itemText(m_row);
    }
    return QString();
  }
  void setText(QAccessible::Text, const QString&) override {}

  // All rectangles are in screen coordinates. List box rows are placed relative to the viewport,
  // and tabs and cells relative to the owner. Headers are placed relative to the header widget, so
  // they are mapped from that widget. Choice items answer an empty rectangle.
  QRect rect() const override {
    if (!isValid()) return QRect();
    switch (m_kind) {
      case ItemKind::ListBoxItem: {
        auto* l = qobject_cast<ctl::ListBoxWidget*>(m_owner.data());
        QRect r = l->visualItemRect(l->item(m_row));
        return QRect(l->viewport()->mapToGlobal(r.topLeft()), r.size());
      }
      case ItemKind::Tab: {
        RECT r{};
        return TabCtrlOf(m_owner)->GetItemRect(m_row, &r) ? ToScreen(m_owner, r) : QRect();
      }
      case ItemKind::ColumnHeader: {
        CHeaderCtrl* h = ListCtrlOf(m_owner)->GetHeaderCtrl();
        RECT r{};
        if (h == nullptr || h->GetWidget() == nullptr || !h->GetItemRect(m_column, &r)) return QRect();
        return ToScreen(h->GetWidget(), r);
      }
      case ItemKind::Cell: {
        CRect r;
        return ListCtrlOf(m_owner)->GetSubItemRect(m_row, m_column, LVIR_BOUNDS, r) ? ToScreen(m_owner, r) : QRect();
      }
      case ItemKind::ComboItem: return QRect();  // shown only in the dropped list
    }
    return QRect();
  }

  QAccessible::Role role() const override {
    switch (m_kind) {
      case ItemKind::ListBoxItem: return QAccessible::ListItem;
      case ItemKind::Tab: return QAccessible::PageTab;
      case ItemKind::ColumnHeader: return QAccessible::ColumnHeader;
      case ItemKind::Cell: return QAccessible::Cell;
      case ItemKind::ComboItem: return QAccessible::ListItem;
    }
    return QAccessible::NoRole;
  }

  // An invalid item reports only invalid. Otherwise the owner's enabled and visible state passes
  // down, and an item reads as focused only while the owner has focus. For a list view, every cell
  // of the focused row reads focused, and only column 0 of a list with check boxes is checkable.
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    QWidget* w = m_owner.data();
    if (!w->isEnabled()) s.disabled = true;
    if (!w->isVisible()) s.invisible = true;
    switch (m_kind) {
      case ItemKind::ListBoxItem: {
        auto* l = qobject_cast<ctl::ListBoxWidget*>(w);
        s.selectable = !(l->Style() & LBS_NOSEL);
        s.selected = l->item(m_row)->isSelected();
        s.focusable = true;
        s.focused = w->hasFocus() && l->currentRow() == m_row;
        s.multiSelectable = l->MultiSel();
        break;
      }
      case ItemKind::Tab: {
        CTabCtrl* t = TabCtrlOf(w);
        s.selectable = true;
        s.selected = t->GetCurSel() == m_row;
        s.focusable = true;
        s.focused = w->hasFocus() && t->GetCurFocus() == m_row;
        break;
      }
      case ItemKind::ColumnHeader: break;
      case ItemKind::Cell: {
        CListCtrl* l = ListCtrlOf(w);
        UINT st = l->GetItemState(m_row, LVIS_SELECTED | LVIS_FOCUSED);
        s.selectable = true;
        s.selected = (st & LVIS_SELECTED) != 0;
        s.focusable = true;
        s.focused = w->hasFocus() && (st & LVIS_FOCUSED) != 0;
        s.multiSelectable = !(l->GetStyle() & LVS_SINGLESEL);
        if (m_column == 0 && (l->GetExtendedStyle() & LVS_EX_CHECKBOXES)) {
          s.checkable = true;
          s.checked = l->GetCheck(m_row) != FALSE;
        }
        break;
      }
      case ItemKind::ComboItem: {
        auto* c = qobject_cast<ctl::ComboWidget*>(w);
        s.selectable = true;
        s.selected = c->currentIndex() == m_row;
        // Items of a choice count as visible only while the list is dropped, which matches their
        // empty rectangle.
        if (!c->dropped) s.invisible = true;
        break;
      }
    }
    return s;
  }

  // Only tabs and items of a choice offer a press action, and only cells offer the table-cell
  // interface.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ActionInterface && (m_kind == ItemKind::Tab || m_kind == ItemKind::ComboItem))
      return static_cast<QAccessibleActionInterface*>(this);
    if (type == QAccessible::TableCellInterface && m_kind == ItemKind::Cell) return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
  }

  // Tabs and the items of a choice: pressing one selects it as a click of the user would (with the
  // notifications), so that a screen reader can make the choice.
  QStringList actionNames() const override {
    // The press action is offered only while the item is valid and its owner is enabled, the same
    // test doAction applies before acting.
    if ((m_kind == ItemKind::Tab || m_kind == ItemKind::ComboItem) && isValid() && m_owner->isEnabled())
      return {pressAction()};
    return {};
  }
  void doAction(const QString& name) override {
    if (name != pressAction() || !isValid() || !m_owner->isEnabled()) return;
    if (m_kind == ItemKind::ComboItem) {
      // Chosen from the event loop, as a click in the dropped list is: the owner's handler of the
      // change never holds up the client that asked for it.
      QPointer<ctl::ComboWidget> combo(qobject_cast<ctl::ComboWidget*>(m_owner.data()));
      // The row is copied and the combo is held by a QPointer, since the item interface may be
      // gone by the time the timer fires.
      const int row = m_row;
      // With the combo as the timer's context, the call is dropped if the combo is destroyed
      // first. The lambda still tests again for enabled state and row range, because both can
      // change before it runs.
      QTimer::singleShot(0, combo, [combo, row] {
        if (combo.isNull() || !combo->isEnabled() || row >= combo->count()) return;
        // Closing the list may run handlers that destroy the combo, so it is tested once more
        // before it is used.
        if (combo->dropped) combo->hidePopup();
        if (combo.isNull()) return;
        // Setting the index and then emitting activated makes the choice reach the same handlers a
        // user's choice does.
        combo->setCurrentIndex(row);
        emit combo->activated(row);
      });
      return;
    }
    if (m_kind != ItemKind::Tab) return;
    RECT r{};
    if (!TabCtrlOf(m_owner)->GetItemRect(m_row, &r)) return;
    // The click aims at the centre of the tab in the owner's coordinates: a tab at {0, 0, 80, 24}
    // is clicked at (40, 12).
    const QPointF at((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
    // The click comes from the event loop, as a user's would: what it starts (a page change with
    // its waits, a modal dialog) never holds up the client that asked for it.
    QPointer<QWidget> target = m_owner;
    QTimer::singleShot(0, target, [target, at] {
      if (target.isNull()) return;
      QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
      QCoreApplication::sendEvent(target, &press);
      // A press handler may destroy the widget, so the release is sent only if it still exists.
      if (target.isNull()) return;
      QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
      QCoreApplication::sendEvent(target, &release);
    });
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  // Cells.
  bool isSelected() const override { return state().selected; }
  // Defined after ControlAccessible, whose Item cache it uses.
  QList<QAccessibleInterface*> columnHeaderCells() const override;
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  // Each cell covers exactly one row and one column, at its own indexes.
  int columnIndex() const override { return m_column; }
  int rowIndex() const override { return m_row; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  // The table of a cell is the owner's interface, the same one parent returns.
  QAccessibleInterface* table() const override { return parent(); }

  // Plain accessors, used by ControlAccessible::indexOfChild to turn an item back into a child
  // index.
  int row() const { return m_row; }
  int column() const { return m_column; }
  ItemKind kind() const { return m_kind; }

 private:
  // Turns null when the owner widget is destroyed, which makes every answer of the item invalid or
  // empty.
  QPointer<QWidget> m_owner;
  ItemKind m_kind;
  int m_row;
  int m_column;
};

// ---- controls ---------------------------------------------------------------------------------

class ControlAccessible : public QAccessibleWidget,
                          public QAccessibleTableInterface,
                          public QAccessibleValueInterface,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
 public:
  explicit ControlAccessible(QWidget* w) : QAccessibleWidget(w) {}
  // Deletes, by id, every item interface this control registered in Item.
  ~ControlAccessible() override {
    for (const auto& entry : m_items) QAccessible::deleteAccessibleInterface(entry.second);
  }

  // Recomputed at each call, never stored, so that a widget whose window is made or replaced later
  // changes its answers.
  ControlKind kind() const { return KindOf(widget()); }

  // Items are cached by (kind, row, column), so that repeated questions get the same interface and
  // id. When an id no longer resolves, because its interface was deleted elsewhere, the entry is
  // dropped and a new interface is registered in its place.
  QAccessibleInterface* Item(ItemKind ik, int row, int column) const {
    auto key = std::make_tuple(static_cast<int>(ik), row, column);
    auto it = m_items.find(key);
    if (it != m_items.end()) {
      if (QAccessibleInterface* found = QAccessible::accessibleInterface(it->second)) return found;
      m_items.erase(it);
    }
    auto* item = new ItemAccessible(widget(), ik, row, column);
    QAccessible::Id id = QAccessible::registerAccessibleInterface(item);
    m_items[key] = id;
    return item;
  }

  // Generic widgets keep Qt's own role, and every kind of the layer maps to a fixed role. An
  // address field reads as editable text.
  QAccessible::Role role() const override {
    switch (kind()) {
      case ControlKind::Generic: return QAccessibleWidget::role();
      case ControlKind::Window: return QAccessible::Window;
      case ControlKind::Dialog: return QAccessible::Dialog;
      case ControlKind::PushButton: return QAccessible::PushButton;
      case ControlKind::CheckBox: return QAccessible::CheckBox;
      case ControlKind::RadioButton: return QAccessible::RadioButton;
      case ControlKind::GroupBox: return QAccessible::Grouping;
      case ControlKind::StaticText: return QAccessible::StaticText;
      case ControlKind::Graphic: return QAccessible::Graphic;
      case ControlKind::Edit: return QAccessible::EditableText;
      case ControlKind::ComboBox: return QAccessible::ComboBox;
      case ControlKind::ListBox: return QAccessible::List;
      case ControlKind::ListView: return QAccessible::Table;
      case ControlKind::TabControl: return QAccessible::PageTabList;
      case ControlKind::Progress: return QAccessible::ProgressBar;
      case ControlKind::ScrollBar: return QAccessible::ScrollBar;
      case ControlKind::IpAddress: return QAccessible::EditableText;
      case ControlKind::ToolTip: return QAccessible::ToolTip;
    }
    return QAccessibleWidget::role();
  }

  // Name order: a name the program gave, then the label for kinds named by label, then the raw
  // window text for graphics, dialogs, windows, tool tips and no-prefix statics. Otherwise it is
  // the window text without mnemonics, falling back to the label when empty. A button "&OK" is
  // named "OK", and an edit after a static "&User:" is named "User:".
  QString text(QAccessible::Text t) const override {
    const ControlKind k = kind();
    CWnd* wnd = WindowOfWidget(widget());
    if (k == ControlKind::Generic || wnd == nullptr) return QAccessibleWidget::text(t);
    switch (t) {
      case QAccessible::Name: {
        const QString given = widget()->property(kGivenName).toString();
        if (!given.isEmpty()) return given;
        if (NamedByLabel(k)) return AccessibleLabelOf(wnd).q();
        CString own = wnd->GetWindowText();
        if (k == ControlKind::Graphic || k == ControlKind::Dialog || k == ControlKind::Window || k == ControlKind::ToolTip)
          return own.q();
        if (k == ControlKind::StaticText && (wnd->GetStyle() & SS_NOPREFIX)) return own.q();
        own = StripMnemonics(own);
        return own.IsEmpty() ? AccessibleLabelOf(wnd).q() : own.q();
      }
      case QAccessible::Description: return widget()->accessibleDescription();
      case QAccessible::Value: {
        switch (k) {
          case ControlKind::Edit:
            // A password is never read out.
            if (wnd->GetStyle() & ES_PASSWORD) return QString();
            return wnd->GetWindowText().q();
          case ControlKind::ComboBox:
            if (auto* c = qobject_cast<ctl::ComboWidget*>(widget())) return c->currentText();
            return wnd->GetWindowText().q();
          case ControlKind::IpAddress: return wnd->GetWindowText().q();
          // Progress and scroll bars read out the number that currentValue gives.
          case ControlKind::Progress: case ControlKind::ScrollBar: return currentValue().toString();
          default: return QString();
        }
      }
      default: return QAccessibleWidget::text(t);
    }
  }

  // Builds on the plain widget state. A push button is the default either by Qt's flag or by the
  // BS_DEFPUSHBUTTON style. A three-state check box in its middle state reads as mixed, not
  // checked. The password flag comes from the style even when no edit core is found.
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    QWidget* w = widget();
    const ControlKind k = kind();
    CWnd* wnd = WindowOfWidget(w);
    const DWORD style = wnd != nullptr ? wnd->GetStyle() : 0;
    switch (k) {
      case ControlKind::PushButton:
        if (auto* b = qobject_cast<QPushButton*>(w)) {
          s.pressed = b->isDown();
          s.defaultButton = b->isDefault() || (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        }
        break;
      case ControlKind::CheckBox:
      case ControlKind::RadioButton:
        s.checkable = true;
        if (auto* c = qobject_cast<QCheckBox*>(w)) {
          s.checked = c->checkState() == Qt::Checked;
          s.checkStateMixed = c->checkState() == Qt::PartiallyChecked;
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
          s.checked = b->isChecked();
        }
        break;
      case ControlKind::Edit:
        if (ctl::EditCore* e = ctl::EditCoreOf(w)) {
          s.readOnly = e->IsReadOnly();
          s.editable = !e->IsReadOnly();
          s.multiLine = e->Multiline();
        }
        s.passwordEdit = (style & ES_PASSWORD) != 0;
        break;
      case ControlKind::ComboBox:
        s.hasPopup = true;
        if (auto* c = qobject_cast<ctl::ComboWidget*>(w)) {
          s.expanded = c->dropped;
          s.collapsed = !c->dropped;
          s.editable = c->isEditable();
        }
        break;
      case ControlKind::ListBox:
        if (auto* l = qobject_cast<ctl::ListBoxWidget*>(w)) s.multiSelectable = l->MultiSel();
        break;
      case ControlKind::ListView: s.multiSelectable = !(style & LVS_SINGLESEL); break;
      case ControlKind::StaticText: case ControlKind::Graphic: s.readOnly = true; break;
      default: break;
    }
    return s;
  }

  // A list view lists its headers first, then its cells row by row: 3 columns and 4 rows give 3 +
  // 3 × 4 = 15 children.
  int childCount() const override {
    switch (kind()) {
      case ControlKind::ListBox:
        if (auto* l = qobject_cast<ctl::ListBoxWidget*>(widget())) return l->count();
        return 0;
      case ControlKind::TabControl: return TabCount(widget());
      case ControlKind::ListView: {
        int cols = ListViewColumns(widget());
        return cols + cols * ListViewRows(widget());
      }
      case ControlKind::ComboBox:
        if (auto* c = qobject_cast<ctl::ComboWidget*>(widget())) return c->count();
        return 0;
      default: return QAccessibleWidget::childCount();
    }
  }

  // Negative and out-of-range indexes give null. With 3 columns, indexes 0 to 2 are headers, and
  // index 7 is the cell at row (7 − 3) / 3 = 1, column (7 − 3) % 3 = 1. A list view without
  // columns has no children, which also keeps the division from running with 0.
  QAccessibleInterface* child(int index) const override {
    if (index < 0) return nullptr;
    switch (kind()) {
      case ControlKind::ListBox:
      case ControlKind::TabControl:
        if (index >= childCount()) return nullptr;
        return Item(kind() == ControlKind::ListBox ? ItemKind::ListBoxItem : ItemKind::Tab, index, 0);
      case ControlKind::ComboBox:
        if (index >= childCount()) return nullptr;
        return Item(ItemKind::ComboItem, index, 0);
      case ControlKind::ListView: {
        int cols = ListViewColumns(widget());
        if (index >= childCount() || cols == 0) return nullptr;
        if (index < cols) return Item(ItemKind::ColumnHeader, -1, index);
        return Item(ItemKind::Cell, (index - cols) / cols, (index - cols) % cols);
      }
      default: return QAccessibleWidget::child(index);
    }
  }

  // Inverts child(): a header's index is its column, and a cell's index is cols + row × cols +
  // column, so row 1, column 1 with 3 columns gives 7. An item that is invalid, not an
  // ItemAccessible, or belongs to another control gives -1.
  int indexOfChild(const QAccessibleInterface* c) const override {
    const ControlKind k = kind();
    if (k != ControlKind::ListBox && k != ControlKind::TabControl && k != ControlKind::ListView &&
        k != ControlKind::ComboBox) {
      return QAccessibleWidget::indexOfChild(c);
    }
    auto* item = dynamic_cast<const ItemAccessible*>(c);
    if (item == nullptr || !item->isValid() || item->parent() != this) return -1;
    if (k == ControlKind::ListView) {
      int cols = ListViewColumns(widget());
      return item->kind() == ItemKind::ColumnHeader ? item->column() : cols + item->row() * cols + item->column();
    }
    return item->row();
  }

  // Scans every child's screen rectangle in index order, so for a list view the cost grows with
  // rows times columns. Choices are left to the plain widget, since their items have empty
  // rectangles.
  QAccessibleInterface* childAt(int x, int y) const override {
    const ControlKind k = kind();
    if (k != ControlKind::ListBox && k != ControlKind::TabControl && k != ControlKind::ListView)
      return QAccessibleWidget::childAt(x, y);
    for (int i = 0, n = childCount(); i < n; ++i) {
      QAccessibleInterface* c = child(i);
      if (c != nullptr && c->rect().contains(x, y)) return c;
    }
    return nullptr;
  }

  // Returns the first focused item in index order. Headers never report focus, so for a list view
  // this is the column-0 cell of the focused row. Child widgets have an object and are skipped
  // here, and Generic controls go straight to the plain widget's answer.
  QAccessibleInterface* focusChild() const override {
    for (int i = 0, n = childCount(); i < n && kind() != ControlKind::Generic; ++i) {
      QAccessibleInterface* c = child(i);
      if (c != nullptr && c->state().focused && c->object() == nullptr) return c;
    }
    return QAccessibleWidget::focusChild();
  }

  // Buttons: pressing is a click of the user (with its notification).
  QStringList actionNames() const override {
    // Buttons get press in front of the widget's own actions, and check boxes also get toggle. A
    // choice ends up with press first and then show-menu.
    QStringList names = QAccessibleWidget::actionNames();
    const ControlKind k = kind();
    if ((k == ControlKind::PushButton || k == ControlKind::CheckBox || k == ControlKind::RadioButton) &&
        widget()->isEnabled()) {
      names.prepend(pressAction());
      if (k == ControlKind::CheckBox) names.append(toggleAction());
    }
    if (k == ControlKind::ComboBox && widget()->isEnabled()) {
      names.prepend(showMenuAction());
      names.prepend(pressAction());
    }
    return names;
  }
  // Press, and toggle on a check box, click through a queued call, so the click happens on the
  // next pass of the event loop. A choice drops its list the same way, whichever of its two
  // actions is asked. Every other action goes to the plain widget.
  void doAction(const QString& name) override {
    const ControlKind k = kind();
    bool button = k == ControlKind::PushButton || k == ControlKind::CheckBox || k == ControlKind::RadioButton;
    if (button && (name == pressAction() || (k == ControlKind::CheckBox && name == toggleAction()))) {
      // Clicked from the event loop, as Qt's own buttons do: a handler that opens a modal dialog
      // does not hold up the client that pressed.
      if (auto* b = qobject_cast<QAbstractButton*>(widget()); b != nullptr && b->isEnabled())
        QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
      return;
    }
    if (k == ControlKind::ComboBox && (name == pressAction() || name == showMenuAction())) {
      // Drops the list from the event loop, as a click on the arrow would.
      if (auto* c = qobject_cast<ctl::ComboWidget*>(widget()); c != nullptr && c->isEnabled()) {
        QPointer<ctl::ComboWidget> combo(c);
        QTimer::singleShot(0, c, [combo] {
          if (!combo.isNull()) combo->showPopup();
        });
      }
      return;
    }
    QAccessibleWidget::doAction(name);
  }

  // Table answers only for list views, and value only for progress and scroll bars. Text answers
  // for any edit with an edit core. Editable text is refused for read-only edits and for password
  // edits.
  void* interface_cast(QAccessible::InterfaceType type) override {
    const ControlKind k = kind();
    if (type == QAccessible::TableInterface)
      return k == ControlKind::ListView ? static_cast<QAccessibleTableInterface*>(this) : nullptr;
    if (type == QAccessible::ValueInterface) {
      return (k == ControlKind::Progress || k == ControlKind::ScrollBar) ? static_cast<QAccessibleValueInterface*>(this)
                                                                          : nullptr;
    }
    if (type == QAccessible::TextInterface) return Edit() != nullptr ? static_cast<QAccessibleTextInterface*>(this) : nullptr;
    if (type == QAccessible::EditableTextInterface) {
      ctl::EditCore* e = Edit();
      return e != nullptr && !e->IsReadOnly() && !Password() ? static_cast<QAccessibleEditableTextInterface*>(this) : nullptr;
    }
    return QAccessibleWidget::interface_cast(type);
  }

  // ---- table (list view) ----
  QAccessibleInterface* caption() const override { return nullptr; }
  // List views have no caption or summary.
  QAccessibleInterface* summary() const override { return nullptr; }
  // Bounds are checked against the live row and column counts, and the interface comes from the
  // shared Item cache.
  QAccessibleInterface* cellAt(int row, int column) const override {
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return nullptr;
    return Item(ItemKind::Cell, row, column);
  }
  // Selection works on whole rows, so the selected cells number selected rows times columns.
  int selectedCellCount() const override { return selectedRowCount() * columnCount(); }
  QList<QAccessibleInterface*> selectedCells() const override {
    QList<QAccessibleInterface*> out;
    for (int r : selectedRows()) {
      for (int c = 0; c < columnCount(); ++c) out.append(cellAt(r, c));
    }
    return out;
  }
  // Column descriptions are the raw column titles, which keep any '&' markers.
  QString columnDescription(int column) const override { return ListViewColumnTitle(widget(), column); }
  QString rowDescription(int) const override { return QString(); }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
  int columnCount() const override { return ListViewColumns(widget()); }
  int rowCount() const override { return ListViewRows(widget()); }
  QList<int> selectedColumns() const override { return {}; }
  // Asks the list view for the selected state of every row, in ascending order.
  QList<int> selectedRows() const override {
    QList<int> out;
    for (int r = 0, n = rowCount(); r < n; ++r) {
      if (isRowSelected(r)) out.append(r);
    }
    return out;
  }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int row) const override {
    CListCtrl* l = ListCtrlOf(widget());
    return l != nullptr && (l->GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
  }
  // A single-selection list first passes -1 with a zero state, the Win32 list-view form for all
  // items, so that one row ends up selected. Rows out of range, or a missing list view, give
  // false.
  bool selectRow(int row) override {
    CListCtrl* l = ListCtrlOf(widget());
    if (l == nullptr || row < 0 || row >= rowCount()) return false;
    if (l->GetStyle() & LVS_SINGLESEL) l->SetItemState(-1, 0, LVIS_SELECTED);
    return l->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED) != FALSE;
  }
  bool selectColumn(int) override { return false; }
  // Clears the selected state of one row only; other rows keep theirs.
  bool unselectRow(int row) override {
    CListCtrl* l = ListCtrlOf(widget());
    if (l == nullptr || row < 0 || row >= rowCount()) return false;
    return l->SetItemState(row, 0, LVIS_SELECTED) != FALSE;
  }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

  // ---- value (progress bar, scroll bar) ----
  QVariant currentValue() const override {
    // A progress bar reports its position and a scroll bar the position in its scroll info. Any
    // other widget gives an empty variant.
    if (auto* p = qobject_cast<ctl::ProgressWidget*>(widget())) return p->pos;
    if (auto* s = qobject_cast<ctl::ScrollBarWidget*>(widget())) return s->info.nPos;
    return QVariant();
  }
  void setCurrentValue(const QVariant&) override {}
  // The maximum is a progress bar's upper bound, or the scroll bar's MaxPos.
  QVariant maximumValue() const override {
    if (auto* p = qobject_cast<ctl::ProgressWidget*>(widget())) return p->high;
    if (auto* s = qobject_cast<ctl::ScrollBarWidget*>(widget())) return s->MaxPos();
    return QVariant();
  }
  // The minimum is a progress bar's lower bound, or the scroll bar's nMin.
  QVariant minimumValue() const override {
    if (auto* p = qobject_cast<ctl::ProgressWidget*>(widget())) return p->low;
    if (auto* s = qobject_cast<ctl::ScrollBarWidget*>(widget())) return s->info.nMin;
    return QVariant();
  }
  QVariant minimumStepSize() const override { return 1; }

  // ---- text (edits): what a screen reader reads and moves through; a password reads as empty ----
  ctl::EditCore* Edit() const { return kind() == ControlKind::Edit ? ctl::EditCoreOf(widget()) : nullptr; }
  // Read from the window style at each call, so a style change takes effect at once.
  bool Password() const {
    CWnd* wnd = WindowOfWidget(widget());
    return wnd != nullptr && (wnd->GetStyle() & ES_PASSWORD) != 0;
  }
  // A password edit, or a widget without an edit core, shows the reader no text at all. For such
  // widgets characterCount is 0, and every offset clamps to 0.
  QString Content() const {
    ctl::EditCore* e = Edit();
    return e == nullptr || Password() ? QString() : e->QtText();
  }
  // Keeps offsets within the visible text: with "abc", 7 becomes 3 and -2 becomes 0.
  int Clamp(int offset) const { return std::clamp(offset, 0, characterCount()); }
  // Only selection 0 exists. The ends are put in order, so a selection made backwards still
  // reports start ≤ end.
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    ctl::EditCore* e = Edit();
    if (e == nullptr || selectionIndex != 0) return;
    int s = 0, en = 0;
    e->QtSel(s, en);
    *startOffset = std::min(s, en);
    *endOffset = std::max(s, en);
  }
  // An empty selection, where start equals end, counts as none.
  int selectionCount() const override {
    int s = 0, e = 0;
    selection(0, &s, &e);
    return s != e ? 1 : 0;
  }
  // Adding a selection replaces the one selection there is.
  void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
  // Collapses the selection to the cursor.
  void removeSelection(int) override { setCursorPosition(cursorPosition()); }
  void setSelection(int, int startOffset, int endOffset) override {
    if (ctl::EditCore* e = Edit()) e->SetQtSel(Clamp(startOffset), Clamp(endOffset), true);
  }
  // The cursor is read from a line edit or a plain text edit, and is 0 for any other widget.
  int cursorPosition() const override {
    if (auto* l = qobject_cast<QLineEdit*>(widget())) return l->cursorPosition();
    if (auto* t = qobject_cast<QPlainTextEdit*>(widget())) return t->textCursor().position();
    return 0;
  }
  void setCursorPosition(int position) override { setSelection(0, position, position); }
  // A negative end means the end of the text, and an end before the start is raised to the start.
  // So "hello" with (1, -1) gives "ello", and with (3, 1) gives "".
  QString text(int startOffset, int endOffset) const override {
    const QString all = Content();
    const int s = std::clamp(startOffset, 0, static_cast<int>(all.size()));
    const int e = endOffset < 0 ? static_cast<int>(all.size()) : std::clamp(endOffset, s, static_cast<int>(all.size()));
    return all.mid(s, e - s);
  }
  // Counts the reader-visible text, so a password edit has 0 characters.
  int characterCount() const override { return static_cast<int>(Content().size()); }
  // No character geometry or hit testing is offered.
  QRect characterRect(int) const override { return QRect(); }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  // Scrolling to a range is done by selecting it.
  void scrollToSubstring(int startIndex, int endIndex) override { setSelection(0, startIndex, endIndex); }
  // No text attributes exist, so the range they cover is reported as empty, at the offset itself.
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = offset;
    return QString();
  }
  // Changes made through the reader go the way typing does: filters, limit and notifications.
  void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, QString()); }
  void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
  // Selects the clamped range and inserts the text in its place, so deletion passes an empty
  // string and insertion an empty range. Read-only edits, password edits and widgets without an
  // edit core are left unchanged.
  void replaceText(int startOffset, int endOffset, const QString& text) override {
    ctl::EditCore* e = Edit();
    if (e == nullptr || e->IsReadOnly() || Password()) return;
    e->SetQtSel(Clamp(startOffset), Clamp(endOffset), false);
    e->InsertUserText(text, false);
  }

 private:
  // Maps (item kind as int, row, column) to registered ids. It is mutable because Item is called
  // from const questions.
  mutable std::map<std::tuple<int, int, int>, QAccessible::Id> m_items;
};

// Cells get the header of their own column, through the same cache as child(), so both hand out
// the same header interface. Non-cells, and tables that are not ControlAccessible, get none.
QList<QAccessibleInterface*> ItemAccessible::columnHeaderCells() const {
  auto* table = dynamic_cast<ControlAccessible*>(parent());
  if (table == nullptr || m_kind != ItemKind::Cell) return {};
  return {table->Item(ItemKind::ColumnHeader, -1, m_column)};
}

// A message box: its title as name, its text as description and value.
class MessageBoxAccessible : public QAccessibleWidget {
 public:
  // The AlertMessage role is passed to the base class, so a message box announces itself as an
  // alert.
  explicit MessageBoxAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::AlertMessage) {}
  // Description and value join the main text and the informative text with a newline, so "Save?"
  // plus "Changes are lost." reads as two lines.
  QString text(QAccessible::Text t) const override {
    auto* box = qobject_cast<QMessageBox*>(widget());
    if (box == nullptr) return QAccessibleWidget::text(t);
    switch (t) {
      case QAccessible::Name: return box->windowTitle();
      case QAccessible::Description:
      case QAccessible::Value: {
        QString text = box->text();
        if (!box->informativeText().isEmpty()) text += QLatin1Char('\n') + box->informativeText();
        return text;
      }
      default: return QAccessibleWidget::text(t);
    }
  }
};

// True for the layer's own widget classes, whatever their window state.
bool IsLayerWidgetClass(const QObject* o) {
  return qobject_cast<const ctl::PushButtonWidget*>(o) != nullptr || qobject_cast<const ctl::CheckBoxWidget*>(o) != nullptr ||
         qobject_cast<const ctl::RadioButtonWidget*>(o) != nullptr || qobject_cast<const ctl::GroupBoxWidget*>(o) != nullptr ||
         qobject_cast<const ctl::StaticWidget*>(o) != nullptr || qobject_cast<const ctl::LineEditWidget*>(o) != nullptr ||
         qobject_cast<const ctl::TextEditWidget*>(o) != nullptr || qobject_cast<const ctl::ComboWidget*>(o) != nullptr ||
         qobject_cast<const ctl::ListBoxWidget*>(o) != nullptr || qobject_cast<const ctl::ProgressWidget*>(o) != nullptr ||
         qobject_cast<const ctl::ScrollBarWidget*>(o) != nullptr || qobject_cast<const ctl::IpAddressWidget*>(o) != nullptr;
}

// Every object is offered here, the web engine's internal ones too, whose type information the
// undefined-behaviour checker cannot follow.
__attribute__((no_sanitize("vptr"))) QAccessibleInterface* Factory(const QString& className, QObject* object) {
  // Only widgets get an interface from this factory; any other object is left to Qt.
  if (object == nullptr || !object->isWidgetType()) return nullptr;
  // Decide once per object, on its most derived class, before Qt's own interfaces are tried.
  if (className != QLatin1String(object->metaObject()->className())) return nullptr;
  auto* w = static_cast<QWidget*>(object);
  if (qobject_cast<QMessageBox*>(w) != nullptr) return new MessageBoxAccessible(w);
  // A widget belongs to the layer by its class, by having a window, or by carrying a window class
  // property.
  bool ours = IsLayerWidgetClass(w) || WindowOfWidget(w) != nullptr || w->property("platformWindowClass").isValid();
  // A widget of a plain Qt class inside a window of the layer may become a self-painting control
  // once its window is made; it answers as a plain widget until then.
  if (!ours && (className == QLatin1String("QWidget") || className == QLatin1String("QAbstractScrollArea"))) {
    // Such a plain widget counts only when its parent widget belongs to a window of the layer.
    ours = w->parentWidget() != nullptr && CWnd::FromWidget(w->parentWidget()) != nullptr;
  }
  // Widgets outside the layer get null, so Qt's own interfaces answer for them.
  return ours ? new ControlAccessible(w) : nullptr;
}

}  // namespace

// The label is the sibling just before wnd in its parent's child order, and only when that sibling
// is static text; a graphic static is not a label. Siblings [static "&User:", edit] give the edit
// the label "User:". No parent, no preceding sibling, a sibling without a widget, or any other
// kind gives an empty string.
CString AccessibleLabelOf(const CWnd* wnd) {
  if (wnd == nullptr) return CString();
  CWnd* parent = wnd->GetParent();
  if (parent == nullptr) return CString();
  const CWnd* previous = nullptr;
  bool found = false;
  for (CWnd* sibling : parent->GetChildren()) {
    if (sibling == wnd) {
      found = true;
      break;
    }
    previous = sibling;
  }
  if (!found || previous == nullptr || previous->GetWidget() == nullptr) return CString();
  if (KindOf(previous->GetWidget()) != ControlKind::StaticText) return CString();
  CString text = previous->GetWindowText();
  return (previous->GetStyle() & SS_NOPREFIX) ? text : StripMnemonics(text);
}

// The name is kept on the widget, and assistive clients are told it changed. An empty name is
// ignored by text(), so it brings back the name the control would have without one.
void SetAccessibleName(CWnd* wnd, const CString& name) {
  QWidget* w = wnd != nullptr ? wnd->GetWidget() : nullptr;
  if (w == nullptr) return;
  w->setProperty(kGivenName, name.q());
  QAccessibleEvent changed(w, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&changed);
}

// The factory is installed once, and only after the application object exists. A call made earlier
// leaves it uninstalled, so that a later call can still install it.
void EnsureAccessibility(QWidget* widget) {
  static bool installed = false;
  if (QCoreApplication::instance() == nullptr) return;
  if (!installed) {
    installed = true;
    QAccessible::installFactory(&Factory);
  }
  if (widget == nullptr) return;
  // An interface made for the widget before it became a window (a plain widget's) is replaced.
  QAccessibleInterface* current = QAccessible::queryAccessibleInterface(widget);
  // A control or message-box interface stays. Any other interface is deleted, so that the next
  // query goes through Factory again.
  if (current != nullptr && dynamic_cast<ControlAccessible*>(current) == nullptr &&
      dynamic_cast<MessageBoxAccessible*>(current) == nullptr) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
  }
}

}  // namespace platform
