// XML profiles of the $-command set. Saving reads from the device the lists the pages do not hold
// (polygon zones with their points, circular geofences, access points, driver identifiers), each
// read with a time limit (a definition opened from a file holds its own zones, geofences, access
// points and driver identifiers and reads none of them), then writes the file (UTF-16LE with its byte-order
// mark, CR LF lines, tab indentation, markup characters escaped): one group per generic page with
// the page's values, then the polygon, geofence and access-point groups. Changing reads the file
// back into command lines and hands them to the profile transfer.
#include <algorithm>
#include <limits>
#include <vector>

#include "gui/dlg/brelvanodlg.h"
#include "gui/dlg/brelvanodlg_helpers.h"
#include "gui/dlg/commandfields.h"
#include "gui/dlg/geofencedlg.h"
#include "gui/dlg/messagewords.h"
#include "gui/dlg/polygonrecords.h"
#include "gui/dlg/profileload.h"
#include "gui/dlg/profilexmltext.h"
#include "gui/dlg/settingdlg.h"
#include "gui/dlg/valuecheck.h"
#include "gui/dlg/valuecodec.h"
#include "gui/dlg/xmltree.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "platform/pumpwait.h"
#include "platform/trace.h"

using brelvano::HasWindow;
using brelvano::Int;

namespace {
// Texts of the language library.
constexpr UINT kXmlProfileTextInvalidProfile = 1005;
constexpr UINT kTextWrongProfile = 1019;
constexpr UINT kXmlProfileTextProfileSaved = 1022;

// A read of the save that the device does not answer within this time ends the save.
constexpr DWORD kProfileReadMs = 10000;
constexpr UINT kApReadMs = 1500;
// The geofence total while the save's list read is out (no total a device sends).
constexpr int kGeofenceListOut = std::numeric_limits<int>::min();
// The entries a list page keeps in a session of a definition opened from a file.
constexpr int kXmlProfileListEntries = 300;
constexpr double kXmlProfileAtPrefixFirmware = 100.0;
constexpr const wchar_t kXmlProfileDefaultDevicePassword[] = L"7391";

CString Line(int nTabs, const CString& text) {
  CString out;
  for (int i = 0; i < nTabs; ++i) out += L"\t";
  return out + text + L"\r\n";
}

CString Element(int nTabs, const CString& text) { return Line(nTabs, L"<ele>" + EscapeProfileXml(text) + L"</ele>"); }

CString Attribute(const wchar_t* name, const CString& value) { return CString(L" ") + name + L"=\"" + EscapeProfileXml(value) + L"\""; }

// An attribute's value with the standard entities decoded; null when there is none.
bool ProfileAttribute(const XmlIterator& it, const wchar_t* name, CString& value) {
  const CString* v = it.GetAttribute(name);
  if (v == nullptr) return false;
  value = DecodeProfileXmlEntities(*v);
  return true;
}

// Waits for an event of a profile read, at most ms; 0 answered, 1 no answer in time, 2 the session
// ended, the device started again (its definition is read anew) or the window went meanwhile.
int WaitProfileEvent(CBrelvanoDlg* d, HANDLE hEvent, DWORD ms) {
  if (hEvent == nullptr) return 1;
  const unsigned generation = d->m_nSessionGeneration;
  const unsigned model = d->m_nModelGeneration;
  const uint64_t deadline = platform::GetClock().NowMs() + ms;
  while (platform::GetClock().NowMs() < deadline) {
    const DWORD result = platform::WaitPumping(hEvent, 1);
    if (generation != d->m_nSessionGeneration || model != d->m_nModelGeneration || d->GetSafeHwnd() == nullptr)
      return 2;
    if (result == WAIT_OBJECT_0) return 0;
    if (result == WAIT_FAILED) return 1;
  }
  return 1;
}
}  // namespace

// ---- Save: the reads ----

// Sends a polygon request framed for the command tab, at once.
static void SendPolygonRequest(CBrelvanoDlg* d, const CString& text) {
  d->m_strLastCommand = d->BuildTabCommand(text, d->m_session.CommandTab());
  if (d->m_dFirmwareVersion >= kXmlProfileAtPrefixFirmware || d->m_bNewFirmware) d->m_strLastCommand = L"AT^" + d->m_strLastCommand;
  d->TransmitCommand(d->m_strLastCommand);
}

// The zones with their points. FALSE when a read was not answered in time; nZonesRead counts the
// zones whose points were read.
static int ReadXmlProfilePolygons(CBrelvanoDlg* d, int& nZonesRead) {
  d->m_nPolygonFirst = d->m_nPolygonMin;
  // The zone settings replies are stored from the first zone on.
  d->m_nPolygonReadIndex = d->m_nPolygonMin;
  d->m_session.SetProfileReading(true);
  d->ResetPolygonTable();
  if (d->m_bPolygonServiceSeen) {
    d->m_bPolygonServiceEnable = FALSE;
    d->m_nPolygonServiceValue = 0;
    if (d->m_nPolygonFirst != 0) {
      ResetEvent(d->m_hPolygonReadEvent);
      SendPolygonRequest(d, L"PLC;GetPolygonServiceInfo");
      if (const int r = WaitProfileEvent(d, d->m_hPolygonReadEvent, kProfileReadMs)) return r;
    }
  }
  if (d->m_nPolygonFirst != 0 && !d->m_bUpProtocol) {
    ResetEvent(d->m_hPolygonReadEvent);
    SendPolygonRequest(d, L"PLC;GetPolygonGroupInfo;" + Int(d->m_nPolygonFirst));
    if (const int r = WaitProfileEvent(d, d->m_hPolygonReadEvent, kProfileReadMs)) return r;
  }
  for (int i = 0; d->m_pPolygonTable != nullptr && i < d->m_nPolygonMax; ++i) {
    const POLYGON_INFO& zone = d->m_pPolygonTable[i];
    // A zone the point tables do not hold is not read.
    if (zone.nPointCount <= 0 || zone.nIndex < 1 || zone.nIndex > d->m_nPolygonMax) continue;
    d->m_nPolygonReadZone = zone.nIndex;
    ResetEvent(d->m_hPolygonReadEvent);
    SendPolygonRequest(d, L"PLC;GetPolygonGroupPos;" + Int(zone.nIndex));
    if (HasWindow(d->m_pSettingDlg)) {
      CSettingDialog* page = d->m_pSettingDlg;
      page->m_nPointBlocksRead = 0;
      page->m_nPointBlockCount = brelvano::PolygonBlockCount(zone.nPointCount);
      delete[] page->m_pPointBlocks;
      page->m_pPointBlocks = new POLYGON_POINT_BLOCK[static_cast<size_t>(page->m_nPointBlockCount)];
    }
    if (const int r = WaitProfileEvent(d, d->m_hPolygonReadEvent, kProfileReadMs)) return r;
    ++nZonesRead;
  }
  return 0;
}

