// The error log of a framework application is named after the application: the framework
// hands the name down to the foundation library, which does not link it.
#include <afx/afxwin.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <test_env.h>
#include "zn_test_process.h"
#include "znlib/znErrOut.h"

namespace {

std::string Read(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ZnErrLogApp, LogIsNamedAfterTheApplication) {
  const struct {
    const char *appName;  // null: the framework takes the program's file name
    const char *file;
  } cases[] = {{"LogTool", "LogTool.err"}, {nullptr, "test_znErrLogApp.err"}};
  for (const auto &c : cases) {
    ZN_EXPECT_IN_FRESH_PROCESS(zntest::Switches{{"TOLVEN_CONSOLE", "1"}}, [&c] {
      const std::string dir = tolven::test::FreshDir("applog-" + std::to_string(getpid()));
      setenv("ZN_LOGDIR", dir.c_str(), 1);
      CWinApp app(c.appName);
      znErrReportText(nullptr, "tool", ZN_SEV_WARNING, "logged under the tool's name");
      EXPECT_EQ(Read(dir + "/" + c.file), "tool: Warning: logged under the tool's name\n")
          << c.file;
      EXPECT_EQ(Read(dir + "/unknown.err"), "");
    });
  }
}

}  // namespace
