// CString members: UTF-16 text on QString with the MFC string's clamping and search rules.
#include "platform/cstring.h"

#include <cstring>
#include <cwchar>

#include <mutex>
#include <ostream>

#include <QStringDecoder>

namespace {

// Appends a code point as UTF-16 (a surrogate pair above U+FFFF; U+FFFD when out of range).
void AppendCodePoint(QString& s, char32_t cp) {
  // A value up to U+FFFF, a lone surrogate included, is appended as one unit; U+1F600 becomes the
  // pair D83D DE00; anything past U+10FFFF becomes one U+FFFD.
  if (cp <= 0xFFFF) {
    s.append(QChar(static_cast<char16_t>(cp)));
  } else if (cp <= 0x10FFFF) {
    s.append(QChar(QChar::highSurrogate(cp)));
    s.append(QChar(QChar::lowSurrogate(cp)));
  } else {
    s.append(QChar(QChar::ReplacementCharacter));
  }
}

QString FromCodePoint(char32_t cp) {
  QString s;
  AppendCodePoint(s, cp);
  return s;
}

// The cast goes through the unsigned type of wchar_t so that a negative signed unit does not
// sign-extend into a huge code point. No range or surrogate check is done here; AppendCodePoint
// maps values past U+10FFFF to U+FFFD.
char32_t WideToCodePoint(wchar_t ch) {
  return static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(ch));
}

// The code point that starts at index i and the number of units it takes (a lone surrogate is
// taken as itself, one unit).
char32_t CodePointAt(const QString& s, int i, int* units) {
  // Precondition: 0 <= i < s.size(). A high surrogate at the last index, or one not followed by a
  // low surrogate, is returned alone with *units = 1.
  const char16_t u = s.at(i).unicode();
  if (QChar::isHighSurrogate(u) && i + 1 < s.size() && QChar::isLowSurrogate(s.at(i + 1).unicode())) {
    *units = 2;
    return QChar::surrogateToUcs4(u, s.at(i + 1).unicode());
  }
  *units = 1;
  return u;
}

// The code point that ends just before index end and the number of units it takes.
char32_t CodePointBefore(const QString& s, int end, int* units) {
  // Precondition: 1 <= end <= s.size(). This mirrors CodePointAt for backward walks: the pair is
  // read only when a high surrogate precedes the low one.
  const char16_t u = s.at(end - 1).unicode();
  if (QChar::isLowSurrogate(u) && end >= 2 && QChar::isHighSurrogate(s.at(end - 2).unicode())) {
    *units = 2;
    return QChar::surrogateToUcs4(s.at(end - 2).unicode(), u);
  }
  *units = 1;
  return u;
}

// A small set of code points, taken from a text.
class CodePointSet {
 public:
  // Duplicates are kept and Contains scans linearly, so the set is meant for short delimiter or
  // trim lists. An empty text gives a set that contains nothing.
  explicit CodePointSet(const QString& chars) {
    for (int i = 0; i < chars.size();) {
      int n = 0;
      m_points.push_back(CodePointAt(chars, i, &n));
      i += n;
    }
  }
  bool Contains(char32_t cp) const {
    for (char32_t p : m_points)
      if (p == cp) return true;
    return false;
  }

 private:
  std::u32string m_points;
};

// Only the six ASCII white-space characters count; Unicode spaces such as U+00A0 are not trimmed.
bool IsTrimSpace(char32_t cp) {
  return cp == U' ' || cp == U'\t' || cp == U'\r' || cp == U'\n' || cp == U'\v' || cp == U'\f';
}

template <typename Pred>
int LeadingSpan(const QString& s, Pred inSet) {
  // Returns the unit length of the leading run whose code points satisfy inSet. It steps by code
  // point, so a surrogate pair is tested as one character.
  int i = 0;
  while (i < s.size()) {
    int n = 0;
    if (!inSet(CodePointAt(s, i, &n))) break;
    i += n;
  }
  return i;
}

