// One table family of every kind of value through every reader and writer of both command sets,
// with the interface in English and in Portuguese: from the simulated device through the page's
// SEND, the profiles' save and Change, and a file session, back into a device. Each value lands as
// the device held it or as typed, in its own element, or is refused naming its parameter (in the
// interface's language) before anything is sent or stored.
//
// Paths by command set:
//   numbered set  page SEND, text profile save/Change, file-mode SAVE then text profile save/Change,
//                 BLE fields of every width through a file session: ValueRoundTripTest.
//   numbered set  XML profile: none (its profile tab saves and changes text profiles).
//   $-set         page SEND, XML profile save/Change, the XML profile of a file session:
//                 DollarSetRoundTripTest.
//   $-set         text profile: none (its profile tab saves and changes XML profiles).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gui/dlg/bledetaildlg.h"
#include "gui/dlg/bledlg.h"
#include "gui/dlg/messagewords.h"
#include "gui/dlg/profilexmltext.h"
#include "value_pair_fixture.h"

namespace value_roundtrip_test {

using valuepair::kTimeoutMs;

// A generic tab (code 05) of every control kind, the assignment maps (code 31), an assignment tab
// (code 30, its map 31/01: In1 is bit 0, In2 bit 1) of two inputs, a driver
// list (code 18), a geofence tab (code 50), a zone tab (code 53, the points of zone 1 under code
// 60) and a BLE tab (code 41).
constexpr const char kDefinition[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<BRELVANO S=\"VR600\" I=\"UNIT1\" P=\"0000\" V=\"7\" D=\";\" R=\"RR\" cmd=\"$%s;%s\" res=\"$PVR;%s\">\n"
    "  <grp id=\"1\" tab_id=\"5\" title=\"General\" hdr=\"GEN\">\n"
    "    <item fid=\"Interval\" type=\"edit_number\" ID=\"1\"/>\n"
    "    <item fid=\"Ignition\" type=\"check box\" ID=\"2\"/>\n"
    "    <item fid=\"Mode\" type=\"combo\" ID=\"3\" num=\"3\" curr=\"Mid\"><ele>Low</ele><ele>Mid</ele><ele>High</ele></item>\n"
    "    <item fid=\"Apn\" type=\"edit\" ID=\"4\"/>\n"
    "    <item fid=\"Pin\" type=\"passwd\" ID=\"5\"/>\n"
    "    <item fid=\"Mask\" type=\"edit_hex\" ID=\"6\"/>\n"
    "  </grp>\n"
    "  <grp id=\"1\" tab_id=\"31\" title=\"Maps\" hdr=\"RMAP\">\n"
    "    <item fid=\"Map\" type=\"edit\" ID=\"1\"/>\n"
    "  </grp>\n"
    "  <grp id=\"1\" tab_id=\"30\" title=\"Inputs\" hdr=\"ASG\" type=\"assign\" map_id=\"3101\">\n"
    "    <item fid=\"In1\" type=\"sAssign\" ID=\"0\"/>\n"
    "    <item fid=\"In2\" type=\"sAssign\" ID=\"1\"/>\n"
    "  </grp>\n"
    "  <grp id=\"21\" tab_id=\"18\" title=\"Drivers\" hdr=\"DRV\">\n"
    "    <item fid=\"Driver\" type=\"edit\"/>\n"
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

// The Portuguese dictionary names the pages, the parameters and the combo's labels otherwise.
constexpr const char kPortuguese[] =
    "General=Geral\nInterval=Intervalo\nIgnition=Igni\xC3\xA7\xC3\xA3o\nMode=Modo\nLow=Baixo\nMid=M\xC3\xA9" "dio\n"
    "High=Alto\nApn=Ponto de acesso\nPin=Senha\nMask=M\xC3\xA1scara\nInputs=Entradas\nDrivers=Motoristas\n";

// A kind of value: where the device holds it (code, element), what the first device holds, what
// the user types or chooses on its page (tab header, position in the tab's parameters; entry: the combo entry
// or check state, -1 for a text), the element's value after that, and whether the text profile
// carries the device's value to the second device (otherwise the second keeps its own).
struct Kind {
  const char* name;
  int code;
  int nn;
  const char* held;
  const wchar_t* hdr;  // nullptr: no page control (records and list entries)
  int position;
  int entry;
  const wchar_t* typed;
  const char* sent;
  bool inProfile;
};

const Kind kKinds[] = {
    {"number", 5, 1, "30", L"GEN", 0, -1, L"12,5", "12.5", true},
    // A check box and a hexadecimal field of a numbered generic page have no control on the page
    // (the user's check boxes are the assignment's) and no item in a text profile: every path
    // leaves them as the device holds them.
    {"check", 5, 2, "1", nullptr, -1, -1, nullptr, nullptr, false},
    {"combo of labels", 5, 3, "02", L"GEN", 2, 1, nullptr, "01", true},
    {"text", 5, 4, "bob.lee@fleet.com", L"GEN", 3, -1, L"Ana  Costa", "Ana  Costa", true},
    // The device never reports a password: a profile leaves it as the second device holds it.
    {"password", 5, 5, "4321", L"GEN", 4, -1, L"7777", "7777", false},
    {"hex", 5, 6, "1A", nullptr, -1, -1, nullptr, nullptr, false},
    // The assignment map: In1 on as the device holds it; the user clears In1 and ticks In2.
    {"assignment In1", 31, 1, "01", L"ASG", 0, 0, nullptr, "02", true},
    {"assignment In2", 31, 1, "01", L"ASG", 1, 1, nullptr, "02", true},
    // The assignment numbers of the inputs have no control: every path keeps what the device held.
    {"assignment number", 30, 1, "05", nullptr, -1, -1, nullptr, nullptr, true},
    {"list entry", 18, 0, "bob.lee@fleet.com", nullptr, -1, -1, nullptr, nullptr, true},
    {"list entry with spaces and #", 18, 1, "Ana  Costa *100#", nullptr, -1, -1, nullptr, nullptr, true},
    // The last entry of the first hundred, and entries of the second hundred (code 38), which a
    // numbered XML definition's list (100 entries) does not hold: they stay as each device holds
    // them (a file session whose definition holds them carries them: the BLE table below).
    {"list entry 99", 18, 99, "Entry Ninety-nine", nullptr, -1, -1, nullptr, nullptr, true},
    {"list entry 100", 38, 0, "Entry Hundred", nullptr, -1, -1, nullptr, nullptr, false},
    {"list entry 120", 38, 20, "Entry 120", nullptr, -1, -1, nullptr, nullptr, false},
    {"geofence", 50, 25, "816694E002C1B810012C0100", nullptr, -1, -1, nullptr, nullptr, true},
    {"BLE record", 41, 2, "01", nullptr, -1, -1, nullptr, nullptr, true},
    // Zone 1: three points and its flags, and its first and third points (code 60).
    {"zone", 53, 0, "030101", nullptr, -1, -1, nullptr, nullptr, true},
    {"zone point", 60, 0, "016694E0816694E0", nullptr, -1, -1, nullptr, nullptr, true},
    {"zone point 3", 60, 2, "0000000180000001", nullptr, -1, -1, nullptr, nullptr, true},
};

struct Language {
  const char* name;
  DWORD id;
  const wchar_t* apn;  // the text parameter's name in the interface's language
  // A refusal's frame in that language: before the field's name, and after it for a value that holds
  // what its line cannot carry.
  const wchar_t* valueOf;
  const wchar_t* holds;
  const wchar_t* inBleRecordOne;  // after the name of a field of BLE record 1 its line cannot carry
};
constexpr Language kLanguages[] = {{"English", 9, L"Apn", L"The value of \"", L"\" holds", L"\" in BLE record 1 cannot be written: "},
                                   {"Portuguese", 22, L"Ponto de acesso", L"O valor de \"", L"\" contém",
                                    L"\" no registro BLE 1 não pode ser escrito: "}};

class ValueRoundTripTest : public valuepair::ValuePairFixture {
 protected:
  // A new window in the language, the first device holding every kind's value, the second its own.
  void Start(const Language& lang) {
    ASSERT_NO_FATAL_FAILURE(Reopen(lang.id));
    m_folder.Write("Document/A_Param_7.xml", kDefinition);
    m_folder.Write("Document/POR_LANG.txt", kPortuguese);
    for (const Kind& k : kKinds) {
      first.numbered->SetValue(k.code, k.nn, k.held);
      second.numbered->SetValue(k.code, k.nn, "0");
    }
    second.numbered->SetValue(5, 5, "1111");
    second.numbered->SetValue(5, 2, "0");
    for (const Kind& k : kKinds)
      if (k.code == 18 || k.code == 38) second.numbered->SetValue(k.code, k.nn, "NoData");
    second.numbered->SetValue(50, 25, "NoData");
    second.numbered->SetValue(41, 2, "00");
    first.numbered->SetValue(60, 1, "0098968000989680");
    second.numbered->SetValue(53, 0, "NoData");
    for (int nn : {0, 2}) second.numbered->SetValue(60, nn, "NoData");
  }
  // Types or chooses the value of every kind of this page.
  void TypeOn(const wchar_t* hdr) {
    CSettingDialog* page = Show(hdr);
    ASSERT_NE(page, nullptr);
    const int tab = TabOf(hdr);
    for (const Kind& k : kKinds) {
      if (k.hdr == nullptr || CString(k.hdr) != hdr) continue;
      ASSERT_NO_FATAL_FAILURE(Enter(Param(tab, k.position), k.entry, k.typed)) << k.name;
    }
  }
  // Presses the page's SEND (SAVE in file mode) and waits until its writes are done.
  void Send(CSettingDialog* page, const std::function<bool()>& done) {
    page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SETTING_SEND, BN_CLICKED),
                      reinterpret_cast<LPARAM>(page->GetDlgItem(IDC_SETTING_SEND)->GetSafeHwnd()));
    ASSERT_TRUE(platform::PumpUntil(done, kTimeoutMs));
  }
};

