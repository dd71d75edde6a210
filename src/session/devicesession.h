// The device session without a window: the link it writes through, the framer that cuts the
// received bytes into lines, the command queue, the echo filter of a typed command, the steps it
// awaits with their deadlines and which of them a line answers, the command out, the road's flags
// and counters, the download's packet assembly and what its quiet time means, which definition
// download runs and which of its sub-files is asked for next, the reply watchdog's deadline on the
// session's clock (OnTick), which step a keyword
// answer or a file download acknowledgement answers, a typed command's answer (by its values, or by
// the order the commands of its word went out, or the lines of a typed list read), the numbered
// zone and page writes under way, the list read's paging, and the restart count, with the session's
// state held as one value. The main window's names of the fields not moved behind a query yet are
// references bound once to this value.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cstring.h"
#include "session/commandfield.h"
#include "session/downloadassembler.h"
#include "session/replymatch.h"
#include "session/tabwrite.h"
#include "session/writelineanswer.h"
#include "session/zonewrite.h"

namespace brelvano {

// The port the session talks through. The serial object is the program's; a scripted link stands
// in for it in tests. Received bytes, statuses and the unplug arrive at the session's owner.
class DeviceLink {
 public:
  virtual ~DeviceLink() = default;
  // Writes one command; returns the bytes the port took (fewer than the command's: not sent whole).
  virtual long Write(const CString& text) = 0;
};

// What became of a command the session was given to write.
enum class WriteOutcome {
  Written,    // the port took all of it: it is out
  Uncarried,  // it holds a character the device's character set lacks: not written
  TooLong,    // longer than a device line can be: not written
  NotTaken,   // the port took less than all of it (no port, a port that timed out, a device gone)
};
struct WriteResult {
  WriteOutcome outcome = WriteOutcome::Written;
  CString lost;      // Uncarried: the first character the device's character set lacks
  size_t bytes = 0;  // the command's length in the device's character set
};

// A command or a step's request as the device takes it: without line ends, outer blanks and the
// "AT^" prefix.
CString BareCommand(CString text);

// Cuts received bytes into lines at each carriage return (kept with its line; the line feed after
// it is dropped), the same whatever the pieces the bytes arrive in. A definition packet or JSON
// frame that comes outside its download is a line of its own, whole: an XML packet (STX, length
// high and low, flag 0x80 or 0x81) is as long as its header says, whatever carriage returns, ETX or
// zero bytes its payload and checksum hold (one whose length does not end in its ETX was cut off: it
// runs on to the end of the line its length ran into); a frame (STX "$PVR;JsonPk;") runs to its ETX.
// A packet or frame ends the line before it (before a packet, once the packet is whole or cut off). An STX whose header is neither is a stray byte: it is
// dropped and the bytes after it go on as they came, so that it costs only itself. A packet header
// is noise when its length is more than a packet holds, or when its packet is neither whole at its
// ETX nor cut off by the restart's words by the line end its length ran into (or by quiet): its
// four bytes are dropped and the bytes after them go on as they came. A zero byte outside an XML
// packet is noise as well and costs only itself. Lines are
// converted from the device's code page only when whole, so that a character cut between two
// deliveries stays one character.
class LineFramer {
 public:
  // A rest that grows this long without a carriage return is a line as it is.
  static constexpr size_t kMaxRest = 65536;
  // The whole lines the bytes complete; a zero byte outside a packet costs only itself.
  std::vector<CString> Feed(std::string_view bytes);
  bool HasRest() const { return !m_rest.empty() || !m_header.empty() || !m_before.empty(); }
  // The rest as text, without taking it.
  CString Rest() const;
  // Takes the rest, as a line of its own.
  CString TakeRest();
  // After quiet, an STX whose header never came whole starts nothing, and a packet short of its
  // length without the restart's words had a noise header: the bytes after it go on as they came,
  // and the lines they end are returned (the rest after them stays).
  std::vector<CString> SettleHeader();
  // Whether a line is a definition packet or JSON frame (it starts with STX).
  static bool IsUnit(const CString& line) { return !line.IsEmpty() && line[0] == L'\x02'; }
  // Whether a packet or frame was cut off by the device's restart: it ends in the restart's words
  // (a whole one ends in its ETX or checksum), taken when the line stayed quiet after them.
  static bool CutByRestart(const CString& unit);
  void Clear() {
    m_rest.clear();
    m_before.clear();
    m_header.clear();
    m_frame = false;
    m_cutOff = false;
  }

 private:
  // Takes one byte.
  void Take(char c, std::vector<CString>* pLines);
  // Takes one byte of an STX's header.
  void TakeHeader(char c, std::vector<CString>* pLines);
  // The rest is a line.
  void Cut(std::vector<CString>* pLines);
  // The start of a line kept before a packet is a line (when there is one).
  void CutBefore(std::vector<CString>* pLines);
  // Whether the rest ends in the restart's words (line ends behind them aside).
  bool EndsInRestart() const;
  // The line end of a packet whose length did not end in its ETX: the packet, cut off by the
  // device's restart, or a noise header followed by the bytes it ran over.
  void CutCutOff(std::vector<CString>* pLines);
  // The rest's packet header was noise: drops it and takes the bytes after it.
  void TakeAfterNoiseHeader(std::vector<CString>* pLines);

  std::string m_rest;
  // The start of a line a packet header came after, kept until the packet is whole (a line of its
  // own before it) or its header is judged noise (the line goes on after it).
  std::string m_before;
  // An STX outside a packet or frame and the bytes after it, until they tell what it starts.
  std::string m_header;
  // The rest starts with an STX whose header is no packet's: a frame, up to its ETX.
  bool m_frame = false;
  // The rest starts with a packet whose length did not end in its ETX: a line, up to its CR.
  bool m_cutOff = false;
};

// The echo filter of a command typed on the command line: the device's echo of it is not shown and
// goes to no reply parser; the lines of the delivery that brought it are shown as they stand. The
// lines that come before the echo in its delivery answer what was asked before the typed command
// and go to the reply parsers.
class EchoFilter {
 public:
  void Start(const CString& text);
  // The whole lines of a delivery, before any of them is taken: tells whether the echo is among them.
  void DeliveryStarted(const std::vector<CString>& lines);
  bool On() const { return m_on; }
  const CString& Text() const { return m_text; }
  bool Seen() const { return m_seen; }
  // Whether the echo comes later in the delivery being handled: the line now is ahead of it.
  bool EchoAhead() const { return m_echoAhead; }
  // TRUE when the filter takes the line (the echo, swallowed; or another line, shown by the caller).
  // bEcho tells which of the two it was. A line ahead of the echo in its delivery is not taken.
  bool Take(const CString& line, bool* pEcho);
  // A delivery was handled: one whose last line taken was not the echo ends the filter. A delivery
  // that brought the filter no whole line (the echo still on its way) leaves it on.
  void DeliveryEnded();

