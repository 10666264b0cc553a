/* The C side of the error-log tests (test_znErrLog_c.c). */
#ifndef TOLVEN_TESTS_ZNLIB_TEST_ZNERRLOG_C_H
#define TOLVEN_TESTS_ZNLIB_TEST_ZNERRLOG_C_H

#ifdef __cplusplus
extern "C" {
#endif

/* Names the log after PROGRAM, then reports an Error with source "c" and TEXT. */
void znCTestLogAs(const char *program, const char *text);

#ifdef __cplusplus
}
#endif
#endif
