// CBrelvanoDlg: the program's main window. It shows the port selector and its buttons, the device
// information list, the tab strip with the page area, the communication log and the command line,
// and owns the program's state (definition records, device identity, session flags, the events the
// reply waits use and the child pages). Its sources are split by subsystem: brelvanodlg.cpp (life
// cycle), brelvanodlg_input.cpp (keyboard, mouse, log menu, console), brelvanodlg_devicelist.cpp
// (device information list), brelvanodlg_layout.cpp (button faces, control layout), brelvanodlg_usb.cpp
// (port selector, USB port search, plug events and the causes of a failed open), brelvanodlg_numbered_read.cpp (read requests
// and the read-all walk of the numbered-parameter set), brelvanodlg_numbered_replies.cpp (its reply
// parser), brelvanodlg_numbered_write.cpp (its tab, list and record writes), brelvanodlg_setreply.cpp
// (the ;Res reply parser and value appliers), brelvanodlg_geofence.cpp (the geofence list read of
// the $-command set and its acknowledgements), brelvanodlg_lists.cpp (access-point and
// driver-identifier lists), brelvanodlg_secrets.cpp (passwords blanked in what is shown),
// brelvanodlg_deadlines.cpp (the deadlines of the steps that wait for the device);
// brelvanodlg_helpers.h holds small helpers these sources share.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "gui/dlg/commandfields.h"
#include "gui/dlg/definitionmodel.h"
#include "gui/dlg/fileversion.h"
#include "gui/dlg/guibase.h"
#include "gui/dlg/numberedvalues.h"
#include "gui/dlg/pagemessages.h"
#include "gui/dlg/polygonrecords.h"
#include "gui/dlg/recordtable.h"
#include "gui/dlg/sessiontimers.h"
#include "gui/dlg/tablock.h"
#include "object/rs232/portlist.h"
#include "object/rs232/serialstatus.h"
#include "platform/collections.h"
#include "platform/controls.h"
#include "platform/devicenotify.h"
#include "platform/dialog.h"
#include "platform/sync.h"
#include "platform/windowlife.h"
#include "reference/control/button/buttonst.h"
#include "reference/control/ccolorlistbox/ccolorlistbox.h"
#include "reference/control/listctrlex/listctrlex.h"
#include "reference/control/xtabcontrol/xtabcontrol.h"
#include "resources/programresources.h"
#include "session/devicesession.h"
#include "session/replyanswer.h"
#include "session/replymatch.h"

// Timers of the USB plug handling: the retried port search after a plug-in (or a Connect that found
// no port) and the session end after an unplug.
#define USB_RECONNECT_MS 2000
#define USB_REMOVED_MS 1000

// Commands are wrapped for a modem's tunnel: set by every port search, read by the transmitter.
extern BOOL g_bModemTunnel;

// The engineering-mode access code typed anywhere in the main window.
inline constexpr const wchar_t kEngineeringCode[] = L"MAPLEGRID";
// Clicks on the hidden console button; the console opens at the tenth and stays open.
extern signed char g_nConsoleClicks;
constexpr signed char kConsoleClicks = 10;

// The child pages (their own headers).
class CMenuDialog;
class CSettingDialog;
class CGeofenceDialog;
class CBleDialog;
class CReportDialog;

class CBrelvanoDlg : public CDialog, public GUI_Base {
 public:
  explicit CBrelvanoDlg(CWnd* pParent = nullptr);
  ~CBrelvanoDlg() override;

  enum { IDD = IDD_BRELVANO_DIALOG };

  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnInitDialog() override;

  // Second half of the initialisation: language, device link, cleared records, layout.
  void InitMainWindow();
  // Ends the session (close request to the port), ends every reply wait (new generation, events
  // set), stops and joins the serial threads, releases the pages and the model. The events
  // themselves are closed by the destructor.
  void CloseMainWindow();
  // Busy lock: tells the pages that exist and switches the cursor to the wait cursor.
  void LockUI(BOOL bLock);
  // Progress bar: range nLower .. nCount - 1, position, visibility.
  void SetProgressRange(short nLower, int nCount);
  void SetProgressPos(int nPos);
  void ShowProgress(BOOL bShow);
  void DisablePortCombo();
  // Handles the thread's window messages (and timers) until the tick count has moved on by at least
  // dwMs since the start; the milliseconds that passed. Whatever is handled may end this window.
  DWORD WaitWithMessages(DWORD dwMs);
  // Empties the definition header and the device identity texts and flags.
  void ResetHeaderAndDeviceInfo();
  // Reads the program's version texts (path, product version, legal notice).
  void LoadVersionInfo();
  // The Document folder and the branding files.
  void LoadBranding();
  // Rebuilds the device information list from an identity record.
  void FillDeviceInfoList(const DEVICE_INFO* pInfo);
  // Queues the command (plus a carriage return when bAddCR is 1) behind those waiting: the
  // transmitter sends them at the next pass of the message loop, first in, first out, one write
  // each; none replaces another.
  void QueueCommand(const CString& strCommand, int bAddCR = 0);
  // Sends every queued command now, in order, if the message loop has not sent them yet.
  void SendQueuedCommandNow();
  // Forgets the queued commands that have not gone out yet (the session that queued them has ended).
  void DropQueuedCommand();
  // Adds a line to the communication log, shown in every case (AddLogLine with bShowAll TRUE).
  void AddLog(const CString& strLine);
  // The Portuguese dictionary's text for a parameter name or tab title.
  CString Translate(const CString& text) const;

  // Layout (page area and fixed controls).
  void LoadButtonBitmaps();
  void LayoutControls();
  void LayoutPages(BOOL bNoPages, BOOL bGeofence, BOOL bBle);

  // Input.
  void CopyLogLineToClipboard();
  void OpenDebugConsole();

  // Port selector and USB plug handling.
  // Fills the port selector ("SEARCH..", "USB", the listed ports; "USB" selected).
  void InitPortList();
  // Empties the port selector and fills it with "SEARCH..", "USB" and the listed ports
  // (ListedPortNames); selects "USB".
  void FillPortCombo();
  // Registers the window for the plug events of the four device interface classes. FALSE when a
  // registration failed (those made stay in force until the window goes).
  BOOL RegisterDeviceNotifications();
  void UnregisterDeviceNotifications();
  // Searches the device's USB port: sets g_bModemTunnel and, when found, m_openPort's device path.
  BOOL FindDevicePort();
  // What a user can do about a port that did not open, from the open's error code: held by another
  // program, no permission (with the group that may open the port when its node names one), the
  // node gone, the line settings refused; empty for no error.
  static CString OpenFailureCause(DWORD dwError, const CString& strPort, const CString& strGroup);
  // An unplug of a supported device while the port is open: the session ends a second later.
  void CheckRemovedDevice(const DEV_BROADCAST_HDR* pHeader);
  // The expiry of a USB plug timer; FALSE for other timers.
  BOOL OnUsbTimer(UINT_PTR nIDEvent);

  // The connection buttons (brelvanodlg_session.cpp). Connect ends a running session first, then
  // opens the chosen port ("USB": the searched device port); Open is a toggle: with a port open it
  // ends the session, else it opens a session with a definition file. Every Connect, Open and every
  // EndSession that ends something (an open port or a file session) is traced as
  // "Session: <step> <device path> tunnel on|off".
  void TraceSessionStep(const wchar_t* pszStep) const;
  void OnBnClickedConnect();
  void OnBnClickedOpenDefinition();
  void OnBnClickedDisconnect();
  void EndSession();

  // The serial link's statuses: open results, received bytes, the port going away
  // (brelvanodlg_receive.cpp).
  LRESULT OnSerialNotify(WPARAM wParam, LPARAM lParam);

  // The text the title label shows, for a language setting.
  static CString MakeTitle(const CString& version, const CString& notice, int language);

  // ---- Definition model (brelvanodlg_model.cpp) ----
  // Prepares the model for a new definition: empty tab table, no lists, counters at 0.
  void ResetDefinitionTabs();
  // The model part of the resets: every tab list freed, counters at 0, tab slots reset (the pages
  // and the log are left as they are).
  void ResetDefinitionModel();
  // The definition's record and zone tabs, group limits, slot counts and a file session's kept
  // list and Gap/Group entries, back to none (the default slots).
  void ResetDefinitionRecords();
  // Appends a copy of m_stagingParam to the list of tab m_nParseTab.
  void AddParam();
  // Releases the option arrays m_stagingParam holds and nulls them.
  void FreeStagingOptions();
  // Releases every tab list with its records, the list array and the staging options; the dialogs
  // that point into the lists end first (EndModelDialogs) and the pages let go of them
  // (DetachPagesFromModel).
  void FreeParamLists();
  // The settings page forgets its list (its controls stay until it is cleared), the geofence and
  // BLE pages and the first-page request drop their list pointers.
  void DetachPagesFromModel();
  // Ends every dialog that refers into the lists, before they go: the geofence page's detail and
  // map steps, the BLE page's detail dialog, the settings page's zone wizard and the report map with
  // its request. Their objects are freed later (a handler of theirs that waits finds its window gone).
  void EndModelDialogs();
  // Incremented by every DetachPagesFromModel: reply waits for the pages of a model stop when it
  // changed (the session may go on with a new model).
  unsigned m_nModelGeneration = 0;
  // Empties the device identity (the map defaults, nVerField12, bJsonParam, strVerField16 keep theirs).
  void ResetDeviceInfo();
  // TRUE for a tab that is not a generic parameter page.
  BOOL IsSpecialTab(int nTab) const;

