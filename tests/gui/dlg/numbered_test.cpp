// Tests of the numbered-parameter set inside the main window without a device: the REQ lines the
// read requests cut, the reply parser's word precedence and routing, the values the read replies
// store, the walk's continuation, and the tab, list, Gap/Group and record writes with the
// write-back of acknowledged values.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/dlg/brelvanodlg.h"
#include "gui/dlg/settingdlg.h"
#include "gui/dlg/valuecodec.h"
#include "platform/clock.h"
#include "mainwindow_fixture.h"
#include "model_fill.h"

namespace numbered_test {

using testsupport::FillTabs;
using testsupport::TabSpec;

// Converts to UTF-8 so expectations compare against plain string literals and failures print
// readable text.
std::string S(const CString& s) { return s.ToUtf8(); }

// Every test starts with the window open in language 9, speaking the numbered set to unit 123. The
// global geofence and BLE counts that tests change are saved here and restored in TearDown, before
// the base fixture tears down.
class Numbered : public testsupport::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    // A fatal failure inside OpenIn would otherwise only leave that helper; this stops SetUp with
    // it.
    ASSERT_NO_FATAL_FAILURE(OpenIn(9));
    savedGeofences_ = g_nGeofenceCount;
    savedBle_ = g_nBleCount;
  }
  void TearDown() override {
    SetGeofenceCount(savedGeofences_);
    SetBleCount(savedBle_);
    MainWindowFixture::TearDown();
  }
  // The window in language, speaking the numbered set to unit 123.
  void OpenIn(DWORD language) {
    dlg_ = Open(language);
    ASSERT_NE(dlg_, nullptr);
    dlg_->m_bUpProtocol = TRUE;
    // The unit id goes out as the second field of every line, as in AT^REQ;123;..., and replies
    // are expected to carry it the same way.
    dlg_->m_defHeader.strI = L"123";
  }
  // An alert parameter's controls as the page makes them: its box checked and its number's edit,
  // which is given back (both children of the window).
  CEdit* AlertControls(PARAM_INFO* alert) {
    // Both controls are children of the window with ids 4002 and 4003. The caller destroys and
    // deletes them and clears pValueWnd and pExtraWnd before the parameter outlives them.
    auto* check = new CButton();
    EXPECT_TRUE(check->Create(L"A", WS_CHILD | BS_AUTOCHECKBOX, CRect(0, 0, 20, 20), dlg_, 4002));
    check->SetCheck(BST_CHECKED);
    auto* number = new CEdit();
    EXPECT_TRUE(number->Create(WS_CHILD, CRect(0, 0, 20, 20), dlg_, 4003));
    alert->pValueWnd = check;
    alert->pExtraWnd = number;
    return number;
  }
  // Tabs of the given codes and page types, then the two appended tabs.
  void Tabs(const std::vector<std::pair<int, int>>& codeAndType) {
    std::vector<TabSpec> specs;
    // Every caller tab is titled Tab with header HDR. The Diagnosis and Profile tabs are appended
    // after them, at indices size and size + 1.
    for (size_t i = 0; i < codeAndType.size(); ++i) specs.push_back({codeAndType[i].second, L"Tab", L"HDR"});
    specs.push_back({TAB_TYPE_DIAGNOSIS, L"Diagnosis", L"DIA"});
    specs.push_back({TAB_TYPE_PROFILE, L"Profile", L"PRF"});
    FillTabs(dlg_, specs);
    // TabSpec has no code field, so the tab code is set afterwards. For example, code 5 appears as
    // 05 in the lines.
    for (size_t i = 0; i < codeAndType.size(); ++i) dlg_->m_tabInfo[i].nTabId = codeAndType[i].first;
  }
  // Tab index nTab is 0-based. The parameter takes the tab's page type and code, is named P<id> so
  // refusal messages can be matched by name, and is appended to the tab's list in call order.
  PARAM_INFO* Param(int nTab, int type, int id, const wchar_t* value = L"") {
    auto* p = new PARAM_INFO();
    p->nType = dlg_->m_tabInfo[nTab].nType;
    p->nTabId = dlg_->m_tabInfo[nTab].nTabId;
    p->nCtrlType = type;
    p->nId = id;
    p->strValue = value;
    p->strName.Format(L"P%d", id);
    dlg_->m_pParamLists[nTab].AddTail(p);
    return p;
  }
  PARAM_INFO* At(int nTab, int position) {
    // The position is the place in list order, not the parameter id. The list is copied into a
    // vector on each call and the position is not range-checked.
    return testsupport::ListOf(&dlg_->m_pParamLists[nTab])[static_cast<size_t>(position)];
  }
  // Calls a request builder while its read has further lines; the lines it queued.
  template <class Build>
  std::vector<std::string> Lines(Build build, BOOL* pMore) {
    // Wraps the builder's flag in a predicate that is read after each build.
    return Lines(build, [pMore] { return *pMore != FALSE; });
  }
  template <typename Build>
  std::vector<std::string> Lines(Build build, const std::function<bool()>& more) {
    std::vector<std::string> out;
    // The cap of 200 calls makes a builder that never clears its flag end as a mismatch instead of
    // a hang.
    for (int guard = 0; guard < 200; ++guard) {
      build();
      // Each build queues one line in m_strPendingCommand, which is recorded before the next build
      // overwrites it.
      out.push_back(S(dlg_->m_strPendingCommand));
      if (!more()) break;
    }
    return out;
  }
  static std::string Req(const char* code, const std::string& list) {
    // For example, Req("05", "00,01") gives AT^REQ;123;05;00,01 followed by a carriage return.
    return std::string("AT^REQ;123;") + code + ";" + list + "\r";
  }
  static std::string Range(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) {
      char buf[16];
      // Two digits with zero padding up to 99, three from 100: Range(98, 100) gives 98,99,100.
      snprintf(buf, sizeof buf, "%02d", i);
      if (!s.empty()) s += ",";
      s += buf;
    }
    return s;
  }

  CBrelvanoDlg* dlg_ = nullptr;
  int savedGeofences_ = 50;
  int savedBle_ = 50;
};

TEST_F(Numbered, GenericTabsAreReadInLinesOfTwenty) {
  Tabs({{5, 1}, {7, 1}});
  // 45 parameters cut into 20 + 20 + 5. Tab 1's exactly 20 give one line and no empty second line.
  for (int i = 0; i < 45; ++i) Param(0, CTRL_EDIT, i);
  for (int i = 0; i < 20; ++i) Param(1, CTRL_EDIT, i);
  dlg_->m_session.ReadAllEnds();
  EXPECT_EQ(Lines([&] { dlg_->SendReadRequest(0); }, &dlg_->m_bReqMore),
            (std::vector<std::string>{Req("05", Range(0, 19)), Req("05", Range(20, 39)), Req("05", Range(40, 44))}));
  EXPECT_EQ(Lines([&] { dlg_->SendReadRequest(1); }, &dlg_->m_bReqMore),
            (std::vector<std::string>{Req("07", Range(0, 19))}));
}

TEST_F(Numbered, RecordReadsCutByTheirCodeTable) {
  Tabs({{50, TAB_TYPE_GEOFENCE}, {41, TAB_TYPE_BLE}, {53, TAB_TYPE_POLYGON}, {45, 1}});
  dlg_->m_session.ReadAllEnds();
  // With 50 geofences, code 50 begins at element 25, so 25 to 74 cut into 20 + 20 + 10.
  SetGeofenceCount(50);
  EXPECT_EQ(Lines([&] { dlg_->SendReadRequest(0); }, &dlg_->m_bReqMore),
            (std::vector<std::string>{Req("50", Range(25, 44)), Req("50", Range(45, 64)), Req("50", Range(65, 74))}));
  // With 76 geofences, code 50 holds elements 25 to 99, which is 75 geofences. The 76th goes to
  // code 51 element 00, alone on the last line.
  SetGeofenceCount(76);
  EXPECT_EQ(Lines([&] { dlg_->SendReadRequest(0); }, &dlg_->m_bReqMore),
            (std::vector<std::string>{Req("50", Range(25, 44)), Req("50", Range(45, 64)), Req("50", Range(65, 84)),
                                      Req("50", Range(85, 99)), Req("51", "00")}));
  // Code 50 holds 75 geofences in 4 lines, code 51 holds 100 in 5 lines and code 52 holds 80 in 4,
  // which makes 255. Codes 91 to 98 then hold 100 each in 5 lines: 4 + 5 + 4 + 40 = 53 lines for
  // 1055.
  SetGeofenceCount(1055);
  const std::vector<std::string> all = Lines([&] { dlg_->SendReadRequest(0); }, &dlg_->m_bReqMore);
  ASSERT_EQ(all.size(), 53u);
  EXPECT_EQ(all[4], Req("51", Range(0, 19)));
  EXPECT_EQ(all[12], Req("52", Range(60, 79)));
  EXPECT_EQ(all[13], Req("91", Range(0, 19)));
  EXPECT_EQ(all[52], Req("98", Range(80, 99)));

  // BLE records start at element 00 of code 41: 50 records give 0 to 49 in three lines.
  SetBleCount(50);
  EXPECT_EQ(Lines([&] { dlg_->SendReadRequest(1); }, &dlg_->m_bReqMore),
            (std::vector<std::string>{Req("41", Range(0, 19)), Req("41", Range(20, 39)), Req("41", Range(40, 49))}));
  EXPECT_EQ(Lines([&] { dlg_->SendReadRequest(2); }, &dlg_->m_bReqMore),
            (std::vector<std::string>{Req("53", Range(0, 19)), Req("53", Range(20, 29))}));
  // A type-1 tab with code 45 reads codes 45 to 49 at 100 elements each: 500 / 20 = 25 lines.
  const std::vector<std::string> records = Lines([&] { dlg_->SendReadRequest(3); }, &dlg_->m_bReqMore);
  ASSERT_EQ(records.size(), 25u);
  EXPECT_EQ(records[0], Req("45", Range(0, 19)));
  EXPECT_EQ(records[24], Req("49", Range(80, 99)));
}