// Every kind of value (rows) x every path of the numbered set x either language.
TEST_F(ValueRoundTripTest, EveryKindOfValueLandsInItsOwnElementThroughEveryReaderAndWriter) {
  for (const Language& lang : kLanguages) {
    SCOPED_TRACE(lang.name);

    // Page SEND: the device holds what was typed, each in its own element; what was not typed stays.
    {
      SCOPED_TRACE("page SEND");
      ASSERT_NO_FATAL_FAILURE(Start(lang));
      ASSERT_NO_FATAL_FAILURE(ConnectTo(first));
      // A value the line cannot carry is refused naming its parameter, before anything is sent.
      {
        ASSERT_NO_FATAL_FAILURE(TypeOn(L"GEN"));
        Param(TabOf(L"GEN"), 3)->pValueWnd->SetWindowText(L"a;b");
        first.numbered->ClearRequests();
        platform::ModalService& modal = platform::ModalService::Instance();
        modal.ClearRecords();
        modal.ExpectMessageBox(IDOK);
        Send(dlg->m_pSettingDlg, [] { return true; });
        ASSERT_EQ(modal.Records().size(), 1u);
        EXPECT_EQ(modal.Records()[0].text.Find(lang.valueOf + CString(lang.apn) + lang.holds + L" ';'"), 0)
            << modal.Records()[0].text.ToUtf8();
        for (const std::string& l : first.numbered->Requests()) EXPECT_NE(l.rfind("AT^PRG", 0), 0u) << l << " was sent";
        EXPECT_EQ(first.numbered->Value(5, 4), "bob.lee@fleet.com");
      }
      for (const wchar_t* hdr : {L"GEN", L"ASG"}) {
        ASSERT_NO_FATAL_FAILURE(TypeOn(hdr));
        first.numbered->ClearRequests();
        const std::string code = CString(hdr) == L"GEN" ? ";05;" : ";30;";
        Send(dlg->m_pSettingDlg, [&] {
          for (const std::string& l : first.numbered->Requests())
            if (l.rfind("AT^PRG;", 0) == 0 && l.find(code) != std::string::npos) return dlg->m_tabPages.IsWindowEnabled() != FALSE;
          return false;
        });
      }
      for (const Kind& k : kKinds) {
        const char* expected = k.hdr != nullptr ? k.sent : k.held;
        EXPECT_EQ(first.numbered->Value(k.code, k.nn), expected) << k.name;
      }
    }

    // A list entry with a byte the device's character set does not know ("Jos\xE9 Lima" in
    // Latin-1): the text profile would hold a replacement character in its place, so the save is
    // refused naming the entry, and no file is written.
    {
      SCOPED_TRACE("text profile of an entry the device's character set does not hold");
      ASSERT_NO_FATAL_FAILURE(Start(lang));
      first.numbered->SetValue(18, 2, "Jos\xE9 Lima");
      ASSERT_NO_FATAL_FAILURE(ConnectTo(first));
      const CString saved = path;
      path = platform::GetCurrentFolder() + L"/undecoded.profile";
      platform::ModalService& modal = platform::ModalService::Instance();
      modal.ClearRecords();
      modal.ExpectMessageBox(IDOK);
      EXPECT_EQ(Save(), 0);
      ASSERT_EQ(modal.Records().size(), 1u) << FileText();
      EXPECT_EQ(modal.Records()[0].text.Find(lang.valueOf + CString(L"DRV 18/02") + lang.holds), 0) << modal.Records()[0].text.ToUtf8();
      EXPECT_GT(modal.Records()[0].text.Find(brelvano::MessageWordText(brelvano::kMsgNoProfileSaved)), 0) << modal.Records()[0].text.ToUtf8();
      EXPECT_FALSE(platform::FileExists(path));
      path = saved;
      first.numbered->SetValue(18, 2, "NoData");
    }

    // Text profile: saved from the first device, changed into the second, which then holds the
    // first's values; what a profile does not carry stays as the second held it.
    {
      SCOPED_TRACE("text profile save and Change");
      ASSERT_NO_FATAL_FAILURE(Start(lang));
      ASSERT_NO_FATAL_FAILURE(ConnectTo(first));
      ASSERT_EQ(Save(), 1) << FileText();
      ASSERT_NO_FATAL_FAILURE(ConnectTo(second));
      std::vector<std::string> before;
      for (const Kind& k : kKinds) before.push_back(second.numbered->Value(k.code, k.nn));
      Change();
      EXPECT_TRUE(LogHas(dlg->m_language.LoadString(1007))) << FileText();
      for (size_t i = 0; i < std::size(kKinds); ++i) {
        const Kind& k = kKinds[i];
        EXPECT_EQ(second.numbered->Value(k.code, k.nn), k.inProfile ? std::string(k.held) : before[i]) << k.name;
      }
    }

    // File mode: the definition opened from a file, a profile of the first device's records and
    // lists loaded into it, the pages' values typed and SAVEd, the profile saved and changed into
    // the second device.
    {
      SCOPED_TRACE("file-mode SAVE then Change");
      ASSERT_NO_FATAL_FAILURE(Start(lang));
      ASSERT_NO_FATAL_FAILURE(ConnectTo(first));
      ASSERT_EQ(Save(), 1);
      const std::string fromDevice = FileText();
      Click(IDC_BTN_DISCONNECT);
      m_folder.Write("Unit_UP_Param.xml", kDefinition);
      platform::ModalService::Instance().ExpectFileDialog(m_folder.CPath("Unit_UP_Param.xml"));
      ClickButton(dlg, IDC_BTN_OPEN);
      ASSERT_TRUE(g_bFileMode);
      ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_nTabCount > 0 && TabOf(L"GEN") >= 0; }, kTimeoutMs));
      // Before a profile is changed into the file session, it has no list entries: none of the
      // device read before it.
      const CString devicePath = path;
      path = platform::GetCurrentFolder() + L"/empty.profile";
      ASSERT_EQ(Save(), 1);
      EXPECT_EQ(FileText().find("DRV,"), std::string::npos) << FileText();
      // The combo's current choice, named by its label in the definition, goes as its index; the
      // parameters the definition gives no value have no item.
      EXPECT_NE(FileText().find("GEN,PRG;;05;03#01\r\n"), std::string::npos) << FileText();
      path = devicePath;
      Change();
      // Without a device the pages taking the profile is the change, and it is said as done.
      EXPECT_TRUE(LogHas(dlg->m_language.LoadString(1007)));
      EXPECT_FALSE(LogHas(dlg->m_language.LoadString(1006)));
      // SAVE refuses what SEND would, naming the parameter, and stores nothing of the page.
      {
        ASSERT_NO_FATAL_FAILURE(TypeOn(L"GEN"));
        Param(TabOf(L"GEN"), 3)->pValueWnd->SetWindowText(L"a;b");
        Send(dlg->m_pSettingDlg, [] { return true; });
        EXPECT_TRUE(LogHas(lang.valueOf + CString(lang.apn) + lang.holds + L" ';'"));
        EXPECT_EQ(Param(TabOf(L"GEN"), 0)->strValue, CString(L"30")) << "nothing of the page is stored";
        EXPECT_EQ(Param(TabOf(L"GEN"), 3)->strValue, CString(L"bob.lee@fleet.com"));
      }
      for (const wchar_t* hdr : {L"GEN", L"ASG"}) {
        ASSERT_NO_FATAL_FAILURE(TypeOn(hdr));
        Send(dlg->m_pSettingDlg, [] { return true; });
      }
      ASSERT_EQ(Save(), 1) << "the file-mode profile is saved";
      const std::string saved = FileText();
      ASSERT_NO_FATAL_FAILURE(ConnectTo(second));
      std::vector<std::string> before;
      for (const Kind& k : kKinds) before.push_back(second.numbered->Value(k.code, k.nn));
      Change();
      EXPECT_TRUE(LogHas(dlg->m_language.LoadString(1007))) << saved;
      for (size_t i = 0; i < std::size(kKinds); ++i) {
        const Kind& k = kKinds[i];
        // What the user typed is in the pages, and so in the profile, whatever the device reports.
        std::string expected = k.hdr != nullptr ? k.sent : (k.inProfile ? k.held : before[i]);
        EXPECT_EQ(second.numbered->Value(k.code, k.nn), expected) << k.name << "\nfrom the device:\n" << fromDevice << "saved in file mode:\n" << saved;
      }
    }
  }
}


