// Tests of the resource library loader: the name rule and the folder search, refusal of files
// that are no sound resource library, texts and their cutting, bitmaps, reference counts and stale
// handles, the program's own resources, several threads, and the per-thread last error.
#include "platform/reslib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi.h"
#include "platform/resources.h"
#include "platform/winapp.h"

namespace reslib_test {

namespace fs = std::filesystem;

// The build supplies this path as a macro; the cases below rely on the library it names holding
// text 1 as "Hello", a 300-unit text 2 and a 2x2 bitmap 100.
const char* const kTestLib = TESTRESLIB_PATH;

// The text the test library builds its long entries from: 'a' + i % 10.
CString Pattern(int length) {
  std::u16string s;
  // Adding one char16_t per step keeps each letter a single UTF-16 unit; Pattern(12), for
  // instance, is "abcdefghijab" because i % 10 starts again at 'a' after 'j'.
  for (int i = 0; i < length; ++i) s += static_cast<char16_t>(u'a' + i % 10);
  return CString(s.c_str());
}

// True when the file is mapped into this process.
bool Mapped(const std::string& path) {
  std::ifstream maps("/proc/self/maps");
  const std::string name = fs::path(path).filename().string();
  // A line of /proc/self/maps that belongs to a file ends with that file's path, so only the tail
  // is compared with the bare file name, and a copy loaded from another folder matches as well.
  for (std::string line; std::getline(maps, line);) {
    // The size check keeps line.size() - name.size() from wrapping around, which would make
    // compare throw.
    if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0) return true;
  }
  return false;
}

// A temporary folder removed at scope end; the library folder override is reset with it.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp fills in the X's in place and creates the folder, so the name must be a writable
    // array; its text is copied into m_path before the array goes out of scope.
    char name[] = "/tmp/brelvano-reslib-XXXXXX";
    m_path = mkdtemp(name);
  }
  ~TempFolder() {
    // Clearing the override here means a test that pointed it at this folder never leaves later
    // loads searching a folder that is about to be removed.
    platform::SetLibraryFolder(CString());
    std::error_code ec;
    // The error_code overload keeps remove_all from throwing inside a destructor.
    fs::remove_all(m_path, ec);
  }
  const std::string& Path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// A loaded library freed at scope end.
class Lib {
 public:
  // m_h stays null when the load fails, and the destructor then frees nothing.
  explicit Lib(const CString& name) : m_h(LoadLibrary(name)) {}
  ~Lib() {
    if (m_h) FreeLibrary(m_h);
  }
  // Copying is barred so that one load is freed exactly once.
  Lib(const Lib&) = delete;
  Lib& operator=(const Lib&) = delete;
  HINSTANCE get() const { return m_h; }

 private:
  HINSTANCE m_h;
};

TEST(ResLib, NamesMapToTheSharedLibrarySuffix) {
  struct Case {
    const char* name;
    const char* mapped;
  } cases[] = {
      {"Texts.dll", "Texts.so"},     {"Texts.DLL", "Texts.so"},          {"Texts", "Texts.so"},
      {"dir\\Texts.dll", "dir/Texts.so"}, {"my.dir/Texts", "my.dir/Texts.so"}, {"libm.so.6", "libm.so.6"},
      {"Texts.dat", "Texts.dat"},    {"Texts.so", "Texts.so"},           {".dll", ".so"},
  };
  // By the cases: a ".dll" ending in any letter case becomes ".so", a name with no extension gains
  // ".so", backslashes turn into slashes, and any other extension, ".so.6" included, stays; a dot
  // inside a folder name is not taken for an extension.
  for (const Case& c : cases) {
    EXPECT_EQ(platform::MapLibraryFileName(CString(c.name)), CString(c.mapped)) << c.name;
  }
}

