// Reading the resource image.  Every entry header is DWORD-aligned: data size, header size,
// type and name (0xFFFF and a WORD identifier, or a NUL-terminated UTF-16 text), padding,
// then data version, memory flags, language, version and characteristics.  Images of
// several .rc files are simply concatenated, so the empty entry that opens each file may
// appear anywhere and is skipped.
#include "resource_image.h"

#include <cstdlib>
#include <cstring>

namespace tolven::res {
namespace {

WORD Word(const BYTE *p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD Dword(const BYTE *p) { return Word(p) | (static_cast<DWORD>(Word(p + 2)) << 16); }

// Reads a type or name field at p (within end); advances p past it.
bool ReadName(const BYTE *&p, const BYTE *end, ResName *out) {
  if (end - p < 2) return false;
  if (Word(p) == 0xFFFF) {
    if (end - p < 4) return false;
    out->isId = true;
    out->id = Word(p + 2);
    p += 4;
    return true;
  }
  const BYTE *start = p;
  size_t n = 0;
  while (true) {
    if (end - p < 2) return false;
    if (Word(p) == 0) break;
    p += 2;
    ++n;
  }
  out->text = Utf16ToUtf8(start, n);
  p += 2;
  return true;
}

int Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

}  // namespace

std::string Utf16ToUtf8(const BYTE *p, size_t count) {
  std::string out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    DWORD c = Word(p + 2 * i);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < count) {
      DWORD lo = Word(p + 2 * (i + 1));
      if (lo >= 0xDC00 && lo < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
      }
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool ParseImage(const BYTE *image, size_t size, std::vector<Entry> *out) {
  out->clear();
  size_t off = 0;
  while (off + 8 <= size) {
    const BYTE *h = image + off;
    DWORD dataSize = Dword(h), headerSize = Dword(h + 4);
    if (headerSize < 32 || headerSize > size - off || dataSize > size - off - headerSize)
      return false;
    const BYTE *p = h + 8, *end = h + headerSize;
    Entry e;
    if (!ReadName(p, end, &e.type) || !ReadName(p, end, &e.name)) return false;
    p = image + ((p - image + 3) & ~static_cast<size_t>(3));
    if (end - p < 16) return false;
    e.lang = Word(p + 6);
    e.data = h + headerSize;
    e.size = dataSize;
    bool empty = e.type.isId && e.type.id == 0 && e.name.isId && e.name.id == 0 && dataSize == 0;
    if (!empty) out->push_back(std::move(e));
    off += headerSize + ((dataSize + 3) & ~3u);
  }
  return true;
}

bool Matches(const ResName &have, LPCSTR want) {
  if (IS_INTRESOURCE(want))
    return have.isId && have.id == static_cast<WORD>(reinterpret_cast<ULONG_PTR>(want));
  if (want[0] == '#') {
    char *end;
    unsigned long n = std::strtoul(want + 1, &end, 10);
    return *end == 0 && end != want + 1 && have.isId && have.id == n;
  }
  if (have.isId) return false;
  const std::string &t = have.text;
  size_t i = 0;
  for (; want[i] && i < t.size(); ++i)
    if (Upper(static_cast<unsigned char>(want[i])) != Upper(static_cast<unsigned char>(t[i])))
      return false;
  return !want[i] && i == t.size();
}

}  // namespace tolven::res
