// Binary data files written here and by writers with other widths and byte orders.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "services_fixture.h"
#include "znlib/znDufsB.h"

namespace {

using svc::Platform;

// Checks how binary data files are opened and read, with each file made byte by byte in a
// directory of the test's own. A file begins with a two-byte prefix, version then flags, and the
// flags say how the writer stored its numbers. Tests put bytes together with Bytes, store them
// with File and go through znDufsBFopen, znDufsBRead and znDufsBClose. A refusal comes as a raised
// numbered error, which CatchRaise turns into a record to compare, while a missing or cut-short
// file gives a null pointer.
class ZnDufsB : public ::testing::Test {
 protected:
  void SetUp() override {
    svc::LibraryAdir();
    dir_ = tolven::test::FreshDir("dufsb");
  }
  // A file of the given bytes; returns its platform path.
  std::string File(const std::string &bytes, const std::string &name = "data.bin") {
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns a string.
    EXPECT_TRUE(tolven::test::WriteFile(dir_ + "/" + name, bytes));
    return Platform(dir_ + "/" + name);
  }
  // Reads through the host path in binary, so the comparison is byte for byte. A file that is gone
  // reads as an empty string.
  std::string HostText(const std::string &name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_;
};

// Takes ints so that values above 127 can stand in the braces without a narrowing error. Zero
// bytes are kept, where a C string literal would end at the first one.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}

TEST_F(ZnDufsB, NativeFileReadsInOneBlock) {
  // After the prefix 1, 0x84 come three little-endian words of four bytes: 5, then FB FF FF FF for
  // -5, then 34 12 00 00 for 0x1234.
  const std::string path =
      File(Bytes({1, 0x84, 5, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0, 0}));
  znDufsBT *f = znDufsBFopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  int32_t v[3] = {};
  EXPECT_EQ(znDufsBRead(f, v, 3, ZN_DUFSB_LONG, 1), 3);
  EXPECT_EQ(v[0], 5);
  EXPECT_EQ(v[1], -5);
  EXPECT_EQ(v[2], 0x1234);
  EXPECT_EQ(znDufsBRead(f, v, 1, ZN_DUFSB_LONG, 1), 0);  // at the end
  ASSERT_EQ(znDufsBSeek(f, 0, SEEK_SET), 0);             // position 0 is file offset 2
  unsigned char raw = 0;
  // The raw byte is 5, the low byte of the first word. Had the seek counted from the start of the
  // file, it would be the version byte 1.
  EXPECT_EQ(znDufsBRead(f, &raw, 1, ZN_DUFSB_RAW, 0), 1);
  EXPECT_EQ(raw, 5);
  znDufsBClose(f);
}

// A value stored by another writer and what it reads as (or 1320).
struct Conversion {
  // Second prefix byte. In the rows below an odd value goes with big-endian data.
  int flags;
  std::string stored;
  int kind, isSigned;
  int64_t value;  // ignored when it raises
  bool raises;
};

TEST_F(ZnDufsB, OtherWidthsAndByteOrders) {
  // Eight little-endian bytes with a 1 in the fifth make 2 to the 32nd, too big for four bytes, so
  // the read raises. Four FF bytes and four zeros make 4294967295, which fits only when read
  // unsigned.
  const Conversion cases[] = {
      // kind 4 in 8 bytes
      {0x86, Bytes({0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), ZN_DUFSB_LONG, 1, -5, false},
      {0x86, Bytes({0, 0, 0, 0, 1, 0, 0, 0}), ZN_DUFSB_LONG, 1, 0, true},
      {0x86, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}), ZN_DUFSB_LONG, 0, 0xFFFFFFFF, false},
      // a positive value whose low half would read as negative does not fit a signed word
      {0x86, Bytes({0, 0, 0, 0x80, 0, 0, 0, 0}), ZN_DUFSB_LONG, 1, 0, true},
      // kind 1 in 4 bytes
      {0x94, Bytes({0xFF, 0xFF, 0xFF, 0xFF}), ZN_DUFSB_SHORT, 1, -1, false},
      {0x94, Bytes({0xFF, 0xFF, 0xFF, 0xFF}), ZN_DUFSB_SHORT, 0, 0, true},
      {0x94, Bytes({0x39, 0x30, 0, 0}), ZN_DUFSB_SHORT, 0, 12345, false},
      // kinds 2 and 3 in 2 bytes: sign or zero extension
      {0x80, Bytes({0xFF, 0xFF}), ZN_DUFSB_INT, 1, -1, false},
      {0x80, Bytes({0xFF, 0xFF}), ZN_DUFSB_UINT, 0, 65535, false},
      // kind 2 in 16 bytes
      {0x8C,
       Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
              0xFF, 0xFF}),
       ZN_DUFSB_INT, 1, -2, false},
      // big-endian, native widths and 8 bytes
      {0x85, Bytes({0, 0, 0, 7}), ZN_DUFSB_LONG, 1, 7, false},
      {0x85, Bytes({0xFF, 0xFE}), ZN_DUFSB_SHORT, 1, -2, false},
      {0x87, Bytes({0, 0, 0, 0, 0, 0, 1, 2}), ZN_DUFSB_LONG, 1, 0x102, false},
      {0x87, Bytes({0, 0, 0, 1, 0, 0, 0, 0}), ZN_DUFSB_LONG, 1, 0, true},
  };
  for (const Conversion &c : cases) {
    const std::string path = File(Bytes({1, c.flags}) + c.stored);
    znDufsBT *f = znDufsBFopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    unsigned char out[8] = {};
    int got = 0;
    // Only the read is guarded: opening takes all these flags, and a value that does not fit is
    // found when it is converted.
    const svc::Raised r =
        svc::CatchRaise([&] { got = znDufsBRead(f, out, 1, c.kind, c.isSigned); });
    SCOPED_TRACE(testing::Message() << "flags " << std::hex << c.flags << " kind " << c.kind);
    EXPECT_EQ(r.raised, c.raises);
    if (c.raises) {
      EXPECT_EQ(r.number, 1320);
      EXPECT_NE(r.message.find("data.bin"), std::string::npos) << r.message;
    } else {
      EXPECT_EQ(got, 1);
      int64_t v = 0;
      // The caller's buffer holds two bytes for a short and four for the other kinds here. Both
      // widen to 64 bits by signedness, so FF FF compares as -1 or as 65535.
      if (c.kind == ZN_DUFSB_SHORT) {
        int16_t s;
        std::memcpy(&s, out, 2);
        v = c.isSigned ? int64_t{s} : int64_t{static_cast<uint16_t>(s)};
      } else {
        int32_t w;
        std::memcpy(&w, out, 4);
        v = c.isSigned ? int64_t{w} : int64_t{static_cast<uint32_t>(w)};
      }
      EXPECT_EQ(v, c.value);
    }
    // The file still has to be closed after a read that raised.
    znDufsBClose(f);
  }
}

