// Tests of CStringPieces: texts cut from shared blocks read as CString::FromUtf8 gives them, stay
// apart, outlive their maker, and keep their blocks' counts exact on any thread.
#include "platform/cstringpieces.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QVariant>

#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace cstringpieces_test {

// The text's characters end with a zero unit, as every string's do.
void ExpectZeroEnded(const CString& text) {
  ASSERT_NE(text.q().utf16(), nullptr);
  EXPECT_EQ(text.q().utf16()[text.GetLength()], 0);
}

std::string Numbered(int i) { return "text number " + std::to_string(i); }

TEST(CStringPieces, TextsReadAsFromUtf8GivesThem) {
  const std::string kCases[] = {
      "",
      "a",
      "Parameter 17",
      std::string("with\0zero", 9),
      "\x7F" "edge of ASCII",
      "\xEF\xBB\xBF" "byte-order mark",
      "Igni\xC3\xA7\xC3\xA3o",
      "bad \xFF\xFE bytes",
      "emoji \xF0\x9F\x98\x80",
      std::string(CStringPieces::kLongestPiece, 'x'),
      std::string(CStringPieces::kLongestPiece + 1, 'y'),
      std::string(5000, 'z'),
  };
  CStringPieces pieces;
  for (int round = 0; round < 2; ++round) {
    for (const std::string& bytes : kCases) {
      SCOPED_TRACE(bytes.substr(0, 40));
      const CString text = pieces.FromUtf8(bytes);
      const CString want = CString::FromUtf8(bytes);
      EXPECT_EQ(text.GetLength(), want.GetLength());
      EXPECT_EQ(text.ToUtf16(), want.ToUtf16());
      if (!text.IsEmpty()) ExpectZeroEnded(text);
    }
  }
}

// Texts over many blocks (their ends falling on a block's end too), kept after their maker went,
// changed one by one: each reads as made and a change touches no other.
TEST(CStringPieces, TextsOverManyBlocksStayApartAndOutliveTheirMaker) {
  const int count = static_cast<int>(4 * CStringPieces::kBlockUnits / 10);
  std::vector<CString> texts;
  {
    CStringPieces pieces;
    for (int i = 0; i < count; ++i) texts.push_back(pieces.FromUtf8(Numbered(i)));
  }
  for (int i = 0; i < count; i += 2) texts[static_cast<size_t>(i)] += L"!";
  for (int i = 0; i < count; ++i) {
    const std::string want = Numbered(i) + (i % 2 == 0 ? "!" : "");
    ASSERT_EQ(texts[static_cast<size_t>(i)].ToUtf8(), want);
    ExpectZeroEnded(texts[static_cast<size_t>(i)]);
  }
}

// A block a text still holds is never cut again: texts kept from one maker read the same after
// others made many more; a text left alone in its block owns it (its count is exact) and grows
// there without touching anything.
TEST(CStringPieces, ABlockATextStillHoldsIsNeverCutAgain) {
  // Texts of 17 units or more with their ends: one kept in 2,000 is alone in its block.
  const int count = static_cast<int>(8 * CStringPieces::kBlockUnits / 17);
  std::vector<CString> kept;
  {
    CStringPieces first;
    for (int i = 0; i < count; ++i) {
      CString text = first.FromUtf8(Numbered(i));
      if (i % 2000 == 0) kept.push_back(text);
    }
    first.Clear();
    CStringPieces second;
    for (int i = 0; i < 2 * count; ++i) second.FromUtf8("overwrite " + std::to_string(i));
  }
  for (size_t k = 0; k < kept.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(kept[k].ToUtf8(), Numbered(static_cast<int>(k) * 2000));
    EXPECT_TRUE(kept[k].q().isDetached()) << "a count left too high";
    {
      const CString copy = kept[k];
      EXPECT_FALSE(kept[k].q().isDetached());
    }
    EXPECT_TRUE(kept[k].q().isDetached());
  }
  // Grown past its block's end.
  CString grown = kept.front();
  kept.front() = CString();
  for (int i = 0; i < 3000; ++i) grown += L"0123456789";
  EXPECT_EQ(grown.GetLength(), static_cast<int>(Numbered(0).size()) + 30000);
  EXPECT_EQ(grown.Left(static_cast<int>(Numbered(0).size())).ToUtf8(), Numbered(0));
  for (size_t k = 1; k < kept.size(); ++k) EXPECT_EQ(kept[k].ToUtf8(), Numbered(static_cast<int>(k) * 2000));
}

