// Helpers for tests of code that raises: run a piece of work under a catch frame and
// hand back what arrived, so a test can look at the error chain.
#ifndef TOLVEN_TESTS_ZNLIB_RAISE_HELPERS_H
#define TOLVEN_TESTS_ZNLIB_RAISE_HELPERS_H

#include <functional>
#include <string>

#include "znlib/znErr.h"

namespace zntest {

struct Raised {
  bool raised = false;
  int32_t mask = 0;
  std::string source, context, message;
  int32_t number = 0;
  int32_t severity = -1;
  std::string terse;  // the whole chain, as shown to a user
};

// Runs work under a frame catching everything; the error (if any) is absorbed.
inline Raised Catch(const std::function<void()> &work) {
  Raised r;
  znErrCatch guard(ZN_ERR_ANY);
  try {
    work();
  } catch (const znErrJumpT &jump) {
    guard.Claim(jump);
    znErrT *e = znErrPending();
    r.raised = true;
    r.mask = znErrRaisedMask();
    r.source = znErrGetSource(e) ? znErrGetSource(e) : "";
    r.context = znErrGetContext(e) ? znErrGetContext(e) : "";
    r.message = znErrGetMessage(e) ? znErrGetMessage(e) : "";
    r.number = znErrGetNumber(e);
    r.severity = znErrGetSeverity(e);
    r.terse = znErrFormat(e, ZN_CNTX_ALERTBOX);
    guard.Absorb();
  }
  return r;
}

}  // namespace zntest

#endif