static int ReadXmlProfileGeofences(CBrelvanoDlg* d) {
  for (GEOFENCE_INFO& rec : d->m_geofenceTable) {
    rec.nId = 0;
    rec.bUsed = 0;
    rec.strLatitude.Empty();
    rec.strLongitude.Empty();
    rec.strRadius.Empty();
    rec.strExtra.Empty();
  }
  if (g_bFileMode) {
    // A definition opened from a file edits its geofences on the page only and asks the device on
    // the port nothing: the table takes what the page shows, so that the profile holds them.
    if (HasWindow(d->m_pGeofenceDlg) && d->m_pGeofenceDlg->m_pRecords != nullptr) {
      for (int i = 0; i < kGeofenceSlots; ++i) d->StoreGeofenceRecord(d->m_pGeofenceDlg->m_pRecords[i]);
    }
    return 0;
  }
  // The list's own end (its total, or no data) sets the total; until then the read is unanswered.
  d->m_nGeofenceTotal = kGeofenceListOut;
  d->m_strLastCommand = d->m_bAtPrefix ? L"AT^$PVRRGEO\r" : L"$PVRRGEO\r";
  ResetEvent(d->m_hGeofenceReadEvent);
  d->TransmitCommand(d->m_strLastCommand);
  // The event is also set to end other waits (a tab picked meanwhile ends a tab activation's): the
  // save goes on waiting for the list, within its one limit.
  const uint64_t deadline = platform::GetClock().NowMs() + kProfileReadMs;
  for (;;) {
    const uint64_t now = platform::GetClock().NowMs();
    const int result = WaitProfileEvent(d, d->m_hGeofenceReadEvent, now < deadline ? static_cast<DWORD>(deadline - now) : 0);
    // The read given up: a list line that comes later answers nothing, and the same read typed
    // later is the typed command's.
    if (result == 1 && d->m_strLastCommand.Find(L"$PVRRGEO") >= 0) d->ClearPendingCommand();
    if (result != 0 || d->m_nGeofenceTotal != kGeofenceListOut) return result;
    ResetEvent(d->m_hGeofenceReadEvent);
  }
}

static int ReadXmlProfileAccessPoints(CBrelvanoDlg* d) {
  if (HasWindow(d->m_pSettingDlg)) {
    // The entry the page shows was one of those let go: a choice left alone no longer stands for it.
    d->m_pSettingDlg->m_arrPresets.RemoveAll();
    d->m_pSettingDlg->m_nShownPreset = 0;
  }
  // The total announced by an earlier read describes the lines just emptied, not this device.
  d->m_nApTotal = 0;
  d->SetTimer(TIMER_AP_READ, kApReadMs);
  d->m_strLastCommand = L"AT^$PVRRAP\r";
  ResetEvent(d->m_hApListReadEvent);
  d->TransmitCommand(d->m_strLastCommand);
  // The list's own timer ends the read when the device has no access points to announce.
  const int r = WaitProfileEvent(d, d->m_hApListReadEvent, kProfileReadMs);
  if (d->GetSafeHwnd() != nullptr) d->KillTimer(TIMER_AP_READ);
  return r;
}

static int ReadXmlProfileDriverIds(CBrelvanoDlg* d) {
  for (CString& entry : d->m_arrDriverIds) entry.Empty();
  d->m_nDriverIdCount = 0;
  if (TextToInt(d->m_deviceInfo.strVersion) > 278 || d->m_bNewFirmware) {
    d->m_strLastCommand = L"$PVRGDID\r";
  } else {
    d->m_strLastCommand.Format(L"AT^%sHGD;;02;ALL\r", d->m_defHeader.strS);
    // The ;Res parser takes the older list's lines as the answer to the pending "HGD" command.
    d->m_strCmdHeader = L"HGD";
    d->m_strCmdBody.Empty();
    d->m_session.Composed(d->m_nModelGeneration);
  }
  ResetEvent(d->m_hDriverIdReadEvent);
  d->TransmitCommand(d->m_strLastCommand);
  d->m_session.SetProfileReading(true);
  // The list replies store their entries only while this is set.
  d->m_session.SetSavingXmlProfile(true);
  const int r = WaitProfileEvent(d, d->m_hDriverIdReadEvent, kProfileReadMs);
  d->m_session.SetSavingXmlProfile(false);
  // The read is over, answered or given up: the same read typed later is the typed command's.
  if (d->m_strLastCommand.Find(L"$PVRGDID") >= 0) d->ClearPendingCommand();
  return r;
}

// ---- Save: the elements ----

