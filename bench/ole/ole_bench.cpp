// Automation speed: one Invoke with two string arguments beside a plain QtDBus call with the
// same payload to the same server process, and CreateDispatch up to the first answer when
// the server has to be started.  Runs on a private bus with a private registry.
#include "testserver.h"

#include <ole/ole2.h>
#include <ole/oletesting.h>

#include <QDBusConnection>
#include <QDBusMessage>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

extern char **environ;

using namespace oletest;
using Clock = std::chrono::steady_clock;

namespace {

IDispatch *g_app = nullptr;
QString g_rawService;

VARIANT Text(const char *s) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(s);
  return v;
}

// One Invoke of Echo2("alpha", "beta").
void InvokeEcho(benchmark::State &state) {
  VARIANT args[2] = {Text("beta"), Text("alpha")};  // last to first
  DISPPARAMS params{args, nullptr, 2, 0};
  VARIANT result;
  EXCEPINFO info;
  if (FAILED(g_app->Invoke(kEcho2, IID_NULL, 0, DISPATCH_METHOD, &params, &result, &info, nullptr)) ||
      result.vt != VT_BSTR || std::strcmp(result.bstrVal, "alphabeta") != 0)
    state.SkipWithError("Invoke failed");
  VariantClear(&result);
  VariantClear(&args[0]);
  VariantClear(&args[1]);
}

void RawEcho(benchmark::State &state, const QDBusConnection &bus) {
  QDBusMessage call = QDBusMessage::createMethodCall(g_rawService, QStringLiteral("/raw"),
                                                     QString(), QStringLiteral("Echo2"));
  call << QStringLiteral("alpha") << QStringLiteral("beta");
  QDBusMessage reply = bus.call(call, QDBus::Block);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().value(0).toString() != "alphabeta")
    state.SkipWithError("raw call failed");
}

QDBusConnection RawBus() {
  return QDBusConnection::connectToBus(QString::fromLocal8Bit(std::getenv("DBUS_SESSION_BUS_ADDRESS")),
                                       QStringLiteral("bench-raw"));
}

void BM_Invoke(benchmark::State &state) {
  for (auto _ : state) InvokeEcho(state);
}
BENCHMARK(BM_Invoke)->Unit(benchmark::kMicrosecond);

void BM_RawQtDBus(benchmark::State &state) {
  const QDBusConnection bus = RawBus();
  for (auto _ : state) RawEcho(state, bus);
}
BENCHMARK(BM_RawQtDBus)->Unit(benchmark::kMicrosecond);

// The two alternated call by call, so both see the same load; ratio = Invoke / raw.
void BM_InvokeOverRaw(benchmark::State &state) {
  const QDBusConnection bus = RawBus();
  Clock::duration ours{}, raw{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    InvokeEcho(state);
    auto t1 = Clock::now();
    RawEcho(state, bus);
    auto t2 = Clock::now();
    ours += t1 - t0;
    raw += t2 - t1;
  }
  const double n = double(state.iterations());
  state.counters["invoke_us"] = std::chrono::duration<double, std::micro>(ours).count() / n;
  state.counters["raw_us"] = std::chrono::duration<double, std::micro>(raw).count() / n;
  state.counters["ratio"] = double(ours.count()) / double(raw.count());
}
BENCHMARK(BM_InvokeOverRaw)->Unit(benchmark::kMicrosecond);

bool ServerRunning() {
  IUnknown *unknown = nullptr;
  if (FAILED(GetActiveObject(kClsid, nullptr, &unknown))) return false;
  unknown->Release();
  return true;
}

// CreateDispatch of a class whose server is not running, up to the first answered call.
void BM_StartServer(benchmark::State &state) {
  g_app->Release();  // the shared server ends once nobody holds it
  g_app = nullptr;
  for (auto _ : state) {
    state.PauseTiming();
    while (ServerRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    state.ResumeTiming();
    IDispatch *app = nullptr;
    if (FAILED(CoCreateInstance(kClsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                reinterpret_cast<void **>(&app)))) {
      state.SkipWithError("CreateDispatch failed");
      break;
    }
    VARIANT pid;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXCEPINFO info;
    if (FAILED(app->Invoke(kPid, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &pid, &info, nullptr)))
      state.SkipWithError("first call failed");
    state.PauseTiming();
    app->Release();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartServer)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char **argv) {
  // A registry and a bus of the benchmark's own, never the user's.
  char dir[] = "/tmp/tolven-bench-XXXXXX";
  if (!mkdtemp(dir)) return 2;
  setenv("TOLVEN_REGISTRY_DIR", dir, 1);
  setenv("TOLVEN_TEST_DIR", dir, 1);
  int rc = 1;
  {
    tolven::ole::testing::PrivateBus bus;
    if (!bus.ok()) return 2;
    char *regArgv[] = {const_cast<char *>(OLE_TEST_SERVER), const_cast<char *>("/RegServer"), nullptr};
    pid_t pid;
    int status = 0;
    if (posix_spawn(&pid, OLE_TEST_SERVER, nullptr, nullptr, regArgv, environ) != 0) return 2;
    waitpid(pid, &status, 0);
    OleInitialize(nullptr);
    if (FAILED(CoCreateInstance(kClsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                reinterpret_cast<void **>(&g_app))))
      return 2;
    VARIANT service;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXCEPINFO info;
    if (FAILED(g_app->Invoke(kRawService, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &service, &info, nullptr)))
      return 2;
    g_rawService = QString::fromUtf8(service.bstrVal);
    VariantClear(&service);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_app) g_app->Release();
    OleUninitialize();
    rc = 0;
  }
  std::filesystem::remove_all(dir);
  return rc;
}
