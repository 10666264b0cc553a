/* znSprintf: the library's printf engine.
 *
 * The usual conversions plus positional arguments (%2$s, %1$*2$d) and 64-bit integers
 * (%Ld, %Lx ...).  The engine never writes past the caller's buffer, always terminates it
 * and always reports the length the whole result needs.  A malformed format raises
 * message 1600 of the library's catalogue (class 2). */
#ifndef TOLVEN_ZNLIB_ZNSPRINTF_H
#define TOLVEN_ZNLIB_ZNSPRINTF_H

#include <stdarg.h>

#include "win32/windef.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Formats into buf (size bytes).  *needed (when not null) receives the result's full length
 * plus 1.  Returns 0 when it fitted, -1 when it was cut (or for a null buffer, a size below
 * 1 or a null format, in which case nothing is touched). */
TOLVEN_API int znSprintf(char *buf, int size, int *needed, const char *format, va_list args);
TOLVEN_API int znVsnprintf(char *buf, int size, const char *format, va_list args);
TOLVEN_API int znSnprintf(char *buf, int size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

/* Formats into a library buffer that grows as needed and stays valid until the next call;
 * an argument may be the previous call's result.  Null for a null format. */
TOLVEN_API const char *znStaticVsprintf(const char *format, va_list args);
TOLVEN_API const char *znStaticSprintf(const char *format, ...)
    __attribute__((format(printf, 1, 2)));

#ifdef __cplusplus
}
#endif

#endif
