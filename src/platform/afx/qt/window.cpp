// The presenter's windows: the record behind every HWND, the Qt widget that shows it, event
// translation into window messages, and the plain window functions (messages, text, state,
// geometry, placement, timers, focus, system metrics).
#include "presenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace tolven::afx {
namespace {

// Windows are found by handle in this map, which W reads for most functions below. Qt events on a
// tagged widget enter the Router filter, become messages and go through Send to the program's
// window object or to DefaultProc; calls from the program run from handle to record to widget.
// CreateWindowRecord registers a record before tagging its widget, and DestroyWindowRecord takes
// both apart. A handler run by Send may destroy the window it serves, so after a Send a record
// pointer is good only if its handle still looks up.
std::unordered_map<uintptr_t, Window *> g_live;  // by handle
// Register adds 4 before use, so the first handle is 0x10004. The counter only goes up, so a
// destroyed window's handle is not handed to a later window and a stale one finds nothing.
uintptr_t g_nextHandle = 0x10000;
HWND g_lockout = nullptr;
Window *g_desktop = nullptr;
// The top-level widget ShowWindow showed last. GetFocus falls back on it when Qt reports no active
// window; it is cleared when that widget's window is destroyed.
QWidget *g_lastShown = nullptr;
bool g_activatingOwnShow = false;
// QApplication keeps references to the argument count and vector it is given, so these must live
// as long as the application does and cannot be locals of EnsureApplication.
int g_argc = 1;
char g_arg0[] = "tolven";
char *g_argv[] = {g_arg0, nullptr};
std::map<UINT_PTR, QTimer *> g_threadTimers;
UINT_PTR g_nextThreadTimer = 0x7F00;

// Climbs from an inner widget to the nearest object carrying the handle property. The first one
// found decides, even if its handle is dead, in which case the result is null. DestroyWindowRecord
// removes the property, so a widget waiting for deletion is passed over in favour of its parents.
Window *FromObject(QObject *o) {
  for (; o; o = o->parent()) {
    QVariant v = o->property(kHwndProperty);
    if (v.isValid()) return W(reinterpret_cast<HWND>(v.value<quintptr>()));
  }
  return nullptr;
}

// Stops at a child whose parent is no longer live and returns that child, so a live window never
// gives null.
Window *TopLevelOf(Window *w) {
  while (w && (w->style & WS_CHILD) && W(w->parent)) w = W(w->parent);
  return w;
}

// The modifiers of the key message being translated, for GetKeyState; -1 outside one.
int g_keyModifiers = -1;

// Zero means the key has no counterpart here, and PreTranslateKey then offers nothing. Letters,
// digits and function keys are mapped by distance from the first of their run: F5 is four past F1,
// so it gives VK_F1 + 4.
UINT VirtualKey(const QKeyEvent *key) {
  const int k = key->key();
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<UINT>('A' + (k - Qt::Key_A));
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<UINT>('0' + (k - Qt::Key_0));
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return static_cast<UINT>(VK_F1 + (k - Qt::Key_F1));
  switch (k) {
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return VK_TAB;
    case Qt::Key_Backspace:
      return VK_BACK;
    case Qt::Key_Space:
      return VK_SPACE;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Down:
      return VK_DOWN;
    default:
      return 0;
  }
}

// A key press is offered, as WM_KEYDOWN, to PreTranslateMessage of the window it is for and
// of each of its parents up to the top-level window, as the framework's message loop does;
// true when one of them took it.  A press that Qt hands on to the parent widget after the
// focused one ignored it is offered only once.
bool PreTranslateKey(QObject *obj, QKeyEvent *key) {
  Window *target = FromObject(obj);
  const UINT vk = VirtualKey(key);
  if (!target || vk == 0) return false;
  QWidget *focus = QApplication::focusWidget();
  // An ancestor of the focused widget sees a press only after the focused one passed it on. When
  // both belong to the same window, as with an inner part of a control, the press has not been
  // offered yet and goes ahead.
  if (auto *widget = qobject_cast<QWidget *>(obj); widget && focus && widget->isAncestorOf(focus)) {
    Window *focused = FromObject(focus);
    if (focused && focused != target) return false;  // offered already, to the focused window
  }
  MSG msg{};
  msg.hwnd = H(target);
  msg.message = WM_KEYDOWN;
  msg.wParam = vk;
  // The low bits hold a repeat count of 1; bit 30 says the key was already down, which is what an
  // auto-repeated press means.
  msg.lParam = 1 | (key->isAutoRepeat() ? static_cast<LPARAM>(1) << 30 : 0);
  // A handler may run a nested message loop that translates another key, so the outer value is
  // kept and put back instead of being reset to -1.
  const int outerModifiers = g_keyModifiers;
  g_keyModifiers = static_cast<int>(key->modifiers());
  bool taken = false;
  try {
    for (HWND h = msg.hwnd; !taken;) {
      Window *w = W(h);
      if (!w) break;
      // Read before the call, because PreTranslateMessage may destroy this window. The message
      // keeps the original target's handle while it is offered to the parents.
      const HWND parent = (w->style & WS_CHILD) ? w->parent : nullptr;
      if (w->perm && w->perm->PreTranslateMessage(&msg)) taken = true;
      if (!parent) break;
      h = parent;
    }
  } catch (CException *e) {
    // The exception is stopped here so that it does not travel through Qt's event delivery. The
    // key counts as taken, and the modifiers below are still restored.
    StopException(e);
    taken = true;
  }
  g_keyModifiers = outerModifiers;
  return taken;
}

// Turns the events of every widget of ours into the window messages the framework expects.
class Router : public QObject {
 public:
  // Returning true keeps the event from the widget; false lets Qt deliver it as usual. The tag is
  // read from the object itself, not from its parents, and most cases also require it to be the
  // outermost widget, so that one event gives one message.
  bool eventFilter(QObject *obj, QEvent *ev) override {
    Window *w = nullptr;
    QVariant v = obj->property(kHwndProperty);
    if (v.isValid()) w = W(reinterpret_cast<HWND>(v.value<quintptr>()));
    switch (ev->type()) {
      case QEvent::Close:
        if (w && obj == w->widget && !w->destroying) {
          // Ignoring the event stops Qt from closing the widget by itself: whether the window goes
          // is decided by whoever handles WM_CLOSE. Once destruction has begun, the event passes
          // through.
          ev->ignore();
          Send(H(w), WM_CLOSE, 0, 0);
          return true;
        }
        break;
      case QEvent::FocusIn:
        if (w && obj == w->widget) {
          Send(H(w), WM_SETFOCUS, 0, 0);
          // Edits and combo boxes report focus changes unasked, while list boxes and buttons do so
          // only with their notify style. None of these codes is zero, so zero can stand for no
          // notification.
          UINT code = 0;
          if (w->kind == Kind::Edit)
            code = EN_SETFOCUS;
          else if (w->kind == Kind::ListBox && (w->style & LBS_NOTIFY))
            code = LBN_SETFOCUS;
          else if (w->kind == Kind::ComboBox)
            code = CBN_SETFOCUS;
          else if (w->kind == Kind::Button && (w->style & BS_NOTIFY))
            code = BN_SETFOCUS;
          if (code) Notify(w, code);
          if (Window *dlg = W(w->parent); dlg && dlg->kind == Kind::Dialog)
            UpdateDefaultButton(dlg);
        }
        break;
      case QEvent::FocusOut:
        if (w && obj == w->widget) {
          Send(H(w), WM_KILLFOCUS, 0, 0);
          UINT code = 0;
          if (w->kind == Kind::Edit)
            code = EN_KILLFOCUS;
          else if (w->kind == Kind::ListBox && (w->style & LBS_NOTIFY))
            code = LBN_KILLFOCUS;
          else if (w->kind == Kind::ComboBox)
            code = CBN_KILLFOCUS;
          else if (w->kind == Kind::Button && (w->style & BS_NOTIFY))
            code = BN_KILLFOCUS;
          if (code && W(H(w))) Notify(w, code);
        }
        break;
      case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(ev);
        // The order matters: the program's PreTranslateMessage comes first and can take any
        // translated key, including Alt+Space, Escape and Enter, before the window menu or the
        // dialog keys see it.
        if (PreTranslateKey(obj, key)) return true;
        // Alt+Space opens the window menu, as on the platform.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::AltModifier &&
            OpenSystemMenu(FromObject(obj)))
          return true;
        if (DialogKey(obj, key)) return true;
        break;
      }
      case QEvent::Resize:
        if (w && obj == w->widget && !(w->style & WS_CHILD)) {
          // WM_SIZE carries the size of the client area, not of the outer widget, and falls back
          // on the outer one for a window without a client widget.
          QSize s = w->client ? w->client->size() : w->widget->size();
          UINT kind = w->maximized ? SIZE_MAXIMIZED : w->minimized ? SIZE_MINIMIZED : SIZE_RESTORED;
          Send(H(w), WM_SIZE, kind, MAKELPARAM(s.width(), s.height()));
        }
        break;
      case QEvent::WindowActivate:
      case QEvent::WindowDeactivate:
        if (w && obj == w->widget && !(w->style & WS_CHILD) && w->kind != Kind::MdiChild) {
          // The handle is kept because a WM_ACTIVATE handler may destroy the window; the palette
          // message is sent only if it still looks up.
          HWND h = H(w);
          Send(h, WM_ACTIVATE, ev->type() == QEvent::WindowActivate ? WA_ACTIVE : WA_INACTIVE, 0);
          // A window that comes to the front may realize its palette in the foreground.
          if (ev->type() == QEvent::WindowActivate && W(h) && !g_activatingOwnShow)
            Send(h, WM_QUERYNEWPALETTE, 0, 0);
        }
        break;
      default:
        break;
    }
    return false;
  }

  // The dialog manager's keys: Escape cancels, Enter presses the focused push button or the
  // default one, F1 asks for help.
  static bool DialogKey(QObject *obj, QKeyEvent *key) {
    // The key may come from a control nested deeper than the dialog's own children, so the nearest
    // dialog above it is sought. Outside a dialog, or in one being destroyed, the key is left to
    // Qt.
    Window *ctl = FromObject(obj);
    Window *dlg = ctl;
    while (dlg && dlg->kind != Kind::Dialog) dlg = W(dlg->parent);
    if (!dlg || dlg->destroying) return false;
    HWND hDlg = H(dlg);
    switch (key->key()) {
      case Qt::Key_Escape: {
        // A disabled Cancel button swallows Escape. A dialog with no such button still gets the
        // command, with a null control handle, so it can be cancelled all the same.
        HWND hCancel = ::GetDlgItem(hDlg, IDCANCEL);
        if (hCancel && !::IsWindowEnabled(hCancel)) return true;
        Send(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(hCancel));
        return true;
      }
      case Qt::Key_Return:
      case Qt::Key_Enter: {
        // An edit that wants Return for its own line breaks keeps the key; in other edits Enter
        // goes to the default button.
        if (ctl && ctl->kind == Kind::Edit && (ctl->style & ES_MULTILINE) &&
            (ctl->style & ES_WANTRETURN))
          return false;
        // A focused push button takes precedence over the dialog's default one. As with Escape, a
        // disabled button swallows the key, and an id with no control behind it is still sent.
        UINT id = dlg->defId;
        if (ctl && ctl != dlg && IsPushButton(ctl)) id = ctl->id;
        HWND hBtn = ::GetDlgItem(hDlg, static_cast<int>(id));
        if (hBtn && !::IsWindowEnabled(hBtn)) return true;
        Send(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(hBtn));
        return true;
      }
      case Qt::Key_F1:
        Send(hDlg, WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0);
        return true;
      case Qt::Key_Up:
      case Qt::Key_Left:
      case Qt::Key_Down:
      case Qt::Key_Right:
        // Arrows combined with these modifiers are left to the control. Shift and Qt's keypad flag
        // are not in the mask, so arrows on the numeric pad work too.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
          return false;
        return ctl && ctl != dlg && IsRadio(ctl) &&
               StepInGroup(ctl, key->key() == Qt::Key_Down || key->key() == Qt::Key_Right);
      default:
        return false;
    }
  }

  static bool IsRadio(Window *w) {
    // The low style bits hold a number, not separate flags, so they are masked and compared whole.
    // The kind is checked as well, because other classes give the same bits other meanings.
    DWORD t = w->style & BS_TYPEMASK;
    return w->kind == Kind::Button && (t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON);
  }

  // An arrow key in a group of radio buttons moves the focus to the next (or previous) control
  // of the group that can take it, round from the last to the first, and a radio button that
  // receives it is clicked: the check follows the focus, with the notification a click gives.
  static bool StepInGroup(Window *from, bool forward) {
    Window *parent = W(from->parent);
    if (!parent) return false;
    std::vector<Window *> group;
    auto &kids = parent->children;
    auto at = std::find(kids.begin(), kids.end(), H(from));
    if (at == kids.end()) return false;
    // Goes back to the nearest control that begins a group, which may be the starting one itself,
    // or to the first child when none does.
    auto start = at;
    while (start != kids.begin() && !(W(*start) && (W(*start)->style & WS_GROUP))) --start;
    size_t mine = 0;
    for (auto k = start; k != kids.end(); ++k) {
      Window *c = W(*k);
      if (!c) continue;
      // A group ends just before the next control with WS_GROUP. The first one carries that style
      // itself and must not end its own group.
      if (k != start && (c->style & WS_GROUP)) break;
      if (c == from) mine = group.size();
      group.push_back(c);
    }
    for (size_t n = 1; n < group.size(); ++n) {
      // Stepping back adds size minus n so that the index never goes negative. In a group of four,
      // forward from 3 gives (3 + 1) % 4 = 0, and back from 0 gives (0 + 3) % 4 = 3. As n stays
      // below the size, the starting control is not reached again.
      Window *next = group[(mine + (forward ? n : group.size() - n)) % group.size()];
      if (!next->widget || !::IsWindowVisible(H(next)) || !::IsWindowEnabled(H(next))) continue;
      // Texts and group boxes are members of the group but take no part in arrow movement.
      if (next->kind == Kind::Static ||
          (next->kind == Kind::Button && (next->style & BS_TYPEMASK) == BS_GROUPBOX))
        continue;
      HWND h = H(next);
      ::SetFocus(h);
      // Moving the focus runs handlers that may destroy the target, so its handle is looked up
      // again before the record is used.
      if (W(h) && IsRadio(next))
        if (auto *b = qobject_cast<QAbstractButton *>(next->widget.data())) b->click();
      return true;
    }
    return true;  // alone in its group: the focus stays, as it does on the platform
  }
};

