// Tests of the kept text widths: a width asked for again, in any order of fonts and texts, is the
// one Qt measures; the same text in fonts that differ in one attribute, or at another resolution,
// keeps a width of its own.
#include "platform/textwidth.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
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

// A family substitution inserted after a width was kept (the program inserts its own at start):
// a font of that family measured afresh takes the substitute, and so must the kept width.
TEST(TextWidth, KeptWidthsFollowFamilySubstitutionsInsertedLater) {
  platform::test::EnsureApplication();
  struct Case {
    const char* family;
    const char* substitute;
  };
  const Case cases[] = {
      {"Brelvano Missing Family One", "DejaVu Sans Mono"},
      {"Brelvano Missing Family Two", "DejaVu Serif"},
  };
  const QString text = QStringLiteral("iiiiiiii WWWW Option 12");
  for (const Case& c : cases) {
    QFont before{QString::fromLatin1(c.family)};
    before.setPixelSize(14);
    platform::TextAdvance(before, text);
    QFont::insertSubstitution(QString::fromLatin1(c.family), QString::fromLatin1(c.substitute));
    QFont after{QString::fromLatin1(c.family)};
    after.setPixelSize(14);
    EXPECT_EQ(platform::TextAdvance(after, text), QFontMetrics(after).horizontalAdvance(text)) << c.family;
  }
}

// The store holds copies of its own: a text the caller lets go (a long one, or a short one in a
// large buffer) is not kept alive by having been measured.
TEST(TextWidth, TheStoreKeepsNoCallersText) {
  platform::test::EnsureApplication();
  QString inLargeBuffer;
  inLargeBuffer.reserve(1 << 20);
  inLargeBuffer += QStringLiteral("Option 3");
  const struct {
    const char* name;
    QString text;
  } cases[] = {
      {"a label", QStringLiteral("Parameter 77 of a kept label")},
      {"a short text in a large buffer", inLargeBuffer},
      {"a long text", QString(200000, QLatin1Char('x'))},
  };
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  for (const auto& c : cases) {
    QString text = c.text;
    text.detach();  // the caller's own buffer
    ASSERT_TRUE(text.isDetached());
    EXPECT_EQ(platform::TextAdvance(font, text), QFontMetrics(font).horizontalAdvance(text)) << c.name;
    EXPECT_TRUE(text.isDetached()) << c.name << ": the store shares the caller's buffer";
  }
}

