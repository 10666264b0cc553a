// Error output: console and message-box output, the fatal and abnormal-termination paths,
// the pre-termination hook, and the error log in a private ZN_LOGDIR.  Log state is decided
// once per process, so each log scenario runs in a fresh process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "services_fixture.h"
#include <test_env.h>
#include "test_znErrLog_c.h"
#include "win32/progname.h"
#include "win32/windows.h"
#include "box_capture.h"
#include "zn_test_process.h"
#include "znlib/znErr.h"
#include "znlib/znErrOut.h"

namespace {

std::vector<zntest::Box> &g_boxes = zntest::Boxes();

void NoConsole() { zntest::RecordBoxesWithoutConsole(); }

std::string Read(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

class ZnErrOut : public ::testing::Test {
 protected:
  void TearDown() override {
    tolvenSetMessageBoxPresenter(nullptr);
    unsetenv("TOLVEN_CONSOLE");
  }
};

TEST_F(ZnErrOut, ConsoleTest) {
  setenv("TOLVEN_CONSOLE", "1", 1);
  EXPECT_EQ(znHasConsole(), 1);
  setenv("TOLVEN_CONSOLE", "0", 1);
  EXPECT_EQ(znHasConsole(), 0);
}

TEST_F(ZnErrOut, ShowOnTheConsole) {
  setenv("TOLVEN_CONSOLE", "1", 1);
  ::testing::internal::CaptureStderr();
  znErrShow("one");
  znErrShow("two\n");
  znErrShow("100% %s");
  znErrPrintf("[%d:%s]", 7, "x");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "one\ntwo\n100% %s\n[7:x]");
}

TEST_F(ZnErrOut, ShowAndPrintfInMessageBoxes) {
  NoConsole();
  znErrShow("100% %s");
  std::string big(9000, 'b');
  znErrPrintf("%s", big.c_str());
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[0].text, "100% %s");
  EXPECT_EQ(g_boxes[0].type, static_cast<UINT>(MB_ICONHAND | MB_TASKMODAL | MB_SETFOREGROUND));
  EXPECT_EQ(g_boxes[1].text, std::string(8095, 'b'));  // cut to the 8096-byte buffer
  EXPECT_EQ(g_boxes[1].type, static_cast<UINT>(MB_ICONHAND | MB_TASKMODAL));
}

TEST_F(ZnErrOut, OutputMergesThePendingError) {
  NoConsole();
  *znErrPendingHolder() = znErrCreateText("older", ZN_SEV_ERROR, "cause");
  znErrOutput(0, znErrCreate("ctx", "newer", 5, ZN_SEV_WARNING, "effect"));
  EXPECT_EQ(znErrPending(), nullptr);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text, "newer-W-5: ctx: effect\n+older-E: cause");

  // Reporting the pending error itself takes it off once.
  znErrT *e = znErrCreateText("same", ZN_SEV_NOTE, "n");
  *znErrPendingHolder() = e;
  znErrReport(0, e);
  EXPECT_EQ(znErrPending(), nullptr);
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[1].text, "same-I: n");

  znErrReportText("c", "s", ZN_SEV_ERROR, "t");
  znErrReportDirect("d", ZN_SEV_WARNING, "u");
  ASSERT_EQ(g_boxes.size(), 4u);
  EXPECT_EQ(g_boxes[2].text, "s-E: c: t");
  EXPECT_EQ(g_boxes[3].text, "d-W: u");
}

TEST(ZnErrOutDeath, FatalAndInternalEndTheProgram) {
  EXPECT_EXIT(
      {
        setenv("TOLVEN_CONSOLE", "1", 1);
        znErrReportText("in call to routine f()", "src", ZN_SEV_FATAL, "broken");
      },
      ::testing::ExitedWithCode(3),
      "\n\\*\\*\\* Fatal error encountered \\*\\*\\*\nsrc: Fatal: in call to routine f\\(\\): "
      "broken\nAbnormal program termination\n$");
  EXPECT_EXIT(
      {
        setenv("TOLVEN_CONSOLE", "1", 1);
        znErrReportDirect("znMem", ZN_SEV_INTERNAL, "Attempt to free unallocated space - 10");
      },
      ::testing::ExitedWithCode(3),
      "\\*\\*\\* Fatal error encountered \\*\\*\\*\nznMem: Internal Error: Attempt to free "
      "unallocated space - 10\nAbnormal program termination\n$");
}

