// The support report: what a person helping a user of the suite needs to know first, in one
// block of plain text that the user can paste into a message.
#include "SupportReport.h"
#include "SuiteStore.h"

#include <tolven/Version.h>
#include <win32/hives.h>
#include <znlib/znAdir.h>
#include <znlib/znDufsB.h>
#include <znlib/znErr.h>
#include <znlib/znMsg.h>
#include <znlib/znPath.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace tolven::suite {

namespace {

// "Product Version (file FileVersion)" from a module's version resource.
std::string VersionLine(const char *path) {
  CVersion version;
  // ModulePath answers an empty string when it fails, and that case ends here.
  if (path == nullptr || !*path) return "(unknown module)";
  if (!version.Initialize(path)) return std::string("no version resource [") + path + "]";
  std::string product = version.GetValue("ProductName");
  std::string productVersion = version.GetValue("ProductVersion");
  std::string fileVersion = version.GetValue("FileVersion");
  // Only the product name gets a placeholder. A missing product or file version is left out, and
  // the path in brackets closes the line either way.
  std::string line = product.empty() ? "(no product name)" : product;
  if (!productVersion.empty()) line += " " + productVersion;
  if (!fileVersion.empty()) line += " (file " + fileVersion + ")";
  return line + " [" + path + "]";
}

// A null module means the running program. A path that fills the buffer may have been cut, so it
// counts as a failure and gives an empty string.
std::string ModulePath(HMODULE module) {
  char path[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
  return n == 0 || n >= MAX_PATH ? std::string() : std::string(path, n);
}

std::string PlatformLine() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return "unknown";
  const char *family = info.dwPlatformId == VER_PLATFORM_WIN32_NT        ? "Windows NT"
                       : info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? "Windows 95"
                       : info.dwPlatformId == VER_PLATFORM_WIN32s        ? "Win32s"
                                                                         : "unknown family";
  // Outside the NT family the high word of the build number repeats the system version, so only
  // the low word is the build: 0x040003B6 gives 0x03B6, which prints as 950.
  DWORD build =
      info.dwPlatformId == VER_PLATFORM_WIN32_NT ? info.dwBuildNumber : LOWORD(info.dwBuildNumber);
  char text[256];
  std::snprintf(text, sizeof text, "%s %lu.%lu build %lu%s%s", family,
                (unsigned long)info.dwMajorVersion, (unsigned long)info.dwMinorVersion,
                (unsigned long)build, info.szCSDVersion[0] ? " " : "", info.szCSDVersion);
  std::string line = text;
  // A variable that is set but empty is reported as not set, the same as a missing one.
  const char *chosen = std::getenv("TOLVEN_PLATFORM");
  line += std::string(" (TOLVEN_PLATFORM ") + (chosen && *chosen ? chosen : "not set") + ")";
  return line;
}

// A directory entry of a search path, with a mark when there is no such folder.
std::string FolderEntry(const std::string &entry) {
  DWORD attributes = GetFileAttributesA(entry.c_str());
  // This test must come before the folder test: the failure value has all bits set, the directory
  // bit included, so a missing entry would otherwise pass as a folder.
  if (attributes == INVALID_FILE_ATTRIBUTES) return entry + "  (does not exist)";
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return entry + "  (not a folder)";
  return entry;
}

// A missing variable prints "not set" and SplitPathList answers null with an empty list, so the
// loop adds nothing. A variable that is set but empty prints just its name and a colon.
void PathSection(std::string &out, const char *name, bool bHostLists) {
  const char *value = std::getenv(name);
  out += name;
  out += value ? ":\n" : ": not set\n";
  for (const std::string &entry : SplitPathList(value, bHostLists))
    out += "  " + FolderEntry(entry) + "\n";
}

// The library's catalogue as the library finds it; empty when it finds none.
std::string FindCatalogue() {
  char path[ZN_PATH_BUF];
  return znMsgLibFilePath(path) == ZN_PATH_OK ? std::string(path) : std::string();
}

// "major.minor.patch" and the version name from a catalogue's header; empty when the file
// cannot be read as one.
std::string CatalogueVersion(const std::string &path) {
  std::string version;
  ZN_TRY(guard, ZN_ERR_ANY) {
    if (znDufsBT *data = znDufsBFopen(path.c_str(), "r")) {
      int32_t header[15] = {};
      // All 15 numbers must be read and the first must match the magic number before any other is
      // used. A short or foreign file therefore leaves the version empty.
      if (znDufsBRead(data, header, 15, ZN_DUFSB_LONG, 1) == 15 && header[0] == ZN_MSG_MAGIC) {
        char text[64];
        std::snprintf(text, sizeof text, "%d.%d.%d", (int)header[1], (int)header[2],
                      (int)header[3]);
        version = text;
        int16_t len = 0;
        char name[256];
        // header[7] is the offset of the name, stored as a 16-bit length followed by that many
        // bytes. Each check guards the next, and a length outside 1 to 255 is refused so that the
        // terminator still fits. If any fails, the number stands without a name.
        if (header[7] > 0 && znDufsBSeek(data, header[7], SEEK_SET) == 0 &&
            znDufsBRead(data, &len, 1, ZN_DUFSB_SHORT, 1) == 1 && len > 0 &&
            len < (int)sizeof name && znDufsBRead(data, name, len, ZN_DUFSB_RAW, 0) == len) {
          name[len] = '\0';
          version += std::string(" \"") + name + "\"";
        }
      }
      znDufsBClose(data);
    }
  }
  // An error raised by the library is absorbed, so a bad catalogue cannot end the whole report.
  // The version may already hold the number by then, so it is cleared to make the caller print
  // "unreadable".
  ZN_CATCH(guard) {
    guard.Absorb();
    version.clear();
  }
  return version;
}

std::string HiveLine(const char *rootName, HKEY root, std::string *folder) {
  const char *path = tolvenRegHivePath(root);
  if (path == nullptr) return std::string("  ") + rootName + ": none\n";
  std::string p = path;
  // The folder is shared by the calls for all the roots: the first hive path with a parent folder
  // sets it, and later calls leave it alone.
  if (folder->empty()) *folder = std::filesystem::path(p).parent_path().string();
  struct stat st;
  return std::string("  ") + rootName + ": " + p +
         (::stat(path, &st) == 0 ? "" : "  (not made yet)") + "\n";
}

}  // namespace