 private:
  bool m_on = false;
  bool m_seen = false;
  bool m_taken = false;  // the filter took a line in the delivery being handled
  bool m_echoAhead = false;  // the echo comes later in the delivery being handled
  CString m_text;
};

// The framed command of the $-command set that went out last and waits for its ";Res" answer: the
// command as sent, its header word and body, and the fields it was composed from with the header
// word, body and tab they were framed for (a field list of another command is never applied).
// The command's acknowledgement, when no awaited write takes it, is applied once, in the model it
// was composed for (answerTaken, modelGeneration).
struct RequestOut {
  CString lastCommand;
  CString header;
  CString body;
  CommandFields fields;
  CString fieldsHeader;
  CString fieldsBody;
  int fieldsTab = -1;
  CString fieldsTabHeader;
  unsigned modelGeneration = 0;
  bool answerTaken = false;
};

// Where the definition download stands: none asked for yet (or a new definition since), its start
// line came and it runs, or the definition it brought was stored.
enum class DefinitionStage { None, Downloading, Stored };

// Where the session's road and reads stand: what is awaited, retried and counted. The window shows
// none of it; its handlers read and set it through the window's names of these fields.
struct SessionFlags {
  // The road: the ready command is out (and how often it was sent again), the definition is asked
  // for, the session's start is not over yet, a definition download of either kind runs.
  BOOL bWaitReady = FALSE;
  int nReadyRetries = 0;
  BOOL bDefinitionPending = FALSE;
  BOOL bStartPending = FALSE;
  BOOL bXmlDownload = FALSE;
  BOOL bJsonDownload = FALSE;
  DefinitionStage definitionStage = DefinitionStage::None;
  // The identity read of a numbered-parameter device is out; the map reply answered it first,
  // and the device's number, should it follow, is still taken once.
  BOOL bEsnPending = FALSE;
  BOOL bEsnOwed = FALSE;
  // The status chain: the "$Get...;Res" answers are taken; the ADP poll runs, and its tries.
  BOOL bMVoltPending = FALSE;
  BOOL bAdpPollRunning = FALSE;
  int nAdpRetries = 0;
  // The Diagnosis page is the page shown: its poll's answers (and the device's own diagnosis
  // lines) are its, and no other page's.
  BOOL bDiagnosisShown = FALSE;
  // Reply waits: the watchdog's expiries since its last reset, its next expiry on the session's
  // clock and its period (0: not armed), a wait that ran out, a geofence read that ran out.
  int nWatchdogTicks = 0;
  uint64_t nWatchdogDueMs = 0;
  uint64_t nWatchdogPeriodMs = 0;
  bool bReplyTimeout = false;
  bool bGeofenceReadTimeout = false;
  // The device refused a command of the exchange waited for.
  bool bReplyError = false;
  // Reads: the zone list read is over (or none runs); the read-all walk ended.
  BOOL bPolygonListDone = TRUE;
  BOOL bReadAllDone = FALSE;
  // Profile transfers: a profile is read from the device; an XML profile is saved from it.
  bool bProfileReading = false;
  bool bSavingXmlProfile = false;
};

// Where the numbered-parameter set's reads, read-all walk and writes stand.
struct NumberedState {
  // The read in progress: its further lines and the element index the next one starts at; the code
  // and element numbers of the REQ line whose answer is awaited (-1: none) and the element index
  // that line starts at.
  BOOL bReqMore = FALSE;
  int nReqNext = 0;
  int nReqCode = -1;
  std::vector<int> reqElements;
  int nReqLineFirst = 0;
  // The walk over the tabs: the next tab to read, the walk runs, a request of it is out, and the
  // code of an answer of other pages that came meanwhile (-1: none).
  int nReadAllTab = 0;
  BOOL bWalkActive = FALSE;
  BOOL bWalkRequestOut = FALSE;
  int nWalkStrayCode = -1;
  // The group read under way: its timer (0: none), its tab and the clock time of its last answer.
  uintptr_t nGroupReadTimer = 0;
  int nGroupReadTab = -1;
  uint64_t nGroupReadAnswerMs = 0;
  // The next bit of the assignment map a read reply takes.
  int nRmapBit = 0;
  // The list read: its next entry, and whether lines of it are left after the one out.
  int nListReadNext = 0;
  bool bListReadMore = false;
  // A text profile is applied to the device, or saved from it; a zone settings answer is awaited.
  bool bTextProfileApplying = false;
  // The line of the text profile change out (as sent).
  CString textProfileLine;
  BOOL bTextProfileSaving = FALSE;
  BOOL bPlsReplyPending = FALSE;
};

// A command typed on the command line whose answer has not come: as the device takes it (no line
// ends, no "AT^"), its place among the commands the session wrote (0: not out
// yet) and the time after which it is awaited no more.
struct TypedCommandOut {
  CString command;
  uint64_t order = 0;
  uint64_t dueMs = 0;
};

// The session's state: one value, given its start value by assignment at each start and end.
struct SessionState {
  LineFramer framer;
  // The start of the line being received, shown after quiet without its end: the next line ends it
  // and is handled joined with it.
  CString lineStart;
  EchoFilter echo;
  // Commands waiting for the link, first in, first out, and the newest one given to the queue.
  std::deque<CString> queue;
  CString lastQueued;
  // The steps awaited, each with its deadline, and the framed command whose answer is awaited.
  AwaitedSteps steps;
  RequestOut request;
  // The tab the session's framed commands are built for (-1: none).
  int cmdTab = -1;
  // The command typed last on the command line, as typed; whether a read reply, a refusal or its
  // deadline has answered it (a typed read is answered once), the line being handled (without its
  // line ends) when it was that answer, and the time after which it is awaited no more (0: not out).
  CString typedCommand;
  bool typedReadAnswered = false;
  CString typedReadAnswer;
  uint64_t typedReadDueMs = 0;
  // The typed commands not answered yet, oldest first; the commands written so far; the line being
  // handled (without its line ends) when it was taken as a typed command's answer.
  std::deque<TypedCommandOut> typedOut;
  uint64_t nWritten = 0;
  CString typedAnswer;
  // The code of the acknowledgement a file download line waits for (empty: none).
  CString awaitedDownloadAck;
  // The kind of the file download line out ("VRMCUDLST" or "VRMCUDL"; empty: none), kept after
  // its acknowledgement until the next line leaves, and whether the device refused it.
  CString downloadLineOut;
  bool downloadLineRefused = false;
  // The kind of the line before the one out (empty: none), and whether the refusal refused it.
  CString downloadLineBefore;
  bool downloadLineBeforeRefused = false;
  SessionFlags flags;
  NumberedState numbered;
  // The zone write under way: its line out, the zone it is for, the record kept before it.
  ZoneWrite zone;
  // The page write under way: its lines, the line out, the tab it is for.
  TabWrite tab;
  // The lines that follow the one being handled in its delivery (a write's answer is the last of
  // its code there).
  std::vector<CString> deliveryAhead;
  // The definition download's packets and frames, assembled across deliveries.
  DownloadAssembly download;
};

// What a "$PVR;<word>;..." line of the $-reply set answers.
struct LegacyMatch {
  // The road step it answers while that step is awaited; None for a line of no road step.
  DeviceStep step = DeviceStep::None;
  // It answers nothing asked (a road step not awaited, an ADP answer with no poll running): logged
  // as unasked, it changes nothing.
  bool unasked = false;
  // It is the device's refusal of the road step awaited (step): that step has its answer.
  bool refused = false;
};

// What the session does when a definition download has been quiet for its quiet time.
enum class QuietAction {
  Stop,          // the port is closed: the watch ends
  Wait,          // no download runs yet (its start line is awaited): the watch goes on
  Restart,       // the last bytes were the device's restart line: the session starts again
  ResendPacket,  // an XML packet is open or never came: it is asked for again
  GiveUp,        // a JSON frame has no resend: the download ends
};
// What a delivery of the XML definition's packets calls for.
enum class XmlDeliveryAction {
  Wait,     // no packet closed (or one that answers nothing asked was dropped): nothing is asked
  AskNext,  // a good packet was kept, or the quiet watch's resend found the awaited one missing:
            // the next packet is asked for
  Last,     // the file's last packet was kept: the file is whole
  Resend,   // a bad packet: it is asked for again
  GiveUp,   // a bad packet one time too many in a row: the download ends
  TooLong,  // the packet would make the file longer than the file buffer: the download ends
};
struct XmlDelivery {
  XmlDeliveryAction action = XmlDeliveryAction::Wait;
  // A packet's payload was appended to the file.
  bool kept = false;
};

// What a delivery of the JSON definition's frames calls for.
enum class JsonDeliveryAction {
  Wait,         // no whole frame asked for yet (a frame that answers nothing asked was dropped)
  Restart,      // the device started again: the frame it was sending is gone with the session
  TooLong,      // a frame grew longer than the program takes: the download ends
  BadChecksum,  // a frame's checksum does not hold: the download ends
  TooLarge,     // the definition grew larger than the program takes: the download ends
  AskNext,      // a good frame was kept: the next one (nPacket + 1) is asked for
  Whole,        // the last frame was kept: the JSON text is whole
};

// Where an XML download stands while it waits for a packet: the packet awaited (from 1) of the
// file's packets, and the resend try of the tries allowed.
struct ResendProgress {
  int packet = 0;
  int packets = 0;
  int attempt = 0;
  int attempts = 0;
};

struct QuietVerdict {
  QuietAction action = QuietAction::Wait;
  // The resend asks for a packet of which nothing came: its answer may repeat the packet kept
  // before (QuietResendSent marks it).
  bool awaitedPacketMissing = false;
  // Nothing of a sub-file's packet came: it is asked for again by its number.
  bool askByNumber = false;
};

class DeviceSession {
 public:
  // Restarts of the device counted before the session's own automatic reads end; past this the
  // session is given up.
  static constexpr int kMaxRestarts = 3;

