// CWnd: creation, identity, message dispatch through message maps, placement and state.
#include "platform/wnd.h"
#include "platform/gdi.h"
#include "platform/startupwarm.h"
#include "platform/taborder.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScrollBar>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <QScreen>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/listctrl_internal.h"
#include "platform/modal.h"
#include "platform/wndinternal.h"
#include "platform/accessibility.h"

namespace platform {

const int kBaseUnitX = 6;
const int kBaseUnitY = 13;
// Multiplies before dividing, so the fraction is lost only once, at the end. For example, 10
// dialog units give 10 * 6 / 4 = 15 pixels, and 3 give 18 / 4 = 4, because integer division
// truncates.
int DialogUnitsToPixelsX(int du) { return (du * kBaseUnitX) / 4; }
// Vertical units work the same way with their own factors. For example, 8 dialog units give 104 /
// 8 = 13 pixels, and 5 give 65 / 8 = 8.
int DialogUnitsToPixelsY(int du) { return (du * kBaseUnitY) / 8; }

// A window without a sizing border (WS_THICKFRAME) keeps its size: a window manager reads the size
// hints (minimum = maximum) and offers no resizing; the program's own MoveWindow still sizes it.
static void KeepFrameSize(QWidget* window, DWORD style, QSize size = QSize()) {
  // A default-constructed QSize is invalid, so callers that pass no size fix the window at its
  // current size. MoveWindow passes the size it is about to apply, so the fixed size never holds
  // the old one back.
  if (!size.isValid()) size = window->size();
  if (style & WS_THICKFRAME) {
    // Clearing both limits undoes an earlier setFixedSize, so a window that gains WS_THICKFRAME
    // through ModifyStyle becomes resizable again.
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else {
    window->setFixedSize(size);
  }
}

// ---- handle table -------------------------------------------------------------------------
namespace {
// Only the handle table is guarded by this mutex; the widget table and the class table below take
// no lock.
std::mutex g_wndHandleMutex;
std::unordered_map<HWND, CWnd*>& HandleTable() {
  // The table is allocated once and never deleted, so it can still be used by code that runs while
  // statics are being destroyed.
  static auto* table = new std::unordered_map<HWND, CWnd*>();
  return *table;
}
// Handles are counter values, not addresses. They step by 4 and only grow, so a released handle is
// not handed out again and a lookup of it fails from then on. The atomic keeps allocation outside
// the mutex.
std::atomic<uintptr_t> g_nextWndHandle{0x10000};

QHash<const QWidget*, CWnd*>& WidgetTable() {
  static auto* table = new QHash<const QWidget*, CWnd*>();
  return *table;
}

std::vector<WindowClassInfo>& ClassTable() {
  static auto* table = new std::vector<WindowClassInfo>();
  return *table;
}

// Each thread has its own record of the message it is dispatching. SwapCurrentMessageState returns
// the previous record so a nested dispatch can put it back afterwards.
thread_local CurrentMessage* t_current = nullptr;
}  // namespace

HWND AllocateHandle(CWnd* wnd) {
  // fetch_add alone makes the value unique; the lock below covers only the map insert.
  HWND h = reinterpret_cast<HWND>(g_nextWndHandle.fetch_add(4));
  std::lock_guard<std::mutex> lock(g_wndHandleMutex);
  HandleTable()[h] = wnd;
  return h;
}

void ReleaseHandleOf(HWND hWnd) {
  std::lock_guard<std::mutex> lock(g_wndHandleMutex);
  HandleTable().erase(hWnd);
}

// A null handle returns null without taking the lock. A handle that was released returns null too,
// which DestroyWindow relies on to tell whether a window is still alive.
CWnd* LookupHandle(HWND hWnd) {
  if (hWnd == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(g_wndHandleMutex);
  auto it = HandleTable().find(hWnd);
  return it == HandleTable().end() ? nullptr : it->second;
}

// Points an existing handle at another object. SubclassWindow and UnsubclassWindow use it so the
// handle value stays the same while the object behind it changes.
void RebindHandle(HWND hWnd, CWnd* wnd) {
  std::lock_guard<std::mutex> lock(g_wndHandleMutex);
  HandleTable()[hWnd] = wnd;
}

// insert replaces any earlier entry for the same widget, so remapping a widget moves it to the new
// object.
void MapWidget(const QWidget* widget, CWnd* wnd) { WidgetTable().insert(widget, wnd); }
void UnmapWidget(const QWidget* widget) { WidgetTable().remove(widget); }
CWnd* WindowOfWidget(const QWidget* widget) { return WidgetTable().value(widget, nullptr); }

bool OnGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application object, every thread counts as the GUI thread.
  return app == nullptr || QThread::currentThread() == app->thread();
}

CurrentMessage* GetCurrentMessageState() { return t_current; }
CurrentMessage* SwapCurrentMessageState(CurrentMessage* state) {
  CurrentMessage* old = t_current;
  t_current = state;
  return old;
}

// Names are compared without regard to case. Registering a name that exists overwrites that entry
// in place, and only new names are appended.
void RegisterWindowClass(const WindowClassInfo& info) {
  for (auto& existing : ClassTable()) {
    if (existing.name.CompareNoCase(info.name) == 0) {
      existing = info;
      return;
    }
  }
  ClassTable().push_back(info);
}

}  // namespace platform

// Builds a class name from the four arguments in hexadecimal, so the same arguments give the same
// name and the same returned pointer. The icon takes part only in the name and is not stored in
// the class info.
const wchar_t* AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  static std::mutex mutex;
  // Each name is held through unique_ptr, so its string buffer does not move when the vector grows
  // and every returned pointer stays valid for the rest of the run.
  static std::vector<std::unique_ptr<CString>> names;
  CString name;
  name.Format(L"Afx:%x:%llx:%llx:%llx", nClassStyle, static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hCursor)),
              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hbrBackground)),
              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hIcon)));
  // Formatting the name touches only locals, so it runs before the lock; the lock covers the
  // search and the append together.
  std::lock_guard<std::mutex> lock(mutex);
  for (const auto& existing : names)
    if (*existing == name) return existing->GetString();
  platform::WindowClassInfo info;
  info.name = name;
  info.classStyle = nClassStyle;
  info.cursor = hCursor;
  info.background = hbrBackground;
  platform::RegisterWindowClass(info);
  names.push_back(std::make_unique<CString>(name));
  return names.back()->GetString();
}

HCURSOR GetWindowCursor(HWND hWnd) {
  CWnd* wnd = platform::LookupHandle(hWnd);
  QWidget* widget = wnd != nullptr ? wnd->GetWidget() : nullptr;
  if (widget == nullptr) return nullptr;
  // Returns the class cursor only while the widget still has a cursor of its own (WA_SetCursor).
  // If the cursor was unset later, the property remains but the result is null.
  const QVariant cursor = widget->property("platformClassCursor");
  return cursor.isValid() && widget->testAttribute(Qt::WA_SetCursor)
             ? reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(cursor.toULongLong()))
             : nullptr;
}

namespace platform {

const WindowClassInfo* FindWindowClass(const CString& name) {
  // Built-in classes are registered on the first lookup, so their names resolve even when no one
  // has registered anything.
  EnsureStandardClasses();
  for (const auto& info : ClassTable()) {
    if (info.name.CompareNoCase(name) == 0) return &info;
  }
  return nullptr;
}

void EnsureStandardClasses() {
  static bool done = false;
  if (done) return;
  // The flag is set before the registering calls, so a call made from inside them returns at once
  // instead of registering a second time.
  done = true;
  RegisterBasicControlClasses();
  RegisterCommonControlClasses();
}

// Walks the message maps from the most derived class to the base. Each entry list ends at an entry
// whose handler is null. Only entries for fixed messages count; entries for registered messages
// are skipped.
bool HasMessageEntry(const CWnd* wnd, UINT message) {
  for (const AFX_MSGMAP* map = wnd->GetMessageMap(); map != nullptr;) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e != nullptr && e->handler != nullptr; ++e) {
      if (e->nMessage == message && e->pRegistered == nullptr) return true;
    }
    const AFX_MSGMAP* base = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr;
    // A map that names itself as its base ends the walk instead of looping forever.
    if (base == map) break;
    map = base;
  }
  return false;
}

int ScrollCodeFromSliderAction(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return SB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub: return SB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd: return SB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub: return SB_PAGEUP;
    case QAbstractSlider::SliderToMinimum: return SB_TOP;
    case QAbstractSlider::SliderToMaximum: return SB_BOTTOM;
    case QAbstractSlider::SliderMove: return SB_THUMBTRACK;
    // Actions with no scroll code, such as SliderNoAction, give -1, and the scroll bar handlers
    // drop them.
    default: return -1;
  }
}

void PublishControlId(QWidget* widget, UINT nID) {
  // Automation tools and tests find a control by its id whatever the language. A screen reader reads
  // the description aloud: a number there would only be noise, so the id stays in the object name.
  widget->setObjectName(QString("id=%1").arg(nID));
  EnsureAccessibility(widget);
}

// Builds WM_COMMAND the Windows way, with the control id in the low word and the notification code
// in the high word, and the control's handle in lParam. A control without a handle or without a
// parent gets 0 and nothing is sent.
LRESULT NotifyCommand(CWnd* control, UINT code) {
  if (control == nullptr || control->m_hWnd == nullptr) return 0;
  CWnd* parent = control->GetParent();
  if (parent == nullptr) return 0;
  // A handler may destroy the control (or its page) while the control's signal is still running.
  WidgetBusyScope busy(control->GetWidget());
  return parent->SendMessage(WM_COMMAND, MAKEWPARAM(control->GetDlgCtrlID(), code),
                             reinterpret_cast<LPARAM>(control->m_hWnd));
}

