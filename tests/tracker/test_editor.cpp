// Visiting through the schematic editor: the stand-in editor runs as a process of its own on
// a private bus, and its call log shows what the tracker asked of it.
#include "editor_fixture.h"
#include "tracker_test.h"

#include <QImage>

#include <algorithm>
#include <filesystem>

using namespace trackertest;

namespace {

const char kLine[] = "Error 17: adder net CLK: not driven";
const char kVisited[] = "EdVisit adder CLK 0 0 -> highlighted adder net CLK";

class TrackerEditorTest : public EditorFixture {
 protected:
  void TearDown() override {
    CloseAllTrackers();
    EditorFixture::TearDown();
  }
  // A tracker with the example line, visited once.
  CErrorTracker *VisitExample() {
    amOfficeTrackErrors(kLine);
    CErrorTracker *t = Tracker();
    EXPECT_TRUE(Visit(t, 0));
    return t;
  }
  long Count(const std::string &call) const {
    std::vector<std::string> calls = Calls();
    return std::count(calls.begin(), calls.end(), call);
  }
  long CountStarting(const std::string &prefix) const {
    std::vector<std::string> calls = Calls();
    return std::count_if(calls.begin(), calls.end(),
                         [&](const std::string &c) { return c.rfind(prefix, 0) == 0; });
  }
};

class TrackerEditorStartTest : public TrackerEditorTest,
                               public ::testing::WithParamInterface<const char *> {};

TEST_P(TrackerEditorStartTest, FirstVisitStartsOneEditorAndConfiguresIt) {
  const char *adir = GetParam();
  if (adir) {
    setenv("ADIR", adir, 1);
  } else {
    unsetenv("ADIR");
  }
  setenv("TOLVEN_PENMOOR_CONFIG", "sheet=A3 units=mil", 1);
  CErrorTracker *t = VisitExample();
  std::string configure = std::string("EdConfigure ") + (adir ? adir : "") + "|sheet=A3 units=mil";
#if TOLVEN32
  // The earlier build shows a new editor at its first visit only.
  std::vector<std::string> expected = {"start automation", configure, "EdVisitor", kVisited,
                                       "EdVisible 1"};
#else
  std::vector<std::string> expected = {"start automation", configure, "EdVisible 1",
                                       "EdVisitor",        kVisited,  "EdVisible 1"};
#endif
  EXPECT_EQ(Calls(), expected);
  EXPECT_TRUE(tolven::afxtest::MessageBoxes().empty());

  // The second visit uses the links it has: with the class gone from the registry it still
  // reaches the same editor, without asking for the visit object again.
  ASSERT_EQ(RunEditor("/UnregServer"), 0);
  ASSERT_TRUE(Visit(t, 0));
  expected.push_back(kVisited);
  expected.push_back("EdVisible 1");
  EXPECT_EQ(Calls(), expected);
  std::vector<std::string> log = Log();
  EXPECT_EQ(PidOf(log.front()), PidOf(log.back()));
}

INSTANTIATE_TEST_SUITE_P(Adir, TrackerEditorStartTest,
                         ::testing::Values("C:\\parts;C:\\lib", nullptr));

TEST_F(TrackerEditorTest, ARunningEditorIsAttachedToWithoutConfiguring) {
  pid_t pid = StartEditorByHand();
  ASSERT_GT(pid, 0);
  VisitExample();
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"start interactive", "EdVisitor", kVisited, "EdVisible 1"}));
  for (const std::string &line : Log()) EXPECT_EQ(PidOf(line), pid) << line;
}

// A design named on the editor's command line, in the host's form or the platform's, is the
// one the visit finds its object in (the default design here is a missing file).
class TrackerEditorDesignTest : public TrackerEditorTest,
                                public ::testing::WithParamInterface<bool> {};

TEST_P(TrackerEditorDesignTest, ADesignNamedOnTheCommandLineIsTheOneVisited) {
  const std::string dir = tolven::test::FreshDir("designs");
  const std::string host = dir + "/board.design";
  ASSERT_TRUE(tolven::test::WriteFile(host, "scope adder\nnet CLK\n"));
  char platform[MAX_PATH];
  const DWORD n = tolvenPathFromHost(host.c_str(), platform, sizeof platform);
  ASSERT_TRUE(n > 0 && n < sizeof platform);
  setenv("TOLVEN_PENMOOR_DESIGN", (dir + "/missing.design").c_str(), 1);
  ASSERT_GT(StartEditorByHand(GetParam() ? platform : host.c_str()), 0);
  VisitExample();
  EXPECT_EQ(Count(kVisited), 1);
}