  void SetLink(DeviceLink* pLink) { m_pLink = pLink; }
  DeviceLink* Link() const { return m_pLink; }

  // A session starts or ends: nothing of the old one carries over (a zone write under way ends, and
  // its report says so).
  void Reset();
  // Where the zone write's start and end are told, for this session and every one after it.
  void OnZoneWrite(ZoneWriteReport report) {
    m_zoneReport = std::move(report);
    m_state.zone.SetReport(m_zoneReport);
  }
  SessionState& State() { return m_state; }
  const SessionState& State() const { return m_state; }

  // Received bytes: the whole lines they complete.
  std::vector<CString> Receive(std::string_view bytes) { return m_state.framer.Feed(bytes); }

  // ---- Deliveries: the lines of one delivery handled in turn, and the rest after quiet ----
  // The port closed: the start of a line it left goes with it.
  void ClearReceiveRest() { m_state.framer.Clear(); }
  bool HasReceiveRest() const { return m_state.framer.HasRest(); }
  CString ReceiveRest() const { return m_state.framer.Rest(); }
  // The whole lines of a delivery are about to be handled: the rest after them is held aside and
  // returned (the lines may start a new session, which must not take the start of the restarted
  // device's next line with it); the start of a line shown after quiet is joined to the first line,
  // which ends it (a packet or frame ends it where it stands); the echo filter learns whether the
  // echo is among them.
  LineFramer StartDelivery(std::vector<CString>* pLines);
  // Line k of the delivery is being handled: the lines after it are its delivery's rest.
  void HandlingLine(const std::vector<CString>& lines, size_t k) {
    m_state.deliveryAhead.assign(lines.begin() + static_cast<std::ptrdiff_t>(k + 1), lines.end());
  }
  void LineHandled() { m_state.deliveryAhead.clear(); }
  // The lines that follow the one being handled in its delivery.
  const std::vector<CString>& DeliveryAhead() const { return m_state.deliveryAhead; }
  // The delivery was handled: the rest held goes back when the same port's session goes on
  // (keepRest), and the echo filter hears of the end.
  void EndDelivery(LineFramer rest, bool keepRest) {
    if (keepRest && rest.HasRest()) m_state.framer = std::move(rest);
    m_state.echo.DeliveryEnded();
  }
  // What the rest of the bytes is after the port's quiet time.
  struct QuietRest {
    // The lines it makes whole, handled as a delivery (a header the STX left unsettled ended them).
    std::vector<CString> settled;
    // The start of a line: shown, kept, and joined to the line that ends it (empty: none); shown
    // after the start kept before it (before), which it continues.
    CString lineStart;
    CString before;
    // Or the lines handled as they stand: a packet or frame, the restart's words, or a start grown
    // longer than a line can be, after the start of a line kept before it.
    std::vector<CString> lines;
  };
  QuietRest TakeQuietRest();
  // The echo filter of the command typed last.
  const EchoFilter& Echo() const { return m_state.echo; }
  // Whether the echo filter takes the line (see EchoFilter::Take).
  bool TakeEchoLine(const CString& line, bool* pEcho) { return m_state.echo.Take(line, pEcho); }

