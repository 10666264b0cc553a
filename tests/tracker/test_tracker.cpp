// The message tracker window: creation by the first message, the lines and their extent, the
// visit through the tool's callback, the button's state, Help, closing and reopening.
#include "tracker_test.h"

#include <gtest/gtest.h>

#include <win32/windows.h>

#include <test_env.h>

#include <cstring>

using namespace trackertest;

namespace {

// Copies of one callback's arguments. A null scope is stored as "(null)", while a null name and an
// empty one are both stored as "", so hasName is what tells those two apart.
struct VisitCall {
  std::string scope;
  std::string name;
  bool hasName;
  int kind;
};
std::vector<VisitCall> g_visits;

// Has the signature and calling convention that amOfficeSetVisitFunc takes. The callback gets no
// context pointer, so the calls are collected in the global g_visits, in the order they arrive.
void __cdecl RecordVisit(LPCSTR scope, LPCSTR name, int kind) {
  g_visits.push_back({scope ? scope : "(null)", name ? name : "", name != nullptr, kind});
}

// The recorded visits, help requests and message boxes outlive a single test, so they are cleared
// before each one. Trackers are closed afterwards, so that the next test finds Tracker() null and
// its first message opens a new window. A CWinApp local to a test body is already destroyed when
// TearDown runs.
class TrackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_visits.clear();
    afxtest::ClearHelpRequests();
    afxtest::ClearMessageBoxes();
  }
  void TearDown() override { CloseAllTrackers(); }
};

TEST_F(TrackerTest, FirstMessageOpensTheTrackerWithTheApplicationsName) {
  CWinApp app("Netcheck");
  ASSERT_EQ(Tracker(), nullptr);
  EXPECT_TRUE(amOfficeTrackErrors("Error 17: adder net CLK: not driven"));
  CErrorTracker *t = Tracker();
  ASSERT_NE(t, nullptr);
  afxtest::ControlState s = afxtest::State(t);
  EXPECT_EQ(s.text, "Netcheck Message Tracker");
  EXPECT_TRUE(s.visible);
  EXPECT_EQ(Lines(t), std::vector<std::string>{"Error 17: adder net CLK: not driven"});
  // A new message selects nothing, yet the button is enabled, because a press without a selection
  // is what selects the first line.
  EXPECT_EQ(Selection(t), -1);
  EXPECT_TRUE(VisitEnabled(t));

  // Further messages go to the same tracker, in arrival order.
  EXPECT_TRUE(amOfficeTrackErrors("Note: network ok"));
  EXPECT_EQ(Tracker(), t);
  EXPECT_EQ(Lines(t),
            (std::vector<std::string>{"Error 17: adder net CLK: not driven", "Note: network ok"}));
  EXPECT_EQ(tolvenOpenTrackers()->GetSize(), 1);
  afxtest::CapturePng(t, tolven::test::ArtefactPath("tracker.png"));
}

TEST_F(TrackerTest, WithoutAnApplicationTheTemplateCaptionStays) {
  // Holds because the other tests create their CWinApp as a local, which is gone when their body
  // ends. An application object left alive would change the caption expected below.
  ASSERT_EQ(AfxGetApp(), nullptr);
  amOfficeTrackErrors("one");
  ASSERT_NE(Tracker(), nullptr);
  EXPECT_EQ(afxtest::State(Tracker()).text, "Track Errors");
}

// The extent is a running maximum: it grows for the second line and must not shrink when the
// shorter third one arrives.
TEST_F(TrackerTest, HorizontalExtentFollowsTheLongestLine) {
  amOfficeTrackErrors("short");
  CErrorTracker *t = Tracker();
  int shortExtent = t->m_ErrorList.GetHorizontalExtent();
  EXPECT_GT(shortExtent, 0);
  amOfficeTrackErrors("a much longer line than the first one, so that it needs more room");
  int longExtent = t->m_ErrorList.GetHorizontalExtent();
  EXPECT_GT(longExtent, shortExtent);
  amOfficeTrackErrors("tiny");
  EXPECT_EQ(t->m_ErrorList.GetHorizontalExtent(), longExtent);
}

