// Reads of the numbered-parameter set against the simulated tracker when the device does not answer
// in step: a reply of another code that comes while a tab is read (late or unasked), a slow device
// whose group read runs past its time-out, one that falls silent in the middle of a read, a value
// holding '#', and list pages whose entry numbers are left empty.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QTimer>

#include "numbered_fixture.h"
#include "session_end.h"
#include "gui/dlg/geofencedlg.h"
#include "gui/dlg/settingdlg.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/pumpwait.h"

namespace numbered_reads_test {

using numberedtest::kTimeoutMs;
using numberedtest::Req;

constexpr const char kEsn[] = "123456789012345";

std::string Items(const char* fid, int count) {
  std::string xml;
  for (int i = 0; i < count; ++i)
    xml += "    <item fid=\"" + std::string(fid) + std::to_string(i) + "\" type=\"edit\" ID=\"" + std::to_string(i) + "\"/>\n";
  return xml;
}

// General (code 05, 22 values: two lines), Server (07, 3 values: one line), Long (06, 45 values:
// three lines), the three list pages, the geofences and the BLE records (their counts given).
std::string Definition(int geofences, int bleRecords = 50) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<BRELVANO S=\"VR600\" I=\"UNIT1\" P=\"0000\" V=\"7\" D=\";\" R=\"RR\" cmd=\"$%s;%s\" res=\"$PVR;%s\">\n"
         "  <grp id=\"1\" tab_id=\"5\" title=\"General\" hdr=\"GEN\">\n" + Items("P", 22) + "  </grp>\n"
         "  <grp id=\"1\" tab_id=\"7\" title=\"Server\" hdr=\"SRV\">\n" + Items("S", 3) + "  </grp>\n"
         "  <grp id=\"1\" tab_id=\"6\" title=\"Long\" hdr=\"LNG\">\n" + Items("L", 45) + "  </grp>\n"
         "  <grp id=\"22\" tab_id=\"18\" title=\"List Add\" hdr=\"LSA\">\n" + Items("A", 2) + "  </grp>\n"
         "  <grp id=\"22\" tab_id=\"18\" title=\"List Get\" hdr=\"LSG\">\n" + Items("G", 2) + "  </grp>\n"
         "  <grp id=\"22\" tab_id=\"18\" title=\"List Remove\" hdr=\"LSR\">\n" + Items("R", 2) + "  </grp>\n"
         "  <grp id=\"6\" tab_id=\"50\" title=\"Zones\" hdr=\"GEO\" unit=\"1\" min=\"1\" max=\"" + std::to_string(geofences) + "\">\n"
         "    <item fid=\"Latitude\" type=\"edit\"/>\n"
         "  </grp>\n"
         "  <grp id=\"40\" tab_id=\"41\" title=\"Beacons\" hdr=\"BLE\" min=\"1\" max=\"" + std::to_string(bleRecords) + "\">\n"
         "    <item fid=\"Mac\" type=\"edit\"/>\n"
         "  </grp>\n"
         "</BRELVANO>\n";
}

constexpr const char kGeofence[] = "816694E002C1B810012C0100";

class NumberedReadsTest : public numberedtest::NumberedSessionTest {
 protected:
  explicit NumberedReadsTest(bool bManualClock = true) : NumberedSessionTest(bManualClock) {}
  void UseDefinition(int geofences, int bleRecords = 50) {
    m_folder.Write("Document/A_Param_7.xml", Definition(geofences, bleRecords));
  }
  void Values(const std::string& tag) {
    for (int i = 0; i < 22; ++i) device.SetValue(5, i, tag + "g" + std::to_string(i));
    for (int i = 0; i < 3; ++i) device.SetValue(7, i, tag + "s" + std::to_string(i));
    for (int i = 0; i < 45; ++i) device.SetValue(6, i, tag + "l" + std::to_string(i));
  }
  // The values of a tab as the model holds them.
  std::vector<std::string> Model(int nTab) {
    std::vector<std::string> out;
    for (POSITION pos = dlg->m_pParamLists[nTab].GetHeadPosition(); pos != nullptr;)
      out.push_back(static_cast<PARAM_INFO*>(dlg->m_pParamLists[nTab].GetNext(pos))->strValue.ToUtf8());
    return out;
  }
  std::vector<std::string> Expected(const std::string& tag, const char* kind, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(tag + kind + std::to_string(i));
    return out;
  }
  int LogCount(const wchar_t* text) {
    int n = 0;
    for (int i = 0; i < dlg->m_listLog.GetCount(); ++i)
      if (dlg->m_listLog.GetText(i).Find(text) >= 0) ++n;
    return n;
  }
  bool OpenTab(int nTab) {
    if (nTab < 0 || nTab >= dlg->m_tabPages.GetItemCount()) return false;
    dlg->m_tabPages.SetCurSel(nTab);
    dlg->OnTabSelChange(nullptr, nullptr);
    return true;
  }
  // The REQ lines of geofence codes (50-52, 91-98).
  std::vector<std::string> GeofenceReads() {
    std::vector<std::string> out;
    for (const std::string& l : Reads()) {
      const std::vector<std::string> f = devsim::SplitFields(l, ';');
      const int code = f.size() > 2 ? std::atoi(f[2].c_str()) : 0;
      if ((code >= 50 && code <= 52) || (code >= 91 && code <= 98)) out.push_back(l);
    }
    return out;
  }
};

