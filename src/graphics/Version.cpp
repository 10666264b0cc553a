// Reader of a file's version resource, answering from the string table of the first
// translation the file lists; and the drop-down list exchange that binds its control.
#include <tolven/Version.h>

#include <string.h>

static const char kImproperUse[] =
    "Improper use of the CVersion Class.\nCall Initialize(<filename>) first.\n";
static const char kNoMemory[] = "Unable to allocate memory for Version Information";

#if TOLVEN32
static const char kTestDriverFile[] = "d:\\533\\obj\\i386_dbg\\exe\\tolven32.dll";
#else
static const char kTestDriverFile[] = "d:\\533\\obj\\i386_dbg\\exe\\tolven73.dll";
#endif

IMPLEMENT_DYNAMIC(CVersion, CObject)

CVersion::CVersion()
    : m_pData(NULL),
      m_dwSize(0),
      m_pFixedInfo(NULL),
      m_hMem(NULL),
      m_dwHandle(0),
      m_bInitialized(FALSE) {}

CVersion::CVersion(const char *lpszFileName) : CVersion() { Initialize(lpszFileName); }

CVersion::~CVersion() { Release(); }

// The block of an earlier Initialize goes when the reader is initialised again or destroyed.
void CVersion::Release() {
  if (m_hMem != NULL) {
    GlobalUnlock(m_hMem);
    GlobalFree(m_hMem);
  }
  m_hMem = NULL;
  m_pData = NULL;
  m_pFixedInfo = NULL;
  m_dwSize = 0;
}

BOOL CVersion::Initialize(const char *lpszFileName) {
  m_bInitialized = FALSE;
  Release();
  if (lpszFileName != NULL && *lpszFileName != '\0')
    m_strFileName = lpszFileName;
  else
    GetFullExeName(m_strFileName);

  m_dwSize = GetFileVersionInfoSizeA(m_strFileName, &m_dwHandle);
  if (m_dwSize == 0) return FALSE;

  m_hMem = GlobalAlloc(GMEM_MOVEABLE, m_dwSize);
  m_pData = m_hMem != NULL ? GlobalLock(m_hMem) : NULL;
  if (m_pData == NULL) {
    Release();
    AfxMessageBox(kNoMemory);
    return FALSE;
  }
  m_bInitialized = GetFileVersionInfoA(m_strFileName, m_dwHandle, m_dwSize, m_pData);
  if (!m_bInitialized) return FALSE;  // the block holds nothing that could be looked at

  UINT len = 0;
  void *fixed = NULL;
  m_pFixedInfo =
      VerQueryValueA(m_pData, "\\", &fixed, &len) ? static_cast<VS_FIXEDFILEINFO *>(fixed) : NULL;

  // The library expects a translation table; without one the reader answers from the
  // neutral table of the platform's Unicode code page rather than from an unset prefix.
  DWORD translation = MAKELONG(0x0000, 0x04b0);
  void *table = NULL;
  if (VerQueryValueA(m_pData, "\\VarFileInfo\\Translation", &table, &len) && len >= 4)
    memcpy(&translation, table, sizeof translation);
  m_strStringPrefix.Format("\\StringFileInfo\\%04x%04x\\", LOWORD(translation),
                           HIWORD(translation));
  return m_bInitialized;
}

const char *CVersion::GetValue(const char *lpszValueName) {
  if (!m_bInitialized) {
    AfxMessageBox(kImproperUse);
    return "";
  }
  CString path = m_strStringPrefix + lpszValueName;
  void *value = NULL;
  UINT len = 0;
  if (VerQueryValueA(m_pData, path, &value, &len) && len != 0)
    return static_cast<const char *>(value);
  return "";
}

const char *CVersion::GetFullExeName(CString &strName) {
  char *buffer = strName.GetBuffer(MAX_PATH);
  if (GetModuleFileNameA(NULL, buffer, MAX_PATH) == 0) {
    strName.ReleaseBuffer(0);
    return NULL;
  }
  strName.ReleaseBuffer();
  return strName;
}

BOOL CVersion::TestDriver() {
  BOOL result = TRUE;
  CVersion fixed(kTestDriverFile);
  if (*fixed.GetValue("ProductName") == '\0') result = FALSE;
  CVersion unset;
  if (*unset.GetValue("FileDescription") == '\0') result = FALSE;
  return result;
}

void DDX_CBString2(CDataExchange *pDX, int nIDC, CString &value, CComboBox &combo) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    int index = (int)::SendMessage(hWndCtrl, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR)
      value.Empty();  // nothing chosen in the list
    else
      combo.GetLBText(index, value);
    return;
  }
  if (combo.m_hWnd == NULL && !combo.SubclassWindow(hWndCtrl)) AfxThrowNotSupportedException();
  if (::SendMessage(hWndCtrl, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)(const char *)value) == CB_ERR)
    AfxSetWindowText(hWndCtrl, value);
}
