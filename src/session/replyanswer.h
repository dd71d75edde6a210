// Which reply of the numbered-parameter set answers the read (REQ line) that is out: a read reply
// of the line's code carrying the elements the line asked for, or a refusal or "not supported"
// answer of that code or of none; and which refusal answers a record write. Every other reply (another code, elements not asked, a repeated
// record) belongs to another exchange and moves no read on.
#pragma once

#include <vector>

#include "platform/cstring.h"

namespace brelvano {

// The read that is out: its code (-1: none) and the element numbers its line asked for.
struct AwaitedRead {
  int code = -1;
  std::vector<int> elements;
};

// The element numbers of a REQ line's element list ("00,01,02").
std::vector<int> RequestElements(const CString& list);
// The code a reply names (its third ';' field, when that is a number); -1 when it names none.
int ReplyCode(const CString& line);
// The element numbers of a read reply's items (the fields from the fourth on that hold a '#').
std::vector<int> ReplyElements(const CString& line);
// Whether line answers read. A read reply ("RRE") answers when it has the read's code and either
// no items (the device has nothing to give) or items for exactly the elements asked; any other
// reply (a refusal, "USP") answers when it names the read's code or no code.
bool ReplyAnswersRead(const CString& line, const AwaitedRead& read);
// Whether a read reply ("RRE") answers the command typed on the command line: that was a REQ line
// ("AT^" in front or not) of the reply's code, and the reply carries the elements it asked for
// (or none), as for any other read.
bool ReplyAnswersTypedRead(const CString& line, const CString& typed);
// Whether a refusal or "not supported" answer (the caller knows the line is one) answers the read
// typed on the command line: it names the read's code or no code, as for any other read.
bool RefusalAnswersTypedRead(const CString& line, const CString& typed);
// Whether a refusal is the answer to a record write (a PRG line, "AT^PRG;I;cc;nn#value" as sent):
// the write's answer is an "RPR" line naming no code or the line's own. A refusal from outside
// (a bare "ERROR", a "LOCK" line, another code's "RPR") is none of it.
bool RefusalAnswersWrite(const CString& line, const CString& request);

}  // namespace brelvano
