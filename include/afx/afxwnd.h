// Command targets and message maps, windows, menus, frames, dialogs, data exchange, controls.
#ifndef TOLVEN_AFX_AFXWND_H
#define TOLVEN_AFX_AFXWND_H

#include <afx/afxdc.h>
#include <afx/afxobj.h>

class CCmdTarget;
class CCmdUI;
class CWnd;
class CMenu;
class CFrameWnd;
class CMDIFrameWnd;
class CMDIChildWnd;
class CDataExchange;

// ---- message maps ----
// Everything a handler may need from the message that reaches it.
struct AFX_MSGCALL {
  HWND hWnd;  // the window the message was sent to (null for plain command targets)
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  UINT nID;      // command or control id (WM_COMMAND)
  int nCode;     // notification code, CN_COMMAND or CN_UPDATE_COMMAND_UI
  void *pExtra;  // the CCmdUI of a command-state update
};
typedef LRESULT (*AFX_PTHUNK)(CCmdTarget *pTarget, const AFX_MSGCALL &call);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;   // window message, WM_COMMAND for commands and notifications, 0 ends the map
  UINT nCode;      // notification code or CN_*
  UINT nID;        // first command or control id
  UINT nLastID;    // last id of a range
  AFX_PTHUNK pfn;  // calls the handler with its own signature
};

struct AFX_MSGMAP {
  const AFX_MSGMAP *(PASCAL *pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY *(PASCAL *pfnGetEntries)();
};

struct AFX_CMDHANDLERINFO {
  CCmdTarget *pTarget;
  const AFX_MSGMAP_ENTRY *pEntry;
};

#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))

// The entries below are a table, one macro a line whatever its length; the layout tool leaves
// them as written.
// clang-format off
#define _AFX_THUNK(body) [](CCmdTarget * _t, const AFX_MSGCALL &_c) -> LRESULT { \
    ThisClass *_p = static_cast<ThisClass *>(_t); (void)_p; (void)_c; body }

// commands, command ranges and command-state updates
#define ON_COMMAND(id, fn) {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), _AFX_THUNK(_p->fn(); return TRUE;)},
#define ON_COMMAND_RANGE(id, idLast, fn) \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), _AFX_THUNK(_p->fn(_c.nID); return TRUE;)},
#define ON_UPDATE_COMMAND_UI(id, fn) \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(id), _AFX_THUNK(_p->fn((CCmdUI *)_c.pExtra); return TRUE;)},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, fn) \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(idLast), _AFX_THUNK(_p->fn((CCmdUI *)_c.pExtra); return TRUE;)},
#define ON_CONTROL(code, id, fn) {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id), _AFX_THUNK(_p->fn(); return TRUE;)},
#define ON_CONTROL_RANGE(code, id, idLast, fn) \
  {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(idLast), _AFX_THUNK(_p->fn(_c.nID); return TRUE;)},
#define ON_MESSAGE(message, fn) {(UINT)(message), 0, 0, 0, _AFX_THUNK(return _p->fn(_c.wParam, _c.lParam);)},

// control notifications
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_BN_SETFOCUS(id, fn) ON_CONTROL(BN_SETFOCUS, id, fn)
#define ON_BN_KILLFOCUS(id, fn) ON_CONTROL(BN_KILLFOCUS, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_LBN_SELCANCEL(id, fn) ON_CONTROL(LBN_SELCANCEL, id, fn)
#define ON_LBN_SETFOCUS(id, fn) ON_CONTROL(LBN_SETFOCUS, id, fn)
#define ON_LBN_KILLFOCUS(id, fn) ON_CONTROL(LBN_KILLFOCUS, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_DBLCLK(id, fn) ON_CONTROL(CBN_DBLCLK, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_SETFOCUS(id, fn) ON_CONTROL(CBN_SETFOCUS, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)

