// Local and global memory blocks.  Nothing moves here, so a handle is the block's address;
// the blocks are known by address so that a stray handle is refused rather than freed.
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "system_internal.h"

using namespace tolven::win32;

namespace {

struct Block {
  SIZE_T size;
  unsigned locks;
};

std::map<void *, Block> g_blocks;
std::mutex g_blocksLock;

void *Allocate(UINT flags, SIZE_T bytes) {
  constexpr UINT kZero = 0x0040;  // LMEM_ZEROINIT and GMEM_ZEROINIT
  void *p = (flags & kZero) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
  if (!p) return FailReturning(nullptr, ERROR_NOT_ENOUGH_MEMORY);
  std::lock_guard<std::mutex> lock(g_blocksLock);
  g_blocks[p] = Block{bytes, 0};
  return p;
}

// NULL when freed; the handle itself when it is no block.
void *Release(void *mem) {
  if (!mem) return nullptr;
  {
    std::lock_guard<std::mutex> lock(g_blocksLock);
    if (g_blocks.erase(mem) == 0) return FailReturning(mem, ERROR_INVALID_HANDLE);
  }
  std::free(mem);
  return nullptr;
}

}  // namespace

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) { return Allocate(flags, bytes); }

HLOCAL LocalFree(HLOCAL mem) { return Release(mem); }

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  return static_cast<HGLOBAL>(Allocate(flags, bytes));
}

LPVOID GlobalLock(HGLOBAL mem) {
  std::lock_guard<std::mutex> lock(g_blocksLock);
  auto it = g_blocks.find(mem);
  if (it == g_blocks.end()) return FailReturning(nullptr, ERROR_INVALID_HANDLE);
  ++it->second.locks;
  return mem;
}

BOOL GlobalUnlock(HGLOBAL mem) {
  std::lock_guard<std::mutex> lock(g_blocksLock);
  auto it = g_blocks.find(mem);
  if (it == g_blocks.end()) return FailWith(ERROR_INVALID_HANDLE);
  if (it->second.locks > 0 && --it->second.locks > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

SIZE_T GlobalSize(HGLOBAL mem) {
  std::lock_guard<std::mutex> lock(g_blocksLock);
  auto it = g_blocks.find(mem);
  if (it == g_blocks.end()) return FailReturning(0, ERROR_INVALID_HANDLE);
  return it->second.size;
}

HGLOBAL GlobalFree(HGLOBAL mem) { return static_cast<HGLOBAL>(Release(mem)); }
