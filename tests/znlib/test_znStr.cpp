// Strings: the allocator's size classes, reuse and block remainders, the disabled mode,
// copies, string buffers and the string utilities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "znSeam.h"
#include "zn_test_process.h"
#include "znlib/znExit.h"
#include "znlib/znMem.h"
#include "znlib/znStr.h"

namespace {

// Reads the byte just in front of the text, where the allocator keeps the unit's size class. The
// cast to unsigned char keeps values above 127 from turning negative in the comparisons.
int Header(const char *s) { return static_cast<unsigned char>(s[-1]); }

// Only grows; nothing sets it back. A test that counts calls therefore starts from a fresh process
// or compares with a value taken earlier.
int g_heapCalls;
// The comma operator discards the new count and returns 0, so the hook's answer is the same on
// each call.
int CountHeapCall() { return ++g_heapCalls, 0; }

// Lines of the latest memory report. Collect only appends, so callers clear it before they ask for
// a report.
std::vector<std::string> g_lines;
void Collect(const char *line) { g_lines.push_back(line); }

// ---- the allocator -----------------------------------------------------------------------

TEST(ZnStrAlloc, SizeClassesAndHeaderByte) {
  // Pairs of requested size, terminator included, and expected header. A unit is the request plus
  // its header byte, with 4 as the smallest: 2 gives 4, 3 gives 4, 4 gives 5. The largest short
  // request is 62 (class 63); from 63 on the header is 0.
  const std::pair<DWORD, int> cases[] = {{0, 1}, {1, 1},   {2, 4},   {3, 4},  {4, 5},
                                         {7, 8}, {61, 62}, {62, 63}, {63, 0}, {500, 0}};
  for (const auto &[n, h] : cases) {
    SCOPED_TRACE(n);
    char *s = znStrAlloc(n);
    EXPECT_EQ(Header(s), h);
    // Uses the request to its last byte. Size 0 is skipped because n - 1 would wrap to a huge
    // unsigned length; for size 1 this only writes the terminator the empty string already has.
    if (n) std::memset(s, 'x', n - 1), s[n - 1] = 0;
    znStrFree(s);
  }
  char *a = znStrAlloc(0);
  char *b = znStrAlloc(1);
  EXPECT_EQ(a, b) << "one shared empty string";
  EXPECT_EQ(a[0], 0);
  znStrFree(a);
  // The pointer in b still refers to the same string here, so a release that really gave the unit
  // back would break its other holders.
  EXPECT_EQ(znStrAlloc(0), a) << "releasing it changes nothing";
  EXPECT_EQ(Header(a), 1);
  znStrFree(nullptr);
}

TEST(ZnStrAlloc, ReleasedUnitServesTheNextRequestOfItsClass) {
  // Classes below 8 bytes link their free units through 32-bit distances, the others
  // through addresses: both kinds, each with a request of the same class and one of another.
  struct Case {
    // All three are request sizes, not classes. In the first case 2 and 3 both need a unit of 4
    // bytes, while 4 needs one of 5.
    DWORD first, sameClass, otherClass;
  };
  const Case cases[] = {{2, 3, 4}, {4, 4, 5}, {6, 6, 5}, {7, 7, 8}, {20, 20, 21}, {62, 62, 61}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.first);
    char *x = znStrAlloc(c.first);
    char *y = znStrAlloc(c.first);
    // Whatever earlier cases left on the lists does not matter: the two units released last lie on
    // top of their class.
    znStrFree(x);
    znStrFree(y);
    // Asked for while two units of the neighbouring class are free, so a mix-up between the lists
    // would hand one of them out here.
    char *other = znStrAlloc(c.otherClass);
    EXPECT_NE(other, x);
    EXPECT_NE(other, y);
    char *again = znStrAlloc(c.sameClass);
    char *after = znStrAlloc(c.sameClass);
    EXPECT_EQ(again, y) << "newest first";
    EXPECT_EQ(after, x);
    for (char *s : {other, again, after}) znStrFree(s);
  }
}

TEST(ZnStrAlloc, UnitsFromManyBlocksComeBackExactly) {
  // These need units of 4, 7 and 31 bytes. 5000 of the smallest take 20000 bytes, which is already
  // about five blocks of 4080.
  for (DWORD n : {3u, 6u, 30u}) {
    SCOPED_TRACE(n);
    std::vector<char *> units;
    for (int i = 0; i < 5000; ++i) {  // several blocks' worth
      char *s = znStrAlloc(n);
      // Neighbours in allocation order get different letters, so a unit that runs into the next
      // one damages a text that the loop below compares.
      std::memset(s, 'a' + i % 26, n - 1);
      s[n - 1] = 0;
      units.push_back(s);
    }
    for (int i = 0; i < 5000; ++i)
      ASSERT_EQ(units[i], std::string(n - 1, static_cast<char>('a' + i % 26)))
          << "overlap at " << i;
    // Releases in an order unlike the carving order; the fixed seed makes a failure repeatable.
    std::shuffle(units.begin(), units.end(), std::mt19937(7));
    for (char *s : units) znStrFree(s);
    // The 5000 units just released are on top of their list, so the same number of requests must
    // return exactly those. An address handed out twice would make the set smaller and the
    // comparison fail.
    std::set<char *> again;
    for (int i = 0; i < 5000; ++i) again.insert(znStrAlloc(n));
    EXPECT_EQ(again, std::set<char *>(units.begin(), units.end()));
    for (char *s : again) znStrFree(s);
  }
}

