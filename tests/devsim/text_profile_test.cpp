// Text profiles of the numbered-parameter set against two simulated devices: the configuration of
// the first is saved (the file's bytes are checked), the second is connected and the profile is
// changed into it, after which both devices hold the same values and records and the pages show
// them. Refused and malformed profiles change nothing they should not.
#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "value_pair_fixture.h"
#include "session_end.h"
#include "gui/dlg/bledlg.h"
#include "gui/dlg/geofencedlg.h"
#include "gui/dlg/settingdlg.h"
#include "platform/files.h"
#include "platform/pumpwait.h"

namespace text_profile_test {

constexpr DWORD kTimeoutMs = 20000;

// A generic tab (code 05: an edit, a check box, a combo, an edit), a geofence tab (code 50), a
// zone tab of three zones (code 53) and a BLE tab (code 41).
constexpr const char kDefinition[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<BRELVANO S=\"VR600\" I=\"UNIT1\" P=\"0000\" V=\"7\" D=\";\" R=\"RR\" cmd=\"$%s;%s\" res=\"$PVR;%s\">\n"
    "  <grp id=\"1\" tab_id=\"5\" title=\"General\" hdr=\"GEN\">\n"
    "    <item fid=\"Interval\" type=\"edit\" ID=\"1\"/>\n"
    "    <item fid=\"Ignition\" type=\"check box\" ID=\"2\"/>\n"
    "    <item fid=\"Mode\" type=\"combo\" ID=\"3\" num=\"2\"><ele>0</ele><ele>1</ele></item>\n"
    "    <item fid=\"Apn\" type=\"edit\" ID=\"4\"/>\n"
    "  </grp>\n"
    "  <grp id=\"6\" tab_id=\"50\" title=\"Zones\" hdr=\"GEO\" unit=\"1\" min=\"1\" max=\"50\">\n"
    "    <item fid=\"Latitude\" type=\"edit\"/>\n"
    "  </grp>\n"
    "  <grp id=\"19\" tab_id=\"53\" title=\"Areas\" hdr=\"PLG\" unit=\"1\" min=\"1\" max=\"3\" ptmax=\"100\">\n"
    "  </grp>\n"
    "  <grp id=\"40\" tab_id=\"41\" title=\"Tags\" hdr=\"BLE\" min=\"1\" max=\"5\">\n"
    "    <item fid=\"Active\" type=\"edit\"/>\n"
    "  </grp>\n"
    "</BRELVANO>\n";

// The same with an assignment page (code 30, assignment map 30/01) after the generic tab.
std::string WithAssignmentPage() {
  std::string xml = kDefinition;
  const std::string page =
      "  <grp id=\"1\" tab_id=\"30\" title=\"Inputs\" hdr=\"ASG\" type=\"assign\" map_id=\"3001\">\n"
      "    <item fid=\"In1\" type=\"sAssign\" ID=\"0\"/>\n"
      "    <item fid=\"In2\" type=\"sAssign\" ID=\"1\"/>\n"
      "  </grp>\n";
  xml.insert(xml.find("  <grp id=\"6\""), page);
  return xml;
}

using valuepair::Device;

// The values of the first device's configuration (code, element, value).
struct Value {
  int code;
  int nn;
  const char* value;
};
constexpr Value kConfiguration[] = {
    {5, 1, "30"},
    {5, 3, "1"},
    {5, 4, "apn.net"},
    {50, 25, "816694E002C1B810012C0100"},
    {50, 26, "000F4240001E848000640100"},
    {41, 0, "01"},
    {41, 2, "01"},
};

class TextProfileTest : public valuepair::ValuePairFixture {
 protected:
  void SetUp() override {
    ValuePairFixture::SetUp();
    for (const Value& v : kConfiguration) first.numbered->SetValue(v.code, v.nn, v.value);
    first.numbered->SetValue(5, 2, "1");
    dlg = Open(9);
    ASSERT_NE(dlg, nullptr);
    m_folder.Write("Document/A_Param_7.xml", kDefinition);
  }
  // Changes the profile file into the device, connected now, and checks that the device's list
  // entries went in one line, that line, and that the device holds each entry (element, value).
  void ExpectListChangedOnce(Device& d, const std::string& line, const std::vector<std::pair<int, std::string>>& held) {
    d.numbered->ClearRequests();
    Change();
    std::vector<std::string> listLines;
    for (const std::string& l : d.numbered->Requests())
      if (l.find(";18;") != std::string::npos) listLines.push_back(l);
    EXPECT_EQ(listLines, (std::vector<std::string>{line}));
    for (const auto& [nn, value] : held) EXPECT_EQ(d.numbered->Value(18, nn), value) << nn;
  }
};

TEST_F(TextProfileTest, AConfigurationSavedFromOneDeviceIsWrittenIntoAnotherAndBothHoldTheSameValues) {
  ConnectTo(first);
  dlg->SendMessage(WM_SAVE_TEXT_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
  EXPECT_TRUE(LogHas(L"Profile Saved Successfully!"));
  // The check box is not part of a text profile; the values after it are.
  EXPECT_EQ(FileText(),
            "MODEL=VR600\r\nVERSION=7\r\n"
            "GEN,PRG;;05;01#30;03#1;04#apn.net\r\n"
            "GEO,PRG;;50;25#816694E002C1B810012C0100;26#000F4240001E848000640100\r\n"
            "BLE,PRG;;41;00#01;02#01\r\n");

  ConnectTo(second);
  EXPECT_EQ(Param(0, 2)->strValue, CString(L"NoData")) << "the second device starts without the values";
  second.numbered->ClearRequests();
  Change();
  EXPECT_TRUE(LogHas(L"Success To Change Profile"));
  EXPECT_EQ(second.numbered->Requests(),
            (std::vector<std::string>{"AT^PRG;;05;01#30;03#1;04#apn.net",
                                      "AT^PRG;;50;25#816694E002C1B810012C0100;26#000F4240001E848000640100",
                                      "AT^PRG;;41;00#01;02#01"}));
  for (const Value& v : kConfiguration) {
    SCOPED_TRACE(std::to_string(v.code) + "/" + std::to_string(v.nn));
    EXPECT_EQ(second.numbered->Value(v.code, v.nn), first.numbered->Value(v.code, v.nn));
  }
  // The pages show what was written: the combo after the check box, the geofences and the tags.
  EXPECT_EQ(Param(0, 0)->strValue, CString(L"30"));
  EXPECT_EQ(Param(0, 2)->strValue, CString(L"1"));
  EXPECT_EQ(Param(0, 3)->strValue, CString(L"apn.net"));
  ASSERT_NE(dlg->m_pGeofenceDlg, nullptr);
  EXPECT_EQ(dlg->m_pGeofenceDlg->m_pRecords[0].strLatitude, CString(L"-23.500000"));
  EXPECT_EQ(dlg->m_pGeofenceDlg->m_pRecords[1].strRadius, CString(L"100"));
  ASSERT_NE(dlg->m_pBleDlg, nullptr);
  EXPECT_TRUE(dlg->m_pBleDlg->m_pRecords[2].bActive);
  // The transfer is bracketed by the profile's start and end commands.
  const std::vector<std::string> lines = second.sim.ReceivedLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "AT^$PVRPRFSTART"), lines.end());
  EXPECT_TRUE(platform::PumpUntil([&] {
    const std::vector<std::string> l = second.sim.ReceivedLines();
    return std::find(l.begin(), l.end(), "AT^$PVRPRFEND") != l.end();
  }, kTimeoutMs));
  EXPECT_TRUE(dlg->m_btnConnect.IsWindowEnabled());
}

// The same configuration through the text profile with the interface in English and in Portuguese
// (whose dictionary translates the page's names and the combo's labels, which are no positions):
// the file and every line the second device gets are the same, byte for byte.
TEST_F(TextProfileTest, TheProfileAndTheDeviceGetTheSameInEitherLanguage) {
  std::string xml = kDefinition;
  const std::string combo = "<ele>0</ele><ele>1</ele>";
  xml.replace(xml.find(combo), combo.size(), "<ele>Off</ele><ele>On</ele>");
  m_folder.Write("Document/A_Param_7.xml", xml);
  m_folder.Write("Document/POR_LANG.txt", "General=Geral\nMode=Modo\nOff=Desligado\nOn=Ligado\nApn=Ponto de acesso\n");
  const std::string expected =
      "MODEL=VR600\r\nVERSION=7\r\n"
      "GEN,PRG;;05;01#30;03#1;04#apn.net\r\n"
      "GEO,PRG;;50;25#816694E002C1B810012C0100;26#000F4240001E848000640100\r\n"
      "BLE,PRG;;41;00#01;02#01\r\n";
  for (DWORD language : {9u, 22u}) {
    SCOPED_TRACE(language);
    if (dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);
    m_dlg.reset();
    dlg = Open(language);
    ASSERT_NE(dlg, nullptr);
    ConnectTo(first);
    dlg->SendMessage(WM_SAVE_TEXT_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
    EXPECT_EQ(FileText(), expected);
    ConnectTo(second);
    second.numbered->ClearRequests();
    Change();
    EXPECT_TRUE(LogHas(dlg->m_language.LoadString(1007))) << "the change's success, in the interface's language";
    EXPECT_EQ(second.numbered->Requests(),
              (std::vector<std::string>{"AT^PRG;;05;01#30;03#1;04#apn.net",
                                        "AT^PRG;;50;25#816694E002C1B810012C0100;26#000F4240001E848000640100",
                                        "AT^PRG;;41;00#01;02#01"}));
    EXPECT_EQ(second.numbered->Value(5, 3), "1");
  }
}

TEST_F(TextProfileTest, ARefusedLineStopsTheChangeAndMalformedItemsAreLeftOut) {
  ConnectTo(second);
  // A zone index of 99 and an item without an element number: each is left out on its own, the
  // rest is applied.
  m_folder.Write("saved.profile",
                 "MODEL=VR600\r\nVERSION=7\r\n"
                 "GEO,PRG;;50;26#000F4240001E848000640100;x#1\r\n"
                 "PLG,PRG;;53;99#030000\r\n"
                 "PLG,PRG;;53;02#030102\r\n"
                 "GEN,PRG;;05;01#45;04#\r\n"
                 "GEN,PRG;;05;03#0\r\n");
  Change();
  EXPECT_TRUE(LogHas(L"Success To Change Profile"));
  EXPECT_EQ(dlg->m_pGeofenceDlg->m_pRecords[1].strRadius, CString(L"100"));
  EXPECT_EQ(Param(0, 0)->strValue, CString(L"45"));
  ASSERT_NE(dlg->m_pPolygonTable, nullptr);
  EXPECT_EQ(dlg->m_pPolygonTable[2].nPointCount, 3);
  EXPECT_EQ(dlg->m_pPolygonTable[2].bUpRole2, 2);
  EXPECT_EQ(Param(0, 2)->strValue, CString(L"0")) << "the combo's item on a later line is found";

  // The device refuses the first line: nothing more is sent and the change fails.
  second.numbered->ClearRequests();
  second.numbered->RefuseNext(1);
  dlg->m_listLog.ResetContent();
  Change();
  EXPECT_EQ(second.numbered->Requests().size(), 1u);
  EXPECT_TRUE(LogHas(L"Fail To Change Profile"));
  EXPECT_FALSE(LogHas(L"Success To Change Profile"));
  EXPECT_TRUE(dlg->m_btnConnect.IsWindowEnabled());
  EXPECT_FALSE(dlg->m_bBusy);
}

// While a change's line waits for its answer, the device sends a refusal naming another code (a
// late answer of an exchange given up before): it is none of the change's lines' answers. The
// change goes on, every line reaches the device and the change succeeds.
TEST_F(TextProfileTest, ARefusalOfAnotherCodeDuringAChangeFailsNoneOfItsLines) {
  ConnectTo(second);
  m_folder.Write("saved.profile",
                 "MODEL=VR600\r\nVERSION=7\r\n"
                 "GEN,PRG;;05;01#45;04#apn.org\r\n"
                 "GEO,PRG;;50;26#000F4240001E848000640100\r\n");
  second.numbered->ClearRequests();
  second.numbered->SendBeforeWriteAnswer(5, "RPR;123456789012345;41;ERROR");
  dlg->m_listLog.ResetContent();
  Change();
  EXPECT_EQ(second.numbered->Value(5, 1), "45");
  EXPECT_EQ(second.numbered->Value(50, 26), "000F4240001E848000640100") << "the line after it went out";
  EXPECT_TRUE(LogHas(L"Success To Change Profile"));
  EXPECT_FALSE(LogHas(L"Fail To Change Profile"));
  EXPECT_EQ(Param(0, 0)->strValue, CString(L"45"));
}

// A line of a page the definition lacks (EVT, whose code 05 is General's here) is refused by name:
// the device never gets it, and neither its page nor General takes its values.
TEST_F(TextProfileTest, ALineOfAPageTheDefinitionLacksIsRefusedByNameAndChangesNothing) {
  ConnectTo(second);
  second.numbered->ClearRequests();
  m_folder.Write("saved.profile",
                 "MODEL=VR600\r\nVERSION=7\r\n"
                 "GEN,PRG;;05;01#45;04#apn2\r\n"
                 "EVT,PRG;;05;01#7;04#9\r\n");
  Change();
  EXPECT_TRUE(LogHas(L"Success To Change Profile"));
  EXPECT_TRUE(LogHas(L"\"EVT\" is not in the device's definition")) << "the refusal names the page";
  EXPECT_EQ(second.numbered->Requests(), (std::vector<std::string>{"AT^PRG;;05;01#45;04#apn2"})) << "nothing of EVT";
  EXPECT_EQ(Param(0, 0)->strValue, CString(L"45"));
  EXPECT_EQ(Param(0, 3)->strValue, CString(L"apn2"));
}

// A profile refused as empty (no line, or only lines of pages the definition lacks) changes nothing:
// the geofences and tags the pages show from the device stay.
TEST_F(TextProfileTest, AProfileLeftWithoutALineIsRefusedAndThePagesKeepTheirRecords) {
  ConnectTo(first);
  ASSERT_NE(dlg->m_pGeofenceDlg, nullptr);
  ASSERT_NE(dlg->m_pBleDlg, nullptr);
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_pGeofenceDlg->m_pRecords[1].strRadius == L"100"; }, kTimeoutMs));
  ASSERT_TRUE(dlg->m_pBleDlg->m_pRecords[2].bActive);
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"no lines after the header", "MODEL=VR600\r\nVERSION=7\r\n"},
      {"only pages the definition lacks", "MODEL=VR600\r\nVERSION=7\r\nEVT,PRG;;05;01#7;04#9\r\nACC,PRG;;50;25#1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_folder.Write("saved.profile", c.text);
    first.numbered->ClearRequests();
    platform::ModalService::Instance().ExpectMessageBox(IDOK);
    platform::ModalService::Instance().ClearRecords();
    Change();
    const std::vector<platform::ModalRecord> records = platform::ModalService::Instance().Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, CString(L"Profile Empty Data"));
    EXPECT_TRUE(first.numbered->Requests().empty()) << "nothing is sent";
    EXPECT_EQ(dlg->m_pGeofenceDlg->m_pRecords[1].strRadius, CString(L"100")) << "the geofences read stay";
    EXPECT_TRUE(dlg->m_pBleDlg->m_pRecords[2].bActive) << "the tags read stay";
    EXPECT_EQ(Param(0, 0)->strValue, CString(L"30"));
  }
}