// window messages, each with its handler's usual signature
#define _AFX_ON_WM(msg, body) {(UINT)(msg), 0, 0, 0, _AFX_THUNK(body)},
#define ON_WM_CREATE() _AFX_ON_WM(WM_CREATE, return (LRESULT)_p->OnCreate((LPCREATESTRUCT)_c.lParam);)
#define ON_WM_DESTROY() _AFX_ON_WM(WM_DESTROY, _p->OnDestroy(); return 0;)
#define ON_WM_NCDESTROY() _AFX_ON_WM(WM_NCDESTROY, _p->OnNcDestroy(); return 0;)
#define ON_WM_CLOSE() _AFX_ON_WM(WM_CLOSE, _p->OnClose(); return 0;)
#define ON_WM_SHOWWINDOW() _AFX_ON_WM(WM_SHOWWINDOW, _p->OnShowWindow((BOOL)_c.wParam, (UINT)_c.lParam); return 0;)
#define ON_WM_ENDSESSION() _AFX_ON_WM(WM_ENDSESSION, _p->OnEndSession((BOOL)_c.wParam); return 0;)
#define ON_WM_QUERYENDSESSION() _AFX_ON_WM(WM_QUERYENDSESSION, return (LRESULT)_p->OnQueryEndSession();)
#define ON_WM_INITMENU() _AFX_ON_WM(WM_INITMENU, _p->OnInitMenu(CMenu::FromHandle((HMENU)_c.wParam)); return 0;)
#define ON_WM_INITMENUPOPUP() \
  _AFX_ON_WM(WM_INITMENUPOPUP, _p->OnInitMenuPopup(CMenu::FromHandle((HMENU)_c.wParam), (UINT)LOWORD(_c.lParam), (BOOL)HIWORD(_c.lParam)); return 0;)
#define ON_WM_MDIACTIVATE()                                                                   \
  _AFX_ON_WM(WM_MDIACTIVATE, _p->OnMDIActivate(AfxIsMDIActivation(_c.hWnd, (HWND)_c.lParam),  \
                                               CWnd::FromHandle((HWND)_c.lParam),             \
                                               CWnd::FromHandle((HWND)_c.wParam)); return 0;)
#define ON_WM_ACTIVATE()                                                                      \
  _AFX_ON_WM(WM_ACTIVATE, _p->OnActivate((UINT)LOWORD(_c.wParam), CWnd::FromHandle((HWND)_c.lParam), \
                                         (BOOL)HIWORD(_c.wParam)); return 0;)
