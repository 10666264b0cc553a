// First Day: a tool of the suite as it comes over from the platform, its sources untouched.
// Run without a person, it reports what it got from its resources and from the framework's
// start-up, one fact a line, for the install test to compare.
#include <windows.h>
#include <afxwin.h>
#include <afxext.h>
#include <afxdisp.h>
#include <afxdlgs.h>

#include <tolven/Version.h>

#include <cstdio>
#include <string>

#include "resource.h"

namespace {

std::string Describe(CMenu *menu) {
  std::string out;
  for (UINT i = 0; menu && i < menu->GetMenuItemCount(); ++i) {
    CString text;
    menu->GetMenuString(i, text, MF_BYPOSITION);
    if (CMenu *sub = menu->GetSubMenu((int)i)) {
      out += (out.empty() ? "" : " ") + std::string((LPCSTR)text) + "[" + Describe(sub) + "]";
    } else {
      char id[16];
      std::snprintf(id, sizeof id, "%s%u", out.empty() ? "" : " ", menu->GetMenuItemID((int)i));
      out += id;
    }
  }
  return out;
}

class CFirstDayApp : public CWinApp {
 public:
  CFirstDayApp() : CWinApp("First Day") {}

  BOOL InitInstance() override {
    auto *frame = new CFrameWnd;
    if (!frame->LoadFrame(IDR_MAINFRAME)) {
      std::printf("frame=none error=%u\n", (unsigned)GetLastError());
      delete frame;
      return FALSE;
    }
    CString title;
    frame->GetWindowText(title);
    std::printf("title=%s\n", (LPCSTR)title);
    std::printf("menu=%s\n", Describe(frame->GetMenu()).c_str());

    CString greeting;
    greeting.LoadString(IDS_GREETING);
    std::printf("greeting=%s\n", (LPCSTR)greeting);

    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    CVersion version;
    const char *fileVersion = version.Initialize(self) ? version.GetValue("FileVersion") : nullptr;
    std::printf("version=%s\n", fileVersion ? fileVersion : "none");

    // A program with an application object is windowed: it has no console.
    char console[64];
    SetLastError(0);
    GetConsoleTitleA(console, sizeof console);
    std::printf("console=%s\n", GetLastError() == 0 ? "yes" : "none");
    std::fflush(stdout);
    frame->DestroyWindow();
    return FALSE;
  }
};

CFirstDayApp theApp;

}  // namespace

int main(int argc, char **argv) { return AfxWinMain(argc, argv); }
