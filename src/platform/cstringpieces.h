// CStringPieces: very many short texts made at once (the nodes of a tree being built) cut from a few
// large shared blocks instead of one allocation each.
#pragma once

#include <QString>
#include <cstddef>
#include <mutex>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "platform/cstring.h"

// Each text is an ordinary string whose characters lie in a block it shares with the other texts
// cut from it: a copy shares them too, a change copies the text out first (as for any shared text),
// and a text may outlive this object and be used on any thread. A block is freed when the last text
// cut from it goes, so a text kept long keeps its whole block (kBlockUnits UTF-16 units). As with
// CStringCopies, the block's reference count is raised for a batch of texts at a time and what was
// not handed out is given back when the block is left. Blocks that no text holds any more when this
// object lets them go are kept (up to kKeptBlocks, for all objects together) for the next texts, so
// a structure made again does not allocate them again. One thread at a time.
class CStringPieces {
 public:
  CStringPieces() = default;
  ~CStringPieces() { Clear(); }
  CStringPieces(const CStringPieces&) = delete;
  CStringPieces& operator=(const CStringPieces&) = delete;

  // The text of UTF-8 bytes, the same as CString::FromUtf8 gives. ASCII texts up to kLongestPiece
  // bytes are cut from a block; others are made on their own.
  CString FromUtf8(std::string_view bytes) {
    const size_t count = bytes.size();
    if (count == 0 || count > kLongestPiece) return CString::FromUtf8(bytes);
    if (m_left < count + 1 && !Enter()) return CString::FromUtf8(bytes);
    char16_t* units = m_free;
    for (size_t i = 0; i < count; ++i) {
      const unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c >= 0x80) return CString::FromUtf8(bytes);
      units[i] = c;
    }
    // Ended by a zero unit, as every string's characters are.
    units[count] = 0;
    m_free += count + 1;
    m_left -= count + 1;
    QArrayData* header = m_blocks.back().d_ptr();
    if (m_reserved == 0) {
      header->ref_.fetchAndAddRelaxed(kBatch);
      m_reserved = kBatch;
    }
    --m_reserved;
    // The text takes one of the references counted already.
    return CString(QString(QString::DataPointer(static_cast<QTypedArrayData<char16_t>*>(header), units,
                                                static_cast<qsizetype>(count))));
  }

  // Lets every block go; the texts cut from them stay valid.
  void Clear() {
    GiveBackReserved();
    m_free = nullptr;
    m_left = 0;
    Kept& kept = KeptBlocks();
    for (QString::DataPointer& block : m_blocks) {
      // Held by this object alone: no text is left in it, and none can be made from it but here.
      if (block.d_ptr()->ref_.loadAcquire() == 1) {
        try {
          std::lock_guard<std::mutex> lock(kept.mutex);
          if (kept.blocks.size() < kKeptBlocks) {
            kept.blocks.push_back(std::move(block));
            Poison(kept.blocks.back().data());
            continue;
          }
        } catch (...) {
          // No room to keep it: it is freed.
        }
      }
      block.clear();
    }
    m_blocks.clear();
  }

  static constexpr size_t kBlockUnits = 16 * 1024 - 32;
  static constexpr size_t kLongestPiece = 256;
  static constexpr size_t kKeptBlocks = 64;

 private:
  static constexpr int kBatch = 1024;

  static constexpr size_t kBlockBytes = kBlockUnits * sizeof(char16_t);

  // Blocks no text holds, each with its one reference.
  struct Kept {
    std::mutex mutex;
    std::vector<QString::DataPointer> blocks;
  };
  static Kept& KeptBlocks() {
    // Never destroyed: a structure freed during the program's exit may still give its blocks back.
    static Kept* kept = new Kept;
    return *kept;
  }
  // A text read from a block after it was let go is a fault the address sanitizer reports.
  static void Poison(char16_t* units) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(units, kBlockBytes);
#else
    (void)units;
#endif
  }
  static void Unpoison(char16_t* units) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(units, kBlockBytes);
#else
    (void)units;
#endif
  }

  // The next block to cut from; false when there is no memory for one.
  bool Enter() {
    GiveBackReserved();
    // Room for the block first, so that a failed allocation loses none.
    try {
      if (m_blocks.size() == m_blocks.capacity()) m_blocks.reserve(2 * m_blocks.size() + 8);
    } catch (const std::bad_alloc&) {
      return false;
    }
    QString::DataPointer block;
    {
      Kept& kept = KeptBlocks();
      std::lock_guard<std::mutex> lock(kept.mutex);
      if (!kept.blocks.empty()) {
        block = std::move(kept.blocks.back());
        kept.blocks.pop_back();
      }
    }
    if (block.d_ptr() != nullptr) {
      Unpoison(block.data());
    } else {
      auto [header, units] = QTypedArrayData<char16_t>::allocate(static_cast<qsizetype>(kBlockUnits));
      if (header == nullptr || units == nullptr) return false;
      block = QString::DataPointer(header, units, 0);
    }
    m_free = block.data();
    m_left = kBlockUnits;
    m_blocks.push_back(std::move(block));
    return true;
  }
  // Gives back the references counted on the current block and not handed out.
  void GiveBackReserved() {
    if (m_reserved == 0) return;
    // Never the last reference: the block's own stays in m_blocks.
    m_blocks.back().d_ptr()->ref_.fetchAndSubRelease(m_reserved);
    m_reserved = 0;
  }

  // Every block texts were cut from, with one reference each; texts are cut from the last.
  std::vector<QString::DataPointer> m_blocks;
  char16_t* m_free = nullptr;
  size_t m_left = 0;
  // References counted on the last block and not yet handed out.
  int m_reserved = 0;
};
