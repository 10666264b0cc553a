/* The platform's name <afxdisp.h>: automation clients: dispatch drivers and their exceptions. */
#ifndef TOLVEN_PLATFORM_AFXDISP_H
#define TOLVEN_PLATFORM_AFXDISP_H
#include "afxres.h"
#ifndef RC_INVOKED
#include <ole/afxdisp.h>
#endif
#endif
