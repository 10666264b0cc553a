// Hive databases of the registry.  Each hive is one SQLite file in WAL mode, so readers
// never wait for a writer and a process killed in the middle of a write leaves the last
// committed state behind.  Names compare with SQLite's NOCASE collation, which folds ASCII
// letters only, as the platform's registry does for the characters our callers use.
#include "registry_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tolven::reg {
namespace {

Hive g_hives[kHiveCount];

const char *const kFileNames[kHiveCount] = {"classes.db", "user.db", "machine.db"};
const char *const kOverrides[kHiveCount] = {"TOLVEN_HKCR", "TOLVEN_HKCU", "TOLVEN_HKLM"};

// The key path is the lookup key of a key row; its parent and name serve enumeration and
// cascading deletion.  Key ids are never reused (AUTOINCREMENT): an id outlives its key in
// the handles that name it, and must not come to name another key.  Values keep their first-written row, so their rowid is the order
// in which they were first written.
const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " path TEXT NOT NULL UNIQUE COLLATE NOCASE,"
    " class TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX IF NOT EXISTS keys_parent ON keys(parent, name);"
    "CREATE TABLE IF NOT EXISTS vals("
    " key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " UNIQUE(key, name));"
    "INSERT OR IGNORE INTO keys(id, parent, name, path) VALUES(1, NULL, '', '');"
    "PRAGMA user_version = 1;";

const char *const kSql[kStmtCount] = {
    /* kFindKey */ "SELECT id, path FROM keys WHERE path = ?1",
    /* kFindKeyUnder */
    "SELECT id, path FROM keys WHERE path = ?1 AND EXISTS(SELECT 1 FROM keys WHERE id = ?2)",
    /* kKeyExists */ "SELECT 1 FROM keys WHERE id = ?1",
    /* kInsertKey */ "INSERT INTO keys(parent, name, path, class) VALUES(?1, ?2, ?3, ?4)",
    /* kHasChildren */ "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1",
    /* kDeleteKey */ "DELETE FROM keys WHERE id = ?1",
    /* kDeleteChildren */ "DELETE FROM keys WHERE parent = ?1",
    /* kGetValue */ "SELECT type, data FROM vals WHERE key = ?1 AND name = ?2",
    /* kSetValue */
    "INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4)"
    " ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data",
    /* kDeleteValue */ "DELETE FROM vals WHERE key = ?1 AND name = ?2",
    /* kDeleteValues */ "DELETE FROM vals WHERE key = ?1",
    /* kEnumKey */ "SELECT name, class FROM keys WHERE parent = ?1 ORDER BY name LIMIT 1 OFFSET ?2",
    /* kEnumValue */
    "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY rowid LIMIT 1 OFFSET ?2",
    /* kKeyInfo */ "SELECT class FROM keys WHERE id = ?1",
    /* kSubkeyInfo */
    "SELECT count(*), ifnull(max(length(CAST(name AS BLOB))), 0),"
    " ifnull(max(length(CAST(class AS BLOB))), 0) FROM keys WHERE parent = ?1",
    /* kValueInfo */
    "SELECT count(*), ifnull(max(length(CAST(name AS BLOB))), 0), ifnull(max(length(data)), 0)"
    " FROM vals WHERE key = ?1",
    /* kBegin */ "BEGIN IMMEDIATE",
    /* kCommit */ "COMMIT",
    /* kRollback */ "ROLLBACK",
};

std::string HivePath(int id) {
  const char *over = std::getenv(kOverrides[id]);
  if (over && *over) return over;
  std::string dir;
  if (const char *d = std::getenv("TOLVEN_REGISTRY_DIR"); d && *d) {
    dir = d;
  } else if (const char *x = std::getenv("XDG_CONFIG_HOME"); x && *x) {
    dir = std::string(x) + "/tolven";
  } else {
    const char *home = std::getenv("HOME");
    dir = std::string(home && *home ? home : ".") + "/.config/tolven";
  }
  return dir + "/" + kFileNames[id];
}

// mkdir -p for the directory part of path.
bool MakeParents(const std::string &path) {
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return true;
}

int BusyTimeoutMs() {
  const char *t = std::getenv("TOLVEN_REGISTRY_TIMEOUT");
  if (t && *t) {
    long v = std::strtol(t, nullptr, 10);
    if (v >= 0) return static_cast<int>(v);
  }
  return 10000;
}

void Report(Hive *h, const char *what) {
  if (h->reported) return;
  h->reported = true;
  std::fprintf(stderr, "tolven: registry hive %s %s\n", h->path.c_str(), what);
}

void Close(Hive *h) {
  for (auto &s : h->stmt) {
    sqlite3_finalize(s);
    s = nullptr;
  }
  if (h->db) sqlite3_close_v2(h->db);
  *h = Hive{};
}

// Whether the file already holds a hive.  A database that holds tables of something else
// is not taken over.
bool HasTable(Hive *h, int *rc) {
  sqlite3_stmt *st = nullptr;
  *rc = sqlite3_prepare_v2(h->db,
                           "SELECT count(*), ifnull(sum(type = 'table' AND name = 'vals'), 0)"
                           " FROM sqlite_master",
                           -1, &st, nullptr);
  if (*rc != SQLITE_OK) return false;
  *rc = sqlite3_step(st);
  bool found = false;
  if (*rc == SQLITE_ROW) {
    found = sqlite3_column_int(st, 1) != 0;
    *rc = !found && sqlite3_column_int(st, 0) ? SQLITE_NOTADB : SQLITE_OK;
    if (*rc == SQLITE_NOTADB) Report(h, "holds other data and is not a registry hive");
  }
  sqlite3_finalize(st);
  return found;
}

