// Tests of the registry: types, the size protocol, enumeration, deletion, names, several holders
// (handles, threads, processes), damaged files and where the file lives.
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace registry_test {

namespace fs = std::filesystem;

// Reads the whole file through its stream buffer; a missing or unreadable file yields an empty
// string rather than an error, which the damaged-file checks rely on only after the file has been
// written.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Creates the parent folders first, so a test can write the store file before the store has made
// its own folders; trunc replaces any earlier content in full.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Copies exactly size bytes, embedded zeros included, so Query results compare byte for byte with
// expected data.
std::string Bytes(const BYTE* data, DWORD size) { return std::string(reinterpret_cast<const char*>(data), size); }

// UTF-16LE bytes of a text, with the terminating 0 unit.
std::string Sz(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  out.append(2, '\0');
  return out;
}

// Takes the explicit size, so a text with inner or no terminating zero is passed whole to QString.
CString Text(const std::u16string& text) { return CString(QString::fromUtf16(text.data(), text.size())); }

// A key handle closed at scope end.
class Key {
 public:
  // An empty Key holds null, which the destructor treats as nothing to close.
  Key() = default;
  explicit Key(HKEY h) : m_h(h) {}
  // Only a non-null handle is closed; a test that closes a handle by hand must reset it through
  // out() first, or it would be closed twice.
  ~Key() {
    if (m_h) RegCloseKey(m_h);
  }
  // Copying is deleted so two objects never close the same handle.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // Lets RegOpenKeyEx and RegCreateKeyEx write the handle straight into the field; a handle
  // already held there is overwritten without being closed.
  HKEY* out() { return &m_h; }
  HKEY get() const { return m_h; }

 private:
  HKEY m_h = nullptr;
};

// Full access and a non-volatile key by default; when disposition is given it receives whether the
// key was created or already existed.
LONG Create(HKEY root, const CString& path, Key& key, REGSAM access = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
  return RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key.out(), disposition);
}

// Read access by default; tests that delete or write through the handle pass KEY_ALL_ACCESS or
// KEY_SET_VALUE.
LONG Open(HKEY root, const CString& path, Key& key, REGSAM access = KEY_READ) {
  return RegOpenKeyEx(root, path, 0, access, key.out());
}

// Passes the string's bytes and byte count unchanged, so tests can store data of any length,
// including sizes that do not fit the declared type.
LONG Set(HKEY key, const CString& name, DWORD type, const std::string& data) {
  return RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
}

// Type and bytes of a value; nullopt when the query fails.
std::optional<std::pair<DWORD, std::string>> Query(HKEY key, const CString& name) {
  // The first call has no buffer and only asks for the type and size.
  DWORD type = 0, size = 0;
  if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  // One byte more than reported keeps the vector non-empty, so an empty value still gets a real
  // buffer pointer rather than a null one that would turn the second call into a size-only query.
  std::vector<BYTE> buffer(size + 1);
  if (RegQueryValueEx(key, name, nullptr, &type, buffer.data(), &size) != ERROR_SUCCESS) return std::nullopt;
  // After the second call size holds the bytes actually written, and exactly that many are copied.
  return std::make_pair(type, Bytes(buffer.data(), size));
}

std::vector<CString> ValueNames(HKEY key) {
  std::vector<CString> names;
  CString name;
  // Enumerates by index from 0 until any non-success result, so ERROR_NO_MORE_ITEMS or a failing
  // handle ends the list instead of looping; the same CString is reused for each name.
  for (DWORD i = 0; RegEnumValue(key, i, &name, nullptr, nullptr, nullptr) == ERROR_SUCCESS; ++i) names.push_back(name);
  return names;
}

std::vector<CString> SubkeyNames(HKEY key) {
  std::vector<CString> names;
  CString name;
  // Same loop for subkeys; the list keeps the order the store reports, which the order test
  // expects to be by name ignoring case.
  for (DWORD i = 0; RegEnumKeyEx(key, i, &name) == ERROR_SUCCESS; ++i) names.push_back(name);
  return names;
}

// Each test gets a fresh temporary folder and points the store at a file three folders below it,
// so no test sees another's data.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, which is why it gets the writable buffer of
    // pattern.
    std::string pattern = (fs::temp_directory_path() / "registry-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
    m_file = m_dir + "/config/winreg/registry.txt";  // folders that do not exist yet
    // Without this call the location would come from the environment or the config folder, as the
    // location test shows.
    platform::SetRegistryPath(CString(QString::fromStdString(m_file)));
  }
  void TearDown() override {
    // An empty path clears the setter, so later code falls back to the environment and config
    // folder again.
    platform::SetRegistryPath(CString());
    std::error_code ignored;
    // Owner rights on the temporary folder are added back before removal; errors go to ignored so
    // cleanup never throws or fails the test.
    fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_dir, ignored);
  }

  // The temporary folder created by mkdtemp; everything a test writes lives below it.
  std::string m_dir;
  // Path of the store file; its folders config/winreg do not exist when the test starts.
  std::string m_file;
};

