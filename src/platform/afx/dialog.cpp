// Dialogs: templates (DIALOG and DIALOGEX) read from resources or memory, laid out in dialog
// units of the template's font, controls created with their styles; modal loops that never
// wait for nobody, modeless dialogs; the dialog's default commands.
#include "afximpl.h"

#include <cstdio>
#include <cstring>

using namespace tolven::afx;

namespace {

// Builds dialog windows from binary templates and runs them, modal or modeless. A template is
// first parsed into plain structures, then checked for size, and only then turned into a window
// and its controls, with dialog units scaled by the measured font. WM_INITDIALOG follows once all
// controls exist. DoModal disables the owner and loops until EndDialog stores a result other than
// -1, while Create returns at once and leaves the dialog open. Both go through
// CreateFromTemplate_, which reads m_bModal to decide who shows the window.
struct ItemTemplate {
  DWORD style = 0, exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  UINT id = 0;
  std::string cls, title;
};

// The font defaults apply when the template has no DS_SETFONT and so names no font. Positions and
// sizes are still in dialog units here.
struct DialogTemplate {
  DWORD style = 0, exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string title, face = "MS Sans Serif";
  int pointSize = 8;
  std::vector<ItemTemplate> items;
};

// A forward cursor over template bytes it does not own. A read past the end yields zero and clears
// m_ok for good, so the parser can read a run of fields and test ok() once.
class Reader {
 public:
  Reader(const BYTE *p, size_t n) : m_base(p), m_p(p), m_end(p + n) {}
  bool ok() const { return m_ok; }
  WORD Word() {
    WORD w = 0;
    if (m_p + 2 > m_end) {
      m_ok = false;
      return 0;
    }
    // Copied bytewise, because the data need not be aligned for a WORD.
    std::memcpy(&w, m_p, 2);
    m_p += 2;
    return w;
  }
  DWORD Dword() {
    // The low word comes first, and separate statements fix the order of the two reads.
    DWORD lo = Word();
    return lo | (static_cast<DWORD>(Word()) << 16);
  }
  short Short() { return static_cast<short>(Word()); }
  BYTE Byte() {
    if (m_p >= m_end) {
      m_ok = false;
      return 0;
    }
    return *m_p++;
  }
  std::string Text() {
    std::u16string s;
    // A failed read also yields zero, so the loop ends at the end of the data even without a
    // terminator.
    for (WORD c; (c = Word()) != 0 && m_ok;) s += static_cast<char16_t>(c);
    return FromUtf16(s);
  }
  // A name or ordinal: 0 none, 0xFFFF and a number, or a text.
  std::string NameOrOrdinal(WORD *ordinal = nullptr) {
    if (m_p + 2 > m_end) {
      m_ok = false;
      return {};
    }
    // Only peeks: if the word is neither 0 nor 0xFFFF it is the first character of a text, and
    // Text must read it again.
    WORD first;
    std::memcpy(&first, m_p, 2);
    if (first == 0) {
      m_p += 2;
      return {};
    }
    if (first == 0xFFFF) {
      m_p += 2;
      WORD n = Word();
      if (ordinal) *ordinal = n;
      // The words 0xFFFF, 0x0080 give "#128" and set ordinal to 128.
      return "#" + std::to_string(n);
    }
    return Text();
  }
  void AlignDword() {
    // Rounds the offset from the template's start, not the address, up to a multiple of four: 13
    // becomes 16, and 16 stays.
    size_t off = static_cast<size_t>(m_p - m_base);
    m_p = m_base + ((off + 3) & ~static_cast<size_t>(3));
  }
  void Skip(size_t n) {
    m_p = static_cast<size_t>(m_end - m_p) >= n ? m_p + n : (m_ok = false, m_end);
  }