// Brings a freshly opened connection into working order: WAL, foreign keys (they carry
// the cascading deletes), the schema.
LONG Prepare(Hive *h) {
  sqlite3_busy_timeout(h->db, BusyTimeoutMs());
  sqlite3_extended_result_codes(h->db, 1);
  int rc = SQLITE_OK;
  if (!h->readOnly) {
    // Switching a new file to WAL while another process does the same answers BUSY at
    // once, without the busy handler: wait here as the busy handler would.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(BusyTimeoutMs());
    while ((rc = sqlite3_exec(h->db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL",
                              nullptr, nullptr, nullptr)) == SQLITE_BUSY &&
           std::chrono::steady_clock::now() < deadline)
      usleep(2000);
    if (rc != SQLITE_OK) return HiveResult(h, rc);
  }
  rc = sqlite3_exec(h->db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return HiveResult(h, rc);
  bool present = HasTable(h, &rc);
  if (rc != SQLITE_OK) return HiveResult(h, rc);
  if (present) return ERROR_SUCCESS;
  if (h->readOnly) {
    h->absent = true;
    return ERROR_SUCCESS;
  }
  // Several processes may create the same hive at once; the write lock orders them.
  std::string sql = std::string("BEGIN IMMEDIATE;") + kSchema + "COMMIT;";
  rc = sqlite3_exec(h->db, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_exec(h->db, "ROLLBACK", nullptr, nullptr, nullptr);
    return HiveResult(h, rc);
  }
  return ERROR_SUCCESS;
}

}  // namespace

std::mutex &RegistryLock() {
  static std::mutex m;
  return m;
}

const char *HiveFileName(int id) {
  Hive *h = &g_hives[id];
  if (h->path.empty()) h->path = HivePath(id);
  return h->path.c_str();
}

LONG HiveOpen(int id, Hive **out) {
  Hive *h = &g_hives[id];
  *out = h;
  if (h->failure != ERROR_SUCCESS) return h->failure;
  if (h->db || h->absent) return ERROR_SUCCESS;
  h->path = HivePath(id);

  // A hive whose file grants no write permission is read-only even to a process that
  // could write it anyway (root), as a read-only file is on the platform.
  struct stat st;
  bool exists = stat(h->path.c_str(), &st) == 0;
  if (exists && ((st.st_mode & 0222) == 0 || access(h->path.c_str(), W_OK) != 0))
    h->readOnly = true;
  if (!exists && !MakeParents(h->path)) {
    h->absent = h->readOnly = true;
    return ERROR_SUCCESS;
  }
  int flags = h->readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  int rc = sqlite3_open_v2(h->path.c_str(), &h->db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK && !exists) {
    // No file and no way to make one: an empty hive that cannot be written.
    sqlite3_close_v2(h->db);
    h->db = nullptr;
    h->absent = h->readOnly = true;
    return ERROR_SUCCESS;
  }
  LONG err = rc == SQLITE_OK ? Prepare(h) : HiveResult(h, rc);
  if (err != ERROR_SUCCESS) {
    bool reported = h->reported;
    std::string path = h->path;
    Close(h);
    h->path = path;
    h->reported = reported;
    h->failure = err;
    if (err != ERROR_BADDB) h->failure = ERROR_SUCCESS;  // busy or I/O: try again next call
    return err;
  }
  return ERROR_SUCCESS;
}

void HivesClose() {
  for (Hive &h : g_hives) Close(&h);
}

sqlite3_stmt *HiveStmt(Hive *h, StmtId s, LONG *err) {
  sqlite3_stmt *&st = h->stmt[s];
  if (!st) {
    int rc = sqlite3_prepare_v3(h->db, kSql[s], -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) {
      *err = HiveResult(h, rc);
      st = nullptr;
      return nullptr;
    }
  } else {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
  }
  return st;
}

LONG HiveResult(Hive *h, int rc) {
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return ERROR_SUCCESS;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
    case SQLITE_ERROR:  // tables of the wrong shape: not a hive of ours
      Report(h, (std::string("is damaged and cannot be used: ") +
                 (h->db ? sqlite3_errmsg(h->db) : sqlite3_errstr(rc)))
                    .c_str());
      h->failure = ERROR_BADDB;
      return ERROR_BADDB;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_BUSY;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return ERROR_ACCESS_DENIED;
    case SQLITE_FULL:
      return ERROR_DISK_FULL;
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_TOOBIG:
      return ERROR_INVALID_PARAMETER;
    case SQLITE_CONSTRAINT:
      // The only constraint a correct caller can hit: the key went away under it.
      return rc == SQLITE_CONSTRAINT_FOREIGNKEY ? ERROR_KEY_DELETED : ERROR_ALREADY_EXISTS;
    case SQLITE_CANTOPEN:
      return ERROR_CANTOPEN;
    default:
      return ERROR_REGISTRY_IO_FAILED;
  }
}

LONG HiveStep(Hive *h, sqlite3_stmt *st) {
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  return rc == SQLITE_DONE ? ERROR_SUCCESS : HiveResult(h, rc);
}

LONG HiveExec(Hive *h, StmtId s) {
  LONG err = ERROR_SUCCESS;
  sqlite3_stmt *st = HiveStmt(h, s, &err);
  return st ? HiveStep(h, st) : err;
}

HiveTxn::HiveTxn(Hive *h) : h_(h), status_(HiveExec(h, kBegin)) { open_ = status_ == 0; }

HiveTxn::~HiveTxn() {
  if (open_) HiveExec(h_, kRollback);
}

LONG HiveTxn::commit() {
  if (!open_) return status_;
  open_ = false;
  LONG err = HiveExec(h_, kCommit);
  if (err != ERROR_SUCCESS) HiveExec(h_, kRollback);
  return err;
}

}  // namespace tolven::reg
