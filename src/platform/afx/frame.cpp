// Frame windows: the main frame with its menu bar and command routing, the MDI frame with its
// client area, and MDI children, each of which may bring its document type's menu bar.
#include "afximpl.h"

#include <cstring>

using namespace tolven::afx;

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_INITMENUPOPUP()
ON_WM_MENUSELECT()
ON_WM_CLOSE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() : m_bAutoMenuEnable(TRUE), m_hMenuDefault(nullptr) {}
CFrameWnd::~CFrameWnd() = default;

BOOL CFrameWnd::Create(LPCSTR, LPCSTR lpszWindowName, DWORD dwStyle, const RECT &rect,
                       CWnd *pParentWnd, LPCSTR lpszMenuName, DWORD dwExStyle, void *) {
  HMENU menu = nullptr;
  if (lpszMenuName) {
    menu = ::LoadMenuA(AfxFindResourceHandle(lpszMenuName, RT_MENU), lpszMenuName);
    if (!menu) return FALSE;
  }
  m_hMenuDefault = menu;
  int cx = CW_USEDEFAULT, cy = CW_USEDEFAULT;  // the default rectangle has no size to subtract
  if (rect.left != CW_USEDEFAULT) cx = rect.right - rect.left, cy = rect.bottom - rect.top;
  return CreateEx(dwExStyle, "AfxFrame", lpszWindowName, dwStyle & ~static_cast<DWORD>(WS_CHILD),
                  rect.left, rect.top, cx, cy, pParentWnd ? pParentWnd->m_hWnd : nullptr, menu);
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd *pParentWnd,
                          void *pContext) {
  // The menu is part of the frame's resources: without it the frame is not made, and the
  // last error says which lookup failed, so that a tool built without its resources stops
  // at once instead of running with an empty bar.
  CString title;
  title.LoadString(nIDResource);
  return Create(nullptr, title, dwDefaultStyle, rectDefault, pParentWnd,
                MAKEINTRESOURCE(nIDResource), 0, pContext);
}

CFrameWnd *CFrameWnd::GetActiveFrame() { return this; }
void CFrameWnd::PostNcDestroy() { delete this; }

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp *app = AfxGetApp();
  return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) { return CWnd::OnCommand(wParam, lParam); }

void CFrameWnd::SetMessageText(LPCSTR lpszText) {
  m_strMessageText = lpszText ? lpszText : "";
  if (WindowRecord *w = Record(m_hWnd)) ShowStatusText(w, m_strMessageText.str());
}

void CFrameWnd::SetMessageText(UINT nID) {
  char text[512];
  int n = nID ? AfxLoadString(nID, text, sizeof text) : 0;
  text[n] = '\0';
  if (char *nl = std::strchr(text, '\n')) *nl = '\0';
  SetMessageText(text);
}

void CFrameWnd::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu) {
  if (nFlags == 0xFFFF && !hSysMenu)
    SetMessageText("Ready");
  else if (nFlags & (MF_SEPARATOR | MF_POPUP))
    SetMessageText("");
  else
    SetMessageText(nItemID);
}

// Before a popup opens every command in it asks the routing whether it is enabled; with
// automatic enabling, a command that nothing handles shows disabled.
void CFrameWnd::OnInitMenuPopup(CMenu *pPopupMenu, UINT, BOOL bSysMenu) {
  if (bSysMenu || !pPopupMenu) return;
  CCmdUI state;
  state.m_pMenu = pPopupMenu;
  state.m_nIndexMax = pPopupMenu->GetMenuItemCount();
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    state.m_nID = pPopupMenu->GetMenuItemID(static_cast<int>(state.m_nIndex));
    if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1)) continue;
    state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
  }
}

void CFrameWnd::OnClose() { DestroyWindow(); }

namespace {

// hMenu is the document-type bar of one of the frame's MDI children.
bool IsSharedMenu(const CFrameWnd *frame, HMENU hMenu) {
  auto *mdi = dynamic_cast<const CMDIFrameWnd *>(frame);
  WindowRecord *client = mdi ? Record(mdi->m_hWndMDIClient) : nullptr;
  if (!client) return false;
  for (HWND h : client->children)
    if (auto *child = dynamic_cast<CMDIChildWnd *>(CWnd::FromHandlePermanent(h));
        child && child->m_hMenuShared == hMenu)
      return true;
  return false;
}

}  // namespace

// The window destroys the bar it shows.  The frame's own bar is put back first, so that a
// document type's shared bar, which outlives every window that showed it, is not taken along.
void CFrameWnd::OnDestroy() {
  HMENU bar = ::GetMenu(m_hWnd);
  if (bar && bar != m_hMenuDefault && (m_hMenuDefault || IsSharedMenu(this, bar)))
    ::SetMenu(m_hWnd, m_hMenuDefault);
  Default();
}

// ---- the MDI frame ----
IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

CMDIFrameWnd::CMDIFrameWnd() : m_hWndMDIClient(nullptr) {}
CMDIFrameWnd::~CMDIFrameWnd() = default;

int CMDIFrameWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  return CreateClient(lpCreateStruct, nullptr) ? 0 : -1;
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT, CMenu *) {
  if (m_hWndMDIClient) return TRUE;
  CREATESTRUCT cs{nullptr,
                  AfxGetInstanceHandle(),
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_IDW_PANE_FIRST)),
                  m_hWnd,
                  0,
                  0,
                  0,
                  0,
                  static_cast<LONG>(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN),
                  "",
                  "MDIClient",
                  0};
  WindowRecord *client = CreateWindowRecord(cs);
  if (!client) return FALSE;
  m_hWndMDIClient = H(client);
  FollowMdiActivation(client);
  return TRUE;
}

