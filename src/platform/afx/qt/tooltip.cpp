// Tips of windows: the text Qt shows when the pointer rests on a widget.
#include "afximpl.h"

#include <QWidget>

#include <cstring>

using namespace tolven::afx;

BOOL tolvenSetToolTip(HWND hWnd, LPCSTR text) {
  Window *w = W(hWnd);
  if (!w || !w->widget) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  w->widget->setToolTip(text ? ToQt(text) : QString());
  return TRUE;
}

int tolvenGetToolTip(HWND hWnd, LPSTR buf, int nMax) {
  Window *w = W(hWnd);
  if (!w || !w->widget || !buf || nMax <= 0) return 0;
  const QByteArray tip = w->widget->toolTip().toUtf8();
  const int n = std::min<int>(tip.size(), nMax - 1);
  std::memcpy(buf, tip.constData(), (size_t)n);
  buf[n] = '\0';
  return n;
}