TEST_F(ZnDufsB, CountedTexts) {
  // Each text is one length byte and its characters: an empty one, "abc", then a length of 5 with
  // only two characters behind it.
  const std::string path = File(Bytes({1, 0x84, 0, 3}) + "abc" + Bytes({5}) + "xy");
  znDufsBT *f = znDufsBFopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  // The old contents show that an empty text still writes its terminator. 256 bytes hold the
  // longest text a one-byte length can announce, 255, and the terminator.
  char text[256] = "junk";
  EXPECT_EQ(znDufsBRead(f, text, 99, ZN_DUFSB_TEXT, 0), 1);
  EXPECT_STREQ(text, "");
  // The count argument has no effect on texts: 99 above and 0 here each read one.
  EXPECT_EQ(znDufsBRead(f, text, 0, ZN_DUFSB_TEXT, 0), 1);
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(znDufsBRead(f, text, 1, ZN_DUFSB_TEXT, 0), 0);  // 5 announced, 2 there
  EXPECT_EQ(znDufsBRead(f, text, 1, 8, 0), 0);              // no such kind
  znDufsBClose(f);
}

TEST_F(ZnDufsB, PrefixChecksInOrder) {
  // Against the accepted flags 0x84, 0x04 lacks the top bit, 0xA4 adds 0x20 and 0xC4 adds 0x40.
  // The last row has a good prefix and fails on its mode alone.
  struct Case {
    std::string prefix;
    const char *mode;
    int32_t number;
  } cases[] = {
      {Bytes({2, 0x04}), "r", 1300},  // the version is checked before the flags
      {Bytes({1, 0x04}), "r", 1301}, {Bytes({1, 0xA4}), "r", 1302},
      {Bytes({1, 0xC4}), "r", 1302}, {Bytes({1, 0x84}), "r+", 1306},
  };
  for (const Case &c : cases) {
    const std::string path = File(c.prefix + "rest");
    const svc::Raised r = svc::CatchRaise([&] { znDufsBFopen(path.c_str(), c.mode); });
    ASSERT_TRUE(r.raised) << c.number;
    EXPECT_EQ(r.number, c.number);
    EXPECT_EQ(r.source, "znlib");
    EXPECT_NE(r.terse.find("znDufsBSetup"), std::string::npos) << r.terse;
  }
  // Null arguments raise, unlike a missing file, which gives a null result.
  EXPECT_EQ(svc::CatchRaise([] { znDufsBFopen(nullptr, "r"); }).number, 1311);
  EXPECT_EQ(svc::CatchRaise([] { znDufsBRead(nullptr, nullptr, 1, 4, 0); }).number, 1310);
}

