// The message tracker over 100,000 lines.  Each iteration runs ours and the peer side by side
// and the counters give each side's cost per line and their ratio:
//   MatchVisit  the tracker's match of a line (znRegexpExec, both patterns) against POSIX
//               regexec of the same patterns on the same lines, and the whole visit of a line
//               (selection, match, cutting the words, the callback, moving on);
//   AddLines    adding lines to the tracker window (list, extent from the window's character
//               advances, measured once, or from the line measured in the window's device
//               context when it is not plain ASCII, data transfer) against adding them to a
//               bare Qt list; the first and the last 10,000 lines are timed apart to show the
//               cost stays flat.
#include <tolven/AmbrelOffice.h>
#include <tolven/ErrorTracker.h>

#include <afx/afxtesting.h>

#include <benchmark/benchmark.h>

#include <QListWidget>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <regex.h>
#include <string>
#include <vector>

#include "tracker_ids.h"

namespace {

constexpr int kLines = 100000;
constexpr int kBlock = 10000;

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

const std::vector<std::string> &Lines() {
  static std::vector<std::string> lines = [] {
    std::vector<std::string> v;
    v.reserve(kLines);
    char buf[128];
    for (int i = 0; i < kLines; ++i) {
      switch (i % 4) {
        case 0:
          std::snprintf(buf, sizeof buf, "netcheck-E-%d: adder%d net CLK%d: not driven", i, i % 97,
                        i);
          break;
        case 1:
          std::snprintf(buf, sizeof buf, "netcheck-W-%d: counter%d com U%d: open pin", i, i % 89,
                        i);
          break;
        case 2:
          std::snprintf(buf, sizeof buf, "Note: network ok after %d checks", i);
          break;
        default:
          std::snprintf(buf, sizeof buf, "netcheck-S-%d: sheet %d read, nothing to report", i, i);
          break;
      }
      v.emplace_back(buf);
    }
    return v;
  }();
  return lines;
}

long g_visited;
void __cdecl CountVisit(LPCSTR, LPCSTR, int) { ++g_visited; }

CErrorTracker *FilledTracker() {
  static CErrorTracker *tracker = [] {
    for (const std::string &line : Lines()) amOfficeTrackErrors(line.c_str());
    amOfficeSetVisitFunc(CountVisit);
    CObArray *a = tolvenOpenTrackers();
    return static_cast<CErrorTracker *>(a->GetAt(a->GetUpperBound()));
  }();
  return tracker;
}

// The same work with POSIX regexec: both patterns in turn, then the words cut as the
// tracker cuts them.
long PosixMatchVisit(const regex_t *re, const std::vector<std::string> &lines, bool cut) {
  long visited = 0;
  char work[AM_TRACKER_WORKAREA];
  for (const std::string &line : lines) {
    regmatch_t m[1];
    if (regexec(&re[0], line.c_str(), 1, m, 0) != 0 && regexec(&re[1], line.c_str(), 1, m, 0) != 0)
      continue;
    if (!cut) {
      ++visited;
      continue;
    }
    std::snprintf(work, sizeof work, "%.*s", (int)(m[0].rm_eo - m[0].rm_so),
                  line.c_str() + m[0].rm_so);
    char *colon = std::strchr(work, ':');
    if (!colon) continue;
    char *save = nullptr;
    char *scope = strtok_r(colon + 1, " \t\n", &save);
    if (!scope) continue;
    strtok_r(nullptr, " \t\n", &save);
    char *name = strtok_r(nullptr, ":\t\n ", &save);
    CountVisit(scope, name, 0);
    ++visited;
  }
  return visited;
}

void BM_MatchVisit(benchmark::State &state) {
  CErrorTracker *t = FilledTracker();
  regex_t re[2];
  regcomp(&re[0], "^((.+) )?(net .+)$", REG_EXTENDED);
  regcomp(&re[1], "^((.+) )?(com .+)$", REG_EXTENDED);
  double match = 0, posix = 0, visit = 0, posixVisit = 0;
  for (auto _ : state) {
    auto a = Clock::now();
    long matched = 0;
    int kind;
    for (int i = 0; i < kLines; ++i) matched += t->MatchLine(i, &kind) != nullptr;
    auto b = Clock::now();
    long posixMatched = PosixMatchVisit(re, Lines(), false);
    auto c = Clock::now();
    g_visited = 0;
    t->m_ErrorList.SetCurSel(0);
    for (int i = 0; i < kLines; ++i)
      t->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRACKER_VISIT, BN_CLICKED),
                     (LPARAM)t->m_VisitButton.m_hWnd);
    auto d = Clock::now();
    long visited = g_visited;
    long posixVisited = PosixMatchVisit(re, Lines(), true);
    auto e = Clock::now();
    if (matched != posixMatched || visited != posixVisited)
      state.SkipWithError("the two sides disagree");
    match += Seconds(a, b);
    posix += Seconds(b, c);
    visit += Seconds(c, d);
    posixVisit += Seconds(d, e);
  }
  regfree(&re[0]);
  regfree(&re[1]);
  const double lines = double(state.iterations()) * kLines;
  state.counters["match_ns"] = match / lines * 1e9;
  state.counters["regexec_ns"] = posix / lines * 1e9;
  state.counters["regexec/match"] = posix / match;
  state.counters["visit_ns"] = visit / lines * 1e9;
  state.counters["regexec_visit_ns"] = posixVisit / lines * 1e9;
  state.counters["visit/regexec_visit"] = visit / posixVisit;
}
BENCHMARK(BM_MatchVisit)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AddLines(benchmark::State &state) {
  const std::vector<std::string> &lines = Lines();
  double first = 0, last = 0, all = 0, peer = 0;
  for (auto _ : state) {
    CErrorTracker *t = nullptr;
    auto start = Clock::now();
    Clock::time_point firstEnd, lastStart;
    for (int i = 0; i < kLines; ++i) {
      if (i == kLines - kBlock) lastStart = Clock::now();
      amOfficeTrackErrors(lines[(size_t)i].c_str());
      if (i == kBlock - 1) firstEnd = Clock::now();
    }
    auto end = Clock::now();
    first += Seconds(start, firstEnd);
    last += Seconds(lastStart, end);
    all += Seconds(start, end);
    CObArray *a = tolvenOpenTrackers();
    t = static_cast<CErrorTracker *>(a->GetAt(a->GetUpperBound()));
    t->DestroyWindow();
    tolven::afxtest::ProcessEvents();

    QListWidget list;
    auto p = Clock::now();
    for (const std::string &line : lines)
      list.addItem(QString::fromUtf8(line.data(), (int)line.size()));
    peer += Seconds(p, Clock::now());
  }
  const double n = double(state.iterations());
  state.counters["line_ns"] = all / (n * kLines) * 1e9;
  state.counters["first10k_ns"] = first / (n * kBlock) * 1e9;
  state.counters["last10k_ns"] = last / (n * kBlock) * 1e9;
  state.counters["last/first"] = last / first;
  state.counters["qlist_ns"] = peer / (n * kLines) * 1e9;
  state.counters["ours/qlist"] = all / peer;
}
BENCHMARK(BM_AddLines)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char **argv) {
  tolven::afxtest::Prepare(&argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
