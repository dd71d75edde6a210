// XML profiles of the $-command set against two simulated devices: the first device is given new
// values with SEND (one holding '<', '"' and '&'), the profile is saved (its bytes are checked), the
// second device is connected and the profile changed into it, after which both hold the same
// values. A profile that is invalid or made for another buyer sends nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../platform/wait_util.h"
#include "devsim/devsim.h"
#include "devsim/faultswitch.h"
#include "devsim/geofencedevice.h"
#include "devsim/recordstore.h"
#include "devsim/setcommanddevice.h"
#include "devsim/trackerdevice.h"
#include "gui/dlg/geofencedlg.h"
#include "session_end.h"
#include "value_pair_fixture.h"
#include "gui/dlg/profilexmltext.h"
#include "gui/dlg/settingdlg.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "platform/pumpwait.h"

namespace xml_profile_test {

constexpr DWORD kTimeoutMs = 10000;

// A generic page of three values, then the pages given; answers framed by the reply template res.
std::string DefinitionWith(const char* pages, const char* res = "SHDR") {
  return std::string("<brelvano S=\"$T\" D=\";\" R=\"Res\" cmd=\"SHDC\" res=\"") + res +
         "\" V=\"1\">"
         "<grp id=\"1\" title=\"General\" hdr=\"GEN\">"
         "<item fid=\"Mode\" type=\"combo\" num=\"2\" curr=\"Off\"><ele>Off</ele><ele>On</ele></item>"
         "<item fid=\"APN\" type=\"edit\" curr=\"web\" max=\"20\"/>"
         "<item fid=\"Interval\" type=\"edit_number\" curr=\"30\"/>"
         "</grp>" +
         pages + "</brelvano>";
}

constexpr const char kReportPage[] = "<grp id=\"1\" title=\"Report\" hdr=\"RPT\"></grp>";

// A page of driver identifiers and one of access points beside the generic page.
constexpr const char kListPages[] =
    "<grp id=\"21\" title=\"Drivers\" hdr=\"HAD\"><item fid=\"Driver\" type=\"edit\"/></grp>"
    "<grp id=\"26\" title=\"Access points\" hdr=\"APS\"><item fid=\"Preset\" type=\"edit\"/></grp>";

using valuepair::Device;

// A page of circular geofences (fields in the order of "DATGRIO").
constexpr const char kGeofencePage[] =
    "<grp id=\"6\" title=\"Geofence\" hdr=\"CGF\" max=\"10\" unit=\"0\" ord=\"DATGRIO\">"
    "<item fid=\"Latitude\" type=\"edit\" curr=\"\"/></grp>";

class XmlProfileTest : public valuepair::ValuePairFixture {
 protected:
  XmlProfileTest() { m_set = valuepair::CommandSet::Dollar; }
  void SetUp() override {
    ValuePairFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(Reopen(9));
    WriteDefinition(DefinitionWith(kReportPage));
    path = platform::GetCurrentFolder() + L"/saved.xml";
  }
  void WriteDefinition(const std::string& text) { WriteDollarDefinition(text); }
  static std::vector<std::string> ProfileLines(const Device& d) {
    std::vector<std::string> out;
    for (const std::string& c : d.config->Commands())
      if (c.find("PRF") == std::string::npos) out.push_back(c);
    return out;
  }
  // Saves with the program's time on a clock that moves as fast as the save waits (the read
  // limits pass at once), until the log shows endText (false when it does not within 20 s of real
  // time); waited is the program's time the save took.
  bool SaveOnManualClock(const CString& endText, uint64_t& waited) {
    return SaveOnManualClock([&] { return LogHas(endText); }, waited);
  }
  bool SaveOnManualClock(const std::function<bool()>& ended, uint64_t& waited) {
    const uint64_t start = m_clock->NowMs();
    dlg->PostMessage(WM_SAVE_XML_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
    const bool done = testutil::WaitUntil([&] {
      platform::PumpPendingEvents();
      return ended();
    }, 20000);
    waited = m_clock->NowMs() - start;
    return done;
  }
  // The first device holds geofence id of its own (latitude 10.5, longitude 20.5, radius 300, in).
  void PutFirstDeviceGeofence(int id) {
    // The device's handler stays installed for the run: it is made once.
    if (first.geofences == nullptr) first.geofences = std::make_unique<devsim::GeofenceDevice>(first.sim);
    devsim::SimGeofence own;
    own.id = id;
    own.used = 1;
    own.in = 1;
    own.latitude = "10.5";
    own.longitude = "20.5";
    own.radius = "300";
    first.geofences->Put(own);
  }
  // A file session: the definition with the geofence page opened from a file, with the device on
  // the port holding geofences of its own (ids 1 to deviceHeld, latitude 10.5).
  void OpenGeofenceFileSession(int deviceHeld) {
    const CString definition = platform::GetCurrentFolder() + L"/Unit_Param.xml";
    ASSERT_TRUE(platform::WriteWholeFile(definition, DefinitionWith(kGeofencePage).c_str()));
    for (int id = 1; id <= deviceHeld; ++id) PutFirstDeviceGeofence(id);
    dlg->m_strComPort = CString::FromUtf8(first.sim.PortName());
    platform::ModalService::Instance().ExpectFileDialog(definition);
    ClickButton(dlg, IDC_BTN_OPEN);
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_bPortOpen && Shown(2) != nullptr && Shown(2)->pValueWnd != nullptr; }, kTimeoutMs));
    ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_session.DefinitionAwaited() && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
    ASSERT_TRUE(g_bFileMode);
    ASSERT_NE(dlg->m_pGeofenceDlg, nullptr);
  }
  // Gives the file session's page geofence 4 by a profile change through the device.
  void ChangeGeofenceIntoThePage() {
    const CString profile = L"<profile buyer=\"" + dlg->m_deviceInfo.strBuyer + L"\"><grp hdr=\"CGF\" num=\"1\">"
                            L"<ele>4;1;37.5;127.25;100;1;0</ele></grp></profile>";
    ASSERT_TRUE(platform::WriteWholeFile(path, profile.ToUtf8()));
    Change();
    ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_bProfileWriting; }, kTimeoutMs));
    ASSERT_EQ(dlg->m_pGeofenceDlg->m_pRecords[3].nId, 4) << "the page shows the geofence the device took";
  }
  // The profile's geofence group holding the page's geofence 4.
  static constexpr const wchar_t kPageGeofenceGroup[] =
      L"\t\t<grp hdr=\"CGF\" num=\"1\">\r\n\t\t\t<ele>4;1;37.5;127.25;100;1;0</ele>\r\n\t\t</grp>\r\n";
  void Change() { dlg->SendMessage(WM_CHANGE_XML_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString())); }
  // Change with that text in the profile file: one box says message, no profile write is under way
  // and the second device is sent nothing.
  void ExpectChangeRefused(const std::string& text, const wchar_t* message) {
    ASSERT_TRUE(platform::WriteWholeFile(path, text));
    const size_t before = second.config->Commands().size();
    second.sim.ClearReceived();
    platform::ModalService::Instance().ClearRecords();
    platform::ModalService::Instance().ExpectMessageBox(IDOK);
    Change();
    const std::vector<platform::ModalRecord> records = platform::ModalService::Instance().Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, CString(message));
    EXPECT_FALSE(dlg->m_bProfileWriting);
    EXPECT_TRUE(dlg->m_profileLines.empty());
    EXPECT_EQ(second.config->Commands().size(), before) << "nothing is sent";
    EXPECT_TRUE(second.sim.ReceivedLines().empty()) << "the device receives nothing";
  }
};

TEST_F(XmlProfileTest, ValuesWithMarkupCharactersSurviveASaveAndAChangeIntoAnotherDevice) {
  ConnectTo(first);
  auto* mode = dynamic_cast<CComboBox*>(Shown(0)->pValueWnd);
  ASSERT_NE(mode, nullptr);
  mode->SetCurSel(1);
  dlg->m_pSettingDlg->SendMessage(WM_COMMAND, MAKEWPARAM(mode->GetDlgCtrlID(), CBN_SELCHANGE),
                                  reinterpret_cast<LPARAM>(mode->GetSafeHwnd()));
  Shown(1)->pValueWnd->SetWindowText(L"a<b\"c&d");
  ClickButton(dlg->m_pSettingDlg, IDC_SETTING_SEND);
  ASSERT_TRUE(platform::PumpUntil([&] { return Shown(1)->strValue == L"a<b\"c&d"; }, kTimeoutMs)) << "the device took the values";
  EXPECT_EQ(first.config->Body("GEN"), "1;a<b\"c&d;30");

  dlg->SendMessage(WM_SAVE_XML_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
  EXPECT_TRUE(LogHas(L"Profile Saved Successfully!"));
  const DEVICE_INFO& info = dlg->m_deviceInfo;
  const CString expected = L"<?xml version=\"1.0\"?>\r\n\t<profile model=\"" + info.strModel + L"\" buyer=\"" + info.strBuyer +
                           L"\" protocol=\"" + info.strProtocol + L"\" ver=\"" + info.strVersion +
                           L"\">\r\n"
                           L"\t\t<grp hdr=\"GEN\">\r\n\t\t\t<ele>1</ele>\r\n\t\t\t<ele>a&lt;b&quot;c&amp;d</ele>\r\n"
                           L"\t\t\t<ele>30</ele>\r\n\t\t</grp>\r\n\t\t<grp hdr=\"RPT\">\r\n\t\t</grp>\r\n\t</profile>\r\n";
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes, "\xFF\xFE" + ToUtf16LeBytes(expected));

  ConnectTo(second);
  Change();
  ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_bProfileWriting; }, kTimeoutMs));
  EXPECT_TRUE(LogHas(L"Success To Change Profile"));
  // The empty Report group is sent as its bare header, as the device has always received it.
  EXPECT_EQ(ProfileLines(second), (std::vector<std::string>{"$TGEN;1;a<b\"c&d;30", "$TRPT;"}));
  EXPECT_EQ(second.config->Body("GEN"), first.config->Body("GEN"));
  EXPECT_EQ(Shown(1)->strValue, CString(L"a<b\"c&d"));
  EXPECT_TRUE(dlg->m_btnConnect.IsWindowEnabled());
}

