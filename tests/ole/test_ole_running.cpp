// Finding and starting servers, the holds that keep them alive, the running-object table,
// a server inside the calling process, and what happens without a bus.
#include "oletest.h"

#include <ole/oleserver.h>
#include <win32/winreg.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QXmlStreamReader>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

using namespace oletest;

namespace {

// Uses Call directly instead of a dispatch driver, so it works on any interface pointer. A VT_I4
// result owns no memory, so it needs no VariantClear.
LONG IntProperty(IDispatch *object, DISPID id) {
  VARIANT result;
  EXPECT_EQ(S_OK, Call(object, id, DISPATCH_PROPERTYGET, {}, &result));
  EXPECT_EQ(VT_I4, result.vt);
  return result.lVal;
}

// Returns a reference that the caller must release, or null on failure. The reason for a failure
// is lost unless hr is passed.
IDispatch *Create(REFCLSID clsid = kClsid, HRESULT *hr = nullptr) {
  IDispatch *object = nullptr;
  HRESULT rc = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                reinterpret_cast<void **>(&object));
  if (hr) *hr = rc;
  return object;
}

// Stores the command line used to start the server of a class, replacing one already there. Unlike
// SetClassesText in the class tests, it stores the terminator too.
void RegisterCommand(const char *clsidText, const char *command) {
  const std::string key = std::string("CLSID\\") + clsidText + "\\LocalServer32";
  HKEY h;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE,
                                           nullptr, &h, nullptr));
  ASSERT_EQ(ERROR_SUCCESS,
            RegSetValueExA(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(command),
                           DWORD(strlen(command) + 1)));
  RegCloseKey(h);
}

// Sets the call limit for one scope. If the variable was not set before, the destructor sets it to
// 5000 rather than removing it. Servers started within the scope inherit the value through the
// environment.
class Timeout {
 public:
  explicit Timeout(const char *ms) {
    if (const char *v = std::getenv("TOLVEN_OLE_TIMEOUT_MS")) m_saved = v;
    setenv("TOLVEN_OLE_TIMEOUT_MS", ms, 1);
  }
  ~Timeout() { setenv("TOLVEN_OLE_TIMEOUT_MS", m_saved.c_str(), 1); }

 private:
  std::string m_saved = "5000";
};

using Running = BusTest;

// Whether a process has ended (a child not yet reaped counts as ended).
bool Ended(pid_t pid) {
  // No entry in /proc means the process is gone. Otherwise the third field of its stat line is the
  // state, where Z is a process that ended but was not reaped and X a dead one. Fields read with a
  // star are not counted, so n == 1 means the state was read.
  FILE *f = fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!f) return true;
  char state = '?';
  const int n = fscanf(f, "%*d %*s %c", &state);
  fclose(f);
  return n == 1 && (state == 'Z' || state == 'X');
}

}  // namespace

TEST_F(Running, ActiveObjectIsFoundAndOnlyOneServerStarts) {
  IUnknown *active = nullptr;
  // GetActiveObject only looks for a server and never starts one, so it must fail here even though
  // the class is registered.
  EXPECT_EQ(MK_E_UNAVAILABLE, GetActiveObject(kClsid, nullptr, &active));
  EXPECT_EQ(nullptr, active);

  IDispatch *first = Create();
  ASSERT_NE(nullptr, first);
  const LONG pid = IntProperty(first, kPid);

  ASSERT_EQ(S_OK, GetActiveObject(kClsid, nullptr, &active));
  IDispatch *viaActive = nullptr;
  ASSERT_EQ(S_OK, active->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&viaActive)));
  // The two interfaces hold separate references, so this one can go while viaActive stays usable.
  active->Release();
  EXPECT_EQ(pid, IntProperty(viaActive, kPid));

  IDispatch *second = Create();
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(pid, IntProperty(second, kPid));
  // The holds are first, viaActive and second, all on one process; active has been released
  // already.
  EXPECT_EQ(3, IntProperty(second, kHolds));

  // Started for automation, the server ends once its last client lets go.
  first->Release();
  viaActive->Release();
  // One hold is still left, so the server must stay. Only the release after this may end it.
  EXPECT_TRUE(ServerRunning());
  second->Release();
  EXPECT_TRUE(Eventually([] { return !ServerRunning(); }));
}

