// Menus: the menu records behind HMENU, their functions, CMenu, and the presenter's menu bar.
// A popup is rebuilt from its record each time it opens, after WM_INITMENU (first popup of
// a menu session) and WM_INITMENUPOPUP have let the program change it.
#include "presenter.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

#include <cstring>
#include <unordered_map>

namespace tolven::afx {
namespace {

// Menu handles are serial numbers, like window handles: the handle of a destroyed menu never
// names a later one, so a second DestroyMenu of it is refused rather than taking another menu.
std::unordered_map<uintptr_t, Menu *> g_menus;
// NewMenu adds 4 before it uses the value, so the first handle is 0x4000004 and the values only go
// up from there.
uintptr_t g_nextMenu = 0x4000000;
const char kPopupProperty[] = "tolvenPopup";

QString ItemText(const std::string &s) {
  QString q = ToQt(s.c_str());
  return q.replace('\t', QString("\t"));
}

// Finds an item by position, or by command id with a depth-first search through the sub-menus. A
// popup entry itself never matches by id; the search goes into it instead. When nothing is found,
// index is left as it was. The result points into the items vector, so it is good only until that
// vector changes.
MenuItem *Item(Menu *m, UINT pos, UINT flags, int *index = nullptr) {
  if (flags & MF_BYPOSITION) {
    // A position of -1 arrives here as 0xFFFFFFFF, so this one test also refuses negative
    // positions.
    if (pos >= m->items.size()) return nullptr;
    if (index) *index = static_cast<int>(pos);
    return &m->items[pos];
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    if (m->items[i].sub) {
      if (Menu *s = M(m->items[i].sub); s && Item(s, pos, flags)) {
        // The match lies in a nested menu, where a position would mean nothing for m's own items.
        // InsertMenuA and Take read -1 as a refusal.
        if (index) *index = -1;
        return Item(s, pos, flags);
      }
      continue;
    }
    // Separators made without an id carry 0, so without this test a search for id 0 would stop at
    // one.
    if (m->items[i].id == pos && !(m->items[i].flags & MF_SEPARATOR)) {
      if (index) *index = static_cast<int>(i);
      return &m->items[i];
    }
  }
  return nullptr;
}

// Gives back the handle kept by FillPopup, not a pointer, because the frame may be gone by the
// time the popup opens. Callers must look it up with W first.
HWND OwnerOf(QMenu *menu) {
  QVariant v = menu->property("tolvenFrame");
  return v.isValid() ? reinterpret_cast<HWND>(v.value<quintptr>()) : nullptr;
}

void FillPopup(QMenu *qm, HMENU hMenu, HWND frame);

// Drops the Qt popups made for an earlier state of the menu.
void DropSubmenus(QWidget *owner) {
  // Clearing a menu removes its actions but leaves the sub-menu widgets as children of the owner,
  // and they would pile up with each rebuild. An open one is spared, and deletion waits for the
  // event loop because this can run inside a signal of a popup.
  for (QMenu *sub : owner->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
    if (!sub->isVisible()) sub->deleteLater();
}

// Rebuilds the popup's entries from the record. Nested popups are filled here through FillPopup
// and again when they open themselves, so changes made to them in between still show.
void Populate(QMenu *qm, Menu *m, HWND frame) {
  qm->clear();
  DropSubmenus(qm);
  for (const MenuItem &it : m->items) {
    if (it.flags & MF_SEPARATOR) {
      qm->addSeparator();
      continue;
    }
    if (it.sub) {
      QMenu *sub = qm->addMenu(ItemText(it.text));
      FillPopup(sub, it.sub, frame);
      sub->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
      continue;
    }
    QAction *a = qm->addAction(ItemText(it.text));
    a->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
    a->setCheckable(it.flags & MF_CHECKED);
    a->setChecked(it.flags & MF_CHECKED);
    a->setData(it.id);
    // The handlers below get copies of these values. A reference to the MenuItem would dangle as
    // soon as the program inserts or deletes an item.
    UINT id = it.id, flags = it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    HMENU owner = reinterpret_cast<HMENU>(qm->property(kPopupProperty).value<quintptr>());
    QObject::connect(a, &QAction::hovered, [frame, id, flags, owner] {
      if (W(frame))
        Send(frame, WM_MENUSELECT, MAKEWPARAM(id, flags), reinterpret_cast<LPARAM>(owner));
    });
    QObject::connect(a, &QAction::triggered, [frame, id] {
      if (W(frame)) Send(frame, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    });
  }
}

// Ties a new Qt popup to its menu and frame and fills it a first time. Call it once for each
// QMenu: a second call would connect the handlers again and send WM_INITMENUPOPUP twice for one
// opening.
void FillPopup(QMenu *qm, HMENU hMenu, HWND frame) {
  qm->setProperty(kPopupProperty, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(hMenu)));
  qm->setProperty("tolvenFrame", QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(frame)));
  QObject::connect(qm, &QMenu::aboutToShow, [qm] {
    HWND frame = OwnerOf(qm);
    Window *f = W(frame);
    if (!f) return;
    auto hMenu = reinterpret_cast<HMENU>(qm->property(kPopupProperty).value<quintptr>());
    // The flag lives in the frame's record, so moving from one popup to the next within a session
    // sends WM_INITMENUPOPUP again but not WM_INITMENU.
    if (!f->menuSession) {
      f->menuSession = true;
      Send(frame, WM_INITMENU, reinterpret_cast<WPARAM>(f->menu), 0);
      // The program's handler may have destroyed the frame, and f with it.
      if (!W(frame)) return;
    }
    // The third entry of the bar gives 2. A popup that does not hang directly on the bar is
    // reported with 0.
    int index = 0;
    if (Menu *bar = M(f->menu))
      for (size_t i = 0; i < bar->items.size(); ++i)
        if (bar->items[i].sub == hMenu) index = static_cast<int>(i);
    Send(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), MAKELPARAM(index, 0));
    // The menu is looked up only after both messages, since a handler may have destroyed it. In
    // that case the popup keeps the entries it had.
    if (Menu *m = M(hMenu)) Populate(qm, m, frame);
  });
  // The check waits for the event loop because the signal comes before the popup is hidden, and
  // because moving along the bar closes one popup before the next one is up.
  QObject::connect(qm, &QMenu::aboutToHide, [frame] {
    // The session ends once no popup of the frame is open any more.
    QTimer::singleShot(0, [frame] {
      if (Window *f = W(frame)) {
        bool open = false;
        for (QMenu *m : f->widget->findChildren<QMenu *>())
          if (m->isVisible()) open = true;
        if (!open && f->menuSession) {
          // Cleared before the message goes out, so a DrawMenuBar call in the program's handler
          // rebuilds the bar at once instead of postponing it.
          f->menuSession = false;
          Send(frame, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);  // the menu has closed
        }
      }
    });
  });
  if (Menu *m = M(hMenu)) Populate(qm, m, frame);
}

}  // namespace

