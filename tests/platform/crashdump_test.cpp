// Tests of the crash handling: real faults in a child process reach the installed filter, which
// writes a dump file; the process still dies by its signal.
#include "platform/crashdump.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"

namespace crashdump_test {

// Where the filter of the child process writes its dump.
char g_dumpPath[4096];
// Counts calls into the filters. Each EXPECT_EXIT body runs in a child process, so only the
// child's copy changes. The faulting-filter case reads it to notice that it was entered a second
// time.
int g_filterCalls = 0;

// The filter reports EXCEPTION_EXECUTE_HANDLER only when the dump file was written, and otherwise
// lets the search go on. In either case the tests expect the process to die by its original
// signal.
LONG DumpFilter(EXCEPTION_POINTERS* info) {
  ++g_filterCalls;
  return platform::WriteDumpFile(g_dumpPath, info) ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH;
}

// This filter handles nothing. It serves only as a second, distinct pointer, so the test can check
// that installing a filter returns the one it replaced.
LONG OtherFilter(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }

// A page that any access faults on (SIGSEGV with this address).
char* ForbiddenPage() {
  // The page is a function-local static, so it is mapped once per process. The parent maps it
  // before the cases are built, so the address in the expected line is the one the forked child
  // inherits and faults on. PROT_NONE makes any read or write raise SIGSEGV.
  static char* page = static_cast<char*>(
      mmap(nullptr, static_cast<size_t>(sysconf(_SC_PAGESIZE)), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  return page;
}

// The volatile store keeps the compiler from dropping the write, so the fault really happens.
void WriteForbidden() { *reinterpret_cast<volatile char*>(ForbiddenPage()) = 1; }

// Touching a file mapping beyond the end of the file raises SIGBUS.
void TouchBeyondFileEnd(const std::string& dir) {
  const std::string path = dir + "/empty.bin";
  // O_TRUNC leaves the file at zero length. Mapping one page still succeeds, but that page lies
  // wholly beyond the file's end, so the read below raises SIGBUS.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  void* map = mmap(nullptr, static_cast<size_t>(sysconf(_SC_PAGESIZE)), PROT_READ, MAP_SHARED, fd, 0);
  // If the mapping fails, nothing faults. The child then reaches _exit(0), and the death
  // expectation fails.
  if (map == MAP_FAILED) return;
  volatile char c = *static_cast<volatile char*>(map);
  (void)c;
}

// The divisor is volatile, so the compiler cannot fold the division and the hardware division
// really runs. no_sanitize("undefined") keeps the sanitizer from reporting the division before the
// SIGFPE arrives.
volatile int g_zero = 0;
__attribute__((no_sanitize("undefined"))) void DivideByZero() {
  volatile int result = 7 / g_zero;
  (void)result;
}

// noinline keeps the throw in its own frame. The exception leaves a noexcept function, which calls
// std::terminate. The test expects that to end in SIGABRT, with a Reason line that carries the
// what() text.
__attribute__((noinline)) void Throw() { throw std::runtime_error("settings lost"); }
void ThrowThroughNoexcept() noexcept { Throw(); }

// The limit is SIZE_MAX and volatile, so the compiler cannot prove that the recursion ends, and
// the stack overflows long before the limit is met.
volatile size_t g_depthLimit = static_cast<size_t>(-1);
__attribute__((noinline)) size_t Recurse(size_t depth) {
  volatile char frame[2048];
  frame[0] = static_cast<char>(depth);
  if (depth == g_depthLimit) return frame[0];
  // Each frame holds 2048 bytes. Adding frame[0] after the call keeps it from becoming a tail
  // call, so every level keeps its frame on the stack.
  return Recurse(depth + 1) + frame[0];
}

// A missing file reads as the empty string, which the tests take to mean that no dump was written.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string LineValue(const std::string& dump, const std::string& name) {
  // The leading newline is part of the pattern, so a name on the dump's first line is never found.
  const size_t at = dump.find("\n" + name + ": ");
  if (at == std::string::npos) return "<missing>";
  // The 3 skips the newline, the colon and the space. For example, with "\nSignal: 11 SIGSEGV\n"
  // and the name "Signal", start lands on "11" and the result is "11 SIGSEGV". If no newline
  // follows, find gives npos and substr runs to the end.
  const size_t start = at + name.size() + 3;
  return dump.substr(start, dump.find('\n', start) - start);
}

std::string HexAddress(const void* p) {
  char text[32];
  // The address is zero-padded to 16 hex digits after 0x. nullptr gives "0x0000000000000000",
  // which the abort and uncaught-exception cases expect as their fault address.
  std::snprintf(text, sizeof text, "0x%016lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

class CrashDump : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "brelvano-crash-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so it needs the string's writable buffer.
    ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
    dir_ = tmpl;
    dump_ = dir_ + "/crash.dmp";
    // The filter is a plain function pointer that cannot capture anything. So each test's dump
    // path is copied into the global before any child is forked.
    std::snprintf(g_dumpPath, sizeof g_dumpPath, "%s", dump_.c_str());
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    std::filesystem::remove_all(dir_, ec);
  }

  // Names in the folder besides the dump (partial files left behind would show here).
  std::vector<std::string> OtherEntries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      // The dump and the file made by TouchBeyondFileEnd are expected here. Any other entry fails
      // the emptiness checks.
      if (name != "crash.dmp" && name != "empty.bin") names.push_back(name);
    }
    return names;
  }

