// Tables of cases for polygon zones on the wire: blocks by point count, the write sequence of
// packets, the "PLG" packets with their separators, the numbered deletion line and the fields of
// the device's polygon replies.
#include "gui/dlg/polygonrecords.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "gui/dlg/brelvanodlg.h"

namespace polygonrecords_test {

using namespace brelvano;

// Point i is (100+i).000001@(30+i).000002@, so every point differs and a test can tell which slot
// holds which; lines join with "\n" and the last has no line end.
CString PointText(int n) {
  CString text;
  for (int i = 0; i < n; ++i) {
    CString line;
    line.Format(L"%d.000001@%d.000002@", 100 + i, 30 + i);
    if (i > 0) text += L"\n";
    text += line;
  }
  return text;
}

// Five points fill a block; blocks are numbered as packets from 2 with a total of blocks + 2.
// Worked: 12 points give 3 blocks, the last holding 2, as packets 2, 3 and 4 of 5.
TEST(PolygonRecords, BlocksByPointCount) {
  struct Case {
    int points;
    int blocks;
    int filledInLast;
  } cases[] = {{0, 0, 0}, {1, 1, 1}, {3, 1, 3}, {5, 1, 5}, {6, 2, 1}, {7, 2, 2}, {10, 2, 5}, {12, 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    // Zone number 4 is stamped into every block.
    const auto blocks = PolygonBlocksFromPointText(PointText(c.points), c.points, 4);
    ASSERT_EQ(static_cast<int>(blocks.size()), c.blocks);
    for (int i = 0; i < c.blocks; ++i) {
      EXPECT_EQ(blocks[i].nPolygonIndex, 4);
      // Packet 1 and the last packet belong to the settings and end packets, as the packet test
      // below shows.
      EXPECT_EQ(blocks[i].nPacketNo, i + 2);
      EXPECT_EQ(blocks[i].nPacketTotal, c.blocks + 2);
    }
    if (c.blocks == 0) continue;
    const POLYGON_POINT_BLOCK& last = blocks.back();
    // Slots past the last point stay empty in both fields.
    for (int p = 0; p < kPointsPerBlock; ++p) {
      EXPECT_EQ(last.point[p].strLng.IsEmpty(), p >= c.filledInLast) << p;
      EXPECT_EQ(last.point[p].strLat.IsEmpty(), p >= c.filledInLast) << p;
    }
    // Point p of the zone is point p mod 5 of block p / 5, longitude first.
    const int p = c.points - 1;
    CString lng, lat;
    lng.Format(L"%d.000001", 100 + p);
    lat.Format(L"%d.000002", 30 + p);
    EXPECT_EQ(blocks[p / 5].point[p % 5].strLng, lng);
    EXPECT_EQ(blocks[p / 5].point[p % 5].strLat, lat);
  }
}

// A count beyond what a zone holds never asks for more than the zone's blocks, and no count overflows.
TEST(PolygonRecords, BlockCountStaysWithinAZone) {
  // Counts round up to whole blocks of five and are capped at kPointBlocksPerZone, expected here
  // as 60: 299 points need 60 blocks, 301 would need 61 and still get 60, and negatives give 0.
  const struct {
    int points;
    int blocks;
  } cases[] = {{INT_MIN, 0}, {-1, 0}, {299, 60}, {300, 60}, {301, 60}, {99999999, 60}, {INT_MAX, 60}};
  for (const auto& c : cases) EXPECT_EQ(PolygonBlockCount(c.points), c.blocks) << c.points;
  // The count, not the text, sets the number of blocks: three points of text with INT_MAX as count
  // still give a full zone.
  EXPECT_EQ(PolygonBlocksFromPointText(PointText(3), INT_MAX, 1).size(), static_cast<size_t>(kPointBlocksPerZone));
}

TEST(PolygonRecords, BlocksGoBackToTheMapAsFiveLinesEach) {
  const auto blocks = PolygonBlocksFromPointText(L"1.5@2.5@\n3.5@4.5@", 2, 1);
  // Each of the five slots becomes one line "lng@lat" without the closing '@' of the file form; an
  // empty slot becomes "@".
  EXPECT_EQ(PointTextFromPolygonBlocks(blocks.data(), 1), CString(L"1.5@2.5\n3.5@4.5\n@\n@\n@\n"));
}

// Zone 7 with its settings and two further values (an empty one between them).
POLYGON_INFO SampleZone() {
  POLYGON_INFO zone;
  zone.nIndex = 7;
  zone.bActive = 1;
  zone.nRole1 = 1;
  zone.strRole2 = L"a";
  zone.strRole3 = L"b";
  zone.nRole4 = 0;
  zone.strRole5 = L"c";
  zone.strRole6 = L"d";
  zone.strRole7 = L"e";
  zone.nRole8 = 8;
  zone.strRole9 = L"f";
  zone.nRole10 = 10;
  zone.strRole11 = L"g";
  zone.strExtra[0] = L"x0";
  zone.strExtra[2] = L"x2";
  return zone;
}

TEST(PolygonRecords, PacketsWithTheirSeparators) {
  const POLYGON_INFO zone = SampleZone();
  // Traced: after PLG come packet 1, total 3 (one block plus 2), zone 7, the zone's fields and
  // only the non-empty extras, so the empty strExtra[1] leaves no field; ",," is used whole, and
  // two blocks give a total of 4.
  EXPECT_EQ(BuildPolygonSettingsPacket(zone, 1, L";"), CString(L"PLG;1;3;7;1;a;b;0;c;d;e;8;f;10;g;x0;x2"));
  EXPECT_EQ(BuildPolygonSettingsPacket(zone, 2, L",,"),
            CString(L"PLG,,1,,4,,7,,1,,a,,b,,0,,c,,d,,e,,8,,f,,10,,g,,x0,,x2"));
  const auto blocks = PolygonBlocksFromPointText(L"1@2@\n3@4@\n5@6@", 3, 7);
  // Each slot gives longitude then latitude, so the two unused slots leave four empty fields at
  // the end.
  EXPECT_EQ(BuildPolygonPointPacket(blocks[0], 0, 1), CString(L"PLG;2;3;7;1;2;3;4;5;6;;;;"));
  // The end packet's number equals the total, 3.
  EXPECT_EQ(BuildPolygonEndPacket(zone, 1), CString(L"PLG;3;3;7;1"));
  EXPECT_EQ(BuildPolygonRequest(L"ErasePolygonGroup", 12), CString(L"PLC;ErasePolygonGroup;12"));
}

// An XML profile holds the same packets without their header word.
TEST(PolygonRecords, XmlProfilePacketsAreTheWritePacketsWithoutTheirHeader) {
  const POLYGON_INFO zone = SampleZone();
  // FormatPolygonZone takes the total (3) where BuildPolygonSettingsPacket takes the block count
  // (1), and yields the same fields without "PLG;".
  EXPECT_EQ(CBrelvanoDlg::FormatPolygonZone(zone, 3), CString(L"1;3;7;1;a;b;0;c;d;e;8;f;10;g;x0;x2"));
  const auto blocks = PolygonBlocksFromPointText(L"1@2@\n3@4@\n5@6@", 3, 7);
  EXPECT_EQ(CBrelvanoDlg::FormatPolygonGroup(blocks[0], 2, 3), CString(L"2;3;7;1;2;3;4;5;6;;;;"));
  // FormatIntTriple(3, 7, 1) gives the end packet "3;3;7;1" without its header.
  EXPECT_EQ(CBrelvanoDlg::FormatIntTriple(3, zone.nIndex, zone.bActive), CString(L"3;3;7;1"));
}

TEST(PolygonRecords, NumberedDeletionLine) {
  // Traced: zone 1 appears as "00" and zone 12 as "11", the number minus one in two digits; after
  // '#' come six zeros and then the given text, so "0000000000" yields sixteen zeros and "" six.
  EXPECT_EQ(BuildNumberedPolygonDeleteLine(L"U1", 1, L"0000000000"), CString(L"AT^PRG;U1;53;00#0000000000000000"));
  EXPECT_EQ(BuildNumberedPolygonDeleteLine(L"U1", 12, L""), CString(L"AT^PRG;U1;53;11#000000"));
}

TEST(PolygonRecords, GroupInfoFields) {
  struct Case {
    const wchar_t* line;
    int index, active, points, extras;
    const wchar_t* role11;
  } cases[] = {
      {L"$PVR;PLC;Res;GetPolygonGroupInfo;3;1;0;r2;r3;1;r5;r6;r7;8;r9;10;4;r11\r\n", 3, 1, 4, 0, L"r11"},
      {L"$PVR;PLC;Res;GetPolygonGroupInfo;5;0;1;r2;r3;0;r5;r6;r7;8;r9;10;12;r11;e0;e1", 5, 0, 12, 2, L"r11"},
      {L"$PVR;PLC;Res;GetPolygonGroupInfo;9", 9, 0, 0, 0, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.line).ToUtf8());
    POLYGON_INFO zone;
    // The preset extra must be gone in every case: reading replaces all extras, counting only e0
    // and e1. The point count is the field between the role 10 value and r11, the CR LF ending
    // stays out of r11, and a reply with only an index leaves the rest at defaults.
    zone.strExtra[5] = L"old";
    ReadPolygonGroupInfo(PolygonSubReply(c.line, L"GetPolygonGroupInfo"), zone);
    EXPECT_EQ(zone.nIndex, c.index);
    EXPECT_EQ(zone.bActive, c.active);
    EXPECT_EQ(zone.nPointCount, c.points);
    EXPECT_EQ(zone.strRole11, CString(c.role11));
    int extras = 0;
    for (const CString& e : zone.strExtra) extras += e.IsEmpty() ? 0 : 1;
    EXPECT_EQ(extras, c.extras);
  }
}

TEST(PolygonRecords, GroupPosIsLongitudeFirst) {
  POLYGON_POINT_BLOCK block;
  // After index 2, packet 3 and total 4 come longitude and latitude pairs; slots without a pair
  // stay empty.
  ReadPolygonGroupPos(PolygonSubReply(L"$PVR;PLC;Res;GetPolygonGroupPos;2;3;4;126.9;37.5;127.1;37.6", L"GetPolygonGroupPos"), block);
  EXPECT_EQ(block.nPolygonIndex, 2);
  EXPECT_EQ(block.nPacketNo, 3);
  EXPECT_EQ(block.nPacketTotal, 4);
  EXPECT_EQ(block.point[0].strLng, CString(L"126.9"));
  EXPECT_EQ(block.point[0].strLat, CString(L"37.5"));
  EXPECT_EQ(block.point[1].strLat, CString(L"37.6"));
  EXPECT_TRUE(block.point[2].strLng.IsEmpty());
}

TEST(PolygonRecords, ErasedAndNumberedClearedZones) {
  POLYGON_INFO zone;
  zone.nPointCount = 9;
  zone.bHasOutActive = 1;
  zone.strExtra[99] = L"x";
  zone.bUpRole1 = 1;
  // Sets the zone number, clears the point count and flags, sets role 2 and reserved 5 to "0" and
  // empties role 11 and the extras up to index 99.
  ResetErasedPolygonZone(zone, 4);
  EXPECT_EQ(zone.nIndex, 4);
  EXPECT_EQ(zone.nPointCount, 0);
  EXPECT_EQ(zone.bHasOutActive, 0);
  EXPECT_EQ(zone.strRole2, CString(L"0"));
  EXPECT_EQ(zone.strReserved5, CString(L"0"));
  EXPECT_TRUE(zone.strRole11.IsEmpty());
  EXPECT_TRUE(zone.strExtra[99].IsEmpty());
  zone.strExtra[3] = L"y";
  // Clears the numbered flags and extras; the extra types at both ends then read 5.
  ClearNumberedPolygonZone(zone);
  EXPECT_EQ(zone.bUpRole1, 0);
  EXPECT_TRUE(zone.strExtra[3].IsEmpty());
  EXPECT_EQ(zone.nExtraType[0], 5);
  EXPECT_EQ(zone.nExtraType[99], 5);
}

// The packets a device sees for a zone of n blocks when it acknowledges every packet, in order.
TEST(PolygonRecords, WriteSequenceByPointCount) {
  for (int points : {3, 5, 10, 12}) {
    SCOPED_TRACE(points);
    const int b = PolygonBlockCount(points);
    PolygonWriteChain chain;
    // Start takes the settings packet, number 1, as already sent, so sent begins with 1 and each
    // pass acknowledges the last packet.
    chain.Start(b);
    std::vector<int> sent = {1};
    // The guard ends the loop after 100 replies if the chain never finishes.
    for (int guard = 0; guard < 100 && chain.IsActive(); ++guard) {
      CString ack;
      ack.Format(L"$PVR;PLG;Res;OK;%d", sent.back());
      switch (chain.OnAcknowledgement(ack, false)) {
        // Block k goes out as packet k + 2.
        case PolygonWriteChain::SendPointBlock: sent.push_back(chain.BlockToSend() + 2); break;
        case PolygonWriteChain::SendEnd: sent.push_back(b + 2); break;
        case PolygonWriteChain::Complete: break;
        default: FAIL() << "unexpected step";
      }
    }
    // Worked: 12 points give 3 blocks, so packets 1 to 5 are expected in order.
    std::vector<int> expected;
    for (int k = 1; k <= b + 2; ++k) expected.push_back(k);
    EXPECT_EQ(sent, expected);
    EXPECT_FALSE(chain.IsActive());
  }
}

TEST(PolygonRecords, OnlyTheAcknowledgementOfThePacketSentMovesTheWriteOn) {
  PolygonWriteChain chain;
  chain.Start(2);
  EXPECT_EQ(chain.OnAcknowledgement(L"$PVR;PLG;Res;OK", false), PolygonWriteChain::Ignore);     // too short
  EXPECT_EQ(chain.OnAcknowledgement(L"$PVR;PLG;Res;OK;3", false), PolygonWriteChain::Ignore);   // stray
  EXPECT_EQ(chain.OnAcknowledgement(L"$PVR;PLG;Res;OK;1", false), PolygonWriteChain::SendPointBlock);
  EXPECT_EQ(chain.BlockToSend(), 0);
  EXPECT_EQ(chain.OnAcknowledgement(L"$PVR;PLG;Res;OK;1", false), PolygonWriteChain::Ignore);   // repeated
  // With true as the last argument, "OK;x;2" counts as the acknowledgement of packet 2.
  EXPECT_EQ(chain.OnAcknowledgement(L"$PVR;PLG;Res;OK;x;2", true), PolygonWriteChain::SendPointBlock);
  EXPECT_EQ(chain.BlockToSend(), 1);
  // An error reply ends the chain with Failed, and every later reply is ignored.
  EXPECT_EQ(chain.OnAcknowledgement(L"$PVR;PLG;Res;OK;3-Error", false), PolygonWriteChain::Failed);
  EXPECT_FALSE(chain.IsActive());
  EXPECT_EQ(chain.OnAcknowledgement(L"$PVR;PLG;Res;OK;3", false), PolygonWriteChain::Ignore);
}

}  // namespace