  // ==== XML definition loaders and report definition ====
  // (brelvanodlg_xmldef.cpp) Loads an XML definition of the connected device. A complete file (the
  // local variant file, a saved download, a chosen file) loads whole (bSubFile FALSE); bSubFile TRUE
  // loads one numbered tab sub-file of the download and asks the device for the next one.
  void LoadXmlDefinition(const CString& strPath, BOOL bSubFile = FALSE);
  // Loads a definition file of the Document folder (numbered-parameter devices).
  void OpenXmlDefinition(const CString& strPath);
  // The header pass (root and tabs) and the parameter pass, from a level's first element.
  void ParseXmlHeader(class XmlIterator it, int nDepth);
  void ParseXmlParams(class XmlIterator it, int nDepth);
  // The device sends its definition whole (TRUE) or as numbered tab sub-files (FALSE).
  BOOL IsSingleFileDefinition() const;
  // (brelvanodlg_report.cpp) WM_OPEN_REPORT_MAP: lParam a REPORT_MAP_REQUEST*; returns 0.
  LRESULT OnOpenReportMap(WPARAM wParam, LPARAM lParam);
  // Finds, reads and shows the report definition of the Document folder.
  void LoadReportDefinition();
  void ParseReportXmlHeader(class XmlIterator it, int nDepth);
  void ParseReportXmlParams(class XmlIterator it, int nDepth);
  // Appends a copy of m_reportStagingParam (no options) to report list m_nReportParseTab - 1.
  void AddReportParam();
  // Releases the report lists with their records (m_pReportParamLists becomes null).
  void FreeReportParamLists();
  // A definition file of a folder by kind (1: the report definition); empty when there is none.
  CString FindDocumentFile(const CString& strFolder, int nKind);
  // The CSV of the Document folder whose name's digits equal the leading number of the identity's
  // field after the JSON mark (the last one found); FALSE (strPath empty) when there is none.
  BOOL FindAssignCsvFile(CString& strPath);
  // Steps of the passes and loaders (brelvanodlg_xmldef.cpp).
  void ReplaceLoadedDefinition();
  void AppendFixedTab(int nSlot, int nIndex, UINT nTextId, const wchar_t* pszHdr);
  void RunParamPass(class CXmlTree& tree, int nLimit);
  void CreateSubFileZonePage();
  void RequestNextSubFile();
  // After a sub-file is taken: TRUE when it gave no tab (the same file would be asked for again)
  // for the kMaxXmlResends + 1st time in a row, and the download has been ended with a message.
  BOOL SubFileGaveNoTabTooOften(bool giveUp, int nFile);
  void ReadRootAttributes(const class XmlIterator& it);
  void ReadTabHeader(const class XmlIterator& it);
  void ReadPolygonLimits(const class XmlIterator& it);
  // Sets the settings page's first (nGroup 1) or second (2) polygon title, making the page first
  // when it does not exist yet (the XML and the JSON passes).
  void SetPolygonGroupTitle(int nGroup, const CString& strTitle);
  void DropUnfinishedItem();
  void ReadParamGroup(const class XmlIterator& it);
  BOOL ReadItem(const class XmlIterator& it);
  void ReadOption(const class XmlIterator& it);
  BOOL ReadSubGroup(const class XmlIterator& it);
  void ReadRowAttributes(const class XmlIterator& it);
  void CompletePolygonRow();
  BOOL ReadPolygonRow(const class XmlIterator& it, const CString& strName);
  BOOL ReadGroupRow(const class XmlIterator& it);
  void ReadRowOption(const class XmlIterator& it, BOOL bColumn);
  // First polygon number (the polygon tab's "min").
  int m_nPolygonFirst = 0;
  // The load in progress writes numbered sub-files (tab slots by m_nHeaderSlot).
  BOOL m_bSubFileMode = FALSE;
  // The tab slot the header pass fills next where it does not count by m_nTabCount (a sub-file of
  // the download, a JSON definition): the loader's own counter, not the download's.
  int m_nHeaderSlot = 0;
  // Tabs whose parameters the parameter pass may load (the tabs the header pass accepted).
  int m_nDefinitionTabLimit = 0;
  // The parameter pass is inside a polygon tab.
  BOOL m_bPolygonGrp = FALSE;
  // Owner of the report lists (m_pReportParamLists points at them); frees them when the main
  // window goes.
  struct LoaderStore {
    CPtrList* pReportLists = nullptr;
    int nReportLists = 0;
    void FreeReportLists();
    LoaderStore() = default;
    LoaderStore(const LoaderStore&) = delete;
    LoaderStore& operator=(const LoaderStore&) = delete;
    ~LoaderStore() { FreeReportLists(); }
  };
  LoaderStore m_loaderStore;

  // ==== Child pages and side menu panel ====
  // TRUE: creates the menu panel, the settings page and the zone pages for the definition just
  // loaded and asks for the first page; FALSE: closes and deletes them (not the report dialog).
  // FALSE when the session (or the window) ended while a page was made: nothing more is built then.
  BOOL CreateChildPages(BOOL bCreate);
  // Asks the settings page for the first definition tab (nothing without a settings page).
  void ShowFirstTab();
  // Moves the existing pages back over the page area (visibility unchanged).
  void RelayoutPages();
  // WM_MOVE: the pages follow the main window.
  void OnMove(int x, int y);
  // WM_SHOW_PAGES: ShowWindow(wParam) on the settings and zone pages that exist.
  LRESULT OnShowPages(WPARAM wParam, LPARAM lParam);
  // Shows the report definition's current tab in the report dialog (made on first need).
  void ShowReportDialog();
  // Makes and shows the report dialog when it has no window yet.
  void ShowReportDialogOnly(BOOL bShow);
  // Shows one "edit+button" parameter's options in the report dialog.
  void OpenReportMap(REPORT_MAP_REQUEST* pRequest);
  // The parameter list OpenReportMap built last (owned here; replaced by the next one).
  CPtrList* m_pReportMapParams = nullptr;
  void FreeReportMapParams();
  // The page rectangle of LayoutPages, in screen coordinates.
  CRect ChildPageRect() { return PageRect(); }
  // The parameter list of tab nTab (0-based); null when there is none.
  CPtrList* TabParamList(int nTab);
  // m_pageInfo for the first tab; widths above the settings page's half width plus the extra.
  void FillFirstPageRequest(int nHalfWidthExtra);
  // The session conditions under which the geofence and BLE pages are made.
  BOOL ZonePagesWanted() const;

  // ==== Session: connection, transmitter, receive path, timers, tab activation, replies ====
  // Sends one command now, after every command still queued (first in, first out): none overtakes
  // another. It is written by WriteCommand.
  void TransmitCommand(CString strCommand);
  // Writes one command to the link (modem tunnel wrapping, echo of the command in the log). A command of
  // more than kMaxCommandBytes bytes is refused with an error line in the log; nothing is sent. A
  // write the port does not take whole (no port, a device gone, the write time-out) is logged as an
  // error line, never as sent. Only the transmitter calls it, with the oldest queued command.
  void WriteCommand(const CString& strCommand);
  // Adds a text to the communication log with a time stamp, in the normal colour whatever its
  // words (bShowAll is kept for the callers; every line is shown).
  void AddLogLine(const CString& strText, BOOL bShowAll);
  // How a log line is drawn: a failure (a refusal the device stated, an error of the program) is
  // red because its caller says so, never because of its words.
  enum class LogSeverity { Normal, Failure };
  void AddLogLine(const CString& strText, LogSeverity severity);
  // The device refused the exchange a line answers (recognised by the parser of that answer): a
  // read waiting for it ends, a profile being applied fails, and the strip and SEND are the user's
  // again, as far as no page write or walk read still holds them.
  void ApplyDeviceRefusal();
  // A line of the link as the log, the trace and the console show it: the login and the values of
  // the definition's password parameters blanked (brelvanodlg_secrets.cpp).
  CString HideSecrets(const CString& strText) const;
  // The ready handshake; the end of a session; the whole session state back to its start values.
  void StartSession();
  void ResetSession();
  // LockUI(FALSE).
  void ResetBusy();
  // Session control (brelvanodlg_session.cpp).
  void OnCbnSelchangePort();
  void SaveComPort();
  void LoadComPort();
  // The upper-case copy of a text (the text unchanged should upper-casing fail).
  CString SafeMakeUpper(const CString& strText) const;
  // Every zone record of the polygon table back to its empty state (zone number = position + 1).
  void ResetPolygonTable();
  // The model reset of a new session: tab slots, lists and counters, not the log.
  void ResetSessionDefinition();
  // The pages' part of the session reset: the report dialog closed and deleted, the other pages
  // reset (and released when they still exist).
  void ResetChildPagesForSession();
  // The settings page's zones-read flag (FALSE without a page) and its SEND button.
  BOOL SettingPageZonesRead();
  void EnableSettingSendButton(BOOL bEnable);
  // The transmitter (brelvanodlg_transmit.cpp).
  static constexpr int kMaxCommandBytes = static_cast<int>(brelvano::DeviceSession::kMaxCommandBytes);
  // Writes a new[]-allocated buffer of nCount characters (the link frees it and adds a CR); never
  // wrapped for a modem.
  void TransmitRaw(wchar_t* pBuffer, int nCount);
  void SetSerialRequest(int nCode, int nCount, void* pData, int nExtra0, int nExtra1);
  // Sends each line of a heap-allocated list and waits for its acknowledgement (or the watchdog);
  // deletes the list.
  void SendCommandListAndWait(CStringList* pList, int bAddCR);
  // The text a modem's tunnel carries for a command (CR and LF removed, wrapped, CR added).
  static CString WrapForModem(const CString& strCommand);
  SerialRequest m_serialRequest;
  CRITICAL_SECTION m_csRequest;
  // The receive path (brelvanodlg_receive.cpp).
  // One received line (carriage return included) to the reply parsers, or to the log.
  void DispatchReceivedLine(const CString& strLine);
  // TRUE when the line holds "System Start" (the handshake restarts unless a session step runs).
  BOOL HandleSystemStart(const CString& strLine);
  // The device session: framer, echo filter, command queue, awaited steps, the command out, the
  // road's flags and counters, the download's assembly and the restart count
  // (session/devicesession.h); it writes through the serial object. The members below that stand
  // for its state are references bound once to it (the state is reset by assignment, never
  // replaced), so that they start afresh with it at each session start and end.
  brelvano::DeviceSession m_session;
  class SerialLink : public brelvano::DeviceLink {
   public:
    explicit SerialLink(CBrelvanoDlg* pOwner) : m_pOwner(pOwner) {}
    long Write(const CString& text) override;

