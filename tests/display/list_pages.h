// Test helper for the display tests of the list pages: a $-set definition with a geofence page, a
// zone page, a BLE page and a settings page (General, last). Its own words are none of the words
// the program names its controls by.
#pragma once

#include "../devsim/zone_definitions.h"

namespace displaytest {

inline constexpr char kListPagesDefinition[] =
    "<brelvano S=\"$T\" D=\";\" cmd=\"SHDC\" res=\"SDRDH\" V=\"1\">"
    "<grp id=\"6\" title=\"Geofence\" hdr=\"CGF\" max=\"10\" unit=\"0\" ord=\"DATGRIO\">"
    ZONETEST_GEOFENCE_ITEMS("On", "Off")
    "</grp>"
    "<grp id=\"19\" title=\"Polygon\" hdr=\"PLG\" min=\"1\" max=\"6\" ptmax=\"60\">"
    "<subgrp id=\"1\" hdr=\"PLA\" title=\"Areas\">"
    ZONETEST_ZONE_STEPS
    "<sheet id=\"3\" column=\"3\"><column>No</column><column>Name</column><column>Active</column></sheet>"
    "</subgrp>"
    "</grp>"
    "<grp id=\"40\" title=\"Tags\" hdr=\"BLE\" min=\"1\" max=\"5\">"
    "<item fid=\"Point\" type=\"combo\" num=\"1\" curr=\"1\"><ele>1</ele></item>"
    "<item fid=\"Active\" type=\"combo\" num=\"2\" curr=\"On\"><ele>Off</ele><ele>On</ele></item>"
    "<item fid=\"Mac\" type=\"edit\" curr=\"A1B2\" max=\"12\"/>"
    "<item fid=\"Name\" type=\"edit\" curr=\"Tag\" max=\"12\"/>"
    "</grp>"
    "<grp id=\"1\" title=\"General\" hdr=\"GEN\"><item fid=\"APN\" type=\"edit\" curr=\"web\" max=\"20\"/>"
    "<item fid=\"Mode\" type=\"combo\" num=\"2\" curr=\"Fast\"><ele>Fast</ele><ele>Slow</ele></item></grp>"
    "</brelvano>";

}  // namespace displaytest
