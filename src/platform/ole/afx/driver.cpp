// Dispatch drivers: a held IDispatch reference and the calls made through it, with the
// arguments read from a VTS_ string and failures thrown as the framework's exceptions.
#include <ole/afxdisp.h>

#include "olebus.h"

#include <cstring>
#include <vector>

// Holds one IDispatch pointer per driver and turns typed C++ calls into Invoke calls on it. A
// driver gets its object from CreateDispatch or AttachDispatch, and m_bAutoRelease records whether
// ReleaseDispatch gives a reference back. A call runs from InvokeHelper to InvokeHelperV, where
// ReadArgs builds the arguments, the object is invoked, and StoreResult converts the answer for
// the caller. Failures on that path leave as thrown exceptions, whereas CreateDispatch reports its
// own by return value and an optional COleException. AfxOleInit starts automation, which
// CoCreateInstance requires on the calling thread.
BOOL AFXAPI AfxOleInit() {
  static bool done = false;
  if (done) return TRUE;
  if (FAILED(OleInitialize(nullptr))) return FALSE;
  done = true;
  return TRUE;
}

COleDispatchDriver::COleDispatchDriver() : m_lpDispatch(nullptr), m_bAutoRelease(TRUE) {}

COleDispatchDriver::COleDispatchDriver(LPDISPATCH lpDispatch, BOOL bAutoRelease)
    : m_lpDispatch(lpDispatch), m_bAutoRelease(bAutoRelease) {}

// A copy adds a reference of its own, so it releases automatically even when the source was
// attached without auto-release.
COleDispatchDriver::COleDispatchDriver(const COleDispatchDriver &dispatchSrc)
    : m_lpDispatch(dispatchSrc.m_lpDispatch), m_bAutoRelease(TRUE) {
  if (m_lpDispatch) m_lpDispatch->AddRef();
}

COleDispatchDriver::~COleDispatchDriver() { ReleaseDispatch(); }

const COleDispatchDriver &COleDispatchDriver::operator=(const COleDispatchDriver &dispatchSrc) {
  if (this != &dispatchSrc) {
    LPDISPATCH held = dispatchSrc.m_lpDispatch;
    // The new reference is taken before the old one is dropped: if both drivers point at the same
    // object and this one holds its last counted reference, releasing first would destroy it.
    if (held) held->AddRef();
    ReleaseDispatch();
    m_lpDispatch = held;
    m_bAutoRelease = TRUE;
  }
  return *this;
}

BOOL COleDispatchDriver::CreateDispatch(REFCLSID clsid, COleException *pError) {
  // The old object goes first, so a failed creation leaves the driver empty.
  ReleaseDispatch();
  LPUNKNOWN unknown = nullptr;
  SCODE sc = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown,
                              reinterpret_cast<LPVOID *>(&unknown));
  if (SUCCEEDED(sc)) {
    LPDISPATCH dispatch = nullptr;
    sc = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&dispatch));
    // The dispatch pointer carries its own reference from QueryInterface, so the IUnknown one is
    // given back whether or not that query succeeded.
    unknown->Release();
    if (SUCCEEDED(sc)) {
      AttachDispatch(dispatch, TRUE);
      return TRUE;
    }
  }
  // Taking the text also clears it for this thread, so it is fetched even when the caller passed
  // no pError. It is empty unless the activation refused a server.
  const std::string why = tolven::ole::detail::TakeFailureText();
  if (pError) {
    pError->m_sc = sc;
    pError->m_strDescription = why.c_str();
  }
  return FALSE;
}

BOOL COleDispatchDriver::CreateDispatch(LPCSTR lpszProgID, COleException *pError) {
  CLSID clsid;
  // An identifier that cannot be resolved returns before the other overload runs, so the driver
  // still holds its previous object then.
  const SCODE sc = CLSIDFromProgID(lpszProgID, &clsid);
  if (FAILED(sc)) {
    if (pError) {
      pError->m_sc = sc;
      pError->m_strDescription.Empty();
    }
    return FALSE;
  }
  return CreateDispatch(clsid, pError);
}

// Takes over the caller's reference without AddRef. Attaching the pointer already held changes
// only the flag, since releasing it first could destroy the object being attached.
void COleDispatchDriver::AttachDispatch(LPDISPATCH lpDispatch, BOOL bAutoRelease) {
  if (lpDispatch != m_lpDispatch) ReleaseDispatch();
  m_lpDispatch = lpDispatch;
  m_bAutoRelease = bAutoRelease;
}

// The reference passes to the caller without a Release, and the destructor then finds nothing to
// give back.
LPDISPATCH COleDispatchDriver::DetachDispatch() {
  LPDISPATCH held = m_lpDispatch;
  m_lpDispatch = nullptr;
  return held;
}

void COleDispatchDriver::ReleaseDispatch() {
  // Without auto-release the pointer is merely forgotten, because the reference belongs to someone
  // else.
  if (m_lpDispatch && m_bAutoRelease) m_lpDispatch->Release();
  m_lpDispatch = nullptr;
}

