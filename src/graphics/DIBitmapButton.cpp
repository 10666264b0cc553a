// Owner-drawn picture buttons.  Four pictures are kept (normal, pressed, focused, disabled),
// but the button always paints the normal one whatever state the item is in.
#include <tolven/DIBitmapButton.h>

// Shows a bitmap resource on a button and can size the button to it. AutoLoad attaches the dialog
// control, loads pictures named after its caption and then resizes; LoadBitmap and LoadBitmaps
// leave the size alone, so SizeToContent has to follow them. Painting and palette calls go to
// m_bitmapUp.
BEGIN_MESSAGE_MAP(CDIBitmapButton, CButton)
ON_WM_QUERYNEWPALETTE()
END_MESSAGE_MAP()

CDIBitmapButton::CDIBitmapButton() {}

CDIBitmapButton::~CDIBitmapButton() {}

BOOL CDIBitmapButton::LoadBitmap(UINT nIDBitmapResource) {
  return LoadBitmap(MAKEINTRESOURCE(nIDBitmapResource), NULL);
}

BOOL CDIBitmapButton::LoadBitmap(const char *lpszBitmapResource, HINSTANCE hInstance) {
  // CDIBitmap::LoadBitmap does not drop an earlier palette, so the old pictures are released
  // first; a failed load therefore leaves the button without a picture.
  m_bitmapUp.DeleteObject();
  m_bitmapDown.DeleteObject();
  m_bitmapFocus.DeleteObject();
  m_bitmapDisabled.DeleteObject();
  return m_bitmapUp.LoadBitmap(lpszBitmapResource, hInstance);
}

BOOL CDIBitmapButton::LoadBitmaps(const char *lpszUp, const char *lpszDown, const char *lpszFocus,
                                  const char *lpszDisabled) {
  // Has to come first, because it empties all four pictures.
  if (!LoadBitmap(lpszUp, NULL)) return FALSE;
  BOOL all = TRUE;
  if (lpszDown != NULL && !m_bitmapDown.LoadBitmap(lpszDown, NULL)) all = FALSE;
  if (lpszFocus != NULL && !m_bitmapFocus.LoadBitmap(lpszFocus, NULL)) all = FALSE;
  if (lpszDisabled != NULL && !m_bitmapDisabled.LoadBitmap(lpszDisabled, NULL)) all = FALSE;
  return all;
}

BOOL CDIBitmapButton::AutoLoad(UINT nID, CWnd *pParent) {
  if (!SubclassDlgItem(nID, pParent)) return FALSE;
  CString caption;
  GetWindowText(caption);
  // A caption of OK asks for OKU, OKD, OKF and OKX; the result is ignored because only the first
  // is required.
  LoadBitmaps(caption + "U", caption + "D", caption + "F", caption + "X");
  if (!m_bitmapUp.IsLoaded()) return FALSE;
  SizeToContent();
  return TRUE;
}

void CDIBitmapButton::SizeToContent() {
  SetWindowPos(NULL, -1, -1, (int)m_bitmapUp.GetWidth(), (int)m_bitmapUp.GetHeight(),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}

// The previous palette is remembered in m_bitmapUp, so call UnselectPalette before selecting
// again.
UINT CDIBitmapButton::SelectPalette(CDC *pDC, BOOL bForceBackground) {
  return m_bitmapUp.SelectPalette(pDC, bForceBackground);
}

UINT CDIBitmapButton::UnselectPalette(CDC *pDC, BOOL bForceBackground) {
  return m_bitmapUp.UnselectPalette(pDC, bForceBackground);
}

void CDIBitmapButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (!m_bitmapUp.IsLoaded()) return;
  CDC *pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
  // Realizing the palette first lets the drawing use its colours.
  m_bitmapUp.SelectPalette(pDC, FALSE);
  m_bitmapUp.Draw(pDC, CPoint(0, 0));
  m_bitmapUp.UnselectPalette(pDC, FALSE);
}

BOOL CDIBitmapButton::OnQueryNewPalette() { return (BOOL)Default(); }
