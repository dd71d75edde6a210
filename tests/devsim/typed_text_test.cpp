// Typed texts of the numbered-parameter set against the simulated tracker: the device lines are
// written in the device's character set, so a text it carries (Korean) goes out and comes back
// byte for byte, and one it cannot carry (an accented letter) is refused naming its parameter
// before anything is sent, from the page's SEND and from the command line alike. A password the
// device never reports is left as it is by a SEND that does not type one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numbered_fixture.h"
#include "platform/modal.h"

namespace typed_text_test {

using numberedtest::kTimeoutMs;
using numberedtest::NumberedSessionTest;

// A generic tab (code 05): an edit, a password, a city name, a number.
constexpr const char kDefinition[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<BRELVANO S=\"VR600\" I=\"UNIT1\" P=\"0000\" V=\"7\" D=\";\" R=\"RR\" cmd=\"$%s;%s\" res=\"$PVR;%s\">\n"
    "  <grp id=\"1\" tab_id=\"5\" title=\"General\" hdr=\"GEN\">\n"
    "    <item fid=\"Apn\" type=\"edit\" ID=\"0\"/>\n"
    "    <item fid=\"Pin\" type=\"passwd\" ID=\"1\"/>\n"
    "    <item fid=\"City\" type=\"edit\" ID=\"2\"/>\n"
    "    <item fid=\"Interval\" type=\"edit_number\" ID=\"3\"/>\n"
    "  </grp>\n"
    "</BRELVANO>\n";

// "서울" (Seoul) in the device's character set.
constexpr const char kSeoulBytes[] = "\xBC\xAD\xBF\xEF";

class TypedTextTest : public NumberedSessionTest {
 protected:
  void SetUp() override {
    NumberedSessionTest::SetUp();
    m_folder.Write("Document/A_Param_7.xml", kDefinition);
    device.SetValue(5, 0, "internet");
    device.SetValue(5, 1, "4321");
    device.SetValue(5, 2, kSeoulBytes);
    device.SetValue(5, 3, "30");
    Connect();
    ASSERT_TRUE(WalkEnded());
    page = dlg->m_pSettingDlg;
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(platform::PumpUntil([&] { return Param(0, 0)->pValueWnd != nullptr; }, kTimeoutMs));
  }
  // SEND of the page; TRUE when a line went out and the write ended.
  bool Send() {
    device.ClearRequests();
    ClickButton(page, IDC_SETTING_SEND);
    return platform::PumpUntil([&] { return !device.Requests().empty() && !dlg->m_session.Tab().MoreLines() && dlg->m_tabPages.IsWindowEnabled(); },
                               kTimeoutMs);
  }
  void Type(const CString& command) { TypeCommand(dlg, command); }
  bool LogHas(const CString& text) {
    for (int i = 0; i < dlg->m_listLog.GetCount(); ++i)
      if (dlg->m_listLog.GetText(i).Find(text) >= 0) return true;
    return false;
  }
  CWnd* Control(int position) { return Param(0, position)->pValueWnd; }

  CSettingDialog* page = nullptr;
};

TEST_F(TypedTextTest, AnUntypedPasswordIsLeftAsItIsAndATypedOneIsWritten) {
  EXPECT_EQ(Param(0, 1)->strValue, CString()) << "the read stores no password";
  ASSERT_TRUE(Send());
  ASSERT_EQ(device.Requests().size(), 1u);
  EXPECT_EQ(device.Requests()[0], std::string("AT^PRG;123456789012345;05;00#internet;02#") + kSeoulBytes + ";03#30")
      << "nothing is sent for the password field";
  EXPECT_EQ(device.Value(5, 1), "4321") << "the device keeps its password";

  Control(1)->SetWindowText(L"9876");
  ASSERT_TRUE(Send());
  ASSERT_TRUE(platform::PumpUntil([&] { return device.Value(5, 1) == "9876"; }, kTimeoutMs));
  EXPECT_NE(device.Requests()[0].find(";01#9876;"), std::string::npos);
}

TEST_F(TypedTextTest, ATextTheDeviceCarriesComesBackWholeAndOneItCannotIsRefusedNamingItsParameter) {
  // Device -> page -> SEND -> device: the Korean name is shown as the device holds it and written
  // back byte for byte.
  EXPECT_EQ(Control(2)->GetWindowText(), CString(L"서울"));
  Control(0)->SetWindowText(L"apn.kr");
  ASSERT_TRUE(Send());
  ASSERT_TRUE(platform::PumpUntil([&] { return device.Value(5, 0) == "apn.kr"; }, kTimeoutMs));
  EXPECT_EQ(device.Value(5, 2), kSeoulBytes);
  EXPECT_EQ(Param(0, 2)->strValue, CString(L"서울"));

  struct Case {
    const char* name;
    int position;
    const wchar_t* typed;
    const wchar_t* message;
  } cases[] = {
      {"an accented letter", 2, L"São Paulo",
       L"The value of \"City\" holds \"ã\", which the device's character set cannot carry: nothing was sent."},
      {"a letter of another script", 0, L"apn.ไทย",
       L"The value of \"Apn\" holds \"ไ\", which the device's character set cannot carry: nothing was sent."},
      {"an emoji in a password (not shown)", 1, L"pin\U0001F600",
       L"The value of \"Pin\" holds a character that the device's character set cannot carry: nothing was sent."},
  };
  platform::ModalService& modal = platform::ModalService::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CString before = Control(c.position)->GetWindowText();
    Control(c.position)->SetWindowText(c.typed);
    device.ClearRequests();
    sim.ClearReceived();
    modal.ClearRecords();
    modal.ExpectMessageBox(IDOK);
    ClickButton(page, IDC_SETTING_SEND);
    ASSERT_EQ(modal.Records().size(), 1u);
    EXPECT_EQ(modal.Records()[0].text, CString(c.message));
    EXPECT_TRUE(sim.ReceivedLines().empty()) << "the device receives nothing";
    EXPECT_EQ(device.Value(5, 2), kSeoulBytes);
    EXPECT_TRUE(dlg->m_tabPages.IsWindowEnabled());
    Control(c.position)->SetWindowText(before);
  }

  // The command line: the line is not written, and the log says why instead of showing it as sent.
  sim.ClearReceived();
  dlg->m_listLog.ResetContent();
  Type(L"AT^PRG;123456789012345;05;02#São Paulo");
  ASSERT_TRUE(platform::PumpUntil([&] { return LogHas(L"cannot carry"); }, kTimeoutMs));
  EXPECT_TRUE(LogHas(L"\"ã\""));
  EXPECT_FALSE(LogHas(L"02#São Paulo")) << "the log never shows a text the device did not get";
  Type(L"AT^PRG;123456789012345;05;02#" + CString(L"서울"));
  ASSERT_TRUE(platform::PumpUntil(
      [&] {
        for (const std::string& l : sim.ReceivedLines())
          if (l.find(std::string("05;02#") + kSeoulBytes) != std::string::npos) return true;
        return false;
      },
      kTimeoutMs))
      << "the line reaches the device in its character set";
  for (const std::string& l : sim.ReceivedLines())
    EXPECT_EQ(l.find("S?o"), std::string::npos) << "no '?' in place of a letter reached the device";
  EXPECT_TRUE(LogHas(L"05;02#서울"));
}

// The session ends while the refusal of a text is shown: SEND returns with the page gone, nothing
// is sent, and the device is connected and read again.
TEST_F(TypedTextTest, TheSessionEndsInsideTheRefusalOfATextTheDeviceCannotCarry) {
  using testsupport::SessionEnd;
  bool first = true;
  for (SessionEnd how : {SessionEnd::Disconnect, SessionEnd::Unplug, SessionEnd::SystemStart, SessionEnd::CloseWindow}) {
    SCOPED_TRACE(testsupport::SessionEndName(how));
    if (!first) {
      ConnectAgain();
      if (HasFatalFailure()) return;
      page = dlg->m_pSettingDlg;
      ASSERT_NE(page, nullptr);
      ASSERT_TRUE(platform::PumpUntil([&] { return Param(0, 2)->pValueWnd != nullptr; }, kTimeoutMs));
    }
    first = false;
    Control(2)->SetWindowText(L"São Paulo");
    device.ClearRequests();
    const HWND pageWnd = page->GetSafeHwnd();
    bool shown = false;
    platform::ModalService::Instance().ExpectMessageBox(IDOK, [&] {
      shown = true;
      testsupport::EndSessionUnderPage(how, dlg, sim, pageWnd);
    });
    ClickButton(page, IDC_SETTING_SEND);
    EXPECT_TRUE(shown);
    EXPECT_EQ(CWnd::FromHandle(pageWnd), nullptr) << "the session ended inside the box";
    for (const std::string& l : device.Requests()) EXPECT_NE(l.rfind("AT^PRG", 0), 0u) << l;
    EXPECT_EQ(device.Value(5, 2), kSeoulBytes);
    if (how == SessionEnd::SystemStart) {
      ASSERT_TRUE(WalkEnded()) << "the device starts again and is read";
    }
  }
}

}  // namespace
