// Text profiles of the numbered-parameter set. Saving reads the readable pages from the device and
// writes "MODEL=", "VERSION=" and, page by page, the PRG lines that write the page's values back
// ("GPS,PRG;;05;01#30;03#1"). Changing checks the model and version, puts the values into the
// model's tables and pages, and sends each PRG line with "AT^" in front, one per answer, between
// the profile transfer's start and end commands.
#include <algorithm>
#include <cstdint>
#include <string>

#include "gui/dlg/bledlg.h"
#include "gui/dlg/brelvanodlg.h"
#include "gui/dlg/brelvanodlg_helpers.h"
#include "gui/dlg/geofencedlg.h"
#include "gui/dlg/profileload.h"
#include "gui/dlg/settingdlg.h"
#include "gui/dlg/valuecheck.h"
#include "gui/dlg/valuecodec.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "platform/trace.h"

using brelvano::HasWindow;
using brelvano::Two;

namespace {
// Texts of the language library.
constexpr UINT kTextInvalidProfile = 1005;
constexpr UINT kTextFileProfileFailed = 1006;
constexpr UINT kTextFileProfileChanged = 1007;
constexpr UINT kTextProfileSaved = 1022;

constexpr UINT kTextFileReplyWatchdogMs = 1000;
// Items of a record, list or geofence line; list positions of a generic line; points of a line.
constexpr int kRecordItemsPerLine = 19;
constexpr int kParamsPerLine = 20;
constexpr int kPointsPerLine = 20;
constexpr int kListEntries = 300;
constexpr int kRecordEntries = 500;
constexpr int kZoneCode = 53;
// A zone's point list holds 100 points.
constexpr int kTextFileMaxZonePoints = 100;
constexpr int kFirstPointCode = 60;
constexpr int kBleCode = 41;
// A geofence item's value: latitude 8, longitude 8, radius 4, entry 2 and exit 2 characters.
constexpr int kGeofenceValueChars = 24;
// A zone item's value: point count and the two list flags, two characters each.
constexpr int kZoneValueChars = 6;

// The device's own "no value" word ("NoData"), in any case and spacing: the element holds none.
bool IsNoDataWord(const CString& value) {
  CString word = value;
  word.Trim();
  word.MakeUpper();
  return word == L"NODATA";
}

// Collects items into lines of one code: a new line starts where the code changes and after
// nPerLine items.
class LineCollector {
 public:
  LineCollector(const CString& hdr, int nPerLine) : m_hdr(hdr), m_perLine(nPerLine) {}
  void Add(int code, const CString& nn, const CString& value) {
    if (m_items > 0 && (code != m_code || m_items >= m_perLine)) Flush();
    if (m_items == 0) {
      m_code = code;
      m_line = m_hdr + L",PRG;;" + Two(code);
    }
    m_line += L";" + nn + L"#" + value;
    ++m_items;
  }
  CString Finish() {
    Flush();
    return m_out;
  }

 private:
  void Flush() {
    if (m_items > 0) m_out += m_line + L"\r\n";
    m_items = 0;
  }
  CString m_hdr;
  int m_perLine;
  int m_code = -1;
  int m_items = 0;
  CString m_line;
  CString m_out;
};

// One item of a profile line: its element number text and its value.
struct ProfileItem {
  CString nn;
  CString value;
  bool hasHash = true;
};

// The items of a profile line (fields from the fourth on); a field without "#" is no item.
std::vector<ProfileItem> LineItems(const CString& line) {
  std::vector<ProfileItem> out;
  const int fields = GUI_Base::CountFields(line, L';');
  for (int i = 4; i <= fields; ++i) {
    const CString field = GUI_Base::GetField(line, i, L';');
    const int hash = field.Find(L'#');
    if (hash < 0) {
      out.push_back({field, CString(), false});
      continue;
    }
    out.push_back({field.Left(hash), field.Mid(hash + 1), true});
  }
  return out;
}

CString HeaderWord(const CString& line) {
  const int comma = line.Find(L',');
  return comma < 0 ? line : line.Left(comma);
}

// The first "#" value of an encoded record ("nn#value", the value up to a further "#").
void SplitEncoded(const CString& encoded, CString& nn, CString& value) {
  const int hash = encoded.Find(L'#');
  nn = hash < 0 ? encoded : encoded.Left(hash);
  value = hash < 0 ? CString() : encoded.Mid(hash + 1);
  const int next = value.Find(L'#');
  if (next >= 0) value = value.Left(next);
}
}  // namespace

// ---- Save ----

namespace {
// Waits for the answer to a read of the save under the reply watchdog; FALSE when the session
// ended, the device did not answer or it refused the read (the session's ReplyRefused).
BOOL WaitProfileRead(CBrelvanoDlg* d) {
  d->m_session.AwaitReply();
  d->m_session.ForgetRefusal();
  d->StartReplyWatchdog(kTextFileReplyWatchdogMs);
  const BOOL bAnswered = d->WaitForReply(d->m_hReadDoneEvent);
  if (d->GetSafeHwnd() != nullptr) d->StopReplyWatchdog();
  return bAnswered && d->m_session.ReplyTaken();
}
}  // namespace

namespace {
CString ProfileUncarried(const CBrelvanoDlg* d, const std::vector<CString>& lines, brelvano::Outcome outcome);
CString ProfileValueRefused(const CBrelvanoDlg* d, const std::vector<CString>& lines, brelvano::Outcome outcome,
                            bool deviceHeld = true);
}  // namespace