// The walk asks General (two lines) and Server (one line); before one of those answers the device
// sends a reply of another code. The walk stays at its tab: every tab's values are stored, every
// line is asked once, and the log names the tab that was being read.
TEST_F(NumberedReadsTest, AReplyOfAnotherCodeLeavesTheWalkAtItsTab) {
  UseDefinition(50);
  const std::string esn = kEsn;
  struct Case {
    const char* name;
    int before;  // the code whose answer the unasked reply precedes
    std::string unasked;
    const wchar_t* logged;
  } cases[] = {
      {"a geofence reply during a two-line tab", 5, "RRE;" + esn + ";50;25#" + kGeofence, L"tab 1 (General)"},
      {"a BLE reply during a one-line tab", 7, "RRE;" + esn + ";41;00#01", L"tab 2 (Server)"},
      {"a zone reply during a two-line tab", 5, "RRE;" + esn + ";53;00#020000", L"tab 1 (General)"},
      {"a Gap/Group reply during a one-line tab", 7, "RRE;" + esn + ";45;00#000000000000000000000000", L"tab 2 (Server)"},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tag = "r" + std::to_string(++row);
    Values(tag);
    device.ClearRequests();
    device.SendBeforeAnswer(c.before, c.unasked);
    Connect();
    ASSERT_TRUE(WalkEnded());
    EXPECT_EQ(Model(0), Expected(tag, "g", 22));
    EXPECT_EQ(Model(1), Expected(tag, "s", 3));
    const std::vector<std::string> reads = Reads();
    ASSERT_GE(reads.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(reads.begin(), reads.begin() + 3),
              (std::vector<std::string>{Req("05", 0, 19), Req("05", 20, 21), Req("07", 0, 2)}));
    EXPECT_EQ(LogCount(c.logged), 1) << "the log names the tab that was read";
    Click(IDC_BTN_DISCONNECT);
  }
}

// Read replies of another tab's code come in the middle of the walk: sent unasked while other tabs
// are read, or late, after the read of their own tab gave up. They carry records the device does not
// hold. None of them reaches a page: after the walk the geofence and BLE tables hold what the device
// holds, the log says the line was not used, and the walk reads every tab to its end.
TEST_F(NumberedReadsTest, AReadReplyOfAnotherCodeChangesNoPage) {
  UseDefinition(50);
  const std::string esn = kEsn;
  const std::string stray = "RRE;" + esn + ";50;30#016694E002C1B81000640100";  // geofence 6, used
  struct Case {
    const char* name;
    bool zonesLost;  // the device leaves the Zones tab's first answer out
    std::vector<std::pair<int, std::string>> before;  // code whose answer an unasked line precedes
    std::vector<const wchar_t*> logged;
  } cases[] = {
      {"unasked while other tabs are read", false,
       {{7, stray}, {6, "RRE;" + esn + ";41;01#01"}},
       {L"A read reply of code 50 came while tab 2 (Server) was read with code 07: it is not that tab's answer, not used",
        L"A read reply of code 41 came while tab 3 (Long) was read with code 06: it is not that tab's answer, not used"}},
      {"late, after the read of its tab gave up", true,
       {{41, stray}},
       {L"No answer to the read of tab 7 (Zones); the next tab is read",
        L"A read reply of code 50 came while tab 8 (Beacons) was read with code 41: it is not that tab's answer, not used"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Values("x");
    device.SetValue(50, 25, kGeofence);
    device.ClearRequests();
    for (const auto& [code, line] : c.before) device.SendBeforeAnswer(code, line);
    auto lost = std::make_shared<bool>(!c.zonesLost);
    sim.AddFirstHandler([lost](const std::string& line, devsim::Responder&) {
      if (*lost || line.rfind("AT^REQ;123456789012345;50;", 0) != 0) return false;
      *lost = true;
      return true;
    });
    Connect();
    ASSERT_TRUE(WalkEnded());
    if (!c.zonesLost) {
      EXPECT_EQ(dlg->m_geofenceTable[0].bUsed, 1) << "geofence 1 as read";
    }
    EXPECT_EQ(dlg->m_geofenceTable[5].bUsed, 0) << "geofence 6 is none of the device's";
    EXPECT_TRUE(dlg->m_geofenceTable[5].strLatitude.IsEmpty()) << dlg->m_geofenceTable[5].strLatitude.ToUtf8();
    EXPECT_EQ(dlg->m_bleTable[1].bActive, 0) << "BLE slot 2 is none of the device's";
    for (const wchar_t* text : c.logged) EXPECT_EQ(LogCount(text), 1) << CString(text).ToUtf8();
    EXPECT_EQ(Model(1), Expected("x", "s", 3));
    const std::vector<std::string> reads = Reads();
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.back(), Req("41", 40, 49)) << "the walk reads the last tab to its end";
    EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() == TRUE; }, kTimeoutMs));
    Click(IDC_BTN_DISCONNECT);
  }
}

