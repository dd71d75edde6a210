// The one table of typed values: every kind of value with its edge forms (a fraction where none is
// allowed, the wrong base, a "0x" prefix, too wide, empty, a delimiter, a line break, a character the
// device cannot carry, a list value that is none of its options) through every writer that takes a
// typed value, with the interface in English and in Portuguese. Each row checks what the simulated
// device holds after the writer ran (its value unchanged for a refused value, the value whole for a
// taken one) and what the user was told (the refusal naming the parameter as the page shows it).
// One session per writer and language.
//
// Writers (Writers()): the numbered set's page SEND and its file-mode SAVE, the file-mode SAVE of a
// Gap/Group page (positions and gaps), the $-command set's page SEND, its XML profile Change and its
// access-point page's SEND. A writer is a row there: its set,
// how its session starts, its page, where each kind of value sits on it, how it is pressed and what
// it holds after; the profile writers go in as rows of their own. The BLE, geofence and zone
// dialogs, whose values have fields of their own, have their tables beside their pages' tests
// (RecordPagesTest, GeofenceExtraUserTest, PolygonNumberedTest).
#include <gtest/gtest.h>

#include <cctype>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "gui/dlg/guibase.h"
#include "value_pair_fixture.h"

namespace value_table_test {

using valuepair::kTimeoutMs;

// The numbered set's definition: a generic tab (code 05) of a number, a text, a password, a list
// and a report bit map of four hexadecimal digits, typed by hand in its box.
constexpr const char kNumberedDefinition[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<BRELVANO S=\"VR600\" I=\"UNIT1\" P=\"0000\" V=\"7\" D=\";\" R=\"RR\" cmd=\"$%s;%s\" res=\"$PVR;%s\">\n"
    "  <grp id=\"1\" tab_id=\"5\" title=\"General\" hdr=\"GEN\">\n"
    "    <item fid=\"Interval\" type=\"edit_number\" ID=\"1\"/>\n"
    "    <item fid=\"Apn\" type=\"edit\" ID=\"4\"/>\n"
    "    <item fid=\"Pin\" type=\"passwd\" ID=\"5\"/>\n"
    "    <item fid=\"Mode\" type=\"combo\" ID=\"2\" num=\"2\"><ele>Day</ele><ele>Night</ele></item>\n"
    "    <item fid=\"Report\" type=\"edit+button\" ID=\"3\" max=\"4\" curr=\"000F\"/>\n"
    "  </grp>\n"
    "</BRELVANO>\n";

// The $-command set's definition: its first page holds a text, a password, a number, a
// hexadecimal number (which the page shows no control for) and a list whose value the device gave
// as none of its options; its access-point page's entries (a preset page) hold a text, a list and
// a password.
constexpr const char kDollarDefinition[] =
    "<brelvano S=\"$T\" D=\";\" R=\"Res\" cmd=\"SHDC\" res=\"SHDR\" V=\"1\">"
    "<grp id=\"1\" title=\"General\" hdr=\"GEN\">"
    "<item fid=\"Apn\" type=\"edit\" curr=\"web\" max=\"20\"/>"
    "<item fid=\"Pin\" type=\"passwd\" curr=\"1111\" max=\"20\"/>"
    "<item fid=\"Interval\" type=\"edit_number\" curr=\"30\"/>"
    "<item fid=\"Mask\" type=\"edit_hex\" curr=\"1A\"/>"
    "<item fid=\"Mode\" type=\"combo\" num=\"2\" curr=\"Auto\"><ele>Day</ele><ele>Night</ele></item>"
    "</grp>"
    "<grp id=\"26\" title=\"Access Points\" hdr=\"APS\">"
    "<item fid=\"No\" type=\"combo\" num=\"2\" base=\"1\" curr=\"1\"><ele>1</ele><ele>2</ele></item>"
    "<item fid=\"Apn\" type=\"edit\" max=\"32\" curr=\"\"/>"
    "<item fid=\"Mode\" type=\"combo\" num=\"2\"><ele>Day</ele><ele>Night</ele></item>"
    "<item fid=\"Pin\" type=\"passwd\" max=\"32\" curr=\"\"/>"
    "</grp>"
    "</brelvano>";

// The Portuguese dictionary names every parameter otherwise.
constexpr const char kPortuguese[] =
    "General=Geral\nInterval=Intervalo\nApn=Ponto de acesso\nPin=Senha\nMask=M\xC3\xA1scara\nMode=Modo\nDay=Dia\nNight=Noite\nReport=Mapa\n"
    "Command=Comando\nLatitude=Latitude do ponto\nLongitude=Longitude do ponto\nGap=Dist\xC3\xA2ncia\n";

// A JSON definition of the numbered set, opened from a file: a generic page and a Gap/Group page
// of one triple (a latitude and a longitude in degrees, a gap as a whole number) in a group.
constexpr const char kGapGroupDefinition[] = R"JSON({
 "brelvano": [
  {"info": [{"S": "VR600", "I": "UNIT1", "P": "0000", "V": "7", "D": ";", "R": "RR",
             "cmd": "$%s;%s", "res": "$PVR;%s", "Protocol": "UP"}]},
  {"General": [{"info": [{"id": "1", "tab_id": "5", "hdr": "GEN"}]}, {"Interval": [{"ID": "1", "type": "edit"}]}]},
  {"Gaps": [{"info": [{"id": "36", "tab_id": "45", "hdr": "GAP", "min": "1", "max": "50"}]},
            {"Group ID": [{"type": "combo"}]},
            {"Latitude": [{"type": "edit"}]}, {"Longitude": [{"type": "edit"}]}, {"Gap": [{"type": "edit"}]}]}
 ]
})JSON";