// A definition may name its current choice in another letter case than its option ("on" for
// "On"): the page shows that option, and the profile saves the field SEND sends for it, so that a
// change gives the second device the same choice and does not blank it.
TEST_F(XmlProfileTest, AChoiceNamedInAnotherLetterCaseIsSavedAsThePageShowsIt) {
  std::string definition = DefinitionWith(kReportPage);
  const std::string off = "curr=\"Off\"";
  ASSERT_NE(definition.find(off), std::string::npos);
  definition.replace(definition.find(off), off.size(), "curr=\"on\"");
  WriteDefinition(definition);
  ConnectTo(first);
  auto* mode = dynamic_cast<CComboBox*>(Shown(0)->pValueWnd);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->GetCurSel(), 1) << "the page shows \"On\"";
  dlg->SendMessage(WM_SAVE_XML_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
  ASSERT_TRUE(LogHas(L"Profile Saved Successfully!"));
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(path, bytes));
  EXPECT_NE(bytes.find(ToUtf16LeBytes(L"<grp hdr=\"GEN\">\r\n\t\t\t<ele>1</ele>")), std::string::npos)
      << "the field SEND sends for \"On\"";

  ConnectTo(second);
  Change();
  ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_bProfileWriting; }, kTimeoutMs));
  EXPECT_EQ(second.config->Body("GEN"), "1;web;30");
}

// One field list per write: a page whose first parameter has a command of its own (or carries a
// field the profile once left out) is sent, acknowledged, shown again, saved and changed into a
// second device; every value stays in its own parameter all the way.
TEST_F(XmlProfileTest, ASendItsAcknowledgementThePageAndTheProfileAgreeFieldByField) {
  struct Row {
    const char* name;
    const char* first;  // the page's first parameter, before APN and Host
    const char* body;   // what the device takes from SEND
  } rows[] = {
      {"a check box", "<item fid=\"Alarm\" type=\"check box\" curr=\"1\"/>", "internet;host2"},
      {"an alert id", "<item fid=\"Alert\" type=\"alert_id\" curr=\"01\"/>", "internet;host2"},
      {"an edit with a SET button", "<item fid=\"Report\" type=\"edit+button\" curr=\"5\"/>", "internet;host2"},
      {"a hexadecimal field", "<item fid=\"Mask\" type=\"edit_hex\" curr=\"1A\"/>", "1A;internet;host2"},
      {"a file field", "<item fid=\"Sound\" type=\"file_edit\" curr=\"\"/>", ";internet;host2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteDefinition(std::string("<brelvano S=\"$T\" D=\";\" R=\"Res\" cmd=\"SHDC\" res=\"SHDR\" V=\"1\">"
                                "<grp id=\"1\" title=\"General\" hdr=\"GEN\">") +
                    row.first +
                    "<item fid=\"APN\" type=\"edit\" curr=\"web\" max=\"20\"/>"
                    "<item fid=\"Host\" type=\"edit\" curr=\"host1\" max=\"20\"/>"
                    "</grp>" + kReportPage + "</brelvano>");
    ConnectTo(first);
    Shown(1)->pValueWnd->SetWindowText(L"internet");
    Shown(2)->pValueWnd->SetWindowText(L"host2");
    ClickButton(dlg->m_pSettingDlg, IDC_SETTING_SEND);
    ASSERT_TRUE(platform::PumpUntil([&] { return first.config->Body("GEN") == row.body; }, kTimeoutMs))
        << first.config->Body("GEN");
    // The acknowledgement puts each value sent into its own parameter.
    ASSERT_TRUE(platform::PumpUntil([&] { return Shown(2)->strValue == L"host2"; }, kTimeoutMs));
    EXPECT_EQ(Shown(1)->strValue, CString(L"internet"));

    // The page shows the model again (another tab and back) and a second SEND sends the same.
    dlg->m_tabPages.SetCurSel(1);
    dlg->OnTabSelChange(nullptr, nullptr);
    dlg->m_tabPages.SetCurSel(0);
    dlg->OnTabSelChange(nullptr, nullptr);
    ASSERT_TRUE(platform::PumpUntil([&] { return Shown(2) != nullptr && Shown(2)->pValueWnd != nullptr; }, kTimeoutMs));
    EXPECT_EQ(Shown(1)->pValueWnd->GetWindowText(), CString(L"internet"));
    EXPECT_EQ(Shown(2)->pValueWnd->GetWindowText(), CString(L"host2"));
    const size_t before = first.config->Commands().size();
    ClickButton(dlg->m_pSettingDlg, IDC_SETTING_SEND);
    ASSERT_TRUE(platform::PumpUntil([&] { return first.config->Commands().size() > before; }, kTimeoutMs));
    EXPECT_EQ(first.config->Commands().back(), "$TGEN;" + std::string(row.body));

    // The profile holds one element per field, and changed into another device it writes the same.
    dlg->SendMessage(WM_SAVE_XML_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
    ConnectTo(second);
    Change();
    ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_bProfileWriting; }, kTimeoutMs));
    EXPECT_EQ(second.config->Body("GEN"), row.body);
    EXPECT_EQ(Shown(1)->strValue, CString(L"internet"));
    EXPECT_EQ(Shown(2)->strValue, CString(L"host2"));
    ClickButton(dlg, IDC_BTN_DISCONNECT);
  }
}

// The value in the model of parameter i of tab t.
CString ModelValue(CBrelvanoDlg* dlg, int t, int i) {
  CPtrList& list = dlg->m_pParamLists[t];
  return static_cast<PARAM_INFO*>(list.GetAt(list.FindIndex(i)))->strValue;
}

bool Received(const Device& d, const std::string& text) {
  for (const std::string& l : d.sim.ReceivedLines())
    if (l.find(text) != std::string::npos) return true;
  return false;
}

// The device acknowledges a page's SEND only after the user chose another page: the values sent go
// into the parameters of the page they were sent from, and the page shown keeps its own.
TEST_F(XmlProfileTest, AnAcknowledgementAfterATabChangeGoesToThePageThatWasSent) {
  WriteDefinition(
      "<brelvano S=\"$T\" D=\";\" R=\"Res\" cmd=\"SHDC\" res=\"SHDR\" V=\"1\">"
      "<grp id=\"1\" title=\"General\" hdr=\"GEN\">"
      "<item fid=\"Alarm\" type=\"check box\" curr=\"1\"/>"
      "<item fid=\"APN\" type=\"edit\" curr=\"web\" max=\"20\"/>"
      "<item fid=\"Host\" type=\"edit\" curr=\"host1\" max=\"20\"/></grp>"
      "<grp id=\"1\" title=\"Server\" hdr=\"SRV\">"
      "<item fid=\"Address\" type=\"edit\" curr=\"addr1\" max=\"20\"/>"
      "<item fid=\"Port\" type=\"edit\" curr=\"5000\" max=\"20\"/></grp>"
      "</brelvano>");
  ConnectTo(first);
  Shown(1)->pValueWnd->SetWindowText(L"internet");
  Shown(2)->pValueWnd->SetWindowText(L"host2");
  // The device is slow to answer: the user chooses the Server page meanwhile.
  first.sim.SetSilent(true);
  ClickButton(dlg->m_pSettingDlg, IDC_SETTING_SEND);
  ASSERT_TRUE(platform::PumpUntil([&] { return Received(first, "$TGEN;internet;host2"); }, kTimeoutMs));
  dlg->m_tabPages.SetCurSel(1);
  dlg->OnTabSelChange(nullptr, nullptr);
  ASSERT_TRUE(platform::PumpUntil(
      [&] { return dlg->m_session.CommandTab() == 1 && Shown(1) != nullptr && Shown(1)->strName == L"Port"; }, kTimeoutMs));
  first.sim.SetSilent(false);
  ASSERT_TRUE(first.sim.Send("$TGEN;Res;OK\r\n"));
  ASSERT_TRUE(platform::PumpUntil([&] { return LogHas(L"$TGEN;Res;OK"); }, kTimeoutMs));
  EXPECT_EQ(ModelValue(dlg, 0, 1), CString(L"internet"));
  EXPECT_EQ(ModelValue(dlg, 0, 2), CString(L"host2"));
  EXPECT_EQ(ModelValue(dlg, 1, 0), CString(L"addr1")) << "the page shown keeps its values";
  EXPECT_EQ(ModelValue(dlg, 1, 1), CString(L"5000"));
}