#define ON_WM_PAINT() _AFX_ON_WM(WM_PAINT, _p->OnPaint(); return 0;)
#define ON_WM_ERASEBKGND() _AFX_ON_WM(WM_ERASEBKGND, return (LRESULT)_p->OnEraseBkgnd(CDC::FromHandle((HDC)_c.wParam));)
#define ON_WM_TIMER() _AFX_ON_WM(WM_TIMER, _p->OnTimer((UINT)_c.wParam); return 0;)
#define ON_WM_SIZE() _AFX_ON_WM(WM_SIZE, _p->OnSize((UINT)_c.wParam, (int)(short)LOWORD(_c.lParam), (int)(short)HIWORD(_c.lParam)); return 0;)
#define ON_WM_MOVE() _AFX_ON_WM(WM_MOVE, _p->OnMove((int)(short)LOWORD(_c.lParam), (int)(short)HIWORD(_c.lParam)); return 0;)
#define ON_WM_SETFOCUS() _AFX_ON_WM(WM_SETFOCUS, _p->OnSetFocus(CWnd::FromHandle((HWND)_c.wParam)); return 0;)
#define ON_WM_KILLFOCUS() _AFX_ON_WM(WM_KILLFOCUS, _p->OnKillFocus(CWnd::FromHandle((HWND)_c.wParam)); return 0;)
#define ON_WM_QUERYNEWPALETTE() _AFX_ON_WM(WM_QUERYNEWPALETTE, return (LRESULT)_p->OnQueryNewPalette();)
#define ON_WM_PALETTECHANGED() _AFX_ON_WM(WM_PALETTECHANGED, _p->OnPaletteChanged(CWnd::FromHandle((HWND)_c.wParam)); return 0;)
#define ON_WM_DRAWITEM() _AFX_ON_WM(WM_DRAWITEM, _p->OnDrawItem((int)_c.wParam, (LPDRAWITEMSTRUCT)_c.lParam); return TRUE;)
#define ON_WM_MENUSELECT() _AFX_ON_WM(WM_MENUSELECT, _p->OnMenuSelect((UINT)LOWORD(_c.wParam), (UINT)HIWORD(_c.wParam), (HMENU)_c.lParam); return 0;)
#define ON_WM_SYSCOMMAND() _AFX_ON_WM(WM_SYSCOMMAND, _p->OnSysCommand((UINT)_c.wParam, _c.lParam); return 0;)
#define ON_WM_KEYDOWN() _AFX_ON_WM(WM_KEYDOWN, _p->OnKeyDown((UINT)_c.wParam, (UINT)LOWORD(_c.lParam), (UINT)HIWORD(_c.lParam)); return 0;)
#define ON_WM_CHAR() _AFX_ON_WM(WM_CHAR, _p->OnChar((UINT)_c.wParam, (UINT)LOWORD(_c.lParam), (UINT)HIWORD(_c.lParam)); return 0;)
#define ON_WM_LBUTTONDOWN() _AFX_ON_WM(WM_LBUTTONDOWN, _p->OnLButtonDown((UINT)_c.wParam, CPoint((short)LOWORD(_c.lParam), (short)HIWORD(_c.lParam))); return 0;)
#define ON_WM_LBUTTONUP() _AFX_ON_WM(WM_LBUTTONUP, _p->OnLButtonUp((UINT)_c.wParam, CPoint((short)LOWORD(_c.lParam), (short)HIWORD(_c.lParam))); return 0;)
#define ON_WM_LBUTTONDBLCLK() _AFX_ON_WM(WM_LBUTTONDBLCLK, _p->OnLButtonDblClk((UINT)_c.wParam, CPoint((short)LOWORD(_c.lParam), (short)HIWORD(_c.lParam))); return 0;)
// clang-format on

// TRUE when a WM_MDIACTIVATE that names hActivated as the window being activated activates
// hSelf: the child itself, or the frame that holds it.
TOLVEN_EXPORT BOOL AFXAPI AfxIsMDIActivation(HWND hSelf, HWND hActivated);

// ---- command targets ----
class TOLVEN_EXPORT CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget();
  ~CCmdTarget() override;
  // Routes a command, notification or command-state update through this object's map.
  // With pHandlerInfo the handler is only looked for, not called.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo);
  // The first entry of the map chain for a window message (nCode and nID 0) or a command.
  const AFX_MSGMAP_ENTRY *FindMessageEntry(UINT nMsg, UINT nCode, UINT nID) const;
  static const AFX_MSGMAP *PASCAL GetThisMessageMap();

 protected:
  static const AFX_MSGMAP messageMap;
  static const AFX_MSGMAP *PASCAL _GetBaseMessageMap();
  virtual const AFX_MSGMAP *GetMessageMap() const;
};

#define DECLARE_MESSAGE_MAP()                              \
 private:                                                  \
  static const AFX_MSGMAP_ENTRY *PASCAL _messageEntries(); \
                                                           \
 public:                                                   \
  static const AFX_MSGMAP *PASCAL GetThisMessageMap();     \
                                                           \
 protected:                                                \
  static const AFX_MSGMAP messageMap;                      \
  static const AFX_MSGMAP *PASCAL _GetBaseMessageMap();    \
  const AFX_MSGMAP *GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                \
  const AFX_MSGMAP *PASCAL theClass::GetThisMessageMap() { return &theClass::messageMap; }    \
  const AFX_MSGMAP *PASCAL theClass::_GetBaseMessageMap() {                                   \
    return baseClass::GetThisMessageMap();                                                    \
  }                                                                                           \
  const AFX_MSGMAP *theClass::GetMessageMap() const { return theClass::GetThisMessageMap(); } \
  const AFX_MSGMAP theClass::messageMap = {&theClass::_GetBaseMessageMap,                     \
                                           &theClass::_messageEntries};                       \
  const AFX_MSGMAP_ENTRY *PASCAL theClass::_messageEntries() {                                \
    typedef theClass ThisClass;                                                               \
    static const AFX_MSGMAP_ENTRY _entries[] = {
#define END_MESSAGE_MAP()    \
  { 0, 0, 0, 0, nullptr }    \
  }                          \
  ;                          \
  (void)sizeof(ThisClass *); \
  return _entries;           \
  }