// A position is a latitude or a longitude in degrees; a gap is a whole number of a Gap/Group triple.
enum Kind { kNumber, kText, kPassword, kListEntry, kBitMap, kLatitude, kLongitude, kGap, kKinds };

struct Language {
  const char* name;
  DWORD id;
  const wchar_t* names[kKinds];  // each kind's parameter as the page names it
};
constexpr Language kLanguages[] = {
    {"English", 9, {L"Interval", L"Apn", L"Pin", L"Mode", L"Report", L"Latitude", L"Longitude", L"Gap"}},
    {"Portuguese", 22,
     {L"Intervalo", L"Ponto de acesso", L"Senha", L"Modo", L"Mapa", L"Latitude do ponto", L"Longitude do ponto",
      L"Dist\u00E2ncia"}},
};

// A kind of value in one of its edge forms: what the user types (of a list: the entry chosen, by
// its place from 0, empty for none), and what the device then holds (nullptr: refused, the device keeps its value,
// and the user is told why); heldDollar: what a device of the $-command set holds, where its form
// is its own.
struct Row {
  const char* name;
  Kind kind;
  const wchar_t* typed;
  const char* held;
  const wchar_t* why[2];  // the reason told, in English and in Portuguese
  const char* heldDollar = nullptr;
};
const Row kRows[] = {
    {"number with a decimal comma", kNumber, L"12,5", "12.5", {}},
    {"number whole", kNumber, L"45", "45", {}},
    {"number with a 0x prefix", kNumber, L"0x1F", nullptr, {L"is not a number", L"não é um número"}},
    {"number in the wrong base", kNumber, L"12G4", nullptr, {L"is not a number", L"não é um número"}},
    {"text whole", kText, L"Ana  Costa", "Ana  Costa", {}},
    {"text with the delimiter", kText, L"a;b", nullptr, {L"holds ';' or a line break", L"contém ';' ou uma quebra de linha"}},
    {"text with a line break", kText, L"a\r\nb", nullptr, {L"holds ';' or a line break", L"contém ';' ou uma quebra de linha"}},
    {"text the device cannot carry", kText, L"S\u00E3o", nullptr,
     {L"holds \"\u00E3\", which the device's character set cannot carry",
      L"contém \"\u00E3\", que o conjunto de caracteres do dispositivo não comporta"}},
    {"password whole", kPassword, L"7777", "7777", {}},
    {"password with the delimiter", kPassword, L"pw;1", nullptr, {L"holds ';' or a line break", L"contém ';' ou uma quebra de linha"}},
    {"password the device cannot carry", kPassword, L"senh\u00E3", nullptr,
     {L"holds a character that the device's character set cannot carry",
      L"contém um caractere que o conjunto de caracteres do dispositivo não comporta"}},
    // The device's value is none of the list's options: no entry is shown, and the value goes back
    // as the device gave it, however often the page is sent.
    {"list entry with no choice", kListEntry, L"", "7", {}, "Auto"},
    {"list entry with no choice, sent again", kListEntry, L"", "7", {}, "Auto"},
    {"list entry chosen", kListEntry, L"1", "01", {}, "1"},
    // A report bit map is the hexadecimal number of its own width (four digits), in either case.
    {"bit map of its width", kBitMap, L"001f", "001f", {}},
    {"bit map with a 0x prefix", kBitMap, L"0x1F", nullptr, {L"is not a hexadecimal number", L"não é um número hexadecimal"}},
    {"bit map in the wrong base", kBitMap, L"12G4", nullptr, {L"is not a hexadecimal number", L"não é um número hexadecimal"}},
    {"bit map too wide", kBitMap, L"001F2", nullptr, {L"is not 4 hexadecimal digits", L"não tem 4 dígitos hexadecimais"}},
    {"bit map empty", kBitMap, L"", nullptr, {L"is empty", L"está vazio"}},
    {"bit map too narrow", kBitMap, L"1F", nullptr, {L"is not 4 hexadecimal digits", L"não tem 4 dígitos hexadecimais"}},
    // A position in degrees, written in millionths; an empty one leaves its triple's record as it was.
    {"latitude whole", kLatitude, L"37.5", "37.5", {}},
    {"latitude empty", kLatitude, L"", "", {}},
    {"latitude past 90", kLatitude, L"90.5", nullptr, {L"is not a latitude from -90 to 90", L"não é uma latitude de -90 a 90"}},
    {"latitude with a 0x prefix", kLatitude, L"0x1F", nullptr, {L"is not a number", L"não é um número"}},
    {"latitude of seven decimals", kLatitude, L"1.1234567", nullptr, {L"has more than 6 decimals", L"tem mais de 6 casas decimais"}},
    {"longitude whole", kLongitude, L"-127.25", "-127.25", {}},
    {"longitude past 180", kLongitude, L"180.000001", nullptr, {L"is not a longitude from -180 to 180", L"não é uma longitude de -180 a 180"}},
    {"longitude in the wrong base", kLongitude, L"12G4", nullptr, {L"is not a number", L"não é um número"}},
    {"gap whole", kGap, L"30", "30", {}},
    {"gap with a fraction", kGap, L"2.5", nullptr, {L"is not a whole number", L"não é um número inteiro"}},
    {"gap with a 0x prefix", kGap, L"0x1F", nullptr, {L"is not a number", L"não é um número"}},
};