TEST(ZnStrAlloc, RestOfAFullBlockBecomesAFreeUnit) {
  // The offsets below count from the start of a block, so no earlier test may have carved from it.
  // Nothing is released in the body, since a released unit would be handed out again before
  // carving goes on.
  ZN_EXPECT_IN_FRESH_PROCESS({}, [] {
    char *first = znStrAlloc(62);  // the first unit of the first block
    // Steps back over the header byte to the start of the block's data area.
    unsigned char *data = reinterpret_cast<unsigned char *>(first) - 1;
    // A request of 62 takes 63 bytes, so text number i starts at 63 * i + 1. The 64 units together
    // fill 4032 bytes.
    for (int i = 1; i < 64; ++i)
      ASSERT_EQ(reinterpret_cast<unsigned char *>(znStrAlloc(62)), data + 63 * i + 1);
    char *last = znStrAlloc(37);  // 64 * 63 + 38 = 4070: 10 bytes left
    EXPECT_EQ(reinterpret_cast<unsigned char *>(last), data + 4032 + 1);
    // The request needs 20 bytes and only 10 remain, so a new block is opened and the rest of the
    // old one goes to the list of class 10.
    char *next = znStrAlloc(19);  // a unit of 20 does not fit
    EXPECT_TRUE(reinterpret_cast<unsigned char *>(next) < data ||
                reinterpret_cast<unsigned char *>(next) >= data + 4080);
    // A request of 9 plus its header is exactly 10 bytes, so the free list serves it from the old
    // block although a newer block is current.
    EXPECT_EQ(reinterpret_cast<unsigned char *>(znStrAlloc(9)), data + 4070 + 1)
        << "the 10 bytes left serve class 10";
    // The previous request came from a free list and took nothing from the new block, so this unit
    // directly follows the one of 20 bytes.
    EXPECT_EQ(znStrAlloc(19), next + 20) << "carving goes on in the new block";
  });
}

TEST(ZnStrAlloc, DisabledModeUsesTheMemoryManager) {
  ZN_EXPECT_IN_FRESH_PROCESS({{"ZN_MEMDBG", "1"}, {"ZN_STRDISABLE", "1"}}, [] {
    char *s = znStrAlloc(5);
    EXPECT_EQ(Header(s), 0x6C) << "no header byte: the guard words sit right in front";
    g_lines.clear();
    znMemReport(Collect);
    EXPECT_EQ(std::count_if(g_lines.begin(), g_lines.end(),
                            [](const std::string &l) {
                              // The report sets type names right-aligned in 20 columns. The size
                              // is the bare request of 5; a unit from the lists would have been 6
                              // bytes.
                              return l.rfind("            znString:      5 ", 0) == 0;
                            }),
              1);
    znStrFree(s);
  });
  struct Case {
    zntest::Switches env;
    // Whether the size-class lists are expected to be at work under these switches.
    bool lists;
  };
  const Case cases[] = {
      {{}, true}, {{{"ZN_STRDISABLE", "1"}}, false}, {{{"ZN_PURIFY", "1"}}, false}};
  for (const Case &c : cases) {
    const bool lists = c.lists;
    ZN_EXPECT_IN_FRESH_PROCESS(c.env, [lists] {
      znStrFree(znStrAlloc(2));  // start-up out of the count
      znMemSetHeapHook(CountHeapCall);
      // With the lists on, the block obtained by the first request has room for a unit of 11
      // bytes, and each round reuses it: no heap call. With them off, each of the 300 rounds costs
      // one call.
      for (int i = 0; i < 300; ++i) znStrFree(znStrAlloc(10));
      znMemSetHeapHook(nullptr);
      if (lists)
        EXPECT_EQ(g_heapCalls, 0);
      else
        EXPECT_EQ(g_heapCalls, 300);
    });
  }
}

// The allocator as the rules describe it: a stack of released units per class, carving in
// order from the current block, the rest of a full block released as a unit of its size.
// Every address handed out is checked against it, and so are the header bytes, the contents
// of every live string and, in checking mode, the bytes the memory report counts for blocks
// and long strings.  The first mismatch is reported and ends the run.
class StrAllocModel {
 public:
  // Unit size, which is also the class, for a request of 2 to 62 bytes. The minimum of 4 makes
  // requests of 2 and 3 share a class: 2 gives 4, 3 gives 4, 62 gives 63.
  static int unitOf(DWORD n) { return n < 3 ? 4 : static_cast<int>(n) + 1; }

  bool broken() const { return broken_; }

