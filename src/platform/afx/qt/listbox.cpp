// List boxes: lines kept in the order given or sorted, one line selected or many, in one
// column or several, scrolled sideways by the extent the program sets, and filled from a
// directory.  A user's selection and double click notify the parent when the list asks for it.
#include "controls.h"

#include <QListWidget>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <cstring>
#include <string>

namespace tolven::afx {

namespace {

QListWidget *List(Window *w) { return qobject_cast<QListWidget *>(w->widget.data()); }

std::function<QString(int)> LineTexts(QListWidget *l) {
  return [l](int i) { return l->item(i)->text(); };
}

// A list box with a horizontal scroll bar scrolls sideways by the extent the program set,
// as on the platform, not by its lines' widths: every line is made as wide as the extent.
class ExtentDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setWidth(extent);
    return size;
  }
  int extent = 0;
};

// A line added at the end, or where it sorts when the list sorts; in its own colour unless that
// is CLR_INVALID.  The colour goes on before the line joins the list, where setting it costs the
// view no change to process.
LRESULT AddLine(Window *w, const std::string &s, COLORREF colour = CLR_INVALID) {
  QListWidget *l = List(w);
  auto *line = new QListWidgetItem(ToQt(s.c_str()));
  if (colour != CLR_INVALID)
    line->setForeground(QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
  QSignalBlocker block(l);
  int at = l->count();
  if (w->style & LBS_SORT) at = SortedPosition(l->count(), LineTexts(l), line->text());
  l->insertItem(at, line);
  return at;
}

// Whether LB_DIR lists a name: ordinary read-write files always, the others as the attribute
// asks; directories (listed as "[name]") only when it asks for them.
bool Listed(const WIN32_FIND_DATAA &fd, UINT attr) {
  DWORD a = fd.dwFileAttributes;
  if (a & FILE_ATTRIBUTE_DIRECTORY)
    return (attr & DDL_DIRECTORY) && std::strcmp(fd.cFileName, ".") != 0 &&
           (!(a & FILE_ATTRIBUTE_HIDDEN) || (attr & DDL_HIDDEN));
  if (!(a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
    return !(attr & DDL_EXCLUSIVE) || (attr & DDL_ARCHIVE) || attr == DDL_EXCLUSIVE;
  if ((a & FILE_ATTRIBUTE_READONLY) && !(attr & DDL_READONLY)) return false;
  if ((a & FILE_ATTRIBUTE_HIDDEN) && !(attr & DDL_HIDDEN)) return false;
  if ((a & FILE_ATTRIBUTE_SYSTEM) && !(attr & DDL_SYSTEM)) return false;
  return true;
}

LRESULT ListDirectory(Window *w, UINT attr, LPCSTR pattern) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(pattern ? pattern : "*.*", &fd);
  LRESULT last = LB_ERR;
  if (h == INVALID_HANDLE_VALUE) return LB_ERR;
  do {
    if (!Listed(fd, attr)) continue;
    bool dir = fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    last = AddLine(w, dir ? "[" + std::string(fd.cFileName) + "]" : std::string(fd.cFileName));
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return last;
}

// Line `index` of the list; null when there is none.
QListWidgetItem *LineAt(QListWidget *l, WPARAM index) {
  return ValidIndex(l->count(), index) ? l->item(static_cast<int>(index)) : nullptr;
}

// No line selected, and none current either: Qt would otherwise keep one current.
void SelectNone(QListWidget *l) {
  l->clearSelection();
  l->setCurrentItem(nullptr);
}

// ---- messages: lines ----

LRESULT AddString(Window *w, WPARAM, LPARAM text) { return AddLine(w, TextArgument(text)); }

LRESULT InsertString(Window *w, WPARAM index, LPARAM text) {
  QListWidget *l = List(w);
  int n = l->count();
  int at = static_cast<int>(index);
  if (at == -1) at = n;
  if (at < 0 || at > n) return LB_ERR;
  QSignalBlocker block(l);
  l->insertItem(at, ToQt(TextArgument(text)));
  return at;
}

LRESULT DeleteString(Window *w, WPARAM index, LPARAM) {
  QListWidget *l = List(w);
  QListWidgetItem *line = LineAt(l, index);
  if (!line) return LB_ERR;
  QSignalBlocker block(l);
  bool wasSelected = line->isSelected();
  delete l->takeItem(static_cast<int>(index));
  // The selection goes with the line; Qt would hand it to a neighbour.
  if (wasSelected && l->selectionMode() == QAbstractItemView::SingleSelection) SelectNone(l);
  return l->count();
}

LRESULT ResetContent(Window *w, WPARAM, LPARAM) {
  QListWidget *l = List(w);
  QSignalBlocker block(l);
  l->clear();
  return 0;
}

LRESULT GetCount(Window *w, WPARAM, LPARAM) { return List(w)->count(); }

LRESULT GetText(Window *w, WPARAM index, LPARAM buffer) {
  QListWidgetItem *line = LineAt(List(w), index);
  return line ? CopyOut(line->text(), buffer) : LB_ERR;
}

LRESULT GetTextLen(Window *w, WPARAM index, LPARAM) {
  QListWidgetItem *line = LineAt(List(w), index);
  return line ? static_cast<LRESULT>(line->text().toUtf8().size()) : LB_ERR;
}

LRESULT GetItemData(Window *w, WPARAM index, LPARAM) {
  QListWidgetItem *line = LineAt(List(w), index);
  return line ? static_cast<LRESULT>(line->data(Qt::UserRole).toULongLong()) : LB_ERR;
}

LRESULT SetItemData(Window *w, WPARAM index, LPARAM data) {
  QListWidgetItem *line = LineAt(List(w), index);
  if (!line) return LB_ERR;
  line->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(static_cast<qulonglong>(data)));
  return 0;
}

// The line found from the one after `after`, made the selected one when asked.
LRESULT FindLine(Window *w, WPARAM after, LPARAM text, bool exact, bool select) {
  QListWidget *l = List(w);
  int i = FindPrefix(l->count(), LineTexts(l), static_cast<int>(after),
                     ToQt(reinterpret_cast<LPCSTR>(text)), exact);
  if (i < 0) return LB_ERR;
  if (select) {
    QSignalBlocker block(l);
    l->setCurrentRow(i);
  }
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

LRESULT Dir(Window *w, WPARAM attr, LPARAM pattern) {
  return ListDirectory(w, static_cast<UINT>(attr), reinterpret_cast<LPCSTR>(pattern));
}

// ---- messages: selection ----

LRESULT GetCurSel(Window *w, WPARAM, LPARAM) {
  QListWidget *l = List(w);
  if (l->selectionMode() != QAbstractItemView::SingleSelection) return l->currentRow();
  QListWidgetItem *it = l->currentItem();
  return it && it->isSelected() ? l->row(it) : LB_ERR;
}

LRESULT SetCurSel(Window *w, WPARAM index, LPARAM) {
  QListWidget *l = List(w);
  QListWidgetItem *line = LineAt(l, index);
  QSignalBlocker block(l);
  if (!line) {  // -1 among them: no line is selected
    SelectNone(l);
    return LB_ERR;
  }
  l->setCurrentRow(static_cast<int>(index));
  l->scrollToItem(line);
  return static_cast<LRESULT>(index);
}

LRESULT GetSel(Window *w, WPARAM index, LPARAM) {
  QListWidgetItem *line = LineAt(List(w), index);
  return line ? (line->isSelected() ? 1 : 0) : LB_ERR;
}

// Index -1 selects or clears every line.
LRESULT SetSel(Window *w, WPARAM selected, LPARAM index) {
  QListWidget *l = List(w);
  int n = l->count();
  QSignalBlocker block(l);
  if (static_cast<int>(index) == -1) {
    for (int i = 0; i < n; ++i) l->item(i)->setSelected(selected != 0);
    return 0;
  }
  QListWidgetItem *line = LineAt(l, static_cast<WPARAM>(index));
  if (!line) return LB_ERR;
  line->setSelected(selected != 0);
  return 0;
}

LRESULT GetSelCount(Window *w, WPARAM, LPARAM) {
  return static_cast<LRESULT>(List(w)->selectedItems().size());
}

// ---- messages: scrolling and layout ----

LRESULT GetTopIndex(Window *w, WPARAM, LPARAM) {
  QListWidget *l = List(w);
  QListWidgetItem *it = l->itemAt(2, 2);
  return it ? l->row(it) : 0;
}

LRESULT SetTopIndex(Window *w, WPARAM index, LPARAM) {
  QListWidget *l = List(w);
  QListWidgetItem *line = LineAt(l, index);
  if (!line) return LB_ERR;
  l->scrollToItem(line, QAbstractItemView::PositionAtTop);
  return 0;
}

LRESULT GetHorizontalExtent(Window *w, WPARAM, LPARAM) { return w->hextent; }

LRESULT SetHorizontalExtent(Window *w, WPARAM extent, LPARAM) {
  QListWidget *l = List(w);
  w->hextent = static_cast<int>(extent);
  if (auto *d = dynamic_cast<ExtentDelegate *>(l->itemDelegate())) {
    d->extent = w->hextent;
    l->doItemsLayout();
  }
  return 0;
}

LRESULT SetColumnWidth(Window *w, WPARAM width, LPARAM) {
  QListWidget *l = List(w);
  if (w->style & LBS_MULTICOLUMN)
    l->setGridSize(QSize(static_cast<int>(width), l->fontMetrics().height() + 2));
  return 0;
}

LRESULT GetItemRect(Window *w, WPARAM index, LPARAM rect) {
  QListWidget *l = List(w);
  QListWidgetItem *line = LineAt(l, index);
  if (!line || !rect) return LB_ERR;
  QRect r = l->visualItemRect(line);
  *reinterpret_cast<RECT *>(rect) = RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
  return 0;
}

constexpr ControlMessage kMessages[] = {
    {LB_ADDSTRING, AddString},
    {LB_INSERTSTRING, InsertString},
    {LB_DELETESTRING, DeleteString},
    {LB_RESETCONTENT, ResetContent},
    {LB_GETCOUNT, GetCount},
    {LB_GETCURSEL, GetCurSel},
    {LB_SETCURSEL, SetCurSel},
    {LB_GETSEL, GetSel},
    {LB_SETSEL, SetSel},
    {LB_GETSELCOUNT, GetSelCount},
    {LB_GETTEXT, GetText},
    {LB_GETTEXTLEN, GetTextLen},
    {LB_GETITEMDATA, GetItemData},
    {LB_SETITEMDATA, SetItemData},
    {LB_FINDSTRING, FindString},
    {LB_FINDSTRINGEXACT, FindStringExact},
    {LB_SELECTSTRING, SelectString},
    {LB_GETTOPINDEX, GetTopIndex},
    {LB_SETTOPINDEX, SetTopIndex},
    {LB_GETHORIZONTALEXTENT, GetHorizontalExtent},
    {LB_SETHORIZONTALEXTENT, SetHorizontalExtent},
    {LB_SETCOLUMNWIDTH, SetColumnWidth},
    {LB_GETITEMRECT, GetItemRect},
    {LB_DIR, Dir},
};

LRESULT ListBoxProc(Window *w, UINT msg, WPARAM wParam, LPARAM lParam, bool &handled) {
  TOLVEN_ASSERT_KIND(w, Kind::ListBox);
  return AnswerMessage(kMessages, w, msg, wParam, lParam, handled);
}

// ---- the widget ----

QAbstractItemView::SelectionMode SelectionModeOf(DWORD style) {
  if (style & LBS_EXTENDEDSEL) return QAbstractItemView::ExtendedSelection;
  if (style & LBS_MULTIPLESEL) return QAbstractItemView::MultiSelection;
  return QAbstractItemView::SingleSelection;
}

// Lines in columns that wrap, or in one column scrolled sideways by the extent.
void LayOutLines(QListWidget *l, DWORD style) {
  if (style & LBS_MULTICOLUMN) {
    l->setFlow(QListView::TopToBottom);
    l->setWrapping(true);
    l->setResizeMode(QListView::Adjust);
  } else if (style & WS_HSCROLL) {
    l->setItemDelegate(new ExtentDelegate(l));
    l->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    l->setTextElideMode(Qt::ElideNone);  // a line wider than the extent is cut, not shortened
  }
}

QWidget *MakeListBox(Window *w, QWidget *parent) {
  TOLVEN_ASSERT_KIND(w, Kind::ListBox);
  DWORD style = w->style;
  auto *l = new QListWidget(parent);
  l->setUniformItemSizes(true);
  l->setSortingEnabled(false);
  l->setSelectionMode(SelectionModeOf(style));
  l->setHorizontalScrollBarPolicy(style & WS_HSCROLL ? Qt::ScrollBarAsNeeded
                                                     : Qt::ScrollBarAlwaysOff);
  l->setVerticalScrollBarPolicy(style & WS_VSCROLL ? Qt::ScrollBarAsNeeded
                                                   : Qt::ScrollBarAlwaysOff);
  LayOutLines(l, style);
  if (!(style & WS_BORDER)) l->setFrameShape(QFrame::NoFrame);
  l->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
  QObject::connect(l, &QListWidget::itemSelectionChanged, [w] {
    if (W(H(w)) && (w->style & LBS_NOTIFY)) Notify(w, LBN_SELCHANGE);
  });
  QObject::connect(l, &QListWidget::itemDoubleClicked, [w] {
    if (W(H(w)) && (w->style & LBS_NOTIFY)) Notify(w, LBN_DBLCLK);
  });
  return l;
}

}  // namespace

// A list box's text is the record's: its lines are its content.
const ControlClass kListBoxClass = {MakeListBox, ListBoxProc, nullptr, nullptr};

}  // namespace tolven::afx

extern "C" int tolvenListBoxAddColoredString(HWND hList, LPCSTR text, COLORREF color) {
  using namespace tolven::afx;
  Window *w = W(hList);
  if (w == nullptr || w->kind != Kind::ListBox) return LB_ERR;
  return static_cast<int>(AddLine(w, text ? text : "", color));
}