// Null for a null, unknown or destroyed handle. Every function here goes through this lookup, so a
// stale HMENU is refused instead of being followed.
Menu *M(HMENU h) {
  auto it = g_menus.find(reinterpret_cast<uintptr_t>(h));
  return it == g_menus.end() ? nullptr : it->second;
}

// Rebuilds the whole bar from the frame's menu record. Changes to top-level items appear only
// after this has run, through SetMenu or DrawMenuBar, whereas popups refresh themselves on
// opening.
void ShowMenuBar(WindowRecord *record) {
  Window *frame = WindowOf(record);
  auto *mw = qobject_cast<QMainWindow *>(frame->widget.data());
  if (!mw) return;
  QMenuBar *bar = mw->menuBar();
  bar->clear();
  DropSubmenus(bar);
  Menu *m = M(frame->menu);
  bar->setVisible(m != nullptr);
  if (!m) return;
  HWND h = H(frame);
  for (const MenuItem &it : m->items) {
    if (it.flags & MF_SEPARATOR) continue;
    if (it.sub) {
      QMenu *qm = bar->addMenu(ItemText(it.text));
      qm->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
      FillPopup(qm, it.sub, h);
    } else {
      // A bar entry without a popup acts as a command of its own and starts no menu session.
      QAction *a = bar->addAction(ItemText(it.text));
      UINT id = it.id;
      QObject::connect(a, &QAction::triggered, [h, id] {
        if (W(h)) Send(h, WM_COMMAND, MAKEWPARAM(id, 0), 0);
      });
    }
  }
}

