// Device contexts and palettes: drawing into a window's surface, text measurement, DIBs.
#ifndef TOLVEN_AFX_AFXDC_H
#define TOLVEN_AFX_AFXDC_H

#include <afx/afxobj.h>

class CWnd;

class TOLVEN_EXPORT CGdiObject : public CObject {
  DECLARE_DYNCREATE(CGdiObject)
 public:
  HGDIOBJ m_hObject;
  CGdiObject();
  ~CGdiObject() override;
  operator HGDIOBJ() const { return m_hObject; }
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  BOOL Attach(HGDIOBJ hObject);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  BOOL UnrealizeObject();
  static CGdiObject *PASCAL FromHandle(HGDIOBJ hObject);
};

class TOLVEN_EXPORT CPalette : public CGdiObject {
  DECLARE_DYNCREATE(CPalette)
 public:
  CPalette();
  ~CPalette() override;
  operator HPALETTE() const { return (HPALETTE)m_hObject; }
  BOOL CreatePalette(LPLOGPALETTE lpLogPalette);
  int GetEntryCount();
  UINT GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) const;
  // A wrapper for a palette handle; wrappers of handles that no CPalette owns live until the
  // palette is deleted.
  static CPalette *PASCAL FromHandle(HPALETTE hPalette);
};

class TOLVEN_EXPORT CDC : public CObject {
  DECLARE_DYNCREATE(CDC)
 public:
  HDC m_hDC;
  HDC m_hAttribDC;
  CDC();
  ~CDC() override;
  operator HDC() const { return m_hDC; }
  HDC GetSafeHdc() const { return m_hDC; }
  BOOL Attach(HDC hDC);
  HDC Detach();
  static CDC *PASCAL FromHandle(HDC hDC);
  CWnd *GetWindow() const;

  // Palettes: SelectPalette gives back the palette it displaced (null when it failed).
  CPalette *SelectPalette(CPalette *pPalette, BOOL bForceBackground);
  UINT RealizePalette();

  CSize GetTextExtent(LPCSTR lpszString, int nCount) const;
  CSize GetTextExtent(const CString &str) const;
  BOOL GetTextMetrics(LPTEXTMETRIC lpMetrics) const;
  void LPtoDP(LPPOINT lpPoints, int nCount = 1) const;
  void LPtoDP(LPRECT lpRect) const;
  void LPtoDP(LPSIZE lpSize) const;
  void DPtoLP(LPPOINT lpPoints, int nCount = 1) const;
  int SetMapMode(int nMapMode);
  int GetMapMode() const;
  CPoint SetViewportOrg(int x, int y);
  CPoint SetWindowOrg(int x, int y);

  COLORREF SetTextColor(COLORREF crColor);
  COLORREF SetBkColor(COLORREF crColor);
  int SetBkMode(int nBkMode);
  BOOL TextOut(int x, int y, LPCSTR lpszString, int nCount);
  BOOL TextOut(int x, int y, const CString &str);
  void FillSolidRect(LPCRECT lpRect, COLORREF clr);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
  BOOL Rectangle(int x1, int y1, int x2, int y2);
  CPoint MoveTo(int x, int y);
  BOOL LineTo(int x, int y);
  COLORREF GetPixel(int x, int y) const;
  COLORREF SetPixel(int x, int y, COLORREF crColor);
  int GetDeviceCaps(int nIndex) const;
};

// The client area of a window, for drawing outside painting.
class TOLVEN_EXPORT CClientDC : public CDC {
  DECLARE_DYNAMIC(CClientDC)
 public:
  explicit CClientDC(CWnd *pWnd);
  ~CClientDC() override;

 protected:
  HWND m_hWnd;
};

// The whole window, frame included (on this platform the same surface as the client area).
class TOLVEN_EXPORT CWindowDC : public CDC {
  DECLARE_DYNAMIC(CWindowDC)
 public:
  explicit CWindowDC(CWnd *pWnd);
  ~CWindowDC() override;

 protected:
  HWND m_hWnd;
};

// Painting in answer to WM_PAINT: BeginPaint in the constructor, EndPaint in the destructor.
class TOLVEN_EXPORT CPaintDC : public CDC {
  DECLARE_DYNAMIC(CPaintDC)
 public:
  explicit CPaintDC(CWnd *pWnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps;

 protected:
  HWND m_hWnd;
};

#endif
