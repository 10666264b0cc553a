// znSnprintf against the C library's snprintf over generated formats: every conversion with
// every length modifier, flag set, width and precision the grammar accepts, '*' values
// negative and positive, each at several buffer sizes.  The text, the needed length and the
// bytes past the buffer must all agree.
//
// The 64-bit conversions are the C library's ll ones.  Where the library defines its own
// result the C library is asked for that result instead: %p prints as %#lx, and a negative
// '*' width is no width (C would left-justify instead).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "znlib/znSprintf.h"

namespace {

enum class Arg { Int, Long, Int64, Double, Char, String, Pointer };

struct Conversion {
  std::string letters;   // the conversion as written in the format
  std::string cLetters;  // the same for the C library
  Arg arg;
  bool alt;        // '#' allowed
  bool precision;  // a precision allowed
};

// Every integer letter under every length modifier, then the others.
std::vector<Conversion> Conversions() {
  const struct {
    const char *ours, *theirs;
    Arg arg;
  } modifiers[] = {
      {"", "", Arg::Int}, {"h", "h", Arg::Int}, {"l", "l", Arg::Long}, {"L", "ll", Arg::Int64}};
  std::vector<Conversion> out;
  for (const auto &m : modifiers)
    for (const char *l = "diouxX"; *l != '\0'; l++) {
      bool alt = *l == 'o' || *l == 'x' || *l == 'X';
      out.push_back({m.ours + std::string(1, *l), m.theirs + std::string(1, *l), m.arg, alt, true});
    }
  for (const char *d : {"e", "E", "f", "g", "G", "lf", "le"})
    out.push_back({d, d, Arg::Double, true, true});
  out.push_back({"c", "c", Arg::Char, false, false});
  out.push_back({"s", "s", Arg::String, false, true});
  out.push_back({"p", "lx", Arg::Pointer, false, false});
  return out;
}

const char *const kWidths[] = {"", "1", "5", "12", "*"};
const char *const kPrecisions[] = {"", ".", ".0", ".1", ".4", ".13", ".*"};
const int kStarValues[] = {0, 3, 9, -1, -7};

const int kInts[] = {0, 1, -1, 42, -42, 70000, 2147483647, -2147483647 - 1};
const long kLongs[] = {0, 7, -7, 123456789012L, -9223372036854775807L - 1};
const long long kInt64s[] = {
    0, 5, -5, 1LL << 40, -(1LL << 40), 9223372036854775807LL, -9223372036854775807LL - 1};
// Halfway cases of the binary value (0.125, 2.5, ...), numbers whose rounding moves the
// exponent (9.9999999, 999999.5), the extremes and the values that are not numbers.
const double kDoubles[] = {0.0,
                           -0.0,
                           1.0,
                           -2.5,
                           3.14159265358979,
                           1e-7,
                           6.02e23,
                           1e300,
                           0.5,
                           0.125,
                           1.5,
                           2.5,
                           0.1,
                           1e-5,
                           9.9999999,
                           999999.5,
                           123456789.0,
                           5e-324,
                           1.7976931348623157e308,
                           -HUGE_VAL,
                           NAN,
                           -NAN};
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
#define ZN_CALL(x) \
  return nstar == 0 ? fn(x) : nstar == 1 ? fn(stars[0], x) : fn(stars[0], stars[1], x)
    case Arg::Int:
    case Arg::Char:
      ZN_CALL(v.i);
    case Arg::Long:
      ZN_CALL(v.l);
    case Arg::Int64:
      ZN_CALL(v.ll);
    case Arg::Double:
      ZN_CALL(v.d);
    case Arg::String:
      ZN_CALL(v.s);
    case Arg::Pointer:
      ZN_CALL(v.p);
#undef ZN_CALL
  }
  return 0;
}

std::vector<Value> ValuesFor(Arg arg) {
  std::vector<Value> out;
  Value v;
  v.arg = arg;
  switch (arg) {
    case Arg::Int:
      for (int x : kInts) {
        v.i = x;
        out.push_back(v);
      }
      break;
    case Arg::Char:
      for (int x : kChars) {
        v.i = x;
        out.push_back(v);
      }
      break;
    case Arg::Long:
      for (long x : kLongs) {
        v.l = x;
        out.push_back(v);
      }
      break;
    case Arg::Int64:
      for (long long x : kInt64s) {
        v.ll = x;
        out.push_back(v);
      }
      break;
    case Arg::Double:
      for (double x : kDoubles) {
        v.d = x;
        out.push_back(v);
      }
      break;
    case Arg::String:
      for (const char *x : kStrings) {
        v.s = x;
        out.push_back(v);
      }
      break;
    case Arg::Pointer:
      for (uintptr_t x : {uintptr_t{0x1234}, uintptr_t{0x7fffdeadbeef}}) {
        v.p = reinterpret_cast<void *>(x);
        out.push_back(v);
      }
      break;
  }
  return out;
}