 private:
  const BYTE *m_base, *m_p, *m_end;
  bool m_ok = true;
};

// Templates name the standard controls by these predefined numbers. A class given as text leaves
// atom at 0 and is returned as it is.
std::string ControlClass(const std::string &cls, WORD atom) {
  switch (atom) {
    case 0x80:
      return "BUTTON";
    case 0x81:
      return "EDIT";
    case 0x82:
      return "STATIC";
    case 0x83:
      return "LISTBOX";
    case 0x84:
      return "SCROLLBAR";
    case 0x85:
      return "COMBOBOX";
    default:
      return cls;
  }
}

// Handles both template layouts, which differ in their header, the order of the two style fields
// and the width of control ids. On FALSE, t may be partly filled and should not be used.
bool ParseTemplate(const void *data, size_t size, DialogTemplate &t) {
  Reader r(static_cast<const BYTE *>(data), size);
  WORD ver = r.Word(), sig = r.Word();
  // An extended template opens with version 1 and the signature 0xFFFF. A plain one has its style
  // in those four bytes, so it is read again from the start.
  bool ex = ver == 1 && sig == 0xFFFF;
  int count;
  if (ex) {
    r.Dword();  // help id
    t.exStyle = r.Dword();
    t.style = r.Dword();
  } else {
    Reader again(static_cast<const BYTE *>(data), size);
    r = again;
    t.style = r.Dword();
    t.exStyle = r.Dword();
  }
  count = r.Word();
  t.x = r.Short();
  t.y = r.Short();
  t.cx = r.Short();
  t.cy = r.Short();
  r.NameOrOrdinal();  // menu
  r.NameOrOrdinal();  // window class
  t.title = r.Text();
  if (t.style & DS_SETFONT) {
    t.pointSize = r.Word();
    if (ex) {
      // Weight, italic and character set exist only in the extended form. They are read to keep
      // the cursor in step and then dropped.
      r.Word();
      r.Byte();
      r.Byte();
    }
    t.face = r.Text();
  }
  for (int i = 0; i < count && r.ok(); ++i) {
    // Each control entry starts on a four-byte boundary, and texts of odd length leave the cursor
    // off it.
    r.AlignDword();
    ItemTemplate it;
    if (ex) {
      r.Dword();  // help id
      it.exStyle = r.Dword();
      it.style = r.Dword();
    } else {
      it.style = r.Dword();
      it.exStyle = r.Dword();
    }
    it.x = r.Short();
    it.y = r.Short();
    it.cx = r.Short();
    it.cy = r.Short();
    it.id = ex ? r.Dword() : r.Word();
    if (!ex) it.id = static_cast<UINT>(static_cast<WORD>(it.id));
    WORD atom = 0;
    std::string cls = r.NameOrOrdinal(&atom);
    it.cls = ControlClass(cls, atom);
    WORD titleOrdinal = 0;
    it.title = r.NameOrOrdinal(&titleOrdinal);
    WORD extra = r.Word();
    // Creation data is stepped over, and the control is later created without it.
    r.Skip(extra);
    // A 16-bit id of 0xFFFF means -1, the usual id of static text, so both layouts end up with the
    // same value.
    if (it.id == 0xFFFF && !ex) it.id = static_cast<UINT>(-1);
    t.items.push_back(it);
  }
  return r.ok();
}

// Rounds to nearest, with halves away from zero: 35 / 4 gives 9 and -35 / 4 gives -9. The product
// is formed in 64 bits so that it cannot overflow.
int MulDivRound(int a, int b, int c) {
  long long n = static_cast<long long>(a) * b;
  return static_cast<int>(n >= 0 ? (n + c / 2) / c : (n - c / 2) / c);
}

// A template beyond any screen makes no window: the platform's failure, said once on stderr.
BOOL RefuseTemplate(const DialogTemplate &t, const std::string &why) {
  std::fprintf(stderr, "tolven: the dialog \"%.80s\" is not created: %s\n", t.title.c_str(),
               why.c_str());
  // Leaves an error code for the caller, and returns FALSE so that a refusal can be written as a
  // single return statement.
  SetLastError(ERROR_INVALID_DATA);
  return FALSE;
}

}  // namespace

IMPLEMENT_DYNAMIC(CDialog, CWnd)
BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_COMMAND(ID_HELP, OnHelp)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
END_MESSAGE_MAP()

CDialog::CDialog()
    : m_lpszTemplateName(nullptr),
      m_nIDHelp(0),
      m_pParentWnd(nullptr),
      m_lpDialogTemplate(nullptr),
      m_bModal(FALSE),
      m_nModalResult(-1),
      m_pModalLoop(nullptr) {}