LRESULT NotifyParent(CWnd* control, NMHDR* header) {
  if (control == nullptr || control->m_hWnd == nullptr || header == nullptr) return 0;
  // The sender's handle and id are written into the header before the parent check, so the header
  // is filled in even when nothing is sent.
  header->hwndFrom = control->m_hWnd;
  header->idFrom = static_cast<UINT_PTR>(control->GetDlgCtrlID());
  CWnd* parent = control->GetParent();
  if (parent == nullptr) return 0;
  WidgetBusyScope busy(control->GetWidget());
  return parent->SendMessage(WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

}  // namespace platform

using platform::CurrentMessage;

// ---- CCmdTarget ---------------------------------------------------------------------------

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // A single terminating entry with a null handler, and a null base-map function, so every walk
  // ends at this map with no match.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

void CCmdTarget::BeginWaitCursor() { SetCursor(LoadCursor(nullptr, IDC_WAIT)); }
// Ending the wait sets a null cursor, and restoring just sets the wait cursor again; no count of
// nested waits is kept.
void CCmdTarget::EndWaitCursor() { SetCursor(nullptr); }
void CCmdTarget::RestoreWaitCursor() { BeginWaitCursor(); }

// ---- CWnd ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

struct CWnd::ScrollState {
  // The bars are created lazily by ShowScrollBar and are children of the window's widget, so they
  // go when the widget goes.
  QScrollBar* bar[2] = {nullptr, nullptr};  // SB_HORZ, SB_VERT
  // The members are cbSize, fMask, nMin, nMax, nPage, nPos and nTrackPos, so each bar starts with
  // range 0 to 100, page 0 and position 0.
  SCROLLINFO info[2] = {{sizeof(SCROLLINFO), 0, 0, 100, 0, 0, 0}, {sizeof(SCROLLINFO), 0, 0, 100, 0, 0, 0}};
  // Holds the requested visibility apart from whether a bar exists: once created, a bar is only
  // hidden, never deleted here.
  bool shown[2] = {false, false};
};

CWnd::CWnd() = default;

CWnd::~CWnd() {
  // An object destroyed while it still holds a window destroys that window first. SubclassWindow
  // and UnsubclassWindow clear m_hWnd on the object they leave, so its destructor leaves the
  // window alone.
  if (m_hWnd != nullptr) DestroyWindow();
  delete m_pScroll;
}

CWnd* CWnd::FromHandle(HWND hWnd) { return platform::LookupHandle(hWnd); }

CWnd* CWnd::FromWidget(const QWidget* widget) {
  // Climbs from the widget to the nearest ancestor that has a window object. A plain widget inside
  // a control, such as a viewport, therefore resolves to the control.
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (CWnd* wnd = platform::WindowOfWidget(w)) return wnd;
    // A window of its own that is none of the program's (a message box, a file dialog) is not
    // part of the window it is shown over; a control's pop-up (its list of choices) is the
    // control's.
    if (w->isWindow() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip) return nullptr;
  }
  return nullptr;
}

// Children are parented to this widget in CreateEx and SetParent. GetChildren, GetClientRect and
// ScrollWindow work on it as well.
QWidget* CWnd::ClientWidget() const { return m_pWidget; }

BOOL CWnd::Create(const wchar_t* lpszClassName, const wchar_t* lpszWindowName, DWORD dwStyle,
                  const RECT& rect, CWnd* pParentWnd, UINT nID, void* pContext) {
  (void)pContext;
  // The context is dropped and lpParam is passed as null, so WM_CREATE sees null creation
  // parameters.
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, nullptr);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, const wchar_t* lpszClassName, const wchar_t* lpszWindowName,
                    DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID, void* lpParam) {
  // Creating twice, or before an application object exists, fails without side effects.
  if (m_hWnd != nullptr) return FALSE;
  if (QApplication::instance() == nullptr) return FALSE;
  // Controls measure text; a top-level window is made without it while the fonts are read.
  if (dwStyle & WS_CHILD) platform::AwaitStartupFonts();
  platform::EnsureInputFilter();
  platform::EnsureDialogFont();
  CString className = lpszClassName != nullptr ? CString(lpszClassName) : CString();
  // A null or empty class name gives a plain QWidget with no class info, and so with framework
  // scroll bars and no class cursor.
  const platform::WindowClassInfo* info = className.IsEmpty() ? nullptr : platform::FindWindowClass(className);

  QWidget* parentWidget = pParentWnd != nullptr ? pParentWnd->ClientWidget() : nullptr;
  bool child = (dwStyle & WS_CHILD) != 0;
  // An owned popup with a frame of its own (a dialog with a caption) is a window of its own, kept
  // above its owner's window; one without a frame (a page) is shown in its owner's client area.
  const bool ownWindow = !child && parentWidget != nullptr &&
                         ((dwStyle & (WS_DLGFRAME | WS_THICKFRAME)) != 0 || (dwExStyle & WS_EX_DLGMODALFRAME) != 0);
  if (ownWindow) parentWidget = parentWidget->window();
  bool ownedPopup = !child && parentWidget != nullptr && !ownWindow;
  QWidget* widget = nullptr;
  // A class factory may return null, in which case a plain QWidget is used.
  if (info != nullptr && info->createWidget) widget = info->createWidget(this, dwStyle, dwExStyle, parentWidget);
  if (widget == nullptr) widget = new QWidget(parentWidget);
  // A factory may have made the widget under another parent, so the parent is set here again.
  if (widget->parentWidget() != parentWidget) widget->setParent(parentWidget);
  if (parentWidget == nullptr) widget->setWindowFlags(widget->windowFlags() | Qt::Window);
  else if (ownWindow) widget->setWindowFlags((widget->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
  // ClassOf reads this property later to find the class's setText and getText, and WM_CONTEXTMENU
  // reads it to recognise edit fields.
  if (info != nullptr) widget->setProperty("platformWindowClass", info->name.q());
  if (info != nullptr && info->cursor != nullptr) {
    // The class cursor shows over the window (and its children that have none of their own).
    widget->setCursor(QCursor(platform::CursorShapeOf(info->cursor)));
    widget->setProperty("platformClassCursor",
                        QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<uintptr_t>(info->cursor))));
  }

  // Only windows that are not children get an owner. AttachWidget's parent argument is passed but
  // ignored.
  CWnd* owner = child ? nullptr : pParentWnd;
  AttachWidget(widget, dwStyle, dwExStyle, nID, child ? pParentWnd : nullptr, owner);
  if (lpszWindowName != nullptr) SetWindowText(CString(lpszWindowName));

  CRect r(rect);
  // An owned popup's rectangle is given in screen coordinates but the widget lives inside the
  // owner, so it is converted. With the owner's client area at (100, 50) on screen, a left and top
  // of (120, 70) put the widget at (20, 20).
  if (ownedPopup && pParentWnd != nullptr) pParentWnd->ScreenToClient(&r);
  // Negative sizes, where right lies left of left, are clamped to 0.
  widget->setGeometry(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
  if (widget->isWindow()) platform::KeepFrameSize(widget, dwStyle);
  if (dwStyle & WS_DISABLED) widget->setEnabled(false);
  // A window of its own is enabled whatever its owner is (the toolkit would make it disabled under
  // a disabled one).
  else if (ownWindow) widget->setEnabled(true);
  // Raising puts the popup above the owner's existing children.
  if (ownedPopup) widget->raise();
  // A control made inside a page that keeps its place in the Tab order joins the page's stops.
  if (child) platform::FollowTabPlace(widget);
  // As for a window taken over: the class's own set-up runs on the made window, before it is told
  // of its creation.
  PreSubclassWindow();

  // The fields run lpCreateParams, hInstance, hMenu, hwndParent, cy, cx, y, x, style, name, class
  // and extended style. Name and class stay null here, and x and y are the converted coordinates
  // for an owned popup.
  CREATESTRUCT cs{lpParam, nullptr, pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr,
                  r.Height(), r.Width(), r.top, r.left, static_cast<LONG>(dwStyle),
                  nullptr, nullptr, dwExStyle};
  // A WM_CREATE handler that returns -1 cancels creation: the window is destroyed, sending
  // WM_DESTROY and WM_NCDESTROY, and FALSE is returned.
  if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == static_cast<LRESULT>(-1)) {
    DestroyWindow();
    return FALSE;
  }
  // Controls draw their own scroll bars; plain windows get the framework's.
  bool ownBars = info == nullptr || !info->createWidget;
  if (ownBars && (dwStyle & WS_VSCROLL)) ShowScrollBar(SB_VERT, TRUE);
  if (ownBars && (dwStyle & WS_HSCROLL)) ShowScrollBar(SB_HORZ, TRUE);
  // The widget's visibility always follows WS_VISIBLE from creation.
  if (dwStyle & WS_VISIBLE) widget->show();
  else widget->hide();  // stays hidden when its parent is shown, as without WS_VISIBLE on Windows
  return TRUE;
}

// Wires an existing widget to this object: it stores the style and ids, allocates a new handle,
// maps the widget back to this object and installs the hook that turns the widget's events into
// messages. DetachWidget undoes each step.
void CWnd::AttachWidget(QWidget* widget, DWORD style, DWORD exStyle, UINT nID, CWnd* parent, CWnd* owner) {
  (void)parent;
  m_pWidget = widget;
  m_dwStyle = style;
  m_dwExStyle = exStyle;
  m_nID = nID;
  m_pOwner = owner;
  m_hWnd = platform::AllocateHandle(this);
  platform::MapWidget(widget, this);
  m_pHook = new platform::WndHook(this, widget);
  widget->installEventFilter(m_pHook);
  widget->setMouseTracking(true);  // windows hear mouse moves without a button down
  platform::PublishControlId(widget, nID);
}

