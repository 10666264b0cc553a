/* znFmt: printf-style format specifications with positional arguments.
 *
 * znFmtParse splits a format into literal and conversion segments, checks each conversion
 * against the grammar and the positional rules, and hands every segment to a callback.
 * Also the 64-bit integer conversions used by the printing engine and the typed values. */
#ifndef TOLVEN_ZNLIB_ZNFMT_H
#define TOLVEN_ZNLIB_ZNFMT_H

#include <stdint.h>

#include "win32/windef.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Segment kinds (the low two bits of the kind word). */
#define ZN_FMT_ERROR 1
#define ZN_FMT_LITERAL 2
#define ZN_FMT_CONVERSION 3
/* Kind-word and argument-type markers: the width / the precision comes from an argument. */
#define ZN_FMT_STAR_WIDTH 0x4000
#define ZN_FMT_STAR_PRECISION 0x8000

/* Argument type codes of conversion segments (low bits of znFmtSegArgType). */
#define ZN_FMT_ARG_INT 1
#define ZN_FMT_ARG_SHORT 2
#define ZN_FMT_ARG_LONG 3
#define ZN_FMT_ARG_DOUBLE 4
#define ZN_FMT_ARG_CHAR 6
#define ZN_FMT_ARG_STRING 7
#define ZN_FMT_ARG_POINTER 8
#define ZN_FMT_ARG_INT64 9
#define ZN_FMT_ARG_SHORTPTR 32
#define ZN_FMT_ARG_LONGPTR 48

/* Flags of znInt64Format. */
#define ZN_INT64_UNSIGNED 0x1
#define ZN_INT64_UPPER 0x2
#define ZN_INT64_LEFT 0x10
#define ZN_INT64_ZERO 0x20
#define ZN_INT64_PLUS 0x100
#define ZN_INT64_SPACE 0x200
#define ZN_INT64_ALT 0x800

/* One segment, valid only during the callback. */
typedef struct znFmtSeg {
  const char *format;     /* the whole format */
  const char *where;      /* error segments: where the failure was found */
  const char *text;       /* literal text ("%%" as "%") or the whole specification */
  const char *flags;      /* conversion flags, or null */
  const char *conversion; /* length modifier and conversion letter, e.g. "ld" */
  int32_t kind;           /* ZN_FMT_* in the low two bits, plus the star markers */
  int32_t position;       /* argument position n of "%n$", else -1 */
  int32_t width;          /* number, position of "*n$", or -1 */
  int32_t precision;      /* number, 0 for "." alone, position of ".*n$", or -1 */
} znFmtSegT;

/* Non-zero to go on, 0 to stop. */
typedef int (*znFmtSegFnT)(const znFmtSegT *seg, void *data);

/* 0 for a null format or callback or when a callback stopped the parse; else the result
 * of the last callback. */
TOLVEN_API int znFmtParse(const char *format, znFmtSegFnT callback, void *data);
/* znFmtParse with every specification matched by the grammar's regular expression: the
 * same segments, many times slower; the reference that znFmtParse is checked against. */
TOLVEN_API int znFmtParseByGrammar(const char *format, znFmtSegFnT callback, void *data);

TOLVEN_API int32_t znFmtSegKind(const znFmtSegT *seg);
TOLVEN_API int32_t znFmtSegArgType(const znFmtSegT *seg);
TOLVEN_API const char *znFmtSegFormat(const znFmtSegT *seg);
TOLVEN_API const char *znFmtSegText(const znFmtSegT *seg);
TOLVEN_API const char *znFmtSegFlags(const znFmtSegT *seg);
TOLVEN_API const char *znFmtSegConversion(const znFmtSegT *seg);
TOLVEN_API int32_t znFmtSegPosition(const znFmtSegT *seg);
TOLVEN_API int32_t znFmtSegWidth(const znFmtSegT *seg);
/* A precision of 0 reads as 1 for g and G. */
TOLVEN_API int32_t znFmtSegPrecision(const znFmtSegT *seg);

/* Signed 64-bit parse: blanks, an optional '-', "0x" or a leading 0 with base 0 or 16,
 * digits below the base (letters of either case above 10); overflow wraps. */
TOLVEN_API int64_t znStrToInt64(const char *text, const char **end, int base);
/* Text in a shared buffer, valid until the next call. */
TOLVEN_API const char *znInt64Format(int64_t value, int base, int width, int digits, int flags);
TOLVEN_API const char *znInt64ToText(int64_t value, int base);

#ifdef __cplusplus
}
#endif

#endif
