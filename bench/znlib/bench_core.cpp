// The znlib core against its natural peers, side by side in each benchmark: both sides run
// in every iteration and the counters give each side's cost per operation and the ratio
// peer / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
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
constexpr DWORD kLargestShort = 62;  // longer strings are the heap's blocks

double Seconds(Clock::time_point a, Clock::time_point b) {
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
  static const char *const ids[] = {"R12",          "U3_CLK", "net_data_bus[7]",    "VCC",
                                    "GND",          "C104",   "analog_ground_ref",  "Q2.base",
                                    "clk_div_by_8", "SW1",    "/top/alu/carry_out", "L7"};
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

// The allocators a program might use instead, loaded by name so that none of them replaces
// the C library's malloc for the rest of the program: mimalloc and jemalloc, each through
// its own entry points.
struct Peer {
  void *(*alloc)(size_t) = nullptr;
  void (*release)(void *) = nullptr;
};

// mimalloc's allocation from a heap of its own, for a side that must not share pages with the
// mimalloc side.
void *(*g_miHeapMalloc)(void *, size_t);
void *g_miOwnHeap;
void *MiOwnAlloc(size_t n) { return g_miHeapMalloc(g_miOwnHeap, n); }

void *(*g_jeMallocx)(size_t, int);
void (*g_jeDallocx)(void *, int);
void *JeAlloc(size_t n) { return g_jeMallocx(n, 0); }
void JeFree(void *p) { g_jeDallocx(p, 0); }

const Peer &Mimalloc() {
  static const Peer peer = [] {
    Peer p;
    if (void *lib = dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL)) {
      p.alloc = reinterpret_cast<void *(*)(size_t)>(dlsym(lib, "mi_malloc"));
      p.release = reinterpret_cast<void (*)(void *)>(dlsym(lib, "mi_free"));
      g_miHeapMalloc = reinterpret_cast<void *(*)(void *, size_t)>(dlsym(lib, "mi_heap_malloc"));
      if (auto heapNew = reinterpret_cast<void *(*)()>(dlsym(lib, "mi_heap_new")))
        g_miOwnHeap = heapNew();
      if (!g_miHeapMalloc || !g_miOwnHeap) p = {};
    }
    return p;
  }();
  return peer;
}

const Peer &Jemalloc() {
  static const Peer peer = [] {
    Peer p;
    if (void *lib = dlopen("libjemalloc.so.2", RTLD_NOW | RTLD_LOCAL)) {
      g_jeMallocx = reinterpret_cast<void *(*)(size_t, int)>(dlsym(lib, "mallocx"));
      g_jeDallocx = reinterpret_cast<void (*)(void *, int)>(dlsym(lib, "dallocx"));
      if (g_jeMallocx && g_jeDallocx) p = {JeAlloc, JeFree};
    }
    return p;
  }();
  return peer;
}

bool PeersLoaded(benchmark::State &state) {
  if (Mimalloc().alloc && Mimalloc().release && Jemalloc().alloc) return true;
  state.SkipWithError("libmimalloc.so.2 or libjemalloc.so.2 not installed");
  return false;
}

// A fixed pseudo-random sequence.
struct Sequence {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  uint32_t next(uint32_t below) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return static_cast<uint32_t>(state % below);
  }
};

// One batch of strings of the given sizes, each written to, released in a scattered order.
template <class Alloc, class Release>
void Batch(std::vector<char *> &out, const std::vector<DWORD> &sizes,
           const std::vector<uint32_t> &order, Alloc alloc, Release release) {
  for (size_t i = 0; i < sizes.size(); ++i) (out[i] = alloc(sizes[i]))[sizes[i] - 1] = 0;
  benchmark::DoNotOptimize(out.data());
  for (uint32_t i : order) release(out[i]);
}

