// The $-command polygon replies of the main window: the zone-by-zone list read, the points of a
// zone, the erase and service answers, and the packet-by-packet "PLG" write of one zone, each packet
// sent when the device has acknowledged the one before; and the commands that clear every zone or
// every circular geofence on the device.
#include "gui/dlg/brelvanodlg.h"
#include "gui/dlg/brelvanodlg_helpers.h"
#include "gui/dlg/polygonrecords.h"
#include "gui/dlg/settingdlg.h"
#include "platform/clock.h"
#include "platform/crt.h"
#include "platform/trace.h"

using brelvano::HasWindow;
using brelvano::PolygonWriteChain;

namespace {
// Period in milliseconds that ArmReplyWatchdog hands to StartReplyWatchdog each time the session
// watchdog is rearmed.
constexpr UINT kPolygonWatchdogMs = 100;
// The pause after a command that clears a whole table on the device.
constexpr DWORD kClearCommandPauseMs = 500;
}  // namespace

// Under the up protocol an empty command is queued; otherwise the header prefix strS is put before
// the erase text. The calling thread then sleeps for the clear pause either way.
void CBrelvanoDlg::SendEraseAllPolygons() {
  QueueCommand(m_bUpProtocol ? CString() : m_defHeader.strS + L"PLC;;02;ErasePolygonGroup;A", 1);
  Sleep(kClearCommandPauseMs);
}

void CBrelvanoDlg::SendInitCircleGeo() {
  QueueCommand(m_bUpProtocol ? CString() : m_defHeader.strS + L"CMD;;02;InitCircleGeo", 1);
  Sleep(kClearCommandPauseMs);
}

// The first name in the table that occurs anywhere in the line picks the parser, and no later name
// is tried. A parser's exception is traced and swallowed, and a line that names none of them is
// only traced.
void CBrelvanoDlg::RoutePolygonReply(const CString& line) {
  static const wchar_t* const kSubCommands[] = {L"GetPolygonGroupInfo", L"GetPolygonGroupPos", L"ErasePolygonGroup",
                                                L"GetPolygonServiceInfo"};
  for (const wchar_t* sub : kSubCommands) {
    if (line.Find(sub) < 0) continue;
    try {
      // Comparing pointers works because sub is taken from this same array.
      if (sub == kSubCommands[0]) ParsePolygonGroupInfoReply(line);
      else if (sub == kSubCommands[1]) ParsePolygonGroupPosReply(line);
      else if (sub == kSubCommands[2]) ParseErasePolygonGroupReply(line);
      else ParsePolygonServiceInfoReply(line);
    } catch (...) {
      TRACE(L"ERROR %s %d\n", CString(__FILE__), __LINE__);
    }
    return;
  }
  TRACE(L"Extra Polygon Command\n");
}

// The text is copied to a local because only its address travels with the message; SendMessage
// returns after the handler ran, so the local outlives its use.
void CBrelvanoDlg::SendPolygonCommand(const CString& body) {
  CString text = body;
  SendMessage(WM_SEND_FRAMED_COMMAND, 0, reinterpret_cast<LPARAM>(&text));
}