// The typed getters refuse a value of the other type instead of converting, even when a DWORD 9
// and a string "9" carry the same digits.
TEST_F(RegistryTest, DwordAndStringOfTheSameDigitsStayDifferent) {
  ASSERT_TRUE(platform::reg::SetDword(HKEY_CURRENT_USER, L"Software\\T", L"Number", 9));
  ASSERT_TRUE(platform::reg::SetString(HKEY_CURRENT_USER, L"Software\\T", L"Text", L"9"));

  DWORD d = 0;
  CString s;
  EXPECT_TRUE(platform::reg::GetDword(HKEY_CURRENT_USER, L"Software\\T", L"Number", d));
  EXPECT_EQ(d, 9u);
  EXPECT_FALSE(platform::reg::GetString(HKEY_CURRENT_USER, L"Software\\T", L"Number", s));
  EXPECT_TRUE(platform::reg::GetString(HKEY_CURRENT_USER, L"Software\\T", L"Text", s));
  EXPECT_EQ(s, CString(L"9"));
  EXPECT_FALSE(platform::reg::GetDword(HKEY_CURRENT_USER, L"Software\\T", L"Text", d));

  Key k;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, L"Software\\T", k), ERROR_SUCCESS);
  // A DWORD is stored as four little-endian bytes: 9 gives 09 00 00 00.
  EXPECT_EQ(Query(k.get(), L"Number"), std::make_pair(DWORD(REG_DWORD), std::string("\x09\0\0\0", 4)));
  // A string is stored with its terminating zero unit: Sz(u"9") is four bytes.
  EXPECT_EQ(Query(k.get(), L"Text"), std::make_pair(DWORD(REG_SZ), Sz(u"9")));

  // Setting a value again with another type changes its type.
  ASSERT_TRUE(platform::reg::SetString(HKEY_CURRENT_USER, L"Software\\T", L"Number", L"nine"));
  // After being overwritten as a string, the value no longer reads as a DWORD.
  EXPECT_FALSE(platform::reg::GetDword(HKEY_CURRENT_USER, L"Software\\T", L"Number", d));
  EXPECT_TRUE(platform::reg::GetString(HKEY_CURRENT_USER, L"Software\\T", L"Number", s));
  EXPECT_EQ(s, CString(L"nine"));
}

// Each case uses a name or data that could upset a line-based text file: separators,
// escape-looking sequences, brackets, quotes, line breaks, lone surrogates, every byte value,
// malformed strings and unknown types.
TEST_F(RegistryTest, AnyNameAndDataRoundTripOneValueALine) {
  struct Case {
    std::u16string name;
    DWORD type;
    std::string data;
  };
  std::string allBytes;
  // All 256 byte values from 0 to 255 in order.
  for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
  const std::vector<Case> cases = {
      {u"plain", REG_SZ, Sz(u"text with spaces")},
      {u"back\\slash", REG_SZ, Sz(u"C:\\Program Files\\x")},
      {u"a=b", REG_SZ, Sz(u"x=y")},
      {u"line\nbreak\r", REG_SZ, Sz(u"two\nlines\r\n")},
      {u"%41%u0041", REG_SZ, Sz(u"%20 and %")},
      {u"[section]", REG_SZ, Sz(u"[not a key]")},
      {u";comment", REG_SZ, Sz(u"; not a comment")},
      {u"\"quoted\"", REG_SZ, Sz(u"\"\"")},
      {u"\uD55C\uAE00 name", REG_SZ, Sz(u"\uD55C\uAE00 \u00E9 \U0001F600")},
      {u"lone \xD800 high", REG_SZ, Sz(u"lone \xDC00 low")},
      {u"", REG_SZ, Sz(u"default value")},
      {u"tab\tand\x01" u"control", REG_DWORD, std::string("\x78\x56\x34\x12", 4)},
      {u"all bytes", REG_BINARY, allBytes},
      {u"empty binary", REG_BINARY, std::string()},
      {u"sz without terminator", REG_SZ, std::string("a\0b\0", 4)},
      {u"sz of odd length", REG_SZ, std::string("a\0b", 3)},
      {u"sz with inner zero", REG_SZ, std::string("a\0\0\0b\0\0\0", 8)},
      {u"short dword", REG_DWORD, std::string("\x01\x02\x03", 3)},
      {u"qword", REG_QWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x88", 8)},
      {u"multi", REG_MULTI_SZ, Sz(u"one") + Sz(u"two") + std::string(2, '\0')},
      {u"odd type", 0xFEDCBA98u, std::string("xyz")},
  };
  {
    // The writing handle is closed at the end of this block, so reads go through a separately
    // opened handle.
    Key k;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, L"Software\\Round Trip", k), ERROR_SUCCESS);
    for (const Case& c : cases) ASSERT_EQ(Set(k.get(), Text(c.name), c.type, c.data), ERROR_SUCCESS);
  }

  Key k;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, L"Software\\Round Trip", k), ERROR_SUCCESS);
  std::vector<CString> expectedNames;
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.name.data(), c.name.size()).toStdString());
    // Type and exact bytes must both match: unterminated, odd-length, short and unknown-type
    // values come back unchanged, not normalized.
    EXPECT_EQ(Query(k.get(), Text(c.name)), std::make_pair(c.type, c.data));
    expectedNames.push_back(Text(c.name));
  }
  // Value names enumerate in the order first set, so the list must equal the case order.
  EXPECT_EQ(ValueNames(k.get()), expectedNames);

  // One line for the header, one for the key, one for each value: nothing spills onto another line.
  const std::string file = ReadFileBytes(m_file);
  // With 21 cases the test expects 23 newlines, so the parent key Software, which holds no values,
  // adds no line, and no line break in a name or data reaches the file as a raw newline.
  EXPECT_EQ(static_cast<size_t>(std::count(file.begin(), file.end(), '\n')), 2 + cases.size()) << file;
}

