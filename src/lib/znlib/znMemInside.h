// The memory manager for the library's own modules: the same blocks as znMemAlloc and
// znMemFree, reached without leaving the library, and straight from the heap in plain mode.
#pragma once

#include "win32/windef.h"

__attribute__((visibility("hidden"))) void *znMemAllocInside(DWORD size, const char *type);
__attribute__((visibility("hidden"))) void znMemFreeInside(void *block);