TEST_F(Running, ServerStartedForAutomationEndsWhenNobodyComesOrTheBusGoes) {
  {
    // Must be set before the spawn, since the server gets its limit from the environment it is
    // started with. The block ends before Create below, which then runs with the normal limit.
    Timeout shortly("300");
    char *argv[] = {const_cast<char *>(OLE_TEST_SERVER), const_cast<char *>("/Automation"),
                    nullptr};
    pid_t pid;
    ASSERT_EQ(0, posix_spawn(&pid, OLE_TEST_SERVER, nullptr, nullptr, argv, environ));
    // Nobody binds to it: it ends by itself, after having published (status 0, not 2).
    int status = -1;
    // With WNOHANG waitpid returns 0 while the server runs and its pid once it has ended, which
    // reaps it and fills in status.
    EXPECT_TRUE(Eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  IDispatch *app = Create();
  ASSERT_NE(nullptr, app);
  // The process id has to be asked for now: once the bus has stopped, the server cannot be called
  // any more. For the same reason Ended looks in /proc and not on the bus.
  const pid_t held = IntProperty(app, kPid);
  bus.Stop();
  EXPECT_TRUE(Eventually([&] { return Ended(held); }));
  app->Release();
}

// Letting go of an automation server and creating one again at once: the next server, or the
// old one kept alive by the new hold, answers, never one that is on its way out.
TEST_F(Running, CreateRightAfterTheLastReleaseReachesALiveServer) {
  // The outcome depends on timing, so the sequence is repeated. The property call matters as much
  // as Create: it proves that the server bound to still answers.
  for (int i = 0; i < 5; ++i) {
    IDispatch *app = Create();
    ASSERT_NE(nullptr, app) << i;
    EXPECT_GT(IntProperty(app, kPid), 0) << i;
    app->Release();
  }
}

// A standard tool takes a hold and leaves the bus without letting go: the hold goes with it.
TEST_F(Running, ClientThatLeavesTheBusDropsItsHolds) {
  // This hold keeps the server alive for the whole test, so its count can still be read after the
  // tool has left.
  IDispatch *app = Create();
  ASSERT_NE(nullptr, app);
  // The tool knows nothing of this library, so it addresses the server by its bus name and calls
  // AddRef on the object by its path. Waiting for the reply (--print-reply) means that exit status
  // 0 proves the hold was taken.
  const std::string dest = "--dest=" + tolven::ole::BusNameOfClass(kClsid);
  char *argv[] = {const_cast<char *>("dbus-send"),
                  const_cast<char *>("--session"),
                  const_cast<char *>("--print-reply"),
                  const_cast<char *>(dest.c_str()),
                  const_cast<char *>("/org/tolven/ole/0"),
                  const_cast<char *>("org.tolven.ole.Dispatch.AddRef"),
                  nullptr};
  pid_t pid;
  ASSERT_EQ(0, posix_spawnp(&pid, "dbus-send", nullptr, nullptr, argv, environ));
  int status = -1;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The server learns of the departure from the bus some time after the tool has exited, so the
  // count is polled until only the hold of app is left.
  EXPECT_TRUE(Eventually([&] { return IntProperty(app, kHolds) == 1; }));
  app->Release();
}

TEST_F(Running, ServersThatCannotStartFailCleanly) {
  // Limits how long Create waits for a server that never appears, which would otherwise cost the
  // normal limit.
  Timeout shortly("500");
  const std::string silent = std::string(OLE_TEST_SERVER) + " /Silent";
  // The cases fail at different stages: no command at all, a program that does not exist, one that
  // exits at once, and the test server run with /Silent. Only the first counts as not registered;
  // the others are failures to start.
  struct Case {
    const char *clsid;
    const char *command;  // null: no LocalServer32
    HRESULT expected;
  } cases[] = {
      {"{11111111-0000-0000-0000-000000000001}", nullptr, REGDB_E_CLASSNOTREG},
      {"{11111111-0000-0000-0000-000000000002}", "/nonexistent/server", CO_E_SERVER_EXEC_FAILURE},
      {"{11111111-0000-0000-0000-000000000003}", "/bin/false", CO_E_SERVER_EXEC_FAILURE},
      {"{11111111-0000-0000-0000-000000000004}", silent.c_str(), CO_E_SERVER_EXEC_FAILURE},
  };
  for (const Case &c : cases) {
    if (c.command) RegisterCommand(c.clsid, c.command);
    CLSID clsid;
    ASSERT_EQ(S_OK, CLSIDFromString(c.clsid, &clsid));
    HRESULT hr;
    EXPECT_EQ(nullptr, Create(clsid, &hr));
    EXPECT_EQ(c.expected, hr) << c.clsid;
  }
}

// Whoever owns the class's bus name is called only when it runs the registered program: a copy
// elsewhere is refused before any call.  The registered program is compared by its real path,
// so a registration through a link, with arguments after it, is served.
TEST_F(Running, OnlyTheRegisteredProgramIsCalled) {
  Impostor impostor;
  // Without this wait the calls below could run before the copy owns the name, and Create would
  // start the registered program instead of being refused.
  ASSERT_TRUE(impostor.Serving());
  testing::internal::CaptureStderr();
  IUnknown *active = nullptr;
  EXPECT_EQ(E_ACCESSDENIED, GetActiveObject(kClsid, nullptr, &active));
  EXPECT_EQ(nullptr, active);
  HRESULT hr = S_OK;
  EXPECT_EQ(nullptr, Create(kClsid, &hr));
  EXPECT_EQ(E_ACCESSDENIED, hr);
  // Reading the captured text also ends the capture, so the second refusal further down needs a
  // capture of its own.
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, said.find(tolven::ole::BusNameOfClass(kClsid))) << said;
  EXPECT_NE(std::string::npos, said.find(impostor.path)) << said;
  // With no program registered at all, nobody is the right one.
  char clsidText[40];
  StringFromGUID2(kClsid, clsidText, sizeof clsidText);
  // The copy still owns the name at this point. With the command gone there is no program to
  // compare it with, and the class must stay refused rather than accept whoever is there.
  ASSERT_EQ(ERROR_SUCCESS,
            RegDeleteKeyA(HKEY_CLASSES_ROOT,
                          (std::string("CLSID\\") + clsidText + "\\LocalServer32").c_str()));
  testing::internal::CaptureStderr();
  EXPECT_EQ(E_ACCESSDENIED, GetActiveObject(kClsid, nullptr, &active));
  EXPECT_NE(std::string::npos,
            testing::internal::GetCapturedStderr().find("no program is registered"));
  // The name must be free before the linked server starts, or the copy would still be found in its
  // place.
  impostor.Stop();

  // The link has a blank in its name, so the command has to quote the path to keep it apart from
  // /Extra. The running program's real path is OLE_TEST_SERVER, which matches only if the link is
  // resolved before comparing.
  const std::string link = tolven::test::FreshDir("linked") + "/test server";
  ASSERT_EQ(0, symlink(OLE_TEST_SERVER, link.c_str()));
  RegisterCommand(clsidText, ("\"" + link + "\" /Extra").c_str());
  IDispatch *app = Create(kClsid, &hr);
  ASSERT_NE(nullptr, app) << std::hex << hr;
  EXPECT_GT(IntProperty(app, kPid), 0);
  app->Release();
}

TEST_F(Running, TableListsRunningServersAndTheirFailures) {
  IDispatch *app = Create();
  ASSERT_NE(nullptr, app);
  const LONG pid = IntProperty(app, kPid);

  IRunningObjectTable *table = nullptr;
  ASSERT_EQ(S_OK, GetRunningObjectTable(0, &table));
  IBindCtx *context = nullptr;
  ASSERT_EQ(S_OK, CreateBindCtx(0, &context));
  IEnumMoniker *list = nullptr;
  ASSERT_EQ(S_OK, table->EnumRunning(&list));
  IMoniker *found = nullptr;
  // The loop has no release in its header because a matching moniker is kept for later. If several
  // match, the earlier one is released and the last is kept; the others are released at once. The
  // name starts as null, so freeing it is harmless when GetDisplayName fails.
  for (IMoniker *m = nullptr; list->Next(1, &m, nullptr) == S_OK;) {
    LPOLESTR name = nullptr;
    if (SUCCEEDED(m->GetDisplayName(context, nullptr, &name)) && strstr(name, kProgId)) {
      if (found) found->Release();
      found = m;
    } else {
      m->Release();
    }
    CoTaskMemFree(name);
  }
  list->Release();
  ASSERT_NE(nullptr, found);

  IUnknown *object = nullptr;
  // The object is looked up through the kept moniker and must lead to the same process as the one
  // created above.
  ASSERT_EQ(S_OK, table->GetObject(found, &object));
  IDispatch *viaTable = nullptr;
  ASSERT_EQ(S_OK, object->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&viaTable)));
  object->Release();
  EXPECT_EQ(pid, IntProperty(viaTable, kPid));
  viaTable->Release();

  // The server goes between the enumeration and the use of its moniker.
  kill(pid, SIGKILL);
  ASSERT_TRUE(Eventually([] { return !ServerRunning(); }));
  LPOLESTR name = nullptr;
  EXPECT_EQ(MK_E_UNAVAILABLE, found->GetDisplayName(context, nullptr, &name));
  EXPECT_EQ(MK_E_UNAVAILABLE, table->GetObject(found, &object));
  found->Release();

  // And the bus itself goes.
  bus.Stop();
  // Without a bus the table cannot be asked at all, which gives a different code from a missing
  // server. The table obtained earlier and a new request both fail, and the interfaces still held
  // can be released afterwards.
  EXPECT_EQ(RPC_E_DISCONNECTED, table->EnumRunning(&list));
  IRunningObjectTable *another = nullptr;
  EXPECT_EQ(RPC_E_DISCONNECTED, GetRunningObjectTable(0, &another));
  EXPECT_EQ(nullptr, another);
  table->Release();
  context->Release();
  app->Release();
}

