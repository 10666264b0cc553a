// Resources of loaded modules.  Each module built with tolven_add_resources() carries its
// resource image in a section of its own and registers it from a constructor; the module
// handle is worked out at the first lookup, when the module layer can surely answer.
// A string table holds blocks of sixteen counted UTF-16 strings; LoadStringA gives them
// as UTF-8, the host's own encoding.
#include "win32/winres.h"

#include "win32/winbase.h"
#include "win32/winerror.h"

#include "resource_image.h"
#include "system_internal.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

using namespace tolven::res;
using namespace tolven::win32;

namespace {

struct Image {
  const BYTE *base;
  DWORD size;
  HMODULE module = nullptr;
  bool resolved = false;
  bool valid = false;
  std::vector<Entry> entries;
};

std::mutex g_lock;

// Modules unregister from their destructors, which may run after this library's own
// static objects are gone; the list therefore lives for the whole process.
std::vector<std::unique_ptr<Image>> &Images() {
  static auto *images = new std::vector<std::unique_ptr<Image>>;
  return *images;
}

// The parsed image of a module, or null (with the last error set).
Image *ImageOf(HMODULE module) {
  if (!module) module = GetModuleHandleA(nullptr);
  for (auto &img : Images()) {
    if (!img->resolved) {
      img->module = tolvenModuleFromAddress(img->base);
      img->valid = ParseImage(img->base, img->size, &img->entries);
      img->resolved = true;
    }
    if (img->module == module && img->module) {
      if (img->valid) return img.get();
      return FailReturning(nullptr, ERROR_RESOURCE_DATA_NOT_FOUND);
    }
  }
  return FailReturning(nullptr, ERROR_RESOURCE_DATA_NOT_FOUND);
}

const Entry *Find(HMODULE module, LPCSTR type, LPCSTR name, const WORD *lang) {
  if (!type || !name) return FailReturning(nullptr, ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(g_lock);
  Image *img = ImageOf(module);
  if (!img) return nullptr;
  const Entry *found = nullptr;
  bool typeSeen = false;
  for (const Entry &e : img->entries) {
    if (!Matches(e.type, type)) continue;
    typeSeen = true;
    if (!Matches(e.name, name)) continue;
    if (!lang || e.lang == *lang) return &e;
    if (!found) found = &e;
  }
  if (!found)
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return found;
}

// How a type or a name reaches an enumeration callback.
LPSTR Callback(const ResName &n) {
  return n.isId ? MAKEINTRESOURCEA(n.id) : const_cast<LPSTR>(n.text.c_str());
}

}  // namespace

void tolvenResourceRegister(const void *image, DWORD size) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto img = std::make_unique<Image>();
  img->base = static_cast<const BYTE *>(image);
  img->size = size;
  Images().push_back(std::move(img));
}

void tolvenResourceUnregister(const void *image) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto &images = Images();
  images.erase(std::remove_if(images.begin(), images.end(),
                              [&](const auto &img) { return img->base == image; }),
               images.end());
}

HRSRC FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
  return reinterpret_cast<HRSRC>(const_cast<Entry *>(Find(hModule, lpType, lpName, nullptr)));
}

HRSRC FindResourceExA(HMODULE hModule, LPCSTR lpType, LPCSTR lpName, WORD wLanguage) {
  return reinterpret_cast<HRSRC>(const_cast<Entry *>(Find(hModule, lpType, lpName, &wLanguage)));
}

// The resource's bytes are the module's own and stay mapped while it is loaded, so the
// loaded resource is simply their address.
HGLOBAL LoadResource(HMODULE, HRSRC hResInfo) {
  if (!hResInfo) return FailReturning(nullptr, ERROR_INVALID_HANDLE);
  auto *e = reinterpret_cast<const Entry *>(hResInfo);
  return reinterpret_cast<HGLOBAL>(const_cast<BYTE *>(e->data));
}

LPVOID LockResource(HGLOBAL hResData) { return hResData; }

DWORD SizeofResource(HMODULE, HRSRC hResInfo) {
  if (!hResInfo) return FailReturning(0, ERROR_INVALID_HANDLE);
  return reinterpret_cast<const Entry *>(hResInfo)->size;
}

// Nothing to release: the bytes belong to the module.  FALSE is the platform's success.
BOOL FreeResource(HGLOBAL) { return FALSE; }

namespace {

// A string's text in one block, or false when the block does not hold it.
bool StringInBlock(const Entry &e, UINT index, const BYTE **text, size_t *len) {
  const BYTE *p = e.data, *end = e.data + e.size;
  for (UINT i = 0;; ++i) {
    if (end - p < 2) return false;
    size_t n = static_cast<size_t>(p[0] | (p[1] << 8));
    p += 2;
    if (static_cast<size_t>(end - p) < 2 * n) return false;
    if (i == index) {
      *text = p;
      *len = n;
      return n != 0;
    }
    p += 2 * n;
  }
}

}  // namespace

// The resource files of a module are compiled one by one, so two of them may each carry a
// block of the same number with different strings filled in; every such block is asked.
int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
  if (!lpBuffer || cchBufferMax <= 0) return FailReturning(0, ERROR_INVALID_PARAMETER);
  lpBuffer[0] = 0;
  LPCSTR block = MAKEINTRESOURCEA((uID >> 4) + 1);
  if (!Find(hInstance, RT_STRING, block, nullptr)) return 0;
  const BYTE *p = nullptr;
  size_t len = 0;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    Image *img = ImageOf(hInstance);
    if (img)
      for (const Entry &e : img->entries)
        if (Matches(e.type, RT_STRING) && Matches(e.name, block) &&
            StringInBlock(e, uID & 15, &p, &len))
          break;
  }
  if (!p || len == 0) return FailReturning(0, ERROR_RESOURCE_NAME_NOT_FOUND);
  std::string text = Utf16ToUtf8(p, len);
  size_t n = std::min(text.size(), static_cast<size_t>(cchBufferMax - 1));
  // Cut before a character that would not fit whole.
  while (n < text.size() && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(lpBuffer, text.data(), n);
  lpBuffer[n] = 0;
  return static_cast<int>(n);
}

BOOL EnumResourceTypesA(HMODULE hModule, ENUMRESTYPEPROCA lpEnumFunc, LONG_PTR lParam) {
  std::vector<ResName> types;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    Image *img = ImageOf(hModule);
    if (!img) return FALSE;
    for (const Entry &e : img->entries) {
      auto same = [&](const ResName &t) {
        return t.isId == e.type.isId && t.id == e.type.id && t.text == e.type.text;
      };
      if (std::none_of(types.begin(), types.end(), same)) types.push_back(e.type);
    }
  }
  if (!hModule) hModule = GetModuleHandleA(nullptr);
  for (const ResName &t : types)
    if (!lpEnumFunc(hModule, Callback(t), lParam)) break;
  return TRUE;
}

BOOL EnumResourceNamesA(HMODULE hModule, LPCSTR lpType, ENUMRESNAMEPROCA lpEnumFunc,
                        LONG_PTR lParam) {
  std::vector<ResName> names;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    Image *img = ImageOf(hModule);
    if (!img) return FALSE;
    for (const Entry &e : img->entries)
      if (Matches(e.type, lpType)) names.push_back(e.name);
  }
  if (names.empty()) return FailWith(ERROR_RESOURCE_TYPE_NOT_FOUND);
  if (!hModule) hModule = GetModuleHandleA(nullptr);
  for (const ResName &n : names)
    if (!lpEnumFunc(hModule, lpType, Callback(n), lParam)) break;
  return TRUE;
}
