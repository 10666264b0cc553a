// CWnd: the object side of a window.  Messages reach WindowProc, which looks them up in the
// message maps of the object's classes and falls back to the window's default procedure;
// commands and notifications go through OnCommand and the command routing.
#include "afximpl.h"

#include <cstring>

using namespace tolven::afx;

// One record for each WindowProc call in progress on an object, kept on that call's stack and
// linked through outer to the call it interrupted. m_pDispatch points at the innermost one, which
// lets Default() and GetCurrentMessage() find the message being handled.
struct CWnd::Dispatch {
  MSG msg;
  Dispatch *outer;
  bool gone;  // the object was deleted while handling the message
};

// Lets code outside the class hierarchy hand a message to an object's virtual WindowProc, so
// overrides still take part.
LRESULT AfxWndAccess::Dispatch(CWnd *w, UINT msg, WPARAM wp, LPARAM lp) {
  return w->WindowProc(msg, wp, lp);
}

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_DRAWITEM()
ON_WM_NCDESTROY()
END_MESSAGE_MAP()

CWnd::CWnd() : m_hWnd(nullptr), m_pDispatch(nullptr) {}

// Deleting an object that still holds a handle destroys the window too. Call Detach() first if the
// window should outlive the object.
CWnd::~CWnd() {
  // Every nested WindowProc call on this object is flagged, not just the innermost, because each
  // one tests its own record as the stack unwinds.
  for (Dispatch *d = m_pDispatch; d; d = d->outer) d->gone = true;
  if (WindowRecord *w = Record(m_hWnd)) {
    // An object that goes while its window lives takes the window with it.
    if (w->perm == this) w->perm = nullptr;
    // Both links are cleared before the record is destroyed, so a lookup made during destruction
    // can't return this half-destroyed object.
    if (w->temp == this) w->temp = nullptr;
    DestroyWindowRecord(w);
  }
}

CWnd *PASCAL CWnd::FromHandlePermanent(HWND hWnd) {
  WindowRecord *w = Record(hWnd);
  return w ? w->perm : nullptr;
}

// A permanent object wins. Otherwise a plain CWnd is made on first request and stored in the
// record, so later calls return the same pointer. The caller doesn't own it: deleting it would run
// the destructor with a live handle and destroy the window.
CWnd *PASCAL CWnd::FromHandle(HWND hWnd) {
  WindowRecord *w = Record(hWnd);
  if (!w) return nullptr;
  if (w->perm) return w->perm;
  if (!w->temp) {
    w->temp = new CWnd;
    w->temp->m_hWnd = hWnd;
  }
  return w->temp;
}

// Binds only when the handle has a record, no permanent object holds it and this object has no
// window yet; otherwise nothing changes.
BOOL CWnd::Attach(HWND hWndNew) {
  WindowRecord *w = Record(hWndNew);
  if (!w || w->perm || m_hWnd) return FALSE;
  w->perm = this;
  m_hWnd = hWndNew;
  return TRUE;
}

// Breaks the link in both directions and leaves the window alive. With m_hWnd null, the destructor
// no longer has a window to destroy.
HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (WindowRecord *w = Record(h); w && w->perm == this) w->perm = nullptr;
  m_hWnd = nullptr;
  return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  WindowRecord *w = Record(hWnd);
  if (!w || m_hWnd) return FALSE;
  if (w->perm && w->perm != this) return FALSE;
  // Pointers obtained earlier from FromHandle for this window dangle from here on.
  if (w->temp) {
    // The wrapper's handle must be cleared before the delete, or its destructor would destroy the
    // very window being taken over.
    w->temp->m_hWnd = nullptr;
    delete w->temp;
    w->temp = nullptr;
  }
  w->perm = this;
  m_hWnd = hWnd;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd *pParent) {
  if (!pParent) return FALSE;
  HWND h = ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID));
  return h ? SubclassWindow(h) : FALSE;
}

HWND CWnd::UnsubclassWindow() { return Detach(); }

// Called by CreateEx before the window exists. An override may change the structure, and those
// changes are what the window is made from; returning FALSE cancels the creation.
BOOL CWnd::PreCreateWindow(CREATESTRUCT &) { return TRUE; }

