// Driving the framework without a person: the user's actions as events on the presenter's
// widgets, answers for message boxes, file dialogs and modal loops, captures, and the state
// of every control, for tests under the offscreen platform or a real display.
#include <afx/afxtesting.h>

#include "qt/testseam.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>

#include <cstdlib>
#include <cstring>

namespace seam = tolven::afxseam;

// C linkage gives Prepare a plain symbol name, so a program can find or call it without the C++
// declarations.
extern "C" void tolven_test_prepare(int *argc, char **argv) {
  tolven::afxtest::Prepare(argc, argv);
}

namespace tolven::afxtest {
namespace {

// A program that loads this library is driven: from then on the framework keeps the message
// boxes and help requests it shows, for the driver to read back.
struct Attachment {
  // The global object below runs this while the library's statics are initialised, and the
  // destructor when they are torn down, so a test need not call either.
  Attachment() { seam::Attach(); }
  ~Attachment() { seam::Detach(); }
} g_attachment;

HWND Handle(CWnd *p) { return p ? p->m_hWnd : nullptr; }
// The widget that shows the window, or null.
QWidget *WidgetOf(CWnd *p) { return seam::Widget(Handle(p)); }

// sendEvent delivers at once, so the target's handlers have finished when this returns.
void SendKey(QWidget *target, int key, const QString &text = QString(),
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QCoreApplication::sendEvent(target, &release);
}

// The point is in the target's own coordinates. A double click goes out as press, release,
// double-click, release: Qt reports the second press as the double-click event.
void SendClick(QWidget *target, QPoint at, bool twice = false) {
  QPointF local(at), global(target->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  // The last button argument is the set still held down, which is empty once the left button is
  // up.
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(target, &release);
  if (twice) {
    QMouseEvent dbl(QEvent::MouseButtonDblClick, local, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dbl);
    QMouseEvent rel2(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(target, &rel2);
  }
}

}  // namespace

// Qt reads the platform name when its application object is created, so the variable is set before
// the framework starts. A value already present wins, which lets a run use a real display. Both
// arguments are ignored.
void Prepare(int *, char **) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  AfxWinInit(nullptr, nullptr);
}

void ProcessEvents(int ms) {
  seam::EnsureApplication();
  QElapsedTimer t;
  t.start();
  // The body runs before the time is tested, so ProcessEvents(0) still makes one full pass.
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // processEvents leaves deferred deletions alone, so they are sent here; otherwise objects
    // released with deleteLater would live on between test steps.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  } while (t.elapsed() < ms);
}

// The condition is tested before any event is processed, so one that already holds returns at
// once. After the timeout it gets a last test, and that result is returned.
bool WaitFor(const std::function<bool()> &pred, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > timeoutMs) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

bool Click(CWnd *pControl) {
  auto *b = qobject_cast<QAbstractButton *>(WidgetOf(pControl));
  if (!b || !b->isEnabled()) return false;
  // click() doesn't move the focus as a real mouse click does. Moving it first lets the control
  // that loses it react before the button's command runs.
  if (b->focusPolicy() != Qt::NoFocus) b->setFocus(Qt::MouseFocusReason);
  b->click();
  return true;
}

bool Click(CWnd *pDialog, int nID) { return pDialog && Click(pDialog->GetDlgItem(nID)); }

bool DoubleClick(CWnd *pControl) {
  QWidget *widget = WidgetOf(pControl);
  if (!widget || !widget->isEnabled()) return false;
  SendClick(widget, widget->rect().center(), true);
  return true;
}

// The text is added after what the control already holds, because the caret is moved to the end
// first. Call ClearText before this to replace the text of a single-line edit.
bool TypeText(CWnd *pEdit, const std::string &text) {
  QWidget *target = WidgetOf(pEdit);
  if (!target || !target->isEnabled()) return false;
  // A combo box takes typing in its inner line edit. One that isn't editable has none, and the
  // null test below then returns false.
  if (auto *c = qobject_cast<QComboBox *>(target)) target = c->lineEdit();
  if (!target) return false;
  target->setFocus(Qt::OtherFocusReason);
  if (auto *e = qobject_cast<QLineEdit *>(target)) e->end(false);
  if (auto *e = qobject_cast<QPlainTextEdit *>(target)) e->moveCursor(QTextCursor::End);
  // Each character is its own press and release. The key code is 0 except for a newline, which
  // goes as Return; the widget takes the character from the event's text.
  for (QChar ch : seam::ToQt(text.c_str()))
    SendKey(target, ch == '\n' ? Qt::Key_Return : 0, QString(ch));
  return true;
}

// Selects everything and presses Delete, so the edit sees a user's change and not a text set by
// the program. Widgets other than a QLineEdit return false.
bool ClearText(CWnd *pEdit) {
  auto *e = qobject_cast<QLineEdit *>(WidgetOf(pEdit));
  if (!e || !e->isEnabled()) return false;
  e->setFocus(Qt::OtherFocusReason);
  e->selectAll();
  SendKey(e, Qt::Key_Delete);
  return true;
}

namespace {

// Serves both SelectLine and DoubleClickLine. A list box is clicked when the line can be seen and
// is set directly otherwise; a combo box is always set directly, and twice makes no difference to
// it.
bool ChooseLine(CWnd *pList, int index, bool twice) {
  QWidget *widget = WidgetOf(pList);
  if (!widget || !widget->isEnabled()) return false;
  if (auto *l = qobject_cast<QListWidget *>(widget)) {
    if (index < 0 || index >= l->count()) return false;
    l->setFocus(Qt::MouseFocusReason);
    QListWidgetItem *item = l->item(index);
    // The rectangle below is in viewport coordinates, so the line must be scrolled into view
    // before it is measured, or the test for a clickable position would fail.
    l->scrollToItem(item);
    QRect r = l->visualItemRect(item);
    if (l->isVisible() && r.isValid() && l->viewport()->rect().contains(r.center())) {
      // Item views take mouse events on their viewport, so the click goes there and not to the
      // list itself.
      SendClick(l->viewport(), r.center(), twice);
    } else {
      l->setCurrentRow(index);
      // No mouse event was sent on this path, so the double-click signal has to be raised by hand.
      if (twice) emit l->itemDoubleClicked(item);
    }
    // Reads the row back, so a handler that moved the selection elsewhere makes this false.
    return l->currentRow() == index;
  }
  if (auto *c = qobject_cast<QComboBox *>(widget)) {
    if (index < 0 || index >= c->count()) return false;
    c->setCurrentIndex(index);
    c->setPlaceholderText(QString());
    // Qt emits activated only for a user's choice and not for setCurrentIndex, so it is raised
    // here for the handlers that wait for it.
    emit c->activated(index);
    return true;
  }
  return false;
}

}  // namespace

bool SelectLine(CWnd *pList, int index) { return ChooseLine(pList, index, false); }
bool DoubleClickLine(CWnd *pList, int index) { return ChooseLine(pList, index, true); }

bool PressKey(CWnd *pWnd, UINT vk) { return PressKey(pWnd, vk, 0); }

// Translates a virtual key into a Qt key, its text and its modifiers. A key without a mapping
// sends nothing and returns false.
bool PressKey(CWnd *pWnd, UINT vk, unsigned modifiers) {
  QWidget *widget = WidgetOf(pWnd);
  seam::WindowFacts facts{};
  if (!widget || !seam::Facts(Handle(pWnd), &facts)) return false;
  Qt::KeyboardModifiers mods;
  if (modifiers & kShift) mods |= Qt::ShiftModifier;
  if (modifiers & kControl) mods |= Qt::ControlModifier;
  if (modifiers & kAlt) mods |= Qt::AltModifier;
  int key;
  QString text;
  // Virtual keys for letters equal the upper-case character codes and Qt's letter keys are
  // consecutive, so 'C' becomes Key_A + 2. Its text is "c", or "C" with kShift; with kControl or
  // kAlt there is no text, so the key acts as a shortcut and types nothing.
  if (vk >= 'A' && vk <= 'Z') {
    key = Qt::Key_A + static_cast<int>(vk - 'A');
    if (!(modifiers & (kControl | kAlt)))
      text = QChar(static_cast<char16_t>((modifiers & kShift) ? vk : vk - 'A' + 'a'));
  } else if (vk >= '0' && vk <= '9') {
    key = Qt::Key_0 + static_cast<int>(vk - '0');
    if (!(modifiers & (kControl | kAlt))) text = QChar(static_cast<char16_t>(vk));
  } else if (vk >= VK_F1 && vk <= VK_F12) {
    key = Qt::Key_F1 + static_cast<int>(vk - VK_F1);
  } else
    switch (vk) {
      case VK_RETURN:
        key = Qt::Key_Return;
        break;
      case VK_ESCAPE:
        key = Qt::Key_Escape;
        break;
      case VK_TAB:
        key = Qt::Key_Tab;
        break;
      case VK_F1:
        key = Qt::Key_F1;
        break;
      case VK_SPACE:
        key = Qt::Key_Space;
        break;
      case VK_UP:
        key = Qt::Key_Up;
        break;
      case VK_DOWN:
        key = Qt::Key_Down;
        break;
      case VK_LEFT:
        key = Qt::Key_Left;
        break;
      case VK_RIGHT:
        key = Qt::Key_Right;
        break;
      case VK_BACK:
        key = Qt::Key_Backspace;
        break;
      default:
        return false;
    }
  QWidget *target = widget;
  // A key pressed on a top-level window goes to the widget inside it that has the focus, as from a
  // keyboard. A child window gets the key itself.
  if (!(facts.style & WS_CHILD) && target->focusWidget()) target = target->focusWidget();
  if (vk == VK_SPACE) text = QString(" ");
  SendKey(target, key, text, mods);
  return true;
}

std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    if (const char *p = static_cast<const char *>(GlobalLock(static_cast<HGLOBAL>(h)))) {
      // The text is copied while the memory is locked. The handle still belongs to the clipboard,
      // so it is unlocked but not freed.
      text = p;
      GlobalUnlock(static_cast<HGLOBAL>(h));
    }
  }
  CloseClipboard();
  return text;
}

