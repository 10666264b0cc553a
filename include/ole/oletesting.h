/* Test support: a private session bus per test, so automation tests never meet the user's
 * own bus or each other.  Link tolven_ole_testing. */
#ifndef TOLVEN_OLE_OLETESTING_H
#define TOLVEN_OLE_OLETESTING_H

#include <string>
#include <sys/types.h>

namespace tolven::ole::testing {

/* Starts `dbus-daemon --session` on a socket of its own and points DBUS_SESSION_BUS_ADDRESS
 * at it; the destructor stops the daemon (servers on it lose the bus and end) and puts the
 * variable back as it was.  The daemon also ends when the thread that made it ends first (a
 * crashed or interrupted program leaves no bus behind).  ok() tells whether it came up. */
class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus &) = delete;
  PrivateBus &operator=(const PrivateBus &) = delete;

  bool ok() const { return m_pid > 0 && !m_address.empty(); }
  const std::string &address() const { return m_address; }
  /* Stops the daemon now (the bus "goes away"). */
  void Stop();

 private:
  pid_t m_pid = -1;
  std::string m_address;
  std::string m_saved;
  bool m_hadSaved = false;
};

/* Points DBUS_SESSION_BUS_ADDRESS at a socket nobody listens on, for "no bus" tests; the
 * destructor restores it. */
class NoBus {
 public:
  NoBus();
  ~NoBus();
  NoBus(const NoBus &) = delete;
  NoBus &operator=(const NoBus &) = delete;

 private:
  std::string m_saved;
  bool m_hadSaved = false;
};

}  // namespace tolven::ole::testing

#endif
