/* The platform's name <windows.h>: the system layer whole. */
#ifndef TOLVEN_PLATFORM_WINDOWS_H
#define TOLVEN_PLATFORM_WINDOWS_H
#ifdef RC_INVOKED
#include <win32/winres.h>
#include <win32/winver.h>
#else
#include <win32/windows.h>
#endif
#endif
