// znSprintf: the library's printf engine.
//
// The engine takes the same walk over the format as znFmtParse (znFmtWalk.h: the split by
// the grammar, the positional rules, the refusals) and prints each piece straight from the
// format as the walk meets it.  Sequential formats are printed in one pass.  A positional
// format takes two: the first learns the type of every position and reads the arguments in
// position order into tables, the second prints from the tables.  Integers, characters,
// strings and floating-point values are written here by the C library's rules for flags,
// widths and precisions (the digits of a double from std::to_chars, which gives the C
// library's digits); only precisions beyond the usual ones and %#g are rendered by the
// run-time's snprintf from a rebuilt specification, straight into the caller's buffer.
// Nothing past the buffer is ever written, the length of a cut text is still known, and
// padding is written only as far as the buffer reaches.
#include "znlib/znSprintf.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "znlib/znErr.h"
#include "znlib/znExit.h"
#include "znlib/znFmt.h"
#include "znlib/znMem.h"
#include "znlib/znMemFl.h"
#include "znlib/znMsg.h"
#include "znFmtWalk.h"

namespace {

constexpr int kPositions = 100;  // positions 1 to 99
constexpr int32_t kFormatRefused = 1600;

// A 64-bit argument of a positional format, kept until the call ends.
struct Int64Record {
  uint32_t low;
  uint32_t high;
};

// The flags of one conversion, each once whatever the order or repetition in the format.
enum : unsigned { kLeft = 1, kPlus = 2, kSpace = 4, kAlt = 8, kZero = 16 };

unsigned FlagBits(const znfmt::Span &flags) {
  unsigned bits = 0;
  for (const char *f = flags.from; f < flags.to; f++) {
    switch (*f) {
      case '-':
        bits |= kLeft;
        break;
      case '+':
        bits |= kPlus;
        break;
      case ' ':
        bits |= kSpace;
        break;
      case '#':
        bits |= kAlt;
        break;
      default:
        bits |= kZero;
        break;
    }
  }
  return bits;
}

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

  // The sink of the format walk (znFmtWalk.h).
  void Piece(const char *from, size_t n) {
    if (!positional_) Append(from, n);
  }
  int Literal() { return 1; }
  int Convert(const znfmt::Conversion &c);
  [[noreturn]] int Error(const char *) { Refuse(); }

 private:
  void Record(int32_t position, int32_t type);
  void Fetch(int position);
  void Print(const znfmt::Conversion &c);
  bool Real(double v, char letter, unsigned flags, int width, int precision);
  void Integer(uint64_t magnitude, bool negative, char letter, unsigned flags, int width,
               int precision);
  int RenderReal(char *at, size_t room, int width) const;
  template <class Render>
  void Padded(int width, bool left, Render print);
  void Place(int64_t n, size_t room);
  static size_t Digits(char *out, uint64_t v);

