// The application object and module state: the program's instance, its main window, the
// resource search chain of extension libraries, profiles in the registry or an
// initialisation file, help requests, message boxes and the message loop.
#include "afximpl.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <strings.h>

#include "win32/progname.h"

using namespace tolven::afx;

namespace {
// Holds the state that the framework's free functions and the application object share, and
// carries the program from start to exit. Constructing a CWinApp enters it in g_state, so one must
// exist before AfxWinMain, which runs AfxWinInit, InitInstance and then Run or ExitInstance.
// Resource lookups try the module's own resource handle first, then the chain of CDynLinkLibrary
// objects that hangs from the same state. The profile methods use the registry once SetRegistryKey
// has been called, and an initialisation file until then.
AFX_MODULE_STATE g_state = {nullptr, nullptr, nullptr, nullptr, FALSE, FALSE, nullptr};
bool g_instanceKnown = false;

std::string ExePath() {
  char buf[MAX_PATH * 4];
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  return n ? std::string(buf, n) : std::string();
}

// Takes both kinds of slash and drops just the last extension: "C:\bin\a.b.exe" gives "a.b". A
// leading dot does not start an extension, so ".tool" stays whole.
std::string BaseName(const std::string &path) {
  size_t slash = path.find_last_of("\\/");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}
}  // namespace

AFX_MODULE_STATE *AFXAPI AfxGetModuleState() {
  // The handles are filled on the first call, so constructors of static objects, which run before
  // main, find them too. A handle that is already set is kept.
  if (!g_instanceKnown) {
    g_instanceKnown = true;
    HINSTANCE h = GetModuleHandleA(nullptr);
    if (!g_state.m_hCurrentInstanceHandle) g_state.m_hCurrentInstanceHandle = h;
    if (!g_state.m_hCurrentResourceHandle) g_state.m_hCurrentResourceHandle = h;
  }
  return &g_state;
}
CWinApp *AFXAPI AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }
CWnd *AFXAPI AfxGetMainWnd() {
  CWinApp *app = AfxGetApp();
  return app ? app->m_pMainWnd : nullptr;
}
HINSTANCE AFXAPI AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }
HINSTANCE AFXAPI AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }
void AFXAPI AfxSetResourceHandle(HINSTANCE h) { AfxGetModuleState()->m_hCurrentResourceHandle = h; }
LPCSTR AFXAPI AfxGetAppName() {
  AFX_MODULE_STATE *s = AfxGetModuleState();
  return s->m_lpszCurrentAppName ? s->m_lpszCurrentAppName : "";
}

// ---- extension libraries ----
BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE &state, HMODULE hModule) {
  state.hModule = hModule;
  state.hResource = hModule;
  state.pFirstSharedClass = nullptr;
  state.bInitialized = hModule != nullptr;
  return state.bInitialized;
}

void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE &state, BOOL) {
  AFX_MODULE_STATE *s = AfxGetModuleState();
  for (CDynLinkLibrary *d = s->m_pFirstDLL, *next; d; d = next) {
    // Read before the delete, since the destructor unlinks and frees the object that holds this
    // link.
    next = d->m_pNextDLL;
    if (d->m_hModule == state.hModule) delete d;
  }
  state.bInitialized = FALSE;
}

IMPLEMENT_DYNAMIC(CDynLinkLibrary, CCmdTarget)
CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE &state, BOOL bSystem)
    : m_hModule(state.hModule), m_hResource(state.hResource), m_bSystem(bSystem) {
  AFX_MODULE_STATE *s = AfxGetModuleState();
  // Inserts at the head, so the library registered last is the first one the resource lookups ask.
  m_pNextDLL = s->m_pFirstDLL;
  s->m_pFirstDLL = this;
}

CDynLinkLibrary::~CDynLinkLibrary() {
  // p points at the link that leads to an object, first the list head and then an m_pNextDLL, so
  // the first library is unlinked in the same way as a later one. An object that is not in the
  // list changes nothing.
  for (CDynLinkLibrary **p = &AfxGetModuleState()->m_pFirstDLL; *p; p = &(*p)->m_pNextDLL)
    if (*p == this) {
      *p = m_pNextDLL;
      break;
    }
}

HINSTANCE AFXAPI AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType) {
  HINSTANCE own = AfxGetResourceHandle();
  if (FindResourceA(own, lpszName, lpszType)) return own;
  for (CDynLinkLibrary *d = AfxGetModuleState()->m_pFirstDLL; d; d = d->m_pNextDLL)
    if (d->m_hResource && FindResourceA(d->m_hResource, lpszName, lpszType)) return d->m_hResource;
  return nullptr;
}