template <typename Pred>
int TrailingStart(const QString& s, Pred inSet) {
  // Returns the unit index where the trailing run of matching code points begins, or s.size() when
  // the last character does not match.
  int end = static_cast<int>(s.size());
  while (end > 0) {
    int n = 0;
    if (!inSet(CodePointBefore(s, end, &n))) break;
    end -= n;
  }
  return end;
}

template <typename Pred>
void TrimLeftBy(QString& s, Pred inSet) {
  const int n = LeadingSpan(s, inSet);
  if (n > 0) s.remove(0, n);
}

template <typename Pred>
void TrimRightBy(QString& s, Pred inSet) {
  const int end = TrailingStart(s, inSet);
  if (end < s.size()) s.truncate(end);
}

// Maps every code point through f, keeping surrogate pairs together.
template <typename F>
QString MapCodePoints(const QString& s, F f) {
  // The reserve is only a hint, because f may turn a BMP character into a pair or the reverse,
  // which changes the output length.
  QString out;
  out.reserve(s.size());
  for (int i = 0; i < s.size();) {
    int n = 0;
    const char32_t cp = CodePointAt(s, i, &n);
    AppendCodePoint(out, f(cp));
    i += n;
  }
  return out;
}

int CompareSign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// The mutex guards g_table. SetStringTable replaces it under the lock, and LoadString copies it
// under the lock before calling it.
std::mutex g_tableMutex;
platform::StringTableLookup g_table;

}  // namespace

namespace platform {

FormatArg::FormatArg(const CString& v) : kind(Text), s(v.q()) {}
// A null pointer formats as the text "(null)" rather than as an empty argument; the narrow
// overload decodes its bytes as UTF-8.
FormatArg::FormatArg(const wchar_t* v)
    : kind(Text), s(v ? QString::fromWCharArray(v) : QStringLiteral("(null)")) {}
FormatArg::FormatArg(const char16_t* v)
    : kind(Text), s(v ? QString::fromUtf16(v) : QStringLiteral("(null)")) {}
FormatArg::FormatArg(const char* v) : kind(Text), s(v ? QString::fromUtf8(v) : QStringLiteral("(null)")) {}

void SetStringTable(StringTableLookup lookup) {
  std::lock_guard<std::mutex> lock(g_tableMutex);
  g_table = std::move(lookup);
}

}  // namespace platform


namespace {
// Qt's decoders drop a leading byte-order mark; text handed to CString keeps every character.
// The code point a wide character stands for in a CString: U+FFFD for what is none.
char32_t WideUnitCodePoint(wchar_t ch) {
  // With a 4-byte wchar_t, surrogate values and values past U+10FFFF are not characters, so each
  // becomes U+FFFD. With a 2-byte wchar_t, surrogate units pass through unchanged, so a UTF-16
  // pair is copied unit by unit.
  const char32_t c = static_cast<char32_t>(ch);
  return c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF && sizeof(wchar_t) == 4) ? 0xFFFD : c;
}

QString FromWideKeepingAll(const wchar_t* text, qsizetype length) {
  // The first pass counts UTF-16 units so the QString is allocated once, uninitialized. For
  // example, with a 4-byte wchar_t, L"a\U0001F600" has length 2 and needs 3 units. The length is
  // taken as given, so embedded zeros are copied.
  qsizetype units = length;
  for (qsizetype i = 0; i < length; ++i) {
    if (WideUnitCodePoint(text[i]) >= 0x10000) ++units;
  }
  QString out(units, Qt::Uninitialized);
  QChar* d = out.data();
  for (qsizetype i = 0; i < length; ++i) {
    const char32_t c = WideUnitCodePoint(text[i]);
    if (c >= 0x10000) {
      *d++ = QChar(QChar::highSurrogate(c));
      *d++ = QChar(QChar::lowSurrogate(c));
    } else {
      *d++ = QChar(static_cast<char16_t>(c));
    }
  }
  return out;
}

QString FromUtf16KeepingAll(const char16_t* text) {
  // Precondition: text ends with a zero unit. The units are copied as they are, lone surrogates
  // included, with no decoder involved.
  qsizetype n = 0;
  while (text[n] != 0) ++n;
  return QString(reinterpret_cast<const QChar*>(text), n);
}