// Zones are read one at a time from 1 to m_nPolygonMax. m_nPolygonReadIndex is 1-based, so zone 1
// lives in table slot 0.
void CBrelvanoDlg::ParsePolygonGroupInfoReply(CString line) {
  if (m_bUpProtocol) return;
  if (m_pPolygonTable == nullptr || m_nPolygonReadIndex < 1 || m_nPolygonReadIndex > m_nPolygonMax) {
    TRACE(L"zone list reply outside the zone table (read index %d)\n", m_nPolygonReadIndex);
    return;
  }
  if (!m_session.TakesZoneListAnswer()) {
    TRACE(L"zone list reply after the read ended (read index %d)\n", m_nPolygonReadIndex);
    return;
  }
  // The answer names its zone: one for another zone than the one asked (a repeat, a late answer, an
  // unasked one) is not the asked zone's, and changes nothing.
  POLYGON_INFO answered = m_pPolygonTable[m_nPolygonReadIndex - 1];
  // The reply is parsed into a copy, so an answer for the wrong zone leaves the table untouched.
  brelvano::ReadPolygonGroupInfo(brelvano::PolygonSubReply(line, L"GetPolygonGroupInfo"), answered);
  if (answered.nIndex != m_nPolygonReadIndex) {
    CString text;
    text.Format(L"Zone list: the answer for zone %d came while zone %d was asked for; not used", answered.nIndex,
                m_nPolygonReadIndex);
    AddLogLine(text, TRUE);
    return;
  }
  POLYGON_INFO& zone = m_pPolygonTable[m_nPolygonReadIndex - 1];
  zone = answered;
  // A count below 0 or above kMaxPointsPerZone is logged and set to 0, so no point of that zone is
  // read.
  if (zone.nPointCount < 0 || zone.nPointCount > brelvano::kMaxPointsPerZone) {
    CString refusal;
    refusal.Format(L"Zone %d: the device reports %d points, a zone holds at most %d; its points are not read.",
                   m_nPolygonReadIndex, zone.nPointCount, brelvano::kMaxPointsPerZone);
    AddLogLine(refusal, TRUE);
    zone.nPointCount = 0;
  }
  // The index moves on before the awaited step ends, so the next request below asks for the next
  // zone.
  ++m_nPolygonReadIndex;
  EndAwaitedStep(DeviceStep::ZoneList);
  // m_nCurTab is range-checked before it indexes m_tabInfo.
  const bool onPolygonTab = m_nCurTab >= 0 && m_nCurTab < kMaxTabs && m_tabInfo[m_nCurTab].nType == TAB_TYPE_POLYGON;
  // A profile read goes on whichever tab is shown.
  if (!onPolygonTab && !m_session.ProfileReading()) {
    // The user left the page: the read ends here.
    m_session.ZoneListReadEnds();
    return;
  }
  // For example, with m_nPolygonMax 10 and zone 3 just answered, the index is 4 and zone 4 is
  // asked for. The step is awaited only outside a profile read; in a profile read, whoever waits
  // on m_hPolygonReadEvent paces the reads.
  if (m_nPolygonReadIndex <= m_nPolygonMax) {
    const CString request = brelvano::BuildPolygonRequest(L"GetPolygonGroupInfo", m_nPolygonReadIndex);
    if (!m_session.ProfileReading()) AwaitDeviceStep(DeviceStep::ZoneList, m_defHeader.strS + request);
    SendPolygonCommand(request);
    return;
  }
  // After the last zone, a profile read is only signalled. Otherwise the read ends, the page
  // refreshes its list (wParam 0), and the buttons and tabs come back.
  if (m_session.ProfileReading()) {
    if (m_hPolygonReadEvent != nullptr) SetEvent(m_hPolygonReadEvent);
    return;
  }
  m_session.ZoneListReadEnds();
  if (HasWindow(m_pSettingDlg)) {
    m_pSettingDlg->SendMessage(WM_POLYGON_LIST_UPDATE, 0, 0);
    m_pSettingDlg->EnablePolygonButtons(TRUE);
  }
  EnableTabControl(TRUE);
}

