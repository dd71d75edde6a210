// Dialog templates, CDialog / CDialogEx and the dialog data exchange.
#include "platform/dialog.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/modal.h"
#include "platform/taborder.h"
#include "platform/trace.h"
#include "platform/winapp.h"
#include "platform/wndinternal.h"

namespace platform {

// ---- templates ------------------------------------------------------------------------------

namespace {
// The mutex guards every read and write of the template map. FindDialogTemplate returns a pointer
// into the map that is read after the lock is released, so Create and DoModal copy the template
// before they use it.
std::mutex g_dialogTemplateMutex;
std::map<UINT, std::unique_ptr<DialogTemplate>>& DialogTemplates() {
  // The map is allocated once and never deleted, so it can still be reached while other statics
  // are being destroyed.
  static auto* t = new std::map<UINT, std::unique_ptr<DialogTemplate>>();
  return *t;
}
}  // namespace

void RegisterDialogTemplate(const DialogTemplate& tpl) {
  std::lock_guard<std::mutex> lock(g_dialogTemplateMutex);
  // operator[] makes an empty slot for a new id. An id registered again is assigned in place, so a
  // pointer that FindDialogTemplate returned earlier still points at the same object, which now
  // holds the new contents.
  std::unique_ptr<DialogTemplate>& slot = DialogTemplates()[tpl.id];
  if (slot) *slot = tpl;
  else slot = std::make_unique<DialogTemplate>(tpl);
}

const DialogTemplate* FindDialogTemplate(UINT id) {
  std::lock_guard<std::mutex> lock(g_dialogTemplateMutex);
  auto it = DialogTemplates().find(id);
  // An unknown id yields nullptr.
  return it == DialogTemplates().end() ? nullptr : it->second.get();
}

CRect DialogRectToPixels(int x, int y, int cx, int cy) {
  // Both corners are converted, not the width and height. For example, x=10 and cx=50 convert 10
  // and 60, so an item ending at 60 and a neighbour starting at 60 get the same pixel edge.
  return CRect(DialogUnitsToPixelsX(x), DialogUnitsToPixelsY(y), DialogUnitsToPixelsX(x + cx),
               DialogUnitsToPixelsY(y + cy));
}

}  // namespace platform

namespace {

// The registered class a window was created with ("BUTTON", "EDIT", ...), empty for others.
CString ClassNameOf(const CWnd* wnd) {
  if (wnd == nullptr || wnd->GetWidget() == nullptr) return CString();
  // The class name is read from a dynamic property of the widget. A widget without that property
  // yields an empty name.
  QVariant v = wnd->GetWidget()->property("platformWindowClass");
  return v.isValid() ? CString(v.toString()) : CString();
}

// The comparison ignores case, so "Button" matches "BUTTON".
bool IsWindowClass(const CWnd* wnd, const wchar_t* name) { return ClassNameOf(wnd).CompareNoCase(CString(name)) == 0; }

bool IsPushButton(const CWnd* wnd) {
  if (!IsWindowClass(wnd, L"BUTTON")) return false;
  // BS_TYPEMASK separates the button type from the other style bits. Owner-drawn buttons count as
  // push buttons here.
  DWORD type = wnd->GetStyle() & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
}

bool IsRadioButton(const CWnd* wnd) {
  if (!IsWindowClass(wnd, L"BUTTON")) return false;
  DWORD type = wnd->GetStyle() & BS_TYPEMASK;
  return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// Whether a window is the dialog or one of its child windows (owned popups are not).
bool WithinDialog(const CWnd* dialog, const CWnd* wnd) {
  // The walk goes up the parent chain and stops after 64 levels, answering false beyond that.
  for (int depth = 0; wnd != nullptr && depth < 64; ++depth) {
    if (wnd == dialog) return true;
    // A window without WS_CHILD is top-level or an owned popup, so the walk does not follow its
    // parent.
    if ((wnd->GetStyle() & WS_CHILD) == 0) return false;
    wnd = wnd->GetParent();
  }
  return false;
}

}  // namespace

// ---- CDialog --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
  ON_COMMAND(IDOK, &CDialog::OnOK)
  ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

// The template id also serves as the help id.
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd), m_nIDTemplate(nIDTemplate) {}