namespace {
constexpr brelvano::MessageWord kNoProfileSaved = brelvano::kMsgNoProfileSaved;
// The definition's field delimiter (';' when it names none).
wchar_t XmlDelimiter(const CBrelvanoDlg* d) { return d->m_defHeader.strD.IsEmpty() ? L';' : d->m_defHeader.strD[0]; }
// The checks of a value by its parameter's kind, which the change asks of what it sends and the
// save of a definition opened from a file of what it writes (defined with the change), and the
// parameter at position of a list page's entries. deviceHeld: as RefuseParamValue's (false for a
// file session's save).
CString RefusedProfileField(const CBrelvanoDlg* d, const PARAM_INFO& p, wchar_t delimiter, CString& value,
                            brelvano::Outcome outcome = brelvano::kNothingSent, bool deviceHeld = true);
CString RefusedProfileEntry(const CBrelvanoDlg* d, const CString& hdr, const CString& entry, wchar_t delimiter,
                            brelvano::Outcome outcome = brelvano::kNothingSent);
const PARAM_INFO* ProfileEntryParam(const CBrelvanoDlg* d, const CString& hdr, int position);
// Why a value of the parameter named name cannot be saved as the device holds it: a character the device's
// character set does not carry stands for a byte the read could not take, and would reach the device
// as '?'; the letters of a password, or of a list entry (hidden), are not shown. Every other value is
// saved as the device gave it, whatever its parameter's kind would take: a Change checks what it sends.
CString UncarriedSavedValue(const CBrelvanoDlg* d, const CString& name, bool hidden, const CString& value) {
  CString lost;
  if (brelvano::DeviceCanCarry(value, &lost)) return CString();
  return brelvano::UncarriedTextMessage(d->Translate(name), hidden ? CString() : lost, kNoProfileSaved);
}
}  // namespace

// The elements of a generic page (no driver-identifier list); refusal takes the message for the
// first value that cannot be written whole.
static CString GenericPageElements(CBrelvanoDlg* d, int nTab, CString& refusal) {
  CPtrList& list = d->m_pParamLists[nTab];
  const int count = static_cast<int>(list.GetCount());
  CString out;
  int position = 0;
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr; ++position) {
    const auto* p = static_cast<const PARAM_INFO*>(list.GetNext(pos));
    if (p == nullptr) continue;
    CString value;
    switch (p->nCtrlType) {
      case CTRL_COMBO: {
        // The $-command set keeps a choice as its option's label.
        const int chosen = brelvano::DecodeComboChoice(*p, p->strValue, brelvano::ComboForm::kLabel);
        // A value of no option (or an empty one) is saved as the device gave it.
        if (chosen < 0) {
          if (!g_bFileMode) value = p->strValue;
          break;
        }
        // The field the page's SEND sends for the same choice (letter forms by the definition's own
        // name, in every interface language).
        value = brelvano::ComboField(*p, chosen, d->m_defHeader.strS, brelvano::LetterFormNamesOf(d->m_language));
        break;
      }
      case CTRL_EDIT:
      case CTRL_PASSWD:
      case CTRL_IP:
      case CTRL_EDIT_NUMBER:
        value = p->strValue;
        break;
      case CTRL_ANY:
        if (p->bReserve) value = L"0";
        break;
      default:
        // Every parameter that carries a field of the page's command has its element, so that the
        // profile's line holds the fields the page's SEND composes, in their places.
        if (!brelvano::CarriesCommandField(p->nCtrlType)) continue;
        value = p->strValue;
        break;
    }
    // A definition opened from a file holds what the user typed: checked as a Change would.
    CString checked = value;
    if (refusal.IsEmpty() && g_bFileMode)
      refusal = RefusedProfileField(d, *p, XmlDelimiter(d), checked, kNoProfileSaved, false);
    if (refusal.IsEmpty()) refusal = UncarriedSavedValue(d, p->strName, p->nCtrlType == CTRL_PASSWD, value);
    // A DUVO device takes its default password where the last parameter gave none.
    if (value.IsEmpty() && position == count - 1 && d->m_deviceInfo.strBuyer == L"DUVO") value = kXmlProfileDefaultDevicePassword;
    out += Element(3, value);
  }
  return out;
}

// The elements of a driver-identifier page: the removal of the device's list, then the entries read,
// up to the first empty one. Only the first such page carries them; a second would add every entry
// to the device twice.
static CString DriverIdElements(CBrelvanoDlg* d, BOOL& bWritten) {
  if (bWritten) return CString();
  bWritten = TRUE;
  CString out = Element(3, L"RemoveAllDriverID");
  if (g_bFileMode) {
    // A definition opened from a file holds the entries its list page keeps, never the device's.
    if (const std::vector<CString>* kept = d->KeptEntries(d->ListOwnerTab(), kXmlProfileListEntries))
      for (const CString& entry : *kept)
        if (!entry.IsEmpty()) out += Element(3, entry);
    return out;
  }
  for (const CString& entry : d->m_arrDriverIds) {
    if (entry.IsEmpty()) break;
    out += Element(3, entry);
  }
  return out;
}

// The text of one geofence element.
static CString GeofenceElementText(CBrelvanoDlg* d, const GEOFENCE_INFO& rec) {
  CString text;
  if (d->m_dFirmwareVersion < kXmlProfileAtPrefixFirmware && !d->m_bNewFirmware) {
    const CString& order = d->m_geoGroup.strOrd;
    for (int i = 0; i < order.GetLength(); ++i) {
      if (i > 0) text += L";";
      switch (order[i]) {
        case L'D': text += Int(rec.nId); break;
        case L'A': text += Int(rec.bUsed); break;
        case L'T': text += rec.strLatitude; break;
        case L'G': text += rec.strLongitude; break;
        case L'R': text += rec.strRadius; break;
        case L'I': text += Int(rec.bIn); break;
        case L'O': text += Int(rec.bOut); break;
        default: break;  // a letter without a field of its own gives an empty field
      }
    }
  } else {
    text = Int(rec.nId) + L";" + Int(rec.bUsed) + L";" + rec.strLatitude + L";" + rec.strLongitude + L";" + rec.strRadius +
           L";" + Int(rec.bIn) + L";" + Int(rec.bOut) + rec.strExtra;
  }
  if (d->m_deviceInfo.strBuyer == L"DUVO") text += CString(L";") + kXmlProfileDefaultDevicePassword;
  return text;
}