// The state a command has in a menu (or another user-interface element) while it is updated.
class TOLVEN_EXPORT CCmdUI {
 public:
  UINT m_nID;
  UINT m_nIndex;
  CMenu *m_pMenu;
  CMenu *m_pSubMenu;
  CWnd *m_pOther;
  BOOL m_bEnableChanged;
  BOOL m_bContinueRouting;
  UINT m_nIndexMax;
  CMenu *m_pParentMenu;

  CCmdUI();
  virtual ~CCmdUI() = default;
  virtual void Enable(BOOL bOn = TRUE);
  virtual void SetCheck(int nCheck = 1);
  virtual void SetRadio(BOOL bOn = TRUE);
  virtual void SetText(LPCSTR lpszText);
  void ContinueRouting() { m_bContinueRouting = TRUE; }
  // Asks pTarget for the state; with bDisableIfNoHndler a command that nothing handles is
  // disabled.  TRUE when a handler answered.
  BOOL DoUpdate(CCmdTarget *pTarget, BOOL bDisableIfNoHndler);
};

// ---- menus ----
class TOLVEN_EXPORT CMenu : public CObject {
  DECLARE_DYNCREATE(CMenu)
 public:
  HMENU m_hMenu;
  CMenu();
  ~CMenu() override;
  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  BOOL LoadMenu(LPCSTR lpszResourceName);
  BOOL LoadMenu(UINT nIDResource);
  BOOL DestroyMenu();
  BOOL Attach(HMENU hMenu);
  HMENU Detach();
  HMENU GetSafeHmenu() const { return m_hMenu; }
  operator HMENU() const { return m_hMenu; }
  // A wrapper for the handle: the owning CMenu when there is one, else one kept with the menu.
  static CMenu *PASCAL FromHandle(HMENU hMenu);

  UINT GetMenuItemCount() const;
  UINT GetMenuItemID(int nPos) const;  // 0 for a separator, (UINT)-1 for a popup
  UINT GetMenuState(UINT nID, UINT nFlags) const;
  int GetMenuString(UINT nIDItem, LPSTR lpString, int nMaxCount, UINT nFlags) const;
  int GetMenuString(UINT nIDItem, CString &rString, UINT nFlags) const;
  CMenu *GetSubMenu(int nPos) const;
  BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr);
  BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0,
                  LPCSTR lpszNewItem = nullptr);
  BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0,
                  LPCSTR lpszNewItem = nullptr);
  BOOL DeleteMenu(UINT nPosition, UINT nFlags);
  BOOL RemoveMenu(UINT nPosition, UINT nFlags);
  UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
  UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
};

