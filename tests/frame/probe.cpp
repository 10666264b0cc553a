// A program for the Tools-menu tests: writes the command line it was started with and its
// working directory, one per line, to the file that FRAME_PROBE_OUT names.
#include <win32/crt.h>
#include <win32/windows.h>

#include <cstdio>
#include <cstdlib>

int main() {
  const char *out = std::getenv("FRAME_PROBE_OUT");
  if (!out) return 2;
  char cwd[_MAX_PATH];
  if (!_getcwd(cwd, sizeof cwd)) return 3;
  FILE *f = std::fopen(out, "w");
  if (!f) return 4;
  std::fprintf(f, "%s\n%s\n", GetCommandLineA(), cwd);
  return std::fclose(f) == 0 ? 0 : 5;
}
