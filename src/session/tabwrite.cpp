// TabWrite (see tabwrite.h).
#include "session/tabwrite.h"

#include <utility>

#include "session/replyanswer.h"
#include "session/writelineanswer.h"

namespace brelvano {

void TabWrite::Begin(int tab, const CString& title, std::vector<CString> lines, std::vector<int> starts, bool values) {
  End();
  m_tab = tab;
  m_title = title;
  m_lines = std::move(lines);
  m_starts = std::move(starts);
  m_values = values;
}

CString TabWrite::NextLine() {
  if (m_sent >= m_lines.size()) return CString();
  m_lineIsOut = true;
  return m_lines[m_sent++];
}

void TabWrite::End() {
  m_lines.clear();
  m_starts.clear();
  m_sent = 0;
  m_lineIsOut = false;
  m_values = false;
  m_tab = -1;
  m_title.Empty();
}

TabAnswer TabWrite::Take(const CString& line, bool refusal, const std::vector<CString>& later) {
  TabAnswer result;
  const bool ack = line.Find(L"RPR") >= 0 && line.Find(L"OK") >= 0;
  if (!UnderWay() || m_sent == 0 || (!refusal && !ack)) return result;
  const CString& lineOut = m_lines[m_sent - 1];
  const int answered = ReplyCode(line);
  switch (MatchWriteLineAnswer(line, refusal, lineOut, m_lineIsOut, later)) {
    case WriteLineAnswer::Repeat: {
      // An acknowledgement that is not the line's changes nothing; the log says whose it is not.
      CString named = L"naming no code";
      if (answered >= 0) named.Format(L"of code %02d", answered);
      result.kind = TabAnswerKind::Said;
      result.text.Format(L"An acknowledgement %s came again while line %d of %d of the write of tab %d (%s) waited for "
                         L"its answer: it is not that line's answer, not used",
                         named.GetString(), static_cast<int>(m_sent), static_cast<int>(m_lines.size()), m_tab + 1,
                         m_title.GetString());
      return result;
    }
    case WriteLineAnswer::Other:
      if (!refusal) {
        // An acknowledgement naming no code answers the line out (some devices name none); another
        // code's is another exchange's.
        if (answered >= 0 || !m_lineIsOut) return result;
        break;
      }
      // Between two lines (the one before acknowledged, the next not sent yet) a refusal naming no
      // code or the write's answers none of them: the device answers each line once. The write
      // goes on.
      if (m_lineIsOut || (answered >= 0 && answered != WriteLineCode(lineOut))) return result;
      result.kind = TabAnswerKind::Said;
      result.text.Format(L"A refusal came between lines %d and %d of the write of tab %d (%s): it answers none of its "
                         L"lines, not used",
                         static_cast<int>(m_sent), static_cast<int>(m_sent) + 1, m_tab + 1, m_title.GetString());
      return result;
    case WriteLineAnswer::Refused:
      result.kind = TabAnswerKind::Refused;
      return result;
    case WriteLineAnswer::Acknowledged:
      break;
  }
  m_lineIsOut = false;
  if (MoreLines()) {
    result.kind = TabAnswerKind::Next;
    return result;
  }
  result.kind = TabAnswerKind::Written;
  result.tab = m_tab;
  End();
  return result;
}

TabCut TabWrite::Cut(const CString& why) {
  TabCut cut;
  cut.tab = m_tab;
  const size_t total = m_lines.size();
  // The line out was not taken either: it and every later one are not written. Between two lines
  // the last line sent was acknowledged: the next one is the first not written.
  const size_t first = m_sent == 0 ? 1 : (m_lineIsOut ? m_sent : m_sent + 1);
  if (m_values && total > 0 && first <= total) {
    // The lines the device took are in it: the page keeps their values.
    if (first - 1 < m_starts.size()) {
      cut.apply = true;
      cut.applyUpTo = static_cast<size_t>(m_starts[first - 1]);
    }
    if (first == total) {
      cut.text.Format(L"Line %d of %d of the write of tab %d (%s) was not written: %s", static_cast<int>(first),
                      static_cast<int>(total), m_tab + 1, m_title.GetString(), why.GetString());
    } else {
      cut.text.Format(L"Lines %d to %d of %d of the write of tab %d (%s) were not written: %s", static_cast<int>(first),
                      static_cast<int>(total), static_cast<int>(total), m_tab + 1, m_title.GetString(), why.GetString());
    }
  }
  End();
  return cut;
}

}  // namespace brelvano
