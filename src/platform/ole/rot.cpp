// The running-object table, read from the bus: every name of the form the class ids give is
// a running server, and its moniker names the class.  The table holds nothing itself; each
// enumeration is a snapshot of the bus at that moment.
#include "olebus.h"

#include <QDBusConnectionInterface>

#include <cstring>
#include <vector>

using namespace tolven::ole::detail;

namespace {

// The reference count shared by the classes below. An object starts with one reference, which
// belongs to whoever created it, and the protected destructor leaves Release as the way to end it.
template <class Interface>
class RefCounted : public Interface {
 public:
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    const ULONG left = --m_refs;
    if (!left) delete this;
    return left;
  }

 protected:
  virtual ~RefCounted() = default;
  // Serves classes that have a single interface besides IUnknown. A successful answer adds a
  // reference for the caller; a refusal sets the pointer to null.
  HRESULT Answer(REFIID riid, REFIID own, void **ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == own) {
      AddRef();
      *ppv = this;
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }

 private:
  std::atomic<ULONG> m_refs{1};
};

const IID kIID_IBindCtx = {0x0000000e, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID kIID_IMoniker = {0x0000000f, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID kIID_IEnumMoniker = {0x00000102, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID kIID_IRunningObjectTable = {0x00000010, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Carries no state, because the monikers here ignore the bind context they are given.
class BindCtx final : public RefCounted<IBindCtx> {
 public:
  HRESULT QueryInterface(REFIID riid, void **ppv) override {
    return Answer(riid, kIID_IBindCtx, ppv);
  }
};

// Keeps the class id and the bus name seen when the bus was listed, but no hold on the server.
// Whether it still runs is asked anew each time.
class ClassMoniker final : public RefCounted<IMoniker> {
 public:
  ClassMoniker(REFCLSID clsid, const QString &name) : m_clsid(clsid), m_name(name) {}

  HRESULT QueryInterface(REFIID riid, void **ppv) override {
    return Answer(riid, kIID_IMoniker, ppv);
  }

  // Gives "!" and the class id in braces, followed by a space and the program id if the class has
  // one registered, as in "!{...} Demo.App". The caller frees the text with CoTaskMemFree.
  HRESULT GetDisplayName(IBindCtx *, IMoniker *, LPOLESTR *ppszDisplayName) override {
    if (!ppszDisplayName) return E_POINTER;
    *ppszDisplayName = nullptr;
    // A moniker can outlive its server, so one from an older enumeration stops giving a name once
    // the bus name has no owner.
    if (IsRunning(nullptr, nullptr, nullptr) != S_OK) return MK_E_UNAVAILABLE;
    // A class id in braces takes 38 characters and a terminator, 39 bytes in all.
    char id[40];
    StringFromGUID2(m_clsid, id, sizeof id);
    std::string text = std::string("!") + id;
    LPOLESTR progId = nullptr;
    if (SUCCEEDED(ProgIDFromCLSID(m_clsid, &progId))) {
      text += ' ';
      text += progId;
      CoTaskMemFree(progId);
    }
    auto *copy = static_cast<char *>(CoTaskMemAlloc(text.size() + 1));
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    *ppszDisplayName = copy;
    return S_OK;
  }

  // S_FALSE covers both a name without an owner and a bus that cannot be reached.
  HRESULT IsRunning(IBindCtx *, IMoniker *, IMoniker *) override {
    // The connection is a placeholder that SessionBus replaces. The braces matter: with QString()
    // this line would declare a function.
    QDBusConnection bus(QString{});
    return SessionBus(&bus) && !NameOwner(bus, m_name).isEmpty() ? S_OK : S_FALSE;
  }

  HRESULT GetClassID(CLSID *pClassID) override {
    if (!pClassID) return E_POINTER;
    *pClassID = m_clsid;
    return S_OK;
  }

  // Refers into the moniker, so the result is valid only while the moniker lives.
  REFCLSID Class() const { return m_clsid; }

 private:
  CLSID m_clsid;
  QString m_name;
};

// Owns one reference to each moniker in it. The constructor takes over the references it is given
// without adding any, and the destructor gives them back.
class MonikerList final : public RefCounted<IEnumMoniker> {
 public:
  explicit MonikerList(std::vector<ClassMoniker *> items) : m_items(std::move(items)) {}
  ~MonikerList() override {
    for (ClassMoniker *m : m_items) m->Release();
  }

  HRESULT QueryInterface(REFIID riid, void **ppv) override {
    return Answer(riid, kIID_IEnumMoniker, ppv);
  }

  // With three items, Next(2) yields two and S_OK, and the following Next(2) yields one and
  // S_FALSE. The count may be omitted only for a single item, where the result code already tells
  // it. The caller releases each moniker received.
  HRESULT Next(ULONG celt, IMoniker **rgelt, ULONG *pceltFetched) override {
    if (!rgelt || (celt > 1 && !pceltFetched)) return E_INVALIDARG;
    ULONG n = 0;
    for (; n < celt && m_next < m_items.size(); ++n, ++m_next) {
      m_items[m_next]->AddRef();
      rgelt[n] = m_items[m_next];
    }
    if (pceltFetched) *pceltFetched = n;
    return n == celt ? S_OK : S_FALSE;
  }

  // The step is capped at what is left, so m_next does not pass the end and the subtraction cannot
  // wrap. At position 2 of 3, Skip(4) stops at 3 and returns S_FALSE.
  HRESULT Skip(ULONG celt) override {
    const size_t left = m_items.size() - m_next;
    m_next += std::min<size_t>(celt, left);
    return celt <= left ? S_OK : S_FALSE;
  }

  HRESULT Reset() override {
    m_next = 0;
    return S_OK;
  }

  // The copy shares the monikers, so it shows the same snapshot, but its position moves
  // independently from here on. The references are added first because the new list will release
  // them as its own.
  HRESULT Clone(IEnumMoniker **ppenum) override {
    if (!ppenum) return E_POINTER;
    for (ClassMoniker *m : m_items) m->AddRef();
    auto *copy = new MonikerList(m_items);
    copy->m_next = m_next;
    *ppenum = copy;
    return S_OK;
  }

 private:
  std::vector<ClassMoniker *> m_items;
  size_t m_next = 0;
};

class RunningObjects final : public RefCounted<IRunningObjectTable> {
 public:
  HRESULT QueryInterface(REFIID riid, void **ppv) override {
    return Answer(riid, kIID_IRunningObjectTable, ppv);
  }

  // Asks the bus daemon for all its names and keeps those that spell a class id. No server is
  // contacted, so one that hangs is still listed.
  HRESULT EnumRunning(IEnumMoniker **ppenumMoniker) override {
    if (!ppenumMoniker) return E_POINTER;
    *ppenumMoniker = nullptr;
    QDBusConnection bus(QString{});
    if (!SessionBus(&bus)) return RPC_E_DISCONNECTED;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    QDBusMessage reply = bus.call(call, QDBus::Block, TimeoutMs());
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
      return RPC_E_DISCONNECTED;
    std::vector<ClassMoniker *> items;
    for (const QString &name : reply.arguments().first().toStringList()) {
      CLSID clsid;
      // The reference a new moniker starts with passes to the list.
      if (ClassOfBusName(name, &clsid)) items.push_back(new ClassMoniker(clsid, name));
    }
    *ppenumMoniker = new MonikerList(std::move(items));
    return S_OK;
  }

  // Works only for monikers made by this table, since the class id comes from the concrete type.
  // Null and foreign monikers both fail the cast and give MK_E_NOOBJECT.
  HRESULT GetObject(IMoniker *pmkObjectName, IUnknown **ppunkObject) override {
    if (!ppunkObject) return E_POINTER;
    *ppunkObject = nullptr;
    auto *moniker = dynamic_cast<ClassMoniker *>(pmkObjectName);
    if (!moniker) return MK_E_NOOBJECT;
    return GetActiveObject(moniker->Class(), nullptr, ppunkObject);
  }

  // Goes through the interface, so unlike GetObject it takes a moniker of any class.
  HRESULT IsRunning(IMoniker *pmkObjectName) override {
    if (!pmkObjectName) return E_INVALIDARG;
    return pmkObjectName->IsRunning(nullptr, nullptr, nullptr);
  }
};

}  // namespace

// The bus is tried here although the table keeps no connection, so a caller learns at once that
// there is none. Each call returns a new table object, which the caller releases.
HRESULT GetRunningObjectTable(DWORD, LPRUNNINGOBJECTTABLE *pprot) {
  if (!pprot) return E_POINTER;
  *pprot = nullptr;
  if (!ThreadInitialized()) return CO_E_NOTINITIALIZED;
  QDBusConnection bus(QString{});
  if (!SessionBus(&bus)) return RPC_E_DISCONNECTED;
  *pprot = new RunningObjects;
  return S_OK;
}

// Needs neither an initialized thread nor a bus, because the context holds nothing.
HRESULT CreateBindCtx(DWORD, LPBC *ppbc) {
  if (!ppbc) return E_POINTER;
  *ppbc = new BindCtx;
  return S_OK;
}