// A profile changed while another page is shown: each group's acknowledged values land in the page
// of its own header, never in the page shown.
TEST_F(XmlProfileTest, AProfileChangedFromAnotherPageAppliesEachGroupToItsOwnPage) {
  WriteDefinition(
      "<brelvano S=\"$T\" D=\";\" R=\"Res\" cmd=\"SHDC\" res=\"SHDR\" V=\"1\">"
      "<grp id=\"1\" title=\"General\" hdr=\"GEN\">"
      "<item fid=\"APN\" type=\"edit\" curr=\"web\" max=\"20\"/>"
      "<item fid=\"Host\" type=\"edit\" curr=\"host1\" max=\"20\"/>"
      "<item fid=\"User\" type=\"edit\" curr=\"user\" max=\"20\"/></grp>"
      "<grp id=\"1\" title=\"Server\" hdr=\"SRV\">"
      "<item fid=\"Address\" type=\"edit\" curr=\"addr1\" max=\"20\"/>"
      "<item fid=\"Port\" type=\"edit\" curr=\"5000\" max=\"20\"/></grp>"
      "</brelvano>");
  ConnectTo(second);
  const std::string buyer = dlg->m_deviceInfo.strBuyer.ToUtf8();
  const struct {
    const char* name;
    int shown;
    const char* general[2];
    const char* server[2];
  } cases[] = {{"General shown", 0, {"apn2", "host2"}, {"addr2", "6002"}},
               {"Server shown", 1, {"apn3", "host3"}, {"addr3", "6003"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(platform::WriteWholeFile(
        path, "<profile buyer=\"" + buyer + "\"><grp hdr=\"GEN\"><ele>" + c.general[0] + "</ele><ele>" + c.general[1] +
                  "</ele><ele>user</ele></grp><grp hdr=\"SRV\"><ele>" + c.server[0] + "</ele><ele>" + c.server[1] + "</ele></grp></profile>"));
    dlg->m_tabPages.SetCurSel(c.shown);
    dlg->OnTabSelChange(nullptr, nullptr);
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_session.CommandTab() == c.shown && Shown(1) != nullptr; }, kTimeoutMs));
    dlg->m_listLog.ResetContent();
    Change();
    ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_bProfileWriting; }, kTimeoutMs));
    EXPECT_TRUE(LogHas(L"Success To Change Profile"));
    EXPECT_EQ(second.config->Body("GEN"), std::string(c.general[0]) + ";" + c.general[1] + ";user");
    EXPECT_EQ(second.config->Body("SRV"), std::string(c.server[0]) + ";" + c.server[1]);
    EXPECT_EQ(ModelValue(dlg, 0, 0), CString::FromUtf8(c.general[0]));
    EXPECT_EQ(ModelValue(dlg, 0, 1), CString::FromUtf8(c.general[1]));
    EXPECT_EQ(ModelValue(dlg, 1, 0), CString::FromUtf8(c.server[0]));
    EXPECT_EQ(ModelValue(dlg, 1, 1), CString::FromUtf8(c.server[1]));
  }
}

TEST_F(XmlProfileTest, AnInvalidOrForeignProfileShowsWhyAndSendsNothing) {
  ConnectTo(second);
  // A whole profile of this device, and broken copies of it: none may send a line.
  const std::string whole = "<profile buyer=\"ab\" protocol=\"GEN\" ver=\"32\"><grp hdr=\"GEN\"><ele>1</ele>"
                            "<ele>web</ele><ele>30</ele><ele>5</ele></grp></profile>";
  const std::string cut = whole.substr(0, whole.find("<ele>5"));
  struct Case {
    const char* name;
    std::string text;
    const wchar_t* message;
  } cases[] = {
      {"cut after its third element", cut, L"Invalid Profile!"},
      {"cut inside a tag", whole.substr(0, whole.find("</grp>") + 3), L"Invalid Profile!"},
      {"empty", "", L"Invalid Profile!"},
      {"garbage", "\x89PNG\r\n\x1a\n binary", L"Invalid Profile!"},
      {"UTF-16 without its mark", ToUtf16LeBytes(CString::FromUtf8(whole)), L"Invalid Profile!"},
      {"NUL bytes inside", cut + std::string(4, '\0') + whole.substr(cut.size()), L"Invalid Profile!"},
      {"an element out of place after a good group",
       "<profile buyer=\"ab\" protocol=\"GEN\" ver=\"32\"><grp hdr=\"GEN\"><ele>1</ele></grp><grp hdr=\"RPT\"><bad/></grp></profile>",
       L"Invalid Profile!"},
      {"another buyer", "<profile buyer=\"XY\"><grp hdr=\"GEN\"><ele>1</ele></grp></profile>", L"Wrong Profile"},
      {"no buyer", "<profile><grp hdr=\"GEN\"><ele>1</ele></grp></profile>", L"Invalid Profile!"},
      {"another root", "<config buyer=\"AB\"><grp hdr=\"GEN\"><ele>1</ele></grp></config>", L"Invalid Profile!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(ExpectChangeRefused(c.text, c.message));
  }
}

// A value the device's character set cannot carry would reach it as '?': the profile is refused
// before its first line, naming the parameter (and showing no letter of a password).
TEST_F(XmlProfileTest, AValueTheDeviceCannotCarryRefusesTheProfileNamingItsParameter) {
  WriteDefinition(DefinitionWith((std::string("<grp id=\"1\" title=\"Report\" hdr=\"RPT\"><item fid=\"Key\" type=\"passwd\"/></grp>") +
                                  kListPages).c_str()));
  ConnectTo(second);
  struct Case {
    const char* name;
    const char* groups;  // after a group the device could take
    const wchar_t* message;
  } cases[] = {
      {"an accented letter", "<grp hdr=\"GEN\"><ele>1</ele><ele>S\xC3\xA3o Paulo</ele><ele>30</ele></grp>",
       L"The value of \"APN\" holds \"\u00E3\", which the device's character set cannot carry: nothing was sent."},
      {"a password", "<grp hdr=\"RPT\"><ele>s\xC3\xA3o</ele></grp>",
       L"The value of \"Key\" holds a character that the device's character set cannot carry: nothing was sent."},
      {"a driver entry", "<grp hdr=\"HAD\"><ele>RemoveAllDriverID</ele><ele>Jos\xC3\xA9 Lima</ele></grp>",
       L"The value of \"Driver\" holds a character that the device's character set cannot carry: nothing was sent."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = std::string("<profile buyer=\"ab\" protocol=\"GEN\" ver=\"32\">"
                                         "<grp hdr=\"GEN\"><ele>1</ele><ele>web</ele><ele>30</ele></grp>") +
                             c.groups + "</profile>";
    ASSERT_NO_FATAL_FAILURE(ExpectChangeRefused(text, c.message));
    EXPECT_TRUE(dlg->m_tabPages.IsWindowEnabled());
  }
}

// An access-point entry holds a value per parameter of its page (the entry number, the SSID, the key):
// one the device cannot carry is refused naming the parameter it belongs to, never the entry's number.
TEST_F(XmlProfileTest, AnAccessPointValueTheDeviceCannotCarryIsRefusedNamingItsOwnParameter) {
  WriteDefinition(DefinitionWith(
      "<grp id=\"26\" title=\"Access Points\" hdr=\"APS\">"
      "<item fid=\"No\" type=\"combo\" num=\"2\" base=\"1\" curr=\"1\"><ele>1</ele><ele>2</ele></item>"
      "<item fid=\"SSID\" type=\"edit\" max=\"32\" curr=\"\"/>"
      "<item fid=\"Key\" type=\"passwd\" max=\"32\" curr=\"\"/></grp>"));
  ConnectTo(second);
  struct Case {
    const char* entry;
    const wchar_t* message;
  } cases[] = {
      {"1;S\xC3\xA3o Paulo;secret",
       L"The value of \"SSID\" holds a character that the device's character set cannot carry: nothing was sent."},
      {"2;home;s\xC3\xA9" "cret",
       L"The value of \"Key\" holds a character that the device's character set cannot carry: nothing was sent."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    ASSERT_TRUE(platform::WriteWholeFile(path, std::string("<profile buyer=\"ab\" protocol=\"GEN\" ver=\"32\">"
                                                           "<grp hdr=\"APS\"><ele>") +
                                                   c.entry + "</ele></grp></profile>"));
    second.sim.ClearReceived();
    platform::ModalService::Instance().ClearRecords();
    platform::ModalService::Instance().ExpectMessageBox(IDOK);
    Change();
    const std::vector<platform::ModalRecord> records = platform::ModalService::Instance().Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, CString(c.message));
    EXPECT_TRUE(second.sim.ReceivedLines().empty()) << "the device receives nothing";
    EXPECT_TRUE(dlg->m_tabPages.IsWindowEnabled());
  }
}

// The session ends while the refusal of such a profile is shown: nothing is sent, and a device that
// starts again is read anew.
TEST_F(XmlProfileTest, TheSessionEndsInsideTheRefusalOfAProfileTheDeviceCannotCarry) {
  using testsupport::SessionEnd;
  ASSERT_TRUE(platform::WriteWholeFile(path, std::string("<profile buyer=\"ab\" protocol=\"GEN\" ver=\"32\">"
                                                         "<grp hdr=\"GEN\"><ele>1</ele><ele>S\xC3\xA3o</ele><ele>30</ele>"
                                                         "</grp></profile>")));
  for (SessionEnd how : {SessionEnd::Disconnect, SessionEnd::Unplug, SessionEnd::SystemStart, SessionEnd::CloseWindow}) {
    SCOPED_TRACE(testsupport::SessionEndName(how));
    if (!first.sim.IsRunning()) {
      ASSERT_TRUE(first.sim.Start()) << first.sim.LastError();
    }
    ASSERT_TRUE(testsupport::WaitForPortListed(dlg, first.sim)) << "the port is listed";
    ConnectTo(first);
    const HWND pageWnd = dlg->m_pSettingDlg->GetSafeHwnd();
    const size_t before = first.config->Commands().size();
    bool shown = false;
    platform::ModalService::Instance().ExpectMessageBox(IDOK, [&] {
      shown = true;
      testsupport::EndSessionUnderPage(how, dlg, first.sim, pageWnd);
    });
    Change();
    EXPECT_TRUE(shown);
    EXPECT_EQ(CWnd::FromHandle(pageWnd), nullptr) << "the session ended inside the box";
    EXPECT_FALSE(dlg->m_bProfileWriting);
    EXPECT_TRUE(dlg->m_profileLines.empty());
    EXPECT_EQ(first.config->Commands().size(), before) << "nothing is sent";
    if (how == SessionEnd::SystemStart) {
      ASSERT_TRUE(platform::PumpUntil([&] { return Shown(2) != nullptr && Shown(2)->pValueWnd != nullptr; }, kTimeoutMs))
          << "the device starts again with a new page";
    }
  }
}

TEST_F(XmlProfileTest, LoadKeepsAProfileOnlyWhenItNamesTheConnectedDevice) {
  ConnectTo(second);
  const DEVICE_INFO& info = dlg->m_deviceInfo;
  CString lowerBuyer = info.strBuyer;
  lowerBuyer.MakeLower();
  struct Case {
    const char* name;
    CString root;
    bool kept;
  } cases[] = {
      {"buyer and protocol in another letter case",
       L"<profile buyer=\"" + lowerBuyer + L"\" protocol=\"" + info.strProtocol + L"\" ver=\"" + info.strVersion + L"\"/>", true},
      {"another version", L"<profile buyer=\"" + info.strBuyer + L"\" protocol=\"" + info.strProtocol + L"\" ver=\"" + info.strVersion + L"x\"/>", false},
      {"no protocol", L"<profile buyer=\"" + info.strBuyer + L"\" ver=\"" + info.strVersion + L"\"/>", false},
      {"cut", L"<profile buyer=\"" + info.strBuyer + L"\" protocol=\"" + info.strProtocol + L"\" ver=\"" + info.strVersion +
       L"\"><grp hdr=\"GEN\"><ele>1</ele>", false},
  };
  platform::ModalService& modal = platform::ModalService::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(platform::WriteWholeFile(path, c.root.ToUtf8()));
    modal.ExpectFileDialog(path);
    if (!c.kept) modal.ExpectMessageBox(IDOK);
    modal.ClearRecords();
    ClickButton(dlg->m_pSettingDlg, IDC_SETTING_LOAD_PROFILE);
    EXPECT_EQ(dlg->m_pSettingDlg->m_strProfilePath, c.kept ? path : CString());
    if (!c.kept) {
      ASSERT_FALSE(modal.Records().empty());
      EXPECT_EQ(modal.Records().back().text, CString(L"Invalid Profile!"));
    }
  }
}

TEST_F(XmlProfileTest, AccessPointsAndDriverIdentifiersAreSavedAndWrittenBack) {
  // Older firmware lists the identifiers in entries of up to 20 and removes them with "HRD"; the
  // new firmware lists one a line (in capitals) and removes them with "$PVRRDID".
  struct Case {
    const char* name;
    bool newFirmware;
    std::vector<std::string> ids;
    std::vector<std::string> idElements;
  } cases[] = {
      {"older firmware", false, {"ab12", "cd34", "ef56"}, {"ab12;cd34;ef56"}},
      {"new firmware", true, {"AB12", "CD34"}, {"AB12", "CD34"}},
  };
  const std::vector<std::string> accessPoints{"home;WPA2;secret", "office;OPEN;"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteDefinition(DefinitionWith(kListPages));
    first.lists->SetAccessPoints(accessPoints);
    first.lists->SetDriverIds(c.ids);
    // The second device holds something of its own that the profile replaces.
    second.lists->SetAccessPoints({});
    second.lists->SetDriverIds({"ZZ99"});

    ConnectTo(first);
    dlg->m_bNewFirmware = c.newFirmware;
    dlg->m_listLog.ResetContent();
    dlg->SendMessage(WM_SAVE_XML_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
    EXPECT_TRUE(LogHas(L"Profile Saved Successfully!"));
    const DEVICE_INFO& info = dlg->m_deviceInfo;
    CString expected = L"<?xml version=\"1.0\"?>\r\n\t<profile model=\"" + info.strModel + L"\" buyer=\"" + info.strBuyer +
                       L"\" protocol=\"" + info.strProtocol + L"\" ver=\"" + info.strVersion +
                       L"\">\r\n"
                       L"\t\t<grp hdr=\"GEN\">\r\n\t\t\t<ele>0</ele>\r\n\t\t\t<ele>web</ele>\r\n\t\t\t<ele>30</ele>\r\n\t\t</grp>\r\n"
                       L"\t\t<grp hdr=\"HAD\">\r\n\t\t\t<ele>RemoveAllDriverID</ele>\r\n";
    for (const std::string& e : c.idElements) expected += L"\t\t\t<ele>" + CString::FromUtf8(e) + L"</ele>\r\n";
    expected += L"\t\t</grp>\r\n\t\t<grp hdr=\"APS\" num=\"2\">\r\n"
                L"\t\t\t<ele>1;home;WPA2;secret</ele>\r\n\t\t\t<ele>2;office;OPEN;</ele>\r\n\t\t</grp>\r\n\t</profile>\r\n";
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, "\xFF\xFE" + ToUtf16LeBytes(expected));

    ConnectTo(second);
    dlg->m_bNewFirmware = c.newFirmware;
    dlg->m_listLog.ResetContent();
    platform::ModalService::Instance().ClearRecords();
    Change();
    ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_bProfileWriting; }, kTimeoutMs));
    EXPECT_TRUE(LogHas(L"Success To Change Profile"));
    EXPECT_EQ(second.lists->DriverIds(), c.ids);
    EXPECT_EQ(second.lists->AccessPoints(), accessPoints);
    EXPECT_TRUE(platform::ModalService::Instance().Records().empty()) << "no message box";
  }
}