  // track: a string of the test, filled and checked here; a buffer's text is not.
  void allocated(DWORD n, char *s, bool track = true) {
    // Sizes 0 and 1 leave the lists and the block untouched. The first such address is taken as
    // the shared one and later ones must equal it.
    if (n <= 1) {
      if (!empty_) empty_ = s;
      holds(s == empty_ && Header(s) == 1, "not the shared empty string");
      return;
    }
    // Long strings come at addresses the model cannot foresee, so only the header and the byte
    // count are kept. The extra byte is the header: a request of 100 counts 101.
    if (n > 62) {
      if (!holds(Header(s) == 0, "long string without header 0")) return;
      largeBytes_ += n + 1;
    } else {
      const int u = unitOf(n);
      const std::string what = "class " + std::to_string(u) + ": ";
      unsigned char *unit = reinterpret_cast<unsigned char *>(s) - 1;
      if (!holds(Header(s) == u, what + "header byte")) return;
      // The order of the three cases is the rule being tested: a released unit first, then carving
      // from the current block, then a new block. Only the first two have a foreseeable address.
      if (!free_[u].empty()) {
        if (!holds(unit == free_[u].back(), what + "not the newest released unit")) return;
        free_[u].pop_back();
      } else if (data_ && used_ + u <= 4080) {
        // A unit that ends exactly at 4080 still fits: with 4070 bytes used, one of 10 is carved
        // and one of 11 is not.
        if (!holds(unit == data_ + used_, what + "not carved next")) return;
        used_ += u;
      } else {
        // Rests under 4 bytes are too small for any class and are lost. A rest is also smaller
        // than the unit that did not fit, at most 63, so the index stays inside free_.
        if (data_ && 4080 - used_ >= 4) free_[4080 - used_].push_back(data_ + used_);
        // Where a new block lies is up to the heap, so the model only demands that its first unit
        // starts outside the data areas of the earlier blocks.
        for (unsigned char *b : blocks_)
          if (!holds(unit < b || unit >= b + 4080, what + "a new block inside an old one")) return;
        // The first unit of a block starts its data area, so its address becomes the base for
        // later carving.
        blocks_.push_back(data_ = unit);
        used_ = u;
      }
    }
    if (!track) return;
    // Runs through 50 characters from 'A' to 'r', none of them 0, so the text is exactly n - 1
    // long and strings made one after the other differ.
    const char fill = static_cast<char>('A' + (++serial_ % 50));
    std::memset(s, fill, n - 1);
    s[n - 1] = 0;
    live_[s] = {n, fill};
  }

  // Must be called before znStrFree, while the unit still belongs to the test and its text can be
  // compared.
  void released(char *s) {
    // The shared empty string may be held many times over and is not in live_, so without this
    // return it would be reported as released twice.
    if (s == empty_) return;
    auto it = live_.find(s);
    if (!holds(it != live_.end(), "released twice")) return;
    const auto [n, fill] = it->second;
    holds(std::string(s) == std::string(n - 1, fill), "string damaged");
    live_.erase(it);
    releasedUntracked(n, s);
  }

  // Takes the size from the caller, since untracked strings have no entry in live_. Sizes 0 and 1
  // fall through both branches because releasing the empty string changes nothing.
  void releasedUntracked(DWORD n, char *s) {
    if (n > 62)
      largeBytes_ -= n + 1;
    else if (n > 1)
      free_[unitOf(n)].push_back(reinterpret_cast<unsigned char *>(s) - 1);
  }

  void checkLive() {
    for (const auto &[s, v] : live_)
      if (!holds(std::string(s) == std::string(v.first - 1, v.second), "string damaged")) return;
  }

  void checkReport() {
    // Repeats the layout of an allocator block so that sizeof includes padding and link. With a
    // 4-byte LONG and 8-byte pointers that is 4 + 4080 + 4 of padding + 8 = 4096 bytes a block.
    struct Block {
      LONG used;
      unsigned char data[4080];
      void *next;
    };
    g_lines.clear();
    znMemReport(Collect);
    // Finds the line of one type by its right-aligned label and reads the number after the colon.
    // A type without a line counts as 0, which suits a run with no long strings alive.
    auto total = [](const char *type) {
      const std::string label = std::string(20 - std::strlen(type), ' ') + type + ":";
      for (const std::string &l : g_lines)
        if (l.rfind(label, 0) == 0) return std::atol(l.c_str() + label.size());
      return 0L;
    };
    holds(total("StrBlock") == static_cast<long>(blocks_.size() * sizeof(Block)),
          "StrBlock bytes " + std::to_string(total("StrBlock")));
    holds(total("znStringLarge") == largeBytes_,
          "znStringLarge bytes " + std::to_string(total("znStringLarge")));
  }

  // Returns a copy of the keys so that the caller can go through them while released erases
  // entries from live_.
  std::vector<char *> liveStrings() const {
    std::vector<char *> v;
    for (const auto &entry : live_) v.push_back(entry.first);
    return v;
  }

 private:
  // Reports only the first mismatch, because later ones would mostly follow from it. It returns
  // the condition itself, so a caller can stop before it changes the model's state.
  bool holds(bool ok, const std::string &what) {
    if (!ok && !broken_) ADD_FAILURE() << what;
    broken_ = broken_ || !ok;
    return ok;
  }

