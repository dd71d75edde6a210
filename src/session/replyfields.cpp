// The cutting of a device line into its fields.
#include "session/replyfields.h"

#include <string>

namespace {

// Start and length of field n of text (fields from 1); length -1 when there is no such field.
template <typename Text, typename Char>
void FindField(const Text& text, int length, int n, Char sep, int* pStart, int* pLength) {
  *pStart = 0;
  *pLength = -1;
  // A field number of zero or below finds nothing.
  if (n <= 0) return;
  int count = 0;
  int start = 0;
  for (int i = 0; i < length; ++i) {
    if (text[i] != sep) continue;
    ++count;
    // Field n ends at the n-th separator: in "a;b;c" with n 2, the second ';' is at 3, start is 2,
    // length 1, giving "b".
    if (count == n) {
      *pStart = start;
      *pLength = i - start;
      return;
    }
    start = i + 1;
  }
  // The last field has no separator behind it and is found when exactly n-1 were seen: "a;b;c"
  // with n 3 gives start 4, length 1; n 4 finds none.
  if (count == n - 1) {
    *pStart = start;
    *pLength = length - start;
  }
}

}  // namespace

namespace brelvano {

CString ReplyField(CString src, int n, wchar_t sep, bool keepLineFeeds) {
  src.Remove(L'\r');
  if (!keepLineFeeds) src.Remove(L'\n');
  const std::wstring text = src.ToWString();
  int start = 0;
  int length = -1;
  FindField(text, static_cast<int>(text.size()), n, sep, &start, &length);
  // An empty field and a missing one both come back empty.
  if (length <= 0) return CString();
  return CString(text.substr(static_cast<size_t>(start), static_cast<size_t>(length)));
}

std::string ReplyFieldA(std::string src, int n, char sep, bool keepLineFeeds) {
  std::string text;
  text.reserve(src.size());
  for (char ch : src) {
    if (ch == '\r' || (ch == '\n' && !keepLineFeeds)) continue;
    text.push_back(ch);
  }
  int start = 0;
  int length = -1;
  FindField(text, static_cast<int>(text.size()), n, sep, &start, &length);
  if (length <= 0) return std::string();
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(length));
}

CString ReplyFieldsFrom(CString src, int n, wchar_t sep) {
  src.Remove(L'\r');
  src.Remove(L'\n');
  // Field 1 is never returned here: n 1 or below gives empty text.
  if (n <= 1) return CString();
  // The text after the (n-1)-th separator is field n with everything behind it.
  int count = 0;
  const int length = src.GetLength();
  for (int i = 0; i < length; ++i) {
    if (src.GetAt(i) != sep) continue;
    if (++count == n - 1) {
      CString rest = src.Mid(i + 1);
      // ETX bytes (code 3) are dropped only from the text returned, after the fields were counted.
      rest.Remove(static_cast<wchar_t>(3));
      return rest;
    }
  }
  return CString();
}

int CountReplyFields(const CString& src, wchar_t sep) {
  int count = 0;
  const int length = src.GetLength();
  for (int i = 0; i < length; ++i)
    if (src.GetAt(i) == sep) ++count;
  // Text with no separator, the empty text too, counts as one field.
  return count + 1;
}

int ReplyEntryNumber(const CString& field, int bound) {
  CString t = field;
  t.Trim();
  // At most nine digits keeps n below 1,000,000,000, inside int.
  if (t.IsEmpty() || t.GetLength() > 9) return 0;
  int n = 0;
  for (int i = 0; i < t.GetLength(); ++i) {
    if (t[i] < L'0' || t[i] > L'9') return 0;
    n = n * 10 + (t[i] - L'0');
  }
  // " 3 " with bound 5 gives 3; "7" with bound 5 and "0" give 0.
  return n >= 1 && n <= bound ? n : 0;
}

}  // namespace brelvano
