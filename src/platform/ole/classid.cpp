// Class ids: their text form, their registration under HKEY_CLASSES_ROOT, and the bus name
// a server of the class owns.
#include "olebus.h"

#include <win32/winreg.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tolven::ole::detail {

// Translates class ids between binary form, braced text, program identifiers and bus names.
// ReadClassesText fetches the default value of a key under HKEY_CLASSES_ROOT, and both program
// identifier lookups rest on it. StringFromGUID2 and CLSIDFromString are the two directions of the
// text form; BusName and ClassOfBusName build on them, swapping dashes for underscores. The
// parsing functions set their output to GUID_NULL before they look at the text.
bool ReadClassesText(const std::string &key, std::string *text) {
  HKEY h = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  std::vector<BYTE> buf(256);
  DWORD type = 0, len = DWORD(buf.size());
  LONG rc = RegQueryValueExA(h, nullptr, nullptr, &type, buf.data(), &len);
  if (rc == ERROR_MORE_DATA) {
    // The first query left the needed size in len, so values over 256 bytes succeed on the second
    // try.
    buf.resize(len);
    rc = RegQueryValueExA(h, nullptr, nullptr, &type, buf.data(), &len);
  }
  RegCloseKey(h);
  if (rc != ERROR_SUCCESS) return false;
  text->assign(reinterpret_cast<const char *>(buf.data()), len);
  // Written with or without the terminating zero, both read back alike.
  if (size_t z = text->find('\0'); z != std::string::npos) text->resize(z);
  return true;
}

// "{XXXXXXXX-XXXX-...}" without braces, dashes as underscores, so it is a bus name element.
QString BusName(REFCLSID clsid) {
  char text[40];
  StringFromGUID2(clsid, text, sizeof text);
  // Skips the opening brace and takes the 36 characters before the closing one, so
  // "{0000ABCD-0001-..." gives "0000ABCD_0001_...".
  std::string digits(text + 1, 36);
  for (char &c : digits)
    if (c == '-') c = '_';
  return QString::fromLatin1(kNamePrefix) + QString::fromLatin1(digits.c_str());
}

bool ClassOfBusName(const QString &name, CLSID *clsid) {
  const QString prefix = QString::fromLatin1(kNamePrefix);
  if (!name.startsWith(prefix)) return false;
  std::string digits = name.mid(prefix.size()).toStdString();
  for (char &c : digits)
    if (c == '_') c = '-';
  // CLSIDFromString does the checking: a remainder of the wrong length or with other characters
  // fails there. A name without the prefix returns earlier and leaves *clsid untouched.
  return SUCCEEDED(CLSIDFromString(("{" + digits + "}").c_str(), clsid));
}

}  // namespace tolven::ole::detail

using tolven::ole::detail::ReadClassesText;

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads exactly n digits, at most 8 for a 32-bit result; "1F" gives 1 * 16 + 15 = 31. A
// terminating zero is no digit, so short text fails, and *out is written only on success.
bool ReadHex(const char *p, int n, uint32_t *out) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) {
    int d = HexDigit(p[i]);
    if (d < 0) return false;
    v = v << 4 | uint32_t(d);
  }
  *out = v;
  return true;
}

// Program identifiers name a key of their own: no separators, at most 39 characters.
bool PlausibleProgId(LPCOLESTR id) {
  if (!id || !*id) return false;
  size_t n = std::strlen(id);
  // A backslash would make the lookup descend into a subkey instead of naming one key.
  return n <= 39 && !std::strchr(id, '\\');
}

}  // namespace

HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
  if (!pclsid) return E_INVALIDARG;
  *pclsid = GUID_NULL;
  if (!lpsz || std::strlen(lpsz) != 38 || lpsz[0] != '{' || lpsz[37] != '}' || lpsz[9] != '-' ||
      lpsz[14] != '-' || lpsz[19] != '-' || lpsz[24] != '-')
    return CO_E_CLASSSTRING;
  const char *p = lpsz + 1;
  uint32_t d1, d2, d3, b;
  // Filled locally, so text that fails halfway leaves GUID_NULL in *pclsid, not a partial id.
  GUID g;
  if (!ReadHex(p, 8, &d1) || !ReadHex(p + 9, 4, &d2) || !ReadHex(p + 14, 4, &d3))
    return CO_E_CLASSSTRING;
  g.Data1 = d1;
  g.Data2 = WORD(d2);
  g.Data3 = WORD(d3);
  // Offsets count from after the brace; the step from 21 to 24 jumps the dash at 23.
  static const int offsets[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(p + offsets[i], 2, &b)) return CO_E_CLASSSTRING;
    g.Data4[i] = BYTE(b);
  }
  *pclsid = g;
  return S_OK;
}

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                unsigned(rguid.Data1), unsigned(rguid.Data2), unsigned(rguid.Data3), rguid.Data4[0],
                rguid.Data4[1], rguid.Data4[2], rguid.Data4[3], rguid.Data4[4], rguid.Data4[5],
                rguid.Data4[6], rguid.Data4[7]);
  // The 39 counts 38 characters and the terminating zero. A smaller buffer is left untouched and 0
  // is returned.
  if (!lpsz || cchMax < 39) return 0;
  std::memcpy(lpsz, text, 39);
  return 39;
}

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID pclsid) {
  if (!pclsid) return E_INVALIDARG;
  *pclsid = GUID_NULL;
  if (!PlausibleProgId(lpszProgID)) return CO_E_CLASSSTRING;
  std::string text;
  if (!ReadClassesText(std::string(lpszProgID) + "\\CLSID", &text)) return CO_E_CLASSSTRING;
  // A missing key and a malformed stored id give the same error, so callers cannot tell them
  // apart.
  return SUCCEEDED(CLSIDFromString(text.c_str(), pclsid)) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR *lplpszProgID) {
  if (!lplpszProgID) return E_INVALIDARG;
  *lplpszProgID = nullptr;
  char id[40];
  StringFromGUID2(clsid, id, sizeof id);
  std::string text;
  if (!ReadClassesText(std::string("CLSID\\") + id + "\\ProgID", &text) || text.empty())
    return REGDB_E_CLASSNOTREG;
  // The caller owns the returned text and frees it with CoTaskMemFree; the extra byte holds the
  // terminating zero.
  auto *copy = static_cast<char *>(CoTaskMemAlloc(text.size() + 1));
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy, text.c_str(), text.size() + 1);
  *lplpszProgID = copy;
  return S_OK;
}
