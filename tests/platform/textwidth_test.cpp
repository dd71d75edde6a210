// Tests of the kept text widths: a width asked for again, in any order of fonts and texts, is the
// one Qt measures; the same text in fonts that differ in one attribute, or at another resolution,
// keeps a width of its own.
#include "platform/textwidth.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <set>
#include <string>
#include <vector>

#include "test_main_env.h"

namespace {

struct FontCase {
  const char* name;
  QFont font;
};

QFont Pixels(int size) {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(size);
  return font;
}

QFont Points(int size, int dotsPerInch) {
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(size);
  QImage device(1, 1, QImage::Format_RGB32);
  const int dotsPerMeter = static_cast<int>(dotsPerInch / 0.0254 + 0.5);
  device.setDotsPerMeterX(dotsPerMeter);
  device.setDotsPerMeterY(dotsPerMeter);
  return QFont(font, &device);  // measured at the device's resolution
}

std::vector<FontCase> Fonts() {
  QFont bold = Pixels(14);
  bold.setWeight(QFont::Black);
  QFont spaced = Pixels(14);
  spaced.setLetterSpacing(QFont::AbsoluteSpacing, 3);
  QFont mono(QStringLiteral("Monospace"));
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(14);
  return {
      {"small", Pixels(10)},       {"plain", Pixels(14)},      {"large", Pixels(30)},
      {"bold", bold},              {"letter spacing", spaced}, {"monospace", mono},
      {"points at 96", Points(12, 96)}, {"points at 192", Points(12, 192)},
  };
}

const QString kTexts[] = {QStringLiteral("Parameter 12"), QStringLiteral("iiiiiiii"), QStringLiteral("WWWW"),
                          QStringLiteral("Option 0"), QString()};

TEST(TextWidth, KeptWidthsAreTheMeasuredOnesForEveryFontAndText) {
  platform::test::EnsureApplication();
  const std::vector<FontCase> fonts = Fonts();
  // Twice over, so that the second round answers from what the first kept.
  for (int round = 0; round < 2; ++round) {
    for (const QString& text : kTexts) {
      for (const FontCase& f : fonts) {
        EXPECT_EQ(platform::TextAdvance(f.font, text), QFontMetrics(f.font).horizontalAdvance(text))
            << f.name << " \"" << text.toStdString() << "\" round " << round;
      }
    }
  }
}

TEST(TextWidth, FontsThatDifferInOneAttributeKeepWidthsOfTheirOwn) {
  platform::test::EnsureApplication();
  // The cases only show something if the fonts measure the text differently.
  std::set<int> widths;
  for (const FontCase& f : Fonts()) widths.insert(platform::TextAdvance(f.font, QStringLiteral("Parameter 12")));
  EXPECT_EQ(widths.size(), Fonts().size()) << "every font gives the text a width of its own";
}

}  // namespace
