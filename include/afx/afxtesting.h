// Driving windows and dialogs without a person: clicks, typing, list selection, menus,
// answers to message boxes and file dialogs, actions inside modal loops, captures, and the
// state of every control.  Works under Qt's offscreen platform and under a real display.
#ifndef TOLVEN_AFX_AFXTESTING_H
#define TOLVEN_AFX_AFXTESTING_H

#include <afx/afx.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What a test program's main calls, when it is there, before running the tests: this library
// defines it to call Prepare.
TOLVEN_API void tolven_test_prepare(int *argc, char **argv);

namespace tolven::afxtest {

// ---- the process ----
// Creates the application object (QApplication) and installs the presenters; called by
// tolven_test_prepare, which this library defines for every test program that links it.
TOLVEN_EXPORT void Prepare(int *argc, char **argv);
// Handles waiting events (timers, posted messages) for about ms milliseconds.
TOLVEN_EXPORT void ProcessEvents(int ms = 0);
// Handles events until pred() holds or timeoutMs passes; returns pred().
TOLVEN_EXPORT bool WaitFor(const std::function<bool()> &pred, int timeoutMs = 5000);

// ---- acting as the user ----
TOLVEN_EXPORT bool Click(CWnd *pControl);  // a push, radio or check button
TOLVEN_EXPORT bool Click(CWnd *pDialog, int nID);
TOLVEN_EXPORT bool DoubleClick(CWnd *pControl);
// Key by key at the end of the text.
TOLVEN_EXPORT bool TypeText(CWnd *pEdit, const std::string &text);
TOLVEN_EXPORT bool ClearText(CWnd *pEdit);              // selects all and deletes, as a user would
TOLVEN_EXPORT bool SelectLine(CWnd *pList, int index);  // list or combo box: a click on the line
TOLVEN_EXPORT bool DoubleClickLine(CWnd *pList, int index);
TOLVEN_EXPORT bool PressKey(CWnd *pWnd, UINT vk);  // VK_RETURN, VK_ESCAPE, VK_TAB, VK_F1, ...
// The same with modifier keys held down (kShift | kControl | kAlt); letters and digits are
// their upper-case codes ('C'), function keys VK_F1 to VK_F12.
enum : unsigned { kShift = 1, kControl = 2, kAlt = 4 };
TOLVEN_EXPORT bool PressKey(CWnd *pWnd, UINT vk, unsigned modifiers);
TOLVEN_EXPORT bool CloseBox(CWnd *pWnd);  // the window's close button
TOLVEN_EXPORT bool Focus(CWnd *pWnd);
TOLVEN_EXPORT bool Activate(CWnd *pTopLevel);  // makes a top-level window the active one
// Sends WM_QUERYENDSESSION / WM_ENDSESSION to every top-level window, as at logout.
TOLVEN_EXPORT void EndSession(bool bEnding);

// ---- menus ----
struct MenuLine {
  std::string text;  // as shown, with its & marks; empty for a separator
  UINT id;           // 0 for a separator, (UINT)-1 for a popup
  bool enabled;
  bool checked;
  bool separator;
};
// Opens popup `index` of the window's menu bar as a click on the bar would (WM_INITMENU,
// WM_INITMENUPOPUP, command-state updates) and gives its lines as shown; the popup is closed
// again before returning.
TOLVEN_EXPORT std::vector<MenuLine> OpenMenu(CWnd *pFrame, int index);
// The window menu of a top-level window, opened by Alt+Space as a person opens it, and its
// lines as shown (closed again before returning); empty when Alt+Space opens none.
TOLVEN_EXPORT std::vector<MenuLine> OpenSystemMenu(CWnd *pWnd);
// Opens it the same way and chooses the command; false when it is not there or disabled.
TOLVEN_EXPORT bool ChooseSystemMenuItem(CWnd *pWnd, UINT nID);
// Opens the popup and chooses the line with that id; false when missing or disabled.
TOLVEN_EXPORT bool ChooseMenuItem(CWnd *pFrame, int popupIndex, UINT nID);
// Opens the popup and moves the mouse over the line with that id; gives the frame's status
// line while the line is highlighted (the popup is closed again afterwards).
TOLVEN_EXPORT std::string HoverMenuItem(CWnd *pFrame, int popupIndex, UINT nID);

// ---- modal loops, message boxes, file dialogs ----
// The next modal dialog runs fn inside its loop once OnInitDialog is done; fn acts on the
// dialog (clicks, typing) and normally ends it.  Queued actions apply to successive dialogs.
TOLVEN_EXPORT void OnNextModal(std::function<void(CDialog *pDialog)> fn);
// Modal actions queued but not used yet.
TOLVEN_EXPORT size_t PendingModalActions();

struct MessageBoxCall {
  std::string text;
  std::string caption;
  UINT type;   // MB_ flags as given
  int answer;  // what the box returned
};
// The next message boxes answer these, in order (IDOK, IDYES...); without a queued answer a
// box under test gives its default button's answer.  Every box is recorded.
TOLVEN_EXPORT void AnswerMessageBox(int answer);
TOLVEN_EXPORT const std::vector<MessageBoxCall> &MessageBoxes();
TOLVEN_EXPORT void ClearMessageBoxes();

// The next file dialog chooses this path (platform or host form); an empty string cancels.
TOLVEN_EXPORT void AnswerFileDialog(const std::string &path);

// ---- help ----
struct HelpRequest {
  std::string file;     // the help file as asked for
  UINT command;         // HELP_CONTENTS, HELP_KEY, HELP_CONTEXT, ...
  std::string keyword;  // for HELP_KEY
  ULONG_PTR data;
  bool shown;  // the viewer found the file and shows it
};
TOLVEN_EXPORT const std::vector<HelpRequest> &HelpRequests();
TOLVEN_EXPORT void ClearHelpRequests();
// The text the help viewer shows at present (empty when it is closed).
TOLVEN_EXPORT std::string HelpViewerText();

// ---- reading state ----
struct ControlState {
  HWND hWnd;
  int id;
  std::string className;  // "BUTTON", "EDIT", "LISTBOX", "COMBOBOX", "STATIC", "DIALOG", ...
  DWORD style;
  std::string text;
  bool visible;
  bool enabled;
  bool focused;
  bool isDefault;                  // the push button Enter would press
  int checked;                     // BST_* for buttons
  RECT rect;                       // in the parent's client coordinates, pixels
  std::vector<std::string> items;  // list and combo lines
  int curSel;
};
TOLVEN_EXPORT ControlState State(CWnd *pWnd);
TOLVEN_EXPORT ControlState State(HWND hWnd);
// Every child control of a window, in creation (tab) order.
TOLVEN_EXPORT std::vector<ControlState> Controls(CWnd *pWnd);

// The clipboard's text as the program would read it (CF_TEXT); empty when it holds none.
TOLVEN_EXPORT std::string ClipboardText();

// ---- capture ----
struct TOLVEN_EXPORT Image {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;  // row by row, top row first
  COLORREF Pixel(int x, int y) const;
  bool IsBlank() const;  // a single colour throughout
  bool SavePng(const std::string &path) const;
};
// Renders the window as it would appear on the screen (frame excluded).
TOLVEN_EXPORT Image Capture(CWnd *pWnd);
TOLVEN_EXPORT bool CapturePng(CWnd *pWnd, const std::string &path);

// ---- dialog templates in memory ----
// Builds DIALOG (or DIALOGEX) template bytes, for tests that do not carry a resource.
class TOLVEN_EXPORT TemplateBuilder {
 public:
  TemplateBuilder(DWORD style, int x, int y, int cx, int cy, const std::string &caption,
                  const std::string &font = "MS Sans Serif", int pointSize = 8, bool ex = false);
  TemplateBuilder &Control(const std::string &cls, const std::string &text, int id, DWORD style,
                           int x, int y, int cx, int cy, DWORD exStyle = 0);
  const std::vector<uint8_t> &Bytes();

 private:
  std::vector<uint8_t> m_bytes;
  bool m_ex;
  size_t m_countAt;
  int m_count;
  void Word(uint16_t w);
  void Dword(uint32_t d);
  void Text(const std::string &s);
  void Align();
};

}  // namespace tolven::afxtest

#endif