// The index counts the actions on the bar, and ShowMenuBar leaves separators out. With File,
// separator, Edit, the Edit popup is index 1 here though its menu position is 2. The call returns
// while the popup is still open; ClosePopup ends it.
QMenu *OpenPopup(Window *frame, int index) {
  auto *mw = qobject_cast<QMainWindow *>(frame->widget.data());
  if (!mw) return nullptr;
  QList<QAction *> acts = mw->menuBar()->actions();
  if (index < 0 || index >= acts.size() || !acts[index]->menu()) return nullptr;
  QMenu *qm = acts[index]->menu();
  qm->popup(mw->mapToGlobal(QPoint(0, 0)));
  return qm;
}

// Ends the session at once. The delayed check set off by hiding the popup then finds menuSession
// false, so the closing WM_MENUSELECT is sent only once.
void ClosePopup(Window *frame, QMenu *menu) {
  if (menu) menu->hide();
  HWND h = H(frame);
  if (W(h) && frame->menuSession) {
    frame->menuSession = false;
    Send(h, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  }
}

// QMainWindow creates its status bar on first request. The text has no timeout and stays until
// another replaces it; windows of other kinds are ignored.
void ShowStatusText(WindowRecord *frame, const std::string &text) {
  if (auto *mw = qobject_cast<QMainWindow *>(WindowOf(frame)->widget.data()))
    mw->statusBar()->showMessage(ToQt(text.c_str()));
}

}  // namespace tolven::afx

using namespace tolven::afx;

namespace {

// The record belongs to g_menus from here on and is freed only by DestroyMenu.
HMENU NewMenu(bool popup) {
  auto *m = new Menu;
  m->popup = popup;
  g_nextMenu += 4;
  m->handle = reinterpret_cast<HMENU>(g_nextMenu);
  g_menus[g_nextMenu] = m;
  return m->handle;
}

}  // namespace

HMENU CreateMenu(void) { return NewMenu(false); }
HMENU CreatePopupMenu(void) { return NewMenu(true); }

// Destroys the sub-menus first, then the menu itself. If a popup was already destroyed on its own,
// the inner call finds no record and returns FALSE without harm.
BOOL DestroyMenu(HMENU hMenu) {
  Menu *m = M(hMenu);
  if (!m) return FALSE;
  for (MenuItem &it : m->items)
    if (it.sub) DestroyMenu(it.sub);
  // The handle is cleared before the delete because CMenu's destructor destroys the menu it holds.
  // This record is still in g_menus, so it would otherwise be destroyed a second time from within.
  if (m->temp) {
    m->temp->m_hMenu = nullptr;
    delete m->temp;
  }
  // The permanent CMenu belongs to the program, so it is only emptied, not deleted.
  if (m->perm) m->perm->m_hMenu = nullptr;
  g_menus.erase(reinterpret_cast<uintptr_t>(m->handle));
  delete m;
  return TRUE;
}

BOOL IsMenu(HMENU hMenu) { return M(hMenu) != nullptr; }

// The frame may still hold the handle of a menu destroyed since, hence the lookup before it is
// handed out.
HMENU GetMenu(HWND hWnd) {
  Window *w = W(hWnd);
  return w && M(w->menu) ? w->menu : nullptr;
}

// A null menu takes the bar away. The menu that was set before is not destroyed and stays with the
// caller.
BOOL SetMenu(HWND hWnd, HMENU hMenu) {
  Window *w = W(hWnd);
  if (!w || (w->style & WS_CHILD) || (hMenu && !M(hMenu))) return FALSE;
  w->menu = hMenu;
  ShowMenuBar(w);
  return TRUE;
}