INSTANTIATE_TEST_SUITE_P(Form, TrackerEditorDesignTest, ::testing::Values(false, true));

TEST_F(TrackerEditorTest, WithACallbackTheEditorIsNotContacted) {
  amOfficeTrackErrors(kLine);
  amOfficeSetVisitFunc([](LPCSTR, LPCSTR, int) {});
  ASSERT_TRUE(Visit(Tracker(), 0));
  EXPECT_TRUE(Calls().empty());
}

TEST_F(TrackerEditorTest, WithASnapshotFileEachVisitSavesTheWindowWithItsHighlight) {
  const std::string file = std::filesystem::path(m_log).parent_path() / "editor.png";
  setenv("TOLVEN_PENMOOR_SNAPSHOT", file.c_str(), 1);
  CErrorTracker *t = VisitExample();
  QImage image(QString::fromStdString(file));
  ASSERT_FALSE(image.isNull());
  long yellow = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      QRgb p = image.pixel(x, y);
      yellow += qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 80;
    }
  EXPECT_GT(yellow, 0) << "the highlighted line is in the picture";

  // The next visit writes the picture again.
  ASSERT_TRUE(std::filesystem::remove(file));
  ASSERT_TRUE(Visit(t, 0));
  EXPECT_FALSE(QImage(QString::fromStdString(file)).isNull());
  EXPECT_FALSE(std::filesystem::exists(file + ".part"));
}

#if !TOLVEN32

TEST_F(TrackerEditorTest, UnregisteredEditorMakesTheVisitDoNothing) {
  ASSERT_EQ(RunEditor("/UnregServer"), 0);
  CErrorTracker *t = VisitExample();
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(tolven::afxtest::MessageBoxes().empty());
  EXPECT_EQ(Selection(t), 0);
  EXPECT_EQ(t->m_pEditorApp, nullptr);
}

TEST_F(TrackerEditorTest, AReportedFailureReconnectsOnceAndVisitsAgain) {
  // Started by hand, the editor stays when the tracker lets go of it, so the reconnection
  // finds the same editor running.
  pid_t pid = StartEditorByHand();
  ASSERT_GT(pid, 0);
  CErrorTracker *t = VisitExample();
  Tell("fail");
  ASSERT_TRUE(Visit(t, 0));
  EXPECT_EQ(TerminatedMessages(), 1);
  EXPECT_EQ(tolven::afxtest::MessageBoxes().size(), 1u);
  std::vector<std::string> calls = Calls();
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()),
            (std::vector<std::string>{"EdVisit adder CLK 0 0 -> fail", "EdVisitor", kVisited,
                                      "EdVisible 1"}));
  EXPECT_EQ(CountStarting("start "), 1);
  EXPECT_EQ(CountStarting("EdConfigure "), 0);
  for (const std::string &line : Log()) EXPECT_EQ(PidOf(line), pid) << line;
}

TEST_F(TrackerEditorTest, ASecondFailureDropsTheLinksSilently) {
  CErrorTracker *t = VisitExample();
  Tell("fail fail");
  ASSERT_TRUE(Visit(t, 0));
  EXPECT_EQ(TerminatedMessages(), 1);
  EXPECT_EQ(tolven::afxtest::MessageBoxes().size(), 1u);
  EXPECT_EQ(Count("EdVisit adder CLK 0 0 -> fail"), 2);
  EXPECT_EQ(t->m_pEditorApp, nullptr);
  EXPECT_EQ(t->m_pEditorVisitor, nullptr);

  // The next visit connects again by itself.
  ASSERT_TRUE(Visit(t, 0));
  EXPECT_EQ(Calls().back(), "EdVisible 1");
  EXPECT_EQ(Count(kVisited), 2);
  EXPECT_EQ(TerminatedMessages(), 1);
}

// The editor ends: killed (true), or exiting by itself while it answers the next visit.
class TrackerEditorGoneTest : public TrackerEditorTest, public ::testing::WithParamInterface<bool> {
 protected:
  void EndEditor(pid_t pid, bool killed) {
    if (killed) {
      kill(pid, SIGKILL);
      ASSERT_TRUE(tolven::afxtest::WaitFor([] { return !EditorRunning(); }, 10000));
    } else {
      Tell("exit");
    }
  }
};

