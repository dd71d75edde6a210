// The value forms of the numbered-parameter command set (see numberedvalues.h).
#include "gui/dlg/numberedvalues.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "gui/dlg/blerecordcodec.h"
#include "gui/dlg/pagehelpers.h"
#include "gui/dlg/valuecodec.h"
#include "platform/codepage.h"
#include "platform/crt.h"
#include "platform/trace.h"

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f'; }

// Letters count as digits 10 to 35 in either case; a character that is no digit of base gives -1.
// For example, 'f' in base 16 gives 15, while 'g' in base 16 and '9' in base 8 both give -1.
int DigitInBase(wchar_t c, int base) {
  int v = -1;
  if (c >= L'0' && c <= L'9') v = c - L'0';
  else if (c >= L'A' && c <= L'Z') v = c - L'A' + 10;
  else if (c >= L'a' && c <= L'z') v = c - L'a' + 10;
  return v >= 0 && v < base ? v : -1;
}

// The leading number of a text in base (blanks, sign, "0x" for base 16), clamped to 64 bits.
long long LeadingNumber(const CString& text, int base, bool* pAnyDigit = nullptr) {
  int i = 0;
  const int n = text.GetLength();
  while (i < n && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
  // "0x" is skipped only when a hex digit follows it. "0x" alone, or "0xZ", reads as the number 0
  // and stops at the 'x'.
  if (base == 16 && i + 1 < n && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X') &&
      i + 2 < n && DigitInBase(text[i + 2], 16) >= 0)
    i += 2;
  unsigned long long v = 0;
  bool any = false;
  bool overflow = false;
  for (; i < n; ++i) {
    const int d = DigitInBase(text[i], base);
    if (d < 0) break;
    any = true;
    // Once an overflow is seen, v stops growing, but the loop still runs over the remaining digits
    // so pAnyDigit stays accurate.
    if (v > (ULLONG_MAX - static_cast<unsigned>(d)) / static_cast<unsigned>(base)) overflow = true;
    else v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  }
  if (pAnyDigit != nullptr) *pAnyDigit = any;
  // A value beyond the range of long long is clamped rather than wrapped. "FFFFFFFFFFFFFFFFF" in
  // base 16 gives LLONG_MAX, and with a leading '-' it gives LLONG_MIN.
  if (overflow || v > static_cast<unsigned long long>(LLONG_MAX)) return negative ? LLONG_MIN : LLONG_MAX;
  const long long s = static_cast<long long>(v);
  return negative ? -s : s;
}

CString PadHex(unsigned long long v, int w) {
  CString digits;
  digits.Format(L"%llX", v);
  while (digits.GetLength() < w) digits.Insert(0, L'0');
  return digits;
}

// The sign bit of w digits, worked out in 32 bits (widths above 8 use bit 31).
unsigned long long SignBit(int w) {
  // w is clamped to 1..8, so the sign bit is bit 4w-1. w=2 gives 0x80, w=4 gives 0x8000, and w=8
  // or more gives 0x80000000.
  if (w < 1) w = 1;
  if (w > 8) w = 8;
  return 1ULL << (4 * w - 1);
}

CString SignMagnitude(bool negative, unsigned long long magnitude, int w) {
  // The form is sign and magnitude, not two's complement. -5 in 8 digits is the sign bit
  // 0x80000000 plus 5, written "80000005".
  return PadHex(negative ? SignBit(w) + magnitude : magnitude, w);
}

// A scaled integer from a plain decimal text ("-12.345", "-12,345"); FALSE when the text is no plain decimal.
bool ExactScaled(const CString& text, int decimals, bool& negative, unsigned long long& magnitude) {
  int i = 0;
  const int n = text.GetLength();
  while (i < n && IsBlank(text[i])) ++i;
  negative = false;
  // Trailing text after the digits ends the scan without an error, so "12.5km" reads as 12.5. Only
  // one separator is taken; a second one also ends the scan.
  if (i < n && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
  unsigned long long v = 0;
  bool any = false;
  bool point = false;
  int fraction = 0;
  bool nonZero = false;
  for (; i < n; ++i) {
    const wchar_t c = text[i];
    // Either decimal separator: a decimal typed in a comma locale is the same number.
    if ((c == L'.' || c == L',') && !point) {
      point = true;
      continue;
    }
    if (c < L'0' || c > L'9') break;
    any = true;
    if (c != L'0') nonZero = true;
    if (point) {
      // Fraction digits beyond decimals are skipped rather than rounded. With decimals 6,
      // "1.2345678" keeps 1234567, which is 1.234567 scaled.
      if (fraction >= decimals) continue;  // cut towards zero
      ++fraction;
    }
    // The bound 0x7FFFFFFFFFFF keeps v*10 far inside 64 bits, so the multiplication below can
    // never overflow.
    if (v > 0x7FFFFFFFFFFFULL) return false;  // far beyond any field
    v = v * 10 + static_cast<unsigned>(c - L'0');
  }
  // An exponent or another number form: not a plain decimal.
  if (i < n && (text[i] == L'e' || text[i] == L'E')) return false;
  // A text with no digits, an empty one included, gives magnitude 0 and counts as a plain decimal.
  if (!any) {
    magnitude = 0;
    negative = false;
    return true;
  }
  // Short fractions are padded out to decimals. With decimals 6, "-12.345" holds 12345 with 3
  // fraction digits and becomes 12345000.
  for (; fraction < decimals; ++fraction) {
    if (v > 0x7FFFFFFFFFFFULL) return false;
    v *= 10;
  }
  magnitude = v;
  // A zero such as "-0.00" loses its sign, so it is written as plain 0, not with the sign bit set.
  negative = negative && nonZero;
  return true;
}

double Power10(int d) { return std::pow(10.0, d); }

}  // namespace

// ---- Texts and numbers ----

BOOL IsNumber(const CString& text) {
  if (text.IsEmpty()) return FALSE;
  const wchar_t first = text[0];
  // Only an optional leading '-' followed by ASCII digits is accepted; '+', blanks and a decimal
  // point are all refused.
  if (first != L'-' && (first < L'0' || first > L'9')) return FALSE;
  for (int i = 1; i < text.GetLength(); ++i) {
    if (text[i] < L'0' || text[i] > L'9') return FALSE;
  }
  return TRUE;
}

BOOL IsDigit(char ch) { return ch >= '0' && ch <= '9' ? TRUE : FALSE; }

int CountChar(const CString& text, wchar_t ch) {
  int count = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] == ch) ++count;
  }
  return count;
}

