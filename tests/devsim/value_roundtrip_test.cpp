// One table of every kind of value through every reader and writer of the numbered-parameter set,
// with the interface in English and in Portuguese: from the simulated device through the page's
// SEND, the text profile's save and Change, and the file-mode SAVE, back into a device. Each value
// lands as the device held it or as typed, in its own element, or is refused naming its parameter
// (in the interface's language) before anything is sent or stored.
//
// Paths by command set:
//   numbered set  page SEND, text profile save/Change, file-mode SAVE then text profile save/Change:
//                 here.
//   numbered set  XML profile: none (its profile tab saves and changes text profiles).
//   $-set         page SEND and XML profile save/Change: XmlProfileTest's table
//                 (EveryKindOfValueRoundTripsThroughSendAndTheProfileInEitherLanguage).
//   $-set         text profile: none (its profile tab saves and changes XML profiles).
//   $-set         file-mode SAVE: none of its own (SAVE in file mode is the page's SEND).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "numbered_pair_fixture.h"

namespace value_roundtrip_test {

using numberedpair::kTimeoutMs;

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
};
constexpr Language kLanguages[] = {{"English", 9, L"Apn"}, {"Portuguese", 22, L"Ponto de acesso"}};

class ValueRoundTripTest : public numberedpair::NumberedPairFixture {
 protected:
  // A new window in the language, the first device holding every kind's value, the second its own.
  void Start(const Language& lang) {
    if (dlg != nullptr && dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);
    m_dlg.reset();
    dlg = Open(lang.id);
    ASSERT_NE(dlg, nullptr);
    m_folder.Write("Document/A_Param_7.xml", kDefinition);
    m_folder.Write("Document/POR_LANG.txt", kPortuguese);
    for (const Kind& k : kKinds) {
      first.numbered.SetValue(k.code, k.nn, k.held);
      second.numbered.SetValue(k.code, k.nn, "0");
    }
    second.numbered.SetValue(5, 5, "1111");
    second.numbered.SetValue(5, 2, "0");
    for (int nn : {0, 1}) second.numbered.SetValue(18, nn, "NoData");
    second.numbered.SetValue(50, 25, "NoData");
    second.numbered.SetValue(41, 2, "00");
    first.numbered.SetValue(60, 1, "0098968000989680");
    second.numbered.SetValue(53, 0, "NoData");
    for (int nn : {0, 2}) second.numbered.SetValue(60, nn, "NoData");
  }
  // The tab of this header, or -1.
  int TabOf(const wchar_t* hdr) const {
    for (int t = 0; t < dlg->m_nTabCount; ++t)
      if (dlg->m_tabInfo[t].strHdr == hdr) return t;
    return -1;
  }
  // Shows the tab of this header as the user picks it; its page's controls are made then.
  CSettingDialog* Show(const wchar_t* hdr) {
    const int tab = TabOf(hdr);
    EXPECT_GE(tab, 0) << CString(hdr).ToUtf8();
    if (tab < 0) return nullptr;
    dlg->m_tabPages.SetCurSel(tab);
    LRESULT result = 0;
    dlg->OnTabSelChange(nullptr, &result);
    EXPECT_TRUE(platform::PumpUntil([&] { return dlg->m_pSettingDlg != nullptr && Param(tab, 0)->pValueWnd != nullptr; }, kTimeoutMs));
    return dlg->m_pSettingDlg;
  }
  // Types or chooses the value of every kind of this page.
  void TypeOn(const wchar_t* hdr) {
    CSettingDialog* page = Show(hdr);
    ASSERT_NE(page, nullptr);
    const int tab = TabOf(hdr);
    for (const Kind& k : kKinds) {
      if (k.hdr == nullptr || CString(k.hdr) != hdr) continue;
      CWnd* control = Param(tab, k.position)->pValueWnd;
      ASSERT_NE(control, nullptr) << k.name;
      if (auto* combo = dynamic_cast<CComboBox*>(control)) {
        combo->SetCurSel(k.entry);
        page->SendMessage(WM_COMMAND, MAKEWPARAM(combo->GetDlgCtrlID(), CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo->GetSafeHwnd()));
      } else if (auto* check = dynamic_cast<CButton*>(control); check != nullptr && k.typed == nullptr) {
        check->SetCheck(k.entry == 1 ? BST_CHECKED : BST_UNCHECKED);
      } else {
        control->SetWindowText(k.typed);
      }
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
        first.numbered.ClearRequests();
        platform::ModalService& modal = platform::ModalService::Instance();
        modal.ClearRecords();
        modal.ExpectMessageBox(IDOK);
        Send(dlg->m_pSettingDlg, [] { return true; });
        ASSERT_EQ(modal.Records().size(), 1u);
        EXPECT_EQ(modal.Records()[0].text.Find(L"The value of \"" + CString(lang.apn) + L"\" holds ';'"), 0)
            << modal.Records()[0].text.ToUtf8();
        for (const std::string& l : first.numbered.Requests()) EXPECT_NE(l.rfind("AT^PRG", 0), 0u) << l << " was sent";
        EXPECT_EQ(first.numbered.Value(5, 4), "bob.lee@fleet.com");
      }
      for (const wchar_t* hdr : {L"GEN", L"ASG"}) {
        ASSERT_NO_FATAL_FAILURE(TypeOn(hdr));
        first.numbered.ClearRequests();
        const std::string code = CString(hdr) == L"GEN" ? ";05;" : ";30;";
        Send(dlg->m_pSettingDlg, [&] {
          for (const std::string& l : first.numbered.Requests())
            if (l.rfind("AT^PRG;", 0) == 0 && l.find(code) != std::string::npos) return dlg->m_tabPages.IsWindowEnabled() != FALSE;
          return false;
        });
      }
      for (const Kind& k : kKinds) {
        const char* expected = k.hdr != nullptr ? k.sent : k.held;
        EXPECT_EQ(first.numbered.Value(k.code, k.nn), expected) << k.name;
      }
    }

