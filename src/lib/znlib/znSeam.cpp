// Hand-over from the core modules to formatting and error output.
#include "znSeam.h"

#include <cstdarg>

#include "znlib/znErr.h"
#include "znlib/znErrOut.h"
#include "znlib/znSprintf.h"

int znSeamFormat(char *buf, int size, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = znVsnprintf(buf, size, format, ap);
  va_end(ap);
  return r;
}

const char *znSeamStaticFormat(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  const char *text = znStaticVsprintf(format, ap);
  va_end(ap);
  return text;
}

void znSeamPrintf(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  znErrVprintf(format, ap);
  va_end(ap);
}

void znSeamInternalError(const char *source, const char *text) {
  znErrReportDirect(source, ZN_SEV_INTERNAL, text);
  znErrExit();  // an internal error never comes back from the output handler
}

void znSeamPreExit(void) { znPreExit(); }

void znSeamErrExit(void) { znErrExit(); }