// The least the layout of the short strings asks, written into the benchmark: a header byte
// naming an exact size class, one last-in-first-out list per class linked through the units'
// first bytes, units carved at byte granularity.  It is kinder than the layout allows: the
// smallest classes are rounded up so that every link is a plain address, there is no mode,
// no empty string and no long string to tell apart, and its storage is one arena.  It
// guesses nothing either: each release waits for its header byte before it knows its list,
// which ours avoids for the class it carved last.  It is called as ours is, through the same
// kind of function pointer.  What ours costs beyond it is
// our code; what it costs beyond the allocators is the layout itself.
class LayoutFloor {
 public:
  explicit LayoutFloor(size_t bytes) : arena_(bytes) {}
  char *Alloc(DWORD n) {
    const unsigned u = n < 8 ? 9 : n + 1;
    unsigned char *unit = heads_[u];
    if (unit) {
      std::memcpy(&heads_[u], unit, sizeof unit);
    } else {
      if (used_ + u > arena_.size()) std::abort();
      unit = arena_.data() + used_;
      used_ += u;
    }
    unit[0] = static_cast<unsigned char>(u);
    return reinterpret_cast<char *>(unit + 1);
  }
  void Free(void *s) {
    unsigned char *unit = static_cast<unsigned char *>(s) - 1;
    unsigned char *&head = heads_[unit[0]];
    std::memcpy(unit, &head, sizeof unit);
    head = unit;
  }

 private:
  std::vector<unsigned char> arena_;
  size_t used_ = 0;
  unsigned char *heads_[kLargestShort + 2] = {};
};

LayoutFloor *g_floor;
__attribute__((noinline)) char *FloorAlloc(DWORD n) { return g_floor->Alloc(n); }
__attribute__((noinline)) void FloorFree(void *s) { g_floor->Free(s); }

// What the string layout asks of a long string with nothing else around it: the heap's
// block of n + 1 bytes, the header byte stored in front of the text and read back on release.
char *HeaderAlloc(DWORD n) {
  char *p = static_cast<char *>(std::malloc(n + 1));
  p[0] = 0;
  return p + 1;
}
void HeaderFree(char *s) {
  if (*static_cast<volatile char *>(s - 1) == 0) std::free(s - 1);
}

// Sizes drawn at random from low to high; short strings also meet LayoutFloor, long ones
// HeaderAlloc: the floors that the layout sets.
void StrSizes(benchmark::State &state, DWORD low, DWORD high) {
  if (!PeersLoaded(state)) return;
  Sequence rnd;
  std::vector<DWORD> sizes(kBatch);
  for (DWORD &n : sizes) n = low + rnd.next(high - low + 1);
  std::vector<uint32_t> order(kBatch);
  for (uint32_t i = 0; i < kBatch; ++i) order[i] = i;
  for (uint32_t i = kBatch - 1; i > 0; --i) std::swap(order[i], order[rnd.next(i + 1)]);
  std::vector<char *> strings(kBatch);
  const Peer &mi = Mimalloc(), &je = Jemalloc();
  auto ours = [&] { Batch(strings, sizes, order, znStrAlloc, znStrFree); };
  auto libc = [&] {
    Batch(
        strings, sizes, order, [](DWORD n) { return static_cast<char *>(std::malloc(n)); },
        std::free);
  };
  auto mimalloc = [&] {
    Batch(
        strings, sizes, order, [&](DWORD n) { return static_cast<char *>(mi.alloc(n)); },
        mi.release);
  };
  auto jemalloc = [&] {
    Batch(
        strings, sizes, order, [&](DWORD n) { return static_cast<char *>(je.alloc(n)); },
        je.release);
  };
  if (low <= kLargestShort) {
    LayoutFloor floor(kBatch * (kLargestShort + 1));
    g_floor = &floor;
    static const char *const peers[] = {"malloc", "mimalloc", "jemalloc", "layout_floor"};
    SideBySide(state, kBatch, peers, ours, libc, mimalloc, jemalloc,
               [&] { Batch(strings, sizes, order, FloorAlloc, FloorFree); });
  } else {
    static const char *const peers[] = {"malloc", "mimalloc", "jemalloc", "malloc_header"};
    SideBySide(state, kBatch, peers, ours, libc, mimalloc, jemalloc,
               [&] { Batch(strings, sizes, order, HeaderAlloc, HeaderFree); });
  }
}

void BM_StrMixedShort(benchmark::State &state) { StrSizes(state, 2, kLargestShort); }
BENCHMARK(BM_StrMixedShort);

void BM_StrMixedLong(benchmark::State &state) {
  StrSizes(state, kLargestShort + 1, static_cast<DWORD>(state.range(0)));
}
BENCHMARK(BM_StrMixedLong)->Arg(128)->Arg(1024)->Arg(8192);

