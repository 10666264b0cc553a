/* The platform's name <afxdlgs.h>: the framework's common dialogs.
 * CFileDialog is the one that exists; it is part of the framework itself. */
#ifndef TOLVEN_PLATFORM_AFXDLGS_H
#define TOLVEN_PLATFORM_AFXDLGS_H
#include "afxres.h"
#ifndef RC_INVOKED
#include <afx/afxwin.h>
#endif
#endif
