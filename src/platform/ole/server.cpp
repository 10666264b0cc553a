// The server side: a program's objects answer Invoke on the bus under its class's name, the
// class is registered in HKEY_CLASSES_ROOT, and the holds of clients decide how long a
// server started for automation lives.
#include <ole/oleserver.h>

#include "olebus.h"

#include <win32/windows.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTimer>

#include <climits>
#include <cstring>
#include <optional>
#include <strings.h>

using namespace tolven::ole::detail;

namespace tolven::ole {

// ---- objects and their dispatch tables ----

CServerObject::CServerObject() = default;

// An object that dies while published must leave the path map, or a later call to its path would
// reach freed memory.
CServerObject::~CServerObject() {
  if (m_server) m_server->Forget(this);
}

// Defining an id again replaces its method. A method and a property may share one id, since they
// fill different fields of the same entry. A negative nArgs turns the count check off, for methods
// with optional arguments.
void CServerObject::DefineMethod(DISPID id, Method fn, int nArgs) {
  Member &m = m_members[id];
  m.method = std::move(fn);
  m.nArgs = nArgs;
}

// Without a setter the property is read-only, and a put to it ends in DISP_E_MEMBERNOTFOUND.
void CServerObject::DefineProperty(DISPID id, Getter get, Setter set) {
  Member &m = m_members[id];
  m.get = std::move(get);
  m.set = std::move(set);
}

// Finds the member, picks one of its functions by kind and turns whatever it throws into a result
// code. *error is filled only when the return is DISP_E_EXCEPTION.
HRESULT CServerObject::Dispatch(DISPID id, WORD kind, const ServerArgs &args, ServerValue *result,
                                DispatchError *error) {
  *result = std::monostate{};
  auto it = m_members.find(id);
  if (it == m_members.end()) return DISP_E_MEMBERNOTFOUND;
  const Member &m = it->second;
  try {
    // The order of the branches decides when several flags are set. With METHOD and PROPERTYGET
    // together, an id that has both a method and a getter runs the method.
    if ((kind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) && m.set) {
      if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
      m.set(args[0]);
    } else if ((kind & DISPATCH_METHOD) && m.method) {
      if (m.nArgs >= 0 && args.size() != size_t(m.nArgs)) return DISP_E_BADPARAMCOUNT;
      *result = m.method(args);
    } else if ((kind & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) && m.get) {
      // A getter also answers a plain METHOD call, for clients that cannot tell reading a property
      // from calling a function without arguments.
      if (!args.empty()) return DISP_E_BADPARAMCOUNT;
      *result = m.get();
    } else {
      return DISP_E_MEMBERNOTFOUND;
    }
  } catch (const DispatchError &e) {
    *error = e;
    return DISP_E_EXCEPTION;
  } catch (const DispatchResult &r) {
    // A member that throws has produced no result, so a success code inside the exception must not
    // pass as success.
    return FAILED(r.hr) ? r.hr : E_FAIL;
  } catch (const std::exception &e) {
    *error = DispatchError{0, std::string(), e.what(), E_FAIL};
    return DISP_E_EXCEPTION;
  }
  return S_OK;
}

namespace {

// Throws instead of returning a code, and Dispatch catches it. Member functions can therefore use
// the Arg helpers below without checking the count or the type themselves.
const ServerValue &Arg(const ServerArgs &args, size_t i) {
  if (i >= args.size()) throw DispatchResult{DISP_E_BADPARAMCOUNT};
  return args[i];
}

template <class T>
const T &ArgOf(const ServerArgs &args, size_t i) {
  // The type must match exactly; nothing is converted. The integer 1 is not accepted where a bool
  // is asked for.
  const T *v = std::get_if<T>(&Arg(args, i));
  if (!v) throw DispatchResult{DISP_E_TYPEMISMATCH};
  return *v;
}

}  // namespace

// The reference points into args, so copy the text if it is needed after the member returns.
const std::string &ArgText(const ServerArgs &args, size_t i) { return ArgOf<std::string>(args, i); }
bool ArgBool(const ServerArgs &args, size_t i) { return ArgOf<bool>(args, i); }
int32_t ArgInt(const ServerArgs &args, size_t i) { return ArgOf<int32_t>(args, i); }

std::string BusNameOfClass(REFCLSID clsid) { return BusName(clsid).toStdString(); }

// ---- the server's presence on the bus ----

// A member of an exported class is exported with it unless it says otherwise; the state is
// the library's own.
struct __attribute__((visibility("hidden"))) CAutomationServer::State final : QDBusVirtualObject {
  explicit State(CAutomationServer *o) : owner(o) {}

