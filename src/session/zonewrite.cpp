// ZoneWrite (see zonewrite.h).
#include "session/zonewrite.h"

#include "session/replyanswer.h"
#include "session/writelineanswer.h"

namespace brelvano {

bool ZoneWrite::Kept(int zone, POLYGON_INFO* pBefore) const {
  if (zone < 1 || m_keptZone != zone || !m_hasBefore) return false;
  if (pBefore != nullptr) *pBefore = m_before;
  return true;
}

void ZoneWrite::Begin(int zone, std::vector<CString> pointLines) {
  End();
  m_zone = zone;
  m_pointLines = std::move(pointLines);
  SetUnderWay(!m_pointLines.empty());
}

CString ZoneWrite::NextPoints() {
  if (!m_underWay || m_nextLine >= m_pointLines.size()) return CString();
  m_step = Step::Points;
  m_lineOut = m_pointLines[m_nextLine++];
  m_lineIsOut = true;
  return m_lineOut;
}

void ZoneWrite::RecordOut(const CString& line, int zone) {
  m_step = Step::Record;
  m_lineOut = line;
  m_zone = zone;
  m_lineIsOut = true;
  m_pointLines.clear();
  m_nextLine = 0;
  SetUnderWay(true);
}

void ZoneWrite::End() {
  m_step = Step::None;
  m_lineOut.Empty();
  m_lineIsOut = false;
  m_pointLines.clear();
  m_nextLine = 0;
  SetUnderWay(false);
}

void ZoneWrite::SetUnderWay(bool underWay) {
  if (m_underWay == underWay) return;
  m_underWay = underWay;
  if (m_report) m_report(underWay);
}

CString ZoneWrite::What() const {
  CString what;
  what.Format(m_step == Step::Record ? L"the record of polygon zone %d" : L"the points of polygon zone %d", m_zone);
  return what;
}

ZoneAnswer ZoneWrite::Take(const CString& line, bool refusal, const std::vector<CString>& later) {
  ZoneAnswer result;
  const bool ack = line.Find(L"RPR") >= 0 && line.Find(L"OK") >= 0;
  if (!Active() || (!refusal && !ack)) return result;
  const int code = ReplyCode(line);
  // An acknowledgement that is not the line's changes nothing; the log says whose it is not.
  auto notThisLine = [&](const wchar_t* came) {
    CString named = L"naming no code";
    if (code >= 0) named.Format(L"of code %02d", code);
    result.kind = ZoneAnswerKind::Said;
    result.text.Format(L"An acknowledgement %s came%s while %s waited for its answer: it is not that line's answer, not used",
                       named.GetString(), came, What().GetString());
    return result;
  };
  switch (MatchWriteLineAnswer(line, refusal, m_lineOut, m_lineIsOut, later)) {
    case WriteLineAnswer::Repeat:
      return notThisLine(L" again");
    case WriteLineAnswer::Other:
      if (refusal && code >= 0) {
        // Another code's refusal is another exchange's (a typed command's): the write waits on.
        result.kind = ZoneAnswerKind::Unasked;
        return result;
      }
      if (refusal && !m_lineIsOut) {
        // Between two lines (the one before acknowledged, the next not sent yet) a refusal naming
        // no code answers none of them: the device answers each line once. The write goes on.
        result.kind = ZoneAnswerKind::Said;
        result.text.Format(L"A refusal naming no code came between two lines of %s: it answers none of its lines, not used",
                           What().GetString());
        return result;
      }
      // Another code's acknowledgement is none of the zone write's lines.
      if (!ack) return result;
      return notThisLine(L"");
    case WriteLineAnswer::Refused:
      result.kind = ZoneAnswerKind::Refused;
      return result;
    case WriteLineAnswer::Acknowledged:
      m_lineIsOut = false;
      if (MoreLines()) {
        result.kind = ZoneAnswerKind::NextPoints;
        return result;
      }
      if (m_step == Step::Record) {
        result.kind = ZoneAnswerKind::RecordDone;
        End();
        return result;
      }
      // The points are written; the record follows, and the write stays under way for it.
      result.kind = ZoneAnswerKind::PointsDone;
      m_step = Step::None;
      m_lineOut.Empty();
      m_pointLines.clear();
      m_nextLine = 0;
      return result;
  }
  return result;
}

ZoneFailure ZoneWrite::Fail(const wchar_t* why) {
  ZoneFailure failure;
  failure.points = m_step == Step::Points;
  failure.zone = m_zone;
  End();
  if (failure.points) return failure;
  failure.text.Format(L"Polygon zone %d was not written: %s (its record).", failure.zone, why);
  // The device holds no record of the zone as written: the list shows the zone as it was.
  failure.restore = Kept(failure.zone, &failure.before);
  return failure;
}

CString ZoneWrite::Cut(bool restart) const {
  CString text;
  if (m_step == Step::None || (!restart && m_step != Step::Record)) return text;
  text.Format(restart ? L"Polygon zone %d was not written: the device started again."
                      : L"Polygon zone %d was not written: the session ended.",
              m_zone);
  return text;
}

}  // namespace brelvano
