// The MDI client's widget side: the sub-windows Qt activates taken over as the active child,
// the child that takes over from one that goes, and the arrangements of the children.
#include "presenter.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace tolven::afx {
namespace {

// The live child window a sub-window shows, or null.
Window *ChildOf(QMdiSubWindow *sub) { return sub ? W(HandleOf(sub)) : nullptr; }

QMdiArea *AreaOf(WindowRecord *client) {
  return client ? qobject_cast<QMdiArea *>(WindowOf(client)->widget.data()) : nullptr;
}

}  // namespace

void FollowMdiActivation(WindowRecord *client) {
  HWND hClient = H(client);
  // Qt's active sub-window follows the focus: it is empty while the frame is hidden or
  // inactive.  Only a sub-window that Qt activates (the user's click, MDINext) is taken over.
  QObject::connect(AreaOf(client), &QMdiArea::subWindowActivated, [hClient](QMdiSubWindow *sub) {
    Window *c = W(hClient), *next = ChildOf(sub);
    if (c && next && !next->destroying && next->parent == hClient) ActivateMdiChild(c, H(next));
  });
}

// The child that was active most recently among the others takes over, as on the platform.
void MdiChildLeaving(WindowRecord *child) {
  Window *client = W(child->parent);
  if (!client || client->activeChild != H(child)) return;
  HWND next = nullptr;
  QMdiArea *area = AreaOf(client);
  if (area && !client->destroying) {
    QList<QMdiSubWindow *> order = area->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = order.rbegin(); it != order.rend() && !next; ++it) {
      Window *w = ChildOf(*it);
      if (w && w != child && !w->destroying && (w->style & WS_VISIBLE)) next = H(w);
    }
  }
  ActivateMdiChild(client, next);
  if (Window *n = W(next); n && area)
    if (auto *sub = qobject_cast<QMdiSubWindow *>(n->widget.data())) area->setActiveSubWindow(sub);
}

void ShowActiveMdiChild(WindowRecord *client, WindowRecord *child) {
  QMdiArea *area = AreaOf(client);
  auto *sub = qobject_cast<QMdiSubWindow *>(WindowOf(child)->widget.data());
  if (area && sub) area->setActiveSubWindow(sub);
}

void ArrangeMdiChildren(HWND client, MdiArrangement how) {
  QMdiArea *area = AreaOf(W(client));
  if (!area) return;
  switch (how) {
    case MdiArrangement::Next:
      area->activateNextSubWindow();
      break;
    case MdiArrangement::Cascade:
      area->cascadeSubWindows();
      break;
    case MdiArrangement::Tile:
      area->tileSubWindows();
      break;
  }
}

}  // namespace tolven::afx