// ---- windows ----
class TOLVEN_EXPORT CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)
 public:
  HWND m_hWnd;

  CWnd();
  ~CWnd() override;
  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }
  BOOL operator==(const CWnd &wnd) const { return m_hWnd == wnd.m_hWnd; }
  BOOL operator!=(const CWnd &wnd) const { return m_hWnd != wnd.m_hWnd; }

  // The object that owns the handle, or a temporary wrapper kept until the window is gone.
  static CWnd *PASCAL FromHandle(HWND hWnd);
  static CWnd *PASCAL FromHandlePermanent(HWND hWnd);
  BOOL Attach(HWND hWndNew);
  HWND Detach();
  // Routes the window's messages through this object from now on.
  BOOL SubclassWindow(HWND hWnd);
  BOOL SubclassDlgItem(UINT nID, CWnd *pParent);
  HWND UnsubclassWindow();

  // Window classes: "BUTTON", "EDIT", "LISTBOX", "COMBOBOX", "STATIC", or null / any other
  // name for a plain window.
  virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT &rect,
                      CWnd *pParentWnd, UINT nID, void *pContext = nullptr);
  BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x,
                int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                LPVOID lpParam = nullptr);
  virtual BOOL DestroyWindow();

  // messages
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                                BOOL bDeep = TRUE);

  // text, state, geometry
  void SetWindowText(LPCSTR lpszString);
  int GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const;
  void GetWindowText(CString &rString) const;
  int GetWindowTextLength() const;
  void SetDlgItemText(int nID, LPCSTR lpszString);
  int GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const;
  int GetDlgItemText(int nID, CString &rString) const;
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL ShowWindow(int nCmdShow);
  BOOL IsWindowVisible() const;
  BOOL IsIconic() const;
  BOOL IsZoomed() const;
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  int GetDlgCtrlID() const;
  CWnd *GetDlgItem(int nID) const;
  void GetDlgItem(int nID, HWND *phWnd) const;
  CWnd *GetParent() const;
  CWnd *GetTopLevelParent() const;
  CFrameWnd *GetParentFrame() const;
  BOOL IsChild(const CWnd *pWnd) const;
  BOOL SetWindowPos(const CWnd *pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
  void GetWindowRect(LPRECT lpRect) const;
  void GetClientRect(LPRECT lpRect) const;
  void ClientToScreen(LPPOINT lpPoint) const;
  void ClientToScreen(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const;
  void ScreenToClient(LPRECT lpRect) const;
  // Centres over the owner (or pAlternateOwner), or over the screen when there is none.
  void CenterWindow(CWnd *pAlternateOwner = nullptr);
  BOOL GetWindowPlacement(WINDOWPLACEMENT *lpwndpl) const;
  BOOL SetWindowPlacement(const WINDOWPLACEMENT *lpwndpl);
  void Invalidate(BOOL bErase = TRUE);
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
  void UpdateWindow();
  CDC *GetDC();
  CDC *GetWindowDC();
  int ReleaseDC(CDC *pDC);

  // focus
  CWnd *SetFocus();
  static CWnd *PASCAL GetFocus();
  static CWnd *PASCAL GetActiveWindow();
  static CWnd *PASCAL GetDesktopWindow();

  // timers: WM_TIMER with the id every nElapse milliseconds until KillTimer
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr);
  BOOL KillTimer(UINT_PTR nIDEvent);

  // menus
  CMenu *GetMenu() const;
  CMenu *GetSystemMenu(BOOL bRevert) const;
  BOOL SetMenu(CMenu *pMenu);
  void DrawMenuBar();

  // dialog-style helpers
  void CheckDlgButton(int nIDButton, UINT nCheck);
  UINT IsDlgButtonChecked(int nIDButton) const;
  void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
  int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton);
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  void SetFont(HFONT hFont, BOOL bRedraw = TRUE);

  // message handling
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult);
  virtual BOOL PreTranslateMessage(MSG *pMsg);
  virtual void DoDataExchange(CDataExchange *pDX);
  // Called after the window's last message (WM_NCDESTROY); heap windows delete themselves here.
  virtual void PostNcDestroy();
  virtual BOOL PreCreateWindow(CREATESTRUCT &cs);
  // Default processing of the message being handled.
  LRESULT Default();
  const MSG *GetCurrentMessage() const;

  static const AFX_MSGMAP *PASCAL GetThisMessageMap();

 protected:
  // default handlers, reached through ON_WM_* entries of derived classes
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnNcDestroy();
  afx_msg void OnClose();
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnEndSession(BOOL bEnding);
  afx_msg BOOL OnQueryEndSession();
  afx_msg void OnInitMenu(CMenu *pMenu);
  afx_msg void OnInitMenuPopup(CMenu *pPopupMenu, UINT nIndex, BOOL bSysMenu);
  afx_msg void OnMDIActivate(BOOL bActivate, CWnd *pActivateWnd, CWnd *pDeactivateWnd);
  afx_msg void OnActivate(UINT nState, CWnd *pWndOther, BOOL bMinimized);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC *pDC);
  afx_msg void OnTimer(UINT nIDEvent);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnSetFocus(CWnd *pOldWnd);
  afx_msg void OnKillFocus(CWnd *pNewWnd);
  afx_msg BOOL OnQueryNewPalette();
  afx_msg void OnPaletteChanged(CWnd *pFocusWnd);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);

  static const AFX_MSGMAP messageMap;
  static const AFX_MSGMAP *PASCAL _GetBaseMessageMap();
  const AFX_MSGMAP *GetMessageMap() const override;

 private:
  static const AFX_MSGMAP_ENTRY *PASCAL _messageEntries();
  friend struct AfxWndAccess;
  struct Dispatch;
  Dispatch *m_pDispatch;  // the messages being handled, innermost first
};

