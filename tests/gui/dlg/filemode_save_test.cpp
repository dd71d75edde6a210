// SAVE of a definition opened from a file (no device): it stores what the user typed with the
// checks a SEND to a device makes, keeps the ticks of an assignment page, and the text profile
// saved afterwards holds the values as typed. A second definition file opened over the first gets
// a settings page of its own (its point and zone limits) and its own slot counts. The list and
// Gap/Group entries of a profile changed into the file session are kept page by page, all of them,
// and a SAVE of such a page puts in those it shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/dlg/bledlg.h"
#include "gui/dlg/brelvanodlg.h"
#include "gui/dlg/settingdlg.h"
#include "mainwindow_fixture.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "resources/programresources.h"
#include "resources/settingresource.h"

namespace filemode_save_test {

// A generic tab (code 05), an assignment tab (code 30, map 30/01) and a zone tab whose limits are
// the arguments.
std::string Definition(int zones, int points) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<BRELVANO S=\"VR600\" I=\"UNIT1\" P=\"0000\" V=\"7\" D=\";\" R=\"RR\" cmd=\"$%s;%s\" res=\"$PVR;%s\">\n"
         "  <grp id=\"1\" tab_id=\"5\" title=\"General\" hdr=\"GEN\">\n"
         "    <item fid=\"Apn\" type=\"edit\" ID=\"1\"/>\n"
         "    <item fid=\"City\" type=\"edit\" ID=\"2\"/>\n"
         "  </grp>\n"
         "  <grp id=\"1\" tab_id=\"30\" title=\"Inputs\" hdr=\"ASG\" type=\"assign\" map_id=\"3001\">\n"
         "    <item fid=\"In1\" type=\"sAssign\" ID=\"0\"/>\n"
         "    <item fid=\"In2\" type=\"sAssign\" ID=\"1\"/>\n"
         "    <item fid=\"In3\" type=\"sAssign\" ID=\"2\"/>\n"
         "  </grp>\n"
         "  <grp id=\"19\" tab_id=\"53\" title=\"Areas\" hdr=\"PLG\" unit=\"1\" min=\"1\" max=\"" +
         std::to_string(zones) + "\" ptmax=\"" + std::to_string(points) +
         "\">\n"
         "  </grp>\n"
         "</BRELVANO>\n";
}

