// The message tracker window: the list of reported lines, the visit that cuts a scope and an
// object name out of the selected line, Help on a line's message keyword, and the two plain
// functions through which tools and the error output reach the tracker of their module.
#include <tolven/ErrorTracker.h>

#include <tolven/AmbrelOffice.h>

#include <afx/afxapp.h>

#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "../../res/tracker_ids.h"

namespace {

// The copy of the line being visited; the visit texts point into it.
char g_workArea[AM_TRACKER_WORKAREA];
// Where in the copy the pattern's own "net " or "com " begins.
size_t g_objectAt;

const char *const kPatterns[2] = {"^((.+) )?(net .+)$", "^((.+) )?(com .+)$"};
const char kWordSeparators[] = " \t\n";
const char kNameSeparators[] = ":\t\n ";

// The next word of the text at *pos, ended in place by one of seps; null when none is left.
char *NextWord(char **pos, const char *seps) {
  char *p = *pos;
  if (p == nullptr) return nullptr;
  p += std::strspn(p, seps);
  if (*p == '\0') {
    *pos = p;
    return nullptr;
  }
  char *end = p + std::strcspn(p, seps);
  if (*end != '\0') *end++ = '\0';
  *pos = end;
  return p;
}

// The colon that opens the segment naming the object: the last one before the pattern's own
// "net " or "com ", so that the source and the contexts of a terse error text (or of the
// first members of a chain) are passed over.  Without a colon there, the first colon of the
// line, as for every line that has no context.
char *SegmentColon(char *copy, size_t objectAt) {
  char *last = nullptr;
  for (char *p = copy; p < copy + objectAt && *p; ++p)
    if (*p == ':') last = p;
  return last != nullptr ? last : std::strchr(copy, ':');
}

// The widths of the printable ASCII characters in a tracker's window, for the horizontal
// extent.  Measuring a line in the window's device context shapes it, which costs many times
// what listing it does; a line of printable ASCII is instead given the sum of its characters'
// advances, each measured once as a sixteenth of a run of sixteen, plus a margin that covers
// rounding and kerning, so that the extent still reaches the end of the longest line.
struct AdvanceTable {
  const CErrorTracker *owner = nullptr;
  double advance[128] = {};
};
AdvanceTable g_advances;

bool FillAdvances(CErrorTracker *tracker) {
  CDC *pDC = tracker->GetWindowDC();
  if (pDC == nullptr) return false;
  for (int c = ' '; c < 127; ++c) {
    const std::string run(16, (char)c);
    CSize extent = pDC->GetTextExtent(run.c_str(), (int)run.size());
    pDC->LPtoDP(&extent);
    g_advances.advance[c] = extent.cx / 16.0;
  }
  tracker->ReleaseDC(pDC);
  g_advances.owner = tracker;
  return true;
}

// The width a line of printable ASCII takes at most, or -1 for any other line.
int EstimatedWidth(const CErrorTracker *tracker, const char *text) {
  if (g_advances.owner != tracker) return -1;
  double width = 0;
  size_t n = 0;
  for (const unsigned char *p = (const unsigned char *)text; *p; ++p, ++n) {
    if (*p < ' ' || *p > '~') return -1;
    width += g_advances.advance[*p];
  }
  return (int)std::ceil(width + 2 + n / 16.0);
}

// The visits under way, innermost first.  A visit callback (or a box shown during a visit)
// may close the tracker, which deletes it; its destructor marks the visits of that tracker
// so that they stop before touching it again.
struct VisitGuard {
  const CErrorTracker *tracker;
  bool gone;
  VisitGuard *outer;
};
VisitGuard *g_pVisits = nullptr;

void FreePatterns(znRegexpT *(&patterns)[2]) {
  for (znRegexpT *&re : patterns) {
    if (re != nullptr) znRegexpFree(re);
    re = nullptr;
  }
}

bool IsTrackerOf(const CObject *p, HINSTANCE hInstance) {
  return p != nullptr && p->IsKindOf(RUNTIME_CLASS(CErrorTracker)) &&
         static_cast<const CErrorTracker *>(p)->m_hInstance == hInstance;
}

CErrorTracker *FindTracker(CObArray *pArray, HINSTANCE hInstance) {
  for (int i = 0; pArray != nullptr && i < pArray->GetSize(); ++i)
    if (IsTrackerOf(pArray->GetAt(i), hInstance)) return static_cast<CErrorTracker *>(pArray->GetAt(i));
  return nullptr;
}

// The tracker of the calling module, made and shown when there is none yet.
CErrorTracker *FindOrCreateTracker() {
  CObArray *pArray = tolvenOpenTrackers();
  if (CErrorTracker *found = FindTracker(pArray, AfxGetModuleState()->m_hCurrentInstanceHandle))
    return found;

  CErrorTracker *tracker = new (std::nothrow) CErrorTracker(pArray);
  if (tracker == nullptr) return nullptr;
  if (!tracker->Create("IDD_TRACKER", nullptr)) {
    // No window means no WM_DESTROY to take it out of the array again.
    for (int i = pArray->GetUpperBound(); i >= 0; --i)
      if (pArray->GetAt(i) == tracker) pArray->RemoveAt(i);
    delete tracker;
    return nullptr;
  }
  if (CWinApp *app = AfxGetApp()) {
    std::string caption = app->m_pszAppName ? app->m_pszAppName : "";
    caption += " Message Tracker";
    tracker->SetWindowText(caption.c_str());
  }
  return tracker;
}

}  // namespace