  // The command queue.
  void Queue(const CString& command) {
    m_state.lastQueued = command;
    m_state.queue.push_back(command);
  }
  bool HasQueued() const { return !m_state.queue.empty(); }
  // The oldest command waiting (empty when none).
  CString TakeQueued();
  void DropQueued() {
    m_state.queue.clear();
    m_state.lastQueued.Empty();
  }

  // The steps awaited: a step's deadline is armed at nowMs + ms, with the request as sent (its
  // carriage returns dropped) named in its message.
  // The composed request a write carries goes with its step, for its answer to be applied with.
  void Await(DeviceStep step, CString request, uint64_t nowMs, uint64_t ms, const SentRequest& sent = SentRequest()) {
    request.Remove(L'\r');
    m_state.steps.Await(step, request, nowMs + ms, sent);
  }
  // A line known by its order only: awaited on its own, the same line sent again too.
  void AwaitEach(DeviceStep step, CString request, uint64_t nowMs, uint64_t ms, const SentRequest& sent = SentRequest()) {
    request.Remove(L'\r');
    m_state.steps.AwaitEach(step, request, nowMs + ms, sent);
  }
  bool EndStep(DeviceStep step) { return m_state.steps.End(step); }
  bool EndStep(DeviceStep step, CString request) {
    request.Remove(L'\r');
    return m_state.steps.End(step, request);
  }
  // Whether the line answers the step while it is awaited (a status section: only the section
  // asked for); a line for a step not awaited answers nothing and changes nothing.
  bool Answers(DeviceStep step, const CString& line) const;
  AwaitedSteps& Steps() { return m_state.steps; }
  const AwaitedSteps& Steps() const { return m_state.steps; }
  // The record line out (a geofence's or a BLE record's line, gone out and awaited) an "RPR"
  // answer (refusal: it carries a refusal word) is to, with the lines after it in its delivery;
  // *pStep gets the line's step when it is Acknowledged or Refused (see MatchRecordLineAnswer).
  WriteLineAnswer MatchRecordLine(const CString& line, bool refusal, AwaitedStep* pStep) const;
  // The numbered set's zone write under way (its points, then its record).
  ZoneWrite& Zone() { return m_state.zone; }
  const ZoneWrite& Zone() const { return m_state.zone; }
  // The numbered set's page write under way (its PRG lines, or a command page's line).
  TabWrite& Tab() { return m_state.tab; }
  const TabWrite& Tab() const { return m_state.tab; }
  // The numbered set's list read: the entry its next line starts at (0 when a read starts), and
  // whether lines are left after the one out (next: where the next line starts).
  int ListReadNext() const { return m_state.numbered.bListReadMore ? m_state.numbered.nListReadNext : 0; }
  void ListReadLineOut(int next, bool more) {
    m_state.numbered.nListReadNext = next;
    m_state.numbered.bListReadMore = more;
  }
  bool ListReadMore() const { return m_state.numbered.bListReadMore; }
  // The list read ends (its last line, a refusal, its deadline): a read after it starts afresh.
  void ListReadEnds() { ListReadLineOut(0, false); }

  // Typed commands awaited at once, at most; the oldest gives its place to a newer one.
  static constexpr size_t kMaxTypedOut = 8;

  // A command typed on the command line goes out: its echo is filtered, and its answer is its own.
  void TypeCommand(const CString& text);
  // The port took a command whole: it is the session's next write. A typed command or an awaited
  // write sent as that command is out from now on; a typed command is awaited until nowMs + ms.
  void WentOut(const CString& command, uint64_t nowMs, uint64_t ms);
  // The port did not take a command: a typed command sent as it is not out, and awaited no more.
  void NotSent(const CString& command);
  // Writes command through the link as wire (the command as the port carries it: wrapped for a modem
  // tunnel, or the command itself), in the device's character set: written whole and out from the
  // moment the port took it (clock(), read after the write; awaited until then + ms), or not written
  // at all, as the result says (then it is not out).
  static constexpr size_t kMaxCommandBytes = 1499;
  WriteResult Write(const CString& command, const CString& wire, const std::function<uint64_t()>& clock, uint64_t ms);
  // A line arrived: whether it is the answer of a typed command out, which is then answered. The
  // device answers in order: a ";Res" answer that echoes a typed command's values is that
  // command's (unless it echoes an awaited write's values, which make it the write's); one that
  // carries only the command word and a refusal (or answers a typed command of no values) is the
  // answer of the oldest command of that word out, typed or a page's or geofence's write.
  bool TakeTypedAnswer(const CString& line, wchar_t sep, uint64_t nowMs);
  // Whether a ";Res" line is the answer to a typed command: the same command word, echoing the
  // values typed last, or the line TakeTypedAnswer took. Such an answer acknowledges no page or
  // geofence write (unless it echoes the write's own values too, which the caller checks).
  bool AnswersTypedCommand(const CString& line, wchar_t sep) const;
  // A line arrived (refusal: it is a refusal or "not supported" answer): whether it is the read
  // reply that answers the read typed last on the command line (its code and elements), shown or
  // parsed. The read is answered once: any later reply of its code answers it no more. A refusal of
  // its code (or naming none), the read's deadline passing unanswered (nowMs) and a new typed
  // command end its claim just as well.
  bool TakeTypedReadAnswer(const CString& line, bool refusal, uint64_t nowMs);
  // Whether the line being handled is the one TakeTypedReadAnswer took.
  bool AnswersTypedRead(const CString& line) const;
  // A framed command was composed (its header word and body set) in this model generation: its
  // acknowledgement is still to be taken.
  void Composed(unsigned modelGeneration) {
    m_state.request.modelGeneration = modelGeneration;
    m_state.request.answerTaken = false;
  }
  // The acknowledgement of the framed command out, when no awaited write takes it: TRUE once, and
  // only in the model generation the command was composed in. A repeated acknowledgement, or a late
  // one after another definition was loaded, applies nothing.
  bool TakeComposedAnswer(unsigned modelGeneration) {
    RequestOut& request = m_state.request;
    if (request.answerTaken || request.modelGeneration != modelGeneration) return false;
    request.answerTaken = true;
    return true;
  }
  // The framed command out (its header word and body set) was a page's, composed from fields (none:
  // a command composed without a field list) for the tab `tab`, whose header word was tabHeader:
  // its acknowledgement applies them there.
  void ComposedFromFields(const CommandFields& fields, int tab, const CString& tabHeader) {
    RequestOut& request = m_state.request;
    request.fields = fields;
    request.fieldsHeader = request.header;
    request.fieldsBody = request.body;
    request.fieldsTab = tab;
    request.fieldsTabHeader = tabHeader;
  }
  // The field list the framed command out was composed from; null when it was composed without
  // one, or another command was framed since (a field list of another command is never applied).
  const CommandFields* FieldsOfRequest() const {
    const RequestOut& request = m_state.request;
    if (request.fields.empty() || request.fieldsHeader != request.header || request.fieldsBody != request.body)
      return nullptr;
    return &request.fields;
  }
  // The tab the field list was composed for, while that tab still has the header word it had then
  // (tabHeaderNow: the header word of that tab now); -1 otherwise.
  int FieldsTab(const CString& tabHeaderNow) const {
    const RequestOut& request = m_state.request;
    return request.fieldsTab >= 0 && tabHeaderNow == request.fieldsTabHeader ? request.fieldsTab : -1;
  }
  // An awaited write that carried `sent` was acknowledged: when it was the framed command out, the
  // command's acknowledgement is taken (a repeat of it applies nothing).
  void WriteAcknowledged(const SentRequest& sent) {
    RequestOut& request = m_state.request;
    if (sent.header == request.header && sent.body == request.body) request.answerTaken = true;
  }
  // The framed command out: nothing is awaited as its answer any more.
  void ClearRequest() { m_state.request = RequestOut{}; }
  // The tab the session's framed commands are built for, and whose header word their answers
  // carry (-1: none; a session starts with none).
  void SetCommandTab(int tab) { m_state.cmdTab = tab; }
  int CommandTab() const { return m_state.cmdTab; }
  const RequestOut& Request() const { return m_state.request; }

