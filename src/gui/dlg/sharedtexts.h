// SharedTexts: the texts a tree build meets again and again (names, short values) converted to a
// CString once and shared by the nodes that carry them. A small table indexed by a hash of the
// characters: a text is remembered the first time it is met and kept from the second, in place of
// the one kept in its slot before, so texts met once (most numbers, most names of items) neither
// push out the texts met often nor pay for being shared. The characters looked up must outlive the
// table (they are the document's own, during one build).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/cstring.h"

template <typename Char>
class SharedTexts {
 public:
  // The text of chars, made by convert(chars): a copy of the shared one once chars were met before.
  template <typename Convert>
  CString Get(std::basic_string_view<Char> chars, Convert convert) {
    Slot& slot = m_slots[Hash(chars) & (kSlots - 1)];
    if (slot.kept && Same(slot.chars, chars)) return slot.text.Copy();
    if (!slot.met || !Same(slot.metChars, chars)) {
      slot.metChars = chars;
      slot.met = true;
      return convert(chars);
    }
    // Met for the second time: kept from now on.
    slot.text.Reset(convert(chars));
    slot.chars = chars;
    slot.kept = true;
    slot.met = false;
    return slot.text.Copy();
  }

 private:
  static constexpr size_t kSlots = 256;
  struct Slot {
    // The text kept, and its characters.
    std::basic_string_view<Char> chars;
    CStringCopies text;
    // The characters of the last text met once in this slot (not kept).
    std::basic_string_view<Char> metChars;
    bool kept = false;
    bool met = false;
  };
  // Whether two short texts are the same, compared in place eight bytes at a time.
  static bool Same(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
    if (a.size() != b.size()) return false;
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a.data());
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b.data());
    size_t count = a.size() * sizeof(Char);
    for (; count >= 8; x += 8, y += 8, count -= 8) {
      std::uint64_t wx;
      std::uint64_t wy;
      std::memcpy(&wx, x, 8);
      std::memcpy(&wy, y, 8);
      if (wx != wy) return false;
    }
    for (size_t i = 0; i < count; ++i) {
      if (x[i] != y[i]) return false;
    }
    return true;
  }
  // A hash of the characters' bytes taken eight at a time (texts are short: names and values).
  static size_t Hash(std::basic_string_view<Char> chars) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(chars.data());
    size_t count = chars.size() * sizeof(Char);
    std::uint64_t hash = static_cast<std::uint64_t>(count) * 0x9E3779B97F4A7C15ull;
    for (; count >= 8; bytes += 8, count -= 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes, 8);
      hash = Mix(hash ^ word);
    }
    if (count > 0) {
      std::uint64_t word = 0;
      for (size_t i = 0; i < count; ++i) word |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
      hash = Mix(hash ^ word);
    }
    return static_cast<size_t>(hash ^ (hash >> 29));
  }
  static std::uint64_t Mix(std::uint64_t value) {
    value *= 0xFF51AFD7ED558CCDull;
    return value ^ (value >> 32);
  }
  Slot m_slots[kSlots];
};
