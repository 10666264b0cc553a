// znErrOut: the output handler for reported errors, the console and message-box output,
// the route to the message tracker, the fatal and abnormal-termination paths.
//
// The tracker lives in the suite library, which sits above znlib; it is reached only by
// loading that library by name and looking up its entry point.
#include "znlib/znErrOut.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "win32/windows.h"
#include "znlib/znMem.h"
#include "znlib/znSprintf.h"

namespace {

#if TOLVEN32
constexpr const char *kTrackerFile = "tolven32.dll";
constexpr const char *kTrackerMissing = "ERROR:  Could not load tolven32.dll!";
#else
constexpr const char *kTrackerFile = "tolven73.dll";
constexpr const char *kTrackerMissing = "ERROR:  Could not load tolven73.dll!";
#endif
constexpr const char *kTrackerEntry = "amOfficeTrackErrors";

typedef BOOL(WINAPI *TrackFnT)(const char *text);

znPreExitFnT g_preExit = znAlwaysTrue;
bool g_preExitRan = false;

HMODULE g_tracker = nullptr;
TrackFnT g_track = nullptr;

// Sends the chain's text to the console, a message box or the tracker.
void Track(int route, const znErrT *chain) {
  const char *text = znErrFormat(chain, ZN_CNTX_ALERTBOX);
  if (route == 0) {
    znErrShow(text);
    return;
  }
  if (g_tracker == nullptr) {
    g_tracker = LoadLibraryA(kTrackerFile);
    if (reinterpret_cast<ULONG_PTR>(g_tracker) < 32) {
      g_tracker = nullptr;
      MessageBoxA(nullptr, kTrackerMissing, "Trouble", MB_TASKMODAL);
      return;
    }
    g_track = reinterpret_cast<TrackFnT>(
        reinterpret_cast<void (*)(void)>(GetProcAddress(g_tracker, kTrackerEntry)));
  }
  if (g_track != nullptr) g_track(text);
}

}  // namespace

extern "C" {

void znErrReport(int route, znErrT *chain) { znErrOutput(route, chain); }

void znErrReportText(const char *context, const char *source, int32_t severity, const char *text) {
  znErrReport(0, znErrCreate(context, source, 0, severity, text));
}

void znErrReportDirect(const char *source, int32_t severity, const char *text) {
  znErrOutput(0, znErrCreateText(source, severity, text));
}

void znErrOutput(int route, znErrT *chain) {
  znErrT **pending = znErrPendingHolder();
  if (chain == nullptr) {
    chain = *pending;
    *pending = nullptr;
  } else if (chain == *pending) {
    *pending = nullptr;
  } else if (*pending != nullptr) {
    // A pending error that the chain already carries must not be linked in twice.
    bool held = false;
    for (const znErrT *e = chain; e != nullptr && !held; e = znErrGetNext(e)) held = e == *pending;
    if (!held) znErrAppend(chain, *pending);
    *pending = nullptr;
  }
  if (chain == nullptr) return;

  znErrLogWrite(chain);
  switch (znErrGetSeverity(chain)) {
    case ZN_SEV_FATAL:
    case ZN_SEV_INTERNAL:
      znErrFatal(chain);
    case ZN_SEV_DISABLED:
      break;
    default:
      Track(route, chain);
      break;
  }
  znErrRelease(chain);
}

void znErrShow(const char *text) {
  if (text == nullptr) text = "";
  if (znHasConsole()) {
    size_t len = std::strlen(text);
    std::fputs(text, stderr);
    if (len == 0 || text[len - 1] != '\n') std::fputc('\n', stderr);
    std::fflush(stderr);
    return;
  }
  MessageBoxA(nullptr, text, nullptr, MB_ICONHAND | MB_TASKMODAL | MB_SETFOREGROUND);
}

void znErrVprintf(const char *format, va_list args) {
  if (format == nullptr) return;
  char text[8096];
  if (!znHasConsole()) {
    znVsnprintf(text, sizeof text, format, args);
    MessageBoxA(nullptr, text, nullptr, MB_ICONHAND | MB_TASKMODAL);
    return;
  }
  // No static buffer here: the memory manager's watch lines come through this routine, and
  // they may be about those very buffers.
  int needed = 0;
  va_list copy;
  va_copy(copy, args);
  int cut = znSprintf(text, sizeof text, &needed, format, copy);
  va_end(copy);
  if (cut == 0) {
    std::fputs(text, stderr);
  } else {
    auto *big = static_cast<char *>(znMemRawAlloc(static_cast<DWORD>(needed)));
    znSprintf(big, needed, nullptr, format, args);
    std::fputs(big, stderr);
    znMemRawFree(big);
  }
  std::fflush(stderr);
}

void znErrPrintf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  znErrVprintf(format, args);
  va_end(args);
}

void znErrFatal(znErrT *chain) {
  znErrPrintf("\n*** Fatal error encountered ***\n%s\n", znErrFormat(chain, ZN_CNTX_STDERR));
  znErrExit();
}

void znErrExit(void) {
  znPreExit();
  znExitAbnormal(3);
}

void znPreExit(void) {
  if (g_preExitRan) return;
  g_preExitRan = true;
  if (g_preExit != nullptr) g_preExit();
}

znPreExitFnT znSetPreExit(znPreExitFnT hook) {
  znPreExitFnT old = g_preExit;
  g_preExit = hook;
  return old;
}

void znExitAbnormal(int status) {
  if (znHasConsole()) {
    std::fputs("Abnormal program termination\n", stderr);
    std::fflush(stderr);
    std::exit(status);
  }
  MessageBoxA(nullptr, "Abnormal program termination", nullptr, MB_ICONHAND | MB_TASKMODAL);
#if TOLVEN32
  std::exit(status);
#else
  // At once, as the platform's TerminateProcess of the current process: no clean-up runs.
  std::fflush(stderr);
  _exit(status);
#endif
}

int znHasConsole(void) {
  char title[64];
  SetLastError(0);
  GetConsoleTitleA(title, sizeof title);
  return GetLastError() == 0 ? 1 : 0;
}

}  // extern "C"
