// Tests of CStdioFileUtf8: lines as read from UTF-8 bytes (byte-order mark, CR LF, LF, invalid
// bytes, long lines), reads into a buffer, the byte-order mark calls, and writes that reach the
// disk whole on Close.
#include "gui/dlg/stdiofileutf8.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "temp_folder.h"

namespace stdiofileutf8_test {

using Lines = std::vector<CString>;

// Each test gets its own temporary folder in dir_; every helper call writes its input to the same
// name, in.txt.
class StdioFileUtf8 : public testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test uses a folder that could
  // not be made.
  void SetUp() override { ASSERT_TRUE(dir_.Ok()); }

  // Every line the file gives, read with ReadString(CString&).
  Lines ReadLines(const std::string& bytes) {
    dir_.Write("in.txt", bytes);
    CStdioFileUtf8 file;
    EXPECT_TRUE(file.Open(dir_.CPath("in.txt"), CStdioFileUtf8::modeRead | CStdioFileUtf8::typeBinary));
    Lines lines;
    // The line starts non-empty, so an expected empty line, as for "only a line feed", proves
    // ReadString clears the old text.
    CString line = L"unchanged";
    while (file.ReadString(line)) lines.push_back(line);
    // After the first false, a further call must also return false rather than start over or give
    // a stale line.
    EXPECT_FALSE(file.ReadString(line)) << "the end stays the end";
    return lines;
  }

  // Every part ReadString(buffer, nMax) gives.
  Lines ReadParts(const std::string& bytes, UINT nMax) {
    dir_.Write("in.txt", bytes);
    CStdioFileUtf8 file;
    EXPECT_TRUE(file.Open(dir_.CPath("in.txt"), CStdioFileUtf8::modeRead));
    Lines parts;
    // The buffer has one slot more than nMax, all filled with '#'. ReadString may use only the
    // first nMax, so the last slot is a sentinel that shows any write past the limit.
    std::vector<wchar_t> buffer(nMax + 1, L'#');
    while (file.ReadString(buffer.data(), nMax) != nullptr) {
      EXPECT_EQ(buffer[nMax], L'#') << "written past nMax";
      // The part ends at the first null, so nMax counts the terminator: with nMax 4, at most three
      // characters come back ("abc", then "def").
      parts.push_back(CString(buffer.data()));
      // Caps the loop at 1000 parts, so a ReadString that never returns nullptr ends in a failed
      // comparison instead of an endless loop.
      if (parts.size() > 1000) break;
    }
    return parts;
  }

  testsupport::TempFolder dir_;
};

TEST_F(StdioFileUtf8, LinesAsRead) {
  // U+D55C takes three UTF-8 bytes, so 300 of them give the 900 bytes asserted below.
  const CString korean300 = [] {
    CString s;
    for (int i = 0; i < 300; ++i) s += static_cast<wchar_t>(0xD55C);  // 한
    return s;
  }();
  const std::string korean300Bytes = korean300.ToUtf8();
  ASSERT_EQ(korean300Bytes.size(), 900u);
  // 1,048,576 bytes of 'z' with no line feed must still come back as one line.
  const std::string megabyte(1 << 20, 'z');

  // Only LF ends a line, and a CR before it stays. The mark is kept as U+FEFF. Each invalid or
  // cut-off byte becomes one U+FFFD, and a zero byte stays inside the line.
  const struct {
    const char* name;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"no line end", "abc", {L"abc"}},
      {"CR LF keeps the CR", "\xC3\xA9\r\n", {CString(L"\u00e9\r")}},
      {"LF lines", "a\nb\n", {L"a", L"b"}},
      {"empty line between", "a\n\nb", {L"a", L"", L"b"}},
      {"empty file", "", {}},
      {"only a line feed", "\n", {L""}},
      {"lone CR is no line end", "a\rb\n", {L"a\rb"}},
      {"byte-order mark stays", "\xEF\xBB\xBFx\n", {CString(wchar_t(0xFEFF)) + L"x"}},
      {"invalid byte", "a\xFF" "b\n", {CString(L"a\ufffdb")}},
      {"cut sequence at the end", "ok\n\xE2\x82", {L"ok", CString(L"\ufffd\ufffd")}},
      {"Latin-1 is not UTF-8", "caf\xE9\n", {CString(L"caf\ufffd")}},
      {"outside the BMP", "\xF0\x9F\x98\x80\n", {CString(u"\U0001F600")}},
      {"zero byte inside", std::string("a\0b\n", 4), {CString(L"a") + CString(L'\0') + CString(L"b")}},
      {"300 Korean characters", korean300Bytes + "\n", {korean300}},
      {"a line of 1 MiB", megabyte, {CString::FromUtf8(megabyte)}},
  };
  // The case name goes into the failure message, since every case shares this one EXPECT.
  for (const auto& c : cases) EXPECT_EQ(ReadLines(c.bytes), c.lines) << c.name;
}

