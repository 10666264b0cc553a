// znMem: the memory manager behind every znlib allocation.
//
// Plain mode hands requests to the heap.  Checking mode puts a guard pair in front of and
// behind each block, records every live block and the bytes held per type, and stops the
// program when a block is released twice, was never allocated, or had its guards damaged.
// The manager's own records come from the raw layer so that they stay out of the statistics.
#include "znlib/znMem.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "win32/invariant.h"
#include "znMemInside.h"
#include "znSeam.h"
#include "win32/winbase.h"
#include "znlib/znExit.h"

// Settles on plain or checking mode at the first public allocation, resize or release, from
// environment variables, and keeps it, so a block is released under the rules it was made under.
// Both modes get memory through the raw layer, whose loops call znMemOutOfMemory after each failed
// try. In checking mode RegisterBlock enters a block in the shared tables and totals and
// ReleaseBlock takes it out; resizing is the one followed by the other. The report reads the same
// tables, and the purge routines give the retry loops a chance to find memory.
bool g_memHeapOnly, g_memPlain;

namespace {

// These two words are the bytes of kGuard read low byte first. Blocks are written and compared
// with the bytes while Violation prints the words, so the three constants must change together.
constexpr uint32_t kGuardHead = 0x0F5AA5F0u;
constexpr uint32_t kGuardTail = 0x6C3B5283u;
constexpr unsigned char kGuard[8] = {0xF0, 0xA5, 0x5A, 0x0F, 0x83, 0x52, 0x3B, 0x6C};
constexpr uint32_t kTypeChains = 101;
constexpr uint32_t kBlockChains = 10001;
constexpr LONG kSeqWrap = 0x7FFFFFFF;

// One record per distinct type name, kept for the rest of the run even when its total falls to 0.
// Only the pointer to the name is stored, so the caller's string must stay valid and unchanged.
struct TypeRec {
  const char *name;
  LONG total;
  TypeRec *next;
};

// The raw address is the start of the heap block, 8 bytes before the address the caller holds. The
// size is the one requested, without rounding or guards, and a sequence of 0 means that the type
// was not watched.
struct BlockRec {
  unsigned char *raw;
  DWORD size;
  TypeRec *type;
  LONG sequence;
  BlockRec *next;
};

struct PurgeNode {
  znMemPurgeT routine;
  PurgeNode *next;
};

enum Mode { kUndecided, kPlain, kChecking };

Mode g_mode = kUndecided;
char *g_watch;  // the watched type name, or null
LONG g_current, g_maximum, g_watchSeq;
TypeRec **g_types;
BlockRec **g_blocks;
PurgeNode *g_purge;
// Set while purge routines run for a failed request, so that a failure inside one of them does not
// start them again.
bool g_purging;
znMemHeapHookT g_heapHook;

#if TOLVEN32
char g_envBuffer[260];
#else
char g_envBuffer[512];
#endif

// ---- heap and raw layer ------------------------------------------------------------------

bool HeapRefuses() { return g_heapHook && g_heapHook(); }

void *HeapMalloc(size_t n) { return HeapRefuses() ? nullptr : std::malloc(n); }
void *HeapCalloc(size_t count, size_t n) { return HeapRefuses() ? nullptr : std::calloc(count, n); }
void *HeapRealloc(void *p, size_t n) { return HeapRefuses() ? nullptr : std::realloc(p, n); }

// A size of 0 becomes 1 because malloc may answer 0 with null, which the loop would take for
// exhaustion. Attempts 0 and 1 can each be followed by a purge and another try; a failure at
// attempt 2 goes to the fatal path.
void *RawAlloc(size_t n) {
  if (n == 0) n = 1;
  void *p;
  for (int attempt = 0; !(p = HeapMalloc(n)); ++attempt) znMemOutOfMemory(attempt);
  return p;
}

void *RawCalloc(size_t count, size_t n) {
  if (count == 0) count = 1;
  if (n == 0) n = 1;
  void *p;
  for (int attempt = 0; !(p = HeapCalloc(count, n)); ++attempt) znMemOutOfMemory(attempt);
  return p;
}

// A failed realloc leaves the old block intact, so the loop can offer the same block again.
// Raising 0 to 1 keeps realloc from treating the call as a release.
void *RawRealloc(void *block, size_t n) {
  if (n == 0) n = 1;
  if (!block) return RawAlloc(n);
  void *p;
  for (int attempt = 0; !(p = HeapRealloc(block, n)); ++attempt) znMemOutOfMemory(attempt);
  return p;
}

// A request that no heap could satisfy takes the same road as an exhausted heap.
[[noreturn]] void Unsatisfiable() {
  for (int attempt = 0;; ++attempt) znMemOutOfMemory(attempt);
}

// ---- start-up ----------------------------------------------------------------------------

void DecideMode() {
  const bool memdbg = znGetenv("ZN_MEMDBG") != nullptr;
  const bool purify = znGetenv("ZN_PURIFY") != nullptr;
  // Checking needs ZN_MEMDBG set and ZN_PURIFY not set; the values themselves do not matter.
  if (!memdbg || purify) {
    g_mode = kPlain;
    g_memPlain = true;
    g_memHeapOnly = !g_heapHook;
    return;
  }
  if (const char *watch = znGetenv("ZN_MEMWATCH")) {
    // The name is copied because znGetenv returns a buffer that its next call overwrites.
    size_t n = std::strlen(watch) + 1;
    g_watch = static_cast<char *>(RawAlloc(n));
    std::memcpy(g_watch, watch, n);
  }
  g_types = static_cast<TypeRec **>(RawCalloc(kTypeChains, sizeof(TypeRec *)));
  g_blocks = static_cast<BlockRec **>(RawCalloc(kBlockChains, sizeof(BlockRec *)));
  g_mode = kChecking;
}

inline bool Checking() {
  if (g_mode == kUndecided) DecideMode();
  return g_mode == kChecking;
}

// ---- checking mode -----------------------------------------------------------------------

inline size_t RoundUp8(size_t n) { return (n + 7) & ~static_cast<size_t>(7); }

// The low 32 bits of the address choose the chain. The chain count is odd, so addresses that are
// all multiples of 8 or 16 still spread over all chains.
uint32_t BlockChain(const void *raw) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(raw)) % kBlockChains;
}