   private:
    CBrelvanoDlg* m_pOwner;
  };
  SerialLink m_serialLink{this};
  // The received rest without its carriage return yet (the session's framer holds it).
  CString ReceiveRest() const { return m_session.ReceiveRest(); }
  // The echo filter of the command typed last.
  const brelvano::EchoFilter& Echo() const { return m_session.Echo(); }
  // The session's automatic reads ended: a restart from now on is counted from none.
  void EndOfAutomaticReads() { m_session.ResetRestarts(); }
  void UpdateLogExtent();
  // Selects the log's newest line and scrolls it into view.
  void ShowNewestLogLine();
  static BOOL IsAcknowledgement(const CString& strReply);
  // Every delivery during a definition download goes here, to the download's packet receivers.
  void ReceiveDownloadData(const BYTE* pData, int nCount);
  // A whole received line during a profile transfer goes here: the transfer's reply check
  // (CheckProfileReply), or the restart of a "System Start".
  void ReceiveProfileReply(const CString& strLine);
  // One whole received line to the console (secrets blanked), then to the profile reply check while
  // a transfer runs, else to the dispatcher.
  void HandleReceivedLine(const CString& strLine);
  // The received rest without carriage return after kReceiveQuietMs of quiet port (the quiet time
  // starts when the delivery that left the rest has been handled): the start of a line is shown and
  // kept for its end; a packet or frame, or the device's restart, is handled as a line.
  void FlushReceiveRest();
  // The whole lines of a delivery (the first ends a start shown after quiet), judged and shown in
  // order; the rest they left waits for its quiet time.
  void HandleDeliveredLines(std::vector<CString> lines);
  // Starts the quiet time of a kept rest when no delivery is being handled.
  void ArmReceiveRest();
  // A profile transfer cut off by the device's restart: it fails, in the log.
  void AbandonProfileWrite();
  // The session of a device that went away ends, and the log says so.
  void EndRemovedDeviceSession();
  static constexpr UINT_PTR TIMER_RECEIVE_REST = 1190;
  static constexpr UINT kReceiveQuietMs = 200;
  static constexpr int kMaxLogLines = 5000;
  // While a rest that continues a start shown after quiet (the session's lineStart) is shown,
  // m_strLineContext holds the start, and HideSecrets blanks what it shows also as the end of that line.
  CString m_strLineContext;
  // Deliveries of received text being handled (a handler may wait inside a box or a reply wait).
  int m_nReceiveDepth = 0;
  // Timers, events and reply waits (brelvanodlg_timers.cpp).
  // The reply wait: handles messages until the event is set. FALSE when it ended because the
  // session was reset or the model freed meanwhile (or the event is gone): the caller stops.
  BOOL WaitForReply(HANDLE hEvent);
  // Kills every session timer (not the USB timers, the transmitter and the after-send timer).
  void KillSessionTimers();
  BOOL StartGeofenceRead();
  BOOL StartBleRead();
  BOOL StartGroupRead();
  // The reply watchdog gave its wait up: the exchange waited for ends.
  void OnReplyWatchdogGaveUp();
  // The reply watchdog, a deadline on the session's clock, expires every ms from now on (the
  // session counts the expiries and gives the wait up); it stops.
  void StartReplyWatchdog(UINT ms);
  void StopReplyWatchdog();
  // Tab activation (brelvanodlg_tabs.cpp).
  void OnTabSelChange(NMHDR* pNMHDR, LRESULT* pResult);
  LRESULT OnTabActivated(WPARAM wParam, LPARAM lParam);
  LRESULT OnSettingsPageNotify(WPARAM wParam, LPARAM lParam);
  LRESULT OnPageBusy(WPARAM wParam, LPARAM lParam);
  // Sends WM_TAB_ACTIVATED for m_nCurTab with its title.
  void ActivateCurrentTab();
  // The title of a tab of the strip (empty outside the definition).
  CString TabTitle(int nTab);
  // Disables the tab strip, or enables it when no operation holds a lock on it (TabLockHeld).
  void EnableTabControl(BOOL bEnable);
  // The lock of an operation that must keep the page it was started on until it ends (a detail or
  // map dialog, the report map, a zone write): the strip is disabled at once and comes back only
  // when the last lock taken is given back (by its token). Traced with the owner's name.
  brelvano::TabLock TakeTabLock(const wchar_t* pszOwner);
  BOOL TabLockHeld() const { return m_tabLockCount->nHeld > 0 ? TRUE : FALSE; }
  std::shared_ptr<brelvano::TabLockCount> m_tabLockCount = std::make_shared<brelvano::TabLockCount>();
  // What the code that takes no lock last asked of the strip (a read or write under way disables
  // it): the last lock given back leaves the strip so, not always enabled.
  BOOL m_bTabStripWanted = TRUE;
  // The zone write's lock: taken by its first packet, given back when the write ends.
  brelvano::TabLock m_polygonWriteLock;
  // The numbered zone write's lock: from its first point line to its record's end.
  brelvano::TabLock m_zoneWriteLock;
  // The lock of the step awaited, for a write that holds the strip (the geofence write).
  brelvano::TabLock m_awaitedStepLock;
  // The point packets of the zone being written, copied when it starts: the page's own blocks go
  // with its next clear, the write's stay until it ends.
  std::vector<POLYGON_POINT_BLOCK> m_polygonWriteBlocks;
  // Ends the zone write's own state (its packets and its lock); the log line is the caller's.
  void EndPolygonWrite();
  // The geofence read's time-out for a tab size: max(1500, 7 x size) ms.
  static UINT GeofenceReadTimeout(int nSize);
  BOOL m_bProfilePage = FALSE;
  int m_nGeofenceListCount = 0;
  // A polygon tab's activation waits for its read (a second one is not started meanwhile).
  BOOL m_bPolygonActivating = FALSE;
  // Session flags.
  BOOL m_bUserDisconnect = FALSE;
  BOOL m_bDirectVersion = FALSE;
  BOOL m_bOpenedFromFile = FALSE;
  BOOL m_bAtPrefix = FALSE;
  double m_dFirmwareVersion = 0.0;
  BOOL m_bNewFirmware = FALSE;
  BOOL m_bUpProtocol = FALSE;
  BOOL m_bProfileWriting = FALSE;
  // Incremented by every ResetSession and StartSession: waits and deferred steps stop when it changed.
  unsigned m_nSessionGeneration = 0;
  // The serial port's generation from its last open, ready or close status (data of another is
  // dropped).
  unsigned m_nPortGeneration = 0;
  // The selected tab and the tab of the pending command (-1: none).
  int m_nCurTab = 0;
  // Reply waits and read progress.
  int m_nProgressPos = 0;
  double m_dProgressStep = 0.0;

