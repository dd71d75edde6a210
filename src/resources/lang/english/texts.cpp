// The English language library (Quorafen): messages and interface words, the words of the
// program's own controls, parameter display names, parameter help texts, and the faces of the
// Connect, Disconnect and Open buttons.
#include "common/langtable.h"
#include "langfaces.inc"

namespace {

// Each entry pairs a text number with a UTF-16 text, and adjacent literals such as those of 1067
// or 2001 join into one text. The numbers leave gaps (no 1020, nothing from 1068 to 1079) and fall
// into ranges: messages from 1000, parameter names from 1101, control words from 1900, the parts
// of a refused value from 1920, and help texts from 2000. A refusal is built from 1920 and one
// part; for example, with 1927 filled as 1 and 10, it reads The value of "APN" is not from 1 to
// 10. The marker 2000 comes before texts whose name ends at the first colon.
const PlatformResourceString kTexts[] = {
    // Messages and interface words.
    PLATFORM_RESOURCE_STRING(1000, u"RS232 Device Not Found!"),
    PLATFORM_RESOURCE_STRING(1001, u"Really want to exit ?"),
    PLATFORM_RESOURCE_STRING(1002, u"Can not Open COM port"),
    PLATFORM_RESOURCE_STRING(1003, u"Connection Timeout."),
    PLATFORM_RESOURCE_STRING(1004, u"Profile Not Found\nLoad Profile First"),
    PLATFORM_RESOURCE_STRING(1005, u"Invalid Profile!"),
    PLATFORM_RESOURCE_STRING(1006, u"Fail To Change Profile"),
    PLATFORM_RESOURCE_STRING(1007, u"Success To Change Profile"),
    PLATFORM_RESOURCE_STRING(1008, u"Fill Option Please"),
    PLATFORM_RESOURCE_STRING(1009, u"Select Central Position in the Map"),
    PLATFORM_RESOURCE_STRING(1010, u"Select Radius in the Map"),
    PLATFORM_RESOURCE_STRING(1011, u"Can not Open Geofence Setting Dialog"),
    PLATFORM_RESOURCE_STRING(1012, u"Do you want to Delete?"),
    PLATFORM_RESOURCE_STRING(1013, u"Do you want to Delete All?"),
    PLATFORM_RESOURCE_STRING(1014, u"Check Maximum Length"),
    PLATFORM_RESOURCE_STRING(1015, u"Check Maximum Value"),
    PLATFORM_RESOURCE_STRING(1016, u"Check Minimum Value"),
    PLATFORM_RESOURCE_STRING(1017, u"Geofence Will Be Removed.\nContinue?"),
    PLATFORM_RESOURCE_STRING(1018, u"Unit ID Must Be 6 Digits"),
    PLATFORM_RESOURCE_STRING(1019, u"Wrong Profile"),
    PLATFORM_RESOURCE_STRING(1021, u"File Exists. Overwrite?"),
    PLATFORM_RESOURCE_STRING(1022, u"Profile Saved Successfully!"),
    PLATFORM_RESOURCE_STRING(1023, u"Can Not Open COM Port!"),
    PLATFORM_RESOURCE_STRING(1024, u"Input Password"),
    PLATFORM_RESOURCE_STRING(1025, u"Wrong Password"),
    PLATFORM_RESOURCE_STRING(1026, u"Invalid Password\nOnly Digit and English Alphabet"),
    PLATFORM_RESOURCE_STRING(1027, u"Diagnosis"),
    PLATFORM_RESOURCE_STRING(1028, u"Profile"),
    PLATFORM_RESOURCE_STRING(1029, u"Option"),
    PLATFORM_RESOURCE_STRING(1030, u"Device"),
    PLATFORM_RESOURCE_STRING(1031, u"Buyer"),
    PLATFORM_RESOURCE_STRING(1032, u"Ver."),
    PLATFORM_RESOURCE_STRING(1033, u"Voice"),
    PLATFORM_RESOURCE_STRING(1034, u"SEND"),
    PLATFORM_RESOURCE_STRING(1035, u"ADD"),
    PLATFORM_RESOURCE_STRING(1036, u"Load Profile"),
    PLATFORM_RESOURCE_STRING(1037, u"Change Profile"),
    PLATFORM_RESOURCE_STRING(1038, u"Save Profile"),
    PLATFORM_RESOURCE_STRING(1039, u"Fixed"),
    PLATFORM_RESOURCE_STRING(1040, u"Not Fixed"),
    PLATFORM_RESOURCE_STRING(1041, u"Antenna or Chipset Error"),
    PLATFORM_RESOURCE_STRING(1042, u"OK"),
    PLATFORM_RESOURCE_STRING(1043, u"Server Communication Error"),
    PLATFORM_RESOURCE_STRING(1044, u"GPRS Communication Error"),
    PLATFORM_RESOURCE_STRING(1045, u"No Network"),
    PLATFORM_RESOURCE_STRING(1046, u"PIN Locked"),
    PLATFORM_RESOURCE_STRING(1047, u"Limited Service"),
    PLATFORM_RESOURCE_STRING(1048, u"No SIM"),
    PLATFORM_RESOURCE_STRING(1049, u"Active"),
    PLATFORM_RESOURCE_STRING(1050, u"Security"),
    PLATFORM_RESOURCE_STRING(1051, u"Input4"),
    PLATFORM_RESOURCE_STRING(1052, u"EDIT"),
    PLATFORM_RESOURCE_STRING(1053, u"DELETE"),
    PLATFORM_RESOURCE_STRING(1054, u"NEXT"),
    PLATFORM_RESOURCE_STRING(1055, u"PREVIOUS"),
    PLATFORM_RESOURCE_STRING(1056, u"CANCEL"),
    PLATFORM_RESOURCE_STRING(1057, u"File Open"),
    PLATFORM_RESOURCE_STRING(1058, u"File Save"),
    PLATFORM_RESOURCE_STRING(1059, u"Sim card is PUK-locked"),
    PLATFORM_RESOURCE_STRING(1060, u"Sim card is PUK2-locked"),
    PLATFORM_RESOURCE_STRING(1061, u"Communication Fail With Modem"),
    PLATFORM_RESOURCE_STRING(1062, u"Can not Open BLE Setting Dialog"),
    PLATFORM_RESOURCE_STRING(1063, u"BLE Will Be Removed.\nContinue?"),
    PLATFORM_RESOURCE_STRING(1064, u"BLE Version"),
    PLATFORM_RESOURCE_STRING(1065, u"Wifi Version"),
    PLATFORM_RESOURCE_STRING(1066, u"GPS Turned Off"),
    // A long wait of a definition download: %1 packet, %2 packets, %3 seconds, %4 try, %5 tries,
    // %6 the Disconnect button's caption.
    PLATFORM_RESOURCE_STRING(1067, u"The device has not sent packet %1 of %2 for %3 s: asking again (try %4 of %5); "
                                   u"press %6 to stop."),
    // A SEND while a polygon zone is being written (%1 the zone).
    PLATFORM_RESOURCE_STRING(1080, u"Polygon zone %1 is being written: nothing was sent."),

    // Display names of device parameters.
    PLATFORM_RESOURCE_STRING(1101, u"Network Parameter"),
    PLATFORM_RESOURCE_STRING(1102, u"APN"),
    PLATFORM_RESOURCE_STRING(1129, u"Authentication"),
    PLATFORM_RESOURCE_STRING(1132, u"Automatic"),
    PLATFORM_RESOURCE_STRING(1229, u"Server Type"),
    PLATFORM_RESOURCE_STRING(1230, u"Backup Server Type"),
    PLATFORM_RESOURCE_STRING(1763, u"Debounce time (Min)"),

    // The words of the program's own controls: the captions the button faces show, then the names
    // of the controls without a label.
    PLATFORM_RESOURCE_STRING(1900, u"CONNECT"),
    PLATFORM_RESOURCE_STRING(1901, u"DISCONNECT"),
    PLATFORM_RESOURCE_STRING(1902, u"OPEN"),
    PLATFORM_RESOURCE_STRING(1903, u"Device information"),
    PLATFORM_RESOURCE_STRING(1904, u"Pages"),
    PLATFORM_RESOURCE_STRING(1905, u"Communication log"),
    PLATFORM_RESOURCE_STRING(1906, u"Command line"),
    PLATFORM_RESOURCE_STRING(1907, u"Debug console"),
    PLATFORM_RESOURCE_STRING(1908, u"Progress"),
    PLATFORM_RESOURCE_STRING(1909, u"Logo"),
    PLATFORM_RESOURCE_STRING(1910, u"Profile file"),
    PLATFORM_RESOURCE_STRING(1911, u"Zones"),
    PLATFORM_RESOURCE_STRING(1912, u"Geofences"),
    PLATFORM_RESOURCE_STRING(1913, u"BLE records"),
    PLATFORM_RESOURCE_STRING(1914, u"Password"),
    PLATFORM_RESOURCE_STRING(1915, u"Geofence lines"),
    PLATFORM_RESOURCE_STRING(1916, u"Connecting to Device"),
    PLATFORM_RESOURCE_STRING(1917, u"Please wait..."),

    // The words of the messages that refuse a value (%1, %2: the parts given), and the port list's label.
    PLATFORM_RESOURCE_STRING(1920, u"The value of \"%1\" %2"),
    PLATFORM_RESOURCE_STRING(1921, u"nothing was sent."),
    PLATFORM_RESOURCE_STRING(1922, u"nothing was saved."),
    PLATFORM_RESOURCE_STRING(1923, u"is empty"),
    PLATFORM_RESOURCE_STRING(1924, u"is not a number"),
    PLATFORM_RESOURCE_STRING(1925, u"is not a whole number"),
    PLATFORM_RESOURCE_STRING(1926, u"has more than %1 decimals"),
    PLATFORM_RESOURCE_STRING(1927, u"is not from %1 to %2"),
    PLATFORM_RESOURCE_STRING(1928, u"holds %1 or a line break"),
    PLATFORM_RESOURCE_STRING(1929, u"holds a line break"),
    PLATFORM_RESOURCE_STRING(1930, u"has no choice of its list"),
    PLATFORM_RESOURCE_STRING(1931, u"is not a latitude from -90 to 90"),
    PLATFORM_RESOURCE_STRING(1932, u"is not a longitude from -180 to 180"),
    PLATFORM_RESOURCE_STRING(1933, u"is not a hexadecimal number"),
    PLATFORM_RESOURCE_STRING(1934, u"is not %1 hexadecimal digits"),
    PLATFORM_RESOURCE_STRING(1935, u"is missing"),
    PLATFORM_RESOURCE_STRING(1936, u"The value of \"%1\" holds \"%2\","
                                   u" which the device's character set cannot carry"),
    PLATFORM_RESOURCE_STRING(1937, u"The value of \"%1\" holds a character "
                                   u"that the device's character set cannot carry"),
    PLATFORM_RESOURCE_STRING(1938, u"Comport : "),
    PLATFORM_RESOURCE_STRING(1939, u"no profile was saved."),
    PLATFORM_RESOURCE_STRING(1940, u"is not a number as the device writes one (a decimal point, no blanks)"),

    // Parameter help texts ("name:description"), after the marker text.
    PLATFORM_RESOURCE_STRING(2000, u"START"),
    PLATFORM_RESOURCE_STRING(2001, u"Unit ID:Identifier the device sends with every report to the server\n"
                                   u"Must be 6 digits, unique for every device\nAsk your server admin"),
    PLATFORM_RESOURCE_STRING(2002, u"APN:Access Point Name"),
    PLATFORM_RESOURCE_STRING(2011, u"TR ID:Transaction ID\nMust be 4 digits"),
};

}  // namespace

// The table pairs these texts with the button faces that langfaces.inc brings in. Because kTexts
// sits in an unnamed namespace, only this file can reach it, so this expansion is the way out for
// the texts.
LANGUAGE_LIBRARY_TABLE(kTexts, kLanguageFaces)
