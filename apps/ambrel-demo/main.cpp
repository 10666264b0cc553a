// ambrel-demo: the program's entry.
//
//   ambrel-demo              opens the tool for a person
//   ambrel-demo --tour DIR   drives every window by script, saving pictures and a report
//                            into DIR; exits with 1 when a step failed
//   ambrel-demo --version    prints the tool's and the suite library's version resources
#include "DemoApp.h"

#include <tolven/Version.h>
#include <win32/windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static CDemoApp theApp;

CDemoApp &DemoApp() { return theApp; }

namespace {

const char kUsage[] = "usage: ambrel-demo [--tour DIR | --version | --help]\n";

// Both version resources, read the way the About box reads them.
int PrintVersion() {
  CVersion tool;
  if (!tool.Initialize(nullptr) || !*tool.GetValue("ProductName")) {
    std::fprintf(stderr, "ambrel-demo: the program's version resource cannot be read\n");
    return 1;
  }
  std::printf("%s %s (%s)\n", tool.GetValue("ProductName"), tool.GetValue("ProductVersion"),
              tool.GetValue("SpecialBuild"));
  char path[MAX_PATH];
  HMODULE lib = GetModuleHandleA("TOLVEN73.DLL");
  CVersion suite;
  if (!lib || !GetModuleFileNameA(lib, path, sizeof path) || !suite.Initialize(path)) {
    std::fprintf(stderr, "ambrel-demo: the suite library's version resource cannot be read\n");
    return 1;
  }
  std::printf("%s %s, %s\n", suite.GetValue("ProductName"), suite.GetValue("ProductVersion"), path);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--version")) return PrintVersion();
    if (!std::strcmp(argv[i], "--help")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (!std::strcmp(argv[i], "--tour") && i + 1 < argc) {
      theApp.m_strTourDir = argv[++i];
      setenv("QT_QPA_PLATFORM",
             std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "offscreen", 1);
      continue;
    }
    std::fputs(kUsage, stderr);
    return 2;
  }
  return AfxWinMain(argc, argv);
}