  // Which step a "$PVR;" keyword line answers, or that it answers nothing asked (a diagnosis line
  // while the Diagnosis page is not shown among them).
  LegacyMatch MatchLegacyReply(const CString& line) const;
  // The Diagnosis page is shown, or another page (or none) takes its place.
  void ShowDiagnosis(bool shown) { m_state.flags.bDiagnosisShown = shown ? TRUE : FALSE; }
  // Whether the line is an entry or the end of the list read out (the geofences, the access
  // points, the driver identifiers): it goes to that list, whatever command was typed since.
  bool AnswersListRead(const CString& line) const;
  // A line arrived: whether it is an entry or the end of a list read typed on the command line and
  // out (its deadline not passed; nowMs), however many deliveries its answer came in: it is the
  // typed command's answer, shown, and no list's. Its end line answers it. A list read of the same
  // kind out for a page takes its lines itself (AnswersListRead).
  bool TakeTypedListAnswer(const CString& line, uint64_t nowMs);
  // A file download line's acknowledgement (its command word): TRUE when it is the one awaited,
  // which is then no longer awaited; a repeated or late one answers nothing, and so does any after
  // the line out was refused.
  bool TakeDownloadAck(const CString& word);
  // A file download line goes out and awaits the answer of its kind ("VRMCUDLST", "VRMCUDL").
  void DownloadLineOut(const CString& word);
  // The download ended: no line of it is out.
  void EndDownload();
  // A refusal ("ERR") of a file download line (its command word): TRUE when it refuses the line
  // out, acknowledged or not while no later line has left (the device answers each line once, so
  // an acknowledgement in front of the refusal was a late repeat of an earlier line's). A refusal
  // of the other kind, or with no line out, refuses nothing, except that of the line before's kind
  // while the line out has no answer yet: the device answers in order, so it refuses the line before
  // (whose acknowledgement taken was a late repeat), and the download stops all the same.
  bool TakeDownloadRefusal(const CString& word);
  bool DownloadLineRefused() const { return m_state.downloadLineRefused; }
  // Whether the refusal taken refused the line before the one out.
  bool DownloadLineBeforeRefused() const { return m_state.downloadLineBeforeRefused; }

  // The device's restart line in a delivery of a definition download, where no open XML packet or
  // JSON frame can hold it (before the next STX); a JSON frame's assembly finds the rest itself.
  // The bytes outside a packet or frame go through the framer, which keeps the start of a line
  // across deliveries: the restart is taken when its words are whole, however the deliveries cut
  // them. A packet's or frame's start ends the line it cuts.
  bool RestartOutsideDownloadUnit(std::string_view delivery);
  // The same for the bytes left after a packet or frame closed in their delivery (the download
  // goes on): the packet or frame ended whatever line stood before it.
  bool RestartAfterDownloadUnit(std::string_view rest);
  // The download has been quiet for its quiet time: what to do (singleFile: the XML definition
  // comes as one file, whose resend answer can repeat the packet kept before).
  QuietVerdict DownloadQuiet(bool portOpen, bool singleFile) const;
  // The XML download's progress after a resend (singleFile: the definition comes as one file, its
  // packets counted by the bytes kept; a sub-file's by the packet asked for).
  ResendProgress XmlResendProgress(bool singleFile) const;
  // The quiet watch asked for a packet of which nothing came: the answer is told apart when it
  // arrives (the awaited packet, or the one kept before again).
  void QuietResendSent();
  // The quiet watch asked for the awaited sub-file packet again by its number: a slow device
  // answers both requests, and the second answer repeats the packet kept.
  void NumberedResendSent() { ++m_state.download.units.nAskedAgain; }

