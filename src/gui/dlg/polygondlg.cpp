// CPolygonDialog (see polygondlg.h).
#include "gui/dlg/polygondlg.h"

#include <vector>

#include "gui/dlg/mapdlg.h"
#include "gui/dlg/mapposition.h"
#include "gui/dlg/pagehelpers.h"
#include "gui/dlg/pagemessages.h"
#include "gui/dlg/polydetaildlg.h"
#include "gui/dlg/polygonpointfile.h"
#include "gui/dlg/settingdlg.h"
#include "gui/dlg/windowwatch.h"
#include "platform/crt.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "platform/trace.h"

namespace {
// Text ids looked up through the settings page's LanguageText in OnInitDialog, each paired there
// with an English fallback label.
constexpr UINT kPolygonDlgTextSend = 1034;
constexpr UINT kPolygonDlgTextPrevious = 1055;
constexpr UINT kPolygonDlgTextCancel = 1056;
constexpr UINT kTextFileOpen = 1057;
constexpr UINT kTextFileSave = 1058;
// Period of TIMER_POLY_ZONE_POLL, which checks the map page once a second for a drawn zone while
// SEND and File Save are disabled.
constexpr UINT kZonePollMs = 1000;
// A zone is an area: it needs three points.
constexpr int kMinZonePoints = 3;
// MFC filter pairs are separated by '|' and the list ends with one; File Open and File Save both
// use it with the default extension "stp".
constexpr const wchar_t kPointFileFilter[] = L"Polygon Data Files (*.stp)|*.stp|";

// Numbers reach the page's script only as text arguments.
CString Decimal(int n) {
  CString text;
  text.Format(L"%d", n);
  return text;
}
}  // namespace

// The dialog's own buttons route here; the buttons inside the HTML page are bound by element id in
// the constructor.
BEGIN_MESSAGE_MAP(CPolygonDialog, CDHtmlDialog)
  ON_BN_CLICKED(IDC_POLYMAP_SEND, &CPolygonDialog::OnSend)
  ON_BN_CLICKED(IDC_POLYMAP_PREV, &CPolygonDialog::OnBnClickedPrev)
  ON_BN_CLICKED(IDC_POLYMAP_CANCEL, &CPolygonDialog::OnBnClickedCancel)
  ON_BN_CLICKED(IDC_POLYMAP_FILE_OPEN, &CPolygonDialog::OnFileOpen)
  ON_BN_CLICKED(IDC_POLYMAP_FILE_SAVE, &CPolygonDialog::OnFileSave)
  ON_WM_TIMER()
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CPolygonDialog::CPolygonDialog(CSettingDialog* pPage)
    : CDHtmlDialog(IDD_POLYGON_MAP, IDR_HTML_POLYGONMAP, pPage), m_pPage(pPage) {
  // The map page is hosted with the same configuration as the plain map dialog.
  SetHostConfig(CMapDialog::MapHostConfig());
  BindElementClick(L"ButtonOK", [this] { OnButtonOK(); });
  BindElementClick(L"ButtonCancel", [this] { OnBnClickedCancel(); });
  BindElementClick(L"BtnConfirm", [this] { OnButtonConfirm(); });
}

BOOL CPolygonDialog::OnInitDialog() {
  CDHtmlDialog::OnInitDialog();
  // Without a settings page the buttons keep the template's texts.
  if (m_pPage != nullptr) {
    const struct {
      int id;
      UINT text;
      const wchar_t* fallback;
    } texts[] = {{IDC_POLYMAP_PREV, kPolygonDlgTextPrevious, L"PREVIOUS"},
                 {IDC_POLYMAP_SEND, kPolygonDlgTextSend, L"SEND"},
                 {IDC_POLYMAP_CANCEL, kPolygonDlgTextCancel, L"CANCEL"},
                 {IDC_POLYMAP_FILE_OPEN, kTextFileOpen, L"File Open"},
                 {IDC_POLYMAP_FILE_SAVE, kTextFileSave, L"File Save"}};
    for (const auto& t : texts) SetDlgItemText(t.id, m_pPage->LanguageText(t.text, t.fallback));
  }
  return TRUE;
}

BOOL CPolygonDialog::PreTranslateMessage(MSG* pMsg) {
  // Keys the page helper swallows reach neither the dialog nor the HTML page.
  if (brelvano::IsPageSwallowedKey(pMsg)) return TRUE;
  return CDHtmlDialog::PreTranslateMessage(pMsg);
}

void CPolygonDialog::OnDocumentComplete(BOOL bOk) {
  CDHtmlDialog::OnDocumentComplete(bOk);
  SetSilent(TRUE);
  // On a failed load step 1 never gets WM_MAP_PAGE_LOADED, so its map-load timer keeps polling and
  // the map is never prepared.
  if (!bOk) {
    TRACE(L"polygon map page did not load\n");
    return;
  }
  // SendMessage is synchronous: step 1's loaded flag is set before this returns, and its next
  // timer tick prepares the map and sends the limits.
  if (CPolyDetailDlg* pDetail = DetailDialog())
    if (pDetail->GetSafeHwnd() != nullptr) pDetail->SendMessage(WM_MAP_PAGE_LOADED, 0, 0);
}

