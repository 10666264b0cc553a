// The two automation exceptions of the framework and their messages.
#include <ole/afxdisp.h>

#include <cstdio>
#include <cstring>

// Turns automation failures into exceptions, and exceptions into messages or status codes.
// COleException carries a status code, worded by ResultText, plus an optional description;
// COleDispatchException carries the description supplied by the server. Both messages reach the
// caller's buffer through CopyMessage. The throwing functions throw pointers to heap objects, so
// handlers catch by pointer and dispose of the object.
IMPLEMENT_DYNAMIC(COleException, CException)
IMPLEMENT_DYNAMIC(COleDispatchException, CException)

namespace {

// Text that does not fit is cut and still terminated, and the result is TRUE all the same: "Type
// mismatch." in a 5-byte buffer becomes "Type".
BOOL CopyMessage(const char *text, LPSTR lpszError, UINT nMaxError) {
  if (!lpszError || nMaxError == 0) return FALSE;
  std::snprintf(lpszError, nMaxError, "%s", text);
  return TRUE;
}

// Each text must end in one full stop, because GetErrorMessage cuts off the last character when it
// appends a description. Null means the code has no text here.
const char *ResultText(SCODE sc) {
  switch (sc) {
    case CO_E_CLASSSTRING:
      return "Invalid class string.";
    case REGDB_E_CLASSNOTREG:
      return "Class not registered.";
    case CO_E_SERVER_EXEC_FAILURE:
      return "Server execution failed.";
    case CO_E_NOTINITIALIZED:
      return "Automation has not been initialized.";
    case MK_E_UNAVAILABLE:
      return "Operation unavailable.";
    case RPC_E_DISCONNECTED:
      return "The object invoked has disconnected from its clients.";
    case RPC_E_SERVERDIED:
      return "The server has ended while the call was in progress.";
    case RPC_E_TIMEOUT:
      return "The server did not answer in time.";
    case DISP_E_MEMBERNOTFOUND:
      return "Member not found.";
    case DISP_E_TYPEMISMATCH:
      return "Type mismatch.";
    case DISP_E_BADPARAMCOUNT:
      return "Invalid number of parameters.";
    case DISP_E_BADVARTYPE:
      return "Bad variable type.";
    case DISP_E_PARAMNOTFOUND:
      return "Parameter not found.";
    case E_NOINTERFACE:
      return "No such interface supported.";
    case E_OUTOFMEMORY:
      return "Out of memory.";
    case E_INVALIDARG:
      return "One or more arguments are invalid.";
    case E_POINTER:
      return "Invalid pointer.";
    case E_ACCESSDENIED:
      return "Access is denied.";
    default:
      return nullptr;
  }
}

}  // namespace

COleException::COleException() : m_sc(S_OK) {}
COleException::~COleException() = default;

BOOL COleException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT *pnHelpContext) {
  if (pnHelpContext) *pnHelpContext = 0;
  char text[64];
  const char *known = ResultText(m_sc);
  if (!known) {
    // Shows the code as unsigned hex, for example "Automation error 0x80004005.", which at 28
    // characters fits the buffer.
    std::snprintf(text, sizeof text, "Automation error 0x%08X.", unsigned(m_sc));
    known = text;
  }
  if (m_strDescription.IsEmpty()) return CopyMessage(known, lpszError, nMaxError);
  CString both;
  // The precision drops the final full stop, so "Access is denied." with the description "wrong
  // owner" reads "Access is denied: wrong owner."
  both.Format("%.*s: %s.", int(std::strlen(known) - 1), known, (LPCSTR)m_strDescription);
  return CopyMessage(both, lpszError, nMaxError);
}

// Maps a caught exception to a status code. COleDispatchException is declared under CException,
// not COleException, so it ends at E_UNEXPECTED and its m_scError is not consulted.
SCODE PASCAL COleException::Process(const CException *pAnyException) {
  if (!pAnyException) return E_UNEXPECTED;
  if (pAnyException->IsKindOf(RUNTIME_CLASS(COleException)))
    return static_cast<const COleException *>(pAnyException)->m_sc;
  if (pAnyException->IsKindOf(RUNTIME_CLASS(CMemoryException))) return E_OUTOFMEMORY;
  if (pAnyException->IsKindOf(RUNTIME_CLASS(CNotSupportedException))) return E_NOTIMPL;
  return E_UNEXPECTED;
}

// The server's status code is not a parameter: m_scError starts at 0 and ThrowDispatchException
// sets it afterwards.
COleDispatchException::COleDispatchException(LPCSTR lpszDescription, UINT nHelpID, WORD wCode)
    : m_wCode(wCode),
      m_scError(0),
      m_dwHelpContext(nHelpID),
      m_strDescription(lpszDescription ? lpszDescription : "") {}

COleDispatchException::~COleDispatchException() = default;

BOOL COleDispatchException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT *pnHelpContext) {
  if (pnHelpContext) *pnHelpContext = m_dwHelpContext;
  return CopyMessage(m_strDescription, lpszError, nMaxError);
}

void AFXAPI AfxThrowOleException(SCODE sc) {
  auto *e = new COleException;
  e->m_sc = sc;
  throw e;
}

void AFXAPI AfxThrowOleDispatchException(WORD wCode, LPCSTR lpszDescription, UINT nHelpID) {
  throw new COleDispatchException(lpszDescription, nHelpID, wCode);
}