  CAutomationServer *owner;
  // Set exactly while the server is published: Publish refuses to run when it is set, and Revoke
  // clears it.
  std::optional<QDBusConnection> bus;
  // The pointers are not owned. Publish and Expose enter them, and Forget and Revoke take them
  // out.
  std::map<QString, CServerObject *> objects;  // by path
  // Starts at 1 because the application object has the path ending in 0. Revoke does not reset it,
  // so an old path is not given to another object later.
  int nextId = 1;
  // Counts holds per client, not per object, so that the holds of a client that vanishes can be
  // dropped together. total is the sum of these counts.
  std::map<QString, LONG> holds;  // by client
  LONG total = 0;
  // Separates "nobody has come yet" from "everybody has left", since total is 0 in both cases.
  bool everHeld = false;
  bool quitWhenUnused = false;
  // True while a Quit waits in the event queue, so a second one is not queued.
  bool quitting = false;
  std::function<void()> quit;
  QDBusServiceWatcher *watcher = nullptr;
  QTimer *busCheck = nullptr;

  QString introspect(const QString &path) const override;
  bool handleMessage(const QDBusMessage &msg, const QDBusConnection &conn) override;

  void Hold(const QString &client);
  void Drop(const QString &client, LONG n);
  void CheckUnused();
  void Quit(bool force);

  HRESULT FromWire(const QVariant &wire, ServerValue *out) const;
  QVariantList ToWire(const ServerValue &v);
};

QString CAutomationServer::State::introspect(const QString &path) const {
  if (path == QLatin1String(kRootPath)) {
    // The objects hang below the root: listed, so that tools walking the tree find them.
    QString nodes;
    // Lists only the last part of each path, so "/org/tolven/ole/3" becomes the node "3".
    for (const auto &entry : objects)
      nodes += QStringLiteral("<node name=\"%1\"/>").arg(entry.first.section('/', -1));
    return nodes;
  }
  if (!objects.count(path)) return {};
  return QStringLiteral(
      "<interface name=\"org.tolven.ole.Dispatch\">"
      "<method name=\"Invoke\"><arg name=\"dispid\" type=\"i\" direction=\"in\"/>"
      "<arg name=\"kind\" type=\"u\" direction=\"in\"/>"
      "<arg name=\"args\" type=\"av\" direction=\"in\"/>"
      "<arg name=\"result\" type=\"av\" direction=\"out\"/></method>"
      "<method name=\"AddRef\"/><method name=\"Release\"/>"
      "</interface>");
}

// Mirrors the client's ToWire. An object argument comes back as the server's own pointer, looked
// up by path, and a path that is no longer published gives a type mismatch.
HRESULT CAutomationServer::State::FromWire(const QVariant &wire, ServerValue *out) const {
  const QVariant v = Unwrapped(wire);
  int32_t n;
  if (v.metaType().id() == QMetaType::QString) {
    *out = v.toString().toStdString();
    return S_OK;
  }
  if (v.metaType().id() == QMetaType::Bool) {
    *out = v.toBool();
    return S_OK;
  }
  if (WireInteger(v, &n)) {
    *out = n;
    return S_OK;
  }
  if (v.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
    const QString path = qvariant_cast<QDBusObjectPath>(v).path();
    if (path == QLatin1String("/")) {
      *out = static_cast<CServerObject *>(nullptr);
      return S_OK;
    }
    auto it = objects.find(path);
    if (it == objects.end()) return DISP_E_TYPEMISMATCH;
    *out = it->second;
    return S_OK;
  }
  return DISP_E_BADVARTYPE;
}

// Gives a list of one value, or an empty list for a member that returns nothing.
QVariantList CAutomationServer::State::ToWire(const ServerValue &v) {
  if (std::holds_alternative<std::monostate>(v)) return {};
  if (auto *b = std::get_if<bool>(&v)) return {QVariant(*b)};
  if (auto *i = std::get_if<int32_t>(&v)) return {QVariant(int(*i))};
  if (auto *s = std::get_if<std::string>(&v))
    return {QVariant(QString::fromUtf8(s->data(), qsizetype(s->size())))};
  CServerObject *object = std::get<CServerObject *>(v);
  if (!object) return {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))};
  // An object a member returns gets its path here, the first time it is sent. This has to come
  // before Path() is read; an object that is already published keeps the path it has.
  owner->Expose(object);
  return {QVariant::fromValue(QDBusObjectPath(QString::fromStdString(object->Path())))};
}

