// CAboutDlg: the About box (program icon, product line, notice and OK), opened from the main
// window's About command.
#pragma once

#include "gui/dlg/guibase.h"
#include "platform/dialog.h"
#include "resources/programresources.h"

class CAboutDlg : public CDialog, public GUI_Base {
 public:
  CAboutDlg();
  enum { IDD = IDD_ABOUTBOX };

  BOOL OnInitDialog() override;
};
