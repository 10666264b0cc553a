/* Binary data files: a two-byte prefix records the writer's integer widths and byte order;
 * reads convert every value to this platform's form and check that nothing is lost. */
#ifndef TOLVEN_ZNLIB_ZNDUFSB_H
#define TOLVEN_ZNLIB_ZNDUFSB_H

#include "win32/windef.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct znDufsB znDufsBT;

/* Value kinds and their widths here. */
#define ZN_DUFSB_RAW 0    /* bytes, unconverted */
#define ZN_DUFSB_SHORT 1  /* 2 bytes; stored in 2 or 4 */
#define ZN_DUFSB_INT 2    /* 4 bytes; stored in 2, 4, 8 or 16 */
#define ZN_DUFSB_UINT 3   /* as ZN_DUFSB_INT */
#define ZN_DUFSB_LONG 4   /* 4 bytes; stored in 4 or 8 */
#define ZN_DUFSB_FLOAT 5  /* 4 bytes; always stored in 4 */
#define ZN_DUFSB_DOUBLE 6 /* 8 bytes; always stored in 8 */
#define ZN_DUFSB_TEXT 7   /* length byte, then the bytes; terminated on reading */

#define ZN_DUFSB_VERSION 1
#define ZN_DUFSB_FLAGS 0x84 /* prefix flags of files written here */
#define ZN_DUFSB_PREFIX 2   /* seek positions count from here */

TOLVEN_API znDufsBT *znDufsBFopen(const char *path, const char *mode);
TOLVEN_API int znDufsBRead(znDufsBT *file, void *dest, int count, int kind, int isSigned);
TOLVEN_API int znDufsBSeek(znDufsBT *file, long offset, int origin);
TOLVEN_API void znDufsBClose(znDufsBT *file);
TOLVEN_API void znDufsBIDIsValid(znDufsBT *file);
TOLVEN_API int znDufsBIsLibFile(const char *path);
TOLVEN_API void znDufsBError(int cls, const char *routine, int number, int libFile, ...);

#ifdef __cplusplus
}
#endif
#endif
