// BLE record values on the wire (see blerecordcodec.h).
#include "gui/dlg/blerecordcodec.h"

#include <algorithm>

#include "gui/dlg/messagewords.h"
#include "gui/dlg/numberedvalues.h"
#include "gui/dlg/pagehelpers.h"
#include "gui/dlg/valuecodec.h"

namespace brelvano {

namespace {

constexpr long long kMaxMagnitude = 1000000000000000000LL;  // 10^18
constexpr int kMaxFieldDigits = 8;
constexpr int kShownDecimals = 6;  // the decimals "%lf" gives
constexpr int kMaxDecimals = 17;   // the most ScaleDecimalText takes

struct DecimalText {
  bool negative = false;
  CString whole;     // digits before the separator
  CString fraction;  // digits after it
};

bool SplitDecimal(const CString& text, DecimalText& out) {
  CString t = text;
  t.Trim();
  int i = 0;
  if (i < t.GetLength() && (t[i] == L'-' || t[i] == L'+')) {
    out.negative = t[i] == L'-';
    ++i;
  }
  bool separator = false;
  for (; i < t.GetLength(); ++i) {
    const wchar_t c = t[i];
    if (c >= L'0' && c <= L'9') {
      (separator ? out.fraction : out.whole) += c;
    } else if ((c == L'.' || c == L',') && !separator) {
      separator = true;
    } else {
      return false;
    }
  }
  // "-" or "." alone is no number, the empty text is 0.
  return !(t.GetLength() > 0 && out.whole.IsEmpty() && out.fraction.IsEmpty());
}

// The value of a hexadecimal digit, -1 for any other character.
int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;
}

bool IsHexText(const CString& t) {
  for (int i = 0; i < t.GetLength(); ++i)
    if (HexDigit(t[i]) < 0) return false;
  return true;
}

// The digits of a field, upper-case, the last width digits of value.
CString FieldHex(unsigned long long value, int width) {
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  CString out;
  for (int shift = 4 * (width - 1); shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
  return out;
}

// A field of sign and magnitude with more decimals than "%lf" shows (seven to seventeen) as its
// exact decimal text, so that no decimal of the device's value is rounded away.
CString ManyDecimalsText(const CString& field, int decimals) {
  const long long v = static_cast<long long>(SignedHexToDouble(field, 16, TRUE));
  const unsigned long long magnitude = static_cast<unsigned long long>(v < 0 ? -v : v);
  unsigned long long scale = 1;
  for (int k = 0; k < decimals; ++k) scale *= 10;
  CString fraction;
  fraction.Format(L"%llu", magnitude % scale);
  while (fraction.GetLength() < decimals) fraction = L"0" + fraction;
  CString text;
  text.Format(L"%s%llu.%s", v < 0 ? L"-" : L"", magnitude / scale, fraction.GetString());
  return text;
}

}  // namespace

void WholeFieldRange(int width, long long& low, long long& high) {
  if (width < 1 || width > kMaxFieldDigits) {
    low = high = 0;
    return;
  }
  const long long span = 1LL << (4 * width);
  // Up to three digits the field holds a count; from four on, its own two's complement.
  low = width >= 4 ? -(span / 2) : 0;
  high = width >= 4 ? span / 2 - 1 : span - 1;
}

bool ScaleDecimalText(const CString& text, int decimals, long long& value) {
  DecimalText d;
  if (decimals < 0 || decimals > kMaxDecimals || !SplitDecimal(text, d)) return false;
  CString digits = d.whole;
  for (int k = 0; k < decimals; ++k) digits += k < d.fraction.GetLength() ? d.fraction[k] : L'0';
  long long v = 0;
  for (int i = 0; i < digits.GetLength(); ++i) {
    const int digit = digits[i] - L'0';
    // Checked before the step, so that the product never leaves the integer's range.
    if (v > (kMaxMagnitude - 1 - digit) / 10) return false;
    v = v * 10 + digit;
  }
  value = d.negative ? -v : v;
  return true;
}

Words RefuseDecimalText(const CString& text, int decimals) {
  DecimalText d;
  long long value = 0;
  if (!SplitDecimal(text, d) || !ScaleDecimalText(text, decimals, value)) return Words(kMsgNotANumber);
  for (int k = std::max(decimals, 0); k < d.fraction.GetLength(); ++k) {
    if (d.fraction[k] == L'0') continue;
    if (decimals <= 0) return Words(kMsgNotAWholeNumber);
    return Words(kMsgMoreDecimals, {NumberPart(decimals)});
  }
  return Words();
}

CString FormatDecimalCut(const CString& text, int decimals) {
  DecimalText d;
  if (text.IsEmpty() || !SplitDecimal(text, d)) return text;
  if (decimals < 0) decimals = 0;
  CString whole = d.whole;
  whole.TrimLeft(L'0');
  if (whole.IsEmpty()) whole = L"0";
  CString fraction = d.fraction;
  fraction.TrimRight(L'0');
  const bool isWhole = fraction.IsEmpty();
  CString cut = isWhole ? CString() : fraction.Left(decimals);
  while (!isWhole && cut.GetLength() < decimals) cut += L'0';
  bool zero = whole == L"0";
  for (int i = 0; zero && i < cut.GetLength(); ++i) zero = cut[i] == L'0';
  const CString sign = d.negative && !zero ? CString(L"-") : CString();
  if (isWhole || decimals == 0) return sign + whole;
  return sign + whole + L"." + cut;
}

bool EncodeBleValue(const CString& token, const FIELD_FORMAT& f, CString& out, CString& error) {
  // A hexadecimal field without a size has the width the reader takes for it.
  const int width = f.nType == CTRL_EDIT_HEX ? HexFieldWidth(f.nWidth) : f.nWidth;
  switch (f.nType) {
    case CTRL_COMBO: {
      long long v = 0;
      if (!ScaleDecimalText(token, 0, v) || token.Find(L'.') >= 0 || v < 0 || v > 0xFF) {
        error = MessageWordWith(kMsgChoiceTooBig, token);
        return false;
      }
      out = IntToPaddedText(static_cast<int>(v), 2);
      return true;
    }
    case CTRL_EDIT:
    case CTRL_EDIT_NUMBER: {
      if (width < 1 || width > kMaxFieldDigits) {
        error = MessageWordWith(kMsgFieldCannotBeWritten, token, NumberPart(width));
        return false;
      }
      long long v = 0;
      if (!ScaleDecimalText(token, f.nDecimals, v)) {
        error = MessageWordWith(kMsgValueNotANumber, token);
        return false;
      }
      // A fraction the field would cut is refused: the device gets the value whole or not at all.
      const Words cut = RefuseDecimalText(token, f.nDecimals);
      if (!cut.IsEmpty()) {
        error = MessageWordWith(kMsgValueReason, token, cut.Text());
        return false;
      }
      if (f.nType == CTRL_EDIT_NUMBER && f.nDecimals == 0) {
        long long low = 0, high = 0;
        WholeFieldRange(width, low, high);
        if (v < low || v > high) {
          error = MessageWordWith(kMsgValueNotInField, {token, NumberPart(width), NumberPart(low), NumberPart(high)});
          return false;
        }
        out = FieldHex(static_cast<unsigned long long>(v), width);
        return true;
      }
      // Sign and magnitude: the top bit of the field is the sign.
      const unsigned long long sign = 1ULL << (4 * width - 1);
      const unsigned long long magnitude = static_cast<unsigned long long>(v < 0 ? -v : v);
      if (magnitude >= sign) {
        error = MessageWordWith(kMsgValueNotInWidth, token, NumberPart(width));
        return false;
      }
      CString decimal = token;
      decimal.Replace(L',', L'.');
      out = ScaledTextToSignedHex(decimal, f.nDecimals, width);
      return true;
    }
    case CTRL_EDIT_HEX: {
      if (!IsHexText(token) || token.GetLength() > width) {
        error = MessageWordWith(kMsgHexNotInWidth, token, NumberPart(width));
        return false;
      }
      out = token;
      while (out.GetLength() < width) out += L'0';
      return true;
    }
    default:
      error = MessageWordWith(kMsgValueNoField, token);
      return false;
  }
}

bool DecodeBleValue(CString& values, const FIELD_FORMAT& f, CString& text) {
  auto take = [&values](int count) {
    const CString front = values.Left(count < 0 ? 0 : count);
    values = values.Mid(front.GetLength());
    return front;
  };
  switch (f.nType) {
    case CTRL_COMBO:
      text.Format(L"%d", HexTextToLong(take(2)));
      return true;
    case CTRL_EDIT:
    case CTRL_EDIT_NUMBER: {
      if (f.nWidth < 1 || f.nWidth > kMaxFieldDigits) {
        // A field the definition gives no digits (or more than the writers take) has no known end
        // on the line: the rest of the record stays as the device sent it, a value no writer
        // takes, so that the record is never written back without it.
        text = values;
        values.Empty();
        return true;
      }
      const CString field = take(f.nWidth);
      if (f.nDecimals > kShownDecimals && f.nDecimals <= kMaxDecimals) {
        text = ManyDecimalsText(field, f.nDecimals);
      } else if (f.nDecimals > 0) {
        text = SignedHexToScaledText(field, f.nDecimals);
      } else if (f.nType == CTRL_EDIT) {
        text.Format(L"%d", static_cast<int>(SignedHexToDouble(field, 16, TRUE)));
      } else {
        // The field whole, at every width: a count up to three digits, a two's complement from four.
        unsigned long long bits = 0;
        for (int i = 0; i < field.GetLength(); ++i) {
          const int digit = HexDigit(field[i]);
          if (digit < 0) break;
          bits = bits * 16 + static_cast<unsigned long long>(digit);
        }
        long long low = 0, high = 0;
        WholeFieldRange(f.nWidth, low, high);
        long long v = static_cast<long long>(bits);
        if (v > high) v -= 1LL << (4 * f.nWidth);
        text.Format(L"%lld", v);
      }
      return true;
    }
    case CTRL_EDIT_HEX:
      text = take(HexFieldWidth(f.nWidth));
      return true;
    default:
      return false;
  }
}

bool EncodeBleRecordLine(const BLE_INFO& record, CString& out, CString& error, int* pField) {
  out.Empty();
  // A record of only its slot and active flag is a line of its own too.
  CString line;
  line.Format(L"%02d#%02d", record.nSlot, record.bActive);
  int k = 0;
  // Every value in its own field, an empty one too: the values after it keep their places.
  for (const CString& token : SplitJoinedValues(record.strValues, L';')) {
    if (k >= kFieldFormats) {
      error = MessageWordText(kMsgMoreValuesThanFields);
      return false;
    }
    CString field;
    if (!EncodeBleValue(token, record.formats[k], field, error)) {
      if (pField != nullptr) *pField = k;
      return false;
    }
    line += field;
    ++k;
  }
  out = line + L"\r";
  return true;
}

}  // namespace brelvano