// Works in two stages: the text is cut at ";", then flush cuts host-style parts at ":". With
// bHostLists, "C:\bin; /usr/bin:/opt/x ;" gives C:\bin, /usr/bin and /opt/x; without it, the
// second part stays one entry.
std::vector<std::string> SplitPathList(const char *lpszValue, bool bHostLists) {
  std::vector<std::string> entries;
  if (lpszValue == nullptr) return entries;
  auto trimmed = [](const std::string &s) {
    const char *blanks = " \t\r\n\v\f";
    size_t a = s.find_first_not_of(blanks);
    if (a == std::string::npos) return std::string();
    return s.substr(a, s.find_last_not_of(blanks) - a + 1);
  };
  auto add = [&](const std::string &entry) {
    std::string t = trimmed(entry);
    if (!t.empty()) entries.push_back(t);
  };
  auto flush = [&](const std::string &raw) {
    std::string part = trimmed(raw);
    // Only a part that begins with "/" is cut at colons; otherwise the colon after a drive letter
    // would split "C:\bin" in two. The part is trimmed first so that a leading blank does not hide
    // the slash.
    if (!bHostLists || part.empty() || part[0] != '/') return add(part);
    size_t start = 0;
    for (size_t colon; (colon = part.find(':', start)) != std::string::npos; start = colon + 1)
      add(part.substr(start, colon - start));
    // The text after the last colon, or the whole part when it has none, is still to be added.
    add(part.substr(start));
  };
  std::string part;
  for (const char *p = lpszValue; *p; ++p) {
    if (*p == ';') {
      flush(part);
      part.clear();
    } else {
      part += *p;
    }
  }
  // The last part has no ";" after it, so the loop has not flushed it.
  flush(part);
  return entries;
}