// Undoes AttachWidget and gives the widget back to the caller without deleting it.
QWidget* CWnd::DetachWidget() {
  QWidget* w = m_pWidget;
  if (w != nullptr) {
    platform::UnmapWidget(w);
    if (m_pHook != nullptr) {
      w->removeEventFilter(m_pHook);
      // The hook is deleted later rather than now, since it may be the filter that is handling the
      // current event.
      m_pHook->deleteLater();
    }
  }
  m_pHook = nullptr;
  m_pWidget = nullptr;
  if (m_hWnd != nullptr) {
    // Timers, the handle and any messages sent to the handle are released together, after which
    // the handle resolves to nothing.
    platform::TimersKillAll(m_hWnd);
    platform::ReleaseHandleOf(m_hWnd);
    platform::AbandonSentTo(m_hWnd);
  }
  m_hWnd = nullptr;
  return w;
}

// Takes over a window from the object now behind the handle. This fails if no object holds the
// handle, if that object is this one, or if this object already has a window.
BOOL CWnd::SubclassWindow(HWND hWnd) {
  CWnd* old = FromHandle(hWnd);
  if (old == nullptr || old == this || m_hWnd != nullptr) return FALSE;
  m_pWidget = old->m_pWidget;
  m_pHook = old->m_pHook;
  m_dwStyle = old->m_dwStyle;
  m_dwExStyle = old->m_dwExStyle;
  m_nID = old->m_nID;
  m_pOwner = old->m_pOwner;
  m_strText = old->m_strText;
  // The scroll state moves here. The old object gets this object's previous one, null for a fresh
  // object, and frees it in its destructor.
  std::swap(m_pScroll, old->m_pScroll);
  m_hWnd = hWnd;
  old->m_pWidget = nullptr;
  old->m_pHook = nullptr;
  // The old object is left without a handle, so deleting it does not destroy the window.
  old->m_hWnd = nullptr;
  platform::RebindHandle(hWnd, this);
  if (m_pWidget != nullptr) platform::MapWidget(m_pWidget, this);
  if (m_pHook != nullptr) m_pHook->Rebind(this);
  // A wrapper-owned object exists only to hold the window, such as the one UnsubclassWindow makes,
  // so it is deleted once the window is taken from it.
  if (old->IsWrapperOwned()) {
    delete old;
  } else if (auto* header = dynamic_cast<platform::SelfDeletingHeader*>(old)) {
    // The list's own header object: nothing else would ever free it once its handle is gone.
    header->PostNcDestroy();
  }
  // Called after rebinding, so the class's set-up sees its own handle and widget.
  PreSubclassWindow();
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  if (pParent == nullptr) return FALSE;
  // Only direct children are searched, and the first one with the id wins.
  CWnd* item = pParent->GetDlgItem(static_cast<int>(nID));
  return item != nullptr && SubclassWindow(item->m_hWnd);
}

HWND CWnd::UnsubclassWindow() {
  // The widget stays alive with a plain stand-in object so that its parent still finds it.
  if (m_hWnd == nullptr) return nullptr;
  HWND h = m_hWnd;
  // The replacement is a plain CWnd marked wrapper-owned, so a later SubclassWindow or
  // DestroyWindow deletes it instead of calling PostNcDestroy. The scroll state is not moved and
  // stays with this object.
  CWnd* standIn = new CWnd();
  standIn->SetWrapperOwned(true);
  standIn->m_pWidget = m_pWidget;
  standIn->m_pHook = m_pHook;
  standIn->m_dwStyle = m_dwStyle;
  standIn->m_dwExStyle = m_dwExStyle;
  standIn->m_nID = m_nID;
  standIn->m_pOwner = m_pOwner;
  standIn->m_strText = m_strText;
  standIn->m_hWnd = h;
  platform::RebindHandle(h, standIn);
  if (m_pWidget != nullptr) platform::MapWidget(m_pWidget, standIn);
  if (m_pHook != nullptr) m_pHook->Rebind(standIn);
  m_pWidget = nullptr;
  m_pHook = nullptr;
  m_hWnd = nullptr;
  return h;
}

// The widget returned by DetachWidget is dropped here and not deleted.
void CWnd::ReleaseHandle() { DetachWidget(); }

namespace {
// Collects the windows of a widget tree, parents before children.
void CollectWindows(QWidget* widget, std::vector<CWnd*>& out) {
  if (CWnd* w = platform::WindowOfWidget(widget)) out.push_back(w);
  for (QObject* child : widget->children()) {
    if (auto* cw = qobject_cast<QWidget*>(child)) CollectWindows(cw, out);
  }
}
}  // namespace

// Destroys this window and every window whose widget lies under it. First the modal boxes owned by
// them end. Then WM_DESTROY goes to each, parents first. Then WM_NCDESTROY goes to each, children
// first, with each detached. Finally the widget is hidden and deleted later, and the objects are
// freed.
BOOL CWnd::DestroyWindow() {
  if (m_hWnd == nullptr || m_pWidget == nullptr) return FALSE;
  QWidget* widget = m_pWidget;
  std::vector<CWnd*> collected;
  CollectWindows(widget, collected);
  // A handler of the messages below may destroy another window of the tree itself (a page ending
  // a dialog of the same owner in its WM_DESTROY): that window has gone then, its object maybe
  // freed, and is looked up by its handle before each step, never through the pointer.
  std::vector<std::pair<CWnd*, HWND>> windows;
  windows.reserve(collected.size());
  // The handles are captured now because DetachWidget clears m_hWnd.
  for (CWnd* w : collected) windows.emplace_back(w, w->m_hWnd);
  const auto alive = [](const std::pair<CWnd*, HWND>& w) {
    // A window counts as alive only while its handle still maps to the same object. Handles are
    // not reused, so a destroyed window stays dead to this test.
    return w.second != nullptr && platform::LookupHandle(w.second) == w.first;
  };
  // Owned windows living in this window's client area but owned rather than parented are part
  // of the tree already; windows owned from elsewhere lose their owner.
  // The layer's message boxes and file dialogs of these windows end as if cancelled.
  for (const auto& w : windows) {
    if (alive(w)) platform::EndModalBoxesOwnedBy(w.second);
  }
  for (const auto& w : windows) {
    if (alive(w)) w.first->SendMessage(WM_DESTROY);
  }
  std::vector<CWnd*> detached;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (!alive(*it)) continue;
    CWnd* w = it->first;
    w->SendMessage(WM_NCDESTROY);
    // Checked again because the WM_NCDESTROY handler may itself have destroyed the window.
    if (!alive(*it)) continue;
    w->DetachWidget();
    detached.push_back(w);
  }
  // Destroyed whole by a handler meanwhile (this object too may have gone with it).
  if (std::find(detached.begin(), detached.end(), this) == detached.end()) return TRUE;
  // Activation passes to the owner while the widget is still the active window, before hiding it.
  platform::PassActivationToOwner(widget);
  widget->hide();
  // Deletion is put off, so the widget tree still exists until control returns to the event loop.
  platform::DeleteWidgetWhenIdle(widget);
  std::vector<CWnd*> standIns;
  std::vector<CWnd*> members;
  // detached lists children before parents, so walking it backwards visits parents first, and this
  // object is handled last, below.
  for (auto it = detached.rbegin(); it != detached.rend(); ++it) {
    CWnd* w = *it;
    if (w == this) continue;
    (w->IsWrapperOwned() ? standIns : members).push_back(w);
  }
  for (CWnd* w : standIns) delete w;
  for (CWnd* w : members) w->PostNcDestroy();
  // PostNcDestroy comes last since it may free this object; nothing after it touches members.
  PostNcDestroy();
  return TRUE;
}

// ---- dispatch -----------------------------------------------------------------------------

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Goes through the global dispatcher by handle, so the message reaches whichever object holds
  // the handle now.
  return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessage(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* item = GetDlgItem(nID);
  return item != nullptr ? item->SendMessage(message, wParam, lParam) : 0;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) {
    CurrentMessage* cur = platform::GetCurrentMessageState();
    // The record is marked only when the unhandled message is the one this thread is dispatching
    // to this window, so its dispatcher can tell that default processing ran.
    if (cur != nullptr && cur->msg.message == message && cur->msg.hwnd == m_hWnd) cur->defaultCalled = true;
    result = DefWindowProc(message, wParam, lParam);
  }
  return result;
}

