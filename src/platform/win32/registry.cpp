// The registry functions: key handles, the argument rules of each call and the
// data-length rules (bytes and lengths come back exactly as written; a buffer too small
// gives ERROR_MORE_DATA and the size needed).
//
// A handle names a key row by id, so a handle to a key that another handle or another
// process deleted answers ERROR_KEY_DELETED, as on the platform.  RegDeleteKeyA refuses a
// key that still has subkeys (the platform's NT behaviour, whatever platform version is
// reported); RegDeleteTreeA removes whole trees.  Keys carry no last-write time: the
// FILETIME results are zero.
//
// Enumeration is by index, as on the platform: index i is the i-th subkey by name or the
// i-th value in the order values were first written, so deleting an entry moves the
// later ones down by one.  Each handle keeps a cursor at the entry it last gave; asking
// for the next index while the hive is unchanged is one step from there, so listing a key
// costs as much as reading its entries once.  Any other index, or any change to the hive
// since (by this process or another), counts from the start again.
#include "win32/winreg.h"
#include "win32/hives.h"

#include "win32/invariant.h"
#include "registry_store.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

using namespace tolven::reg;

namespace {

// Where the last enumeration of a handle stopped.
struct Cursor {
  bool valid = false;
  DWORD index = 0;
  uint64_t serial = 0;   // the opening of the hive it was taken in
  unsigned version = 0;  // the hive's data version its step saw (changes at each commit)
  int64_t changes = 0;   // rows this process had changed then (committed or not)
  std::string name;      // subkeys: the name at index
  int64_t rowid = 0;     // values: the row at index
};

struct Key {
  int hive;
  int64_t id;
  std::string path;  // as stored: the case in which each part was first written
  REGSAM access;
  Cursor subkeys, values;
};

std::unordered_set<Key *> g_open;
Key g_roots[kHiveCount] = {{kClasses, kRootId, "", KEY_ALL_ACCESS, {}, {}},
                           {kUser, kRootId, "", KEY_ALL_ACCESS, {}, {}},
                           {kMachine, kRootId, "", KEY_ALL_ACCESS, {}, {}}};

constexpr size_t kMaxKeyName = TOLVEN_REG_MAX_KEY_NAME;
constexpr size_t kMaxValueName = TOLVEN_REG_MAX_VALUE_NAME;
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE;

Key *Lookup(HKEY h) {
  TOLVEN_INVARIANT(RegistryLock().HeldHere());  // g_open is shared by every thread
  if (h == HKEY_CLASSES_ROOT) return &g_roots[kClasses];
  if (h == HKEY_CURRENT_USER) return &g_roots[kUser];
  if (h == HKEY_LOCAL_MACHINE) return &g_roots[kMachine];
  Key *k = reinterpret_cast<Key *>(h);
  return g_open.count(k) ? k : nullptr;
}

bool IsRoot(const Key *k) { return k >= g_roots && k < g_roots + kHiveCount; }

// The handle and its hive, checked for the rights the operation needs.
LONG Use(HKEY h, REGSAM need, Key **key, Hive **hive) {
  *key = Lookup(h);
  if (!*key) return ERROR_INVALID_HANDLE;
  LONG err = HiveOpen((*key)->hive, hive);
  if (err != ERROR_SUCCESS) return err;
  if ((need & kWriteRights) && (*hive)->readOnly) return HiveDenied(*hive);
  if ((need & (*key)->access) != need) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// Splits a subkey path into its parts.  A leading backslash is refused as the platform
// does; doubled and trailing backslashes are tolerated.
constexpr size_t kMaxDepth = TOLVEN_REG_MAX_DEPTH;

LONG SplitPath(const char *sub, std::vector<std::string_view> *parts) {
  parts->clear();
  if (!sub || !*sub) return ERROR_SUCCESS;
  if (*sub == '\\') return ERROR_BAD_PATHNAME;
  std::string_view rest(sub);
  while (!rest.empty()) {
    size_t cut = rest.find('\\');
    std::string_view part = rest.substr(0, cut);
    if (part.size() > kMaxKeyName || parts->size() == kMaxDepth) return ERROR_INVALID_PARAMETER;
    if (!part.empty()) parts->push_back(part);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  }
  return ERROR_SUCCESS;
}

std::string Join(const std::string &base, std::string_view name) {
  std::string out = base;
  if (!out.empty()) out += '\\';
  out += name;
  return out;
}

std::string Below(const Key *base, const std::vector<std::string_view> &parts) {
  std::string path = base->path;
  for (std::string_view part : parts) path = Join(path, part);
  return path;
}

void BindText(sqlite3_stmt *st, int i, std::string_view s) {
  sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
}

// Finds the key at path below base (which must still exist).
LONG FindKey(Hive *h, const Key *base, const std::string &path, int64_t *id, std::string *stored) {
  if (h->absent) return ERROR_FILE_NOT_FOUND;
  LONG err = ERROR_SUCCESS;
  bool under = base->id != kRootId;
  sqlite3_stmt *st = HiveStmt(h, under ? kFindKeyUnder : kFindKey, &err);
  if (!st) return err;
  BindText(st, 1, path);
  if (under) sqlite3_bind_int64(st, 2, base->id);
  int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    *id = sqlite3_column_int64(st, 0);
    stored->assign(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)),
                   sqlite3_column_bytes(st, 1));
    sqlite3_reset(st);
    return ERROR_SUCCESS;
  }
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) return HiveResult(h, rc);
  return ERROR_FILE_NOT_FOUND;
}

