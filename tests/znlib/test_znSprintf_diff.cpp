// znSnprintf against the C library's snprintf over generated formats: every conversion,
// flag set, width and precision the grammar accepts, each at several buffer sizes.  The
// text, the needed length and the bytes past the buffer must all agree.
//
// Where the library defines its own result the C library is asked for that result instead:
// 64-bit conversions go through znInt64Format, whose alternate form always prefixes and
// whose zero padding ignores the precision, and %p prints as %#lx.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "znlib/znSprintf.h"

namespace {

enum class Arg { Int, Long, Int64, Double, Char, String, Pointer };

struct Conversion {
  const char *letters;  // the conversion as written in the format
  const char *cLetters; // the same for the C library
  Arg arg;
  bool alt;        // '#' allowed
  bool precision;  // a precision allowed
};

const Conversion kConversions[] = {
    {"d", "d", Arg::Int, false, true},    {"i", "i", Arg::Int, false, true},
    {"o", "o", Arg::Int, true, true},     {"u", "u", Arg::Int, false, true},
    {"x", "x", Arg::Int, true, true},     {"X", "X", Arg::Int, true, true},
    {"hd", "hd", Arg::Int, false, true},  {"hx", "hx", Arg::Int, true, true},
    {"hu", "hu", Arg::Int, false, true},  {"ld", "ld", Arg::Long, false, true},
    {"lu", "lu", Arg::Long, false, true}, {"lo", "lo", Arg::Long, true, true},
    {"lX", "lX", Arg::Long, true, true},  {"Ld", "lld", Arg::Int64, false, true},
    {"Li", "lli", Arg::Int64, false, true}, {"Lu", "llu", Arg::Int64, false, true},
    {"Lo", "llo", Arg::Int64, true, true}, {"Lx", "llx", Arg::Int64, true, true},
    {"LX", "llX", Arg::Int64, true, true}, {"e", "e", Arg::Double, true, true},
    {"E", "E", Arg::Double, true, true},  {"f", "f", Arg::Double, true, true},
    {"g", "g", Arg::Double, true, true},  {"G", "G", Arg::Double, true, true},
    {"lf", "lf", Arg::Double, true, true}, {"le", "le", Arg::Double, true, true},
    {"c", "c", Arg::Char, false, false},  {"s", "s", Arg::String, false, true},
    {"p", "lx", Arg::Pointer, false, false},
};

const char *const kWidths[] = {"", "1", "5", "12", "*"};
const char *const kPrecisions[] = {"", ".", ".0", ".1", ".4", ".13", ".*"};
const int kStarValues[] = {0, 3, 9};

const int kInts[] = {0, 1, -1, 42, -42, 70000, 2147483647, -2147483647 - 1};
const long kLongs[] = {0, 7, -7, 123456789012L, -9223372036854775807L - 1};
const long long kInt64s[] = {0, 5, -5, 1LL << 40, -(1LL << 40), 9223372036854775807LL,
                             -9223372036854775807LL - 1};
const double kDoubles[] = {0.0, -0.0, 1.0, -2.5, 3.14159265358979, 1e-7, 6.02e23, 1e300, 0.5};
const int kChars[] = {'a', 'Z', ' ', '%'};
const char *const kStrings[] = {"", "a", "hello world", "%d%s", "exactly13char"};

int ZnCall(char *buf, int size, int *needed, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int r = znSprintf(buf, size, needed, format, args);
  va_end(args);
  return r;
}

// The flag sets: every subset of "-+ #0", in the canonical order the engine rebuilds.
std::string Flags(int bits, bool alt) {
  std::string f;
  const char *all = "-+ #0";
  for (int i = 0; i < 5; i++)
    if (bits & (1 << i)) {
      if (all[i] == '#' && !alt) return "!";
      f += all[i];
    }
  return f;
}

struct Value {
  Arg arg;
  int i = 0;
  long l = 0;
  long long ll = 0;
  double d = 0;
  const char *s = nullptr;
  void *p = nullptr;
};

// Calls a formatter with up to two star values and the value, as the format expects.
template <typename Fn>
int Invoke(Fn fn, int nstar, const int *stars, const Value &v) {
  switch (v.arg) {
#define ZN_CALL(x)                                             \
  return nstar == 0   ? fn(x)                                  \
         : nstar == 1 ? fn(stars[0], x)                        \
                      : fn(stars[0], stars[1], x)
    case Arg::Int:
    case Arg::Char: ZN_CALL(v.i);
    case Arg::Long: ZN_CALL(v.l);
    case Arg::Int64: ZN_CALL(v.ll);
    case Arg::Double: ZN_CALL(v.d);
    case Arg::String: ZN_CALL(v.s);
    case Arg::Pointer: ZN_CALL(v.p);
#undef ZN_CALL
  }
  return 0;
}

std::vector<Value> ValuesFor(Arg arg) {
  std::vector<Value> out;
  Value v;
  v.arg = arg;
  switch (arg) {
    case Arg::Int: for (int x : kInts) { v.i = x; out.push_back(v); } break;
    case Arg::Char: for (int x : kChars) { v.i = x; out.push_back(v); } break;
    case Arg::Long: for (long x : kLongs) { v.l = x; out.push_back(v); } break;
    case Arg::Int64: for (long long x : kInt64s) { v.ll = x; out.push_back(v); } break;
    case Arg::Double: for (double x : kDoubles) { v.d = x; out.push_back(v); } break;
    case Arg::String: for (const char *x : kStrings) { v.s = x; out.push_back(v); } break;
    case Arg::Pointer:
      for (uintptr_t x : {uintptr_t{0x1234}, uintptr_t{0x7fffdeadbeef}}) {
        v.p = reinterpret_cast<void *>(x);
        out.push_back(v);
      }
      break;
  }
  return out;
}

// What the library defines for a 64-bit conversion, in terms of the C library: '#' always
// prefixes (also 0) and the zero flag pads to the width whatever the precision.
std::string Int64Expected(const std::string &flags, const std::string &width, int starWidth,
                          bool hasPrecision, int precision, char letter, long long value) {
  bool left = flags.find('-') != std::string::npos;
  bool zero = !left && flags.find('0') != std::string::npos;
  bool alt = flags.find('#') != std::string::npos;
  bool isSigned = letter == 'd' || letter == 'i';
  int w = width == "*" ? starWidth : width.empty() ? 0 : std::stoi(width);
  int digits = hasPrecision ? precision : 1;

  char body[128];
  std::string sign;
  unsigned long long magnitude = static_cast<unsigned long long>(value);
  if (isSigned && value < 0) {
    sign = "-";
    magnitude = ~magnitude + 1;
  } else if (isSigned && flags.find('+') != std::string::npos) {
    sign = "+";
  } else if (isSigned && flags.find(' ') != std::string::npos) {
    sign = " ";
  }
  const char *digitsFormat = letter == 'o' ? "%.*llo" : letter == 'x' ? "%.*llx" : letter == 'X' ? "%.*llX" : "%.*llu";
  std::snprintf(body, sizeof body, digitsFormat, digits, magnitude);
  std::string prefix = !alt ? "" : letter == 'o' ? "0" : letter == 'x' ? "0x" : letter == 'X' ? "0X" : "";
  std::string digitsText = body;
  if (zero) {
    size_t have = sign.size() + prefix.size() + digitsText.size();
    if (static_cast<size_t>(w) > have) digitsText.insert(0, static_cast<size_t>(w) - have, '0');
  }
  std::string text = sign + prefix + digitsText;
  if (static_cast<size_t>(w) > text.size()) {
    if (left)
      text.append(static_cast<size_t>(w) - text.size(), ' ');
    else
      text.insert(0, static_cast<size_t>(w) - text.size(), ' ');
  }
  return text;
}

TEST(ZnSprintfDifferential, AgreesWithTheCLibrary) {
  long checked = 0;
  int failures = 0;
  for (const Conversion &conv : kConversions) {
    for (int bits = 0; bits < 32; bits++) {
      std::string flags = Flags(bits, conv.alt);
      if (flags == "!") continue;
      if (conv.arg == Arg::Pointer && flags.find_first_of("+ ") != std::string::npos) continue;
      for (const char *width : kWidths) {
        for (const char *prec : kPrecisions) {
          if (*prec && !conv.precision) continue;
          std::string cflags = flags;
          if (conv.arg == Arg::Pointer) cflags += '#';
          std::string ours = "%" + flags + width + prec + conv.letters;
          std::string theirs = "%" + cflags + width + prec + conv.cLetters;
          int nstar = (std::strcmp(width, "*") == 0) + (std::strcmp(prec, ".*") == 0);
          for (int sw : kStarValues) {
            for (int sp : kStarValues) {
              int stars[2];
              int k = 0;
              if (std::strcmp(width, "*") == 0) stars[k++] = sw;
              if (std::strcmp(prec, ".*") == 0) stars[k++] = sp;
              if (nstar < 2 && sp != kStarValues[0]) continue;
              if (nstar < 1 && sw != kStarValues[0]) continue;
              for (const Value &v : ValuesFor(conv.arg)) {
                std::string expected;
                if (conv.arg == Arg::Int64) {
                  int precision = 0;
                  bool hasPrecision = *prec != '\0';
                  if (std::strcmp(prec, ".*") == 0)
                    precision = std::strcmp(width, "*") == 0 ? stars[1] : stars[0];
                  else if (hasPrecision)
                    precision = prec[1] ? std::atoi(prec + 1) : 0;
                  expected = Int64Expected(flags, width, stars[0], hasPrecision, precision,
                                           conv.letters[1], v.ll);
                } else {
                  char cbuf[512];
                  Invoke([&](auto... a) { return std::snprintf(cbuf, sizeof cbuf, theirs.c_str(), a...); },
                         nstar, stars, v);
                  expected = cbuf;
                }
                // Whole, and cut at the sizes around the interesting places.
                std::vector<int> sizes = {1, 2, static_cast<int>(expected.size() / 2) + 1,
                                          static_cast<int>(expected.size()),
                                          static_cast<int>(expected.size()) + 1, 400};
                for (int size : sizes) {
                  if (size < 1) continue;
                  char area[512];
                  std::memset(area, '#', sizeof area);
                  int needed = 0;
                  int r = Invoke(
                      [&](auto... a) { return ZnCall(area, size, &needed, ours.c_str(), a...); },
                      nstar, stars, v);
                  std::string want = expected.substr(0, static_cast<size_t>(size - 1));
                  bool guard = true;
                  for (size_t i = static_cast<size_t>(size); i < sizeof area; i++) guard &= area[i] == '#';
                  bool ok = area == want && guard &&
                            r == (expected.size() + 1 <= static_cast<size_t>(size) ? 0 : -1) &&
                            needed == static_cast<int>(expected.size()) + 1;
                  checked++;
                  if (!ok && ++failures <= 20)
                    ADD_FAILURE() << "format " << ours << " size " << size << ": got \"" << area
                                  << "\" r=" << r << " needed=" << needed << ", want \"" << want
                                  << "\" needed=" << expected.size() + 1 << (guard ? "" : " (wrote past)");
                }
              }
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
  EXPECT_GT(checked, 100000);
}

}  // namespace
