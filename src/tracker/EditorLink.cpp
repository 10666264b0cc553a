// The tracker's link to the schematic editor: finding a running editor or starting one,
// handing a new editor the search path and the pass-through configuration, and asking it to
// show a net or a component, with one reconnection when the editor has gone.
//
// The pass-through text comes from TOLVEN_PENMOOR_CONFIG, which the library never reads
// itself; the editor gets it as it stands.
#include <tolven/ErrorTracker.h>

#include <afx/afxapp.h>

#include <cstdlib>
#include <cstring>

namespace {

const char kEditorProgId[] = "Penmoor.Application";
const char kPassThroughVariable[] = "TOLVEN_PENMOOR_CONFIG";

// The editor's dispatch identifiers.
constexpr DISPID kEdVisitor = 1;
constexpr DISPID kEdVisible = 2;
constexpr DISPID kEdVisit = 8;
constexpr DISPID kEdConfigure = 19;

const char *EnvText(const char *name) {
  const char *value = std::getenv(name);
  return value ? value : "";
}

void Configure(COleDispatchDriver *app) {
  LONG ignored = 0;
  app->InvokeHelper(kEdConfigure, DISPATCH_METHOD, VT_I4, &ignored,
                    (const BYTE *)(VTS_BSTR VTS_BSTR), EnvText("ADIR"),
                    EnvText(kPassThroughVariable));
}

// The visit object the application hands out, in a link of its own; null when it gave none.
COleDispatchDriver *ReadVisitor(COleDispatchDriver *app) {
  LPDISPATCH pVisitor = nullptr;
  app->InvokeHelper(kEdVisitor, DISPATCH_PROPERTYGET, VT_DISPATCH, &pVisitor,
                    (const BYTE *)VTS_NONE);
  return pVisitor ? new COleDispatchDriver(pVisitor, TRUE) : nullptr;
}

void ShowObject(COleDispatchDriver *app, COleDispatchDriver *visitor, LPCSTR lpszScope,
                LPCSTR lpszName, int nKind) {
  LONG ignored = 0;
  visitor->InvokeHelper(kEdVisit, DISPATCH_METHOD, VT_I4, &ignored,
                        (const BYTE *)(VTS_BSTR VTS_BSTR VTS_I4 VTS_I4), lpszScope, lpszName,
                        (LONG)0, (LONG)nKind);
  app->SetProperty(kEdVisible, VT_BOOL, (BOOL)TRUE);
}

// A call that failed because the editor's process is no longer there.
bool EditorGone(const COleException *e) {
  return e->m_sc == RPC_E_SERVERDIED || e->m_sc == RPC_E_DISCONNECTED;
}

}  // namespace

void CErrorTracker::DropEditor() {
  for (COleDispatchDriver **link : {&m_pEditorVisitor, &m_pEditorApp}) {
    if (*link == nullptr) continue;
    (*link)->ReleaseDispatch();
    delete *link;
    *link = nullptr;
  }
}

#if TOLVEN32
// Walks the running-object table for a registered editor; the last one found becomes the
// application link.  -1 when the table cannot be read, else whether one was attached.
int CErrorTracker::FindRunningEditor() {
  LPBC pBindCtx = nullptr;
  if (FAILED(CreateBindCtx(0, &pBindCtx)) || pBindCtx == nullptr) {
    AfxMessageBox("Unable to create bind context", MB_OK | MB_ICONSTOP);
    return -1;
  }
  LPENUMMONIKER pEnum = nullptr;
  if (FAILED(m_pRunningObjects->EnumRunning(&pEnum)) || pEnum == nullptr) {
    AfxMessageBox("Unable to get ROT Moniker Enumeration", MB_OK | MB_ICONSTOP);
    pBindCtx->Release();
    return -1;
  }
  LPDISPATCH pFound = nullptr;
  LPMONIKER pMoniker = nullptr;
  while (pEnum->Next(1, &pMoniker, nullptr) == S_OK && pMoniker != nullptr) {
    LPOLESTR pszName = nullptr;
    if (FAILED(pMoniker->GetDisplayName(pBindCtx, nullptr, &pszName)) || pszName == nullptr) {
      AfxMessageBox("GetDisplayName Failed", MB_OK | MB_ICONSTOP);
    } else {
      bool isEditor = std::strstr(pszName, kEditorProgId) != nullptr;
      CoTaskMemFree(pszName);
      IUnknown *pUnknown = nullptr;
      if (isEditor &&
          (FAILED(m_pRunningObjects->GetObject(pMoniker, &pUnknown)) || pUnknown == nullptr)) {
        AfxMessageBox("Unable to attach to running Penmoor, starting another instance.",
                      MB_OK | MB_ICONINFORMATION);
      } else if (isEditor) {
        LPDISPATCH pDispatch = nullptr;
        if (FAILED(pUnknown->QueryInterface(IID_IDispatch, (void **)&pDispatch)) ||
            pDispatch == nullptr) {
          AfxMessageBox("QueryInterface for IDispatch Failed", MB_OK | MB_ICONSTOP);
        } else {
          if (pFound != nullptr) pFound->Release();
          pFound = pDispatch;
        }
        pUnknown->Release();
      }
    }
    pMoniker->Release();
    pMoniker = nullptr;
  }
  pEnum->Release();
  pBindCtx->Release();
  if (pFound == nullptr) return 0;
  m_pEditorApp = new COleDispatchDriver(pFound, TRUE);
  return 1;
}

