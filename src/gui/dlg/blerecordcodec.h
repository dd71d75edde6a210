// The wire form of a BLE record's values in the numbered-parameter set, and the texts the BLE page
// and its detail dialog show for them. Decimal values are scaled exactly from their text (0.29 with
// two decimals is 29, never 28), and a value that does not fit its fixed-width field is refused with
// a message instead of lengthening the line.
#pragma once

#include "gui/dlg/definitionmodel.h"
#include "gui/dlg/messagewords.h"
#include "platform/cstring.h"

namespace brelvano {

// text x 10^decimals, cut toward zero. The text is an optional sign, digits and an optional
// decimal separator ('.' or ',') with more digits; an empty text is 0. FALSE for any other text
// or a magnitude beyond 10^18.
bool ScaleDecimalText(const CString& text, int decimals, long long& value);
// Why a typed decimal cannot be written whole with the given decimals (no word when it can): it is
// not a number, or it carries a fraction its field would cut (kMsgNotAWholeNumber for a field
// without decimals). Trailing zeros beyond the decimals cut nothing.
Words RefuseDecimalText(const CString& text, int decimals);
// A value as the list and the detail dialog show it: a whole number as its integer, otherwise cut
// to the given decimals ("3.1415" with 2 gives "3.14"). A text that is not a number is kept.
CString FormatDecimalCut(const CString& text, int decimals);
// The values a number field without decimals of width digits carries: 0 to 16^width - 1 for one
// to three digits, the field's own two's complement from four to eight (-32768 to 32767 in four,
// -2^31 to 2^31 - 1 in eight); 0 to 0 for a width no writer takes.
void WholeFieldRange(int width, long long& low, long long& high);
// One value in its field: a choice as 2 hexadecimal digits, a number with decimals (or a plain
// edit) as sign and magnitude of nWidth digits, a number without decimals in the range
// WholeFieldRange gives as the last nWidth digits of its two's complement, a hexadecimal text as it is (shorter ones padded at their end;
// a field without a size is HexFieldWidth wide, for the writer, the reader and the detail dialog).
// FALSE with a message for a value that is not a number or does not fit its field.
bool EncodeBleValue(const CString& token, const FIELD_FORMAT& format, CString& out, CString& error);
// The reader of EncodeBleValue: takes one field of format from the front of values and gives its
// text ("%d" for whole fields, "%lf" for fields with decimals, a hexadecimal text as it stands).
// A plain edit is read as sign and magnitude like any signed number on the line; a number field
// without decimals whole, as WholeFieldRange reads it. A number field without a width (or wider than
// the writers take) takes the rest of values as it stands, a text EncodeBleValue refuses, so that
// no writer gives the record back without it. FALSE, nothing taken, for a type without a field.
bool DecodeBleValue(CString& values, const FIELD_FORMAT& format, CString& text);
// The record line the BLE page hands to the main window: "%02d" slot, "#", "%02d" active flag,
// the values one after the other, each in its own field (an empty one as its field's empty value;
// none for a record of only its slot and flag), CR. FALSE with a
// message when a value is refused, and in *pField (when given) the refused value's place among
// the record's values, from 0.
bool EncodeBleRecordLine(const BLE_INFO& record, CString& out, CString& error, int* pField = nullptr);

}  // namespace brelvano
