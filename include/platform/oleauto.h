/* The platform's name <oleauto.h>: automation values: VARIANT, BSTR and their helpers. */
#ifndef TOLVEN_PLATFORM_OLEAUTO_H
#define TOLVEN_PLATFORM_OLEAUTO_H
#ifndef RC_INVOKED
#include <ole/oleauto.h>
#endif
#endif
