// Path names in the platform's form: an optional drive letter and colon, directories
// separated by backslashes, a name and an extension after the last dot.  Splitting and
// joining, making names absolute and normal, and existence tests (optionally with a name
// pattern).  All results go to caller buffers of ZN_PATH_BUF bytes; nothing is allocated.
#include "znlib/znPath.h"

#include <cctype>
#include <cstring>
#include <ctime>

#include "win32/crt.h"
#include "win32/winbase.h"
#include "znlib/znAdir.h"
#include "znlib/znMem.h"
#include "znlib/znStr.h"

namespace {

// The two spare bytes hold the terminator and one character that callers append later, such as a
// closing dot or backslash.
constexpr size_t kMaxLen = ZN_PATH_BUF - 2;  // 254 characters

bool IsSep(char c) { return c == '\\' || c == '/'; }
bool EndsWith(const char *s, char c) {
  const size_t n = std::strlen(s);
  return n > 0 && s[n - 1] == c;
}
bool HasWild(const char *s) { return std::strpbrk(s, "*?") != nullptr; }

// A null out means the caller does not want this part. Otherwise n excludes the terminator, so out
// needs n + 1 bytes.
void CopyOut(char *out, const char *s, size_t n) {
  if (!out) return;
  std::memcpy(out, s, n);
  out[n] = 0;
}

// One part of a join with white space trimmed at both ends.
struct Part {
  const char *s = "";
  size_t n = 0;
  // Tells a null argument from an empty one, since both have n == 0.
  bool given = false;
  explicit Part(const char *p) {
    if (!p) return;
    given = true;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    size_t len = std::strlen(p);
    while (len > 0 && std::isspace(static_cast<unsigned char>(p[len - 1]))) --len;
    s = p;
    n = len;
  }
};

// The drive letter of a platform path ("C" of "C:\x"), or 0.
int DriveOf(const char *path) { return path[0] && path[1] == ':' ? path[0] : 0; }

}  // namespace

// Splits at the last backslash and the last dot after it: "C:\a\b.txt" gives drive "C", dir "\a\",
// name "b", ext "txt" and nameExt "b.txt". A forward slash does not separate here, so znPathFull
// runs znPathSlashes first. Any output may be null.
int znPathSplitName(const char *path, char *drive, char *dir, char *name, char *ext,
                    char *nameExt) {
  if (!path) return ZN_PATH_BADNAME;
  const size_t len = std::strlen(path);
  // At most 254 characters pass, so each part fits a buffer of ZN_PATH_BUF bytes with its
  // terminator.
  if (len >= ZN_PATH_BUF - 1) return ZN_PATH_BADNAME;
  const char *rest = path;
  size_t driveLen = 0;
  if (path[0] && path[1] == ':') {
    driveLen = 1;
    rest = path + 2;
  }
  const char *lastSep = std::strrchr(rest, '\\');
  const char *base = lastSep ? lastSep + 1 : rest;
  const size_t baseLen = std::strlen(base);
  const char *dot = std::strrchr(base, '.');
  // "." and ".." are whole names; without this test ".." would split at its second dot and come
  // back from a join as ".".
  const bool dotted = std::strcmp(base, ".") && std::strcmp(base, "..");
  size_t nameLen = baseLen;
  const char *extStart = base + baseLen;
  // A leading dot starts no extension, so ".profile" is all name, while "a.tar.gz" splits into
  // "a.tar" and "gz". For "a." the name is "a" and the extension empty, so the dot itself is lost;
  // callers that need it must put it back.
  if (dotted && dot && dot != base) {
    nameLen = static_cast<size_t>(dot - base);
    extStart = dot + 1;
  }
  CopyOut(drive, path, driveLen);
  CopyOut(dir, rest, static_cast<size_t>(base - rest));
  CopyOut(name, base, nameLen);
  CopyOut(ext, extStart, std::strlen(extStart));
  if (nameExt) {
    // The name, and the dot and extension when there is one.
    const size_t extLen = std::strlen(extStart);
    CopyOut(nameExt, base, extLen ? baseLen : nameLen);
  }
  return ZN_PATH_OK;
}

int znPathSplit(const char *path, char *drive, char *dir, char *name, char *ext) {
  return znPathSplitName(path, drive, dir, name, ext, nullptr);
}