// SEND (SAVE in a file session) of the page the window shows, as the user presses it.
void PressPageSend(CBrelvanoDlg* dlg) {
  CSettingDialog* page = dlg->m_pSettingDlg;
  page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SETTING_SEND, BN_CLICKED),
                    reinterpret_cast<LPARAM>(page->GetDlgItem(IDC_SETTING_SEND)->GetSafeHwnd()));
}

class ValueTableTest;

// A writer: its command set, how its session starts, each kind's parameter on its page (-1: the
// writer has none), what pressing it ends in, what the device (or the file session) holds of a
// kind, and the outcome a refusal names.
struct Writer {
  const char* name;
  valuepair::CommandSet set;
  std::function<void(ValueTableTest&)> start;
  const wchar_t* page;  // the header of the page it writes
  int positions[kKinds];
  std::function<void(ValueTableTest&, bool taken)> press;
  std::function<std::string(ValueTableTest&, Kind)> held;
  const wchar_t* outcome[2];  // in English and in Portuguese
  bool toldInLog;  // the refusal is a log line, not a message box
};
const std::vector<Writer>& Writers();

struct Case {
  size_t writer;
  size_t language;
};

class ValueTableTest : public valuepair::ValuePairFixture, public ::testing::WithParamInterface<Case> {
 public:
  ValueTableTest() { m_set = Writers()[GetParam().writer].set; }
  // The writers' rows reach the session through these.
  using valuepair::ValuePairFixture::dlg;
  using valuepair::ValuePairFixture::first;
  using valuepair::ValuePairFixture::LogHas;
  using valuepair::ValuePairFixture::path;
  using valuepair::ValuePairFixture::Shown;

