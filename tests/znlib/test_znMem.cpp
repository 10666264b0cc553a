// The memory manager in plain mode: the switch reader, the raw layer with its retries, the
// out-of-memory path, and which switches choose checking mode.  Built against both library
// variants (the earlier one has the smaller switch buffer).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "znSeam.h"
#include "zn_test_process.h"
#include "znlib/znMem.h"

namespace {

#if TOLVEN32
// A value and its terminator must fit in this many bytes, so the longest one that reads back whole
// has 259 or 511 characters.
constexpr size_t kEnvBuffer = 260;
#else
constexpr size_t kEnvBuffer = 512;
#endif

std::vector<std::string> g_lines;
void Collect(const char *line) { g_lines.push_back(line); }

// Counts down through FailSome, which as the heap hook refuses that many requests and then lets
// the rest through: starting from 2 it answers 1, 1, 0.
int g_failuresLeft;
int FailSome() { return g_failuresLeft > 0 ? (--g_failuresLeft, 1) : 0; }
int FailAlways() { return 1; }

int g_purges;
void CountPurge() { ++g_purges; }
// Writes to stderr, the stream the death tests match, so the output shows how many purge passes
// ran in the child.
void TellPurge() { std::fputs("purge\n", stderr); }
// Under FailAlways the request made here fails as well, which puts a second shortage inside the
// purge that the first one started.
void PurgeThatAllocates() {
  std::fputs("purge\n", stderr);
  znMemAlloc(16, "purge work");
}

TEST(ZnGetenv, ValuesAndTheSharedBuffer) {
  struct Case {
    const char *value;  // null: unset
    bool set;
    std::string read;
  };
  const std::string fits(kEnvBuffer - 1, 'v');
  const std::string tooLong(kEnvBuffer, 'w');
  const Case cases[] = {
      {nullptr, false, ""},       {"", false, ""},
      {"1", true, "1"},           {"a b", true, "a b"},
      {fits.c_str(), true, fits}, {tooLong.c_str(), true, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value ? std::to_string(std::strlen(c.value)) + " characters" : "unset");
    if (c.value)
      setenv("TOLVEN_TEST_SWITCH", c.value, 1);
    else
      unsetenv("TOLVEN_TEST_SWITCH");
    const char *got = znGetenv("TOLVEN_TEST_SWITCH");
    // Null stands for unset and for empty alike. An overlong value is different: it gives a
    // pointer to an empty string.
    ASSERT_EQ(got != nullptr, c.set);
    if (got) {
      EXPECT_EQ(got, c.read);
    }
  }
  unsetenv("TOLVEN_TEST_SWITCH");

  setenv("TOLVEN_TEST_A", "first", 1);
  setenv("TOLVEN_TEST_B", "second", 1);
  char *a = znGetenv("TOLVEN_TEST_A");
  char *b = znGetenv("TOLVEN_TEST_B");
  EXPECT_EQ(a, b);  // one buffer for every caller
  EXPECT_STREQ(a, "second");
  EXPECT_EQ(znGetenv("TOLVEN_TEST_UNSET"), nullptr);
  EXPECT_STREQ(a, "");  // a miss clears the buffer too
}

// Byte i is shifted left by 7 * i modulo 16 and added: "ab" is 97 + (98 << 7) = 12641, and the
// shifts for "alpha" are 0, 7, 14, 5 and 12. Null counts as an empty name.
TEST(ZnMemHashName, SumsShiftedBytes) {
  const std::pair<const char *, DWORD> cases[] = {
      {nullptr, 0},
      {"", 0},
      {"a", 97},
      {"ab", 12641},
      {"alpha", 2249569},
      {"Hash Table", 5468460},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 9520766},
  };
  for (const auto &[name, hash] : cases)
    EXPECT_EQ(znMemHashName(name), hash) << (name ? name : "null");
}

TEST(ZnMemPlain, ZeroSizesAndResizes) {
  unsigned char *p = static_cast<unsigned char *>(znMemAlloc(0, "zero"));
  ASSERT_NE(p, nullptr);
  p[0] = 1;  // a zero-byte request still gets one byte
  znMemFree(p);

  unsigned char *z = static_cast<unsigned char *>(znMemCalloc(4, 8, "zeroed"));
  for (int i = 0; i < 32; ++i) EXPECT_EQ(z[i], 0) << i;
  std::memcpy(z, "kept", 5);
  z = static_cast<unsigned char *>(znMemRealloc(z, 4096, "zeroed"));
  EXPECT_STREQ(reinterpret_cast<char *>(z), "kept");
  znMemFree(z);

  // A null block turns the resize into a plain allocation.
  char *fresh = static_cast<char *>(znMemRealloc(nullptr, 6, "fresh"));
  std::memcpy(fresh, "fresh", 6);
  znMemFree(fresh);
  znMemFree(nullptr);  // ignored in plain mode

  // The raw layer must also give a writable byte for 0 * 0, and znMemRawFree must accept whatever
  // the resize to 0 returns.
  void *raw = znMemRawCalloc(0, 0);
  static_cast<unsigned char *>(raw)[0] = 1;
  raw = znMemRawRealloc(raw, 0);
  znMemRawFree(raw);
  znMemRawFree(nullptr);
}

