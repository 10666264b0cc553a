// The suite key and the reading rule every reader of it follows: at most 256 bytes of stored
// text, terminated after the bytes read, so that texts written with and without their
// terminating zero read back alike.  Also the name this library is loaded by.
#ifndef TOLVEN_SUITE_SUITESTORE_H
#define TOLVEN_SUITE_SUITESTORE_H
#include <win32/windows.h>

namespace tolven::suite {

inline constexpr const char kZentravaKey[] = "Software\\Zentrava";
inline constexpr const char kOfficeKey[] = "Software\\Zentrava\\Ambrel_Office";
inline constexpr const char kActiveProject[] = "ActiveProject";
inline constexpr const char kActiveProjectDir[] = "ActiveProjectDir";

// The module name of this library, for its own version resource and resources.
#if TOLVEN32
inline constexpr const char kLibraryModule[] = "TOLVEN32.DLL";
#else
inline constexpr const char kLibraryModule[] = "TOLVEN73.DLL";
#endif

// One result area: 256 bytes of text and its terminator.
using ResultArea = char[257];

// Reads a value of an open key into the area; null when it is missing or too long.
LPCSTR ReadText(HKEY hKey, LPCSTR lpszValue, ResultArea &area);

}  // namespace tolven::suite

#endif