// Each subkey also stores its own name as data, so keys that got mixed up would show as wrong
// values.
TEST_F(RegistryTest, KeyNamesWithAnyCharacterRoundTrip) {
  const std::vector<std::u16string> names = {u"a=b", u"[x]", u"%20", u"\uD55C\uAE00", u" spaced ", u";semi",
                                             u"\"q\"", u"\U0001F600", u"new\nline"};
  for (const auto& name : names) {
    Key k;
    // All test keys sit under Names so their count can be checked through one parent.
    ASSERT_EQ(Create(HKEY_CURRENT_USER, L"Names\\" + Text(name), k), ERROR_SUCCESS);
    ASSERT_EQ(Set(k.get(), L"v", REG_SZ, Sz(name)), ERROR_SUCCESS);
  }
  Key parent;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, L"Names", parent), ERROR_SUCCESS);
  // Equal counts mean no two names collapsed into one key and no name was split by a character
  // inside it.
  EXPECT_EQ(SubkeyNames(parent.get()).size(), names.size());
  for (const auto& name : names) {
    Key k;
    ASSERT_EQ(Open(parent.get(), Text(name), k), ERROR_SUCCESS);
    EXPECT_EQ(Query(k.get(), L"v"), std::make_pair(DWORD(REG_SZ), Sz(name)));
  }
}

// The value is set through the wrapper with an empty subkey, so it lands on the handle's own key.
TEST_F(RegistryTest, QueryFollowsTheWindowsSizeProtocol) {
  Key k;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, L"Size", k), ERROR_SUCCESS);
  ASSERT_TRUE(platform::reg::SetString(k.get(), L"", L"Name", L"ab"));
  const std::string stored = Sz(u"ab");  // 6 bytes: 'a' 0 'b' 0 0 0

  struct Case {
    const char* what;
    bool withBuffer;
    DWORD bufferSize;
    LONG result;
    DWORD sizeAfter;
    bool filled;
  };
  // Without a buffer the call reports the size and succeeds whatever size was passed; a buffer
  // under 6 bytes gives ERROR_MORE_DATA and still reports 6; 6 or more fills it.
  const Case cases[] = {
      {"no buffer: size only", false, 0, ERROR_SUCCESS, 6, false},
      {"no buffer, size given", false, 100, ERROR_SUCCESS, 6, false},
      {"empty buffer", true, 0, ERROR_MORE_DATA, 6, false},
      {"one byte short", true, 5, ERROR_MORE_DATA, 6, false},
      {"exact", true, 6, ERROR_SUCCESS, 6, true},
      {"larger", true, 100, ERROR_SUCCESS, 6, true},
  };
  using Call = std::function<LONG(DWORD*, BYTE*, DWORD*)>;
  // Both calls run through the same rows, so RegQueryValueEx and RegEnumValue must keep one
  // protocol; index 0 is the only value in the key.
  const std::pair<const char*, Call> calls[] = {
      {"RegQueryValueEx", [&](DWORD* t, BYTE* d, DWORD* cb) { return RegQueryValueEx(k.get(), L"Name", nullptr, t, d, cb); }},
      {"RegEnumValue", [&](DWORD* t, BYTE* d, DWORD* cb) {
         CString name;
         return RegEnumValue(k.get(), 0, &name, t, d, cb);
       }},
  };
  for (const auto& [callName, call] : calls) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(callName) + ": " + c.what);
      // 0xEE marks untouched bytes, so buffer[6] shows whether the call wrote beyond the six bytes
      // of the value.
      std::vector<BYTE> buffer(100, 0xEE);
      DWORD type = 0;
      // size goes in as the buffer capacity and comes out as the value's size.
      DWORD size = c.bufferSize;
      EXPECT_EQ(call(&type, c.withBuffer ? buffer.data() : nullptr, &size), c.result);
      EXPECT_EQ(size, c.sizeAfter);
      // The type is reported on every row, also when the data did not fit.
      EXPECT_EQ(type, DWORD(REG_SZ));
      if (c.filled) {
        EXPECT_EQ(Bytes(buffer.data(), 6), stored);
        EXPECT_EQ(buffer[6], 0xEE);  // nothing written past the value
      }
    }
    // A buffer without a size is a caller error, not a crash.
    BYTE buffer[8];
    EXPECT_EQ(call(nullptr, buffer, nullptr), ERROR_INVALID_PARAMETER);
  }
}

TEST_F(RegistryTest, EnumerationOrderAndEnd) {
  Key k;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, L"Order", k), ERROR_SUCCESS);
  // Three values are set in the order c, A, b.
  for (const wchar_t* name : {L"c", L"A", L"b"}) ASSERT_EQ(Set(k.get(), name, REG_DWORD, std::string(4, '\0')), ERROR_SUCCESS);
  for (const wchar_t* name : {L"zeta", L"Alpha", L"beta"}) {
    Key sub;
    ASSERT_EQ(Create(k.get(), name, sub), ERROR_SUCCESS);
  }
  // Values: the order first set, which setting again does not change; subkeys: name order, ignoring case.
  ASSERT_EQ(Set(k.get(), L"a", REG_DWORD, std::string(4, '\1')), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(k.get()), (std::vector<CString>{L"c", L"A", L"b"}));
  // Subkeys come out sorted ignoring case, although zeta was created first.
  EXPECT_EQ(SubkeyNames(k.get()), (std::vector<CString>{L"Alpha", L"beta", L"zeta"}));

  // Deleting closes the gap: later indexes shift down, so index 2 is now past the end.
  ASSERT_EQ(RegDeleteValue(k.get(), L"A"), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(k.get()), (std::vector<CString>{L"c", L"b"}));

  CString name;
  // Index 2 is past the two values left, index 3 past the three subkeys, and the largest DWORD
  // index also ends cleanly instead of wrapping.
  EXPECT_EQ(RegEnumValue(k.get(), 2, &name, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegEnumKeyEx(k.get(), 3, &name), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegEnumKeyEx(k.get(), 0xFFFFFFFFu, &name), ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryTest, NamesMatchIgnoringCaseAndKeepTheirFirstCase) {
  ASSERT_TRUE(platform::reg::SetDword(HKEY_CURRENT_USER, L"Software\\MixedCase", L"ValueName", 1));
  // Same key and value reached through other casing: this updates the existing value to 2 instead
  // of adding a second one.
  ASSERT_TRUE(platform::reg::SetDword(HKEY_CURRENT_USER, L"SOFTWARE\\mixedcase", L"VALUENAME", 2));

  Key k;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, L"software\\MIXEDCASE", k, KEY_READ), ERROR_SUCCESS);
  // The name keeps the spelling of the first write.
  EXPECT_EQ(ValueNames(k.get()), (std::vector<CString>{L"ValueName"}));
  DWORD d = 0;
  EXPECT_TRUE(platform::reg::GetDword(HKEY_CURRENT_USER, L"Software\\MixedCase", L"valuename", d));
  EXPECT_EQ(d, 2u);
  Key software;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, L"software", software, KEY_READ), ERROR_SUCCESS);
  // The key also keeps its first spelling, MixedCase.
  EXPECT_EQ(SubkeyNames(software.get()), (std::vector<CString>{L"MixedCase"}));
  // Non-ASCII letters fold too.
  ASSERT_TRUE(platform::reg::SetString(HKEY_CURRENT_USER, L"\u00C9t\u00E9", L"\u00C4", L"x"));
  CString s;
  EXPECT_TRUE(platform::reg::GetString(HKEY_CURRENT_USER, L"\u00E9T\u00C9", L"\u00E4", s));
}

