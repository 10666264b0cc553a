/* znMemFl: size-classed free lists for small records (up to 160 bytes).
 *
 * Blocks carry no header: give the size again at release.  ZN_MEMDBG, ZN_PURIFY or
 * ZN_MEMFLDISABLE turn the lists off so that every block is a znMemAlloc block;
 * ZN_BLOCKSIZE sets the chunk size (default 32000). */
#ifndef TOLVEN_ZNLIB_ZNMEMFL_H
#define TOLVEN_ZNLIB_ZNMEMFL_H

#include "win32/windef.h"

/* Never returns null. */
TOLVEN_API void *znMemFlAlloc(DWORD size, const char *type);
/* size must be the size the block was allocated with. */
TOLVEN_API void znMemFlFree(void *block, DWORD size);

#endif