TEST_F(Numbered, ListAndPointReads) {
  Tabs({{18, 22}});
  dlg_->m_deviceInfo.nDMax = 150;
  const std::vector<std::string> list =
      Lines([&] { dlg_->SendListReadRequest(); }, std::function<bool()>([&] { return dlg_->m_session.ListReadMore(); }));
  ASSERT_EQ(list.size(), 8u);
  EXPECT_EQ(list[4], Req("18", Range(80, 99)));
  EXPECT_EQ(list[5], Req("38", Range(0, 19)));
  EXPECT_EQ(list[7], Req("38", Range(40, 49)));

  struct Case {
    const char* name;
    int points;
    std::vector<std::string> lines;
  } cases[] = {
      {"sixty", 60, {Req("62", Range(0, 19)), Req("62", Range(20, 39)), Req("62", Range(40, 59))}},
      {"one point, no trailing comma", 1, {Req("62", "00")}},
      {"more than the tables hold", 120,
       {Req("62", Range(0, 19)), Req("62", Range(20, 39)), Req("62", Range(40, 59)), Req("62", Range(60, 79)),
        Req("62", Range(80, 99))}},
  };
  for (const Case& c : cases) {
    // The zone index 3 does not appear in the line: every case reads code 62 from element 00, and
    // 120 points stop at element 99.
    EXPECT_EQ(Lines([&] { dlg_->SendPolygonPointsReadRequest(3, c.points); }, &dlg_->m_bReqMore), c.lines) << c.name;
  }
  EXPECT_FALSE(dlg_->SendProfileReadRequest(31)) << "no zone table";
}

TEST_F(Numbered, GenericReadStoresByControlTypeAndContinuesTheWalk) {
  Tabs({{5, 1}, {12, 1}});
  // Tab 1 gets one parameter so that the walk has something to read after tab 0.
  Param(1, CTRL_EDIT, 0);
  // Tab 0 holds 20 plain edits and then five special controls with ids 20 to 24, which makes a
  // second line of five.
  for (int i = 0; i < 20; ++i) Param(0, CTRL_EDIT, i);
  PARAM_INFO* alert = Param(0, CTRL_ALERT_ID, 20);
  PARAM_INFO* assign = Param(0, CTRL_S_ASSIGN, 21);
  PARAM_INFO* unset = Param(0, CTRL_S_ASSIGN, 22);
  PARAM_INFO* hex = Param(0, CTRL_EDIT_HEX, 23, L"kept");
  PARAM_INFO* passwd = Param(0, CTRL_PASSWD, 24, L"secret");
  // The walk asked for tab 0.
  dlg_->m_bWalkActive = TRUE;
  dlg_->m_session.ReadAllStarts();
  dlg_->m_nReadAllTab = 0;
  dlg_->OnReadNextTab();
  EXPECT_EQ(S(dlg_->m_strPendingCommand), Req("05", Range(0, 19)));
  EXPECT_EQ(dlg_->m_nReadAllTab, 1);
  std::string reply = "RRE;123;05";
  // The reply carries 00#v0;01#v1 and so on through 19#v19, one pair per parameter.
  for (int i = 0; i < 20; ++i) reply += ";" + Range(i, i) + "#v" + std::to_string(i);
  dlg_->ParseNumberedReply(CString(reply.c_str()) + L"\r");
  EXPECT_EQ(S(At(0, 19)->strValue), "v19");
  EXPECT_EQ(dlg_->m_nReadAllTab, 0) << "the same tab again";
  dlg_->OnReadNextTab();
  EXPECT_EQ(S(dlg_->m_strPendingCommand), Req("05", Range(20, 24)));
  // Alert 010A splits into value 01 and alert id 0A. Assign 0C gives assignment 12 and assign 00
  // leaves it invalid. The hex and password values keep what they held.
  dlg_->ParseNumberedReply(L"RRE;123;05;20#010A;21#0C;22#00;23#FF;24#new\r");
  EXPECT_EQ(S(alert->strValue), "01");
  EXPECT_EQ(S(alert->strAlertId), "0A");
  EXPECT_EQ(assign->assign.nNo, 12);
  EXPECT_TRUE(assign->assign.bValid);
  EXPECT_FALSE(unset->assign.bValid);
  EXPECT_EQ(S(hex->strValue), "kept");
  EXPECT_EQ(S(passwd->strValue), "secret");
  // The tab's last line is answered, so the walk moves on to tab 1.
  EXPECT_EQ(dlg_->m_nReadAllTab, 1);

  // An unusable answer (no '#') moves the walk on with one log line.
  const int before = dlg_->m_listLog.GetCount();
  dlg_->OnReadNextTab();
  // A reply with no # holds no usable pair. Per the expectations, it is logged together with a
  // note and the walk index moves on regardless.
  dlg_->ParseNumberedReply(L"RRE;123;12\r");
  EXPECT_EQ(dlg_->m_listLog.GetCount(), before + 2) << "the note and the reply";
  EXPECT_EQ(dlg_->m_nReadAllTab, 2);
  // Index 2 is the appended Diagnosis tab; the walk ends there without a request.
  dlg_->OnReadNextTab();
  EXPECT_TRUE(dlg_->m_session.ReadAllDone()) << "the two appended tabs are never read";
}

TEST_F(Numbered, AssignmentBitsComeFromTheMapTab) {
  // Tab 1 holds the assignment maps; tab 2's parameters take their bits from map 01 ("0201").
  Tabs({{5, 1}, {40, 1}, {12, 1}});
  // The RMAP header is what makes tab 1 the one whose values hold the assignment maps.
  dlg_->m_tabInfo[1].strHdr = L"RMAP";
  Param(1, CTRL_EDIT, 1, L"0201");
  std::vector<PARAM_INFO*> entries;
  for (int i = 0; i < 12; ++i) {
    PARAM_INFO* p = Param(2, CTRL_S_ASSIGN, i);
    p->bAssign = TRUE;
    p->strMapId = L"8001";
    entries.push_back(p);
  }
  dlg_->m_bWalkActive = TRUE;
  dlg_->m_session.ReadAllStarts();
  dlg_->m_nReadAllTab = 2;
  dlg_->OnReadNextTab();
  std::string reply = "RRE;123;12";
  // The device sends 00 to 09, 00, 01 for the twelve entries. What is stored is compared against
  // the map's bits below, not against these values.
  for (int i = 0; i < 12; ++i) reply += ";" + Range(i, i) + "#0" + std::to_string(i % 10);
  dlg_->ParseNumberedReply(CString(reply.c_str()) + L"\r");
  std::string bits;
  for (PARAM_INFO* p : entries) bits += S(p->strValue);
  // Sixteen bits in the map: the first ten as the device set them, and a map shorter than the tab
  // would read 0 beyond its end.
  EXPECT_EQ(bits, "100000000100");
  // The assignment number still comes from the reply: 03 gives 3.
  EXPECT_EQ(entries[3]->assign.nNo, 3);
  EXPECT_EQ(dlg_->m_nRmapBit, 0) << "the tab's read ended";
}

