// One Tools entry: its texts, the checks made before it is added or run, and the lookup of
// the program file its command names.
#include <tolven/CustomFrameWnd.h>

#include <win32/crt.h>
#include <win32/windows.h>
#include <znlib/znPath.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// A host path that names a regular file the user may run.
bool IsProgram(const std::string &host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(host.c_str(), X_OK) == 0;
}

// The directories of PATH as host paths, in order.  The value's parts are separated by
// semicolons; a part in the host's form (it begins with a slash) may hold several host
// directories separated by colons.
std::vector<std::string> PathDirectories() {
  std::vector<std::string> dirs;
  const char *value = std::getenv("PATH");
  std::string v = value ? value : "";
  for (size_t i = 0; i <= v.size();) {
    size_t j = v.find(';', i);
    if (j == std::string::npos) j = v.size();
    std::string part = v.substr(i, j - i);
    i = j + 1;
    if (part.empty()) continue;
    if (part[0] == '/') {
      for (size_t a = 0; a <= part.size();) {
        size_t b = part.find(':', a);
        if (b == std::string::npos) b = part.size();
        if (b > a) dirs.push_back(part.substr(a, b - a));
        a = b + 1;
      }
    } else {
      char host[4096];
      DWORD n = tolvenPathToHost(part.c_str(), host, sizeof host);
      if (n > 0 && n < sizeof host) dirs.push_back(host);
    }
  }
  return dirs;
}

// Looks for the bare name along PATH only, as the shell does: the current directory is not
// searched unless PATH names it, and a directory or a file that cannot be run never counts.
void FindOnPath(const char *name, char (&result)[_MAX_PATH]) {
  for (std::string dir : PathDirectories()) {
    if (dir[0] != '/') {
      char cwd[4096];
      if (!::getcwd(cwd, sizeof cwd)) continue;
      dir = std::string(cwd) + "/" + dir;
    }
    std::string host = dir + (dir.back() == '/' ? "" : "/") + name;
    if (!IsProgram(host)) continue;
    DWORD n = tolvenPathFromHost(host.c_str(), result, sizeof result);
    if (n > 0 && n < sizeof result) return;
    result[0] = '\0';
  }
}

}  // namespace

CMenuItem::CMenuItem(const CString &strText, const CString &strCommand, const CString &strArguments,
                     const CString &strInitialDir)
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
  if (!IsPlaceholder(m_strInitialDir) && !m_strInitialDir.IsEmpty() &&
      !IsDirectory(m_strInitialDir)) {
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
  char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
  _splitpath(lpszCommand, drive, dir, fname, ext);
  if (drive[0] || dir[0]) {
    // A name with a drive or a folder is taken as it stands.
    if (IsFile(lpszCommand)) {
      std::strncpy(g_szResolved, lpszCommand, sizeof g_szResolved - 1);
      g_szResolved[sizeof g_szResolved - 1] = '\0';
    }
    return g_szResolved;
  }
  // A bare name is looked for exactly as given: no extension is ever tried.
  char name[_MAX_PATH];
  _makepath(name, nullptr, nullptr, fname, ext);
  if (name[0]) FindOnPath(name, g_szResolved);
  return g_szResolved;
}
