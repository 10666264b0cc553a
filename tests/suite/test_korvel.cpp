// The project-manager link against the real project manager (apps/korvel) on a private bus:
// the environment handed over, the choice of the active project, the library editor, and
// what happens when the project manager cannot be reached.
#include "suite_test.h"

#include <afx/afxtesting.h>
#include <ole/oletesting.h>
#include <test_env.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <map>
#include <memory>
#include <vector>

extern char **environ;

using namespace suitetest;
namespace afxtest = tolven::afxtest;

namespace {

// One call the project manager received, its fields unescaped.
using Call = std::vector<std::string>;

std::vector<Call> ReadLog(const std::string &path) {
  std::vector<Call> calls;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    Call call(1);
    for (size_t i = 0; i < line.size(); ++i) {
      char c = line[i];
      if (c == '\t') {
        call.emplace_back();
      } else if (c == '\\' && i + 1 < line.size()) {
        char e = line[++i];
        call.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
      } else {
        call.back() += c;
      }
    }
    calls.push_back(call);
  }
  return calls;
}

std::vector<std::pair<std::string, std::string>> EnvironmentCalls(const std::vector<Call> &calls) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const Call &c : calls)
    if (c.size() == 3 && c[0] == "ProjSetEnvironment") pairs.emplace_back(c[1], c[2]);
  return pairs;
}

int RunKorvel(const char *sw) {
  char *argv[] = {const_cast<char *>(KORVEL_EXE), const_cast<char *>(sw), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, KORVEL_EXE, nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A private bus with the project manager registered and logging what it receives.
class Korvel : public SuiteTest {
 protected:
  void SetUp() override {
    SuiteTest::SetUp();
    m_bus = std::make_unique<tolven::ole::testing::PrivateBus>();
    ASSERT_TRUE(m_bus->ok());
    ASSERT_EQ(0, RunKorvel("/RegServer"));
    m_log = tolven::test::TestDir() + "/korvel-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
    std::remove(m_log.c_str());
    setenv("TOLVEN_KORVEL_LOG", m_log.c_str(), 1);
    afxtest::ClearMessageBoxes();
  }
  void TearDown() override {
    m_bus.reset();
    unsetenv("TOLVEN_KORVEL_LOG");
    unsetenv("TOLVEN_KORVEL_CHOICE");
    SuiteTest::TearDown();
  }
  std::vector<Call> Log() const { return ReadLog(m_log); }

  std::unique_ptr<tolven::ole::testing::PrivateBus> m_bus;
  std::string m_log;
};

TEST_F(Korvel, EditLibrariesNeedsALink) {
  CAmbrelOffice office;
  EXPECT_FALSE(office.EditLibraries());
  EXPECT_EQ(nullptr, office.GetKorvelApp());
  ASSERT_TRUE(office.InitOLE());
  ASSERT_NE(nullptr, office.GetKorvelApp());
  EXPECT_EQ(office.m_pKorvelApp, office.GetKorvelApp());
  EXPECT_TRUE(office.EditLibraries());
  std::vector<Call> calls = Log();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ("ProjEditLibraries", calls.back()[0]);
  // A second InitOLE makes a new link, which works as the first did.
  ASSERT_TRUE(office.InitOLE());
  EXPECT_NE(nullptr, office.GetKorvelApp());
  EXPECT_TRUE(office.EditLibraries());
  calls = Log();
  EXPECT_EQ(2, std::count_if(calls.begin(), calls.end(),
                             [](const Call &c) { return c[0] == "ProjEditLibraries"; }));
  EXPECT_TRUE(afxtest::MessageBoxes().empty());
}

TEST_F(Korvel, UnregisteredProjectManagerIsReported) {
  ASSERT_EQ(0, RunKorvel("/UnregServer"));
  CAmbrelOffice office;
  EXPECT_FALSE(office.InitOLE());
  ASSERT_EQ(1u, afxtest::MessageBoxes().size());
  EXPECT_EQ("Unable to start Project Manager automation server, check path.",
            afxtest::MessageBoxes()[0].text);
  // The unbound driver stays; the library editor still cannot be reached.
  EXPECT_NE(nullptr, office.GetKorvelApp());
  EXPECT_FALSE(office.EditLibraries());
}

#if !TOLVEN32
// The tool's environment arrives as name and value pairs in the order of the block:
// an empty value stays empty, a value keeps its further "=", and the drive entries
// ("=C:=C:\dir") arrive with an empty name.
TEST_F(Korvel, EnvironmentArrivesInOrder) {
  std::string sub = tolven::test::FreshDir("envdir");
  ASSERT_EQ(0, _chdir(sub.c_str()));
  setenv("A", "1", 1);
  setenv("B", "", 1);
  setenv("C", "x=y", 1);
  CAmbrelOffice office;
  EXPECT_TRUE(office.InitOLE());
  LPSTR block = GetEnvironmentStringsA();
  size_t entries = 0;
  for (LPCSTR p = block; *p; p += strlen(p) + 1) ++entries;
  FreeEnvironmentStringsA(block);
  unsetenv("A");
  unsetenv("B");
  unsetenv("C");

  auto pairs = EnvironmentCalls(Log());
  EXPECT_EQ(entries, pairs.size());
  std::vector<std::pair<std::string, std::string>> abc;
  for (const auto &p : pairs)
    if (p.first == "A" || p.first == "B" || p.first == "C") abc.push_back(p);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"A", "1"}, {"B", ""}, {"C", "x=y"}};
  EXPECT_EQ(expected, abc);

  char drive[MAX_PATH];
  ASSERT_GT(GetEnvironmentVariableA("=C:", drive, sizeof drive), 0u);
  ASSERT_FALSE(pairs.empty());
  EXPECT_EQ("", pairs[0].first);
  EXPECT_EQ(std::string("C:=") + drive, pairs[0].second);
}