// Answers 1 when the profile file was written, 0 when nothing was (the page keeps its profile row).
LRESULT CBrelvanoDlg::OnSaveTextProfile(WPARAM wParam, LPARAM lParam) {
  (void)wParam;
  // A tab write frees the tab strip between its lines: a profile started then would mix its lines
  // and answers with the write's.
  if (RefuseSendDuringTabWrite()) return 0;
  const CString path = lParam != 0 ? CString(reinterpret_cast<const wchar_t*>(lParam)) : CString();
  if (m_bTextProfileSaving) {
    // Asked again while a save reads the device: the save under way owns the reads and the
    // collected values, and a second one would end its collection before it has written.
    AddLogLine(L"Error: a profile is being saved; no other profile was saved", LogSeverity::Failure);
    return 0;
  }
  if (m_session.TextProfileApplying()) {
    // A change waits for the answer to its line: the save's reads would end that wait (and its
    // deadline) as if the line had been answered.
    AddLogLine(L"Error: a profile is being changed; no profile was saved", LogSeverity::Failure);
    return 0;
  }
  m_session.SetProfileReading(false);
  m_bTextProfileSaving = TRUE;
  const unsigned generation = m_nSessionGeneration;
  BOOL bRead = TRUE;
  if (!m_bOpenedFromFile) {
    // The save owns the device's reads until it has read all: a page picked meanwhile would start
    // its own read over the save's, whose end the save would then take for its own.
    const brelvano::TabLock lock = TakeTabLock(L"profile save");
    bRead = ReadTextProfilePages();
  }
  if (generation != m_nSessionGeneration) {
    // The session ended under the save: nothing is saved, and the next session reads and writes
    // the device again.
    m_bTextProfileSaving = FALSE;
    if (GetSafeHwnd() != nullptr)
      LogSessionCut(brelvano::kProfileSaveCut);
    return 0;
  }
  if (!bRead) {
    m_bTextProfileSaving = FALSE;
    // A page the device did not answer would be saved with values it does not hold.
    AddLogLine(m_session.ReplyRefused() ? L"Error: the device refused the profile read; no profile was saved"
                             : L"Error: the device did not answer the profile read; no profile was saved",
               LogSeverity::Failure);
    return 0;
  }
  CString text = L"MODEL=" + m_defHeader.strS + L"\r\nVERSION=" + m_defHeader.strV + L"\r\n";
  m_strProfileRefusal.Empty();
  for (int t = 0; t < m_nTabCount - 2 && t < kMaxTabs && m_strProfileRefusal.IsEmpty(); ++t) text += TextProfilePageLines(t);
  m_bTextProfileSaving = FALSE;
  if (m_strProfileRefusal.IsEmpty()) {
    // A value read with a byte the device's character set does not know holds a replacement
    // character in its place: the file would not hold what the device does, and its Change would
    // be refused.
    std::vector<CString> lines;
    CString bare = text;
    bare.Remove(L'\n');
    SplitString(lines, bare, L'\r');
    m_strProfileRefusal = ProfileUncarried(this, lines, brelvano::kMsgNoProfileSaved);
    // Every other value the device gave is written as it came, whatever its parameter's kind would
    // take: the file says what the device holds, and a Change checks what it sends. A definition
    // opened from a file holds what the user typed: a value its parameter cannot take whole would
    // be refused by the change.
    if (m_strProfileRefusal.IsEmpty() && m_bOpenedFromFile)
      m_strProfileRefusal = ProfileValueRefused(this, lines, brelvano::kMsgNoProfileSaved, false);
  }
  if (!m_strProfileRefusal.IsEmpty()) {
    // A profile that cannot say what the device holds is not written at all.
    const CString why = m_strProfileRefusal;
    m_strProfileRefusal.Empty();
    AddLogLine(L"Error: " + why, LogSeverity::Failure);
    AfxMessageBox(why, MB_OK | MB_ICONERROR);
    return 0;
  }
  if (!platform::WriteWholeFile(path, text.ToUtf8())) {
    TRACE(L"Profile File Open Fail\n");
    AfxMessageBox(L"The profile file could not be written:\n" + path, MB_OK | MB_ICONERROR);
    return 0;
  }
  AddLogLine(m_language.LoadString(kTextProfileSaved), TRUE);
  return 1;
}

BOOL CBrelvanoDlg::ReadTextProfilePages() {
  BOOL bList = FALSE, bPolygon = FALSE, bGeofence = FALSE, bRecord = FALSE, bBle = FALSE;
  for (int t = 0; t < m_nTabCount && t < kMaxTabs; ++t) {
    switch (m_tabInfo[t].nType) {
      case 21: bList = TRUE; break;
      case TAB_TYPE_POLYGON: bPolygon = TRUE; break;
      case TAB_TYPE_GEOFENCE: bGeofence = TRUE; break;
      case TAB_TYPE_GAP_GROUP: bRecord = TRUE; break;
      case TAB_TYPE_BLE: bBle = TRUE; break;
      default: break;
    }
  }
  if (bList) {
    const int n = std::min(std::max(m_deviceInfo.nDMax, 0), kListEntries);
    for (int i = 0; i < n; ++i) m_profileListValues[i].Empty();
    ResetEvent(m_hReadDoneEvent);
    m_session.ListReadEnds();
    SendListReadRequest();
    if (!WaitProfileRead(this)) return FALSE;
  }
  if (bPolygon && !ReadProfileZonePoints()) return FALSE;
  if (bGeofence) {
    StartGeofenceRead();
    ResetEvent(m_hReadDoneEvent);
    if (!WaitProfileRead(this)) return FALSE;
  }
  if (bRecord) {
    for (CString& v : m_profileRecordValues) v.Empty();
    EndNumberedRead();
    SendRecordReadRequest();
    ResetEvent(m_hReadDoneEvent);
    if (!WaitProfileRead(this)) return FALSE;
  }
  if (bBle) {
    StartBleRead();
    ResetEvent(m_hReadDoneEvent);
    if (!WaitProfileRead(this)) return FALSE;
  }
  return TRUE;
}

BOOL CBrelvanoDlg::ReadProfileZonePoints() {
  delete[] m_pPolygonPointLists;
  m_pPolygonPointLists = new POLYGON_POINT_LIST[kPointListZones];
  EndNumberedRead();
  for (int z = 0; z < kPointListZones; ++z) {
    if (!SendProfileReadRequest(z)) continue;  // a zone without points
    ResetEvent(m_hReadDoneEvent);
    if (!WaitProfileRead(this)) return FALSE;
    if (m_bReqMore) --z;  // the zone's further points
  }
  return TRUE;
}

CString CBrelvanoDlg::TextProfilePageLines(int nTab) {
  const TAB_INFO& tab = m_tabInfo[nTab];
  CPtrList* pList = m_pParamLists != nullptr ? &m_pParamLists[nTab] : nullptr;
  CString out = TextProfileOwnLines(nTab, pList);
  // Every assignment tab, whatever its page, ends with its assignment bits.
  if (tab.bAssign == 1 && pList != nullptr) {
    TAB_INFO copy = tab;
    const CString rmap = WriteRmapTab(pList, &copy);
    if (!rmap.IsEmpty()) out += rmap + L"\r\n";
  }
  return out;
}

CString CBrelvanoDlg::TextProfileOwnLines(int nTab, CPtrList* pList) {
  const TAB_INFO& tab = m_tabInfo[nTab];
  switch (tab.nType) {
    case 7:
    case 18:
    case 22:
    case 23:
    case 26:
    case 35:
      return CString();
    case TAB_TYPE_POLYGON:
      return BuildProfilePrgLines(tab.strHdr);
    case TAB_TYPE_GEOFENCE:
      return GeofenceProfileLines(tab.strHdr);
    case TAB_TYPE_BLE:
      return BleProfileLines(tab.strHdr);
    case 21: {
      // Opened from a file, the entries are those of the profile last changed into this page (none
      // before one is), all that the list's codes address: the device is not read, and no device
      // limits them.
      LineCollector lines(tab.strHdr, kRecordItemsPerLine);
      const std::vector<CString>* kept = KeptEntries(nTab, kListEntries);
      // The device holds one list: its entries go once, under the page that owns it.
      if (kept == nullptr && nTab != ListOwnerTab()) return CString();
      const int n = kept != nullptr ? kListEntries : std::min(std::max(m_deviceInfo.nDMax, 0), kListEntries);
      for (int p = 0; p < n; ++p) {
        // The device's own "no entry" word in any case and spacing; every other entry goes back as
        // the device held it (an e-mail address or a name keeps its small letters and spaces).
        const CString& entry = kept != nullptr ? (*kept)[static_cast<size_t>(p)] : m_profileListValues[p];
        if (CString(entry).Trim().IsEmpty() || IsNoDataWord(entry)) continue;
        lines.Add(p < 100 ? 18 : (p < 200 ? 38 : 39), Two(p % 100), entry);
      }
      return lines.Finish();
    }
    case TAB_TYPE_GAP_GROUP: {
      // Opened from a file, the entries are those of the profile last changed into this page (none
      // before one is): the device is not read.
      LineCollector lines(tab.strHdr, kRecordItemsPerLine);
      const std::vector<CString>* kept = KeptEntries(nTab, kRecordEntries);
      for (int p = 0; p < kRecordEntries; ++p) {
        const CString& entry = kept != nullptr ? (*kept)[static_cast<size_t>(p)] : m_profileRecordValues[p];
        if (entry == L"NoData") continue;
        lines.Add(tab.nTabId + p / 100, Two(p % 100), entry);
      }
      return lines.Finish();
    }
    default:
      break;
  }
  // A generic page: one line per 20 list positions, written even without items.
  CString out;
  CString line = tab.strHdr + L",PRG;;" + Two(tab.nTabId);
  int k = 0;
  const int count = pList != nullptr ? static_cast<int>(pList->GetCount()) : 0;
  for (POSITION pos = pList != nullptr ? pList->GetHeadPosition() : nullptr; pos != nullptr; ++k) {
    const auto* p = static_cast<const PARAM_INFO*>(pList->GetNext(pos));
    CString value;
    // Opened from a file, a parameter whose value nothing gave (the file, a profile, the user) is
    // left out: its empty item would empty the device's value. An element the device answered
    // "NoData" for holds none of its values: left out, so that a Change leaves it as it is.
    if (p != nullptr && !(!m_bOpenedFromFile && IsNoDataWord(p->strValue)) && TextProfileValue(*p, value) &&
        !(m_bOpenedFromFile && value.IsEmpty() && !p->bValueGiven))
      line += L";" + Two(p->nId) + L"#" + value;
    if ((k + 1) % kParamsPerLine == 0 && k + 1 < count) {
      out += line + L"\r\n";
      line = tab.strHdr + L",PRG;;" + Two(tab.nTabId);
    }
  }
  out += line + L"\r\n";
  return out;
}

