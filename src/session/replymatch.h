// Which device line answers which request of the session: the steps the session awaits, each with
// its own deadline, and the rules that tie a line to one of them by its command word and fields.
// A line that answers nothing awaited belongs to no exchange of this session (a late or repeated
// answer, the answer to a command typed on the command line) and moves nothing on.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/cstring.h"
#include "session/commandfield.h"

namespace brelvano {

// The steps of a session that wait for the device.
enum class DeviceStep {
  None,
  Ready,            // the ready command and its retries
  Version,          // the version query (also of a session opened with a definition file)
  Language,         // the language command
  Login,            // the password sent to the device
  StatusSection,    // a request of the status chain
  DefinitionStart,  // the XML definition request, until its start line
  SubFileHeader,    // the names of the announced sub-files
  SubFile,          // the next sub-file request
  AssignCsv,        // the assignment header table of a JSON definition
  JsonDefinition,   // the JSON definition request, until its start line
  Identity,         // the identity read of a numbered-parameter device
  ZoneList,         // a zone of the zone list read when the Polygon tab opens
  GeofenceWrite,    // a geofence line (either command set), until its acknowledgement
  PageWrite,        // a page's command of the $-command set (its SEND), until its acknowledgement
  BleWrite,         // a BLE record line of the numbered set, until its acknowledgement
};

// The steps of the session's road follow each other: one of them is awaited at a time.
bool IsRoadStep(DeviceStep step);

// A framed command as it was composed: its header word and body, the tab it was composed for (by
// its position and header, in the model of that generation) and, for a page's SEND, its field list.
// Its acknowledgement is applied with these values, whatever was composed since.
struct SentRequest {
  CString header;
  CString body;
  int tab = -1;
  CString tabHeader;
  unsigned modelGeneration = 0;
  bool hasFields = false;
  CommandFields fields;
};

// One step awaited: the request as sent (named in its message), when its time is up, and for a
// write the request as composed.
struct AwaitedStep {
  DeviceStep step = DeviceStep::None;
  CString request;
  uint64_t dueMs = 0;
  SentRequest sent;
  // Its place among the commands the session wrote (0: its request has not gone out yet).
  uint64_t order = 0;
  // The writes of the request the entry stands for: a write sent again before its answer keeps
  // the one entry.
  int writes = 1;
};

// The steps awaited now. A road step ends the road step before it, a zone list the zone list
// before it, and a ready step (a new session) everything the session awaited; writes overlap, each
// with its own deadline (the same request sent again keeps one entry, with the new deadline).
class AwaitedSteps {
 public:
  void Await(DeviceStep step, const CString& request, uint64_t dueMs, const SentRequest& sent = SentRequest());
  // A line whose answer names nothing of it and is known by its order only (a record line): every
  // line sent is awaited on its own, the same line sent again too, so that the answers end the
  // entries in the order the lines went out.
  void AwaitEach(DeviceStep step, const CString& request, uint64_t dueMs, const SentRequest& sent = SentRequest());
  bool IsAwaited(DeviceStep step) const { return Find(step) != nullptr; }
  // The oldest entry of the step; nullptr when it is not awaited.
  const AwaitedStep* Find(DeviceStep step) const;
  // Ends the oldest entry of the step, or the entry of that step and request; false when none.
  bool End(DeviceStep step);
  bool End(DeviceStep step, const CString& request);
  // One write of the entry of that step and request did not go out: true when an earlier write of
  // the same request is still owed its answer (the entry stays for it, one write less), false
  // when there is no entry or it stood for that write alone (nothing changed).
  bool TakeBackWrite(DeviceStep step, const CString& request);
  void Clear() { m_steps.clear(); }
  bool Empty() const { return m_steps.empty(); }
  // Removes and returns the entries whose time is up at nowMs, oldest deadline first.
  std::vector<AwaitedStep> TakeDue(uint64_t nowMs);
  // The earliest deadline; 0 when nothing is awaited.
  uint64_t NextDueMs() const;
  const std::vector<AwaitedStep>& Steps() const { return m_steps; }
  // The command, as the device takes it (no line ends, no "AT^"), went out as the session's
  // order-th write: every entry sent for that very request and not yet out takes its place.
  void WentOut(const CString& bareCommand, uint64_t order);

 private:
  std::vector<AwaitedStep> m_steps;
};

// The road step a "$PVR;<word>;..." line answers by its command word (the second field): "Rdy",
// "Ver", "CSV", "StartXML", "Hdr", "StartJSON", "UPD", "SetLang" with "OK", and the status
// sections "NTW", "RPT", "EVT", "SVC", "GSM". None for every other line.
DeviceStep LegacyAnswerStep(const CString& line);
// The road step a "$PVR;<word>;ERR" (or ";ERROR") line refuses: the word is the step's answer word
// ("Ver", "SetLang", "CSV", "StartXML", "Hdr", "StartJSON", "Rdy", a status section) or its
// request's ("GetXml", "ReqHdr", "GetCsv", "GetJson"). None for every other line; the login keeps
// its own result codes.
DeviceStep LegacyRefusalStep(const CString& line);
// Whether a status section line ("$PVR;NTW;...") answers the status request sent ("AT^$PVRNTW").
bool AnswersStatusRequest(const CString& line, const CString& request);
// Where a framed command's answer starts in line: where the line, behind any noise bytes (control
// bytes, blanks, bytes past ASCII), starts with one of its expected starts (the forms the answer
// may take, such as "$TAPS;Res;" and, from the definition's reply template, "$T;Res;APS"), in any
// letter case, whole (a form ending in a header ends where the line's field ends: "$T;Res;APS2" is
// not "$T;Res;APS"); an empty form is none. -1 otherwise: a form met later in the line (inside a
// value, behind other words) is no answer.
int FindAnswerStart(const CString& line, std::initializer_list<CString> forms);

// The words of a ";Res" answer with the values it echoes cut out: every field equal to a field of
// the command's body (the values sent, separated by sep) is left out, so that a value such as
// "unlocked.net" or "Block B" is not read as the device's refusal. The values of a zone read's
// answer (after "GetPolygon...;<zone number>") are the device's data and are left out too.
CString SetReplyWords(const CString& line, const CString& sentBody, wchar_t sep);
// Whether a ";Res" answer refuses the command whose body was sentBody: it holds "error",
// "invalid", "no match field count", "err" or "lock" (any letter case) outside the echoed values.
// TRUE when the fields after the ";Res" field of a "$" set answer are the sent body's fields, as the
// device keeps them (letter case and spaces around a value aside).
bool EchoesSetBody(const CString& line, const CString& sentBody, wchar_t sep);
bool IsSetRefusal(const CString& line, const CString& sentBody, wchar_t sep);
// TRUE when a "$" set answer echoes values, and they are not the sent body's: as many fields after
// the ";Res" field as the body has (two at least, so that a bare "Res;OK" or "Res;0" echoes none),
// one of them other than the value sent. Such an answer acknowledges another command.
bool ContradictsSetBody(const CString& line, const CString& sentBody, wchar_t sep);

}  // namespace brelvano