// ERROR_KEY_DELETED when the handle's key is gone, otherwise `otherwise`.
LONG GoneOr(Hive *h, const Key *k, LONG otherwise) {
  if (k->id == kRootId) return otherwise;
  LONG err = ERROR_SUCCESS;
  sqlite3_stmt *st = HiveStmt(h, kKeyExists, &err);
  if (!st) return err;
  sqlite3_bind_int64(st, 1, k->id);
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc == SQLITE_DONE) return ERROR_KEY_DELETED;
  return rc == SQLITE_ROW ? otherwise : HiveResult(h, rc);
}

HKEY NewHandle(int hive, int64_t id, std::string path, REGSAM access) {
  TOLVEN_INVARIANT(RegistryLock().HeldHere());
  Key *k = new Key{hive, id, std::move(path), access, {}, {}};
  g_open.insert(k);
  return reinterpret_cast<HKEY>(k);
}

// Rights a new handle gets: what was asked for, less what a read-only hive cannot give.
LONG Grant(Hive *h, REGSAM sam, REGSAM *granted) {
  if (sam & MAXIMUM_ALLOWED) {
    *granted = h->readOnly ? KEY_READ : KEY_ALL_ACCESS;
    return ERROR_SUCCESS;
  }
  if (h->readOnly && (sam & kWriteRights)) return HiveDenied(h);
  *granted = sam;
  return ERROR_SUCCESS;
}

LONG OpenKey(HKEY hKey, LPCSTR sub, REGSAM sam, PHKEY out) {
  if (!out) return ERROR_INVALID_PARAMETER;
  *out = nullptr;
  std::lock_guard<RegistryMutex> lock(RegistryLock());
  Key *base;
  Hive *h;
  LONG err = Use(hKey, 0, &base, &h);
  if (err != ERROR_SUCCESS) return err;
  REGSAM granted = 0;
  if ((err = Grant(h, sam, &granted)) != ERROR_SUCCESS) return err;
  std::vector<std::string_view> parts;
  if ((err = SplitPath(sub, &parts)) != ERROR_SUCCESS) return err;
  int64_t id = base->id;
  std::string stored = base->path;
  if (!parts.empty()) {
    if ((err = FindKey(h, base, Below(base, parts), &id, &stored)) != ERROR_SUCCESS)
      return err == ERROR_FILE_NOT_FOUND ? GoneOr(h, base, err) : err;
  } else if (!IsRoot(base) && (err = GoneOr(h, base, ERROR_SUCCESS)) != ERROR_SUCCESS) {
    return err;
  }
  *out = NewHandle(base->hive, id, std::move(stored), granted);
  return ERROR_SUCCESS;
}

