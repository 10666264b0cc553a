// The Customize Tools Menu dialog: edits working copies of a tool's user and common Tools
// menus and, on OK, writes both back and has the frame read them again.
#ifndef TOLVEN_FRAME_CUSTOMIZETOOLSDIALOG_H
#define TOLVEN_FRAME_CUSTOMIZETOOLSDIALOG_H
#include <tolven/CustomFrameWnd.h>

#include <utility>
#include <vector>

class TOLVEN_EXPORT CCustomizeToolsDialog : public CDialog {
 public:
  CCustomizeToolsDialog(CWnd *pParent, LPCSTR lpszMenuKey);
  ~CCustomizeToolsDialog() override;

  // The write-back steps of OK: empty a menu, then write its entries in order.
  void ClearMenu(HKEY hRoot);
  void WriteMenu(HKEY hRoot, CMenuItemArray &entries);

 protected:
  void DoDataExchange(CDataExchange *pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  afx_msg void OnAdd();
  afx_msg void OnSelChange();
  afx_msg void OnRemove();
  afx_msg void OnMoveDown();
  afx_msg void OnMoveUp();
  afx_msg void OnCommandEdited();
  afx_msg void OnTextEdited();
  afx_msg void OnArgumentsEdited();
  afx_msg void OnDirectoryEdited();
  afx_msg void OnBrowse();
  afx_msg void OnMenuSwitched();
  afx_msg void OnClose();
  afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
  afx_msg void OnCopy();

 private:
  BOOL AddItem();
  void FillList();
  void UpdateButtons();
  CMenuItemArray &GetCurrentArray();
  CMenuItem *SelectedItem(int *pnIndex = nullptr);
  void Move(int nBy);
  void DeleteCopies();
  // Cuts a field's text back to what a stored value can hold; TRUE when it had to.
  BOOL FitField(int nID, CString &strField);
  void ReportUnreadable();
  BOOL CheckMenuTexts();
  BOOL FieldsShow(const CMenuItem *pItem) const;
  BOOL HasPendingEntry();
  // The fields' entry as a run would start it, shown as the tip of the fields and the list.
  void ShowRunPreview();

  CButton m_btnUserMenu;
  CButton m_btnRemove;
  CButton m_btnMoveDown;
  CButton m_btnMoveUp;
  CListBox m_lbMenu;
  CButton m_btnCopy;
  CString m_strArguments;
  CString m_strCommand;
  CString m_strInitialDir;
  CString m_strText;
  int m_nMenu;
  CString m_strMenuKey;
  CMenuItemArray m_userItems;
  CMenuItemArray m_commonItems;
  CString m_strLastText;
  // The entry whose values the fields were last filled with by a selection; it stays the
  // fields' entry when a menu switch clears the selection, until Copy or Remove.
  CMenuItem *m_pShownItem = nullptr;
  // Per root, the entry numbers ClearMenu left in place because they cannot be read back;
  // WriteMenu writes around them.
  std::vector<std::pair<HKEY, std::vector<int>>> m_kept;

  DECLARE_MESSAGE_MAP()
};

#endif