// Many live strings of one size, each step releasing one at random and making another.
void BM_StrChurn(benchmark::State &state) {
  if (!PeersLoaded(state)) return;
  constexpr size_t kLive = 100000;
  constexpr DWORD kSize = 32;
  Sequence rnd;
  std::vector<uint32_t> picks(kBatch);
  for (uint32_t &i : picks) i = rnd.next(kLive);
  const Peer &mi = Mimalloc(), &je = Jemalloc();
  // Each side makes its strings in a run of its own, so that ours and malloc's, which share
  // the C library's heap, do not end up interleaved on twice as many pages.
  std::vector<char *> ours(kLive), libc(kLive), mis(kLive), jes(kLive), misRead(kLive);
  for (char *&s : ours) s = znStrAlloc(kSize);
  for (char *&s : libc) s = static_cast<char *>(std::malloc(kSize));
  for (char *&s : mis) s = static_cast<char *>(mi.alloc(kSize));
  for (char *&s : jes) s = static_cast<char *>(je.alloc(kSize));
  for (char *&s : misRead) s = static_cast<char *>(MiOwnAlloc(kSize));
  LayoutFloor floor(kLive * (kSize + 1));
  g_floor = &floor;
  std::vector<char *> floors(kLive);
  for (char *&s : floors) s = FloorAlloc(kSize);
  auto churn = [&](std::vector<char *> &live, auto alloc, auto release) {
    for (uint32_t i : picks) {
      release(live[i]);
      (live[i] = static_cast<char *>(alloc(kSize)))[kSize - 1] = 0;
    }
  };
  // mimalloc_read: mimalloc, on a heap of its own, whose release first reads a byte of the
  // string and cannot go on without it, as ours must read the header byte that names the
  // class: on a random one of many live strings that read misses the cache, which mimalloc's
  // own release never does.  layout_floor: the least the layout asks (see LayoutFloor).
  auto readingRelease = [&](void *p) {
    unsigned byte = *static_cast<unsigned char *>(p);
    asm("" : "+r"(byte));  // its value is unknown to the compiler, so the release waits on it
    mi.release(static_cast<char *>(p) + (byte >> 8));
  };
  static const char *const peers[] = {"malloc", "mimalloc", "jemalloc", "mimalloc_read",
                                      "layout_floor"};
  SideBySide(
      state, kBatch, peers, [&] { churn(ours, znStrAlloc, znStrFree); },
      [&] { churn(libc, std::malloc, std::free); }, [&] { churn(mis, mi.alloc, mi.release); },
      [&] { churn(jes, je.alloc, je.release); },
      [&] { churn(misRead, MiOwnAlloc, readingRelease); },
      [&] { churn(floors, FloorAlloc, FloorFree); });
  for (size_t i = 0; i < kLive; ++i) {
    znStrFree(ours[i]);
    std::free(libc[i]);
    mi.release(mis[i]);
    je.release(jes[i]);
    mi.release(misRead[i]);
  }
}
BENCHMARK(BM_StrChurn);

// ---- hash tables -------------------------------------------------------------------------

int SameKey(znHashKeyT a, znHashKeyT b) { return a == b; }

// N distinct keys spread over 32 bits, the same for every table of a size.
std::vector<znHashKeyT> ScatteredKeys(size_t n) {
  std::vector<znHashKeyT> keys(n);
  for (size_t i = 0; i < n; ++i) keys[i] = (i + 1) * 2654435761u % 4294967291u;
  return keys;
}

// The same values in an order unrelated to the one they were inserted in, the same in every run.
template <class T>
void Scatter(std::vector<T> &order) {
  for (size_t i = order.size(); i-- > 1;) std::swap(order[i], order[(i * 7919 + 13) % (i + 1)]);
}

void BM_Hash(benchmark::State &state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const std::vector<znHashKeyT> keys = ScatteredKeys(n);
  // Both tables keep their slots between rounds; both grow at a load of 1.
  znHashT *table = znHashCreate(401, znHashIdentity, SameKey, znHashKeepKey, nullptr);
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
  const std::vector<znHashKeyT> keys = ScatteredKeys(n);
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
  Scatter(order);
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
BENCHMARK(BM_HashFind)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);