// The extent reaches the end of every line as the window measures it, and passes it by no
// more than its margin for rounding and kerning.
TEST_F(TrackerTest, HorizontalExtentCoversEachLineAsMeasured) {
  // Covers narrow and wide glyphs, kerning pairs, a long line, a tab and UTF-8 text. The German
  // literal is split after each \x9C because a hex escape takes in all the hex digits that follow,
  // and both the 5 and the b of "berlast" would count as such.
  const std::string lines[] = {
      "i",
      "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
      "AVAVAV To Ty LT Wa fi fl ffi 1111111111",
      "netcheck-E-99999: in call to routine checkNets(): adder96 net CLK99999: not driven",
      std::string(300, 'm') + " ~}|{`_^]\\[@?>=<;:/.-,+*)('&%$#\"!",
      "Fehler 17: Baugruppe \xC3\x9C"
      "5 com \xC3\x9C"
      "berlast",
      "E1: top\tnet N1",
  };
  for (const std::string &line : lines) {
    // Each line needs a fresh tracker. As the extent keeps the longest line, an earlier long line
    // would otherwise hide an extent that is too small for a later short one.
    CloseAllTrackers();
    amOfficeTrackErrors(line.c_str());
    CErrorTracker *t = Tracker();
    ASSERT_NE(t, nullptr);
    CWindowDC dc(t);
    CSize measured = dc.GetTextExtent(line.c_str(), (int)line.size());
    int extent = t->m_ErrorList.GetHorizontalExtent();
    EXPECT_GE(extent, measured.cx) << line;
    // The margin is 3 plus half the length in bytes, rounded down: "i" may exceed its measured
    // width by 3, and the 14 bytes of "E1: top\tnet N1" by 10.
    EXPECT_LE(extent, measured.cx + 3 + (int)line.size() / 2) << line;
  }
}

TEST_F(TrackerTest, EntriesAreExportedAtTheirOrdinals) {
#if TOLVEN32
  HMODULE self = GetModuleHandleA("tolven32.dll");
#else
  HMODULE self = GetModuleHandleA("tolven73.dll");
#endif
  ASSERT_NE(self, nullptr);
  // MAKEINTRESOURCE passes a number in place of a name, so this looks the function up by ordinal.
  // Programs that import by ordinal depend on 5 and 6 staying with these two functions, and the
  // lookups by name must lead to the same addresses.
  EXPECT_EQ(GetProcAddress(self, MAKEINTRESOURCE(5)), (FARPROC)&amOfficeTrackErrors);
  EXPECT_EQ(GetProcAddress(self, MAKEINTRESOURCE(6)), (FARPROC)&amOfficeSetVisitFunc);
  EXPECT_EQ(GetProcAddress(self, "amOfficeTrackErrors"), (FARPROC)&amOfficeTrackErrors);
  EXPECT_EQ(GetProcAddress(self, "amOfficeSetVisitFunc"), (FARPROC)&amOfficeSetVisitFunc);
}

// An object made through the run-time class has no tracker array, so neither Tracker() nor
// CloseAllTrackers() can find it. The test owns it and has to delete it itself.
TEST_F(TrackerTest, RunTimeClassCreatesATrackerOutsideTheArray) {
  CRuntimeClass *rc = CRuntimeClass::FromName("CErrorTracker");
  ASSERT_EQ(rc, RUNTIME_CLASS(CErrorTracker));
  EXPECT_EQ(rc->GetBaseClass(), RUNTIME_CLASS(CDialog));
  CObject *made = rc->CreateObject();
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(made->IsKindOf(RUNTIME_CLASS(CErrorTracker)));
  auto *t = static_cast<CErrorTracker *>(made);
  EXPECT_EQ(t->m_pTrackerArray, nullptr);
  EXPECT_EQ(t->m_hInstance, AfxGetModuleState()->m_hCurrentInstanceHandle);
  EXPECT_EQ(tolvenOpenTrackers()->GetSize(), 0);
  delete made;
}