class FileModeSaveTest : public testsupport::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    TolerateMissingAssignCsv();
    dlg = Open(9);
    ASSERT_NE(dlg, nullptr);
    OpenFile("First_UP_Param.xml", Definition(40, 100));
  }
  void OpenFile(const char* name, const std::string& xml) {
    m_folder.Write(name, xml);
    platform::ModalService::Instance().ExpectFileDialog(m_folder.CPath(name));
    ClickButton(dlg, IDC_BTN_OPEN);
    ASSERT_TRUE(g_bFileMode);
    ASSERT_NE(dlg->m_pSettingDlg, nullptr);
  }
  PARAM_INFO* Param(int nTab, int position) {
    return static_cast<PARAM_INFO*>(dlg->m_pParamLists[nTab].GetAt(dlg->m_pParamLists[nTab].FindIndex(position)));
  }
  bool LogHas(const CString& text) {
    for (int i = 0; i < dlg->m_listLog.GetCount(); ++i)
      if (dlg->m_listLog.GetText(i).Find(text) >= 0) return true;
    return false;
  }
  void Save() {
    dlg->m_listLog.ResetContent();
    ClickButton(dlg->m_pSettingDlg, IDC_SETTING_SEND);
  }
  LRESULT ChangeProfile(const std::string& text) {
    m_folder.Write("changed.profile", text);
    const CString path = m_folder.CPath("changed.profile");
    return dlg->SendMessage(WM_CHANGE_TEXT_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
  }
  std::string SavedProfile() {
    const CString path = m_folder.CPath("saved.profile");
    dlg->SendMessage(WM_SAVE_TEXT_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
    std::string bytes;
    EXPECT_TRUE(platform::ReadWholeFile(path, bytes));
    return bytes;
  }

  CBrelvanoDlg* dlg = nullptr;
};

TEST_F(FileModeSaveTest, SaveRefusesWhatASendRefusesAndTheProfileHoldsTheValuesAsTyped) {
  ASSERT_TRUE(OpenTabOfType(dlg, 1));
  ASSERT_NE(Param(0, 0)->pValueWnd, nullptr);
  Param(0, 0)->pValueWnd->SetWindowText(L"apn.net");
  Param(0, 1)->pValueWnd->SetWindowText(L"서울");
  Save();
  EXPECT_TRUE(LogHas(L"Save Success"));

  struct Case {
    const char* name;
    int position;
    const wchar_t* typed;
    const wchar_t* log;
  } cases[] = {
      {"a text that would split the line", 0, L"ab;cd", L"The value of \"Apn\" holds ';' or a line break: nothing was saved."},
      {"a line break", 0, L"ab\r\ncd", L"The value of \"Apn\" holds ';' or a line break: nothing was saved."},
      {"a letter the device cannot carry", 1, L"São Paulo",
       L"The value of \"City\" holds \"ã\", which the device's character set cannot carry: nothing was saved."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CString before = Param(0, c.position)->strValue;
    Param(0, c.position)->pValueWnd->SetWindowText(c.typed);
    Save();
    EXPECT_TRUE(LogHas(c.log));
    EXPECT_FALSE(LogHas(L"Save Success"));
    EXPECT_EQ(Param(0, c.position)->strValue, before) << "nothing is stored";
    Param(0, c.position)->pValueWnd->SetWindowText(before);
  }
  EXPECT_NE(SavedProfile().find("GEN,PRG;;05;01#apn.net;02#\xEC\x84\x9C\xEC\x9A\xB8\r\n"), std::string::npos)
      << "file-mode SAVE -> profile: the values as typed";
}

TEST_F(FileModeSaveTest, SaveOnAnAssignmentPageKeepsTheTicksAndTheProfileWritesThem) {
  ASSERT_TRUE(OpenTabOfType(dlg, 1));
  dlg->m_tabPages.SetCurSel(1);
  dlg->OnTabSelChange(nullptr, nullptr);
  ASSERT_EQ(dlg->m_pSettingDlg->m_curTab.bAssign, 1) << "the assignment page is shown";
  auto* in2 = dynamic_cast<CButton*>(Param(1, 1)->pValueWnd);
  auto* in3 = dynamic_cast<CButton*>(Param(1, 2)->pValueWnd);
  ASSERT_NE(in2, nullptr);
  ASSERT_NE(in3, nullptr);
  in2->SetCheck(BST_CHECKED);
  in3->SetCheck(BST_CHECKED);
  Save();
  EXPECT_TRUE(LogHas(L"Save Success"));
  EXPECT_EQ(Param(1, 0)->strValue, CString(L"0"));
  EXPECT_EQ(Param(1, 1)->strValue, CString(L"1"));
  EXPECT_EQ(Param(1, 2)->strValue, CString(L"1"));
  // In2 and In3 are bits 1 and 2 of the map.
  EXPECT_NE(SavedProfile().find("RMAP,PRG;;30;01#06\r\n"), std::string::npos);

  in3->SetCheck(BST_UNCHECKED);
  Save();
  EXPECT_EQ(Param(1, 2)->strValue, CString(L"0"));
  EXPECT_NE(SavedProfile().find("RMAP,PRG;;30;01#02\r\n"), std::string::npos);
}

TEST_F(FileModeSaveTest, ASecondDefinitionFileGetsTheSettingsPageOfItsOwnLimits) {
  ASSERT_EQ(dlg->m_pSettingDlg->m_nPointLimit, 100);
  ASSERT_EQ(dlg->m_pSettingDlg->m_nZoneLimit, 40);
  OpenFile("Second_UP_Param.xml", Definition(10, 30));
  EXPECT_EQ(dlg->m_nPolygonPointMax, 30);
  EXPECT_EQ(dlg->m_pSettingDlg->m_nPointLimit, 30);
  EXPECT_EQ(dlg->m_pSettingDlg->m_nZoneLimit, 10);
  // The new page shows the new definition's tabs.
  ASSERT_TRUE(OpenTabOfType(dlg, 1));
  ASSERT_NE(Param(0, 0)->pValueWnd, nullptr);
  Param(0, 0)->pValueWnd->SetWindowText(L"second");
  Save();
  EXPECT_TRUE(LogHas(L"Save Success"));
  EXPECT_EQ(Param(0, 0)->strValue, CString(L"second"));
}

// A definition file gives a combo's current value as its label ("Time", not a position): the page
// shows that choice, the profile writes its position, and a SAVE without a change keeps it; a
// choice the user makes goes the same way. A value that names no option is not written.
TEST_F(FileModeSaveTest, AComboWhoseDefinitionValueIsALabelShowsItAndTheProfileWritesItsPosition) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<BRELVANO S=\"VR600\" I=\"UNIT1\" P=\"0000\" V=\"7\" D=\";\" R=\"RR\" cmd=\"$%s;%s\" res=\"$PVR;%s\">\n"
      "  <grp id=\"1\" tab_id=\"5\" title=\"General\" hdr=\"GEN\">\n"
      "    <item fid=\"Report\" type=\"combo\" ID=\"1\" num=\"3\" curr=\"Time\"><ele>Distance</ele><ele>Time</ele><ele>Both</ele></item>\n"
      "    <item fid=\"Unknown\" type=\"combo\" ID=\"2\" num=\"2\" curr=\"Never\"><ele>Off</ele><ele>On</ele></item>\n"
      "    <item fid=\"Apn\" type=\"edit\" ID=\"3\" curr=\"web\"/>\n"
      "  </grp>\n"
      "</BRELVANO>\n";
  OpenFile("Labels_UP_Param.xml", xml);
  ASSERT_TRUE(OpenTabOfType(dlg, 1));
  auto* report = dynamic_cast<CComboBox*>(Param(0, 0)->pValueWnd);
  ASSERT_NE(report, nullptr);
  ASSERT_GE(report->GetCurSel(), 0) << "the page shows the definition's choice";
  EXPECT_EQ(report->GetLBText(report->GetCurSel()), CString(L"Time"));
  EXPECT_NE(SavedProfile().find("GEN,PRG;;05;01#01;03#web\r\n"), std::string::npos) << "the position, never the label";

  Save();
  EXPECT_TRUE(LogHas(L"Save Success"));
  EXPECT_NE(SavedProfile().find("GEN,PRG;;05;01#01;03#web\r\n"), std::string::npos) << "SAVE keeps the choice";

  report->SetCurSel(2);
  Save();
  EXPECT_NE(SavedProfile().find("GEN,PRG;;05;01#02;03#web\r\n"), std::string::npos) << "the user's choice";
}

// A definition file's values go into the profile saved before any change; a parameter the file
// gives no value is left out (its line would empty the device's value), while a value the user
// emptied and saved on purpose is written empty.
TEST_F(FileModeSaveTest, TheProfileHoldsTheDefinitionsValuesAndAValueEmptiedOnPurpose) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<BRELVANO S=\"VR600\" I=\"UNIT1\" P=\"0000\" V=\"7\" D=\";\" R=\"RR\" cmd=\"$%s;%s\" res=\"$PVR;%s\">\n"
      "  <grp id=\"1\" tab_id=\"5\" title=\"General\" hdr=\"GEN\">\n"
      "    <item fid=\"Interval\" type=\"edit\" ID=\"1\" curr=\"30\"/>\n"
      "    <item fid=\"Apn\" type=\"edit\" ID=\"2\"/>\n"
      "    <item fid=\"Server\" type=\"edit\" ID=\"3\" curr=\"fleet.example\"/>\n"
      "    <item fid=\"Port\" type=\"edit_number\" ID=\"4\"/>\n"
      "  </grp>\n"
      "</BRELVANO>\n";
  OpenFile("Values_UP_Param.xml", xml);
  EXPECT_NE(SavedProfile().find("GEN,PRG;;05;01#30;03#fleet.example\r\n"), std::string::npos) << SavedProfile();

  ASSERT_TRUE(OpenTabOfType(dlg, 1));
  ASSERT_NE(Param(0, 2)->pValueWnd, nullptr);
  Param(0, 2)->pValueWnd->SetWindowText(L"");
  Save();
  EXPECT_TRUE(LogHas(L"Save Success"));
  EXPECT_NE(SavedProfile().find("GEN,PRG;;05;01#30;03#\r\n"), std::string::npos) << SavedProfile();

  // A profile changed in gives its values, an empty one too.
  ChangeProfile("MODEL=VR600\r\nVERSION=7\r\nGEN,PRG;;05;01#45;02#;04#8080\r\n");
  EXPECT_NE(SavedProfile().find("GEN,PRG;;05;01#45;02#;03#;04#8080\r\n"), std::string::npos) << SavedProfile();
}