TEST_F(XmlProfileTest, AListReadTheDeviceLeavesUnansweredEndsTheSaveAfterItsLimit) {
  struct Case {
    const char* name;
    const char* page;
    const char* request;  // what the silent device is sent
    const wchar_t* log;
  } cases[] = {
      {"polygon zones",
       "<grp id=\"19\" title=\"Polygon\" hdr=\"PLG\" min=\"1\" max=\"6\" ptmax=\"60\">"
       "<subgrp id=\"1\" hdr=\"PLA\" title=\"Zones\"><sheet id=\"3\" column=\"2\"><column>No</column>"
       "<column>Name</column></sheet></subgrp></grp>",
       "PLC;GetPolygonGroupInfo;1", L"the polygon zone read within 10 s"},
      {"geofences",
       "<grp id=\"6\" title=\"Geofence\" hdr=\"CGF\" max=\"10\" unit=\"0\" ord=\"DATGRIO\">"
       "<item fid=\"Latitude\" type=\"edit\" curr=\"\"/></grp>",
       "$PVRRGEO", L"the geofence read within 10 s"},
      {"driver identifiers", "<grp id=\"21\" title=\"Drivers\" hdr=\"HAD\"><item fid=\"Driver\" type=\"edit\"/></grp>",
       "HGD;;02;ALL", L"the driver identifier read within 10 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteDefinition(DefinitionWith(c.page));
    ConnectTo(first);
    platform::DeleteFile(path);
    dlg->m_listLog.ResetContent();
    first.sim.ClearReceived();
    first.sim.SetSilent(true);
    uint64_t waited = 0;
    const bool ended = SaveOnManualClock(L"no profile was saved", waited);
    first.sim.SetSilent(false);
    ASSERT_TRUE(ended) << "the save ended";
    EXPECT_TRUE(LogHas(c.log));
    EXPECT_GE(waited, 10000u);
    EXPECT_LT(waited, 11000u);
    EXPECT_TRUE(testutil::WaitUntil([&] {
      for (const std::string& line : first.sim.ReceivedLines())
        if (line.find(c.request) != std::string::npos) return true;
      return false;
    }, 20000)) << "the device was asked";
    EXPECT_FALSE(platform::FileExists(path)) << "no file is written";
    EXPECT_FALSE(LogHas(L"Profile Saved Successfully!"));
    EXPECT_FALSE(dlg->m_session.ProfileReading());
    EXPECT_FALSE(dlg->m_session.SavingXmlProfile());
  }
}

// A zone's name is the device's data: a zone named with "err", "invalid" or "lock" in it is read
// and saved with its points like any other, not taken as the device's refusal of the read.
TEST_F(XmlProfileTest, AZoneNamedWithARefusalWordIsSavedWithItsPoints) {
  WriteDefinition(DefinitionWith("<grp id=\"19\" title=\"Polygon\" hdr=\"PLG\" min=\"1\" max=\"2\" ptmax=\"60\">"
                                 "<subgrp id=\"1\" hdr=\"PLA\" title=\"Zones\"><sheet id=\"3\" column=\"2\">"
                                 "<column>No</column><column>Name</column></sheet></subgrp></grp>"));
  std::string name;
  // Zone 1 holds three points and the name; zone 2 is empty.
  first.sim.AddFirstHandler([&name](const std::string& line, devsim::Responder& out) {
    const std::string bare = devsim::BareCommandLine(line);
    for (const std::string sub : {"GetPolygonGroupInfo;", "GetPolygonGroupPos;"}) {
      if (bare.rfind("$TPLC;" + sub, 0) != 0) continue;
      const std::string zone = bare.substr(6 + sub.size());
      if (sub.find("Info") != std::string::npos)
        out.SendLine("$TPLC;Res;" + sub + zone + (zone == "1" ? ";1;0;0;0;0;0;0;0;0;0;0;3;" + name : ";0;0;0;0;0;0;0;0;0;0;0;0;"));
      else
        out.SendLine("$TPLC;Res;" + sub + zone + ";2;3;126.1;37.1;126.2;37.2;126.3;37.1;;;;");
      return true;
    }
    return false;
  });
  for (const char* zoneName : {"Ferry", "Invalides", "Unlocked gate", "Error bay"}) {
    SCOPED_TRACE(zoneName);
    name = zoneName;
    ConnectTo(first);
    platform::DeleteFile(path);
    dlg->m_listLog.ResetContent();
    dlg->SendMessage(WM_SAVE_XML_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
    ASSERT_TRUE(LogHas(L"Profile Saved Successfully!"));
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(path, bytes));
    EXPECT_NE(bytes.find(ToUtf16LeBytes(CString::FromUtf8(name))), std::string::npos) << "the zone is saved";
    EXPECT_NE(bytes.find(ToUtf16LeBytes(L"126.2")), std::string::npos) << "with its points";
    for (int i = 0; i < dlg->m_listLog.GetCount(); ++i)
      EXPECT_NE(dlg->m_listLog.GetItemData(i), DWORD_PTR(RGB(255, 0, 0))) << dlg->m_listLog.GetText(i).ToUtf8();
  }
}

TEST_F(XmlProfileTest, AccessPointsOfAnEarlierReadAreNotSavedWhenTheDeviceLeavesTheReadUnanswered) {
  WriteDefinition(DefinitionWith("<grp id=\"26\" title=\"Access points\" hdr=\"APS\"><item fid=\"Preset\" type=\"edit\"/></grp>"));
  first.lists->SetAccessPoints({"home;WPA2;secret", "office;OPEN;"});
  ConnectTo(first);
  const DEVICE_INFO& info = dlg->m_deviceInfo;
  const CString head = L"<?xml version=\"1.0\"?>\r\n\t<profile model=\"" + info.strModel + L"\" buyer=\"" + info.strBuyer +
                       L"\" protocol=\"" + info.strProtocol + L"\" ver=\"" + info.strVersion +
                       L"\">\r\n"
                       L"\t\t<grp hdr=\"GEN\">\r\n\t\t\t<ele>0</ele>\r\n\t\t\t<ele>web</ele>\r\n\t\t\t<ele>30</ele>\r\n\t\t</grp>\r\n";
  dlg->SendMessage(WM_SAVE_XML_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes, "\xFF\xFE" + ToUtf16LeBytes(head + L"\t\t<grp hdr=\"APS\" num=\"2\">\r\n\t\t\t<ele>1;home;WPA2;secret</ele>\r\n"
                                                  L"\t\t\t<ele>2;office;OPEN;</ele>\r\n\t\t</grp>\r\n\t</profile>\r\n"));

  // Saved again while the device is silent: the list's own limit ends the read, and the total of
  // the earlier read does not bring back a group the device did not announce.
  first.sim.SetSilent(true);
  dlg->m_listLog.ResetContent();
  uint64_t waited = 0;
  const bool ended = SaveOnManualClock(L"Profile Saved Successfully!", waited);
  first.sim.SetSilent(false);
  ASSERT_TRUE(ended);
  EXPECT_GE(waited, 1500u);
  EXPECT_LT(waited, 10000u);
  ASSERT_TRUE(platform::ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes, "\xFF\xFE" + ToUtf16LeBytes(head + L"\t</profile>\r\n"));
}

TEST_F(XmlProfileTest, GeofencesOfAChangedProfileReachTheGeofenceTable) {
  WriteDefinition(DefinitionWith(kGeofencePage));
  ConnectTo(second);
  const DEVICE_INFO& info = dlg->m_deviceInfo;
  const CString profile = L"<profile buyer=\"" + info.strBuyer + L"\"><grp hdr=\"CGF\" num=\"2\">"
                          L"<ele>3;1;37.5;127.25;100;1;0</ele><ele>7;1;35.1;129.04;250;0;1</ele></grp>"
                          L"<grp hdr=\"GEN\"><ele>1</ele><ele>web</ele><ele>30</ele></grp></profile>";
  ASSERT_TRUE(platform::WriteWholeFile(path, profile.ToUtf8()));
  Change();
  ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_bProfileWriting; }, kTimeoutMs));
  EXPECT_TRUE(LogHas(L"Success To Change Profile"));
  struct Case {
    int id;
    const wchar_t* latitude;
    const wchar_t* longitude;
    const wchar_t* radius;
    int in;
    int out;
  } cases[] = {{3, L"37.5", L"127.25", L"100", 1, 0}, {7, L"35.1", L"129.04", L"250", 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const GEOFENCE_INFO& rec = dlg->m_geofenceTable[static_cast<size_t>(c.id - 1)];
    EXPECT_EQ(rec.nId, c.id);
    EXPECT_EQ(rec.bUsed, 1);
    EXPECT_EQ(rec.strLatitude, CString(c.latitude));
    EXPECT_EQ(rec.strLongitude, CString(c.longitude));
    EXPECT_EQ(rec.strRadius, CString(c.radius));
    EXPECT_EQ(rec.bIn, c.in);
    EXPECT_EQ(rec.bOut, c.out);
  }
  const std::vector<std::string> lines = ProfileLines(second);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "$TCGF;3;1;37.5;127.25;100;1;0");
  EXPECT_EQ(lines[1], "$TCGF;7;1;35.1;129.04;250;0;1");
}