  // A session of the numbered set with the device holding its own values.
  void StartNumbered() {
    m_folder.Write("Document/A_Param_7.xml", kNumberedDefinition);
    first.numbered->SetValue(5, 1, "30");
    first.numbered->SetValue(5, 4, "web");
    first.numbered->SetValue(5, 5, "1111");
    first.numbered->SetValue(5, 2, "7");
    first.numbered->SetValue(5, 3, "000F");
    ASSERT_NO_FATAL_FAILURE(ConnectTo(first));
  }
  void StartFileSession() {
    m_folder.Write("Document/A_Param_7.xml", kNumberedDefinition);
    m_folder.Write("Unit_UP_Param.xml", kNumberedDefinition);
    platform::ModalService::Instance().ExpectFileDialog(m_folder.CPath("Unit_UP_Param.xml"));
    ClickButton(dlg, IDC_BTN_OPEN);
    ASSERT_TRUE(g_bFileMode);
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_nTabCount > 0 && TabOf(L"GEN") >= 0; }, kTimeoutMs));
  }
  void StartGapFileSession() {
    m_folder.Write("Gaps_JsonParam.json", kGapGroupDefinition);
    platform::ModalService::Instance().ExpectFileDialog(m_folder.CPath("Gaps_JsonParam.json"));
    ClickButton(dlg, IDC_BTN_OPEN);
    ASSERT_TRUE(g_bFileMode);
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->m_nTabCount > 0 && TabOf(L"GAP") >= 0; }, kTimeoutMs));
  }
  void StartDollar() {
    ASSERT_NO_FATAL_FAILURE(WriteDollarDefinition(kDollarDefinition));
    ASSERT_NO_FATAL_FAILURE(WriteDollarDefinition(kDollarDefinition, L"Portu"));
    // The device lists one access point, whose list value is none of the page's options.
    first.lists->SetAccessPoints({"homenet;Auto;wifipass99"});
    ASSERT_NO_FATAL_FAILURE(ConnectTo(first));
  }
  // The set commands of a header the device took.
  size_t Taken(const char* header) const {
    size_t n = 0;
    for (const std::string& l : first.sim.ReceivedLines())
      if (l.find(header) != std::string::npos) ++n;
    return n;
  }
  // SEND (SAVE in a file session) of the page shown.
  void PressSend() { PressPageSend(dlg); }
  std::string LogText() const {
    std::string text;
    for (int i = 0; i < dlg->m_listLog.GetCount(); ++i) text += dlg->m_listLog.GetText(i).ToUtf8() + "\n";
    return text;
  }
  bool NumberedWritten() const {
    for (const std::string& l : first.numbered->Requests())
      if (l.rfind("AT^PRG;", 0) == 0) return true;
    return false;
  }
  std::string ShownValue(Kind kind) {
    const Writer& w = Writers()[GetParam().writer];
    return Shown(w.positions[kind])->strValue.ToUtf8();
  }
};