int TextToInt(const CString& text) { return _wtoi(text); }

double TextToDouble(const CString& text) { return _wtof(text); }

// ---- Hexadecimal digits and sums ----

int HexDigitValue(wchar_t ch) {
  const int d = DigitInBase(ch, 16);
  // A character that is no hex digit counts as 0 rather than failing.
  return d < 0 ? 0 : d;
}

unsigned short SumHexDigits(const CString& text) {
  unsigned short sum = 0;
  for (int i = 0; i < text.GetLength(); ++i) sum = static_cast<unsigned short>(sum + HexDigitValue(text[i]));
  return sum;
}

// Each character's digit value comes first, then the sum of all of them. "1F" gives {1, 15, 16}.
std::vector<unsigned short> HexTextToBytes(const CString& text) {
  std::vector<unsigned short> out;
  out.reserve(static_cast<size_t>(text.GetLength()) + 1);
  for (int i = 0; i < text.GetLength(); ++i) out.push_back(static_cast<unsigned short>(HexDigitValue(text[i])));
  out.push_back(SumHexDigits(text));
  return out;
}

CString BytesToHexText(CString& sumText, const unsigned char* pBytes, int nCount) {
  CString out;
  for (int i = 0; pBytes != nullptr && i < nCount; ++i) {
    CString pair;
    pair.Format(L"%02X", static_cast<unsigned>(pBytes[i]));
    out += pair;
  }
  // The sum is taken modulo 256 (see ByteSum) and written as two hex digits. For example, bytes
  // 0xFF and 0x02 give "01".
  sumText.Format(L"%02X", static_cast<unsigned>(ByteSum(pBytes, nCount)));
  return out;
}

