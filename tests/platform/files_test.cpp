// Tests of the file helpers: wildcard search, whole-file reads and atomic writes, copies, renames.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using platform::JoinPath;

namespace files_test {

// Each test gets a new private folder under the system temp directory, removed afterwards. root_
// holds it as a narrow string for std::filesystem and POSIX calls, and dir_ holds it as the
// CString the platform helpers take.
class Files : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing X's in place, so it is handed the string's own writable
    // buffer.
    std::string tmpl = (std::filesystem::temp_directory_path() / "brelvano-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
    root_ = tmpl;
    // mkdtemp creates the folder with mode 0700; widening it to 0755 lets a child that has
    // switched to another user in InChild reach the folders inside.
    chmod(root_.c_str(), 0755);
    dir_ = CString::FromUtf8(root_);
  }
  void TearDown() override {
    // Read-only folders made by a test must not stop the clean-up.
    std::error_code ec;
    // Passing ec makes construction and increment report errors instead of throwing, so an
    // unreadable entry cannot abort TearDown.
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      // Entries cannot be unlinked from a folder without write permission, so rights are restored
      // on every folder before remove_all.
      if (it->is_directory(ec)) chmod(it->path().c_str(), 0755);
    }
    std::filesystem::remove_all(root_, ec);
  }

  // A name with slashes reaches into subfolders of the test folder.
  CString Path(const char* name) const { return JoinPath(dir_, CString(name)); }

  // An ASSERT in a void helper returns only from the helper, so the calling test keeps running
  // after a failed write.
  void Put(const char* name, const std::string& bytes) const {
    ASSERT_TRUE(platform::WriteWholeFile(Path(name), bytes)) << name;
  }

  std::string Get(const char* name) const {
    std::string bytes;
    // EXPECT is used here because ASSERT cannot return from a function with a value; on failure
    // the test still gets whatever bytes holds.
    EXPECT_TRUE(platform::ReadWholeFile(Path(name), bytes)) << name;
    return bytes;
  }

  // Every name in a folder (recursively, relative), sorted: shows leftover temporary files.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_)) {
      // Paths relative to root_ keep comparisons independent of the random folder name. A
      // subfolder appears both as "sub" and in names like "sub/inner.txt".
      names.push_back(std::filesystem::relative(e.path(), root_).string());
    }
    // Sorting removes any dependence on the order the directory walk yields entries.
    std::sort(names.begin(), names.end());
    return names;
  }

  mode_t Mode(const char* name) const {
    struct stat st {};
    EXPECT_EQ(stat(Path(name).ToUtf8().c_str(), &st), 0) << name;
    // The 07777 mask keeps permission and setuid/setgid/sticky bits and drops the file type bits,
    // so a plain rw-r--r-- file compares equal to 0644u. If stat fails, st stays zeroed and this
    // gives 0.
    return st.st_mode & 07777;
  }

  std::string root_;
  CString dir_;
};

// Runs fn in a child process (as an unprivileged user when asked and we are root) and returns
// what it returned; -1 when the child did not exit normally.
int InChild(const std::function<bool()>& fn, bool dropPrivileges) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (dropPrivileges && geteuid() == 0) {
      // The group is changed first because after setuid gives up root the process may no longer
      // change its group. Exit code 3 marks a failed switch and differs from both results.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    }
    // A std::exit inside a running test ends with code 1, as EarlyExitTest shows, and that would
    // read as true. _exit avoids this and skips the copied parent's exit handlers and stdio
    // flushing.
    _exit(fn() ? 1 : 0);
  }
  int status = 0;
  // A failed fork, a failed wait or a child ended by a signal all give -1, which matches neither
  // expected result.
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}