  // Indexed by unit size; the back of each vector is the newest release. Entries point at the
  // header byte, not at the text.
  std::vector<unsigned char *> free_[64];
  std::vector<unsigned char *> blocks_;
  char *empty_ = nullptr;
  unsigned char *data_ = nullptr;  // the current block's data area
  // Bytes already carved from the current block. It starts again at the size of the first unit
  // when a new block is opened.
  int used_ = 0;
  // Each long string alive adds its request plus one, buffer texts included.
  long largeBytes_ = 0;
  int serial_ = 0;
  std::map<char *, std::pair<DWORD, char>> live_;
  bool broken_ = false;
};

// Random allocations, releases and buffer growth, with the model looking on.
void RunAgainstTheModel(bool checking) {
  StrAllocModel model;
  std::mt19937 rnd(11);
  // Draws a request size: 3 in 100 are 0 or 1, 17 lie in 2 to 7, 72 in 2 to 62 and 8 in 63 to 362.
  // The edges 62 and 63 are the last short and the first long request.
  auto size = [&]() -> DWORD {
    const unsigned pick = rnd() % 100;
    if (pick < 3) return pick % 2;         // the empty string
    if (pick < 20) return 2 + rnd() % 6;   // the smallest classes
    if (pick < 92) return 2 + rnd() % 61;  // any short class
    return 63 + rnd() % 300;               // long strings
  };
  std::vector<char *> live;
  znStrBuf *bufs[3];
  // What each buffer should contain, built up in step with it.
  std::string mirror[3];
  for (znStrBuf *&b : bufs) {
    // Capacity excludes the terminator, so the text is a request of capacity + 1. Capacity 0 asks
    // for one byte and gets the shared empty string.
    b = znStrBufCreate(static_cast<LONG>(rnd() % 4));
    model.allocated(static_cast<DWORD>(b->capacity) + 1, b->text, false);
  }
  for (int step = 0; step < 30000 && !model.broken(); ++step) {
    // Out of ten draws, five allocate, four release and one adds to a buffer, so the number of
    // live strings slowly grows.
    const unsigned op = rnd() % 10;
    if (op < 5 || live.empty()) {
      const DWORD n = size();
      char *s = znStrAlloc(n);
      model.allocated(n, s);
      live.push_back(s);
    } else if (op < 9) {
      const size_t i = rnd() % live.size();
      // The model goes first because it reads the text, which may be overwritten once the unit is
      // free.
      model.released(live[i]);
      znStrFree(live[i]);
      // Fills the gap with the last entry and shortens the vector; the order of live does not
      // matter since picks are random.
      live[i] = live.back();
      live.pop_back();
    } else {  // a buffer grows: a new text first, then the old one goes
      const int k = static_cast<int>(rnd() % 3);
      const std::string piece(1 + rnd() % 9, static_cast<char>('a' + k));
      // Address and size are noted before the call, because growth replaces both and the model
      // needs the old pair to record the release.
      char *before = bufs[k]->text;
      const DWORD beforeSize = static_cast<DWORD>(bufs[k]->capacity) + 1;
      znStrBufAddStr(bufs[k], piece.c_str());
      mirror[k] += piece;
      // The old text is still held while the new one is taken, so growth always shows as a changed
      // address.
      if (bufs[k]->text != before) {
        model.allocated(static_cast<DWORD>(bufs[k]->capacity) + 1, bufs[k]->text, false);
        model.releasedUntracked(beforeSize, before);
      }
      ASSERT_EQ(std::string(znStrBufText(bufs[k])), mirror[k]);
      // Starts the buffer again from a tiny capacity. Otherwise all three would soon stay in the
      // long sizes and no longer move through the short classes.
      if (bufs[k]->length > 2000) {
        model.releasedUntracked(static_cast<DWORD>(bufs[k]->capacity) + 1, bufs[k]->text);
        znStrBufFree(bufs[k]);
        bufs[k] = znStrBufCreate(static_cast<LONG>(rnd() % 4));
        model.allocated(static_cast<DWORD>(bufs[k]->capacity) + 1, bufs[k]->text, false);
        mirror[k].clear();
      }
    }
    if (checking && step % 5000 == 0) model.checkReport();
  }
  // Strings that were never picked for release are checked here for damage done by their
  // neighbours.
  model.checkLive();
  if (checking) model.checkReport();
  // The buffers are not released, so the last report must still count their long texts.
  for (char *s : model.liveStrings()) {
    if (model.broken()) break;
    model.released(s);
    znStrFree(s);
  }
  if (checking) model.checkReport();
}

TEST(ZnStrAlloc, EveryAddressAndCountFollowsTheModel) {
  struct Case {
    zntest::Switches env;
    // The expected addresses are the same for each reach, so the way free units are linked must
    // not alter the order in which they are reused.
    int64_t reach;  // -1 leaves the reach of links alone
  };
  const Case cases[] = {
      {{}, -1}, {{}, 0}, {{{"ZN_MEMDBG", "1"}}, 3000}, {{{"ZN_MEMDBG", "1"}}, -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reach);
    const int64_t reach = c.reach;
    // Derived from the switches being non-empty, which works because ZN_MEMDBG is the only one in
    // this table. A case with another switch would also turn on the report checks.
    const bool checking = !c.env.empty();
    ZN_EXPECT_IN_FRESH_PROCESS(c.env, [reach, checking] {
      // Has to come before the first string is allocated in the process, so that all links are
      // made under the same reach.
      if (reach >= 0) znStrSetLinkReach(reach);
      RunAgainstTheModel(checking);
    });
  }
}

