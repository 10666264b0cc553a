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

#include "tracker_ids.h"
#include "suite/SupportReport.h"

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

// ---- severities ----
// A line that begins as the terse error text does, "source-L-number: " or "source-L: ",
// shows its severity L by the colour of its text.  Each colour comes in a variant for light
// and one for dark backgrounds; the list takes the one that stands out more against its own
// background, and both are at least 4.5 to 1 against white and black respectively.
struct SeverityColours {
  char letter;
  COLORREF onLight, onDark;
};
const SeverityColours kSeverityColours[] = {
    {'E', RGB(176, 0, 0), RGB(255, 110, 110)},    // error
    {'W', RGB(138, 80, 0), RGB(240, 190, 70)},    // warning
    {'F', RGB(128, 0, 96), RGB(255, 140, 220)},   // fatal
    {'S', RGB(0, 110, 0), RGB(110, 220, 110)},    // status
    {'I', RGB(0, 80, 170), RGB(120, 180, 255)},   // note
    {'Z', RGB(96, 48, 160), RGB(200, 160, 255)},  // internal
};

// The severity letter of a terse error text, or 0 when the line does not begin as one.
char SeverityLetter(const char *line) {
  const char *colon = std::strchr(line, ':');
  if (colon == nullptr || colon[1] != ' ') return 0;
  const char *end = colon;
  const char *digits = end;
  while (digits > line && digits[-1] >= '0' && digits[-1] <= '9') --digits;
  // "-L-number" or "-L" just before the colon, after a source of at least one character.
  if (digits < end) {
    if (digits - line < 4 || digits[-1] != '-') return 0;
    end = digits - 1;
  }
  if (end - line < 3 || end[-2] != '-') return 0;
  for (const char *p = line; p < end - 2; ++p)
    if (*p == ' ' || *p == '\t') return 0;
  const char letter = end[-1];
  for (const SeverityColours &c : kSeverityColours)
    if (c.letter == letter) return letter;
  return 0;
}

double Luminance(COLORREF c) {
  auto channel = [](int v) {
    double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(GetRValue(c)) + 0.7152 * channel(GetGValue(c)) +
         0.0722 * channel(GetBValue(c));
}

double Contrast(COLORREF a, COLORREF b) {
  double la = Luminance(a), lb = Luminance(b);
  return la > lb ? (la + 0.05) / (lb + 0.05) : (lb + 0.05) / (la + 0.05);
}

constexpr size_t kSeverities = sizeof kSeverityColours / sizeof kSeverityColours[0];

// The colour of a line of the given severity in that list, CLR_INVALID for a plain line.
// Which of a severity's two colours stands out depends only on the list's background, so the
// choices are made once for each background and kept until it changes.
COLORREF SeverityColour(HWND hList, char letter) {
  static COLORREF chosenFor = CLR_INVALID;
  static COLORREF chosen[kSeverities];
  for (size_t i = 0; i < kSeverities; ++i) {
    if (kSeverityColours[i].letter != letter) continue;
    COLORREF base = tolvenListBoxGetBkColor(hList);
    if (base == CLR_INVALID) base = RGB(255, 255, 255);
    if (base != chosenFor) {
      for (size_t k = 0; k < kSeverities; ++k) {
        const SeverityColours &c = kSeverityColours[k];
        chosen[k] = Contrast(c.onLight, base) >= Contrast(c.onDark, base) ? c.onLight : c.onDark;
      }
      chosenFor = base;
    }
    return chosen[i];
  }
  return CLR_INVALID;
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
    if (IsTrackerOf(pArray->GetAt(i), hInstance))
      return static_cast<CErrorTracker *>(pArray->GetAt(i));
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
  if (char letter = SeverityLetter(lpszText))
    tolvenListBoxAddColoredString(m_ErrorList.m_hWnd, lpszText,
                                  SeverityColour(m_ErrorList.m_hWnd, letter));
  else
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

namespace {

// Visits line i when it names an object; false when the tracker went during the visit.
bool VisitLine(CErrorTracker *tracker, int i) {
  int kind = AM_VISIT_NET;
  VisitGuard guard{tracker, false, g_pVisits};
  g_pVisits = &guard;
  struct Unlink {
    VisitGuard *g;
    ~Unlink() { g_pVisits = g->outer; }
  } unlink{&guard};
  if (char *copy = tracker->MatchLine(i, &kind)) {
    if (char *colon = SegmentColon(copy, g_objectAt)) {
      char *pos = colon + 1;
      if (char *scope = NextWord(&pos, kWordSeparators)) {
        NextWord(&pos, kWordSeparators);
        char *name = NextWord(&pos, kNameSeparators);
        // Automation failures that the editor visit does not handle itself leave this
        // handler for the framework's message dispatch, which reports them.
        if (tracker->m_pfnVisit != nullptr) {
          tracker->m_pfnVisit(scope, name, kind);
        } else {
          tracker->EditorVisit(scope, name, kind);
        }
        if (guard.gone) return false;
      }
    }
  }
  return true;
}

}  // namespace

void CErrorTracker::OnVisit() {
  UpdateData(TRUE);
  int i = m_ErrorList.GetCurSel();
  if (!VisitLine(this, i)) return;
  int count = m_ErrorList.GetCount();
  m_ErrorList.SetCurSel(i < count - 1 ? i + 1 : 0);
  UpdateData(FALSE);
  UpdateVisitButton();
}

// The previous line (the last one from the first line or with no selection) is selected
// and visited; the selection stays on it, so that each press steps one line back.
void CErrorTracker::OnVisitPrevious() {
  UpdateData(TRUE);
  int count = m_ErrorList.GetCount();
  if (count <= 0) return;
  int i = m_ErrorList.GetCurSel();
  int previous = i > 0 && i < count ? i - 1 : count - 1;
  m_ErrorList.SetCurSel(previous);
  UpdateData(FALSE);
  if (!VisitLine(this, previous)) return;
  UpdateVisitButton();
}

// The selected line (Ctrl+C) or every line (Ctrl+Shift+C), lines joined by "\n".
void CErrorTracker::CopyLines(BOOL bAll) {
  std::string text;
  CString line;
  if (bAll) {
    for (int i = 0, n = m_ErrorList.GetCount(); i < n; ++i) {
      m_ErrorList.GetText(i, line);
      if (i > 0) text += '\n';
      text += (const char *)line;
    }
  } else {
    int i = m_ErrorList.GetCurSel();
    if (i == LB_ERR) return;
    m_ErrorList.GetText(i, line);
    text = (const char *)line;
  }
  tolven::suite::CopyTextToClipboard(m_hWnd, text);
}

// The tracker's keys, wherever in it the focus is: Ctrl+C and Ctrl+Shift+C copy, F4 visits
// as "Visit(next)" does and Shift+F4 visits the previous line.
BOOL CErrorTracker::PreTranslateMessage(MSG *pMsg) {
  if (pMsg->message == WM_KEYDOWN && m_hWnd != nullptr &&
      (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd)) && GetKeyState(VK_MENU) >= 0) {
    const bool control = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    if (control && pMsg->wParam == 'C') {
      CopyLines(shift);
      return TRUE;
    }
    if (!control && pMsg->wParam == VK_F4) {
      if (shift)
        OnVisitPrevious();
      else
        OnVisit();
      return TRUE;
    }
  }
  return CDialog::PreTranslateMessage(pMsg);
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
