/* znlib: the foundation library, every module header in one. */
#ifndef TOLVEN_ZNLIB_ZNLIB_H
#define TOLVEN_ZNLIB_ZNLIB_H

#include "znlib/znMem.h"
#include "znlib/znMemFl.h"
#include "znlib/znStr.h"
#include "znlib/znHash.h"
#include "znlib/znExit.h"
#include "znlib/znRegexp.h"
#include "znlib/znFmt.h"
#include "znlib/znSprintf.h"
#include "znlib/znErr.h"
#include "znlib/znErrOut.h"
#include "znlib/znPath.h"
#include "znlib/znAdir.h"
#include "znlib/znDufsB.h"
#include "znlib/znMsg.h"
#include "znlib/znmsgcmp.h"
#include "znlib/znCvt.h"
#include "znlib/znValue.h"

#endif