// Does not look for the template yet; that waits until the dialog is run or created. A numeric
// template name also becomes the help id.
CDialog::CDialog(LPCSTR lpszTemplateName, CWnd *pParentWnd) : CDialog() {
  m_lpszTemplateName = lpszTemplateName;
  m_pParentWnd = pParentWnd;
  if (IS_INTRESOURCE(lpszTemplateName))
    m_nIDHelp = LOWORD(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
}
CDialog::CDialog(UINT nIDTemplate, CWnd *pParentWnd)
    : CDialog(MAKEINTRESOURCE(nIDTemplate), pParentWnd) {}
CDialog::~CDialog() {
  // Derived parts of the object are already gone here, so their overrides no longer see this
  // destruction. Destroy the window earlier if they must.
  if (m_hWnd) DestroyWindow();
}

namespace {

// Returns null if there is no such dialog and then leaves *size unset. The memory belongs to the
// module, so it is not freed.
const void *FindTemplate(LPCSTR name, size_t *size) {
  HINSTANCE h = AfxFindResourceHandle(name, RT_DIALOG);
  HRSRC r = ::FindResourceA(h, name, RT_DIALOG);
  if (!r) return nullptr;
  *size = ::SizeofResource(h, r);
  return ::LockResource(::LoadResource(h, r));
}

}  // namespace

BOOL CDialog::CreateFromTemplate_(const void *pTemplate, size_t nSize, CWnd *pParentWnd) {
  DialogTemplate t;
  if (!pTemplate || !ParseTemplate(pTemplate, nSize, t)) return FALSE;
  if (t.pointSize > kMaxFontPoints)
    return RefuseTemplate(t, "its " + std::to_string(t.pointSize) +
                                 "-point font is larger than any screen (at most " +
                                 std::to_string(kMaxFontPoints) + " points)");
  EnsureApplication();
  // A point size of zero falls back to 8.
  const int pointSize = t.pointSize > 0 ? t.pointSize : 8;
  // Measured before any window exists, so that a refused template leaves nothing behind.
  int baseX = 0, baseY = 0;
  MeasureDialogFont(t.face, pointSize, baseX, baseY);
  // Four horizontal units make one baseX and eight vertical units one baseY. With a base of 6 by
  // 13, a width of 50 becomes 75 pixels and a height of 14 becomes 23.
  auto px = [baseX, baseY](int du, bool vertical) {
    return MulDivRound(du, vertical ? baseY : baseX, vertical ? 8 : 4);
  };
  auto tooLarge = [&px](int cx, int cy) {
    return px(cx, false) > kMaxWindowExtent || px(cy, true) > kMaxWindowExtent;
  };
  auto extent = [&px](int cx, int cy) {
    return std::to_string(cx) + " by " + std::to_string(cy) + " dialog units (" +
           std::to_string(px(cx, false)) + " by " + std::to_string(px(cy, true)) + " pixels)";
  };
  const std::string limit = " is larger than any screen (at most " +
                            std::to_string(kMaxWindowExtent) + " pixels either way)";
  if (tooLarge(t.cx, t.cy)) return RefuseTemplate(t, "its size of " + extent(t.cx, t.cy) + limit);
  for (const ItemTemplate &it : t.items)
    if (tooLarge(it.cx, it.cy))
      return RefuseTemplate(t, "control " + std::to_string(static_cast<int>(it.id)) + " of " +
                                   extent(it.cx, it.cy) + limit);
  HWND hParent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
  // WS_CHILD counts only with a parent window; without one the style is removed and the dialog
  // becomes a top-level window.
  bool child = (t.style & WS_CHILD) && hParent;
  DWORD style = child ? t.style : (t.style & ~static_cast<DWORD>(WS_CHILD));
  CREATESTRUCT cs{nullptr,
                  AfxGetInstanceHandle(),
                  nullptr,
                  hParent,
                  CW_USEDEFAULT,
                  CW_USEDEFAULT,
                  CW_USEDEFAULT,
                  CW_USEDEFAULT,
                  static_cast<LONG>(style & ~static_cast<DWORD>(WS_VISIBLE)),
                  t.title.c_str(),
                  "#32770",
                  t.exStyle};
  WindowRecord *w = CreateWindowRecord(cs);
  if (!w) return FALSE;
  // Visibility is held back so that the dialog does not appear before its controls are in place
  // and filled.
  w->style = style & ~static_cast<DWORD>(WS_VISIBLE);
  w->perm = this;
  m_hWnd = H(w);
  ApplyDialogFont(w, t.face, pointSize);
  int cx = px(t.cx, false), cy = px(t.cy, true);
  int x = px(t.x, false), y = px(t.y, true);
  // An owned dialog's position is relative to the owner's client area, so it is converted to
  // screen coordinates. A child stays relative to its parent, and DS_ABSALIGN means the position
  // is already on the screen.
  if (!child && hParent && !(t.style & DS_ABSALIGN)) {
    POINT o{0, 0};
    ::ClientToScreen(hParent, &o);
    x += o.x;
    y += o.y;
  }
  PlaceDialog(w, x, y, cx, cy);
  HWND firstTab = nullptr;
  for (const ItemTemplate &it : t.items) {
    // The structure lists height, width, y and x in that order, the reverse of the template.
    CREATESTRUCT ics{nullptr,
                     AfxGetInstanceHandle(),
                     reinterpret_cast<HMENU>(static_cast<UINT_PTR>(it.id)),
                     m_hWnd,
                     px(it.cy, true),
                     px(it.cx, false),
                     px(it.y, true),
                     px(it.x, false),
                     static_cast<LONG>(it.style | WS_CHILD),
                     it.title.c_str(),
                     it.cls.c_str(),
                     it.exStyle};
    WindowRecord *c = CreateWindowRecord(ics);
    // A control that cannot be created is left out, and the dialog goes on without it.
    if (!c) continue;
    HideUnlessVisible(c);
    if (c->kind == Kind::Button && (it.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) w->defId = it.id;
    // Remembers the first enabled tab stop, which is offered the focus below.
    if (!firstTab && (it.style & WS_TABSTOP) && !(it.style & WS_DISABLED)) firstTab = H(c);
  }
  RefreshDefaultButton(w);
  if (t.style & DS_CENTER) CenterWindow();
  // The handler may destroy the window, so the handle is saved and looked up again before anything
  // else is done with the dialog.
  HWND self = m_hWnd;
  LRESULT focusDefault = SendMessage(WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), 0);
  if (!Record(self)) return FALSE;
  // A nonzero answer to WM_INITDIALOG accepts the default focus. Zero means the handler has set
  // the focus itself.
  if (focusDefault && firstTab && Record(firstTab)) ::SetFocus(firstTab);
  // A modal dialog is shown by DoModal, and only if it has not ended already.
  if ((t.style & WS_VISIBLE) && !m_bModal) ShowWindow(SW_SHOW);
  return TRUE;
}

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd *pParentWnd) {
  size_t size = 0;
  const void *tpl = FindTemplate(lpszTemplateName, &size);
  m_lpszTemplateName = lpszTemplateName;
  // A help id already set is kept.
  if (IS_INTRESOURCE(lpszTemplateName) && !m_nIDHelp)
    m_nIDHelp = LOWORD(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
  m_pParentWnd = pParentWnd;
  return tpl ? CreateFromTemplate_(tpl, size, pParentWnd) : FALSE;
}
BOOL CDialog::Create(UINT nIDTemplate, CWnd *pParentWnd) {
  return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd);
}
BOOL CDialog::CreateIndirect(const void *tpl, CWnd *pParentWnd) {
  m_pParentWnd = pParentWnd;
  // No size comes with the pointer, so the template's own counts decide where reading ends. The
  // caller must pass a complete template.
  return CreateFromTemplate_(tpl, static_cast<size_t>(-1) / 2, pParentWnd);
}
// Only stores the pointer; the memory must stay valid until DoModal has read it.
BOOL CDialog::InitModalIndirect(const void *tpl, CWnd *pParentWnd) {
  m_lpDialogTemplate = tpl;
  m_pParentWnd = pParentWnd;
  return tpl != nullptr;
}