TEST_F(Files, WriteThenReadRoundTripsAnyBytes) {
  // The binary case passes its length, 11, so the string keeps its embedded NULs instead of
  // stopping at the first one.
  const std::string cases[] = {
      std::string(),
      std::string("one line\r\n"),
      std::string("\0\xFF\x01 binary\0", 11),
      std::string(200000, 'x'),
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    // Writing the same name each time also exercises replacing an existing file.
    Put("data.bin", bytes);
    EXPECT_EQ(Get("data.bin"), bytes);
    EXPECT_EQ(platform::FileSize(Path("data.bin")), static_cast<long long>(bytes.size()));
  }
  // Entries must list the name under the same UTF-8 bytes and nothing else beside data.bin, so no
  // temporary file is left behind.
  Put("\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 a\xC3\xA7\xC3\xA3o.txt", "k");  // "한국어 ação.txt"
  EXPECT_EQ(Entries(), (std::vector<std::string>{"data.bin",
                                                 "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 a\xC3\xA7\xC3\xA3o.txt"}));
}

TEST_F(Files, FailedWritesLeaveTheOldFileAndNoTemporaryFile) {
  Put("existing.txt", "old");
  ASSERT_TRUE(platform::CreateFolder(Path("sub")));
  const std::vector<std::string> before = Entries();
  // Each path fails for a different reason. An unchanged Entries after each attempt shows that no
  // temporary or partial file was left.
  const char* paths[] = {
      "existing.txt/child.txt",  // parent is a file
      "nofolder/x.txt",          // missing folder
      "sub",                     // target is a folder
      "sub/",                    // no file name
  };
  for (const char* p : paths) {
    SCOPED_TRACE(p);
    EXPECT_FALSE(platform::WriteWholeFile(Path(p), "new"));
    EXPECT_EQ(Entries(), before);
  }
  EXPECT_FALSE(platform::WriteWholeFile(CString(), "new"));
  EXPECT_EQ(Get("existing.txt"), "old");
}

TEST_F(Files, WriteIntoAReadOnlyFolderFailsAndKeepsTheOldFile) {
  ASSERT_TRUE(platform::CreateFolder(Path("ro")));
  Put("ro/keep.txt", "old");
  // keep.txt keeps its own mode, so only the folder's missing write right can explain a refusal.
  ASSERT_EQ(chmod(Path("ro").ToUtf8().c_str(), 0555), 0);
  ASSERT_TRUE(platform::CreateFolder(Path("rw")));
  ASSERT_EQ(chmod(Path("rw").ToUtf8().c_str(), 0777), 0);
  // The same user can write where the folder allows it, so the refusal below is the folder's.
  const CString allowed = Path("rw/new.txt");
  // Root ignores folder permissions, so both writes run in a child that drops to a non-root id
  // when needed. This first write returning true (1) shows the switched user can write at all.
  ASSERT_EQ(InChild([&] { return platform::WriteWholeFile(allowed, "new"); }, true), 1);
  const std::vector<std::string> before = Entries();
  const CString target = Path("ro/keep.txt");
  // 0 means WriteWholeFile returned false; -1 would mean the child crashed instead.
  EXPECT_EQ(InChild([&] { return platform::WriteWholeFile(target, "new"); }, true), 0);
  EXPECT_EQ(Get("ro/keep.txt"), "old");
  EXPECT_EQ(Entries(), before);
}

TEST_F(Files, WriteFailingMidwayKeepsTheOldFile) {
  Put("big.txt", "old");
  const std::vector<std::string> before = Entries();
  const CString target = Path("big.txt");
  // The file size limit makes the write of the temporary file fail part of the way.
  EXPECT_EQ(InChild(
                [&] {
                  // Going past RLIMIT_FSIZE would otherwise kill the child with SIGXFSZ, making
                  // InChild return -1. Ignored, the oversized write fails with an error that
                  // WriteWholeFile must report.
                  signal(SIGXFSZ, SIG_IGN);
                  // A 1024-byte limit stops the 100000-byte temporary file part way. It is set
                  // only in the child, so the parent's later reads are unaffected.
                  struct rlimit limit {1024, 1024};
                  setrlimit(RLIMIT_FSIZE, &limit);
                  return platform::WriteWholeFile(target, std::string(100000, 'n'));
                },
                false),
            0);
  EXPECT_EQ(Get("big.txt"), "old");
  EXPECT_EQ(Entries(), before);
}

