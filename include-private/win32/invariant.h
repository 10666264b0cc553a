// Debug checks of what the code takes for granted: a lock its caller holds, a pointer that is
// never null, a count that must agree with the table it counts.  A broken invariant stops the
// program at once with the place and the condition, before the damage spreads; builds with
// NDEBUG compile the checks away (the condition is not evaluated, but still compiled, so it
// cannot rot).  Private to the tree's libraries: not installed.
#ifndef TOLVEN_WIN32_INVARIANT_H
#define TOLVEN_WIN32_INVARIANT_H

#include <cstdio>
#include <cstdlib>

namespace tolven::invariant {

[[noreturn]] inline void Broken(const char *condition, const char *file, int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace tolven::invariant

#ifdef NDEBUG
#define TOLVEN_INVARIANT(condition) static_cast<void>(sizeof((condition) ? 1 : 0))
#else
#define TOLVEN_INVARIANT(condition) \
  ((condition) ? static_cast<void>(0) : ::tolven::invariant::Broken(#condition, __FILE__, __LINE__))
#endif

#endif