CPolyDetailDlg* CPolygonDialog::DetailDialog() const {
  // Step 1 is reached only through the settings page that owns both steps.
  return m_pPage != nullptr ? m_pPage->m_pPolyDetailDlg : nullptr;
}

void CPolygonDialog::SetTitle(const CString& title) { SetWindowText(title); }

void CPolygonDialog::EnableSendButtons(BOOL bEnable) {
  for (int id : {IDC_POLYMAP_SEND, IDC_POLYMAP_FILE_SAVE})
    if (CWnd* pButton = GetDlgItem(id)) pButton->EnableWindow(bEnable);
  // Disabling starts the poll that gives the buttons back; OnTimer kills it before calling back
  // with TRUE, so that call starts nothing.
  if (!bEnable) SetTimer(TIMER_POLY_ZONE_POLL, kZonePollMs, nullptr);
}

void CPolygonDialog::UpdatePageData() {
  // Each page call may pump messages, so the dialog is checked between calls.
  const WindowWatch self(this);
  m_strPolyZone = GetElementValue(L"txtpolyzone");
  if (!self.Alive()) return;
  m_strPolyCount = GetElementValue(L"txtpolycount");
  // The page's points as the device and the point files take them: a map dragged across the date
  // line hands over longitudes beyond 180 degrees.
  m_strPolyZoneRefusal.Empty();
  // A refused text is emptied, so SEND and File Save see no points and show the refusal instead.
  if (!brelvano::NormaliseMapPointText(m_strPolyZone, m_strPolyZoneRefusal)) m_strPolyZone.Empty();
}

// Every page function goes through the hosted script by name.
void CPolygonDialog::CallPage(const CString& name, const std::vector<CString>& args) { CallScript(name, args); }

void CPolygonDialog::ClearPolygon() { CallPage(L"clearPolygon"); }

void CPolygonDialog::LoadCoord(const CString& pointText) { CallPage(L"loadCoord", {pointText}); }

void CPolygonDialog::MoveMap(const CString& lat, const CString& lng) {
  CallPage(L"MoveMap", {lat, lng});
}

void CPolygonDialog::SetPolyCount() {
  if (m_pPage == nullptr) return;
  CallPage(L"SetPolyCount", {Decimal(m_pPage->m_nPointLimit)});
}

void CPolygonDialog::SetTotalPolyCount() {
  if (m_pPage == nullptr) return;
  CallPage(L"SetTotalPolyCount", {Decimal(m_pPage->m_nTotalPointLimit)});
}

void CPolygonDialog::SetSumPolyCount() {
  if (m_pPage == nullptr) return;
  // The used count is recomputed on every send and kept on the page, where OnFileOpen counts a
  // loaded file against it.
  m_pPage->m_nUsedPoints = m_pPage->GetUsedPointCount();
  CallPage(L"SetSumPolyCount", {Decimal(m_pPage->m_nUsedPoints)});
}

void CPolygonDialog::OnSend() {
  if (m_pPage == nullptr) return;
  CPolyDetailDlg* pDetail = DetailDialog();
  if (pDetail == nullptr) return;
  // The page calls wait: the wizard may end with its page in them.
  const WindowWatch self(this);
  UpdatePageData();
  if (!self.Alive()) return;
  if (!m_strPolyZoneRefusal.IsEmpty()) {
    AfxMessageBox(m_strPolyZoneRefusal, MB_OK);
    return;
  }
  // _wtoi gives 0 for a non-numeric count, so such a page is refused below like one with two
  // points.
  const int nPoints = _wtoi(m_strPolyCount);
  // A zone without its three points would close the wizard with nothing written.
  if (nPoints < kMinZonePoints || m_strPolyZone.IsEmpty()) {
    AfxMessageBox(L"A zone needs at least three points: draw the zone and confirm it.", MB_OK);
    return;
  }
  // The poll is stopped first so it cannot enable the buttons during the write.
  KillTimer(TIMER_POLY_ZONE_POLL);
  m_pPage->EnableMainTabControl(FALSE);
  // The count goes into step 1's copy of the zone, the one SubmitPolygon receives.
  pDetail->m_zone.nPointCount = nPoints;
  // The write handles window messages: the dialog takes no second click meanwhile.
  EnableWindow(FALSE);
  m_pPage->SubmitPolygon(m_strPolyZone, m_strPolyCount, pDetail->m_zone);
  // The wizard may have gone with its page meanwhile.
  if (!self.Alive()) return;
  EnableWindow(TRUE);
  // Closing step 1 runs its cancel path, which removes its controls and gives back the tab lock
  // and the settings page.
  if (pDetail->GetSafeHwnd() != nullptr) pDetail->SendMessage(WM_CLOSE, 0, 0);
  EndDialog(IDCANCEL);
}

