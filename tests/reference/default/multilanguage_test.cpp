// Tests of the language step and the language library holder: the choice by the "Language"
// value, its repair, the texts of the delivered libraries, cutting, failures and their trace,
// reloading, shared holders, and the button faces.
#include "reference/default/multilanguage.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/registry.h"
#include "platform/reslib.h"
#include "reference/default/appregsettings.h"
#include "regtest_support.h"

namespace multilanguage_test {

// The key under HKEY_CURRENT_USER that holds the "Language" value. The first test checks that the
// settings object names this same key, so SetLanguage and StoredLanguage touch exactly what the
// language step reads and writes.
const CString kKey(L"Software\\Kestova.Inc.\\Brelvano_v5");
// LoadString returns this text whenever an id cannot be loaded: when no library is held, when the
// library lacks the id, or when the entry is empty.
const CString kError(L"ERROR");
// The face bitmap ids come in two halves of three. The last bitmap test pairs element i with
// element i + 3 as two faces of one button, so both halves must keep the same order. Only id 1014
// in the library for value 22 is stored with 8 bits per pixel.
const UINT kFaces[] = {1012, 1013, 1014, 2000, 2001, 2004};

// The ids a library is asked for in the tests below: every message, the parameter names and the
// help texts the libraries carry.
std::vector<UINT> SampleIds() {
  std::vector<UINT> ids;
  // 1000 through 1066 inclusive is 67 ids, so with the eleven below the list holds 78.
  for (UINT id = 1000; id <= 1066; ++id) ids.push_back(id);
  for (UINT id : {1101u, 1102u, 1129u, 1132u, 1229u, 1230u, 1763u, 2000u, 2001u, 2002u, 2011u}) ids.push_back(id);
  return ids;
}

// The text the test library builds its long entries from: 'a' + i % 10.
CString Pattern(int length) {
  std::u16string s;
  // The letters cycle from 'a' to 'j', so Pattern(12) is "abcdefghijab". A cut entry must equal
  // the pattern of the cut length.
  for (int i = 0; i < length; ++i) s += static_cast<char16_t>(u'a' + i % 10);
  return CString(s.c_str());
}

// The mask drops the top byte, which QImage uses for alpha, so a pixel counts as magenta by its
// RGB value alone.
bool IsMagenta(const QImage& img, int x, int y) { return (img.pixel(x, y) & 0xFFFFFFu) == 0xFF00FFu; }

class MultiLanguageTest : public regtest::RegistryTest {
 protected:
  void TearDown() override {
    // Frees the fixture's library before the base class tears down the registry, so no library
    // handle outlives the test.
    m_language.FreeLanguage();
    RegistryTest::TearDown();
  }
  // ASSERT_TRUE needs a void function. A failure returns from this helper only, not from the
  // calling test.
  static void SetLanguage(DWORD value) { ASSERT_TRUE(platform::reg::SetDword(HKEY_CURRENT_USER, kKey, L"Language", value)); }
  static bool StoredLanguage(DWORD& value) { return platform::reg::GetDword(HKEY_CURRENT_USER, kKey, L"Language", value); }
  // Loads the library for a language value through the language step.
  HINSTANCE LoadFor(DWORD value) {
    // Every call reuses m_settings and m_language, so each load replaces whatever library the
    // fixture's holder had before.
    SetLanguage(value);
    return PrepareAndLoadLanguage(m_settings, m_language);
  }

