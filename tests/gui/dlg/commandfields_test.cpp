// The letter forms of a $-command set combo: each choice goes out as its field and the field comes
// back as the same option, the letters chosen by the definition's own name of the parameter
// whatever name the interface shows.
#include "gui/dlg/commandfields.h"

#include <gtest/gtest.h>

namespace commandfields_test {

// A combo of four options with values 0 to 3, its definition name and its shown name.
struct Combo {
  Combo(const wchar_t* fid, const wchar_t* shown) {
    p.strFid = fid;
    p.strName = shown;
    p.nOptions = 4;
    p.pOptions = new PARAM_OPTION[4];
    for (int k = 0; k < 4; ++k) p.pOptions[k].nValue = k;
  }
  ~Combo() {
    delete[] p.pOptions;
    p.pOptions = nullptr;
  }
  PARAM_INFO p;
};

TEST(CommandFields, ChoicesGoOutInTheirLetterFormsByTheDefinitionsOwnNameAndComeBackTheSame) {
  struct Case {
    const char* name;
    const wchar_t* fid;
    const wchar_t* shown;  // the name the interface shows (a dictionary's translation)
    const wchar_t* model;
    const char* fields;    // the fields of options 0 to 3
    bool portugueseLibrary = false;  // the interface's language library is the Portuguese one
  } cases[] = {
      {"server type", L"Server Type", L"Tipo do Servidor", L"$T", "T U 2 3"},
      {"backup server type", L"Backup Server Type", L"Tipo do Servidor Reserva", L"$T", "T U 2 3"},
      {"server type of the numeric model", L"Server Type", L"Server Type", L"VR325", "0 1 2 3"},
      {"authentication", L"Authentication", L"Autentica\u00e7\u00e3o do Acesso", L"$T", "0 1 A 3"},
      {"another combo shown as a letter name", L"Mode", L"Server Type", L"$T", "0 1 2 3"},
      // A Portuguese definition file names them as the Portuguese library does.
      {"server type of a Portuguese definition", L"Tipo de servidor", L"Tipo de servidor", L"$T", "T U 2 3", true},
      {"backup server type of a Portuguese definition", L"Tipo de servidor reserva", L"Tipo de servidor reserva", L"$T",
       "T U 2 3", true},
      {"authentication of a Portuguese definition", L"Autentica\u00e7\u00e3o", L"Autentica\u00e7\u00e3o", L"$T", "0 1 A 3", true},
      {"a Portuguese name with an English library", L"Tipo de servidor", L"Tipo de servidor", L"$T", "0 1 2 3"},
  };
  const brelvano::LetterFormNames english{L"Authentication", L"Server Type", L"Backup Server Type"};
  const brelvano::LetterFormNames portuguese{L"Autentica\u00e7\u00e3o", L"Tipo de servidor", L"Tipo de servidor reserva"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Combo combo(c.fid, c.shown);
    const brelvano::LetterFormNames& names = c.portugueseLibrary ? portuguese : english;
    std::string fields;
    for (int k = 0; k < 4; ++k) {
      const CString field = brelvano::ComboField(combo.p, k, c.model, names);
      fields += (k > 0 ? " " : "") + field.ToUtf8();
      EXPECT_EQ(brelvano::ComboFieldValue(combo.p, field, c.model, names), k) << field.ToUtf8();
    }
    EXPECT_EQ(fields, c.fields);
  }
  Combo none(L"Server Type", L"Server Type");
  EXPECT_TRUE(brelvano::ComboField(none.p, 4, L"$T").IsEmpty()) << "no such option, no field";
  EXPECT_TRUE(brelvano::ComboField(none.p, -1, L"$T").IsEmpty());
}

}  // namespace commandfields_test
