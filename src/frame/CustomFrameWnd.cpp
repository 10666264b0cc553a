// The main-frame base class: reads both Tools menus when its window is created, puts their
// entries into whatever menu bar is current whenever a menu opens, starts the program behind
// a chosen entry and keeps the window's placement in the tool's profile.
#include <tolven/CustomFrameWnd.h>

#include <win32/crt.h>
#include <win32/windows.h>

#include "suite/SuiteStore.h"
#include "CustomizeToolsDialog.h"
#include "ToolsMenu.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>

using namespace tolven::frame;

namespace {

const char kPlacementSection[] = "Version 1.0";

LPCSTR RootName(HKEY hRoot) {
  if (hRoot == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
  if (hRoot == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
  return "HKEY_CLASSES_ROOT";
}

void DeleteAll(CMenuItemArray &array) {
  for (int i = 0; i < array.GetSize(); ++i) delete array.GetAt(i);
  array.SetSize(0);
}

// Each frame's watch on the keys of both Tools menus, an event that another tool's change
// (or this one's Customize dialog) signals: the next opening of a menu then reads both menus
// again.  It lives beside the class, not in it, so that the class keeps the layout tools were
// built against.
std::map<const CCustomFrameWnd *, HANDLE> g_menuWatch;

void Unwatch(const CCustomFrameWnd *frame) {
  auto it = g_menuWatch.find(frame);
  if (it == g_menuWatch.end()) return;
  CloseHandle(it->second);  // its registrations go with it
  g_menuWatch.erase(it);
}

// Watches the menus just read, from now on; an earlier watch is dropped.
void Watch(const CCustomFrameWnd *frame, const CString &key, std::initializer_list<HKEY> roots) {
  Unwatch(frame);
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (event == nullptr) return;
  for (HKEY root : roots) {
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(root, key, 0, KEY_NOTIFY, &hKey) != ERROR_SUCCESS) continue;
    RegNotifyChangeKeyValue(hKey, TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, event,
                            TRUE);
    RegCloseKey(hKey);
  }
  g_menuWatch[frame] = event;
}

bool MenusChanged(const CCustomFrameWnd *frame) {
  auto it = g_menuWatch.find(frame);
  return it != g_menuWatch.end() && WaitForSingleObject(it->second, 0) == WAIT_OBJECT_0;
}

}  // namespace

IMPLEMENT_DYNCREATE(CCustomFrameWnd, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CCustomFrameWnd, CMDIFrameWnd)
ON_WM_CREATE()
ON_WM_MDIACTIVATE()
ON_WM_INITMENU()
ON_WM_ENDSESSION()
ON_WM_DESTROY()
ON_WM_SHOWWINDOW()
ON_COMMAND_RANGE(ID_CUSTOM_MENU_FIRST, ID_CUSTOM_MENU_LAST, OnCustomMenu)
ON_UPDATE_COMMAND_UI_RANGE(ID_CUSTOM_MENU_FIRST, ID_CUSTOM_MENU_LAST, OnCustomMenuUi)
ON_WM_MENUSELECT()
END_MESSAGE_MAP()

CCustomFrameWnd::CCustomFrameWnd()
    : m_bMenusRead(FALSE), m_bCustomMenu(FALSE), m_nAnchorID(0), m_bRestorePending(TRUE) {}

CCustomFrameWnd::~CCustomFrameWnd() {
  Unwatch(this);
  CleanUp();
}

void CCustomFrameWnd::CreateCustomMenu(const char *lpszMenuKey, UINT nAnchorID) {
  m_strMenuKey = lpszMenuKey ? lpszMenuKey : "";
  m_nAnchorID = nAnchorID;
  m_bCustomMenu = TRUE;
}

void CCustomFrameWnd::BuildToolsMenu() {
  if (!m_bCustomMenu) return;
  ReadRegistry();
  UpdateMenus();
}

void CCustomFrameWnd::CustomizeMenu() {
  if (!m_bCustomMenu) return;
  CCustomizeToolsDialog dlg(this, m_strMenuKey);
  dlg.DoModal();
}

// The Customize dialog accepts "$PROJDIR" for the active project's directory, so the base
// replaces it, in the arguments and in the initial directory alike, and an entry the dialog
// accepted also runs.  Without an active project directory the text stays as it is; tools
// that know a block directory replace "$BLOCKDIR" in their own override.
char *CCustomFrameWnd::PreprocessArguments(const char *lpszText) {
  static const char kProjDir[] = "$PROJDIR";
  if (lpszText == nullptr || std::strstr(lpszText, kProjDir) == nullptr)
    return const_cast<char *>(lpszText);
  HKEY hSuite = nullptr;
  if (RegOpenKey(HKEY_CURRENT_USER, tolven::suite::kOfficeKey, &hSuite) != ERROR_SUCCESS)
    return const_cast<char *>(lpszText);
  tolven::suite::ResultArea area;
  LPCSTR pszProject = tolven::suite::ReadText(hSuite, tolven::suite::kActiveProjectDir, area);
  RegCloseKey(hSuite);
  if (pszProject == nullptr || *pszProject == '\0') return const_cast<char *>(lpszText);
  // Two results alternate: the arguments' substitute must outlive the directory's call.
  static std::string results[2];
  static int next = 0;
  std::string &out = results[next];
  next ^= 1;
  out.clear();
  for (const char *p = lpszText; *p;) {
    if (std::strncmp(p, kProjDir, sizeof kProjDir - 1) == 0) {
      out += pszProject;
      p += sizeof kProjDir - 1;
    } else {
      out += *p++;
    }
  }
  return out.data();
}

// ---- reading both menus ----

void CCustomFrameWnd::ReadRegistry() {
  CleanUp();
  m_bMenusRead = TRUE;
  CString key = MenuKeyPath(m_strMenuKey);
  HKEY hUser = UserMenuRoot();
  UINT nNext = ReadCustomMenu(hUser, key, m_menuArray, ID_CUSTOM_MENU_FIRST);
  if (hUser != HKEY_CLASSES_ROOT) {
    ReadCustomMenu(HKEY_LOCAL_MACHINE, key, m_systemMenuArray, nNext);
    Watch(this, key, {hUser, HKEY_LOCAL_MACHINE});
  } else {
    Watch(this, key, {hUser});
  }
}

UINT CCustomFrameWnd::ReadCustomMenu(HKEY hRoot, LPCSTR lpszKey, CMenuItemArray &array,
                                     UINT nFirstID) {
  UINT nNext = nFirstID;
  HKEY hKey = nullptr;
  if (OpenMenuKey(hRoot, lpszKey, &hKey) != ERROR_SUCCESS) {
    CString msg;
    msg.Format("Unable to create key %s\\%s", RootName(hRoot), lpszKey);
    AfxMessageBox(msg);
    return nNext;
  }
  ForEachEntry(hKey, [&](int, const char(*values)[kMaxValue + 1]) {
    if (values == nullptr) return;  // left out; the Customize dialog names it
    auto *pItem = new CMenuItem(values[0], values[1], values[2], values[3]);
    pItem->m_nID = nNext++;
    array.Add(pItem);
  });
  RegCloseKey(hKey);
  return nNext;
}

void CCustomFrameWnd::CleanUp() {
  DeleteAll(m_menuArray);
  DeleteAll(m_systemMenuArray);
}

// ---- the entries in the menu bar ----

void CCustomFrameWnd::UpdateMenus() {
  CWnd *pMain = AfxGetMainWnd();
  CMenu *pBar = pMain ? pMain->GetMenu() : nullptr;
  if (!pBar) return;
  CMenu *pPopup = nullptr;
  int nAnchor = -1;
  for (int p = (int)pBar->GetMenuItemCount() - 1; p >= 0 && !pPopup; --p) {
    CMenu *pSub = pBar->GetSubMenu(p);
    if (!pSub) continue;
    for (int i = (int)pSub->GetMenuItemCount() - 1; i >= 0; --i) {
      if (pSub->GetMenuItemID(i) == m_nAnchorID) {
        pPopup = pSub;
        nAnchor = i;
        break;
      }
    }
  }
  if (!pPopup) return;
  for (int i = (int)pPopup->GetMenuItemCount() - 1; i > nAnchor; --i)
    pPopup->DeleteMenu((UINT)i, MF_BYPOSITION);
  for (int i = 0; i < m_systemMenuArray.GetSize(); ++i) {
    CMenuItem *pItem = m_systemMenuArray.GetAt(i);
    if (i == 0) pPopup->AppendMenu(MF_SEPARATOR);
    CString text;
    text.Format("%s (common)", (LPCSTR)pItem->m_strText);
    pPopup->AppendMenu(MF_STRING, pItem->m_nID, text);
  }
  for (int i = 0; i < m_menuArray.GetSize(); ++i) {
    CMenuItem *pItem = m_menuArray.GetAt(i);
    if (i == 0) pPopup->AppendMenu(MF_SEPARATOR);
    pPopup->AppendMenu(MF_STRING, pItem->m_nID, pItem->m_strText);
  }
}

CMenuItem *CCustomFrameWnd::GetItemByID(UINT nID) {
  for (int i = 0; i < m_menuArray.GetSize(); ++i)
    if (m_menuArray.GetAt(i)->m_nID == nID) return m_menuArray.GetAt(i);
  for (int i = 0; i < m_systemMenuArray.GetSize(); ++i)
    if (m_systemMenuArray.GetAt(i)->m_nID == nID) return m_systemMenuArray.GetAt(i);
  return nullptr;
}

// ---- handlers ----

int CCustomFrameWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CMDIFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  if (m_bCustomMenu) ReadRegistry();
  return 0;
}

