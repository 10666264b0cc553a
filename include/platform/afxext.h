/* The platform's name <afxext.h>: the framework's extension classes.
 * Those that exist (CFrameWnd's MDI kin among them) are part of the framework itself. */
#ifndef TOLVEN_PLATFORM_AFXEXT_H
#define TOLVEN_PLATFORM_AFXEXT_H
#include "afxres.h"
#ifndef RC_INVOKED
#include <afx/afxwin.h>
#endif
#endif