namespace {

// Appends the code behind the message text, because the client reads the last argument as the
// result code.
QDBusMessage ResultError(const QDBusMessage &msg, const QString &text, HRESULT hr) {
  QDBusMessage e = msg.createErrorReply(QLatin1String(kResultError), text);
  QVariantList a = e.arguments();
  a << QVariant(int(hr));
  e.setArguments(a);
  return e;
}

QString ResultText(HRESULT hr) {
  switch (hr) {
    case DISP_E_MEMBERNOTFOUND:
      return QStringLiteral("Member not found.");
    case DISP_E_BADPARAMCOUNT:
      return QStringLiteral("Invalid number of parameters.");
    case DISP_E_TYPEMISMATCH:
      return QStringLiteral("Type mismatch.");
    case DISP_E_BADVARTYPE:
      return QStringLiteral("Bad variable type.");
    default:
      // Prints eight hex digits, so E_FAIL reads "Error 0x80004005."
      return QStringLiteral("Error 0x%1.").arg(uint(hr), 8, 16, QLatin1Char('0'));
  }
}

}  // namespace

// Receives the calls for the whole tree below the root. Returning false leaves a message to Qt,
// which is how introspection requests get answered; true means that it has been dealt with here.
bool CAutomationServer::State::handleMessage(const QDBusMessage &msg, const QDBusConnection &conn) {
  if (msg.type() != QDBusMessage::MethodCallMessage) return false;
  // D-Bus lets a caller leave the interface out, so an absent one is accepted.
  if (!msg.interface().isEmpty() && msg.interface() != QLatin1String(kInterface)) return false;
  auto it = objects.find(msg.path());
  if (it == objects.end()) {
    conn.send(msg.createErrorReply(QDBusError::UnknownObject,
                                   QStringLiteral("No object at %1").arg(msg.path())));
    return true;
  }
  const QString member = msg.member();
  // A call that names no sender is counted under this connection's own name.
  const QString client = msg.service().isEmpty() ? conn.baseService() : msg.service();
  if (member == QLatin1String("AddRef") || member == QLatin1String("Release")) {
    // The hold is counted before the reply goes out, so when the client's Bind returns, the server
    // already knows of it. Which object was addressed makes no difference to the count.
    if (member == QLatin1String("AddRef"))
      Hold(client);
    else
      Drop(client, 1);
    if (msg.isReplyRequired()) conn.send(msg.createReply());
    return true;
  }
  if (member != QLatin1String("Invoke")) {
    conn.send(msg.createErrorReply(QDBusError::UnknownMethod,
                                   QStringLiteral("No method %1").arg(member)));
    return true;
  }
  const QVariantList in = msg.arguments();
  if (in.size() != 3 || in[0].metaType().id() != QMetaType::Int ||
      in[1].metaType().id() != QMetaType::UInt) {
    conn.send(msg.createErrorReply(QDBusError::InvalidArgs,
                                   QStringLiteral("Invoke takes (i dispid, u kind, av args)")));
    return true;
  }
  ServerArgs args;
  // All arguments are converted before the member runs, so a bad one is refused with no side
  // effects.
  for (const QVariant &a : qdbus_cast<QVariantList>(in[2])) {
    ServerValue value;
    if (HRESULT hr = FromWire(a, &value); FAILED(hr)) {
      conn.send(ResultError(msg, ResultText(hr), hr));
      return true;
    }
    args.push_back(std::move(value));
  }
  ServerValue result;
  DispatchError error;
  // Read from the map before the call, because the member may publish or destroy objects. The
  // iterator is not used after this.
  CServerObject *object = it->second;
  const HRESULT hr =
      object->Dispatch(DISPID(in[0].toInt()), WORD(in[1].toUInt()), args, &result, &error);
  if (hr == DISP_E_EXCEPTION) {
    QDBusMessage e = msg.createErrorReply(QLatin1String(kExceptionError),
                                          QString::fromStdString(error.description));
    // Behind the description come source, code and scode, in the order ErrorResult picks them from
    // the end.
    QVariantList a = e.arguments();
    a << QVariant(QString::fromStdString(error.source)) << QVariant(uint(error.code))
      << QVariant(int(error.scode));
    e.setArguments(a);
    conn.send(e);
  } else if (FAILED(hr)) {
    conn.send(ResultError(msg, ResultText(hr), hr));
  } else {
    QDBusMessage reply = msg.createReply();
    // The list travels as a single array argument, also when it is empty.
    reply << QVariant(ToWire(result));
    conn.send(reply);
  }
  return true;
}