// Supplies whatever punctuation the parts lack: "C", "\tmp", "a", "txt" become "C:\tmp\a.txt".
// Null parts count as empty, and out is untouched on failure.
int znPathJoin(char *out, const char *drive, const char *dir, const char *name, const char *ext) {
  const Part d(drive), p(dir), n(name), e(ext);
  // "C" gets a colon, "C:" already has one.
  const bool colon = d.n > 0 && !(d.n > 1 && d.s[1] == ':');
  const bool sep = p.n > 0 && p.s[p.n - 1] != '\\';
  // The dot is counted for any extension that is not null, even if none is written below. The sum
  // is thus an upper bound on what put() stores, and checking it once protects tmp.
  const size_t len = d.n + colon + p.n + sep + n.n + (e.given ? 1 + e.n : 0);
  if (len > kMaxLen || !out) return ZN_PATH_BADNAME;
  // The parts still point into the caller's strings, so the result is built aside; out may then be
  // the same buffer as one of them.
  char tmp[ZN_PATH_BUF];
  size_t at = 0;
  auto put = [&](const char *s, size_t k) {
    std::memcpy(tmp + at, s, k);
    at += k;
  };
  put(d.s, d.n);
  if (colon) put(":", 1);
  put(p.s, p.n);
  if (sep) put("\\", 1);
  put(n.s, n.n);
  // An extension without a name is dropped, and an empty extension adds no dot.
  if (n.n && e.n) {
    put(".", 1);
    put(e.s, e.n);
  }
  tmp[at] = 0;
  std::memcpy(out, tmp, at + 1);
  return ZN_PATH_OK;
}

int znPathSlashes(const char *src, char *out) {
  if (!src || !out) return ZN_PATH_BADNAME;
  char tmp[ZN_PATH_BUF];
  size_t at = 0;
  for (const char *s = src; *s; ++s) {
    // Skipping a separator that is followed by another keeps just the last of a run: "a//b"
    // becomes "a\b". A double backslash at the start shrinks to one as well. Reading s[1] is in
    // bounds because s[0] is not the terminator.
    if (IsSep(s[0]) && IsSep(s[1])) continue;
    if (at >= kMaxLen) return ZN_PATH_BADNAME;
    tmp[at++] = *s == '/' ? '\\' : *s;
  }
  tmp[at] = 0;
  std::memcpy(out, tmp, at + 1);
  return ZN_PATH_OK;
}

// Returns 0 or 1 rather than a ZN_PATH code. The directory ends in a backslash when there is room,
// so a relative name can be appended directly.
int znGetCwd(char *out) {
  char tmp[ZN_PATH_BUF];
  if (!out || !_getcwd(tmp, ZN_PATH_BUF - 1)) return 1;
  size_t n = std::strlen(tmp);
  if ((n == 0 || tmp[n - 1] != '\\') && n + 1 < ZN_PATH_BUF - 1) {
    tmp[n++] = '\\';
    tmp[n] = 0;
  }
  std::memcpy(out, tmp, n + 1);
  return 0;
}

// Resolves path against base, in place, into a name that starts with a backslash: base "\a\b\" and
// path "..\c.txt" give "\a\c.txt". Nothing is put between the two, so base must end in a backslash
// or be empty. Neither may be null, both together must fit text, and path needs ZN_PATH_BUF bytes.
int znPathMerge(char *path, const char *base) {
  char text[2 * ZN_PATH_BUF + 2];
  const size_t bl = std::strlen(base), pl = std::strlen(path);
  std::memcpy(text, base, bl);
  std::memcpy(text + bl, path, pl + 1);
  char result[2 * ZN_PATH_BUF + 2];
  size_t at = 0;
  const size_t total = bl + pl;
  for (size_t i = 0; i < total;) {
    while (i < total && text[i] == '\\') ++i;
    const size_t start = i;
    while (i < total && text[i] != '\\') ++i;
    size_t len = i - start;
    // Only closing backslashes were left; the check after the loop restores one of them.
    if (len == 0) break;
    const char *comp = text + start;
    if (len == 1 && comp[0] == '.') continue;
    if (len == 2 && comp[0] == '.' && comp[1] == '.') {
      while (at > 0 && result[at - 1] != '\\') --at;
      // The scan above stopped just behind a backslash, which goes too: "\a\b" shrinks to "\a".
      // With nothing left to remove, ".." has no effect.
      if (at > 0) --at;
      continue;
    }
    if (len > 253) len = 253;
    if (at + 1 + len >= sizeof result) return ZN_PATH_BADNAME;
    result[at++] = '\\';
    std::memcpy(result + at, comp, len);
    at += len;
  }
  // A path that climbs to the top stays at the root instead of becoming empty.
  if ((total > 0 && text[total - 1] == '\\') || at == 0) result[at++] = '\\';
  result[at] = 0;
  // The working buffer is twice the size of the caller's, so the length is tested before path is
  // overwritten.
  if (at >= ZN_PATH_BUF) return ZN_PATH_BADNAME;
  std::memcpy(path, result, at + 1);
  return ZN_PATH_OK;
}