// Always adds WS_CHILD, and passes the control ID in the menu-handle slot, as Win32 does for child
// windows. The rectangle is turned into position and size: (10, 20, 110, 50) becomes a 100 by 30
// window at 10, 20. The last argument is ignored.
BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT &rect,
                  CWnd *pParentWnd, UINT nID, void *) {
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top,
                  pParentWnd ? pParentWnd->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)));
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                    int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                    LPVOID lpParam) {
  if (m_hWnd) return FALSE;
  // CREATESTRUCT lists height before width and y before x, so the initializers run in the opposite
  // order to the parameters.
  CREATESTRUCT cs{
      lpParam, AfxGetInstanceHandle(),     nIDorHMenu,     hWndParent,    nHeight,  nWidth, y,
      x,       static_cast<LONG>(dwStyle), lpszWindowName, lpszClassName, dwExStyle};
  if (!PreCreateWindow(cs)) return FALSE;
  WindowRecord *w = CreateWindowRecord(cs);
  if (!w) return FALSE;
  // The object is bound before WM_CREATE is sent, so that its own handlers receive that message
  // and can already use m_hWnd.
  w->perm = this;
  m_hWnd = H(w);
  // For a child window hMenu carries the control ID, so it is taken as a menu only without
  // WS_CHILD, and only if M() recognises it.
  if (!(cs.style & WS_CHILD) && cs.hMenu && M(cs.hMenu)) {
    w->menu = cs.hMenu;
    ShowMenuBar(w);
  }
  // A reply of -1 vetoes the creation. No member is touched after DestroyWindow, since a
  // PostNcDestroy override may have deleted the object.
  if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == static_cast<LRESULT>(-1)) {
    DestroyWindow();
    return FALSE;
  }
  // The WM_CREATE handler may itself have destroyed the window, in which case creation is reported
  // as failed.
  if (!Record(H(w))) return FALSE;
  w->created = true;
  if (cs.style & WS_VISIBLE) {
    // The visible bit is taken off first so that ShowWindow starts from a hidden window and
    // performs a real change of state.
    w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    ::ShowWindow(m_hWnd, (cs.style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
  }
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

// Hook called at the end of OnNcDestroy. An override may delete the object here, because the
// handle is already cleared and nothing in OnNcDestroy follows.
void CWnd::PostNcDestroy() {}

// Unbinds the object before calling PostNcDestroy. Were m_hWnd still set, a delete there would
// make the destructor try to destroy a window already on its way out.
afx_msg void CWnd::OnNcDestroy() {
  WindowRecord *w = Record(m_hWnd);
  if (w && w->perm == this) w->perm = nullptr;
  m_hWnd = nullptr;
  PostNcDestroy();
}

// ---- messages ----
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Handlers can send further messages to the same window, so the current record is pushed in
  // front of the previous one. The time and point fields are just zero.
  Dispatch d{MSG{m_hWnd, message, wParam, lParam, 0, POINT{0, 0}}, m_pDispatch, false};
  m_pDispatch = &d;
  LRESULT result = 0;
  // The handle is copied because m_hWnd can't be read once a handler has deleted the object;
  // default processing can then still go by the window's record.
  HWND self = m_hWnd;
  try {
    if (!OnWndMsg(message, wParam, lParam, &result)) {
      // A handler may have deleted the object (PostNcDestroy); it must not be touched then.
      if (!d.gone)
        result = DefWindowProc(message, wParam, lParam);
      else if (WindowRecord *w = Record(self))
        result = DefaultProc(w, message, wParam, lParam);
    }
  } catch (CException *e) {
    StopException(e);  // the message counts as answered
    result = 0;
  }
  // Pops this call's record. If the object is gone, m_pDispatch went with it and must not be
  // written.
  if (!d.gone) m_pDispatch = d.outer;
  return result;
}

// Shows the error and then frees the exception, so the caller must not use the pointer afterwards.
void tolven::afx::StopException(CException *e) {
  e->ReportError(MB_ICONEXCLAMATION);
  e->Delete();
}

// Returns TRUE when the message was dealt with, with the reply in *pResult; FALSE sends WindowProc
// on to default processing. WM_COMMAND skips the window-message lookup here and goes to OnCommand,
// whose success is reported as 1.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) {
  if (message == WM_COMMAND) {
    if (OnCommand(wParam, lParam)) {
      *pResult = 1;
      return TRUE;
    }
    return FALSE;
  }
  const AFX_MSGMAP_ENTRY *e = FindMessageEntry(message, 0, 0);
  if (!e) return FALSE;
  AFX_MSGCALL call{m_hWnd, message, wParam, lParam, 0, 0, nullptr};
  *pResult = e->pfn(this, call);
  return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord *w = Record(m_hWnd);
  return w ? DefaultProc(w, message, wParam, lParam) : 0;
}