// The first hold of a client starts the watch on its bus name; later ones only raise the count.
// The server's own connection is not watched, since its leaving is handled by the bus check.
void CAutomationServer::State::Hold(const QString &client) {
  if (holds[client]++ == 0 && watcher && client != bus->baseService())
    watcher->addWatchedService(client);
  ++total;
  everHeld = true;
}

void CAutomationServer::State::Drop(const QString &client, LONG n) {
  auto it = holds.find(client);
  if (it == holds.end()) return;
  // Capped at what this client has, so one client cannot give back the holds of another. A client
  // with 3 holds that leaves the bus is dropped with INT32_MAX, which becomes 3, and total falls
  // by 3.
  n = std::min(n, it->second);
  it->second -= n;
  total -= n;
  if (it->second == 0) {
    // The entry goes at zero, so a client that returns counts as new and is watched again.
    holds.erase(it);
    if (watcher) watcher->removeWatchedService(client);
  }
  CheckUnused();
}

void CAutomationServer::State::CheckUnused() {
  if (quitWhenUnused && total == 0) Quit(false);
}

// Later, from the event loop, so the call that got us here is answered first.  A client may
// take a new hold meanwhile, which keeps the server; otherwise it leaves the bus before it
// ends, so that clients from now on start a new one instead of binding to this one.
void CAutomationServer::State::Quit(bool force) {
  if (quitting) return;
  quitting = true;
  // The state is the context object, so if it is destroyed first, the queued call is discarded
  // with it.
  QMetaObject::invokeMethod(
      this,
      [this, force] {
        // Cleared before the check, so that if a new hold keeps the server alive, the next time it
        // is unused can queue another Quit.
        quitting = false;
        // force skips the check for the case of a lost bus, where clients can no longer give their
        // holds back.
        if (!force && (!quitWhenUnused || total > 0)) return;
        owner->Revoke();
        if (quit)
          quit();
        else if (QCoreApplication::instance())
          QCoreApplication::quit();
      },
      Qt::QueuedConnection);
}

CAutomationServer::CAutomationServer(const char *progId, REFCLSID clsid, const char *description)
    : m_progId(progId ? progId : ""),
      m_description(description ? description : (progId ? progId : "")),
      m_busName(BusNameOfClass(clsid)),
      m_clsid(clsid),
      m_state(std::make_unique<State>(this)) {}

// Revoke clears the back pointers of the published objects, so those that outlive the server do
// not call Forget on it.
CAutomationServer::~CAutomationServer() { Revoke(); }

