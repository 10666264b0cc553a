/* A program compiled as C names its error log. */
#include "znlib/znErrOut.h"

#include "test_znErrLog_c.h"

void znCTestLogAs(const char *program, const char *text) {
  znErrLogSetProgram(program);
  znErrReportText(NULL, "c", ZN_SEV_ERROR, text);
}
