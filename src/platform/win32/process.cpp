// Processes: CreateProcessA and WinExec over posix_spawn (never a shell), the process and
// thread handles they give, waiting, exit codes and termination.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "event_internal.h"
#include "win32/invariant.h"
#include "system_internal.h"

using namespace tolven::win32;

namespace {

struct Process {
  pid_t pid = 0;
  bool reaped = false;
  int status = 0;
  bool terminated = false;
  UINT terminationCode = 0;
};

// Every handle this module gives out; a process and its thread handle share the process.
struct Object {
  enum Kind { kProcess, kThread, kStream } kind;
  std::shared_ptr<Process> process;
  int fd = -1;
};

std::set<Object *> g_objects;
std::recursive_mutex g_lock;

// The show state the parent asked for (-1: none), taken when the library loads so that it
// does not travel further to our own children.
int g_showWindow = -1;

__attribute__((constructor)) void TakeShowWindow() {
  if (const char *v = std::getenv(kShowWindowVariable)) {
    char *end = nullptr;
    const long n = std::strtol(v, &end, 10);
    if (end != v && *end == '\0' && n >= 0 && n <= 0xffff) g_showWindow = static_cast<int>(n);
    ::unsetenv(kShowWindowVariable);
  }
}

Object *Lookup(HANDLE h) {
  auto o = static_cast<Object *>(h);
  return g_objects.count(o) ? o : nullptr;
}

// Collects the exit status when the process has ended (or at once when block is set).
void Reap(Process &p, bool block) {
  if (p.reaped) return;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(p.pid, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == p.pid) {
    p.reaped = true;
    p.status = status;
  } else if (r < 0 && errno == ECHILD) {
    p.reaped = true;  // collected elsewhere (SIGCHLD ignored): the status is lost
  }
}

// The names a program may have on the host: "x.exe" is x here, or the name as written.
std::vector<std::string> ProgramNames(const std::string &name) {
  if (name.size() > 4 && EndsWithNoCase(name, ".exe"))
    return {name.substr(0, name.size() - 4), name};
  return {name};
}

// The program's host file.  An application name is the one file it names, so that the
// program the caller checked is the program that runs; only the first word of a command line
// may also be its host form without ".exe".  A word with a directory or drive is taken as it
// stands; a bare word is looked for beside the main program, in the current directory, then
// along PATH.
bool FindProgram(const std::string &name, bool exact, std::string &host) {
  const bool hasDirectory =
      name.find_first_of("\\/") != std::string::npos || (name.size() >= 2 && name[1] == ':');
  if (exact || hasDirectory) {
    for (const std::string &n : exact ? std::vector<std::string>{name} : ProgramNames(name)) {
      std::string h;
      if (ToHost(n, h) && IsHostFile(h)) {
        host = h;
        return true;
      }
    }
    std::string h;
    if (!ToHost(name, h)) return FailWith(ERROR_PATH_NOT_FOUND);
    return FailWith(IsHostDirectory(HostDirectoryOf(h)) ? ERROR_FILE_NOT_FOUND
                                                        : ERROR_PATH_NOT_FOUND);
  }
  std::vector<std::string> dirs;
  const std::string exe = ExecutablePath();
  if (!exe.empty()) dirs.push_back(HostDirectoryOf(exe));
  std::string cwd;
  if (ToHost(".", cwd)) dirs.push_back(cwd);
  std::string path;
  if (Variable("PATH", path))
    for (const std::string &d : HostSearchDirectories(path.c_str())) dirs.push_back(d);
  for (const std::string &d : dirs)
    for (const std::string &p : ProgramNames(name)) {
      const std::string h = d + (d.back() == '/' ? "" : "/") + p;
      if (IsHostFile(h)) {
        host = h;
        return true;
      }
    }
  return FailWith(ERROR_FILE_NOT_FOUND);
}

// The environment of the child: the caller's block, or this process's variables and drive
// directories; then the exact command line for the child's GetCommandLineA.
std::vector<std::string> ChildEnvironment(const char *block, const std::string &line,
                                          const STARTUPINFOA &si) {
  std::vector<std::string> env;
  if (block) {
    for (const char *e = block; *e; e += std::strlen(e) + 1) env.emplace_back(e);
  } else {
    env = DriveEnvironmentEntries();
    for (std::string &e : ProcessEnvironment()) env.push_back(std::move(e));
  }
  const std::string prefix = std::string(kCommandLineVariable) + "=";
  const std::string show = std::string(kShowWindowVariable) + "=";
  std::erase_if(
      env, [&](const std::string &e) { return e.rfind(prefix, 0) == 0 || e.rfind(show, 0) == 0; });
  env.push_back(prefix + line);
  if (si.dwFlags & STARTF_USESHOWWINDOW) env.push_back(show + std::to_string(si.wShowWindow));
  return env;
}

std::vector<char *> Pointers(std::vector<std::string> &strings) {
  std::vector<char *> p;
  for (std::string &s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// A child's standard stream from a STARTUPINFOA handle: none means /dev/null.
bool StandardStream(posix_spawn_file_actions_t &fa, HANDLE h, int target) {
  if (!h || h == INVALID_HANDLE_VALUE)
    return posix_spawn_file_actions_addopen(&fa, target, "/dev/null",
                                            target == 0 ? O_RDONLY : O_WRONLY, 0) == 0;
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  Object *o = Lookup(h);
  if (!o || o->kind != Object::kStream) return FailWith(ERROR_INVALID_HANDLE);
  return posix_spawn_file_actions_adddup2(&fa, o->fd, target) == 0;
}

DWORD SpawnError(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case ENOEXEC:
    case ENOENT:  // the file is there, its interpreter is not
    case ELIBBAD:
      return ERROR_BAD_EXE_FORMAT;
    default:
      return ErrorFromErrno(err);
  }
}

HANDLE NewHandle(Object::Kind kind, std::shared_ptr<Process> p) {
  TOLVEN_INVARIANT(kind != Object::kStream && p != nullptr);
  auto o = new Object{kind, std::move(p), -1};
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  g_objects.insert(o);
  return o;
}

}  // namespace

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES,
                    LPSECURITY_ATTRIBUTES, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInfo) {
  constexpr DWORD kUnicodeEnvironment = 0x00000400;
  if ((!applicationName && !commandLine) || !startupInfo || !processInfo ||
      (creationFlags & kUnicodeEnvironment))
    return FailWith(ERROR_INVALID_PARAMETER);
  if (creationFlags & (CREATE_SUSPENDED | DEBUG_PROCESS)) return FailWith(ERROR_NOT_SUPPORTED);
  const std::string line =
      commandLine ? commandLine : JoinCommandLine({std::string(applicationName)});
  std::vector<std::string> args = SplitCommandLine(line);
  if (args.empty() || (!applicationName && args[0].empty())) return FailWith(ERROR_FILE_NOT_FOUND);
  std::string program;
  if (!FindProgram(applicationName ? applicationName : args[0], applicationName != nullptr,
                   program))
    return FALSE;
  if (::access(program.c_str(), X_OK) != 0) return FailWith(ERROR_ACCESS_DENIED);

  std::string directory;
  if (currentDirectory && *currentDirectory &&
      (!ToHost(currentDirectory, directory) || !IsHostDirectory(directory)))
    return FailWith(ERROR_DIRECTORY);

  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&fa);
  posix_spawnattr_init(&attr);
  struct Cleanup {
    posix_spawn_file_actions_t *fa;
    posix_spawnattr_t *attr;
    ~Cleanup() {
      posix_spawn_file_actions_destroy(fa);
      posix_spawnattr_destroy(attr);
    }
  } cleanup{&fa, &attr};

  bool ok = true;
  if (startupInfo->dwFlags & STARTF_USESTDHANDLES)
    ok = StandardStream(fa, startupInfo->hStdInput, 0) &&
         StandardStream(fa, startupInfo->hStdOutput, 1) &&
         StandardStream(fa, startupInfo->hStdError, 2);
  if (!ok) return FALSE;
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&fa, directory.c_str());
  if (!inheritHandles) posix_spawn_file_actions_addclosefrom_np(&fa, 3);
  // The child starts with default signal handling and nothing blocked, whatever ours are.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (creationFlags & CREATE_NEW_PROCESS_GROUP) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attr, 0);
  }
  if (creationFlags & DETACHED_PROCESS) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attr, flags);

  std::vector<std::string> env =
      ChildEnvironment(static_cast<const char *>(environment), line, *startupInfo);
  std::vector<char *> argv = Pointers(args), envp = Pointers(env);
  pid_t pid = 0;
  const int err = posix_spawn(&pid, program.c_str(), &fa, &attr, argv.data(), envp.data());
  if (err != 0) return FailWith(SpawnError(err));

  auto p = std::make_shared<Process>();
  p->pid = pid;
  processInfo->hProcess = NewHandle(Object::kProcess, p);
  processInfo->hThread = NewHandle(Object::kThread, p);
  processInfo->dwProcessId = static_cast<DWORD>(pid);
  processInfo->dwThreadId = static_cast<DWORD>(pid);
  return TRUE;
}