// A list page of a definition file keeps every entry the list's codes address (1 to 300) of the
// profile changed into it, and two list pages each keep their own.
TEST_F(FileModeSaveTest, EachListPageKeepsAllThreeHundredEntriesOfItsOwn) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<BRELVANO S=\"VR600\" I=\"UNIT1\" P=\"0000\" V=\"7\" D=\";\" R=\"RR\" cmd=\"$%s;%s\" res=\"$PVR;%s\">\n"
      "  <grp id=\"1\" tab_id=\"5\" title=\"General\" hdr=\"GEN\"><item fid=\"Interval\" type=\"edit\" ID=\"1\" curr=\"30\"/></grp>\n"
      "  <grp id=\"21\" tab_id=\"18\" title=\"Drivers\" hdr=\"DRV\"><item fid=\"Driver\" type=\"edit\"/></grp>\n"
      "  <grp id=\"21\" tab_id=\"18\" title=\"Guests\" hdr=\"GST\"><item fid=\"Guest\" type=\"edit\"/></grp>\n"
      "</BRELVANO>\n";
  OpenFile("Lists_UP_Param.xml", xml);
  const char* const lines[] = {"DRV,PRG;;18;00#alice\r\n", "DRV,PRG;;38;04#bob\r\n", "DRV,PRG;;39;99#carol\r\n",
                               "GST,PRG;;18;01#dave\r\n"};
  std::string profile = "MODEL=VR600\r\nVERSION=7\r\n";
  for (const char* line : lines) profile += line;
  ChangeProfile(profile);
  const std::string saved = SavedProfile();
  for (const char* line : lines) EXPECT_NE(saved.find(line), std::string::npos) << line << saved;
  EXPECT_EQ(saved.find("GST,PRG;;18;00#"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("DRV,PRG;;18;01#"), std::string::npos) << saved;
}

