// Values of every kind through the profile writers of both command sets: a value its parameter
// cannot take whole (a number or a bit map with a "0x" or a letter of another base, a bit map of
// another width, a choice of no option, a text holding the delimiter) refuses a text or XML profile
// Change naming the parameter by its caption in the interface's language, and nothing of the
// profile reaches the device. A save of a device session writes what the device holds as it came
// (an element the device holds no value for is left out); only a value read with a character the
// device's set cannot carry refuses it, writing no file and leaving an older one as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "devsim/recordstore.h"
#include "devsim/setcommanddevice.h"
#include "gui/dlg/messagewords.h"
#include "gui/dlg/profilexmltext.h"
#include "gui/dlg/settingdlg.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "platform/pumpwait.h"
#include "value_pair_fixture.h"

namespace profile_values_test {

constexpr DWORD kTimeoutMs = 20000;

// The interface's languages: English, and Portuguese, whose dictionary names the parameters.
struct Language {
  DWORD id;
  const wchar_t* interval;
  const wchar_t* report;
  const wchar_t* mode;
};
constexpr Language kLanguages[] = {{9, L"Interval", L"Report", L"Mode"}, {22, L"Intervalo", L"Mapa", L"Modo"}};
constexpr const char kDictionary[] = "Interval=Intervalo\nReport=Mapa\nMode=Modo\nSecurity=Seguranca\nGeneral=Geral\n";

// A refusal as the user is told it, in the window's language: the parameter's caption first, the
// outcome last.
::testing::AssertionResult IsRefusal(const CString& text, const CString& caption, brelvano::MessageWord outcome) {
  const CString head = brelvano::MessageWordWith(brelvano::kMsgValueOf, caption, CString());
  const CString end = brelvano::MessageWordText(outcome);
  if (text.Find(head) == 0 && text.Right(end.GetLength()) == end) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "told \"" << text.ToUtf8() << "\"";
}

// One box, its text given back, or an empty text with a failure.
CString OneBox() {
  const std::vector<platform::ModalRecord> records = platform::ModalService::Instance().Records();
  EXPECT_EQ(records.size(), 1u);
  return records.size() == 1 ? records[0].text : CString();
}

// Both command sets' devices, with the check that a save refuses a value by its parameter's caption.
class ProfileValuesFixture : public valuepair::ValuePairFixture {
 protected:
  // Saves by save with an older profile in the file: one box and the log refuse the value of the
  // parameter named caption, and the older file is left as it was.
  void ExpectSaveRefused(const std::function<LRESULT()>& save, const CString& caption) {
    ASSERT_TRUE(platform::WriteWholeFile(path, "older"));
    platform::ModalService::Instance().ClearRecords();
    platform::ModalService::Instance().ExpectMessageBox(IDOK);
    EXPECT_EQ(save(), 0);
    const CString told = OneBox();
    EXPECT_TRUE(IsRefusal(told, caption, brelvano::kMsgNoProfileSaved));
    EXPECT_TRUE(LogHas(told)) << "the log says it too";
    EXPECT_EQ(FileText(), "older") << "the older profile is left as it was";
  }
};

// ---- The numbered set's text profile ----

// A generic page (code 05): a number, a report map of four digits, a choice of two options, a text.
constexpr const char kTextDefinition[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<BRELVANO S=\"VR600\" I=\"UNIT1\" P=\"0000\" V=\"7\" D=\";\" R=\"RR\" cmd=\"$%s;%s\" res=\"$PVR;%s\">\n"
    "  <grp id=\"1\" tab_id=\"5\" title=\"General\" hdr=\"GEN\">\n"
    "    <item fid=\"Interval\" type=\"edit_number\" ID=\"1\"/>\n"
    "    <item fid=\"Report\" type=\"edit+button\" ID=\"2\" max=\"4\"/>\n"
    "    <item fid=\"Mode\" type=\"combo\" ID=\"3\" num=\"2\"><ele>0</ele><ele>1</ele></item>\n"
    "    <item fid=\"Apn\" type=\"edit\" ID=\"4\"/>\n"
    "  </grp>\n"
    "</BRELVANO>\n";

class TextProfileValuesTest : public ProfileValuesFixture {
 protected:
  void SetUp() override {
    ProfileValuesFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(Reopen(9));
    m_folder.Write("Document/A_Param_7.xml", kTextDefinition);
    m_folder.Write("Document/POR_LANG.txt", kDictionary);
    for (valuepair::Device* d : {&first, &second}) {
      d->numbered->SetValue(5, 1, "30");
      d->numbered->SetValue(5, 2, "000F");
      d->numbered->SetValue(5, 3, "1");
      d->numbered->SetValue(5, 4, "apn.net");
    }
  }
  void Reopen(DWORD language) {
    if (dlg != nullptr && dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);
    m_dlg.reset();
    dlg = Open(language);
    ASSERT_NE(dlg, nullptr);
  }
};

TEST_F(TextProfileValuesTest, AChangeMeetingAValueItsParameterCannotTakeSendsNothingAndNamesIt) {
  struct Row {
    const char* name;
    const char* item;  // the item the profile holds in place of the device's own
    const wchar_t* Language::*caption;
  } rows[] = {
      {"a number with a 0x", "01#0x1F", &Language::interval},
      {"a number of another base", "01#12G4", &Language::interval},
      // The line goes out as the file holds it: the comma would reach the device.
      {"a number with a decimal comma", "01#45,5", &Language::interval},
      {"a bit map with a 0x", "02#0x1F", &Language::report},
      {"a bit map of another base", "02#12G4", &Language::report},
      {"a bit map too wide", "02#001F2", &Language::report},
      {"a bit map too narrow", "02#1F", &Language::report},
      {"a choice of no option", "03#07", &Language::mode},
      {"an empty bit map", "02#", &Language::report},
      {"an empty choice", "03#", &Language::mode},
  };
  for (const Language& language : kLanguages) {
    SCOPED_TRACE(language.id);
    ASSERT_NO_FATAL_FAILURE(Reopen(language.id));
    ConnectTo(second);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      // The refused item comes after values the device would take: none of them is sent either.
      m_folder.Write("saved.profile", std::string("MODEL=VR600\r\nVERSION=7\r\nGEN,PRG;;05;04#other.net\r\nGEN,PRG;;05;") +
                                          row.item + "\r\n");
      second.numbered->ClearRequests();
      second.sim.ClearReceived();
      platform::ModalService::Instance().ClearRecords();
      platform::ModalService::Instance().ExpectMessageBox(IDOK);
      Change();
      EXPECT_TRUE(IsRefusal(OneBox(), language.*row.caption, brelvano::kMsgNothingSent));
      EXPECT_TRUE(second.sim.ReceivedLines().empty()) << "the device receives nothing";
      EXPECT_EQ(second.numbered->Value(5, 4), "apn.net");
      EXPECT_EQ(Param(0, 3)->strValue, CString(L"apn.net")) << "the page takes nothing of the profile";
      EXPECT_FALSE(LogHas(L"Success To Change Profile"));
    }
    // A bit map of its own width, in either letter case, is taken whole.
    m_folder.Write("saved.profile", "MODEL=VR600\r\nVERSION=7\r\nGEN,PRG;;05;01#45;02#001f;03#0\r\n");
    Change();
    EXPECT_TRUE(LogHas(L"Success To Change Profile") || LogHas(dlg->m_language.LoadString(1007)));
    EXPECT_EQ(second.numbered->Value(5, 2), "001f");
    EXPECT_EQ(second.numbered->Value(5, 3), "0");
    second.numbered->SetValue(5, 2, "000F");
    second.numbered->SetValue(5, 3, "1");
  }
}

// A save writes every value the device holds as the device gave it, never refusing one: the file
// holds the item, and a Change of that file back into the device leaves it holding the same value
// where that is the device's own choice of no option or an empty one; a value the Change cannot
// take whole is refused there, by its parameter's name, with nothing sent.
TEST_F(TextProfileValuesTest, ASaveWritesEveryValueTheDeviceHoldsAsItCame) {
  struct Row {
    const char* name;
    DWORD language;
    int nn;
    const char* held;        // the device's value of element nn
    const wchar_t* refused;  // the caption the Change back refuses, nullptr: the Change takes it
  } rows[] = {
      {"a choice of no option", 22, 3, "07", nullptr},
      {"an empty choice", 9, 3, "", nullptr},
      {"an empty bit map", 22, 2, "", nullptr},
      {"a bit map too wide", 9, 2, "001F2", L"Report"},
      {"a number with a 0x", 22, 1, "0x1F", L"Intervalo"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(Reopen(row.language));
    const std::string own = first.numbered->Value(5, row.nn);
    first.numbered->SetValue(5, row.nn, row.held);
    ConnectTo(first);
    platform::ModalService::Instance().ClearRecords();
    EXPECT_EQ(Save(), 1);
    EXPECT_TRUE(platform::ModalService::Instance().Records().empty());
    const std::string item = "0" + std::to_string(row.nn) + "#" + row.held;
    const std::string text = FileText();
    const size_t at = text.find(item);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_TRUE(text[at + item.size()] == ';' || text[at + item.size()] == '\r') << "the item is whole: " << text;

    first.sim.ClearReceived();
    platform::ModalService::Instance().ClearRecords();
    if (row.refused != nullptr) platform::ModalService::Instance().ExpectMessageBox(IDOK);
    Change();
    if (row.refused != nullptr) {
      EXPECT_TRUE(IsRefusal(OneBox(), row.refused, brelvano::kMsgNothingSent));
      EXPECT_TRUE(first.sim.ReceivedLines().empty()) << "the device receives nothing";
    } else {
      EXPECT_TRUE(platform::ModalService::Instance().Records().empty());
      EXPECT_TRUE(LogHas(dlg->m_language.LoadString(1007))) << "the change succeeded";
      bool sent = false;
      for (std::string line : first.sim.ReceivedLines()) {
        line += ";";  // the last item ends as every other does
        sent = sent || line.find(item + ";") != std::string::npos || line.find(item + "\r") != std::string::npos;
      }
      EXPECT_TRUE(sent) << "the device got the value back";
    }
    EXPECT_EQ(first.numbered->Value(5, row.nn), row.held) << "the device holds the same value";
    first.numbered->SetValue(5, row.nn, own);
  }
}

// An element the device answers "NoData" for holds no value of the device's, whatever its kind: a
// save leaves it out of the file, and a Change of that file leaves the device's element alone.
TEST_F(TextProfileValuesTest, AnElementTheDeviceHoldsNoValueForIsLeftOutOfTheSave) {
  for (int nn = 1; nn <= 4; ++nn) {
    SCOPED_TRACE(nn);
    ASSERT_NO_FATAL_FAILURE(Reopen(nn % 2 == 0 ? 22 : 9));
    const std::string own = first.numbered->Value(5, nn);
    first.numbered->SetValue(5, nn, "NoData");
    ConnectTo(first);
    platform::ModalService::Instance().ClearRecords();
    EXPECT_EQ(Save(), 1);
    const std::string item = ";0" + std::to_string(nn) + "#";
    EXPECT_EQ(FileText().find(item), std::string::npos) << FileText();
    first.sim.ClearReceived();
    Change();
    EXPECT_TRUE(platform::ModalService::Instance().Records().empty()) << "nothing is refused";
    EXPECT_TRUE(LogHas(dlg->m_language.LoadString(1007))) << "the change succeeded";
    EXPECT_FALSE(first.sim.ReceivedLines().empty());
    for (const std::string& line : first.sim.ReceivedLines()) EXPECT_EQ(line.find(item), std::string::npos) << line;
    first.numbered->SetValue(5, nn, own);
  }
}

// ---- The $-command set's XML profile ----

// A generic page (a choice, a text, a number, a report map of four digits, which the page writes with
// its own command) and an access-point page (its entry number, SSID, security choice and key); the
// definition gives the text and the number.
std::string XmlDefinition(const char* apn = "web", const char* interval = "30", const char* mode = "Off") {
  return std::string(
             "<brelvano S=\"$T\" D=\";\" R=\"Res\" cmd=\"SHDC\" res=\"SHDR\" V=\"1\">"
             "<grp id=\"1\" title=\"General\" hdr=\"GEN\">"
             "<item fid=\"Mode\" type=\"combo\" num=\"2\" curr=\"") +
         mode +
         "\"><ele>Off</ele><ele>On</ele></item>"
         "<item fid=\"APN\" type=\"edit\" max=\"20\" curr=\"" +
         apn + "\"/><item fid=\"Interval\" type=\"edit_number\" curr=\"" + interval +
         "\"/>"
         "<item fid=\"Report\" type=\"edit+button\" max=\"4\" curr=\"000F\"/>"
         "</grp>"
         "<grp id=\"26\" title=\"Access Points\" hdr=\"APS\">"
         "<item fid=\"No\" type=\"combo\" num=\"2\" base=\"1\" curr=\"1\"><ele>1</ele><ele>2</ele></item>"
         "<item fid=\"SSID\" type=\"edit\" max=\"32\" curr=\"\"/>"
         "<item fid=\"Security\" type=\"combo\" num=\"3\" curr=\"Open\"><ele>Open</ele><ele>WPA</ele><ele>WPA2</ele></item>"
         "<item fid=\"Key\" type=\"passwd\" max=\"32\" curr=\"\"/></grp>"
         "</brelvano>";
}

class XmlProfileValuesTest : public ProfileValuesFixture {
 protected:
  XmlProfileValuesTest() { m_set = valuepair::CommandSet::Dollar; }
  void SetUp() override {
    ProfileValuesFixture::SetUp();
    path = platform::GetCurrentFolder() + L"/saved.xml";
  }
  // The window in language with the definition (its APN and interval given), named in its language.
  void OpenIn(DWORD language, const char* apn = "web", const char* interval = "30", const char* mode = "Off") {
    ASSERT_NO_FATAL_FAILURE(Reopen(language));
    ASSERT_NO_FATAL_FAILURE(WriteDollarDefinition(XmlDefinition(apn, interval, mode)));
    ASSERT_NO_FATAL_FAILURE(WriteDollarDefinition(XmlDefinition(apn, interval, mode), L"Portu"));
    m_folder.Write("Document/POR_LANG.txt", kDictionary);
  }
  static std::string Profile(const std::string& groups) {
    return "<profile buyer=\"ab\" protocol=\"GEN\" ver=\"32\">" + groups + "</profile>";
  }
};

TEST_F(XmlProfileValuesTest, AChangeMeetingAValueItsParameterCannotTakeSendsNothingAndNamesIt) {
  struct Row {
    const char* name;
    const char* groups;
    const wchar_t* english;  // the parameter's caption; the page's title for a value beyond its fields
    const wchar_t* portuguese;
    bool beyond = false;
    const wchar_t* group = L"GEN";  // the group holding more values than its page
  } rows[] = {
      {"a choice of no option", "<grp hdr=\"GEN\"><ele>5</ele><ele>web</ele><ele>30</ele></grp>", L"Mode", L"Modo"},
      {"a number with a 0x", "<grp hdr=\"GEN\"><ele>1</ele><ele>web</ele><ele>0x1F</ele></grp>", L"Interval", L"Intervalo"},
      {"a number of another base", "<grp hdr=\"GEN\"><ele>1</ele><ele>web</ele><ele>12G4</ele></grp>", L"Interval", L"Intervalo"},
      // The report map is written by its own command, not the page's: a profile has no place for it.
      {"a report map after the page's fields", "<grp hdr=\"GEN\"><ele>1</ele><ele>web</ele><ele>30</ele><ele>001F2</ele></grp>",
       L"General", L"Geral", true},
      {"a text holding the delimiter", "<grp hdr=\"GEN\"><ele>1</ele><ele>a;b</ele><ele>30</ele></grp>", L"APN",
       L"APN"},
      {"an access point's security of no option", "<grp hdr=\"APS\" num=\"1\"><ele>1;home;9;secret</ele></grp>", L"Security",
       L"Seguranca"},
      {"an access point's entry of no option", "<grp hdr=\"APS\" num=\"1\"><ele>3;home;1;secret</ele></grp>", L"No", L"No"},
      // A range is no entry: never read as its first number.
      {"an access point's entry given as a range", "<grp hdr=\"APS\" num=\"1\"><ele>1-2;home;1;secret</ele></grp>", L"No", L"No"},
      {"an empty choice", "<grp hdr=\"GEN\"><ele></ele><ele>web</ele><ele>30</ele></grp>", L"Mode", L"Modo"},
      {"an access point's security left empty", "<grp hdr=\"APS\" num=\"1\"><ele>1;home;;secret</ele></grp>", L"Security",
       L"Seguranca"},
      {"an access point's entry cut before its security", "<grp hdr=\"APS\" num=\"1\"><ele>1;home</ele></grp>", L"Security",
       L"Seguranca"},
      {"an access point's entry with more fields than its page", "<grp hdr=\"APS\" num=\"1\"><ele>1;home;2;secret;9</ele></grp>",
       L"Access Points", L"Access Points", true, L"APS"},
  };
  for (DWORD language : {9u, 22u}) {
    SCOPED_TRACE(language);
    ASSERT_NO_FATAL_FAILURE(OpenIn(language));
    ConnectTo(second);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      ASSERT_TRUE(platform::WriteWholeFile(path, Profile(row.groups)));
      const size_t before = second.config->Commands().size();
      second.sim.ClearReceived();
      platform::ModalService::Instance().ClearRecords();
      platform::ModalService::Instance().ExpectMessageBox(IDOK);
      ChangeXml();
      const CString name = language == 22 ? row.portuguese : row.english;
      const CString told = OneBox();
      if (row.beyond && language == 22)
        EXPECT_EQ(told, L"O grupo \"" + CString(row.group) + L"\" do perfil contém mais valores do que a página \"" + name +
                            L"\" tem: nada foi enviado.");
      else if (row.beyond)
        EXPECT_EQ(told, L"The profile's group \"" + CString(row.group) + L"\" holds more values than the page \"" + name +
                            L"\" has: nothing was sent.");
      else
        EXPECT_TRUE(IsRefusal(told, name, brelvano::kMsgNothingSent));
      EXPECT_TRUE(dlg->m_profileLines.empty());
      EXPECT_EQ(second.config->Commands().size(), before) << "nothing is sent";
      EXPECT_TRUE(second.sim.ReceivedLines().empty()) << "the device receives nothing";
      EXPECT_TRUE(second.lists->AccessPoints().empty());
    }
    // The same values in the forms the device takes go out whole.
    ASSERT_TRUE(platform::WriteWholeFile(
        path, Profile("<grp hdr=\"GEN\"><ele>1</ele><ele>web</ele><ele>30,5</ele></grp>"
                      "<grp hdr=\"APS\" num=\"1\"><ele>1;home;2;secret</ele></grp>")));
    platform::ModalService::Instance().ClearRecords();
    ChangeXml();
    EXPECT_TRUE(platform::ModalService::Instance().Records().empty());
    EXPECT_EQ(second.config->Body("GEN"), "1;web;30.5");
    EXPECT_EQ(second.lists->AccessPoints(), (std::vector<std::string>{"home;2;secret"}));
    second.lists->SetAccessPoints({});
  }
}

// A letter-form choice (a server type, "T" or "U") given as its option's number in a profile goes
// out in the form the page's SEND writes, never as the number.
TEST_F(XmlProfileValuesTest, AChoiceGivenAsItsNumberGoesOutInTheFormThePageSends) {
  std::string definition = XmlDefinition();
  definition.replace(definition.find("fid=\"Mode\""), 10, "fid=\"Server Type\"");
  ASSERT_NO_FATAL_FAILURE(Reopen(9));
  ASSERT_NO_FATAL_FAILURE(WriteDollarDefinition(definition));
  ConnectTo(second);
  ASSERT_TRUE(platform::WriteWholeFile(path, Profile("<grp hdr=\"GEN\"><ele>1</ele><ele>web</ele><ele>30</ele></grp>")));
  platform::ModalService::Instance().ClearRecords();
  ChangeXml();
  EXPECT_TRUE(platform::ModalService::Instance().Records().empty());
  EXPECT_EQ(second.config->Body("GEN"), "U;web;30");
}

// A save writes every value the device holds as it came, never refusing one: the file holds it,
// and a Change of that file back leaves the device holding the same value where that is its own
// choice of no option; a value the Change cannot take whole (an access-point entry is checked by its
// page's fields) is refused there by name, with nothing sent. Only an access point read with a
// character the device's set cannot carry (a byte the read could not take) refuses the save, naming
// its field without showing its letters, and writes no file.
TEST_F(XmlProfileValuesTest, ASaveWritesEveryValueTheDeviceHoldsAsItCame) {
  struct Row {
    const char* name;
    DWORD language;
    const char* apn;                  // the definition's APN, interval and mode
    const char* interval;
    const char* mode;
    std::vector<std::string> points;  // the device's access points
    const wchar_t* saved;             // what the file holds; nullptr: the save is refused
    const wchar_t* refused;           // the caption refused (by the save, else by the Change back)
    const char* body;                 // the device's page after the Change back (refused: unchanged)
  } rows[] = {
      {"a choice of no option", 22, "web", "30", "Auto", {}, L"<ele>Auto</ele>", nullptr, "Auto;web;30"},
      {"a number with a 0x", 9, "web", "0x1F", "Off", {}, L"<ele>0x1F</ele>", L"Interval", nullptr},
      {"a text holding the delimiter", 22, "a;b", "30", "Off", {}, L"<ele>a;b</ele>", L"APN", nullptr},
      {"an access point's security of no option", 9, "web", "30", "Off", {"home;9;secret"}, L"home;9;secret",
       L"Security", nullptr},
      // A byte of no character of the device's set: the read holds a replacement in its place.
      {"an access point the read could not take whole", 22, "web", "30", "Off", {"home\xFF;2;secret"}, nullptr,
       L"SSID", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(OpenIn(row.language, row.apn, row.interval, row.mode));
    first.lists->SetAccessPoints(row.points);
    ConnectTo(first);
    if (row.saved == nullptr) {
      ASSERT_NO_FATAL_FAILURE(ExpectSaveRefused([this] { return SaveXml(); }, row.refused));
      EXPECT_EQ(OneBox().Find(L"home"), -1) << "the entry's letters are not shown";
      continue;
    }
    platform::ModalService::Instance().ClearRecords();
    EXPECT_EQ(SaveXml(), 1);
    EXPECT_TRUE(platform::ModalService::Instance().Records().empty());
    EXPECT_NE(FileText().find(ToUtf16LeBytes(row.saved)), std::string::npos) << "the file holds the value as it came";
    const std::string body = first.config->Body("GEN");
    const size_t before = first.config->Commands().size();
    first.sim.ClearReceived();
    platform::ModalService::Instance().ClearRecords();
    if (row.refused != nullptr) platform::ModalService::Instance().ExpectMessageBox(IDOK);
    ChangeXml();
    if (row.refused != nullptr) {
      EXPECT_TRUE(IsRefusal(OneBox(), row.refused, brelvano::kMsgNothingSent));
      EXPECT_EQ(first.config->Commands().size(), before) << "nothing is sent";
      EXPECT_EQ(first.config->Body("GEN"), body);
    } else {
      EXPECT_TRUE(platform::ModalService::Instance().Records().empty());
      EXPECT_TRUE(LogHas(dlg->m_language.LoadString(1007))) << "the change succeeded";
      EXPECT_EQ(first.config->Body("GEN"), row.body) << "the device holds the same value";
    }
  }
}

}  // namespace profile_values_test
