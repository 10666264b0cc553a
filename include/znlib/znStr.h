/* znStr: string storage, copies, the growing string buffer and string utilities.
 *
 * Strings are null-terminated byte strings.  Short ones (up to 62 bytes) come from
 * exact-size free lists carved out of 4080-byte blocks and carry one header byte; longer ones
 * come from znMemAlloc.  ZN_STRDISABLE or ZN_PURIFY turn the lists off.  Every new string
 * belongs to the caller and goes back with znStrFree, never znMemFree. */
#ifndef TOLVEN_ZNLIB_ZNSTR_H
#define TOLVEN_ZNLIB_ZNSTR_H

#include "win32/windef.h"

/* The growing string buffer; text is always terminated at length. */
typedef struct znStrBuf {
  LONG capacity; /* characters that fit without growing, terminator not counted */
  LONG length;
  char *text;
} znStrBuf;

/* Flags of znStrBufAddQuoted. */
#define ZN_STR_QUOTE_DOLLAR 1 /* write every '$' twice */
#define ZN_STR_QUOTE_WRAP 2   /* escape '"' and '\\'; wrap in quotes when empty or special */

/* Storage and copies.  n counts the terminator. */
TOLVEN_API TOLVEN_NOPLT char *znStrAlloc(DWORD n);
TOLVEN_API TOLVEN_NOPLT void znStrFree(void *s);
TOLVEN_API char *znStrDup(const char *s);
TOLVEN_API char *znStrConcat(const char *a, const char *b);
TOLVEN_API char *znStrTrimDup(const char *s);
/* a then b in a library buffer that stays valid until the next call; either may be the
 * previous result. */
TOLVEN_API const char *znStrCatStatic(const char *a, const char *b);

/* String buffers. */
TOLVEN_API znStrBuf *znStrBufCreate(LONG capacity);
TOLVEN_API void znStrBufFree(znStrBuf *buf);
TOLVEN_API void znStrBufClear(znStrBuf *buf);
TOLVEN_API char *znStrBufText(znStrBuf *buf);
TOLVEN_API void znStrBufAddChar(znStrBuf *buf, int c);
TOLVEN_API void znStrBufAddStr(znStrBuf *buf, const char *s);

/* Character and string utilities. */
TOLVEN_API char *znStrCopyN(char *dst, const char *src, DWORD size);
TOLVEN_API char *znStrToLower(char *s);
TOLVEN_API char *znStrToUpper(char *s);
TOLVEN_API int znStrCaseCmp(const char *a, const char *b);
TOLVEN_API int znStrNCaseCmp(const char *a, const char *b, DWORD n);
TOLVEN_API char *znStrSkipSpace(const char *s);
TOLVEN_API char *znStrTrim(char *s);
TOLVEN_API char *znStrPbrk(const char *s, const char *set);
TOLVEN_API char *znStrChr(const char *s, int c);
TOLVEN_API int znStrEqual(const char *a, const char *b);
TOLVEN_API int znStrInSet(int c, const char *set);
/* Copies the next token of text into out (at most size - 1 characters) and returns the
 * address of the character that ended it, or null when no token is left. */
TOLVEN_API char *znStrToken(const char *text, char *out, DWORD size, const char *delims);
/* Index of the exact or only abbreviated match, -2 when ambiguous, -1 when none. */
TOLVEN_API int znStrMatchKeyword(const char *word, const char *const *table, int count);
/* '*' any run, '?' one character; the whole text must match. */
TOLVEN_API int znStrWildMatch(const char *pattern, const char *text);
TOLVEN_API int znStrWildMatchNoCase(const char *pattern, const char *text);
/* Reads one word (quoted or not) into buf; returns the start of the next word, or null. */
TOLVEN_API char *znStrBufReadWord(const char *text, znStrBuf *buf, const char *delims);
TOLVEN_API void znStrBufAddQuoted(const char *s, znStrBuf *buf, int flags, const char *special);

#endif