namespace {

// Arguments built for one call; owns the texts it made.
struct CallArgs {
  std::vector<VARIANT> values;  // first to last
  // Frees strings only: interface pointers are borrowed from the caller, so a VariantClear here
  // would release references this call never took. It also runs when reading the arguments or the
  // call itself throws.
  ~CallArgs() {
    for (VARIANT &v : values)
      if (v.vt == VT_BSTR) SysFreeString(v.bstrVal);
  }
};

void ReadArgs(const BYTE *pbParamInfo, va_list argList, CallArgs *args) {
  // Each byte names the type of the next variadic argument and a zero byte ends the list; a null
  // pointer means no arguments. The types must match what the caller really passed, because va_arg
  // cannot check them.
  for (const BYTE *p = pbParamInfo; p && *p; ++p) {
    VARIANT v;
    VariantInit(&v);
    switch (*p) {
      case VT_I2:
        v.vt = VT_I2;
        // A short passed through an ellipsis is promoted to int, so it has to be read as int and
        // narrowed.
        v.iVal = SHORT(va_arg(argList, int));
        break;
      case VT_I4:
        v.vt = VT_I4;
        v.lVal = va_arg(argList, LONG);
        break;
      case VT_BOOL:
        v.vt = VT_BOOL;
        // Any nonzero BOOL becomes VARIANT_TRUE, so 5 is sent as -1.
        v.boolVal = va_arg(argList, BOOL) ? VARIANT_TRUE : VARIANT_FALSE;
        break;
      case VT_ERROR:
        v.vt = VT_ERROR;
        v.scode = va_arg(argList, SCODE);
        break;
      case VT_BSTR: {
        LPCSTR text = va_arg(argList, LPCSTR);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(text ? text : "");
        if (!v.bstrVal) AfxThrowMemoryException();
        break;
      }
      case VT_DISPATCH:
        v.vt = VT_DISPATCH;
        v.pdispVal = va_arg(argList, LPDISPATCH);
        break;
      case VT_UNKNOWN:
        v.vt = VT_UNKNOWN;
        v.punkVal = va_arg(argList, LPUNKNOWN);
        break;
      case VT_VARIANT: {
        const VARIANT *given = va_arg(argList, const VARIANT *);
        if (!given) AfxThrowOleException(E_INVALIDARG);
        v = *given;  // borrowed: the caller keeps it alive across the call
        if (v.vt == VT_BSTR) {
          // The string is duplicated by length, which keeps embedded zeros, and CallArgs then
          // frees this copy instead of the caller's string.
          v.bstrVal = SysAllocStringLen(given->bstrVal, SysStringLen(given->bstrVal));
          if (!v.bstrVal && given->bstrVal) AfxThrowMemoryException();
        }
        break;
      }
      default:
        AfxThrowOleException(DISP_E_BADVARTYPE);
    }
    args->values.push_back(v);
  }
}

// Stores the result as vtRet asks, converting between the integer kinds and from nothing;
// takes over what the result owns.
void StoreResult(VARIANT &result, VARTYPE vtRet, void *pvRet) {
  // Clears the result on every way out, including the throws below. Branches that hand ownership
  // to the caller reset the variant first, so that nothing is freed twice.
  struct Clear {
    VARIANT &v;
    ~Clear() { VariantClear(&v); }
  } clear{result};
  if (vtRet == VT_VARIANT) {
    *static_cast<VARIANT *>(pvRet) = result;
    VariantInit(&result);
    return;
  }
  const VARTYPE got = result.vt;
  // An empty result counts as the number 0, so a method that returned nothing still satisfies a
  // numeric request.
  const bool numeric = got == VT_I4 || got == VT_I2 || got == VT_BOOL || got == VT_EMPTY;
  // A boolean is 1 here, but the VT_I4 and VT_I2 cases replace it with -1, the automation value of
  // true.
  LONG n = got == VT_I4     ? result.lVal
           : got == VT_I2   ? result.iVal
           : got == VT_BOOL ? (result.boolVal != 0)
                            : 0;
  switch (vtRet) {
    case VT_I4:
      if (!numeric) AfxThrowOleException(DISP_E_TYPEMISMATCH);
      *static_cast<LONG *>(pvRet) = got == VT_BOOL ? (result.boolVal ? -1 : 0) : n;
      return;
    case VT_I2:
      // Only the low 16 bits of a wider number survive: 70000 is stored as 4464.
      if (!numeric) AfxThrowOleException(DISP_E_TYPEMISMATCH);
      *static_cast<short *>(pvRet) = short(got == VT_BOOL ? (result.boolVal ? -1 : 0) : n);
      return;
    case VT_BOOL:
      if (!numeric) AfxThrowOleException(DISP_E_TYPEMISMATCH);
      *static_cast<BOOL *>(pvRet) = n != 0;
      return;
    case VT_ERROR:
      if (got != VT_ERROR && !numeric) AfxThrowOleException(DISP_E_TYPEMISMATCH);
      *static_cast<SCODE *>(pvRet) = got == VT_ERROR ? result.scode : n;
      return;
    case VT_BSTR:
      // The length is passed along with the text, so zeros inside the string are kept; an empty
      // result gives an empty CString.
      if (got != VT_BSTR && got != VT_EMPTY) AfxThrowOleException(DISP_E_TYPEMISMATCH);
      *static_cast<CString *>(pvRet) =
          got == VT_BSTR
              ? CString(result.bstrVal ? result.bstrVal : "", int(SysStringLen(result.bstrVal)))
              : CString();
      return;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      // Every dispatch object is also an IUnknown, not the other way round.
      if (got != VT_EMPTY && got != VT_DISPATCH && !(vtRet == VT_UNKNOWN && got == VT_UNKNOWN))
        AfxThrowOleException(DISP_E_TYPEMISMATCH);
      if (vtRet == VT_DISPATCH)
        *static_cast<LPDISPATCH *>(pvRet) = got == VT_EMPTY ? nullptr : result.pdispVal;
      else
        *static_cast<LPUNKNOWN *>(pvRet) = got == VT_EMPTY ? nullptr : result.punkVal;
      VariantInit(&result);  // the reference goes to the caller
      return;
    default:
      AfxThrowOleException(DISP_E_BADVARTYPE);
  }
}

[[noreturn]] void ThrowDispatchException(EXCEPINFO &info) {
  // A server may postpone filling in the texts, so its callback must run before any field is read.
  if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
  auto *e = new COleDispatchException(info.bstrDescription, info.dwHelpContext, info.wCode);
  e->m_scError = info.scode;
  if (info.bstrSource) e->m_strSource = info.bstrSource;
  if (info.bstrHelpFile) e->m_strHelpFile = info.bstrHelpFile;
  // The exception has its own copies by now, and the receiver of an EXCEPINFO must free its
  // strings.
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrHelpFile);
  throw e;
}

}  // namespace

