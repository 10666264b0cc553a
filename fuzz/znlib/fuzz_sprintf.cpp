// znFmtParse and znSnprintf on mutated formats.  The first byte picks the buffer size; the
// rest is the format.  Every argument slot holds a pointer to a roomy scratch text (so %s and
// %n are safe whatever the conversion) and every floating slot a double.  A refused format
// is an expected outcome; a write past the buffer, a wrong length or a crash is a fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "znlib/znFmt.h"
#include "znlib/znSprintf.h"

namespace {

// Few enough arguments that every one the format reads was passed; small enough numbers
// that a precision cannot ask for gigabytes.  A '*' width reads a pointer as its number and
// may be huge, which the engine only counts; a '*' precision would be as huge, and the
// run-time writes every one of its digits, so it is left out.
bool Tame(const std::string &format) {
  int slots = 0;
  size_t digits = 0;
  for (size_t i = 0; i < format.size(); i++) {
    char c = format[i];
    if (c == '*' && i > 0 && format[i - 1] == '.') return false;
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

int CountSegments(const znFmtSegT *seg, void *data) {
  ++*static_cast<int *>(data);
  return znFmtSegKind(seg) != ZN_FMT_ERROR;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  fuzzsvc::Dir();
  const int bufSize = 1 + data[0] % 64;
  std::string format(reinterpret_cast<const char *>(data + 1), size - 1);
  format = format.substr(0, format.find('\0'));
  if (format.size() > 96 || !Tame(format)) return 0;

  int segments = 0;
  znFmtParse(format.c_str(), CountSegments, &segments);

  static char scratch[256] = "scratch text";
  void *p = scratch;
  double d = 2.5;
  char *buf = static_cast<char *>(std::malloc(static_cast<size_t>(bufSize)));
  fuzzsvc::Guarded([&] {
    char wide[1024];
    std::memcpy(scratch, "scratch text", 13);  // %n of an earlier run may have written into it
    int r = znSnprintf(buf, bufSize, format.c_str(), p, p, p, p, p, p, p, p, p, p, d, d, d, d, d,
                       d, d, d, d, d);
    std::memcpy(scratch, "scratch text", 13);
    int rw = znSnprintf(wide, sizeof wide, format.c_str(), p, p, p, p, p, p, p, p, p, p, d, d, d,
                        d, d, d, d, d, d, d);
    size_t len = std::strlen(buf);
    if (len >= static_cast<size_t>(bufSize)) std::abort();
    if (rw == 0 && std::strncmp(buf, wide, len) != 0) {  // a cut keeps a prefix
      std::fprintf(stderr, "size %d r=%d [%s]\nwide [%s]\n", bufSize, r, buf, wide);
      std::abort();
    }
    if (r == 0 && rw == 0 && std::strcmp(buf, wide) != 0) std::abort();
  });
  std::free(buf);
  return 0;
}
