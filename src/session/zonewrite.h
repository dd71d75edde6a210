// The numbered set's zone write: a zone goes to the device as its point lines (one code per zone)
// and then its record (code 53), one line out at a time. Its lines and how far they went, which
// line an answer answers (by the code the answer names, never by the page shown), a repeat, a
// refusal, silence and the session's end, the zone the write is for, whether it is under way (the
// tab strip and a page's write wait for it, told to its owner as the write starts and ends), and the
// record the zone list showed before it, handed back when the write fails.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "platform/cstring.h"
#include "session/zonerecord.h"

namespace brelvano {

// What an answer does to the zone write under way.
enum class ZoneAnswerKind {
  None,        // not the zone write's: it goes its own way
  Said,        // not the line's answer (a repeat, another code's acknowledgement, a refusal between
               // two lines): the text says so, nothing changes
  Unasked,     // another code's refusal: another exchange's, said as unasked; the write waits on
  NextPoints,  // a point line acknowledged and more follow: the next goes after the pause
  PointsDone,  // the zone's last point line acknowledged: its points are written
  RecordDone,  // the zone's record acknowledged: the zone is written
  Refused,     // the device refused the line out: the write fails (Fail)
};
struct ZoneAnswer {
  ZoneAnswerKind kind = ZoneAnswerKind::None;
  CString text;  // Said: what the log says
};

// What a failed zone write leaves: what to say, and the record to show again.
struct ZoneFailure {
  bool points = false;  // it failed on its points (their wait says so itself: no text)
  int zone = 0;
  CString text;         // the record's failure, naming the zone
  bool restore = false; // before holds the zone's record as the list showed it before the write
  POLYGON_INFO before;
};

// Told when a zone write comes under way (true) and when it ends (false): the window holds the tab
// strip in between.
using ZoneWriteReport = std::function<void(bool underWay)>;

class ZoneWrite {
 public:
  enum class Step { None = 0, Record = 1, Points = 2 };

  // Where the write's start and end are told (none: nowhere).
  void SetReport(ZoneWriteReport report) { m_report = std::move(report); }

  // The zone's record as the list shows it, kept before the zone is written: handed back when its
  // write fails.
  void Keep(int zone, const POLYGON_INFO& before) {
    m_keptZone = zone;
    m_before = before;
    m_hasBefore = true;
  }
  // The kept record of zone, when it is the zone kept.
  bool Kept(int zone, POLYGON_INFO* pBefore) const;
  // The zone's write starts with its point lines, composed whole in their order. From now to its
  // record's end (answered, refused, unanswered, or the session's end) the write is under way.
  void Begin(int zone, std::vector<CString> pointLines);
  // The next point line goes out: its text (empty when none is left).
  CString NextPoints();
  // The zone's record goes out (the write is under way until its end).
  void RecordOut(const CString& line, int zone);
  // The write ends before its record went out (its points were not written, or its record could
  // not be sent): nothing of it is awaited any more.
  void Abandon() { End(); }

  // From the first point line to the record's end: the tab strip and a page's write wait for it.
  // Its start and end are told to the report.
  bool UnderWay() const { return m_underWay; }
  bool Active() const { return m_step != Step::None && !m_lineOut.IsEmpty(); }
  Step CurrentStep() const { return m_step; }
  int Zone() const { return m_zone; }
  // A line is out and not answered yet (false between two point lines).
  bool LineIsOut() const { return m_lineIsOut; }
  // Point lines are left after the one out.
  bool MoreLines() const { return m_step == Step::Points && m_nextLine < m_pointLines.size(); }

  // An answer (refusal: it carries a refusal word; later: the lines after it in its delivery).
  ZoneAnswer Take(const CString& line, bool refusal, const std::vector<CString>& later);
  // The line out failed (why: the device refused it, gave no answer): the write ends.
  ZoneFailure Fail(const wchar_t* why);
  // The session ends (restart: the device started again) under the write: what names the zone cut
  // off; empty when nothing of the zone is cut. A session's end names only a record out (the wait
  // for the points names its zone itself); a restart names either.
  CString Cut(bool restart) const;
  // What the log calls the line out.
  CString What() const;

 private:
  void End();
  // The write comes under way or ends: told when it changes.
  void SetUnderWay(bool underWay);

  Step m_step = Step::None;
  bool m_underWay = false;
  CString m_lineOut;
  int m_zone = 0;
  bool m_lineIsOut = false;
  std::vector<CString> m_pointLines;
  size_t m_nextLine = 0;
  int m_keptZone = 0;
  bool m_hasBefore = false;
  POLYGON_INFO m_before;
  ZoneWriteReport m_report;
};

}  // namespace brelvano