  // ==== Command framing and the password prompt ====
  // The $-reply parser (each line is consumed), the two "$Get" status answers, the version reply.
  void ParseLegacyReply(const CString& strLine);
  // The device refused a step of the road (its "$PVR;<word>;ERR" answer): the language step is
  // said and the road goes on; any other step is said and ends the session at once.
  void RefuseRoadStep(brelvano::DeviceStep step);
  // A line that answers nothing is shown only when it states a failure (its words say so).
  static BOOL StatesFailure(CString text);
  // The "GEO" section of the $-reply parser: a line holding "Req;" adds the text after it to the
  // geofence page's status rows (when the page exists).
  void OnGeoStatusReply(const CString& strLine);
  BOOL ParseGetReply(const CString& strLine);
  void OnVersionReply(const CString& strLine);
  // Framing of $-set commands with the definition's request template (brelvanodlg_framing.cpp).
  // The results end in CR; the empty text means there is nothing to send.
  CString BuildTabCommand(CString strText, int nTab);
  CString BuildFramedCommand(CString strText);
  CString BuildRemoveDriverIdCommand(CString strText);
  // The expected start of the answer to the last framed command (no CR).
  CString BuildReplyHeader();
  // A built command as it is sent: "AT^" in front for firmware 100.0 and newer or new firmware.
  CString PrefixFramedCommand(const CString& strBuilt) const;
  // Sends a built command with the "AT^" rule, remembering it in m_strLastCommand; the empty text
  // sends nothing.
  void QueueFramedCommand(const CString& strBuilt);
  // The definition's field separator: the first character of its delimiter (';' without one).
  wchar_t FramingSeparator() const;
  // The status chain (brelvanodlg_replies.cpp): one status request; the two "$Get" answers; the
  // local definition file of the device variant.
  void RequestStatusSection(int nCode);
  void OnGetMVoltReply(const CString& strLine);
  void OnGetMSenReply(const CString& strLine);
  void LoadLocalDefinition();
  // The diagnosis record of a DIAG reply (states -1 and flags 0 for an unknown field count).
  static DIAG_INFO BuildDiagInfo(const CString& strLine);
  // Text helpers of the reply handling: a multibyte text (the ANSI code page) as newly allocated
  // wide text, and the reverse, both zero-terminated and freed by the caller with delete[] (null in
  // gives null); whether a text is an integer (digits only after an optional leading '-'; the
  // empty text passes).
  static wchar_t* NewWideText(const char* pszText);
  static char* NewMultiByteText(const wchar_t* pszText);
  static BOOL IsIntegerText(const CString& strText);
  // Device identification (brelvanodlg_identify.cpp).
  static BOOL IsUndefinedDevice(DEVICE_INFO info);
  // The roads after the version reply: the login and the definition request; the JSON road.
  void FollowDefinitionTail();
  void FollowJsonRoad();
  // The password prompt: 1 OK (the password in strPassword), 0 cancelled, -1 the session ended or
  // was reset while the prompt was open.
  int AskDevicePassword(CString& strPassword);
  // The session's own prompt while it is open (the login's): a restart of the device or the
  // session's end ends it, as if cancelled.
  CDialog* m_pSessionPrompt = nullptr;
  void EndSessionPrompt();
  // WM_ASK_DEVICE_PASSWORD: the login prompt of the session numbered wParam (lParam: the JSON road).
  LRESULT OnAskDevicePassword(WPARAM generation, LPARAM json);
  // A device text made fit to be part of a file name ('/', '\' and ".." removed).
  static CString SafeFileNamePart(CString strText);
  // The definition file choice the identification roads call (brelvanodlg_docfiles.cpp).
  BOOL ChooseDefinitionFile(int* pbJsonOrUp);
  void LoadChosenDefinition();
  // Writes the device's assignment header table into the Document folder; TRUE when written
  // (brelvanodlg_csv.cpp).
  BOOL WriteAssignHeaderCsv(const CString& strText);
  // The last framed command as sent, and the header word and body of the last framed command.
  CString& m_strLastCommand = m_session.State().request.lastCommand;
  CString& m_strCmdHeader = m_session.State().request.header;
  CString& m_strCmdBody = m_session.State().request.body;
  // Definition road of the version reply.
  BOOL m_bBuyerVariantDefinition = FALSE;
  CString m_strDefinitionPath;
  CString m_strAssignCsvPath;


  // ---- Members, grouped by the subsystem that owns them ----
  // Icon.
  HICON m_hIcon = nullptr;
  // Portuguese dictionary.
  CMapStringToString m_mapLanguage;
  // Port controls (session control uses them).
  CComboBox m_comboPort;
  CButtonST m_btnConnect;
  CButtonST m_btnDisconnect;
  CButtonST m_btnOpen;
  // Layout base.
  CRect m_rcLayout;
  HINSTANCE m_hLangInstance = nullptr;
  // Port state (session control).
  BOOL m_bPortOpen = FALSE;
  CString m_strComPort;
  CString m_strBaudRates[5];
  // Definition model (definition loaders).
  DEF_HEADER m_defHeader;
  TAB_INFO m_tabInfo[kMaxTabs];
  int m_nTabCount = 0;
  int m_nParseTab = 0;
  int m_nOptionIndex = 0;
  PARAM_INFO m_stagingParam;
  CPtrList* m_pParamLists = nullptr;  // m_nTabCount lists of PARAM_INFO*
  PAGE_INFO m_pageInfo;
  int m_nSubGroup = 0;
  BOOL m_bTranslateNames = FALSE;
  int m_nGeofenceTab = 0;
  int m_nBleTab = 0;
  int m_nPolygonTab = 0;
  GEO_GROUP_INFO m_geoGroup;
  BLE_GROUP_INFO m_bleGroup;
  BOOL m_bPolygonServiceEnable = FALSE;
  int m_nPolygonServiceValue = 0;
  BOOL m_bPolygonServiceSeen = FALSE;
  // Report definition.
  TAB_INFO m_reportTabInfo[kMaxReportTabs];
  int m_nReportTabCount = 0;
  int m_nReportParseTab = 0;
  DEF_HEADER m_reportHeader;
  PARAM_INFO m_reportStagingParam;
  CPtrList* m_pReportParamLists = nullptr;
  PAGE_INFO m_reportPageInfo;
  REPORT_MAP_REQUEST* m_pReportMapRequest = nullptr;
  // Polygon zone store (from the polygon tab's group limits).
  int m_nPolygonUnit = 0;
  int m_nPolygonMin = 0;
  int m_nPolygonMax = 0;
  int m_nPolygonPointMax = 0;
  int m_nPolygonTotalPointMax = 0;
  int m_nPolygonReadIndex = 0;
  POLYGON_INFO* m_pPolygonTable = nullptr;          // m_nPolygonMax zones
  POLYGON_POINT_BLOCK* m_pZonePointBlocks = nullptr;  // m_nPolygonMax groups of 60 blocks
  POLYGON_POINT_LIST* m_pPolygonPointLists = nullptr;  // 30 lists, made on first need
  // Device identity.
  DEVICE_INFO m_deviceInfo;
  // Session and page state (session control).
  // Child pages (created by the definition loaders; owned here).
  CSettingDialog* m_pSettingDlg = nullptr;
  CReportDialog* m_pReportDlg = nullptr;
  CMenuDialog* m_pMenuDlg = nullptr;
  CBleDialog* m_pBleDlg = nullptr;
  CGeofenceDialog* m_pGeofenceDlg = nullptr;
  // Lists.
  CListCtrlEx m_listDevice;
  CColorListBox m_listLog;
  int m_nLogLines = 0;
  // Events of the reply waits (manual reset).
  HANDLE m_hReadDoneEvent = nullptr;
  HANDLE m_hGeofenceReadEvent = nullptr;
  HANDLE m_hBleReadEvent = nullptr;
  HANDLE m_hPolygonReadEvent = nullptr;
  HANDLE m_hApListReadEvent = nullptr;
  HANDLE m_hDriverIdReadEvent = nullptr;
  HANDLE m_hCommandAckEvent = nullptr;
  // Key buffer of the engineering-mode code.
  CString m_strKeyBuffer;
  // UI lock.
  BOOL m_bBusy = FALSE;
  // Page layout numbers.
  int m_nLabelWidth = 0;
  int m_nValueWidth = 0;
  int m_nCaptionHeight = 0;
  int m_nTabRowHeight = 0;
  // Transmitter: the newest command given to the queue (what a caller last asked to send).
  CString& m_strPendingCommand = m_session.State().lastQueued;
  // TRUE while commands wait in the session's queue for the transmitter.
  BOOL TransmitQueued() const { return m_session.HasQueued() ? TRUE : FALSE; }
  // Version texts.
  CString m_strAppVersion;
  CString m_strAppPath;
  CString m_strAppNotice;
  // Definition road (device identification).
  CString m_strDefinitionBase;
  // Folders (with their closing '/').
  CString m_strModuleDir;
  CString m_strDocumentDir;
  // Version reader.
  CFileVersion m_versionInfo;
  // Fixed controls.
  CStatic m_staticTitle;
  CEdit m_editCommand;
  CStatic m_staticCompany;
  CXTabControl m_tabPages;
  CStatic m_staticComPort;
  CStatic m_staticLogo;
  // USB reconnect (port search) and polygon list state (page reads).
  BOOL m_bUsbReconnect = FALSE;
  // The open request's port (device path) and baud rate (session control, port search).
  tagRS232_PortDef m_openPort;
  // Open mode: the reconnect presses Open instead of Connect (session control).
  BOOL m_bOpenMode = FALSE;
  // The plug-event registrations of the four interface classes (null where one failed).
  HDEVNOTIFY m_hDeviceNotify[4] = {};
  // Hidden console button and the progress bar.
  CButton m_btnConsole;
  CProgressCtrl m_progress;
  // Company image shown in the logo (owned here when loaded).
  HBITMAP m_hCompanyImage = nullptr;
  HBITMAP m_hLogoBitmap = nullptr;

