// Started by the process tests: writes how it was started (arguments, directory, command
// line, chosen variables, standard input) to the file TOLVEN_PROBE_OUT names, then sleeps
// TOLVEN_PROBE_SLEEP milliseconds and exits with TOLVEN_PROBE_EXIT.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win32/windows.h"

int main(int argc, char **argv) {
  const char *out = std::getenv("TOLVEN_PROBE_OUT");
  if (out) {
    FILE *f = std::fopen(out, "w");
    if (!f) return 99;
    std::fprintf(f, "argc=%d\n", argc);
    for (int i = 0; i < argc; ++i) std::fprintf(f, "arg=%s\n", argv[i]);
    char cwd[4096];
    std::fprintf(f, "cwd=%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
    char dcwd[MAX_PATH];
    std::fprintf(f, "dcwd=%s\n", _getdcwd(4, dcwd, sizeof dcwd) ? dcwd : "?");
    std::fprintf(f, "cmdline=%s\n", GetCommandLineA());
    const char *probe = std::getenv("PROBE_VALUE");
    std::fprintf(f, "probe=%s\n", probe ? probe : "(unset)");
    std::fprintf(f, "hasCommandLineVariable=%d\n", std::getenv("TOLVEN_COMMAND_LINE") != nullptr);
    STARTUPINFOA si;
    GetStartupInfoA(&si);
    std::fprintf(
        f, "show=%s\n",
        si.dwFlags & STARTF_USESHOWWINDOW ? std::to_string(si.wShowWindow).c_str() : "none");
    char in[4096];
    const ssize_t n = readlink("/proc/self/fd/0", in, sizeof in - 1);
    std::fprintf(f, "stdin=%s\n", n > 0 ? std::string(in, static_cast<size_t>(n)).c_str() : "?");
    std::fclose(f);
  }
  if (const char *ms = std::getenv("TOLVEN_PROBE_SLEEP")) usleep(1000u * std::atoi(ms));
  const char *code = std::getenv("TOLVEN_PROBE_EXIT");
  return code ? std::atoi(code) : 0;
}
