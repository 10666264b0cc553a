// The data search path ADIR and the file operations around it: finding a file or
// directory along the search order (each element with its "latest" version subdirectory
// first), listing directories, deleting and creating files and directories, and unique
// temporary files.
#include "znlib/znAdir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "win32/crt.h"
#include "win32/winbase.h"
#include "znlib/znExit.h"
#include "znlib/znMem.h"
#include "znlib/znStr.h"

namespace {

enum State { kUntested, kExists, kMissing };

struct Element {
  char *path;
  State state;
  Element *next;
};

Element *g_list = nullptr;
bool g_built = false;

constexpr unsigned char kOpen = 0xDD;

void FreeList(void *) {
  while (g_list) {
    Element *e = g_list;
    g_list = e->next;
    znMemFree(e->path);
    znMemFree(e);
  }
}

void Append(Element **&tail, const char *path) {
  if (!g_list) znExitRegister(FreeList, nullptr);
  auto *e = static_cast<Element *>(znMemAlloc(sizeof(Element), "Adir Element"));
  const size_t n = std::strlen(path) + 1;
  e->path = static_cast<char *>(znMemAlloc(static_cast<DWORD>(n), "Adir Element"));
  std::memcpy(e->path, path, n);
  e->state = kUntested;
  e->next = nullptr;
  *tail = e;
  tail = &e->next;
}

// Appends the version entry of ELEMENT and ELEMENT itself.
void AddElement(Element **&tail, const char *element) {
  // A host-form element (/opt/data) names that host directory, on whichever drive holds
  // it; one that no drive holds is left out.
  char platform[ZN_PATH_BUF];
  if (element[0] == '/') {
    const DWORD got = tolvenPathFromHost(element, platform, sizeof platform);
    if (got == 0 || got >= sizeof platform) return;
    element = platform;
  }
  char latest[ZN_PATH_BUF];
  std::strcpy(latest, element);
  if (znPathAppendDir(latest, ZN_ADIR_LATEST) == ZN_PATH_OK) Append(tail, latest);
  Append(tail, element);
}

// Access refused in any of the ways this platform says it.
bool Denied(int e) { return e == EACCES || e == EPERM || e == EISDIR; }

}  // namespace

struct znDir {
  char *pattern;
  WIN32_FIND_DATAA *find;
  HANDLE search;
  int first;
  unsigned char valid;
};

int znGetenvCopy(const char *name, char *buf) {
  const char *v = znGetenv(name);
  if (!v) return ZN_PATH_NOTFOUND;
  znStrCopyN(buf, v, ZN_PATH_BUF - 1);
  return ZN_PATH_OK;
}

int znPathAppendDir(char *dir, const char *component) {
  if (!component || !component[0]) return ZN_PATH_OK;
  const size_t dl = std::strlen(dir), cl = std::strlen(component);
  if (dl + 1 + cl >= ZN_PATH_BUF - 1) return ZN_PATH_BADNAME;
  if (dl && dir[dl - 1] != '\\' && dir[dl - 1] != ':') std::strcat(dir, "\\");
  std::strcat(dir, component);
  const size_t n = std::strlen(dir);
  if (dir[n - 1] != '\\') std::strcat(dir, "\\");
  return ZN_PATH_OK;
}

void znAdirBuild(void) {
  if (g_built) return;
  g_built = true;
  char value[ZN_PATH_BUF];
  if (znGetenvCopy("ADIR", value) != ZN_PATH_OK) return;
  Element **tail = &g_list;
  for (char *p = value; *p;) {
    char *end = std::strchr(p, ';');
    const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
    if (n > 0) {
      char element[ZN_PATH_BUF];
      std::memcpy(element, p, n);
      element[n] = 0;
      AddElement(tail, element);
    }
    p += n;
    if (*p == ';') ++p;
  }
}

void znAdirReset(void) {
  if (g_list) znExitUnregister(FreeList, nullptr);
  FreeList(nullptr);
  g_built = false;
}

int znAdirFind(const char *name, int kind, char *out) {
  znAdirBuild();
  char drive[ZN_PATH_BUF], dir[ZN_PATH_BUF], base[ZN_PATH_BUF], ext[ZN_PATH_BUF];
  if (!name || znPathSplit(name, drive, dir, base, ext) != ZN_PATH_OK) {
    znStrCopyN(out, name, ZN_PATH_BUF);
    return ZN_PATH_NOTALLOWED;
  }
  char where[ZN_PATH_BUF], candidate[ZN_PATH_BUF];
  std::strcpy(where, dir);
  if (znPathAppendDir(where, ZN_ADIR_LATEST) == ZN_PATH_OK &&
      znPathJoin(candidate, drive, where, base, ext) == ZN_PATH_OK &&
      znPathCheckFull(candidate, kind, out) == ZN_PATH_OK)
    return ZN_PATH_OK;
  if (znPathCheckFull(name, kind, out) == ZN_PATH_OK) return ZN_PATH_OK;
  std::strcpy(out, name);
  if (drive[0] || dir[0] == '\\') return ZN_PATH_NOTFOUND;
  for (Element *e = g_list; e; e = e->next) {
    if (e->state == kUntested)
      e->state = znPathCheck(e->path, ZN_KIND_DIR) == ZN_PATH_OK ? kExists : kMissing;
    if (e->state == kMissing) continue;
    std::strcpy(where, e->path);
    if (znPathAppendDir(where, dir) == ZN_PATH_OK &&
        znPathJoin(candidate, drive, where, base, ext) == ZN_PATH_OK &&
        znPathCheckFull(candidate, kind, out) == ZN_PATH_OK)
      return ZN_PATH_OK;
  }
  return ZN_PATH_NOTFOUND;
}

int znAdirFindFile(const char *name, char *out) { return znAdirFind(name, ZN_KIND_FILE, out); }

