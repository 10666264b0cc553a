// Block free lists: size classes and reuse, carving from chunks, the chunk size switch, and
// the switches that send every request to the memory manager.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "znSeam.h"
#include "zn_test_process.h"
#include "znlib/znMem.h"
#include "znlib/znMemFl.h"

namespace {

// The hook is installed in one test only, inside a fresh process per case, so the count starts at
// zero there and nothing resets it.
int g_heapCalls;
int CountHeapCall() { return ++g_heapCalls, 0; }

std::vector<std::string> g_lines;
// Storing a std::string copies the text, so the report may reuse its line buffer between calls.
void Collect(const char *line) { g_lines.push_back(line); }

TEST(ZnMemFl, SizeClassesDecideReuse) {
  struct Case {
    DWORD freedAs, requested;
    bool reused;
  };
  // Sizes round up to a multiple of 8, and 0 counts as 8. A block freed as 28 joins the 32-byte
  // class, so requests for 25 to 32 get it back while 24 and 33 go elsewhere.
  const Case cases[] = {
      {0, 1, true},    {1, 8, true},    {8, 0, true},     {28, 25, true},    {28, 32, true},
      {28, 24, false}, {28, 33, false}, {160, 153, true}, {152, 160, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.freedAs) + " then " + std::to_string(c.requested));
    void *p = znMemFlAlloc(c.freedAs, "record");
    znMemFlFree(p, c.freedAs);
    void *q = znMemFlAlloc(c.requested, "record");
    EXPECT_EQ(p == q, c.reused);
    // The size passed picks the list, so q goes back under the size it was requested with, not
    // under freedAs.
    znMemFlFree(q, c.requested);
  }
}

TEST(ZnMemFl, ListsAreLastInFirstOutAndBlocksHoldTheirSize) {
  std::vector<unsigned char *> blocks;
  for (int i = 0; i < 50; ++i) {
    auto *b = static_cast<unsigned char *>(znMemFlAlloc(40, "record"));
    for (int k = 0; k < 40; ++k) b[k] = static_cast<unsigned char>(i);
    blocks.push_back(b);
  }
  // Checked only after all 50 blocks are filled: an overlapping later block would have overwritten
  // an earlier one's bytes.
  for (int i = 0; i < 50; ++i)
    for (int k = 0; k < 40; ++k) ASSERT_EQ(blocks[i][k], i) << "blocks overlap";
  for (unsigned char *b : blocks) znMemFlFree(b, 40);
  // 33 rounds up to 40 and draws on the same list; the block freed last comes back first, hence
  // the countdown.
  for (int i = 49; i >= 0; --i) EXPECT_EQ(znMemFlAlloc(33, "record"), blocks[i]);
  for (unsigned char *b : blocks) znMemFlFree(b, 40);

  void *large = znMemFlAlloc(161, "large");  // past the lists: a heap block of its own
  // 161 rounds up to 168, so index 167 is the last usable byte.
  static_cast<unsigned char *>(large)[167] = 1;
  znMemFlFree(large, 161);
  znMemFlFree(nullptr, 8);
}

// Addresses of consecutive 8-byte blocks run on while they come from one chunk.
int BlocksInFirstChunk() {
  // The count is right only in a process that has not used the lists yet, since a freed block or a
  // begun chunk would break the run of addresses.
  auto *first = static_cast<unsigned char *>(znMemFlAlloc(8, "record"));
  int n = 1;
  while (znMemFlAlloc(8, "record") == first + 8 * n) ++n;
  return n;
}

TEST(ZnMemFl, ChunkSizeSwitch) {
  // Unset means 4000 blocks of 8, or 32000 bytes, and text that is no number gives the same. 204
  // holds 25 whole blocks. Values that are too small are raised to 160 bytes, the largest listed
  // size, giving 20.
  const std::pair<const char *, int> cases[] = {
      {nullptr, 4000}, {"200", 25}, {"204", 25}, {"abc", 4000}, {"10", 20}, {"-5", 20},
  };
  for (const auto &[value, blocks] : cases) {
    SCOPED_TRACE(value ? value : "unset");
    zntest::Switches env;
    if (value) env.push_back({"ZN_BLOCKSIZE", value});
    // A plain copy, because lambdas cannot portably capture a structured binding before C++20.
    const int expected = blocks;
    ZN_EXPECT_IN_FRESH_PROCESS(env, [expected] { EXPECT_EQ(BlocksInFirstChunk(), expected); });
  }
}

