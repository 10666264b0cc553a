/* Path names in the platform's form (drive letter and colon, backslashes): splitting,
 * joining, making absolute and normal, status queries and existence tests with patterns.
 * Every function works on caller buffers of ZN_PATH_BUF bytes and never allocates its
 * result. */
#ifndef TOLVEN_ZNLIB_ZNPATH_H
#define TOLVEN_ZNLIB_ZNPATH_H

#include <stdint.h>

#include "win32/windef.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZN_PATH_BUF 256

/* Kinds of object. */
#define ZN_KIND_DIR 2
#define ZN_KIND_FILE 3
#define ZN_KIND_ANY 4

/* Result codes shared with the search-path functions. */
#define ZN_PATH_OK 0
#define ZN_PATH_BADNAME 2
#define ZN_PATH_NOTFOUND 4
#define ZN_PATH_NOCREATE 5
#define ZN_PATH_NOTALLOWED 7

/* Called for each object found; the result decides whether a listing goes on (1). */
typedef int (*znPathRoutineT)(const char *path, void *data);

TOLVEN_API int znPathSplit(const char *path, char *drive, char *dir, char *name, char *ext);
TOLVEN_API int znPathSplitName(const char *path, char *drive, char *dir, char *name, char *ext,
                               char *nameExt);
TOLVEN_API int znPathJoin(char *out, const char *drive, const char *dir, const char *name,
                          const char *ext);
TOLVEN_API int znPathSlashes(const char *src, char *out);
TOLVEN_API int znGetCwd(char *out);
TOLVEN_API int znPathFull(const char *path, char *out);
TOLVEN_API int znPathNormalize(char *path);
/* Resolves PATH (in place) against BASE: "." and ".." components, doubled separators. */
TOLVEN_API int znPathMerge(char *path, const char *base);
/* Modification time (seconds since 1970 shifted to local standard time), size, kind. */
TOLVEN_API int znPathStat(const char *path, int64_t *mtime, int64_t *size, int *kind);
TOLVEN_API int znPathCheck(const char *path, int kind);
TOLVEN_API int znPathCheckFull(const char *path, int kind, char *out);
TOLVEN_API int znPathForEach(const char *path, int kind, znPathRoutineT routine, void *data);
/* PATTERN may lose a trailing backslash (the caller's buffer is changed). */
TOLVEN_API int znPathForEachMatch(char *pattern, int kind, znPathRoutineT routine, void *data);

#ifdef __cplusplus
}
#endif
#endif
