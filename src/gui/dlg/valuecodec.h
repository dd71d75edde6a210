// One encoder and its decoder for each kind of value that the settings page, the detail dialogs,
// the profile files and the device lines carry, so that a value read, shown, saved and written
// comes back the same. Record field forms on the wire (coordinates, scaled decimals, BLE fields)
// stay in numberedvalues.h and blerecordcodec.h; the kinds here are the stored and typed forms.
#pragma once

#include "gui/dlg/definitionmodel.h"
#include "gui/dlg/messagewords.h"
#include "platform/cstring.h"

namespace brelvano {

// ---- Combo position ----
// A position written as a non-negative decimal of at most nine digits; -1 for any other text.
int DecimalIndex(const CString& text);
// How the model keeps a choice: the option's position "%02d" (numbered set with an XML
// definition), or the option's own untranslated label (JSON definitions and the $-command set),
// never the label the interface shows.
enum class ComboForm { kPosition, kLabel };
ComboForm StoredComboForm(bool numberedSet, bool json);
// The stored text of option (from 0) of p; empty when p has no such option.
CString EncodeComboChoice(const PARAM_INFO& p, int option, ComboForm form);
// The option a stored text stands for (a label in its own letter case first, else in any); -1 when it
// stands for none.
int DecodeComboChoice(const PARAM_INFO& p, const CString& stored, ComboForm form);
// The option whose own label is own (letter case aside); -1 when none is. The shown labels are not
// looked at: the interface's language may give two options one word.
int FindOwnOption(const PARAM_OPTION* pOptions, int nOptions, const CString& own);
inline int FindOwnOption(const PARAM_INFO& p, const CString& own) { return FindOwnOption(p.pOptions, p.nOptions, own); }
inline int FindOwnOption(const SUBGROUP_PARAM& row, const CString& own) {
  return FindOwnOption(row.pOptions, row.nOptions, own);
}
// The device's form of a choice: "%02d" of the position (XML) or of the option's value (JSON).
CString ComboChoiceToDevice(const PARAM_INFO& p, int option, ComboForm form);
// The option a device's "%02d" form stands for; -1 when none.
int ComboChoiceFromDevice(const PARAM_INFO& p, const CString& device, ComboForm form);

// ---- Alert number ----
// The stored text of an alert number: "%02d" for a JSON definition, "%02X" otherwise.
CString EncodeAlertNumber(int number, bool json);
int DecodeAlertNumber(const CString& stored, bool json);
// The device's form of an alert number is always "%02X".
CString AlertNumberToDevice(const CString& stored, bool json);
CString AlertNumberFromDevice(const CString& hex, bool json);

// ---- Decimal as typed ----
// A decimal the user typed in any locale, as the device takes it: ',' as decimal separator becomes
// '.', blanks around it go. Any other text is kept for its own check.
CString TypedDecimal(const CString& text);
// A number read from a record as the dialogs show it for editing: whole numbers as their integer,
// others with every decimal they carry (trailing zeros dropped), never rounded.
CString ShownDecimal(const CString& text);

// ---- Hex field ----
// A hexadecimal text in its field of width digits: padded with '0' at its end. FALSE with a message
// when it holds another character or is wider than the field.
bool EncodeHexField(const CString& text, int width, CString& out, CString& error);
// Why a typed hexadecimal number cannot go into its field of width digits as it stands (no word
// when it can): it is empty, holds a character that is not a hexadecimal digit (a "0x" prefix
// too) or has another count of digits than the field (width 0: any count).
Words RefuseHexNumber(const CString& text, int width);
// The width a hexadecimal field of a definition parameter takes on the line (2 without a size).
int HexFieldWidth(int nSize);

// ---- Text field ----
// The device lines are written in the device's character set (Korean code page 949). TRUE when
// every character of text is carried by it; otherwise FALSE with the first character it lacks.
bool DeviceCanCarry(const CString& text, CString* pLost = nullptr);
// The message for a text of the parameter name holding a character the device cannot carry (lost
// empty: the character is not shown, as for a password).
CString UncarriedTextMessage(const CString& name, const CString& lost, Outcome outcome);
// A typed text that travels inside a device line: FALSE with a message naming the parameter when
// it holds the line's delimiter, a character of extra (e.g. "#") or a line break, which would
// split the line and shift every later field, or a character the device's character set cannot
// carry (it would reach the device as '?'). The message of a secret (a password) names no
// character of it.
bool CheckTextField(const CString& text, wchar_t delimiter, const CString& extra, const CString& name,
                    CString& error, bool secret = false);

}  // namespace brelvano
