// Lines of a list box in a colour of their own, and the display platform's name: small
// presenter services that the framework's classes do not cover.
#include "afximpl.h"

#include <QGuiApplication>
#include <QListWidget>

#include <string>

using namespace tolven::afx;

namespace {

// Null when the handle gives no window, another kind of control or no QListWidget, so callers test
// the result first.
QListWidget *ListOf(HWND h) {
  Window *w = W(h);
  return w && w->kind == Kind::ListBox ? qobject_cast<QListWidget *>(w->widget.data()) : nullptr;
}

COLORREF FromQColor(const QColor &c) { return RGB(c.red(), c.green(), c.blue()); }

}  // namespace

extern "C" {

BOOL tolvenListBoxSetItemColor(HWND hList, int index, COLORREF color) {
  QListWidget *l = ListOf(hList);
  // QListWidget::item() gives null outside the range, so the index is checked before use: with 3
  // lines, 0 to 2 pass.
  if (l == nullptr || index < 0 || index >= l->count()) return FALSE;
  QListWidgetItem *item = l->item(index);
  // Emptying the role returns the line to the view's own text colour, and the getter then answers
  // CLR_INVALID for it.
  if (color == CLR_INVALID) {
    item->setData(Qt::ForegroundRole, QVariant());
  } else {
    item->setForeground(QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
  }
  return TRUE;
}

COLORREF tolvenListBoxGetItemColor(HWND hList, int index) {
  QListWidget *l = ListOf(hList);
  if (l == nullptr || index < 0 || index >= l->count()) return CLR_INVALID;
  QVariant v = l->item(index)->data(Qt::ForegroundRole);
  if (!v.isValid()) return CLR_INVALID;
  // setForeground() stores a QBrush under this role, so a brush is read back.
  return FromQColor(v.value<QBrush>().color());
}

COLORREF tolvenListBoxGetBkColor(HWND hList) {
  QListWidget *l = ListOf(hList);
  if (l == nullptr) return CLR_INVALID;
  // Naming the Active group keeps the answer the same when the list is disabled.
  return FromQColor(l->palette().color(QPalette::Active, QPalette::Base));
}

LPCSTR tolvenDisplayPlatform(void) {
  // Static so that the returned pointer outlives the call; it holds only until the next call
  // reassigns the string.
  static std::string name;
  if (!QGuiApplication::instance()) return "";
  name = QGuiApplication::platformName().toStdString();
  return name.c_str();
}

}  // extern "C"
