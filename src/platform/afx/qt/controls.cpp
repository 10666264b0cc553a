// The system's controls over Qt widgets, one class a file: buttons (button.cpp), edits
// (edit.cpp), list boxes (listbox.cpp), combo boxes (combobox.cpp) and statics (static.cpp).
// Here each control is handed to the class of its kind, beside the helpers that the classes
// with lines of text share.
#include "controls.h"

#include <QByteArray>

#include <cstring>

namespace tolven::afx {

namespace {

// Routes four operations on a control (make, handle a message, read text, set text) through one
// lookup from the window's kind to a ControlClass. A kind with no class gets a null widget, an
// unhandled message or the record's own text. Message procedures can pass their table to
// AnswerMessage, which calls the first entry that matches. The line helpers see text only through
// a callback or a string, so they depend on no widget type.
const ControlClass *ClassOf(Kind kind) {
  switch (kind) {
    case Kind::Button:
      return &kButtonClass;
    case Kind::Edit:
      return &kEditClass;
    case Kind::ListBox:
      return &kListBoxClass;
    case Kind::ComboBox:
      return &kComboBoxClass;
    case Kind::Static:
      return &kStaticClass;
    default:
      return nullptr;
  }
}

}  // namespace

QWidget *MakeControl(Window *w, QWidget *parent) {
  const ControlClass *c = ClassOf(w->kind);
  return c ? c->make(w, parent) : nullptr;
}

LRESULT ControlProc(Window *w, UINT msg, WPARAM wParam, LPARAM lParam, bool &handled) {
  handled = false;
  const ControlClass *c = ClassOf(w->kind);
  return c ? c->proc(w, msg, wParam, lParam, handled) : 0;
}

std::string ControlText(Window *w) {
  const ControlClass *c = ClassOf(w->kind);
  return c && c->text ? c->text(w) : w->text;
}

// The record is written first: showText may be null, and an edit made later takes its first text
// from w->text.
void SetControlText(Window *w, const std::string &s) {
  w->text = s;
  const ControlClass *c = ClassOf(w->kind);
  if (c && c->showText) c->showText(w, s);
}

LRESULT AnswerMessage(std::span<const ControlMessage> messages, Window *w, UINT msg, WPARAM wParam,
                      LPARAM lParam, bool &handled) {
  for (const ControlMessage &m : messages) {
    if (m.msg != msg) continue;
    handled = true;
    return m.answer(w, wParam, lParam);
  }
  handled = false;
  return 0;
}

// Binary search that needs the lines already in this same order. For a, B, b, c and s "b": mid 2
// moves lo to 3, mid 3 moves hi to 3, and 3 is returned.
int SortedPosition(int count, const std::function<QString(int)> &textAt, const QString &s) {
  int lo = 0, hi = count;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (QString::compare(textAt(mid), s, Qt::CaseInsensitive) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

int FindPrefix(int count, const std::function<QString(int)> &textAt, int startAfter,
               const QString &s, bool exact) {
  if (count == 0) return -1;
  int start = (startAfter < -1 || startAfter >= count) ? -1 : startAfter;
  for (int n = 0; n < count; ++n) {
    int i = (start + 1 + n) % count;
    QString t = textAt(i);
    bool found = exact ? QString::compare(t, s, Qt::CaseInsensitive) == 0
                       : t.startsWith(s, Qt::CaseInsensitive);
    if (found) return i;
  }
  return -1;
}

int CopyOut(const QString &s, LPARAM lParam) {
  QByteArray b = s.toUtf8();
  // No buffer size is passed, so the caller must have room for the UTF-8 length plus one.
  if (lParam)
    std::memcpy(reinterpret_cast<char *>(lParam), b.constData(), static_cast<size_t>(b.size()) + 1);
  return static_cast<int>(b.size());
}

}  // namespace tolven::afx
