/* Numbered messages kept in binary message catalogues (.zmb files): opening by name along
 * the data search path, identity and version checks, reference-counted handles, lookup
 * through a sorted index and a small cache, and formatting with positional arguments. */
#ifndef TOLVEN_ZNLIB_ZNMSG_H
#define TOLVEN_ZNLIB_ZNMSG_H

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
/* Where the library's own catalogue is found, as opening it finds it (the current directory
 * and ADIR, then the library's data folders), into a ZN_PATH_BUF buffer in the platform's
 * form: ZN_PATH_OK, or ZN_PATH_NOTFOUND when it is in none of them.  Raises nothing. */
TOLVEN_API int znMsgLibFilePath(char *path);
/* The name the handle was opened with (for example "znlib"). */
TOLVEN_API const char *znMsgGetFilename(znMsgFileT *file);

/* Calls fn(data, raw text) for message NUMBER and returns its result. */
TOLVEN_API int znMsgText(znMsgFileT *file, int32_t number, znMsgTextFnT fn, void *data);
/* Formats message NUMBER with the arguments and calls fn(data, formatted text). */
TOLVEN_API int znMsgGenerateVa(znMsgFileT *file, int32_t number, znMsgTextFnT fn, void *data,
                               va_list args);
TOLVEN_API int znMsgGenerate(znMsgFileT *file, int32_t number, znMsgTextFnT fn, void *data, ...);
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
TOLVEN_API const char *znStrUnquote(const char *src, char *dst, int cap, int endch, int endch2);

/* The arguments a caller passes with message NUMBER: KINDS has one letter per argument, in
 * the order passed: d int (also taken by short and char conversions), l long, L 64-bit
 * integer, g double, s string, p pointer. */
typedef struct znMsgArgs {
  int32_t number;
  const char *kinds;
} znMsgArgsT;

/* Declares what the caller passes for the numbers of TABLE (COUNT entries, copied; a later
 * call replaces the table, a null table or a count of 0 removes it).  From then on a text
 * of one of these numbers whose conversions would take more arguments than the caller
 * passes, or an argument as another kind, is treated as missing from the catalogue:
 * message 1021 is raised (the debug text of ZN_MSGFILEDBG is given instead when that
 * switch is set), so that a damaged or planted catalogue cannot make the printf engine
 * read arguments that are not there.  Numbers not in the table are not checked.  The
 * library's own catalogue gets the library's table (znMsgLibArgs) when it is opened.
 * Raises 1020 for a handle that is not open. */
TOLVEN_API void znMsgFileExpect(znMsgFileT *file, const znMsgArgsT *table, int32_t count);
/* 1 when every conversion of TEXT (value, and width or precision taken by "*") takes an
 * argument that KINDS gives, of a kind the conversion reads safely; 0 otherwise, also for a
 * malformed format or a conversion that writes through a pointer (%n).  A text may take
 * fewer arguments than KINDS gives. */
TOLVEN_API int znMsgTextFits(const char *text, const char *kinds);
/* The arguments the library passes with each number of its own catalogue (sorted by
 * number); *COUNT (when not null) receives the number of entries. */
TOLVEN_API const znMsgArgsT *znMsgLibArgs(int32_t *count);

/* Inspection: the handle's open count (0 when the handle is not open) and whether the
 * cache holds message NUMBER of the handle. */
TOLVEN_API int32_t znMsgFileRefs(znMsgFileT *file);
TOLVEN_API int znMsgCacheHolds(znMsgFileT *file, int32_t number);

#ifdef __cplusplus
}
#endif
#endif
