// From a tool's error to the schematic editor: this program is the tool.  It links znlib and
// the framework but not the suite library, so its error reported with route flag 1 reaches
// the tracker only through znlib loading the library by name (tolven32 for the earlier build).
#include "editor_fixture.h"

#include <tolven/ErrorTracker.h>

#include <afx/afxapp.h>
#include <win32/windows.h>
#include <znlib/znErr.h>
#include <znlib/znErrOut.h>

#include <algorithm>

namespace {

namespace afxtest = tolven::afxtest;

#if TOLVEN32
const char kLibrary[] = "tolven32.dll";
#else
const char kLibrary[] = "tolven73.dll";
#endif

class TrackerRouteTest : public trackertest::EditorFixture {};

TEST_F(TrackerRouteTest, ReportedErrorIsTrackedAndItsVisitHighlightsTheNet) {
  CWinApp app("Netcheck");
  ASSERT_EQ(GetModuleHandleA(kLibrary), nullptr);
  znErrReport(1, znErrCreate(nullptr, "netcheck", 17, ZN_SEV_ERROR, "adder net CLK: not driven"));

  HMODULE library = GetModuleHandleA(kLibrary);
  ASSERT_NE(library, nullptr);
  auto openTrackers =
      reinterpret_cast<CObArray *(*)(void)>(GetProcAddress(library, "tolvenOpenTrackers"));
  ASSERT_NE(openTrackers, nullptr);
  CObArray *trackers = openTrackers();
  ASSERT_EQ(trackers->GetSize(), 1);
  CObject *object = trackers->GetAt(0);
  ASSERT_STREQ(object->GetRuntimeClass()->m_lpszClassName, "CErrorTracker");
  CErrorTracker *tracker = static_cast<CErrorTracker *>(object);

  EXPECT_EQ(afxtest::State(tracker).text, "Netcheck Message Tracker");
  std::vector<std::string> lines = afxtest::State(&tracker->m_ErrorList).items;
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "netcheck-E-17: adder net CLK: not driven");

  ASSERT_TRUE(afxtest::SelectLine(&tracker->m_ErrorList, 0));
  ASSERT_TRUE(afxtest::Click(&tracker->m_VisitButton));
  std::vector<std::string> calls = Calls();
  EXPECT_NE(
      std::find(calls.begin(), calls.end(), "EdVisit adder CLK 0 0 -> highlighted adder net CLK"),
      calls.end());
  tracker->DestroyWindow();
  afxtest::ProcessEvents();
  EXPECT_EQ(trackers->GetSize(), 0);
}

}  // namespace