// Options start with "/" or "-" and ignore case; others are skipped. Registering or unregistering
// happens on the spot and ends the scan, so "-Automation -RegServer" returns DidRegister and does
// not turn on quitting when unused.
CAutomationServer::Mode CAutomationServer::ParseCommandLine(int argc, char **argv) {
  Mode mode = RunInteractive;
  for (int i = 1; i < argc; ++i) {
    const char *a = argv[i];
    if (*a != '/' && *a != '-') continue;
    ++a;
    if (!strcasecmp(a, "RegServer")) return SUCCEEDED(RegisterServer()) ? DidRegister : Failed;
    if (!strcasecmp(a, "UnregServer"))
      return SUCCEEDED(UnregisterServer()) ? DidUnregister : Failed;
    if (!strcasecmp(a, "Automation") || !strcasecmp(a, "Embedding")) mode = RunAutomation;
  }
  if (mode == RunAutomation) SetQuitWhenUnused(true);
  return mode;
}

namespace {

// Creates the key if needed and writes its default value. The stored size includes the terminator,
// as REG_SZ expects.
bool SetText(const std::string &key, const std::string &text) {
  HKEY h = nullptr;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS)
    return false;
  const LONG rc = RegSetValueExA(
      h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()), DWORD(text.size() + 1));
  RegCloseKey(h);
  return rc == ERROR_SUCCESS;
}

// A key that is already absent counts as deleted, so unregistering twice succeeds.
bool DeleteTree(const std::string &key) {
  const LONG rc = RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str());
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

}  // namespace