unsigned char ByteSum(const unsigned char* pBytes, int nCount) {
  unsigned char sum = 0;
  for (int i = 0; pBytes != nullptr && i < nCount; ++i) sum = static_cast<unsigned char>(sum + pBytes[i]);
  return sum;
}

unsigned char SumHexBytePairs(const CString& text, int n) {
  unsigned char sum = 0;
  // Pairs are read from the start of text. A pair beyond the text's length, or a last lone digit,
  // stops the sum early.
  for (int i = 0; i < n && 2 * i + 1 < text.GetLength(); ++i) {
    sum = static_cast<unsigned char>(sum + HexDigitValue(text[2 * i]) * 16 + HexDigitValue(text[2 * i + 1]));
  }
  return sum;
}

CString TextToHexCodes(const CString& text) {
  CString out;
  for (int i = 0; i < text.GetLength(); ++i) {
    CString code;
    // Each character's code is written in at least two hex digits ("A" gives "41"). A code above
    // 0xFF gives more digits, so the output is not always twice the text's length.
    code.Format(L"%02X", static_cast<unsigned>(text[i]));
    out += code;
  }
  return out;
}

// ---- Bit sets ----

std::vector<unsigned char> BinaryTextToBytes(const CString& bits) {
  const int n = bits.GetLength();
  // The first character of bits is the lowest bit of the last byte. "100000001" (9 bits, 2 bytes)
  // gives {0x01, 0x01}: k=0 sets bit 0 of byte 1, and k=8 sets bit 0 of byte 0.
  const int nBytes = (n + 7) / 8;
  std::vector<unsigned char> out(static_cast<size_t>(nBytes), 0);
  for (int k = 0; k < n; ++k) {
    // A character whose code is a multiple of 48, such as '0', leaves its bit clear; any other
    // character sets it.
    if (static_cast<unsigned>(bits[k]) % 48 == 0) continue;
    out[static_cast<size_t>(nBytes - 1 - k / 8)] |= static_cast<unsigned char>(1u << (k % 8));
  }
  return out;
}

CString IntToBinaryText(const CString& hex) {
  CString out;
  for (int i = 0; i < hex.GetLength(); ++i) {
    CString four;
    // Each hex digit becomes four binary characters: "A" gives 10, then 1010, so "A5" gives
    // "10100101".
    four.Format(L"%04d", IntToBinaryDigits(HexDigitValue(hex[i])));
    out += four;
  }
  return out;
}

int IntToBinaryDigits(int value) {
  if (value <= 0) return 0;
  long long digits = 0;
  long long place = 1;
  // The bits are written as decimal digits, so 5 gives the int 101. Places stop at 10^9, so only
  // the low ten bits are shown.
  while (value > 0 && place <= 1000000000LL) {
    digits += (value & 1) * place;
    place *= 10;
    value >>= 1;
  }
  return digits > INT_MAX ? INT_MAX : static_cast<int>(digits);
}

// ---- Padded and signed hexadecimal ----

CString IntToPaddedText(int value, int w) { return PadHex(static_cast<uint32_t>(value), w); }

CString UIntToPaddedText(unsigned value, int w) { return PadHex(value, w); }

CString LongToPaddedText(long value, int w) { return PadHex(static_cast<uint32_t>(value), w); }

CString DoubleToSignedHex(double value, int w) {
  // NaN is written as 0. The whole part is cut toward zero and clamped to ±2147483647, so the
  // magnitude always fits below bit 31.
  if (std::isnan(value)) value = 0.0;
  double t = std::trunc(value);
  if (t > 2147483647.0) t = 2147483647.0;
  if (t < -2147483647.0) t = -2147483647.0;
  const long long whole = static_cast<long long>(t);
  if (value < 0) return SignMagnitude(true, static_cast<unsigned long long>(-whole), w);
  return SignMagnitude(false, static_cast<unsigned long long>(whole), w);
}