// One filter object serves all tagged widgets. Its existence also marks the one-time setup in
// EnsureApplication as done.
Router *g_router = nullptr;

// Plain windows, dialogs and client areas paint through their surface.
class Host : public QWidget {
 public:
  explicit Host(QWidget *parent) : QWidget(parent) {}
  Window *owner = nullptr;

 protected:
  void paintEvent(QPaintEvent *) override {
    if (owner && W(H(owner))) PaintWindow(owner, this);
  }
};

// Needs a registered record and an existing router: the handle is what gets stored, and the filter
// is what turns the widget's events into messages.
void Tag(QWidget *widget, Window *w) {
  widget->setProperty(kHwndProperty,
                      QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(H(w))));
  widget->installEventFilter(g_router);
}

Qt::WindowFlags TopLevelFlags(DWORD style, bool dialog) {
  Qt::WindowFlags f = dialog ? Qt::Dialog : Qt::Window;
  if (!(style & WS_CAPTION)) f |= Qt::FramelessWindowHint;
  return f;
}

}  // namespace

// The handle is only compared as a number and never followed as a pointer, so null, stale or
// made-up values simply give null.
Window *W(HWND h) {
  auto it = g_live.find(reinterpret_cast<uintptr_t>(h));
  return it == g_live.end() ? nullptr : it->second;
}
WindowRecord *Record(HWND h) { return W(h); }

