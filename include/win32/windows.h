/* The system layer as one header: base types, kernel services, run-time extras, message
 * boxes, and the registry, resources and version resources when they are present. */
#ifndef TOLVEN_WIN32_WINDOWS_H
#define TOLVEN_WIN32_WINDOWS_H

#include "windef.h"
#include "winerror.h"
#include "winbase.h"
#include "winuser.h"
#include "crt.h"

#if __has_include("winreg.h")
#include "winreg.h"
#endif
#if __has_include("winres.h")
#include "winres.h"
#endif
#if __has_include("winver.h")
#include "winver.h"
#endif

#endif