  std::string dir_;
  std::string dump_;
};

TEST_F(CrashDump, EveryFatalKindReachesTheFilterAndTheProcessStillDiesByItsSignal) {
  ASSERT_NE(ForbiddenPage(), MAP_FAILED);
  // The path is copied into a local so the SIGBUS lambda can capture it by value.
  const std::string dir = dir_;
  struct Case {
    const char* name;
    int signal;
    std::function<void()> crash;
    std::string address;  // expected fault address line, empty: not checked
    const char* reason;   // expected reason line, null: none
  };
  const std::vector<Case> cases = {
      {"write to a forbidden page", SIGSEGV, WriteForbidden, HexAddress(ForbiddenPage()), nullptr},
      {"read past a file's end", SIGBUS, [dir] { TouchBeyondFileEnd(dir); }, "", nullptr},
      {"integer division by zero", SIGFPE, DivideByZero, "", nullptr},
      {"trap instruction", SIGILL, [] { __builtin_trap(); }, "", nullptr},
      {"abort", SIGABRT, [] { abort(); }, HexAddress(nullptr), nullptr},
      {"uncaught exception", SIGABRT, ThrowThroughNoexcept, HexAddress(nullptr),
       "uncaught exception: settings lost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case's dump is removed first, so a stale file cannot pass this case's checks.
    std::filesystem::remove(dump_);
    // The filter is installed inside the child only, so the parent's handlers stay untouched.
    EXPECT_EXIT(
        {
          SetUnhandledExceptionFilter(DumpFilter);
          c.crash();
          _exit(0);  // not reached when the crash happened
        },
        testing::KilledBySignal(c.signal), "");
    const std::string dump = ReadFile(dump_);
    ASSERT_FALSE(dump.empty()) << "no dump written";
    // rfind with start 0 matches only at the beginning, so this is a prefix check.
    EXPECT_EQ(dump.rfind("Crash dump\n", 0), 0u) << dump;
    EXPECT_EQ(LineValue(dump, "Signal"), std::to_string(c.signal) + " " + platform::CrashSignalName(c.signal));
    if (!c.address.empty()) {
      EXPECT_EQ(LineValue(dump, "Fault address"), c.address);
    }
    if (c.reason != nullptr) {
      EXPECT_EQ(LineValue(dump, "Reason"), c.reason);
    } else {
      // A case with no expected reason must have no Reason line at all.
      EXPECT_EQ(dump.find("\nReason: "), std::string::npos);
    }
    const size_t trace = dump.find("\nBacktrace:\n");
    ASSERT_NE(trace, std::string::npos) << dump;
    const size_t end = dump.find("End of dump\n", trace);
    ASSERT_NE(end, std::string::npos) << dump;
    // 12 is the length of "\nBacktrace:\n". The end marker must therefore start at least one
    // character past the header, which means at least one frame line.
    EXPECT_GT(end, trace + 12) << "the backtrace has no frames:\n" << dump;
    EXPECT_TRUE(OtherEntries().empty());
  }
}

TEST_F(CrashDump, DumpCarriesTheCrashingThreadAndTheClockServicesTime) {
  EXPECT_EXIT(
      {
        platform::ManualClock clock;
        clock.SetLocalTimeBase(SYSTEMTIME{2026, 12, 0, 8, 9, 5, 3, 0});
        platform::SetClock(&clock);
        SetUnhandledExceptionFilter(DumpFilter);
        std::thread worker([] {
          // The fault happens on the worker thread after it has been prepared. The dump must name
          // this thread, not the main one.
          platform::PrepareThreadForCrashes();
          WriteForbidden();
        });
        worker.join();
        _exit(0);
      },
      testing::KilledBySignal(SIGSEGV), "");
  const std::string dump = ReadFile(dump_);
  ASSERT_FALSE(dump.empty());
  EXPECT_EQ(LineValue(dump, "Time"), "2026-12-08 09:05:03");
  const std::string process = LineValue(dump, "Process");
  const std::string thread = LineValue(dump, "Thread");
  EXPECT_NE(thread, "<missing>");
  // The check compares the Thread line with the Process line, so the test expects the dump to
  // record the faulting worker's id.
  EXPECT_NE(thread, process) << "the worker's id, not the process's main thread";
}

TEST_F(CrashDump, StackOverflowOnAPreparedThreadStillGetsItsDump) {
  EXPECT_EXIT(
      {
        SetUnhandledExceptionFilter(DumpFilter);
        std::thread worker([] {
          // The worker is prepared, then overflows its own stack. The dump must still be finished,
          // as the end marker shows.
          platform::PrepareThreadForCrashes();
          Recurse(0);
        });
        worker.join();
        _exit(0);
      },
      testing::KilledBySignal(SIGSEGV), "");
  EXPECT_NE(ReadFile(dump_).find("End of dump"), std::string::npos);
}

TEST_F(CrashDump, RemovedFilterIsNotCalledAndACrashingFilterStillEndsTheProcess) {
  EXPECT_EXIT(
      {
        SetUnhandledExceptionFilter(DumpFilter);
        SetUnhandledExceptionFilter(nullptr);
        WriteForbidden();
        _exit(0);
      },
      testing::KilledBySignal(SIGSEGV), "");
  EXPECT_FALSE(std::filesystem::exists(dump_));

  // A filter that itself faults: no second call, no hang, the process dies.
  EXPECT_EXIT(
      {
        SetUnhandledExceptionFilter([](EXCEPTION_POINTERS*) -> LONG {
          ++g_filterCalls;
          // A second call ends the child with a normal exit. That exit fails KilledBySignal, so
          // re-entry is caught.
          if (g_filterCalls > 1) _exit(3);  // called again: fail the expectation
          // abort would raise SIGABRT, but the expected death is SIGSEGV. The fault inside the
          // filter must end the process by its own signal.
          WriteForbidden();
          return 0;
        });
        abort();
      },
      testing::KilledBySignal(SIGSEGV), "");
}

TEST_F(CrashDump, InstallReturnsThePreviousFilter) {
  const LPTOP_LEVEL_EXCEPTION_FILTER before = SetUnhandledExceptionFilter(DumpFilter);
  // Each install returns the filter it replaces.
  EXPECT_EQ(SetUnhandledExceptionFilter(OtherFilter), &DumpFilter);
  EXPECT_EQ(SetUnhandledExceptionFilter(before), &OtherFilter);
  // Putting `before` back a second time returns `before` itself.
  EXPECT_EQ(SetUnhandledExceptionFilter(before), before);

  const UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS);
  // SetErrorMode also returns the mode it replaces, so restoring the old mode returns the one set
  // above.
  EXPECT_EQ(SetErrorMode(mode), SEM_FAILCRITICALERRORS);
}

