// What the controls share: each control class (button, edit, list box, combo box, static)
// in a file of its own, picked by the window's kind in controls.cpp, and the helpers the
// classes with lines of text have in common.
#ifndef TOLVEN_PLATFORM_AFX_QT_CONTROLS_H
#define TOLVEN_PLATFORM_AFX_QT_CONTROLS_H

#include "presenter.h"
#include "win32/invariant.h"

#include <QString>

#include <functional>
#include <span>
#include <string>

// A control class's code is reached only through the dispatch by kind, so a window of another
// kind here is a fault of the dispatch.
#define TOLVEN_ASSERT_KIND(w, k) TOLVEN_INVARIANT((w)->kind == (k))

namespace tolven::afx {

// One message a control class answers: its arguments as sent, its result as returned.
struct ControlMessage {
  UINT msg;
  LRESULT (*answer)(Window *w, WPARAM wParam, LPARAM lParam);
};

// What one control class does: its maker and window procedure, and the text it shows.  The
// text functions may be null: then the record's text is what the control shows, and a change
// of it has nothing more to show.
struct ControlClass {
  QWidget *(*make)(Window *w, QWidget *parent);
  LRESULT (*proc)(Window *w, UINT msg, WPARAM wParam, LPARAM lParam, bool &handled);
  std::string (*text)(Window *w);
  void (*showText)(Window *w, const std::string &text);  // the record already holds it
};

extern const ControlClass kButtonClass;
extern const ControlClass kEditClass;
extern const ControlClass kListBoxClass;
extern const ControlClass kComboBoxClass;
extern const ControlClass kStaticClass;

// A class's window procedure over its table of messages: handled false for any other.
LRESULT AnswerMessage(std::span<const ControlMessage> messages, Window *w, UINT msg, WPARAM wParam,
                      LPARAM lParam, bool &handled);

// Where s goes in lines kept in order, case aside: after every line equal to it.
int SortedPosition(int count, const std::function<QString(int)> &textAt, const QString &s);
// The first line from the one after startAfter, round to the start, that begins with s (or,
// exact, is s), case aside; -1 when none does.
int FindPrefix(int count, const std::function<QString(int)> &textAt, int startAfter,
               const QString &s, bool exact);
// Copies a line's text as UTF-8 with its terminator to the caller's buffer (none: only the
// length); the length without the terminator.
int CopyOut(const QString &s, LPARAM lParam);
// The text a message's lParam points to; none is the empty text.
inline const char *TextArgument(LPARAM lParam) {
  return lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
}
// Whether a message's index names one of count lines.
inline bool ValidIndex(int count, WPARAM i) {
  return static_cast<int>(i) >= 0 && static_cast<int>(i) < count;
}

}  // namespace tolven::afx

#endif  // TOLVEN_PLATFORM_AFX_QT_CONTROLS_H
