// Modules over the dynamic loader: a module handle is the module's load address; names in
// the platform's style ("x.dll") find the host's libraries ("libx.so"); ordinals come from
// the table each library declares with TOLVEN_EXPORT_ORDINAL.
#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "system_internal.h"

using namespace tolven::win32;

namespace {

// Libraries loaded through LoadLibraryA, by handle, with their loader handles (one per
// successful load, released by FreeLibrary).
std::map<HMODULE, std::vector<void *>> g_loaded;
std::recursive_mutex g_lock;

HMODULE ModuleOf(const void *address) {
  Dl_info info;
  if (!address || !dladdr(address, &info) || !info.dli_fbase) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

// The module a loader handle stands for.
HMODULE ModuleOfHandle(void *handle) {
  struct link_map *map = nullptr;
  if (!handle || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
  return ModuleOf(map->l_ld);
}

HMODULE MainModule() {
  void *self = dlopen(nullptr, RTLD_NOW);
  HMODULE m = ModuleOfHandle(self);
  if (self) dlclose(self);
  return m;
}

// A new loader handle (one more reference) for a module that is already in the process.
void *LoaderHandle(HMODULE module) {
  if (module == MainModule()) return dlopen(nullptr, RTLD_NOW);
  Dl_info info;
  if (!dladdr(module, &info) || info.dli_fbase != module || !info.dli_fname) return nullptr;
  return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

// The host file of a module (the main program's is /proc/self/exe).
bool HostPathOf(HMODULE module, std::string &path) {
  if (!module) return false;
  if (module == MainModule()) {
    path = ExecutablePath();
    return !path.empty();
  }
  Dl_info info;
  if (!dladdr(module, &info) || info.dli_fbase != module || !info.dli_fname) return false;
  char real[PATH_MAX];
  path = ::realpath(info.dli_fname, real) ? real : info.dli_fname;
  return true;
}

std::string Lowered(std::string s) {
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Host file names a platform module name may stand for, in the order they are tried.
std::vector<std::string> FileNames(const std::string &name) {
  std::vector<std::string> names;
  auto add = [&](const std::string &n) {
    for (const std::string &have : names)
      if (have == n) return;
    names.push_back(n);
  };
  if (name.find(".so") != std::string::npos && !EndsWithNoCase(name, ".dll")) {
    add(name);
    return names;
  }
  std::string stem = name;
  if (EndsWithNoCase(stem, ".dll"))
    stem.resize(stem.size() - 4);
  else if (stem.find('.') != std::string::npos)
    add(name);
  for (const std::string &s : {stem, Lowered(stem)}) {
    add("lib" + s + ".so");
    add(s + ".so");
  }
  return names;
}

// A library installed for running only has no libx.so, the link that development packages
// add: its files are libx.so.MAJOR (the name programs are linked against) and the full
// version.  The versioned files of a folder that answer to the names, the shortest version
// of each name first.
std::vector<std::string> VersionedFiles(const std::string &dir,
                                        const std::vector<std::string> &names) {
  std::vector<std::string> found;
  DIR *d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return found;
  std::vector<std::string> files;
  while (const struct dirent *e = ::readdir(d)) files.push_back(e->d_name);
  ::closedir(d);
  for (const std::string &n : names) {
    if (n.size() < 3 || n.compare(n.size() - 3, 3, ".so") != 0) continue;
    std::vector<std::string> mine;
    for (const std::string &f : files) {
      if (f.size() <= n.size() + 1 || f.compare(0, n.size(), n) != 0 || f[n.size()] != '.')
        continue;
      const std::string version = f.substr(n.size() + 1);
      if (version.find_first_not_of("0123456789.") != std::string::npos || version.front() == '.' ||
          version.back() == '.')
        continue;
      mine.push_back(f);
    }
    std::sort(mine.begin(), mine.end(), [](const std::string &a, const std::string &b) {
      return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (const std::string &f : mine)
      if (std::find(found.begin(), found.end(), f) == found.end()) found.push_back(f);
  }
  return found;
}

// Whether a loaded object's file name answers to the name asked for.
bool NameMatches(const char *objectPath, const std::vector<std::string> &names) {
  const char *base = std::strrchr(objectPath, '/');
  const std::string file = Lowered(base ? base + 1 : objectPath);
  for (const std::string &n : names) {
    const std::string want = Lowered(n);
    if (file == want) return true;
    // A versioned file such as libx.so.1 answers to libx.so.
    if (file.size() > want.size() && file.compare(0, want.size(), want) == 0 &&
        file[want.size()] == '.')
      return true;
  }
  return false;
}

struct Search {
  const std::vector<std::string> *names;
  HMODULE found;
};

int VisitObject(struct dl_phdr_info *info, size_t, void *data) {
  auto search = static_cast<Search *>(data);
  if (!info->dlpi_name || !*info->dlpi_name || !NameMatches(info->dlpi_name, *search->names))
    return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type != PT_LOAD) continue;
    search->found =
        ModuleOf(reinterpret_cast<const void *>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr));
    if (search->found) return 1;
  }
  return 0;
}

HMODULE LoadedByName(const std::string &name) {
  std::string base = name;
  for (char &c : base)
    if (c == '\\') c = '/';
  if (const size_t slash = base.rfind('/'); slash != std::string::npos)
    base = base.substr(slash + 1);
  // The main program answers to its own name, with or without ".exe".
  const std::string exe = ExecutablePath();
  const char *exeBase = std::strrchr(exe.c_str(), '/');
  std::string stem = EndsWithNoCase(base, ".exe") ? base.substr(0, base.size() - 4) : base;
  if (exeBase && EqualNoCase(stem, exeBase + 1)) return MainModule();
  const std::vector<std::string> names = FileNames(base);
  Search search{&names, nullptr};
  dl_iterate_phdr(VisitObject, &search);
  return search.found;
}

}  // namespace

namespace tolven::win32 {

std::string ExecutablePath() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

}  // namespace tolven::win32

HMODULE tolvenModuleFromAddress(const void *address) { return ModuleOf(address); }

const char *tolvenModuleHostPath(HMODULE module) {
  thread_local std::string path;
  if (!HostPathOf(module, path)) return FailReturning(nullptr, ERROR_MOD_NOT_FOUND);
  return path.c_str();
}

HMODULE LoadLibraryA(LPCSTR name) {
  if (!name || !*name) return FailReturning(nullptr, ERROR_INVALID_PARAMETER);
  const void *caller = __builtin_return_address(0);
  std::string given = name;
  std::vector<std::string> candidates;  // host paths, or bare names for the library path
  const bool hasDirectory =
      given.find_first_of("\\/") != std::string::npos || (given.size() >= 2 && given[1] == ':');
  if (hasDirectory) {
    size_t cut = given.find_last_of("\\/");
    if (cut == std::string::npos) cut = 1;  // "X:name"
    std::string hostDir;
    if (!ToHost(given.substr(0, cut + 1), hostDir)) {
      return FailReturning(nullptr, ERROR_MOD_NOT_FOUND);
    }
    if (hostDir.back() != '/') hostDir += '/';
    const std::vector<std::string> names = FileNames(given.substr(cut + 1));
    for (const std::string &f : names) candidates.push_back(hostDir + f);
    for (const std::string &f : VersionedFiles(hostDir, names)) candidates.push_back(hostDir + f);
  } else {
    std::vector<std::string> dirs;
    std::string callerPath;
    if (HostPathOf(ModuleOf(caller), callerPath)) dirs.push_back(HostDirectoryOf(callerPath));
    const std::string exe = ExecutablePath();
    if (!exe.empty() && (dirs.empty() || dirs[0] != HostDirectoryOf(exe)))
      dirs.push_back(HostDirectoryOf(exe));
    const std::vector<std::string> names = FileNames(given);
    for (const std::string &d : dirs) {
      for (const std::string &f : names) candidates.push_back(d + "/" + f);
      for (const std::string &f : VersionedFiles(d, names)) candidates.push_back(d + "/" + f);
    }
    for (const std::string &f : names) candidates.push_back(f);
    // The loader's own search knows only the names the libraries were linked by (libx.so.N):
    // a library of the suite installed for running only is still found in the folder the
    // suite's libraries share, this one's.
    std::string ownPath;
    if (HostPathOf(ModuleOf(reinterpret_cast<const void *>(&LoadLibraryA)), ownPath)) {
      const std::string own = HostDirectoryOf(ownPath);
      if (std::find(dirs.begin(), dirs.end(), own) == dirs.end())
        for (const std::string &f : VersionedFiles(own, names)) candidates.push_back(own + "/" + f);
    }
  }
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  // A bare name that a module of the process already answers to gives that module, however
  // it was loaded; only a module not yet loaded is searched for on disk.
  if (!hasDirectory)
    if (HMODULE loaded = LoadedByName(given))
      if (void *handle = LoaderHandle(loaded)) {
        g_loaded[loaded].push_back(handle);
        return loaded;
      }
  bool sawFile = false;
  for (const std::string &c : candidates) {
    const bool isPath = c.find('/') != std::string::npos;
    if (isPath && !IsHostFile(c)) continue;
    void *handle = dlopen(c.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      // A bare name that the loader did not find is simply not there; a file that exists
      // but does not load is a bad image.
      if (isPath) sawFile = true;
      continue;
    }
    HMODULE module = ModuleOfHandle(handle);
    if (!module) {
      dlclose(handle);
      continue;
    }
    g_loaded[module].push_back(handle);
    return module;
  }
  return FailReturning(nullptr, sawFile ? ERROR_BAD_EXE_FORMAT : ERROR_MOD_NOT_FOUND);
}

BOOL FreeLibrary(HMODULE module) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  auto it = g_loaded.find(module);
  if (it == g_loaded.end() || it->second.empty()) return FailWith(ERROR_MOD_NOT_FOUND);
  void *handle = it->second.back();
  it->second.pop_back();
  if (it->second.empty()) g_loaded.erase(it);
  dlclose(handle);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (!module || !name) {
    return FailReturning(nullptr, module ? ERROR_INVALID_PARAMETER : ERROR_MOD_NOT_FOUND);
  }
  // A loader handle for the module, by the name the loader knows it under.
  void *handle = LoaderHandle(module);
  if (!handle) return FailReturning(nullptr, ERROR_MOD_NOT_FOUND);
  FARPROC result = nullptr;
  if (IS_INTRESOURCE(name)) {
    const std::string symbol = "tolven_ordinal_" + std::to_string(LOWORD(name));
    using Table = const tolven_ordinal_export *(*)(void);
    void *lookup = dlsym(handle, symbol.c_str());
    const tolven_ordinal_export *entry =
        lookup && ModuleOf(lookup) == module ? reinterpret_cast<Table>(lookup)() : nullptr;
    if (entry && entry->ordinal == LOWORD(name)) {
      // The entry's own address may have been bound to a like-named function of a module
      // loaded earlier; the name looked up in this module is its own.
      void *address = entry->name ? dlsym(handle, entry->name) : nullptr;
      if (address && ModuleOf(address) == module)
        result = reinterpret_cast<FARPROC>(address);
      else if (ModuleOf(reinterpret_cast<const void *>(entry->entry)) == module)
        result = reinterpret_cast<FARPROC>(entry->entry);
    }
  } else {
    void *address = dlsym(handle, name);
    // The loader also searches the module's dependencies; the platform does not.
    if (address && ModuleOf(address) == module) result = reinterpret_cast<FARPROC>(address);
  }
  dlclose(handle);
  if (!result) SetLastError(ERROR_PROC_NOT_FOUND);
  return result;
}

HMODULE GetModuleHandleA(LPCSTR name) {
  if (!name) return MainModule();
  HMODULE m = LoadedByName(name);
  if (!m) SetLastError(ERROR_MOD_NOT_FOUND);
  return m;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  std::string host, path;
  if (!HostPathOf(module ? module : MainModule(), host)) {
    return FailReturning(0, ERROR_MOD_NOT_FOUND);
  }
  if (!FromHost(host, path)) return 0;
  if (!buffer || size == 0) return FailReturning(0, ERROR_INSUFFICIENT_BUFFER);
  if (path.size() + 1 > size) {
    std::memcpy(buffer, path.data(), size - 1);
    buffer[size - 1] = '\0';
    return FailReturning(size, ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}