  // The definition download's record: what the start lines announced, the file kept so far and
  // the packets and frames being received.
  const DownloadAssembly& Download() const { return m_state.download; }
  // A definition download is asked for: nothing of a packet or frame before it, of its resends or
  // of its sub-files asked for again is carried over.
  void DownloadRequested() {
    m_state.download.units = DownloadAssembly::Units{};
    m_state.download.nSubFileRepeats = 0;
  }
  // The download ended: no packet or frame is open.
  void DropDownloadUnit() {
    m_state.download.units.bInFrame = FALSE;
    m_state.download.units.jsonReceive.clear();
  }
  // The record starts afresh with its session.
  void ResetDownload() { m_state.download = DownloadAssembly{}; }
  // A file of the download starts (its start line, or the next sub-file): nothing of the file or
  // packet before is kept.
  void DownloadFileStarts();
  // The JSON definition's download of `frames` frames starts at its first: nothing of a text
  // before is kept.
  void JsonDownloadStarts(int frames) {
    m_state.download.nFileCount = frames;
    m_state.download.nCurrentFile = 0;
    m_state.download.nPacket = 0;
    m_state.download.strJsonText.Empty();
    DownloadFileStarts();
  }
  // The single file's start line announced `size` bytes (checked by the caller).
  void SingleFileAnnounced(int size) { m_state.download.nXmlSize = size; }
  // The size of the file being downloaded, as its start line announced it.
  int AnnouncedFileSize() const { return m_state.download.nXmlSize; }
  // The packet of the sub-file asked for (from 0), or the JSON frames kept so far.
  int PacketAsked() const { return m_state.download.nPacket; }
  // A sub-file of `size` bytes is asked for from its first packet (a size below none is none).
  void SubFileStarts(int size);
  // The sub-file's next packet is asked for: its number (the last stays the last).
  int NextSubFilePacket() {
    DownloadAssembly& d = m_state.download;
    if (d.nPacket < d.nPacketCount) ++d.nPacket;
    return d.nPacket;
  }
  // ---- The definition's sub-files: which one is asked for next ----
  // A definition comes as this many sub-files (or JSON frames) at most.
  static constexpr int kMaxDefinitionFiles = 30;
  // A start line announced the sub-files by their sizes, in the device's order: FALSE (nothing
  // kept) when their count is none or more than a definition has, or a size is none a file of the
  // download can have. The first is sized for.
  bool SubFilesAnnounced(int count, const std::vector<int>& sizes);
  // The header line named the announced sub-files (its words, in order): the report settings file
  // ("RPT_SET") is not asked for, the others keep their numbers on the device. Returns the
  // positions kept among those announced; the first kept is the one asked for, from its first packet.
  std::vector<int> SubFilesNamed(const std::vector<CString>& words);
  // The sub-files of the download (JSON: its frames), and the one asked for now (JSON: the frames
  // kept), from 0.
  int SubFileCount() const { return m_state.download.nFileCount; }
  int CurrentFile() const { return m_state.download.nCurrentFile; }
  bool FirstSubFile() const { return CurrentFile() == 0; }
  bool LastSubFile() const { return CurrentFile() == SubFileCount() - 1; }
  // Whether a sub-file is left to ask for (every one before the count was loaded).
  bool SubFilesLeft() const { return CurrentFile() != SubFileCount(); }
  // Whether the count of sub-files is one the download can take.
  bool SubFileCountFits() const { return SubFileCount() >= 1 && SubFileCount() <= kMaxDefinitionFiles; }
  // The device's number of the sub-file asked for now (its position when it was never numbered).
  int CurrentSubFileNumber() const;
  // The sub-file now due is asked for from its first packet: FALSE when every sub-file is in.
  bool AskCurrentSubFile();
  // A sub-file was loaded and filled `tabs` tab slots: the next sub-file asked for is that many
  // further on. TRUE when it gave none and is to be asked for again; FALSE when it gave a tab, or
  // gave none once too often in a row (giveUp: the download ends). A good packet does not end
  // that loop, so it has the resend limit of a bad one.
  bool SubFileLoaded(int tabs, bool* pGiveUp);
  // The JSON definition announced `frames` frames: FALSE when the count is none or more than a
  // definition has. Otherwise its download runs from the first frame.
  bool JsonFramesAnnounced(int frames);

  // ---- Which definition download runs ----
  // The road asks the device for its definition: the load of what comes is awaited; it ended
  // (loaded, refused, given up, or the road went another way).
  void DefinitionAsked() { m_state.flags.bDefinitionPending = TRUE; }
  void DefinitionSettled() { m_state.flags.bDefinitionPending = FALSE; }
  bool DefinitionAwaited() const { return m_state.flags.bDefinitionPending != FALSE; }
  // The XML file or its sub-files are being received (their packets are the deliveries); they
  // are no more (stored, refused, given up, the session ended).
  void XmlDownloadRuns() { m_state.flags.bXmlDownload = TRUE; }
  void XmlDownloadEnds() { m_state.flags.bXmlDownload = FALSE; }
  bool XmlDownloading() const { return m_state.flags.bXmlDownload != FALSE; }
  // The JSON frames are being received; they are no more.
  void JsonDownloadEnds() { m_state.flags.bJsonDownload = FALSE; }
  bool JsonDownloading() const { return m_state.flags.bJsonDownload != FALSE; }
  // Either: every delivery, however short, is the download's.
  bool UnitsDownloading() const { return XmlDownloading() || JsonDownloading(); }
  void DownloadsEnd() {
    XmlDownloadEnds();
    JsonDownloadEnds();
  }
  // The file kept is as long as its start line announced.
  bool FileWhole() const { return m_state.download.nXmlReceived == m_state.download.nXmlSize; }
  // The bytes of the file kept so far.
  std::string FileKept() const {
    const DownloadAssembly& d = m_state.download;
    return std::string(reinterpret_cast<const char*>(d.xmlBuffer), static_cast<size_t>(d.nXmlReceived));
  }
  // A delivery of the download arrives in the session of the generation given: the session's first
  // starts its packets and frames afresh (first). Sending: a packet or frame was open, or the
  // delivery holds an STX, so the device is still sending.
  struct DownloadDeliveryStart {
    bool first = false;
    bool sending = false;
  };
  DownloadDeliveryStart DownloadDelivery(const BYTE* pBytes, unsigned nCount, unsigned generation);
  // Bytes at the end of the delivery handled that came after the packet or frame closed in it.
  unsigned DownloadDeliveryRest() const { return m_state.download.units.nDeliveryRest; }
  // One delivery of an XML download (singleFile: the definition comes as one file; requestEcho:
  // the packet request as it is echoed, whose short echo ahead of any packet is dropped): the
  // packet assembled and matched to what was asked. A packet the device sent before and the file
  // kept already, sent again where it does not fit the sub-file, answers nothing and is dropped;
  // the bytes after it are taken as if they came alone. After the quiet watch's resend, a repeat
  // of the packet kept before means the awaited one never came.
  XmlDelivery TakeXmlDelivery(const BYTE* pBytes, unsigned nCount, bool singleFile, std::string_view requestEcho);
  // Resends of a bad or missing packet in a row, at most, before the download is given up.
  static constexpr int kMaxXmlResends = 15;
  // A packet is asked for again: the one being assembled is dropped. FALSE when that would be one
  // resend too many in a row: the download is given up (and the count starts again).
  bool XmlResend();
  // One delivery of a JSON download (portOpen: the port is still open; a whole frame waits for
  // nothing otherwise): the frame assembled, matched to the frame asked for by its number, checked
  // and kept. A frame of another number answers nothing and is dropped; the bytes after it are
  // taken as if they came alone.
  static constexpr size_t kMaxJsonBytes = 16 * 1024 * 1024;
  JsonDeliveryAction TakeJsonDelivery(const BYTE* pBytes, unsigned nCount, bool portOpen);

