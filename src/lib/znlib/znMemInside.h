// The memory manager for the library's own modules: the same blocks as znMemAlloc and
// znMemFree, reached without leaving the library, and straight from the heap in plain mode.
#ifndef TOLVEN_LIB_ZNLIB_ZNMEMINSIDE_H
#define TOLVEN_LIB_ZNLIB_ZNMEMINSIDE_H

#include <cstdlib>

#include "win32/windef.h"
#include "znlib/znMem.h"

// Plain mode, and no test hook on the heap: a counted block is a heap block and nothing more.
__attribute__((visibility("hidden"))) extern bool g_memHeapOnly;
// Plain mode: a counted block goes straight back to the heap.
__attribute__((visibility("hidden"))) extern bool g_memPlain;

inline void *znMemAllocInside(DWORD size, const char *type) {
  if (g_memHeapOnly && size != 0)
    if (void *p = std::malloc(size)) return p;
  return znMemAlloc(size, type);
}

inline void znMemFreeInside(void *block) {
  if (g_memPlain)
    std::free(block);
  else
    znMemFree(block);
}

#endif