// Several threads ask at once, for more texts than the store keeps (so that it starts again while
// others look up): every answer is the measured width, and the store comes out whole.
TEST(TextWidth, ThreadsAskingAtOnceGetTheMeasuredWidths) {
  platform::test::EnsureApplication();
  const struct {
    int threads;
    int textsEach;
  } cases[] = {{2, 500}, {6, 1500}};
  for (const auto& c : cases) {
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < c.threads; ++t) {
      threads.emplace_back([&wrong, t, n = c.textsEach] {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(10 + t % 3);
        for (int i = 0; i < n; ++i) {
          const QString text = QStringLiteral("Thread %1 text %2").arg(t).arg(i % (n / 2 + 1));
          if (platform::TextAdvance(font, text) != QFontMetrics(font).horizontalAdvance(text)) ++wrong;
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0) << c.threads << " threads";
  }
}

namespace {

// A copy of an installed font whose family is renamed to one no installed font has, so that
// adding it changes what that family resolves to. Empty when the font is not installed.
QByteArray RenamedFontData(const QString& path, const QByteArray& family, const QByteArray& renamed) {
  QFile file(path);
  if (family.size() != renamed.size() || !file.open(QIODevice::ReadOnly)) return {};
  QByteArray data = file.readAll();
  // The name table holds the family in single-byte and in UTF-16 big-endian records.
  auto wide = [](const QByteArray& text) {
    QByteArray out;
    for (const char c : text) out.append('\0').append(c);
    return out;
  };
  data.replace(family, renamed);
  data.replace(wide(family), wide(renamed));
  return data;
}

}  // namespace

// Application fonts added or removed change the font a family resolves to: a width kept before
// is not the one measured after, so the store starts again.
TEST(TextWidth, KeptWidthsFollowApplicationFontsAddedAndRemoved) {
  platform::test::EnsureApplication();
  const QByteArray data = RenamedFontData(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"),
                                          "DejaVu Sans Mono", "Brelvano Tstmono");
  if (data.isEmpty()) GTEST_SKIP() << "DejaVu Sans Mono is not installed";
  QFont font(QStringLiteral("Brelvano Tstmono"));
  font.setPixelSize(14);
  const QString text = QStringLiteral("iiiiiiii WWWW Option 12");
  const int fallback = QFontMetrics(font).horizontalAdvance(text);
  EXPECT_EQ(platform::TextAdvance(font, text), fallback);

  const int id = QFontDatabase::addApplicationFontFromData(data);
  ASSERT_GE(id, 0) << "the renamed font is not taken";
  const int added = QFontMetrics(font).horizontalAdvance(text);
  EXPECT_NE(added, fallback) << "the case shows nothing: the added font measures as the fallback";
  EXPECT_EQ(platform::TextAdvance(font, text), added) << "after the font was added";

  ASSERT_TRUE(QFontDatabase::removeApplicationFont(id));
  EXPECT_EQ(platform::TextAdvance(font, text), QFontMetrics(font).horizontalAdvance(text))
      << "after the font was removed";
}

// A width asked for on another thread, before and after the application fonts change on this one
// and while they are added from that thread: the width this thread is given afterwards is the one
// it measures.
TEST(TextWidth, WidthsAskedOnAnotherThreadFollowApplicationFonts) {
  platform::test::EnsureApplication();
  const QByteArray data = RenamedFontData(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"),
                                          "DejaVu Sans Mono", "Brelvano Tstmon2");
  if (data.isEmpty()) GTEST_SKIP() << "DejaVu Sans Mono is not installed";
  QFont font(QStringLiteral("Brelvano Tstmon2"));
  font.setPixelSize(15);
  const QString text = QStringLiteral("iiiiiiii WWWW Option 13");
  // One thread for every request, so that it keeps what it resolved fonts to between them.
  std::mutex mutex;
  std::condition_variable changed;
  std::function<void()> pending;
  bool done = false;
  std::thread worker([&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return done || pending != nullptr; });
      if (pending == nullptr) return;
      pending();
      pending = nullptr;
      changed.notify_all();
    }
  });
  auto onAnotherThread = [&](const std::function<void()>& work) {
    std::unique_lock<std::mutex> lock(mutex);
    pending = work;
    changed.notify_all();
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return pending == nullptr; }));
  };
  struct Stop {
    std::function<void()> stop;
    ~Stop() { stop(); }
  } stop{[&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      done = true;
    }
    changed.notify_all();
    worker.join();
  }};
  // The other thread is given what it measures there itself.
  int asked = 0;
  int measured = -1;
  auto ask = [&] {
    asked = platform::TextAdvance(font, text);
    measured = QFontMetrics(font).horizontalAdvance(text);
  };
  onAnotherThread(ask);
  EXPECT_EQ(asked, QFontMetrics(font).horizontalAdvance(text)) << "before";
  EXPECT_EQ(asked, measured) << "before, on the other thread";

  const int id = QFontDatabase::addApplicationFontFromData(data);
  ASSERT_GE(id, 0);
  onAnotherThread(ask);
  const int added = QFontMetrics(font).horizontalAdvance(text);
  EXPECT_EQ(platform::TextAdvance(font, text), added) << "after the font was added";
  EXPECT_EQ(asked, measured) << "asked on the other thread after the font was added";

  ASSERT_TRUE(QFontDatabase::removeApplicationFont(id));
  onAnotherThread(ask);
  const int removed = QFontMetrics(font).horizontalAdvance(text);
  EXPECT_EQ(platform::TextAdvance(font, text), removed) << "after the font was removed";
  EXPECT_EQ(asked, measured) << "asked on the other thread after the font was removed";

  onAnotherThread([&] {
    const int again = QFontDatabase::addApplicationFontFromData(data);
    EXPECT_EQ(platform::TextAdvance(font, text), QFontMetrics(font).horizontalAdvance(text)) << "while added there";
    QFontDatabase::removeApplicationFont(again);
  });
  EXPECT_EQ(platform::TextAdvance(font, text), QFontMetrics(font).horizontalAdvance(text))
      << "after a font added and removed on the other thread";
}