TEST(ZnStrAlloc, LongStringsReachTheHeapThroughTheMemoryManager) {
  // A test hook on the heap sees every long string, whether it is set before the first
  // request or after; without the hook, no call reaches it.
  for (bool hookFirst : {true, false}) {
    ZN_EXPECT_IN_FRESH_PROCESS({}, [hookFirst] {
      if (hookFirst) znMemSetHeapHook(CountHeapCall);
      znStrFree(znStrAlloc(2));  // start-up of the strings and the memory manager
      if (!hookFirst) znMemSetHeapHook(CountHeapCall);
      // With the hook set first, start-up may already have been counted, so only the difference
      // from here on is compared.
      const int before = g_heapCalls;
      char *s = znStrAlloc(100);
      EXPECT_EQ(g_heapCalls - before, 1);
      znStrFree(s);
      znMemSetHeapHook(nullptr);
      // The same long request again, now with the hook removed: the count must stand still.
      znStrFree(znStrAlloc(100));
      EXPECT_EQ(g_heapCalls - before, 1);
    });
  }
}

TEST(ZnStrAlloc, StartUpOrdersTheStringHandlersAt90) {
  ZN_EXPECT_IN_FRESH_PROCESS({}, [] {
    // The first request runs the start-up that registers the handlers looked up below.
    znStrFree(znStrAlloc(8));
    // The call gives back the order that held before it, 90, while setting 1. That changes the
    // exit order of the process, hence the fresh one.
    EXPECT_EQ(znOnExitSetOrder(znStrFree, 1), 90);
    EXPECT_EQ(znOnExitSetOrder(reinterpret_cast<znExitFuncT>(znStrBufFree), 1), 90);
  });
}

// ---- copies ------------------------------------------------------------------------------

TEST(ZnStrCopies, DupConcatTrimDup) {
  // A null source gives a null copy, whereas znStrConcat below treats null as an empty string.
  EXPECT_EQ(znStrDup(nullptr), nullptr);
  EXPECT_EQ(znStrTrimDup(nullptr), nullptr);
  const std::string longText(300, 'L');
  struct Case {
    const char *a, *b, *joined;
  };
  const Case cases[] = {{"ab", "cd", "abcd"},
                        {"", "", ""},
                        {nullptr, "x", "x"},
                        {"x", nullptr, "x"},
                        {longText.c_str(), "!", nullptr}};
  for (const Case &c : cases) {
    char *s = znStrConcat(c.a, c.b);
    // A null joined marks the case whose expected text is put together here, because its 300
    // characters are not a literal.
    EXPECT_EQ(std::string(s), c.joined ? std::string(c.joined) : longText + "!");
    znStrFree(s);
  }
  // An empty, a short and a long text take the three ways through the allocator: the shared
  // string, a size class and the heap.
  for (const char *text : {"", "identifier", longText.c_str()}) {
    char *d = znStrDup(text);
    EXPECT_NE(d, text);
    EXPECT_STREQ(d, text);
    znStrFree(d);
  }
  const std::pair<const char *, const char *> trims[] = {
      {"  padded \t\n", "padded"}, {"none", "none"}, {" \t ", ""}, {"", ""}, {"a b ", "a b"}};
  for (const auto &[in, out] : trims) {
    char *t = znStrTrimDup(in);
    EXPECT_STREQ(t, out) << '"' << in << '"';
    znStrFree(t);
  }
}

TEST(ZnStrCopies, CatStaticTakesItsOwnResult) {
  const char *ab = znStrCatStatic("a", "b");
  EXPECT_STREQ(ab, "ab");
  // The argument is the previous result itself, so the function must finish the new text before it
  // gives up the old one. The call with "w" below checks the same for the second argument.
  EXPECT_STREQ(znStrCatStatic(ab, "c"), "abc");
  const char *r = znStrCatStatic(nullptr, "x");
  EXPECT_STREQ(znStrCatStatic("w", r), "wx");
  EXPECT_STREQ(znStrCatStatic(nullptr, nullptr), "");
  const std::string big(1000, 'q');
  EXPECT_EQ(std::string(znStrCatStatic(big.c_str(), big.c_str())), big + big);
}

// ---- string buffers ----------------------------------------------------------------------

