// The platform's header names, as a tool's sources include them (the resource header first,
// as a tool's resource.h often brings it): they compile together without a warning, and the
// standard command ids of "afxres.h" are the ones the framework handles.
#include "afxres.h"
#include <windows.h>
#include <afxwin.h>
#include <afxext.h>
#include <afxdlgs.h>
#include <afxdisp.h>
#include <afx.h>
#include <gtest/gtest.h>

namespace {

TEST(PlatformNames, TheFrameworksOwnCommandsAreTheStandardIds) {
  CWinApp app("Names");
  struct {
    UINT id;
    bool handled;
  } commands[] = {
      {ID_APP_EXIT, true}, {ID_HELP, true}, {ID_FILE_OPEN, false}, {ID_APP_ABOUT, false}};
  for (const auto &c : commands) {
    AFX_CMDHANDLERINFO info{nullptr, nullptr};
    EXPECT_EQ(app.OnCmdMsg(c.id, CN_COMMAND, nullptr, &info) != FALSE, c.handled) << c.id;
  }
}

}  // namespace