CDialog::~CDialog() {
  // A running modal loop is exited with -1 before the window is destroyed, so DoModal's exec
  // returns.
  if (m_pModalLoop != nullptr && m_pModalLoop->isRunning()) m_pModalLoop->exit(-1);
  m_pModalLoop = nullptr;
  if (m_hWnd != nullptr) DestroyWindow();
  CWinApp* app = AfxGetApp();
  // The application's main-window pointer is cleared so it never refers to this destroyed object.
  if (app != nullptr && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  const platform::DialogTemplate* tpl = platform::FindDialogTemplate(nIDTemplate);
  if (tpl == nullptr) {
    platform::TraceFormat(L"no dialog template %u", nIDTemplate);
    return FALSE;
  }
  // A help id that is already nonzero is kept; only a zero help id takes the template's id.
  m_nIDTemplate = nIDTemplate;
  if (m_nIDHelp == 0) m_nIDHelp = nIDTemplate;
  // A null argument does not clear a parent given to the constructor, but only the argument is
  // passed on to creation.
  if (pParentWnd != nullptr) m_pParentWnd = pParentWnd;
  // Creation works on a snapshot that a later RegisterDialogTemplate call for the same id cannot
  // change.
  const platform::DialogTemplate copy = *tpl;
  return CreateFromTemplate(copy, pParentWnd, false);
}

BOOL CDialog::CreateIndirect(const platform::DialogTemplate& tpl, CWnd* pParentWnd) {
  // The template is not registered, and m_nIDHelp is left as it is.
  m_nIDTemplate = tpl.id;
  if (pParentWnd != nullptr) m_pParentWnd = pParentWnd;
  const platform::DialogTemplate copy = tpl;
  return CreateFromTemplate(copy, pParentWnd, false);
}

BOOL CDialog::CreateFromTemplate(const platform::DialogTemplate& tpl, CWnd* pParentWnd, bool modal) {
  // Shared by Create and CreateIndirect (modal false) and by DoModal (modal true). It refuses a
  // dialog that already has a window and refuses to run without a QApplication, because widgets
  // need one.
  if (m_hWnd != nullptr || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return FALSE;
  if (pParentWnd != nullptr && pParentWnd->GetWidget() == nullptr) pParentWnd = nullptr;
  // The end state is reset so that a dialog object ended earlier starts again. The result stays -1
  // until EndDialog sets one.
  m_bEnded = false;
  m_nModalResult = -1;
  // WS_VISIBLE is removed so the window is created hidden. A modeless dialog is shown only at the
  // end, after WM_INITDIALOG, and only if the template asked for it.
  DWORD style = tpl.style & ~WS_VISIBLE;
  // A modal dialog is always a popup, whatever the template says.
  if (modal) style = (style & ~WS_CHILD) | WS_POPUP;
  const bool child = (style & WS_CHILD) != 0;
  if (child && pParentWnd == nullptr) {
    platform::TraceFormat(L"dialog %u: a child dialog needs a parent", tpl.id);
    return FALSE;
  }

  // Client rectangle: in the parent's client area for a child, on the screen otherwise.
  CRect rect = platform::DialogRectToPixels(tpl.x, tpl.y, tpl.cx, tpl.cy);
  // DS_CENTER centres the dialog on one of three areas: the parent's client area for a child, the
  // parent's window rectangle for a popup, or the primary screen's available area when there is no
  // parent. For example, a 400-wide dialog in a 1000-wide area starting at 0 gets left =
  // (1000-400)/2 = 300.
  if (tpl.style & DS_CENTER) {
    CRect area;
    if (pParentWnd != nullptr) {
      if (child) pParentWnd->GetClientRect(&area);
      else pParentWnd->GetWindowRect(&area);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect g = screen->availableGeometry();
      // QRect's right() and bottom() are inclusive, so 1 is added to get CRect's exclusive edges.
      area = CRect(g.left(), g.top(), g.right() + 1, g.bottom() + 1);
    }
    rect.MoveToXY(area.left + (area.Width() - rect.Width()) / 2, area.top + (area.Height() - rect.Height()) / 2);
  } else if (!child && pParentWnd != nullptr) {
    // Without DS_CENTER, a popup's template position is taken as relative to the parent's client
    // origin and is converted to screen coordinates.
    POINT origin{0, 0};
    pParentWnd->ClientToScreen(&origin);
    rect.OffsetRect(origin);
  }

  // A modal dialog is created without a parent window. It is tied to its owner afterwards, through
  // SetOwner and through DoModal's transient parent.
  CWnd* createParent = modal ? nullptr : pParentWnd;
  const CString caption = tpl.caption;
  if (!CreateEx(tpl.exStyle, nullptr, caption.IsEmpty() ? nullptr : caption.GetString(), style, rect, createParent,
                0)) {
    return FALSE;
  }
  QWidget* widget = GetWidget();
  // A face from the template builds a new font, sized by fontPointSize when that is positive. A
  // size without a face only resizes the widget's current font.
  if (!tpl.fontFace.IsEmpty()) {
    QFont font(tpl.fontFace.q());
    if (tpl.fontPointSize > 0) font.setPointSize(tpl.fontPointSize);
    widget->setFont(font);
  } else if (tpl.fontPointSize > 0) {
    QFont font = widget->font();
    font.setPointSize(tpl.fontPointSize);
    widget->setFont(font);
  }
  // A dialog answers for its font as its controls do (GetFont measures what is drawn).
  SetFont(CFont::FromHandle(platform::FontHandleOf(widget->font())), FALSE);
  if (modal) {
    // Changing window flags reparents the widget in Qt, so the geometry saved here is restored
    // afterwards.
    const QRect geometry = widget->geometry();
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    widget->setWindowFlags(flags);
    // As the system's modal dialogs: only the owner's window waits for it (DoModal makes the owner
    // its transient parent); the program's other windows, also those opened while it runs, keep
    // the user's pointer and keys. A dialog without an owner keeps them from no other window.
    widget->setWindowModality(pParentWnd != nullptr ? Qt::WindowModal : Qt::NonModal);
    widget->setGeometry(geometry);
    // The owner is the parent's top-level window, so even a control passed as the parent yields an
    // owner that is a window.
    if (pParentWnd != nullptr) SetOwner(pParentWnd->GetTopLevelParent());
  }
  // This runs before the controls exist. CDialogEx applies its background colour here.
  OnWidgetCreated();

  // IDOK is the default command unless the template has a BS_DEFPUSHBUTTON; the first such button
  // in template order wins.
  m_nDefId = IDOK;
  for (const platform::DialogItemTemplate& item : tpl.items) {
    if (item.className.CompareNoCase(CString(L"BUTTON")) == 0 && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
      m_nDefId = item.id;
      break;
    }
  }
  // Controls are created after the dialog's font is settled, because each control copies it.
  CreateControls(tpl);

  const HWND self = m_hWnd;
  CWnd* first = FirstTabStop();
  // wParam carries the first tab stop's handle, or null. The result is OnInitDialog's return
  // value.
  LRESULT focusDefault = SendMessage(WM_INITDIALOG, reinterpret_cast<WPARAM>(first != nullptr ? first->m_hWnd : nullptr), 0);
  // The handler can destroy the dialog. Comparing the handle with the one saved before detects a
  // window that is gone or replaced.
  if (m_hWnd != self || m_hWnd == nullptr) return FALSE;  // destroyed while initialising
  // A nonzero result puts focus on the first tab stop. That stop is looked up again because the
  // handler may have changed the controls. A zero result leaves focus where the handler put it.
  if (focusDefault != 0) {
    first = FirstTabStop();
    if (first != nullptr) GotoDlgCtrl(first);
  }
  // A dialog ended during initialisation, for example by a failed UpdateData, is never shown.
  if (!modal && (tpl.style & WS_VISIBLE) && !m_bEnded) ShowWindow(SW_SHOW);
  return TRUE;
}

void CDialog::CreateControls(const platform::DialogTemplate& tpl) {
  for (const platform::DialogItemTemplate& item : tpl.items) {
    const platform::WindowClassInfo* info = platform::FindWindowClass(item.className);
    // A class with a registered wrapper factory gets its own wrapper type. An unknown class, or
    // one without a factory, gets a plain CWnd.
    CWnd* ctrl = info != nullptr && info->createWrapper ? info->createWrapper() : nullptr;
    if (ctrl == nullptr) ctrl = new CWnd();
    ctrl->SetWrapperOwned(true);
    const CRect rect = platform::DialogRectToPixels(item.x, item.y, item.cx, item.cy);
    // Template items always become children of the dialog: WS_CHILD is forced and WS_POPUP is
    // dropped.
    const DWORD style = (item.style | WS_CHILD) & ~WS_POPUP;
    const CString className = item.className;
    const CString text = item.text;
    if (!ctrl->CreateEx(item.exStyle, className.IsEmpty() ? nullptr : className.GetString(),
                        text.IsEmpty() ? nullptr : text.GetString(), style, rect, this, item.id)) {
      platform::TraceFormat(L"dialog %u: control %u (%s) could not be created", tpl.id, item.id, item.className);
      // A control that cannot be created is deleted and skipped while the rest are still built, so
      // the dialog can end up with fewer controls than the template has items.
      delete ctrl;
      continue;
    }
    // The dialog gives each control its font, which the control then answers for as its own.
    ctrl->SetFont(CFont::FromHandle(platform::FontHandleOf(GetWidget()->font())), FALSE);
    // Tab stops only where the template puts WS_TABSTOP.
    platform::SetTabStop(ctrl->GetWidget(), (style & WS_TABSTOP) != 0);
    // Initial strings are added only to combo and list boxes, each sent as a pointer to the
    // CString. Other classes ignore their strings.
    UINT add = 0;
    if (IsWindowClass(ctrl, L"COMBOBOX")) add = CB_ADDSTRING;
    else if (IsWindowClass(ctrl, L"LISTBOX")) add = LB_ADDSTRING;
    for (const CString& s : item.initStrings) {
      if (add != 0) ctrl->SendMessage(add, 0, reinterpret_cast<LPARAM>(&s));
    }
  }
}

namespace {
// A dialog's child windows in their Tab order.
std::vector<CWnd*> ChildrenInTabOrder(const CWnd* dialog) {
  std::vector<CWnd*> children = dialog->GetChildren();
  // stable_sort keeps GetChildren's order among children that have equal tab positions.
  std::stable_sort(children.begin(), children.end(), [](const CWnd* a, const CWnd* b) {
    return platform::TabOrderPosition(a->GetWidget()) < platform::TabOrderPosition(b->GetWidget());
  });
  return children;
}
}  // namespace

CWnd* CDialog::FirstTabStop() const {
  for (CWnd* w : ChildrenInTabOrder(this)) {
    // This tests the WS_VISIBLE style bit, while TabStops below uses IsWindowVisible. FirstTabStop
    // runs during creation, while the dialog is still hidden.
    if ((w->GetStyle() & WS_TABSTOP) && (w->GetStyle() & WS_VISIBLE) && w->IsWindowEnabled()) return w;
  }
  return nullptr;
}

// DoModal refuses a dialog that already has a window or a loop, then asks ModalService how to
// route. It builds a popup and shows it, then either lets a scripted answer decide or runs a
// nested event loop until EndDialog or destruction. Afterwards it hides and destroys the window
// and returns the result, or -1 when the dialog never ended.
INT_PTR CDialog::DoModal() {
  using namespace platform;
  if (m_hWnd != nullptr || m_pModalLoop != nullptr) return -1;
  const DialogTemplate* found = FindDialogTemplate(m_nIDTemplate);
  if (found == nullptr) {
    TraceFormat(L"no dialog template %u", m_nIDTemplate);
    return -1;
  }
  const DialogTemplate tpl = *found;

  ModalRecord record;
  record.kind = ModalKind::Dialog;
  record.title = tpl.caption;
  record.templateId = m_nIDTemplate;
  ModalAnswer answer;
  const ModalRoute route = ModalService::Instance().Route(record, &answer);
  // Routing comes before the thread check, so an Unexpected route returns IDCANCEL without
  // creating any window, on any thread.
  if (route == ModalRoute::Unexpected) return IDCANCEL;
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr ||
      QThread::currentThread() != QCoreApplication::instance()->thread()) {
    Trace(L"a modal dialog needs the GUI thread of an application");
    return -1;
  }

  // Without a usable parent, the application's main window becomes the owner, unless that main
  // window is this dialog.
  CWnd* owner = m_pParentWnd;
  if (owner == nullptr || owner->GetWidget() == nullptr) {
    CWnd* main = AfxGetMainWnd();
    owner = main != nullptr && main != this && main->GetWidget() != nullptr ? main : nullptr;
  }

  QEventLoop loop;
  // The loop lives on this stack frame. Every exit path from here on resets m_pModalLoop to null
  // before returning.
  m_pModalLoop = &loop;
  if (!CreateFromTemplate(tpl, owner, true)) {
    m_pModalLoop = nullptr;
    // A failed creation can still leave a window behind, so that window is destroyed here.
    if (m_hWnd != nullptr) DestroyWindow();
    return -1;
  }

  // A dialog ended by OnInitDialog is never shown and goes straight to the result.
  if (!m_bEnded && m_hWnd != nullptr) {
    QWidget* widget = GetWidget();
    if (owner != nullptr && owner->GetWidget() != nullptr) {
      // winId() forces native windows for both widgets so that windowHandle() is non-null and the
      // transient parent can be set.
      widget->winId();
      owner->GetWidget()->window()->winId();
      QWindow* ownerWindow = owner->GetWidget()->window()->windowHandle();
      if (ownerWindow != nullptr && widget->windowHandle() != nullptr) widget->windowHandle()->setTransientParent(ownerWindow);
    }
    ShowWindow(SW_SHOW);
    widget->raise();
    widget->activateWindow();
    if (route == ModalRoute::Scripted) {
      // What the loop would handle first (posted messages, the window becoming active).
      PumpPendingEvents();
      // With no answer callback, or a dialog already ended or destroyed, the result is IDCANCEL.
      // If the callback itself called EndDialog, that result is kept instead of the return value.
      INT_PTR r = !m_bEnded && m_hWnd != nullptr && answer.dialog ? answer.dialog(*this) : IDCANCEL;
      if (!m_bEnded) {
        m_nModalResult = r;
        m_bEnded = true;
      }
    } else if (!m_bEnded) {
      QPointer<QWidget> guard(widget);
      // Destroying the widget exits the loop with -1, so exec returns even when EndDialog is never
      // called.
      QObject::connect(widget, &QObject::destroyed, &loop, [&loop] { loop.exit(-1); });
      // Each time the event dispatcher is about to wait, KickIdle runs. The connection belongs to
      // the loop and ends with it.
      QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop,
                       [this] { KickIdle(); });
      // This is the level exec will run at. For example, a call made at level 1 runs the loop at
      // level 2; a message box that opens a level-3 loop makes KickIdle skip its idle messages.
      m_nModalLevel = QThread::currentThread()->loopLevel() + 1;
      loop.exec(QEventLoop::DialogExec);
      m_nModalLevel = 0;
    }
  }
  m_pModalLoop = nullptr;
  // An unended dialog, for example one whose window was destroyed, reports -1.
  const INT_PTR result = m_bEnded ? m_nModalResult : -1;
  if (m_hWnd != nullptr) {
    // Activation goes back to the owner before the window is hidden and destroyed.
    platform::PassActivationToOwner(GetWidget());
    if (GetWidget() != nullptr) GetWidget()->hide();
    DestroyWindow();
  }
  return result;
}

