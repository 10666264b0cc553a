// The walk over a printf-style format that both znFmtParse and the printf engine take: the
// split of each specification by the grammar, the positional rules (all or nothing, no
// position left unused) and the rules on '#' and precisions.  What a segment becomes is the
// business of a sink: znFmtParse builds the segment records of its callback, the engine
// prints straight from the format, so that printing copies nothing it does not output.
#ifndef TOLVEN_LIB_ZNLIB_ZNFMTWALK_H
#define TOLVEN_LIB_ZNLIB_ZNFMTWALK_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "znlib/znFmt.h"

namespace znfmt {

// A part of the format, from its first character to one past its last; empty (from == to)
// when absent.
struct Span {
  const char *from = nullptr, *to = nullptr;
  bool Present() const { return to > from; }
  size_t Length() const { return static_cast<size_t>(to - from); }
};

// One specification as the grammar splits it.  The precision part includes its '.'.
struct Spec {
  const char *end;  // one past the specification
  Span position;    // the digits before '$'
  Span flags, width, precision, conversion;
};

// A specification that passed the rules, with its numbers as the segment record has them.
struct Conversion {
  const char *text;  // the specification, from its '%' ...
  const char *end;   // ... to one past its conversion letter
  Span flags, conversion;
  int32_t kind, position, width, precision;
  char Letter() const { return conversion.to[-1]; }
  char Modifier() const { return conversion.Length() > 1 ? conversion.from[0] : '\0'; }
};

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
inline size_t PositionAt(const char *q) {
  if (q[0] < '1' || q[0] > '9') return 0;
  if (q[1] == '$') return 2;
  if (IsDigit(q[1]) && q[2] == '$') return 3;
  return 0;
}

// A width or precision count at q: digits, "*" or "*n$"; returns one past it.  Every
// choice the expression could backtrack to leaves a digit or a '$' where a '.' or a
// conversion letter must follow, so the first choice that reads on is the only match.
inline const char *CountAt(const char *q) {
  if (*q == '*') return q + 1 + PositionAt(q + 1);
  while (IsDigit(*q)) q++;
  return q;
}

// The grammar read directly at the '%' at p: the parts in order, each the longest text it
// can take (flags before the width take every '0').  False when nothing matches.
inline bool MatchByScan(const char *p, Spec &spec) {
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

// Digits of a width or precision; saturates rather than wrapping.
inline int32_t Number(const char *from, const char *to) {
  int64_t n = 0;
  for (; from < to; from++) {
    n = n * 10 + (*from - '0');
    if (n > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(n);
}

// The argument type code of a conversion letter under its length modifier (or 0).
constexpr int32_t TypeCode(char modifier, char letter) {
  switch (letter) {
    case 'n':
      return modifier == 'h' ? ZN_FMT_ARG_SHORTPTR : ZN_FMT_ARG_LONGPTR;
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
      return ZN_FMT_ARG_DOUBLE;
    case 'c':
      return ZN_FMT_ARG_CHAR;
    case 's':
      return ZN_FMT_ARG_STRING;
    case 'p':
      return ZN_FMT_ARG_POINTER;
    default:
      break;
  }
  switch (modifier) {
    case 'h':
      return ZN_FMT_ARG_SHORT;
    case 'l':
      return ZN_FMT_ARG_LONG;
    case 'L':
      return ZN_FMT_ARG_INT64;
    default:
      return ZN_FMT_ARG_INT;
  }
}

// The positional rules over one format.
class Positions {
 public:
  // A specification or count with position n; false when the rules are broken.
  bool Use(int32_t n) {
    if (sequential_) return false;
    positional_ = true;
    used_[(n - 1) / 64] |= uint64_t{1} << ((n - 1) % 64);
    if (n > highest_) highest_ = n;
    return true;
  }
  // A specification without a position.
  bool Sequential() {
    if (positional_) return false;
    sequential_ = true;
    return true;
  }
  bool Positional() const { return positional_; }
  // Every position from 1 to the highest one used.
  bool Complete() const {
    for (int32_t n = 1; n <= highest_; n++)
      if (!(used_[(n - 1) / 64] & (uint64_t{1} << ((n - 1) % 64)))) return false;
    return true;
  }

 private:
  uint64_t used_[2] = {0, 0};  // positions 1 to 128
  int32_t highest_ = 0;
  bool positional_ = false;
  bool sequential_ = false;
};

// Checks the split specification at p; false when a rule is broken.
inline bool Check(const char *p, const Spec &spec, Positions &rules, Conversion &c) {
  c.text = p;
  c.end = spec.end;
  c.flags = spec.flags;
  c.conversion = spec.conversion;
  c.kind = ZN_FMT_CONVERSION;
  c.position = c.width = c.precision = -1;

  if (spec.position.Present()) {
    c.position = Number(spec.position.from, spec.position.to);
    if (!rules.Use(c.position)) return false;
  } else if (!rules.Sequential()) {
    return false;
  }

  const Span &w = spec.width;
  if (w.Present()) {
    if (*w.from == '*') {
      c.kind |= ZN_FMT_STAR_WIDTH;
      if (w.Length() == 1) {
        if (rules.Positional()) return false;
      } else {
        c.width = Number(w.from + 1, w.to - 1);
        if (!rules.Use(c.width)) return false;
      }
    } else {
      c.width = Number(w.from, w.to);
    }
  }

  const Span &pr = spec.precision;
  if (pr.Present()) {
    c.precision = 0;
    if (pr.Length() > 1 && pr.from[1] == '*') {
      c.kind |= ZN_FMT_STAR_PRECISION;
      c.precision = -1;
      if (pr.Length() == 2) {
        if (rules.Positional()) return false;
      } else {
        c.precision = Number(pr.from + 2, pr.to - 1);
        if (!rules.Use(c.precision)) return false;
      }
    } else {
      c.precision = Number(pr.from + 1, pr.to);
    }
  }

  // '#' only where it means something, a precision only where it is a count; the letter is
  // the conversion's last character (h, l and L are neither).
  const char letter = c.Letter();
  if (!Is(letter, kAltOk))
    for (const char *f = spec.flags.from; f < spec.flags.to; f++)
      if (*f == '#') return false;
  if (c.precision != -1 && !(Is(letter, kInteger | kReal) || letter == 's')) return false;
  return true;
}

// Walks the format, handing the sink its pieces:
//   void Piece(const char *from, size_t n)  literal text ("%%" comes as the piece "%");
//   int Literal()                  the pieces since the last segment make one literal;
//   int Convert(const Conversion &)  a specification that passed the rules;
//   int Error(const char *where)   a specification refused at where (or the rules broken
//                                  at the end of the format): the walk ends with its result.
// Literal and Convert return 0 to end the walk with 0.  The result is that of the last
// segment; an empty format is one empty literal.
template <bool (*Match)(const char *, Spec &), class Sink>
int Walk(const char *format, Sink &sink) {
  const char *p = format;
  if (*p == '\0') return sink.Literal();
  Positions rules;
  int last = 0;
  bool pending = false;
  while (*p != '\0') {
    // Literal runs are mostly short: the first characters are looked at here, the rest of a
    // long one by the library's vectorised search.
    const char *q = p;
    for (int i = 0; i < 3 && *q != '%' && *q != '\0'; i++) q++;
    if (*q != '%' && *q != '\0') q = strchrnul(q, '%');
    if (q > p) {
      sink.Piece(p, static_cast<size_t>(q - p));
      pending = true;
      p = q;
      if (*p == '\0') break;
    }
    if (p[1] == '%') {
      sink.Piece(p, 1);
      pending = true;
      p += 2;
      continue;
    }
    if (pending) {
      pending = false;
      if ((last = sink.Literal()) == 0) return 0;
    }
    Spec spec;
    Conversion c;
    if (!Match(p, spec) || !Check(p, spec, rules, c)) return sink.Error(p);
    if ((last = sink.Convert(c)) == 0) return 0;
    p = spec.end;
  }
  if (rules.Positional() && !rules.Complete()) return sink.Error(p);
  if (pending) return sink.Literal();
  return last;
}

}  // namespace znfmt

#endif
