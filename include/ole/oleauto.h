/* Automation values and the dispatch interface: class ids, BSTR texts, VARIANT values,
 * DISPPARAMS, EXCEPINFO, IUnknown and IDispatch, and the result codes the automation layer
 * returns.  Texts are narrow (UTF-8) throughout, like the rest of the platform layer. */
#ifndef TOLVEN_OLE_OLEAUTO_H
#define TOLVEN_OLE_OLEAUTO_H

#ifndef __cplusplus
#error "the automation layer is C++ only"
#endif

#include <win32/windef.h>
#include <win32/winerror.h>

typedef LONG SCODE;

/* Result codes.  The values are the platform's, so callers that compare them keep working. */
#define TOLVEN_HR(x) ((HRESULT)(x))
#ifndef E_UNEXPECTED
#define E_UNEXPECTED TOLVEN_HR(0x8000FFFFL)
#define E_NOTIMPL TOLVEN_HR(0x80004001L)
#define E_NOINTERFACE TOLVEN_HR(0x80004002L)
#define E_POINTER TOLVEN_HR(0x80004003L)
#define E_FAIL TOLVEN_HR(0x80004005L)
#define E_ACCESSDENIED TOLVEN_HR(0x80070005L)
#define E_OUTOFMEMORY TOLVEN_HR(0x8007000EL)
#define E_INVALIDARG TOLVEN_HR(0x80070057L)
#endif
#define CLASS_E_NOAGGREGATION TOLVEN_HR(0x80040110L)
#define REGDB_E_CLASSNOTREG TOLVEN_HR(0x80040154L)
#define REGDB_E_READREGDB TOLVEN_HR(0x80040150L)
#define REGDB_E_WRITEREGDB TOLVEN_HR(0x80040151L)
#define CO_E_NOTINITIALIZED TOLVEN_HR(0x800401F0L)
#define CO_E_CLASSSTRING TOLVEN_HR(0x800401F3L)
#define CO_E_APPNOTFOUND TOLVEN_HR(0x800401F5L)
#define CO_E_SERVER_EXEC_FAILURE TOLVEN_HR(0x80080005L)
#define MK_E_UNAVAILABLE TOLVEN_HR(0x800401E3L)
#define MK_E_NOOBJECT TOLVEN_HR(0x800401E5L)
#define RPC_E_SERVERDIED TOLVEN_HR(0x80010007L)
#define RPC_E_DISCONNECTED TOLVEN_HR(0x80010108L)
#define RPC_E_TIMEOUT TOLVEN_HR(0x8001011FL)
#define DISP_E_UNKNOWNINTERFACE TOLVEN_HR(0x80020001L)
#define DISP_E_MEMBERNOTFOUND TOLVEN_HR(0x80020003L)
#define DISP_E_PARAMNOTFOUND TOLVEN_HR(0x80020004L)
#define DISP_E_TYPEMISMATCH TOLVEN_HR(0x80020005L)
#define DISP_E_UNKNOWNNAME TOLVEN_HR(0x80020006L)
#define DISP_E_BADVARTYPE TOLVEN_HR(0x80020008L)
#define DISP_E_EXCEPTION TOLVEN_HR(0x80020009L)
#define DISP_E_BADPARAMCOUNT TOLVEN_HR(0x8002000EL)
#define GetScode(hr) ((SCODE)(hr))
#define ResultFromScode(sc) ((HRESULT)(sc))

/* Class and interface identifiers. */
typedef struct _GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
} GUID;
typedef GUID CLSID, IID;
typedef CLSID *LPCLSID;
typedef IID *LPIID;
#define REFGUID const GUID &
#define REFCLSID const CLSID &
#define REFIID const IID &

inline bool IsEqualGUID(REFGUID a, REFGUID b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
#define IsEqualCLSID(a, b) IsEqualGUID(a, b)
#define IsEqualIID(a, b) IsEqualGUID(a, b)
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }

extern "C" TOLVEN_EXPORT const GUID GUID_NULL;
extern "C" TOLVEN_EXPORT const IID IID_IUnknown;
extern "C" TOLVEN_EXPORT const IID IID_IDispatch;
#define CLSID_NULL GUID_NULL
#define IID_NULL GUID_NULL

