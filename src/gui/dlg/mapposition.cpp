// Positions taken from the map pages (see mapposition.h).
#include "gui/dlg/mapposition.h"

#include <cmath>
#include <cwchar>
#include <vector>

#include "gui/dlg/messagewords.h"

namespace brelvano {

namespace mapposition {
// A decimal number: an optional sign, digits, at most one '.' and more digits.
bool ParseDegrees(const CString& text, double& value) {
  // A leading sign is skipped before the scan, so "-" alone holds no digit and is refused, while
  // "+12.5" passes.
  int i = text.GetLength() > 0 && (text[0] == L'-' || text[0] == L'+') ? 1 : 0;
  int digits = 0;
  int dots = 0;
  for (; i < text.GetLength(); ++i) {
    if (text[i] >= L'0' && text[i] <= L'9') ++digits;
    else if (text[i] == L'.' && dots == 0) ++dots;
    else return false;
  }
  if (digits == 0) return false;
  // The text is already checked, so wcstod reads all of it; isfinite refuses a digit run too long
  // for a double.
  value = std::wcstod(text.GetString(), nullptr);
  return std::isfinite(value);
}

CString SixDecimals(double value) {
  CString out;
  out.Format(L"%.6f", value);
  // A tiny negative such as -0.0000001 prints as "-0.000000"; it is written as plain zero.
  if (out == L"-0.000000") out = L"0.000000";
  return out;
}
}  // namespace mapposition

bool NormaliseMapPosition(CString& lat, CString& lng, const CString& what, CString& error) {
  double la = 0.0;
  double lo = 0.0;
  if (!mapposition::ParseDegrees(lat, la) || !mapposition::ParseDegrees(lng, lo)) {
    error = MessageWordWith(kMsgPositionNotNumbers, {what, lat, lng}) + L": " + MessageWordText(kMsgNothingSent);
    return false;
  }
  // Latitude is refused, not wrapped: past a pole there is no whole turn to take off.
  if (la < -90.0 || la > 90.0) {
    error = MessageWordWith(kMsgPositionBeyondPoles, {what, lat}) + L": " + MessageWordText(kMsgNothingSent);
    return false;
  }
  if (lo < -180.0 || lo > 180.0) {
    // Whole turns of the map: the same meridian within -180 to 180.
    double wrapped = std::fmod(lo + 180.0, 360.0);
    if (wrapped < 0.0) wrapped += 360.0;
    wrapped -= 180.0;
    // 540 wraps to -180, the same meridian as 180; a positive input keeps the east spelling.
    if (wrapped == -180.0 && lo > 0.0) wrapped = 180.0;
    lng = mapposition::SixDecimals(wrapped);
  }
  return true;
}

bool NormaliseGeofenceCentre(CString& lat, CString& lng, CString& error) {
  return NormaliseMapPosition(lat, lng, MessageWordText(kMsgGeofenceCentre), error);
}

bool NormaliseMapPointText(CString& text, CString& error) {
  std::vector<CString> lines;
  int start = 0;
  for (;;) {
    // Splitting on line feeds alone keeps each carriage return and blank line, so the text's line
    // endings come back unchanged.
    const int lf = text.Find(L'\n', start);
    lines.push_back(lf < 0 ? text.Mid(start) : text.Mid(start, lf - start));
    if (lf < 0) break;
    start = lf + 1;
  }
  CString out;
  int point = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    CString line = lines[i];
    if (i > 0) out += L"\n";
    CString cr;
    if (line.Right(1) == L"\r") {
      cr = L"\r";
      line = line.Left(line.GetLength() - 1);
    }
    if (line.IsEmpty()) {
      out += cr;
      continue;
    }
    // Only non-empty lines are counted, so blank lines do not shift the point numbers in messages.
    ++point;
    const int first = line.Find(L'@');
    const int second = first < 0 ? -1 : line.Find(L'@', first + 1);
    // With no '@' the latitude is empty and the point is refused as not numbers.
    CString lng = first < 0 ? line : line.Left(first);
    CString lat = first < 0 ? CString() : (second < 0 ? line.Mid(first + 1) : line.Mid(first + 1, second - first - 1));
    const CString what = MessageWordWith(kMsgZonePoint, NumberPart(point));
    if (!NormaliseMapPosition(lat, lng, what, error)) return false;
    out += lng + L"@" + lat + L"@" + (second < 0 ? CString() : line.Mid(second + 1)) + cr;
  }
  // The text changes only when every point passes.
  text = out;
  return true;
}

}  // namespace brelvano