int AFXAPI AfxLoadString(UINT nIDS, LPSTR lpszBuf, UINT nMaxBuf) {
  if (!lpszBuf || !nMaxBuf) return 0;
  *lpszBuf = '\0';
  int n = LoadStringA(AfxGetResourceHandle(), nIDS, lpszBuf, static_cast<int>(nMaxBuf));
  // The loop goes on while nothing was found, so the first library that has the string wins; when
  // none has it, the result is 0.
  for (CDynLinkLibrary *d = AfxGetModuleState()->m_pFirstDLL; n <= 0 && d; d = d->m_pNextDLL)
    if (d->m_hResource) n = LoadStringA(d->m_hResource, nIDS, lpszBuf, static_cast<int>(nMaxBuf));
  return n > 0 ? n : 0;
}

// ---- the application ----
IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)
BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_HELP, OnHelp)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCSTR lpszAppName)
    : m_pszAppName(nullptr),
      m_pszExeName(nullptr),
      m_pszHelpFilePath(nullptr),
      m_pszProfileName(nullptr),
      m_pszRegistryKey(nullptr),
      m_hInstance(nullptr),
      m_lpCmdLine(nullptr),
      m_nCmdShow(SW_SHOWNORMAL),
      m_pMainWnd(nullptr) {
  AFX_MODULE_STATE *s = AfxGetModuleState();
  s->m_pCurrentWinApp = this;
  std::string exe = ExePath();
  m_strExeName_ = BaseName(exe);
  m_strAppName_ = lpszAppName ? lpszAppName : m_strExeName_;
  size_t slash = exe.find_last_of("\\/");
  m_strHelpPath_ = (slash == std::string::npos ? std::string() : exe.substr(0, slash + 1)) +
                   m_strExeName_ + ".hlp";
  m_strProfile_ = m_strExeName_ + ".INI";
  // These pointers refer to the strings' own storage, so they are set after the strings have their
  // final values. Changing one of the strings later means setting its pointer again.
  m_pszExeName = m_strExeName_.c_str();
  m_pszAppName = m_strAppName_.c_str();
  m_pszHelpFilePath = m_strHelpPath_.c_str();
  m_pszProfileName = m_strProfile_.c_str();
  m_hInstance = s->m_hCurrentInstanceHandle;
  s->m_lpszCurrentAppName = m_pszAppName;
  tolvenSetProgramName(m_pszAppName);  // the libraries below name their error log after it
}

CWinApp::~CWinApp() {
  AFX_MODULE_STATE *s = AfxGetModuleState();
  // Another application object may have registered since, and then the state is left alone. The
  // name is cleared as well because it points into the object being destroyed.
  if (s->m_pCurrentWinApp == this) {
    s->m_pCurrentWinApp = nullptr;
    s->m_lpszCurrentAppName = nullptr;
  }
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }
BOOL CWinApp::OnIdle(LONG) { return FALSE; }

int CWinApp::Run() {
  // The condition reads m_pMainWnd afresh each time it is asked, so a main window that is replaced
  // while the loop runs is followed. The loop ends when there is no main window or its handle is
  // no longer a window.
  RunEventLoop([this] { return m_pMainWnd && ::IsWindow(m_pMainWnd->m_hWnd); });
  return ExitInstance();
}

void CWinApp::OnAppExit() {
  if (m_pMainWnd) m_pMainWnd->SendMessage(WM_CLOSE);
}

void CWinApp::OnHelp() {
  CWnd *target = CWnd::GetActiveWindow();
  if (!target) target = m_pMainWnd;
  if (target && target->SendMessage(WM_COMMANDHELP, 0, 0)) return;
  WinHelp(0, HELP_CONTENTS);
}

void CWinApp::SetRegistryKey(LPCSTR lpszRegistryKey) {
  m_strKey_ = lpszRegistryKey ? lpszRegistryKey : "";
  // A non-null m_pszRegistryKey is what switches the profile methods to the registry, and a null
  // argument still does so, as an empty key. The profile name changes from the ".INI" file name to
  // the application name because it now serves as a part of the key path.
  m_pszRegistryKey = m_strKey_.c_str();
  m_pszProfileName = m_pszAppName;
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey) {
  char buf[256];
  AfxLoadString(nIDRegistryKey, buf, sizeof buf);
  SetRegistryKey(buf);
}