// Builds the word byte by byte, since a tail guard starts right after the caller's last byte and
// may be unaligned.
uint32_t ReadWord(const unsigned char *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Writes whole 8-byte patterns at each multiple of 8 under the limit, so the last one can reach up
// to 7 bytes past it. Callers must choose the limit with that in mind.
void FillGuard(unsigned char *raw, size_t below) {
  for (size_t off = 0; off < below; off += 8) std::memcpy(raw + off, kGuard, 8);
}

bool Watched(const char *type) { return g_watch && std::strcmp(g_watch, type) == 0; }

// Runs from 1 to 0x7FFFFFFE and then starts again at 1. It never yields 0, which marks an
// unwatched block.
LONG NextSequence() {
  LONG next = g_watchSeq + 1;
  if (next == kSeqWrap) next = 1;
  return g_watchSeq = next;
}

// Works in unsigned arithmetic, where passing the LONG range wraps instead of being undefined.
inline LONG AddBytes(LONG total, DWORD n, bool add) {
  DWORD t = static_cast<DWORD>(total);
  return static_cast<LONG>(add ? t + n : t - n);
}

// Names are compared by content, so equal strings at different addresses share one record.
TypeRec *TypeRecord(const char *name) {
  TypeRec **chain = &g_types[znMemHashName(name) % kTypeChains];
  for (TypeRec *t = *chain; t; t = t->next)
    if (std::strcmp(t->name, name) == 0) return t;
  TypeRec *t = static_cast<TypeRec *>(RawAlloc(sizeof(TypeRec)));
  t->name = name;
  t->total = 0;
  t->next = *chain;
  *chain = t;
  return t;
}

// Records a live block and writes both guards; returns the caller's address.
void *RegisterBlock(unsigned char *raw, DWORD n, const char *type, LONG sequence) {
  TypeRec *t = TypeRecord(type);
  t->total = AddBytes(t->total, n, true);
  BlockRec *b = static_cast<BlockRec *>(RawAlloc(sizeof(BlockRec)));
  // The chain head is read only after the record has been allocated, because that allocation may
  // run purge routines that release blocks and change the chain.
  BlockRec **chain = &g_blocks[BlockChain(raw)];
  *b = BlockRec{raw, n, t, sequence, *chain};
  *chain = b;
  g_current = AddBytes(g_current, n, true);
  if (g_maximum < g_current) g_maximum = g_current;
  // The tail guard sits directly behind the requested bytes, not behind the rounded size, so an
  // overrun of one byte shows. For 5 bytes the guards take offsets 0 to 7 and 13 to 20 of a
  // 24-byte block.
  std::memcpy(raw, kGuard, 8);
  std::memcpy(raw + 8 + n, kGuard, 8);
  return raw + 8;
}

void *CheckedAlloc(size_t n, const char *type, bool zeroed) {
  // Sizes are recorded as DWORD, so a larger one could not be represented.
  if (n > UINT32_MAX) Unsatisfiable();
  if (!type) type = "(unknown)";
  const size_t r = RoundUp8(n);
  unsigned char *raw;
  if (zeroed) {
    raw = static_cast<unsigned char *>(RawCalloc(1, r + 16));
  } else {
    raw = static_cast<unsigned char *>(RawAlloc(r + 16));
    // Fills the whole block, so that fresh memory holds the pattern rather than chance contents.
    // For 5 bytes r is 8 and the limit 17, giving writes at 0, 8 and 16, which end exactly at r +
    // 16.
    FillGuard(raw, r + 9);
  }
  LONG sequence = 0;
  if (Watched(type)) {
    sequence = NextSequence();
    znSeamPrintf("znMemWATCH: %s, %d [%ld] bytes\n", zeroed ? "calloc" : "malloc",
                 static_cast<int>(n), static_cast<long>(sequence));
  }
  return RegisterBlock(raw, static_cast<DWORD>(n), type, sequence);
}

[[noreturn]] void Violation(const BlockRec *b) {
  znSeamPreExit();
  const unsigned char *head = b->raw;
  const unsigned char *tail = b->raw + 8 + b->size;
  std::fprintf(stderr, "\nError:  memory violation for type %s, size=%ld:\n", b->type->name,
               static_cast<long>(b->size));
  std::fprintf(stderr, "    First 2 longs: %lx %lx should be %lx %lx\n",
               static_cast<unsigned long>(ReadWord(head)),
               static_cast<unsigned long>(ReadWord(head + 4)),
               static_cast<unsigned long>(kGuardHead), static_cast<unsigned long>(kGuardTail));
  std::fprintf(stderr, "     Last 2 longs: %lx %lx should be %lx %lx\n",
               static_cast<unsigned long>(ReadWord(tail)),
               static_cast<unsigned long>(ReadWord(tail + 4)),
               static_cast<unsigned long>(kGuardHead), static_cast<unsigned long>(kGuardTail));
  std::fputs("    Ascii dump of first 75 bytes:\n    ", stderr);
  const DWORD shown = b->size < 75 ? b->size : 75;
  for (DWORD i = 0; i < shown; ++i) {
    int c = head[8 + i];
    std::fputc(std::isalnum(c) || std::ispunct(c) || std::isblank(c) ? c : '.', stderr);
  }
  std::fflush(stderr);
  znSeamErrExit();
}

// Copies of what callers still need once the block's record is freed. The type name outlives it
// because type records stay.
struct Released {
  unsigned char *raw;
  DWORD size;
  const char *type;
  LONG sequence;
};

// Takes a live block out of the tables after checking its guards.
Released ReleaseBlock(void *p) {
  const uintptr_t user = reinterpret_cast<uintptr_t>(p);
  // Must pick the same chain as BlockChain did for the raw address, hence the 8 taken off. The
  // link is followed rather than the record, so that unlinking needs no previous record.
  BlockRec **link = &g_blocks[static_cast<uint32_t>(user - 8) % kBlockChains];
  while (*link && reinterpret_cast<uintptr_t>((*link)->raw) + 8 != user) link = &(*link)->next;
  BlockRec *b = *link;
  if (!b)
    znSeamInternalError("znMem", znSeamStaticFormat("Attempt to free unallocated space - %lX",
                                                    static_cast<unsigned long>(user)));
  if (std::memcmp(b->raw, kGuard, 8) != 0 || std::memcmp(b->raw + 8 + b->size, kGuard, 8) != 0)
    Violation(b);
  // The type's bytes and the bytes held count every live block, this one among them.
  TOLVEN_INVARIANT(static_cast<DWORD>(b->type->total) >= b->size);
  TOLVEN_INVARIANT(static_cast<DWORD>(g_current) >= b->size);
  b->type->total = AddBytes(b->type->total, b->size, false);
  g_current = AddBytes(g_current, b->size, false);
  *link = b->next;
  Released out{b->raw, b->size, b->type->name, b->sequence};
  // Only the record is freed here; the raw block passes to the caller, which frees or resizes it.
  znMemRawFree(b);
  return out;
}

void CheckedFree(void *p) {
  Released b = ReleaseBlock(p);
  if (Watched(b.type))
    znSeamPrintf("znMemWATCH: %s, %d [%ld] bytes\n", "free", static_cast<int>(b.size),
                 static_cast<long>(b.sequence));
  // Overwrites the old contents before release. For 5 bytes the limit is 14, so the writes at 0
  // and 8 cover the data and stay inside the 24-byte block.
  FillGuard(b.raw, static_cast<size_t>(b.size) + 9);
  znMemRawFree(b.raw);
}

void *CheckedRealloc(void *p, DWORD n, const char *type) {
  if (!type) type = "(unknown)";
  const size_t r = RoundUp8(n);
  // The block leaves the tables first, since realloc may move it and its chain depends on its
  // address. Its guards are thereby checked before the contents are carried over.
  Released old = ReleaseBlock(p);
  unsigned char *raw = static_cast<unsigned char *>(RawRealloc(old.raw, r + 16));
  const bool newWatched = Watched(type);
  const LONG sequence = newWatched ? NextSequence() : 0;
  // A change of type is reported when either the old or the new name is watched. Moving to an
  // unwatched type gives the new sequence 0.
  if (newWatched || (std::strcmp(type, old.type) != 0 && Watched(old.type)))
    znSeamPrintf("znMemWATCH: %s, %d [%ld] to %d [%ld] bytes\n", "realloc",
                 static_cast<int>(old.size), static_cast<long>(old.sequence), static_cast<int>(n),
                 static_cast<long>(sequence));
  return RegisterBlock(raw, n, type, sequence);
}

// ---- purge routines ----------------------------------------------------------------------

void RunPurgeRoutines() {
  for (PurgeNode *node = g_purge; node; node = node->next) node->routine();
}

// At exit: each purge routine gets a last run, then its node goes.
void PurgeAtExit(void *) {
  // Each node is unlinked before its routine runs, so a memory shortage inside the routine cannot
  // run it again. Rereading the head also picks up routines added meanwhile.
  while (PurgeNode *node = g_purge) {
    g_purge = node->next;
    node->routine();
    znMemFree(node);
  }
}

void StandardPrinter(const char *line) { std::printf("%s\n", line); }

}  // namespace

