#include "gui/dlg/waitdlg.h"

#include "gui/dlg/controlwords.h"
#include "platform/accessibility.h"

BEGIN_MESSAGE_MAP(CWaitDlg, CDialog)
  ON_WM_CLOSE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CWaitDlg::CWaitDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

BOOL CWaitDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  LoadLanguage();
  // The template's two lines, in its order; they have no ids of their own.
  const brelvano::ControlWord words[] = {brelvano::kWordConnecting, brelvano::kWordPleaseWait};
  CWnd* line = GetWindow(GW_CHILD);
  for (brelvano::ControlWord word : words) {
    if (line == nullptr) break;
    line->SetWindowText(brelvano::ControlWordText(m_language, word));
    line = line->GetWindow(GW_HWNDNEXT);
  }
  // Without a caption the notice would be announced by no name at all.
  platform::SetAccessibleName(this, brelvano::ControlWordText(m_language, brelvano::kWordConnecting));
  return TRUE;
}

void CWaitDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

void CWaitDlg::OnClose() {
  DestroyWindow();
  // The framework's close of a window that is gone already does nothing.
  if (::IsWindow(GetSafeHwnd())) CDialog::OnClose();
}

void CWaitDlg::OnDestroy() { CDialog::OnDestroy(); }
