// The messages' words in the interface language (see messagewords.h).
#include "gui/dlg/messagewords.h"

#include <QRegularExpression>

#include <map>
#include <mutex>

#include "reference/default/multilanguage.h"

namespace brelvano {

namespace {

struct Word {
  MessageWord id;
  const wchar_t* english;
};
constexpr Word kWords[] = {
    {kMsgValueOf, L"The value of \"%1\" %2"},
    {kMsgNothingSent, L"nothing was sent."},
    {kMsgNothingSaved, L"nothing was saved."},
    {kMsgIsEmpty, L"is empty"},
    {kMsgNotANumber, L"is not a number"},
    {kMsgNotAWholeNumber, L"is not a whole number"},
    {kMsgMoreDecimals, L"has more than %1 decimals"},
    {kMsgNotFromTo, L"is not from %1 to %2"},
    {kMsgHoldsOrLineBreak, L"holds %1 or a line break"},
    {kMsgHoldsLineBreak, L"holds a line break"},
    {kMsgNoChoice, L"has no choice of its list"},
    {kMsgNotLatitude, L"is not a latitude from -90 to 90"},
    {kMsgNotLongitude, L"is not a longitude from -180 to 180"},
    {kMsgNotHexNumber, L"is not a hexadecimal number"},
    {kMsgNotHexDigits, L"is not %1 hexadecimal digits"},
    {kMsgIsMissing, L"is missing"},
    {kMsgUncarried, L"The value of \"%1\" holds \"%2\", which the device's character set cannot carry"},
    {kMsgUncarriedAny, L"The value of \"%1\" holds a character that the device's character set cannot carry"},
    {kMsgComport, L"Comport : "},
};

std::mutex& WordsLock() {
  static std::mutex lock;
  return lock;
}
// The words of the language taken last, by number; empty: English.
std::map<UINT, CString>& Taken() {
  static std::map<UINT, CString> words;
  return words;
}

const wchar_t* EnglishOf(MessageWord word) {
  for (const Word& w : kWords)
    if (w.id == word) return w.english;
  return L"";
}

// A pattern that matches the English word with any text at %1 and %2 (captured in that order).
QRegularExpression PatternOf(const QString& english, QList<int>* order) {
  static const QRegularExpression mark(QStringLiteral("%([12])"));
  QString pattern = QStringLiteral("^");
  qsizetype at = 0;
  for (auto it = mark.globalMatch(english); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    pattern += QRegularExpression::escape(english.mid(at, m.capturedStart() - at)) + QStringLiteral("(.*?)");
    order->append(m.captured(1).toInt());
    at = m.capturedEnd();
  }
  pattern += QRegularExpression::escape(english.mid(at)) + QStringLiteral("$");
  return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption);
}

// The word with %1 and %2 put in, in one pass (a part that holds "%2" itself stays as given).
CString Fill(const CString& word, const QString& one, const QString& two) {
  const QString text = word.q();
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'%' && i + 1 < text.size() && (text[i + 1] == u'1' || text[i + 1] == u'2')) {
      out += text[i + 1] == u'1' ? one : two;
      ++i;
    } else {
      out += text[i];
    }
  }
  return CString(out);
}

}  // namespace

void UseMessageLanguage(const CMultiLanguage& language) {
  std::map<UINT, CString> words;
  if (language.GetInstanceHandle() != nullptr) {
    for (const Word& w : kWords) {
      const CString text = language.LoadString(w.id);
      if (!text.IsEmpty() && text != kLanguageErrorText) words[w.id] = text;
    }
  }
  std::lock_guard<std::mutex> hold(WordsLock());
  Taken() = std::move(words);
}

CString MessageWordText(MessageWord word) {
  std::lock_guard<std::mutex> hold(WordsLock());
  const auto it = Taken().find(word);
  return it != Taken().end() ? it->second : CString(EnglishOf(word));
}

CString MessageWordWith(MessageWord word, const CString& one, const CString& two) {
  return Fill(MessageWordText(word), one.q(), two.q());
}

CString LocalizedMessageText(const CString& text) {
  const QString given = text.q();
  for (const Word& w : kWords) {
    QList<int> order;
    const QRegularExpressionMatch m = PatternOf(QString::fromWCharArray(w.english), &order).match(given);
    if (!m.hasMatch()) continue;
    QString parts[2];
    for (int i = 0; i < order.size(); ++i) parts[order[i] - 1] = m.captured(i + 1);
    return Fill(MessageWordText(w.id), parts[0], parts[1]);
  }
  return text;
}

}  // namespace brelvano