QString FromUtf8KeepingAll(const char* bytes, qsizetype length) {
  // ASCII text, the most common, is its own UTF-16: no decoder needed.
  qsizetype ascii = 0;
  while (ascii < length && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
  // Bytes below 0x80 are the same in Latin-1 and UTF-8, so fromLatin1 gives the right text. An
  // empty input skips this path and the decoder returns an empty string.
  if (length > 0 && ascii == length) return QString::fromLatin1(bytes, length);
  // Every U+FEFF at the start is text too (Qt's own decoding drops the first one).
  QStringDecoder decoder(QStringConverter::Utf8,
                         QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
  return decoder(QByteArrayView(bytes, length));
}
}  // namespace

// Compares without building a QString. It maps each unit as FromWideKeepingAll does, so the result
// matches comparing with CString(text). A null or empty text equals only an empty string, and the
// final check rejects a CString that has units left over.
bool CString::EqualsWide(const wchar_t* text) const {
  const QChar* units = m_s.constData();
  const qsizetype count = m_s.size();
  qsizetype at = 0;
  for (; text != nullptr && *text != 0; ++text) {
    const char32_t c = WideUnitCodePoint(*text);
    if (c >= 0x10000) {
      if (count - at < 2 || units[at] != QChar(QChar::highSurrogate(c)) || units[at + 1] != QChar(QChar::lowSurrogate(c)))
        return false;
      at += 2;
    } else {
      if (at >= count || units[at].unicode() != c) return false;
      ++at;
    }
  }
  return at == count;
}

CString::CString(const wchar_t* text) {
  // A null pointer leaves the string empty.
  if (text) m_s = FromWideKeepingAll(text, static_cast<qsizetype>(std::wcslen(text)));
}

CString::CString(const wchar_t* text, int length) {
  // A zero or negative length, or a null pointer, leaves the string empty.
  if (text && length > 0) m_s = FromWideKeepingAll(text, length);
}

CString::CString(const char16_t* text) {
  if (text) m_s = FromUtf16KeepingAll(text);
}

CString::CString(const char* utf8) {
  if (utf8) m_s = FromUtf8KeepingAll(utf8, static_cast<qsizetype>(std::strlen(utf8)));
}

CString::CString(wchar_t ch, int repeat) {
  // A repeat count of zero or less leaves the string empty. A character past U+FFFF is repeated as
  // its surrogate pair.
  if (repeat > 0) m_s = FromCodePoint(WideToCodePoint(ch)).repeated(repeat);
}

CString::CString(const std::wstring& text) : m_s(FromWideKeepingAll(text.data(), static_cast<qsizetype>(text.size()))) {}

CString& CString::operator=(const wchar_t* text) {
  *this = CString(text);
  return *this;
}

CString& CString::operator=(const char* utf8) {
  *this = CString(utf8);
  return *this;
}

CString& CString::operator=(wchar_t ch) {
  m_s = FromCodePoint(WideToCodePoint(ch));
  return *this;
}

CString& CString::operator+=(wchar_t ch) {
  AppendCodePoint(m_s, WideToCodePoint(ch));
  return *this;
}

wchar_t CString::GetAt(int index) const {
  // The index counts UTF-16 units and the result is one unit, so half of a surrogate pair can be
  // returned. An index out of range gives 0.
  if (index < 0 || index >= m_s.size()) return 0;
  return static_cast<wchar_t>(m_s.at(index).unicode());
}

void CString::SetAt(int index, wchar_t ch) {
  // An index out of range is ignored. Putting a character past U+FFFF in place of one unit makes
  // the string one unit longer.
  if (index < 0 || index >= m_s.size()) return;
  const char32_t cp = WideToCodePoint(ch);
  if (cp <= 0xFFFF)
    m_s[index] = QChar(static_cast<char16_t>(cp));
  else
    m_s.replace(index, 1, FromCodePoint(cp));  // a character beyond U+FFFF takes two units
}

const wchar_t* CString::GetString() const {
  // The text is converted on every call. The cached buffer is rewritten only when the text has
  // changed, so a pointer from an earlier call stays valid until the text changes or the object is
  // destroyed.
  std::wstring wide = m_s.toStdWString();
  // The same text keeps its buffer, so that a pointer given before stays valid.
  if (!m_wide) m_wide = std::make_unique<std::wstring>(std::move(wide));
  else if (*m_wide != wide) *m_wide = std::move(wide);
  return m_wide->c_str();
}

std::wstring CString::ToWString() const { return m_s.toStdWString(); }

std::string CString::ToUtf8() const { return m_s.toUtf8().toStdString(); }

std::u16string CString::ToUtf16() const { return m_s.toStdU16String(); }

CString CString::FromUtf16(std::u16string_view units) {
  // The view's units are copied as they are; the view need not end with a zero unit.
  return CString(QString(reinterpret_cast<const QChar*>(units.data()), static_cast<qsizetype>(units.size())));
}

CString CString::FromUtf8(std::string_view bytes) {
  return CString(FromUtf8KeepingAll(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

CString CString::Left(int count) const {
  // A count of zero or less gives an empty result; QString::left returns the whole text when count
  // exceeds its length.
  if (count <= 0) return CString();
  return CString(m_s.left(count));
}

CString CString::Mid(int first) const {
  // A negative first is treated as 0, and a first at or past the end gives an empty result.
  if (first < 0) first = 0;
  if (first >= m_s.size()) return CString();
  return CString(m_s.mid(first));
}

CString CString::Mid(int first, int count) const {
  if (first < 0) first = 0;
  if (count <= 0 || first >= m_s.size()) return CString();
  // The count is clamped to what remains: "abcdef".Mid(4, 10) has 2 units available and gives
  // "ef".
  const qsizetype avail = m_s.size() - first;
  return CString(m_s.mid(first, count < avail ? count : avail));
}

CString CString::Right(int count) const {
  if (count <= 0) return CString();
  return CString(m_s.right(count));
}

int CString::Find(wchar_t ch, int start) const {
  // A start outside [0, length) gives -1. A character past U+FFFF is searched for as its surrogate
  // pair; the result is a unit index.
  if (start < 0 || start >= m_s.size()) return -1;
  const char32_t cp = WideToCodePoint(ch);
  if (cp <= 0xFFFF) return static_cast<int>(m_s.indexOf(QChar(static_cast<char16_t>(cp)), start));
  return static_cast<int>(m_s.indexOf(FromCodePoint(cp), start));
}

int CString::Find(const CString& sub, int start) const {
  // Unlike the character search, start may equal the length: "abc".Find("", 3) returns 3.
  if (start < 0 || start > m_s.size()) return -1;
  // The empty text is found where the search starts (even at the end of the text).
  if (sub.m_s.isEmpty()) return start;
  return static_cast<int>(m_s.indexOf(sub.m_s, start));
}

int CString::ReverseFind(wchar_t ch) const {
  const char32_t cp = WideToCodePoint(ch);
  if (cp <= 0xFFFF) return static_cast<int>(m_s.lastIndexOf(QChar(static_cast<char16_t>(cp))));
  return static_cast<int>(m_s.lastIndexOf(FromCodePoint(cp)));
}

int CString::FindOneOf(const CString& chars) const {
  // An empty set finds nothing. The text is walked by code point, and the unit index of the first
  // member is returned.
  if (chars.m_s.isEmpty()) return -1;
  const CodePointSet set(chars.m_s);
  for (int i = 0; i < m_s.size();) {
    int n = 0;
    if (set.Contains(CodePointAt(m_s, i, &n))) return i;
    i += n;
  }
  return -1;
}

int CString::Replace(wchar_t oldCh, wchar_t newCh) {
  if (oldCh == newCh) return 0;
  const char32_t oldCp = WideToCodePoint(oldCh);
  const char32_t newCp = WideToCodePoint(newCh);
  // When either character lies past U+FFFF, the replacement changes the length, so the text
  // overload does the work. Otherwise units are swapped in place.
  if (oldCp > 0xFFFF || newCp > 0xFFFF) return Replace(CString(oldCh), CString(newCh));
  int count = 0;
  const QChar from(static_cast<char16_t>(oldCp));
  const QChar to(static_cast<char16_t>(newCp));
  for (QChar& c : m_s) {
    if (c == from) {
      c = to;
      ++count;
    }
  }
  return count;
}

int CString::Replace(const CString& oldText, const CString& newText) {
  // An empty oldText replaces nothing and returns 0. Matches are taken left to right without
  // overlap: replacing "aa" with "b" in "aaa" gives "ba" and returns 1. The text is rebuilt only
  // after the first match.
  if (oldText.m_s.isEmpty()) return 0;
  int count = 0;
  QString out;
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = m_s.indexOf(oldText.m_s, from);
    if (at < 0) break;
    if (count == 0) out.reserve(m_s.size());
    out.append(QStringView(m_s).mid(from, at - from));
    out.append(newText.m_s);
    from = at + oldText.m_s.size();
    ++count;
  }
  if (count > 0) {
    out.append(QStringView(m_s).mid(from));
    m_s = std::move(out);
  }
  return count;
}

int CString::Remove(wchar_t ch) {
  const char32_t cp = WideToCodePoint(ch);
  const qsizetype before = m_s.size();
  if (cp <= 0xFFFF) {
    m_s.remove(QChar(static_cast<char16_t>(cp)));
    return static_cast<int>(before - m_s.size());
  }
  m_s.remove(FromCodePoint(cp));
  // Each removed character past U+FFFF took two units, so halving the unit difference gives the
  // count of characters removed.
  return static_cast<int>((before - m_s.size()) / 2);
}

int CString::Insert(int index, wchar_t ch) { return Insert(index, CString(ch)); }

int CString::Insert(int index, const CString& text) {
  // The index is clamped to [0, length], so an out-of-range insert goes at the nearer end. The
  // return value is the new length.
  if (index < 0) index = 0;
  if (index > m_s.size()) index = static_cast<int>(m_s.size());
  m_s.insert(index, text.m_s);
  return GetLength();
}

int CString::Delete(int index, int count) {
  if (index < 0) index = 0;
  const int length = GetLength();
  // A negative index counts as 0, and the count is clamped to what remains: "hello".Delete(3, 10)
  // leaves "hel" and returns 3.
  if (count > 0 && index < length) {
    if (count > length - index) count = length - index;
    m_s.remove(index, count);
  }
  return GetLength();
}

CString& CString::MakeUpper() {
  // Each code point is mapped to exactly one code point, so case mappings that expand to several
  // characters are not applied.
  m_s = MapCodePoints(m_s, [](char32_t cp) { return QChar::toUpper(cp); });
  return *this;
}

CString& CString::MakeLower() {
  m_s = MapCodePoints(m_s, [](char32_t cp) { return QChar::toLower(cp); });
  return *this;
}

CString& CString::MakeReverse() {
  // Reverses characters; a surrogate pair stays one character in its order.
  QString out;
  out.reserve(m_s.size());
  // The text is walked backwards by code point. A pair is emitted in its original order, and a
  // lone surrogate moves as one unit.
  for (int end = static_cast<int>(m_s.size()); end > 0;) {
    int n = 0;
    AppendCodePoint(out, CodePointBefore(m_s, end, &n));
    end -= n;
  }
  m_s = std::move(out);
  return *this;
}

// Trimming the right first means TrimLeft has the shorter string to remove from.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(wchar_t target) { return TrimRight(target).TrimLeft(target); }
CString& CString::Trim(const CString& targets) { return TrimRight(targets).TrimLeft(targets); }

CString& CString::TrimLeft() {
  TrimLeftBy(m_s, IsTrimSpace);
  return *this;
}

CString& CString::TrimLeft(wchar_t target) {
  const char32_t t = WideToCodePoint(target);
  TrimLeftBy(m_s, [t](char32_t cp) { return cp == t; });
  return *this;
}

CString& CString::TrimLeft(const CString& targets) {
  // An empty targets text trims nothing.
  const CodePointSet set(targets.m_s);
  TrimLeftBy(m_s, [&set](char32_t cp) { return set.Contains(cp); });
  return *this;
}

CString& CString::TrimRight() {
  TrimRightBy(m_s, IsTrimSpace);
  return *this;
}

CString& CString::TrimRight(wchar_t target) {
  const char32_t t = WideToCodePoint(target);
  TrimRightBy(m_s, [t](char32_t cp) { return cp == t; });
  return *this;
}

CString& CString::TrimRight(const CString& targets) {
  const CodePointSet set(targets.m_s);
  TrimRightBy(m_s, [&set](char32_t cp) { return set.Contains(cp); });
  return *this;
}

int CString::Compare(const CString& other) const {
  // The result is -1, 0 or 1 from QString's comparison of UTF-16 unit values, not a locale
  // collation.
  return CompareSign(m_s.compare(other.m_s, Qt::CaseSensitive));
}

int CString::CompareNoCase(const CString& other) const {
  return CompareSign(m_s.compare(other.m_s, Qt::CaseInsensitive));
}

CString CString::Tokenize(const CString& tokens, int& start) const {
  const int length = GetLength();
  // A start outside [0, length) ends the walk: start becomes -1 and the token is empty.
  if (start < 0 || start >= length) {
    start = -1;
    return CString();
  }
  // With no delimiters the rest is one token, and start becomes length, so the next call ends the
  // walk.
  if (tokens.m_s.isEmpty()) {
    // No delimiters: the rest is one token, and the next call ends the walk.
    CString rest(m_s.mid(start));
    start = length;
    return rest;
  }
  const CodePointSet set(tokens.m_s);
  const auto inSet = [&set](char32_t cp) { return set.Contains(cp); };
  int i = start;
  // Leading delimiters are skipped. When only delimiters remain, the walk ends with start -1.
  while (i < length) {
    int n = 0;
    if (!inSet(CodePointAt(m_s, i, &n))) break;
    i += n;
  }
  if (i >= length) {
    start = -1;
    return CString();
  }
  const int from = i;
  int delimiterUnits = 1;  // at the end of the text the next start is length + 1, as in MFC
  while (i < length) {
    int n = 0;
    if (inSet(CodePointAt(m_s, i, &n))) {
      // A delimiter past U+FFFF is skipped whole. Traced on "a,,b" with ",": the first call
      // returns "a" and sets start 2; the next skips the comma at 2, returns "b" and sets start 5;
      // the third sees 5 >= 4 and ends.
      delimiterUnits = n;
      break;
    }
    i += n;
  }
  start = i + delimiterUnits;  // just past the delimiter that ended the token
  return CString(m_s.mid(from, i - from));
}

CString CString::SpanIncluding(const CString& chars) const {
  const CodePointSet set(chars.m_s);
  // The result is the longest prefix of characters in chars; an empty set gives an empty result.
  return Left(LeadingSpan(m_s, [&set](char32_t cp) { return set.Contains(cp); }));
}

CString CString::SpanExcluding(const CString& chars) const {
  const CodePointSet set(chars.m_s);
  // The result is the longest prefix of characters not in chars; an empty set gives the whole
  // text.
  return Left(LeadingSpan(m_s, [&set](char32_t cp) { return !set.Contains(cp); }));
}

// The stream receives the text as UTF-8 bytes.
std::ostream& operator<<(std::ostream& os, const CString& s) { return os << s.ToUtf8(); }

BOOL CString::LoadString(UINT id) {
  platform::StringTableLookup lookup;
  {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    lookup = g_table;
  }
  CString text;
  // The lookup is called outside the lock, so it may itself call SetStringTable or LoadString
  // without deadlock. It writes into a local, so on failure or with no table set, this string is
  // only emptied and FALSE is returned.
  if (!lookup || !lookup(id, text)) {
    Empty();
    return FALSE;
  }
  *this = std::move(text);
  return TRUE;
}