CString CBrelvanoDlg::FormatPolygonZone(const POLYGON_INFO& zone, int total) {
  CString s = L"1;" + Int(total) + L";" + Int(zone.nIndex) + L";" + Int(zone.nRole1) + L";" + zone.strRole2 + L";" +
              zone.strRole3 + L";" + Int(zone.nRole4) + L";" + zone.strRole5 + L";" + zone.strRole6 + L";" + zone.strRole7 +
              L";" + Int(zone.nRole8) + L";" + zone.strRole9 + L";" + Int(zone.nRole10) + L";" + zone.strRole11;
  for (const CString& extra : zone.strExtra)
    if (!extra.IsEmpty()) s += L";" + extra;
  return s;
}

CString CBrelvanoDlg::FormatPolygonGroup(const POLYGON_POINT_BLOCK& block, int nPacket, int total) {
  CString s = Int(nPacket) + L";" + Int(total) + L";" + Int(block.nPolygonIndex);
  for (const auto& point : block.point) s += L";" + point.strLng + L";" + point.strLat;
  return s;
}

CString CBrelvanoDlg::FormatIntTriple(int a, int b, int c) {
  return Int(a) + L";" + Int(a) + L";" + Int(b) + L";" + Int(c);
}

// A zone's point blocks as the session holds them: those read from the device, or, with a
// definition opened from a file, the points its point lists keep for the zone (none when they keep
// none).
static std::vector<POLYGON_POINT_BLOCK> ZonePointBlocks(CBrelvanoDlg* d, const POLYGON_INFO& zone) {
  std::vector<POLYGON_POINT_BLOCK> blocks;
  if (g_bFileMode) {
    if (d->m_pPolygonPointLists == nullptr || zone.nIndex > kPointListZones) return blocks;
    const POLYGON_POINT_LIST& list = d->m_pPolygonPointLists[zone.nIndex - 1];
    const int points = std::min(list.nCount, kPointListPoints);
    const int count = brelvano::PolygonBlockCount(points);
    for (int k = 0; k < count; ++k) {
      POLYGON_POINT_BLOCK block;
      block.nPolygonIndex = zone.nIndex;
      block.nPacketNo = k + 2;
      block.nPacketTotal = count + 2;
      for (int p = 0; p < kPointsPerBlock && k * kPointsPerBlock + p < points; ++p) {
        block.point[p].strLng = list.strLng[k * kPointsPerBlock + p];
        block.point[p].strLat = list.strLat[k * kPointsPerBlock + p];
      }
      blocks.push_back(block);
    }
    return blocks;
  }
  const int count = brelvano::PolygonBlockCount(zone.nPointCount);
  for (int k = 0; k < count && d->m_pZonePointBlocks != nullptr; ++k)
    blocks.push_back(d->m_pZonePointBlocks[static_cast<size_t>(zone.nIndex - 1) * kPointBlocksPerZone + static_cast<size_t>(k)]);
  return blocks;
}

// The polygon group's zone list: per zone its zone packet, point packets and end packet. nZones
// counts the zones it holds.
static CString PolygonZoneElements(CBrelvanoDlg* d, int& nZones) {
  CString out;
  nZones = 0;
  for (int i = 0; d->m_pPolygonTable != nullptr && i < d->m_nPolygonMax; ++i) {
    const POLYGON_INFO& zone = d->m_pPolygonTable[i];
    if (zone.nPointCount <= 0 || zone.nIndex < 1 || zone.nIndex > d->m_nPolygonMax) continue;
    const std::vector<POLYGON_POINT_BLOCK> blocks = ZonePointBlocks(d, zone);
    // A zone whose points the session does not hold is not saved without them.
    if (g_bFileMode && blocks.empty()) continue;
    const int total = (g_bFileMode ? static_cast<int>(blocks.size()) : brelvano::PolygonBlockCount(zone.nPointCount)) + 2;
    out += Element(4, CBrelvanoDlg::FormatPolygonZone(zone, total));
    for (size_t k = 0; k < blocks.size(); ++k)
      out += Element(4, CBrelvanoDlg::FormatPolygonGroup(blocks[k], static_cast<int>(k) + 2, total));
    out += Element(4, CBrelvanoDlg::FormatIntTriple(total, zone.nIndex, zone.bActive));
    ++nZones;
  }
  return out;
}

