/* znMem: the memory manager every znlib allocation goes through.
 *
 * Plain mode forwards to the heap and retries after the out-of-memory handler has run.
 * Checking mode (ZN_MEMDBG set, ZN_PURIFY not) wraps each block in guard words, keeps a
 * table of live blocks and per-type byte counts, can trace one type (ZN_MEMWATCH) and
 * prints a usage report.  The mode is chosen at the first call and never changes.
 *
 * Every request names its type with a constant string; the manager keeps the pointer. */
#ifndef TOLVEN_ZNLIB_ZNMEM_H
#define TOLVEN_ZNLIB_ZNMEM_H

#include "win32/windef.h"

/* One line of the usage report, without its newline. */
typedef void (*znMemPrintLineT)(const char *line);
/* A purge routine gives memory back when the heap runs dry. */
typedef void (*znMemPurgeT)(void);

/* Counted allocations; never return null (exhaustion ends the program). */
TOLVEN_API void *znMemAlloc(DWORD size, const char *type);
TOLVEN_API void *znMemCalloc(DWORD count, DWORD size, const char *type);
TOLVEN_API void *znMemRealloc(void *block, DWORD size, const char *type);
TOLVEN_API void znMemFree(void *block);

/* The heap with retry; blocks from here go back with znMemRawFree only. */
TOLVEN_API void *znMemRawAlloc(DWORD size);
TOLVEN_API void *znMemRawCalloc(DWORD count, DWORD size);
TOLVEN_API void *znMemRawRealloc(void *block, DWORD size);
TOLVEN_API void znMemRawFree(void *block);

/* The out-of-memory handler: attempt is 0 for the first failure of a request.  Returns 1
 * when the caller is to retry; the third failure (or one during a purge) ends the program. */
TOLVEN_API int znMemOutOfMemory(int attempt);
TOLVEN_API void znMemAddPurgeRoutine(znMemPurgeT routine);

/* Usage report (checking mode only).  Passing (znMemPrintLineT)znAlwaysTrue selects the
 * standard printer, which writes each line and a newline to standard output. */
TOLVEN_API void znMemReport(znMemPrintLineT printLine);
TOLVEN_API void znMemPrintReport(void);

/* Hash of a type name: byte i shifted left by (7 * i) % 16, summed modulo 2^32. */
TOLVEN_API DWORD znMemHashName(const char *name);

/* The library's environment switch reader.  Returns one shared buffer (512 bytes; 260 in the
 * earlier build) that the next call overwrites, or null when the variable is unset or empty.
 * A value too long for the buffer counts as set and reads as the empty text. */
TOLVEN_API char *znGetenv(const char *name);

/* The library's default callback: does nothing and returns 1. */
TOLVEN_API int znAlwaysTrue(void);

#endif
