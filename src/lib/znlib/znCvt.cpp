// Engineering numbers: doubles read with scale letters and unit names after them, the way
// circuit simulators write them (m is milli, "meg" is mega, letters in any case), and
// written back in automatic, scientific, engineering or scale-letter form.
#include "znlib/znCvt.h"

#include <cctype>
#include <charconv>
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
locale_t cLocale() {
  static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  return c;
}

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the decimal number at the start of TEXT (after blanks and a sign) into VALUE and
// returns the first character after it, or TEXT when there is none.  Numbers are written in
// decimal only: hexadecimal, "inf" and "nan" are not numbers here, so a text such as "0x1f"
// is the number 0 followed by an x.
const char *readNumber(const char *text, double &value) {
  const char *p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  const char *start = p;  // from_chars takes the minus sign but not the plus
  if (*p == '+')
    start = ++p;
  else if (*p == '-')
    ++p;
  if (!isDigit(*p) && !(*p == '.' && isDigit(p[1]))) {
    value = 0;
    return text;
  }
  // The extent of the number bounds the reader, so that a long text is not measured whole.
  while (isDigit(*p)) ++p;
  if (*p == '.')
    for (++p; isDigit(*p);) ++p;
  if (*p == 'e' || *p == 'E') {
    const char *q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (isDigit(*q)) {
      while (isDigit(*q)) ++q;
      p = q;
    }
  }
  const std::from_chars_result r = std::from_chars(start, p, value);
  if (r.ec == std::errc::result_out_of_range) {
    char *end;
    value = strtod_l(start, &end, cLocale());
    return end;
  }
  return r.ptr;
}

// ASCII only: the letters of scale prefixes and units.
inline int lower(char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : static_cast<unsigned char>(c); }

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
void fixed(Out &out, const char *digits, int n, int k) {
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

void scientific(Out &out, const char *digits, int n, int k, int exponent) {
  fixed(out, digits, n, k);
  char e[16];
  std::snprintf(e, sizeof e, "e%d", exponent);
  out.puts(e);
}

}  // namespace

int znStrMatchLen(const char *text, const char *word) {
  if (!text || !word) return 0;
  int n = 0;
  while (text[n] && word[n] && lower(text[n]) == lower(word[n])) ++n;
  return n;
}

double znCvtStrtod(const char *text, char **end) {
  double value;
  const char *p = readNumber(text, value);
  if (p == text || !*p) {
    if (end) *end = const_cast<char *>(p);
    return value;
  }
  double factor = 1;
  const char *word = nullptr;
  switch (lower(*p)) {
    case 'a': factor = 1e-18, word = "atto"; break;
    case 'f': factor = 1e-15, word = "femto"; break;
    case 'p': factor = 1e-12, word = "pico"; break;
    case 'n': factor = 1e-9, word = "nano"; break;
    case 'u': factor = 1e-6; break;
    case 'm':
      if (lower(p[1]) == 'e')
        factor = 1e6, word = "meg";
      else
        factor = 1e-3, word = "milli";
      break;
    case 'k': factor = 1e3, word = "kilo"; break;
    case 'g': factor = 1e9, word = "giga"; break;
    case 't': factor = 1e12, word = "tera"; break;
    default: break;
  }
  if (factor != 1) {
    value *= factor;
    p += word ? znStrMatchLen(p, word) : 1;  // "u" stands alone
  }
  switch (lower(*p)) {
    case 'a': p += znStrMatchLen(p, "amps"); break;
    case 'f': p += znStrMatchLen(p, "farads"); break;
    case 'o': p += znStrMatchLen(p, "ohms"); break;
    case 's': p += znStrMatchLen(p, "seconds"); break;
    case 'v': p += znStrMatchLen(p, "volts"); break;
    case 'h': {
      const int hz = znStrMatchLen(p, "hz"), henries = znStrMatchLen(p, "henries");
      p += hz > henries ? hz : henries;
      break;
    }
    default: break;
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
      const int f = negative + (point > 0 && point < n ? n + 1 : point >= n ? point : n - point + 2);
      if (e + 2 < f)
        scientific(out, digitBuf, n, 1, point - 1);
      else
        fixed(out, digitBuf, n, point);
      break;
    }
    case ZN_CVT_SCIENTIFIC:
      scientific(out, digitBuf, n, 1, point - 1);
      break;
    default: {
      const int r = (((point - 1) % 3) + 3) % 3;
      const int exponent = point - 1 - r;
      if (style == ZN_CVT_SCALED && exponent >= -18 && exponent <= 12) {
        fixed(out, digitBuf, n, r + 1);
        out.puts(kLetters[(exponent + 18) / 3]);
      } else {
        scientific(out, digitBuf, n, r + 1, exponent);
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