// Looks at this one widget and not at its parents, unlike FromObject.
HWND HandleOf(const QObject *widget) {
  QVariant v = widget ? widget->property(kHwndProperty) : QVariant();
  return v.isValid() ? reinterpret_cast<HWND>(v.value<quintptr>()) : nullptr;
}

void Register(Window *w) {
  g_nextHandle += 4;
  w->handle = reinterpret_cast<HWND>(g_nextHandle);
  g_live[g_nextHandle] = w;
}

void EnsureApplication() {
  if (!QCoreApplication::instance()) {
    // A variable that is set but empty counts as not given.
    auto given = [](const char *name) {
      const char *v = std::getenv(name);
      return v && *v;
    };
    if (!given("QT_QPA_PLATFORM")) {
      if (!given("DISPLAY") && !given("WAYLAND_DISPLAY")) {
        // With no display to connect to, the offscreen platform lets the program run without a
        // screen. A platform chosen through the environment is left alone.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
      } else if (given("DISPLAY") && given("WAYLAND_DISPLAY")) {
        // A Wayland session with an X server beside it (XWayland): windows go to X, where a
        // window is where the program puts it (placement, centring, positions read back);
        // Wayland leaves that to the compositor.  Wayland still serves when X cannot.
        setenv("QT_QPA_PLATFORM", "xcb;wayland", 1);
      }
    }
    // The object is reached through qApp afterwards and is not deleted here.
    new QApplication(g_argc, g_argv);
    // Qt takes the user's locale for every category; the library's own number reading and
    // printing (strtod, printf, _ecvt) expect a decimal point, as in any program of the
    // platform, whatever the user's locale writes numbers with.
    std::setlocale(LC_NUMERIC, "C");
  }
  // Tested apart from the application, because a program may have made its own QApplication before
  // coming here and still needs the router and presenters.
  if (!g_router) {
    g_router = new Router;
    InstallPresenters();
    // The session manager's logout reaches every top-level window as on the platform.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, [](QSessionManager &) {
      for (QWidget *top : QApplication::topLevelWidgets()) {
        Window *w = FromObject(top);
        // A top-level widget such as a popup menu can resolve to the window of its parent;
        // skipping those keeps a window from being asked twice.
        if (!w || top != w->widget) continue;
        // The answer to WM_QUERYENDSESSION may come with the window's destruction, so the second
        // message depends on a fresh lookup. Each window is told its own answer.
        HWND h = H(w);
        BOOL ok = static_cast<BOOL>(Send(h, WM_QUERYENDSESSION, 0, 0));
        if (W(h)) Send(h, WM_ENDSESSION, ok, 0);
      }
    });
  }
}

// The platform name is known only once an application exists, hence the first call. ShowWindow
// uses the result to choose between asking the window manager for activation and setting the
// active window itself.
bool Interactive() {
  EnsureApplication();
  QString p = QGuiApplication::platformName();
  return p != "offscreen" && p != "minimal" && p != "vnc";
}

void SetLockout(HWND h) { g_lockout = h; }
HWND Lockout() { return g_lockout; }
// The test for null keeps a window without a parent from matching when no lockout is set.
bool NotificationsLocked(HWND parent) { return parent && parent == g_lockout; }

QRect ScreenRect() {
  if (const char *s = std::getenv("TOLVEN_SCREEN")) {
    int cx = 0, cy = 0;
    // TOLVEN_SCREEN=1280x800 gives a 1280 by 800 screen at the origin. A value lacking either
    // number, or with one that is not positive, is passed over and the real screen is asked.
    if (std::sscanf(s, "%dx%d", &cx, &cy) == 2 && cx > 0 && cy > 0) return QRect(0, 0, cx, cy);
  }
  if (QCoreApplication::instance())
    if (QScreen *scr = QGuiApplication::primaryScreen()) return scr->geometry();
  return QRect(0, 0, 1024, 768);
}

