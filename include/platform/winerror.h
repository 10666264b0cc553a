/* The platform's name <winerror.h>: error codes. */
#ifndef TOLVEN_PLATFORM_WINERROR_H
#define TOLVEN_PLATFORM_WINERROR_H
#ifndef RC_INVOKED
#include <win32/winerror.h>
#endif
#endif