CString ScaledTextToSignedHex(const CString& text, int decimals, int w) {
  bool negative = false;
  unsigned long long magnitude = 0;
  // Plain decimals are scaled exactly, which avoids the rounding error of a double. Their
  // magnitude is clamped to 0x7FFFFFFF, so it never reaches bit 31.
  if (decimals >= 0 && decimals <= 12 && ExactScaled(text, decimals, negative, magnitude)) {
    if (magnitude > 0x7FFFFFFFULL) magnitude = 0x7FFFFFFFULL;
    return SignMagnitude(negative, magnitude, w);
  }
  // Another number form: the product, taken to the integer it lies within a millionth of.
  double v = TextToDouble(text) * Power10(decimals);
  const double nearest = std::round(v);
  if (std::fabs(v - nearest) < 1e-6) v = nearest;
  return DoubleToSignedHex(v, w);
}

// Degrees are stored as millionths in 8 sign-magnitude digits. "-33.5" gives 33500000 = 0x1FF2B60,
// which is "01FF2B60" with the sign bit added, so "81FF2B60".
CString CoordinateToHex(const CString& degrees) { return ScaledTextToSignedHex(degrees, 6, 8); }

double SignedHexToDouble(const CString& text, int base, BOOL bSigned) {
  if (base < 2 || base > 36) base = 16;
  long long v = LeadingNumber(text, base);
  const int n = text.GetLength();
  // The sign bit follows the text's own length, 4n-1. With "81FF2B60" (n=8) the sign is
  // 0x80000000, and sign - v gives -0x1FF2B60 = -33500000, the reverse of CoordinateToHex.
  if (bSigned && n >= 1 && n <= 15) {
    const long long sign = 1LL << (4 * n - 1);
    if ((v & sign) != 0) v = sign - v;
  }
  return static_cast<double>(v);
}

CString SignedHexToScaledText(const CString& hex, int decimals) {
  CString out;
  // The output is written with %lf, so it always has six decimals, e.g. "-33.500000".
  out.Format(L"%lf", SignedHexToDouble(hex, 16, TRUE) / Power10(decimals));
  return out;
}

int HexTextToLong(const CString& text) {
  const long long v = LeadingNumber(text, 16);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

int HexTextToShort(const CString& text) {
  // The low 16 bits of the number as written: an eight-digit field holding a negative number in its
  // two's complement ("FFFFFFFE") lies above the 32-bit clamp and would otherwise read back as -1.
  const auto v = static_cast<unsigned long long>(LeadingNumber(text, 16));
  return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFFu));
}

BOOL IsWholeNumber(double value) {
  // A value outside the int range or NaN is refused before the cast, so the cast to int stays
  // defined.
  if (std::isnan(value) || value > 2147483647.0 || value < -2147483648.0) return FALSE;
  return value - static_cast<double>(static_cast<int>(value)) == 0.0 ? TRUE : FALSE;
}

// ---- System code page ----

std::string WideToAnsi(const CString& text) { return platform::TextToBytes(CP_ACP, text); }

CString AnsiToWide(const std::string& bytes) { return platform::BytesToText(CP_ACP, bytes); }

// ---- Definition lookups ----

std::vector<const PARAM_INFO*> ParamsOfCode(const DefinitionView& def, int code) {
  std::vector<const PARAM_INFO*> out;
  // Every tab whose nTabId equals code adds its parameters, in tab order and then in list order.
  // Null list entries are dropped, and missing tabs or lists give an empty result.
  if (def.pTabs == nullptr || def.pLists == nullptr) return out;
  for (int t = 0; t < def.nTabCount && t < kMaxTabs; ++t) {
    if (def.pTabs[t].nTabId != code) continue;
    const CPtrList& list = def.pLists[t];
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
      const auto* p = static_cast<const PARAM_INFO*>(list.GetNext(pos));
      if (p != nullptr) out.push_back(p);
    }
  }
  return out;
}

BOOL FindEnableValue(const DefinitionView& def, int code, const CString& id) {
  const int nId = TextToInt(id);
  for (const PARAM_INFO* p : ParamsOfCode(def, code)) {
    if (p->nId != nId) continue;
    if (p->strValue == L"Enable") return TRUE;
    // A choice the device gave: its position (its option's value in a JSON definition).
    const int option = brelvano::ComboChoiceFromDevice(
        *p, p->strValue, def.bJson ? brelvano::ComboForm::kLabel : brelvano::ComboForm::kPosition);
    // A combo counts as on when the option chosen by the device has the own text "Enable". A
    // negative choice is checked before pOptions is indexed.
    if (p->nCtrlType == CTRL_COMBO && option >= 0 && OptionOwnText(p->pOptions[option]) == L"Enable") return TRUE;
  }
  return FALSE;
}