// A file that opens and then fails to read (the process's own memory file: reading its first page
// is an input/output error) tells the error apart from the end of the file.
TEST_F(StdioFileUtf8, AReadErrorIsNoEndOfFile) {
  struct stat st {};
  // The test needs a file that opens but cannot be read. It is skipped where /proc/self/mem is
  // missing or not reported as a regular file.
  if (stat("/proc/self/mem", &st) != 0 || !S_ISREG(st.st_mode)) GTEST_SKIP() << "no /proc/self/mem";
  CStdioFileUtf8 file;
  ASSERT_TRUE(file.Open(L"/proc/self/mem", CStdioFileUtf8::modeRead));
  CString line = L"unchanged";
  // A failed read returns false just as the end of the file does. Only IsReadError and
  // GetErrorCode (here EIO) tell the two apart, and the line keeps its old text.
  EXPECT_FALSE(file.ReadString(line));
  EXPECT_TRUE(file.IsReadError());
  EXPECT_EQ(file.GetErrorCode(), EIO);
  EXPECT_EQ(line, CString(L"unchanged"));
  // The buffer form must also return nullptr and keep the error flag set.
  wchar_t buffer[8] = L"kept";
  EXPECT_EQ(file.ReadString(buffer, 8), nullptr);
  EXPECT_TRUE(file.IsReadError());

  // The end of a readable file is no error.
  dir_.Write("in.txt", "a\n");
  // The same object is opened again without Close. The checks below expect the earlier read error
  // not to carry over.
  ASSERT_TRUE(file.Open(dir_.CPath("in.txt"), CStdioFileUtf8::modeRead));
  EXPECT_TRUE(file.ReadString(line));
  EXPECT_FALSE(file.IsReadError());
  EXPECT_FALSE(file.ReadString(line));
  EXPECT_FALSE(file.IsReadError());
  EXPECT_EQ(file.ReadString(buffer, 8), nullptr);
  EXPECT_FALSE(file.IsReadError());
}