// Names over 255 and values over 1023 characters do not fit; such entries are left out
// whole and their neighbours still arrive.
TEST_F(Korvel, OverlongEntriesAreSkipped) {
  const std::string longName(256, 'N'), longValue(1024, 'v');
  const std::string fitName(255, 'M'), fitValue(1023, 'w');
  setenv(longName.c_str(), "x", 1);
  setenv("SUITE_LONG_VALUE", longValue.c_str(), 1);
  setenv(fitName.c_str(), "fits", 1);
  setenv("SUITE_FIT_VALUE", fitValue.c_str(), 1);
  CAmbrelOffice office;
  EXPECT_TRUE(office.InitOLE());
  unsetenv(longName.c_str());
  unsetenv("SUITE_LONG_VALUE");
  unsetenv(fitName.c_str());
  unsetenv("SUITE_FIT_VALUE");
  std::map<std::string, std::string> got;
  for (const auto &p : EnvironmentCalls(Log())) got[p.first] = p.second;
  EXPECT_EQ(0u, got.count(longName));
  EXPECT_EQ(0u, got.count("SUITE_LONG_VALUE"));
  EXPECT_EQ("fits", got[fitName]);
  EXPECT_EQ(fitValue, got["SUITE_FIT_VALUE"]);
}

// An entry without "=" ends the hand-over with FALSE.
TEST_F(Korvel, EntryWithoutEqualsFails) {
  char **saved = environ;
  std::vector<char *> env;
  static char broken[] = "SUITE_NO_EQUALS";
  static char after[] = "SUITE_AFTER=1";
  for (char **e = environ; *e; ++e) env.push_back(*e);
  env.push_back(broken);
  env.push_back(after);
  env.push_back(nullptr);
  environ = env.data();
  CAmbrelOffice office;
  BOOL ok = office.InitOLE();
  environ = saved;
  EXPECT_FALSE(ok);
  auto pairs = EnvironmentCalls(Log());
  ASSERT_FALSE(pairs.empty());
  for (const auto &p : pairs) EXPECT_NE("SUITE_AFTER", p.first);
  EXPECT_TRUE(afxtest::MessageBoxes().empty());
}