const std::vector<Writer>& Writers() {
  const auto numberedHeld = [](ValueTableTest& t, Kind kind) {
    const int nn[] = {1, 4, 5, 2, 3};
    return t.first.numbered->Value(5, nn[kind]);
  };
  const auto dollarHeld = [](ValueTableTest& t, Kind kind) {
    // The page's fields in the order of the definition: Apn, Pin, Interval, Mask (no control), Mode;
    // the page has no bit map.
    const int field[] = {3, 1, 2, 5, 0};
    return GUI_Base::GetField(CString::FromUtf8(t.first.config->Body("GEN")), field[kind], L';').ToUtf8();
  };
  static const std::vector<Writer> writers = {
      {"numbered page SEND", valuepair::CommandSet::Numbered, [](ValueTableTest& t) { t.StartNumbered(); }, L"GEN",
       {0, 1, 2, 3, 4, -1, -1, -1},
       [](ValueTableTest& t, bool taken) {
         t.first.numbered->ClearRequests();
         t.PressSend();
         if (taken) {
           EXPECT_TRUE(platform::PumpUntil(
               [&] { return t.NumberedWritten() && t.dlg->m_tabPages.IsWindowEnabled() != FALSE; }, kTimeoutMs));
         } else {
           EXPECT_FALSE(t.NumberedWritten()) << "nothing is sent";
         }
       },
       numberedHeld, {L"nothing was sent.", L"nada foi enviado."}, false},
      {"numbered file-mode SAVE", valuepair::CommandSet::Numbered, [](ValueTableTest& t) { t.StartFileSession(); },
       L"GEN", {0, 1, 2, -1, 4, -1, -1, -1}, [](ValueTableTest& t, bool) { t.PressSend(); },
       [](ValueTableTest& t, Kind kind) { return t.ShownValue(kind); }, {L"nothing was saved.", L"nada foi salvo."}, true},
      // The Gap/Group page of a JSON definition opened from a file: SAVE of its group's triple.
      {"Gap/Group page file-mode SAVE", valuepair::CommandSet::Numbered, [](ValueTableTest& t) { t.StartGapFileSession(); },
       L"GAP", {-1, -1, -1, -1, -1, 1, 2, 3},
       [](ValueTableTest& t, bool) {
         auto* group = dynamic_cast<CComboBox*>(t.Shown(0)->pValueWnd);
         ASSERT_NE(group, nullptr);
         if (group->GetCurSel() < 0) group->SetCurSel(0);
         t.PressSend();
       },
       [](ValueTableTest& t, Kind kind) { return t.ShownValue(kind); }, {L"nothing was saved.", L"nada foi salvo."}, true},
      {"$-set page SEND", valuepair::CommandSet::Dollar, [](ValueTableTest& t) { t.StartDollar(); }, L"GEN",
       {2, 0, 1, 4, -1, -1, -1, -1},
       [](ValueTableTest& t, bool taken) {
         const size_t before = t.first.config->Commands().size();
         t.PressSend();
         if (taken) {
           EXPECT_TRUE(platform::PumpUntil([&] { return t.LogHas(L"$TGEN;Res;OK") && t.first.config->Commands().size() > before; },
                                           kTimeoutMs));
         } else {
           EXPECT_EQ(t.first.config->Commands().size(), before) << "nothing is sent";
         }
       },
       dollarHeld,
       {L"nothing was sent.", L"nada foi enviado."}, false},
      {"XML profile Change", valuepair::CommandSet::Dollar, [](ValueTableTest& t) { t.StartDollar(); }, L"GEN",
       {2, 0, 1, -1, -1, -1, -1, -1},
       [](ValueTableTest& t, bool taken) {
         // The page's values, as typed, in a profile file changed into the device.
         CString groups = L"<grp hdr=\"GEN\">";
         for (int i = 0; i < 3; ++i) groups += L"<ele>" + t.Shown(i)->pValueWnd->GetWindowText() + L"</ele>";
         // Mode as one of its options: a profile's choice of no option is refused by the Change.
         groups += L"<ele>1A</ele><ele>0</ele></grp>";
         ASSERT_TRUE(platform::WriteWholeFile(
             t.path, (L"<profile buyer=\"" + t.dlg->m_deviceInfo.strBuyer + L"\">" + groups + L"</profile>").ToUtf8()));
         const size_t before = t.first.config->Commands().size();
         t.dlg->SendMessage(WM_CHANGE_XML_PROFILE, 0, reinterpret_cast<LPARAM>(t.path.GetString()));
         EXPECT_TRUE(platform::PumpUntil([&] { return !t.dlg->m_bProfileWriting; }, kTimeoutMs));
         if (taken) {
           EXPECT_TRUE(t.LogHas(t.dlg->m_language.LoadString(1007))) << "the change succeeded: " << t.LogText();
         } else {
           EXPECT_EQ(t.first.config->Commands().size(), before) << "nothing is sent";
         }
       },
       dollarHeld,
       {L"nothing was sent.", L"nada foi enviado."}, false},
      // The access-point page's SEND of the entry shown (the device's first).
      {"access-point page SEND", valuepair::CommandSet::Dollar, [](ValueTableTest& t) { t.StartDollar(); }, L"APS",
       {-1, 1, 3, 2, -1, -1, -1, -1},
       [](ValueTableTest& t, bool taken) {
         const size_t before = t.Taken("$TAPS;");
         t.PressSend();
         if (taken) {
           EXPECT_TRUE(platform::PumpUntil(
               [&] { return t.Taken("$TAPS;") > before && t.LogHas(L"$TAPS;Res;") && !t.dlg->m_bBusy; }, kTimeoutMs))
               << t.LogText();
         } else {
           EXPECT_EQ(t.Taken("$TAPS;"), before) << "nothing is sent";
         }
       },
       [](ValueTableTest& t, Kind kind) {
         const std::vector<std::string> entries = t.first.lists->AccessPoints();
         const int field[] = {0, 1, 3, 2, 0};
         return entries.empty() ? std::string()
                                : GUI_Base::GetField(CString::FromUtf8(entries[0]), field[kind], L';').ToUtf8();
       },
       {L"nothing was sent.", L"nada foi enviado."}, false},
      // The text profile writers and the profile saves are to come as rows of their own here.
  };
  return writers;
}

class ValueTableHiddenTest : public valuepair::ValuePairFixture {
 public:
  ValueTableHiddenTest() { m_set = valuepair::CommandSet::Numbered; }
};

