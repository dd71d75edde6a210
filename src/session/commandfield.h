// One field of a $-command set page's command as it was composed, and a command's list of them:
// the acknowledgement of the command is applied to the parameters these name.
#pragma once

#include <vector>

#include "platform/cstring.h"

namespace brelvano {

// One field of a command as it was composed: the parameter's position in its page's list and the
// value that went out for it.
struct CommandField {
  int position = -1;
  CString value;
};
using CommandFields = std::vector<CommandField>;

}  // namespace brelvano
