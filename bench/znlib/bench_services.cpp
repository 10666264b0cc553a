// The znlib services side by side with their natural peers.  Both sides run in every
// iteration over the same inputs; the counters give each side's cost per operation and the
// ratio peer / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>
#include <limits.h>
#include <nl_types.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "win32/crt.h"
#include "znlib/znAdir.h"
#include "znlib/znCvt.h"
#include "znlib/znMsg.h"
#include "znlib/znPath.h"
#include "znlib/znmsgcmp.h"

extern char **environ;

#include "side_by_side.h"
#include "text_floor.h"

namespace {

using tolven::bench::SideBySide;

constexpr int kMessages = 1000;

std::string MessageText(int n) {
  return "[E] Message " + std::to_string(n) + " about %s at line %d.";
}

// The folder of the benchmark catalogues, made once in a run and removed at its end.
char g_benchDir[] = "/tmp/znsvc-bench-XXXXXX";

void RemoveBenchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(g_benchDir, ignored);
}

const std::string &BenchDir() {
  static const std::string dir = [] {
    if (!mkdtemp(g_benchDir)) std::abort();
    std::atexit(RemoveBenchDir);
    return std::string(g_benchDir);
  }();
  return dir;
}

// A catalogue of COUNT messages in both forms: ours (NAME.zmb, through the compiler's
// library) and gencat's (NAME.cat).  Returns the path of gencat's, or "" when gencat failed.
std::string MakeCatalogues(const std::string &name, int count) {
  const std::string dir = BenchDir();
  znMsgCmpT *cmp = znMsgCmpCreate();
  char err[256];
  std::ofstream gen(dir + "/" + name + ".gen");
  gen << "$set 1\n";
  for (int n = 1; n <= count; ++n) {
    znMsgCmpAdd(cmp, n, MessageText(n).c_str(), err, sizeof err);
    gen << n << " " << MessageText(n) << "\n";
  }
  gen.close();
  if (znMsgCmpWrite(cmp, (dir + "/" + name + ".zmb").c_str(), err, sizeof err) != 0) std::abort();
  znMsgCmpFree(cmp);
  const std::string cat = dir + "/" + name + ".cat", src = dir + "/" + name + ".gen";
  const char *argv[] = {"gencat", cat.c_str(), src.c_str(), nullptr};
  pid_t pid;
  int status = -1;
  if (posix_spawnp(&pid, "gencat", nullptr, nullptr, const_cast<char **>(argv), environ) == 0)
    waitpid(pid, &status, 0);
  if (status != 0) return "";
  setenv("ADIR", dir.c_str(), 1);
  znAdirReset();
  return cat;
}

// One catalogue of kMessages messages, open in both forms.
struct Catalogues {
  znMsgFileT *ours = nullptr;
  nl_catd theirs = reinterpret_cast<nl_catd>(-1);
  Catalogues() {
    const std::string cat = MakeCatalogues("bench", kMessages);
    ours = znMsgFileOpen("bench", nullptr, nullptr, nullptr, nullptr);
    if (!cat.empty()) theirs = catopen(cat.c_str(), 0);
  }
};

// True, with the benchmark skipped, when gencat could not make the peer's catalogue.
bool PeerMissing(benchmark::State &state, const Catalogues &c) {
  if (c.theirs != reinterpret_cast<nl_catd>(-1)) return false;
  state.SkipWithError("gencat catalogue not available");
  return true;
}

Catalogues &Cats() {
  static Catalogues c;
  return c;
}

int Sum(void *data, const char *text) {
  *static_cast<size_t *>(data) += static_cast<unsigned char>(text[4]);
  return 1;
}

// A catalogue of COUNT messages, open in both forms; made once for each size.
Catalogues &CatsOf(int count) {
  static std::map<int, Catalogues> made;
  auto found = made.find(count);
  if (found != made.end()) return found->second;
  Catalogues &c = made[count];
  const std::string name = "text" + std::to_string(count);
  const std::string cat = MakeCatalogues(name, count);
  c.ours = znMsgFileOpen(name.c_str(), nullptr, nullptr, nullptr, nullptr);
  if (!cat.empty()) c.theirs = catopen(cat.c_str(), 0);
  return c;
}

// The K-th message of a walk that visits every number of a catalogue of COUNT once before
// it comes back (389 is prime, so no size of these has it as a factor).
int Walk(int k, int count) { return 1 + static_cast<int>((static_cast<int64_t>(k) * 389) % count); }

