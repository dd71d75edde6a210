// Tests of the version block: this test program carries its own block and reads it back from its
// file; damaged, truncated and block-less files give nothing and never crash.
#include "platform/versionblock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

namespace vb = platform::versionblock;

// The text entries the block is built from; the first test reads each of them back, and the empty
// Comments value must come back as an empty text rather than as absent.
constexpr vb::Entry kEntries[] = {
    {u"ProductVersion", u"7.1.0.12"},
    {u"FileVersion", u"7.1.0.13"},
    {u"LegalCopyright", u"Copyright \u00a9 2026 Test Works"},
    {u"CompanyName", u"Test Works"},
    {u"ProductName", u"Layer tests"},
    {u"FileDescription", u"Tests of the layer"},
    {u"Comments", u""},
};
constexpr vb::Definition kDefinition{{7, 1, 0, 13}, {7, 1, 0, 12}, 0x0409, 1200, vb::kFileTypeApp,
                                     kEntries, std::size(kEntries)};

}  // namespace

// Builds a block from kDefinition into this program, so its own file at /proc/self/exe holds a
// copy for the tests to find.
PLATFORM_VERSION_BLOCK(kDefinition)

namespace {

using Bytes = std::vector<uint8_t>;

// Reads through this path go to the running program's file on disk, not to its memory.
const CString kSelf = L"/proc/self/exe";

// The whole file in one read (the program's own file is large in some builds).
Bytes ReadAll(const std::string& path) {
  // The stream is opened at its end so that tellg gives the size; a file that cannot be opened
  // gives -1, and the size <= 0 check below returns empty for it.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in.tellg();
  if (size <= 0) return {};
  Bytes bytes(static_cast<size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  // Cuts the vector down to what was really read, so a short read leaves no trailing zero bytes.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// Writes the first `size` bytes at `data` as the whole file.
void WriteAll(const std::string& path, const uint8_t* data, size_t size) {
  // The stream truncates, so writing a shorter content over a longer file leaves nothing of the
  // old one; the damage loop and the cut copies rely on this.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void WriteAll(const std::string& path, const Bytes& bytes) { WriteAll(path, bytes.data(), bytes.size()); }

// Being volatile, the mask is read at run time, so the XOR below cannot be folded into a constant
// at build time.
volatile uint8_t g_mask = vb::kMarkerMask;  // keeps the plain marker out of this program's code

Bytes MarkerBytes() {
  Bytes marker;
  // Each stored byte is XORed with the mask, one byte at a time, to give the marker byte.
  for (uint8_t b : vb::kMaskedMarker) marker.push_back(static_cast<uint8_t>(b ^ g_mask));
  return marker;
}

// Offsets of every copy of the block in the bytes (the build may also copy it into debugging data).
std::vector<size_t> BlockOffsets(const Bytes& bytes, const Bytes& block) {
  std::vector<size_t> offsets;
  if (block.empty()) return offsets;
  const uint8_t* const begin = bytes.data();
  const uint8_t* const end = begin + bytes.size();
  // After each hit, ++hit restarts the search one byte past that hit, so copies that overlap are
  // also found; the search ends when memmem finds nothing in the rest of the bytes.
  for (const uint8_t* hit = begin; hit < end; ++hit) {
    // memmem searches only from hit to the end, so each offset is found once and the offsets come
    // out in increasing order.
    hit = static_cast<const uint8_t*>(memmem(hit, static_cast<size_t>(end - hit), block.data(), block.size()));
    if (hit == nullptr) break;
    offsets.push_back(static_cast<size_t>(hit - begin));
  }
  return offsets;
}

// Writes v little-endian: byte i holds bits 8i to 8i+7. For example, 0x0000000D is written as 0D
// 00 00 00.
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Get32(const Bytes& b, size_t at) {
  // Reads the four bytes back in the same little-endian order as Put32.
  return b[at] | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}
void Reseal(Bytes& b, size_t at) {
  const uint32_t size = Get32(b, at + vb::kSizeOffset);
  // Recomputes the checksum over the bytes from kChecksumStart up to the size recorded in the
  // block (read after any damage), so the damaged bytes pass the checksum and only the structure
  // checks can reject them.
  Put32(b, at + vb::kChecksumOffset, vb::Checksum(b.data() + at + vb::kChecksumStart, size - vb::kChecksumStart));
}

// Returns "<absent>" when the query fails, so that a missing value can be told apart from a
// present but empty one such as Comments.
CString Text(const void* block, const char* subBlock) {
  void* value = nullptr;
  UINT len = 0;
  if (!VerQueryValue(block, CString(subBlock), &value, &len)) return L"<absent>";
  // Reads the value as a UTF-16 text that ends at its zero.
  return CString(static_cast<const char16_t*>(value));
}

class VersionBlock : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "brelvano-version-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of the template in place, so after it succeeds tmpl holds the
    // name of the new directory.
    ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    // This overload of remove_all reports errors through ec instead of throwing, so a failed
    // clean-up cannot end the test with an exception.
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Path(const char* name) const { return dir_ + "/" + name; }

  std::string dir_;
};

TEST_F(VersionBlock, ProgramReadsItsOwnValuesFromItsFile) {
  // Starts at 99 so that the check below shows the call really writes 0 into the handle.
  DWORD handle = 99;
  const DWORD size = GetFileVersionInfoSize(kSelf, &handle);
  EXPECT_EQ(handle, 0u);
  // The size reported for the file must equal the size of the encoded definition, with no extra
  // bytes.
  ASSERT_EQ(size, vb::EncodedSize(kDefinition));
  std::vector<uint8_t> block(size);
  ASSERT_TRUE(GetFileVersionInfo(kSelf, 0, size, block.data()));

  const struct {
    const char* subBlock;
    const char* expected;
  } texts[] = {
      {"\\StringFileInfo\\040904b0\\ProductVersion", "7.1.0.12"},
      {"\\StringFileInfo\\040904b0\\FileVersion", "7.1.0.13"},
      {"\\StringFileInfo\\040904b0\\LegalCopyright", "Copyright \u00a9 2026 Test Works"},
      {"\\StringFileInfo\\040904b0\\CompanyName", "Test Works"},
      {"\\StringFileInfo\\040904b0\\ProductName", "Layer tests"},
      {"\\StringFileInfo\\040904b0\\FileDescription", "Tests of the layer"},
      {"\\StringFileInfo\\040904b0\\Comments", ""},
      {"\\stringfileinfo\\040904B0\\productversion", "7.1.0.12"},  // no case in names and digits
      {"/StringFileInfo/040904b0/ProductVersion", "7.1.0.12"},
      {"\\StringFileInfo\\040904b0\\InternalName", "<absent>"},
      {"\\StringFileInfo\\041203b5\\ProductVersion", "<absent>"},  // not the block's pair
      {"\\StringFileInfo\\0409\\ProductVersion", "<absent>"},
      {"\\StringFileInfo\\04090x4b\\ProductVersion", "<absent>"},
      {"\\StringFileInfo\\040904b0", "<absent>"},
      {"\\StringFileInfo\\040904b0\\ProductVersion\\More", "<absent>"},
      {"\\VarFileInfo", "<absent>"},
      {"\\Elsewhere\\Translation", "<absent>"},
  };
  // The first seven rows give the entries. The rest check that names and hex digits match without
  // regard to case, that / works as a separator, and that each of these is absent: an unknown
  // name, another language and code page pair, a pair that is too short or malformed, a path that
  // stops at the pair, a path that goes on past a value, and Translation under a wrong root.
  for (const auto& t : texts) EXPECT_EQ(Text(block.data(), t.subBlock), CString(t.expected)) << t.subBlock;

  void* value = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValue(block.data(), L"\\VarFileInfo\\Translation", &value, &len));
  ASSERT_EQ(len, 4u);
  DWORD translation = 0;
  std::memcpy(&translation, value, 4);
  // The low word is 0x0409, the language, and the high word is 0x04B0, which is 1200, the code
  // page.
  EXPECT_EQ(translation, 0x04B00409u);  // language low, code page high

  ASSERT_TRUE(VerQueryValue(block.data(), L"\\", &value, &len));
  ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO fixed{};
  std::memcpy(&fixed, value, sizeof fixed);
  EXPECT_EQ(fixed.dwSignature, VS_FFI_SIGNATURE);
  EXPECT_EQ(fixed.dwStrucVersion, VS_FFI_STRUCVERSION);
  // The MS word holds the first two parts of the version (7 and 1 give 0x00070001) and the LS word
  // holds the last two (0 and 13 give 0x0000000D). The product version's 12 gives 0x0000000C.
  EXPECT_EQ(fixed.dwFileVersionMS, 0x00070001u);
  EXPECT_EQ(fixed.dwFileVersionLS, 0x0000000Du);
  EXPECT_EQ(fixed.dwProductVersionMS, 0x00070001u);
  EXPECT_EQ(fixed.dwProductVersionLS, 0x0000000Cu);
  EXPECT_EQ(fixed.dwFileType, VFT_APP);

  // The same block in memory, and from the run-time builder.
  DWORD embeddedSize = 0;
  // The block held in memory must match the one read from the file byte for byte, and building the
  // definition at run time must give those same bytes.
  const void* embedded = platform::EmbeddedVersionBlock(&embeddedSize);
  ASSERT_NE(embedded, nullptr);
  ASSERT_EQ(embeddedSize, size);
  EXPECT_EQ(std::memcmp(embedded, block.data(), size), 0);
  EXPECT_EQ(platform::BuildVersionBlock(kDefinition), block);
}

// The running program answers from the block built into it; a copy of its file (another file)
// is read through and gives the same block.
TEST_F(VersionBlock, TheProgramAndACopyOfItsFileGiveTheSameBlock) {
  const std::string copy = Path("copy-of-the-program");
  // The copy has its own path in the temporary directory, so the reader must find the block by
  // reading that file.
  std::filesystem::copy_file(kSelf.ToUtf8(), copy);
  const DWORD size = GetFileVersionInfoSize(kSelf, nullptr);
  ASSERT_EQ(GetFileVersionInfoSize(CString::FromUtf8(copy), nullptr), size);
  std::vector<uint8_t> own(size), copied(size);
  ASSERT_TRUE(GetFileVersionInfo(kSelf, 0, size, own.data()));
  ASSERT_TRUE(GetFileVersionInfo(CString::FromUtf8(copy), 0, size, copied.data()));
  EXPECT_EQ(own, copied);
  long long offset = -1;
  // The size pointer may be null when only the offset is wanted.
  EXPECT_TRUE(platform::FindVersionBlock(kSelf, &offset, nullptr));
  EXPECT_GT(offset, 0) << "asked where it lies, the file is read";
}

TEST_F(VersionBlock, DamagedBlocksAreRejected) {
  const Bytes block = platform::BuildVersionBlock(kDefinition);
  // The block sits at offset 1000, with 1000 bytes of 0x89 before it and 1000 zero bytes after it,
  // so the reader has to search for it.
  const size_t at = 1000;  // junk before and after the block
  struct Damage {
    const char* name;
    std::function<void(Bytes&)> apply;
    bool reseal;  // checksum made to fit again: the structure itself must be caught
  };
  // The first six damages leave the checksum as it is, so they may be caught by the size checks or
  // by the checksum. In "text without its closing zero", 2 * 14 counts the 14 characters of the
  // first key, ProductVersion, at two bytes each.
  const std::vector<Damage> damages = {
      {"size far beyond the file", [](Bytes& b) { Put32(b, at + vb::kSizeOffset, 0xFFFFFFF0u); }, false},
      {"size one word larger", [](Bytes& b) { Put32(b, at + vb::kSizeOffset, Get32(b, at + 16) + 4); }, false},
      {"size below the header", [](Bytes& b) { Put32(b, at + vb::kSizeOffset, 16); }, false},
      {"size not a multiple of 4", [](Bytes& b) { Put32(b, at + vb::kSizeOffset, Get32(b, at + 16) - 1); }, false},
      {"a text changed", [](Bytes& b) { b[at + vb::kTextsOffset + 6] ^= 0x20; }, false},
      {"checksum changed", [](Bytes& b) { b[at + vb::kChecksumOffset] ^= 1; }, false},
      {"unknown format version", [](Bytes& b) { b[at + vb::kFormatOffset] = 9; }, true},
      {"fixed part without signature", [](Bytes& b) { b[at + vb::kFixedOffset] = 0; }, true},
      {"key length past the end", [](Bytes& b) { b[at + vb::kTextsOffset + 1] = 0x7F; }, true},
      {"key length zero", [](Bytes& b) { b[at + vb::kTextsOffset] = b[at + vb::kTextsOffset + 1] = 0; }, true},
      {"more texts than there are", [](Bytes& b) { b[at + vb::kCountOffset] += 1; }, true},
      {"fewer texts than there are", [](Bytes& b) { b[at + vb::kCountOffset] -= 1; }, true},
      {"text without its closing zero", [](Bytes& b) { b[at + vb::kTextsOffset + 4 + 2 * 14] = 'x'; }, true},
  };
  // The unchanged file that every damage starts from.
  Bytes intact(at, 0x89);
  intact.insert(intact.end(), block.begin(), block.end());
  intact.resize(intact.size() + 1000, 0);
  const std::string file = Path("file");
  WriteAll(file, intact);
  // The unchanged file must be accepted first, so that each refusal below comes from the damage
  // alone.
  ASSERT_EQ(GetFileVersionInfoSize(CString::FromUtf8(file), nullptr), block.size()) << "the intact file";
  for (const Damage& d : damages) {
    // Each damage is applied to a new copy of intact, so damages never add up.
    Bytes bytes = intact;
    d.apply(bytes);
    if (d.reseal) Reseal(bytes, at);
    WriteAll(file, bytes);
    // The buffer is 64 bytes larger than the block, so a refusal cannot come from lack of space.
    std::vector<uint8_t> data(block.size() + 64);
    EXPECT_EQ(GetFileVersionInfoSize(CString::FromUtf8(file), nullptr), 0u) << d.name;
    EXPECT_FALSE(GetFileVersionInfo(CString::FromUtf8(file), 0, static_cast<DWORD>(data.size()), data.data())) << d.name;
    // The same damage in memory.
    void* value = nullptr;
    UINT len = 0;
    // Reading the damaged bytes in memory, at the block's offset, must fail the same way the file
    // does.
    EXPECT_FALSE(VerQueryValue(bytes.data() + at, L"\\", &value, &len)) << d.name;
  }
}

TEST_F(VersionBlock, DamagedOrTruncatedCopiesOfTheProgramHaveNoBlock) {
  const Bytes original = ReadAll("/proc/self/exe");
  const Bytes block = platform::BuildVersionBlock(kDefinition);
  // Every place in this program's file where the built block's exact bytes appear.
  const std::vector<size_t> copies = BlockOffsets(original, block);
  ASSERT_FALSE(copies.empty());
  const std::string copy = Path("copy");

  Bytes damaged = original;
  // Every copy is damaged, so no whole copy is left that the reader could fall back to.
  for (size_t at : copies) Put32(damaged, at + vb::kSizeOffset, Get32(damaged, at + vb::kSizeOffset) + 4);
  WriteAll(copy, damaged);
  EXPECT_EQ(GetFileVersionInfoSize(CString::FromUtf8(copy), nullptr), 0u);

  // Cut inside the first block (every later copy goes with it), and right after it.
  WriteAll(copy, original.data(), copies.front() + block.size() / 2);
  EXPECT_EQ(GetFileVersionInfoSize(CString::FromUtf8(copy), nullptr), 0u);
  // The file ends right at the end of the first block; that block is whole, so it is found even
  // though nothing follows it.
  WriteAll(copy, original.data(), copies.front() + block.size());
  EXPECT_EQ(GetFileVersionInfoSize(CString::FromUtf8(copy), nullptr), block.size());
}

TEST_F(VersionBlock, FilesWithoutABlockGiveNothing) {
  const Bytes block = platform::BuildVersionBlock(kDefinition);
  // The marker alone with nothing after it, then the same marker padded to 4096 bytes with 0xAB,
  // which hold no valid block.
  Bytes markerThenJunk = MarkerBytes();
  markerThenJunk.resize(4096, 0xAB);
  WriteAll(Path("empty"), {});
  WriteAll(Path("small"), {'M', 'Z', 0, 1});
  WriteAll(Path("marker-only"), MarkerBytes());
  WriteAll(Path("marker-junk"), markerThenJunk);
  // Opening a FIFO for reading blocks until a writer appears, so the reader must not wait on it.
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);  // must not wait for a writer
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0700), 0);
  {
    // 64 MiB without a block, mostly a hole.
    std::ofstream big(Path("big"), std::ios::binary);
    // Seeking to 64 << 20 (67108864) and writing one byte gives a file of 64 MiB plus one byte
    // that is almost all hole, so the reader has a large file to search.
    big.seekp(64 << 20);
    big.put('x');
  }
  // Cases: an empty file, a four-byte file, the marker alone, the marker followed by junk, a FIFO,
  // a directory, the large file, and a path that does not exist.
  for (const char* name : {"empty", "small", "marker-only", "marker-junk", "fifo", "folder", "big", "missing"}) {
    // Set to 7 so that each case must reset the handle to 0.
    DWORD handle = 7;
    EXPECT_EQ(GetFileVersionInfoSize(CString::FromUtf8(Path(name)), &handle), 0u) << name;
    EXPECT_EQ(handle, 0u) << name;
    std::vector<uint8_t> data(block.size());
    EXPECT_FALSE(GetFileVersionInfo(CString::FromUtf8(Path(name)), 0, static_cast<DWORD>(data.size()), data.data()))
        << name;
  }
  // An empty file name also gives size 0.
  EXPECT_EQ(GetFileVersionInfoSize(CString(), nullptr), 0u);

  // Blocks in memory that are not valid.
  std::vector<uint8_t> zeros(vb::kMaxSize);
  // The out values start non-null and nonzero, so the test can see that a failed query clears
  // them.
  void* value = reinterpret_cast<void*>(1);
  UINT len = 5;
  EXPECT_FALSE(VerQueryValue(zeros.data(), L"\\", &value, &len));
  EXPECT_EQ(value, nullptr);
  EXPECT_EQ(len, 0u);
  // A null block is refused as well.
  EXPECT_FALSE(VerQueryValue(nullptr, L"\\", &value, &len));
}

