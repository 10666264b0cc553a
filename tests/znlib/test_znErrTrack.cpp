// The tracker route: a non-zero route flag loads the suite library by its file name and
// hands the terse text to amOfficeTrackErrors.  This program carries znlib itself and lives
// in a directory of its own beside a stand-in library of that name, so the loader (which
// looks beside the calling module first) finds the stand-in.  Built once per variant, it
// also checks the other difference of the earlier build: how a windowed program ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <test_env.h>
#include "win32/windows.h"
#include "box_capture.h"
#include "zn_test_process.h"
#include "znlib/znErr.h"
#include "znlib/znErrOut.h"

namespace {

#if TOLVEN32
constexpr const char *kMissing = "ERROR:  Could not load tolven32.dll!";
#else
constexpr const char *kMissing = "ERROR:  Could not load tolven73.dll!";
#endif

std::vector<zntest::Box> &g_boxes = zntest::Boxes();

std::string Tracked() {
  std::ifstream in(tolven::test::TestDir() + "/tracked.txt");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Prepare() {
  zntest::RecordBoxesWithoutConsole();
  std::remove((tolven::test::TestDir() + "/tracked.txt").c_str());
}

// While alive, no new file can be opened, so no library can be loaded.
class NoFreeFiles {
 public:
  NoFreeFiles() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    int lowest = dup(0);
    close(lowest);
    rlimit tight = saved_;
    tight.rlim_cur = static_cast<rlim_t>(lowest);
    setrlimit(RLIMIT_NOFILE, &tight);
  }
  ~NoFreeFiles() { setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_;
};

TEST(ZnErrTrack, RouteHandsTheTerseTextToTheTracker) {
  ZN_EXPECT_IN_FRESH_PROCESS(zntest::Switches{}, [] {
    Prepare();
    znErrReport(1, znErrCreate("in call to routine f()", "src", 7, ZN_SEV_ERROR, "to the tracker"));
    znErrReport(1, znErrCreateText("src", ZN_SEV_WARNING, "again"));
    EXPECT_EQ(Tracked(), "src-E-7: in call to routine f(): to the tracker\n--\nsrc-W: again\n--\n");
    EXPECT_TRUE(g_boxes.empty());
    // Route 0 still shows, and Disabled errors never reach the tracker.
    znErrReport(0, znErrCreateText("src", ZN_SEV_ERROR, "shown"));
    znErrReport(1, znErrCreateText("src", ZN_SEV_DISABLED, "silent"));
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "src-E: shown");
    EXPECT_EQ(Tracked(), "src-E-7: in call to routine f(): to the tracker\n--\nsrc-W: again\n--\n");
  });
}

TEST(ZnErrTrack, LoadFailureSaysSoAndTheNextCallRetries) {
  ZN_EXPECT_IN_FRESH_PROCESS(zntest::Switches{}, [] {
    Prepare();
    {
      // The log is opened first so that its own file is not what fails.
      znErrReportText(nullptr, "log", ZN_SEV_NOTE, "open the log");
      g_boxes.clear();
      NoFreeFiles guard;
      znErrReport(1, znErrCreateText("src", ZN_SEV_ERROR, "lost"));
    }
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, kMissing);
    EXPECT_EQ(g_boxes[0].caption, "Trouble");
    EXPECT_EQ(g_boxes[0].type, static_cast<UINT>(MB_TASKMODAL));
    EXPECT_EQ(Tracked(), "");  // the text went nowhere

    znErrReport(1, znErrCreateText("src", ZN_SEV_ERROR, "found"));
    EXPECT_EQ(Tracked(), "src-E: found\n--\n");
    EXPECT_EQ(g_boxes.size(), 1u);
  });
}

TEST(ZnErrTrack, AbnormalEndOfAWindowedProgram) {
  // The current build ends at once, the earlier one through the run-time's exit.
#if TOLVEN32
  auto handlers = ::testing::HasSubstr("atexit ran");
#else
  auto handlers = ::testing::Not(::testing::HasSubstr("atexit ran"));
#endif
  EXPECT_EXIT(
      {
        setenv("TOLVEN_CONSOLE", "0", 1);
        std::atexit([] { std::fputs("atexit ran\n", stderr); });
        znExitAbnormal(3);
      },
      ::testing::ExitedWithCode(3),
      ::testing::AllOf(::testing::HasSubstr("Abnormal program termination"), handlers));
}

}  // namespace
