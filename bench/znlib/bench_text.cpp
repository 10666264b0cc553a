// znSnprintf against its natural peer, side by side in each benchmark:
// both sides run in every iteration over the same inputs; the counters give each side's
// cost per operation and the ratio peer / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "znlib/znSprintf.h"

#include "side_by_side.h"

namespace {

using tolven::bench::SideBySide;

// ---- formatted printing --------------------------------------------------------------------

void BM_FormatTerse(benchmark::State &state) {
  static const char *const peers[] = {"snprintf"};
  char buf[256];
  SideBySide(
      state, 1, peers, [&] { znSnprintf(buf, sizeof buf, "%s-%c-%d: ", "znlib", 'E', 1021); },
      [&] { std::snprintf(buf, sizeof buf, "%s-%c-%d: ", "znlib", 'E', 1021); });
  benchmark::DoNotOptimize(buf);
}
BENCHMARK(BM_FormatTerse);

void BM_FormatRoutine(benchmark::State &state) {
  static const char *const peers[] = {"snprintf"};
  char buf[512];
  SideBySide(
      state, 1, peers, [&] { znSnprintf(buf, sizeof buf, "in call to routine %s()", "znMsgText"); },
      [&] { std::snprintf(buf, sizeof buf, "in call to routine %s()", "znMsgText"); });
  benchmark::DoNotOptimize(buf);
}
BENCHMARK(BM_FormatRoutine);

void BM_FormatReport(benchmark::State &state) {
  static const char *const peers[] = {"snprintf"};
  char buf[256];
  SideBySide(
      state, 1, peers,
      [&] { znSnprintf(buf, sizeof buf, "%20s:%7ld (%2d%%) ", "znStaticBuffer", 2404L, 37); },
      [&] { std::snprintf(buf, sizeof buf, "%20s:%7ld (%2d%%) ", "znStaticBuffer", 2404L, 37); });
  benchmark::DoNotOptimize(buf);
}
BENCHMARK(BM_FormatReport);

void BM_FormatPositional(benchmark::State &state) {
  static const char *const peers[] = {"snprintf"};
  char buf[256];
  const char *format = "Message #%1$d is not in message file %2$s.";
  SideBySide(
      state, 1, peers, [&] { znSnprintf(buf, sizeof buf, format, 1021, "C:\\adir\\app.zmb"); },
      [&] { std::snprintf(buf, sizeof buf, format, 1021, "C:\\adir\\app.zmb"); });
  benchmark::DoNotOptimize(buf);
}
BENCHMARK(BM_FormatPositional);

void BM_FormatPositionalSwapped(benchmark::State &state) {
  static const char *const peers[] = {"snprintf"};
  char buf[256];
  const char *format = "%2$s: value %1$5.2f of %3$s";
  SideBySide(
      state, 1, peers, [&] { znSnprintf(buf, sizeof buf, format, 3.14159, "R12", "net VCC"); },
      [&] { std::snprintf(buf, sizeof buf, format, 3.14159, "R12", "net VCC"); });
  benchmark::DoNotOptimize(buf);
}
BENCHMARK(BM_FormatPositionalSwapped);

}  // namespace

BENCHMARK_MAIN();
