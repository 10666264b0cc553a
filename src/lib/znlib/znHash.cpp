// znHash: hash tables with separate chaining.  The owner supplies hashing, comparison,
// copying and release of keys; a table may grow to a prime number of slots when its load
// passes a limit.  Records and entries come from the block free lists.
#include "znlib/znHash.h"

#include <cstdint>

#include "znlib/znMem.h"
#include "znlib/znMemFl.h"

namespace {

// The remainder of a 32-bit hash by the slot count without a division: with M the count's
// reciprocal scaled by 2 to the 64th (rounded up), the low 64 bits of M times h hold the
// fraction h / count, and that fraction times the count, taken at 2 to the 64th, is the
// remainder (exact for every 32-bit h and count).
inline unsigned long long MagicOf(DWORD count) { return ~0ULL / count + 1; }

inline DWORD Reduce(const znHashT *table, DWORD h) {
  const unsigned long long fraction = table->slotMagic * h;
  return static_cast<DWORD>((static_cast<unsigned __int128>(fraction) * table->slotCount) >> 64);
}

void SetSlotCount(znHashT *table, DWORD count) {
  table->slotCount = count;
  table->slotMagic = MagicOf(count);
}

// The library's own hash is applied in place rather than called through the table.
inline DWORD HashOf(const znHashT *table, znHashKeyT key) {
  return table->hash == znHashIdentity ? static_cast<DWORD>(key) : table->hash(key);
}

inline DWORD SlotOf(const znHashT *table, znHashKeyT key) {
  return Reduce(table, HashOf(table, key));
}

inline bool Same(const znHashT *table, znHashKeyT stored, znHashKeyT key) {
  return table->equal ? table->equal(stored, key) != 0 : stored == key;
}

// The library's own key-copy function keeps the key; it is applied in place as well.
inline znHashKeyT CopyKey(const znHashT *table, znHashKeyT key) {
  return table->copy && table->copy != znHashKeepKey ? table->copy(key) : key;
}

inline void ReleaseKey(const znHashT *table, znHashKeyT stored) {
  if (table->release) table->release(stored);
}

znHashEntryT **NewSlots(DWORD count) {
  return static_cast<znHashEntryT **>(znMemCalloc(count, sizeof(znHashEntryT *), "Hash Slots"));
}

void GrowthCheck(znHashT *table) {
  const znHashGrowthT *g = table->growth;
  if (static_cast<double>(table->slotCount) * g->maxLoad < static_cast<double>(table->entryCount))
    znHashResize(table, znHashNextPrime(static_cast<DWORD>(table->entryCount * g->growth)));
}

bool IsPrime(uint64_t n) {
  for (uint64_t d = 2; d * d <= n; ++d)
    if (n % d == 0) return false;
  return true;
}

}  // namespace

znHashT *znHashCreate(DWORD slotCount, znHashFuncT hash, znHashEqualT equal, znHashCopyT copy,
                      znHashReleaseT release) {
  if (slotCount == 0) slotCount = 1;  // a slot count of 0 leaves no slot to hash into
  znHashT *table = static_cast<znHashT *>(znMemFlAlloc(sizeof(znHashT), "Hash Table"));
  *table = znHashT{hash, equal, copy, release, 0, slotCount, 0, nullptr, NewSlots(slotCount), 0};
  SetSlotCount(table, slotCount);
  return table;
}

void znHashSetDefault(znHashT *table, znHashValueT absent) { table->absent = absent; }

void znHashSetGrowth(znHashT *table, double maxLoad, double growth) {
  if (!table->growth)
    table->growth =
        static_cast<znHashGrowthT *>(znMemAlloc(sizeof(znHashGrowthT), "Hash Dynamic Info"));
  table->growth->maxLoad = maxLoad;
  table->growth->growth = growth;
  GrowthCheck(table);
}

znHashValueT znHashInsert(znHashT *table, znHashKeyT key, znHashValueT value) {
  znHashEntryT **chain = &table->slots[SlotOf(table, key)];
  znHashEntryT *e = *chain;
  while (e && !Same(table, e->key, key)) e = e->next;
  znHashValueT previous;
  if (e) {
    previous = e->value;
    ReleaseKey(table, e->key);
  } else {
    previous = table->absent;
    e = static_cast<znHashEntryT *>(znMemFlAlloc(sizeof(znHashEntryT), "Hash Entry"));
    e->next = *chain;
    *chain = e;
    ++table->entryCount;
  }
  e->value = value;
  e->key = CopyKey(table, key);
  if (table->growth) GrowthCheck(table);
  return previous;
}

znHashValueT znHashRemove(znHashT *table, znHashKeyT key) {
  znHashEntryT **link = &table->slots[SlotOf(table, key)];
  while (*link && !Same(table, (*link)->key, key)) link = &(*link)->next;
  znHashEntryT *e = *link;
  if (!e) return table->absent;
  --table->entryCount;
  *link = e->next;
  ReleaseKey(table, e->key);
  const znHashValueT value = e->value;
  znMemFlFree(e, sizeof(znHashEntryT));
  return value;
}

namespace {

// A lookup through the owner's functions.
[[gnu::noinline]] znHashValueT FindCalling(const znHashT *table, znHashKeyT key) {
  for (const znHashEntryT *e = table->slots[SlotOf(table, key)]; e; e = e->next)
    if (Same(table, e->key, key)) return e->value;
  return table->absent;
}

}  // namespace

znHashValueT znHashFind(const znHashT *table, znHashKeyT key) {
  // Tables with the owner's functions pay a taken branch here, small beside their calls; the
  // library's own hash with plain key equality has nothing to call, and as chains are short,
  // a key found at the front of its chain is the straight path.
  if (table->hash != znHashIdentity || table->equal) [[unlikely]]
    return FindCalling(table, key);
  const znHashEntryT *e = table->slots[Reduce(table, static_cast<DWORD>(key))];
  if (e && e->key == key) [[likely]]
    return e->value;
  if (e)
    for (e = e->next; e; e = e->next)
      if (e->key == key) return e->value;
  return table->absent;
}

void znHashResize(znHashT *table, DWORD newCount) {
  if (newCount == 0) newCount = table->slotCount;
  znHashEntryT **slots = NewSlots(newCount);
  for (DWORD i = 0; i < table->slotCount; ++i)
    while (znHashEntryT *e = table->slots[i]) {
      table->slots[i] = e->next;
      znHashEntryT **chain = &slots[HashOf(table, e->key) % newCount];
      e->next = *chain;
      *chain = e;
    }
  znMemFree(table->slots);
  table->slots = slots;
  SetSlotCount(table, newCount);
}

DWORD znHashNextPrime(DWORD n) {
  // The largest prime that fits; nothing above it can be answered in 32 bits.
  constexpr DWORD kLargestPrime = 4294967291u;
  if (n > kLargestPrime) return kLargestPrime;
  uint64_t p = n % 2 == 0 ? uint64_t{n} + 1 : n;
  while (!IsPrime(p)) p += 2;
  return static_cast<DWORD>(p);
}

DWORD znHashIdentity(znHashKeyT key) { return static_cast<DWORD>(key); }

znHashKeyT znHashKeepKey(znHashKeyT key) { return key; }