namespace {
// In control mode an entry matches the message, the notification code and an inclusive id range:
// an entry for ids 100 to 105 matches id 103. Otherwise a registered entry matches its registered
// value, and a plain entry matches its message. Derived maps are searched first, so their entries
// hide the base's.
const AFX_MSGMAP_ENTRY* FindEntry(const CWnd* wnd, UINT message, UINT code, UINT id, bool control) {
  for (const AFX_MSGMAP* map = wnd->GetMessageMap(); map != nullptr;) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e != nullptr && e->handler != nullptr; ++e) {
      if (control) {
        if (e->nMessage == message && e->nCode == code && id >= e->nID && id <= e->nLastID) return e;
      } else if (e->pRegistered != nullptr) {
        // A registered message whose value is still 0 matches nothing.
        if (*e->pRegistered != 0 && *e->pRegistered == message) return e;
      } else if (e->nMessage == message) {
        return e;
      }
    }
    const AFX_MSGMAP* base = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr;
    if (base == map) break;
    map = base;
  }
  return nullptr;
}
}  // namespace

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT dummy = 0;
  if (pResult == nullptr) pResult = &dummy;
  if (message == WM_COMMAND) {
    // A handled WM_COMMAND always reports result 1, whatever the handler returned.
    if (OnCommand(wParam, lParam)) {
      *pResult = 1;
      return TRUE;
    }
    return FALSE;
  }
  if (message == WM_NOTIFY) {
    LRESULT r = 0;
    if (OnNotify(wParam, lParam, &r)) {
      *pResult = r;
      return TRUE;
    }
    return FALSE;
  }
  const AFX_MSGMAP_ENTRY* e = FindEntry(this, message, 0, 0, false);
  if (e == nullptr) return FALSE;
  BOOL handled = TRUE;
  // A handler can clear handled to let the message fall through to DefWindowProc.
  LRESULT r = e->handler(this, message, wParam, lParam, &handled);
  if (!handled) return FALSE;
  *pResult = r;
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  UINT code = HIWORD(wParam);
  HWND hCtrl = reinterpret_cast<HWND>(lParam);
  // Commands from menus or accelerators carry no control handle in lParam and go straight to this
  // window's map.
  if (hCtrl != nullptr) {
    CWnd* child = FromHandle(hCtrl);
    // The control that sent the command gets it back first, for reflection; if it handles it, this
    // window's map is skipped. The check against this keeps a window from reflecting to itself.
    if (child != nullptr && child != this && child->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr)) return TRUE;
  }
  const AFX_MSGMAP_ENTRY* e = FindEntry(this, WM_COMMAND, code, id, true);
  if (e == nullptr) return FALSE;
  BOOL handled = TRUE;
  e->handler(this, WM_COMMAND, wParam, lParam, &handled);
  return handled;
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  (void)wParam;
  NMHDR* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (hdr == nullptr) return FALSE;
  CWnd* child = FromHandle(hdr->hwndFrom);
  // Notifications are offered to the sending control first, as with commands.
  if (child != nullptr && child != this && child->OnChildNotify(WM_NOTIFY, wParam, lParam, pResult)) return TRUE;
  const AFX_MSGMAP_ENTRY* e = FindEntry(this, WM_NOTIFY, hdr->code, static_cast<UINT>(hdr->idFrom), true);
  if (e == nullptr) return FALSE;
  BOOL handled = TRUE;
  LRESULT r = e->handler(this, WM_NOTIFY, wParam, lParam, &handled);
  if (handled && pResult != nullptr) *pResult = r;
  return handled;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Offers a message back to the control that sent it. Reflected entries use WM_REFLECT_BASE plus
// the message and are looked up with id 0, so such an entry must have an id range that includes 0.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  switch (message) {
    case WM_DRAWITEM:
      DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
      // Owner-draw reflection always claims the message after calling the virtual drawing method.
      if (pResult != nullptr) *pResult = TRUE;
      return TRUE;
    case WM_MEASUREITEM:
      MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
      if (pResult != nullptr) *pResult = TRUE;
      return TRUE;
    case WM_COMMAND: {
      const AFX_MSGMAP_ENTRY* e = FindEntry(this, WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), 0, true);
      if (e == nullptr) return FALSE;
      BOOL handled = TRUE;
      e->handler(this, WM_COMMAND, wParam, lParam, &handled);
      return handled;
    }
    case WM_NOTIFY: {
      NMHDR* hdr = reinterpret_cast<NMHDR*>(lParam);
      const AFX_MSGMAP_ENTRY* e = FindEntry(this, WM_REFLECT_BASE + WM_NOTIFY, hdr->code, 0, true);
      if (e == nullptr) return FALSE;
      BOOL handled = TRUE;
      LRESULT r = e->handler(this, WM_NOTIFY, wParam, lParam, &handled);
      if (handled && pResult != nullptr) *pResult = r;
      return handled;
    }
    case WM_CTLCOLOR: {
      const AFX_MSGMAP_ENTRY* e = FindEntry(this, WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, true);
      if (e == nullptr) return FALSE;
      // lParam points to the colour arguments. The handler gets the DC as wParam and the colour
      // kind as lParam.
      const CtlColorArgs* a = reinterpret_cast<const CtlColorArgs*>(lParam);
      BOOL handled = TRUE;
      LRESULT r = e->handler(this, message, reinterpret_cast<WPARAM>(a->pDC), a->nCtlColor, &handled);
      // A zero result, meaning no brush, counts as not handled, so the parent's own handling
      // continues.
      if (r == 0) return FALSE;
      if (pResult != nullptr) *pResult = r;
      return handled;
    }
    default:
      return FALSE;
  }
}

// Runs DefWindowProc on this object for the message this thread is dispatching, with its original
// parameters. Outside any dispatch it returns 0.
LRESULT CWnd::Default() {
  CurrentMessage* cur = platform::GetCurrentMessageState();
  if (cur == nullptr) return 0;
  cur->defaultCalled = true;
  return DefWindowProc(cur->msg.message, cur->msg.wParam, cur->msg.lParam);
}

const MSG* CWnd::GetCurrentMessage() {
  CurrentMessage* cur = platform::GetCurrentMessageState();
  return cur != nullptr ? &cur->msg : nullptr;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      // Closing destroys the window by default; a WM_CLOSE handler keeps the window by not calling
      // the default.
      DestroyWindow();
      return 0;
    case WM_NCHITTEST: {
      // The whole window is client area here (the window system draws the frame); a point off
      // the window hits nothing.
      CRect rect;
      GetWindowRect(&rect);
      // The words are read as signed so that points left of or above the primary screen stay
      // negative: a low word of 65526 becomes -10.
      const CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      return m_pWidget != nullptr && rect.PtInRect(point) ? HTCLIENT : HTNOWHERE;
    }
    case WM_CANCELMODE:
      // Modes end: the window's mouse capture goes.
      if (GetCapture() == this) ::ReleaseCapture();
      return 0;
    case WM_NCLBUTTONDOWN:
      if (wParam == HTCAPTION && m_pWidget != nullptr) {
        QWidget* top = m_pWidget->window();
        // A press on the caption asks the window system to move the top-level window.
        if (top != nullptr && top->windowHandle() != nullptr) top->windowHandle()->startSystemMove();
      }
      return 0;
    case WM_SETCURSOR: {
      CWnd* parent = GetParent();
      // A child passes the request to its parent and returns the parent's answer; a window that is
      // not a child returns FALSE.
      if (parent != nullptr && (GetStyle() & WS_CHILD)) return parent->SendMessage(WM_SETCURSOR, wParam, lParam);
      return FALSE;
    }
    case WM_CONTEXTMENU: {
      // An edit field shows its own menu (its widget's), as the system's edit control does: the
      // request goes no further.
      if (m_pWidget != nullptr &&
          m_pWidget->property("platformWindowClass").toString().compare(QStringLiteral("EDIT"), Qt::CaseInsensitive) == 0)
        return 0;
      CWnd* parent = GetParent();
      if (parent != nullptr && (GetStyle() & WS_CHILD)) return parent->SendMessage(WM_CONTEXTMENU, wParam, lParam);
      return 0;
    }
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
      // The item is found by the handle in the struct; WM_MEASUREITEM below finds it by control
      // id, since its struct carries no handle.
      CWnd* child = dis != nullptr ? FromHandle(dis->hwndItem) : nullptr;
      LRESULT r = 0;
      if (child != nullptr && child->OnChildNotify(WM_DRAWITEM, wParam, lParam, &r)) return r;
      return FALSE;
    }
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
      CWnd* child = mis != nullptr ? GetDlgItem(static_cast<int>(mis->CtlID)) : nullptr;
      LRESULT r = 0;
      if (child != nullptr && child->OnChildNotify(WM_MEASUREITEM, wParam, lParam, &r)) return r;
      return FALSE;
    }
    case WM_CTLCOLOR: {
      auto* a = reinterpret_cast<const CtlColorArgs*>(lParam);
      LRESULT r = 0;
      if (a != nullptr && a->pWnd != nullptr && a->pWnd != this &&
          a->pWnd->OnChildNotify(WM_CTLCOLOR, wParam, lParam, &r)) {
        return r;
      }
      return 0;
    }
    case WM_ERASEBKGND:
      // Claims the background as erased without painting anything.
      return TRUE;
    default:
      return 0;
  }
}

BOOL CWnd::PreTranslateMessage(MSG* pMsg) {
  (void)pMsg;
  // The base class filters no messages.
  return FALSE;
}

// ---- identity and family ------------------------------------------------------------------

int CWnd::GetDlgCtrlID() const { return static_cast<int>(m_nID); }

int CWnd::SetDlgCtrlID(int nID) {
  int old = static_cast<int>(m_nID);
  m_nID = static_cast<UINT>(nID);
  // The object name changes with the id, so automation finds the control under its new id.
  if (m_pWidget != nullptr) platform::PublishControlId(m_pWidget, m_nID);
  return old;
}

// Lists the direct child widgets of the client widget that have a window object, in the order the
// toolkit lists them. Plain widgets without one are skipped together with everything inside them,
// and owned windows are skipped as well.
std::vector<CWnd*> CWnd::GetChildren() const {
  std::vector<CWnd*> out;
  QWidget* client = ClientWidget();
  if (client == nullptr) return out;
  for (QObject* obj : client->children()) {
    auto* w = qobject_cast<QWidget*>(obj);
    if (w == nullptr || w->isWindow()) continue;  // an owned window of its own is no child
    CWnd* wnd = platform::WindowOfWidget(w);
    if (wnd != nullptr && wnd != this) out.push_back(wnd);
  }
  return out;
}

CWnd* CWnd::GetDlgItem(int nID) const {
  for (CWnd* w : GetChildren()) {
    // With duplicate ids, the first child listed wins.
    if (w->GetDlgCtrlID() == nID) return w;
  }
  return nullptr;
}

void CWnd::GetDlgItem(int nID, HWND* phWnd) const {
  CWnd* w = GetDlgItem(nID);
  if (phWnd != nullptr) *phWnd = w != nullptr ? w->m_hWnd : nullptr;
}

