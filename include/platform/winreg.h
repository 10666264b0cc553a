/* The platform's name <winreg.h>: the registry. */
#ifndef TOLVEN_PLATFORM_WINREG_H
#define TOLVEN_PLATFORM_WINREG_H
#ifndef RC_INVOKED
#include <win32/winreg.h>
#endif
#endif
