// The field list of a $-command set page: which parameters of a page carry a field of the page's
// command. The page's SEND, the applier of the device's acknowledgement and the XML profile use
// this one list, so that a value sent, acknowledged and saved lands in its own parameter.
#pragma once

#include <vector>

#include "gui/dlg/definitionmodel.h"
#include "platform/cstring.h"
#include "session/commandfield.h"

class CMultiLanguage;

namespace brelvano {

// Whether a parameter of this control type carries a field of its page's command. Check boxes,
// sub-group rows, alert ids, assignments and the SET button's parameter have commands of their own.
bool CarriesCommandField(int nCtrlType);

// The positions, in a page's parameter list, of the parameters that carry a field, in order.
std::vector<int> CommandFieldPositions(const std::vector<const PARAM_INFO*>& params);

// Letter forms of a combo's choice: an "Authentication" combo sends its option of value 2 as "A",
// a server type combo ("Server Type", "Backup Server Type") its options 0 and 1 as "T" and "U"
// (except on the model token "VR325", which takes them as numbers). The parameter is recognised by
// the definition's own name, never by its shown (translated) name, so that every interface language
// sends the same line. The page's SEND, the XML profile and the acknowledgement applier use this
// one pair.
// A definition file written in the interface's language (a local Portuguese definition) names these
// parameters as that language's texts do: those names are recognised too.
struct LetterFormNames {
  CString authentication;
  CString serverType;
  CString backupServerType;
};
// The names of the loaded language library (empty where it has none).
LetterFormNames LetterFormNamesOf(const CMultiLanguage& language);
// The letter for the option value nValue of p; empty when the value travels as its number.
CString ComboLetter(const PARAM_INFO& p, int nValue, const CString& strModelToken, const LetterFormNames& names = {});
// The option value a field sent for p stands for: a letter form, or the field's number.
int ComboFieldValue(const PARAM_INFO& p, const CString& field, const CString& strModelToken,
                    const LetterFormNames& names = {});
// The field a choice of p (its option at position option) goes out as.
CString ComboField(const PARAM_INFO& p, int option, const CString& strModelToken, const LetterFormNames& names = {});

}  // namespace brelvano