// Two Gap/Group pages of a JSON definition file each keep the records of their own codes.
TEST_F(FileModeSaveTest, EachGapGroupPageKeepsItsOwnRecords) {
  OpenFile("Gaps_JsonParam.json", R"JSON({
 "brelvano": [
  {"info": [{"S": "VR600", "I": "UNIT1", "P": "0000", "V": "7", "D": ";", "R": "RR",
             "cmd": "$%s;%s", "res": "$PVR;%s", "Protocol": "UP"}]},
  {"General": [{"info": [{"id": "1", "tab_id": "5", "hdr": "GEN"}]}, {"Interval": [{"ID": "1", "type": "edit"}]}]},
  {"Gaps": [{"info": [{"id": "36", "tab_id": "45", "hdr": "GAP", "min": "1", "max": "500"}]}, {"Slot": [{"type": "edit"}]}]},
  {"Groups": [{"info": [{"id": "36", "tab_id": "70", "hdr": "GRP", "min": "1", "max": "500"}]}, {"Slot": [{"type": "edit"}]}]}
 ]
})JSON");
  ASSERT_EQ(dlg->m_tabInfo[2].nType, TAB_TYPE_GAP_GROUP);
  const char* const lines[] = {"GAP,PRG;;45;03#0000271000004E2001\r\n", "GAP,PRG;;46;01#0000000A0000001402\r\n",
                               "GRP,PRG;;70;02#0000000B0000001503\r\n"};
  std::string profile = "MODEL=VR600\r\nVERSION=7\r\n";
  for (const char* line : lines) profile += line;
  ChangeProfile(profile);
  const std::string saved = SavedProfile();
  for (const char* line : lines) EXPECT_NE(saved.find(line), std::string::npos) << line << saved;
  EXPECT_EQ(saved.find("GAP,PRG;;45;02#"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("GRP,PRG;;70;03#"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("GRP,PRG;;71;"), std::string::npos) << saved;
}

// The BLE slots are the definition's own: a JSON definition's count (120) does not outlive it into
// an XML definition, which offers the default 50, with its own group maximum or none.
TEST_F(FileModeSaveTest, AnXmlDefinitionFileAfterAJsonOneOffersTheDefaultBleSlots) {
  OpenFile("Tags_JsonParam.json", R"JSON({
 "brelvano": [
  {"info": [{"S": "VR600", "I": "UNIT1", "P": "0000", "V": "7", "D": ";", "R": "RR",
             "cmd": "$%s;%s", "res": "$PVR;%s", "Protocol": "UP"}]},
  {"Tags": [{"info": [{"id": "40", "tab_id": "41", "hdr": "BLE", "min": "1", "max": "120"}]},
            {"Slot": [{"type": "edit"}]}, {"Active": [{"type": "edit"}]}]}
 ]
})JSON");
  ASSERT_EQ(g_nBleCount, 120);
  ASSERT_EQ(dlg->m_bleGroup.nMax, 120);

  const std::string tags =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<BRELVANO S=\"VR600\" I=\"UNIT1\" P=\"0000\" V=\"7\" D=\";\" R=\"RR\" cmd=\"$%s;%s\" res=\"$PVR;%s\">\n"
      "  <grp id=\"40\" tab_id=\"41\" title=\"Tags\" hdr=\"BLE\">\n"
      "    <item fid=\"Slot\" type=\"edit\"/><item fid=\"Active\" type=\"edit\"/>\n"
      "  </grp>\n"
      "</BRELVANO>\n";
  OpenFile("Tags_UP_Param.xml", tags);
  EXPECT_EQ(g_nBleCount, 50);
  EXPECT_EQ(dlg->m_bleGroup.nMax, 0) << "the group gives no maximum";
  EXPECT_EQ(dlg->m_bleGroup.nMin, 0);
  ASSERT_NE(dlg->m_pBleDlg, nullptr);
  EXPECT_EQ(dlg->m_pBleDlg->m_groupInfo.nMax, 0);
}