// ---- public operations -------------------------------------------------------------------

void znMemSetHeapHook(znMemHeapHookT hook) {
  g_heapHook = hook;
  // Before the mode is settled g_memPlain is false, so this stays false too; DecideMode then works
  // it out from the hook in place.
  g_memHeapOnly = g_memPlain && !hook;
}

void *znMemAlloc(DWORD size, const char *type) {
  return Checking() ? CheckedAlloc(size, type, false) : RawAlloc(size);
}

void *znMemCalloc(DWORD count, DWORD size, const char *type) {
  if (!Checking()) return RawCalloc(count, size);
  // The product is formed in 64 bits, as 65536 times 65536 would wrap to 0 in a DWORD.
  return CheckedAlloc(static_cast<uint64_t>(count) * size, type, true);
}

void *znMemRealloc(void *block, DWORD size, const char *type) {
  if (!block) return znMemAlloc(size, type);
  return Checking() ? CheckedRealloc(block, size, type) : RawRealloc(block, size);
}

// The block must come from the typed functions: in checking mode a raw-layer block or null matches
// no record and takes the unallocated-space error, while std::free accepts null.
void znMemFree(void *block) {
  if (Checking())
    CheckedFree(block);
  else
    std::free(block);
}

void *znMemRawAlloc(DWORD size) { return RawAlloc(size); }
void *znMemRawCalloc(DWORD count, DWORD size) { return RawCalloc(count, size); }
void *znMemRawRealloc(void *block, DWORD size) { return RawRealloc(block, size); }
void znMemRawFree(void *block) { std::free(block); }

