// What the tracker tests share: reaching the tracker of this program, its lines and buttons,
// and closing every tracker between tests.
#ifndef TOLVEN_TESTS_TRACKER_TRACKER_TEST_H
#define TOLVEN_TESTS_TRACKER_TRACKER_TEST_H
#include <tolven/AmbrelOffice.h>
#include <tolven/ErrorTracker.h>

#include <afx/afxtesting.h>

#include <string>
#include <vector>

#include "tracker_ids.h"

namespace trackertest {

namespace afxtest = tolven::afxtest;

// The tracker this program's messages go to, or null.
inline CErrorTracker *Tracker() {
  CObArray *a = tolvenOpenTrackers();
  for (int i = 0; i < a->GetSize(); ++i)
    if (a->GetAt(i) && a->GetAt(i)->IsKindOf(RUNTIME_CLASS(CErrorTracker)))
      return static_cast<CErrorTracker *>(a->GetAt(i));
  return nullptr;
}

inline std::vector<std::string> Lines(CErrorTracker *t) {
  return afxtest::State(&t->m_ErrorList).items;
}
inline int Selection(CErrorTracker *t) { return afxtest::State(&t->m_ErrorList).curSel; }
inline bool VisitEnabled(CErrorTracker *t) { return afxtest::State(&t->m_VisitButton).enabled; }

// Selects a line as the user would (-1 leaves the list without a selection) and presses
// "Visit(next)".
inline bool Visit(CErrorTracker *t, int line) {
  if (line >= 0 && !afxtest::SelectLine(&t->m_ErrorList, line)) return false;
  return afxtest::Click(&t->m_VisitButton);
}

inline void CloseAllTrackers() {
  while (CErrorTracker *t = Tracker()) {
    if (t->m_hWnd == nullptr) break;
    t->DestroyWindow();
  }
  afxtest::ProcessEvents();
}

}  // namespace trackertest

#endif
