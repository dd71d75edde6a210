/*
 * Converts zone point text to and from the bytes of a point file, and checks a file before its
 * points reach the map page. Writing turns each UTF-16 unit of the text into two little-endian
 * bytes, and the plain reader undoes this line by line. The checking reader first scans the raw
 * bytes for ASCII characters stored as UTF-16, then runs the plain reader and tests every trimmed
 * line as a point. PolygonPointTextFromFileLines takes those checked lines and joins them into the
 * page's text, within the zone and total point limits.
 */
#include "gui/dlg/polygonpointfile.h"

#include <cwchar>

#include "platform/codepage.h"
#include "platform/files.h"

namespace brelvano {

// Low byte first, then high: "A" (0x0041) becomes 0x41 0x00, and no byte-order mark is written.
std::string PolygonPointFileBytes(const CString& pointText) {
  const std::u16string units = pointText.ToUtf16();
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t unit : units) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>((unit >> 8) & 0xFF));
  }
  return bytes;
}

bool WritePolygonPointFile(const CString& path, const CString& pointText) {
  return platform::WriteWholeFile(path, PolygonPointFileBytes(pointText));
}

bool ReadPolygonPointFile(const CString& path, std::vector<CString>& lines) {
  lines.clear();
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes)) return false;
  std::u16string line;
  // The condition i + 1 < size stops before a lone last byte, so a file of odd length loses that
  // byte and nothing is read past the end.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                (static_cast<unsigned char>(bytes[i + 1]) << 8));
    // The byte-order mark a text editor puts before UTF-16 text is no character of the points.
    if (i == 0 && unit == 0xFEFF) continue;
    // A line feed ends a line and is dropped. A carriage return before it stays in the line, and
    // the checking reader trims it later. An empty line between two line feeds is kept as an empty
    // entry.
    if (unit == u'\n') {
      lines.push_back(CString::FromUtf16(line));
      line.clear();
    } else {
      line.push_back(unit);
    }
  }
  if (!line.empty()) lines.push_back(CString::FromUtf16(line));
  return true;
}

namespace {
// A decimal number ("-12", "37.566079") within [-limit, limit].
bool DegreesWithin(const CString& text, double limit) {
  // Accepts an optional minus, then digits with at most one dot that follows a digit. "-12.5"
  // passes, while ".5", "1.", "1.2.3", "+3" and "-" fail before wcstod is reached.
  int i = text.GetLength() > 0 && text[0] == L'-' ? 1 : 0;
  int digits = 0;
  int dots = 0;
  for (; i < text.GetLength(); ++i) {
    if (text[i] >= L'0' && text[i] <= L'9') ++digits;
    else if (text[i] == L'.' && dots == 0 && digits > 0) ++dots;
    else return false;
  }
  if (digits == 0 || text[text.GetLength() - 1] == L'.') return false;
  const double value = std::wcstod(text.GetString(), nullptr);
  return value >= -limit && value <= limit;
}

// A point line: longitude "@" latitude "@".
bool IsPointLine(const CString& line) {
  const int first = line.Find(L'@');
  if (first < 0 || line.Right(1) != L"@") return false;
  const int second = line.Find(L'@', first + 1);
  if (second != line.GetLength() - 1) return false;
  return DegreesWithin(line.Left(first), 180.0) && DegreesWithin(line.Mid(first + 1, second - first - 1), 90.0);
}
}  // namespace

bool ReadPolygonPointFile(const CString& path, std::vector<CString>& lines, CString& reason) {
  lines.clear();
  std::string bytes;
  reason.Empty();
  if (!platform::ReadWholeFile(path, bytes)) return false;
  // A point file holds only ASCII characters, two bytes each: every second byte is 0 (after the
  // byte-order mark that a text editor may have put first).
  const size_t first = bytes.compare(0, 2, "\xFF\xFE") == 0 ? 3 : 1;
  // After "FF FE" the first high byte is at index 3, otherwise at index 1. Each high byte must be
  // 0, and the byte before it must be below 0x80.
  for (size_t i = first; i < bytes.size(); i += 2) {
    if (bytes[i] == '\0' && static_cast<unsigned char>(bytes[i - 1]) < 0x80) continue;
    // A failing file that holds no zero byte and is valid UTF-8 gets the UTF-8 reason; every other
    // failure gets the general one.
    reason = platform::IsValidUtf8(bytes) && bytes.find('\0') == std::string::npos
                 ? L"it is UTF-8 text; a point file is UTF-16 text (two bytes a character)"
                 : L"it is not the UTF-16 text of a point file";
    return false;
  }
  std::vector<CString> read;
  if (!ReadPolygonPointFile(path, read)) return false;
  for (size_t n = 0; n < read.size(); ++n) {
    CString line = read[n];
    // Removes trailing spaces and tabs, and the carriage return that a CRLF file leaves before
    // each line feed.
    while (!line.IsEmpty() && (line.Right(1) == L" " || line.Right(1) == L"\r" || line.Right(1) == L"\t"))
      line = line.Left(line.GetLength() - 1);
    if (!line.IsEmpty() && !IsPointLine(line)) {
      reason.Format(L"line %d (\"%s\") is not a point \"longitude@latitude@\"", static_cast<int>(n) + 1,
                    line.Left(40).GetString());
      return false;
    }
    read[n] = line;
  }
  lines = read;
  return true;
}

bool PolygonPointTextFromFileLines(const std::vector<CString>& lines, int nZoneLimit, int nTotalLimit,
                                   int nUsedPoints, CString& text) {
  CString result;
  int nPoints = 0;
  for (const CString& line : lines) {
    if (line.IsEmpty()) continue;
    ++nPoints;
    // Only non-empty lines count. With nZoneLimit 10, the eleventh point fails. With nTotalLimit
    // 100 and nUsedPoints 95, the sixth point makes 101 and fails. On failure, text is left
    // unchanged.
    if (nZoneLimit > 0 && nPoints > nZoneLimit) return false;
    if (nTotalLimit != 0 && nUsedPoints + nPoints > nTotalLimit) return false;
    result += line + L"\n";
  }
  text = result;
  return true;
}

}  // namespace brelvano
