// znFmt: splitting printf-style formats into segments, and 64-bit integer text.
//
// The grammar of a conversion is one regular expression.  Formats are split by a direct
// reading of that grammar, part by part, which costs a few steps a character and so needs
// no cache of parsed formats; the expression itself, compiled once with znRegexp, stays as
// the reference that reading is checked against.  The positional rules (all or nothing, no
// position left unused) are checked while walking.
#include "znlib/znFmt.h"

#include <climits>
#include <cstring>

#include "znlib/znExit.h"
#include "znlib/znMem.h"
#include "znlib/znRegexp.h"

namespace {

constexpr const char *kGrammar =
    "^%(([1-9][0-9]?)\\$)?([-+ #0]*)?([0-9]*|\\*|\\*[1-9][0-9]?\\$)?"
    "(\\.([0-9]*|\\*|\\*[1-9][0-9]?\\$))?([hlL]?[diouxX]|[hl]n|l?[eEfgG]|[csp])";

znRegexpT *g_grammar = nullptr;
char *g_number = nullptr;  // znInt64Format's text
size_t g_numberSize = 0;

void FreeGrammar(void *re) {
  znRegexpFree(static_cast<znRegexpT *>(re));
  g_grammar = nullptr;
}

void FreeNumber(void *buf) {
  znMemFree(buf);
  g_number = nullptr;
  g_numberSize = 0;
}

const znRegexpT *Grammar() {
  if (g_grammar == nullptr) {
    g_grammar = znRegexpCompile(kGrammar);
    znExitRegister(FreeGrammar, g_grammar);
  }
  return g_grammar;
}

// Digits of a width or precision; saturates rather than wrapping.
int32_t Number(const char *from, const char *to) {
  int64_t n = 0;
  for (; from < to; from++) {
    n = n * 10 + (*from - '0');
    if (n > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(n);
}

int32_t TypeCode(const char *conv) {
  char last = conv[std::strlen(conv) - 1];
  char mod = conv[1] != '\0' ? conv[0] : '\0';
  switch (last) {
    case 'n': return mod == 'h' ? ZN_FMT_ARG_SHORTPTR : ZN_FMT_ARG_LONGPTR;
    case 'e': case 'E': case 'f': case 'g': case 'G': return ZN_FMT_ARG_DOUBLE;
    case 'c': return ZN_FMT_ARG_CHAR;
    case 's': return ZN_FMT_ARG_STRING;
    case 'p': return ZN_FMT_ARG_POINTER;
    default: break;
  }
  switch (mod) {
    case 'h': return ZN_FMT_ARG_SHORT;
    case 'l': return ZN_FMT_ARG_LONG;
    case 'L': return ZN_FMT_ARG_INT64;
    default: return ZN_FMT_ARG_INT;
  }
}

// One specification as the grammar splits it: each part from its first character to one
// past its last, empty (from == to) when absent.  The precision part includes its '.'.
struct Span {
  const char *from = nullptr, *to = nullptr;
  bool Present() const { return to > from; }
  size_t Length() const { return static_cast<size_t>(to - from); }
};

struct Spec {
  const char *end;  // one past the specification
  Span position;    // the digits before '$'
  Span flags, width, precision, conversion;
};

// The grammar expression, matched at the '%'.
bool MatchByGrammar(const char *p, Spec &spec) {
  const char *m[ZN_REGEXP_NPOS];
  if (!znRegexpExec(Grammar(), m, p)) return false;
  auto group = [&m](int g) {
    Span s;
    if (m[g] != nullptr && m[ZN_REGEXP_NSUB + g] != nullptr) {
      s.from = m[g];
      s.to = m[ZN_REGEXP_NSUB + g];
    }
    return s;
  };
  spec.end = m[ZN_REGEXP_NSUB];
  spec.position = group(2);
  spec.flags = group(3);
  spec.width = group(4);
  spec.precision = group(5);
  spec.conversion = group(7);
  return true;
}

// What each character can be in a specification.
enum : uint8_t {
  kDigit = 1,     // 0 to 9
  kFlag = 2,      // - + blank # 0
  kModifier = 4,  // h l L
  kInteger = 8,   // d i o u x X
  kReal = 16,     // e E f g G
  kOther = 32,    // c s p
  kAltOk = 64,    // letters that take '#': o x X e E f g G
};

constexpr struct CharClasses {
  uint8_t of[256] = {};
  constexpr void Mark(const char *set, uint8_t bit) {
    for (; *set != '\0'; set++) of[static_cast<uint8_t>(*set)] |= bit;
  }
  constexpr CharClasses() {
    Mark("0123456789", kDigit);
    Mark("-+ #0", kFlag);
    Mark("hlL", kModifier);
    Mark("diouxX", kInteger);
    Mark("eEfgG", kReal);
    Mark("csp", kOther);
    Mark("oxXeEfgG", kAltOk);
  }
} kClasses;

constexpr bool Is(char c, uint8_t classes) {
  return (kClasses.of[static_cast<uint8_t>(c)] & classes) != 0;
}
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of "n$" (n 1 to 99) at q, else 0.
size_t PositionAt(const char *q) {
  if (q[0] < '1' || q[0] > '9') return 0;
  if (q[1] == '$') return 2;
  if (IsDigit(q[1]) && q[2] == '$') return 3;
  return 0;
}

// A width or precision count at q: digits, "*" or "*n$"; returns one past it.  Every
// choice the expression could backtrack to leaves a digit or a '$' where a '.' or a
// conversion letter must follow, so the first choice that reads on is the only match.
const char *CountAt(const char *q) {
  if (*q == '*') return q + 1 + PositionAt(q + 1);
  while (IsDigit(*q)) q++;
  return q;
}

// The same split, read directly: the parts in order, each the longest text it can take.
bool MatchByScan(const char *p, Spec &spec) {
  const char *q = p + 1;
  size_t n = PositionAt(q);
  spec.position = n != 0 ? Span{q, q + n - 1} : Span{};
  q += n;
  spec.flags.from = q;
  while (Is(*q, kFlag)) q++;
  spec.flags.to = q;
  spec.width = {q, CountAt(q)};
  q = spec.width.to;
  if (*q == '.') {
    spec.precision = {q, CountAt(q + 1)};
    q = spec.precision.to;
  } else {
    spec.precision = {};
  }
  const char *c = q;
  if (Is(*c, kModifier) && Is(c[1], kInteger))
    q += 2;
  else if (Is(*c, kInteger | kReal | kOther))
    q += 1;
  else if ((*c == 'h' || *c == 'l') && c[1] == 'n')
    q += 2;
  else if (*c == 'l' && Is(c[1], kReal))
    q += 2;
  else
    return false;
  spec.conversion = {c, q};
  spec.end = q;
  return true;
}

// The segment text lives in a work buffer that holds the longest segment; the stack serves
// nearly every format.  The destructor also runs when a callback raises.
class WorkBuffer {
 public:
  WorkBuffer() = default;
  ~WorkBuffer() {
    if (heap_ != nullptr) znMemFree(heap_);
  }
  WorkBuffer(const WorkBuffer &) = delete;
  WorkBuffer &operator=(const WorkBuffer &) = delete;
  // Room for at least size bytes, the first keep of them as they were.
  char *Reserve(size_t size, size_t keep = 0) {
    if (size > capacity_) {
      size_t grown = size > 2 * capacity_ ? size : 2 * capacity_;
      auto *heap = static_cast<char *>(znMemAlloc(static_cast<DWORD>(grown), "znFmtSegT"));
      std::memcpy(heap, data_, keep);
      if (heap_ != nullptr) znMemFree(heap_);
      heap_ = data_ = heap;
      capacity_ = grown;
    }
    return data_;
  }

 private:
  char local_[512];
  char *heap_ = nullptr;
  char *data_ = local_;
  size_t capacity_ = sizeof local_;
};

template <bool (*Match)(const char *, Spec &)>
class Parser {
 public:
  Parser(const char *format, znFmtSegFnT callback, void *data)
      : format_(format), callback_(callback), data_(data) {}

  int Run();

 private:
  int Deliver(znFmtSegT &seg) { return last_ = callback_(&seg, data_); }
  int Error(const char *where);
  int Literal(const char *text);
  int Conversion(const char *p, const Spec &spec);
  // Step of the positional rules for position n; false when the rules are broken.
  bool UsePosition(int32_t n);
  bool Sequential();

  const char *format_;
  znFmtSegFnT callback_;
  void *data_;
  WorkBuffer work_;
  int last_ = 0;
  uint64_t used_[2] = {0, 0};  // positions 1 to 128
  int32_t highest_ = 0;
  bool positional_ = false;
  int32_t sequential_ = 0;
};

template <bool (*Match)(const char *, Spec &)>
int Parser<Match>::Error(const char *where) {
  znFmtSegT seg{};
  seg.format = format_;
  seg.where = where;
  seg.kind = ZN_FMT_ERROR;
  seg.position = seg.width = seg.precision = -1;
  return Deliver(seg);
}

template <bool (*Match)(const char *, Spec &)>
int Parser<Match>::Literal(const char *text) {
  znFmtSegT seg{};
  seg.format = format_;
  seg.text = text;
  seg.kind = ZN_FMT_LITERAL;
  seg.position = seg.width = seg.precision = -1;
  return Deliver(seg);
}

template <bool (*Match)(const char *, Spec &)>
bool Parser<Match>::UsePosition(int32_t n) {
  if (sequential_ > 0) return false;
  positional_ = true;
  used_[(n - 1) / 64] |= uint64_t{1} << ((n - 1) % 64);
  if (n > highest_) highest_ = n;
  return true;
}

template <bool (*Match)(const char *, Spec &)>
bool Parser<Match>::Sequential() {
  if (positional_) return false;
  sequential_++;
  return true;
}

// Checks the specification at p against the positional and combination rules and delivers
// it: the callback's result, or that of the error segment.
template <bool (*Match)(const char *, Spec &)>
int Parser<Match>::Conversion(const char *p, const Spec &spec) {
  znFmtSegT seg;
  seg.format = format_;
  seg.where = nullptr;
  seg.flags = nullptr;
  seg.kind = ZN_FMT_CONVERSION;
  seg.position = seg.width = seg.precision = -1;

  if (spec.position.Present()) {
    seg.position = Number(spec.position.from, spec.position.to);
    if (!UsePosition(seg.position)) return Error(p);
  } else if (!Sequential()) {
    return Error(p);
  }

  const Span &w = spec.width;
  if (w.Present()) {
    if (*w.from == '*') {
      seg.kind |= ZN_FMT_STAR_WIDTH;
      if (w.Length() == 1) {
        if (positional_) return Error(p);
      } else {
        seg.width = Number(w.from + 1, w.to - 1);
        if (!UsePosition(seg.width)) return Error(p);
      }
    } else {
      seg.width = Number(w.from, w.to);
    }
  }

  const Span &pr = spec.precision;
  if (pr.Present()) {
    seg.precision = 0;
    if (pr.Length() > 1 && pr.from[1] == '*') {
      seg.kind |= ZN_FMT_STAR_PRECISION;
      seg.precision = -1;
      if (pr.Length() == 2) {
        if (positional_) return Error(p);
      } else {
        seg.precision = Number(pr.from + 2, pr.to - 1);
        if (!UsePosition(seg.precision)) return Error(p);
      }
    } else {
      seg.precision = Number(pr.from + 1, pr.to);
    }
  }

  // '#' only where it means something, a precision only where it is a count; the letter
  // is the conversion's last character (h, l and L are neither).
  const char letter = spec.conversion.to[-1];
  if (!Is(letter, kAltOk))
    for (const char *f = spec.flags.from; f < spec.flags.to; f++)
      if (*f == '#') return Error(p);
  if (seg.precision != -1 && !(Is(letter, kInteger | kReal) || letter == 's')) return Error(p);

  // The whole specification, then the flags and the conversion as strings of their own.
  size_t wholeLen = static_cast<size_t>(spec.end - p);
  char *out = work_.Reserve(2 * wholeLen + 3);
  std::memcpy(out, p, wholeLen);
  out[wholeLen] = '\0';
  seg.text = out;
  out += wholeLen + 1;
  if (spec.flags.Present()) {
    size_t n = spec.flags.Length();
    std::memcpy(out, spec.flags.from, n);
    out[n] = '\0';
    seg.flags = out;
    out += n + 1;
  }
  size_t convLen = spec.conversion.Length();
  std::memcpy(out, spec.conversion.from, convLen);
  out[convLen] = '\0';
  seg.conversion = out;
  return Deliver(seg);
}

template <bool (*Match)(const char *, Spec &)>
int Parser<Match>::Run() {
  const char *p = format_;
  size_t lit = 0;  // characters of literal text pending in the work buffer
  char *buf = work_.Reserve(1);
  if (*p == '\0') {
    buf[0] = '\0';
    return Literal(buf);
  }
  while (*p != '\0') {
    const char *q = p;
    while (*q != '%' && *q != '\0') q++;  // literal runs are short: no library call
    if (q > p) {
      auto run = static_cast<size_t>(q - p);
      buf = work_.Reserve(lit + run + 2, lit);
      std::memcpy(buf + lit, p, run);
      lit += run;
      p = q;
      if (*p == '\0') break;
    }
    if (p[1] == '%') {
      buf = work_.Reserve(lit + 2, lit);
      buf[lit++] = '%';
      p += 2;
      continue;
    }
    if (lit > 0) {
      buf[lit] = '\0';
      if (Literal(buf) == 0) return 0;
      lit = 0;
    }
    Spec spec;
    if (!Match(p, spec)) return Error(p);
    if (Conversion(p, spec) == 0) return 0;
    p = spec.end;
  }

  if (positional_) {
    for (int32_t n = 1; n <= highest_; n++) {
      if (!(used_[(n - 1) / 64] & (uint64_t{1} << ((n - 1) % 64)))) return Error(p);
    }
  }
  if (lit > 0) {
    buf[lit] = '\0';
    return Literal(buf);
  }
  return last_;
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

}  // namespace

extern "C" {

int znFmtParse(const char *format, znFmtSegFnT callback, void *data) {
  if (format == nullptr || callback == nullptr) return 0;
  return Parser<MatchByScan>(format, callback, data).Run();
}

int znFmtParseByGrammar(const char *format, znFmtSegFnT callback, void *data) {
  if (format == nullptr || callback == nullptr) return 0;
  return Parser<MatchByGrammar>(format, callback, data).Run();
}

int32_t znFmtSegKind(const znFmtSegT *seg) { return seg ? seg->kind & 3 : 0; }

int32_t znFmtSegArgType(const znFmtSegT *seg) {
  if (znFmtSegKind(seg) != ZN_FMT_CONVERSION) return 0;
  return TypeCode(seg->conversion) | (seg->kind & (ZN_FMT_STAR_WIDTH | ZN_FMT_STAR_PRECISION));
}

const char *znFmtSegFormat(const znFmtSegT *seg) { return seg ? seg->format : nullptr; }

const char *znFmtSegText(const znFmtSegT *seg) {
  switch (znFmtSegKind(seg)) {
    case ZN_FMT_ERROR: return seg->where;
    case ZN_FMT_LITERAL:
    case ZN_FMT_CONVERSION: return seg->text;
    default: return nullptr;
  }
}

const char *znFmtSegFlags(const znFmtSegT *seg) {
  return znFmtSegKind(seg) == ZN_FMT_CONVERSION ? seg->flags : nullptr;
}

const char *znFmtSegConversion(const znFmtSegT *seg) {
  return znFmtSegKind(seg) == ZN_FMT_CONVERSION ? seg->conversion : nullptr;
}

int32_t znFmtSegPosition(const znFmtSegT *seg) {
  return znFmtSegKind(seg) == ZN_FMT_CONVERSION ? seg->position : -1;
}

int32_t znFmtSegWidth(const znFmtSegT *seg) {
  return znFmtSegKind(seg) == ZN_FMT_CONVERSION ? seg->width : -1;
}

int32_t znFmtSegPrecision(const znFmtSegT *seg) {
  if (znFmtSegKind(seg) != ZN_FMT_CONVERSION) return -1;
  char c = seg->conversion[0];
  if (seg->precision == 0 && (c == 'g' || c == 'G')) return 1;
  return seg->precision;
}

int64_t znStrToInt64(const char *text, const char **end, int base) {
  if (text == nullptr) {
    if (end != nullptr) *end = text;
    return 0;
  }
  const char *p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    p++;
  }
  if ((base == 0 || base == 16) && *p == '0') {
    if (p[1] == 'x') {
      p += 2;
      base = 16;
    } else {
      p++;
      if (base == 0) base = 8;
    }
  } else if (base == 0) {
    base = 10;
  }
  uint64_t value = 0;
  if (base >= 2 && base <= 36) {
    for (int d; (d = DigitValue(*p)) < base; p++) value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  if (end != nullptr) *end = p;
  return static_cast<int64_t>(negative ? ~value + 1 : value);
}

const char *znInt64Format(int64_t value, int base, int width, int digits, int flags) {
  if (base < 2 || base > 36) base = 10;
  if (width < 0) width = 0;
  if (digits < 0) digits = 0;
  const char *set = (flags & ZN_INT64_UPPER) ? "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                             : "0123456789abcdefghijklmnopqrstuvwxyz";
  bool isSigned = !(flags & ZN_INT64_UNSIGNED);
  bool negative = isSigned && value < 0;
  uint64_t magnitude = static_cast<uint64_t>(value);
  if (negative) magnitude = ~magnitude + 1;

  char rev[64];
  size_t ndig = 0;
  for (; magnitude != 0; magnitude /= static_cast<uint64_t>(base))
    rev[ndig++] = set[magnitude % static_cast<uint64_t>(base)];

  char sign = '\0';
  if (negative)
    sign = '-';
  else if (isSigned && (flags & ZN_INT64_PLUS))
    sign = '+';
  else if (isSigned && (flags & ZN_INT64_SPACE))
    sign = ' ';
  const char *prefix = "";
  if (flags & ZN_INT64_ALT) {
    if (base == 8) prefix = "0";
    if (base == 16) prefix = (flags & ZN_INT64_UPPER) ? "0X" : "0x";
  }
  size_t prefixLen = std::strlen(prefix);

  size_t zeros = static_cast<size_t>(digits) > ndig ? static_cast<size_t>(digits) - ndig : 0;
  size_t body = (sign ? 1 : 0) + prefixLen + zeros + ndig;
  if ((flags & ZN_INT64_ZERO) && static_cast<size_t>(width) > body) {
    zeros += static_cast<size_t>(width) - body;
    body = static_cast<size_t>(width);
  }
  size_t blanks = static_cast<size_t>(width) > body ? static_cast<size_t>(width) - body : 0;

  size_t need = body + blanks + 1;
  size_t size = need;
  if (size < static_cast<size_t>(width) + 2) size = static_cast<size_t>(width) + 2;
  if (size < 75) size = 75;
  if (size > g_numberSize) {
    if (g_number != nullptr) znExitUnregister(FreeNumber, g_number);
    g_number = static_cast<char *>(znMemRealloc(g_number, static_cast<DWORD>(size), "znStaticBuffer"));
    g_numberSize = size;
    znExitRegister(FreeNumber, g_number);
  }

  char *out = g_number;
  if (!(flags & ZN_INT64_LEFT)) {
    std::memset(out, ' ', blanks);
    out += blanks;
  }
  if (sign) *out++ = sign;
  std::memcpy(out, prefix, prefixLen);
  out += prefixLen;
  std::memset(out, '0', zeros);
  out += zeros;
  while (ndig > 0) *out++ = rev[--ndig];
  if (flags & ZN_INT64_LEFT) {
    std::memset(out, ' ', blanks);
    out += blanks;
  }
  *out = '\0';
  return g_number;
}

const char *znInt64ToText(int64_t value, int base) { return znInt64Format(value, base, 0, 1, 0); }

}  // extern "C"