BOOL IsRowSwitchOn(const DefinitionView& def, const CString& strConfig) {
  if (strConfig.IsEmpty()) return FALSE;
  // The characters after the first two of strConfig are the id looked up in group 90. An empty
  // strConfig counts as off.
  return FindEnableValue(def, 90, strConfig.Mid(2));
}

CString FindRowValue(const DefinitionView& def, const CString& code, int n) {
  int k = 0;
  for (const PARAM_INFO* p : ParamsOfCode(def, TextToInt(code))) {
    if (p->subGroups[1].strConfig.IsEmpty()) continue;
    // The count n starts at 0 and counts only parameters whose second subgroup has a config; the
    // result is that config without its first two characters, or empty when fewer match.
    if (k++ == n) return p->subGroups[1].strConfig.Mid(2);
  }
  return CString();
}

CString RowValuesToHex(const DefinitionView& def, const CString& code) {
  CString out;
  for (const PARAM_INFO* p : ParamsOfCode(def, TextToInt(code))) {
    const SUBGROUP_PARAM& row = p->subGroups[1];
    if (!IsRowSwitchOn(def, row.strConfig)) continue;
    // Each switched-on row gets a zero placeholder of its field's width. Any other kind adds
    // nothing.
    if (row.nCtrlType == CTRL_COMBO) out += L"00";
    else if (row.nCtrlType == CTRL_EDIT || row.nCtrlType == CTRL_EDIT_NUMBER) out += L"00000000";
  }
  return out;
}

// ---- Geofence numbers ----

BOOL GeofenceCodeIndex(int nNumber, int* pCode, int* pIndex) {
  int code = 0;
  int index = 0;
  // Numbers 1..75 map to indexes 25..99 of code 50, 76..175 to 0..99 of code 51, and 176..255 to
  // 0..79 of code 52. Numbers 256..1055 fill codes 91..98 a hundred at a time: 300 gives code 91,
  // index 44.
  if (nNumber >= 1 && nNumber <= 75) {
    code = 50;
    index = nNumber + 24;
  } else if (nNumber >= 76 && nNumber <= 175) {
    code = 51;
    index = nNumber - 76;
  } else if (nNumber >= 176 && nNumber <= 255) {
    code = 52;
    index = nNumber - 176;
  } else if (nNumber >= 256 && nNumber <= 1055) {
    code = 91 + (nNumber - 256) / 100;
    index = (nNumber - 256) % 100;
  } else {
    return FALSE;
  }
  if (pCode != nullptr) *pCode = code;
  if (pIndex != nullptr) *pIndex = index;
  return TRUE;
}

int GeofenceNumberFromItem(int code, int nn) {
  // This is the inverse of GeofenceCodeIndex; 0 means the pair names no geofence. Code 91, index
  // 44 gives 44+256 = 300.
  if (nn < 0 || nn > 99) return 0;
  if (code == 50) return nn >= 25 ? nn - 24 : 0;
  if (code == 51) return nn + 76;
  if (code == 52) return nn <= 79 ? nn + 176 : 0;
  if (code >= 91 && code <= 98) return nn + 256 + 100 * (code - 91);
  return 0;
}

// ---- Record encoders ----

namespace {
// The non-empty ';' tokens of a value list.
std::vector<CString> ValueTokens(const CString& values) {
  std::vector<CString> out;
  int start = 0;
  const int n = values.GetLength();
  // Empty tokens are dropped: "a;;b;" gives {"a", "b"}. The test start <= n lets the last token,
  // which has no ';' after it, be taken.
  while (start <= n) {
    int end = values.Find(L';', start);
    if (end < 0) end = n;
    if (end > start) out.push_back(values.Mid(start, end - start));
    start = end + 1;
  }
  return out;
}

CString Flag(int b) { return b ? CString(L"01") : CString(L"00"); }

// Takes count characters from the front of values.
CString Take(CString& values, int count) {
  // If fewer than count characters remain, the shorter rest is returned and values is left empty.
  if (count < 0) count = 0;
  CString piece = values.Left(count);
  values = values.Mid(piece.GetLength());
  return piece;
}

CString NumberedDecimalText(int v) {
  CString s;
  s.Format(L"%d", v);
  return s;
}
}  // namespace