TEST_F(Numbered, WordPrecedence) {
  Tabs({{5, 1}});
  Param(0, CTRL_EDIT, 1, L"old");
  struct Case {
    const char* name;
    const wchar_t* line;
    BOOL error;
  } cases[] = {
      {"upper-case refusal", L"RPR;123;05;ERROR\r", TRUE},
      {"lower-case refusal", L"error\r", TRUE},
      {"lock", L"Lock\r", TRUE},
      {"a value holding refusal letters is data", L"RRE;123;05;01#clock.example.org\r", FALSE},
      {"USP wins over the refusal words", L"USP;123;ERROR\r", FALSE},
      {"acknowledgement", L"RPR;123;05;OK\r", FALSE},
  };
  // The write is handed a copy of the tab entry rather than the model's own.
  TAB_INFO tab = dlg_->m_tabInfo[0];
  for (const Case& c : cases) {
    // Each case starts with no refusal recorded, so the flag checked below comes from this case's
    // line alone.
    dlg_->m_session.ForgetRefusal();
    // A page write waits for its line's answer.
    dlg_->SendMessage(WM_WRITE_CURRENT_TAB, reinterpret_cast<WPARAM>(&dlg_->m_pParamLists[0]), reinterpret_cast<LPARAM>(&tab));
    ASSERT_TRUE(dlg_->TabWriteUnderWay()) << c.name;
    dlg_->m_session.ReadAllEnds();
    dlg_->ParseNumberedReply(c.line);
    EXPECT_EQ(dlg_->m_session.ReplyRefused(), c.error != FALSE) << c.name;
    if (c.error) {
      EXPECT_FALSE(dlg_->TabWriteUnderWay()) << c.name << ": the refusal ends the write";
    }
  }
  // The static check on bare text: a refusal word inside a value such as NOTHING does not count,
  // while NO MATCH and NOT OK do.
  EXPECT_TRUE(CBrelvanoDlg::IsRefusalReply(L"NO MATCH"));
  EXPECT_FALSE(CBrelvanoDlg::IsRefusalReply(L"RRE;1;05;01#NOTHING"));
  EXPECT_TRUE(CBrelvanoDlg::IsRefusalReply(L"RPR;1;05;NOT OK"));
}

TEST_F(Numbered, RecordRepliesFillThePagesTablesWithinBounds) {
  Tabs({{50, TAB_TYPE_GEOFENCE}, {41, TAB_TYPE_BLE}});
  dlg_->m_session.ReadAllEnds();
  // Each reply answers the read out (a reply nobody asked for changes no table).
  dlg_->AwaitRead(50, L"25,26,10");
  dlg_->ParseNumberedReply(L"RRE;123;50;25#816694E002C1B810012C0100;26#NoData;10#816694E002C1B810012C0100\r");
  // The first eight hex digits are the latitude in millionths with the top bit as its sign:
  // 816694E0 gives -23500000, that is -23.5.
  EXPECT_EQ(S(dlg_->m_geofenceTable[0].strLatitude), "-23.500000");
  EXPECT_EQ(dlg_->m_geofenceTable[0].bUsed, 1);
  EXPECT_EQ(dlg_->m_geofenceTable[1].nId, 0) << "NoData is an empty slot";
  dlg_->AwaitRead(98, L"00");
  dlg_->ParseNumberedReply(L"RRE;123;98;00#000000000000000000010000\r");
  // Code 98 element 00 is geofence 255 + 7 * 100 + 1 = 956, which sits at slot 955.
  EXPECT_EQ(dlg_->m_geofenceTable[955].nId, 956);
  dlg_->AwaitRead(41, L"00,04,250");
  dlg_->ParseNumberedReply(L"RRE;123;41;00#01;04#00;250#01\r");
  EXPECT_EQ(dlg_->m_bleTable[0].bActive, 1);
  // Element 04 is slot index 4, and the stored slot number is 5, counting from 1.
  EXPECT_EQ(dlg_->m_bleTable[4].nSlot, 5);
  EXPECT_EQ(dlg_->m_bleTable[4].bActive, 0);
  EXPECT_EQ(dlg_->m_bleTable[250].nSlot, 0) << "a three-digit element is skipped";
}

TEST_F(Numbered, EsnAndMapReplies) {
  platform::ModalService& s = platform::ModalService::Instance();
  s.ExpectMessageBox(IDOK);
  // The identity read is out: its empty answer is "NO ESN".
  dlg_->m_session.IdentityRequested();
  dlg_->ParseNumberedReply(L"ESN_RD;\r");
  ASSERT_FALSE(s.Records().empty());
  EXPECT_EQ(S(s.Records().back().text), "NO ESN");
  // With no identity read out, an identity answer changes nothing.
  const size_t boxes = s.Records().size();
  const CString unit = dlg_->m_defHeader.strI;
  dlg_->ParseNumberedReply(L"ESN_RD;999\r");
  EXPECT_EQ(dlg_->m_defHeader.strI, unit);
  EXPECT_EQ(s.Records().size(), boxes);
  dlg_->m_bUpProtocol = TRUE;
  dlg_->m_deviceInfo.strLat = L"1";
  // A MAP_POS line needs two fields after its word; one leaves the stored position as it was.
  dlg_->ParseNumberedReply(L"MAP_POS;-23.55\r");
  EXPECT_EQ(S(dlg_->m_deviceInfo.strLat), "1") << "one ';' keeps the defaults";
  dlg_->ParseNumberedReply(L"MAP_POS;-23.55;-46.63\r");
  EXPECT_EQ(S(dlg_->m_deviceInfo.strLat), "-23.55");
  EXPECT_EQ(S(dlg_->m_deviceInfo.strLng), "-46.63");
}

// The device answers a page write's line with "not supported": the write ends there, the log names
// the lines not written, and a late acknowledgement after it shows no value the device did not take.
TEST_F(Numbered, ANotSupportedAnswerEndsThePageWriteNamingTheLinesNotWritten) {
  Tabs({{5, 1}});
  // 45 values make a write of three lines, the first of which is out when the device answers USP.
  for (int i = 0; i < 45; ++i) {
    CString v;
    v.Format(L"v%d", i);
    Param(0, CTRL_EDIT, i, v.GetString());
  }
  dlg_->m_nCurTab = 0;
  dlg_->m_session.ReadAllEnds();
  TAB_INFO tab = dlg_->m_tabInfo[0];
  dlg_->SendMessage(WM_WRITE_CURRENT_TAB, reinterpret_cast<WPARAM>(&dlg_->m_pParamLists[0]), reinterpret_cast<LPARAM>(&tab));
  ASSERT_TRUE(dlg_->TabWriteUnderWay());
  // Set after the first line went out, so that the late acknowledgement below would show v0 here
  // if it wrote back the sent values.
  At(0, 0)->strValue = L"held";
  dlg_->ParseNumberedReply(L"USP;123;05\r");
  EXPECT_FALSE(dlg_->TabWriteUnderWay());
  bool named = false;
  for (int i = 0; i < dlg_->m_listLog.GetCount(); ++i)
    named = named || dlg_->m_listLog.GetText(i).Find(L"Lines 1 to 3 of 3 of the write of tab 1") >= 0;
  EXPECT_TRUE(named) << "the log names the lines not written";
  dlg_->ParseNumberedReply(L"RPR;123;05;OK\r");
  EXPECT_EQ(S(At(0, 0)->strValue), "held") << "no value the device did not take is shown as its";
}