  // ==== Circular geofences (brelvanodlg_geofence.cpp) ====
  // A "$PVR;GEO" list line of the $-command set: records into both tables, the end of the read on
  // "NoData" or "Total". TRUE only for the total line (the others go on to the next parsers).
  BOOL ParseGeofenceListReply(const CString& strLine);
  // The fields of a "Req" list line into rec.
  void ParseGeofenceListRecord(const CString& strLine, GEOFENCE_INFO& rec);
  // TRUE for the device's acknowledgement forms of a written geofence line.
  BOOL IsCircleGeofenceReply(const CString& strLine) const;
  // The acknowledgement of a written geofence line: the record is rebuilt from the body of the line
  // it answers (the oldest awaited; else the last composed), stored in the main table and handed to
  // the page. bRefused: the caller found the answer a refusal (the record is kept as it was).
  void ParseCircleGeofenceReply(const CString& strLine, BOOL bRefused = FALSE);

  // ==== Page and record writes ====
  // Frees the kept report-map request (the report dialog stops referring to it).
  void FreeReportMapRequest();
  // A page's command text (lParam: CString*, valid during the call): queued as it is with a CR in
  // the numbered-parameter set, framed for the active tab otherwise.
  LRESULT OnSendTabCommand(WPARAM wParam, LPARAM lParam);
  // A command body (lParam: CString*) framed for the active tab whatever the command set.
  LRESULT OnSendFramedCommand(WPARAM wParam, LPARAM lParam);
  // The framed form: BuildTabCommand for the session's CommandTab, the "AT^" rule, queued as it is (it ends in CR).
  void QueueTabCommand(const CString& strText);

  // ==== Access-point and driver-identifier lists (brelvanodlg_lists.cpp) ====
  // "$PVR;AP;" lines of the $-command set: entries go into the settings page's preset lines at
  // their number - 1 (a number below 1, not a whole number or beyond kMaxApEntries: the line is
  // left out, said in the log); "NoData" and "Total" end the read. Only the read out takes them:
  // a line with no read out changes nothing. TRUE for the total line and a line no read was out for.
  BOOL ParseApListReply(const CString& strLine);
  // The access-point read that is out ends (its list is whole, or its time ran out): a list line
  // that comes later answers nothing.
  void EndApListRead();
  // "$PVR;GDID" and "$PVR;RDID" lines (TRUE for both): while an XML profile is saved, the entries
  // go into m_arrDriverIds (at most kMaxDriverIds; a line without CR keeps its rest).
  BOOL ParseDriverIdListReply(const CString& strLine);
  // One line of the older driver-identifier reply: identifiers from field 5 on, 20 an entry. FALSE
  // when the line ends in "Continued" (more lines follow), TRUE when the list is complete or full.
  BOOL AssembleContinuedReply(const CString& strLine);
  static constexpr int kMaxApEntries = 1000;
  static constexpr int kMaxDriverIds = 500;
  static constexpr int kDriverIdsPerEntry = 20;
  int m_nApTotal = 0;
  CString m_arrDriverIds[kMaxDriverIds];
  int m_nDriverIdCount = 0;

  // ==== JSON definitions, definition files and the CSV ====
  // (brelvanodlg_jsondef.cpp) Loads a JSON definition file (the downloaded "JsonParam.json" or a
  // chosen ".json" file) into the model, then makes the pages. A missing file changes nothing; a
  // file that is not JSON shows "Failed to Parse Json" and changes nothing. Of the top-level
  // members only the definition ("brelvano") is read; a tab without exactly one "info" element and
  // visible tabs beyond kMaxDefinitionTabs are refused with a trace.
  void LoadJsonDefinition(const CString& strPath);
  // The header pass (definition header and tab table) and the parameter pass (parameters, options,
  // polygon rows), each from a level's first element.
  void ParseJsonHeader(class JsonIterator it, int nDepth);
  void ParseJsonParams(class JsonIterator it, int nDepth);
  // Steps of the JSON passes.
  void ReadJsonDefinitionHeader(const class JsonIterator& it);
  void ReadJsonTabHeader(const class JsonIterator& tab, const class JsonIterator& info);
  void ReadJsonPolygonLimits(const class JsonIterator& info);
  void ReadJsonTabFields(const class JsonIterator& info);
  // An item of a generic tab; FALSE when its elements are not to be read (a refused option count).
  BOOL ReadJsonItemAndContinue(const class JsonIterator& it);
  // An element of depth 3 to 5 of a polygon tab; TRUE when its children are to be read.
  BOOL ReadJsonPolygonLevel(const class JsonIterator& it, int nDepth);
  void ReadJsonRow(const class JsonIterator& it, BOOL bWithConfig, BOOL bCheckBox);
  void ReadJsonGroupOption(const class JsonIterator& it);
  void FillJsonOptions(const class JsonIterator& it, int nKind);

  // (brelvanodlg_docfiles.cpp) The chosen definition file loaded by its kind: a ".json" file with
  // LoadJsonDefinition, any other with LoadChosenDefinition.
  void LoadChosenFile();
  // The JSON road of a session opened with a definition file: the file choice, then the chosen
  // file is loaded. A cancelled choice changes nothing.
  void FollowDirectJsonRoad();
  // Finds the main definition of the Document folder, loads it and shows its version in the title.
  void OpenMainXml();
  // (brelvanodlg_csv.cpp) Appends the lines of the current assignment-header CSV (m_strAssignCsvPath
  // for a JSON-definition device, else the best-ranked CSV of the Document folder). FALSE, after a
  // message box, when no file can be read.
  BOOL ReadAssignHeaderCsv(std::vector<CString>& lines);
  // Appends the pieces of src between the separators (empty pieces kept, no empty last piece after
  // a trailing separator, nothing for an empty src); out is not cleared.
  static void SplitString(std::vector<CString>& out, const CString& src, wchar_t sep);
  // Appends the pieces of src between occurrences of sep; returns the number of separators found
  // (nothing appended and 0 for an empty src; an empty sep gives src whole and 0).
  static int SplitByString(const CString& src, const CString& sep, CStringArray& out);
  // A larger CSV file is refused when read back.
  static constexpr long long kMaxAssignCsvBytes = 16LL * 1024 * 1024;

