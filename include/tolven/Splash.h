// CSplash: the borderless, centred picture a tool shows while it starts.  It closes by itself
// after its display time, on a click or Escape, or when the tool closes it, and then deletes
// itself: create it with new and never delete it once its window is gone.
#ifndef TOLVEN_TOLVEN_SPLASH_H
#define TOLVEN_TOLVEN_SPLASH_H
#include <tolven/DIBitmapButton.h>

class TOLVEN_EXPORT CSplash : public CDialog {
 public:
  CSplash(UINT nBitmapID, UINT nDisplayTime, CWnd *pParent = NULL);
  CSplash(const char *lpszBitmapName, UINT nDisplayTime, CWnd *pParent = NULL);
  // The picture comes from the resources named by the picture control's caption.
  CSplash(UINT nDisplayTime, CWnd *pParent = NULL);
  virtual ~CSplash();

 protected:
  void DoDataExchange(CDataExchange *pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;
  void PostNcDestroy() override;

  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT nIDEvent);
  afx_msg BOOL OnQueryNewPalette();
  afx_msg void OnPaletteChanged(CWnd *pFocusWnd);
  DECLARE_MESSAGE_MAP()

  CDIBitmapButton m_button;
  DWORD m_dwStartTick;
  CDIBitmap m_bitmap;
  UINT m_nBitmapID;
  const char *m_pszBitmapName;
  UINT m_nDisplayTime;

 private:
  void CreateSplashWindow(CWnd *pParent);
  UINT RefreshPalette();
};

#if !TOLVEN32
// One process-wide splash for tools that cannot use the class.  A new one replaces the
// current one without closing it; CSplash_delete closes the current one if it is still up.
TOLVEN_API void CSplash_new(const char *lpszBitmapName, UINT nDisplayTime);
TOLVEN_API void CSplash_delete(void);
#endif

#endif
