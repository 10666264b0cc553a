// tolven-track's pieces: arguments, line reading, the command, explanations.
#include "track.h"

#include <tolven/AmbrelOffice.h>

#include <afx/afxwin.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Turns an input (a file, standard input or a command's output pipe) into lines and hands each to
// a tracker window or to an explainer. ParseArgs fills Options, Session::Open turns them into one
// descriptor, and LineReader cuts what it delivers into lines. From there Session::Pump feeds the
// window a batch per call, while Session::Explain reads to the end and prints. Open has to succeed
// before either, and Pump adds nothing until OpenWindow has stored the window handle. Command
// keeps the child's pid until its status is collected, and that status becomes the exit status.
extern char **environ;

namespace tolven::track {

namespace {

const char kUsage[] =
    "usage: tolven-track [--explain] FILE\n"
    "       tolven-track [--explain] -\n"
    "       tolven-track [--explain] -- COMMAND [ARGUMENT...]\n"
    "       tolven-track --help | --version\n";

const char kHelp[] =
    "Shows a program's messages in the suite's message tracker, where \"Visit(next)\"\n"
    "shows the net or component a message names in the schematic editor.\n"
    "\n"
    "  FILE          the lines of FILE\n"
    "  -             the lines of standard input, each shown as it arrives\n"
    "  -- COMMAND    runs COMMAND (no shell) and shows its standard output and error as\n"
    "                they come; when the window is closed, exits with COMMAND's status\n"
    "                (a command still running is asked to end first)\n"
    "  --explain     opens no window: prints, for each line, what a visit would ask the\n"
    "                editor for (net or component, scope, name), or nothing and why\n"
    "  --help        this text\n"
    "  --version     the suite library's version\n"
    "\n"
    "Exit status: 0 when the window was closed (or the explanation printed), the command's\n"
    "status with --, 1 when the input cannot be read or the command cannot run, 2 on a\n"
    "usage error.\n";

}  // namespace

int ParseArgs(int argc, char **argv, Options *options, std::string *text) {
  *options = Options();
  bool haveSource = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help") {
      *text = std::string(kUsage) + "\n" + kHelp;
      return 0;
    }
    if (a == "--version") {
      *text = "version";  // the caller reads the library's version resource
      return 0;
    }
    // Tested before haveSource, so the option works on either side of the input: "FILE --explain"
    // equals "--explain FILE".
    if (a == "--explain") {
      options->explain = true;
      continue;
    }
    if (haveSource) {
      *text = "tolven-track: only one input may be given\n" + std::string(kUsage);
      return 2;
    }
    if (a == "--") {
      if (i + 1 >= argc) {
        *text = "tolven-track: -- needs a command\n" + std::string(kUsage);
        return 2;
      }
      options->source = Options::kCommand;
      // Everything after "--" belongs to the command, so in "-- ls --help" the --help reaches ls.
      // The break keeps this loop from reading it.
      options->command.assign(argv + i + 1, argv + argc);
      haveSource = true;
      break;
    }
    if (a == "-") {
      options->source = Options::kStdin;
    } else if (a.size() > 1 && a[0] == '-') {
      *text = "tolven-track: unknown option " + a + "\n" + kUsage;
      return 2;
    } else {
      options->source = Options::kFile;
      options->file = a;
    }
    haveSource = true;
  }
  if (!haveSource) {
    *text = std::string(kUsage);
    return 2;
  }
  return -1;
}

bool LineReader::Pump(std::vector<std::string> *lines, size_t most, int waitMs) {
  char buf[8192];
  size_t taken = 0;
  // `most` is checked between reads, so a call can overshoot it by up to one buffer less a byte.
  // It bounds how long a fast producer can hold the caller.
  while (!m_ended && taken < most) {
    // Only what is ready: a terminal or a pipe is asked first, so a read never waits longer
    // than it was told to.
    pollfd p = {m_fd, POLLIN, 0};
    // Only the first poll may wait; once bytes have come, the rest ask with 0. A hang-up also
    // counts as ready, and the read then returns 0, which is how a closed pipe is noticed.
    int ready = poll(&p, 1, taken == 0 ? waitMs : 0);
    if (ready < 0 && errno == EINTR) continue;
    // Nothing ready is not the end: m_ended stays false and the caller is told to come back.
    if (ready <= 0) break;
    ssize_t n = read(m_fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      m_errno = n < 0 ? errno : 0;
      m_ended = true;
      break;
    }
    taken += (size_t)n;
    m_partial.append(buf, (size_t)n);
    size_t start = 0, nl;
    while ((nl = m_partial.find('\n', start)) != std::string::npos) {
      // With "a\r\nb" this yields "a" and leaves "b" in m_partial. A "\r\n" split between two
      // reads is still cut whole, because the "\r" waits there too. nl > start keeps an empty line
      // from looking at the previous line's bytes.
      size_t end = nl > start && m_partial[nl - 1] == '\r' ? nl - 1 : nl;
      lines->emplace_back(m_partial, start, end - start);
      start = nl + 1;
    }
    m_partial.erase(0, start);
  }
  // Clearing m_partial means a further call after the end cannot hand out the last line twice.
  if (m_ended && !m_partial.empty()) {
    if (m_partial.back() == '\r') m_partial.pop_back();
    lines->push_back(m_partial);
    m_partial.clear();
  }
  return !m_ended;
}

