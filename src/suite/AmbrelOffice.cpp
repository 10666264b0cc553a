// The suite object: the suite's registry settings, the active project, the product names
// and the door to the About box.  The project-manager link is in KorvelLink.cpp.
#include <tolven/AmbrelOffice.h>

#include <afx/afxapp.h>

#include "HelpAboutDialog.h"
#include "SuiteStore.h"

#include <cstring>

using namespace tolven::suite;

namespace {

// Keeps the suite's settings in the registry under HKEY_CURRENT_USER and answers product names
// from a fixed table. Initialize creates the keys, DefineActiveProject writes the project and its
// directory, and the getters read them back through ReadSuiteValue and ReadText. A getter returns
// a pointer into a file-wide area, so the next call of the same getter overwrites the earlier
// text; callers that need it longer must copy it.
ResultArea g_projectArea;
#if !TOLVEN32
// Kept apart from the project's area so that asking for the directory leaves a project name
// already returned intact.
ResultArea g_projectDirArea;
#endif

// The earlier build's table has one row less; its last row repeats the eighth.
const char *const g_productNames[] = {
    "Ambrel Office",
    "Korvel Project Manager",
    "Penmoor Schematic Editor",
    "Symbol Editor",
    "Netlister",
    "Design Rule Checker",
    "Bill of Materials",
    "Logic Simulator",
    "Analog Simulator",
    "Waveform Viewer",
    "Model Editor",
    "Stimulus Editor",
    "Fault Simulator",
    "Timing Analyzer",
    "HDL Compiler",
    "HDL Simulator",
    "Logic Synthesis",
    "PLD Compiler",
    "FPGA Fitter",
    "Board Layout",
    "Autorouter",
    "Gerber Viewer",
    "Library Manager",
#if TOLVEN32
    "Logic Simulator",
#else
    "Message Tracker",
    "Tools Menu Editor",
#endif
};
constexpr int kNumProducts = (int)(sizeof g_productNames / sizeof g_productNames[0]);
#if TOLVEN32
// The table is indexed by the product number, so a row added, dropped or moved shifts the names
// after it; this catches only a changed count.
static_assert(kNumProducts == 24);
#else
static_assert(kNumProducts == 25);
#endif

LPCSTR ReadSuiteValue(LPCSTR lpszValue, ResultArea &area) {
  HKEY hKey;
  if (RegOpenKeyA(HKEY_CURRENT_USER, kOfficeKey, &hKey) != ERROR_SUCCESS) return nullptr;
  LPCSTR text = ReadText(hKey, lpszValue, area);
  RegCloseKey(hKey);
  return text;
}

BOOL CreateKeyOrSay(LPCSTR lpszKey) {
  HKEY hKey;
  if (RegCreateKeyA(HKEY_CURRENT_USER, lpszKey, &hKey) != ERROR_SUCCESS) {
    CString text;
    text.Format("Unable to create registry key HKEY_CURRENT_USER %s", lpszKey);
    AfxMessageBox(text, MB_SYSTEMMODAL | MB_ICONSTOP | MB_OK);
    return FALSE;
  }
  RegCloseKey(hKey);
  return TRUE;
}

// Stores the text without its terminating zero, which ReadText puts back; a null text is stored as
// an empty one.
LONG WriteText(HKEY hKey, LPCSTR lpszValue, LPCSTR lpszText) {
  if (!lpszText) lpszText = "";
  return RegSetValueExA(hKey, lpszValue, 0, REG_SZ, reinterpret_cast<const BYTE *>(lpszText),
                        (DWORD)strlen(lpszText));
}

}  // namespace

// Null means the value is missing or too long for the area; an empty value gives "" instead.
LPCSTR tolven::suite::ReadText(HKEY hKey, LPCSTR lpszValue, ResultArea &area) {
  // One byte is held back for the terminator: "abc" comes back with size 3, and the zero goes to
  // area[3].
  DWORD size = sizeof area - 1;
  if (RegQueryValueExA(hKey, lpszValue, nullptr, nullptr, reinterpret_cast<LPBYTE>(area), &size) !=
      ERROR_SUCCESS)
    return nullptr;
  area[size < sizeof area ? size : sizeof area - 1] = '\0';
  return area;
}

IMPLEMENT_DYNCREATE(CAmbrelOffice, CCmdTarget)

BEGIN_MESSAGE_MAP(CAmbrelOffice, CCmdTarget)
END_MESSAGE_MAP()

CAmbrelOffice::CAmbrelOffice() : m_pKorvelApp(nullptr), m_hInstance(nullptr) {
#if !TOLVEN32
  OleInitialize(nullptr);
#endif
}

CAmbrelOffice::~CAmbrelOffice() {
  // The link is released before OleUninitialize below, while OLE is still up.
  if (m_pKorvelApp) {
    m_pKorvelApp->ReleaseDispatch();
    delete m_pKorvelApp;
    m_pKorvelApp = nullptr;
  }
#if !TOLVEN32
  OleUninitialize();
#endif
}

BOOL CAmbrelOffice::Initialize(HINSTANCE) {
  // The second key is tried only after the first succeeds, so a failure shows one message box, not
  // two.
  if (CreateKeyOrSay(kZentravaKey)) CreateKeyOrSay(kOfficeKey);
  return TRUE;
}

void CAmbrelOffice::SetInstance(HINSTANCE hInstance) { m_hInstance = hInstance; }

LPCSTR CAmbrelOffice::GetOfficeKeyStr() { return kOfficeKey; }

LPCSTR CAmbrelOffice::GetActiveProject() { return ReadSuiteValue(kActiveProject, g_projectArea); }

#if !TOLVEN32
LPCSTR CAmbrelOffice::GetActiveProjectDir() {
  return ReadSuiteValue(kActiveProjectDir, g_projectDirArea);
}
#endif

BOOL CAmbrelOffice::DefineActiveProject(LPCSTR lpszProject, LPCSTR lpszDirectory) {
  // A text longer than a reader takes would read back as missing: such a project is not
  // defined at all, rather than half, and the caller is told.
  const size_t nMax = sizeof(ResultArea) - 1;
  // Checked before the key is opened, so a refused project leaves the stored one untouched.
  if ((lpszProject && strlen(lpszProject) > nMax) ||
      (lpszDirectory && strlen(lpszDirectory) > nMax))
    return FALSE;
  HKEY hKey;
  if (RegCreateKeyA(HKEY_CURRENT_USER, kOfficeKey, &hKey) != ERROR_SUCCESS) return FALSE;
  BOOL wrote = WriteText(hKey, kActiveProject, lpszProject) == ERROR_SUCCESS;
  wrote |= WriteText(hKey, kActiveProjectDir, lpszDirectory) == ERROR_SUCCESS;
  RegCloseKey(hKey);
  return wrote;
}

int CAmbrelOffice::GetNumProducts() { return kNumProducts; }

LPCSTR CAmbrelOffice::GetProductName(OfficeProductsT product) {
  int i = (int)product;
  // Numbers outside the table give an empty string, never null: 24 is "" with 24 rows but the last
  // name with 25.
  return i >= 0 && i < kNumProducts ? g_productNames[i] : "";
}

void CAmbrelOffice::DoHelpAbout(CDialog *pAppInfo, LPCSTR lpszBitmap, LPCSTR lpszProduct,
                                LPCSTR lpszVersion, LPCSTR lpszBuild, LPCSTR lpszCopyright,
                                LPCSTR lpszCompany) {
  CHelpAboutDialog dlg(pAppInfo, lpszBitmap, lpszProduct, lpszVersion, lpszBuild, lpszCopyright,
                       lpszCompany);
  dlg.DoModal();
}
