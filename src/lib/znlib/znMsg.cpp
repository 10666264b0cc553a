// Message catalogues: binary .zmb files found by name along the data search path, checked
// for identity and version, kept open under a reference count, and read through a sorted
// index and an 80-entry cache (128 hash chains and a recency list) so that repeated messages
// do not touch the file.  The library's own catalogue "znlib" raises fixed texts for its own
// problems, since it cannot look up its own error messages.
#include "znlib/znMsg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <limits.h>

#include "win32/winbase.h"
#include "znlib/znAdir.h"
#include "znlib/znDufsB.h"
#include "znlib/znErr.h"
#include "znlib/znErrOut.h"
#include "znlib/znExit.h"
#include "znlib/znFmt.h"
#include "znlib/znMem.h"
#include "znlib/znPath.h"
#include "znlib/znRegexp.h"
#include "znlib/znSprintf.h"
#include "znlib/znStr.h"

// The library's data folder relative to its own folder, as installed; the build sets it.
#ifndef ZNLIB_DATA_RELDIR
#define ZNLIB_DATA_RELDIR "../share/tolven"
#endif

namespace {

constexpr const char *kTypeName = "znMsgFileOpen";
constexpr int kHeaderLen = 15;
constexpr int kCacheSize = 80;
constexpr int kChains = 128;
constexpr int kExitOrder = 85;

// What is loaded from one file.  A file in this platform's layout (little-endian, 32-bit
// integers in 4 bytes and 16-bit ones in 2) is mapped and read in place: opening costs the
// same at every size and a lookup touches only the bytes it needs.  A file written with
// other widths or byte order goes through the binary data file layer, which converts and
// checks every value, into a copy of its index.
struct OpenFile {
  znDufsBT *data;            // the other layouts: the open binary data file
  const unsigned char *map;  // this layout: the whole file, mapped read-only
  size_t mapSize;
  const unsigned char *base;  // map + the prefix: where positions count from
  char *path;
  int64_t size;  // bytes of data after the prefix
  int32_t count;
  const unsigned char *entries;  // mapped: count times (number, position, length)
  int32_t *index;                // the other layouts: the same, converted
  int32_t header[kHeaderLen];
  // The first guess of a lookup: entries per number between the first and the last entry,
  // or 0 when the index is not in ascending order (or has fewer than two entries).
  int32_t first;
  double slope;
  bool dense;  // one entry for every number from the first to the last: a slope of 1
};

int32_t Load32(const unsigned char *p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Field K (0 number, 1 position, 2 length) of index entry I.
inline int32_t Entry(const OpenFile *f, int32_t i, int k) {
  return f->entries ? Load32(f->entries + 12 * static_cast<size_t>(i) + 4 * k)
                    : f->index[3 * i + k];
}

}  // namespace

struct znMsgFile {
  znMsgFile *next, *prev;
  OpenFile *file;
  char *name;
  char *identity, *versionName, *minVersion, *maxVersion;
  int32_t refs;
  // What the caller passes with each number, sorted by number; null: texts unchecked.
  const znMsgArgsT *expect;
  int32_t expectCount;
  bool expectOwned;  // a copy to free (the library's own table is not)
};

namespace {

// The recency list is a ring through one sentinel (newest after it, oldest before it), so
// that moving an entry to the front and taking the oldest test for no end of the list.
struct RecencyLink {
  RecencyLink *newer, *older;
};

// A cache entry: on the free list while unused, else in its hash chain and on the recency
// list (newest first), so that a hit and an eviction each cost a few pointer moves.  A
// chain entry keeps the address of the pointer that points to it (the chain's head or the
// entry before), which unlinks it without a search and without a case for the head.
struct CacheEntry : RecencyLink {
  znMsgFileT *file;  // null: matches nothing
  int32_t number;
  int32_t capacity;        // of the buffer
  const char *text;        // the text: in the buffer, or in the mapped file
  CacheEntry *chainNext;   // in a chain: the next entry; while unused: the next unused one
  CacheEntry **chainLink;  // in a chain: what points to this entry; else null
  char *buffer;            // a copy of the text, for texts not kept in a mapping
};

znMsgFileT *g_open = nullptr;     // open catalogues, newest first
znMsgFileT *g_lib = nullptr;      // the library's own catalogue, once opened
znMsgFileT *g_libLast = nullptr;  // the last handle the library's catalogue had
bool g_debug = false;
bool g_closeAllRegistered = false;

CacheEntry *g_cache = nullptr;  // the 80 entries
CacheEntry *g_chains[kChains];
CacheEntry *g_free = nullptr;                      // unused entries, linked through chainNext
RecencyLink g_recency = {&g_recency, &g_recency};  // newer: the oldest; older: the newest

char *g_msgBuf = nullptr;  // the last formatted message
int32_t g_msgCap = 0;

// What the library passes with each number of its own catalogue.  A text that takes
// anything else is not used (see znMsgFileExpect).
constexpr znMsgArgsT kLibArgs[] = {
    {1001, "s"},  {1002, "ss"},  {1003, "s"},   {1004, "s"},   {1005, "s"},  {1006, "s"},
    {1007, "s"},  {1008, "dss"}, {1020, ""},    {1021, "ds"},  {1022, "ds"}, {1023, "ds"},
    {1101, ""},   {1104, ""},    {1107, ""},    {1120, "sss"}, {1200, ""},   {1300, "ds"},
    {1301, "ds"}, {1302, "s"},   {1306, "ss"},  {1310, ""},    {1311, ""},   {1320, "sdd"},
    {1400, "s"},  {1401, "sdd"}, {1402, "s"},   {1403, "sgg"}, {1404, "ss"}, {1405, "s"},
    {1407, "s"},  {1408, "ss"},  {1414, "s"},   {1415, "s"},   {1416, "s"},  {1417, "s"},
    {1418, "s"},  {1419, "s"},   {1420, "sss"}, {1600, "s"},
};
constexpr int32_t kLibArgsCount = sizeof kLibArgs / sizeof kLibArgs[0];

bool IsLibName(const char *name) { return name && std::strcmp(name, ZN_MSG_LIBNAME) == 0; }

[[noreturn]] void RaiseFixed(int32_t cls, const char *text) {
  znErrRaiseText(cls, ZN_MSG_LIBNAME, ZN_SEV_FATAL, text);
}

[[noreturn]] void RaiseOpenFailure(const char *name, int32_t number, ...) {
  if (IsLibName(name)) {
    char text[160];
    std::snprintf(text, sizeof text, "ZNLIB Error %d: Can't open message file %s.%s!\n", number,
                  ZN_MSG_LIBNAME, ZN_MSG_EXT);
    RaiseFixed(ZN_ERR_DATA, text);
  }
  znMsgFileT *lib = znMsgLibFile();
  va_list args;
  va_start(args, number);
  znErrRaiseMsgVa(ZN_ERR_DATA, znErrRoutine("znMsgFileOpen"), lib, number, args);
}

// Message 1021-1023 for a lookup, or the fixed text for the library's own catalogue.
[[noreturn]] void RaiseLookupFailure(znMsgFileT *file, int32_t failure, int32_t number) {
  if (IsLibName(file->name)) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "ZNLIB Error %d: Can't find message #%d in message file %s%s%s!\n", failure,
                  number, ZN_MSG_LIBNAME, ".", ZN_MSG_EXT);
    RaiseFixed(ZN_ERR_DATA, text);
  }
  znMsgFileT *lib = znMsgLibFile();
  znErrRaiseMsg(ZN_ERR_DATA, znErrRoutine("znMsgText"), lib, failure, number, file->file->path);
}