    // A list entry with a byte the device's character set does not know ("Jos\xE9 Lima" in
    // Latin-1): the text profile would hold a replacement character in its place, so the save is
    // refused naming the entry, and no file is written.
    {
      SCOPED_TRACE("text profile of an entry the device's character set does not hold");
      ASSERT_NO_FATAL_FAILURE(Start(lang));
      first.numbered.SetValue(18, 2, "Jos\xE9 Lima");
      ASSERT_NO_FATAL_FAILURE(ConnectTo(first));
      const CString saved = path;
      path = platform::GetCurrentFolder() + L"/undecoded.profile";
      platform::ModalService& modal = platform::ModalService::Instance();
      modal.ClearRecords();
      modal.ExpectMessageBox(IDOK);
      EXPECT_EQ(Save(), 0);
      ASSERT_EQ(modal.Records().size(), 1u) << FileText();
      EXPECT_EQ(modal.Records()[0].text.Find(L"The value of \"DRV 18/02\" holds"), 0) << modal.Records()[0].text.ToUtf8();
      EXPECT_GT(modal.Records()[0].text.Find(L"no profile was saved."), 0) << modal.Records()[0].text.ToUtf8();
      EXPECT_FALSE(platform::FileExists(path));
      path = saved;
      first.numbered.SetValue(18, 2, "NoData");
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
      for (const Kind& k : kKinds) before.push_back(second.numbered.Value(k.code, k.nn));
      Change();
      EXPECT_TRUE(LogHas(dlg->m_language.LoadString(1007))) << FileText();
      for (size_t i = 0; i < std::size(kKinds); ++i) {
        const Kind& k = kKinds[i];
        EXPECT_EQ(second.numbered.Value(k.code, k.nn), k.inProfile ? std::string(k.held) : before[i]) << k.name;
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
        EXPECT_TRUE(LogHas(L"The value of \"" + CString(lang.apn) + L"\" holds ';'"));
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
      for (const Kind& k : kKinds) before.push_back(second.numbered.Value(k.code, k.nn));
      Change();
      EXPECT_TRUE(LogHas(dlg->m_language.LoadString(1007))) << saved;
      for (size_t i = 0; i < std::size(kKinds); ++i) {
        const Kind& k = kKinds[i];
        // What the user typed is in the pages, and so in the profile, whatever the device reports.
        std::string expected = k.hdr != nullptr ? k.sent : (k.inProfile ? k.held : before[i]);
        EXPECT_EQ(second.numbered.Value(k.code, k.nn), expected) << k.name << "\nfrom the device:\n" << fromDevice << "saved in file mode:\n" << saved;
      }
    }
  }
}

}  // namespace value_roundtrip_test
