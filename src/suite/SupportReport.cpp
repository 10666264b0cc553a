#include "SupportReport.h"

#include <cstring>

namespace tolven::suite {

bool CopyTextToClipboard(HWND hOwner, const std::string &text) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (mem == nullptr) return false;
  std::memcpy(GlobalLock(mem), text.c_str(), text.size() + 1);
  GlobalUnlock(mem);
  if (!OpenClipboard(hOwner)) {
    GlobalFree(mem);
    return false;
  }
  bool ok = EmptyClipboard() && SetClipboardData(CF_TEXT, mem) != nullptr;
  if (!ok) GlobalFree(mem);
  CloseClipboard();
  return ok;
}

}  // namespace tolven::suite
