// A small automation server for the tests and the benchmark.  Switches: /RegServer,
// /UnregServer, /Automation; /Silent runs without ever taking its bus name.  Besides its
// dispatch objects it answers a plain method, Echo2(s, s) -> s at /raw, so that the benchmark can
// compare a raw call with an Invoke of the same payload.
#include "testserver.h"

#include <ole/oleserver.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <strings.h>
#include <thread>
#include <unistd.h>

using namespace tolven::ole;
using namespace oletest;

namespace {

// Serves as the raw side of the benchmark. Returning false tells QtDBus that the message was not
// handled, so a caller of another member gets no made-up answer.
struct RawEcho final : QDBusVirtualObject {
  QString introspect(const QString &) const override { return {}; }
  bool handleMessage(const QDBusMessage &msg, const QDBusConnection &conn) override {
    // Only the member name and the argument count are checked. Both arguments go through toString,
    // so "ab" and "cd" come back as "abcd".
    if (msg.member() != QLatin1String("Echo2") || msg.arguments().size() != 2) return false;
    conn.send(msg.createReply(msg.arguments()[0].toString() + msg.arguments()[1].toString()));
    return true;
  }
};

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  CAutomationServer server(kProgId, kClsid, "Tolven test server");
  // The registration switches end the process here, before anything is published. Other outcomes
  // fall through to the server proper.
  switch (server.ParseCommandLine(argc, argv)) {
    case CAutomationServer::DidRegister:
    case CAutomationServer::DidUnregister:
      return 0;
    case CAutomationServer::Failed:
      return 1;
    default:
      break;
  }
  for (int i = 1; i < argc; ++i)
    if (!strcasecmp(argv[i], "/Silent")) {
      // This wait comes before Publish, so a client sees a live process that offers no object. The
      // time limit ends the process even if nobody kills it.
      std::this_thread::sleep_for(std::chrono::seconds(60));
      return 0;
    }

  // The handlers below capture these locals by reference, so they must stay in main's scope until
  // app.exec() returns.
  std::string name = "unnamed";
  bool visible = false;
  int visits = 0;
  std::string lastVisit;

  CServerObject visitor;
  visitor.DefineMethod(
      kVisit,
      [&](const ServerArgs &a) -> ServerValue {
        // A visit with "doc", "x", 0 and 2 stores "doc/x/0/2". The counter is raised before it is
        // returned, so the first visit answers 1.
        lastVisit = ArgText(a, 0) + "/" + ArgText(a, 1) + "/" + std::to_string(ArgInt(a, 2)) + "/" +
                    std::to_string(ArgInt(a, 3));
        return int32_t(++visits);
      },
      4);
  visitor.DefineProperty(kLastVisit, [&]() -> ServerValue { return lastVisit; });

  CServerObject application;
  application.DefineMethod(
      kDescribe,
      [](const ServerArgs &a) -> ServerValue {
        return ArgText(a, 0) + "|" + (ArgBool(a, 1) ? "T" : "F") + "|" +
               std::to_string(ArgInt(a, 2));
      },
      3);
  application.DefineMethod(
      kNegate, [](const ServerArgs &a) -> ServerValue { return !ArgBool(a, 0); }, 1);
  application.DefineMethod(
      kTwice, [](const ServerArgs &a) -> ServerValue { return int32_t(2 * ArgInt(a, 0)); }, 1);
  application.DefineProperty(
      kName, [&]() -> ServerValue { return name; },
      [&](const ServerValue &v) {
        // Only the string alternative is taken. The throw comes before the assignment, so a
        // refused write leaves the old name in place.
        const std::string *text = std::get_if<std::string>(&v);
        if (!text) throw DispatchResult{DISP_E_TYPEMISMATCH};
        name = *text;
      });
  // The setter wraps its single value in an argument list, so that ArgBool reads it just as it
  // reads a method's argument.
  application.DefineProperty(
      kVisible, [&]() -> ServerValue { return visible; },
      [&](const ServerValue &v) { visible = ArgBool({v}, 0); });
  // Each read hands out the same object on main's stack, so the visit count runs on across reads.
  application.DefineProperty(kVisitor, [&]() -> ServerValue { return &visitor; });
  // The body only throws, so the return type must be spelled out; it would otherwise be deduced as
  // void.
  application.DefineMethod(kFail, [](const ServerArgs &) -> ServerValue {
    throw DispatchError{42, "TestServer", "It broke", 0};
  });
  application.DefineMethod(
      kSleep,
      [](const ServerArgs &a) -> ServerValue {
        std::this_thread::sleep_for(std::chrono::milliseconds(ArgInt(a, 0)));
        return {};
      },
      1);
  application.DefineProperty(kPid, []() -> ServerValue { return int32_t(getpid()); });
  application.DefineProperty(kHolds, [&]() -> ServerValue { return int32_t(server.References()); });
  application.DefineMethod(
      kEcho2, [](const ServerArgs &a) -> ServerValue { return ArgText(a, 0) + ArgText(a, 1); }, 2);

  // The plain method lives on a connection of its own; its unique name is a property.
  RawEcho raw;
  // The bus assigns the unique name, so clients cannot know it beforehand and must read
  // kRawService first. raw is declared before the connection is given its address and lives until
  // main ends.
  QDBusConnection plain = QDBusConnection::sessionBus();
  plain.registerVirtualObject(QStringLiteral("/raw"), &raw);
  application.DefineProperty(kRawService,
                             [&]() -> ServerValue { return plain.baseService().toStdString(); });

  // Publishing comes last, so that the first client finds every member defined. Exit code 2 tells
  // this failure from a bad command line, which gives 1.
  if (FAILED(server.Publish(&application))) return 2;
  return app.exec();
}
