// Device-independent bitmaps drawn straight from bitmap resources.  The resource bytes are a
// BITMAPINFOHEADER, the colour table and the pixels; nothing is ever copied out of them.
#include <tolven/DIBitmap.h>

#include <stdlib.h>

// The earlier build hands the resource back after every use of its bytes.
#if TOLVEN32
#define DIB_DONE_WITH(h) FreeResource(h)
#else
#define DIB_DONE_WITH(h) ((void)0)
#endif

CDIBitmap::CDIBitmap() : m_hResource(NULL), m_nColors(0), m_pBits(NULL), m_pOldPalette(NULL) {}

CDIBitmap::~CDIBitmap() { DeleteObject(); }

BOOL CDIBitmap::IsLoaded() const { return m_hResource != NULL; }

BOOL CDIBitmap::LoadBitmap(const char *lpszResourceName, HINSTANCE hInstance) {
  if (hInstance == NULL) hInstance = AfxGetModuleState()->m_hCurrentInstanceHandle;
  HRSRC hInfo = FindResourceA(hInstance, lpszResourceName, RT_BITMAP);
  if (hInfo == NULL) {
    m_hResource = NULL;
    return FALSE;
  }
  m_hResource = LoadResource(hInstance, hInfo);
  if (m_hResource == NULL) return FALSE;
  if (!Fits(hInstance, hInfo)) {
    m_hResource = NULL;
    return FALSE;
  }
  Initialize();
  return TRUE;
}

BOOL CDIBitmap::LoadBitmap(UINT nIDResource) {
  return LoadBitmap(MAKEINTRESOURCE(nIDResource), NULL);
}

BOOL CDIBitmap::DeleteObject() {
  m_hResource = NULL;
  m_pBits = NULL;
  m_pOldPalette = NULL;
  m_nColors = 0;
  return m_palette.DeleteObject();
}

// Drawing reads the header, the colour table and every scan line straight from the resource,
// so a resource shorter than its header claims, or of a form we cannot draw, is refused.
// Pixels are plain scan lines, or run-length coded at 8 or 4 bits, whose coded length is the
// header's image size.
BOOL CDIBitmap::Fits(HINSTANCE hInstance, HRSRC hInfo) const {
  const BITMAPINFOHEADER *bih = LockHeader();
  if (bih == NULL) return FALSE;
  uint64_t size = SizeofResource(hInstance, hInfo);
  const bool coded = (bih->biCompression == BI_RLE8 && bih->biBitCount == 8) ||
                     (bih->biCompression == BI_RLE4 && bih->biBitCount == 4);
  BOOL ok = FALSE;
  if (size >= sizeof(BITMAPINFOHEADER) && bih->biSize >= sizeof(BITMAPINFOHEADER) &&
      bih->biWidth > 0 && bih->biWidth < 65536 && bih->biHeight > 0 && bih->biHeight < 65536 &&
      (bih->biBitCount == 1 || bih->biBitCount == 4 || bih->biBitCount == 8 ||
       bih->biBitCount == 24) &&
      (bih->biCompression == BI_RGB || coded)) {
    uint64_t colours = bih->biClrUsed          ? bih->biClrUsed
                       : bih->biBitCount == 24 ? 0
                                               : (uint64_t)1 << bih->biBitCount;
    uint64_t stride = ((uint64_t)bih->biWidth * bih->biBitCount + 31) / 32 * 4;
    uint64_t pixels = coded ? bih->biSizeImage : stride * (uint64_t)bih->biHeight;
    ok = (!coded || pixels > 0) && bih->biSize + 4 * colours + pixels <= size;
  }
  UnlockHeader();
  return ok;
}

const BITMAPINFOHEADER *CDIBitmap::LockHeader() const {
  return m_hResource ? static_cast<const BITMAPINFOHEADER *>(LockResource(m_hResource)) : NULL;
}

void CDIBitmap::UnlockHeader() const { DIB_DONE_WITH(m_hResource); }

void CDIBitmap::Initialize() {
  const BITMAPINFOHEADER *bih = LockHeader();
  if (bih == NULL) return;
  if (bih->biClrUsed != 0) {
    m_nColors = (int)bih->biClrUsed;
  } else if (bih->biBitCount == 0 || bih->biBitCount == 24) {
    m_nColors = 0;
  } else {
    m_nColors = 1 << bih->biBitCount;
    LOGPALETTE *lp = static_cast<LOGPALETTE *>(
        malloc(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * (size_t)m_nColors));
    if (lp != NULL) {
      const RGBQUAD *table =
          reinterpret_cast<const RGBQUAD *>(reinterpret_cast<const BYTE *>(bih) + bih->biSize);
      lp->palVersion = 0x300;
      lp->palNumEntries = (WORD)m_nColors;
      for (int i = 0; i < m_nColors; i++) {
        lp->palPalEntry[i].peRed = table[i].rgbRed;
        lp->palPalEntry[i].peGreen = table[i].rgbGreen;
        lp->palPalEntry[i].peBlue = table[i].rgbBlue;
        lp->palPalEntry[i].peFlags = 0;
      }
      m_palette.CreatePalette(lp);
      free(lp);
    }
  }
  m_pBits =
      const_cast<BYTE *>(reinterpret_cast<const BYTE *>(bih)) + bih->biSize + 4 * (size_t)m_nColors;
  UnlockHeader();
}

UINT CDIBitmap::SelectPalette(CDC *pDC, BOOL bForceBackground) {
  m_pOldPalette = pDC->SelectPalette(&m_palette, bForceBackground);
#if !TOLVEN32
  // Nothing was selected (there is no palette to select), so there is nothing to realize.
  if (m_pOldPalette == NULL) return 0;
#endif
  return pDC->RealizePalette();
}

UINT CDIBitmap::UnselectPalette(CDC *pDC, BOOL bForceBackground) {
#if TOLVEN32
  pDC->SelectPalette(m_pOldPalette, bForceBackground);
  pDC->RealizePalette();
  m_pOldPalette = NULL;
#else
  if (m_pOldPalette != NULL) {
    m_palette.UnrealizeObject();
    pDC->SelectPalette(m_pOldPalette, bForceBackground);
    pDC->RealizePalette();
    m_pOldPalette = NULL;
  }
#endif
  return 0;
}

void CDIBitmap::Draw(CDC *pDC, const CPoint &point) {
  const BITMAPINFOHEADER *bih = LockHeader();
  if (bih == NULL) return;
  ::SetDIBitsToDevice(pDC->GetSafeHdc(), point.x, point.y, (DWORD)bih->biWidth,
                      (DWORD)bih->biHeight, 0, 0, 0, (UINT)bih->biHeight, m_pBits,
                      reinterpret_cast<const BITMAPINFO *>(bih), DIB_RGB_COLORS);
  UnlockHeader();
}

UINT CDIBitmap::GetWidth() const {
  const BITMAPINFOHEADER *bih = LockHeader();
  if (bih == NULL) return 0;
  UINT width = (UINT)bih->biWidth;
  UnlockHeader();
  return width;
}

UINT CDIBitmap::GetHeight() const {
  const BITMAPINFOHEADER *bih = LockHeader();
  if (bih == NULL) return 0;
  UINT height = (UINT)bih->biHeight;
  UnlockHeader();
  return height;
}
