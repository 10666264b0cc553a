// Hash tables: insert and replace with key copies and releases, the absent value, removal,
// growth to primes and rehashing.
#include <gtest/gtest.h>

#include <vector>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <unordered_map>

#include "znlib/znHash.h"
#include "znlib/znStr.h"

namespace {

// String keys that the table copies and releases, with a count of both.
int g_copies, g_releases;
DWORD HashText(znHashKeyT k) {
  DWORD h = 0;
  for (const char *p = reinterpret_cast<const char *>(k); *p; ++p)
    h = h * 31 + static_cast<unsigned char>(*p);
  return h;
}
int SameText(znHashKeyT a, znHashKeyT b) {
  return std::strcmp(reinterpret_cast<const char *>(a), reinterpret_cast<const char *>(b)) == 0;
}
znHashKeyT CopyText(znHashKeyT k) {
  ++g_copies;
  return reinterpret_cast<znHashKeyT>(znStrDup(reinterpret_cast<const char *>(k)));
}
void ReleaseText(znHashKeyT k) {
  ++g_releases;
  znStrFree(reinterpret_cast<char *>(k));
}
znHashKeyT Key(const char *s) { return reinterpret_cast<znHashKeyT>(s); }

int SameInt(znHashKeyT a, znHashKeyT b) { return a == b; }

znHashT *IntTable(DWORD slots) {
  return znHashCreate(slots, znHashIdentity, SameInt, znHashKeepKey, nullptr);
}

TEST(ZnHash, InsertReplaceAndTheAbsentValue) {
  g_copies = g_releases = 0;
  znHashT *t = znHashCreate(29, HashText, SameText, CopyText, ReleaseText);
  EXPECT_EQ(t->slotCount, 29u);
  znHashSetDefault(t, 0);
  char word[] = "net";
  EXPECT_EQ(znHashInsert(t, Key(word), 10), 0);
  EXPECT_EQ(g_copies, 1);
  std::strcpy(word, "xyz");  // the table holds its own copy
  EXPECT_EQ(znHashFind(t, Key("net")), 10);
  EXPECT_EQ(znHashInsert(t, Key("net"), 20), 10) << "the old value comes back";
  EXPECT_EQ(g_releases, 1) << "the stored key was released once";
  EXPECT_EQ(g_copies, 2) << "and a fresh copy stored";
  EXPECT_EQ(t->entryCount, 1u);
  EXPECT_EQ(znHashFind(t, Key("net")), 20);

  znHashSetDefault(t, -7);
  EXPECT_EQ(znHashFind(t, Key("absent")), -7);
  EXPECT_EQ(znHashRemove(t, Key("absent")), -7);
  EXPECT_EQ(t->entryCount, 1u);
  EXPECT_EQ(g_releases, 1) << "removing a missing key changes nothing";
  EXPECT_EQ(znHashInsert(t, Key("pin"), 5), -7);
  EXPECT_EQ(znHashRemove(t, Key("net")), 20);
  EXPECT_EQ(g_releases, 2);
  EXPECT_EQ(znHashFind(t, Key("net")), -7);
  EXPECT_EQ(znHashFind(t, Key("pin")), 5);
  EXPECT_EQ(t->entryCount, 1u);
}

TEST(ZnHash, ValuesAndKeysHoldPointers) {
  znHashT *t = IntTable(7);
  static int target;
  const znHashKeyT k = reinterpret_cast<znHashKeyT>(&target);
  znHashInsert(t, k, reinterpret_cast<znHashValueT>(&target));
  EXPECT_EQ(reinterpret_cast<int *>(znHashFind(t, k)), &target);
  // Keys that differ only above 32 bits share a slot but stay apart.
  const znHashKeyT high = k ^ (znHashKeyT{1} << (sizeof(znHashKeyT) * 8 - 2));
  EXPECT_EQ(znHashFind(t, high), 0);
  znHashInsert(t, high, 3);
  EXPECT_EQ(znHashFind(t, high), 3);
  EXPECT_EQ(reinterpret_cast<int *>(znHashFind(t, k)), &target);
}

TEST(ZnHash, GrowthAtThe803rdEntry) {
  znHashT *t = IntTable(401);
  znHashSetGrowth(t, 2.0, 2.0);
  EXPECT_EQ(t->slotCount, 401u) << "an empty table does not grow";
  for (znHashKeyT k = 1; k <= 802; ++k) znHashInsert(t, k * 7, static_cast<znHashValueT>(k));
  EXPECT_EQ(t->slotCount, 401u);
  znHashInsert(t, 7 * 803, 803);
  EXPECT_EQ(t->slotCount, 1607u);
  EXPECT_EQ(t->entryCount, 803u);
  for (znHashKeyT k = 1; k <= 803; ++k)
    ASSERT_EQ(znHashFind(t, k * 7), static_cast<znHashValueT>(k));
  znHashInsert(t, 7, -1);  // a replacement does not count as an entry
  EXPECT_EQ(t->entryCount, 803u);

  znHashT *full = IntTable(11);
  for (znHashKeyT k = 0; k < 100; ++k) znHashInsert(full, k, 1);
  znHashSetGrowth(full, 1.0, 3.0);  // applied at once
  EXPECT_EQ(full->slotCount, znHashNextPrime(300));
}

TEST(ZnHash, ResizeRehashesEveryEntry) {
  znHashT *t = IntTable(5);
  for (znHashKeyT k = 0; k < 200; ++k) znHashInsert(t, k * 13 + 1, static_cast<znHashValueT>(k));
  for (DWORD slots : {97u, 3u, 0u, 1u}) {
    SCOPED_TRACE(slots);
    const DWORD expected = slots ? slots : t->slotCount;
    znHashResize(t, slots);
    EXPECT_EQ(t->slotCount, expected);
    DWORD counted = 0;
    for (DWORD i = 0; i < t->slotCount; ++i)
      for (const znHashEntryT *e = t->slots[i]; e; e = e->next, ++counted)
        ASSERT_EQ(znHashIdentity(e->key) % t->slotCount, i) << "entry in the wrong chain";
    EXPECT_EQ(counted, 200u);
    for (znHashKeyT k = 0; k < 200; ++k)
      ASSERT_EQ(znHashFind(t, k * 13 + 1), static_cast<znHashValueT>(k));
  }
}

// Every key lands in the chain of its hash modulo the slot count, for slot counts and keys
// across the whole 32-bit range, in tables with the library's own functions and with the
// owner's.
TEST(ZnHash, SlotIsTheHashModuloTheCount) {
  const DWORD counts[] = {1u, 2u, 3u, 29u, 401u, 65521u, 1048573u};
  for (DWORD count : counts) {
    std::vector<znHashKeyT> keys = {
        0, 1, count - 1ULL, count, count + 1ULL, 0xFFFFFFFFULL, 0x80000000ULL, 0x123456789ULL};
    for (znHashKeyT k = 1; k < 60; ++k) keys.push_back(k * 2654435761ULL % 0xFFFFFFFBULL);
    for (const bool own : {true, false}) {
      znHashT *t =
          own ? znHashCreate(count, znHashIdentity, nullptr, nullptr, nullptr) : IntTable(count);
      for (znHashKeyT k : keys) znHashInsert(t, k, static_cast<znHashValueT>(k & 0xFFFF) + 1);
      for (znHashKeyT k : keys) {
        const DWORD slot = static_cast<DWORD>(k) % count;
        bool found = false;
        for (const znHashEntryT *e = t->slots[slot]; e; e = e->next) found |= e->key == k;
        EXPECT_TRUE(found) << "key " << k << " count " << count;
        EXPECT_EQ(znHashFind(t, k), static_cast<znHashValueT>(k & 0xFFFF) + 1);
      }
      EXPECT_EQ(znHashFind(t, 0xFFFFFFF0ULL), 0);
    }
  }
}

TEST(ZnHash, RemoveFromEveryPlaceInAChain) {
  znHashT *t = IntTable(1);  // one chain: front, middle and back removals
  for (znHashKeyT k = 1; k <= 5; ++k) znHashInsert(t, k, static_cast<znHashValueT>(k * 10));
  for (znHashKeyT k : {5u, 3u, 1u, 4u, 2u}) {
    EXPECT_EQ(znHashRemove(t, k), static_cast<znHashValueT>(k * 10));
    EXPECT_EQ(znHashRemove(t, k), 0);
  }
  EXPECT_EQ(t->entryCount, 0u);
  EXPECT_EQ(t->slots[0], nullptr);
  znHashT *zero = IntTable(0);  // no slots asked for: still a working table
  znHashInsert(zero, 9, 1);
  EXPECT_EQ(znHashFind(zero, 9), 1);
}

TEST(ZnHash, NextPrime) {
  const std::pair<DWORD, DWORD> cases[] = {{0, 1},
                                           {1, 1},
                                           {2, 3},
                                           {3, 3},
                                           {4, 5},
                                           {9, 11},
                                           {25, 29},
                                           {1606, 1607},
                                           {7919, 7919},
                                           {7920, 7927},
                                           {4294967290u, 4294967291u},
                                           {4294967295u, 4294967291u}};
  for (const auto &[n, p] : cases) EXPECT_EQ(znHashNextPrime(n), p) << n;
  EXPECT_EQ(znHashIdentity(12345), 12345u);
  EXPECT_EQ(znHashKeepKey(777), 777u);
}

// The owner's functions for integer keys, counting the stored keys that are alive.
int g_liveKeys;
DWORD MixHash(znHashKeyT k) { return static_cast<DWORD>(k * 0x9E3779B97F4A7C15ULL >> 32); }
znHashKeyT CountedCopy(znHashKeyT k) {
  ++g_liveKeys;
  return k;
}
void CountedRelease(znHashKeyT) { --g_liveKeys; }

// Random inserts, removals and lookups against std::unordered_map, in tables with the
// library's own hash and plain equality (looked up without calls) and with the owner's
// functions, in one chain, in a few chains and growing.  Keys come from a small pool so that
// most operations meet a key already there, and half of them differ from another only above
// 32 bits, so that they share its slot under the identity hash.
TEST(ZnHash, RandomOperationsAgreeWithAReferenceMap) {
  struct Kind {
    const char *name;
    znHashFuncT hash;
    znHashEqualT equal;
    znHashCopyT copy;
    znHashReleaseT release;
  };
  const Kind kinds[] = {
      {"own", znHashIdentity, nullptr, nullptr, nullptr},
      {"identity, owner's equality", znHashIdentity, SameInt, znHashKeepKey, nullptr},
      {"owner's hash, plain equality", MixHash, nullptr, nullptr, nullptr},
      {"owner's functions", MixHash, SameInt, CountedCopy, CountedRelease}};
  const znHashKeyT high =
      sizeof(znHashKeyT) > 4 ? znHashKeyT{1} << (sizeof(znHashKeyT) * 8 - 3) : 0;
  std::vector<znHashKeyT> pool;
  for (znHashKeyT k = 0; k < 40; ++k) pool.push_back(k * 7);
  for (size_t i = 0, n = pool.size(); i < n; i += 2) pool.push_back(pool[i] | high);
  pool.push_back(~znHashKeyT{0});
  for (const Kind &kind : kinds)
    for (const DWORD slots : {1u, 5u, 29u})
      for (const bool grows : {false, true}) {
        SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(slots) + " slots" +
                     (grows ? ", growing" : ""));
        g_liveKeys = 0;
        znHashT *t = znHashCreate(slots, kind.hash, kind.equal, kind.copy, kind.release);
        znHashSetDefault(t, -1);
        if (grows) znHashSetGrowth(t, 1.0, 2.0);
        std::unordered_map<znHashKeyT, znHashValueT> model;
        std::mt19937 random(slots * 4 + grows);
        auto absentOr = [&model](znHashKeyT k) {
          const auto it = model.find(k);
          return it == model.end() ? znHashValueT{-1} : it->second;
        };
        for (int op = 0; op < 4000; ++op) {
          const znHashKeyT k = pool[random() % pool.size()];
          const int what = static_cast<int>(random() % 10);
          if (what < 4) {
            const znHashValueT v = static_cast<znHashValueT>(random() % 1000);
            ASSERT_EQ(znHashInsert(t, k, v), absentOr(k)) << "insert " << k;
            model[k] = v;
          } else if (what < 6) {
            ASSERT_EQ(znHashRemove(t, k), absentOr(k)) << "remove " << k;
            model.erase(k);
          } else {
            ASSERT_EQ(znHashFind(t, k), absentOr(k)) << "find " << k;
          }
          ASSERT_EQ(t->entryCount, model.size());
        }
        for (znHashKeyT k : pool) EXPECT_EQ(znHashFind(t, k), absentOr(k)) << k;
        if (kind.copy == CountedCopy) {
          EXPECT_EQ(g_liveKeys, static_cast<int>(model.size()));
        }
        if (grows) {
          EXPECT_GT(t->slotCount, slots);
        }
      }
}

}  // namespace
