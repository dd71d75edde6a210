// One polygon zone as the device holds it and the zone list shows it: its record's fields, kept by
// the session while the zone is written and handed back when the write fails.
#pragma once

#include "platform/cstring.h"

constexpr int kPolygonExtras = 100;

struct POLYGON_INFO {
  CString strReserved1;
  CString strReserved2;
  CString strReserved3;
  CString strReserved4;
  int nIndex = 0;
  int bActive = 0;
  int nRole1 = 0;
  CString strRole2;
  CString strRole3;
  int nRole4 = 0;
  CString strRole5;
  CString strRole6;
  CString strRole7;
  int nRole8 = 0;
  CString strRole9;
  int nRole10 = 0;
  int nPointCount = 0;
  CString strRole11;
  int nOutActive = 0;
  int bHasOutActive = 0;
  CString strReserved5;
  int nReserved = 0;
  CString strExtra[kPolygonExtras];
  int nExtraType[kPolygonExtras] = {};
  // The numbered-parameter set's two state flags of the zone (settings of roles 1 and 2).
  int bUpRole1 = 0;
  int bUpRole2 = 0;
};
