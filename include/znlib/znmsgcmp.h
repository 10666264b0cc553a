/* The writer side of message catalogues: collects messages from the source form
 * (definition lines "#define NAME number" followed by a comment whose first token is the
 * quoted text) and writes the binary .zmb layout read by znMsg.
 *
 * Special definitions: number -1 gives the identity string, -2 the version name, and 0 the
 * version numbers as "major.minor.patch". */
#ifndef TOLVEN_ZNLIB_ZNMSGCMP_H
#define TOLVEN_ZNLIB_ZNMSGCMP_H

#include <stddef.h>
#include <stdint.h>

#include "win32/windef.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct znMsgCmp znMsgCmpT;

/* The longest identity, version name or message name a catalogue holds (its strings are
 * counted in 16 bits, the terminating zero included). */
#define ZN_MSGCMP_MAXSTRING 32766
/* A version part is read from at most this many digits, so its largest value is below. */
#define ZN_MSGCMP_MAXDIGITS 5
#define ZN_MSGCMP_MAXPART 99999

TOLVEN_API znMsgCmpT *znMsgCmpCreate(void);
TOLVEN_API void znMsgCmpFree(znMsgCmpT *cmp);

/* Each returns 0 on success, else -1 with a message "FILE:LINE: what" (or "what" without a
 * source position) in ERR (capacity ERRCAP, may be null). */
TOLVEN_API int znMsgCmpSetIdentity(znMsgCmpT *cmp, const char *identity);
TOLVEN_API int znMsgCmpSetVersionName(znMsgCmpT *cmp, const char *versionName);
TOLVEN_API int znMsgCmpSetVersion(znMsgCmpT *cmp, int32_t major, int32_t minor, int32_t patch);
/* The source's name of definition NUMBER (-1 identity, -2 version name, 0 version, else a
 * message): written into the catalogue so that a dump gives the source's names back.  A
 * C identifier; 0, or -1 for a name that is not one. */
TOLVEN_API int znMsgCmpSetName(znMsgCmpT *cmp, int32_t number, const char *name);
/* Adds one message; checks that the number is new, that the text begins with a bracketed
 * severity field and that its conversions form a valid format. */
TOLVEN_API int znMsgCmpAdd(znMsgCmpT *cmp, int32_t number, const char *text, char *err,
                           size_t errcap);
/* Reads a whole source file (see above); errors name the file and line. */
TOLVEN_API int znMsgCmpReadSource(znMsgCmpT *cmp, const char *path, char *err, size_t errcap);
/* The same for a source held in memory (LENGTH bytes, not necessarily terminated); errors
 * name PATH (or "(text)" when null) and the line. */
TOLVEN_API int znMsgCmpReadText(znMsgCmpT *cmp, const char *source, size_t length, const char *path,
                                char *err, size_t errcap);
/* Writes the catalogue: prefix, header, identity, version name, texts, the names (when any
 * were given; header entry 8 holds their position, which the library does not read), and
 * the sorted index. */
TOLVEN_API int znMsgCmpWrite(znMsgCmpT *cmp, const char *path, char *err, size_t errcap);

/* Reading back: the messages of a .zmb file as source text through PUT (one call per line,
 * without the newline), with the source's names when the catalogue carries them; a
 * catalogue without names says so in a comment line first and names each definition after
 * its number.  Returns 0, or -1 with a message in ERR. */
typedef void (*znMsgCmpLineFnT)(void *data, const char *line);
TOLVEN_API int znMsgCmpDump(const char *path, znMsgCmpLineFnT put, void *data, char *err,
                            size_t errcap);

#ifdef __cplusplus
}
#endif
#endif