// Every kind x edge form (kRows) through one writer in one language (the test's parameter).
TEST_P(ValueTableTest, EveryTypedValueReachesTheDeviceWholeOrIsRefusedByName) {
  const Writer& w = Writers()[GetParam().writer];
  const Language& lang = kLanguages[GetParam().language];
  // The window reads its dictionary when it opens: it opens again once its folder holds it.
  ASSERT_NO_FATAL_FAILURE(Reopen(lang.id));
  m_folder.Write("Document/POR_LANG.txt", kPortuguese);
  ASSERT_NO_FATAL_FAILURE(Reopen(lang.id));
  ASSERT_NO_FATAL_FAILURE(w.start(*this));
  ASSERT_NE(Show(w.page), nullptr);
  // The page is drawn with the device's values (an access-point page once its list is read).
  ASSERT_TRUE(platform::PumpUntil(
      [&] { return !dlg->m_bBusy && dlg->m_tabPages.IsWindowEnabled() && (CString(w.page) != L"APS" || dlg->m_nApTotal == 1); },
      kTimeoutMs));
  platform::ModalService& modal = platform::ModalService::Instance();
  for (const Row& r : kRows) {
    if (w.positions[r.kind] < 0) continue;
    SCOPED_TRACE(r.name);
    PARAM_INFO* p = Shown(w.positions[r.kind]);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->pValueWnd, nullptr) << CString(p->strName).ToUtf8();
    const CString before = p->pValueWnd->GetWindowText();
    const std::string heldBefore = w.held(*this, r.kind);
    dlg->m_listLog.ResetContent();
    modal.ClearRecords();
    if (r.held == nullptr && !w.toldInLog) modal.ExpectMessageBox(IDOK);
    if (r.kind == kListEntry) {
      auto* list = dynamic_cast<CComboBox*>(p->pValueWnd);
      ASSERT_NE(list, nullptr);
      list->SetCurSel(*r.typed == 0 ? -1 : static_cast<int>(std::wcstol(r.typed, nullptr, 10)));
      ASSERT_EQ(list->GetCurSel() >= 0, *r.typed != 0);
    } else {
      p->pValueWnd->SetWindowText(r.typed);
    }
    w.press(*this, r.held != nullptr);
    if (r.held != nullptr) {
      const char* held = w.set == valuepair::CommandSet::Dollar && r.heldDollar != nullptr ? r.heldDollar : r.held;
      EXPECT_EQ(w.held(*this, r.kind), held) << "the value whole";
      EXPECT_TRUE(modal.Records().empty()) << modal.Records()[0].text.ToUtf8();
      // The device gets the password as typed; the log shows it blanked.
      if (r.kind == kPassword) {
        EXPECT_EQ(LogText().find(r.held), std::string::npos) << LogText();
      }
    } else {
      EXPECT_EQ(w.held(*this, r.kind), heldBefore) << "the value the device held";
      // Told in the window's language.
      const size_t l = GetParam().language;
      const CString told = CString(l == 0 ? L"The value of \"" : L"O valor de \"") + lang.names[r.kind] + L"\" " +
                           r.why[l] + L": " + w.outcome[l];
      if (w.toldInLog) {
        EXPECT_TRUE(LogHas(told)) << told.ToUtf8() << "\nthe log: " << LogText();
      } else {
        ASSERT_EQ(modal.Records().size(), 1u) << told.ToUtf8();
        EXPECT_EQ(modal.Records()[0].text, told);
      }
      // The user's text stays for mending; the page then goes on with a value it can write.
      p->pValueWnd->SetWindowText(before);
    }
  }
}

// A parameter the page does not show (reserved) is written as the device holds it: a number the
// user cannot see or mend does not hold back the values typed beside it.
TEST_F(ValueTableHiddenTest, AValueThePageDoesNotShowDoesNotHoldBackSend) {
  ASSERT_NO_FATAL_FAILURE(Reopen(9));
  std::string definition = kNumberedDefinition;
  const std::string apn = "    <item fid=\"Apn\"";
  definition.insert(definition.find(apn), "    <item fid=\"Spare\" type=\"edit_number\" ID=\"2\" reserve=\"1\"/>\n");
  m_folder.Write("Document/A_Param_7.xml", definition);
  first.numbered->SetValue(5, 1, "30");
  first.numbered->SetValue(5, 2, "--");
  first.numbered->SetValue(5, 4, "web");
  ASSERT_NO_FATAL_FAILURE(ConnectTo(first));
  ASSERT_NE(Show(L"GEN"), nullptr);
  PARAM_INFO* interval = Shown(0);
  ASSERT_NE(interval, nullptr);
  ASSERT_NE(interval->pValueWnd, nullptr);
  interval->pValueWnd->SetWindowText(L"45");
  platform::ModalService& modal = platform::ModalService::Instance();
  modal.ClearRecords();
  first.numbered->ClearRequests();
  PressPageSend(dlg);
  EXPECT_TRUE(platform::PumpUntil([&] { return first.numbered->Value(5, 1) == "45"; }, kTimeoutMs))
      << (modal.Records().empty() ? std::string() : modal.Records()[0].text.ToUtf8());
  EXPECT_TRUE(modal.Records().empty());
}

class ValueTableListTest : public valuepair::ValuePairFixture {
 public:
  ValueTableListTest() { m_set = valuepair::CommandSet::Dollar; }
};

