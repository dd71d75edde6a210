// The fuzz targets' shared environment and the reset of the shared main window.
#include "support/fuzz_support.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "gui/dlg/brelvanodlg.h"
#include "gui/dlg/definitionmodel.h"
#include "object/rs232/serialstatus.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "platform/portenum.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "platform/qt_app.h"
#include "reference/default/appregsettings.h"
#include "resources/programresources.h"

namespace fuzzsupport {

// Prints the place and the broken condition, then aborts so the fuzzer records a crash; the flush
// comes first because abort() does not flush stdio buffers.
void Fail(const char* file, int line, const char* condition) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
  std::fflush(stderr);
  abort();
}

// Reads a one-byte length, then clamps it to maxLength and to the bytes left. For example, a
// length byte of 200 with maxLength 255 and 50 bytes remaining returns 50 bytes and leaves the
// reader at its end.
std::string InputReader::Bytes(size_t maxLength) {
  size_t length = Byte();
  if (length > maxLength) length = maxLength;
  if (length > Remaining()) length = Remaining();
  std::string out(reinterpret_cast<const char*>(m_data + m_pos), length);
  m_pos += length;
  return out;
}

// Takes every byte from the current position to the end and moves the position to the end, so any
// later read finds nothing remaining.
std::string InputReader::Rest() {
  std::string out(reinterpret_cast<const char*>(m_data + m_pos), m_size - m_pos);
  m_pos = m_size;
  return out;
}

namespace {

// Holds the scratch folder path with a trailing slash. It stays empty until EnsureEnvironment has
// run, and that emptiness is the guard that makes setup happen once per process.
std::string g_scratch;

// Removes the folder with all its contents, then recreates it empty; errors go into ec, so a
// folder that does not exist yet is not a failure.
void EmptyFolder(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  std::filesystem::create_directories(path, ec);
}

}  // namespace

