// Command targets: message-map lookup along the class chain, command routing and the
// command-state updates of menus.
#include <afx/afx.h>

// Looks up handlers in message maps and runs them for commands, and lets the same path decide how
// a menu item or control looks. Every lookup goes through FindMessageEntry, and OnCmdMsg then
// calls the entry it finds or merely reports it. CCmdUI::DoUpdate sends itself through OnCmdMsg,
// so an update handler can call Enable, SetCheck or SetText on it.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP_ENTRY *PASCAL CCmdTarget_entries() {
  // The entry with a null pfn ends the table, and every map needs one because the search has no
  // count.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  return entries;
}
const AFX_MSGMAP CCmdTarget::messageMap = {&CCmdTarget::_GetBaseMessageMap, &CCmdTarget_entries};
const AFX_MSGMAP *PASCAL CCmdTarget::_GetBaseMessageMap() { return nullptr; }
const AFX_MSGMAP *PASCAL CCmdTarget::GetThisMessageMap() { return &messageMap; }
const AFX_MSGMAP *CCmdTarget::GetMessageMap() const { return &messageMap; }

CCmdTarget::CCmdTarget() = default;
CCmdTarget::~CCmdTarget() = default;

const AFX_MSGMAP_ENTRY *CCmdTarget::FindMessageEntry(UINT nMsg, UINT nCode, UINT nID) const {
  // The search starts at the object's own class, so a derived entry hides a base entry for the
  // same message.
  for (const AFX_MSGMAP *map = GetMessageMap(); map;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY *e = map->pfnGetEntries(); e->pfn; ++e) {
      if (e->nMessage != nMsg || e->nCode != nCode) continue;
      // Only WM_COMMAND compares ids, as an inclusive range: an entry for 100 to 105 takes 105 but
      // not 106.
      if (nMsg != WM_COMMAND || (nID >= e->nID && nID <= e->nLastID)) return e;
    }
  }
  return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) {
  const AFX_MSGMAP_ENTRY *e = FindMessageEntry(WM_COMMAND, static_cast<UINT>(nCode), nID);
  if (!e) return FALSE;
  // With pHandlerInfo the call is a query: it names the handler and does not run it.
  if (pHandlerInfo) {
    pHandlerInfo->pTarget = this;
    pHandlerInfo->pEntry = e;
    return TRUE;
  }
  AFX_MSGCALL call{nullptr, WM_COMMAND, MAKEWPARAM(nID, nCode), 0, nID, nCode, pExtra};
  if (CWnd *w = dynamic_cast<CWnd *>(this)) call.hWnd = w->m_hWnd;
  if (static_cast<UINT>(nCode) == CN_UPDATE_COMMAND_UI) {
    CCmdUI *ui = static_cast<CCmdUI *>(pExtra);
    // Cleared first, so a handler that sets it makes this return FALSE, as if nothing had handled
    // the update.
    ui->m_bContinueRouting = FALSE;
    e->pfn(this, call);
    return !ui->m_bContinueRouting;
  }
  e->pfn(this, call);
  return TRUE;
}

// ---- command-state updates ----
CCmdUI::CCmdUI()
    : m_nID(0),
      m_nIndex(0),
      m_pMenu(nullptr),
      m_pSubMenu(nullptr),
      m_pOther(nullptr),
      m_bEnableChanged(FALSE),
      m_bContinueRouting(FALSE),
      m_nIndexMax(0),
      m_pParentMenu(nullptr) {}

void CCmdUI::Enable(BOOL bOn) {
  if (m_pMenu)
    m_pMenu->EnableMenuItem(m_nIndex,
                            MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
  else if (m_pOther)
    m_pOther->EnableWindow(bOn);
  m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
  if (m_pMenu)
    m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
  else if (m_pOther)
    m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck));
}

void CCmdUI::SetRadio(BOOL bOn) { SetCheck(bOn ? 1 : 0); }

void CCmdUI::SetText(LPCSTR lpszText) {
  if (m_pMenu) {
    UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
    // ModifyMenu replaces the item's flags, so the old grey and check state is passed back in.
    m_pMenu->ModifyMenu(
        m_nIndex, MF_BYPOSITION | MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)),
        m_nID, lpszText);
  } else if (m_pOther) {
    AfxSetWindowText(m_pOther->m_hWnd, lpszText);
  }
}

BOOL CCmdUI::DoUpdate(CCmdTarget *pTarget, BOOL bDisableIfNoHndler) {
  m_bEnableChanged = FALSE;
  BOOL handled = pTarget->OnCmdMsg(m_nID, static_cast<int> CN_UPDATE_COMMAND_UI, this, nullptr);
  // No handler chose a state, so the item is enabled only if some handler exists for the command
  // itself.
  if (bDisableIfNoHndler && !m_bEnableChanged) {
    AFX_CMDHANDLERINFO info{nullptr, nullptr};
    Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
  }
  return handled;
}
