/* Automation start-up, class lookup, object creation and the running-object table.
 *
 * OleInitialize/OleUninitialize count per thread; the calls that reach servers
 * (GetActiveObject, CoCreateInstance, GetRunningObjectTable) answer CO_E_NOTINITIALIZED on a
 * thread that has not initialised.  Class ids come from HKEY_CLASSES_ROOT:
 *   <ProgID>\CLSID                         (default value) "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
 *   CLSID\{...}\ProgID                     (default value) the program identifier
 *   CLSID\{...}\LocalServer32              (default value) the server's command line
 * A running server owns the bus name that its class id gives (see oleserver.h), so the lookups
 * below never start anything except CoCreateInstance, which runs the LocalServer32 command
 * with " /Automation" appended when no server of the class is on the bus. */
#ifndef TOLVEN_OLE_OLE2_H
#define TOLVEN_OLE_OLE2_H

#include <ole/oleauto.h>

/* Class contexts; every class is served by a separate program here, so all of them mean
 * "a local server". */
#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER)

/* S_OK on a thread's first call, S_FALSE on nested ones; each needs an OleUninitialize. */
TOLVEN_API HRESULT OleInitialize(LPVOID pvReserved);
TOLVEN_API void OleUninitialize(void);
TOLVEN_API HRESULT CoInitialize(LPVOID pvReserved);
TOLVEN_API void CoUninitialize(void);

/* Class ids and their text form "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (38 characters). */
TOLVEN_API HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);
TOLVEN_API int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
/* CO_E_CLASSSTRING when the program identifier is not registered or its class id is not a
 * class id; REGDB_E_READREGDB when the registry cannot be read. */
TOLVEN_API HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID pclsid);
/* The program identifier registered for a class; the text is freed with CoTaskMemFree. */
TOLVEN_API HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR *lplpszProgID);

TOLVEN_API LPVOID CoTaskMemAlloc(SIZE_T cb);
TOLVEN_API void CoTaskMemFree(LPVOID pv);

/* The running server of a class: S_OK and a reference, or MK_E_UNAVAILABLE when none runs
 * (also when the session bus cannot be reached).  E_ACCESSDENIED when the program that owns
 * the class's bus name is not the class's registered LocalServer32 program (nor the calling
 * process); such an owner is never called, here or by CoCreateInstance. */
TOLVEN_API HRESULT GetActiveObject(REFCLSID rclsid, LPVOID pvReserved, IUnknown **ppunk);

/* A reference to the application object of a server of the class: the running one, or one
 * started from LocalServer32 and waited for (TOLVEN_OLE_TIMEOUT_MS).  REGDB_E_CLASSNOTREG
 * without a LocalServer32 command, CO_E_SERVER_EXEC_FAILURE when the program cannot be run or
 * does not appear on the bus in time, E_ACCESSDENIED as for GetActiveObject,
 * CLASS_E_NOAGGREGATION with an outer object.  The program started is exactly the one the
 * owner of the name is checked against. */
TOLVEN_API HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext,
                                    REFIID riid, LPVOID *ppv);

/* Running objects.  The table is read from the bus: one moniker per running server of a
 * registered class.  A moniker's display name is "!{CLSID}" followed by the class's program
 * identifier when the registry names one ("!{...} Penmoor.Application"). */
struct IBindCtx;
struct IMoniker;
struct IEnumMoniker;
struct IRunningObjectTable;
typedef IBindCtx *LPBC, *LPBINDCTX;
typedef IMoniker *LPMONIKER;
typedef IEnumMoniker *LPENUMMONIKER;
typedef IRunningObjectTable *LPRUNNINGOBJECTTABLE;

struct TOLVEN_EXPORT IBindCtx : IUnknown {
 protected:
  ~IBindCtx() = default;
};

struct TOLVEN_EXPORT IMoniker : IUnknown {
  /* MK_E_UNAVAILABLE once the server behind the moniker has left the bus. */
  virtual HRESULT GetDisplayName(IBindCtx *pbc, IMoniker *pmkToLeft, LPOLESTR *ppszDisplayName) = 0;
  /* S_OK while the server is on the bus, S_FALSE after. */
  virtual HRESULT IsRunning(IBindCtx *pbc, IMoniker *pmkToLeft, IMoniker *pmkNewlyRunning) = 0;
  virtual HRESULT GetClassID(CLSID *pClassID) = 0;

 protected:
  ~IMoniker() = default;
};

struct TOLVEN_EXPORT IEnumMoniker : IUnknown {
  virtual HRESULT Next(ULONG celt, IMoniker **rgelt, ULONG *pceltFetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumMoniker **ppenum) = 0;

 protected:
  ~IEnumMoniker() = default;
};

struct TOLVEN_EXPORT IRunningObjectTable : IUnknown {
  /* A snapshot of the running servers taken now; RPC_E_DISCONNECTED when the bus is gone. */
  virtual HRESULT EnumRunning(IEnumMoniker **ppenumMoniker) = 0;
  /* The running object behind the moniker; MK_E_UNAVAILABLE when it has gone. */
  virtual HRESULT GetObject(IMoniker *pmkObjectName, IUnknown **ppunkObject) = 0;
  virtual HRESULT IsRunning(IMoniker *pmkObjectName) = 0;

 protected:
  ~IRunningObjectTable() = default;
};

/* RPC_E_DISCONNECTED (and no table) when the session bus cannot be reached. */
TOLVEN_API HRESULT GetRunningObjectTable(DWORD reserved, LPRUNNINGOBJECTTABLE *pprot);
TOLVEN_API HRESULT CreateBindCtx(DWORD reserved, LPBC *ppbc);

#endif
