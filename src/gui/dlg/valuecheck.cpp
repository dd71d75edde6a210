// The checks every writer asks before a value goes out (see valuecheck.h).
#include "gui/dlg/valuecheck.h"

#include <climits>

#include "gui/dlg/blerecordcodec.h"
#include "gui/dlg/valuecodec.h"

namespace brelvano {

namespace {

// text / 10^decimals as a decimal text, for a range in a message.
CString ScaledText(long long v, int decimals) {
  // Builds the plain digits, then places the point by count: v -5 with decimals 2 prints "-5",
  // pads the digits "5" to "005", splits them into whole "0" and fraction "05", and gives "-0.05";
  // v 12300 gives whole "123" and fraction "00", which trims away, so "123".
  CString s;
  s.Format(L"%lld", v);
  if (decimals <= 0) return s;
  const bool negative = v < 0;
  CString digits = negative ? s.Mid(1) : s;
  while (digits.GetLength() <= decimals) digits = L"0" + digits;
  CString whole = digits.Left(digits.GetLength() - decimals);
  CString fraction = digits.Right(decimals);
  fraction.TrimRight(L'0');
  CString out = (negative ? CString(L"-") : CString()) + whole;
  if (!fraction.IsEmpty()) out += L"." + fraction;
  return out;
}

// The character set is asked first, so a text that fails both checks is refused for the character
// the device lacks; a secret passes an empty lost character, which gives the message that shows no
// character. A delimiter of 0 checks no delimiter.
CString TextRefusal(const CString& text, wchar_t delimiter, const CString& extra, const CString& field, bool secret,
                    Outcome outcome) {
  CString lost;
  if (!DeviceCanCarry(text, &lost)) return UncarriedTextMessage(field, secret ? CString() : lost, outcome);
  bool bad = text.Find(L'\r') >= 0 || text.Find(L'\n') >= 0 || (delimiter != 0 && text.Find(delimiter) >= 0);
  for (int i = 0; !bad && i < extra.GetLength(); ++i) bad = text.Find(extra[i]) >= 0;
  if (!bad) return CString();
  // The list names the delimiter first, then each extra character that differs from it, joined by
  // ", ": delimiter ',' with extra "#," lists ',' and '#' once each. With neither, only the line
  // break is named.
  CString forbidden;
  if (delimiter != 0) forbidden.Format(L"'%c'", delimiter);
  for (int i = 0; i < extra.GetLength(); ++i) {
    if (extra[i] == delimiter) continue;
    CString c;
    c.Format(L"'%c'", extra[i]);
    forbidden += (forbidden.IsEmpty() ? CString() : CString(L", ")) + c;
  }
  return RefusalMessage(field, forbidden.IsEmpty() ? Words(kMsgHoldsLineBreak) : Words(kMsgHoldsOrLineBreak, {forbidden}),
                        outcome);
}

}  // namespace

CString RefusalMessage(const CString& field, const Words& why, Outcome outcome) {
  return MessageWordWith(kMsgValueOf, field, why.Text()) + outcome.Ending();
}

// Checks in order (empty, the text's own form, scaling, range), and the first reason found is the
// one reported. With decimals below 0 the text is checked and scaled as for 0 decimals, and only
// the not-a-whole-number reason is dropped.
CString RefuseNumber(const CString& text, int decimals, long long low, long long high, const CString& field,
                     Outcome outcome) {
  const CString typed = TypedDecimal(text);
  Words why = typed.IsEmpty() ? Words(kMsgIsEmpty) : RefuseDecimalText(typed, decimals < 0 ? 0 : decimals);
  if (decimals < 0 && why.Word() == kMsgNotAWholeNumber) why = Words();
  if (decimals < 0) decimals = 0;
  long long v = 0;
  if (why.IsEmpty() && !ScaleDecimalText(typed, decimals, v)) why = Words(kMsgNotANumber);
  // The range is shown in the user's scale: decimals 1 with low -100 and high 100 reads from "-10"
  // to "10".
  if (why.IsEmpty() && (v < low || v > high))
    why = Words(kMsgNotFromTo, {ScaledText(low, decimals), ScaledText(high, decimals)});
  return why.IsEmpty() ? CString() : RefusalMessage(field, why, outcome);
}

CString RefuseTypedNumber(const CString& text, const CString& field, Outcome outcome) {
  // An empty typed number passes; any other text is bounded only by the range of long long.
  return text.IsEmpty() ? CString() : RefuseNumber(text, -1, LLONG_MIN, LLONG_MAX, field, outcome);
}

CString RefuseHex(const CString& text, int width, const CString& field, Outcome outcome) {
  const Words why = RefuseHexNumber(text, width);
  return why.IsEmpty() ? CString() : RefusalMessage(field, why, outcome);
}

CString RefuseBitMap(const CString& text, int nMax, const CString& stored, const CString& field,
                     Outcome outcome) {
  // nMax is rounded down to whole bytes, so 5 digits become 4; with no size the width is the
  // stored value's length, and an empty stored value then allows any count of digits.
  return RefuseHex(text, nMax > 0 ? nMax / 2 * 2 : stored.GetLength(), field, outcome);
}

CString RefuseText(const CString& text, wchar_t delimiter, const CString& extra, const CString& field,
                   Outcome outcome) {
  return TextRefusal(text, delimiter, extra, field, false, outcome);
}

CString RefusePassword(const CString& text, wchar_t delimiter, const CString& extra, const CString& field,
                       Outcome outcome) {
  return TextRefusal(text, delimiter, extra, field, true, outcome);
}

CString RefusePosition(const CString& text, Axis axis, const CString& field, Outcome outcome) {
  const bool latitude = axis == Axis::kLatitude;
  // The limits are 90 and 180 degrees in millionths: "45,5" becomes "45.5" and scales to 45500000,
  // within a latitude's 90000000.
  const long long limit = latitude ? 90000000LL : 180000000LL;
  const CString typed = TypedDecimal(text);
  Words why = typed.IsEmpty() ? Words(kMsgIsEmpty) : RefuseDecimalText(typed, 6);
  long long v = 0;
  if (why.IsEmpty() && !ScaleDecimalText(typed, 6, v)) why = Words(kMsgNotANumber);
  if (why.IsEmpty() && (v < -limit || v > limit)) why = Words(latitude ? kMsgNotLatitude : kMsgNotLongitude);
  return why.IsEmpty() ? CString() : RefusalMessage(field, why, outcome);
}

CString RefuseGapGroupValue(const CString& text, const CString& ownName, const CString& field,
                            Outcome outcome) {
  // The name tests run in this order, so a name holding "Gap" is a gap whatever else it holds; a
  // name matching none is a decimal with six places. The bounds are those of a 32-bit signed
  // number.
  if (ownName.Find(L"Gap") >= 0) return RefuseNumber(text, 0, -0x7FFFFFFFLL, 0x7FFFFFFFLL, field, outcome);
  if (ownName.Find(L"Lat") >= 0) return RefusePosition(text, Axis::kLatitude, field, outcome);
  if (ownName.Find(L"Lng") >= 0 || ownName.Find(L"Lon") >= 0) return RefusePosition(text, Axis::kLongitude, field, outcome);
  return RefuseNumber(text, 6, -0x7FFFFFFFLL, 0x7FFFFFFFLL, field, outcome);
}

CString RefuseListEntry(int option, int count, const CString& field, Outcome outcome) {
  if (option >= 0 && option < count) return CString();
  return RefusalMessage(field, Words(kMsgNoChoice), outcome);
}

CString RefuseParamValue(const PARAM_INFO& p, const CString& value, wchar_t delimiter, int option, const CString& field,
                         Outcome outcome, bool deviceHeld) {
  // held means the value is the one the page got, and either a device holds it or it is not empty;
  // in a file session an empty stored value is therefore not held and is checked like any other.
  const bool held = value == p.strValue && (deviceHeld || !value.IsEmpty());
  switch (p.nCtrlType) {
    case CTRL_PASSWD:
      return RefusePassword(value, delimiter, CString(), field, outcome);
    case CTRL_EDIT:
    case CTRL_IP:
      return RefuseText(value, delimiter, CString(), field, outcome);
    case CTRL_EDIT_NUMBER: {
      // The text checks come first, so a number holding the delimiter is refused for that rather
      // than as not a number.
      const CString text = RefuseText(value, delimiter, CString(), field, outcome);
      return text.IsEmpty() ? RefuseTypedNumber(value, field, outcome) : text;
    }
    case CTRL_EDIT_BUTTON:
      // An empty map would go out as a field of no bits: the device would lose its own, unless the
      // device holds it empty itself (a profile saved from it holds it so).
      if (value.IsEmpty() && held) return CString();
      return RefuseBitMap(value, p.nMax, p.strValue, field, outcome);
    case CTRL_COMBO:
      // An empty choice chooses no option: the device would get a field of none. The device's own
      // value of no option (or its empty one) goes back as it came: a profile saved from it holds it.
      if (option < 0 && held) return CString();
      return RefuseListEntry(option, p.nOptions, field, outcome);
    default:
      return CString();
  }
}

}  // namespace brelvano
