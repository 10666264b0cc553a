// Buttons: push and default push buttons, check boxes of two and three states, radio buttons
// and their groups, group boxes and owner-drawn buttons.  A user's click notifies the parent;
// the program's changes do not.
#include "controls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <memory>
#include <vector>

namespace tolven::afx {

namespace {

// The type bits hold one number, not a set of flags, so types are compared with ==.
DWORD ButtonType(Window *w) { return w->style & BS_TYPEMASK; }

// Gives null for a group box, which is no QAbstractButton in Qt, and when there is no widget.
// Callers must allow for that.
QAbstractButton *Button(Window *w) { return qobject_cast<QAbstractButton *>(w->widget.data()); }

// The kind is tested as well because the same low style bits mean other things on other controls.
bool IsRadio(Window *w) {
  DWORD t = ButtonType(w);
  return w->kind == Kind::Button && (t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON);
}

// The siblings that make up w's group: from the control with WS_GROUP at or before it up to
// the next control with WS_GROUP.
std::vector<Window *> GroupOf(Window *w) {
  std::vector<Window *> group;
  Window *parent = W(w->parent);
  // A control without a parent, or one its parent does not list, is a group of its own.
  if (!parent) return {w};
  auto &kids = parent->children;
  auto it = std::find(kids.begin(), kids.end(), H(w));
  if (it == kids.end()) return {w};
  auto start = it;
  while (start != kids.begin() && !(W(*start) && (W(*start)->style & WS_GROUP))) --start;
  for (auto k = start; k != kids.end(); ++k) {
    Window *c = W(*k);
    if (!c) continue;
    // The first member's own WS_GROUP opens the group and must not end it. With children A
    // (WS_GROUP), B, C (WS_GROUP), D, asking for B steps back to A, collects A and B and stops at
    // C. Controls of other kinds are collected too, so callers filter the result.
    if (k != start && (c->style & WS_GROUP)) break;
    group.push_back(c);
  }
  return group;
}

// Leaves the drawing to the parent: each paint clears the window's surface, has the parent draw on
// it through WM_DRAWITEM, then copies the surface to the widget.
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
    // A disabled button sets both bits, as owners may test either one.
    if (!isEnabled()) state |= ODS_DISABLED | ODS_GRAYED;
    if (hasFocus()) state |= ODS_FOCUS;
    HDC hdc = MakeWindowDC(m_w);
    RECT rect{0, 0, width(), height()};
    DRAWITEMSTRUCT dis{ODT_BUTTON, m_w->id, 0, ODA_DRAWENTIRE, state, H(m_w), hdc, rect, 0};
    // The structure lives on this stack frame and the DC is released right after, so the owner may
    // use both only while it handles the message.
    Send(m_w->parent, WM_DRAWITEM, m_w->id, reinterpret_cast<LPARAM>(&dis));
    ReleaseWindowDC(hdc);
    QPainter p(this);
    p.drawImage(0, 0, Surface(m_w));
  }

 private:
  Window *m_w;
};

// ---- messages ----

LRESULT GetCheck(Window *w, WPARAM, LPARAM) {
  QAbstractButton *b = Button(w);
  // Check boxes are asked first because Qt's isChecked() is also true for the partly checked
  // state, which would then read as plain BST_CHECKED.
  if (auto *c = qobject_cast<QCheckBox *>(b))
    return c->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE
           : c->isChecked()                        ? BST_CHECKED
                                                   : BST_UNCHECKED;
  return b && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

// Qt emits no clicked signal for these setters, so the parent gets no BN_CLICKED. For a check box
// any nonzero state other than BST_INDETERMINATE checks it, while a radio button needs exactly
// BST_CHECKED. Other radio buttons of the group are left as they are.
LRESULT SetCheck(Window *w, WPARAM state, LPARAM) {
  QAbstractButton *b = Button(w);
  if (auto *c = qobject_cast<QCheckBox *>(b))
    c->setCheckState(state == BST_INDETERMINATE ? Qt::PartiallyChecked
                     : state                    ? Qt::Checked
                                                : Qt::Unchecked);
  else if (b && b->isCheckable())
    b->setChecked(state == BST_CHECKED);
  return 0;
}

LRESULT GetState(Window *w, WPARAM, LPARAM) {
  QAbstractButton *b = Button(w);
  // The bits are independent: a checked button held down with the focus gives 1 | 4 | 8 = 13.
  LRESULT r = b && b->isChecked() ? BST_CHECKED : 0;
  if (b && b->isDown()) r |= BST_PUSHED;
  if (w->widget && w->widget->hasFocus()) r |= BST_FOCUS;
  return r;
}

LRESULT SetState(Window *w, WPARAM pushed, LPARAM) {
  // Changes only the look; setDown emits neither pressed nor clicked.
  if (QAbstractButton *b = Button(w)) b->setDown(pushed != 0);
  return 0;
}

LRESULT SetStyle(Window *w, WPARAM style, LPARAM redraw) {
  // Only the low word is replaced, so the WS_ bits survive: 0x50010000 with style 1 becomes
  // 0x50010001. The widget is not rebuilt, but the click handler reads the new type at the next
  // click.
  w->style = (w->style & ~0xFFFFu) | static_cast<DWORD>(style & 0xFFFF);
  if (auto *p = qobject_cast<QPushButton *>(Button(w)))
    p->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
  if (redraw && w->widget) w->widget->update();
  return 0;
}

LRESULT ClickButton(Window *w, WPARAM, LPARAM) {
  QAbstractButton *b = Button(w);
  // click() emits pressed and then clicked, so this takes the same path as a user's click,
  // including BN_CLICKED. The handler may destroy the window, so nothing is touched afterwards.
  if (b && b->isEnabled()) b->click();
  return 0;
}

constexpr ControlMessage kMessages[] = {
    {BM_GETCHECK, GetCheck}, {BM_SETCHECK, SetCheck}, {BM_GETSTATE, GetState},
    {BM_SETSTATE, SetState}, {BM_SETSTYLE, SetStyle}, {BM_CLICK, ClickButton},
};

LRESULT ButtonProc(Window *w, UINT msg, WPARAM wParam, LPARAM lParam, bool &handled) {
  TOLVEN_ASSERT_KIND(w, Kind::Button);
  return AnswerMessage(kMessages, w, msg, wParam, lParam, handled);
}

// ---- the widget ----

QAbstractButton *NewButton(Window *w, DWORD type, QWidget *parent) {
  if (type == BS_OWNERDRAW) return new OwnerDrawButton(w, parent);
  if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
      type == BS_AUTO3STATE) {
    auto *c = new QCheckBox(parent);
    c->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
    return c;
  }
  if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
    auto *r = new QRadioButton(parent);
    // Qt would otherwise make all radio buttons under one parent widget exclusive, ignoring
    // WS_GROUP, and would refuse to clear the checked one.
    r->setAutoExclusive(false);
    return r;
  }
  auto *p = new QPushButton(parent);
  // In a dialog Qt would otherwise move the default to whichever push button has the focus,
  // competing with UpdateDefaultButton.
  p->setAutoDefault(false);
  p->setDefault(type == BS_DEFPUSHBUTTON);
  return p;
}

