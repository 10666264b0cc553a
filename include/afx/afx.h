// The framework layer: include this (or afxwin.h) for everything.
#ifndef TOLVEN_AFX_AFX_H
#define TOLVEN_AFX_AFX_H
#include <afx/afxmsg.h>
#include <afx/afxobj.h>
#include <afx/afxdc.h>
#include <afx/afxwnd.h>
#include <afx/afxapp.h>
#endif