CString EncodeExtraValue(const CString& token, const FIELD_FORMAT& f) {
  // A combo's choice is written as two hex digits; a hex field keeps its own width; every other
  // kind is written as an 8-digit coordinate.
  if (f.nType == CTRL_COMBO) return IntToPaddedText(TextToInt(token), 2);
  if (f.nType == CTRL_EDIT_HEX) {
    const int width = brelvano::HexFieldWidth(f.nWidth);
    CString out, error;
    if (brelvano::EncodeHexField(token, width, out, error)) return out;
    // The dialogs refuse such a text; one that still gets here keeps its field's width.
    TRACE(L"%s\n", error.GetString());
    return CString(L'0', width);
  }
  return CoordinateToHex(token);
}

// Each case takes its field from the front of values. For an unknown kind, FALSE is returned and
// nothing is taken, so the caller can skip that field and leave the line's position unchanged.
BOOL DecodeExtraValue(CString& values, const FIELD_FORMAT& f, CString& text) {
  switch (f.nType) {
    case CTRL_COMBO:
      text = NumberedDecimalText(HexTextToLong(Take(values, 2)));
      return TRUE;
    case CTRL_EDIT:
    case CTRL_EDIT_NUMBER:
      text = SignedHexToScaledText(Take(values, 8), 6);
      return TRUE;
    case CTRL_EDIT_HEX:
      text = Take(values, brelvano::HexFieldWidth(f.nWidth));
      return TRUE;
    default:
      return FALSE;
  }
}

// The line is "NN#", then latitude and longitude in 8 digits each, then the radius as 4
// sign-magnitude digits, then the in and out flags as "00" or "01". The extra values follow only
// when bUp is set.
CString BuildPrgValueLines(const GEOFENCE_INFO& rec, BOOL bUp) {
  CString out;
  out.Format(L"%02d#", rec.nId);
  out += CoordinateToHex(rec.strLatitude);
  out += CoordinateToHex(rec.strLongitude);
  out += ScaledTextToSignedHex(rec.strRadius, 0, 4);
  out += Flag(rec.bIn) + Flag(rec.bOut);
  if (bUp && !rec.strExtra.IsEmpty()) {
    const std::vector<CString> tokens = ValueTokens(rec.strExtra);
    for (size_t i = 0; i < tokens.size() && i < static_cast<size_t>(kFieldFormats); ++i)
      out += EncodeExtraValue(tokens[i], rec.formats[i]);
  }
  return out;
}

BOOL EncodeBlePrgValue(const BLE_INFO& rec, BOOL bUp, CString& out, int* pField, CString& error) {
  // The slot number is 1-based in the record but written 0-based: slot 1 gives "00#".
  out.Format(L"%02d#", rec.nSlot - 1);
  out += Flag(rec.bActive);
  if (!bUp || rec.strValues.IsEmpty()) return TRUE;
  // Every value in its own field, an empty one too: the values after it keep their places.
  const std::vector<CString> tokens = brelvano::SplitJoinedValues(rec.strValues, L';');
  for (size_t i = 0; i < tokens.size() && i < static_cast<size_t>(kFieldFormats); ++i) {
    const FIELD_FORMAT& f = rec.formats[i];
    // Kinds without a device form (passwords, addresses) contribute nothing; the reader takes
    // nothing for them either.
    if (f.nType != CTRL_COMBO && f.nType != CTRL_EDIT && f.nType != CTRL_EDIT_NUMBER && f.nType != CTRL_EDIT_HEX) continue;
    // The same field encoder as the BLE page's, so that a record reads back the same either way.
    CString field;
    if (!brelvano::EncodeBleValue(tokens[i], f, field, error)) {
      // On a refused field, out is cleared and the field's index is reported, so a half-built line
      // is never sent.
      if (pField != nullptr) *pField = static_cast<int>(i);
      out.Empty();
      return FALSE;
    }
    out += field;
  }
  return TRUE;
}