// ---- profiles ----
namespace {

HKEY SectionKey(CWinApp *app, LPCSTR section, bool create) {
  // Needs m_pszRegistryKey to be set, which the callers test first. A key that is returned must be
  // closed by the caller. Readers pass create as false, so looking up a value leaves no empty keys
  // behind.
  std::string path = std::string("Software\\") + app->m_pszRegistryKey + "\\" +
                     app->m_pszProfileName + "\\" + section;
  HKEY k = nullptr;
  LONG rc = create ? RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                     nullptr, &k, nullptr)
                   : RegOpenKeyA(HKEY_CURRENT_USER, path.c_str(), &k);
  return rc == ERROR_SUCCESS ? k : nullptr;
}

// The initialisation file: in TOLVEN_PROFILE_DIR, else the home directory, unless the name
// is a path of its own.
std::string IniPath(CWinApp *app) {
  std::string name = app->m_pszProfileName ? app->m_pszProfileName : "tolven.ini";
  if (name.find_first_of("\\/") != std::string::npos) {
    std::string host = HostPath(name);
    return host.empty() ? name : host;
  }
  const char *dir = std::getenv("TOLVEN_PROFILE_DIR");
  if (!dir || !*dir) dir = std::getenv("HOME");
  return std::string(dir && *dir ? dir : ".") + "/" + name;
}

std::string Trim(const std::string &s) {
  size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

bool IniRead(const std::string &file, const std::string &section, const std::string &entry,
             std::string &out) {
  std::ifstream in(file);
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t[0] == '[') {
      size_t close = t.find(']');
      inSection = close != std::string::npos &&
                  strcasecmp(Trim(t.substr(1, close - 1)).c_str(), section.c_str()) == 0;
      continue;
    }
    // The first "=" splits the line, so a value may itself contain one. Lines before the wanted
    // section are passed over, and the first matching entry ends the search.
    size_t eq = t.find('=');
    if (inSection && eq != std::string::npos &&
        strcasecmp(Trim(t.substr(0, eq)).c_str(), entry.c_str()) == 0) {
      out = Trim(t.substr(eq + 1));
      return true;
    }
  }
  return false;
}

bool IniWrite(const std::string &file, const std::string &section, const std::string &entry,
              const std::string &value) {
  std::vector<std::string> lines;
  {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  // sectionAt is -1 while the section has not been found, then the line of its header, and -2 once
  // an existing entry was replaced, which skips both insertions below. end is the line of the next
  // header, or -1 when the section runs to the end of the file.
  int sectionAt = -1, end = -1;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    std::string t = Trim(lines[static_cast<size_t>(i)]);
    if (!t.empty() && t[0] == '[') {
      if (sectionAt >= 0 && end < 0) end = i;
      size_t close = t.find(']');
      if (sectionAt < 0 && close != std::string::npos &&
          strcasecmp(Trim(t.substr(1, close - 1)).c_str(), section.c_str()) == 0)
        sectionAt = i;
      continue;
    }
    if (sectionAt >= 0 && end < 0) {
      size_t eq = t.find('=');
      if (eq != std::string::npos &&
          strcasecmp(Trim(t.substr(0, eq)).c_str(), entry.c_str()) == 0) {
        lines[static_cast<size_t>(i)] = entry + "=" + value;
        sectionAt = -2;
        break;
      }
    }
  }
  if (sectionAt == -1) {
    lines.push_back("[" + section + "]");
    lines.push_back(entry + "=" + value);
  } else if (sectionAt >= 0) {
    // Steps back over blank lines so that the new entry joins the others, but not past the header.
    // With the lines "[A]", "x=1", "", "[B]", end is 3, at drops to 2, and the entry goes in right
    // after "x=1".
    int at = end < 0 ? static_cast<int>(lines.size()) : end;
    while (at > sectionAt + 1 && Trim(lines[static_cast<size_t>(at) - 1]).empty()) --at;
    lines.insert(lines.begin() + at, entry + "=" + value);
  }
  // The new contents go to a file beside the old one, which is replaced only by the rename; a
  // write that is seen to fail leaves the old settings as they were.
  std::string tmp = file + ".new";
  {
    std::ofstream out(tmp, std::ios::trunc);
    for (const std::string &l : lines) out << l << "\n";
    if (!out) return false;
  }
  return std::rename(tmp.c_str(), file.c_str()) == 0;
}

}  // namespace

