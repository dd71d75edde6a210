// Which answer of the numbered-parameter set is the answer to the line of a multi-line write that
// is out (a page's PRG lines, a zone's point lines and its record): an "RPR" line of the code the
// line writes, taken in order. The device answers each line once: of several answers of that code
// in one delivery only the last is the line's, those before it repeat answers of earlier lines;
// with no line out (between two lines) an answer of the write's code answers nothing. The record
// lines (a geofence's or a BLE record's one PRG line each) are matched the same way, several out
// at once.
#pragma once

#include <vector>

#include "platform/cstring.h"

namespace brelvano {

enum class WriteLineAnswer {
  Other,         // another exchange's answer (another code)
  Repeat,        // an earlier line's answer again: not this line's, it changes nothing
  Acknowledged,  // the line's own acknowledgement
  Refused,       // the line's own refusal
};

// The code a write line writes ("AT^PRG;I;cc;..." as sent, its third ';' field); -1 for none.
int WriteLineCode(const CString& lineOut);
// What answer (refusal: it carries a refusal word) is to the write whose line lineOut was sent
// (lineIsOut: it has not been answered yet); later: the lines that came after it in its delivery.
// An "RPR" refusal naming no code is the line's; an acknowledgement must name the line's code (one
// naming none that follows in the delivery leaves the line its own).
WriteLineAnswer MatchWriteLineAnswer(const CString& answer, bool refusal, const CString& lineOut, bool lineIsOut,
                                     const std::vector<CString>& later);

// Of the record lines out (as sent, oldest first; a line sent twice is there twice), the one an
// answer is to: the oldest line of the code the answer names, or the oldest of all for an answer
// naming no code. The device answers each line once, in order: an acknowledgement followed in its
// delivery by as many answers for those lines as there are lines out is an earlier line's repeated.
// A refusal is never a repeat. *pLine gets the index of the line answered (Acknowledged, Refused).
WriteLineAnswer MatchRecordLineAnswer(const CString& answer, bool refusal, const std::vector<CString>& linesOut,
                                      const std::vector<CString>& later, size_t* pLine);

}  // namespace brelvano