// Cleans the separators, expands "~", takes the drive off, merges the rest with a base directory
// and puts the drive back. The base depends on the form: none for "\x", the named drive's current
// directory for "D:x", the process's for "x". out is written only on success.
int znPathFull(const char *path, char *out) {
  if (!path || !out) return ZN_PATH_BADNAME;
  char p[ZN_PATH_BUF];
  if (znPathSlashes(path, p) != ZN_PATH_OK) return ZN_PATH_BADNAME;

  if (p[0] == '~') {
    // Only "~" alone or "~\..." is supported; "~name" is refused.
    if (p[1] != '\\' && p[1] != 0) return ZN_PATH_BADNAME;
    const char *homeVar = znGetenv("HOME");
    // HOME is the host's: a host path lies on the drive that holds it, wherever the
    // current drive is.
    char hostHome[ZN_PATH_BUF];
    if (homeVar && homeVar[0] == '/') {
      const DWORD n = tolvenPathFromHost(homeVar, hostHome, sizeof hostHome);
      // A result of zero or one that does not fit the buffer counts as having no home directory.
      homeVar = n > 0 && n < sizeof hostHome ? hostHome : nullptr;
    }
    char home[ZN_PATH_BUF];
    if (!homeVar || znPathSlashes(homeVar, home) != ZN_PATH_OK || !home[0]) return ZN_PATH_NOTFOUND;
    const char *rest = p + 1;
    size_t hl = std::strlen(home);
    // With home "C:\" and rest "\x", one of the two backslashes must go.
    if (rest[0] == '\\' && home[hl - 1] == '\\') home[--hl] = 0;
    const size_t rl = std::strlen(rest);
    if (hl + rl >= ZN_PATH_BUF - 1) return ZN_PATH_BADNAME;
    // rest lies inside p, so it moves to its new place, terminator included, before home is copied
    // over the start.
    std::memmove(p + hl, rest, rl + 1);
    std::memcpy(p, home, hl);
  }

  // The path without its drive; a trailing dot survives the round trip.
  char drive[ZN_PATH_BUF], dir[ZN_PATH_BUF], name[ZN_PATH_BUF], ext[ZN_PATH_BUF];
  // Split and join turn "a." into "a", so the dot is remembered here. "." and ".." keep theirs,
  // hence the second test before appending.
  const bool dotted = EndsWith(p, '.');
  if (znPathSplit(p, drive, dir, name, ext) != ZN_PATH_OK) return ZN_PATH_BADNAME;
  char rel[ZN_PATH_BUF + 1];
  if (znPathJoin(rel, nullptr, dir, name, ext) != ZN_PATH_OK) return ZN_PATH_BADNAME;
  if (dotted && !EndsWith(rel, '.')) std::strcat(rel, ".");

  char base[ZN_PATH_BUF + 1];
  char driveText[2] = {0, 0};
  if (dir[0] == '\\') {
    base[0] = 0;
    // _getdrive counts from 1 for A, so 3 gives 'C'.
    driveText[0] = drive[0] ? drive[0] : static_cast<char>('A' + _getdrive() - 1);
  } else if (drive[0]) {
    driveText[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0])));
    char cwd[ZN_PATH_BUF];
    // Each drive has its own current directory, numbered from 1: "D:x" asks for drive 4.
    if (!_getdcwd(driveText[0] - 'A' + 1, cwd, ZN_PATH_BUF - 1)) return ZN_PATH_NOTFOUND;
    const char *d = DriveOf(cwd) ? cwd + 2 : cwd;
    std::strcpy(base, d);
    if (!EndsWith(base, '\\')) std::strcat(base, "\\");
  } else {
    char cwd[ZN_PATH_BUF];
    if (znGetCwd(cwd) != 0) return ZN_PATH_NOTFOUND;
    // Only a directory of 254 characters comes without its backslash; one more still fits.
    if (!EndsWith(cwd, '\\')) std::strcat(cwd, "\\");
    driveText[0] = static_cast<char>(DriveOf(cwd) ? cwd[0] : 'A' + _getdrive() - 1);
    std::strcpy(base, DriveOf(cwd) ? cwd + 2 : cwd);
  }

  const int merged = znPathMerge(rel, base);
  if (merged != ZN_PATH_OK) return merged;

  const bool dotted2 = EndsWith(rel, '.');
  if (znPathSplit(rel, nullptr, dir, name, ext) != ZN_PATH_OK) return ZN_PATH_BADNAME;
  char result[ZN_PATH_BUF + 1];
  if (znPathJoin(result, driveText, dir, name, ext) != ZN_PATH_OK) return ZN_PATH_BADNAME;
  if (dotted2 && !EndsWith(result, '.')) {
    if (std::strlen(result) + 1 > kMaxLen + 1) return ZN_PATH_BADNAME;
    std::strcat(result, ".");
  }
  std::strcpy(out, result);
  return ZN_PATH_OK;
}

