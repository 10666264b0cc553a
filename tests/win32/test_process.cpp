// Starting programs: the program search, argv and directory the child gets, its exact
// command line, environment blocks, exit codes, and the platform's failure codes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <test_env.h>
#include "win32/windows.h"

namespace {

// Starts a probe program through CreateProcessA and WinExec and compares what the child saw with
// what the parent asked for. The fixture gives each test a fresh directory, maps drive D: to its
// "d" folder and names the report file in TOLVEN_PROBE_OUT. Run starts the child and waits for its
// end, after which Read can parse the finished report. Platform turns host paths into the form the
// started commands use, and gives "<fails>" when the conversion returns 0. Most settings travel in
// the process-wide environment, so SetUp clears those that an earlier test may have left.
std::string Platform(const std::string &host) {
  char buf[1024];
  return tolvenPathFromHost(host.c_str(), buf, sizeof buf) ? buf : "<fails>";
}

// readlink writes no terminator, so the string is built from the returned length. The program's
// own name is then cut at the last slash: /a/b/test gives /a/b/win32_probe.
std::string ProbeHostPath() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string self(exe, n > 0 ? static_cast<size_t>(n) : 0);
  return self.substr(0, self.rfind('/')) + "/win32_probe";
}

// What the probe wrote: its lines "key=value", arguments as repeated "arg" keys.
struct Report {
  std::vector<std::string> args;
  std::string cwd, dcwd, cmdline, probe, stdinPath, hasVariable, show;
};

class Processes : public ::testing::Test {
 protected:
  void SetUp() override {
    base = tolven::test::FreshDir("proc");
    for (const char *d : {"/d", "/d/work", "/d/other"}) mkdir((base + d).c_str(), 0777);
    setenv("TOLVEN_DRIVES", ("D=" + base + "/d").c_str(), 1);
    out = base + "/report.txt";
    setenv("TOLVEN_PROBE_OUT", out.c_str(), 1);
    unsetenv("TOLVEN_PROBE_EXIT");
    unsetenv("TOLVEN_PROBE_SLEEP");
    unsetenv("PROBE_VALUE");
    // The base directory lies above the folder mapped to D:, so a test starts on another drive and
    // D: keeps a current directory of its own.
    ASSERT_TRUE(SetCurrentDirectoryA(Platform(base).c_str()));
  }

  // Starts, waits, and gives the exit code (or ~0 with the last error when it did not start).
  DWORD Run(const char *app, std::string line, const char *dir = nullptr, void *env = nullptr,
            DWORD flags = 0) {
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW | flags;
    si.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION pi = {};
    // The command line parameter is a writable buffer, hence the copy taken by value; an empty
    // line is passed as null.
    if (!CreateProcessA(app, line.empty() ? nullptr : line.data(), nullptr, nullptr, FALSE, 0, env,
                        dir, &si, &pi))
      return ~0u;
    EXPECT_GT(pi.dwProcessId, 0u);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), (DWORD)WAIT_OBJECT_0);
    DWORD code = 0;
    // The exit code is asked for through the process handle, so the handles are closed after this.
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_TRUE(CloseHandle(pi.hThread));
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    return code;
  }

  Report Read() {
    Report r;
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line)) {
      // The split is at the first "=", so a value may contain that sign itself, as a command line
      // can. Lines with an unknown key are passed over, and fields whose key does not occur stay
      // empty.
      const size_t eq = line.find('=');
      const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
      if (key == "arg")
        r.args.push_back(value);
      else if (key == "cwd")
        r.cwd = value;
      else if (key == "dcwd")
        r.dcwd = value;
      else if (key == "cmdline")
        r.cmdline = value;
      else if (key == "probe")
        r.probe = value;
      else if (key == "stdin")
        r.stdinPath = value;
      else if (key == "show")
        r.show = value;
      else if (key == "hasCommandLineVariable")
        r.hasVariable = value;
    }
    return r;
  }

  std::string base, out;
};

