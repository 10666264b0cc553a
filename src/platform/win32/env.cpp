// The environment over the process's environ: variables by name (ignoring case as the
// platform does when no exact match exists) and the environment block.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "system_internal.h"

namespace {

// Blocks handed out by GetEnvironmentStringsA and not yet given back.
std::set<char *> g_blocks;
std::mutex g_blocksLock;

// The value of a variable and the name it is stored under: exact first, then ignoring case.
const char *FindValue(const char *name, std::string *storedName = nullptr) {
  if (const char *v = std::getenv(name)) {
    if (storedName) *storedName = name;
    return v;
  }
  for (char **e = environ; e && *e; ++e) {
    const char *eq = std::strchr(*e, '=');
    if (!eq || eq == *e) continue;
    std::string_view entry(*e, eq - *e);
    if (tolven::win32::EqualNoCase(entry, name)) {
      if (storedName) storedName->assign(entry);
      return eq + 1;
    }
  }
  return nullptr;
}

bool IsDriveName(std::string_view name) {
  return name.size() == 3 && name[0] == '=' && name[2] == ':';
}

}  // namespace

namespace tolven::win32 {

std::vector<std::string> ProcessEnvironment() {
  std::vector<std::string> entries;
  for (char **e = environ; e && *e; ++e)
    if ((*e)[0] != '=') entries.emplace_back(*e);
  return entries;
}

bool Variable(const char *name, std::string &value) {
  const char *v = name ? FindValue(name) : nullptr;
  if (!v) return false;
  value = v;
  return true;
}

}  // namespace tolven::win32

using namespace tolven::win32;

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
  if (!name || !*name) return FailReturning(0, ERROR_INVALID_PARAMETER);
  if (IsDriveName(name)) {
    std::string dir;
    if (!DriveDirectory(name[1] >= 'a' ? name[1] - 'a' + 1 : name[1] - 'A' + 1, dir)) {
      return FailReturning(0, ERROR_ENVVAR_NOT_FOUND);
    }
    return CopyOut(dir, buffer, size);
  }
  const char *value = FindValue(name);
  if (!value) return FailReturning(0, ERROR_ENVVAR_NOT_FOUND);
  const size_t n = std::strlen(value);
  if (!buffer || n + 1 > size) return static_cast<DWORD>(n + 1);
  std::memcpy(buffer, value, n + 1);
  return static_cast<DWORD>(n);
}

BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
  if (!name || !*name) return FailWith(ERROR_INVALID_PARAMETER);
  if (IsDriveName(name)) {
    if (value && SetDriveDirectoryVariable(name, value)) return TRUE;
    return FailWith(ERROR_INVALID_PARAMETER);
  }
  if (std::strchr(name, '=')) return FailWith(ERROR_INVALID_PARAMETER);
  // The platform's names ignore case: an existing variable of another spelling is replaced.
  std::string existing;
  if (FindValue(name, &existing) && existing != name) ::unsetenv(existing.c_str());
  const int rc = value ? ::setenv(name, value, 1) : ::unsetenv(name);
  if (rc != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

LPSTR GetEnvironmentStringsA(void) {
  std::string block;
  for (const std::string &e : DriveEnvironmentEntries()) block.append(e).push_back('\0');
  for (const std::string &e : ProcessEnvironment()) block.append(e).push_back('\0');
  block.push_back('\0');
  if (block.size() == 1) block.push_back('\0');  // an empty block still ends in two zeros
  char *copy = static_cast<char *>(std::malloc(block.size()));
  if (!copy) return FailReturning(nullptr, ERROR_NOT_ENOUGH_MEMORY);
  std::memcpy(copy, block.data(), block.size());
  std::lock_guard<std::mutex> lock(g_blocksLock);
  g_blocks.insert(copy);
  return copy;
}

BOOL FreeEnvironmentStringsA(LPSTR block) {
  {
    std::lock_guard<std::mutex> lock(g_blocksLock);
    if (!block || g_blocks.erase(block) == 0) return FailWith(ERROR_INVALID_PARAMETER);
  }
  std::free(block);
  return TRUE;
}