// A line of a page with another page's code (a profile of a definition that numbers its pages
// otherwise) is refused by name: the device would take its items as the other page's (here a
// geofence slot).
TEST_F(TextProfileTest, ALineOfAPageWithAnotherPagesCodeIsRefusedByName) {
  ConnectTo(first);
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_pGeofenceDlg->m_pRecords[1].strRadius == L"100"; }, kTimeoutMs));
  const std::string geofence = first.numbered->Value(50, 26);
  first.numbered->ClearRequests();
  m_folder.Write("saved.profile",
                 "MODEL=VR600\r\nVERSION=7\r\n"
                 "GEN,PRG;;05;01#45\r\n"
                 "GEN,PRG;;50;26#816694E002C1B810012C0100\r\n"
                 "GEO,PRG;;50;25#816694E002C1B810012C0100\r\n");
  Change();
  EXPECT_TRUE(LogHas(L"Success To Change Profile"));
  EXPECT_TRUE(LogHas(L"\"GEN\" with the code 50")) << "the refusal names the line's page and code";
  EXPECT_EQ(first.numbered->Requests(), (std::vector<std::string>{"AT^PRG;;05;01#45", "AT^PRG;;50;25#816694E002C1B810012C0100"}));
  EXPECT_EQ(first.numbered->Value(50, 26), geofence) << "the geofence the line's code names is the device's own";
  EXPECT_EQ(Param(0, 0)->strValue, CString(L"45"));
}