// A server in the calling thread, with no event loop and no application object: calls are
// served at once instead of waiting on the bus.
// As someone with the standard bus tools would: find the server among the bus's names, walk
// its object tree by introspection from "/", and call Invoke on the object found.
TEST_F(Running, ServersAreFoundAndCalledWithPlainBusCalls) {
  IDispatch *app = Create();
  ASSERT_NE(nullptr, app);
  // A connection of its own, opened by address under a separate name, so the calls go over the bus
  // like those of a foreign program.
  QDBusConnection plain =
      QDBusConnection::connectToBus(QString::fromLocal8Bit(std::getenv("DBUS_SESSION_BUS_ADDRESS")),
                                    QStringLiteral("plain-tools"));
  ASSERT_TRUE(plain.isConnected());
  QString service;
  // The bus is private to this test and one server runs on it, so a name with this prefix can be
  // taken without further checks.
  for (const QString &name : plain.interface()->registeredServiceNames().value())
    if (name.startsWith(QLatin1String("org.tolven.ole."))) service = name;
  ASSERT_FALSE(service.isEmpty());

  // Paths still to be visited are kept on a stack that starts with the root. Each reply adds the
  // child nodes of its path, and the walk ends when the stack is empty.
  std::vector<QString> pending{QStringLiteral("/")}, dispatchObjects;
  while (!pending.empty()) {
    const QString path = pending.back();
    pending.pop_back();
    QDBusMessage reply = plain.call(QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Introspectable"),
        QStringLiteral("Introspect")));
    ASSERT_EQ(QDBusMessage::ReplyMessage, reply.type()) << path.toStdString();
    QXmlStreamReader xml(reply.arguments().value(0).toString());
    // The outer node element has depth 1 and what lies directly in it depth 2. Only start elements
    // raise the depth, so in <node><interface><method/></interface></node> the interface is looked
    // at, while the method at depth 3 is passed over.
    for (int depth = 0; !xml.atEnd();) {
      xml.readNext();
      if (xml.isEndElement()) --depth;
      if (!xml.isStartElement() || ++depth != 2) continue;
      const QString name = xml.attributes().value(QLatin1String("name")).toString();
      // The root is replaced by an empty text before joining: "/" and "org" give "/org", not
      // "//org", and "/org" and "tolven" give "/org/tolven".
      if (xml.name() == QLatin1String("node"))
        pending.push_back((path == QLatin1String("/") ? QString() : path) + '/' + name);
      else if (name == QLatin1String("org.tolven.ole.Dispatch"))
        dispatchObjects.push_back(path);
    }
  }
  ASSERT_EQ(1u, dispatchObjects.size());

  QDBusMessage call = QDBusMessage::createMethodCall(service, dispatchObjects[0],
                                                     QStringLiteral("org.tolven.ole.Dispatch"),
                                                     QStringLiteral("Invoke"));
  // The bus does not convert types, so the casts fix the id as a signed and the flags as an
  // unsigned 32-bit number. The arguments go first to last, unlike in DISPPARAMS, where Call has
  // to reverse them.
  call << int(kDescribe) << uint(DISPATCH_METHOD)
       << QVariantList{QVariant::fromValue(QDBusVariant(QStringLiteral("adder"))),
                       QVariant::fromValue(QDBusVariant(true)),
                       QVariant::fromValue(QDBusVariant(17))};
  QDBusMessage reply = plain.call(call);
  ASSERT_EQ(QDBusMessage::ReplyMessage, reply.type()) << reply.errorMessage().toStdString();
  // The result comes back as a list, here with a single element, so it must be unpacked before its
  // text can be compared.
  const QVariantList result = qdbus_cast<QVariantList>(reply.arguments().value(0));
  ASSERT_EQ(1, result.size());
  EXPECT_EQ("adder|T|17", result[0].toString().toStdString());
  QDBusConnection::disconnectFromBus(QStringLiteral("plain-tools"));
  app->Release();
}

