// znSprintf: the printf engine over znFmtParse.
//
// Sequential formats are printed in one pass.  A positional format takes two: the first
// learns the type of every position and reads the arguments in position order into tables,
// the second prints from the tables.  Numbers other than the 64-bit ones are rendered by the
// run-time's snprintf from a rebuilt specification, straight into the caller's buffer, so
// nothing past the buffer is ever written and the length of a cut text is still known.  A
// wide field is padded by the engine itself, only as far as the buffer reaches.
#include "znlib/znSprintf.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "znlib/znErr.h"
#include "znlib/znExit.h"
#include "znlib/znFmt.h"
#include "znlib/znMem.h"
#include "znlib/znMemFl.h"
#include "znlib/znMsg.h"

namespace {

constexpr int kPositions = 100;  // positions 1 to 99
constexpr int32_t kFormatRefused = 1600;

// A 64-bit argument of a positional format, kept until the call ends.
struct Int64Record {
  uint32_t low;
  uint32_t high;
};

class Engine {
 public:
  Engine(char *buf, int size, const char *format, va_list args)
      : buf_(buf), limit_(size - 1), format_(format) {
    va_copy(args_, args);
  }
  ~Engine() {
    va_end(args_);
    for (int n = 1; n <= highest_; n++)
      if (records_[n] != nullptr) znMemFlFree(records_[n], sizeof(Int64Record));
  }
  Engine(const Engine &) = delete;
  Engine &operator=(const Engine &) = delete;

  int Run(int *needed);

 private:
  static int Segment(const znFmtSegT *seg, void *data) {
    return static_cast<Engine *>(data)->Take(seg);
  }
  int Take(const znFmtSegT *seg);
  void Record(int32_t position, int32_t type);
  void Fetch(int position);
  void Convert(const znFmtSegT *seg);
  int Print(char *at, size_t room, int width) const;
  template <class Render>
  void Padded(int width, bool left, Render print);
  void Place(int64_t n, size_t room);
  void PlainInteger(int64_t v, bool isLong, char letter);
  static size_t Digits(char *out, uint64_t v);

  void Append(const char *text, size_t len);
  void Pad(size_t n);
  int StarValue(int32_t position);
  [[noreturn]] void Refuse() const {
    znErrRaiseMsg(ZN_ERR_DATA, znErrRoutine("znSprintf"), znMsgLibFile(), kFormatRefused,
                  format_);
  }

  char *buf_;
  int64_t limit_;
  int64_t count_ = 0;
  bool overflow_ = false;
  const char *format_;
  va_list args_;

  bool positional_ = false;
  bool secondPass_ = false;
  int fetched_ = 0;
  int highest_ = 0;
  int32_t types_[kPositions];
  int64_t ints_[kPositions];
  double doubles_[kPositions];
  void *pointers_[kPositions];
  Int64Record *records_[kPositions];