BOOL CBrelvanoDlg::TextProfileValue(const PARAM_INFO& p, CString& value) {
  const BOOL bJson = m_deviceInfo.bJsonParam != 0;
  switch (p.nCtrlType) {
    case CTRL_COMBO:
      if (!bJson) {
        // The position as the model holds it. A value that is no position (one naming no option,
        // an empty one) is written as the device gave it, so that a Change gives it back; a
        // definition opened from a file gives no device value: there it is not written.
        if (brelvano::DecimalIndex(p.strValue) < 0 && m_bOpenedFromFile) return FALSE;
        value = p.strValue;
        return TRUE;
      }
      {
        const int option = brelvano::DecodeComboChoice(p, p.strValue, brelvano::ComboForm::kLabel);
        // A value that matches no option is written as the device gave it (not at all from a file).
        if (option < 0 && m_bOpenedFromFile) return FALSE;
        value = option < 0 ? p.strValue : brelvano::ComboChoiceToDevice(p, option, brelvano::ComboForm::kLabel);
        return TRUE;
      }
    case CTRL_PASSWD:
      // A read never stores a password: an empty one is not the device's and is not written, so
      // that the profile leaves the device's own password as it is.
      if (p.strValue.IsEmpty()) return FALSE;
      value = p.strValue;
      return TRUE;
    case CTRL_EDIT:
    case CTRL_IP:
    case CTRL_EDIT_BUTTON:
    case CTRL_EDIT_NUMBER:
      value = p.strValue;
      return TRUE;
    case CTRL_ALERT_ID: {
      // The line carries the alert number in two hexadecimal digits: a longer one would be read
      // as another number, or shift the values after it.
      const int number = brelvano::DecodeAlertNumber(p.strAlertId, bJson);
      if (number < 0 || number > 255) {
        if (m_strProfileRefusal.IsEmpty())
          m_strProfileRefusal = L"The alert id of \"" + Translate(p.strName) + L"\" is not from 0 to 255: no profile was saved.";
        return FALSE;
      }
      value.Format(L"%02X", TextToInt(p.strValue));
      value += brelvano::AlertNumberToDevice(p.strAlertId, bJson);
      return TRUE;
    }
    case CTRL_S_ASSIGN:
    case CTRL_M_ASSIGN:
    case CTRL_L_ASSIGN:
      value = IntToPaddedText(p.assign.nNo, 2);
      return TRUE;
    case CTRL_ANY:
      // As the tab write does: "0" for a reserved parameter, nothing otherwise.
      if (!p.bReserve) return FALSE;
      value = L"0";
      return TRUE;
    default:
      return FALSE;
  }
}

CString CBrelvanoDlg::GeofenceProfileLines(const CString& strHdr) {
  const int nSlots = std::min(std::max(g_nGeofenceCount, 0), kGeofenceSlots);
  if (HasWindow(m_pGeofenceDlg) && m_pGeofenceDlg->m_pRecords != nullptr) {
    // The table takes what the page shows (the values just read).
    for (int i = 0; i < nSlots; ++i) {
      GEOFENCE_INFO& slot = m_geofenceTable[static_cast<size_t>(i)];
      slot.nId = 0;
      slot.bUsed = 0;
      slot.strLatitude.Empty();
      slot.strLongitude.Empty();
      slot.strRadius.Empty();
      slot.strExtra.Empty();
      StoreGeofenceRecord(m_pGeofenceDlg->m_pRecords[i]);
    }
  }
  LineCollector lines(strHdr, kRecordItemsPerLine);
  for (int i = 0; i < nSlots; ++i) {
    const GEOFENCE_INFO& rec = m_geofenceTable[static_cast<size_t>(i)];
    if (rec.strLatitude.IsEmpty() || !rec.bUsed) continue;
    CString nn, value;
    SplitEncoded(BuildPrgValueLines(rec), nn, value);
    int code = 0, index = 0;
    if (!GeofenceCodeIndex(TextToInt(nn), &code, &index)) continue;  // no code for that number
    lines.Add(code, Two(index), value);
  }
  return lines.Finish();
}

namespace {
// The name of the value at position field of a BLE record: the parameters of the BLE tab from the
// third on (slot and active flag come first), counting those that have a field on the line.
CString BleFieldName(const CBrelvanoDlg* d, int field) {
  for (int t = 0; d->m_pParamLists != nullptr && t < d->m_nTabCount && t < kMaxTabs; ++t) {
    if (d->m_tabInfo[t].nTabId != kBleCode) continue;
    int position = 0;
    int k = 0;
    const CPtrList& list = d->m_pParamLists[t];
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr; ++position) {
      const auto* p = static_cast<const PARAM_INFO*>(list.GetNext(pos));
      if (position < 2 || p == nullptr) continue;
      if (p->nCtrlType != CTRL_COMBO && p->nCtrlType != CTRL_EDIT && p->nCtrlType != CTRL_EDIT_NUMBER &&
          p->nCtrlType != CTRL_EDIT_HEX)
        continue;
      if (k++ == field) return d->Translate(p->strName);
    }
  }
  CString name;
  name.Format(L"value %d", field + 1);
  return name;
}
}  // namespace

