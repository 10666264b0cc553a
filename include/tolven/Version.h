// CVersion: reads the version resource of an executable file (by default the running
// program) and hands out its strings for the first language and code page the file lists.
// DDX_CBString2: data exchange for drop-down lists that also binds the combo-box object.
#ifndef TOLVEN_TOLVEN_VERSION_H
#define TOLVEN_TOLVEN_VERSION_H
#include <afx/afx.h>
#include <win32/winver.h>

class TOLVEN_EXPORT CVersion : public CObject {
  DECLARE_DYNAMIC(CVersion)

 public:
  CVersion();
  explicit CVersion(const char *lpszFileName);
  virtual ~CVersion();

  // A null or empty name reads the running program's own file.
  BOOL Initialize(const char *lpszFileName);
  // Never null: an empty text when the value is missing or the reader is not initialised.
  // The text lives in the reader until it is destroyed or initialised again.
  const char *GetValue(const char *lpszValueName);
  static const char *GetFullExeName(CString &strName);
  static BOOL TestDriver();

 protected:
  void *m_pData;
  DWORD m_dwSize;
  VS_FIXEDFILEINFO *m_pFixedInfo;
  HGLOBAL m_hMem;
  CString m_strFileName;
  DWORD m_dwHandle;
  BOOL m_bInitialized;
  CString m_strStringPrefix;

 private:
  void Release();
};

TOLVEN_API void DDX_CBString2(CDataExchange *pDX, int nIDC, CString &value, CComboBox &combo);

#endif
