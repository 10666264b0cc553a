// Binary data files.  The two-byte prefix tells how the writer stored each kind of value
// (byte order, integer widths); reads convert every value to this platform's widths and
// little-endian order and refuse values that would not fit.
#include "znlib/znDufsB.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "win32/crt.h"
#include "znlib/znAdir.h"
#include "znlib/znErr.h"
#include "znlib/znMem.h"
#include "znlib/znMsg.h"
#include "znlib/znPath.h"
#include "znlib/znStr.h"

namespace {

// Marks a live handle: Setup writes it, znDufsBIDIsValid compares it and znDufsBClose clears it.
constexpr uint32_t kIdent = 0x01234567;
constexpr const char *kTypeName = "znlib/znDufsB.cpp";

// Widths of kinds 1 to 6 on this platform.
constexpr int kHere[7] = {1, 2, 4, 4, 4, 4, 8};

enum Mode { kRead = 1, kWrite = 2, kUpdate = 3 };

}  // namespace

// The handle owns its stream and its copy of the path until znDufsBClose gives up both.
struct znDufsB {
  FILE *stream;
  char *path;
  uint32_t ident;
  int convert;
  int swap;
  int stored[7];  // stored width of each kind 1 to 6
  // Nonzero where the stored width is not the one in kHere; znDufsBRead then converts value by
  // value instead of reading in bulk.
  int differs[7];
  int highBit;
  int mode;
};

namespace {

void Reverse(unsigned char *v, int w) {
  for (int i = 0; i < w - 1 - i; ++i) {
    const unsigned char t = v[i];
    v[i] = v[w - 1 - i];
    v[w - 1 - i] = t;
  }
}

bool ValidMode(const char *mode) {
  return !std::strcmp(mode, "r") || !std::strcmp(mode, "w") || !std::strcmp(mode, "w+");
}

// Decodes the flag byte into a width for each kind. With flags 0x84 nothing is swapped, kind 1 is
// 2 bytes, kinds 2 to 5 are 4 and kind 6 is 8, so no width differs from kHere.
znDufsBT *Setup(int version, int flags, FILE *stream, const char *mode, const char *path) {
  const int lib = znDufsBIsLibFile(path);
  if (version != ZN_DUFSB_VERSION)
    znDufsBError(ZN_ERR_DATA, "znDufsBSetup", 1300, lib, version, path);
  if (!(flags & 0x80)) znDufsBError(ZN_ERR_DATA, "znDufsBSetup", 1301, lib, flags, path);
  // Refusing these two bits holds kinds 5 and 6 at 4 and 8 bytes, so they never reach the
  // sign-extending ConvertValue.
  if (flags & 0x60) znDufsBError(ZN_ERR_DATA, "znDufsBSetup", 1302, lib, path);
  if (!ValidMode(mode)) znDufsBError(ZN_ERR_MISUSE, "znDufsBSetup", 1306, lib, path, mode);

  auto *f = static_cast<znDufsBT *>(znMemCalloc(1, sizeof(znDufsBT), kTypeName));
  f->stream = stream;
  f->path = znStrDup(path);
  f->ident = kIdent;
  f->swap = flags & 1;
  f->stored[1] = (flags & 0x10) ? 4 : 2;
  // The two-bit field gives 2, 4, 8 or 16 bytes; 16 is the largest value the buffer in znDufsBRead
  // can hold.
  f->stored[2] = f->stored[3] = 2 << ((flags >> 2) & 3);
  f->stored[4] = (flags & 0x02) ? 8 : 4;
  f->stored[5] = (flags & 0x20) ? 8 : 4;
  f->stored[6] = (flags & 0x40) ? 16 : 8;
  for (int k = 1; k <= 6; ++k) f->differs[k] = f->stored[k] != kHere[k];
  f->convert = (flags & 0x7f) != 0x04;
  f->highBit = (flags >> 7) & 1;
  f->mode = !std::strcmp(mode, "r") ? kRead : !std::strcmp(mode, "w") ? kWrite : kUpdate;
  return f;
}

// Converts one stored value of width W into HERE bytes at DEST; false when it does not fit.
bool ConvertValue(unsigned char *v, int w, unsigned char *dest, int here, int isSigned) {
  // V must already be little-endian, so its last byte carries the sign. Narrowing eight bytes to
  // four, signed 0x0000000080000000 is refused, because the kept top bit would turn it negative;
  // unsigned, it fits.
  const unsigned char fill = (isSigned && (v[w - 1] & 0x80)) ? 0xFF : 0x00;
  if (w <= here) {
    std::memset(dest, fill, here);
    std::memcpy(dest, v, w);
    return true;
  }
  std::memcpy(dest, v, here);
  for (int i = here; i < w; ++i)
    if (v[i] != fill) return false;
  // A signed value also keeps its sign: the top bit of what is kept must agree with it.
  return !isSigned || ((dest[here - 1] & 0x80) != 0) == (fill == 0xFF);
}

}  // namespace

int znDufsBIsLibFile(const char *path) {
  if (!path) return 0;
  char name[ZN_PATH_BUF], ext[ZN_PATH_BUF];
  if (znPathSplit(path, nullptr, nullptr, name, ext) != ZN_PATH_OK) return 0;
  return znStrCaseCmp(name, ZN_MSG_LIBNAME) == 0 && znStrCaseCmp(ext, ZN_MSG_EXT) == 0;
}