CString CBrelvanoDlg::BleProfileLines(const CString& strHdr) {
  const int nSlots = std::min(std::max(g_nBleCount, 0), kBleSlots);
  if (HasWindow(m_pBleDlg) && m_pBleDlg->m_pRecords != nullptr) {
    for (int i = 0; i < nSlots; ++i) {
      BLE_INFO& slot = m_bleTable[static_cast<size_t>(i)];
      slot.nSlot = 0;
      slot.bActive = 0;
      slot.strValues.Empty();
      StoreBleRecord(m_pBleDlg->m_pRecords[i]);
    }
  }
  LineCollector lines(strHdr, kRecordItemsPerLine);
  for (int i = 0; i < nSlots; ++i) {
    const BLE_INFO& rec = m_bleTable[static_cast<size_t>(i)];
    if (!rec.bActive || rec.nSlot < 1) continue;
    CString encoded, error;
    int field = 0;
    if (!EncodeBlePrgValue(rec, m_bUpProtocol, encoded, &field, error)) {
      // An item without its value would empty the device's record when the profile is changed.
      CString slot;
      slot.Format(L"%d", rec.nSlot);
      m_strProfileRefusal = L"The value of \"" + BleFieldName(this, field) + L"\" in BLE record " + slot +
                            L" cannot be written: " + error + L" No profile was saved.";
      return CString();
    }
    CString nn, value;
    // The slot's own element number, from the 101st slot on too.
    SplitEncoded(encoded, nn, value);
    lines.Add(kBleCode, nn, value);
  }
  return lines.Finish();
}

CString CBrelvanoDlg::BuildProfilePrgLines(const CString& strHdr) {
  CString out;
  const int zones = m_pPolygonTable != nullptr ? std::min(m_nPolygonMax, kPointListZones) : 0;
  for (int z = 0; z < zones; ++z) {
    const POLYGON_INFO& zone = m_pPolygonTable[z];
    if (zone.nPointCount <= 0) continue;
    out += ZonePointLines(strHdr, z);
    out += ZoneProfileLine(strHdr, z);
  }
  return out;
}

CString CBrelvanoDlg::ZonePointLines(const CString& strHdr, int nZone) {
  if (m_pPolygonPointLists == nullptr) return CString();
  const POLYGON_POINT_LIST& list = m_pPolygonPointLists[nZone];
  const int points = std::min(m_pPolygonTable[nZone].nPointCount, kTextFileMaxZonePoints);
  CString out;
  CString line;
  for (int k = 0; k < points; ++k) {
    if (k % kPointsPerLine == 0) {
      if (k > 0) out += line + L"\r\n";
      line = strHdr + L",PRG;;" + Two(kFirstPointCode + nZone);
    }
    line += EncodePointItem(k, list.strLat[k], list.strLng[k]);
  }
  if (points > 0) out += line + L"\r\n";
  return out;
}

CString CBrelvanoDlg::ZoneProfileLine(const CString& strHdr, int nZone) {
  POLYGON_INFO zone = m_pPolygonTable[nZone];
  // The further settings go only with a zone whose settings row is switched on.
  if (!FindEnableValue(90, FindRowValue(L"53", nZone))) {
    for (CString& extra : zone.strExtra) extra.Empty();
  }
  // Only the kinds a zone line carries: whole numbers and six-decimal values.
  for (int k = 0; k < kPolygonExtras; ++k) {
    const int kind = zone.nExtraType[k];
    if (kind != CTRL_COMBO && kind != CTRL_EDIT && kind != CTRL_EDIT_NUMBER) zone.strExtra[k].Empty();
  }
  return strHdr + L",PRG;;" + Two(kZoneCode) + L";" + Two(nZone) + L"#" + EncodeZoneValue(zone) + L"\r\n";
}

// ---- Change ----

namespace {
// The parameter of a generic tab that a profile item (header word, code, element number) names.
const PARAM_INFO* ProfileItemParam(const CBrelvanoDlg* d, const CString& hdr, int code, int nn) {
  for (int t = 0; d->m_pParamLists != nullptr && t < d->m_nTabCount - 2 && t < kMaxTabs; ++t) {
    const TAB_INFO& tab = d->m_tabInfo[t];
    for (POSITION pos = d->m_pParamLists[t].GetHeadPosition(); pos != nullptr;) {
      const auto* p = static_cast<const PARAM_INFO*>(d->m_pParamLists[t].GetNext(pos));
      if (p != nullptr && (p->strHdr == hdr || tab.strHdr == hdr) && p->nTabId == code && p->nId == nn) return p;
    }
  }
  return nullptr;
}

// The shortest value of an item of a record line, by the page its header word names (0: any).
int WholeItemChars(const CBrelvanoDlg* d, const CString& hdr, int code, bool* pExact) {
  *pExact = false;
  for (int t = 0; t < d->m_nTabCount - 2 && t < kMaxTabs; ++t) {
    const TAB_INFO& tab = d->m_tabInfo[t];
    if (tab.strHdr != hdr) continue;
    switch (tab.nType) {
      case TAB_TYPE_GEOFENCE:
        return kGeofenceValueChars;
      case TAB_TYPE_BLE:
        return 2;
      case TAB_TYPE_POLYGON:
        if (code == kZoneCode) return kZoneValueChars;
        *pExact = true;
        return 16;  // a point: latitude and longitude, eight characters each
      default:
        return 0;
    }
  }
  return 0;
}

// Why the page lines of a profile are not whole (empty when they are): a file cut short ends
// inside its last line, without its CR LF, and a record item cut inside its value would reach the
// device as another record.
CString ProfileNotWhole(const CBrelvanoDlg* d, const std::string& bytes, const std::vector<CString>& lines) {
  if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0)
    return L"its last line does not end with CR LF (the file is cut short)";
  for (size_t n = 2; n < lines.size(); ++n) {
    const CString& line = lines[n];
    if (line.IsEmpty()) continue;
    const CString hdr = HeaderWord(line);
    const int code = TextToInt(GUI_Base::GetField(line, 3, L';'));
    bool exact = false;
    const int chars = WholeItemChars(d, hdr, code, &exact);
    if (chars == 0) continue;
    for (const ProfileItem& item : LineItems(line)) {
      if (item.hasHash && item.nn.IsEmpty()) {
        // "#" alone: a record the writer could not encode. The device would read it as record 00
        // and empty it.
        CString why;
        why.Format(L"line %d holds an item without its element number", static_cast<int>(n) + 1);
        return why;
      }
      if (!IsNumber(item.nn)) continue;  // no record item: left out on its own
      const int length = item.value.GetLength();
      if (length < chars || (exact && length != chars)) {
        CString why;
        why.Format(L"line %d holds the item \"%s#%s\", which is not whole", static_cast<int>(n) + 1, item.nn.GetString(),
                   item.value.GetString());
        return why;
      }
    }
  }
  return CString();
}

// The message for a profile line holding a text the device's character set cannot carry, naming
// the parameter (empty when every line can be sent).
CString ProfileUncarried(const CBrelvanoDlg* d, const std::vector<CString>& lines, brelvano::Outcome outcome) {
  for (size_t n = 2; n < lines.size(); ++n) {
    if (brelvano::DeviceCanCarry(lines[n])) continue;
    const CString hdr = HeaderWord(lines[n]);
    const int code = TextToInt(GUI_Base::GetField(lines[n], 3, L';'));
    for (const ProfileItem& item : LineItems(lines[n])) {
      CString lost;
      if (brelvano::DeviceCanCarry(item.nn + item.value, &lost)) continue;
      const PARAM_INFO* p = IsNumber(item.nn) ? ProfileItemParam(d, hdr, code, TextToInt(item.nn)) : nullptr;
      CString name;
      if (p != nullptr && p->nCtrlType == CTRL_PASSWD) lost.Empty();  // a password's letters are not shown
      if (p != nullptr) name = d->Translate(p->strName);
      else name.Format(L"%s %02d/%s", hdr.GetString(), code, item.nn.GetString());
      return brelvano::UncarriedTextMessage(name, lost, outcome);
    }
    CString lost;
    brelvano::DeviceCanCarry(lines[n], &lost);
    return brelvano::UncarriedTextMessage(hdr, lost, outcome);
  }
  return CString();
}