// ---- BLE fields of every width ----

// A file session's definition whose BLE tab has a number field of every width, one to eight digits,
// and whose driver list holds two hundred entries.
constexpr const char kWidthsDefinition[] = R"JSON({
 "brelvano": [
  {"info": [{"S": "VR600", "I": "UNIT1", "P": "0000", "V": "7", "D": ";", "R": "RR",
             "cmd": "$%s;%s", "res": "$PVR;%s", "Protocol": "UP", "dmax": "200"}]},
  {"General": [{"info": [{"id": "1", "tab_id": "5", "hdr": "GEN"}]}, {"Interval": [{"ID": "1", "type": "edit"}]}]},
  {"Drivers": [{"info": [{"id": "21", "tab_id": "18", "hdr": "DRV"}]}, {"Driver": [{"type": "edit"}]}]},
  {"Tags": [{"info": [{"id": "40", "tab_id": "41", "hdr": "BLE", "min": "1", "max": "5"}]},
            {"Point": [{"type": "combo", "num": "5"}, {"list": [{"0": "0;1", "1": "1;2", "2": "2;3", "3": "3;4", "4": "4;5"}]}]},
            {"Active": [{"type": "combo", "num": "2"}, {"list": [{"0": "0;Disable", "1": "1;Enable"}]}]},
            {"Width 1": [{"type": "edit_number", "size": "1"}]}, {"Width 2": [{"type": "edit_number", "size": "2"}]},
            {"Width 3": [{"type": "edit_number", "size": "3"}]}, {"Width 4": [{"type": "edit_number", "size": "4"}]},
            {"Width 5": [{"type": "edit_number", "size": "5"}]}, {"Width 6": [{"type": "edit_number", "size": "6"}]},
            {"Width 7": [{"type": "edit_number", "size": "7"}]}, {"Width 8": [{"type": "edit_number", "size": "8"}]}]}
 ]
})JSON";

// Records of the device (slot 3 and 4: element, the active flag and the fields of widths 1 to 8),
// and the values the file session's BLE page holds for them.
struct BleRecordRow {
  int nn;
  const char* held;
  const wchar_t* values;
};
constexpr BleRecordRow kBleRecords[] = {
    {2, "01" "F" "FF" "ABC" "8000" "12345" "FEDCBA" "7FFFFFF" "12345678",
     L";15;255;2748;-32768;74565;-74566;134217727;305419896"},
    {3, "01" "0" "00" "001" "FFFE" "FFFFE" "800000" "8000000" "80000000",
     L";0;0;1;-2;-2;-8388608;-134217728;-2147483648"},
};