// The user reads a geofence on the command line and the device answers it: at once (the echo
// filter shows the answer), or after a late line of its own, when the answer is stored. Later the
// device sends a reply of the same code that nobody asked for: alone, in front of the answer to the
// BLE tab's read, or after the user typed a command of another kind. The typed read was answered by
// its own reply: the later one changes no table and is logged as not used.
TEST_F(NumberedReadsTest, ATypedReadIsAnsweredOnce) {
  UseDefinition(50);
  const std::string esn = kEsn;
  const std::string lateAck = "RPR;" + esn + ";07;OK";
  // The answer to a typed read of geofence 3 comes after a late acknowledgement, which ends the
  // echo filter: the answer itself goes to the parser.
  sim.AddFirstHandler([lateAck, read = Req("50", 27, 27)](const std::string& line, devsim::Responder& out) {
    if (line != read) return false;
    out.SendLine(lateAck);
    return true;
  });
  Values("t");
  device.SetValue(50, 25, kGeofence);
  Connect();
  ASSERT_TRUE(WalkEnded());
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() == TRUE; }, kTimeoutMs));
  // Element nn of code 50 is geofence nn - 24, row nn - 25 of the table.
  const auto row = [&](int element) -> GEOFENCE_INFO& { return dlg->m_geofenceTable[element - 25]; };
  const auto logged = [&](const std::string& text) {
    const CString wide = CString::FromUtf8(text.c_str());
    return LogCount(wide.GetString());
  };
  struct Case {
    const char* name;
    int typed;  // the element the typed read asks for
    bool answerStored;
    int late;  // the element of the reply nobody asked for
    bool beforeBleAnswer;
    std::string typedAfter;  // a command typed after the read's answer came
  } cases[] = {
      {"alone, when nothing is read", 26, false, 30, false, ""},
      {"in front of the answer to the BLE tab's read", 27, true, 31, true, ""},
      {"late, after a command of another kind was typed", 28, false, 32, false, "AT^CMD;" + esn + ";01"},
  };
  const wchar_t* unasked = L"A read reply of code 50 (tab 7, Zones) came when no read of it was out: not used";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(row(c.typed).bUsed, 0) << "the walk found no geofence there";
    device.SetValue(50, c.typed, kGeofence);
    const std::string answer = "RRE;" + esn + ";50;" + std::to_string(c.typed) + "#" + kGeofence;
    TypeCommand(dlg, CString::FromUtf8(Req("50", c.typed, c.typed).c_str()));
    if (c.answerStored) {
      ASSERT_TRUE(platform::PumpUntil([&] { return logged(lateAck) == 1; }, kTimeoutMs));
      ASSERT_TRUE(sim.Send(answer + "\r\n"));
      ASSERT_TRUE(platform::PumpUntil([&] { return row(c.typed).bUsed != 0; }, kTimeoutMs))
          << "the typed read's own answer is stored";
      EXPECT_EQ(row(c.typed).strLatitude, row(25).strLatitude) << "as the walk read the same value";
    } else {
      ASSERT_TRUE(platform::PumpUntil([&] { return logged(answer) == 1; }, kTimeoutMs)) << "the answer is shown";
    }
    if (!c.typedAfter.empty()) {
      const int acks = logged("RPR;" + esn + ";01;OK");
      TypeCommand(dlg, CString::FromUtf8(c.typedAfter.c_str()));
      ASSERT_TRUE(platform::PumpUntil([&] { return logged("RPR;" + esn + ";01;OK") == acks + 1; }, kTimeoutMs))
          << "the second typed command is answered";
    }
    const int unaskedBefore = LogCount(unasked);
    const std::string late = "RRE;" + esn + ";50;" + std::to_string(c.late) + "#016694E002C1B81000640100";
    if (c.beforeBleAnswer) {
      device.SendBeforeAnswer(41, late);
      ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_BLE));
    } else {
      ASSERT_TRUE(sim.Send(late + "\r\n"));
    }
    ASSERT_TRUE(platform::PumpUntil([&] { return LogCount(unasked) == unaskedBefore + 1 || row(c.late).bUsed != 0; },
                                    kTimeoutMs));
    EXPECT_EQ(row(c.late).bUsed, 0) << "the late reply's geofence is none of the device's";
    EXPECT_TRUE(row(c.late).strLatitude.IsEmpty()) << row(c.late).strLatitude.ToUtf8();
    EXPECT_EQ(LogCount(unasked), unaskedBefore + 1);
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() == TRUE; }, kTimeoutMs));
  }
}