TEST_F(XmlProfileTest, AGeofenceGroupSendsItsRecordsAndNothingWhenItHasNone) {
  WriteDefinition(DefinitionWith(kGeofencePage));
  ConnectTo(second);
  const CString buyer = dlg->m_deviceInfo.strBuyer;
  const CString page = L"<grp hdr=\"GEN\"><ele>1</ele><ele>web</ele><ele>30</ele></grp>";
  const CString twoGeofences = L"<grp hdr=\"CGF\" num=\"2\"><ele>3;1;37.5;127.25;100;1;0</ele><ele>7;1;35.1;129.04;250;0;1</ele></grp>";
  const struct {
    const char* name;
    CString groups;
    std::vector<std::string> lines;
  } cases[] = {
      {"no geofence, then a page", L"<grp hdr=\"CGF\" num=\"0\"></grp>" + page, {"$TGEN;1;web;30"}},
      {"a page, then no geofence", page + L"<grp hdr=\"CGF\" num=\"0\"></grp>", {"$TGEN;1;web;30"}},
      {"two geofences, then a page", twoGeofences + page,
       {"$TCGF;3;1;37.5;127.25;100;1;0", "$TCGF;7;1;35.1;129.04;250;0;1", "$TGEN;1;web;30"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = ProfileLines(second).size();
    ASSERT_TRUE(platform::WriteWholeFile(path, (L"<profile buyer=\"" + buyer + L"\">" + c.groups + L"</profile>").ToUtf8()));
    Change();
    ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_bProfileWriting; }, kTimeoutMs));
    EXPECT_TRUE(LogHas(L"Success To Change Profile"));
    const std::vector<std::string> all = ProfileLines(second);
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.lines);
    dlg->m_listLog.ResetContent();
  }
}

// An access-point group writes each of its entries whole, and no line without an entry: neither its
// header alone (a group of none, or after its entries) nor an entry without text.
TEST_F(XmlProfileTest, AnAccessPointGroupSendsItsEntriesAndNoLineWithoutAnEntry) {
  WriteDefinition(DefinitionWith(kListPages));
  ConnectTo(second);
  const CString buyer = dlg->m_deviceInfo.strBuyer;
  const CString page = L"<grp hdr=\"GEN\"><ele>1</ele><ele>web</ele><ele>30</ele></grp>";
  const CString home = L"<ele>1;home;WPA2;secret</ele>";
  const CString office = L"<ele>2;office;OPEN;</ele>";
  const std::vector<std::string> both{"home;WPA2;secret", "office;OPEN;"};
  const struct {
    const char* name;
    CString groups;
    std::vector<std::string> held;  // the device's access points afterwards
  } cases[] = {
      {"no access point, then a page", L"<grp hdr=\"APS\" num=\"0\"></grp>" + page, {"keep;OPEN;"}},
      {"a page, then two access points", page + L"<grp hdr=\"APS\" num=\"2\">" + home + office + L"</grp>", both},
      {"an entry without text", L"<grp hdr=\"APS\" num=\"3\">" + home + L"<ele></ele>" + office + L"</grp>" + page, both},
      {"an entry of blanks, last", page + L"<grp hdr=\"APS\" num=\"3\">" + home + office + L"<ele>  </ele></grp>", both},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    second.lists->SetAccessPoints({"keep;OPEN;"});
    const size_t before = ProfileLines(second).size();
    ASSERT_TRUE(platform::WriteWholeFile(path, (L"<profile buyer=\"" + buyer + L"\">" + c.groups + L"</profile>").ToUtf8()));
    dlg->m_listLog.ResetContent();
    Change();
    ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_bProfileWriting; }, kTimeoutMs));
    EXPECT_TRUE(LogHas(L"Success To Change Profile"));
    const std::vector<std::string> all = ProfileLines(second);
    const std::vector<std::string> sent(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    // The access-point entries go to the device's list; what else it took is the page alone.
    EXPECT_EQ(sent, (std::vector<std::string>{"$TGEN;1;web;30"}));
    EXPECT_EQ(second.lists->AccessPoints(), c.held);
  }
}

// A device that answers an access-point entry with the header word after "Res" ("$T;Res;APS;OK"),
// as its definition's reply template says: the page's SEND and a profile Change both take that
// answer and go on at once, every entry reaches the device.
TEST_F(XmlProfileTest, AnAccessPointAnsweredWithItsHeaderAfterResIsTakenBySendAndChange) {
  WriteDefinition(DefinitionWith(
      "<grp id=\"26\" title=\"Access Points\" hdr=\"APS\">"
      "<item fid=\"No\" type=\"combo\" num=\"2\" base=\"1\" curr=\"1\"><ele>1</ele><ele>2</ele></item>"
      "<item fid=\"SSID\" type=\"edit\" max=\"32\" curr=\"\"/></grp>",
      "SDRDH"));
  second.lists->SetAccessPoints({"homenet"});
  second.lists->SetHeaderAfterRes(true);
  ConnectTo(second);

  // SEND of the page.
  ASSERT_TRUE(OpenTabOfType(dlg, 26));
  ASSERT_TRUE(platform::PumpUntil(
      [&] { return Shown(1) != nullptr && Shown(1)->pValueWnd != nullptr && Shown(1)->pValueWnd->GetWindowText() == L"homenet"; },
      kTimeoutMs));
  Shown(1)->pValueWnd->SetWindowText(L"homenet5G");
  dlg->m_listLog.ResetContent();
  ClickButton(dlg->m_pSettingDlg, IDC_SETTING_SEND);
  ASSERT_TRUE(platform::PumpUntil([&] { return LogHas(L"$T;Res;APS;OK"); }, kTimeoutMs));
  EXPECT_EQ(second.lists->AccessPoints(), (std::vector<std::string>{"homenet5G"}));

  // A profile Change of two entries, then a page.
  const CString buyer = dlg->m_deviceInfo.strBuyer;
  ASSERT_TRUE(platform::WriteWholeFile(
      path, (L"<profile buyer=\"" + buyer + L"\"><grp hdr=\"APS\" num=\"2\"><ele>1;home</ele><ele>2;office</ele></grp>"
                                             L"<grp hdr=\"GEN\"><ele>1</ele><ele>web</ele><ele>30</ele></grp></profile>")
                .ToUtf8()));
  dlg->m_listLog.ResetContent();
  const uint64_t start = platform::GetClock().NowMs();
  Change();
  ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_bProfileWriting; }, kTimeoutMs));
  EXPECT_LT(platform::GetClock().NowMs() - start, 5000u) << "no line waited for its answer's deadline";
  EXPECT_TRUE(LogHas(L"Success To Change Profile"));
  EXPECT_EQ(second.lists->AccessPoints(), (std::vector<std::string>{"home", "office"}));
  const std::vector<std::string> lines = ProfileLines(second);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "$TGEN;1;web;30") << "the page after the entries went out";
}