namespace {

// Runs the next test action inside the loop; without one, and with nobody at the machine,
// the dialog is cancelled so that nothing waits forever.
void DriveModal(HWND hDlg) {
  CDialog *dlg = dynamic_cast<CDialog *>(CWnd::FromHandlePermanent(hDlg));
  if (!dlg || !dlg->IsModal()) return;
  Hooks &hooks = TestHooks();
  if (!hooks.modal.empty()) {
    // Taken off the queue before it runs, so a dialog opened by the action gets the next action
    // and not this one again.
    auto fn = std::move(hooks.modal.front());
    hooks.modal.pop_front();
    fn(dlg);
    HandleWaitingEvents();
    // The action may have destroyed the dialog, so it is looked up afresh.
    dlg = dynamic_cast<CDialog *>(CWnd::FromHandlePermanent(hDlg));
    // An ended dialog is hidden until its loop returns.
    if (!dlg || !dlg->IsModal() || !::IsWindowVisible(hDlg) || Interactive()) return;
  } else if (Interactive()) {
    return;
  }
  char title[256];
  ::GetWindowTextA(hDlg, title, sizeof title);
  std::fprintf(stderr,
               "tolven: nobody at the machine to answer the dialog \"%s\"; it is cancelled\n",
               title);
  ::SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(hDlg, IDCANCEL)));
  // An OnCancel override may leave the dialog open, in which case it is ended here directly.
  if (CDialog *still = dynamic_cast<CDialog *>(CWnd::FromHandlePermanent(hDlg));
      still && still->IsModal())
    still->EndDialog(IDCANCEL);
}

}  // namespace

