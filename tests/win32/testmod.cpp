// A small library for the module tests: named exports, two ordinals, and a function that
// is not exported.
#include "win32/windows.h"

TOLVEN_API int testmod_answer(void) { return 42; }
TOLVEN_API int testmod_twice(int x) { return 2 * x; }
TOLVEN_API HMODULE testmod_self(void) {
  return tolvenModuleFromAddress(reinterpret_cast<const void *>(&testmod_self));
}
extern "C" __attribute__((visibility("hidden"))) int testmod_hidden(void) { return 7; }

TOLVEN_EXPORT_ORDINAL(5, testmod_answer);
TOLVEN_EXPORT_ORDINAL(6, testmod_twice);
