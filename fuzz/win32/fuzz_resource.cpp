// Resource images as a module carries them: the input is registered as the image of this
// program and every type, name and string it lists is looked up and read to its end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "win32/windows.h"

namespace {

// The image must lie inside this program for the lookups to see it as the program's own.
// The input is copied to the end of the area, so a read past it leaves the area.
BYTE g_area[1 << 16];

volatile unsigned g_sink;

void Touch(const BYTE *p, DWORD n) {
  unsigned sum = 0;
  for (DWORD i = 0; i < n; ++i) sum += p[i];
  g_sink = g_sink + sum;
}

struct Name {
  bool isId;
  ULONG_PTR id;
  std::vector<char> text;
  LPCSTR get() const { return isId ? MAKEINTRESOURCEA(id) : text.data(); }
};

// Whether a lookup can name it: identifier 0 is the null pointer, and a text beginning
// with '#' is read as a number.
bool Askable(const Name &n) { return n.isId ? n.id != 0 : n.text[0] != '#'; }

Name Copy(LPCSTR n) {
  Name out{IS_INTRESOURCE(n), reinterpret_cast<ULONG_PTR>(n), {}};
  if (!out.isId) out.text.assign(n, n + std::strlen(n) + 1);
  return out;
}

BOOL CALLBACK OnType(HMODULE, LPSTR type, LONG_PTR list) {
  reinterpret_cast<std::vector<Name> *>(list)->push_back(Copy(type));
  return TRUE;
}

BOOL CALLBACK OnName(HMODULE, LPCSTR, LPSTR name, LONG_PTR list) {
  reinterpret_cast<std::vector<Name> *>(list)->push_back(Copy(name));
  return TRUE;
}

void Strings(UINT block) {
  char small[6], big[600];
  for (UINT i = 0; i < 16; ++i) {
    const UINT id = (block - 1) * 16 + i;
    const int n = LoadStringA(nullptr, id, big, sizeof big);
    // A string may hold a zero character of its own, so the text can be shorter than n.
    if (n < 0 || n >= static_cast<int>(sizeof big) || std::strlen(big) > static_cast<size_t>(n))
      std::abort();
    const int m = LoadStringA(nullptr, id, small, sizeof small);
    if (m < 0 || m >= static_cast<int>(sizeof small) || std::memcmp(small, big, m) != 0)
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > sizeof g_area) return 0;
  BYTE *image = g_area + sizeof g_area - size;
  std::memcpy(image, data, size);
  tolvenResourceRegister(image, static_cast<DWORD>(size));

  std::vector<Name> types;
  EnumResourceTypesA(nullptr, OnType, reinterpret_cast<LONG_PTR>(&types));
  for (const Name &type : types) {
    std::vector<Name> names;
    EnumResourceNamesA(nullptr, type.get(), OnName, reinterpret_cast<LONG_PTR>(&names));
    for (const Name &name : names) {
      HRSRC found = FindResourceA(nullptr, name.get(), type.get());
      if (!found && Askable(type) && Askable(name)) std::abort();
      Touch(static_cast<const BYTE *>(LockResource(LoadResource(nullptr, found))),
            SizeofResource(nullptr, found));
      FindResourceExA(nullptr, type.get(), name.get(), 0x0409);
      if (type.isId && type.id == 6 && name.isId && name.id > 0)
        Strings(static_cast<UINT>(name.id));
    }
  }
  // Lookups the libraries make by name and number, found or not.
  FindResourceA(nullptr, "IDD_TRACKER", RT_DIALOG);
  FindResourceA(nullptr, "#1", RT_VERSION);
  Strings(9000 / 16 + 1);

  tolvenResourceUnregister(image);
  return 0;
}
