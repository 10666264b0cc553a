// The application object, module state, extension modules and the resource search chain,
// profiles, help, message boxes and the file dialog.
#ifndef TOLVEN_AFX_AFXAPP_H
#define TOLVEN_AFX_AFXAPP_H

#include <afx/afxwnd.h>

class CWinApp;
class CDynLinkLibrary;

// ---- module state ----
struct TOLVEN_EXPORT AFX_MODULE_STATE {
  CWinApp *m_pCurrentWinApp;
  HINSTANCE m_hCurrentInstanceHandle;  // the running program's module
  HINSTANCE m_hCurrentResourceHandle;  // where the program's own resources are looked for first
  LPCSTR m_lpszCurrentAppName;
  BOOL m_bDLL;
  BOOL m_bSystem;
  CDynLinkLibrary *m_pFirstDLL;  // the resource and class search chain
};
TOLVEN_EXPORT AFX_MODULE_STATE *AFXAPI AfxGetModuleState();
TOLVEN_EXPORT CWinApp *AFXAPI AfxGetApp();
TOLVEN_EXPORT CWnd *AFXAPI AfxGetMainWnd();
TOLVEN_EXPORT HINSTANCE AFXAPI AfxGetInstanceHandle();
TOLVEN_EXPORT HINSTANCE AFXAPI AfxGetResourceHandle();
TOLVEN_EXPORT void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource);
TOLVEN_EXPORT LPCSTR AFXAPI AfxGetAppName();

// ---- extension modules ----
struct TOLVEN_EXPORT AFX_EXTENSION_MODULE {
  BOOL bInitialized;
  HMODULE hModule;
  HMODULE hResource;
  CRuntimeClass *pFirstSharedClass;
};
TOLVEN_EXPORT BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE &state, HMODULE hModule);
TOLVEN_EXPORT void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE &state, BOOL bAll = FALSE);

// Enters a library into the process's resource and class search chain for its lifetime.
class TOLVEN_EXPORT CDynLinkLibrary : public CCmdTarget {
  DECLARE_DYNAMIC(CDynLinkLibrary)
 public:
  explicit CDynLinkLibrary(AFX_EXTENSION_MODULE &state, BOOL bSystem = FALSE);
  ~CDynLinkLibrary() override;
  HMODULE m_hModule;
  HMODULE m_hResource;
  BOOL m_bSystem;
  CDynLinkLibrary *m_pNextDLL;
};

// The module that holds the resource: the program's resource handle first, then each library
// of the chain, the one entered last first; null when none has it.
TOLVEN_EXPORT HINSTANCE AFXAPI AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType);
// A string of the string table found along the chain; 0 when missing.
TOLVEN_EXPORT int AFXAPI AfxLoadString(UINT nIDS, LPSTR lpszBuf, UINT nMaxBuf = 256);

// ---- the application ----
class TOLVEN_EXPORT CWinApp : public CCmdTarget {
  DECLARE_DYNAMIC(CWinApp)
 public:
  explicit CWinApp(LPCSTR lpszAppName = nullptr);
  ~CWinApp() override;

  LPCSTR m_pszAppName;
  LPCSTR m_pszExeName;
  LPCSTR m_pszHelpFilePath;  // default: the program's name with ".hlp"
  LPCSTR m_pszProfileName;   // the initialisation file, or the application key once a registry key
                             // is set
  LPCSTR m_pszRegistryKey;   // null: profiles go to the initialisation file
  HINSTANCE m_hInstance;
  LPSTR m_lpCmdLine;
  int m_nCmdShow;
  CWnd *m_pMainWnd;

  virtual BOOL InitInstance();
  virtual int ExitInstance();
  // The message loop; returns when the main window is gone or the loop is told to quit.
  virtual int Run();
  virtual BOOL OnIdle(LONG lCount);
  CWnd *GetMainWnd() { return m_pMainWnd; }

  // Profiles live in HKEY_CURRENT_USER\Software\<key>\<application>\<section> once
  // SetRegistryKey has been called, otherwise in the initialisation file m_pszProfileName.
  void SetRegistryKey(LPCSTR lpszRegistryKey);
  void SetRegistryKey(UINT nIDRegistryKey);
  UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
  BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);
  CString GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = nullptr);
  BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue);

  // Opens the help file m_pszHelpFilePath in the help viewer.
  virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);
  virtual int DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT nIDPrompt);

 protected:
  afx_msg void OnHelp();
  afx_msg void OnAppExit();
  DECLARE_MESSAGE_MAP()

 private:
  std::string m_strAppName_, m_strExeName_, m_strHelpPath_, m_strProfile_, m_strKey_;
};

// Brings up the process for windows: the presenter's application object, the message-box
// presenter, the application's instance.  Safe to call more than once.
TOLVEN_EXPORT BOOL AFXAPI AfxWinInit(int *pArgc, char **argv);
// A program's main: AfxWinInit, then the application's InitInstance, Run and ExitInstance.
TOLVEN_EXPORT int AFXAPI AfxWinMain(int argc, char **argv);
// Handles the messages that are waiting, without blocking.
TOLVEN_EXPORT void AFXAPI AfxPumpMessages();

// ---- message boxes ----
// Through the application's DoMessageBox (caption: the application's name) and MessageBoxA.
TOLVEN_EXPORT int AFXAPI AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
TOLVEN_EXPORT int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);

// ---- the file dialog ----
#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_EXPLORER 0x00080000

typedef struct tagOFNA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;  // pairs of description and pattern, each ended by a zero byte
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPSTR lpstrFile;  // in: initial name; out: the full path chosen
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  void *lpfnHook;
  LPCSTR lpTemplateName;
} OPENFILENAMEA, OPENFILENAME, *LPOPENFILENAMEA, *LPOPENFILENAME;

class TOLVEN_EXPORT CFileDialog : public CDialog {
  DECLARE_DYNAMIC(CFileDialog)
 public:
  // lpszFilter: "Text (*.txt)|*.txt|All Files (*.*)|*.*||".  Paths are given and returned in
  // the platform's form (drive letter, backslashes).
  CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
              DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
              CWnd *pParentWnd = nullptr);
  ~CFileDialog() override;
  INT_PTR DoModal() override;
  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;
  BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }

  OPENFILENAME m_ofn;
  BOOL m_bOpenFileDialog;

 private:
  std::string m_strFilter_;
  std::string m_strDefExt_;
  char m_szFileName_[MAX_PATH];
  char m_szFileTitle_[64];
};

#endif
