/* The server side of automation: a program publishes objects with their dispatch tables on
 * the session bus and registers its class in HKEY_CLASSES_ROOT.
 *
 * Wire form (inspect or drive a server with gdbus or dbus-send):
 *   bus name     org.tolven.ole.Class_XXXXXXXX_XXXX_XXXX_XXXX_XXXXXXXXXXXX   (the class id)
 *   object path  /org/tolven/ole/0 for the application object, /org/tolven/ole/<n> for the
 *                objects it hands out
 *   interface    org.tolven.ole.Dispatch
 *     Invoke(i dispid, u kind, av args) -> (av result)
 *         kind: 1 method, 2 property get, 4 property put; args first to last; result empty
 *         for nothing, else one value: s text, b boolean, i 32-bit integer, o an object
 *     AddRef() / Release()   a client's hold on the server (see CAutomationServer)
 *   errors       org.tolven.ole.Exception (s description, s source, u code, i scode): the
 *                member failed and said why; org.tolven.ole.Error (s text, i hresult): the
 *                call itself was wrong (unknown member, wrong argument count or type)
 * For example:
 *   gdbus call --session --dest org.tolven.ole.Class_... --object-path /org/tolven/ole/0 \
 *     --method org.tolven.ole.Dispatch.Invoke 17 1 '[<"ADIR">, <"C:\\lib">]'
 *
 * Threads: objects are served on the thread that published them, which must run a Qt event
 * loop for other processes to reach them.  A client in the same process and thread is served
 * directly, without the loop, so a program may drive its own objects synchronously. */
#ifndef TOLVEN_OLE_OLESERVER_H
#define TOLVEN_OLE_OLESERVER_H

#include <ole/oleauto.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace tolven::ole {

class CServerObject;

/* One argument or result as a member sees it: nothing, boolean, 32-bit integer, text, or one
 * of this server's objects. */
using ServerValue = std::variant<std::monostate, bool, int32_t, std::string, CServerObject *>;
using ServerArgs = std::vector<ServerValue>;

/* Thrown by a member to report a failure; the client receives it as COleDispatchException
 * with these texts.  Any other exception a member throws is reported the same way with
 * its what() as the description. */
struct TOLVEN_EXPORT DispatchError {
  WORD code = 0;
  std::string source;
  std::string description;
  SCODE scode = 0;
};

/* Thrown by a member to fail the call with a plain result code (COleException at the client),
 * e.g. DISP_E_TYPEMISMATCH for an argument of the wrong kind. */
struct TOLVEN_EXPORT DispatchResult {
  HRESULT hr;
};

/* An object with a dispatch table.  Members are looked up by dispatch id; a method is called
 * for DISPATCH_METHOD, a property's getter for DISPATCH_PROPERTYGET (the getter also answers
 * a method call without arguments), its setter for DISPATCH_PROPERTYPUT.  The program owns
 * its objects; destroying one takes it off the bus. */
class TOLVEN_EXPORT CServerObject {
 public:
  using Method = std::function<ServerValue(const ServerArgs &)>;
  using Getter = std::function<ServerValue()>;
  using Setter = std::function<void(const ServerValue &)>;

  CServerObject();
  virtual ~CServerObject();
  CServerObject(const CServerObject &) = delete;
  CServerObject &operator=(const CServerObject &) = delete;

  /* nArgs < 0 accepts any count; otherwise a call with another count fails with
   * DISP_E_BADPARAMCOUNT before the method runs. */
  void DefineMethod(DISPID id, Method fn, int nArgs = -1);
  void DefineProperty(DISPID id, Getter get, Setter set = nullptr);

  /* Runs one member: S_OK, DISP_E_MEMBERNOTFOUND, DISP_E_BADPARAMCOUNT, DISP_E_EXCEPTION
   * (with *error filled), or the code of a DispatchResult. */
  HRESULT Dispatch(DISPID id, WORD kind, const ServerArgs &args, ServerValue *result,
                   DispatchError *error);

