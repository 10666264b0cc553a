// Shared by the automation tests: a private bus per test, the test server registered in the
// test program's own registry, and a plain Invoke helper.
#ifndef TOLVEN_TESTS_OLE_OLETEST_H
#define TOLVEN_TESTS_OLE_OLETEST_H

#include "testserver.h"
#include <test_env.h>

#include <ole/ole2.h>
#include <ole/oletesting.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace oletest {

// Runs the test server with one switch and waits for it; its exit status.
inline int RunServer(const char *sw) {
  char *argv[] = {const_cast<char *>(OLE_TEST_SERVER), const_cast<char *>(sw), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, OLE_TEST_SERVER, nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Polls until the condition holds or five seconds have passed.
template <class F>
bool Eventually(F condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

inline bool ServerRunning() {
  IUnknown *unknown = nullptr;
  if (FAILED(GetActiveObject(kClsid, nullptr, &unknown))) return false;
  unknown->Release();
  return true;
}

// Whether some program owns the class's bus name, asked of the bus alone (the running-object
// table), so that no server is called.
inline bool ClassOnBus(REFCLSID clsid) {
  IRunningObjectTable *table = nullptr;
  if (FAILED(GetRunningObjectTable(0, &table))) return false;
  IEnumMoniker *list = nullptr;
  bool found = false;
  if (SUCCEEDED(table->EnumRunning(&list))) {
    for (IMoniker *m = nullptr; list->Next(1, &m, nullptr) == S_OK; m->Release()) {
      CLSID id;
      if (SUCCEEDED(m->GetClassID(&id)) && IsEqualCLSID(id, clsid)) found = true;
    }
    list->Release();
  }
  table->Release();
  return found;
}

// A copy of the test server at a path of its own: it takes the class's bus name like the
// registered program would, but it is not that program.  Stopped and reaped when it goes.
class Impostor {
 public:
  Impostor() {
    path = tolven::test::FreshDir("impostor") + "/oletestserver";
    std::error_code error;
    std::filesystem::copy_file(OLE_TEST_SERVER, path, error);
    chmod(path.c_str(), 0755);
    char *argv[] = {const_cast<char *>(path.c_str()), nullptr};
    if (!error && posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) pid = -1;
  }
  ~Impostor() { Stop(); }
  // Started, and the owner of the class's name.
  bool Serving() const {
    return pid > 0 && Eventually([] { return ClassOnBus(kClsid); });
  }
  void Stop() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
    Eventually([] { return !ClassOnBus(kClsid); });
  }

  std::string path;
  pid_t pid = -1;
};

inline VARIANT Text(const char *s) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(s);
  return v;
}

inline VARIANT Int(LONG n) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = n;
  return v;
}

// Invoke with the arguments first to last; clears them afterwards.
inline HRESULT Call(IDispatch *object, DISPID id, WORD kind, std::vector<VARIANT> args,
                    VARIANT *result, EXCEPINFO *info = nullptr) {
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.data(), nullptr, UINT(reversed.size()), 0};
  if (kind & DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &put;
    params.cNamedArgs = 1;
  }
  EXCEPINFO scratch;
  const HRESULT hr =
      object->Invoke(id, IID_NULL, 0, kind, &params, result, info ? info : &scratch, nullptr);
  for (VARIANT &v : args) VariantClear(&v);
  if (!info) {
    SysFreeString(scratch.bstrSource);
    SysFreeString(scratch.bstrDescription);
    SysFreeString(scratch.bstrHelpFile);
  }
  return hr;
}

// A private bus, automation initialised, the test server registered.
class BusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.ok()) << "dbus-daemon did not start";
    ASSERT_EQ(0, RunServer("/RegServer"));
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  }
  void TearDown() override { OleUninitialize(); }

  tolven::ole::testing::PrivateBus bus;
};

}  // namespace oletest

#endif