TEST_F(Files, PermissionsAndSymbolicLinks) {
  // With umask 022, a new file is expected as 0644, that is, 0666 with group and other write
  // cleared. umask is process-wide, so the old value is put back below.
  const mode_t old = umask(022);
  Put("new.txt", "a");
  EXPECT_EQ(Mode("new.txt"), 0644u);
  ASSERT_EQ(chmod(Path("new.txt").ToUtf8().c_str(), 0600), 0);
  // Rewriting a file changed to 0600 must keep 0600 rather than fall back to the umask default.
  Put("new.txt", "b");
  EXPECT_EQ(Mode("new.txt"), 0600u);
  umask(old);

  // The relative target resolves against the link's own folder, the test folder.
  ASSERT_EQ(symlink("new.txt", Path("link.txt").ToUtf8().c_str()), 0);
  // Writing through the link must change its target. The lstat check shows the link itself stays a
  // symbolic link and is not replaced by a regular file.
  Put("link.txt", "through the link");
  EXPECT_EQ(Get("new.txt"), "through the link");
  struct stat st {};
  ASSERT_EQ(lstat(Path("link.txt").ToUtf8().c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(Files, WildcardsInTheLastComponent) {
  for (const char* name : {"a.txt", "B.TXT", "data1.bin", "data22.bin", "noext"}) Put(name, "x");
  ASSERT_TRUE(platform::CreateFolder(Path("sub")));
  Put("sub/inner.txt", "x");

  struct Case {
    const char* pattern;
    std::vector<std::string> found;  // names, sorted
  };
  // Expected names are in byte order, so uppercase "B.TXT" comes before "a.txt"; FindFiles must
  // return that same order.
  const Case cases[] = {
      {"*.txt", {"B.TXT", "a.txt"}},
      {"*.TXT", {"B.TXT", "a.txt"}},  // without regard to case
      {"data?.bin", {"data1.bin"}},
      {"data??.bin", {"data22.bin"}},
      {"data???.bin", {}},
      {"data*", {"data1.bin", "data22.bin"}},
      {"*.*", {"B.TXT", "a.txt", "data1.bin", "data22.bin", "noext", "sub"}},
      {"*", {"B.TXT", "a.txt", "data1.bin", "data22.bin", "noext", "sub"}},
      {"*e*t", {"noext"}},
      {"s?b", {"sub"}},
      {"*.csv", {}},
      {"noext", {"noext"}},  // no wildcard: the path itself
      {"missing", {}},
      {"sub/*.txt", {"sub/inner.txt"}},
      {"nofolder/*.txt", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::vector<CString> expected;
    for (const std::string& n : c.found) expected.push_back(Path(n.c_str()));
    EXPECT_EQ(platform::FindFiles(Path(c.pattern)), expected);
    EXPECT_EQ(platform::FileExists(Path(c.pattern)), !c.found.empty());
  }
  // An empty path finds nothing rather than listing the current folder.
  EXPECT_FALSE(platform::FileExists(CString()));
  EXPECT_TRUE(platform::FindFiles(CString()).empty());
}

TEST_F(Files, RelativePatternsUseTheCurrentFolder) {
  Put("rel.txt", "x");
  // The current folder is process-wide, so it is saved here and restored at the end.
  const CString saved = platform::GetCurrentFolder();
  ASSERT_TRUE(platform::SetCurrentFolder(dir_));
  // canonical resolves any symbolic links in the temp path, since the folder reported after the
  // change is the resolved one.
  EXPECT_EQ(platform::GetCurrentFolder(), CString::FromUtf8(std::filesystem::canonical(root_).string()));
  EXPECT_TRUE(platform::FileExists(L"rel.txt"));
  // A relative pattern yields relative results, not paths joined to the current folder.
  EXPECT_EQ(platform::FindFiles(L"r*.txt"), (std::vector<CString>{L"rel.txt"}));
  EXPECT_FALSE(platform::SetCurrentFolder(Path("missing")));
  EXPECT_FALSE(platform::SetCurrentFolder(CString()));
  ASSERT_TRUE(platform::SetCurrentFolder(saved));
}

TEST_F(Files, CreateAndDelete) {
  Put("file", "x");
  struct FolderCase {
    const char* name;
    bool ok;
  };
  // Creating "new" twice succeeds both times, so an existing folder counts as success. A file of
  // the same name fails, and a missing parent is not created.
  const FolderCase folders[] = {{"new", true}, {"new", true}, {"file", false}, {"no/parent", false}};
  for (const FolderCase& c : folders) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::CreateFolder(Path(c.name)), c.ok);
  }
  EXPECT_FALSE(platform::CreateFolder(CString()));
  EXPECT_TRUE(std::filesystem::is_directory(root_ + "/new"));

  EXPECT_FALSE(platform::DeleteFile(Path("new")));  // not a folder
  EXPECT_TRUE(platform::DeleteFile(Path("file")));
  // The second delete fails because the file is already gone.
  EXPECT_FALSE(platform::DeleteFile(Path("file")));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"new"}));
}