TEST_F(RegistryTest, CreateMakesMissingKeysAndTellsWhetherItDid) {
  DWORD disposition = 0;
  {
    Key k;
    // A trailing separator is accepted and all three missing levels are made at once.
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, L"A\\B\\C\\", k, KEY_ALL_ACCESS, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
  }
  Key k;
  // The lowercase path reaches the keys just made, so the disposition reports an existing key.
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, L"a\\b\\c", k, KEY_ALL_ACCESS, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
  Key b;
  // Intermediate keys made along the way can be opened on their own.
  EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, L"A\\B", b), ERROR_SUCCESS);
  // Roots are separate trees.
  Key other;
  // A failed open leaves the handle null.
  EXPECT_EQ(Open(HKEY_CURRENT_USER, L"A", other), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(other.get(), nullptr);
  EXPECT_EQ(Open(HKEY_USERS, L"A", other), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Open(HKEY_CLASSES_ROOT, L"A", other), ERROR_FILE_NOT_FOUND);
  // Malformed paths.
  for (const wchar_t* bad : {L"\\A", L"A\\\\B", L"\\"}) {
    Key x;
    EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, bad, x), ERROR_INVALID_PARAMETER) << CString(bad).ToUtf8();
  }
  Key x;
  // A single segment of 256 characters is refused.
  EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, CString(L'k', 256), x), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, DeleteValuesAndKeys) {
  Key k;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, L"Del\\Parent\\Child", k), ERROR_SUCCESS);
  ASSERT_EQ(Set(k.get(), L"v", REG_DWORD, std::string(4, '\0')), ERROR_SUCCESS);

  // Value names match ignoring case, so "V" deletes "v".
  EXPECT_EQ(RegDeleteValue(k.get(), L"V"), ERROR_SUCCESS);
  EXPECT_EQ(Query(k.get(), L"v"), std::nullopt);
  // A second delete finds nothing.
  EXPECT_EQ(RegDeleteValue(k.get(), L"v"), ERROR_FILE_NOT_FOUND);

  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, L"Del\\Parent"), ERROR_ACCESS_DENIED);  // has a subkey
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, L"Del\\Missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, L""), ERROR_ACCESS_DENIED);  // a root
  // Case-insensitive path; once the child is gone the parent has no subkey and can be deleted.
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, L"del\\parent\\CHILD"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, L"Del\\Parent"), ERROR_SUCCESS);
  Key gone;
  EXPECT_EQ(Open(HKEY_CURRENT_USER, L"Del\\Parent", gone), ERROR_FILE_NOT_FOUND);
  Key del;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, L"Del", del, KEY_ALL_ACCESS), ERROR_SUCCESS);
  EXPECT_TRUE(SubkeyNames(del.get()).empty());
  // A handle may delete its own key.
  EXPECT_EQ(RegDeleteKey(del.get(), L""), ERROR_SUCCESS);
  EXPECT_EQ(Open(HKEY_CURRENT_USER, L"Del", gone), ERROR_FILE_NOT_FOUND);

  // The wrapper returns true on deletion and false when the value or the key is missing.
  EXPECT_TRUE(platform::reg::SetString(HKEY_CURRENT_USER, L"Del2", L"s", L"x"));
  EXPECT_TRUE(platform::reg::DeleteValue(HKEY_CURRENT_USER, L"Del2", L"S"));
  EXPECT_FALSE(platform::reg::DeleteValue(HKEY_CURRENT_USER, L"Del2", L"s"));
  EXPECT_FALSE(platform::reg::DeleteValue(HKEY_CURRENT_USER, L"NoSuchKey", L"s"));
}

TEST_F(RegistryTest, HandleRightsAreEnforced) {
  ASSERT_TRUE(platform::reg::SetDword(HKEY_CURRENT_USER, L"Rights", L"v", 1));
  Key reader, writer;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, L"Rights", reader, KEY_READ), ERROR_SUCCESS);
  // KEY_SET_VALUE allows writing values but not reading or listing them.
  ASSERT_EQ(Open(HKEY_CURRENT_USER, L"Rights", writer, KEY_SET_VALUE), ERROR_SUCCESS);

  // The read handle may not set, delete or create anything.
  EXPECT_EQ(Set(reader.get(), L"v", REG_DWORD, std::string(4, '\0')), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValue(reader.get(), L"v"), ERROR_ACCESS_DENIED);
  Key sub;
  EXPECT_EQ(Create(reader.get(), L"Sub", sub), ERROR_ACCESS_DENIED);
  // Query returns nullopt because the size call is refused for a write-only handle.
  EXPECT_EQ(Query(writer.get(), L"v"), std::nullopt);
  CString name;
  EXPECT_EQ(RegEnumKeyEx(writer.get(), 0, &name), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Set(writer.get(), L"v", REG_DWORD, std::string("\2\0\0\0", 4)), ERROR_SUCCESS);
  DWORD d = 0;
  // The write through the write-only handle is visible to a freshly opened key.
  EXPECT_TRUE(platform::reg::GetDword(HKEY_CURRENT_USER, L"Rights", L"v", d));
  EXPECT_EQ(d, 2u);
}

