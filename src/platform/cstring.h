// CString: the program's text type. UTF-16 text (lengths, indices and cuts count UTF-16 units)
// held in a QString, with the members of the MFC string the program calls.
#pragma once

#include <QHashFunctions>
#include <QString>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/wintypes.h"

typedef wchar_t TCHAR;
typedef const wchar_t* LPCTSTR;
typedef const wchar_t* LPCWSTR;
typedef wchar_t* LPTSTR;
typedef const char* LPCSTR;

class CString;

namespace platform {
// One argument of CString::Format; built implicitly from every type the formats take.
struct FormatArg {
  enum Kind { Int, UInt, Double, Text, Pointer } kind;
  long long i = 0;
  unsigned long long u = 0;
  double d = 0;
  QString s;
  const void* p = nullptr;

  FormatArg(bool v) : kind(Int), i(v ? 1 : 0) {}
  FormatArg(char v) : kind(Int), i(static_cast<unsigned char>(v)) {}
  FormatArg(signed char v) : kind(Int), i(v) {}
  FormatArg(unsigned char v) : kind(UInt), u(v) {}
  FormatArg(wchar_t v) : kind(UInt), u(static_cast<unsigned long long>(v)) {}
  FormatArg(char16_t v) : kind(UInt), u(v) {}
  FormatArg(short v) : kind(Int), i(v) {}
  FormatArg(unsigned short v) : kind(UInt), u(v) {}
  FormatArg(int v) : kind(Int), i(v) {}
  FormatArg(unsigned int v) : kind(UInt), u(v) {}
  FormatArg(long v) : kind(Int), i(v) {}
  FormatArg(unsigned long v) : kind(UInt), u(v) {}
  FormatArg(long long v) : kind(Int), i(v) {}
  FormatArg(unsigned long long v) : kind(UInt), u(v) {}
  FormatArg(float v) : kind(Double), d(v) {}
  FormatArg(double v) : kind(Double), d(v) {}
  FormatArg(const CString& v);
  FormatArg(const wchar_t* v);
  FormatArg(const char16_t* v);
  FormatArg(const char* v);  // UTF-8
  FormatArg(const QString& v) : kind(Text), s(v) {}
  FormatArg(const std::string& v) : kind(Text), s(QString::fromStdString(v)) {}
  FormatArg(const void* v) : kind(Pointer), p(v) {}
  FormatArg(void* v) : kind(Pointer), p(v) {}
};

// Formats with the Windows C run-time meanings (%s/%S text, %d %i %u %x %X %o %c %f %e %g %p,
// flags, width, precision, the h/l/ll/I64 size prefixes), always in the "C" locale.
// A conversion whose argument is missing or of an unusable kind writes nothing for it.
QString FormatText(const QString& format, const std::vector<FormatArg>& args);
}  // namespace platform

class CString {
 public:
  CString() = default;
  // A copy shares the text, not the wide text of GetString (made again when the copy asks).
  CString(const CString& other) : m_s(other.m_s) {}
  // A move takes the wide text along: a pointer GetString gave stays valid with the new owner.
  CString(CString&&) noexcept = default;
  CString& operator=(const CString& other) {
    m_s = other.m_s;
    return *this;
  }
  CString& operator=(CString&&) noexcept = default;

  CString(const wchar_t* text);               // null gives the empty text
  CString(const wchar_t* text, int length);
  CString(const char16_t* text);
  CString(const char* utf8);                  // source literals and UTF-8 bytes
  CString(wchar_t ch, int repeat = 1);
  CString(const QString& text) : m_s(text) {}
  CString(QString&& text) noexcept : m_s(std::move(text)) {}
  CString(const std::wstring& text);

  CString& operator=(const wchar_t* text);
  CString& operator=(const char* utf8);
  CString& operator=(wchar_t ch);

  // Access for the layer's own code.
  const QString& q() const { return m_s; }
  QString& q() { return m_s; }

  int GetLength() const { return static_cast<int>(m_s.size()); }
  BOOL IsEmpty() const { return m_s.isEmpty(); }
  void Empty() { m_s.clear(); }

  // The UTF-16 unit at an index (0 outside the text).
  wchar_t GetAt(int index) const;
  void SetAt(int index, wchar_t ch);
  wchar_t operator[](int index) const { return GetAt(index); }