// The user reads a geofence on the command line and the device refuses the read, says it does not
// support it (naming the code or none), or leaves it unanswered past its time; or the read, too
// long, is not sent at all. The read is over: a reply of its code and element that the device sends
// later, unasked, changes no table and is logged as not used.
TEST_F(NumberedReadsTest, ATypedReadRefusedOrUnansweredTakesNoLaterReply) {
  UseDefinition(50);
  const std::string esn = kEsn;
  Values("t");
  Connect();
  ASSERT_TRUE(WalkEnded());
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() == TRUE; }, kTimeoutMs));
  // Element nn of code 50 is geofence nn - 24, row nn - 25 of the table.
  const auto row = [&](int element) -> GEOFENCE_INFO& { return dlg->m_geofenceTable[element - 25]; };
  // How many log lines show text as the whole line.
  const auto shown = [&](const std::string& text) {
    const CString whole = CString::FromUtf8(("] " + text).c_str());
    int n = 0;
    for (int i = 0; i < dlg->m_listLog.GetCount(); ++i)
      if (dlg->m_listLog.GetText(i).Right(whole.GetLength()) == whole) ++n;
    return n;
  };
  const std::string lateAck = "RPR;" + esn + ";07;OK";
  enum class Answer { Refused, Unsupported, BareUnsupported, None, NotSent };
  struct Case {
    const char* name;
    int element;
    Answer answer;
    std::string shown;  // the device's answer to the typed read
  } cases[] = {
      {"refused", 26, Answer::Refused, "RPR;" + esn + ";50;ERROR"},
      {"not supported", 27, Answer::Unsupported, "USP;" + esn + ";50"},
      {"not supported, naming no code", 28, Answer::BareUnsupported, "USP"},
      {"no answer in its time", 29, Answer::None, lateAck},
      {"not sent", 30, Answer::NotSent, lateAck},
  };
  const wchar_t* unasked = L"A read reply of code 50 (tab 7, Zones) came when no read of it was out: not used";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(row(c.element).bUsed, 0) << "the walk found no geofence there";
    const int shownBefore = shown(c.shown);
    bool lost = false;
    switch (c.answer) {
      case Answer::Refused: device.RefuseNext(1); break;
      case Answer::Unsupported: device.SetUnsupported(50, true); break;
      case Answer::BareUnsupported: device.SetBareUnsupported(50, true); break;
      case Answer::None:
        device.LoseNext(1);
        lost = true;
        break;
      case Answer::NotSent: break;
    }
    // A read too long to send: a field of its own after the element asked.
    const std::string read =
        Req("50", c.element, c.element) + (c.answer == Answer::NotSent ? ";" + std::string(1500, 'x') : "");
    const size_t readsBefore = Reads().size();
    const int notSentBefore = LogCount(L"bytes not sent");
    TypeCommand(dlg, CString::FromUtf8(read.c_str()));
    if (c.answer == Answer::NotSent) {
      ASSERT_TRUE(platform::PumpUntil([&] { return LogCount(L"bytes not sent") == notSentBefore + 1; }, kTimeoutMs));
      ASSERT_EQ(Reads().size(), readsBefore);
      // The device says something of its own.
      ASSERT_TRUE(sim.Send(lateAck + "\r\n"));
    } else {
      ASSERT_TRUE(platform::PumpUntil([&] { return Reads().size() == readsBefore + 1; }, kTimeoutMs));
      ASSERT_EQ(Reads().back(), read);
    }
    if (lost) {
      // The read's time runs out; then the device says something of its own.
      m_clock->Advance(CBrelvanoDlg::kStepDeadlineMs + 1);
      ASSERT_TRUE(sim.Send(lateAck + "\r\n"));
    }
    ASSERT_TRUE(platform::PumpUntil([&] { return shown(c.shown) == shownBefore + 1; }, kTimeoutMs))
        << "the answer is shown";
    device.SetUnsupported(50, false);
    device.SetBareUnsupported(50, false);
    const int unaskedBefore = LogCount(unasked);
    ASSERT_TRUE(sim.Send("RRE;" + esn + ";50;" + std::to_string(c.element) + "#" + kGeofence + "\r\n"));
    ASSERT_TRUE(platform::PumpUntil(
        [&] { return LogCount(unasked) == unaskedBefore + 1 || row(c.element).bUsed != 0; }, kTimeoutMs));
    EXPECT_EQ(row(c.element).bUsed, 0) << "the reply came after the read was over";
    EXPECT_TRUE(row(c.element).strLatitude.IsEmpty()) << row(c.element).strLatitude.ToUtf8();
    EXPECT_EQ(LogCount(unasked), unaskedBefore + 1);
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() == TRUE; }, kTimeoutMs));
  }
}