// True means that a widget was found and asked to close; the window may still refuse.
bool CloseBox(CWnd *pWnd) {
  QWidget *widget = WidgetOf(pWnd);
  if (!widget) return false;
  widget->close();
  return true;
}

bool Focus(CWnd *pWnd) {
  if (!pWnd || !::IsWindow(pWnd->m_hWnd)) return false;
  ::SetFocus(pWnd->m_hWnd);
  return ::GetFocus() == pWnd->m_hWnd;
}

bool Activate(CWnd *pTopLevel) {
  QWidget *widget = WidgetOf(pTopLevel);
  if (!widget) return false;
  QWidget *top = widget->window();
  top->activateWindow();
  // activateWindow is only a request to the window system, so Qt is also told directly. Events are
  // then processed before the outcome is read.
  QApplication::setActiveWindow(top);
  ProcessEvents(0);
  return top->isActiveWindow();
}

// The answer to the query is not used: bEnding alone decides what WM_ENDSESSION reports.
void EndSession(bool bEnding) {
  for (QWidget *top : QApplication::topLevelWidgets()) {
    HWND h = seam::HandleOf(top);
    if (!::IsWindow(h)) continue;
    ::SendMessageA(h, WM_QUERYENDSESSION, 0, 0);
    // The handler of the first message may have destroyed the window, so the handle is tested
    // again.
    if (::IsWindow(h)) ::SendMessageA(h, WM_ENDSESSION, bEnding, 0);
  }
}

