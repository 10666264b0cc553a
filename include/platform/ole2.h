/* The platform's name <ole2.h>: automation initialisation, class lookup and IDispatch. */
#ifndef TOLVEN_PLATFORM_OLE2_H
#define TOLVEN_PLATFORM_OLE2_H
#ifndef RC_INVOKED
#include <ole/ole2.h>
#endif
#endif
