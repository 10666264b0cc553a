// The znlib core against its natural peers, side by side in each benchmark: both sides run
// in every iteration and the counters give each side's cost per operation and the ratio
// peer / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#if TOLVEN_BENCH_ABSL
#include <absl/container/flat_hash_map.h>
#endif

#include "znlib/znHash.h"
#include "znlib/znMem.h"
#include "znlib/znMemFl.h"
#include "znlib/znStr.h"

extern char **environ;

#include "side_by_side.h"

namespace {

using tolven::bench::SideBySide;

using Clock = std::chrono::steady_clock;
constexpr int kBatch = 1000;

double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}


// ---- block free lists --------------------------------------------------------------------

void BM_MemFl(benchmark::State &state) {
  const DWORD size = static_cast<DWORD>(state.range(0));
  std::vector<void *> blocks(kBatch);
  static const char *const peers[] = {"malloc"};
  SideBySide(
      state, kBatch, peers,
      [&] {
        for (auto &b : blocks) b = znMemFlAlloc(size, "bench");
        benchmark::DoNotOptimize(blocks.data());
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) znMemFlFree(*it, size);
      },
      [&] {
        for (auto &b : blocks) b = std::malloc(size);
        benchmark::DoNotOptimize(blocks.data());
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
      });
}
BENCHMARK(BM_MemFl)->Arg(8)->Arg(24)->Arg(48)->Arg(96)->Arg(160);

// ---- strings -----------------------------------------------------------------------------

void BM_StrAlloc(benchmark::State &state) {
  const DWORD n = static_cast<DWORD>(state.range(0));
  std::vector<char *> strings(kBatch);
  static const char *const peers[] = {"malloc"};
  SideBySide(
      state, kBatch, peers,
      [&] {
        for (auto &s : strings) (s = znStrAlloc(n))[n - 1] = 0;
        benchmark::DoNotOptimize(strings.data());
        for (auto it = strings.rbegin(); it != strings.rend(); ++it) znStrFree(*it);
      },
      [&] {
        for (auto &s : strings) (s = static_cast<char *>(std::malloc(n)))[n - 1] = 0;
        benchmark::DoNotOptimize(strings.data());
        for (auto it = strings.rbegin(); it != strings.rend(); ++it) std::free(*it);
      });
}
BENCHMARK(BM_StrAlloc)->Arg(2)->Arg(8)->Arg(16)->Arg(32)->Arg(62);

// A string made from a text: storage and copy, against constructing a std::string.
void BM_StrMake(benchmark::State &state) {
  const DWORD n = static_cast<DWORD>(state.range(0));
  const std::string text(n - 1, 'q');
  std::vector<char *> strings(kBatch);
  std::vector<std::string> objects;
  objects.reserve(kBatch);
  static const char *const peers[] = {"std_string"};
  SideBySide(
      state, kBatch, peers,
      [&] {
        for (auto &s : strings) std::memcpy(s = znStrAlloc(n), text.c_str(), n);
        benchmark::DoNotOptimize(strings.data());
        for (auto it = strings.rbegin(); it != strings.rend(); ++it) znStrFree(*it);
      },
      [&] {
        for (int i = 0; i < kBatch; ++i) objects.emplace_back(text.c_str(), n - 1);
        benchmark::DoNotOptimize(objects.data());
        objects.clear();
      });
}
BENCHMARK(BM_StrMake)->Arg(2)->Arg(8)->Arg(16)->Arg(32)->Arg(62);

void BM_StrDupIdentifiers(benchmark::State &state) {
  static const char *const ids[] = {"R12",        "U3_CLK",  "net_data_bus[7]", "VCC",
                                    "GND",        "C104",    "analog_ground_ref", "Q2.base",
                                    "clk_div_by_8", "SW1",   "/top/alu/carry_out", "L7"};
  constexpr int kIds = sizeof ids / sizeof ids[0];
  std::vector<char *> copies(kBatch);
  std::vector<std::string> objects;
  objects.reserve(kBatch);
  static const char *const peers[] = {"strdup", "std_string"};
  SideBySide(
      state, kBatch, peers,
      [&] {
        for (int i = 0; i < kBatch; ++i) copies[i] = znStrDup(ids[i % kIds]);
        benchmark::DoNotOptimize(copies.data());
        for (int i = kBatch - 1; i >= 0; --i) znStrFree(copies[i]);
      },
      [&] {
        for (int i = 0; i < kBatch; ++i) copies[i] = strdup(ids[i % kIds]);
        benchmark::DoNotOptimize(copies.data());
        for (int i = kBatch - 1; i >= 0; --i) std::free(copies[i]);
      },
      [&] {
        for (int i = 0; i < kBatch; ++i) objects.emplace_back(ids[i % kIds]);
        benchmark::DoNotOptimize(objects.data());
        objects.clear();
      });
}
BENCHMARK(BM_StrDupIdentifiers);

// ---- hash tables -------------------------------------------------------------------------

int sameKey(znHashKeyT a, znHashKeyT b) { return a == b; }