// An access-point page whose entries hold a security choice beside the entry number and the SSID.
constexpr const char kSecurityAccessPointPage[] =
    "<grp id=\"26\" title=\"Access Points\" hdr=\"APS\">"
    "<item fid=\"No\" type=\"combo\" num=\"2\" base=\"1\" curr=\"1\"><ele>1</ele><ele>2</ele></item>"
    "<item fid=\"SSID\" type=\"edit\" max=\"32\" curr=\"\"/>"
    "<item fid=\"Security\" type=\"combo\" num=\"3\" curr=\"Open\"><ele>Open</ele><ele>WPA</ele><ele>WPA2</ele></item>"
    "</grp>";

// An access-point entry whose choice field matches none of the page's options (a number it has no
// option for, a word that is no number) goes back to the device as it came when the user leaves
// the choice alone; an entry the device has none of, with nothing chosen, is refused by the
// choice's name and nothing goes out.
TEST_F(XmlProfileTest, AnAccessPointChoiceNoOptionMatchesGoesBackAsItCame) {
  WriteDefinition(DefinitionWith(kSecurityAccessPointPage));
  const struct {
    const char* name;
    std::string held;  // the device's entry 1 (its only one)
    int entry;         // the entry sent
    std::vector<std::string> after;  // the device's entries after SEND
    const wchar_t* refusal;          // the message, or null
  } cases[] = {
      {"a number of no option", "homenet;7", 1, {"homenet5G;7"}, nullptr},
      {"a word", "homenet;TKIP", 1, {"homenet5G;TKIP"}, nullptr},
      {"an entry the device has none of", "homenet;2", 2, {"homenet;2"}, L"The value of \"Security\" has no choice of its list"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    first.lists->SetAccessPoints({c.held});
    ConnectTo(first);
    ASSERT_TRUE(OpenTabOfType(dlg, 26));
    ASSERT_TRUE(platform::PumpUntil(
        [&] { return Shown(1) != nullptr && Shown(1)->pValueWnd != nullptr && Shown(1)->pValueWnd->GetWindowText() == L"homenet"; },
        kTimeoutMs));
    auto* number = dynamic_cast<CComboBox*>(Shown(0)->pValueWnd);
    ASSERT_NE(number, nullptr);
    number->SetCurSel(c.entry - 1);
    dlg->m_pSettingDlg->SendMessage(WM_COMMAND, MAKEWPARAM(number->GetDlgCtrlID(), CBN_SELCHANGE),
                                    reinterpret_cast<LPARAM>(number->GetSafeHwnd()));
    Shown(1)->pValueWnd->SetWindowText(L"homenet5G");
    platform::ModalService& modal = platform::ModalService::Instance();
    modal.ClearRecords();
    if (c.refusal != nullptr) modal.ExpectMessageBox(IDOK);
    const size_t before = first.sim.ReceivedLines().size();
    ClickButton(dlg->m_pSettingDlg, IDC_SETTING_SEND);
    if (c.refusal == nullptr) {
      ASSERT_TRUE(platform::PumpUntil([&] { return first.lists->AccessPoints() == c.after; }, kTimeoutMs))
          << "the device holds " << ::testing::PrintToString(first.lists->AccessPoints());
      continue;
    }
    ASSERT_EQ(modal.Records().size(), 1u);
    EXPECT_GE(modal.Records()[0].text.Find(c.refusal), 0) << modal.Records()[0].text.ToUtf8();
    platform::PumpPendingEvents();
    EXPECT_EQ(first.sim.ReceivedLines().size(), before) << "nothing went out";
    EXPECT_EQ(first.lists->AccessPoints(), c.after);
  }
}

// The page shows access point 2, whose security matches no option; a profile save reads the list
// again, and the device now lists another entry 2. The choice left alone stands for no entry of the
// list read: SEND refuses it by name and sends nothing, never the other entry's security beside the
// SSID shown.
TEST_F(XmlProfileTest, AnAccessPointChoiceLeftAloneIsNoEntryOfAListReadAgain) {
  WriteDefinition(DefinitionWith(kSecurityAccessPointPage));
  first.lists->SetAccessPoints({"homenet;1", "office;7"});
  ConnectTo(first);
  ASSERT_TRUE(OpenTabOfType(dlg, 26));
  ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_nApTotal == 2 && Shown(1) != nullptr && Shown(1)->pValueWnd != nullptr; }, kTimeoutMs));
  Enter(Shown(0), 1, nullptr);
  ASSERT_EQ(Shown(1)->pValueWnd->GetWindowText(), CString(L"office"));
  first.lists->SetAccessPoints({"homenet;1", "guest;2"});
  dlg->SendMessage(WM_SAVE_XML_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
  ASSERT_TRUE(LogHas(L"Profile Saved Successfully!"));
  platform::ModalService& modal = platform::ModalService::Instance();
  modal.ClearRecords();
  modal.ExpectMessageBox(IDOK);
  const size_t before = first.sim.ReceivedLines().size();
  ClickButton(dlg->m_pSettingDlg, IDC_SETTING_SEND);
  ASSERT_EQ(modal.Records().size(), 1u);
  EXPECT_GE(modal.Records()[0].text.Find(L"The value of \"Security\" has no choice of its list"), 0) << modal.Records()[0].text.ToUtf8();
  platform::PumpPendingEvents();
  EXPECT_EQ(first.sim.ReceivedLines().size(), before) << "nothing went out";
  EXPECT_EQ(first.lists->AccessPoints(), (std::vector<std::string>{"homenet;1", "guest;2"}));
}

// A device line whose entry number is not a whole number ("1-2") stands for no entry of the list:
// the list read leaves it out and says so, and an acknowledgement that echoes such an entry does
// not take the place of the entry sent (entry 1 shows what the device took, never the other
// entry's values).
TEST_F(XmlProfileTest, AnAccessPointLineNumberedByNoWholeNumberIsNoEntry) {
  WriteDefinition(DefinitionWith(kSecurityAccessPointPage));
  first.lists->SetAccessPoints({"homenet;1", "office;2"});
  first.sim.SetAnswerEditor([](const std::string& line, const std::string& answer) {
    const std::string second = "$PVR;AP;Req;2;";
    const size_t at = answer.find(second);
    if (at != std::string::npos) return answer.substr(0, at) + "$PVR;AP;Req;1-2;" + answer.substr(at + second.size());
    if (line.find("$TAPS;1;") != std::string::npos && answer.rfind("$TAPS;Res;OK", 0) == 0)
      return std::string("$TAPS;Res;OK;2;1-2;office;2\r\n");
    return answer;
  });
  ConnectTo(first);
  ASSERT_TRUE(OpenTabOfType(dlg, 26));
  ASSERT_TRUE(platform::PumpUntil(
      [&] { return !dlg->m_bBusy && Shown(1) != nullptr && Shown(1)->pValueWnd != nullptr && dlg->m_nApTotal == 2; },
      kTimeoutMs));
  EXPECT_TRUE(LogHas(L"\"1-2\" is not a whole number")) << "the line left out is said";
  EXPECT_EQ(Shown(1)->pValueWnd->GetWindowText(), CString(L"homenet"));
  // Entry 2 is none the device listed by its number: nothing of the line "1-2" is shown for it.
  Enter(Shown(0), 1, nullptr);
  EXPECT_EQ(Shown(1)->pValueWnd->GetWindowText(), CString());

  Enter(Shown(0), 0, nullptr);
  Shown(1)->pValueWnd->SetWindowText(L"homenet5G");
  dlg->m_listLog.ResetContent();
  ClickButton(dlg->m_pSettingDlg, IDC_SETTING_SEND);
  ASSERT_TRUE(platform::PumpUntil([&] { return LogHas(L"$TAPS;Res;OK") && !dlg->m_bBusy; }, kTimeoutMs));
  EXPECT_EQ(first.lists->AccessPoints(), (std::vector<std::string>{"homenet5G;1", "office;2"}));
  EXPECT_TRUE(LogHas(L"\"1-2\" is not a whole number")) << "the echo left aside is said";
  Enter(Shown(0), 1, nullptr);
  Enter(Shown(0), 0, nullptr);
  EXPECT_EQ(Shown(1)->pValueWnd->GetWindowText(), CString(L"homenet5G")) << "entry 1 as the device took it";
}

// A definition opened from a file whose choice holds no value, with none chosen: no device holds
// that empty choice, and none takes it back. The save refuses it by the choice's name and writes
// nothing.
TEST_F(XmlProfileTest, AFileSessionSavesNoEmptyChoice) {
  std::string text = DefinitionWith(kReportPage);
  const std::string off = "curr=\"Off\"";
  text.replace(text.find(off), off.size(), "curr=\"\"");
  const CString definition = platform::GetCurrentFolder() + L"/Unit_Param.xml";
  ASSERT_TRUE(platform::WriteWholeFile(definition, text.c_str()));
  dlg->m_strComPort = CString::FromUtf8(first.sim.PortName());
  platform::ModalService& modal = platform::ModalService::Instance();
  modal.ExpectFileDialog(definition);
  ClickButton(dlg, IDC_BTN_OPEN);
  ASSERT_TRUE(platform::PumpUntil([&] { return Shown(0) != nullptr && Shown(0)->pValueWnd != nullptr; }, kTimeoutMs));
  ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_session.DefinitionAwaited() && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  ASSERT_TRUE(g_bFileMode);
  auto* mode = dynamic_cast<CComboBox*>(Shown(0)->pValueWnd);
  ASSERT_NE(mode, nullptr);
  ASSERT_EQ(mode->GetCurSel(), -1) << "no choice is shown";
  platform::DeleteFile(path);
  modal.ClearRecords();
  modal.ExpectMessageBox(IDOK);
  SaveXml();
  ASSERT_EQ(modal.Records().size(), 1u) << "the save is refused";
  EXPECT_EQ(modal.Records()[0].text, CString(L"The value of \"Mode\" has no choice of its list: no profile was saved."));
  EXPECT_FALSE(platform::FileExists(path)) << "no profile is written";
}