int znPathNormalize(char *path) {
  if (!path) return ZN_PATH_BADNAME;
  char tmp[ZN_PATH_BUF];
  const int rc = znPathFull(path, tmp);
  if (rc != ZN_PATH_OK) return rc;
  // The test reads the caller's text before conversion, so "C:/a/" counts as having no closing
  // backslash and becomes "C:\a".
  if (!EndsWith(path, '\\') && EndsWith(tmp, '\\')) tmp[std::strlen(tmp) - 1] = 0;
  std::strcpy(path, tmp);
  return ZN_PATH_OK;
}

int znPathStat(const char *path, int64_t *mtime, int64_t *size, int *kind) {
  if (!path) return ZN_PATH_NOTFOUND;
  const size_t len = std::strlen(path);
  if (len >= ZN_PATH_BUF) return ZN_PATH_NOTFOUND;
  char p[ZN_PATH_BUF];
  std::memcpy(p, path, len + 1);
  size_t n = len;
  if (n > 1 && p[n - 1] == '.' && p[n - 2] == '.') p[--n] = 0;
  if (n > 0 && p[n - 1] == '\\') p[--n] = 0;
  struct _stat st;
  if (_stat(p, &st) != 0) return ZN_PATH_NOTFOUND;
  // Times are given in local standard time, as the platform keeps them.
  tzset();
  // timezone holds seconds west of UTC, so at one hour east it is -3600 and the time grows by
  // 3600. Daylight saving is not included.
  if (mtime) *mtime = static_cast<int64_t>(st.st_mtime) - static_cast<int64_t>(timezone);
  if (size) *size = static_cast<int64_t>(st.st_size);
  if (kind) *kind = (st.st_mode & _S_IFDIR) ? ZN_KIND_DIR : ZN_KIND_FILE;
  return ZN_PATH_OK;
}

// Makes the directory absolute, then reports the one entry named or hands a pattern to
// znPathForEachMatch. A null routine makes this a plain existence test; for a single entry the
// routine's return value is ignored.
int znPathForEach(const char *path, int kind, znPathRoutineT routine, void *data) {
  char drive[ZN_PATH_BUF], dir[ZN_PATH_BUF], name[ZN_PATH_BUF], ext[ZN_PATH_BUF];
  int rc = znPathSplit(path, drive, dir, name, ext);
  if (rc != ZN_PATH_OK) return rc;
  char where[ZN_PATH_BUF], abs[ZN_PATH_BUF];
  // Only the directory goes through znPathFull; name and ext keep the caller's last component,
  // wildcards included, until the final join.
  if ((rc = znPathJoin(where, drive, dir, nullptr, nullptr)) != ZN_PATH_OK) return rc;
  if ((rc = znPathFull(where, abs)) != ZN_PATH_OK) return rc;
  if (!EndsWith(abs, '\\')) {
    if (std::strlen(abs) + 1 > kMaxLen) return ZN_PATH_BADNAME;
    std::strcat(abs, "\\");
  }
  if ((rc = znPathSplit(abs, drive, dir, nullptr, nullptr)) != ZN_PATH_OK) return rc;
  char full[ZN_PATH_BUF];
  if ((rc = znPathJoin(full, drive, dir, name, ext)) != ZN_PATH_OK) return rc;

  // A path ending in a backslash can only mean a directory.
  if (!name[0]) {
    if (kind == ZN_KIND_FILE) return ZN_PATH_BADNAME;
    kind = ZN_KIND_DIR;
  }
  if (std::strcmp(dir, "\\") == 0 && !name[0] && !ext[0] && kind != ZN_KIND_FILE) {
    char cwd[ZN_PATH_BUF];
    const int letter = std::toupper(static_cast<unsigned char>(drive[0]));
    // The root of a drive that is not there (no current directory can be read for it)
    // does not exist.
    if (drive[0] && !_getdcwd(letter - 'A' + 1, cwd, ZN_PATH_BUF - 1)) return ZN_PATH_NOTFOUND;
    if (routine) routine(full, data);
    return ZN_PATH_OK;
  }
  if (HasWild(full)) return znPathForEachMatch(full, kind, routine, data);

  int64_t mtime = 0;
  int found = 0;
  // An entry whose time is 1 or less is treated as missing.
  if (znPathStat(full, &mtime, nullptr, &found) != ZN_PATH_OK || mtime <= 1 ||
      (kind != ZN_KIND_ANY && found != kind))
    return ZN_PATH_NOTFOUND;
  if (routine) routine(full, data);
  return ZN_PATH_OK;
}

