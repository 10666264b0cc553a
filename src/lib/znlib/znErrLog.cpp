// znErrLog: the error log, one file per program in ZN_LOGDIR or the current directory,
// named after the program (znErrLogSetProgram, else the name the framework's application
// object handed down, else "unknown").
//
// The first logged error of a process deletes the previous run's log; the name is made
// absolute then, so a later change of the working directory still finds the same file.  The
// stream stays open and is flushed after every line.  The log's own problems are reported
// as Warning 1120 and never enter the log.
//
// The log lies where other people may write (the current folder): only a regular file is
// taken, opened without following a symbolic link and without waiting on a FIFO, so that a
// planted name can neither redirect the log into another file nor stall the program.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "win32/crt.h"
#include "win32/progname.h"
#include "win32/winbase.h"
#include "znlib/znAdir.h"
#include "znlib/znErrOut.h"
#include "znlib/znExit.h"
#include "znlib/znMem.h"
#include "znlib/znPath.h"
#include "znlib/znSprintf.h"

namespace {

constexpr int32_t kLogProblem = 1120;
constexpr DWORD kNameSize = 255;
constexpr const char *kNoProgram = "unknown";

bool g_requested = true;
bool g_enabled = true;
bool g_initialised = false;
bool g_freshStart = true;
char *g_name = nullptr;
FILE *g_stream = nullptr;
char g_program[256];

const char *Program() {
  if (g_program[0]) return g_program;
  const char *handed = tolvenGetProgramName();
  return handed && handed[0] ? handed : kNoProgram;
}

// Opens the log for appending, or null (errno set) when it cannot be or is not a regular
// file.
FILE *OpenLog(const char *name) {
  char host[4096];
  const DWORD n = tolvenPathToHost(name, host, sizeof host);
  if (n == 0 || n >= sizeof host) {
    errno = ENOENT;
    return nullptr;
  }
  const int fd =
      ::open(host, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE *f = ::fdopen(fd, "a");
  if (f == nullptr) ::close(fd);
  return f;
}

// For a log directory that does not exist: the sentence that names it as the host knows it
// (the platform's name of a drive folder says little about where it is), or "".
const char *MissingFolder(const char *logdir) {
  static char sentence[600];
  sentence[0] = '\0';
  if (logdir == nullptr || logdir[0] == '\0') return sentence;
  char host[512];
  const DWORD n = tolvenPathToHost(logdir, host, sizeof host);
  if (n == 0 || n >= sizeof host) return sentence;
  size_t len = std::strlen(host);
  while (len > 1 && host[len - 1] == '/') host[--len] = '\0';
  struct stat st;
  if (::stat(host, &st) == 0 || errno != ENOENT) return sentence;
  std::snprintf(sentence, sizeof sentence, " The folder `%s' does not exist.", host);
  return sentence;
}

void Warn(const char *text) {
  znErrReport(0, znErrCreate(nullptr, "znErrLog", kLogProblem, ZN_SEV_WARNING, text));
}

void Open() {
  g_initialised = true;
  g_name = static_cast<char *>(znMemAlloc(kNameSize, "errorLogFilename"));
  g_name[0] = '\0';
  znExitRegister(znMemFree, g_name);

  char dir[512] = "";
  const char *value = znGetenv("ZN_LOGDIR");
  bool haveDir = value != nullptr;
  if (haveDir) std::snprintf(dir, sizeof dir, "%s", value);
  const char *logdir = haveDir ? dir : nullptr;

  const char *program = Program();
  char base[512];
  if (znPathSplit(program, nullptr, nullptr, base, nullptr) != 0 ||
      znPathJoin(g_name, nullptr, logdir, base, "err") != 0) {
    if (znPathJoin(g_name, nullptr, logdir, kNoProgram, "err") != 0)
      std::snprintf(g_name, kNameSize, "%s.err", kNoProgram);
    Warn(
        znStaticSprintf("Error creating name for error log file, trying `%s' instead (I was "
                        "given ZN_LOGDIR=`%s' and program=`%s').",
                        g_name, dir, program));
  }

  FILE *f = OpenLog(g_name);
  if (f == nullptr) {
    Warn(znStaticSprintf("Can't open error log file `%s', logging disabled.%s", g_name,
                         MissingFolder(logdir)));
    g_enabled = false;
  } else if (g_freshStart) {
    g_freshStart = false;
    std::fclose(f);
    znFileDelete(g_name, 3);
  } else {
    g_stream = f;
  }
  znPathNormalize(g_name);
}

}  // namespace

extern "C" {

void znErrLogWrite(const znErrT *chain) {
  if (chain == nullptr || znErrGetSeverity(chain) == ZN_SEV_STATUS) return;
  if (g_requested && !g_initialised) Open();
  if (!g_enabled || !g_requested) return;
  if (znErrGetNumber(chain) == kLogProblem) return;
  if (g_stream == nullptr) {
    g_stream = OpenLog(g_name);
    if (g_stream == nullptr) {
      Warn(znStaticSprintf("Can't re-open error log file `%s'.", g_name));
      return;
    }
  }
  std::fprintf(g_stream, "%s\n", znErrFormat(chain, ZN_CNTX_LOGFILE));
  std::fflush(g_stream);
}

const char *znErrLogName(void) { return g_initialised ? g_name : nullptr; }

void znErrLogSetProgram(const char *name) {
  std::snprintf(g_program, sizeof g_program, "%s", name ? name : "");
}

}  // extern "C"