// Sixteen texts read over and over, spread over a catalogue of state.range(0) messages: all
// of them held by the cache.  The floor (a call of the same shape that only hands a text
// from a table to the callback) is what no implementation of this interface goes below;
// "catgets/floor" is the most that "catgets/ours" can reach.
void BM_MsgTextCached(benchmark::State &state) {
  const int count = static_cast<int>(state.range(0));
  Catalogues &c = CatsOf(count);
  if (PeerMissing(state, c)) return;
  size_t sink = 0;
  int numbers[16];
  for (int i = 0; i < 16; ++i) {
    numbers[i] = Walk(i, count);
    znMsgText(c.ours, numbers[i], Sum, &sink);  // warm the cache
    const char *text = catgets(c.theirs, 1, numbers[i], "");
    sink += static_cast<unsigned char>(text[4]);
    benchFloorSet(numbers[i], text);
  }
  const char *const peers[] = {"catgets", "floor"};
  SideBySide(
      state, 64, peers,
      [&] {
        for (int i = 0; i < 64; ++i) znMsgText(c.ours, numbers[i % 16], Sum, &sink);
      },
      [&] {
        for (int i = 0; i < 64; ++i)
          sink += static_cast<unsigned char>(catgets(c.theirs, 1, numbers[i % 16], "")[4]);
      },
      [&] {
        for (int i = 0; i < 64; ++i) benchFloorText(c.ours, numbers[i % 16], Sum, &sink);
      });
  state.counters["catgets/floor"] = state.counters["catgets_ns"] / state.counters["floor_ns"];
  for (int n : numbers)
    if (!znMsgCacheHolds(c.ours, n)) state.SkipWithError("a text fell out of the cache");
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_MsgTextCached)->RangeMultiplier(10)->Range(100, 100000);

// Texts the cache does not hold: a walk over every number of a catalogue of state.range(0)
// messages, more than the cache keeps, so that in least-recently-used order each text was
// evicted long before the walk comes back to it and every lookup goes to the catalogue.
void BM_MsgTextUncached(benchmark::State &state) {
  const int count = static_cast<int>(state.range(0));
  Catalogues &c = CatsOf(count);
  if (PeerMissing(state, c)) return;
  size_t sink = 0;
  int next = 0;
  SideBySide(
      state, 64, "catgets",
      [&] {
        for (int i = 0; i < 64; ++i) znMsgText(c.ours, Walk(next + i, count), Sum, &sink);
      },
      [&] {
        for (int i = 0; i < 64; ++i)
          sink += static_cast<unsigned char>(catgets(c.theirs, 1, Walk(next + i, count), "")[4]);
        next = (next + 64) % count;
      });
  if (znMsgCacheHolds(c.ours, Walk(next, count)))
    state.SkipWithError("the next text of the walk is still cached");
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_MsgTextUncached)->RangeMultiplier(10)->Range(100, 100000);

void BM_MsgFormat(benchmark::State &state) {
  Catalogues &c = Cats();
  if (PeerMissing(state, c)) return;
  size_t sink = 0;
  char buf[256];
  SideBySide(
      state, 16, "catgets+snprintf",
      [&] {
        for (int i = 0; i < 16; ++i) sink += znMsgFormat(c.ours, 1 + i, "file.c", i)[5];
      },
      [&] {
        for (int i = 0; i < 16; ++i) {
          std::snprintf(buf, sizeof buf, catgets(c.theirs, 1, 1 + i, ""), "file.c", i);
          sink += buf[5];
        }
      });
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_MsgFormat);

// A message of a megabyte, formatted: against snprintf of the same text into a buffer of
// the size it needs.
void BM_MsgFormatLong(benchmark::State &state) {
  Catalogues &c = Cats();
  const std::string arg(1 << 20, 'x');
  std::vector<char> buf((1 << 20) + 256);
  size_t sink = 0;
  SideBySide(
      state, 1, "snprintf", [&] { sink += znMsgFormat(c.ours, 1, arg.c_str(), 1)[5]; },
      [&] {
        std::snprintf(buf.data(), buf.size(), MessageText(1).c_str(), arg.c_str(), 1);
        sink += buf[5];
      });
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_MsgFormatLong)->Unit(benchmark::kMillisecond);

// Opening and closing a catalogue of state.range(0) messages.  catopen only notes the name
// (the file is read at the first catgets), so the second peer adds one catgets, and the
// "open+text" pair gives both sides one text.
void BM_MsgOpen(benchmark::State &state) {
  const int count = static_cast<int>(state.range(0));
  const std::string name = "open" + std::to_string(count);
  static std::map<int, std::string> cats;
  std::string &cat = cats[count];
  if (cat.empty()) cat = MakeCatalogues(name, count);
  if (cat.empty()) {
    state.SkipWithError("gencat catalogue not available");
    return;
  }
  size_t sink = 0;
  const char *const peers[] = {"catopen", "catopen+catgets"};
  SideBySide(
      state, 1, peers,
      [&] { znMsgFileClose(znMsgFileOpen(name.c_str(), nullptr, nullptr, nullptr, nullptr)); },
      [&] {
        nl_catd d = catopen(cat.c_str(), 0);
        sink += d != reinterpret_cast<nl_catd>(-1);
        catclose(d);
      },
      [&] {
        nl_catd d = catopen(cat.c_str(), 0);
        sink += static_cast<unsigned char>(catgets(d, 1, 1, "")[4]);
        catclose(d);
      });
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_MsgOpen)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMicrosecond);

