// The About box: the library's own version, the tool's version (or the texts the tool gives
// instead), the legal notice and the tool's picture, with buttons for the Technical Support
// dialog, the user agreement and the tool's own information dialog.
#include "HelpAboutDialog.h"

#include <afx/afxapp.h>
#include <tolven/Version.h>

#include "suite_ids.h"
#include "SupportReport.h"
#include "SuiteStore.h"

namespace {

// The day the library was built, as "Mmm dd yyyy" with the day padded by a blank.
constexpr const char kBuildDate[] = __DATE__;
// Eleven characters of date and the terminator make 12, so a compiler with another date format
// stops the build here.
static_assert(sizeof kBuildDate == 12);

// Only null selects the fallback. An empty string counts as given, so a tool can blank out a text
// by passing "".
LPCSTR Or(LPCSTR given, LPCSTR fallback) { return given ? given : fallback; }

}  // namespace

BEGIN_MESSAGE_MAP(CHelpAboutDialog, CDialog)
ON_BN_CLICKED(IDC_ABOUT_TECHSUPPORT, OnTechSupport)
ON_BN_CLICKED(IDC_ABOUT_APPINFO, OnAppInfo)
ON_BN_CLICKED(IDC_ABOUT_AGREEMENT, OnAgreement)
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

CHelpAboutDialog::CHelpAboutDialog(CDialog *pAppInfo, LPCSTR lpszBitmap, LPCSTR lpszProduct,
                                   LPCSTR lpszVersion, LPCSTR lpszBuild, LPCSTR lpszCopyright,
                                   LPCSTR lpszCompany, CWnd *pParent)
    : CDialog("IDD_HELPABOUT", pParent),
      m_pAppInfo(pAppInfo),
      m_pszBitmap(lpszBitmap),
      m_pszProduct(lpszProduct),
      m_pszVersion(lpszVersion),
      m_pszBuild(lpszBuild),
      m_pszCopyright(lpszCopyright),
      m_pszCompany(lpszCompany) {}

// The exchange runs first inside CDialog::OnInitDialog, which ties the button members to their
// windows. Before that they have no window, and calls such as SetFocus on them cannot work.
void CHelpAboutDialog::DoDataExchange(CDataExchange *pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, IDC_ABOUT_TECHSUPPORT, m_btnTechSupport);
  DDX_Control(pDX, IDC_ABOUT_AGREEMENT, m_btnAgreement);
  DDX_Control(pDX, IDC_ABOUT_APPINFO, m_btnAppInfo);
  DDX_Text(pDX, IDC_ABOUT_TOOL_TEXT, m_strTool);
  DDX_Text(pDX, IDC_ABOUT_LEGAL_TEXT, m_strLegal);
  DDX_Text(pDX, IDC_ABOUT_LIBRARY_TEXT, m_strLibrary);
}

