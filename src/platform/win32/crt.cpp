// The run-time library's extras on platform paths: splitting and joining names, searching a
// path list, file status, creating and removing, unique names, digit conversion, fopen.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "system_internal.h"
#include "win32/crt.h"

using namespace tolven::win32;

namespace {

// Serves run-time library calls by translating platform paths and passing them to the host's
// calls, with failures left in errno. Splitting and making paths is text work alone and touches no
// file. Put skips a null output and cuts a long piece to leave room for the terminator, whereas
// _makepath and _searchenv give an empty result rather than a cut one. _mktemp and _ecvt keep
// their state per thread, so the digits _ecvt returns last until the next call on that thread.
void Put(char *out, size_t limit, const char *from, size_t n) {
  if (!out) return;
  if (n > limit - 1) n = limit - 1;
  std::memcpy(out, from, n);
  out[n] = '\0';
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Host path of a platform path for the run-time calls (errno set on failure).
bool Host(const char *path, std::string &host) {
  if (!path) {
    errno = EINVAL;
    return false;
  }
  return ToHost(path, host);
}

}  // namespace

// Only a dot after the last separator starts an extension, and the last such dot counts:
// C:\a.b\c.tar.gz gives C:, \a.b\, c.tar and .gz. Separators and the dot stay with their pieces,
// so uncut pieces join back into the path.
void _splitpath(const char *path, char *drive, char *dir, char *fname, char *ext) {
  const char *p = path ? path : "";
  size_t n = std::strlen(p);
  size_t start = 0;
  if (n >= 2 && p[1] == ':') {
    Put(drive, _MAX_DRIVE, p, 2);
    start = 2;
  } else {
    Put(drive, _MAX_DRIVE, p, 0);
  }
  size_t nameStart = start;
  for (size_t i = start; i < n; ++i)
    if (IsSeparator(p[i])) nameStart = i + 1;
  Put(dir, _MAX_DIR, p + start, nameStart - start);
  const char *dot = nullptr;
  for (size_t i = nameStart; i < n; ++i)
    if (p[i] == '.') dot = p + i;
  const size_t nameEnd = dot ? static_cast<size_t>(dot - p) : n;
  Put(fname, _MAX_FNAME, p + nameStart, nameEnd - nameStart);
  Put(ext, _MAX_EXT, p + nameEnd, n - nameEnd);
}

void _makepath(char *path, const char *drive, const char *dir, const char *fname, const char *ext) {
  if (!path) return;
  std::string out;
  if (drive && *drive) {
    // Only the first character is used, so "c" and "c:" both give "c:".
    out += drive[0];
    out += ':';
  }
  if (dir && *dir) {
    out += dir;
    if (!IsSeparator(out.back())) out += '\\';
  }
  if (fname) out += fname;
  if (ext && *ext) {
    if (ext[0] != '.') out += '.';
    out += ext;
  }
  // A size equal to _MAX_PATH is refused too, because the terminator needs one more byte.
  if (out.size() >= _MAX_PATH) {
    path[0] = '\0';
    errno = ERANGE;
    return;
  }
  std::memcpy(path, out.c_str(), out.size() + 1);
}

void _searchenv(const char *filename, const char *varname, char *pathname) {
  if (!pathname) return;
  pathname[0] = '\0';
  if (!filename || !*filename) {
    errno = ENOENT;
    return;
  }
  std::string found;
  std::string host;
  // The name as given, taken from the current directory when relative, wins over the directories
  // in the variable.
  if (ToHost(filename, host) && ::access(host.c_str(), F_OK) == 0) {
    FullPath(filename, found);
  } else {
    // A name with a drive or a leading separator fixes its own place, so the list is not searched.
    // "C:x" counts as absolute here.
    const bool absolute =
        (std::strlen(filename) >= 2 && filename[1] == ':') || IsSeparator(filename[0]);
    std::string value;
    if (!absolute && varname && Variable(varname, value)) {
      std::string rel = filename;
      for (char &c : rel)
        if (c == '\\') c = '/';
      for (const std::string &dir : HostSearchDirectories(value.c_str())) {
        const std::string candidate = dir + (dir.back() == '/' ? "" : "/") + rel;
        if (::access(candidate.c_str(), F_OK) == 0 && FromHost(candidate, found)) break;
        found.clear();
      }
    }
  }
  if (found.empty() || found.size() >= _MAX_PATH) {
    errno = found.empty() ? ENOENT : ERANGE;
    return;
  }
  std::memcpy(pathname, found.c_str(), found.size() + 1);
}

int _stat(const char *path, struct _stat *buffer) {
  std::string host;
  struct stat st;
  if (!buffer) {
    errno = EINVAL;
    return -1;
  }
  if (!Host(path, host) || ::stat(host.c_str(), &st) != 0) return -1;
  std::memset(buffer, 0, sizeof *buffer);
  buffer->st_dev = st.st_dev;
  buffer->st_ino = st.st_ino;
  buffer->st_mode = st.st_mode;
  buffer->st_nlink = st.st_nlink;
  buffer->st_uid = st.st_uid;
  buffer->st_gid = st.st_gid;
  buffer->st_rdev = st.st_rdev;
  buffer->st_size = st.st_size;
  buffer->st_atime = st.st_atime;
  buffer->st_mtime = st.st_mtime;
  buffer->st_ctime = st.st_ctime;
  return 0;
}

int _access(const char *path, int mode) {
  std::string host;
  if (!Host(path, host)) return -1;
  int how = F_OK;
  // Only bits 2 and 4 matter: mode 6 asks for writing and reading, mode 0 for existence alone.
  if (mode & 2) how |= W_OK;
  if (mode & 4) how |= R_OK;
  return ::access(host.c_str(), how);
}

int _mkdir(const char *path) {
  std::string host;
  return Host(path, host) ? ::mkdir(host.c_str(), 0777) : -1;
}

int _rmdir(const char *path) {
  std::string host;
  return Host(path, host) ? ::rmdir(host.c_str()) : -1;
}

int _unlink(const char *path) {
  std::string host;
  struct stat st;
  if (!Host(path, host)) return -1;
  // The platform keeps read-only files.
  if (::stat(host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR)) {
    // The host's unlink goes by the permissions of the directory, not of the file, so it would not
    // refuse this by itself. Directories skip this branch and get unlink's own error.
    errno = EACCES;
    return -1;
  }
  return ::unlink(host.c_str());
}

char *_mktemp(char *templ) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local unsigned long long state = 0;
  const size_t n = templ ? std::strlen(templ) : 0;
  if (n < 6 || std::strcmp(templ + n - 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return nullptr;
  }
  if (state == 0) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    state = (static_cast<unsigned long long>(::getpid()) << 32) ^
            static_cast<unsigned long long>(ts.tv_nsec) ^
            static_cast<unsigned long long>(ts.tv_sec);
    // The shifts below turn zero into zero for ever, so one bit is forced on. A nonzero state also
    // marks this thread as seeded.
    state |= 1;
  }
  for (int attempt = 0; attempt < 256; ++attempt) {
    for (size_t i = n - 6; i < n; ++i) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      templ[i] = kChars[state % (sizeof kChars - 1)];
    }
    std::string host;
    struct stat st;
    if (!ToHost(templ, host)) break;
    // With lstat a dangling link still counts as a taken name. No file is created here.
    if (::lstat(host.c_str(), &st) != 0 && errno == ENOENT) return templ;
  }
  // The caller gets the template back as it was and can pass it again.
  std::memcpy(templ + n - 6, "XXXXXX", 6);
  errno = EEXIST;
  return nullptr;
}

