// The stored and typed forms of the values the pages carry (see valuecodec.h).
#include "gui/dlg/valuecodec.h"

#include "gui/dlg/blerecordcodec.h"
#include "gui/dlg/messagewords.h"
#include "gui/dlg/numberedvalues.h"
#include "gui/dlg/valuecheck.h"
#include "platform/codepage.h"

namespace brelvano {

namespace {
// Guards the option array and its range, so the encoders give an empty text and the decoders -1
// instead of reading past the list.
bool HasOption(const PARAM_INFO& p, int option) {
  return p.pOptions != nullptr && option >= 0 && option < p.nOptions;
}

// At least two digits: 7 gives "07", 123 gives "123".
CString ValueCodecTwo(int v) {
  CString s;
  s.Format(L"%02d", v);
  return s;
}

// ASCII hexadecimal digits only, in either letter case.
bool IsHexDigitChar(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f'); }

}  // namespace

int DecimalIndex(const CString& text) {
  CString t = text;
  t.Trim();
  // Nine digits at most keep the value within an int (999999999); a sign or any other character
  // gives -1, so " 07 " is 7 and "-1" is -1.
  if (t.IsEmpty() || t.GetLength() > 9) return -1;
  for (int i = 0; i < t.GetLength(); ++i) {
    if (t[i] < L'0' || t[i] > L'9') return -1;
  }
  return TextToInt(t);
}

ComboForm StoredComboForm(bool numberedSet, bool json) {
  return numberedSet && !json ? ComboForm::kPosition : ComboForm::kLabel;
}

CString EncodeComboChoice(const PARAM_INFO& p, int option, ComboForm form) {
  if (!HasOption(p, option)) return CString();
  return form == ComboForm::kPosition ? ValueCodecTwo(option) : OptionOwnText(p.pOptions[option]);
}

// The position form reads the digits and drops a position outside the list; the label form tries
// an exact match, then FindOwnOption, which ignores letter case, so stored "on" finds an option
// "On" only when no option is exactly "on".
int DecodeComboChoice(const PARAM_INFO& p, const CString& stored, ComboForm form) {
  if (form == ComboForm::kPosition) {
    const int option = DecimalIndex(stored);
    return HasOption(p, option) ? option : -1;
  }
  // A label is the option's own, whatever language the interface shows it in; in its own letter
  // case first, else letter case aside, as the page finds it.
  for (int k = 0; p.pOptions != nullptr && k < p.nOptions; ++k) {
    if (OptionOwnText(p.pOptions[k]) == stored) return k;
  }
  return FindOwnOption(p, stored);
}

int FindOwnOption(const PARAM_OPTION* pOptions, int nOptions, const CString& own) {
  for (int k = 0; pOptions != nullptr && k < nOptions; ++k) {
    if (OptionOwnText(pOptions[k]).CompareNoCase(own) == 0) return k;
  }
  return -1;
}

CString ComboChoiceToDevice(const PARAM_INFO& p, int option, ComboForm form) {
  if (!HasOption(p, option)) return CString();
  // In the label form the device gets the option's nValue, not its position: option 2 with nValue
  // 5 goes out as "05".
  return ValueCodecTwo(form == ComboForm::kPosition ? option : p.pOptions[option].nValue);
}

int ComboChoiceFromDevice(const PARAM_INFO& p, const CString& device, ComboForm form) {
  const int n = DecimalIndex(device);
  if (n < 0) return -1;
  if (form == ComboForm::kPosition) return HasOption(p, n) ? n : -1;
  // The first option whose nValue equals the number wins; a number that no option carries gives
  // -1.
  for (int k = 0; p.pOptions != nullptr && k < p.nOptions; ++k) {
    if (p.pOptions[k].nValue == n) return k;
  }
  return -1;
}

CString EncodeAlertNumber(int number, bool json) {
  if (json) return ValueCodecTwo(number);
  return IntToPaddedText(number, 2);
}

int DecodeAlertNumber(const CString& stored, bool json) {
  // The non-JSON stored form is read back as hexadecimal.
  return json ? TextToInt(stored) : HexTextToLong(stored);
}

CString AlertNumberToDevice(const CString& stored, bool json) {
  // The stored text is decoded in its own form and written with the same IntToPaddedText the
  // non-JSON stored form uses.
  return IntToPaddedText(DecodeAlertNumber(stored, json), 2);
}

CString AlertNumberFromDevice(const CString& hex, bool json) { return EncodeAlertNumber(HexTextToLong(hex), json); }

CString TypedDecimal(const CString& text) {
  CString t = text;
  t.Trim();
  long long unused = 0;
  // Only a text that is a decimal number has its separator turned.
  if (t.Find(L',') >= 0 && t.Find(L'.') < 0 && ScaleDecimalText(t, 0, unused)) t.Replace(L',', L'.');
  return t;
}

// After TypedDecimal, "12.500" gives "12.5", "3.000" gives "3" and "-0.0" gives "0"; a text that
// is no decimal comes back untouched, blanks included.
CString ShownDecimal(const CString& text) {
  CString t = TypedDecimal(text);
  long long whole = 0;
  if (!ScaleDecimalText(t, 0, whole)) return text;
  const int point = t.Find(L'.');
  if (point < 0) return t;
  t.TrimRight(L'0');
  if (t.Right(1) == L".") t = t.Left(t.GetLength() - 1);
  // A text left with no digit, such as "." or "-.", is zero.
  if (t.IsEmpty() || t == L"-" || t == L"+") t = L"0";
  if (t == L"-0") t = L"0";
  return t;
}

// The checks run in order, so "0x1F" is refused for its 'x' before its width is looked at.
Words RefuseHexNumber(const CString& text, int width) {
  if (text.IsEmpty()) return Words(kMsgIsEmpty);
  for (int i = 0; i < text.GetLength(); ++i)
    if (!IsHexDigitChar(text[i])) return Words(kMsgNotHexNumber);
  if (width > 0 && text.GetLength() != width) return Words(kMsgNotHexDigits, {NumberPart(width)});
  return Words();
}

// "a5" in width 4 gives "A500"; an empty text gives "0000"; width 0 keeps any length and pads
// nothing.
bool EncodeHexField(const CString& text, int width, CString& out, CString& error) {
  for (int i = 0; i < text.GetLength(); ++i) {
    if (!IsHexDigitChar(text[i])) {
      error.Format(L"The hexadecimal text %s holds a character that is not a hexadecimal digit.", text.GetString());
      return false;
    }
  }
  if (width > 0 && text.GetLength() > width) {
    error.Format(L"The hexadecimal text %s does not fit its field of %d digits.", text.GetString(), width);
    return false;
  }
  out = text;
  out.MakeUpper();
  while (out.GetLength() < width) out += L'0';
  return true;
}

// A size of 0 or below gives 2.
int HexFieldWidth(int nSize) { return nSize > 0 ? nSize : 2; }

bool DeviceCanCarry(const CString& text, CString* pLost) {
  // The check runs on the system ANSI code page (CP_ACP); lost is empty when every character is
  // held.
  const CString lost = platform::FirstUnheldCharacter(CP_ACP, text);
  if (pLost != nullptr) *pLost = lost;
  return lost.IsEmpty();
}

CString UncarriedTextMessage(const CString& name, const CString& lost, Outcome outcome) {
  const CString named =
      lost.IsEmpty() ? MessageWordWith(kMsgUncarriedAny, name) : MessageWordWith(kMsgUncarried, name, lost);
  return named + outcome.Ending();
}

bool CheckTextField(const CString& text, wchar_t delimiter, const CString& extra, const CString& name,
                    CString& error, bool secret) {
  // Uses the default outcome, since none is passed.
  error = secret ? RefusePassword(text, delimiter, extra, name) : RefuseText(text, delimiter, extra, name);
  return error.IsEmpty();
}

}  // namespace brelvano
