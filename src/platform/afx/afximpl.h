// The framework layer's private records: what a window and a menu handle point to as the
// framework classes see them, and the presenter's entry points that they call.  Nothing here
// knows the toolkit: the presenter's own parts of a window (its widgets, pixels, font) are
// in qt/presenter.h.
#ifndef TOLVEN_PLATFORM_AFX_AFXIMPL_H
#define TOLVEN_PLATFORM_AFX_AFXIMPL_H
#include <afx/afx.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tolven::afx {

// What any screen shows, with room to spare: the largest panels made are 15360 by 8640
// pixels, and 16384 is the widest surface common graphics hardware draws.  No window grows
// beyond kMaxWindowExtent either way (its pixels are kept in memory: 32767 by 32767 would be
// gigabytes), and a dialog template that asks for a larger dialog or control, or for a font
// whose letters would be taller than that (an em of 16384 pixels at 96 dots an inch), is
// refused.
constexpr int kMaxWindowExtent = 16384;  // pixels
constexpr int kMaxFontPoints = 12288;    // points

enum class Kind {
  Plain,
  Frame,
  MdiClient,
  MdiChild,
  Dialog,
  Button,
  Edit,
  ListBox,
  ComboBox,
  Static
};

// A window as the framework level keeps it; the presenter's record (Window) adds the widgets
// that show it.
struct WindowRecord {
  HWND handle = nullptr;  // a serial number: handles of destroyed windows are never reused
  Kind kind = Kind::Plain;
  std::string className;
  CWnd *perm = nullptr;   // the attached object
  CWnd *temp = nullptr;   // wrapper made by FromHandle
  HWND parent = nullptr;  // parent of a child, owner of a top-level window
  UINT id = 0;
  DWORD style = 0, exStyle = 0;
  std::string text;      // for windows whose widget keeps no text
  HMENU menu = nullptr;  // menu bar of a frame
  bool destroying = false;
  bool created = false;      // WM_CREATE answered
  bool menuSession = false;  // a menu of this window is open
  bool placementKnown = false;
  bool everShown = false;         // the window's border is known only once it has been shown
  bool placementPending = false;  // normalRect waits for the first showing to be applied
  unsigned showRequests = 0;      // ShowWindow calls so far: tells whether a handler asked for one
  bool maximized = false, minimized = false;
  // dialogs
  UINT defId = IDOK;
  int baseX = 0, baseY = 0;
  // list boxes
  int hextent = 0;
  // MDI clients: the active child as the framework sees it (see frame.cpp)
  HWND activeChild = nullptr;
  std::vector<HWND> children;  // creation order
};

WindowRecord *Record(HWND h);  // null when h is not a live window
inline HWND H(const WindowRecord *w) { return w ? w->handle : nullptr; }

// ---- the presenter ----
void EnsureApplication();  // creates the application object of the toolkit when no one has
bool Interactive();        // a person can answer (a real display, not offscreen/minimal)
// Makes the record and widget for a window of the given class; null for an unknown parent.
WindowRecord *CreateWindowRecord(const CREATESTRUCT &cs);
void DestroyWindowRecord(WindowRecord *w);
LRESULT DefaultProc(WindowRecord *w, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT Send(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
bool NotificationsLocked(HWND parent);
void SetLockout(HWND h);
HWND Lockout();
RECT ScreenArea();  // the screen as GetSystemMetrics reports it

// ---- the event loops (qt/loop.cpp) ----
// Runs the program's loop until keepRunning, asked every few milliseconds, says no.
void RunEventLoop(const std::function<bool()> &keepRunning);
// Handles the events that are waiting; PumpEvents also the deletions they leave behind.
void HandleWaitingEvents();
void PumpEvents();
// Runs a modal loop: `loop` names it while it runs, for EndModalLoop; first() is called once
// the loop has started, and the loop is not entered when ended() holds by then.
void RunModalLoop(void *&loop, const std::function<void()> &first,
                  const std::function<bool()> &ended);
void EndModalLoop(void *loop);

// ---- dialogs (qt/dialogview.cpp) ----
// Measures the template's font as the dialog manager does: the average character width and
// height in pixels, in baseX and baseY.
void MeasureDialogFont(const std::string &face, int pointSize, int &baseX, int &baseY);
// Gives a dialog the template's font (its controls inherit it) and the base units measured.
void ApplyDialogFont(WindowRecord *dialog, const std::string &face, int pointSize);
// Places and sizes a dialog's widget in pixels.
void PlaceDialog(WindowRecord *dialog, int x, int y, int cx, int cy);
// A control made from a template stays hidden unless it asks to be visible.
void HideUnlessVisible(WindowRecord *control);
void RefreshDefaultButton(WindowRecord *dialog);
// Moves the focus to the next (or previous) control in the dialog's tab order.
void MoveDialogFocus(WindowRecord *dialog, bool forward);

// ---- menus ----
struct MenuItem {
  UINT flags = 0;
  UINT id = 0;
  std::string text;
  HMENU sub = nullptr;
};
struct Menu {
  uint32_t magic = 0x554E454D;  // "MENU"
  HMENU handle = nullptr;       // a serial number, never reused
  bool popup = false;
  std::vector<MenuItem> items;
  CMenu *perm = nullptr;
  CMenu *temp = nullptr;
};
Menu *M(HMENU h);
void ShowMenuBar(WindowRecord *frame);  // rebuilds the frame's menu bar from its record
void ShowStatusText(WindowRecord *frame, const std::string &text);

// A framework exception must not cross the presenter's event loop: it is shown and deleted
// where the system's code was called (window procedures, timer callbacks).
void StopException(CException *e);

// ---- MDI (frame.cpp, qt/mdi.cpp) ----
// Makes `next` (null: none) the client's active child, with the activation messages.
void ActivateMdiChild(WindowRecord *client, HWND next);
// An MDI child is going: when it was the active one, the next child takes its place.
void MdiChildLeaving(WindowRecord *child);
// The client follows the children that the user (or MDINext) activates.
void FollowMdiActivation(WindowRecord *client);
// Shows the child as the client's active sub-window.
void ShowActiveMdiChild(WindowRecord *client, WindowRecord *child);
enum class MdiArrangement { Next, Cascade, Tile };
void ArrangeMdiChildren(HWND client, MdiArrangement how);

// ---- modal loops and test hooks ----
struct Hooks {
  std::deque<std::function<void(CDialog *)>> modal;
  std::deque<int> messageBoxAnswers;
  std::deque<std::string> fileAnswers;
};
Hooks &TestHooks();
// What a test driver reads back is kept only while one is attached (qt/testseam.h), so that a
// program nobody drives does not keep every box and help request it ever showed.
void RecordMessageBox(LPCSTR text, LPCSTR caption, UINT type, int answer);
void RecordHelpRequest(const std::string &file, UINT command, const std::string &keyword,
                       ULONG_PTR data, bool shown);
void InstallPresenters();
// Text of a template (UTF-16) as the program's strings keep it (UTF-8).
std::string FromUtf16(const std::u16string &text);

// ---- paths ----
std::string HostPath(const std::string &platformPath);
std::string PlatformPath(const std::string &hostPath);

}  // namespace tolven::afx

// Private access to CWnd's dispatch state and its message-map lookup.
struct AfxWndAccess {
  static LRESULT Dispatch(CWnd *w, UINT msg, WPARAM wp, LPARAM lp);
};

#endif