// Typed into the record's dialog, a value its field's width cannot carry: the parameter (its
// position among the tab's parameters) and the text.
struct Uncarried {
  int position;
  const wchar_t* typed;
};
constexpr Uncarried kUncarried[] = {
    {5, L" 70000 "}, {5, L"+70000"}, {5, L"0x11170"}, {2, L"16"}, {6, L"-524289"}, {9, L" +2147483648"}, {9, L"0x1"},
};

// A device's records and list entries as its text profile holds them, changed into a file
// session, whose BLE page shows every field whole; saved again there and changed into the second
// device, which then holds them as the profile did. In a record's dialog, a value its field cannot
// carry is refused naming the parameter, and nothing is stored.
TEST_F(ValueRoundTripTest, BleFieldsOfEveryWidthAndListEntriesPastTheHundredthComeBackThroughAFileSession) {
  for (const Language& lang : kLanguages) {
    SCOPED_TRACE(lang.name);
    ASSERT_NO_FATAL_FAILURE(Start(lang));
    m_folder.Write("Document/POR_LANG.txt", std::string(kPortuguese) + "Width 4=Largura 4\nWidth 8=Largura 8\n");
    std::string profile = "MODEL=VR600\r\nVERSION=7\r\nBLE,PRG;;41";
    for (const BleRecordRow& r : kBleRecords) {
      second.numbered->SetValue(41, r.nn, "00");
      profile += ";" + std::to_string(r.nn / 10) + std::to_string(r.nn % 10) + "#" + r.held;
    }
    // List entries about the hundredth: the last of the first hundred, the first two of the second.
    const std::string lists = "DRV,PRG;;18;99#Entry Ninety-nine\r\nDRV,PRG;;38;00#Entry Hundred;20#Entry 120\r\n";
    m_folder.Write("saved.profile", profile + "\r\n" + lists);

    m_folder.Write("Tags_JsonParam.json", kWidthsDefinition);
    platform::ModalService::Instance().ExpectFileDialog(m_folder.CPath("Tags_JsonParam.json"));
    ClickButton(dlg, IDC_BTN_OPEN);
    ASSERT_TRUE(g_bFileMode);
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_nTabCount > 2 && TabOf(L"BLE") >= 0; }, kTimeoutMs));
    Change();
    CBleDialog* page = dlg->m_pBleDlg;
    ASSERT_NE(page, nullptr);
    for (const BleRecordRow& r : kBleRecords)
      EXPECT_EQ(page->m_pRecords[r.nn].strValues, CString(r.values)) << "the file session's record " << r.nn + 1;

    // A new record's dialog (ADD: the first free slot, 1) refuses what a field cannot carry,
    // naming the parameter, and nothing is stored.
    ASSERT_TRUE(OpenTabOfType(dlg, TAB_TYPE_BLE));
    const int bleTab = TabOf(L"BLE");
    for (const Uncarried& u : kUncarried) {
      SCOPED_TRACE(CString(u.typed).ToUtf8());
      ClickButton(page, IDC_BLE_ADD);
      CBleDetailDlg* detail = page->DetailDialog();
      ASSERT_NE(detail, nullptr);
      auto* active = dynamic_cast<CComboBox*>(Param(bleTab, 1)->pValueWnd);
      ASSERT_NE(active, nullptr);
      active->SetCurSel(1);
      ASSERT_NE(Param(bleTab, u.position)->pValueWnd, nullptr);
      Param(bleTab, u.position)->pValueWnd->SetWindowText(u.typed);
      platform::ModalService& modal = platform::ModalService::Instance();
      modal.ClearRecords();
      modal.ExpectMessageBox(IDOK);
      ClickButton(detail, IDC_BLE_DETAIL_OK);
      ASSERT_EQ(modal.Records().size(), 1u);
      const CString name = dlg->Translate(Param(bleTab, u.position)->strName);
      EXPECT_EQ(modal.Records()[0].text.Find(lang.valueOf + name + lang.inBleRecordOne), 0)
          << modal.Records()[0].text.ToUtf8();
      ClickButton(detail, IDC_BLE_DETAIL_CANCEL);
      EXPECT_EQ(page->m_pRecords[0].bActive, 0) << "nothing is stored";
    }

    path = platform::GetCurrentFolder() + L"/file.profile";
    ASSERT_EQ(Save(), 1);
    const std::string saved = FileText();
    for (const BleRecordRow& r : kBleRecords) EXPECT_NE(saved.find(std::string("#") + r.held), std::string::npos) << saved;
    EXPECT_NE(saved.find(lists), std::string::npos) << saved;
    ASSERT_NO_FATAL_FAILURE(ConnectTo(second));
    Change();
    EXPECT_TRUE(LogHas(dlg->m_language.LoadString(1007))) << saved;
    for (const BleRecordRow& r : kBleRecords) EXPECT_EQ(second.numbered->Value(41, r.nn), r.held) << saved;
    EXPECT_EQ(second.numbered->Value(18, 99), "Entry Ninety-nine");
    EXPECT_EQ(second.numbered->Value(38, 0), "Entry Hundred");
    EXPECT_EQ(second.numbered->Value(38, 20), "Entry 120");
    path = platform::GetCurrentFolder() + L"/saved.profile";
  }
}

// ---- The $-command set ----

