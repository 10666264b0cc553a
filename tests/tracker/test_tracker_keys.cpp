// The tracker's lines coloured by the severity of the terse error text they begin with, and
// its keys: copying lines to the clipboard and visiting forwards and backwards.
#include "tracker_test.h"

#include <gtest/gtest.h>

#include <win32/windows.h>

#include <QApplication>
#include <QPalette>

#include <cmath>
#include <map>

using namespace trackertest;

namespace {

std::vector<std::string> g_scopes;
void __cdecl RecordScope(LPCSTR scope, LPCSTR, int) {
  g_scopes.push_back(scope ? scope : "(null)");
}

class TrackerKeysTest : public ::testing::Test {
 protected:
  void SetUp() override { g_scopes.clear(); }
  void TearDown() override { CloseAllTrackers(); }
};

// The contrast of two colours as the accessibility guidelines define it.
double Contrast(COLORREF a, COLORREF b) {
  auto lum = [](COLORREF c) {
    auto ch = [](int v) {
      double s = v / 255.0;
      return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * ch(GetRValue(c)) + 0.7152 * ch(GetGValue(c)) + 0.0722 * ch(GetBValue(c));
  };
  double la = lum(a), lb = lum(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

}  // namespace

TEST_F(TrackerKeysTest, LinesShowTheirSeverityInAColourThatStandsOutFromTheList) {
  struct {
    const char *line;
    char severity;  // 0: plain
  } cases[] = {
      {"znlib-E-1021: in call to routine znMsgText(): no such message", 'E'},
      {"netcheck-E: adder net CLK: not driven", 'E'},
      {"netcheck-W-3: adder net CLK: one load only", 'W'},
      {"sim-F-9: out of memory", 'F'},
      {"sim-S-1: 12 nets read", 'S'},
      {"znMsg-I-12: catalogue opened", 'I'},
      {"znMem-Z-1: Attempt to free unallocated space - 1F", 'Z'},
      {"my-tool-W-8: dashes in the source", 'W'},
      {"Error 17: adder net CLK: not driven", 0},
      {"Note: network ok", 0},
      {"tool-D-4: a disabled message", 0},
      {"two words-E-1: a blank in the source", 0},
      {"tool-E-17:no blank after the colon", 0},
      {"-E-17: no source", 0},
      {"tool-E-x1: not a number", 0},
      {"tool-Q-1: no such severity", 0},
  };
  // On the platform's own list background, and on a dark one.
  const QPalette platform = QApplication::palette();
  QPalette dark = platform;
  dark.setColor(QPalette::Base, QColor(32, 32, 36));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  for (const QPalette &palette : {platform, dark}) {
    QApplication::setPalette(palette);
    CloseAllTrackers();
    for (const auto &c : cases) amOfficeTrackErrors(c.line);
    CErrorTracker *t = Tracker();
    ASSERT_NE(t, nullptr);
    HWND list = t->m_ErrorList.m_hWnd;
    const COLORREF base = tolvenListBoxGetBkColor(list);
    const QColor expectedBase = palette.color(QPalette::Active, QPalette::Base);
    ASSERT_EQ(base, RGB(expectedBase.red(), expectedBase.green(), expectedBase.blue()));
    std::map<char, COLORREF> bySeverity;
    std::map<COLORREF, char> severityOf;
    int i = 0;
    for (const auto &c : cases) {
      COLORREF colour = tolvenListBoxGetItemColor(list, i++);
      if (c.severity == 0) {
        EXPECT_EQ(colour, CLR_INVALID) << c.line;
        continue;
      }
      ASSERT_NE(colour, CLR_INVALID) << c.line;
      EXPECT_GE(Contrast(colour, base), 4.5) << c.line;
      // One colour per severity, and no two severities alike.
      auto [at, fresh] = bySeverity.emplace(c.severity, colour);
      EXPECT_EQ(at->second, colour) << c.line;
      if (fresh) {
        EXPECT_TRUE(severityOf.emplace(colour, c.severity).second) << c.line;
      }
    }
    EXPECT_EQ(bySeverity.size(), 6u);
    // Errors read red, status lines green, notes blue.
    auto dominant = [](COLORREF c) {
      int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
      return r > g && r > b ? 'r' : g > r && g > b ? 'g' : b > r && b > g ? 'b' : '?';
    };
    EXPECT_EQ(dominant(bySeverity['E']), 'r');
    EXPECT_EQ(dominant(bySeverity['S']), 'g');
    EXPECT_EQ(dominant(bySeverity['I']), 'b');
  }
  QApplication::setPalette(platform);
}

TEST_F(TrackerKeysTest, CtrlCCopiesTheSelectedLineAndCtrlShiftCEveryLine) {
  for (const char *line : {"first-E-1: one", "second line", "third-W: three"})
    amOfficeTrackErrors(line);
  CErrorTracker *t = Tracker();
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(afxtest::SelectLine(&t->m_ErrorList, 1));
  ASSERT_TRUE(afxtest::PressKey(&t->m_ErrorList, 'C', afxtest::kControl));
  EXPECT_EQ(afxtest::ClipboardText(), "second line");
  ASSERT_TRUE(afxtest::PressKey(&t->m_ErrorList, 'C', afxtest::kControl | afxtest::kShift));
  EXPECT_EQ(afxtest::ClipboardText(), "first-E-1: one\nsecond line\nthird-W: three");
  // Through the window itself, wherever its focus is.
  ASSERT_TRUE(afxtest::SelectLine(&t->m_ErrorList, 2));
  ASSERT_TRUE(afxtest::PressKey(t, 'C', afxtest::kControl));
  EXPECT_EQ(afxtest::ClipboardText(), "third-W: three");
  // A plain C, or no selection, leaves the clipboard alone.
  ASSERT_TRUE(afxtest::PressKey(&t->m_ErrorList, 'C', 0));
  t->m_ErrorList.SetCurSel(-1);
  ASSERT_TRUE(afxtest::PressKey(&t->m_ErrorList, 'C', afxtest::kControl));
  EXPECT_EQ(afxtest::ClipboardText(), "third-W: three");
  EXPECT_EQ(Lines(t).size(), 3u);
}

TEST_F(TrackerKeysTest, F4VisitsTheNextLineAndShiftF4ThePreviousOne) {
  for (const char *line : {"E1: s0 com U0", "E2: s1 com U1", "E3: s2 com U2"})
    amOfficeTrackErrors(line);
  CErrorTracker *t = Tracker();
  ASSERT_NE(t, nullptr);
  amOfficeSetVisitFunc(&RecordScope);
  struct {
    int selected;
    unsigned mods;
    const char *visited;  // null: nothing
    int selectedAfter;
  } cases[] = {
      {-1, 0, nullptr, 0},  // as "Visit(next)": the first press selects line 0
      {0, 0, "s0", 1},
      {2, 0, "s2", 0},                // the last line wraps to the first
      {2, afxtest::kShift, "s1", 1},  // the previous line is selected and visited
      {0, afxtest::kShift, "s2", 2},  // from the first line back to the last
      {-1, afxtest::kShift, "s2", 2},
  };
  for (const auto &c : cases) {
    g_scopes.clear();
    t->m_ErrorList.SetCurSel(c.selected);
    ASSERT_TRUE(afxtest::PressKey(&t->m_ErrorList, VK_F4, c.mods));
    EXPECT_EQ(g_scopes,
              c.visited ? std::vector<std::string>{c.visited} : std::vector<std::string>{})
        << c.selected << " " << c.mods;
    EXPECT_EQ(Selection(t), c.selectedAfter) << c.selected << " " << c.mods;
  }
  // Repeated Shift+F4 walks back through the lines.
  g_scopes.clear();
  t->m_ErrorList.SetCurSel(2);
  for (int n = 0; n < 3; ++n) ASSERT_TRUE(afxtest::PressKey(t, VK_F4, afxtest::kShift));
  EXPECT_EQ(g_scopes, (std::vector<std::string>{"s1", "s0", "s2"}));
}