// Runs once per process: every later path and setting depends on the scratch folder made here. The
// current folder and the registry file are moved into it, so inputs never touch real files.
void EnsureEnvironment() {
  if (!g_scratch.empty()) return;
  testsupport::EnsureApp();
  platform::SetGuiThread();
  // Timers fire only when an input's own steps move the time; log stamps stay the same.
  static platform::ManualClock clock;
  platform::SetClock(&clock);
  std::string tmpl = (std::filesystem::temp_directory_path() / "brelvano-fuzz-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, hence the writable &tmpl[0]; without a scratch folder
  // nothing else can run, so failure aborts.
  if (mkdtemp(&tmpl[0]) == nullptr) Fail(__FILE__, __LINE__, "mkdtemp");
  g_scratch = tmpl + "/";
  platform::SetCurrentFolder(CString::FromUtf8(tmpl));
  platform::SetRegistryPath(CString::FromUtf8(g_scratch + "registry.txt"));
  // The device lister returns an empty list, so no real serial port is ever found.
  platform::SetTtyDeviceLister([] { return std::vector<platform::TtyDeviceFacts>{}; });
  brelvano::RegisterProgramResources();
  platform::ModalService& modal = platform::ModalService::Instance();
  // Every modal request is answered "cancel" at once: a message box or a file choice is a fair
  // outcome of a bad input, never a finding.
  modal.InstallScript();
  // Modal requests outside the script are ignored rather than reported.
  modal.SetUnexpectedHandler([](const platform::ModalRecord&) {});
}

CString ScratchFolder() {
  EnsureEnvironment();
  return CString::FromUtf8(g_scratch);
}

// The name is relative to the scratch folder and may include subfolders (as in "Document/..."),
// whose parents are made first; an existing file is truncated and the bytes are written unchanged.
// Returns the full path.
CString WriteScratchFile(const char* name, const std::string& bytes) {
  EnsureEnvironment();
  const std::string path = g_scratch + name;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return CString::FromUtf8(path);
}

namespace {

// Holds the one main window, along with the geofence and BLE counts as they stood before it was
// made, so each reset can restore them.
struct SharedWindow {
  CBrelvanoDlg* dlg = nullptr;
  int geofenceCount = 0;
  int bleCount = 0;
};

SharedWindow g_window;
// Counts the resets of the shared window: a window prepared once stays as prepared only while the
// count holds (the replay runs every target in one process).
unsigned g_resets = 0;

// Makes the window on first use only, so the exit handler below is registered once.
SharedWindow& Shared() {
  SharedWindow& shared = g_window;
  if (shared.dlg != nullptr) return shared;
  EnsureEnvironment();
  CAppRegSettings settings;
  settings.SetRegistryKey(kAppRegistryKeyName);
  settings.WriteProfileInt(nullptr, kRegValueLanguage, 9);
  shared.geofenceCount = g_nGeofenceCount;
  shared.bleCount = g_nBleCount;
  shared.dlg = new CBrelvanoDlg();
  if (!shared.dlg->Create(IDD_BRELVANO_DIALOG)) Fail(__FILE__, __LINE__, "main window not created");
  // A process that ends without ReleaseMainWindow (the fuzzer's own end) ends at once: the threads
  // the window started must not meet the destructors of their owners.
  std::atexit([] {
    // Once ReleaseMainWindow has run, the process ends normally.
    if (g_window.dlg == nullptr) return;
    std::fflush(nullptr);
    // _Exit skips static destructors and the remaining atexit handlers; it also does not flush,
    // which is why the flush comes just before it.
    std::_Exit(0);
  });
  // Points the module folder at scratch "program/", which every FreshMainWindow call empties.
  shared.dlg->m_strModuleDir = CString::FromUtf8(g_scratch + "program/");
  return shared;
}

}  // namespace

// Returns the same window every time, reset for a new input. g_resets goes up before anything else
// so NumberedMainWindow notices the reset. Pending events are pumped next so queued work from the
// last input runs before its state is cleared. After that the globals are restored, the child
// pages and tabs are rebuilt, the session and strings are cleared, and the program and Document
// folders are emptied.
CBrelvanoDlg* FreshMainWindow() {
  SharedWindow& shared = Shared();
  CBrelvanoDlg* dlg = shared.dlg;
  ++g_resets;
  SettleMainWindow();
  g_nGeofenceCount = shared.geofenceCount;
  g_nBleCount = shared.bleCount;
  dlg->CreateChildPages(FALSE);
  dlg->m_bOpenedFromFile = FALSE;
  dlg->ResetDefinitionTabs();
  dlg->FreeReportParamLists();
  dlg->ResetSession();
  dlg->m_strPendingCommand.Empty();
  dlg->m_strLastCommand.Empty();
  dlg->m_bTranslateNames = FALSE;
  dlg->m_strDefinitionPath.Empty();
  dlg->m_strAssignCsvPath.Empty();
  dlg->m_strMergedXml.Empty();
  EmptyFolder(g_scratch + "program");
  EmptyFolder(g_scratch + "Document");
  platform::ModalService::Instance().ClearRecords();
  return dlg;
}

// Does nothing if no window was made. Pending events run before the delete, and the null pointer
// afterwards lets the exit handler return normally.
void ReleaseMainWindow() {
  if (g_window.dlg == nullptr) return;
  SettleMainWindow();
  delete g_window.dlg;
  g_window.dlg = nullptr;
}

void SettleMainWindow() { platform::PumpPendingEvents(); }

// Cuts the bytes at each 0x01 and delivers each non-empty piece as one data notification. For
// example, "ab\x01\x01c" delivers "ab" and then "c". An empty string, or a trailing 0x01, delivers
// nothing more, because the loop stops once start passes the size. pData points into the local
// piece and is valid only during the call.
void DeliverReceived(CBrelvanoDlg* dlg, const std::string& bytes) {
  for (size_t start = 0; start <= bytes.size();) {
    size_t end = bytes.find('\x01', start);
    if (end == std::string::npos) end = bytes.size();
    if (end > start) {
      std::string piece = bytes.substr(start, end - start);
      SerialStatus status;
      status.nCode = SERIAL_ST_DATA;
      status.nCount = static_cast<int>(piece.size());
      status.pData = &piece[0];
      dlg->OnSerialNotify(0, reinterpret_cast<LPARAM>(&status));
    }
    start = end + 1;
  }
}

}  // namespace fuzzsupport

namespace fuzzsupport {
namespace {

// Reads every field of each option so a sanitizer faults on a short or freed array; the sum is
// returned to keep those reads from being dropped.
int TouchOptions(const PARAM_OPTION* options, int count) {
  FUZZ_CHECK(count >= 0);
  FUZZ_CHECK(count == 0 || options != nullptr);
  int sum = 0;
  for (int i = 0; i < count; ++i) sum += options[i].nType + options[i].nValue + options[i].strText.GetLength();
  return sum;
}

// The count must lie in 0..limit even when the array is null, and every stored entry must be
// non-null. Each entry's options are touched, and so are those of each of its subgroups.
int CheckLists(CPtrList* lists, int count, int limit) {
  FUZZ_CHECK(count >= 0 && count <= limit);
  if (lists == nullptr) return 0;
  int sum = 0;
  for (int i = 0; i < count; ++i) {
    for (POSITION pos = lists[i].GetHeadPosition(); pos != nullptr;) {
      const PARAM_INFO* p = static_cast<const PARAM_INFO*>(lists[i].GetNext(pos));
      FUZZ_CHECK(p != nullptr);
      sum += TouchOptions(p->pOptions, p->nOptions);
      for (const SUBGROUP_PARAM& g : p->subGroups) sum += TouchOptions(g.pOptions, g.nOptions);
    }
  }
  return sum;
}

}  // namespace

void CheckDefinitionModel(CBrelvanoDlg* dlg) {
  // volatile keeps the sum, and so every read that feeds it, from being optimised away.
  volatile int sum = 0;
  sum += CheckLists(dlg->m_pParamLists, dlg->m_nTabCount, kMaxTabs);
  sum += CheckLists(dlg->m_pReportParamLists, dlg->m_nReportTabCount, kMaxReportTabs);
  // The parse tab may equal the maximum, one past the last tab index.
  FUZZ_CHECK(dlg->m_nParseTab >= 0 && dlg->m_nParseTab <= kMaxTabs);
  FUZZ_CHECK(dlg->m_nReportParseTab >= 0 && dlg->m_nReportParseTab <= kMaxReportTabs);
  (void)sum;
}

}  // namespace fuzzsupport

