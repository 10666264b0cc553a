// znStr: string storage and the string utilities of the library.
//
// Short strings are the bulk of the library's allocations.  Each takes a unit of exactly
// its size class (the string, its terminator and one header byte that names the class),
// carved from 4080-byte blocks and recycled through one free list per class, so that
// allocation and release never reach the memory manager once a class is warm.
//
// A free unit links to the next one of its class through its first bytes.  Units of 8 bytes
// and more hold the address itself; the smallest units (4 to 7 bytes) hold a 32-bit handle
// made of the block's number and the unit's offset in it, which is all that fits.
#include "znlib/znStr.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "znlib/znExit.h"
#include "znlib/znMem.h"
#include "znlib/znMemFl.h"
#include "znMemInside.h"

namespace {

constexpr int kBlockData = 4080;
constexpr DWORD kLargestShort = 62;  // longer strings go to the memory manager
constexpr int kClasses = 64;
constexpr int kPointerUnit = static_cast<int>(sizeof(void *));
constexpr int kOffsetBits = 12;  // 4080 < 4096
constexpr uint32_t kMaxBlocks = (UINT32_MAX >> kOffsetBits) - 1;

struct StrBlock {
  LONG used;
  unsigned char data[kBlockData];
  StrBlock *next;
};

enum State { kUnstarted, kLists, kDisabled };

State g_state = kUnstarted;
unsigned char g_empty[2] = {1, 0};  // the shared empty string behind its header byte
// Per class: unit address, or a handle for small classes.  Until the lists start, and for
// good when they are disabled, the heads are an always-empty table, so that the allocation
// path needs no test of its own for either case: every request finds its list empty and
// takes the slow path, which looks at the state.
void *g_noHeads[kClasses];
void **g_heads = g_noHeads;
StrBlock *g_block;                  // the current block

// Block directory for the handles of small units: blocks by number, and the same blocks
// sorted by address to find a unit's block when it is released.
StrBlock **g_byNumber;
struct Placed {
  uintptr_t start;
  uint32_t number;
};
Placed *g_byAddress;
uint32_t g_blockCount, g_directorySize;
uint32_t g_lastFound;  // index into g_byAddress of the last block found

znStrBuf *g_catFirst, *g_catSecond;

// ---- units and their links ---------------------------------------------------------------

// The handle of a unit in the block found last; 0 when the unit lies in another block.
inline uint32_t cachedHandleOf(const unsigned char *unit) {
  const Placed &p = g_byAddress[g_lastFound];
  const uintptr_t offset = reinterpret_cast<uintptr_t>(unit) - p.start;
  return offset < kBlockData ? (p.number + 1) << kOffsetBits | static_cast<uint32_t>(offset) : 0;
}

inline uint32_t handleOf(const unsigned char *unit) {
  if (const uint32_t handle = cachedHandleOf(unit)) return handle;
  const uintptr_t a = reinterpret_cast<uintptr_t>(unit);
  const Placed *p = std::upper_bound(g_byAddress, g_byAddress + g_blockCount, a,
                                     [](uintptr_t x, const Placed &b) { return x < b.start; });
  g_lastFound = static_cast<uint32_t>(p - 1 - g_byAddress);
  return cachedHandleOf(unit);
}

// Mostly a unit of the block found last, whose address is at hand without the directory.
inline unsigned char *unitOf(uint32_t handle) {
  const uint32_t number = (handle >> kOffsetBits) - 1, offset = handle & ((1u << kOffsetBits) - 1);
  const Placed &p = g_byAddress[g_lastFound];
  if (p.number == number) return reinterpret_cast<unsigned char *>(p.start) + offset;
  return g_byNumber[number]->data + offset;
}

inline void pushSmallUnit(unsigned char *unit, int u, uint32_t handle) {
  const uint32_t link = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g_heads[u]));
  std::memcpy(unit, &link, 4);
  g_heads[u] = reinterpret_cast<void *>(static_cast<uintptr_t>(handle));
}

inline void pushUnit(unsigned char *unit, int u) {
  if (u >= kPointerUnit) {
    std::memcpy(unit, &g_heads[u], sizeof(void *));
    g_heads[u] = unit;
  } else {
    pushSmallUnit(unit, u, handleOf(unit));
  }
}

