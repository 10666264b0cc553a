// Directory listing and file attributes in the platform's terms: FindFirstFileA and its
// wildcard rules, GetFileAttributesA, and creating and deleting files and directories.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "win32/invariant.h"
#include "system_internal.h"
#include "win32/crt.h"

using namespace tolven::win32;

namespace {

// A listing is taken whole at FindFirstFileA and handed out entry by entry.
struct FindState {
  std::vector<WIN32_FIND_DATAA> entries;
  // Index of the entry the next FindNextFileA call hands out. It is 1 once the handle exists, and
  // equals entries.size() when the listing is used up.
  size_t next = 0;
};

// The open listings by address. A handle is looked up here before it is dereferenced, so a closed
// or foreign one is refused with ERROR_INVALID_HANDLE.
std::set<FindState *> g_finds;
std::mutex g_findsLock;

// Folds ASCII letters only, whatever the locale; other bytes must match exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// '*' any run, '?' one character, ignoring case.
bool Glob(const char *p, const char *s) {
  // Only the latest '*' is remembered. On a mismatch the pattern goes back to just after it and
  // the star takes one more character: "*ab" on "aab" fails at the second 'a', then matches with
  // the star holding "a".
  const char *star = nullptr, *resume = nullptr;
  while (*s) {
    if (*p == '*') {
      star = p++;
      resume = s;
    } else if (*p == '?' || (*p && Lower(*p) == Lower(*s))) {
      ++p;
      ++s;
    } else if (star) {
      p = star + 1;
      s = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == '\0';
}

// The platform's extras: a pattern ending in ".*" also matches names without an extension
// (so "*.*" matches every name), one ending in "." only names without one.
bool MatchName(const std::string &pattern, const char *name) {
  const size_t n = pattern.size();
  // "." and ".." count as names without an extension although they contain dots.
  const bool dotless = std::strchr(name, '.') == nullptr || std::strcmp(name, ".") == 0 ||
                       std::strcmp(name, "..") == 0;
  // "a.*" matches "a.txt" through the first Glob and plain "a" through the second, which tries the
  // pattern cut to "a".
  if (n >= 2 && pattern.compare(n - 2, 2, ".*") == 0)
    return Glob(pattern.c_str(), name) || (dotless && Glob(pattern.substr(0, n - 2).c_str(), name));
  if (n >= 2 && pattern.back() == '.' && pattern != "..")
    return dotless && Glob(pattern.substr(0, n - 1).c_str(), name);
  return Glob(pattern.c_str(), name);
}

// The Unix epoch itself gives 11644473600 * 10000000 = 116444736000000000, split into high and low
// 32-bit halves. Times before 1970 still work, because the wrapped negative seconds come back into
// range when the offset is added.
FILETIME FileTime(const struct timespec &t) {
  // 100-nanosecond steps since 1601-01-01.
  const unsigned long long v =
      (static_cast<unsigned long long>(t.tv_sec) + 11644473600ULL) * 10000000ULL +
      static_cast<unsigned long long>(t.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

DWORD Attributes(const struct stat &st, const char *name) {
  DWORD a = 0;
  // A directory is not reported as read-only, even without the owner's write bit.
  if (S_ISDIR(st.st_mode))
    a |= FILE_ATTRIBUTE_DIRECTORY;
  else if (!(st.st_mode & S_IWUSR))
    a |= FILE_ATTRIBUTE_READONLY;
  if (name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
    a |= FILE_ATTRIBUTE_HIDDEN;
  // FILE_ATTRIBUTE_NORMAL stands alone: it is returned only when no other bit is set.
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}

bool Describe(const std::string &host, const char *name, WIN32_FIND_DATAA &d) {
  struct stat st;
  // stat describes a link's target; lstat is the fallback that keeps a dangling link in the
  // listing, described as the link itself.
  if (::stat(host.c_str(), &st) != 0 && ::lstat(host.c_str(), &st) != 0) return false;
  // The strcpy below needs room for the name and its terminator, so a longer name is left out of
  // the listing.
  if (std::strlen(name) >= MAX_PATH) return false;
  std::memset(&d, 0, sizeof d);
  d.dwFileAttributes = Attributes(st, name);
  d.ftCreationTime = FileTime(st.st_ctim);
  d.ftLastAccessTime = FileTime(st.st_atim);
  d.ftLastWriteTime = FileTime(st.st_mtim);
  // A size of 5 GiB (0x140000000) becomes high 1, low 0x40000000.
  const unsigned long long size =
      S_ISDIR(st.st_mode) ? 0 : static_cast<unsigned long long>(st.st_size);
  d.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  d.nFileSizeLow = static_cast<DWORD>(size);
  std::strcpy(d.cFileName, name);
  return true;
}

// Trailing slashes are dropped first, so "/a/b/" gives "b"; "/" gives an empty string.
std::string LastComponent(const std::string &host) {
  std::string h = host;
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  const size_t slash = h.rfind('/');
  return slash == std::string::npos ? h : h.substr(slash + 1);
}

}  // namespace

namespace tolven::win32 {

// Links are followed, and a failing stat of whatever cause counts as no file.
bool IsHostFile(const std::string &host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsHostDirectory(const std::string &host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "/a/b" gives "/a", "/x" keeps the root as "/", and a bare "x" gives ".".
std::string HostDirectoryOf(const std::string &host) {
  const size_t slash = host.rfind('/');
  return slash == std::string::npos ? "." : host.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace tolven::win32

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  if (!pattern || !data) return FailReturning(INVALID_HANDLE_VALUE, ERROR_INVALID_PARAMETER);
  const std::string p = pattern;
  // The directory part keeps its separator or drive colon: "C:*.txt" splits into "C:" and "*.txt".
  size_t cut = p.size() >= 2 && p[1] == ':' ? 2 : 0;
  for (size_t i = cut; i < p.size(); ++i)
    if (p[i] == '\\' || p[i] == '/') cut = i + 1;
  const std::string dir = p.substr(0, cut), name = p.substr(cut);
  std::string hostDir, fullDir;
  if (!ToHost(dir.empty() ? "." : dir, hostDir) || !FullPath(dir.empty() ? "." : dir, fullDir))
    return INVALID_HANDLE_VALUE;
  if (!IsHostDirectory(hostDir)) return FailReturning(INVALID_HANDLE_VALUE, ERROR_PATH_NOT_FOUND);
  if (hostDir.back() != '/') hostDir += '/';
  auto state = new FindState;
  WIN32_FIND_DATAA d;
  // Without wildcards the one name is looked up directly and returned as the caller spelled it. A
  // pattern ending in a separator has an empty name and ends as ERROR_FILE_NOT_FOUND.
  if (name.find_first_of("*?") == std::string::npos) {
    if (!name.empty() && Describe(hostDir + name, name.c_str(), d)) state->entries.push_back(d);
  } else if (DIR *listing = ::opendir(hostDir.c_str())) {
    const bool root = fullDir.size() == 3;  // "X:\" lists no "." and ".."
    while (struct dirent *e = ::readdir(listing)) {
      const bool dots = std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0;
      if ((dots && root) || !MatchName(name, e->d_name)) continue;
      // An entry that vanished since readdir cannot be described and is skipped.
      if (Describe(hostDir + e->d_name, e->d_name, d)) state->entries.push_back(d);
    }
    ::closedir(listing);
    // readdir promises no order. Names are sorted ignoring case, and strcmp settles names that
    // differ only in case, so the order is repeatable.
    std::sort(state->entries.begin(), state->entries.end(),
              [](const WIN32_FIND_DATAA &a, const WIN32_FIND_DATAA &b) {
                const int c = _stricmp(a.cFileName, b.cFileName);
                return c != 0 ? c < 0 : std::strcmp(a.cFileName, b.cFileName) < 0;
              });
  } else {
    SetLastErrorFromErrno(errno);
    delete state;
    return INVALID_HANDLE_VALUE;
  }
  if (state->entries.empty()) {
    delete state;
    return FailReturning(INVALID_HANDLE_VALUE, ERROR_FILE_NOT_FOUND);
  }
  *data = state->entries[0];
  state->next = 1;
  // The listing is registered last, so the failure paths above can delete it without touching the
  // set.
  std::lock_guard<std::mutex> lock(g_findsLock);
  g_finds.insert(state);
  return state;
}

BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) {
  auto state = static_cast<FindState *>(find);
  {
    std::lock_guard<std::mutex> lock(g_findsLock);
    if (!g_finds.count(state) || !data) return FailWith(ERROR_INVALID_HANDLE);
  }
  TOLVEN_INVARIANT(state->next >= 1 && state->next <= state->entries.size());
  // The index stays at the end, so further calls fail the same way until FindClose.
  if (state->next >= state->entries.size()) return FailWith(ERROR_NO_MORE_FILES);
  *data = state->entries[state->next++];
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  auto state = static_cast<FindState *>(find);
  {
    std::lock_guard<std::mutex> lock(g_findsLock);
    // Erasing under the lock decides who owns the listing: of two threads closing the same handle,
    // one deletes it and the other gets the error.
    if (g_finds.erase(state) == 0) return FailWith(ERROR_INVALID_HANDLE);
  }
  delete state;
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR path) {
  std::string host;
  struct stat st;
  if (!path || !ToHost(path, host)) return INVALID_FILE_ATTRIBUTES;
  if (::stat(host.c_str(), &st) != 0) {
    SetLastErrorFromErrno(errno, host);
    return INVALID_FILE_ATTRIBUTES;
  }
  return Attributes(st, LastComponent(host).c_str());
}

BOOL DeleteFileA(LPCSTR path) {
  std::string host;
  struct stat st;
  if (!path || !ToHost(path, host)) return FALSE;
  // This stat follows links but unlink does not: for a link, the target's type and write bit
  // decide, and the link itself is removed.
  if (::stat(host.c_str(), &st) != 0) {
    SetLastErrorFromErrno(errno, host);
    return FALSE;
  }
  // Directories and read-only files are not deleted on the platform.
  if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return FailWith(ERROR_ACCESS_DENIED);
  if (::unlink(host.c_str()) != 0) {
    SetLastErrorFromErrno(errno, host);
    return FALSE;
  }
  return TRUE;
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
  std::string host;
  if (!path || !ToHost(path, host)) return FALSE;
  if (::mkdir(host.c_str(), 0777) != 0) {
    // errno is saved because the calls that follow may change it.
    const int err = errno;
    SetLastErrorFromErrno(err, host);
    // For mkdir, ENOENT means a missing parent, so this replaces the error set just before; the
    // order of the two calls matters.
    if (err == ENOENT) SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path) {
  std::string host;
  if (!path || !ToHost(path, host)) return FALSE;
  if (::rmdir(host.c_str()) != 0) {
    const int err = errno;
    SetLastErrorFromErrno(err, host);
    // Set after the general translation so that the more specific code is the one the caller sees.
    if (err == ENOTDIR) SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  return TRUE;
}
