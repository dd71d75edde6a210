// One check per kind of value: each kind with its edge forms (a fraction where none is allowed, too
// wide, the wrong base, a "0x" prefix, empty, out of range, a delimiter) is taken whole or refused
// by a message that names the field and says what came of it.
#include "gui/dlg/valuecheck.h"

#include <gtest/gtest.h>

#include <functional>

#include "gui/dlg/dictionary.h"
#include "gui/dlg/valuecodec.h"
#include "mainwindow_fixture.h"

namespace valuecheck_test {

using Check = std::function<CString(const CString& text)>;

// One case: a check, the text given to it, and the refusal expected.
struct Row {
  const char* name;
  Check check;
  const wchar_t* text;
  const wchar_t* message;  // nullptr: taken whole
};

TEST(ValueCheck, EveryKindIsTakenWholeOrRefusedByName) {
  using namespace brelvano;
  // RefuseNumber takes the decimals allowed, the lowest and highest value in units of the last
  // decimal, then the field name. With 0 decimals, 0 and 9999 are shown as they are.
  const Check gap = [](const CString& t) { return RefuseNumber(t, 0, 0, 9999, L"Gap"); };
  // With two decimals the bounds are hundredths: -12000 and 12000 show as -120 and 120. "120.01"
  // is 12001 hundredths, one past the top.
  const Check speed = [](const CString& t) { return RefuseNumber(t, 2, -12000, 12000, L"Speed"); };
  const Check typed = [](const CString& t) { return RefuseTypedNumber(t, L"Interval"); };
  const Check hex = [](const CString& t) { return RefuseHex(t, 4, L"Id"); };
  const Check map = [](const CString& t) { return RefuseBitMap(t, 0, L"000F", L"Report"); };
  // kNothingSaved changes only the message's ending, "nothing was saved" instead of "nothing was
  // sent", as the "map too narrow" row shows.
  const Check map6 = [](const CString& t) { return RefuseBitMap(t, 7, L"0F", L"Report", kNothingSaved); };
  // ';' is the delimiter and "#" the further mark refused. The message lists exactly those given,
  // plus a line break.
  const Check text = [](const CString& t) { return RefuseText(t, L';', L"#", L"Apn"); };
  // With no further marks only ';' and a line break are named. Unlike RefuseText, a character the
  // device cannot carry is not quoted in the message.
  const Check secret = [](const CString& t) { return RefusePassword(t, L';', CString(), L"Senha"); };
  const Check lat = [](const CString& t) { return RefusePosition(t, Axis::kLatitude, L"Latitude"); };
  // A null outcome leaves the message without its ": nothing was sent." ending, so the caller adds
  // its own.
  const Check lng = [](const CString& t) { return RefusePosition(t, Axis::kLongitude, L"Longitude", nullptr); };
  // The first digit is the chosen index, an empty text becomes -1 for no choice, and the list
  // holds 3 entries, so "3" is past its end.
  const Check entry = [](const CString& t) { return RefuseListEntry(t.IsEmpty() ? -1 : t[0] - L'0', 3, L"Security"); };
  const Row rows[] = {
      {"gap whole", gap, L"25", nullptr},
      {"gap with zeros after the point", gap, L"25.00", nullptr},
      {"gap with a fraction", gap, L"2.5", L"The value of \"Gap\" is not a whole number: nothing was sent."},
      {"gap empty", gap, L"", L"The value of \"Gap\" is empty: nothing was sent."},
      {"gap too wide", gap, L"10000", L"The value of \"Gap\" is not from 0 to 9999: nothing was sent."},
      {"gap in hex", gap, L"0x1F", L"The value of \"Gap\" is not a number: nothing was sent."},
      {"speed with a comma", speed, L"-119,5", nullptr},
      {"speed too many decimals", speed, L"1.125", L"The value of \"Speed\" has more than 2 decimals: nothing was sent."},
      {"speed out of range", speed, L"120.01", L"The value of \"Speed\" is not from -120 to 120: nothing was sent."},
      {"typed number with its decimals", typed, L"12,345", nullptr},
      {"typed number empty", typed, L"", nullptr},
      {"typed number with 0x", typed, L"0x1F", L"The value of \"Interval\" is not a number: nothing was sent."},
      {"hex of its width", hex, L"0a1F", nullptr},
      {"hex with 0x", hex, L"0x1F", L"The value of \"Id\" is not a hexadecimal number: nothing was sent."},
      {"hex wrong base", hex, L"12G4", L"The value of \"Id\" is not a hexadecimal number: nothing was sent."},
      {"hex too wide", hex, L"0001F", L"The value of \"Id\" is not 4 hexadecimal digits: nothing was sent."},
      {"hex empty", hex, L"", L"The value of \"Id\" is empty: nothing was sent."},
      {"map as the device holds it", map, L"001F", nullptr},
      {"map with 0x", map, L"0x1F", L"The value of \"Report\" is not a hexadecimal number: nothing was sent."},
      {"map of its definition's bytes", map6, L"00001F", nullptr},
      {"map too narrow", map6, L"1F", L"The value of \"Report\" is not 6 hexadecimal digits: nothing was saved."},
      {"text", text, L"internet.br", nullptr},
      {"text empty", text, L"", nullptr},
      {"text with the delimiter", text, L"a;b", L"The value of \"Apn\" holds ';', '#' or a line break: nothing was sent."},
      {"text with a record mark", text, L"a#b", L"The value of \"Apn\" holds ';', '#' or a line break: nothing was sent."},
      {"text with a line break", text, L"a\r\nb", L"The value of \"Apn\" holds ';', '#' or a line break: nothing was sent."},
      {"text the device cannot carry", text, L"São",
       L"The value of \"Apn\" holds \"ã\", which the device's character set cannot carry: nothing was sent."},
      {"text in Korean", text, L"서울", nullptr},
      {"password with the delimiter", secret, L"pw;1", L"The value of \"Senha\" holds ';' or a line break: nothing was sent."},
      {"password the device cannot carry", secret, L"senhaã",
       L"The value of \"Senha\" holds a character that the device's character set cannot carry: nothing was sent."},
      {"latitude", lat, L"-23,550520", nullptr},
      {"latitude too far", lat, L"90.000001", L"The value of \"Latitude\" is not a latitude from -90 to 90: nothing was sent."},
      {"latitude too fine", lat, L"1.0000001", L"The value of \"Latitude\" has more than 6 decimals: nothing was sent."},
      {"latitude empty", lat, L"", L"The value of \"Latitude\" is empty: nothing was sent."},
      {"longitude, outcome left to the caller", lng, L"180.5", L"The value of \"Longitude\" is not a longitude from -180 to 180"},
      {"list entry", entry, L"2", nullptr},
      {"list entry with none chosen", entry, L"", L"The value of \"Security\" has no choice of its list: nothing was sent."},
      {"list entry past the list", entry, L"3", L"The value of \"Security\" has no choice of its list: nothing was sent."},
  };
  for (const Row& r : rows) {
    // A null message stands for an empty result, which is how every check reports a value taken
    // whole.
    EXPECT_EQ(r.check(r.text), CString(r.message != nullptr ? r.message : L"")) << r.name;
  }
}

// While a window in Portuguese lives, every part of a refusal is Portuguese but the field and the
// value as given (even a field that holds the marks the words put parts at); English once it is gone.
class ValueCheckLanguage : public testsupport::MainWindowFixture {};

TEST_F(ValueCheckLanguage, TheMessagesSpeakTheWindowsLanguageAndEnglishOnceItIsGone) {
  using namespace brelvano;
  // Open builds the window in Portuguese. The refusals in the table are made while it still
  // exists.
  ASSERT_NE(Open(kLanguagePortuguese), nullptr);
  // The "%2 %1" row expects the field name back as given, so a name holding those marks is not
  // filled in as part of the message.
  const struct {
    const char* name;
    CString said;
    const wchar_t* expected;
  } rows[] = {
      {"a delimiter", RefuseText(L"a;b", L';', L"#", L"Apn"),
       L"O valor de \"Apn\" contém ';', '#' ou uma quebra de linha: nada foi enviado."},
      {"a range", RefuseNumber(L"10000", 0, 0, 9999, L"Gap"), L"O valor de \"Gap\" não está entre 0 e 9999: nada foi enviado."},
      {"a width, saved", RefuseHex(L"0001F", 4, L"Id", kNothingSaved),
       L"O valor de \"Id\" não tem 4 dígitos hexadecimais: nada foi salvo."},
      {"no outcome", RefusePosition(L"91", Axis::kLatitude, L"Latitude", nullptr),
       L"O valor de \"Latitude\" não é uma latitude de -90 a 90"},
      {"a field holding the marks", RefuseText(L"a;b", L';', CString(), L"%2 %1"),
       L"O valor de \"%2 %1\" contém ';' ou uma quebra de linha: nada foi enviado."},
      {"a character the device cannot carry", UncarriedTextMessage(L"Nome", L"\u20ac", kNothingSent),
       L"O valor de \"Nome\" contém \"\u20ac\", que o conjunto de caracteres do dispositivo não comporta: nada foi enviado."},
  };
  for (const auto& r : rows) EXPECT_EQ(r.said, CString(r.expected)) << r.name;
  // The window's own label shows Portuguese is in effect, so an English row above would mean the
  // message ignored the window's language.
  EXPECT_EQ(m_dlg->m_staticComPort.GetWindowText(), CString(L"Porta COM : "));
  // Destroying the window makes the next refusal English again, with the same wording as outside
  // any window.
  m_dlg.reset();
  EXPECT_EQ(RefuseText(L"a;b", L';', CString(), L"Apn"),
            CString(L"The value of \"Apn\" holds ';' or a line break: nothing was sent."));
}

}  // namespace valuecheck_test