TEST_F(Files, ReadFailuresAndSizes) {
  // Starting from stale content checks that a failed read empties the output.
  std::string bytes = "stale";
  EXPECT_FALSE(platform::ReadWholeFile(Path("missing"), bytes));
  EXPECT_TRUE(bytes.empty());
  bytes = "stale";
  EXPECT_FALSE(platform::ReadWholeFile(dir_, bytes));
  EXPECT_TRUE(bytes.empty());
  Put("empty", "");
  EXPECT_TRUE(platform::ReadWholeFile(Path("empty"), bytes));
  EXPECT_TRUE(bytes.empty());

  EXPECT_EQ(platform::FileSize(Path("empty")), 0);
  EXPECT_EQ(platform::FileSize(Path("missing")), -1);
  EXPECT_EQ(platform::FileSize(dir_), -1);

  // Opening for reading: what is refused says why in errno.
  Put("three", "abc");
  ASSERT_EQ(mkfifo(Path("pipe").ToUtf8().c_str(), 0600), 0);
  struct Open {
    const char* name;
    CString path;
    long long maxBytes;
    int err;  // 0: opens
  };
  // A 3-byte file fails with EFBIG under a limit of 2 but opens under 3, so the limit is
  // inclusive. A limit of 0 still admits an empty file.
  const Open opens[] = {
      {"missing", Path("missing"), 10, ENOENT},
      {"a folder", dir_, 10, EISDIR},
      {"a pipe, without blocking", Path("pipe"), 10, EINVAL},
      {"longer than allowed", Path("three"), 2, EFBIG},
      {"as long as allowed", Path("three"), 3, 0},
      {"empty", Path("empty"), 0, 0},
      {"no name", CString(), 10, ENOENT},
  };
  for (const Open& o : opens) {
    // errno is cleared so a value left by an earlier call cannot pass the check.
    errno = 0;
    std::FILE* f = platform::OpenRegularFile(o.path, o.maxBytes);
    EXPECT_EQ(f != nullptr, o.err == 0) << o.name;
    if (f != nullptr) std::fclose(f);
    else EXPECT_EQ(errno, o.err) << o.name;
  }
}