RECT ScreenArea() {
  QRect s = ScreenRect();
  // A RECT's right and bottom lie one past the last pixel, while QRect::right() is the last pixel
  // itself, so the width and height are added: a screen 1024 wide ends at 1024, not 1023.
  return RECT{s.left(), s.top(), s.left() + s.width(), s.top() + s.height()};
}

QWidget *ParentWidgetFor(HWND parent) {
  Window *p = W(parent);
  // The client widget comes first, so children of a frame land in its central area and not on top
  // of its menu and bars.
  return p ? (p->client ? p->client.data() : p->widget.data()) : nullptr;
}

void Notify(Window *control, UINT code) {
  Window *parent = W(control->parent);
  // Only windows with the child style notify; an owned top-level window also has a parent handle
  // but must not send it commands. Id 0x3E9 with code 0x100 makes the wParam 0x010003E9.
  if (!parent || (control->style & WS_CHILD) == 0) return;
  Send(H(parent), WM_COMMAND, MAKEWPARAM(control->id, code), reinterpret_cast<LPARAM>(H(control)));
}

WindowRecord *CreateWindowRecord(const CREATESTRUCT &cs) {
  EnsureApplication();
  Window *parent = W(cs.hwndParent);
  // No parent at all is allowed, but a handle that is no longer live makes the creation fail.
  if (cs.hwndParent && !parent) return nullptr;
  auto *w = new Window;
  w->className = cs.lpszClass && !IS_INTRESOURCE(cs.lpszClass) ? cs.lpszClass : "";
  // Class names are matched without regard to case on this copy, while the record keeps the
  // caller's spelling. A class given as an atom leaves the name empty and matches none of the
  // kinds below.
  std::string cls = w->className;
  for (char &c : cls) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  w->style = static_cast<DWORD>(cs.style);
  w->exStyle = cs.dwExStyle;
  w->parent = cs.hwndParent;
  bool child = (w->style & WS_CHILD) != 0;
  // For a child the menu argument holds its control id; a top-level window gets id 0.
  w->id = child ? static_cast<UINT>(reinterpret_cast<UINT_PTR>(cs.hMenu)) : 0;
  if (cls == "BUTTON")
    w->kind = Kind::Button;
  else if (cls == "EDIT")
    w->kind = Kind::Edit;
  else if (cls == "LISTBOX")
    w->kind = Kind::ListBox;
  else if (cls == "COMBOBOX")
    w->kind = Kind::ComboBox;
  else if (cls == "STATIC")
    w->kind = Kind::Static;
  else if (cls == "#32770")
    w->kind = Kind::Dialog;
  else if (cls == "AFXFRAME")
    w->kind = Kind::Frame;
  else if (cls == "MDICLIENT")
    w->kind = Kind::MdiClient;
  else if (cls == "AFXMDICHILD")
    w->kind = Kind::MdiChild;
  // Must come before any widget is made, since tagging stores the handle and a control's maker may
  // look the window up.
  Register(w);
  w->text = cs.lpszName ? cs.lpszName : "";
  if (parent && parent->font != QFont()) w->font = parent->font;

  QWidget *pw = ParentWidgetFor(cs.hwndParent);
  switch (w->kind) {
    case Kind::Frame: {
      auto *mw = new QMainWindow(nullptr, TopLevelFlags(w->style, false));
      auto *client = new Host(mw);
      client->owner = w;
      mw->setCentralWidget(client);
      w->widget = mw;
      w->client = client;
      // The tag lets FromObject find the window from its client area. The filter is taken off
      // again because the outer widget already has it, and two would report the same event twice.
      Tag(client, w);
      client->removeEventFilter(g_router);
      break;
    }
    case Kind::MdiClient: {
      auto *area = new QMdiArea(pw);
      if (auto *mw = qobject_cast<QMainWindow *>(parent ? parent->widget.data() : nullptr)) {
        mw->setCentralWidget(area);  // replaces the frame's plain client area
        // The main window disposes of its former central widget, so the frame's client must point
        // to the new area before more children are placed.
        parent->client = area;
      }
      w->widget = area;
      break;
    }
    case Kind::MdiChild: {
      auto *area = qobject_cast<QMdiArea *>(parent ? parent->widget.data() : nullptr);
      auto *sub = new QMdiSubWindow;
      auto *client = new Host(sub);
      client->owner = w;
      sub->setWidget(client);
      // Closing a sub-window must not delete its widget: its lifetime ends in DestroyWindowRecord.
      sub->setAttribute(Qt::WA_DeleteOnClose, false);
      if (area) area->addSubWindow(sub);
      w->widget = sub;
      w->client = client;
      break;
    }
    case Kind::Plain:
    case Kind::Dialog: {
      // A top-level window gets no Qt parent even when it has an owner. That tie lives in the
      // record alone, and DestroyWindowRecord follows it.
      auto *h = new Host(child ? pw : nullptr);
      h->owner = w;
      if (!child) h->setWindowFlags(TopLevelFlags(w->style, w->kind == Kind::Dialog));
      w->widget = h;
      w->client = h;
      break;
    }
    default:
      w->widget = MakeControl(w, pw);
      break;
  }
  if (!w->widget) {
    // The parent has not been told of this window yet, so undoing the registration is enough.
    g_live.erase(reinterpret_cast<uintptr_t>(w->handle));
    delete w;
    return nullptr;
  }
  Tag(w->widget, w);
  // However a window is sized, it keeps to what a screen shows (its pixels are kept in memory).
  w->widget->setMaximumSize(kMaxWindowExtent, kMaxWindowExtent);
  if (!child && w->kind != Kind::MdiChild) w->widget->setWindowTitle(ToQt(w->text.c_str()));
  if (w->kind == Kind::MdiChild) w->widget->setWindowTitle(ToQt(w->text.c_str()));
  if (w->style & WS_DISABLED) w->widget->setEnabled(false);
  // With a size given, a default coordinate counts as 0. Without one the widget keeps its own
  // size, and a top-level window is moved only if x was given.
  int x = cs.x == CW_USEDEFAULT ? 0 : cs.x, y = cs.y == CW_USEDEFAULT ? 0 : cs.y;
  if (cs.cx != CW_USEDEFAULT && cs.cx > 0 && cs.cy > 0) {
    if (child || w->kind == Kind::MdiChild)
      w->widget->setGeometry(x, y, cs.cx, cs.cy);
    else {
      w->widget->move(x, y);
      w->widget->resize(cs.cx, cs.cy);
    }
  } else if (!child && cs.x != CW_USEDEFAULT) {
    w->widget->move(x, y);
  }
  // A combo box's height in a template includes its dropped-down list.
  if (w->kind == Kind::ComboBox && w->widget->height() > w->widget->sizeHint().height())
    w->widget->resize(w->widget->width(), w->widget->sizeHint().height());
  // Done last, so a failed creation leaves no trace in the parent. The list stays in creation
  // order, which decides lookups by id and the extent of radio groups.
  if (parent) parent->children.push_back(H(w));
  return w;
}

