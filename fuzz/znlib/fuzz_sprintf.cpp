// znFmtParse and znSnprintf on mutated formats, checked against themselves and against the
// C library.  The first byte picks the buffer size, the next twelve pick the values of the
// integer argument slots, the rest is the format.  The slots are laid out from the format's
// own segments: a slot printed as a string, a pointer or a count gets a roomy scratch text,
// any other slot a number, and the floating slots fixed doubles.  A refused format is an
// expected outcome; a write past the buffer, a wrong length, a crash, or a text that differs
// from snprintf's for a format C accepts is a fault.
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "znlib/znFmt.h"
#include "znlib/znSprintf.h"

namespace {

constexpr int kSlots = 12;      // integer and pointer slots passed to every call
constexpr int kReals = 10;      // floating slots
constexpr size_t kHeader = 13;  // buffer size, then one byte per integer slot

// Few enough specifications that every argument the format reads was passed (at most eight
// floating ones, so that they all travel in registers whatever the order); small enough
// numbers that a width or precision cannot ask for gigabytes.
bool Tame(const std::string &format) {
  int slots = 0;
  size_t digits = 0;
  for (size_t i = 0; i < format.size(); i++) {
    char c = format[i];
    if (c == '%' || c == '*') slots++;
    digits = (c >= '0' && c <= '9') ? digits + 1 : 0;
    if (digits > 3) return false;
    if (c == '$' && i > 0 && format[i - 1] >= '0' && format[i - 1] <= '9') {
      size_t j = i;
      while (j > 0 && format[j - 1] >= '0' && format[j - 1] <= '9') j--;
      if (std::atoi(format.c_str() + j) > 8) return false;
    }
  }
  return slots <= 8;
}

// What the segments say about the arguments, and the format as C writes it.
enum Use : unsigned char {
  kUnused = 0,
  kNumber = 1,
  kWidth = 2,
  kPrecision = 4,
  kChar = 8,
  kPointer = 16,
  kReal = 32
};

struct Shape {
  bool refused = false;
  bool positional = false;
  bool count = false;  // %hn or %ln: the C library may refuse them in a writable format
  bool own = false;    // a form only the library gives a meaning (a '*' precision on %c)
  unsigned char uses[kSlots + kReals + 1] = {};  // by argument, in reading order
  int args = 0;
  std::string c;  // the C library's form of a sequential format
};

unsigned char UseOf(int type) {
  switch (type & 0xff) {
    case ZN_FMT_ARG_DOUBLE:
      return kReal;
    case ZN_FMT_ARG_CHAR:
      return kChar;
    case ZN_FMT_ARG_STRING:
    case ZN_FMT_ARG_POINTER:
    case ZN_FMT_ARG_SHORTPTR:
    case ZN_FMT_ARG_LONGPTR:
      return kPointer;
    default:
      return kNumber;
  }
}

void Use(Shape &s, int position, unsigned char use) {
  int at = s.positional ? position : ++s.args;
  if (at < 1 || at > kSlots + kReals) return;
  s.uses[at] |= use;
  if (at > s.args) s.args = at;
}

int Survey(const znFmtSegT *seg, void *data) {
  auto &s = *static_cast<Shape *>(data);
  switch (znFmtSegKind(seg)) {
    case ZN_FMT_ERROR:
      s.refused = true;
      return 0;
    case ZN_FMT_LITERAL:
      for (const char *p = znFmtSegText(seg); *p != '\0'; p++)
        s.c += *p == '%' ? "%%" : std::string(1, *p);
      return 1;
    default:
      break;
  }
  int type = znFmtSegArgType(seg);
  const char *conv = znFmtSegConversion(seg);
  const char *flags = znFmtSegFlags(seg);
  if (znFmtSegPosition(seg) != -1) s.positional = true;
  if (conv[std::strlen(conv) - 1] == 'n') s.count = true;
  if (conv[0] == 'c' && (type & ZN_FMT_STAR_PRECISION)) s.own = true;
  if (type & ZN_FMT_STAR_WIDTH) Use(s, znFmtSegWidth(seg), kWidth);
  if (type & ZN_FMT_STAR_PRECISION) Use(s, znFmtSegPrecision(seg), kPrecision);
  Use(s, znFmtSegPosition(seg), UseOf(type));

  s.c += '%';
  if (flags != nullptr) s.c += flags;
  if (conv[0] == 'p') s.c += '#';  // pointers print as prefixed hexadecimal
  if (type & ZN_FMT_STAR_WIDTH)
    s.c += '*';
  else if (znFmtSegWidth(seg) != -1)
    s.c += std::to_string(znFmtSegWidth(seg));
  if (type & ZN_FMT_STAR_PRECISION)
    s.c += ".*";
  else if (znFmtSegPrecision(seg) != -1)
    s.c += "." + std::to_string(znFmtSegPrecision(seg));
  if (conv[0] == 'L')
    s.c += std::string("ll") + conv[1];
  else if (conv[0] == 'p')
    s.c += "lx";
  else
    s.c += conv;
  return 1;
}

int Ours(char *buf, int size, int *needed, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int r = znSprintf(buf, size, needed, format, args);
  va_end(args);
  return r;
}

const long long kNumbers[] = {0,
                              1,
                              -1,
                              7,
                              -42,
                              255,
                              4096,
                              65535,
                              -32768,
                              70000,
                              2147483647LL,
                              -2147483647LL - 1,
                              4294967295LL,
                              1LL << 40,
                              -(1LL << 40),
                              9223372036854775807LL,
                              -9223372036854775807LL - 1};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < kHeader) return 0;
  fuzzsvc::Dir();
  const int bufSize = 1 + data[0] % 64;
  std::string format(reinterpret_cast<const char *>(data + kHeader), size - kHeader);
  format = format.substr(0, format.find('\0'));
  if (format.size() > 96 || !Tame(format)) return 0;

  Shape shape;
  znFmtParse(format.c_str(), Survey, &shape);

  // The slots in reading order: integers and pointers in one sequence, doubles in another.
  // Where a position is read both ways, every integer slot holds the scratch text, so that
  // a slot read as a string is always one; then the '*' values are addresses, and a '*'
  // precision that large would print that many digits, so such a format is left out.
  alignas(16) static char scratch[512];
  void *text = scratch;
  bool mixed = false;
  for (int a = 1; a <= shape.args; a++)
    mixed |= (shape.uses[a] & kReal) && (shape.uses[a] & ~kReal);
  if (mixed && format.find(".*") != std::string::npos) return 0;
  void *ours[kSlots], *theirs[kSlots];
  double reals[kReals] = {2.5, -0.0, 1e300, 3.14159, -1e-7, 0.0, 123456.789, NAN, -INFINITY, 1e15};
  int slot = 0;
  for (int a = 1; a <= shape.args && slot < kSlots; a++) {
    unsigned char u = shape.uses[a];
    if (u & kReal && !mixed) continue;
    uint8_t pick = data[1 + slot];
    long long n = kNumbers[pick % (sizeof kNumbers / sizeof kNumbers[0])];
    if (u & (kWidth | kPrecision)) n = static_cast<int8_t>(pick) % 40;
    if (u & kChar) n = 'A' + pick % 26;  // the library prints nothing for the character 0
    bool pointer = mixed || (u & kPointer) || u == kUnused;
    ours[slot] = pointer ? text : reinterpret_cast<void *>(static_cast<intptr_t>(n));
    // C turns a negative '*' width into left-justification, the library into no width.
    theirs[slot] = !pointer && u == kWidth && n < 0 ? nullptr : ours[slot];
    slot++;
  }
  for (; slot < kSlots; slot++) ours[slot] = theirs[slot] = text;

  char *buf = static_cast<char *>(std::malloc(static_cast<size_t>(bufSize)));
  fuzzsvc::Guarded([&] {
#define ZN_ARGS(v)                                                                              \
  v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], reals[0], reals[1], \
      reals[2], reals[3], reals[4], reals[5], reals[6], reals[7], reals[8], reals[9]
    char wide[1024];
    std::memcpy(scratch, "scratch text", 13);  // %n of an earlier run may have written into it
    int needed = 0;
    int r = Ours(buf, bufSize, &needed, format.c_str(), ZN_ARGS(ours));
    std::memcpy(scratch, "scratch text", 13);
    int rw = znSnprintf(wide, sizeof wide, format.c_str(), ZN_ARGS(ours));
    size_t len = std::strlen(buf);
    if (len >= static_cast<size_t>(bufSize)) std::abort();
    if (rw == 0 && std::strncmp(buf, wide, len) != 0) {  // a cut keeps a prefix
      std::fprintf(stderr, "size %d r=%d [%s]\nwide [%s]\n", bufSize, r, buf, wide);
      std::abort();
    }
    if (r == 0 && rw == 0 && std::strcmp(buf, wide) != 0) std::abort();

    if (shape.refused || shape.positional || shape.count || shape.own || mixed) return;
    char *cbuf = static_cast<char *>(std::malloc(static_cast<size_t>(bufSize)));
    int rc = std::snprintf(cbuf, static_cast<size_t>(bufSize), shape.c.c_str(), ZN_ARGS(theirs));
    bool same =
        rc < 0 || (std::strcmp(buf, cbuf) == 0 && needed == rc + 1 && (r == 0) == (rc < bufSize));
    if (!same) {
      std::fprintf(stderr, "size %d: [%s] gives [%s] length %d; [%s] gives [%s] rc=%d\n", bufSize,
                   format.c_str(), buf, needed - 1, shape.c.c_str(), cbuf, rc);
      std::abort();
    }
    std::free(cbuf);
#undef ZN_ARGS
  });
  std::free(buf);
  return 0;
}