// The digits come from printf's exponent form with the point removed, and dec is the exponent plus
// one. For 123.456 and count 4, "1.235e+02" gives the digits 1235 and dec 3.
char *_ecvt(double value, int count, int *dec, int *sign) {
  thread_local char digits[400];
  if (count < 1) count = 1;
  if (count > 348) count = 348;
  if (sign) *sign = std::signbit(value) ? 1 : 0;
  if (std::isinf(value) || std::isnan(value)) {
    const char *text = std::isinf(value) ? "1#INF" : "1#QNAN";
    // The text is padded or cut to count characters: infinity gives "1#INF000" for count 8 and
    // "1#I" for count 3.
    std::snprintf(digits, sizeof digits, "%-*s", count, text);
    for (int i = 0; i < count; ++i)
      if (digits[i] == ' ') digits[i] = '0';
    digits[count] = '\0';
    if (dec) *dec = 1;
    return digits;
  }
  // Zero needs its own case: the general way would report dec 1, not 0.
  if (value == 0) {
    std::memset(digits, '0', static_cast<size_t>(count));
    digits[count] = '\0';
    if (dec) *dec = 0;
    return digits;
  }
  char text[420];
  std::snprintf(text, sizeof text, "%.*e", count - 1, std::fabs(value));
  int k = 0;
  const char *p = text;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') digits[k++] = *p;
  digits[k] = '\0';
  if (dec) *dec = (*p == 'e' ? std::atoi(p + 1) : 0) + 1;
  return digits;
}

FILE *tolven_fopen(const char *path, const char *mode) {
  std::string host;
  if (!mode || !Host(path, host)) {
    if (!mode) errno = EINVAL;
    return nullptr;
  }
  // The text flag is dropped before the mode reaches the host, so "rt" opens as "r".
  std::string m;
  for (const char *c = mode; *c; ++c)
    if (*c != 't') m += *c;
  return std::fopen(host.c_str(), m.c_str());
}

int _stricmp(const char *a, const char *b) { return _strnicmp(a, b, static_cast<size_t>(-1)); }

// Folding covers ASCII letters alone, whatever the locale, and goes to lower case, which decides
// the order: "Z" (122 once folded) sorts after "_" (95). Bytes compare unsigned, so those above
// 127 follow all ASCII.
int _strnicmp(const char *a, const char *b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    int x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y || x == 0) return x - y;
  }
  return 0;
}
