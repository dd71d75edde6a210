// Test helper: the definitions of the zone pages a $-set tracker sends, one a page kind (the circular
// geofence table and the polygon zones), each with the General page in front.
#pragma once

// The items of the circular geofence table (its id, active, the centre and radius, the entry and
// exit alarms with the choices given, the speed), as literal text to stand inside its group.
#define ZONETEST_GEOFENCE_ITEMS(in, out)                                                                 \
  "<item fid=\"Geo ID\" type=\"combo\" num=\"1\" curr=\"1\"><ele>1</ele></item>"                         \
  "<item fid=\"Active\" type=\"combo\" num=\"2\" curr=\"Off\"><ele>Off</ele><ele>On</ele></item>"        \
  "<item fid=\"Latitude\" type=\"edit\" curr=\"\"/>"                                                     \
  "<item fid=\"Longitude\" type=\"edit\" curr=\"\"/>"                                                    \
  "<item fid=\"Radius\" type=\"edit\" curr=\"\"/>"                                                       \
  "<item fid=\"IN\" type=\"combo\" num=\"2\" curr=\"" in "\"><ele>Off</ele><ele>On</ele></item>"         \
  "<item fid=\"OUT\" type=\"combo\" num=\"2\" curr=\"" out "\"><ele>Off</ele><ele>On</ele></item>"       \
  "<item fid=\"Speed\" type=\"edit\" curr=\"0\" max=\"3\"/>"

// The polygon page's Polygon service choice, as literal text to stand inside its service subgroup.
#define ZONETEST_POLYGON_SERVICE_ITEM                                                                  \
  "<item id=\"0\" fid=\"Polygon\" type=\"combo\" num=\"2\" curr=\"Enable\"><ele>Disable</ele><ele>Enable</ele></item>"

// The zone dialog's two steps on the polygon page (the zone's number, name and active choice, then
// its map), as literal text to stand inside the zones subgroup.
#define ZONETEST_ZONE_STEPS                                                                            \
  "<mgrp id=\"1\" title=\"Zone Setting\">"                                                           \
  "<item id=\"0\" fid=\"Zone\" type=\"combo\" num=\"6\"/>"                                           \
  "<item id=\"11\" fid=\"Name\" type=\"edit\" curr=\"Area\" max=\"10\"/>"                           \
  "<item id=\"12\" fid=\"Active\" type=\"combo\" num=\"2\" curr=\"On\"><ele>Off</ele><ele>On</ele></item>" \
  "</mgrp>"                                                                                             \
  "<mgrp id=\"2\" title=\"Zone Map\"/>"

namespace zonetest {

constexpr const char kGeofenceDefinition[] =
    "<brelvano S=\"$T\" D=\";\" cmd=\"SHDC\" res=\"SDRDH\" V=\"1\">"
    "<grp id=\"1\" title=\"General\" hdr=\"GEN\">"
    "<item fid=\"APN\" type=\"edit\" curr=\"web\" max=\"20\"/>"
    "</grp>"
    "<grp id=\"6\" title=\"Geofence\" hdr=\"CGF\" max=\"10\" unit=\"0\" ord=\"DATGRIO\">"
    ZONETEST_GEOFENCE_ITEMS("Off", "Off")
    "</grp>"
    "</brelvano>";

constexpr const char kPolygonDefinition[] =
    "<brelvano S=\"$T\" D=\";\" cmd=\"SHDC\" res=\"SDRDH\" V=\"1\">"
    "<grp id=\"1\" title=\"General\" hdr=\"GEN\">"
    "<item fid=\"APN\" type=\"edit\" curr=\"web\" max=\"20\"/>"
    "</grp>"
    "<grp id=\"19\" title=\"Polygon\" hdr=\"PLG\" min=\"1\" max=\"6\" ptmax=\"60\">"
    "<subgrp id=\"1\" hdr=\"PLA\" title=\"Zones\">"
    "<sheet id=\"3\" column=\"4\"><column>No</column><column>Name</column><column>Active</column>"
    "<column>Points</column></sheet>"
    "</subgrp>"
    "</grp>"
    "</brelvano>";

}  // namespace zonetest
