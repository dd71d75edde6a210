// The editable list: row, column and cell records, in-place editing with Tab navigation, colours
// through custom draw, and sorting by typed comparisons.
#include "reference/control/listctrlex/listctrlex.h"

#include <algorithm>
#include <cmath>

#include "platform/controls.h"
#include "platform/crt.h"
#include "platform/gdi.h"
#include "platform/localeinfo.h"
#include "platform/trace.h"

namespace {

// Keeps one record (ItemData) behind every row's item data, plus records per column and per cell,
// each carrying an editor, colours, a read-only flag and, for columns, sort settings. The caller's
// own item data lives in the record's dwValue, and GetItemData, SetItemData, InsertItem and
// FindItem are overridden to read and write that value instead of the control's LPARAM. Editing
// starts from a double click or Tab: EditCell picks the most specific editor, lays its window over
// the cell and attaches a message hook; EndEdit, reached through WM_LISTCTRLEX_ENDEDIT or a new
// edit, finds the row again through its record before writing. Custom draw takes colours from the
// cell, then the row, then the column, and sorting goes through CompareRows with a SortContext
// that exists only while SortRows runs.
const COLORREF kUnset = static_cast<COLORREF>(-1);

// Three-way comparison by relational operators rather than by subtraction, so the result is always
// -1, 0 or 1.
int Sign(long long a, long long b) { return a < b ? -1 : (a > b ? 1 : 0); }
// Clamps a CString comparison to -1, 0 or 1 so that it can be multiplied by a sort direction.
int SignOf(int r) { return r < 0 ? -1 : (r > 0 ? 1 : 0); }

// A non-zero integer that prints back to a text as long as its own.
bool PlainInteger(const CString& text, long& value) {
  // Zero is refused because _wtol also returns 0 for text that is no number, so "0" never counts.
  // The length test rejects trailing or altered text: "12" prints back as "12" and passes;
  // "12abc", " 12", "+12" and "007" print as "12", "12", "12" and "7", all shorter, and fail.
  value = _wtol(text);
  if (value == 0) return false;
  CString printed;
  printed.Format(L"%ld", value);
  return printed.GetLength() == text.GetLength();
}

}  // namespace

// Row positions and sort texts gathered once per sort (rows keep their places until it ends).
struct CListCtrlEx::SortContext {
  // Record to row as it stood before the sort, so RowOfRecord can answer without FindItem while
  // the control is reordering.
  std::unordered_map<const ItemData*, int> rows;
  // Sort-column text for each row, indexed by the pre-sort row found through rows; empty when the
  // sort column is not valid.
  std::vector<CString> texts;
};

CListCtrlEx::ItemData::~ItemData() {
  // A record owns its cell records; deleting a record frees them.
  for (CellInfo* cell : cells) delete cell;
}

// The _EX reflections let a handler that returns FALSE pass the notification on to the parent as
// well.
BEGIN_MESSAGE_MAP(CListCtrlEx, CListCtrl)
  ON_NOTIFY_REFLECT_EX(NM_DBLCLK, &CListCtrlEx::OnDblClk)
  ON_NOTIFY_REFLECT_EX(NM_CUSTOMDRAW, &CListCtrlEx::OnCustomDraw)
  ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, &CListCtrlEx::OnColumnClick)
END_MESSAGE_MAP()

CListCtrlEx::CListCtrlEx() : m_crDefaultBack(GetSysColor(COLOR_WINDOW)), m_crDefaultText(GetSysColor(COLOR_WINDOWTEXT)) {}

CListCtrlEx::~CListCtrlEx() {
  m_msgHook.Detach();
  // m_arrRows owns the records; m_rowSet holds the same pointers only for membership tests, so it
  // is cleared, not freed.
  for (ItemData* rec : m_arrRows) delete rec;
  m_arrRows.clear();
  m_rowSet.clear();
  for (ColumnInfo* col : m_arrColumns) delete col;
  m_arrColumns.clear();
}

// ---- creation ------------------------------------------------------------------------------

BOOL CListCtrlEx::PreCreateWindow(CREATESTRUCT& cs) {
  // These extended styles are added to whatever the caller asked for, on every creation that goes
  // through CreateList.
  cs.dwExStyle |= WS_EX_DLGMODALFRAME | WS_EX_TRANSPARENT;
  return TRUE;
}

BOOL CListCtrlEx::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  // No extended style; the class is fixed by CreateEx.
  return CreateEx(0, dwStyle, rect, pParentWnd, nID);
}