// The General page (the first page shown), a page of every kind of value whose letter-form
// parameters are named as given, an access-point page, a BLE tab with a field of every kind and
// an empty Report page.
std::string DollarDefinition(const std::string& serverType, const std::string& backupServerType,
                             const std::string& authentication) {
  return "<brelvano S=\"$T\" D=\";\" R=\"Res\" cmd=\"SHDC\" res=\"SHDR\" V=\"1\">"
         "<grp id=\"1\" title=\"General\" hdr=\"GEN\">"
         "<item fid=\"Mode\" type=\"combo\" num=\"2\" curr=\"Off\"><ele>Off</ele><ele>On</ele></item>"
         "<item fid=\"APN\" type=\"edit\" curr=\"web\" max=\"20\"/>"
         "<item fid=\"Interval\" type=\"edit_number\" curr=\"30\"/>"
         "</grp>"
         "<grp id=\"1\" title=\"Network\" hdr=\"NET\">"
         "<item fid=\"" + serverType + "\" type=\"combo\" num=\"2\" curr=\"TCP\"><ele>TCP</ele><ele>UDP</ele></item>"
         "<item fid=\"" + backupServerType + "\" type=\"combo\" num=\"3\" curr=\"UDP\"><ele>TCP</ele><ele>UDP</ele><ele>None</ele></item>"
         "<item fid=\"" + authentication + "\" type=\"combo\" num=\"3\" curr=\"None\"><ele>None</ele><ele>PAP</ele><ele>Automatic</ele></item>"
         "<item fid=\"Band\" type=\"combo\" num=\"3\" base=\"5\" curr=\"Low\"><ele>Low</ele><ele>Mid</ele><ele>High</ele></item>"
         "<item fid=\"Alarm\" type=\"check box\" curr=\"1\"/>"
         "<item fid=\"APN\" type=\"edit\" curr=\"web\" max=\"20\"/>"
         "<item fid=\"Password\" type=\"passwd\" curr=\"\" max=\"20\"/>"
         "<item fid=\"Interval\" type=\"edit_number\" curr=\"30\"/>"
         "<item fid=\"Mask\" type=\"edit_hex\" curr=\"1A\"/>"
         "</grp>"
         "<grp id=\"26\" title=\"Access Points\" hdr=\"APS\">"
         "<item fid=\"No\" type=\"combo\" num=\"2\" base=\"1\" curr=\"1\"><ele>1</ele><ele>2</ele></item>"
         "<item fid=\"SSID\" type=\"edit\" max=\"32\" curr=\"\"/>"
         "<item fid=\"Key\" type=\"passwd\" max=\"32\" curr=\"\"/></grp>"
         "<grp id=\"40\" title=\"Tags\" hdr=\"BLE\" min=\"1\" max=\"5\">"
         "<item fid=\"Point\" type=\"combo\" num=\"0\"/>"
         "<item fid=\"Active\" type=\"combo\" num=\"2\"><ele>Disable</ele><ele>Enable</ele></item>"
         "<item fid=\"Kind\" type=\"combo\" num=\"2\"><ele>Tag</ele><ele>Beacon</ele></item>"
         "<item fid=\"Name\" type=\"edit\" max=\"8\"/>"
         "<item fid=\"Level\" type=\"edit_number\" max=\"4\"/>"
         "<item fid=\"Mac\" type=\"edit_hex\" max=\"6\"/></grp>"
         "<grp id=\"1\" title=\"Report\" hdr=\"RPT\"></grp>"
         "</brelvano>";
}

// The interface's language and the Portuguese definition file the module folder holds: the
// English definition, or one naming the letter-form parameters as the Portuguese language texts do.
struct DollarLanguage {
  const char* name;
  DWORD id;
  bool portugueseDefinition;
  const wchar_t* firstName;  // the name the model keeps for the page's first parameter
};
constexpr DollarLanguage kDollarLanguages[] = {{"English", 9, false, L"Server Type"},
                                               {"Portuguese", 22, false, L"Server Type"},
                                               {"Portuguese, a Portuguese definition", 22, true, L"Tipo de servidor"}};

// What the user chooses and types on the Network page (position: combo entry or text), the fields
// the device gets for them, and what each parameter holds once the device took them.
struct DollarTyped {
  int position;
  int entry;
  const wchar_t* text;
};
constexpr DollarTyped kDollarTyped[] = {{0, 1, nullptr},      {1, 2, nullptr},       {2, 2, nullptr}, {3, 2, nullptr},
                                        {5, -1, L"internet"}, {6, -1, L"s3cret"},    {7, -1, L"12,5"}};
constexpr const char kDollarBody[] = "U;2;A;7;internet;s3cret;12.5;1A";
constexpr const wchar_t* kDollarShown[] = {L"UDP", L"None", L"Automatic", L"High", L"1", L"internet", L"s3cret", L"12.5", L"1A"};
// The definition's own values, which a file session's profile holds.
constexpr const char kDollarDefinitionBody[] = "T;U;0;5;web;;30;1A";

class DollarSetRoundTripTest : public valuepair::ValuePairFixture {
 protected:
  DollarSetRoundTripTest() { m_set = valuepair::CommandSet::Dollar; }
  // A new window in the language, its definitions written, the devices' access points their own.
  void Start(const DollarLanguage& lang) {
    ASSERT_NO_FATAL_FAILURE(Reopen(lang.id));
    const std::string english = DollarDefinition("Server Type", "Backup Server Type", "Authentication");
    ASSERT_NO_FATAL_FAILURE(WriteDollarDefinition(english));
    ASSERT_NO_FATAL_FAILURE(WriteDollarDefinition(
        lang.portugueseDefinition
            ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" +
                  DollarDefinition("Tipo de servidor", "Tipo de servidor reserva", "Autentica\xC3\xA7\xC3\xA3o")
            : english,
        L"Portu"));
    // The Portuguese dictionary names the parameters otherwise than the language texts.
    m_folder.Write("Document/POR_LANG.txt",
                   "Server Type=Tipo do Servidor\nBackup Server Type=Tipo do Servidor Reserva\n"
                   "Authentication=Autentica\xC3\xA7\xC3\xA3o do Acesso\nAutomatic=Autom\xC3\xA1tica\nHigh=Alta\n");
    first.lists->SetAccessPoints({"homenet;key1"});
    second.lists->SetAccessPoints({"office;key2"});
  }
  // Saves the session's XML profile, connects to the second device and changes the profile into
  // it: sent, the set commands the device took. A list group's header never goes out alone.
  void SaveAndChangeIntoSecond(std::vector<std::string>& sent) {
    ASSERT_TRUE(platform::DeleteFile(path) || !platform::FileExists(path));
    SaveXml();
    ASSERT_TRUE(platform::FileExists(path)) << "the profile is saved";
    ASSERT_NO_FATAL_FAILURE(ConnectTo(second));
    const size_t before = second.config->Commands().size();
    ChangeXml();
    sent = CommandsSince(second, before);
    for (const std::string& l : sent) EXPECT_NE(l, "$TAPS;") << "an access-point header alone: " << ::testing::PrintToString(sent);
  }
  // A file session: the $-set definition with the page added opened from a file, with the first
  // device on the port.
  void OpenFileSession(const std::string& page) {
    std::string definition = DollarDefinition("Server Type", "Backup Server Type", "Authentication");
    definition.insert(definition.rfind("</brelvano>"), page);
    m_folder.Write("Unit_Param.xml", definition);
    dlg->m_strComPort = CString::FromUtf8(first.sim.PortName());
    platform::ModalService::Instance().ExpectFileDialog(m_folder.CPath("Unit_Param.xml"));
    ClickButton(dlg, IDC_BTN_OPEN);
    ASSERT_TRUE(g_bFileMode);
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_bPortOpen && dlg->m_nTabCount > 0; }, kTimeoutMs));
    ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_session.DefinitionAwaited() && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  }
  // The Network page's parameter i in the model.
  CString NetValue(int i) { return Param(TabOf(L"NET"), i)->strValue; }
};