void DestroyWindowRecord(WindowRecord *record) {
  Window *w = WindowOf(record);
  if (!w || w->destroying) return;
  // Set before any message goes out, so a handler that destroys the window again returns at the
  // check above instead of starting over.
  w->destroying = true;
  HWND h = H(w);
  if (w->kind == Kind::MdiChild) MdiChildLeaving(w);
  if (w->widget && !(w->style & WS_CHILD)) w->widget->hide();
  Send(h, WM_DESTROY, 0, 0);
  ForgetSystemMenu(h);
  // Each child erases itself from the parent's list while it is destroyed, so the loop runs over a
  // copy. A child already gone by then looks up as null and is skipped.
  std::vector<HWND> kids = w->children;
  for (HWND k : kids) DestroyWindowRecord(W(k));
  // Owned top-level windows go with their owner.
  std::vector<Window *> owned;
  // Collected first, because destroying a window erases entries from this very map and would upset
  // the loop.
  for (auto &[key, o] : g_live)
    if (o != w && o->parent == h && !(o->style & WS_CHILD) && o->kind != Kind::MdiChild)
      owned.push_back(o);
  for (Window *o : owned) DestroyWindowRecord(W(H(o)));
  for (auto &t : w->timers) {
    t.second->stop();
    // Destruction may have been started by this timer's own callback, so the object is left for
    // the event loop to delete.
    t.second->deleteLater();
  }
  w->timers.clear();
  ForgetWindowPalettes(w);
  // A top-level window's menu goes with it unless it was taken off first (the frames put
  // their own bar back in place of a document type's shared one at WM_DESTROY).
  if (HMENU menu = w->menu; menu && !(w->style & WS_CHILD)) {
    w->menu = nullptr;
    DestroyMenu(menu);
  }
  // The last message to the window: its handle still looks up, but its children and timers are
  // gone.
  Send(h, WM_NCDESTROY, 0, 0);
  // A permanent object is only cut loose from the handle. A temporary one is deleted here, with
  // its handle cleared first so that its destructor sees no window.
  if (CWnd *p = w->perm) p->m_hWnd = nullptr;
  if (CWnd *t = w->temp) {
    t->m_hWnd = nullptr;
    delete t;
  }
  if (Window *parent = W(w->parent)) {
    auto &c = parent->children;
    c.erase(std::remove(c.begin(), c.end(), h), c.end());
  }
  if (g_lockout == h) g_lockout = nullptr;
  g_live.erase(reinterpret_cast<uintptr_t>(h));
  if (QWidget *widget = w->widget) {
    // The widget lives on until the event loop deletes it. Without tag and filter, events that
    // still reach it find no window and send no messages.
    widget->setProperty(kHwndProperty, QVariant());
    widget->removeEventFilter(g_router);
    if (g_lastShown == widget) g_lastShown = nullptr;
    widget->hide();
    widget->deleteLater();
  }
  delete w;
}

LRESULT Send(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A dead or null handle answers 0, so callers may pass on the result of a failed lookup. A
  // window without a permanent object gets the default treatment directly.
  Window *w = W(h);
  if (!w) return 0;
  if (w->perm) return AfxWndAccess::Dispatch(w->perm, msg, wParam, lParam);
  return DefaultProc(w, msg, wParam, lParam);
}

namespace {

int CopyText(const std::string &s, LPSTR buf, int n) {
  if (!buf || n <= 0) return 0;
  // The size includes the terminating zero: "Hello" with room for 4 is stored as "Hel" and 3 is
  // returned.
  int len = std::min(static_cast<int>(s.size()), n - 1);
  std::memcpy(buf, s.data(), static_cast<size_t>(len));
  buf[len] = '\0';
  return len;
}

std::string WindowText(Window *w) {
  switch (w->kind) {
    case Kind::Button:
    case Kind::Edit:
    case Kind::ComboBox:
    case Kind::Static:
    case Kind::ListBox:
      return ControlText(w);
    default:
      return w->text;
  }
}

}  // namespace