UINT WinExec(LPCSTR commandLine, UINT showCommand) {
  if (!commandLine) return 0;
  std::string line = commandLine;
  STARTUPINFOA si;
  std::memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<WORD>(showCommand);
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    switch (GetLastError()) {
      case ERROR_FILE_NOT_FOUND:
        return ERROR_FILE_NOT_FOUND;
      case ERROR_PATH_NOT_FOUND:
        return ERROR_PATH_NOT_FOUND;
      case ERROR_BAD_EXE_FORMAT:
        return ERROR_BAD_FORMAT;
      default:
        return 0;
    }
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 33;
}

BOOL CloseHandle(HANDLE object) {
  if (IsEvent(object)) return CloseEvent(object);
  std::shared_ptr<Process> orphan;
  {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    Object *o = Lookup(object);
    if (!o) return FailWith(ERROR_INVALID_HANDLE);
    if (o->kind == Object::kStream) return TRUE;  // the standard streams stay
    g_objects.erase(o);
    TOLVEN_INVARIANT(o->process != nullptr);  // only the standard streams have none
    if (o->process.use_count() == 1) {
      Reap(*o->process, false);
      if (!o->process->reaped) orphan = o->process;
    }
    delete o;
  }
  // Nobody will wait for it any more: collect it when it ends, so that it leaves no zombie.
  if (orphan)
    std::thread([pid = orphan->pid] {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  if (IsEvent(object)) return WaitEvent(object, milliseconds);
  std::shared_ptr<Process> p;
  {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    Object *o = Lookup(object);
    if (!o || !o->process) return FailReturning(WAIT_FAILED, ERROR_INVALID_HANDLE);
    p = o->process;
    Reap(*p, false);
    if (p->reaped) return WAIT_OBJECT_0;
  }
  if (milliseconds == INFINITE) {
    Reap(*p, true);
    return WAIT_OBJECT_0;
  }
  // Sleep on the process's descriptor until it ends or the time is up.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, p->pid, 0));
  const DWORD start = GetTickCount();
  for (;;) {
    const DWORD spent = GetTickCount() - start;
    if (spent >= milliseconds) break;
    const DWORD left = milliseconds - spent;
    if (pidfd >= 0) {
      struct pollfd pfd = {pidfd, POLLIN, 0};
      ::poll(&pfd, 1, left > INT_MAX ? INT_MAX : static_cast<int>(left));
    } else {
      Sleep(left < 5 ? left : 5);
    }
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    Reap(*p, false);
    if (p->reaped) break;
  }
  if (pidfd >= 0) ::close(pidfd);
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  Reap(*p, false);
  return p->reaped ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  Object *o = Lookup(process);
  if (!o || o->kind != Object::kProcess || !exitCode) return FailWith(ERROR_INVALID_HANDLE);
  TOLVEN_INVARIANT(o->process != nullptr);  // every process handle holds its process
  Process &p = *o->process;
  Reap(p, false);
  if (!p.reaped)
    *exitCode = STILL_ACTIVE;
  else if (p.terminated)
    *exitCode = p.terminationCode;
  else if (WIFEXITED(p.status))
    *exitCode = static_cast<DWORD>(WEXITSTATUS(p.status));
  else if (WIFSIGNALED(p.status))
    *exitCode = 128 + static_cast<DWORD>(WTERMSIG(p.status));
  else
    *exitCode = 0;
  return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  Object *o = Lookup(process);
  if (!o || o->kind != Object::kProcess) return FailWith(ERROR_INVALID_HANDLE);
  TOLVEN_INVARIANT(o->process != nullptr);  // every process handle holds its process
  Process &p = *o->process;
  Reap(p, false);
  if (p.reaped) return FailWith(ERROR_ACCESS_DENIED);  // it has ended already
  if (::kill(p.pid, SIGKILL) != 0) return FailWith(ErrorFromErrno(errno));
  p.terminated = true;
  p.terminationCode = exitCode;
  Reap(p, true);
  return TRUE;
}

HANDLE GetStdHandle(DWORD which) {
  static Object streams[3] = {
      {Object::kStream, nullptr, 0}, {Object::kStream, nullptr, 1}, {Object::kStream, nullptr, 2}};
  int index;
  switch (which) {
    case STD_INPUT_HANDLE:
      index = 0;
      break;
    case STD_OUTPUT_HANDLE:
      index = 1;
      break;
    case STD_ERROR_HANDLE:
      index = 2;
      break;
    default:
      return FailReturning(INVALID_HANDLE_VALUE, ERROR_INVALID_PARAMETER);
  }
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  g_objects.insert(&streams[index]);
  return &streams[index];
}

void GetStartupInfoA(LPSTARTUPINFOA info) {
  if (!info) return;
  std::memset(info, 0, sizeof *info);
  info->cb = sizeof *info;
  if (g_showWindow >= 0) {
    info->dwFlags = STARTF_USESHOWWINDOW;
    info->wShowWindow = static_cast<WORD>(g_showWindow);
  }
}

DWORD GetCurrentProcessId(void) { return static_cast<DWORD>(::getpid()); }