TEST_F(TextProfileTest, AProfileOfAnotherModelWithoutItsHeaderOrNotTextIsRefusedAndNothingIsSent) {
  ConnectTo(second);
  const std::string body = "GEN,PRG;;05;01#77\r\n";
  const std::string whole = "MODEL=VR600\r\nVERSION=7\r\n" + body;
  std::string utf16;
  for (char c : whole) utf16 += std::string(1, c) + '\0';
  struct Case {
    const char* name;
    std::string text;
    const wchar_t* message;
  } cases[] = {
      {"another model", "MODEL=VR700\r\nVERSION=7\r\nGEN,PRG;;05;01#1\r\n", L"Profile Not Match Model"},
      {"another version", "MODEL= VR600 \r\nVERSION=8\r\nGEN,PRG;;05;01#1\r\n", L"Profile Not Match Version"},
      {"line feeds only", "MODEL=VR600\nVERSION=7\nGEN,PRG;;05;01#1\n", L"Profile Not Match Model"},
      {"no header lines", body + body + body, L"Profile Not Match Model"},
      {"no version line", "MODEL=VR600\r\n" + body + body, L"Profile Not Match Version"},
      {"empty", "", L"Profile Not Match Model"},
      {"UTF-16 without its mark", utf16, L"Invalid Profile!"},
      {"UTF-16 with its mark", "\xFF\xFE" + utf16, L"Invalid Profile!"},
      {"NUL bytes inside", "MODEL=VR600\r\nVERSION=7\r\n" + std::string(3, '\0') + body, L"Invalid Profile!"},
      {"not UTF-8", "MODEL=VR600\r\nVERSION=7\r\nGEN,PRG;;05;04#\xE7\xE3o\r\n", L"Invalid Profile!"},
      {"no lines after the header", "MODEL=VR600\r\nVERSION=7\r\n", L"Profile Empty Data"},
      {"cut inside its last value", "MODEL=VR600\r\nVERSION=7\r\nGEN,PRG;;05;01#77;04#apn.ne", L"Invalid Profile!"},
      {"cut inside its last line end", "MODEL=VR600\r\nVERSION=7\r\n" + body + "GEN,PRG;;05;04#apn.net\r",
       L"Invalid Profile!"},
      {"a geofence item of 12 of its 24 characters",
       "MODEL=VR600\r\nVERSION=7\r\n" + body + "GEO,PRG;;50;25#816694E002C1\r\n", L"Invalid Profile!"},
      {"a zone value without its three fields", "MODEL=VR600\r\nVERSION=7\r\n" + body + "PLG,PRG;;53;01#0301\r\n",
       L"Invalid Profile!"},
      {"a point of half its characters",
       "MODEL=VR600\r\nVERSION=7\r\n" + body + "PLG,PRG;;60;00#816694E0\r\nPLG,PRG;;53;00#010000\r\n",
       L"Invalid Profile!"},
      {"a BLE record written without its values", "MODEL=VR600\r\nVERSION=7\r\n" + body + "BLE,PRG;;41;#;#\r\n",
       L"Invalid Profile!"},
      {"a letter the device cannot carry", "MODEL=VR600\r\nVERSION=7\r\n" + body + "GEN,PRG;;05;04#São Paulo\r\n",
       L"The value of \"Apn\" holds \"ã\", which the device's character set cannot carry: nothing was sent."},
  };
  const CString before = Param(0, 0)->strValue;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_folder.Write("saved.profile", c.text);
    second.numbered->ClearRequests();
    second.sim.ClearReceived();
    platform::ModalService::Instance().ExpectMessageBox(IDOK);
    platform::ModalService::Instance().ClearRecords();
    Change();
    const std::vector<platform::ModalRecord> records = platform::ModalService::Instance().Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, CString(c.message));
    EXPECT_TRUE(second.numbered->Requests().empty());
    EXPECT_TRUE(second.sim.ReceivedLines().empty()) << "the device receives nothing";
    EXPECT_EQ(Param(0, 0)->strValue, before) << "no value of the file is applied";
  }
}

// The same with a list page of driver entries (code 18) and a BLE page whose tag field has no
// width in the definition.
std::string WithListAndUnsizedTag() {
  std::string xml = kDefinition;
  xml.insert(xml.find("  <grp id=\"6\""),
             "  <grp id=\"21\" tab_id=\"18\" title=\"Drivers\" hdr=\"DRV\">\n"
             "    <item fid=\"Driver\" type=\"edit\"/>\n"
             "  </grp>\n");
  const std::string active = "    <item fid=\"Active\" type=\"edit\"/>\n";
  xml.insert(xml.find(active) + active.size(),
             "    <item fid=\"On\" type=\"edit\"/>\n"
             "    <item fid=\"Tag\" type=\"edit_number\"/>\n");
  return xml;
}