TEST_F(Numbered, TabWriteCutsLinesAndAppliesTheValuesOnTheLastAcknowledgement) {
  Tabs({{5, 1}, {6, 1}});
  for (int i = 0; i < 45; ++i) {
    CString v;
    v.Format(L"v%d", i);
    Param(0, CTRL_EDIT, i, v.GetString());
  }
  Param(1, CTRL_EDIT, 1, L"other");
  dlg_->m_nCurTab = 0;
  TAB_INFO tab = dlg_->m_tabInfo[0];
  dlg_->SendMessage(WM_WRITE_CURRENT_TAB, reinterpret_cast<WPARAM>(&dlg_->m_pParamLists[0]), reinterpret_cast<LPARAM>(&tab));
  // 45 values cut into 20 + 20 + 5. The first line is out, leaving 2.
  EXPECT_EQ(dlg_->m_session.Tab().LinesLeft(), 2u);
  EXPECT_TRUE(dlg_->m_session.Tab().MoreLines());
  std::string first = "AT^PRG;123;05";
  for (int i = 0; i < 20; ++i) first += ";" + Range(i, i) + "#v" + std::to_string(i);
  EXPECT_EQ(S(dlg_->m_strPendingCommand), first + "\r");
  // The model changes meanwhile: only the last acknowledgement brings the sent values back.
  At(0, 0)->strValue = L"changed";
  dlg_->ParseNumberedReply(L"RPR;123;05;OK\r");
  EXPECT_EQ(S(At(0, 0)->strValue), "changed");
  dlg_->OnWriteNextTab();  // the write-next timer's expiry
  EXPECT_EQ(dlg_->m_session.Tab().LinesLeft(), 1u);
  // The second line starts at element 20; the prefix shown cuts the value v20 after its first two
  // characters.
  EXPECT_EQ(S(dlg_->m_strPendingCommand).substr(0, 19), "AT^PRG;123;05;20#v2");
  dlg_->ParseNumberedReply(L"RPR;123;05;OK\r");
  dlg_->OnWriteNextTab();  // the write-next timer's expiry
  EXPECT_FALSE(dlg_->m_session.Tab().MoreLines());
  dlg_->ParseNumberedReply(L"RPR;123;05;OK\r");
  // The last acknowledgement writes back the values that were sent, replacing the changed value
  // with v0.
  EXPECT_EQ(S(At(0, 0)->strValue), "v0");
  // A later acknowledgement (of a command, say) applies nothing again.
  At(0, 0)->strValue = L"changed";
  dlg_->ParseNumberedReply(L"RPR;123;05;OK\r");
  EXPECT_EQ(S(At(0, 0)->strValue), "changed");

  // A new SEND starts at the first item even when an earlier chain was left unfinished.
  dlg_->SendMessage(WM_WRITE_CURRENT_TAB, reinterpret_cast<WPARAM>(&dlg_->m_pParamLists[0]), reinterpret_cast<LPARAM>(&tab));
  // The first SEND of the pair is never acknowledged. The second starts again at element 00 and
  // sends the model's current value, changed.
  dlg_->SendMessage(WM_WRITE_CURRENT_TAB, reinterpret_cast<WPARAM>(&dlg_->m_pParamLists[0]), reinterpret_cast<LPARAM>(&tab));
  EXPECT_EQ(S(dlg_->m_strPendingCommand).substr(0, 22), "AT^PRG;123;05;00#chang");
}

TEST_F(Numbered, UnsafeValuesAreRefused) {
  Tabs({{5, 1}});
  // The value holds ';' and '#', the separators of a line, so the write is refused with a message
  // that names P1 and nothing is queued.
  Param(0, CTRL_EDIT, 1, L"x;05#1");
  dlg_->m_strPendingCommand.Empty();
  TAB_INFO tab = dlg_->m_tabInfo[0];
  platform::ModalService& s = platform::ModalService::Instance();
  s.ExpectMessageBox(IDOK);
  dlg_->SendMessage(WM_WRITE_CURRENT_TAB, reinterpret_cast<WPARAM>(&dlg_->m_pParamLists[0]), reinterpret_cast<LPARAM>(&tab));
  EXPECT_TRUE(dlg_->m_strPendingCommand.IsEmpty());
  EXPECT_NE(S(s.Records().back().text).find("P1"), std::string::npos) << "the message names the parameter";
}

// File-mode SAVE stores each value in the form the rebuilt page and the text profile read back.
TEST_F(Numbered, FileModeSaveStoresChoicesAndAlertNumbersAsThePageReadsThem) {
  // Tabs resets the model, so each pass of the loop starts from a fresh tab with new parameters.
  for (bool json : {false, true}) {
    SCOPED_TRACE(json ? "JSON definition" : "XML definition");
    Tabs({{5, 1}});
    dlg_->m_deviceInfo.bJsonParam = json ? 1 : 0;
    PARAM_INFO* choice = Param(0, CTRL_COMBO, 1, L"00");
    choice->nOptions = 2;
    choice->pOptions = new PARAM_OPTION[2];
    choice->pOptions[0].strText = L"Off";
    // The option values 4 and 5 differ from the option positions 0 and 1, so the tests can tell
    // which one is stored.
    choice->pOptions[0].nValue = 4;
    choice->pOptions[1].strText = L"On";
    choice->pOptions[1].nValue = 5;
    PARAM_INFO* alert = Param(0, CTRL_ALERT_ID, 2, L"00");
    // The page's controls: the choice shown translated, the alert checked with number 26.
    auto* combo = new CComboBox();
    ASSERT_TRUE(combo->Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 80, 80), dlg_, 4001));
    // The item data is the option's position in pOptions: Ligado maps to option 1, On, whatever
    // text the combo shows.
    combo->SetItemData(combo->AddString(L"Desligado"), 0);
    combo->SetItemData(combo->AddString(L"Ligado"), 1);
    combo->SetCurSel(1);
    choice->pValueWnd = combo;
    auto* check = new CButton();
    ASSERT_TRUE(check->Create(L"A", WS_CHILD | BS_AUTOCHECKBOX, CRect(0, 0, 20, 20), dlg_, 4002));
    check->SetCheck(BST_CHECKED);
    auto* number = new CEdit();
    ASSERT_TRUE(number->Create(WS_CHILD, CRect(0, 0, 20, 20), dlg_, 4003));
    number->SetWindowText(L"26");
    alert->pValueWnd = check;
    alert->pExtraWnd = number;
    TAB_INFO tab = dlg_->m_tabInfo[0];
    dlg_->SendMessage(WM_WRITE_GROUP, reinterpret_cast<WPARAM>(&dlg_->m_pParamLists[0]), reinterpret_cast<LPARAM>(&tab));
    // An XML definition stores the position as two digits, 01. A JSON definition stores the
    // option's text, On.
    EXPECT_EQ(S(choice->strValue), json ? "On" : "01");
    // Alert number 26 is stored as hex 1A for XML and as decimal 26 for JSON.
    EXPECT_EQ(S(alert->strAlertId), json ? "26" : "1A");
    CString value;
    ASSERT_TRUE(dlg_->TextProfileValue(*choice, value));
    // The text profile carries the option's value for JSON (5 as 05) and the position for XML
    // (01).
    EXPECT_EQ(S(value), json ? "05" : "01");
    ASSERT_TRUE(dlg_->TextProfileValue(*alert, value));
    // For both definitions the profile gives the checked flag 01 followed by the number in hex,
    // 1A.
    EXPECT_EQ(S(value), "011A");
    // The profile read back into the model gives the stored forms the SAVE gave, which the page
    // shows as the option and the number chosen.
    CString profile = dlg_->TextProfilePageLines(0);
    profile.Remove(L'\r');
    profile.Remove(L'\n');
    choice->strValue.Empty();
    alert->strAlertId.Empty();
    dlg_->ApplyProfileToGenericTab({L"MODEL=x", L"VERSION=1", profile}, 0);
    EXPECT_EQ(S(choice->strValue), json ? "On" : "01");
    EXPECT_EQ(S(alert->strAlertId), json ? "26" : "1A");
    const brelvano::ComboForm form = brelvano::StoredComboForm(true, json);
    EXPECT_EQ(brelvano::DecodeComboChoice(*choice, choice->strValue, form), 1);
    EXPECT_EQ(brelvano::DecodeAlertNumber(alert->strAlertId, json), 26);
    // The controls are destroyed and the pointers cleared before the next pass, so no parameter
    // points at a destroyed window.
    for (CWnd* w : std::initializer_list<CWnd*>{combo, check, number}) {
      w->DestroyWindow();
      delete w;
    }
    choice->pValueWnd = nullptr;
    alert->pValueWnd = alert->pExtraWnd = nullptr;
  }
}

