// Sounds and opening links: what PlaySound and ShellExecuteEx answer by themselves, and what a
// replacing handler receives.
#include "platform/shellexec.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <vector>

#include <QTest>

#include "platform/codepage.h"
#include "platform/winerror.h"
#include "test_main_env.h"

namespace shellexec_test {

// Each test first makes sure the application exists and ends with both handlers removed.
class ShellExecTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(platform::test::EnsureApplication(), nullptr); }
  void TearDown() override {
    // A test's handlers capture its locals by reference, so they must not stay installed after it.
    platform::SetSoundHandler(nullptr);
    platform::SetShellHandler(nullptr);
  }
};

TEST_F(ShellExecTest, PlaySoundAnswersWhetherTheSoundExists) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string wav = (dir.path() + QStringLiteral("/ding.wav")).toStdString();
  // Four bytes are enough: without a handler PlaySound answers only whether the file exists, not
  // whether it could play.
  std::ofstream(wav) << "RIFF";
  const CString existing(wav.c_str());
  const CString missing((dir.path() + QStringLiteral("/none.wav")).toStdWString().c_str());
  // The wide strings are kept in locals so the pointers stored in cases stay valid through the
  // loop.
  const std::wstring existingText = existing.ToWString();
  const std::wstring missingText = missing.ToWString();
  struct Case {
    const char* what;
    const wchar_t* sound;
    HMODULE module;
    DWORD flags;
    BOOL result;
  };
  // A null sound asks for a stop and succeeds; SND_RESOURCE fails even with a module given, and so
  // does an alias that is neither file nor resource.
  const Case cases[] = {
      {"stop (no sound)", nullptr, nullptr, SND_ASYNC, TRUE},
      {"a file that exists", existingText.c_str(), nullptr, SND_FILENAME | SND_NODEFAULT | SND_ASYNC, TRUE},
      {"a file that does not", missingText.c_str(), nullptr, SND_FILENAME | SND_NODEFAULT, FALSE},
      {"a resource (the layer carries none)", L"CLICK", reinterpret_cast<HMODULE>(0x10), SND_RESOURCE, FALSE},
      {"neither file nor resource", L"SystemStart", nullptr, SND_ALIAS, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PlaySound(c.sound, c.module, c.flags), c.result);
  }
}

TEST_F(ShellExecTest, HandlersReceiveTheRequestsAndDecideTheResult) {
  std::vector<platform::SoundRequest> sounds;
  // With a handler installed, PlaySound passes it the request and returns its answer.
  platform::SetSoundHandler([&](const platform::SoundRequest& r) {
    sounds.push_back(r);
    return TRUE;
  });
  EXPECT_TRUE(PlaySound(L"/tmp/x.wav", nullptr, SND_FILENAME | SND_NOWAIT));
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].sound, CString(L"/tmp/x.wav"));
  EXPECT_EQ(sounds[0].flags, SND_FILENAME | SND_NOWAIT);

  std::vector<platform::ShellRequest> opened;
  // The handler returns whatever answer holds at call time, so each round sets it before calling
  // ShellExecuteEx.
  BOOL answer = TRUE;
  platform::SetShellHandler([&](const platform::ShellRequest& r) {
    opened.push_back(r);
    return answer;
  });
  for (BOOL result : {TRUE, FALSE}) {
    answer = result;
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = L"https://example.invalid/page";
    info.lpParameters = L"-x";
    info.nShow = SW_SHOWMAXIMIZED;
    EXPECT_EQ(ShellExecuteEx(&info), result);
    EXPECT_EQ(reinterpret_cast<intptr_t>(info.hInstApp) > 32, result == TRUE) << "hInstApp tells success from failure";
  }
  // One request is recorded per round whatever the handler answered; the first carries each field
  // as set in info.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].verb, CString(L"open"));
  EXPECT_EQ(opened[0].file, CString(L"https://example.invalid/page"));
  EXPECT_EQ(opened[0].parameters, CString(L"-x"));
  EXPECT_EQ(opened[0].show, SW_SHOWMAXIMIZED);
  EXPECT_EQ(opened[0].mask, SEE_MASK_FLAG_NO_UI);
}

TEST_F(ShellExecTest, ShellExecuteRefusesWhatItCannotOpen) {
  // A null info pointer is refused outright.
  EXPECT_FALSE(ShellExecuteEx(nullptr));
  struct Case {
    const char* what;
    const wchar_t* verb;
    const wchar_t* file;
    intptr_t error;
  };
  const Case cases[] = {
      {"no file", L"open", nullptr, SE_ERR_FNF},
      {"empty file", nullptr, L"", SE_ERR_FNF},
      {"a verb the desktop has no meaning for", L"print", L"/tmp/a.txt", SE_ERR_NOASSOC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof(info);
    info.lpVerb = c.verb;
    info.lpFile = c.file;
    EXPECT_FALSE(ShellExecuteEx(&info));
    // On failure hInstApp carries the SE_ERR code, which is 32 or less.
    EXPECT_EQ(reinterpret_cast<intptr_t>(info.hInstApp), c.error);
  }
}

}  // namespace

namespace shellexec_test {

TEST(StartProgram, ArgumentsStayWholeAndNoShellRuns) {
  // Quotes keep blanks inside one argument and are dropped, two blanks in a row separate only
  // once, and a line of blanks yields no arguments.
  EXPECT_EQ(SplitCommandLine(L"\"/opt/my app/run\" -x  \"a b\""),
            (std::vector<CString>{L"/opt/my app/run", L"-x", L"a b"}));
  EXPECT_TRUE(SplitCommandLine(L"   ").empty());
  // An empty list and a program that does not exist both answer ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(StartProgram({}, SW_SHOW), static_cast<UINT>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(StartProgram({L"/nonexistent/program"}, SW_SHOW), static_cast<UINT>(ERROR_FILE_NOT_FOUND));
  // A real start: the argument with blanks and shell characters arrives as one file name.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The name holds a blank, a semicolon and "$(x)"; a shell would split or substitute it, so a
  // file of exactly this name shows touch got it as one argument.
  const CString target = CString(dir.path().toStdWString().c_str()) + L"/a b;$(x).txt";
  // A result above 32 means the start succeeded.
  EXPECT_GT(StartProgram({L"touch", target}, SW_SHOW), 32u);
  // The name is turned into UTF-8 bytes so std::ifstream can open it.
  const std::string path = platform::TextToBytes(CP_UTF8, target);
  bool made = false;
  // The program runs on its own, so the file is polled for up to 500 rounds of 10 ms, about 5
  // seconds; qWait keeps Qt events flowing meanwhile.
  for (int i = 0; i < 500 && !made; ++i) {
    made = std::ifstream(path).good();
    if (!made) QTest::qWait(10);
  }
  EXPECT_TRUE(made);
}

}  // namespace