// List entries go back into the device as it held them: small letters, inner spaces, '#'.
TEST_F(TextProfileTest, ListEntriesComeBackAsTheDeviceHeldThem) {
  m_folder.Write("Document/A_Param_7.xml", WithListAndUnsizedTag());
  const char* entries[] = {"bob.lee@fleet.com", "Ana  Costa", "*100#", "nodata x"};
  for (int i = 0; i < 4; ++i) first.numbered->SetValue(18, i, entries[i]);
  first.numbered->SetValue(18, 4, "NoData");
  ConnectTo(first);
  dlg->SendMessage(WM_SAVE_TEXT_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
  EXPECT_TRUE(LogHas(L"Profile Saved Successfully!"));
  EXPECT_NE(FileText().find("DRV,PRG;;18;00#bob.lee@fleet.com;01#Ana  Costa;02#*100#;03#nodata x\r\n"), std::string::npos)
      << FileText();

  ConnectTo(second);
  second.numbered->ClearRequests();
  Change();
  EXPECT_TRUE(LogHas(L"Success To Change Profile"));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(second.numbered->Value(18, i), entries[i]);
}

// The device's one list with two pages of it, its Add page and its Get page, both of type 21.
std::string WithAddAndGetListPages() {
  std::string xml = kDefinition;
  xml.insert(xml.find("  <grp id=\"6\""),
             "  <grp id=\"21\" tab_id=\"18\" title=\"Drivers Add\" hdr=\"DRA\">\n"
             "    <item fid=\"No\" type=\"edit_number\"/>\n"
             "    <item fid=\"Driver\" type=\"edit\"/>\n"
             "  </grp>\n"
             "  <grp id=\"21\" tab_id=\"18\" title=\"Drivers Get\" hdr=\"DRG\">\n"
             "    <item fid=\"No\" type=\"edit_number\"/>\n"
             "  </grp>\n");
  return xml;
}

// Two pages of the device's one list: the profile holds its entries once, under the first list
// page, and the Change writes each entry once; a profile of an older save, which held the same
// entries under both pages, writes them once too.
TEST_F(TextProfileTest, TheDevicesOneListIsSavedOnceUnderItsOwnPageAndWrittenOnce) {
  m_folder.Write("Document/A_Param_7.xml", WithAddAndGetListPages());
  first.numbered->SetValue(18, 0, "alice");
  first.numbered->SetValue(18, 5, "bob.lee@fleet.com");
  ConnectTo(first);
  dlg->SendMessage(WM_SAVE_TEXT_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
  ASSERT_TRUE(LogHas(L"Profile Saved Successfully!"));
  const std::string saved = FileText();
  const std::string entries = ",PRG;;18;00#alice;05#bob.lee@fleet.com\r\n";
  EXPECT_NE(saved.find("DRA" + entries), std::string::npos) << saved;
  EXPECT_EQ(saved.find("DRG,"), std::string::npos) << "the Get page holds no list of its own:\n" << saved;

  const std::string older = saved + "DRG" + entries;
  for (const std::string& profile : {saved, older}) {
    SCOPED_TRACE(profile);
    m_folder.Write("saved.profile", profile);
    second.numbered->SetValue(18, 0, "NoData");
    second.numbered->SetValue(18, 5, "NoData");
    ConnectTo(second);
    ExpectListChangedOnce(second, "AT^PRG;;18;00#alice;05#bob.lee@fleet.com", {{0, "alice"}, {5, "bob.lee@fleet.com"}});
    EXPECT_TRUE(LogHas(L"Success To Change Profile"));
  }
}

// A BLE record whose value has no form on the line (a number field without a width) is read as the
// device sent it, never as "0", and refused by the save, naming its parameter: no file, so that no
// change can empty the device's record.
TEST_F(TextProfileTest, ABleValueWithoutItsFieldRefusesTheSaveNamingIt) {
  m_folder.Write("Document/A_Param_7.xml", WithListAndUnsizedTag());
  first.numbered->SetValue(41, 0, "011234");
  ConnectTo(first);
  EXPECT_EQ(dlg->m_bleTable[0].strValues, CString(L";1234"));
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  platform::ModalService::Instance().ClearRecords();
  dlg->SendMessage(WM_SAVE_TEXT_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
  const std::vector<platform::ModalRecord> records = platform::ModalService::Instance().Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].text.Find(L"The value of \"Tag\" in BLE record 1 cannot be written"), 0) << records[0].text.ToUtf8();
  EXPECT_FALSE(LogHas(L"Profile Saved Successfully!"));
  EXPECT_FALSE(platform::FileExists(path)) << "no profile is written";
  EXPECT_EQ(first.numbered->Value(41, 0), "011234");
}

// The same with an alert (element 06) after the APN.
std::string WithAlert() {
  std::string xml = kDefinition;
  const std::string apn = "    <item fid=\"Apn\" type=\"edit\" ID=\"4\"/>\n";
  xml.insert(xml.find(apn) + apn.size(), "    <item fid=\"Overspeed\" type=\"alert_id\" ID=\"6\"/>\n");
  return xml;
}

// An alert number goes into the profile in its two hexadecimal digits and back into the device; one
// the line cannot carry (above 255) refuses the save, naming its parameter, and writes no file.
TEST_F(TextProfileTest, AnAlertNumberRoundTripsOrRefusesTheSaveNamingIt) {
  m_folder.Write("Document/A_Param_7.xml", WithAlert());
  struct Case {
    const char* held;
    const char* saved;        // the item in the file; nullptr: refused
    const wchar_t* refusal;
  } cases[] = {
      {"01FF", ";06#01FF", nullptr},
      {"0007", ";06#0007", nullptr},
      {"0112C", nullptr, L"The alert id of \"Overspeed\" is not from 0 to 255: no profile was saved."},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    path.Format(L"%s/alert%d.profile", platform::GetCurrentFolder().GetString(), n++);
    first.numbered->SetValue(5, 6, c.held);
    second.numbered->SetValue(5, 6, "0000");
    ConnectTo(first);
    platform::ModalService::Instance().ClearRecords();
    if (c.refusal != nullptr) platform::ModalService::Instance().ExpectMessageBox(IDOK);
    dlg->SendMessage(WM_SAVE_TEXT_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
    const std::vector<platform::ModalRecord> records = platform::ModalService::Instance().Records();
    if (c.refusal != nullptr) {
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(records[0].text, CString(c.refusal));
      EXPECT_TRUE(LogHas(c.refusal));
      EXPECT_FALSE(platform::FileExists(path)) << "no profile is written";
      continue;
    }
    EXPECT_TRUE(records.empty());
    EXPECT_NE(FileText().find(c.saved), std::string::npos) << FileText();
    ConnectTo(second);
    Change();
    EXPECT_TRUE(LogHas(L"Success To Change Profile"));
    EXPECT_EQ(second.numbered->Value(5, 6), c.held);
  }
}

// BLE slots from the 101st on have three-digit element numbers, in the device's answers and in the
// profile alike: a profile saved with 120 slots holds every record and gives each back to its slot.
TEST_F(TextProfileTest, BleRecordsBeyondTheHundredthSlotRoundTrip) {
  // The devices' definition gives its BLE group 120 slots.
  std::string definition = kDefinition;
  const std::string five = "hdr=\"BLE\" min=\"1\" max=\"5\"";
  ASSERT_NE(definition.find(five), std::string::npos);
  definition.replace(definition.find(five), five.size(), "hdr=\"BLE\" min=\"1\" max=\"120\"");
  m_folder.Write("Document/A_Param_7.xml", definition);
  for (int nn : {99, 100, 119}) first.numbered->SetValue(41, nn, "01");
  ConnectTo(first);
  ASSERT_EQ(g_nBleCount, 120) << "the definition's BLE maximum is its slot count";
  dlg->SendMessage(WM_SAVE_TEXT_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
  EXPECT_TRUE(LogHas(L"Profile Saved Successfully!"));
  EXPECT_NE(FileText().find("BLE,PRG;;41;00#01;02#01;99#01;100#01;119#01\r\n"), std::string::npos) << FileText();

  ConnectTo(second);
  ASSERT_EQ(g_nBleCount, 120);
  for (int nn : {0, 99, 100, 119}) EXPECT_NE(second.numbered->Value(41, nn), "01") << nn;
  Change();
  EXPECT_TRUE(LogHas(L"Success To Change Profile"));
  for (int nn : {0, 99, 100, 119}) EXPECT_EQ(second.numbered->Value(41, nn), "01") << nn;
  EXPECT_EQ(dlg->m_bleTable[119].bActive, 1) << "the table holds slot 120";
}

// A save through the Profile tab that writes nothing (a BLE value refused) leaves the profile row
// as it was: an older profile at the chosen path is neither overwritten nor taken for the one just
// saved, so Change sends nothing of it.
TEST_F(TextProfileTest, ASaveThatWritesNothingLeavesTheOlderFileOutOfTheProfileRow) {
  m_folder.Write("Document/A_Param_7.xml", WithListAndUnsizedTag());
  first.numbered->SetValue(41, 0, "011234");
  const std::string older = "MODEL=VR600\r\nVERSION=7\r\nGEN,PRG;;05;04#old.apn\r\n";
  m_folder.Write("saved.profile", older);
  ConnectTo(first);
  dlg->m_tabPages.SetCurSel(dlg->m_tabPages.GetItemCount() - 1);
  LRESULT result = 0;
  dlg->OnTabSelChange(nullptr, &result);
  ASSERT_TRUE(platform::PumpUntil(
      [&] {
        CWnd* save = dlg->m_pSettingDlg != nullptr ? dlg->m_pSettingDlg->GetDlgItem(IDC_SETTING_SAVE_PROFILE) : nullptr;
        return save != nullptr && save->IsWindowVisible();
      },
      kTimeoutMs));
  CSettingDialog* page = dlg->m_pSettingDlg;
  auto click = [&](int id) {
    page->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(page->GetDlgItem(id)->GetSafeHwnd()));
  };
  platform::ModalService& modal = platform::ModalService::Instance();
  modal.ExpectFileDialog(path);
  modal.ExpectMessageBox(IDOK);  // overwrite the older file
  modal.ExpectMessageBox(IDOK);  // the refusal
  modal.ClearRecords();
  click(IDC_SETTING_SAVE_PROFILE);
  ASSERT_EQ(modal.Records().size(), 3u);
  EXPECT_EQ(modal.Records()[2].text.Find(L"The value of \"Tag\" in BLE record 1 cannot be written"), 0)
      << modal.Records()[2].text.ToUtf8();
  EXPECT_EQ(FileText(), older) << "nothing was written";
  EXPECT_EQ(page->GetDlgItem(IDC_SETTING_PROFILE_PATH)->GetWindowText(), CString()) << "no profile was saved";
  EXPECT_TRUE(page->m_strProfilePath.IsEmpty());

  first.numbered->ClearRequests();
  modal.ExpectMessageBox(IDOK);
  modal.ClearRecords();
  click(IDC_SETTING_CHANGE_PROFILE);
  EXPECT_EQ(modal.Records().size(), 1u);
  if (!modal.Records().empty()) {
    EXPECT_EQ(modal.Records()[0].text, CString(L"Profile Not Found\nLoad Profile First"));
  }
  for (const std::string& l : first.numbered->Requests()) EXPECT_NE(l.rfind("AT^PRG", 0), 0u) << l << " was sent";
}

// The same with a password (element 05) after the APN.
std::string WithPassword() {
  std::string xml = kDefinition;
  const std::string apn = "    <item fid=\"Apn\" type=\"edit\" ID=\"4\"/>\n";
  xml.insert(xml.find(apn) + apn.size(), "    <item fid=\"Pin\" type=\"passwd\" ID=\"5\"/>\n");
  return xml;
}

// "서울" (Seoul) in the device's character set.
constexpr const char kSeoulBytes[] = "\xBC\xAD\xBF\xEF";

TEST_F(TextProfileTest, APasswordTheProfileDoesNotHoldIsLeftAsItIsAndTextsArriveAsTheFirstDeviceHeldThem) {
  m_folder.Write("Document/A_Param_7.xml", WithPassword());
  first.numbered->SetValue(5, 4, kSeoulBytes);
  first.numbered->SetValue(5, 5, "4321");
  second.numbered->SetValue(5, 5, "1111");
  ConnectTo(first);
  dlg->SendMessage(WM_SAVE_TEXT_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
  EXPECT_NE(FileText().find("GEN,PRG;;05;01#30;03#1;04#\xEC\x84\x9C\xEC\x9A\xB8\r\n"), std::string::npos)
      << "the file holds the name in UTF-8 and no item for the password it never read";

  // Device -> profile -> device: the second device gets the same bytes and keeps its password.
  ConnectTo(second);
  second.numbered->ClearRequests();
  Change();
  EXPECT_TRUE(LogHas(L"Success To Change Profile"));
  ASSERT_FALSE(second.numbered->Requests().empty());
  EXPECT_EQ(second.numbered->Requests()[0], std::string("AT^PRG;;05;01#30;03#1;04#") + kSeoulBytes);
  EXPECT_EQ(second.numbered->Value(5, 4), kSeoulBytes);
  EXPECT_EQ(second.numbered->Value(5, 5), "1111");

  // A profile of an earlier save holds the password empty: it is left out of the line; a password
  // the profile holds is written.
  struct Case {
    const char* name;
    const char* line;
    const char* sent;
    const char* password;
  } cases[] = {
      {"an empty password", "GEN,PRG;;05;01#45;05#;04#apn.net\r\n", "AT^PRG;;05;01#45;04#apn.net", "1111"},
      {"only an empty password", "GEN,PRG;;05;05#\r\n", "AT^PRG;;05", "1111"},
      {"a password", "GEN,PRG;;05;01#45;05#7777\r\n", "AT^PRG;;05;01#45;05#7777", "7777"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_folder.Write("saved.profile", std::string("MODEL=VR600\r\nVERSION=7\r\n") + c.line);
    second.numbered->ClearRequests();
    dlg->m_listLog.ResetContent();
    Change();
    EXPECT_TRUE(LogHas(L"Success To Change Profile"));
    ASSERT_FALSE(second.numbered->Requests().empty());
    EXPECT_EQ(second.numbered->Requests()[0], c.sent);
    EXPECT_EQ(second.numbered->Value(5, 5), c.password);
  }
}

// The session ends while the refusal of a cut profile is shown: nothing is sent, and the next
// session reads the device.
TEST_F(TextProfileTest, TheSessionEndsInsideTheRefusalOfACutProfile) {
  using testsupport::SessionEnd;
  m_folder.Write("saved.profile", "MODEL=VR600\r\nVERSION=7\r\nGEN,PRG;;05;01#30;04#apn.ne");
  for (SessionEnd how : {SessionEnd::Disconnect, SessionEnd::Unplug, SessionEnd::SystemStart}) {
    SCOPED_TRACE(testsupport::SessionEndName(how));
    if (!second.sim.IsRunning()) {
      ASSERT_TRUE(second.sim.Start()) << second.sim.LastError();
    }
    ASSERT_TRUE(testsupport::WaitForPortListed(dlg, second.sim));
    ConnectTo(second);
    ASSERT_NE(dlg->m_pSettingDlg, nullptr);
    const HWND pageWnd = dlg->m_pSettingDlg->GetSafeHwnd();
    second.numbered->ClearRequests();
    bool shown = false;
    platform::ModalService::Instance().ExpectMessageBox(IDOK, [&] {
      shown = true;
      testsupport::EndSessionUnderPage(how, dlg, second.sim, pageWnd);
    });
    Change();
    EXPECT_TRUE(shown);
    for (const std::string& l : second.numbered->Requests()) EXPECT_NE(l.rfind("AT^PRG", 0), 0u) << l;
    if (how == SessionEnd::SystemStart) {
      ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_session.ReadAllDone() && dlg->m_nTabCount > 0; }, kTimeoutMs));
    }
  }
}

TEST_F(TextProfileTest, AUserSavesLoadsAndChangesAProfileThroughTheProfileTab) {
  platform::ModalService& modal = platform::ModalService::Instance();
  auto showProfileTab = [&] {
    dlg->m_tabPages.SetCurSel(dlg->m_tabPages.GetItemCount() - 1);
    LRESULT result = 0;
    dlg->OnTabSelChange(nullptr, &result);
    ASSERT_TRUE(platform::PumpUntil(
        [&] {
          CWnd* load = dlg->m_pSettingDlg != nullptr ? dlg->m_pSettingDlg->GetDlgItem(IDC_SETTING_LOAD_PROFILE) : nullptr;
          return load != nullptr && load->IsWindowVisible();
        },
        kTimeoutMs))
        << "the Profile tab shows the profile row";
  };
  auto click = [&](int id) {
    CSettingDialog* page = dlg->m_pSettingDlg;
    page->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(page->GetDlgItem(id)->GetSafeHwnd()));
  };
  auto pathField = [&] { return dlg->m_pSettingDlg->GetDlgItem(IDC_SETTING_PROFILE_PATH)->GetWindowText(); };

  ConnectTo(first);
  showProfileTab();
  modal.ExpectFileDialog(path);
  click(IDC_SETTING_SAVE_PROFILE);
  EXPECT_TRUE(LogHas(L"Profile Saved Successfully!"));
  EXPECT_EQ(pathField(), path) << "the saved profile is the chosen one";
  const std::string saved = FileText();
  EXPECT_NE(saved.find("GEN,PRG;;05;01#30;03#1;04#apn.net\r\n"), std::string::npos);

  // Saving over it again is asked first; Cancel leaves the file as it was.
  modal.ExpectFileDialog(path);
  modal.ExpectMessageBox(IDCANCEL);
  first.numbered->SetValue(5, 1, "99");
  modal.ClearRecords();
  click(IDC_SETTING_SAVE_PROFILE);
  ASSERT_EQ(modal.Records().size(), 2u);
  EXPECT_EQ(modal.Records()[1].text, CString(L"File Exists. Overwrite?"));
  EXPECT_EQ(FileText(), saved);

  ConnectTo(second);
  showProfileTab();
  EXPECT_EQ(pathField(), CString()) << "the row starts without a profile";
  modal.ExpectMessageBox(IDOK);
  modal.ClearRecords();
  click(IDC_SETTING_CHANGE_PROFILE);
  ASSERT_EQ(modal.Records().size(), 1u);
  EXPECT_EQ(modal.Records()[0].text, CString(L"Profile Not Found\nLoad Profile First"));

  modal.ExpectFileDialog(path);
  click(IDC_SETTING_LOAD_PROFILE);
  EXPECT_EQ(pathField(), path);
  click(IDC_SETTING_CHANGE_PROFILE);
  EXPECT_TRUE(LogHas(L"Success To Change Profile"));
  EXPECT_EQ(second.numbered->Value(5, 4), "apn.net");
  EXPECT_EQ(second.numbered->Value(50, 26), "000F4240001E848000640100");
}