TEST_F(RegistryTest, BadHandlesAreRejected) {
  Key closed;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, L"Handles", closed), ERROR_SUCCESS);
  // The handle is closed by hand and the Key emptied, so its destructor does not close it a second
  // time.
  const HKEY stale = closed.get();
  ASSERT_EQ(RegCloseKey(stale), ERROR_SUCCESS);
  *closed.out() = nullptr;

  // A stale handle, null and two values never returned by the store; every call must reject each
  // one with ERROR_INVALID_HANDLE.
  const HKEY bad[] = {stale, nullptr, reinterpret_cast<HKEY>(uintptr_t(0x1234)), reinterpret_cast<HKEY>(uintptr_t(0x80000004u))};
  for (HKEY h : bad) {
    SCOPED_TRACE(reinterpret_cast<uintptr_t>(h));
    HKEY out = nullptr;
    CString name;
    DWORD size = 0;
    EXPECT_EQ(RegOpenKeyEx(h, L"", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCreateKeyEx(h, L"x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueEx(h, L"v", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(Set(h, L"v", REG_SZ, Sz(u"x")), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegEnumValue(h, 0, &name, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegEnumKeyEx(h, 0, &name), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteValue(h, L"v"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteKey(h, L"x"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE);
    // No failed open or create writes a handle into out.
    EXPECT_EQ(out, nullptr);
  }
  // Closing a predefined root reports success.
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  // A null pointer for the resulting handle is refused as a bad argument.
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, L"", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, TwoHandlesSeeEachOthersChangesAndDeletion) {
  Key a, b;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, L"Shared\\Key", a), ERROR_SUCCESS);
  // The second handle is opened through a differently cased path and still refers to the same key.
  ASSERT_EQ(Open(HKEY_CURRENT_USER, L"shared\\key", b, KEY_ALL_ACCESS), ERROR_SUCCESS);

  ASSERT_EQ(Set(a.get(), L"v", REG_SZ, Sz(u"first")), ERROR_SUCCESS);
  // Each handle sees the other's writes at once.
  EXPECT_EQ(Query(b.get(), L"v"), std::make_pair(DWORD(REG_SZ), Sz(u"first")));
  ASSERT_EQ(Set(b.get(), L"v", REG_SZ, Sz(u"second")), ERROR_SUCCESS);
  EXPECT_EQ(Query(a.get(), L"v"), std::make_pair(DWORD(REG_SZ), Sz(u"second")));

  // The key goes away under handle a: every call on a fails cleanly.
  ASSERT_EQ(RegDeleteKey(b.get(), L""), ERROR_SUCCESS);
  DWORD size = 0;
  CString name;
  Key sub;
  // Handle a is still a valid handle, but its key is gone: every call reports ERROR_KEY_DELETED,
  // not ERROR_INVALID_HANDLE.
  EXPECT_EQ(RegQueryValueEx(a.get(), L"v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(Set(a.get(), L"v", REG_SZ, Sz(u"x")), ERROR_KEY_DELETED);
  EXPECT_EQ(RegEnumValue(a.get(), 0, &name, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(RegEnumKeyEx(a.get(), 0, &name), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteValue(a.get(), L"v"), ERROR_KEY_DELETED);
  EXPECT_EQ(Create(a.get(), L"Sub", sub), ERROR_KEY_DELETED);
  EXPECT_EQ(Open(a.get(), L"", sub), ERROR_KEY_DELETED);
  // The wrapper turns that failure into false.
  EXPECT_FALSE(platform::reg::SetDword(a.get(), L"", L"v", 1));
  Key check;
  EXPECT_EQ(Open(HKEY_CURRENT_USER, L"Shared\\Key", check), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, ChangesMadeToTheFileOutsideAreSeen) {
  ASSERT_TRUE(platform::reg::SetDword(HKEY_CURRENT_USER, L"Outside", L"v", 1));
  // The file is replaced after a write through the API, using the store's text form: a header
  // comment, a bracketed key, then name=form:data lines; %22 inside the quoted string reads back
  // as a double quote.
  WriteFileBytes(m_file,
                 "; winreg text store 1\n"
                 "[HKEY_CURRENT_USER\\Outside]\n"
                 "v=dword:0000002a\n"
                 "s=sz:\"from %22outside%22\"\n");
  DWORD d = 0;
  CString s;
  // The reads return the file's new content, not the value written earlier: 0000002a is 42.
  EXPECT_TRUE(platform::reg::GetDword(HKEY_CURRENT_USER, L"Outside", L"v", d));
  EXPECT_EQ(d, 42u);
  EXPECT_TRUE(platform::reg::GetString(HKEY_CURRENT_USER, L"Outside", L"s", s));
  EXPECT_EQ(s, CString(L"from \"outside\""));
}

TEST_F(RegistryTest, ConcurrentWritersInThreadsKeepEveryValue) {
  // Each thread writes 50 values with names unique to it, so any lost update shows as a missing
  // name.
  auto writer = [](int id) {
    for (int i = 0; i < 50; ++i)
      platform::reg::SetDword(HKEY_CURRENT_USER, L"Concurrent",
                              CString(QString("t%1_%2").arg(id).arg(i)), static_cast<DWORD>(id * 1000 + i));
  };
  std::thread first(writer, 1), second(writer, 2);
  first.join();
  second.join();
  Key k;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, L"Concurrent", k), ERROR_SUCCESS);
  // 2 threads times 50 values: all 100 must be present.
  EXPECT_EQ(ValueNames(k.get()).size(), 100u);
  DWORD d = 0;
  EXPECT_TRUE(platform::reg::GetDword(HKEY_CURRENT_USER, L"Concurrent", L"t2_49", d));
  // The last value of thread 2 is 2 * 1000 + 49 = 2049.
  EXPECT_EQ(d, 2049u);
}

TEST_F(RegistryTest, ConcurrentWritersInProcessesKeepEveryValue) {
  int start[2];
  // The pipe serves as a start gate: children block reading it until the parent closes the write
  // end.
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  for (int id = 1; id <= 2; ++id) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child closes its copy of the write end, or the read would never see the end of file.
      close(start[1]);
      char c;
      // read returns 0 once every write end is closed; the loop repeats only while read fails.
      while (read(start[0], &c, 1) < 0) {
      }
      // The parent wrote this after the fork: the child sees it through the file.
      CString go;
      // Distinct exit codes tell which step failed; _exit leaves without running the test
      // framework's shutdown in the child.
      if (!platform::reg::GetString(HKEY_CURRENT_USER, L"Processes", L"go", go) || go != CString(L"yes")) _exit(3);
      for (int i = 0; i < 50; ++i)
        if (!platform::reg::SetDword(HKEY_CURRENT_USER, L"Processes", CString(QString("p%1_%2").arg(id).arg(i)),
                                     static_cast<DWORD>(i)))
          _exit(4);
      _exit(0);
    }
    children.push_back(pid);
  }
  close(start[0]);
  // go is written before the gate opens, so both children must find it in the file.
  EXPECT_TRUE(platform::reg::SetString(HKEY_CURRENT_USER, L"Processes", L"go", L"yes"));
  close(start[1]);  // both children start writing now
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    // Each child must end normally with code 0.
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  Key k;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, L"Processes", k), ERROR_SUCCESS);
  // 2 children times 50 values, plus go, gives 101.
  EXPECT_EQ(ValueNames(k.get()).size(), 101u);
}