void CBrelvanoDlg::ParsePolygonGroupPosReply(CString line) {
  const CString sub = brelvano::PolygonSubReply(line, L"GetPolygonGroupPos");
  CSettingDialog* page = HasWindow(m_pSettingDlg) ? m_pSettingDlg : nullptr;
  // Blocks fill page->m_pPointBlocks in order, and packet numbers run two ahead of the slot. For
  // example, after two blocks are stored, slot 2 takes only packet 4.
  if (page != nullptr && page->m_pPointBlocks != nullptr) {
    // Packets that arrive after every expected block is in are dropped.
    if (page->m_nPointBlocksRead >= page->m_nPointBlockCount) return;
    // Only the zone asked for, its packets in order (the first point packet is number 2): a packet
    // of another zone (a late answer to another EDIT) or one out of turn changes nothing.
    POLYGON_POINT_BLOCK block;
    brelvano::ReadPolygonGroupPos(sub, block);
    // A profile read awaits m_nPolygonReadZone; otherwise the awaited zone is the page's edit
    // zone.
    const int zone = m_session.ProfileReading() ? m_nPolygonReadZone : page->m_nEditZone;
    if (block.nPolygonIndex != zone || block.nPacketNo != page->m_nPointBlocksRead + 2) {
      CString text;
      text.Format(L"Points of zone %d (packet %d) came while packet %d of zone %d was awaited: not used",
                  block.nPolygonIndex, block.nPacketNo, page->m_nPointBlocksRead + 2, zone);
      AddLogLine(text, TRUE);
      return;
    }
    page->m_pPointBlocks[page->m_nPointBlocksRead] = block;
    ++page->m_nPointBlocksRead;
    if (page->m_nPointBlocksRead == page->m_nPointBlockCount) {
      if (m_session.ProfileReading()) {
        const int zone = m_nPolygonReadZone;
        if (m_pZonePointBlocks != nullptr && zone >= 1 && zone <= m_nPolygonMax) {
          // At most kPointBlocksPerZone blocks are copied. Zone z's run starts at (z - 1) *
          // kPointBlocksPerZone in m_pZonePointBlocks.
          const int n = page->m_nPointBlockCount < kPointBlocksPerZone ? page->m_nPointBlockCount : kPointBlocksPerZone;
          for (int i = 0; i < n; ++i)
            m_pZonePointBlocks[(zone - 1) * kPointBlocksPerZone + i] = page->m_pPointBlocks[i];
        }
        if (m_hPolygonReadEvent != nullptr) SetEvent(m_hPolygonReadEvent);
      } else {
        page->SendMessage(WM_POLYGON_LIST_UPDATE, 1, 0);
      }
    }
  }
  // This is reached after a stored block, or when there is no page or block array; refused packets
  // returned earlier and do not signal.
  if (page != nullptr && page->m_bWaitPoints && m_hPolygonReadEvent != nullptr) SetEvent(m_hPolygonReadEvent);
}

void CBrelvanoDlg::ParseErasePolygonGroupReply(CString line) {
  // Field 2 of the sub-reply is the erased 1-based zone number. An empty field or an out-of-range
  // number changes nothing.
  const CString field = GetField(brelvano::PolygonSubReply(line, L"ErasePolygonGroup"), 2, L';');
  if (field.IsEmpty()) return;
  const int n = _wtoi(field);
  if (m_pPolygonTable == nullptr || n < 1 || n > m_nPolygonMax) return;
  brelvano::ResetErasedPolygonZone(m_pPolygonTable[n - 1], n);
}

void CBrelvanoDlg::ParsePolygonServiceInfoReply(CString line) {
  // Fields 6 and 7 are taken from the whole line, not the sub-reply. The settings reply below
  // carries the same two values in fields 5 and 6.
  m_bPolygonServiceEnable = _wtoi(GetField(line, 6, L';'));
  m_nPolygonServiceValue = _wtoi(GetField(line, 7, L';'));
  if (m_session.ProfileReading() && m_hPolygonReadEvent != nullptr) SetEvent(m_hPolygonReadEvent);
}

void CBrelvanoDlg::ParsePolygonSettingsReply(CString line) {
  m_bPolygonServiceEnable = _wtoi(GetField(line, 5, L';'));
  m_nPolygonServiceValue = _wtoi(GetField(line, 6, L';'));
}

void CBrelvanoDlg::SendPolygonPointBlock() {
  // The chain says which block is due. An index outside the prepared blocks sends nothing.
  const int nBlock = m_polygonWrite.BlockToSend();
  const int nCount = static_cast<int>(m_polygonWriteBlocks.size());
  if (nBlock < 0 || nBlock >= nCount) return;
  SendPolygonCommand(brelvano::BuildPolygonPointPacket(m_polygonWriteBlocks[nBlock], nBlock, nCount));
}