void CHelpAboutDialog::FillLibraryTexts(HMODULE hLibrary) {
  char path[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(hLibrary, path, MAX_PATH);
  // GetModuleFileNameA answers 0 on failure and the full buffer size when it had to cut the path.
  // A cut path would name the wrong file, so both cases leave the library and legal texts empty.
  if (n == 0 || n >= MAX_PATH) return;
  CVersion version;
  version.Initialize(path);
  CString product = version.GetValue("ProductName");
  CString productVersion = version.GetValue("ProductVersion");
  CString special = version.GetValue("SpecialBuild");
  CString copyright = version.GetValue("LegalCopyright");
  CString company = version.GetValue("CompanyName");
  m_strLibrary.Format("%s\nVersion %s %s %s\n%s\n%s", (LPCSTR)product, (LPCSTR)productVersion,
                      kBuildDate, (LPCSTR)special, (LPCSTR)copyright, (LPCSTR)company);

  // The legal notice is stored as two strings and joined by a blank. The buffers start empty so
  // that a string missing from the resources leaves its half blank instead of showing stray
  // memory.
  char first[256] = "", second[256] = "";
  LoadStringA(hLibrary, IDS_LEGAL_NOTICE_1, first, sizeof first);
  LoadStringA(hLibrary, IDS_LEGAL_NOTICE_2, second, sizeof second);
  m_strLegal.Format("%s %s", first, second);
}

// Each text is settled separately: what the tool passed to the constructor wins, and the version
// resource fills the gaps. Trademarks have no constructor argument, so they come from the resource
// alone.
void CHelpAboutDialog::FillToolText() {
  CVersion version;
  if (version.Initialize(nullptr)) {
    // Copies, since each GetValue may reuse the reader's storage.
    CString product = Or(m_pszProduct, version.GetValue("ProductName"));
    CString productVersion = Or(m_pszVersion, version.GetValue("ProductVersion"));
    CString build = Or(m_pszBuild, version.GetValue("SpecialBuild"));
    CString copyright = Or(m_pszCopyright, version.GetValue("LegalCopyright"));
    CString company = Or(m_pszCompany, version.GetValue("CompanyName"));
    CString trademarks = version.GetValue("LegalTrademarks");
    m_strTool.Format("%s\nVersion %s %s\n%s\n%s\n%s", (LPCSTR)product, (LPCSTR)productVersion,
                     (LPCSTR)build, (LPCSTR)copyright, (LPCSTR)company, (LPCSTR)trademarks);
  } else {
    // Without a version resource, fixed placeholders stand in for whatever the tool did not give,
    // and the text has four lines instead of five because there is no trademarks line.
    m_strTool.Format("%s\nVersion %s %s\n%s\n%s", Or(m_pszProduct, "Product Title"),
                     Or(m_pszVersion, "ProdVersion, date"), Or(m_pszBuild, "(buildlevel)"),
                     Or(m_pszCopyright, "DateRange"), Or(m_pszCompany, "CompanyName"));
  }
}

BOOL CHelpAboutDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  tolven::suite::AddCopyReportCommand(this);

  // If the library is not loaded under this name, its texts and the picture are left out, but the
  // tool's own text below is still filled in.
  if (HMODULE hLibrary = GetModuleHandleA(tolven::suite::kLibraryModule)) {
    FillLibraryTexts(hLibrary);
    m_btnPicture.SubclassDlgItem(IDC_ABOUT_PICTURE, this);
    // A bitmap named by the tool is looked up without a module, the default one in the library. If
    // the tool's bitmap fails to load, the default is not tried and the button keeps its size.
    BOOL loaded = m_pszBitmap ? m_btnPicture.LoadBitmap(m_pszBitmap, nullptr)
                              : m_btnPicture.LoadBitmap("AMOFFICE", hLibrary);
    if (loaded) m_btnPicture.SizeToContent();
  }

  FillToolText();

  // The focus is set by hand, which is why the function returns FALSE: TRUE would let the dialog
  // manager move it to the first control.
  m_btnTechSupport.SetFocus();
  if (m_pAppInfo) {
    m_btnAppInfo.EnableWindow(TRUE);
    m_btnAppInfo.ShowWindow(SW_SHOW);
  }
  // The base class has already run one exchange while the three texts were still empty, so a
  // second one is needed to put them on the screen.
  UpdateData(FALSE);
  return FALSE;
}

// After the modal dialog closes, the focus moves on to the next button that can take it: the
// agreement, then the tool's information, then OK.
void CHelpAboutDialog::OnTechSupport() {
  CTechSupportDialog dlg(nullptr);
  dlg.DoModal();
  if (m_btnAgreement.IsWindowEnabled())
    m_btnAgreement.SetFocus();
  else if (m_btnAppInfo.IsWindowEnabled())
    m_btnAppInfo.SetFocus();
  else
    m_btnOK.SetFocus();
}

// The information dialog belongs to the caller. It is run here but not deleted, so the button can
// open it again.
void CHelpAboutDialog::OnAppInfo() {
  if (m_pAppInfo) m_pAppInfo->DoModal();
  m_btnOK.SetFocus();
}

void CHelpAboutDialog::OnAgreement() {
  if (!m_btnAgreement.IsWindowEnabled()) {
    m_btnOK.SetFocus();
    return;
  }
  m_btnAgreement.SetFocus();
  CWnd *pMain = AfxGetMainWnd();
  ::WinHelpA(pMain ? pMain->GetSafeHwnd() : nullptr, "amolic.hlp", HELP_CONTENTS, 0);
}

// Keys go to the control that has the focus, not to the dialog, so the copy key is caught before
// dispatch. TRUE stops the control from also acting on it.
BOOL CHelpAboutDialog::PreTranslateMessage(MSG *pMsg) {
  if (tolven::suite::IsCopyKey(m_hWnd, pMsg)) {
    tolven::suite::CopyTextToClipboard(m_hWnd, tolven::suite::SupportReport());
    return TRUE;
  }
  return CDialog::PreTranslateMessage(pMsg);
}

// Everything except the copy command must reach the base class, or closing and moving the window
// from its menu would stop working.
void CHelpAboutDialog::OnSysCommand(UINT nID, LPARAM lParam) {
  if (!tolven::suite::CopyReportOnCommand(this, nID)) CDialog::OnSysCommand(nID, lParam);
}
