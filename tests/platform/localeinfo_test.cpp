// The locale query: the number symbols of the user's locale, the size query and the refusals.
#include "platform/localeinfo.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QString>

namespace localeinfo_test {

QString Read(LCTYPE type) {
  wchar_t buffer[16] = {};
  int n = GetLocaleInfo(LOCALE_USER_DEFAULT, type, buffer, 16);
  if (n <= 0) return QStringLiteral("<failed>");
  std::u32string text;
  for (int i = 0; i < n - 1; ++i) text.push_back(static_cast<char32_t>(buffer[i]));
  return QString::fromStdU32String(text);
}

TEST(LocaleInfoTest, NumberSymbolsAreThoseOfTheUsersLocale) {
  QLocale system = QLocale::system();
  EXPECT_EQ(Read(LOCALE_SDECIMAL), system.decimalPoint());
  EXPECT_EQ(Read(LOCALE_SNEGATIVESIGN), system.negativeSign());
  EXPECT_EQ(Read(LOCALE_STHOUSAND), system.groupSeparator());
}

TEST(LocaleInfoTest, SizeQueryAndRefusals) {
  int needed = GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, nullptr, 0);
  ASSERT_GE(needed, 2);  // at least one character and the terminator
  wchar_t small[1] = {L'x'};
  struct Case {
    const char* name;
    LCID locale;
    LCTYPE type;
    wchar_t* buffer;
    int cch;
  } cases[] = {
      {"buffer too small", LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, small, needed - 1 > 0 ? needed - 1 : 1},
      {"unknown setting", LOCALE_USER_DEFAULT, 0x7777u, small, 1},
      {"unknown locale", 0x0412u, LOCALE_SDECIMAL, small, 1},
      {"null buffer with a size", LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, nullptr, 4},
      {"negative size", LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, small, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetLocaleInfo(c.locale, c.type, c.buffer, c.cch), 0) << c.name;
  }
}

// A date with an optional time in the ISO form, which every locale reads: the key orders the
// moments; a text that is no date (empty, a day or hour out of range, words) or another locale is
// refused and leaves the key as it was.
TEST(LocaleInfoTest, ParseLocaleDateTimeReadsDatesAndRefusesTheRest) {
  struct Row {
    const char* name;
    LCID locale;
    const wchar_t* text;
    BOOL parsed;
    long long key;
  };
  const long long kept = -7;
  const Row rows[] = {
      {"a date", LOCALE_USER_DEFAULT, L"2026-12-14", TRUE, 20261214000000LL},
      {"a date and time", LOCALE_USER_DEFAULT, L"2026-12-14 03:05", TRUE, 20261214030500LL},
      {"with seconds", LOCALE_SYSTEM_DEFAULT, L"2026-12-14 03:05:09", TRUE, 20261214030509LL},
      {"blanks around and inside", LOCALE_USER_DEFAULT, L"  2026-12-14   03:05 ", TRUE, 20261214030500LL},
      {"a leap day", LOCALE_USER_DEFAULT, L"2024-02-29", TRUE, 20240229000000LL},
      {"empty", LOCALE_USER_DEFAULT, L"", FALSE, kept},
      {"blanks only", LOCALE_USER_DEFAULT, L"   ", FALSE, kept},
      {"a month out of range", LOCALE_USER_DEFAULT, L"2026-13-01", FALSE, kept},
      {"a day out of range", LOCALE_USER_DEFAULT, L"2026-02-30", FALSE, kept},
      {"an hour out of range", LOCALE_USER_DEFAULT, L"2026-12-14 25:00", FALSE, kept},
      {"words", LOCALE_USER_DEFAULT, L"yesterday", FALSE, kept},
      {"another locale", 0x0412u, L"2026-12-14", FALSE, kept},
  };
  for (const Row& row : rows) {
    long long key = kept;
    EXPECT_EQ(ParseLocaleDateTime(row.locale, row.text, key), row.parsed) << row.name;
    EXPECT_EQ(key, row.key) << row.name;
  }
}

}  // namespace
