// A private bus, the stand-in schematic editor registered on it, and its call log, for the
// tests that visit through the editor.
#ifndef TOLVEN_TESTS_TRACKER_EDITOR_FIXTURE_H
#define TOLVEN_TESTS_TRACKER_EDITOR_FIXTURE_H
#include <ole/ole2.h>
#include <ole/oletesting.h>

#include <gtest/gtest.h>

#include <afx/afxtesting.h>

#include <test_env.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace trackertest {

class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_bus.ok());
    std::string dir = tolven::test::FreshDir("editor");
    m_log = dir + "/penmoor.log";
    m_control = dir + "/penmoor.control";
    setenv("TOLVEN_PENMOOR_LOG", m_log.c_str(), 1);
    setenv("TOLVEN_PENMOOR_CONTROL", m_control.c_str(), 1);
    unsetenv("TOLVEN_PENMOOR_CONFIG");
    unsetenv("TOLVEN_PENMOOR_SNAPSHOT");
    unsetenv("TOLVEN_PENMOOR_DESIGN");
    if (const char *adir = std::getenv("ADIR")) m_savedAdir = adir;
    ASSERT_EQ(RunEditor("/RegServer"), 0);
    tolven::afxtest::ClearMessageBoxes();
    OleInitialize(nullptr);
  }
  void TearDown() override {
    OleUninitialize();
    if (m_savedAdir.empty()) {
      unsetenv("ADIR");
    } else {
      setenv("ADIR", m_savedAdir.c_str(), 1);
    }
    for (pid_t pid : m_started) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  // Runs the editor with one switch and waits for it.
  static int RunEditor(const char *sw) {
    pid_t pid;
    char *argv[] = {const_cast<char *>(PENMOOR_PROGRAM), const_cast<char *>(sw), nullptr};
    if (posix_spawn(&pid, PENMOOR_PROGRAM, nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Starts the editor as a user would (with a design to open, when given) and waits until
  // it serves its class.
  pid_t StartEditorByHand(const char *design = nullptr) {
    pid_t pid;
    char *argv[] = {const_cast<char *>(PENMOOR_PROGRAM), const_cast<char *>(design), nullptr};
    if (posix_spawn(&pid, PENMOOR_PROGRAM, nullptr, nullptr, argv, environ) != 0) return -1;
    m_started.push_back(pid);
    if (!tolven::afxtest::WaitFor([] { return EditorRunning(); }, 10000)) return -1;
    return pid;
  }

  static bool EditorRunning() {
    CLSID clsid;
    if (FAILED(CLSIDFromProgID("Penmoor.Application", &clsid))) return false;
    IUnknown *p = nullptr;
    if (FAILED(GetActiveObject(clsid, nullptr, &p)) || p == nullptr) return false;
    p->Release();
    return true;
  }

  // The editor's log, one entry per call: "<pid> <call>".
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    std::ifstream in(m_log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The calls alone, without the process ids.
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    for (const std::string &line : Log()) calls.push_back(line.substr(line.find(' ') + 1));
    return calls;
  }
  static pid_t PidOf(const std::string &logLine) { return (pid_t)std::stol(logLine); }

  // What the editor does at its next visits ("fail", "exit"), one word a visit.
  void Tell(const std::string &words) const {
    ASSERT_TRUE(tolven::test::WriteFile(m_control, words));
  }

  int TerminatedMessages() const {
    int n = 0;
    for (const auto &box : tolven::afxtest::MessageBoxes())
      n += box.text == "Penmoor has terminated, starting another";
    return n;
  }

  tolven::ole::testing::PrivateBus m_bus;
  std::string m_log, m_control, m_savedAdir;
  std::vector<pid_t> m_started;
};

}  // namespace trackertest

#endif
