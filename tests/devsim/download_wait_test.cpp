// The long wait of a definition download on the manual clock: a simulated tracker that goes silent
// partway through its XML definition; the log says, in the window's language, which packet is
// awaited, which try of how many asks for it and which button stops, and the last try still ends the
// download with the same message at the same time.
#include <string>
#include <utility>
#include <vector>

#include "devsim/definitionserver.h"
#include "devsim/trackerdevice.h"
#include "gui/dlg/dictionary.h"
#include "platform/files.h"

#include "tracker_fixture.h"

namespace download_wait_test {

constexpr DWORD kEnglish = 9;
constexpr DWORD kPortuguese = brelvano::kLanguagePortuguese;

// A definition of one tab whose title makes it this long.
std::string Definition(size_t bytes) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<brelvano S=\"$T\" D=\";\" cmd=\"SHDC\" res=\"SDRDH\">\r\n"
                    "<grp id=\"1\" title=\"";
  const std::string end = "\" hdr=\"GEN\">\r\n<item fid=\"Value\" type=\"edit\" ID=\"1\" max=\"8\" curr=\"x\"/>\r\n</grp></brelvano>\r\n";
  xml += std::string(bytes - xml.size() - end.size(), 'G');
  return xml + end;
}

class DownloadWaitTest : public sessiontest::TrackerFixture {
 protected:
  // The window opened again in this language, as the user's setting chooses it.
  void ReopenIn(DWORD language) {
    CAppRegSettings settings;
    settings.SetRegistryKey(kAppRegistryKeyName);
    ASSERT_TRUE(settings.WriteProfileInt(nullptr, kRegValueLanguage, language));
    m_dlg.reset();
    m_dlg = std::make_unique<CBrelvanoDlg>();
    ASSERT_TRUE(m_dlg->Create(IDD_BRELVANO_DIALOG));
    const CString folder = platform::GetCurrentFolder() + L"/";
    m_dlg->m_strModuleDir = folder;
    m_dlg->m_strDocumentDir = folder + L"Document/";
  }
};

TEST_F(DownloadWaitTest, ASilentDeviceShowsWhichPacketWhichTryAndHowToStop) {
  struct Case {
    const char* what;
    DWORD language;
    const char* version;  // "150": the definition in one file; "5": in numbered sub-files
    const wchar_t* line;  // the progress line, %d the try
    size_t stopAfter;     // the user presses the stop button after this many lines (0: never)
  };
  const Case cases[] = {
      {"English, one file", kEnglish, "150",
       L"The device has not sent packet 2 of 3 for 5 s: asking again (try %d of 15); press DISCONNECT to stop.", 0},
      {"Portuguese, one file", kPortuguese, "150",
       L"O dispositivo não enviou o pacote 2 de 3 há 5 s: pedindo de novo (tentativa %d de 15); pressione "
       L"DESCONECTAR para parar.",
       0},
      {"English, sub-files", kEnglish, "5",
       L"The device has not sent packet 2 of 3 for 5 s: asking again (try %d of 15); press DISCONNECT to stop.", 0},
      {"English, stopped with the named button", kEnglish, "150",
       L"The device has not sent packet 2 of 3 for 5 s: asking again (try %d of 15); press DISCONNECT to stop.", 2},
  };
  const std::string xml = Definition(1400);
  const uint64_t quiet = CBrelvanoDlg::kDownloadQuietMs;
  const int tries = CBrelvanoDlg::kMaxXmlResends;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(ReopenIn(c.language));
    platform::ModalService::Instance().ClearRecords();
    server.SetSilentAfter(-1);
    if (std::string(c.version) == "5") {
      server.ServeXmlSubFiles({{"GEN", xml}});
    } else {
      server.ServeXmlFile(xml);
    }
    server.SetSilentAfter(1);
    if (c.stopAfter == 0) platform::ModalService::Instance().ExpectMessageBox(IDOK);
    ConnectAs("VR600", c.version);
    ASSERT_TRUE(Drive([&] { return m_dlg->m_session.Download().nXmlReceived == 512; })) << LogText();
    const uint64_t lastPacket = Now();

    // The progress lines as they come, with their time after the last packet; the session's end.
    const CString first = CString(c.line).Left(CString(c.line).Find(L"%d"));
    std::vector<std::pair<uint64_t, CString>> progress;
    uint64_t ended = 0;
    size_t seen = 0;
    while (Now() - lastPacket < (tries + 3) * quiet) {
      Run(10);
      const std::vector<CString> lines = LogLines();
      if (lines.size() < seen) seen = 0;
      for (size_t i = seen; i < lines.size(); ++i)
        if (lines[i].Find(first) >= 0) progress.emplace_back(Now() - lastPacket, lines[i]);
      seen = lines.size();
      if (ended == 0 && !m_dlg->m_bPortOpen) ended = Now() - lastPacket;
      if (c.stopAfter != 0 && progress.size() == c.stopAfter && m_dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);
    }

    const size_t expected = c.stopAfter != 0 ? c.stopAfter : static_cast<size_t>(tries);
    ASSERT_EQ(progress.size(), expected) << LogText();
    for (size_t k = 1; k <= progress.size(); ++k) {
      CString line;
      line.Format(c.line, static_cast<int>(k));
      const CString& shown = progress[k - 1].second;
      EXPECT_EQ(shown.Right(line.GetLength()), line) << "try " << k;
      EXPECT_NEAR(static_cast<double>(progress[k - 1].first), static_cast<double>(k * quiet), 10.0) << "try " << k;
    }
    ASSERT_NE(ended, 0u) << "the session ends";
    if (c.stopAfter != 0) {
      EXPECT_TRUE(MessageTexts().empty()) << "the user stopped: no time-out follows";
    } else {
      EXPECT_NEAR(static_cast<double>(ended), static_cast<double>((tries + 1) * quiet), 10.0);
      EXPECT_EQ(MessageTexts(), std::vector<CString>{m_dlg->m_language.LoadString(1003)});
    }
    EXPECT_FALSE(m_dlg->m_session.XmlDownloading());
    EXPECT_FALSE(platform::FileExists(m_dlg->m_strModuleDir + L"BrelvanoParam.xml"));
  }
  server.SetSilentAfter(-1);
}

}  // namespace download_wait_test
