/* Numbered messages kept in binary message catalogues (.zmb files): opening by name along
 * the data search path, identity and version checks, reference-counted handles, lookup
 * through a sorted index and a small cache, and formatting with positional arguments. */
#ifndef ZNLIB_ZNMSG_H
#define ZNLIB_ZNMSG_H

#include <stdarg.h>
#include <stdint.h>

#include "win32/windef.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An open catalogue.  Handles stay valid until the last znMsgFileClose. */
typedef struct znMsgFile znMsgFileT;

/* Text callback of znMsgText and result callback of znMsgGenerateVa: gets the caller's data
 * and a text that is valid only during the call; its result is handed back. */
typedef int (*znMsgTextFnT)(void *data, const char *text);

#define ZN_MSG_EXT "zmb"
#define ZN_MSG_LIBNAME "znlib"
#define ZN_MSG_MAGIC 0x00010203
#define ZN_MSG_MAXCOUNT 200000

/* Opens (or re-opens, adding a reference) the catalogue NAME.zmb found along ADIR and checks
 * it against the expectations (each may be null).  Raises on failure. */
TOLVEN_API znMsgFileT *znMsgFileOpen(const char *name, const char *identity,
                                     const char *versionName, const char *minVersion,
                                     const char *maxVersion);
/* Drops one reference; the last one closes the file.  A handle that is not open is ignored. */
TOLVEN_API void znMsgFileClose(znMsgFileT *file);
/* The library's own catalogue, opened at the first call and kept open. */
TOLVEN_API znMsgFileT *znMsgLibFile(void);
/* The name the handle was opened with (for example "znlib"). */
TOLVEN_API const char *znMsgGetFilename(znMsgFileT *file);

/* Calls fn(data, raw text) for message NUMBER and returns its result. */
TOLVEN_API int znMsgText(znMsgFileT *file, int32_t number, znMsgTextFnT fn, void *data);
/* Formats message NUMBER with the arguments and calls fn(data, formatted text). */
TOLVEN_API int znMsgGenerateVa(znMsgFileT *file, int32_t number, znMsgTextFnT fn, void *data,
                               va_list args);
TOLVEN_API int znMsgGenerate(znMsgFileT *file, int32_t number, znMsgTextFnT fn, void *data,
                             ...);
/* The formatted message in the library's message buffer, valid until the next call. */
TOLVEN_API const char *znMsgFormatVa(znMsgFileT *file, int32_t number, va_list args);
TOLVEN_API const char *znMsgFormat(znMsgFileT *file, int32_t number, ...);

/* "a.b.c" (plain, a quoted literal, or a definition line) into its three numbers; each
 * result is -1 when the text is not of that form.  Null result pointers are allowed. */
TOLVEN_API void znMsgParseVersion(const char *text, int *major, int *minor, int *patch);
/* For a catalogue definition line ("#define NAME number comment-with-quoted-text") the
 * position of the opening quote of the text; otherwise the line itself. */
TOLVEN_API const char *znMsgDefineText(const char *line);
/* Copies SRC into DST (capacity CAP, always terminated) resolving backslash escapes, up to a
 * closing character (ENDCH, else ENDCH2, else a leading quote of SRC).  Returns the position
 * after the consumed text, or null (null arguments, or the closing character never came). */
TOLVEN_API const char *znStrUnquote(const char *src, char *dst, int cap, int endch,
                                    int endch2);

/* Inspection: the handle's open count (0 when the handle is not open) and whether the
 * cache holds message NUMBER of the handle. */
TOLVEN_API int32_t znMsgFileRefs(znMsgFileT *file);
TOLVEN_API int znMsgCacheHolds(znMsgFileT *file, int32_t number);

#ifdef __cplusplus
}
#endif
#endif
