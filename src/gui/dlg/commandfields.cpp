// The field list of a $-command set page (see commandfields.h).
#include "gui/dlg/commandfields.h"

#include "gui/dlg/numberedvalues.h"
#include "reference/default/multilanguage.h"

namespace brelvano {

namespace {
// The option value an Authentication combo sends as the letter "A"; ComboLetter and
// ComboFieldValue both use this constant, so the two directions stay consistent.
constexpr int kAuthenticationLetterValue = 2;
constexpr const wchar_t kNumericServerTypeModel[] = L"VR325";
// Language texts of the names.
constexpr UINT kTextAuthentication = 1129;
constexpr UINT kTextServerType = 1229;
constexpr UINT kTextBackupServerType = 1230;

// An empty part is refused outright. A name the language library lacks is left empty by
// LetterFormNamesOf, so it cannot match every parameter.
bool Holds(const CString& name, const CString& part) { return !part.IsEmpty() && name.Find(part) >= 0; }

bool IsAuthentication(const PARAM_INFO& p, const LetterFormNames& names) {
  const CString& own = ParamOwnName(p);
  // The English own name always counts. The library's name counts only when loaded, and it must
  // match the whole name, not a part of it.
  return own == L"Authentication" || (!names.authentication.IsEmpty() && own == names.authentication);
}

bool IsServerType(const PARAM_INFO& p, const CString& strModelToken, const LetterFormNames& names) {
  // "Backup Server Type" holds "Server Type".
  const CString& own = ParamOwnName(p);
  // On the numeric model token no name qualifies, so the combo's values travel as plain numbers.
  return (own.Find(L"Server Type") >= 0 || Holds(own, names.serverType) || Holds(own, names.backupServerType)) &&
         strModelToken != kNumericServerTypeModel;
}
}  // namespace

LetterFormNames LetterFormNamesOf(const CMultiLanguage& language) {
  auto text = [&language](UINT id) {
    const CString t = language.LoadString(id);
    // A failed load returns the library's error text. It becomes empty here, so no parameter is
    // recognised by that error text.
    return t == kLanguageErrorText ? CString() : t;
  };
  return LetterFormNames{text(kTextAuthentication), text(kTextServerType), text(kTextBackupServerType)};
}

// Any type not listed counts as carrying a field. This includes the -1 that ControlTypeFromText
// returns for an unknown text.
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
    // Null entries are skipped but keep their index, so the positions point into params itself.
    // For example, {edit, null, check box, combo} gives {0, 3}.
    if (params[i] != nullptr && CarriesCommandField(params[i]->nCtrlType)) out.push_back(static_cast<int>(i));
  }
  return out;
}

CString ComboLetter(const PARAM_INFO& p, int nValue, const CString& strModelToken, const LetterFormNames& names) {
  if (IsAuthentication(p, names) && nValue == kAuthenticationLetterValue) return L"A";
  // Only values 0 and 1 have letters. A server type option of value 2 returns empty and goes out
  // as "2".
  if (IsServerType(p, strModelToken, names) && (nValue == 0 || nValue == 1)) return nValue == 0 ? L"T" : L"U";
  return CString();
}

int ComboFieldValue(const PARAM_INFO& p, const CString& field, const CString& strModelToken, const LetterFormNames& names) {
  if (IsAuthentication(p, names) && field == L"A") return kAuthenticationLetterValue;
  // This reverses ComboLetter: "T" gives 0 and "U" gives 1. Any other field, or a letter on an
  // unrecognised parameter, goes to TextToInt.
  if (IsServerType(p, strModelToken, names) && (field == L"T" || field == L"U")) return field == L"T" ? 0 : 1;
  return TextToInt(field);
}

CString ComboField(const PARAM_INFO& p, int option, const CString& strModelToken, const LetterFormNames& names) {
  // A missing array or an option outside 0..nOptions-1 yields an empty field, so pOptions is never
  // read out of range.
  if (p.pOptions == nullptr || option < 0 || option >= p.nOptions) return CString();
  const int value = p.pOptions[option].nValue;
  const CString letter = ComboLetter(p, value, strModelToken, names);
  if (!letter.IsEmpty()) return letter;
  CString out;
  // For example, an Authentication option of value 1 goes out as "1", while value 2 went out above
  // as "A".
  out.Format(L"%d", value);
  return out;
}

}  // namespace brelvano
