/* znlib: the foundation library, every module header in one. */
#ifndef TOLVEN_ZNLIB_ZNLIB_H
#define TOLVEN_ZNLIB_ZNLIB_H

#include "znlib/znMem.h"
#include "znlib/znMemFl.h"
#include "znlib/znStr.h"
#include "znlib/znHash.h"
#include "znlib/znExit.h"

/* Modules that are built later join here as their headers appear. */
#ifdef __has_include
#if __has_include("znlib/znFmt.h")
#include "znlib/znFmt.h"
#endif
#if __has_include("znlib/znSprintf.h")
#include "znlib/znSprintf.h"
#endif
#if __has_include("znlib/znRegexp.h")
#include "znlib/znRegexp.h"
#endif
#if __has_include("znlib/znErr.h")
#include "znlib/znErr.h"
#endif
#if __has_include("znlib/znErrOut.h")
#include "znlib/znErrOut.h"
#endif
#if __has_include("znlib/znPath.h")
#include "znlib/znPath.h"
#endif
#if __has_include("znlib/znAdir.h")
#include "znlib/znAdir.h"
#endif
#if __has_include("znlib/znDufsB.h")
#include "znlib/znDufsB.h"
#endif
#if __has_include("znlib/znMsg.h")
#include "znlib/znMsg.h"
#endif
#if __has_include("znlib/znmsgcmp.h")
#include "znlib/znmsgcmp.h"
#endif
#if __has_include("znlib/znCvt.h")
#include "znlib/znCvt.h"
#endif
#if __has_include("znlib/znValue.h")
#include "znlib/znValue.h"
#endif
#endif

#endif