// The device echoes the typed read, and in the same delivery, before the echo, sends a reply of
// the read's code and element nobody asked for: it came before the read, so it is not its answer.
// It changes no table and is logged as not used; the answer after the echo is shown.
TEST_F(NumberedReadsTest, AReplyBeforeTheEchoOfATypedReadIsNotItsAnswer) {
  UseDefinition(50);
  const std::string esn = kEsn;
  const std::string read = Req("50", 30, 30);
  const std::string early = "RRE;" + esn + ";50;30#016694E002C1B81000640100";
  const std::string answer = "RRE;" + esn + ";50;30#NoData";
  sim.AddFirstHandler([&](const std::string& line, devsim::Responder& out) {
    if (line != read) return false;
    out.Send(early + "\r\n" + read + "\r\n");
    out.SendLine(answer);
    return true;
  });
  Values("t");
  Connect();
  ASSERT_TRUE(WalkEnded());
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() == TRUE; }, kTimeoutMs));
  GEOFENCE_INFO& row = dlg->m_geofenceTable[30 - 25];
  ASSERT_EQ(row.bUsed, 0) << "the walk found no geofence there";
  const wchar_t* unasked = L"A read reply of code 50 (tab 7, Zones) came when no read of it was out: not used";
  const CString shownAnswer = CString::FromUtf8(answer.c_str());
  TypeCommand(dlg, CString::FromUtf8(read.c_str()));
  ASSERT_TRUE(platform::PumpUntil([&] { return LogCount(shownAnswer.GetString()) == 1; }, kTimeoutMs))
      << "the answer is shown";
  EXPECT_EQ(row.bUsed, 0) << "the early reply is none of the device's answer";
  EXPECT_TRUE(row.strLatitude.IsEmpty()) << row.strLatitude.ToUtf8();
  EXPECT_EQ(LogCount(unasked), 1);
}

// Replies that answer no read out come in the same delivery before a tab's own answer: a late
// refusal of a geofence write, a "not supported" answer of another code, an answer of the tab's own
// code for an element not asked, and a "not supported" answer for a tab the walk already gave up
// on. None of them moves the walk: every tab read keeps every value, and the log names the tab that
// was read. A "not supported" answer naming no code is the answer of the read out.
TEST_F(NumberedReadsTest, OnlyTheAnswerToTheReadOutMovesTheWalk) {
  UseDefinition(50);
  const std::string esn = kEsn;
  const std::vector<std::string> allReads = {Req("05", 0, 19), Req("05", 20, 21), Req("07", 0, 2),
                                             Req("06", 0, 19), Req("06", 20, 39), Req("06", 40, 44)};
  struct Row {
    const char* name;
    std::function<void()> arrange;
    bool generalRead;  // General's values are read (not given up)
    bool serverRead;
    std::vector<std::string> reads;  // the first REQ lines of the walk
    const wchar_t* logged;
  } rows[] = {
      {"a late refusal of a geofence write while General is read",
       [&] { device.SendBeforeAnswer(5, "RPR;" + esn + ";50;ERROR"); }, true, true, allReads, L"tab 1 (General)"},
      {"a \"not supported\" answer of the BLE code while Server is read",
       [&] { device.SendBeforeAnswer(7, "USP;" + esn + ";41"); }, true, true, allReads, L"tab 2 (Server)"},
      {"an answer of General's code for an element not asked",
       [&] { device.SendBeforeAnswer(5, "RRE;" + esn + ";05;00#old"); }, true, true, allReads, L"tab 1 (General)"},
      {"a late \"not supported\" answer for General after the walk gave it up",
       [&] {
         device.LoseNext(1);
         device.SendBeforeAnswer(7, "USP;" + esn + ";05");
       },
       false, true, {Req("05", 0, 19), Req("07", 0, 2), Req("06", 0, 19)}, L"tab 2 (Server)"},
      {"a \"not supported\" answer naming no code while Server is read",
       [&] { device.SetBareUnsupported(7, true); }, true, false,
       {Req("05", 0, 19), Req("05", 20, 21), Req("07", 0, 2), Req("06", 0, 19)}, nullptr},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string tag = "u" + std::to_string(++n);
    Values(tag);
    device.ClearRequests();
    row.arrange();
    Connect();
    ASSERT_TRUE(WalkEnded());
    EXPECT_EQ(Model(0), row.generalRead ? Expected(tag, "g", 22) : std::vector<std::string>(22));
    EXPECT_EQ(Model(1), row.serverRead ? Expected(tag, "s", 3) : std::vector<std::string>(3));
    EXPECT_EQ(Model(2), Expected(tag, "l", 45));
    const std::vector<std::string> reads = Reads();
    ASSERT_GE(reads.size(), row.reads.size());
    EXPECT_EQ(std::vector<std::string>(reads.begin(), reads.begin() + static_cast<long>(row.reads.size())), row.reads);
    if (row.logged != nullptr) {
      EXPECT_EQ(LogCount(row.logged), 1) << "the log names the tab that was read";
    }
    EXPECT_EQ(LogCount(L"No answer to the read of tab 2"), 0);
    device.SetBareUnsupported(7, false);
    Click(IDC_BTN_DISCONNECT);
  }
}