  // Wide text of the platform's wchar_t (UTF-32 here), valid until the string next changes (or is
  // destroyed); a later call on the same unchanged text gives the same pointer.
  const wchar_t* GetString() const;
  std::wstring ToWString() const;
  std::string ToUtf8() const;
  static CString FromUtf8(std::string_view bytes);
  // The UTF-16 units of the text, and text made of UTF-16 units (zero units kept).
  std::u16string ToUtf16() const;
  static CString FromUtf16(std::u16string_view units);

  CString Left(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Right(int count) const;

  int Find(wchar_t ch, int start = 0) const;
  int Find(const CString& sub, int start = 0) const;
  int Find(const wchar_t* sub, int start = 0) const { return Find(CString(sub), start); }
  int Find(const char* sub, int start = 0) const { return Find(CString(sub), start); }
  int ReverseFind(wchar_t ch) const;
  int FindOneOf(const CString& chars) const;

  int Replace(wchar_t oldCh, wchar_t newCh);
  int Replace(const CString& oldText, const CString& newText);
  int Remove(wchar_t ch);
  int Insert(int index, wchar_t ch);
  int Insert(int index, const CString& text);
  int Delete(int index, int count = 1);

  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();

  CString& Trim();
  CString& Trim(wchar_t target);
  CString& Trim(const CString& targets);
  CString& TrimLeft();
  CString& TrimLeft(wchar_t target);
  CString& TrimLeft(const CString& targets);
  CString& TrimRight();
  CString& TrimRight(wchar_t target);
  CString& TrimRight(const CString& targets);

  // <0, 0, >0 like wcscmp / _wcsicmp (ordinal by UTF-16 unit; no-case folds with simple case mapping).
  int Compare(const CString& other) const;
  int CompareNoCase(const CString& other) const;

  // Next token after position start (skipping leading delimiters); start becomes -1 at the end.
  CString Tokenize(const CString& tokens, int& start) const;
  CString SpanIncluding(const CString& chars) const;
  CString SpanExcluding(const CString& chars) const;

  // Text of the program's string table (see SetStringTable); FALSE and empty when absent.
  BOOL LoadString(UINT id);

  template <typename... Args>
  void Format(const CString& format, const Args&... args) {
    m_s = platform::FormatText(format.m_s, {platform::FormatArg(args)...});
  }
  template <typename... Args>
  void AppendFormat(const CString& format, const Args&... args) {
    m_s += platform::FormatText(format.m_s, {platform::FormatArg(args)...});
  }

  CString& operator+=(const CString& other) { m_s += other.m_s; return *this; }
  CString& operator+=(const wchar_t* other) { return *this += CString(other); }
  CString& operator+=(const char* other) { return *this += CString(other); }
  CString& operator+=(wchar_t ch);
  CString& operator+=(char ch) { return *this += static_cast<wchar_t>(static_cast<unsigned char>(ch)); }

  friend CString operator+(const CString& a, const CString& b) { CString r(a); r += b; return r; }
  friend CString operator+(const CString& a, const wchar_t* b) { return a + CString(b); }
  friend CString operator+(const wchar_t* a, const CString& b) { return CString(a) + b; }
  friend CString operator+(const CString& a, const char* b) { return a + CString(b); }
  friend CString operator+(const char* a, const CString& b) { return CString(a) + b; }
  friend CString operator+(const CString& a, wchar_t b) { CString r(a); r += b; return r; }
  friend CString operator+(wchar_t a, const CString& b) { return CString(a) + b; }

  friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
  friend bool operator!=(const CString& a, const CString& b) { return a.m_s != b.m_s; }
  friend bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
  friend bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
  friend bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
  friend bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
  friend bool operator==(const CString& a, const wchar_t* b) { return a.EqualsWide(b); }
  friend bool operator!=(const CString& a, const wchar_t* b) { return !a.EqualsWide(b); }
  friend bool operator==(const wchar_t* a, const CString& b) { return b.EqualsWide(a); }
  friend bool operator!=(const wchar_t* a, const CString& b) { return !b.EqualsWide(a); }
  friend bool operator==(const CString& a, const char* b) { return a == CString(b); }
  friend bool operator!=(const CString& a, const char* b) { return a != CString(b); }

 private:
  // Whether the text equals CString(text), without making that string.
  bool EqualsWide(const wchar_t* text) const;

  QString m_s;
  // Backing store of GetString(), made on its first call: most strings are never asked for it, and
  // a null pointer keeps them small and their copies cheap.
  mutable std::unique_ptr<std::wstring> m_wide;
};

// Copies of one text for a structure that takes very many of them at once (the nodes of a tree
// being built). A copy normally raises the text's shared reference count, an atomic operation each;
// here the count is raised for a batch of copies at a time and what was not handed out is given
// back when the text is let go (Reset or destruction). The count never falls below the copies
// alive, so each copy is an ordinary string that may be changed and may outlive this object. One
// thread at a time.
class CStringCopies {
 public:
  CStringCopies() = default;
  ~CStringCopies() { GiveBack(); }
  CStringCopies(const CStringCopies&) = delete;
  CStringCopies& operator=(const CStringCopies&) = delete;

