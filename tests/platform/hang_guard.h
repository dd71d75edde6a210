// Test helper: a deadline on a stretch of a test that must not hang. A code path that would block for
// ever (a wait for a thread that waits for the waiter) fails the test run with a message instead of
// holding the test program until the runner kills it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace testutil {

// Armed from construction to destruction: when the guarded stretch has not ended after `seconds` of
// real time, the message goes to standard error and the test program aborts.
class HangGuard {
 public:
  HangGuard(int seconds, std::string what) : m_what(std::move(what)) {
    m_watch = std::thread([this, seconds] {
      std::unique_lock<std::mutex> lock(m_mutex);
      if (m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_ended; })) return;
      std::fprintf(stderr, "HANG: %s did not end within %d s\n", m_what.c_str(), seconds);
      std::fflush(stderr);
      std::abort();
    });
  }
  ~HangGuard() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_ended = true;
    }
    m_done.notify_all();
    m_watch.join();
  }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;

 private:
  std::string m_what;
  std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_ended = false;
  std::thread m_watch;
};

}  // namespace testutil
