// znStr: string storage and the string utilities of the library.
//
// Short strings are the bulk of the library's allocations.  Each takes a unit of exactly
// its size class (the string, its terminator and one header byte that names the class),
// carved from 4080-byte blocks and recycled through one free list per class, so that
// allocation and release never reach the memory manager once a class is warm.
//
// A free unit links to the next one of its class through its first bytes.  Units of 8 bytes
// and more hold the address itself.  The smallest units (4 to 7 bytes) hold a 32-bit distance
// to the next unit, whose lowest values are tags instead: one ends the list, the others name
// a slot of the far table, which holds the whole address of the next unit for units farther
// apart than 32 bits reach (blocks from distant parts of the address space).
#include "znlib/znStr.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include "znlib/znExit.h"
#include "znlib/znMem.h"
#include "znlib/znMemFl.h"
#include "znMemInside.h"
#include "znSeam.h"

namespace {

constexpr int kBlockData = 4080;
constexpr DWORD kLargestShort = 62;  // longer strings go to the memory manager
constexpr int kClasses = 64;
constexpr int kPointerUnit = static_cast<int>(sizeof(void *));  // the units that hold addresses
// Links of the smallest units: kEndLink, then the far slots 0 to kFarSlots - 1, then the distances.
constexpr int32_t kEndLink = INT32_MIN;
constexpr int64_t kFarSlots = int64_t{1} << 24;
constexpr int64_t kFirstDistance = int64_t{INT32_MIN} + 1 + kFarSlots;
constexpr int64_t kReach = int64_t{INT32_MAX} - kFarSlots - 1;  // -kReach > kFirstDistance

struct StrBlock {
  LONG used;
  unsigned char data[kBlockData];
  StrBlock *next;
};

enum State { kUnstarted, kLists, kDisabled };

State g_state = kUnstarted;
unsigned char g_empty[2] = {1, 0};  // the shared empty string behind its header byte
// Until the lists start, and for good when they are disabled, the heads are an always-empty
// table, so that the allocation path needs no test of its own for either case: every
// request finds its list empty and takes the slow path, which looks at the state.
unsigned char *g_noHeads[kClasses];
unsigned char **g_heads = g_noHeads;
StrBlock *g_block;         // the current block
int64_t g_reach = kReach;  // the farthest distance a small unit's link stores

// The far table: slots in use hold the address of a unit's successor, vacant ones the number
// of the next vacant slot.
uintptr_t *g_far;
uint32_t g_farUsed, g_farSize;
constexpr uint32_t kNoSlot = UINT32_MAX;
uint32_t g_farVacant = kNoSlot;

// The class carved last among the units that hold addresses, and its list head.  A release of
// that class pushes onto this head, whose address does not wait for the header byte: the
// comparison is a branch the processor predicts in a run of one size, so the push goes ahead
// while the header is still on its way from memory.  Any other class takes the head's address
// from the byte.  Only carving changes the pair, so the warm paths never store it.  The head's
// address is kept rather than worked out from the class: once the two compare equal, the
// compiler may take the class from the byte, and the push would wait for it again.
int g_lastClass = -1;
unsigned char **g_lastList;

znStrBuf *g_catFirst, *g_catSecond;

// ---- free lists --------------------------------------------------------------------------

inline uintptr_t Address(const void *p) { return reinterpret_cast<uintptr_t>(p); }

inline void LinkSmallUnit(unsigned char *unit, int u, int32_t link) {
  std::memcpy(unit, &link, 4);
  g_heads[u] = unit;
}

// A small unit out of reach of the head of its list: its link names a far slot that holds
// the head.  Should no slot be left (sixteen million of them in use), the unit stays out of its
// list: its bytes are lost for reuse, never handed out twice.
__attribute__((noinline)) void PushFar(unsigned char *unit, int u) {
  uint32_t slot = g_farVacant;
  if (slot != kNoSlot) {
    g_farVacant = static_cast<uint32_t>(g_far[slot]);
  } else {
    if (g_farUsed == kFarSlots) return;
    if (g_farUsed == g_farSize) {
      g_farSize = g_farSize ? g_farSize * 2 : 64;
      g_far = static_cast<uintptr_t *>(
          znMemRawRealloc(g_far, g_farSize * static_cast<DWORD>(sizeof(uintptr_t))));
    }
    slot = g_farUsed++;
  }
  g_far[slot] = Address(g_heads[u]);
  LinkSmallUnit(unit, u, static_cast<int32_t>(int64_t{kEndLink} + 1 + slot));
}

// The unit a far slot holds; the slot becomes vacant.
__attribute__((noinline)) unsigned char *farNext(int32_t link) {
  const uint32_t slot = static_cast<uint32_t>(int64_t{link} - kEndLink - 1);
  unsigned char *next = reinterpret_cast<unsigned char *>(g_far[slot]);
  g_far[slot] = g_farVacant;
  g_farVacant = slot;
  return next;
}

inline void PushUnit(unsigned char *unit, int u) {
  if (u >= kPointerUnit) {
    std::memcpy(unit, &g_heads[u], sizeof(void *));
    g_heads[u] = unit;
    return;
  }
  const unsigned char *head = g_heads[u];
  if (!head) return LinkSmallUnit(unit, u, kEndLink);
  const uint64_t distance = Address(head) - Address(unit);
  const uint64_t reach = static_cast<uint64_t>(g_reach);
  if (distance + reach > 2 * reach) return PushFar(unit, u);
  LinkSmallUnit(unit, u, static_cast<int32_t>(static_cast<int64_t>(distance)));
}

inline unsigned char *PopUnit(int u) {
  unsigned char *unit = g_heads[u];
  if (!unit) return nullptr;
  if (u >= kPointerUnit) {
    std::memcpy(&g_heads[u], unit, sizeof(void *));
    return unit;
  }
  int32_t link;
  std::memcpy(&link, unit, 4);
  if (link >= kFirstDistance)
    g_heads[u] = reinterpret_cast<unsigned char *>(Address(unit) + static_cast<intptr_t>(link));
  else
    g_heads[u] = link == kEndLink ? nullptr : farNext(link);
  return unit;
}

// ---- blocks ------------------------------------------------------------------------------

void NewBlock() {
  StrBlock *b = static_cast<StrBlock *>(znMemAlloc(sizeof(StrBlock), "StrBlock"));
  b->used = 0;
  b->next = g_block;
  g_block = b;
}

__attribute__((noinline)) unsigned char *Carve(int u) {
  if (g_block->used + u > kBlockData) {
    const int rest = kBlockData - g_block->used;
    unsigned char *tail = g_block->data + g_block->used;
    NewBlock();
    if (rest >= 4) PushUnit(tail, rest);
  }
  unsigned char *unit = g_block->data + g_block->used;
  g_block->used += u;
  if (u >= kPointerUnit) {
    g_lastClass = u;
    g_lastList = &g_heads[u];
  }
  return unit;
}

void Start() {
  g_state = znGetenv("ZN_STRDISABLE") || znGetenv("ZN_PURIFY") ? kDisabled : kLists;
  if (g_state == kLists) {
    g_heads = static_cast<unsigned char **>(
        znMemCalloc(kClasses, sizeof(unsigned char *), "znStrFreeLst"));
    NewBlock();
  }
  znOnExitSetOrder(znStrFree, 90);
  znOnExitSetOrder(reinterpret_cast<znExitFuncT>(znStrBufFree), 90);
}

// Out of line, so that the warm paths of the short strings need no stack frame.
__attribute__((noinline)) char *LongString(DWORD n) {
  unsigned char *p = static_cast<unsigned char *>(znMemAllocInside(n + 1, "znStringLarge"));
  p[0] = 0;
  return reinterpret_cast<char *>(p + 1);
}

// A string whose size does not fit in 32 bits: no heap can hold it, and the memory manager's
// exhaustion path ends the program.
[[noreturn]] __attribute__((noinline)) void TooLong() {
  for (int attempt = 0;; ++attempt) znMemOutOfMemory(attempt);
}

// ---- string buffers ----------------------------------------------------------------------

void Grow(znStrBuf *buf, LONG needed) {
  const DWORD capacity = 2 * static_cast<DWORD>(needed);
  char *text = znStrAlloc(capacity + 1);
  std::memcpy(text, buf->text, static_cast<size_t>(buf->length) + 1);
  znStrFree(buf->text);
  buf->text = text;
  buf->capacity = static_cast<LONG>(capacity);
}

void AddBytes(znStrBuf *buf, const char *s, size_t n) {
  const LONG needed = buf->length + static_cast<LONG>(n);
  if (buf->capacity < needed) Grow(buf, needed);
  std::memcpy(buf->text + buf->length, s, n);
  buf->length = needed;
  buf->text[needed] = 0;
}

inline bool IsSpace(int c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
inline int FoldUpper(int c) {
  c = static_cast<unsigned char>(c);
  return std::islower(c) ? c - 32 : c;
}

// Everything but a unit taken from a warm list and a long string in a started layer.
__attribute__((noinline)) char *AllocSlow(DWORD n) {
  if (g_state == kUnstarted) Start();
  if (g_state == kDisabled) return static_cast<char *>(znMemAlloc(n, "znString"));
  if (n <= 1) return reinterpret_cast<char *>(g_empty + 1);
  if (n == UINT32_MAX) TooLong();
  if (n > kLargestShort) return LongString(n);
  const int u = n < 3 ? 4 : static_cast<int>(n) + 1;
  unsigned char *unit = PopUnit(u);
  if (!unit) unit = Carve(u);
  unit[0] = static_cast<unsigned char>(u);
  return reinterpret_cast<char *>(unit + 1);
}

__attribute__((noinline)) void FreeSlow(void *s) {
  if (g_state == kUnstarted) Start();
  if (g_state == kDisabled) return znMemFree(s);
  znStrFree(s);
}

}  // namespace

void znStrSetLinkReach(int64_t bytes) { g_reach = bytes < 0 ? 0 : bytes > kReach ? kReach : bytes; }

// ---- storage and copies ------------------------------------------------------------------

// The warm paths below make no calls but into the heap and keep to a few predictable
// branches; anything else (first use, the disabled mode, the empty string, a class whose
// list is empty, a far link) is left to the slow paths.  Both start on a cache line: their
// warm paths are a few dozen bytes, and where an unrelated edit happened to place them moved
// their speed by a fifth.
__attribute__((aligned(64))) char *znStrAlloc(DWORD n) {
  if (n - 2 < kLargestShort - 1) {  // 2 to 62: a unit of its class
    const int u = n < 3 ? 4 : static_cast<int>(n) + 1;
    if (unsigned char *unit = PopUnit(u)) {
      unit[0] = static_cast<unsigned char>(u);
      return reinterpret_cast<char *>(unit + 1);
    }
  } else if (n > kLargestShort && n < UINT32_MAX && g_state == kLists) {
    return LongString(n);
  }
  return AllocSlow(n);
}

__attribute__((aligned(64))) void znStrFree(void *s) {
  if (!s) return;
  unsigned char *header = static_cast<unsigned char *>(s) - 1;
  if (g_state != kLists) return FreeSlow(s);
  const int h = header[0];
  if (h >= kPointerUnit) {
    if (h != g_lastClass) return PushUnit(header, h);
    std::memcpy(header, g_lastList, sizeof(void *));
    *g_lastList = header;
    return;
  }
  if (h >= 4) return PushUnit(header, h);
  if (h == 0) return znMemFreeInside(header);  // a long string
  // 1: the shared empty string; 2 and 3 name no class and are left alone.
}

char *znStrDup(const char *s) {
  if (!s) return nullptr;
  const size_t n = std::strlen(s) + 1;
  if (n > UINT32_MAX) TooLong();
  char *copy = znStrAlloc(static_cast<DWORD>(n));
  std::memcpy(copy, s, n);
  return copy;
}

char *znStrConcat(const char *a, const char *b) {
  const size_t la = a ? std::strlen(a) : 0, lb = b ? std::strlen(b) : 0;
  const uint64_t n = uint64_t{la} + lb + 1;
  if (n > UINT32_MAX) TooLong();
  char *s = znStrAlloc(static_cast<DWORD>(n));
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
  if (buf->capacity < needed) Grow(buf, needed);
  buf->text[buf->length] = static_cast<char>(c);
  buf->length = needed;
  buf->text[needed] = 0;
}

void znStrBufAddStr(znStrBuf *buf, const char *s) {
  if (s) AddBytes(buf, s, std::strlen(s));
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
    const int ca = FoldUpper(*a), cb = FoldUpper(*b);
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
    const int ca = FoldUpper(*a), cb = FoldUpper(*b);
    if (ca != cb) return ca - cb;
    if (--n == 0) return 0;
  }
  if (*a) return 1;
  if (*b) return -1;
  return 0;
}

char *znStrSkipSpace(const char *s) {
  if (!s) return nullptr;
  while (IsSpace(*s)) ++s;
  return const_cast<char *>(s);
}

char *znStrTrim(char *s) {
  if (!s || !*s) return s;
  for (char *end = s + std::strlen(s) - 1; end > s && IsSpace(*end); --end) *end = 0;
  return znStrSkipSpace(s);
}

char *znStrPbrk(const char *s, const char *set) {
  if (!s || !set) return nullptr;
  for (; *s; ++s)
    if (znStrInSet(*s, set)) return const_cast<char *>(s);
  return nullptr;
}

char *znStrChr(const char *s, int c) { return s ? const_cast<char *>(std::strchr(s, c)) : nullptr; }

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