  /* The object's path once a server publishes it, else empty. */
  const std::string &Path() const { return m_path; }

 private:
  friend class CAutomationServer;
  struct Member {
    Method method;
    int nArgs = -1;
    Getter get;
    Setter set;
  };
  std::map<DISPID, Member> m_members;
  std::string m_path;
  class CAutomationServer *m_server = nullptr;
};

/* Helpers for members reading their arguments: the value of the wanted kind, else
 * DispatchResult thrown (DISP_E_BADPARAMCOUNT when there is no argument i,
 * DISP_E_TYPEMISMATCH when it is of another kind). */
TOLVEN_EXPORT const std::string &ArgText(const ServerArgs &args, size_t i);
TOLVEN_EXPORT bool ArgBool(const ServerArgs &args, size_t i);
TOLVEN_EXPORT int32_t ArgInt(const ServerArgs &args, size_t i);

/* One program's class: its registration and its presence on the bus.
 *
 * Lifetime: each client holds the server while it has a reference to any of its objects
 * (AddRef on binding, Release when its last local reference goes, and all of a client's holds
 * drop when the client leaves the bus).  A server started for automation (/Automation) quits
 * its event loop when the last hold goes, or when no client has come within the time-out
 * after start-up, or when it loses the bus; a server the user started stays until the user
 * ends it.  Quitting means leaving the bus and then QCoreApplication::quit(), unless
 * SetQuitHandler says otherwise. */
class TOLVEN_EXPORT CAutomationServer {
 public:
  /* What the command line asked for. */
  enum Mode { RunInteractive, RunAutomation, DidRegister, DidUnregister, Failed };

  CAutomationServer(const char *progId, REFCLSID clsid, const char *description = nullptr);
  ~CAutomationServer();
  CAutomationServer(const CAutomationServer &) = delete;
  CAutomationServer &operator=(const CAutomationServer &) = delete;

  /* Handles the switches (case-insensitive, '/' or '-'): /RegServer and /UnregServer do the
   * registration and return DidRegister/DidUnregister (or Failed); /Automation and /Embedding
   * return RunAutomation; anything else RunInteractive. */
  Mode ParseCommandLine(int argc, char **argv);

  /* HKEY_CLASSES_ROOT: <ProgID>\CLSID, CLSID\{...}\ProgID and CLSID\{...}\LocalServer32 =
   * command (the running program's own file in the platform's form when null). */
  HRESULT RegisterServer(LPCSTR command = nullptr);
  HRESULT UnregisterServer();

  /* Takes the class's bus name and publishes the application object at /org/tolven/ole/0.
   * CO_E_SERVER_EXEC_FAILURE when the bus cannot be reached or another program already
   * serves the class.  The object must outlive the server's presence (Revoke). */
  HRESULT Publish(CServerObject *application);
  /* Gives an object a path so it can be handed out (done by itself when a member returns an
   * object that has none). */
  void Expose(CServerObject *object);
  /* Leaves the bus: the name and every object go. */
  void Revoke();

  /* Whether the last hold going (or none coming) quits the event loop; on for RunAutomation. */
  void SetQuitWhenUnused(bool quit);
  /* Called instead of QCoreApplication::quit() when the server decides to end. */
  void SetQuitHandler(std::function<void()> handler);
  /* Current holds by clients. */
  LONG References() const;

  const std::string &BusName() const { return m_busName; }
  REFCLSID ClassId() const { return m_clsid; }

  struct State;

 private:
  friend class CServerObject;
  void Forget(CServerObject *object);
  std::string m_progId, m_description, m_busName;
  CLSID m_clsid;
  std::unique_ptr<State> m_state;
};

/* The bus name that serves a class. */
TOLVEN_EXPORT std::string BusNameOfClass(REFCLSID clsid);

}  // namespace tolven::ole

#endif
