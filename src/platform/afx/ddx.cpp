// Dialog data exchange between controls and variables, and the control classes' members.
#include "afximpl.h"

#include <cstdlib>

using namespace tolven::afx;

// Moves values between dialog controls and variables, and wraps the standard controls in classes
// that send window messages. One exchange object goes through a series of DDX and DDV calls, and
// m_bSaveAndValidate sets the direction for them: TRUE reads the controls, FALSE fills them. Each
// DDX function that prepares a control leaves it recorded in the object, so a DDV check has to
// come straight after the DDX call for its control. A failed check goes through Fail, which throws
// and so ends the whole exchange.
CDataExchange::CDataExchange(CWnd *pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate),
      m_pDlgWnd(pDlgWnd),
      m_hWndLastControl(nullptr),
      m_bEditLastControl(FALSE) {}

// Finds the control and records it as the last one used. A missing control is reported and ends in
// an exception, so callers never get a null handle back.
HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
  if (!h) {
    char msg[96];
    std::snprintf(msg, sizeof msg, "Dialog data exchange: there is no control %d in the dialog.",
                  nIDC);
    AfxMessageBox(msg, MB_ICONERROR);
    AfxThrowNotSupportedException();
  }
  m_hWndLastControl = h;
  // Cleared for each control, or a later failure would try to select text in a control that is not
  // an edit field.
  m_bEditLastControl = FALSE;
  return h;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND h = PrepareCtrl(nIDC);
  // Set after PrepareCtrl, which clears the flag.
  m_bEditLastControl = TRUE;
  return h;
}

// Does not return: the exception unwinds through the DDX or DDV call that failed. Variables
// exchanged earlier in the same pass keep their new values.
void CDataExchange::Fail() {
  if (m_bSaveAndValidate && m_hWndLastControl) {
    ::SetFocus(m_hWndLastControl);
    // The range 0 to -1 selects the whole text, so typing replaces the rejected entry.
    if (m_bEditLastControl) ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
  }
  AfxThrowUserException();
}

void AFXAPI DDX_Control(CDataExchange *pDX, int nIDC, CWnd &rControl) {
  // Exchanges run many times over a dialog's life, in both directions. A control object that
  // already has a window is left alone, so subclassing happens on the first pass only.
  if (rControl.m_hWnd) return;
  HWND h = pDX->PrepareCtrl(nIDC);
  if (!rControl.SubclassWindow(h)) AfxThrowNotSupportedException();
}

void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, CString &value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    // The length excludes the terminator, hence n + 1 for the copy. ReleaseBuffer then fixes the
    // string's length at n.
    int n = ::GetWindowTextLengthA(h);
    ::GetWindowTextA(h, value.GetBuffer(n), n + 1);
    value.ReleaseBuffer(n);
  } else {
    AfxSetWindowText(h, value);
  }
}

namespace {

// Shared by the int and UINT versions of DDX_Text; long long holds the full range of both. When
// saving, v changes only after the text has passed the checks, since Fail throws first.
void NumberText(CDataExchange *pDX, int nIDC, long long &v, bool isUnsigned) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    char buf[64];
    ::GetWindowTextA(h, buf, sizeof buf);
    char *end = nullptr;
    long long n = std::strtoll(buf, &end, 10);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // Refuses an empty field, text left over after the number, and a negative value where
    // isUnsigned is set. "12 " gives 12 because trailing blanks and tabs are skipped, while "12a"
    // stops at the "a" and fails. Zero passes in both modes.
    if (!end || end == buf || *end || (isUnsigned && n < 0)) {
      AfxMessageBox(isUnsigned ? "Please enter a positive integer." : "Please enter an integer.",
                    MB_ICONEXCLAMATION);
      pDX->Fail();
    }
    v = n;
  } else {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", v);
    AfxSetWindowText(h, buf);
  }
}

}  // namespace

// Works on a copy, so value keeps its old content if NumberText throws.
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, int &value) {
  long long v = value;
  NumberText(pDX, nIDC, v, false);
  value = static_cast<int>(v);
}

// Widening to long long keeps large values positive on display: 4000000000 is shown as such and
// not as a negative number.
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, UINT &value) {
  long long v = value;
  NumberText(pDX, nIDC, v, true);
  value = static_cast<UINT>(v);
}