  const CString& Text() const { return m_text; }
  // Lets the text held go and holds this one instead.
  void Reset(CString text) {
    GiveBack();
    m_text = std::move(text);
  }
  // A copy of the text.
  CString Copy() {
    QString::DataPointer& data = m_text.q().data_ptr();
    QArrayData* header = data.d_ptr();
    if (header == nullptr) return m_text;  // text without a count (the empty text)
    if (m_reserved == 0) {
      header->ref_.fetchAndAddRelaxed(kBatch);
      m_reserved = kBatch;
    }
    --m_reserved;
    // The copy takes one of the references counted already.
    return CString(QString(QString::DataPointer(data.d_ptr(), data.data(), data.size)));
  }

 private:
  static constexpr int kBatch = 1024;
  void GiveBack() {
    if (m_reserved == 0) return;
    // Never the last reference: the text held keeps its own.
    m_text.q().data_ptr().d_ptr()->ref_.fetchAndSubRelease(m_reserved);
    m_reserved = 0;
  }

  CString m_text;
  // References counted on the text and not yet handed out.
  int m_reserved = 0;
};

// Lets go of the texts of very many strings at once (the nodes of a tree being freed): a text that
// string alone holds is freed at once, without an atomic operation, and the references to a shared
// text are given back a batch at a time rather than one atomic operation for each. Every reference
// is given back by Flush (or the destruction). One thread at a time.
class CStringReleases {
 public:
  CStringReleases() = default;
  ~CStringReleases() { Flush(); }
  CStringReleases(const CStringReleases&) = delete;
  CStringReleases& operator=(const CStringReleases&) = delete;

  // Empties text; the text it held goes now or with its batch.
  void Release(CString& text) {
    QString::DataPointer& data = text.q().data_ptr();
    QArrayData* header = data.d_ptr();
    if (header == nullptr) {
      // A text without a count (the empty text, raw characters, a literal): nothing to give back.
      data = QString::DataPointer();
      return;
    }
    // The string no longer holds the reference: this object gives it back.
    new (&data) QString::DataPointer();
    // Held by this string alone: nobody else can count it up or down.
    if (header->ref_.loadAcquire() == 1) {
      Free(header);
      return;
    }
    Batch& batch = m_batches[(reinterpret_cast<std::uintptr_t>(header) >> 4) & (kBatches - 1)];
    if (batch.header != header) {
      GiveBack(batch);
      batch.header = header;
    }
    ++batch.count;
  }
  void Flush() {
    for (Batch& batch : m_batches) GiveBack(batch);
  }

 private:
  struct Batch {
    QArrayData* header = nullptr;
    int count = 0;
  };
  static constexpr std::size_t kBatches = 64;
  static void GiveBack(Batch& batch) {
    if (batch.header == nullptr) return;
    if (batch.header->ref_.fetchAndSubOrdered(batch.count) == batch.count) Free(batch.header);
    batch = Batch();
  }
  static void Free(QArrayData* header) { QTypedArrayData<char16_t>::deallocate(header); }

  Batch m_batches[kBatches];
};

// Writes the text as UTF-8 (log lines, test failure messages).
std::ostream& operator<<(std::ostream& os, const CString& s);

namespace std {
template <>
struct hash<CString> {
  size_t operator()(const CString& s) const noexcept { return qHash(s.q()); }
};
}  // namespace std

namespace platform {
// The program's own string table, looked up by CString::LoadString.
using StringTableLookup = std::function<bool(UINT id, CString& out)>;
void SetStringTable(StringTableLookup lookup);
}  // namespace platform