UINT CWinApp::GetProfileInt(LPCSTR section, LPCSTR entry, int nDefault) {
  if (m_pszRegistryKey) {
    HKEY k = SectionKey(this, section, false);
    if (!k) return static_cast<UINT>(nDefault);
    DWORD type = 0, value = 0, size = sizeof value;
    LONG rc = RegQueryValueExA(k, entry, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(k);
    // A value of another type or size counts as missing, so the caller gets the default rather
    // than part of a string or a wider number.
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
      return static_cast<UINT>(nDefault);
    return static_cast<UINT>(value);
  }
  std::string v;
  if (!IniRead(IniPath(this), section, entry, v)) return static_cast<UINT>(nDefault);
  return static_cast<UINT>(std::atoi(v.c_str()));
}

BOOL CWinApp::WriteProfileInt(LPCSTR section, LPCSTR entry, int nValue) {
  if (m_pszRegistryKey) {
    HKEY k = SectionKey(this, section, true);
    if (!k) return FALSE;
    DWORD value = static_cast<DWORD>(nValue);
    LONG rc = RegSetValueExA(k, entry, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value),
                             sizeof value);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS;
  }
  return IniWrite(IniPath(this), section, entry, std::to_string(nValue));
}

CString CWinApp::GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR lpszDefault) {
  if (m_pszRegistryKey) {
    HKEY k = SectionKey(this, section, false);
    if (!k) return CString(lpszDefault);
    DWORD type = 0, size = 0;
    // The first query passes no buffer and gets just the type and the size in bytes, from which
    // the second one's buffer is made. rc is set again by the second query, so a failure there
    // also leads to the default.
    LONG rc = RegQueryValueExA(k, entry, nullptr, &type, nullptr, &size);
    CString out;
    if (rc == ERROR_SUCCESS && type == REG_SZ) {
      rc = RegQueryValueExA(k, entry, nullptr, &type,
                            reinterpret_cast<LPBYTE>(out.GetBuffer(static_cast<int>(size))), &size);
      out.ReleaseBuffer();
    }
    RegCloseKey(k);
    return rc == ERROR_SUCCESS && type == REG_SZ ? out : CString(lpszDefault);
  }
  std::string v;
  if (!IniRead(IniPath(this), section, entry, v)) return CString(lpszDefault);
  return CString(v.c_str());
}

BOOL CWinApp::WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value) {
  if (m_pszRegistryKey) {
    HKEY k = SectionKey(this, section, true);
    if (!k) return FALSE;
    LONG rc = value ? RegSetValueExA(k, entry, 0, REG_SZ, reinterpret_cast<const BYTE *>(value),
                                     static_cast<DWORD>(std::strlen(value)) + 1)
                    : RegDeleteValueA(k, entry);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS;
  }
  return IniWrite(IniPath(this), section, entry ? entry : "", value ? value : "");
}

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
  HWND owner = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
  ::WinHelpA(owner, m_pszHelpFilePath, nCmd, dwData);
}

int CWinApp::DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT) {
  HWND owner = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
  // A hidden main window is not used as owner, so the box then appears without one.
  if (owner && !::IsWindowVisible(owner)) owner = nullptr;
  return MessageBoxA(owner, lpszPrompt, m_pszAppName, nType);
}

int AFXAPI AfxMessageBox(LPCSTR lpszText, UINT nType, UINT nIDHelp) {
  if (CWinApp *app = AfxGetApp()) return app->DoMessageBox(lpszText, nType, nIDHelp);
  return MessageBoxA(nullptr, lpszText, AfxGetAppName()[0] ? AfxGetAppName() : nullptr, nType);
}

int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  char text[1024];
  if (!AfxLoadString(nIDPrompt, text, sizeof text))
    std::snprintf(text, sizeof text, "(message %u)", nIDPrompt);
  // A help number of -1 means that none was given, and the prompt's own number takes its place.
  return AfxMessageBox(text, nType, nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
}

// ---- the process ----
BOOL AFXAPI AfxWinInit(int *pArgc, char **argv) {
  (void)pArgc;
  (void)argv;
  EnsureApplication();
  InstallPresenters();
  AfxGetModuleState();
  if (CWinApp *app = AfxGetApp()) {
    app->m_hInstance = AfxGetInstanceHandle();
    app->m_lpCmdLine = GetCommandLineA();
    // A program with an application object is a windowed program: it has no console, so the
    // errors it reports reach the user in message boxes rather than on a stream nobody reads.
    tolvenSetConsoleProgram(FALSE);
  }
  return TRUE;
}

int AFXAPI AfxWinMain(int argc, char **argv) {
  AfxWinInit(&argc, argv);
  CWinApp *app = AfxGetApp();
  if (!app) {
    std::fprintf(stderr, "tolven: the program has no application object\n");
    return 1;
  }
  int rc = 1;
  // Run ends by calling ExitInstance itself, so it is called here just when InitInstance refuses
  // to start. On both paths its result becomes the exit code, unless a derived class overrides Run
  // to return something else.
  if (app->InitInstance())
    rc = app->Run();
  else
    rc = app->ExitInstance();
  return rc;
}

void AFXAPI AfxPumpMessages() { PumpEvents(); }
