// Polygon point files: exact bytes of the three-point example, the round trip, the limits a loaded
// file obeys, and a file that cannot be written or read.
#include "gui/dlg/polygonpointfile.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "platform/files.h"

namespace polygonpointfile_test {

using namespace brelvano;

// Three points as longitude@latitude@, joined by "\n" with none after the last; each line keeps
// its own count of decimals.
const wchar_t kThreePoints[] = L"126.980495@37.566079@\n8.50000000@5.2500000@\n-70.654321@-33.456789@";

// Right only for ASCII input: each character is followed by a zero byte, which gives UTF-16LE
// without a byte-order mark.
std::string Utf16Le(const std::string& ascii) {
  std::string bytes;
  for (char c : ascii) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  return bytes;
}

TEST(PolygonPointFile, ThreePointsRoundTrip) {
  QTemporaryDir dir;
  const CString path = CString(dir.path()) + L"/zone.stp";
  ASSERT_TRUE(WritePolygonPointFile(path, kThreePoints));
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(path, bytes));
  // The file holds exactly the text as UTF-16LE, with no byte-order mark and no line end after the
  // last point.
  EXPECT_EQ(bytes, Utf16Le("126.980495@37.566079@\n8.50000000@5.2500000@\n-70.654321@-33.456789@"));
  std::vector<CString> lines;
  ASSERT_TRUE(ReadPolygonPointFile(path, lines));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], CString(L"-70.654321@-33.456789@"));
  CString text;
  // The numbers are the zone limit, the total limit and the points already used, with 0 meaning no
  // total limit; the rebuilt text ends every line with "\n", hence the extra one at the end.
  ASSERT_TRUE(PolygonPointTextFromFileLines(lines, 60, 0, 0, text));
  EXPECT_EQ(text, CString(kThreePoints) + L"\n");
}

// Traced: with total 100 and 95 used, 5 points load and 6 do not; the 3 empty lines are not
// counted; a limit of 0 is no limit (200 points, 1000 used); 61 points break a zone limit of 60.
TEST(PolygonPointFile, LimitsOfALoadedFile) {
  struct Case {
    int lines, emptyLines, zoneLimit, totalLimit, used;
    bool loads;
  } cases[] = {
      {6, 0, 60, 100, 95, false}, {5, 0, 60, 100, 95, true}, {5, 3, 60, 100, 95, true},
      {200, 0, 0, 0, 1000, true}, {61, 0, 60, 0, 0, false},  {60, 0, 60, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    std::vector<CString> lines;
    for (int i = 0; i < c.lines; ++i) lines.push_back(L"1.000000@2.000000@");
    for (int i = 0; i < c.emptyLines; ++i) lines.push_back(L"");
    CString text = L"kept";
    EXPECT_EQ(PolygonPointTextFromFileLines(lines, c.zoneLimit, c.totalLimit, c.used, text), c.loads);
    // A refused load leaves text as it was.
    if (!c.loads) {
      EXPECT_EQ(text, CString(L"kept"));
    }
  }
}

TEST(PolygonPointFile, UnwritableAndUnreadableFiles) {
  QTemporaryDir dir;
  // The missing subdirectory is not created, so writing fails.
  EXPECT_FALSE(WritePolygonPointFile(CString(dir.path()) + L"/missing/zone.stp", kThreePoints));
  std::vector<CString> lines = {L"x"};
  EXPECT_FALSE(ReadPolygonPointFile(CString(dir.path()) + L"/none.stp", lines));
  // A failed read still clears the lines passed in.
  EXPECT_TRUE(lines.empty());
  // A trailing odd byte is ignored.
  const CString odd = CString(dir.path()) + L"/odd.stp";
  // One extra byte makes the length odd; the reader is expected to drop it and keep the one line.
  ASSERT_TRUE(platform::WriteWholeFile(odd, Utf16Le("1@2@") + "\x31"));
  ASSERT_TRUE(ReadPolygonPointFile(odd, lines));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], CString(L"1@2@"));
}

// A file that is not a point file is refused with the reason, and no line of it is taken; a sound
// one gives its lines.
TEST(PolygonPointFile, FilesThatAreNotPointFilesAreRefusedWithTheReason) {
  QTemporaryDir dir;
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;  // nullptr: read
    // Lines expected on success: an empty line between points counts, while a final line end adds
    // none.
    size_t lines;
  } cases[] = {
      {"a zone of three points", Utf16Le(std::string("126.980495@37.566079@\n8.5@5.25@\n-70.654321@-33.456789@")), nullptr, 3},
      {"an empty line between points", Utf16Le(std::string("1@2@\n\n3@4@\n")), nullptr, 3},
      {"CR LF line ends", Utf16Le(std::string("1@2@\r\n3@4@\r\n")), nullptr, 2},
      {"an empty file", std::string(), nullptr, 0},
      {"UTF-16 with its byte-order mark (as a text editor saves it)", "\xFF\xFE" + Utf16Le(std::string("1@2@\r\n3@4@\r\n")),
       nullptr, 2},
      {"UTF-8 text", "126.980495@37.566079@\n8.5@5.25@\n", "it is UTF-8 text", 0},
      {"UTF-8 text with a byte-order mark", "\xEF\xBB\xBF" "1@2@\n", "it is UTF-8 text", 0},
      {"a line that is a name", Utf16Le(std::string("1@2@\nZone A\n3@4@")), "line 2 (\"Zone A\") is not a point", 0},
      {"latitude first", Utf16Le(std::string("37.5@126.9@\n")), "line 1 (\"37.5@126.9@\") is not a point", 0},
      {"a latitude beyond 90", Utf16Le(std::string("126.9@97.5@\n")), "line 1 (\"126.9@97.5@\") is not a point", 0},
      {"a missing latitude", Utf16Le(std::string("126.9@@\n")), "line 1", 0},
      {"a third field", Utf16Le(std::string("1@2@3@\n")), "line 1", 0},
      {"a number with a comma", Utf16Le(std::string("1,5@2@\n")), "line 1", 0},
      {"binary bytes", std::string("\x01\x02\x03\xFF\xFE\x00\x80\x01", 8), "not the UTF-16 text of a point file", 0},
  };
  // Every case rewrites the same file and reads it with the reason overload; a refusal must leave
  // the lines empty although they started as {"kept"}, and latitude first is refused because 126.9
  // as a latitude is beyond 90.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CString path = CString(dir.path()) + L"/case.stp";
    ASSERT_TRUE(platform::WriteWholeFile(path, c.bytes));
    std::vector<CString> lines = {L"kept"};
    CString reason;
    EXPECT_EQ(ReadPolygonPointFile(path, lines, reason), c.reason == nullptr) << reason.ToUtf8();
    if (c.reason == nullptr) {
      EXPECT_EQ(lines.size(), c.lines);
      EXPECT_TRUE(reason.IsEmpty());
    } else {
      EXPECT_TRUE(lines.empty());
      EXPECT_GE(reason.Find(CString::FromUtf8(c.reason)), 0) << reason.ToUtf8();
    }
  }
}

}  // namespace
