// Engineering numbers: doubles read with scale letters and unit names after them, the way
// circuit simulators write them (m is milli, "meg" is mega, letters in any case), and
// written back in automatic, scientific, engineering or scale-letter form.
#include "znlib/znCvt.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "win32/crt.h"
#include "znlib/znErr.h"
#include "znlib/znMsg.h"

namespace {

char g_text[160];    // the last text of znCvtDtostr
char g_intText[24];  // the last text of the integer helpers

// Scale letters for writing, by exponent from -18 to 12 in steps of 3.  Mega is written
// "Meg": the reader takes a lone m or M as milli, and every text written here must read back
// as the number it was written from.
const char *const kLetters[] = {"a", "f", "p", "n", "u", "m", "", "k", "Meg", "G", "T"};

// Only the C locale's strtod is used, and only for numbers beyond the range of a double (it
// gives the infinity or zero and the range error); numbers are written with a '.' whatever
// locale the program runs in.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  return c;
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// ASCII only: the letters of scale prefixes and units.
inline int Lower(char c) {
  return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : static_cast<unsigned char>(c);
}

// The decimal number at the start of a text: where the reader starts (the minus sign is
// its, a plus sign is not), where its exponent starts (or its end) and its end; end is the
// text itself when there is no number.  Numbers are written in decimal only: hexadecimal,
// "inf" and "nan" are not numbers here, so "0x1f" is the number 0 followed by an x.
// On the way the scan gathers the significant digits and the power of ten, so that most
// numbers need no second reading.
struct Number {
  const char *start, *exponent, *end;
  uint64_t digits;  // the first 19 significant digits as an integer
  int count;        // how many significant digits there are (more than 19: not all held)
  long power;       // the value is digits times ten to this power
  bool negative;
};

constexpr int kHeldDigits = 19;
constexpr long kPowerLimit = 100000;  // far beyond any double; keeps the sums in range

Number ScanNumber(const char *text) {
  Number n{text, text, text, 0, 0, 0, false};
  const char *p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  const char *start = p;
  if (*p == '+') {
    start = ++p;
  } else if (*p == '-') {
    n.negative = true;
    ++p;
  }
  if (!IsDigit(*p) && !(*p == '.' && IsDigit(p[1]))) return n;
  n.start = start;
  // Whether the digit was held (leading zeros are not significant and are not counted).
  auto take = [&n](char c) {
    if (n.count == 0 && c == '0') return false;
    const bool held = n.count < kHeldDigits;
    if (held) n.digits = n.digits * 10 + static_cast<uint64_t>(c - '0');
    ++n.count;
    return held;
  };
  for (; IsDigit(*p); ++p)
    if (!take(*p) && n.count > 0) ++n.power;  // an integer digit not held still scales
  if (*p == '.')
    for (++p; IsDigit(*p); ++p)
      if (take(*p) || n.count == 0) --n.power;
  n.exponent = p;
  if (*p == 'e' || *p == 'E') {
    const char *q = p + 1;
    const bool negative = *q == '-';
    if (*q == '+' || *q == '-') ++q;
    if (IsDigit(*q)) {
      long e = 0;
      for (; IsDigit(*q); ++q)
        if (e < kPowerLimit) e = e * 10 + (*q - '0');
      n.power += negative ? -e : e;
      p = q;
    }
  }
  n.end = p;
  return n;
}

// Exact powers of ten as doubles.
constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The value of a number whose digits fit a double exactly and whose power of ten is one
// (a double too): one multiplication or division, rounded once, is the correctly rounded
// value.  False when the number needs the full reader.
bool QuickValue(const Number &n, int scale, double &value) {
  const long power = n.power + scale;
  if (n.count > kHeldDigits || n.digits > (uint64_t{1} << 53) || power < -22 || power > 22)
    return false;
  const double d = static_cast<double>(n.digits);
  value = power >= 0 ? d * kPowers[power] : d / kPowers[-power];
  if (n.negative) value = -value;
  return true;
}

// The value of the characters FROM to TO (a number as scanned, FROM null-terminated
// somewhere after TO) in the C locale.
double Parse(const char *from, const char *to) {
  double value = 0;
  if (std::from_chars(from, to, value).ec == std::errc::result_out_of_range)
    value = strtod_l(from, nullptr, CLocale());
  return value;
}

// The value of the number times ten to the power SCALE, rounded once: the scale goes into
// the exponent of the text, so that "4.7f" reads as 4.7e-15 does.
double ParseScaled(const Number &n, int scale) {
  double value;
  if (QuickValue(n, scale, value)) return value;
  if (!scale) return Parse(n.start, n.end);
  char text[96];
  const size_t digits = static_cast<size_t>(n.exponent - n.start);
  if (digits + 16 > sizeof text) return Parse(n.start, n.end) * std::pow(10.0, scale);
  long exponent = 0;
  const char *e = n.exponent;
  if (e < n.end) {
    ++e;
    const bool negative = *e == '-';
    if (*e == '+' || *e == '-') ++e;
    for (; e < n.end; ++e)
      if (exponent < kPowerLimit) exponent = exponent * 10 + (*e - '0');
    if (negative) exponent = -exponent;
  }
  std::memcpy(text, n.start, digits);
  text[digits] = 'e';
  char *const last = std::to_chars(text + digits + 1, text + sizeof text - 1, exponent + scale).ptr;
  *last = '\0';
  return Parse(text, last);
}

// How many characters at the start of TEXT spell the start of WORD, in any case.
inline int MatchLen(const char *text, const char *word) {
  int n = 0;
  while (text[n] && word[n] && Lower(text[n]) == Lower(word[n])) ++n;
  return n;
}

// Appends to the output buffer, never past its end.
struct Out {
  size_t len = 0;
  void put(char c) {
    if (len + 1 < sizeof g_text) g_text[len++] = c;
    g_text[len] = 0;
  }
  void puts(const char *s) {
    while (*s) put(*s++);
  }
};

// The digits with K of them before the point (K <= 0: "0." and -K zeros first).
void Fixed(Out &out, const char *digits, int n, int k) {
  if (k <= 0) {
    out.puts("0.");
    for (int i = 0; i < -k; ++i) out.put('0');
    for (int i = 0; i < n; ++i) out.put(digits[i]);
    return;
  }
  for (int i = 0; i < n || i < k; ++i) {
    if (i == k) out.put('.');
    out.put(i < n ? digits[i] : '0');
  }
}

void Scientific(Out &out, const char *digits, int n, int k, int exponent) {
  Fixed(out, digits, n, k);
  char e[16];
  std::snprintf(e, sizeof e, "e%d", exponent);
  out.puts(e);
}

}  // namespace