void CDialog::KickIdle() {
  if (m_hWnd == nullptr || m_pModalLoop == nullptr || QThread::currentThread()->loopLevel() != m_nModalLevel) return;
  // While the handler asks for more idle time, it is called again with a growing count (a bound
  // keeps a handler that always asks from spinning).
  const HWND self = m_hWnd;
  // A handler that always returns nonzero is called with counts 0 through 15, 16 calls in all. The
  // loop also stops if the handler destroyed the window.
  for (LPARAM count = 0; count < 16; ++count) {
    if (SendMessage(WM_KICKIDLE, MSGF_DIALOGBOX, count) == 0 || m_hWnd != self) break;
  }
}

void CDialog::EndDialog(int nResult) {
  // The result is stored before anything else, so DoModal reads it even when no loop is running
  // yet, as during OnInitDialog or the scripted route.
  m_nModalResult = nResult;
  m_bEnded = true;
  if (m_pModalLoop != nullptr) {
    if (m_pModalLoop->isRunning()) m_pModalLoop->exit(nResult);
    return;
  }
  // A modeless dialog is hidden and gives its owner back the input.
  if (m_hWnd != nullptr) {
    ShowWindow(SW_HIDE);
    // The owner is re-enabled in case it was disabled while this dialog was up.
    if (CWnd* owner = GetWindow(GW_OWNER)) owner->EnableWindow(TRUE);
  }
}

