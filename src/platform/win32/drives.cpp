// The drive table: drive letters mapped to host directories, each drive with its own current
// directory, and the translation between the platform's paths and the host's.
//
// The current drive's directory is the process's host working directory (so relative host
// calls and started programs see it); the table remembers it as written, and the other
// drives' directories, which the platform keeps per drive.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "system_internal.h"
#include "win32/crt.h"

namespace tolven::win32 {
namespace {

struct Drive {
  bool present = false;
  std::string root;        // host directory, no trailing '/' except for "/"
  std::string dir = "\\";  // current directory within the drive, from its root: "\a\b"
};

struct DriveTable {
  std::array<Drive, 26> drives;
  int current = -1;  // index of the current drive
  std::string spec;  // the TOLVEN_DRIVES value the table was built from
  bool built = false;
};

DriveTable g_table;

int DriveIndex(char letter) {
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  return -1;
}

char DriveLetter(int index) { return static_cast<char>('A' + index); }

// The absolute form of a path of components separated by sep, textually: no empty, "." or
// ".." components (".." at the top stays there), each one led by sep; sep alone for the top.
std::string Normal(std::string_view path, char sep) {
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find(sep, i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (std::string_view p : parts) {
    out += sep;
    out += p;
  }
  return out.empty() ? std::string(1, sep) : out;
}

// Lexical normalisation of an absolute host path.
std::string NormalHost(std::string_view path, bool keepTrailing) {
  std::string out = Normal(path, '/');
  if (keepTrailing && out.size() > 1 && path.size() > 1 && path.back() == '/') out += '/';
  return out;
}

// The part of host below root ("" for the root itself), or false when root does not hold it.
bool Below(const std::string &root, std::string_view host, std::string_view &rest) {
  if (root == "/") {
    rest = host.substr(1);
    return true;
  }
  if (host.substr(0, root.size()) != root) return false;
  if (host.size() == root.size()) {
    rest = {};
    return true;
  }
  if (host[root.size()] != '/') return false;
  rest = host.substr(root.size() + 1);
  return true;
}

// The drive holding an absolute, normal host path: the longest root; among equal roots the
// preferred drive, else the first letter.
int DriveOfHost(const DriveTable &t, std::string_view host, int preferred) {
  int best = -1;
  for (int i = 0; i < 26; ++i) {
    const Drive &d = t.drives[i];
    std::string_view rest;
    if (!d.present || !Below(d.root, host, rest)) continue;
    if (best < 0 || d.root.size() > t.drives[best].root.size() ||
        (d.root.size() == t.drives[best].root.size() && i == preferred))
      best = i;
  }
  return best;
}

// "\a\b" for the part of host below the drive's root.
std::string DirWithin(const Drive &d, std::string_view host) {
  std::string_view rest;
  Below(d.root, host, rest);
  std::string dir = "\\";
  for (char c : rest) dir += c == '/' ? '\\' : c;
  if (dir.size() > 1 && dir.back() == '\\') dir.pop_back();
  return dir;
}

std::string HostOf(const Drive &d, std::string_view dir) {  // dir: "\a\b" within the drive
  if (dir == "\\") return d.root;
  std::string host = d.root == "/" ? "" : d.root;
  for (char c : dir) host += c == '\\' ? '/' : c;
  if (host.empty()) host = "/";
  return host;
}

std::string HostCwd() {
  std::string buf(256, '\0');
  while (!::getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) return {};
    buf.resize(buf.size() * 2);
  }
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

bool SameFile(const std::string &a, const std::string &b) {
  struct stat x, y;
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino;
}

void Warn(const std::string &spec, const std::string &entry) {
  std::fprintf(stderr, "TOLVEN_DRIVES=\"%s\": ignoring \"%s\" (expected LETTER=/host/dir)\n",
               spec.c_str(), entry.c_str());
}

// Takes a "=X:" variable's value "X:\dir" as the drive's directory.
bool SeedDirectory(DriveTable &t, std::string_view name, std::string_view value) {
  if (name.size() != 3 || name[0] != '=' || name[2] != ':' || DriveIndex(name[1]) < 0) return false;
  const int index = DriveIndex(name[1]);
  if (value.size() < 3 || DriveIndex(value[0]) != index || value[1] != ':' || value[2] != '\\')
    return false;
  std::string dir(value.substr(2));
  if (dir.size() > 1 && dir.back() == '\\') dir.pop_back();
  t.drives[index].dir = dir;
  return true;
}

// Builds the table when TOLVEN_DRIVES first is read or has changed since; directories of
// drives whose root stays are kept.
DriveTable &Table() {
  DriveTable &t = g_table;
  const char *env = std::getenv("TOLVEN_DRIVES");
  const std::string spec = env ? env : "";
  if (t.built && spec == t.spec) return t;
  std::array<std::string, 26> roots;
  roots[DriveIndex('C')] = "/";
  size_t i = 0;
  while (i <= spec.size()) {
    size_t j = spec.find(';', i);
    if (j == std::string::npos) j = spec.size();
    std::string entry = spec.substr(i, j - i);
    i = j + 1;
    if (entry.empty()) continue;
    size_t eq = entry.find('=');
    std::string letter = eq == std::string::npos ? entry : entry.substr(0, eq);
    if (letter.size() == 2 && letter[1] == ':') letter.resize(1);
    const int index = letter.size() == 1 ? DriveIndex(letter[0]) : -1;
    const std::string root = eq == std::string::npos ? "" : entry.substr(eq + 1);
    if (index < 0 || root.empty() || root[0] != '/') {
      Warn(spec, entry);
      continue;
    }
    roots[index] = NormalHost(root, false);
  }
  for (int k = 0; k < 26; ++k) {
    Drive &d = t.drives[k];
    if (!d.present || d.root != roots[k]) d.dir = "\\";
    d.present = !roots[k].empty();
    d.root = roots[k];
  }
  if (!t.built) {
    // Directories handed down by the parent as "=X:=X:\dir" entries.
    for (char **e = environ; e && *e; ++e) {
      if ((*e)[0] != '=') continue;
      const char *eq = std::strchr(*e + 1, '=');
      if (eq) SeedDirectory(t, std::string_view(*e, eq - *e), eq + 1);
    }
  }
  t.built = true;
  t.spec = spec;
  if (t.current < 0 || !t.drives[t.current].present) {
    const std::string cwd = HostCwd();
    t.current = cwd.empty() ? -1 : DriveOfHost(t, cwd, -1);
    if (t.current < 0) t.current = DriveIndex('C');
  }
  return t;
}

// The directory of drive index within it ("\a\b"); for the current drive the host working
// directory, written as the table remembers it when that still names the same place.
bool DirOf(DriveTable &t, int index, std::string &dir) {
  Drive &d = t.drives[index];
  if (index != t.current) {
    dir = d.present ? d.dir : "\\";
    return true;
  }
  const std::string cwd = HostCwd();
  if (cwd.empty()) return false;
  std::string_view rest;
  if (d.present && Below(d.root, cwd, rest)) {
    const std::string remembered = HostOf(d, d.dir);
    if (remembered != cwd && !SameFile(remembered, cwd)) d.dir = DirWithin(d, cwd);
    dir = d.dir;
    return true;
  }
  // The working directory was moved behind our back to another drive's ground.
  const int other = DriveOfHost(t, cwd, -1);
  if (other < 0) return false;
  t.current = other;
  t.drives[other].dir = DirWithin(t.drives[other], cwd);
  dir = t.drives[other].dir;
  return true;
}

// Splits a platform path into its drive index (the current one when none is given) and
// the absolute, normal directory text within that drive.
bool Resolve(std::string_view path, int &index, std::string &within, bool &trailing) {
  DriveTable &t = Table();
  std::string p(path);
  for (char &c : p)
    if (c == '/') c = '\\';
  if (p.empty()) return FailWith(ERROR_PATH_NOT_FOUND, ENOENT);
  std::string rel = p, base;
  index = t.current;
  if (p.size() >= 2 && p[1] == ':' && DriveIndex(p[0]) >= 0) {
    index = DriveIndex(p[0]);
    rel = p.substr(2);
  }
  const bool absolute = !rel.empty() && rel[0] == '\\';
  const bool onCurrent = index == t.current;
  if (!absolute || (onCurrent && p[1] != ':')) {
    // Also finds the current drive again when the working directory moved behind our back.
    if (!DirOf(t, index, base)) return FailWith(ERROR_PATH_NOT_FOUND, ENOENT);
    if (onCurrent) index = t.current;
    base = absolute ? std::string() : base + '\\';
  }
  const std::string full = base + rel;
  trailing = full.size() > 1 && full.back() == '\\';
  within = Normal(full, '\\');
  if (within == "\\") trailing = false;
  return true;
}

}  // namespace

bool FullPath(std::string_view path, std::string &out) {
  int index;
  std::string within;
  bool trailing;
  if (!Resolve(path, index, within, trailing)) return false;
  out.assign(1, DriveLetter(index));
  out += ':';
  out += within;
  if (trailing) out += '\\';
  return true;
}

bool ToHost(std::string_view path, std::string &host) {
  int index;
  std::string within;
  bool trailing;
  if (!Resolve(path, index, within, trailing)) return false;
  const Drive &d = Table().drives[index];
  if (!d.present) return FailWith(ERROR_PATH_NOT_FOUND, ENOENT);
  host = HostOf(d, within);
  if (trailing && host != "/") host += '/';
  return true;
}

bool FromHost(std::string_view host, std::string &out) {
  if (host.empty() || host[0] != '/') return FailWith(ERROR_BAD_PATHNAME, EINVAL);
  DriveTable &t = Table();
  const std::string normal = NormalHost(host, true);
  const bool trailing = normal.size() > 1 && normal.back() == '/';
  const std::string bare = trailing ? normal.substr(0, normal.size() - 1) : normal;
  const int index = DriveOfHost(t, bare, t.current);
  if (index < 0) return FailWith(ERROR_PATH_NOT_FOUND, ENOENT);
  out.assign(1, DriveLetter(index));
  out += ':';
  out += DirWithin(t.drives[index], bare);
  if (trailing && out.back() != '\\') out += '\\';
  return true;
}

bool DriveDirectory(int drive, std::string &out) {
  DriveTable &t = Table();
  int index = drive == 0 ? t.current : drive - 1;
  if (index < 0 || index >= 26 || !t.drives[index].present) {
    return FailWith(ERROR_INVALID_DRIVE, EACCES);
  }
  std::string dir;
  if (!DirOf(t, index, dir)) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  if (drive == 0) index = t.current;
  out.assign(1, DriveLetter(index));
  out += ':';
  out += dir;
  return true;
}

std::vector<std::string> DriveEnvironmentEntries() {
  DriveTable &t = Table();
  std::vector<std::string> entries;
  for (int i = 0; i < 26; ++i) {
    if (!t.drives[i].present) continue;
    std::string dir;
    if (!DirOf(t, i, dir) || dir == "\\") continue;
    const std::string name = std::string("=") + DriveLetter(i) + ":";
    entries.push_back(name + "=" + name.substr(1) + dir);
  }
  return entries;
}

bool SetDriveDirectoryVariable(std::string_view name, std::string_view value) {
  return SeedDirectory(Table(), name, value);
}

bool ChangeDirectory(std::string_view path) {
  int index;
  std::string within;
  bool trailing;
  if (!Resolve(path, index, within, trailing)) return false;
  DriveTable &t = Table();
  Drive &d = t.drives[index];
  if (!d.present) return FailWith(ERROR_PATH_NOT_FOUND, ENOENT);
  const std::string host = HostOf(d, within);
  if (index != t.current) {
    std::string keep;
    DirOf(t, t.current, keep);  // remembers the drive being left
  }
  if (::chdir(host.c_str()) != 0) {
    const int err = errno;
    return FailFromErrno(err, host);
  }
  t.current = index;
  d.dir = within;
  return true;
}

int CurrentDriveNumber() {
  DriveTable &t = Table();
  std::string dir;
  DirOf(t, t.current, dir);
  return t.current + 1;
}

bool ChangeDrive(int drive) {
  DriveTable &t = Table();
  const int index = drive - 1;
  if (index < 0 || index >= 26 || !t.drives[index].present) {
    return FailWith(ERROR_INVALID_DRIVE, EACCES);
  }
  if (index == t.current) return true;
  std::string keep;
  DirOf(t, t.current, keep);
  Drive &d = t.drives[index];
  if (::chdir(HostOf(d, d.dir).c_str()) != 0) {
    // The drive's directory has gone: the platform falls back to the drive's root.
    if (::chdir(d.root.c_str()) != 0) {
      const int err = errno;
      return FailFromErrno(err);
    }
    d.dir = "\\";
  }
  t.current = index;
  return true;
}

std::vector<std::string> HostSearchDirectories(const char *value) {
  std::vector<std::string> dirs;
  if (!value) return dirs;
  const std::string v = value;
  size_t i = 0;
  while (i <= v.size()) {
    size_t j = v.find(';', i);
    if (j == std::string::npos) j = v.size();
    const std::string element = v.substr(i, j - i);
    i = j + 1;
    if (element.empty()) continue;
    if (element[0] == '/') {
      size_t a = 0;
      while (a <= element.size()) {
        size_t b = element.find(':', a);
        if (b == std::string::npos) b = element.size();
        if (b > a) dirs.push_back(element.substr(a, b - a));
        a = b + 1;
      }
    } else {
      std::string host;
      if (ToHost(element, host)) dirs.push_back(host);
    }
  }
  return dirs;
}

}  // namespace tolven::win32

using namespace tolven::win32;

DWORD tolvenPathToHost(LPCSTR platformPath, LPSTR buffer, DWORD size) {
  std::string host;
  if (!platformPath || !ToHost(platformPath, host)) return 0;
  return CopyOut(host, buffer, size);
}

DWORD tolvenPathFromHost(const char *hostPath, LPSTR buffer, DWORD size) {
  std::string out;
  if (!hostPath || !FromHost(hostPath, out)) return 0;
  return CopyOut(out, buffer, size);
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  std::string dir;
  if (!DriveDirectory(0, dir)) return 0;
  return CopyOut(dir, buffer, size);
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
  if (!path) return FailWith(ERROR_INVALID_PARAMETER);
  return ChangeDirectory(path) ? TRUE : FALSE;
}

DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR *filePart) {
  std::string full;
  if (!name || !*name) return FailReturning(0, ERROR_INVALID_NAME);
  if (!FullPath(name, full)) return 0;
  const DWORD n = CopyOut(full, buffer, size);
  if (n < size && filePart) {
    const size_t slash = full.rfind('\\');
    *filePart = slash + 1 < full.size() ? buffer + slash + 1 : nullptr;
  }
  return n;
}

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  const char *tmp = std::getenv("TMPDIR");
  std::string out;
  if (!FromHost(tmp && *tmp == '/' ? tmp : "/tmp", out)) return 0;
  if (out.back() != '\\') out += '\\';
  return CopyOut(out, buffer, size);
}

