// Automation speed: one Invoke with two string arguments beside plain calls with the same
// payload to the same server process, through QtDBus and through sd-bus (the raw peer), and
// CreateDispatch up to the first answer when the server has to be started.  Runs on a private
// bus with a private registry, both gone when the program ends.
#include "testserver.h"

#include "side_by_side.h"

#include <ole/ole2.h>
#include <ole/oletesting.h>

#include <QDBusConnection>
#include <QDBusMessage>

#include <benchmark/benchmark.h>
#include <systemd/sd-bus.h>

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

// The application object of the shared server, bound again when an earlier run (the server
// start, any repetition of it) let it go; the server's raw service name with it.
bool Bind(benchmark::State &state) {
  if (g_app) return true;
  if (FAILED(CoCreateInstance(kClsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                              reinterpret_cast<void **>(&g_app)))) {
    g_app = nullptr;
    state.SkipWithError("CreateDispatch failed");
    return false;
  }
  VARIANT service;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXCEPINFO info;
  if (FAILED(g_app->Invoke(kRawService, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &service, &info,
                           nullptr)) ||
      service.vt != VT_BSTR) {
    state.SkipWithError("no raw service");
    return false;
  }
  g_rawService = QString::fromUtf8(service.bstrVal);
  VariantClear(&service);
  return true;
}

// One Invoke of Echo2("alpha", "beta").
void InvokeEcho(benchmark::State &state) {
  VARIANT args[2] = {Text("beta"), Text("alpha")};  // last to first
  DISPPARAMS params{args, nullptr, 2, 0};
  VARIANT result;
  EXCEPINFO info;
  if (FAILED(
          g_app->Invoke(kEcho2, IID_NULL, 0, DISPATCH_METHOD, &params, &result, &info, nullptr)) ||
      result.vt != VT_BSTR || std::strcmp(result.bstrVal, "alphabeta") != 0)
    state.SkipWithError("Invoke failed");
  VariantClear(&result);
  VariantClear(&args[0]);
  VariantClear(&args[1]);
}

QDBusConnection QtBus() {
  return QDBusConnection::connectToBus(
      QString::fromLocal8Bit(std::getenv("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("bench-raw"));
}

void QtEcho(benchmark::State &state, const QDBusConnection &bus) {
  QDBusMessage call = QDBusMessage::createMethodCall(g_rawService, QStringLiteral("/raw"),
                                                     QString(), QStringLiteral("Echo2"));
  call << QStringLiteral("alpha") << QStringLiteral("beta");
  QDBusMessage reply = bus.call(call, QDBus::Block);
  if (reply.type() != QDBusMessage::ReplyMessage ||
      reply.arguments().value(0).toString() != "alphabeta")
    state.SkipWithError("QtDBus call failed");
}

// A plain sd-bus client connection to the private bus.
struct SdBus {
  sd_bus *bus = nullptr;
  std::string service;
  explicit SdBus(benchmark::State &state) : service(g_rawService.toStdString()) {
    if (sd_bus_new(&bus) < 0 ||
        sd_bus_set_address(bus, std::getenv("DBUS_SESSION_BUS_ADDRESS")) < 0 ||
        sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0)
      state.SkipWithError("sd-bus cannot connect");
  }
  ~SdBus() { sd_bus_flush_close_unref(bus); }
};

void SdEcho(benchmark::State &state, SdBus &sd) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message *reply = nullptr;
  const char *text = nullptr;
  if (sd_bus_call_method(sd.bus, sd.service.c_str(), "/raw", nullptr, "Echo2", &error, &reply, "ss",
                         "alpha", "beta") < 0 ||
      sd_bus_message_read(reply, "s", &text) < 0 || std::strcmp(text, "alphabeta") != 0)
    state.SkipWithError("sd-bus call failed");
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
}

void BM_Invoke(benchmark::State &state) {
  if (!Bind(state)) return;
  for (auto _ : state) InvokeEcho(state);
}
BENCHMARK(BM_Invoke)->Unit(benchmark::kMicrosecond);

void BM_RawQtDBus(benchmark::State &state) {
  if (!Bind(state)) return;
  const QDBusConnection bus = QtBus();
  for (auto _ : state) QtEcho(state, bus);
}
BENCHMARK(BM_RawQtDBus)->Unit(benchmark::kMicrosecond);

void BM_RawSdBus(benchmark::State &state) {
  if (!Bind(state)) return;
  SdBus sd(state);
  if (state.error_occurred()) return;
  for (auto _ : state) SdEcho(state, sd);
}
BENCHMARK(BM_RawSdBus)->Unit(benchmark::kMicrosecond);

// The three alternated call by call, so all see the same load: counters ours_ns, qtdbus_ns,
// sdbus_ns and each peer's time over ours.
void BM_InvokeBesideRaw(benchmark::State &state) {
  if (!Bind(state)) return;
  const QDBusConnection bus = QtBus();
  SdBus sd(state);
  if (state.error_occurred()) return;
  const char *const peers[] = {"qtdbus", "sdbus"};
  tolven::bench::SideBySide(
      state, 1, peers, [&] { InvokeEcho(state); }, [&] { QtEcho(state, bus); },
      [&] { SdEcho(state, sd); });
}
BENCHMARK(BM_InvokeBesideRaw)->Unit(benchmark::kMicrosecond);

bool ServerRunning() {
  IUnknown *unknown = nullptr;
  if (FAILED(GetActiveObject(kClsid, nullptr, &unknown))) return false;
  unknown->Release();
  return true;
}

// CreateDispatch of a class whose server is not running, up to the first answered call.
void BM_StartServer(benchmark::State &state) {
  if (g_app) g_app->Release();  // the shared server ends once nobody holds it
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
  // The options first: --help and bad options end the program before anything is started.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  // A registry and a bus of the benchmark's own, never the user's.
  char dir[] = "/tmp/tolven-bench-XXXXXX";
  if (!mkdtemp(dir)) return 2;
  struct RemoveTree {
    const char *dir;
    ~RemoveTree() { std::filesystem::remove_all(dir); }
  } removeTree{dir};
  setenv("TOLVEN_REGISTRY_DIR", dir, 1);
  setenv("TOLVEN_TEST_DIR", dir, 1);

  tolven::ole::testing::PrivateBus bus;
  if (!bus.ok()) return 2;
  char *regArgv[] = {const_cast<char *>(OLE_TEST_SERVER), const_cast<char *>("/RegServer"),
                     nullptr};
  pid_t pid;
  int status = 0;
  if (posix_spawn(&pid, OLE_TEST_SERVER, nullptr, nullptr, regArgv, environ) != 0) return 2;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 2;
  OleInitialize(nullptr);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_app) g_app->Release();
  g_app = nullptr;
  OleUninitialize();
  return 0;
}
