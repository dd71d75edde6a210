// The words the program's own controls are shown, named and called by, in the window's language:
// the captions the Connect, Disconnect and Open buttons show on their faces (which messages use to
// name them) and the names a screen reader speaks for controls without a label of their own. Each
// is a text of the language library (the English word when the library has none).
#pragma once

#include "platform/cstring.h"
#include "platform/wintypes.h"

class CMultiLanguage;

namespace brelvano {

// The text numbers of the words in the language libraries.
enum ControlWord : UINT {
  kWordConnect = 1900,  // the faces' captions
  kWordDisconnect = 1901,
  kWordOpen = 1902,
  kWordDeviceInformation = 1903,  // names of controls without a label
  kWordPages = 1904,
  kWordCommunicationLog = 1905,
  kWordCommandLine = 1906,
  kWordDebugConsole = 1907,
  kWordProgress = 1908,
  kWordLogo = 1909,
  kWordProfileFile = 1910,
  kWordZones = 1911,
  kWordGeofences = 1912,
  kWordBleRecords = 1913,
  kWordPassword = 1914,
  kWordGeofenceLines = 1915,
  kWordConnecting = 1916,  // the wait notice's two lines
  kWordPleaseWait = 1917,
};

// The word in the loaded library's language; its English form when no library is loaded or the
// library lacks it.
CString ControlWordText(const CMultiLanguage& language, ControlWord word);

}  // namespace brelvano
