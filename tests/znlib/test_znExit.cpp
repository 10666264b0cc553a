// Exit handlers: recorded only under the memory-checking switches, one record per
// (routine, argument) pair, and an order per routine.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "zn_test_process.h"
#include "znlib/znExit.h"
#include "znlib/znMem.h"

namespace {

// The two bodies are empty because the tests use these routines only as distinct keys for records
// and orders.
void CleanA(void *) {}
void CleanB(void *) {}
int g_purges;
void PurgeNothing() { ++g_purges; }
std::vector<std::string> g_lines;
void Collect(const char *line) { g_lines.push_back(line); }

// One registry record as the walk reports it, copied so that a test can compare states taken at
// different times.
struct Seen {
  znExitFuncT routine;
  void *arg;
  LONG order;
};

// The callback captures nothing, so the vector reaches it through the untyped data argument and is
// cast back there.
std::vector<Seen> Recorded() {
  std::vector<Seen> seen;
  znExitForEach(
      [](znExitFuncT r, void *a, LONG o, void *data) {
        static_cast<std::vector<Seen> *>(data)->push_back({r, a, o});
      },
      &seen);
  return seen;
}

// Only the addresses serve, as two different arguments; the values are never read.
int g_one, g_two;

TEST(ZnExit, InactiveWithoutTheSwitches) {
  ZN_EXPECT_IN_FRESH_PROCESS({}, [] {
    znExitRegister(CleanA, &g_one);
    znExitRegister(CleanA, &g_two);
    znExitUnregister(CleanA, &g_one);
    // Removing a pair that was never registered must be harmless here too.
    znExitUnregister(CleanB, nullptr);
    EXPECT_EQ(znExitActive(), 0);
    EXPECT_TRUE(Recorded().empty());
  });
}

TEST(ZnExit, RecordsEachPairOnce) {
  for (const char *sw : {"ZN_MEMDBG", "ZN_PURIFY"}) {
    SCOPED_TRACE(sw);
    ZN_EXPECT_IN_FRESH_PROCESS({{sw, "1"}}, [] {
      EXPECT_EQ(znExitActive(), 1);
      znExitRegister(CleanA, &g_one);
      znExitRegister(CleanA, &g_one);
      EXPECT_EQ(Recorded().size(), 1u) << "the same pair twice is one record";
      znExitRegister(CleanA, &g_two);
      znExitRegister(CleanB, &g_one);
      EXPECT_EQ(Recorded().size(), 3u);
      znExitUnregister(CleanA, &g_one);
      znExitUnregister(CleanA, &g_one);  // no longer there: no error
      const std::vector<Seen> left = Recorded();
      ASSERT_EQ(left.size(), 2u);
      // Counting by pair keeps the check independent of the order in which the walk yields
      // records. A missing pair would count 0 and a repeated one 2, so both fail.
      std::map<std::pair<znExitFuncT, void *>, int> pairs;
      for (const Seen &s : left) ++pairs[{s.routine, s.arg}];
      const std::pair<znExitFuncT, void *> a2(CleanA, &g_two), b1(CleanB, &g_one);
      EXPECT_EQ(pairs[a2], 1);
      EXPECT_EQ(pairs[b1], 1);
    });
  }
}

TEST(ZnExit, ManyRegistrationsSurviveGrowth) {
  ZN_EXPECT_IN_FRESH_PROCESS({{"ZN_MEMDBG", "1"}}, [] {
    // Each element's address is a separate argument, giving 2000 distinct pairs for one routine.
    static char args[2000];
    for (char &a : args) znExitRegister(CleanA, &a);
    // The second pass repeats every pair, so duplicates must still be recognised after the
    // registry has grown.
    for (char &a : args) znExitRegister(CleanA, &a);
    EXPECT_EQ(Recorded().size(), 2000u);
    // Removes the even indexes, 0 to 1998, which leaves 1000 of the 2000 records.
    for (int i = 0; i < 2000; i += 2) znExitUnregister(CleanA, &args[i]);
    EXPECT_EQ(Recorded().size(), 1000u);
  });
}

TEST(ZnExit, OrdersPerRoutine) {
  // Orders are kept whether or not the registry is active, and before anyone asks.
  EXPECT_EQ(znOnExitSetOrder(CleanB, 85), 0);
  // The setter returns the order it replaces: 0 before the first call, then 85, then 12.
  EXPECT_EQ(znOnExitSetOrder(CleanB, 12), 85);
  EXPECT_EQ(znOnExitSetOrder(CleanB, -3), 12);
  ZN_EXPECT_IN_FRESH_PROCESS({{"ZN_MEMDBG", "1"}}, [] {
    EXPECT_EQ(znOnExitSetOrder(CleanA, 85), 0);
    znExitRegister(CleanA, &g_one);
    znExitRegister(CleanA, &g_two);
    znExitRegister(CleanB, &g_one);
    // Both CleanA records show 85 although it was set before they were registered. CleanB must
    // show 0 here, even though the last order set for it above was -3.
    for (const Seen &s : Recorded()) EXPECT_EQ(s.order, s.routine == CleanA ? 85 : 0);
    // A later change reaches records already made, since the order belongs to the routine and not
    // to the pair.
    EXPECT_EQ(znOnExitSetOrder(CleanA, 7), 85);
    for (const Seen &s : Recorded()) EXPECT_EQ(s.order, s.routine == CleanA ? 7 : 0);
  });
}

TEST(ZnExit, PurgeListRegistersOneCleanUp) {
  ZN_EXPECT_IN_FRESH_PROCESS({{"ZN_MEMDBG", "1"}}, [] {
    // The new record is found by comparing with this snapshot, so the test need not assume that
    // the registry starts empty.
    const std::vector<Seen> before = Recorded();
    znMemAddPurgeRoutine(PurgeNothing);
    const std::vector<Seen> after = Recorded();
    ASSERT_EQ(after.size(), before.size() + 1);
    znMemAddPurgeRoutine(PurgeNothing);
    znMemAddPurgeRoutine(PurgeNothing);
    EXPECT_EQ(Recorded().size(), after.size());

    // Run it as an exit runner would: each routine once more, and the list's nodes go.
    auto added = std::find_if(after.begin(), after.end(), [&](const Seen &s) {
      return std::none_of(before.begin(), before.end(),
                          [&](const Seen &b) { return b.routine == s.routine && b.arg == s.arg; });
    });
    ASSERT_NE(added, after.end());
    g_purges = 0;
    added->routine(added->arg);
    // The same routine was added three times and runs three times: unlike exit records, purge
    // entries are not merged.
    EXPECT_EQ(g_purges, 3);
    g_lines.clear();
    znMemReport(Collect);
    for (const std::string &line : g_lines)
      EXPECT_EQ(line.find("Purge Routine"), std::string::npos) << line;
  });
}

}  // namespace