int g_hookRuns = 0;
int Hook() {
  std::fprintf(stderr, "hook %d\n", ++g_hookRuns);
  return 1;
}

TEST(ZnErrOutDeath, ExitRunsTheHookOnce) {
  EXPECT_EXIT(
      {
        setenv("TOLVEN_CONSOLE", "1", 1);
        znSetPreExit(Hook);
        znPreExit();
        znPreExit();
        znErrExit();
      },
      ::testing::ExitedWithCode(3), "hook 1\nAbnormal program termination\n$");
}

TEST(ZnErrOutDeath, AbnormalTerminationOnTheConsole) {
  // The notice, then the run-time's exit (its handlers run).  Without a console the two
  // builds differ; the tracker-route programs, built in both, check that.
  EXPECT_EXIT(
      {
        setenv("TOLVEN_CONSOLE", "1", 1);
        std::atexit([] { std::fputs("atexit ran\n", stderr); });
        znExitAbnormal(3);
      },
      ::testing::ExitedWithCode(3), "Abnormal program termination\natexit ran\n$");
}

// --- the error log ----------------------------------------------------------------------

// A fresh log directory for the child, made its ZN_LOGDIR.  Children are forked from the
// same parent, so the directory is named after the child's process.
std::string LogDir() {
  std::string dir = tolven::test::FreshDir("log-" + std::to_string(getpid()));
  setenv("ZN_LOGDIR", dir.c_str(), 1);
  return dir;
}

TEST(ZnErrLog, StatusIsShownNotLoggedDisabledLoggedNotShown) {
  ZN_EXPECT_IN_FRESH_PROCESS(zntest::Switches{}, [] {
    std::string dir = LogDir();
    NoConsole();
    znErrReportText(nullptr, "s", ZN_SEV_STATUS, "status");
    EXPECT_FALSE(Exists(dir + "/unknown.err"));  // the log is not even opened
    znErrReportText(nullptr, "d", ZN_SEV_DISABLED, "disabled");
    znErrReportText("ctx", "e", ZN_SEV_ERROR, "error");
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[0].text, "s-S: status");
    EXPECT_EQ(g_boxes[1].text, "e-E: ctx: error");
    EXPECT_EQ(Read(dir + "/unknown.err"), "d: Disabled: disabled\ne: Error: ctx: error\n");
  });
}

TEST(ZnErrLog, FreshStartThenAppendToTheSameFile) {
  ZN_EXPECT_IN_FRESH_PROCESS(zntest::Switches{}, [] {
    std::string dir = LogDir();
    NoConsole();
    tolven::test::WriteFile(dir + "/unknown.err", "from the previous run\n");
    EXPECT_EQ(znErrLogName(), nullptr);
    znErrReportText(nullptr, "a", ZN_SEV_WARNING, "first");
    EXPECT_EQ(Read(dir + "/unknown.err"), "a: Warning: first\n");

    // The name is absolute now: a change of directory still finds the file.
    std::string name = znErrLogName();
    EXPECT_EQ(name.rfind("C:\\", 0), 0u) << name;
    EXPECT_NE(name.find("\\unknown.err"), std::string::npos) << name;
    std::string elsewhere = tolven::test::FreshDir("elsewhere");
    ASSERT_EQ(chdir(elsewhere.c_str()), 0);
    znErrReportText(nullptr, "b", ZN_SEV_ERROR, "second");
    EXPECT_EQ(Read(dir + "/unknown.err"), "a: Warning: first\nb: Error: second\n");
    EXPECT_FALSE(Exists(elsewhere + "/unknown.err"));
  });
}