TEST_F(Running, ServerInTheSameThreadAnswersWithoutAnEventLoop) {
  tolven::ole::CAutomationServer server(kProgId, kClsid);
  tolven::ole::CServerObject app;
  app.DefineMethod(
      kEcho2,
      [](const tolven::ole::ServerArgs &a) -> tolven::ole::ServerValue {
        return tolven::ole::ArgText(a, 0) + tolven::ole::ArgText(a, 1);
      },
      2);
  // An error thrown by the handler must not escape into this thread's caller; it reaches the
  // client as DISP_E_EXCEPTION, with 7 as the code and the two texts as source and description.
  app.DefineMethod(kFail, [](const tolven::ole::ServerArgs &) -> tolven::ole::ServerValue {
    throw tolven::ole::DispatchError{7, "Here", "Not today", 0};
  });
  ASSERT_EQ(S_OK, server.Publish(&app));

  // Create finds the class already served in this process, so no program is started and the server
  // counts one reference.
  IDispatch *object = Create();
  ASSERT_NE(nullptr, object);
  EXPECT_EQ(1, server.References());
  VARIANT result;
  // Call frees the two argument texts itself, but the text in the result belongs to the caller,
  // hence the VariantClear below.
  ASSERT_EQ(S_OK, Call(object, kEcho2, DISPATCH_METHOD, {Text("net "), Text("CLK")}, &result));
  ASSERT_EQ(VT_BSTR, result.vt);
  EXPECT_STREQ("net CLK", result.bstrVal);
  VariantClear(&result);

  EXCEPINFO info;
  ASSERT_EQ(DISP_E_EXCEPTION, Call(object, kFail, DISPATCH_METHOD, {}, &result, &info));
  EXPECT_EQ(7, info.wCode);
  EXPECT_STREQ("Here", info.bstrSource);
  EXPECT_STREQ("Not today", info.bstrDescription);
  // Because the test passes its own EXCEPINFO, Call leaves the texts alone and they have to be
  // freed here.
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  object->Release();

  // A second program cannot serve the class while this one does.
  tolven::ole::CAutomationServer rival(kProgId, kClsid);
  tolven::ole::CServerObject other;
  EXPECT_EQ(CO_E_SERVER_EXEC_FAILURE, rival.Publish(&other));
}

