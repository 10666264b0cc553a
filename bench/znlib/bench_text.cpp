// znSnprintf against its natural peers, snprintf and {fmt}, side by side in each benchmark:
// both sides run in every iteration over the same inputs; the counters give each side's
// cost per operation and the ratio peer / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "znlib/znSprintf.h"

#include "side_by_side.h"

namespace {

using tolven::bench::SideBySide;

// ---- formatted printing --------------------------------------------------------------------
//
// Each benchmark prints one of the library's own formats with znSnprintf, snprintf and
// {fmt}'s format_to_n (in its own notation, positions as {n}).  A timed call makes a batch
// of kBatch prints, so the clock's own cost stays out of the figures.

constexpr int kBatch = 32;

template <class... A>
void FmtInto(char (&buf)[256], fmt::string_view format, const A &...args) {
  auto r = fmt::format_to_n(buf, sizeof buf - 1, fmt::runtime(format), args...);
  *r.out = '\0';
}

struct FormatCase {
  const char *name;
  const char *ours;
  const char *c;    // the same for snprintf (null: the same text)
  const char *fmt;  // the same in {fmt}'s notation
};

template <class... A>
void FormatSideBySide(benchmark::State &state, const FormatCase &c, const A &...args) {
  static const char *const peers[] = {"snprintf", "fmt"};
  char ours[256], theirs[256], other[256];
  state.SetLabel(c.name);
  SideBySide(
      state, kBatch, peers,
      [&] {
        for (int i = 0; i < kBatch; i++) {
          znSnprintf(ours, sizeof ours, c.ours, args...);
          benchmark::DoNotOptimize(ours);
        }
      },
      [&] {
        for (int i = 0; i < kBatch; i++) {
          std::snprintf(theirs, sizeof theirs, c.c != nullptr ? c.c : c.ours, args...);
          benchmark::DoNotOptimize(theirs);
        }
      },
      [&] {
        for (int i = 0; i < kBatch; i++) {
          FmtInto(other, c.fmt, args...);
          benchmark::DoNotOptimize(other);
        }
      });
  // The three must print the same text, or the comparison means nothing.
  if (std::strcmp(ours, theirs) != 0 || std::strcmp(ours, other) != 0)
    state.SkipWithError("the formatters disagree");
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

void BM_FormatTerse(benchmark::State &state) {
  FormatSideBySide(state, {"terse", "%s-%c-%d: ", nullptr, "{}-{}-{}: "}, "znlib", 'E', 1021);
}
BENCHMARK(BM_FormatTerse);

void BM_FormatRoutine(benchmark::State &state) {
  FormatSideBySide(state,
                   {"routine", "in call to routine %s()", nullptr, "in call to routine {}()"},
                   "znMsgText");
}
BENCHMARK(BM_FormatRoutine);

void BM_FormatReport(benchmark::State &state) {
  FormatSideBySide(state, {"report", "%20s:%7ld (%2d%%) ", nullptr, "{:>20}:{:>7} ({:>2}%) "},
                   "znStaticBuffer", 2404L, 37);
}
BENCHMARK(BM_FormatReport);

void BM_FormatPositional(benchmark::State &state) {
  FormatSideBySide(state,
                   {"positional", "Message #%1$d is not in message file %2$s.", nullptr,
                    "Message #{0} is not in message file {1}."},
                   1021, "C:\\adir\\app.zmb");
}
BENCHMARK(BM_FormatPositional);

void BM_FormatPositionalSwapped(benchmark::State &state) {
  FormatSideBySide(
      state, {"swapped", "%2$s: value %1$5.2f of %3$s", nullptr, "{1}: value {0:5.2f} of {2}"},
      3.14159, "R12", "net VCC");
}
BENCHMARK(BM_FormatPositionalSwapped);

void BM_FormatFields(benchmark::State &state) {
  FormatSideBySide(state,
                   {"fields", "%-12s|%+08d|%#10lx|%5Ld", "%-12s|%+08d|%#10lx|%5lld",
                    "{:<12}|{:+08}|{:#10x}|{:5}"},
                   "pin", 42, 0xbeefL, -7LL);
}
BENCHMARK(BM_FormatFields);

// A thousand distinct formats in turn, of the kinds above: no format is met twice in a row
// and together they are more than any cache of parsed formats would keep.
void BM_FormatDistinct(benchmark::State &state) {
  constexpr int kFormats = 1000;
  static const char *const words[] = {"net",  "pin",  "sheet", "part", "bus",
                                      "page", "port", "wire",  "gate", "cell"};
  std::vector<std::string> ours, theirs;
  for (int i = 0; i < kFormats; i++) {
    std::string tag = std::string(words[i % 10]) + std::to_string(i);
    switch (i % 4) {
      case 0:
        ours.push_back(tag + " %s-%c-%d: ");
        theirs.push_back(tag + " {}-{}-{}: ");
        break;
      case 1:
        ours.push_back("in " + tag + " %20s:%7d (%2d%%)");
        theirs.push_back("in " + tag + " {:>20}:{:>7} ({:>2}%)");
        break;
      case 2:
        ours.push_back("%s " + tag + " %c at %d");
        theirs.push_back("{} " + tag + " {} at {}");
        break;
      default:
        ours.push_back("%s: " + tag + " %c #%05d");
        theirs.push_back("{}: " + tag + " {} #{:05}");
        break;
    }
  }
  static const char *const peers[] = {"snprintf", "fmt"};
  char a[256], b[256], c[256];
  const char *text = "znStaticBuffer";
  const char ch = 'E';
  const int n = 1021, m = 37;
  bool same = true;
  auto args = [&](int i, auto print) {
    if (i % 4 == 1)
      print(text, n, m);
    else
      print(text, ch, n);
  };
  SideBySide(
      state, kFormats, peers,
      [&] {
        for (int i = 0; i < kFormats; i++)
          args(i, [&](auto... v) { znSnprintf(a, sizeof a, ours[i].c_str(), v...); });
        benchmark::DoNotOptimize(a);
      },
      [&] {
        for (int i = 0; i < kFormats; i++)
          args(i, [&](auto... v) { std::snprintf(b, sizeof b, ours[i].c_str(), v...); });
        benchmark::DoNotOptimize(b);
      },
      [&] {
        for (int i = 0; i < kFormats; i++) {
          args(i, [&](auto... v) {
            auto r = fmt::format_to_n(c, sizeof c - 1, fmt::runtime(theirs[i]), v...);
            *r.out = '\0';
          });
          if (i == kFormats - 1) same = std::strcmp(a, b) == 0 && std::strcmp(a, c) == 0;
        }
        benchmark::DoNotOptimize(c);
      });
  if (!same) state.SkipWithError("the formatters disagree");
}
BENCHMARK(BM_FormatDistinct);

#pragma GCC diagnostic pop

}  // namespace

BENCHMARK_MAIN();