bool IsOpen(znMsgFileT *file) {
  if (file && file == g_open) return true;  // the usual case: one catalogue in use
  for (znMsgFileT *h = g_open; h; h = h->next)
    if (h == file) return true;
  return false;
}

[[noreturn]] void RaiseNotOpen(znMsgFileT *file, const char *routine) {
  if (file && (file == g_libLast || file == g_lib)) {
    char text[160];
    std::snprintf(text, sizeof text, "ZNLIB Error %d: Can't access message file %s%s%s!\n", 1020,
                  ZN_MSG_LIBNAME, ".", ZN_MSG_EXT);
    RaiseFixed(ZN_ERR_MISUSE, text);
  }
  znMsgFileT *lib = znMsgLibFile();
  znErrRaiseMsg(ZN_ERR_MISUSE, znErrRoutine(routine), lib, 1020);
}

void CheckOpen(znMsgFileT *file, const char *routine) {
  if (!IsOpen(file)) RaiseNotOpen(file, routine);
}

// --- the cache -------------------------------------------------------------------------

// Where a chain move writes the link of an entry that is not there (the end of the chain),
// so that the move takes no branch on the chains' varying lengths.
CacheEntry **g_noLink = nullptr;

void ChainUnlink(CacheEntry *e) {
  CacheEntry *next = e->chainNext;
  *e->chainLink = next;
  *(next ? &next->chainLink : &g_noLink) = e->chainLink;
  e->chainNext = nullptr;
  e->chainLink = nullptr;
}

void ChainPushFront(CacheEntry *e) {
  CacheEntry *&head = g_chains[e->number & (kChains - 1)];
  e->chainNext = head;
  e->chainLink = &head;
  *(head ? &head->chainLink : &g_noLink) = &e->chainNext;
  head = e;
}

CacheEntry *Oldest() { return static_cast<CacheEntry *>(g_recency.newer); }

void RecencyUnlink(CacheEntry *e) {
  e->newer->older = e->older;
  e->older->newer = e->newer;
}

void RecencyPushFront(CacheEntry *e) {
  e->newer = &g_recency;
  e->older = g_recency.older;
  g_recency.older->newer = e;
  g_recency.older = e;
}

// A hit: the entry becomes the most recently used.
inline void CacheTouch(CacheEntry *e) {
  if (e == g_recency.older) return;
  RecencyUnlink(e);
  RecencyPushFront(e);
}

// The entry leaves its chain and the recency list for the free list.
void CacheRelease(CacheEntry *e) {
  ChainUnlink(e);
  RecencyUnlink(e);
  e->file = nullptr;
  e->chainNext = g_free;
  g_free = e;
}

void FreeCacheList(void *) {
  if (!g_cache) return;
  for (int i = 0; i < kCacheSize; ++i) znStrFree(g_cache[i].buffer);
  znMemFree(g_cache);
  g_cache = nullptr;
  g_free = nullptr;
  g_recency.newer = g_recency.older = &g_recency;
  std::memset(g_chains, 0, sizeof g_chains);
}

void CacheInit() {
  if (g_cache) return;
  g_cache =
      static_cast<CacheEntry *>(znMemCalloc(kCacheSize, sizeof(CacheEntry), "msgcache-initialize"));
  for (int i = kCacheSize - 1; i >= 0; --i) {
    g_cache[i].buffer = znStrAlloc(80);
    g_cache[i].capacity = 80;
    g_cache[i].chainNext = g_free;
    g_free = &g_cache[i];
  }
  znExitRegister(FreeCacheList, &g_free);
  znOnExitSetOrder(FreeCacheList, kExitOrder);
}

inline CacheEntry *CacheFind(znMsgFileT *file, int32_t number) {
  if (!file) return nullptr;
  for (CacheEntry *e = g_chains[number & (kChains - 1)]; e; e = e->chainNext)
    if (e->number == number && e->file == file) return e;
  return nullptr;
}