CString BuildBlePrgValueLines(const BLE_INFO& rec, BOOL bUp) {
  CString out, error;
  int field = 0;
  if (!EncodeBlePrgValue(rec, bUp, out, &field, error)) {
    TRACE(L"BLE record %d not written: %s\n", rec.nSlot, error.GetString());
    // An encoding failure yields an empty line, which the caller gets instead of a partial one.
    return CString();
  }
  return out;
}

// ---- Record decoders ----


BOOL DecodeGeofenceExtraValues(const DefinitionView& def, CString values, GEOFENCE_INFO* pRec) {
  if (pRec == nullptr) return TRUE;
  int j = 0;
  // Rows are walked in code order 50, 51, 52, and only switched-on rows take a field. Each value
  // is added as ";" plus its text, so strExtra starts with ';'; ValueTokens drops that empty first
  // token when it is encoded again.
  for (int code : {50, 51, 52}) {
    for (const PARAM_INFO* p : ParamsOfCode(def, code)) {
      if (values.IsEmpty() || j >= kFieldFormats) return TRUE;
      if (!IsRowSwitchOn(def, p->strConfig)) continue;
      FIELD_FORMAT f;
      f.nType = p->nCtrlType;
      f.nWidth = p->nCtrlType == CTRL_EDIT_HEX ? brelvano::HexFieldWidth(p->nSize) : 0;
      CString text;
      if (!DecodeExtraValue(values, f, text)) continue;
      pRec->strExtra += L";" + text;
      pRec->formats[j++] = f;
    }
  }
  return TRUE;
}

BOOL DecodeBleValues(const DefinitionView& def, CString values, BLE_INFO* pRec) {
  if (pRec == nullptr) return TRUE;
  int j = 0;
  // Only tabs with id 41 are read, and its first two parameters in list order are skipped. Reading
  // stops once the text is used up or kFieldFormats formats are filled.
  for (int t = 0; def.pTabs != nullptr && def.pLists != nullptr && t < def.nTabCount && t < kMaxTabs; ++t) {
    if (def.pTabs[t].nTabId != 41) continue;
    int position = 0;
    const CPtrList& list = def.pLists[t];
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr; ++position) {
      const auto* p = static_cast<const PARAM_INFO*>(list.GetNext(pos));
      if (position < 2 || p == nullptr) continue;  // the slot and the active flag
      if (values.IsEmpty() || j >= kFieldFormats) return TRUE;
      const FIELD_FORMAT f{p->nCtrlType, p->nSize, p->nDecimal};
      CString text;
      // The reader of the field encoder the BLE page and the profiles write with.
      if (!brelvano::DecodeBleValue(values, f, text)) continue;
      pRec->strValues += L";" + text;
      pRec->formats[j++] = f;
    }
  }
  return TRUE;
}

void DecodePolygonExtraValues(const DefinitionView& def, const CString& code, POLYGON_INFO& zone, CString values) {
  // All extras are cleared first, so a line with fewer values leaves no stale text from an earlier
  // read.
  for (int k = 0; k < kPolygonExtras; ++k) {
    zone.strExtra[k].Empty();
    zone.nExtraType[k] = 5;
  }
  int j = 0;
  for (const PARAM_INFO* p : ParamsOfCode(def, TextToInt(code))) {
    if (values.IsEmpty() || j >= kPolygonExtras) return;
    const SUBGROUP_PARAM& row = p->subGroups[1];
    if (!IsRowSwitchOn(def, row.strConfig)) continue;
    // A zone keeps no field widths: its hexadecimal rows have no field on the line.
    FIELD_FORMAT f;
    // A hexadecimal row is given kind 5. DecodeExtraValue reads only combo, edit, number and hex
    // kinds; any other makes it return FALSE, and then nothing is taken from the line.
    f.nType = row.nCtrlType == CTRL_EDIT_HEX ? 5 : row.nCtrlType;
    if (!DecodeExtraValue(values, f, zone.strExtra[j])) continue;
    zone.nExtraType[j++] = row.nCtrlType;
  }
}