// ---- frames ----
class TOLVEN_EXPORT CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
 public:
  using CWnd::Create;
  static const CRect rectDefault;
  CFrameWnd();
  ~CFrameWnd() override;
  // A top-level window with a menu bar (lpszMenuName: a menu resource) and a client area.
  virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName,
                      DWORD dwStyle = WS_OVERLAPPEDWINDOW, const RECT &rect = rectDefault,
                      CWnd *pParentWnd = nullptr, LPCSTR lpszMenuName = nullptr,
                      DWORD dwExStyle = 0, void *pContext = nullptr);
  virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW,
                         CWnd *pParentWnd = nullptr, void *pContext = nullptr);
  virtual CFrameWnd *GetActiveFrame();
  BOOL OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The status line: the prompt of the highlighted menu command (its string-table entry, up
  // to a newline), "Ready" when no menu is open.
  void SetMessageText(LPCSTR lpszText);
  void SetMessageText(UINT nID);
  const CString &GetMessageText() const { return m_strMessageText; }
  // Frames live on the heap and delete themselves after their window's last message.
  void PostNcDestroy() override;
  // Menu commands that no handler takes are shown disabled.
  BOOL m_bAutoMenuEnable;
  HMENU m_hMenuDefault;

 protected:
  afx_msg void OnInitMenuPopup(CMenu *pPopupMenu, UINT nIndex, BOOL bSysMenu);
  afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
  afx_msg void OnClose();
  // Puts the frame's own bar back before the window, and the bar it shows, are destroyed.
  afx_msg void OnDestroy();
  CString m_strMessageText;
  DECLARE_MESSAGE_MAP()
};

class TOLVEN_EXPORT CMDIFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIFrameWnd)
 public:
  CMDIFrameWnd();
  ~CMDIFrameWnd() override;
  // The MDI client is made when the frame's window is created.
  virtual BOOL CreateClient(LPCREATESTRUCT lpCreateStruct, CMenu *pWindowMenu);
  CMDIChildWnd *MDIGetActive(BOOL *pbMaximized = nullptr) const;
  void MDIActivate(CWnd *pWndActivate);
  void MDINext();
  void MDICascade();
  void MDITile();
  // Shows pFrameMenu as the menu bar (null keeps the current one); returns the previous bar.
  CMenu *MDISetMenu(CMenu *pFrameMenu, CMenu *pWindowMenu);
  CFrameWnd *GetActiveFrame() override;
  BOOL OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) override;
  HWND m_hWndMDIClient;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  DECLARE_MESSAGE_MAP()
};