  int64_t Room() const;
  void Append(const char *text, size_t len);
  void Fill(char c, size_t n);
  void Cut(const char *text, char c, size_t len);
  int StarWidth(int32_t position);
  int StarPrecision(int32_t position);
  [[noreturn]] void Refuse() const {
    znErrRaiseMsg(ZN_ERR_DATA, znErrRoutine("znSprintf"), znMsgLibFile(), kFormatRefused, format_);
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

  // The floating-point conversion being rendered by the run-time: the specification around
  // its width, and its value.
  char head_[8];
  char tail_[24];
  double real_ = 0;
};

// Widths up to this are handed to the run-time as they are; a wider field is padded here,
// so that only what fits in the buffer is ever written and the rest is only counted.
constexpr int kRuntimeWidth = 256;

// The room left before the limit, or -1 once the text has been cut.
inline int64_t Engine::Room() const { return overflow_ ? -1 : limit_ - count_; }

inline void Engine::Append(const char *text, size_t len) {
  if (static_cast<int64_t>(len) <= Room()) {
    char *out = buf_ + count_;
    if (len <= 2) {  // separators and characters: not worth a call
      if (len > 0) out[0] = text[0];
      if (len > 1) out[1] = text[1];
    } else {
      std::memcpy(out, text, len);
    }
    count_ += static_cast<int64_t>(len);
  } else {
    Cut(text, '\0', len);
  }
}

// A run of padding.  A run longer than the buffer costs no more than the buffer.
inline void Engine::Fill(char c, size_t n) {
  if (n == 0) return;
  if (static_cast<int64_t>(n) <= Room()) {
    std::memset(buf_ + count_, c, n);
    count_ += static_cast<int64_t>(n);
  } else {
    Cut(nullptr, c, n);
  }
}

// Appends what fits of a text (or, without one, of a run of c) of len characters and
// counts it all.  A cut fills the buffer to its last byte, like any other text, so a cut
// result is the same prefix the C library leaves.
void Engine::Cut(const char *text, char c, size_t len) {
  int64_t room = Room();
  if (room >= 0) {
    size_t n = len;
    if (static_cast<int64_t>(len) > room) {
      n = static_cast<size_t>(room);
      overflow_ = true;
    }
    if (text != nullptr)
      std::memcpy(buf_ + count_, text, n);
    else
      std::memset(buf_ + count_, c, n);
    if (overflow_) buf_[limit_] = '\0';
  }
  count_ += static_cast<int64_t>(len);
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

// A negative '*' width is no width (the field is not turned left-justified); a negative
// '*' precision is no precision, so that "%.*s" with -1 prints the whole text, as in C.
int Engine::StarWidth(int32_t position) {
  int64_t v = secondPass_ ? ints_[position] : va_arg(args_, int);
  return v < 0 ? 0 : static_cast<int>(v);
}

int Engine::StarPrecision(int32_t position) {
  int64_t v = secondPass_ ? ints_[position] : va_arg(args_, int);
  return v < 0 ? -1 : static_cast<int>(v);
}

int Engine::Convert(const znfmt::Conversion &c) {
  if (c.position != -1 && !secondPass_) {
    Record(c.position, znfmt::TypeCode(c.Modifier(), c.Letter()));
    if (c.kind & ZN_FMT_STAR_WIDTH) Record(c.width, ZN_FMT_ARG_INT);
    if (c.kind & ZN_FMT_STAR_PRECISION) Record(c.precision, ZN_FMT_ARG_INT);
    positional_ = true;
    while (fetched_ < highest_ && types_[fetched_ + 1] != 0) Fetch(++fetched_);
    return 1;
  }
  Print(c);
  return 1;
}

void Engine::Print(const znfmt::Conversion &c) {
  const int32_t position = c.position;
  const bool stored = position != -1;  // the second pass of a positional format
  const char mod = c.Modifier();
  const char letter = c.Letter();
  const unsigned flags = FlagBits(c.flags);
  int width = (c.kind & ZN_FMT_STAR_WIDTH) ? StarWidth(c.width) : c.width;
  int precision = (c.kind & ZN_FMT_STAR_PRECISION) ? StarPrecision(c.precision) : c.precision;

  switch (letter) {
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X': {
      // The argument as its own type, then as the type the conversion prints it as.
      int64_t v;
      if (mod == 'L') {
        if (stored) {
          const Int64Record *rec = records_[position];
          v = rec != nullptr ? static_cast<int64_t>((uint64_t{rec->high} << 32) | rec->low) : 0;
        } else {
          v = va_arg(args_, long long);
        }
      } else if (mod == 'l') {
        v = stored ? ints_[position] : va_arg(args_, long);
      } else {
        v = stored ? static_cast<int>(ints_[position]) : va_arg(args_, int);
        if (mod == 'h') v = static_cast<int16_t>(v);
      }
      bool isSigned = letter == 'd' || letter == 'i';
      uint64_t u;
      if (isSigned)
        u = v < 0 ? ~static_cast<uint64_t>(v) + 1 : static_cast<uint64_t>(v);
      else if (mod == 'h')
        u = static_cast<uint16_t>(v);
      else if (mod == '\0')
        u = static_cast<uint32_t>(v);
      else
        u = static_cast<uint64_t>(v);
      Integer(u, isSigned && v < 0, letter, isSigned ? flags : flags & ~(kPlus | kSpace), width,
              precision);
      return;
    }
    case 'p': {
      // Pointers print as prefixed hexadecimal.
      void *p = stored ? pointers_[position] : va_arg(args_, void *);
      Integer(reinterpret_cast<uintptr_t>(p), false, 'x', (flags | kAlt) & ~(kPlus | kSpace), width,
              precision);
      return;
    }
    case 'n': {
      // The count of characters produced so far, as the C library's %n gives it.
      void *target = stored ? pointers_[position] : va_arg(args_, void *);
      if (target == nullptr) return;
      if (mod == 'h')
        *static_cast<short *>(target) = static_cast<short>(count_);
      else
        *static_cast<long *>(target) = static_cast<long>(count_);
      return;
    }
    case 'c':
    case 's': {
      char ch = 0;
      const char *text;
      size_t len;
      if (letter == 'c') {
        ch = static_cast<char>(stored ? ints_[position] : va_arg(args_, int));
        text = &ch;
        len = ch != 0 ? 1 : 0;
      } else {
        text =
            static_cast<const char *>(stored ? pointers_[position] : va_arg(args_, const char *));
        if (text == nullptr) text = "";
        len = precision >= 0 ? strnlen(text, static_cast<size_t>(precision)) : std::strlen(text);
      }
      if (precision >= 0 && static_cast<size_t>(precision) < len)
        len = static_cast<size_t>(precision);
      size_t pad =
          width > 0 && static_cast<size_t>(width) > len ? static_cast<size_t>(width) - len : 0;
      if (!(flags & kLeft)) Fill(' ', pad);
      Append(text, len);
      if (flags & kLeft) Fill(' ', pad);
      return;
    }
    default:
      break;
  }

  // Floating point.  Usual precisions are written here; a larger one is rendered by the
  // run-time from a rebuilt specification, each flag once, the numbers as resolved (the
  // width goes between head and tail when the text is printed).
  real_ = stored ? doubles_[position] : va_arg(args_, double);
  if (Real(real_, letter, flags, width, precision)) return;
  size_t k = 0;
  head_[k++] = '%';
  if (flags & kLeft) head_[k++] = '-';
  if (flags & kPlus) head_[k++] = '+';
  if (flags & kSpace) head_[k++] = ' ';
  if (flags & kAlt) head_[k++] = '#';
  if (flags & kZero) head_[k++] = '0';
  head_[k] = '\0';
  k = 0;
  if (precision >= 0) {
    tail_[k++] = '.';
    if (precision > 0) k += Digits(tail_ + k, static_cast<uint64_t>(precision));
  }
  tail_[k++] = letter;  // a length modifier changes nothing for a double
  tail_[k] = '\0';
  Padded(width, (flags & kLeft) != 0,
         [this](char *at, size_t room, int w) { return RenderReal(at, room, w); });
}

// The precisions Real writes itself; its text then always fits its buffer (the fixed form
// of the largest double has 309 digits before the point).
constexpr int kRealPrecision = 120;

// f, e, E, g and G by the C library's rules, the digits from std::to_chars, which gives
// exactly the correctly rounded digits the C library prints.  False (nothing written) for a
// precision above kRealPrecision and for %#g.
bool Engine::Real(double v, char letter, unsigned flags, int width, int precision) {
  // %#g is left to the run-time too: where rounding carries into a new digit (999999.5)
  // the C library prints fewer zeros than the rule gives, and its text is the one kept.
  if (precision > kRealPrecision || ((letter == 'g' || letter == 'G') && (flags & kAlt)))
    return false;
  if (precision < 0) precision = 6;
  const bool upper = letter == 'E' || letter == 'G';
  const bool negative = std::signbit(v);
  char text[kRealPrecision + 340];
  char *const begin = text + 1;  // room for the sign
  char *end = begin;
  char *const limit = text + sizeof text;
  bool finite = std::isfinite(v);
  if (!finite) {
    const char *word = std::isnan(v) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
    std::memcpy(begin, word, 3);
    end = begin + 3;
  } else {
    const double magnitude = std::fabs(v);
    char kind = letter == 'f' ? 'f' : (letter == 'e' || letter == 'E') ? 'e' : 'g';
    int digits = precision;  // after the point
    bool strip = false;      // %g drops trailing zeros
    if (kind == 'g') {
      // The exponent X that the e style would show: fixed with P - 1 - X digits when
      // P > X >= -4, else e with P - 1.
      const int p = precision == 0 ? 1 : precision;
      end = std::to_chars(begin, limit, magnitude, std::chars_format::scientific, p - 1).ptr;
      const char *e = end;
      while (*--e != 'e') {
      }
      int x = 0;
      for (const char *d = e + 2; d < end; d++) x = x * 10 + (*d - '0');
      if (e[1] == '-') x = -x;
      if (p > x && x >= -4) {
        kind = 'f';
        digits = p - 1 - x;
      } else {
        kind = 'e';
        digits = p - 1;
      }
      strip = true;
    }
    end = std::to_chars(begin, limit, magnitude,
                        kind == 'f' ? std::chars_format::fixed : std::chars_format::scientific,
                        digits)
              .ptr;
    // The exponent part of the e style, kept aside while the digits are trimmed.
    char exponent[8];
    size_t nexp = 0;
    if (kind == 'e') {
      char *e = end;
      while (*--e != 'e') {
      }
      nexp = static_cast<size_t>(end - e);
      std::memcpy(exponent, e, nexp);
      if (upper) exponent[0] = 'E';
      end = e;
    }
    if (strip && digits > 0) {
      while (end[-1] == '0') end--;
      if (end[-1] == '.') end--;
    } else if (digits == 0 && (flags & kAlt)) {
      *end++ = '.';  // '#': always a decimal point
    }
    std::memcpy(end, exponent, nexp);
    end += nexp;
  }

  char *start = begin;
  if (negative)
    *--start = '-';
  else if (flags & kPlus)
    *--start = '+';
  else if (flags & kSpace)
    *--start = ' ';
  const auto len = static_cast<size_t>(end - start);
  size_t pad = width > 0 && static_cast<size_t>(width) > len ? static_cast<size_t>(width) - len : 0;
  if (flags & kLeft) {
    Append(start, len);
    Fill(' ', pad);
  } else if ((flags & kZero) && finite) {
    // The zeros go between the sign and the digits.
    size_t nsign = start < begin ? 1 : 0;
    Append(start, nsign);
    Fill('0', pad);
    Append(begin, len - nsign);
  } else {
    Fill(' ', pad);
    Append(start, len);
  }
  return true;
}

// An integer conversion by the C library's rules: a precision is a minimum number of
// digits (0 prints no digits for the value 0) and turns the zero flag off; '#' makes an
// octal number start with 0 and puts 0x or 0X before a hexadecimal one that is not 0; the
// sign goes before the prefix, the zeros of the zero flag after it.  magnitude is the
// value's absolute value; the caller has dropped '+' and ' ' for unsigned conversions.
void Engine::Integer(uint64_t magnitude, bool negative, char letter, unsigned flags, int width,
                     int precision) {
  const unsigned base = letter == 'o' ? 8 : (letter == 'x' || letter == 'X') ? 16 : 10;
  const char *set = letter == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  char digits[24];
  char *end = digits + sizeof digits;
  char *d = end;
  if (base == 10) {
    while (magnitude >= 10) {
      *--d = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    }
    if (magnitude != 0 || precision != 0) *--d = static_cast<char>('0' + magnitude);
  } else {
    const unsigned shift = base == 8 ? 3 : 4;
    const bool zero = magnitude == 0;
    for (; magnitude != 0; magnitude >>= shift) *--d = set[magnitude & (base - 1)];
    if (zero && precision != 0) *--d = '0';
    if (zero) flags &= ~(base == 16 ? kAlt : 0u);
  }
  const size_t ndig = static_cast<size_t>(end - d);

  size_t zeros = precision > 0 && static_cast<size_t>(precision) > ndig
                     ? static_cast<size_t>(precision) - ndig
                     : 0;
  char head[4];
  size_t nhead = 0;
  if (negative)
    head[nhead++] = '-';
  else if (flags & kPlus)
    head[nhead++] = '+';
  else if (flags & kSpace)
    head[nhead++] = ' ';
  if (flags & kAlt) {
    if (base == 16) {
      head[nhead++] = '0';
      head[nhead++] = letter;
    } else if (base == 8 && zeros == 0 && (ndig == 0 || *d != '0')) {
      zeros = 1;
    }
  }
  size_t body = nhead + zeros + ndig;
  size_t pad =
      width > 0 && static_cast<size_t>(width) > body ? static_cast<size_t>(width) - body : 0;
  if ((flags & (kZero | kLeft)) == kZero && precision < 0) {
    zeros += pad;
    pad = 0;
  }
  const size_t total = pad + nhead + zeros + ndig;
  if (static_cast<int64_t>(total) <= Room()) {
    char *out = buf_ + count_;
    if (!(flags & kLeft))
      for (size_t i = 0; i < pad; i++) *out++ = ' ';
    for (size_t i = 0; i < nhead; i++) *out++ = head[i];
    for (size_t i = 0; i < zeros; i++) *out++ = '0';
    for (size_t i = 0; i < ndig; i++) *out++ = d[i];
    if (flags & kLeft)
      for (size_t i = 0; i < pad; i++) *out++ = ' ';
    count_ += static_cast<int64_t>(total);
    return;
  }
  if (!(flags & kLeft)) Fill(' ', pad);
  Append(head, nhead);
  Fill('0', zeros);
  Append(d, ndig);
  if (flags & kLeft) Fill(' ', pad);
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

// The current floating-point conversion as the run-time prints it in the given width (0
// for none), with snprintf's contract: at most room - 1 characters and a terminator at at;
// the full length is returned.
int Engine::RenderReal(char *at, size_t room, int width) const {
  char spec[64];
  size_t k = std::strlen(head_);
  std::memcpy(spec, head_, k);
  if (width > 0) k += Digits(spec + k, static_cast<uint64_t>(width));
  std::strcpy(spec + k, tail_);
  return std::snprintf(at, room, spec, real_);
}

// Accounts for n characters that RenderReal has just put at the output position.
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
    Fill(' ', pad);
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
  znfmt::Walk<znfmt::MatchByScan>(format_, *this);
  if (positional_) {
    count_ = 0;
    overflow_ = false;
    positional_ = false;
    secondPass_ = true;
    znfmt::Walk<znfmt::MatchByScan>(format_, *this);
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
