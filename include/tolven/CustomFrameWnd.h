// CCustomFrameWnd: the main-frame base class of the suite's tools.  A tool derives its
// multiple-document main window from it and gets a Tools menu filled from the registry (a
// per-user and a per-machine menu, edited with the Customize Tools Menu dialog), the running
// of the program behind a Tools entry, and its window placement kept in the tool's profile.
#ifndef TOLVEN_TOLVEN_CUSTOMFRAMEWND_H
#define TOLVEN_TOLVEN_CUSTOMFRAMEWND_H
#include <afx/afx.h>

// One Tools entry.  Arrays of entries own them: whoever empties an array deletes its entries.
class TOLVEN_EXPORT CMenuItem : public CObject {
 public:
  CMenuItem(const CString &strText, const CString &strCommand, const CString &strArguments,
            const CString &strInitialDir);
  ~CMenuItem() override;

  // Checks text, initial directory, command presence and command file, in that order; each
  // failing check shows its own error box.  TRUE when all pass.
  BOOL Validate();
  // The file the command names: a name with a drive or a folder taken as it stands, a bare
  // name found by exact name along PATH only, as the shell finds it, where only a regular
  // executable file counts; "" when there is none.  The text lives in one
  // process-wide buffer of _MAX_PATH characters that the next call overwrites.
  static LPCSTR ResolveCommand(LPCSTR lpszCommand);

  CString m_strText;
  CString m_strCommand;
  CString m_strArguments;
  CString m_strInitialDir;
  UINT m_nID;  // command number given when the menu is read; 0 for entries not read
};

typedef CTypedPtrArray<CPtrArray, CMenuItem *> CMenuItemArray;

// The command numbers reserved in every tool for the Tools entries.
#define ID_CUSTOM_MENU_FIRST 9000
#define ID_CUSTOM_MENU_LAST 9100

class TOLVEN_EXPORT CCustomFrameWnd : public CMDIFrameWnd {
  DECLARE_DYNCREATE(CCustomFrameWnd)

 public:
  CCustomFrameWnd();
  ~CCustomFrameWnd() override;

  // Names the tool's key below "Software\Zentrava" and the command number of the existing
  // item after which the Tools entries go; turns the Tools menu on for good.
  void CreateCustomMenu(const char *lpszMenuKey, UINT nAnchorID);
  // Reads both menus again and puts them into the current menu bar.
  void BuildToolsMenu();
  // Runs the Customize Tools Menu dialog modally.
  void CustomizeMenu();
  CMenuItemArray *GetMenuArray() { return &m_menuArray; }
  CMenuItemArray *GetSystemMenuArray() { return &m_systemMenuArray; }
  LPCSTR GetMenuKey() const { return m_strMenuKey; }

  // Called with an entry's arguments and with the initial directory about to be used (which
  // may be null) before a Tools program starts; a derived class may return a substitute that
  // stays valid until the program has started.  Null arguments drop the command; a null
  // directory starts the program without one.
  virtual char *PreprocessArguments(const char *lpszText);

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnMDIActivate(BOOL bActivate, CWnd *pActivateWnd, CWnd *pDeactivateWnd);
  afx_msg void OnInitMenu(CMenu *pMenu);
  afx_msg void OnEndSession(BOOL bEnding);
  afx_msg void OnDestroy();
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  // Not in the map: a derived class may route WM_ACTIVATE here.
  afx_msg void OnActivate(UINT nState, CWnd *pWndOther, BOOL bMinimized);
  afx_msg void OnCustomMenu(UINT nID);
  afx_msg void OnCustomMenuUi(CCmdUI *pCmdUI);
  // A highlighted Tools entry shows its own command line as the status prompt.
  afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);

 private:
  void ReadRegistry();
  UINT ReadCustomMenu(HKEY hRoot, LPCSTR lpszKey, CMenuItemArray &array, UINT nFirstID);
  void CleanUp();
  void UpdateMenus();
  CMenuItem *GetItemByID(UINT nID);
  void SaveWindowState(const char *lpszSection);
  void RestoreWindowState(const char *lpszSection);

  CMenuItemArray m_menuArray;        // the user menu
  CMenuItemArray m_systemMenuArray;  // the common menu
  CString m_strMenuKey;
  BOOL m_bMenusRead;
  BOOL m_bCustomMenu;
  UINT m_nAnchorID;
  BOOL m_bRestorePending;

  DECLARE_MESSAGE_MAP()
};

#endif
