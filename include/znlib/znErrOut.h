/* znErrOut: what happens to a reported error.
 *
 * The output handler appends the chain to the error log, ends the program for Fatal and
 * Internal errors, drops Disabled ones after logging, and shows the rest on standard error
 * (console), in a message box (no console) or, with a non-zero route flag, in the suite's
 * message tracker, reached by loading the library's own file by name. */
#ifndef TOLVEN_ZNLIB_ZNERROUT_H
#define TOLVEN_ZNLIB_ZNERROUT_H

#include <stdarg.h>

#include "win32/windef.h"
#include "znlib/znErr.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Reporting; the chain is consumed. */
TOLVEN_API void znErrReport(int route, znErrT *chain);
TOLVEN_API void znErrReportText(const char *context, const char *source, int32_t severity,
                                const char *text);
TOLVEN_API void znErrReportDirect(const char *source, int32_t severity, const char *text);
TOLVEN_API void znErrOutput(int route, znErrT *chain);

/* The text on standard error (console) or in a message box; never used as a format. */
TOLVEN_API void znErrShow(const char *text);
/* Diagnostic output: standard error as is, or a message box of at most 8095 characters. */
TOLVEN_API void znErrPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
TOLVEN_API void znErrVprintf(const char *format, va_list args);

/* Termination.  znErrExit runs the pre-termination hook and ends with status 3. */
TOLVEN_API void znErrFatal(znErrT *chain) __attribute__((noreturn));
TOLVEN_API void znErrExit(void) __attribute__((noreturn));
TOLVEN_API void znPreExit(void);
TOLVEN_API void znExitAbnormal(int status) __attribute__((noreturn));
TOLVEN_API int znHasConsole(void);

/* The pre-termination hook runs once, at the first znPreExit; returns the previous hook. */
typedef int (*znPreExitFnT)(void);
TOLVEN_API znPreExitFnT znSetPreExit(znPreExitFnT hook);

/* The error log.  Writes the chain in the verbose style unless it is a Status error. */
TOLVEN_API void znErrLogWrite(const znErrT *chain);
/* The log's file name once it is known (absolute after the first logged error), or null. */
TOLVEN_API const char *znErrLogName(void);
/* The program the log is named after (its base name, with the extension "err"); without
 * one the name the framework's application object gave is used, else "unknown".  The name
 * is taken at the first logged error. */
TOLVEN_API void znErrLogSetProgram(const char *name);

#ifdef __cplusplus
}
#endif

#endif