TEST_F(VersionBlock, BlockIsFoundWhereverItLies) {
  const Bytes block = platform::BuildVersionBlock(kDefinition);
  // Offsets around the reader's 1 MiB chunks, so that the marker straddles two of them; a
  // damaged block before a good one is passed over.
  const size_t chunk = 1 << 20;
  // 0 and 3 place the block near the start. chunk - 5 and chunk - 16 make its start cross the
  // first 1 MiB boundary. chunk puts it exactly on that boundary, and 2 * chunk + 1 puts it just
  // past the second one.
  for (size_t offset : {size_t{0}, size_t{3}, chunk - 5, chunk - 16, chunk, 2 * chunk + 1}) {
    Bytes file(offset, 0x89);  // the marker's first byte, again and again
    Bytes damaged = block;
    // Flipping one bit of a text makes the stored checksum of this copy wrong.
    damaged[vb::kTextsOffset + 8] ^= 1;
    // The damaged copy is placed at offset 0 only when it fits wholly before the good block. At
    // offsets 0 and 3 the file holds only the good block.
    if (offset > damaged.size()) std::copy(damaged.begin(), damaged.end(), file.begin());
    file.insert(file.end(), block.begin(), block.end());
    file.resize(file.size() + 100, 0);
    WriteAll(Path("file"), file);
    long long found = -1;
    DWORD size = 0;
    ASSERT_TRUE(platform::FindVersionBlock(CString::FromUtf8(Path("file")), &found, &size)) << offset;
    // The offset found must be the good block's, not the damaged copy's at 0.
    EXPECT_EQ(found, static_cast<long long>(offset));
    EXPECT_EQ(size, block.size());
  }

  // One byte shorter than the block.
  std::vector<uint8_t> data(block.size() - 1);
  WriteAll(Path("file"), block);
  EXPECT_FALSE(GetFileVersionInfo(CString::FromUtf8(Path("file")), 0, static_cast<DWORD>(data.size()), data.data()))
      << "a buffer too small is refused, not filled with a cut block";
  // A null buffer is refused even when the size given for it is large.
  EXPECT_FALSE(GetFileVersionInfo(CString::FromUtf8(Path("file")), 0, 1 << 16, nullptr));
}

}  // namespace
