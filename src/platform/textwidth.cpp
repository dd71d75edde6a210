// Text widths kept per font and text (see textwidth.h).
#include "platform/textwidth.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHashFunctions>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

// The substitutes of a font's families take part: a substitution inserted later (the program
// inserts its own at start) changes what a font of that family measures.
struct WidthKey {
  QFont font;
  qreal dpi;
  QString text;
  QStringList substitutes;
  bool operator==(const WidthKey& other) const {
    return dpi == other.dpi && text == other.text && font == other.font && substitutes == other.substitutes;
  }
};

QStringList SubstitutesOf(const QFont& font) {
  QStringList all;
  for (const QString& family : font.families()) all << QFont::substitutes(family);
  return all;
}

struct WidthKeyHash {
  size_t operator()(const WidthKey& key) const { return qHashMulti(0, key.font, key.dpi, key.text); }
};

// Past this many widths the table starts again, so that texts of long ago do not pile up.
constexpr size_t kMaxWidths = 1 << 12;
// Longer texts are measured every time: kept, a few thousand of them could hold gigabytes.
constexpr qsizetype kLongestKeptText = 256;

struct WidthTable {
  std::mutex mutex;
  std::unordered_map<WidthKey, int, WidthKeyHash> widths;
  // Counts the font database changes: a width measured before one is not kept.
  unsigned generation = 0;
  // The application whose font database changes empty the table.
  QPointer<QGuiApplication> watched;
  // Its thread: the only one whose widths are kept.
  QThread* watchedThread = nullptr;
};

// Never destroyed: a window may still be measured while the process ends.
WidthTable& SharedWidthTable() {
  static auto* const table = new WidthTable;
  return *table;
}

// Application fonts added or removed change what a family resolves to, and so every kept width:
// the table is emptied then. Called under the table's lock; watches the application of the moment
// (a process may make one again).
void WatchFontDatabase(WidthTable& table) {
  auto* const app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr || table.watched == app) return;
  table.watched = app;
  table.watchedThread = app->thread();
  QObject::connect(
      app, &QGuiApplication::fontDatabaseChanged, app,
      [&table] {
        const std::lock_guard<std::mutex> lock(table.mutex);
        table.widths.clear();
        ++table.generation;
      },
      Qt::DirectConnection);
}

}  // namespace

int TextAdvance(const QFont& font, const QString& text) {
  const QFontMetrics metrics(font);
  if (text.size() > kLongestKeptText) return metrics.horizontalAdvance(text);
  WidthKey key{font, metrics.fontDpi(), text, SubstitutesOf(font)};
  WidthTable& table = SharedWidthTable();
  unsigned generation = 0;
  {
    const std::lock_guard<std::mutex> lock(table.mutex);
    WatchFontDatabase(table);
    const auto found = table.widths.find(key);
    if (found != table.widths.end()) return found->second;
    generation = table.generation;
  }
  const int width = metrics.horizontalAdvance(text);
  const std::lock_guard<std::mutex> lock(table.mutex);
  // Measured while the font database changed: the width may be of the database before.
  if (table.generation != generation) return width;
  // Only the application's thread forgets the fonts it resolved when the database changes; another
  // thread may still measure with those of before, so its widths are not kept for everyone.
  if (table.watchedThread != nullptr && QThread::currentThread() != table.watchedThread) return width;
  if (table.widths.size() >= kMaxWidths) table.widths.clear();
  key.text = QString(text.constData(), text.size());  // a copy of its own, not the caller's buffer
  table.widths.emplace(std::move(key), width);
  return width;
}

}  // namespace platform
