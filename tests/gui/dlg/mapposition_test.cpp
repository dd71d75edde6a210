// Positions the map pages hand over: longitudes of a map dragged across the date line come back on
// the earth, latitudes beyond the poles and texts that are no numbers are refused naming the
// position, and a zone's point text comes back line for line as the point file reader takes it.
#include "gui/dlg/mapposition.h"

#include <gtest/gtest.h>

#include <vector>

#include "gui/dlg/messagewords.h"
#include "gui/dlg/polygonpointfile.h"
#include "mainwindow_fixture.h"
#include "platform/files.h"
#include "temp_folder.h"

namespace mapposition_test {

using brelvano::NormaliseMapPointText;
using brelvano::NormaliseMapPosition;

TEST(MapPosition, LongitudesWrapAndLatitudesBeyondThePolesAreRefused) {
  struct Case {
    const wchar_t* lat;
    const wchar_t* lng;
    const wchar_t* wantLng;  // nullptr: refused
  } cases[] = {
      {L"37.566079", L"237.649000", L"-122.351000"},  // California, one turn east
      {L"37.566079", L"-237.649000", L"122.351000"},
      {L"0", L"597.649", L"-122.351000"},             // two turns
      {L"0", L"180", L"180"},                         // the edges keep their text
      {L"0", L"-180", L"-180"},
      {L"0", L"180.000001", L"-179.999999"},
      {L"0", L"540", L"180.000000"},
      {L"0", L"-540", L"-180.000000"},
      {L"0", L"360", L"0.000000"},
      {L"90", L"12.5", L"12.5"},
      {L"-90", L"-12.5", L"-12.5"},
      {L"90.000001", L"12.5", nullptr},
      {L"-91", L"12.5", nullptr},
      {L"N37.5", L"12.5", nullptr},
      {L"37.5", L"", nullptr},
      {L"37.5", L"1e3", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.lat).ToUtf8() + " " + CString(c.lng).ToUtf8());
    CString lat = c.lat;
    CString lng = c.lng;
    CString error;
    const bool ok = NormaliseMapPosition(lat, lng, L"point 1 of the zone", error);
    if (c.wantLng == nullptr) {
      EXPECT_FALSE(ok);
      EXPECT_NE(error.Find(L"point 1 of the zone"), -1) << error.ToUtf8();
      EXPECT_EQ(lng, CString(c.lng)) << "nothing is changed";
      continue;
    }
    ASSERT_TRUE(ok) << error.ToUtf8();
    EXPECT_EQ(lng, CString(c.wantLng));
    EXPECT_EQ(lat, CString(c.lat));
  }
}

// A zone drawn on a map dragged one turn east: its points go out, and into a point file that the
// program's own reader takes back.
TEST(MapPosition, AZoneDrawnAcrossTheDateLineIsSavedAsTheReaderTakesIt) {
  CString text = L"237.649000@37.566079@\n238.000000@37.600000@\n-122.100000@37.700000@";
  CString error;
  ASSERT_TRUE(NormaliseMapPointText(text, error)) << error.ToUtf8();
  EXPECT_EQ(text, CString(L"-122.351000@37.566079@\n-122.000000@37.600000@\n-122.100000@37.700000@"));
  testsupport::TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  const CString path = folder.CPath("zone.stp");
  ASSERT_TRUE(brelvano::WritePolygonPointFile(path, text));
  std::vector<CString> lines;
  CString reason;
  ASSERT_TRUE(brelvano::ReadPolygonPointFile(path, lines, reason)) << reason.ToUtf8();
  EXPECT_EQ(lines.size(), 3u);

  CString beyond = L"12.000000@37.000000@\n12.000000@95.000000@";
  EXPECT_FALSE(NormaliseMapPointText(beyond, error));
  EXPECT_NE(error.Find(L"point 2 of the zone"), -1) << error.ToUtf8();
  EXPECT_EQ(beyond, CString(L"12.000000@37.000000@\n12.000000@95.000000@"));
}

// A position the map hands over that no device takes is refused in the window's language, whole,
// naming the position as the user knows it: a zone's point by its number, a geofence's centre.
class MapPositionLanguage : public testsupport::MainWindowFixture {};

TEST_F(MapPositionLanguage, RefusalsAreSaidInTheWindowsLanguage) {
  struct Row {
    const char* name;
    const wchar_t* points;  // a zone's point text; nullptr: the geofence's centre at lat, lng
    const wchar_t* lat;
    const wchar_t* lng;
    const wchar_t* told[2];  // English, Portuguese
  };
  const Row rows[] = {
      {"a zone's point beyond the poles", L"12.000000@37.000000@\n12.000000@95.000000@", nullptr, nullptr,
       {L"The position of point 2 of the zone lies at latitude 95.000000, beyond the poles (-90 to 90): nothing was sent.",
        L"A posição do ponto 2 da zona está na latitude 95.000000, além dos polos (-90 a 90): nada foi enviado."}},
      {"a zone's point that is no number", L"east@37.000000@", nullptr, nullptr,
       {L"The position of point 1 of the zone is not a pair of numbers (37.000000, east): nothing was sent.",
        L"A posição do ponto 1 da zona não é um par de números (37.000000, east): nada foi enviado."}},
      {"a centre beyond the poles", nullptr, L"-91", L"12.5",
       {L"The position of the geofence's centre lies at latitude -91, beyond the poles (-90 to 90): nothing was sent.",
        L"A posição do centro da cerca eletrônica está na latitude -91, além dos polos (-90 a 90): nada foi enviado."}},
      {"a centre that is no number", nullptr, L"N37.5", L"12.5",
       {L"The position of the geofence's centre is not a pair of numbers (N37.5, 12.5): nothing was sent.",
        L"A posição do centro da cerca eletrônica não é um par de números (N37.5, 12.5): nada foi enviado."}},
  };
  const DWORD languages[] = {9, 22};
  for (int l = 0; l < 2; ++l) {
    SCOPED_TRACE(l == 0 ? "English" : "Portuguese");
    ASSERT_NE(Open(languages[l]), nullptr);
    for (const Row& r : rows) {
      SCOPED_TRACE(r.name);
      CString error;
      if (r.points != nullptr) {
        CString text = r.points;
        EXPECT_FALSE(NormaliseMapPointText(text, error));
      } else {
        CString lat = r.lat;
        CString lng = r.lng;
        EXPECT_FALSE(brelvano::NormaliseGeofenceCentre(lat, lng, error));
      }
      EXPECT_EQ(error, CString(r.told[l]));
    }
  }
}

}  // namespace mapposition_test
