/* znRegexp: regular expressions compiled to a compact byte program and matched by
 * backtracking.
 *
 * Syntax: | * + ? ( ) ^ $ . [set] [^set] and a backslash quoting the next character.
 * A match fills the caller's array of ZN_REGEXP_NSUB * 2 positions: the starts of the whole
 * match and of groups 1 to 9, then their ends.  Errors are raised with class 2 and source
 * "znRegexp". */
#ifndef TOLVEN_ZNLIB_ZNREGEXP_H
#define TOLVEN_ZNLIB_ZNREGEXP_H

#include <stdint.h>

#include "win32/windef.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZN_REGEXP_NSUB 10
#define ZN_REGEXP_NPOS (2 * ZN_REGEXP_NSUB)
#define ZN_REGEXP_MAGIC 0x9C

/* Program ops. */
#define ZN_RE_END 0
#define ZN_RE_BOL 1
#define ZN_RE_EOL 2
#define ZN_RE_ANY 3
#define ZN_RE_ANYOF 4
#define ZN_RE_ANYBUT 5
#define ZN_RE_BRANCH 6
#define ZN_RE_BACK 7
#define ZN_RE_EXACTLY 8
#define ZN_RE_NOTHING 9
#define ZN_RE_STAR 10
#define ZN_RE_PLUS 11
#define ZN_RE_OPEN 20  /* + group number 1..9 */
#define ZN_RE_CLOSE 30 /* + group number 1..9 */

/* A compiled expression: one block, read-only while matching. */
typedef struct znRegexp {
  char start;           /* every match begins with this character, or 0 */
  char anchored;        /* 1: every match begins at the start of the subject */
  const char *required; /* a literal every match contains (points into program), or null */
  int32_t requiredLength;
  unsigned char program[1]; /* magic byte, then the nodes */
} znRegexpT;

TOLVEN_API znRegexpT *znRegexpCompile(const char *pattern);
/* 1 on a match (positions filled), 0 otherwise. */
TOLVEN_API int znRegexpExec(const znRegexpT *re, const char **match, const char *subject);
TOLVEN_API void znRegexpFree(znRegexpT *re);
/* Copies group n of a match into dst (capacity bytes): 1 when it fitted, -1 when it was cut,
 * 0 (dst empty) when the group did not match or matched the empty text. */
TOLVEN_API int znRegexpGroupCopy(const char **match, int group, char *dst, int capacity);

#ifdef __cplusplus
}
#endif

#endif