// Texts copied, changed and dropped on another thread while their maker lets its blocks go and
// makes new texts: no block is freed or cut again while a text holds it (the address sanitizer
// sees any), and every text reads as made.
TEST(CStringPieces, TextsUsedOnAnotherThreadWhileTheirMakerClears) {
  for (int round = 0; round < 20; ++round) {
    CStringPieces pieces;
    std::vector<CString> made;
    for (int i = 0; i < 5000; ++i) made.push_back(pieces.FromUtf8(Numbered(i)));
    std::vector<CString> kept;
    for (int i = 0; i < 5000; i += 250) kept.push_back(made[static_cast<size_t>(i)]);
    // The other thread holds the rest alone, and lets them go as it goes.
    std::thread other([texts = std::move(made)]() mutable {
      for (size_t i = 0; i < texts.size(); ++i) {
        CString copy = texts[i];
        if (i % 3 == 0) copy += L"?";
        texts[i] = CString();
      }
    });
    pieces.Clear();
    std::vector<CString> mine;
    for (int i = 0; i < 5000; ++i) mine.push_back(pieces.FromUtf8("mine " + std::to_string(i)));
    other.join();
    for (size_t k = 0; k < kept.size(); ++k) ASSERT_EQ(kept[k].ToUtf8(), Numbered(static_cast<int>(k) * 250));
    for (int i = 0; i < 5000; i += 250) ASSERT_EQ(mine[static_cast<size_t>(i)].ToUtf8(), "mine " + std::to_string(i));
  }
}

// A text of exactly length characters with blanks at both ends, small and capital letters and digits.
std::string Padded(int i, size_t length) {
  std::string text = "  Text " + std::to_string(i) + " ";
  while (text.size() + 2 < length) text += static_cast<char>('a' + text.size() % 26);
  text += " \t";
  return text.substr(0, length);
}

