// The compiled resource image (the resource compiler's .res output) as it is embedded in a
// module: a sequence of entries, each a header naming type, name and language, then data.
#ifndef TOLVEN_PLATFORM_WIN32_RESOURCE_IMAGE_H
#define TOLVEN_PLATFORM_WIN32_RESOURCE_IMAGE_H

#include "win32/windef.h"

#include <string>
#include <string_view>
#include <vector>

namespace tolven::res {

// A type or a name: an integer identifier, or a text (kept as UTF-8).
struct ResName {
  bool isId = false;
  WORD id = 0;
  std::string text;
};

struct Entry {
  ResName type, name;
  WORD lang = 0;
  const BYTE *data = nullptr;
  DWORD size = 0;
};

// Parses an image; false when it is malformed.  The entries point into the image.
bool ParseImage(const BYTE *image, size_t size, std::vector<Entry> *out);

// Whether a resource name matches what a caller asked for: MAKEINTRESOURCE(n), the text
// "#n", or a text compared without regard to ASCII case.
bool Matches(const ResName &have, LPCSTR want);

// Decodes little-endian UTF-16 (count code units) into UTF-8.
std::string Utf16ToUtf8(const BYTE *p, size_t count);

}  // namespace tolven::res

#endif
