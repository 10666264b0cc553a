// znRegexpExec and znSnprintf against their natural peers, side by side in each benchmark:
// both sides run in every iteration over the same inputs; the counters give each side's
// cost per operation and the ratio peer / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>
#include <regex.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "znlib/znRegexp.h"
#include "znlib/znSprintf.h"

#include "side_by_side.h"

namespace {

using tolven::bench::SideBySide;

// ---- regular expressions -----------------------------------------------------------------

struct RegexCase {
  const char *name;
  const char *pattern;
  std::vector<std::string> subjects;
};

const std::vector<std::string> kMessageLines = {
    "U1 pin 3 net VCC",
    "net GND",
    "Error: unconnected pin on sheet 2 net CLK_IN",
    "warning at com R12",
    "Design rule check finished with 0 errors",
    "com U7",
    "Sheet 4: component C33 has no value",
    "the quick brown fox jumps over the lazy dog net",
};

const RegexCase kRegexCases[] = {
    {"net", "^((.+) )?(net .+)$", kMessageLines},
    {"component", "^((.+) )?(com .+)$", kMessageLines},
    {"format", "^%(([1-9][0-9]?)\\$)?([-+ #0]*)?([0-9]*|\\*|\\*[1-9][0-9]?\\$)?"
               "(\\.([0-9]*|\\*|\\*[1-9][0-9]?\\$))?([hlL]?[diouxX]|[hl]n|l?[eEfgG]|[csp])",
     {"%s", "%-08.3ld", "%1$*2$d", "%Lx", "%q", "%.*s"}},
    {"version", "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$", {"5.0.0", "12.34.567", "not a version"}},
    {"literal", ".*required.*text", {std::string(200, 'x') + "required and text",
                                     std::string(300, 'y')}},
    {"alternation", "(a|aa)*b", {std::string(16, 'a'), std::string(16, 'a') + "b"}},
    {"nested", "(x+x+)+y", {std::string(14, 'x')}},
};

void BM_Regexp(benchmark::State &state) {
  const RegexCase &c = kRegexCases[state.range(0)];
  state.SetLabel(c.name);
  znRegexpT *ours = znRegexpCompile(c.pattern);
  regex_t posix;
  regcomp(&posix, c.pattern, REG_EXTENDED);
  std::regex stdre(c.pattern, std::regex::extended);
  static const char *const peers[] = {"regexec", "std_regex"};
  int hits[3] = {};
  SideBySide(
      state, static_cast<double>(c.subjects.size()), peers,
      [&] {
        const char *m[ZN_REGEXP_NPOS];
        for (const auto &s : c.subjects) hits[0] += znRegexpExec(ours, m, s.c_str());
      },
      [&] {
        regmatch_t m[ZN_REGEXP_NSUB];
        for (const auto &s : c.subjects) hits[1] += regexec(&posix, s.c_str(), ZN_REGEXP_NSUB, m, 0) == 0;
      },
      [&] {
        std::cmatch m;
        for (const auto &s : c.subjects) hits[2] += std::regex_search(s.c_str(), m, stdre);
      });
  // All three must agree on which subjects match, or the comparison means nothing.
  if (hits[0] != hits[1] || hits[0] != hits[2]) state.SkipWithError("the engines disagree");
  regfree(&posix);
  znRegexpFree(ours);
}
BENCHMARK(BM_Regexp)->DenseRange(0, 6);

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
