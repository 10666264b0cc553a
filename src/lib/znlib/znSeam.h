// The few places where the core modules (memory, strings, free lists, hash tables, exit
// handlers) hand over to formatting and error output.  The core sits below those modules,
// so it reaches them only through these calls.
#ifndef TOLVEN_LIB_ZNLIB_ZNSEAM_H
#define TOLVEN_LIB_ZNLIB_ZNSEAM_H

#include <stddef.h>
#include <stdint.h>

#include "win32/windef.h"

// Bounded formatting into buf (always terminated); returns 0, or -1 when the text was cut.
int znSeamFormat(char *buf, int size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// Formatting into a library-owned buffer that the next call overwrites.
const char *znSeamStaticFormat(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Diagnostic output of the library (the memory watch lines).
void znSeamPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// An internal error reported straight to the output handler; it ends the program.
[[noreturn]] void znSeamInternalError(const char *source, const char *text);
// The one-shot pre-termination hook.
void znSeamPreExit(void);
// The end of an unrecoverable run: status 3.
[[noreturn]] void znSeamErrExit(void);

// Test seam: while a hook is set, every heap call of the raw layer asks it first and
// fails (returns null) when it answers non-zero.  Tests make the heap run dry this way.
typedef int (*znMemHeapHookT)(void);
TOLVEN_API void znMemSetHeapHook(znMemHeapHookT hook);

// Test seam: free string units of the smallest classes (4 to 7 bytes) farther apart than this
// many bytes link through the far table (never wider than 32-bit links reach; 0: all of them).
TOLVEN_API void znStrSetLinkReach(int64_t bytes);

#endif