// The walk reads with the tab strip off. Lines come while it waits for an answer: a "RES" line, a
// refusal or an acknowledgement naming another code (they end none of its reads), an error line naming no code (the
// refusal of the read out: the walk goes on with the next tab). They are logged and the strip stays
// off, so no tab can be picked under the walk; its end gives the strip back.
TEST_F(NumberedReadsTest, ALineEndingNoReadLeavesTheStripOffUnderTheWalk) {
  UseDefinition(50);
  const std::string esn = kEsn;
  struct Case {
    const char* name;
    std::string line;
    const wchar_t* logged;
  } cases[] = {
      {"a RES line", "RES", L"RES"},
      {"a refusal naming another code", "RPR;" + esn + ";99;ERROR", L";99;ERROR"},
      {"an acknowledgement of another code", "RPR;" + esn + ";99;OK", L";99;OK"},
      {"an error line naming no exchange", "ERR 7", L"ERR 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device.ClearRequests();
    device.LoseNext(1);  // the walk waits for General's first answer until it gives it up
    Connect();
    ASSERT_TRUE(platform::PumpUntil([&] { return !Reads().empty() && dlg->m_bWalkActive; }, kTimeoutMs))
        << "the walk asked General";
    ASSERT_FALSE(dlg->m_session.ReadAllDone());
    ASSERT_FALSE(dlg->m_tabPages.IsWindowEnabled());

    const int seen = LogCount(c.logged);
    ASSERT_TRUE(sim.Send(c.line + "\r\n"));
    ASSERT_TRUE(platform::PumpUntil([&] { return LogCount(c.logged) > seen; }, kTimeoutMs)) << "the line was taken";
    if (!dlg->m_session.ReadAllDone()) {
      EXPECT_FALSE(dlg->m_tabPages.IsWindowEnabled()) << "no tab can be picked under the walk";
    }
    ASSERT_TRUE(WalkEnded());
    EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled() == TRUE; }, kTimeoutMs))
        << "the walk's end gives the strip back";
    Click(IDC_BTN_DISCONNECT);
  }
}

// A value holding '#' (a USSD code) is read back whole, and so is the line it stands in; a list
// entry's data may hold '#' and is written as it stands.
TEST_F(NumberedReadsTest, AValueHoldingAHashIsReadAndWrittenWhole) {
  UseDefinition(50);
  Values("h");
  device.SetValue(6, 25, "*100#");
  device.SetValue(5, 3, "#");
  Connect();
  ASSERT_TRUE(WalkEnded());
  std::vector<std::string> expected = Expected("h", "l", 45);
  expected[25] = "*100#";
  EXPECT_EQ(Model(2), expected) << "all three lines of the tab are stored";
  EXPECT_EQ(Model(0)[3], "#");

  ASSERT_TRUE(OpenTab(3));  // List Add
  CSettingDialog* page = dlg->m_pSettingDlg;
  ASSERT_TRUE(platform::PumpUntil([&] { return Param(3, 1)->pValueWnd != nullptr; }, kTimeoutMs));
  Param(3, 0)->pValueWnd->SetWindowText(L"5");
  Param(3, 1)->pValueWnd->SetWindowText(L"*100#");
  device.ClearRequests();
  ClickButton(page, IDC_SETTING_SEND);
  ASSERT_TRUE(platform::PumpUntil([&] { return !device.Requests().empty(); }, kTimeoutMs));
  EXPECT_EQ(device.Requests(), (std::vector<std::string>{"AT^PRG;" + std::string(kEsn) + ";18;04#*100#"}));
  EXPECT_EQ(device.Value(18, 4), "*100#");
}