BOOL CListCtrlEx::CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  // The common list-view window class, whatever class the caller would otherwise name.
  return CreateList(dwExStyle, L"SysListView32", nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CListCtrlEx::Create(const wchar_t* lpszClassName, const wchar_t* lpszWindowName, DWORD dwStyle, const RECT& rect,
                         CWnd* pParentWnd, UINT nID, void* pContext) {
  (void)pContext;
  // pContext is not used; the caller's class and window name go through as given.
  return CreateList(0, lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID);
}

BOOL CListCtrlEx::CreateList(DWORD dwExStyle, const wchar_t* lpszClassName, const wchar_t* lpszWindowName,
                             DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  CREATESTRUCT cs{};
  cs.style = static_cast<LONG>(dwStyle);
  cs.dwExStyle = dwExStyle;
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.hwndParent = pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr;
  // PreCreateWindow is called by hand so its changes apply; the window is then created from cs's
  // styles, not from the arguments.
  if (!PreCreateWindow(cs)) return FALSE;
  if (!CWnd::CreateEx(cs.dwExStyle, lpszClassName, lpszWindowName, static_cast<DWORD>(cs.style), rect, pParentWnd,
                      nID)) {
    return FALSE;
  }
  return TRUE;
}

void CListCtrlEx::PreSubclassWindow() {
  CListCtrl::PreSubclassWindow();
  // The control's current colours become the defaults that custom draw puts back for cells with no
  // colour of their own.
  m_crDefaultBack = GetTextBkColor();
  m_crDefaultText = GetTextColor();
  SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  // Report view is forced whatever type style the control had, since rows are edited and drawn by
  // column.
  ModifyStyle(LVS_TYPEMASK, LVS_REPORT);
}

// ---- records ---------------------------------------------------------------------------------

CListCtrlEx::ItemData* CListCtrlEx::RecordOf(int nRow) const {
  if (!ValidRow(nRow)) return nullptr;
  // An item data value that is not one of this list's records, such as one stored through the base
  // class, yields null without being dereferenced.
  auto* rec = reinterpret_cast<ItemData*>(CListCtrl::GetItemData(nRow));
  return m_rowSet.count(rec) != 0 ? rec : nullptr;
}

int CListCtrlEx::RowOfRecord(const ItemData* pRecord) const {
  if (pRecord == nullptr || m_rowSet.count(pRecord) == 0) return -1;
  // While a sort runs the control's order is in flux, so the snapshot answers; a record missing
  // from it gives -1.
  if (m_pSort != nullptr) {
    auto it = m_pSort->rows.find(pRecord);
    return it != m_pSort->rows.end() ? it->second : -1;
  }
  LVFINDINFO fi{};
  fi.flags = LVFI_PARAM;
  fi.lParam = reinterpret_cast<LPARAM>(pRecord);
  // The base search matches the record pointer stored as LPARAM; the overridden FindItem would
  // compare dwValue instead.
  return CListCtrl::FindItem(&fi, -1);
}

int CListCtrlEx::BindRecord(int nRow, DWORD_PTR dwValue) {
  // A failed base insert returns a negative row, which is passed through without creating a
  // record.
  if (nRow < 0) return nRow;
  auto* rec = new ItemData(dwValue);
  m_arrRows.push_back(rec);
  m_rowSet.insert(rec);
  CListCtrl::SetItemData(nRow, reinterpret_cast<DWORD_PTR>(rec));
  return nRow;
}

CListCtrlEx::ItemData* CListCtrlEx::EnsureRecord(int nRow) {
  if (!ValidRow(nRow)) return nullptr;
  if (ItemData* rec = RecordOf(nRow)) return rec;
  // Rows inserted without a record get one lazily, holding value 0.
  BindRecord(nRow, 0);
  return RecordOf(nRow);
}

void CListCtrlEx::ForgetRecord(ItemData* pRecord) {
  // erase returning 0 makes a second call for the same record, or a foreign pointer, do nothing.
  if (pRecord == nullptr || m_rowSet.erase(pRecord) == 0) return;
  m_arrRows.erase(std::remove(m_arrRows.begin(), m_arrRows.end(), pRecord), m_arrRows.end());
  if (m_pEditRecord == pRecord) {
    // The edited row is gone: the edit will write nothing.
    m_pEditRecord = nullptr;
    m_nEditRow = -1;
  }
  if (m_pActiveEditor != nullptr) {
    bool inside = m_pActiveEditor == pRecord;
    // The active editor may be the record itself or one of its cells, since each is an EditorInfo
    // (see EditCell's levels).
    for (CellInfo* cell : pRecord->cells) inside = inside || m_pActiveEditor == cell;
    // m_activeEditor is the copy EditCell took, so EndEdit still finds the callbacks after the
    // record is freed below.
    if (inside) m_pActiveEditor = &m_activeEditor;
  }
  delete pRecord;
}

CListCtrlEx::ColumnInfo* CListCtrlEx::FindColumn(int nColumn) const {
  // Linear search by the column number given to the setters; null for a column never configured.
  for (ColumnInfo* col : m_arrColumns) {
    if (col->nColumn == nColumn) return col;
  }
  return nullptr;
}

CListCtrlEx::ColumnInfo* CListCtrlEx::EnsureColumn(int nColumn) {
  // Only negative numbers are refused, so settings may be made before the column exists.
  if (nColumn < 0) return nullptr;
  if (ColumnInfo* col = FindColumn(nColumn)) return col;
  auto* col = new ColumnInfo(nColumn);
  m_arrColumns.push_back(col);
  return col;
}

CListCtrlEx::CellInfo* CListCtrlEx::FindCell(const ItemData* pRecord, int nColumn) {
  if (pRecord == nullptr) return nullptr;
  for (CellInfo* cell : pRecord->cells) {
    if (cell->nColumn == nColumn) return cell;
  }
  return nullptr;
}

CListCtrlEx::CellInfo* CListCtrlEx::EnsureCell(int nRow, int nColumn) {
  // Unlike EnsureColumn, a cell needs an existing column and row.
  if (!ValidColumn(nColumn)) return nullptr;
  ItemData* rec = EnsureRecord(nRow);
  if (rec == nullptr) return nullptr;
  if (CellInfo* cell = FindCell(rec, nColumn)) return cell;
  auto* cell = new CellInfo(nColumn);
  rec->cells.push_back(cell);
  return cell;
}

int CListCtrlEx::ColumnCount() const {
  CHeaderCtrl* header = GetHeaderCtrl();
  // Without a header the list counts as having no columns, which makes ValidColumn-style checks
  // and Tab navigation stop.
  return header != nullptr ? header->GetItemCount() : 0;
}

// ---- rows ------------------------------------------------------------------------------------

int CListCtrlEx::InsertItem(int nItem, LPCTSTR lpszItem) {
  // A null text inserts an empty row; every overload routes the base result through BindRecord.
  return BindRecord(CListCtrl::InsertItem(nItem, CString(lpszItem != nullptr ? lpszItem : L"")), 0);
}

int CListCtrlEx::InsertItem(int nItem, LPCTSTR lpszItem, int nImage) {
  return BindRecord(CListCtrl::InsertItem(nItem, CString(lpszItem != nullptr ? lpszItem : L""), nImage), 0);
}

int CListCtrlEx::InsertItem(int nItem, const CString& strItem) { return BindRecord(CListCtrl::InsertItem(nItem, strItem), 0); }

int CListCtrlEx::InsertItem(int nItem, const CString& strItem, int nImage) {
  return BindRecord(CListCtrl::InsertItem(nItem, strItem, nImage), 0);
}

int CListCtrlEx::InsertItem(const LVITEM* pItem) {
  if (pItem == nullptr) return -1;
  LVITEM item = *pItem;
  DWORD_PTR value = 0;
  if (item.mask & LVIF_PARAM) {
    value = static_cast<DWORD_PTR>(item.lParam);
    // The caller's lParam becomes the record's value and LVIF_PARAM is cleared, so the control
    // receives the record pointer from BindRecord; working on a copy leaves the caller's structure
    // unchanged.
    item.mask &= ~LVIF_PARAM;
  }
  return BindRecord(CListCtrl::InsertItem(&item), value);
}

BOOL CListCtrlEx::SetItemData(int nItem, DWORD_PTR dwData) {
  // Fails only for a row that does not exist; a missing record is created.
  ItemData* rec = EnsureRecord(nItem);
  if (rec == nullptr) return FALSE;
  rec->dwValue = dwData;
  return TRUE;
}

DWORD_PTR CListCtrlEx::GetItemData(int nItem) const {
  ItemData* rec = RecordOf(nItem);
  // A row without a record reads as 0, the same as a stored 0.
  return rec != nullptr ? rec->dwValue : 0;
}

BOOL CListCtrlEx::DeleteItem(int nItem) {
  if (!ValidRow(nItem)) return FALSE;
  // The record is forgotten while the row still exists, since RecordOf reads it through the row's
  // item data.
  ForgetRecord(RecordOf(nItem));
  return CListCtrl::DeleteItem(nItem);
}

BOOL CListCtrlEx::DeleteAllItems() {
  // Copied because ForgetRecord erases from m_arrRows while the loop walks it.
  std::vector<ItemData*> rows = m_arrRows;
  for (ItemData* rec : rows) ForgetRecord(rec);
  return CListCtrl::DeleteAllItems();
}

BOOL CListCtrlEx::DeleteAllColumns() {
  while (ColumnCount() > 0) {
    // The break stops an endless loop when the control refuses to delete a column.
    if (!DeleteColumn(0)) break;
  }
  return GetSafeHwnd() != nullptr && ColumnCount() == 0;
}

BOOL CListCtrlEx::Reset() {
  // Both steps run even when the first fails.
  BOOL rows = DeleteAllItems();
  BOOL columns = DeleteAllColumns();
  return rows && columns;
}

BOOL CListCtrlEx::SetItemTextImage(int nItem, int nSubItem, LPCTSTR lpszText, int nImage) {
  LVITEM item{};
  item.mask = LVIF_TEXT;
  item.iItem = nItem;
  item.iSubItem = nSubItem;
  std::wstring text = lpszText != nullptr ? std::wstring(lpszText) : std::wstring();
  // text outlives the calls that read pszText, so the pointer stays valid.
  item.pszText = text.data();
  if (nImage != -1) {
    item.mask |= LVIF_IMAGE;
    item.iImage = nImage;
  }
  // Subitem 0 inserts a new row at nItem rather than setting the text of an existing one.
  if (nSubItem == 0) return InsertItem(&item) >= 0;
  if (!ValidRow(nItem) || !ValidColumn(nSubItem)) return FALSE;
  return SetItem(&item);
}

int CListCtrlEx::FindItem(LVFINDINFO* pFindInfo, int nStart) const {
  if (pFindInfo == nullptr) return -1;
  if (!(pFindInfo->flags & LVFI_PARAM)) return CListCtrl::FindItem(pFindInfo, nStart);
  // Starts after nStart, so -1 searches from the first row; matches the caller's value, not the
  // record pointer.
  for (int row = std::max(0, nStart + 1); row < GetItemCount(); ++row) {
    if (GetItemData(row) == static_cast<DWORD_PTR>(pFindInfo->lParam)) return row;
  }
  return -1;
}

void CListCtrlEx::DeleteSelectedItems() {
  // Backwards, so deleting a row never shifts a row not yet visited.
  for (int row = GetItemCount() - 1; row >= 0; --row) {
    if (GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) DeleteItem(row);
  }
}

void CListCtrlEx::SelectItems(int nItem, BOOL bSelect) {
  UINT state = bSelect ? LVIS_SELECTED : 0;
  // -1 stands for every row.
  if (nItem == -1) {
    for (int row = 0; row < GetItemCount(); ++row) SetItemState(row, state, LVIS_SELECTED);
  } else if (ValidRow(nItem)) {
    SetItemState(nItem, state, LVIS_SELECTED);
  }
}

// ---- editors, colours, flags -------------------------------------------------------------------

void CListCtrlEx::SetEditor(EditorInfo& info, PFNEDITORCALLBACK pfnInit, PFNEDITORCALLBACK pfnEnd, CWnd* pEditor) {
  // Shared by all levels, since default, column, row and cell records are all EditorInfo.
  info.pfnInitEditor = pfnInit;
  info.pfnEndEditor = pfnEnd;
  info.pEditor = pEditor;
}

void CListCtrlEx::SetDefaultEditor(PFNEDITORCALLBACK pfnInitEditor, PFNEDITORCALLBACK pfnEndEditor, CWnd* pEditor) {
  SetEditor(m_defaultEditor, pfnInitEditor, pfnEndEditor, pEditor);
}

void CListCtrlEx::SetDefaultEditor(CWnd* pEditor) { SetDefaultEditor(nullptr, nullptr, pEditor); }

BOOL CListCtrlEx::SetColumnEditor(int nColumn, PFNEDITORCALLBACK pfnInitEditor, PFNEDITORCALLBACK pfnEndEditor,
                                  CWnd* pEditor) {
  ColumnInfo* col = EnsureColumn(nColumn);
  if (col == nullptr) return FALSE;
  SetEditor(*col, pfnInitEditor, pfnEndEditor, pEditor);
  return TRUE;
}

BOOL CListCtrlEx::SetColumnEditor(int nColumn, CWnd* pEditor) { return SetColumnEditor(nColumn, nullptr, nullptr, pEditor); }

BOOL CListCtrlEx::SetRowEditor(int nRow, PFNEDITORCALLBACK pfnInitEditor, PFNEDITORCALLBACK pfnEndEditor, CWnd* pEditor) {
  ItemData* rec = EnsureRecord(nRow);
  if (rec == nullptr) return FALSE;
  SetEditor(*rec, pfnInitEditor, pfnEndEditor, pEditor);
  return TRUE;
}

BOOL CListCtrlEx::SetRowEditor(int nRow, CWnd* pEditor) { return SetRowEditor(nRow, nullptr, nullptr, pEditor); }

BOOL CListCtrlEx::SetCellEditor(int nRow, int nColumn, PFNEDITORCALLBACK pfnInitEditor, PFNEDITORCALLBACK pfnEndEditor,
                                CWnd* pEditor) {
  CellInfo* cell = EnsureCell(nRow, nColumn);
  if (cell == nullptr) return FALSE;
  SetEditor(*cell, pfnInitEditor, pfnEndEditor, pEditor);
  return TRUE;
}

BOOL CListCtrlEx::SetCellEditor(int nRow, int nColumn, CWnd* pEditor) {
  return SetCellEditor(nRow, nColumn, nullptr, nullptr, pEditor);
}

BOOL CListCtrlEx::SetColumnColors(int nColumn, COLORREF clrBack, COLORREF clrText) {
  ColumnInfo* col = EnsureColumn(nColumn);
  if (col == nullptr) return FALSE;
  col->clrBack = clrBack;
  col->clrText = clrText;
  // A column spans every row, so the whole list is repainted; row and cell colours repaint one
  // row.
  Invalidate();
  return TRUE;
}

BOOL CListCtrlEx::SetRowColors(int nRow, COLORREF clrBack, COLORREF clrText) {
  ItemData* rec = EnsureRecord(nRow);
  if (rec == nullptr) return FALSE;
  rec->clrBack = clrBack;
  rec->clrText = clrText;
  RedrawItems(nRow, nRow);
  return TRUE;
}

BOOL CListCtrlEx::SetCellColors(int nRow, int nColumn, COLORREF clrBack, COLORREF clrText) {
  CellInfo* cell = EnsureCell(nRow, nColumn);
  if (cell == nullptr) return FALSE;
  cell->clrBack = clrBack;
  cell->clrText = clrText;
  RedrawItems(nRow, nRow);
  return TRUE;
}

BOOL CListCtrlEx::SetColumnReadOnly(int nColumn, BOOL bReadOnly) {
  ColumnInfo* col = EnsureColumn(nColumn);
  if (col == nullptr) return FALSE;
  col->bReadOnly = bReadOnly ? TRUE : FALSE;
  return TRUE;
}

BOOL CListCtrlEx::SetRowReadOnly(int nRow, BOOL bReadOnly) {
  ItemData* rec = EnsureRecord(nRow);
  if (rec == nullptr) return FALSE;
  rec->bReadOnly = bReadOnly ? TRUE : FALSE;
  return TRUE;
}

BOOL CListCtrlEx::SetCellReadOnly(int nRow, int nColumn, BOOL bReadOnly) {
  CellInfo* cell = EnsureCell(nRow, nColumn);
  if (cell == nullptr) return FALSE;
  cell->bReadOnly = bReadOnly ? TRUE : FALSE;
  return TRUE;
}

BOOL CListCtrlEx::IsColumnReadOnly(int nColumn) const {
  ColumnInfo* col = FindColumn(nColumn);
  // A column never configured is not read-only.
  return col != nullptr && col->bReadOnly ? TRUE : FALSE;
}

BOOL CListCtrlEx::IsRowReadOnly(int nRow) const {
  ItemData* rec = RecordOf(nRow);
  return rec != nullptr && rec->bReadOnly ? TRUE : FALSE;
}

BOOL CListCtrlEx::IsCellReadOnly(int nRow, int nColumn) const {
  // Once a cell has a record, its own flag is the answer, even FALSE against a read-only row or
  // column.
  if (CellInfo* cell = FindCell(RecordOf(nRow), nColumn)) return cell->bReadOnly ? TRUE : FALSE;
  // Without a cell record, the cell inherits read-only from its row or its column.
  return IsRowReadOnly(nRow) || IsColumnReadOnly(nColumn);
}

BOOL CListCtrlEx::SetCellValue(int nRow, int nColumn, DWORD dwValue) {
  CellInfo* cell = EnsureCell(nRow, nColumn);
  if (cell == nullptr) return FALSE;
  cell->dwValue = dwValue;
  return TRUE;
}

DWORD CListCtrlEx::GetCellValue(int nRow, int nColumn) const {
  CellInfo* cell = FindCell(RecordOf(nRow), nColumn);
  // A cell never given a value reads as 0.
  return cell != nullptr ? cell->dwValue : 0;
}

BOOL CListCtrlEx::SetColumnSort(int nColumn, DWORD dwFlags, int nCompareKind) {
  // A column must get at least one direction or the toggle flag; otherwise nothing changes.
  if ((dwFlags & (SortAscending | SortDescending | SortToggle)) == 0) return FALSE;
  ColumnInfo* col = EnsureColumn(nColumn);
  if (col == nullptr) return FALSE;
  col->dwSort = dwFlags;
  col->nCompareKind = nCompareKind;
  // Choosing a comparison kind drops any comparison function, which would otherwise take
  // precedence in CompareRows.
  col->pfnCompare = nullptr;
  return TRUE;
}

BOOL CListCtrlEx::SetColumnSort(int nColumn, DWORD dwFlags, PFNLVCOMPARE pfnCompare) {
  if ((dwFlags & (SortAscending | SortDescending | SortToggle)) == 0) return FALSE;
  ColumnInfo* col = EnsureColumn(nColumn);
  if (col == nullptr) return FALSE;
  col->dwSort = dwFlags;
  // nCompareKind is kept, so it applies again if the function is cleared by the other overload.
  col->pfnCompare = pfnCompare;
  return TRUE;
}

// ---- editing ---------------------------------------------------------------------------------

bool CListCtrlEx::CellRect(int nRow, int nColumn, CRect& rc) {
  // Vertical scrolling first, then horizontal below.
  EnsureVisible(nRow, FALSE);
  if (!GetSubItemRect(nRow, nColumn, LVIR_LABEL, rc)) return false;
  CRect client;
  GetClientRect(&client);
  if (rc.right > client.right) {
    // A cell wider than the client area is scrolled to its left edge, a narrower one just far
    // enough to show its right edge. With a 300-pixel client, a cell at 250..400 scrolls by 100 to
    // 150..300; one at 50..450 scrolls by 50 to 0..400.
    Scroll(CSize(rc.Width() > client.Width() ? rc.left - client.left : rc.right - client.right, 0));
    GetSubItemRect(nRow, nColumn, LVIR_LABEL, rc);
  }
  if (rc.left < client.left) {
    Scroll(CSize(rc.left - client.left, 0));
    GetSubItemRect(nRow, nColumn, LVIR_LABEL, rc);
  }
  // The right edge is clipped 4 pixels inside the client area: the 0..400 cell above ends at 296.
  if (rc.right > client.Width() - 4) rc.right = std::max(rc.left, static_cast<LONG>(client.Width() - 4));
  return true;
}

BOOL CListCtrlEx::EditCell(int nRow, int nColumn) {
  if (GetSafeHwnd() == nullptr) return FALSE;
  if (m_pActiveEditor != nullptr) {
    ItemData* rec = RecordOf(nRow);
    EndEdit(TRUE);
    // Ending the running edit may reorder or delete rows, so the row is found again through its
    // record.
    if (rec != nullptr) nRow = RowOfRecord(rec);
  }
  if (!ValidRow(nRow) || !ValidColumn(nColumn)) return FALSE;
  // All three are checked because IsCellReadOnly alone would let a cell's own FALSE override a
  // read-only row or column.
  if (IsColumnReadOnly(nColumn) || IsRowReadOnly(nRow) || IsCellReadOnly(nRow, nColumn)) return FALSE;
  CRect rc;
  if (!CellRect(nRow, nColumn, rc)) return FALSE;

  // Levels run from least to most specific, so the cell's editor beats the row's, which beats the
  // column's, which beats the default; a read-only level at any depth stops the edit.
  EditorInfo* editor = &m_defaultEditor;
  ColumnInfo* col = FindColumn(nColumn);
  ItemData* rec = RecordOf(nRow);
  CellInfo* cell = FindCell(rec, nColumn);
  const EditorInfo* levels[] = {col, rec, cell};
  for (const EditorInfo* level : levels) {
    if (level == nullptr) continue;
    if (level->bReadOnly) return FALSE;
    // The levels are the list's own non-const records, so removing const is sound here.
    if (level->HasEditor()) editor = const_cast<EditorInfo*>(level);
  }
  if (!editor->HasEditor() || editor->bReadOnly) return FALSE;

  // The Tab position follows the edited cell, so MoveTab steps on from it.
  m_nEditRow = m_nTabRow = nRow;
  m_nEditCol = m_nTabCol = nColumn;
  CString text = GetItemText(nRow, nColumn);
  if (editor->pfnInitEditor != nullptr) {
    // The editor pointer goes by address so the callback can supply or replace the window.
    editor->pfnInitEditor(&editor->pEditor, nRow, nColumn, text, rec != nullptr ? rec->dwValue : 0, this, TRUE);
    // The callback may have changed the list.
    if (RecordOf(nRow) != rec || !ValidColumn(nColumn)) {
      m_nEditRow = m_nEditCol = -1;
      return FALSE;
    }
  }
  CWnd* wnd = editor->pEditor;
  if (wnd == nullptr || wnd->GetSafeHwnd() == nullptr) {
    m_nEditRow = m_nEditCol = -1;
    return FALSE;
  }
  SelectItems(-1, FALSE);
  // With an init callback, the editor's text is left to it; otherwise the cell's text is copied
  // in.
  if (editor->pfnInitEditor == nullptr) wnd->SetWindowText(text);
  // Parented to the list, the editor takes CellRect's coordinates, which are in the list's client
  // area.
  if (wnd->GetParent() != this) wnd->SetParent(this);
  wnd->SetOwner(this);
  wnd->SetWindowPos(wndTop, rc.left, rc.top, rc.Width(), rc.Height(), SWP_SHOWWINDOW);
  wnd->ShowWindow(SW_SHOW);
  wnd->SetFocus();
  // m_pActiveEditor points at the live level, m_activeEditor keeps a copy for when that level is
  // freed.
  m_pActiveEditor = editor;
  m_activeEditor = *editor;
  m_pEditRecord = rec;
  m_hEditorWnd = wnd->GetSafeHwnd();
  // The hook is attached last, once the editor window is placed and focused.
  m_msgHook.Attach(m_hEditorWnd, m_hWnd, nullptr);
  return TRUE;
}

void CListCtrlEx::EndEdit(int bAccept) {
  CSingleLock lock(&m_csEdit, TRUE);
  if (!m_msgHook.Detach()) {
    // The hook let go of an editor whose window was destroyed: that edit is over, unwritten.
    if (m_pActiveEditor != nullptr && !IsWindow(m_hEditorWnd)) {
      m_pActiveEditor = nullptr;
      m_pEditRecord = nullptr;
      m_hEditorWnd = nullptr;
      m_nEditRow = m_nEditCol = -1;
    }
    return;
  }
  EditorInfo info = m_activeEditor;
  // The live level's callbacks are preferred while it exists, since the caller may have changed
  // them since EditCell.
  if (m_pActiveEditor != nullptr && m_pActiveEditor != &m_activeEditor) info = *m_pActiveEditor;
  ItemData* rec = m_pEditRecord;
  int column = m_nEditCol;
  CWnd* editor = CWnd::FromHandle(m_hEditorWnd);
  if (editor != nullptr) editor->ShowWindow(SW_HIDE);

  // After ForgetRecord the record is null and m_nEditRow is -1, so the row comes out as -1; a row
  // without a record keeps its number.
  int row = rec != nullptr ? RowOfRecord(rec) : (m_pActiveEditor != nullptr && ValidRow(m_nEditRow) ? m_nEditRow : -1);
  // A row deleted meanwhile is not written.
  bool rowAlive = row >= 0 && ValidColumn(column);
  CString text;
  DWORD_PTR value = 0;
  if (rowAlive) {
    text = GetItemText(row, column);
    value = rec != nullptr ? rec->dwValue : 0;
  } else {
    // A vanished row or column forces a refusal, which the end callback still sees.
    bAccept = FALSE;
  }
  if (info.pfnEndEditor != nullptr) {
    CWnd* edited = editor;
    // The callback's result replaces bAccept, so it can refuse, accept, or return -1 to ask for a
    // resort.
    bAccept = info.pfnEndEditor(&edited, row, column, text, value, this, bAccept);
    // A window the callback swapped in is stored back into the live level for the next edit.
    if (m_pActiveEditor != nullptr && m_pActiveEditor != &m_activeEditor) m_pActiveEditor->pEditor = edited;
  } else if (editor != nullptr) {
    // Without an end callback the editor window's text is what gets written.
    editor->GetWindowText(text);
  }
  // The callback may have changed the rows.
  if (rowAlive) {
    // Found again because the callback may have deleted or reordered rows.
    row = rec != nullptr ? RowOfRecord(rec) : (ValidRow(row) ? row : -1);
    rowAlive = row >= 0 && ValidColumn(column);
  }
  if (rowAlive && bAccept != 0) SetItemText(row, column, text);
  if (rowAlive) RedrawItems(row, row);
  m_pActiveEditor = nullptr;
  m_pEditRecord = nullptr;
  m_hEditorWnd = nullptr;
  m_nEditRow = m_nEditCol = -1;
  // -1 resorts on the edited column after the edit state is cleared; FALSE keeps the column's
  // direction.
  if (rowAlive && bAccept == -1) SortOnColumn(column, FALSE);
}

bool CListCtrlEx::FromEditor(HWND hWnd) const {
  if (m_pActiveEditor == nullptr || m_hEditorWnd == nullptr) return false;
  // Walks up from the message's window, so children of the editor, such as a combo box's edit,
  // count as the editor; reaching the list itself stops the walk.
  for (CWnd* w = CWnd::FromHandle(hWnd); w != nullptr; w = w->GetParent()) {
    if (w->m_hWnd == m_hEditorWnd) return true;
    if (w->m_hWnd == m_hWnd) return false;
  }
  return false;
}

// Moves the editor after a sort without scrolling, unlike CellRect; does nothing when the edited
// cell is gone.
void CListCtrlEx::PlaceEditor() {
  CWnd* editor = CWnd::FromHandle(m_hEditorWnd);
  if (editor == nullptr || !ValidRow(m_nEditRow) || !ValidColumn(m_nEditCol)) return;
  CRect rc;
  if (!GetSubItemRect(m_nEditRow, m_nEditCol, LVIR_LABEL, rc)) return;
  CRect client;
  GetClientRect(&client);
  if (rc.right > client.Width() - 4) rc.right = std::max(rc.left, static_cast<LONG>(client.Width() - 4));
  editor->MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
}

// Returns FALSE, and MoveTab ignores the result.
BOOL CListCtrlEx::OnTabPastLastCell() { return FALSE; }

bool CListCtrlEx::MoveTab(bool bBackward) {
  if (!bBackward && GetItemCount() == 0) OnTabPastLastCell();
  int rows = GetItemCount();
  int cols = ColumnCount();
  if (rows == 0 || cols == 0) return false;
  int row = m_nTabRow;
  int col = m_nTabCol;
  // Row-major order with wrap: with 3 columns, forward from (1,2) goes to (2,0) and backward from
  // (1,0) to (0,2).
  auto step = [&] {
    if (bBackward) {
      if (--col < 0) {
        col = cols - 1;
        --row;
      }
    } else if (++col >= cols) {
      col = 0;
      ++row;
    }
  };
  if (row < 0 || row >= rows || col < 0 || col >= cols) {
    // With no valid position, forward starts at the first cell and backward at the last.
    row = bBackward ? rows - 1 : 0;
    col = bBackward ? cols - 1 : 0;
  } else {
    step();
  }
  // The guard lets every cell be tried once, so a list whose cells are all read-only ends the loop
  // instead of spinning.
  for (int guard = 0; guard <= rows * cols && row >= 0 && row < GetItemCount(); ++guard) {
    if (EditCell(row, col)) return true;
    // Re-read because an editor callback may have removed columns.
    cols = ColumnCount();
    if (col >= cols) break;
    step();
  }
  // Past the last (or first) cell: the user leaves the list, the edit ends and the next Tab
  // starts over.
  if (m_pActiveEditor != nullptr) EndEdit(TRUE);
  m_nTabRow = m_nTabCol = -1;
  return false;
}

BOOL CListCtrlEx::PreTranslateMessage(MSG* pMsg) {
  if (pMsg != nullptr && pMsg->message == WM_KEYDOWN && m_hWnd != nullptr) {
    bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    if (pMsg->wParam == VK_TAB && !ctrl) {
      if (FromEditor(pMsg->hwnd)) {
        // Shift is recorded now, since it may be released before the posted key arrives; -1 means
        // no posted Tab is pending.
        m_nPostedTabBackward = (GetKeyState(VK_SHIFT) & 0x8000) != 0 ? 1 : 0;
        // Reposted to the list, so MoveTab runs after the editor's own message is done.
        PostMessage(WM_KEYDOWN, VK_TAB, pMsg->lParam);
        return TRUE;
      }
      if (pMsg->hwnd == m_hWnd) {
        bool backward = m_nPostedTabBackward >= 0 ? m_nPostedTabBackward == 1 : (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        m_nPostedTabBackward = -1;
        // When no further cell can be edited, the Tab goes on to the base handling as an ordinary
        // key.
        if (MoveTab(backward)) return TRUE;
        return CListCtrl::PreTranslateMessage(pMsg);
      }
    }
    // Deletes the selected rows only when m_bDeleteKey is set and the list itself, not an editor,
    // has the key.
    if (pMsg->wParam == VK_DELETE && m_bDeleteKey && pMsg->hwnd == m_hWnd) {
      DeleteSelectedItems();
      return TRUE;
    }
    // Enter and Escape in an editor belong to the edit (the hook ends it), not to the dialog
    // around the list; a drop-down that is open keeps its keys.
    if ((pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE) && pMsg->hwnd != m_hWnd) {
      CWnd* target = CWnd::FromHandle(pMsg->hwnd);
      CHeaderCtrl* header = GetHeaderCtrl();
      // Only windows inside the list count, and the header's keys are left alone.
      bool inside = target != nullptr && IsChild(target) && (header == nullptr || target != header);
      // A nonzero answer to CB_GETDROPPEDSTATE means an open combo drop-down, whose Enter or
      // Escape is not taken.
      if (inside && target->SendMessage(CB_GETDROPPEDSTATE) == 0) return TRUE;
    }
  }
  return CListCtrl::PreTranslateMessage(pMsg);
}

LRESULT CListCtrlEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LISTCTRLEX_ENDEDIT) {
    // A nonzero wParam accepts the edit, zero cancels it.
    EndEdit(wParam != 0 ? TRUE : FALSE);
    return 0;
  }
  if (message == WM_DESTROY) {
    // On destroy the edit state is dropped without EndEdit, so no end callback runs and nothing is
    // written.
    m_msgHook.Detach();
    m_pActiveEditor = nullptr;
    m_pEditRecord = nullptr;
    m_hEditorWnd = nullptr;
  }
  return CListCtrl::WindowProc(message, wParam, lParam);
}

