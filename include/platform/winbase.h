/* The platform's name <winbase.h>: kernel services: files, environment, modules, processes. */
#ifndef TOLVEN_PLATFORM_WINBASE_H
#define TOLVEN_PLATFORM_WINBASE_H
#ifndef RC_INVOKED
#include <win32/winbase.h>
#endif
#endif