TEST_F(TextProfileTest, ADeviceUnpluggedDuringASaveLeavesTheNextSessionWritingItsAssignmentPage) {
  m_folder.Write("Document/A_Param_7.xml", WithAssignmentPage());
  ConnectTo(first);
  // The device goes away while the save waits for its geofences.
  first.sim.ClearReceived();
  std::thread unplug([&] {
    if (first.sim.WaitForLine([](const std::string& l) { return l.rfind("AT^REQ;", 0) == 0 && l.find(";50;") != std::string::npos; },
                              static_cast<int>(kTimeoutMs)))
      first.sim.Unplug();
  });
  first.numbered->LoseNext(1);
  dlg->SendMessage(WM_SAVE_TEXT_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
  unplug.join();
  ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_bPortOpen; }, kTimeoutMs)) << "the unplug ended the session";
  EXPECT_FALSE(platform::FileExists(path)) << "no profile was written";

  ConnectTo(second);
  int assignTab = -1;
  for (int t = 0; t < dlg->m_nTabCount && assignTab < 0; ++t)
    if (dlg->m_tabInfo[t].bAssign == 1) assignTab = t;
  ASSERT_GE(assignTab, 0);
  dlg->m_tabPages.SetCurSel(assignTab);
  LRESULT result = 0;
  dlg->OnTabSelChange(nullptr, &result);
  ASSERT_TRUE(platform::PumpUntil([&] { return Param(assignTab, 1)->pValueWnd != nullptr; }, kTimeoutMs));
  auto* second_in = dynamic_cast<CButton*>(Param(assignTab, 1)->pValueWnd);
  ASSERT_NE(second_in, nullptr);
  second_in->SetCheck(BST_CHECKED);
  second.numbered->ClearRequests();
  CSettingDialog* page = dlg->m_pSettingDlg;
  page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SETTING_SEND, BN_CLICKED),
                    reinterpret_cast<LPARAM>(page->GetDlgItem(IDC_SETTING_SEND)->GetSafeHwnd()));
  ASSERT_TRUE(platform::PumpUntil([&] {
    for (const std::string& l : second.numbered->Requests())
      if (l.rfind("AT^PRG;123456789012345;30;01#", 0) == 0) return true;
    return false;
  }, kTimeoutMs)) << "SEND on the assignment page writes its map to the device";
}