  // ==== Definition download and storage ====
  // (brelvanodlg_download.cpp) The packet receivers of a definition download. During a download
  // every delivery, however short, reaches ReceiveDownloadData, which hands it to the receiver of
  // the running download; packets are assembled across deliveries. The bytes are used only during
  // the call.
  void ReceiveXmlPacketV1(const BYTE* pBytes, unsigned nCount);
  void ReceiveXmlPacket(const BYTE* pBytes, unsigned nCount, int nFile, int nPacket);
  BOOL TakeXmlDelivery(const BYTE* pBytes, unsigned nCount, const char* pszEcho, const wchar_t* strTooLong);
  void ReceiveJsonPacket(const BYTE* pBytes, unsigned nCount, int nUnused);
  // A bad XML packet: asks the device for it again (with strRequest, or the resend command when
  // empty), or gives up after kMaxXmlResends in a row.
  void RequestXmlResend(const CString& strRequest = CString());
  // TIMER_TAB_DEFER during a download: re-arms up to kMaxXmlRetries times, then disconnects.
  void OnXmlRetryTimer();
  // Gives the download up: "Connection Timeout." and the session ends.
  void AbortDefinitionDownload();
  // Ends the download and the session with the given message.
  void EndDefinitionDownload(const CString& strMessage);
  // The line stayed quiet for kDownloadQuietMs during a download (see the source).
  void OnDownloadQuiet();
  // Logs, in the window's language, the packet a quiet-time resend asks for (counted from 1, of
  // nPackets), its try of kMaxXmlResends and the button that stops the download.
  void LogResendProgress(const brelvano::ResendProgress& progress);
  // The download texts emptied and the packet, length and file counters at 0 (a session's end).
  void ResetDownloadState();
  // The device sends its XML definition as one file (TRUE) or in numbered sub-files.
  BOOL IsSingleFileDownload() const;
  static constexpr UINT_PTR TIMER_DOWNLOAD_QUIET = 1192;
  // (brelvanodlg_deadlines.cpp) Every step of a session that waits for the device (under the wait
  // cursor, with the tab strip locked or a tab change deferred, or a write the device must
  // acknowledge) has a deadline, kept in one table there: without its answer in time the step ends
  // with a message and the window is given back. The road's steps follow each other; writes and a
  // zone list read may be awaited beside them, each with its own deadline (replymatch.h). A reply
  // ends only its own step.
  using DeviceStep = brelvano::DeviceStep;
  // Arms the step's deadline; strRequest is the request as sent (its carriage returns dropped; the
  // step's own command text when empty), named in the message.
  void AwaitDeviceStep(DeviceStep step, const CString& strRequest = CString());
  // A write's step, with the request as composed: its acknowledgement is applied with its values.
  void AwaitDeviceStep(DeviceStep step, const CString& strRequest, const brelvano::SentRequest& sent);
  // A record line (a geofence or BLE record), whose answer names no record: each line sent is
  // awaited on its own (the same line sent again too), so that each answer ends the oldest line's
  // entry; sent: the request as composed, as AwaitDeviceStep takes it.
  void AwaitRecordLine(DeviceStep step, const CString& strRequest, const brelvano::SentRequest& sent = brelvano::SentRequest());
  // The framed command composed last (header, body, tab), as a write's step carries it.
  brelvano::SentRequest ComposedRequest() const;
  // The oldest page or geofence write awaited that the ";Res" line answers (by its header word), or
  // the oldest page write of that header whose values the line echoes; FALSE when it answers none.
  BOOL FindAnsweredWrite(const CString& strLine, brelvano::AwaitedStep* pStep) const;
  // Whether the line is the ";Res" answer of a framed command of that header word: the line starts
  // with the set's header, the word and "Res" (any letter case), as a profile line's answer does.
  BOOL IsFramedAnswer(const CString& strLine, const CString& strHeader) const;
  // The tab a composed request is applied to: its own, found by its header; -1 in another model.
  int SentRequestTab(const brelvano::SentRequest& sent) const;
  // The step's answer came: its deadline ends (nothing happens when another step is awaited).
  void EndAwaitedStep(DeviceStep step);
  // The entry of the step sent as strRequest ends (a write among several of its kind).
  void EndAwaitedStep(DeviceStep step, const CString& strRequest);
  // Whatever steps are awaited end without their message.
  void EndAwaitedStep();
  // Arms the deadline timer for the session's earliest deadline, a step's or the reply watchdog's
  // (or stops it when there is none).
  void ArmStepDeadline();
  // Takes the record write's lock while such a step is awaited, and gives it back when it is not.
  void SyncAwaitedStepLock();
  void OnStepDeadline();
  // A step that will get no answer ends now with strMessage, as its kind of step ends (the road,
  // the zone list read, a write). bUnsent: its command never reached the device, so a status
  // request ends the session with that message rather than the connection time-out box.
  void EndUnansweredStep(const brelvano::AwaitedStep& step, const CString& strMessage, BOOL bUnsent);
  // A record write's line was not sent, or not answered in time: the record sent as that line is
  // dropped and named in the log as not written.
  void EndRecordWriteUnanswered(const brelvano::AwaitedStep& step, BOOL bUnsent);
  // The port did not take strCommand: the step awaited for it (matched by the command, or by its
  // command word where the step names no more) loses its deadline and ends with strMessage as soon
  // as the write's caller has returned (WM_END_UNSENT_STEP), once; with no such step strMessage goes
  // to the log.
  void ReportUnsentCommand(const CString& strCommand, const CString& strMessage);
  // WM_END_UNSENT_STEP: ends the steps of the session still running whose commands were refused.
  LRESULT OnEndUnsentStep(WPARAM, LPARAM);
  struct UnsentStep {
    brelvano::AwaitedStep step;
    CString message;
    unsigned generation = 0;
  };
  std::vector<UnsentStep> m_unsentSteps;
  // Ends the definition road: the reason goes to the log, the session ends and the window is usable.
  void GiveUpDefinitionRoad(const CString& strReason);
  // The zone list read ends without its list: the zone buttons and the tab strip come back and a
  // deferred tab change goes ahead; the reason goes to the log.
  void EndZoneListRead(const CString& strReason);
  // The write of the geofence line awaited ends without its acknowledgement; the reason goes to the
  // log (the page keeps the geofence as the device last acknowledged it).
  void EndGeofenceWrite(const CString& strReason);
  // The device refused the record line of that step (a geofence or BLE record line of the
  // numbered set): it ends, its record is not stored, and the log names it.
  void EndRefusedRecordWrite(const brelvano::AwaitedStep& step);
  // The page command sent as strRequest ends without its acknowledgement: the reason goes to the
  // log and the page keeps the values the device last acknowledged.
  void EndPageWrite(const CString& strRequest, const CString& strReason);
  // The device started again under a write (a record, a page's SEND, a zone): the log tells what
  // it did not take.
  void ReportWritesCutByRestart();
  // What the session's end or a restart cut off (a profile save): on the log, kept in sight in the
  // restarted session's log.
  void LogSessionCut(const CString& strText);
  // Logs what a restart of the device cut off (a change, a write). The next clear of the log (the
  // new session's, for its definition) shows these lines again, so that the failure stays in
  // sight; the session's end forgets them.
  void LogCutByRestart(const CString& strText);
  std::vector<std::pair<CString, DWORD_PTR>> m_restartLog;  // the log lines as shown, with their colour
  static constexpr UINT_PTR TIMER_STEP_DEADLINE = 1193;
  static constexpr UINT kStepDeadlineMs = 10000;
  brelvano::AwaitedSteps& m_awaitedSteps = m_session.Steps();
  static constexpr UINT kDownloadQuietMs = 5000;
  static constexpr int kMaxXmlResends = brelvano::DeviceSession::kMaxXmlResends;
  static constexpr int kMaxXmlRetries = 10;
  static constexpr int kMaxXmlFileBytes = brelvano::DownloadAssembly::kMaxXmlFileBytes;
  static constexpr size_t kMaxJsonFrameBytes = brelvano::DownloadAssembly::kMaxJsonFrameBytes;
  static constexpr size_t kMaxJsonBytes = brelvano::DeviceSession::kMaxJsonBytes;
  // (brelvanodlg_store.cpp) Asks the device for its XML definition.
  void RequestDefinitionXml();
  // Stores the received XML file or sub-file and loads it (the joined sub-files replace the stored
  // file after the last one; the buyer's additions are merged into a complete definition).
  void SaveXmlDefinition();
  // Stores the received JSON definition (program folder and Document folder) and loads it.
  void SaveJsonDefinition();
  // Reads up to nLength bytes of a file into pBuffer; FALSE when it cannot be opened.
  BOOL ReadFileToBuffer(const CString& strPath, BYTE* pBuffer, unsigned nLength);
  // Inserts the buyer's additions file (when there is one) into a complete definition text before
  // the geofence group (else before the closing root tag). FALSE when there is no additions file
  // or no place for it; the text is then unchanged.
  BOOL MergeBuyerAdditions(CString& strText);
  // The stored definition files.
  CString StoredXmlPath() const;
  CString StoredJsonPath() const;
  CString DocumentJsonPath() const;
  // The joined text of a multi-file download.
  CString m_strMergedXml;


  // ==== Numbered-parameter command set ====
  // (brelvanodlg_numbered_read.cpp) Read requests (REQ lines of at most 20 element numbers, one code
  // a line, carried over several lines by m_bReqMore / m_nReqNext) and the walk that reads every tab
  // of a freshly loaded definition, one exchange at a time.
  void SendReadRequest(int nTab);
  void SendGeofenceReadRequest(int nTab);
  void SendBleReadRequest(int nTab);
  void SendPolygonZoneReadRequest(int nTab);
  void SendRecordReadRequest();
  void SendListReadRequest();
  void SendPolygonPointsReadRequest(int nZone, int nPoints);
  // FALSE, with nothing sent, when the zone at that index has no points (or there is no such zone).
  BOOL SendProfileReadRequest(int nZoneIndex);
  // Starts the walk over the tabs of the definition just loaded (from m_nReadAllTab).
  void BeginReadAllTabs();
  // Arms the walk timer (100 ms) and the reply watchdog (500 ms).
  void StartReadAllTabs();
  // The walk timer's expiry: the next tab's request, or the end of the walk.
  void OnReadNextTab();
  // The walk's end: UI unlocked, progress hidden, tab strip enabled, first page shown.
  void EndReadAllTabs();
  // The common start of a REQ line (watchdog count, continuation) and the send of a record read's
  // line (its last line ends the read and the group-read timer).
  void BeginRequestLine();
  void SendRecordRequestLine(int code, const CString& elements, bool last);
  // The read in progress is over (continuation state back to a new read).
  void EndNumberedRead();
  // The reply watchdog gave up on a walk request: one log line, the walk goes on with the next tab.
  void GiveUpWalkRequest();
  // The definition tables as the record coders read them.
  DefinitionView NumberedDefinition() const;
  BOOL& m_bReqMore = m_session.State().numbered.bReqMore;
  int& m_nReqNext = m_session.State().numbered.nReqNext;
  int& m_nReadAllTab = m_session.State().numbered.nReadAllTab;
  // A walk runs (from its start after a definition load to its end).
  BOOL& m_bWalkActive = m_session.State().numbered.bWalkActive;
  // A walk request is out and its answer not yet taken.
  BOOL& m_bWalkRequestOut = m_session.State().numbered.bWalkRequestOut;
  // The code of an answer that came while a walk request was out but belonged, by its code, to
  // other pages than the tab read (-1: none came).
  int& m_nWalkStrayCode = m_session.State().numbered.nWalkStrayCode;
  // The code of the REQ line whose answer is awaited (-1: none): a read reply of another code is
  // not that read's answer and moves neither the read nor the walk on.
  int& m_nReqCode = m_session.State().numbered.nReqCode;
  // The element numbers that line asked for.
  std::vector<int>& m_reqElements = m_session.State().numbered.reqElements;
  // A REQ line of this code and element list goes out: its answer is awaited.
  void AwaitRead(int code, const CString& elements);
  // Whether a reply answers the REQ line that is out (its code and its elements).
  BOOL AnswersAwaitedRead(const CString& line) const;
  // A reply that answers no read out: one log line naming the tab being read (or the tab of the
  // reply's code), and the reply moves nothing on.
  void LogUnaskedReply(const CString& line, const wchar_t* what);
  // The element index at which the awaited REQ line starts (the first record it asks for).
  int& m_nReqLineFirst = m_session.State().numbered.nReqLineFirst;
  // The group read under way (tab activation, profile save): the timer that guards it
  // (TIMER_GROUP_READ or TIMER_BLE_GROUP_READ, 0: none), its tab and the clock time of its last answer.
  uintptr_t& m_nGroupReadTimer = m_session.State().numbered.nGroupReadTimer;
  int& m_nGroupReadTab = m_session.State().numbered.nGroupReadTab;
  uint64_t& m_nGroupReadAnswerMs = m_session.State().numbered.nGroupReadAnswerMs;
  // Starts a group read of a record tab under its timer; ends it (its timer stopped).
  void BeginGroupRead(int nTab, UINT_PTR nTimer);
  void EndGroupRead();
  // A group-read timer's expiry: the tab strip comes back; the read ends only when the device has
  // been silent for the time-out, saying which records it did not read.
  void OnGroupReadTimer(UINT_PTR nTimer);