TEST_F(CrashDump, DumpFileIsWrittenWholeOrNotAtAll) {
  // Outside a crash: no crash data, the calling thread's backtrace.
  ASSERT_TRUE(platform::WriteDumpFile(CString::FromUtf8(dump_), nullptr));
  const std::string dump = ReadFile(dump_);
  EXPECT_EQ(LineValue(dump, "Signal"), "0 signal");
  EXPECT_NE(dump.find("End of dump\n"), std::string::npos);

  // A second dump replaces the first.
  EXCEPTION_POINTERS info;
  // Only the signal number is set, which is all the Signal line needs.
  info.signalNumber = SIGBUS;
  ASSERT_TRUE(platform::WriteDumpFile(dump_.c_str(), &info));
  EXPECT_EQ(LineValue(ReadFile(dump_), "Signal"), std::to_string(SIGBUS) + " SIGBUS");

  const std::string missingFolder = dir_ + "/no/such/folder/crash.dmp";
  // A missing folder, a null path, an empty path and -1 are each expected to fail with false.
  EXPECT_FALSE(platform::WriteDumpFile(missingFolder.c_str(), &info));
  EXPECT_FALSE(platform::WriteDumpFile(static_cast<const char*>(nullptr), &info));
  EXPECT_FALSE(platform::WriteDumpFile("", &info));
  EXPECT_FALSE(platform::WriteDumpFile(-1, &info));
  // The failed writes must leave no partial files in the folder.
  EXPECT_TRUE(OtherEntries().empty());
}

}  // namespace