LONG CreateKey(HKEY hKey, LPCSTR sub, LPCSTR cls, REGSAM sam, PHKEY out, LPDWORD disp) {
  if (!out) return ERROR_INVALID_PARAMETER;
  *out = nullptr;
  std::lock_guard<RegistryMutex> lock(RegistryLock());
  Key *base;
  Hive *h;
  LONG err = Use(hKey, KEY_CREATE_SUB_KEY, &base, &h);
  if (err != ERROR_SUCCESS) return err;
  REGSAM granted = 0;
  if ((err = Grant(h, sam, &granted)) != ERROR_SUCCESS) return err;
  std::vector<std::string_view> parts;
  if ((err = SplitPath(sub, &parts)) != ERROR_SUCCESS) return err;
  size_t n = parts.size();

  // Most calls open a key that exists: that needs no write transaction.
  if (n) {
    int64_t id;
    std::string stored;
    err = FindKey(h, base, Below(base, parts), &id, &stored);
    if (err == ERROR_SUCCESS) {
      if (disp) *disp = REG_OPENED_EXISTING_KEY;
      *out = NewHandle(base->hive, id, std::move(stored), granted);
      return ERROR_SUCCESS;
    }
    if (err != ERROR_FILE_NOT_FOUND) return err;
  }

  HiveTxn txn(h);
  if (txn.status() != ERROR_SUCCESS) return txn.status();
  if ((err = GoneOr(h, base, ERROR_SUCCESS)) != ERROR_SUCCESS) return err;
  int64_t id = base->id;
  std::string stored = base->path;
  bool created = false;
  for (size_t i = 0; i < n; ++i) {
    std::string path = Join(stored, parts[i]);
    int64_t child;
    std::string childPath;
    err = FindKey(h, &g_roots[base->hive], path, &child, &childPath);
    if (err == ERROR_FILE_NOT_FOUND) {
      sqlite3_stmt *st = HiveStmt(h, kInsertKey, &err);
      if (!st) return err;
      sqlite3_bind_int64(st, 1, id);
      BindText(st, 2, parts[i]);
      BindText(st, 3, path);
      BindText(st, 4, (i + 1 == n && cls) ? cls : "");
      if ((err = HiveStep(h, st)) != ERROR_SUCCESS) return err;
      child = sqlite3_last_insert_rowid(h->db);
      childPath = path;
      created = true;
    } else if (err != ERROR_SUCCESS) {
      return err;
    } else {
      created = false;
    }
    id = child;
    stored = std::move(childPath);
  }
  if ((err = txn.commit()) != ERROR_SUCCESS) return err;
  if (disp) *disp = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *out = NewHandle(base->hive, id, std::move(stored), granted);
  return ERROR_SUCCESS;
}

// Copies a name into a caller's buffer of *cch characters; on return *cch holds its
// length without the terminator.
LONG PutName(const unsigned char *text, int len, LPSTR buf, LPDWORD cch) {
  DWORD need = static_cast<DWORD>(len);
  if (!buf || *cch <= need) {
    *cch = need;
    return ERROR_MORE_DATA;
  }
  std::memcpy(buf, text, need);
  buf[need] = 0;
  *cch = need;
  return ERROR_SUCCESS;
}

// Copies value data into a caller's buffer following RegQueryValueEx's rules.
LONG PutData(sqlite3_stmt *st, int typeCol, LPDWORD type, LPBYTE data, LPDWORD cb) {
  if (type) *type = static_cast<DWORD>(sqlite3_column_int64(st, typeCol));
  DWORD size = static_cast<DWORD>(sqlite3_column_bytes(st, typeCol + 1));
  if (data) {
    if (*cb < size) {
      *cb = size;
      return ERROR_MORE_DATA;
    }
    if (size) std::memcpy(data, sqlite3_column_blob(st, typeCol + 1), size);
  }
  if (cb) *cb = size;
  return ERROR_SUCCESS;
}