BOOL DrawMenuBar(HWND hWnd) {
  Window *w = W(hWnd);
  if (!w) return FALSE;
  // During a menu session the rebuild is put off to the event loop, because ShowMenuBar clears the
  // very actions whose popup is open. The window is looked up again then, as it may have gone.
  if (!w->menuSession)
    ShowMenuBar(w);
  else
    QTimer::singleShot(0, [hWnd] {
      if (Window *f = W(hWnd)) ShowMenuBar(f);
    });
  return TRUE;
}

HMENU GetSubMenu(HMENU hMenu, int nPos) {
  Menu *m = M(hMenu);
  if (!m || nPos < 0 || nPos >= static_cast<int>(m->items.size())) return nullptr;
  return m->items[static_cast<size_t>(nPos)].sub;
}

int GetMenuItemCount(HMENU hMenu) {
  Menu *m = M(hMenu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

// Popups and bad positions give -1, separators give 0.
UINT GetMenuItemID(HMENU hMenu, int nPos) {
  Menu *m = M(hMenu);
  if (!m || nPos < 0 || nPos >= static_cast<int>(m->items.size())) return static_cast<UINT>(-1);
  const MenuItem &it = m->items[static_cast<size_t>(nPos)];
  if (it.sub) return static_cast<UINT>(-1);
  return (it.flags & MF_SEPARATOR) ? 0 : it.id;
}

// For a popup the low byte holds the flags and the next one the item count: a grayed popup (0x11)
// with 3 items gives 0x311.
UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
  Menu *m = M(hMenu);
  MenuItem *it = m ? Item(m, uId, uFlags) : nullptr;
  if (!it) return static_cast<UINT>(-1);
  UINT state = it->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP);
  if (it->sub)
    state = MF_POPUP | (static_cast<UINT>(GetMenuItemCount(it->sub)) << 8) | (state & 0xFF);
  return state;
}

// Without a buffer the full length is returned, which CMenu::GetMenuString uses for sizing.
// Otherwise the text is cut to fit with its terminator: "Open..." with nMax 5 copies "Open" and
// returns 4.
int GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR buf, int nMax, UINT uFlag) {
  Menu *m = M(hMenu);
  MenuItem *it = m ? Item(m, uIDItem, uFlag) : nullptr;
  if (!it) {
    if (buf && nMax > 0) *buf = '\0';
    return 0;
  }
  int len = static_cast<int>(it->text.size());
  if (!buf || nMax <= 0) return len;
  len = std::min(len, nMax - 1);
  std::memcpy(buf, it->text.data(), static_cast<size_t>(len));
  buf[len] = '\0';
  return len;
}

namespace {

// The flags removed here say where or how to apply a change and are not part of the item's state.
// With MF_POPUP the id argument is the sub-menu's handle.
MenuItem MakeItem(UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  MenuItem it;
  it.flags = uFlags & ~static_cast<UINT>(MF_BYPOSITION | MF_APPEND | MF_INSERT | MF_CHANGE |
                                         MF_DELETE | MF_REMOVE);
  if (uFlags & MF_POPUP)
    it.sub = reinterpret_cast<HMENU>(uIDNewItem);
  else
    it.id = static_cast<UINT>(uIDNewItem);
  if (!(uFlags & MF_SEPARATOR) && lpNewItem) it.text = lpNewItem;
  return it;
}

}  // namespace

BOOL AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  Menu *m = M(hMenu);
  if (!m || ((uFlags & MF_POPUP) && !M(reinterpret_cast<HMENU>(uIDNewItem)))) return FALSE;
  m->items.push_back(MakeItem(uFlags, uIDNewItem, lpNewItem));
  return TRUE;
}

// By position, -1 or anything past the end appends: position 9 in a menu of 3 becomes 3. By
// command, the new item goes before the named one, which must be in this menu itself, not in a
// nested one.
BOOL InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  Menu *m = M(hMenu);
  if (!m) return FALSE;
  size_t at = m->items.size();
  if (uFlags & MF_BYPOSITION) {
    if (uPosition != static_cast<UINT>(-1)) at = std::min<size_t>(uPosition, m->items.size());
  } else {
    int index = -1;
    if (!Item(m, uPosition, uFlags, &index) || index < 0) return FALSE;
    at = static_cast<size_t>(index);
  }
  m->items.insert(m->items.begin() + static_cast<long>(at),
                  MakeItem(uFlags, uIDNewItem, lpNewItem));
  return TRUE;
}