// Every kind of value of a $-set page x every path of the set x the interface's language and the
// definition's: each field lands as typed or as the device held it, in its own place, and the
// letter forms are chosen by the definition's own names in every case.
TEST_F(DollarSetRoundTripTest, EveryKindOfValueLandsInItsOwnFieldThroughEveryReaderAndWriter) {
  for (const DollarLanguage& lang : kDollarLanguages) {
    SCOPED_TRACE(lang.name);
    ASSERT_NO_FATAL_FAILURE(Start(lang));

    // Page SEND: the device takes the page's line, its acknowledgement fills each parameter, and
    // no other page's line goes out (the access points stay as the device holds them).
    ASSERT_NO_FATAL_FAILURE(ConnectTo(first));
    ASSERT_NE(Show(L"NET"), nullptr);
    ASSERT_TRUE(platform::PumpUntil([&] { return Shown(8) != nullptr && Shown(0)->strName == lang.firstName; }, kTimeoutMs));
    for (const DollarTyped& t : kDollarTyped) ASSERT_NO_FATAL_FAILURE(Enter(Shown(t.position), t.entry, t.text));
    const size_t sentBefore = first.config->Commands().size();
    ClickButton(dlg->m_pSettingDlg, IDC_SETTING_SEND);
    ASSERT_TRUE(platform::PumpUntil([&] { return LogHas(L"$TNET;Res;OK"); }, kTimeoutMs));
    EXPECT_EQ(first.config->Body("NET"), kDollarBody) << "page SEND";
    EXPECT_EQ(CommandsSince(first, sentBefore), (std::vector<std::string>{std::string("$TNET;") + kDollarBody}));
    EXPECT_EQ(first.lists->AccessPoints(), (std::vector<std::string>{"homenet;key1"}));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(NetValue(i), CString(kDollarShown[i])) << "acknowledged into parameter " << i;

    // XML profile save, and its Change into the second device.
    {
      SCOPED_TRACE("XML profile save and Change");
      std::vector<std::string> sent;
      ASSERT_NO_FATAL_FAILURE(SaveAndChangeIntoSecond(sent));
      EXPECT_NE(std::find(sent.begin(), sent.end(), std::string("$TNET;") + kDollarBody), sent.end())
          << "XML profile change: " << ::testing::PrintToString(sent);
      EXPECT_EQ(second.config->Body("NET"), kDollarBody);
      EXPECT_EQ(second.lists->AccessPoints(), (std::vector<std::string>{"homenet;key1"})) << "the first device's access point";
      for (int i = 0; i < 9; ++i) EXPECT_EQ(NetValue(i), CString(kDollarShown[i])) << "changed into parameter " << i;
    }

    // A file session: the definition opened from a file holds its own values; its XML profile,
    // saved and changed into a device, gives the device those values, each in its own field.
    {
      SCOPED_TRACE("file session XML profile save, Change into a device");
      ClickButton(dlg, IDC_BTN_DISCONNECT);
      m_folder.Write("Unit_Param.xml", DollarDefinition("Server Type", "Backup Server Type", "Authentication"));
      platform::ModalService::Instance().ExpectFileDialog(m_folder.CPath("Unit_Param.xml"));
      ClickButton(dlg, IDC_BTN_OPEN);
      ASSERT_TRUE(g_bFileMode);
      ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_nTabCount > 0 && TabOf(L"NET") >= 0; }, kTimeoutMs));
      std::vector<std::string> sent;
      ASSERT_NO_FATAL_FAILURE(SaveAndChangeIntoSecond(sent));
      EXPECT_NE(std::find(sent.begin(), sent.end(), std::string("$TNET;") + kDollarDefinitionBody), sent.end())
          << "file session's profile: " << ::testing::PrintToString(sent);

    }
  }
}

// An access point's preset fills every field with its own value, its choices too: the user renames
// the first access point and sends it, then picks the second and sends it unchanged; each goes out
// with its security as the device listed it, in either interface language.
TEST_F(DollarSetRoundTripTest, AnAccessPointPresetKeepsItsChoices) {
  for (const DollarLanguage& lang : kDollarLanguages) {
    SCOPED_TRACE(lang.name);
    ASSERT_NO_FATAL_FAILURE(Start(lang));
    std::string definition = DollarDefinition("Server Type", "Backup Server Type", "Authentication");
    const std::string ssid = "<item fid=\"SSID\" type=\"edit\" max=\"32\" curr=\"\"/>";
    definition.insert(definition.find(ssid) + ssid.size(),
                      "<item fid=\"Security\" type=\"combo\" num=\"3\"><ele>Open</ele><ele>WPA</ele><ele>WPA2</ele></item>");
    ASSERT_NO_FATAL_FAILURE(WriteDollarDefinition(definition));
    ASSERT_NO_FATAL_FAILURE(WriteDollarDefinition(definition, L"Portu"));
    first.lists->SetAccessPoints({"homenet;2;wifipass99", "office;1;officepw"});
    ASSERT_NO_FATAL_FAILURE(ConnectTo(first));
    ASSERT_NE(Show(L"APS"), nullptr);
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_nApTotal == 2 && Shown(2) != nullptr && Shown(2)->pValueWnd != nullptr; }, kTimeoutMs));
    const auto security = [&] { return dynamic_cast<CComboBox*>(Shown(2)->pValueWnd)->GetCurSel(); };
    const auto written = [&] {
      std::vector<std::string> out;
      for (const std::string& l : first.sim.ReceivedLines())
        if (l.rfind("$TAPS;", 0) == 0) out.push_back(l.substr(0, l.find_last_not_of("\r\n") + 1));
      return out;
    };
    const auto send = [&](size_t count) {
      ClickButton(dlg->m_pSettingDlg, IDC_SETTING_SEND);
      ASSERT_TRUE(platform::PumpUntil([&] { return first.lists->AccessPoints().size() == 2 && written().size() >= count && !dlg->m_bBusy; }, kTimeoutMs));
    };
    EXPECT_EQ(security(), 2) << "the first access point's security shown";
    ASSERT_NO_FATAL_FAILURE(Enter(Shown(1), -1, L"homenet5G"));
    const size_t before = written().size();
    ASSERT_NO_FATAL_FAILURE(send(before + 1));
    ASSERT_NO_FATAL_FAILURE(Enter(Shown(0), 1, nullptr));
    EXPECT_EQ(security(), 1) << "the second access point's security shown";
    ASSERT_NO_FATAL_FAILURE(send(before + 2));
    const std::vector<std::string> sent = written();
    EXPECT_EQ(std::vector<std::string>(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end()),
              (std::vector<std::string>{"$TAPS;1;homenet5G;2;wifipass99", "$TAPS;2;office;1;officepw"}));
    EXPECT_EQ(first.lists->AccessPoints(), (std::vector<std::string>{"homenet5G;2;wifipass99", "office;1;officepw"}));
  }
}

