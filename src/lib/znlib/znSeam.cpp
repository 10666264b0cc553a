// Hand-over from the core modules to formatting and error output.
#include "znSeam.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

int znSeamFormat(char *buf, int size, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(buf, static_cast<size_t>(size), format, ap);
  va_end(ap);
  return (n < 0 || n >= size) ? -1 : 0;
}

const char *znSeamStaticFormat(const char *format, ...) {
  static char text[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  return text;
}

void znSeamPrintf(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stderr, format, ap);
  va_end(ap);
}

void znSeamInternalError(const char *source, const char *text) {
  std::fprintf(stderr, "\n*** Fatal error encountered ***\n%s-Z-0: %s\n", source, text);
  znSeamErrExit();
}

void znSeamPreExit(void) {}

void znSeamErrExit(void) {
  std::fputs("Abnormal program termination\n", stderr);
  std::exit(3);
}