// A numbered definition with a driver list (code 18) and a Gap/Group record page (codes 45 to 49),
// which only a JSON definition can hold, opened from a file.
constexpr const char kGapDefinition[] = R"JSON({
 "brelvano": [
  {"info": [{"S": "VR600", "I": "UNIT1", "P": "0000", "V": "7", "D": ";", "R": "RR",
             "cmd": "$%s;%s", "res": "$PVR;%s", "Protocol": "UP"}]},
  {"General": [{"info": [{"id": "1", "tab_id": "5", "hdr": "GEN"}]}, {"Interval": [{"ID": "1", "type": "edit"}]}]},
  {"Drivers": [{"info": [{"id": "21", "tab_id": "18", "hdr": "DRV"}]}, {"Driver": [{"type": "edit"}]}]},
  {"Gaps": [{"info": [{"id": "36", "tab_id": "45", "hdr": "GAP", "min": "1", "max": "500"}]}, {"Slot": [{"type": "edit"}]}]}
 ]
})JSON";

// A text profile saved in a file session holds the Gap/Group records of the profile changed into
// it (records 4 and 102 here), and none before one is: not a record of the device read before it,
// nor an empty item for each of the 500 records.
TEST_F(TextProfileTest, AFileSessionsProfileKeepsTheGapGroupRecordsOfTheProfileChangedIntoIt) {
  m_folder.Write("Gaps_JsonParam.json", kGapDefinition);
  platform::ModalService::Instance().ExpectFileDialog(m_folder.CPath("Gaps_JsonParam.json"));
  ClickButton(dlg, IDC_BTN_OPEN);
  ASSERT_TRUE(g_bFileMode);
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_nTabCount > 2; }, kTimeoutMs));
  const CString changed = path;
  path = platform::GetCurrentFolder() + L"/before.profile";
  ASSERT_EQ(Save(), 1);
  EXPECT_EQ(FileText().find("GAP,"), std::string::npos) << FileText();
  const std::string profile =
      "MODEL=VR600\r\nVERSION=7\r\nGEN,PRG;;05;01#30\r\nDRV,PRG;;18;00#alice\r\n"
      "GAP,PRG;;45;03#0000271000004E2001\r\nGAP,PRG;;46;01#0000000A0000001402\r\n";
  path = changed;
  m_folder.Write("saved.profile", profile);
  Change();
  // Without a device the change is the pages taking the profile: it is said as done, and nothing is
  // said as failed to be sent.
  EXPECT_TRUE(LogHas(dlg->m_language.LoadString(1007)));
  EXPECT_FALSE(LogHas(dlg->m_language.LoadString(1006)));
  EXPECT_FALSE(LogHas(L"not sent"));
  path = platform::GetCurrentFolder() + L"/after.profile";
  ASSERT_EQ(Save(), 1);
  const std::string saved = FileText();
  EXPECT_NE(saved.find("GAP,PRG;;45;03#0000271000004E2001\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("GAP,PRG;;46;01#0000000A0000001402\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("DRV,PRG;;18;00#alice\r\n"), std::string::npos) << saved;
}

// The entries a file session keeps are its own: a device session after it saves the device's list
// and records, and a file session after that starts with none.
TEST_F(TextProfileTest, AFileSessionsEntriesDoNotOutliveIt) {
  m_folder.Write("Gaps_JsonParam.json", kGapDefinition);
  auto openFile = [&] {
    platform::ModalService::Instance().ExpectFileDialog(m_folder.CPath("Gaps_JsonParam.json"));
    ClickButton(dlg, IDC_BTN_OPEN);
    ASSERT_TRUE(g_bFileMode);
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_nTabCount > 2; }, kTimeoutMs));
  };
  ASSERT_NO_FATAL_FAILURE(openFile());
  m_folder.Write("saved.profile",
                 "MODEL=VR600\r\nVERSION=7\r\nGEN,PRG;;05;01#30\r\nDRV,PRG;;18;00#alice\r\n"
                 "GAP,PRG;;45;03#0000271000004E2001\r\n");
  Change();
  // The device session: its own definition (no Gap/Group page) and its own list.
  m_folder.Write("Document/A_Param_7.xml", WithListAndUnsizedTag());
  second.numbered->SetValue(18, 4, "carol");
  ASSERT_NO_FATAL_FAILURE(ConnectTo(second));
  path = platform::GetCurrentFolder() + L"/device.profile";
  ASSERT_EQ(Save(), 1);
  EXPECT_EQ(FileText().find("0000271000004E2001"), std::string::npos) << FileText();
  EXPECT_NE(FileText().find("DRV,PRG;;18;04#carol\r\n"), std::string::npos) << FileText();
  EXPECT_EQ(FileText().find("alice"), std::string::npos) << FileText();
  Click(IDC_BTN_DISCONNECT);
  ASSERT_NO_FATAL_FAILURE(openFile());
  path = platform::GetCurrentFolder() + L"/file.profile";
  ASSERT_EQ(Save(), 1);
  EXPECT_EQ(FileText().find("GAP,"), std::string::npos) << FileText();
  EXPECT_EQ(FileText().find("carol"), std::string::npos) << FileText();
  EXPECT_EQ(FileText().find("alice"), std::string::npos) << FileText();
}