void COleDispatchDriver::InvokeHelperV(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void *pvRet,
                                       const BYTE *pbParamInfo, va_list argList) {
  if (!m_lpDispatch) AfxThrowOleException(E_POINTER);
  if (vtRet != VT_EMPTY && !pvRet) AfxThrowOleException(E_POINTER);
  CallArgs args;
  ReadArgs(pbParamInfo, argList, &args);
  // The platform's order: last argument first.
  std::vector<VARIANT> reversed(args.values.rbegin(), args.values.rend());
  // The reversed variants are shallow copies sharing their strings with args, which remains the
  // sole owner and must outlive the call.
  DISPPARAMS params{reversed.data(), nullptr, UINT(reversed.size()), 0};
  DISPID putId = DISPID_PROPERTYPUT;
  // A property put must name its new value DISPID_PROPERTYPUT. With the order reversed, that value
  // is the caller's last argument, at index 0, and any index arguments follow it.
  if (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    params.cNamedArgs = 1;
    params.rgdispidNamedArgs = &putId;
    // An object value is assigned by reference, so the put flag is exchanged for the putref flag.
    if (!reversed.empty() && reversed[0].vt == VT_DISPATCH)
      wFlags = (wFlags & ~DISPATCH_PROPERTYPUT) | DISPATCH_PROPERTYPUTREF;
  }
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO info;
  // The strings are tested and freed after a DISP_E_EXCEPTION, so fields the server leaves alone
  // must read as null.
  std::memset(&info, 0, sizeof info);
  UINT argErr = 0;
  const SCODE sc = m_lpDispatch->Invoke(dwDispID, IID_NULL, 0, wFlags, &params,
                                        vtRet == VT_EMPTY ? nullptr : &result, &info, &argErr);
  if (FAILED(sc)) {
    VariantClear(&result);
    if (sc == DISP_E_EXCEPTION) ThrowDispatchException(info);
    AfxThrowOleException(sc);
  }
  if (vtRet != VT_EMPTY) StoreResult(result, vtRet, pvRet);
}

void COleDispatchDriver::InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void *pvRet,
                                      const BYTE *pbParamInfo, ...) {
  va_list argList;
  va_start(argList, pbParamInfo);
  // Argument errors and failed calls arrive as exceptions, and va_end has to run on that way out
  // too.
  try {
    InvokeHelperV(dwDispID, wFlags, vtRet, pvRet, pbParamInfo, argList);
  } catch (...) {
    va_end(argList);
    throw;
  }
  va_end(argList);
}

void COleDispatchDriver::GetProperty(DISPID dwDispID, VARTYPE vtProp, void *pvProp) const {
  // InvokeHelper is not const, but a property get leaves the driver's members unchanged; the null
  // parameter list means no arguments.
  const_cast<COleDispatchDriver *>(this)->InvokeHelper(dwDispID, DISPATCH_PROPERTYGET, vtProp,
                                                       pvProp, nullptr);
}
