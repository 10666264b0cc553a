/* The platform's name <winuser.h>: windows, messages, menus, dialogs and message boxes. */
#ifndef TOLVEN_PLATFORM_WINUSER_H
#define TOLVEN_PLATFORM_WINUSER_H
#ifndef RC_INVOKED
#include <win32/winuser.h>
#endif
#endif
