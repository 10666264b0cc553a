// znRegexpExec against POSIX regexec, PCRE2 (interpreted and JIT-compiled) and RE2, side by
// side in each benchmark over subjects from 100 bytes to 1 MB: every engine runs in every
// iteration on the same subject and reports the groups too; the counters give each side's cost
// per match and the ratio peer / ours (above 1: ours is faster).  A peer whose library was not
// found at configuration is left out.
#include <benchmark/benchmark.h>
#include <regex.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#if TOLVEN_BENCH_PCRE2
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#endif
#if TOLVEN_BENCH_RE2
#include <re2/re2.h>
#endif

#include "znlib/znRegexp.h"

namespace {

// Repeats unit up to about size bytes, then appends tail.
std::string Fill(const std::string &unit, size_t size, const std::string &tail) {
  std::string out;
  while (out.size() + unit.size() + tail.size() <= size) out += unit;
  return out + tail;
}

struct RegexCase {
  const char *name;
  const char *pattern;
  std::string (*subject)(size_t size);
  size_t posixMax = 0;  // regexec is left out above this size (it is superlinear here); 0: never
};

const RegexCase kCases[] = {
    // The message tracker's patterns on a long message line that names a net or a component.
    {"net", "^((.+) )?(net .+)$",
     [](size_t n) { return Fill("Error: unconnected pin 3 ", n, "net CLK_IN"); }},
    {"component", "^((.+) )?(com .+)$",
     [](size_t n) { return Fill("warning at sheet 2 ", n, "com R12"); }},
    {"format",
     "^%(([1-9][0-9]?)\\$)?([-+ #0]*)?([0-9]*|\\*|\\*[1-9][0-9]?\\$)?"
     "(\\.([0-9]*|\\*|\\*[1-9][0-9]?\\$))?([hlL]?[diouxX]|[hl]n|l?[eEfgG]|[csp])",
     [](size_t n) { return "%-08.3ld" + Fill(" of text", n - 8, ""); }},
    {"version", "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$",
     [](size_t n) { return "5.0." + std::string(n - 4, '7'); }},
    {"literal", ".*required.*text",
     [](size_t n) { return Fill("x", n - 17, "required and text"); }},
    {"alternation", "(a|aa)*b", [](size_t n) { return std::string(n - 1, 'a') + "b"; }},
    {"nested", "(x+x+)+y", [](size_t n) { return std::string(n, 'x'); }, 10000},
    {"nested_y", "(x+x+)+y", [](size_t n) { return "y" + std::string(n - 1, 'x'); }, 10000},
    // No literal that every match needs, so every attempt runs the program.
    {"nested_alt", "(x+x+)+y|(x+x+)+z", [](size_t n) { return std::string(n, 'x'); }, 1000},
    {"words", "(foo|bar|baz|qux)x", [](size_t n) { return Fill("foo bar baz qux ", n, "quxx"); }},
    {"loop", "(a|b)*c", [](size_t n) { return Fill("ab", n - 1, "c"); }},
};

// A peer's outcome: 1 match, 0 none, -1 it gave up (a PCRE2 limit).
struct Peer {
  std::string name;
  std::function<int(const std::string &)> match;
};

void BM_Regexp(benchmark::State &state) {
  const RegexCase &c = kCases[state.range(0)];
  const std::string subject = c.subject(static_cast<size_t>(state.range(1)));
  state.SetLabel(c.name);

  znRegexpT *ours = znRegexpCompile(c.pattern);
  std::vector<Peer> peers;

  regex_t posix;
  if (regcomp(&posix, c.pattern, REG_EXTENDED) != 0) state.SkipWithError("regcomp refused");
  if (c.posixMax == 0 || subject.size() <= c.posixMax) {
    peers.push_back({"regexec", [&](const std::string &s) {
                       regmatch_t m[ZN_REGEXP_NSUB];
                       return regexec(&posix, s.c_str(), ZN_REGEXP_NSUB, m, 0) == 0 ? 1 : 0;
                     }});
  }

#if TOLVEN_BENCH_PCRE2
  int error;
  PCRE2_SIZE offset;
  auto *pattern = reinterpret_cast<PCRE2_SPTR>(c.pattern);
  pcre2_code *interp = pcre2_compile(pattern, PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr);
  pcre2_code *jit = pcre2_compile(pattern, PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr);
  pcre2_jit_compile(jit, PCRE2_JIT_COMPLETE);
  pcre2_match_data *data = pcre2_match_data_create(ZN_REGEXP_NSUB, nullptr);
  // Room enough for the long subjects: a deep JIT stack and a heap limit of what the machine
  // has; the match limit stays at its default, so exponential backtracking gives up in time.
  pcre2_match_context *context = pcre2_match_context_create(nullptr);
  pcre2_jit_stack *jitStack = pcre2_jit_stack_create(32 * 1024, 512 * 1024 * 1024, nullptr);
  pcre2_jit_stack_assign(context, nullptr, jitStack);
  pcre2_set_heap_limit(context, 4u * 1024 * 1024);  // KiB
  auto pcre = [&](pcre2_code *code, uint32_t options) {
    return [&, code, options](const std::string &s) {
      int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), 0, options, data,
                           context);
      return rc >= 0 ? 1 : rc == PCRE2_ERROR_NOMATCH ? 0 : -1;
    };
  };
  peers.push_back({"pcre2", pcre(interp, PCRE2_NO_JIT)});
  peers.push_back({"pcre2_jit", pcre(jit, 0)});