inline unsigned char *popUnit(int u) {
  void *head = g_heads[u];
  if (!head) return nullptr;
  if (u >= kPointerUnit) {
    unsigned char *unit = static_cast<unsigned char *>(head);
    std::memcpy(&g_heads[u], unit, sizeof(void *));
    return unit;
  }
  unsigned char *unit = unitOf(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(head)));
  uint32_t link;
  std::memcpy(&link, unit, 4);
  g_heads[u] = reinterpret_cast<void *>(static_cast<uintptr_t>(link));
  return unit;
}

// ---- blocks ------------------------------------------------------------------------------

void addToDirectory(StrBlock *b) {
  if (g_blockCount == g_directorySize) {
    g_directorySize = g_directorySize ? g_directorySize * 2 : 64;
    g_byNumber = static_cast<StrBlock **>(
        znMemRawRealloc(g_byNumber, g_directorySize * static_cast<DWORD>(sizeof(StrBlock *))));
    g_byAddress = static_cast<Placed *>(
        znMemRawRealloc(g_byAddress, g_directorySize * static_cast<DWORD>(sizeof(Placed))));
  }
  const uint32_t number = g_blockCount++;
  g_byNumber[number] = b;
  const Placed placed{reinterpret_cast<uintptr_t>(b->data), number};
  Placed *at = std::upper_bound(g_byAddress, g_byAddress + number, placed.start,
                                [](uintptr_t x, const Placed &p) { return x < p.start; });
  std::memmove(at + 1, at, static_cast<size_t>(g_byAddress + number - at) * sizeof(Placed));
  *at = placed;
  g_lastFound = static_cast<uint32_t>(at - g_byAddress);
}

// False when no more blocks can be numbered; the caller then serves the string as a long one.
bool newBlock() {
  if (g_blockCount >= kMaxBlocks) return false;
  StrBlock *b = static_cast<StrBlock *>(znMemAlloc(sizeof(StrBlock), "StrBlock"));
  b->used = 0;
  b->next = g_block;
  g_block = b;
  addToDirectory(b);
  return true;
}

__attribute__((noinline)) unsigned char *carve(int u) {
  if (g_block->used + u > kBlockData) {
    const int rest = kBlockData - g_block->used;
    unsigned char *tail = g_block->data + g_block->used;
    if (!newBlock()) return nullptr;
    if (rest >= 4) pushUnit(tail, rest);
  }
  unsigned char *unit = g_block->data + g_block->used;
  g_block->used += u;
  return unit;
}

void start() {
  g_state = znGetenv("ZN_STRDISABLE") || znGetenv("ZN_PURIFY") ? kDisabled : kLists;
  if (g_state == kLists) {
    g_heads = static_cast<void **>(znMemCalloc(kClasses, sizeof(void *), "znStrFreeLst"));
    newBlock();
  }
  znOnExitSetOrder(znStrFree, 90);
  znOnExitSetOrder(reinterpret_cast<znExitFuncT>(znStrBufFree), 90);
}

__attribute__((noinline)) char *longString(uint64_t n) {
  if (n >= UINT32_MAX) {
    // No heap can hold it; the memory manager's exhaustion path ends the program.
    for (int attempt = 0;; ++attempt) znMemOutOfMemory(attempt);
  }
  unsigned char *p =
      static_cast<unsigned char *>(znMemAllocInside(static_cast<DWORD>(n + 1), "znStringLarge"));
  p[0] = 0;
  return reinterpret_cast<char *>(p + 1);
}

// ---- string buffers ----------------------------------------------------------------------

void grow(znStrBuf *buf, LONG needed) {
  const DWORD capacity = 2 * static_cast<DWORD>(needed);
  char *text = znStrAlloc(capacity + 1);
  std::memcpy(text, buf->text, static_cast<size_t>(buf->length) + 1);
  znStrFree(buf->text);
  buf->text = text;
  buf->capacity = static_cast<LONG>(capacity);
}

