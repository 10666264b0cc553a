/* The automation layer as one header: values and the dispatch interface, start-up, class
 * lookup and running objects, and the framework's dispatch drivers and exceptions.  Servers
 * include oleserver.h as well. */
#ifndef TOLVEN_OLE_OLE_H
#define TOLVEN_OLE_OLE_H

#include <ole/oleauto.h>
#include <ole/ole2.h>
#include <ole/afxdisp.h>

#endif