// Alert numbers and Gap/Group coordinates that their fields cannot hold are refused naming the
// parameter, by SEND and by the file-mode SAVE, before anything is sent or stored; those that fit
// go out in their fields.
TEST_F(Numbered, AlertNumbersAndGapGroupValuesOutsideTheirFieldsAreRefused) {
  // Tab 1 has code 45 and the Gap/Group page type; its line below goes out under code 46.
  Tabs({{5, 1}, {45, TAB_TYPE_GAP_GROUP}});
  PARAM_INFO* alert = Param(0, CTRL_ALERT_ID, 2, L"00");
  CEdit* number = AlertControls(alert);
  platform::ModalService& s = platform::ModalService::Instance();
  struct AlertCase {
    const wchar_t* typed;
    const char* line;  // nullptr: refused
  } alerts[] = {{L"0", "AT^PRG;123;05;02#0100\r"},
                {L"255", "AT^PRG;123;05;02#01FF\r"},
                {L"256", nullptr},
                {L"-1", nullptr},
                {L"300", nullptr},
                {L"x", nullptr}};
  TAB_INFO tab = dlg_->m_tabInfo[0];
  for (const AlertCase& c : alerts) {
    SCOPED_TRACE(CString(c.typed).ToUtf8());
    number->SetWindowText(c.typed);
    dlg_->m_strPendingCommand.Empty();
    // Set before each case so the SAVE after a refusal can be seen to keep 07.
    alert->strAlertId = L"07";
    // A message box is expected only for refused cases, and the records are cleared so exactly one
    // must appear.
    if (c.line == nullptr) s.ExpectMessageBox(IDOK);
    s.ClearRecords();
    dlg_->SendMessage(WM_WRITE_CURRENT_TAB, reinterpret_cast<WPARAM>(&dlg_->m_pParamLists[0]), reinterpret_cast<LPARAM>(&tab));
    if (c.line != nullptr) {
      EXPECT_EQ(S(dlg_->m_strPendingCommand), c.line);
      // The acknowledgement ends the write, so the next case's SEND starts a new one.
      dlg_->ParseNumberedReply(L"RPR;123;05;OK\r");
      continue;
    }
    EXPECT_TRUE(dlg_->m_strPendingCommand.IsEmpty());
    ASSERT_EQ(s.Records().size(), 1u);
    EXPECT_NE(S(s.Records()[0].text).find("\"P2\""), std::string::npos) << S(s.Records()[0].text);
    // The file-mode SAVE keeps the stored number.
    dlg_->SendMessage(WM_WRITE_GROUP, reinterpret_cast<WPARAM>(&dlg_->m_pParamLists[0]), reinterpret_cast<LPARAM>(&tab));
    EXPECT_EQ(S(alert->strAlertId), "07");
  }

  PARAM_INFO* group = Param(1, CTRL_COMBO, 0, L"12");
  group->strName = L"Group ID";
  PARAM_INFO* lat = Param(1, CTRL_EDIT, 1, L"1.5");
  lat->strName = L"Lat";
  PARAM_INFO* lng = Param(1, CTRL_EDIT, 2, L"2.25");
  lng->strName = L"Lng";
  PARAM_INFO* gapValue = Param(1, CTRL_EDIT, 3, L"30");
  gapValue->strName = L"Gap";
  struct GapCase {
    const wchar_t* lat;
    const wchar_t* lng;
    const wchar_t* gap;
    const char* line;       // nullptr: refused
    const char* named;      // the parameter the refusal names
  } gaps[] = {
      {L"90", L"-180", L"0", "AT^PRG;123;46;10#055D4A808ABA950000000000\r", nullptr},
      {L".5", L"-0.5", L"30", "AT^PRG;123;46;10#0007A1208007A1200000001E\r", nullptr},
      {L"N37.5", L"2.25", L"30", nullptr, "Lat"},
      {L"37.5", L"W122", L"30", nullptr, "Lng"},
      {L"90.000001", L"2.25", L"30", nullptr, "Lat"},
      {L"37.5", L"180.5", L"30", nullptr, "Lng"},
      {L"37.5", L"2.25", L"2147483648", nullptr, "Gap"},
      {L"37.5", L"2.25", L"1x", nullptr, "Gap"},
      // A fraction the field would cut: the gap is whole, a coordinate has six decimals.
      {L"37.5", L"2.25", L"2.5", nullptr, "Gap"},
      {L"37.5", L"2.25", L"30.000", "AT^PRG;123;46;10#023C3460002255100000001E\r", nullptr},
      {L"37.1234567", L"2.25", L"30", nullptr, "Lat"},
  };
  TAB_INFO gapTab = dlg_->m_tabInfo[1];
  for (const GapCase& c : gaps) {
    SCOPED_TRACE(CString(c.lat).ToUtf8() + " " + CString(c.lng).ToUtf8() + " " + CString(c.gap).ToUtf8());
    lat->strValue = c.lat;
    lng->strValue = c.lng;
    gapValue->strValue = c.gap;
    dlg_->m_strPendingCommand.Empty();
    if (c.line == nullptr) s.ExpectMessageBox(IDOK);
    s.ClearRecords();
    dlg_->SendMessage(WM_WRITE_CURRENT_TAB, reinterpret_cast<WPARAM>(&dlg_->m_pParamLists[1]), reinterpret_cast<LPARAM>(&gapTab));
    if (c.line != nullptr) {
      EXPECT_EQ(S(dlg_->m_strPendingCommand), c.line);
      continue;
    }
    EXPECT_TRUE(dlg_->m_strPendingCommand.IsEmpty());
    ASSERT_EQ(s.Records().size(), 1u);
    EXPECT_NE(S(s.Records()[0].text).find(std::string("\"") + c.named + "\""), std::string::npos) << S(s.Records()[0].text);
  }
  // Only the alert's two controls were created in this test; they are destroyed here and the
  // parameter's pointers cleared.
  for (CWnd* w : std::initializer_list<CWnd*>{alert->pValueWnd, number}) {
    w->DestroyWindow();
    delete w;
  }
  alert->pValueWnd = alert->pExtraWnd = nullptr;
}

// A number typed with a comma for its decimal separator is written and saved as the number typed.
TEST_F(Numbered, ANumberTypedWithACommaIsTheNumberTyped) {
  Tabs({{5, 1}});
  PARAM_INFO* rate = Param(0, CTRL_EDIT_NUMBER, 1);
  auto* edit = new CEdit();
  ASSERT_TRUE(edit->Create(WS_CHILD, CRect(0, 0, 40, 20), dlg_, 4001));
  edit->SetWindowText(L"12,5");
  rate->pValueWnd = edit;
  TAB_INFO tab = dlg_->m_tabInfo[0];
  dlg_->SendMessage(WM_WRITE_CURRENT_TAB, reinterpret_cast<WPARAM>(&dlg_->m_pParamLists[0]), reinterpret_cast<LPARAM>(&tab));
  // The comma typed is written as a decimal point, both in the line and in the value that SAVE
  // stores.
  EXPECT_EQ(S(dlg_->m_strPendingCommand), "AT^PRG;123;05;01#12.5\r");
  dlg_->SendMessage(WM_WRITE_GROUP, reinterpret_cast<WPARAM>(&dlg_->m_pParamLists[0]), reinterpret_cast<LPARAM>(&tab));
  EXPECT_EQ(S(rate->strValue), "12.5");
  edit->DestroyWindow();
  delete edit;
  rate->pValueWnd = nullptr;
}

// The command of a single-command page is the chosen option's, whatever language shows it.
TEST_F(Numbered, CommandPageSendsTheChosenOptionsCommandInAnyLanguage) {
  Tabs({{7, TAB_TYPE_COMMAND}});
  PARAM_INFO* command = Param(0, CTRL_COMBO, 1);
  command->nOptions = 2;
  command->pOptions = new PARAM_OPTION[2];
  command->pOptions[0].strText = L"Reset";
  command->pOptions[0].strCmdId = L"12";
  command->pOptions[1].strText = L"Reboot";
  command->pOptions[1].strCmdId = L"13";
  auto* combo = new CComboBox();
  ASSERT_TRUE(combo->Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 80, 80), dlg_, 4001));
  // The only combo item shows Reiniciar but maps to option 1, so the line carries option 1's
  // command, 13.
  combo->SetItemData(combo->AddString(L"Reiniciar"), 1);
  combo->SetCurSel(0);
  command->pValueWnd = combo;
  TAB_INFO tab = dlg_->m_tabInfo[0];
  dlg_->SendMessage(WM_WRITE_CURRENT_TAB, reinterpret_cast<WPARAM>(&dlg_->m_pParamLists[0]), reinterpret_cast<LPARAM>(&tab));
  EXPECT_EQ(S(dlg_->m_strPendingCommand), "AT^CMD;123;13\r");
  combo->DestroyWindow();
  delete combo;
  command->pValueWnd = nullptr;
}