// One line in a fresh tracker, selected and visited through the callback.
struct LineCase {
  // The enabled button and the visit are separate expectations, since a line can enable the button
  // and still lead to no visit. A null name means that the callback must receive null, not an
  // empty string. When visited is false, the scope, name and kind are not compared.
  const char *line;
  bool buttonEnabled;  // after selecting the line
  bool visited;
  const char *scope;
  const char *name;
  int kind;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the line as the
// parameter's value, instead of the raw bytes of the struct.
void PrintTo(const LineCase &c, std::ostream *os) { *os << '"' << c.line << '"'; }

class TrackerLineTest : public TrackerTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(TrackerLineTest, SelectAndVisit) {
  const LineCase &c = GetParam();
  amOfficeTrackErrors(c.line);
  CErrorTracker *t = Tracker();
  // The return value is the callback now in force, not the one it replaced.
  EXPECT_EQ(amOfficeSetVisitFunc(RecordVisit), &RecordVisit);
  ASSERT_TRUE(afxtest::SelectLine(&t->m_ErrorList, 0));
  EXPECT_EQ(VisitEnabled(t), c.buttonEnabled);
  // The button is pressed through its command, as a double click on the line would.
  t->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRACKER_VISIT, BN_CLICKED),
                 (LPARAM)t->m_VisitButton.m_hWnd);
  // The command was sent to the tracker directly, so it arrives even when the button is disabled.
  // Rows with a disabled button therefore check that the handler itself makes no visit.
  if (!c.visited) {
    EXPECT_TRUE(g_visits.empty());
  } else {
    ASSERT_EQ(g_visits.size(), 1u);
    EXPECT_EQ(g_visits[0].scope, c.scope);
    EXPECT_EQ(g_visits[0].hasName, c.name != nullptr);
    // RecordVisit stores a null name as "", so the expected null is mapped the same way. The check
    // of hasName above keeps the two cases apart.
    EXPECT_EQ(g_visits[0].name, c.name ? c.name : "");
    EXPECT_EQ(g_visits[0].kind, c.kind);
  }
  EXPECT_EQ(Selection(t), 0);  // the only line, wrapped to
  EXPECT_TRUE(afxtest::MessageBoxes().empty());
}

// The words after the colon give the scope, then net or com, then the name. In "W2: top net com
// U1" the word after net is the name, even though it reads com. A tab ends a name as a blank does,
// and trailing blanks give a null name. "adder net CLK" has no colon, so the button is enabled but
// nothing is visited.
INSTANTIATE_TEST_SUITE_P(
    Lines, TrackerLineTest,
    ::testing::Values(
        LineCase{"Error 17: adder net CLK: not driven", true, true, "adder", "CLK", AM_VISIT_NET},
        LineCase{"Error 17: adder com U5: open pin", true, true, "adder", "U5", AM_VISIT_COMPONENT},
        LineCase{"W2: top net com U1", true, true, "top", "com", AM_VISIT_NET},
        LineCase{"E4: top net N1\tfloating", true, true, "top", "N1", AM_VISIT_NET},
        LineCase{"E5: top net  ", true, true, "top", nullptr, AM_VISIT_NET},
        LineCase{"Note: network ok", false, false, nullptr, nullptr, 0},
        LineCase{"adder net CLK", true, false, nullptr, nullptr, 0},
        LineCase{"E1: adder net", false, false, nullptr, nullptr, 0},
        LineCase{"E6: net X", true, true, "net", nullptr, AM_VISIT_NET},
        // The library's own terse texts: a source, contexts, then the segment naming the object.
        LineCase{"netcheck-E-17: in call to routine checkNets(): adder net CLK: not driven", true,
                 true, "adder", "CLK", AM_VISIT_NET},
        LineCase{"netcheck-E-17: in call to routine checkNets(): adder com U5: open pin\n+"
                 "netcheck-E-3: in call to routine readSheet(): sheet 2 unread",
                 true, true, "adder", "U5", AM_VISIT_COMPONENT},
        // Without a colon before the object the first colon still opens the words.
        LineCase{"adder net CLK: not driven", true, true, "not", nullptr, AM_VISIT_NET}));