// Returns the value given to EndDialog, or -1 if the template is missing or the window cannot be
// created.
INT_PTR CDialog::DoModal() {
  size_t size = static_cast<size_t>(-1) / 2;
  const void *tpl = m_lpDialogTemplate;
  if (!tpl && m_lpszTemplateName) tpl = FindTemplate(m_lpszTemplateName, &size);
  if (!tpl) return -1;
  CWnd *owner = m_pParentWnd ? m_pParentWnd->GetTopLevelParent() : AfxGetMainWnd();
  HWND hOwner = owner ? owner->m_hWnd : nullptr;
  if (hOwner && !::IsWindow(hOwner)) hOwner = nullptr;
  // Re-enables the owner only if it was enabled before. Otherwise an inner dialog would unlock a
  // window that an outer one still holds disabled.
  bool reenable = hOwner && ::IsWindowEnabled(hOwner);
  if (reenable) ::EnableWindow(hOwner, FALSE);
  m_bModal = TRUE;
  m_nModalResult = -1;
  BOOL created = CreateFromTemplate_(tpl, size, hOwner ? CWnd::FromHandle(hOwner) : nullptr);
  // OnInitDialog may already have ended the dialog; then it is never shown and no loop runs.
  if (created && m_nModalResult == -1 && m_hWnd) {
    HWND self = m_hWnd;
    ShowWindow(SW_SHOW);
    RunModalLoop(
        m_pModalLoop, [self] { DriveModal(self); }, [this] { return m_nModalResult != -1; });
  }
  // The owner is enabled before the dialog is destroyed, since a disabled window could not take
  // the activation back.
  if (reenable && ::IsWindow(hOwner)) ::EnableWindow(hOwner, TRUE);
  if (m_hWnd) DestroyWindow();
  m_bModal = FALSE;
  if (hOwner && ::IsWindow(hOwner)) ::SetFocus(hOwner);
  return created ? m_nModalResult : -1;
}

void CDialog::EndDialog(int nResult) {
  // Stored first, because the loop's end test reads it. The window is only hidden: DoModal
  // destroys a modal dialog after its loop, and a modeless one must be destroyed by its user.
  m_nModalResult = nResult;
  if (m_bModal) {
    if (m_hWnd) ::ShowWindow(m_hWnd, SW_HIDE);
    EndModalLoop(m_pModalLoop);
  } else if (m_hWnd) {
    ::ShowWindow(m_hWnd, SW_HIDE);
  }
}

