// The About box every tool shows, and the Technical Support dialog it opens.
#ifndef TOLVEN_SUITE_HELPABOUTDIALOG_H
#define TOLVEN_SUITE_HELPABOUTDIALOG_H
#include <afx/afx.h>
#include <tolven/DIBitmapButton.h>

class CHelpAboutDialog : public CDialog {
 public:
  // The texts are borrowed and must outlive the dialog; any of them may be null.
  CHelpAboutDialog(CDialog *pAppInfo, LPCSTR lpszBitmap, LPCSTR lpszProduct, LPCSTR lpszVersion,
                   LPCSTR lpszBuild, LPCSTR lpszCopyright, LPCSTR lpszCompany,
                   CWnd *pParent = nullptr);

  // Ctrl+C anywhere in the box copies the support report.
  BOOL PreTranslateMessage(MSG *pMsg) override;

 protected:
  void DoDataExchange(CDataExchange *pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnTechSupport();
  afx_msg void OnAppInfo();
  afx_msg void OnAgreement();
  // The window menu's "Copy Support Report".
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  CDialog *m_pAppInfo;
  LPCSTR m_pszBitmap;
  LPCSTR m_pszProduct;
  LPCSTR m_pszVersion;
  LPCSTR m_pszBuild;
  LPCSTR m_pszCopyright;
  LPCSTR m_pszCompany;
  CDIBitmapButton m_btnPicture;
  CButton m_btnOK;
  CButton m_btnTechSupport;
  CButton m_btnAgreement;
  CButton m_btnAppInfo;
  CString m_strTool;
  CString m_strLegal;
  CString m_strLibrary;

 private:
  void FillLibraryTexts(HMODULE hLibrary);
  void FillToolText();
};

class CTechSupportDialog : public CDialog {
 public:
  explicit CTechSupportDialog(CWnd *pParent = nullptr);
  // Ctrl+C anywhere in the dialog copies the support report.
  BOOL PreTranslateMessage(MSG *pMsg) override;

 protected:
  void DoDataExchange(CDataExchange *pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnSelChangeSearchPath();
  afx_msg void OnSelChangeProgramPath();
  afx_msg void OnSetFocusProgramPath();
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  CString m_strDirCaption;
  CListBox m_lbProgramPath;
  CListBox m_lbSearchPath;
  CListBox m_lbDirectory;

 private:
  static void FillPathList(CListBox &list, LPCSTR lpszValue, bool bHostLists);
  void ShowDirectoryOf(CListBox &selected, CListBox &other);
};

#endif