LONG DeleteTree(Hive *h, int64_t id, bool self) {
  LONG err = ERROR_SUCCESS;
  sqlite3_stmt *st = HiveStmt(h, self ? kDeleteKey : kDeleteChildren, &err);
  if (!st) return err;
  sqlite3_bind_int64(st, 1, id);
  if ((err = HiveStep(h, st)) != ERROR_SUCCESS || self) return err;
  if (!(st = HiveStmt(h, kDeleteValues, &err))) return err;
  sqlite3_bind_int64(st, 1, id);
  return HiveStep(h, st);
}

}  // namespace

LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  return OpenKey(hKey, lpSubKey, samDesired, phkResult);
}

namespace {

// RegOpenKeyA and RegCreateKeyA without a subkey hand back the caller's own handle.
bool SameHandle(HKEY hKey, LPCSTR sub, PHKEY out, LONG *err) {
  if (!out || (sub && *sub)) return false;
  std::lock_guard<RegistryMutex> lock(RegistryLock());
  *err = Lookup(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
  if (*err == ERROR_SUCCESS) *out = hKey;
  return true;
}

}  // namespace

LONG WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  LONG err;
  if (SameHandle(hKey, lpSubKey, phkResult, &err)) return err;
  return OpenKey(hKey, lpSubKey, MAXIMUM_ALLOWED, phkResult);
}

LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR lpClass, DWORD,
                            REGSAM samDesired, LPSECURITY_ATTRIBUTES, PHKEY phkResult,
                            LPDWORD lpdwDisposition) {
  return CreateKey(hKey, lpSubKey, lpClass, samDesired, phkResult, lpdwDisposition);
}

LONG WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  LONG err;
  if (SameHandle(hKey, lpSubKey, phkResult, &err)) return err;
  return CreateKey(hKey, lpSubKey, nullptr, MAXIMUM_ALLOWED, phkResult, nullptr);
}

LONG WINAPI RegCloseKey(HKEY hKey) {
  std::lock_guard<RegistryMutex> lock(RegistryLock());
  Key *k = Lookup(hKey);
  if (!k) return ERROR_INVALID_HANDLE;
  if (IsRoot(k)) return ERROR_SUCCESS;
  g_open.erase(k);
  delete k;
  return ERROR_SUCCESS;
}

LONG WINAPI RegFlushKey(HKEY hKey) {
  std::lock_guard<RegistryMutex> lock(RegistryLock());
  Key *k;
  Hive *h;
  LONG err = Use(hKey, 0, &k, &h);
  if (err != ERROR_SUCCESS || h->absent || h->readOnly) return err;
  return HiveResult(
      h, sqlite3_wal_checkpoint_v2(h->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr));
}

LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                             LPBYTE lpData, LPDWORD lpcbData) {
  if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  std::lock_guard<RegistryMutex> lock(RegistryLock());
  Key *k;
  Hive *h;
  LONG err = Use(hKey, KEY_QUERY_VALUE, &k, &h);
  if (err != ERROR_SUCCESS) return err;
  if (h->absent) return ERROR_FILE_NOT_FOUND;
  sqlite3_stmt *st = HiveStmt(h, kGetValue, &err);
  if (!st) return err;
  sqlite3_bind_int64(st, 1, k->id);
  sqlite3_bind_text(st, 2, lpValueName ? lpValueName : "", -1, SQLITE_STATIC);
  int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) err = PutData(st, 0, lpType, lpData, lpcbData);
  sqlite3_reset(st);
  if (rc == SQLITE_DONE) return GoneOr(h, k, ERROR_FILE_NOT_FOUND);
  return rc == SQLITE_ROW ? err : HiveResult(h, rc);
}

LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE *lpData,
                           DWORD cbData) {
  if (!lpData && cbData) return ERROR_NOACCESS;
  if (lpValueName && std::strlen(lpValueName) > kMaxValueName) return ERROR_INVALID_PARAMETER;
  std::lock_guard<RegistryMutex> lock(RegistryLock());
  Key *k;
  Hive *h;
  LONG err = Use(hKey, KEY_SET_VALUE, &k, &h);
  if (err != ERROR_SUCCESS) return err;
  sqlite3_stmt *st = HiveStmt(h, kSetValue, &err);
  if (!st) return err;
  sqlite3_bind_int64(st, 1, k->id);
  sqlite3_bind_text(st, 2, lpValueName ? lpValueName : "", -1, SQLITE_STATIC);
  sqlite3_bind_int64(st, 3, dwType);
  // An empty value must still be a blob: a null blob binding would be SQL NULL.
  if (cbData)
    sqlite3_bind_blob(st, 4, lpData, static_cast<int>(cbData), SQLITE_STATIC);
  else
    sqlite3_bind_zeroblob(st, 4, 0);
  return HiveStep(h, st);
}

LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  std::lock_guard<RegistryMutex> lock(RegistryLock());
  Key *k;
  Hive *h;
  LONG err = Use(hKey, KEY_SET_VALUE, &k, &h);
  if (err != ERROR_SUCCESS) return err;
  sqlite3_stmt *st = HiveStmt(h, kDeleteValue, &err);
  if (!st) return err;
  sqlite3_bind_int64(st, 1, k->id);
  sqlite3_bind_text(st, 2, lpValueName ? lpValueName : "", -1, SQLITE_STATIC);
  if ((err = HiveStep(h, st)) != ERROR_SUCCESS) return err;
  return sqlite3_changes(h->db) ? ERROR_SUCCESS : GoneOr(h, k, ERROR_FILE_NOT_FOUND);
}

namespace {

// Shared by RegDeleteKeyA and RegDeleteTreeA: resolves the subkey inside a write
// transaction, so the test for subkeys and the deletion see the same state.
LONG DeleteKey(HKEY hKey, LPCSTR lpSubKey, bool tree) {
  std::lock_guard<RegistryMutex> lock(RegistryLock());
  Key *k;
  Hive *h;
  LONG err = Use(hKey, 0, &k, &h);
  if (err != ERROR_SUCCESS) return err;
  if (h->readOnly) return HiveDenied(h);
  std::vector<std::string_view> parts;
  if ((err = SplitPath(lpSubKey, &parts)) != ERROR_SUCCESS) return err;
  size_t n = parts.size();
  HiveTxn txn(h);
  if (txn.status() != ERROR_SUCCESS) return txn.status();
  int64_t id = k->id;
  std::string stored;
  if (n) {
    if ((err = FindKey(h, k, Below(k, parts), &id, &stored)) != ERROR_SUCCESS)
      return err == ERROR_FILE_NOT_FOUND ? GoneOr(h, k, err) : err;
  } else if ((err = GoneOr(h, k, ERROR_SUCCESS)) != ERROR_SUCCESS) {
    return err;
  }
  bool self = n || !tree;  // RegDeleteTreeA without a subkey empties the key itself
  if (self && id == kRootId) return ERROR_ACCESS_DENIED;
  if (!tree) {
    sqlite3_stmt *st = HiveStmt(h, kHasChildren, &err);
    if (!st) return err;
    sqlite3_bind_int64(st, 1, id);
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc == SQLITE_ROW) return ERROR_ACCESS_DENIED;
    if (rc != SQLITE_DONE) return HiveResult(h, rc);
  }
  if ((err = DeleteTree(h, id, self)) != ERROR_SUCCESS) return err;
  return txn.commit();
}

}  // namespace

LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  return DeleteKey(hKey, lpSubKey, false);
}

LONG WINAPI RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey) { return DeleteKey(hKey, lpSubKey, true); }