// The item is replaced as a whole, so a state not repeated in uFlags is lost: a checked item
// modified with plain MF_STRING ends up unchecked.
BOOL ModifyMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  Menu *m = M(hMenu);
  MenuItem *it = m ? Item(m, uPosition, uFlags) : nullptr;
  if (!it) return FALSE;
  *it = MakeItem(uFlags, uIDNewItem, lpNewItem);
  return TRUE;
}

namespace {

// Shared by DeleteMenu and RemoveMenu, which differ only in whether an attached sub-menu is
// destroyed or left to the caller. The handle is read before the erase, as the item is gone
// afterwards.
BOOL Take(HMENU hMenu, UINT uPosition, UINT uFlags, bool destroy) {
  Menu *m = M(hMenu);
  if (!m) return FALSE;
  int index = -1;
  if (!Item(m, uPosition, uFlags, &index) || index < 0) return FALSE;
  HMENU sub = m->items[static_cast<size_t>(index)].sub;
  m->items.erase(m->items.begin() + index);
  if (destroy && sub) DestroyMenu(sub);
  return TRUE;
}

}  // namespace

BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
  return Take(hMenu, uPosition, uFlags, true);
}
BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
  return Take(hMenu, uPosition, uFlags, false);
}

// uEnable carries both the way to look the item up and its new state. MF_ENABLED is 0, so it
// clears both bits. Returns the former state, or -1 if there is no such item.
UINT EnableMenuItem(HMENU hMenu, UINT uId, UINT uEnable) {
  Menu *m = M(hMenu);
  MenuItem *it = m ? Item(m, uId, uEnable) : nullptr;
  if (!it) return static_cast<UINT>(-1);
  UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
  it->flags = (it->flags & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) |
              (uEnable & (MF_GRAYED | MF_DISABLED));
  return old;
}

DWORD CheckMenuItem(HMENU hMenu, UINT uId, UINT uCheck) {
  Menu *m = M(hMenu);
  MenuItem *it = m ? Item(m, uId, uCheck) : nullptr;
  if (!it) return static_cast<DWORD>(-1);
  DWORD old = it->flags & MF_CHECKED;
  it->flags = (it->flags & ~static_cast<UINT>(MF_CHECKED)) | (uCheck & MF_CHECKED);
  return old;
}

namespace {

// A MENU resource: items of flags, id (not for popups) and a UTF-16 text; MF_END ends a level.
const BYTE *ParseMenu(HMENU into, const BYTE *p, const BYTE *end) {
  // One item per pass. Values are copied out with memcpy because resource data need not be
  // aligned.
  while (p + 2 <= end) {
    WORD flags;
    std::memcpy(&flags, p, 2);
    p += 2;
    WORD id = 0;
    if (!(flags & MF_POPUP)) {
      // Cut-off data: returning end makes the enclosing levels stop as well.
      if (p + 2 > end) return end;
      std::memcpy(&id, p, 2);
      p += 2;
    }
    std::u16string text;
    while (p + 2 <= end) {
      char16_t c;
      std::memcpy(&c, p, 2);
      p += 2;
      if (!c) break;
      text += c;
    }
    std::string utf8 = QString::fromStdU16String(text).toStdString();
    UINT f = flags & ~static_cast<UINT>(MF_END);
    // A popup's items follow straight after its text. The inner call reads them up to their own
    // MF_END and returns where this level goes on.
    if (flags & MF_POPUP) {
      HMENU sub = CreatePopupMenu();
      p = ParseMenu(sub, p, end);
      AppendMenuA(into, f, reinterpret_cast<UINT_PTR>(sub), utf8.c_str());
    } else if (id == 0 && text.empty() && !(flags & ~MF_END)) {
      // An entry with no id, no text and no flags but perhaps MF_END stands for a separator.
      AppendMenuA(into, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuA(into, f, id, utf8.c_str());
    }
    // Tested after the children are read, since a popup that is last in its level carries MF_END
    // itself.
    if (flags & MF_END) break;
  }
  return p;
}

}  // namespace

HMENU LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName) {
  HRSRC r = FindResourceA(hInstance, lpMenuName, RT_MENU);
  if (!r) return nullptr;
  auto *p = static_cast<const BYTE *>(LockResource(LoadResource(hInstance, r)));
  DWORD size = SizeofResource(hInstance, r);
  // The first word of the four-byte header must be zero; other templates are refused.
  if (!p || size < 4 || p[0] != 0 || p[1] != 0) return nullptr;
  HMENU m = CreateMenu();
  ParseMenu(m, p + 4, p + size);
  return m;
}

