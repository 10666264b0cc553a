// znFmt: splitting printf-style formats into segments, and 64-bit integer text.
//
// The grammar of a conversion is one regular expression.  Formats are split by a direct
// reading of that grammar, part by part (znFmtWalk.h, shared with the printf engine), which
// costs a few steps a character and so needs no cache of parsed formats; the expression
// itself, compiled once with znRegexp, stays as the reference that reading is checked
// against.
#include "znlib/znFmt.h"

#include <climits>
#include <cstring>

#include "znlib/znExit.h"
#include "znlib/znMem.h"
#include "znlib/znRegexp.h"
#include "znFmtWalk.h"

namespace {

// MatchByGrammar relies on the group numbers: 2 position, 3 flags, 4 width, 5 precision with its
// dot, 7 conversion. For "%2$-8.3lf" they hold "2", "-", "8", ".3" and "lf". Adding a parenthesis
// shifts them.
constexpr const char *kGrammar =
    "^%(([1-9][0-9]?)\\$)?([-+ #0]*)?([0-9]*|\\*|\\*[1-9][0-9]?\\$)?"
    "(\\.([0-9]*|\\*|\\*[1-9][0-9]?\\$))?([hlL]?[diouxX]|[hl]n|l?[eEfgG]|[csp])";

znRegexpT *g_grammar = nullptr;
char *g_number = nullptr;  // znInt64Format's text
size_t g_numberSize = 0;

// Clearing the pointer makes a later Grammar() compile again instead of handing out the freed
// expression.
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

using znfmt::Span;
using znfmt::Spec;

// The grammar expression, matched at the '%'.
bool MatchByGrammar(const char *p, Spec &spec) {
  // The first ZN_REGEXP_NSUB entries are the starts of the groups and the rest their ends, so
  // m[ZN_REGEXP_NSUB] is the end of the whole match.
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
    // Growth at least doubles, so a literal built from many pieces is not copied each time: from
    // 512, a need of 600 gives 1024 and a need of 2000 gives 2000. Pointers from an earlier
    // Reserve are stale after it.
    if (size > capacity_) {
      size_t grown = size > 2 * capacity_ ? size : 2 * capacity_;
      auto *heap = static_cast<char *>(znMemAlloc(static_cast<DWORD>(grown), "znFmtSegT"));
      // The copy must come before the free, since data_ may point into the old heap block.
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

// The walk's sink for znFmtParse: segment records with their texts, for the callback.
class SegmentSink {
 public:
  SegmentSink(const char *format, znFmtSegFnT callback, void *data)
      : format_(format), callback_(callback), data_(data) {}

  // Appends to the pending literal, which may arrive in several pieces; Literal() ends it. Passing
  // lit_ as keep carries the earlier pieces over when the buffer moves.
  void Piece(const char *from, size_t n) {
    char *buf = work_.Reserve(lit_ + n + 1, lit_);
    std::memcpy(buf + lit_, from, n);
    lit_ += n;
  }

  // The record is a local and its text lies in the work buffer, so a callback that wants either
  // later must copy it.
  int Literal() {
    char *buf = work_.Reserve(lit_ + 1, lit_);
    buf[lit_] = '\0';
    lit_ = 0;
    znFmtSegT seg = Blank(ZN_FMT_LITERAL);
    seg.text = buf;
    return callback_(&seg, data_);
  }

  // The whole specification, then the flags and the conversion as strings of their own.
  int Convert(const znfmt::Conversion &c) {
    znFmtSegT seg = Blank(c.kind);
    seg.position = c.position;
    seg.width = c.width;
    seg.precision = c.precision;
    auto wholeLen = static_cast<size_t>(c.end - c.text);
    // Three strings with their NULs fit: flags and conversion are separate parts of the whole, so
    // together they are no longer than it. "%-5d" reserves 11 and uses 5 + 2 + 2. Nothing is kept,
    // so a pending literal must have been delivered first.
    char *out = work_.Reserve(2 * wholeLen + 3);
    std::memcpy(out, c.text, wholeLen);
    out[wholeLen] = '\0';
    seg.text = out;
    out += wholeLen + 1;
    // Without flags, seg.flags stays null from Blank, not an empty string.
    if (c.flags.Present()) {
      size_t n = c.flags.Length();
      std::memcpy(out, c.flags.from, n);
      out[n] = '\0';
      seg.flags = out;
      out += n + 1;
    }
    size_t convLen = c.conversion.Length();
    std::memcpy(out, c.conversion.from, convLen);
    out[convLen] = '\0';
    seg.conversion = out;
    return callback_(&seg, data_);
  }

  int Error(const char *where) {
    znFmtSegT seg = Blank(ZN_FMT_ERROR);
    seg.where = where;
    return callback_(&seg, data_);
  }

 private:
  znFmtSegT Blank(int32_t kind) const {
    znFmtSegT seg{};
    seg.format = format_;
    seg.kind = kind;
    // -1 means not given, which keeps an explicit 0 distinct.
    seg.position = seg.width = seg.precision = -1;
    return seg;
  }

  const char *format_;
  znFmtSegFnT callback_;
  void *data_;
  WorkBuffer work_;
  size_t lit_ = 0;  // characters of literal text pending in the work buffer
};

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // Above the highest base, 36, so any other character, the closing NUL included, ends the digit
  // loop.
  return 99;
}

}  // namespace

extern "C" {

int znFmtParse(const char *format, znFmtSegFnT callback, void *data) {
  if (format == nullptr || callback == nullptr) return 0;
  SegmentSink sink(format, callback, data);
  return znfmt::Walk<znfmt::MatchByScan>(format, sink);
}

// Shares the walk and the sink with znFmtParse and differs only in the matcher, so differing
// results point to the matchers.
int znFmtParseByGrammar(const char *format, znFmtSegFnT callback, void *data) {
  if (format == nullptr || callback == nullptr) return 0;
  SegmentSink sink(format, callback, data);
  return znfmt::Walk<MatchByGrammar>(format, sink);
}

// The mask strips the star flags that a conversion also carries in kind.
int32_t znFmtSegKind(const znFmtSegT *seg) { return seg ? seg->kind & 3 : 0; }

int32_t znFmtSegArgType(const znFmtSegT *seg) {
  if (znFmtSegKind(seg) != ZN_FMT_CONVERSION) return 0;
  const char *conv = seg->conversion;
  // A conversion is one or two characters: "ld" splits into 'l' and 'd', while "d" has no
  // modifier.
  char modifier = conv[0] != '\0' && conv[1] != '\0' ? conv[0] : '\0';
  char letter = modifier != '\0' ? conv[1] : conv[0];
  return znfmt::TypeCode(modifier, letter) |
         (seg->kind & (ZN_FMT_STAR_WIDTH | ZN_FMT_STAR_PRECISION));
}

const char *znFmtSegFormat(const znFmtSegT *seg) { return seg ? seg->format : nullptr; }

const char *znFmtSegText(const znFmtSegT *seg) {
  switch (znFmtSegKind(seg)) {
    case ZN_FMT_ERROR:
      return seg->where;
    case ZN_FMT_LITERAL:
    case ZN_FMT_CONVERSION:
      return seg->text;
    default:
      return nullptr;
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
  // As in C, a zero precision for g counts as one, so "%.0g" reports 1.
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
  // Base 0 takes the base from the text: "0x1f" gives 31, "017" gives 15, "17" gives 17. A lone
  // "0" is consumed here, so it yields 0 with end behind it.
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
  // Unsigned arithmetic wraps on overflow; nothing is reported. A base outside 2 to 36 reads no
  // digits and gives 0.
  uint64_t value = 0;
  if (base >= 2 && base <= 36) {
    for (int d; (d = DigitValue(*p)) < base; p++)
      value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  if (end != nullptr) *end = p;
  return static_cast<int64_t>(negative ? ~value + 1 : value);
}

// The result lies in one shared buffer and lasts until the next call. For 255 in base 16 with
// width 8, digits 4 and ZN_INT64_ALT, two digits gain two zeros and "0x", making a body of 6, and
// two blanks lead: "  0x00ff".
const char *znInt64Format(int64_t value, int base, int width, int digits, int flags) {
  if (base < 2 || base > 36) base = 10;
  if (width < 0) width = 0;
  if (digits < 0) digits = 0;
  const char *set = (flags & ZN_INT64_UPPER) ? "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                             : "0123456789abcdefghijklmnopqrstuvwxyz";
  bool isSigned = !(flags & ZN_INT64_UNSIGNED);
  bool negative = isSigned && value < 0;
  uint64_t magnitude = static_cast<uint64_t>(value);
  // Negating as unsigned also handles the smallest int64_t, whose magnitude of 2^63 has no signed
  // form.
  if (negative) magnitude = ~magnitude + 1;

  // Digits come lowest first; 64 places suffice for base 2. Zero produces none, so its "0" must
  // come from the digits minimum.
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
  // Zero fill goes between sign or prefix and the digits: -42 at width 6 becomes "-00042". It uses
  // up the width, leaving no blanks for ZN_INT64_LEFT to place.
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
    // The registry knows the buffer by its address, so the old address is withdrawn before the
    // reallocation can change it and the new one is registered after.
    if (g_number != nullptr) znExitUnregister(FreeNumber, g_number);
    g_number =
        static_cast<char *>(znMemRealloc(g_number, static_cast<DWORD>(size), "znStaticBuffer"));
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

// The minimum of one digit makes zero come out as "0" instead of an empty string.
const char *znInt64ToText(int64_t value, int base) { return znInt64Format(value, base, 0, 1, 0); }

}  // extern "C"
