// One check per kind of value a writer puts on a device line or into a file: each gives an empty
// text when the value can be written whole, else the message that refuses it, naming the parameter
// by the caption the user sees (field) and ending with what came of it (outcome). Every writer asks
// these before it sends or saves anything, so that a value reaches the device whole or not at all.
#pragma once

#include "gui/dlg/definitionmodel.h"
#include "gui/dlg/messagewords.h"
#include "platform/cstring.h"

namespace brelvano {

inline constexpr MessageWord kNothingSent = kMsgNothingSent;
inline constexpr MessageWord kNothingSaved = kMsgNothingSaved;

// The message that refuses the value of field for the reason why (kMsgNotANumber); outcome
// nullptr leaves it to the caller to end the message.
CString RefusalMessage(const CString& field, const Words& why, Outcome outcome = kNothingSent);

// A number with its decimals: a decimal text (',' or '.' as separator) that carries no fraction its
// field would cut, and whose value scaled by 10^decimals lies from low to high. Decimals below 0: a
// field that carries the number as typed, with any decimals (low and high then bound its whole part).
CString RefuseNumber(const CString& text, int decimals, long long low, long long high, const CString& field,
                     Outcome outcome = kNothingSent);
// A number a field carries as typed, with any decimals: empty, or a decimal text (either separator).
CString RefuseTypedNumber(const CString& text, const CString& field, Outcome outcome = kNothingSent);
// A hexadecimal number of width digits (width 0: any count): no "0x" prefix, no other character.
CString RefuseHex(const CString& text, int width, const CString& field, Outcome outcome = kNothingSent);
// A bit map typed as its hexadecimal number of the map's own width: its definition's size in digits
// (nMax, whole bytes of it), else the width of the value the device holds (stored).
CString RefuseBitMap(const CString& text, int nMax, const CString& stored, const CString& field,
                     Outcome outcome = kNothingSent);
// A text inside a device line: no delimiter, no character of extra (e.g. "#"), no line break, and
// only characters the device's character set carries.
CString RefuseText(const CString& text, wchar_t delimiter, const CString& extra, const CString& field,
                   Outcome outcome = kNothingSent);
// A password: as a text, but its message shows none of its characters.
CString RefusePassword(const CString& text, wchar_t delimiter, const CString& extra, const CString& field,
                       Outcome outcome = kNothingSent);
// A position in degrees, written in millionths: a latitude within 90, a longitude within 180.
enum class Axis { kLatitude, kLongitude };
CString RefusePosition(const CString& text, Axis axis, const CString& field, Outcome outcome = kNothingSent);
// A value of a Gap/Group triple, by its parameter's own name (ownName): a latitude or a longitude in
// degrees, written in millionths; a gap as a whole number; either in the eight-digit signed field.
CString RefuseGapGroupValue(const CString& text, const CString& ownName, const CString& field,
                            Outcome outcome = kNothingSent);
// A list entry: the chosen option (from 0) is one of the count the list offers.
CString RefuseListEntry(int option, int count, const CString& field, Outcome outcome = kNothingSent);

// A parameter's value as a line or a file carries it, by the kind of its control: a text or an
// address (RefuseText), a password, a number as typed, a report bit map of its own width, a choice
// (option: the option the value stands for, -1 for none, as for an empty value). A choice or a map
// the device holds itself (a choice of no option, an empty one) is taken as it came. Kinds without
// a check of their own are taken. deviceHeld false: the page's values are a definition file's, no
// device holds them (a file session): an empty choice or map is then no value a device takes.
CString RefuseParamValue(const PARAM_INFO& p, const CString& value, wchar_t delimiter, int option, const CString& field,
                         Outcome outcome = kNothingSent, bool deviceHeld = true);

}  // namespace brelvano
