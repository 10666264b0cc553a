/* znExit: the registry of clean-ups that release memory living until exit, so that a
 * memory checker sees a clean heap.  Registrations are kept only when ZN_MEMDBG or
 * ZN_PURIFY is set; the library records them (and an order per routine) but runs none. */
#ifndef TOLVEN_ZNLIB_ZNEXIT_H
#define TOLVEN_ZNLIB_ZNEXIT_H

#include "win32/windef.h"

typedef void (*znExitFuncT)(void *arg);

TOLVEN_API void znExitRegister(znExitFuncT routine, void *arg);
TOLVEN_API void znExitUnregister(znExitFuncT routine, void *arg);
TOLVEN_API int znExitActive(void);
/* Sets the order of every registration of routine; returns the previous order (0 if none). */
TOLVEN_API LONG znOnExitSetOrder(znExitFuncT routine, LONG order);

/* For a program's own exit runner: visits every recorded (routine, argument) pair with the
 * routine's order.  The visitor must not register or unregister. */
typedef void (*znExitVisitT)(znExitFuncT routine, void *arg, LONG order, void *data);
TOLVEN_API void znExitForEach(znExitVisitT visit, void *data);

#endif