znDirT *znDirOpen(const char *text) {
  if (!text) return nullptr;
  const size_t n = std::strlen(text);
  const bool bare = n == 0 || std::strchr("/:\\", text[n - 1]);
  auto *d = static_cast<znDirT *>(std::calloc(1, sizeof(znDirT)));
  char *pattern = static_cast<char *>(std::malloc(n + 5));
  auto *find = static_cast<WIN32_FIND_DATAA *>(std::calloc(1, sizeof(WIN32_FIND_DATAA)));
  if (!d || !pattern || !find) {
    std::free(d);
    std::free(pattern);
    std::free(find);
    errno = ENOMEM;
    return nullptr;
  }
  std::snprintf(pattern, n + 5, "%s%s", text, bare ? "*.*" : "\\*.*");
  const int saved = errno;
  HANDLE h = FindFirstFileA(pattern, find);
  if (h == INVALID_HANDLE_VALUE) {
    std::free(d);
    std::free(pattern);
    std::free(find);
    errno = saved;
    return nullptr;
  }
  d->pattern = pattern;
  d->find = find;
  d->search = h;
  d->first = 1;
  d->valid = kOpen;
  return d;
}

znDirT *znDirRead(znDirT *d) {
  if (!d || d->valid != kOpen) {
    errno = EBADF;
    return nullptr;
  }
  if (d->first) {
    d->first = 0;
    return d;
  }
  return FindNextFileA(d->search, d->find) ? d : nullptr;
}

const char *znDirEntryName(znDirT *d) {
  if (!d || d->valid != kOpen) {
    errno = EBADF;
    return nullptr;
  }
  return d->find->cFileName;
}

int znDirClose(znDirT *d) {
  if (!d || d->valid != kOpen) {
    errno = EBADF;
    return -1;
  }
  d->valid = 0;
  std::free(d->pattern);
  std::free(d->find);
  FindClose(d->search);
  std::free(d);
  return 0;
}

int znFileDelete(const char *path, int kind) {
  if (!path) return ZN_PATH_BADNAME;
  const size_t n = std::strlen(path);
  if (n > ZN_PATH_BUF - 2) return ZN_PATH_BADNAME;
  char p[ZN_PATH_BUF];
  std::memcpy(p, path, n + 1);
  if (kind == ZN_KIND_DIR && n > 0 && p[n - 1] == '\\') p[n - 1] = 0;
  struct _stat st;
  if (_stat(p, &st) != 0) return Denied(errno) ? ZN_PATH_NOTALLOWED : ZN_PATH_NOTFOUND;
  // Read-only files are left alone.
  if (!(st.st_mode & _S_IFDIR) && !(st.st_mode & _S_IWRITE)) return ZN_PATH_NOTALLOWED;
  const int rc = kind == ZN_KIND_FILE ? _unlink(p) : _rmdir(p);
  if (rc == 0) return ZN_PATH_OK;
  return Denied(errno) ? ZN_PATH_NOTALLOWED : ZN_PATH_NOTFOUND;
}

int znFileCreate(const char *path, int kind) {
  if (!path) return ZN_PATH_NOCREATE;
  const size_t n = std::strlen(path);
  if (n > ZN_PATH_BUF - 1) return ZN_PATH_NOCREATE;
  char p[ZN_PATH_BUF];
  std::memcpy(p, path, n + 1);
  if (kind == ZN_KIND_DIR) {
    if (n == 0) return -1;
    if (p[n - 1] == '\\') p[n - 1] = 0;
    _mkdir(p);
    return znPathCheck(p, ZN_KIND_DIR) == ZN_PATH_OK ? ZN_PATH_OK : ZN_PATH_NOTALLOWED;
  }
  FILE *f = tolven_fopen(p, "w+");
  if (!f) f = tolven_fopen(p, "w");
  if (!f) return ZN_PATH_NOCREATE;
  std::fclose(f);
  return znPathCheck(p, ZN_KIND_FILE) == ZN_PATH_OK ? ZN_PATH_OK : ZN_PATH_NOTALLOWED;
}

int znTempName(char *dir) {
  const int rc = znPathNormalize(dir);
  if (rc != ZN_PATH_OK) return rc;
  if (znPathCheck(dir, ZN_KIND_DIR) != ZN_PATH_OK) return ZN_PATH_NOTFOUND;
  size_t n = std::strlen(dir);
  if (n >= 246) return ZN_PATH_BADNAME;
  char name[ZN_PATH_BUF];
  std::memcpy(name, dir, n + 1);
  if (n == 0 || name[n - 1] != '\\') name[n++] = '\\';
  // The name to be made must itself be one the path functions take (a name without an
  // extension has at most 253 characters), or the caller could not use the file; this is
  // known before anything is created.
  std::strcpy(name + n, "znXXXXXX");
  char full[ZN_PATH_BUF];
  if (znPathFull(name, full) != ZN_PATH_OK) return ZN_PATH_BADNAME;
  // The name is taken and the file created in one step, so that a file another process
  // creates under the same name in between is never truncated: on a clash, try again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::strcpy(name + n, "znXXXXXX");
    if (!_mktemp(name)) return ZN_PATH_NOTFOUND;
    FILE *f = tolven_fopen(name, "wx");
    if (!f) {
      if (errno == EEXIST) continue;
      return ZN_PATH_NOCREATE;
    }
    std::fclose(f);
    if (znPathCheck(name, ZN_KIND_FILE) != ZN_PATH_OK) {
      _unlink(name);  // made by this call (created exclusively): nothing is left behind
      return ZN_PATH_NOTALLOWED;
    }
    std::strcpy(dir, name);
    return ZN_PATH_OK;
  }
  return ZN_PATH_NOTFOUND;
}
