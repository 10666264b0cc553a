/* The data search path ADIR (directories separated by ";", each with a "latest" version
 * subdirectory), directory listing, and creating, deleting and temporary files.  Results are
 * the status codes of znPath.h. */
#ifndef TOLVEN_ZNLIB_ZNADIR_H
#define TOLVEN_ZNLIB_ZNADIR_H

#include "win32/windef.h"
#include "znlib/znPath.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A directory listing; entries include "." and "..". */
typedef struct znDir znDirT;

#define ZN_ADIR_LATEST "latest"

TOLVEN_API void znAdirBuild(void);
/* Forgets the search list (and the directory states learnt), so that the next search reads
 * ADIR again.  For programs that change ADIR on purpose, such as tests. */
TOLVEN_API void znAdirReset(void);
TOLVEN_API int znAdirFind(const char *name, int kind, char *out);
TOLVEN_API int znAdirFindFile(const char *name, char *out);

TOLVEN_API znDirT *znDirOpen(const char *dir);
TOLVEN_API znDirT *znDirRead(znDirT *dir);
TOLVEN_API const char *znDirEntryName(znDirT *dir);
TOLVEN_API int znDirClose(znDirT *dir);

TOLVEN_API int znFileDelete(const char *path, int kind);
TOLVEN_API int znFileCreate(const char *path, int kind);
/* DIR (a ZN_PATH_BUF buffer) becomes the full name of a new empty file "znXXXXXX" in it. */
TOLVEN_API int znTempName(char *dir);
TOLVEN_API int znPathAppendDir(char *dir, const char *component);
/* Copies the variable's value (at most 254 characters) into BUF (255 bytes). */
TOLVEN_API int znGetenvCopy(const char *name, char *buf);

#ifdef __cplusplus
}
#endif
#endif