// The variable holds the button's check state as a number: 0 unchecked, 1 checked and, for
// three-state buttons, 2 indeterminate.
void AFXAPI DDX_Check(CDataExchange *pDX, int nIDC, int &value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = static_cast<int>(::SendMessageA(h, BM_GETCHECK, 0, 0));
  else
    ::SendMessageA(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

// The radio buttons of the group that starts at nIDC (it must carry WS_GROUP).
void AFXAPI DDX_Radio(CDataExchange *pDX, int nIDC, int &value) {
  // The variable is the position of the checked button within its group, counted from 0. The group
  // is found by walking the dialog's child list from the first button, so the order in which
  // controls were created matters and their ids do not.
  HWND first = pDX->PrepareCtrl(nIDC);
  WindowRecord *w = Record(first);
  WindowRecord *dlg = w ? Record(w->parent) : nullptr;
  if (!dlg) return;
  auto &kids = dlg->children;
  auto it = std::find(kids.begin(), kids.end(), first);
  // Stays -1 when no button of the group is checked. When filling the controls, a value of -1
  // matches no index and so clears them all.
  if (pDX->m_bSaveAndValidate) value = -1;
  int index = 0;
  for (auto k = it; k != kids.end(); ++k) {
    WindowRecord *c = Record(*k);
    if (!c) continue;
    // The next control with WS_GROUP starts another group. The first button carries that style
    // itself, so it is exempt from the test.
    if (k != it && (c->style & WS_GROUP)) break;
    DWORD type = c->style & BS_TYPEMASK;
    // Other controls inside the group are passed over without using up an index. With radio,
    // label, radio, the second radio has index 1.
    if (c->kind != Kind::Button || (type != BS_RADIOBUTTON && type != BS_AUTORADIOBUTTON)) continue;
    if (pDX->m_bSaveAndValidate) {
      if (::SendMessageA(*k, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
    } else {
      ::SendMessageA(*k, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    ++index;
  }
}

// Exchanges the selected item's text, not its position.
void AFXAPI DDX_LBString(CDataExchange *pDX, int nIDC, CString &value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    int i = static_cast<int>(::SendMessageA(h, LB_GETCURSEL, 0, 0));
    // LB_GETCURSEL answers LB_ERR, which is -1, when nothing is selected. Asking for the text of
    // item -1 would make no sense, so the variable becomes empty.
    if (i < 0) {
      value.Empty();
      return;
    }
    int n = static_cast<int>(::SendMessageA(h, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
    ::SendMessageA(h, LB_GETTEXT, static_cast<WPARAM>(i),
                   reinterpret_cast<LPARAM>(value.GetBuffer(n)));
    value.ReleaseBuffer(n);
  } else {
    ::SendMessageA(h, LB_SELECTSTRING, static_cast<WPARAM>(-1),
                   reinterpret_cast<LPARAM>(static_cast<LPCSTR>(value)));
  }
}

// An index of -1 stands for no selection in both directions: it is what the list reports, and
// setting it clears the selection.
void AFXAPI DDX_LBIndex(CDataExchange *pDX, int nIDC, int &index) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    index = static_cast<int>(::SendMessageA(h, LB_GETCURSEL, 0, 0));
  else
    ::SendMessageA(h, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Saving reads the window text and not the list, so text typed by the user is returned even if no
// item matches. Filling first tries to select an item that begins with the value, and writes the
// text directly if there is none.
void AFXAPI DDX_CBString(CDataExchange *pDX, int nIDC, CString &value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    int n = ::GetWindowTextLengthA(h);
    ::GetWindowTextA(h, value.GetBuffer(n), n + 1);
    value.ReleaseBuffer(n);
  } else if (::SendMessageA(h, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(static_cast<LPCSTR>(value))) == CB_ERR) {
    AfxSetWindowText(h, value);
  }
}

// Typed text that is not a selected item is reported as -1, so use DDX_CBString where free text
// matters.
void AFXAPI DDX_CBIndex(CDataExchange *pDX, int nIDC, int &index) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    index = static_cast<int>(::SendMessageA(h, CB_GETCURSEL, 0, 0));
  else
    ::SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// When saving, it checks the variable that the preceding DDX_Text has just filled; with nChars 10,
// ten characters pass and eleven fail. When filling, it sets the limit in the edit field itself,
// so the user is stopped while typing.
void AFXAPI DDV_MaxChars(CDataExchange *pDX, const CString &value, int nChars) {
  if (pDX->m_bSaveAndValidate && value.GetLength() > nChars) {
    char msg[96];
    std::snprintf(msg, sizeof msg, "Enter no more than %d characters.", nChars);
    AfxMessageBox(msg, MB_ICONEXCLAMATION);
    // Fail puts the focus on the last prepared control, which is the right field only if no other
    // DDX call came in between.
    pDX->Fail();
  } else if (!pDX->m_bSaveAndValidate && pDX->m_hWndLastControl && pDX->m_bEditLastControl) {
    ::SendMessageA(pDX->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
  }
}

namespace {

// ---- control classes ----
BOOL CreateControl(CWnd *self, LPCSTR cls, LPCSTR text, DWORD style, const RECT &r, CWnd *parent,
                   UINT id) {
  // CreateEx takes a size where callers give edges: left 10 and right 60 make a width of 50. For a
  // child window the menu argument carries the control id, hence the cast. WS_CHILD is added here,
  // so callers need not pass it.
  return self->CreateEx(0, cls, text, style | WS_CHILD, r.left, r.top, r.right - r.left,
                        r.bottom - r.top, parent ? parent->m_hWnd : nullptr,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
}

}  // namespace

IMPLEMENT_DYNAMIC(CButton, CWnd)
CButton::CButton() = default;
CButton::~CButton() = default;
BOOL CButton::Create(LPCSTR caption, DWORD style, const RECT &r, CWnd *parent, UINT id) {
  return CreateControl(this, "BUTTON", caption, style, r, parent, id);
}
int CButton::GetCheck() const {
  return static_cast<int>(::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0));
}
void CButton::SetCheck(int n) { ::SendMessageA(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(n), 0); }
UINT CButton::GetState() const {
  return static_cast<UINT>(::SendMessageA(m_hWnd, BM_GETSTATE, 0, 0));
}
void CButton::SetState(BOOL b) { ::SendMessageA(m_hWnd, BM_SETSTATE, static_cast<WPARAM>(b), 0); }
// The button-specific styles are in the low 16 bits; the high half holds the general window
// styles.
UINT CButton::GetButtonStyle() const { return static_cast<UINT>(GetStyle()) & 0xFFFF; }
void CButton::SetButtonStyle(UINT s, BOOL redraw) {
  ::SendMessageA(m_hWnd, BM_SETSTYLE, s, redraw);
}
// Draws nothing by itself; an owner-drawn button overrides it and is called from OnChildNotify.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) {
  // The parent's WM_DRAWITEM comes back to the button here, so the drawing code can live in the
  // button class. It counts as handled whatever DrawItem does, and other messages go on to the
  // base class.
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (pResult) *pResult = TRUE;
    return TRUE;
  }
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

IMPLEMENT_DYNAMIC(CStatic, CWnd)
CStatic::CStatic() = default;
CStatic::~CStatic() = default;
BOOL CStatic::Create(LPCSTR text, DWORD style, const RECT &r, CWnd *parent, UINT id) {
  return CreateControl(this, "STATIC", text, style, r, parent, id);
}

IMPLEMENT_DYNAMIC(CEdit, CWnd)
CEdit::CEdit() = default;
CEdit::~CEdit() = default;
BOOL CEdit::Create(DWORD style, const RECT &r, CWnd *parent, UINT id) {
  return CreateControl(this, "EDIT", "", style, r, parent, id);
}
// Passing 0 and -1 selects all the text. The unnamed third argument has no effect.
void CEdit::SetSel(int s, int e, BOOL) {
  ::SendMessageA(m_hWnd, EM_SETSEL, static_cast<WPARAM>(s), static_cast<LPARAM>(e));
}
void CEdit::GetSel(int &s, int &e) const {
  // The message writes through DWORD pointers, so the results land in locals first and are
  // converted afterwards.
  DWORD a = 0, b = 0;
  ::SendMessageA(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  s = static_cast<int>(a);
  e = static_cast<int>(b);
}
void CEdit::ReplaceSel(LPCSTR text, BOOL undo) {
  ::SendMessageA(m_hWnd, EM_REPLACESEL, static_cast<WPARAM>(undo), reinterpret_cast<LPARAM>(text));
}
void CEdit::LimitText(int n) { ::SendMessageA(m_hWnd, EM_LIMITTEXT, static_cast<WPARAM>(n), 0); }
BOOL CEdit::SetReadOnly(BOOL b) {
  return static_cast<BOOL>(::SendMessageA(m_hWnd, EM_SETREADONLY, static_cast<WPARAM>(b), 0));
}

IMPLEMENT_DYNAMIC(CListBox, CWnd)
CListBox::CListBox() = default;
CListBox::~CListBox() = default;
BOOL CListBox::Create(DWORD style, const RECT &r, CWnd *parent, UINT id) {
  return CreateControl(this, "LISTBOX", "", style, r, parent, id);
}
// Needs m_hWnd in scope, so it works only inside member functions of a window class. The casts let
// numbers and pointers share one form, and the combo box methods use it too. Failures come back as
// negative results, which the wrappers hand on unchanged.
#define LBM(msg, w, l) ::SendMessageA(m_hWnd, msg, (WPARAM)(w), (LPARAM)(l))
int CListBox::GetCount() const { return static_cast<int>(LBM(LB_GETCOUNT, 0, 0)); }
int CListBox::GetCurSel() const { return static_cast<int>(LBM(LB_GETCURSEL, 0, 0)); }
int CListBox::SetCurSel(int n) { return static_cast<int>(LBM(LB_SETCURSEL, n, 0)); }
int CListBox::GetSel(int n) const { return static_cast<int>(LBM(LB_GETSEL, n, 0)); }
// LB_SETSEL takes the flag first and the index second, the reverse of this method's arguments.
int CListBox::SetSel(int n, BOOL b) { return static_cast<int>(LBM(LB_SETSEL, b, n)); }
int CListBox::GetSelCount() const { return static_cast<int>(LBM(LB_GETSELCOUNT, 0, 0)); }
// The buffer must hold GetTextLen(n) + 1 characters, since the message is given no size to
// respect.
int CListBox::GetText(int n, LPSTR buf) const { return static_cast<int>(LBM(LB_GETTEXT, n, buf)); }
void CListBox::GetText(int n, CString &r) const {
  int len = GetTextLen(n);
  // A bad index gives a negative length, which must not reach GetBuffer; the string is emptied
  // instead.
  if (len < 0) {
    r.Empty();
    return;
  }
  GetText(n, r.GetBuffer(len));
  r.ReleaseBuffer(len);
}
int CListBox::GetTextLen(int n) const { return static_cast<int>(LBM(LB_GETTEXTLEN, n, 0)); }
DWORD_PTR CListBox::GetItemData(int n) const {
  return static_cast<DWORD_PTR>(LBM(LB_GETITEMDATA, n, 0));
}
int CListBox::SetItemData(int n, DWORD_PTR d) {
  return static_cast<int>(LBM(LB_SETITEMDATA, n, d));
}
// Uses the same slot as GetItemData, so an item has either a number or a pointer. The class does
// not free what the pointer refers to, and the caller must do so before deleting items.
void *CListBox::GetItemDataPtr(int n) const { return reinterpret_cast<void *>(GetItemData(n)); }
int CListBox::SetItemDataPtr(int n, void *p) {
  return SetItemData(n, reinterpret_cast<DWORD_PTR>(p));
}
int CListBox::GetTopIndex() const { return static_cast<int>(LBM(LB_GETTOPINDEX, 0, 0)); }
int CListBox::SetTopIndex(int n) { return static_cast<int>(LBM(LB_SETTOPINDEX, n, 0)); }
int CListBox::GetHorizontalExtent() const {
  return static_cast<int>(LBM(LB_GETHORIZONTALEXTENT, 0, 0));
}
void CListBox::SetHorizontalExtent(int cx) { LBM(LB_SETHORIZONTALEXTENT, cx, 0); }
void CListBox::SetColumnWidth(int cx) { LBM(LB_SETCOLUMNWIDTH, cx, 0); }
// Returns the new item's index. In a sorted list that need not be the end, so use the returned
// value when attaching item data.
int CListBox::AddString(LPCSTR s) { return static_cast<int>(LBM(LB_ADDSTRING, 0, s)); }
int CListBox::DeleteString(UINT n) { return static_cast<int>(LBM(LB_DELETESTRING, n, 0)); }
// Puts the string at position n without sorting, even in a sorted list; -1 appends it.
int CListBox::InsertString(int n, LPCSTR s) { return static_cast<int>(LBM(LB_INSERTSTRING, n, s)); }
void CListBox::ResetContent() { LBM(LB_RESETCONTENT, 0, 0); }
int CListBox::Dir(UINT attr, LPCSTR wild) { return static_cast<int>(LBM(LB_DIR, attr, wild)); }
// Matches the beginning of items, ignoring case. The search starts after the given index and wraps
// round, so -1 covers the list from the top.
int CListBox::FindString(int after, LPCSTR s) const {
  return static_cast<int>(LBM(LB_FINDSTRING, after, s));
}
int CListBox::FindStringExact(int after, LPCSTR s) const {
  return static_cast<int>(LBM(LB_FINDSTRINGEXACT, after, s));
}
int CListBox::SelectString(int after, LPCSTR s) {
  return static_cast<int>(LBM(LB_SELECTSTRING, after, s));
}

IMPLEMENT_DYNAMIC(CComboBox, CWnd)
CComboBox::CComboBox() = default;
CComboBox::~CComboBox() = default;
BOOL CComboBox::Create(DWORD style, const RECT &r, CWnd *parent, UINT id) {
  return CreateControl(this, "COMBOBOX", "", style, r, parent, id);
}
int CComboBox::GetCount() const { return static_cast<int>(LBM(CB_GETCOUNT, 0, 0)); }
int CComboBox::GetCurSel() const { return static_cast<int>(LBM(CB_GETCURSEL, 0, 0)); }
// Passing -1 clears the selection.
int CComboBox::SetCurSel(int n) { return static_cast<int>(LBM(CB_SETCURSEL, n, 0)); }
int CComboBox::GetLBText(int n, LPSTR buf) const {
  return static_cast<int>(LBM(CB_GETLBTEXT, n, buf));
}
// Asks for the length first, as the list box version does, so a bad index leaves an empty string.
void CComboBox::GetLBText(int n, CString &r) const {
  int len = GetLBTextLen(n);
  if (len < 0) {
    r.Empty();
    return;
  }
  GetLBText(n, r.GetBuffer(len));
  r.ReleaseBuffer(len);
}
int CComboBox::GetLBTextLen(int n) const { return static_cast<int>(LBM(CB_GETLBTEXTLEN, n, 0)); }
DWORD_PTR CComboBox::GetItemData(int n) const {
  return static_cast<DWORD_PTR>(LBM(CB_GETITEMDATA, n, 0));
}
int CComboBox::SetItemData(int n, DWORD_PTR d) {
  return static_cast<int>(LBM(CB_SETITEMDATA, n, d));
}
int CComboBox::AddString(LPCSTR s) { return static_cast<int>(LBM(CB_ADDSTRING, 0, s)); }
int CComboBox::DeleteString(UINT n) { return static_cast<int>(LBM(CB_DELETESTRING, n, 0)); }
int CComboBox::InsertString(int n, LPCSTR s) {
  return static_cast<int>(LBM(CB_INSERTSTRING, n, s));
}
void CComboBox::ResetContent() { LBM(CB_RESETCONTENT, 0, 0); }
int CComboBox::FindString(int after, LPCSTR s) const {
  return static_cast<int>(LBM(CB_FINDSTRING, after, s));
}
int CComboBox::FindStringExact(int after, LPCSTR s) const {
  return static_cast<int>(LBM(CB_FINDSTRINGEXACT, after, s));
}
// Selects the first item that begins with s and returns its index, or CB_ERR with the selection
// unchanged.
int CComboBox::SelectString(int after, LPCSTR s) {
  return static_cast<int>(LBM(CB_SELECTSTRING, after, s));
}
void CComboBox::ShowDropDown(BOOL b) { LBM(CB_SHOWDROPDOWN, b, 0); }
