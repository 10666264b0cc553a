// The Customize Tools Menu dialog.  It works on copies of the frame's entries, one array per
// menu, so switching between the menus loses nothing; OK writes both menus back and has the
// frame read them again, Cancel drops the copies.
#include "CustomizeToolsDialog.h"

#include <win32/windows.h>

#include "frame_ids.h"
#include "ToolsMenu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

using namespace tolven::frame;

namespace {

const char kHelpKeyword[] = "Customize Tools Menu dialog box";
const char kNoMenuText[] = "You must specify the menu text before adding";
const int kFieldIds[4] = {IDC_TOOLS_TEXT, IDC_TOOLS_COMMAND, IDC_TOOLS_ARGUMENTS,
                          IDC_TOOLS_INITIAL_DIR};

LONG SetText(HKEY hKey, LPCSTR lpszName, LPCSTR lpszText) {
  return RegSetValueEx(hKey, lpszName, 0, REG_SZ, reinterpret_cast<const BYTE *>(lpszText),
                       (DWORD)std::strlen(lpszText));
}

void CopyItems(CMenuItemArray *pFrom, CMenuItemArray &to) {
  for (int i = 0; pFrom && i < pFrom->GetSize(); ++i) {
    CMenuItem *p = pFrom->GetAt(i);
    to.Add(new CMenuItem(p->m_strText, p->m_strCommand, p->m_strArguments, p->m_strInitialDir));
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(CCustomizeToolsDialog, CDialog)
ON_BN_CLICKED(IDC_TOOLS_ADD, OnAdd)
ON_LBN_SELCHANGE(IDC_TOOLS_LIST, OnSelChange)
ON_BN_CLICKED(IDC_TOOLS_REMOVE, OnRemove)
ON_BN_CLICKED(IDC_TOOLS_MOVE_DOWN, OnMoveDown)
ON_BN_CLICKED(IDC_TOOLS_MOVE_UP, OnMoveUp)
ON_EN_CHANGE(IDC_TOOLS_COMMAND, OnCommandEdited)
ON_EN_CHANGE(IDC_TOOLS_TEXT, OnTextEdited)
ON_EN_CHANGE(IDC_TOOLS_ARGUMENTS, OnArgumentsEdited)
ON_EN_CHANGE(IDC_TOOLS_INITIAL_DIR, OnDirectoryEdited)
ON_BN_CLICKED(IDC_TOOLS_BROWSE, OnBrowse)
ON_BN_CLICKED(IDC_TOOLS_USER_MENU, OnMenuSwitched)
ON_BN_CLICKED(IDC_TOOLS_COMMON_MENU, OnMenuSwitched)
ON_WM_CLOSE()
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
#if !TOLVEN32
ON_BN_CLICKED(IDC_TOOLS_COPY, OnCopy)
#endif
END_MESSAGE_MAP()

CCustomizeToolsDialog::CCustomizeToolsDialog(CWnd *pParent, LPCSTR lpszMenuKey)
    : CDialog("IDD_TOOLS_DIALOG", pParent), m_nMenu(0), m_strMenuKey(lpszMenuKey) {}

CCustomizeToolsDialog::~CCustomizeToolsDialog() { DeleteCopies(); }

void CCustomizeToolsDialog::DoDataExchange(CDataExchange *pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TOOLS_USER_MENU, m_btnUserMenu);
  DDX_Control(pDX, IDC_TOOLS_REMOVE, m_btnRemove);
  DDX_Control(pDX, IDC_TOOLS_MOVE_DOWN, m_btnMoveDown);
  DDX_Control(pDX, IDC_TOOLS_MOVE_UP, m_btnMoveUp);
  DDX_Control(pDX, IDC_TOOLS_LIST, m_lbMenu);
  DDX_Control(pDX, IDC_TOOLS_COPY, m_btnCopy);
  DDX_Text(pDX, IDC_TOOLS_ARGUMENTS, m_strArguments);
  DDX_Text(pDX, IDC_TOOLS_COMMAND, m_strCommand);
  DDX_Text(pDX, IDC_TOOLS_INITIAL_DIR, m_strInitialDir);
  DDX_Text(pDX, IDC_TOOLS_TEXT, m_strText);
  DDX_Radio(pDX, IDC_TOOLS_USER_MENU, m_nMenu);
}

BOOL CCustomizeToolsDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  auto *pFrame = dynamic_cast<CCustomFrameWnd *>(m_pParentWnd);
#if TOLVEN32
  // The earlier build has no Copy button.
  m_btnCopy.ShowWindow(SW_HIDE);
  m_btnCopy.EnableWindow(FALSE);
#endif
  if (IsWin32s()) GetDlgItem(IDC_TOOLS_COMMON_MENU)->EnableWindow(FALSE);
  // The user sees the limit of a stored value as they type; FitField keeps multi-byte text
  // within it too.
  for (int id : kFieldIds) SendDlgItemMessage(id, EM_LIMITTEXT, kMaxValue, 0);
  if (pFrame) {
    CopyItems(pFrame->GetMenuArray(), m_userItems);
    CopyItems(pFrame->GetSystemMenuArray(), m_commonItems);
  }
  FillList();
  UpdateData(FALSE);
  ShowRunPreview();
  ReportUnreadable();
  return TRUE;
}

// Entries the frame could not read are not in the list, but OK keeps them as stored; the
// user is told which they are, so that none goes missing unnoticed.
void CCustomizeToolsDialog::ReportUnreadable() {
  HKEY hUser = UserMenuRoot();
  CString lines;
  for (HKEY hRoot : {hUser, HKEY_LOCAL_MACHINE}) {
    if (hRoot == HKEY_LOCAL_MACHINE && hUser == HKEY_CLASSES_ROOT) continue;
    HKEY hKey = nullptr;
    if (RegOpenKey(hRoot, MenuKeyPath(m_strMenuKey), &hKey) != ERROR_SUCCESS) continue;
    for (int i : UnreadableEntries(hKey)) {
      CString line;
      line.Format("\nMenu_%d of the %s menu", i, hRoot == HKEY_LOCAL_MACHINE ? "common" : "user");
      lines += line;
    }
    RegCloseKey(hKey);
  }
  if (lines.IsEmpty()) return;
  CString msg;
  msg.Format("These Tools entries could not be read; they are not shown and are kept as stored:%s",
             (LPCSTR)lines);
  AfxMessageBox(msg, MB_OK | MB_ICONEXCLAMATION);
}

BOOL CCustomizeToolsDialog::FitField(int nID, CString &strField) {
  if (strField.GetLength() <= kMaxValue) return FALSE;
  // Cut at the start of a character, never inside one.
  int n = kMaxValue;
  while (n > 0 && (((LPCSTR)strField)[n] & 0xC0) == 0x80) --n;
  strField = strField.Left(n);
  SetDlgItemText(nID, strField);
  return TRUE;
}

CMenuItemArray &CCustomizeToolsDialog::GetCurrentArray() {
  return m_nMenu == 1 ? m_commonItems : m_userItems;
}

CMenuItem *CCustomizeToolsDialog::SelectedItem(int *pnIndex) {
  int n = m_lbMenu.GetCurSel();
  if (pnIndex) *pnIndex = n;
  return n == LB_ERR ? nullptr : static_cast<CMenuItem *>(m_lbMenu.GetItemDataPtr(n));
}

void CCustomizeToolsDialog::FillList() {
  m_lbMenu.ResetContent();
  CMenuItemArray &items = GetCurrentArray();
  for (int i = 0; i < items.GetSize(); ++i) {
    int n = m_lbMenu.AddString(items.GetAt(i)->m_strText);
    m_lbMenu.SetItemDataPtr(n, items.GetAt(i));
  }
  UpdateButtons();
}

void CCustomizeToolsDialog::UpdateButtons() {
  m_btnMoveUp.EnableWindow(FALSE);
  m_btnMoveDown.EnableWindow(FALSE);
  int n = m_lbMenu.GetCurSel();
  BOOL bSelected = n != LB_ERR;
#if !TOLVEN32
  m_btnCopy.EnableWindow(bSelected);
#endif
  m_btnRemove.EnableWindow(bSelected);
  if (!bSelected) return;
  if (n > 0) m_btnMoveUp.EnableWindow(TRUE);
  if (n < m_lbMenu.GetCount() - 1) m_btnMoveDown.EnableWindow(TRUE);
}

void CCustomizeToolsDialog::OnSelChange() {
  UpdateButtons();
  CMenuItem *pItem = SelectedItem();
  if (!pItem) return;
  m_pShownItem = pItem;
  m_strLastText = pItem->m_strText;
  m_strText = pItem->m_strText;
  m_strCommand = pItem->m_strCommand;
  m_strInitialDir = pItem->m_strInitialDir;
  m_strArguments = pItem->m_strArguments;
  UpdateData(FALSE);
  ShowRunPreview();
}

// ---- edits of the fields: the selected entry follows them ----

void CCustomizeToolsDialog::OnTextEdited() {
  UpdateData(TRUE);
  FitField(IDC_TOOLS_TEXT, m_strText);
  int n;
  CMenuItem *pItem = SelectedItem(&n);
  if (!pItem) return;
  pItem->m_strText = m_strText;
  m_lbMenu.DeleteString((UINT)n);
  m_lbMenu.InsertString(n, m_strText);
  m_lbMenu.SetCurSel(n);
  m_lbMenu.SetItemDataPtr(n, pItem);
}

void CCustomizeToolsDialog::OnCommandEdited() {
  UpdateData(TRUE);
  FitField(IDC_TOOLS_COMMAND, m_strCommand);
  CMenuItem *pItem = SelectedItem();
  if (pItem) pItem->m_strCommand = m_strCommand;
#if !TOLVEN32
  m_btnCopy.EnableWindow(pItem != nullptr);
#endif
  ShowRunPreview();
}

void CCustomizeToolsDialog::OnArgumentsEdited() {
  UpdateData(TRUE);
  FitField(IDC_TOOLS_ARGUMENTS, m_strArguments);
  if (CMenuItem *pItem = SelectedItem()) pItem->m_strArguments = m_strArguments;
  ShowRunPreview();
}

void CCustomizeToolsDialog::OnDirectoryEdited() {
  UpdateData(TRUE);
  FitField(IDC_TOOLS_INITIAL_DIR, m_strInitialDir);
  if (CMenuItem *pItem = SelectedItem()) pItem->m_strInitialDir = m_strInitialDir;
  ShowRunPreview();
}

// What OK and a later choice of the entry would start, worked out as the run does it: the
// program file the command resolves to (or that none is found), the command line with the
// frame's placeholders replaced, and the directory.  Updated as the user types.
void CCustomizeToolsDialog::ShowRunPreview() {
  CString tip;
  auto *pFrame = dynamic_cast<CCustomFrameWnd *>(m_pParentWnd);
  if (pFrame != nullptr && !m_strCommand.IsEmpty()) {
    CMenuItem fields(m_strText, m_strCommand, m_strArguments, m_strInitialDir);
    ToolsRun run;
    if (!PlanRun(pFrame, fields, &run)) {
      tip = "Not run: the tool drops this command";
    } else if (!run.bFound) {
      tip.Format("Not run: %s not found", (LPCSTR)m_strCommand);
    } else {
      CString arguments = run.strCommandLine.Mid(m_strCommand.GetLength());
      arguments.Trim();
      tip.Format("Runs: %s%s%s", (LPCSTR)run.strProgram, arguments.IsEmpty() ? "" : " ",
                 (LPCSTR)arguments);
      if (run.bDirectory) tip += CString("\nIn: ") + run.strDirectory;
    }
  }
  for (int id : {IDC_TOOLS_LIST, IDC_TOOLS_COMMAND, IDC_TOOLS_ARGUMENTS, IDC_TOOLS_INITIAL_DIR})
    if (CWnd *pField = GetDlgItem(id)) tolvenSetToolTip(pField->m_hWnd, tip);
}

// ---- the buttons ----

void CCustomizeToolsDialog::OnAdd() {
  UpdateData(TRUE);
  AddItem();
}

BOOL CCustomizeToolsDialog::AddItem() {
  if (m_strText.IsEmpty()) {
    AfxMessageBox(kNoMenuText, MB_OK | MB_ICONSTOP);
    return FALSE;
  }
  auto *pItem = new CMenuItem(m_strText, m_strCommand, m_strArguments, m_strInitialDir);
  if (!pItem->Validate()) {
    delete pItem;
    return FALSE;
  }
  GetCurrentArray().Add(pItem);
  int n = m_lbMenu.AddString(pItem->m_strText);
  m_lbMenu.SetItemDataPtr(n, pItem);
  UpdateButtons();
  return TRUE;
}

void CCustomizeToolsDialog::OnCopy() {
  // From here on the fields make a new entry.
  m_pShownItem = nullptr;
  m_lbMenu.SetCurSel(-1);
  UpdateButtons();
}

void CCustomizeToolsDialog::OnRemove() {
  int n = m_lbMenu.GetCurSel();
  if (n == LB_ERR) return;
  CMenuItemArray &items = GetCurrentArray();
  CMenuItem *pItem = items.GetAt(n);
  items.RemoveAt(n);
  m_lbMenu.DeleteString((UINT)n);
  m_strText.Empty();
  m_strCommand.Empty();
  m_strArguments.Empty();
  m_strInitialDir.Empty();
  UpdateData(FALSE);
  if (m_pShownItem == pItem) m_pShownItem = nullptr;
  delete pItem;
  // Nothing is selected any more, so nothing is left to remove, copy or move.
  UpdateButtons();
}

void CCustomizeToolsDialog::Move(int nBy) {
  int n;
  CMenuItem *pItem = SelectedItem(&n);
  if (!pItem || n + nBy < 0 || n + nBy >= m_lbMenu.GetCount()) return;
  CMenuItemArray &items = GetCurrentArray();
  items.RemoveAt(n);
  items.InsertAt(n + nBy, pItem);
  m_lbMenu.DeleteString((UINT)n);
  m_lbMenu.InsertString(n + nBy, pItem->m_strText);
  m_lbMenu.SetItemDataPtr(n + nBy, pItem);
  m_lbMenu.SetCurSel(n + nBy);
  UpdateButtons();
}

void CCustomizeToolsDialog::OnMoveUp() { Move(-1); }
void CCustomizeToolsDialog::OnMoveDown() { Move(+1); }

void CCustomizeToolsDialog::OnMenuSwitched() {
  UpdateData(TRUE);
  FillList();
  UpdateData(FALSE);
}

void CCustomizeToolsDialog::OnBrowse() {
  CFileDialog dlg(TRUE, "*.exe", nullptr, OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY,
                  "Executables (*.exe)|*.exe|All Files (*.*)|*.*||", this);
  if (dlg.DoModal() != IDOK) return;
  CString path = dlg.GetPathName();
  if (path.GetLength() > kMaxValue) {
    CString msg;
    msg.Format("The path %s is longer than %d characters and cannot be kept as a command",
               (LPCSTR)path, kMaxValue);
    AfxMessageBox(msg, MB_OK | MB_ICONSTOP);
    return;
  }
  m_strCommand = path;
  UpdateData(FALSE);
  OnCommandEdited();
}

LRESULT CCustomizeToolsDialog::OnCommandHelp(WPARAM, LPARAM) {
  if (CWinApp *pApp = AfxGetApp())
    pApp->WinHelp(reinterpret_cast<DWORD_PTR>(kHelpKeyword), HELP_KEY);
  return TRUE;
}

void CCustomizeToolsDialog::OnClose() { OnCancel(); }

BOOL CCustomizeToolsDialog::FieldsShow(const CMenuItem *pItem) const {
  return pItem->m_strText == m_strText && pItem->m_strCommand == m_strCommand &&
         pItem->m_strArguments == m_strArguments && pItem->m_strInitialDir == m_strInitialDir;
}

// Whether the fields hold an entry that is in neither menu yet: they do unless they show an
// entry of the shown menu as it stands, or still show the entry selected before a switch to
// the other menu.
BOOL CCustomizeToolsDialog::HasPendingEntry() {
  CMenuItemArray &items = GetCurrentArray();
  if (items.GetSize() == 0 && m_strText.IsEmpty()) return FALSE;
  for (int i = 0; i < items.GetSize(); ++i)
    if (FieldsShow(items.GetAt(i))) return FALSE;
  if (m_pShownItem != nullptr && FieldsShow(m_pShownItem)) {
    for (CMenuItemArray *other : {&m_userItems, &m_commonItems})
      for (int i = 0; i < other->GetSize(); ++i)
        if (other->GetAt(i) == m_pShownItem) return FALSE;
  }
  return TRUE;
}

// An entry whose menu text was cleared would be written as a blank Tools item; the user is
// shown the entry and asked for its text instead.
BOOL CCustomizeToolsDialog::CheckMenuTexts() {
  for (int nMenu = 0; nMenu < 2; ++nMenu) {
    CMenuItemArray &items = nMenu == 1 ? m_commonItems : m_userItems;
    for (int i = 0; i < items.GetSize(); ++i) {
      if (!items.GetAt(i)->m_strText.IsEmpty()) continue;
      AfxMessageBox(kNoMenuText, MB_OK | MB_ICONSTOP);
      if (m_nMenu != nMenu) {
        m_nMenu = nMenu;
        UpdateData(FALSE);
        FillList();
      }
      m_lbMenu.SetCurSel(i);
      OnSelChange();
      GetDlgItem(IDC_TOOLS_TEXT)->SetFocus();
      return FALSE;
    }
  }
  return TRUE;
}

void CCustomizeToolsDialog::OnOK() {
  UpdateData(TRUE);
  if (!CheckMenuTexts()) return;
#if !TOLVEN32
  // Fields that hold an entry not in the menu yet are added as Add would add them.
  if (HasPendingEntry() && !AddItem()) return;
#endif
  HKEY hUser = UserMenuRoot();
  BOOL bCommon = hUser != HKEY_CLASSES_ROOT;
  ClearMenu(hUser);
  if (bCommon) ClearMenu(HKEY_LOCAL_MACHINE);
  WriteMenu(hUser, m_userItems);
  if (bCommon) WriteMenu(HKEY_LOCAL_MACHINE, m_commonItems);
  DeleteCopies();
  if (auto *pFrame = dynamic_cast<CCustomFrameWnd *>(m_pParentWnd)) pFrame->BuildToolsMenu();
  EndDialog(IDOK);
}

void CCustomizeToolsDialog::DeleteCopies() {
  m_pShownItem = nullptr;
  for (CMenuItemArray *items : {&m_userItems, &m_commonItems}) {
    for (int i = 0; i < items->GetSize(); ++i) delete items->GetAt(i);
    items->SetSize(0);
  }
}

// ---- writing a menu back ----

void CCustomizeToolsDialog::ClearMenu(HKEY hRoot) {
  CString key = MenuKeyPath(m_strMenuKey);
  HKEY hKey = nullptr;
  if (OpenMenuKey(hRoot, key, &hKey) != ERROR_SUCCESS) {
    CString msg;
    msg.Format("Unable to create registry key %s", (LPCSTR)key);
    AfxMessageBox(msg, MB_OK | MB_ICONSTOP);
    return;
  }
  // Entries that cannot be read back stay as they are; every other entry subkey goes, those
  // beyond the count or under a damaged one too, so that none comes back as a stale entry.
  std::vector<int> kept = UnreadableEntries(hKey);
  for (int i : AllEntryNumbers(hKey)) {
    if (std::binary_search(kept.begin(), kept.end(), i)) continue;
    char szEntry[32];
    std::snprintf(szEntry, sizeof szEntry, kEntryFormat, i);
    RegDeleteKey(hKey, szEntry);
  }
  SetText(hKey, kNumMenus, "0");
  RegCloseKey(hKey);
  for (auto &k : m_kept)
    if (k.first == hRoot) {
      k.second = std::move(kept);
      return;
    }
  m_kept.emplace_back(hRoot, std::move(kept));
}

void CCustomizeToolsDialog::WriteMenu(HKEY hRoot, CMenuItemArray &entries) {
  HKEY hKey = nullptr;
  if (OpenMenuKey(hRoot, MenuKeyPath(m_strMenuKey), &hKey) != ERROR_SUCCESS) {
    AfxMessageBox("UpdateRegistry Failed");
    return;
  }
  // The entries take the numbers that the kept ones leave free, so those keep their places.
  std::vector<int> kept;
  for (auto &k : m_kept)
    if (k.first == hRoot) kept = std::exchange(k.second, {});
  int nCount = entries.GetSize() + (int)kept.size();
  if (!kept.empty()) nCount = std::max(nCount, kept.back() + 1);
  char szCount[16];
  std::snprintf(szCount, sizeof szCount, "%d", nCount);
  if (SetText(hKey, kNumMenus, szCount) != ERROR_SUCCESS) {
    CString msg;
    msg.Format("Unable to set NUM_MENUS=%d", nCount);
    AfxMessageBox(msg);
  }
  int nNumber = -1;
  for (int i = 0; i < entries.GetSize(); ++i) {
    do ++nNumber;
    while (std::binary_search(kept.begin(), kept.end(), nNumber));
    char szEntry[32];
    std::snprintf(szEntry, sizeof szEntry, kEntryFormat, nNumber);
    HKEY hEntry = nullptr;
    if (OpenMenuKey(hKey, szEntry, &hEntry) != ERROR_SUCCESS) continue;
    CMenuItem *pItem = entries.GetAt(i);
    const CString *values[4] = {&pItem->m_strText, &pItem->m_strCommand, &pItem->m_strArguments,
                                &pItem->m_strInitialDir};
    for (int v = 0; v < 4; ++v) {
      if (SetText(hEntry, kEntryValues[v], *values[v]) != ERROR_SUCCESS) {
        CString msg;
        msg.Format("Unable to set %s in Registry", kEntryValues[v]);
        AfxMessageBox(msg);
      }
    }
    RegCloseKey(hEntry);
  }
  RegCloseKey(hKey);
}