IMPLEMENT_DYNCREATE(CErrorTracker, CDialog)

BEGIN_MESSAGE_MAP(CErrorTracker, CDialog)
  ON_WM_DESTROY()
  ON_LBN_SELCHANGE(IDC_TRACKER_LIST, OnSelChange)
  ON_LBN_DBLCLK(IDC_TRACKER_LIST, OnVisit)
  ON_BN_CLICKED(IDC_TRACKER_VISIT, OnVisit)
  ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
END_MESSAGE_MAP()

CErrorTracker::CErrorTracker(CObArray *pArray)
    : m_hInstance(AfxGetModuleState()->m_hCurrentInstanceHandle),
      m_pTrackerArray(pArray),
      m_pEditorApp(nullptr),
      m_pEditorVisitor(nullptr),
      m_pfnVisit(nullptr),
      m_pPattern{nullptr, nullptr} {
#if TOLVEN32
  m_pRunningObjects = nullptr;
#endif
  if (m_pTrackerArray != nullptr) m_pTrackerArray->Add(this);
  m_pPattern[AM_VISIT_NET] = znRegexpCompile(kPatterns[AM_VISIT_NET]);
  m_pPattern[AM_VISIT_COMPONENT] = znRegexpCompile(kPatterns[AM_VISIT_COMPONENT]);
}

CErrorTracker::~CErrorTracker() {
  if (g_advances.owner == this) g_advances.owner = nullptr;
  for (VisitGuard *v = g_pVisits; v != nullptr; v = v->outer)
    if (v->tracker == this) v->gone = true;
  DropEditor();
#if TOLVEN32
  if (m_pRunningObjects != nullptr) m_pRunningObjects->Release();
#endif
  // A tracker whose window was never made still holds its patterns.
  FreePatterns(m_pPattern);
}

void CErrorTracker::DoDataExchange(CDataExchange *pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TRACKER_LIST, m_ErrorList);
  DDX_Control(pDX, IDC_TRACKER_VISIT, m_VisitButton);
}

BOOL CErrorTracker::OnInitDialog() {
  CDialog::OnInitDialog();
  m_VisitButton.EnableWindow(FALSE);
  return TRUE;
}

// Modeless: closing destroys the window, there is no modal loop to end.
void CErrorTracker::OnCancel() { DestroyWindow(); }

void CErrorTracker::OnDestroy() {
  CDialog::OnDestroy();
  FreePatterns(m_pPattern);
  if (m_pTrackerArray == nullptr) return;
  HINSTANCE hInstance = AfxGetModuleState()->m_hCurrentInstanceHandle;
  for (int i = m_pTrackerArray->GetUpperBound(); i >= 0; --i)
    if (IsTrackerOf(m_pTrackerArray->GetAt(i), hInstance)) m_pTrackerArray->RemoveAt(i);
}

void CErrorTracker::PostNcDestroy() { delete this; }

BOOL CErrorTracker::AddMessage(LPCSTR lpszText) {
  if (lpszText == nullptr) lpszText = "";
  m_ErrorList.AddString(lpszText);

  if (g_advances.owner != this) FillAdvances(this);
  int width = EstimatedWidth(this, lpszText);
  if (width < 0) {
    // Other text is measured as it will be drawn.
    if (CDC *pDC = GetWindowDC()) {
      CSize extent = pDC->GetTextExtent(lpszText, (int)std::strlen(lpszText));
      pDC->LPtoDP(&extent);
      ReleaseDC(pDC);
      width = extent.cx;
    }
  }
  if (m_ErrorList.GetHorizontalExtent() < width) m_ErrorList.SetHorizontalExtent(width);
  m_VisitButton.EnableWindow(TRUE);
  return UpdateData(FALSE);
}