// On Get and Remove pages every edit is an entry number: one left empty sends nothing at all.
TEST_F(NumberedReadsTest, AnEmptyEntryNumberOnAGetOrRemovePageSendsNothing) {
  UseDefinition(50);
  Connect();
  ASSERT_TRUE(WalkEnded());
  struct Case {
    const char* name;
    int tab;
    const wchar_t* first;
    const wchar_t* second;
  } cases[] = {
      {"Get, second empty", 4, L"3", L""},
      {"Get, first empty", 4, L"", L"3"},
      {"Remove, second empty", 5, L"3", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(OpenTab(c.tab));
    CSettingDialog* page = dlg->m_pSettingDlg;
    ASSERT_TRUE(platform::PumpUntil([&] { return Param(c.tab, 1)->pValueWnd != nullptr; }, kTimeoutMs));
    Param(c.tab, 0)->pValueWnd->SetWindowText(c.first);
    Param(c.tab, 1)->pValueWnd->SetWindowText(c.second);
    device.ClearRequests();
    const int refusals = LogCount(L"NOT INVALID");
    // A line sent would be waited for, inside SEND, until the device answered it.
    ClickButton(page, IDC_SETTING_SEND);
    EXPECT_TRUE(device.Requests().empty());
    EXPECT_EQ(LogCount(L"NOT INVALID"), refusals + 1);
  }
}

// A list entry goes out as typed (case, spaces, '#'); one the line cannot carry is refused in a box
// naming its parameter before anything is sent, and the page is given back at once.
TEST_F(NumberedReadsTest, AListEntryGoesOutAsTypedOrIsRefusedNamingItsParameter) {
  UseDefinition(50);
  Connect();
  ASSERT_TRUE(WalkEnded());
  struct Case {
    const wchar_t* entry;
    const char* sent;          // nullptr: refused
    const wchar_t* message;    // the box of a refusal
  } cases[] = {
      {L"bob.lee@fleet.com", "bob.lee@fleet.com", nullptr},
      {L" Ana  Costa ", " Ana  Costa ", nullptr},
      {L"*100#", "*100#", nullptr},
      {L"Jos\u00E9 Lima", nullptr,
       L"The value of \"A1\" holds \"\u00E9\", which the device's character set cannot carry: nothing was sent."},
      {L"Ana;Lima", nullptr, L"The value of \"A1\" holds ';' or a line break: nothing was sent."},
      {L"Ana\r\nLima", nullptr, L"The value of \"A1\" holds ';' or a line break: nothing was sent."},
  };
  ASSERT_TRUE(OpenTab(3));  // List Add
  CSettingDialog* page = dlg->m_pSettingDlg;
  ASSERT_TRUE(platform::PumpUntil([&] { return Param(3, 1)->pValueWnd != nullptr; }, kTimeoutMs));
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.entry).ToUtf8());
    Param(3, 0)->pValueWnd->SetWindowText(L"7");
    Param(3, 1)->pValueWnd->SetWindowText(c.entry);
    device.ClearRequests();
    platform::ModalService::Instance().ClearRecords();
    if (c.sent == nullptr) platform::ModalService::Instance().ExpectMessageBox(IDOK);
    ClickButton(page, IDC_SETTING_SEND);
    if (c.sent == nullptr) {
      const std::vector<platform::ModalRecord> records = platform::ModalService::Instance().Records();
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(records[0].text, CString(c.message));
      EXPECT_TRUE(device.Requests().empty()) << "nothing is sent";
      EXPECT_TRUE(page->GetDlgItem(IDC_SETTING_SEND)->IsWindowEnabled()) << "the page is given back";
      continue;
    }
    ASSERT_TRUE(platform::PumpUntil([&] { return !device.Requests().empty(); }, kTimeoutMs));
    EXPECT_EQ(device.Requests(), (std::vector<std::string>{"AT^PRG;" + std::string(kEsn) + ";18;06#" + c.sent}));
    EXPECT_EQ(device.Value(18, 6), c.sent);
  }
}

// The session ends, each way, while the box refusing a list entry the line cannot carry is open:
// nothing of the entry is sent, and the device is read again when it starts again.
TEST_F(NumberedReadsTest, TheSessionEndsInsideTheBoxRefusingAListEntry) {
  UseDefinition(50);
  using testsupport::SessionEnd;
  for (SessionEnd how : {SessionEnd::Disconnect, SessionEnd::Unplug, SessionEnd::SystemStart, SessionEnd::CloseWindow}) {
    SCOPED_TRACE(testsupport::SessionEndName(how));
    ConnectAgain();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(OpenTab(3));  // List Add
    CSettingDialog* page = dlg->m_pSettingDlg;
    ASSERT_TRUE(platform::PumpUntil([&] { return Param(3, 1)->pValueWnd != nullptr; }, kTimeoutMs));
    Param(3, 0)->pValueWnd->SetWindowText(L"7");
    Param(3, 1)->pValueWnd->SetWindowText(L"Jos\u00E9 Lima");
    const HWND pageWnd = page->GetSafeHwnd();
    device.ClearRequests();
    bool shown = false;
    platform::ModalService::Instance().ExpectMessageBox(IDOK, [&] {
      shown = true;
      testsupport::EndSessionUnderPage(how, dlg, sim, pageWnd);
    });
    ClickButton(page, IDC_SETTING_SEND);
    EXPECT_TRUE(shown);
    EXPECT_EQ(CWnd::FromHandle(pageWnd), nullptr) << "the session ended inside the box";
    for (const std::string& l : device.Requests()) EXPECT_NE(l.rfind("AT^PRG", 0), 0u) << l;
    if (how == SessionEnd::SystemStart) {
      ASSERT_TRUE(WalkEnded()) << "the device starts again and is read";
    }
  }
}

// Group reads from a slow or silent device (a suite of its own: its reads take seconds). Its device
// is late on the program's real time, on purpose.
class NumberedSlowReadsTest : public NumberedReadsTest {
 protected:
  NumberedSlowReadsTest() : NumberedReadsTest(false) {}
};

