// CErrorTracker: the message tracker, a modeless window that lists the messages a tool
// reports and "visits" the net or component a message names, through the tool's visit
// callback or by asking the schematic editor (reached by automation) to show it.
//
// Tools reach it through the two plain functions below; the foundation library's error output
// calls amOfficeTrackErrors for every error reported with a non-zero route flag.  There is one
// tracker per calling module, kept in the library's open-tracker array.
#ifndef TOLVEN_TOLVEN_ERRORTRACKER_H
#define TOLVEN_TOLVEN_ERRORTRACKER_H
#include <afx/afx.h>
#include <ole/afxdisp.h>
#if TOLVEN32
#include <ole/ole2.h>
#endif
#include <znlib/znRegexp.h>

// The tool's visit callback: scope, object name (may be null) and the visit kind
// (AM_VISIT_NET or AM_VISIT_COMPONENT).  The texts are valid only during the call.
typedef void(__cdecl *amOfficeVisitFuncT)(LPCSTR lpszScope, LPCSTR lpszName, int nKind);

#define AM_VISIT_NET 0
#define AM_VISIT_COMPONENT 1

// Size of the area that holds the copy of the line being visited.  Longer lines are cut to
// its size less one before they are cut into words.
#define AM_TRACKER_WORKAREA 2000

class TOLVEN_EXPORT CErrorTracker : public CDialog {
  DECLARE_DYNCREATE(CErrorTracker)

 public:
  explicit CErrorTracker(CObArray *pArray = nullptr);
  ~CErrorTracker() override;

  // Adds the text as the last line and widens the list's horizontal extent to it; the result
  // of the final data transfer.
  BOOL AddMessage(LPCSTR lpszText);
  // The whole of line i copied into the work area when it matches the net or the component
  // pattern (*pnKind: the pattern's index), else null.
  LPSTR MatchLine(int i, int *pnKind);
  // Connects to the editor when needed and asks it to show the object (one reconnection).
  void EditorVisit(LPCSTR lpszScope, LPCSTR lpszName, int nKind);
  BOOL ConnectEditor();
  // Copies the selected line, or with bAll every line joined by "\n", to the clipboard.
  void CopyLines(BOOL bAll);
  // Selects the line before the selected one (wrapping to the last) and visits it.
  void OnVisitPrevious();
  // Ctrl+C, Ctrl+Shift+C, F4 and Shift+F4 anywhere in the tracker.
  BOOL PreTranslateMessage(MSG *pMsg) override;

  CListBox m_ErrorList;                  // control 8013
  CButton m_VisitButton;                 // control 8012
  HINSTANCE m_hInstance;                 // the module the tracker belongs to
  CObArray *m_pTrackerArray;             // not owned, may be null
  COleDispatchDriver *m_pEditorApp;      // owned, may be null
  COleDispatchDriver *m_pEditorVisitor;  // owned, may be null
  amOfficeVisitFuncT m_pfnVisit;         // may be null
  znRegexpT *m_pPattern[2];              // net, component; released on WM_DESTROY
#if TOLVEN32
  LPRUNNINGOBJECTTABLE m_pRunningObjects;  // asked for at the first connect
#endif

 protected:
  void DoDataExchange(CDataExchange *pDX) override;
  void PostNcDestroy() override;
  BOOL OnInitDialog() override;
  void OnCancel() override;

  afx_msg void OnDestroy();
  afx_msg void OnSelChange();
  afx_msg void OnVisit();
  afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);

 private:
  void UpdateVisitButton();
  void DropEditor();
#if TOLVEN32
  int FindRunningEditor();
#endif

  DECLARE_MESSAGE_MAP()
};

// Finds or creates the calling module's tracker and adds the text as a new line; 0 when no
// tracker can be made.  Exported by name and at ordinal 5.
TOLVEN_API BOOL WINAPI amOfficeTrackErrors(LPCSTR lpszText);
// Finds or creates the tracker and installs the visit callback (null: visit through the
// editor); returns the callback, or null when there is no tracker.  Ordinal 6.
TOLVEN_API amOfficeVisitFuncT WINAPI amOfficeSetVisitFunc(amOfficeVisitFuncT pfnVisit);

#endif