Command::~Command() {
  if (m_pid > 0) Wait(true);
  if (m_fd >= 0) close(m_fd);
}

bool Command::Start(const std::vector<std::string> &argv, std::string *error) {
  int fds[2];
  // Close-on-exec keeps both original ends out of the child, which holds just the copies made on 1
  // and 2.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  // The C library's posix_spawnp reports a program it cannot execute (missing, not
  // executable) as its result, so a failed start never looks like a command that ran.
  std::vector<char *> args;
  // The pointers borrow argv's strings, which must outlive the spawn call. argv must not be empty,
  // as args[0] names the program; ParseArgs refuses "--" with nothing after it.
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // A command that reads its input meets the end at once instead of competing for the terminal.
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
  int rc = posix_spawnp(&m_pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent must drop its write end, or the reader would never see the end of the output.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    // The pid is unspecified after a failed spawn; -1 keeps the destructor from signalling or
    // waiting for it.
    m_pid = -1;
    *error = "cannot run " + argv[0] + ": " + std::strerror(rc);
    return false;
  }
  m_fd = fds[0];
  return true;
}

namespace {
// Follows the shell's convention: exit(3) gives 3, and an end by SIGTERM (15) gives 143.
int StatusOf(int st) {
  return WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : 1;
}
}  // namespace

int Command::Wait(bool stop) {
  if (m_pid <= 0) return m_status;
  if (stop) kill(m_pid, SIGTERM);
  int st = 0;
  while (waitpid(m_pid, &st, 0) < 0 && errno == EINTR) {
  }
  // Once reaped, the number may be given to another process, so it is forgotten before a later
  // kill could use it. Later calls return the kept m_status.
  m_pid = -1;
  m_status = StatusOf(st);
  return m_status;
}

int Command::Poll() {
  if (m_pid <= 0) return m_status;
  int st = 0;
  if (waitpid(m_pid, &st, WNOHANG) != m_pid) return -1;
  m_pid = -1;
  m_status = StatusOf(st);
  return m_status;
}

namespace {

// The visit callback has no parameter for caller data, so the explanation being filled is reached
// through this pointer. It is set just around the simulated click.
Explanation *g_recording = nullptr;

void __cdecl Record(LPCSTR scope, LPCSTR name, int kind) {
  if (g_recording == nullptr) return;
  g_recording->visits = true;
  g_recording->kind = kind;
  g_recording->scope = scope ? scope : "";
  // Keeps a null name apart from an empty one: Describe prints "-" for null alone.
  g_recording->hasName = name != nullptr;
  g_recording->name = name ? name : "";
}

}  // namespace

// Adds the line as the last row, selects it and presses the visit button with Record in place of
// the real callback. SendMessage returns after the handler has run, so `e` is complete before the
// callback is restored. The row is then deleted, so the list doesn't grow with the input.
Explanation Explain(CErrorTracker *tracker, const std::string &line) {
  Explanation e;
  tracker->AddMessage(line.c_str());
  const int index = tracker->m_ErrorList.GetCount() - 1;
  int kind = AM_VISIT_NET;
  // Asked separately from the visit, since it only serves to tell the two reasons for no visit
  // apart.
  const bool matched = tracker->MatchLine(index, &kind) != nullptr;

  amOfficeVisitFuncT saved = tracker->m_pfnVisit;
  tracker->m_pfnVisit = Record;
  g_recording = &e;
  tracker->m_ErrorList.SetCurSel(index);
  tracker->SendMessage(WM_COMMAND, MAKEWPARAM(tracker->m_VisitButton.GetDlgCtrlID(), BN_CLICKED),
                       (LPARAM)tracker->m_VisitButton.m_hWnd);
  g_recording = nullptr;
  tracker->m_pfnVisit = saved;
  tracker->m_ErrorList.DeleteString((UINT)index);

  if (!e.visits) {
    const char *pattern = kind == AM_VISIT_COMPONENT ? "component" : "net";
    e.why = matched ? std::string("matches the ") + pattern +
                          " pattern, but no scope follows a colon before the match"
                    : "matches neither the net nor the component pattern";
  }
  return e;
}

std::string Describe(const Explanation &e) {
  if (!e.visits) return "nothing: " + e.why;
  std::string s = e.kind == AM_VISIT_COMPONENT ? "component " : "net ";
  s += e.scope;
  s += " ";
  s += e.hasName ? e.name : "-";
  return s;
}