void CCustomFrameWnd::OnInitMenu(CMenu *pMenu) {
  CMDIFrameWnd::OnInitMenu(pMenu);
  if (!m_bCustomMenu) return;
  if (m_bMenusRead && MenusChanged(this)) ReadRegistry();
  UpdateMenus();
}

void CCustomFrameWnd::OnMDIActivate(BOOL bActivate, CWnd *pActivateWnd, CWnd *pDeactivateWnd) {
  CMDIFrameWnd::OnMDIActivate(bActivate, pActivateWnd, pDeactivateWnd);
  if (bActivate && m_bCustomMenu) UpdateMenus();
}

void CCustomFrameWnd::OnActivate(UINT nState, CWnd *, BOOL) {
  if (nState != WA_INACTIVE && m_bCustomMenu) UpdateMenus();
}

void CCustomFrameWnd::OnCustomMenuUi(CCmdUI *pCmdUI) { pCmdUI->Enable(TRUE); }

// The string table shares the Tools numbers with other texts of the library, so a Tools
// entry's prompt never comes from it: the entry shows the command line it would run, and a
// number without an entry shows nothing.
void CCustomFrameWnd::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu) {
  bool bCommand = !(nFlags == 0xFFFF && !hSysMenu) && !(nFlags & (MF_SEPARATOR | MF_POPUP));
  CMenuItem *pItem = bCommand && m_bCustomMenu ? GetItemByID(nItemID) : nullptr;
  bool bToolsNumber = nItemID >= ID_CUSTOM_MENU_FIRST && nItemID <= ID_CUSTOM_MENU_LAST;
  if (!pItem && !(bCommand && m_bCustomMenu && bToolsNumber)) {
    CMDIFrameWnd::OnMenuSelect(nItemID, nFlags, hSysMenu);
    return;
  }
  CString prompt;
  if (pItem) {
    prompt.Format("%s %s", (LPCSTR)pItem->m_strCommand, (LPCSTR)pItem->m_strArguments);
    prompt.Trim();
  }
  SetMessageText(prompt);
}