// A definition loaded over the file session's (as a definition road loads one over another) takes
// none of the list entries the earlier definition's page kept from a changed profile.
TEST_F(FileModeSaveTest, ADefinitionLoadedOverTheFileSessionsKeepsNoneOfItsListEntries) {
  auto lists = [](const char* hdr) {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<BRELVANO S=\"VR600\" I=\"UNIT1\" P=\"0000\" V=\"7\" D=\";\" R=\"RR\" cmd=\"$%s;%s\" res=\"$PVR;%s\">\n"
               "  <grp id=\"1\" tab_id=\"5\" title=\"General\" hdr=\"GEN\"><item fid=\"Interval\" type=\"edit\" ID=\"1\" curr=\"30\"/></grp>\n"
               "  <grp id=\"21\" tab_id=\"18\" title=\"List\" hdr=\"") +
           hdr + "\"><item fid=\"Entry\" type=\"edit\"/></grp>\n</BRELVANO>\n";
  };
  OpenFile("Drivers_UP_Param.xml", lists("DRV"));
  ChangeProfile("MODEL=VR600\r\nVERSION=7\r\nDRV,PRG;;18;00#alice\r\nDRV,PRG;;39;99#carol\r\n");
  ASSERT_NE(SavedProfile().find("DRV,PRG;;18;00#alice\r\n"), std::string::npos);

  m_folder.Write("Guests_UP_Param.xml", lists("GST"));
  dlg->LoadXmlDefinition(m_folder.CPath("Guests_UP_Param.xml"));
  ASSERT_EQ(dlg->m_tabInfo[1].strHdr, L"GST");
  const std::string saved = SavedProfile();
  EXPECT_EQ(saved.find("alice"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("carol"), std::string::npos) << saved;
}

