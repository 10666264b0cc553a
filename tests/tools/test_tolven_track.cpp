// tolven-track: what a visit of a line asks for, lines as they arrive, the command it runs
// and its status, and the program's own command line and exit statuses.
#include "track.h"

#include <afx/afxtesting.h>
#include <tolven/AmbrelOffice.h>

#include <test_env.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace at = tolven::afxtest;
namespace tt = tolven::track;

namespace {

// The stream is a temporary, so it is flushed and closed at the end of its statement, and a
// program started afterwards reads the whole text. Binary mode keeps the line ends as given.
std::string Write(const std::string &name, const std::string &text) {
  std::string path = tolven::test::TestDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

using Outcome = tolven::test::ProgramRun;

// The program as a user runs it, standard input from `input`.
Outcome RunTool(std::vector<std::string> args, const std::string &input = "/dev/null") {
  args.insert(args.begin(), TOLVEN_TRACK);
  return tolven::test::RunProgram(std::move(args), input);
}

// Closes whatever trackers a test leaves open, also after a failed ASSERT, so that they do not
// carry over into the next test. Tests that run the program as a process of its own do without
// this fixture.
class Track : public ::testing::Test {
 protected:
  void TearDown() override {
    CObArray *open = tolvenOpenTrackers();
    // Element 0 is read afresh in each round, so the loop ends only because destroying a tracker
    // takes it out of the array or leaves a null there.
    while (open->GetSize() > 0 && open->GetAt(0) != nullptr)
      static_cast<CWnd *>(open->GetAt(0))->DestroyWindow();
    at::ProcessEvents();
  }
};

std::vector<std::string> Lines(CErrorTracker *t) { return at::State(&t->m_ErrorList).items; }

TEST_F(Track, ExplainsWhatEachLineWouldVisit) {
  CErrorTracker *t = tt::OpenTracker();
  ASSERT_NE(t, nullptr);
  // The scope is taken from behind a colon: "netcheck-E-17: adder net CLK" gives adder, while "top
  // net VCC" has no colon and is turned down although net VCC matches. "network" shows that net as
  // part of a longer word does not match.
  const struct {
    const char *line, *said;
  } cases[] = {
      {"netcheck-E-17: adder net CLK: not driven", "net adder CLK"},
      {"netcheck-W-3: counter com U7: open pin", "component counter U7"},
      {"top net VCC",
       "nothing: matches the net pattern, but no scope follows a colon before the match"},
      {"Note: network ok after 12 checks",
       "nothing: matches neither the net nor the component pattern"},
      {"", "nothing: matches neither the net nor the component pattern"},
  };
  for (const auto &c : cases) EXPECT_EQ(tt::Describe(tt::Explain(t, c.line)), c.said) << c.line;
  EXPECT_TRUE(Lines(t).empty());  // explaining leaves no line behind
}

TEST_F(Track, LinesAppearAsTheyArrive) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  tt::LineReader reader(fds[0]);
  // Pump appends to this vector and does not clear it, so the expected lists below grow from step
  // to step.
  std::vector<std::string> got;
  EXPECT_TRUE(reader.Pump(&got));  // nothing written yet: no wait, no line
  EXPECT_TRUE(got.empty());
  // These ten bytes hold one whole line and the start of another. The first comes out without its
  // "\r\n"; "sec" stays in the reader until the next write brings "ond" and a line feed.
  ASSERT_EQ(write(fds[1], "first\r\nsec", 10), 10);
  EXPECT_TRUE(reader.Pump(&got));
  EXPECT_EQ(got, std::vector<std::string>{"first"});
  ASSERT_EQ(write(fds[1], "ond\nthird", 9), 9);
  EXPECT_TRUE(reader.Pump(&got));
  EXPECT_EQ(got, (std::vector<std::string>{"first", "second"}));
  // This is the pipe's last write end, so the reader now meets the end of input. Until here an
  // empty pipe meant only that nothing had come yet, and Pump returned true.
  close(fds[1]);
  EXPECT_FALSE(reader.Pump(&got));  // the end hands out the unfinished line too
  EXPECT_EQ(got, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_TRUE(reader.Ended());
  close(fds[0]);
}

TEST_F(Track, RunsTheCommandAndGivesItsStatus) {
  tt::Command cmd;
  std::string error;
  ASSERT_TRUE(
      cmd.Start({"sh", "-c", "echo 'chk-E-1: top net A: open'; echo 'oops' >&2; exit 3"}, &error))
      << error;
  tt::LineReader reader(cmd.OutputFd());
  std::vector<std::string> got;
  // Pump returns false at the end of the output, so the loop collects everything before the status
  // is asked for. "oops" arrives here too, because the command's standard error shares the
  // descriptor with its standard output.
  while (reader.Pump(&got, 1 << 16, 2000)) {
  }
  EXPECT_EQ(got, (std::vector<std::string>{"chk-E-1: top net A: open", "oops"}));
  // With false the command is left to end by itself and its own exit status comes back; with true,
  // as for the sleep below, it is told to end first.
  EXPECT_EQ(cmd.Wait(false), 3);

  tt::Command missing;
  EXPECT_FALSE(missing.Start({"no-such-program-anywhere"}, &error));
  EXPECT_NE(error.find("no-such-program-anywhere"), std::string::npos);

  // A command still running when the window closes is asked to end.
  tt::Command slow;
  ASSERT_TRUE(slow.Start({"sleep", "60"}, &error));
  // -1 stands for a command that is still running, which no exit status can be mistaken for.
  EXPECT_EQ(slow.Poll(), -1);
  // A command ended by a signal is reported as a shell does it, 128 plus the signal number: 143
  // for SIGTERM, which is 15.
  EXPECT_EQ(slow.Wait(true), 128 + SIGTERM);
}

// The window: lines of a command show as they come, the caption tells when it has ended,
// and closing the window gives the command's status.
TEST_F(Track, WindowShowsACommandsLinesAndClosingGivesItsStatus) {
  tt::Options o;
  o.source = tt::Options::kCommand;
  o.command = {"sh", "-c", "echo 'chk-E-1: top net A: open'; echo second >&2; exit 6"};
  tt::Session session;
  std::string error;
  ASSERT_TRUE(session.Open(o, &error)) << error;
  ASSERT_TRUE(session.OpenWindow());
  CErrorTracker *t = session.Tracker();
  ASSERT_NE(t, nullptr);
  // Pump is called again and again until it reports the end of the command's output, so the lines
  // and the caption are checked in their final state.
  EXPECT_TRUE(at::WaitFor([&] { return !session.Pump(); }, 5000));
  EXPECT_EQ(Lines(t), (std::vector<std::string>{"chk-E-1: top net A: open", "second"}));
  CString caption;
  t->GetWindowText(caption);
  EXPECT_NE(std::string(caption).find(" - sh "), std::string::npos) << (const char *)caption;
  ASSERT_TRUE(at::CloseBox(t));
  // The window may go only once further events are handled, hence the wait instead of a direct
  // check.
  EXPECT_TRUE(at::WaitFor([&] { return !session.WindowOpen(); }, 2000));
  EXPECT_FALSE(session.Pump());  // nothing reopens a closed tracker
  EXPECT_EQ(tolvenOpenTrackers()->GetSize(), 0);
  // The command had ended before the window was closed, so its own status 6 is returned and not
  // one made from a signal.
  EXPECT_EQ(session.Finish(), 6);
}

TEST_F(Track, WindowTakesLinesAsAPipeDeliversThem) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  tt::Options o;
  o.source = tt::Options::kFile;
  // The session opens the read end by its name under /dev/fd, as it would open a file, while the
  // test keeps its own descriptor and closes it at the end.
  o.file = "/dev/fd/" + std::to_string(fds[0]);
  tt::Session session;
  std::string error;
  ASSERT_TRUE(session.Open(o, &error)) << error;
  ASSERT_TRUE(session.OpenWindow());
  CErrorTracker *t = session.Tracker();
  EXPECT_TRUE(session.Pump());
  EXPECT_TRUE(Lines(t).empty());
  ASSERT_EQ(write(fds[1], "one\n", 4), 4);
  EXPECT_TRUE(session.Pump());
  EXPECT_EQ(Lines(t), std::vector<std::string>{"one"});
  ASSERT_EQ(write(fds[1], "two\n", 4), 4);
  EXPECT_TRUE(session.Pump());
  EXPECT_EQ(Lines(t), (std::vector<std::string>{"one", "two"}));
  close(fds[1]);
  EXPECT_FALSE(session.Pump());
  // The tracker stays open after the input has ended, so the test closes it before asking for the
  // status, which is 0 for input that is not a command.
  t->DestroyWindow();
  EXPECT_EQ(session.Finish(), 0);
  close(fds[0]);
}

TEST_F(Track, CommandLine) {
  // An rc of -1 means that the program should go on; 0 and 2 are exit statuses to leave with. The
  // source is compared for -1 alone, so its value in the other rows has no effect.
  const struct {
    std::vector<std::string> args;
    int rc;
    tt::Options::Source source;
  } cases[] = {
      {{"--help"}, 0, tt::Options::kStdin},
      {{}, 2, tt::Options::kStdin},
      {{"--"}, 2, tt::Options::kStdin},
      {{"--bogus"}, 2, tt::Options::kStdin},
      {{"a.log", "b.log"}, 2, tt::Options::kStdin},
      {{"a.log"}, -1, tt::Options::kFile},
      {{"-"}, -1, tt::Options::kStdin},
      {{"--explain", "--", "make", "-k"}, -1, tt::Options::kCommand},
  };
  for (const auto &c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "tolven-track");
    std::vector<char *> argv;
    // The pointers lead into the strings of args, so args must not change from here on. ParseArgs
    // gets a count, and the array has no closing null pointer.
    for (auto &a : args) argv.push_back(a.data());
    tt::Options o;
    std::string text;
    EXPECT_EQ(tt::ParseArgs((int)argv.size(), argv.data(), &o, &text), c.rc) << args.back();
    if (c.rc == -1) {
      EXPECT_EQ(o.source, c.source);
    } else {
      EXPECT_NE(text.find("usage: tolven-track"), std::string::npos);
    }
  }
}