TEST_F(Processes, ChildGetsArgumentsDirectoryAndExactCommandLine) {
  // Backslashes are special only before a quote: three and a quote give one backslash and a
  // literal quote, two and a quote give one backslash and end the quoted word. The last pair of
  // quotes is an empty argument.
  const std::string line = "win32_probe.exe first  \"two words\" a\\\\\\\"b \"end\\\\\" \"\"";
  ASSERT_EQ(Run(nullptr, line, "D:\\work"), 0u) << GetLastError();
  Report r = Read();
  EXPECT_EQ(r.args, (std::vector<std::string>{"win32_probe.exe", "first", "two words", "a\\\"b",
                                              "end\\", ""}));
  EXPECT_EQ(r.cwd, base + "/d/work");
  EXPECT_EQ(r.cmdline, line);     // as given, double blank included
  EXPECT_EQ(r.hasVariable, "0");  // taken out of the child's environment
  EXPECT_EQ(r.show, "5");         // SW_SHOW, through GetStartupInfoA

  // An application name is used as it stands; the command line goes to the child as is.
  const std::string app = Platform(ProbeHostPath());
  ASSERT_EQ(Run(app.c_str(), "anything at all"), 0u) << GetLastError();
  r = Read();
  // The first word becomes argv[0] although it names no program, because the application name
  // already chose the file.
  EXPECT_EQ(r.args, (std::vector<std::string>{"anything", "at", "all"}));
  EXPECT_EQ(r.cwd, base);  // the caller's directory
}

