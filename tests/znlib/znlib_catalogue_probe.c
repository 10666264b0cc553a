/* A C program of znlib that prints the text of a library error.  It is run without ADIR and
 * away from the catalogue, so that the text shows whether the library found its own
 * catalogue beside itself. */
#include <stdio.h>

#include <znlib/znlib.h>

int main(void) {
  znErrT *e = znErrBuild(NULL, znMsgLibFile(), 1003, "absent.zmb");
  printf("%s\n", znErrFormat(e, ZN_CNTX_ALERTBOX));
  znErrRelease(e);
  return 0;
}
