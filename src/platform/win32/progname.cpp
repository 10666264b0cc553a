// The running program's name as the framework's application object gives it, kept here
// because the layers that need it (the error log) sit beside the framework, not above it.
#include "win32/progname.h"

#include <cstdio>

namespace {

char g_name[256];

}  // namespace

void tolvenSetProgramName(const char *name) {
  std::snprintf(g_name, sizeof g_name, "%s", name ? name : "");
}

const char *tolvenGetProgramName(void) { return g_name[0] ? g_name : nullptr; }