void addBytes(znStrBuf *buf, const char *s, size_t n) {
  const LONG needed = buf->length + static_cast<LONG>(n);
  if (buf->capacity < needed) grow(buf, needed);
  std::memcpy(buf->text + buf->length, s, n);
  buf->length = needed;
  buf->text[needed] = 0;
}

inline bool isSpace(int c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
inline int foldUpper(int c) {
  c = static_cast<unsigned char>(c);
  return std::islower(c) ? c - 32 : c;
}

// Everything but a unit taken from a warm list or released to one.
__attribute__((noinline)) char *allocSlow(DWORD n) {
  if (g_state == kUnstarted) start();
  if (g_state == kDisabled) return static_cast<char *>(znMemAlloc(n, "znString"));
  if (n <= 1) return reinterpret_cast<char *>(g_empty + 1);
  if (n > kLargestShort) return longString(n);
  const int u = n < 3 ? 4 : static_cast<int>(n) + 1;
  unsigned char *unit = popUnit(u);
  if (!unit && !(unit = carve(u))) return longString(n);
  unit[0] = static_cast<unsigned char>(u);
  return reinterpret_cast<char *>(unit + 1);
}

__attribute__((noinline)) void freeSlow(void *s) {
  if (g_state == kUnstarted) start();
  if (g_state == kDisabled) return znMemFree(s);
  unsigned char *header = static_cast<unsigned char *>(s) - 1;
  const int h = header[0];
  if (h > 1)
    pushUnit(header, h);
  else if (h == 0)
    znMemFreeInside(header);
}

}  // namespace

// ---- storage and copies ------------------------------------------------------------------

// The warm paths below make no calls and keep to a few predictable branches; anything else
// (first use, the disabled mode, the empty and long strings, a class whose list is empty, a
// small unit released outside the block found last) is left to the slow paths.
char *znStrAlloc(DWORD n) {
  if (n - 2 < kLargestShort - 1) {  // 2 to 62: a unit of its class
    const int u = n < 3 ? 4 : static_cast<int>(n) + 1;
    if (unsigned char *unit = popUnit(u)) {
      unit[0] = static_cast<unsigned char>(u);
      return reinterpret_cast<char *>(unit + 1);
    }
  } else if (n > kLargestShort && g_state == kLists) {
    return longString(n);
  }
  return allocSlow(n);
}

void znStrFree(void *s) {
  if (!s) return;
  unsigned char *header = static_cast<unsigned char *>(s) - 1;
  if (g_state == kLists) {
    const int h = header[0];
    if (h >= kPointerUnit) return pushUnit(header, h);
    if (h >= 4) {
      if (const uint32_t handle = cachedHandleOf(header)) return pushSmallUnit(header, h, handle);
    } else if (h == 1) {
      return;  // the shared empty string
    } else if (h == 0) {
      return znMemFreeInside(header);  // a long string
    }
  }
  freeSlow(s);
}

char *znStrDup(const char *s) {
  if (!s) return nullptr;
  const size_t n = std::strlen(s) + 1;
  char *copy = n > UINT32_MAX ? longString(n) : znStrAlloc(static_cast<DWORD>(n));
  std::memcpy(copy, s, n);
  return copy;
}

char *znStrConcat(const char *a, const char *b) {
  const size_t la = a ? std::strlen(a) : 0, lb = b ? std::strlen(b) : 0;
  const uint64_t n = uint64_t{la} + lb + 1;
  char *s = n > UINT32_MAX ? longString(n) : znStrAlloc(static_cast<DWORD>(n));
  if (la) std::memcpy(s, a, la);
  if (lb) std::memcpy(s + la, b, lb);
  s[la + lb] = 0;
  return s;
}

char *znStrTrimDup(const char *s) {
  if (!s) return nullptr;
  char *work = znStrDup(s);
  char *result = znStrDup(znStrTrim(work));
  znStrFree(work);
  return result;
}