// A profile changed into the file session outlives a SAVE of each page: the saved profile holds its
// values (an empty one too) and its list entries.
TEST_F(FileModeSaveTest, AChangedProfileOutlivesASaveOfEachPage) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<BRELVANO S=\"VR600\" I=\"UNIT1\" P=\"0000\" V=\"7\" D=\";\" R=\"RR\" cmd=\"$%s;%s\" res=\"$PVR;%s\">\n"
      "  <grp id=\"1\" tab_id=\"5\" title=\"General\" hdr=\"GEN\"><item fid=\"Interval\" type=\"edit\" ID=\"1\" curr=\"30\"/>"
      "<item fid=\"Apn\" type=\"edit\" ID=\"2\" curr=\"web\"/></grp>\n"
      "  <grp id=\"21\" tab_id=\"18\" title=\"Drivers Add\" hdr=\"DRV\"><item fid=\"Entry\" type=\"edit\"/></grp>\n"
      "</BRELVANO>\n";
  OpenFile("Saves_UP_Param.xml", xml);
  ChangeProfile("MODEL=VR600\r\nVERSION=7\r\nGEN,PRG;;05;01#45;02#\r\nDRV,PRG;;18;00#alice\r\n");
  for (int tab : {0, 1}) {
    SCOPED_TRACE(tab);
    dlg->m_tabPages.SetCurSel(tab);
    dlg->OnTabSelChange(nullptr, nullptr);
    Save();
  }
  const std::string saved = SavedProfile();
  EXPECT_NE(saved.find("GEN,PRG;;05;01#45;02#\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("DRV,PRG;;18;00#alice\r\n"), std::string::npos) << saved;
}

// SAVE of a list page puts the entries it shows among those the page keeps, and the profile saved
// afterwards holds them: an Add page's entries (entry number, then its data) take their places, a
// Remove page's entry numbers empty theirs. An entry number outside the list is refused naming its
// parameter, and nothing of the page is kept.
TEST_F(FileModeSaveTest, ASaveOfAListPageKeepsTheEntriesItShowsForTheProfile) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<BRELVANO S=\"VR600\" I=\"UNIT1\" P=\"0000\" V=\"7\" D=\";\" R=\"RR\" cmd=\"$%s;%s\" res=\"$PVR;%s\">\n"
      "  <grp id=\"1\" tab_id=\"5\" title=\"General\" hdr=\"GEN\"><item fid=\"Interval\" type=\"edit\" ID=\"1\" curr=\"30\"/></grp>\n"
      "  <grp id=\"21\" tab_id=\"18\" title=\"Drivers Add\" hdr=\"DRV\">"
      "<item fid=\"No\" type=\"edit_number\"/><item fid=\"Driver\" type=\"edit\"/>"
      "<item fid=\"No\" type=\"edit_number\"/><item fid=\"Driver\" type=\"edit\"/></grp>\n"
      "  <grp id=\"21\" tab_id=\"18\" title=\"Guests Remove\" hdr=\"GST\"><item fid=\"Guest No\" type=\"edit_number\"/></grp>\n"
      "</BRELVANO>\n";
  OpenFile("Lists_UP_Param.xml", xml);
  ChangeProfile("MODEL=VR600\r\nVERSION=7\r\nDRV,PRG;;18;00#alice;01#bob\r\nGST,PRG;;18;03#dave;04#erin\r\n");
  auto type = [this](int tab, const std::vector<const wchar_t*>& texts) {
    dlg->m_tabPages.SetCurSel(tab);
    dlg->OnTabSelChange(nullptr, nullptr);
    for (size_t i = 0; i < texts.size(); ++i) {
      ASSERT_NE(Param(tab, static_cast<int>(i))->pValueWnd, nullptr);
      Param(tab, static_cast<int>(i))->pValueWnd->SetWindowText(texts[i]);
    }
    Save();
  };
  ASSERT_NO_FATAL_FAILURE(type(1, {L"2", L"bob.lee@fleet.com", L"150", L"Ana  Costa *100#"}));
  EXPECT_TRUE(LogHas(L"Save Success"));
  ASSERT_NO_FATAL_FAILURE(type(2, {L"5"}));  // entry 5: element 04
  EXPECT_TRUE(LogHas(L"Save Success"));
  const std::string saved = SavedProfile();
  for (const char* line : {"DRV,PRG;;18;00#alice;01#bob.lee@fleet.com\r\n", "DRV,PRG;;38;49#Ana  Costa *100#\r\n",
                           "GST,PRG;;18;03#dave\r\n"})
    EXPECT_NE(saved.find(line), std::string::npos) << line << saved;
  EXPECT_EQ(saved.find("erin"), std::string::npos) << saved;

  ASSERT_NO_FATAL_FAILURE(type(1, {L"1", L"carol", L"301", L"zed"}));
  EXPECT_TRUE(LogHas(L"The value of \"No\" is no entry number from 1 to 300: nothing was saved."));
  EXPECT_FALSE(LogHas(L"Save Success"));
  EXPECT_EQ(SavedProfile(), saved) << "nothing of the refused page is kept";
}

// The device holds one list, and a profile keeps its entries once, under the list's first page:
// a SAVE of the Remove page of that list empties the entry wherever the file session keeps it, so
// that the profile saved afterwards no longer gives it to a device.
TEST_F(FileModeSaveTest, ASaveOfARemovePageEmptiesTheEntryTheListsOwnPageKeeps) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<BRELVANO S=\"VR600\" I=\"UNIT1\" P=\"0000\" V=\"7\" D=\";\" R=\"RR\" cmd=\"$%s;%s\" res=\"$PVR;%s\">\n"
      "  <grp id=\"1\" tab_id=\"5\" title=\"General\" hdr=\"GEN\"><item fid=\"Interval\" type=\"edit\" ID=\"1\" curr=\"30\"/></grp>\n"
      "  <grp id=\"21\" tab_id=\"18\" title=\"Drivers Add\" hdr=\"DRA\">"
      "<item fid=\"No\" type=\"edit_number\"/><item fid=\"Driver\" type=\"edit\"/></grp>\n"
      "  <grp id=\"21\" tab_id=\"18\" title=\"Drivers Remove\" hdr=\"DRR\"><item fid=\"No\" type=\"edit_number\"/></grp>\n"
      "</BRELVANO>\n";
  OpenFile("Remove_UP_Param.xml", xml);
  ChangeProfile("MODEL=VR600\r\nVERSION=7\r\nDRA,PRG;;18;00#alice;01#bob;02#carol\r\n");
  dlg->m_tabPages.SetCurSel(2);
  dlg->OnTabSelChange(nullptr, nullptr);
  ASSERT_NE(Param(2, 0)->pValueWnd, nullptr);
  Param(2, 0)->pValueWnd->SetWindowText(L"2");
  Save();
  EXPECT_TRUE(LogHas(L"Save Success"));
  const std::string saved = SavedProfile();
  EXPECT_NE(saved.find("DRA,PRG;;18;00#alice;02#carol\r\n"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("bob"), std::string::npos) << "the removed entry is gone:\n" << saved;
}