  // (brelvanodlg_numbered_replies.cpp) The reply parser of the set and its read-reply parsers.
  void ParseNumberedReply(CString line);
  void ParseGenericReadReply(CString line);
  void ParseListReadReply(CString line);
  void ParseRecordReadReply(CString line);
  void ParseGeofenceReadReply(CString line);
  void ParseBleReadReply(CString line);
  void ParsePolygonReadReply(CString line);
  // The write-back buffer's first count positions applied to the tab it was filled for (nTab).
  void ApplyListBuffer(int nTab, size_t count);
  // The reply's text without its item values: where its words are searched.
  static CString ReplyWordsOf(const CString& line);
  // TRUE when the reply (its item values left out) holds a refusal word.
  static BOOL IsRefusalReply(const CString& line);
  // The main window's record tables (geofences 1..4096, BLE records 1..500); FALSE outside them.
  BOOL StoreGeofenceRecord(const GEOFENCE_INFO& rec);
  BOOL StoreBleRecord(const BLE_INFO& rec);
  int& m_nRmapBit = m_session.State().numbered.nRmapBit;
  BOOL& m_bTextProfileSaving = m_session.State().numbered.bTextProfileSaving;
  // The device's list and Gap/Group entries a text profile save reads (the device holds one of each).
  CString m_profileListValues[300];
  CString m_profileRecordValues[500];
  // With a definition opened from a file: the entries each list page (300, empty: none) and each
  // Gap/Group page (500, "NoData": none) keeps from the profile last changed into it, by tab index.
  // A page without any keeps none. They go with the definition.
  std::map<int, std::vector<CString>> m_keptPageEntries;
  int m_nGeofenceTotal = 0;
  RecordTable<GEOFENCE_INFO> m_geofenceTable{kGeofenceSlots};
  RecordTable<BLE_INFO> m_bleTable{kBleSlots};

  // (brelvanodlg_numbered_write.cpp) Tab writes (PRG and CMD lines from the settings page's
  // controls), the assignment map, list entries, Gap/Group lines, and the record writes.
  LRESULT OnWriteCurrentTab(WPARAM wParam, LPARAM lParam);
  LRESULT OnWriteGroup(WPARAM wParam, LPARAM lParam);
  // The value of a parameter's control as a file session's SAVE stores it.
  void StoreSavedValue(PARAM_INFO* p, const TAB_INFO* pTab);
  CString WriteRmapTab(CPtrList* pList, TAB_INFO* pTab);
  void WriteListEntries(CPtrList* pList, TAB_INFO* pTab);
  void WriteGapGroupId(CPtrList* pList, TAB_INFO* pTab);
  // The Gap/Group page as its controls show it: the group chosen (1 to 50) and each complete
  // triple as its element number within the group's code and its 24 hexadecimal digits. Empty
  // when the page can be written, else why not; bValue is set when a value (named) is the reason.
  CString GapGroupPageItems(CPtrList* pList, int& nGroup, std::vector<std::pair<int, CString>>& items, BOOL& bValue);
  // A file session's SAVE of list page or Gap/Group page nTab: the entries the page shows take
  // their places among those it keeps (an Add page's entries, a Remove page's emptied ones, a
  // group's triples). Empty when done or when the page has none to keep, else why nothing was.
  CString KeepSavedPageEntries(CPtrList* pList, const TAB_INFO& tab, int nTab);
  void ClearListBuffer();
  // The write-next and point timers' expiries: the next line of the tab or point write.
  void OnWriteNextTab();
  void OnWriteNextPoints();
  // The point lines of a zone as its write sends them (at most 20 points each), from its page's
  // "lng@lat@" pairs.
  std::vector<CString> ZonePointLines(const POLYGON_INFO& zone, const CString& strPoints) const;
  // The zone write's next point line goes out, under the reply watchdog.
  void SendZonePoints();
  // The session reports the zone write's start and end: the write holds the tab strip in between.
  void ApplyZoneWriteUnderWay(bool underWay);
  // lParam: const CString* of the page's record text (valid during the call). 1 when the line went
  // out (each line, the same one sent again too, has its record wait for its own answer), 0 when
  // it was refused (the log says why).
  LRESULT OnSendGeofenceRecord(WPARAM wParam, LPARAM lParam);
  LRESULT OnSendBleRecord(WPARAM wParam, LPARAM lParam);
  // wParam: POLYGON_INFO*; lParam (points): const CString* of "lng@lat@" pairs.
  LRESULT OnWritePolygonZone(WPARAM wParam, LPARAM lParam);
  LRESULT OnWritePolygonPoints(WPARAM wParam, LPARAM lParam);
  // The record value encoders and decoders on this definition.
  CString BuildPrgValueLines(GEOFENCE_INFO rec);
  CString BuildBlePrgValueLines(BLE_INFO rec);
  BOOL DecodeGeofenceExtraValues(CString values, GEOFENCE_INFO* pRec);
  BOOL DecodeBleValues(CString values, BLE_INFO* pRec);
  void DecodePolygonExtraValues(CString code, int nZone, CString values);
  CString RowValuesToHex(CString code);
  BOOL FindEnableValue(int code, CString id);
  CString FindRowValue(CString code, int n);
  // One entry of the write-back buffer: the control type at the position (5: nothing to apply) and
  // the values to store on acknowledgement.
  struct LIST_BUFFER_ENTRY {
    int nKind = 5;
    CString strValue;
    CString strValue2;
  };
  // Sized to the tab being written; applied to the write's tab as the session reports the write's
  // lines acknowledged (all of them, or those before a cut).
  std::vector<LIST_BUFFER_ENTRY> m_listBuffer;
  // Sends the next line of the tab write (the session holds the lines composed at SEND; the
  // write-next timer sends the next one after each acknowledgement).
  void SendTabWriteLine();
  // The tab write's answer as the session judged it, applied: TRUE when taken.
  BOOL ApplyTabAnswer(const brelvano::TabAnswer& answer);
  // (brelvanodlg_numbered_replies.cpp) The answers to the lines of the tab and zone writes, matched
  // by the line's code in order: TRUE when the reply was one of them, or a repeat of one (taken).
  BOOL TakeWriteLineAnswer(const CString& line);
  // The zone write's answer as the session judged it, applied: TRUE when taken.
  BOOL ApplyZoneAnswer(const CString& line, const brelvano::ZoneAnswer& answer);
  // The acknowledgements of the record lines out (geofences, BLE records), matched by their code in
  // order: the line's record is stored; a repeat or another code's is said and not used. TRUE when
  // taken.
  BOOL TakeRecordLineAnswer(const CString& line);
  // The zone write's line out was refused or got no answer in time: the session says what failed.
  void EndZoneLine(const wchar_t* why);
  // The zone write's line is over: the reply watchdog, the strip and SEND go back to the user,
  // unless a page's write sent meanwhile holds them.
  void GiveBackAfterZoneLine();
  // A page's write is under way (its lines composed at SEND, not all answered).
  BOOL TabWriteUnderWay() const { return m_session.Tab().UnderWay() ? TRUE : FALSE; }
  // The zone's record as the list showed it before its write, when the write failed: shown again.
  void RestoreZoneBeforeWrite(int zone, const POLYGON_INFO& before);
  // The tab write ends before its last line was taken: the log names the lines not written.
  void EndTabWrite(const CString& why);
  // The same end, its line for the log handed back (empty: no tab write was under way).
  CString CutTabWrite(const CString& why);
  // TRUE, with a log line, when a tab write still has lines to go or a zone is being written: a
  // SEND then sends nothing (a second write would take the first one's answers).
  BOOL RefuseSendDuringTabWrite();

  // (brelvanodlg_setreply.cpp) The ";Res" reply parser of the $-command set: TRUE when it took the
  // line. ApplyValuesToTab writes a sent command body (fields at the definition's separator) into
  // the tab's parameters, field k into the k-th parameter that carries a field (the page's field
  // list); parameters beyond the body's fields keep their values. ApplyFieldsToTab writes the
  // fields of a composed command, each into the parameter it was composed from. strHeader is the
  // header word of the command applied (a geofence or BLE group's keeps its combo boxes' texts).
  BOOL ParseSetReply(const CString& line);
  // A "$" set answer that refuses its command: logged as a failure, the refusal applied; TRUE.
  BOOL LogRefusedSetAnswer(const CString& line);
  void ApplyValuesToTab(const CString& values, int nTab, const CString& strHeader);
  void ApplyFieldsToTab(const brelvano::CommandFields& fields, int nTab, const CString& strHeader);
  // Whether the fallback applier takes a ";Res" line as the acknowledgement of the framed command
  // out: not the answer of a typed command, not yet taken, composed in this model. Taken, it is
  // taken once.
  BOOL TakesComposedAnswer(const CString& line);
  // Empties the last framed command, its header word and body.
  void ClearPendingCommand();
  // TRUE when a field of the line is the definition's reply token (the command is answered); an
  // "InitCircleGeo" answer (field 5) also clears the geofence page's records.
  BOOL ParseInitCircleGeoReply(const CString& line);
  BOOL& m_bPlsReplyPending = m_session.State().numbered.bPlsReplyPending;