const char *znStrCatStatic(const char *a, const char *b) {
  if (!g_catFirst) {
    g_catFirst = znStrBufCreate(256);
    g_catSecond = znStrBufCreate(256);
    znExitRegister(reinterpret_cast<znExitFuncT>(znStrBufFree), g_catFirst);
    znExitRegister(reinterpret_cast<znExitFuncT>(znStrBufFree), g_catSecond);
  }
  znStrBufClear(g_catFirst);
  if (a) znStrBufAddStr(g_catFirst, a);
  if (b) znStrBufAddStr(g_catFirst, b);
  znStrBufClear(g_catSecond);
  znStrBufAddStr(g_catSecond, g_catFirst->text);
  return g_catSecond->text;
}

// ---- string buffers ----------------------------------------------------------------------

znStrBuf *znStrBufCreate(LONG capacity) {
  if (capacity < 0) capacity = 0;
  znStrBuf *buf = static_cast<znStrBuf *>(znMemFlAlloc(sizeof(znStrBuf), "znStrBuf"));
  buf->capacity = capacity;
  buf->length = 0;
  buf->text = znStrAlloc(static_cast<DWORD>(capacity) + 1);
  buf->text[0] = 0;
  return buf;
}

void znStrBufFree(znStrBuf *buf) {
  if (!buf) return;
  znStrFree(buf->text);
  znMemFlFree(buf, sizeof(znStrBuf));
}

void znStrBufClear(znStrBuf *buf) {
  buf->text[0] = 0;
  buf->length = 0;
}

char *znStrBufText(znStrBuf *buf) { return buf->text; }

void znStrBufAddChar(znStrBuf *buf, int c) {
  const LONG needed = buf->length + 1;
  if (buf->capacity < needed) grow(buf, needed);
  buf->text[buf->length] = static_cast<char>(c);
  buf->length = needed;
  buf->text[needed] = 0;
}

void znStrBufAddStr(znStrBuf *buf, const char *s) {
  if (s) addBytes(buf, s, std::strlen(s));
}

// ---- character and string utilities ------------------------------------------------------

char *znStrCopyN(char *dst, const char *src, DWORD size) {
  if (size == 0) return dst;
  if (!src) {
    dst[0] = 0;
    return dst;
  }
  DWORD i = 0;
  for (; i < size && src[i]; ++i) dst[i] = src[i];
  if (i < size) std::memset(dst + i, 0, size - i);
  dst[size - 1] = 0;
  return dst;
}

char *znStrToLower(char *s) {
  if (s)
    for (char *p = s; *p; ++p)
      if (std::isupper(static_cast<unsigned char>(*p))) *p = static_cast<char>(*p + 32);
  return s;
}

char *znStrToUpper(char *s) {
  if (s)
    for (char *p = s; *p; ++p)
      if (std::islower(static_cast<unsigned char>(*p))) *p = static_cast<char>(*p - 32);
  return s;
}

int znStrCaseCmp(const char *a, const char *b) {
  if (a == b) return 0;
  if (!a) return -1;
  if (!b) return 1;
  for (;; ++a, ++b) {
    const int ca = foldUpper(*a), cb = foldUpper(*b);
    if (ca != cb) return ca - cb;
    if (!ca) return 0;
  }
}

int znStrNCaseCmp(const char *a, const char *b, DWORD n) {
  if (a == b) return 0;
  if (!a) return -1;
  if (!b) return 1;
  if (n == 0) return 0;
  for (; *a && *b; ++a, ++b) {
    const int ca = foldUpper(*a), cb = foldUpper(*b);
    if (ca != cb) return ca - cb;
    if (--n == 0) return 0;
  }
  if (*a) return 1;
  if (*b) return -1;
  return 0;
}

char *znStrSkipSpace(const char *s) {
  if (!s) return nullptr;
  while (isSpace(*s)) ++s;
  return const_cast<char *>(s);
}

char *znStrTrim(char *s) {
  if (!s || !*s) return s;
  for (char *end = s + std::strlen(s) - 1; end > s && isSpace(*end); --end) *end = 0;
  return znStrSkipSpace(s);
}

char *znStrPbrk(const char *s, const char *set) {
  if (!s || !set) return nullptr;
  for (; *s; ++s)
    if (znStrInSet(*s, set)) return const_cast<char *>(s);
  return nullptr;
}

