// SharedTexts: the texts a tree build meets again and again (names, short values) converted to a
// CString once and shared by the nodes that carry them. A small table indexed by a hash of the
// characters, where a text replaces the one it clashes with; the characters looked up must outlive
// the table (they are the document's own, during one build).
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/cstring.h"

template <typename Char>
class SharedTexts {
 public:
  // The shared text of chars, made by convert(chars) the first time it is met.
  template <typename Convert>
  const CString& Get(std::basic_string_view<Char> chars, Convert convert) {
    Slot& slot = m_slots[Hash(chars) & (kSlots - 1)];
    if (!slot.filled || slot.chars != chars) {
      slot.text = convert(chars);
      slot.chars = chars;
      slot.filled = true;
    }
    return slot.text;
  }

 private:
  static constexpr size_t kSlots = 256;
  struct Slot {
    std::basic_string_view<Char> chars;
    CString text;
    bool filled = false;
  };
  static size_t Hash(std::basic_string_view<Char> chars) {
    size_t hash = 2166136261u;
    for (Char c : chars) hash = (hash ^ static_cast<size_t>(c)) * 16777619u;
    return hash ^ (hash >> 8);
  }
  Slot m_slots[kSlots];
};