// Every change and read a text goes through, each on its own text: done to a text cut from a block
// it gives what it gives an ordinary text, and changes no other text of the block, while the block
// is shared (its maker and other texts hold it) and when the text holds its block alone (first in
// the block, inside, and ending at the block's very end), where the string may reuse the block's
// room in place.
TEST(CStringPieces, EveryChangeOfATextGivesWhatItGivesAnOrdinaryTextAndTouchesNoOther) {
  using Change = std::function<void(CString&)>;
  const std::pair<const char*, Change> kChanges[] = {
      {"append a character", [](CString& t) { t += L'!'; }},
      {"append a text", [](CString& t) { t += L"appended"; }},
      {"append past the block", [](CString& t) { t += CString(L'w', 40000); }},
      {"append itself", [](CString& t) { t += t; }},
      {"prepend", [](CString& t) { t.q().prepend(QStringLiteral("before ")); }},
      {"insert at the start", [](CString& t) { t.Insert(0, L'<'); }},
      {"insert inside", [](CString& t) { t.Insert(3, CString(L"inside")); }},
      {"insert a long text", [](CString& t) { t.Insert(1, CString(L'L', 20000)); }},
      {"remove from the front", [](CString& t) { t.Delete(0, 3); }},
      {"remove inside", [](CString& t) { t.Delete(4, 5); }},
      {"remove a character everywhere", [](CString& t) { t.Remove(L'e'); }},
      {"replace a character", [](CString& t) { t.Replace(L'e', L'E'); }},
      {"replace by a longer text", [](CString& t) { t.Replace(CString(L"e"), CString(L"eee")); }},
      {"replace by a shorter text", [](CString& t) { t.Replace(CString(L"Te"), CString(L"")); }},
      {"replace the front", [](CString& t) { t.q().replace(0, 2, QStringLiteral("front")); }},
      {"capitals", [](CString& t) { t.MakeUpper(); }},
      {"small letters", [](CString& t) { t.MakeLower(); }},
      {"reversed", [](CString& t) { t.MakeReverse(); }},
      {"trimmed", [](CString& t) { t.Trim(); }},
      {"trimmed left", [](CString& t) { t.TrimLeft(); }},
      {"trimmed right", [](CString& t) { t.TrimRight(); }},
      {"trimmed of a character", [](CString& t) { t.Trim(L'\t'); }},
      {"formatted from itself", [](CString& t) { t.Format(L"[%s] %d", t, 17); }},
      {"formatted onto itself", [](CString& t) { t.AppendFormat(L" %s", t); }},
      {"one character set", [](CString& t) { t.SetAt(2, L'#'); }},
      {"a character beyond 16 bits set", [](CString& t) { t.SetAt(2, static_cast<wchar_t>(0x1F600)); }},
      {"emptied", [](CString& t) { t.Empty(); }},
      {"grown by resize", [](CString& t) { t.q().resize(t.GetLength() + 300, QChar(u'r')); }},
      {"grown past the block by resize", [](CString& t) { t.q().resize(30000, QChar(u'R')); }},
      {"shrunk by resize", [](CString& t) { t.q().resize(3); }},
      {"truncated", [](CString& t) { t.q().truncate(5); }},
      {"chopped", [](CString& t) { t.q().chop(2); }},
      {"room reserved", [](CString& t) { t.q().reserve(t.GetLength() + 100); t += L"after reserve"; }},
      {"room reserved past the block", [](CString& t) { t.q().reserve(40000); t += L"after reserve"; }},
      {"squeezed", [](CString& t) { t.q().squeeze(); t += L"after squeeze"; }},
      {"squeezed after a cut", [](CString& t) { t.Delete(0, 2); t.q().squeeze(); t += L'.'; }},
      {"filled", [](CString& t) { t.q().fill(QChar(u'f')); }},
      {"filled to a length", [](CString& t) { t.q().fill(QChar(u'F'), 500); }},
      {"written through data()", [](CString& t) { t.q().data()[1] = QChar(u'D'); }},
      {"written through an index", [](CString& t) { t.q()[0] = QChar(u'I'); }},
      {"written through begin()", [](CString& t) { *t.q().begin() = QChar(u'B'); }},
      {"capitals of the moved string", [](CString& t) { t = CString(std::move(t.q()).toUpper()); }},
      {"trimmed moved string", [](CString& t) { t = CString(std::move(t.q()).trimmed()); }},
      {"simplified moved string", [](CString& t) { t = CString(std::move(t.q()).simplified()); }},
      {"moved string to Latin-1 and back",
       [](CString& t) { const QByteArray b = std::move(t.q()).toLatin1(); t = CString(QString::fromLatin1(b + "+")); }},
      {"moved string to UTF-8 and back",
       [](CString& t) { const QByteArray b = std::move(t.q()).toUtf8(); t = CString(QString::fromUtf8(b + "+")); }},
      {"its left part changed", [](CString& t) { CString l = t.Left(4); l += L"~"; t = l; }},
      {"its middle changed", [](CString& t) { CString m = t.Mid(2, 5); m.MakeUpper(); t += m; }},
      {"through a list", [](CString& t) {
         QStringList list{t.q(), t.q()};
         list[0] += QStringLiteral(" first");
         list[1].prepend(QStringLiteral("second "));
         t = CString(list.join(QStringLiteral("|")));
       }},
      {"through a variant", [](CString& t) {
         QVariant v(t.q());
         t.Empty();
         QString back = v.toString();
         back.append(QStringLiteral(" back"));
         t = CString(back);
       }},
      {"wide and zero-ended reads", [](CString& t) {
         const std::wstring wide(t.GetString());
         const std::wstring std = t.q().toStdWString();
         const char16_t* units = reinterpret_cast<const char16_t*>(t.q().utf16());
         t = CString(std::u16string(units) == t.ToUtf16() && wide == std ? L"same" : L"different");
       }},
  };
  const size_t kFiller = 100;
  // Fillers of 101 units with their ends: the last text of a block ends at its very last unit.
  const size_t fillers = CStringPieces::kBlockUnits / (kFiller + 1) - 1;
  const size_t lastLength = CStringPieces::kBlockUnits - fillers * (kFiller + 1) - 1;
  ASSERT_GT(lastLength, 4u);
  ASSERT_LE(lastLength, CStringPieces::kLongestPiece);
  for (const auto& [name, change] : kChanges) {
    for (const size_t at : {size_t{0}, fillers / 2, fillers}) {
      for (const bool alone : {false, true}) {
        SCOPED_TRACE(std::string(name) + (alone ? ", alone in its block" : ", block shared") + ", text " +
                     std::to_string(at));
        std::vector<std::string> bytes;
        for (size_t i = 0; i <= fillers; ++i) bytes.push_back(Padded(static_cast<int>(i), i == fillers ? lastLength : kFiller));
        // One more text, in the next block.
        bytes.push_back(Padded(-1, kFiller));
        auto pieces = std::make_unique<CStringPieces>();
        std::vector<CString> texts;
        for (const std::string& b : bytes) texts.push_back(pieces->FromUtf8(b));
        ASSERT_EQ(texts[fillers].q().constData() + lastLength + 1, texts[0].q().constData() + CStringPieces::kBlockUnits)
            << "the last text ends at the block's end";
        CString text = std::move(texts[at]);
        if (alone) {
          pieces.reset();
          texts.clear();
          ASSERT_TRUE(text.q().isDetached());
        }
        CString want = CString::FromUtf8(bytes[at]);
        change(want);
        change(text);
        EXPECT_EQ(text.ToUtf16(), want.ToUtf16());
        EXPECT_EQ(text.q().utf16()[text.GetLength()], 0);
        for (size_t i = 0; i < texts.size(); ++i) {
          if (i == at) continue;
          ASSERT_EQ(texts[i].ToUtf8(), bytes[i]) << "text " << i << " changed";
        }
        if (!alone) {
          const CString again = pieces->FromUtf8(bytes[at]);
          EXPECT_EQ(again.ToUtf8(), bytes[at]);
        }
      }
    }
  }
}