void CPolygonDialog::OnBnClickedPrev() {
  // Step 1 is only shown again: its controls still hold the values, and NEXT reads them afresh.
  ShowWindow(SW_HIDE);
  if (CPolyDetailDlg* pDetail = DetailDialog()) pDetail->ShowWindow(SW_SHOW);
}

void CPolygonDialog::OnBnClickedCancel() { EndStep(IDCANCEL); }

void CPolygonDialog::EndStep(int nResult) {
  // Every way out stops the poll, closes step 1 if its window exists and ends this dialog with the
  // given result.
  KillTimer(TIMER_POLY_ZONE_POLL);
  CPolyDetailDlg* pDetail = DetailDialog();
  if (pDetail != nullptr && pDetail->GetSafeHwnd() != nullptr) pDetail->SendMessage(WM_CLOSE, 0, 0);
  EndDialog(nResult);
}

// The plain OK: nothing is sent, but the wizard ends as every other way out of it does, so that
// step 1 and the main window's tabs are not left waiting.
void CPolygonDialog::OnButtonOK() { EndStep(IDOK); }

// The page's confirm button only shows a message box.
void CPolygonDialog::OnButtonConfirm() { AfxMessageBox(L"confirm ok", MB_OK); }

void CPolygonDialog::CloseStep() {
  // Called from step 1's cancel; the handle check covers a map dialog whose window does not exist.
  KillTimer(TIMER_POLY_ZONE_POLL);
  if (GetSafeHwnd() != nullptr) EndDialog(IDCANCEL);
}

void CPolygonDialog::OnTimer(UINT_PTR nIDEvent) {
  const WindowWatch self(this);
  // The page is read on every tick, before the timer id is checked.
  UpdatePageData();
  if (!self.Alive()) return;
  if (nIDEvent != TIMER_POLY_ZONE_POLL) {
    CDHtmlDialog::OnTimer(nIDEvent);
    return;
  }
  // A refused zone gives SEND back too, which says why.
  if (m_strPolyZone.IsEmpty() && m_strPolyZoneRefusal.IsEmpty()) return;
  // Polling ends at the first tick that finds points or a refusal.
  KillTimer(TIMER_POLY_ZONE_POLL);
  EnableSendButtons(TRUE);
}

void CPolygonDialog::OnFileOpen() {
  if (m_pPage == nullptr) return;
  const WindowWatch self(this);
  CFileDialog dialog(TRUE, L"stp", nullptr, OFN_HIDEREADONLY, kPointFileFilter, this);
  // The modal file box pumps messages, so the dialog may be gone when it returns.
  if (dialog.DoModal() != IDOK || !self.Alive()) return;
  const CString path = dialog.GetPathName();
  std::vector<CString> lines;
  CString reason;
  // A read failure with no reason gives only the path; with a reason it says the zone is kept.
  if (!brelvano::ReadPolygonPointFile(path, lines, reason)) {
    AfxMessageBox(reason.IsEmpty() ? L"The point file cannot be read: " + path
                                   : L"The point file " + path + L" is not loaded: " + reason + L". The zone is unchanged.",
                  MB_OK);
    return;
  }
  CString text;
  // The file's points count against the zone's own limit and, with the other zones, the total.
  if (!brelvano::PolygonPointTextFromFileLines(lines, m_pPage->m_nPointLimit, m_pPage->m_nTotalPointLimit,
                                               m_pPage->m_nUsedPoints, text)) {
    AfxMessageBox(L"can not point number exceed", MB_OK);
    return;
  }
  // Only a file that passed both limits replaces the points on the page.
  LoadCoord(text);
}

void CPolygonDialog::OnFileSave() {
  const WindowWatch self(this);
  // The page is read first, so the file holds what is drawn now.
  UpdatePageData();
  if (!self.Alive()) return;
  if (!m_strPolyZoneRefusal.IsEmpty()) {
    AfxMessageBox(m_strPolyZoneRefusal, MB_OK);
    return;
  }
  CFileDialog dialog(FALSE, L"stp", nullptr, OFN_HIDEREADONLY, kPointFileFilter, this);
  if (dialog.DoModal() != IDOK || !self.Alive()) return;
  const CString path = dialog.GetPathName();
  // The overwrite question also pumps messages, so the window is checked again before writing.
  if (platform::FileExists(path) && (AfxMessageBox(L"Do you want overwite?", MB_OKCANCEL) != IDOK || !self.Alive()))
    return;
  if (!brelvano::WritePolygonPointFile(path, m_strPolyZone))
    AfxMessageBox(L"The point file cannot be written: " + path, MB_OK);
}

// Enter and Escape do nothing; the close box cancels the wizard.
void CPolygonDialog::OnOK() {}
// Escape is ignored; only the close box and the buttons end the step.
void CPolygonDialog::OnCancel() {}
void CPolygonDialog::OnClose() { OnBnClickedCancel(); }
