// Text widths kept per font and text (see textwidth.h).
#include "platform/textwidth.h"

#include <QFontMetrics>
#include <QHashFunctions>
#include <QStringList>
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
};

// Never destroyed: a window may still be measured while the process ends.
WidthTable& Table() {
  static auto* const table = new WidthTable;
  return *table;
}

}  // namespace

int TextAdvance(const QFont& font, const QString& text) {
  const QFontMetrics metrics(font);
  if (text.size() > kLongestKeptText) return metrics.horizontalAdvance(text);
  WidthKey key{font, metrics.fontDpi(), text, SubstitutesOf(font)};
  WidthTable& table = Table();
  {
    const std::lock_guard<std::mutex> lock(table.mutex);
    const auto found = table.widths.find(key);
    if (found != table.widths.end()) return found->second;
  }
  const int width = metrics.horizontalAdvance(text);
  const std::lock_guard<std::mutex> lock(table.mutex);
  if (table.widths.size() >= kMaxWidths) table.widths.clear();
  key.text = QString(text.constData(), text.size());  // a copy of its own, not the caller's buffer
  table.widths.emplace(std::move(key), width);
  return width;
}

}  // namespace platform