// Each line is copied out while the popup is open, so the result doesn't depend on the menu or its
// actions afterwards. An invalid window or a popup that can't be opened gives an empty list.
std::vector<MenuLine> OpenMenu(CWnd *pFrame, int index) {
  std::vector<MenuLine> lines;
  HWND f = Handle(pFrame);
  if (!::IsWindow(f)) return lines;
  QMenu *m = seam::OpenPopup(f, index);
  if (!m) return lines;
  for (QAction *a : m->actions()) {
    MenuLine line{};
    line.separator = a->isSeparator();
    line.text = line.separator ? std::string() : a->text().toStdString();
    // A separator has id 0, an entry that opens a submenu has the largest UINT, and other entries
    // have the command id kept in the action's data.
    line.id = line.separator ? 0 : a->menu() ? static_cast<UINT>(-1) : a->data().toUInt();
    line.enabled = a->isEnabled();
    line.checked = a->isChecked();
    lines.push_back(line);
  }
  if (::IsWindow(f)) seam::ClosePopup(f, m);
  ProcessEvents(0);
  return lines;
}

namespace {

// The popup Alt+Space brings up on the window, or null.
QMenu *PressSystemMenuKey(CWnd *pWnd) {
  if (!pWnd || !PressKey(pWnd, VK_SPACE, kAlt)) return nullptr;
  // Lets the popup finish appearing before Qt is asked which one is active.
  ProcessEvents(0);
  return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

MenuLine LineOf(QAction *a) {
  MenuLine line{};
  line.separator = a->isSeparator();
  line.text = line.separator ? std::string() : a->text().toStdString();
  line.id = line.separator ? 0 : a->data().toUInt();
  line.enabled = a->isEnabled();
  line.checked = a->isChecked();
  return line;
}

}  // namespace

std::vector<MenuLine> OpenSystemMenu(CWnd *pWnd) {
  std::vector<MenuLine> lines;
  QMenu *m = PressSystemMenuKey(pWnd);
  if (!m) return lines;
  for (QAction *a : m->actions()) lines.push_back(LineOf(a));
  m->close();
  ProcessEvents(0);
  return lines;
}

// If several entries carry the id, the last one is taken. A disabled entry is not triggered and
// gives false.
bool ChooseSystemMenuItem(CWnd *pWnd, UINT nID) {
  QMenu *m = PressSystemMenuKey(pWnd);
  if (!m) return false;
  QAction *chosen = nullptr;
  for (QAction *a : m->actions())
    if (!a->isSeparator() && a->data().toUInt() == nID) chosen = a;
  const bool ok = chosen && chosen->isEnabled();
  // The menu is closed before the command runs, so a handler that opens a dialog doesn't do so
  // under an open popup. The trigger must also come before ProcessEvents, which carries out
  // deferred deletions.
  m->close();
  if (ok) chosen->trigger();
  ProcessEvents(0);
  return ok;
}

// Looks only at the popup's own entries: one that opens a submenu is skipped and its contents are
// not searched. As with the system menu, the popup is closed before the command is triggered.
bool ChooseMenuItem(CWnd *pFrame, int popupIndex, UINT nID) {
  HWND f = Handle(pFrame);
  if (!::IsWindow(f)) return false;
  QMenu *m = seam::OpenPopup(f, popupIndex);
  if (!m) return false;
  QAction *chosen = nullptr;
  for (QAction *a : m->actions())
    if (!a->isSeparator() && !a->menu() && a->data().toUInt() == nID) chosen = a;
  bool ok = chosen && chosen->isEnabled();
  seam::ClosePopup(f, m);
  if (ok) chosen->trigger();
  ProcessEvents(0);
  return ok;
}

std::string HoverMenuItem(CWnd *pFrame, int popupIndex, UINT nID) {
  HWND f = Handle(pFrame);
  CFrameWnd *frame = dynamic_cast<CFrameWnd *>(pFrame);
  if (!::IsWindow(f) || !frame) return {};
  QMenu *m = seam::OpenPopup(f, popupIndex);
  if (!m) return {};
  std::string text;
  for (QAction *a : m->actions())
    if (!a->isSeparator() && !a->menu() && a->data().toUInt() == nID) {
      m->setActiveAction(a);
      emit a->hovered();
      // Read while the popup is still open, since closing it may change the frame's message.
      text = frame->GetMessageText().str();
    }
  seam::ClosePopup(f, m);
  ProcessEvents(0);
  return text;
}

void OnNextModal(std::function<void(CDialog *)> fn) { seam::QueueModalAction(std::move(fn)); }
size_t PendingModalActions() { return seam::PendingModalActions(); }

void AnswerMessageBox(int answer) { seam::QueueMessageBoxAnswer(answer); }
// The list is static and rebuilt on each call, so a reference from an earlier call shows the new
// contents. Copy it to compare two moments.
const std::vector<MessageBoxCall> &MessageBoxes() {
  static std::vector<MessageBoxCall> calls;
  calls.clear();
  for (const seam::MessageBoxRecord &r : seam::MessageBoxes())
    calls.push_back(MessageBoxCall{r.text, r.caption, r.type, r.answer});
  return calls;
}
void ClearMessageBoxes() { seam::ClearMessageBoxes(); }

void AnswerFileDialog(const std::string &path) { seam::QueueFileAnswer(path); }

// Rebuilt in a static list on each call, like MessageBoxes.
const std::vector<HelpRequest> &HelpRequests() {
  static std::vector<HelpRequest> out;
  out.clear();
  for (const seam::HelpRecord &r : seam::HelpRequests())
    out.push_back(HelpRequest{r.file, r.command, r.keyword, r.data, r.shown});
  return out;
}
void ClearHelpRequests() { seam::ClearHelpRequests(); }
std::string HelpViewerText() { return seam::HelpViewerText(); }

// Most values come from the window functions and messages a program would use, and the rest from
// the seam and the widget. An unknown window gives a default state whose hWnd is null.
ControlState State(HWND h) {
  ControlState s{};
  seam::WindowFacts facts{};
  if (!seam::Facts(h, &facts)) return s;
  s.hWnd = h;
  s.id = static_cast<int>(facts.id);
  s.className = facts.kind;
  s.style = facts.style;
  char buf[4096];
  ::GetWindowTextA(h, buf, sizeof buf);
  s.text = buf;
  s.visible = ::IsWindowVisible(h);
  s.enabled = ::IsWindowEnabled(h);
  s.focused = ::GetFocus() == h;
  // The type bits have this meaning only for buttons, so facts.pushButton is tested as well.
  s.isDefault = facts.pushButton && (facts.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  s.checked = s.className == "BUTTON" ? static_cast<int>(::SendMessageA(h, BM_GETCHECK, 0, 0)) : 0;
  QWidget *widget = seam::Widget(h);
  QRect r = widget ? widget->geometry() : QRect();
  // A RECT's right and bottom lie one past the last pixel, while QRect::right() is the last pixel
  // itself. With left 10 and width 50 this gives 60, where right() would give 59.
  s.rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  // Controls without a list keep -1, the same value the list messages return when nothing is
  // selected.
  s.curSel = -1;
  if (s.className == "LISTBOX" || s.className == "COMBOBOX") {
    bool list = s.className == "LISTBOX";
    int n = static_cast<int>(::SendMessageA(h, list ? LB_GETCOUNT : CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      int len = static_cast<int>(
          ::SendMessageA(h, list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0));
      // The message writes a terminating zero after the text, so the buffer has one byte more and
      // is then cut back.
      std::string t(static_cast<size_t>(len) + 1, '\0');
      ::SendMessageA(h, list ? LB_GETTEXT : CB_GETLBTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(t.data()));
      t.resize(static_cast<size_t>(len));
      s.items.push_back(t);
    }
    s.curSel = static_cast<int>(::SendMessageA(h, list ? LB_GETCURSEL : CB_GETCURSEL, 0, 0));
  }
  return s;
}

ControlState State(CWnd *pWnd) { return State(pWnd ? pWnd->m_hWnd : nullptr); }

std::vector<ControlState> Controls(CWnd *pWnd) {
  std::vector<ControlState> out;
  for (HWND c : seam::Children(Handle(pWnd))) out.push_back(State(c));
  return out;
}

// Pixels are stored row by row as 0xAARRGGBB, while a COLORREF has red in its lowest byte:
// 0xFF102030 comes back as 0x00302010. Outside the image the result is CLR_INVALID.
COLORREF Image::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
  uint32_t p = argb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// Compares each pixel with the first and ignores alpha. An image without pixels counts as blank.
bool Image::IsBlank() const {
  for (uint32_t p : argb)
    if ((p & 0xFFFFFF) != (argb.empty() ? 0 : argb[0] & 0xFFFFFF)) return false;
  return true;
}

bool Image::SavePng(const std::string &path) const {
  // An empty image, such as Capture returns for a window without a widget, ends here, so
  // CapturePng returns false for it.
  if (width <= 0 || height <= 0) return false;
  QImage img(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    std::memcpy(img.scanLine(y), argb.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                static_cast<size_t>(width) * 4);
  return img.save(QString::fromStdString(path), "PNG");
}

Image Capture(CWnd *pWnd) {
  Image out;
  HWND h = Handle(pWnd);
  QWidget *widget = seam::Widget(h), *client = seam::ClientWidget(h);
  seam::WindowFacts facts{};
  if (!widget || !seam::Facts(h, &facts)) return out;
  // A frame is captured by its client widget alone, when it has one; other windows are taken
  // whole.
  QWidget *target = (facts.frame && client) ? client : widget;
  // This format holds a pixel in one 32-bit value, as Pixel and SavePng expect. On a scaled
  // display the size is in device pixels and so exceeds the widget's own.
  QImage img = target->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  out.width = img.width();
  out.height = img.height();
  out.argb.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  for (int y = 0; y < out.height; ++y)
    std::memcpy(out.argb.data() + static_cast<size_t>(y) * static_cast<size_t>(out.width),
                img.constScanLine(y), static_cast<size_t>(out.width) * 4);
  return out;
}

bool CapturePng(CWnd *pWnd, const std::string &path) { return Capture(pWnd).SavePng(path); }

// ---- templates in memory ----
TemplateBuilder::TemplateBuilder(DWORD style, int x, int y, int cx, int cy,
                                 const std::string &caption, const std::string &font, int pointSize,
                                 bool ex)
    : m_ex(ex), m_count(0) {
  // The style bit tells a reader that font fields follow, so it must be set exactly when they are
  // written below.
  if (!font.empty()) style |= DS_SETFONT;
  // The two layouts differ in order: the extended one starts with a version and a marker and puts
  // the style last, the plain one puts the style first.
  if (ex) {
    Word(1);
    Word(0xFFFF);
    Dword(0);
    Dword(0);
    Dword(style);
  } else {
    Dword(style);
    Dword(0);
  }
  // The number of controls isn't known yet, so its offset is kept for Control to fill in: 16 in
  // the extended layout, 8 in the plain one.
  m_countAt = m_bytes.size();
  Word(0);
  Word(static_cast<uint16_t>(x));
  Word(static_cast<uint16_t>(y));
  Word(static_cast<uint16_t>(cx));
  Word(static_cast<uint16_t>(cy));
  Word(0);  // no menu
  Word(0);  // the dialog class
  Text(caption);
  if (!font.empty()) {
    Word(static_cast<uint16_t>(pointSize));
    if (ex) {
      Word(400);
      m_bytes.push_back(0);
      m_bytes.push_back(1);
    }
    Text(font);
  }
}

TemplateBuilder &TemplateBuilder::Control(const std::string &cls, const std::string &text, int id,
                                          DWORD style, int x, int y, int cx, int cy,
                                          DWORD exStyle) {
  // Each control record starts on a 4-byte boundary. Padding before the record and not after it
  // leaves no stray bytes behind the last one.
  Align();
  if (m_ex) {
    Dword(0);
    Dword(exStyle);
    Dword(style);
  } else {
    Dword(style);
    Dword(exStyle);
  }
  Word(static_cast<uint16_t>(x));
  Word(static_cast<uint16_t>(y));
  Word(static_cast<uint16_t>(cx));
  Word(static_cast<uint16_t>(cy));
  // The id takes 32 bits in the extended layout but 16 in the plain one, where higher bits are
  // lost.
  if (m_ex)
    Dword(static_cast<uint32_t>(id));
  else
    Word(static_cast<uint16_t>(id));
  // The predefined classes are written as 0xFFFF and a number, others by name. The match is
  // case-sensitive, so "button" is written as text.
  static const std::pair<const char *, uint16_t> atoms[] = {
      {"BUTTON", 0x80},  {"EDIT", 0x81},      {"STATIC", 0x82},
      {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};
  uint16_t atom = 0;
  for (auto &a : atoms)
    if (cls == a.first) atom = a.second;
  if (atom) {
    Word(0xFFFF);
    Word(atom);
  } else {
    Text(cls);
  }
  Text(text);
  Word(0);
  ++m_count;
  // The count is patched after each control, low byte first, so the bytes form a complete template
  // at any point between calls. For 300 controls the two bytes are 0x2C and 0x01.
  m_bytes[m_countAt] = static_cast<uint8_t>(m_count & 0xFF);
  m_bytes[m_countAt + 1] = static_cast<uint8_t>(m_count >> 8);
  return *this;
}

// Refers to the builder's own storage, so a later Control call changes it and may move its data.
const std::vector<uint8_t> &TemplateBuilder::Bytes() { return m_bytes; }
// Writes the low byte first whatever the host's byte order: 0x1234 becomes 0x34, 0x12.
void TemplateBuilder::Word(uint16_t w) {
  m_bytes.push_back(static_cast<uint8_t>(w & 0xFF));
  m_bytes.push_back(static_cast<uint8_t>(w >> 8));
}
void TemplateBuilder::Dword(uint32_t d) {
  Word(static_cast<uint16_t>(d & 0xFFFF));
  Word(static_cast<uint16_t>(d >> 16));
}
// Writes UTF-16 units and a closing zero word, so an empty text is a single zero word.
void TemplateBuilder::Text(const std::string &s) {
  for (char16_t c : seam::ToQt(s.c_str()).toStdU16String()) Word(static_cast<uint16_t>(c));
  Word(0);
}
// Pads relative to the start of m_bytes.
void TemplateBuilder::Align() {
  while (m_bytes.size() % 4) m_bytes.push_back(0);
}

}  // namespace tolven::afxtest
