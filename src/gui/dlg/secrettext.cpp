// Blanking of passwords in the lines of the device link (see secrettext.h).
#include "gui/dlg/secrettext.h"

#include <algorithm>
#include <string>
#include <utility>

#include "object/rs232/passwordtext.h"
#include "platform/crt.h"

namespace brelvano {

namespace {

constexpr const wchar_t kBlank[] = L"****";

bool EndsField(wchar_t c, wchar_t sep) { return c == sep || c == L'\r' || c == L'\n'; }

// Blanks the characters from at to end of line: "****", or with a mask character each character
// masked (the line keeps its length); end becomes the end of what stands there now.
void Blank(CString& line, int at, int& end, wchar_t mask) {
  const CString blank = mask == 0 ? CString(kBlank) : CString(mask, end - at);
  line = line.Left(at) + blank + line.Mid(end);
  end = at + blank.GetLength();
}

// Blanks, in line from start on, the fields (counted from 1, after skip fields) of the set.
void BlankFields(CString& line, int start, wchar_t sep, int skip, const std::set<int>& fields, wchar_t mask) {
  int at = start;
  for (int i = 0; i < skip; ++i) {
    while (at < line.GetLength() && line[at] != sep) {
      if (line[at] == L'\r' || line[at] == L'\n') return;
      ++at;
    }
    if (at >= line.GetLength()) return;
    ++at;
  }
  for (int field = 1; at <= line.GetLength(); ++field) {
    int end = at;
    while (end < line.GetLength() && !EndsField(line[end], sep)) ++end;
    if (fields.count(field) != 0 && end > at) Blank(line, at, end, mask);
    if (end >= line.GetLength() || line[end] != sep) return;
    at = end + 1;
  }
}

bool IsElementNumber(const CString& text) {
  if (text.IsEmpty() || text.GetLength() > 4) return false;
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] < L'0' || text[i] > L'9') return false;
  return true;
}

// Numbered set: "<code>;<nn>#<value>;<nn>#<value>..." with the code of a tab that has passwords.
void BlankNumbered(CString& line, const std::map<int, std::set<int>>& numbered, wchar_t mask) {
  if (numbered.empty()) return;
  int code = -1;
  CString previous;
  int at = 0;
  while (at <= line.GetLength()) {
    int end = at;
    while (end < line.GetLength() && !EndsField(line[end], L';')) ++end;
    const CString field = line.Mid(at, end - at);
    const int hash = field.Find(L'#');
    if (hash > 0 && IsElementNumber(field.Left(hash))) {
      if (code < 0 && IsElementNumber(previous)) code = _wtoi(previous);
      const auto tab = numbered.find(code);
      if (tab != numbered.end() && tab->second.count(_wtoi(field.Left(hash))) != 0 && end > at + hash + 1)
        Blank(line, at + hash + 1, end, mask);
    }
    previous = field;
    if (end >= line.GetLength() || line[end] != L';') return;
    at = end + 1;
  }
}

// The field offset fields away from the one that holds position at equals word (in any case).
bool FieldHolds(const CString& line, int at, int offset, wchar_t sep, const CString& word) {
  int start = at;
  while (start > 0 && line[start - 1] != sep) --start;
  for (; offset < 0; ++offset) {
    if (start == 0) return false;
    start -= 1;  // the separator before the field
    while (start > 0 && line[start - 1] != sep) --start;
  }
  for (; offset > 0; --offset) {
    const int next = line.Find(sep, start);
    if (next < 0) return false;
    start = next + 1;
  }
  int end = line.Find(sep, start);
  if (end < 0) end = line.GetLength();
  CString field = line.Mid(start, end - start);
  CString expected = word;
  field.MakeUpper();
  expected.MakeUpper();
  return field == expected;
}

// The skips of the forms the line may have at the header word found at at.
std::vector<int> SkipsAt(const CString& line, int at, const SecretFields::Framed& f, const SecretFields& where) {
  std::vector<int> skips;
  // An answer, told by its reply word: blanked where its form has the body (after the template's
  // own fields when the template has none: the answer may go on with it).
  bool answer = false;
  if (!where.replyWord.IsEmpty()) {
    for (const SecretFields::LineForm& a : f.answers) {
      if (a.wordOffset == 0 || !FieldHolds(line, at, a.wordOffset, where.separator, where.replyWord)) continue;
      answer = true;
      skips.push_back(a.skip);
    }
  }
  if (answer) return skips;
  skips.push_back(f.skip);
  for (const SecretFields::LineForm& a : f.answers)
    if (a.body && (a.wordOffset == 0 || where.replyWord.IsEmpty()) && a.skip != f.skip) skips.push_back(a.skip);
  return skips;
}