// ---- CMenu ----
IMPLEMENT_DYNCREATE(CMenu, CObject)
CMenu::CMenu() : m_hMenu(nullptr) {}
// Destroys the menu if one is still attached. Code that wants the menu to outlive the object must
// call Detach first.
CMenu::~CMenu() { DestroyMenu(); }
BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
BOOL CMenu::LoadMenu(LPCSTR name) {
  HINSTANCE h = AfxFindResourceHandle(name, RT_MENU);
  return Attach(::LoadMenuA(h, name));
}
BOOL CMenu::LoadMenu(UINT id) { return LoadMenu(MAKEINTRESOURCE(id)); }
BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  return ::DestroyMenu(Detach());
}
// Refuses a dead handle or an object that already holds one. The first object attached becomes the
// permanent one that FromHandle returns; later ones do not displace it.
BOOL CMenu::Attach(HMENU h) {
  Menu *m = M(h);
  if (!m || m_hMenu) return FALSE;
  m_hMenu = h;
  if (!m->perm) m->perm = this;
  return TRUE;
}
HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  if (Menu *m = M(h); m && m->perm == this) m->perm = nullptr;
  m_hMenu = nullptr;
  return h;
}
// Without a permanent object a temporary one is made, kept in the record and deleted by
// DestroyMenu. Callers must not delete it, as its destructor would destroy the menu. Its handle is
// set directly because Attach would make it permanent.
CMenu *PASCAL CMenu::FromHandle(HMENU h) {
  Menu *m = M(h);
  if (!m) return nullptr;
  if (m->perm) return m->perm;
  if (!m->temp) {
    m->temp = new CMenu;
    m->temp->m_hMenu = h;
  }
  return m->temp;
}
UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const {
  return ::GetMenuState(m_hMenu, nID, nFlags);
}
int CMenu::GetMenuString(UINT nIDItem, LPSTR s, int n, UINT nFlags) const {
  return ::GetMenuStringA(m_hMenu, nIDItem, s, n, nFlags);
}
// The first call only measures; the second gets n + 1 bytes so that the terminator fits without
// cutting the text.
int CMenu::GetMenuString(UINT nIDItem, CString &r, UINT nFlags) const {
  int n = ::GetMenuStringA(m_hMenu, nIDItem, nullptr, 0, nFlags);
  ::GetMenuStringA(m_hMenu, nIDItem, r.GetBuffer(n), n + 1, nFlags);
  r.ReleaseBuffer(n);
  return n;
}
CMenu *CMenu::GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }
BOOL CMenu::AppendMenu(UINT f, UINT_PTR id, LPCSTR s) { return ::AppendMenuA(m_hMenu, f, id, s); }
BOOL CMenu::InsertMenu(UINT pos, UINT f, UINT_PTR id, LPCSTR s) {
  return ::InsertMenuA(m_hMenu, pos, f, id, s);
}
BOOL CMenu::ModifyMenu(UINT pos, UINT f, UINT_PTR id, LPCSTR s) {
  return ::ModifyMenuA(m_hMenu, pos, f, id, s);
}
BOOL CMenu::DeleteMenu(UINT pos, UINT f) { return ::DeleteMenu(m_hMenu, pos, f); }
BOOL CMenu::RemoveMenu(UINT pos, UINT f) { return ::RemoveMenu(m_hMenu, pos, f); }
UINT CMenu::EnableMenuItem(UINT id, UINT e) { return ::EnableMenuItem(m_hMenu, id, e); }
UINT CMenu::CheckMenuItem(UINT id, UINT c) {
  return static_cast<UINT>(::CheckMenuItem(m_hMenu, id, c));
}
