// Passwords blanked in the lines of the link as the log, the trace and the console show them.
#include "gui/dlg/secrettext.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SecretText, PasswordValuesAreBlankedWhereverALineCarriesThem) {
  // The GEN entry blanks field 2 of its body: in "$TGEN;web;pin4711", web is field 1 and pin4711
  // field 2. The NET entry skips one field first, so UNIT1 is passed over and secret is blanked.
  // numbered[5] blanks element 01 of tab 05 only, so tab 06 is kept.
  brelvano::SecretFields where;
  where.framed.push_back({L"GEN", 0, {2}, {}});
  where.framed.push_back({L"NET", 1, {1}, {}});
  where.presetFields = {3};
  where.numbered[5] = {1};
  const struct {
    const char* name;
    const wchar_t* text;
    const wchar_t* shown;
  } cases[] = {
      {"page write", L"$TGEN;web;pin4711\r", L"$TGEN;web;****\r"},
      {"page write with the prefix", L"AT^$TGEN;web;pin4711;30", L"AT^$TGEN;web;****;30"},
      {"modem tunnel", L"AT+VR=\"$TGEN;web;pin4711\"\r", L"AT+VR=\"$TGEN;web;****\r"},
      {"empty password", L"$TGEN;web;;30\r", L"$TGEN;web;;30\r"},
      {"fields before the body", L"$T;NET;UNIT1;secret;x", L"$T;NET;UNIT1;****;x"},
      {"older set form", L"$SetGEN;UNIT1;web;pin4711\r", L"$SetGEN;UNIT1;web;****\r"},
      {"another header word", L"$TRPT;web;keep\r", L"$TRPT;web;keep\r"},
      {"access-point entry", L"$PVR;AP;Req;1;homenet;wifipass99\r", L"$PVR;AP;Req;1;homenet;****\r"},
      {"access-point acknowledgement", L"$TAPS;Res;OK;2;1;homenet;wifipass99", L"$TAPS;Res;OK;2;1;homenet;****"},
      {"access-point total", L"$PVR;AP;Total;1\r", L"$PVR;AP;Total;1\r"},
      {"numbered write", L"AT^PRG;123456789012345;05;00#web;01#pin4711", L"AT^PRG;123456789012345;05;00#web;01#****"},
      {"numbered answer", L"RRE;123456789012345;05;01#pin4711;02#x\r\n", L"RRE;123456789012345;05;01#****;02#x\r\n"},
      {"numbered answer of another tab", L"RRE;123456789012345;06;01#keep", L"RRE;123456789012345;06;01#keep"},
      {"login", L"AT^$PVRUPD;Ab12\r", L"AT^$PVRUPD;****\r"},
      {"several lines", L"$TGEN;a;b\r\n$PVR;AP;Req;2;x;y\r", L"$TGEN;a;****\r\n$PVR;AP;Req;2;x;****\r"},
  };
  for (const auto& c : cases) EXPECT_EQ(brelvano::HideSecrets(c.text, where), CString(c.shown)) << c.name;
  // The login line's value is blanked even with an empty SecretFields, as the "login" case shows.
  EXPECT_EQ(brelvano::HideSecrets(L"$TGEN;web;pin4711", brelvano::SecretFields{}), CString(L"$TGEN;web;pin4711"))
      << "a definition without passwords blanks only the login";
}

// skip counts the fields between the header word and the body, for example 2 for the unit id and
// password of "SHDIDPDC". wordOffset is 1 when the reply word follows the header word and -1 when
// it comes before it. A template without a header word is not valid, and no form is read from it.
TEST(SecretText, TheFormOfATemplateSaysWhereTheBodyStands) {
  const struct {
    const char* name;
    const wchar_t* tokens;
    bool valid;
    bool body;
    int skip;
    int wordOffset;
  } cases[] = {
      {"command, body after the header word", L"SHDC", true, true, 0, 0},
      {"command, unit id and password before the body", L"SHDIDPDC", true, true, 2, 0},
      {"answer, reply word and unit id before the body", L"SHDRDIDPDC", true, true, 3, 1},
      {"answer, reply word before the header word", L"SDRDHDC", true, true, 0, -1},
      {"answer without a body", L"SDRDH", true, false, 0, -1},
      {"body before the header word", L"SCDH", true, false, 0, 0},
      {"no header word", L"SDC", false, false, 0, 0},
  };
  for (const auto& c : cases) {
    brelvano::SecretFields::LineForm form;
    ASSERT_EQ(brelvano::FormOfTemplate(c.tokens, form), c.valid) << c.name;
    if (!c.valid) continue;
    EXPECT_EQ(form.body, c.body) << c.name;
    EXPECT_EQ(form.skip, c.skip) << c.name;
    EXPECT_EQ(form.wordOffset, c.wordOffset) << c.name;
  }
}

