// Message catalogues compiled by the catalogue compiler: opening by name, reference counts,
// version checks, the cache, formatting, and the fixed texts of a damaged library catalogue.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <climits>
#include <iterator>
#include <list>
#include <random>
#include <sstream>
#include <functional>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "services_fixture.h"
#include "znlib/znFmt.h"
#include "znlib/znMsg.h"
#include "znlib/znPath.h"

extern char **environ;

namespace {

// Writes the source of a catalogue and compiles it into the search directory.
std::string MakeCatalogue(const std::string &name, const std::string &version,
                          const std::map<int, std::string> &messages,
                          const std::string &identity = "prog", const std::string &vname = "1.0") {
  const std::string src = tolven::test::FreshDir("src") + "/" + name + ".msg";
  std::string text = "#define ID -1 /* \"" + identity + "\" */\n#define VN -2 /* \"" + vname +
                     "\" */\n#define V 0 /* \"" + version + "\" */\n";
  for (const auto &[n, t] : messages)
    text += "#define M" + std::to_string(n) + " " + std::to_string(n) + " /* \"" + t + "\" */\n";
  EXPECT_TRUE(tolven::test::WriteFile(src, text));
  return svc::Compile(src, svc::LibraryAdir(), name);
}

int Keep(void *data, const char *text) {
  *static_cast<std::string *>(data) = text;
  return 7;
}

std::string Text(znMsgFileT *h, int32_t number) {
  std::string out;
  EXPECT_EQ(znMsgText(h, number, Keep, &out), 7);
  return out;
}

// A raw catalogue: the prefix, a header and COUNT index entries that all point at one text.
// LENGTH, when given, replaces the true length of the text in every entry.
void WriteRaw(const std::string &path, int32_t magic, int32_t count, int32_t written,
              int32_t length = 0) {
  std::vector<int32_t> words(15, 0);
  words[0] = magic;
  words[1] = 1;
  const std::string text = "[E] same";
  const int32_t textPos = 60;
  const int32_t indexPos = textPos + static_cast<int32_t>(text.size()) + 1;
  words[4] = indexPos;
  std::string bytes = "\x01\x84";
  auto put = [&](int32_t v) { bytes.append(reinterpret_cast<const char *>(&v), 4); };
  for (int32_t w : words) put(w);
  bytes += text;
  bytes.push_back(0);
  put(count);
  for (int32_t i = 0; i < written; ++i) {
    put(i + 1);
    put(textPos);
    put(length ? length : static_cast<int32_t>(text.size()) + 1);
  }
  if (length) bytes.append(300, 'x');  // more file behind the index than a cache buffer holds
  ASSERT_TRUE(tolven::test::WriteFile(path, bytes));
}

// A catalogue in the layout that FLAGS describes (byte order, stored widths of the 32-bit
// and 16-bit integers): identity "prog", version 2.3.4 and the messages.  COUNT, when not
// negative, replaces the true count of the index.
void WriteLayout(const std::string &path, unsigned char flags,
                 const std::map<int32_t, std::string> &messages, int32_t count = -1) {
  const bool swap = flags & 1;
  const size_t w4 = flags & 2 ? 8 : 4, w1 = flags & 0x10 ? 4 : 2;
  auto value = [&](int64_t v, size_t width) {
    std::string b(width, '\0');
    for (size_t i = 0; i < width; ++i)
      b[i] = static_cast<char>((v >> (8 * std::min<size_t>(i, 7))) & 0xff);
    if (v < 0)
      for (size_t i = 4; i < width; ++i) b[i] = '\xff';
    if (swap) std::reverse(b.begin(), b.end());
    return b;
  };
  const std::string identity = std::string("prog") + '\0';
  const int64_t identityAt = static_cast<int64_t>(15 * w4);
  int64_t at = identityAt + static_cast<int64_t>(w1 + identity.size());
  std::string texts, entries;
  for (const auto &[number, text] : messages) {
    entries += value(number, w4) + value(at, w4) + value(static_cast<int64_t>(text.size() + 1), w4);
    texts += text + '\0';
    at += static_cast<int64_t>(text.size() + 1);
  }
  const int64_t header[15] = {0x00010203, 2, 3, 4, at, 0, identityAt};
  std::string bytes = {'\x01', static_cast<char>(flags)};
  for (int64_t h : header) bytes += value(h, w4);
  bytes += value(static_cast<int64_t>(identity.size()), w1) + identity + texts;
  bytes += value(count < 0 ? static_cast<int64_t>(messages.size()) : count, w4) + entries;
  ASSERT_TRUE(tolven::test::WriteFile(path, bytes));
}

class ZnMsg : public ::testing::Test {
 protected:
  void SetUp() override { svc::LibraryAdir(); }
};

TEST_F(ZnMsg, ReferenceCountsAndClosedHandles) {
  MakeCatalogue("counted", "1.0.0", {{1, "[E] one"}});
  znMsgFileT *a = znMsgFileOpen("counted", nullptr, nullptr, nullptr, nullptr);
  znMsgFileT *b = znMsgFileOpen("counted", "prog", nullptr, nullptr, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(znMsgFileRefs(a), 2);
  EXPECT_STREQ(znMsgGetFilename(a), "counted");
  znMsgFileClose(a);
  EXPECT_EQ(znMsgFileRefs(a), 1);
  EXPECT_EQ(Text(a, 1), "[E] one");
  znMsgFileClose(a);
  EXPECT_EQ(znMsgFileRefs(a), 0);
  znMsgFileClose(a);  // ignored
  const svc::Raised r = svc::CatchRaise([&] { Text(a, 1); });
  EXPECT_EQ(r.number, 1020);
  EXPECT_NE(r.terse.find("in call to routine znMsgText()"), std::string::npos) << r.terse;
}

TEST_F(ZnMsg, OpenFailures) {
  const svc::Raised none = svc::CatchRaise([] { znMsgFileOpen(nullptr, 0, 0, 0, 0); });
  EXPECT_EQ(none.number, 1001);
  const svc::Raised missing = svc::CatchRaise([] { znMsgFileOpen("absent", 0, 0, 0, 0); });
  EXPECT_EQ(missing.number, 1003);
  EXPECT_NE(missing.message.find("absent.zmb"), std::string::npos) << missing.message;
  const std::string tooLong(260, 'n');
  EXPECT_EQ(svc::CatchRaise([&] { znMsgFileOpen(tooLong.c_str(), 0, 0, 0, 0); }).number, 1002);
  const std::string dir = svc::LibraryAdir();
  WriteRaw(dir + "/badmagic.zmb", 0x03020100, 1, 1);
  WriteRaw(dir + "/shortindex.zmb", 0x00010203, 5, 2);
  EXPECT_EQ(svc::CatchRaise([] { znMsgFileOpen("badmagic", 0, 0, 0, 0); }).number, 1005);
  EXPECT_EQ(svc::CatchRaise([] { znMsgFileOpen("shortindex", 0, 0, 0, 0); }).number, 1006);
}

TEST_F(ZnMsg, VersionChecksCompareMajorThenMinorThenPatch) {
  MakeCatalogue("versioned", "5.1.0", {{1, "[E] one"}});
  MakeCatalogue("middle", "3.4.5", {{1, "[E] one"}});
  struct Case {
    const char *name, *identity, *vname, *min, *max;
    bool fits;
  } cases[] = {
      {"versioned", nullptr, nullptr, "5.0.0", nullptr, true},
      {"versioned", nullptr, nullptr, "5.0.5", nullptr, true},  // a later minor outranks patch
      {"versioned", nullptr, nullptr, "\"5.1.0\"", "5.1.0", true},
      {"versioned", nullptr, nullptr, "5.1.1", nullptr, false},
      {"versioned", nullptr, nullptr, nullptr, "5.0.9", false},
      {"versioned", nullptr, nullptr, "5", nullptr, true},  // not a.b.c: major from the file
      {"versioned", "prog", "1.0", "4.0.0", "6.2.2", true},
      {"versioned", "other", nullptr, nullptr, nullptr, false},
      {"versioned", nullptr, "2.0", nullptr, nullptr, false},
      {"middle", nullptr, nullptr, "3.3.9", nullptr, true},
      {"middle", nullptr, nullptr, nullptr, "3.5.0", true},
      {"middle", nullptr, nullptr, "2.9.9", "4.0.0", true},
      {"middle", nullptr, nullptr, "3.4.5", "3.4.5", true},
      {"middle", nullptr, nullptr, "3.4.6", nullptr, false},
      {"middle", nullptr, nullptr, nullptr, "3.4.4", false},
      {"middle", nullptr, nullptr, "4.0.0", nullptr, false},
      {"middle", nullptr, nullptr, nullptr, "2.9.9", false},
  };
  for (const Case &c : cases) {
    znMsgFileT *h = nullptr;
    const svc::Raised r =
        svc::CatchRaise([&] { h = znMsgFileOpen(c.name, c.identity, c.vname, c.min, c.max); });
    EXPECT_EQ(r.raised, !c.fits) << c.name << " " << (c.min ? c.min : "-") << " "
                                 << (c.max ? c.max : "-");
    if (r.raised) {
      EXPECT_EQ(r.number, 1007);
    }
    if (h) znMsgFileClose(h);
  }
  // A second open with stricter expectations is checked again and adds no reference.
  znMsgFileT *h = znMsgFileOpen("versioned", nullptr, nullptr, "5.0.0", nullptr);
  EXPECT_EQ(svc::CatchRaise([] { znMsgFileOpen("versioned", 0, 0, "5.1.1", 0); }).number, 1007);
  EXPECT_EQ(znMsgFileRefs(h), 1);
  znMsgFileClose(h);
}

TEST_F(ZnMsg, NoVersionSwitchTurnsTheFailureIntoAWarning) {
  MakeCatalogue("lenient", "5.1.0", {{1, "[E] one"}});
  setenv("ZN_MSGNOVERSION", "1", 1);
  znMsgFileT *h = nullptr;
  const svc::Raised r = svc::CatchRaise([&] { h = znMsgFileOpen("lenient", 0, 0, "9.0.0", 0); });
  unsetenv("ZN_MSGNOVERSION");
  EXPECT_FALSE(r.raised);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Text(h, 1), "[E] one");
  znMsgFileClose(h);
}

// Every layout of the binary data files reads alike: this platform's own, other byte order,
// other widths; a damaged index is refused in each.
TEST_F(ZnMsg, CataloguesOfEveryLayout) {
  const std::map<int32_t, std::string> messages = {{3, "[E] three"}, {70000, "[W] far %s"}};
  const std::string dir = svc::LibraryAdir();
  for (unsigned char flags : {0x84, 0x85, 0x86, 0x94, 0x97, 0x8c}) {
    WriteLayout(dir + "/layout.zmb", flags, messages);
    znMsgFileT *h = nullptr;
    const svc::Raised r =
        svc::CatchRaise([&] { h = znMsgFileOpen("layout", "prog", nullptr, "2.3.4", "2.3.4"); });
    ASSERT_FALSE(r.raised) << int(flags) << ": " << r.message;
    EXPECT_EQ(Text(h, 3), "[E] three") << int(flags);
    EXPECT_STREQ(znMsgFormat(h, 70000, "x"), "[W] far x") << int(flags);
    EXPECT_EQ(svc::CatchRaise([&] { Text(h, 4); }).number, 1021) << int(flags);
    EXPECT_EQ(svc::CatchRaise([&] { znMsgFileOpen("layout", "other", 0, 0, 0); }).number, 1007);
    EXPECT_EQ(svc::CatchRaise([&] { znMsgFileOpen("layout", 0, 0, "2.3.5", 0); }).number, 1007);
    znMsgFileClose(h);
    WriteLayout(dir + "/layout.zmb", flags, messages, 3);
    EXPECT_EQ(svc::CatchRaise([] { znMsgFileOpen("layout", 0, 0, 0, 0); }).number, 1006)
        << int(flags);
  }
}

TEST_F(ZnMsg, IndexCountLimits) {
  const std::string dir = svc::LibraryAdir();
  WriteRaw(dir + "/empty.zmb", 0x00010203, 0, 0);
  WriteRaw(dir + "/largest.zmb", 0x00010203, 200000, 200000);
  WriteRaw(dir + "/toolarge.zmb", 0x00010203, 200001, 0);
  znMsgFileT *empty = znMsgFileOpen("empty", 0, 0, 0, 0);
  const svc::Raised r = svc::CatchRaise([&] { Text(empty, 1); });
  EXPECT_EQ(r.number, 1021);
  EXPECT_NE(r.message.find("empty.zmb"), std::string::npos) << r.message;
  znMsgFileClose(empty);
  znMsgFileT *largest = znMsgFileOpen("largest", 0, 0, 0, 0);
  EXPECT_EQ(Text(largest, 200000), "[E] same");
  EXPECT_EQ(Text(largest, 1), "[E] same");
  znMsgFileClose(largest);
  EXPECT_EQ(svc::CatchRaise([] { znMsgFileOpen("toolarge", 0, 0, 0, 0); }).number, 1005);
}

// A damaged index entry whose text runs past the end of the file is a short text (1023),
// whatever length it claims, without reading past the cache buffer, and leaves the cache
// usable.
TEST_F(ZnMsg, TextLengthBeyondTheFile) {
  const std::string dir = svc::LibraryAdir();
  for (int32_t length : {0x7fffffff, 1000}) {
    WriteRaw(dir + "/longtext.zmb", 0x00010203, 1, 1, length);
    znMsgFileT *h = znMsgFileOpen("longtext", 0, 0, 0, 0);
    const svc::Raised r = svc::CatchRaise([&] { Text(h, 1); });
    EXPECT_EQ(r.number, 1023) << length;
    EXPECT_FALSE(znMsgCacheHolds(h, 1));
    znMsgFileClose(h);
  }
  EXPECT_EQ(Text(znMsgLibFile(), 1001).rfind("[E]", 0), 0u);
}

// An entry whose length stops short of the text's zero byte gives that much text, ended.
TEST_F(ZnMsg, TextWithoutItsZeroByte) {
  const std::string dir = svc::LibraryAdir();
  WriteRaw(dir + "/cut.zmb", 0x00010203, 1, 1, 6);
  znMsgFileT *h = znMsgFileOpen("cut", 0, 0, 0, 0);
  EXPECT_EQ(Text(h, 1), "[E] sa");
  EXPECT_EQ(Text(h, 1), "[E] sa");  // from the cache
  znMsgFileClose(h);
}

TEST_F(ZnMsg, CacheEvictsTheLeastRecentlyRead) {
  std::map<int, std::string> messages;
  for (int n = 1; n <= 90; ++n) messages[n * 1000 + 7] = "[I] text " + std::to_string(n);
  MakeCatalogue("cached", "1.0.0", messages);
  znMsgFileT *h = znMsgFileOpen("cached", 0, 0, 0, 0);
  auto number = [](int i) { return i * 1000 + 7; };  // all in one hash chain
  for (int i = 1; i <= 80; ++i) Text(h, number(i));
  for (int i = 1; i <= 80; ++i) ASSERT_TRUE(znMsgCacheHolds(h, number(i))) << i;
  EXPECT_EQ(Text(h, number(1)), "[I] text 1");  // now the most recent
  EXPECT_EQ(Text(h, number(81)), "[I] text 81");
  EXPECT_TRUE(znMsgCacheHolds(h, number(1)));
  EXPECT_FALSE(znMsgCacheHolds(h, number(2)));
  EXPECT_TRUE(znMsgCacheHolds(h, number(3)));
  EXPECT_EQ(Text(h, number(82)), "[I] text 82");
  EXPECT_FALSE(znMsgCacheHolds(h, number(3)));
  EXPECT_EQ(Text(h, number(2)), "[I] text 2");  // read back from the file
  znMsgFileClose(h);
  EXPECT_FALSE(znMsgCacheHolds(h, number(1)));  // a closed catalogue leaves nothing behind
}

// The cache against a model of its order over a long random sequence of reads from two
// catalogues, one of them closed and opened again now and then: after every read the text
// read is held and the one the model evicts is not, and every so often the cache holds
// exactly what the model holds.  Entries other tests left behind are older than every read
// here, so they go first, as the model (which does not know them) expects.
TEST_F(ZnMsg, CacheKeepsTheLeastRecentlyUsedOrder) {
  std::map<int, std::string> dense, sparse;
  for (int n = 1; n <= 150; ++n) dense[n] = "[I] dense " + std::to_string(n);
  for (int n = 1; n <= 150; ++n) sparse[n * n] = "[I] sparse " + std::to_string(n);
  MakeCatalogue("lrudense", "1.0.0", dense);
  MakeCatalogue("lrusparse", "1.0.0", sparse);
  znMsgFileT *a = znMsgFileOpen("lrudense", 0, 0, 0, 0);
  znMsgFileT *b = znMsgFileOpen("lrusparse", 0, 0, 0, 0);
  using Key = std::pair<znMsgFileT *, int>;
  std::list<Key> model;  // most recently read first
  std::mt19937 random(20261221);
  auto held = [](const Key &k) { return znMsgCacheHolds(k.first, k.second) != 0; };
  for (int step = 0; step < 70000; ++step) {
    if (step % 7919 == 7918) {  // b goes away with its entries, and comes back empty
      znMsgFileClose(b);
      model.remove_if([&](const Key &k) { return k.first == b; });
      b = znMsgFileOpen("lrusparse", 0, 0, 0, 0);
    }
    const bool fromA = random() % 2 == 0;
    // Mostly a working set a little smaller or larger than the cache, sometimes anywhere;
    // in the middle a long run of reads of a few texts, nearly all of them hits.
    const bool hits = step >= 20000 && step < 50000;
    const int range = hits ? 20 : random() % 8 == 0 ? 150 : 30 + static_cast<int>(random() % 30);
    const int i = 1 + static_cast<int>(random() % range);
    const Key key = fromA ? Key{a, i} : Key{b, i * i};
    const std::string text = Text(key.first, key.second);
    ASSERT_EQ(text, fromA ? dense[i] : sparse[i * i]) << step;
    model.remove(key);
    model.push_front(key);
    ASSERT_TRUE(held(key)) << step;
    if (model.size() > 80) {
      ASSERT_FALSE(held(model.back())) << step << ": " << model.back().second;
      model.pop_back();
    }
    if (step % 499 == 0) {
      for (int n = 1; n <= 150; ++n) {
        const bool inA = std::find(model.begin(), model.end(), Key{a, n}) != model.end();
        const bool inB = std::find(model.begin(), model.end(), Key{b, n * n}) != model.end();
        ASSERT_EQ(held({a, n}), inA) << step << ": " << n;
        ASSERT_EQ(held({b, n * n}), inB) << step << ": " << n * n;
      }
    }
  }
  znMsgFileClose(a);
  znMsgFileClose(b);
}

// Every number around the messages of a catalogue, looked up in catalogues of several shapes
// (one message for every number, runs with holes, a single message, spread far apart), in
// this platform's layout and in another one: the text of a number the catalogue has, 1021
// for any other.
TEST_F(ZnMsg, LookupFindsEveryNumberOfEveryShape) {
  std::vector<std::map<int32_t, std::string>> shapes(5);
  for (int n = 1; n <= 300; ++n) shapes[0][n] = "[I] a" + std::to_string(n);
  for (int n = 1000; n < 1100; ++n)
    if (n != 1050) shapes[1][n] = "[I] b" + std::to_string(n);
  shapes[2][42] = "[I] c";
  for (int n = 0; n < 200; ++n) shapes[3][n * 7 + (n % 3)] = "[I] d" + std::to_string(n);
  for (int n = 0; n < 50; ++n) shapes[4][n * n * n * 16] = "[I] e" + std::to_string(n);
  const std::string dir = svc::LibraryAdir();
  for (unsigned char flags : {0x84, 0x85}) {
    for (const auto &messages : shapes) {
      WriteLayout(dir + "/shape.zmb", flags, messages);
      znMsgFileT *h = znMsgFileOpen("shape", 0, 0, 0, 0);
      const int32_t first = messages.begin()->first, last = messages.rbegin()->first;
      std::vector<int32_t> numbers;
      for (int32_t n = first - 3; n <= std::min(last + 3, first + 400); ++n) numbers.push_back(n);
      for (const auto &m : messages)
        numbers.insert(numbers.end(), {m.first - 1, m.first, m.first + 1});
      numbers.insert(numbers.end(), {last + 1, last + 1000, INT32_MAX, INT32_MIN});
      for (int32_t n : numbers) {
        const auto found = messages.find(n);
        if (found != messages.end()) {
          ASSERT_EQ(Text(h, n), found->second) << int(flags) << " " << first << ": " << n;
        } else {
          ASSERT_EQ(svc::CatchRaise([&] { Text(h, n); }).number, 1021)
              << int(flags) << " " << first << ": " << n;
        }
      }
      znMsgFileClose(h);
    }
  }
}

TEST_F(ZnMsg, FormattingGrowsTheBuffer) {
  MakeCatalogue("formats", "1.0.0",
                {{10, "[W] %2$s then %1$d"}, {11, "[E] %s"}, {12, "[E] 100%% sure"}});
  znMsgFileT *h = znMsgFileOpen("formats", 0, 0, 0, 0);
  EXPECT_STREQ(znMsgFormat(h, 10, 7, "x"), "[W] x then 7");
  EXPECT_STREQ(znMsgFormat(h, 12), "[E] 100% sure");
  const std::string arg(296, 'a');
  const std::string formatted = znMsgFormat(h, 11, arg.c_str());
  EXPECT_EQ(formatted.size(), 300u);
  EXPECT_EQ(formatted, "[E] " + arg);
  std::string generated;
  EXPECT_EQ(znMsgGenerate(h, 10, Keep, &generated, 3, "y"), 7);
  EXPECT_EQ(generated, "[W] y then 3");
  znMsgFileClose(h);
}

// A text of megabytes comes out whole, and one just below, at and above each step of the
// buffer comes out whole too.
TEST_F(ZnMsg, LongMessagesComeOutWhole) {
  MakeCatalogue("long", "1.0.0", {{1, "[E] %s|%d"}});
  znMsgFileT *h = znMsgFileOpen("long", 0, 0, 0, 0);
  for (size_t size : {250u, 251u, 252u, 507u, 508u, 509u, 4u << 20, 1000u}) {
    std::string arg(size, 'x');
    for (size_t i = 0; i < size; i += 97) arg[i] = static_cast<char>('a' + i % 26);
    const std::string formatted = znMsgFormat(h, 1, arg.c_str(), 42);
    EXPECT_EQ(formatted.size(), size + 7) << size;
    EXPECT_TRUE(formatted == "[E] " + arg + "|42") << size;
  }
  znMsgFileClose(h);
}

TEST_F(ZnMsg, DebugSwitchShowsMissingMessages) {
  MakeCatalogue("debugged", "1.0.0", {{1, "[E] one"}});
  setenv("ZN_MSGFILEDBG", "1", 1);
  znMsgFileT *h = znMsgFileOpen("debugged", 0, 0, 0, 0);
  std::string text;
  EXPECT_EQ(znMsgText(h, 77, Keep, &text), 7);
  char path[ZN_PATH_BUF];
  ASSERT_EQ(znPathFull((svc::LibraryAdir() + "/debugged.zmb").c_str(), path), 0);
  EXPECT_EQ(text, std::string("ZNLIB Error 1021: Can't find message #77 in message file ") + path +
                      "!\n");
  unsetenv("ZN_MSGFILEDBG");
  znMsgFileT *again = znMsgFileOpen("debugged", 0, 0, 0, 0);  // the switch is read again
  EXPECT_EQ(svc::CatchRaise([&] { Text(again, 77); }).number, 1021);
  znMsgFileClose(again);
  znMsgFileClose(h);
}

// The stand-in text is formatted like a message: a "%" in the catalogue's path stays itself.
TEST_F(ZnMsg, DebugTextKeepsPercentSignsOfThePath) {
  const std::string dir = tolven::test::FreshDir("at 100%d%%");
  ASSERT_TRUE(
      tolven::test::WriteFile(dir + "/percent.msg",
                              "#define ID -1 /* \"prog\" */\n#define VN -2 /* \"1.0\" */\n"
                              "#define V 0 /* \"1.0.0\" */\n#define M1 1 /* \"[E] one\" */\n"));
  svc::Compile(dir + "/percent.msg", dir, "percent");
  setenv("ADIR", (svc::LibraryAdir() + ";" + dir).c_str(), 1);
  znAdirReset();
  setenv("ZN_MSGFILEDBG", "1", 1);
  znMsgFileT *h = znMsgFileOpen("percent", 0, 0, 0, 0);
  unsetenv("ZN_MSGFILEDBG");
  char path[ZN_PATH_BUF];
  ASSERT_EQ(znPathFull((dir + "/percent.zmb").c_str(), path), 0);
  EXPECT_EQ(
      std::string(znMsgFormat(h, 77, 5)),
      std::string("ZNLIB Error 1021: Can't find message #77 in message file ") + path + "!\n");
  znMsgFileClose(h);
  setenv("ADIR", svc::LibraryAdir().c_str(), 1);
  znAdirReset();
}

// The arguments a message text takes, in argument order: s text, d integer, g double.
std::string ArgumentKinds(const char *text) {
  struct Scan {
    std::map<int32_t, char> byPosition;
    int32_t next = 1;
  } scan;
  znFmtParse(
      text,
      [](const znFmtSegT *seg, void *data) {
        auto *sc = static_cast<Scan *>(data);
        if (znFmtSegKind(seg) == ZN_FMT_ERROR) {
          sc->byPosition[0] = '!';
          return 0;
        }
        if (znFmtSegKind(seg) != ZN_FMT_CONVERSION) return 1;
        const int32_t type = znFmtSegArgType(seg);
        const char kind = type == ZN_FMT_ARG_STRING ? 's' : type == ZN_FMT_ARG_DOUBLE ? 'g' : 'd';
        const int32_t at = znFmtSegPosition(seg) > 0 ? znFmtSegPosition(seg) : sc->next++;
        sc->byPosition[at] = kind;
        return 1;
      },
      &scan);
  std::string kinds;
  for (const auto &[at, kind] : scan.byPosition) kinds += kind;
  return kinds;
}

// Every number the library raises or names, each taking exactly the arguments its raiser
// passes.
TEST_F(ZnMsg, LibraryCatalogueHasEveryNumberWithItsArguments) {
  znMsgFileT *lib = znMsgLibFile();
  int32_t count = 0;
  const znMsgArgsT *table = znMsgLibArgs(&count);
  ASSERT_GE(count, 40);
  for (int32_t i = 0; i < count; ++i) {
    const std::string text = Text(lib, table[i].number);
    EXPECT_EQ(text.rfind("[", 0), 0u) << table[i].number;
    EXPECT_EQ(ArgumentKinds(text.c_str()), table[i].kinds) << table[i].number << ": " << text;
    if (i) {
      EXPECT_LT(table[i - 1].number, table[i].number);
    }
  }
  EXPECT_EQ(lib, znMsgLibFile());
}

TEST(ZnMsgTextFits, ConversionsAgainstTheArgumentsGiven) {
  struct Case {
    const char *text, *kinds;
    int fits;
  } cases[] = {
      {"[E] plain", "", 1},
      {"[E] 100%% sure", "", 1},
      {"[E] %s", "s", 1},
      {"[E] %s", "sdd", 1},  // fewer conversions than arguments
      {"[E] %s %s", "s", 0},
      {"[E] %s", "", 0},
      {"[E] %d", "s", 0},
      {"[E] %s", "d", 0},
      {"[E] %c and %hd", "dd", 1},
      {"[E] %ld", "d", 0},
      {"[E] %Ld", "L", 1},
      {"[E] %g %e", "gg", 1},
      {"[E] %g", "d", 0},
      {"[E] %p", "s", 0},
      {"[E] %n", "d", 0},
      {"[E] %2$s then %1$d", "ds", 1},
      {"[E] %2$s then %1$s", "ds", 0},
      {"[E] %3$s", "dss", 0},  // positions 1 and 2 unused: not a valid format
      {"[E] %1$s %1$s", "s", 1},
      {"[E] %*d", "dd", 1},
      {"[E] %*d", "d", 0},
      {"[E] %*s", "sd", 0},  // the width is read first, as an int
      {"[E] %.*s", "ds", 1},
      {"[E] %1$*2$d", "dd", 1},
      {"[E] %1$*2$d", "ds", 0},
      {"[E] %2$.*1$s", "ds", 1},
      {"[E] %1$s %d", "sd", 0},
      {"[E] %", "s", 0},
      {"[E] %q", "s", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(znMsgTextFits(c.text, c.kinds), c.fits) << c.text;
  EXPECT_EQ(znMsgTextFits(nullptr, "s"), 0);
  EXPECT_EQ(znMsgTextFits("[E] x", nullptr), 0);
}

// A library catalogue planted along the search path, whose texts read more or other
// arguments than the library passes, gives the fixed text instead of reaching the printf
// engine; its fitting texts are used.
TEST_F(ZnMsg, PlantedLibraryCatalogueCannotMisreadArguments) {
  const std::string good = svc::LibraryAdir();
  znMsgFileClose(znMsgLibFile());
  const std::string dir = tolven::test::FreshDir("planted");
  ASSERT_TRUE(tolven::test::WriteFile(
      dir + "/znlib.msg",
      "#define I -1 /* \"znlib\" */\n#define N -2 /* \"5.0\" */\n#define V 0 /* \"5.0.0\" */\n"
      "#define A 1003 /* \"[E] %s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s\" */\n"
      "#define B 1004 /* \"[E] %d then %s\" */\n"
      "#define C 1002 /* \"[E] %2$s, %1$s\" */\n"));
  svc::Compile(dir + "/znlib.msg", dir, "znlib");
  setenv("ADIR", dir.c_str(), 1);
  znAdirReset();
  for (int32_t number : {1003, 1004}) {
    const svc::Raised r = svc::CatchRaise(
        [&] { znErrRaiseMsg(ZN_ERR_DATA, nullptr, znMsgLibFile(), number, "C:\\x\\absent.zmb"); });
    EXPECT_EQ(r.message, "ZNLIB Error 1021: Can't find message #" + std::to_string(number) +
                             " in message file znlib.zmb!\n");
    EXPECT_EQ(r.severity, ZN_SEV_FATAL);
  }
  EXPECT_STREQ(znMsgFormat(znMsgLibFile(), 1002, "name", "zmb"), "[E] zmb, name");
  znMsgFileClose(znMsgLibFile());
  setenv("ADIR", good.c_str(), 1);
  znAdirReset();
}

// A program declares what it passes with its own messages; a text that does not fit is a
// missing message, which the debug switch shows as such.
TEST_F(ZnMsg, ExpectedArgumentsOfAProgramsCatalogue) {
  MakeCatalogue("expecting", "1.0.0", {{1, "[E] %s at %d"}, {2, "[E] %s at %s"}, {3, "[E] %g"}});
  znMsgFileT *h = znMsgFileOpen("expecting", 0, 0, 0, 0);
  EXPECT_EQ(Text(h, 2), "[E] %s at %s");  // not yet declared: not checked
  const znMsgArgsT table[] = {{3, "d"}, {1, "sd"}, {2, "sd"}};
  znMsgFileExpect(h, table, 3);
  EXPECT_FALSE(znMsgCacheHolds(h, 2));
  EXPECT_STREQ(znMsgFormat(h, 1, "file.c", 7), "[E] file.c at 7");
  for (int32_t number : {2, 3}) {
    const svc::Raised r = svc::CatchRaise([&] { znMsgFormat(h, number, "file.c", 7); });
    EXPECT_EQ(r.number, 1021) << number;
    EXPECT_FALSE(znMsgCacheHolds(h, number));
  }
  setenv("ZN_MSGFILEDBG", "1", 1);
  znMsgFileT *again = znMsgFileOpen("expecting", 0, 0, 0, 0);
  unsetenv("ZN_MSGFILEDBG");
  EXPECT_EQ(std::string(znMsgFormat(again, 2, "file.c", 7))
                .rfind("ZNLIB Error 1021: Can't find message #2 ", 0),
            0u);
  znMsgFileClose(again);
  znMsgFileExpect(h, nullptr, 0);
  EXPECT_EQ(Text(h, 2), "[E] %s at %s");
  znMsgFileClose(h);
  EXPECT_EQ(svc::CatchRaise([&] { znMsgFileExpect(h, table, 3); }).number, 1020);
}

// Each damage to the library's own catalogue and the fixed text it gives (a damaged
// catalogue along ADIR is used, not passed over; a missing one is looked for beside the
// library, see ZnMsgLibraryCatalogue).
TEST_F(ZnMsg, DamagedLibraryCatalogueGivesFixedTexts) {
  const std::string good = svc::LibraryAdir();
  znMsgFileClose(znMsgLibFile());
  const std::string dir = tolven::test::FreshDir("damaged");
  const std::string zmb = dir + "/znlib.zmb";
  const std::string oldSource = tolven::test::FreshDir("old") + "/znlib.msg";
  ASSERT_TRUE(
      tolven::test::WriteFile(oldSource,
                              "#define I -1 /* \"znlib\" */\n#define N -2 /* \"5.0\" */\n"
                              "#define V 0 /* \"4.9.0\" */\n#define M 1001 /* \"[E] x\" */\n"));
  struct Case {
    std::function<void()> damage;
    const char *text;
  } cases[] = {
      {[&] { WriteRaw(zmb, 0x11111111, 1, 1); },
       "ZNLIB Error 1005: Can't open message file znlib.zmb!\n"},
      {[&] { WriteRaw(zmb, 0x00010203, 3, 1); },
       "ZNLIB Error 1006: Can't open message file znlib.zmb!\n"},
      {[&] { tolven::test::WriteFile(zmb, std::string("\x02\x84", 2) + "junk"); },
       "ZNLIB Error 1008: Error 1300 occured while trying to open or read the binary message "
       "file znlib.zmb!\n"},
      {[&] { svc::Compile(oldSource, dir, "znlib"); },
       "Trying to use wrong version of message file znlib.zmb!\n"},
  };
  setenv("ADIR", dir.c_str(), 1);
  for (const Case &c : cases) {
    c.damage();
    znAdirReset();
    const svc::Raised r = svc::CatchRaise([] { znMsgLibFile(); });
    ASSERT_TRUE(r.raised) << c.text;
    EXPECT_EQ(r.message, c.text);
    EXPECT_EQ(r.severity, ZN_SEV_FATAL);
    EXPECT_EQ(r.source, "znlib");
  }
  setenv("ADIR", good.c_str(), 1);
  znAdirReset();
  const svc::Raised missing = svc::CatchRaise([] { Text(znMsgLibFile(), 4242); });
  EXPECT_EQ(missing.message,
            "ZNLIB Error 1021: Can't find message #4242 in message file znlib.zmb!\n");
}

struct ProbeRun {
  int status = -1;
  std::string out, err;
};

std::string Slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The C probe, run in CWD without ADIR, its libraries taken from LIBDIR when given.
ProbeRun RunProbe(const std::string &cwd, const std::string &libDir) {
  static int serial = 0;
  const std::string base = tolven::test::TestDir() + "/probe" + std::to_string(++serial);
  std::vector<std::string> env;
  for (char **e = environ; *e; ++e)
    if (std::strncmp(*e, "ADIR=", 5) != 0 && std::strncmp(*e, "LD_LIBRARY_PATH=", 16) != 0)
      env.push_back(*e);
  if (!libDir.empty()) env.push_back("LD_LIBRARY_PATH=" + libDir);
  std::vector<char *> envp;
  for (std::string &e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, (base + ".out").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (base + ".err").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  char probe[] = ZNLIB_PROBE;
  char *argv[] = {probe, nullptr};
  ProbeRun r;
  pid_t pid;
  if (posix_spawn(&pid, ZNLIB_PROBE, &actions, nullptr, argv, envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  r.out = Slurp(base + ".out");
  r.err = Slurp(base + ".err");
  return r;
}

// Without ADIR, and away from any catalogue, a library error has its own text: the library
// takes its catalogue from its data folder, found from where the library itself lies, as
// built and in a relocated copy; a copy without the catalogue says where it looked.
TEST(ZnMsgLibraryCatalogue, FoundBesideTheLibrary) {
  const std::string elsewhere = tolven::test::FreshDir("elsewhere");
  const std::string real =
      "znlib-E-1003:  Message file absent.zmb was not found in the current directory or along "
      "ADIR.\n";
#ifdef ZNLIB_BUILD_CATALOGUE
  const ProbeRun built = RunProbe(elsewhere, "");
  EXPECT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.out, real) << built.err;
#endif
  // A relocated tree, with a catalogue of its own to tell it from the build's.
  const std::string root = tolven::test::FreshDir("relocated");
  const std::string lib = root + "/lib", data = root + "/share/tolven";
  std::filesystem::create_directories(lib);
  std::filesystem::create_directories(data);
  // Each library is copied under the name the loader asks for (its SONAME).
  std::stringstream libs(ZNLIB_LIBS);
  for (std::string l; std::getline(libs, l, '|');) {
    const size_t eq = l.find('=');
    std::filesystem::copy_file(l.substr(0, eq), lib + "/" + l.substr(eq + 1));
  }
  const ProbeRun bare = RunProbe(elsewhere, lib);
  EXPECT_EQ(bare.status, 3);
  char hostData[PATH_MAX];
  ASSERT_NE(realpath(data.c_str(), hostData), nullptr);
  EXPECT_NE(bare.err.find("ZNLIB Error 1003: Can't open message file znlib.zmb!\nIt is not in "
                          "the current directory, along ADIR (not set) or in "),
            std::string::npos)
      << bare.err;
  EXPECT_NE(bare.err.find(hostData), std::string::npos) << bare.err;

  std::string source = Slurp(ZNLIB_MSG_SOURCE);
  const std::string old = "was not found in the current directory or along ADIR.";
  ASSERT_NE(source.find(old), std::string::npos);
  source.replace(source.find(old), old.size(), "is not in the relocated tree.");
  ASSERT_TRUE(tolven::test::WriteFile(root + "/znlib.msg", source));
  svc::Compile(root + "/znlib.msg", data, "znlib");
  const ProbeRun moved = RunProbe(elsewhere, lib);
  EXPECT_EQ(moved.status, 0) << moved.err;
  EXPECT_EQ(moved.out, "znlib-E-1003:  Message file absent.zmb is not in the relocated tree.\n")
      << moved.err;
}

TEST(ZnMsgParseVersion, Forms) {
  struct Case {
    const char *text;
    int major, minor, patch;
  } cases[] = {
      {"5.0.0", 5, 0, 0},
      {"\"5.0.0\"", 5, 0, 0},
      {"#define ZN_VERSION 0 /* \"5.0.0\" */", 5, 0, 0},
      {"#  define\tV\t-2\t/*\t\"12.34.56\" */", 12, 34, 56},
      {"5.0", -1, -1, -1},
      {"5.0.0x", -1, -1, -1},
      {"", -1, -1, -1},
      {nullptr, -1, -1, -1},
      {"123456.1.1", 12345, 1, 1},  // a group is read from at most five digits
  };
  for (const Case &c : cases) {
    int v[3];
    znMsgParseVersion(c.text, &v[0], &v[1], &v[2]);
    EXPECT_EQ(v[0], c.major) << (c.text ? c.text : "null");
    EXPECT_EQ(v[1], c.minor) << (c.text ? c.text : "null");
    EXPECT_EQ(v[2], c.patch) << (c.text ? c.text : "null");
  }
}

TEST(ZnMsgDefineText, DefinitionLines) {
  struct Case {
    const char *line;
    int quoteAt;  // -1: the line comes back unchanged
  } cases[] = {
      {"#define A 1 /* \"x\" */", 15},  {"#define _b9 -2 /*\"x\"", 17},
      {"#define A -3 /* \"x\" */", -1}, {"#define A 1 \"x\"", -1},
      {"#define 9A 1 /* \"x\" */", -1}, {"define A 1 /* \"x\" */", -1},
      {"#define A 1 /* x */", -1},
  };
  for (const Case &c : cases) {
    const char *got = znMsgDefineText(c.line);
    EXPECT_EQ(got, c.quoteAt < 0 ? c.line : c.line + c.quoteAt) << c.line;
  }
}

TEST(ZnStrUnquote, Escapes) {
  struct Case {
    const char *src;
    int cap, end, end2;
    const char *out;
    int consumed;  // -1: null result
  } cases[] = {
      {"\"a\\tb\\n\" rest", 64, 0, 0, "a\tb\n", 8},
      {"'it''", 64, 0, 0, "it", 4},
      {"plain", 64, 0, 0, "plain", 5},
      {"\"open", 64, 0, 0, "open", -1},
      {"\"\\101\\0612\\400\"", 64, 0, 0, "A12 0", 15},
      {"\"\\q\\\\\\\"\"", 64, 0, 0, "q\\\"", 8},
      {"\"line\\\nnext\"", 64, 0, 0, "linenext", 12},
      {"key=value;more", 64, '=', 0, "value;more", -1},
      {"key=value;more", 64, 0, ';', "key=value", 10},
      {"\"abcdef\"", 4, 0, 0, "abc", 4},
      {"none", 64, '=', 0, "", -1},
  };
  for (const Case &c : cases) {
    char out[64];
    const char *rest = znStrUnquote(c.src, out, c.cap, c.end, c.end2);
    EXPECT_STREQ(out, c.out) << c.src;
    EXPECT_EQ(rest ? rest - c.src : -1, c.consumed) << c.src;
  }
  char out[4];
  EXPECT_EQ(znStrUnquote(nullptr, out, 4, 0, 0), nullptr);
  EXPECT_EQ(znStrUnquote("x", out, 0, 0, 0), nullptr);
}

}  // namespace
