// tolven-track: any program's messages in the suite's message tracker.  The pieces the
// program is made of, kept apart from its entry so that the tests drive them in-process:
// reading the command line, reading lines as they arrive, running the command whose output
// is shown, and saying what a visit of a line would ask the schematic editor for.
#ifndef TOLVEN_TOOLS_TOLVEN_TRACK_TRACK_H
#define TOLVEN_TOOLS_TOLVEN_TRACK_TRACK_H
#include <tolven/ErrorTracker.h>

#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tolven::track {

struct Options {
  enum Source { kFile, kStdin, kCommand };
  Source source = kStdin;
  bool explain = false;              // print what visits would ask for; no window
  std::string file;                  // kFile
  std::vector<std::string> command;  // kCommand: the program and its arguments
};

// What the command line asks for.  Returns -1 to go on with `options` filled; otherwise the
// program's exit status (0 after --help or --version, 2 after a usage error), with `text`
// holding what to print (to standard output for 0, standard error otherwise).
int ParseArgs(int argc, char **argv, Options *options, std::string *text);

// Cuts what a descriptor delivers into lines, reading only what is there, so a window stays
// live while a slow producer writes.  A line's end is "\n" (a "\r" before it goes too); the
// text after the last one is a line of its own once the input ends.
class LineReader {
 public:
  explicit LineReader(int fd) : m_fd(fd) {}
  // Reads what is ready, up to `most` bytes, and appends the complete lines to `lines`;
  // `waitMs` is how long to wait for the first byte (-1: until there is one or the input
  // ends).  False once the input has ended (or failed) and every line has been handed out.
  bool Pump(std::vector<std::string> *lines, size_t most = 1 << 16, int waitMs = 0);
  bool Ended() const { return m_ended; }
  int Error() const { return m_errno; }

 private:
  int m_fd;
  bool m_ended = false;
  int m_errno = 0;
  std::string m_partial;
};

// A command run without a shell, its standard output and error joined in one pipe (so their
// lines keep the order they were written in).
class Command {
 public:
  ~Command();
  // Starts it; false with `error` set when it cannot run (not found, not executable).
  bool Start(const std::vector<std::string> &argv, std::string *error);
  int OutputFd() const { return m_fd; }
  // Its exit status once it has ended: the status it exited with, or 128 plus the signal
  // that ended it.  `stop` first asks a command still running to end (SIGTERM).
  int Wait(bool stop);
  // Its exit status when it has ended, -1 while it runs; never waits.
  int Poll();
  bool Running() const { return m_pid > 0; }

 private:
  pid_t m_pid = -1;
  int m_fd = -1;
  int m_status = -1;
};

// What a visit of `line` would hand the editor, found by visiting it in `tracker` with a
// callback that only records, so the answer is the tracker's own matching and cutting.
struct Explanation {
  bool visits = false;
  int kind = AM_VISIT_NET;
  std::string scope, name;
  bool hasName = false;
  std::string why;  // when nothing would be visited
};
Explanation Explain(CErrorTracker *tracker, const std::string &line);
// "net SCOPE NAME", "component SCOPE NAME" (NAME "-" when the line gives none) or
// "nothing: WHY".
std::string Describe(const Explanation &e);

// The tracker of this program, made (and shown) when there is none yet.
CErrorTracker *OpenTracker();

// One run of the program: its input, its tracker, and what it exits with.
class Session {
 public:
  // Opens the input the options name; false with `error` set when it cannot be read or the
  // command cannot run.
  bool Open(const Options &options, std::string *error);
  // Windowed: opens the tracker; false when it cannot be made.
  bool OpenWindow();
  // Adds the lines that have arrived to the tracker; once the input has ended the caption
  // says so and the result is false.  Nothing is added after the window has closed.
  bool Pump();
  bool WindowOpen() const;
  CErrorTracker *Tracker() const;
  // Explaining: every line with what its visit would ask for, on `out`, no window shown.
  // The exit status: the command's with --, else 0 (1 when reading failed).
  int Explain(FILE *out);
  // The exit status once the window has closed: a command still running is asked to end,
  // and its status is the result; 0 otherwise (1 when reading failed).
  int Finish();

 private:
  Options m_options;
  int m_fd = -1;
  bool m_ownFd = false;
  Command m_command;
  std::unique_ptr<LineReader> m_reader;
  std::string m_name;  // for messages: the file, "standard input" or the command
  HWND m_trackerWnd = nullptr;
  std::string m_readError;

  void NoteReadError();
};

}  // namespace tolven::track

#endif
