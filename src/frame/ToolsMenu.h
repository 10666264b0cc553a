// What the frame's reading side and the Customize dialog's writing side of the Tools menus
// share: where a tool's two menus live and the names of their values.
#ifndef TOLVEN_FRAME_TOOLSMENU_H
#define TOLVEN_FRAME_TOOLSMENU_H
#include <tolven/CustomFrameWnd.h>

#include <functional>
#include <vector>

namespace tolven::frame {

// "Software\Zentrava\<menu key name>\Customize", the same path below both roots.
CString MenuKeyPath(LPCSTR lpszMenuKey);
// Win32s keeps only a user menu, under HKEY_CLASSES_ROOT; the platform is asked at each call.
BOOL IsWin32s();
HKEY UserMenuRoot();
// Opens the menu key, creating it when missing.
LONG OpenMenuKey(HKEY hRoot, LPCSTR lpszKey, HKEY *phKey);
// "NUM_MENUS" as the run-time library's atoi reads it: leading blanks, a sign, the digits up
// to the first other character, 0 without digits, and a value beyond the int range held at
// the nearest end of it.
int MenuCount(const char *lpszText);
// The entry numbers worth trying for a count of nCount, in rising order: all of them when the
// key has at least that many subkeys, else only those below nCount of the "Menu_%d" subkeys it
// holds, so that a damaged "NUM_MENUS" costs no walk over two billion numbers.
std::vector<int> EntryNumbers(HKEY hKey, int nCount);
// Reads a value as text into a buffer of nCapacity + 1 bytes, terminated at the length the
// registry returns; a missing value or one longer than nCapacity bytes gives FALSE.
BOOL ReadText(HKEY hKey, LPCSTR lpszName, char *pBuffer, DWORD nCapacity);

// The most bytes an entry value may hold and still be read back.
constexpr int kMaxValue = 255;
// The four values of an entry subkey, in the order of kEntryValues; FALSE at the first one
// that is missing or too long.
BOOL ReadEntry(HKEY hEntry, char (&values)[4][kMaxValue + 1]);
// Opens, in rising order, each entry subkey that the count names and that exists, and calls
// fn with its number and values (null when it cannot be read back whole); nothing without a
// count.
void ForEachEntry(HKEY hKey, const std::function<void(int, const char (*)[kMaxValue + 1])> &fn);
// The numbers of the entry subkeys that the count names and that exist but cannot be read
// back whole, in rising order: entries a reader leaves out, which a writer must keep.
std::vector<int> UnreadableEntries(HKEY hKey);
// Every subkey of the menu key that is named as an entry, whatever the count says.
std::vector<int> AllEntryNumbers(HKEY hKey);

// What choosing an entry starts, worked out as the run itself does: the program file the
// command resolves to (the command as it stands when nothing is found), the command line with
// the arguments through the frame's hook, and the directory (none when the hook says so).
// False when the hook drops the command.
struct ToolsRun {
  CString strProgram;
  bool bFound = false;
  CString strCommandLine;
  CString strDirectory;
  bool bDirectory = false;
};
bool PlanRun(CCustomFrameWnd *pFrame, const CMenuItem &item, ToolsRun *pRun);

extern const char kNumMenus[];     // "NUM_MENUS"
extern const char kEntryFormat[];  // "Menu_%d"
// The four values of an entry, in the order they are read and written.
extern const char *const kEntryValues[4];

}  // namespace tolven::frame

#endif
