// Edits: single-line (plain, password, aligned, framed or not) and multi-line, read-only or
// not; every change of the text notifies the parent.
#include "controls.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>

namespace tolven::afx {

namespace {

// Implements edits over two Qt widgets: ES_MULTILINE picks QPlainTextEdit or QLineEdit when the
// widget is made, and later code tells them apart by casts that give null for the other. Text is
// read from and written to whichever is there, while selection, replacement and limit act on the
// single-line widget alone. Changes in either widget come back to the parent as EN_CHANGE.
QLineEdit *LineEdit(Window *w) { return qobject_cast<QLineEdit *>(w->widget.data()); }
QPlainTextEdit *TextEdit(Window *w) { return qobject_cast<QPlainTextEdit *>(w->widget.data()); }

// ---- messages (the selection, replacement and limit are those of single-line edits) ----

LRESULT SetSel(Window *w, WPARAM from, LPARAM to) {
  QLineEdit *e = LineEdit(w);
  if (!e) return 0;
  int len = static_cast<int>(e->text().size());
  int s = static_cast<int>(from), t = static_cast<int>(to);
  // A negative start drops the selection, whatever the end is.
  if (s < 0) {
    e->deselect();
    return 0;
  }
  // A negative or too large end means the end of the text: with 5 characters, 2 to -1 selects 3
  // characters from position 2. An end before the start gives a negative length, which Qt selects
  // backwards.
  if (t < 0 || t > len) t = len;
  e->setSelection(std::min(s, len), t - std::min(s, len));
  return 0;
}

LRESULT GetSel(Window *w, WPARAM from, LPARAM to) {
  QLineEdit *e = LineEdit(w);
  int s = 0, t = 0;
  if (e && e->hasSelectedText()) {
    s = static_cast<int>(e->selectionStart());
    t = s + static_cast<int>(e->selectedText().size());
  } else if (e) {
    // With nothing selected, both ends report the cursor.
    s = t = static_cast<int>(e->cursorPosition());
  }
  if (from) *reinterpret_cast<DWORD *>(from) = static_cast<DWORD>(s);
  if (to) *reinterpret_cast<DWORD *>(to) = static_cast<DWORD>(t);
  // The packed result has 16 bits for each end; the pointers receive the whole values.
  return MAKELRESULT(s, t);
}

LRESULT ReplaceSel(Window *w, WPARAM, LPARAM text) {
  if (QLineEdit *e = LineEdit(w)) e->insert(ToQt(reinterpret_cast<LPCSTR>(text)));
  return 0;
}

LRESULT LimitText(Window *w, WPARAM limit, LPARAM) {
  // A limit of 0 stands for 32767 characters.
  if (QLineEdit *e = LineEdit(w)) e->setMaxLength(limit ? static_cast<int>(limit) : 32767);
  return 0;
}

LRESULT SetReadOnly(Window *w, WPARAM readOnly, LPARAM) {
  if (QLineEdit *e = LineEdit(w)) e->setReadOnly(readOnly != 0);
  if (readOnly)
    w->style |= ES_READONLY;
  else
    w->style &= ~static_cast<DWORD>(ES_READONLY);
  return TRUE;
}

constexpr ControlMessage kMessages[] = {
    {EM_SETSEL, SetSel},       {EM_GETSEL, GetSel},           {EM_REPLACESEL, ReplaceSel},
    {EM_LIMITTEXT, LimitText}, {EM_SETREADONLY, SetReadOnly},
};

LRESULT EditProc(Window *w, UINT msg, WPARAM wParam, LPARAM lParam, bool &handled) {
  TOLVEN_ASSERT_KIND(w, Kind::Edit);
  return AnswerMessage(kMessages, w, msg, wParam, lParam, handled);
}

// ---- the widget ----

QWidget *MakeMultiLine(Window *w, QWidget *parent) {
  auto *e = new QPlainTextEdit(parent);
  e->setPlainText(ToQt(w->text.c_str()));
  e->setReadOnly(w->style & ES_READONLY);
  // Connected after the first text is set, so making the widget sends no EN_CHANGE. The signal
  // also fires for text set by the program, not just for typing.
  QObject::connect(e, &QPlainTextEdit::textChanged, [w] {
    if (W(H(w))) Notify(w, EN_CHANGE);
  });
  return e;
}

QWidget *MakeSingleLine(Window *w, QWidget *parent) {
  DWORD style = w->style;
  auto *e = new QLineEdit(ToQt(w->text.c_str()), parent);
  e->setReadOnly(style & ES_READONLY);
  if (style & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
  // Centring wins when both alignment bits are set.
  e->setAlignment(style & ES_CENTER  ? Qt::AlignHCenter
                  : style & ES_RIGHT ? Qt::AlignRight
                                     : Qt::AlignLeft);
  e->setFrame(style & WS_BORDER);
  // The first text went in through the constructor, before this connection, so it is not reported
  // as a change.
  QObject::connect(e, &QLineEdit::textChanged, [w] {
    if (W(H(w))) Notify(w, EN_CHANGE);
  });
  return e;
}

QWidget *MakeEdit(Window *w, QWidget *parent) {
  TOLVEN_ASSERT_KIND(w, Kind::Edit);
  QWidget *widget =
      (w->style & ES_MULTILINE) ? MakeMultiLine(w, parent) : MakeSingleLine(w, parent);
  // Without WS_TABSTOP a click still gives the focus, but the Tab key passes the edit by.
  widget->setFocusPolicy((w->style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
  return widget;
}

// Typing is not copied back to w->text here, so the widget is asked first and the record serves
// only while there is no widget.
std::string EditText(Window *w) {
  TOLVEN_ASSERT_KIND(w, Kind::Edit);
  if (QLineEdit *e = LineEdit(w)) return e->text().toStdString();
  if (QPlainTextEdit *e = TextEdit(w)) return e->toPlainText().toStdString();
  return w->text;
}

void ShowEditText(Window *w, const std::string &s) {
  QString q = ToQt(s.c_str());
  if (QLineEdit *e = LineEdit(w))
    e->setText(q);
  else if (QPlainTextEdit *e = TextEdit(w))
    e->setPlainText(q);
}

}  // namespace

const ControlClass kEditClass = {MakeEdit, EditProc, EditText, ShowEditText};

}  // namespace tolven::afx
