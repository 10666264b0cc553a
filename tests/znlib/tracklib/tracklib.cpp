// A stand-in for the suite library's tracker entry point: each text it is given is
// appended, with a line of its own after it, to tracked.txt in the test's directory.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "win32/windef.h"

TOLVEN_API BOOL WINAPI amOfficeTrackErrors(const char *text) {
  const char *dir = std::getenv("TOLVEN_TEST_DIR");
  std::string path = std::string(dir ? dir : ".") + "/tracked.txt";
  if (FILE *f = std::fopen(path.c_str(), "a")) {
    std::fprintf(f, "%s\n--\n", text ? text : "(null)");
    std::fclose(f);
  }
  return TRUE;
}
