// The reported platform version, the console test and message boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "win32/windows.h"

namespace {

// Drives the version, console and message box calls through environment variables and process-wide
// setters, then compares results, last error and standard error text. The version and console
// tests change a variable between calls and expect the next call to follow it, so these settings
// cannot be read once and kept. HasConsole is the probe that the console test repeats after its
// changes. The message box tests share one presenter slot: the first needs it empty, and the
// second installs Record, which fills g_shown, and empties the slot again.
TEST(Version, PlatformComesFromTheSetting) {
  const struct {
    const char *setting;
    DWORD platform, major, minor;
    // The top bit of GetVersion: clear for NT, set for the other two platforms.
    bool highBit;
  } cases[] = {
      {nullptr, VER_PLATFORM_WIN32_NT, 4, 0, false},
      {"nt", VER_PLATFORM_WIN32_NT, 4, 0, false},
      {"Win95", VER_PLATFORM_WIN32_WINDOWS, 4, 0, true},
      {"win32s", VER_PLATFORM_WIN32s, 3, 10, true},
  };
  for (const auto &c : cases) {
    if (c.setting)
      setenv("TOLVEN_PLATFORM", c.setting, 1);
    else
      unsetenv("TOLVEN_PLATFORM");
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, c.platform) << c.setting;
    EXPECT_EQ(info.dwMajorVersion, c.major) << c.setting;
    EXPECT_EQ(info.dwMinorVersion, c.minor) << c.setting;
    // The low byte holds the major version and the next byte the minor, so 3.10 arrives as 0x0A03
    // in the low word.
    const DWORD v = GetVersion();
    EXPECT_EQ(LOBYTE(LOWORD(v)), c.major);
    EXPECT_EQ(HIBYTE(LOWORD(v)), c.minor);
    EXPECT_EQ((v & 0x80000000u) != 0, c.highBit) << c.setting;
  }
  // An unknown setting is named in a message on standard error and then treated as NT.
  setenv("TOLVEN_PLATFORM", "os2", 1);
  ::testing::internal::CaptureStderr();
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExA(&info));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("\"os2\""), std::string::npos);
  EXPECT_EQ(info.dwPlatformId, (DWORD)VER_PLATFORM_WIN32_NT);
  unsetenv("TOLVEN_PLATFORM");
  info.dwOSVersionInfoSize = 12;
  EXPECT_FALSE(GetVersionExA(&info));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
}

// The console test as the error output makes it: the last error stays 0 with a console.
bool HasConsole() {
  char title[64];
  // Cleared first, because a code left by an earlier call would read as "no console".
  SetLastError(0);
  GetConsoleTitleA(title, sizeof title);
  return GetLastError() == 0;
}

TEST(Console, ProgramsAreConsoleProgramsUnlessDeclaredOrSetOtherwise) {
  unsetenv("TOLVEN_CONSOLE");
  EXPECT_TRUE(HasConsole());  // whatever standard error is connected to
  tolvenSetConsoleProgram(FALSE);
  EXPECT_FALSE(HasConsole());
  tolvenSetConsoleProgram(TRUE);
  EXPECT_TRUE(HasConsole());
  char title[512];
  EXPECT_GT(GetConsoleTitleA(title, sizeof title), 0u);
  EXPECT_STREQ(title, GetCommandLineA());
  tolvenSetConsoleProgram(FALSE);
  EXPECT_FALSE(HasConsole());
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  // The variable outranks the program's own declaration in both directions: "1" gives a console
  // after FALSE, and "0" takes it away after TRUE.
  setenv("TOLVEN_CONSOLE", "1", 1);
  EXPECT_TRUE(HasConsole());
  setenv("TOLVEN_CONSOLE", "0", 1);
  tolvenSetConsoleProgram(TRUE);
  EXPECT_FALSE(HasConsole());
  unsetenv("TOLVEN_CONSOLE");
}

struct Shown {
  std::string text, caption;
  UINT type;
};
// A global, because the presenter is a plain function pointer with no context argument.
std::vector<Shown> g_shown;

// Answers IDRETRY, which an MB_OK box has no button for, so the caller's result proves that the
// presenter's answer was passed on.
int Record(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  g_shown.push_back({text, caption, type});
  return IDRETRY;
}

TEST(MessageBox, WithoutPresenterWritesToStderrAndAnswersTheDefault) {
  const struct {
    UINT type;
    int answer;
  } cases[] = {
      {MB_OK | MB_ICONERROR, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_YESNO | MB_DEFBUTTON3, IDYES},  // no third button: the first
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2 | MB_TASKMODAL, IDRETRY},
      {MB_RETRYCANCEL | MB_SYSTEMMODAL, IDRETRY},
  };
  // The setter returns the previous presenter, so null here also confirms that none was installed
  // before.
  ASSERT_EQ(tolvenSetMessageBoxPresenter(nullptr), nullptr);
  for (const auto &c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "Could not load tolven73.dll!", "Trouble", c.type), c.answer)
        << std::hex << c.type;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Trouble: Could not load tolven73.dll!\n");
  }
  ::testing::internal::CaptureStderr();
  MessageBoxA(nullptr, "text\n", nullptr, MB_OK);  // a text's own line end is not doubled
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: text\n");
}

TEST(MessageBox, PresenterReceivesTheBox) {
  g_shown.clear();
  EXPECT_EQ(tolvenSetMessageBoxPresenter(Record), nullptr);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, "Error executing program", "Tools", MB_ICONHAND | MB_OK), IDRETRY);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(tolvenSetMessageBoxPresenter(nullptr), &Record);
  ASSERT_EQ(g_shown.size(), 1u);
  EXPECT_EQ(g_shown[0].text, "Error executing program");
  EXPECT_EQ(g_shown[0].caption, "Tools");
  EXPECT_EQ(g_shown[0].type, (UINT)(MB_ICONHAND | MB_OK));
}

}  // namespace