// TRUE for a page of records or entries (a geofence, BLE, zone, Gap/Group or list page), whose
// items are records of their own with codes of their own, not values of the page's parameters.
bool IsRecordPageType(int nType) {
  switch (nType) {
    case TAB_TYPE_GEOFENCE:
    case TAB_TYPE_BLE:
    case TAB_TYPE_POLYGON:
    case TAB_TYPE_GAP_GROUP:
    case 21:
    case 22:
    case 23:
      return true;
    default:
      return false;
  }
}

// TRUE when the header word names a page of records or entries.
bool IsRecordPage(const CBrelvanoDlg* d, const CString& hdr) {
  for (int t = 0; t < d->m_nTabCount - 2 && t < kMaxTabs; ++t)
    if (d->m_tabInfo[t].strHdr == hdr && IsRecordPageType(d->m_tabInfo[t].nType)) return true;
  return false;
}

// The message for a profile line holding a value its parameter cannot take whole (a number with a
// fraction or a "0x", a bit map of another width or base, a choice of no option, an alert that is
// not its four hexadecimal digits), naming the parameter; empty when every value can be written.
// The change asks it of the lines it would send, a save of a definition opened from a file of the
// lines it would write (a device's values are saved as they came).
CString ProfileValueRefused(const CBrelvanoDlg* d, const std::vector<CString>& lines, brelvano::Outcome outcome,
                            bool deviceHeld) {
  const bool json = d->m_deviceInfo.bJsonParam != 0;
  for (size_t n = 2; n < lines.size(); ++n) {
    const CString hdr = HeaderWord(lines[n]);
    if (lines[n].IsEmpty() || hdr == L"RMAP" || IsRecordPage(d, hdr)) continue;
    const int code = TextToInt(GUI_Base::GetField(lines[n], 3, L';'));
    for (const ProfileItem& item : LineItems(lines[n])) {
      if (!item.hasHash || !IsNumber(item.nn)) continue;
      const PARAM_INFO* p = ProfileItemParam(d, hdr, code, TextToInt(item.nn));
      if (p == nullptr) continue;
      const CString name = d->Translate(p->strName);
      if (p->nCtrlType == CTRL_ALERT_ID) {
        // Its level, then its number, two hexadecimal digits each.
        const CString why = brelvano::RefuseHex(item.value, 4, name, outcome);
        if (!why.IsEmpty()) return why;
        continue;
      }
      if (p->nCtrlType == CTRL_EDIT_NUMBER && brelvano::TypedDecimal(item.value) != item.value) {
        // The line goes to the device as the file holds it: a decimal comma or a blank would
        // reach it as written, where a page's SEND writes the number with a point.
        return brelvano::RefusalMessage(name, brelvano::Words(brelvano::kMsgNotADeviceNumber), outcome);
      }
      const int option = p->nCtrlType != CTRL_COMBO ? -1
                         : json ? brelvano::ComboChoiceFromDevice(*p, item.value, brelvano::ComboForm::kLabel)
                                : (brelvano::DecimalIndex(item.value) < p->nOptions ? brelvano::DecimalIndex(item.value) : -1);
      const CString why = brelvano::RefuseParamValue(*p, item.value, L';', option, name, outcome, deviceHeld);
      if (!why.IsEmpty()) return why;
    }
  }
  return CString();
}

// Why a profile's Gap/Group item cannot go out whole (empty when every one can): its value is the
// triple's three values, eight signed hexadecimal digits each (millionths of a degree, then the
// gap), each checked as the page's SEND checks it, naming the page's parameter (the page by its
// title for an item that is not three such numbers).
CString ProfileGapItemsRefused(const CBrelvanoDlg* d, const std::vector<CString>& lines, brelvano::Outcome outcome) {
  for (size_t n = 2; n < lines.size(); ++n) {
    const CString hdr = HeaderWord(lines[n]);
    int t = 0;
    while (t < d->m_nTabCount - 2 && t < kMaxTabs && !(d->m_tabInfo[t].strHdr == hdr && d->m_tabInfo[t].nType == TAB_TYPE_GAP_GROUP)) ++t;
    if (lines[n].IsEmpty() || t >= d->m_nTabCount - 2 || t >= kMaxTabs || d->m_pParamLists == nullptr) continue;
    // The triple's parameters, in the page's order after its group: a page of other values keeps
    // its items as they stand.
    std::vector<const PARAM_INFO*> triple;
    for (POSITION pos = d->m_pParamLists[t].GetHeadPosition(); pos != nullptr && triple.size() < 3;) {
      const auto* p = static_cast<const PARAM_INFO*>(d->m_pParamLists[t].GetNext(pos));
      if (p != nullptr && p->nCtrlType != CTRL_COMBO) triple.push_back(p);
    }
    if (triple.size() < 3 || ParamOwnName(*triple[0]).Find(L"Lat") < 0 || ParamOwnName(*triple[2]).Find(L"Gap") < 0) continue;
    for (const ProfileItem& item : LineItems(lines[n])) {
      // An empty item is a record held empty, as a save writes one: it goes back as it stands.
      if (!item.hasHash || !IsNumber(item.nn) || item.value.IsEmpty()) continue;
      // An item of another width is no triple; one of its width is checked value by value.
      CString why = item.value.GetLength() == 24 ? CString()
                                                  : brelvano::RefuseHex(item.value, 24, d->Translate(d->m_tabInfo[t].strTitle), outcome);
      for (int k = 0; why.IsEmpty() && k < 3; ++k) {
        const CString piece = item.value.Mid(k * 8, 8);
        const CString field = d->Translate(triple[static_cast<size_t>(k)]->strName);
        const CString& ownName = ParamOwnName(*triple[static_cast<size_t>(k)]);
        why = brelvano::RefuseHex(piece, 8, field, outcome);
        if (!why.IsEmpty()) break;
        const long long v = static_cast<int32_t>(std::stoul(piece.ToUtf8(), nullptr, 16));
        const bool gap = ownName.Find(L"Gap") >= 0;
        CString text;
        if (gap) text.Format(L"%lld", v);
        else text.Format(L"%s%lld.%06lld", v < 0 ? L"-" : L"", (v < 0 ? -v : v) / 1000000, (v < 0 ? -v : v) % 1000000);
        why = brelvano::RefuseGapGroupValue(text, ownName, field, outcome);
      }
      if (!why.IsEmpty()) return why;
    }
  }
  return CString();
}

// A line of the device's list entries (codes 18, 38, 39) under the header of a list page that keeps
// them (type 21).
bool IsDeviceListLine(const CBrelvanoDlg* d, const CString& line) {
  const int code = TextToInt(GUI_Base::GetField(line, 3, L';'));
  if (code != 18 && code != 38 && code != 39) return false;
  const CString hdr = HeaderWord(line);
  for (int t = 0; t < d->m_nTabCount && t < kMaxTabs; ++t)
    if (d->m_tabInfo[t].nType == 21 && d->m_tabInfo[t].strHdr == hdr) return true;
  return false;
}

