// tolven-track: shows any program's messages in the suite's message tracker.
//
//   tolven-track FILE | - | -- COMMAND ARGS...   the lines in the tracker window
//   tolven-track --explain ...                   what each line's visit would ask for
#include "track.h"

#include <tolven/Version.h>
#include <win32/windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace tolven::track;

Session g_session;
UINT_PTR g_pumpTimer = 0;
constexpr UINT kPumpPeriodMs = 40;

void CALLBACK PumpLines(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_session.Pump() && g_pumpTimer != 0) {
    ::KillTimer(nullptr, g_pumpTimer);
    g_pumpTimer = 0;
  }
}

int PrintVersion() {
  char path[MAX_PATH];
  HMODULE lib = GetModuleHandleA("TOLVEN73.DLL");
  CVersion suite;
  if (!lib || !GetModuleFileNameA(lib, path, sizeof path) || !suite.Initialize(path)) {
    std::fprintf(stderr, "tolven-track: the suite library's version resource cannot be read\n");
    return 1;
  }
  std::printf("tolven-track (%s %s)\n", suite.GetValue("ProductName"),
              suite.GetValue("ProductVersion"));
  return 0;
}

class CTrackApp : public CWinApp {
 public:
  CTrackApp() : CWinApp("tolven-track") {}
  Options m_options;
  int m_nExitCode = 0;
  bool m_bTracking = false;  // the window was opened on a live input

  BOOL InitInstance() override {
    std::string error;
    if (!g_session.Open(m_options, &error)) {
      std::fprintf(stderr, "tolven-track: %s\n", error.c_str());
      m_nExitCode = 1;
      return FALSE;
    }
    if (m_options.explain) {
      m_nExitCode = g_session.Explain(stdout);
      return FALSE;
    }
    if (!g_session.OpenWindow()) {
      std::fprintf(stderr, "tolven-track: the message tracker cannot be made\n");
      m_nExitCode = 1;
      return FALSE;
    }
    m_bTracking = true;
    m_pMainWnd = g_session.Tracker();  // the loop ends when the user closes it
    g_pumpTimer = ::SetTimer(nullptr, 0, kPumpPeriodMs, PumpLines);
    PumpLines(nullptr, WM_TIMER, 0, 0);
    return TRUE;
  }

  int ExitInstance() override {
    if (g_pumpTimer != 0) ::KillTimer(nullptr, g_pumpTimer);
    g_pumpTimer = 0;
    m_pMainWnd = nullptr;
    if (m_bTracking) m_nExitCode = g_session.Finish();
    CWinApp::ExitInstance();
    return m_nExitCode;
  }
};

CTrackApp theApp;

}  // namespace

int main(int argc, char **argv) {
  std::string text;
  int rc = ParseArgs(argc, argv, &theApp.m_options, &text);
  if (rc == 0 && text == "version") return PrintVersion();
  if (rc >= 0) {
    std::fputs(text.c_str(), rc == 0 ? stdout : stderr);
    return rc;
  }
  // Explaining shows no window, so it needs no display.
  if (theApp.m_options.explain) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return AfxWinMain(argc, argv);
}