TEST(TrackProgram, ExplainsFilesStandardInputAndCommands) {
  const std::string text = "chk-E-1: top net A: open\nchk-W-2: alu com U3: no drive\nfine\n";
  const std::string expected =
      "1: net top A\n2: component alu U3\n"
      "3: nothing: matches neither the net nor the component pattern\n";
  const std::string file = Write("msgs.txt", text);
  Outcome r = RunTool({"--explain", file});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected);

  // "-" selects standard input, which RunTool connects to the same file, so the output must not
  // differ from the run above.
  r = RunTool({"--explain", "-"}, file);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected);

  // The command's status 4 becomes the program's own, where the two readings of a file above end
  // with 0.
  r = RunTool({"--explain", "--", "sh", "-c", "cat '" + file + "'; exit 4"});
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_EQ(r.out, expected);
}

TEST(TrackProgram, ExitStatuses) {
  Outcome r = RunTool({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("--explain"), std::string::npos);
  r = RunTool({"--version"});
  EXPECT_EQ(r.status, 0) << r.err;
  // A search backwards from position 0 can match only at the start, so this asks whether the
  // output begins with the text.
  EXPECT_EQ(r.out.rfind("tolven-track (", 0), 0u) << r.out;
  r = RunTool({"--frobnicate"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("unknown option --frobnicate"), std::string::npos);
  // Status 1 is for a correct command line whose work fails, here a file that cannot be read and
  // below a command that cannot be run; 2 is kept for a wrong command line.
  r = RunTool({"--explain", tolven::test::TestDir() + "/no-such.log"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot read"), std::string::npos);
  r = RunTool({"--", "no-such-program-anywhere"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot run no-such-program-anywhere"), std::string::npos);
}

}  // namespace
