// Registry point reads (open, query, close), point writes (open, set, close) and the
// opening of a hive, each beside the same work done with SQLite directly on the same
// hive file: the statements an application of its own would run on this schema, prepared
// once.  Each benchmark times both sides in the same run and reports their ratio
// (registry time / SQLite time) as the counter "ratio".
#include "win32/winreg.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

const char kKey[] = "Software\\Zentrava\\Ambrel_Office";
const char kValue[] = "ActiveProjectDir";
const char kDir[] = "C:\\projects\\amplifier";

std::string g_hive;

// A private hive holding the suite key, as a tool leaves it.
void MakeHive() {
  if (!g_hive.empty()) return;
  char dir[] = "/tmp/tolven-bench-XXXXXX";
  if (!mkdtemp(dir)) std::abort();
  g_hive = std::string(dir) + "/user.db";
  setenv("TOLVEN_HKCU", g_hive.c_str(), 1);
  tolvenRegCloseHives();
  HKEY k;
  if (RegCreateKeyA(HKEY_CURRENT_USER, kKey, &k) != ERROR_SUCCESS) std::abort();
  RegSetValueExA(k, kValue, 0, REG_SZ, reinterpret_cast<const BYTE *>(kDir), sizeof kDir - 1);
  RegSetValueExA(k, "ActiveProject", 0, REG_SZ, reinterpret_cast<const BYTE *>("amp"), 3);
  RegCloseKey(k);
}

// The direct peer: one connection set up as the store sets up its own.
struct Direct {
  sqlite3 *db = nullptr;
  sqlite3_stmt *findKey = nullptr, *getValue = nullptr, *setValue = nullptr;

  Direct() {
    sqlite3_open_v2(g_hive.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_busy_timeout(db, 10000);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "SELECT id FROM keys WHERE path = ?1", -1, &findKey, nullptr);
    sqlite3_prepare_v2(db, "SELECT type, data FROM vals WHERE key = ?1 AND name = ?2", -1, &getValue, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4)"
                       " ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data",
                       -1, &setValue, nullptr);
    if (!findKey || !getValue || !setValue) std::abort();
  }
  ~Direct() {
    sqlite3_finalize(findKey);
    sqlite3_finalize(getValue);
    sqlite3_finalize(setValue);
    sqlite3_close(db);
  }
  sqlite3_int64 Key() {
    sqlite3_bind_text(findKey, 1, kKey, -1, SQLITE_STATIC);
    sqlite3_int64 id = sqlite3_step(findKey) == SQLITE_ROW ? sqlite3_column_int64(findKey, 0) : 0;
    sqlite3_reset(findKey);
    return id;
  }
  DWORD Read(BYTE *buf, DWORD cap) {
    sqlite3_int64 id = Key();
    sqlite3_bind_int64(getValue, 1, id);
    sqlite3_bind_text(getValue, 2, kValue, -1, SQLITE_STATIC);
    DWORD n = 0;
    if (sqlite3_step(getValue) == SQLITE_ROW) {
      n = static_cast<DWORD>(sqlite3_column_bytes(getValue, 1));
      if (n <= cap) std::memcpy(buf, sqlite3_column_blob(getValue, 1), n);
    }
    sqlite3_reset(getValue);
    return n;
  }
  void Write(const BYTE *data, DWORD n) {
    sqlite3_int64 id = Key();
    sqlite3_bind_int64(setValue, 1, id);
    sqlite3_bind_text(setValue, 2, kValue, -1, SQLITE_STATIC);
    sqlite3_bind_int64(setValue, 3, REG_SZ);
    sqlite3_bind_blob(setValue, 4, data, static_cast<int>(n), SQLITE_STATIC);
    if (sqlite3_step(setValue) != SQLITE_DONE) std::abort();
    sqlite3_reset(setValue);
  }
};

DWORD RegRead(BYTE *buf, DWORD cap) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &k) != ERROR_SUCCESS) std::abort();
  DWORD n = cap;
  RegQueryValueExA(k, kValue, nullptr, nullptr, buf, &n);
  RegCloseKey(k);
  return n;
}

void RegWrite(const BYTE *data, DWORD n) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_SET_VALUE, &k) != ERROR_SUCCESS) std::abort();
  if (RegSetValueExA(k, kValue, 0, REG_SZ, data, n) != ERROR_SUCCESS) std::abort();
  RegCloseKey(k);
}

// Runs `ours` and `peer` in alternating batches and reports both rates and their ratio.
template <typename Ours, typename Peer>
void SideBySide(benchmark::State &state, Ours ours, Peer peer) {
  constexpr int kBatch = 32;
  double tOurs = 0, tPeer = 0;
  int64_t ops = 0;
  for (auto _ : state) {
    auto a = Clock::now();
    for (int i = 0; i < kBatch; ++i) ours();
    auto b = Clock::now();
    for (int i = 0; i < kBatch; ++i) peer();
    auto c = Clock::now();
    tOurs += std::chrono::duration<double>(b - a).count();
    tPeer += std::chrono::duration<double>(c - b).count();
    ops += kBatch;
  }
  state.counters["registry_per_s"] = ops / tOurs;
  state.counters["sqlite_per_s"] = ops / tPeer;
  state.counters["ratio"] = tOurs / tPeer;
}

void BM_PointRead(benchmark::State &state) {
  MakeHive();
  Direct direct;
  BYTE buf[256];
  SideBySide(state, [&] { benchmark::DoNotOptimize(RegRead(buf, sizeof buf)); },
             [&] { benchmark::DoNotOptimize(direct.Read(buf, sizeof buf)); });
}
BENCHMARK(BM_PointRead);

void BM_PointWrite(benchmark::State &state) {
  MakeHive();
  Direct direct;
  BYTE data[24];
  std::memcpy(data, kDir, sizeof kDir - 1);
  unsigned n = 0;
  SideBySide(state,
             [&] {
               data[0] = static_cast<BYTE>('A' + n++ % 26);
               RegWrite(data, sizeof kDir - 1);
             },
             [&] {
               data[0] = static_cast<BYTE>('A' + n++ % 26);
               direct.Write(data, sizeof kDir - 1);
             });
}
BENCHMARK(BM_PointWrite);

// Opening a hive: the store's first call after its hives were closed, beside opening the
// file with SQLite, setting it up the same way and running one query.  A third connection
// stays open throughout, so that neither side is the last to close the file (the last one
// folds the write-ahead log back into the database, which is not opening's cost).
void BM_HiveOpen(benchmark::State &state) {
  MakeHive();
  Direct bystander;
  BYTE buf[256];
  SideBySide(state,
             [&] {
               tolvenRegCloseHives();
               benchmark::DoNotOptimize(RegRead(buf, sizeof buf));
             },
             [&] {
               Direct direct;
               benchmark::DoNotOptimize(direct.Read(buf, sizeof buf));
             });
}
BENCHMARK(BM_HiveOpen);

}  // namespace

BENCHMARK_MAIN();
