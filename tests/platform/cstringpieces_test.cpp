// Tests of CStringPieces: texts cut from shared blocks read as CString::FromUtf8 gives them, stay
// apart, outlive their maker, and keep their blocks' counts exact on any thread.
#include "platform/cstringpieces.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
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

}  // namespace cstringpieces_test
