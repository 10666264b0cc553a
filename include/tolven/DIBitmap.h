// CDIBitmap: a device-independent bitmap drawn straight from a module's bitmap resource,
// with a logical palette made from its colour table where the header asks for one.
#ifndef TOLVEN_TOLVEN_DIBITMAP_H
#define TOLVEN_TOLVEN_DIBITMAP_H
#include <afx/afx.h>

class TOLVEN_EXPORT CDIBitmap : public CObject {
 public:
  CDIBitmap();
  virtual ~CDIBitmap();

  BOOL IsLoaded() const;
  // A null instance means the running application's; this library's own pictures are found
  // only when its instance is passed.
  BOOL LoadBitmap(const char *lpszResourceName, HINSTANCE hInstance);
  BOOL LoadBitmap(UINT nIDResource);
  BOOL DeleteObject();

  UINT SelectPalette(CDC *pDC, BOOL bForceBackground);
  UINT UnselectPalette(CDC *pDC, BOOL bForceBackground);
  // Draws the whole picture with its top-left corner at point; needs a loaded bitmap.
  void Draw(CDC *pDC, const CPoint &point);

  UINT GetWidth() const;
  UINT GetHeight() const;

 protected:
  HGLOBAL m_hResource;
  CPalette m_palette;
  int m_nColors;
  BYTE *m_pBits;
  CPalette *m_pOldPalette;

 private:
  void Initialize();
  BOOL Fits(HINSTANCE hInstance, HRSRC hInfo) const;
  const BITMAPINFOHEADER *LockHeader() const;
  void UnlockHeader() const;
};

#endif