TEST(ZnStrBuf, GrowsToTwiceWhatIsNeeded) {
  struct Case {
    LONG capacity;
    const char *initial, *added;  // added: a string, or one character when one long
    bool asChar;
    LONG grownTo;
  };
  // Growth goes to twice the needed length: "ab" plus "cdef" needs 6 and gives 12. A text that
  // just fits, such as "abcd" in capacity 4, causes none, as capacity leaves out the terminator.
  const Case cases[] = {
      {0, "", "x", true, 2},     {5, "", "0123456789", false, 20}, {5, "", "abc", false, 5},
      {4, "", "abcd", false, 4}, {4, "abcd", "e", true, 10},       {3, "ab", "cdef", false, 12},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.initial) + "+" + c.added);
    znStrBuf *b = znStrBufCreate(c.capacity);
    EXPECT_EQ(b->capacity, c.capacity);
    EXPECT_STREQ(znStrBufText(b), "");
    // The initial text fits the capacity in each case, so growth can only come from the addition
    // that follows.
    for (const char *p = c.initial; *p; ++p) znStrBufAddChar(b, *p);
    if (c.asChar)
      znStrBufAddChar(b, c.added[0]);
    else
      znStrBufAddStr(b, c.added);
    EXPECT_EQ(b->capacity, c.grownTo);
    const std::string want = std::string(c.initial) + c.added;
    EXPECT_EQ(znStrBufText(b), want);
    EXPECT_EQ(b->length, static_cast<LONG>(want.size()));
    // Clearing keeps the grown capacity, so a buffer can be refilled without a new allocation.
    znStrBufClear(b);
    EXPECT_EQ(b->length, 0);
    EXPECT_EQ(b->capacity, c.grownTo);
    EXPECT_STREQ(znStrBufText(b), "");
    znStrBufFree(b);
  }
  znStrBuf *b = znStrBufCreate(1);
  for (int i = 0; i < 1000; ++i) znStrBufAddStr(b, "xyz");
  EXPECT_EQ(std::string(znStrBufText(b)), [] {
    std::string s;
    for (int i = 0; i < 1000; ++i) s += "xyz";
    return s;
  }());
  znStrBufFree(b);
}

// ---- utilities ---------------------------------------------------------------------------

TEST(ZnStrUtil, CopyNAlwaysTerminates) {
  char dst[8];
  std::memset(dst, '#', sizeof dst);
  // The size counts the terminator: 4 leaves room for three characters.
  EXPECT_STREQ(znStrCopyN(dst, "abcdefghij", 4), "abc");
  EXPECT_STREQ(znStrCopyN(dst, "ab", 8), "ab");
  // The array was filled with '#' and the text ends at index 2, so a 0 at the far end shows that
  // the rest of the size is padded.
  EXPECT_EQ(dst[7], 0);
  EXPECT_STREQ(znStrCopyN(dst, nullptr, 8), "");
  dst[0] = 'k';
  EXPECT_EQ(znStrCopyN(dst, "zz", 0), dst);
  EXPECT_EQ(dst[0], 'k') << "size 0 writes nothing";
}