CWnd* CWnd::GetParent() const {
  if (m_pWidget == nullptr) return nullptr;
  // A window that is not a child reports its owner as its parent; a child reports the nearest
  // ancestor widget with a window object.
  if ((m_dwStyle & WS_CHILD) == 0) return m_pOwner;
  return FromWidget(m_pWidget->parentWidget());
}

CWnd* CWnd::SetParent(CWnd* pWndNewParent) {
  // The old parent is taken before anything changes, and a window without a widget returns null.
  CWnd* old = GetParent();
  if (m_pWidget == nullptr) return nullptr;
  QRect g = m_pWidget->geometry();
  bool visible = m_pWidget->isVisibleTo(m_pWidget->parentWidget());
  // Changing a widget's parent hides it in Qt, so visibility is noted before the change and
  // restored after it. A null parent makes the widget a top-level window.
  m_pWidget->setParent(pWndNewParent != nullptr ? pWndNewParent->ClientWidget() : nullptr);
  if ((m_dwStyle & WS_CHILD) == 0) m_pOwner = pWndNewParent;
  // The geometry numbers are kept as they are, so they now count from the new parent's origin.
  m_pWidget->setGeometry(g);
  if (visible) m_pWidget->show();
  return old;
}

// For a window that is not a child, GetParent returns m_pOwner, so a null owner gives null here
// too.
CWnd* CWnd::GetOwner() const { return m_pOwner != nullptr ? m_pOwner : GetParent(); }
void CWnd::SetOwner(CWnd* pOwnerWnd) { m_pOwner = pOwnerWnd; }

// Climbs GetParent, which for popups goes through the owner, until a window has none.
CWnd* CWnd::GetTopLevelParent() const {
  const CWnd* w = this;
  while (true) {
    CWnd* p = w->GetParent();
    if (p == nullptr) return const_cast<CWnd*>(w);
    w = p;
  }
}

namespace {
// A popup shown in its owner's client area (placed in screen coordinates all the same).
bool IsOwnedPopup(const CWnd* w, const QWidget* widget) {
  // True for a window without WS_CHILD whose widget sits inside another widget without being a
  // window of its own.
  return (w->GetStyle() & WS_CHILD) == 0 && widget->parentWidget() != nullptr && !widget->isWindow();
}
}  // namespace

BOOL CWnd::IsChild(const CWnd* pWnd) const {
  // Walks up from pWnd's widget towards this window's widget.
  if (pWnd == nullptr || pWnd->m_pWidget == nullptr || m_pWidget == nullptr) return FALSE;
  // Only the chain of child windows counts: a pop-up shown inside its owner's window is owned,
  // not a child, and neither it nor anything inside it is a child of the owner.
  for (const QWidget* w = pWnd->m_pWidget; w != nullptr; w = w->parentWidget()) {
    // The first widget is pWnd's own, so a window is never its own child.
    if (w != pWnd->m_pWidget && w == m_pWidget) return TRUE;
    const CWnd* wnd = platform::WindowOfWidget(w);
    // This test covers pWnd's widget too, so an owned popup never counts as a child.
    if (wnd != nullptr && IsOwnedPopup(wnd, w)) return FALSE;
  }
  return FALSE;
}

CWnd* CWnd::GetWindow(UINT nCmd) const {
  switch (nCmd) {
    case GW_OWNER:
      // Only the explicit owner is returned, with no fallback to the parent as GetOwner has.
      return m_pOwner;
    case GW_CHILD: {
      auto kids = GetChildren();
      return kids.empty() ? nullptr : kids.front();
    }
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
      CWnd* parent = GetParent();
      if (parent == nullptr) return nullptr;
      // Siblings come from the parent's GetChildren. A window that is not a child has its owner as
      // parent but is not among the owner's children, so GW_HWNDNEXT and GW_HWNDPREV give null for
      // it.
      auto sib = parent->GetChildren();
      if (sib.empty()) return nullptr;
      if (nCmd == GW_HWNDFIRST) return sib.front();
      if (nCmd == GW_HWNDLAST) return sib.back();
      for (size_t i = 0; i < sib.size(); ++i) {
        if (sib[i] != this) continue;
        if (nCmd == GW_HWNDNEXT) return i + 1 < sib.size() ? sib[i + 1] : nullptr;
        return i > 0 ? sib[i - 1] : nullptr;
      }
      return nullptr;
    }
    default:
      return nullptr;
  }
}

// ---- text ---------------------------------------------------------------------------------

namespace {
// Finds the class through the property CreateEx set; widgets made otherwise have no class.
const platform::WindowClassInfo* ClassOf(const QWidget* widget) {
  if (widget == nullptr) return nullptr;
  QVariant v = widget->property("platformWindowClass");
  if (!v.isValid()) return nullptr;
  return platform::FindWindowClass(CString(v.toString()));
}
}  // namespace

void CWnd::SetWindowText(const CString& text) {
  // The text is always cached, even without a widget. The class's setter wins, otherwise the title
  // of a top-level window is set, and the accessible name is set either way.
  m_strText = text;
  if (m_pWidget == nullptr) return;
  const platform::WindowClassInfo* info = ClassOf(m_pWidget);
  if (info != nullptr && info->setText) {
    info->setText(m_pWidget, text);
  } else {
    if (m_pWidget->isWindow()) m_pWidget->setWindowTitle(text.q());
    m_pWidget->update();
  }
  m_pWidget->setAccessibleName(text.q());
}

void CWnd::GetWindowText(CString& text) const { text = GetWindowText(); }

CString CWnd::GetWindowText() const {
  const platform::WindowClassInfo* info = ClassOf(m_pWidget);
  // The class's getter wins over the cache, so text the user typed into a control is what gets
  // returned.
  if (info != nullptr && info->getText) return info->getText(m_pWidget);
  return m_strText;
}

int CWnd::GetWindowTextLength() const { return GetWindowText().GetLength(); }

void CWnd::SetDlgItemText(int nID, const CString& text) {
  if (CWnd* w = GetDlgItem(nID)) w->SetWindowText(text);
}

int CWnd::GetDlgItemText(int nID, CString& text) const {
  CWnd* w = GetDlgItem(nID);
  text = w != nullptr ? w->GetWindowText() : CString();
  return text.GetLength();
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) {
  CString s;
  // With bSigned, the bits are read as int: 4294967295 is written as "-1".
  if (bSigned) s.Format(L"%d", static_cast<int>(nValue));
  else s.Format(L"%u", nValue);
  SetDlgItemText(nID, s);
}

// Trims the text and parses it as a 64-bit number. Empty or non-numeric text, or a negative value
// when unsigned, sets lpTrans to FALSE and returns 0. Bits above 32 are dropped: signed "-5" comes
// back as 4294967291, which reads as -5 when cast back to int.
UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
  CString s;
  GetDlgItemText(nID, s);
  s.Trim();
  bool ok = false;
  qlonglong v = s.q().toLongLong(&ok);
  if (ok && !bSigned && v < 0) ok = false;
  if (lpTrans != nullptr) *lpTrans = ok ? TRUE : FALSE;
  return ok ? static_cast<UINT>(v) : 0;
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) {
  if (CWnd* w = GetDlgItem(nIDButton)) w->SendMessage(0x00F1 /*BM_SETCHECK*/, nCheck, 0);
}

UINT CWnd::IsDlgButtonChecked(int nIDButton) const {
  CWnd* w = GetDlgItem(nIDButton);
  return w != nullptr ? static_cast<UINT>(w->SendMessage(0x00F0 /*BM_GETCHECK*/, 0, 0)) : 0;
}

// ---- style, state, placement --------------------------------------------------------------

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  (void)nFlags;
  DWORD old = m_dwStyle;
  // Bits in both dwRemove and dwAdd end up set, since the removal is applied first.
  m_dwStyle = (m_dwStyle & ~dwRemove) | dwAdd;
  if (m_pWidget != nullptr) {
    // Only changed bits reach the widget. Adding WS_VISIBLE shows the widget directly, without
    // ShowWindow's raising or activation.
    if ((old ^ m_dwStyle) & WS_DISABLED) m_pWidget->setEnabled((m_dwStyle & WS_DISABLED) == 0);
    if ((old ^ m_dwStyle) & WS_VISIBLE) m_pWidget->setVisible((m_dwStyle & WS_VISIBLE) != 0);
    if (((old ^ m_dwStyle) & WS_TABSTOP) && (m_dwStyle & WS_CHILD))
      platform::SetTabStop(m_pWidget, (m_dwStyle & WS_TABSTOP) != 0);
    // nFlags is ignored. The return value tells whether any bit changed.
    if (((old ^ m_dwStyle) & WS_THICKFRAME) && m_pWidget->isWindow()) platform::KeepFrameSize(m_pWidget, m_dwStyle);
    m_pWidget->update();
  }
  return old != m_dwStyle;
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  (void)nFlags;
  DWORD old = m_dwExStyle;
  m_dwExStyle = (m_dwExStyle & ~dwRemove) | dwAdd;
  // Extended styles are stored and a repaint is asked for; nothing else changes on the widget.
  if (m_pWidget != nullptr) m_pWidget->update();
  return old != m_dwExStyle;
}

namespace {
void WndFocusPassedOn(QWidget* from, QWidget* to);
}  // namespace