// The line a profile line sends: the items of passwords the profile holds empty are left out (a
// read never stores a password, so an empty one is not the device's; the device keeps its own).
CString ProfileLineToSend(const CBrelvanoDlg* d, const CString& line) {
  const CString hdr = HeaderWord(line);
  const int fields = GUI_Base::CountFields(line, L';');
  const int code = TextToInt(GUI_Base::GetField(line, 3, L';'));
  CString out = GUI_Base::GetField(line, 1, L';') + L";" + GUI_Base::GetField(line, 2, L';') + L";" +
                GUI_Base::GetField(line, 3, L';');
  bool dropped = false;
  for (int i = 4; i <= fields; ++i) {
    const CString field = GUI_Base::GetField(line, i, L';');
    const int hash = field.Find(L'#');
    if (hash > 0 && hash == field.GetLength() - 1 && IsNumber(field.Left(hash))) {
      const PARAM_INFO* p = ProfileItemParam(d, hdr, code, TextToInt(field.Left(hash)));
      if (p != nullptr && p->nCtrlType == CTRL_PASSWD) {
        dropped = true;
        continue;
      }
    }
    out += L";" + field;
  }
  const CString sent = dropped ? out : line;
  const int prg = sent.Find(L"PRG;");
  return L"AT^" + (prg >= 0 ? sent.Mid(prg) : sent);
}
}  // namespace

BOOL LoadTextProfile(CBrelvanoDlg* d, const CString& path) {
  d->m_textProfileLines.clear();
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes)) {
    // Nothing was started: nothing is sent.
    d->AddLogLine(d->m_language.LoadString(kTextFileProfileFailed), TRUE);
    return FALSE;
  }
  // A profile is UTF-8 text: a file with zero bytes (UTF-16, binary) or other bytes is not one.
  if (bytes.find('\0') != std::string::npos || !platform::IsValidUtf8(bytes)) {
    TRACE(L"Profile %s refused: not UTF-8 text\n", path);
    AfxMessageBox(d->m_language.LoadString(kTextInvalidProfile), MB_OK);
    return FALSE;
  }
  CString text = CString::FromUtf8(bytes);
  text.Remove(L'\n');
  d->SplitString(d->m_textProfileLines, text, L'\r');
  const std::vector<CString>& lines = d->m_textProfileLines;

  // The profile names the model and the version it was saved for on its first two lines; a file
  // without them is refused as one of another model or version.
  auto matches = [&](size_t n, const wchar_t* key, const CString& expected) {
    if (lines.size() <= n || lines[n].Find(key) < 0) return false;
    CString value = lines[n].Mid(lines[n].Find(key) + static_cast<int>(wcslen(key)));
    CString want = expected;
    return value.Trim() == want.Trim();
  };
  if (!matches(0, L"MODEL=", d->m_defHeader.strS)) {
    AfxMessageBox(L"Profile Not Match Model", MB_OK);
    return FALSE;
  }
  if (!matches(1, L"VERSION=", d->m_defHeader.strV)) {
    AfxMessageBox(L"Profile Not Match Version", MB_OK);
    return FALSE;
  }
  // A profile that is not whole, or holds a text the device cannot carry, changes nothing.
  const CString notWhole = lines.size() > 2 ? ProfileNotWhole(d, bytes, lines) : CString();
  if (!notWhole.IsEmpty()) {
    d->AddLogLine(path + L": " + notWhole + L"; nothing was sent", TRUE);
    AfxMessageBox(d->m_language.LoadString(kTextInvalidProfile), MB_OK);
    return FALSE;
  }
  CString uncarried = ProfileUncarried(d, lines, brelvano::kNothingSent);
  if (uncarried.IsEmpty()) uncarried = ProfileValueRefused(d, lines, brelvano::kNothingSent);
  if (uncarried.IsEmpty()) uncarried = ProfileGapItemsRefused(d, lines, brelvano::kNothingSent);
  if (!uncarried.IsEmpty()) {
    AfxMessageBox(uncarried, MB_OK);
    return FALSE;
  }
  // A line of a page the definition lacks is refused by name: its code could be another page's,
  // and its values would land in that page's parameters. So is a line of a settings page with
  // another code than the page's (a profile of a definition that numbers its pages otherwise): the
  // device would take its items as that other page's. Record pages have codes of their own.
  std::vector<CString> refused;
  for (size_t n = 2; n < d->m_textProfileLines.size();) {
    const CString hdr = HeaderWord(d->m_textProfileLines[n]);
    const CString code = GUI_Base::GetField(d->m_textProfileLines[n], 3, L';');
    bool known = d->m_textProfileLines[n].IsEmpty() || hdr == L"RMAP";
    bool otherCode = false;
    for (int t = 0; !known && t < d->m_nTabCount - 2 && t < kMaxTabs; ++t) {
      const TAB_INFO& tab = d->m_tabInfo[t];
      if (hdr.IsEmpty() || tab.strHdr != hdr) continue;
      if (IsRecordPageType(tab.nType)) {
        known = true;
      } else {
        known = IsNumber(code) && TextToInt(code) == tab.nTabId;
        otherCode = !known;
      }
    }
    if (known) {
      ++n;
      continue;
    }
    const CString what = otherCode ? hdr + L"\" with the code " + code : hdr + L"\"";
    if (std::find(refused.begin(), refused.end(), what) == refused.end()) {
      refused.push_back(what);
      d->AddLogLine(L"Error: the profile's page \"" + what + L" is not in the device's definition; its values were not sent.", CBrelvanoDlg::LogSeverity::Failure);
    }
    d->m_textProfileLines.erase(d->m_textProfileLines.begin() + static_cast<std::ptrdiff_t>(n));
  }
  // A profile left without a line is refused before it touches a page (the record pages would be
  // emptied for a profile that sends nothing).
  if (lines.size() <= 2) {
    AfxMessageBox(L"Profile Empty Data", MB_OK);
    return FALSE;
  }
  d->ApplyProfileToTables(lines);
  return TRUE;
}