// An automatic radio button checks itself and clears the others of its group.  Buttons that
// are not automatic keep their state through a click; Qt would toggle it.
void ConnectClicks(Window *w, QAbstractButton *b) {
  // Shared by both handlers, which keep it alive as long as they are connected. It must be filled
  // on pressed, because Qt has already toggled the button when clicked arrives. For a checked
  // BS_CHECKBOX, pressed stores 1, Qt clears the box, and clicked puts 1 back, leaving any change
  // to the parent.
  auto before = std::make_shared<int>(0);
  QObject::connect(b, &QAbstractButton::pressed, [w, before] {
    if (W(H(w))) *before = static_cast<int>(GetCheck(w, 0, 0));
  });
  QObject::connect(b, &QAbstractButton::clicked, [w, before] {
    if (!W(H(w))) return;
    DWORD type = ButtonType(w);
    if (type == BS_AUTORADIOBUTTON) {
      // Qt toggles a radio button that is not auto-exclusive, so clicking one already checked
      // would clear it without this.
      Button(w)->setChecked(true);
      for (Window *o : GroupOf(w))
        if (o != w && IsRadio(o)) Button(o)->setChecked(false);
    } else if (type == BS_RADIOBUTTON || type == BS_CHECKBOX || type == BS_3STATE) {
      SetCheck(w, static_cast<WPARAM>(*before), 0);
    }
    // Comes last so that the parent reads the final check state, and because its handler may
    // destroy w.
    Notify(w, BN_CLICKED);
  });
}

QWidget *MakeButton(Window *w, QWidget *parent) {
  TOLVEN_ASSERT_KIND(w, Kind::Button);
  DWORD type = ButtonType(w);
  // Returns before the click wiring, which needs a QAbstractButton.
  if (type == BS_GROUPBOX) return new QGroupBox(ToQt(w->text.c_str()), parent);
  QAbstractButton *b = NewButton(w, type, parent);
  if (type != BS_OWNERDRAW) b->setText(ToQt(w->text.c_str()));
  // Without WS_TABSTOP the button still takes the focus by mouse, but not by Tab.
  b->setFocusPolicy((w->style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
  ConnectClicks(w, b);
  return b;
}

// An owner-drawn button shows no text of its own: its owner draws it again.
void ShowButtonText(Window *w, const std::string &s) {
  QString q = ToQt(s.c_str());
  if (auto *g = qobject_cast<QGroupBox *>(w->widget.data()))
    g->setTitle(q);
  else if (QAbstractButton *b = Button(w); b && ButtonType(w) != BS_OWNERDRAW)
    b->setText(q);
  else if (w->widget)
    w->widget->update();
}

}  // namespace

const ControlClass kButtonClass = {MakeButton, ButtonProc, nullptr, ShowButtonText};

// Owner-drawn buttons do not count, which keeps UpdateDefaultButton from overwriting their type
// bits.
bool IsPushButton(Window *w) {
  if (w->kind != Kind::Button) return false;
  DWORD t = ButtonType(w);
  return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON;
}

// A focused push button directly in the dialog is the default; otherwise the one whose id is
// defId. With defId 1, focus on push button 2 marks 2, and moving on to an edit field marks 1
// again.
void UpdateDefaultButton(Window *dlg) {
  Window *focused = W(::GetFocus());
  bool focusOnPush = focused && focused->parent == H(dlg) && IsPushButton(focused);
  for (HWND c : dlg->children) {
    Window *k = W(c);
    if (!k || !IsPushButton(k)) continue;
    bool def = focusOnPush ? k == focused : k->id == dlg->defId;
    // Style and widget change together, and for every push button, so the previous default loses
    // its mark in the same pass.
    k->style = (k->style & ~BS_TYPEMASK) | (def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    if (auto *b = qobject_cast<QPushButton *>(k->widget.data())) b->setDefault(def);
  }
}

}  // namespace tolven::afx
