// The field list of a $-command set page: which parameters of a page carry a field of the page's
// command. The page's SEND, the applier of the device's acknowledgement and the XML profile use
// this one list, so that a value sent, acknowledged and saved lands in its own parameter.
#pragma once

#include <vector>

#include "gui/dlg/definitionmodel.h"
#include "platform/cstring.h"

namespace brelvano {

// Whether a parameter of this control type carries a field of its page's command. Check boxes,
// sub-group rows, alert ids, assignments and the SET button's parameter have commands of their own.
bool CarriesCommandField(int nCtrlType);

// One field of a command as it was composed: the parameter's position in its page's list and the
// value that went out for it.
struct CommandField {
  int position = -1;
  CString value;
};
using CommandFields = std::vector<CommandField>;

// The positions, in a page's parameter list, of the parameters that carry a field, in order.
std::vector<int> CommandFieldPositions(const std::vector<const PARAM_INFO*>& params);

}  // namespace brelvano
