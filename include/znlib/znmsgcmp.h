/* The writer side of message catalogues: collects messages from the source form
 * (definition lines "#define NAME number" followed by a comment whose first token is the
 * quoted text) and writes the binary .zmb layout read by znMsg.
 *
 * Special definitions: number -1 gives the identity string, -2 the version name, and 0 the
 * version numbers as "major.minor.patch". */
#ifndef ZNLIB_ZNMSGCMP_H
#define ZNLIB_ZNMSGCMP_H

#include <stddef.h>
#include <stdint.h>

#include "win32/windef.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct znMsgCmp znMsgCmpT;

TOLVEN_API znMsgCmpT *znMsgCmpCreate(void);
TOLVEN_API void znMsgCmpFree(znMsgCmpT *cmp);

/* Each returns 0 on success, else -1 with a message "FILE:LINE: what" (or "what" without a
 * source position) in ERR (capacity ERRCAP, may be null). */
TOLVEN_API int znMsgCmpSetIdentity(znMsgCmpT *cmp, const char *identity);
TOLVEN_API int znMsgCmpSetVersionName(znMsgCmpT *cmp, const char *versionName);
TOLVEN_API int znMsgCmpSetVersion(znMsgCmpT *cmp, int32_t major, int32_t minor, int32_t patch);
/* Adds one message; checks that the number is new, that the text begins with a bracketed
 * severity field and that its conversions form a valid format. */
TOLVEN_API int znMsgCmpAdd(znMsgCmpT *cmp, int32_t number, const char *text, char *err,
                           size_t errcap);
/* Reads a whole source file (see above); errors name the file and line. */
TOLVEN_API int znMsgCmpReadSource(znMsgCmpT *cmp, const char *path, char *err, size_t errcap);
/* Writes the catalogue: prefix, header, identity, version name, texts, sorted index. */
TOLVEN_API int znMsgCmpWrite(znMsgCmpT *cmp, const char *path, char *err, size_t errcap);

/* Reading back: the messages of a .zmb file as source text through PUT (one call per line,
 * without the newline).  Returns 0, or -1 with a message in ERR. */
typedef void (*znMsgCmpLineFnT)(void *data, const char *line);
TOLVEN_API int znMsgCmpDump(const char *path, znMsgCmpLineFnT put, void *data, char *err,
                            size_t errcap);

#ifdef __cplusplus
}
#endif
#endif
