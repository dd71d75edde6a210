// The messages' words in the interface language (see messagewords.h).
#include "gui/dlg/messagewords.h"

#include <map>
#include <mutex>
#include <vector>

#include "reference/default/multilanguage.h"

namespace brelvano {

namespace {

struct Word {
  MessageWord id;
  const wchar_t* english;
};
// Whole messages before the frame they share a beginning with.
constexpr Word kWords[] = {
    {kMsgUncarried, L"The value of \"%1\" holds \"%2\", which the device's character set cannot carry"},
    {kMsgUncarriedAny, L"The value of \"%1\" holds a character that the device's character set cannot carry"},
    {kMsgValueOf, L"The value of \"%1\" %2"},
    {kMsgNothingSent, L"nothing was sent."},
    {kMsgNothingSaved, L"nothing was saved."},
    {kMsgIsEmpty, L"is empty"},
    {kMsgNotANumber, L"is not a number"},
    {kMsgNotAWholeNumber, L"is not a whole number"},
    {kMsgMoreDecimals, L"has more than %1 decimals"},
    {kMsgNotFromTo, L"is not from %1 to %2"},
    {kMsgHoldsOrLineBreak, L"holds %1 or a line break"},
    {kMsgHoldsLineBreak, L"holds a line break"},
    {kMsgNoChoice, L"has no choice of its list"},
    {kMsgNotLatitude, L"is not a latitude from -90 to 90"},
    {kMsgNotLongitude, L"is not a longitude from -180 to 180"},
    {kMsgNotHexNumber, L"is not a hexadecimal number"},
    {kMsgNotHexDigits, L"is not %1 hexadecimal digits"},
    {kMsgIsMissing, L"is missing"},
    {kMsgComport, L"Comport : "},
    {kMsgNoProfileSaved, L"no profile was saved."},
    {kMsgNotADeviceNumber, L"is not a number as the device writes one (a decimal point, no blanks)"},
    {kMsgChooseValueFor, L"Choose a value for %1."},
    {kMsgHexTooLong, L"%1: the hexadecimal text %2 is longer than its %3 digits."},
    {kMsgBleNoPlace, L"BLE record %1 has no place in the device: choose a slot from 1 to %2."},
    {kMsgNoCommandSelected, L"No command is selected"},
    {kMsgEntryHasNoCommand, L"The selected entry has no command"},
    {kMsgCommandOptionBreaks, L"The command option holds ';' or a line break"},
    {kMsgCommandOption, L"command option"},
    {kMsgGeofenceNoPlace, L"Geofence %1 has no place in the device (1 to %2)"},
    {kMsgGroupHoldsMore, L"The profile's group \"%1\" holds more values than the page \"%2\" has"},
    {kMsgGroupNotDefined,
     L"Error: the profile's group \"%1\" is not in the device's definition; its values were not sent."},
    {kMsgPositionNotNumbers, L"The position of %1 is not a pair of numbers (%2, %3)"},
    {kMsgPositionBeyondPoles, L"The position of %1 lies at latitude %2, beyond the poles (-90 to 90)"},
    {kMsgZonePoint, L"point %1 of the zone"},
    {kMsgGeofenceCentre, L"the geofence's centre"},
    {kMsgBleValueNotWritten, L"The value of \"%1\" in BLE record %2 cannot be written: %3"},
    {kMsgBleNoLine, L"This device's command set has no line for a BLE record"},
    {kMsgChoiceTooBig, L"The choice value %1 does not fit its field (0 to 255)."},
    {kMsgFieldCannotBeWritten, L"The value %1 has a field of %2 digits, which cannot be written."},
    {kMsgValueNotANumber, L"The value %1 is not a number."},
    {kMsgValueReason, L"The value %1 %2."},
    {kMsgValueNotInField, L"The value %1 does not fit its field of %2 digits (%3 to %4)."},
    {kMsgValueNotInWidth, L"The value %1 does not fit its field of %2 digits."},
    {kMsgHexNotInWidth, L"The hexadecimal text %1 does not fit its field of %2 digits."},
    {kMsgValueNoField, L"The value %1 has no field to be written in."},
    {kMsgMoreValuesThanFields, L"The record has more values than fields."},
    {kMsgAlertIdNotNumber, L"The alert id of \"%1\" is not a number"},
    {kMsgAlertIdNotByte, L"The alert id of \"%1\" is not from 0 to 255"},
};

std::mutex& WordsLock() {
  static std::mutex lock;
  return lock;
}
// The words of the language taken last, by number; empty: English.
std::map<UINT, CString>& Taken() {
  static std::map<UINT, CString> words;
  return words;
}

const wchar_t* EnglishOf(MessageWord word) {
  for (const Word& w : kWords)
    if (w.id == word) return w.english;
  return L"";
}

// Whether text is the English word with any text at %1 and %2: the parts found, by their number
// (the text at a mark is the shortest that lets the rest match, but for the last mark).
bool MatchWord(const CString& english, const CString& text, CString parts[2]) {
  // The word as its literal pieces and the marks between them.
  std::vector<CString> pieces(1);
  std::vector<int> marks;
  for (int i = 0; i < english.GetLength(); ++i) {
    if (english[i] == L'%' && i + 1 < english.GetLength() && (english[i + 1] == L'1' || english[i + 1] == L'2')) {
      marks.push_back(english[i + 1] == L'1' ? 0 : 1);
      pieces.emplace_back();
      ++i;
    } else {
      pieces.back() += english[i];
    }
  }
  const CString& head = pieces.front();
  const CString& tail = pieces.back();
  if (text.GetLength() < head.GetLength() + (marks.empty() ? 0 : tail.GetLength())) return false;
  if (text.Left(head.GetLength()) != head) return false;
  if (marks.empty()) return text == head;
  if (text.Right(tail.GetLength()) != tail) return false;
  const int end = text.GetLength() - tail.GetLength();
  int at = head.GetLength();
  for (size_t m = 0; m < marks.size(); ++m) {
    if (m + 1 == marks.size()) {
      parts[marks[m]] = text.Mid(at, end - at);
      break;
    }
    const int next = text.Find(pieces[m + 1], at);
    if (next < 0 || next > end) return false;
    parts[marks[m]] = text.Mid(at, next - at);
    at = next + pieces[m + 1].GetLength();
  }
  return at <= end;
}

// The word with the parts put in at %1 to %9, in one pass (a part that holds "%2" itself stays as
// given; a mark of no part stays as it is).
CString Fill(const CString& word, std::initializer_list<CString> parts) {
  CString out;
  for (int i = 0; i < word.GetLength(); ++i) {
    const int n = word[i] == L'%' && i + 1 < word.GetLength() ? word[i + 1] - L'1' : -1;
    if (n >= 0 && n < static_cast<int>(parts.size())) {
      out += parts.begin()[n];
      ++i;
    } else {
      out += word[i];
    }
  }
  return out;
}

}  // namespace

void UseMessageLanguage(const CMultiLanguage& language) {
  std::map<UINT, CString> words;
  if (language.GetInstanceHandle() != nullptr) {
    for (const Word& w : kWords) {
      const CString text = language.LoadString(w.id);
      if (!text.IsEmpty() && text != kLanguageErrorText) words[w.id] = text;
    }
  }
  std::lock_guard<std::mutex> hold(WordsLock());
  Taken() = std::move(words);
}

CString MessageWordText(MessageWord word) {
  std::lock_guard<std::mutex> hold(WordsLock());
  const auto it = Taken().find(word);
  return it != Taken().end() ? it->second : CString(EnglishOf(word));
}

CString MessageWordWith(MessageWord word, const CString& one, const CString& two) {
  return Fill(MessageWordText(word), {one, two});
}

CString MessageWordWith(MessageWord word, std::initializer_list<CString> parts) {
  return Fill(MessageWordText(word), parts);
}

CString NumberPart(long long number) {
  CString text;
  text.Format(L"%lld", number);
  return text;
}

CString LocalizedMessageText(const CString& text) {
  for (const Word& w : kWords) {
    CString parts[2];
    if (!MatchWord(CString(w.english), text, parts)) continue;
    // The frame's second part is the reason, in words of its own.
    if (w.id == kMsgValueOf) parts[1] = LocalizedMessageText(parts[1]);
    return Fill(MessageWordText(w.id), {parts[0], parts[1]});
  }
  return text;
}

}  // namespace brelvano