LRESULT DefaultProc(WindowRecord *record, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window *w = WindowOf(record);
  bool handled = false;
  // Relies on the kinds being declared with all controls from Button on. A control is asked first,
  // and the cases below serve what it leaves unhandled.
  if (w->kind >= Kind::Button) {
    LRESULT r = ControlProc(w, msg, wParam, lParam, handled);
    if (handled) return r;
  }
  switch (msg) {
    case WM_SETTEXT: {
      std::string s = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      if (w->kind >= Kind::Button) {
        SetControlText(w, s);
      } else {
        w->text = s;
        if (w->widget && (!(w->style & WS_CHILD) || w->kind == Kind::MdiChild))
          w->widget->setWindowTitle(ToQt(s.c_str()));
      }
      return TRUE;
    }
    case WM_GETTEXT:
      return CopyText(WindowText(w), reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(WindowText(w).size());
    case WM_SYSCOMMAND:
      // The low four bits of a system command are reserved by the platform, so they are masked
      // off: 0xF063 still counts as SC_CLOSE, 0xF060.
      if ((wParam & 0xFFF0) == SC_CLOSE) Send(H(w), WM_CLOSE, 0, 0);
      return 0;
    case WM_CLOSE:
      // Closing a dialog becomes its Cancel command, the same way out as Escape, so the program's
      // cancel handler runs. Other windows are destroyed outright.
      if (w->kind == Kind::Dialog)
        Send(H(w), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
             reinterpret_cast<LPARAM>(::GetDlgItem(H(w), IDCANCEL)));
      else
        ::DestroyWindow(H(w));
      return 0;
    case WM_ERASEBKGND:
    case WM_QUERYENDSESSION:
    case WM_INITDIALOG:
      return TRUE;
    case DM_GETDEFID:
      // The high word marks that the low word really holds an id, which lets a caller tell a
      // default id from no answer.
      return w->kind == Kind::Dialog ? MAKELRESULT(w->defId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
      if (w->kind == Kind::Dialog) {
        w->defId = static_cast<UINT>(wParam);
        UpdateDefaultButton(w);
      }
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      ::BeginPaint(H(w), &ps);
      ::EndPaint(H(w), &ps);
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace tolven::afx

using namespace tolven::afx;

// ---- plain window functions ----
LRESULT SendMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Send(hWnd, msg, wParam, lParam);
}

BOOL PostMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd && !W(hWnd)) return FALSE;
  EnsureApplication();
  // Delivered from the event loop once the present handler has returned. The window is checked
  // again then because it may be gone; anything lParam points to must still exist at that time.
  QTimer::singleShot(0, qApp, [hWnd, msg, wParam, lParam] {
    if (W(hWnd)) Send(hWnd, msg, wParam, lParam);
  });
  return TRUE;
}

LRESULT SendDlgItemMessageA(HWND hDlg, int nID, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Send(GetDlgItem(hDlg, nID), msg, wParam, lParam);
}

BOOL IsWindow(HWND hWnd) { return W(hWnd) != nullptr; }

BOOL DestroyWindow(HWND hWnd) {
  Window *w = W(hWnd);
  if (!w) return FALSE;
  DestroyWindowRecord(w);
  return TRUE;
}

HWND GetDlgItem(HWND hDlg, int nID) {
  Window *w = W(hDlg);
  if (!w) return nullptr;
  // Searches direct children only. When ids repeat, the one created first wins.
  for (HWND c : w->children)
    if (Window *k = W(c); k && static_cast<int>(k->id) == nID && (k->style & WS_CHILD)) return c;
  return nullptr;
}

int GetDlgCtrlID(HWND hWnd) {
  Window *w = W(hWnd);
  return w && (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

HWND GetParent(HWND hWnd) {
  Window *w = W(hWnd);
  // For a top-level window this is its owner, or null when it has none.
  return w ? w->parent : nullptr;
}

BOOL IsChild(HWND hWndParent, HWND hWnd) {
  // The climb ends at the first window without the child style, so a dialog owned by a frame is
  // not a child of it.
  for (Window *w = W(hWnd); w && (w->style & WS_CHILD); w = W(w->parent))
    if (w->parent == hWndParent) return TRUE;
  return FALSE;
}

HWND GetDesktopWindow(void) {
  // Made on first request and kept. It has no widget, so the geometry functions test for it and
  // use the screen, while functions that need a widget refuse it.
  if (!g_desktop) {
    g_desktop = new Window;
    g_desktop->className = "#32769";
    Register(g_desktop);
  }
  return H(g_desktop);
}

HWND GetActiveWindow(void) {
  if (!QCoreApplication::instance()) return nullptr;
  Window *w = FromObject(QApplication::activeWindow());
  return w ? H(TopLevelOf(w)) : nullptr;
}

HWND SetFocus(HWND hWnd) {
  HWND old = GetFocus();
  Window *w = W(hWnd);
  if (!w || !w->widget) return old;
  QWidget *top = w->widget->window();
  // Qt gives keyboard focus only within an active window; otherwise it just remembers the widget
  // for later activation.
  if (top && top->isVisible() && !top->isActiveWindow()) top->activateWindow();
  w->widget->setFocus(Qt::OtherFocusReason);
  // Repeated here because no FocusIn event comes while the window is inactive.
  if (Window *dlg = W(w->parent); dlg && dlg->kind == Kind::Dialog) UpdateDefaultButton(dlg);
  return old;
}

HWND GetFocus(void) {
  if (!QCoreApplication::instance()) return nullptr;
  QWidget *f = QApplication::focusWidget();
  if (!f) {
    // With no focused widget in the application, the answer is the one that would have the focus
    // inside the active window, or failing that inside the one last shown.
    QWidget *top = QApplication::activeWindow() ? QApplication::activeWindow() : g_lastShown;
    if (top) f = top->focusWidget();
  }
  Window *w = FromObject(f);
  return w ? H(w) : nullptr;
}

BOOL SetWindowTextA(HWND hWnd, LPCSTR text) {
  return static_cast<BOOL>(Send(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}
int GetWindowTextA(HWND hWnd, LPSTR buf, int nMax) {
  return static_cast<int>(
      Send(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMax), reinterpret_cast<LPARAM>(buf)));
}
int GetWindowTextLengthA(HWND hWnd) { return static_cast<int>(Send(hWnd, WM_GETTEXTLENGTH, 0, 0)); }
BOOL SetDlgItemTextA(HWND hDlg, int nID, LPCSTR text) {
  return SetWindowTextA(GetDlgItem(hDlg, nID), text);
}
UINT GetDlgItemTextA(HWND hDlg, int nID, LPSTR buf, int nMax) {
  HWND h = GetDlgItem(hDlg, nID);
  if (!h) {
    // A missing control leaves the caller an empty string instead of an untouched buffer.
    if (buf && nMax > 0) *buf = '\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(h, buf, nMax));
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
  Window *w = W(hWnd);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
  if (bEnable)
    w->style &= ~static_cast<DWORD>(WS_DISABLED);
  else
    w->style |= WS_DISABLED;
  if (w->widget) w->widget->setEnabled(bEnable != 0);
  // Equality means a change: disabled (1) and asked to enable (1) sends WM_ENABLE, while disabled
  // (1) and asked to disable (0) sends nothing.
  if (wasDisabled == (bEnable != 0)) Send(hWnd, WM_ENABLE, static_cast<WPARAM>(bEnable != 0), 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hWnd) {
  Window *w = W(hWnd);
  return w && !(w->style & WS_DISABLED);
}

namespace {

void RememberNormal(Window *w) {
  // A maximized or minimized rectangle must not replace the normal one, and neither may the
  // current geometry while a placement still waits for the first showing.
  if (!w->widget || (w->style & WS_CHILD) || w->maximized || w->minimized || w->placementPending)
    return;
  w->normalRect = w->widget->frameGeometry();
  w->placementKnown = true;
}

// Puts a top-level window's outer rectangle, border included, at its normal position.
void ApplyNormal(Window *w) {
  QWidget *widget = w->widget;
  widget->move(w->normalRect.topLeft());
  // resize() takes the inner size, so the border is measured and subtracted. For a normal size of
  // 400 by 300 with borders adding 8 and 30, the widget becomes 392 by 270.
  QRect frame = widget->frameGeometry(), inner = widget->geometry();
  widget->resize(w->normalRect.width() - (frame.width() - inner.width()),
                 w->normalRect.height() - (frame.height() - inner.height()));
}

}  // namespace

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
  Window *w = W(hWnd);
  if (!w || !w->widget) return FALSE;
  BOOL was = (w->style & WS_VISIBLE) != 0;
  bool show = nCmdShow != SW_HIDE;
  // Each call takes a number, so the test after WM_SHOWWINDOW can tell whether the handler made a
  // call of its own.
  unsigned request = ++w->showRequests;
  if (show != (was != 0)) Send(hWnd, WM_SHOWWINDOW, show, 0);
  if (!W(hWnd)) return was;
  // The window's own WM_SHOWWINDOW handler may have shown or hidden it already (restoring a
  // placement); what it asked for stands.
  if (w->showRequests != request) return was;
  if (show)
    w->style |= WS_VISIBLE;
  else
    w->style &= ~static_cast<DWORD>(WS_VISIBLE);
  QWidget *widget = w->widget;
  if (!show) {
    RememberNormal(w);
    widget->hide();
    return was;
  }
  bool top = !(w->style & WS_CHILD);
  // Must precede the switch below, since maximizing or minimizing replaces the geometry that a
  // later restore needs.
  if (top && !w->maximized && !w->minimized) RememberNormal(w);
  switch (nCmdShow) {
    case SW_SHOWMAXIMIZED:
      w->maximized = true;
      w->minimized = false;
      widget->showMaximized();
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      w->minimized = true;
      widget->showMinimized();
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      w->maximized = w->minimized = false;
      widget->showNormal();
      if (top && w->placementKnown) ApplyNormal(w);
      break;
    default:
      widget->show();
      break;
  }
  if (top) {
    w->everShown = true;
    // The window now has its border, so the waiting rectangle can be applied exactly. If it comes
    // up maximized or minimized, the rectangle stays in normalRect for the restore.
    if (w->placementPending) {
      w->placementPending = false;
      if (!w->maximized && !w->minimized) ApplyNormal(w);
    }
  }
  if (top && w->kind != Kind::MdiChild) {
    g_lastShown = widget;
    if (nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE && nCmdShow != SW_SHOWMINNOACTIVE) {
      if (Interactive()) {
        widget->raise();
        widget->activateWindow();
      } else {
        // No window manager to do it.  The palette question is left to later activations,
        // as a window put up by the program itself realizes its palette when it paints.
        g_activatingOwnShow = true;
        QApplication::setActiveWindow(widget);
        g_activatingOwnShow = false;
      }
    }
  }
  return was;
}

BOOL IsWindowVisible(HWND hWnd) {
  // Goes by the style bits, not by Qt's own state: a child counts as visible only if its parents
  // up to the top-level window do too.
  for (Window *w = W(hWnd); w; w = (w->style & WS_CHILD) ? W(w->parent) : nullptr)
    if (!(w->style & WS_VISIBLE)) return FALSE;
  return W(hWnd) != nullptr;
}

BOOL IsIconic(HWND hWnd) {
  Window *w = W(hWnd);
  return w && w->minimized;
}
BOOL IsZoomed(HWND hWnd) {
  Window *w = W(hWnd);
  return w && w->maximized;
}

LONG GetWindowLongA(HWND hWnd, int nIndex) {
  Window *w = W(hWnd);
  if (!w) return 0;
  switch (nIndex) {
    case GWL_STYLE:
      return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
      return static_cast<LONG>(w->exStyle);
    case GWL_ID:
      return static_cast<LONG>(w->id);
    default:
      return 0;
  }
}

namespace {

QRect ScreenGeometry(Window *w) {
  if (w == g_desktop) return ScreenRect();
  if (!w->widget) return QRect();
  // Top-level windows report their outer rectangle with the border; children and MDI children have
  // their widget's corner mapped to the screen.
  if (!(w->style & WS_CHILD) && w->kind != Kind::MdiChild) return w->widget->frameGeometry();
  return QRect(w->widget->mapToGlobal(QPoint(0, 0)), w->widget->size());
}

}  // namespace

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT flags) {
  Window *w = W(hWnd);
  if (!w || !w->widget) return FALSE;
  QWidget *widget = w->widget;
  bool top = !(w->style & WS_CHILD) && w->kind != Kind::MdiChild;
  if (!(flags & SWP_NOMOVE)) widget->move(x, y);
  if (!(flags & SWP_NOSIZE)) {
    if (top) {
      QRect frame = widget->frameGeometry(), inner = widget->geometry();
      cx -= frame.width() - inner.width();
      cy -= frame.height() - inner.height();
    }
    // Taking the border off a small outer size can go below zero, so the result is held at 0.
    widget->resize(std::max(cx, 0), std::max(cy, 0));
  }
  if (!(flags & SWP_NOZORDER)) {
    if (hWndInsertAfter == HWND_BOTTOM)
      widget->lower();
    else if (hWndInsertAfter == HWND_TOP || hWndInsertAfter == HWND_TOPMOST)
      widget->raise();
  }
  // True when the call moves or sizes: with SWP_NOMOVE alone the size bit survives the inversion,
  // with both flags nothing does. It must come before RememberNormal, which does nothing while a
  // placement is pending.
  if (top && (~flags & (SWP_NOMOVE | SWP_NOSIZE)))
    w->placementPending = false;  // the later request wins
  if (top) RememberNormal(w);
  if (flags & SWP_SHOWWINDOW) ShowWindow(hWnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hWnd, SW_HIDE);
  if (!(flags & SWP_NOREDRAW)) widget->update();
  return TRUE;
}

BOOL MoveWindow(HWND hWnd, int x, int y, int cx, int cy, BOOL bRepaint) {
  return SetWindowPos(hWnd, nullptr, x, y, cx, cy,
                      SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND hWnd, LPRECT rect) {
  Window *w = W(hWnd);
  if (!w || !rect) return FALSE;
  QRect r = ScreenGeometry(w);
  *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return TRUE;
}

BOOL GetClientRect(HWND hWnd, LPRECT rect) {
  Window *w = W(hWnd);
  if (!w || !rect) return FALSE;
  QSize s = w == g_desktop ? ScreenRect().size()
            : w->client    ? w->client->size()
            : w->widget    ? w->widget->size()
                           : QSize();
  *rect = RECT{0, 0, s.width(), s.height()};
  return TRUE;
}

namespace {

QPoint ClientOrigin(Window *w) {
  // The desktop's origin is the screen's, so converting its coordinates changes nothing; the same
  // holds for a window without a widget.
  if (w == g_desktop || !w->widget) return QPoint(0, 0);
  QWidget *c = w->client ? w->client.data() : w->widget.data();
  return c->mapToGlobal(QPoint(0, 0));
}

}  // namespace

BOOL ClientToScreen(HWND hWnd, LPPOINT pt) {
  Window *w = W(hWnd);
  if (!w || !pt) return FALSE;
  QPoint o = ClientOrigin(w);
  pt->x += o.x();
  pt->y += o.y();
  return TRUE;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT pt) {
  Window *w = W(hWnd);
  if (!w || !pt) return FALSE;
  QPoint o = ClientOrigin(w);
  pt->x -= o.x();
  pt->y -= o.y();
  return TRUE;
}

BOOL InvalidateRect(HWND hWnd, LPCRECT rect, BOOL) {
  Window *w = W(hWnd);
  if (!w || !w->widget) return FALSE;
  QWidget *c = w->client ? w->client.data() : w->widget.data();
  // The rectangle is in client coordinates, and null means the whole client area. This only
  // schedules painting, and Qt may join several requests into one.
  if (rect)
    c->update(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
  else
    c->update();
  return TRUE;
}

BOOL UpdateWindow(HWND hWnd) {
  Window *w = W(hWnd);
  if (!w || !w->widget) return FALSE;
  // Unlike update(), repaint() paints before it returns.
  w->widget->repaint();
  return TRUE;
}

BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT *wp) {
  Window *w = W(hWnd);
  if (!w || !wp) return FALSE;
  wp->length = sizeof(WINDOWPLACEMENT);
  wp->flags = 0;
  wp->showCmd = w->minimized              ? SW_SHOWMINIMIZED
                : w->maximized            ? SW_SHOWMAXIMIZED
                : (w->style & WS_VISIBLE) ? SW_SHOWNORMAL
                                          : SW_HIDE;
  QRect r;
  if (w->style & WS_CHILD) {
    r = w->widget ? w->widget->geometry() : QRect();
  } else {
    // Takes in a move or resize the user made since. A maximized or minimized window reports the
    // rectangle kept from before, or its present one if none is known.
    if (!w->maximized && !w->minimized) RememberNormal(w);
    r = w->placementKnown ? w->normalRect : ScreenGeometry(w);
  }
  wp->ptMinPosition = POINT{-1, -1};
  wp->ptMaxPosition = POINT{-1, -1};
  wp->rcNormalPosition = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return TRUE;
}

BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT *wp) {
  Window *w = W(hWnd);
  if (!w || !wp || !w->widget) return FALSE;
  const RECT &r = wp->rcNormalPosition;
  QRect normal(r.left, r.top, r.right - r.left, r.bottom - r.top);
  if (w->style & WS_CHILD) {
    w->widget->setGeometry(normal);
  } else {
    w->normalRect = normal;
    w->placementKnown = true;
    // Before the first showing the border is not known: the rectangle is applied then.
    if (!w->everShown) w->placementPending = true;
    if (!w->maximized && !w->minimized) ApplyNormal(w);
  }
  int cmd = static_cast<int>(wp->showCmd);
  if (cmd == SW_SHOWNORMAL || cmd == SW_RESTORE) {
    bool wasOther = w->maximized || w->minimized;
    w->maximized = w->minimized = false;
    // A window already visible in its normal state needs no showing, as its rectangle was applied
    // above.
    if (wasOther || !(w->style & WS_VISIBLE)) ShowWindow(hWnd, SW_SHOWNORMAL);
  } else {
    ShowWindow(hWnd, cmd);
  }
  return TRUE;
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC proc) {
  EnsureApplication();
  Window *w = W(hWnd);
  if (hWnd && !w) return 0;
  std::map<UINT_PTR, QTimer *> &timers = w ? w->timers : g_threadTimers;
  // A timer without a window ignores the caller's id and gets a new one, starting at 0x7F01, which
  // the caller needs for KillTimer.
  if (!w) nIDEvent = ++g_nextThreadTimer;
  auto it = timers.find(nIDEvent);
  QTimer *t;
  if (it != timers.end()) {
    t = it->second;
    t->stop();
    // Setting an existing id again reuses the timer, and without this the old callback would fire
    // beside the new one.
    QObject::disconnect(t, nullptr, nullptr, nullptr);
  } else {
    t = new QTimer;
    timers[nIDEvent] = t;
  }
  QObject::connect(t, &QTimer::timeout, [hWnd, nIDEvent, proc] {
    // The callback holds the handle, not the record, so a tick after the window's end does
    // nothing.
    if (hWnd && !W(hWnd)) return;
    if (!proc) {
      if (hWnd) Send(hWnd, WM_TIMER, nIDEvent, 0);
      return;
    }
    try {
      proc(hWnd, WM_TIMER, nIDEvent, GetTickCount());
    } catch (CException *e) {
      StopException(e);
    }
  });
  // The platform's timers keep their period to the tick; Qt's default coarse timers may fire
  // up to 5% early, and a window that counts elapsed ticks would then wait a period more.
  t->setTimerType(Qt::PreciseTimer);
  // A period of 0 would make Qt fire on each pass of the event loop, so it is raised to 1.
  t->start(static_cast<int>(std::max<UINT>(uElapse, 1)));
  return nIDEvent;
}

BOOL KillTimer(HWND hWnd, UINT_PTR nIDEvent) {
  Window *w = W(hWnd);
  if (hWnd && !w) return FALSE;
  std::map<UINT_PTR, QTimer *> &timers = w ? w->timers : g_threadTimers;
  auto it = timers.find(nIDEvent);
  if (it == timers.end()) return FALSE;
  it->second->stop();
  // KillTimer is often called from the timer's own handler, so the object must outlive this call.
  it->second->deleteLater();
  timers.erase(it);
  return TRUE;
}

SHORT GetKeyState(int nVirtKey) {
  // While a key message is being handled, the modifiers of that very press count, not the
  // keyboard's state by now.
  const int mods = g_keyModifiers >= 0 ? g_keyModifiers
                   : QCoreApplication::instance()
                       ? static_cast<int>(QGuiApplication::keyboardModifiers())
                       : 0;
  int bit = 0;
  switch (nVirtKey) {
    case VK_SHIFT:
      bit = Qt::ShiftModifier;
      break;
    case VK_CONTROL:
      bit = Qt::ControlModifier;
      break;
    case VK_MENU:
      bit = Qt::AltModifier;
      break;
    default:
      return 0;
  }
  // The high bit means down and makes the SHORT negative, so a test for a value below zero works.
  return (mods & bit) ? static_cast<SHORT>(0x8000) : static_cast<SHORT>(0);
}

int GetSystemMetrics(int nIndex) {
  QRect s = ScreenRect();
  switch (nIndex) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
      return s.width();
    case SM_CYSCREEN:
      return s.height();
    case SM_CYFULLSCREEN:
      // The screen less a caption of 18, the same height SM_CYCAPTION reports: 768 gives 750.
      return s.height() - 18;
    case SM_CXICON:
    case SM_CYICON:
      return 32;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return 16;
    case SM_CYCAPTION:
      return 18;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CYMENU:
      return 19;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return 4;
    default:
      return 0;
  }
}