// Works only for a handle that belongs to a living CDialog object; for others it returns FALSE.
BOOL EndDialog(HWND hDlg, INT_PTR nResult) {
  CDialog *d = dynamic_cast<CDialog *>(CWnd::FromHandlePermanent(hDlg));
  if (!d) return FALSE;
  d->EndDialog(static_cast<int>(nResult));
  return TRUE;
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }
// Fills the controls from the variables. A derived version should set its variables before calling
// this one, and return FALSE if it sets the focus itself.
BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}
void CDialog::OnOK() {
  // A failed validation keeps the dialog open, so the user can correct the entry.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}
void CDialog::OnCancel() { EndDialog(IDCANCEL); }
void CDialog::OnClose() { Default(); }

// ID_HELP asks the dialog for help first (WM_COMMANDHELP); its own answer is the help topic
// of the dialog's template, if it has one.
void CDialog::OnHelp() {
  if (SendMessage(WM_COMMANDHELP, 0, 0)) return;
  if (CWinApp *app = AfxGetApp()) app->WinHelp(0, HELP_CONTENTS);
}
LRESULT CDialog::OnCommandHelp(WPARAM, LPARAM lParam) {
  CWinApp *app = AfxGetApp();
  if (!app) return FALSE;
  // A context given in lParam takes precedence over the dialog's own topic. The FALSE at the end
  // makes OnHelp open the help contents.
  if (lParam) {
    app->WinHelp(static_cast<DWORD_PTR>(lParam), HELP_CONTEXT);
    return TRUE;
  }
  if (m_nIDHelp) {
    app->WinHelp(HID_BASE_RESOURCE + m_nIDHelp, HELP_CONTEXT);
    return TRUE;
  }
  return FALSE;
}

void CDialog::MapDialogRect(LPRECT r) const { ::MapDialogRect(m_hWnd, r); }
BOOL MapDialogRect(HWND hDlg, LPRECT r) {
  WindowRecord *w = Record(hDlg);
  // A window without base units has no dialog font to scale by, so the rectangle is left
  // unchanged. With a base of 8 by 16, right 7 becomes 14 and bottom 14 becomes 28.
  if (!w || !r || !w->baseX) return FALSE;
  r->left = MulDivRound(r->left, w->baseX, 4);
  r->right = MulDivRound(r->right, w->baseX, 4);
  r->top = MulDivRound(r->top, w->baseY, 8);
  r->bottom = MulDivRound(r->bottom, w->baseY, 8);
  return TRUE;
}

void CDialog::GotoDlgCtrl(CWnd *pWndCtrl) {
  if (!pWndCtrl) return;
  pWndCtrl->SetFocus();
  // Selects an edit field's whole text, as tabbing into it does, so that typing replaces it.
  if (WindowRecord *c = Record(pWndCtrl->m_hWnd); c && c->kind == Kind::Edit)
    pWndCtrl->SendMessage(EM_SETSEL, 0, -1);
}
void CDialog::NextDlgCtrl() const {
  if (WindowRecord *w = Record(m_hWnd)) MoveDialogFocus(w, true);
}
void CDialog::PrevDlgCtrl() const {
  if (WindowRecord *w = Record(m_hWnd)) MoveDialogFocus(w, false);
}
void CDialog::SetDefID(UINT nID) { SendMessage(DM_SETDEFID, nID, 0); }
DWORD CDialog::GetDefID() const {
  // The id is in the low word, and the high word holds DC_HASDEFID if there is a default button.
  return static_cast<DWORD>(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0));
}

// ---- buttons by id ----
BOOL CheckDlgButton(HWND hDlg, int nID, UINT uCheck) {
  return GetDlgItem(hDlg, nID) ? (SendDlgItemMessageA(hDlg, nID, BM_SETCHECK, uCheck, 0), TRUE)
                               : FALSE;
}
UINT IsDlgButtonChecked(HWND hDlg, int nID) {
  return static_cast<UINT>(SendDlgItemMessageA(hDlg, nID, BM_GETCHECK, 0, 0));
}
BOOL CheckRadioButton(HWND hDlg, int first, int last, int check) {
  // Both ends of the range are included. With 101 to 103 and check 102, the other two are cleared;
  // a check outside the range clears all three.
  for (int id = first; id <= last; ++id)
    SendDlgItemMessageA(hDlg, id, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}
