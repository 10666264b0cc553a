/* The platform's name <winver.h>: version resources. */
#ifndef TOLVEN_PLATFORM_WINVER_H
#define TOLVEN_PLATFORM_WINVER_H
#ifdef RC_INVOKED
#include <win32/winver.h>
#else
#include <win32/winver.h>
#endif
#endif
