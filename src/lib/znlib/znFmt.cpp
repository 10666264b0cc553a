// znFmt: splitting printf-style formats into segments, and 64-bit integer text.
//
// Each conversion is matched against one grammar, compiled once with znRegexp; the
// positional rules (all or nothing, no position left unused) are checked while walking.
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

bool Present(const char **m, int group) {
  return m[group] != nullptr && m[ZN_REGEXP_NSUB + group] != nullptr &&
         m[ZN_REGEXP_NSUB + group] > m[group];
}

bool HasAny(const char *conv, const char *letters) {
  return std::strpbrk(conv, letters) != nullptr;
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

// The segment text lives in a work buffer sized from the format; short formats (nearly
// all of them) use the stack.  The destructor also runs when a callback raises.
class WorkBuffer {
 public:
  explicit WorkBuffer(size_t size)
      : heap_(size > sizeof local_ ? static_cast<char *>(znMemAlloc(static_cast<DWORD>(size),
                                                                    "znFmtSegT"))
                                   : nullptr) {}
  ~WorkBuffer() {
    if (heap_ != nullptr) znMemFree(heap_);
  }
  WorkBuffer(const WorkBuffer &) = delete;
  WorkBuffer &operator=(const WorkBuffer &) = delete;
  char *Data() { return heap_ != nullptr ? heap_ : local_; }

 private:
  char local_[512];
  char *heap_;
};

class Parser {
 public:
  Parser(const char *format, znFmtSegFnT callback, void *data)
      : format_(format), callback_(callback), data_(data) {}

  int Run();

 private:
  int Deliver(znFmtSegT &seg) { return last_ = callback_(&seg, data_); }
  int Error(const char *where);
  int Literal(char *text, size_t len);
  // Step of the positional rules for position n; false when the rules are broken.
  bool UsePosition(int32_t n);
  bool Sequential();

  const char *format_;
  znFmtSegFnT callback_;
  void *data_;
  int last_ = 0;
  uint64_t used_[2] = {0, 0};  // positions 1 to 128
  int32_t highest_ = 0;
  bool positional_ = false;
  int32_t sequential_ = 0;
};

int Parser::Error(const char *where) {
  znFmtSegT seg{};
  seg.format = format_;
  seg.where = where;
  seg.kind = ZN_FMT_ERROR;
  seg.position = seg.width = seg.precision = -1;
  return Deliver(seg);
}

int Parser::Literal(char *text, size_t len) {
  text[len] = '\0';
  znFmtSegT seg{};
  seg.format = format_;
  seg.text = text;
  seg.kind = ZN_FMT_LITERAL;
  seg.position = seg.width = seg.precision = -1;
  return Deliver(seg);
}

bool Parser::UsePosition(int32_t n) {
  if (sequential_ > 0) return false;
  positional_ = true;
  used_[(n - 1) / 64] |= uint64_t{1} << ((n - 1) % 64);
  if (n > highest_) highest_ = n;
  return true;
}

bool Parser::Sequential() {
  if (positional_) return false;
  sequential_++;
  return true;
}

int Parser::Run() {
  size_t length = std::strlen(format_);
  WorkBuffer work(2 * length + 8);
  char *buf = work.Data();
  if (length == 0) return Literal(buf, 0);

  size_t lit = 0;
  const char *p = format_;
  while (*p != '\0') {
    if (*p != '%') {
      buf[lit++] = *p++;
      continue;
    }
    if (p[1] == '%') {
      buf[lit++] = '%';
      p += 2;
      continue;
    }
    if (lit > 0) {
      if (Literal(buf, lit) == 0) return 0;
      lit = 0;
    }

    const char *m[ZN_REGEXP_NPOS];
    if (!znRegexpExec(Grammar(), m, p)) return Error(p);
    const char *const *end = m + ZN_REGEXP_NSUB;

    znFmtSeg seg{};
    seg.format = format_;
    seg.kind = ZN_FMT_CONVERSION;
    seg.position = seg.width = seg.precision = -1;

    if (Present(m, 2)) {
      seg.position = Number(m[2], end[2]);
      if (!UsePosition(seg.position)) return Error(p);
    } else if (!Sequential()) {
      return Error(p);
    }

    if (Present(m, 4)) {
      if (*m[4] == '*') {
        seg.kind |= ZN_FMT_STAR_WIDTH;
        if (end[4] - m[4] == 1) {
          if (positional_) return Error(p);
        } else {
          seg.width = Number(m[4] + 1, end[4] - 1);
          if (!UsePosition(seg.width)) return Error(p);
        }
      } else {
        seg.width = Number(m[4], end[4]);
      }
    }

    if (Present(m, 5)) {
      seg.precision = 0;
      if (Present(m, 6) && *m[6] == '*') {
        seg.kind |= ZN_FMT_STAR_PRECISION;
        seg.precision = -1;
        if (end[6] - m[6] == 1) {
          if (positional_) return Error(p);
        } else {
          seg.precision = Number(m[6] + 1, end[6] - 1);
          if (!UsePosition(seg.precision)) return Error(p);
        }
      } else if (Present(m, 6)) {
        seg.precision = Number(m[6], end[6]);
      }
    }

    // The whole specification, then the flags and the conversion as strings of their own.
    size_t wholeLen = static_cast<size_t>(end[0] - m[0]);
    char *out = buf;
    std::memcpy(out, m[0], wholeLen);
    out[wholeLen] = '\0';
    seg.text = out;
    out += wholeLen + 1;
    if (Present(m, 3)) {
      size_t n = static_cast<size_t>(end[3] - m[3]);
      std::memcpy(out, m[3], n);
      out[n] = '\0';
      seg.flags = out;
      out += n + 1;
    }
    size_t convLen = static_cast<size_t>(end[7] - m[7]);
    std::memcpy(out, m[7], convLen);
    out[convLen] = '\0';
    seg.conversion = out;

    if (seg.flags != nullptr && std::strchr(seg.flags, '#') != nullptr &&
        !HasAny(seg.conversion, "oxXeEfgG"))
      return Error(p);
    if (seg.precision != -1 && !HasAny(seg.conversion, "diouxXeEfgGs")) return Error(p);

    if (Deliver(seg) == 0) return 0;
    p = end[0];
  }

  if (positional_) {
    for (int32_t n = 1; n <= highest_; n++) {
      if (!(used_[(n - 1) / 64] & (uint64_t{1} << ((n - 1) % 64)))) return Error(p);
    }
  }
  if (lit > 0) return Literal(buf, lit);
  return last_;
}

// Matching the grammar is the dear part of formatting, and the library formats the same
// texts over and over; so a parsed format is kept, by its text, and replayed to the next
// callback that asks for it.  An entry being replayed is never evicted: a callback may
// format again (a raise builds its message), and that may land in the same slot.
constexpr uint32_t kNone = UINT32_MAX;
constexpr size_t kSlots = 128;

struct CachedSeg {
  int32_t kind, position, width, precision;
  uint32_t text, flags, conversion, where;  // offsets into the pool or the format, or kNone
};

struct Entry {
  uint64_t hash;
  size_t length;
  char *format;  // a copy, to tell formats with the same hash apart
  CachedSeg *segs;
  uint32_t count;
  char *pool;
  int busy;
};

Entry *g_cache[kSlots];
bool g_cacheRegistered = false;

void FreeEntry(Entry *e) {
  znMemFree(e->format);
  znMemFree(e->segs);
  znMemFree(e->pool);
  znMemFree(e);
}

void FreeCache(void *) {
  for (Entry *&e : g_cache) {
    if (e != nullptr) FreeEntry(e);
    e = nullptr;
  }
  g_cacheRegistered = false;
}

struct Recorder {
  Entry *entry;
  const char *format;
  size_t used;
};

uint32_t Keep(Recorder &r, const char *s) {
  if (s == nullptr) return kNone;
  size_t n = std::strlen(s) + 1;
  std::memcpy(r.entry->pool + r.used, s, n);
  auto at = static_cast<uint32_t>(r.used);
  r.used += n;
  return at;
}

int Record(const znFmtSegT *seg, void *data) {
  auto &r = *static_cast<Recorder *>(data);
  CachedSeg &c = r.entry->segs[r.entry->count++];
  c.kind = seg->kind;
  c.position = seg->position;
  c.width = seg->width;
  c.precision = seg->precision;
  c.text = Keep(r, seg->text);
  c.flags = Keep(r, seg->flags);
  c.conversion = Keep(r, seg->conversion);
  c.where = seg->where != nullptr ? static_cast<uint32_t>(seg->where - r.format) : kNone;
  return 1;
}

// Parses the whole format into a new entry.  Segments never outnumber the characters (plus
// one for the empty format), and their texts take at most seven bytes per character.
Entry *Build(const char *format, size_t length, uint64_t hash) {
  auto *e = static_cast<Entry *>(znMemAlloc(sizeof(Entry), "znFmtCache"));
  e->hash = hash;
  e->length = length;
  e->format = static_cast<char *>(znMemAlloc(static_cast<DWORD>(length + 1), "znFmtCache"));
  std::memcpy(e->format, format, length + 1);
  e->segs = static_cast<CachedSeg *>(
      znMemAlloc(static_cast<DWORD>((length + 1) * sizeof(CachedSeg)), "znFmtCache"));
  e->pool = static_cast<char *>(znMemAlloc(static_cast<DWORD>(7 * length + 8), "znFmtCache"));
  e->count = 0;
  e->busy = 0;
  Recorder r{e, format, 0};
  Parser(format, Record, &r).Run();
  return e;
}

class Replay {
 public:
  explicit Replay(Entry *e, bool owned) : e_(e), owned_(owned) { e_->busy++; }
  ~Replay() {
    e_->busy--;
    if (owned_) FreeEntry(e_);
  }
  Replay(const Replay &) = delete;
  Replay &operator=(const Replay &) = delete;

  int Run(const char *format, znFmtSegFnT callback, void *data) const {
    auto at = [this](uint32_t off) { return off == kNone ? nullptr : e_->pool + off; };
    int r = 0;
    for (uint32_t i = 0; i < e_->count; i++) {
      const CachedSeg &c = e_->segs[i];
      znFmtSegT seg;
      seg.format = format;
      seg.where = c.where == kNone ? nullptr : format + c.where;
      seg.text = at(c.text);
      seg.flags = at(c.flags);
      seg.conversion = at(c.conversion);
      seg.kind = c.kind;
      seg.position = c.position;
      seg.width = c.width;
      seg.precision = c.precision;
      r = callback(&seg, data);
      if (r == 0) return 0;
    }
    return r;
  }

 private:
  Entry *e_;
  bool owned_;
};

int ParseCached(const char *format, znFmtSegFnT callback, void *data) {
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  size_t length = 0;
  for (const char *p = format; *p != '\0'; p++, length++)
    hash = (hash ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
  Entry *&slot = g_cache[hash % kSlots];
  if (slot != nullptr && slot->hash == hash && slot->length == length &&
      std::memcmp(slot->format, format, length) == 0)
    return Replay(slot, false).Run(format, callback, data);

  Entry *e = Build(format, length, hash);
  if (slot != nullptr && slot->busy > 0) return Replay(e, true).Run(format, callback, data);
  if (!g_cacheRegistered) {
    g_cacheRegistered = true;
    znExitRegister(FreeCache, nullptr);
  }
  if (slot != nullptr) FreeEntry(slot);
  slot = e;
  return Replay(e, false).Run(format, callback, data);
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
  return ParseCached(format, callback, data);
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