int znMemOutOfMemory(int attempt) {
  // Returning lets the caller's loop try again. A third failure, or one inside a purge routine,
  // goes on to the report and the exit.
  if (attempt < 2 && !g_purging) {
    g_purging = true;
    RunPurgeRoutines();
    g_purging = false;
    return 1;
  }
  znMemPrintReport();
  std::fflush(stdout);
  znSeamPreExit();
  std::fputs("Out of memory.\n", stderr);
  znSeamErrExit();
}

void znMemAddPurgeRoutine(znMemPurgeT routine) {
  PurgeNode *node = static_cast<PurgeNode *>(znMemAlloc(sizeof(PurgeNode), "Purge Routine"));
  // An empty list means no exit call is pending for it, so one registration serves all the
  // routines added after it.
  if (!g_purge) znExitRegister(PurgeAtExit, nullptr);
  node->routine = routine;
  node->next = g_purge;
  g_purge = node;
}

void znMemReport(znMemPrintLineT printLine) {
  if (g_mode != kChecking) return;
  // znAlwaysTrue stands for the standard printer; while nothing was ever counted it prints
  // nothing at all.
  bool silent = false;
  using AnyFunc = void (*)(void);
  if (!printLine ||
      reinterpret_cast<AnyFunc>(printLine) == reinterpret_cast<AnyFunc>(znAlwaysTrue)) {
    // Also suppresses the list of watched blocks below, which blocks of size 0 could otherwise
    // fill while the maximum is still 0.
    silent = g_maximum <= 0;
    printLine = StandardPrinter;
  }
  // The run-time library formats the usage lines: the library's own formatter allocates, and
  // the report must not change the figures it is printing.
  char line[256];
  if (g_maximum > 0) {
    std::snprintf(line, sizeof line, "Maximum memory usage=%ld, current memory usage=%ld",
                  static_cast<long>(g_maximum), static_cast<long>(g_current));
    printLine(line);
    for (uint32_t i = 0; i < kTypeChains; ++i)
      for (const TypeRec *t = g_types[i]; t; t = t->next) {
        if (t->total <= 0) continue;
        const int percent = g_current > 0 ? static_cast<int>(t->total * 100.0 / g_current) : 0;
        std::snprintf(line, sizeof line, "%20s:%7ld (%2d%%) ", t->name, static_cast<long>(t->total),
                      percent);
        size_t len = std::strlen(line);
        // Above 100 bytes in use the bar has one star per percent, otherwise one per byte: 10 of
        // 40 bytes print as 25% with ten stars. The loop leaves room for the terminator.
        long bar = g_current > 100 ? percent : t->total;
        while (bar-- > 0 && len + 1 < sizeof line) line[len++] = '*';
        line[len] = 0;
        printLine(line);
      }
  }
  if (!g_watch || silent) return;
  bool first = true;
  for (uint32_t i = 0; i < kBlockChains; ++i)
    for (const BlockRec *b = g_blocks[i]; b; b = b->next) {
      if (std::strcmp(b->type->name, g_watch) != 0) continue;
      if (first) printLine("znMemWATCH: unfreed");
      first = false;
      char seq[8];
      znSeamFormat(seq, sizeof seq, "[%ld]", static_cast<long>(b->sequence));
      printLine(seq);
    }
}

void znMemPrintReport(void) { znMemReport(StandardPrinter); }

// The shift steps by 7 modulo 16, giving 16 different shifts before it repeats, so the order of
// letters counts. For "ab" the sum is 97 + (98 << 7) = 12641, which is type chain 16. Null gives
// 0.
DWORD znMemHashName(const char *name) {
  DWORD sum = 0;
  if (name)
    for (DWORD i = 0; name[i]; ++i)
      sum += static_cast<DWORD>(static_cast<unsigned char>(name[i])) << ((7 * i) % 16);
  return sum;
}

char *znGetenv(const char *name) {
  g_envBuffer[0] = 0;
  // The call returns the length without the terminator on success, the size needed when the buffer
  // is too small, and 0 when the variable is not found.
  const DWORD n = GetEnvironmentVariableA(name, g_envBuffer, sizeof g_envBuffer);
  if (n >= sizeof g_envBuffer) g_envBuffer[0] = 0;  // too long: set, but not copied
  return n ? g_envBuffer : nullptr;
}

int znAlwaysTrue(void) { return 1; }