// Random byte strings (zeros, control characters, the edge of ASCII, UTF-8 and bytes that are none,
// around the longest cut length), many to a block: each reads unit for unit as CString::FromUtf8
// gives it, empty and null alike.
TEST(CStringPieces, RandomBytesReadAsFromUtf8GivesThem) {
  std::mt19937 random(20261212);
  const unsigned char kBytes[] = {0, 1, 9, 10, 13, 31, 32, '"', '\\', 'A', 'z', 0x7E, 0x7F, 0x80, 0xBF, 0xC3, 0xA7, 0xE2, 0xF0, 0xFF};
  CStringPieces pieces;
  std::vector<std::pair<std::string, CString>> made;
  for (int i = 0; i < 20000; ++i) {
    const size_t lengths[] = {0, 1, 2, CStringPieces::kLongestPiece - 1, CStringPieces::kLongestPiece,
                              CStringPieces::kLongestPiece + 1, random() % 40u};
    const size_t length = lengths[random() % std::size(lengths)];
    const bool ascii = random() % 2 == 0;
    std::string bytes;
    for (size_t k = 0; k < length; ++k) {
      const unsigned char b = kBytes[random() % std::size(kBytes)];
      bytes += static_cast<char>(ascii ? (b & 0x7F) : b);
    }
    made.emplace_back(bytes, pieces.FromUtf8(bytes));
  }
  for (const auto& [bytes, text] : made) {
    const CString want = CString::FromUtf8(bytes);
    ASSERT_EQ(text.ToUtf16(), want.ToUtf16()) << bytes.size() << " bytes";
    ASSERT_EQ(text.q().isNull(), want.q().isNull()) << bytes.size() << " bytes";
    if (!text.IsEmpty()) ExpectZeroEnded(text);
  }
}

// Makers on four threads at once, all taking blocks from and leaving them to the same kept store,
// each handing its texts to the next thread, which changes them in place (most alone in their
// blocks by then) while makers go on cutting: every text reads as made or as changed, and no block
// is cut again while a text lives in it (the address sanitizer sees any).
TEST(CStringPieces, MakersOnFourThreadsHandingTextsOn) {
  constexpr int kThreads = 4;
  std::mutex mutex;
  std::vector<std::pair<std::string, CString>> inbox[kThreads];
  std::vector<std::string> faults;
  const auto run = [&](int self) {
    std::mt19937 random(static_cast<unsigned>(self) + 7u);
    for (int round = 0; round < 40; ++round) {
      std::vector<std::pair<std::string, CString>> handed;
      {
        CStringPieces pieces;
        const int count = 500 + static_cast<int>(random() % 3000);
        for (int i = 0; i < count; ++i) {
          const std::string bytes = "t" + std::to_string(self) + "." + std::to_string(round) + "." + std::to_string(i) +
                                    std::string(random() % 60, 'p');
          CString text = pieces.FromUtf8(bytes);
          if (random() % 97 == 0) handed.emplace_back(bytes, std::move(text));
        }
        pieces.Clear();
        for (int i = 0; i < 200; ++i) pieces.FromUtf8("again " + std::to_string(i));
      }
      std::vector<std::pair<std::string, CString>> mine;
      {
        const std::lock_guard<std::mutex> lock(mutex);
        mine.swap(inbox[self]);
        for (auto& text : handed) inbox[(self + 1) % kThreads].push_back(std::move(text));
      }
      for (auto& [want, text] : mine) {
        std::string changed = want;
        if (random() % 2 == 0) {
          text += L"grown in place";
          changed += "grown in place";
        } else {
          text.Delete(0, 1);
          text.Insert(0, CString(L"<"));
          changed = "<" + want.substr(1);
        }
        if (text.ToUtf8() != changed) {
          const std::lock_guard<std::mutex> lock(mutex);
          faults.push_back(want + " read as " + text.ToUtf8());
        }
      }
    }
  };
  std::vector<std::thread> threads;
  for (int t = 1; t < kThreads; ++t) threads.emplace_back(run, t);
  run(0);
  for (std::thread& thread : threads) thread.join();
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << (faults.empty() ? "" : faults.front());
  for (const auto& box : inbox) {
    for (const auto& [want, text] : box) EXPECT_EQ(text.ToUtf8(), want);
  }
}

}  // namespace cstringpieces_test