// Answers 1 when the profile file was written, 0 when nothing was (the page keeps its profile row).
LRESULT CBrelvanoDlg::OnSaveXmlProfile(WPARAM wParam, LPARAM lParam) {
  (void)wParam;
  // A tab write frees the tab strip between its lines: a profile started then would mix its lines
  // and answers with the write's.
  if (RefuseSendDuringTabWrite()) return 0;
  const CString path = lParam != 0 ? CString(reinterpret_cast<const wchar_t*>(lParam)) : CString();
  BOOL bPolygon = FALSE, bGeofence = FALSE, bAccessPoint = FALSE, bDriverIds = FALSE;
  int apTab = -1;
  for (int t = 0; t < m_nTabCount && t < kMaxTabs; ++t) {
    switch (m_tabInfo[t].nType) {
      case TAB_TYPE_POLYGON: bPolygon = TRUE; break;
      case TAB_TYPE_GEOFENCE: bGeofence = TRUE; break;
      case TAB_TYPE_PRESET:
        bAccessPoint = TRUE;
        if (apTab < 0) apTab = t;
        break;
      case 21: bDriverIds = TRUE; break;
      default: break;
    }
  }
  int zonesRead = 0;
  int result = 0;
  const wchar_t* unanswered = nullptr;
  auto read = [&result, &unanswered](BOOL bPresent, const wchar_t* what, auto&& reader) {
    if (result != 0 || !bPresent) return;
    result = reader();
    if (result == 1) unanswered = what;
  };
  // A definition opened from a file holds its own zones, geofences, driver identifiers and access
  // points (those its pages and writes set), never the lists of the device on the port.
  read(bPolygon && !g_bFileMode, L"polygon zone", [&] { return ReadXmlProfilePolygons(this, zonesRead); });
  read(bGeofence, L"geofence", [&] { return ReadXmlProfileGeofences(this); });
  read(bAccessPoint && !g_bFileMode, L"access point", [&] { return ReadXmlProfileAccessPoints(this); });
  read(bDriverIds && !g_bFileMode, L"driver identifier", [&] { return ReadXmlProfileDriverIds(this); });
  if (result == 2) {
    // The session ended under the save (or the device started again): nothing is saved.
    if (GetSafeHwnd() != nullptr) LogSessionCut(brelvano::kProfileSaveCut);
    return 0;
  }
  m_session.SetProfileReading(false);
  if (unanswered != nullptr) {
    CString line;
    line.Format(L"Error: the device did not answer the %s read within %u s; no profile was saved", unanswered,
                static_cast<unsigned>(kProfileReadMs / 1000));
    AddLogLine(line, LogSeverity::Failure);
    return 0;
  }
  BOOL bDriverIdsWritten = FALSE;
  CString refusal;

  const DEVICE_INFO& info = m_deviceInfo;
  CString text = Line(0, L"<?xml version=\"1.0\"?>");
  text += Line(1, L"<profile" + Attribute(L"model", info.strModel) + Attribute(L"buyer", info.strBuyer) +
                      Attribute(L"protocol", info.strProtocol) + Attribute(L"ver", info.strVersion) + L">");
  for (int t = 0; t < m_nTabCount && t < kMaxTabs && m_pParamLists != nullptr; ++t) {
    if (IsSpecialTab(t)) continue;
    text += Line(2, L"<grp" + Attribute(L"hdr", m_tabInfo[t].strHdr) + L">");
    if (m_tabInfo[t].nType == 21) {
      text += DriverIdElements(this, bDriverIdsWritten);
    } else {
      text += GenericPageElements(this, t, refusal);
    }
    text += Line(2, L"</grp>");
  }
  int zonesHeld = 0;
  const CString zones = bPolygon ? PolygonZoneElements(this, zonesHeld) : CString();
  // With a device, the zones read; with a definition opened from a file, the session's own.
  if (g_bFileMode) zonesRead = zonesHeld;
  if (zonesRead > 0) {
    text += Line(2, L"<grp" + Attribute(L"hdr", L"PLG") + Attribute(L"num", Int(zonesRead)) + L">");
    text += Line(3, L"<sub_grp_d>") + zones + Line(3, L"</sub_grp_d>");
    if (m_bPolygonServiceSeen) {
      text += Line(3, L"<sub_grp_s>");
      text += Element(4, Int(m_bPolygonServiceEnable) + L";" + Int(m_nPolygonServiceValue));
      text += Line(3, L"</sub_grp_s>");
    }
    text += Line(2, L"</grp>");
  }
  CString geofences;
  int geofencesHeld = 0;
  for (const GEOFENCE_INFO& rec : m_geofenceTable) {
    if (!rec.bUsed || !(rec.bIn || rec.bOut)) continue;
    geofences += Element(3, GeofenceElementText(this, rec));
    ++geofencesHeld;
  }
  // With a device, the total its list announced; with a definition opened from a file, the
  // session's own geofences. A definition without a geofence page has none: the table and the total
  // are then an earlier session's.
  const int geofenceTotal = !bGeofence ? 0 : g_bFileMode ? geofencesHeld : m_nGeofenceTotal;
  if (geofenceTotal > 0) {
    text += Line(2, L"<grp" + Attribute(L"hdr", m_geoGroup.strHdr) + Attribute(L"num", Int(geofenceTotal)) + L">");
    text += geofences;
    text += Line(2, L"</grp>");
  }
  // The list as the device announced it: its total, and each preset line read without its CR; with
  // a definition opened from a file, the entries the page holds, as many as there are.
  std::vector<CString> presets;
  for (INT_PTR i = 0; HasWindow(m_pSettingDlg) && i < m_pSettingDlg->m_arrPresets.GetSize(); ++i) {
    const CString preset = m_pSettingDlg->m_arrPresets.GetAt(i);
    if (preset.IsEmpty()) continue;
    presets.push_back(preset.Left(preset.GetLength() - 1));
    // An entry is saved as the device listed it (one the user gave a definition opened from a file
    // is checked as a Change would), each of its fields for a character the device's set cannot
    // carry as the page's own parameter at its place (the page's title past them), letters hidden.
    const wchar_t delimiter = XmlDelimiter(this);
    if (refusal.IsEmpty() && apTab >= 0 && g_bFileMode)
      refusal = RefusedProfileEntry(this, m_tabInfo[apTab].strHdr, presets.back(), delimiter, kNoProfileSaved);
    for (int f = 1; refusal.IsEmpty() && apTab >= 0 && f <= GUI_Base::CountFields(presets.back(), delimiter); ++f) {
      const PARAM_INFO* p = ProfileEntryParam(this, m_tabInfo[apTab].strHdr, f - 1);
      refusal = UncarriedSavedValue(this, p != nullptr ? p->strName : m_tabInfo[apTab].strTitle, true,
                                    GUI_Base::GetField(presets.back(), f, delimiter));
    }
  }
  const int apTotal = g_bFileMode ? static_cast<int>(presets.size()) : m_nApTotal;
  if (apTab >= 0 && apTotal > 0) {
    text += Line(2, L"<grp" + Attribute(L"hdr", m_tabInfo[apTab].strHdr) + Attribute(L"num", Int(apTotal)) + L">");
    for (const CString& preset : presets) text += Element(3, preset);
    text += Line(2, L"</grp>");
  }
  text += Line(1, L"</profile>");
  if (!refusal.IsEmpty()) {
    // A profile that cannot say what the device holds is not written at all.
    AddLogLine(L"Error: " + refusal, LogSeverity::Failure);
    AfxMessageBox(refusal, MB_OK | MB_ICONERROR);
    return 0;
  }
  if (!platform::WriteWholeFile(path, "\xFF\xFE" + ToUtf16LeBytes(text))) {
    TRACE(L"Profile File Open Fail\n");
    AfxMessageBox(L"The profile file could not be written:\n" + path, MB_OK | MB_ICONERROR);
    return 0;
  }
  TRACE(L"Profile Saved !!\n");
  AddLogLine(m_language.LoadString(kXmlProfileTextProfileSaved), TRUE);
  return 1;
}