// What a command page or a geofence line that cannot go out tells the user is said in the window's
// language, whole; nothing is sent.
TEST_F(Numbered, RefusedCommandsAndGeofenceLinesAreSaidInTheWindowsLanguage) {
  struct Row {
    const char* name;
    int chosen;            // the command entry chosen, -1 for none
    const wchar_t* cmdId;  // the chosen entry's command
    const wchar_t* option;   // typed as the command's option (nullptr: the page shows none)
    const wchar_t* geofence;  // a geofence line instead of a command (nullptr: a command)
    bool box;                 // said in a message box, not in the log
    const wchar_t* told[2];   // English, Portuguese
  };
  const Row rows[] = {
      // Named by the list's own name, as every writer names a value it refuses.
      {"no command chosen", -1, L"12", nullptr, nullptr, false,
       {L"The value of \"P1\" has no choice of its list: nothing was sent.",
        L"O valor de \"P1\" não tem uma escolha da sua lista: nada foi enviado."}},
      {"an entry without a command", 0, L"", nullptr, nullptr, false,
       {L"The selected entry has no command: nothing was sent.",
        L"A entrada selecionada não tem comando: nada foi enviado."}},
      {"an option holding the delimiter", 0, L"12", L"a;b", nullptr, true,
       {L"The command option holds ';' or a line break: nothing was sent.",
        L"A opção do comando contém ';' ou uma quebra de linha: nada foi enviado."}},
      {"an option the device cannot carry", 0, L"12", L"S\u00E3o", nullptr, true,
       {L"The value of \"command option\" holds \"\u00E3\", which the device's character set cannot carry: nothing was sent.",
        L"O valor de \"opção do comando\" contém \"\u00E3\", que o conjunto de caracteres do dispositivo não comporta: "
        L"nada foi enviado."}},
      {"a geofence past the device's", 0, L"", nullptr, L"1056#ABC", false,
       {L"Geofence 1056 has no place in the device (1 to 1055): nothing was sent.",
        L"A cerca eletrônica 1056 não tem lugar no dispositivo (1 a 1055): nada foi enviado."}},
  };
  // Windows primary language ids: 9 is English and 22 is Portuguese, matching told[0] and told[1].
  const DWORD languages[] = {9, 22};
  for (int l = 0; l < 2; ++l) {
    SCOPED_TRACE(l == 0 ? "English" : "Portuguese");
    // The window is opened again for each language, and the two-tab set is filled again after it.
    ASSERT_NO_FATAL_FAILURE(OpenIn(languages[l]));
    dlg_->ShowWindow(SW_SHOW);
    Tabs({{7, TAB_TYPE_COMMAND}});
    TolerateMissingAssignCsv();  // the Document folder of these tests holds no CSV
    ASSERT_TRUE(dlg_->CreateChildPages(TRUE));
    ASSERT_NE(dlg_->m_pSettingDlg, nullptr);
    PARAM_INFO* command = Param(0, CTRL_COMBO, 1);
    command->nOptions = 1;
    command->pOptions = new PARAM_OPTION[1];
    command->pOptions[0].strText = L"Reset";
    auto* combo = new CComboBox();
    ASSERT_TRUE(combo->Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 80, 80), dlg_, 4001));
    combo->SetItemData(combo->AddString(L"Reset"), 0);
    command->pValueWnd = combo;
    for (const Row& r : rows) {
      SCOPED_TRACE(r.name);
      command->pOptions[0].strCmdId = r.cmdId;
      // A selection of -1 leaves the combo with no choice, the first row's case.
      combo->SetCurSel(r.chosen);
      CSettingDialog* page = dlg_->m_pSettingDlg;
      if (r.option != nullptr) {
        page->ShowWindow(SW_SHOW);
        // The option edit is created on the page only for rows that type an option, and it is
        // destroyed after the row.
        page->m_pCmdEdit = new CEdit();
        ASSERT_TRUE(page->m_pCmdEdit->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), page, 3009));
        page->m_pCmdEdit->SetWindowText(r.option);
      }
      dlg_->m_listLog.ResetContent();
      dlg_->m_strPendingCommand.Empty();
      platform::ModalService& modal = platform::ModalService::Instance();
      modal.ClearRecords();
      // Rows said in a box expect exactly one message box. The others expect one log line, whose
      // prefix up to "] " is cut off before comparing.
      if (r.box) modal.ExpectMessageBox(IDOK);
      if (r.geofence != nullptr) {
        const CString text = r.geofence;
        dlg_->SendMessage(WM_SEND_GEOFENCE_RECORD, 0, reinterpret_cast<LPARAM>(&text));
      } else {
        TAB_INFO tab = dlg_->m_tabInfo[0];
        dlg_->SendMessage(WM_WRITE_CURRENT_TAB, reinterpret_cast<WPARAM>(&dlg_->m_pParamLists[0]),
                          reinterpret_cast<LPARAM>(&tab));
      }
      EXPECT_TRUE(dlg_->m_strPendingCommand.IsEmpty()) << "nothing is sent";
      if (r.box) {
        const auto boxes = modal.Records();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, CString(r.told[l]));
      } else {
        ASSERT_EQ(dlg_->m_listLog.GetCount(), 1);
        const CString line = dlg_->m_listLog.GetText(0);
        EXPECT_EQ(line.Mid(line.Find(L"] ") + 2), CString(r.told[l]));
      }
      if (r.option != nullptr) {
        page->m_pCmdEdit->DestroyWindow();
        delete page->m_pCmdEdit;
        page->m_pCmdEdit = nullptr;
      }
    }
    command->pValueWnd = nullptr;
    combo->DestroyWindow();
    delete combo;
  }
}

// A page's alert id that no line carries is refused in the window's language, whole, by the name
// the page shows; nothing is sent.
TEST_F(Numbered, RefusedAlertIdsAreSaidInTheWindowsLanguage) {
  struct Row {
    const wchar_t* typed;
    const wchar_t* told[2];  // English, Portuguese
  };
  const Row rows[] = {
      {L"x", {L"The alert id of \"P2\" is not a number: nothing was sent.",
              L"O id de alerta de \"P2\" não é um número: nada foi enviado."}},
      {L"256", {L"The alert id of \"P2\" is not from 0 to 255: nothing was sent.",
                L"O id de alerta de \"P2\" não está entre 0 e 255: nada foi enviado."}},
  };
  const DWORD languages[] = {9, 22};
  for (int l = 0; l < 2; ++l) {
    SCOPED_TRACE(l == 0 ? "English" : "Portuguese");
    ASSERT_NO_FATAL_FAILURE(OpenIn(languages[l]));
    Tabs({{5, 1}});
    PARAM_INFO* alert = Param(0, CTRL_ALERT_ID, 2, L"00");
    CEdit* number = AlertControls(alert);
    CWnd* check = alert->pValueWnd;
    platform::ModalService& modal = platform::ModalService::Instance();
    for (const Row& r : rows) {
      SCOPED_TRACE(CString(r.typed).ToUtf8());
      number->SetWindowText(r.typed);
      dlg_->m_strPendingCommand.Empty();
      modal.ClearRecords();
      modal.ExpectMessageBox(IDOK);
      TAB_INFO tab = dlg_->m_tabInfo[0];
      dlg_->SendMessage(WM_WRITE_CURRENT_TAB, reinterpret_cast<WPARAM>(&dlg_->m_pParamLists[0]),
                        reinterpret_cast<LPARAM>(&tab));
      EXPECT_TRUE(dlg_->m_strPendingCommand.IsEmpty()) << "nothing is sent";
      ASSERT_EQ(modal.Records().size(), 1u);
      EXPECT_EQ(modal.Records()[0].text, CString(r.told[l]));
    }
    alert->pValueWnd = nullptr;
    alert->pExtraWnd = nullptr;
    check->DestroyWindow();
    delete check;
    number->DestroyWindow();
    delete number;
  }
}

// Names and titles shown in Portuguese (a JSON definition's are always passed through the
// dictionary): a list page's function is read from its definition's own title, and a Gap/Group
// page knows its group and its gap by their own names, so both send what they send in English.
TEST_F(Numbered, ListAndGapGroupPagesGoByTheirOwnNamesWhateverTheyAreShownAs) {
  Tabs({{18, 21}, {45, TAB_TYPE_GAP_GROUP}});
  // With nDMax 300, codes 18, 38 and 39 hold 100 entries each, so entry 300 is element 99 of code
  // 39.
  dlg_->m_deviceInfo.nDMax = 300;
  dlg_->m_tabInfo[0].strOwnTitle = L"Remove entry";
  dlg_->m_tabInfo[0].strTitle = L"Excluir registro";
  Param(0, CTRL_EDIT, 0, L"300");
  TAB_INFO tab = dlg_->m_tabInfo[0];
  dlg_->SendMessage(WM_WRITE_CURRENT_TAB, reinterpret_cast<WPARAM>(&dlg_->m_pParamLists[0]), reinterpret_cast<LPARAM>(&tab));
  // The page is recognised by its own title, Remove entry, although it shows Excluir registro.
  EXPECT_EQ(S(dlg_->m_strPendingCommand), "AT^PRG;123;39;99#0000000000000000\r");

  const struct {
    const wchar_t* own;
    const wchar_t* shown;
    int type;
    const wchar_t* value;
  } kGapGroup[] = {{L"Group ID", L"Grupo", CTRL_COMBO, L"12"},
                   {L"Lat", L"Latitude", CTRL_EDIT, L"1.5"},
                   {L"Lng", L"Longitude", CTRL_EDIT, L"2.25"},
                   {L"Gap", L"Intervalo", CTRL_EDIT, L"30"}};
  int id = 0;
  for (const auto& row : kGapGroup) {
    PARAM_INFO* p = Param(1, row.type, id++, row.value);
    // The Gap/Group fields are found by their own names; their shown names are Portuguese.
    p->strFid = row.own;
    p->strName = row.shown;
  }
  dlg_->m_strPendingCommand.Empty();
  TAB_INFO gap = dlg_->m_tabInfo[1];
  dlg_->SendMessage(WM_WRITE_CURRENT_TAB, reinterpret_cast<WPARAM>(&dlg_->m_pParamLists[1]), reinterpret_cast<LPARAM>(&gap));
  // The same line as the English-named page in the next test: 1.5 gives 0016E360, 2.25 gives
  // 00225510 and 30 gives 0000001E.
  EXPECT_EQ(S(dlg_->m_strPendingCommand), "AT^PRG;123;46;10#0016E360002255100000001E\r");
}