LRESULT CDialog::HandleInitDialog(WPARAM wParam, LPARAM lParam) {
  (void)wParam;
  (void)lParam;
  // A nonzero return makes CreateFromTemplate focus the first tab stop.
  return OnInitDialog();
}

BOOL CDialog::OnInitDialog() {
  // A DataExchangeFailure while filling the controls ends the dialog with -1. Because m_bEnded is
  // set, a modeless dialog stays hidden and DoModal returns -1 without running its loop.
  if (!UpdateData(FALSE)) {
    platform::Trace(L"the dialog's data could not be shown: it ends");
    EndDialog(-1);
    return FALSE;
  }
  return TRUE;
}

void CDialog::OnOK() {
  // A failed validation keeps the dialog open, with focus already moved to the offending control
  // by Fail.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// The base class exchanges nothing; derived dialogs override this method with DDX_ and DDV_ calls.
void CDialog::DoDataExchange(CDataExchange* pDX) { (void)pDX; }

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  if (m_hWnd == nullptr) return FALSE;
  CDataExchange dx(this, bSaveAndValidate);
  // The first failure stops the remaining exchange calls. Members exchanged before the failure
  // keep their new values, and other exception types pass through.
  try {
    DoDataExchange(&dx);
  } catch (const platform::DataExchangeFailure&) {
    return FALSE;
  }
  return TRUE;
}