TEST(ResLib, FindsLibrariesByPathAndInTheProgramFolderFirst) {
  TempFolder tmp;
  // fake.so is plain text, so reaching it by "fake.dll" or by its full path must give
  // ERROR_BAD_EXE_FORMAT rather than ERROR_MOD_NOT_FOUND; Other.so is a real copy that exists only
  // in tmp.
  std::ofstream(tmp.File("fake.so")) << "not a shared library";
  fs::copy_file(kTestLib, tmp.File("Other.so"));

  struct Case {
    std::string name;
    bool useTempFolder;  // search tmp instead of the program's folder
    DWORD error;         // ERROR_SUCCESS: loads
  } cases[] = {
      {kTestLib, false, ERROR_SUCCESS},
      {"testreslib.dll", false, ERROR_SUCCESS},  // beside the test program
      {"testreslib", false, ERROR_SUCCESS},
      {"testreslib.dll", true, ERROR_MOD_NOT_FOUND},  // the override replaces the program's folder
      {"Other.dll", true, ERROR_SUCCESS},
      {"Other.dll", false, ERROR_MOD_NOT_FOUND},
      {"fake.dll", true, ERROR_BAD_EXE_FORMAT},
      {tmp.File("fake.dll"), false, ERROR_BAD_EXE_FORMAT},
      {"no-such-library.dll", false, ERROR_MOD_NOT_FOUND},
      {tmp.File("missing.dll"), false, ERROR_MOD_NOT_FOUND},
      {tmp.Path(), false, ERROR_MOD_NOT_FOUND},  // a folder
      {"", false, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // The override is set or cleared per case because the cases mix both searches; an empty
    // CString restores the program's folder.
    platform::SetLibraryFolder(c.useTempFolder ? CString(tmp.Path().c_str()) : CString());
    // A nonzero code set beforehand shows that a successful load writes ERROR_SUCCESS itself
    // instead of leaving the old value.
    SetLastError(12345);
    HINSTANCE h = LoadLibrary(CString(c.name.c_str()));
    EXPECT_EQ(GetLastError(), c.error) << c.name;
    EXPECT_EQ(h != nullptr, c.error == ERROR_SUCCESS) << c.name;
    if (h != nullptr) {
      CString text;
      // A maxChars of 0 returns the whole text, so 5 is the length of "Hello" and shows the
      // intended library was found.
      EXPECT_EQ(LoadString(h, 1, text, 0), 5) << c.name;
      // Freeing each success brings the reference count back to zero before the next case.
      EXPECT_TRUE(FreeLibrary(h));
    }
  }
}

TEST(ResLib, RefusesUnsoundTablesAndUnloadsThem) {
  const char* kinds[] = {"notable", "magic", "version", "nostrings", "notext", "nobitmap", "count", "nulltable"};
  for (const char* kind : kinds) {
    // Each kind names one prebuilt library in BADRESLIB_DIR that the loader must refuse.
    const std::string path = std::string(BADRESLIB_DIR) + "/badreslib_" + kind + ".so";
    ASSERT_TRUE(fs::exists(path)) << path;
    // Clearing the error first shows the ERROR_BAD_EXE_FORMAT comes from this refused load.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LoadLibrary(CString(path.c_str())), nullptr) << kind;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT)) << kind;
    // A refused library must also be unmapped, not only reported.
    EXPECT_FALSE(Mapped(path)) << kind << " stayed loaded";
  }
}

TEST(ResLib, TextsComeBackCutToTheRoomGiven) {
  Lib lib(kTestLib);
  ASSERT_NE(lib.get(), nullptr);
  // Its 28 UTF-16 units: "Line one" (8), the newline (1), "Linha dois: a" (13), "ção" (3), a space
  // (1) and the emoji as a surrogate pair (2).
  const CString lines(u"Line one\nLinha dois: a\u00e7\u00e3o \U0001F600");
  // maxChars counts the terminator, so room 3 keeps two units ("He") and room 1 keeps none, while
  // 0 means no cut; texts 2, 5 and 6 are long enough that room 260 yields their first 259 units.
  struct Case {
    UINT id;
    int maxChars;
    CString text;  // empty: nothing
    DWORD error;
  } cases[] = {
      {1, 260, L"Hello", ERROR_SUCCESS},  // the first entry of a repeated number wins
      {1, 3, L"He", ERROR_SUCCESS},
      {1, 1, L"", ERROR_SUCCESS},  // room for the terminator only
      {1, 0, L"Hello", ERROR_SUCCESS},
      {2, 260, Pattern(259), ERROR_SUCCESS},
      {2, 0, Pattern(300), ERROR_SUCCESS},
      {5, 260, Pattern(259), ERROR_SUCCESS},
      {6, 260, Pattern(259), ERROR_SUCCESS},
      {6, 261, Pattern(260), ERROR_SUCCESS},
      {3, 260, lines, ERROR_SUCCESS},
      {4, 260, L"", ERROR_RESOURCE_NAME_NOT_FOUND},  // an empty text reads as absent
      {999, 260, L"", ERROR_RESOURCE_NAME_NOT_FOUND},
      {1, -1, L"", ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // Starting from "stale" shows that a call returning nothing still empties out rather than
    // leaving the old text.
    CString out(L"stale");
    SetLastError(12345);
    const int n = LoadString(lib.get(), c.id, out, c.maxChars);
    EXPECT_EQ(out, c.text) << c.id << " / " << c.maxChars;
    // The return value is the number of units stored, without the terminator.
    EXPECT_EQ(n, c.text.GetLength()) << c.id << " / " << c.maxChars;
    // The error is checked wherever nothing came back, room 1 included: cutting to nothing still
    // reports ERROR_SUCCESS, while a missing or empty entry reports ERROR_RESOURCE_NAME_NOT_FOUND.
    if (c.text.IsEmpty()) {
      EXPECT_EQ(GetLastError(), c.error) << c.id << " / " << c.maxChars;
    }
  }
  EXPECT_EQ(lines.GetLength(), 28);  // the emoji counts two units
  EXPECT_EQ(lines.GetAt(8), L'\n');
}

TEST(ResLib, BitmapsAreDecodedCopiesThatOutliveTheLibrary) {
  HINSTANCE h = LoadLibrary(kTestLib);
  ASSERT_NE(h, nullptr);
  HBITMAP bmp = LoadBitmapFrom(h, 100);
  ASSERT_NE(bmp, nullptr);
  std::string bytes;
  // The bytes come back undecoded, starting with the "BM" signature of a bitmap file.
  EXPECT_TRUE(platform::GetBitmapResourceBytes(h, 100, bytes));
  EXPECT_EQ(bytes.size(), 70u);
  EXPECT_EQ(bytes.substr(0, 2), "BM");

  struct Bad {
    UINT id;
    DWORD error;
  } bad[] = {{101, ERROR_INVALID_DATA}, {102, ERROR_INVALID_DATA}, {103, ERROR_INVALID_DATA},
             {999, ERROR_RESOURCE_NAME_NOT_FOUND}};
  // Ids 101 to 103 are present but fail to decode and give ERROR_INVALID_DATA, unlike 999, which
  // is absent.
  for (const Bad& b : bad) {
    EXPECT_EQ(LoadBitmapFrom(h, b.id), nullptr) << b.id;
    EXPECT_EQ(GetLastError(), b.error) << b.id;
  }
  // bytes still holds the 70 bytes of id 100 here, so the check below shows that a failed lookup
  // clears it.
  EXPECT_FALSE(platform::GetBitmapResourceBytes(h, 999, bytes));
  EXPECT_TRUE(bytes.empty());

  ASSERT_TRUE(FreeLibrary(h));
  // Reading the picture only after FreeLibrary shows the HBITMAP holds its own decoded pixels, not
  // a view into the unmapped file.
  const QImage img = platform::ImageFromHBitmap(bmp);  // after the library is gone
  ASSERT_EQ(img.size(), QSize(2, 2));
  // The mask drops alpha, leaving 0xRRGGBB: magenta, red, green and blue in row order from the top
  // left.
  EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFFu, 0xFF00FFu);
  EXPECT_EQ(img.pixel(1, 0) & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(img.pixel(0, 1) & 0xFFFFFFu, 0x00FF00u);
  EXPECT_EQ(img.pixel(1, 1) & 0xFFFFFFu, 0x0000FFu);
  EXPECT_TRUE(DeleteObject(bmp));
}

TEST(ResLib, ReferencesAreCountedAndRetiredHandlesStayDead) {
  HINSTANCE first = LoadLibrary(kTestLib);
  ASSERT_NE(first, nullptr);
  // The full path and "testreslib.dll" resolve to one file, so the second load returns the same
  // handle and raises its count to two.
  EXPECT_EQ(LoadLibrary(CString("testreslib.dll")), first);  // the same file by another name
  CString text;
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(LoadString(first, 1, text, 260), 5) << "one reference is left";
  EXPECT_TRUE(Mapped(kTestLib));
  EXPECT_TRUE(FreeLibrary(first));
  // The second free drops the last reference and unmaps the file.
  EXPECT_FALSE(Mapped(kTestLib));

  // A retired handle, null and a made-up value are treated alike: each call fails with
  // ERROR_INVALID_HANDLE, and an extra FreeLibrary is refused instead of counted.
  for (HINSTANCE dead : {first, static_cast<HINSTANCE>(nullptr), reinterpret_cast<HINSTANCE>(uintptr_t{0x1234})}) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LoadString(dead, 1, text, 260), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(LoadBitmapFrom(dead, 100), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FreeLibrary(dead));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }

  Lib again(kTestLib);
  ASSERT_NE(again.get(), nullptr);
  // A new load of the same file gets a fresh handle value, so a kept copy of the retired one
  // cannot reach it.
  EXPECT_NE(again.get(), first) << "a retired handle was given out again";
}

TEST(ResLib, TheProgramsOwnHandleReadsItsOwnResources) {
  // The table answers for the program's own handle; returning false marks an id as absent, as 43
  // is below.
  platform::SetStringTable([](UINT id, CString& out) {
    if (id != 42) return false;
    out = L"Own text";
    return true;
  });
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(QColor(10, 20, 30));
  platform::RegisterBitmapResource(4242, image);

  HINSTANCE self = AfxGetInstanceHandle();
  CString text;
  // 8 is the length of "Own text".
  EXPECT_EQ(LoadString(self, 42, text, 260), 8);
  EXPECT_EQ(text, CString(L"Own text"));
  EXPECT_EQ(LoadString(self, 43, text, 260), 0);
  HBITMAP bmp = LoadBitmapFrom(self, 4242);
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(platform::ImageFromHBitmap(bmp).size(), QSize(3, 2));
  EXPECT_TRUE(DeleteObject(bmp));
  EXPECT_EQ(LoadBitmapFrom(self, 4243), nullptr);
  // The program's own handle is no loaded library and cannot be freed.
  EXPECT_FALSE(FreeLibrary(self));

  // Both registrations are undone so later tests see no leftover resources.
  platform::SetStringTable({});
  platform::UnregisterResource(4242);
}

TEST(ResLib, ManyThreadsLoadReadAndFreeTogether) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // Eight threads each run 100 rounds of load, read and free on one file, so changes to its
    // shared reference count interleave.
    threads.emplace_back([&failures] {
      for (int i = 0; i < 100; ++i) {
        HINSTANCE h = LoadLibrary(kTestLib);
        CString text;
        // Text 2 at room 260 is its first 259 units; a null handle, a wrong length or a failed
        // free each count once.
        if (h == nullptr || LoadString(h, 2, text, 260) != 259 || !FreeLibrary(h)) ++failures;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  // Equal numbers of loads and frees must leave the file unmapped.
  EXPECT_FALSE(Mapped(kTestLib)) << "a reference was lost";
}

TEST(ResLib, TheLastErrorBelongsToEachThread) {
  SetLastError(5);
  DWORD seen = 0;
  std::thread other([&seen] {
    // A new thread starts at ERROR_SUCCESS, not at the 5 set on the main thread.
    seen = GetLastError();
    // The failing load sets only this thread's error, so the main thread still reads 5 afterwards.
    LoadLibrary(CString("no-such-library.dll"));
  });
  other.join();
  EXPECT_EQ(seen, static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(GetLastError(), 5u);
}

}  // namespace