// A list whose device value is none of its options (a negative number, a number past them, no
// value at all) shows no entry; the page sent again and again without a choice leaves the device
// holding its own value: the answer does not turn it into the first option.
TEST_F(ValueTableListTest, AListValueOfNoOptionStaysTheDevicesAcrossSends) {
  const struct {
    const char* name;
    const char* held;
  } rows[] = {{"a negative number", "-1"}, {"a number past the options", "7"}, {"a word", "Auto"}, {"no value", ""}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_NO_FATAL_FAILURE(Reopen(9));
    std::string definition = kDollarDefinition;
    const std::string curr = "curr=\"Auto\"";
    definition.replace(definition.find(curr), curr.size(), std::string("curr=\"") + r.held + "\"");
    ASSERT_NO_FATAL_FAILURE(WriteDollarDefinition(definition));
    ASSERT_NO_FATAL_FAILURE(ConnectTo(first));
    ASSERT_NE(Show(L"GEN"), nullptr);
    ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_bBusy && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
    for (int send = 1; send <= 2; ++send) {
      SCOPED_TRACE(send);
      ASSERT_NE(Shown(4), nullptr);
      auto* list = dynamic_cast<CComboBox*>(Shown(4)->pValueWnd);
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->GetCurSel(), -1) << "no entry is shown";
      const size_t before = first.config->Commands().size();
      dlg->m_listLog.ResetContent();
      PressPageSend(dlg);
      ASSERT_TRUE(platform::PumpUntil(
          [&] { return first.config->Commands().size() > before && !dlg->m_bBusy && LogHas(L"$TGEN;Res;"); }, kTimeoutMs));
      EXPECT_EQ(GUI_Base::GetField(CString::FromUtf8(first.config->Body("GEN")), 5, L';').ToUtf8(), r.held)
          << first.config->Body("GEN");
    }
  }
}

// A device that answers a page's SEND with fewer fields than the page holds ("$TGEN;Res;web"):
// no value of the page is taken from that answer, its list keeps the entry chosen, and every
// later SEND sends it whole.
TEST_F(ValueTableListTest, AnAnswerOfFewerFieldsThanThePageEmptiesNoChoice) {
  ASSERT_NO_FATAL_FAILURE(Reopen(9));
  ASSERT_NO_FATAL_FAILURE(WriteDollarDefinition(kDollarDefinition));
  first.sim.SetAnswerEditor([](const std::string& line, const std::string& answer) {
    return line.find("$TGEN;") != std::string::npos ? std::string("$TGEN;Res;web\r\n") : answer;
  });
  ASSERT_NO_FATAL_FAILURE(ConnectTo(first));
  ASSERT_NE(Show(L"GEN"), nullptr);
  ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->m_bBusy && dlg->m_tabPages.IsWindowEnabled(); }, kTimeoutMs));
  auto* list = dynamic_cast<CComboBox*>(Shown(4)->pValueWnd);
  ASSERT_NE(list, nullptr);
  list->SetCurSel(1);
  for (int send = 1; send <= 2; ++send) {
    SCOPED_TRACE(send);
    const size_t before = first.config->Commands().size();
    dlg->m_listLog.ResetContent();
    PressPageSend(dlg);
    ASSERT_TRUE(platform::PumpUntil(
        [&] { return first.config->Commands().size() > before && !dlg->m_bBusy && LogHas(L"$TGEN;Res;web"); }, kTimeoutMs));
    EXPECT_EQ(first.config->Body("GEN"), "web;1111;30;1A;1");
    list = dynamic_cast<CComboBox*>(Shown(4)->pValueWnd);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCurSel(), 1) << "the entry chosen stays";
  }
}

// A choice that stands for no option of its list, through the page writers: a command page's SEND
// with no command chosen, and the access-point page's SEND of an entry whose list field the device
// gave empty. Each is refused naming the list as the page shows it, in the window's language, and
// nothing of the page goes to the device.
struct NoChoice {
  const char* name;
  valuepair::CommandSet set;
  const wchar_t* page;
  int position;  // the list's place on the page
  const char* header;  // the word of the lines the page's SEND writes
  bool toldInLog;
};
const NoChoice kNoChoices[] = {
    {"$-set command page", valuepair::CommandSet::Dollar, L"CMD", 0, "$TCMD", false},
    {"$-set access point of an empty list field", valuepair::CommandSet::Dollar, L"APS", 2, "$TAPS", false},
    {"numbered command page", valuepair::CommandSet::Numbered, L"CMD", 0, "AT^CMD", true},
};

struct NoChoiceCase {
  size_t row;
  size_t language;
};

class ValueTableNoChoiceTest : public valuepair::ValuePairFixture, public ::testing::WithParamInterface<NoChoiceCase> {
 public:
  ValueTableNoChoiceTest() { m_set = kNoChoices[GetParam().row].set; }
};