void CDialog::SetDefID(UINT nID) {
  const UINT old = m_nDefId;
  m_nDefId = nID;
  // Only the look follows: Enter is the dialog manager's (PreTranslateMessage).
  for (UINT id : {old, nID}) {
    CWnd* button = GetDlgItem(static_cast<int>(id));
    // Owner-drawn buttons are skipped so that their type is not overwritten by a push-button
    // style.
    if (button == nullptr || !IsPushButton(button) || (button->GetStyle() & BS_TYPEMASK) == BS_OWNERDRAW) continue;
    button->SendMessage(BM_SETSTYLE, id == nID ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
}

// The high word is DC_HASDEFID and the low word is the id; with IDOK as the default this is
// MAKELONG(IDOK, DC_HASDEFID).
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(MAKELONG(m_nDefId, DC_HASDEFID)); }

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  if (pWndCtrl == nullptr || pWndCtrl->m_hWnd == nullptr) return;
  pWndCtrl->SetFocus();
  // An edit control gets its whole text selected, from 0 to -1.
  if (IsWindowClass(pWndCtrl, L"EDIT")) pWndCtrl->SendMessage(EM_SETSEL, 0, -1);
}

namespace {
std::vector<CWnd*> TabStops(const CWnd* dialog) {
  std::vector<CWnd*> out;
  for (CWnd* w : ChildrenInTabOrder(dialog)) {
    if ((w->GetStyle() & WS_TABSTOP) && w->IsWindowVisible() && w->IsWindowEnabled()) out.push_back(w);
  }
  return out;
}

// A step of +1 or -1 moves through the visible, enabled tab stops and wraps at the ends. A focus
// inside a stop's child windows counts as that stop. With no focused stop, forward goes to the
// first stop and backward goes to the last.
void MoveFocus(CDialog* dialog, int step) {
  std::vector<CWnd*> stops = TabStops(dialog);
  if (stops.empty()) return;
  CWnd* focus = CWnd::GetFocus();
  int n = static_cast<int>(stops.size());
  int index = step > 0 ? 0 : n - 1;
  for (int i = 0; i < n; ++i) {
    if (stops[static_cast<size_t>(i)] == focus || (focus != nullptr && stops[static_cast<size_t>(i)]->IsChild(focus))) {
      // For example, with n=3, i=0 and step=-1: ((0-1)%3+3)%3 = 2, which wraps to the last stop.
      index = ((i + step) % n + n) % n;
      break;
    }
  }
  dialog->GotoDlgCtrl(stops[static_cast<size_t>(index)]);
}
}  // namespace

// The const_cast is needed because moving focus changes state while these members are const.
void CDialog::NextDlgCtrl() const { MoveFocus(const_cast<CDialog*>(this), 1); }
void CDialog::PrevDlgCtrl() const { MoveFocus(const_cast<CDialog*>(this), -1); }

void CDialog::MapDialogRect(LPRECT lpRect) const {
  if (lpRect == nullptr) return;
  // Each coordinate is converted as a point, so right and bottom stay absolute, unlike
  // DialogRectToPixels, which takes a width and height.
  lpRect->left = platform::DialogUnitsToPixelsX(lpRect->left);
  lpRect->right = platform::DialogUnitsToPixelsX(lpRect->right);
  lpRect->top = platform::DialogUnitsToPixelsY(lpRect->top);
  lpRect->bottom = platform::DialogUnitsToPixelsY(lpRect->bottom);
}