void CCustomFrameWnd::OnShowWindow(BOOL bShow, UINT nStatus) {
  if (m_bRestorePending) {
    m_bRestorePending = FALSE;
    RestoreWindowState(kPlacementSection);
  }
  CMDIFrameWnd::OnShowWindow(bShow, nStatus);
}

void CCustomFrameWnd::OnEndSession(BOOL bEnding) {
  if (bEnding) SaveWindowState(kPlacementSection);
  CMDIFrameWnd::OnEndSession(bEnding);
}

void CCustomFrameWnd::OnDestroy() {
  Unwatch(this);
  SaveWindowState(kPlacementSection);
  CMDIFrameWnd::OnDestroy();
}

// ---- running a Tools entry ----

bool tolven::frame::PlanRun(CCustomFrameWnd *pFrame, const CMenuItem &item, ToolsRun *pRun) {
  // The program is the file the check finds, given as the application name, so that a
  // command with blanks in it runs exactly what was checked; the program still sees the
  // command line as the entry spells it.
  LPCSTR pszFound = CMenuItem::ResolveCommand(item.m_strCommand);
  pRun->bFound = *pszFound != '\0';
  char szProgram[_MAX_PATH];
  if (!pRun->bFound || !_fullpath(szProgram, pszFound, sizeof szProgram)) {
    std::strncpy(szProgram, pszFound, sizeof szProgram - 1);
    szProgram[sizeof szProgram - 1] = '\0';
  }
  pRun->strProgram = szProgram;

  const char *pszArguments = pFrame->PreprocessArguments(item.m_strArguments);
  if (!pszArguments) return false;
  pRun->strCommandLine.Format("%s %s", (LPCSTR)item.m_strCommand, pszArguments);
  pRun->strCommandLine.Trim();

  const char *pszDir = nullptr;
#if TOLVEN32
  // The earlier build starts a program without a directory in the tool's own.
  if (!item.m_strInitialDir.IsEmpty()) pszDir = item.m_strInitialDir;
#else
  char szCwd[_MAX_PATH];
  tolven::suite::ResultArea projectDir;
  if (!item.m_strInitialDir.IsEmpty()) {
    pszDir = item.m_strInitialDir;
  } else {
    HKEY hSuite = nullptr;
    if (RegOpenKey(HKEY_CURRENT_USER, tolven::suite::kOfficeKey, &hSuite) != ERROR_SUCCESS) {
      pszDir = _getcwd(szCwd, sizeof szCwd);
    } else {
      pszDir = tolven::suite::ReadText(hSuite, tolven::suite::kActiveProjectDir, projectDir);
      RegCloseKey(hSuite);
    }
  }
  pszDir = pFrame->PreprocessArguments(pszDir);
#endif
  pRun->bDirectory = pszDir != nullptr;
  pRun->strDirectory = pszDir ? pszDir : "";
  return true;
}

