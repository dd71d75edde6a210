// Makes a test program that leaves in the middle of a test (exit() from the code under test) fail.
//
// Several suites share one process: a test that ends the process with exit(0) would skip the tests
// still to run and report the whole run as passed. Leaving through exit() while a test runs is
// turned into a failure with a message; a death test's own child keeps its exit code.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace early_exit {

void CheckAtExit() {
  const testing::TestInfo* running = testing::UnitTest::GetInstance()->current_test_info();
  if (running == nullptr || testing::internal::InDeathTestChild()) return;
  std::fprintf(stderr, "\nthe test program left during %s.%s: the tests after it did not run\n",
               running->test_suite_name(), running->name());
  std::fflush(stderr);
  _exit(1);
}

// GoogleTest's own state is made first, so that it is torn down after this check has run.
int Register() {
  testing::UnitTest::GetInstance();
  return std::atexit(&CheckAtExit);
}

const int registered = Register();

}  // namespace early_exit
