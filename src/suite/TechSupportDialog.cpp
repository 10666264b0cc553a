// The Technical Support dialog: the data search path (ADIR) and the program search path
// (PATH), one directory a line, and the ordinary files of the directory selected in either.
// It only shows; it changes nothing.
#include "HelpAboutDialog.h"

#include "suite_ids.h"
#include "SupportReport.h"

#include <cstdlib>

BEGIN_MESSAGE_MAP(CTechSupportDialog, CDialog)
ON_LBN_SELCHANGE(IDC_TECH_ADIR_LIST, OnSelChangeSearchPath)
ON_LBN_SELCHANGE(IDC_TECH_PATH_LIST, OnSelChangeProgramPath)
ON_LBN_SETFOCUS(IDC_TECH_PATH_LIST, OnSetFocusProgramPath)
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

CTechSupportDialog::CTechSupportDialog(CWnd *pParent) : CDialog("IDD_TECH_SUPPORT", pParent) {}

void CTechSupportDialog::DoDataExchange(CDataExchange *pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_TECH_DIR_GROUP, m_strDirCaption);
  DDX_Control(pDX, IDC_TECH_PATH_LIST, m_lbProgramPath);
  DDX_Control(pDX, IDC_TECH_ADIR_LIST, m_lbSearchPath);
  DDX_Control(pDX, IDC_TECH_DIR_LIST, m_lbDirectory);
}

BOOL CTechSupportDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  tolven::suite::AddCopyReportCommand(this);
  FillPathList(m_lbSearchPath, std::getenv("ADIR"), false);
  FillPathList(m_lbProgramPath, std::getenv("PATH"), true);
  UpdateData(FALSE);
  return TRUE;
}

// One entry per ";"-separated part, trimmed; empty and blank parts are dropped.  With
// bHostLists (PATH), a part in the host's own form (it begins with "/") is a ":"-separated
// list, as the system layer searches PATH, and gives one entry per directory; ADIR parts are
// one directory each, as the library's search path takes them.
void CTechSupportDialog::FillPathList(CListBox &list, LPCSTR lpszValue, bool bHostLists) {
  list.SendMessage(LB_RESETCONTENT);
  for (const std::string &entry : tolven::suite::SplitPathList(lpszValue, bHostLists))
    list.SendMessage(LB_ADDSTRING, 0, (LPARAM)entry.c_str());
}

void CTechSupportDialog::ShowDirectoryOf(CListBox &selected, CListBox &other) {
  other.SetCurSel(-1);
  UpdateData(TRUE);
  m_lbDirectory.ResetContent();
  int sel = selected.GetCurSel();
  if (sel < 0) {
    m_strDirCaption = "Directory List";
  } else {
    CString entry;
    selected.GetText(sel, entry);
    if (!entry.IsEmpty()) {
      m_strDirCaption = entry;
      CString pattern = entry + "\\*.*";
      m_lbDirectory.SendMessage(LB_DIR, 0, (LPARAM)(LPCSTR)pattern);
    }
  }
  UpdateData(FALSE);
  m_lbDirectory.Invalidate(TRUE);
}

void CTechSupportDialog::OnSelChangeSearchPath() {
  ShowDirectoryOf(m_lbSearchPath, m_lbProgramPath);
}

void CTechSupportDialog::OnSelChangeProgramPath() {
  ShowDirectoryOf(m_lbProgramPath, m_lbSearchPath);
}

void CTechSupportDialog::OnSetFocusProgramPath() {}

BOOL CTechSupportDialog::PreTranslateMessage(MSG *pMsg) {
  if (tolven::suite::IsCopyKey(m_hWnd, pMsg)) {
    tolven::suite::CopyTextToClipboard(m_hWnd, tolven::suite::SupportReport());
    return TRUE;
  }
  return CDialog::PreTranslateMessage(pMsg);
}

void CTechSupportDialog::OnSysCommand(UINT nID, LPARAM lParam) {
  if (!tolven::suite::CopyReportOnCommand(this, nID)) CDialog::OnSysCommand(nID, lParam);
}
