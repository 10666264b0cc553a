// Stands in for the project manager where a test must see how it is started: records its
// command line, arguments and working directory in the file named by TOLVEN_STANDIN_RECORD and
// ends.
#include <win32/windows.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char **argv) {
  const char *record = std::getenv("TOLVEN_STANDIN_RECORD");
  if (!record) return 1;
  FILE *f = std::fopen(record, "w");
  if (!f) return 1;
  std::fprintf(f, "command %s\n", GetCommandLineA());
  for (int i = 1; i < argc; ++i) std::fprintf(f, "argv%d %s\n", i, argv[i]);
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd)) std::fprintf(f, "cwd %s\n", cwd);
  std::fprintf(f, "end\n");
  std::fclose(f);
  return 0;
}