// SAVE of a Gap/Group page puts the group's triples it shows among the records the page keeps (a
// triple with an empty value leaves its record as it was), in either interface language; a value
// that is no coordinate is refused naming its parameter, and nothing is kept.
// A JSON definition of a generic page and a Gap/Group page of two triples.
constexpr const char kGapGroupDefinition[] = R"JSON({
 "brelvano": [
  {"info": [{"S": "VR600", "I": "UNIT1", "P": "0000", "V": "7", "D": ";", "R": "RR",
             "cmd": "$%s;%s", "res": "$PVR;%s", "Protocol": "UP"}]},
  {"General": [{"info": [{"id": "1", "tab_id": "5", "hdr": "GEN"}]}, {"Interval": [{"ID": "1", "type": "edit"}]}]},
  {"Gaps": [{"info": [{"id": "36", "tab_id": "45", "hdr": "GAP", "min": "1", "max": "50"}]},
            {"Group ID": [{"type": "combo"}]},
            {"Latitude": [{"type": "edit"}]}, {"Longitude": [{"type": "edit"}]}, {"Gap": [{"type": "edit"}]},
            {"Latitude": [{"type": "edit"}]}, {"Longitude": [{"type": "edit"}]}, {"Gap": [{"type": "edit"}]}]}
 ]
})JSON";

TEST_F(FileModeSaveTest, ASaveOfAGapGroupPageKeepsTheTriplesItShowsForTheProfile) {
  const char* const json = kGapGroupDefinition;
  const char* const before = "MODEL=VR600\r\nVERSION=7\r\nGAP,PRG;;45;00#0000271000004E2000000001\r\n"
                             "GAP,PRG;;46;10#0000000A0000001400000002;11#0000000B0000001500000003\r\n";
  for (DWORD language : {9u, 22u}) {
    SCOPED_TRACE(language);
    m_dlg.reset();
    dlg = Open(language);
    ASSERT_NE(dlg, nullptr);
    ASSERT_NO_FATAL_FAILURE(OpenFile("Gaps_JsonParam.json", json));
    ASSERT_EQ(dlg->m_tabInfo[1].nType, TAB_TYPE_GAP_GROUP);
    ChangeProfile(before);
    auto save = [this](const std::vector<const wchar_t*>& texts) {
      dlg->m_tabPages.SetCurSel(1);
      dlg->OnTabSelChange(nullptr, nullptr);
      auto* group = dynamic_cast<CComboBox*>(Param(1, 0)->pValueWnd);
      ASSERT_NE(group, nullptr);
      group->SetCurSel(group->FindStringExact(0, L"12"));
      for (size_t i = 0; i < texts.size(); ++i) {
        ASSERT_NE(Param(1, static_cast<int>(i) + 1)->pValueWnd, nullptr);
        Param(1, static_cast<int>(i) + 1)->pValueWnd->SetWindowText(texts[i]);
      }
      Save();
    };
    ASSERT_NO_FATAL_FAILURE(save({L"1.5", L"2.25", L"30", L"", L"8", L"9"}));
    EXPECT_TRUE(LogHas(L"Save Success"));
    const std::string saved = SavedProfile();
    EXPECT_NE(saved.find("GAP,PRG;;45;00#0000271000004E2000000001\r\n"
                         "GAP,PRG;;46;10#0016E360002255100000001E;11#0000000B0000001500000003\r\n"),
              std::string::npos)
        << saved;

    // A value the line cannot carry whole is refused naming its parameter, in the window's
    // language, and nothing is kept.
    const struct {
      std::vector<const wchar_t*> texts;
      const wchar_t* why;
      const wchar_t* whyPortuguese;
    } kRefused[] = {{{L"N37.5", L"2.25", L"31", L"1", L"1", L"1"}, L"is not a number: nothing was saved.",
                     L"não é um número: nada foi salvo."},
                    {{L"1.5", L"2.25", L"2.5", L"1", L"1", L"1"}, L"is not a whole number: nothing was saved.",
                     L"não é um número inteiro: nada foi salvo."}};
    for (const auto& r : kRefused) {
      dlg->m_listLog.ResetContent();
      ASSERT_NO_FATAL_FAILURE(save(r.texts));
      EXPECT_TRUE(LogHas(language == 22 ? r.whyPortuguese : r.why)) << "refused";
      EXPECT_FALSE(LogHas(L"Save Success"));
      EXPECT_EQ(SavedProfile(), saved) << "nothing of the refused page is kept";
    }
  }
}