TEST_F(XmlProfileTest, AProfileSavedWithADefinitionFileHoldsTheGeofencesOfThePage) {
  // The definition is opened from a file with the device on the port: the device's geofence list is
  // not taken, the page holds the geofences the user gave it (here by a profile change).
  ASSERT_NO_FATAL_FAILURE(OpenGeofenceFileSession(1));
  ASSERT_NO_FATAL_FAILURE(ChangeGeofenceIntoThePage());

  dlg->m_listLog.ResetContent();
  dlg->SendMessage(WM_SAVE_XML_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
  ASSERT_TRUE(LogHas(L"Profile Saved Successfully!"));
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(path, bytes));
  EXPECT_NE(bytes.find(ToUtf16LeBytes(kPageGeofenceGroup)), std::string::npos) << "the page's geofence is saved";
  EXPECT_EQ(bytes.find(ToUtf16LeBytes(L"10.5")), std::string::npos) << "the device's own list is not taken";
}

// A file session's geofences are its own: neither its XML profile save nor its Geofence tab asks the
// device on the port for its list, whether the device answers or is silent; the save takes no
// device time, and the profile's group holds the page's geofences, counted as the page holds them.
TEST_F(XmlProfileTest, AFileSessionAsksTheDeviceOnThePortForNoGeofence) {
  const struct {
    const char* name;
    bool silent;
  } cases[] = {{"a device holding geofences of its own", false}, {"a silent device", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(OpenGeofenceFileSession(3));
    ASSERT_NO_FATAL_FAILURE(ChangeGeofenceIntoThePage());
    first.sim.ClearReceived();
    first.sim.SetSilent(c.silent);

    // The Geofence tab, as the user picks it: the page keeps the session's geofence.
    const int tab = TabOf(L"CGF");
    ASSERT_GE(tab, 0);
    dlg->m_tabPages.SetCurSel(tab);
    dlg->OnTabSelChange(nullptr, nullptr);
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_pGeofenceDlg->IsWindowVisible(); }, kTimeoutMs));
    EXPECT_EQ(dlg->m_pGeofenceDlg->m_pRecords[3].nId, 4);

    platform::DeleteFile(path);
    dlg->m_listLog.ResetContent();
    uint64_t waited = 0;
    const bool ended = SaveOnManualClock([&] { return LogHas(L"Profile Saved Successfully!") || LogHas(L"no profile was saved"); }, waited);
    first.sim.SetSilent(false);
    ASSERT_TRUE(ended) << "the save ended";
    EXPECT_TRUE(LogHas(L"Profile Saved Successfully!"));
    EXPECT_FALSE(LogHas(L"no profile was saved"));
    EXPECT_LT(waited, 1000u) << "the save waited for the device";
    for (const std::string& line : first.sim.ReceivedLines())
      EXPECT_EQ(line.find("PVRRGEO"), std::string::npos) << "the device was asked: " << line;
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(path, bytes));
    EXPECT_NE(bytes.find(ToUtf16LeBytes(kPageGeofenceGroup)), std::string::npos) << "the page's geofence is saved";
    EXPECT_EQ(bytes.find(ToUtf16LeBytes(L"10.5")), std::string::npos) << "the device's own list is not taken";
    ClickButton(dlg, IDC_BTN_DISCONNECT);
  }
}

}  // namespace

namespace xml_profile_test {

// The session ends while Save Profile or Load Profile waits, in its file dialog or in the save's
// reads of the device's lists: nothing is written, the page goes with the session, and the program
// connects again.
TEST_F(XmlProfileTest, SaveAndLoadStopWhenTheSessionEndsInsideThem) {
  using testsupport::SessionEnd;
  enum class Where { SaveReads, SaveDialog, LoadDialog };
  struct Case {
    const char* name;
    Where where;
    SessionEnd how;
  };
  const Case cases[] = {
      {"Disconnect in the save's reads", Where::SaveReads, SessionEnd::Disconnect},
      {"unplug in the save's reads", Where::SaveReads, SessionEnd::Unplug},
      {"System Start in the save's reads", Where::SaveReads, SessionEnd::SystemStart},
      {"unplug in the save's file dialog", Where::SaveDialog, SessionEnd::Unplug},
      {"Disconnect in the load's file dialog", Where::LoadDialog, SessionEnd::Disconnect},
      {"closing the window in the save's reads", Where::SaveReads, SessionEnd::CloseWindow},
  };
  WriteDefinition(DefinitionWith(kListPages));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!first.sim.IsRunning()) {
      ASSERT_TRUE(first.sim.Start()) << first.sim.LastError();
    }
    ASSERT_TRUE(testsupport::WaitForPortListed(dlg, first.sim)) << "the port is listed";
    ConnectTo(first);
    CSettingDialog* page = dlg->m_pSettingDlg;
    const HWND pageWnd = page->GetSafeHwnd();
    auto end = [this, how = c.how, pageWnd] { testsupport::EndSessionUnderPage(how, dlg, first.sim, pageWnd); };
    platform::ModalService& modal = platform::ModalService::Instance();
    switch (c.where) {
      case Where::SaveReads:
        modal.ExpectFileDialog(path);
        testsupport::AtNextPump(end);
        ClickButton(page, IDC_SETTING_SAVE_PROFILE);
        break;
      case Where::SaveDialog:
        modal.ExpectFileDialog(path, end);
        ClickButton(page, IDC_SETTING_SAVE_PROFILE);
        break;
      case Where::LoadDialog:
        modal.ExpectFileDialog(path, end);
        ClickButton(page, IDC_SETTING_LOAD_PROFILE);
        break;
    }
    EXPECT_EQ(CWnd::FromHandle(pageWnd), nullptr) << "the session ended inside the handler";
    EXPECT_FALSE(platform::FileExists(path)) << "no profile is written";
    if (c.how == SessionEnd::SystemStart) {
      ASSERT_TRUE(platform::PumpUntil([&] { return Shown(2) != nullptr && Shown(2)->pValueWnd != nullptr; }, kTimeoutMs))
          << "the device starts again with a new page";
    }
  }
}

// The device starts again while the save waits for its driver-identifier list: nothing is saved,
// and the session that goes on with its definition loaded again has no read of the save open (its
// zone lists and answers would be taken as the save's).
TEST_F(XmlProfileTest, ADeviceStartingAgainInsideASavesReadLeavesNoReadOfTheSaveOpen) {
  WriteDefinition(DefinitionWith("<grp id=\"21\" title=\"Drivers\" hdr=\"HAD\"><item fid=\"Driver\" type=\"edit\"/></grp>"));
  first.lists->SetDriverIds({"AB12"});
  ConnectTo(first);
  devsim::FaultSwitch faults(first.sim);
  faults.Set("$THGD", devsim::Fault::Restart);
  EXPECT_EQ(SaveXml(), 0);
  EXPECT_EQ(faults.Hits(), 1) << "the device started again inside the save's read";
  EXPECT_FALSE(platform::FileExists(path)) << "no profile is written";
  ASSERT_TRUE(platform::PumpUntil([&] { return Shown(2) != nullptr && Shown(2)->pValueWnd != nullptr && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs))
      << "the device starts again with a new page";
  EXPECT_FALSE(dlg->m_session.ProfileReading()) << "no read of the save is open in the session that goes on";
}

// A profile saved from a device whose definition has one page more (EVT): the group the connected
// device's definition lacks is refused by name and changes nothing, neither on the device nor in
// another page; the groups it has go out and land in their own pages.
TEST_F(XmlProfileTest, AGroupTheDefinitionLacksIsRefusedByNameAndChangesNothing) {
  ConnectTo(second);
  const std::string buyer = dlg->m_deviceInfo.strBuyer.ToUtf8();
  ASSERT_TRUE(platform::WriteWholeFile(
      path, "<profile buyer=\"" + buyer +
                "\"><grp hdr=\"GEN\"><ele>1</ele><ele>apn2</ele><ele>45</ele></grp>"
                "<grp hdr=\"EVT\"><ele>7</ele><ele>9</ele></grp><grp hdr=\"RPT\"></grp></profile>"));
  dlg->m_listLog.ResetContent();
  Change();
  ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_bProfileWriting; }, kTimeoutMs));
  EXPECT_TRUE(LogHas(L"Success To Change Profile"));
  EXPECT_TRUE(LogHas(L"\"EVT\" is not in the device's definition")) << "the refusal names the group";
  EXPECT_EQ(ProfileLines(second), (std::vector<std::string>{"$TGEN;1;apn2;45", "$TRPT;"})) << "nothing of EVT";
  EXPECT_EQ(ModelValue(dlg, 0, 0), CString(L"On"));
  EXPECT_EQ(ModelValue(dlg, 0, 1), CString(L"apn2"));
  EXPECT_EQ(ModelValue(dlg, 0, 2), CString(L"45"));
}