  CAppRegSettings m_settings;
  CMultiLanguage m_language;
};

TEST_F(MultiLanguageTest, TheFirstStartChoosesEnglish) {
  // A fresh registry stores nothing yet, so the step itself must write 9.
  DWORD stored = 0;
  ASSERT_FALSE(StoredLanguage(stored));
  EXPECT_NE(PrepareAndLoadLanguage(m_settings, m_language), nullptr);
  ASSERT_TRUE(StoredLanguage(stored));
  EXPECT_EQ(stored, 9u);
  EXPECT_EQ(m_language.LoadString(1001), CString(L"Really want to exit ?"));
  EXPECT_EQ(m_language.GetLanguageIndex(), 1);
  EXPECT_EQ(m_settings.GetRegistryKeyName(), kKey);
}

TEST_F(MultiLanguageTest, TheLanguageValueChoosesTheLibrary) {
  // Each row holds the value written, the value found afterwards, whether a library handle comes
  // back, the index the holder reports, and the texts for ids 1001 and 1066. Value 22 delivers a
  // library that lacks 1066.
  struct Case {
    DWORD value;
    DWORD storedAfter;
    bool delivered;
    int index;
    const wchar_t* exitText;  // 1001
    const wchar_t* gpsText;   // 1066
  } cases[] = {
      {9, 9, true, 1, L"Really want to exit ?", L"GPS Turned Off"},
      {22, 22, true, 3, L"Deseja sair do programa?", L"ERROR"},
      {10, 10, false, 4, L"ERROR", L"ERROR"},
      {25, 25, false, 2, L"ERROR", L"ERROR"},
      {0, 0, false, 0, L"ERROR", L"ERROR"},
      {18, 18, false, 0, L"ERROR", L"ERROR"},
      {0xFFFFFFFFu, 9, true, 1, L"Really want to exit ?", L"GPS Turned Off"},  // reads as the missing mark
  };
  for (const Case& c : cases) {
    // A fresh holder per row keeps one row's library from leaking into the next; only m_settings
    // is shared.
    CMultiLanguage language;
    SetLanguage(c.value);
    regtest::StderrCapture quiet;  // the failed lookups trace
    HINSTANCE h = PrepareAndLoadLanguage(m_settings, language);
    EXPECT_EQ(h != nullptr, c.delivered) << c.value;
    EXPECT_EQ(language.GetInstanceHandle(), h) << c.value;
    EXPECT_EQ(language.GetLanguageIndex(), c.index) << c.value;
    DWORD stored = 0;
    EXPECT_TRUE(StoredLanguage(stored));
    // Only 0xFFFFFFFF is rewritten, to 9. Every other row keeps the value as written, even when no
    // library is delivered for it.
    EXPECT_EQ(stored, c.storedAfter) << c.value;
    EXPECT_EQ(language.LoadString(1001), CString(c.exitText)) << c.value;
    EXPECT_EQ(language.LoadString(1066), CString(c.gpsText)) << c.value;
    if (!c.delivered) {
      // Without a library the holder answers kError for all 78 sample ids and gives no bitmap.
      for (UINT id : SampleIds()) EXPECT_EQ(language.LoadString(id), kError) << c.value << " / " << id;
      EXPECT_EQ(language.LoadBitmap(2000), nullptr) << c.value;
    }
  }
}

TEST_F(MultiLanguageTest, ALanguageOfAnotherTypeIsReplacedByEnglish) {
  // Each row stores "Language" raw, with a type other than DWORD. The step replaces it with the
  // DWORD 9 whatever the content, even the text "22".
  struct Case {
    const char* what;
    DWORD type;
    std::string bytes;
  } cases[] = {
      {"the text 9", REG_SZ, std::string("9\0\0\0", 4)},
      {"the text 22", REG_SZ, std::string("2\0" "2\0\0\0", 6)},
      {"binary", REG_BINARY, std::string("\x16\0\0\0", 4)},
  };
  for (const Case& c : cases) {
    HKEY h = nullptr;
    // Creating a key that already exists opens it, so each row overwrites the same value.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(h, L"Language", 0, c.type, reinterpret_cast<const BYTE*>(c.bytes.data()),
                            static_cast<DWORD>(c.bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(h);
    CMultiLanguage language;
    EXPECT_NE(PrepareAndLoadLanguage(m_settings, language), nullptr) << c.what;
    DWORD stored = 0;
    EXPECT_TRUE(StoredLanguage(stored)) << c.what;
    EXPECT_EQ(stored, 9u) << c.what;
    EXPECT_EQ(language.LoadString(1001), CString(L"Really want to exit ?")) << c.what;
  }
}

TEST_F(MultiLanguageTest, TheDeliveredLibrariesHoldTheirTexts) {
  // Each row lists the sample ids that must come back as kError; every other sample id must load.
  // Value 9 lacks only 1020, while value 22 also lacks 1062 and 1066.
  struct Case {
    DWORD language;
    std::vector<UINT> missing;  // among the sample ids
  } cases[] = {
      {9, {1020}},
      {22, {1020, 1062, 1066}},
  };
  for (const Case& c : cases) {
    ASSERT_NE(LoadFor(c.language), nullptr);
    regtest::StderrCapture quiet;
    for (UINT id : SampleIds()) {
      const bool absent = std::find(c.missing.begin(), c.missing.end(), id) != c.missing.end();
      // The booleans are compared, so the check fails both when a listed id loads and when an
      // unlisted id fails.
      EXPECT_EQ(m_language.LoadString(id) == kError, absent) << c.language << " / " << id;
    }
  }
  // Line breaks and characters beyond ASCII arrive as such.
  ASSERT_NE(LoadFor(9), nullptr);
  EXPECT_EQ(m_language.LoadString(1004), CString(L"Profile Not Found\nLoad Profile First"));
  ASSERT_NE(LoadFor(22), nullptr);
  EXPECT_EQ(m_language.LoadString(1017), CString(u"A cerca eletr\u00f4nica ser\u00e1 removida.\nContinuar?"));
  EXPECT_EQ(m_language.LoadString(1129), CString(u"Autentica\u00e7\u00e3o"));
  EXPECT_EQ(m_language.LoadString(2002), CString(L"APN:Access Point Name")) << "help texts stay English";
  // For id 1008 the Portuguese library gives neither kError nor the English wording, so this
  // message is translated while the help texts are not.
  const CString fill = m_language.LoadString(1008);
  EXPECT_NE(fill, kError);
  EXPECT_NE(fill, CString(L"Fill Option Please"));
}

TEST_F(MultiLanguageTest, TheLongHelpTextComesBackWhole) {
  CString english;
  // Value 9 is visited first, so english holds the English text before the Portuguese pass
  // compares against it.
  for (DWORD language : {9u, 22u}) {
    ASSERT_NE(LoadFor(language), nullptr);
    const CString text = m_language.LoadString(2001);
    EXPECT_EQ(text.GetLength(), 131) << language;
    int breaks = 0;
    for (int i = 0; i < text.GetLength(); ++i) breaks += text.GetAt(i) == L'\n' ? 1 : 0;
    EXPECT_EQ(breaks, 2) << language;
    const int colon = text.Find(L':');
    EXPECT_GT(colon, 0) << "name:description";
    // Find returns -1 when a character is absent, so this check also fails if the text has no line
    // break.
    EXPECT_LT(colon, text.Find(L'\n'));
    if (language == 9) english = text;
    else EXPECT_EQ(text, english) << "both libraries hold the help texts in English";
    EXPECT_EQ(m_language.LoadString(2000), CString(L"START"));
    EXPECT_EQ(m_language.LoadString(2011), CString(L"TR ID:Transaction ID\nMust be 4 digits"));
  }
}

TEST_F(MultiLanguageTest, LongTextsAreCutTo259Characters) {
  // The test library stands in for the Korean one, looked for in a folder of this test's own.
  std::filesystem::copy_file(TESTRESLIB_PATH, Folder() + "/Trelisko.so");
  // The folder is set before LoadFor, so the load for value 0 finds the copied library. In the
  // language table, value 0 loads nothing from the default folder.
  platform::SetLibraryFolder(CString(Folder().c_str()));
  ASSERT_NE(LoadFor(0), nullptr);
  // Ids 2, 6 and 5 hold 300, 260 and 259 characters. All three come back as the 259-character
  // pattern, and the empty entry at id 4 reads as a failure.
  struct Case {
    UINT id;
    CString text;
  } cases[] = {
      {1, L"Hello"},
      {2, Pattern(259)},  // 300 characters stored
      {6, Pattern(259)},  // 260
      {5, Pattern(259)},  // 259: whole
      {4, kError},        // empty
  };
  regtest::StderrCapture quiet;
  for (const Case& c : cases) EXPECT_EQ(m_language.LoadString(c.id), c.text) << c.id;
}

TEST_F(MultiLanguageTest, FailedLookupsAreTracedWithTheLastError) {
  // The library for value 22 lacks id 1066, so this lookup fails even though a library is loaded.
  ASSERT_NE(LoadFor(22), nullptr);
  {
    regtest::StderrCapture err;
    EXPECT_EQ(m_language.LoadString(1066), kError);
    // The trace is a fixed prefix, the platform's last error code and a newline, written to
    // stderr.
    EXPECT_EQ(err.Text(), "STRING LOAD ERROR! 1814\n");
  }
  // Once no library is held, only the prefix of the trace is checked; the number after it is not.
  EXPECT_EQ(LoadFor(10), nullptr);
  {
    regtest::StderrCapture err;
    EXPECT_EQ(m_language.LoadString(1001), kError);
    EXPECT_EQ(err.Text().rfind("STRING LOAD ERROR! ", 0), 0u);
  }
}

TEST_F(MultiLanguageTest, LoadingAgainFreesTheLibraryLoadedBefore) {
  HINSTANCE english = LoadFor(9);
  ASSERT_NE(english, nullptr);
  // Loading 22 through the same holder must release the English library first.
  HINSTANCE portuguese = LoadFor(22);
  ASSERT_NE(portuguese, nullptr);
  EXPECT_NE(portuguese, english);
  EXPECT_EQ(m_language.LoadString(1001), CString(L"Deseja sair do programa?"));
  CString text;
  // The platform LoadString returns the number of characters copied. A result of 0 on the old
  // handle shows that the English library was freed; the streamed message appears only if a count
  // came back.
  EXPECT_EQ(LoadString(english, 1001, text, 260), 0) << "the English library is still loaded";

  // A failed load still releases the library held before and leaves the holder without a handle.
  EXPECT_EQ(LoadFor(10), nullptr);  // a library that is not delivered
  EXPECT_EQ(m_language.GetInstanceHandle(), nullptr);
  EXPECT_EQ(LoadString(portuguese, 1001, text, 260), 0) << "the Portuguese library is still loaded";
}

TEST_F(MultiLanguageTest, HoldersShareTheLibraryAndFreeOnlyTheirOwnReference) {
  SetLanguage(9);
  HINSTANCE shared = nullptr;
  {
    CMultiLanguage first;
    CAppRegSettings otherSettings;
    // Two holders that load the same value get the same handle, so each holder frees only its own
    // use of one loaded library.
    shared = PrepareAndLoadLanguage(m_settings, m_language);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(PrepareAndLoadLanguage(otherSettings, first), shared);

    m_language.FreeLanguage();
    m_language.FreeLanguage();  // a second time does nothing
    EXPECT_EQ(m_language.GetInstanceHandle(), nullptr);
    regtest::StderrCapture quiet;
    EXPECT_EQ(m_language.LoadString(1001), kError);
    // The other holder still reads texts after m_language has let go.
    EXPECT_EQ(first.LoadString(1001), CString(L"Really want to exit ?"));
  }  // the destructor of the last holder frees the library
  CString text;
  // Zero characters once the last holder is gone shows the library was unloaded. The TearDown call
  // then has nothing left to free.
  EXPECT_EQ(LoadString(shared, 1001, text, 260), 0);
}

TEST_F(MultiLanguageTest, TheButtonFacesAreTransparentCornered77By27Bitmaps) {
  std::vector<QImage> faces[2];
  for (int lang = 0; lang < 2; ++lang) {
    const DWORD value = lang == 0 ? 9 : 22;
    ASSERT_NE(LoadFor(value), nullptr);
    std::vector<HBITMAP> handles;
    for (UINT id : kFaces) {
      std::string bytes;
      // The raw resource bytes are checked before loading. The byte at offset 28 is read as the
      // bit depth: 24 everywhere except id 1014 of value 22, which has 8.
      ASSERT_TRUE(platform::GetBitmapResourceBytes(m_language.GetInstanceHandle(), id, bytes)) << value << "/" << id;
      ASSERT_GT(bytes.size(), 30u);
      const int bits = static_cast<unsigned char>(bytes[28]);
      EXPECT_EQ(bits, value == 22 && id == 1014 ? 8 : 24) << value << "/" << id;
      HBITMAP h = m_language.LoadBitmap(id);
      ASSERT_NE(h, nullptr) << value << "/" << id;
      handles.push_back(h);
    }
    // Id 1015 is not one of the faces and yields no bitmap.
    EXPECT_EQ(m_language.LoadBitmap(1015), nullptr);
    m_language.FreeLanguage();  // the bitmaps are copies that stay
    for (size_t i = 0; i < handles.size(); ++i) {
      // The images are taken after the library was freed, so this step also shows that the copies
      // stay usable.
      const QImage img = platform::ImageFromHBitmap(handles[i]);
      ASSERT_EQ(img.size(), QSize(77, 27)) << value << "/" << kFaces[i];
      for (QPoint corner : {QPoint(0, 0), QPoint(76, 0), QPoint(0, 26), QPoint(76, 26)}) {
        EXPECT_TRUE(IsMagenta(img, corner.x(), corner.y())) << value << "/" << kFaces[i];
      }
      int face = 0;
      for (int y = 0; y < 27; ++y) {
        for (int x = 0; x < 77; ++x) face += IsMagenta(img, x, y) ? 0 : 1;
      }
      // 77 * 27 is 2079 pixels. More than 1871 must be non-magenta, which leaves at most 207
      // magenta pixels around the corners.
      EXPECT_GT(face, 77 * 27 * 9 / 10) << "the face fills the bitmap";
      faces[lang].push_back(img);
      // The copies belong to the test, which deletes each handle once its image is taken.
      EXPECT_TRUE(DeleteObject(handles[i]));
    }
  }
  for (int lang = 0; lang < 2; ++lang) {
    // i + 3 pairs the two halves of kFaces. (i + 1) % 3 compares 0 with 1, 1 with 2, and 2 with 0.
    for (size_t i = 0; i < 3; ++i) EXPECT_NE(faces[lang][i], faces[lang][i + 3]) << "in and normal faces differ";
    for (size_t i = 0; i < 3; ++i) EXPECT_NE(faces[lang][i], faces[lang][(i + 1) % 3]) << "each button has its face";
  }
  for (size_t i = 0; i < 6; ++i) EXPECT_NE(faces[0][i], faces[1][i]) << "the words are the language's";
}

TEST_F(MultiLanguageTest, ABitmapLoadsOnlyIntoAnEmptyObject) {
  ASSERT_NE(LoadFor(9), nullptr);
  CBitmap bitmap;
  // A missing id fails and leaves the object empty.
  EXPECT_FALSE(m_language.LoadBitmap(1015, bitmap));
  EXPECT_EQ(bitmap.GetSafeHandle(), nullptr);
  ASSERT_TRUE(m_language.LoadBitmap(2000, bitmap));
  BITMAP info{};
  ASSERT_NE(bitmap.GetBitmap(&info), 0);
  EXPECT_EQ(info.bmWidth, 77);
  EXPECT_EQ(info.bmHeight, 27);
  const HGDIOBJ held = bitmap.GetSafeHandle();
  // Id 2001 is a real face, so this refusal comes only from the object already holding a bitmap;
  // the old handle stays.
  EXPECT_FALSE(m_language.LoadBitmap(2001, bitmap));
  EXPECT_EQ(bitmap.GetSafeHandle(), held);
}

}  // namespace