TEST_F(StdioFileUtf8, BufferReadsStopAtLineFeedsAndNeverCutACharacter) {
  // The cases expect room for nMax minus one UTF-8 bytes. With nMax 3, "a" plus the two bytes of é
  // exceed two, so é comes alone. A wider character still comes whole when it is first (the Korean
  // one with nMax 2). A line feed ends the part and stays in it.
  const struct {
    const char* name;
    std::string bytes;
    UINT nMax;
    Lines parts;
  } cases[] = {
      {"lines longer than the buffer", "abcdef\nxy", 4, {L"abc", L"def", L"\n", L"xy"}},
      {"line feed kept", "ab\ncd\n", 10, {L"ab\n", L"cd\n"}},
      {"two-byte character over the limit", "a\xC3\xA9", 3, {L"a", CString(L"\u00e9")}},
      {"three-byte characters", "\xED\x95\x9C\xEA\xB8\x80", 4, {L"\ud55c", L"\uae00"}},
      {"room for one byte only", "\xED\x95\x9C" "b", 2, {L"\ud55c", L"b"}},
      {"invalid bytes still advance", "\xFF\xFE\xFD", 2, {L"\ufffd", L"\ufffd", L"\ufffd"}},
      {"lead byte without its rest", "\xC3" "a", 2, {L"\ufffd", L"a"}},
      {"empty file", "", 8, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadParts(c.bytes, c.nMax), c.parts) << c.name;

  dir_.Write("in.txt", "abc");
  CStdioFileUtf8 file;
  ASSERT_TRUE(file.Open(dir_.CPath("in.txt"), CStdioFileUtf8::modeRead));
  wchar_t buffer[4] = {L'#', L'#', L'#', L'#'};
  // A null buffer, or nMax 1 or 0, leaves no room beside the terminator. These calls write nothing
  // and use no input, since the read after them still gets "abc".
  EXPECT_EQ(file.ReadString(nullptr, 4), nullptr);
  EXPECT_EQ(file.ReadString(buffer, 1), nullptr);
  EXPECT_EQ(file.ReadString(buffer, 0), nullptr);
  EXPECT_EQ(buffer[0], L'#');
  EXPECT_EQ(file.ReadString(buffer, 4), buffer);
  EXPECT_EQ(CString(buffer), L"abc");
}

TEST_F(StdioFileUtf8, SkipBom) {
  // Only all three bytes EF BB BF are skipped; a cut-short mark, an empty file or plain text
  // leaves the position at 0.
  const struct {
    std::string bytes;
    BOOL skipped;
  } cases[] = {
      {"\xEF\xBB\xBFline\n", TRUE},
      {"\xEF\xBB" "A\n", FALSE},
      {"\xEF\xBB", FALSE},
      {"\xEF", FALSE},
      {"", FALSE},
      {"plain\n", FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    dir_.Write("in.txt", c.bytes);
    CStdioFileUtf8 file;
    ASSERT_TRUE(file.Open(dir_.CPath("in.txt"), CStdioFileUtf8::modeRead));
    EXPECT_EQ(file.SkipBom(), c.skipped);
    const size_t position = c.skipped ? 3 : 0;
    EXPECT_EQ(file.GetPosition(), position);
    // The next line starts right there.
    CString line;
    const bool more = position < c.bytes.size();
    ASSERT_EQ(file.ReadString(line), more ? TRUE : FALSE);
    if (more) {
      // find gives npos when there is no line feed, and substr then takes the rest. For "\xEF\xBB"
      // "A\n", find gives 3, so the line is the decoding of bytes 0 to 2.
      EXPECT_EQ(line, platform::BytesToText(CP_UTF8, c.bytes.substr(position, c.bytes.find('\n') - position)));
    }
  }
}

TEST_F(StdioFileUtf8, WritesReachTheDiskWholeOnClose) {
  dir_.Write("out.txt", "old content\n");
  CStdioFileUtf8 file;
  ASSERT_TRUE(file.Open(dir_.CPath("out.txt"), CStdioFileUtf8::modeCreate | CStdioFileUtf8::modeWrite));
  EXPECT_TRUE(file.WriteBom());
  EXPECT_TRUE(file.WriteString(L"\u00e9t\u00e9\r\n"));
  EXPECT_TRUE(file.WriteString(CString(u"\ud55c\U0001F600")));
  EXPECT_EQ(dir_.Read("out.txt"), "old content\n") << "nothing changes on disk before Close";
  EXPECT_TRUE(file.Close());
  // The expected bytes are the mark, then UTF-8 with CR LF as given and no line end added after
  // the second string. U+1F600 becomes one four-byte sequence.
  EXPECT_EQ(dir_.Read("out.txt"), "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9\r\n\xED\x95\x9C\xF0\x9F\x98\x80");

  // Read back through the class itself.
  ASSERT_TRUE(file.Open(dir_.CPath("out.txt"), CStdioFileUtf8::modeRead));
  // SkipBom must skip the mark just written; otherwise the first line would start with U+FEFF.
  EXPECT_TRUE(file.SkipBom());
  CString line;
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_EQ(line, L"\u00e9t\u00e9\r");
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_EQ(line, CString(u"\ud55c\U0001F600"));
  EXPECT_FALSE(file.WriteString(L"x")) << "not open for writing";
  EXPECT_FALSE(file.WriteBom());
  file.Close();

  // Abort leaves the file as it was; a file that is only opened and closed is not touched.
  ASSERT_TRUE(file.Open(dir_.CPath("out.txt"), CStdioFileUtf8::modeCreate | CStdioFileUtf8::modeWrite));
  file.WriteString(L"lost");
  // After Abort the file still starts with the mark from the earlier Close, not with "lost".
  file.Abort();
  EXPECT_EQ(dir_.Read("out.txt").substr(0, 3), "\xEF\xBB\xBF");
  // Equal inode numbers before and after a write-free open and Close show that the name still
  // refers to the same file, not to one put in its place.
  struct stat before {};
  ASSERT_EQ(stat(dir_.Path("out.txt").c_str(), &before), 0);
  ASSERT_TRUE(file.Open(dir_.CPath("out.txt"), CStdioFileUtf8::modeReadWrite));
  EXPECT_TRUE(file.Close());
  struct stat after {};
  ASSERT_EQ(stat(dir_.Path("out.txt").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(StdioFileUtf8, OpenModes) {
  using F = CStdioFileUtf8;
  dir_.Write("old.txt", "first\nsecond\n");

  // Keep the content and add to it.
  {
    F file;
    ASSERT_TRUE(file.Open(dir_.CPath("old.txt"), F::modeReadWrite | F::modeCreate | F::modeNoTruncate));
    CString line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, L"first");
    // 13 is the length of "first\nsecond\n", six bytes plus seven, kept because of modeNoTruncate.
    EXPECT_EQ(file.SeekToEnd(), 13u);
    EXPECT_TRUE(file.WriteString(L"third\n"));
  }  // the destructor closes
  // Leaving the scope wrote "third\n" after the old lines, so the destructor commits as Close
  // does.
  EXPECT_EQ(dir_.Read("old.txt"), "first\nsecond\nthird\n");

  // The mark goes in front of the content, never over it.
  {
    F file;
    ASSERT_TRUE(file.Open(dir_.CPath("old.txt"), F::modeWrite));
    EXPECT_TRUE(file.WriteBom());
    // The second WriteBom returns true but adds nothing: the position stays 3 and only one mark
    // reaches the file.
    EXPECT_TRUE(file.WriteBom());
    EXPECT_EQ(file.GetPosition(), 3u);
  }
  EXPECT_EQ(dir_.Read("old.txt"), "\xEF\xBB\xBF" "first\nsecond\nthird\n");

  // Creating without writing makes an empty file.
  {
    F file;
    ASSERT_TRUE(file.Open(dir_.CPath("new.txt"), F::modeCreate | F::modeWrite));
  }
  EXPECT_TRUE(dir_.Exists("new.txt"));
  EXPECT_EQ(dir_.Read("new.txt"), "");

  ASSERT_EQ(mkdir(dir_.Path("folder").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(dir_.Path("fifo").c_str(), 0600), 0);
  const struct {
    const char* name;
    UINT flags;
  } refused[] = {
      {"missing.txt", F::modeRead},
      {"missing.txt", F::modeWrite},
      {"no/such/folder/x.txt", F::modeCreate | F::modeWrite},
      {"folder", F::modeRead},
      {"folder", F::modeCreate | F::modeWrite},
      {"fifo", F::modeRead},  // must not wait for a writer
      {"old.txt", 0x3u},      // no such access
  };
  // A refused Open leaves the object closed with a non-zero error code, and ReadString on it
  // returns false.
  for (const auto& r : refused) {
    F file;
    EXPECT_FALSE(file.Open(dir_.CPath(r.name), r.flags)) << r.name;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_NE(file.GetErrorCode(), 0) << r.name;
    CString line;
    EXPECT_FALSE(file.ReadString(line));
  }
  F file;
  EXPECT_FALSE(file.Open(CString(), F::modeRead));
  // The refused create under no/such/folder made no folder on the way.
  EXPECT_FALSE(dir_.Exists("no"));
}

}  // namespace
