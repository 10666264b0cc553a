// The framework layer's private records: what a window, menu, device context and palette
// handle point to, and the presenter's entry points that the framework classes call.
#pragma once
#include <afx/afx.h>

#include "testexports.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QRect>
#include <QWidget>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QTimer;
class QMenu;
class QMenuBar;
class QMdiArea;
class QMdiSubWindow;

namespace tolven::afx {

// What any screen shows, with room to spare: the largest panels made are 15360 by 8640
// pixels, and 16384 is the widest surface common graphics hardware draws.  No window grows
// beyond kMaxWindowExtent either way (its pixels are kept in memory: 32767 by 32767 would be
// gigabytes), and a dialog template that asks for a larger dialog or control, or for a font
// whose letters would be taller than that (an em of 16384 pixels at 96 dots an inch), is
// refused.
constexpr int kMaxWindowExtent = 16384;  // pixels
constexpr int kMaxFontPoints = 12288;    // points

enum class Kind { Plain, Frame, MdiClient, MdiChild, Dialog, Button, Edit, ListBox, ComboBox, Static };

struct Window {
  HWND handle = nullptr;     // a serial number: handles of destroyed windows are never reused
  Kind kind = Kind::Plain;
  std::string className;
  QPointer<QWidget> widget;  // outermost widget (the frame, the sub-window, the control)
  QPointer<QWidget> client;  // where children go and what is painted
  CWnd *perm = nullptr;      // the attached object
  CWnd *temp = nullptr;      // wrapper made by FromHandle
  HWND parent = nullptr;     // parent of a child, owner of a top-level window
  UINT id = 0;
  DWORD style = 0, exStyle = 0;
  std::string text;          // for windows whose widget keeps no text
  HMENU menu = nullptr;      // menu bar of a frame
  std::map<UINT_PTR, QTimer *> timers;
  QImage surface;            // client-area pixels drawn through device contexts
  bool destroying = false;
  bool created = false;      // WM_CREATE answered
  bool menuSession = false;  // a menu of this window is open
  bool placementKnown = false;
  bool everShown = false;    // the window's border is known only once it has been shown
  bool placementPending = false;  // normalRect waits for the first showing to be applied
  unsigned showRequests = 0; // ShowWindow calls so far: tells whether a handler asked for one
  QRect normalRect;          // restored position, screen coordinates
  bool maximized = false, minimized = false;
  // dialogs
  UINT defId = IDOK;
  QFont font;
  int baseX = 0, baseY = 0;
  // list boxes
  int hextent = 0;
  // MDI clients: the active child as the framework sees it (see frame.cpp)
  HWND activeChild = nullptr;
  std::vector<HWND> children;  // creation order
};

Window *W(HWND h);            // null when h is not a live window
inline HWND H(Window *w) { return w ? w->handle : nullptr; }
void Register(Window *w);  // gives the record its handle

// ---- the presenter ----
// Text from the program for Qt: well-formed UTF-8 as it stands, anything else as
// Windows-1252, the platform's own code page (len -1: up to the terminating zero).
QString ToQt(const char *text, int len = -1);
void EnsureApplication();     // creates the QApplication when no one has
bool Interactive();           // a person can answer (a real display, not offscreen/minimal)
QWidget *ParentWidgetFor(HWND parent);
// Makes the record and widget for a window of the given class; null for an unknown parent.
Window *CreateWindowRecord(const CREATESTRUCT &cs);
void DestroyWindowRecord(Window *w);
// The window menu of the top-level window a window belongs to, shown where the window starts
// (null when it has none); and its menu dropped with the window.
QMenu *OpenSystemMenu(Window *w);
void ForgetSystemMenu(HWND h);
LRESULT DefaultProc(Window *w, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT Send(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
void Notify(Window *control, UINT code);  // WM_COMMAND to the parent
bool NotificationsLocked(HWND parent);
void SetLockout(HWND h);
HWND Lockout();
void ApplyDialogFont(Window *w, const QFont &font);
QRect ScreenRect();           // the screen as GetSystemMetrics reports it

// ---- controls ----
QWidget *MakeControl(Window *w, QWidget *parent);
LRESULT ControlProc(Window *w, UINT msg, WPARAM wParam, LPARAM lParam, bool &handled);
std::string ControlText(Window *w);
void SetControlText(Window *w, const std::string &text);
bool IsPushButton(Window *w);
void UpdateDefaultButton(Window *dialog);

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
void ShowMenuBar(Window *frame);  // rebuilds the frame's menu bar from its record
// Opens popup `index` of the frame's bar as a user would; fills `shown` with the result.
QMenu *OpenPopup(Window *frame, int index);
void ClosePopup(Window *frame, QMenu *menu);
void ShowStatusText(Window *frame, const std::string &text);

// A framework exception must not cross the presenter's event loop: it is shown and deleted
// where the system's code was called (window procedures, timer callbacks).
void StopException(CException *e);

// ---- MDI ----
// Makes `next` (null: none) the client's active child, with the activation messages.
void ActivateMdiChild(Window *client, HWND next);
// An MDI child is going: when it was the active one, the next child takes its place.
void MdiChildLeaving(Window *child);

// ---- drawing ----
struct DC {
  uint32_t magic = 0x20204344;  // "DC  "
  Window *wnd = nullptr;        // null: a memory or screen DC
  QImage *target = nullptr;
  HPALETTE palette = nullptr;
  COLORREF textColor = 0, bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  POINT viewportOrg{0, 0}, windowOrg{0, 0};
  POINT pos{0, 0};
  QFont font;
  CDC *perm = nullptr;
  CDC *temp = nullptr;
  bool paint = false;
  bool background = false;  // palette selected to stay in the background
};
DC *D(HDC h);
HDC MakeWindowDC(Window *w);
void ReleaseWindowDC(HDC h);
QImage &Surface(Window *w);
void PaintWindow(Window *w, QWidget *onto);  // paint event of a window with a surface
void ForgetWindowPalettes(Window *w);

// ---- modal loops and test hooks ----
struct Hooks {
  std::deque<std::function<void(CDialog *)>> modal;
  std::deque<int> messageBoxAnswers;
  std::deque<std::string> fileAnswers;
};
Hooks &TestHooks();
struct MessageBoxRecord {
  std::string text, caption;
  UINT type;
  int answer;
};
std::vector<MessageBoxRecord> &MessageBoxLog();
struct HelpRecord {
  std::string file;
  UINT command;
  std::string keyword;
  ULONG_PTR data;
  bool shown;
};
std::vector<HelpRecord> &HelpLog();
std::string HelpText();
int PresentMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
void InstallPresenters();

// ---- paths ----
std::string HostPath(const std::string &platformPath);
std::string PlatformPath(const std::string &hostPath);

}  // namespace tolven::afx

// Private access to CWnd's dispatch state and its message-map lookup.
struct AfxWndAccess {
  static LRESULT Dispatch(CWnd *w, UINT msg, WPARAM wp, LPARAM lp);
};
