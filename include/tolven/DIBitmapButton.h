// CDIBitmapButton: an owner-drawn button that shows a device-independent bitmap, taken from
// resources named after its caption with a suffix per state, and sized to that picture.
#ifndef TOLVEN_TOLVEN_DIBITMAPBUTTON_H
#define TOLVEN_TOLVEN_DIBITMAPBUTTON_H
#include <tolven/DIBitmap.h>

class TOLVEN_EXPORT CDIBitmapButton : public CButton {
 public:
  CDIBitmapButton();
  virtual ~CDIBitmapButton();

  BOOL LoadBitmap(UINT nIDBitmapResource);
  BOOL LoadBitmap(const char *lpszBitmapResource, HINSTANCE hInstance);
  // Binds to the parent's control nID and loads "<caption>U", "D", "F" and "X".
  BOOL AutoLoad(UINT nID, CWnd *pParent);
  void SizeToContent();

  UINT SelectPalette(CDC *pDC, BOOL bForceBackground);
  UINT UnselectPalette(CDC *pDC, BOOL bForceBackground);

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 protected:
  afx_msg BOOL OnQueryNewPalette();
  DECLARE_MESSAGE_MAP()

  CDIBitmap m_bitmapUp;
  CDIBitmap m_bitmapDown;
  CDIBitmap m_bitmapFocus;
  CDIBitmap m_bitmapDisabled;

 private:
  friend struct CDIBitmapButtonInspector;  // lets the tests reach LoadBitmaps
  BOOL LoadBitmaps(const char *lpszUp, const char *lpszDown, const char *lpszFocus,
                   const char *lpszDisabled);
};

#endif
