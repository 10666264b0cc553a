// The platform version the process reports, chosen by TOLVEN_PLATFORM so that the behaviour
// of each platform family can be selected and tested.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "system_internal.h"

using namespace tolven::win32;

namespace {

struct Platform {
  const char *name;
  DWORD major, minor, build, id;
  const char *servicePack;
};

const Platform kPlatforms[] = {
    {"nt", 4, 0, 1381, VER_PLATFORM_WIN32_NT, "Service Pack 6"},
    {"win95", 4, 0, 950, VER_PLATFORM_WIN32_WINDOWS, ""},
    {"win32s", 3, 10, 0, VER_PLATFORM_WIN32s, ""},
};

const Platform &Current() {
  const char *env = std::getenv("TOLVEN_PLATFORM");
  if (!env || !*env) return kPlatforms[0];
  for (const Platform &p : kPlatforms)
    if (tolven::win32::EqualNoCase(env, p.name)) return p;
  // Said once per value, so that a mistyped setting is noticed and not repeated endlessly.
  thread_local std::string warned;
  if (warned != env) {
    warned = env;
    std::fprintf(stderr, "TOLVEN_PLATFORM=\"%s\" is not nt, win95 or win32s; reporting nt\n", env);
  }
  return kPlatforms[0];
}

}  // namespace

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
  if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
    return FailWith(ERROR_INSUFFICIENT_BUFFER);
  }
  const Platform &p = Current();
  info->dwMajorVersion = p.major;
  info->dwMinorVersion = p.minor;
  // Windows 95 repeats the version in the build number's high word.
  info->dwBuildNumber =
      p.id == VER_PLATFORM_WIN32_WINDOWS ? (p.major << 24 | p.minor << 16 | p.build) : p.build;
  info->dwPlatformId = p.id;
  std::snprintf(info->szCSDVersion, sizeof info->szCSDVersion, "%s", p.servicePack);
  return TRUE;
}

DWORD GetVersion(void) {
  const Platform &p = Current();
  DWORD v = p.major | p.minor << 8;
  if (p.id == VER_PLATFORM_WIN32_NT) return v | p.build << 16;
  return v | 0x80000000u | (p.build & 0x7fff) << 16;  // the high bit marks the non-NT families
}