#endif

#if TOLVEN_BENCH_RE2
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  options.set_log_errors(false);
  RE2 re2(c.pattern, options);
  const int groups = re2.NumberOfCapturingGroups() + 1;
  peers.push_back({"re2", [&](const std::string &s) {
                     re2::StringPiece m[ZN_REGEXP_NSUB];
                     return re2.Match(s, 0, s.size(), RE2::UNANCHORED, m, groups) ? 1 : 0;
                   }});
#endif

  using Clock = std::chrono::steady_clock;
  double tOurs = 0;
  std::vector<double> tPeers(peers.size());
  int hits = 0;
  std::vector<int> peerHits(peers.size()), gaveUp(peers.size());
  for (auto _ : state) {
    auto t0 = Clock::now();
    const char *m[ZN_REGEXP_NPOS];
    hits += znRegexpExec(ours, m, subject.c_str());
    tOurs += std::chrono::duration<double>(Clock::now() - t0).count();
    for (size_t i = 0; i < peers.size(); i++) {
      t0 = Clock::now();
      int outcome = peers[i].match(subject);
      tPeers[i] += std::chrono::duration<double>(Clock::now() - t0).count();
      if (outcome < 0)
        gaveUp[i]++;
      else
        peerHits[i] += outcome;
    }
  }
  const auto calls = static_cast<double>(state.iterations());
  state.counters["bytes"] = static_cast<double>(subject.size());
  state.counters["ours_ns"] = tOurs / calls * 1e9;
  for (size_t i = 0; i < peers.size(); i++) {
    state.counters[peers[i].name + "_ns"] = tPeers[i] / calls * 1e9;
    state.counters[peers[i].name + "/ours"] = tPeers[i] / tOurs;
    // A peer that gave up has no outcome to compare; one that answered must agree, or the
    // comparison means nothing.
    if (gaveUp[i] != 0)
      state.counters[peers[i].name + "_gave_up"] = gaveUp[i];
    else if (peerHits[i] != hits)
      state.SkipWithError((peers[i].name + " disagrees").c_str());
  }

#if TOLVEN_BENCH_PCRE2
  pcre2_match_context_free(context);
  pcre2_jit_stack_free(jitStack);
  pcre2_match_data_free(data);
  pcre2_code_free(jit);
  pcre2_code_free(interp);
#endif
  regfree(&posix);
  znRegexpFree(ours);
}

void Sizes(benchmark::internal::Benchmark *b) {
  for (int c = 0; c < static_cast<int>(sizeof kCases / sizeof kCases[0]); c++)
    for (int size : {100, 1000, 10000, 100000, 1000000}) b->Args({c, size});
}
BENCHMARK(BM_Regexp)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