namespace {

// The run-time's buffer convention: a null buffer gets one of at least maxlen bytes.
char *RuntimeCopy(const std::string &text, char *buffer, int maxlen) {
  if (!buffer) {
    const size_t bytes = text.size() + 1 > static_cast<size_t>(maxlen > 0 ? maxlen : 0)
                             ? text.size() + 1
                             : static_cast<size_t>(maxlen);
    buffer = static_cast<char *>(std::malloc(bytes));
    if (!buffer) {
      errno = ENOMEM;
      return nullptr;
    }
  } else if (maxlen <= 0 || text.size() + 1 > static_cast<size_t>(maxlen)) {
    errno = ERANGE;
    return nullptr;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return buffer;
}

}  // namespace

char *_getcwd(char *buffer, int maxlen) { return _getdcwd(0, buffer, maxlen); }

char *_getdcwd(int drive, char *buffer, int maxlen) {
  std::string dir;
  if (!DriveDirectory(drive, dir)) return nullptr;
  return RuntimeCopy(dir, buffer, maxlen);
}

int _getdrive(void) { return CurrentDriveNumber(); }

int _chdrive(int drive) { return ChangeDrive(drive) ? 0 : -1; }

int _chdir(const char *path) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  return ChangeDirectory(path) ? 0 : -1;
}

char *_fullpath(char *absPath, const char *relPath, size_t maxlen) {
  std::string full;
  if (!relPath || !*relPath) return _getcwd(absPath, static_cast<int>(maxlen));
  if (!FullPath(relPath, full)) return nullptr;
  return RuntimeCopy(full, absPath, static_cast<int>(maxlen));
}
