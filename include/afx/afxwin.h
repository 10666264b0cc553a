// The framework's customary umbrella name.
#ifndef TOLVEN_AFX_AFXWIN_H
#define TOLVEN_AFX_AFXWIN_H
#include <afx/afx.h>
#endif
