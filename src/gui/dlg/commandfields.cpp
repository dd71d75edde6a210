// The field list of a $-command set page (see commandfields.h).
#include "gui/dlg/commandfields.h"

namespace brelvano {

bool CarriesCommandField(int nCtrlType) {
  switch (nCtrlType) {
    case CTRL_CHECK_BOX:
    case CTRL_SHEET:
    case CTRL_MGRP:
    case CTRL_ALERT_ID:
    case CTRL_S_ASSIGN:
    case CTRL_M_ASSIGN:
    case CTRL_L_ASSIGN:
    case CTRL_EDIT_BUTTON:
      return false;
    default:
      return true;
  }
}

std::vector<int> CommandFieldPositions(const std::vector<const PARAM_INFO*>& params) {
  std::vector<int> out;
  for (size_t i = 0; i < params.size(); ++i) {
    if (params[i] != nullptr && CarriesCommandField(params[i]->nCtrlType)) out.push_back(static_cast<int>(i));
  }
  return out;
}

}  // namespace brelvano
