// ControlWordText (see controlwords.h).
#include "gui/dlg/controlwords.h"

#include "reference/default/multilanguage.h"

namespace brelvano {

namespace {

const wchar_t* EnglishWord(ControlWord word) {
  switch (word) {
    case kWordConnect: return L"CONNECT";
    case kWordDisconnect: return L"DISCONNECT";
    case kWordOpen: return L"OPEN";
    case kWordDeviceInformation: return L"Device information";
    case kWordPages: return L"Pages";
    case kWordCommunicationLog: return L"Communication log";
    case kWordCommandLine: return L"Command line";
    case kWordDebugConsole: return L"Debug console";
    case kWordProgress: return L"Progress";
    case kWordLogo: return L"Logo";
    case kWordProfileFile: return L"Profile file";
    case kWordZones: return L"Zones";
    case kWordGeofences: return L"Geofences";
    case kWordBleRecords: return L"BLE records";
    case kWordPassword: return L"Password";
    case kWordGeofenceLines: return L"Geofence lines";
    case kWordConnecting: return L"Connecting to Device";
    case kWordPleaseWait: return L"Please wait...";
  }
  // Reached only for a value outside the enumeration, which ControlWordText then shows as an empty
  // text.
  return L"";
}

}  // namespace

CString ControlWordText(const CMultiLanguage& language, ControlWord word) {
  // A word's enumerator value is its text number, so it goes straight to LoadString. No lookup is
  // tried without a loaded library.
  const CString text = language.GetInstanceHandle() != nullptr ? language.LoadString(word) : CString();
  // An empty result and the library's error text both fall back to English, so a library lacking
  // the word still yields a caption.
  if (text.IsEmpty() || text == kLanguageErrorText) return CString(EnglishWord(word));
  return text;
}

}  // namespace brelvano