TEST_F(ZnDufsB, RefusedWriteModeLeavesTheFileAlone) {
  // These bytes are no valid prefix either, yet the error is 1306 for the mode and not 1300 for
  // the version.
  const std::string path = File("precious");
  const svc::Raised r = svc::CatchRaise([&] { znDufsBFopen(path.c_str(), "a"); });
  EXPECT_EQ(r.number, 1306);
  EXPECT_EQ(HostText("data.bin"), "precious");
}

// Modes that mix reading and writing are refused before the file is opened, whatever the
// file holds, so that a valid file is neither truncated nor removed.
TEST_F(ZnDufsB, MixedModesAreRefusedBeforeTheFileIsTouched) {
  // A valid prefix, so that the mode alone can be the cause of the refusal.
  const std::string kept = Bytes({1, 0x84}) + "precious";
  for (const char *mode : {"rw", "wr", "r+w", "w+r", "rw+", "r+", "a+", "wb", "rb", ""}) {
    const std::string path = File(kept);
    const svc::Raised r = svc::CatchRaise([&] { znDufsBFopen(path.c_str(), mode); });
    EXPECT_EQ(r.number, 1306) << '"' << mode << '"';
    EXPECT_EQ(HostText("data.bin"), kept) << '"' << mode << '"';
  }
}

TEST_F(ZnDufsB, OpenFailuresReturnNull) {
  // Cleared first so that ENOENT can only come from the open below.
  errno = 0;
  EXPECT_EQ(znDufsBFopen(Platform(dir_ + "/missing").c_str(), "r"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(znDufsBFopen(File(Bytes({1})).c_str(), "r"), nullptr);  // prefix cut short
}

TEST_F(ZnDufsB, WritingGivesThePrefixOnly) {
  const std::string path = Platform(dir_ + "/out.bin");
  znDufsBT *f = znDufsBFopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  znDufsBClose(f);
  EXPECT_EQ(HostText("out.bin"), Bytes({1, 0x84}));
}

TEST_F(ZnDufsB, LibraryCatalogueGetsTheFixedText) {
  // Version 2 would raise 1300, but this name is the library's own message file, where the text of
  // 1300 would have to come from. A fixed fatal text carries the number instead.
  const std::string path = File(Bytes({2, 0x84}) + "rest", "ZNLIB.ZMB");
  const svc::Raised r = svc::CatchRaise([&] { znDufsBFopen(path.c_str(), "r"); });
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.severity, ZN_SEV_FATAL);
  EXPECT_EQ(r.source, "znlib");
  EXPECT_EQ(r.message,
            "ZNLIB Error 1008: Error 1300 occured while trying to open or read the binary "
            "message file znlib.zmb!\n");
}

TEST(ZnDufsBIsLibFile, NamesCompareWithoutCase) {
  EXPECT_EQ(znDufsBIsLibFile("C:\\x\\znlib.zmb"), 1);
  EXPECT_EQ(znDufsBIsLibFile("ZnLib.ZMB"), 1);
  EXPECT_EQ(znDufsBIsLibFile("C:\\x\\znlib.msg"), 0);
  // Only the last part of the path counts, so a directory called znlib is no match.
  EXPECT_EQ(znDufsBIsLibFile("C:\\znlib\\other.zmb"), 0);
  EXPECT_EQ(znDufsBIsLibFile(nullptr), 0);
  EXPECT_EQ(znDufsBIsLibFile(std::string(300, 'a').c_str()), 0);
}

}  // namespace
