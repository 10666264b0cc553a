// The start-up splash: a modeless dialog holding one picture button, closed by its timer, a
// click on the picture (the button is IDCANCEL), Escape, or its owner; it frees itself once
// its window is gone.
#include <tolven/Splash.h>

#include "graphics_ids.h"

static const char kSplashTemplate[] = "ZENTRAVA_SPLASH_SCREEN_DIALOG";
static const UINT kSplashTimer = 1;

#if TOLVEN32
// The earlier build keeps every splash up for more than five seconds; the caller's time only
// paces the timer.
static const DWORD kEarliestClose = 5000;
#endif

#if !TOLVEN32
// The splash of CSplash_new.  A splash clears it as it is destroyed, so the pointer never
// names a splash that has closed and freed itself.
static CSplash *g_pCurrentSplash = NULL;
#endif

BEGIN_MESSAGE_MAP(CSplash, CDialog)
ON_WM_PAINT()
ON_WM_TIMER()
ON_WM_QUERYNEWPALETTE()
ON_WM_PALETTECHANGED()
END_MESSAGE_MAP()

CSplash::CSplash(UINT nBitmapID, UINT nDisplayTime, CWnd *pParent)
    : m_dwStartTick(0),
      m_nBitmapID(nBitmapID),
      m_pszBitmapName(NULL),
      m_nDisplayTime(nDisplayTime) {
  CreateSplashWindow(pParent);
}

CSplash::CSplash(const char *lpszBitmapName, UINT nDisplayTime, CWnd *pParent)
    : m_dwStartTick(0),
      m_nBitmapID(0),
      m_pszBitmapName(lpszBitmapName),
      m_nDisplayTime(nDisplayTime) {
  CreateSplashWindow(pParent);
}

CSplash::CSplash(UINT nDisplayTime, CWnd *pParent)
    : m_dwStartTick(0), m_nBitmapID(0), m_pszBitmapName(NULL), m_nDisplayTime(nDisplayTime) {
  CreateSplashWindow(pParent);
}

CSplash::~CSplash() {
#if !TOLVEN32
  if (g_pCurrentSplash == this) g_pCurrentSplash = NULL;
#endif
}

void CSplash::CreateSplashWindow(CWnd *pParent) { Create(kSplashTemplate, pParent); }

void CSplash::DoDataExchange(CDataExchange *) {}

BOOL CSplash::OnInitDialog() {
  CDialog::OnInitDialog();

  BOOL loaded;
  if (m_nBitmapID == 0 && m_pszBitmapName == NULL) {
    loaded = m_button.AutoLoad(IDC_SPLASH_PICTURE, this);
  } else {
    m_button.SubclassDlgItem(IDC_SPLASH_PICTURE, this);
    loaded = m_nBitmapID != 0 ? m_button.LoadBitmap(m_nBitmapID)
                              : m_button.LoadBitmap(m_pszBitmapName, NULL);
  }
  if (!loaded) return FALSE;

  m_button.SizeToContent();
  CRect rect;
  m_button.GetWindowRect(&rect);
  SetWindowPos(NULL, 0, 0, rect.Width(), rect.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CenterWindow(CWnd::GetDesktopWindow());

  m_dwStartTick = GetTickCount();
  SetTimer(kSplashTimer, m_nDisplayTime, NULL);
  return TRUE;
}

void CSplash::OnTimer(UINT nIDEvent) {
  const DWORD elapsed = GetTickCount() - m_dwStartTick;
#if TOLVEN32
  const DWORD limit = kEarliestClose;
#else
  const DWORD limit = m_nDisplayTime;
#endif
  // Ticks come on the period, so the tick that ends the display time is due at exactly that
  // time: waiting for more than it would keep the picture up for a second period.
  if (elapsed >= limit)
    OnCancel();
  else
    CDialog::OnTimer(nIDEvent);
}

void CSplash::OnCancel() {
  KillTimer(kSplashTimer);
  DestroyWindow();
}

void CSplash::PostNcDestroy() { delete this; }

void CSplash::OnPaint() { CPaintDC dc(this); }

UINT CSplash::RefreshPalette() {
  CClientDC dc(this);
  UINT mapped = m_button.SelectPalette(&dc, FALSE);
  m_button.UnselectPalette(&dc, FALSE);
  if (mapped != 0) InvalidateRect(NULL, FALSE);
  return mapped;
}

BOOL CSplash::OnQueryNewPalette() { return RefreshPalette() != 0 ? TRUE : FALSE; }

void CSplash::OnPaletteChanged(CWnd *pFocusWnd) {
  if (pFocusWnd == this) return;
  RefreshPalette();
}

#if !TOLVEN32
void CSplash_new(const char *lpszBitmapName, UINT nDisplayTime) {
  g_pCurrentSplash = new CSplash(lpszBitmapName, nDisplayTime, NULL);
}

void CSplash_delete(void) {
  CSplash *splash = g_pCurrentSplash;
  g_pCurrentSplash = NULL;
  if (splash == NULL) return;
  // A splash whose window was never made cannot free itself.
  if (splash->GetSafeHwnd() != NULL)
    splash->DestroyWindow();
  else
    delete splash;
}
#endif