TEST_F(RegistryTest, DamagedFileReadsEmptyIsReportedOnceAndIsKeptWhenReplaced) {
  const std::string header = "; winreg text store 1\n";
  const std::string key = "[HKEY_CURRENT_USER\\Software]\n";
  // Each case breaks one rule of the file: the header, key lines, value lines, hex and DWORD
  // forms, type numbers, strings, % escapes or UTF-8.
  const std::pair<const char*, std::string> cases[] = {
      {"binary garbage", std::string("\x7f" "ELF\0\1\2\3\xff\xfe", 10)},
      {"no header", key + "v=dword:00000001\n"},
      {"other header", "; winreg text store 2\n" + key},
      {"value before any key", header + "v=dword:00000001\n"},
      {"unknown root", header + "[HKEY_NOWHERE\\x]\n"},
      {"unterminated key", header + "[HKEY_CURRENT_USER\\x\n"},
      {"empty key name", header + "[HKEY_CURRENT_USER\\\\x]\n"},
      {"value without =", header + key + "just text\n"},
      {"short dword", header + key + "v=dword:123\n"},
      {"dword with non-hex", header + key + "v=dword:0000000g\n"},
      {"odd hex", header + key + "v=hex(3):abc\n"},
      {"bad type number", header + key + "v=hex(x):00\n"},
      {"type too large", header + key + "v=hex(4294967296):00\n"},
      {"unknown form", header + key + "v=text:abc\n"},
      {"unclosed string", header + key + "v=sz:\"abc\n"},
      {"broken escape", header + key + "v%4=sz:\"\"\n"},
      {"broken unit escape", header + key + "v%uD8=sz:\"\"\n"},
      {"invalid UTF-8", header + key + "v\xc3=sz:\"\"\n"},
      {"overlong UTF-8", header + key + "v\xc0\xaf=sz:\"\"\n"},
      {"truncated UTF-8 at end", header + key + "v=sz:\"\xe2\x82\""},
  };
  for (const auto& [what, content] : cases) {
    SCOPED_TRACE(what);
    // The backup from the previous case is removed, so the check below sees only this case's copy.
    fs::remove(m_file + ".bad");
    WriteFileBytes(m_file, content);

    // Output is captured over all three reads, which together must report exactly one line naming
    // the file, so the problem is not repeated on each read.
    testing::internal::CaptureStderr();
    Key k;
    // A damaged file reads as an empty store: the key is missing, yet the root itself still opens
    // with no subkeys.
    EXPECT_EQ(Open(HKEY_CURRENT_USER, L"Software", k), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(platform::reg::EnumStrings(HKEY_CURRENT_USER, L"Software").empty());
    Key root;
    ASSERT_EQ(Open(HKEY_CURRENT_USER, L"", root), ERROR_SUCCESS);
    EXPECT_TRUE(SubkeyNames(root.get()).empty());
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1) << reported;
    EXPECT_NE(reported.find(m_file), std::string::npos) << reported;
    EXPECT_EQ(ReadFileBytes(m_file), content);  // reading never rewrites

    testing::internal::CaptureStderr();
    // The first write moves the damaged content aside to a .bad file, reports that, and starts a
    // new store holding only the new value.
    EXPECT_TRUE(platform::reg::SetDword(HKEY_CURRENT_USER, L"Software", L"fresh", 7));
    const std::string replaced = testing::internal::GetCapturedStderr();
    EXPECT_NE(replaced.find(".bad"), std::string::npos) << replaced;
    EXPECT_EQ(ReadFileBytes(m_file + ".bad"), content);
    Key fresh;
    ASSERT_EQ(Open(HKEY_CURRENT_USER, L"Software", fresh), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(fresh.get()), (std::vector<CString>{L"fresh"}));
  }
}