  // The conversion being rendered by the run-time: the specification around its width,
  // and its value.
  char head_[8];
  char tail_[24];
  int type_ = 0;
  long long integer_ = 0;
  double real_ = 0;
};

// Widths up to this are handed to the run-time as they are; a wider field is padded here,
// so that only what fits in the buffer is ever written and the rest is only counted.
constexpr int kRuntimeWidth = 256;

void Engine::Append(const char *text, size_t len) {
  if (!overflow_) {
    int64_t room = limit_ - count_;
    size_t n = len;
    if (static_cast<int64_t>(len) > room) {
      n = static_cast<size_t>(room);
      overflow_ = true;
    }
    std::memcpy(buf_ + count_, text, n);
    if (overflow_) buf_[limit_] = '\0';
  }
  count_ += static_cast<int64_t>(len);
}

// Blanks of a c or s field.  A cut inside them fills the buffer to its last byte, like any
// other text, so a cut result is the same prefix the C library leaves.
void Engine::Pad(size_t n) {
  if (!overflow_) {
    int64_t room = limit_ - count_;
    size_t k = n;
    if (static_cast<int64_t>(n) > room) {
      k = static_cast<size_t>(room);
      overflow_ = true;
    }
    std::memset(buf_ + count_, ' ', k);
    if (overflow_) buf_[limit_] = '\0';
  }
  count_ += static_cast<int64_t>(n);
}

void Engine::Record(int32_t position, int32_t type) {
  if (position < 1 || position >= kPositions) Refuse();
  if (!positional_ && highest_ == 0) std::memset(types_, 0, sizeof types_);
  if (position > highest_) {
    for (int n = highest_ + 1; n <= position; n++) records_[n] = nullptr;
    highest_ = position;
  }
  types_[position] = type;
}

// Reads argument n by its recorded type, leaving the other tables empty for n so that a
// position printed with a different conversion reads zero or null, never garbage.
void Engine::Fetch(int n) {
  ints_[n] = 0;
  doubles_[n] = 0;
  pointers_[n] = nullptr;
  switch (types_[n]) {
    case ZN_FMT_ARG_INT:
    case ZN_FMT_ARG_CHAR:
      ints_[n] = va_arg(args_, int);
      break;
    case ZN_FMT_ARG_SHORT:
      ints_[n] = static_cast<int16_t>(va_arg(args_, int));
      break;
    case ZN_FMT_ARG_LONG:
      ints_[n] = va_arg(args_, long);
      break;
    case ZN_FMT_ARG_DOUBLE:
      doubles_[n] = va_arg(args_, double);
      break;
    case ZN_FMT_ARG_INT64: {
      auto value = static_cast<uint64_t>(va_arg(args_, long long));
      auto *rec = static_cast<Int64Record *>(znMemFlAlloc(sizeof(Int64Record), "znprint-64t"));
      rec->low = static_cast<uint32_t>(value);
      rec->high = static_cast<uint32_t>(value >> 32);
      if (records_[n] != nullptr) znMemFlFree(records_[n], sizeof(Int64Record));
      records_[n] = rec;
      break;
    }
    default:  // strings, pointers, count pointers
      pointers_[n] = va_arg(args_, void *);
      break;
  }
}

int Engine::StarValue(int32_t position) {
  int64_t v = secondPass_ ? ints_[position] : va_arg(args_, int);
  return v < 0 ? 0 : static_cast<int>(v);
}

int Engine::Take(const znFmtSegT *seg) {
  switch (znFmtSegKind(seg)) {
    case ZN_FMT_ERROR:
      Refuse();
    case ZN_FMT_LITERAL:
      if (!positional_) {
        const char *text = znFmtSegText(seg);
        Append(text, std::strlen(text));
      }
      return 1;
    default:
      break;
  }

  int32_t position = znFmtSegPosition(seg);
  if (position != -1 && !secondPass_) {
    int32_t type = znFmtSegArgType(seg);
    Record(position, type & 0xff);
    if (type & ZN_FMT_STAR_WIDTH) Record(znFmtSegWidth(seg), ZN_FMT_ARG_INT);
    if (type & ZN_FMT_STAR_PRECISION) Record(znFmtSegPrecision(seg), ZN_FMT_ARG_INT);
    positional_ = true;
    while (fetched_ < highest_ && types_[fetched_ + 1] != 0) Fetch(++fetched_);
    return 1;
  }
  Convert(seg);
  return 1;
}

void Engine::Convert(const znFmtSegT *seg) {
  int32_t type = znFmtSegArgType(seg);
  int32_t position = znFmtSegPosition(seg);
  const char *flags = znFmtSegFlags(seg);
  const char *conversion = znFmtSegConversion(seg);
  int width = (type & ZN_FMT_STAR_WIDTH) ? StarValue(znFmtSegWidth(seg)) : znFmtSegWidth(seg);
  int precision = (type & ZN_FMT_STAR_PRECISION) ? StarValue(znFmtSegPrecision(seg))
                                                 : znFmtSegPrecision(seg);
  type &= 0xff;
  auto has = [flags](char c) { return flags != nullptr && std::strchr(flags, c) != nullptr; };

  switch (type) {
    case ZN_FMT_ARG_SHORTPTR:
    case ZN_FMT_ARG_LONGPTR: {
      // The count of characters produced so far, as the C library's %n gives it.
      void *target = position != -1 ? pointers_[position] : va_arg(args_, void *);
      if (target == nullptr) return;
      if (type == ZN_FMT_ARG_SHORTPTR)
        *static_cast<short *>(target) = static_cast<short>(count_);
      else
        *static_cast<long *>(target) = static_cast<long>(count_);
      return;
    }
    case ZN_FMT_ARG_CHAR:
    case ZN_FMT_ARG_STRING: {
      char ch = 0;
      const char *text;
      size_t len;
      if (type == ZN_FMT_ARG_CHAR) {
        ch = static_cast<char>(position != -1 ? ints_[position] : va_arg(args_, int));
        text = &ch;
        len = ch != 0 ? 1 : 0;
      } else {
        text = static_cast<const char *>(position != -1 ? pointers_[position]
                                                        : va_arg(args_, const char *));
        if (text == nullptr) text = "";
        len = precision >= 0 ? strnlen(text, static_cast<size_t>(precision)) : std::strlen(text);
      }
      if (precision >= 0 && static_cast<size_t>(precision) < len) len = static_cast<size_t>(precision);
      size_t pad = width > 0 && static_cast<size_t>(width) > len ? static_cast<size_t>(width) - len : 0;
      if (!has('-')) Pad(pad);
      Append(text, len);
      if (has('-')) Pad(pad);
      return;
    }
    case ZN_FMT_ARG_INT64: {
      uint64_t value;
      if (position != -1) {
        const Int64Record *rec = records_[position];
        value = rec != nullptr ? (uint64_t{rec->high} << 32) | rec->low : 0;
      } else {
        value = static_cast<uint64_t>(va_arg(args_, long long));
      }
      int base = 10, bits = 0;
      switch (conversion[1]) {
        case 'u': bits = ZN_INT64_UNSIGNED; break;
        case 'o': base = 8; bits = ZN_INT64_UNSIGNED; break;
        case 'x': base = 16; bits = ZN_INT64_UNSIGNED; break;
        case 'X': base = 16; bits = ZN_INT64_UNSIGNED | ZN_INT64_UPPER; break;
        default: break;
      }
      if (has('-'))
        bits |= ZN_INT64_LEFT;
      else if (has('0'))
        bits |= ZN_INT64_ZERO;
      if (has('+'))
        bits |= ZN_INT64_PLUS;
      else if (has(' '))
        bits |= ZN_INT64_SPACE;
      if (has('#')) bits |= ZN_INT64_ALT;
      int digits = precision < 0 ? 1 : precision;
      Padded(width, (bits & ZN_INT64_LEFT) != 0, [&](char *at, size_t room, int w) {
        const char *text = znInt64Format(static_cast<int64_t>(value), base, w, digits, bits);
        size_t n = std::strlen(text);
        if (room > 0) {
          size_t k = n < room ? n : room - 1;
          std::memcpy(at, text, k);
          at[k] = '\0';
        }
        return static_cast<int64_t>(n);
      });
      return;
    }
    default:
      break;
  }

  // A bare integer conversion needs nothing of the run-time: its digits are written here.
  if (flags == nullptr && width <= 0 && precision < 0 && conversion[0] != 'h' &&
      (type == ZN_FMT_ARG_INT || type == ZN_FMT_ARG_LONG)) {
    int64_t v;
    if (position != -1)
      v = ints_[position];
    else
      v = type == ZN_FMT_ARG_LONG ? va_arg(args_, long) : va_arg(args_, int);
    PlainInteger(v, type == ZN_FMT_ARG_LONG, conversion[std::strlen(conversion) - 1]);
    return;
  }

  // Rebuild the specification for the run-time: each flag once, the numbers as resolved;
  // the width goes between head and tail when the text is printed.
  size_t k = 0;
  head_[k++] = '%';
  for (const char *f = "-+ #0"; *f != '\0'; f++)
    if (has(*f) || (*f == '#' && type == ZN_FMT_ARG_POINTER)) head_[k++] = *f;
  head_[k] = '\0';
  k = 0;
  if (precision >= 0) {
    tail_[k++] = '.';
    if (precision > 0) k += Digits(tail_ + k, static_cast<uint64_t>(precision));
  }
  const char *conv = type == ZN_FMT_ARG_POINTER ? "lx" : conversion;
  while (*conv != '\0') tail_[k++] = *conv++;
  tail_[k] = '\0';

  type_ = type;
  bool second = position != -1;
  switch (type) {
    case ZN_FMT_ARG_DOUBLE:
      real_ = second ? doubles_[position] : va_arg(args_, double);
      break;
    case ZN_FMT_ARG_LONG:
      integer_ = second ? static_cast<long>(ints_[position]) : va_arg(args_, long);
      break;
    case ZN_FMT_ARG_POINTER: {
      void *p = second ? pointers_[position] : va_arg(args_, void *);
      integer_ = static_cast<long long>(reinterpret_cast<uintptr_t>(p));
      break;
    }
    default: {
      int v = second ? static_cast<int>(ints_[position]) : va_arg(args_, int);
      if (conversion[0] == 'h') v = static_cast<int16_t>(v);
      integer_ = v;
      break;
    }
  }
  Padded(width, has('-'),
         [this](char *at, size_t room, int w) { return Print(at, room, w); });
}

// Writes v in base 10 at out; returns the number of digits.
size_t Engine::Digits(char *out, uint64_t v) {
  char rev[24];
  size_t n = 0;
  do {
    rev[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (size_t i = 0; i < n; i++) out[i] = rev[n - 1 - i];
  return n;
}

// d i u o x X without flags, width or precision, exactly as the run-time writes them.
void Engine::PlainInteger(int64_t v, bool isLong, char letter) {
  char text[32];
  char *end = text + sizeof text;
  char *p = end;
  uint64_t u;
  bool negative = false;
  if (letter == 'd' || letter == 'i') {
    negative = v < 0;
    u = negative ? ~static_cast<uint64_t>(v) + 1 : static_cast<uint64_t>(v);
  } else {
    u = isLong ? static_cast<uint64_t>(v) : static_cast<uint32_t>(v);
  }
  unsigned base = letter == 'o' ? 8 : (letter == 'x' || letter == 'X') ? 16 : 10;
  const char *digits = letter == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  do {
    *--p = digits[u % base];
    u /= base;
  } while (u != 0);
  if (negative) *--p = '-';
  Append(p, static_cast<size_t>(end - p));
}

// The current conversion as the run-time prints it in the given width (0 for none), with
// snprintf's contract: at most room - 1 characters and a terminator at at; the full length
// is returned.
int Engine::Print(char *at, size_t room, int width) const {
  char spec[64];
  size_t k = std::strlen(head_);
  std::memcpy(spec, head_, k);
  if (width > 0) k += Digits(spec + k, static_cast<uint64_t>(width));
  std::strcpy(spec + k, tail_);
  switch (type_) {
    case ZN_FMT_ARG_DOUBLE:
      return std::snprintf(at, room, spec, real_);
    case ZN_FMT_ARG_LONG:
      return std::snprintf(at, room, spec, static_cast<long>(integer_));
    case ZN_FMT_ARG_POINTER:
      return std::snprintf(at, room, spec, static_cast<unsigned long>(integer_));
    default:
      return std::snprintf(at, room, spec, static_cast<int>(integer_));
  }
}

// Accounts for n characters that Print has just put at the output position.
void Engine::Place(int64_t n, size_t room) {
  if (n < 0) Refuse();  // a width or precision beyond what the run-time can print
  if (!overflow_ && static_cast<size_t>(n) >= room) {
    overflow_ = true;
    buf_[limit_] = '\0';
  }
  count_ += n;
}

// Appends a value padded to a width, in time independent of the width.  print(at, room, w)
// renders the value in width w (0 for none) with snprintf's contract.  The padding of a
// right-justified value is one run of a single character inserted at one place (blanks in
// front, or zeros after a sign or radix prefix); rendering the value in one more than its
// own length shows that character and place, so the field is built from the bare value and
// the run is filled only as far as the buffer reaches.
template <class Render>
void Engine::Padded(int width, bool left, Render print) {
  size_t room = overflow_ ? 0 : static_cast<size_t>(limit_ - count_) + 1;
  char *at = overflow_ ? nullptr : buf_ + count_;
  if (width <= kRuntimeWidth) {
    Place(print(at, room, width < 0 ? 0 : width), room);
    return;
  }
  int64_t len = print(nullptr, 0, 0);
  if (len < 0) Refuse();
  if (width <= len) {
    Place(print(at, room, 0), room);
    return;
  }
  auto pad = static_cast<size_t>(width - len);
  if (left || overflow_) {
    if (overflow_)
      count_ += len;
    else
      Place(print(at, room, 0), room);
    Pad(pad);
    return;
  }
  constexpr size_t kProbe = 64;
  char bare[kProbe], wider[kProbe];
  print(bare, kProbe, 0);
  print(wider, kProbe, static_cast<int>(len) + 1);
  size_t i = 0;
  while (i < kProbe - 1 && bare[i] == wider[i]) i++;
  if (i == kProbe - 1) {  // no telling where the run goes: let the run-time pad it
    Place(print(at, room, width), room);
    return;
  }
  char fill = wider[i];
  auto total = static_cast<size_t>(len) + pad;
  size_t shown = room - 1;  // characters that fit
  print(at, room, 0);
  if (shown > i + pad) {
    size_t tail = (total < shown ? total : shown) - i - pad;
    std::memmove(at + i + pad, at + i, tail);
  }
  if (shown > i) std::memset(at + i, fill, (i + pad < shown ? i + pad : shown) - i);
  if (total > shown) {
    overflow_ = true;
    buf_[limit_] = '\0';
  } else {
    at[total] = '\0';
  }
  count_ += static_cast<int64_t>(total);
}

int Engine::Run(int *needed) {
  znFmtParse(format_, Segment, this);
  if (positional_) {
    count_ = 0;
    overflow_ = false;
    positional_ = false;
    secondPass_ = true;
    znFmtParse(format_, Segment, this);
  }
  if (!overflow_) buf_[count_] = '\0';
  if (needed != nullptr) *needed = count_ + 1 > INT_MAX ? INT_MAX : static_cast<int>(count_ + 1);
  return overflow_ ? -1 : 0;
}

// The growing buffers of znStaticVsprintf; they never shrink.
struct StaticBuffer {
  char *data = nullptr;
  size_t size = 0;
};
StaticBuffer g_work;
StaticBuffer g_result;

void FreeStatic(void *arg) {
  auto *b = static_cast<StaticBuffer *>(arg);
  znMemFree(b->data);
  b->data = nullptr;
  b->size = 0;
}

// A buffer larger than the engine can address (its size is an int) is a request no heap
// can satisfy, and takes the out-of-memory road like an exhausted heap.
void Grow(StaticBuffer &b, size_t size) {
  if (size <= b.size) return;
  if (size > INT_MAX)
    for (int attempt = 0;; ++attempt) znMemOutOfMemory(attempt);
  if (b.data != nullptr) znExitUnregister(FreeStatic, &b);
  b.data = static_cast<char *>(znMemRealloc(b.data, static_cast<DWORD>(size), "znStaticBuffer"));
  b.size = size;
  znExitRegister(FreeStatic, &b);
}

}  // namespace

extern "C" {

int znSprintf(char *buf, int size, int *needed, const char *format, va_list args) {
  if (buf == nullptr || size < 1 || format == nullptr) return -1;
  Engine engine(buf, size, format, args);
  return engine.Run(needed);
}

int znVsnprintf(char *buf, int size, const char *format, va_list args) {
  return znSprintf(buf, size, nullptr, format, args);
}

int znSnprintf(char *buf, int size, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int r = znSprintf(buf, size, nullptr, format, args);
  va_end(args);
  return r;
}

const char *znStaticVsprintf(const char *format, va_list args) {
  if (format == nullptr) return nullptr;
  Grow(g_work, 512);
  int needed = 0;
  va_list copy;
  va_copy(copy, args);
  int r = znSprintf(g_work.data, static_cast<int>(g_work.size), &needed, format, copy);
  va_end(copy);
  for (int64_t k = 1; r == -1;) {
    if (static_cast<int64_t>(needed) * k > static_cast<int64_t>(g_work.size)) {
      Grow(g_work, static_cast<size_t>(needed) * static_cast<size_t>(k + 1));
      k += 2;
    } else {
      k += 1;
    }
    va_copy(copy, args);
    r = znSprintf(g_work.data, static_cast<int>(g_work.size), &needed, format, copy);
    va_end(copy);
  }
  Grow(g_result, g_work.size);
  std::memcpy(g_result.data, g_work.data, static_cast<size_t>(needed));
  return g_result.data;
}

const char *znStaticSprintf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  const char *text = znStaticVsprintf(format, args);
  va_end(args);
  return text;
}

}  // extern "C"
