// The window menu a program adds to (GetSystemMenu).  On this platform the window manager's
// own window menu takes no entries from programs, so each top-level window of ours keeps one
// of its own, opened by Alt+Space as on the platform; its commands reach the window as
// WM_SYSCOMMAND, and the window's default answer to SC_CLOSE closes it.
#include "afximpl.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include <map>

namespace tolven::afx {

namespace {

std::map<HWND, HMENU> g_systemMenus;

HMENU DefaultSystemMenu() {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
  return menu;
}

Window *TopLevel(Window *w) {
  while (w && (w->style & WS_CHILD)) w = W(w->parent);
  return w;
}

}  // namespace

QMenu *OpenSystemMenu(Window *w) {
  Window *top = TopLevel(w);
  if (!top || !top->widget || !(top->style & WS_SYSMENU)) return nullptr;
  const HWND h = H(top);
  HMENU menu = GetSystemMenu(h, FALSE);
  auto *qm = new QMenu(top->widget);
  qm->setAttribute(Qt::WA_DeleteOnClose);
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    const UINT state = GetMenuState(menu, (UINT)i, MF_BYPOSITION);
    if (state & MF_SEPARATOR) {
      qm->addSeparator();
      continue;
    }
    char text[256] = "";
    GetMenuStringA(menu, (UINT)i, text, sizeof text, MF_BYPOSITION);
    const UINT id = GetMenuItemID(menu, i);
    QString label = ToQt(text);
    const int tab = label.indexOf('\t');
    QAction *a = qm->addAction(tab < 0 ? label : label.left(tab));
    if (tab >= 0) a->setShortcut(QKeySequence(label.mid(tab + 1)));
    a->setData(id);
    a->setEnabled(!(state & (MF_GRAYED | MF_DISABLED)));
    QObject::connect(a, &QAction::triggered, [h, id] {
      if (W(h)) Send(h, WM_SYSCOMMAND, id, 0);
    });
  }
  qm->popup(top->widget->mapToGlobal(QPoint(0, 0)));
  return qm;
}

void ForgetSystemMenu(HWND h) {
  auto it = g_systemMenus.find(h);
  if (it == g_systemMenus.end()) return;
  DestroyMenu(it->second);
  g_systemMenus.erase(it);
}

}  // namespace tolven::afx

using namespace tolven::afx;

HMENU GetSystemMenu(HWND hWnd, BOOL bRevert) {
  Window *w = W(hWnd);
  if (!w || (w->style & WS_CHILD)) return nullptr;
  if (bRevert) {
    ForgetSystemMenu(hWnd);
    return nullptr;
  }
  HMENU &menu = g_systemMenus[hWnd];
  if (!menu) menu = DefaultSystemMenu();
  return menu;
}