namespace fuzzsupport {
namespace {

// Tabs of every page kind, with codes for every route of the numbered read replies.
constexpr char kDefinition[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<BRELVANO S="VR600" I="UNIT1" P="0000" V="1.2" D=";" R="RR" cmd="$%s;%s" res="$PVR;%s" lat="37.5" lng="127.25" dmax="250">
  <grp id="1" tab_id="5" map_id="M1" title="General" hdr="GEN" type="assign">
    <item fid="Mode" type="combo" ID="0" num="3" base="5" curr="Day">
      <ele>Off</ele>
      <ele>On</ele>
      <ele>Auto</ele>
    </item>
    <item fid="Name" type="edit" ID="1" max="16"/>
    <item fid="Password" type="passwd" ID="2"/>
    <item fid="Server" type="ip" ID="3"/>
    <item fid="Flag" type="check box" ID="4"/>
    <item fid="Alert" type="alert_id" ID="5"/>
    <item fid="Small" type="sAssign" ID="6"/>
    <item fid="Medium" type="mAssign" ID="7"/>
    <item fid="Large" type="lAssign" ID="8"/>
    <item fid="Reports" type="edit+button" ID="9"/>
    <item fid="Number" type="edit_number" ID="10"/>
    <item fid="Hex" type="edit_hex" ID="11"/>
  </grp>
  <grp id="1" tab_id="6" title="Maps" hdr="RMAP">
    <item fid="Map1" type="edit" ID="1"/>
    <item fid="Map2" type="edit" ID="2"/>
  </grp>
  <grp id="1" tab_id="18" title="Lists" hdr="LST">
    <item fid="Entry" type="edit" ID="0"/>
  </grp>
  <grp id="1" tab_id="45" title="Records" hdr="REC">
    <item fid="Record" type="edit" ID="0"/>
  </grp>
  <grp id="6" tab_id="50" title="Zones" hdr="GEO" unit="1" min="2" max="20" req="1" ord="AB">
    <item fid="Latitude" type="edit"/>
    <item fid="Radius" type="edit"/>
  </grp>
  <grp id="40" tab_id="41" title="Beacons" hdr="BLE" min="1" max="30">
    <item fid="Mac" type="edit"/>
  </grp>
  <grp id="19" tab_id="53" title="Polygons" hdr="XYZ" unit="3" min="1" max="10" ptmax="50" tptmax="500">
    <subgrp id="0" hdr="PLS" title="Service">
      <item id="0" fid="Service" type="combo" num="2" curr="Disable">
        <ele>Disable</ele>
        <ele>Enable</ele>
      </item>
      <item id="1" fid="Value" type="edit" curr="7"/>
    </subgrp>
  </grp>
  <grp id="26" title="Presets" hdr="APS">
    <item fid="Preset" type="edit"/>
  </grp>
  <grp id="7" title="Command" hdr="CMD">
    <item fid="Reset" type="combo" num="0"/>
  </grp>
</BRELVANO>
)";


}  // namespace

// Reloads the definition only if the window has never been loaded or has been reset since the last
// load, which happens when another target called FreshMainWindow. Otherwise the loaded definition
// is reused, with only events settled and modal records cleared; loaded tells the caller which
// case applied.
CBrelvanoDlg* NumberedMainWindow(bool& loaded) {
  static unsigned loadedAt = 0;
  static bool once = false;
  loaded = !once || loadedAt != g_resets;
  if (loaded) {
    CBrelvanoDlg* dlg = FreshMainWindow();
    LoadNumberedDefinition(dlg, true);
    loadedAt = g_resets;
    once = true;
    return dlg;
  }
  SettleMainWindow();
  platform::ModalService::Instance().ClearRecords();
  return g_window.dlg;
}

void LoadNumberedDefinition(CBrelvanoDlg* dlg, bool withGeofencePage) {
  static const std::string withPage(kDefinition);
  // Built once: the definition without the group whose id is 6.
  static const std::string withoutPage = [] {
    std::string text(kDefinition);
    const size_t from = text.find("  <grp id=\"6\"");
    // Adding 7, the length of "</grp>\n", makes the cut end just after that group's closing line.
    const size_t to = text.find("</grp>\n", from) + 7;
    return text.erase(from, to - from);
  }();
  dlg->LoadXmlDefinition(WriteScratchFile("definition.xml", withGeofencePage ? withPage : withoutPage), FALSE);
  // A definition that loads no tab breaks the invariant.
  FUZZ_CHECK(dlg->m_nTabCount > 0);
}

}  // namespace fuzzsupport