// A profile's Gap/Group item is a latitude, a longitude (millionths of a degree) and a gap, eight
// signed hexadecimal digits each: an item whose position is out of its range, or that is not its
// three numbers, is refused naming its parameter as the page shows it, and the page takes nothing
// of the profile.
TEST_F(FileModeSaveTest, AProfilesGapGroupItemOutOfItsRangeIsRefusedByName) {
  ASSERT_NO_FATAL_FAILURE(OpenFile("Gaps_JsonParam.json", kGapGroupDefinition));
  const std::string head = "MODEL=VR600\r\nVERSION=7\r\n";
  ASSERT_EQ(ChangeProfile(head + "GAP,PRG;;45;00#0000271000004E2000000001\r\n"), 0);
  const std::string kept = SavedProfile();
  ASSERT_NE(kept.find("GAP,PRG;;45;00#0000271000004E2000000001\r\n"), std::string::npos) << kept;
  const struct {
    const char* name;
    const char* item;
    const wchar_t* told;
  } kRows[] = {
      // 0x05F5E101: 100.000001 degrees; 0xF4ACD47F: -190.000001 degrees.
      {"a latitude beyond 90", "01#05F5E10100004E2000000001", L"The value of \"Latitude\" is not a latitude from -90 to 90"},
      {"a longitude beyond -180", "01#00002710F4ACD47F00000001", L"The value of \"Longitude\" is not a longitude from -180 to 180"},
      {"an item in the wrong base", "01#0000271G00004E2000000001", L"The value of \"Latitude\" is not a hexadecimal number"},
      {"an item too wide", "01#0000271000004E200000000100", L"The value of \"Gaps\" is not 24 hexadecimal digits"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    platform::ModalService::Instance().ClearRecords();
    platform::ModalService::Instance().ExpectMessageBox(IDOK);
    ChangeProfile(head + "GAP,PRG;;45;" + row.item + "\r\n");
    const std::vector<platform::ModalRecord> boxes = platform::ModalService::Instance().Records();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, CString(row.told) + L": nothing was sent.");
    EXPECT_EQ(SavedProfile(), kept) << "the page takes nothing of the profile";
  }
}

// An empty Gap/Group item is a record held empty, as a save writes it: a Change takes it as it
// stands, and the save after it writes it again.
TEST_F(FileModeSaveTest, AProfilesEmptyGapGroupItemIsTakenAsItStands) {
  ASSERT_NO_FATAL_FAILURE(OpenFile("Gaps_JsonParam.json", kGapGroupDefinition));
  const std::string line = "GAP,PRG;;45;00#0000271000004E2000000001;01#\r\n";
  platform::ModalService::Instance().ClearRecords();
  ChangeProfile("MODEL=VR600\r\nVERSION=7\r\n" + line);
  EXPECT_TRUE(platform::ModalService::Instance().Records().empty()) << "nothing is refused";
  const std::string saved = SavedProfile();
  EXPECT_NE(saved.find(line), std::string::npos) << saved;
}

// A profile's BLE record above the definition's slots has no place in the file session's page: the
// log names it, and the records inside the slots are taken.
TEST_F(FileModeSaveTest, AProfilesBleRecordAboveTheSlotsIsNamedInTheLog) {
  OpenFile("Few_JsonParam.json", R"JSON({
 "brelvano": [
  {"info": [{"S": "VR600", "I": "UNIT1", "P": "0000", "V": "7", "D": ";", "R": "RR",
             "cmd": "$%s;%s", "res": "$PVR;%s", "Protocol": "UP"}]},
  {"Tags": [{"info": [{"id": "40", "tab_id": "41", "hdr": "BLE", "min": "1", "max": "3"}]},
            {"Slot": [{"type": "edit"}]}, {"Active": [{"type": "edit"}]}]}
 ]
})JSON");
  ASSERT_EQ(g_nBleCount, 3);
  dlg->m_listLog.ResetContent();
  ChangeProfile("MODEL=VR600\r\nVERSION=7\r\nBLE,PRG;;41;00#01;05#01\r\n");
  EXPECT_TRUE(LogHas(L"the profile's BLE record 6 is above the definition's 3 slots")) << "nothing said";
  EXPECT_NE(SavedProfile().find("BLE,PRG;;41;00#01\r\n"), std::string::npos) << SavedProfile();
}

}  // namespace