void CBrelvanoDlg::EndPolygonWrite() {
  // This is shared by completion, failure and timeout: the timer stops, the chain and its blocks
  // are dropped, and the write lock is released.
  KillTimer(TIMER_POLYGON_WRITE);
  m_polygonWrite.Reset();
  m_polygonWriteBlocks.clear();
  m_polygonWriteLock.Release();
}

void CBrelvanoDlg::SendPolygonEndPacket() {
  if (m_pPolygonTable == nullptr || m_nPolygonWriteZone < 1 || m_nPolygonWriteZone > m_nPolygonMax) return;
  // The end packet is built from the written zone's table entry and the chain's block count;
  // without a valid zone nothing is sent.
  SendPolygonCommand(brelvano::BuildPolygonEndPacket(m_pPolygonTable[m_nPolygonWriteZone - 1], m_polygonWrite.BlockCount()));
}

// SetTimer with the same id replaces a running timer, so the timeout counts from the latest packet
// sent.
void CBrelvanoDlg::ArmPolygonWriteTimeout() { SetTimer(TIMER_POLYGON_WRITE, kPolygonAckTimeoutMs); }

void CBrelvanoDlg::OnPolygonWriteTimeout() {
  // The timer is killed first so it cannot fire again. A chain that has already ended makes the
  // tick a no-op.
  KillTimer(TIMER_POLYGON_WRITE);
  if (!m_polygonWrite.IsActive()) return;
  EndPolygonWrite();
  CString text;
  text.Format(L"Polygon zone %d was not written: the device did not acknowledge it.", m_nPolygonWriteZone);
  AddLogLine(text, LogSeverity::Failure);
  EnableTabControl(TRUE);
}

void CBrelvanoDlg::ParsePolygonWriteReply(CString line) {
  try {
    // The second argument is true only when the device's buyer string equals the one literal
    // compared here.
    switch (m_polygonWrite.OnAcknowledgement(line, m_deviceInfo.strBuyer == L"LOMBIQ")) {
      case PolygonWriteChain::SendPointBlock:
        ArmPolygonWriteTimeout();
        SendPolygonPointBlock();
        break;
      case PolygonWriteChain::SendEnd:
        ArmPolygonWriteTimeout();
        SendPolygonEndPacket();
        break;
      // The page gets wParam 2 and a pointer to the written zone's table entry.
      case PolygonWriteChain::Complete:
        EndPolygonWrite();
        if (HasWindow(m_pSettingDlg) && m_pPolygonTable != nullptr && m_nPolygonWriteZone >= 1 &&
            m_nPolygonWriteZone <= m_nPolygonMax)
          m_pSettingDlg->SendMessage(WM_POLYGON_LIST_UPDATE, 2,
                                     reinterpret_cast<LPARAM>(&m_pPolygonTable[m_nPolygonWriteZone - 1]));
        EnableTabControl(TRUE);
        break;
      case PolygonWriteChain::Failed: {
        EndPolygonWrite();
        // The device's refusal is applied before the failure is logged and the tabs are
        // re-enabled.
        ApplyDeviceRefusal();
        CString text;
        text.Format(L"Polygon zone %d was not written: the device answered with an error.", m_nPolygonWriteZone);
        AddLogLine(text, LogSeverity::Failure);
        EnableTabControl(TRUE);
        break;
      }
      // An unrelated line leaves the timer running, so it does not lengthen the wait for the real
      // acknowledgement.
      case PolygonWriteChain::Ignore: break;
    }
  } catch (...) {
    TRACE(L"ERROR %s %d\n", CString(__FILE__), __LINE__);
  }
}

// The session's watchdog is rearmed before the reply watchdog is started with the short polygon
// period.
void CBrelvanoDlg::ArmReplyWatchdog() {
  m_session.RearmWatchdog();
  StartReplyWatchdog(kPolygonWatchdogMs);
}