namespace {

// Finds entry `index`: one step from the cursor when that is the next index and the hive
// has not changed since the cursor's step (the step is taken first and thrown away when
// the version it saw says otherwise), else counted from the start.  Returns the step's
// result with *out the statement on its row.
int EnumStep(Hive *h, const Key *k, Cursor *c, DWORD index, StmtId next, StmtId counted,
             sqlite3_stmt **out, LONG *err) {
  const int64_t changes = sqlite3_total_changes64(h->db);
  bool step = c->valid && c->serial == h->serial && c->changes == changes && index == c->index + 1;
  c->valid = false;
  int rc = SQLITE_DONE;
  unsigned version = 0;
  for (int pass = step ? 0 : 1; pass < 2; ++pass) {
    sqlite3_stmt *st = HiveStmt(h, pass ? counted : next, err);
    *out = st;
    if (!st) return SQLITE_ERROR;
    sqlite3_bind_int64(st, 1, k->id);
    if (pass)
      sqlite3_bind_int64(st, 2, index);
    else if (next == kNextKey)
      sqlite3_bind_text(st, 2, c->name.data(), static_cast<int>(c->name.size()), SQLITE_STATIC);
    else
      sqlite3_bind_int64(st, 2, c->rowid);
    rc = sqlite3_step(st);
    if (sqlite3_file_control(h->db, "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK)
      version = c->version + 1;  // unknown: never taken for unchanged
    if (pass == 1 || version == c->version) break;
    sqlite3_reset(st);
  }
  if (rc == SQLITE_ROW) {
    c->valid = true;
    c->index = index;
    c->serial = h->serial;
    c->version = version;
    c->changes = changes;
  }
  return rc;
}

}  // namespace

LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                          LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcchClass,
                          PFILETIME lpftLastWriteTime) {
  if (!lpcchName || lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
  std::lock_guard<RegistryMutex> lock(RegistryLock());
  Key *k;
  Hive *h;
  LONG err = Use(hKey, KEY_ENUMERATE_SUB_KEYS, &k, &h);
  if (err != ERROR_SUCCESS) return err;
  if (h->absent) return ERROR_NO_MORE_ITEMS;
  Cursor *c = &k->subkeys;
  sqlite3_stmt *st;
  int rc = EnumStep(h, k, c, dwIndex, kNextKey, kEnumKey, &st, &err);
  if (!st) return err;
  if (rc == SQLITE_ROW) {
    const unsigned char *name = sqlite3_column_text(st, 0);
    int len = sqlite3_column_bytes(st, 0);
    c->name.assign(reinterpret_cast<const char *>(name), len);
    err = PutName(name, len, lpName, lpcchName);
    if (err == ERROR_SUCCESS && lpClass)
      err = PutName(sqlite3_column_text(st, 1), sqlite3_column_bytes(st, 1), lpClass, lpcchClass);
    if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
  }
  sqlite3_reset(st);
  if (rc == SQLITE_DONE) return GoneOr(h, k, ERROR_NO_MORE_ITEMS);
  return rc == SQLITE_ROW ? err : HiveResult(h, rc);
}

LONG WINAPI RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
  DWORD cch = cchName;
  return RegEnumKeyExA(hKey, dwIndex, lpName, &cch, nullptr, nullptr, nullptr, nullptr);
}

LONG WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                          LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (!lpcchValueName || lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  std::lock_guard<RegistryMutex> lock(RegistryLock());
  Key *k;
  Hive *h;
  LONG err = Use(hKey, KEY_QUERY_VALUE, &k, &h);
  if (err != ERROR_SUCCESS) return err;
  if (h->absent) return ERROR_NO_MORE_ITEMS;
  Cursor *c = &k->values;
  sqlite3_stmt *st;
  int rc = EnumStep(h, k, c, dwIndex, kNextValue, kEnumValue, &st, &err);
  if (!st) return err;
  if (rc == SQLITE_ROW) {
    c->rowid = sqlite3_column_int64(st, 3);
    err = PutName(sqlite3_column_text(st, 0), sqlite3_column_bytes(st, 0), lpValueName,
                  lpcchValueName);
    if (err == ERROR_SUCCESS) err = PutData(st, 1, lpType, lpData, lpcbData);
  }
  sqlite3_reset(st);
  if (rc == SQLITE_DONE) return GoneOr(h, k, ERROR_NO_MORE_ITEMS);
  return rc == SQLITE_ROW ? err : HiveResult(h, rc);
}

LONG WINAPI RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                             LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                             LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen,
                             LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                             PFILETIME lpftLastWriteTime) {
  if (lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
  std::lock_guard<RegistryMutex> lock(RegistryLock());
  Key *k;
  Hive *h;
  LONG err = Use(hKey, KEY_QUERY_VALUE, &k, &h);
  if (err != ERROR_SUCCESS) return err;
  DWORD counts[6] = {};  // subkeys, longest subkey, longest class, values, longest name, data
  std::string cls;
  if (!h->absent) {
    if ((err = GoneOr(h, k, ERROR_SUCCESS)) != ERROR_SUCCESS) return err;
    const StmtId queries[3] = {kKeyInfo, kSubkeyInfo, kValueInfo};
    for (int q = 0; q < 3; ++q) {
      sqlite3_stmt *st = HiveStmt(h, queries[q], &err);
      if (!st) return err;
      sqlite3_bind_int64(st, 1, k->id);
      int rc = sqlite3_step(st);
      if (rc == SQLITE_ROW && q == 0)
        cls.assign(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                   sqlite3_column_bytes(st, 0));
      else if (rc == SQLITE_ROW)
        for (int c = 0; c < 3; ++c) counts[(q - 1) * 3 + c] = sqlite3_column_int(st, c);
      sqlite3_reset(st);
      if (rc != SQLITE_ROW) return HiveResult(h, rc);
    }
  }
  if (lpClass) {
    err = PutName(reinterpret_cast<const unsigned char *>(cls.data()), static_cast<int>(cls.size()),
                  lpClass, lpcchClass);
    if (err != ERROR_SUCCESS) return err;
  } else if (lpcchClass) {
    *lpcchClass = static_cast<DWORD>(cls.size());
  }
  LPDWORD outs[6] = {lpcSubKeys, lpcbMaxSubKeyLen,    lpcbMaxClassLen,
                     lpcValues,  lpcbMaxValueNameLen, lpcbMaxValueLen};
  for (int i = 0; i < 6; ++i)
    if (outs[i]) *outs[i] = counts[i];
  if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
  if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

void tolvenRegCloseHives(void) {
  std::lock_guard<RegistryMutex> lock(RegistryLock());
  HivesClose();
}

namespace {

Hive *RootHive(HKEY hRoot, LONG *err) {
  Key *k = Lookup(hRoot);
  if (!k || !IsRoot(k)) {
    *err = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  Hive *h;
  *err = HiveOpen(k->hive, &h);
  return *err == ERROR_SUCCESS ? h : nullptr;
}

}  // namespace

LONG tolvenRegBeginTransaction(HKEY hRoot) {
  std::lock_guard<RegistryMutex> lock(RegistryLock());
  LONG err;
  Hive *h = RootHive(hRoot, &err);
  return h ? HiveBatchBegin(h) : err;
}

LONG tolvenRegEndTransaction(HKEY hRoot, BOOL commit) {
  std::lock_guard<RegistryMutex> lock(RegistryLock());
  LONG err;
  Hive *h = RootHive(hRoot, &err);
  return h ? HiveBatchEnd(h, commit != FALSE) : err;
}

const char *tolvenRegHivePath(HKEY hRoot) {
  std::lock_guard<RegistryMutex> lock(RegistryLock());
  for (int i = 0; i < kHiveCount; ++i)
    if (Lookup(hRoot) == &g_roots[i]) return HiveFileName(i);
  return nullptr;
}