LPSTR CErrorTracker::MatchLine(int i, int *pnKind) {
  if (i < 0 || i >= m_ErrorList.GetCount()) return nullptr;
  CString line;
  m_ErrorList.GetText(i, line);
  const char *subject = line;
  const char *match[ZN_REGEXP_NPOS];
  for (int kind = AM_VISIT_NET; kind <= AM_VISIT_COMPONENT; ++kind) {
    if (m_pPattern[kind] == nullptr || !znRegexpExec(m_pPattern[kind], match, subject)) continue;
    // The work area holds at most its size less one; a longer line is cut there.
    size_t len = (size_t)(match[ZN_REGEXP_NSUB] - match[0]);
    if (len > sizeof g_workArea - 1) len = sizeof g_workArea - 1;
    std::memcpy(g_workArea, match[0], len);
    g_workArea[len] = '\0';
    g_objectAt = match[3] != nullptr ? (size_t)(match[3] - match[0]) : 0;
    if (pnKind != nullptr) *pnKind = kind;
    return g_workArea;
  }
  return nullptr;
}

void CErrorTracker::UpdateVisitButton() {
  int i = m_ErrorList.GetCurSel();
  m_VisitButton.EnableWindow(i != LB_ERR && MatchLine(i, nullptr) != nullptr);
}

void CErrorTracker::OnSelChange() { UpdateVisitButton(); }

void CErrorTracker::OnVisit() {
  UpdateData(TRUE);
  int i = m_ErrorList.GetCurSel();
  int kind = AM_VISIT_NET;
  VisitGuard guard{this, false, g_pVisits};
  g_pVisits = &guard;
  struct Unlink {
    VisitGuard *g;
    ~Unlink() { g_pVisits = g->outer; }
  } unlink{&guard};
  if (char *copy = MatchLine(i, &kind)) {
    if (char *colon = SegmentColon(copy, g_objectAt)) {
      char *pos = colon + 1;
      if (char *scope = NextWord(&pos, kWordSeparators)) {
        NextWord(&pos, kWordSeparators);
        char *name = NextWord(&pos, kNameSeparators);
        // Automation failures that the editor visit does not handle itself leave this
        // handler for the framework's message dispatch, which reports them.
        if (m_pfnVisit != nullptr) {
          m_pfnVisit(scope, name, kind);
        } else {
          EditorVisit(scope, name, kind);
        }
        if (guard.gone) return;
      }
    }
  }
  int count = m_ErrorList.GetCount();
  m_ErrorList.SetCurSel(i < count - 1 ? i + 1 : 0);
  UpdateData(FALSE);
  UpdateVisitButton();
}

// Help on the selected line looks up its message keyword, the text before the first colon.
LRESULT CErrorTracker::OnCommandHelp(WPARAM, LPARAM) {
  CWinApp *app = AfxGetApp();
  if (app == nullptr) return TRUE;
  int i = m_ErrorList.GetCurSel();
  if (i == LB_ERR) {
    app->WinHelp(0, HELP_CONTENTS);
    return TRUE;
  }
  CString line;
  m_ErrorList.GetText(i, line);
  std::string keyword = (const char *)line;
  size_t colon = keyword.find(':');
  if (colon != std::string::npos) keyword.resize(colon);
  app->WinHelp((DWORD_PTR)keyword.c_str(), HELP_KEY);
  return TRUE;
}

// ---- the plain interface ----

BOOL WINAPI amOfficeTrackErrors(LPCSTR lpszText) {
  CErrorTracker *tracker = FindOrCreateTracker();
  return tracker ? tracker->AddMessage(lpszText) : 0;
}

amOfficeVisitFuncT WINAPI amOfficeSetVisitFunc(amOfficeVisitFuncT pfnVisit) {
  CErrorTracker *tracker = FindOrCreateTracker();
  if (tracker == nullptr) return nullptr;
  tracker->m_pfnVisit = pfnVisit;
  return pfnVisit;
}

TOLVEN_EXPORT_ORDINAL(5, amOfficeTrackErrors);
TOLVEN_EXPORT_ORDINAL(6, amOfficeSetVisitFunc);
