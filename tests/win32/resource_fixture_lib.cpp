// A library that carries resources of its own, for the resource tests.
#include "win32/windef.h"

TOLVEN_API int resource_fixture_anchor(void) { return 1; }