// An entry for (file, number) at the front, with TEXT as its text.
inline CacheEntry *CacheTake(znMsgFileT *file, int32_t number, const char *text) {
  CacheEntry *e = g_free;
  if (e) {
    g_free = e->chainNext;
  } else {
    e = Oldest();
    ChainUnlink(e);
    RecencyUnlink(e);
  }
  e->text = text;
  e->file = file;
  e->number = number;
  ChainPushFront(e);
  RecencyPushFront(e);
  return e;
}

// The same for a text to be copied: its buffer holds LENGTH bytes and a terminator.
CacheEntry *CacheTakeBuffer(znMsgFileT *file, int32_t number, int32_t length) {
  CacheEntry *e = CacheTake(file, number, nullptr);
  // One byte more than the text, so that a damaged text without its zero stays terminated.
  if (e->capacity < length + 1) {
    znStrFree(e->buffer);
    e->buffer = znStrAlloc(static_cast<DWORD>(length + 1));
    e->capacity = length + 1;
  }
  e->text = e->buffer;
  return e;
}

// Entries of a closed catalogue go back to the free list, so that a later handle at the
// same address never sees them.
void CacheForget(znMsgFileT *file) {
  if (!g_cache) return;
  for (int i = 0; i < kCacheSize; ++i) {
    CacheEntry *e = &g_cache[i];
    if (e->file == file) CacheRelease(e);
  }
}

// --- loading ---------------------------------------------------------------------------

// The index entry of NUMBER, or -1.  Catalogues number their messages mostly in dense
// runs, so a first guess in proportion to the number usually lands on it; a binary search
// narrows whatever the guess left.
inline int32_t FindEntry(const OpenFile *f, int32_t number) {
  int32_t lo = 0, hi = f->count - 1;
  if (f->slope > 0) {
    if (number < f->first) return -1;
    int32_t guess;
    if (f->dense) {
      // The guess the slope gives, without the rounding.
      const int64_t at = static_cast<int64_t>(number) - f->first;
      if (at > hi) return -1;
      guess = static_cast<int32_t>(at);
    } else {
      const double at = (static_cast<double>(number) - f->first) * f->slope;
      if (at > hi + 0.5) return -1;
      guess = std::min(hi, static_cast<int32_t>(at + 0.5));
    }
    const int32_t n = Entry(f, guess, 0);
    if (n == number) return guess;
    if (n < number)
      lo = guess + 1;
    else
      hi = guess - 1;
  }
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int32_t n = Entry(f, mid, 0);
    if (n == number) return mid;
    if (n < number)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

void PrepareGuess(OpenFile *f) {
  if (f->count < 2) return;
  const int32_t first = Entry(f, 0, 0), last = Entry(f, f->count - 1, 0);
  if (first >= last) return;
  f->first = first;
  f->slope = static_cast<double>(f->count - 1) / (static_cast<double>(last) - first);
  f->dense = static_cast<int64_t>(last) - first == f->count - 1;
}

void FreeOpenFile(OpenFile *f) {
  if (!f) return;
  if (f->data) znDufsBClose(f->data);
  if (f->map) munmap(const_cast<unsigned char *>(f->map), f->mapSize);
  znStrFree(f->path);
  znMemFree(f->index);
  znMemFree(f);
}

// The file at PATH (platform form) mapped, when it is in this platform's layout: prefix
// version 1, flag bit 7 set, little-endian, kinds 1 and 4 in 2 and 4 bytes, kinds 5 and 6 in
// their only widths.  Anything else (including a file that cannot be opened here) is left
// to the binary data file layer, which reads, converts or refuses it.
bool MapNative(OpenFile *f, const char *path) {
  char host[4096];
  const DWORD got = tolvenPathToHost(path, host, sizeof host);
  if (got == 0 || got >= sizeof host) return false;
  const int fd = open(host, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  void *map = MAP_FAILED;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= ZN_DUFSB_PREFIX)
    map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (map == MAP_FAILED) return false;
  const auto *bytes = static_cast<const unsigned char *>(map);
  if (bytes[0] != 1 || (bytes[1] & 0x80) == 0 || (bytes[1] & 0x73) != 0) {
    munmap(map, static_cast<size_t>(st.st_size));
    return false;
  }
  f->map = bytes;
  f->mapSize = static_cast<size_t>(st.st_size);
  f->base = bytes + ZN_DUFSB_PREFIX;
  f->size = st.st_size - ZN_DUFSB_PREFIX;
  return true;
}

// The header and the index from the mapping, with the checks (and failure numbers) of
// reading them from the file: 0, or 1005 / 1006.
int ReadMapped(OpenFile *f) {
  if (f->size < 4 * kHeaderLen) return 1005;
  for (int i = 0; i < kHeaderLen; ++i) f->header[i] = Load32(f->base + 4 * i);
  if (f->header[0] != ZN_MSG_MAGIC) return 1005;
  const int64_t at = f->header[4];
  if (at < 0 || at > f->size - 4) return 1005;
  const int32_t count = Load32(f->base + at);
  if (count < 0 || count > ZN_MSG_MAXCOUNT) return 1005;
  if (static_cast<int64_t>(count) * 12 > f->size - at - 4) return 1006;
  f->count = count;
  f->entries = f->base + at + 4;
  return 0;
}

// Host folders beside this library that may hold its own catalogue: the installed data
// folder (as laid out at configuration, relative to the library folder) and
// ../share/tolven (the build tree), from the library's folder as loaded and, when that is a
// link, from the folder of the file it names.  Without duplicates; returns the count.
int LibraryDataFolders(std::string folders[], int max) {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void *>(&znMsgLibFile), &info) || !info.dli_fname) return 0;
  std::string libs[2] = {info.dli_fname, ""};
  if (char *real = realpath(info.dli_fname, nullptr)) {
    libs[1] = real;
    std::free(real);
  }
  int n = 0;
  for (std::string &lib : libs) {
    const size_t slash = lib.find_last_of('/');
    if (lib.empty() || slash == std::string::npos) continue;
    for (const char *rel : {ZNLIB_DATA_RELDIR, "../share/tolven"}) {
      const std::string joined = lib.substr(0, slash + 1) + rel;
      char *folder = realpath(joined.c_str(), nullptr);
      const std::string f =
          folder ? folder : std::filesystem::path(joined).lexically_normal().string();
      std::free(folder);
      bool known = false;
      for (int i = 0; i < n; ++i) known |= folders[i] == f;
      if (!known && n < max) folders[n++] = f;
    }
  }
  return n;
}

