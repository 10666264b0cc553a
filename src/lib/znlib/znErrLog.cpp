// znErrLog: the error log, one file per program ("unknown.err" here) in ZN_LOGDIR or the
// current directory.
//
// The first logged error of a process deletes the previous run's log; the name is made
// absolute then, so a later change of the working directory still finds the same file.  The
// stream stays open and is flushed after every line.  The log's own problems are reported
// as Warning 1120 and never enter the log.
#include <cstdio>
#include <cstring>

#include "win32/crt.h"
#include "znlib/znAdir.h"
#include "znlib/znErrOut.h"
#include "znlib/znExit.h"
#include "znlib/znMem.h"
#include "znlib/znPath.h"
#include "znlib/znSprintf.h"

namespace {

constexpr int32_t kLogProblem = 1120;
constexpr DWORD kNameSize = 255;
constexpr const char *kProgram = "unknown";

bool g_requested = true;
bool g_enabled = true;
bool g_initialised = false;
bool g_freshStart = true;
char *g_name = nullptr;
FILE *g_stream = nullptr;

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

  char base[512];
  if (znPathSplit(kProgram, nullptr, nullptr, base, nullptr) != 0 ||
      znPathJoin(g_name, nullptr, logdir, base, "err") != 0) {
    if (znPathJoin(g_name, nullptr, logdir, kProgram, "err") != 0)
      std::snprintf(g_name, kNameSize, "%s.err", kProgram);
    Warn(znStaticSprintf("Error creating name for error log file, trying `%s' instead (I was "
                         "given ZN_LOGDIR=`%s' and program=`%s').",
                         g_name, dir, kProgram));
  }

  FILE *f = tolven_fopen(g_name, "a");
  if (f == nullptr) {
    Warn(znStaticSprintf("Can't open error log file `%s', logging disabled.", g_name));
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
    g_stream = tolven_fopen(g_name, "a");
    if (g_stream == nullptr) {
      Warn(znStaticSprintf("Can't re-open error log file `%s'.", g_name));
      return;
    }
  }
  std::fprintf(g_stream, "%s\n", znErrFormat(chain, ZN_CNTX_LOGFILE));
  std::fflush(g_stream);
}

const char *znErrLogName(void) { return g_initialised ? g_name : nullptr; }

}  // extern "C"