// The $-command set has no BLE record command: a record text handed to the session for the device
// goes nowhere (it would go out under the header of the tab last written), and the log says so.
TEST_F(DollarSetRoundTripTest, ABleRecordTextGoesToNoDeviceOfTheSet) {
  ASSERT_NO_FATAL_FAILURE(Start(kDollarLanguages[0]));
  ASSERT_NO_FATAL_FAILURE(ConnectTo(first));
  ASSERT_NE(Show(L"GEN"), nullptr);
  const CString text = L"01#01;1;Gate;12;4F2A01\r";
  EXPECT_EQ(dlg->SendMessage(WM_SEND_BLE_RECORD, 0, reinterpret_cast<LPARAM>(&text)), 0);
  EXPECT_TRUE(LogHas(CBleDialog::kNoBleWriteText));
  // The page's SEND goes out after anything the record text could have queued.
  const size_t before = first.config->Commands().size();
  ClickButton(dlg->m_pSettingDlg, IDC_SETTING_SEND);
  ASSERT_TRUE(platform::PumpUntil([&] { return LogHas(L"$TGEN;Res;OK"); }, kTimeoutMs));
  const std::vector<std::string> sent = CommandsSince(first, before);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front().rfind("$TGEN;", 0), 0u) << ::testing::PrintToString(sent);
  for (const std::string& l : first.config->Commands()) EXPECT_EQ(l.find("Gate"), std::string::npos) << l;
}

// The words a choice shows: the dictionary's where it has an entry, the definition's own where it
// has none, and each option's own text where two options would show one word ("Point", which the
// dictionary makes "Ponto", beside an option that is "Ponto" itself). What goes out is the chosen
// option's own value, in either language.
TEST_F(DollarSetRoundTripTest, OptionsThatWouldShowOneWordShowTheirOwnTexts) {
  const std::string definition =
      "<brelvano S=\"$T\" D=\";\" R=\"Res\" cmd=\"SHDC\" res=\"SHDR\" V=\"1\">"
      "<grp id=\"1\" title=\"General\" hdr=\"GEN\">"
      "<item fid=\"Target\" type=\"combo\" num=\"4\" curr=\"Area\"><ele>Point</ele><ele>Ponto</ele><ele>Area</ele><ele>Route</ele></item>"
      "<item fid=\"Band\" type=\"combo\" num=\"2\" curr=\"Low\"><ele>Low</ele><ele>High</ele></item>"
      "</grp></brelvano>";
  const struct {
    const char* name;
    DWORD language;
    std::vector<CString> target;
    std::vector<CString> band;
  } cases[] = {
      {"English", 9, {L"Point", L"Ponto", L"Area", L"Route"}, {L"Low", L"High"}},
      {"Portuguese", 22, {L"Point", L"Ponto", L"Zona", L"Route"}, {L"Baixo", L"Alto"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Reopen(c.language));
    ASSERT_NO_FATAL_FAILURE(WriteDollarDefinition(definition));
    ASSERT_NO_FATAL_FAILURE(WriteDollarDefinition(definition, L"Portu"));
    m_folder.Write("Document/POR_LANG.txt", "Point=Ponto\nArea=Zona\nLow=Baixo\nHigh=Alto\n");
    ASSERT_NO_FATAL_FAILURE(ConnectTo(first));
    ASSERT_NE(Show(L"GEN"), nullptr);
    const std::vector<CString>* expected[] = {&c.target, &c.band};
    for (int i = 0; i < 2; ++i) {
      auto* combo = dynamic_cast<CComboBox*>(Shown(i)->pValueWnd);
      ASSERT_NE(combo, nullptr);
      std::vector<CString> shown;
      for (int k = 0; k < combo->GetCount(); ++k) shown.push_back(combo->GetLBText(k));
      EXPECT_EQ(shown, *expected[i]) << "choice " << i;
    }
    for (int entry : {0, 1}) {
      ASSERT_NO_FATAL_FAILURE(Enter(Shown(0), entry, nullptr));
      ASSERT_NO_FATAL_FAILURE(Enter(Shown(1), 1, nullptr));
      const size_t before = first.config->Commands().size();
      ClickButton(dlg->m_pSettingDlg, IDC_SETTING_SEND);
      const std::string body = std::to_string(entry) + ";1";
      EXPECT_TRUE(platform::PumpUntil([&] { return first.config->Body("GEN") == body && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs))
          << "entry " << entry << ": " << ::testing::PrintToString(CommandsSince(first, before));
    }
  }
}

// A file session (the definition opened from a file, the device on the port) after a session of
// the same device: its XML profile's access-point group holds the file session's own access points,
// those its page set, never the device's list or its total; changed into the second device, that
// device holds them. In either interface language (the page chooses the access point's number),
// for the first access point and for one after a slot the file session never set.
TEST_F(DollarSetRoundTripTest, AFileSessionsAccessPointGroupIsItsOwn) {
  struct Slot {
    int entry;  // the access point's choice on the page
    std::vector<std::string> first;  // the first device's list after the SEND
    const wchar_t* element;  // the profile's entry
    std::vector<std::string> second;  // the second device's list after the Change
  };
  const Slot kSlots[] = {
      {0, {"office5G;k2", "cafe;key3"}, L"1;office5G;k2", {"office5G;k2"}},
      {1, {"homenet;key1", "office5G;k2"}, L"2;office5G;k2", {"office;key2", "office5G;k2"}},
  };
  for (const DollarLanguage& lang : kDollarLanguages) for (const Slot& slot : kSlots) {
    SCOPED_TRACE(lang.name);
    SCOPED_TRACE(slot.entry);
    ASSERT_NO_FATAL_FAILURE(Start(lang));
    first.lists->SetAccessPoints({"homenet;key1", "cafe;key3"});
    ASSERT_NO_FATAL_FAILURE(ConnectTo(first));
    // The device session reads the device's list (its total 2).
    ASSERT_NE(Show(L"APS"), nullptr);
    ASSERT_EQ(SaveXml(), 1);
    ASSERT_NE(FileText().find(ToUtf16LeBytes(L"num=\"2\"")), std::string::npos) << "the device's list is saved";
    ClickButton(dlg, IDC_BTN_DISCONNECT);

    m_folder.Write("Unit_Param.xml", DollarDefinition("Server Type", "Backup Server Type", "Authentication"));
    dlg->m_strComPort = CString::FromUtf8(first.sim.PortName());
    platform::ModalService::Instance().ExpectFileDialog(m_folder.CPath("Unit_Param.xml"));
    ClickButton(dlg, IDC_BTN_OPEN);
    ASSERT_TRUE(g_bFileMode);
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_bPortOpen && dlg->m_nTabCount > 0 && TabOf(L"APS") >= 0; }, kTimeoutMs));
    ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_session.DefinitionAwaited() && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
    const std::string apGroup = ToUtf16LeBytes(L"<grp hdr=\"APS\" num=");
    ASSERT_EQ(SaveXml(), 1);
    EXPECT_EQ(FileText().find(apGroup), std::string::npos) << "nothing of the device's list";
    EXPECT_EQ(FileText().find(ToUtf16LeBytes(L"homenet")), std::string::npos);

    // The user sets an access point on the file session's page.
    ASSERT_NE(Show(L"APS"), nullptr);
    ASSERT_TRUE(platform::PumpUntil([&] { return Shown(2) != nullptr && Shown(2)->pValueWnd != nullptr; }, kTimeoutMs));
    ASSERT_NO_FATAL_FAILURE(Enter(Shown(0), slot.entry, nullptr));
    ASSERT_NO_FATAL_FAILURE(Enter(Shown(1), -1, L"office5G"));
    ASSERT_NO_FATAL_FAILURE(Enter(Shown(2), -1, L"k2"));
    ClickButton(dlg->m_pSettingDlg, IDC_SETTING_SEND);
    ASSERT_TRUE(platform::PumpUntil([&] { return LogHas(L"$TAPS;Res;OK"); }, kTimeoutMs));
    ASSERT_EQ(first.lists->AccessPoints(), slot.first);

    std::vector<std::string> sent;
    ASSERT_NO_FATAL_FAILURE(SaveAndChangeIntoSecond(sent));
    const std::string saved = FileText();
    EXPECT_NE(saved.find(ToUtf16LeBytes(L"<grp hdr=\"APS\" num=\"1\">\r\n\t\t\t<ele>" + CString(slot.element) +
                                        L"</ele>\r\n\t\t</grp>")),
              std::string::npos)
        << "the file session's own access point";
    EXPECT_EQ(saved.find(ToUtf16LeBytes(L"cafe")), std::string::npos) << "nothing of the device's list";
    EXPECT_EQ(saved.find(ToUtf16LeBytes(L"homenet")), std::string::npos) << "nothing of the device's list";
    EXPECT_EQ(second.lists->AccessPoints(), slot.second) << ::testing::PrintToString(sent);
  }
}

