// Finding and starting servers: the active object of a class is whoever owns the class's bus
// name; creating one starts the class's registered program for automation when nobody does
// and waits until it has taken the name.  Whoever owns the name is told what the client
// asks (the project manager gets the tool's whole environment), so before the first call
// the owner must be the class's registered program itself, or this process.
#include "olebus.h"

#include <win32/windows.h>

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

using namespace tolven::ole::detail;

namespace {

thread_local std::string t_failure;

// A refusal is said on stderr too: the callers of the platform's interfaces see only codes.
HRESULT Refuse(HRESULT hr, std::string text) {
  std::fprintf(stderr, "tolven: %s\n", text.c_str());
  t_failure = std::move(text);
  return hr;
}

std::string HostFile(const std::string &platformPath) {
  char host[PATH_MAX];
  const DWORD n = tolvenPathToHost(platformPath.c_str(), host, sizeof host);
  struct stat st;
  if (n == 0 || n >= sizeof host || ::stat(host, &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return host;
}

// Empty when the path leads nowhere, with the reason in *error.
std::string RealPath(const std::string &host, int *error = nullptr) {
  char real[PATH_MAX];
  if (::realpath(host.c_str(), real)) return real;
  if (error) *error = errno;
  return {};
}

// The host file of a command's program, found as a command line's program is: a name with a
// directory or drive as it stands, a bare one beside the main program, in the current
// directory, then along PATH; "x.exe" may also be its host form x.
std::string FindProgram(const std::string &word) {
  std::vector<std::string> names{word};
  if (word.size() > 4 && strcasecmp(word.c_str() + word.size() - 4, ".exe") == 0)
    names.push_back(word.substr(0, word.size() - 4));
  const bool hasDirectory =
      word.find_first_of("\\/") != std::string::npos || (word.size() >= 2 && word[1] == ':');
  for (const std::string &name : names) {
    if (hasDirectory) {
      if (std::string h = HostFile(name); !h.empty()) return h;
      continue;
    }
    char self[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    if (n > 0 && n < sizeof self) {
      std::string beside(self, n);
      beside.resize(beside.find_last_of('\\') + 1);
      if (std::string h = HostFile(beside + name); !h.empty()) return h;
    }
    char found[_MAX_PATH];
    _searchenv(name.c_str(), "PATH", found);
    if (found[0])
      if (std::string h = HostFile(found); !h.empty()) return h;
  }
  return {};
}

// The class's LocalServer32 command and the real path of the program it runs (its first
// word, in quotes when it holds blanks; what follows are the program's arguments).
HRESULT RegisteredServer(REFCLSID clsid, std::string *command, std::string *program) {
  char id[40];
  StringFromGUID2(clsid, id, sizeof id);
  if (!ReadClassesText(std::string("CLSID\\") + id + "\\LocalServer32", command))
    return REGDB_E_CLASSNOTREG;
  const size_t start = command->find_first_not_of(" \t");
  if (start == std::string::npos) return REGDB_E_CLASSNOTREG;
  std::string word;
  if ((*command)[start] == '"') {
    const size_t end = command->find('"', start + 1);
    word =
        command->substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
  } else {
    word = command->substr(start, command->find_first_of(" \t", start) - start);
  }
  *program = RealPath(FindProgram(word));
  return program->empty() ? CO_E_APPNOTFOUND : S_OK;
}

// Whether the owner of the class's bus name may be called: it runs the registered program
// (compared as resolved real paths), or it is this very process.
HRESULT CheckPeer(const QDBusConnection &bus, REFCLSID clsid, const QString &owner) {
  const std::string name = BusName(clsid).toStdString();
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
  call << owner;
  const QDBusMessage reply = bus.call(call, QDBus::Block, TimeoutMs());
  if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
    return RPC_E_DISCONNECTED;  // it left between the lookup and this question
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
    return Refuse(E_ACCESSDENIED, "the program that owns the bus name " + name + " cannot be told");
  const pid_t pid = pid_t(reply.arguments().first().toUInt());
  if (pid == ::getpid()) return S_OK;
  int error = 0;
  std::string found = RealPath("/proc/" + std::to_string(pid) + "/exe", &error);
  // An owner on its way out has no program any more, and the bus has not seen it leave yet:
  // wait until it has, so that whoever comes next finds the name free.
  if (found.empty() && error == ENOENT) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs());
    while (NameOwner(bus, BusName(clsid)) == owner && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return RPC_E_SERVERDIED;
  }
  if (found.empty()) found = "process " + std::to_string(pid) + " (its program cannot be read)";
  std::string command, registered;
  const HRESULT hr = RegisteredServer(clsid, &command, &registered);
  if (hr == REGDB_E_CLASSNOTREG)
    return Refuse(E_ACCESSDENIED, "the bus name " + name + " is owned by " + found +
                                      ", but no program is registered for the class");
  if (FAILED(hr))
    return Refuse(E_ACCESSDENIED, "the bus name " + name + " is owned by " + found +
                                      ", but the program registered for the class (" + command +
                                      ") is not found");
  if (found != registered)
    return Refuse(E_ACCESSDENIED, "the bus name " + name + " is owned by " + found +
                                      ", not by the registered program " + registered);
  return S_OK;
}

HRESULT BindChecked(const QDBusConnection &bus, REFCLSID clsid, const QString &owner,
                    RemoteDispatch **out) {
  if (HRESULT hr = CheckPeer(bus, clsid, owner); FAILED(hr)) return hr;
  return RemoteDispatch::Bind(bus, owner, QLatin1String(kAppPath), out);
}

// The application object of the running server, or the code why there is none.
HRESULT BindRunning(const QDBusConnection &bus, REFCLSID clsid, RemoteDispatch **out) {
  const QString owner = NameOwner(bus, BusName(clsid));
  if (owner.isEmpty()) return MK_E_UNAVAILABLE;
  return BindChecked(bus, clsid, owner, out);
}

HRESULT StartServer(const QDBusConnection &bus, REFCLSID clsid, RemoteDispatch **out) {
  std::string command, program;
  const HRESULT registered = RegisteredServer(clsid, &command, &program);
  if (registered == REGDB_E_CLASSNOTREG) return registered;
  if (FAILED(registered)) return CO_E_SERVER_EXEC_FAILURE;
  // Run exactly the program found, the one the owner of the name is checked against.
  char application[MAX_PATH * 4];
  const DWORD n = tolvenPathFromHost(program.c_str(), application, sizeof application);
  if (n == 0 || n >= sizeof application) return CO_E_SERVER_EXEC_FAILURE;
  command += " /Automation";
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(application, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi))
    return CO_E_SERVER_EXEC_FAILURE;
  if (pi.hThread) CloseHandle(pi.hThread);

  const QString name = BusName(clsid);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs());
  auto pause = std::chrono::milliseconds(1);
  HRESULT hr = CO_E_SERVER_EXEC_FAILURE;
  for (;;) {
    const QString owner = NameOwner(bus, name);
    if (!owner.isEmpty()) {
      hr = BindChecked(bus, clsid, owner, out);
      if (hr == E_ACCESSDENIED) break;
      // An earlier server on its way out may still have held the name: wait for ours.
      if (hr != RPC_E_DISCONNECTED && hr != RPC_E_SERVERDIED) break;
      hr = CO_E_SERVER_EXEC_FAILURE;
    }
    DWORD code = 0;
    if (GetExitCodeProcess(pi.hProcess, &code) && code != STILL_ACTIVE) {
      // It may have lost a race for the name to a server started by someone else.
      if (SUCCEEDED(BindRunning(bus, clsid, out))) hr = S_OK;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      // A program that never shows up on the bus is not left behind.
      TerminateProcess(pi.hProcess, 1);
      break;
    }
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(16)) pause *= 2;
  }
  CloseHandle(pi.hProcess);
  return hr;
}

}  // namespace

