// The client's stand-in for a dispatch object on the bus: Invoke becomes one call of the
// object's Invoke method, values travel as D-Bus variants, and the server's error replies
// come back as result codes (DISP_E_EXCEPTION with EXCEPINFO for a member's own failure).
#include "olebus.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <climits>
#include <cstring>

namespace tolven::ole::detail {
namespace {

// The length handed over is the number of UTF-8 bytes, not of characters, so "é" gives a string of
// length 2. ToWire reads the length back in the same unit.
BSTR TextToBstr(const QString &text) {
  const QByteArray utf8 = text.toUtf8();
  return SysAllocStringLen(utf8.constData(), UINT(utf8.size()));
}

// Turns one argument into its wire form for a call to the given server. On failure *out is left as
// it was, and Invoke sends nothing.
HRESULT ToWire(const VARIANT &v, const QString &service, QVariant *out) {
  switch (v.vt) {
    case VT_BSTR:  // a null text travels as an empty one
      *out = QString::fromUtf8(v.bstrVal ? v.bstrVal : "", qsizetype(SysStringLen(v.bstrVal)));
      return S_OK;
    // The other side tells booleans from integers by type, so the flag has to leave as a bool and
    // not as the -1 or 0 it is stored as.
    case VT_BOOL:
      *out = bool(v.boolVal != VARIANT_FALSE);
      return S_OK;
    case VT_I4:
      *out = int(v.lVal);
      return S_OK;
    // Widened to 32 bits, so a short has the same wire type as VT_I4 and the server sees no
    // difference between them.
    case VT_I2:
      *out = int(v.iVal);
      return S_OK;
    case VT_DISPATCH: {
      // The path "/" stands for a null object in both directions.
      if (!v.pdispVal) {
        *out = QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")));
        return S_OK;
      }
      // Only the server's own objects can be handed back to it.
      auto *remote = dynamic_cast<RemoteDispatch *>(v.pdispVal);
      // A path means something only inside the process that published it. A local object fails the
      // cast, and a proxy for another server fails the name comparison.
      if (!remote || remote->Service() != service) return DISP_E_TYPEMISMATCH;
      *out = QVariant::fromValue(QDBusObjectPath(remote->Path()));
      return S_OK;
    }
    default:
      return DISP_E_BADVARTYPE;
  }
}

// Reads one result value. The variant is emptied first and its type is set only once the content
// is there, so a failing return leaves VT_EMPTY, which a caller can clear without harm.
HRESULT FromWire(const QDBusConnection &bus, const QString &service, const QVariant &wire,
                 VARIANT *out) {
  VariantInit(out);
  const QVariant value = Unwrapped(wire);
  int32_t n;
  if (value.metaType().id() == QMetaType::QString) {
    out->bstrVal = TextToBstr(value.toString());
    // vt is still VT_EMPTY here, so nobody takes the null pointer for a string.
    if (!out->bstrVal) return E_OUTOFMEMORY;
    out->vt = VT_BSTR;
    return S_OK;
  }
  if (value.metaType().id() == QMetaType::Bool) {
    out->vt = VT_BOOL;
    out->boolVal = value.toBool() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  // Accepts each integer width the helper knows. An unsigned 70000 arrives as VT_I4 70000, while
  // 3000000000 does not fit and falls through to DISP_E_BADVARTYPE.
  if (WireInteger(value, &n)) {
    out->vt = VT_I4;
    out->lVal = n;
    return S_OK;
  }
  if (value.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
    const QString path = qvariant_cast<QDBusObjectPath>(value).path();
    out->vt = VT_DISPATCH;
    out->pdispVal = nullptr;
    if (path == QLatin1String("/")) return S_OK;
    RemoteDispatch *object = nullptr;
    // This makes a second blocking call, AddRef, before the result is handed out. Each returned
    // path gets a new proxy with a hold of its own, so two results for one remote object are
    // different pointers.
    HRESULT hr = RemoteDispatch::Bind(bus, service, path, &object);
    if (FAILED(hr)) {
      out->vt = VT_EMPTY;
      return hr;
    }
    out->pdispVal = object;
    return S_OK;
  }
  return DISP_E_BADVARTYPE;
}

// A reply without arguments and a reply with an empty array both give an empty list, which Invoke
// takes as "no value".
QVariantList ResultValues(const QDBusMessage &reply) {
  if (reply.arguments().isEmpty()) return {};
  return qdbus_cast<QVariantList>(reply.arguments().first());
}

}  // namespace

// Elements of a variant array may arrive wrapped. One layer is removed, and a value that is not
// wrapped passes through unchanged.
QVariant Unwrapped(const QVariant &value) {
  if (value.metaType() == QMetaType::fromType<QDBusVariant>())
    return qvariant_cast<QDBusVariant>(value).variant();
  return value;
}

// Bool is not among the accepted types, so true is not read as 1. When the answer is false, *out
// has not been written.
bool WireInteger(const QVariant &value, int32_t *out) {
  switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
      bool ok = false;
      const qlonglong n = value.toLongLong(&ok);
      // The limits are inclusive: 2147483647 is accepted and 2147483648 is refused instead of
      // being cut down to 32 bits.
      if (!ok || n < INT_MIN || n > INT_MAX) return false;
      *out = int32_t(n);
      return true;
    }
    default:
      return false;
  }
}