int znPathCheck(const char *path, int kind) {
  if (!path) return ZN_PATH_BADNAME;
  // A pattern is refused, since a match would not show that this very name exists.
  if (HasWild(path)) return ZN_PATH_NOTFOUND;
  return znPathForEach(path, kind, nullptr, nullptr);
}

int znPathCheckFull(const char *path, int kind, char *out) {
  // Every failure of the check, a bad name included, is reported as not found.
  if (znPathCheck(path, kind) != ZN_PATH_OK) return ZN_PATH_NOTFOUND;
  return znPathFull(path, out);
}

// Lists one directory and calls routine for each match while it returns 1. Wildcards work only in
// the last component, and pattern must be writable because a closing backslash is cut off.
int znPathForEachMatch(char *pattern, int kind, znPathRoutineT routine, void *data) {
  char drive[ZN_PATH_BUF], dir[ZN_PATH_BUF], name[ZN_PATH_BUF], ext[ZN_PATH_BUF];
  if (znPathSplit(pattern, drive, dir, name, ext) != ZN_PATH_OK) return ZN_PATH_BADNAME;
  if (std::strcmp(dir, "\\") == 0 && !name[0] && !ext[0] && kind != ZN_KIND_FILE) {
    if (routine) routine(pattern, data);
    return ZN_PATH_OK;
  }
  // In "C:\a*\" the name part is empty; without the backslash "a*" becomes the name pattern.
  if (EndsWith(pattern, '\\')) {
    pattern[std::strlen(pattern) - 1] = 0;
    if (znPathSplit(pattern, drive, dir, name, ext) != ZN_PATH_OK) return ZN_PATH_BADNAME;
  }
  char namePattern[ZN_PATH_BUF + 1];
  if (znPathJoin(namePattern, nullptr, nullptr, name, ext) != ZN_PATH_OK) return ZN_PATH_BADNAME;
  if (EndsWith(pattern, '.') && !EndsWith(namePattern, '.')) std::strcat(namePattern, ".");

  char where[ZN_PATH_BUF];
  if (znPathJoin(where, drive, dir, nullptr, nullptr) != ZN_PATH_OK) return ZN_PATH_BADNAME;
  // From here on each return must close the listing first.
  znDirT *listing = znDirOpen(where);
  if (!listing) return ZN_PATH_NOTFOUND;
  bool found = false;
  int last = 1;
  while (last == 1 && znDirRead(listing)) {
    const char *entry = znDirEntryName(listing);
    if (!std::strcmp(entry, ".") || !std::strcmp(entry, "..")) continue;
    if (!znStrWildMatchNoCase(namePattern, entry)) continue;
    char full[ZN_PATH_BUF];
    // The entry is passed whole as the name, so its dots stay as listed. A name too long to join
    // ends the walk, even after earlier matches were reported.
    if (znPathJoin(full, drive, dir, entry, nullptr) != ZN_PATH_OK) {
      znDirClose(listing);
      return ZN_PATH_BADNAME;
    }
    int got = 0;
    // Entries that cannot be examined are skipped when a kind is asked for; with ZN_KIND_ANY they
    // are not examined at all.
    if (kind != ZN_KIND_ANY &&
        (znPathStat(full, nullptr, nullptr, &got) != ZN_PATH_OK || got != kind))
      continue;
    found = true;
    // Without a routine the first match settles the answer.
    if (!routine) break;
    last = routine(full, data);
  }
  znDirClose(listing);
  // A walk that routine stopped early still counts as found.
  return found ? ZN_PATH_OK : ZN_PATH_NOTFOUND;
}
