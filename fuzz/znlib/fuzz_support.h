// Shared set-up of the services fuzzers: a private search directory holding the library's
// catalogue (compiled from its source, so that raised errors find their texts), and a
// catch-all frame around each run.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "znlib/znAdir.h"
#include "znlib/znErr.h"
#include "znlib/znmsgcmp.h"

namespace fuzzsvc {

// The private directory; the library's catalogue is compiled into it at the first call.
inline const std::string &Dir() {
  static const std::string dir = [] {
    char templ[] = "/tmp/znsvc-fuzz-XXXXXX";
    if (!mkdtemp(templ)) std::abort();
    const std::string d = templ;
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
