// Internal to the automation layer: the process's bus connection, the wire names, the
// settings, and the client-side object that stands for a remote dispatch object.
#ifndef TOLVEN_PLATFORM_OLE_OLEBUS_H
#define TOLVEN_PLATFORM_OLE_OLEBUS_H

#include <ole/ole2.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariant>

#include <atomic>
#include <string>

namespace tolven::ole::detail {

inline constexpr const char *kInterface = "org.tolven.ole.Dispatch";
inline constexpr const char *kRootPath = "/org/tolven/ole";
inline constexpr const char *kAppPath = "/org/tolven/ole/0";
inline constexpr const char *kNamePrefix = "org.tolven.ole.Class_";
inline constexpr const char *kExceptionError = "org.tolven.ole.Exception";
inline constexpr const char *kResultError = "org.tolven.ole.Error";

// Milliseconds a call or a server start may take (TOLVEN_OLE_TIMEOUT_MS, default 10000).
int TimeoutMs();

// The session bus, connected again when the address changed or the link dropped; false when
// no bus can be reached.
bool SessionBus(QDBusConnection *bus);

// The unique name that owns a bus name, or empty when nobody does.
QString NameOwner(const QDBusConnection &bus, const QString &name);

// Whether OleInitialize is in effect on the calling thread.
bool ThreadInitialized();

// Class id <-> bus name "org.tolven.ole.Class_XXXXXXXX_XXXX_...".
QString BusName(REFCLSID clsid);
bool ClassOfBusName(const QString &name, CLSID *clsid);

// A value read off the wire: the variant's content, integers of any width that fit in 32 bits.
QVariant Unwrapped(const QVariant &value);
bool WireInteger(const QVariant &value, int32_t *out);

// Why the last GetActiveObject or CoCreateInstance of this thread refused a server, in
// words naming the bus name and the program found (empty when it did not); taking it clears it.
std::string TakeFailureText();

// Registry texts under HKEY_CLASSES_ROOT (default value of a key); false when absent.
bool ReadClassesText(const std::string &key, std::string *text);

// A dispatch object on the bus.  Binding tells the server it is held (AddRef on the wire);
// the last local Release tells it the hold has gone.
class RemoteDispatch final : public IDispatch {
 public:
  // S_OK and a new reference, or the code for a server that did not answer.
  static HRESULT Bind(const QDBusConnection &bus, const QString &service, const QString &path,
                      RemoteDispatch **out);

  HRESULT QueryInterface(REFIID riid, void **ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetTypeInfoCount(UINT *pctinfo) override;
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **ppTInfo) override;
  HRESULT GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override;
  HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS *pDispParams,
                 VARIANT *pVarResult, EXCEPINFO *pExcepInfo, UINT *puArgErr) override;

  const QString &Service() const { return m_service; }
  const QString &Path() const { return m_path; }

 private:
  RemoteDispatch(const QDBusConnection &bus, const QString &service, const QString &path);
  ~RemoteDispatch() = default;

  std::atomic<ULONG> m_refs{1};
  QDBusConnection m_bus;
  QString m_service;  // the server's unique name, so a successor never answers for it
  QString m_path;
};

// Maps an error reply to a result code; fills *info for a member's own failure.
HRESULT ErrorResult(const QDBusConnection &bus, const QString &service, const QDBusMessage &reply,
                    EXCEPINFO *info);

}  // namespace tolven::ole::detail

#endif