TEST_P(TrackerEditorGoneTest, AnEditorThatEndedIsRestartedAndVisited) {
  CErrorTracker *t = VisitExample();
  pid_t first = PidOf(Log().front());
  ASSERT_NO_FATAL_FAILURE(EndEditor(first, GetParam()));
  ASSERT_TRUE(Visit(t, 0));
  EXPECT_EQ(TerminatedMessages(), 1);
  std::vector<std::string> log = Log();
  EXPECT_EQ(Count("start automation"), 2);
  EXPECT_EQ(CountStarting("EdConfigure "), 2);
  EXPECT_EQ(Count(kVisited), 2);
  EXPECT_NE(PidOf(log.back()), first);
  EXPECT_EQ(Calls().back(), "EdVisible 1");
}

INSTANTIATE_TEST_SUITE_P(KilledOrExited, TrackerEditorGoneTest, ::testing::Bool());

#else

TEST_F(TrackerEditorTest, UnregisteredEditorCannotBeLaunched) {
  ASSERT_EQ(RunEditor("/UnregServer"), 0);
  CErrorTracker *t = VisitExample();
  EXPECT_TRUE(Calls().empty());
  ASSERT_EQ(tolven::afxtest::MessageBoxes().size(), 1u);
  EXPECT_EQ(
      tolven::afxtest::MessageBoxes()[0].text,
      "Unable to launch Penmoor, check and/or reset your registry entry for Penmoor.Application");
  EXPECT_EQ(t->m_pEditorApp, nullptr);
}

TEST_F(TrackerEditorTest, AFailedVisitIsNotRetried) {
  CErrorTracker *t = VisitExample();
  amOfficeTrackErrors("Note: nothing to visit");
  Tell("fail");
  ASSERT_TRUE(Visit(t, 0));
  EXPECT_EQ(TerminatedMessages(), 0);
  EXPECT_EQ(Calls().back(), "EdVisit adder CLK 0 0 -> fail");
  ASSERT_EQ(tolven::afxtest::MessageBoxes().size(), 1u);  // the framework's report
  EXPECT_NE(tolven::afxtest::MessageBoxes()[0].text.find("The design database is not available"),
            std::string::npos);
  // The failure ends the visit where it arose: the selection has not moved on.
  EXPECT_EQ(Selection(t), 0);
  // The links stay; the next visit goes straight to the editor.
  ASSERT_TRUE(Visit(t, 0));
  EXPECT_EQ(Count("EdVisitor"), 1);
  EXPECT_EQ(Count(kVisited), 2);
}

// The editor ends: killed (true), or exiting by itself while it answers the next visit.
class TrackerEditorGoneTest : public TrackerEditorTest, public ::testing::WithParamInterface<bool> {
 protected:
  void EndEditor(pid_t pid, bool killed) {
    if (killed) {
      kill(pid, SIGKILL);
      ASSERT_TRUE(tolven::afxtest::WaitFor([] { return !EditorRunning(); }, 10000));
    } else {
      Tell("exit");
    }
  }
};

TEST_P(TrackerEditorGoneTest, AnEditorThatEndedIsReportedOnceAndTheNextVisitStartsAnother) {
  amOfficeTrackErrors(kLine);
  amOfficeTrackErrors("Note: nothing to visit");
  CErrorTracker *t = Tracker();
  ASSERT_TRUE(Visit(t, 0));
  pid_t first = PidOf(Log().front());
  ASSERT_NO_FATAL_FAILURE(EndEditor(first, GetParam()));
  ASSERT_TRUE(Visit(t, 0));
  // The framework reports the failure, as for any failed visit of the earlier build.
  ASSERT_EQ(tolven::afxtest::MessageBoxes().size(), 1u);
  EXPECT_EQ(TerminatedMessages(), 0);
  EXPECT_EQ(t->m_pEditorApp, nullptr);
  // The next visit finds no editor and starts another, which shows the object.
  ASSERT_TRUE(Visit(t, 0));
  EXPECT_EQ(tolven::afxtest::MessageBoxes().size(), 1u);
  EXPECT_EQ(Count("start automation"), 2);
  EXPECT_EQ(Count(kVisited), 2);
  EXPECT_NE(PidOf(Log().back()), first);
  EXPECT_EQ(Lines(t), (std::vector<std::string>{kLine, "Note: nothing to visit"}));
}

INSTANTIATE_TEST_SUITE_P(KilledOrExited, TrackerEditorGoneTest, ::testing::Bool());

#endif

}  // namespace
