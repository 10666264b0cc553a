// The printf engine: conversions, positional arguments, 64-bit integers, cut results, the
// static formatter's growth, and the refusal of malformed formats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "raise_helpers.h"
#include "services_fixture.h"
#include "zn_test_process.h"
#include "znlib/znMem.h"
#include "znlib/znSprintf.h"

namespace {

// Formats into a roomy buffer; the call must fit.
std::string F(const char *format, ...) {
  char buf[1024];
  va_list args;
  va_start(args, format);
  int needed = -7;
  int r = znSprintf(buf, sizeof buf, &needed, format, args);
  va_end(args);
  EXPECT_EQ(r, 0) << format;
  EXPECT_EQ(needed, static_cast<int>(std::strlen(buf)) + 1) << format;
  return buf;
}

TEST(ZnSprintf, Conversions) {
  int probe = 0;
  char pointer[32];
  std::snprintf(pointer, sizeof pointer, "0x%lx", reinterpret_cast<unsigned long>(&probe));

  EXPECT_EQ(F("[%ld]", 123456L), "[123456]");
  EXPECT_EQ(F("%5s|%-5s|%.1s|", "ab", "ab", "ab"), "   ab|ab   |a|");
  EXPECT_EQ(F("<%s>", static_cast<const char *>(nullptr)), "<>");
  EXPECT_EQ(F("<%c>", 0), "<>");
  EXPECT_EQ(F("<%3c><%-3c>", 'x', 'y'), "<  x><y  >");
  EXPECT_EQ(F("%*d", -3, 7), "7");  // a negative '*' width becomes 0
  // A negative '*' precision is no precision: the whole text, the zero flag kept.
  EXPECT_EQ(F("%.*s|%.*s", -1, "abc", 2, "abc"), "abc|ab");
  EXPECT_EQ(F("%05.*d|%05.*Ld|%.*e", -1, 42, -3, 42LL, -1, 2.5), "00042|00042|2.500000e+00");
  EXPECT_EQ(F("%*.*f", 8, 2, 3.14159), "    3.14");
  EXPECT_EQ(F("%p", static_cast<void *>(&probe)), pointer);
  EXPECT_EQ(F("%Ld %08Ld", -5LL, -5LL), "-5 -0000005");
  EXPECT_EQ(F("%Lx %LX %Lo %Lu", 0xdeadbeefcafeLL, 0xdeadbeefcafeLL, 8LL, -1LL),
            "deadbeefcafe DEADBEEFCAFE 10 18446744073709551615");
  EXPECT_EQ(F("%+Ld|% Ld|%-6Ld|%.3Ld", 5LL, 5LL, 5LL, 5LL), "+5| 5|5     |005");
  // The 64-bit conversions follow the same rules as the others: no prefix for 0, a
  // precision turns the zero flag off, '#' octal only forces a leading zero.
  EXPECT_EQ(F("%#Lx|%#x|%08.3Ld|%08.3d|%#.5Lo|%#.5o|%.0Ld|%#.0Lo|%+Lu", 0LL, 0, -5LL, -5, 8LL, 8,
              0LL, 0LL, 5LL),
            "0|0|    -005|    -005|00010|00010||0|5");
  EXPECT_EQ(F("%hd %hu", 70000, 70000), "4464 4464");
  EXPECT_EQ(F("%d %i %o %u %x %X", -1, 2, 8, 3u, 255, 255), "-1 2 10 3 ff FF");
  EXPECT_EQ(F("%e %g %G", 1234.5, 0.0001, 1e20), "1.234500e+03 0.0001 1E+20");
  EXPECT_EQ(F("100%% sure"), "100% sure");
  EXPECT_EQ(F(""), "");
  // Percent signs in arguments are text, never format.
  EXPECT_EQ(F("%s", "%d%s"), "%d%s");
}

TEST(ZnSprintf, PositionalArguments) {
  EXPECT_EQ(F("%2$s %1$s", "a", "b"), "b a");
  EXPECT_EQ(F("%1$*2$d", 7, 4), "   7");
  EXPECT_EQ(F("%3$.2f %1$d %2$s", 1, "two", 3.14159), "3.14 1 two");
  EXPECT_EQ(F("%2$Ld %1$s", "x", 1LL << 40), "1099511627776 x");
  EXPECT_EQ(F("%1$.*2$s|%3$c", "abcdef", 3, 'z'), "abc|z");
  EXPECT_EQ(F("%1$hd", 70000), "4464");
  // A position may be printed more than once, 64-bit ones too.
  EXPECT_EQ(F("%1$s%1$s", "ab"), "abab");
  EXPECT_EQ(F("%1$Ld/%1$Lx", 255LL), "255/ff");
  EXPECT_EQ(F("lit %1$s lit", "mid"), "lit mid lit");
}

TEST(ZnSprintf, CountConversions) {
  short s = -1;
  long l = -1;
  EXPECT_EQ(F("abc%hnde%ln!", &s, &l), "abcde!");
  EXPECT_EQ(s, 3);
  EXPECT_EQ(l, 5);
  EXPECT_EQ(F("%2$s%1$ln", &l, "xyz"), "xyz");
  EXPECT_EQ(l, 3);
}

// Formats into exactly size bytes of a larger area and checks that nothing past them moved.
struct Cut {
  int result;
  int needed;
  std::string text;
  bool guardIntact;
};

Cut CutAt(int size, const char *format, ...) {
  char area[256];
  std::memset(area, '#', sizeof area);
  va_list args;
  va_start(args, format);
  Cut c;
  c.result = znSprintf(area, size, &c.needed, format, args);
  va_end(args);
  c.text = area;
  c.guardIntact = true;
  for (size_t i = static_cast<size_t>(size); i < sizeof area; i++) c.guardIntact &= area[i] == '#';
  return c;
}

TEST(ZnSprintf, CutResults) {
  const struct {
    Cut got;
    int result, needed;
    const char *text;
  } cases[] = {
      {CutAt(8, "[%ld]", 123456L), -1, 9, "[123456"},
      {CutAt(9, "[%ld]", 123456L), 0, 9, "[123456]"},
      {CutAt(4, "%5s", "ab"), -1, 6, "   "},   // cut inside the leading padding
      {CutAt(4, "%-5s", "ab"), -1, 6, "ab "},  // inside the trailing padding
      {CutAt(2, "%3c", 'x'), -1, 4, " "},
      {CutAt(3, "ab%5d", 1), -1, 8, "ab"},
      {CutAt(1, "xyz"), -1, 4, ""},
      {CutAt(4, "abc"), 0, 4, "abc"},
      {CutAt(6, "%2$s-%1$s", "abc", "def"), -1, 8, "def-a"},
      {CutAt(5, "%Ld", 123456789LL), -1, 10, "1234"},
      {CutAt(5, "%s%s%s", "ab", "cd", "ef"), -1, 7, "abcd"},
      {CutAt(5, "%.3f", 2.5), -1, 6, "2.50"},
      // A huge width is counted, not written: only what fits is padded.
      {CutAt(8, "%*d|", 100000000, 42), -1, 100000002, "       "},
      {CutAt(8, "%0*d", 100000000, -42), -1, 100000001, "-000000"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.got.result, c.result);
    EXPECT_EQ(c.got.needed, c.needed);
    EXPECT_EQ(c.got.text, c.text);
    EXPECT_TRUE(c.got.guardIntact);
  }
}

int Call(char *buf, int size, int *needed, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int r = znSprintf(buf, size, needed, format, args);
  va_end(args);
  return r;
}

// A wide field, whole or cut anywhere, reads as the C library prints it.
template <class T>
void WideLikeC(const char *ours, const char *theirs, T value) {
  for (int size : {1, 2, 3, 5, 290, 299, 300, 301, 302, 1024}) {
    SCOPED_TRACE(testing::Message() << ours << " into " << size);
    char got[1100], want[1100];
    std::memset(got, '#', sizeof got);
    int needed = 0;
    int r = Call(got, size, &needed, ours, value);
    int n = std::snprintf(want, static_cast<size_t>(size), theirs, value);
    EXPECT_STREQ(got, want);
    EXPECT_EQ(needed, n + 1);
    EXPECT_EQ(r, n < size ? 0 : -1);
    for (size_t i = static_cast<size_t>(size); i < sizeof got; i++) ASSERT_EQ(got[i], '#');
  }
}

TEST(ZnSprintf, WideFields) {
  WideLikeC("%300d", "%300d", -5);
  WideLikeC("%-300d|", "%-300d|", -5);
  WideLikeC("%0300d", "%0300d", -5);
  WideLikeC("abc%0300d", "abc%0300d", -5);  // a field met after the cut is only counted
  WideLikeC("%+0300d", "%+0300d", 5);
  WideLikeC("% 0300d", "% 0300d", 5);
  WideLikeC("%0300.4d", "%0300.4d", 5);  // a precision turns the zeros into blanks
  WideLikeC("%#0300x", "%#0300x", 255);
  WideLikeC("%#0300o", "%#0300o", 8);
  WideLikeC("%0300ld", "%0300ld", -1234567890123L);
  WideLikeC("%0300hd", "%0300hd", 70000);
  WideLikeC("%0300.2f", "%0300.2f", -2.5);
  WideLikeC("%0300e", "%0300e", 1234.5);
  WideLikeC("%0300g", "%0300g", 1e-300);
  WideLikeC("%0300f", "%0300f", -HUGE_VAL);
  // Precisions beyond what the engine writes itself.
  WideLikeC("%.200f", "%.200f", 1.0 / 3);
  WideLikeC("%#.150e", "%#.150e", -2.5);
  WideLikeC("%-+300.130g|", "%-+300.130g|", 1e-300);
  WideLikeC("%0300Ld", "%0300lld", -5LL);
  WideLikeC("%-300Lx|", "%-300llx|", 0xcafeLL);
  WideLikeC("%#0300LX", "%#0300llX", 0xcafeLL);
  WideLikeC("%0300s", "%300s", "ab");
}

TEST(ZnSprintf, StaticFormatterBeyondAnyBufferIsOutOfMemory) {
  // The text would need a buffer larger than the engine can address.
  EXPECT_EXIT(znStaticSprintf("%*d", 2147483647, 1), testing::ExitedWithCode(3),
              "Out of memory\\.\n");
}

TEST(ZnSprintf, RefusesItsOwnMisuse) {
  char buf[8] = "keep";
  int needed = 42;
  EXPECT_EQ(Call(nullptr, 8, &needed, "x"), -1);
  EXPECT_EQ(Call(buf, 0, &needed, "x"), -1);
  EXPECT_EQ(Call(buf, 8, &needed, nullptr), -1);
  EXPECT_STREQ(buf, "keep");
  EXPECT_EQ(needed, 42);
  EXPECT_EQ(znSnprintf(buf, sizeof buf, "%d", 12), 0);
  EXPECT_STREQ(buf, "12");
  EXPECT_EQ(znStaticSprintf(nullptr), nullptr);
}

TEST(ZnSprintf, StaticFormatter) {
  std::string big(600, 'q');
  const char *text = znStaticSprintf("%s", big.c_str());
  EXPECT_EQ(text, big);
  // The previous result may come back as an argument.
  text = znStaticSprintf("<%s>", znStaticSprintf("%d", 42));
  EXPECT_STREQ(text, "<42>");
  text = znStaticSprintf("%s|%s", text, text);
  EXPECT_STREQ(text, "<42>|<42>");
}

TEST(ZnSprintf, StaticBuffersGrowByTheRule) {
  // 600 characters need 601 bytes: the work buffer goes from 512 to 2 * 601 and the result
  // buffer follows it; the memory report counts both under their type.
  ZN_EXPECT_IN_FRESH_PROCESS((zntest::Switches{{"ZN_MEMDBG", "1"}}), [] {
    std::string big(600, 'q');
    EXPECT_EQ(znStaticSprintf("%s", big.c_str()), big);
    static std::string report;
    znMemReport([](const char *line) { report += std::string(line) + "\n"; });
    EXPECT_NE(report.find("      znStaticBuffer:   2404"), std::string::npos) << report;
  });
}

TEST(ZnSprintf, RefusedFormatRaisesMessage1600) {
  svc::LibraryAdir();
  for (const char *format : {"%q", "%1$s %d", "%#d", "%.3c", "100%"}) {
    zntest::Raised r = zntest::Catch([&] {
      char buf[32];
      znSnprintf(buf, sizeof buf, format, 1);
    });
    SCOPED_TRACE(format);
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.mask, ZN_ERR_DATA);
    EXPECT_EQ(r.number, 1600);
    EXPECT_EQ(r.source, "znlib");
    EXPECT_EQ(r.context, "in call to routine znSprintf()");
    EXPECT_NE(r.message.find(format), std::string::npos) << r.message;
  }
}

}  // namespace