// ---- Change ----

BOOL CBrelvanoDlg::IsRecordGroupRest(const CString& strPending) const {
  // An access-point group's header alone sets no access point: the device would get a line of no
  // entry ("$TAPS;") after the entries, or for a group that holds none.
  return (!m_geoGroup.strHdr.IsEmpty() && strPending == m_geoGroup.strHdr) || strPending == L"PLS" || strPending == L"PLG" ||
         strPending == L"APS";
}

namespace {
// The parameter whose value a generic page's profile element holds (element counted from 0, in
// the order the save writes them); null when the header names no such page or element.
const PARAM_INFO* ProfileElementParam(const CBrelvanoDlg* d, const CString& hdr, int element) {
  for (int t = 0; d->m_pParamLists != nullptr && t < d->m_nTabCount && t < kMaxTabs; ++t) {
    if (d->m_tabInfo[t].strHdr != hdr) continue;
    int k = 0;
    for (POSITION pos = d->m_pParamLists[t].GetHeadPosition(); pos != nullptr;) {
      const auto* p = static_cast<const PARAM_INFO*>(d->m_pParamLists[t].GetNext(pos));
      if (p == nullptr || !brelvano::CarriesCommandField(p->nCtrlType)) continue;
      if (k++ == element) return p;
    }
  }
  return nullptr;
}

// The parameter at position of a list page whose entries hold a field per parameter of the page
// (an access point: its number, SSID and key); null when the header names no such page or position.
const PARAM_INFO* ProfileEntryParam(const CBrelvanoDlg* d, const CString& hdr, int position) {
  for (int t = 0; d->m_pParamLists != nullptr && t < d->m_nTabCount && t < kMaxTabs; ++t) {
    if (d->m_tabInfo[t].strHdr != hdr || position < 0 || position >= d->m_pParamLists[t].GetCount()) continue;
    return static_cast<const PARAM_INFO*>(d->m_pParamLists[t].GetAt(d->m_pParamLists[t].FindIndex(position)));
  }
  return nullptr;
}

// The option a choice's profile field stands for: the field the page's SEND sends for an option,
// or an option's value as a number; -1 for none.
int ProfileChoiceOption(const CBrelvanoDlg* d, const PARAM_INFO& p, const CString& field) {
  const brelvano::LetterFormNames names = brelvano::LetterFormNamesOf(d->m_language);
  for (int k = 0; p.pOptions != nullptr && k < p.nOptions; ++k) {
    if (brelvano::ComboField(p, k, d->m_defHeader.strS, names) == field) return k;
    if (IsNumber(field) && TextToInt(field) == p.pOptions[k].nValue) return k;
  }
  return -1;
}

// Why a profile field of a parameter cannot go out whole (empty when it can), by the parameter's
// kind; a number is taken as a page's SEND writes it, a decimal comma as a point, and a choice as
// the field the page's SEND sends for its option (a letter form given as its number goes out as
// the letter).
CString RefusedProfileField(const CBrelvanoDlg* d, const PARAM_INFO& p, wchar_t delimiter, CString& value,
                            brelvano::Outcome outcome, bool deviceHeld) {
  if (p.nCtrlType == CTRL_EDIT_NUMBER) value = brelvano::TypedDecimal(value);
  const int option = p.nCtrlType == CTRL_COMBO ? ProfileChoiceOption(d, p, value) : -1;
  const CString why = brelvano::RefuseParamValue(p, value, delimiter, option, d->Translate(p.strName), outcome, deviceHeld);
  if (why.IsEmpty() && option >= 0)
    value = brelvano::ComboField(p, option, d->m_defHeader.strS, brelvano::LetterFormNamesOf(d->m_language));
  return why;
}

// Why an access-point entry ("1;homenet;2;pass") cannot go out whole: each field is checked as
// the kind of its own parameter, by its position in the page, and a field past those of a page of
// fields would reach the device as one it does not have (a page of one parameter holds the entry
// whole); empty when every field can.
CString RefusedProfileEntry(const CBrelvanoDlg* d, const CString& hdr, const CString& entry, wchar_t delimiter,
                            brelvano::Outcome outcome) {
  const int fields = GUI_Base::CountFields(entry, delimiter);
  for (int f = 1;; ++f) {
    const PARAM_INFO* p = ProfileEntryParam(d, hdr, f - 1);
    if (p == nullptr) {
      if (f > fields || f <= 2) break;
      for (int t = 0; t < d->m_nTabCount && t < kMaxTabs; ++t)
        if (d->m_tabInfo[t].strHdr == hdr)
          return brelvano::MessageWordWith(brelvano::kMsgGroupHoldsMore, hdr, d->Translate(d->m_tabInfo[t].strTitle)) +
                 outcome.Ending();
      break;
    }
    // An entry cut before a field of its page would reach the device without it.
    if (f > fields) {
      if (!brelvano::CarriesCommandField(p->nCtrlType)) continue;
      return brelvano::RefusalMessage(d->Translate(p->strName), brelvano::Words(brelvano::kMsgIsMissing), outcome);
    }
    CString value = GUI_Base::GetField(entry, f, delimiter);
    // A character the device cannot carry is refused with the entry's letters hidden, as the
    // profile's lines are checked whole.
    if (!brelvano::DeviceCanCarry(value)) continue;
    const CString why = RefusedProfileField(d, *p, delimiter, value, outcome);
    if (!why.IsEmpty()) return why;
  }
  return CString();
}

// A group's name as the user sees it: the page's first parameter (a list page's entries), else the
// page's title; the group's header only when the definition has no page for it.
CString ProfileGroupName(const CBrelvanoDlg* d, const CString& hdr) {
  for (int t = 0; d->m_pParamLists != nullptr && t < d->m_nTabCount && t < kMaxTabs; ++t) {
    if (d->m_tabInfo[t].strHdr != hdr) continue;
    for (POSITION pos = d->m_pParamLists[t].GetHeadPosition(); pos != nullptr;) {
      const auto* p = static_cast<const PARAM_INFO*>(d->m_pParamLists[t].GetNext(pos));
      if (p != nullptr && !p->strName.IsEmpty()) return d->Translate(p->strName);
    }
    if (!d->m_tabInfo[t].strTitle.IsEmpty()) return d->Translate(d->m_tabInfo[t].strTitle);
  }
  return hdr;
}

// The message refusing a profile whose lines hold a text the device's character set cannot carry
// (it would reach the device as '?'), naming the parameter; empty when every line can be sent. A
// password's letters, and those of a list entry (an access point's key), are not shown.
CString XmlProfileUncarried(const CBrelvanoDlg* d, const std::vector<CString>& lines) {
  const wchar_t delimiter = XmlDelimiter(d);
  for (const CString& line : lines) {
    if (brelvano::DeviceCanCarry(line)) continue;
    const CString hdr = GUI_Base::GetField(line, 1, delimiter);
    const bool list = (!d->m_geoGroup.strHdr.IsEmpty() && hdr == d->m_geoGroup.strHdr) || hdr == L"APS" ||
                      hdr == L"HAD" || hdr == L"PLS" || hdr == L"PLG";
    const int fields = GUI_Base::CountFields(line, delimiter);
    for (int f = 2; !list && f <= fields; ++f) {
      CString lost;
      if (brelvano::DeviceCanCarry(GUI_Base::GetField(line, f, delimiter), &lost)) continue;
      const PARAM_INFO* p = ProfileElementParam(d, hdr, f - 2);
      if (p == nullptr) break;
      return brelvano::UncarriedTextMessage(d->Translate(p->strName), p->nCtrlType == CTRL_PASSWD ? CString() : lost,
                                            brelvano::kNothingSent);
    }
    for (int f = 2; hdr == L"APS" && f <= fields; ++f) {
      // An access-point entry: the field's own parameter, by its position in the page.
      if (brelvano::DeviceCanCarry(GUI_Base::GetField(line, f, delimiter))) continue;
      const PARAM_INFO* p = ProfileEntryParam(d, hdr, f - 2);
      if (p != nullptr && !p->strName.IsEmpty())
        return brelvano::UncarriedTextMessage(d->Translate(p->strName), CString(), brelvano::kNothingSent);
      break;
    }
    return brelvano::UncarriedTextMessage(ProfileGroupName(d, hdr), CString(), brelvano::kNothingSent);
  }
  return CString();
}
}  // namespace