  // (brelvanodlg_polygon.cpp) The $-command polygon replies ("PLC;Res" sub-commands, "PLG;Res",
  // "PLS;Res") and the packet-by-packet zone write they drive.
  void RoutePolygonReply(const CString& line);
  void ParsePolygonGroupInfoReply(CString line);
  void ParsePolygonGroupPosReply(CString line);
  void ParseErasePolygonGroupReply(CString line);
  void ParsePolygonServiceInfoReply(CString line);
  void ParsePolygonSettingsReply(CString line);
  void ParsePolygonWriteReply(CString line);
  // A polygon command body framed for the polygon tab and queued.
  void SendPolygonCommand(const CString& body);
  // The point packet of the block the zone write is at (the write chain counts the blocks on as
  // the device acknowledges them).
  void SendPolygonPointBlock();
  void SendPolygonEndPacket();
  // Commands that clear the device's zones ("PLC;;02;ErasePolygonGroup;A" after the definition's
  // header token) and its circular geofences ("CMD;;02;InitCircleGeo"): queued with a carriage
  // return (the numbered-parameter set queues an empty line), then a 500 ms pause. Nothing in the
  // program offers them to the user.
  void SendEraseAllPolygons();
  void SendInitCircleGeo();
  // Arms the reply watchdog (its expiry sets the reply events after eight silent periods).
  void ArmReplyWatchdog();
  // The zone write the settings page's SendPolygonHeader started, and its zone.
  brelvano::PolygonWriteChain m_polygonWrite;
  int m_nPolygonWriteZone = 0;
  // Every packet of a zone write is acknowledged within this time, or the write ends with its
  // failure line and the tab strip is given back.
  static constexpr UINT_PTR TIMER_POLYGON_WRITE = 1194;
  static constexpr UINT kPolygonAckTimeoutMs = 5000;
  void ArmPolygonWriteTimeout();
  void OnPolygonWriteTimeout();

  // ==== Profiles ====
  // (brelvanodlg_profile.cpp) The profile transfer: the start command, the lines of m_profileLines
  // one per device answer (each framed for the tab of its header word), the end command and the
  // outcome in the log. The reply check runs on every whole line while m_bProfileWriting is set.
  void BeginProfileWrite();
  void WriteNextProfileLine(const CString& strLine, int nTab);
  void EndProfileWrite();
  // The controls a transfer locks come back and its state ends (without the end command: also
  // when the session ends under a transfer). bUnlock FALSE leaves the wait cursor and the page lock
  // to a new session that has taken them.
  void ReleaseProfileControls(BOOL bUnlock = TRUE);
  void CheckProfileReply(const CString& strLine);
  // The tab a profile line is framed for and applied to: the tab whose header word the line starts
  // with (the polygon tab for "PLG" and "PLS"), -1 when the definition has none (such a line is
  // refused before a transfer starts).
  int ProfileLineTab(const CString& strLine) const;
  std::vector<CString> m_profileLines;
  int m_nProfileLine = 0;
  // The device's error answer that stopped the transfer (shown with its outcome).
  CString m_strProfileError;
  // The line out as it was sent, and its acknowledgement once taken: the line is settled (its
  // values applied, the next line sent) on the line timer's next turn, so that a refusal right
  // behind the acknowledgement is still this line's.
  CString m_strProfileLineSent;
  CString m_strProfileLineAck;
  void SettleProfileLine();
  // The device refused the line out (strLine: its answer): the log names the line, the end command
  // goes out at once and the transfer fails.
  void StopRefusedProfileWrite(const CString& strLine);
  // (brelvanodlg_profile_text.cpp) Text profiles of the numbered-parameter set (lParam: the path,
  // const wchar_t*).
  LRESULT OnSaveTextProfile(WPARAM wParam, LPARAM lParam);
  LRESULT OnChangeTextProfile(WPARAM wParam, LPARAM lParam);
  CString BuildProfilePrgLines(const CString& strHdr);
  void ApplyProfileToTables(std::vector<CString> lines);
  void ParseProfileValues(const CString& strLine);
  void ApplyProfileBleRows(const CString& strLine);
  std::vector<CString> m_textProfileLines;
  // Steps of the text profile save and change: the page reads (FALSE when the device did not
  // answer or the session ended), the lines of a page, the value item of a generic parameter (FALSE:
  // no item), the lines of the record pages and zones, and the values applied to a generic tab and
  // to a zone.
  BOOL ReadTextProfilePages();
  BOOL ReadProfileZonePoints();
  CString TextProfilePageLines(int nTab);
  // The lines of a page by its page type, without the assignment bits every assignment tab adds.
  CString TextProfileOwnLines(int nTab, CPtrList* pList);
  BOOL TextProfileValue(const PARAM_INFO& p, CString& value);
  CString GeofenceProfileLines(const CString& strHdr);
  CString BleProfileLines(const CString& strHdr);
  // Why the profile being saved cannot be written (a record value its field cannot hold, naming the
  // parameter); empty while every value has its form.
  CString m_strProfileRefusal;
  CString ZonePointLines(const CString& strHdr, int nZone);
  CString ZoneProfileLine(const CString& strHdr, int nZone);
  void ApplyProfileToGenericTab(const std::vector<CString>& lines, int nTab);
  // Opened from a file: the list entries of the profile's lines of tab nTab's header replace the
  // ones that page keeps.
  void ApplyProfileListEntries(const std::vector<CString>& lines, int nTab);
  // The entries tab nTab keeps in a file session (nCount of them: 300 of a list page, 500 of a
  // Gap/Group page); null outside one, where the device's entries are saved.
  const std::vector<CString>* KeptEntries(int nTab, int nCount) const;
  // The page that owns the device's one list of entries (codes 18, 38, 39): the definition's first
  // list page of type 21, the one a text profile save reads the list for; -1 without one.
  int ListOwnerTab() const;
  // Opened from a file: the list entries another list page keeps in the same places as the owner's
  // (a profile of an older save) are the owner's alone.
  void KeepListEntriesOnce();
  void ApplyProfileZoneLine(const CString& strLine);
  // (brelvanodlg_profile_xml.cpp) XML profiles of the $-command set.
  LRESULT OnSaveXmlProfile(WPARAM wParam, LPARAM lParam);
  LRESULT OnChangeXmlProfile(WPARAM wParam, LPARAM lParam);
  // FALSE after "Invalid Profile!" or "Wrong Profile" (the change then sends nothing).
  BOOL ParseXmlProfile(class XmlIterator it, int nDepth);
  // Why a generic group's element (value, after the line strLine of its group so far) cannot go
  // out whole, naming its parameter; empty when it can (value then as the device takes it).
  CString RefusedProfileElement(const CString& strLine, CString& value) const;
  // TRUE for the pending text a geofence, zone or access-point group leaves after its records (its
  // header alone).
  BOOL IsRecordGroupRest(const CString& strPending) const;
  // The polygon packets of a profile's zone list, without the "PLG" header word: the zone packet
  // ("1;total;nIndex;" and the zone's settings and non-empty extras), a point packet (its number,
  // total, the zone, then ";lng;lat" for each of the five slots) and the end packet (a;a;b;c).
  static CString FormatPolygonZone(const POLYGON_INFO& zone, int total);
  static CString FormatPolygonGroup(const POLYGON_POINT_BLOCK& block, int nPacket, int total);
  static CString FormatIntTriple(int a, int b, int c);
  CString m_strPendingProfileLine;
  int m_nPolygonReadZone = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

  void OnSysCommand(UINT nID, LPARAM lParam);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnClose();
  LRESULT OnNcHitTest(CPoint point);
  void OnNcLButtonDown(UINT nHitTest, CPoint point);
  void OnContextMenu(CWnd* pWnd, CPoint point);
  LRESULT OnKickIdle(WPARAM wParam, LPARAM lParam);
  void OnLogCopy();
  void OnLogClear();
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnXButtonDblClk(UINT nFlags, UINT nButton, CPoint point);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnBnClickedConsole();
  BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData);
  void OnTimer(UINT_PTR nIDEvent);

  DECLARE_MESSAGE_MAP()

 private:
  // The page area below the tab row, in screen coordinates (the pages are owned popups).
  CRect PageRect();
  // Closes a page's window (when it has one), deletes the page and nulls the pointer.
  template <class Page>
  void DeletePage(Page*& pPage) {
    if (pPage == nullptr) return;
    Page* pGone = pPage;
    if (pGone->GetSafeHwnd() != nullptr) pGone->SendMessage(WM_CLOSE);
    if (pPage == pGone) pPage = nullptr;
    // A handler of the page may be waiting under this call: the object outlives it.
    platform::DeleteWindowLater(pGone);
  }
};
