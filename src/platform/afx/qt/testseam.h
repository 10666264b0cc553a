// The test-driving library's way into the framework layer: the widgets that show a window,
// what the framework keeps of it, its menus, the answers queued for modal loops, message
// boxes and file dialogs, and what was recorded while a driver is attached.  Exported from
// libtolven-afx for libtolven-afx-testing alone; not installed.
#ifndef TOLVEN_PLATFORM_AFX_QT_TESTSEAM_H
#define TOLVEN_PLATFORM_AFX_QT_TESTSEAM_H
#include <afx/afx.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QMenu;
class QString;
class QWidget;

namespace tolven::afxseam {

// Message boxes and help requests are recorded from Attach to Detach only.
TOLVEN_EXPORT void Attach();
TOLVEN_EXPORT void Detach();
TOLVEN_EXPORT bool Attached();

// ---- windows ----
TOLVEN_EXPORT void EnsureApplication();
TOLVEN_EXPORT QString ToQt(const char *text);  // the program's text as the presenter shows it
TOLVEN_EXPORT QWidget *Widget(HWND h);         // outermost widget; null for no live window
TOLVEN_EXPORT QWidget *ClientWidget(HWND h);   // where children go and what is painted, or null
TOLVEN_EXPORT HWND HandleOf(const QWidget *widget);  // null for a widget of no window
struct WindowFacts {
  const char *kind;  // "BUTTON", "EDIT", "LISTBOX", "COMBOBOX", "STATIC", "DIALOG", "FRAME", ...
  UINT id;
  DWORD style;
  bool pushButton;  // a button Enter could press
  bool frame;       // a frame window (its client area is what a capture shows)
};
TOLVEN_EXPORT bool Facts(HWND h, WindowFacts *out);  // false for no live window
TOLVEN_EXPORT std::vector<HWND> Children(HWND h);    // creation order

// ---- menus ----
TOLVEN_EXPORT QMenu *OpenPopup(HWND frame, int index);
TOLVEN_EXPORT void ClosePopup(HWND frame, QMenu *menu);

// ---- answers ----
TOLVEN_EXPORT void QueueModalAction(std::function<void(CDialog *)> fn);
TOLVEN_EXPORT size_t PendingModalActions();
TOLVEN_EXPORT void QueueMessageBoxAnswer(int answer);
TOLVEN_EXPORT void QueueFileAnswer(const std::string &path);

// ---- records ----
struct MessageBoxRecord {
  std::string text, caption;
  UINT type;
  int answer;
};
struct HelpRecord {
  std::string file;
  UINT command;
  std::string keyword;
  ULONG_PTR data;
  bool shown;
};
TOLVEN_EXPORT const std::vector<MessageBoxRecord> &MessageBoxes();
TOLVEN_EXPORT void ClearMessageBoxes();  // and the answers not used yet
TOLVEN_EXPORT const std::vector<HelpRecord> &HelpRequests();
TOLVEN_EXPORT void ClearHelpRequests();
TOLVEN_EXPORT std::string HelpViewerText();

}  // namespace tolven::afxseam

#endif