/* Automation texts: a BSTR is a counted, zero-terminated text allocated by SysAllocString*;
 * a null BSTR reads as the empty text. */
typedef char OLECHAR;
typedef OLECHAR *LPOLESTR;
typedef const OLECHAR *LPCOLESTR;
typedef OLECHAR *BSTR;
#define OLESTR(s) s

typedef short VARIANT_BOOL;
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

typedef unsigned short VARTYPE;
enum VARENUM {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13
};

typedef LONG DISPID;
typedef DISPID MEMBERID;
typedef DWORD LCID;
#define DISPID_UNKNOWN ((DISPID)-1)
#define DISPID_VALUE ((DISPID)0)
#define DISPID_PROPERTYPUT ((DISPID)-3)
#define LOCALE_USER_DEFAULT ((LCID)0x0400)
#define LOCALE_SYSTEM_DEFAULT ((LCID)0x0800)

/* Invoke kinds (wFlags). */
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

struct IUnknown;
struct IDispatch;
typedef IUnknown *LPUNKNOWN;
typedef IDispatch *LPDISPATCH;

typedef struct tagVARIANT {
  VARTYPE vt;
  WORD wReserved1, wReserved2, wReserved3;
  union {
    LONG lVal;
    SHORT iVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    BSTR bstrVal;
    IUnknown *punkVal;
    IDispatch *pdispVal;
  };
} VARIANT, VARIANTARG, *LPVARIANT, *LPVARIANTARG;

#define V_VT(v) ((v)->vt)
#define V_I4(v) ((v)->lVal)
#define V_I2(v) ((v)->iVal)
#define V_BOOL(v) ((v)->boolVal)
#define V_BSTR(v) ((v)->bstrVal)
#define V_UNKNOWN(v) ((v)->punkVal)
#define V_DISPATCH(v) ((v)->pdispVal)
#define V_ERROR(v) ((v)->scode)

/* Arguments of one Invoke.  As on the platform, rgvarg holds them last to first; a property
 * put passes its value as the one named argument DISPID_PROPERTYPUT. */
typedef struct tagDISPPARAMS {
  VARIANTARG *rgvarg;
  DISPID *rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
} DISPPARAMS;

/* What a server reports when a member fails (Invoke returns DISP_E_EXCEPTION). */
typedef struct tagEXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  PVOID pvReserved;
  HRESULT (*pfnDeferredFillIn)(struct tagEXCEPINFO *);
  SCODE scode;
} EXCEPINFO, *LPEXCEPINFO;

struct ITypeInfo;

/* Reference-counted interfaces.  Objects are released through Release, never deleted. */
struct TOLVEN_EXPORT IUnknown {
  virtual HRESULT QueryInterface(REFIID riid, void **ppv) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

struct TOLVEN_EXPORT IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT *pctinfo) = 0;
  virtual HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo **ppTInfo) = 0;
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR *rgszNames, UINT cNames, LCID lcid,
                                DISPID *rgDispId) = 0;
  virtual HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                         DISPPARAMS *pDispParams, VARIANT *pVarResult, EXCEPINFO *pExcepInfo,
                         UINT *puArgErr) = 0;

 protected:
  ~IDispatch() = default;
};

/* BSTR texts. */
TOLVEN_API BSTR SysAllocString(LPCOLESTR psz);
TOLVEN_API BSTR SysAllocStringLen(LPCOLESTR pch, UINT cch);
TOLVEN_API void SysFreeString(BSTR bstr);
TOLVEN_API UINT SysStringLen(BSTR bstr);

/* Values: VariantClear releases what the value owns (text, object) and leaves it empty;
 * VariantCopy makes an independent copy (texts duplicated, objects AddRef'd). */
TOLVEN_API void VariantInit(VARIANTARG *pvarg);
TOLVEN_API HRESULT VariantClear(VARIANTARG *pvarg);
TOLVEN_API HRESULT VariantCopy(VARIANTARG *pvargDest, const VARIANTARG *pvargSrc);

#endif
