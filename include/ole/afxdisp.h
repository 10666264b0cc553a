// The framework's automation client: dispatch drivers and the two automation exceptions.
//
// Failures are thrown as pointers, like every framework exception, and released with
// Delete():
//   COleDispatchException  the server's member failed and said why (code, source,
//                          description);
//   COleException          the call itself failed (m_sc): the server is gone, did not answer
//                          within TOLVEN_OLE_TIMEOUT_MS, does not have the member, or an
//                          argument has the wrong type.
//
// InvokeHelper takes the arguments described by a string of VTS_ codes:
//   VTS_BSTR LPCSTR (null travels as "")   VTS_BOOL BOOL       VTS_I4 LONG    VTS_I2 short
//   VTS_DISPATCH LPDISPATCH                VTS_VARIANT const VARIANT*         VTS_SCODE SCODE
// and stores the result by vtRet: VT_EMPTY nothing; VT_BSTR CString*; VT_BOOL BOOL*;
// VT_I4 LONG*; VT_I2 short*; VT_DISPATCH LPDISPATCH* (a reference the caller releases);
// VT_VARIANT VARIANT* (the caller clears it).  Calls block the calling thread until the
// server answers; they need no event loop and no application object.  The blocked thread
// serves nothing meanwhile, except objects it publishes itself (those are called directly),
// so a server that calls back into a thread waiting on it waits for the time-out.
#ifndef TOLVEN_OLE_AFXDISP_H
#define TOLVEN_OLE_AFXDISP_H

#include <afx/afxobj.h>
#include <ole/ole2.h>

#include <cstdarg>

#define VTS_NONE ""
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_BSTR "\x08"
#define VTS_DISPATCH "\x09"
#define VTS_SCODE "\x0A"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"
#define VTS_UNKNOWN "\x0D"

class TOLVEN_EXPORT COleException : public CException {
  DECLARE_DYNAMIC(COleException)
 public:
  COleException();
  ~COleException() override;
  BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT *pnHelpContext = nullptr) override;
  // The result code that stands for any framework exception.
  static SCODE PASCAL Process(const CException *pAnyException);

  SCODE m_sc;
  // What the layer knows beyond the code (which server was refused, and why); empty when
  // the code says it all.  GetErrorMessage adds it to the code's text.
  CString m_strDescription;
};

class TOLVEN_EXPORT COleDispatchException : public CException {
  DECLARE_DYNAMIC(COleDispatchException)
 public:
  COleDispatchException(LPCSTR lpszDescription, UINT nHelpID, WORD wCode);
  ~COleDispatchException() override;
  BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT *pnHelpContext = nullptr) override;

  WORD m_wCode;
  SCODE m_scError;
  DWORD m_dwHelpContext;
  CString m_strHelpFile;
  CString m_strDescription;
  CString m_strSource;
};

[[noreturn]] TOLVEN_EXPORT void AFXAPI AfxThrowOleException(SCODE sc);
[[noreturn]] TOLVEN_EXPORT void AFXAPI AfxThrowOleDispatchException(WORD wCode,
                                                                    LPCSTR lpszDescription,
                                                                    UINT nHelpID = 0);

// Initialises automation for the application's thread once; later calls only answer TRUE.
TOLVEN_EXPORT BOOL AFXAPI AfxOleInit();

class TOLVEN_EXPORT COleDispatchDriver {
 public:
  COleDispatchDriver();
  explicit COleDispatchDriver(LPDISPATCH lpDispatch, BOOL bAutoRelease = TRUE);
  COleDispatchDriver(const COleDispatchDriver &dispatchSrc);
  virtual ~COleDispatchDriver();
  const COleDispatchDriver &operator=(const COleDispatchDriver &dispatchSrc);

  // Binds to a server of the class, started when none runs; FALSE (and pError->m_sc) when
  // the class is not registered or no server answers, and E_ACCESSDENIED (with the bus name
  // and the program found in pError->m_strDescription) when the program that owns the
  // class's bus name is not the one registered for the class.
  BOOL CreateDispatch(REFCLSID clsid, COleException *pError = nullptr);
  BOOL CreateDispatch(LPCSTR lpszProgID, COleException *pError = nullptr);

  void AttachDispatch(LPDISPATCH lpDispatch, BOOL bAutoRelease = TRUE);
  LPDISPATCH DetachDispatch();
  void ReleaseDispatch();

  void InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void *pvRet,
                    const BYTE *pbParamInfo, ...);
  void InvokeHelperV(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void *pvRet,
                     const BYTE *pbParamInfo, va_list argList);
  // The value is passed as InvokeHelper takes an argument of that VTS_ kind.
  template <class T>
  void SetProperty(DISPID dwDispID, VARTYPE vtProp, T value) {
    const BYTE info[2] = {BYTE(vtProp), 0};
    InvokeHelper(dwDispID, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, info, value);
  }
  void GetProperty(DISPID dwDispID, VARTYPE vtProp, void *pvProp) const;

  operator LPDISPATCH() { return m_lpDispatch; }

  LPDISPATCH m_lpDispatch;
  BOOL m_bAutoRelease;
};

#endif