// Runs default processing for the message now being handled, with the parameters it arrived with;
// values a handler changed in its own arguments are not seen. Outside any dispatch it returns 0.
LRESULT CWnd::Default() {
  if (!m_pDispatch) return 0;
  const MSG &m = m_pDispatch->msg;
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

// The pointer refers to a record on WindowProc's stack, so it is valid only while that message is
// being handled. It is null when none is.
const MSG *CWnd::GetCurrentMessage() const { return m_pDispatch ? &m_pDispatch->msg : nullptr; }

// Splits wParam into ID and notification code: 0x00010064 gives ID 100 and code 1. A nonzero
// lParam is the handle of the control that sent it; menu commands have none.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT nID = LOWORD(wParam);
  int nCode = HIWORD(wParam);
  HWND hCtrl = reinterpret_cast<HWND>(lParam);
  if (hCtrl) {
    // While notifications are locked for this window, those from controls are reported as handled
    // and go no further.
    if (NotificationsLocked(m_hWnd)) return TRUE;
    // The control's own object gets the first chance; only if it declines is the command routed
    // through OnCmdMsg.
    if (CWnd *child = FromHandlePermanent(hCtrl)) {
      LRESULT r = 0;
      if (child->OnChildNotify(WM_COMMAND, wParam, lParam, &r)) return TRUE;
    }
    // A control with ID 0 can't be told apart in the command routing, so its notification is left
    // to default processing.
    if (nID == 0) return FALSE;
  }
  return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT *) { return FALSE; }
BOOL CWnd::PreTranslateMessage(MSG *) { return FALSE; }
void CWnd::DoDataExchange(CDataExchange *) {}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageA(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessageA(m_hWnd, message, wParam, lParam);
}
LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendDlgItemMessageA(m_hWnd, nID, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep) {
  WindowRecord *w = Record(m_hWnd);
  if (!w) return;
  // The list is copied because a handler may create or destroy children during the loop, which
  // would upset iteration over the live one. The Record test then skips copies of handles that
  // have since died.
  std::vector<HWND> kids = w->children;
  for (HWND k : kids) {
    if (!Record(k)) continue;
    ::SendMessageA(k, message, wParam, lParam);
    // FromHandle is called again after the send, so a child destroyed by the message yields null
    // and isn't descended into.
    if (bDeep)
      if (CWnd *c = FromHandle(k)) c->SendMessageToDescendants(message, wParam, lParam, TRUE);
  }
}

// ---- text and state ----
void CWnd::SetWindowText(LPCSTR s) { ::SetWindowTextA(m_hWnd, s); }
int CWnd::GetWindowText(LPSTR buf, int n) const { return ::GetWindowTextA(m_hWnd, buf, n); }
void CWnd::GetWindowText(CString &r) const {
  // The length excludes the terminator, hence n + 1 for the copy and plain n when the string's
  // length is fixed afterwards.
  int n = ::GetWindowTextLengthA(m_hWnd);
  ::GetWindowTextA(m_hWnd, r.GetBuffer(n), n + 1);
  r.ReleaseBuffer(n);
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
void CWnd::SetDlgItemText(int nID, LPCSTR s) { ::SetDlgItemTextA(m_hWnd, nID, s); }
int CWnd::GetDlgItemText(int nID, LPSTR buf, int n) const {
  return static_cast<int>(::GetDlgItemTextA(m_hWnd, nID, buf, n));
}
// A missing control yields an empty string and 0, the same result as a control with no text.
int CWnd::GetDlgItemText(int nID, CString &r) const {
  HWND h = ::GetDlgItem(m_hWnd, nID);
  if (!h) {
    r.Empty();
    return 0;
  }
  FromHandle(h)->GetWindowText(r);
  return r.GetLength();
}
BOOL CWnd::EnableWindow(BOOL b) { return ::EnableWindow(m_hWnd, b); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::ShowWindow(int n) { return ::ShowWindow(m_hWnd, n); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE)); }
// A bit named in both masks ends up set, because additions are applied last. The result tells
// whether the style changed, so FALSE also means there was nothing to do.
BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT) {
  WindowRecord *w = Record(m_hWnd);
  if (!w) return FALSE;
  DWORD old = w->style;
  w->style = (old & ~dwRemove) | dwAdd;
  // The exclusive-or picks out changed bits. Removing WS_DISABLED from 0x58000000 leaves
  // 0x50000000, the difference is 0x08000000, and EnableWindow is called with TRUE. If that bit
  // didn't change, the call is skipped.
  if ((old ^ w->style) & WS_DISABLED) ::EnableWindow(m_hWnd, !(w->style & WS_DISABLED));
  return old != w->style;
}
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
CWnd *CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
void CWnd::GetDlgItem(int nID, HWND *phWnd) const { *phWnd = ::GetDlgItem(m_hWnd, nID); }
CWnd *CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
// Climbs while the window is a child or an MDI child and its parent still has a record. A popup
// stops the climb even if it has an owner.
CWnd *CWnd::GetTopLevelParent() const {
  HWND h = m_hWnd;
  for (WindowRecord *w = Record(h);
       w && (w->style & WS_CHILD || w->kind == Kind::MdiChild) && Record(w->parent);
       w = Record(w->parent))
    h = w->parent;
  return FromHandle(h);
}
// The search begins at the parent, so a frame asking for its parent frame never gets itself. Only
// permanent objects are considered, because wrappers made by FromHandle are plain CWnd objects and
// could not pass the cast.
CFrameWnd *CWnd::GetParentFrame() const {
  for (HWND h = ::GetParent(m_hWnd); Record(h); h = ::GetParent(h))
    if (CFrameWnd *f = dynamic_cast<CFrameWnd *>(FromHandlePermanent(h))) return f;
  return nullptr;
}
BOOL CWnd::IsChild(const CWnd *pWnd) const { return pWnd && ::IsChild(m_hWnd, pWnd->m_hWnd); }

