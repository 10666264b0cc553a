// The presenter's private header: the toolkit's side of a window (the widgets that show it,
// its pixels, timers and font), device contexts, and the entry points that pass widgets,
// fonts or menus between the presenter's files.  Only files under qt/ include it.
#ifndef TOLVEN_PLATFORM_AFX_QT_PRESENTER_H
#define TOLVEN_PLATFORM_AFX_QT_PRESENTER_H
#include "afximpl.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QRect>
#include <QWidget>

#include <map>
#include <string>

class QMenu;
class QObject;
class QTimer;

namespace tolven::afx {

// The property that ties a widget of ours to the window it shows (its HWND).
inline constexpr char kHwndProperty[] = "tolvenHwnd";
// The window a widget shows, by that property (null for a widget of no window).
HWND HandleOf(const QObject *widget);

struct Window : WindowRecord {
  QPointer<QWidget> widget;  // outermost widget (the frame, the sub-window, the control)
  QPointer<QWidget> client;  // where children go and what is painted
  std::map<UINT_PTR, QTimer *> timers;
  QImage surface;    // client-area pixels drawn through device contexts
  QRect normalRect;  // restored position, screen coordinates
  QFont font;        // dialogs: the template's font
};

Window *W(HWND h);  // null when h is not a live window
// Every record is the presenter's: the framework level's view of it is only narrower.
inline Window *WindowOf(WindowRecord *r) { return static_cast<Window *>(r); }
void Register(Window *w);  // gives the record its handle

// Text from the program for Qt: well-formed UTF-8 as it stands, anything else as
// Windows-1252, the platform's own code page (len -1: up to the terminating zero).
QString ToQt(const char *text, int len = -1);
QWidget *ParentWidgetFor(HWND parent);
// The window menu of the top-level window a window belongs to, shown where the window starts
// (null when it has none); and its menu dropped with the window.
QMenu *OpenSystemMenu(Window *w);
void ForgetSystemMenu(HWND h);
void Notify(Window *control, UINT code);  // WM_COMMAND to the parent
QRect ScreenRect();                       // the screen as GetSystemMetrics reports it

// ---- controls ----
QWidget *MakeControl(Window *w, QWidget *parent);
LRESULT ControlProc(Window *w, UINT msg, WPARAM wParam, LPARAM lParam, bool &handled);
std::string ControlText(Window *w);
void SetControlText(Window *w, const std::string &text);
bool IsPushButton(Window *w);
void UpdateDefaultButton(Window *dialog);

// ---- menus ----
// Opens popup `index` of the frame's bar as a user would; fills `shown` with the result.
QMenu *OpenPopup(Window *frame, int index);
void ClosePopup(Window *frame, QMenu *menu);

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

// ---- message boxes and help ----
std::string HelpText();  // what the help viewer shows (empty when it is closed)
int PresentMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

}  // namespace tolven::afx

#endif