  // ---- The road: the session's start, the ready command, the status chain's answers, the ADP
  // poll, the identity read, the definition download's stage ----
  // The session's start: from the ready command to the definition's load (or the road's end).
  void SessionStartBegins() { m_state.flags.bStartPending = TRUE; }
  void SessionStartEnds() { m_state.flags.bStartPending = FALSE; }
  bool SessionStarting() const { return m_state.flags.bStartPending != FALSE; }
  // The definition download's start line came: it runs (the ready command's resends count from
  // none); the definition it brought was stored; a new definition starts from none.
  void DefinitionDownloadStarts() {
    m_state.flags.definitionStage = DefinitionStage::Downloading;
    m_state.flags.nReadyRetries = 0;
  }
  void DefinitionDownloadStored() { m_state.flags.definitionStage = DefinitionStage::Stored; }
  void ResetDefinitionStage() { m_state.flags.definitionStage = DefinitionStage::None; }
  DefinitionStage Stage() const { return m_state.flags.definitionStage; }
  // Whether the definition download runs (a tab picked meanwhile waits for it).
  bool DefinitionDownloading() const { return Stage() == DefinitionStage::Downloading; }
  bool DefinitionIsStored() const { return Stage() == DefinitionStage::Stored; }
  // The session starts: its ready command goes out and its answer is awaited.
  void ReadyAwaited() { m_state.flags.bWaitReady = TRUE; }
  // Whether the ready answer is awaited, from the first ready command through its resends (a
  // restart then starts nothing new: the device's boot comes before the answer the road waits for).
  bool WaitingReady() const { return m_state.flags.bWaitReady != FALSE; }
  // The ready command is sent again this many times, at most.
  static constexpr int kMaxReadyResends = 3;
  // The ready command's retry time came: TRUE when it is sent again (counted; the answer is still
  // awaited), FALSE when it was sent again often enough: the retries end and no ready answer is
  // awaited any more.
  bool ReadyResendDue();
  // The ready answer came: the session's start is over, and no status answer or ADP poll of a
  // chain before it is awaited.
  void ReadyAnswered();
  // The ready command's resends count from none (a new definition, a session that hung).
  void ResetReadyResends() { m_state.flags.nReadyRetries = 0; }
  int ReadyResends() const { return m_state.flags.nReadyRetries; }
  // A status section of the chain is asked for (its code): the ADP request (8) starts the poll and
  // its count afresh; the "$GetMSen" (9) and "$GetMVolt" (16) requests make a "$Get...;Res" answer
  // taken.
  void StatusSectionRequested(int code);
  // Whether a "$Get...;Res" answer is taken (one of the chain's requests is out).
  bool StatusGetAwaited() const { return m_state.flags.bMVoltPending != FALSE; }
  // The chain's last "$Get" answer ("$GetMSen") came: none is taken any more.
  void StatusGetAnswered() { m_state.flags.bMVoltPending = FALSE; }
  // The ADP poll asks this many times more, at most, before the local definition is loaded.
  static constexpr int kMaxAdpResends = 2;
  // The ADP poll's time came without its answer: TRUE when ADP is asked again (counted), FALSE when
  // it was asked often enough: the poll ends (the local definition is loaded).
  bool AdpResendDue();
  // The ADP poll ends (its answer came, or the local definition is loaded): an ADP line is unasked.
  void AdpPollEnds() { m_state.flags.bAdpPollRunning = FALSE; }
  bool AdpPollRunning() const { return m_state.flags.bAdpPollRunning != FALSE; }
  // The numbered set's identity read ("$ESN_READ") is out.
  void IdentityRequested() { m_state.flags.bEsnPending = TRUE; }
  bool IdentityAwaited() const { return m_state.flags.bEsnPending != FALSE; }
  // What an identity answer ("ESN_RD") is.
  enum class IdentityAnswer {
    Read,    // the answer to the identity read out: the definition opens (or "NO ESN" when empty)
    Late,    // the unit's number after the map reply answered the read: taken once, nothing opens
    Unasked  // no identity read is out: it changes nothing
  };
  // An identity answer came (empty: it carries no number).
  IdentityAnswer TakeIdentity(bool empty);
  // A map reply ("MAP_POS") came: TRUE when it answers the identity read out (the definition opens;
  // the device's number, should it follow, is taken once as the unit's).
  bool TakeIdentityMap();

