// Shared pieces of the tests of the znlib services: the library's own catalogue compiled
// from its source into a private search directory, and catching raised errors.
#ifndef TOLVEN_TESTS_ZNLIB_SERVICES_FIXTURE_H
#define TOLVEN_TESTS_ZNLIB_SERVICES_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include <test_env.h>
#include "znlib/znAdir.h"
#include "znlib/znErr.h"
#include "znlib/znmsgcmp.h"

namespace svc {

// The platform form of a host path under C: (the default drive table).
inline std::string Platform(const std::string &host) {
  std::string p = "C:" + host;
  for (char &c : p)
    if (c == '/') c = '\\';
  return p;
}

// What a raise carried, or raised == false when the work returned normally.
struct Raised {
  bool raised = false;
  int32_t number = 0;
  int32_t severity = -1;
  std::string source, message, terse;
};

template <class F>
Raised CatchRaise(F &&work) {
  Raised r;
  znErrCatch guard(ZN_ERR_ANY);
  try {
    work();
  } catch (const znErrJumpT &jump) {
    guard.Claim(jump);
    const znErrT *e = znErrPending();
    r.raised = true;
    r.number = znErrGetNumber(e);
    r.severity = znErrGetSeverity(e);
    r.source = znErrGetSource(e) ? znErrGetSource(e) : "";
    r.message = znErrGetMessage(e) ? znErrGetMessage(e) : "";
    r.terse = znErrFormat(e, ZN_CNTX_ALERTBOX);
    guard.Absorb();
  }
  return r;
}

// Compiles a catalogue source into DIR/NAME.zmb; fails the test on an error.
inline std::string Compile(const std::string &source, const std::string &dir,
                           const std::string &name) {
  const std::string out = dir + "/" + name + ".zmb";
  znMsgCmpT *cmp = znMsgCmpCreate();
  char err[512] = "";
  EXPECT_EQ(znMsgCmpReadSource(cmp, source.c_str(), err, sizeof err), 0) << err;
  EXPECT_EQ(znMsgCmpWrite(cmp, out.c_str(), err, sizeof err), 0) << err;
  znMsgCmpFree(cmp);
  return out;
}

// A search directory holding znlib.zmb, made the only element of ADIR.  Returns it.
inline const std::string &LibraryAdir() {
  static const std::string dir = [] {
    std::string d = tolven::test::FreshDir("adir");
    Compile(ZNLIB_MSG_SOURCE, d, "znlib");
    setenv("ADIR", d.c_str(), 1);
    znAdirReset();
    return d;
  }();
  return dir;
}

}  // namespace svc

#endif
