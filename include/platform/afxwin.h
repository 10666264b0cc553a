/* The platform's name <afxwin.h>: the framework whole: windows, dialogs, controls, the application.
 */
#ifndef TOLVEN_PLATFORM_AFXWIN_H
#define TOLVEN_PLATFORM_AFXWIN_H
#include "afxres.h"
#ifndef RC_INVOKED
#include <afx/afxwin.h>
#endif
#endif