TEST_F(RegistryTest, MissingEmptyOrBlankFilesAreEmptyStoresWithoutComplaint) {
  // A missing file (nullptr), an empty file, blank lines and a bare header with CRLF all read as
  // an empty store.
  for (const char* content : {static_cast<const char*>(nullptr), "", "\n\n  \n", "; winreg text store 1\r\n"}) {
    fs::remove(m_file);
    if (content) WriteFileBytes(m_file, content);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(platform::reg::EnumStrings(HKEY_CURRENT_USER, L"").empty());
    EXPECT_TRUE(platform::reg::SetString(HKEY_CURRENT_USER, L"K", L"v", L"x"));
    // None of these may print anything or leave a .bad copy.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(fs::exists(m_file + ".bad"));
  }
}

TEST_F(RegistryTest, UnreadableFileIsNeverReplaced) {
  fs::create_directories(m_file);  // a folder where the file should be
  testing::internal::CaptureStderr();
  EXPECT_TRUE(platform::reg::EnumStrings(HKEY_CURRENT_USER, L"").empty());
  // With a folder in the file's place, writing fails and Create reports ERROR_ACCESS_DENIED.
  EXPECT_FALSE(platform::reg::SetDword(HKEY_CURRENT_USER, L"K", L"v", 1));
  Key k;
  EXPECT_EQ(Create(HKEY_CURRENT_USER, L"K", k), ERROR_ACCESS_DENIED);
  const std::string reported = testing::internal::GetCapturedStderr();
  // The three calls together report one line.
  EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1) << reported;
  // The folder is left in place and not moved aside.
  EXPECT_TRUE(fs::is_directory(m_file));
}

TEST_F(RegistryTest, ReadOnlyFolderMakesChangesFailWithoutLosingData) {
  // Root ignores permission bits, so the failure could not occur.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  ASSERT_TRUE(platform::reg::SetDword(HKEY_CURRENT_USER, L"K", L"v", 1));
  const std::string before = ReadFileBytes(m_file);
  const fs::path folder = fs::path(m_file).parent_path();
  // Read and search only: the file stays readable, while the folder takes no new entries.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(platform::reg::SetDword(HKEY_CURRENT_USER, L"K", L"v", 2));
  // The captured output is discarded; capturing only keeps the run's log quiet.
  testing::internal::GetCapturedStderr();
  // Rights come back before reading, so the checks and TearDown work.
  fs::permissions(folder, fs::perms::owner_all);
  DWORD d = 0;
  EXPECT_TRUE(platform::reg::GetDword(HKEY_CURRENT_USER, L"K", L"v", d));
  // The failed write lost nothing: the old value and the exact file bytes remain.
  EXPECT_EQ(d, 1u);
  EXPECT_EQ(ReadFileBytes(m_file), before);
}