TEST_F(Numbered, ListGapGroupAndRecordLines) {
  Tabs({{18, 21}, {45, TAB_TYPE_GAP_GROUP}});
  dlg_->m_deviceInfo.nDMax = 300;
  dlg_->m_tabInfo[0].strTitle = dlg_->m_tabInfo[0].strOwnTitle = L"Remove entry";
  PARAM_INFO* entry = Param(0, CTRL_EDIT, 0, L"300");
  TAB_INFO tab = dlg_->m_tabInfo[0];
  dlg_->SendMessage(WM_WRITE_CURRENT_TAB, reinterpret_cast<WPARAM>(&dlg_->m_pParamLists[0]), reinterpret_cast<LPARAM>(&tab));
  EXPECT_EQ(S(dlg_->m_strPendingCommand), "AT^PRG;123;39;99#0000000000000000\r");
  entry->strValue = L"0";
  dlg_->m_strPendingCommand.Empty();
  dlg_->SendMessage(WM_WRITE_CURRENT_TAB, reinterpret_cast<WPARAM>(&dlg_->m_pParamLists[0]), reinterpret_cast<LPARAM>(&tab));
  // List entries count from 1, so 0 is refused and nothing is queued.
  EXPECT_TRUE(dlg_->m_strPendingCommand.IsEmpty()) << "entry 0 is refused";

  PARAM_INFO* group = Param(1, CTRL_COMBO, 0, L"12");
  group->strName = L"Group ID";
  Param(1, CTRL_EDIT, 1, L"1.5")->strName = L"Lat";
  Param(1, CTRL_EDIT, 2, L"2.25")->strName = L"Lng";
  Param(1, CTRL_EDIT, 3, L"30")->strName = L"Gap";
  TAB_INFO gap = dlg_->m_tabInfo[1];
  dlg_->SendMessage(WM_WRITE_CURRENT_TAB, reinterpret_cast<WPARAM>(&dlg_->m_pParamLists[1]), reinterpret_cast<LPARAM>(&gap));
  EXPECT_EQ(S(dlg_->m_strPendingCommand), "AT^PRG;123;46;10#0016E360002255100000001E\r");

  struct Case {
    const wchar_t* text;
    const char* line;
  } geofences[] = {{L"01#ABC\r", "AT^PRG;123;50;25#ABC\r"},
                   {L"75#ABC", "AT^PRG;123;50;99#ABC\r"},
                   {L"76#ABC", "AT^PRG;123;51;00#ABC\r"},
                   {L"256#ABC", "AT^PRG;123;91;00#ABC\r"},
                   {L"1055#ABC", "AT^PRG;123;98;99#ABC\r"}};
  for (const Case& c : geofences) {
    const CString text = c.text;
    dlg_->SendMessage(WM_SEND_GEOFENCE_RECORD, 0, reinterpret_cast<LPARAM>(&text));
    EXPECT_EQ(S(dlg_->m_strPendingCommand), c.line) << S(text);
  }
  dlg_->m_strPendingCommand.Empty();
  const CString outside = L"1056#ABC";
  // 1056 is past the 1055 that the codes hold, so nothing is queued.
  dlg_->SendMessage(WM_SEND_GEOFENCE_RECORD, 0, reinterpret_cast<LPARAM>(&outside));
  EXPECT_TRUE(dlg_->m_strPendingCommand.IsEmpty());
  for (const wchar_t* text : {L"10#01", L"10#01\r"}) {
    const CString ble = text;
    dlg_->SendMessage(WM_SEND_BLE_RECORD, 0, reinterpret_cast<LPARAM>(&ble));
    // Slot 10 is element 09, since slots count from 1.
    EXPECT_EQ(S(dlg_->m_strPendingCommand), "AT^PRG;123;41;09#01\r") << "the page's own carriage return is not doubled";
  }
  // Every usable slot is written as it is read: three digits from slot 101 on; none above them.
  SetBleCount(120);
  // With 120 records, slot 101 goes out as element 100 and slot 120 as 119. Slot 121 is past the
  // count and queues nothing.
  const Case bleSlots[] = {{L"100#01", "AT^PRG;123;41;99#01\r"}, {L"101#01", "AT^PRG;123;41;100#01\r"},
                           {L"120#01", "AT^PRG;123;41;119#01\r"}, {L"121#01", ""}};
  for (const Case& c : bleSlots) {
    dlg_->m_strPendingCommand.Empty();
    const CString text = c.text;
    dlg_->SendMessage(WM_SEND_BLE_RECORD, 0, reinterpret_cast<LPARAM>(&text));
    EXPECT_EQ(S(dlg_->m_strPendingCommand), c.line) << S(text);
  }

  POLYGON_INFO zone;
  zone.nIndex = 3;
  zone.nPointCount = 45;
  CString points;
  // 45 pairs of coordinates make three lines of points, starting at elements 00, 20 and 40.
  for (int k = 0; k < 45; ++k) points += L"46.25@-23.5@";
  dlg_->SendMessage(WM_WRITE_POLYGON_POINTS, reinterpret_cast<WPARAM>(&zone), reinterpret_cast<LPARAM>(&points));
  // The first line's first point carries -23.5 (816694E0) before 46.25 (02C1B810).
  EXPECT_EQ(S(dlg_->m_strPendingCommand).substr(0, 34), "AT^PRG;123;62;00#816694E002C1B810;");
  EXPECT_EQ(dlg_->m_session.Zone().CurrentStep(), brelvano::ZoneWrite::Step::Points);
  EXPECT_TRUE(dlg_->m_session.Zone().MoreLines());
  // The pause after each acknowledged line sends the next.
  dlg_->SendMessage(WM_TIMER, TIMER_WRITE_POINTS, 0);
  EXPECT_EQ(S(dlg_->m_strPendingCommand).substr(0, 17), "AT^PRG;123;62;20#");
  dlg_->SendMessage(WM_TIMER, TIMER_WRITE_POINTS, 0);
  EXPECT_EQ(S(dlg_->m_strPendingCommand).substr(0, 17), "AT^PRG;123;62;40#");
  EXPECT_FALSE(dlg_->m_session.Zone().MoreLines());
  zone.nPointCount = 2;
  zone.bUpRole1 = 1;
  dlg_->SendMessage(WM_WRITE_POLYGON_ZONE, reinterpret_cast<WPARAM>(&zone), 0);
  // Zone index 3 goes out as element 02, and the two points as 02.
  EXPECT_EQ(S(dlg_->m_strPendingCommand), "AT^PRG;123;53;02#020100\r");
  EXPECT_EQ(dlg_->m_session.Zone().CurrentStep(), brelvano::ZoneWrite::Step::Record);
}

class NumberedEarlyEnd : public Numbered {
 protected:
  // The session's deadlines run on a clock the test moves.
  void SetUp() override {
    // The manual clock is set before the base SetUp so the window's session uses it from the
    // start, and it is cleared only after the base TearDown.
    platform::SetClock(&clock_);
    Numbered::SetUp();
  }
  void TearDown() override {
    Numbered::TearDown();
    platform::SetClock(nullptr);
  }
  // The reply watchdog's expiries until it gives up: eight of its half seconds without an answer.
  void WatchdogGivesUp() {
    for (int i = 0; i < 8; ++i) {
      // Eight expiries of 500 each, 4000 in all; pumping lets the watchdog's timer run after each
      // advance.
      clock_.Advance(500);
      platform::PumpPendingEvents();
    }
  }
  // A walk of the tabs from nTab on, its first request out.
  void WalkFrom(int nTab) {
    dlg_->m_bWalkActive = TRUE;
    dlg_->m_session.ReadAllStarts();
    dlg_->m_nReadAllTab = nTab;
    dlg_->OnReadNextTab();
  }
  static CString Items(int from, int to, const char* value) {
    std::string line;
    // For example, Items(0, 1, "01") gives ;00#01;01#01.
    for (int i = from; i <= to; ++i) line += ";" + Range(i, i) + "#" + value;
    return CString(line.c_str());
  }

  platform::ManualClock clock_{5000};
};