CString HideInLine(CString line, const SecretFields& where, wchar_t mask) {
  const wchar_t sep = where.separator;
  for (const SecretFields::Framed& f : where.framed) {
    if (f.header.IsEmpty() || f.fields.empty()) continue;
    const CString marker = f.header + CString(sep);
    for (int at = line.Find(marker); at >= 0; at = line.Find(marker, at + 1)) {
      // The older "$Set" form has the unit identifier between the header word and the body.
      const bool setForm = at >= 4 && line.Mid(at - 4, 4) == L"$Set";
      if (setForm) {
        BlankFields(line, at + marker.GetLength(), sep, 1, f.fields, mask);
        continue;
      }
      for (int skip : SkipsAt(line, at, f, where)) BlankFields(line, at + marker.GetLength(), sep, skip, f.fields, mask);
    }
  }
  if (!where.presetFields.empty()) {
    for (const auto& [marker, skip] : {std::pair<const wchar_t*, int>{L"AP;Req;", 0}, {L"APS;Res;", 2}}) {
      const int at = line.Find(marker);
      if (at >= 0) BlankFields(line, at + static_cast<int>(std::char_traits<wchar_t>::length(marker)), L';', skip, where.presetFields, mask);
    }
  }
  BlankNumbered(line, where.numbered, mask);
  return line;
}

// HideSecrets, with a mask character: each character of a secret masked.
CString HideWith(const CString& text, const SecretFields& where, wchar_t mask) {
  const CString shown = HidePasswords(text, mask);
  if (where.Empty()) return shown;
  CString out;
  int start = 0;
  while (start < shown.GetLength()) {
    int end = start;
    while (end < shown.GetLength() && shown[end] != L'\r' && shown[end] != L'\n') ++end;
    out += HideInLine(shown.Mid(start, end - start), where, mask);
    int next = end;
    while (next < shown.GetLength() && (shown[next] == L'\r' || shown[next] == L'\n')) ++next;
    out += shown.Mid(end, next - end);
    start = next;
  }
  return out;
}

}  // namespace

bool FormOfTemplate(const CString& tokens, SecretFields::LineForm& form, int fieldsPerDelimiter) {
  int field = 0;
  int header = -1;
  int body = -1;
  int word = -1;
  for (int i = 0; i < tokens.GetLength(); ++i) {
    switch (tokens[i]) {
      case L'D': field += fieldsPerDelimiter; break;
      case L'H': header = field; break;
      case L'C': body = field; break;
      case L'R': word = field; break;
      default: break;
    }
  }
  if (header < 0) return false;
  form.body = body > header;
  // A template without the body gives only the start of its lines: a body they carry follows the
  // template's own fields, after one more delimiter.
  if (!form.body) body = field + fieldsPerDelimiter;
  form.skip = std::max(body - header - 1, 0);
  form.wordOffset = word >= 0 ? word - header : 0;
  return true;
}

CString HideSecrets(const CString& text, const SecretFields& where) { return HideWith(text, where, 0); }

CString HideSecretsAfter(const CString& lineStart, const CString& text, const SecretFields& where) {
  if (lineStart.IsEmpty()) return HideSecrets(text, where);
  // A character no device line holds marks what is secret, on its own and as the end of the line.
  constexpr wchar_t kMask = 0xE000;
  const CString alone = HideWith(text, where, kMask);
  const CString joined = HideWith(lineStart + text, where, kMask).Mid(lineStart.GetLength());
  CString out;
  bool blanking = false;
  for (int i = 0; i < text.GetLength(); ++i) {
    const bool secret = alone[i] == kMask || joined[i] == kMask;
    if (secret && !blanking) out += kBlank;
    if (!secret) out += text[i];
    blanking = secret;
  }
  return out;
}

}  // namespace brelvano
