// Registry point reads (open, query, close), point writes (open, set, close) and the
// opening of a hive, each beside the same work done with SQLite directly on the same
// hive file: the statements an application of its own would run on this schema, prepared
// once.  Each benchmark times both sides in the same run and reports their ratio
// (registry time / SQLite time) as the counter "ratio".  Enumeration lists every value or
// subkey of a key by index, beside SQLite stepping one statement over the same rows, and
// reports the cost per entry of each.
#include "win32/winreg.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char kKey[] = "Software\\Zentrava\\Ambrel_Office";
const char kValue[] = "ActiveProjectDir";
const char kDir[] = "C:\\projects\\amplifier";

std::string g_hive, g_dir;

// Removes the private hive with its journal files when the run ends.
void RemoveHive() {
  tolvenRegCloseHives();
  for (const char *suffix : {"", "-wal", "-shm"}) unlink((g_hive + suffix).c_str());
  rmdir(g_dir.c_str());
}

// A private hive holding the suite key, as a tool leaves it.
void MakeHive() {
  if (!g_hive.empty()) return;
  const char *tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/tolven-bench-XXXXXX";
  if (!mkdtemp(templ.data())) std::abort();
  g_dir = templ;
  g_hive = g_dir + "/user.db";
  std::atexit(RemoveHive);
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
    sqlite3_prepare_v2(db, "SELECT type, data FROM vals WHERE key = ?1 AND name = ?2", -1,
                       &getValue, nullptr);
    sqlite3_prepare_v2(
        db,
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
  SideBySide(
      state, [&] { benchmark::DoNotOptimize(RegRead(buf, sizeof buf)); },
      [&] { benchmark::DoNotOptimize(direct.Read(buf, sizeof buf)); });
}
BENCHMARK(BM_PointRead);

void BM_PointWrite(benchmark::State &state) {
  MakeHive();
  Direct direct;
  BYTE data[24];
  std::memcpy(data, kDir, sizeof kDir - 1);
  unsigned n = 0;
  SideBySide(
      state,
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
  SideBySide(
      state,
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

// A key "Enum\\<n>" with n values (written in order v0, v1, ...) and n subkeys, put into
// the hive file with SQLite in one transaction, as a store of that size would hold them.
std::string EnumKey(int n) {
  std::string key = "Enum\\" + std::to_string(n);
  HKEY k;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS) {
    RegCloseKey(k);
    return key;
  }
  if (RegCreateKeyA(HKEY_CURRENT_USER, key.c_str(), &k) != ERROR_SUCCESS) std::abort();
  RegCloseKey(k);
  Direct d;
  sqlite3_int64 id = 0;
  {
    sqlite3_stmt *st;
    sqlite3_prepare_v2(d.db, "SELECT id FROM keys WHERE path = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_STATIC);
    if (sqlite3_step(st) == SQLITE_ROW) id = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  if (!id) std::abort();
  sqlite3_exec(d.db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt *val, *sub;
  sqlite3_prepare_v2(d.db, "INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, 1, ?3)", -1,
                     &val, nullptr);
  sqlite3_prepare_v2(d.db, "INSERT INTO keys(parent, name, path) VALUES(?1, ?2, ?3)", -1, &sub,
                     nullptr);
  for (int i = 0; i < n; ++i) {
    std::string name = "Entry_" + std::to_string(i), path = key + "\\" + name;
    sqlite3_bind_int64(val, 1, id);
    sqlite3_bind_text(val, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(val, 3, kDir, sizeof kDir, SQLITE_STATIC);
    sqlite3_bind_int64(sub, 1, id);
    sqlite3_bind_text(sub, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(sub, 3, path.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(val) != SQLITE_DONE || sqlite3_step(sub) != SQLITE_DONE) std::abort();
    sqlite3_reset(val);
    sqlite3_reset(sub);
  }
  sqlite3_finalize(val);
  sqlite3_finalize(sub);
  if (sqlite3_exec(d.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  return key;
}

// One listing a run: ours through the API, the peer stepping one statement, and (for
// scale) SQLite running one statement a entry from the last one, as a call that must see
// other processes' changes has to.  Reports the cost per entry of each; "ratio" is ours
// over the single statement.
template <typename Ours, typename Peer, typename PerCall>
void ListSideBySide(benchmark::State &state, int n, Ours ours, Peer peer, PerCall perCall) {
  double tOurs = 0, tPeer = 0, tCall = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    auto a = Clock::now();
    if (ours() != n) std::abort();
    auto b = Clock::now();
    if (peer() != n) std::abort();
    auto c = Clock::now();
    if (perCall() != n) std::abort();
    auto d = Clock::now();
    tOurs += std::chrono::duration<double>(b - a).count();
    tPeer += std::chrono::duration<double>(c - b).count();
    tCall += std::chrono::duration<double>(d - c).count();
    ++runs;
  }
  state.counters["registry_ns_per_entry"] = 1e9 * tOurs / (double(runs) * n);
  state.counters["sqlite_ns_per_entry"] = 1e9 * tPeer / (double(runs) * n);
  state.counters["sqlite_per_call_ns_per_entry"] = 1e9 * tCall / (double(runs) * n);
  state.counters["ratio"] = tOurs / tPeer;
}

// The per-call peer: one keyset statement a entry, each its own read transaction.
int PeerPerCall(Direct &d, const char *sql, const std::string &key, bool byName) {
  sqlite3_int64 id;
  {
    sqlite3_stmt *st;
    sqlite3_prepare_v2(d.db, "SELECT id FROM keys WHERE path = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_STATIC);
    id = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_finalize(st);
  }
  sqlite3_stmt *st;
  sqlite3_prepare_v2(d.db, sql, -1, &st, nullptr);
  std::string last;
  sqlite3_int64 lastRow = -1;
  int count = 0;
  for (;; ++count) {
    sqlite3_bind_int64(st, 1, id);
    if (byName)
      sqlite3_bind_text(st, 2, last.c_str(), static_cast<int>(last.size()), SQLITE_STATIC);
    else
      sqlite3_bind_int64(st, 2, lastRow);
    if (sqlite3_step(st) != SQLITE_ROW) break;
    if (byName)
      last.assign(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                  sqlite3_column_bytes(st, 0));
    else
      lastRow = sqlite3_column_int64(st, 1);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  return count;
}

int PeerList(Direct &d, const char *sql, const std::string &key) {
  sqlite3_int64 id;
  {
    sqlite3_stmt *st;
    sqlite3_prepare_v2(d.db, "SELECT id FROM keys WHERE path = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_STATIC);
    id = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_finalize(st);
  }
  sqlite3_stmt *st;
  sqlite3_prepare_v2(d.db, sql, -1, &st, nullptr);
  sqlite3_bind_int64(st, 1, id);
  int count = 0;
  size_t sum = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    sum += static_cast<size_t>(sqlite3_column_bytes(st, 0));
    if (sqlite3_column_count(st) > 1) sum += static_cast<size_t>(sqlite3_column_bytes(st, 1));
    ++count;
  }
  benchmark::DoNotOptimize(sum);
  sqlite3_finalize(st);
  return count;
}

void BM_EnumValues(benchmark::State &state) {
  MakeHive();
  const int n = static_cast<int>(state.range(0));
  std::string key = EnumKey(n);
  Direct direct;
  ListSideBySide(
      state, n,
      [&] {
        HKEY k;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
          std::abort();
        char name[64];
        BYTE data[64];
        int count = 0;
        for (DWORD i = 0;; ++i) {
          DWORD cch = sizeof name, cb = sizeof data, type;
          if (RegEnumValueA(k, i, name, &cch, nullptr, &type, data, &cb) != ERROR_SUCCESS) break;
          ++count;
        }
        RegCloseKey(k);
        return count;
      },
      [&] {
        return PeerList(direct, "SELECT name, data FROM vals WHERE key = ?1 ORDER BY rowid", key);
      },
      [&] {
        return PeerPerCall(
            direct,
            "SELECT data, rowid FROM vals WHERE key = ?1 AND rowid > ?2 ORDER BY rowid LIMIT 1",
            key, false);
      });
}

void BM_EnumSubkeys(benchmark::State &state) {
  MakeHive();
  const int n = static_cast<int>(state.range(0));
  std::string key = EnumKey(n);
  Direct direct;
  ListSideBySide(
      state, n,
      [&] {
        HKEY k;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
          std::abort();
        char name[64];
        int count = 0;
        for (DWORD i = 0; RegEnumKeyA(k, i, name, sizeof name) == ERROR_SUCCESS; ++i) ++count;
        RegCloseKey(k);
        return count;
      },
      [&] {
        return PeerList(direct, "SELECT name FROM keys WHERE parent = ?1 ORDER BY name", key);
      },
      [&] {
        return PeerPerCall(
            direct, "SELECT name FROM keys WHERE parent = ?1 AND name > ?2 ORDER BY name LIMIT 1",
            key, true);
      });
}

// Sizes of 100 to 100000 entries a key; TOLVEN_BENCH_ENUM_MAX lowers the largest.
void EnumSizes(benchmark::internal::Benchmark *b) {
  long most = 100000;
  if (const char *m = std::getenv("TOLVEN_BENCH_ENUM_MAX")) most = std::atol(m);
  for (long n = 100; n <= most; n *= 10) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_EnumValues)->Apply(EnumSizes);
BENCHMARK(BM_EnumSubkeys)->Apply(EnumSizes);

}  // namespace

BENCHMARK_MAIN();
