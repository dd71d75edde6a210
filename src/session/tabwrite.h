// The numbered set's page write: a page's SEND goes to the device as PRG lines (at most 20
// parameters a line, a command page's one CMD line), composed whole at SEND for the tab they were
// composed for and sent one at a time. Its lines and how far they went, which answer is the line
// out's (by the code it names, never by the page shown), a repeat, a refusal, silence and the
// session's end, and the lines not written, named when the write is cut off.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/cstring.h"

namespace brelvano {

// What an answer does to the page write under way.
enum class TabAnswerKind {
  None,     // not the write's: it goes its own way
  Said,     // not the line's answer (a repeat, a refusal between two lines): the text says so,
            // nothing changes
  Next,     // a line acknowledged and more follow: the next goes after the pause
  Written,  // the last line acknowledged: the page's values sent are the device's
  Refused,  // the device refused the line out: the write ends (Cut names the lines not written)
};
struct TabAnswer {
  TabAnswerKind kind = TabAnswerKind::None;
  CString text;  // Said: what the log says
  int tab = -1;  // Written: the tab the values were sent from
};

// What a write cut off before its last answer leaves.
struct TabCut {
  CString text;          // the lines not written, named (empty: none left, or a line of no values)
  int tab = -1;          // the tab the write was composed for
  bool apply = false;    // the values of the parameters before applyUpTo were acknowledged
  size_t applyUpTo = 0;  // position in the tab's parameter list of the first value not written
};

class TabWrite {
 public:
  // A page's write starts (one before it is over): its lines in their order with the position of
  // each line's first parameter, for tab (titled title). values: the page's values wait for the
  // last line's acknowledgement (a command page's line carries none, and its answer goes the
  // ways of every answer).
  void Begin(int tab, const CString& title, std::vector<CString> lines, std::vector<int> starts, bool values);
  // The next line goes out: its text (empty when none is left).
  CString NextLine();
  // Lines are left after the one out.
  bool MoreLines() const { return m_sent < m_lines.size(); }
  // A page's write of values: from SEND to its last line's answer (or its cut).
  bool UnderWay() const { return m_values && !m_lines.empty(); }
  // Any write composed and not over (a command page's too).
  bool Active() const { return !m_lines.empty(); }
  int Tab() const { return m_tab; }
  const CString& Title() const { return m_title; }
  // A line is out and not answered yet (false between two lines).
  bool LineIsOut() const { return m_lineIsOut; }
  // The lines sent so far, and those not sent yet.
  size_t LinesSent() const { return m_sent; }
  size_t LinesLeft() const { return m_lines.size() - m_sent; }

  // An answer (refusal: it carries a refusal word; later: the lines after it in its delivery).
  TabAnswer Take(const CString& line, bool refusal, const std::vector<CString>& later);
  // The write ends before its last answer (why: the device refused it, gave no answer, started
  // again, the session ended): the lines not written named, and how far the values were written.
  TabCut Cut(const CString& why);
  // The write is over (a command page's line answered): nothing of it is awaited any more.
  void End();

 private:
  std::vector<CString> m_lines;
  std::vector<int> m_starts;
  size_t m_sent = 0;
  bool m_lineIsOut = false;
  bool m_values = false;
  int m_tab = -1;
  CString m_title;
};

}  // namespace brelvano
