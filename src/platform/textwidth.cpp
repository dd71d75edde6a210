// Text widths kept per font and text (see textwidth.h).
#include "platform/textwidth.h"

#include <QFontMetrics>
#include <QHashFunctions>
#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

struct WidthKey {
  QFont font;
  qreal dpi;
  QString text;
  bool operator==(const WidthKey& other) const {
    return dpi == other.dpi && text == other.text && font == other.font;
  }
};

struct WidthKeyHash {
  size_t operator()(const WidthKey& key) const { return qHashMulti(0, key.font, key.dpi, key.text); }
};

// Past this many widths the table starts again, so that texts of long ago do not pile up.
constexpr size_t kMaxWidths = 1 << 16;

std::mutex g_mutex;
std::unordered_map<WidthKey, int, WidthKeyHash> g_widths;

}  // namespace

int TextAdvance(const QFont& font, const QString& text) {
  const QFontMetrics metrics(font);
  WidthKey key{font, metrics.fontDpi(), text};
  {
    const std::lock_guard<std::mutex> lock(g_mutex);
    const auto found = g_widths.find(key);
    if (found != g_widths.end()) return found->second;
  }
  const int width = metrics.horizontalAdvance(text);
  const std::lock_guard<std::mutex> lock(g_mutex);
  if (g_widths.size() >= kMaxWidths) g_widths.clear();
  g_widths.emplace(std::move(key), width);
  return width;
}

}  // namespace platform