BOOL DecodeGeofenceItem(const DefinitionView& def, int code, int nn, const CString& value, GEOFENCE_INFO& rec) {
  const int number = GeofenceNumberFromItem(code, nn);
  if (number < 1) return FALSE;
  rec = GEOFENCE_INFO();
  rec.nId = number;
  CString rest = value;
  rest.Remove(L'\r');
  rest.Remove(L'\n');
  // The fixed part of the value is latitude (8), longitude (8), radius (4 digits, read without a
  // sign), then the in and out flags (2 digits each, read as decimal). Whatever is left is the
  // extras.
  rec.strLatitude = SignedHexToScaledText(Take(rest, 8), 6);
  rec.strLongitude = SignedHexToScaledText(Take(rest, 8), 6);
  rec.strRadius = NumberedDecimalText(static_cast<int>(SignedHexToDouble(Take(rest, 4), 16, FALSE)));
  rec.bIn = TextToInt(Take(rest, 2));
  rec.bOut = TextToInt(Take(rest, 2));
  // The record counts as used when either flag is exactly 1.
  rec.bUsed = rec.bIn == 1 || rec.bOut == 1 ? 1 : 0;
  if (!rest.IsEmpty()) DecodeGeofenceExtraValues(def, rest, &rec);
  return TRUE;
}

BOOL DecodeBleItem(const DefinitionView& def, int nn, const CString& value, BLE_INFO& rec) {
  if (nn < 0 || nn >= kBleSlots) return FALSE;
  rec = BLE_INFO();
  rec.nSlot = nn + 1;
  CString rest = value;
  rest.Remove(L'\r');
  rest.Remove(L'\n');
  // Any non-zero flag counts as active. The slot is 1-based: nn 0 gives slot 1.
  rec.bActive = TextToInt(Take(rest, 2)) != 0 ? 1 : 0;
  if (!rest.IsEmpty()) DecodeBleValues(def, rest, &rec);
  return TRUE;
}

void DecodeZoneItem(const DefinitionView& def, int nn, const CString& value, POLYGON_INFO& zone) {
  zone.nIndex = nn + 1;
  CString rest = value;
  rest.Remove(L'\r');
  rest.Remove(L'\n');
  // The point count and both role flags are two hex digits each; the rest is read as the extras of
  // group 53.
  zone.nPointCount = HexTextToLong(Take(rest, 2));
  zone.bUpRole1 = HexTextToLong(Take(rest, 2));
  zone.bUpRole2 = HexTextToLong(Take(rest, 2));
  DecodePolygonExtraValues(def, L"53", zone, rest);
}

void DecodePointValue(const CString& value, CString& lat, CString& lng) {
  CString rest = value;
  rest.Remove(L'\r');
  rest.Remove(L'\n');
  // The first 8 digits are the latitude; everything after them is the longitude.
  lat = SignedHexToScaledText(rest.Left(8), 6);
  lng = SignedHexToScaledText(rest.Mid(8), 6);
}

CString EncodePointItem(int nPoint, const CString& lat, const CString& lng) {
  CString out;
  // Point 3 gives ";03#" followed by the two 8-digit coordinates.
  out.Format(L";%02d#", nPoint);
  return out + CoordinateToHex(lat) + CoordinateToHex(lng);
}

CString EncodeZoneValue(const POLYGON_INFO& zone) {
  // The point count is written in 2 sign-magnitude hex digits (sign bit 0x80). The role flags that
  // follow are written in decimal, and DecodeZoneItem reads them back as hex.
  CString out = DoubleToSignedHex(zone.nPointCount, 2);
  CString flags;
  flags.Format(L"%02d%02d", zone.bUpRole1, zone.bUpRole2);
  out += flags;
  for (int k = 0; k < kPolygonExtras; ++k) {
    if (zone.strExtra[k].IsEmpty()) continue;
    FIELD_FORMAT f;
    // A combo is kept as a combo. Every other kind, a hex row included, is written in the 8-digit
    // coordinate form.
    f.nType = zone.nExtraType[k] == CTRL_COMBO ? CTRL_COMBO : CTRL_EDIT_NUMBER;
    out += EncodeExtraValue(zone.strExtra[k], f);
  }
  return out;
}
