// The clipboard over Qt's: text only.  The program's text goes through the same reading as
// every other text handed to Qt (well-formed UTF-8, else Windows-1252) and comes back as
// UTF-8, as window texts do.
#include "presenter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstddef>
#include <cstring>
#include <string>

using namespace tolven::afx;

namespace {

bool g_open = false;
HGLOBAL g_given = nullptr;  // what SetClipboardData took over, freed when emptied again
HGLOBAL g_lent = nullptr;   // what GetClipboardData handed out

QClipboard *Board() {
  EnsureApplication();
  return QGuiApplication::clipboard();
}

void FreeLent() {
  if (g_lent != nullptr) GlobalFree(g_lent);
  g_lent = nullptr;
}

void FreeGiven() {
  if (g_given != nullptr) GlobalFree(g_given);
  g_given = nullptr;
}

}  // namespace

extern "C" {

BOOL OpenClipboard(HWND hWndNewOwner) {
  if (g_open) return FALSE;
  if (hWndNewOwner != nullptr && !W(hWndNewOwner)) return FALSE;
  g_open = true;
  return TRUE;
}

BOOL CloseClipboard(void) {
  if (!g_open) return FALSE;
  g_open = false;
  FreeLent();
  return TRUE;
}

BOOL EmptyClipboard(void) {
  if (!g_open) return FALSE;
  FreeLent();
  FreeGiven();
  Board()->clear();
  return TRUE;
}

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem) {
  if (!g_open || uFormat != CF_TEXT || hMem == nullptr) return nullptr;
  HGLOBAL mem = static_cast<HGLOBAL>(hMem);
  const SIZE_T size = GlobalSize(mem);
  const char *text = static_cast<const char *>(GlobalLock(mem));
  if (text == nullptr) return nullptr;
  // The text ends at its zero or at the end of the block, whichever comes first.
  const void *zero = std::memchr(text, 0, size);
  const int len = static_cast<int>(zero ? static_cast<const char *>(zero) - text
                                        : static_cast<ptrdiff_t>(size));
  Board()->setText(ToQt(text, len));
  GlobalUnlock(mem);
  if (g_given != mem) FreeGiven();
  g_given = mem;
  return hMem;
}

HANDLE GetClipboardData(UINT uFormat) {
  if (!g_open || uFormat != CF_TEXT) return nullptr;
  const QMimeData *data = Board()->mimeData();
  if (data == nullptr || !data->hasText()) return nullptr;
  const std::string text = data->text().toStdString();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (mem == nullptr) return nullptr;
  char *p = static_cast<char *>(GlobalLock(mem));
  std::memcpy(p, text.c_str(), text.size() + 1);
  GlobalUnlock(mem);
  FreeLent();
  g_lent = mem;
  return mem;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  if (format != CF_TEXT) return FALSE;
  const QMimeData *data = Board()->mimeData();
  return data != nullptr && data->hasText();
}

}  // extern "C"