// Without a usable stored directory the project manager lets the user choose one; the
// library then changes into it.
TEST_F(Korvel, ChosenProjectBecomesCurrent) {
  std::string chosen = tolven::test::FreshDir("chosen");
  setenv("TOLVEN_KORVEL_CHOICE", chosen.c_str(), 1);
  CAmbrelOffice office;
  office.Initialize(nullptr);
  ASSERT_TRUE(office.DefineActiveProject("gone", "/nonexistent/suite/dir"));
  EXPECT_TRUE(office.SetActiveProject());
  EXPECT_EQ(chosen, Cwd());
  EXPECT_STREQ(chosen.c_str(), office.GetActiveProjectDir());
  std::string name = chosen.substr(chosen.find_last_of('/') + 1);
  EXPECT_STREQ(name.c_str(), office.GetActiveProject());
  std::vector<Call> calls = Log();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ((Call{"ProjSelectActiveProject", "1", "1", chosen}), calls.back());
  EXPECT_FALSE(EnvironmentCalls(calls).empty());  // the environment came first
  EXPECT_EQ(nullptr, office.GetKorvelApp());      // the link lived only for the call
}

TEST_F(Korvel, RefusedChoiceFails) {
  struct Case {
    const char *choice;
  };
  for (Case c : {Case{"-"}, Case{"/nonexistent/suite/choice"}}) {
    SCOPED_TRACE(c.choice);
    setenv("TOLVEN_KORVEL_CHOICE", c.choice, 1);
    CAmbrelOffice office;
    office.Initialize(nullptr);
    std::string before = Cwd();
    EXPECT_FALSE(office.SetActiveProject());
    EXPECT_EQ(before, Cwd());
    EXPECT_EQ(nullptr, office.GetActiveProjectDir());
    std::vector<Call> calls = Log();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ("ProjSelectActiveProject", calls.back()[0]);
    EXPECT_EQ("0", calls.back()[2]);
  }
}

// "korvel /Wizard /Command <line>" lets the user choose a project and then starts <line>
// as it was written, in the chosen directory.
TEST_F(Korvel, WizardStartsTheCommandInTheChosenProject) {
  std::string chosen = tolven::test::FreshDir("wizard");
  std::string record = tolven::test::TestDir() + "/wizard.txt";
  setenv("TOLVEN_STANDIN_RECORD", record.c_str(), 1);
  struct Case {
    const char *choice;
    DWORD exitCode;
  };
  for (Case c : {Case{"-", 1}, Case{chosen.c_str(), 0}}) {
    SCOPED_TRACE(c.choice);
    std::remove(record.c_str());
    setenv("TOLVEN_KORVEL_CHOICE", c.choice, 1);
    std::string tool = std::string("\"") + SUITE_STANDIN_DIR + "/korvel\" one \"two words\"";
    std::string line = std::string("\"") + KORVEL_EXE + "\" /Wizard /Command " + tool;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &si, &pi));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 20000));
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    EXPECT_EQ(c.exitCode, code);
    std::string text;
    for (int i = 0; i < 500 && c.exitCode == 0 && text.find("cwd ") == std::string::npos; ++i) {
      std::ifstream in(record);
      text.assign(std::istreambuf_iterator<char>(in), {});
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (c.exitCode != 0) {
      EXPECT_FALSE(std::ifstream(record).good());
      continue;
    }
    EXPECT_EQ("command " + tool + "\nargv1 one\nargv2 two words\ncwd " + chosen + "\nend\n", text);
    CAmbrelOffice office;
    EXPECT_STREQ(chosen.c_str(), office.GetActiveProjectDir());
  }
  unsetenv("TOLVEN_STANDIN_RECORD");
}

TEST_F(Korvel, UnreachableProjectManagerFailsQuietly) {
  ASSERT_EQ(0, RunKorvel("/UnregServer"));
  CAmbrelOffice office;
  office.Initialize(nullptr);
  EXPECT_FALSE(office.SetActiveProject());
  EXPECT_TRUE(afxtest::MessageBoxes().empty());
}
#else
// The earlier build hands over no environment and never asks the project manager to choose.
TEST_F(Korvel, EarlierBuildLinksWithoutEnvironment) {
  std::string chosen = tolven::test::FreshDir("chosen");
  setenv("TOLVEN_KORVEL_CHOICE", chosen.c_str(), 1);
  CAmbrelOffice office;
  office.Initialize(nullptr);
  ASSERT_TRUE(office.InitOLE());
  EXPECT_TRUE(EnvironmentCalls(Log()).empty());
  EXPECT_FALSE(office.SetActiveProject());
  EXPECT_NE(chosen, Cwd());
  for (const Call &c : Log()) EXPECT_NE("ProjSelectActiveProject", c[0]);
}
#endif

}  // namespace