BOOL CWnd::ShowWindow(int nCmdShow) {
  if (m_pWidget == nullptr) return FALSE;
  // The result is the previous visibility relative to the parent, so a child with its own flag set
  // counts as visible even under a hidden parent.
  BOOL wasVisible = m_pWidget->isVisibleTo(m_pWidget->parentWidget()) ? TRUE : FALSE;
  switch (nCmdShow) {
    case SW_HIDE: {
      platform::PassActivationToOwner(m_pWidget);
      QWidget* window = m_pWidget->window();
      // Focus is checked only when the widget is inside a larger window; a top-level window being
      // hidden takes its focus with it.
      QWidget* focus = window != m_pWidget ? window->focusWidget() : nullptr;
      const bool focusInside = focus != nullptr && (focus == m_pWidget || m_pWidget->isAncestorOf(focus));
      m_pWidget->hide();
      // A page hidden with the focus that a disabled control gave it passes that focus on.
      if (focusInside) WndFocusPassedOn(focus, window->focusWidget());
      m_dwStyle &= ~WS_VISIBLE;
      break;
    }
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
      m_pWidget->showMinimized();
      m_dwStyle |= WS_VISIBLE;
      break;
    case SW_SHOWMAXIMIZED:
      m_pWidget->showMaximized();
      m_dwStyle |= WS_VISIBLE;
      break;
    case SW_RESTORE:
      m_pWidget->showNormal();
      m_dwStyle |= WS_VISIBLE;
      break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
      // The attribute is left set, so later plain shows of this widget do not activate it either.
      m_pWidget->setAttribute(Qt::WA_ShowWithoutActivating, true);
      m_pWidget->show();
      m_dwStyle |= WS_VISIBLE;
      break;
    default:
      m_pWidget->show();
      // A popup living in its owner's client area is raised above its siblings when shown.
      if ((m_dwStyle & WS_CHILD) == 0 && m_pWidget->parentWidget() != nullptr) m_pWidget->raise();
      // A window of its own shown so is the active one, with the keyboard.
      if (m_pWidget->isWindow()) m_pWidget->activateWindow();
      m_dwStyle |= WS_VISIBLE;
      break;
  }
  return wasVisible;
}

// This is false when any ancestor is hidden, unlike the check ShowWindow uses for its result.
BOOL CWnd::IsWindowVisible() const { return m_pWidget != nullptr && m_pWidget->isVisible(); }

namespace {
// Where the keyboard focus was in a control when the control was disabled, and where it went.
struct FocusLoss {
  // QPointer fields become null when their widget is deleted, so the records never point at a
  // freed widget.
  QPointer<QWidget> had;
  QPointer<QWidget> went;
  bool passedOn = false;  // it had the focus only as given to it by another control's disabling
};
// Keyed by the control that was disabled; there is one record per control.
QHash<const QWidget*, FocusLoss>& FocusLosses() {
  static auto* table = new QHash<const QWidget*, FocusLoss>();
  return *table;
}
// The focus a control's disabling gave to `from` went on to `to` without the user: it is still
// where it went, for that control.
void WndFocusPassedOn(QWidget* from, QWidget* to) {
  for (FocusLoss& earlier : FocusLosses())
    if (earlier.went == from) earlier.went = to;
}
}  // namespace

// Returns whether the widget itself was disabled before the call. WA_ForceDisabled is set only by
// disabling this widget explicitly, not by a disabled ancestor.
BOOL CWnd::EnableWindow(BOOL bEnable) {
  if (m_pWidget == nullptr) return FALSE;
  BOOL wasDisabled = m_pWidget->testAttribute(Qt::WA_ForceDisabled) ? TRUE : FALSE;
  QWidget* window = m_pWidget->window();
  QWidget* focus = window->focusWidget();
  const bool focusInside = !bEnable && focus != nullptr && (focus == m_pWidget || m_pWidget->isAncestorOf(focus));
  m_pWidget->setEnabled(bEnable != FALSE);
  if (focusInside) {
    // The toolkit moved the focus on (or cleared it); it comes back when the control is enabled
    // again, unless the user or the program has put it elsewhere meanwhile. A control that had
    // been given the focus by another's disabling passes it on by its own: the focus went on, not
    // elsewhere, for that other control too.
    QWidget* now = window->focusWidget();
    bool passedOn = false;
    // Finds out whether the focus came to this control from another control's disabling, before
    // the records are moved on.
    for (const FocusLoss& earlier : FocusLosses()) passedOn = passedOn || earlier.went == focus;
    WndFocusPassedOn(focus, now);
    // insert replaces any older record for the same control.
    FocusLosses().insert(m_pWidget, FocusLoss{focus, now, passedOn});
  } else if (bEnable) {
    // take removes the record whether or not the focus is restored.
    const FocusLoss loss = FocusLosses().take(m_pWidget);
    // Restores the focus only if it still sits where it went, and the widget that had it is
    // enabled, visible and inside this control.
    if (loss.had != nullptr && window->focusWidget() == loss.went.data() && loss.had->isEnabled() &&
        loss.had->isVisible() && (loss.had == m_pWidget || m_pWidget->isAncestorOf(loss.had))) {
      QWidget* went = loss.went.data();
      loss.had->setFocus(Qt::OtherFocusReason);
      // The focus went back without the user. Had this control held it for one disabled earlier, it is
      // again where that one's focus went; had this control its own focus, a control that held it
      // for this one in turn has no claim on it any more.
      if (went != nullptr && window->focusWidget() == loss.had.data()) {
        // Records whose focus had gone to the same widget are adjusted. If this control had the
        // focus only as passed on, their focus now sits on the widget it came back to. Otherwise
        // records that themselves held passed-on focus are dropped, and the rest are left alone.
        for (auto it = FocusLosses().begin(); it != FocusLosses().end();) {
          if (it->went != went) {
            ++it;
          } else if (loss.passedOn) {
            it->went = loss.had;
            ++it;
          } else if (it->passedOn) {
            it = FocusLosses().erase(it);
          } else {
            ++it;
          }
        }
      }
    }
  }
  if (!bEnable) {
    // The windows it owns keep their own state (the toolkit would disable them with it).
    for (QObject* obj : m_pWidget->children()) {
      auto* w = qobject_cast<QWidget*>(obj);
      CWnd* owned = w != nullptr && w->isWindow() ? platform::WindowOfWidget(w) : nullptr;
      if (owned != nullptr && (owned->GetStyle() & WS_DISABLED) == 0) w->setEnabled(true);
    }
  }
  if (bEnable) m_dwStyle &= ~WS_DISABLED;
  else m_dwStyle |= WS_DISABLED;
  // m_dwStyle follows the call, while the result reflects the widget's state before it.
  return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
  return m_pWidget != nullptr && !m_pWidget->testAttribute(Qt::WA_ForceDisabled);
}

namespace platform {
void PassActivationToOwner(QWidget* window) {
  // Acts only when the given window is the active one; otherwise activation is left where it is.
  if (window == nullptr || !window->isWindow() || QApplication::activeWindow() != window) return;
  // A window with a parent widget hands activation to that parent's top-level window, if it can
  // take it. A window without one falls back to its transient parent.
  if (QWidget* parent = window->parentWidget()) {
    QWidget* owner = parent->window();
    if (owner->isVisible() && owner->isEnabled()) owner->activateWindow();
    return;
  }
  QWindow* handle = window->windowHandle();
  QWindow* owner = handle != nullptr ? handle->transientParent() : nullptr;
  if (owner != nullptr && owner->isVisible()) owner->requestActivate();
}
}  // namespace platform