HRESULT CAutomationServer::RegisterServer(LPCSTR command) {
  // A backslash would split the program id into nested keys.
  if (m_progId.empty() || m_progId.find('\\') != std::string::npos) return CO_E_CLASSSTRING;
  std::string line;
  // A given command is stored as it is, so quoting a path with spaces is then up to the caller.
  if (command) {
    line = command;
  } else {
    char self[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    // A length that fills the buffer means that the path was cut off, and a truncated command must
    // not be registered.
    if (n == 0 || n >= sizeof self) return REGDB_E_WRITEREGDB;
    line.assign(self, n);
    // Without quotes, a path such as /opt/my app/server could be split at the space when the class
    // is started.
    if (line.find_first_of(" \t") != std::string::npos) line = "\"" + line + "\"";
  }
  char id[40];
  StringFromGUID2(m_clsid, id, sizeof id);
  const std::string classKey = std::string("CLSID\\") + id;
  // Stops at the first failure. The command is written last, so the class gets one only after its
  // other entries are in place.
  const bool ok = SetText(m_progId, m_description) && SetText(m_progId + "\\CLSID", id) &&
                  SetText(classKey, m_description) && SetText(classKey + "\\ProgID", m_progId) &&
                  SetText(classKey + "\\LocalServer32", line);
  return ok ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT CAutomationServer::UnregisterServer() {
  // This check also guards the deletion below: an empty key name would mean HKEY_CLASSES_ROOT
  // itself.
  if (m_progId.empty() || m_progId.find('\\') != std::string::npos) return CO_E_CLASSSTRING;
  char id[40];
  StringFromGUID2(m_clsid, id, sizeof id);
  // Both deletions run before either result is tested, so a failure of the first does not leave
  // the second undone.
  const bool progIdGone = DeleteTree(m_progId);
  const bool classGone = DeleteTree(std::string("CLSID\\") + id);
  return progIdGone && classGone ? S_OK : REGDB_E_WRITEREGDB;
}

// Makes the application object reachable at its fixed path and then claims the class's name. The
// object stays the caller's. Publishing again needs a Revoke first.
HRESULT CAutomationServer::Publish(CServerObject *application) {
  State &s = *m_state;
  if (!application) return E_INVALIDARG;
  if (s.bus) return E_UNEXPECTED;
  QDBusConnection bus(QString{});
  if (!SessionBus(&bus)) return CO_E_SERVER_EXEC_FAILURE;
  // SubPath routes everything below the root to the state, so objects exposed later need only a
  // map entry and no registration of their own.
  if (!bus.registerVirtualObject(QLatin1String(kRootPath), &s, QDBusConnection::SubPath))
    return CO_E_SERVER_EXEC_FAILURE;
  // Stored before the name is requested, because Revoke takes back the registration only when this
  // is set.
  s.bus = bus;
  application->m_path = kAppPath;
  application->m_server = this;
  s.objects[QLatin1String(kAppPath)] = application;
  // Objects first, then the name: whoever sees the name finds the objects ready.
  if (!bus.registerService(QString::fromStdString(m_busName))) {
    Revoke();
    return CO_E_SERVER_EXEC_FAILURE;
  }
  s.watcher =
      new QDBusServiceWatcher(QString(), bus, QDBusServiceWatcher::WatchForUnregistration, &s);
  // A client that crashes sends no Release; its name leaving the bus drops all its holds instead.
  QObject::connect(s.watcher, &QDBusServiceWatcher::serviceUnregistered, &s,
                   [&s](const QString &client) { s.Drop(client, INT32_MAX); });
  // Both timers need an event loop, so they are set up only when there is an application object.
  if (QCoreApplication::instance()) {
    // A server started for automation that nobody comes to, or that lost its bus, ends.
    QTimer::singleShot(TimeoutMs(), &s, [&s] {
      // Once a client has taken a hold, the end of the server is decided in Drop, and this single
      // check does nothing.
      if (!s.everHeld) s.CheckUnused();
    });
    s.busCheck = new QTimer(&s);
    QObject::connect(s.busCheck, &QTimer::timeout, &s, [&s] {
      if (s.quitWhenUnused && s.bus && !s.bus->isConnected()) s.Quit(true);
    });
    s.busCheck->start(250);
  }
  return S_OK;
}

// Gives an object its path, the first one being "/org/tolven/ole/1". An object already published
// here returns early, so clients keep seeing it under one path.
void CAutomationServer::Expose(CServerObject *object) {
  if (!object || object->m_server == this) return;
  State &s = *m_state;
  const QString path = QStringLiteral("%1/%2").arg(QLatin1String(kRootPath)).arg(s.nextId++);
  object->m_path = path.toStdString();
  object->m_server = this;
  s.objects[path] = object;
}

// Clients that still have the old path get UnknownObject from now on.
void CAutomationServer::Forget(CServerObject *object) {
  m_state->objects.erase(QString::fromStdString(object->m_path));
  object->m_path.clear();
  object->m_server = nullptr;
}

// Undoes Publish in reverse, the name first, so that new clients stop finding the server before
// its objects go. It also cleans up a Publish that failed halfway, and a second call finds nothing
// left to do.
void CAutomationServer::Revoke() {
  State &s = *m_state;
  if (s.bus) {
    s.bus->unregisterService(QString::fromStdString(m_busName));
    s.bus->unregisterObject(QLatin1String(kRootPath), QDBusConnection::UnregisterTree);
    s.bus.reset();
  }
  delete s.watcher;
  s.watcher = nullptr;
  delete s.busCheck;
  s.busCheck = nullptr;
  // The objects live on. With the back pointer cleared, their destructors leave this server alone,
  // and Expose can publish them again.
  for (auto &[path, object] : s.objects) {
    object->m_path.clear();
    object->m_server = nullptr;
  }
  s.objects.clear();
  // The holds are forgotten without calling CheckUnused, so revoking does not itself queue a Quit.
  // everHeld keeps its value.
  s.holds.clear();
  s.total = 0;
}

void CAutomationServer::SetQuitWhenUnused(bool quit) {
  m_state->quitWhenUnused = quit;
  // Before the first hold nothing is checked here, or a server just started would end before its
  // client could bind. The timer set in Publish covers that case.
  if (quit && m_state->everHeld) m_state->CheckUnused();
}

// The handler runs in place of QCoreApplication::quit, after the server has left the bus.
void CAutomationServer::SetQuitHandler(std::function<void()> handler) {
  m_state->quit = std::move(handler);
}

// Counts the holds that clients have taken over the bus, added up over all of them.
LONG CAutomationServer::References() const { return m_state->total; }

}  // namespace tolven::ole