namespace tolven::afx {

void ActivateMdiChild(WindowRecord *client, HWND next) {
  HWND prev = Record(client->activeChild) ? client->activeChild : nullptr;
  if (!Record(next)) next = nullptr;
  if (prev == next) return;
  client->activeChild = next;
  HWND frame = client->parent;
  WindowRecord *f = Record(frame);
  // A frame on its way out sends no activations to the children it is taking with it.
  if (client->destroying || !f || f->destroying) return;
  if (prev)
    Send(prev, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(prev), reinterpret_cast<LPARAM>(next));
  if (next && Record(next))
    Send(next, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(prev), reinterpret_cast<LPARAM>(next));
  if (!Record(frame)) return;
  if (!next)
    if (auto *mdi = dynamic_cast<CMDIFrameWnd *>(CWnd::FromHandlePermanent(frame)))
      mdi->MDISetMenu(CMenu::FromHandle(mdi->m_hMenuDefault), nullptr);
  Send(frame, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(prev), reinterpret_cast<LPARAM>(next));
}

}  // namespace tolven::afx

CMDIChildWnd *CMDIFrameWnd::MDIGetActive(BOOL *pbMaximized) const {
  WindowRecord *client = Record(m_hWndMDIClient);
  WindowRecord *child = client ? Record(client->activeChild) : nullptr;
  if (pbMaximized) *pbMaximized = child && child->maximized;
  return child ? dynamic_cast<CMDIChildWnd *>(child->perm) : nullptr;
}

void CMDIFrameWnd::MDIActivate(CWnd *pWndActivate) {
  WindowRecord *client = Record(m_hWndMDIClient);
  WindowRecord *child = pWndActivate ? Record(pWndActivate->m_hWnd) : nullptr;
  if (!client || !child || child->parent != m_hWndMDIClient || child->destroying) return;
  HWND hClient = H(client), hChild = H(child);
  ActivateMdiChild(client, hChild);
  // The activation's handlers may have destroyed either window.
  if (Record(hClient) && Record(hChild)) ShowActiveMdiChild(client, child);
}

void CMDIFrameWnd::MDINext() { ArrangeMdiChildren(m_hWndMDIClient, MdiArrangement::Next); }
void CMDIFrameWnd::MDICascade() { ArrangeMdiChildren(m_hWndMDIClient, MdiArrangement::Cascade); }
void CMDIFrameWnd::MDITile() { ArrangeMdiChildren(m_hWndMDIClient, MdiArrangement::Tile); }

CMenu *CMDIFrameWnd::MDISetMenu(CMenu *pFrameMenu, CMenu *) {
  HMENU old = ::GetMenu(m_hWnd);
  if (pFrameMenu && pFrameMenu->m_hMenu != old) ::SetMenu(m_hWnd, pFrameMenu->m_hMenu);
  return CMenu::FromHandle(old);
}

CFrameWnd *CMDIFrameWnd::GetActiveFrame() {
  CMDIChildWnd *child = MDIGetActive();
  return child ? static_cast<CFrameWnd *>(child) : this;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) {
  if (CMDIChildWnd *child = MDIGetActive())
    if (child->CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- MDI children ----
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)
BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
ON_WM_MDIACTIVATE()
END_MESSAGE_MAP()

CMDIChildWnd::CMDIChildWnd() : m_hMenuShared(nullptr) {}
CMDIChildWnd::~CMDIChildWnd() = default;

BOOL CMDIChildWnd::Create(LPCSTR, LPCSTR lpszWindowName, DWORD dwStyle, const RECT &rect,
                          CMDIFrameWnd *pParentWnd, void *) {
  CMDIFrameWnd *frame = pParentWnd ? pParentWnd : dynamic_cast<CMDIFrameWnd *>(AfxGetMainWnd());
  if (!frame || !frame->m_hWndMDIClient) return FALSE;
  int cx = CW_USEDEFAULT, cy = CW_USEDEFAULT;  // the default rectangle has no size to subtract
  if (rect.left != CW_USEDEFAULT) cx = rect.right - rect.left, cy = rect.bottom - rect.top;
  if (!CreateEx(0, "AfxMDIChild", lpszWindowName, dwStyle & ~static_cast<DWORD>(WS_CHILD),
                rect.left == CW_USEDEFAULT ? 0 : rect.left,
                rect.top == CW_USEDEFAULT ? 0 : rect.top, cx, cy, frame->m_hWndMDIClient, nullptr))
    return FALSE;
  if (!(dwStyle & WS_VISIBLE)) return TRUE;
  MDIActivate();
  return TRUE;
}

CMDIFrameWnd *CMDIChildWnd::GetMDIFrame() const {
  WindowRecord *client = Record(::GetParent(m_hWnd));
  return client ? dynamic_cast<CMDIFrameWnd *>(FromHandlePermanent(client->parent)) : nullptr;
}

void CMDIChildWnd::MDIActivate() {
  if (CMDIFrameWnd *f = GetMDIFrame()) f->MDIActivate(this);
}
void CMDIChildWnd::MDIDestroy() { DestroyWindow(); }
void CMDIChildWnd::MDIMaximize() { ShowWindow(SW_SHOWMAXIMIZED); }
void CMDIChildWnd::MDIRestore() { ShowWindow(SW_RESTORE); }
void CMDIChildWnd::SetHandles(HMENU hMenu, HACCEL) { m_hMenuShared = hMenu; }

void CMDIChildWnd::OnMDIActivate(BOOL bActivate, CWnd *, CWnd *) {
  CMDIFrameWnd *f = GetMDIFrame();
  if (!f || !bActivate) return;
  HMENU bar = m_hMenuShared ? m_hMenuShared : f->m_hMenuDefault;
  if (bar) f->MDISetMenu(CMenu::FromHandle(bar), nullptr);
}