// Coordinates are screen-based for owned popups and top-level windows, and parent-client-based for
// children.
void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  if (m_pWidget == nullptr) return;
  CRect r(x, y, x + nWidth, y + nHeight);
  if (IsOwnedPopup(this, m_pWidget)) {
    if (CWnd* parent = CWnd::FromWidget(m_pWidget->parentWidget())) parent->ScreenToClient(&r);
  }
  if (m_pWidget->isWindow()) {
    // The window's rectangle is its widget's (GetWindowRect); the window system's frame lies
    // around it, so a window put where it is stays there.
    const QPoint frame = m_pWidget->geometry().topLeft() - m_pWidget->pos();
    m_pWidget->move(QPoint(r.left, r.top) - frame);
    const QSize size(std::max(0, r.Width()), std::max(0, r.Height()));
    // Without a sizing frame, the fixed size is set to the new size first, or the old fixed size
    // would block the resize.
    if ((m_dwStyle & WS_THICKFRAME) == 0) platform::KeepFrameSize(m_pWidget, m_dwStyle, size);
    m_pWidget->resize(size);
  } else {
    m_pWidget->setGeometry(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
  }
  if (bRepaint) m_pWidget->update();
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
  if (lpRect == nullptr) return;
  MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  if (m_pWidget == nullptr) return FALSE;
  CRect cur;
  // GetWindowRect gives screen coordinates. Only a plain child converts them to its parent's
  // client coordinates, matching what MoveWindow expects for each kind of window.
  GetWindowRect(&cur);
  if (!IsOwnedPopup(this, m_pWidget) && !m_pWidget->isWindow()) {
    if (CWnd* parent = GetParent()) parent->ScreenToClient(&cur);
  }
  int nx = (nFlags & SWP_NOMOVE) ? cur.left : x;
  int ny = (nFlags & SWP_NOMOVE) ? cur.top : y;
  int nw = (nFlags & SWP_NOSIZE) ? cur.Width() : cx;
  int nh = (nFlags & SWP_NOSIZE) ? cur.Height() : cy;
  // MoveWindow runs unless both SWP_NOMOVE and SWP_NOSIZE are given. Any part that is not to
  // change is taken from the current rectangle.
  if ((nFlags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) MoveWindow(nx, ny, nw, nh, !(nFlags & SWP_NOREDRAW));
  if (!(nFlags & SWP_NOZORDER)) {
    // A child's place in the Z order is its place in the Tab order as well.
    if (!m_pWidget->isWindow() && pWndInsertAfter != wndNoTopMost) {
      const bool top = pWndInsertAfter == wndTop || pWndInsertAfter == wndTopMost;
      platform::MoveInTabOrder(m_pWidget,
                               top ? platform::TabPlace::First
                                   : pWndInsertAfter == wndBottom ? platform::TabPlace::Last : platform::TabPlace::After,
                               top || pWndInsertAfter == wndBottom ? nullptr : pWndInsertAfter->GetWidget());
    }
    if (pWndInsertAfter == wndTop || pWndInsertAfter == wndTopMost) {
      m_pWidget->raise();
      if (pWndInsertAfter == wndTopMost && m_pWidget->isWindow()) {
        m_pWidget->setWindowFlag(Qt::WindowStaysOnTopHint, true);
      }
    } else if (pWndInsertAfter == wndBottom) {
      m_pWidget->lower();
    } else if (pWndInsertAfter == wndNoTopMost) {
      if (m_pWidget->isWindow()) m_pWidget->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    } else if (pWndInsertAfter != nullptr && pWndInsertAfter->GetWidget() != nullptr) {
      // Inserting after a window in the Windows Z order means lying below it, hence stackUnder.
      m_pWidget->stackUnder(pWndInsertAfter->GetWidget());
    }
  }
  if (nFlags & SWP_SHOWWINDOW) ShowWindow(SW_SHOW);
  // When both flags are given, the window ends up hidden, since hiding comes second.
  if (nFlags & SWP_HIDEWINDOW) ShowWindow(SW_HIDE);
  return TRUE;
}

void CWnd::GetWindowRect(LPRECT lpRect) const {
  if (lpRect == nullptr) return;
  if (m_pWidget == nullptr) {
    *lpRect = CRect();
    return;
  }
  // This is the widget's own rectangle in screen coordinates; any window-system frame is left out.
  QPoint tl = m_pWidget->mapToGlobal(QPoint(0, 0));
  *lpRect = CRect(tl.x(), tl.y(), tl.x() + m_pWidget->width(), tl.y() + m_pWidget->height());
}

void CWnd::GetClientRect(LPRECT lpRect) const {
  if (lpRect == nullptr) return;
  if (m_pWidget == nullptr) {
    *lpRect = CRect();
    return;
  }
  int w = m_pWidget->width();
  int h = m_pWidget->height();
  // Shown framework scroll bars are taken off the client area: a 300 by 200 widget with a 17-pixel
  // vertical bar gives 283 by 200.
  if (m_pScroll != nullptr) {
    if (m_pScroll->shown[SB_VERT] && m_pScroll->bar[SB_VERT] != nullptr) w -= m_pScroll->bar[SB_VERT]->width();
    if (m_pScroll->shown[SB_HORZ] && m_pScroll->bar[SB_HORZ] != nullptr) h -= m_pScroll->bar[SB_HORZ]->height();
  }
  *lpRect = CRect(0, 0, std::max(0, w), std::max(0, h));
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const {
  if (lpPoint == nullptr || m_pWidget == nullptr) return;
  QPoint p = m_pWidget->mapFromGlobal(QPoint(lpPoint->x, lpPoint->y));
  lpPoint->x = p.x();
  lpPoint->y = p.y();
}

// Both corners are mapped separately, which is enough since the mapping only shifts points.
void CWnd::ScreenToClient(LPRECT lpRect) const {
  if (lpRect == nullptr) return;
  POINT tl{lpRect->left, lpRect->top};
  POINT br{lpRect->right, lpRect->bottom};
  ScreenToClient(&tl);
  ScreenToClient(&br);
  *lpRect = CRect(tl.x, tl.y, br.x, br.y);
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const {
  if (lpPoint == nullptr || m_pWidget == nullptr) return;
  QPoint p = m_pWidget->mapToGlobal(QPoint(lpPoint->x, lpPoint->y));
  lpPoint->x = p.x();
  lpPoint->y = p.y();
}

void CWnd::ClientToScreen(LPRECT lpRect) const {
  if (lpRect == nullptr) return;
  POINT tl{lpRect->left, lpRect->top};
  POINT br{lpRect->right, lpRect->bottom};
  ClientToScreen(&tl);
  ClientToScreen(&br);
  *lpRect = CRect(tl.x, tl.y, br.x, br.y);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  if (m_pWidget == nullptr) return;
  // The window is centred on the alternate owner, or else on GetOwner, or else on the primary
  // screen's available area.
  CWnd* ref = pAlternateOwner != nullptr ? pAlternateOwner : GetOwner();
  CRect area;
  if (ref != nullptr && ref->GetWidget() != nullptr) {
    ref->GetWindowRect(&area);
  } else if (QScreen* s = QGuiApplication::primaryScreen()) {
    QRect g = s->availableGeometry();
    // QRect's right and bottom are inclusive, so 1 is added to make CRect's exclusive edges.
    area = CRect(g.left(), g.top(), g.right() + 1, g.bottom() + 1);
  } else {
    area = CRect(0, 0, 1920, 1080);
  }
  CRect me;
  GetWindowRect(&me);
  // For example, an area from 0 to 1920 wide and a 400-pixel window give x = 0 + (1920 - 400) / 2
  // = 760.
  int x = area.left + (area.Width() - me.Width()) / 2;
  int y = area.top + (area.Height() - me.Height()) / 2;
  SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void CWnd::BringWindowToTop() {
  if (m_pWidget == nullptr) return;
  m_pWidget->raise();
  if (m_pWidget->isWindow()) m_pWidget->activateWindow();
}

BOOL CWnd::IsIconic() const { return m_pWidget != nullptr && m_pWidget->isMinimized(); }
BOOL CWnd::IsZoomed() const { return m_pWidget != nullptr && m_pWidget->isMaximized(); }

// ---- painting -----------------------------------------------------------------------------

void CWnd::Invalidate(BOOL bErase) {
  (void)bErase;
  // bErase is ignored; an update repaints the whole widget later.
  if (m_pWidget != nullptr) m_pWidget->update();
}

void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) {
  (void)bErase;
  if (m_pWidget == nullptr) return;
  if (lpRect == nullptr) m_pWidget->update();
  else m_pWidget->update(QRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top));
}

// Does nothing: nothing is removed from a pending update.
void CWnd::ValidateRect(LPCRECT lpRect) { (void)lpRect; }

BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, void* prgnUpdate, UINT flags) {
  (void)prgnUpdate;
  if (m_pWidget == nullptr) return FALSE;
  if (flags & (RDW_INVALIDATE | RDW_ERASE | RDW_FRAME)) InvalidateRect(lpRectUpdate, TRUE);
  // The invalidating flags mark the region dirty. The immediate flags repaint the whole widget
  // synchronously, whatever region was given.
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) m_pWidget->repaint();
  return TRUE;
}

void CWnd::UpdateWindow() {
  if (m_pWidget != nullptr && m_pWidget->isVisible()) m_pWidget->repaint();
}

namespace {
QPointer<QWidget>& LockedWidget() {
  static QPointer<QWidget> locked;
  return locked;
}
}  // namespace

BOOL CWnd::LockWindowUpdate() {
  if (m_pWidget == nullptr) return FALSE;
  QPointer<QWidget>& locked = LockedWidget();
  // A single lock serves the whole program. The window that holds it can lock again and succeed.
  if (locked != nullptr && locked != m_pWidget) return FALSE;  // one window at a time, as on Windows
  locked = m_pWidget;
  m_pWidget->setUpdatesEnabled(false);
  return TRUE;
}

// Releases the lock whatever window calls, not only the one that holds it. If the locked widget
// was deleted, the QPointer is null and only the lock is cleared.
void CWnd::UnlockWindowUpdate() {
  QPointer<QWidget>& locked = LockedWidget();
  if (locked != nullptr) {
    locked->setUpdatesEnabled(true);
    // Everything is drawn now, at once. A repaint request that the window system delivered while
    // the lock held was dropped, and the window would wait for it forever: update() alone posts
    // no new one, so the window is repainted here directly.
    if (locked->isVisible()) locked->repaint();
    else locked->update();
  }
  locked = nullptr;
}

void CWnd::SetRedraw(BOOL bRedraw) {
  if (m_pWidget == nullptr) return;
  m_pWidget->setUpdatesEnabled(bRedraw != FALSE);
  // Turning redraw back on asks for a repaint straight away.
  if (bRedraw) m_pWidget->update();
}

int CWnd::MessageBox(const CString& text, const CString& caption, UINT type) {
  return platform::WndMessageBox(this, text, caption, type);
}

// ---- focus and capture --------------------------------------------------------------------

CWnd* CWnd::SetFocus() {
  // Returns the window object that had the focus before, or null if the focus was in a window
  // without one.
  CWnd* old = GetFocus();
  if (m_pWidget != nullptr) {
    if (m_pWidget->isWindow()) m_pWidget->activateWindow();
    m_pWidget->setFocus(Qt::OtherFocusReason);
  }
  return old;
}

CWnd* CWnd::GetFocus() { return FromWidget(QApplication::focusWidget()); }

namespace {
// A single capture serves the whole program. The QPointer becomes null if the capturing widget is
// deleted.
QPointer<QWidget>& CaptureWidget() {
  static QPointer<QWidget> w;
  return w;
}
}  // namespace

CWnd* CWnd::SetCapture() {
  CWnd* old = GetCapture();
  if (m_pWidget != nullptr) {
    // Any other widget's grab is released first, so only one widget holds the mouse.
    if (CaptureWidget() != nullptr && CaptureWidget() != m_pWidget) CaptureWidget()->releaseMouse();
    CaptureWidget() = m_pWidget;
    m_pWidget->grabMouse();
  }
  return old;
}

CWnd* CWnd::GetCapture() { return FromWidget(CaptureWidget().data()); }

