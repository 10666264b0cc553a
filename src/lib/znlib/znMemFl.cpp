// znMemFl: free lists for small records, one per 8-byte size class up to 160 bytes, filled
// from large chunks so that the memory manager sees one request per chunk.  Under the
// memory-checking switches every request goes to the manager instead, so that it sees
// each block.
#include "znlib/znMemFl.h"

#include <cstdint>
#include <cstdio>

#include "win32/invariant.h"
#include "znlib/znExit.h"
#include "znlib/znMem.h"

namespace {

constexpr DWORD kLargest = 160;
constexpr int kClasses = 20;
constexpr long kDefaultChunk = 32000;

struct FreeBlock {
  FreeBlock *next;
};

enum State { kUnstarted, kOn, kOff };

State g_state = kUnstarted;
// kClasses + 1 heads, index 0 unused.  While the lists are off the heads are an always-empty
// table, so that a warm allocation needs no test of the state: every request takes the slow
// path, which looks at it.
FreeBlock *g_noHeads[kClasses + 1];
FreeBlock **g_heads = g_noHeads;
unsigned char *g_next;
DWORD g_left;
DWORD g_chunk;

// A chunk must hold the largest block; its size stays a multiple of 8 so that what is
// left of it always forms whole blocks.
DWORD ChunkSize() {
  long n = kDefaultChunk;
  if (const char *v = znGetenv("ZN_BLOCKSIZE")) {
    int parsed;
    if (std::sscanf(v, "%d", &parsed) == 1) n = parsed;
  }
  if (n < static_cast<long>(kLargest)) n = kLargest;
  return static_cast<DWORD>(n) & ~7u;
}

void NothingToPurge() {}

void ReleaseLists(void *) {
  if (g_state == kOff) return;
  znMemFree(g_heads);
  g_heads = g_noHeads;
  g_state = kOff;
}

void Start() {
  if (znGetenv("ZN_MEMDBG") || znGetenv("ZN_MEMFLDISABLE") || znGetenv("ZN_PURIFY")) {
    g_state = kOff;
    return;
  }
  g_chunk = ChunkSize();
  g_heads =
      static_cast<FreeBlock **>(znMemCalloc(kClasses + 1, sizeof(FreeBlock *), "znMemFlMemBlock"));
  g_state = kOn;
  znMemAddPurgeRoutine(NothingToPurge);
  znExitRegister(ReleaseLists, nullptr);
}

inline DWORD Rounded(DWORD size) {
  if (size == 0) return 8;
  return size > UINT32_MAX - 7 ? size : (size + 7) & ~7u;
}

inline void Push(void *block, DWORD size) {
  // The table of the lists that are off stays empty: nothing may be filed there.
  TOLVEN_INVARIANT(g_heads != g_noHeads && size % 8 == 0 && size / 8 <= kClasses);
  FreeBlock *b = static_cast<FreeBlock *>(block);
  b->next = g_heads[size / 8];
  g_heads[size / 8] = b;
}

// Everything but a request served from a warm list.
__attribute__((noinline)) void *AllocSlow(DWORD size, const char *type) {
  if (g_state == kUnstarted) Start();
  const DWORD n = Rounded(size);
  if (g_state != kOn || n > kLargest) return znMemAlloc(n, type);
  if (FreeBlock *b = g_heads[n / 8]) {
    g_heads[n / 8] = b->next;
    return b;
  }
  if (g_left < n) {
    if (g_left) Push(g_next, g_left);
    g_next = static_cast<unsigned char *>(znMemAlloc(g_chunk, "znMemFlBlock"));
    g_left = g_chunk;
  }
  void *block = g_next;
  g_next += n;
  g_left -= n;
  return block;
}

__attribute__((noinline)) void FreeSlow(void *block, DWORD size) {
  const DWORD n = Rounded(size);
  if (g_state == kOn && n <= kLargest)
    Push(block, n);
  else
    znMemFree(block);
}

}  // namespace

void *znMemFlAlloc(DWORD size, const char *type) {
  if (size - 1 < kLargest) {
    FreeBlock **head = &g_heads[(size + 7) / 8];
    if (FreeBlock *b = *head) {
      *head = b->next;
      return b;
    }
  }
  return AllocSlow(size, type);
}

void znMemFlFree(void *block, DWORD size) {
  if (!block) return;
  if (size - 1 < kLargest && g_state == kOn) return Push(block, (size + 7) & ~7u);
  FreeSlow(block, size);
}