// Opening, reading one text and closing, on both sides.
void BM_MsgOpenAndText(benchmark::State &state) {
  const int count = static_cast<int>(state.range(0));
  const std::string name = "open" + std::to_string(count);
  std::string cat = BenchDir() + "/" + name + ".cat";
  if (access(cat.c_str(), R_OK) != 0) cat = MakeCatalogues(name, count);
  if (cat.empty()) {
    state.SkipWithError("gencat catalogue not available");
    return;
  }
  size_t sink = 0;
  SideBySide(
      state, 1, "catopen+catgets",
      [&] {
        znMsgFileT *h = znMsgFileOpen(name.c_str(), nullptr, nullptr, nullptr, nullptr);
        znMsgText(h, count / 2, Sum, &sink);
        znMsgFileClose(h);
      },
      [&] {
        nl_catd d = catopen(cat.c_str(), 0);
        sink += static_cast<unsigned char>(catgets(d, 1, count / 2, "")[4]);
        catclose(d);
      });
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_MsgOpenAndText)
    ->RangeMultiplier(10)
    ->Range(100, 100000)
    ->Unit(benchmark::kMicrosecond);

// The closest peer of the engineering reader: the C++ library's locale-free reader, then one
// scale letter looked up and multiplied in (no units, no spelt-out prefixes).
double FromCharsScaled(const char *t) {
  double v = 0;
  const char *end = t + std::strlen(t);
  const char *p = std::from_chars(t, end, v).ptr;
  switch (*p | 0x20) {
    case 'f':
      return v * 1e-15;
    case 'p':
      return v * 1e-12;
    case 'n':
      return v * 1e-9;
    case 'u':
      return v * 1e-6;
    case 'm':
      return v * ((p[1] | 0x20) == 'e' ? 1e6 : 1e-3);
    case 'k':
      return v * 1e3;
    case 'g':
      return v * 1e9;
    default:
      return v;
  }
}

void Strtod(benchmark::State &state, const std::vector<const char *> &texts) {
  double sink = 0;
  static const char *const peers[] = {"strtod", "from_chars"};
  SideBySide(
      state, static_cast<double>(texts.size()), peers,
      [&] {
        for (const char *t : texts) sink += znCvtStrtod(t, nullptr);
      },
      [&] {
        for (const char *t : texts) sink += std::strtod(t, nullptr);
      },
      [&] {
        for (const char *t : texts) sink += FromCharsScaled(t);
      });
  benchmark::DoNotOptimize(sink);
}

void BM_StrtodPlain(benchmark::State &state) {
  Strtod(state, {"123.456", "1e-9", "42", "-0.000317", "6.02214076e23", "0.5", "99999", "3.14159"});
}
BENCHMARK(BM_StrtodPlain);

void BM_StrtodScaled(benchmark::State &state) {
  Strtod(state, {"4.7k", "10uF", "2.2nanoseconds", "1meg", "33pF", "100mV", "1.5kohm", "12ns"});
}
BENCHMARK(BM_StrtodScaled);

void BM_PathFull(benchmark::State &state) {
  // The tree lives in a folder of the run under TMPDIR, removed when the run ends.
  static char made[PATH_MAX];
  static const std::string root = [] {
    const char *tmp = std::getenv("TMPDIR");
    std::snprintf(made, sizeof made, "%s/znsvc-path-XXXXXX", tmp && *tmp ? tmp : "/tmp");
    if (!mkdtemp(made)) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(made, ec);
    });
    std::filesystem::create_directories(std::string(made) + "/a/b/c");
    std::ofstream(std::string(made) + "/a/b/c/file.txt") << "x";
    return std::string(made);
  }();
  if (chdir(root.c_str()) != 0) std::abort();
  std::string platform = "C:" + root;
  for (char &ch : platform)
    if (ch == '/') ch = '\\';
  _chdir(platform.c_str());
  const std::vector<std::string> ours = {"a\\b\\c\\file.txt", "a\\b\\..\\b\\c\\.\\file.txt",
                                         "a\\b\\c", "a\\.\\b"};
  const std::vector<std::string> theirs = {"a/b/c/file.txt", "a/b/../b/c/./file.txt", "a/b/c",
                                           "a/./b"};
  size_t sink = 0;
  char out[ZN_PATH_BUF], real[PATH_MAX];
  SideBySide(
      state, static_cast<double>(ours.size()), "realpath",
      [&] {
        for (const std::string &p : ours) sink += znPathFull(p.c_str(), out) + out[3];
      },
      [&] {
        for (const std::string &p : theirs) sink += realpath(p.c_str(), real) ? real[3] : 0;
      });
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_PathFull);

}  // namespace

BENCHMARK_MAIN();
