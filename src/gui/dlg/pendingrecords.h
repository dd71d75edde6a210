// PendingRecords: the records a page has written and the device has not answered yet, oldest
// first, each with the line it was sent as. The device answers a record write without naming the
// record, in the order the writes went out: each answer is the oldest write's. A write that ends
// refused or unanswered is taken off too, so that the next answer is not applied to it; a line the
// port refused takes off its own record only.
#pragma once

#include <deque>
#include <utility>

#include "platform/cstring.h"

namespace brelvano {

template <typename Record>
class PendingRecords {
 public:
  // A record whose line went out (line ends aside, the line as the device takes it).
  void Add(const Record& record, const CString& line) { m_records.emplace_back(record, Bare(line)); }
  // The oldest record, taken off; false when none waits.
  bool Take(Record& record) {
    if (m_records.empty()) return false;
    record = m_records.front().first;
    m_records.pop_front();
    return true;
  }
  // The oldest record sent as that line, taken off; false when none waits for it.
  bool TakeSentAs(const CString& line, Record& record) {
    const CString bare = Bare(line);
    for (auto it = m_records.begin(); it != m_records.end(); ++it) {
      if (it->second != bare) continue;
      record = it->first;
      m_records.erase(it);
      return true;
    }
    return false;
  }
  bool Empty() const { return m_records.empty(); }
  void Clear() { m_records.clear(); }
  const Record& Oldest() const { return m_records.front().first; }
  const Record& Newest() const { return m_records.back().first; }

 private:
  static CString Bare(CString line) {
    line.Remove(L'\r');
    line.Remove(L'\n');
    return line;
  }
  std::deque<std::pair<Record, CString>> m_records;
};

}  // namespace brelvano
