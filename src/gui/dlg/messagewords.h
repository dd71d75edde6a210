// The words of the messages the program composes (a refusal's frame, its reasons, what came of
// it, the messages of the pages and dialogs) and of the window's own labels, in the interface
// language: texts of the language library, English where no library is loaded or the library
// lacks one. A message is composed from a word and its parts, never from English text.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "platform/cstring.h"
#include "platform/wintypes.h"

class CMultiLanguage;

namespace brelvano {

// The text numbers of the words in the language libraries. A text may hold %1, %2, ...: the parts
// that stand in the message as given (a caption, a value, a number).
enum MessageWord : UINT {
  kMsgNone = 0,                // no word: says nothing
  kMsgValueOf = 1920,          // "The value of "%1" %2": a refusal's frame (%2: the reason)
  kMsgNothingSent = 1921,      // outcomes
  kMsgNothingSaved = 1922,
  kMsgIsEmpty = 1923,          // reasons
  kMsgNotANumber = 1924,
  kMsgNotAWholeNumber = 1925,
  kMsgMoreDecimals = 1926,
  kMsgNotFromTo = 1927,
  kMsgHoldsOrLineBreak = 1928,
  kMsgHoldsLineBreak = 1929,
  kMsgNoChoice = 1930,
  kMsgNotLatitude = 1931,
  kMsgNotLongitude = 1932,
  kMsgNotHexNumber = 1933,
  kMsgNotHexDigits = 1934,
  kMsgIsMissing = 1935,
  kMsgUncarried = 1936,        // whole messages (their own frame)
  kMsgUncarriedAny = 1937,
  kMsgComport = 1938,          // the label of the port list
  kMsgNoProfileSaved = 1939,   // an outcome
  kMsgNotADeviceNumber = 1940,  // a reason of the profiles
  kMsgChooseValueFor = 1941,    // the BLE record dialog's
  kMsgHexTooLong = 1942,
  kMsgBleNoPlace = 1943,
  kMsgEntryHasNoCommand = 1945,
  kMsgCommandOptionBreaks = 1946,
  kMsgCommandOption = 1947,
  kMsgGeofenceNoPlace = 1948,    // a geofence line's
  kMsgGroupHoldsMore = 1949,     // a profile's groups
  kMsgGroupNotDefined = 1950,
  kMsgPositionNotNumbers = 1951,  // the positions the maps hand over
  kMsgPositionBeyondPoles = 1952,
  kMsgZonePoint = 1953,
  kMsgGeofenceCentre = 1954,
  kMsgBleValueNotWritten = 1955,  // a BLE record's fields
  kMsgBleNoLine = 1956,
  kMsgChoiceTooBig = 1957,
  kMsgFieldCannotBeWritten = 1958,
  kMsgValueNotANumber = 1959,
  kMsgValueReason = 1960,
  kMsgValueNotInField = 1961,
  kMsgValueNotInWidth = 1962,
  kMsgHexNotInWidth = 1963,
  kMsgValueNoField = 1964,
  kMsgMoreValuesThanFields = 1965,
  kMsgAlertIdNotNumber = 1966,    // a page's alert ids
  kMsgAlertIdNotByte = 1967,
  kMsgAllSpaceInUse = 1968,       // a record page's buttons
  kMsgNoItemsSelected = 1969,
  kMsgNoSelectedItem = 1970,
};

// Takes the words of language's library (English for those it lacks); every message composed
// after it speaks that language. The main window calls it once its library is loaded.
void UseMessageLanguage(const CMultiLanguage& language);

// The word in the language taken last (English before any).
CString MessageWordText(MessageWord word);

// The word with one at %1 and two at %2.
CString MessageWordWith(MessageWord word, const CString& one, const CString& two = CString());
// The word with the parts at %1, %2, ... in their order (a part stands as given).
CString MessageWordWith(MessageWord word, std::initializer_list<CString> parts);
// A whole number as a part of a word.
CString NumberPart(long long number);

// A word with its parts, said when its text is asked for: a check's reason, composed where the
// check finds it and put into its message's frame. An empty one (no word) says nothing.
class Words {
 public:
  Words() = default;
  explicit Words(MessageWord word, std::initializer_list<CString> parts = {}) : m_word(word), m_parts(parts) {}
  bool IsEmpty() const { return m_word == kMsgNone; }
  MessageWord Word() const { return m_word; }
  // The word in the language taken last, its parts put in.
  CString Text() const;

 private:
  MessageWord m_word = kMsgNone;
  std::vector<CString> m_parts;
};

// What came of a refused value, said at the end of its message: an outcome word, or none
// (nullptr), which leaves it to the caller to end the message.
class Outcome {
 public:
  constexpr Outcome(MessageWord word) : m_word(word) {}
  constexpr Outcome(std::nullptr_t) {}
  bool IsEmpty() const { return m_word == kMsgNone; }
  // ": " and the outcome in the language taken last; empty for none.
  CString Ending() const;

 private:
  MessageWord m_word = kMsgNone;
};

}  // namespace brelvano