CErrorTracker *OpenTracker() {
  // Installing no callback makes the tracker (and keeps visits going to the editor).
  amOfficeSetVisitFunc(nullptr);
  CObArray *open = tolvenOpenTrackers();
  HINSTANCE mine = AfxGetModuleState()->m_hCurrentInstanceHandle;
  for (int i = 0; i < open->GetSize(); ++i) {
    auto *t = static_cast<CErrorTracker *>(open->GetAt(i));
    // Trackers of other modules may be in the same list; the instance handle picks out this
    // program's.
    if (t != nullptr && t->m_hInstance == mine) return t;
  }
  return nullptr;
}

bool Session::Open(const Options &options, std::string *error) {
  m_options = options;
  switch (options.source) {
    case Options::kFile:
      m_fd = open(options.file.c_str(), O_RDONLY | O_CLOEXEC);
      if (m_fd < 0) *error = "cannot read " + options.file + ": " + std::strerror(errno);
      // Just a file's descriptor is the session's to close: standard input is left open, and the
      // pipe is closed by Command's destructor.
      m_ownFd = true;
      m_name = options.file;
      break;
    case Options::kStdin:
      m_fd = 0;
      m_name = "standard input";
      break;
    case Options::kCommand:
      if (m_command.Start(options.command, error)) m_fd = m_command.OutputFd();
      m_name = options.command[0];
      break;
  }
  if (m_fd < 0) return false;
  m_reader = std::make_unique<LineReader>(m_fd);
  return true;
}

bool Session::OpenWindow() {
  CErrorTracker *tracker = OpenTracker();
  if (tracker == nullptr) return false;
  // The handle is kept rather than the pointer because the user can close the window at any time;
  // Tracker() checks the handle before each lookup.
  m_trackerWnd = tracker->m_hWnd;
  return true;
}

bool Session::WindowOpen() const { return m_trackerWnd != nullptr && ::IsWindow(m_trackerWnd); }

CErrorTracker *Session::Tracker() const {
  return WindowOpen() ? static_cast<CErrorTracker *>(CWnd::FromHandle(m_trackerWnd)) : nullptr;
}

void Session::NoteReadError() {
  if (m_reader && m_reader->Error() != 0 && m_readError.empty())
    m_readError = "reading " + m_name + " failed: " + std::strerror(m_reader->Error());
}

bool Session::Pump() {
  // Once closed, a new line would open a new tracker: the program is ending instead.
  if (!m_reader || m_reader->Ended() || !WindowOpen()) return false;
  std::vector<std::string> lines;
  // The default wait of 0 keeps the message loop from blocking here.
  const bool more = m_reader->Pump(&lines);
  for (const std::string &line : lines) amOfficeTrackErrors(line.c_str());
  if (more) return true;
  NoteReadError();
  char caption[512];
  ::GetWindowTextA(m_trackerWnd, caption, sizeof caption);
  std::string text = caption;
  // A command that closed its output may still run on: it is waited for when the window
  // closes, never here.
  const int status = m_command.Poll();
  if (!m_readError.empty())
    text += " - " + m_readError;
  else if (status >= 0)
    text += " - " + m_name + " exited with " + std::to_string(status);
  else
    text += " - end of " + m_name;
  ::SetWindowTextA(m_trackerWnd, text.c_str());
  return false;
}

int Session::Explain(FILE *out) {
  CErrorTracker *tracker = OpenTracker();
  if (tracker == nullptr) return 1;
  tracker->ShowWindow(SW_HIDE);
  long number = 0;
  std::vector<std::string> lines;
  for (bool more = true; more;) {
    lines.clear();
    // Waits without limit, as no window needs serving. The last call can return false and still
    // deliver lines, so they are printed before `more` is tested.
    more = m_reader->Pump(&lines, 1 << 16, -1);
    for (const std::string &line : lines)
      std::fprintf(out, "%ld: %s\n", ++number, Describe(track::Explain(tracker, line)).c_str());
  }
  std::fflush(out);
  tracker->DestroyWindow();
  NoteReadError();
  // The command is left to finish by itself, and its status takes precedence over a read error.
  if (m_options.source == Options::kCommand) return m_command.Wait(false);
  return m_readError.empty() ? 0 : 1;
}

int Session::Finish() {
  if (m_ownFd && m_fd >= 0) close(m_fd);
  m_fd = -1;
  // Running() means not yet reaped, so a command that has already ended may be signalled too; that
  // has no effect, and its own status is returned. If Pump has collected the status, Wait just
  // repeats it.
  if (m_options.source == Options::kCommand) return m_command.Wait(m_command.Running());
  return m_readError.empty() ? 0 : 1;
}

}  // namespace tolven::track