void CCustomFrameWnd::OnCustomMenu(UINT nID) {
  CMenuItem *pItem = GetItemByID(nID);
  if (!pItem || !pItem->Validate()) return;
  ToolsRun run;
  if (!PlanRun(this, *pItem, &run)) return;
  const char *pszDir = run.bDirectory ? (LPCSTR)run.strDirectory : nullptr;

  STARTUPINFO si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOW;
  OSVERSIONINFO os = {};
  os.dwOSVersionInfoSize = sizeof os;
  if (GetVersionEx(&os) && os.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
    si.dwFlags |= STARTF_USESTDHANDLES;

  std::string line(run.strCommandLine);
  PROCESS_INFORMATION pi = {};
  if (CreateProcess(run.strProgram, line.data(), nullptr, nullptr, FALSE, 0, nullptr, pszDir, &si,
                    &pi)) {
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return;
  }
  DWORD dwError = GetLastError();
  LPSTR pszText = nullptr;
  FormatMessage(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, dwError,
                MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<LPSTR>(&pszText), 0,
                nullptr);
  CString msg;
  if (pszText) {
    // The system's texts end in a line break, which has no place at the end of a box.
    CString text(pszText);
    text.TrimRight();
    msg.Format("Error executing program\n%s", (LPCSTR)text);
  } else

    msg.Format("Error executing program, CODE=%d", (int)dwError);
  if (pszText) LocalFree(pszText);
  AfxMessageBox(msg, MB_OK | MB_ICONSTOP);
}

// ---- window placement ----

void CCustomFrameWnd::SaveWindowState(const char *lpszSection) {
  WINDOWPLACEMENT wp = {};
  wp.length = sizeof wp;
  GetWindowPlacement(&wp);
  CWinApp *pApp = AfxGetApp();
  if (!pApp) return;
  pApp->WriteProfileInt(lpszSection, "flags", (int)wp.flags);
  pApp->WriteProfileInt(lpszSection, "showCmd", (int)wp.showCmd);
  pApp->WriteProfileInt(lpszSection, "x1", wp.rcNormalPosition.left);
  pApp->WriteProfileInt(lpszSection, "y1", wp.rcNormalPosition.top);
  pApp->WriteProfileInt(lpszSection, "x2", wp.rcNormalPosition.right);
  pApp->WriteProfileInt(lpszSection, "y2", wp.rcNormalPosition.bottom);
}

void CCustomFrameWnd::RestoreWindowState(const char *lpszSection) {
  WINDOWPLACEMENT wp = {};
  wp.length = sizeof wp;
  GetWindowPlacement(&wp);
  CWinApp *pApp = AfxGetApp();
  if (!pApp) return;
  int nFlags = (int)pApp->GetProfileInt(lpszSection, "flags", -1);
  int nShow = (int)pApp->GetProfileInt(lpszSection, "showCmd", -1);
  int x1 = (int)pApp->GetProfileInt(lpszSection, "x1", -1);
  int y1 = (int)pApp->GetProfileInt(lpszSection, "y1", -1);
  int x2 = (int)pApp->GetProfileInt(lpszSection, "x2", -1);
  int y2 = (int)pApp->GetProfileInt(lpszSection, "y2", -1);
#if TOLVEN32
  nShow &= ~2;
#else
  if (nShow == SW_SHOWMINIMIZED) nShow = SW_SHOWNORMAL;  // a tool never starts minimised
#endif
  if (nFlags == -1) return;
  // A window whose stored place leaves less than an icon of it on the screen, past any of
  // the four edges, would start where the user cannot reach it.
  int cxIcon = GetSystemMetrics(SM_CXICON), cyIcon = GetSystemMetrics(SM_CYICON);
  if (x1 > GetSystemMetrics(SM_CXSCREEN) - cxIcon || y1 > GetSystemMetrics(SM_CYSCREEN) - cyIcon ||
      x2 < cxIcon || y2 < cyIcon)
    return;
  wp.flags = (UINT)nFlags;
  wp.showCmd = (UINT)nShow;
  wp.rcNormalPosition.left = x1;
  wp.rcNormalPosition.top = y1;
  wp.rcNormalPosition.right = x2;
  wp.rcNormalPosition.bottom = y2;
  SetWindowPlacement(&wp);
}
