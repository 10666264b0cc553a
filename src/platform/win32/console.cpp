// Whether the process has a console (GetConsoleTitleA), and the process clock.
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "system_internal.h"

using namespace tolven::win32;

namespace {

bool g_console = true;  // until the program declares itself windowed

bool HasConsole() {
  const char *env = std::getenv("TOLVEN_CONSOLE");
  if (env && *env) return std::strcmp(env, "0") != 0;
  return g_console;
}

}  // namespace

DWORD GetConsoleTitleA(LPSTR buffer, DWORD size) {
  if (!HasConsole()) return FailReturning(0, ERROR_INVALID_HANDLE);
  if (!buffer || size == 0) return FailReturning(0, ERROR_INVALID_PARAMETER);
  // The title of a console is the command that started it.
  const std::string title = GetCommandLineA();
  const size_t n = title.size() < size - 1 ? title.size() : size - 1;
  std::memcpy(buffer, title.data(), n);
  buffer[n] = '\0';
  return static_cast<DWORD>(n);
}

void tolvenSetConsoleProgram(BOOL console) { g_console = console != FALSE; }

DWORD GetTickCount(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<DWORD>(static_cast<unsigned long long>(ts.tv_sec) * 1000ULL +
                            static_cast<unsigned long long>(ts.tv_nsec) / 1000000ULL);
}

void Sleep(DWORD milliseconds) {
  struct timespec ts;
  ts.tv_sec = milliseconds / 1000;
  ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  while (nanosleep(&ts, &ts) != 0) {
  }
}