LRESULT CBrelvanoDlg::OnChangeTextProfile(WPARAM wParam, LPARAM lParam) {
  (void)wParam;
  // A tab write frees the tab strip between its lines: a profile started then would mix its lines
  // and answers with the write's.
  if (RefuseSendDuringTabWrite()) return 0;
  const CString path = lParam != 0 ? CString(reinterpret_cast<const wchar_t*>(lParam)) : CString();
  if (m_bTextProfileSaving) {
    // A save reads the device: its answers, and the pages' values it writes, are not to be mixed
    // with a change's writes.
    AddLogLine(L"Error: a profile is being saved; nothing was sent", LogSeverity::Failure);
    return 0;
  }
  m_session.ForgetRefusal();
  if (!LoadTextProfile(this, path)) return 0;
  if (m_bOpenedFromFile && !m_bPortOpen) {
    // A file session has no device: the pages taking the profile's values is the whole change.
    AddLogLine(m_language.LoadString(kTextFileProfileChanged), TRUE);
    return 0;
  }

  const unsigned generation = m_nSessionGeneration;
  BeginProfileWrite();
  const size_t count = m_textProfileLines.size();
  // The device's one list, which an older save wrote under every list page: a line of its
  // entries goes to the device once.
  std::vector<CString> listLinesSent;
  // A line unanswered in time or refused fails the change.
  bool bFailed = false;
  for (size_t n = 2; n < count; ++n) {
    const CString line = m_textProfileLines[n];
    if (IsDeviceListLine(this, line)) {
      const CString entries = line.Mid(line.Find(L','));
      if (std::find(listLinesSent.begin(), listLinesSent.end(), entries) != listLinesSent.end()) continue;
      listLinesSent.push_back(entries);
    }
    m_session.SetTextProfileApplying(true);
    m_session.AwaitReply();
    const CString lineOut = ProfileLineToSend(this, line);
    m_session.TextProfileLineOut(lineOut);
    QueueCommand(lineOut, TRUE);
    StartReplyWatchdog(kTextFileReplyWatchdogMs);
    ResetEvent(m_hReadDoneEvent);
    const BOOL bWaited = WaitForReply(m_hReadDoneEvent);
    if (generation != m_nSessionGeneration || GetSafeHwnd() == nullptr) {
      // The session ended under the change (a restart, Disconnect, an unplug): the buttons come back
      // and the change fails in the log. The transfer's end command stays with the session it
      // belongs to (in the next one it would take the place of the ready command), and the wait
      // cursor is the next session's.
      if (GetSafeHwnd() != nullptr) {
        ReleaseProfileControls(FALSE);
        // After a restart the port's session goes on, and its new definition clears the log.
        if (m_bPortOpen)
          LogCutByRestart(m_language.LoadString(kTextFileProfileFailed));
        else
          AddLogLine(m_language.LoadString(kTextFileProfileFailed), LogSeverity::Failure);
      }
      return 0;
    }
    StopReplyWatchdog();
    if (!bWaited || !m_session.ReplyTaken()) {
      bFailed = true;
      break;
    }
    m_dProgressStep = 100.0 / static_cast<double>(count / n);
    if (HasWindow(m_pSettingDlg)) {
      m_pSettingDlg->m_progress.SetPos(static_cast<int>(m_dProgressStep));
      m_pSettingDlg->m_progress.ShowWindow(SW_SHOW);
    }
  }
  EndProfileWrite();
  bFailed = bFailed || m_session.ReplyRefused();
  AddLogLine(m_language.LoadString(bFailed ? kTextFileProfileFailed : kTextFileProfileChanged),
             bFailed ? LogSeverity::Failure : LogSeverity::Normal);
  return 0;
}

namespace {
// The Gap/Group entries of the profile's lines of this tab in place of the ones the page keeps: the
// tab's code and the four after it hold entries 1-100 to 401-500; an entry the profile lacks is the
// device's "no entry" word, which the save leaves out.
void KeepProfileGapRecords(CBrelvanoDlg* d, const std::vector<CString>& lines, int nTab) {
  const TAB_INFO& tab = d->m_tabInfo[nTab];
  std::vector<CString>& kept = d->m_keptPageEntries[nTab];
  kept.assign(kRecordEntries, CString(L"NoData"));
  for (size_t n = 2; n < lines.size(); ++n) {
    if (HeaderWord(lines[n]) != tab.strHdr) continue;
    const int hundred = TextToInt(GUI_Base::GetField(lines[n], 3, L';')) - tab.nTabId;
    if (hundred < 0 || hundred >= kRecordEntries / 100) continue;
    for (const ProfileItem& item : LineItems(lines[n])) {
      const int nn = item.hasHash && IsNumber(item.nn) ? TextToInt(item.nn) : -1;
      if (nn >= 0 && nn < 100) kept[static_cast<size_t>(hundred * 100 + nn)] = item.value;
    }
  }
}
}  // namespace

void CBrelvanoDlg::ApplyProfileToTables(std::vector<CString> lines) {
  if (m_pParamLists == nullptr) return;
  for (int t = 0; t < m_nTabCount - 2 && t < kMaxTabs; ++t) {
    const TAB_INFO& tab = m_tabInfo[t];
    switch (tab.nType) {
      case TAB_TYPE_GEOFENCE:
        if (HasWindow(m_pGeofenceDlg)) m_pGeofenceDlg->ResetRecords();
        for (size_t n = 2; n < lines.size(); ++n)
          if (HeaderWord(lines[n]) == tab.strHdr) ParseProfileValues(lines[n]);
        continue;
      case TAB_TYPE_BLE:
        if (HasWindow(m_pBleDlg)) m_pBleDlg->ResetRecords();
        for (size_t n = 2; n < lines.size(); ++n)
          if (HeaderWord(lines[n]) == tab.strHdr) ApplyProfileBleRows(lines[n]);
        continue;
      case TAB_TYPE_POLYGON:
        for (size_t n = 2; n < lines.size(); ++n)
          if (HeaderWord(lines[n]) == tab.strHdr) ApplyProfileZoneLine(lines[n]);
        continue;
      case 21:
        // Opened from a file, the list page keeps the profile's entries for the next save.
        if (m_bOpenedFromFile) ApplyProfileListEntries(lines, t);
        continue;
      case 22:
      case 23:
        continue;
      case TAB_TYPE_GAP_GROUP:
        // Opened from a file, the record page keeps the profile's entries for the next save.
        if (m_bOpenedFromFile) KeepProfileGapRecords(this, lines, t);
        ApplyProfileToGenericTab(lines, t);
        break;
      default:
        ApplyProfileToGenericTab(lines, t);
        break;
    }
  }
  if (m_bOpenedFromFile) KeepListEntriesOnce();
}

void CBrelvanoDlg::KeepListEntriesOnce() {
  // An older save wrote the device's one list under every list page: an entry another list page
  // keeps in the same place as the owner is the owner's, kept once.
  const int owner = ListOwnerTab();
  const auto own = m_keptPageEntries.find(owner);
  if (owner < 0 || own == m_keptPageEntries.end() || own->second.size() != static_cast<size_t>(kListEntries)) return;
  for (int t = 0; t < m_nTabCount - 2 && t < kMaxTabs; ++t) {
    const auto other = m_keptPageEntries.find(t);
    if (t == owner || m_tabInfo[t].nType != 21 || other == m_keptPageEntries.end() ||
        other->second.size() != own->second.size())
      continue;
    for (size_t p = 0; p < own->second.size(); ++p)
      if (!other->second[p].IsEmpty() && other->second[p] == own->second[p]) other->second[p].Empty();
  }
}

int CBrelvanoDlg::ListOwnerTab() const {
  for (int t = 0; t < m_nTabCount && t < kMaxTabs; ++t)
    if (m_tabInfo[t].nType == 21) return t;
  return -1;
}

void CBrelvanoDlg::ApplyProfileListEntries(const std::vector<CString>& lines, int nTab) {
  const CString& strHdr = m_tabInfo[nTab].strHdr;
  std::vector<CString>& kept = m_keptPageEntries[nTab];
  kept.assign(kListEntries, CString());
  for (size_t n = 2; n < lines.size(); ++n) {
    if (HeaderWord(lines[n]) != strHdr) continue;
    // Codes 18, 38 and 39 hold entries 1-100, 101-200 and 201-300.
    const int code = TextToInt(GetField(lines[n], 3, L';'));
    const int base = code == 18 ? 0 : (code == 38 ? 100 : (code == 39 ? 200 : -1));
    if (base < 0) continue;
    for (const ProfileItem& item : LineItems(lines[n])) {
      const int nn = item.hasHash && IsNumber(item.nn) ? TextToInt(item.nn) : -1;
      if (nn >= 0 && nn < 100) kept[static_cast<size_t>(base + nn)] = item.value;
    }
  }
}

