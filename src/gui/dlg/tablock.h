// TabLock: the hold an operation (a detail or map dialog, the report map, a zone write) keeps on the
// main window's tab strip. Another tab rebuilds the page the operation was started on, so while any
// lock is held the strip stays disabled, whatever else asks for it back; the operation that took a
// lock is the only one that gives it back (or its end, when the token goes). The count outlives the
// window: a token released after the window is gone changes nothing.
#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace brelvano {

// The count of locks held, shared by the window and the tokens it gave out.
struct TabLockCount {
  int nHeld = 0;
  // Called when the last lock goes (the window gives the strip back); cleared when the window goes.
  std::function<void()> onFree;
};

class TabLock {
 public:
  TabLock() = default;
  explicit TabLock(std::shared_ptr<TabLockCount> count) : m_count(std::move(count)) {
    if (m_count) ++m_count->nHeld;
  }
  TabLock(const TabLock&) = delete;
  TabLock& operator=(const TabLock&) = delete;
  TabLock(TabLock&& other) noexcept : m_count(std::move(other.m_count)) {}
  TabLock& operator=(TabLock&& other) noexcept {
    if (this != &other) {
      Release();
      m_count = std::move(other.m_count);
    }
    return *this;
  }
  ~TabLock() { Release(); }

  bool IsHeld() const { return m_count != nullptr; }
  // Gives the lock back; the strip comes back when it was the last one. A second call does nothing.
  void Release() {
    std::shared_ptr<TabLockCount> count = std::move(m_count);
    m_count.reset();
    if (!count) return;
    if (count->nHeld > 0) --count->nHeld;
    if (count->nHeld == 0 && count->onFree) {
      const std::function<void()> onFree = count->onFree;
      onFree();
    }
  }

 private:
  std::shared_ptr<TabLockCount> m_count;
};

}  // namespace brelvano