// A file session of the definition with the Add and Get pages of the device's one list: a profile is
// changed into it, the Add page's SAVE adds an entry and replaces another, and the text profile
// saved afterwards, changed into a device, gives the device the list the page showed, each entry
// written once.
TEST_F(TextProfileTest, AFileSessionsListPageSaveReachesTheDeviceThroughItsProfile) {
  m_folder.Write("Drivers_UP_Param.xml", WithAddAndGetListPages());
  platform::ModalService::Instance().ExpectFileDialog(m_folder.CPath("Drivers_UP_Param.xml"));
  ClickButton(dlg, IDC_BTN_OPEN);
  ASSERT_TRUE(g_bFileMode);
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_nTabCount > 2 && TabOf(L"DRA") >= 0; }, kTimeoutMs));
  // A profile of an older save: the same entries under both list pages.
  m_folder.Write("saved.profile", "MODEL=VR600\r\nVERSION=7\r\nDRA,PRG;;18;00#alice;01#bob\r\nDRG,PRG;;18;00#alice;01#bob\r\n");
  Change();
  const int tab = TabOf(L"DRA");
  dlg->m_tabPages.SetCurSel(tab);
  dlg->OnTabSelChange(nullptr, nullptr);
  ASSERT_NE(Param(tab, 1)->pValueWnd, nullptr);
  Param(tab, 0)->pValueWnd->SetWindowText(L"2");
  Param(tab, 1)->pValueWnd->SetWindowText(L"Ana  Costa *100#");
  ClickButton(dlg->m_pSettingDlg, IDC_SETTING_SEND);
  ASSERT_TRUE(LogHas(L"Save Success"));
  path = platform::GetCurrentFolder() + L"/file.profile";
  ASSERT_EQ(Save(), 1);
  const std::string saved = FileText();
  EXPECT_NE(saved.find("DRA,PRG;;18;00#alice;01#Ana  Costa *100#\r\n"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("DRG,"), std::string::npos) << "the entries once, under their own page:\n" << saved;

  m_folder.Write("Document/A_Param_7.xml", WithAddAndGetListPages());
  second.numbered->SetValue(18, 1, "zed");
  ASSERT_NO_FATAL_FAILURE(ConnectTo(second));
  ExpectListChangedOnce(second, "AT^PRG;;18;00#alice;01#Ana  Costa *100#", {{0, "alice"}, {1, "Ana  Costa *100#"}});
  EXPECT_TRUE(LogHas(L"Success To Change Profile"));
}

// BLE records of fields of several widths, changed into a file session and saved again: each field
// comes back as the profile held it (a negative number in 4 and 8 digits, a choice, hexadecimal).
TEST_F(TextProfileTest, AFileSessionsProfileKeepsBleFieldsOfEveryWidth) {
  m_folder.Write("Tags_JsonParam.json", R"JSON({
 "brelvano": [
  {"info": [{"S": "VR600", "I": "UNIT1", "P": "0000", "V": "7", "D": ";", "R": "RR",
             "cmd": "$%s;%s", "res": "$PVR;%s", "Protocol": "UP"}]},
  {"General": [{"info": [{"id": "1", "tab_id": "5", "hdr": "GEN"}]}, {"Interval": [{"ID": "1", "type": "edit"}]}]},
  {"Tags": [{"info": [{"id": "40", "tab_id": "41", "hdr": "BLE", "min": "1", "max": "5"}]},
            {"Slot": [{"type": "edit"}]}, {"Active": [{"type": "edit"}]},
            {"Kind": [{"type": "combo", "num": "4", "size": "2"}, {"list": [{"0": "0;A", "1": "1;B", "2": "2;C", "3": "3;D"}]}]},
            {"Temp": [{"type": "edit_number", "size": "4", "decimal_point": "1"}]},
            {"Count": [{"type": "edit_number", "size": "8"}]},
            {"Mask": [{"type": "edit_hex", "size": "4"}]}]}
 ]
})JSON");
  platform::ModalService::Instance().ExpectFileDialog(m_folder.CPath("Tags_JsonParam.json"));
  ClickButton(dlg, IDC_BTN_OPEN);
  ASSERT_TRUE(g_bFileMode);
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_nTabCount > 2; }, kTimeoutMs));
  const char* const records[] = {"02#01038019FFFFFFFE4F2A", "03#0102000AFFFFFFFF0001"};
  std::string profile = "MODEL=VR600\r\nVERSION=7\r\nGEN,PRG;;05;01#30\r\nBLE,PRG;;41";
  for (const char* r : records) profile += std::string(";") + r;
  m_folder.Write("saved.profile", profile + "\r\n");
  Change();
  path = platform::GetCurrentFolder() + L"/after.profile";
  ASSERT_EQ(Save(), 1);
  for (const char* r : records) EXPECT_NE(FileText().find(r), std::string::npos) << r << "\n" << FileText();
}