BOOL CListCtrlEx::OnDblClk(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  auto* nm = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR);
  // Clicks outside any cell are left to the parent.
  if (nm->iItem < 0 || nm->iSubItem < 0) return FALSE;
  // TRUE when an edit started keeps the click from the parent; FALSE passes it on.
  return EditCell(nm->iItem, nm->iSubItem);
}

BOOL CListCtrlEx::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(pNMHDR);
  *pResult = CDRF_DODEFAULT;
  switch (cd->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
    case CDDS_ITEMPREPAINT:
      // The list keeps this answer only when the notification stays here.
      *pResult = CDRF_NOTIFYSUBITEMDRAW;
      return TRUE;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
      int row = static_cast<int>(cd->nmcd.dwItemSpec);
      int col = cd->iSubItem;
      const ItemData* rec = RecordOf(row);
      const CellInfo* cell = FindCell(rec, col);
      const ColumnInfo* column = FindColumn(col);
      COLORREF back = kUnset, text = kUnset;
      bool found = false;
      // One level supplies both colours: if a cell sets only its background and its row sets red
      // text, the text takes the default, not red.
      if (cell != nullptr && (cell->clrBack != kUnset || cell->clrText != kUnset)) {
        back = cell->clrBack;
        text = cell->clrText;
        found = true;
      } else if (rec != nullptr && (rec->clrBack != kUnset || rec->clrText != kUnset)) {
        back = rec->clrBack;
        text = rec->clrText;
        found = true;
      } else if (column != nullptr && (column->clrBack != kUnset || column->clrText != kUnset)) {
        back = column->clrBack;
        text = column->clrText;
        found = true;
      }
      // Colours carry over from one cell to the next unless put back.
      cd->clrTextBk = back != kUnset ? back : m_crDefaultBack;
      cd->clrText = text != kUnset ? text : m_crDefaultText;
      if (found) {
        *pResult = CDRF_NEWFONT;
        return TRUE;
      }
      // Without colours of its own the cell is drawn by default and the parent also sees the
      // notification.
      return FALSE;
    }
    default:
      return FALSE;
  }
}

