/* znHash: separate-chaining hash tables with owner-supplied key functions and optional
 * growth to a prime number of slots.  Keys and values are pointer-sized so that either may
 * hold a pointer.  Tables are never destroyed. */
#ifndef TOLVEN_ZNLIB_ZNHASH_H
#define TOLVEN_ZNLIB_ZNHASH_H

#include "win32/windef.h"

typedef ULONG_PTR znHashKeyT;
typedef LONG_PTR znHashValueT;

typedef DWORD (*znHashFuncT)(znHashKeyT key);
/* (stored key, looked-up key): non-zero when equal. */
typedef int (*znHashEqualT)(znHashKeyT stored, znHashKeyT key);
/* The key the table stores for a looked-up key. */
typedef znHashKeyT (*znHashCopyT)(znHashKeyT key);
typedef void (*znHashReleaseT)(znHashKeyT stored);

typedef struct znHashEntryT {
  struct znHashEntryT *next;
  znHashKeyT key;
  znHashValueT value;
} znHashEntryT;

typedef struct znHashGrowthT {
  double maxLoad; /* grow when slots * maxLoad < entries */
  double growth;  /* new slot count: next prime of entries * growth */
} znHashGrowthT;

typedef struct znHashT {
  znHashFuncT hash;
  znHashEqualT equal;     /* null: keys are equal when their values are */
  znHashCopyT copy;       /* null: the caller's key is stored */
  znHashReleaseT release; /* null: stored keys need no release */
  znHashValueT absent;    /* returned for a missing key */
  DWORD slotCount;
  DWORD entryCount;
  znHashGrowthT *growth;
  znHashEntryT **slots;
  /* The slot count's reciprocal, 2 to the 64th over the count rounded up, so that a slot is
   * found by multiplication; kept with slotCount by create and resize. */
  unsigned long long slotMagic;
} znHashT;

TOLVEN_API znHashT *znHashCreate(DWORD slotCount, znHashFuncT hash, znHashEqualT equal,
                                 znHashCopyT copy, znHashReleaseT release);
TOLVEN_API void znHashSetDefault(znHashT *table, znHashValueT absent);
TOLVEN_API void znHashSetGrowth(znHashT *table, double maxLoad, double growth);
/* Returns the previous value, or the absent value for a new key. */
TOLVEN_API znHashValueT znHashInsert(znHashT *table, znHashKeyT key, znHashValueT value);
/* Returns the removed value, or the absent value. */
TOLVEN_API znHashValueT znHashRemove(znHashT *table, znHashKeyT key);
/* The key's value, or the absent value; the table is not changed. */
TOLVEN_API TOLVEN_NOPLT znHashValueT znHashFind(const znHashT *table, znHashKeyT key);
/* Rehashes into newCount slots (0 keeps the count). */
TOLVEN_API void znHashResize(znHashT *table, DWORD newCount);
/* Smallest odd prime not below n (1 counts as prime). */
TOLVEN_API DWORD znHashNextPrime(DWORD n);
TOLVEN_API DWORD znHashIdentity(znHashKeyT key);
TOLVEN_API znHashKeyT znHashKeepKey(znHashKeyT key);

#endif