class TOLVEN_EXPORT CMDIChildWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIChildWnd)
 public:
  using CFrameWnd::Create;
  CMDIChildWnd();
  ~CMDIChildWnd() override;
  virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName,
                      DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                      const RECT &rect = rectDefault, CMDIFrameWnd *pParentWnd = nullptr,
                      void *pContext = nullptr);
  CMDIFrameWnd *GetMDIFrame() const;
  void MDIActivate();
  void MDIDestroy();
  void MDIMaximize();
  void MDIRestore();
  // The document type's menu bar, shown by the frame while this child is active (null: the
  // frame's default menu).
  void SetHandles(HMENU hMenu, HACCEL hAccel);
  HMENU m_hMenuShared;

 protected:
  afx_msg void OnMDIActivate(BOOL bActivate, CWnd *pActivateWnd, CWnd *pDeactivateWnd);
  DECLARE_MESSAGE_MAP()
};

// ---- dialogs ----
class TOLVEN_EXPORT CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  using CWnd::Create;
  CDialog();
  explicit CDialog(LPCSTR lpszTemplateName, CWnd *pParentWnd = nullptr);
  explicit CDialog(UINT nIDTemplate, CWnd *pParentWnd = nullptr);
  ~CDialog() override;

  // Modeless: the window from the named template (found along the resource search chain).
  virtual BOOL Create(LPCSTR lpszTemplateName, CWnd *pParentWnd = nullptr);
  virtual BOOL Create(UINT nIDTemplate, CWnd *pParentWnd = nullptr);
  // From template bytes in memory (DIALOG or DIALOGEX layout).
  virtual BOOL CreateIndirect(const void *lpDialogTemplate, CWnd *pParentWnd = nullptr);
  BOOL InitModalIndirect(const void *lpDialogTemplate, CWnd *pParentWnd = nullptr);

  // Modal: runs until EndDialog; the parent (or main window) is disabled meanwhile.  Never
  // waits with nobody at the machine: without a test driver and without a display, the
  // dialog is cancelled once it has been initialised.
  virtual INT_PTR DoModal();
  void EndDialog(int nResult);
  virtual BOOL OnInitDialog();

  void MapDialogRect(LPRECT lpRect) const;
  void GotoDlgCtrl(CWnd *pWndCtrl);
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void SetDefID(UINT nID);
  DWORD GetDefID() const;
  BOOL IsModal() const { return m_bModal; }

  LPCSTR m_lpszTemplateName;
  UINT m_nIDHelp;
  CWnd *m_pParentWnd;

 protected:
  virtual void OnOK();
  virtual void OnCancel();
  afx_msg void OnHelp();
  afx_msg LRESULT HandleInitDialog(WPARAM, LPARAM);
  afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
  afx_msg void OnClose();
  BOOL CreateFromTemplate_(const void *pTemplate, size_t nSize, CWnd *pParentWnd);
  const void *m_lpDialogTemplate;
  BOOL m_bModal;
  int m_nModalResult;
  void *m_pModalLoop;
  DECLARE_MESSAGE_MAP()
};

// ---- data exchange ----
class TOLVEN_EXPORT CDataExchange {
 public:
  BOOL m_bSaveAndValidate;  // TRUE: controls to variables
  CWnd *m_pDlgWnd;
  HWND m_hWndLastControl;
  BOOL m_bEditLastControl;
  CDataExchange(CWnd *pDlgWnd, BOOL bSaveAndValidate);
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC);
  // Puts the focus back on the failing control and throws CUserException.
  [[noreturn]] void Fail();
};

TOLVEN_EXPORT void AFXAPI DDX_Control(CDataExchange *pDX, int nIDC, CWnd &rControl);
TOLVEN_EXPORT void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, CString &value);
TOLVEN_EXPORT void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, int &value);
TOLVEN_EXPORT void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, UINT &value);
TOLVEN_EXPORT void AFXAPI DDX_Check(CDataExchange *pDX, int nIDC, int &value);
// value: index of the checked button in the group that starts at nIDC, -1 for none.
TOLVEN_EXPORT void AFXAPI DDX_Radio(CDataExchange *pDX, int nIDC, int &value);
TOLVEN_EXPORT void AFXAPI DDX_LBString(CDataExchange *pDX, int nIDC, CString &value);
TOLVEN_EXPORT void AFXAPI DDX_LBIndex(CDataExchange *pDX, int nIDC, int &index);
TOLVEN_EXPORT void AFXAPI DDX_CBString(CDataExchange *pDX, int nIDC, CString &value);
TOLVEN_EXPORT void AFXAPI DDX_CBIndex(CDataExchange *pDX, int nIDC, int &index);
TOLVEN_EXPORT void AFXAPI DDV_MaxChars(CDataExchange *pDX, const CString &value, int nChars);

