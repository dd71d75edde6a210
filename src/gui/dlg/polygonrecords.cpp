/*
 * Builds and reads the text packets that carry a polygon zone to and from the device. A zone goes
 * out as a settings packet (number 1), then one point packet per block of points (numbers 2 to
 * nBlocks + 1), then an end packet (nBlocks + 2); every packet carries the total nBlocks + 2.
 * PolygonBlocksFromPointText splits the page's point text into those blocks. PolygonWriteChain
 * paces the sending: each acknowledgement of the awaited packet number tells the caller which
 * packet to send next. Replies are cut at their sub-command by PolygonSubReply, then split at
 * semicolons into zone settings or a point block.
 */
#include "gui/dlg/polygonrecords.h"

#include "platform/crt.h"

namespace brelvano {

namespace {

using Fields = std::vector<CString>;

// The fields of a text between separators, carriage returns and line feeds dropped; field k
// (from 1) is entry k - 1.
Fields SplitFields(const CString& text, wchar_t sep) {
  // "a@b@" gives "a", "b" and a final empty field, and an empty text gives one empty field. Line
  // feeds are dropped rather than treated as separators, so "1@2@\n3@4@" yields 1, 2, 3, 4 and a
  // trailing empty field.
  Fields fields;
  CString field;
  const int length = text.GetLength();
  for (int i = 0; i < length; ++i) {
    const wchar_t ch = text.GetAt(i);
    if (ch == L'\r' || ch == L'\n') continue;
    if (ch == sep) {
      fields.push_back(field);
      field.Empty();
    } else {
      field += ch;
    }
  }
  fields.push_back(field);
  return fields;
}

// Fields are numbered from 1. A number outside the fields gives empty text, which IntField reads
// as 0, so a short reply leaves its later members 0 or empty.
CString RecordsField(const Fields& fields, int n) {
  return n >= 1 && n <= static_cast<int>(fields.size()) ? fields[static_cast<size_t>(n - 1)] : CString();
}

int IntField(const Fields& fields, int n) { return _wtoi(RecordsField(fields, n)); }

}  // namespace

// Rounds up, so a partial last block counts as a whole one. With 12 points and 5 points a block,
// this gives 2 full blocks plus 1, which is 3. Points beyond kMaxPointsPerZone are not counted.
int PolygonBlockCount(int nPoints) {
  if (nPoints <= 0) return 0;
  if (nPoints > kMaxPointsPerZone) nPoints = kMaxPointsPerZone;
  return nPoints / kPointsPerBlock + (nPoints % kPointsPerBlock != 0 ? 1 : 0);
}

std::vector<POLYGON_POINT_BLOCK> PolygonBlocksFromPointText(const CString& pointText, int nPoints, int nZone) {
  const int nBlocks = PolygonBlockCount(nPoints);
  // Point slots past nPoints stay as constructed.
  std::vector<POLYGON_POINT_BLOCK> blocks(static_cast<size_t>(nBlocks));
  const Fields fields = SplitFields(pointText, L'@');
  for (int i = 0; i < nBlocks; ++i) {
    POLYGON_POINT_BLOCK& block = blocks[static_cast<size_t>(i)];
    block.nPolygonIndex = nZone;
    block.nPacketNo = i + 2;
    block.nPacketTotal = nBlocks + 2;
    for (int p = 0; p < kPointsPerBlock; ++p) {
      if (i * kPointsPerBlock + p >= nPoints) break;
      // Block i, point p takes longitude from field 10*i + 2p + 1 and latitude from the next
      // field. Block 0 point 0 uses fields 1 and 2; block 1 point 0 uses fields 11 and 12.
      block.point[p].strLng = RecordsField(fields, 10 * i + 2 * p + 1);
      block.point[p].strLat = RecordsField(fields, 10 * i + 2 * p + 2);
    }
  }
  return blocks;
}

CString PointTextFromPolygonBlocks(const POLYGON_POINT_BLOCK* pBlocks, int nBlocks) {
  CString text;
  // Every slot of every block is written, whether filled or not; a null pBlocks gives empty text.
  for (int i = 0; pBlocks != nullptr && i < nBlocks; ++i)
    for (const auto& point : pBlocks[i].point) text += point.strLng + L"@" + point.strLat + L"\n";
  return text;
}

// Keeps the zone at index n but marks it inactive with no points. Its text settings become "0",
// and strRole11 and the extras become empty.
void ResetErasedPolygonZone(POLYGON_INFO& zone, int n) {
  zone.nIndex = n;
  zone.bActive = zone.nRole1 = zone.nRole4 = zone.nRole8 = zone.nRole10 = 0;
  zone.nPointCount = zone.nOutActive = zone.bHasOutActive = zone.nReserved = 0;
  for (CString* text : {&zone.strRole2, &zone.strRole3, &zone.strRole5, &zone.strRole6, &zone.strRole7,
                        &zone.strRole9, &zone.strReserved5})
    *text = L"0";
  zone.strRole11.Empty();
  for (CString& extra : zone.strExtra) extra.Empty();
}

// Only the point count, the two bUp flags and the extras are touched; every other setting stays.
void ClearNumberedPolygonZone(POLYGON_INFO& zone) {
  zone.nPointCount = zone.bUpRole1 = zone.bUpRole2 = 0;
  for (int i = 0; i < kPolygonExtras; ++i) {
    zone.strExtra[i].Empty();
    zone.nExtraType[i] = 5;
  }
}

// Fields are joined by d in this order: "PLG", packet number 1, the total nBlocks + 2, the zone
// index, then the settings.
CString BuildPolygonSettingsPacket(const POLYGON_INFO& zone, int nBlocks, const CString& d) {
  CString packet;
  packet.Format(L"PLG%s1%s%d%s%d%s%d%s%s%s%s%s%d%s%s%s%s%s%s%s%d%s%s%s%d%s%s", d, d, nBlocks + 2, d,
                zone.nIndex, d, zone.nRole1, d, zone.strRole2, d, zone.strRole3, d, zone.nRole4, d,
                zone.strRole5, d, zone.strRole6, d, zone.strRole7, d, zone.nRole8, d, zone.strRole9, d,
                zone.nRole10, d, zone.strRole11);
  // Only non-empty extras are appended, so the number of fields varies from zone to zone.
  for (const CString& extra : zone.strExtra)
    if (!extra.IsEmpty()) packet += d + extra;
  return packet;
}

CString BuildPolygonPointPacket(const POLYGON_POINT_BLOCK& block, int nBlockIndex, int nBlocks) {
  CString packet;
  packet.Format(L"PLG;%d;%d;%d", nBlockIndex + 2, nBlocks + 2, block.nPolygonIndex);
  // Every slot of the block is appended, so a short last block still carries empty longitude and
  // latitude fields.
  for (const auto& point : block.point) packet += L";" + point.strLng + L";" + point.strLat;
  return packet;
}

CString BuildPolygonEndPacket(const POLYGON_INFO& zone, int nBlocks) {
  CString packet;
  // The end packet's number equals the total, which is the last number PolygonWriteChain awaits.
  packet.Format(L"PLG;%d;%d;%d;%d", nBlocks + 2, nBlocks + 2, zone.nIndex, zone.bActive);
  return packet;
}

CString BuildPolygonRequest(const wchar_t* subCommand, int nZone) {
  CString request;
  request.Format(L"PLC;%s;%d", subCommand, nZone);
  return request;
}

CString BuildNumberedPolygonDeleteLine(const CString& unitId, int nZone, const CString& zeroValues) {
  CString line;
  // The zone is written numbered from 0 with two digits: zone 12 becomes "11", and zone 1 becomes
  // "00".
  line.Format(L"AT^PRG;%s;53;%02d#000000%s", unitId, nZone - 1, zeroValues);
  return line;
}

// Drops everything before the first occurrence of the sub-command. Returns empty when the
// sub-command is absent, which makes both readers fill zeros and empty text.
CString PolygonSubReply(const CString& line, const wchar_t* subCommand) {
  const int at = line.Find(subCommand);
  return at < 0 ? CString() : line.Mid(at);
}

void ReadPolygonGroupInfo(const CString& subReply, POLYGON_INFO& zone) {
  const Fields f = SplitFields(subReply, L';');
  // Field 1 is the sub-command itself, so the values start at field 2.
  zone.nIndex = IntField(f, 2);
  zone.bActive = IntField(f, 3);
  zone.nRole1 = IntField(f, 4);
  zone.strRole2 = RecordsField(f, 5);
  zone.strRole3 = RecordsField(f, 6);
  zone.nRole4 = IntField(f, 7);
  zone.strRole5 = RecordsField(f, 8);
  zone.strRole6 = RecordsField(f, 9);
  zone.strRole7 = RecordsField(f, 10);
  zone.nRole8 = IntField(f, 11);
  zone.strRole9 = RecordsField(f, 12);
  zone.nRole10 = IntField(f, 13);
  zone.nPointCount = IntField(f, 14);
  zone.strRole11 = RecordsField(f, 15);
  for (int i = 0; i < kPolygonExtras; ++i) zone.strExtra[i] = RecordsField(f, i + 16);
}

void ReadPolygonGroupPos(const CString& subReply, POLYGON_POINT_BLOCK& block) {
  const Fields f = SplitFields(subReply, L';');
  block.nPolygonIndex = IntField(f, 2);
  block.nPacketNo = IntField(f, 3);
  block.nPacketTotal = IntField(f, 4);
  for (int p = 0; p < kPointsPerBlock; ++p) {
    // Point p sits at fields 5 + 2p and 6 + 2p, after the zone index, packet number and total.
    block.point[p].strLng = RecordsField(f, 5 + 2 * p);
    block.point[p].strLat = RecordsField(f, 6 + 2 * p);
  }
}

// Packet 1, the settings packet, is awaited first, and no point block has been sent yet.
void PolygonWriteChain::Start(int nBlocks) {
  m_bActive = true;
  m_nBlocks = nBlocks;
  m_nNextBlock = 0;
  m_nAwaitedPacket = 1;
  m_nBlockToSend = 0;
}

PolygonWriteChain::Step PolygonWriteChain::OnAcknowledgement(const CString& line, bool bFieldSix) {
  if (!m_bActive) return Ignore;
  // An error anywhere in the line ends the chain, whatever packet was awaited.
  if (line.Find(L"-Error") >= 0) {
    Reset();
    return Failed;
  }
  const Fields f = SplitFields(line, L';');
  const int field = bFieldSix ? 6 : 5;
  if (static_cast<int>(f.size()) < field) return Ignore;
  const int acked = IntField(f, field);
  // An acknowledgement of any other packet number, such as a repeat or a stray, changes nothing.
  if (acked != m_nAwaitedPacket) return Ignore;
  if (acked == m_nBlocks + 2) {
    Reset();
    return Complete;
  }
  // Trace with nBlocks 2: ack 1 sends block 0 and awaits 2; ack 2 sends block 1 and awaits 3; ack
  // 3 sends the end packet and awaits 4; ack 4 completes. With nBlocks 0, ack 1 goes straight to
  // the end packet.
  if (m_nNextBlock < m_nBlocks) {
    m_nBlockToSend = m_nNextBlock++;
    m_nAwaitedPacket = m_nBlockToSend + 2;
    return SendPointBlock;
  }
  m_nAwaitedPacket = m_nBlocks + 2;
  return SendEnd;
}

}  // namespace brelvano