TEST(ZnMemFl, WhatIsLeftOfAChunkJoinsItsOwnClass) {
  ZN_EXPECT_IN_FRESH_PROCESS({}, [] {
    auto *first = static_cast<unsigned char *>(znMemFlAlloc(8, "record"));
    // Together with the first block this takes 3999 of the chunk's 4000 blocks.
    for (int i = 1; i < 3999; ++i) ASSERT_EQ(znMemFlAlloc(8, "record"), first + 8 * i);
    void *wide = znMemFlAlloc(16, "record");  // 8 bytes left: too few
    EXPECT_NE(wide, first + 8 * 3999);
    EXPECT_EQ(znMemFlAlloc(8, "record"), first + 8 * 3999);
  });
  ZN_EXPECT_IN_FRESH_PROCESS({{"ZN_BLOCKSIZE", "200"}}, [] {
    auto *chunk = static_cast<unsigned char *>(znMemFlAlloc(160, "record"));
    auto *next = static_cast<unsigned char *>(znMemFlAlloc(48, "record"));
    // A new chunk may lie on either side of the old one in memory.
    EXPECT_TRUE(next < chunk || next >= chunk + 200);
    // 200 - 160 leaves 40 bytes, too few for 48, so they went to the 40-byte list when the second
    // chunk was begun.
    EXPECT_EQ(znMemFlAlloc(40, "record"), chunk + 160);
    EXPECT_EQ(znMemFlAlloc(48, "record"), next + 48);
  });
}

TEST(ZnMemFl, SwitchesThatSendEveryRequestToTheManager) {
  struct Case {
    zntest::Switches env;
    bool lists;
  };
  const Case cases[] = {
      {{}, true},
      {{{"ZN_MEMFLDISABLE", "1"}}, false},
      {{{"ZN_PURIFY", "1"}}, false},
      {{{"ZN_MEMDBG", "1"}}, false},
  };
  for (const Case &c : cases) {
    const bool lists = c.lists;
    ZN_EXPECT_IN_FRESH_PROCESS(c.env, [lists] {
      // Lets the manager do its first-use work before counting begins.
      znMemFree(znMemAlloc(8, "warm-up"));
      znMemSetHeapHook(CountHeapCall);
      std::vector<void *> blocks;
      for (int i = 0; i < 200; ++i) blocks.push_back(znMemFlAlloc(24, "record"));
      for (void *b : blocks) znMemFlFree(b, 24);
      // With lists this round reuses the freed blocks, and all 200 * 24 = 4800 bytes fit one
      // chunk. Without them it adds 200 more requests, making at least 400.
      for (int i = 0; i < 200; ++i) blocks[i] = znMemFlAlloc(24, "record");
      znMemSetHeapHook(nullptr);
      if (lists)
        EXPECT_LE(g_heapCalls, 5) << "one chunk and the start-up records";
      else
        EXPECT_GE(g_heapCalls, 400) << "a heap request for every block";
      for (void *b : blocks) znMemFlFree(b, 24);
    });
  }
}

TEST(ZnMemFl, BypassedRequestsAreRoundedAndKeepTheirType) {
  ZN_EXPECT_IN_FRESH_PROCESS({{"ZN_MEMDBG", "1"}}, [] {
    void *a = znMemFlAlloc(161, "flLarge");
    void *b = znMemFlAlloc(0, "flSmall");
    g_lines.clear();
    znMemReport(Collect);
    // One line of totals and one for each type; the total is 168 + 8 = 176.
    ASSERT_EQ(g_lines.size(), 3u);
    EXPECT_EQ(g_lines[0], "Maximum memory usage=176, current memory usage=176");
    EXPECT_NE(g_lines[1].find("flLarge:    168"), std::string::npos) << g_lines[1];
    EXPECT_NE(g_lines[2].find("flSmall:      8"), std::string::npos) << g_lines[2];
    znMemFlFree(a, 161);
    znMemFlFree(b, 0);
  });
}

}  // namespace
