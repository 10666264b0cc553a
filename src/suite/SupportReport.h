// What the suite's windows hand to the clipboard: text in general, and the support report
// (versions, search paths, message catalogue, registry files, display) that the About box and
// the Technical Support dialog copy on Ctrl+C.
#pragma once
#include <afx/afx.h>

#include <string>

namespace tolven::suite {

// Replaces the clipboard's contents with the text; false when the clipboard could not be had.
bool CopyTextToClipboard(HWND hOwner, const std::string &text);

// The support report, lines ended by "\n".
std::string SupportReport();

}  // namespace tolven::suite