BOOL CWnd::SetWindowPos(const CWnd *after, int x, int y, int cx, int cy, UINT flags) {
  return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
}
void CWnd::MoveWindow(int x, int y, int cx, int cy, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, x, y, cx, cy, bRepaint);
}
void CWnd::MoveWindow(LPCRECT r, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, bRepaint);
}
void CWnd::GetWindowRect(LPRECT r) const { ::GetWindowRect(m_hWnd, r); }
void CWnd::GetClientRect(LPRECT r) const { ::GetClientRect(m_hWnd, r); }
void CWnd::ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
// Treats the rectangle as two points, left/top and right/bottom, which relies on those fields
// lying next to each other as in a POINT.
void CWnd::ClientToScreen(LPRECT r) const {
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&r->left));
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&r->right));
}
void CWnd::ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
void CWnd::ScreenToClient(LPRECT r) const {
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&r->left));
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&r->right));
}

void CWnd::CenterWindow(CWnd *pAlternateOwner) {
  WindowRecord *w = Record(m_hWnd);
  if (!w) return;
  RECT area;
  HWND over = pAlternateOwner ? pAlternateOwner->m_hWnd : nullptr;
  // Without an alternate, a window that isn't a child is centred over its parent only if that
  // parent is visible; otherwise the screen is used.
  if (!over && !(w->style & WS_CHILD) && Record(w->parent) && ::IsWindowVisible(w->parent))
    over = w->parent;
  // A child is centred in its parent's client area, whose coordinates are the ones SetWindowPos
  // expects for it. pAlternateOwner has no effect here.
  if (w->style & WS_CHILD) {
    ::GetClientRect(w->parent, &area);
  } else if (over && Record(over)) {
    ::GetWindowRect(over, &area);
  } else {
    area = ScreenArea();
  }
  RECT me;
  ::GetWindowRect(m_hWnd, &me);
  int cx = me.right - me.left, cy = me.bottom - me.top;
  // Averages the edges less the window's size: an area from 0 to 800 and a width of 300 give x =
  // 250.
  int x = (area.left + area.right - cx) / 2, y = (area.top + area.bottom - cy) / 2;
  if (!(w->style & WS_CHILD)) {
    const RECT s = ScreenArea();
    // The lower limit is applied last, so a window too big for the screen keeps its left and top
    // edges visible. On a screen from 0 to 1024, a width of 1100 gives -76 from the inner min and
    // then 0.
    x = std::max(s.left, std::min(x, s.right - cx));
    y = std::max(s.top, std::min(y, s.bottom - cy));
  }
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT *wp) const {
  return ::GetWindowPlacement(m_hWnd, wp);
}
BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT *wp) {
  return ::SetWindowPlacement(m_hWnd, wp);
}
void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
void CWnd::InvalidateRect(LPCRECT r, BOOL bErase) { ::InvalidateRect(m_hWnd, r, bErase); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
CDC *CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
CDC *CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
int CWnd::ReleaseDC(CDC *pDC) { return pDC ? ::ReleaseDC(m_hWnd, pDC->m_hDC) : 0; }

CWnd *CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd *PASCAL CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd *PASCAL CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
CWnd *PASCAL CWnd::GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT ms, TIMERPROC proc) {
  return ::SetTimer(m_hWnd, id, ms, proc);
}
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

