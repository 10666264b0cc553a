// Finding and starting servers: the active object of a class is whoever owns the class's bus
// name; creating one starts the class's registered program for automation when nobody does
// and waits until it has taken the name.
#include "olebus.h"

#include <win32/windows.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace tolven::ole::detail;

namespace {

// The application object of the running server, or the code why there is none.
HRESULT BindRunning(const QDBusConnection &bus, REFCLSID clsid, RemoteDispatch **out) {
  const QString owner = NameOwner(bus, BusName(clsid));
  if (owner.isEmpty()) return MK_E_UNAVAILABLE;
  return RemoteDispatch::Bind(bus, owner, QLatin1String(kAppPath), out);
}

HRESULT StartServer(const QDBusConnection &bus, REFCLSID clsid, RemoteDispatch **out) {
  char id[40];
  StringFromGUID2(clsid, id, sizeof id);
  std::string command;
  if (!ReadClassesText(std::string("CLSID\\") + id + "\\LocalServer32", &command) ||
      command.find_first_not_of(" \t") == std::string::npos)
    return REGDB_E_CLASSNOTREG;
  command += " /Automation";
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return CO_E_SERVER_EXEC_FAILURE;
  if (pi.hThread) CloseHandle(pi.hThread);

  const QString name = BusName(clsid);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs());
  auto pause = std::chrono::milliseconds(1);
  HRESULT hr = CO_E_SERVER_EXEC_FAILURE;
  for (;;) {
    const QString owner = NameOwner(bus, name);
    if (!owner.isEmpty()) {
      hr = RemoteDispatch::Bind(bus, owner, QLatin1String(kAppPath), out);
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

HRESULT GetActiveObject(REFCLSID rclsid, LPVOID, IUnknown **ppunk) {
  if (!ppunk) return E_POINTER;
  *ppunk = nullptr;
  if (!ThreadInitialized()) return CO_E_NOTINITIALIZED;
  QDBusConnection bus(QString{});
  if (!SessionBus(&bus)) return MK_E_UNAVAILABLE;
  RemoteDispatch *object = nullptr;
  if (FAILED(BindRunning(bus, rclsid, &object))) return MK_E_UNAVAILABLE;
  *ppunk = object;
  return S_OK;
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD, REFIID riid, LPVOID *ppv) {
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