char *znStrChr(const char *s, int c) {
  return s ? const_cast<char *>(std::strchr(s, c)) : nullptr;
}

int znStrEqual(const char *a, const char *b) {
  if (a == b) return 1;
  if (!a || !b) return 0;
  return std::strcmp(a, b) == 0;
}

int znStrInSet(int c, const char *set) {
  if (static_cast<char>(c) == 0 || !set) return 0;
  return std::strchr(set, c) != nullptr;
}

char *znStrToken(const char *text, char *out, DWORD size, const char *delims) {
  if (!text) return nullptr;
  if (size) out[0] = 0;
  if (!*text) return nullptr;
  while (znStrInSet(*text, delims)) ++text;
  if (!*text) return nullptr;
  DWORD kept = 0;
  for (; *text && !znStrInSet(*text, delims); ++text)
    if (kept + 1 < size) out[kept++] = *text;
  if (size) out[kept] = 0;
  return const_cast<char *>(text);
}

int znStrMatchKeyword(const char *word, const char *const *table, int count) {
  if (!word) return -1;
  const DWORD len = static_cast<DWORD>(std::strlen(word));
  int found = -1, matches = 0;
  for (int i = 0; i < count && table[i]; ++i) {
    if (znStrCaseCmp(table[i], word) == 0) return i;
    if (znStrNCaseCmp(table[i], word, len) == 0) {
      ++matches;
      found = i;
    }
  }
  return matches > 1 ? -2 : found;
}

int znStrWildMatch(const char *pattern, const char *text) {
  if (!pattern || !text) return pattern == text;
  // Only the last star needs remembering: whatever an earlier star would take, the last one
  // can take as well, so backtracking to it alone finds a match whenever one exists.
  const char *star = nullptr, *resume = nullptr;
  while (*text) {
    if (*pattern == '*') {
      while (*pattern == '*') ++pattern;
      if (!*pattern) return 1;
      star = pattern;
      resume = text;
    } else if (*pattern == '?' || *pattern == *text) {
      ++pattern;
      ++text;
    } else if (star) {
      pattern = star;
      text = ++resume;
    } else {
      return 0;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == 0;
}

int znStrWildMatchNoCase(const char *pattern, const char *text) {
  if (!pattern || !text) return pattern == text;
  char *p = znStrToUpper(znStrDup(pattern));
  char *t = znStrToUpper(znStrDup(text));
  const int matched = znStrWildMatch(p, t);
  znStrFree(p);
  znStrFree(t);
  return matched;
}

char *znStrBufReadWord(const char *text, znStrBuf *buf, const char *delims) {
  znStrBufClear(buf);
  if (!text) return nullptr;
  while (znStrInSet(*text, delims)) ++text;
  if (!*text) return nullptr;
  const bool quoted = *text == '"';
  if (quoted) ++text;
  while (*text) {
    const char c = *text;
    if (quoted ? c == '"' : znStrInSet(c, delims)) {
      if (quoted) ++text;
      break;
    }
    ++text;
    if (c == '\\' && *text && (quoted || !znStrInSet(*text, delims))) {
      const char next = *text++;
      if (next != '\\' && next != '"') znStrBufAddChar(buf, '\\');
      znStrBufAddChar(buf, next);
    } else {
      znStrBufAddChar(buf, c);
    }
  }
  while (znStrInSet(*text, delims)) ++text;
  return const_cast<char *>(text);
}

void znStrBufAddQuoted(const char *s, znStrBuf *buf, int flags, const char *special) {
  if (!s) s = "";
  const bool escape = (flags & ZN_STR_QUOTE_WRAP) != 0;
  const bool wrap = escape && (!*s || znStrPbrk(s, special));
  if (wrap) znStrBufAddChar(buf, '"');
  for (; *s; ++s) {
    if (escape && (*s == '"' || *s == '\\')) znStrBufAddChar(buf, '\\');
    if ((flags & ZN_STR_QUOTE_DOLLAR) && *s == '$') znStrBufAddChar(buf, '$');
    znStrBufAddChar(buf, *s);
  }
  if (wrap) znStrBufAddChar(buf, '"');
}
