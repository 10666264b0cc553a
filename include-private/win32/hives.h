/* The registry store's hives as the tree's own programs reach them beyond the registry
 * functions: the registry tool imports a file in one transaction, the support report names
 * the hive files.  Between the tree's own libraries and tools only: not installed. */
#ifndef TOLVEN_WIN32_HIVES_H
#define TOLVEN_WIN32_HIVES_H

#include "win32/winreg.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One transaction over many calls on the hive of a predefined root: every change this
 * process makes to that hive until tolvenRegEndTransaction is kept back, then made whole
 * (commit non-zero) or not at all.  Begin waits for the hive's write lock as a write
 * does and gives ERROR_ACCESS_DENIED for a hive that cannot be written; a call that fails
 * inside the transaction undoes only itself.  Other processes see nothing until the end. */
TOLVEN_API LONG tolvenRegBeginTransaction(HKEY hRoot);
TOLVEN_API LONG tolvenRegEndTransaction(HKEY hRoot, BOOL commit);

/* The host file that holds the hive of a predefined root, or null for any other handle. */
TOLVEN_API const char *tolvenRegHivePath(HKEY hRoot);

#ifdef __cplusplus
}
#endif
#endif
