// Shared set-up of the services fuzzers: a private search directory holding the library's
// catalogue (compiled from its source, so that raised errors find their texts), and a
// catch-all frame around each run.  The directory is made under $TMPDIR at the first call
// and removed with everything in it when the run ends, so that a run leaves nothing behind.
#ifndef TOLVEN_FUZZ_ZNLIB_FUZZ_SUPPORT_H
#define TOLVEN_FUZZ_ZNLIB_FUZZ_SUPPORT_H

#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "znlib/znAdir.h"
#include "znlib/znErr.h"
#include "znlib/znmsgcmp.h"

namespace fuzzsvc {

// The run's directory, kept in a plain array: the exit handler that removes it runs after
// the destructors of objects made later than it.
inline char g_runDir[PATH_MAX];

inline void RemoveRunDir() {
  std::error_code ec;
  if (g_runDir[0]) std::filesystem::remove_all(g_runDir, ec);
}

// The private directory; the library's catalogue is compiled into it at the first call.
inline const std::string &Dir() {
  static const std::string dir = [] {
    const char *tmp = std::getenv("TMPDIR");
    const std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/znsvc-fuzz-XXXXXX";
    if (templ.size() >= sizeof g_runDir) std::abort();
    std::snprintf(g_runDir, sizeof g_runDir, "%s", templ.c_str());
    if (!mkdtemp(g_runDir)) std::abort();
    std::atexit(RemoveRunDir);
    const std::string d = g_runDir;
    znMsgCmpT *cmp = znMsgCmpCreate();
    char err[256];
    if (znMsgCmpReadSource(cmp, ZNLIB_MSG_SOURCE, err, sizeof err) != 0 ||
        znMsgCmpWrite(cmp, (d + "/znlib.zmb").c_str(), err, sizeof err) != 0) {
      std::fprintf(stderr, "cannot build the library catalogue: %s\n", err);
      std::abort();
    }
    znMsgCmpFree(cmp);
    setenv("ADIR", d.c_str(), 1);
    znAdirReset();
    return d;
  }();
  return dir;
}

inline void WriteFile(const std::string &path, const uint8_t *data, size_t size) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

// Runs WORK; a raised error is absorbed (rejecting bad input is the expected outcome).
template <class F>
void Guarded(F &&work) {
  znErrCatch guard(ZN_ERR_ANY);
  try {
    work();
  } catch (const znErrJumpT &jump) {
    guard.Claim(jump);
    guard.Absorb();
  }
}

}  // namespace fuzzsvc

#endif