// The two error names of this protocol are tested first because they carry their details as
// arguments; the rest are errors of the bus itself. info may be null, as in Bind, and the texts
// are then dropped.
HRESULT ErrorResult(const QDBusConnection &bus, const QString &service, const QDBusMessage &reply,
                    EXCEPINFO *info) {
  const QString name = reply.errorName();
  const QVariantList args = reply.arguments();
  const qsizetype n = args.size();
  if (name == QLatin1String(kExceptionError)) {
    // (description, source, code, scode); a reply delivered inside the process has the
    // description only as its error text.
    if (info) {
      // The strings made here belong to the caller, who frees them with SysFreeString.
      info->bstrDescription = TextToBstr(reply.errorMessage());
      // Counting from the end serves both layouts. With four arguments the source is args[1], the
      // code args[2] and the scode args[3]; with the description missing from the list they are
      // args[0], args[1] and args[2].
      if (n >= 3) {
        info->bstrSource = TextToBstr(args[n - 3].toString());
        info->wCode = WORD(args[n - 2].toUInt());
        info->scode = SCODE(args[n - 1].toInt());
      }
    }
    return DISP_E_EXCEPTION;
  }
  if (name == QLatin1String(kResultError)) {
    // The code is the last argument, after the message text, where the server's ResultError puts
    // it.
    if (n >= 1 && args[n - 1].metaType().id() == QMetaType::Int)
      return HRESULT(args[n - 1].toInt());
    return E_FAIL;
  }
  switch (QDBusError(reply).type()) {
    case QDBusError::NoReply:
      // Also what a call gets when its server leaves the bus before answering.
      return NameOwner(bus, service).isEmpty() ? RPC_E_SERVERDIED : RPC_E_TIMEOUT;
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
      return RPC_E_TIMEOUT;
    // UnknownObject is also what a live server answers for a path it no longer publishes, so this
    // code does not prove that the process has ended.
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownObject:
    case QDBusError::Disconnected:
      return RPC_E_DISCONNECTED;
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownInterface:
      return E_NOINTERFACE;
    case QDBusError::InvalidArgs:
    case QDBusError::InvalidSignature:
      return DISP_E_TYPEMISMATCH;
    default:
      return E_FAIL;
  }
}

RemoteDispatch::RemoteDispatch(const QDBusConnection &bus, const QString &service,
                               const QString &path)
    : m_bus(bus), m_service(service), m_path(path) {}

// The hold is taken on the wire before the proxy is created, so a proxy exists only with a hold
// behind it. The Release sent at the end of its life gives back exactly that one.
HRESULT RemoteDispatch::Bind(const QDBusConnection &bus, const QString &service,
                             const QString &path, RemoteDispatch **out) {
  *out = nullptr;
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, QLatin1String(kInterface),
                                                     QStringLiteral("AddRef"));
  // QDBus::Block waits without running the event loop, so the calling thread handles no other
  // events until the reply or the timeout.
  QDBusMessage reply = bus.call(call, QDBus::Block, TimeoutMs());
  if (reply.type() == QDBusMessage::ErrorMessage) return ErrorResult(bus, service, reply, nullptr);
  if (reply.type() != QDBusMessage::ReplyMessage) return E_FAIL;
  *out = new RemoteDispatch(bus, service, path);
  return S_OK;
}