HICON CDialog::SetIcon(HICON hIcon, BOOL bBigIcon) {
  // Each slot keeps its own handle, and the previous handle of that slot is returned.
  HICON& slot = bBigIcon ? m_hIconBig : m_hIconSmall;
  HICON old = slot;
  slot = hIcon;
  QWidget* widget = GetWidget();
  // Only a top-level widget shows an icon. The big icon wins when it is set, so setting the small
  // one while a big one exists leaves the window's icon unchanged. An image that cannot be built
  // clears the icon.
  if (widget != nullptr && widget->isWindow()) {
    QImage image = platform::ImageFromHIcon(m_hIconBig != nullptr ? m_hIconBig : m_hIconSmall);
    widget->setWindowIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
  }
  return old;
}

HICON CDialog::GetIcon(BOOL bBigIcon) const { return bBigIcon ? m_hIconBig : m_hIconSmall; }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  // Only WM_KEYDOWN for Enter and Escape is handled. TRUE means the key was consumed.
  if (pMsg == nullptr || m_hWnd == nullptr || pMsg->message != WM_KEYDOWN) return FALSE;
  if (pMsg->wParam != VK_RETURN && pMsg->wParam != VK_ESCAPE) return FALSE;
  CWnd* target = CWnd::FromHandle(pMsg->hwnd);
  // Keys aimed at windows outside the dialog, including its owned popups, are left alone.
  if (target == nullptr || !WithinDialog(this, target)) return FALSE;
  // An open popup (a combo box's list, a menu) takes its own keys.
  if (QApplication::activePopupWidget() != nullptr) return FALSE;
  if (target != this) {
    // A control that asks for DLGC_WANTALLKEYS gets Enter and Escape itself. A multiline edit with
    // ES_WANTRETURN keeps only Enter, so Escape still cancels.
    LRESULT code = target->SendMessage(WM_GETDLGCODE, pMsg->wParam, reinterpret_cast<LPARAM>(pMsg));
    if (code & DLGC_WANTALLKEYS) return FALSE;
    if (pMsg->wParam == VK_RETURN && IsWindowClass(target, L"EDIT") &&
        (target->GetStyle() & (ES_MULTILINE | ES_WANTRETURN)) == (ES_MULTILINE | ES_WANTRETURN)) {
      return FALSE;
    }
  }
  // Escape maps to IDCANCEL, and Enter on a push button maps to that button's id. Any other Enter
  // maps to m_nDefId; for example, Enter in a single-line edit with IDOK as the default sends
  // IDOK.
  UINT id = IDCANCEL;
  CWnd* button = nullptr;
  if (pMsg->wParam == VK_ESCAPE) {
    button = GetDlgItem(IDCANCEL);
  } else if (target != this && IsPushButton(target)) {
    button = target;
    id = static_cast<UINT>(target->GetDlgCtrlID());
  } else {
    id = m_nDefId;
    button = GetDlgItem(static_cast<int>(id));
  }
  // A disabled target button swallows the key without sending a command. When no button exists,
  // the command is still sent, with a null lParam.
  if (button != nullptr && !button->IsWindowEnabled()) return TRUE;
  SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button != nullptr ? button->m_hWnd : nullptr));
  return TRUE;
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    // As the system's dialog procedure: closing is the Cancel command (refused while the Cancel
    // button is disabled).
    CWnd* cancel = GetDlgItem(IDCANCEL);
    if (cancel != nullptr && !cancel->IsWindowEnabled()) return 0;
    // The command is posted, so it runs after WM_CLOSE processing has returned.
    PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel != nullptr ? cancel->m_hWnd : nullptr));
    return 0;
  }
  return CWnd::DefWindowProc(message, wParam, lParam);
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The base procedure runs first. On WM_NCDESTROY a running modal loop is exited with -1 so that
  // DoModal resumes.
  LRESULT result = CWnd::WindowProc(message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    if (m_pModalLoop != nullptr && m_pModalLoop->isRunning()) m_pModalLoop->exit(-1);
    // The application forgets a main window that is gone.
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
  }
  return result;
}

// ---- CDialogEx ------------------------------------------------------------------------------

void CDialogEx::SetBackgroundColor(COLORREF color, BOOL bRepaint) {
  // The colour is remembered, so a dialog created later gets it through OnWidgetCreated. An
  // existing widget gets it now.
  m_bHasBackground = true;
  m_clrBackground = color;
  if (GetWidget() != nullptr) {
    OnWidgetCreated();
    if (bRepaint) GetWidget()->update();
  }
}

void CDialogEx::OnWidgetCreated() {
  QWidget* widget = GetWidget();
  if (!m_bHasBackground || widget == nullptr) return;
  // The palette's Window role is set together with autoFillBackground so that Qt paints the
  // colour. RGB(255,0,0), for example, becomes QColor(255,0,0).
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window,
                   QColor(GetRValue(m_clrBackground), GetGValue(m_clrBackground), GetBValue(m_clrBackground)));
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

// ---- data exchange --------------------------------------------------------------------------

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

CWnd* CDataExchange::PrepareCtrl(int nIDC) {
  // A missing control is only traced. Callers then skip the exchange, so members stay unchanged
  // and the dialog gives no prompt.
  CWnd* ctrl = m_pDlgWnd != nullptr ? m_pDlgWnd->GetDlgItem(nIDC) : nullptr;
  if (ctrl == nullptr) {
    platform::TraceFormat(L"data exchange: the dialog has no control %d", nIDC);
    return nullptr;
  }
  // The last prepared control is the one Fail focuses and the one DDV_MaxChars limits, so DDV
  // calls must follow the DDX call for the same control.
  m_idLastControl = static_cast<UINT>(nIDC);
  m_bEditLastControl = FALSE;
  return ctrl;
}

