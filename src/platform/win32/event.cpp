// Event objects: CreateEventA, SetEvent, ResetEvent, and their waits and closing, which the
// process module's CloseHandle and WaitForSingleObject hand over.
//
// An event can carry registry watches (RegNotifyChangeKeyValue): a wait on it looks at them,
// and the first one that sees its key changed signals the event and ends.  So a change is
// noticed whenever somebody waits or looks, with no thread of our own.
#include "event_internal.h"

#include <poll.h>

#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "system_internal.h"
#include "win32/winbase.h"

namespace tolven::win32 {

namespace {

struct Event {
  bool manualReset = false;
  bool signalled = false;
  std::vector<std::unique_ptr<EventWatch>> watches;
};

std::set<Event *> g_events;
std::recursive_mutex g_eventLock;

Event *Find(HANDLE h) {
  auto *e = static_cast<Event *>(h);
  return g_events.count(e) ? e : nullptr;
}

// Asks each watch whether its change has come; the first that says so signals the event
// and is done, as a registration ends with the notification it gives.
void Look(Event *e) {
  for (auto it = e->watches.begin(); it != e->watches.end(); ++it) {
    if ((*it)->Changed()) {
      e->watches.erase(it);
      e->signalled = true;
      return;
    }
  }
}

// Takes the signal an auto-reset event gives to the one wait it ends.
DWORD Take(Event *e) {
  if (!e->manualReset) e->signalled = false;
  return WAIT_OBJECT_0;
}

}  // namespace

bool IsEvent(HANDLE h) {
  std::lock_guard<std::recursive_mutex> lock(g_eventLock);
  return Find(h) != nullptr;
}

BOOL CloseEvent(HANDLE h) {
  std::lock_guard<std::recursive_mutex> lock(g_eventLock);
  Event *e = Find(h);
  if (e == nullptr) return FailWith(ERROR_INVALID_HANDLE);
  g_events.erase(e);
  delete e;
  return TRUE;
}

DWORD WaitEvent(HANDLE h, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  for (;;) {
    std::vector<int> fds;
    {
      std::lock_guard<std::recursive_mutex> lock(g_eventLock);
      Event *e = Find(h);
      if (e == nullptr) return FailReturning(WAIT_FAILED, ERROR_INVALID_HANDLE);
      if (e->signalled) return Take(e);
      Look(e);
      if (e->signalled) return Take(e);
      for (auto &w : e->watches) fds.push_back(w->Descriptor());
    }
    const DWORD spent = GetTickCount() - start;
    if (milliseconds != INFINITE && spent >= milliseconds) return WAIT_TIMEOUT;
    // Sleep until a watched file changes, or a while at most: SetEvent from elsewhere has no
    // descriptor to wake us.
    DWORD left = milliseconds == INFINITE ? 50 : milliseconds - spent;
    if (left > 50) left = 50;
    std::vector<pollfd> p;
    for (int fd : fds) p.push_back({fd, POLLIN, 0});
    ::poll(p.data(), p.size(), static_cast<int>(left));
  }
}

void AttachWatch(HANDLE event, std::unique_ptr<EventWatch> watch) {
  std::lock_guard<std::recursive_mutex> lock(g_eventLock);
  if (Event *e = Find(event)) e->watches.push_back(std::move(watch));
}

}  // namespace tolven::win32

using namespace tolven::win32;

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName) {
  // Named events would be shared between processes; nothing here needs that yet.
  if (lpName != nullptr && *lpName != '\0') return FailReturning(nullptr, ERROR_NOT_SUPPORTED);
  auto *e = new Event;
  e->manualReset = bManualReset != FALSE;
  e->signalled = bInitialState != FALSE;
  std::lock_guard<std::recursive_mutex> lock(g_eventLock);
  g_events.insert(e);
  return e;
}

BOOL SetEvent(HANDLE hEvent) {
  std::lock_guard<std::recursive_mutex> lock(g_eventLock);
  Event *e = Find(hEvent);
  if (e == nullptr) return FailWith(ERROR_INVALID_HANDLE);
  e->signalled = true;
  return TRUE;
}

BOOL ResetEvent(HANDLE hEvent) {
  std::lock_guard<std::recursive_mutex> lock(g_eventLock);
  Event *e = Find(hEvent);
  if (e == nullptr) return FailWith(ERROR_INVALID_HANDLE);
  e->signalled = false;
  return TRUE;
}
