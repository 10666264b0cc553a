/* The platform's name <windef.h>: the basic types. */
#ifndef TOLVEN_PLATFORM_WINDEF_H
#define TOLVEN_PLATFORM_WINDEF_H
#ifndef RC_INVOKED
#include <win32/windef.h>
#endif
#endif