TEST_F(Files, RenameAndCopy) {
  Put("a", "A");
  Put("b", "B");
  EXPECT_FALSE(platform::RenameFile(Path("a"), Path("b")));  // no replacing by default
  EXPECT_EQ(Get("a"), "A");
  EXPECT_EQ(Get("b"), "B");
  // The third argument set to true allows replacing an existing target.
  EXPECT_TRUE(platform::RenameFile(Path("a"), Path("b"), true));
  EXPECT_EQ(Get("b"), "A");
  EXPECT_FALSE(platform::FileExists(Path("a")));
  EXPECT_FALSE(platform::RenameFile(Path("a"), Path("c")));  // no source
  EXPECT_TRUE(platform::RenameFile(Path("b"), Path("c")));
  ASSERT_TRUE(platform::CreateFolder(Path("dir")));
  // RenameFile also moves folders, not only files.
  EXPECT_TRUE(platform::RenameFile(Path("dir"), Path("dir2")));

  // The copy must carry the source's 0640 mode.
  ASSERT_EQ(chmod(Path("c").ToUtf8().c_str(), 0640), 0);
  EXPECT_TRUE(platform::CopyFileTo(Path("c"), Path("d")));
  EXPECT_EQ(Get("d"), "A");
  EXPECT_EQ(Mode("d"), 0640u);
  Put("e", "E");
  // A third argument of true refuses an existing target; false overwrites it.
  EXPECT_FALSE(platform::CopyFileTo(Path("c"), Path("e"), true));
  EXPECT_EQ(Get("e"), "E");
  EXPECT_TRUE(platform::CopyFileTo(Path("c"), Path("e"), false));
  EXPECT_EQ(Get("e"), "A");
  EXPECT_FALSE(platform::CopyFileTo(Path("missing"), Path("f")));
  EXPECT_FALSE(platform::CopyFileTo(Path("dir2"), Path("f")));
  // The list confirms that "a" and "b" were consumed by renames, "dir" became "dir2", and no "f"
  // was created by the failed copies.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"c", "d", "dir2", "e"}));
}

TEST_F(Files, RenameAcrossFileSystems) {
  struct stat here {}, shm {};
  // The test needs /dev/shm on a different device (st_dev) from the test folder; otherwise there
  // is nothing to cross, and the test is skipped.
  if (stat(root_.c_str(), &here) != 0 || stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev) {
    GTEST_SKIP() << "no second file system to move to";
  }
  std::string other = "/dev/shm/brelvano-files-XXXXXX";
  ASSERT_NE(mkdtemp(&other[0]), nullptr);
  const CString target = JoinPath(CString::FromUtf8(other), L"moved");
  Put("m", "moving");
  // rename(2) cannot cross file systems, so success requires RenameFile to move the data another
  // way. The checks below confirm this by reading the target and finding the source gone.
  EXPECT_TRUE(platform::RenameFile(Path("m"), target));
  std::string bytes;
  EXPECT_TRUE(platform::ReadWholeFile(target, bytes));
  EXPECT_EQ(bytes, "moving");
  EXPECT_FALSE(platform::FileExists(Path("m")));
  std::error_code ec;
  // The folder in /dev/shm lies outside root_, so TearDown would not remove it.
  std::filesystem::remove_all(other, ec);
}

TEST(FilePaths, JoinAndNative) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    const wchar_t* joined;
  };
  // A trailing slash is not doubled, an empty side yields the other side, and an absolute second
  // part replaces the first.
  const Case cases[] = {
      {L"a", L"b", L"a/b"},    {L"a/", L"b", L"a/b"}, {L"", L"b", L"b"},
      {L"a", L"", L"a"},       {L"a", L"/abs", L"/abs"}, {L"/", L"x", L"/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinPath(c.a, c.b), CString(c.joined)) << c.joined;
  EXPECT_EQ(platform::NativePath(L"Log\\2026\\a.txt"), CString(L"Log/2026/a.txt"));
  EXPECT_EQ(platform::NativePath(L"plain"), CString(L"plain"));
}

TEST(FilePaths, ProgramPathAndFolder) {
  const CString path = platform::GetProgramPath();
  const CString folder = platform::GetProgramFolder();
  EXPECT_TRUE(platform::FileExists(path));
  // "/platform_tests" is 15 characters, so Right(15) checks the last path component together with
  // its leading slash.
  EXPECT_EQ(path.Right(15), CString(L"/platform_tests"));
  EXPECT_FALSE(folder.IsEmpty());
  // The folder has no trailing slash, so joining it with the program name gives back the full
  // path.
  EXPECT_NE(folder.Right(1), CString(L"/"));
  EXPECT_EQ(JoinPath(folder, L"platform_tests"), path);
}

}  // namespace
