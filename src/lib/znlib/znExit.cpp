// znExit: the registry of exit clean-ups and their orders.  The registry is kept only when
// a memory-checking switch is set, so that ordinary runs pay nothing for it; the orders are
// kept always, since owners set them before anyone asks whether the registry is active.
#include "znlib/znExit.h"

#include <cstdint>

#include "znlib/znHash.h"
#include "znlib/znMem.h"

namespace {

// A clean-up is known by its routine and argument together, so one routine can serve many blocks:
// znMemFree with two different pointers makes two records.
struct Handler {
  znExitFuncT routine;
  void *arg;
};

// Orders hang on the routine alone, so one order covers every argument the routine is registered
// with.
struct RoutineKey {
  znExitFuncT routine;
};

enum Activity { kUnknown, kActive, kInactive };

Activity g_activity = kUnknown;
znHashT *g_registry;  // keys: Handler records, values 0
znHashT *g_orders;    // keys: RoutineKey records, values: orders

inline const Handler *AsHandler(znHashKeyT key) { return reinterpret_cast<const Handler *>(key); }
inline const RoutineKey *AsRoutineKey(znHashKeyT key) {
  return reinterpret_cast<const RoutineKey *>(key);
}

// Equal pairs give equal sums, as the table needs. The cast may drop high address bits, which
// costs at most a collision, since SameHandler compares both fields in full.
DWORD HashHandler(znHashKeyT key) {
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(AsHandler(key)->routine) +
                            reinterpret_cast<uintptr_t>(AsHandler(key)->arg));
}

int SameHandler(znHashKeyT stored, znHashKeyT key) {
  return AsHandler(stored)->routine == AsHandler(key)->routine &&
         AsHandler(stored)->arg == AsHandler(key)->arg;
}

// The key znExitRegister passes is a local of that call, so the record that stays in the table
// must be a heap copy; ReleaseRecord frees it.
znHashKeyT CopyHandler(znHashKeyT key) {
  Handler *h = static_cast<Handler *>(znMemAlloc(sizeof(Handler), "znExitHandler"));
  *h = *AsHandler(key);
  return reinterpret_cast<znHashKeyT>(h);
}

DWORD HashRoutine(znHashKeyT key) {
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(AsRoutineKey(key)->routine));
}

int SameRoutine(znHashKeyT stored, znHashKeyT key) {
  return AsRoutineKey(stored)->routine == AsRoutineKey(key)->routine;
}

void ReleaseRecord(znHashKeyT stored) { znMemFree(reinterpret_cast<void *>(stored)); }

znHashKeyT KeyOf(const void *record) { return reinterpret_cast<znHashKeyT>(record); }

}  // namespace

// The environment is read on the first call only; a switch set later has no effect.
int znExitActive(void) {
  if (g_activity == kUnknown)
    g_activity = znGetenv("ZN_MEMDBG") || znGetenv("ZN_PURIFY") ? kActive : kInactive;
  if (g_activity == kActive && !g_registry) {
    g_registry = znHashCreate(401, HashHandler, SameHandler, CopyHandler, ReleaseRecord);
    znHashSetGrowth(g_registry, 2.0, 2.0);
  }
  return g_activity == kActive;
}

void znExitRegister(znExitFuncT routine, void *arg) {
  if (!znExitActive()) return;
  const Handler key{routine, arg};
  znHashInsert(g_registry, KeyOf(&key), 0);
}

void znExitUnregister(znExitFuncT routine, void *arg) {
  if (!znExitActive()) return;
  const Handler key{routine, arg};
  znHashRemove(g_registry, KeyOf(&key));
}

LONG znOnExitSetOrder(znExitFuncT routine, LONG order) {
  if (!g_orders)
    g_orders = znHashCreate(29, HashRoutine, SameRoutine, znHashKeepKey, ReleaseRecord);
  // Allocated, unlike the local key in znExitRegister, because this table is created with
  // znHashKeepKey in place of a copying routine.
  RoutineKey *key = static_cast<RoutineKey *>(znMemAlloc(sizeof(RoutineKey), "znOnExitSetOrder"));
  key->routine = routine;
  return static_cast<LONG>(znHashInsert(g_orders, KeyOf(key), order));
}

// Entries come in slot order, not sorted; the visitor gets the order as a number and must do any
// sorting itself. e->next is read after visit returns, so the visitor must not unregister the
// entry it was handed.
void znExitForEach(znExitVisitT visit, void *data) {
  if (!g_registry) return;
  for (DWORD i = 0; i < g_registry->slotCount; ++i)
    for (const znHashEntryT *e = g_registry->slots[i]; e; e = e->next) {
      const Handler *h = AsHandler(e->key);
      const RoutineKey key{h->routine};
      const LONG order = g_orders ? static_cast<LONG>(znHashFind(g_orders, KeyOf(&key))) : 0;
      visit(h->routine, h->arg, order, data);
    }
}
