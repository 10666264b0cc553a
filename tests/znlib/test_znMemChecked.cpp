// The memory manager in checking mode (this program runs with ZN_MEMDBG set and the type
// "watched" under watch): block layout and fill patterns, guard violations, unknown
// releases, watch lines and the usage report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "zn_test_process.h"
#include "znlib/znMem.h"
#include "znlib/znStr.h"

// The fresh-process tests below pass no switches of their own and still expect checking mode and
// the watch, so they rely on these two settings.
extern "C" void tolven_test_prepare(int *, char **) {
  setenv("ZN_MEMDBG", "1", 1);
  setenv("ZN_MEMWATCH", "watched", 1);
}

namespace {

// One pattern serves three places: the guard before the data, the guard behind it, and the first
// contents of a block that was not asked for zeroed.
const unsigned char kGuard[8] = {0xF0, 0xA5, 0x5A, 0x0F, 0x83, 0x52, 0x3B, 0x6C};

std::vector<std::string> g_lines;
void Collect(const char *line) { g_lines.push_back(line); }

// Collect only appends, so the old lines are dropped first and each call returns a single report.
std::vector<std::string> Report() {
  g_lines.clear();
  znMemReport(Collect);
  return g_lines;
}

// Upper case, no prefix and no leading zeros: the form in which the manager's error message names
// a pointer.
std::string Hex(const void *p) {
  char text[32];
  std::snprintf(text, sizeof text, "%lX",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

TEST(ZnMemChecked, BlockLayoutAndFillPatterns) {
  // The odd sizes put the tail guard at unaligned addresses, and with 0 it starts at the caller's
  // own address.
  for (DWORD n : {0u, 1u, 7u, 8u, 13u, 16u, 100u}) {
    SCOPED_TRACE(n);
    const unsigned char *p = static_cast<unsigned char *>(znMemAlloc(n, "layout"));
    const unsigned char *raw = p - 8;
    EXPECT_EQ(std::memcmp(raw, kGuard, 8), 0);
    // For n = 13 the data holds the pattern once and then its first five bytes; the tail guard
    // starts over from the first pattern byte at p + 13.
    for (DWORD i = 0; i < n; ++i) ASSERT_EQ(p[i], kGuard[i % 8]) << "data byte " << i;
    EXPECT_EQ(std::memcmp(p + n, kGuard, 8), 0) << "tail guard right behind the data";

    const unsigned char *z = static_cast<unsigned char *>(znMemCalloc(1, n, "layout"));
    EXPECT_EQ(std::memcmp(z - 8, kGuard, 8), 0);
    for (DWORD i = 0; i < n; ++i) ASSERT_EQ(z[i], 0) << "calloc byte " << i;
    EXPECT_EQ(std::memcmp(z + n, kGuard, 8), 0);
    znMemFree(const_cast<unsigned char *>(p));
    znMemFree(const_cast<unsigned char *>(z));
  }
}

TEST(ZnMemChecked, ResizeKeepsDataAndMovesTheTailGuard) {
  char *p = static_cast<char *>(znMemAlloc(5, "resize"));
  std::memcpy(p, "abcd", 5);
  // The step down to 3 drops the rest of the text, so three characters are all that the later
  // sizes can be compared on. Shrinking and growing both have to write the tail guard at the new
  // end.
  for (DWORD n : {3u, 21u, 4000u, 6u}) {
    p = static_cast<char *>(znMemRealloc(p, n, "resize"));
    EXPECT_EQ(std::memcmp(p, "abc", 3), 0) << n;
    EXPECT_EQ(std::memcmp(p + n, kGuard, 8), 0) << n;
    EXPECT_EQ(std::memcmp(p - 8, kGuard, 8), 0) << n;
  }
  znMemFree(p);
}

TEST(ZnMemCheckedDeath, DamagedGuardIsReportedAtRelease) {
  struct Case {
    DWORD size;
    int offset;  // byte written, relative to the caller's address
    const char *first;
    const char *last;
  };
  // The report prints each guard as two little-endian 32-bit words, without leading zeros. An 'X'
  // (0x58) on the first tail byte replaces the lowest byte, so f5aa5f0 becomes f5aa558. With size
  // 13, offset 20 is the last tail byte and offset -1 the last head byte; both are the highest
  // byte of the second word, so 6c3b5283 becomes 583b5283.
  const Case cases[] = {
      {1, 1, "f5aa5f0 6c3b5283", "f5aa558 6c3b5283"},
      {5, 5, "f5aa5f0 6c3b5283", "f5aa558 6c3b5283"},
      {8, 8, "f5aa5f0 6c3b5283", "f5aa558 6c3b5283"},
      {13, 20, "f5aa5f0 6c3b5283", "f5aa5f0 583b5283"},
      {13, -1, "f5aa5f0 583b5283", "f5aa5f0 6c3b5283"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    // The block is filled to its full size so that the dump is known text; the damaging byte falls
    // outside it and must not show there.
    const std::string data = std::string("abcdefghijklm").substr(0, c.size);
    const std::string expected =
        "\nError:  memory violation for type overrun, size=" + std::to_string(c.size) +
        ":\n    First 2 longs: " + c.first +
        " should be f5aa5f0 6c3b5283\n     Last 2 longs: " + c.last +
        " should be f5aa5f0 6c3b5283\n    Ascii dump of first 75 "
        "bytes:\n    " +
        data;
    EXPECT_EXIT(
        {
          char *p = static_cast<char *>(znMemAlloc(c.size, "overrun"));
          std::memcpy(p, data.data(), c.size);
          p[c.offset] = 'X';
          znMemFree(p);
        },
        testing::ExitedWithCode(3), "^" + expected);
  }
}

// The data repeats newline, z, tab, z, so 18 rounds make 72 bytes and three more reach 75. Byte 75
// would be another z, and the end of the pattern refuses it: a longer dump fails. The zero written
// at p[100] damages the first byte of the tail guard.
TEST(ZnMemCheckedDeath, DumpShowsAtMost75BytesAndDotsForTheUnprintable) {
  EXPECT_EXIT(
      {
        char *p = static_cast<char *>(znMemAlloc(100, "long"));
        // A newline shows as a dot; a tab is a blank and shows as itself.
        for (int i = 0; i < 100; ++i) p[i] = static_cast<char>(i % 2 ? 'z' : i % 4 ? '\t' : '\n');
        p[100] = 0;
        znMemRealloc(p, 200, "long");  // a resize checks the guards too
      },
      testing::ExitedWithCode(3), "bytes:\n    (\\.z\tz){18}\\.z\t([^z]|$)");
}

// The child writes the pointer as "<HEX>" before releasing it; the report must name the
// same pointer.
bool NamesThePointer(const std::string &err) {
  // Without both brackets the child never got as far as writing its pointer, and the match fails.
  const size_t open = err.find('<'), close = err.find('>');
  if (open == std::string::npos || close == std::string::npos) return false;
  // The newline after the number keeps a longer address that merely begins with the same digits
  // from matching.
  return err.find("Attempt to free unallocated space - " + err.substr(open + 1, close - open - 1) +
                  "\n") != std::string::npos;
}

TEST(ZnMemCheckedDeath, ReleaseOfUnknownPointerNamesItInUpperCaseHex) {
  // The first release forgets the block, so the same address is unknown the second time.
  EXPECT_EXIT(
      {
        void *p = znMemAlloc(24, "twice");
        std::fprintf(stderr, "<%s>", Hex(p).c_str());
        znMemFree(p);
        znMemFree(p);
      },
      testing::ExitedWithCode(3), testing::Truly(NamesThePointer));
  // The block is alive, but only the address that was handed out identifies it; a resize refuses
  // one inside it just as a release does.
  EXPECT_EXIT(
      {
        char *p = static_cast<char *>(znMemAlloc(64, "interior"));
        std::fprintf(stderr, "<%s>", Hex(p + 8).c_str());
        znMemRealloc(p + 8, 10, "interior");
      },
      testing::ExitedWithCode(3), testing::Truly(NamesThePointer));
  // A number made up as an address. The test expects the message and not a fault, so the manager
  // has to decide before it reads any memory there.
  EXPECT_EXIT(znMemFree(reinterpret_cast<void *>(uintptr_t{0xABCDEF12345})),
              testing::ExitedWithCode(3), "Attempt to free unallocated space - ABCDEF12345\n");
  // Null is an unknown pointer in this mode, whereas plain mode ignores it.
  EXPECT_EXIT(znMemFree(nullptr), testing::ExitedWithCode(3),
              "Attempt to free unallocated space - 0\n");
}

// Sequence numbers of the watch lines in text, in order.
std::vector<long> WatchNumbers(const std::string &text) {
  // Takes every bracketed number, so a realloc line would add two, the old one and the new one.
  std::vector<long> numbers;
  std::regex number("\\[([0-9]+)\\]");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number);
       it != std::sregex_iterator(); ++it)
    numbers.push_back(std::stol((*it)[1]));
  return numbers;
}

TEST(ZnMemChecked, WatchLinesAndSequenceNumbers) {
  testing::internal::CaptureStderr();
  void *a = znMemAlloc(10, "watched");
  void *other = znMemAlloc(10, "unwatched");
  void *b = znMemCalloc(3, 4, "watched");
  znMemFree(a);
  znMemFree(other);
  const std::string out = testing::internal::GetCapturedStderr();
  const std::vector<long> n = WatchNumbers(out);
  // The lines below index three numbers, so the test must stop here if there are fewer. They
  // compare with n[0] instead of fixed values, because earlier requests in this process may have
  // taken numbers.
  ASSERT_EQ(n.size(), 3u) << out;
  EXPECT_EQ(n[1], n[0] + 1);  // only watched requests take numbers
  EXPECT_EQ(n[2], n[0]);      // a release shows the number the block got
  EXPECT_EQ(out, "znMemWATCH: malloc, 10 [" + std::to_string(n[0]) +
                     "] bytes\n"
                     "znMemWATCH: calloc, 12 [" +
                     std::to_string(n[1]) +
                     "] bytes\n"
                     "znMemWATCH: free, 10 [" +
                     std::to_string(n[0]) + "] bytes\n");

  testing::internal::CaptureStderr();
  b = znMemRealloc(b, 20, "watched");    // watched to watched: new number
  b = znMemRealloc(b, 30, "unwatched");  // leaving the watched type: one line, number 0
  b = znMemRealloc(b, 40, "unwatched");  // neither: no line
  b = znMemRealloc(b, 50, "watched");    // entering: new number, old number 0
  znMemFree(b);
  const std::string moves = testing::internal::GetCapturedStderr();
  // b still carries n[1] from the calloc above. The first resize takes k + 1, the two unwatched
  // ones take nothing, and the return to the watched type takes k + 2, so the 0 shown for
  // unwatched blocks uses up no number.
  const long k = n[1];
  EXPECT_EQ(moves, "znMemWATCH: realloc, 12 [" + std::to_string(k) + "] to 20 [" +
                       std::to_string(k + 1) +
                       "] bytes\n"
                       "znMemWATCH: realloc, 20 [" +
                       std::to_string(k + 1) +
                       "] to 30 [0] bytes\n"
                       "znMemWATCH: realloc, 40 [0] to 50 [" +
                       std::to_string(k + 2) +
                       "] bytes\n"
                       "znMemWATCH: free, 50 [" +
                       std::to_string(k + 2) + "] bytes\n");
}

TEST(ZnMemChecked, ReportFormatAndBarRule) {
  // The maximum and the current usage cover the whole process, so the exact totals below need one
  // in which no other test has allocated.
  ZN_EXPECT_IN_FRESH_PROCESS({}, [] {
    EXPECT_TRUE(Report().empty()) << "nothing before the first allocation";
    testing::internal::CaptureStdout();
    // Passing znAlwaysTrue as the print routine makes the report go to stdout, as the second use
    // below shows. The cast goes through void (*)(void), the generic function type, because the
    // two signatures differ.
    znMemReport(reinterpret_cast<znMemPrintLineT>(reinterpret_cast<void (*)(void)>(znAlwaysTrue)));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // Chains in index order: gamma (1), alpha (97), beta (98).
    void *alpha = znMemAlloc(40, "alpha");
    void *gamma = znMemAlloc(20, "gamma");
    void *beta = znMemAlloc(30, "beta");
    // While the total is at most 100 bytes the bar has one star per byte, and the percentage is
    // the share of current usage: 20 of 90 is 22%, drawn with 20 stars.
    EXPECT_EQ(Report(),
              (std::vector<std::string>{
                  "Maximum memory usage=90, current memory usage=90",
                  "               gamma:     20 (22%) ********************",
                  "               alpha:     40 (44%) ****************************************",
                  "                beta:     30 (33%) ******************************",
              }));
    znMemFree(alpha);
    // The maximum stays at 90 after the release, the shares are taken from the remaining 50 bytes,
    // and a type with nothing allocated loses its line.
    EXPECT_EQ(Report(), (std::vector<std::string>{
                            "Maximum memory usage=90, current memory usage=50",
                            "               gamma:     20 (40%) ********************",
                            "                beta:     30 (60%) ******************************",
                        }));
    alpha = znMemAlloc(151, "alpha");  // above 100 bytes the bar shows the percentage
    // Percentages are cut, not rounded: 20 of 201 is 9.95% and shows as 9, and 30 of 201 is 14.9%
    // and shows as 14. The bars now have 9, 75 and 14 stars.
    EXPECT_EQ(Report(),
              (std::vector<std::string>{
                  "Maximum memory usage=201, current memory usage=201",
                  "               gamma:     20 ( 9%) *********",
                  "               alpha:    151 (75%) "
                  "***************************************************************************",
                  "                beta:     30 (14%) **************",
              }));
    testing::internal::CaptureStdout();
    znMemReport(reinterpret_cast<znMemPrintLineT>(reinterpret_cast<void (*)(void)>(znAlwaysTrue)));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.substr(0, printed.find('\n') + 1),
              "Maximum memory usage=201, current memory usage=201\n");
    znMemFree(alpha);
    znMemFree(beta);
    znMemFree(gamma);
  });
}

// Long strings are blocks of the memory manager: counted under their type while they live,
// guarded like every block, and released through it.
TEST(ZnMemChecked, LongStringsAreCountedBlocks) {
  ZN_EXPECT_IN_FRESH_PROCESS({}, [] {
    char *s = znStrAlloc(100);
    // One header byte sits between the guard and the text, so the block starts 9 bytes before s
    // and its counted size is 1 + 100 = 101.
    const unsigned char *raw = reinterpret_cast<unsigned char *>(s) - 1 - 8;
    EXPECT_EQ(std::memcmp(raw, kGuard, 8), 0);
    EXPECT_EQ(std::memcmp(s + 100, kGuard, 8), 0) << "tail guard behind the header and 100 bytes";
    // Names are padded on the left to 20 columns, so the prefix includes the blanks. An empty
    // result means that the type has no line.
    auto largeLine = [](const std::vector<std::string> &lines) {
      for (const std::string &l : lines)
        if (l.rfind("       znStringLarge:", 0) == 0) return l;
      return std::string();
    };
    // Reads the number behind the last '=' of the first line, which is the current usage; the
    // maximum stands before it.
    auto current = [](const std::vector<std::string> &lines) {
      return std::atol(lines.front().substr(lines.front().rfind('=') + 1).c_str());
    };
    const std::vector<std::string> alive = Report();
    // The first 30 characters end just before the percentage, which would depend on whatever else
    // is allocated.
    EXPECT_EQ(largeLine(alive).substr(0, 30), "       znStringLarge:    101 (") << largeLine(alive);
    znStrFree(s);
    const std::vector<std::string> after = Report();
    EXPECT_EQ(largeLine(after), "");
    // Comparing the two totals cancels out other blocks, provided those do not change between the
    // reports.
    EXPECT_EQ(current(alive) - current(after), 101);
  });
}

TEST(ZnMemChecked, ReportListsUnfreedWatchedBlocks) {
  // In a new process the watch numbers start at 1, so the three blocks get 1, 2 and 3, and
  // releasing the second leaves [1] and [3] with 16 bytes.
  ZN_EXPECT_IN_FRESH_PROCESS({}, [] {
    testing::internal::CaptureStderr();
    void *one = znMemAlloc(8, "watched");
    void *two = znMemAlloc(8, "watched");
    void *three = znMemAlloc(8, "watched");
    znMemFree(two);
    testing::internal::GetCapturedStderr();
    // The watch lines went through the library's formatter, whose own blocks are listed too;
    // the watched type's line and the unfreed list come last.
    const std::vector<std::string> lines = Report();
    // The usage line, the type's line, the heading and two numbers make five; the indexing from
    // the end below needs them.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string &l) {
                              return l.rfind("             watched:     16 (", 0) == 0;
                            }),
              1)
        << testing::PrintToString(lines);
    const size_t n = lines.size();
    EXPECT_EQ(lines[n - 3], "znMemWATCH: unfreed");
    // Compared as a set, so the test does not depend on the order in which the unfreed blocks are
    // listed.
    EXPECT_EQ((std::set<std::string>{lines[n - 2], lines[n - 1]}),
              (std::set<std::string>{"[1]", "[3]"}));
    znMemFree(one);
    znMemFree(three);
    // With no watched block left, both the type's line and the heading of the unfreed list must be
    // gone.
    for (const std::string &line : Report()) {  // the formatter may hold blocks of its own now
      EXPECT_EQ(line.find("watched:"), std::string::npos) << line;
      EXPECT_EQ(line.find("znMemWATCH"), std::string::npos) << line;
    }
  });
}

}  // namespace
