// CWaitDlg: the small caption-less notice "Connecting to Device" / "Please wait..." (template 132),
// its two lines in the window's language; a screen reader speaks the first as the notice's name.
#pragma once

#include "gui/dlg/guibase.h"
#include "platform/dialog.h"

class CWaitDlg : public CDialog, public GUI_Base {
 public:
  enum { IDD = 132 };
  explicit CWaitDlg(CWnd* pParent = nullptr);

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnClose();
  void OnDestroy();
  DECLARE_MESSAGE_MAP()
};