std::string SupportReport() {
  std::string out = "Support report\n";
  out += "Tool: " + VersionLine(ModulePath(nullptr).c_str()) + "\n";
  HMODULE library = GetModuleHandleA(kLibraryModule);
  out += "Library: " +
         (library ? VersionLine(ModulePath(library).c_str()) : std::string("not loaded")) +
         " built " + __DATE__ + "\n";
  out += "Platform: " + PlatformLine() + "\n";
  const char *display = tolvenDisplayPlatform();
  out += std::string("Display: ") + (display && *display ? display : "none") + "\n";
  PathSection(out, "ADIR", false);
  PathSection(out, "PATH", true);
  const std::string catalogue = FindCatalogue();
  if (catalogue.empty()) {
    out += std::string("Message catalogue: ") + ZN_MSG_LIBNAME + "." + ZN_MSG_EXT + " not found\n";
  } else {
    const std::string version = CatalogueVersion(catalogue);
    out += "Message catalogue: " + catalogue +
           (version.empty() ? "  (unreadable)" : "  version " + version) + "\n";
  }
  // The hive lines are built before the folder line is written, although they print below it,
  // because the HiveLine calls are what fill in the folder.
  std::string folder;
  std::string hives = HiveLine("HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT, &folder);
  hives += HiveLine("HKEY_CURRENT_USER", HKEY_CURRENT_USER, &folder);
  hives += HiveLine("HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE, &folder);
  out += "Registry folder: " + (folder.empty() ? std::string("none") : folder) + "\n" + hives;
  return out;
}

// The message carries the virtual key, so 'C' matches with or without Shift. A negative key state
// means the key is down. Alt must be up because AltGr arrives as Ctrl and Alt together, and typing
// with it is not a copy.
bool IsCopyKey(HWND hDlg, const MSG *pMsg) {
  return pMsg->message == WM_KEYDOWN && pMsg->wParam == 'C' && hDlg != nullptr &&
         (pMsg->hwnd == hDlg || ::IsChild(hDlg, pMsg->hwnd)) && GetKeyState(VK_CONTROL) < 0 &&
         GetKeyState(VK_MENU) >= 0;
}

bool CopyTextToClipboard(HWND hOwner, const std::string &text) {
  // The clipboard takes only movable memory, and CF_TEXT ends at a zero byte, hence the extra byte
  // for the terminator.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (mem == nullptr) return false;
  std::memcpy(GlobalLock(mem), text.c_str(), text.size() + 1);
  GlobalUnlock(mem);
  if (!OpenClipboard(hOwner)) {
    GlobalFree(mem);
    return false;
  }
  bool ok = EmptyClipboard() && SetClipboardData(CF_TEXT, mem) != nullptr;
  // Once SetClipboardData succeeds the system owns the block and it must not be freed here. When
  // either step failed, it is still ours to free.
  if (!ok) GlobalFree(mem);
  CloseClipboard();
  return ok;
}

void AddCopyReportCommand(CWnd *pDialog) {
  // FALSE asks for the window's own copy of the menu, which may be changed. A dialog without a
  // window menu gets no entry. The "Ctrl+C" after the tab is only shown; the key itself is
  // recognised by IsCopyKey.
  if (CMenu *menu = pDialog->GetSystemMenu(FALSE)) {
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, kCopyReportCommand, "Copy Support &Report\tCtrl+C");
  }
}

bool CopyReportOnCommand(CWnd *pDialog, UINT nID) {
  // Windows uses the low four bits of a WM_SYSCOMMAND identifier itself, so they are masked off:
  // 0x7F12 still compares equal to 0x7F10. The result says that the command was ours, not that the
  // copy succeeded.
  if ((nID & 0xFFF0) != kCopyReportCommand) return false;
  CopyTextToClipboard(pDialog->m_hWnd, SupportReport());
  return true;
}

}  // namespace tolven::suite
