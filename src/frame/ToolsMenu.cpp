// The Tools-menu store's shared pieces: key path, roots, value names and the bounded text
// reader that both the frame and the Customize dialog use.
#include "ToolsMenu.h"

#include <win32/windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace tolven::frame {

// Finds and reads the Tools-menu entries under a registry key. ForEachEntry drives the reading: it
// gets the count through ReadText and MenuCount, has EntryNumbers pick the numbers to try, and
// hands each entry's four texts to a callback. UnreadableEntries makes the same walk but keeps
// just the numbers whose texts failed to read. The functions share no mutable state, and the
// walking ones leave the caller's key open.
const char kNumMenus[] = "NUM_MENUS";
const char kEntryFormat[] = "Menu_%d";
const char *const kEntryValues[4] = {"MenuText", "MenuCommand", "MenuArguments", "MenuInitialDir"};

CString MenuKeyPath(LPCSTR lpszMenuKey) {
  CString path;
  path.Format("%s\\%s\\Customize", "Software\\Zentrava", lpszMenuKey ? lpszMenuKey : "");
  return path;
}

BOOL IsWin32s() {
  OSVERSIONINFO info = {};
  // GetVersionEx needs the size set beforehand; a failed call counts as not Win32s.
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionEx(&info) && info.dwPlatformId == VER_PLATFORM_WIN32s;
}

HKEY UserMenuRoot() { return IsWin32s() ? HKEY_CLASSES_ROOT : HKEY_CURRENT_USER; }

LONG OpenMenuKey(HKEY hRoot, LPCSTR lpszKey, HKEY *phKey) {
  char szClass[] = "";
  DWORD dwDisposition = 0;
  return RegCreateKeyEx(hRoot, lpszKey, 0, szClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, phKey, &dwDisposition);
}

int MenuCount(const char *lpszText) {
  long n = std::strtol(lpszText, nullptr, 10);
  // Where long is wider than int, a bare cast would turn 4294967295 into -1; here it becomes
  // INT_MAX.
  return n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : (int)n;
}

std::vector<int> EntryNumbers(HKEY hKey, int nCount) {
  std::vector<int> numbers;
  DWORD nSubkeys = 0;
  // The signed 64-bit comparison keeps a count of -1 negative, so it takes this branch and yields
  // an empty list.
  if (RegQueryInfoKey(hKey, nullptr, nullptr, nullptr, &nSubkeys, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
      nCount <= (int64_t)nSubkeys) {
    // A sound count: trying every number costs no more than listing the subkeys would.
    for (int i = 0; i < nCount; ++i) numbers.push_back(i);
    return numbers;
  }
  char szName[256];
  for (DWORD i = 0; RegEnumKey(hKey, i, szName, sizeof szName) == ERROR_SUCCESS; ++i) {
    // Names compare without case; only the form "Menu_%d" gives for a number names an entry.
    const char *digits = szName + 5;
    // Menu_007 is refused because kEntryFormat writes 7 as Menu_7, the name ForEachEntry would
    // open.
    if (_strnicmp(szName, "Menu_", 5) != 0 || !std::isdigit((unsigned char)*digits) ||
        (digits[0] == '0' && digits[1] != '\0'))
      continue;
    char *end = nullptr;
    long n = std::strtol(digits, &end, 10);
    // A number too long for long saturates at LONG_MAX, which is not below nCount, so the cast
    // cannot overflow.
    if (*end == '\0' && n < nCount) numbers.push_back((int)n);
  }
  // Enumeration may list Menu_10 before Menu_2.
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

BOOL ReadText(HKEY hKey, LPCSTR lpszName, char *pBuffer, DWORD nCapacity) {
  DWORD dwType = 0, cb = nCapacity;
  if (RegQueryValueEx(hKey, lpszName, nullptr, &dwType, reinterpret_cast<LPBYTE>(pBuffer), &cb) !=
      ERROR_SUCCESS)
    return FALSE;
  // The capacity excludes the buffer's last byte, so the terminator fits even when cb equals
  // nCapacity.
  pBuffer[cb] = '\0';
  return TRUE;
}

BOOL ReadEntry(HKEY hEntry, char (&values)[4][kMaxValue + 1]) {
  for (int v = 0; v < 4; ++v)
    if (!ReadText(hEntry, kEntryValues[v], values[v], kMaxValue)) return FALSE;
  return TRUE;
}

void ForEachEntry(HKEY hKey, const std::function<void(int, const char (*)[kMaxValue + 1])> &fn) {
  char szCount[10 + 1];
  if (!ReadText(hKey, kNumMenus, szCount, 10)) return;
  for (int i : EntryNumbers(hKey, MenuCount(szCount))) {
    char szEntry[32];
    std::snprintf(szEntry, sizeof szEntry, kEntryFormat, i);
    HKEY hEntry = nullptr;
    if (RegOpenKey(hKey, szEntry, &hEntry) != ERROR_SUCCESS) continue;
    char values[4][kMaxValue + 1];
    const bool whole = ReadEntry(hEntry, values);
    RegCloseKey(hEntry);
    // A failed read can leave later buffers unset, so fn gets null instead; the texts last only
    // until fn returns.
    fn(i, whole ? values : nullptr);
  }
}

std::vector<int> UnreadableEntries(HKEY hKey) {
  std::vector<int> numbers;
  ForEachEntry(hKey, [&](int i, const char(*values)[kMaxValue + 1]) {
    if (values == nullptr) numbers.push_back(i);
  });
  return numbers;
}

std::vector<int> AllEntryNumbers(HKEY hKey) { return EntryNumbers(hKey, INT_MAX); }

}  // namespace tolven::frame
