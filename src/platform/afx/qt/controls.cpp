// The system's controls over Qt widgets: buttons (push, default, check, radio groups, group
// boxes, owner-drawn), static texts and frames, edits, list boxes and combo boxes, with their
// messages and the notifications a user's own actions send to the parent.
#include "afximpl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstring>
#include <memory>

namespace tolven::afx {

LRESULT ControlProcAdd(Window *w, const std::string &s);

static LRESULT ControlProcState(Window *w) {
  bool handled = false;
  return ControlProc(w, BM_GETCHECK, 0, 0, handled);
}

namespace {

DWORD ButtonType(Window *w) { return w->style & BS_TYPEMASK; }

bool IsRadio(Window *w) {
  DWORD t = ButtonType(w);
  return w->kind == Kind::Button && (t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON);
}

// The text a control shows: the system's & marks become Qt's only where Qt understands them.
QString LabelText(const std::string &s, bool prefix) {
  if (!prefix) return ToQt(s.c_str());
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      if (i + 1 < s.size() && s[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += s[i];
  }
  return ToQt(out.c_str());
}

// The siblings that make up w's group: from the control with WS_GROUP at or before it up to
// the next control with WS_GROUP.
std::vector<Window *> GroupOf(Window *w) {
  std::vector<Window *> group;
  Window *parent = W(w->parent);
  if (!parent) return {w};
  auto &kids = parent->children;
  auto it = std::find(kids.begin(), kids.end(), H(w));
  if (it == kids.end()) return {w};
  auto start = it;
  while (start != kids.begin() && !(W(*start) && (W(*start)->style & WS_GROUP))) --start;
  for (auto k = start; k != kids.end(); ++k) {
    Window *c = W(*k);
    if (!c) continue;
    if (k != start && (c->style & WS_GROUP)) break;
    group.push_back(c);
  }
  return group;
}

class OwnerDrawButton : public QPushButton {
 public:
  OwnerDrawButton(Window *w, QWidget *parent) : QPushButton(parent), m_w(w) {}

 protected:
  void paintEvent(QPaintEvent *) override {
    if (!W(H(m_w))) return;
    QImage &img = Surface(m_w);
    img.fill(palette().color(QPalette::Button));
    UINT state = 0;
    if (isDown()) state |= ODS_SELECTED;
    if (!isEnabled()) state |= ODS_DISABLED | ODS_GRAYED;
    if (hasFocus()) state |= ODS_FOCUS;
    HDC hdc = MakeWindowDC(m_w);
    DRAWITEMSTRUCT dis{ODT_BUTTON, m_w->id, 0, ODA_DRAWENTIRE, state, H(m_w), hdc, RECT{0, 0, width(), height()}, 0};
    Send(m_w->parent, WM_DRAWITEM, m_w->id, (LPARAM)&dis);
    ReleaseWindowDC(hdc);
    QPainter p(this);
    p.drawImage(0, 0, Surface(m_w));
  }

 private:
  Window *m_w;
};

QListWidget *List(Window *w) { return qobject_cast<QListWidget *>(w->widget.data()); }
QComboBox *Combo(Window *w) { return qobject_cast<QComboBox *>(w->widget.data()); }
QAbstractButton *Button(Window *w) { return qobject_cast<QAbstractButton *>(w->widget.data()); }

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

int SortedPosition(int count, const std::function<QString(int)> &textAt, const QString &s) {
  int lo = 0, hi = count;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (QString::compare(textAt(mid), s, Qt::CaseInsensitive) <= 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

int FindPrefix(int count, const std::function<QString(int)> &textAt, int startAfter, const QString &s, bool exact) {
  if (count == 0) return -1;
  int start = (startAfter < -1 || startAfter >= count) ? -1 : startAfter;
  for (int n = 0; n < count; ++n) {
    int i = (start + 1 + n) % count;
    QString t = textAt(i);
    if (exact ? QString::compare(t, s, Qt::CaseInsensitive) == 0 : t.startsWith(s, Qt::CaseInsensitive)) return i;
  }
  return -1;
}

int CopyOut(const QString &s, LPARAM lParam) {
  QByteArray b = s.toUtf8();
  if (lParam) std::memcpy(reinterpret_cast<char *>(lParam), b.constData(), (size_t)b.size() + 1);
  return (int)b.size();
}

// Adds the names that LB_DIR lists: ordinary read-write files always, the others as the
// attribute asks; directories as "[name]".
LRESULT ListDirectory(Window *w, UINT attr, LPCSTR pattern) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(pattern ? pattern : "*.*", &fd);
  LRESULT last = LB_ERR;
  if (h == INVALID_HANDLE_VALUE) return LB_ERR;
  do {
    DWORD a = fd.dwFileAttributes;
    bool dir = a & FILE_ATTRIBUTE_DIRECTORY;
    bool special = a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    bool take;
    if (dir) {
      take = (attr & DDL_DIRECTORY) && std::strcmp(fd.cFileName, ".") != 0 &&
             (!(a & FILE_ATTRIBUTE_HIDDEN) || (attr & DDL_HIDDEN));
    } else if (!special) {
      take = !(attr & DDL_EXCLUSIVE) || (attr & DDL_ARCHIVE) || attr == DDL_EXCLUSIVE;
    } else {
      take = true;
      if ((a & FILE_ATTRIBUTE_READONLY) && !(attr & DDL_READONLY)) take = false;
      if ((a & FILE_ATTRIBUTE_HIDDEN) && !(attr & DDL_HIDDEN)) take = false;
      if ((a & FILE_ATTRIBUTE_SYSTEM) && !(attr & DDL_SYSTEM)) take = false;
    }
    if (!take) continue;
    std::string name = dir ? "[" + std::string(fd.cFileName) + "]" : std::string(fd.cFileName);
    last = ControlProcAdd(w, name);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return last;
}

}  // namespace

bool IsPushButton(Window *w) {
  if (w->kind != Kind::Button) return false;
  DWORD t = ButtonType(w);
  return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON;
}

void UpdateDefaultButton(Window *dlg) {
  Window *focused = W(::GetFocus());
  bool focusOnPush = focused && focused->parent == H(dlg) && IsPushButton(focused);
  for (HWND c : dlg->children) {
    Window *k = W(c);
    if (!k || !IsPushButton(k)) continue;
    bool def = focusOnPush ? k == focused : k->id == dlg->defId;
    k->style = (k->style & ~BS_TYPEMASK) | (def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    if (auto *b = qobject_cast<QPushButton *>(k->widget.data())) b->setDefault(def);
  }
}

QWidget *MakeControl(Window *w, QWidget *parent) {
  QWidget *widget = nullptr;
  DWORD style = w->style;
  switch (w->kind) {
    case Kind::Button: {
      DWORD t = ButtonType(w);
      if (t == BS_GROUPBOX) {
        auto *g = new QGroupBox(ToQt(w->text.c_str()), parent);
        widget = g;
        break;
      }
      QAbstractButton *b;
      if (t == BS_OWNERDRAW) b = new OwnerDrawButton(w, parent);
      else if (t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE) {
        auto *c = new QCheckBox(parent);
        c->setTristate(t == BS_3STATE || t == BS_AUTO3STATE);
        b = c;
      } else if (t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON) {
        auto *r = new QRadioButton(parent);
        r->setAutoExclusive(false);
        b = r;
      } else {
        auto *p = new QPushButton(parent);
        p->setAutoDefault(false);
        p->setDefault(t == BS_DEFPUSHBUTTON);
        b = p;
      }
      if (t != BS_OWNERDRAW) b->setText(ToQt(w->text.c_str()));
      b->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
      // Buttons that are not automatic keep their state through a click; Qt would toggle it.
      auto before = std::make_shared<int>(0);
      QObject::connect(b, &QAbstractButton::pressed, [w, before] {
        if (W(H(w))) *before = (int)ControlProcState(w);
      });
      QObject::connect(b, &QAbstractButton::clicked, [w, before] {
        if (!W(H(w))) return;
        QAbstractButton *btn = Button(w);
        DWORD type = ButtonType(w);
        if (type == BS_AUTORADIOBUTTON) {
          btn->setChecked(true);
          for (Window *o : GroupOf(w))
            if (o != w && IsRadio(o)) Button(o)->setChecked(false);
        } else if (type == BS_RADIOBUTTON || type == BS_CHECKBOX || type == BS_3STATE) {
          bool handled = false;
          ControlProc(w, BM_SETCHECK, (WPARAM)*before, 0, handled);
        }
        Notify(w, BN_CLICKED);
      });
      widget = b;
      break;
    }
    case Kind::Static: {
      DWORD t = style & SS_TYPEMASK;
      if (t >= SS_BLACKRECT && t <= SS_WHITEFRAME) {
        auto *f = new QFrame(parent);
        QColor c = (t == SS_BLACKRECT || t == SS_BLACKFRAME) ? QColor(Qt::black)
                   : (t == SS_GRAYRECT || t == SS_GRAYFRAME) ? QColor(Qt::gray) : QColor(Qt::white);
        QPalette pal = f->palette();
        pal.setColor(QPalette::WindowText, c);
        pal.setColor(QPalette::Window, c);
        f->setPalette(pal);
        if (t <= SS_WHITERECT) f->setAutoFillBackground(true);
        else f->setFrameStyle(QFrame::Box | QFrame::Plain);
        f->setLineWidth(1);
        widget = f;
      } else if (t == SS_ETCHEDHORZ || t == SS_ETCHEDVERT || t == SS_ETCHEDFRAME) {
        auto *f = new QFrame(parent);
        f->setFrameStyle((t == SS_ETCHEDHORZ ? QFrame::HLine : t == SS_ETCHEDVERT ? QFrame::VLine : QFrame::Box) | QFrame::Sunken);
        widget = f;
      } else {
        auto *l = new QLabel(LabelText(w->text, !(style & SS_NOPREFIX)), parent);
        l->setTextFormat(Qt::PlainText);
        Qt::Alignment a = Qt::AlignTop;
        a |= t == SS_CENTER ? Qt::AlignHCenter : t == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
        l->setAlignment(a);
        l->setWordWrap(t == SS_LEFT || t == SS_CENTER || t == SS_RIGHT);
        widget = l;
      }
      break;
    }
    case Kind::Edit: {
      if (style & ES_MULTILINE) {
        auto *e = new QPlainTextEdit(parent);
        e->setPlainText(ToQt(w->text.c_str()));
        e->setReadOnly(style & ES_READONLY);
        QObject::connect(e, &QPlainTextEdit::textChanged, [w] {
          if (W(H(w))) Notify(w, EN_CHANGE);
        });
        widget = e;
      } else {
        auto *e = new QLineEdit(ToQt(w->text.c_str()), parent);
        e->setReadOnly(style & ES_READONLY);
        if (style & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
        e->setAlignment(style & ES_CENTER ? Qt::AlignHCenter : style & ES_RIGHT ? Qt::AlignRight : Qt::AlignLeft);
        e->setFrame(style & WS_BORDER);
        QObject::connect(e, &QLineEdit::textChanged, [w] {
          if (W(H(w))) Notify(w, EN_CHANGE);
        });
        widget = e;
      }
      widget->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
      break;
    }
    case Kind::ListBox: {
      auto *l = new QListWidget(parent);
      l->setUniformItemSizes(true);
      l->setSortingEnabled(false);
      l->setSelectionMode(style & LBS_EXTENDEDSEL ? QAbstractItemView::ExtendedSelection
                          : style & LBS_MULTIPLESEL ? QAbstractItemView::MultiSelection
                                                    : QAbstractItemView::SingleSelection);
      l->setHorizontalScrollBarPolicy(style & WS_HSCROLL ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
      l->setVerticalScrollBarPolicy(style & WS_VSCROLL ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
      if (style & LBS_MULTICOLUMN) {
        l->setFlow(QListView::TopToBottom);
        l->setWrapping(true);
        l->setResizeMode(QListView::Adjust);
      } else if (style & WS_HSCROLL) {
        l->setItemDelegate(new ExtentDelegate(l));
        l->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        l->setTextElideMode(Qt::ElideNone);  // a line wider than the extent is cut, not shortened
      }
      if (!(style & WS_BORDER)) l->setFrameShape(QFrame::NoFrame);
      l->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
      QObject::connect(l, &QListWidget::itemSelectionChanged, [w] {
        if (W(H(w)) && (w->style & LBS_NOTIFY)) Notify(w, LBN_SELCHANGE);
      });
      QObject::connect(l, &QListWidget::itemDoubleClicked, [w] {
        if (W(H(w)) && (w->style & LBS_NOTIFY)) Notify(w, LBN_DBLCLK);
      });
      widget = l;
      break;
    }
    case Kind::ComboBox: {
      auto *c = new QComboBox(parent);
      DWORD t = style & 3;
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
      widget = c;
      break;
    }
    default:
      break;
  }
  return widget;
}

std::string ControlText(Window *w) {
  switch (w->kind) {
    case Kind::Edit:
      if (auto *e = qobject_cast<QLineEdit *>(w->widget.data())) return e->text().toStdString();
      if (auto *e = qobject_cast<QPlainTextEdit *>(w->widget.data())) return e->toPlainText().toStdString();
      return w->text;
    case Kind::ComboBox: {
      QComboBox *c = Combo(w);
      if (!c) return w->text;
      if (c->isEditable()) return c->currentText().toStdString();
      return (c->currentIndex() >= 0 ? c->currentText() : c->placeholderText()).toStdString();
    }
    default:
      return w->text;
  }
}

void SetControlText(Window *w, const std::string &s) {
  QString q = ToQt(s.c_str());
  w->text = s;
  switch (w->kind) {
    case Kind::Edit:
      if (auto *e = qobject_cast<QLineEdit *>(w->widget.data())) e->setText(q);
      else if (auto *e = qobject_cast<QPlainTextEdit *>(w->widget.data())) e->setPlainText(q);
      break;
    case Kind::ComboBox:
      if (QComboBox *c = Combo(w)) {
        QSignalBlocker block(c);
        if (c->isEditable()) {
          c->setEditText(q);
        } else {
          int i = c->findText(q, Qt::MatchFixedString);
          c->setCurrentIndex(i);
          c->setPlaceholderText(i < 0 ? q : QString());
        }
      }
      break;
    case Kind::Button:
      if (auto *g = qobject_cast<QGroupBox *>(w->widget.data())) g->setTitle(q);
      else if (QAbstractButton *b = Button(w); b && ButtonType(w) != BS_OWNERDRAW) b->setText(q);
      else if (w->widget) w->widget->update();
      break;
    case Kind::Static:
      if (auto *l = qobject_cast<QLabel *>(w->widget.data())) l->setText(LabelText(s, !(w->style & SS_NOPREFIX)));
      break;
    default:
      break;
  }
}

LRESULT ControlProcAdd(Window *w, const std::string &s) {
  QListWidget *l = List(w);
  QString q = ToQt(s.c_str());
  QSignalBlocker block(l);
  int at = l->count();
  if (w->style & LBS_SORT) at = SortedPosition(l->count(), [l](int i) { return l->item(i)->text(); }, q);
  l->insertItem(at, q);
  return at;
}

LRESULT ControlProc(Window *w, UINT msg, WPARAM wParam, LPARAM lParam, bool &handled) {
  handled = true;
  switch (w->kind) {
    case Kind::Button: {
      QAbstractButton *b = Button(w);
      switch (msg) {
        case BM_GETCHECK:
          if (auto *c = qobject_cast<QCheckBox *>(b)) return c->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE : c->isChecked() ? BST_CHECKED : BST_UNCHECKED;
          return b && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
        case BM_SETCHECK:
          if (auto *c = qobject_cast<QCheckBox *>(b)) c->setCheckState(wParam == BST_INDETERMINATE ? Qt::PartiallyChecked : wParam ? Qt::Checked : Qt::Unchecked);
          else if (b && b->isCheckable()) b->setChecked(wParam == BST_CHECKED);
          return 0;
        case BM_GETSTATE: {
          LRESULT r = b && b->isChecked() ? BST_CHECKED : 0;
          if (b && b->isDown()) r |= BST_PUSHED;
          if (w->widget && w->widget->hasFocus()) r |= BST_FOCUS;
          return r;
        }
        case BM_SETSTATE:
          if (b) b->setDown(wParam != 0);
          return 0;
        case BM_SETSTYLE:
          w->style = (w->style & ~0xFFFFu) | (DWORD)(wParam & 0xFFFF);
          if (auto *p = qobject_cast<QPushButton *>(b)) p->setDefault((wParam & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
          if (lParam && w->widget) w->widget->update();
          return 0;
        case BM_CLICK:
          if (b && b->isEnabled()) b->click();
          return 0;
      }
      break;
    }
    case Kind::Edit: {
      auto *e = qobject_cast<QLineEdit *>(w->widget.data());
      switch (msg) {
        case EM_SETSEL:
          if (e) {
            int len = (int)e->text().size();
            int s = (int)wParam, t = (int)lParam;
            if (s < 0) { e->deselect(); return 0; }
            if (t < 0 || t > len) t = len;
            e->setSelection(std::min(s, len), t - std::min(s, len));
          }
          return 0;
        case EM_GETSEL: {
          int s = e && e->hasSelectedText() ? (int)e->selectionStart() : e ? (int)e->cursorPosition() : 0;
          int t = e && e->hasSelectedText() ? s + (int)e->selectedText().size() : s;
          if (wParam) *reinterpret_cast<DWORD *>(wParam) = (DWORD)s;
          if (lParam) *reinterpret_cast<DWORD *>(lParam) = (DWORD)t;
          return MAKELRESULT(s, t);
        }
        case EM_REPLACESEL:
          if (e) e->insert(ToQt(reinterpret_cast<LPCSTR>(lParam)));
          return 0;
        case EM_LIMITTEXT:
          if (e) e->setMaxLength(wParam ? (int)wParam : 32767);
          return 0;
        case EM_SETREADONLY:
          if (e) e->setReadOnly(wParam != 0);
          if (wParam) w->style |= ES_READONLY;
          else w->style &= ~(DWORD)ES_READONLY;
          return TRUE;
      }
      break;
    }
    case Kind::ListBox: {
      QListWidget *l = List(w);
      int n = l->count();
      auto text = [l](int i) { return l->item(i)->text(); };
      auto valid = [n](WPARAM i) { return (int)i >= 0 && (int)i < n; };
      switch (msg) {
        case LB_ADDSTRING:
          return ControlProcAdd(w, lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
        case LB_INSERTSTRING: {
          int at = (int)wParam;
          if (at == -1) at = n;
          if (at < 0 || at > n) return LB_ERR;
          QSignalBlocker block(l);
          l->insertItem(at, ToQt(lParam ? reinterpret_cast<LPCSTR>(lParam) : ""));
          return at;
        }
        case LB_DELETESTRING: {
          if (!valid(wParam)) return LB_ERR;
          QSignalBlocker block(l);
          bool wasSelected = l->item((int)wParam)->isSelected();
          delete l->takeItem((int)wParam);
          // The selection goes with the line; Qt would hand it to a neighbour.
          if (wasSelected && l->selectionMode() == QAbstractItemView::SingleSelection) {
            l->clearSelection();
            l->setCurrentItem(nullptr);
          }
          return l->count();
        }
        case LB_RESETCONTENT: {
          QSignalBlocker block(l);
          l->clear();
          return 0;
        }
        case LB_GETCOUNT:
          return n;
        case LB_GETCURSEL: {
          if (l->selectionMode() != QAbstractItemView::SingleSelection) return l->currentRow();
          QListWidgetItem *it = l->currentItem();
          return it && it->isSelected() ? l->row(it) : LB_ERR;
        }
        case LB_SETCURSEL: {
          QSignalBlocker block(l);
          if ((int)wParam == -1 || !valid(wParam)) {
            l->clearSelection();
            l->setCurrentItem(nullptr);
            return LB_ERR;
          }
          l->setCurrentRow((int)wParam);
          l->scrollToItem(l->item((int)wParam));
          return (LRESULT)wParam;
        }
        case LB_GETSEL:
          return valid(wParam) ? (l->item((int)wParam)->isSelected() ? 1 : 0) : LB_ERR;
        case LB_SETSEL: {
          QSignalBlocker block(l);
          if ((int)lParam == -1) {
            for (int i = 0; i < n; ++i) l->item(i)->setSelected(wParam != 0);
            return 0;
          }
          if (!valid((WPARAM)lParam)) return LB_ERR;
          l->item((int)lParam)->setSelected(wParam != 0);
          return 0;
        }
        case LB_GETSELCOUNT:
          return (LRESULT)l->selectedItems().size();
        case LB_GETTEXT:
          return valid(wParam) ? CopyOut(text((int)wParam), lParam) : LB_ERR;
        case LB_GETTEXTLEN:
          return valid(wParam) ? (LRESULT)text((int)wParam).toUtf8().size() : LB_ERR;
        case LB_GETITEMDATA:
          return valid(wParam) ? (LRESULT)l->item((int)wParam)->data(Qt::UserRole).toULongLong() : LB_ERR;
        case LB_SETITEMDATA:
          if (!valid(wParam)) return LB_ERR;
          l->item((int)wParam)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>((qulonglong)lParam));
          return 0;
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT:
        case LB_SELECTSTRING: {
          int i = FindPrefix(n, text, (int)wParam, ToQt(reinterpret_cast<LPCSTR>(lParam)), msg == LB_FINDSTRINGEXACT);
          if (i < 0) return LB_ERR;
          if (msg == LB_SELECTSTRING) {
            QSignalBlocker block(l);
            l->setCurrentRow(i);
          }
          return i;
        }
        case LB_GETTOPINDEX: {
          QListWidgetItem *it = l->itemAt(2, 2);
          return it ? l->row(it) : 0;
        }
        case LB_SETTOPINDEX:
          if (!valid(wParam)) return LB_ERR;
          l->scrollToItem(l->item((int)wParam), QAbstractItemView::PositionAtTop);
          return 0;
        case LB_GETHORIZONTALEXTENT:
          return w->hextent;
        case LB_SETHORIZONTALEXTENT:
          w->hextent = (int)wParam;
          if (auto *d = dynamic_cast<ExtentDelegate *>(l->itemDelegate())) {
            d->extent = w->hextent;
            l->doItemsLayout();
          }
          return 0;
        case LB_SETCOLUMNWIDTH:
          if (w->style & LBS_MULTICOLUMN) l->setGridSize(QSize((int)wParam, l->fontMetrics().height() + 2));
          return 0;
        case LB_GETITEMRECT: {
          if (!valid(wParam) || !lParam) return LB_ERR;
          QRect r = l->visualItemRect(l->item((int)wParam));
          *reinterpret_cast<RECT *>(lParam) = RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
          return 0;
        }
        case LB_DIR:
          return ListDirectory(w, (UINT)wParam, reinterpret_cast<LPCSTR>(lParam));
      }
      break;
    }
    case Kind::ComboBox: {
      QComboBox *c = Combo(w);
      int n = c->count();
      auto text = [c](int i) { return c->itemText(i); };
      auto valid = [n](WPARAM i) { return (int)i >= 0 && (int)i < n; };
      switch (msg) {
        case CB_ADDSTRING: {
          QString q = ToQt(lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
          int at = (w->style & CBS_SORT) ? SortedPosition(n, text, q) : n;
          QSignalBlocker block(c);
          int cur = c->currentIndex();
          c->insertItem(at, q);
          if (cur < 0) c->setCurrentIndex(-1);
          return at;
        }
        case CB_INSERTSTRING: {
          int at = (int)wParam == -1 ? n : (int)wParam;
          if (at < 0 || at > n) return CB_ERR;
          QSignalBlocker block(c);
          int cur = c->currentIndex();
          c->insertItem(at, ToQt(lParam ? reinterpret_cast<LPCSTR>(lParam) : ""));
          if (cur < 0) c->setCurrentIndex(-1);
          return at;
        }
        case CB_DELETESTRING: {
          if (!valid(wParam)) return CB_ERR;
          QSignalBlocker block(c);
          c->removeItem((int)wParam);
          return c->count();
        }
        case CB_RESETCONTENT: {
          QSignalBlocker block(c);
          c->clear();
          return CB_OKAY;
        }
        case CB_GETCOUNT:
          return n;
        case CB_GETCURSEL:
          return c->currentIndex() >= 0 ? c->currentIndex() : CB_ERR;
        case CB_SETCURSEL: {
          QSignalBlocker block(c);
          c->setCurrentIndex(valid(wParam) ? (int)wParam : -1);
          c->setPlaceholderText(QString());
          return valid(wParam) ? (LRESULT)wParam : CB_ERR;
        }
        case CB_GETLBTEXT:
          return valid(wParam) ? CopyOut(text((int)wParam), lParam) : CB_ERR;
        case CB_GETLBTEXTLEN:
          return valid(wParam) ? (LRESULT)text((int)wParam).toUtf8().size() : CB_ERR;
        case CB_GETITEMDATA:
          return valid(wParam) ? (LRESULT)c->itemData((int)wParam).toULongLong() : CB_ERR;
        case CB_SETITEMDATA:
          if (!valid(wParam)) return CB_ERR;
          c->setItemData((int)wParam, QVariant::fromValue<qulonglong>((qulonglong)lParam));
          return CB_OKAY;
        case CB_FINDSTRING:
        case CB_FINDSTRINGEXACT:
        case CB_SELECTSTRING: {
          int i = FindPrefix(n, text, (int)wParam, ToQt(reinterpret_cast<LPCSTR>(lParam)), msg == CB_FINDSTRINGEXACT);
          if (i < 0) return CB_ERR;
          if (msg == CB_SELECTSTRING) {
            QSignalBlocker block(c);
            c->setCurrentIndex(i);
            c->setPlaceholderText(QString());
          }
          return i;
        }
        case CB_SHOWDROPDOWN:
          if (wParam) c->showPopup();
          else c->hidePopup();
          return TRUE;
      }
      break;
    }
    default:
      break;
  }
  handled = false;
  return 0;
}

}  // namespace tolven::afx