// 200 geofences (eleven lines) from a device that answers each line 550 ms late: a read takes more
// than the 5 s of its timer and still reads every geofence, alone, right after the BLE tab (whose
// timer runs from its own start), and for a text profile.
TEST_F(NumberedSlowReadsTest, ASlowDeviceKeepsEveryGeofenceOfAGroupReadPastItsTimeOut) {
  UseDefinition(200);
  Values("s");
  device.SetValue(50, 25, kGeofence);
  device.SetValue(52, 24, kGeofence);
  Connect();
  ASSERT_TRUE(WalkEnded());
  const CString path = m_folder.CPath("slow.txt");
  struct Case {
    const char* name;
    bool bleFirst;
    bool profile;
  } cases[] = {
      {"the geofence tab", false, false},
      {"the geofence tab right after the BLE tab", true, false},
      {"a text profile save", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.bleFirst) {
      ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_BLE));
    }
    dlg->m_geofenceTable[199].strLatitude.Empty();
    device.ClearRequests();
    device.SetAnswerDelayMs(550);
    const ULONGLONG start = GetTickCount64();
    if (c.profile) {
      dlg->SendMessage(WM_SAVE_TEXT_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
    } else {
      ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_GEOFENCE));
    }
    const ULONGLONG took = GetTickCount64() - start;
    device.SetAnswerDelayMs(0);
    EXPECT_GT(took, 5000u) << "the read ran past its timer";
    const std::vector<std::string> lines = GeofenceReads();
    EXPECT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines.empty() ? std::string() : lines.back(), Req("52", 20, 24));
    EXPECT_EQ(dlg->m_geofenceTable[199].strLatitude, CString(L"-23.500000")) << "geofence 200 is read";
    EXPECT_EQ(LogCount(L"were not read"), 0);
    if (c.profile) {
      std::string text;
      ASSERT_TRUE(platform::ReadWholeFile(path, text));
      EXPECT_NE(text.find(";52;24#" + std::string(kGeofence)), std::string::npos) << text;
    }
  }
}

// The device falls silent in the middle of a geofence read: 5 s after its last answer the read
// ends, the tab strip is usable, and the log says which geofences were not read.
TEST_F(NumberedSlowReadsTest, ASilentDeviceEndsAGroupReadSayingWhatWasNotRead) {
  UseDefinition(200);
  Connect();
  ASSERT_TRUE(WalkEnded());
  device.ClearRequests();
  device.SilentAfterAnswers(2);
  ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_GEOFENCE));
  device.SilentAfterAnswers(-1);
  EXPECT_EQ(Reads().size(), 3u);
  EXPECT_EQ(LogCount(L"geofences 41 to 200 were not read"), 1);
  EXPECT_TRUE(dlg->m_tabPages.IsWindowEnabled());
  // The next read starts at the first geofence.
  device.ClearRequests();
  ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_BLE));
  ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_GEOFENCE));
  ASSERT_FALSE(GeofenceReads().empty());
  EXPECT_EQ(GeofenceReads().front(), Req("50", 25, 44));
}

// With more than 100 BLE slots the device falls silent after the first hundred: the read ends and
// the log names the slots that were not read, from the 101st on.
TEST_F(NumberedSlowReadsTest, ASilentDeviceEndsABleReadPastTheHundredthSlotSayingWhatWasNotRead) {
  UseDefinition(50, 120);
  Connect();
  ASSERT_TRUE(WalkEnded());
  ASSERT_EQ(g_nBleCount, 120) << "the definition's BLE maximum is its slot count";
  device.ClearRequests();
  device.SilentAfterAnswers(5);
  ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_BLE));
  ASSERT_TRUE(platform::PumpUntil([&] { return LogCount(L"were not read") > 0 || LogCount(L"stopped") > 0; }, kTimeoutMs));
  device.SilentAfterAnswers(-1);
  EXPECT_EQ(Reads().size(), 6u);
  EXPECT_EQ(LogCount(L"BLE records 101 to 120 were not read"), 1);
  EXPECT_TRUE(dlg->m_tabPages.IsWindowEnabled());
}

// The session ends while the geofence tab waits for a slow device's read: the activation returns
// with the page gone, and no timer of the ended read runs on.
TEST_F(NumberedSlowReadsTest, TheSessionEndsInsideASlowGroupRead) {
  UseDefinition(50);
  using testsupport::SessionEnd;
  for (SessionEnd how : {SessionEnd::Disconnect, SessionEnd::Unplug, SessionEnd::SystemStart, SessionEnd::CloseWindow}) {
    SCOPED_TRACE(testsupport::SessionEndName(how));
    ConnectAgain();
    if (HasFatalFailure()) return;
    ASSERT_NE(dlg->m_pGeofenceDlg, nullptr);
    const HWND pageWnd = dlg->m_pGeofenceDlg->GetSafeHwnd();
    device.ClearRequests();
    device.SetAnswerDelayMs(550);
    // Once the read has had its second line, the session ends.
    std::function<void()> endLater = [&] {
      if (GeofenceReads().size() < 2) {
        QTimer::singleShot(10, endLater);
        return;
      }
      testsupport::EndSessionUnderPage(how, dlg, sim, pageWnd);
    };
    testsupport::AtNextPump(endLater);
    OpenTabOfType(dlg, TAB_TYPE_GEOFENCE);
    EXPECT_EQ(CWnd::FromHandle(pageWnd), nullptr) << "the session ended inside the read";
    device.SetAnswerDelayMs(0);
    EXPECT_EQ(dlg->m_nGroupReadTimer, 0u) << "no timer of the ended read runs on";
    if (how == SessionEnd::SystemStart) {
      ASSERT_TRUE(WalkEnded()) << "the device starts again and is read";
    }
  }
}

}  // namespace
