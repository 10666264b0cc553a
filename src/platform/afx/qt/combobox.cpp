// Combo boxes: a drop-down list with or without a field to type in, its lines in the order
// given or sorted.  A user's choice of a line and typing in the field notify the parent.
#include "controls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace tolven::afx {

namespace {

QComboBox *Combo(Window *w) { return qobject_cast<QComboBox *>(w->widget.data()); }

std::function<QString(int)> LineTexts(QComboBox *c) {
  return [c](int i) { return c->itemText(i); };
}

// Adding a line selects none when none was selected; Qt would select the first one added.
LRESULT InsertLine(QComboBox *c, int at, const QString &text) {
  QSignalBlocker block(c);
  int cur = c->currentIndex();
  c->insertItem(at, text);
  if (cur < 0) c->setCurrentIndex(-1);
  return at;
}

// Makes line i (-1: none) the selected one; the text shown in place of a line goes.
void Select(QComboBox *c, int i) {
  QSignalBlocker block(c);
  c->setCurrentIndex(i);
  c->setPlaceholderText(QString());
}

// ---- messages ----

LRESULT AddString(Window *w, WPARAM, LPARAM text) {
  QComboBox *c = Combo(w);
  QString q = ToQt(TextArgument(text));
  int at = (w->style & CBS_SORT) ? SortedPosition(c->count(), LineTexts(c), q) : c->count();
  return InsertLine(c, at, q);
}

LRESULT InsertString(Window *w, WPARAM index, LPARAM text) {
  QComboBox *c = Combo(w);
  int n = c->count();
  int at = static_cast<int>(index) == -1 ? n : static_cast<int>(index);
  if (at < 0 || at > n) return CB_ERR;
  return InsertLine(c, at, ToQt(TextArgument(text)));
}

LRESULT DeleteString(Window *w, WPARAM index, LPARAM) {
  QComboBox *c = Combo(w);
  if (!ValidIndex(c->count(), index)) return CB_ERR;
  QSignalBlocker block(c);
  c->removeItem(static_cast<int>(index));
  return c->count();
}

LRESULT ResetContent(Window *w, WPARAM, LPARAM) {
  QComboBox *c = Combo(w);
  QSignalBlocker block(c);
  c->clear();
  return CB_OKAY;
}

LRESULT GetCount(Window *w, WPARAM, LPARAM) { return Combo(w)->count(); }

LRESULT GetCurSel(Window *w, WPARAM, LPARAM) {
  QComboBox *c = Combo(w);
  return c->currentIndex() >= 0 ? c->currentIndex() : CB_ERR;
}

LRESULT SetCurSel(Window *w, WPARAM index, LPARAM) {
  QComboBox *c = Combo(w);
  bool valid = ValidIndex(c->count(), index);
  Select(c, valid ? static_cast<int>(index) : -1);
  return valid ? static_cast<LRESULT>(index) : CB_ERR;
}

LRESULT GetLBText(Window *w, WPARAM index, LPARAM buffer) {
  QComboBox *c = Combo(w);
  if (!ValidIndex(c->count(), index)) return CB_ERR;
  return CopyOut(c->itemText(static_cast<int>(index)), buffer);
}

LRESULT GetLBTextLen(Window *w, WPARAM index, LPARAM) {
  QComboBox *c = Combo(w);
  if (!ValidIndex(c->count(), index)) return CB_ERR;
  return static_cast<LRESULT>(c->itemText(static_cast<int>(index)).toUtf8().size());
}

LRESULT GetItemData(Window *w, WPARAM index, LPARAM) {
  QComboBox *c = Combo(w);
  if (!ValidIndex(c->count(), index)) return CB_ERR;
  return static_cast<LRESULT>(c->itemData(static_cast<int>(index)).toULongLong());
}

LRESULT SetItemData(Window *w, WPARAM index, LPARAM data) {
  QComboBox *c = Combo(w);
  if (!ValidIndex(c->count(), index)) return CB_ERR;
  c->setItemData(static_cast<int>(index),
                 QVariant::fromValue<qulonglong>(static_cast<qulonglong>(data)));
  return CB_OKAY;
}

// The line found from the one after `after`, made the selected one when asked.
LRESULT FindLine(Window *w, WPARAM after, LPARAM text, bool exact, bool select) {
  QComboBox *c = Combo(w);
  int i = FindPrefix(c->count(), LineTexts(c), static_cast<int>(after),
                     ToQt(reinterpret_cast<LPCSTR>(text)), exact);
  if (i < 0) return CB_ERR;
  if (select) Select(c, i);
  return i;
}

LRESULT FindString(Window *w, WPARAM after, LPARAM text) {
  return FindLine(w, after, text, false, false);
}

LRESULT FindStringExact(Window *w, WPARAM after, LPARAM text) {
  return FindLine(w, after, text, true, false);
}

LRESULT SelectString(Window *w, WPARAM after, LPARAM text) {
  return FindLine(w, after, text, false, true);
}

LRESULT ShowDropDown(Window *w, WPARAM show, LPARAM) {
  QComboBox *c = Combo(w);
  if (show)
    c->showPopup();
  else
    c->hidePopup();
  return TRUE;
}

constexpr ControlMessage kMessages[] = {
    {CB_ADDSTRING, AddString},
    {CB_INSERTSTRING, InsertString},
    {CB_DELETESTRING, DeleteString},
    {CB_RESETCONTENT, ResetContent},
    {CB_GETCOUNT, GetCount},
    {CB_GETCURSEL, GetCurSel},
    {CB_SETCURSEL, SetCurSel},
    {CB_GETLBTEXT, GetLBText},
    {CB_GETLBTEXTLEN, GetLBTextLen},
    {CB_GETITEMDATA, GetItemData},
    {CB_SETITEMDATA, SetItemData},
    {CB_FINDSTRING, FindString},
    {CB_FINDSTRINGEXACT, FindStringExact},
    {CB_SELECTSTRING, SelectString},
    {CB_SHOWDROPDOWN, ShowDropDown},
};

LRESULT ComboBoxProc(Window *w, UINT msg, WPARAM wParam, LPARAM lParam, bool &handled) {
  TOLVEN_ASSERT_KIND(w, Kind::ComboBox);
  return AnswerMessage(kMessages, w, msg, wParam, lParam, handled);
}

// ---- the widget and its text ----

QWidget *MakeComboBox(Window *w, QWidget *parent) {
  TOLVEN_ASSERT_KIND(w, Kind::ComboBox);
  auto *c = new QComboBox(parent);
  DWORD t = w->style & 3;
  c->setEditable(t == CBS_DROPDOWN || t == CBS_SIMPLE);
  c->setInsertPolicy(QComboBox::NoInsert);
  QObject::connect(c, &QComboBox::activated, [w] {
    if (W(H(w))) Notify(w, CBN_SELCHANGE);
  });
  if (QLineEdit *e = c->lineEdit()) {
    e->setText(ToQt(w->text.c_str()));
    QObject::connect(e, &QLineEdit::textEdited, [w] {
      if (W(H(w))) Notify(w, CBN_EDITCHANGE);
    });
  }
  return c;
}

// A list without a field shows the selected line, or else the text the program set.
std::string ComboText(Window *w) {
  TOLVEN_ASSERT_KIND(w, Kind::ComboBox);
  QComboBox *c = Combo(w);
  if (!c) return w->text;
  if (c->isEditable()) return c->currentText().toStdString();
  return (c->currentIndex() >= 0 ? c->currentText() : c->placeholderText()).toStdString();
}

// A list without a field selects the line of that text, or shows the text in place of one.
void ShowComboText(Window *w, const std::string &s) {
  QComboBox *c = Combo(w);
  if (!c) return;
  QString q = ToQt(s.c_str());
  QSignalBlocker block(c);
  if (c->isEditable()) {
    c->setEditText(q);
  } else {
    int i = c->findText(q, Qt::MatchFixedString);
    c->setCurrentIndex(i);
    c->setPlaceholderText(i < 0 ? q : QString());
  }
}

}  // namespace

const ControlClass kComboBoxClass = {MakeComboBox, ComboBoxProc, ComboText, ShowComboText};

}  // namespace tolven::afx
