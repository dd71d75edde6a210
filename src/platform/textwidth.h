// The width of a text in a font, as QFontMetrics::horizontalAdvance gives it, kept for the whole
// process: layouts measure the same texts again and again (a tab strip at every paint, the labels
// of a definition at every load), and shaping a text costs far more than looking its width up.
// A width is kept per text, per font (every attribute QFont compares) and per resolution the font
// is measured at and per substitutes of its families; any thread may ask. Texts longer than a
// label are measured every time. Application fonts added or removed empty the store; a width
// measured on another thread than the application's is returned but not kept.
#pragma once

#include <QFont>
#include <QString>

namespace platform {

// QFontMetrics(font).horizontalAdvance(text).
int TextAdvance(const QFont& font, const QString& text);

}  // namespace platform
