// One Tools entry: its texts, the checks made before it is added or run, and the lookup of
// the program file its command names.
#include <tolven/CustomFrameWnd.h>

#include <win32/crt.h>
#include <win32/windows.h>
#include <znlib/znPath.h>

#include <cstdlib>
#include <cstring>

namespace {

// ResolveCommand's result, overwritten by the next call.
char g_szResolved[_MAX_PATH];

BOOL IsDirectory(LPCSTR path) { return znPathCheck(path, ZN_KIND_DIR) == 0; }
BOOL IsFile(LPCSTR path) { return znPathCheck(path, ZN_KIND_FILE) == 0; }

BOOL IsPlaceholder(const CString &dir) {
#if TOLVEN32
  (void)dir;
  return FALSE;
#else
  return dir == "$BLOCKDIR" || dir == "$PROJDIR";
#endif
}

void ShowError(LPCSTR text) { AfxMessageBox(text, MB_OK | MB_ICONSTOP); }

}  // namespace

CMenuItem::CMenuItem(const CString &strText, const CString &strCommand,
                     const CString &strArguments, const CString &strInitialDir)
    : m_strText(strText),
      m_strCommand(strCommand),
      m_strArguments(strArguments),
      m_strInitialDir(strInitialDir),
      m_nID(0) {}

CMenuItem::~CMenuItem() = default;

BOOL CMenuItem::Validate() {
  BOOL bValid = TRUE;
  if (m_strText.IsEmpty()) {
    ShowError("You must specify menu text before proceeding");
    bValid = FALSE;
  }
  if (!IsPlaceholder(m_strInitialDir) && !m_strInitialDir.IsEmpty() && !IsDirectory(m_strInitialDir)) {
    CString msg;
    msg.Format("The directory %s does not exist", (LPCSTR)m_strInitialDir);
    ShowError(msg);
    bValid = FALSE;
  }
  if (m_strCommand.IsEmpty()) {
    ShowError("You must specify a path for the command");
    bValid = FALSE;
  } else {
    LPCSTR found = ResolveCommand(m_strCommand);
    if (!*found || !IsFile(found)) {
      const char *path = std::getenv("PATH");
      CString msg;
      msg.Format("The command %s does not exist, check path\nPATH=%s", (LPCSTR)m_strCommand,
                 path ? path : "");
      ShowError(msg);
      bValid = FALSE;
    }
  }
  return bValid;
}

LPCSTR CMenuItem::ResolveCommand(LPCSTR lpszCommand) {
  g_szResolved[0] = '\0';
  if (!lpszCommand) return g_szResolved;
  if (IsFile(lpszCommand)) {
    std::strncpy(g_szResolved, lpszCommand, sizeof g_szResolved - 1);
    g_szResolved[sizeof g_szResolved - 1] = '\0';
    return g_szResolved;
  }
  char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
  _splitpath(lpszCommand, drive, dir, fname, ext);
  if (drive[0] || dir[0]) return g_szResolved;
  // A bare name is looked for exactly as given: no extension is ever tried.
  char name[_MAX_PATH];
  _makepath(name, nullptr, nullptr, fname, ext);
  if (name[0]) _searchenv(name, "PATH", g_szResolved);
  return g_szResolved;
}