// The file an application name names is the one that runs: a planted "x" beside "x.exe" is
// never tried in its place, and "y.exe" does not stand for a lone "y".
TEST_F(Processes, ApplicationNameRunsExactlyThatFile) {
  const std::string dir = base + "/d/my tools";
  mkdir(dir.c_str(), 0777);
  ASSERT_EQ(symlink(ProbeHostPath().c_str(), (dir + "/x.exe").c_str()), 0);
  // The planted scripts exit with 42, which tells them apart from the probe's 0.
  for (const char *planted : {"/x", "/y"}) {
    ASSERT_TRUE(tolven::test::WriteFile(dir + planted, "#!/bin/sh\nexit 42\n"));
    chmod((dir + planted).c_str(), 0755);
  }
  ASSERT_EQ(Run("D:\\my tools\\x.exe", "x.exe checked"), 0u) << GetLastError();
  EXPECT_EQ(Read().args, (std::vector<std::string>{"x.exe", "checked"}));

  EXPECT_EQ(Run("D:\\my tools\\y.exe", "y.exe"), ~0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  // Without an application name the first word keeps its host form.
  EXPECT_EQ(Run(nullptr, "\"D:\\my tools\\y.exe\""), 42u) << GetLastError();
}

TEST_F(Processes, ProgramIsSearchedAlongPath) {
  const std::string bin = base + "/bin";
  mkdir(bin.c_str(), 0777);
  ASSERT_EQ(symlink(ProbeHostPath().c_str(), (bin + "/pathprobe").c_str()), 0);
  const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  // PATH is understood in both forms: platform paths parted by semicolons, where the colon after a
  // drive letter is no separator, and host paths parted by colons. The first entry does not exist
  // either time, so the search has to go on past it.
  setenv("PATH", (Platform(base + "/d") + "\\none;" + Platform(bin)).c_str(), 1);
  // These checks stay EXPECTs, since a failing ASSERT would leave the test before PATH is put
  // back.
  EXPECT_EQ(Run(nullptr, "pathprobe.exe x"), 0u) << GetLastError();
  setenv("PATH", ("/nonexistent:" + bin).c_str(), 1);
  EXPECT_EQ(Run(nullptr, "pathprobe y"), 0u) << GetLastError();
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(Read().args, (std::vector<std::string>{"pathprobe", "y"}));
}

TEST_F(Processes, EnvironmentBlockAndDriveDirectoriesReachTheChild) {
  std::string block;
  // A block replaces the whole environment of the child, so the report path and the drive map have
  // to be repeated in it. The entry that starts with "=D:" carries the current directory of drive
  // D:.
  for (const std::string &e : {std::string("PROBE_VALUE=from the block"), "TOLVEN_PROBE_OUT=" + out,
                               "TOLVEN_DRIVES=D=" + base + "/d", std::string("=D:=D:\\other")})
    block.append(e).push_back('\0');
  // One zero ends an entry; a second one directly after it ends the block.
  block.push_back('\0');
  ASSERT_EQ(Run(nullptr, "win32_probe", nullptr, block.data()), 0u) << GetLastError();
  Report r = Read();
  EXPECT_EQ(r.probe, "from the block");
  EXPECT_EQ(r.dcwd, "D:\\other");

  // Without a block the child inherits the variables and the drives' directories.
  setenv("PROBE_VALUE", "inherited", 1);
  ASSERT_EQ(_chdir("D:\\work"), 0);
  // Drive 3 is C:. Going back to it leaves D:\work as the remembered directory of D:, while the
  // child starts in the base directory again.
  ASSERT_EQ(_chdrive(3), 0);
  ASSERT_EQ(Run(nullptr, "win32_probe"), 0u) << GetLastError();
  r = Read();
  EXPECT_EQ(r.probe, "inherited");
  EXPECT_EQ(r.dcwd, "D:\\work");
  EXPECT_EQ(r.cwd, base);
}

TEST_F(Processes, StartFailuresGiveThePlatformCodes) {
  // The first file is not made executable here and the second is, so one fails for access and the
  // other for its content.
  ASSERT_TRUE(tolven::test::WriteFile(base + "/d/plain.exe", "#!/bin/sh\nexit 0\n"));
  ASSERT_TRUE(tolven::test::WriteFile(base + "/d/junk", "not a program at all"));
  chmod((base + "/d/junk").c_str(), 0755);
  const struct {
    const char *line;
    DWORD code;
    // WinExec reports failure as a number up to 31, so it cannot always pass on the last error:
    // ERROR_BAD_EXE_FORMAT becomes ERROR_BAD_FORMAT, and access denied becomes 0.
    UINT winexec;
  } cases[] = {
      {"no_such_program_anywhere arg", ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
      {"D:\\missing.exe", ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
      {"D:\\nodir\\prog.exe", ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
      {"D:\\plain.exe", ERROR_ACCESS_DENIED, 0},
      {"D:\\junk.exe", ERROR_BAD_EXE_FORMAT, ERROR_BAD_FORMAT},
      {"Q:\\prog", ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
  };
  for (const auto &c : cases) {
    SetLastError(0);
    EXPECT_EQ(Run(nullptr, c.line), ~0u) << c.line;
    EXPECT_EQ(GetLastError(), c.code) << c.line;
    EXPECT_EQ(WinExec(c.line, SW_SHOW), c.winexec) << c.line;
  }
  // What the frame window shows for a bad program.
  Run(nullptr, "D:\\junk");
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function stores a pointer to its own buffer here,
  // which is why the address is cast; the caller frees it with LocalFree.
  LPSTR text = nullptr;
  ASSERT_GT(
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                         FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, GetLastError(), 0x0409, reinterpret_cast<LPSTR>(&text), 0, nullptr),
      0u);
  // The insert mark stays in the text because FORMAT_MESSAGE_IGNORE_INSERTS is set.
  EXPECT_STREQ(text, "%1 is not a valid Win32 application.\r\n");
  LocalFree(text);

  EXPECT_EQ(Run(nullptr, "win32_probe", "D:\\no\\such\\dir"), ~0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIRECTORY);
  // Run turns the empty line into null, so neither argument names a program.
  EXPECT_EQ(Run(nullptr, ""), ~0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_GT(WinExec("win32_probe", SW_SHOWNORMAL), 31u);
}

TEST_F(Processes, ExitCodesWaitingAndTermination) {
  setenv("TOLVEN_PROBE_EXIT", "7", 1);
  EXPECT_EQ(Run(nullptr, "win32_probe"), 7u);

  setenv("TOLVEN_PROBE_SLEEP", "20000", 1);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  char line[] = "win32_probe";
  ASSERT_TRUE(
      CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  // The sleep setting keeps the child alive beyond this wait of 20 ms, so it can be seen running.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20), (DWORD)WAIT_TIMEOUT);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
  EXPECT_TRUE(TerminateProcess(pi.hProcess, 9));
  // A wait of 0 succeeds only if the child has already ended when TerminateProcess returns; the
  // thread handle is signalled along with the process.
  EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), (DWORD)WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 9u);
  EXPECT_FALSE(TerminateProcess(pi.hProcess, 1));  // it has ended
  EXPECT_TRUE(CloseHandle(pi.hThread));
  EXPECT_TRUE(CloseHandle(pi.hProcess));
  EXPECT_FALSE(CloseHandle(pi.hProcess));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_FAILED);
}

TEST_F(Processes, NullStandardHandlesMeanDevNull) {
  ASSERT_EQ(Run(nullptr, "win32_probe", nullptr, nullptr, STARTF_USESTDHANDLES), 0u);
  EXPECT_EQ(Read().stdinPath, "/dev/null");
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  int bogus = 0;
  // The address of a local variable is no handle that was ever given out, so the start itself must
  // fail.
  si.hStdInput = &bogus;
  PROCESS_INFORMATION pi;
  char line[] = "win32_probe";
  EXPECT_FALSE(
      CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  ASSERT_TRUE(
      CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  char self[PATH_MAX] = {};
  // readlink adds no terminator; the zeroed buffer, filled to one byte less than its size,
  // supplies it.
  readlink("/proc/self/fd/0", self, sizeof self - 1);
  const Report r = Read();
  EXPECT_EQ(r.stdinPath, self);
  // Here the start information lacks STARTF_USESHOWWINDOW, which Run sets, so the child is told of
  // no show command.
  EXPECT_EQ(r.show, "none");
}

}  // namespace
