// Reads mutated engineering numbers and writes the values back in every style.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "znlib/znCvt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  const char *s = text.c_str();
  char *end = nullptr;
  const double v = znCvtStrtod(s, &end);
  if (end < s || end > s + text.size()) std::abort();
  // Where the C library reads the same characters (a plain decimal number, nothing scaled),
  // it reads the same value.
  char *theirs = nullptr;
  const double w = std::strtod(s, &theirs);
  if (theirs == end && end != s && std::memcmp(&v, &w, sizeof v) != 0) std::abort();
  double raw = 0;
  if (size >= sizeof raw) std::memcpy(&raw, data, sizeof raw);
  const int digits = size ? 1 + data[size - 1] % 17 : 6;
  for (int style = 0; style <= 3; ++style) {
    for (double value : {v, raw}) {
      const char *out = znCvtDtostr(value, style, digits, 0);
      if (std::strlen(out) >= 160) std::abort();
    }
    // With every significant digit kept, what is written reads back as the same number.
    if (std::isfinite(raw)) {
      const std::string full = znCvtDtostr(raw, style, 17, 0);
      char *fullEnd = nullptr;
      if (znCvtStrtod(full.c_str(), &fullEnd) != raw || *fullEnd) std::abort();
    }
  }
  return 0;
}