// Releases the capture and returns the window object that held it, so the caller can tell it about
// the loss.
CWnd* platform::TakeCapture() {
  QPointer<QWidget>& captured = CaptureWidget();
  CWnd* held = CWnd::FromWidget(captured.data());
  if (captured != nullptr) captured->releaseMouse();
  captured = nullptr;
  return held;
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, void (*lpfnTimer)(HWND, UINT, UINT_PTR, DWORD)) {
  // The given id is returned; without a handle nothing is set and 0 comes back. DetachWidget kills
  // all of a window's timers.
  if (m_hWnd == nullptr) return 0;
  platform::TimerSet(m_hWnd, nIDEvent, nElapse, lpfnTimer);
  return nIDEvent;
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return platform::TimerKill(m_hWnd, nIDEvent) ? TRUE : FALSE; }

// ---- own scroll bars ----------------------------------------------------------------------

namespace {
// Bars are 17 pixels thick along the right and bottom edges, and each gives way to the other at
// the corner. In a 300 by 200 widget with both shown, the vertical bar gets (283, 0, 17, 183) and
// the horizontal one (0, 183, 283, 17).
void LayoutScrollBars(QWidget* widget, QScrollBar* horz, QScrollBar* vert, bool showH, bool showV) {
  const int thick = 17;
  int w = widget->width();
  int h = widget->height();
  if (vert != nullptr) {
    vert->setGeometry(w - thick, 0, thick, h - (showH ? thick : 0));
    vert->setVisible(showV);
    vert->raise();
  }
  if (horz != nullptr) {
    horz->setGeometry(0, h - thick, w - (showV ? thick : 0), thick);
    horz->setVisible(showH);
    horz->raise();
  }
}
}  // namespace

void CWnd::ShowScrollBar(UINT nBar, BOOL bShow) {
  if (m_pWidget == nullptr) return;
  if (m_pScroll == nullptr) m_pScroll = new ScrollState();
  for (int bar = SB_HORZ; bar <= SB_VERT; ++bar) {
    // SB_BOTH acts on both bars; SB_HORZ or SB_VERT act on one.
    if (!(nBar == SB_BOTH || static_cast<int>(nBar) == bar)) continue;
    if (m_pScroll->bar[bar] == nullptr) {
      auto* sb = new QScrollBar(bar == SB_VERT ? Qt::Vertical : Qt::Horizontal, m_pWidget);
      sb->setProperty("platformOwnScrollBar", true);
      sb->setRange(m_pScroll->info[bar].nMin, m_pScroll->info[bar].nMax);
      // The handlers capture the handle rather than this object and look it up on every signal, so
      // signals after the window is gone do nothing.
      HWND self = m_hWnd;
      UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
      int which = bar;
      QObject::connect(sb, &QAbstractSlider::actionTriggered, sb, [self, msg, sb, which](int action) {
        CWnd* wnd = CWnd::FromHandle(self);
        if (wnd == nullptr || wnd->m_pScroll == nullptr) return;
        platform::WidgetBusyScope busy(sb);
        int code = platform::ScrollCodeFromSliderAction(action);
        if (code < 0) return;
        // While dragging, the slider's position is passed; for the other actions the stored
        // position is passed, and the program's handler works out the new one.
        int pos = code == SB_THUMBTRACK ? sb->sliderPosition() : wnd->m_pScroll->info[which].nPos;
        if (code == SB_THUMBTRACK) wnd->m_pScroll->info[which].nTrackPos = pos;
        ::SendMessage(self, msg, MAKEWPARAM(code, pos), 0);
        // After the handler, the slider is set back to the stored position, undoing the slider's
        // own step unless the program moved it.
        if (code != SB_THUMBTRACK && CWnd::FromHandle(self) != nullptr && wnd->m_pScroll != nullptr) {
          sb->setSliderPosition(wnd->m_pScroll->info[which].nPos);
        }
      });
      // Releasing the thumb sends SB_THUMBPOSITION with the final slider position, then
      // SB_ENDSCROLL.
      QObject::connect(sb, &QAbstractSlider::sliderReleased, sb, [self, msg, sb, which]() {
        CWnd* wnd = CWnd::FromHandle(self);
        if (wnd == nullptr) return;
        platform::WidgetBusyScope busy(sb);
        ::SendMessage(self, msg, MAKEWPARAM(SB_THUMBPOSITION, sb->sliderPosition()), 0);
        ::SendMessage(self, msg, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
        if (CWnd::FromHandle(self) != nullptr && wnd->m_pScroll != nullptr) {
          sb->setSliderPosition(wnd->m_pScroll->info[which].nPos);
        }
      });
      m_pScroll->bar[bar] = sb;
    }
    // The style bits mirror the request, so ModifyStyle and CreateEx see the current state.
    m_pScroll->shown[bar] = bShow != FALSE;
    if (bar == SB_VERT) {
      if (bShow) m_dwStyle |= WS_VSCROLL; else m_dwStyle &= ~WS_VSCROLL;
    } else {
      if (bShow) m_dwStyle |= WS_HSCROLL; else m_dwStyle &= ~WS_HSCROLL;
    }
  }
  LayoutScrollBars(m_pWidget, m_pScroll->bar[SB_HORZ], m_pScroll->bar[SB_VERT], m_pScroll->shown[SB_HORZ],
                   m_pScroll->shown[SB_VERT]);
}

// The position is clamped on every call, whatever the mask. With range 0 to 100 and page 10, the
// last position is 100 - 9 = 91, so a position of 95 becomes 91. The stored position is returned.
BOOL CWnd::SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw) {
  (void)bRedraw;
  if (lpScrollInfo == nullptr || (nBar != SB_HORZ && nBar != SB_VERT)) return FALSE;
  if (m_pScroll == nullptr) m_pScroll = new ScrollState();
  SCROLLINFO& si = m_pScroll->info[nBar];
  if (lpScrollInfo->fMask & SIF_RANGE) {
    si.nMin = lpScrollInfo->nMin;
    si.nMax = lpScrollInfo->nMax;
  }
  if (lpScrollInfo->fMask & SIF_PAGE) si.nPage = lpScrollInfo->nPage;
  if (lpScrollInfo->fMask & SIF_POS) si.nPos = lpScrollInfo->nPos;
  int maxPos = si.nMax - std::max<int>(static_cast<int>(si.nPage) - 1, 0);
  si.nPos = std::max(si.nMin, std::min(si.nPos, std::max(si.nMin, maxPos)));
  if (QScrollBar* sb = m_pScroll->bar[nBar]) {
    // Signals are blocked so that setting the bar from code sends no scroll message.
    QSignalBlocker block(sb);
    sb->setRange(si.nMin, std::max(si.nMin, maxPos));
    sb->setPageStep(std::max<int>(1, static_cast<int>(si.nPage)));
    sb->setValue(si.nPos);
  }
  return si.nPos;
}

BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask) const {
  if (lpScrollInfo == nullptr || (nBar != SB_HORZ && nBar != SB_VERT)) return FALSE;
  // A window whose bars were never set reports the default range of 0 to 100, with page 0 and
  // position 0.
  SCROLLINFO si = m_pScroll != nullptr ? m_pScroll->info[nBar] : SCROLLINFO{sizeof(SCROLLINFO), 0, 0, 100, 0, 0, 0};
  // The mask in the struct wins; nMask is used only when that is 0.
  UINT mask = lpScrollInfo->fMask != 0 ? lpScrollInfo->fMask : nMask;
  if (mask & SIF_RANGE) {
    lpScrollInfo->nMin = si.nMin;
    lpScrollInfo->nMax = si.nMax;
  }
  if (mask & SIF_PAGE) lpScrollInfo->nPage = si.nPage;
  if (mask & SIF_POS) lpScrollInfo->nPos = si.nPos;
  if (mask & SIF_TRACKPOS) lpScrollInfo->nTrackPos = si.nTrackPos;
  return TRUE;
}

int CWnd::GetScrollPos(int nBar) const {
  if (m_pScroll == nullptr || (nBar != SB_HORZ && nBar != SB_VERT)) return 0;
  return m_pScroll->info[nBar].nPos;
}

int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw) {
  int old = GetScrollPos(nBar);
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, nPos, 0};
  SetScrollInfo(nBar, &si, bRedraw);
  return old;
}

void CWnd::SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
  SetScrollInfo(nBar, &si, bRedraw);
}

void CWnd::GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const {
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
  GetScrollInfo(nBar, &si);
  if (lpMinPos != nullptr) *lpMinPos = si.nMin;
  if (lpMaxPos != nullptr) *lpMaxPos = si.nMax;
}

int CWnd::GetScrollLimit(int nBar) const {
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(nBar, &si);
  // The same formula as SetScrollInfo's clamp: with nMax 100 and page 10 the limit is 91, and with
  // page 0 or 1 it is nMax.
  return std::max(si.nMin, si.nMax - std::max<int>(static_cast<int>(si.nPage) - 1, 0));
}

void CWnd::ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect, LPCRECT lpClipRect) {
  (void)lpClipRect;
  if (m_pWidget == nullptr) return;
  // Scrolling a part of the window scrolls what is drawn there; the children stay where they are.
  for (QObject* obj : lpRect != nullptr ? QObjectList() : m_pWidget->children()) {
    auto* w = qobject_cast<QWidget*>(obj);
    // Framework scroll bars, separate windows and owned popups keep their places.
    if (w == nullptr || w->property("platformOwnScrollBar").toBool() || w->isWindow()) continue;
    const CWnd* wnd = platform::WindowOfWidget(w);
    if (wnd != nullptr && IsOwnedPopup(wnd, w)) continue;  // owned, not a child: it stays
    w->move(w->pos() + QPoint(xAmount, yAmount));
  }
  // Nothing already drawn is shifted; the whole widget is just repainted.
  m_pWidget->update();
}
