// The plain-function interface for tools that cannot use the class: one process-wide suite
// object from CAmbrelOffice_new to CAmbrelOffice_delete.  Without an object every function
// does nothing and answers 0 or null.  The earlier build has no such interface.
#include <tolven/AmbrelOffice.h>

#if !TOLVEN32

namespace {
CAmbrelOffice *g_office = nullptr;
}

// A second new replaces the object: the earlier one is destroyed, so that nothing leaks and
// every later call works on the newest.
void CAmbrelOffice_new(void) {
  CAmbrelOffice *fresh = new CAmbrelOffice;
  delete g_office;
  g_office = fresh;
}

void CAmbrelOffice_delete(void) {
  delete g_office;
  g_office = nullptr;
}

BOOL CAmbrelOffice_Initialize(HINSTANCE hInstance) {
  return g_office ? g_office->Initialize(hInstance) : FALSE;
}

void CAmbrelOffice_SetInstance(HINSTANCE hInstance) {
  if (g_office) g_office->SetInstance(hInstance);
}

BOOL CAmbrelOffice_SetActiveProject(void) {
  return g_office ? g_office->SetActiveProject() : FALSE;
}

LPCSTR CAmbrelOffice_GetActiveProject(void) {
  return g_office ? g_office->GetActiveProject() : nullptr;
}

BOOL CAmbrelOffice_DefineActiveProject(LPCSTR lpszProject, LPCSTR lpszDirectory) {
  return g_office ? g_office->DefineActiveProject(lpszProject, lpszDirectory) : FALSE;
}

BOOL CAmbrelOffice_EditLibraries(void) { return g_office ? g_office->EditLibraries() : FALSE; }

LPCSTR CAmbrelOffice_GetOfficeKeyStr(void) {
  return g_office ? g_office->GetOfficeKeyStr() : nullptr;
}

int CAmbrelOffice_GetNumProducts(void) { return g_office ? g_office->GetNumProducts() : 0; }

LPCSTR CAmbrelOffice_GetProductName(int index) {
  return g_office ? g_office->GetProductName((OfficeProductsT)index) : nullptr;
}

IAmProj *CAmbrelOffice_GetKorvelApp(void) { return g_office ? g_office->m_pKorvelApp : nullptr; }

void CAmbrelOffice_DoHelpAbout(LPCSTR lpszBitmap, LPCSTR lpszProduct, LPCSTR lpszVersion,
                               LPCSTR lpszBuild, LPCSTR lpszCopyright, LPCSTR lpszCompany) {
  if (g_office)
    g_office->DoHelpAbout(nullptr, lpszBitmap, lpszProduct, lpszVersion, lpszBuild, lpszCopyright,
                          lpszCompany);
}

#endif