TEST_P(ValueTableNoChoiceTest, AChoiceOfNoOptionIsRefusedByName) {
  const NoChoice& r = kNoChoices[GetParam().row];
  const Language& lang = kLanguages[GetParam().language];
  ASSERT_NO_FATAL_FAILURE(Reopen(lang.id));
  m_folder.Write("Document/POR_LANG.txt", kPortuguese);
  ASSERT_NO_FATAL_FAILURE(Reopen(lang.id));
  const std::string end = m_set == valuepair::CommandSet::Dollar ? "</brelvano>" : "</BRELVANO>";
  std::string definition = m_set == valuepair::CommandSet::Dollar ? kDollarDefinition : kNumberedDefinition;
  definition.insert(definition.find(end),
                    m_set == valuepair::CommandSet::Dollar
                        ? "<grp id=\"7\" title=\"Command\" hdr=\"CMD\"><item fid=\"Command\" type=\"combo\" num=\"2\">"
                          "<ele>Reset</ele><ele>Reboot</ele></item></grp>"
                        : "  <grp id=\"7\" tab_id=\"9\" title=\"Command\" hdr=\"CMD\">\n"
                          "    <item fid=\"Command\" type=\"combo\" ID=\"1\" num=\"2\"><ele CMDID=\"RS01\">Reset</ele>"
                          "<ele CMDID=\"RB01\">Reboot</ele></item>\n  </grp>\n");
  if (m_set == valuepair::CommandSet::Dollar) {
    ASSERT_NO_FATAL_FAILURE(WriteDollarDefinition(definition));
    ASSERT_NO_FATAL_FAILURE(WriteDollarDefinition(definition, L"Portu"));
    first.lists->SetAccessPoints({"homenet;;wifipass99"});
  } else {
    m_folder.Write("Document/A_Param_7.xml", definition);
  }
  ASSERT_NO_FATAL_FAILURE(ConnectTo(first));
  ASSERT_NE(Show(r.page), nullptr);
  ASSERT_TRUE(platform::PumpUntil(
      [&] { return !dlg->m_bBusy && dlg->m_tabPages.IsWindowEnabled() && (CString(r.page) != L"APS" || dlg->m_nApTotal == 1); },
      kTimeoutMs));
  PARAM_INFO* list = Shown(r.position);
  ASSERT_NE(list, nullptr);
  auto* combo = dynamic_cast<CComboBox*>(list->pValueWnd);
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->GetCurSel(), -1) << "no entry is shown";
  const auto sent = [&] {
    size_t n = 0;
    for (const std::string& l : first.sim.ReceivedLines())
      if (l.rfind(r.header, 0) == 0 || l.rfind(std::string("AT^") + r.header, 0) == 0) ++n;
    return n;
  };
  const size_t before = sent();
  platform::ModalService& modal = platform::ModalService::Instance();
  modal.ClearRecords();
  if (!r.toldInLog) modal.ExpectMessageBox(IDOK);
  dlg->m_listLog.ResetContent();
  PressPageSend(dlg);
  // A line a SEND writes is queued when it is pressed (the old form sent "$TCMD" with no command).
  EXPECT_FALSE(dlg->m_session.HasQueued()) << "nothing is sent";
  EXPECT_TRUE(platform::PumpUntil([&] { return !dlg->m_bBusy && dlg->m_tabPages.IsWindowEnabled() != FALSE; }, kTimeoutMs));
  EXPECT_EQ(sent(), before) << "nothing is sent";
  const CString name = CString(r.page) == L"APS" ? CString(lang.names[kListEntry])
                                                 : CString(GetParam().language == 0 ? L"Command" : L"Comando");
  const CString told = GetParam().language == 0
                           ? L"The value of \"" + name + L"\" has no choice of its list: nothing was sent."
                           : L"O valor de \"" + name + L"\" não tem uma escolha da sua lista: nada foi enviado.";
  if (r.toldInLog) {
    EXPECT_TRUE(LogHas(told)) << told.ToUtf8();
  } else {
    ASSERT_EQ(modal.Records().size(), 1u) << told.ToUtf8();
    EXPECT_EQ(modal.Records()[0].text, told);
  }
}

std::vector<NoChoiceCase> NoChoiceCases() {
  std::vector<NoChoiceCase> cases;
  for (size_t r = 0; r < std::size(kNoChoices); ++r)
    for (size_t l = 0; l < std::size(kLanguages); ++l) cases.push_back({r, l});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(PageWriters, ValueTableNoChoiceTest, ::testing::ValuesIn(NoChoiceCases()),
                         [](const ::testing::TestParamInfo<NoChoiceCase>& info) {
                           std::string name = std::string(kNoChoices[info.param.row].name) + "_" +
                                              kLanguages[info.param.language].name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (size_t w = 0; w < Writers().size(); ++w)
    for (size_t l = 0; l < std::size(kLanguages); ++l) cases.push_back({w, l});
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = std::string(Writers()[info.param.writer].name) + "_" + kLanguages[info.param.language].name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, ValueTableTest, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace value_table_test
