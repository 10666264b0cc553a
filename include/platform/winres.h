/* The platform's name <winres.h>: resources; in a resource script, the style and answer names
 * of dialog templates and the names of version resources. */
#ifndef TOLVEN_PLATFORM_WINRES_H
#define TOLVEN_PLATFORM_WINRES_H
#include <win32/winres.h>
#include <win32/winver.h>
#endif