// Answered locally without asking the server. Both accepted ids give the same pointer.
HRESULT RemoteDispatch::QueryInterface(REFIID riid, void **ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDispatch) {
    AddRef();
    *ppv = static_cast<IDispatch *>(this);
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

// Local references are not sent on. However many there are, the server counts one hold for this
// proxy.
ULONG RemoteDispatch::AddRef() { return ++m_refs; }

ULONG RemoteDispatch::Release() {
  // Kept in a local because the object may be gone by the time the count is returned.
  const ULONG left = --m_refs;
  if (left == 0) {
    // The server may have gone already; nobody waits for this answer.
    m_bus.send(QDBusMessage::createMethodCall(m_service, m_path, QLatin1String(kInterface),
                                              QStringLiteral("Release")));
    delete this;
  }
  return left;
}

HRESULT RemoteDispatch::GetTypeInfoCount(UINT *pctinfo) {
  if (!pctinfo) return E_POINTER;
  *pctinfo = 0;
  return S_OK;
}

HRESULT RemoteDispatch::GetTypeInfo(UINT, LCID, ITypeInfo **ppTInfo) {
  if (ppTInfo) *ppTInfo = nullptr;
  return E_NOTIMPL;
}

// Members travel by dispatch id only; servers publish no names.
HRESULT RemoteDispatch::GetIDsOfNames(REFIID, LPOLESTR *, UINT cNames, LCID, DISPID *rgDispId) {
  for (UINT i = 0; rgDispId && i < cNames; ++i) rgDispId[i] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

// Checks and converts the arguments, sends one blocking call and translates the answer. puArgErr
// is written only when an argument cannot be converted here; a type error reported by the server
// leaves it alone.
HRESULT RemoteDispatch::Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS *params,
                               VARIANT *pVarResult, EXCEPINFO *pExcepInfo, UINT *puArgErr) {
  // Both outputs are cleared before the first check, so an early return leaves nothing undefined
  // in them.
  if (pVarResult) VariantInit(pVarResult);
  if (pExcepInfo) std::memset(pExcepInfo, 0, sizeof *pExcepInfo);
  const WORD kind = wFlags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT |
                              DISPATCH_PROPERTYPUTREF);
  // Without the last test, a count of one named and no positional arguments would let the code
  // below read rgvarg[0] from an empty array.
  if (!params || !kind || (params->cArgs && !params->rgvarg) || params->cNamedArgs > params->cArgs)
    return E_INVALIDARG;
  const bool put = kind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
  // The one named argument accepted is the value of a property put. A put without it also passes,
  // and its value then travels as a positional argument.
  if (params->cNamedArgs && (params->cNamedArgs != 1 || !put || !params->rgdispidNamedArgs ||
                             params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))
    return DISP_E_PARAMNOTFOUND;

  // rgvarg holds the positional arguments last to first, then the put value at index 0.
  QVariantList args;
  args.reserve(qsizetype(params->cArgs));
  // For f(a, b, c) rgvarg is {c, b, a}, so i runs 2, 1, 0 and the list becomes a, b, c. For a
  // plain put both counts are 1, and the loop body does not run.
  for (UINT i = params->cArgs; i-- > params->cNamedArgs;) {
    QVariant wire;
    if (HRESULT hr = ToWire(params->rgvarg[i], m_service, &wire); FAILED(hr)) {
      if (puArgErr) *puArgErr = i;
      return hr;
    }
    args.append(wire);
  }
  // The put value goes last: p(x) = v has rgvarg {v, x} and is sent as x, v.
  if (params->cNamedArgs) {
    QVariant wire;
    if (HRESULT hr = ToWire(params->rgvarg[0], m_service, &wire); FAILED(hr)) {
      if (puArgErr) *puArgErr = 0;
      return hr;
    }
    args.append(wire);
  }

  QDBusMessage call = QDBusMessage::createMethodCall(m_service, m_path, QLatin1String(kInterface),
                                                     QStringLiteral("Invoke"));
  // The casts fix the wire types that handleMessage checks, int and then unsigned. Wrapping the
  // list in a QVariant keeps it one array argument instead of several.
  call << int(dispIdMember) << uint(kind) << QVariant(args);
  QDBusMessage reply = m_bus.call(call, QDBus::Block, TimeoutMs());
  if (reply.type() == QDBusMessage::ErrorMessage)
    return ErrorResult(m_bus, m_service, reply, pExcepInfo);
  if (reply.type() != QDBusMessage::ReplyMessage) return E_FAIL;
  // Returning before the value is read also means that an object in the reply is not bound, so no
  // hold is taken for a result nobody wants.
  if (!pVarResult) return S_OK;
  const QVariantList values = ResultValues(reply);
  if (values.isEmpty()) return S_OK;
  return FromWire(m_bus, m_service, values.first(), pVarResult);
}

}  // namespace tolven::ole::detail
