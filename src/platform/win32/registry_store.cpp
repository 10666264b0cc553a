// Hive databases of the registry.  Each hive is one SQLite file in WAL mode, so readers
// never wait for a writer and a process killed in the middle of a write leaves the last
// committed state behind.  Names compare with SQLite's NOCASE collation, which folds ASCII
// letters only, as the platform's registry does for the characters our callers use.
#include "registry_store.h"

#include "win32/invariant.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tolven::reg {
namespace {

Hive g_hives[kHiveCount];
uint64_t g_serial = 0;

const char *const kFileNames[kHiveCount] = {"classes.db", "user.db", "machine.db"};
const char *const kOverrides[kHiveCount] = {"TOLVEN_HKCR", "TOLVEN_HKCU", "TOLVEN_HKLM"};

// The key path is the lookup key of a key row; its parent and name serve enumeration and
// cascading deletion.  Key ids are never reused (AUTOINCREMENT): an id outlives its key in
// the handles that name it, and must not come to name another key.  Values keep their first-written
// row, so their rowid is the order in which they were first written; the index on their key lets an
// enumeration step from one value to the next in that order.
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
    "CREATE INDEX IF NOT EXISTS vals_key ON vals(key);"
    "PRAGMA user_version = 2;";
constexpr int kSchemaVersion = 2;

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
    "SELECT name, type, data, rowid FROM vals WHERE key = ?1 ORDER BY rowid LIMIT 1 OFFSET ?2",
    /* kNextKey */
    "SELECT name, class FROM keys WHERE parent = ?1 AND name > ?2 ORDER BY name LIMIT 1",
    /* kNextValue */
    "SELECT name, type, data, rowid FROM vals WHERE key = ?1 AND rowid > ?2 ORDER BY rowid LIMIT 1",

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
    /* kSavepoint */ "SAVEPOINT call",
    /* kRelease */ "RELEASE call",
    /* kRollbackTo */ "ROLLBACK TO call",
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

std::string Folder(const std::string &path) {
  size_t cut = path.rfind('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

// mkdir -p for the directory part of path.  Folders we make hold a user's configuration:
// private to the user, as the XDG base directory rules ask.  On failure *why names the
// folder.
bool MakeParents(const std::string &path, std::string *why) {
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      *why = "cannot be created: folder " + part + " cannot be made (" + std::strerror(errno) + ")";
      return false;
    }
  }
  return true;
}

// Percent-encodes a host path for a SQLite URI.
std::string UriOf(const std::string &path) {
  std::string out = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/._-~", c)) {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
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

int Exec(Hive *h, const char *sql) { return sqlite3_exec(h->db, sql, nullptr, nullptr, nullptr); }

int UserVersion(Hive *h, int *rc) {
  sqlite3_stmt *st = nullptr;
  int v = 0;
  *rc = sqlite3_prepare_v2(h->db, "PRAGMA user_version", -1, &st, nullptr);
  if (*rc == SQLITE_OK && (*rc = sqlite3_step(st)) == SQLITE_ROW) {
    v = sqlite3_column_int(st, 0);
    *rc = SQLITE_OK;
  }
  sqlite3_finalize(st);
  return v;
}

// Brings a freshly opened connection into working order.  The file is read before
// anything is changed: a database of another program is left exactly as it was (no
// switch to WAL, no schema).  Then WAL, foreign keys (they carry the cascading deletes)
// and the schema, on a hive that can be written.
LONG Prepare(Hive *h) {
  sqlite3_busy_timeout(h->db, BusyTimeoutMs());
  sqlite3_extended_result_codes(h->db, 1);
  int rc = SQLITE_OK;
  bool present = HasTable(h, &rc);
  if (rc != SQLITE_OK) return HiveResult(h, rc);
  rc = Exec(h, "PRAGMA foreign_keys=ON");
  if (rc != SQLITE_OK) return HiveResult(h, rc);
  if (h->readOnly) {
    h->absent = !present;
    return ERROR_SUCCESS;
  }
  // Switching a new file to WAL while another process does the same answers BUSY at
  // once, without the busy handler: wait here as the busy handler would.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(BusyTimeoutMs());
  while ((rc = Exec(h, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL")) == SQLITE_BUSY &&
         std::chrono::steady_clock::now() < deadline)
    usleep(2000);
  if (rc != SQLITE_OK) return HiveResult(h, rc);
  if (present) {
    int version = UserVersion(h, &rc);
    if (rc != SQLITE_OK) return HiveResult(h, rc);
    if (version >= kSchemaVersion) return ERROR_SUCCESS;
  }
  // Several processes may create (or bring up to date) the same hive at once; the write
  // lock orders them, and every statement of the schema may run again.
  std::string sql = std::string("BEGIN IMMEDIATE;") + kSchema + "COMMIT;";
  rc = Exec(h, sql.c_str());
  if (rc != SQLITE_OK) {
    Exec(h, "ROLLBACK");
    return HiveResult(h, rc);
  }
  return ERROR_SUCCESS;
}

// Opens the file as it is; a hive in WAL mode that nobody has open, in a folder that
// cannot be written, has no shared-memory file and no way to make one: it is read as an
// unchanging file then (its writers need the folder, which is not ours).
int OpenDb(Hive *h, bool immutable) {
  int flags = h->readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  flags |= SQLITE_OPEN_NOMUTEX;
  if (!immutable) return sqlite3_open_v2(h->path.c_str(), &h->db, flags, nullptr);
  std::string uri = UriOf(h->path) + "?immutable=1";
  return sqlite3_open_v2(uri.c_str(), &h->db, flags | SQLITE_OPEN_URI, nullptr);
}

}  // namespace

RegistryMutex &RegistryLock() {
  static RegistryMutex m;
  return m;
}

const char *HiveFileName(int id) {
  TOLVEN_INVARIANT(RegistryLock().HeldHere());
  TOLVEN_INVARIANT(id >= 0 && id < kHiveCount);
  Hive *h = &g_hives[id];
  if (h->path.empty()) h->path = HivePath(id);
  return h->path.c_str();
}

LONG HiveOpen(int id, Hive **out) {
  TOLVEN_INVARIANT(RegistryLock().HeldHere());
  TOLVEN_INVARIANT(id >= 0 && id < kHiveCount && out != nullptr);
  Hive *h = &g_hives[id];
  *out = h;
  if (h->failure != ERROR_SUCCESS) return h->failure;
  if (h->db || h->absent) return ERROR_SUCCESS;
  h->path = HivePath(id);
  h->serial = ++g_serial;

  // A hive whose file grants no write permission is read-only even to a process that
  // could write it anyway (root), as a read-only file is on the platform; so is one in a
  // folder we cannot write, where its journal cannot be kept.
  const std::string folder = Folder(h->path);
  struct stat st;
  bool exists = stat(h->path.c_str(), &st) == 0;
  if (exists) {
    if (access(folder.c_str(), W_OK | X_OK) != 0)
      h->denied =
          "cannot be written: folder " + folder + " is not writable (" + std::strerror(errno) + ")";
    else if ((st.st_mode & 0222) == 0 || access(h->path.c_str(), W_OK) != 0)
      h->denied = "cannot be written: the file is read-only";
    h->readOnly = !h->denied.empty();
  } else {
    // A new hive holds one user's settings: private to its owner from the first byte.
    int fd = -1;
    if (MakeParents(h->path, &h->denied)) {
      fd = open(h->path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0 && errno != EEXIST)
        h->denied = "cannot be created: folder " + folder + " is not writable (" +
                    std::strerror(errno) + ")";
    }
    if (fd >= 0) close(fd);
    if (!h->denied.empty()) {
      // No file and no way to make one: an empty hive that cannot be written.
      h->absent = h->readOnly = true;
      return ERROR_SUCCESS;
    }
  }
  int rc = OpenDb(h, false);
  LONG err = rc == SQLITE_OK ? Prepare(h) : HiveResult(h, rc);
  if (h->readOnly && (err == ERROR_CANTOPEN || err == ERROR_ACCESS_DENIED)) {
    sqlite3_close_v2(h->db);
    h->db = nullptr;
    rc = OpenDb(h, true);
    err = rc == SQLITE_OK ? Prepare(h) : HiveResult(h, rc);
  }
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
  TOLVEN_INVARIANT(RegistryLock().HeldHere());
  for (Hive &h : g_hives) Close(&h);
}

sqlite3_stmt *HiveStmt(Hive *h, StmtId s, LONG *err) {
  TOLVEN_INVARIANT(RegistryLock().HeldHere());
  // A statement id without its text in kSql: the two lists have gone out of step.
  TOLVEN_INVARIANT(h != nullptr && s >= 0 && s < kStmtCount && kSql[s] != nullptr);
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
  TOLVEN_INVARIANT(RegistryLock().HeldHere());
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
  TOLVEN_INVARIANT(RegistryLock().HeldHere());
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  return rc == SQLITE_DONE ? ERROR_SUCCESS : HiveResult(h, rc);
}

LONG HiveExec(Hive *h, StmtId s) {
  LONG err = ERROR_SUCCESS;
  sqlite3_stmt *st = HiveStmt(h, s, &err);
  return st ? HiveStep(h, st) : err;
}

LONG HiveDenied(Hive *h) {
  TOLVEN_INVARIANT(RegistryLock().HeldHere());
  if (!h->deniedReported && !h->denied.empty()) {
    h->deniedReported = true;
    std::fprintf(stderr, "tolven: registry hive %s %s\n", h->path.c_str(), h->denied.c_str());
  }
  return ERROR_ACCESS_DENIED;
}

LONG HiveBatchBegin(Hive *h) {
  TOLVEN_INVARIANT(RegistryLock().HeldHere());
  if (h->batch) return ERROR_BUSY;
  if (h->readOnly) return HiveDenied(h);
  LONG err = HiveExec(h, kBegin);
  h->batch = err == ERROR_SUCCESS;
  return err;
}

LONG HiveBatchEnd(Hive *h, bool commit) {
  TOLVEN_INVARIANT(RegistryLock().HeldHere());
  if (!h->batch) return ERROR_INVALID_FUNCTION;
  TOLVEN_INVARIANT(h->db != nullptr);  // a batch lives only on an open hive
  h->batch = false;
  // A failure that SQLite answers by rolling back (a full disk) has already ended it.
  if (sqlite3_get_autocommit(h->db)) return commit ? ERROR_REGISTRY_IO_FAILED : ERROR_SUCCESS;
  if (!commit) return HiveExec(h, kRollback);
  LONG err = HiveExec(h, kCommit);
  if (err != ERROR_SUCCESS) HiveExec(h, kRollback);
  return err;
}

HiveTxn::HiveTxn(Hive *h) : h_(h), status_(HiveExec(h, h->batch ? kSavepoint : kBegin)) {
  open_ = status_ == 0;
}

HiveTxn::~HiveTxn() {
  TOLVEN_INVARIANT(RegistryLock().HeldHere());
  if (!open_) return;
  if (h_->batch) {
    HiveExec(h_, kRollbackTo);
    HiveExec(h_, kRelease);
  } else {
    HiveExec(h_, kRollback);
  }
}

LONG HiveTxn::commit() {
  TOLVEN_INVARIANT(RegistryLock().HeldHere());
  if (!open_) return status_;
  open_ = false;
  if (h_->batch) return HiveExec(h_, kRelease);
  LONG err = HiveExec(h_, kCommit);
  if (err != ERROR_SUCCESS) HiveExec(h_, kRollback);
  return err;
}

}  // namespace tolven::reg
