// MessageBoxA: hands the box to the installed presenter, or, without one, writes it to
// standard error and answers with the default button, so that no box waits for nobody.
#include <cstdio>
#include <cstring>

#include "system_internal.h"
#include "win32/winuser.h"

namespace {

TolvenMessageBoxPresenter g_presenter = nullptr;

}  // namespace

int tolvenMessageBoxDefaultAnswer(UINT type) {
  static const int kButtons[][3] = {
      {IDOK, 0, 0},
      {IDOK, IDCANCEL, 0},
      {IDABORT, IDRETRY, IDIGNORE},
      {IDYES, IDNO, IDCANCEL},
      {IDYES, IDNO, 0},
      {IDRETRY, IDCANCEL, 0},
      {IDCANCEL, IDTRYAGAIN, IDCONTINUE},
  };
  const UINT set = type & MB_TYPEMASK;
  if (set >= sizeof kButtons / sizeof kButtons[0]) return IDOK;
  const UINT button = (type & MB_DEFMASK) >> 8;
  return button < 3 && kButtons[set][button] ? kButtons[set][button] : kButtons[set][0];
}

TolvenMessageBoxPresenter tolvenSetMessageBoxPresenter(TolvenMessageBoxPresenter p) {
  TolvenMessageBoxPresenter previous = g_presenter;
  g_presenter = p;
  return previous;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  if (!caption) caption = "Error";
  if (!text) text = "";
  if (g_presenter) return g_presenter(owner, text, caption, type);
  const size_t n = std::strlen(text);
  std::fprintf(stderr, "%s: %s%s", caption, text, n && text[n - 1] == '\n' ? "" : "\n");
  std::fflush(stderr);
  return tolvenMessageBoxDefaultAnswer(type);
}