TEST(SecretText, AnAnswerIsBlankedByTheFormOfItsTemplate) {
  // The body of "GEN" is APN, user, password; commands carry the unit id and a password first.
  const auto where = [](const wchar_t* cmd, const wchar_t* res) {
    brelvano::SecretFields w;
    w.replyWord = L"Res";
    brelvano::SecretFields::LineForm command, answer;
    EXPECT_TRUE(brelvano::FormOfTemplate(cmd, command));
    std::vector<brelvano::SecretFields::LineForm> answers;
    if (brelvano::FormOfTemplate(res, answer)) answers.push_back(answer);
    w.framed.push_back({L"GEN", command.skip, {3}, answers});
    return w;
  };
  const struct {
    const char* name;
    const wchar_t* cmd;
    const wchar_t* res;
    const wchar_t* text;
    const wchar_t* shown;
  } cases[] = {
      {"command", L"SHDIDPDC", L"SHDRDIDPDC", L"$TGEN;100200;;web;guest;pw99\r", L"$TGEN;100200;;web;guest;****\r"},
      {"answer with the reply word before the unit id", L"SHDIDPDC", L"SHDRDIDPDC",
       L"$TGEN;Res;100200;;web;guest;pw99\r\n", L"$TGEN;Res;100200;;web;guest;****\r\n"},
      {"answer with the reply word in capitals", L"SHDIDPDC", L"SHDRDIDPDC", L"$TGEN;RES;100200;;web;guest;pw99",
       L"$TGEN;RES;100200;;web;guest;****"},
      {"answer with the reply word before the header word", L"SHDIDC", L"SDRDHDC", L"$T;Res;GEN;web;guest;pw99",
       L"$T;Res;GEN;web;guest;****"},
      {"command of that definition", L"SHDIDC", L"SDRDHDC", L"$TGEN;100200;web;guest;pw99", L"$TGEN;100200;web;guest;****"},
      {"answer of a form that cannot be told from a command: both places", L"SHDC", L"SHDIDC",
       L"$TGEN;100200;web;guest;pw99", L"$TGEN;100200;web;****;****"},
      {"answer without the body", L"SHDC", L"SHDR", L"$TGEN;Res;x;OK", L"$TGEN;Res;x;OK"},
      {"answer that goes on with the body its template leaves out", L"SHDC", L"SHDR", L"$TGEN;Res;web;guest;pw99",
       L"$TGEN;Res;web;guest;****"},
  };
  // In the "both places" case the line is read both as a command and as an answer. Read as a
  // command, 100200 is field 1 and guest is field 3; read as an answer, 100200 is skipped and pw99
  // is field 3. Both guest and pw99 are therefore blanked.
  for (const auto& c : cases)
    EXPECT_EQ(brelvano::HideSecrets(c.text, where(c.cmd, c.res)), CString(c.shown)) << c.name;
}

}  // namespace

namespace {

// "****" runs that meet become one.
CString JoinBlanks(CString text) {
  while (text.Find(L"********") >= 0) text.Replace(L"********", L"****");
  return text;
}

}  // namespace

TEST(SecretText, ALineShownAsAStartAndAnEndHidesAllOfAPassword) {
  brelvano::SecretFields where;
  where.framed.push_back({L"GEN", 0, {2}, {}});
  where.presetFields = {3};
  where.numbered[5] = {1};
  const struct {
    const char* name;
    const wchar_t* line;
  } cases[] = {
      {"command", L"$TGEN;web;pin4711;30\r"},
      {"access-point entry", L"$PVR;AP;Req;1;homenet;wifipass99\r\n"},
      {"numbered answer", L"RRE;123456789012345;05;01#pin4711;02#x\r\n"},
      {"login", L"AT^$PVRUPD;Ab12cd\r"},
  };
  for (const auto& c : cases) {
    const CString line = c.line;
    const CString whole = brelvano::HideSecrets(line, where);
    // Each cut leaves both parts non-empty. The two parts are blanked on their own, and runs of
    // stars that meet at the cut are merged before the result is compared with the whole line
    // blanked at once.
    for (int cut = 1; cut < line.GetLength(); ++cut) {
      // The start shown on its own, then the end as the end of that line.
      const CString start = line.Left(cut);
      const CString shown = brelvano::HideSecrets(start, where) + brelvano::HideSecretsAfter(start, line.Mid(cut), where);
      EXPECT_EQ(JoinBlanks(shown), whole) << c.name << ", cut after " << start.ToUtf8();
    }
    // With an empty start, the rest is blanked as a whole line.
    EXPECT_EQ(brelvano::HideSecretsAfter(L"", line, where), whole) << c.name << ": a line with no start before it";
  }
  // A line end is also blanked as a line of its own.
  EXPECT_EQ(brelvano::HideSecretsAfter(L"$TGEN;", L"x\r\n$TGEN;a;pin4711\r", where), CString(L"x\r\n$TGEN;a;****\r"));
}
