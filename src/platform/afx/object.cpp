// Run-time classes and their process-wide chain, the root object, pointer arrays and the
// framework's exceptions.
#include <afx/afx.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace {
// Starts out as a compile-time null, so the chain is ready whatever order the static AFX_CLASSINIT
// objects run in. The links live in the class records themselves, so entering a class allocates
// nothing.
CRuntimeClass *g_firstClass = nullptr;  // every class entered by AFX_CLASSINIT, newest first
}

// ---- run-time classes ----
AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass *pNewClass) {
  // Enter each class only once: entering the newest one again would link it to itself, and a
  // FromName search that finds no match would never end.
  pNewClass->m_pNextClass = g_firstClass;
  g_firstClass = pNewClass;
}

// A class with a factory function uses that; otherwise raw storage is allocated and the
// constructor function runs in it. A class with neither yields null.
CObject *CRuntimeClass::CreateObject() {
  if (m_pfnCreateObject) return m_pfnCreateObject();
  if (!m_pfnConstruct) return nullptr;
  void *p = ::operator new(static_cast<size_t>(m_nObjectSize));
  if (!ConstructObject(p)) {
    ::operator delete(p);
    return nullptr;
  }
  // The cast from void* does not adjust the address, so on this path CObject must lie at the very
  // start of the object.
  return static_cast<CObject *>(p);
}

BOOL CRuntimeClass::ConstructObject(void *pThis) {
  if (!m_pfnConstruct) return FALSE;
  m_pfnConstruct(pThis);
  return TRUE;
}

// Climbs from this class to the root comparing addresses, not names. A class therefore counts as
// derived from itself, and a null argument gives FALSE.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass *pBaseClass) const {
  for (const CRuntimeClass *c = this; c; c = c->GetBaseClass())
    if (c == pBaseClass) return TRUE;
  return FALSE;
}

// The comparison is case-sensitive, and if two classes share a name the one entered later is
// found.
CRuntimeClass *PASCAL CRuntimeClass::FromName(LPCSTR lpszClassName) {
  if (!lpszClassName) return nullptr;
  for (CRuntimeClass *c = g_firstClass; c; c = c->m_pNextClass)
    if (std::strcmp(c->m_lpszClassName, lpszClassName) == 0) return c;
  return nullptr;
}

// ---- CObject ----
CRuntimeClass CObject::classCObject = {
    "CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr, nullptr, nullptr};
// Must stay below classCObject, so that the record is initialized before its link is written.
static const AFX_CLASSINIT _init_CObject(&CObject::classCObject);
CRuntimeClass *PASCAL CObject::GetThisClass() { return &classCObject; }
CRuntimeClass *PASCAL CObject::_GetBaseClass() { return nullptr; }
CRuntimeClass *CObject::GetRuntimeClass() const { return &classCObject; }
CObject::CObject() = default;
CObject::~CObject() = default;
BOOL CObject::IsKindOf(const CRuntimeClass *pClass) const {
  return GetRuntimeClass()->IsDerivedFrom(pClass);
}

// ---- arrays ----
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
CPtrArray::CPtrArray() = default;
CPtrArray::~CPtrArray() = default;
IMPLEMENT_DYNAMIC(CObArray, CObject)
CObArray::CObArray() = default;
CObArray::~CObArray() = default;
IMPLEMENT_DYNAMIC(CStringArray, CObject)
CStringArray::CStringArray() = default;
CStringArray::~CStringArray() = default;

// ---- exceptions ----
IMPLEMENT_DYNAMIC(CException, CObject)
CException::CException() : m_bAutoDelete(TRUE) {}
CException::CException(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}
CException::~CException() = default;
// Frees only exceptions built with automatic deletion, so one on the stack must be constructed
// with FALSE. The caller must not touch the object afterwards.
void CException::Delete() {
  if (m_bAutoDelete) delete this;
}

// There is no text at this level, yet the outputs are still set: help context 0 and an empty
// string.
BOOL CException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT *pnHelpContext) {
  if (pnHelpContext) *pnHelpContext = 0;
  if (lpszError && nMaxError) *lpszError = '\0';
  return FALSE;
}

// Tries the exception's own text first, then the caller's message number, then a fixed sentence.
int CException::ReportError(UINT nType, UINT nMessageID) {
  char text[512];
  if (GetErrorMessage(text, sizeof text)) return AfxMessageBox(text, nType);
  if (nMessageID) return AfxMessageBox(nMessageID, nType);
  return AfxMessageBox("No error message is available.", nType);
}

namespace {

BOOL CopyMessage(LPCSTR text, LPSTR out, UINT max, UINT *pnHelpContext) {
  if (pnHelpContext) *pnHelpContext = 0;
  if (!out || !max) return FALSE;
  // Cuts long text to fit and still terminates it: with max 5, "Out of memory." becomes "Out " and
  // the result is TRUE.
  std::snprintf(out, max, "%s", text);
  return TRUE;
}

}  // namespace

IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
CNotSupportedException::CNotSupportedException() = default;
BOOL CNotSupportedException::GetErrorMessage(LPSTR e, UINT n, UINT *h) {
  return CopyMessage("An unsupported operation was attempted.", e, n, h);
}

IMPLEMENT_DYNAMIC(CMemoryException, CException)
CMemoryException::CMemoryException() = default;
BOOL CMemoryException::GetErrorMessage(LPSTR e, UINT n, UINT *h) {
  return CopyMessage("Out of memory.", e, n, h);
}

IMPLEMENT_DYNAMIC(CUserException, CException)
CUserException::CUserException() = default;

// These throw heap objects by pointer with automatic deletion on, so whoever catches one and does
// not rethrow it ends its life with Delete.
void AFXAPI AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AFXAPI AfxThrowMemoryException() { throw new CMemoryException; }
void AFXAPI AfxThrowUserException() { throw new CUserException; }
