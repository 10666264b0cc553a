// The registry's storage: one SQLite database per hive, its schema, its prepared
// statements and the translation of SQLite failures into the platform's result codes.
// Callers hold the registry lock (RegistryLock) around every use.
#ifndef TOLVEN_PLATFORM_WIN32_REGISTRY_STORE_H
#define TOLVEN_PLATFORM_WIN32_REGISTRY_STORE_H

#include "win32/winreg.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace tolven::reg {

enum HiveId { kClasses = 0, kUser = 1, kMachine = 2, kHiveCount = 3 };

// The root key of every hive has this id; its path is the empty text.
constexpr int64_t kRootId = 1;

enum StmtId {
  kFindKey,         // ?1 path -> id, path
  kFindKeyUnder,    // ?1 path, ?2 id of the key it must lie under -> id, path
  kKeyExists,       // ?1 id
  kInsertKey,       // ?1 parent, ?2 name, ?3 path, ?4 class
  kHasChildren,     // ?1 id
  kDeleteKey,       // ?1 id
  kDeleteChildren,  // ?1 parent
  kGetValue,        // ?1 key, ?2 name -> type, data
  kSetValue,        // ?1 key, ?2 name, ?3 type, ?4 data
  kDeleteValue,     // ?1 key, ?2 name
  kDeleteValues,    // ?1 key
  kEnumKey,         // ?1 parent, ?2 index -> name, class
  kEnumValue,       // ?1 key, ?2 index -> name, type, data, rowid
  kNextKey,         // ?1 parent, ?2 name of the previous subkey -> name, class
  kNextValue,       // ?1 key, ?2 rowid of the previous value -> name, type, data, rowid
  kKeyInfo,         // ?1 id -> class
  kSubkeyInfo,      // ?1 parent -> count, longest name, longest class
  kValueInfo,       // ?1 key -> count, longest name, longest data
  kBegin,
  kCommit,
  kRollback,
  kSavepoint,
  kRelease,
  kRollbackTo,
  kStmtCount
};

struct Hive {
  std::string path;  // host file
  sqlite3 *db = nullptr;
  bool readOnly = false;
  LONG failure = ERROR_SUCCESS;  // set when the hive cannot be used at all
  bool absent = false;           // no file and none can be made: reads find nothing
  bool reported = false;
  std::string denied;  // why writing is not possible, told once at the first write
  bool deniedReported = false;
  bool batch = false;   // a transaction of the caller's is open (HiveBatch)
  uint64_t serial = 0;  // which opening of the file this is
  sqlite3_stmt *stmt[kStmtCount] = {};
};

// The lock that guards the hives and the open handles.  Debug builds remember which thread
// holds it, so that the functions below can check that their caller does.
class RegistryMutex {
 public:
  void lock() {
    m_.lock();
#ifndef NDEBUG
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
#endif
  }
  void unlock() {
#ifndef NDEBUG
    owner_.store(std::thread::id(), std::memory_order_relaxed);
#endif
    m_.unlock();
  }
  // Whether this thread holds the lock; always true where NDEBUG leaves it unknown.
  bool HeldHere() const {
#ifndef NDEBUG
    return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
#else
    return true;
#endif
  }

 private:
  std::mutex m_;
#ifndef NDEBUG
  std::atomic<std::thread::id> owner_{};
#endif
};

RegistryMutex &RegistryLock();

// Opens the hive on first use.  ERROR_SUCCESS with an absent hive is possible: the
// caller checks Hive::absent.
LONG HiveOpen(int id, Hive **out);
void HivesClose();
const char *HiveFileName(int id);

// The prepared statement, reset and with its bindings cleared; null when it cannot be
// prepared (*err then holds the result code).
sqlite3_stmt *HiveStmt(Hive *h, StmtId s, LONG *err);

// Maps a SQLite result to the platform's code.  A damaged file is reported once on
// standard error and marks the hive unusable.
LONG HiveResult(Hive *h, int rc);

// Steps a bound statement that returns no rows, and resets it.
LONG HiveStep(Hive *h, sqlite3_stmt *st);
// Runs a statement that takes no parameters and returns no rows.
LONG HiveExec(Hive *h, StmtId s);

// ERROR_ACCESS_DENIED for a write to a hive that cannot be written, told once on standard
// error with the reason (the folder or file that cannot be written).
LONG HiveDenied(Hive *h);

// The caller's own transaction over many calls: begin waits for the write lock as any
// write does; end commits or rolls back everything since.
LONG HiveBatchBegin(Hive *h);
LONG HiveBatchEnd(Hive *h, bool commit);

// A write transaction: BEGIN IMMEDIATE on construction, rolled back unless committed.
// Inside a batch it is a savepoint, so a failed call undoes only itself.
class HiveTxn {
 public:
  explicit HiveTxn(Hive *h);
  ~HiveTxn();
  LONG status() const { return status_; }
  LONG commit();

 private:
  Hive *h_;
  LONG status_;
  bool open_ = false;
};

}  // namespace tolven::reg

#endif