TEST(ZnMemPlain, ReportPrintsNothing) {
  // A live block, so that an empty report can only come from the mode and not from having nothing
  // to list.
  void *p = znMemAlloc(100, "plain");
  g_lines.clear();
  znMemReport(Collect);
  testing::internal::CaptureStdout();
  znMemPrintReport();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(g_lines.empty());
  znMemFree(p);
  EXPECT_EQ(znAlwaysTrue(), 1);
}

TEST(ZnMemSwitches, CheckingModeNeedsMemdbgWithoutPurify) {
  struct Case {
    zntest::Switches env;
    bool checking;
  };
  const Case cases[] = {
      {{{"ZN_MEMDBG", "1"}}, true},
      {{{"ZN_MEMDBG", "no"}}, true},  // any non-empty value counts
      {{{"ZN_MEMDBG", "1"}, {"ZN_PURIFY", "1"}}, false},
      {{{"ZN_PURIFY", "1"}}, false},
      {{{"ZN_MEMDBG", ""}}, false},
      {{}, false},
  };
  for (const Case &c : cases) {
    // Each environment gets a process of its own, so the mode chosen in one case cannot carry over
    // to the next.
    ZN_EXPECT_IN_FRESH_PROCESS(c.env, [&] {
      void *p = znMemAlloc(24, "probe");
      g_lines.clear();
      znMemReport(Collect);
      EXPECT_EQ(!g_lines.empty(), c.checking);
      znMemFree(p);
    });
  }
}

TEST(ZnMemOutOfMemory, RetriesAfterTwoPurgePasses) {
  znMemAddPurgeRoutine(CountPurge);
  struct Op {
    const char *name;
    void *(*run)(void *spare);  // spare: a block from before the heap ran dry
  };
  const Op ops[] = {
      {"alloc", [](void *spare) { return znMemFree(spare), znMemAlloc(64, "retry"); }},
      {"calloc", [](void *spare) { return znMemFree(spare), znMemCalloc(8, 8, "retry"); }},
      {"realloc", [](void *spare) { return znMemRealloc(spare, 128, "retry"); }},
      {"raw calloc", [](void *spare) { return znMemFree(spare), znMemRawCalloc(4, 4); }},
  };
  for (const Op &op : ops) {
    SCOPED_TRACE(op.name);
    g_purges = 0;
    void *spare = znMemAlloc(8, "retry");
    znMemSetHeapHook(FailSome);
    // Attempt one fails and purges, attempt two fails and purges again, attempt three succeeds:
    // two purges, with both failures used up.
    g_failuresLeft = 2;
    void *p = op.run(spare);
    // Taken out before the checks, because a failed ASSERT returns from the test and would leave
    // the hook in place.
    znMemSetHeapHook(nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(g_purges, 2);
    EXPECT_EQ(g_failuresLeft, 0);
    znMemFree(p);
  }
}

// Fail, purge, fail, purge, fail: the third refusal exits with code 3. The statement runs in a
// child process, so its hook and purge routine do not reach the other tests.
TEST(ZnMemOutOfMemoryDeath, ThirdFailureEndsTheProgram) {
  EXPECT_EXIT(
      {
        znMemAddPurgeRoutine(TellPurge);
        znMemSetHeapHook(FailAlways);
        znMemAlloc(64, "doomed");
      },
      testing::ExitedWithCode(3), "^purge\npurge\nOut of memory\\.\n");
}

// The nested request must not start a purge of its own, or the routine would keep calling itself;
// a single "purge" line before the message shows that it does not.
TEST(ZnMemOutOfMemoryDeath, FailureDuringAPurgeEndsAtOnce) {
  EXPECT_EXIT(
      {
        znMemAddPurgeRoutine(PurgeThatAllocates);
        znMemSetHeapHook(FailAlways);
        znMemCalloc(2, 32, "doomed");
      },
      testing::ExitedWithCode(3), "^purge\nOut of memory\\.\n");
}

// 0x10000 * 0x10001 is 0x100010000, which cut to 32 bits would be only 0x10000 bytes. No hook is
// set here: the size alone must end the program instead of yielding a block too small for the
// count.
TEST(ZnMemOutOfMemoryDeath, CountTimesSizeBeyondThirtyTwoBitsInCheckingMode) {
  EXPECT_EXIT(
      {
        setenv("ZN_MEMDBG", "1", 1);
        znMemCalloc(0x10000, 0x10001, "huge");
      },
      testing::ExitedWithCode(3), "Out of memory\\.");
}

}  // namespace