namespace tolven::ole::detail {
std::string TakeFailureText() { return std::exchange(t_failure, std::string()); }
}  // namespace tolven::ole::detail

HRESULT GetActiveObject(REFCLSID rclsid, LPVOID, IUnknown **ppunk) {
  t_failure.clear();
  if (!ppunk) return E_POINTER;
  *ppunk = nullptr;
  if (!ThreadInitialized()) return CO_E_NOTINITIALIZED;
  QDBusConnection bus(QString{});
  if (!SessionBus(&bus)) return MK_E_UNAVAILABLE;
  RemoteDispatch *object = nullptr;
  // A refused owner is told apart from no owner, so that nobody starts a server in vain.
  if (HRESULT hr = BindRunning(bus, rclsid, &object); FAILED(hr))
    return hr == E_ACCESSDENIED ? hr : MK_E_UNAVAILABLE;
  *ppunk = object;
  return S_OK;
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD, REFIID riid, LPVOID *ppv) {
  t_failure.clear();
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (pUnkOuter) return CLASS_E_NOAGGREGATION;
  if (!ThreadInitialized()) return CO_E_NOTINITIALIZED;
  QDBusConnection bus(QString{});
  if (!SessionBus(&bus)) return CO_E_SERVER_EXEC_FAILURE;
  RemoteDispatch *object = nullptr;
  HRESULT hr = BindRunning(bus, rclsid, &object);
  // No server, or one that left between the lookup and the bind (it was ending).
  if (hr == MK_E_UNAVAILABLE || hr == RPC_E_DISCONNECTED || hr == RPC_E_SERVERDIED)
    hr = StartServer(bus, rclsid, &object);
  if (FAILED(hr)) return hr;
  hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}