// The access-point page shows every field of the entry read, its key masked: SEND gives the device
// the key it holds unless the user changes it, a key typed for one entry never goes out with
// another, and the acknowledged entry is what the page shows again.
TEST_F(XmlProfileTest, AnAccessPointKeepsItsOwnKeyThroughEverySend) {
  WriteDefinition(DefinitionWith(
      "<grp id=\"26\" title=\"Access Points\" hdr=\"APS\">"
      "<item fid=\"No\" type=\"combo\" num=\"2\" base=\"1\" curr=\"1\"><ele>1</ele><ele>2</ele></item>"
      "<item fid=\"SSID\" type=\"edit\" max=\"32\" curr=\"\"/>"
      "<item fid=\"Key\" type=\"passwd\" max=\"32\" curr=\"\"/></grp>"));
  first.lists->SetAccessPoints({"homenet;key1", "office;key2"});
  ConnectTo(first);
  ASSERT_TRUE(OpenTabOfType(dlg, 26));
  ASSERT_TRUE(platform::PumpUntil(
      [&] { return Shown(1) != nullptr && Shown(1)->pValueWnd != nullptr && Shown(1)->pValueWnd->GetWindowText() == L"homenet"; },
      kTimeoutMs))
      << "the first entry is shown";
  auto* number = dynamic_cast<CComboBox*>(Shown(0)->pValueWnd);
  ASSERT_NE(number, nullptr);
  CWnd* ssid = Shown(1)->pValueWnd;
  CWnd* key = Shown(2)->pValueWnd;
  EXPECT_NE(key->GetStyle() & ES_PASSWORD, 0u) << "the key is shown masked";
  auto choose = [&](int entry) {
    number->SetCurSel(entry - 1);
    dlg->m_pSettingDlg->SendMessage(WM_COMMAND, MAKEWPARAM(number->GetDlgCtrlID(), CBN_SELCHANGE),
                                    reinterpret_cast<LPARAM>(number->GetSafeHwnd()));
  };
  struct Step {
    const char* name;
    int entry;
    const wchar_t* ssid;     // typed, or null: as shown
    const wchar_t* key;      // typed, or null: as shown
    const wchar_t* elsewhere;  // a key typed for the other entry before this one is chosen, or null
    std::vector<std::string> device;
  } steps[] = {
      {"an SSID renamed keeps the key", 1, L"homenet5G", nullptr, nullptr, {"homenet5G;key1", "office;key2"}},
      {"a key typed for another entry stays there", 2, nullptr, nullptr, L"typed1", {"homenet5G;key1", "office;key2"}},
      {"a key typed for the entry goes with it", 2, nullptr, L"new2", nullptr, {"homenet5G;key1", "office;new2"}},
      {"the first entry again, as acknowledged", 1, nullptr, nullptr, nullptr, {"homenet5G;key1", "office;new2"}},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.name);
    if (st.elsewhere != nullptr) {
      choose(3 - st.entry);
      key->SetWindowText(st.elsewhere);
    }
    choose(st.entry);
    if (st.ssid != nullptr) ssid->SetWindowText(st.ssid);
    if (st.key != nullptr) key->SetWindowText(st.key);
    const size_t before = first.sim.ReceivedLines().size();
    ClickButton(dlg->m_pSettingDlg, IDC_SETTING_SEND);
    ASSERT_TRUE(platform::PumpUntil([&] { return LogHas(L"$TAPS;Res;OK") && first.sim.ReceivedLines().size() > before; }, kTimeoutMs));
    ASSERT_TRUE(platform::PumpUntil([&] { return first.lists->AccessPoints() == st.device; }, kTimeoutMs))
        << "the device holds " << ::testing::PrintToString(first.lists->AccessPoints());
    dlg->m_listLog.ResetContent();
  }
  // Each entry shows what the device took.
  choose(2);
  EXPECT_EQ(ssid->GetWindowText(), CString(L"office"));
  EXPECT_EQ(key->GetWindowText(), CString(L"new2"));
  choose(1);
  EXPECT_EQ(ssid->GetWindowText(), CString(L"homenet5G"));
  EXPECT_EQ(key->GetWindowText(), CString(L"key1"));
}

}  // namespace

namespace xml_profile_test {

// A geofence list line comes late (its read gave up long ago) while the save reads the driver
// identifiers: it answers nothing that is out, and the save takes the identifiers' own answer.
TEST_F(XmlProfileTest, ALateGeofenceListLineDuringASaveLeavesTheDriverIdentifiersRead) {
  WriteDefinition(DefinitionWith(kListPages));
  first.lists->SetDriverIds({"ab12", "cd34"});
  first.lists->SetAccessPoints({"home;WPA2;secret"});
  ConnectTo(first);
  dlg->m_bNewFirmware = false;  // identifiers listed in entries, as older firmware does
  devsim::FaultSwitch faults(first.sim);
  faults.Set("$THGD", devsim::Fault::Unasked, "$PVR;GEO;Total;1");
  dlg->m_listLog.ResetContent();
  dlg->SendMessage(WM_SAVE_XML_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
  EXPECT_EQ(faults.Hits(), 1) << "the late line came during the save";
  EXPECT_TRUE(LogHas(L"Profile Saved Successfully!"));
  EXPECT_FALSE(LogHas(L"no profile was saved"));
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(path, bytes));
  EXPECT_NE(bytes.find(ToUtf16LeBytes(L"\t\t\t<ele>ab12;cd34</ele>\r\n")), std::string::npos) << "the identifiers are saved";
  EXPECT_NE(bytes.find(ToUtf16LeBytes(L"<ele>1;home;WPA2;secret</ele>")), std::string::npos) << "the access points are saved";
}

// A list read of the save is over, answered or given up by the silent device: the same read typed
// by the user afterwards is the typed command's, and its answer is shown in the log (no read of
// the save is out to take it).
TEST_F(XmlProfileTest, AListReadTypedAfterASaveShowsItsAnswer) {
  const struct {
    const char* name;
    const char* page;
    bool silent;          // the device leaves the save's read unanswered
    const wchar_t* typed;
    const wchar_t* shown;  // the first line of the typed read's answer
  } cases[] = {
      {"driver identifiers, answered", kListPages, false, L"$PVRGDID", L"$PVR;GDID;AB12"},
      {"driver identifiers, unanswered", "<grp id=\"21\" title=\"Drivers\" hdr=\"HAD\"><item fid=\"Driver\" type=\"edit\"/></grp>", true, L"$PVRGDID", L"$PVR;GDID;AB12"},
      {"geofences, unanswered", kGeofencePage, true, L"$PVRRGEO", L"$PVR;GEO;Req;2;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteDefinition(DefinitionWith(c.page));
    first.lists->SetDriverIds({"AB12", "CD34"});
    PutFirstDeviceGeofence(2);
    ConnectTo(first);
    dlg->m_bNewFirmware = true;  // identifiers listed one a line ("$PVRGDID")
    first.sim.SetSilent(c.silent);
    uint64_t waited = 0;
    ASSERT_TRUE(SaveOnManualClock([&] { return !dlg->m_session.ProfileReading() && !dlg->m_session.SavingXmlProfile() &&
                                               (LogHas(L"Profile Saved Successfully!") || LogHas(L"no profile was saved")); },
                                  waited));
    first.sim.SetSilent(false);
    dlg->m_listLog.ResetContent();
    TypeCommand(dlg, c.typed);
    EXPECT_TRUE(platform::PumpUntil([&] { return LogHas(c.shown); }, kTimeoutMs)) << "the typed read's answer is shown";
  }
}

// A profile holds the geofences of its own session only: after a session whose definition has a
// geofence page saved its device's geofences, a session of a definition without one saves no
// geofence group (a change of that profile would give another device the first one's geofences).
TEST_F(XmlProfileTest, AProfileOfADefinitionWithoutAGeofencePageHoldsNoGeofenceOfAnEarlierSession) {
  WriteDefinition(DefinitionWith(kGeofencePage));
  PutFirstDeviceGeofence(2);
  ConnectTo(first);
  dlg->SendMessage(WM_SAVE_XML_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
  ASSERT_TRUE(LogHas(L"Profile Saved Successfully!"));
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(path, bytes));
  ASSERT_NE(bytes.find(ToUtf16LeBytes(L"<ele>2;1;10.5;20.5;300;1;0</ele>")), std::string::npos) << "the first device's geofence";

  WriteDefinition(DefinitionWith(kReportPage));
  ConnectTo(second);
  for (int t = 0; t < dlg->m_nTabCount; ++t) ASSERT_NE(dlg->m_tabInfo[t].nType, TAB_TYPE_GEOFENCE);
  ASSERT_TRUE(platform::DeleteFile(path));
  dlg->m_listLog.ResetContent();
  dlg->SendMessage(WM_SAVE_XML_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
  ASSERT_TRUE(LogHas(L"Profile Saved Successfully!"));
  ASSERT_TRUE(platform::ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes.find(ToUtf16LeBytes(L"10.5")), std::string::npos) << "the first device's geofence";
  EXPECT_EQ(bytes.find(ToUtf16LeBytes(L" num=")), std::string::npos) << "a geofence group";
  EXPECT_EQ(bytes.find(ToUtf16LeBytes(L"<grp hdr=\"\"")), std::string::npos) << "a group of no page";
}

// The user picks another tab while the save waits for the device's geofence list: the pick is not
// the list's answer. The save goes on waiting for the device and, when it stays silent, ends with
// its message and writes nothing, never a profile without the device's geofences called saved.
TEST_F(XmlProfileTest, ATabPickedWhileTheSaveReadsTheGeofencesIsNotTheirAnswer) {
  WriteDefinition(DefinitionWith(kGeofencePage));
  PutFirstDeviceGeofence(2);
  ConnectTo(first);
  devsim::FaultSwitch faults(first.sim);
  faults.Set("$PVRRGEO", devsim::Fault::Silent);
  const int general = TabOf(L"GEN");
  ASSERT_GE(general, 0);
  testsupport::AtNextPump([this, general] {
    dlg->m_tabPages.SetCurSel(general);
    dlg->OnTabSelChange(nullptr, nullptr);
  });
  dlg->m_listLog.ResetContent();
  // The pick runs at the first handling of messages inside the save's wait; the read's limit passes
  // on the program's clock as it waits.
  dlg->SendMessage(WM_SAVE_XML_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
  EXPECT_EQ(dlg->m_tabPages.GetCurSel(), general) << "the tab was picked";
  EXPECT_EQ(faults.Hits(), 1) << "the device was asked for its list";
  EXPECT_FALSE(LogHas(L"Profile Saved Successfully!"));
  EXPECT_TRUE(LogHas(L"Error: the device did not answer the geofence read within 10 s; no profile was saved"));
  EXPECT_FALSE(platform::FileExists(path)) << "a profile without the device's geofences";
}

}  // namespace xml_profile_test