CWnd* CDataExchange::PrepareEditCtrl(int nIDC) {
  CWnd* ctrl = PrepareCtrl(nIDC);
  if (ctrl != nullptr) m_bEditLastControl = TRUE;
  return ctrl;
}

void CDataExchange::Fail() {
  // Focus moves only while saving. Every call throws, and UpdateData catches the exception.
  if (m_bSaveAndValidate && m_pDlgWnd != nullptr && m_idLastControl != 0) {
    if (CWnd* ctrl = m_pDlgWnd->GetDlgItem(static_cast<int>(m_idLastControl))) {
      ctrl->SetFocus();
      if (m_bEditLastControl) ctrl->SendMessage(EM_SETSEL, 0, -1);
    }
  }
  throw platform::DataExchangeFailure();
}

namespace {

[[noreturn]] void FailWith(CDataExchange* pDX, const CString& message) {
  // The message is shown before Fail moves focus and throws.
  AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
  pDX->Fail();
}

// A whole decimal integer (sign, digits, white space around them), or false.
bool ParseLongLong(const CString& text, long long& out) {
  // Example: " -42 " trims to "-42", sets negative, builds a magnitude of 42, and gives -42. An
  // empty text, "+" alone, or "1.5" is refused.
  const QString t = text.q().trimmed();
  int i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
    negative = t[i] == QLatin1Char('-');
    ++i;
  }
  if (i >= t.size()) return false;
  const unsigned long long limit = 9223372036854775808ULL;  // magnitude of LLONG_MIN
  unsigned long long magnitude = 0;
  for (; i < t.size(); ++i) {
    const char16_t c = t[i].unicode();
    if (c < u'0' || c > u'9') return false;
    const unsigned digit = static_cast<unsigned>(c - u'0');
    // The check runs before multiplying. With a magnitude of 922337203685477580, digit 8 gives
    // (limit-8)/10 = 922337203685477580 and is accepted, reaching limit. Digit 9 gives
    // 922337203685477579, which is smaller, so it is refused.
    if (magnitude > (limit - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  // The limit is valid only with a minus sign: "9223372036854775808" is refused, while
  // "-9223372036854775808" maps straight to LLONG_MIN without negating a long long.
  if (!negative && magnitude == limit) return false;
  out = negative ? (magnitude == limit ? LLONG_MIN : -static_cast<long long>(magnitude))
                 : static_cast<long long>(magnitude);
  return true;
}

// A finite number in the "C" locale ('.' as the decimal point, no group separators).
bool ParseDouble(const CString& text, double& out) {
  QLocale c = QLocale::c();
  // The "C" locale makes parsing independent of the user's locale, and RejectGroupSeparator
  // refuses text such as "1,000". Any infinite or NaN result is refused as well.
  c.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  out = c.toDouble(text.q().trimmed(), &ok);
  return ok && std::isfinite(out);
}

// The text is parsed as a long long and checked against T's bounds. For UINT, "-1" falls below 0
// and "4294967296" exceeds UINT_MAX, so both fail. The format is used only when showing the value.
template <typename T>
void ExchangeInteger(CDataExchange* pDX, int nIDC, T& value, long long minVal, long long maxVal, const wchar_t* format,
                     const wchar_t* failText) {
  CWnd* ctrl = pDX->PrepareEditCtrl(nIDC);
  if (ctrl == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    long long v = 0;
    // FailWith never returns, so value is assigned only after a successful parse.
    if (!ParseLongLong(ctrl->GetWindowText(), v) || v < minVal || v > maxVal) FailWith(pDX, CString(failText));
    value = static_cast<T>(v);
  } else {
    CString s;
    s.Format(CString(format), value);
    ctrl->SetWindowText(s);
  }
}

}  // namespace

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // A member that already has a window is left alone, so repeated UpdateData calls bind each
  // control only once. A failed binding is only traced.
  if (pDX == nullptr || rControl.m_hWnd != nullptr) return;
  if (pDX->m_pDlgWnd == nullptr || !rControl.SubclassDlgItem(static_cast<UINT>(nIDC), pDX->m_pDlgWnd)) {
    platform::TraceFormat(L"data exchange: control %d could not be bound to its member", nIDC);
  }
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  CWnd* ctrl = pDX != nullptr ? pDX->PrepareEditCtrl(nIDC) : nullptr;
  if (ctrl == nullptr) return;
  // Text is copied in both directions without any validation.
  if (pDX->m_bSaveAndValidate) value = ctrl->GetWindowText();
  else ctrl->SetWindowText(value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
  if (pDX == nullptr) return;
  ExchangeInteger(pDX, nIDC, value, INT_MIN, INT_MAX, L"%d", L"Please enter an integer.");
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
  if (pDX == nullptr) return;
  ExchangeInteger(pDX, nIDC, value, 0, UINT_MAX, L"%u", L"Please enter a positive integer.");
}

void DDX_Text(CDataExchange* pDX, int nIDC, long& value) {
  if (pDX == nullptr) return;
  ExchangeInteger(pDX, nIDC, value, LONG_MIN, LONG_MAX, L"%ld", L"Please enter an integer.");
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
  CWnd* ctrl = pDX != nullptr ? pDX->PrepareEditCtrl(nIDC) : nullptr;
  if (ctrl == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    double v = 0;
    if (!ParseDouble(ctrl->GetWindowText(), v)) FailWith(pDX, CString(L"Please enter a number."));
    value = v;
  } else {
    CString s;
    // %.15g shows up to 15 significant digits; 0.1, for example, shows as "0.1".
    s.Format(L"%.15g", value);
    ctrl->SetWindowText(s);
  }
}

void DDX_Text(CDataExchange* pDX, int nIDC, float& value) {
  CWnd* ctrl = pDX != nullptr ? pDX->PrepareEditCtrl(nIDC) : nullptr;
  if (ctrl == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    double v = 0;
    // The text is parsed as a double and its magnitude is checked against this bound before
    // narrowing, so "1e39" is refused.
    if (!ParseDouble(ctrl->GetWindowText(), v) || std::fabs(v) > 3.402823466e38) {
      FailWith(pDX, CString(L"Please enter a number."));
    }
    value = static_cast<float>(v);
  } else {
    CString s;
    s.Format(L"%.6g", static_cast<double>(value));
    ctrl->SetWindowText(s);
  }
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  CWnd* ctrl = pDX != nullptr ? pDX->PrepareCtrl(nIDC) : nullptr;
  if (ctrl == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    value = static_cast<int>(ctrl->SendMessage(BM_GETCHECK));
  } else {
    // The raw BM_GETCHECK value is stored when saving. When showing, a value outside 0 to 2 is
    // sent as 0.
    ctrl->SendMessage(BM_SETCHECK, static_cast<WPARAM>(value < 0 || value > 2 ? 0 : value));
  }
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  CWnd* first = pDX != nullptr ? pDX->PrepareCtrl(nIDC) : nullptr;
  if (first == nullptr) return;
  if (pDX->m_bSaveAndValidate) value = -1;
  int index = 0;
  // Starting at nIDC, the walk goes through the following siblings until the next WS_GROUP.
  // Non-radio windows are skipped and not counted. For example, three radios with the second
  // checked save 1.
  for (CWnd* w = first; w != nullptr; w = w->GetWindow(GW_HWNDNEXT)) {
    if (w != first && (w->GetStyle() & WS_GROUP)) break;
    if (!IsRadioButton(w)) continue;
    if (pDX->m_bSaveAndValidate) {
      // Saving keeps the first checked radio, or -1 when none is checked; showing -1 unchecks
      // every radio.
      if (value < 0 && w->SendMessage(BM_GETCHECK) == BST_CHECKED) value = index;
    } else {
      w->SendMessage(BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED);
    }
    ++index;
  }
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
  CWnd* ctrl = pDX != nullptr ? pDX->PrepareCtrl(nIDC) : nullptr;
  if (ctrl == nullptr) return;
  if (pDX->m_bSaveAndValidate) index = static_cast<int>(ctrl->SendMessage(CB_GETCURSEL));
  else ctrl->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index));
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
  CWnd* ctrl = pDX != nullptr ? pDX->PrepareCtrl(nIDC) : nullptr;
  if (ctrl == nullptr) return;
  if (pDX->m_bSaveAndValidate) index = static_cast<int>(ctrl->SendMessage(LB_GETCURSEL));
  else ctrl->SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index));
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
  CWnd* ctrl = pDX != nullptr ? pDX->PrepareEditCtrl(nIDC) : nullptr;
  if (ctrl == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    value = ctrl->GetWindowText();
  } else if (static_cast<int>(ctrl->SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(-1),
                                                  reinterpret_cast<LPARAM>(&value))) == CB_ERR) {
    ctrl->SetWindowText(value);
  }
}

