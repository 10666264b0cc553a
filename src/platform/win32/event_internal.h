// Between the event objects and what signals them (not installed): the process module hands
// waits and closing of event handles here, and registry notifications attach their watches.
#ifndef TOLVEN_PLATFORM_WIN32_EVENT_INTERNAL_H
#define TOLVEN_PLATFORM_WIN32_EVENT_INTERNAL_H

#include <memory>

#include "win32/windef.h"

namespace tolven::win32 {

// Something an event waits for besides SetEvent: asked on every wait (and whenever its
// descriptor becomes readable) whether its change has come.
class EventWatch {
 public:
  virtual ~EventWatch() = default;
  // True once the change the watch waits for has happened; the watch then ends.
  virtual bool Changed() = 0;
  // A descriptor that becomes readable when a change may have happened.
  virtual int Descriptor() const = 0;
};

bool IsEvent(HANDLE h);
DWORD WaitEvent(HANDLE h, DWORD milliseconds);
BOOL CloseEvent(HANDLE h);
// The event takes the watch over; a handle that is no event drops it.
void AttachWatch(HANDLE event, std::unique_ptr<EventWatch> watch);

}  // namespace tolven::win32

#endif