void BM_Hash(benchmark::State &state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<znHashKeyT> keys(n);
  for (size_t i = 0; i < n; ++i) keys[i] = (i + 1) * 2654435761u % 4294967291u;
  // Both tables keep their slots between rounds; both grow at a load of 1.
  znHashT *table = znHashCreate(401, znHashIdentity, sameKey, znHashKeepKey, nullptr);
  znHashSetGrowth(table, 1.0, 2.0);
  std::unordered_map<znHashKeyT, znHashValueT> map;
  static const char *const peers[] = {"unordered_map"};
  SideBySide(
      state, 3.0 * static_cast<double>(n), peers,
      [&] {
        for (size_t i = 0; i < n; ++i) znHashInsert(table, keys[i], static_cast<znHashValueT>(i));
        znHashValueT sum = 0;
        for (size_t i = 0; i < n; ++i) sum += znHashFind(table, keys[i]);
        benchmark::DoNotOptimize(sum);
        for (size_t i = 0; i < n; ++i) znHashRemove(table, keys[i]);
      },
      [&] {
        for (size_t i = 0; i < n; ++i) map[keys[i]] = static_cast<znHashValueT>(i);
        znHashValueT sum = 0;
        for (size_t i = 0; i < n; ++i) sum += map.find(keys[i])->second;
        benchmark::DoNotOptimize(sum);
        for (size_t i = 0; i < n; ++i) map.erase(keys[i]);
      });
}
BENCHMARK(BM_Hash)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Lookups alone, in an order unrelated to insertion, in tables that grew to their size: ours
// made with the library's own identity hash and plain key equality.
void BM_HashFind(benchmark::State &state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<znHashKeyT> keys(n);
  for (size_t i = 0; i < n; ++i) keys[i] = (i + 1) * 2654435761u % 4294967291u;
  znHashT *table = znHashCreate(401, znHashIdentity, nullptr, nullptr, nullptr);
  znHashSetGrowth(table, 1.0, 2.0);
  std::unordered_map<znHashKeyT, znHashValueT> map;
#if TOLVEN_BENCH_ABSL
  absl::flat_hash_map<znHashKeyT, znHashValueT> flat;
#endif
  for (size_t i = 0; i < n; ++i) {
    znHashInsert(table, keys[i], static_cast<znHashValueT>(i));
    map[keys[i]] = static_cast<znHashValueT>(i);
#if TOLVEN_BENCH_ABSL
    flat[keys[i]] = static_cast<znHashValueT>(i);
#endif
  }
  std::vector<znHashKeyT> order(keys);
  for (size_t i = n - 1; i > 0; --i) std::swap(order[i], order[(i * 7919 + 13) % (i + 1)]);
  znHashValueT sum = 0;
  static const char *const peers[] = {"unordered_map", "flat_hash_map"};
  SideBySide(
      state, static_cast<double>(n), peers,
      [&] {
        for (znHashKeyT k : order) sum += znHashFind(table, k);
      },
      [&] {
        for (znHashKeyT k : order) sum += map.find(k)->second;
      }
#if TOLVEN_BENCH_ABSL
      ,
      [&] {
        for (znHashKeyT k : order) sum += flat.find(k)->second;
      }
#endif
  );
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_HashFind)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// ---- checked mode against plain mode -----------------------------------------------------

// One round of the mode benchmark: a batch of counted blocks of mixed sizes.
void memoryRound(std::vector<void *> &blocks) {
  for (size_t i = 0; i < blocks.size(); ++i)
    blocks[i] = znMemAlloc(static_cast<DWORD>(16 + i % 200), "bench");
  benchmark::DoNotOptimize(blocks.data());
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) znMemFree(*it);
}

// Checking mode is chosen once per process, so its side runs in a fresh copy of this
// program with ZN_MEMDBG set; the copy prints its time per operation.
double checkedNanoseconds(int rounds) {
  std::string self(4096, 0);
  self.resize(static_cast<size_t>(readlink("/proc/self/exe", self.data(), self.size())));
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<std::string> envText;
  for (char **e = environ; *e; ++e)
    if (std::strncmp(*e, "ZN_", 3) != 0) envText.emplace_back(*e);
  envText.emplace_back("ZN_MEMDBG=1");
  std::vector<char *> env;
  for (auto &e : envText) env.push_back(e.data());
  env.push_back(nullptr);
  std::string roundsText = std::to_string(rounds);
  char flag[] = "--zn-checked-child";
  char *argv[] = {self.data(), flag, roundsText.data(), nullptr};
  pid_t pid;
  const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return -1;
  }
  char out[64] = {};
  ssize_t got = read(fds[0], out, sizeof out - 1);
  close(fds[0]);
  int status;
  waitpid(pid, &status, 0);
  return got > 0 ? std::atof(out) : -1;
}

void BM_CheckedMode(benchmark::State &state) {
  std::vector<void *> blocks(kBatch);
  double plain = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    memoryRound(blocks);
    plain += seconds(t0, Clock::now());
  }
  const double plainNs = plain / (static_cast<double>(state.iterations()) * kBatch) * 1e9;
  const double checkedNs = checkedNanoseconds(static_cast<int>(state.iterations()));
  state.counters["plain_ns"] = plainNs;
  state.counters["checked_ns"] = checkedNs;
  state.counters["checked/plain"] = checkedNs / plainNs;
}
BENCHMARK(BM_CheckedMode);

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::strcmp(argv[1], "--zn-checked-child") == 0) {
    const int rounds = std::atoi(argv[2]);
    std::vector<void *> blocks(kBatch);
    memoryRound(blocks);  // warm the tables
    auto t0 = Clock::now();
    for (int i = 0; i < rounds; ++i) memoryRound(blocks);
    std::printf("%.3f\n", seconds(t0, Clock::now()) / (static_cast<double>(rounds) * kBatch) * 1e9);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