const std::vector<CString>* CBrelvanoDlg::KeptEntries(int nTab, int nCount) const {
  // Only a definition opened from a file keeps entries; its pages keep none before a profile is
  // changed into them (an empty set, never the device's or another page's).
  if (!m_bOpenedFromFile) return nullptr;
  static const std::vector<CString> kNoList(kListEntries, CString());
  static const std::vector<CString> kNoRecords(kRecordEntries, CString(L"NoData"));
  const auto found = m_keptPageEntries.find(nTab);
  if (found != m_keptPageEntries.end() && static_cast<int>(found->second.size()) == nCount) return &found->second;
  return nCount == kRecordEntries ? &kNoRecords : &kNoList;
}

void CBrelvanoDlg::ApplyProfileToGenericTab(const std::vector<CString>& lines, int nTab) {
  const TAB_INFO& tab = m_tabInfo[nTab];
  CPtrList& list = m_pParamLists[nTab];
  CString bits;
  BOOL bBitsRead = FALSE;
  // The scan position: a line and an item of it.
  size_t scanLine = 2;
  size_t scanItem = 0;
  int position = 0;
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr; ++position) {
    auto* p = static_cast<PARAM_INFO*>(list.GetNext(pos));
    if (p == nullptr) continue;
    if (p->bAssign == 1 && !bBitsRead) {
      // The assignment bits of the tab, one per list position, from its RMAP line.
      bBitsRead = TRUE;
      const CString key = L"RMAP,PRG;;" + p->strMapId.Left(2) + L";" + p->strMapId.Mid(2);
      for (const CString& line : lines) {
        if (line.Find(key) < 0) continue;
        const int hash = line.Find(L'#');
        bits = IntToBinaryText(hash >= 0 ? line.Mid(hash + 1) : CString());
        bits.MakeReverse();
        break;
      }
    }
    // The first item from the scan position with the tab's header, the parameter's code and its
    // element number; a parameter without one leaves the scan where it was.
    BOOL bFound = FALSE;
    CString value;
    size_t l = scanLine;
    size_t i = scanItem;
    for (; l < lines.size() && !bFound; ++l, i = 0) {
      const CString& line = lines[l];
      if (HeaderWord(line) != p->strHdr && HeaderWord(line) != tab.strHdr) continue;
      if (TextToInt(GetField(line, 3, L';')) != p->nTabId || GetField(line, 3, L';').IsEmpty()) continue;
      const std::vector<ProfileItem> items = LineItems(line);
      for (; i < items.size(); ++i) {
        if (items[i].nn.IsEmpty() || !IsNumber(items[i].nn) || TextToInt(items[i].nn) != p->nId) continue;
        value = items[i].value;
        bFound = TRUE;
        scanLine = l;
        scanItem = i + 1;
        break;
      }
    }
    if (!bFound) continue;
    p->bValueGiven = TRUE;
    switch (p->nCtrlType) {
      case CTRL_COMBO:
        if (m_deviceInfo.bJsonParam) {
          const int option = brelvano::ComboChoiceFromDevice(*p, value, brelvano::ComboForm::kLabel);
          if (option >= 0) p->strValue = brelvano::EncodeComboChoice(*p, option, brelvano::ComboForm::kLabel);
        } else {
          p->strValue = value;
        }
        break;
      case CTRL_EDIT:
      case CTRL_PASSWD:
      case CTRL_IP:
      case CTRL_EDIT_BUTTON:
      case CTRL_EDIT_NUMBER:
        p->strValue = value;
        break;
      case CTRL_ALERT_ID:
        p->strValue = value.Left(2);
        // The alert number is kept whether or not its page is shown.
        p->strAlertId = brelvano::AlertNumberFromDevice(value.Mid(2), m_deviceInfo.bJsonParam != 0);
        break;
      case CTRL_S_ASSIGN:
      case CTRL_M_ASSIGN:
      case CTRL_L_ASSIGN:
        p->assign.nNo = HexTextToLong(value);
        p->assign.bValid = p->assign.nNo != 0 ? TRUE : FALSE;
        // A bit the map does not hold reads as 0.
        p->strValue = position < bits.GetLength() ? CString(bits[position]) : CString(L"0");
        break;
      default:
        break;
    }
  }
}

namespace {
// A record of the profile above the definition's slots has no place in the page (nor, opened from a
// file, in a profile saved afterwards): the log names it rather than losing it unsaid.
void LogProfileRecordAbove(CBrelvanoDlg* d, const wchar_t* what, int n, int nSlots) {
  CString line;
  line.Format(L"Error: the profile's %s record %d is above the definition's %d slots; the page does not hold it.", what, n, nSlots);
  d->AddLogLine(line, CBrelvanoDlg::LogSeverity::Failure);
}
}  // namespace

void CBrelvanoDlg::ParseProfileValues(const CString& strLine) {
  if (!HasWindow(m_pGeofenceDlg)) return;
  const int code = TextToInt(GetField(strLine, 3, L';'));
  const DefinitionView def = NumberedDefinition();
  for (const ProfileItem& item : LineItems(strLine)) {
    // An item with a short value or no element number is left out.
    if (!IsNumber(item.nn) || item.value.GetLength() < kGeofenceValueChars) {
      TRACE(L"profile geofence item '%s' skipped\n", item.nn);
      continue;
    }
    GEOFENCE_INFO rec;
    if (!DecodeGeofenceItem(def, code, TextToInt(item.nn), item.value, rec)) continue;
    if (rec.nId > g_nGeofenceCount) LogProfileRecordAbove(this, L"geofence", rec.nId, g_nGeofenceCount);
    if (rec.nId < 1 || rec.nId > g_nGeofenceCount) continue;
    m_pGeofenceDlg->StoreRecord(rec);
    StoreGeofenceRecord(rec);
  }
}

void CBrelvanoDlg::ApplyProfileBleRows(const CString& strLine) {
  if (TextToInt(GetField(strLine, 3, L';')) != kBleCode) return;
  const DefinitionView def = NumberedDefinition();
  for (const ProfileItem& item : LineItems(strLine)) {
    if (!IsNumber(item.nn) || item.value.GetLength() < 2) continue;
    BLE_INFO rec;
    if (!DecodeBleItem(def, TextToInt(item.nn), item.value, rec)) continue;
    if (rec.nSlot > g_nBleCount) {
      LogProfileRecordAbove(this, L"BLE", rec.nSlot, g_nBleCount);
      continue;
    }
    if (HasWindow(m_pBleDlg)) m_pBleDlg->StoreRecord(rec);
    StoreBleRecord(rec);
  }
}

void CBrelvanoDlg::ApplyProfileZoneLine(const CString& strLine) {
  if (TextToInt(GetField(strLine, 3, L';')) != kZoneCode || m_pPolygonTable == nullptr) return;
  const std::vector<ProfileItem> items = LineItems(strLine);
  if (items.empty()) return;
  const ProfileItem& item = items.front();
  const int z = TextToInt(item.nn);
  // A zone the table does not hold, or a value too short for its fields, is left out.
  if (!IsNumber(item.nn) || z < 0 || z >= std::min(m_nPolygonMax, kPointListZones) || item.value.GetLength() < kZoneValueChars) {
    TRACE(L"profile zone item '%s' skipped\n", item.nn);
    return;
  }
  // The whole zone value, its further settings too, as the device's own answer is read: the
  // zone's page then shows what the line writes into the device.
  DecodeZoneItem(NumberedDefinition(), z, item.value, m_pPolygonTable[z]);
}
