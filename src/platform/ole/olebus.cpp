// Start-up of automation on a thread, the settings, and the process's one link to the
// session bus.  The link is made when first needed and made again when the bus address
// changes (each test has a bus of its own) or the bus went away; calls block on the bus
// library's own thread, so they need no Qt event loop and no application object.
#include "olebus.h"

#include <QDBusConnectionInterface>

#include <cstdlib>
#include <mutex>
#include <optional>

namespace tolven::ole::detail {
namespace {

thread_local int t_initCount = 0;

std::mutex g_busLock;
std::optional<QDBusConnection> g_bus;
QString g_busAddress;
QString g_busName;
int g_busSerial = 0;

}  // namespace

bool ThreadInitialized() { return t_initCount > 0; }

int TimeoutMs() {
  const char *text = std::getenv("TOLVEN_OLE_TIMEOUT_MS");
  if (text && *text) {
    char *end = nullptr;
    long ms = std::strtol(text, &end, 10);
    if (end && !*end && ms > 0 && ms <= 24L * 3600 * 1000) return int(ms);
  }
  return 10000;
}

bool SessionBus(QDBusConnection *bus) {
  const char *env = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const QString address = env ? QString::fromLocal8Bit(env) : QString();
  std::lock_guard<std::mutex> hold(g_busLock);
  if (g_bus && g_busAddress == address && g_bus->isConnected()) {
    *bus = *g_bus;
    return true;
  }
  if (g_bus) {
    g_bus.reset();
    QDBusConnection::disconnectFromBus(g_busName);
  }
  g_busName = QStringLiteral("tolven-ole-%1").arg(++g_busSerial);
  QDBusConnection c = address.isEmpty()
                          ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, g_busName)
                          : QDBusConnection::connectToBus(address, g_busName);
  if (!c.isConnected()) {
    QDBusConnection::disconnectFromBus(g_busName);
    return false;
  }
  g_bus = c;
  g_busAddress = address;
  *bus = c;
  return true;
}

QString NameOwner(const QDBusConnection &bus, const QString &name) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
  call << name;
  QDBusMessage reply = bus.call(call, QDBus::Block, TimeoutMs());
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  return reply.arguments().first().toString();
}

}  // namespace tolven::ole::detail

HRESULT OleInitialize(LPVOID) { return tolven::ole::detail::t_initCount++ ? S_FALSE : S_OK; }

void OleUninitialize(void) {
  if (tolven::ole::detail::t_initCount > 0) --tolven::ole::detail::t_initCount;
}

HRESULT CoInitialize(LPVOID pvReserved) { return OleInitialize(pvReserved); }

void CoUninitialize(void) { OleUninitialize(); }