BOOL CErrorTracker::ConnectEditor() {
  if (m_pEditorApp != nullptr && m_pEditorVisitor != nullptr) return TRUE;
  if (m_pRunningObjects == nullptr &&
      (FAILED(GetRunningObjectTable(0, &m_pRunningObjects)) || m_pRunningObjects == nullptr)) {
    m_pRunningObjects = nullptr;
    AfxMessageBox("Unable to Get Running Object Table", MB_OK | MB_ICONSTOP);
    return FALSE;
  }
  if (m_pEditorApp == nullptr) {
    int found = FindRunningEditor();
    if (found < 0) return FALSE;
    if (found == 0) {
      COleDispatchDriver *app = new COleDispatchDriver;
      if (!app->CreateDispatch(kEditorProgId)) {
        delete app;
        AfxMessageBox(
            "Unable to launch Penmoor, check and/or reset your registry entry for "
            "Penmoor.Application",
            MB_OK | MB_ICONSTOP);
        return FALSE;
      }
      m_pEditorApp = app;
      Configure(app);
    }
  }
  m_pEditorVisitor = ReadVisitor(m_pEditorApp);
  return m_pEditorApp != nullptr && m_pEditorVisitor != nullptr;
}

// Failures are not caught here: the framework reports them.  A link to an editor that has
// gone is dropped first, so that the next visit finds or starts another one.
void CErrorTracker::EditorVisit(LPCSTR lpszScope, LPCSTR lpszName, int nKind) {
  if (!ConnectEditor()) return;
  try {
    ShowObject(m_pEditorApp, m_pEditorVisitor, lpszScope, lpszName, nKind);
  } catch (COleException *e) {
    if (EditorGone(e)) DropEditor();
    throw;
  }
}

#else

BOOL CErrorTracker::ConnectEditor() {
  if (m_pEditorApp != nullptr && m_pEditorVisitor != nullptr) return TRUE;
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(kEditorProgId, &clsid))) {
    if (m_pEditorApp == nullptr) return FALSE;
  } else {
    // A link left half made by a failed call is made afresh.
    DropEditor();
    IUnknown *pActive = nullptr;
    COleDispatchDriver *app = new COleDispatchDriver;
    if (SUCCEEDED(GetActiveObject(clsid, nullptr, &pActive)) && pActive != nullptr) {
      LPDISPATCH pDispatch = nullptr;
      if (FAILED(pActive->QueryInterface(IID_IDispatch, (void **)&pDispatch)) ||
          pDispatch == nullptr) {
        delete app;
        pActive->Release();
        return FALSE;
      }
      app->AttachDispatch(pDispatch, TRUE);
      m_pEditorApp = app;
    } else {
      if (!app->CreateDispatch(kEditorProgId)) {
        delete app;
        return FALSE;
      }
      m_pEditorApp = app;
      Configure(app);
      app->SetProperty(kEdVisible, VT_BOOL, (BOOL)TRUE);
    }
    if (pActive != nullptr) pActive->Release();
  }
  m_pEditorVisitor = ReadVisitor(m_pEditorApp);
  return m_pEditorApp != nullptr && m_pEditorVisitor != nullptr;
}

void CErrorTracker::EditorVisit(LPCSTR lpszScope, LPCSTR lpszName, int nKind) {
  if (!ConnectEditor()) return;
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      ShowObject(m_pEditorApp, m_pEditorVisitor, lpszScope, lpszName, nKind);
      return;
    } catch (COleDispatchException *e) {
      e->Delete();
    } catch (COleException *e) {
      if (!EditorGone(e)) throw;
      e->Delete();
    }
    DropEditor();
    if (attempt > 0) return;
    AfxMessageBox("Penmoor has terminated, starting another", MB_OK);
    if (!ConnectEditor()) return;
  }
}

#endif
