// A program for the Tools-menu tests: writes the command line it was started with, its
// working directory and whether its standard output is the null device, one per line, to
// the file that FRAME_PROBE_OUT names.
#include <win32/crt.h>
#include <win32/windows.h>

#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

// "null" when standard output is the null device, "other" otherwise.
const char *OutputKind() {
  struct stat out, null;
  if (fstat(1, &out) != 0 || stat("/dev/null", &null) != 0) return "other";
  return out.st_rdev == null.st_rdev && S_ISCHR(out.st_mode) ? "null" : "other";
}

int main() {
  const char *out = std::getenv("FRAME_PROBE_OUT");
  if (!out) return 2;
  char cwd[_MAX_PATH];
  if (!_getcwd(cwd, sizeof cwd)) return 3;
  FILE *f = std::fopen(out, "w");
  if (!f) return 4;
  std::fprintf(f, "%s\n%s\n%s\n", GetCommandLineA(), cwd, OutputKind());
  return std::fclose(f) == 0 ? 0 : 5;
}
