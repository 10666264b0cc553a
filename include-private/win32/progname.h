/* The running program's name, handed from the application object of the framework to the
 * libraries beneath it that do not link the framework (the foundation library's error log
 * names its file after it).  Between the tree's own libraries only: not installed. */
#ifndef TOLVEN_WIN32_PROGNAME_H
#define TOLVEN_WIN32_PROGNAME_H

#include "win32/windef.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Copies the name (at most 255 characters); null or "" forgets it. */
TOLVEN_API void tolvenSetProgramName(const char *name);
/* The name last set, or null when none was. */
TOLVEN_API const char *tolvenGetProgramName(void);

#ifdef __cplusplus
}
#endif
#endif
