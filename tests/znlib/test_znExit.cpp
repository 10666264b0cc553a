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

void cleanA(void *) {}
void cleanB(void *) {}
int g_purges;
void purgeNothing() { ++g_purges; }
std::vector<std::string> g_lines;
void collect(const char *line) { g_lines.push_back(line); }

struct Seen {
  znExitFuncT routine;
  void *arg;
  LONG order;
};

std::vector<Seen> recorded() {
  std::vector<Seen> seen;
  znExitForEach([](znExitFuncT r, void *a, LONG o, void *data) {
    static_cast<std::vector<Seen> *>(data)->push_back({r, a, o});
  }, &seen);
  return seen;
}

int g_one, g_two;

TEST(ZnExit, InactiveWithoutTheSwitches) {
  ZN_EXPECT_IN_FRESH_PROCESS({}, [] {
    znExitRegister(cleanA, &g_one);
    znExitRegister(cleanA, &g_two);
    znExitUnregister(cleanA, &g_one);
    znExitUnregister(cleanB, nullptr);
    EXPECT_EQ(znExitActive(), 0);
    EXPECT_TRUE(recorded().empty());
  });
}

TEST(ZnExit, RecordsEachPairOnce) {
  for (const char *sw : {"ZN_MEMDBG", "ZN_PURIFY"}) {
    SCOPED_TRACE(sw);
    ZN_EXPECT_IN_FRESH_PROCESS({{sw, "1"}}, [] {
      EXPECT_EQ(znExitActive(), 1);
      znExitRegister(cleanA, &g_one);
      znExitRegister(cleanA, &g_one);
      EXPECT_EQ(recorded().size(), 1u) << "the same pair twice is one record";
      znExitRegister(cleanA, &g_two);
      znExitRegister(cleanB, &g_one);
      EXPECT_EQ(recorded().size(), 3u);
      znExitUnregister(cleanA, &g_one);
      znExitUnregister(cleanA, &g_one);  // no longer there: no error
      const std::vector<Seen> left = recorded();
      ASSERT_EQ(left.size(), 2u);
      std::map<std::pair<znExitFuncT, void *>, int> pairs;
      for (const Seen &s : left) ++pairs[{s.routine, s.arg}];
      const std::pair<znExitFuncT, void *> a2(cleanA, &g_two), b1(cleanB, &g_one);
      EXPECT_EQ(pairs[a2], 1);
      EXPECT_EQ(pairs[b1], 1);
    });
  }
}

TEST(ZnExit, ManyRegistrationsSurviveGrowth) {
  ZN_EXPECT_IN_FRESH_PROCESS({{"ZN_MEMDBG", "1"}}, [] {
    static char args[2000];
    for (char &a : args) znExitRegister(cleanA, &a);
    for (char &a : args) znExitRegister(cleanA, &a);
    EXPECT_EQ(recorded().size(), 2000u);
    for (int i = 0; i < 2000; i += 2) znExitUnregister(cleanA, &args[i]);
    EXPECT_EQ(recorded().size(), 1000u);
  });
}

TEST(ZnExit, OrdersPerRoutine) {
  // Orders are kept whether or not the registry is active, and before anyone asks.
  EXPECT_EQ(znOnExitSetOrder(cleanB, 85), 0);
  EXPECT_EQ(znOnExitSetOrder(cleanB, 12), 85);
  EXPECT_EQ(znOnExitSetOrder(cleanB, -3), 12);
  ZN_EXPECT_IN_FRESH_PROCESS({{"ZN_MEMDBG", "1"}}, [] {
    EXPECT_EQ(znOnExitSetOrder(cleanA, 85), 0);
    znExitRegister(cleanA, &g_one);
    znExitRegister(cleanA, &g_two);
    znExitRegister(cleanB, &g_one);
    for (const Seen &s : recorded()) EXPECT_EQ(s.order, s.routine == cleanA ? 85 : 0);
    EXPECT_EQ(znOnExitSetOrder(cleanA, 7), 85);
    for (const Seen &s : recorded()) EXPECT_EQ(s.order, s.routine == cleanA ? 7 : 0);
  });
}

TEST(ZnExit, PurgeListRegistersOneCleanUp) {
  ZN_EXPECT_IN_FRESH_PROCESS({{"ZN_MEMDBG", "1"}}, [] {
    const std::vector<Seen> before = recorded();
    znMemAddPurgeRoutine(purgeNothing);
    const std::vector<Seen> after = recorded();
    ASSERT_EQ(after.size(), before.size() + 1);
    znMemAddPurgeRoutine(purgeNothing);
    znMemAddPurgeRoutine(purgeNothing);
    EXPECT_EQ(recorded().size(), after.size());

    // Run it as an exit runner would: each routine once more, and the list's nodes go.
    auto added = std::find_if(after.begin(), after.end(), [&](const Seen &s) {
      return std::none_of(before.begin(), before.end(),
                          [&](const Seen &b) { return b.routine == s.routine && b.arg == s.arg; });
    });
    ASSERT_NE(added, after.end());
    g_purges = 0;
    added->routine(added->arg);
    EXPECT_EQ(g_purges, 3);
    g_lines.clear();
    znMemReport(collect);
    for (const std::string &line : g_lines)
      EXPECT_EQ(line.find("Purge Routine"), std::string::npos) << line;
  });
}

}  // namespace