TEST_F(NumberedEarlyEnd, AnAssignmentTabAfterAReadEndedEarlyTakesItsBitsFromTheStartOfItsMap) {
  struct Case {
    const char* name;
    const wchar_t* reply;  // null: no answer, the watchdog gives up
  } cases[] = {
      {"the watchdog gave up", nullptr},
      {"a refusal", L"RPR;123;12;ERROR\r"},
      {"USP", L"USP;123;12\r"},
      {"an answer without values", L"RRE;123;12\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Tab 1 holds the map (01: "0201"); tabs 2 (25 entries) and 3 (12 entries) take their bits from it.
    Tabs({{5, 1}, {40, 1}, {12, 1}, {13, 1}});
    dlg_->m_tabInfo[1].strHdr = L"RMAP";
    Param(1, CTRL_EDIT, 1, L"0201");
    std::vector<PARAM_INFO*> third;
    for (int nTab : {2, 3}) {
      // Tab 2's 25 entries need two lines. Its second line is the one each case ends early.
      for (int i = 0; i < (nTab == 2 ? 25 : 12); ++i) {
        PARAM_INFO* p = Param(nTab, CTRL_S_ASSIGN, i);
        p->bAssign = TRUE;
        p->strMapId = L"8001";
        if (nTab == 3) third.push_back(p);
      }
    }
    WalkFrom(2);
    dlg_->ParseNumberedReply(L"RRE;123;12" + Items(0, 19, "01") + L"\r");
    dlg_->OnReadNextTab();  // the tab's second line
    if (c.reply != nullptr) dlg_->ParseNumberedReply(c.reply);
    else WatchdogGivesUp();
    // After some of the endings the walk has already sent tab 3's first line; after the others it
    // still waits on index 3 and needs this call.
    if (dlg_->m_nReadAllTab == 3) dlg_->OnReadNextTab();
    EXPECT_NE(dlg_->m_strPendingCommand.Find(L";13;00,"), -1) << S(dlg_->m_strPendingCommand);
    dlg_->ParseNumberedReply(L"RRE;123;13" + Items(0, 11, "01") + L"\r");
    std::string bits;
    for (PARAM_INFO* p : third) bits += S(p->strValue);
    // Tab 3 takes the same map bits as a full read would, the pattern 0x0201 gives, starting again
    // from the map's first bit.
    EXPECT_EQ(bits, "100000000100");
    // The window is closed and opened anew, so the next case starts from a fresh model and walk.
    m_dlg.reset();
    dlg_ = Open();
    dlg_->m_bUpProtocol = TRUE;
    dlg_->m_defHeader.strI = L"123";
  }
}

TEST_F(NumberedEarlyEnd, UspInAValueIsData) {
  Tabs({{5, 1}, {7, 1}});
  PARAM_INFO* server = Param(0, CTRL_EDIT, 1);
  Param(1, CTRL_EDIT, 1);
  WalkFrom(0);
  // USP at the start of a value is read as data, not as the device's not-supported answer.
  dlg_->ParseNumberedReply(L"RRE;123;05;01#USP.example.org\r");
  EXPECT_EQ(S(server->strValue), "USP.example.org");
  EXPECT_EQ(dlg_->m_nReadAllTab, 1) << "the walk goes on with the next tab";
  EXPECT_FALSE(dlg_->m_session.ReadAllDone());
}

TEST_F(NumberedEarlyEnd, AGroupReadThatTimesOutStartsAgainAtItsFirstRecord) {
  Tabs({{50, TAB_TYPE_GEOFENCE}, {41, TAB_TYPE_BLE}});
  SetGeofenceCount(50);
  SetBleCount(50);
  dlg_->m_nGeofenceTab = 0;
  dlg_->m_nBleTab = 1;
  struct Case {
    const char* name;
    bool ble;
    UINT timer;
    std::string first;
  } cases[] = {
      {"geofences", false, TIMER_GROUP_READ, Req("50", Range(25, 44))},
      {"BLE records", true, TIMER_BLE_GROUP_READ, Req("41", Range(0, 19))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both branches return void, so the conditional expression is used only to call one of the two
    // starts.
    auto start = [&] { c.ble ? dlg_->StartBleRead() : dlg_->StartGeofenceRead(); };
    start();
    EXPECT_EQ(S(dlg_->m_strPendingCommand), c.first);
    // No answer within the group read's time.
    dlg_->SendMessage(WM_TIMER, c.timer, 0);
    start();
    EXPECT_EQ(S(dlg_->m_strPendingCommand), c.first) << "the next read starts at the first record";
    // Fires the timer again so the second read started above is also ended before the next case.
    dlg_->SendMessage(WM_TIMER, c.timer, 0);
  }
}

// The walk's read waits under the reply watchdog on the session's clock: a silent device has it
// given up at the eighth half second, with its line in the log; an answer inside that time moves
// the walk on and the next read waits afresh; a session ended inside the wait gives nothing up.
TEST_F(NumberedEarlyEnd, TheWalksReadWaitsOnTheSessionsClock) {
  auto logged = [&](const wchar_t* text) {
    int n = 0;
    for (int i = 0; i < dlg_->m_listLog.GetCount(); ++i) n += dlg_->m_listLog.GetText(i).Find(text) >= 0 ? 1 : 0;
    return n;
  };
  auto halfSeconds = [&](int n) {
    for (int i = 0; i < n; ++i) {
      clock_.Advance(500);
      platform::PumpPendingEvents();
    }
  };
  auto walk = [&] {
    Tabs({{5, 1}, {7, 1}});
    Param(0, CTRL_EDIT, 1);
    Param(1, CTRL_EDIT, 1);
    // The log is cleared so the counts below cover only this walk.
    dlg_->SendMessage(WM_COMMAND, ID_LOG_CLEAR, 0);
    WalkFrom(0);
    ASSERT_TRUE(dlg_->m_session.WatchdogArmed());
  };
  {
    SCOPED_TRACE("a silent device");
    walk();
    halfSeconds(7);
    EXPECT_EQ(logged(L"No answer"), 0) << "seven expiries wait on";
    halfSeconds(1);
    EXPECT_EQ(logged(L"No answer to the read of tab 1"), 1);
    EXPECT_EQ(dlg_->m_nReadAllTab, 1) << "the walk goes on with the next tab";
  }
  {
    SCOPED_TRACE("a late answer inside the wait");
    walk();
    halfSeconds(7);
    // The answer arrives after 3.5 seconds, inside the eighth half second's limit.
    dlg_->ParseNumberedReply(L"RRE;123;05;01#late\r");
    EXPECT_EQ(S(At(0, 0)->strValue), "late");
    halfSeconds(1);
    EXPECT_EQ(logged(L"No answer"), 0) << "the answer's wait is over; the next read's counts from none";
    halfSeconds(20);
    EXPECT_EQ(logged(L"No answer to the read of tab 1"), 0);
    // Tab 2, code 7, got no answer in 20 half seconds and is logged once. Tab 1 was answered and
    // never is.
    EXPECT_EQ(logged(L"No answer to the read of tab 2"), 1) << "the next read's own silence";
  }
  {
    SCOPED_TRACE("the session ended inside the wait");
    walk();
    halfSeconds(3);
    // Ending the session disarms the watchdog, so 20 more half seconds log nothing.
    dlg_->EndSession();
    EXPECT_FALSE(dlg_->m_session.WatchdogArmed());
    halfSeconds(20);
    EXPECT_EQ(logged(L"No answer"), 0);
  }
}

TEST_F(NumberedEarlyEnd, TheWalksGiveUpLineSaysWhatHappened) {
  struct Case {
    const char* name;
    const wchar_t* reply;  // null: nothing comes
    const wchar_t* logged;
  } cases[] = {
      {"nothing came", nullptr, L"No answer to the read of tab 1"},
      {"an answer of the list's code", L"RRE;123;18;00#entry\r", L"The answer to the read of tab 1 (Tab) came with code 18"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tabs({{5, 1}, {7, 1}});
    Param(0, CTRL_EDIT, 1);
    Param(1, CTRL_EDIT, 1);
    dlg_->SendMessage(WM_COMMAND, ID_LOG_CLEAR, 0);
    WalkFrom(0);
    if (c.reply != nullptr) dlg_->ParseNumberedReply(c.reply);
    WatchdogGivesUp();
    int found = 0;
    int noAnswer = 0;
    for (int i = 0; i < dlg_->m_listLog.GetCount(); ++i) {
      if (dlg_->m_listLog.GetText(i).Find(c.logged) >= 0) ++found;
      if (dlg_->m_listLog.GetText(i).Find(L"No answer") >= 0) ++noAnswer;
    }
    EXPECT_EQ(found, 1);
    // Only the silent case logs No answer; the other case's log line is the one naming the code.
    EXPECT_EQ(noAnswer, c.reply == nullptr ? 1 : 0);
  }
}

}  // namespace
