// A small library for the module tests: named exports, two ordinals, and a function that
// is not exported.  Built twice: the twin gives another answer under the same names.
#include "win32/windows.h"

#ifndef TESTMOD_ANSWER
#define TESTMOD_ANSWER 42
#endif

static int g_anchor;  // an address of this very module, whatever the names are bound to

TOLVEN_API int testmod_answer(void) { return TESTMOD_ANSWER; }
TOLVEN_API int testmod_twice(int x) { return 2 * x; }
TOLVEN_API HMODULE testmod_self(void) { return tolvenModuleFromAddress(&g_anchor); }
extern "C" __attribute__((visibility("hidden"))) int testmod_hidden(void) { return 7; }

TOLVEN_EXPORT_ORDINAL(5, testmod_answer);
TOLVEN_EXPORT_ORDINAL(6, testmod_twice);
