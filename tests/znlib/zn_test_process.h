// Helpers for tests of behaviour that a module decides once per process (its switches are
// read at first use): the check runs in a fresh run of the test program, with the switches
// set there before anything touches the library.
#ifndef TOLVEN_TESTS_ZNLIB_ZN_TEST_PROCESS_H
#define TOLVEN_TESTS_ZNLIB_ZN_TEST_PROCESS_H

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zntest {

using Switches = std::vector<std::pair<const char *, const char *>>;

inline void SetSwitches(const Switches &env) {
  for (const auto &[name, value] : env) setenv(name, value, 1);
}

// The child runs body and passes when none of its expectations failed; their messages go
// to standard error, where the parent shows them.
[[noreturn]] inline void RunChild(const Switches &env, const std::function<void()> &body) {
  SetSwitches(env);
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    body();
  }
  int failed = 0;
  for (int i = 0; i < results.size(); ++i)
    if (results.GetTestPartResult(i).failed()) {
      ++failed;
      std::fprintf(stderr, "%s\n", results.GetTestPartResult(i).message());
    }
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(failed ? 1 : 0);
}

}  // namespace zntest

// ZN_EXPECT_IN_FRESH_PROCESS(switches, body): runs body in a fresh process with the
// switches set; the test fails unless every expectation inside held.
#define ZN_EXPECT_IN_FRESH_PROCESS(...) \
  EXPECT_EXIT((::zntest::RunChild(__VA_ARGS__)), ::testing::ExitedWithCode(0), "")

#endif
