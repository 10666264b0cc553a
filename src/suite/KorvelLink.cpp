// The link to the project manager ("Zentrava.Document"): handing it the tool's environment,
// letting the user choose the active project through it, and its library editor.
#include <tolven/AmbrelOffice.h>

#include <afx/afxapp.h>

#include "SuiteStore.h"

#include <string>

using namespace tolven::suite;

namespace {

constexpr const char kProgId[] = "Zentrava.Document";

ResultArea g_storedDirArea;  // the first read of SetActiveProject
#if !TOLVEN32
ResultArea g_chosenDirArea;  // the read after the project manager's choice

// Environment entries longer than these buffers are skipped, not cut: a cut name or value
// would hand the project manager a variable the tool does not have.
constexpr size_t kMaxName = 255;
constexpr size_t kMaxValue = 1023;

// Pairs OleInitialize with OleUninitialize on every way out of a call, exceptions included.
struct OleCall {
  OleCall() { OleInitialize(nullptr); }
  ~OleCall() { OleUninitialize(); }
  OleCall(const OleCall &) = delete;
  OleCall &operator=(const OleCall &) = delete;
};

void ShowLastSystemError() {
  char text[512] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, GetLastError(),
                 MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
  AfxMessageBox(text, MB_OK);
}
#endif

// Replaces the suite object's link by a new driver bound to the project manager's document;
// when that cannot be made, says so and leaves the unbound driver in place.
BOOL BindNewLink(IAmProj *&pLink) {
  if (pLink) {
    pLink->ReleaseDispatch();
    delete pLink;
  }
  pLink = new IAmProj;
  if (pLink->CreateDispatch(kProgId)) return TRUE;
  AfxMessageBox("Unable to start Project Manager automation server, check path.", MB_OK);
  return FALSE;
}

BOOL ChangeIntoStoredDir(ResultArea &area) {
  HKEY hKey;
  if (RegOpenKeyA(HKEY_CURRENT_USER, kOfficeKey, &hKey) != ERROR_SUCCESS) return FALSE;
  LPCSTR dir = ReadText(hKey, kActiveProjectDir, area);
  RegCloseKey(hKey);
  return dir && _chdir(dir) == 0;
}

}  // namespace

// ---- the project manager's members ----

BOOL IAmProj::ProjEditLibraries() {
  BOOL result = FALSE;
  InvokeHelper(3, DISPATCH_METHOD, VT_BOOL, &result, reinterpret_cast<const BYTE *>(VTS_NONE));
  return result;
}

BOOL IAmProj::ProjSelectActiveProject(BOOL bSelect) {
  BOOL result = FALSE;
  InvokeHelper(16, DISPATCH_METHOD, VT_BOOL, &result, reinterpret_cast<const BYTE *>(VTS_BOOL),
               bSelect);
  return result;
}

BOOL IAmProj::ProjSetEnvironment(LPCSTR lpszName, LPCSTR lpszValue) {
  BOOL result = FALSE;
  InvokeHelper(17, DISPATCH_METHOD, VT_BOOL, &result,
               reinterpret_cast<const BYTE *>(VTS_BSTR VTS_BSTR), lpszName, lpszValue);
  return result;
}

// ---- the suite object's side ----

#if !TOLVEN32

BOOL CAmbrelOffice::SetKorvelEnvironment(IAmProj *pLink) {
  LPSTR block = GetEnvironmentStringsA();
  if (!block) return TRUE;
  enum { Start, Name, Value } state = Start;
  std::string name, value;
  bool tooLong = false;
  BOOL result = TRUE;
  try {
    for (const char *p = block;;) {
      char c = *p;
      if (state == Start) {
        if (c == '\0') break;
        state = Name;
        continue;  // the same character again, as part of the name
      }
      if (state == Name) {
        if (c == '=') {
          state = Value;
        } else if (c == '\0') {
          result = FALSE;
          break;
        } else if (name.size() < kMaxName) {
          name.push_back(c);
        } else {
          tooLong = true;
        }
      } else if (c != '\0') {
        if (value.size() < kMaxValue)
          value.push_back(c);
        else
          tooLong = true;
      } else {
        if (!tooLong) pLink->ProjSetEnvironment(name.c_str(), value.c_str());
        name.clear();
        value.clear();
        tooLong = false;
        state = Start;
      }
      ++p;
    }
  } catch (...) {
    FreeEnvironmentStringsA(block);
    throw;
  }
  if (!FreeEnvironmentStringsA(block)) ShowLastSystemError();
  return result;
}

BOOL CAmbrelOffice::InitOLE() {
  OleCall ole;
  m_hInstance = AfxGetInstanceHandle();
  return BindNewLink(m_pKorvelApp) && SetKorvelEnvironment(m_pKorvelApp);
}

BOOL CAmbrelOffice::SetActiveProject() {
  HKEY hKey;
  if (RegOpenKeyA(HKEY_CURRENT_USER, kOfficeKey, &hKey) != ERROR_SUCCESS) return TRUE;
  LPCSTR dir = ReadText(hKey, kActiveProjectDir, g_storedDirArea);
  RegCloseKey(hKey);
  if (dir && _chdir(dir) == 0) return TRUE;

  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof info;
  if (GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    // The wizard lets the user choose a project and then runs this tool's command line again.
    std::string command = std::string("korvel /Wizard /Command ") + GetCommandLineA();
    WinExec(command.c_str(), SW_SHOWNORMAL);
    return FALSE;
  }

  OleCall ole;
  IAmProj link;
  BOOL result = FALSE;
  try {
    if (link.CreateDispatch(kProgId) && SetKorvelEnvironment(&link) &&
        link.ProjSelectActiveProject(TRUE)) {
      ChangeIntoStoredDir(g_chosenDirArea);
      result = TRUE;
    }
  } catch (CException *e) {
    e->Delete();
    result = FALSE;
  }
  link.ReleaseDispatch();
  return result;
}

#else  // the earlier build: no environment hand-over, no project-manager fallback

BOOL CAmbrelOffice::InitOLE() {
  if (!AfxOleInit()) return FALSE;
  m_hInstance = AfxGetInstanceHandle();
  return BindNewLink(m_pKorvelApp);
}

BOOL CAmbrelOffice::SetActiveProject() {
  HKEY hKey;
  if (RegOpenKeyA(HKEY_CURRENT_USER, kOfficeKey, &hKey) != ERROR_SUCCESS) return TRUE;
  RegCloseKey(hKey);
  return ChangeIntoStoredDir(g_storedDirArea);
}

#endif

BOOL CAmbrelOffice::EditLibraries() {
  if (!m_pKorvelApp || !m_pKorvelApp->m_lpDispatch) return FALSE;
  return m_pKorvelApp->ProjEditLibraries();
}

IAmProj *CAmbrelOffice::GetKorvelApp() { return m_pKorvelApp; }
