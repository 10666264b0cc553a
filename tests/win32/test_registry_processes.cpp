// Several processes on one hive: concurrent writers and readers, and a writer killed in
// the middle of a write.  The workers are separate programs (registry_worker).
#include "win32/winreg.h"

#include <test_env.h>

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

extern char **environ;

namespace {

pid_t Spawn(std::vector<std::string> args, int *out = nullptr) {
  args.insert(args.begin(), REGISTRY_WORKER);
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  int pipefd[2] = {-1, -1};
  if (out) {
    EXPECT_EQ(pipe(pipefd), 0);
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
    posix_spawn_file_actions_addclose(&fa, pipefd[0]);
  }
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  if (out) {
    close(pipefd[1]);
    *out = pipefd[0];
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class RegistryProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    hive_ = tolven::test::FreshDir("shared") + "/user.db";
    setenv("TOLVEN_HKCU", hive_.c_str(), 1);
    tolvenRegCloseHives();
  }
  void TearDown() override {
    unsetenv("TOLVEN_HKCU");
    tolvenRegCloseHives();
  }
  std::string hive_;
};

TEST_F(RegistryProcesses, SeveralProcessesStartOnAFreshHiveAtOnce) {
  // Each round a new hive file that all of them find missing and set up together.
  for (int round = 0; round < 5; ++round) {
    std::string hive = tolven::test::FreshDir("fresh") + "/user.db";
    setenv("TOLVEN_HKCU", hive.c_str(), 1);
    std::vector<pid_t> pids;
    for (int w = 1; w <= 6; ++w) pids.push_back(Spawn({"write", std::to_string(w), "3"}));
    for (pid_t p : pids) EXPECT_EQ(Wait(p), 0) << "round " << round;
  }
}

TEST_F(RegistryProcesses, ConcurrentWritersAndReadersSeeOnlyWholeValues) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Shared", &k), ERROR_SUCCESS);
  // Readers run from before the first write until after the last, and must see the value
  // change under them.
  std::vector<pid_t> readers, writers;
  for (int r = 0; r < 3; ++r) readers.push_back(Spawn({"read", "2"}));
  for (int w = 1; w <= 3; ++w) writers.push_back(Spawn({"write", std::to_string(w), "300"}));
  for (pid_t p : writers) EXPECT_EQ(Wait(p), 0);
  ASSERT_EQ(RegSetValueExA(k, "Stop", 0, REG_SZ, reinterpret_cast<const BYTE *>("1"), 1),
            ERROR_SUCCESS);
  for (pid_t p : readers) EXPECT_EQ(Wait(p), 0);
  EXPECT_EQ(Wait(Spawn({"check"})), 0);

  // The last value written is one of the writers' final values, whole.
  std::vector<BYTE> buf(64 * 1024);
  DWORD size = static_cast<DWORD>(buf.size());
  ASSERT_EQ(RegQueryValueExA(k, "V", nullptr, nullptr, buf.data(), &size), ERROR_SUCCESS);
  DWORD seq;
  std::memcpy(&seq, &buf[4], 4);
  EXPECT_EQ(seq, 299u);
  RegCloseKey(k);
}

TEST_F(RegistryProcesses, WriterKilledMidWriteLeavesAReadableStore) {
  int out;
  pid_t pid = Spawn({"spin"}, &out);
  char go[3] = {};
  ASSERT_EQ(read(out, go, 3), 3);  // the first value is committed
  close(out);
  usleep(200 * 1000);  // well inside a stream of megabyte writes
  kill(pid, SIGKILL);
  EXPECT_EQ(Wait(pid), 128 + SIGKILL);

  EXPECT_EQ(Wait(Spawn({"check"})), 0);
  HKEY k;
  ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Shared", &k), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(k, "V", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_GE(size, 1u << 20);
  // And it takes writes again.
  EXPECT_EQ(RegSetValueExA(k, "After", 0, REG_SZ, reinterpret_cast<const BYTE *>("ok"), 2),
            ERROR_SUCCESS);
  RegCloseKey(k);
}

}  // namespace
