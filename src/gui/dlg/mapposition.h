// Positions as the map pages hand them over: a map dragged across the date line reports longitudes
// beyond 180 degrees (237.649 for California after one turn east), which no device or point file
// takes. Every position taken from a page goes through here before it is used.
#pragma once

#include "platform/cstring.h"

namespace brelvano {

// Brings a position taken from a map page onto the earth: the longitude wrapped into -180 to 180
// (a longitude already there, and 180 itself, keep their text; a wrapped one is written with six
// decimals), the latitude checked within -90 to 90. FALSE with a message (what names the
// position, e.g. "point 3 of the zone") for a latitude beyond the poles or a text that is not a
// decimal number; nothing is changed then.
bool NormaliseMapPosition(CString& lat, CString& lng, const CString& what, CString& error);
// The same for the centre of a geofence placed on the map.
bool NormaliseGeofenceCentre(CString& lat, CString& lng, CString& error);
// The same for every "longitude@latitude@" line of a zone's point text (lines joined by line
// feeds; an empty line is kept as it is).
bool NormaliseMapPointText(CString& text, CString& error);

}  // namespace brelvano
