// A dbus-daemon of the test's own: started with its address printed to a pipe, stopped and
// reaped when the test ends, and ended by the system when the process (strictly: the thread
// that made the bus) goes first.
#include <ole/oletesting.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fcntl.h>

namespace tolven::ole::testing {
namespace {

constexpr const char *kAddressVar = "DBUS_SESSION_BUS_ADDRESS";

void Save(std::string *saved, bool *had) {
  const char *v = std::getenv(kAddressVar);
  *had = v != nullptr;
  if (v) *saved = v;
}

void Restore(const std::string &saved, bool had) {
  if (had)
    setenv(kAddressVar, saved.c_str(), 1);
  else
    unsetenv(kAddressVar);
}

// One line from the pipe, waiting at most five seconds in all.
std::string ReadLine(int fd) {
  std::string line;
  for (int waited = 0; waited < 5000;) {
    pollfd p{fd, POLLIN, 0};
    const int r = poll(&p, 1, 100);
    if (r == 0) {
      waited += 100;
      continue;
    }
    char c;
    if (r < 0 || read(fd, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return {};
}

}  // namespace

PrivateBus::PrivateBus() {
  Save(&m_saved, &m_hadSaved);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  // Forked rather than spawned so that the daemon can be told to end with us: a test or
  // benchmark that crashes or is interrupted leaves no bus behind.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);  // we are gone already
    const int null = open("/dev/null", O_WRONLY);
    if (dup2(fds[1], 1) < 0 || null < 0 || dup2(null, 2) < 0) _exit(127);
    char *argv[] = {const_cast<char *>("dbus-daemon"),       const_cast<char *>("--session"),
                    const_cast<char *>("--nofork"),          const_cast<char *>("--nopidfile"),
                    const_cast<char *>("--print-address=1"), nullptr};
    execvp(argv[0], argv);
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return;
  }
  m_pid = pid;
  m_address = ReadLine(fds[0]);
  close(fds[0]);
  if (m_address.empty()) {
    Stop();
    return;
  }
  setenv(kAddressVar, m_address.c_str(), 1);
}

void PrivateBus::Stop() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  int status;
  while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
  }
  m_pid = -1;
}

PrivateBus::~PrivateBus() {
  Stop();
  Restore(m_saved, m_hadSaved);
}

NoBus::NoBus() {
  Save(&m_saved, &m_hadSaved);
  const char *dir = std::getenv("TOLVEN_TEST_DIR");
  std::string path =
      std::string(dir && *dir ? dir : "/tmp") + "/no-bus-" + std::to_string(getpid());
  setenv(kAddressVar, ("unix:path=" + path).c_str(), 1);
}

NoBus::~NoBus() { Restore(m_saved, m_hadSaved); }

}  // namespace tolven::ole::testing
