/* Catch frames used from C: a program compiled as C pushes frames, meets raises from its own
 * code, from deep inside the library and through the library's own frames, and nests them.
 * Each routine tells the C++ test what the C code saw. */
#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include "znlib/znDufsB.h"
#include "znlib/znErr.h"
#include "znlib/znSprintf.h"

#include "test_znErr_c.h"

static void Keep(znCSeenT *seen, const char *step) {
  const znErrT *e = znErrPending();
  seen->number = znErrGetNumber(e);
  seen->mask = znErrRaisedMask();
  snprintf(seen->terse, sizeof seen->terse, "%s", znErrFormat(e, ZN_CNTX_ALERTBOX));
  strncat(seen->steps, step, sizeof seen->steps - strlen(seen->steps) - 1);
}

/* Runs WORK under a frame of MASK; a raise that arrives is recorded and absorbed. */
static void Guarded(znCSeenT *seen, int32_t mask, void (*work)(znCSeenT *, void *), void *data) {
  znErrCFrameT f;
  znErrFrameT *const before = znErrFrameTop();
  znErrCFramePush(&f, mask);
  if (setjmp(f.env) == 0) {
    work(seen, data);
    znErrCFramePop(&f);
    strncat(seen->steps, "done;", sizeof seen->steps - strlen(seen->steps) - 1);
  } else {
    Keep(seen, "caught;");
    seen->frameRestored = znErrFrameTop() == before;
    znErrCFrameAbsorb(&f);
    seen->pendingAfter = znErrPending() != NULL;
  }
}

static void RaiseHere(znCSeenT *seen, void *data) {
  (void)seen;
  znErrRaiseText(ZN_ERR_DATA, "ctest", ZN_SEV_WARNING, (const char *)data);
}

static void BadFormat(znCSeenT *seen, void *data) {
  char buf[32];
  (void)seen;
  znSnprintf(buf, sizeof buf, (const char *)data, 1);
}

static void OpenFile(znCSeenT *seen, void *data) {
  (void)seen;
  znDufsBFopen((const char *)data, "r");
}

static void CallBack(znCSeenT *seen, void *data) {
  (void)seen;
  ((void (*)(void))data)();
}

/* An inner frame that catches only misuse, so that a data error passes it by. */
static void InnerMisuse(znCSeenT *seen, void *data) {
  Guarded(seen, ZN_ERR_MISUSE, RaiseHere, data);
}

/* An inner frame that catches, notes the error and raises it again. */
static void InnerReraise(znCSeenT *seen, void *data) {
  znErrCFrameT f;
  znErrCFramePush(&f, ZN_ERR_ANY);
  if (setjmp(f.env) == 0) {
    RaiseHere(seen, data);
    znErrCFramePop(&f);
  } else {
    Keep(seen, "inner;");
    znErrReraise();
  }
}

void znCTestRaise(znCSeenT *seen, int how, const void *arg) {
  void *data = (void *)arg;
  memset(seen, 0, sizeof *seen);
  switch (how) {
    case ZN_CTEST_DIRECT:
      Guarded(seen, ZN_ERR_ANY, RaiseHere, data);
      break;
    case ZN_CTEST_FORMAT:
      Guarded(seen, ZN_ERR_DATA, BadFormat, data);
      break;
    case ZN_CTEST_LIBRARY_FRAME:
      Guarded(seen, ZN_ERR_ANY, OpenFile, data);
      break;
    case ZN_CTEST_CALLBACK:
      Guarded(seen, ZN_ERR_ANY, CallBack, data);
      break;
    case ZN_CTEST_PASS_INNER:
      Guarded(seen, ZN_ERR_DATA, InnerMisuse, data);
      break;
    case ZN_CTEST_RERAISE:
      Guarded(seen, ZN_ERR_ANY, InnerReraise, data);
      break;
    default:
      break;
  }
}