TEST(Initialisation, CountsPerThreadAndGuardsTheServerCalls) {
  IUnknown *unknown = nullptr;
  IDispatch *object = nullptr;
  IRunningObjectTable *table = nullptr;
  EXPECT_EQ(CO_E_NOTINITIALIZED, GetActiveObject(kClsid, nullptr, &unknown));
  EXPECT_EQ(CO_E_NOTINITIALIZED, CoCreateInstance(kClsid, nullptr, CLSCTX_ALL, IID_IDispatch,
                                                  reinterpret_cast<void **>(&object)));
  EXPECT_EQ(CO_E_NOTINITIALIZED, GetRunningObjectTable(0, &table));
  EXPECT_EQ(S_OK, OleInitialize(nullptr));
  // S_FALSE means the thread was initialised already, but the call still counts and needs its own
  // OleUninitialize.
  EXPECT_EQ(S_FALSE, OleInitialize(nullptr));
  OleUninitialize();
  // The other thread gets S_OK, not S_FALSE, although this one still has a count of 1. Its
  // OleUninitialize lowers only its own count.
  std::thread([] {
    EXPECT_EQ(S_OK, OleInitialize(nullptr));
    OleUninitialize();
  }).join();
  // Brings this thread's count from 1 to 0, so the server calls are refused again.
  OleUninitialize();
  EXPECT_EQ(CO_E_NOTINITIALIZED, GetActiveObject(kClsid, nullptr, &unknown));
}

TEST(NoBus, ClassLookupWorksAndServersFailCleanly) {
  tolven::ole::testing::NoBus none;
  // Registering touches only the registry and works without a bus. It is needed here so that
  // Create fails for want of a bus and not because the class is unknown.
  ASSERT_EQ(0, RunServer("/RegServer"));
  ASSERT_EQ(S_OK, OleInitialize(nullptr));
  CLSID clsid;
  EXPECT_EQ(S_OK, CLSIDFromProgID(kProgId, &clsid));
  IUnknown *unknown = nullptr;
  // Looking for a running server without a bus simply finds none, while starting one and asking
  // for the table give failures of their own.
  EXPECT_EQ(MK_E_UNAVAILABLE, GetActiveObject(clsid, nullptr, &unknown));
  HRESULT hr;
  EXPECT_EQ(nullptr, Create(clsid, &hr));
  EXPECT_EQ(CO_E_SERVER_EXEC_FAILURE, hr);
  IRunningObjectTable *table = nullptr;
  EXPECT_EQ(RPC_E_DISCONNECTED, GetRunningObjectTable(0, &table));
  OleUninitialize();
}