// ---- controls ----
class TOLVEN_EXPORT CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  using CWnd::Create;
  CButton();
  ~CButton() override;
  BOOL Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID);
  int GetCheck() const;
  void SetCheck(int nCheck);
  UINT GetState() const;
  void SetState(BOOL bHighlight);
  UINT GetButtonStyle() const;
  void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE);
  // Paints an owner-drawn button; reached through the parent's WM_DRAWITEM.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) override;
};

class TOLVEN_EXPORT CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
 public:
  using CWnd::Create;
  CStatic();
  ~CStatic() override;
  BOOL Create(LPCSTR lpszText, DWORD dwStyle, const RECT &rect, CWnd *pParentWnd,
              UINT nID = 0xffff);
};

class TOLVEN_EXPORT CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  using CWnd::Create;
  CEdit();
  ~CEdit() override;
  BOOL Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID);
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
  void GetSel(int &nStartChar, int &nEndChar) const;
  void ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo = FALSE);
  void LimitText(int nChars = 0);
  BOOL SetReadOnly(BOOL bReadOnly = TRUE);
};

class TOLVEN_EXPORT CListBox : public CWnd {
  DECLARE_DYNAMIC(CListBox)
 public:
  using CWnd::Create;
  CListBox();
  ~CListBox() override;
  BOOL Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID);
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int nSelect);
  int GetSel(int nIndex) const;
  int SetSel(int nIndex, BOOL bSelect = TRUE);
  int GetSelCount() const;
  int GetText(int nIndex, LPSTR lpszBuffer) const;
  void GetText(int nIndex, CString &rString) const;
  int GetTextLen(int nIndex) const;
  DWORD_PTR GetItemData(int nIndex) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);
  void *GetItemDataPtr(int nIndex) const;
  int SetItemDataPtr(int nIndex, void *pData);
  int GetTopIndex() const;
  int SetTopIndex(int nIndex);
  int GetHorizontalExtent() const;
  void SetHorizontalExtent(int cxExtent);
  void SetColumnWidth(int cxWidth);
  int AddString(LPCSTR lpszItem);
  int DeleteString(UINT nIndex);
  int InsertString(int nIndex, LPCSTR lpszItem);
  void ResetContent();
  int Dir(UINT attr, LPCSTR lpszWildCard);
  int FindString(int nStartAfter, LPCSTR lpszItem) const;
  int FindStringExact(int nIndexStart, LPCSTR lpszFind) const;
  int SelectString(int nStartAfter, LPCSTR lpszItem);
};

class TOLVEN_EXPORT CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)
 public:
  using CWnd::Create;
  CComboBox();
  ~CComboBox() override;
  BOOL Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID);
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int nSelect);
  int GetLBText(int nIndex, LPSTR lpszText) const;
  void GetLBText(int nIndex, CString &rString) const;
  int GetLBTextLen(int nIndex) const;
  DWORD_PTR GetItemData(int nIndex) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);
  int AddString(LPCSTR lpszString);
  int DeleteString(UINT nIndex);
  int InsertString(int nIndex, LPCSTR lpszString);
  void ResetContent();
  int FindString(int nStartAfter, LPCSTR lpszString) const;
  int FindStringExact(int nIndexStart, LPCSTR lpszFind) const;
  int SelectString(int nStartAfter, LPCSTR lpszString);
  void ShowDropDown(BOOL bShowIt = TRUE);
};

#endif