TEST(ZnErrLog, WithoutLogdirTheCurrentDirectoryHoldsTheLog) {
  ZN_EXPECT_IN_FRESH_PROCESS(zntest::Switches{}, [] {
    unsetenv("ZN_LOGDIR");
    std::string here = tolven::test::FreshDir("cwd");
    ASSERT_EQ(chdir(here.c_str()), 0);
    NoConsole();
    znErrReportText(nullptr, "x", ZN_SEV_NOTE, "note");
    EXPECT_EQ(Read(here + "/unknown.err"), "x: Note: note\n");
  });
}

// The warning names the missing folder as the host knows it, whichever form ZN_LOGDIR has.
TEST(ZnErrLog, MissingDirectoryWarnsOnceAndDisablesTheLog) {
  for (const bool platformForm : {false, true}) {
    ZN_EXPECT_IN_FRESH_PROCESS(zntest::Switches{}, [platformForm] {
      const std::string dir = tolven::test::TestDir() + "/no/such/dir";
      const std::string given = platformForm ? svc::Platform(dir) : dir;
      setenv("ZN_LOGDIR", given.c_str(), 1);
      NoConsole();
      znErrReportText(nullptr, "a", ZN_SEV_ERROR, "one");
      znErrReportText(nullptr, "b", ZN_SEV_ERROR, "two");
      ASSERT_EQ(g_boxes.size(), 3u);
      EXPECT_EQ(g_boxes[0].text, "znErrLog-W-1120: Can't open error log file `" + given +
                                     "\\unknown.err', logging disabled. The folder `" + dir +
                                     "' does not exist.");
      EXPECT_EQ(g_boxes[1].text, "a-E: one");
      EXPECT_EQ(g_boxes[2].text, "b-E: two");
      EXPECT_FALSE(Exists(dir));
    });
  }
}

// What others may plant under the log's name in a shared folder is refused, at the first
// opening and at a reopening alike: a symbolic link is not followed (neither to a file that
// exists nor to one it would create), a FIFO neither blocks the program nor gets a line.
TEST(ZnErrLog, PlantedLinkIsNotFollowed) {
  for (const bool reopen : {false, true}) {
    ZN_EXPECT_IN_FRESH_PROCESS(zntest::Switches{}, [reopen] {
      const std::string dir = LogDir();
      NoConsole();
      if (reopen) znErrReport(0, znErrCreate(nullptr, "znErrLog", 1120, ZN_SEV_WARNING, "own"));
      const std::string victim = dir + "/victim.txt", absent = dir + "/absent.txt";
      ASSERT_TRUE(tolven::test::WriteFile(victim, "keep\n"));
      for (const std::string &target : {victim, absent}) {
        ASSERT_EQ(symlink(target.c_str(), (dir + "/unknown.err").c_str()), 0);
        g_boxes.clear();
        znErrReportText(nullptr, "a", ZN_SEV_ERROR, "not for the link");
        ASSERT_EQ(g_boxes.size(), 2u) << target;
        EXPECT_EQ(g_boxes[0].text.rfind(reopen ? "znErrLog-W-1120: Can't re-open error log file `"
                                               : "znErrLog-W-1120: Can't open error log file `",
                                        0),
                  0u)
            << g_boxes[0].text;
        ASSERT_EQ(unlink((dir + "/unknown.err").c_str()), 0);
        if (!reopen) break;  // a failed first opening disables the log
      }
      EXPECT_EQ(Read(victim), "keep\n");
      EXPECT_FALSE(Exists(absent));
    });
  }
}