// When saving, an over-long value fails. When showing, input in the last prepared edit or combo is
// limited to nChars, and a negative nChars sets no limit.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
  if (pDX == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    if (value.GetLength() > nChars) {
      CString message;
      message.Format(L"Please enter no more than %d characters.", nChars);
      FailWith(pDX, message);
    }
    return;
  }
  CWnd* ctrl = pDX->m_pDlgWnd != nullptr && pDX->m_idLastControl != 0
                   ? pDX->m_pDlgWnd->GetDlgItem(static_cast<int>(pDX->m_idLastControl))
                   : nullptr;
  if (ctrl == nullptr || nChars < 0) return;
  if (IsWindowClass(ctrl, L"EDIT")) ctrl->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars));
  else if (IsWindowClass(ctrl, L"COMBOBOX")) ctrl->SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(nChars));
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
  // This checks only while saving. For example, 11 against 1 to 10 shows "Please enter an integer
  // between 1 and 10." and focuses the last prepared control.
  if (pDX == nullptr || !pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  CString message;
  message.Format(L"Please enter an integer between %d and %d.", minVal, maxVal);
  FailWith(pDX, message);
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
  // The same check is done with unsigned comparison and %u formatting.
  if (pDX == nullptr || !pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  CString message;
  message.Format(L"Please enter an integer between %u and %u.", minVal, maxVal);
  FailWith(pDX, message);
}

void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal) {
  // The bounds are formatted with %g, so 0.5 to 100 appear as "0.5" and "100".
  if (pDX == nullptr || !pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  CString message;
  message.Format(L"Please enter a number between %g and %g.", minVal, maxVal);
  FailWith(pDX, message);
}