  // Whether the file download line out has its own answer: none awaited, or the line refused.
  bool DownloadLineAnswered() const { return m_state.awaitedDownloadAck.IsEmpty() || m_state.downloadLineRefused; }
  // The acknowledgement the file download line out waits for (empty: none).
  const CString& AwaitedDownloadAck() const { return m_state.awaitedDownloadAck; }
  // ---- The reply wait and the device's refusals ----
  // Expiries of the reply watchdog in a row after which the exchange it watches is given up.
  static constexpr int kWatchdogGiveUp = 8;
  // A wait for an answer under the reply watchdog starts: the watchdog counts from none, and a
  // time-out of a wait before counts no more.
  void AwaitReply() {
    m_state.flags.nWatchdogTicks = 0;
    m_state.flags.bReplyTimeout = false;
  }
  // The exchange the watchdog watches moved on (a line was answered, the next goes): the watchdog
  // counts from none again.
  void RearmWatchdog() { m_state.flags.nWatchdogTicks = 0; }
  // The reply watchdog expired: TRUE when this expiry gives the wait up (the kWatchdogGiveUp-th in
  // a row); the wait then ran out, and the watchdog counts from none.
  bool WatchdogExpired();
  int WatchdogExpiries() const { return m_state.flags.nWatchdogTicks; }
  // The watchdog expires every periodMs from nowMs on, on the session's clock (an arming before is
  // replaced; the count of expiries stays); it stops (its wait ended, or was given up).
  void ArmWatchdog(uint64_t nowMs, uint64_t periodMs) {
    m_state.flags.nWatchdogPeriodMs = periodMs > 0 ? periodMs : 1;
    m_state.flags.nWatchdogDueMs = nowMs + m_state.flags.nWatchdogPeriodMs;
  }
  void StopWatchdog() {
    m_state.flags.nWatchdogDueMs = 0;
    m_state.flags.nWatchdogPeriodMs = 0;
  }
  bool WatchdogArmed() const { return m_state.flags.nWatchdogDueMs != 0; }
  // The time of the session's next deadline: a step's or the watchdog's (0: none).
  uint64_t NextDueMs() const;
  // What the session's clock reaching a time calls for.
  struct TickEvents {
    // The reply watchdog gave its wait up (its kWatchdogGiveUp-th expiry in a row): the exchange
    // waited for is over, and the watchdog stopped.
    bool watchdogGaveUp = false;
  };
  // The session's clock reached nowMs: the watchdog expires once when its time came (its next
  // expiry a period on; a clock that stood still meanwhile counts one expiry, as a timer would).
  TickEvents OnTick(uint64_t nowMs);
  // Whether the wait ran out; whether the device refused what the exchange asked.
  bool ReplyTimedOut() const { return m_state.flags.bReplyTimeout; }
  bool ReplyRefused() const { return m_state.flags.bReplyError; }
  // Neither: the exchange waited for was answered and taken.
  bool ReplyTaken() const { return !ReplyTimedOut() && !ReplyRefused(); }
  // A new exchange starts: a refusal of one before it counts no more.
  void ForgetRefusal() { m_state.flags.bReplyError = false; }
  // The device refused what the exchange waited for asked (a zone line, a read's line).
  void Refused() { m_state.flags.bReplyError = true; }
  // A numbered-set refusal came (otherExchange: it answers an exchange other than the one out).
  // While a text profile is saved or changed its reads or lines are the only exchanges: the refusal
  // of another one fails none of them.
  void NumberedRefusal(bool otherExchange);
  // What a refusal of a $-set command ends, for the window to apply.
  struct RefusalEnds {
    // The wait of a read for its end (the read-done event): a page's read of its values or a
    // profile's read. A text profile save's reads end only by their own answers, refusals or
    // deadline.
    bool read = false;
    // The tab strip comes back: no page write between its lines and no read of the walk holds it
    // (their own refusals end them where they are parsed).
    bool strip = false;
  };
  // The device refused a $-set command (pageRead: a settings page waits for the read of its
  // values). While a text profile is changed the change has failed (ReplyRefused).
  RefusalEnds TakeSetRefusal(bool pageRead);

  // ---- Profile transfers ----
  // A profile is read from the device (its pages and lists answer the profile, not the page shown).
  void SetProfileReading(bool reading) { m_state.flags.bProfileReading = reading; }
  bool ProfileReading() const { return m_state.flags.bProfileReading; }
  // A text profile's lines are written to the device, each waiting for its answer.
  void SetTextProfileApplying(bool applying) { m_state.numbered.bTextProfileApplying = applying; }
  bool TextProfileApplying() const { return m_state.numbered.bTextProfileApplying; }
  // The text profile change sends its next line (as sent); it waits for that line's answer.
  void TextProfileLineOut(const CString& line) { m_state.numbered.textProfileLine = line; }
  // While a text profile is changed its line out is the only exchange: an answer naming another
  // code than the line's (a late answer of an exchange given up before) is another exchange's.
  bool AnswersOtherThanTextProfileLine(int code) const {
    return m_state.numbered.bTextProfileApplying && code >= 0 && code != WriteLineCode(m_state.numbered.textProfileLine);
  }
  // An XML profile is saved: the driver identifiers' list lines are stored for it.
  void SetSavingXmlProfile(bool saving) { m_state.flags.bSavingXmlProfile = saving; }
  bool SavingXmlProfile() const { return m_state.flags.bSavingXmlProfile; }

  // ---- The zone list read of the $-command set ----
  // It starts: the zones are asked for one by one.
  void ZoneListReadStarts() { m_state.flags.bPolygonListDone = FALSE; }
  // It ends (its last zone, the user left the page, a refusal, its deadline, no read on the page):
  // TRUE when it was under way until now.
  bool ZoneListReadEnds() {
    const bool wasOut = !m_state.flags.bPolygonListDone;
    m_state.flags.bPolygonListDone = TRUE;
    return wasOut;
  }
  // Whether it is over (or none runs): a tab change waiting for the list goes ahead.
  bool ZoneListDone() const { return m_state.flags.bPolygonListDone != FALSE; }
  // Whether a zone's list answer is taken: while the list read is out, or a profile reads the
  // zones. A late answer after the read ended (its deadline, a refusal) would move it on, ask for
  // the next zone and give the zone buttons back in the middle of a zone write.
  bool TakesZoneListAnswer() const { return m_state.flags.bProfileReading || !ZoneListDone(); }

  // ---- The read-all walk of the numbered set ----
  // The walk over the tabs starts reading, or has read its last tab (or was ended).
  void ReadAllStarts() { m_state.flags.bReadAllDone = FALSE; }
  void ReadAllEnds() { m_state.flags.bReadAllDone = TRUE; }
  bool ReadAllDone() const { return m_state.flags.bReadAllDone != FALSE; }
  // Whether the walk runs and has tabs left to read: its reads hold the tab strip.
  bool WalkRunning() const { return m_state.numbered.bWalkActive && !ReadAllDone(); }

  // ---- The geofence list read ----
  // Its time ran out (its timer): the tab's activation that waits for it shows no list.
  void GeofenceReadRanOut() { m_state.flags.bGeofenceReadTimeout = true; }
  bool GeofenceReadTimedOut() const { return m_state.flags.bGeofenceReadTimeout; }
  // Whether the read ran out, which the activation waiting for it then takes.
  bool TakeGeofenceReadTimeout() {
    const bool ranOut = m_state.flags.bGeofenceReadTimeout;
    m_state.flags.bGeofenceReadTimeout = false;
    return ranOut;
  }

  // A "System Start" from the device: TRUE when it is one too many and the session is given up.
  bool CountRestart() { return ++m_nRestarts > kMaxRestarts; }
  // The session's automatic reads ended (or a new connection starts): restarts count from none.
  void ResetRestarts() { m_nRestarts = 0; }
  int Restarts() const { return m_nRestarts; }

 private:
  // Bytes outside any packet or frame, up to the next STX, into the framer: whether they complete
  // the restart's words.
  bool TakeBytesOutsideUnits(std::string_view bytes);

  DeviceLink* m_pLink = nullptr;
  ZoneWriteReport m_zoneReport;
  SessionState m_state;
  // Kept across the restarts of one connection, unlike the state.
  int m_nRestarts = 0;
};

}  // namespace brelvano
