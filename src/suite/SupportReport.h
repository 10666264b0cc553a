// What the suite's windows hand to the clipboard: text in general, and the support report
// (versions, search paths, message catalogue, registry files, display) that the About box and
// the Technical Support dialog copy on Ctrl+C.
#ifndef TOLVEN_SUITE_SUPPORTREPORT_H
#define TOLVEN_SUITE_SUPPORTREPORT_H
#include <afx/afx.h>

#include <string>
#include <vector>

namespace tolven::suite {

// Replaces the clipboard's contents with the text; false when the clipboard could not be had.
bool CopyTextToClipboard(HWND hOwner, const std::string &text);

// The entries of a search path: one per ";"-separated part, trimmed, empty parts dropped;
// with bHostLists (PATH) a part in the host's form (it begins with "/") is a ":"-separated
// list and gives one entry per directory.
std::vector<std::string> SplitPathList(const char *lpszValue, bool bHostLists);

// Ctrl+C (without Alt) as a key message of the dialog or one of its controls.
bool IsCopyKey(HWND hDlg, const MSG *pMsg);

// The support report, lines ended by "\n".
std::string SupportReport();

// The window-menu command that copies the report (a program's own command: below 0xF000,
// its low four bits clear), and the entry that gives it, added to a dialog's window menu.
constexpr UINT kCopyReportCommand = 0x7F10;
void AddCopyReportCommand(CWnd *pDialog);
// True (and the report copied) when a WM_SYSCOMMAND is that command.
bool CopyReportOnCommand(CWnd *pDialog, UINT nID);

}  // namespace tolven::suite

#endif