TEST(ZnErrLog, PlantedFifoDoesNotBlock) {
  for (const bool reader : {false, true}) {
    ZN_EXPECT_IN_FRESH_PROCESS(zntest::Switches{}, [reader] {
      const std::string dir = LogDir(), fifo = dir + "/unknown.err";
      ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
      const int in = reader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
      NoConsole();
      alarm(30);  // a blocked open ends the child, and so fails the test
      znErrReportText(nullptr, "a", ZN_SEV_ERROR, "not for the fifo");
      alarm(0);
      ASSERT_EQ(g_boxes.size(), 2u);
      EXPECT_EQ(g_boxes[0].text.rfind("znErrLog-W-1120: Can't open error log file `", 0), 0u)
          << g_boxes[0].text;
      if (reader) {
        char c;
        EXPECT_LE(read(in, &c, 1), 0);  // nothing was written into it
        close(in);
      }
    });
  }
}

// The log is named after the program: the name the framework handed down, unless the
// program set one itself (a path gives its base name).
TEST(ZnErrLog, NamedAfterTheProgram) {
  const struct {
    const char *handed, *set, *file;
  } cases[] = {{"Handed", nullptr, "Handed.err"},
               {"Handed", "C:\\bin\\ctool.exe", "ctool.err"},
               {nullptr, "ctool", "ctool.err"}};
  for (const auto &c : cases) {
    ZN_EXPECT_IN_FRESH_PROCESS(zntest::Switches{}, [&c] {
      const std::string dir = LogDir();
      NoConsole();
      tolvenSetProgramName(c.handed);
      if (c.set)
        znCTestLogAs(c.set, "from C");
      else
        znErrReportText(nullptr, "c", ZN_SEV_ERROR, "from C");
      EXPECT_EQ(Read(dir + "/" + c.file), "c: Error: from C\n") << c.file;
      EXPECT_FALSE(Exists(dir + "/unknown.err"));
    });
  }
}

TEST(ZnErrLog, ReopenFailureSkipsThatErrorOnly) {
  ZN_EXPECT_IN_FRESH_PROCESS(zntest::Switches{}, [] {
    std::string dir = LogDir();
    NoConsole();
    // The log's own warnings open the log (and clear the old one) but are never written.
    znErrReport(0, znErrCreate(nullptr, "znErrLog", 1120, ZN_SEV_WARNING, "own"));
    EXPECT_FALSE(Exists(dir + "/unknown.err"));
    // Something that cannot be opened for appending now stands where the log goes.
    ASSERT_EQ(mkdir((dir + "/unknown.err").c_str(), 0755), 0);
    znErrReportText(nullptr, "a", ZN_SEV_ERROR, "lost");
    ASSERT_EQ(g_boxes.size(), 3u);
    EXPECT_EQ(g_boxes[1].text.rfind("znErrLog-W-1120: Can't re-open error log file `C:\\", 0), 0u)
        << g_boxes[1].text;
    EXPECT_EQ(g_boxes[2].text, "a-E: lost");
    ASSERT_EQ(rmdir((dir + "/unknown.err").c_str()), 0);
    znErrReportText(nullptr, "b", ZN_SEV_ERROR, "kept");
    EXPECT_EQ(Read(dir + "/unknown.err"), "b: Error: kept\n");
  });
}

TEST(ZnErrLog, NameThatCannotBeBuiltFallsBack) {
  ZN_EXPECT_IN_FRESH_PROCESS(zntest::Switches{}, [] {
    std::string longDir = "/" + std::string(300, 'd');
    setenv("ZN_LOGDIR", longDir.c_str(), 1);
    std::string here = tolven::test::FreshDir("fallback");
    ASSERT_EQ(chdir(here.c_str()), 0);
    NoConsole();
    znErrReportText(nullptr, "a", ZN_SEV_ERROR, "logged here");
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[0].text,
              "znErrLog-W-1120: Error creating name for error log file, trying `unknown.err' "
              "instead (I was given ZN_LOGDIR=`" +
                  longDir + "' and program=`unknown').");
    EXPECT_EQ(Read(here + "/unknown.err"), "a: Error: logged here\n");
  });
}

}  // namespace