TEST_F(TrackerTest, VisitStepsThroughTheLinesAndWraps) {
  for (const char *line : {"E1: a net N1", "E2: b net N2", "E3: c com U3"})
    amOfficeTrackErrors(line);
  CErrorTracker *t = Tracker();
  amOfficeSetVisitFunc(RecordVisit);

  ASSERT_TRUE(Visit(t, -1));  // no selection: nothing visited, the first line selected
  EXPECT_TRUE(g_visits.empty());
  EXPECT_EQ(Selection(t), 0);

  ASSERT_TRUE(Visit(t, -1));
  ASSERT_TRUE(Visit(t, -1));
  ASSERT_EQ(g_visits.size(), 2u);
  EXPECT_EQ(g_visits[0].scope, "a");
  EXPECT_EQ(g_visits[1].scope, "b");
  EXPECT_EQ(Selection(t), 2);

  ASSERT_TRUE(Visit(t, -1));  // the last line visits and wraps to the first
  ASSERT_EQ(g_visits.size(), 3u);
  EXPECT_EQ(g_visits[2].scope, "c");
  EXPECT_EQ(g_visits[2].kind, AM_VISIT_COMPONENT);
  EXPECT_EQ(Selection(t), 0);

  // A double click visits too; the selection it made has moved on when it returns.
  afxtest::DoubleClickLine(&t->m_ErrorList, 1);
  ASSERT_EQ(g_visits.size(), 4u);
  EXPECT_EQ(g_visits[3].scope, "b");
  EXPECT_EQ(Selection(t), 2);
}

// Records the call before destroying the window, which happens while the tracker's own visit is
// still in progress. The tracker is looked up through Tracker() because the callback is not told
// which one called it.
void __cdecl CloseTheTracker(LPCSTR scope, LPCSTR name, int kind) {
  RecordVisit(scope, name, kind);
  Tracker()->DestroyWindow();
}

TEST_F(TrackerTest, AVisitCallbackMayCloseTheTracker) {
  amOfficeTrackErrors("E1: a net N1");
  amOfficeTrackErrors("E2: b net N2");
  CErrorTracker *t = Tracker();
  amOfficeSetVisitFunc(CloseTheTracker);
  // The callback destroys the window during this call, so t must not be used after it. The checks
  // below go through the array and Tracker() instead.
  ASSERT_TRUE(Visit(t, 0));
  ASSERT_EQ(g_visits.size(), 1u);
  EXPECT_EQ(g_visits[0].scope, "a");
  afxtest::ProcessEvents();
  EXPECT_EQ(tolvenOpenTrackers()->GetSize(), 0);
  EXPECT_EQ(Tracker(), nullptr);
  // The next message opens a new tracker as after any close.
  amOfficeTrackErrors("E3: c net N3");
  ASSERT_NE(Tracker(), nullptr);
  EXPECT_EQ(Lines(Tracker()), std::vector<std::string>{"E3: c net N3"});
}

TEST_F(TrackerTest, LongLinesAreCutToTheWorkArea) {
  std::string line = "E9: top net " + std::string(5000, 'N');
  amOfficeTrackErrors(line.c_str());
  CErrorTracker *t = Tracker();
  EXPECT_EQ(Lines(t)[0], line);  // the list keeps the whole line
  amOfficeSetVisitFunc(RecordVisit);
  ASSERT_TRUE(Visit(t, 0));
  ASSERT_EQ(g_visits.size(), 1u);
  // The cut applies to the whole line, not to the name alone. One place of the work area is left
  // unused and the prefix "E9: top net " takes 12, so the name keeps AM_TRACKER_WORKAREA - 13
  // characters.
  EXPECT_EQ(g_visits[0].name.size(), AM_TRACKER_WORKAREA - 1 - std::strlen("E9: top net "));
}

