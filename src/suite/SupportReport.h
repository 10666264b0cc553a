// What the suite's windows hand to the clipboard: text in general, and the support report
// (versions, search paths, message catalogue, registry files, display) that the About box and
// the Technical Support dialog copy on Ctrl+C.
#pragma once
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

}  // namespace tolven::suite