// The variable arguments must suit the numbered message. Callers have no path for a return, so
// they count on the raise not coming back.
void znDufsBError(int cls, const char *routine, int number, int libFile, ...) {
  // An error about the message file itself cannot take its wording from that file, so the text is
  // built in here.
  if (libFile) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "ZNLIB Error %d: Error %d occured while trying to open or read the binary "
                  "message file %s.%s!\n",
                  1008, number, ZN_MSG_LIBNAME, ZN_MSG_EXT);
    znErrRaiseText(cls, ZN_MSG_LIBNAME, ZN_SEV_FATAL, text);
  }
  znMsgFileT *lib = znMsgLibFile();
  va_list args;
  va_start(args, libFile);
  znErrRaiseMsgVa(cls, znErrRoutine(routine), lib, number, args);
}

void znDufsBIDIsValid(znDufsBT *file) {
  if (!file || file->ident != kIdent) znDufsBError(ZN_ERR_MISUSE, "znDufsBIDIsValid", 1310, 0);
}

// Returns null with errno set for a failed open or prefix transfer, but raises for bad arguments
// or a prefix that Setup refuses.
znDufsBT *znDufsBFopen(const char *path, const char *mode) {
  if (!path || !mode) znDufsBError(ZN_ERR_MISUSE, "znDufsBFopen", 1311, znDufsBIsLibFile(path));
  // Every mode but the three defined ones is refused before the file is touched: a mode
  // such as "rw" or "wr" would otherwise truncate or remove an existing file and then fail.
  if (!ValidMode(mode))
    znDufsBError(ZN_ERR_MISUSE, "znDufsBSetup", 1306, znDufsBIsLibFile(path), path, mode);
  const bool reading = mode[0] == 'r';
  char binMode[8];
  std::snprintf(binMode, sizeof binMode, "%.5sb", mode);
  FILE *stream = tolven_fopen(path, binMode);
  if (!stream) return nullptr;
  // A writer stores these two bytes; a reader overwrites them with the file's own, and Setup
  // checks either pair.
  unsigned char prefix[2] = {ZN_DUFSB_VERSION, ZN_DUFSB_FLAGS};
  if (reading) {
    if (std::fseek(stream, 0, SEEK_SET) != 0 || std::fread(prefix, 1, 2, stream) != 2) {
      // Closing the stream may change errno, so the cause of the failure is kept across it.
      const int e = errno;
      std::fclose(stream);
      errno = e;
      return nullptr;
    }
  } else if (std::fwrite(prefix, 1, 2, stream) != 2 || std::fflush(stream) != 0) {
    const int e = errno;
    std::fclose(stream);
    znFileDelete(path, ZN_KIND_FILE);
    errno = e;
    return nullptr;
  }
  znDufsBT *f = nullptr;
  ZN_TRY(guard, ZN_ERR_ANY) { f = Setup(prefix[0], prefix[1], stream, mode, path); }
  // No handle owns the stream yet, so it is closed here before the error is passed on.
  ZN_CATCH(guard) {
    std::fclose(stream);
    if (std::strchr(mode, 'w')) znFileDelete(path, ZN_KIND_FILE);
    znErrReraise();
  }
  return f;
}

// Returns how many values were read, fewer than COUNT at the end of the file; a text counts as 1,
// or 0 if cut short.
int znDufsBRead(znDufsBT *file, void *dest, int count, int kind, int isSigned) {
  znDufsBIDIsValid(file);
  auto *out = static_cast<unsigned char *>(dest);
  if (kind == ZN_DUFSB_RAW)
    return count > 0 ? static_cast<int>(std::fread(out, 1, count, file->stream)) : 0;
  if (kind == ZN_DUFSB_TEXT) {
    // The length byte allows 255 characters, so DEST needs up to 256 bytes with the terminator;
    // COUNT is not consulted.
    unsigned char n = 0;
    if (std::fread(&n, 1, 1, file->stream) != 1) return 0;
    if (n && std::fread(out, 1, n, file->stream) != n) return 0;
    out[n] = 0;
    return 1;
  }
  if (kind < 1 || kind > 7 || count <= 0) return 0;
  const int here = kHere[kind], w = file->stored[kind];
  if (!file->differs[kind]) {
    const int got = static_cast<int>(std::fread(out, here, count, file->stream));
    if (file->swap)
      for (int i = 0; i < got; ++i) Reverse(out + i * here, here);
    return got;
  }
  int got = 0;
  for (int i = 0; i < count; ++i, out += here) {
    unsigned char v[16];
    if (std::fread(v, w, 1, file->stream) != 1) break;
    ++got;
    // Swapping comes first because ConvertValue looks for the sign in the last byte.
    if (file->swap) Reverse(v, w);
    if (!ConvertValue(v, w, out, here, isSigned))
      znDufsBError(ZN_ERR_DATA, "znDufsBRead", 1320, znDufsBIsLibFile(file->path), file->path, w,
                   here);
  }
  return got;
}

int znDufsBSeek(znDufsBT *file, long offset, int origin) {
  znDufsBIDIsValid(file);
  // Only absolute offsets skip the prefix, making offset 0 the first data byte; relative ones go
  // through unchanged.
  return std::fseek(file->stream, origin == SEEK_SET ? offset + ZN_DUFSB_PREFIX : offset, origin);
}

void znDufsBClose(znDufsBT *file) {
  znDufsBIDIsValid(file);
  std::fclose(file->stream);
  file->ident = 0;
  znStrFree(file->path);
  znMemFree(file);
}