void CListCtrlEx::OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  // A header click toggles the direction of columns that allow it.
  SortOnColumn(reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem, TRUE);
}

// ---- sorting ---------------------------------------------------------------------------------

int CListCtrlEx::CompareTexts(int nKind, const CString& a, const CString& b) {
  switch (nKind) {
    case CompareNone:
      return 0;
    case CompareInteger:
      // Text that is no number reads as 0 and sorts with zeros.
      return Sign(_wtol(a), _wtol(b));
    case CompareFloat: {
      double x = _wtof(a), y = _wtof(b);
      bool nx = std::isnan(x), ny = std::isnan(y);
      // A NaN sorts before every number, and two NaNs compare equal.
      if (nx || ny) return nx == ny ? 0 : (nx ? -1 : 1);
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    case CompareIntegerOrText:
    case CompareIntegerOrTextNoCase: {
      long x = 0, y = 0;
      // Numeric only when both are plain integers that differ: "9" against "10" gives -1, where
      // text would put "10" first; "0" or "12abc" falls back to text.
      if (PlainInteger(a, x) && PlainInteger(b, y) && x != y) return Sign(x, y);
      return SignOf(nKind == CompareIntegerOrText ? a.Compare(b) : a.CompareNoCase(b));
    }
    case CompareTextNoCase:
      return SignOf(a.CompareNoCase(b));
    case CompareDate: {
      long long x = 0, y = 0;
      // Dates as the user's locale writes them; a text that is no date sorts before every date.
      bool dx = ParseLocaleDateTime(LOCALE_USER_DEFAULT, a, x) != FALSE;
      bool dy = ParseLocaleDateTime(LOCALE_USER_DEFAULT, b, y) != FALSE;
      // Two non-dates compare equal; otherwise a value that parses as a date sorts after one that
      // does not.
      if (!dx || !dy) return dx == dy ? 0 : (dx ? 1 : -1);
      return Sign(x, y);
    }
    default:
      // Any other kind compares text with case.
      return SignOf(a.Compare(b));
  }
}

int CALLBACK CListCtrlEx::CompareRows(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort) {
  auto* self = reinterpret_cast<CListCtrlEx*>(lParamSort);
  const auto* a = reinterpret_cast<const ItemData*>(lParam1);
  const auto* b = reinterpret_cast<const ItemData*>(lParam2);
  bool recA = self->m_rowSet.count(a) != 0;
  bool recB = self->m_rowSet.count(b) != 0;
  const ColumnInfo* column = self->FindColumn(self->m_nSortColumn);
  int direction = 0;
  if (column != nullptr) {
    if (column->dwSort & SortAscending) direction = 1;
    else if (column->dwSort & SortDescending) direction = -1;
  }
  // A comparison function from SortWith overrides the column's own.
  PFNLVCOMPARE compare = self->m_pfnUserCompare != nullptr ? self->m_pfnUserCompare
                                                            : (column != nullptr ? column->pfnCompare : nullptr);
  if (compare != nullptr) {
    // The callback gets SortWith's parameter, or the sort column number when that is zero.
    LPARAM param = self->m_lUserCompareParam != 0 ? self->m_lUserCompareParam : self->m_nSortColumn;
    LPARAM va = recA ? static_cast<LPARAM>(a->dwValue) : lParam1;
    LPARAM vb = recB ? static_cast<LPARAM>(b->dwValue) : lParam2;
    int r = SignOf(compare(va, vb, param));
    // With a nonzero SortWith parameter or no direction, the callback's order is used as it is.
    if (self->m_lUserCompareParam != 0 || direction == 0) return r;
    return r * direction;
  }
  // Text comparison needs a configured column with a direction; otherwise all rows compare equal.
  if (direction == 0 || column == nullptr) return 0;
  // Values that are not records are taken as row numbers.
  int rowA = recA ? self->RowOfRecord(a) : static_cast<int>(lParam1);
  int rowB = recB ? self->RowOfRecord(b) : static_cast<int>(lParam2);
  if (!self->ValidRow(rowA) || !self->ValidRow(rowB)) return 0;
  CString ta, tb;
  // Snapshot texts are used when they exist, indexed by pre-sort row, since reading texts mid-sort
  // would follow the moving rows.
  if (self->m_pSort != nullptr && static_cast<size_t>(rowA) < self->m_pSort->texts.size() &&
      static_cast<size_t>(rowB) < self->m_pSort->texts.size()) {
    ta = self->m_pSort->texts[static_cast<size_t>(rowA)];
    tb = self->m_pSort->texts[static_cast<size_t>(rowB)];
  } else {
    ta = self->GetItemText(rowA, self->m_nSortColumn);
    tb = self->GetItemText(rowB, self->m_nSortColumn);
  }
  return direction * CompareTexts(column->nCompareKind, ta, tb);
}

BOOL CListCtrlEx::SortRows() {
  // The context lives on the stack, so m_pSort is cleared before it goes out of scope.
  SortContext context;
  int rows = GetItemCount();
  context.texts.reserve(static_cast<size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    if (const ItemData* rec = RecordOf(row)) context.rows[rec] = row;
    context.texts.push_back(ValidColumn(m_nSortColumn) ? GetItemText(row, m_nSortColumn) : CString());
  }
  m_pSort = &context;
  BOOL ok = SortItems(&CListCtrlEx::CompareRows, reinterpret_cast<DWORD_PTR>(this));
  m_pSort = nullptr;
  // An open editor follows its record's new row and is moved there.
  if (m_pActiveEditor != nullptr && m_pEditRecord != nullptr) {
    int row = RowOfRecord(m_pEditRecord);
    if (row >= 0) {
      m_nEditRow = m_nTabRow = row;
      PlaceEditor();
    }
  }
  return ok;
}

BOOL CListCtrlEx::SortWith(PFNLVCOMPARE pfnCompare, LPARAM dwParam) {
  if (pfnCompare == nullptr || GetSafeHwnd() == nullptr) return FALSE;
  CString trace;
  trace.Format(L"\nBefore : %d", m_nEditRow);
  OutputDebugString(trace);
  // The function and its parameter hold for this one sort only and are cleared after it.
  m_pfnUserCompare = pfnCompare;
  m_lUserCompareParam = dwParam;
  BOOL ok = SortRows();
  m_pfnUserCompare = nullptr;
  m_lUserCompareParam = 0;
  trace.Format(L"\nAfter : %d", m_nEditRow);
  OutputDebugString(trace);
  return ok;
}

void CListCtrlEx::SortOnColumn(int nColumn, BOOL bToggle) {
  ColumnInfo* column = FindColumn(nColumn);
  if (column == nullptr || (column->dwSort & (SortAscending | SortDescending | SortToggle)) == 0) return;
  // One direction at a time: with SortToggle|SortAscending a click gives descending; with neither
  // direction the first click gives ascending; with both, descending is dropped first.
  if (column->dwSort & SortToggle) {
    // One direction at a time; a column without one starts descending, so that the first
    // toggling click sorts ascending.
    if ((column->dwSort & (SortAscending | SortDescending)) == (SortAscending | SortDescending)) {
      column->dwSort &= ~SortDescending;
    }
    if ((column->dwSort & (SortAscending | SortDescending)) == 0) column->dwSort |= SortDescending;
    // Without bToggle, as after an edit, the current direction is kept.
    if (bToggle) column->dwSort ^= SortAscending | SortDescending;
  }
  CHeaderCtrl* header = GetHeaderCtrl();
  // The arrow on the previous sort column is removed before m_nSortColumn changes.
  if (header != nullptr && m_nSortColumn >= 0 && m_nSortColumn < header->GetItemCount()) {
    HDITEM item{};
    item.mask = HDI_FORMAT;
    if (header->GetItem(m_nSortColumn, &item)) {
      item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
      header->SetItem(m_nSortColumn, &item);
    }
  }
  m_nSortColumn = nColumn;
  SortRows();
  if (header != nullptr && nColumn < header->GetItemCount()) {
    HDITEM item{};
    item.mask = HDI_FORMAT;
    if (header->GetItem(nColumn, &item)) {
      item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
      // Ascending shows the up arrow; any other setting shows the down arrow.
      item.fmt |= (column->dwSort & SortAscending) ? HDF_SORTUP : HDF_SORTDOWN;
      header->SetItem(nColumn, &item);
    }
  }
}