// While a profile is saved the device sends a reply nobody asked for: a read answer of another
// code, a late answer of an earlier read with a value the device no longer holds, list entries or
// zone points not asked for, a refusal of another code. None of it reaches the file, none of it moves or ends a read of the
// save, and the log says it was not used: the file is the same as one saved without it.
TEST_F(TextProfileTest, ASaveTakesOnlyTheAnswersToItsOwnReads) {
  m_folder.Write("Document/A_Param_7.xml", WithListAndUnsizedTag());
  first.numbered->SetValue(18, 0, "alice");
  // Geofence 45, on the third line of the geofence read.
  first.numbered->SetValue(50, 69, "816694E102C1B811012C0100");
  // Zone 1 with two points.
  first.numbered->SetValue(53, 0, "020000");
  first.numbered->SetValue(60, 0, "816694E002C1B810");
  first.numbered->SetValue(60, 1, "816694F002C1B820");
  ConnectTo(first);
  ASSERT_EQ(Save(), 1);
  const std::string clean = FileText();
  ASSERT_NE(clean.find("DRV,PRG;;18;00#alice\r\n"), std::string::npos) << clean;
  ASSERT_NE(clean.find(";69#816694E102C1B811012C0100"), std::string::npos) << clean;
  ASSERT_NE(clean.find("PLG,PRG;;60;00#816694E002C1B810;01#816694F002C1B820\r\n"), std::string::npos) << clean;

  struct Case {
    const char* what;
    int beforeCode;  // the unasked line comes just before the answer to a read of this code
    const char* line;
  };
  const Case cases[] = {
      {"an answer of another code while the geofences are read", 50, "RRE;123456789012345;05;01#99"},
      {"a late geofence answer with an earlier value while the BLE records are read", 41,
       "RRE;123456789012345;50;25#000000010000000100640100"},
      {"a list entry nobody asked for while the BLE records are read", 41, "RRE;123456789012345;18;03#ghost"},
      {"a point of a zone, late, while the BLE records are read", 41, "RRE;123456789012345;60;01#0000000100000001"},
      {"an answer for geofences not asked while the geofences are read", 50,
       "RRE;123456789012345;50;30#000000010000000100640100"},
      {"a refusal of another code while the geofences are read", 50, "RPR;123456789012345;05;ERROR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(platform::DeleteFile(path));
    dlg->m_listLog.ResetContent();
    first.numbered->SendBeforeAnswer(c.beforeCode, c.line);
    EXPECT_EQ(Save(), 1);
    EXPECT_TRUE(LogHas(L"Profile Saved Successfully!"));
    EXPECT_EQ(FileText(), clean);
    EXPECT_TRUE(LogHas(L"not used"));
  }
}

// An acknowledgement nobody asked for (of a command typed on the command line, say) comes while a
// save reads the device's list on a slow device: the read goes on to its last entry, and the log
// says the acknowledgement was not used.
TEST_F(TextProfileTest, AnAcknowledgementNobodyAskedForEndsNoReadOfASave) {
  m_folder.Write("Document/A_Param_7.xml", WithListAndUnsizedTag());
  first.numbered->SetValue(18, 0, "alice");
  first.numbered->SetValue(18, 50, "bob");
  first.numbered->SetValue(18, 99, "carol");
  ConnectTo(first);
  first.numbered->SetAnswerDelayMs(300);
  first.numbered->SendBeforeAnswer(18, "RPR;123456789012345;05;OK");
  ASSERT_EQ(Save(), 1);
  EXPECT_NE(FileText().find("DRV,PRG;;18;00#alice;50#bob;99#carol\r\n"), std::string::npos) << FileText();
  EXPECT_TRUE(LogHas(L"An acknowledgement of code 05"));
}

// A refusal of another code comes while a save reads the geofences, and the page it names has
// "err" in its title: its line in the log is not the geofence read's answer, and the read goes on
// to its last line.
TEST_F(TextProfileTest, ALogLineOfAnotherExchangeEndsNoReadOfASave) {
  std::string xml = WithListAndUnsizedTag();
  const std::string title = "title=\"Tags\"";
  xml.replace(xml.find(title), title.size(), "title=\"Terrain tags\"");
  m_folder.Write("Document/A_Param_7.xml", xml);
  first.numbered->SetValue(50, 69, "816694E102C1B811012C0100");
  ConnectTo(first);
  first.numbered->SendBeforeAnswer(50, "RPR;123456789012345;41;ERROR");
  ASSERT_EQ(Save(), 1);
  EXPECT_NE(FileText().find(";69#816694E102C1B811012C0100"), std::string::npos) << FileText();
  EXPECT_TRUE(LogHas(L"Terrain tags"));
}

// Something the user does while the program waits for the device: once `when` holds (and while
// `waiting`), act runs, once, at the first handling of messages that sees it hold (the program's
// clock moves only as it waits, not with real time).
struct WaitWatch {
  std::function<bool()> when;
  bool waiting = true;
  bool reached = false;
  std::function<void()> act;
};
void ActWhen(std::shared_ptr<WaitWatch> w) {
  QTimer::singleShot(0, [w] {
    if (!w->waiting || w->reached) return;
    if (!w->when()) {
      ActWhen(w);
      return;
    }
    w->reached = true;
    w->act();
  });
}

// While a save reads the device's list or its BLE records on a slow device, the user picks another
// page that reads the device itself (the BLE records, the geofences): the save's read is not given
// up for the page's, and the file holds every entry and every record. The tab strip stays off
// while the save reads, and comes back after it.
TEST_F(TextProfileTest, APagePickedDuringASaveTakesNoneOfItsReads) {
  m_folder.Write("Document/A_Param_7.xml", WithListAndUnsizedTag());
  first.numbered->SetValue(18, 0, "alice");
  first.numbered->SetValue(18, 50, "bob");
  first.numbered->SetValue(18, 99, "carol");
  first.numbered->SetValue(50, 69, "816694E102C1B811012C0100");
  ConnectTo(first);
  const std::string clean = [&] {
    EXPECT_EQ(Save(), 1);
    return FileText();
  }();
  ASSERT_NE(clean.find("DRV,PRG;;18;00#alice;50#bob;99#carol\r\n"), std::string::npos) << clean;
  ASSERT_NE(clean.find(";69#816694E102C1B811012C0100"), std::string::npos) << clean;
  first.numbered->SetAnswerDelayMs(300);
  const std::pair<int, const wchar_t*> cases[] = {{18, L"BLE"}, {41, L"GEO"}};
  for (const auto& [code, page] : cases) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(platform::DeleteFile(path));
    // Once the save asks for the code, the user picks the page, if the strip takes a click.
    bool picked = false;
    auto watch = std::make_shared<WaitWatch>();
    watch->when = [d = dlg, c = code] { return d->m_nReqCode == c; };
    watch->act = [&, tab = TabOf(page)] {
      if (!dlg->m_tabPages.IsWindowEnabled()) return;
      picked = true;
      dlg->m_tabPages.SetCurSel(tab);
      LRESULT result = 0;
      dlg->OnTabSelChange(nullptr, &result);
    };
    ActWhen(watch);
    EXPECT_EQ(Save(), 1);
    watch->waiting = false;
    EXPECT_TRUE(watch->reached);
    EXPECT_FALSE(picked) << "the tab strip took a click while the save read";
    EXPECT_EQ(FileText(), clean);
    EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  }
}

// While a save reads the device (slowly), the profile page's Save or Change is pressed again: the
// save writes the device's values whole, the device gets no write while it is read, and the
// second one writes nothing and says why.
TEST_F(TextProfileTest, ASaveOrChangeAskedWhileASaveReadsWritesNothing) {
  m_folder.Write("Document/A_Param_7.xml", WithAssignmentPage());
  first.numbered->SetValue(50, 69, "816694E102C1B811012C0100");
  ConnectTo(first);
  ASSERT_EQ(Save(), 1);
  const std::string clean = FileText();
  ASSERT_NE(clean.find("RMAP,PRG;;30;01#"), std::string::npos) << clean;
  const CString other = platform::GetCurrentFolder() + L"/other.profile";
  ASSERT_TRUE(platform::WriteWholeFile(other, clean.c_str()));
  first.numbered->SetAnswerDelayMs(300);
  const CString second_save = platform::GetCurrentFolder() + L"/second.profile";
  struct Case {
    const char* what;
    UINT message;
    CString file;
    const wchar_t* said;
  };
  const Case cases[] = {
      {"Save", WM_SAVE_TEXT_PROFILE, second_save, L"no other profile was saved"},
      {"Change", WM_CHANGE_TEXT_PROFILE, other, L"nothing was sent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(platform::DeleteFile(path));
    if (platform::FileExists(second_save)) {
      ASSERT_TRUE(platform::DeleteFile(second_save));
    }
    first.numbered->ClearRequests();
    dlg->m_listLog.ResetContent();
    auto watch = std::make_shared<WaitWatch>();
    watch->when = [d = dlg] { return d->m_nReqCode == 50; };
    watch->act = [&] { dlg->SendMessage(c.message, 0, reinterpret_cast<LPARAM>(c.file.GetString())); };
    ActWhen(watch);
    EXPECT_EQ(Save(), 1);
    watch->waiting = false;
    EXPECT_TRUE(watch->reached);
    EXPECT_EQ(FileText(), clean);
    for (const std::string& l : first.numbered->Requests()) EXPECT_EQ(l.rfind("AT^PRG", 0), std::string::npos) << l;
    EXPECT_FALSE(platform::FileExists(second_save));
    EXPECT_TRUE(LogHas(c.said));
  }
}

// While a change waits for the device's answer to a line (one the device left unanswered), the
// profile page's Save is pressed: the save reads nothing and writes nothing, and its end is not
// taken for the line's answer: the change fails.
TEST_F(TextProfileTest, ASaveAskedWhileAChangeWaitsWritesNothingAndAnswersNoLine) {
  ConnectTo(first);
  ASSERT_EQ(Save(), 1);
  ConnectTo(second);
  const CString other = platform::GetCurrentFolder() + L"/other.profile";
  second.numbered->LoseNext(1);
  dlg->m_listLog.ResetContent();
  auto watch = std::make_shared<WaitWatch>();
  watch->when = [d = dlg] { return d->m_session.TextProfileApplying(); };
  LRESULT saved = -1;
  watch->act = [&] { saved = dlg->SendMessage(WM_SAVE_TEXT_PROFILE, 0, reinterpret_cast<LPARAM>(other.GetString())); };
  ActWhen(watch);
  Change();
  watch->waiting = false;
  EXPECT_TRUE(watch->reached);
  EXPECT_EQ(saved, 0);
  EXPECT_FALSE(platform::FileExists(other));
  EXPECT_TRUE(LogHas(L"a profile is being changed"));
  EXPECT_TRUE(LogHas(L"Fail To Change Profile"));
  EXPECT_FALSE(LogHas(L"Success To Change Profile"));
}

}  // namespace
