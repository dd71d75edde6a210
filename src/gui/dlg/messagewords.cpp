// The messages' words in the interface language (see messagewords.h).
#include "gui/dlg/messagewords.h"

#include <map>
#include <mutex>

#include "reference/default/multilanguage.h"

namespace brelvano {

namespace {

struct Word {
  MessageWord id;
  const wchar_t* english;
};
// This is the English fallback for every MessageWord. EnglishOf searches it in order, and
// UseMessageLanguage asks the language library for each id listed here; a word missing from this
// table is never loaded from a library.
constexpr Word kWords[] = {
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
    {kMsgUncarried, L"The value of \"%1\" holds \"%2\", which the device's character set cannot carry"},
    {kMsgUncarriedAny, L"The value of \"%1\" holds a character that the device's character set cannot carry"},
    {kMsgComport, L"Comport : "},
    {kMsgNoProfileSaved, L"no profile was saved."},
    {kMsgNotADeviceNumber, L"is not a number as the device writes one (a decimal point, no blanks)"},
    {kMsgChooseValueFor, L"Choose a value for %1."},
    {kMsgHexTooLong, L"%1: the hexadecimal text %2 is longer than its %3 digits."},
    {kMsgBleNoPlace, L"BLE record %1 has no place in the device: choose a slot from 1 to %2."},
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
    {kMsgAllSpaceInUse, L"All space is in use"},
    {kMsgNoItemsSelected, L"No iTems were Selected!\n"},
    {kMsgNoSelectedItem, L"There is no selected item."},
};

// This is a function-local static, so the lock exists before its first use. It guards Taken(),
// which UseMessageLanguage replaces while other threads may be reading words through
// MessageWordText.
std::mutex& WordsLock() {
  static std::mutex lock;
  return lock;
}
// The words of the language taken last, by number; empty: English.
std::map<UINT, CString>& Taken() {
  static std::map<UINT, CString> words;
  return words;
}

// This is a linear search of kWords. An id not in the table, kMsgNone for one, gives an empty
// text.
const wchar_t* EnglishOf(MessageWord word) {
  for (const Word& w : kWords)
    if (w.id == word) return w.english;
  return L"";
}

// The word with the count parts put in at %1 to %9, in one pass (a part that holds "%2" itself
// stays as given; a mark of no part stays as it is).
CString Fill(const CString& word, const CString* parts, size_t count) {
  // A '%' followed by a character c is replaced by part c-'1' when that index is below count. For
  // example, "The value of \"%1\" %2" with {"Speed", "is empty"} gives: The value of "Speed" is
  // empty. "%3" with two parts, "%0", and a '%' at the very end are copied as written. An inserted
  // part is never scanned again.
  CString out;
  for (int i = 0; i < word.GetLength(); ++i) {
    const int n = word[i] == L'%' && i + 1 < word.GetLength() ? word[i + 1] - L'1' : -1;
    if (n >= 0 && static_cast<size_t>(n) < count) {
      out += parts[n];
      ++i;
    } else {
      out += word[i];
    }
  }
  return out;
}

}  // namespace

void UseMessageLanguage(const CMultiLanguage& language) {
  // The new table is built without the lock and then moved in under it, so readers see either the
  // old words or the new ones, never a mix. A text that comes back empty or equal to
  // kLanguageErrorText is left out, so that word falls back to English. With no instance handle
  // the table ends up empty and every word is English.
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

// The text is returned by value while the lock is held, so a later UseMessageLanguage does not
// affect a text already taken.
CString MessageWordText(MessageWord word) {
  std::lock_guard<std::mutex> hold(WordsLock());
  const auto it = Taken().find(word);
  return it != Taken().end() ? it->second : CString(EnglishOf(word));
}

CString MessageWordWith(MessageWord word, const CString& one, const CString& two) {
  // With the default empty two, a "%2" in the word is replaced by nothing.
  return MessageWordWith(word, {one, two});
}

CString MessageWordWith(MessageWord word, std::initializer_list<CString> parts) {
  return Fill(MessageWordText(word), parts.begin(), parts.size());
}

CString NumberPart(long long number) {
  CString text;
  text.Format(L"%lld", number);
  return text;
}

CString Words::Text() const {
  // The word is looked up when Text is called, not when the Words is built, so a reason composed
  // earlier still speaks the language taken last.
  return IsEmpty() ? CString() : Fill(MessageWordText(m_word), m_parts.data(), m_parts.size());
}

CString Outcome::Ending() const { return IsEmpty() ? CString() : L": " + MessageWordText(m_word); }

}  // namespace brelvano