// Sets or removes an environment variable for the life of the object.
class EnvVar {
 public:
  // The earlier value, if any, is saved before changing it.
  EnvVar(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    // A null value means the variable is removed for the object's life.
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Restores the saved value, or removes the variable if it was absent before.
  ~EnvVar() {
    if (m_old)
      setenv(m_name, m_old->c_str(), 1);
    else
      unsetenv(m_name);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* m_name;
  // nullopt means the variable did not exist before.
  std::optional<std::string> m_old;
};

TEST_F(RegistryTest, FileLocationFollowsSetterThenEnvironmentThenConfigFolder) {
  struct Case {
    const char* setter;
    const char* env;
    const char* xdg;
    const char* home;
    const char* expected;
  };
  // Priority: setter, then PLATFORM_REGISTRY_FILE, then XDG_CONFIG_HOME, then HOME/.config; an
  // empty variable falls through, and an empty or relative XDG_CONFIG_HOME falls back to HOME.
  const Case cases[] = {
      {"/set/r.txt", "/env/r.txt", "/xdg", "/home/u", "/set/r.txt"},
      {nullptr, "/env/r.txt", "/xdg", "/home/u", "/env/r.txt"},
      {nullptr, "", "/xdg", "/home/u", "/xdg/winreg/registry.txt"},
      {nullptr, nullptr, "/xdg", "/home/u", "/xdg/winreg/registry.txt"},
      {nullptr, nullptr, nullptr, "/home/u", "/home/u/.config/winreg/registry.txt"},
      {nullptr, nullptr, "", "/home/u", "/home/u/.config/winreg/registry.txt"},
      {nullptr, nullptr, "relative", "/home/u", "/home/u/.config/winreg/registry.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // The three objects restore the environment at the end of each pass of the loop.
    EnvVar env("PLATFORM_REGISTRY_FILE", c.env), xdg("XDG_CONFIG_HOME", c.xdg), home("HOME", c.home);
    // An empty CString clears any path set by the previous row.
    platform::SetRegistryPath(c.setter ? CString(c.setter) : CString());
    EXPECT_EQ(platform::GetRegistryPath(), CString(c.expected));
  }

  // And the environment variable is really used for the file.
  const std::string viaEnv = m_dir + "/env/registry.txt";
  EnvVar env("PLATFORM_REGISTRY_FILE", viaEnv.c_str());
  platform::SetRegistryPath(CString());
  ASSERT_TRUE(platform::reg::SetDword(HKEY_CURRENT_USER, L"K", L"v", 5));
  // The DWORD 5 appears in the file as eight hex digits.
  EXPECT_NE(ReadFileBytes(viaEnv).find("v=dword:00000005"), std::string::npos);
}

TEST_F(RegistryTest, StringShortcutsReadWhatOthersStored) {
  Key k;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, L"Strings", k), ERROR_SUCCESS);
  // Values are stored raw, bypassing the string wrappers, to test how the shortcuts read other
  // writers' data.
  ASSERT_EQ(Set(k.get(), L"unterminated", REG_SZ, std::string("a\0b\0", 4)), ERROR_SUCCESS);
  ASSERT_EQ(Set(k.get(), L"number", REG_DWORD, std::string(4, '\0')), ERROR_SUCCESS);
  ASSERT_EQ(Set(k.get(), L"expand", REG_EXPAND_SZ, Sz(u"%HOME%")), ERROR_SUCCESS);
  ASSERT_EQ(Set(k.get(), L"inner zero", REG_SZ, std::string("x\0\0\0y\0\0\0", 8)), ERROR_SUCCESS);
  ASSERT_EQ(Set(k.get(), L"odd", REG_SZ, std::string("z\0q", 3)), ERROR_SUCCESS);

  // Only string-typed values are listed, in the order set, and the DWORD is skipped; %HOME% stays
  // unexpanded, an unterminated string is read to its size, an inner zero ends the text and an odd
  // last byte is dropped.
  const std::vector<std::pair<CString, CString>> expected = {
      {L"unterminated", L"ab"}, {L"expand", L"%HOME%"}, {L"inner zero", L"x"}, {L"odd", L"z"}};
  EXPECT_EQ(platform::reg::EnumStrings(HKEY_CURRENT_USER, L"Strings"), expected);
  // A missing key gives an empty list, not an error.
  EXPECT_TRUE(platform::reg::EnumStrings(HKEY_CURRENT_USER, L"No\\Such\\Key").empty());
  // A failed GetString leaves its output untouched.
  CString s = L"unchanged";
  EXPECT_FALSE(platform::reg::GetString(HKEY_CURRENT_USER, L"Strings", L"missing", s));
  EXPECT_EQ(s, CString(L"unchanged"));
}


// A string value's bytes as text: UTF-16LE up to the first 0 unit, an odd last byte left out,
// never past the size given.
TEST(RegistryText, TextOfBytesStopsAtTheFirstZeroUnitAndTheSize) {
  // The bytes of "ab", a zero unit, then "c".
  const BYTE ab[] = {'a', 0, 'b', 0, 0, 0, 'c', 0};
  struct Case {
    const char* name;
    const BYTE* data;
    DWORD size;
    const wchar_t* text;
  };
  // Null data gives empty text whatever the size; 8 stops at the zero unit before c; 2 gives a; 3
  // drops the odd byte; 4 has no zero unit and ends at the size.
  const Case cases[] = {
      {"no bytes", nullptr, 0, L""},
      {"no data of a size", nullptr, 8, L""},
      {"size 0", ab, 0, L""},
      {"one byte is half a unit", ab, 1, L""},
      {"to the 0 unit", ab, 8, L"ab"},
      {"cut by the size", ab, 2, L"a"},
      {"an odd last byte left out", ab, 3, L"a"},
      {"no 0 unit within the size", ab, 4, L"ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::reg::TextOfBytes(c.data, c.size), CString(c.text)) << c.name;
}

// RegSetValueEx at its edges, as the system's: the bytes are stored as given (no check of a type's
// size or a string's end), the empty name is the key's default value, a name past 16,383
// characters or bytes missing for a count are refused and change nothing.
TEST_F(RegistryTest, RegSetValueExStoresTheBytesGivenAndRefusesBadArguments) {
  Key k;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, L"Software\\Edges", k), ERROR_SUCCESS);
  struct Row {
    const char* name;
    CString value;
    DWORD type;
    std::string data;
    bool nullData;
    DWORD count;
    LONG result;
  };
  // 16,383 characters is the longest name accepted; one more is refused.
  const CString longest(L'n', 16383);
  const CString tooLong(L'n', 16384);
  const Row rows[] = {
      {"the default value", L"", REG_SZ, Sz(u"default"), false, 0, ERROR_SUCCESS},
      {"no bytes", L"empty", REG_BINARY, "", true, 0, ERROR_SUCCESS},
      {"a DWORD of two bytes", L"short", REG_DWORD, std::string("\1\2", 2), false, 0, ERROR_SUCCESS},
      {"a string without its end", L"open", REG_SZ, std::string("a\0b\0", 4), false, 0, ERROR_SUCCESS},
      {"a type the store does not know", L"odd", 0x1234u, "xyz", false, 0, ERROR_SUCCESS},
      {"the longest name", longest, REG_DWORD, std::string(4, '\0'), false, 0, ERROR_SUCCESS},
      {"a name one character too long", tooLong, REG_DWORD, std::string(4, '\0'), false, 0, ERROR_INVALID_PARAMETER},
      {"a count without bytes", L"missing", REG_BINARY, "", true, 4, ERROR_INVALID_PARAMETER},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Rows with nullData pass a null pointer and the row's count; the others pass the string's own
    // size, so count matters only for null rows.
    const BYTE* data = row.nullData ? nullptr : reinterpret_cast<const BYTE*>(row.data.data());
    const DWORD count = row.nullData ? row.count : static_cast<DWORD>(row.data.size());
    EXPECT_EQ(RegSetValueEx(k.get(), row.value, 0, row.type, data, count), row.result);
    // A refused call must leave no value behind, which Query shows as nullopt.
    if (row.result == ERROR_SUCCESS)
      EXPECT_EQ(Query(k.get(), row.value), std::make_pair(row.type, row.data));
    else
      EXPECT_EQ(Query(k.get(), row.value), std::nullopt);
  }
}

}  // namespace