CMenu *CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
CMenu *CWnd::GetSystemMenu(BOOL bRevert) const {
  HMENU menu = ::GetSystemMenu(m_hWnd, bRevert);
  // GetSystemMenu gives no handle when asked to revert to the standard menu, so null is passed on
  // instead of being wrapped.
  return menu ? CMenu::FromHandle(menu) : nullptr;
}
BOOL CWnd::SetMenu(CMenu *pMenu) { return ::SetMenu(m_hWnd, pMenu ? pMenu->m_hMenu : nullptr); }
void CWnd::DrawMenuBar() { ::DrawMenuBar(m_hWnd); }

void CWnd::CheckDlgButton(int id, UINT n) { ::CheckDlgButton(m_hWnd, id, n); }
UINT CWnd::IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
void CWnd::CheckRadioButton(int first, int last, int check) {
  ::CheckRadioButton(m_hWnd, first, last, check);
}
// Returns the first checked ID in the inclusive range, or 0 if none is checked.
int CWnd::GetCheckedRadioButton(int first, int last) {
  for (int id = first; id <= last; ++id)
    if (::IsDlgButtonChecked(m_hWnd, id)) return id;
  return 0;
}
void CWnd::SetFont(HFONT, BOOL) {}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  // The previous lockout is kept and put back afterwards, so an UpdateData call made inside
  // another leaves the outer one's lockout in place.
  HWND saved = Lockout();
  SetLockout(m_hWnd);
  BOOL ok = TRUE;
  CDataExchange dx(this, bSaveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (CUserException *e) {
    // A CUserException is how an exchange is called off. It is freed without a report and shows up
    // only as a FALSE result.
    e->Delete();
    ok = FALSE;
  }
  SetLockout(saved);
  return ok;
}

// ---- default handlers ----
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
// The base handlers ignore their unpacked arguments and call Default(), which goes back to the
// stored message. An override that calls its base version therefore gets standard processing of
// the original message, whatever arguments it passes.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnEndSession(BOOL) { Default(); }
BOOL CWnd::OnQueryEndSession() { return static_cast<BOOL>(Default()); }
void CWnd::OnInitMenu(CMenu *) { Default(); }
void CWnd::OnInitMenuPopup(CMenu *, UINT, BOOL) { Default(); }
void CWnd::OnMDIActivate(BOOL, CWnd *, CWnd *) { Default(); }
void CWnd::OnActivate(UINT, CWnd *, BOOL) { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC *) { return static_cast<BOOL>(Default()); }
void CWnd::OnTimer(UINT) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnSetFocus(CWnd *) { Default(); }
void CWnd::OnKillFocus(CWnd *) { Default(); }
BOOL CWnd::OnQueryNewPalette() { return static_cast<BOOL>(Default()); }
void CWnd::OnPaletteChanged(CWnd *) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }

// Owner drawing goes back to the control that asked for it.
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT dis) {
  // Falls through to default processing when there is no structure, the control has no permanent
  // object, or that object declines.
  if (dis)
    if (CWnd *child = FromHandlePermanent(dis->hwndItem)) {
      LRESULT r = 0;
      if (child->OnChildNotify(WM_DRAWITEM, static_cast<WPARAM>(dis->CtlID),
                               reinterpret_cast<LPARAM>(dis), &r))
        return;
    }
  Default();
}

// Tells whether an MDI activation concerns hSelf, which may be the activated child itself or the
// frame two levels above it: the child's parent is the client window, and the client's parent is
// the frame. A null handle gives FALSE.
BOOL AFXAPI AfxIsMDIActivation(HWND hSelf, HWND hActivated) {
  if (!hActivated) return FALSE;
  if (hActivated == hSelf) return TRUE;
  WindowRecord *child = Record(hActivated);
  if (!child || child->kind != Kind::MdiChild) return FALSE;
  WindowRecord *client = Record(child->parent);
  return client && client->parent == hSelf;
}