TEST_F(TrackerTest, SettingTheCallbackOpensAnEmptyTrackerAndNullRestoresTheEditor) {
  EXPECT_EQ(amOfficeSetVisitFunc(RecordVisit), &RecordVisit);
  CErrorTracker *t = Tracker();
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(Lines(t).empty());
  EXPECT_TRUE(afxtest::State(t).visible);
  // With no lines there is nothing to select, so the button is disabled, unlike in a tracker that
  // has a message but no selection.
  EXPECT_FALSE(VisitEnabled(t));
  EXPECT_EQ(t->m_pfnVisit, &RecordVisit);
  // Returns null although RecordVisit was set until now, and the same tracker stays open.
  EXPECT_EQ(amOfficeSetVisitFunc(nullptr), nullptr);
  EXPECT_EQ(t->m_pfnVisit, nullptr);
  EXPECT_EQ(Tracker(), t);
}

// The parameter picks the way of closing: true clicks the IDCANCEL button, false presses Escape.
class TrackerCloseTest : public TrackerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TrackerCloseTest, NextMessageAfterACloseOpensANewEmptyTracker) {
  amOfficeTrackErrors("Error 17: adder net CLK: not driven");
  amOfficeSetVisitFunc(RecordVisit);
  CErrorTracker *t = Tracker();
  // A second tracker object of this module that never got a window leaves the array too.
  CErrorTracker *stray = new CErrorTracker(tolvenOpenTrackers());
  // The constructor enters the object in the array it is given, even before it has a window, which
  // makes two with the open tracker.
  ASSERT_EQ(tolvenOpenTrackers()->GetSize(), 2);

  if (GetParam()) {
    ASSERT_TRUE(afxtest::Click(t, IDCANCEL));
  } else {
    ASSERT_TRUE(afxtest::PressKey(t, VK_ESCAPE));
  }
  afxtest::ProcessEvents();
  EXPECT_EQ(tolvenOpenTrackers()->GetSize(), 0);
  // Leaving the array does not free the object, so the test still has to delete it.
  delete stray;

  amOfficeTrackErrors("E2: b net N2");
  CErrorTracker *fresh = Tracker();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(Lines(fresh), std::vector<std::string>{"E2: b net N2"});
  EXPECT_EQ(fresh->m_pfnVisit, nullptr);  // the callback is not carried over
}

INSTANTIATE_TEST_SUITE_P(CloseOrEscape, TrackerCloseTest, ::testing::Bool());

struct HelpCase {
  const char *line;
  const char *keyword;
};

void PrintTo(const HelpCase &c, std::ostream *os) { *os << '"' << c.line << '"'; }

class TrackerHelpTest : public TrackerTest, public ::testing::WithParamInterface<HelpCase> {};

// The line must be selected first, because Help without a selection asks for the contents instead
// of a keyword. The keyword stops before the first colon: "Error 17: adder com U5" gives "Error
// 17", a line without a colon is used whole, and a leading colon gives an empty keyword.
TEST_P(TrackerHelpTest, HelpLooksUpTheTextBeforeTheFirstColon) {
  CWinApp app("Netcheck");
  amOfficeTrackErrors(GetParam().line);
  CErrorTracker *t = Tracker();
  ASSERT_TRUE(afxtest::SelectLine(&t->m_ErrorList, 0));
  ASSERT_TRUE(afxtest::Click(t, ID_HELP));
  ASSERT_EQ(afxtest::HelpRequests().size(), 1u);
  EXPECT_EQ(afxtest::HelpRequests()[0].command, (UINT)HELP_KEY);
  EXPECT_EQ(afxtest::HelpRequests()[0].keyword, GetParam().keyword);
}

INSTANTIATE_TEST_SUITE_P(Keywords, TrackerHelpTest,
                         ::testing::Values(HelpCase{"Error 17: adder com U5", "Error 17"},
                                           HelpCase{"no colon here", "no colon here"},
                                           HelpCase{": leading colon", ""}));

// Adding a message selects nothing, so Help has no line to take a keyword from here.
TEST_F(TrackerTest, HelpWithoutASelectionOpensTheContents) {
  CWinApp app("Netcheck");
  amOfficeTrackErrors("Error 17: adder com U5");
  ASSERT_TRUE(afxtest::Click(Tracker(), ID_HELP));
  ASSERT_EQ(afxtest::HelpRequests().size(), 1u);
  EXPECT_EQ(afxtest::HelpRequests()[0].command, (UINT)HELP_CONTENTS);
}

}  // namespace