// Short text keys in tables with the owner's functions: ours calls them through the table,
// the peers get the same hash of the same strings and the same comparison as functors.  The
// looked-up texts are copies of the stored ones, so that every match compares characters.
DWORD HashText(znHashKeyT key) {
  DWORD h = 2166136261u;
  for (const char *p = reinterpret_cast<const char *>(key); *p; ++p)
    h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
  return h;
}
struct TextEqual {
  bool operator()(const char *a, const char *b) const { return std::strcmp(a, b) == 0; }
};
int sameText(znHashKeyT stored, znHashKeyT key) {
  return TextEqual()(reinterpret_cast<const char *>(stored), reinterpret_cast<const char *>(key));
}
struct TextHash {
  size_t operator()(const char *s) const { return HashText(reinterpret_cast<znHashKeyT>(s)); }
};

void BM_HashFindText(benchmark::State &state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<std::string> stored(n), looked(n);
  for (size_t i = 0; i < n; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "U%zu.net_%zu", i % 97, i);
    stored[i] = looked[i] = text;
  }
  znHashT *table = znHashCreate(401, HashText, sameText, znHashKeepKey, nullptr);
  znHashSetGrowth(table, 1.0, 2.0);
  std::unordered_map<const char *, znHashValueT, TextHash, TextEqual> map;
#if TOLVEN_BENCH_ABSL
  absl::flat_hash_map<const char *, znHashValueT, TextHash, TextEqual> flat;
#endif
  for (size_t i = 0; i < n; ++i) {
    const znHashKeyT key = reinterpret_cast<znHashKeyT>(stored[i].c_str());
    znHashInsert(table, key, static_cast<znHashValueT>(i));
    map[stored[i].c_str()] = static_cast<znHashValueT>(i);
#if TOLVEN_BENCH_ABSL
    flat[stored[i].c_str()] = static_cast<znHashValueT>(i);
#endif
  }
  std::vector<const char *> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = looked[i].c_str();
  Scatter(order);
  znHashValueT sum = 0;
  static const char *const peers[] = {"unordered_map", "flat_hash_map"};
  SideBySide(
      state, static_cast<double>(n), peers,
      [&] {
        for (const char *k : order) sum += znHashFind(table, reinterpret_cast<znHashKeyT>(k));
      },
      [&] {
        for (const char *k : order) sum += map.find(k)->second;
      }
#if TOLVEN_BENCH_ABSL
      ,
      [&] {
        for (const char *k : order) sum += flat.find(k)->second;
      }
#endif
  );
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_HashFindText)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);

// ---- checked mode against plain mode -----------------------------------------------------

// One round of the mode benchmark: a batch of counted blocks of mixed sizes.
void MemoryRound(std::vector<void *> &blocks) {
  for (size_t i = 0; i < blocks.size(); ++i)
    blocks[i] = znMemAlloc(static_cast<DWORD>(16 + i % 200), "bench");
  benchmark::DoNotOptimize(blocks.data());
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) znMemFree(*it);
}

// Checking mode is chosen once per process, so its side runs in a fresh copy of this
// program with ZN_MEMDBG set; the copy prints its time per operation.
double CheckedNanoseconds(int rounds) {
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
    MemoryRound(blocks);
    plain += Seconds(t0, Clock::now());
  }
  const double plainNs = plain / (static_cast<double>(state.iterations()) * kBatch) * 1e9;
  const double checkedNs = CheckedNanoseconds(static_cast<int>(state.iterations()));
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
    MemoryRound(blocks);  // warm the tables
    auto t0 = Clock::now();
    for (int i = 0; i < rounds; ++i) MemoryRound(blocks);
    std::printf("%.3f\n", Seconds(t0, Clock::now()) / (static_cast<double>(rounds) * kBatch) * 1e9);
    return 0;
  }
  // jemalloc keeps its thread state in static TLS, which a library loaded after start-up
  // gets only when the loader reserved room for it: the run starts again with the room.
  const char *tunables = std::getenv("GLIBC_TUNABLES");
  if (!tunables || !std::strstr(tunables, "optional_static_tls")) {
    setenv("GLIBC_TUNABLES", "glibc.rtld.optional_static_tls=65536", 1);
    execv("/proc/self/exe", argv);  // on failure the run goes on without the room
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