BOOL LoadXmlProfileLines(CBrelvanoDlg* d, const CString& path) {
  CXmlTree tree;
  if (!tree.Load(path, TRUE)) {
    d->AddLogLine(L"Error: the profile file cannot be read: " + path, CBrelvanoDlg::LogSeverity::Failure);
    return FALSE;
  }
  d->m_profileLines.clear();
  d->m_strPendingProfileLine.Empty();
  if (tree.GetError() != nullptr || tree.begin() == nullptr) {
    // A profile that is not read whole (cut, malformed, empty or of another encoding) sends nothing.
    TRACE(L"Profile %s refused: %s\n", path, tree.GetError() != nullptr ? tree.GetError() : L"no element");
    AfxMessageBox(d->m_language.LoadString(kXmlProfileTextInvalidProfile), MB_OK);
    return FALSE;
  }
  if (!d->ParseXmlProfile(tree.begin(), 0)) {
    // An invalid or foreign profile sends nothing, not even the part read before the fault.
    d->m_profileLines.clear();
    d->m_strPendingProfileLine.Empty();
    return FALSE;
  }
  const CString& pending = d->m_strPendingProfileLine;
  if (!pending.IsEmpty() && !d->IsRecordGroupRest(pending)) {
    d->m_profileLines.push_back(pending);
    d->m_strPendingProfileLine.Empty();
  }
  // A group the device's definition lacks (a profile of a device with more pages) is refused by
  // name: its values would land in another page's parameters.
  std::vector<CString> kept;
  std::vector<CString> refused;
  for (const CString& line : d->m_profileLines) {
    if (d->ProfileLineTab(line) >= 0) {
      kept.push_back(line);
      continue;
    }
    const CString hdr = GUI_Base::GetField(line, 1, d->FramingSeparator());
    if (std::find(refused.begin(), refused.end(), hdr) != refused.end()) continue;
    refused.push_back(hdr);
    d->AddLogLine(brelvano::MessageWordWith(brelvano::kMsgGroupNotDefined, hdr), CBrelvanoDlg::LogSeverity::Failure);
  }
  d->m_profileLines = kept;
  const CString uncarried = XmlProfileUncarried(d, d->m_profileLines);
  if (!uncarried.IsEmpty()) {
    d->m_profileLines.clear();
    AfxMessageBox(uncarried, MB_OK);
    return FALSE;
  }
  return d->m_profileLines.empty() ? FALSE : TRUE;
}

