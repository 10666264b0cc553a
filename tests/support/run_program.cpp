// Running a program of the tree as a user runs it, for the tests of command-line tools.
#include <test_env.h>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>

// Starts a child with its three standard streams redirected to files, waits for it, and hands back
// its exit status and what it wrote. Output goes to files in the temporary tree, so a child that
// writes a lot cannot block on a full pipe. A count kept across calls gives each run its own pair
// of file names.
extern char **environ;

namespace tolven::test {

namespace {

std::string Slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace

ProgramRun RunProgram(std::vector<std::string> argv, const std::string &input) {
  static int serial = 0;
  const std::string base = TestDir() + "/run" + std::to_string(++serial);
  std::vector<char *> args;
  for (std::string &a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, (base + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&fa, 2, (base + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  ProgramRun r;
  pid_t pid;
  // posix_spawn takes args[0] as a path and does not search PATH; when it fails, the status keeps
  // its initial -1.
  if (posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ) == 0) {
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
  }
  posix_spawn_file_actions_destroy(&fa);
  r.out = Slurp(base + ".out");
  r.err = Slurp(base + ".err");
  return r;
}

}  // namespace tolven::test
