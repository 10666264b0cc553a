/* The C side of the catch-frame tests (test_znErr_c.c). */
#ifndef TOLVEN_TESTS_ZNLIB_TEST_ZNERR_C_H
#define TOLVEN_TESTS_ZNLIB_TEST_ZNERR_C_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What the C code saw. */
typedef struct {
  int32_t number, mask;
  int frameRestored; /* the frame stack was as before the push when the raise arrived */
  int pendingAfter;  /* something was still pending after the absorb */
  char terse[512];
  char steps[64]; /* "done;", "caught;", "inner;" in the order they happened */
} znCSeenT;

enum {
  ZN_CTEST_DIRECT,        /* the C code raises under its frame; ARG is the text */
  ZN_CTEST_FORMAT,        /* znSnprintf refuses the format ARG */
  ZN_CTEST_LIBRARY_FRAME, /* znDufsBFopen of the file ARG, through the library's own frame */
  ZN_CTEST_CALLBACK,      /* ARG is a void (*)(void) that raises */
  ZN_CTEST_PASS_INNER,    /* an inner frame of another class is passed by; ARG is the text */
  ZN_CTEST_RERAISE        /* an inner frame catches and raises again; ARG is the text */
};

void znCTestRaise(znCSeenT *seen, int how, const void *arg);

#ifdef __cplusplus
}
#endif
#endif