LRESULT CBrelvanoDlg::OnChangeXmlProfile(WPARAM wParam, LPARAM lParam) {
  (void)wParam;
  // A tab write frees the tab strip between its lines: a profile started then would mix its lines
  // and answers with the write's.
  if (RefuseSendDuringTabWrite()) return 0;
  const CString path = lParam != 0 ? CString(reinterpret_cast<const wchar_t*>(lParam)) : CString();
  if (!LoadXmlProfileLines(this, path)) return 0;
  const size_t n = m_profileLines.size();
  m_dProgressStep = 100.0 / static_cast<double>(n);
  if (HasWindow(m_pSettingDlg)) {
    m_pSettingDlg->m_progress.SetPos(1);
    m_pSettingDlg->m_progress.ShowWindow(SW_SHOW);
  }
  m_nProfileLine = 0;
  m_bProfileWriting = TRUE;
  BeginProfileWrite();
  return 0;
}

CString CBrelvanoDlg::RefusedProfileElement(const CString& strLine, CString& value) const {
  const wchar_t delimiter = XmlDelimiter(this);
  const CString hdr = GUI_Base::GetField(strLine, 1, delimiter);
  // The element's parameter: the next after those the line holds already. A group the definition
  // lacks is refused whole later, by its name.
  const PARAM_INFO* param = ProfileElementParam(this, hdr, GUI_Base::CountFields(strLine, delimiter) - 1);
  if (param != nullptr) return RefusedProfileField(this, *param, delimiter, value);
  // An element after the last field of its page's command (a report map, which the page writes
  // with its own command) would reach the device as a field it does not have.
  for (int t = 0; t < m_nTabCount && t < kMaxTabs; ++t)
    if (m_tabInfo[t].strHdr == hdr && ProfileElementParam(this, hdr, 0) != nullptr)
      return brelvano::MessageWordWith(brelvano::kMsgGroupHoldsMore, hdr, Translate(m_tabInfo[t].strTitle)) + L": " +
             brelvano::MessageWordText(brelvano::kMsgNothingSent);
  return CString();
}

BOOL CBrelvanoDlg::ParseXmlProfile(XmlIterator it, int nDepth) {
  const CString d = m_defHeader.strD;
  CString& p = m_strPendingProfileLine;
  auto invalid = [this](UINT id) {
    AfxMessageBox(m_language.LoadString(id), MB_OK);
    return FALSE;
  };
  for (; it != nullptr; ++it) {
    const CString name = it.GetName();
    const CString text = DecodeProfileXmlEntities(it.GetText());
    if (nDepth == 0) {
      if (!EqualsIgnoringCase(name, L"profile")) return invalid(kXmlProfileTextInvalidProfile);
      CString buyer;
      if (!ProfileAttribute(it, L"buyer", buyer)) return invalid(kXmlProfileTextInvalidProfile);
      if (!EqualsIgnoringCase(buyer, m_deviceInfo.strBuyer)) return invalid(kTextWrongProfile);
    } else if (nDepth == 1) {
      // A geofence, zone or access-point group's header alone is what is left after its records:
      // no line (as at the end of the file), so an empty group sends nothing the device would refuse.
      if (!p.IsEmpty() && !IsRecordGroupRest(p)) m_profileLines.push_back(p);
      p.Empty();
      CString hdr;
      if (!EqualsIgnoringCase(name, L"grp") || !ProfileAttribute(it, L"hdr", hdr)) return invalid(kXmlProfileTextInvalidProfile);
      p = hdr;
    } else if (nDepth == 2) {
      if (p == L"PLS" || p == L"PLG") {
        if (EqualsIgnoringCase(name, L"sub_grp_s")) p = L"PLS";
        else if (EqualsIgnoringCase(name, L"sub_grp_d")) p = L"PLG";
        else return invalid(kXmlProfileTextInvalidProfile);
      } else {
        if (!EqualsIgnoringCase(name, L"ele")) return invalid(kXmlProfileTextInvalidProfile);
        if ((!m_geoGroup.strHdr.IsEmpty() && p == m_geoGroup.strHdr) || p == L"APS" || p == L"HAD") {
          const CString header = p;
          CString entry = text;
          entry.Trim();
          // An access point's element without text would be the group's header alone: no line.
          if (header == L"APS" && !entry.IsEmpty()) {
            // Each field of an access point is checked as its own parameter's kind.
            const CString refused = RefusedProfileEntry(this, header, text, XmlDelimiter(this));
            if (!refused.IsEmpty()) {
              AfxMessageBox(refused, MB_OK);
              return FALSE;
            }
          }
          if (header != L"APS" || !entry.IsEmpty()) m_profileLines.push_back(header + d + text);
          p = header;
        } else {
          // The values of a generic group are gathered into one line, each whole or the profile
          // refused by the value's parameter, nothing sent.
          CString value = text;
          const CString refused = RefusedProfileElement(p, value);
          if (!refused.IsEmpty()) {
            AfxMessageBox(refused, MB_OK);
            return FALSE;
          }
          p += d + value;
        }
      }
    } else if (nDepth == 3) {
      if (!EqualsIgnoringCase(name, L"ele")) return invalid(kXmlProfileTextInvalidProfile);
      if (p == L"PLS" || p == L"PLG") {
        const CString header = p;
        m_profileLines.push_back(header + d + text);
        p = header;
      }
    }
    if (it.HasChildren() && !ParseXmlProfile(it.ChildBegin(), nDepth + 1)) return FALSE;
  }
  return TRUE;
}