// The library's own catalogue in one of its data folders (into PATH, in the platform's form).
bool InLibraryDataFolders(const char *fileName, const std::string folders[], int count,
                          char *path) {
  for (int i = 0; i < count; ++i) {
    char platform[ZN_PATH_BUF];
    const std::string host = folders[i] + "/" + fileName;
    const DWORD got = tolvenPathFromHost(host.c_str(), platform, sizeof platform);
    if (got > 0 && got < sizeof platform &&
        znPathCheckFull(platform, ZN_KIND_FILE, path) == ZN_PATH_OK)
      return true;
  }
  return false;
}

// The library's own catalogue in its data folders, or the fixed text for not finding it,
// which says where it was looked for.
void FindLibraryCatalogue(const char *fileName, char *path) {
  std::string folders[4];
  const int count = LibraryDataFolders(folders, 4);
  if (InLibraryDataFolders(fileName, folders, count, path)) return;
  std::string tried;
  for (int i = 0; i < count; ++i) tried += (i ? ", " : "") + folders[i];
  const char *adir = std::getenv("ADIR");
  static char text[4096];
  std::snprintf(text, sizeof text,
                "ZNLIB Error %d: Can't open message file %s.%s!\n"
                "It is not in the current directory, along ADIR (%s%s%s)%s%s.  Set ADIR to "
                "the folder that holds it.\n",
                1003, ZN_MSG_LIBNAME, ZN_MSG_EXT, adir ? "\"" : "not set", adir ? adir : "",
                adir ? "\"" : "", count ? " or in " : "", tried.c_str());
  RaiseFixed(ZN_ERR_DATA, text);
}

OpenFile *Load(const char *name) {
  char fileName[ZN_PATH_BUF];
  if (znPathJoin(fileName, nullptr, nullptr, name, ZN_MSG_EXT) != ZN_PATH_OK)
    RaiseOpenFailure(name, 1002, name, ZN_MSG_EXT);
  char path[ZN_PATH_BUF];
  if (znAdirFindFile(fileName, path) != ZN_PATH_OK) {
    if (!IsLibName(name)) RaiseOpenFailure(name, 1003, fileName);
    FindLibraryCatalogue(fileName, path);
  }
  OpenFile mapped{};
  if (MapNative(&mapped, path)) {
    auto *f = static_cast<OpenFile *>(znMemCalloc(1, sizeof(OpenFile), kTypeName));
    *f = mapped;
    f->path = znStrDup(path);
    if (const int failure = ReadMapped(f)) {
      FreeOpenFile(f);
      RaiseOpenFailure(name, failure, path);
    }
    PrepareGuess(f);
    return f;
  }
  // (The binary data file layer raises for a prefix it refuses: nothing is held yet.)
  znDufsBT *data = znDufsBFopen(path, "r");
  if (!data) RaiseOpenFailure(name, 1004, path);
  auto *f = static_cast<OpenFile *>(znMemCalloc(1, sizeof(OpenFile), kTypeName));
  f->data = data;
  f->path = znStrDup(path);
  int64_t fileSize = 0;
  if (znPathStat(path, nullptr, &fileSize, nullptr) == ZN_PATH_OK)
    f->size = fileSize - ZN_DUFSB_PREFIX;
  int failure = 0;
  ZN_TRY(guard, ZN_ERR_ANY) {
    if (znDufsBRead(data, f->header, kHeaderLen, ZN_DUFSB_LONG, 1) != kHeaderLen ||
        f->header[0] != ZN_MSG_MAGIC) {
      failure = 1005;
    } else {
      int32_t count = 0;
      if (znDufsBSeek(data, f->header[4], SEEK_SET) != 0 ||
          znDufsBRead(data, &count, 1, ZN_DUFSB_LONG, 1) != 1 || count > ZN_MSG_MAXCOUNT ||
          count < 0) {
        failure = 1005;
      } else {
        f->count = count;
        f->index = static_cast<int32_t *>(
            znMemAlloc(static_cast<DWORD>(count ? count * 3 : 1) * sizeof(int32_t), kTypeName));
        if (count && znDufsBRead(data, f->index, count * 3, ZN_DUFSB_LONG, 1) != count * 3)
          failure = 1006;
      }
    }
  }
  ZN_CATCH(guard) {
    FreeOpenFile(f);
    znErrReraise();
  }
  if (failure) {
    FreeOpenFile(f);
    RaiseOpenFailure(name, failure, path);
  }
  PrepareGuess(f);
  return f;
}