TEST(ZnSprintfDifferential, AgreesWithTheCLibrary) {
  long checked = 0;
  int failures = 0;
  for (const Conversion &conv : Conversions()) {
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
              int stars[2], cstars[2];
              int k = 0;
              if (std::strcmp(width, "*") == 0) {
                cstars[k] = sw < 0 ? 0 : sw;
                stars[k++] = sw;
              }
              if (std::strcmp(prec, ".*") == 0) {
                cstars[k] = sp;
                stars[k++] = sp;
              }
              if (nstar < 2 && sp != kStarValues[0]) continue;
              if (nstar < 1 && sw != kStarValues[0]) continue;
              for (const Value &v : ValuesFor(conv.arg)) {
                char cbuf[512];
                Invoke(
                    [&](auto... a) {
                      return std::snprintf(cbuf, sizeof cbuf, theirs.c_str(), a...);
                    },
                    nstar, cstars, v);
                std::string expected = cbuf;
                // Whole, and cut at the sizes around the interesting places.
                std::vector<int> sizes = {1,
                                          2,
                                          static_cast<int>(expected.size() / 2) + 1,
                                          static_cast<int>(expected.size()),
                                          static_cast<int>(expected.size()) + 1,
                                          400};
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
                  for (size_t i = static_cast<size_t>(size); i < sizeof area; i++)
                    guard &= area[i] == '#';
                  bool ok = area == want && guard &&
                            r == (expected.size() + 1 <= static_cast<size_t>(size) ? 0 : -1) &&
                            needed == static_cast<int>(expected.size()) + 1;
                  checked++;
                  if (!ok && ++failures <= 20)
                    ADD_FAILURE() << "format " << ours << " size " << size << ": got \"" << area
                                  << "\" r=" << r << " needed=" << needed << ", want \"" << want
                                  << "\" needed=" << expected.size() + 1
                                  << (guard ? "" : " (wrote past)");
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

// Calls a formatter with the value first, then a text and two '*' values, as the
// positional formats below expect.
template <typename Fn>
int InvokePositional(Fn fn, const Value &v, int sw, int sp) {
  switch (v.arg) {
    case Arg::Int:
    case Arg::Char:
      return fn(v.i, "ab", sw, sp);
    case Arg::Long:
      return fn(v.l, "ab", sw, sp);
    case Arg::Int64:
      return fn(v.ll, "ab", sw, sp);
    case Arg::Double:
      return fn(v.d, "ab", sw, sp);
    case Arg::String:
      return fn(v.s, "ab", sw, sp);
    case Arg::Pointer:
      return fn(v.p, "ab", sw, sp);
  }
  return 0;
}

// The same conversions through the positional road (both passes, the argument tables),
// the value printed after an argument that comes later in the list and with '*' widths and
// precisions taken from positions after it; the C library reads positions too.
TEST(ZnSprintfDifferential, PositionalAgreesWithTheCLibrary) {
  const char *const widths[] = {"", "6", "*3$"};
  const char *const precisions[] = {"", ".3", ".*4$"};
  long checked = 0;
  int failures = 0;
  for (const Conversion &conv : Conversions()) {
    for (int bits = 0; bits < 32; bits++) {
      std::string flags = Flags(bits, conv.alt);
      if (flags == "!") continue;
      if (conv.arg == Arg::Pointer && flags.find_first_of("+ ") != std::string::npos) continue;
      for (const char *width : widths) {
        for (const char *prec : precisions) {
          if (*prec && !conv.precision) continue;
          std::string cflags = conv.arg == Arg::Pointer ? flags + '#' : flags;
          // Positions 3 and 4 are printed as well, so that every position is used.
          std::string ours = "[%2$s]%1$" + flags + width + prec + conv.letters + "<%3$d,%4$d>";
          std::string theirs = "[%2$s]%1$" + cflags + width + prec + conv.cLetters + "<%3$d,%4$d>";
          for (int sw : {0, 7}) {
            for (int sp : {-1, 0, 2}) {
              for (const Value &v : ValuesFor(conv.arg)) {
                char want[512], got[512];
                int n = InvokePositional(
                    [&](auto... a) {
                      return std::snprintf(want, sizeof want, theirs.c_str(), a...);
                    },
                    v, sw, sp);
                int needed = 0;
                int r = InvokePositional(
                    [&](auto... a) { return ZnCall(got, sizeof got, &needed, ours.c_str(), a...); },
                    v, sw, sp);
                checked++;
                if ((std::strcmp(got, want) != 0 || r != 0 || needed != n + 1) && ++failures <= 20)
                  ADD_FAILURE() << "format " << ours << " with " << sw << ", " << sp << ": got \""
                                << got << "\", want \"" << want << "\"";
              }
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
  EXPECT_GT(checked, 50000);
}

}  // namespace