int znStrMatchLen(const char *text, const char *word) {
  return text && word ? MatchLen(text, word) : 0;
}

double znCvtStrtod(const char *text, char **end) {
  const Number n = ScanNumber(text);
  const char *p = n.end;
  if (p == text) {
    if (end) *end = const_cast<char *>(text);
    return 0;
  }
  int scale = 0;
  const char *word = nullptr;
  switch (Lower(*p)) {
    case 'a':
      scale = -18, word = "atto";
      break;
    case 'f':
      scale = -15, word = "femto";
      break;
    case 'p':
      scale = -12, word = "pico";
      break;
    case 'n':
      scale = -9, word = "nano";
      break;
    case 'u':
      scale = -6;
      break;
    case 'm':
      if (Lower(p[1]) == 'e')
        scale = 6, word = "meg";
      else
        scale = -3, word = "milli";
      break;
    case 'k':
      scale = 3, word = "kilo";
      break;
    case 'g':
      scale = 9, word = "giga";
      break;
    case 't':
      scale = 12, word = "tera";
      break;
    default:
      break;
  }
  const double value = ParseScaled(n, scale);
  if (scale) p += word ? MatchLen(p, word) : 1;  // "u" stands alone
  switch (Lower(*p)) {
    case 'a':
      p += MatchLen(p, "amps");
      break;
    case 'f':
      p += MatchLen(p, "farads");
      break;
    case 'o':
      p += MatchLen(p, "ohms");
      break;
    case 's':
      p += MatchLen(p, "seconds");
      break;
    case 'v':
      p += MatchLen(p, "volts");
      break;
    case 'h': {
      const int hz = MatchLen(p, "hz"), henries = MatchLen(p, "henries");
      p += hz > henries ? hz : henries;
      break;
    }
    default:
      break;
  }
  if (end) *end = const_cast<char *>(p);
  return value;
}

const char *znCvtDtostr(double value, int style, int digits, double threshold) {
  if (style < ZN_CVT_AUTO || style > ZN_CVT_SCALED)
    znErrRaiseMsg(ZN_ERR_MISUSE, znErrRoutine("znCvtDtostr"), znMsgLibFile(), 1200);
  Out out;
  const bool zeroForm = style == ZN_CVT_AUTO || style == ZN_CVT_SCALED;
#if TOLVEN32
  const bool nanIsZero = false;
#else
  const bool nanIsZero = true;
#endif
  if ((value >= -threshold && value <= threshold) || (nanIsZero && std::isnan(value))) {
    out.puts(zeroForm ? "0" : "0e0");
    return g_text;
  }
  // Infinities have no digit string; write them as the C library does.
  if (std::isinf(value)) {
    out.puts(value < 0 ? "-inf" : "inf");
    return g_text;
  }
  int point = 0, negative = 0;
  const char *digitBuf = _ecvt(value, digits, &point, &negative);
  if (!digitBuf || !std::isdigit(static_cast<unsigned char>(digitBuf[0]))) {
    out.puts(digitBuf ? digitBuf : "?");
    return g_text;
  }
  int n = static_cast<int>(std::strlen(digitBuf));
  while (n > 0 && digitBuf[n - 1] == '0') --n;
  if (negative) out.put('-');

  switch (style) {
    case ZN_CVT_AUTO: {
      char pText[16];
      const int pLen = std::snprintf(pText, sizeof pText, "%d", point);
      const int e = negative + pLen + n + 1;
      const int f = negative + (point > 0 && point < n ? n + 1
                                : point >= n           ? point
                                                       : n - point + 2);
      if (e + 2 < f)
        Scientific(out, digitBuf, n, 1, point - 1);
      else
        Fixed(out, digitBuf, n, point);
      break;
    }
    case ZN_CVT_SCIENTIFIC:
      Scientific(out, digitBuf, n, 1, point - 1);
      break;
    default: {
      const int r = (((point - 1) % 3) + 3) % 3;
      const int exponent = point - 1 - r;
      if (style == ZN_CVT_SCALED && exponent >= -18 && exponent <= 12) {
        Fixed(out, digitBuf, n, r + 1);
        out.puts(kLetters[(exponent + 18) / 3]);
      } else {
        Scientific(out, digitBuf, n, r + 1, exponent);
      }
    }
  }
  return g_text;
}

const char *znCvtIntToText(int value) {
  std::snprintf(g_intText, sizeof g_intText, "%d", value);
  return g_intText;
}

const char *znCvtLongToText(long value) {
  std::snprintf(g_intText, sizeof g_intText, "%ld", value);
  return g_intText;
}