// A file session (the definition opened from a file, the device on the port) holds its own polygon
// zones and driver identifiers: its XML profile asks the device for neither list and holds nothing
// of the device's.
TEST_F(DollarSetRoundTripTest, AFileSessionsZonesAndDriverIdentifiersAreItsOwn) {
  const struct {
    const char* name;
    std::string page;
    std::vector<std::string> requests;  // what the device must not be asked
    const wchar_t* group;               // the group the profile holds
  } cases[] = {
      {"driver identifiers", "<grp id=\"21\" title=\"Drivers\" hdr=\"HAD\"><item fid=\"Driver\" type=\"edit\"/></grp>",
       {"HGD;;02;ALL", "PVRGDID"}, L"<grp hdr=\"HAD\">\r\n\t\t\t<ele>RemoveAllDriverID</ele>\r\n\t\t</grp>"},
      {"polygon zones",
       "<grp id=\"19\" title=\"Polygon\" hdr=\"PLG\" min=\"1\" max=\"6\" ptmax=\"60\">"
       "<subgrp id=\"1\" hdr=\"PLA\" title=\"Zones\"><sheet id=\"3\" column=\"2\"><column>No</column>"
       "<column>Name</column></sheet></subgrp></grp>",
       {"PLC;"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Start(kDollarLanguages[0]));
    first.lists->SetDriverIds({"ab12", "cd34"});
    ASSERT_NO_FATAL_FAILURE(OpenFileSession(c.page));
    first.sim.ClearReceived();
    ASSERT_TRUE(platform::DeleteFile(path) || !platform::FileExists(path));
    EXPECT_EQ(SaveXml(), 1) << "the profile is saved";
    for (const std::string& line : first.sim.ReceivedLines()) {
      for (const std::string& request : c.requests) {
        EXPECT_EQ(line.find(request), std::string::npos) << "the device was asked: " << line;
      }
    }
    const std::string saved = FileText();
    for (const wchar_t* device : {L"AB12", L"ab12", L"CD34"}) {
      EXPECT_EQ(saved.find(ToUtf16LeBytes(device)), std::string::npos);
    }
    EXPECT_EQ(saved.find(ToUtf16LeBytes(L"hdr=\"PLG\"")), std::string::npos) << "the session holds no zone";
    if (c.group != nullptr) {
      EXPECT_NE(saved.find(ToUtf16LeBytes(c.group)), std::string::npos) << "the session's own, empty list";
    }
  }
}

// A file session's pages of the lists it holds itself (polygon zones, geofences, access points,
// driver identifiers) show what the session holds: picking the tab asks the device on the port
// nothing, and the tab strip stays the user's.
TEST_F(DollarSetRoundTripTest, AFileSessionsListTabsAskTheDeviceNothing) {
  const struct {
    const char* name;
    std::string page;  // added to the definition
    const wchar_t* hdr;
    std::vector<std::string> requests;  // what the device must not be asked
  } cases[] = {
      {"polygon zones",
       "<grp id=\"19\" title=\"Polygon\" hdr=\"PLG\" min=\"1\" max=\"6\" ptmax=\"60\">"
       "<subgrp id=\"1\" hdr=\"PLA\" title=\"Zones\"><sheet id=\"3\" column=\"2\"><column>No</column>"
       "<column>Name</column></sheet></subgrp></grp>",
       L"PLG", {"PLC;"}},
      {"geofences",
       "<grp id=\"6\" title=\"Geofence\" hdr=\"CGF\" max=\"10\" unit=\"0\" ord=\"DATGRIO\">"
       "<item fid=\"Latitude\" type=\"edit\" curr=\"\"/></grp>",
       L"CGF", {"PVRRGEO"}},
      {"access points", "", L"APS", {"PVRRAP"}},
      {"driver identifiers", "<grp id=\"21\" title=\"Drivers\" hdr=\"HAD\"><item fid=\"Driver\" type=\"edit\"/></grp>",
       L"HAD", {"HGD;;02;ALL", "PVRGDID"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Start(kDollarLanguages[0]));
    ASSERT_NO_FATAL_FAILURE(OpenFileSession(c.page));
    first.sim.ClearReceived();
    const int tab = TabOf(c.hdr);
    ASSERT_GE(tab, 0);
    dlg->m_tabPages.SetCurSel(tab);
    dlg->OnTabSelChange(nullptr, nullptr);
    // A command typed after the tab was picked: once the device has it, it has every line before it.
    TypeCommand(dlg, L"$PVRPING");
    ASSERT_TRUE(platform::PumpUntil([&] {
      for (const std::string& line : first.sim.ReceivedLines())
        if (line == "$PVRPING") return true;
      return false;
    }, kTimeoutMs)) << ::testing::PrintToString(first.sim.ReceivedLines());
    for (const std::string& line : first.sim.ReceivedLines()) {
      for (const std::string& request : c.requests) {
        EXPECT_EQ(line.find(request), std::string::npos) << "the device was asked: " << line;
      }
    }
    EXPECT_EQ(dlg->m_tabPages.GetCurSel(), tab);
    EXPECT_TRUE(dlg->m_tabPages.IsWindowEnabled()) << "the tab strip waits for the device";
  }
}

}  // namespace value_roundtrip_test
