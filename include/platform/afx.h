/* The platform's name <afx.h>: the framework whole. */
#ifndef TOLVEN_PLATFORM_AFX_H
#define TOLVEN_PLATFORM_AFX_H
#include "afxres.h"
#ifndef RC_INVOKED
#include <afx/afx.h>
#endif
#endif