// Reads the string at POSITION and compares it with EXPECTED.
bool StringIs(OpenFile *f, int32_t position, const char *expected) {
  if (position <= 0) return false;
  if (f->map) {
    if (position > f->size - 2) return false;
    int16_t length;
    std::memcpy(&length, f->base + position, sizeof length);
    if (length <= 0 || length > f->size - position - 2) return false;
    const char *text = reinterpret_cast<const char *>(f->base + position + 2);
    const size_t n = std::strlen(expected);
    // Equal up to the first zero byte of the stored string, as read into a buffer.
    return n <= static_cast<size_t>(length) && std::memcmp(text, expected, n) == 0 &&
           (n == static_cast<size_t>(length) || text[n] == 0);
  }
  int16_t length = 0;
  if (znDufsBSeek(f->data, position, SEEK_SET) != 0 ||
      znDufsBRead(f->data, &length, 1, ZN_DUFSB_SHORT, 1) != 1 || length <= 0)
    return false;
  char text[32768];
  if (znDufsBRead(f->data, text, length, ZN_DUFSB_RAW, 0) != length) return false;
  text[length] = 0;
  return std::strcmp(text, expected) == 0;
}

// Below 0, 0 or above 0 as version A comes before, equals or follows version B.
int CompareVersions(const int32_t *a, const int *b) {
  for (int i = 0; i < 3; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

bool VersionFits(OpenFile *f, const char *identity, const char *versionName, const char *min,
                 const char *max) {
  if (identity && !StringIs(f, f->header[6], identity)) return false;
  if (versionName && !StringIs(f, f->header[7], versionName)) return false;
  if (!min && !max) return true;
  int lo[3], hi[3];
  znMsgParseVersion(min, &lo[0], &lo[1], &lo[2]);
  if (lo[0] < 0) lo[0] = f->header[1];
  for (int i = 1; i < 3; ++i)
    if (lo[i] < 0) lo[i] = 0;
  znMsgParseVersion(max, &hi[0], &hi[1], &hi[2]);
  for (int i = 0; i < 3; ++i)
    if (hi[i] < 0) hi[i] = f->header[1 + i];
  // In order, major first: a later part counts only when the earlier ones are equal, so
  // 3.4.5 satisfies a minimum of 3.3.9 and 5.1.0 one of 5.0.5.
  return CompareVersions(&f->header[1], lo) >= 0 && CompareVersions(&f->header[1], hi) <= 0;
}

void VersionCheck(znMsgFileT *h, const char *identity, const char *versionName, const char *min,
                  const char *max) {
  if (VersionFits(h->file, identity, versionName, min, max)) return;
  if (znGetenv("ZN_MSGNOVERSION")) {
    znErrReport(0, znErrCreate(znErrContext(h->file->path), ZN_MSG_LIBNAME, 0, ZN_SEV_WARNING,
                               "Message file failed versioning check."));
    return;
  }
  if (IsLibName(h->name)) {
    char text[160];
    std::snprintf(text, sizeof text, "Trying to use wrong version of message file %s.%s!\n",
                  ZN_MSG_LIBNAME, ZN_MSG_EXT);
    RaiseFixed(ZN_ERR_DATA, text);
  }
  znMsgFileT *lib = znMsgLibFile();
  znErrRaiseMsg(ZN_ERR_DATA, znErrRoutine("znMsgFileOpen"), lib, 1007, h->file->path);
}

void DropExpect(znMsgFileT *h) {
  if (h->expectOwned) {
    for (int32_t i = 0; i < h->expectCount; ++i) znStrFree(const_cast<char *>(h->expect[i].kinds));
    znMemFree(const_cast<znMsgArgsT *>(h->expect));
  }
  h->expect = nullptr;
  h->expectCount = 0;
  h->expectOwned = false;
}

// The kinds the caller passes with NUMBER, or null when that number is not checked.
const char *ExpectedKinds(const znMsgFileT *h, int32_t number) {
  int32_t lo = 0, hi = h->expectCount - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (h->expect[mid].number == number) return h->expect[mid].kinds;
    if (h->expect[mid].number < number)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return nullptr;
}

// The conversions of a text against the arguments given: every argument a conversion reads
// must be one the caller passes, of a kind that conversion reads safely.
struct FitScan {
  const char *kinds;
  int32_t given;
  int32_t next = 1;  // the next argument of a text without positions
  bool fits = true;
};

bool KindReads(char given, int32_t type) {
  switch (type) {
    case ZN_FMT_ARG_INT:
    case ZN_FMT_ARG_SHORT:
    case ZN_FMT_ARG_CHAR:
      return given == 'd';
    case ZN_FMT_ARG_LONG:
      return given == 'l';
    case ZN_FMT_ARG_INT64:
      return given == 'L';
    case ZN_FMT_ARG_DOUBLE:
      return given == 'g';
    case ZN_FMT_ARG_STRING:
      return given == 's';
    case ZN_FMT_ARG_POINTER:
      return given == 'p';
    default:
      return false;  // %n and anything unknown
  }
}

// Position AT (0: the next one in order) read as TYPE.
bool TakeArgument(FitScan &scan, int32_t at, int32_t type) {
  if (at <= 0) at = scan.next++;
  return at <= scan.given && KindReads(scan.kinds[at - 1], type);
}

int FitSegment(const znFmtSegT *seg, void *data) {
  auto &scan = *static_cast<FitScan *>(data);
  const int32_t kind = znFmtSegKind(seg);
  if (kind == ZN_FMT_LITERAL) return 1;
  if (kind != ZN_FMT_CONVERSION) {
    scan.fits = false;
    return 0;
  }
  const int32_t stars = znFmtSegArgType(seg) & (ZN_FMT_STAR_WIDTH | ZN_FMT_STAR_PRECISION);
  const int32_t type = znFmtSegArgType(seg) & ~stars;
  const int32_t position = znFmtSegPosition(seg) > 0 ? znFmtSegPosition(seg) : 0;
  // Without positions a star's argument comes before the value; with them, at its own.
  if ((stars & ZN_FMT_STAR_WIDTH) &&
      !TakeArgument(scan, position ? znFmtSegWidth(seg) : 0, ZN_FMT_ARG_INT))
    scan.fits = false;
  if (scan.fits && (stars & ZN_FMT_STAR_PRECISION) &&
      !TakeArgument(scan, position ? znFmtSegPrecision(seg) : 0, ZN_FMT_ARG_INT))
    scan.fits = false;
  if (scan.fits && !TakeArgument(scan, position, type)) scan.fits = false;
  return scan.fits ? 1 : 0;
}

void CloseHandle(znMsgFileT *h) {
  (h->prev ? h->prev->next : g_open) = h->next;
  if (h->next) h->next->prev = h->prev;
  CacheForget(h);
  if (h == g_lib) g_lib = nullptr;
  FreeOpenFile(h->file);
  znStrFree(h->name);
  znStrFree(h->identity);
  znStrFree(h->versionName);
  znStrFree(h->minVersion);
  znStrFree(h->maxVersion);
  DropExpect(h);
  znMemFree(h);
}

void CloseAll(void *) {
  while (g_open) {
    g_open->refs = 1;
    znMsgFileClose(g_open);
  }
}

void FreeMessageBuffer(void *) {
  znMemFree(g_msgBuf);
  g_msgBuf = nullptr;
  g_msgCap = 0;
}

int CopyText(void *data, const char *text) {
  *static_cast<char **>(data) = znStrDup(text);
  return 1;
}

// Copies the text into the message buffer, cut to its capacity; returns 1 when it was cut,
// with the length the text needs in *NEEDED.
int IntoMessageBuffer(void *needed, const char *text) {
  const size_t n = std::strlen(text);
  znStrCopyN(g_msgBuf, text, static_cast<DWORD>(g_msgCap));
  *static_cast<size_t *>(needed) = n + 1;
  return n >= static_cast<size_t>(g_msgCap) ? 1 : 0;
}

znRegexpT *g_versionRe = nullptr;
znRegexpT *g_defineRe = nullptr;

void FreeRegexp(void *holder) {
  auto **re = static_cast<znRegexpT **>(holder);
  znRegexpFree(*re);
  *re = nullptr;
}

znRegexpT *CompileOnce(znRegexpT *&re, const char *pattern) {
  if (!re) {
    re = znRegexpCompile(pattern);
    znExitRegister(FreeRegexp, &re);
  }
  return re;
}

}  // namespace

znMsgFileT *znMsgFileOpen(const char *name, const char *identity, const char *versionName,
                          const char *minVersion, const char *maxVersion) {
  g_debug = znGetenv("ZN_MSGFILEDBG") != nullptr;
  if (!g_closeAllRegistered) {
    g_closeAllRegistered = true;
    znExitRegister(CloseAll, nullptr);
    znOnExitSetOrder(CloseAll, kExitOrder);
  }
  if (!name) {
    znMsgFileT *lib = znMsgLibFile();
    znErrRaiseMsg(ZN_ERR_MISUSE, znErrRoutine("znMsgFileOpen"), lib, 1001, ZN_MSG_EXT);
  }
  for (znMsgFileT *h = g_open; h; h = h->next)
    if (std::strcmp(h->name, name) == 0) {
      VersionCheck(h, identity, versionName, minVersion, maxVersion);
      ++h->refs;
      return h;
    }
  OpenFile *f = Load(name);
  auto *h = static_cast<znMsgFileT *>(znMemCalloc(1, sizeof(znMsgFileT), kTypeName));
  h->file = f;
  h->name = znStrDup(name);
  h->identity = znStrDup(identity);
  h->versionName = znStrDup(versionName);
  h->minVersion = znStrDup(minVersion);
  h->maxVersion = znStrDup(maxVersion);
  h->refs = 1;
  if (IsLibName(name)) {
    h->expect = kLibArgs;
    h->expectCount = kLibArgsCount;
  }
  h->next = g_open;
  if (g_open) g_open->prev = h;
  g_open = h;
  ZN_TRY(guard, ZN_ERR_ANY) { VersionCheck(h, identity, versionName, minVersion, maxVersion); }
  ZN_CATCH(guard) {
    znMsgFileClose(h);
    znErrReraise();
  }
  return h;
}

void znMsgFileClose(znMsgFileT *file) {
  if (!IsOpen(file)) return;
  if (file->refs >= 2) {
    --file->refs;
    return;
  }
  CloseHandle(file);
}

znMsgFileT *znMsgLibFile(void) {
  if (!g_lib) {
    g_lib = znMsgFileOpen(ZN_MSG_LIBNAME, ZN_MSG_LIBNAME, "5.0", "5.0.0", nullptr);
    g_libLast = g_lib;
  }
  return g_lib;
}

int znMsgLibFilePath(char *path) {
  char fileName[ZN_PATH_BUF];
  if (znPathJoin(fileName, nullptr, nullptr, ZN_MSG_LIBNAME, ZN_MSG_EXT) != ZN_PATH_OK)
    return ZN_PATH_NOTFOUND;
  if (znAdirFindFile(fileName, path) == ZN_PATH_OK) return ZN_PATH_OK;
  std::string folders[4];
  const int count = LibraryDataFolders(folders, 4);
  return InLibraryDataFolders(fileName, folders, count, path) ? ZN_PATH_OK : ZN_PATH_NOTFOUND;
}

const char *znMsgGetFilename(znMsgFileT *file) {
  CheckOpen(file, "znMsgGetFilename");
  return file->name;
}

int32_t znMsgFileRefs(znMsgFileT *file) { return IsOpen(file) ? file->refs : 0; }

int znMsgCacheHolds(znMsgFileT *file, int32_t number) {
  return file && CacheFind(file, number) != nullptr;
}

namespace {

// A message that is not in the catalogue (or whose text does not fit what the caller
// passes): the debug text for a program's catalogue when the switch is set, else the error.
[[gnu::noinline, gnu::cold]] int MissingText(znMsgFileT *file, int32_t number, znMsgTextFnT fn,
                                             void *data) {
  if (!IsLibName(file->name) && g_debug) {
    // The text stands in for a message, which callers may use as a format: a "%" of the
    // path is written "%%" so that it comes out as itself.
    char path[2 * ZN_PATH_BUF], *to = path;
    for (const char *from = file->file->path; *from; ++from)
      if ((*to++ = *from) == '%') *to++ = '%';
    *to = 0;
    char text[sizeof path + 100];
    std::snprintf(text, sizeof text,
                  "ZNLIB Error %d: Can't find message #%d in message file %s%s%s!\n", 1021, number,
                  path, "", "");
    return fn(data, text);
  }
  RaiseLookupFailure(file, 1021, number);
}

// A text the cache does not hold: found in the index and given a cache entry.
[[gnu::noinline]] int TextFromFile(znMsgFileT *file, int32_t number, znMsgTextFnT fn, void *data) {
  CheckOpen(file, "znMsgText");
  CacheInit();
  OpenFile *f = file->file;
  const int32_t found = FindEntry(f, number);
  if (found < 0) return MissingText(file, number, fn, data);
  const int32_t position = Entry(f, found, 1), length = Entry(f, found, 2);
  // A position before the start of the file cannot be reached (as a seek there fails).
  if (length < 0 ||
      (f->map ? position < -ZN_DUFSB_PREFIX : znDufsBSeek(f->data, position, SEEK_SET) != 0))
    RaiseLookupFailure(file, 1022, number);
  // A damaged entry may claim more text than the file holds: that is a short text, found
  // before a buffer of the claimed length is made.
  if (position < 0 || length > f->size - position) RaiseLookupFailure(file, 1023, number);
  // A mapped text that ends in its zero is used where it lies; any other is copied and
  // terminated.
  const bool inPlace = f->map && length > 0 && f->base[position + length - 1] == 0;
  CacheEntry *e = inPlace
                      ? CacheTake(file, number, reinterpret_cast<const char *>(f->base + position))
                      : CacheTakeBuffer(file, number, length);
  if (!inPlace) {
    if (f->map) {
      std::memcpy(e->buffer, f->base + position, static_cast<size_t>(length));
    } else if (znDufsBRead(f->data, e->buffer, length, ZN_DUFSB_RAW, 0) != length) {
      CacheRelease(e);
      RaiseLookupFailure(file, 1023, number);
    }
    e->buffer[length] = 0;
  }
  if (file->expectCount) {
    const char *kinds = ExpectedKinds(file, number);
    if (kinds && !znMsgTextFits(e->text, kinds)) {
      // A text that would read arguments the caller does not pass is as good as absent.
      CacheRelease(e);
      return MissingText(file, number, fn, data);
    }
  }
  return fn(data, e->text);
}

// A text the cache does not hold.  The usual miss (the catalogue in use, mapped, the text
// where it lies, no expectations to check) is taken here; anything else, and any failure,
// takes the whole way, which does the same from the start.  (Apart from the hit, so that a
// hit saves no registers.)
[[gnu::noinline]] int TextMissed(znMsgFileT *file, int32_t number, znMsgTextFnT fn, void *data) {
  if (file == g_open && g_cache && !file->expectCount && file->file->entries) {
    const OpenFile *f = file->file;
    const int32_t found = FindEntry(f, number);
    if (found >= 0) {
      const unsigned char *at = f->entries + 12 * static_cast<size_t>(found);
      const int32_t position = Load32(at + 4), length = Load32(at + 8);
      if (position >= 0 && length > 0 && length <= f->size - position &&
          f->base[position + length - 1] == 0) {
        const char *text = reinterpret_cast<const char *>(f->base + position);
        CacheTake(file, number, text);
        return fn(data, text);
      }
    }
  }
  return TextFromFile(file, number, fn, data);
}

}  // namespace

int znMsgText(znMsgFileT *file, int32_t number, znMsgTextFnT fn, void *data) {
  // Entries belong to open catalogues only (closing forgets them), so a hit needs no check
  // of the handle.
  if (CacheEntry *e = CacheFind(file, number)) {
    CacheTouch(e);
    return fn(data, e->text);
  }
  return TextMissed(file, number, fn, data);
}

void znMsgFileExpect(znMsgFileT *file, const znMsgArgsT *table, int32_t count) {
  CheckOpen(file, "znMsgFileExpect");
  DropExpect(file);
  CacheForget(file);  // texts read before were not checked against the new table
  if (!table || count <= 0) return;
  auto *copy = static_cast<znMsgArgsT *>(
      znMemAlloc(static_cast<DWORD>(count) * sizeof(znMsgArgsT), kTypeName));
  for (int32_t i = 0; i < count; ++i) {
    copy[i].number = table[i].number;
    copy[i].kinds = znStrDup(table[i].kinds ? table[i].kinds : "");
  }
  std::sort(copy, copy + count,
            [](const znMsgArgsT &a, const znMsgArgsT &b) { return a.number < b.number; });
  file->expect = copy;
  file->expectCount = count;
  file->expectOwned = true;
}

int znMsgTextFits(const char *text, const char *kinds) {
  if (!text || !kinds) return 0;
  FitScan scan;
  scan.kinds = kinds;
  scan.given = static_cast<int32_t>(std::strlen(kinds));
  // A text without conversions needs no parse (and an empty one yields no segment).
  if (!std::strchr(text, '%')) return 1;
  return znFmtParse(text, FitSegment, &scan) != 0 && scan.fits ? 1 : 0;
}

const znMsgArgsT *znMsgLibArgs(int32_t *count) {
  if (count) *count = kLibArgsCount;
  return kLibArgs;
}

int znMsgGenerateVa(znMsgFileT *file, int32_t number, znMsgTextFnT fn, void *data, va_list args) {
  CheckOpen(file, "znMsgGenerateVa");
  char *copy = nullptr;
  znMsgText(file, number, CopyText, &copy);
  const char *text = nullptr;
  ZN_TRY(guard, ZN_ERR_ANY) {
    va_list ap;
    va_copy(ap, args);
    text = znStaticVsprintf(copy, ap);
    va_end(ap);
  }
  ZN_CATCH(guard) {
    znStrFree(copy);
    znErrReraise();
  }
  const int result = fn(data, text);
  znStrFree(copy);
  return result;
}

int znMsgGenerate(znMsgFileT *file, int32_t number, znMsgTextFnT fn, void *data, ...) {
  va_list args;
  va_start(args, data);
  const int result = znMsgGenerateVa(file, number, fn, data, args);
  va_end(args);
  return result;
}

const char *znMsgFormatVa(znMsgFileT *file, int32_t number, va_list args) {
  if (!g_msgBuf) {
    g_msgCap = 256;
    g_msgBuf = static_cast<char *>(znMemAlloc(static_cast<DWORD>(g_msgCap), "znStaticBuffer"));
    g_msgBuf[0] = 0;
    znExitRegister(FreeMessageBuffer, nullptr);
  }
  for (;;) {
    va_list ap;
    va_copy(ap, args);
    size_t needed = 0;
    const int cut = znMsgGenerateVa(file, number, IntoMessageBuffer, &needed, ap);
    va_end(ap);
    if (cut != 1) break;
    // Straight to the size the text needs, in whole steps of 256 bytes: the size that
    // growing step by step would reach, with one more generation instead of one per step.
    if (needed > static_cast<size_t>(INT32_MAX) - 256)
      for (int attempt = 0;; ++attempt) znMemOutOfMemory(attempt);
    g_msgCap = static_cast<int32_t>((needed + 255) / 256 * 256);
    g_msgBuf =
        static_cast<char *>(znMemRealloc(g_msgBuf, static_cast<DWORD>(g_msgCap), "znStaticBuffer"));
  }
  return g_msgBuf;
}

const char *znMsgFormat(znMsgFileT *file, int32_t number, ...) {
  va_list args;
  va_start(args, number);
  const char *text = znMsgFormatVa(file, number, args);
  va_end(args);
  return text;
}

void znMsgParseVersion(const char *text, int *major, int *minor, int *patch) {
  int parts[3] = {-1, -1, -1};
  if (text) {
    const char *s = znMsgDefineText(text);
    const size_t n = std::strlen(s);
    char *buf = znStrAlloc(static_cast<DWORD>(n + 2));
    znStrUnquote(s, buf, static_cast<int>(n + 2), 0, 0);
    const char *match[ZN_REGEXP_NPOS];
    if (znRegexpExec(CompileOnce(g_versionRe, "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$"), match, buf)) {
      for (int g = 1; g <= 3; ++g) {
        char digits[6];
        if (znRegexpGroupCopy(match, g, digits, sizeof digits) != 0)
          parts[g - 1] = static_cast<int>(std::strtol(digits, nullptr, 10));
      }
    }
    znStrFree(buf);
  }
  if (major) *major = parts[0];
  if (minor) *minor = parts[1];
  if (patch) *patch = parts[2];
}

const char *znMsgDefineText(const char *line) {
  if (!line) return line;
  const char *match[ZN_REGEXP_NPOS];
  znRegexpT *re = CompileOnce(g_defineRe,
                              "^#[ \t]*define[ \t]+[_a-zA-Z][_a-zA-Z0-9]*[ \t]+(-([12])|([0-9]+))"
                              "[ \t]+/\\*[ \t]*\"");
  if (znRegexpExec(re, match, line) && match[ZN_REGEXP_NSUB]) return match[ZN_REGEXP_NSUB] - 1;
  return line;
}

const char *znStrUnquote(const char *src, char *dst, int cap, int endch, int endch2) {
  if (!src || !dst || cap < 1) return nullptr;
  const char *s = src;
  int close = 0;
  if (endch) {
    const char *at = std::strchr(s, endch);
    s = at ? at + 1 : s + std::strlen(s);
    close = endch;
  } else if (endch2) {
    close = endch2;
  } else if (*s == '"' || *s == '\'') {
    close = *s++;
  }
  int n = 0;
  while (n < cap - 1) {
    const char c = *s;
    if (!c) {
      dst[n] = 0;
      return close ? nullptr : s;
    }
    if (close && c == close) {
      dst[n] = 0;
      return s + 1;
    }
    ++s;
    if (c != '\\') {
      dst[n++] = c;
      continue;
    }
    const char e = *s;
    if (!e) continue;  // a backslash at the very end is dropped
    ++s;
    if (e == '\n') continue;
    if (e >= '0' && e <= '7') {
      int value = e - '0';
      for (int digits = 1; digits < 3 && *s >= '0' && *s <= '7'; ++digits) {
        const int next = value * 8 + (*s - '0');
        if (next >= 256) break;
        value = next;
        ++s;
      }
      dst[n++] = static_cast<char>(value);
      continue;
    }
    switch (e) {
      case 'b':
        dst[n++] = '\b';
        break;
      case 'f':
        dst[n++] = '\f';
        break;
      case 'n':
        dst[n++] = '\n';
        break;
      case 'r':
        dst[n++] = '\r';
        break;
      case 't':
        dst[n++] = '\t';
        break;
      case 'v':
        dst[n++] = '\v';
        break;
      default:
        dst[n++] = e;
    }
  }
  dst[n] = 0;
  return s;
}