TEST(ZnStrUtil, CaseFoldingAndComparison) {
  char text[] = "MiXed 42!";
  EXPECT_STREQ(znStrToLower(text), "mixed 42!");
  EXPECT_STREQ(znStrToUpper(text), "MIXED 42!");
  EXPECT_EQ(znStrToLower(nullptr), nullptr);

  const char *same = "x";
  struct Case {
    const char *a, *b;
    int sign;
  };
  // Only the sign is compared. Null sorts before any string and equals another null.
  const Case cmp[] = {{"abc", "ABC", 0}, {"abc", "abd", -1}, {"b", "A", 1},
                      {"ab", "abc", -1}, {"abc", "ab", 1},   {nullptr, "a", -1},
                      {"a", nullptr, 1}, {same, same, 0},    {nullptr, nullptr, 0},
                      {"[", "a", 1}};  // '[' sorts above 'A' once folded
  for (const Case &c : cmp) {
    const int r = znStrCaseCmp(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
  }
  // At a mismatch the result is the difference of the upper-case letters, here -2.
  EXPECT_EQ(znStrCaseCmp("a", "c"), 'A' - 'C');

  struct NCase {
    const char *a, *b;
    DWORD n;
    int result;
  };
  // A mismatch gives the difference of the folded letters, but a string that ends early gives
  // plain -1 or 1. A limit of 0 compares nothing and gives 0.
  const NCase ncmp[] = {{"abcx", "ABCy", 3, 0}, {"abc", "abd", 3, 'C' - 'D'}, {"ab", "abc", 5, -1},
                        {"abc", "ab", 5, 1},    {"ab", "AB", 5, 0},           {"x", "y", 0, 0},
                        {nullptr, "a", 1, -1},  {"a", nullptr, 1, 1},         {"ab", "abc", 2, 0}};
  for (const NCase &c : ncmp)
    EXPECT_EQ(znStrNCaseCmp(c.a, c.b, c.n), c.result)
        << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null") << " / " << c.n;
}

TEST(ZnStrUtil, SpacesSetsAndSearches) {
  EXPECT_STREQ(znStrSkipSpace(" \t\nx y"), "x y");
  EXPECT_EQ(znStrSkipSpace(nullptr), nullptr);
  char a[] = "  in the middle  ", b[] = "   ", c[] = "";
  // The result points past the leading blanks into the same array; the trailing blanks are cut by
  // writing a terminator, as the next check shows.
  EXPECT_STREQ(znStrTrim(a), "in the middle");
  EXPECT_STREQ(a, "  in the middle");
  EXPECT_STREQ(znStrTrim(b), "");
  EXPECT_EQ(b[0], ' ') << "the first character is never cleared";
  EXPECT_EQ(znStrTrim(c), c);
  EXPECT_EQ(znStrTrim(nullptr), nullptr);

  const char *text = "key=value;x";
  // The earliest match in the text counts, not the order of the set: '=' at 3 comes before ';' at
  // 9.
  EXPECT_EQ(znStrPbrk(text, ";="), text + 3);
  EXPECT_EQ(znStrPbrk(text, "#"), nullptr);
  EXPECT_EQ(znStrPbrk("", "a"), nullptr);
  EXPECT_EQ(znStrPbrk(nullptr, "a"), nullptr);
  EXPECT_EQ(znStrPbrk(text, nullptr), nullptr);
  EXPECT_EQ(znStrChr(text, 'v'), text + 4);
  // The terminator can be searched for and is found at the end of the text, whereas znStrInSet
  // below does not count it as a member of a set.
  EXPECT_EQ(znStrChr(text, 0), text + std::strlen(text));
  EXPECT_EQ(znStrChr(text, '#'), nullptr);
  EXPECT_EQ(znStrChr(nullptr, 'a'), nullptr);

  EXPECT_EQ(znStrEqual(text, text), 1);
  EXPECT_EQ(znStrEqual(nullptr, nullptr), 1);
  EXPECT_EQ(znStrEqual("a", nullptr), 0);
  EXPECT_EQ(znStrEqual("abc", "abc"), 1);
  EXPECT_EQ(znStrEqual("abc", "ABC"), 0);
  EXPECT_EQ(znStrInSet('b', "abc"), 1);
  EXPECT_EQ(znStrInSet('d', "abc"), 0);
  EXPECT_EQ(znStrInSet(0, "abc"), 0);
}

TEST(ZnStrUtil, Token) {
  struct Case {
    const char *text;
    DWORD size;
    const char *token;
    int end;  // offset of the returned address, -1 for null
  };
  // The size limits what is stored, not what is passed over: "abcdef" with size 4 stores "abc" but
  // returns offset 6. A text of delimiters alone gives null and an empty token.
  const Case cases[] = {
      {"abcdef", 4, "abc", 6}, {"  ab, cd", 10, "ab", 4}, {",,", 10, "", -1},
      {"", 10, "", -1},        {"x", 10, "x", 1},         {"long word", 1, "", 4},
  };
  for (const Case &c : cases) {
    // Starts with other text so that an empty token must really have been written.
    char out[16] = "junk";
    const char *end = znStrToken(c.text, out, c.size, " ,");
    EXPECT_STREQ(out, c.token) << c.text;
    EXPECT_EQ(end ? end - c.text : -1, c.end) << c.text;
  }
  char out[4] = "old";
  EXPECT_EQ(znStrToken(nullptr, out, 4, " "), nullptr);
  EXPECT_STREQ(out, "old") << "a null text leaves the output alone";
}

TEST(ZnStrUtil, KeywordAbbreviation) {
  const char *onOff[] = {"off", "on"};
  const char *withGap[] = {"alpha", nullptr, "alps"};
  struct Case {
    const char *word;
    const char *const *table;
    int count, result;
  };
  // The result is the index in the table, -1 for no match and -2 for more than one. "o" begins
  // both words and so does the empty word, giving -2, while "onx" is longer than "on" and matches
  // nothing.
  const Case cases[] = {
      {"on", onOff, 2, 1},    {"o", onOff, 2, -2},   {"x", onOff, 2, -1},  {"OF", onOff, 2, 0},
      {"Off", onOff, 2, 0},   {"onx", onOff, 2, -1}, {"on", onOff, 1, -1}, {nullptr, onOff, 2, -1},
      {"alp", withGap, 3, 0},  // the walk ends at the null entry
      {"", onOff, 2, -2},
  };
  for (const Case &c : cases)
    EXPECT_EQ(znStrMatchKeyword(c.word, c.table, c.count), c.result) << (c.word ? c.word : "null");
}

TEST(ZnStrUtil, WildcardMatching) {
  struct Case {
    const char *pattern, *text;
    int match, noCase;
  };
  // Only '*' and '?' are special; brackets and backslashes stand for themselves. "*?*?*" needs at
  // least two characters, so "a" fails.
  const Case cases[] = {
      {"a*b?c", "axxbyc", 1, 1}, {"*", "", 1, 1},
      {"a", "ab", 0, 0},         {"a*", "a", 1, 1},
      {"*a", "bba", 1, 1},       {"*a", "bab", 0, 0},
      {"a**b", "ab", 1, 1},      {"?", "", 0, 0},
      {"??", "x", 0, 0},         {"*.c", "dir/x.c", 1, 1},
      {"*x*y*", "axbycy", 1, 1}, {"*ab*ab", "abab", 1, 1},
      {"A*", "abc", 0, 1},       {"", "", 1, 1},
      {"", "a", 0, 0},           {"a*b*c", "abxbxc", 1, 1},
      {"*?*?*", "a", 0, 0},      {"[a]", "a", 0, 0},
      {"a\\*", "a\\bc", 1, 1},   {"*aaab", "aaaaaab", 1, 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(znStrWildMatch(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
    EXPECT_EQ(znStrWildMatchNoCase(c.pattern, c.text), c.noCase) << c.pattern << " ~ " << c.text;
  }
  for (auto f : {znStrWildMatch, znStrWildMatchNoCase}) {
    EXPECT_EQ(f(nullptr, nullptr), 1);
    EXPECT_EQ(f(nullptr, "a"), 0);
    // A null text matches no pattern, not even "*", although two nulls match each other.
    EXPECT_EQ(f("*", nullptr), 0);
  }
  // Many stars against a text that almost matches must not take exponential time.
  const std::string stars = std::string(30, 'a') + "*a*a*a*a*a*a*a*a*a*a*b";
  EXPECT_EQ(znStrWildMatch(stars.c_str(), std::string(200, 'a').c_str()), 0);
}

std::string Quoted(const char *s, int flags, const char *special) {
  znStrBuf *b = znStrBufCreate(0);
  znStrBufAddQuoted(s, b, flags, special);
  // Copies the text out before the buffer that owns it is freed.
  std::string out = znStrBufText(b);
  znStrBufFree(b);
  return out;
}

TEST(ZnStrQuote, QuotingRules) {
  // Wrapping adds quotes around blanks and around the empty string, which would otherwise vanish
  // from a line. A backslash is doubled even when no quotes are added, and a dollar sign alone
  // does not call for them.
  const struct {
    const char *s;
    int flags;
    const char *out;
  } cases[] = {
      {"plain", ZN_STR_QUOTE_WRAP, "plain"},
      {"two words", ZN_STR_QUOTE_WRAP, "\"two words\""},
      {"", ZN_STR_QUOTE_WRAP, "\"\""},
      {"say \"hi\"", ZN_STR_QUOTE_WRAP, "\"say \\\"hi\\\"\""},
      {"back\\slash", ZN_STR_QUOTE_WRAP, "back\\\\slash"},
      {"$HOME", ZN_STR_QUOTE_DOLLAR, "$$HOME"},
      {"$a b", ZN_STR_QUOTE_DOLLAR | ZN_STR_QUOTE_WRAP, "\"$$a b\""},
      {"a\"b $", 0, "a\"b $"},
      {"", 0, ""},
  };
  for (const auto &c : cases) EXPECT_EQ(Quoted(c.s, c.flags, " \t"), c.out) << c.s;
}

TEST(ZnStrQuote, ReadWordInvertsQuoting) {
  const char *words[] = {"plain",   "two words", "",     "say \"hi\"", "back\\slash",
                         "trail\\", "\"",        "\\\"", "tab\there",  "\\n stays"};
  std::string line;
  // Two blanks follow each word, so reading must skip a whole run of delimiters; an empty word
  // survives only through its quotes.
  for (const char *w : words) line += Quoted(w, ZN_STR_QUOTE_WRAP, " \t") + "  ";
  znStrBuf *b = znStrBufCreate(4);
  const char *p = line.c_str();
  for (const char *w : words) {
    p = znStrBufReadWord(p, b, " \t");
    ASSERT_NE(p, nullptr) << w;
    EXPECT_STREQ(znStrBufText(b), w) << line;
  }
  // Reading a word also passes over the delimiters behind it, so after the last word the address
  // is at the terminator and the next call returns null.
  EXPECT_EQ(*p, 0);
  EXPECT_EQ(znStrBufReadWord(p, b, " \t"), nullptr);
  EXPECT_STREQ(znStrBufText(b), "");
  znStrBufFree(b);
}

TEST(ZnStrQuote, ReadWordCases) {
  // The returned address is the start of the next word or the end of the text. Only a backslash or
  // a quote can be escaped, so the backslash in "a\xb" stays; an unclosed quote runs to the end.
  const struct {
    const char *text, *word;
    int next;  // offset of the returned address, -1 for null
  } cases[] = {
      {"\"a b\" c", "a b", 6},
      {"  word", "word", 6},
      {"a\\\\b c", "a\\b", 5},
      {"a\\\"b", "a\"b", 4},
      {"a\\xb", "a\\xb", 4},
      {"end\\", "end\\", 4},
      {"\"open to end", "open to end", 12},
      {"\"\"  x", "", 4},
      {"   ", "", -1},
      {"a\\ b", "a\\", 3},  // a backslash before a delimiter stays; the delimiter ends the word
  };
  // One buffer serves all cases, so each call must replace the previous word rather than add to
  // it.
  znStrBuf *b = znStrBufCreate(0);
  for (const auto &c : cases) {
    const char *end = znStrBufReadWord(c.text, b, " ");
    EXPECT_EQ(end ? end - c.text : -1, c.next) << c.text;
    EXPECT_STREQ(znStrBufText(b), c.word) << c.text;
  }
  znStrBufFree(b);
}

}  // namespace
