// The memory manager for the library's own modules: the same blocks as znMemAlloc and
// znMemFree, reached without leaving the library, and straight from the heap in plain mode.
#ifndef TOLVEN_LIB_ZNLIB_ZNMEMINSIDE_H
#define TOLVEN_LIB_ZNLIB_ZNMEMINSIDE_H

#include "win32/windef.h"

__attribute__((visibility("hidden"))) void *znMemAllocInside(DWORD size, const char *type);
__attribute__((visibility("hidden"))) void znMemFreeInside(void *block);

#endif
