// The lines of the device link as the log, the trace and the console show them: login passwords and
// the values of password parameters blanked out, wherever a line carries them (a page's write, a
// numbered-set write or read answer, an access-point entry). What goes to the device is untouched.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "platform/cstring.h"

namespace brelvano {

// Where the values of password parameters stand in the lines of one definition.
struct SecretFields {
  // Where the body stands in the lines one template gives: skip fields between the header word's
  // field and the body (body: the template places one; else where one would follow the template's
  // own fields); the reply word wordOffset fields from the
  // header word's (before it when negative; 0: the lines carry no reply word).
  struct LineForm {
    bool body = true;
    int skip = 0;
    int wordOffset = 0;
  };
  // $-command set: a command whose header word is followed by its separator, then skip fields,
  // then the body; the body's fields (counted from 1) in fields hold passwords. An answer that
  // carries the body back is told from a command by the reply word at its place in one of the
  // answer forms; a line whose form cannot be told is blanked in every form it may have.
  struct Framed {
    CString header;
    int skip = 0;
    std::set<int> fields;
    std::vector<LineForm> answers;
  };
  wchar_t separator = L';';
  CString replyWord;
  std::vector<Framed> framed;
  // Access-point entries (the list answer after "AP;Req;", the preset acknowledgement after
  // "APS;Res;" and two fields): their fields (counted from 1) that hold passwords.
  std::set<int> presetFields;
  // Numbered set: the element numbers that hold passwords, by tab code ("05;02#secret").
  std::map<int, std::set<int>> numbered;

  bool Empty() const { return framed.empty() && presetFields.empty() && numbered.empty(); }
};

// The form of the lines a template of one-letter tokens gives (S, H header word, C body, R reply
// word, D the delimiter text, which holds fieldsPerDelimiter separators, ...); false when it has no
// header word. Without a body after the header word, skip is where a body would follow the
// template's own fields.
bool FormOfTemplate(const CString& tokens, SecretFields::LineForm& form, int fieldsPerDelimiter = 1);

// The text (one line or several) with every login password and every password value blanked
// ("****"); an empty value stays empty.
CString HideSecrets(const CString& text, const SecretFields& where);
// The same for text that ends a line whose start (lineStart) was shown before it: blanked on its
// own and as the end of that line.
CString HideSecretsAfter(const CString& lineStart, const CString& text, const SecretFields& where);

}  // namespace brelvano
