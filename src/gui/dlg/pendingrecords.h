// PendingRecords: the records a page has written and the device has not answered yet, oldest
// first. The device answers a record write without naming the record, in the order the writes went
// out: each answer is the oldest write's. A write that ends refused or unanswered is taken off too,
// so that the next answer is not applied to it.
#pragma once

#include <deque>

namespace brelvano {

template <typename Record>
class PendingRecords {
 public:
  // A record whose line went out.
  void Add(const Record& record) { m_records.push_back(record); }
  // The oldest record, taken off; false when none waits.
  bool Take(Record& record) {
    if (m_records.empty()) return false;
    record = m_records.front();
    m_records.pop_front();
    return true;
  }
  bool Empty() const { return m_records.empty(); }
  void Clear() { m_records.clear(); }
  const Record& Oldest() const { return m_records.front(); }
  const Record& Newest() const { return m_records.back(); }

 private:
  std::deque<Record> m_records;
};

}  // namespace brelvano
