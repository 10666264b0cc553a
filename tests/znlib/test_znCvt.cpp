// Engineering numbers read with scale letters and units, and written in the four styles.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "services_fixture.h"
#include "znlib/znCvt.h"

namespace {

struct ReadCase {
  const char *text;
  double value;
  int used;  // characters taken
};

const ReadCase kReadCases[] = {
    {"4.7k", 4700, 4},
    {"4.7K", 4700, 4},
    {"10uF", 1e-5, 4},
    {"10u", 1e-5, 3},
    {"10micro", 0.01, 4},
    {"2meg", 2e6, 4},
    {"2MEG", 2e6, 4},
    {"2m", 0.002, 2},
    {"2M", 0.002, 2},
    {"3x", 3, 1},
    {"1e3k", 1e6, 4},
    {"1f", 1e-15, 2},
    {"1F", 1e-15, 2},
    {"1farads", 1e-15, 3},
    {"1s", 1, 2},
    {"1ms", 0.001, 3},
    {"1kohm", 1000, 5},
    {"2.2nanoseconds", 2.2e-9, 14},
    {"5hz", 5, 3},
    {"5henries", 5, 8},
    {"5he", 5, 3},
    {"1a", 1e-18, 2},
    {"1tera", 1e12, 5},
    {"1gv", 1e9, 3},
    {"7volts", 7, 6},
    {"-3.5pF", -3.5e-12, 6},
    {"", 0, 0},
    {"abc", 0, 0},
    {"4.7Meg", 4.7e6, 6},
    {" +2k", 2000, 4},
    {"-.5u", -5e-7, 4},
    {"1.e3", 1000, 4},
    {"1e+", 1, 1},
    {"1e400", HUGE_VAL, 5},
    {"-1e400", -HUGE_VAL, 6},
    {"1e-400", 0, 6},
    // Decimal numbers only: no hexadecimal, infinities or not-a-numbers.
    {"0x1f", 0, 1},
    {"-0X10", 0, 2},
    {"inf", 0, 0},
    {"-infinity", 0, 0},
    {"INF", 0, 0},
    {"nan", 0, 0},
    {"+nan(1)", 0, 0},
    {"+-1", 0, 0},
    {".", 0, 0},
};

void ExpectReadCases() {
  for (const ReadCase &c : kReadCases) {
    char *end = nullptr;
    const double v = znCvtStrtod(c.text, &end);
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    EXPECT_EQ(end - c.text, c.used) << c.text;
  }
}

TEST(ZnCvtStrtod, ScaleLettersAndUnits) { ExpectReadCases(); }

// Plain decimal numbers read as the C library reads them, to the last bit, on the short way
// for ordinary numbers and on the long way for the rest (many digits, powers beyond 22,
// digits beyond 2 to the 53rd, values out of range).
TEST(ZnCvtStrtod, PlainNumbersReadAsTheCLibraryReadsThem) {
  for (const char *text : {"0",
                           "-0",
                           "0.1",
                           "0.30000000000000004",
                           "3.14159",
                           "6.02214076e23",
                           "1e22",
                           "1e23",
                           "-1e-22",
                           "1e-23",
                           "9007199254740992",
                           "9007199254740993",
                           "18446744073709551617",
                           "123456789012345678901234567890",
                           "0.000000000000000000000000123456789",
                           "1.7976931348623157e308",
                           "4.9406564584124654e-324",
                           "2.2250738585072011e-308",
                           "1e309",
                           "1e-400",
                           "00000000000000000000000000001.5",
                           "1.00000000000000000000000001",
                           "0.0000000000000000000000000000000000000000000000000000000000001e61"}) {
    char *ours = nullptr, *theirs = nullptr;
    const double v = znCvtStrtod(text, &ours), w = std::strtod(text, &theirs);
    EXPECT_EQ(std::signbit(v), std::signbit(w)) << text;
    EXPECT_EQ(v, w) << text;
    EXPECT_EQ(ours - text, theirs - text) << text;
  }
}

// A program running in a locale whose decimal mark is a comma (as a Qt application does when
// its user's is) still reads "4.7k" as 4700.
TEST(ZnCvtStrtod, ReadsTheSameInACommaLocale) {
  const std::string &dir = tolven::test::CommaLocaleDir();
  if (dir.empty()) GTEST_SKIP() << "no de_DE locale to be had";
  setenv("LOCPATH", dir.c_str(), 1);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
  unsetenv("LOCPATH");
  EXPECT_EQ(std::strtod("4.7", nullptr), 4);  // the locale is in force
  ExpectReadCases();
  std::setlocale(LC_NUMERIC, "C");
}

struct WriteCase {
  double value;
  int style;
  const char *text;
};

TEST(ZnCvtDtostr, StylesWithSixDigits) {
  const WriteCase cases[] = {
      {1500, 0, "1500"},       {1500, 1, "1.5e3"},    {1500, 2, "1.5e3"},  {1500, 3, "1.5k"},
      {15000, 2, "15e3"},      {15000, 3, "15k"},     {0.0015, 3, "1.5m"}, {1.5e20, 0, "1.5e20"},
      {-0.25, 0, "-0.25"},     {-0.25, 3, "-250m"},   {0, 0, "0"},         {0, 1, "0e0"},
      {0, 2, "0e0"},           {0, 3, "0"},           {1e15, 3, "1e15"},   {1e-19, 3, "100e-21"},
      {1e6, 0, "1e6"},         {123456, 0, "123456"}, {0.001, 0, "0.001"}, {1e-7, 0, "1e-7"},
      {1234567, 0, "1234570"}, {2.2e-9, 3, "2.2n"},   {1, 3, "1"},         {4.7e12, 3, "4.7T"},
  };
  for (const WriteCase &c : cases)
    EXPECT_STREQ(znCvtDtostr(c.value, c.style, 6, 0), c.text) << c.value << " style " << c.style;
}

TEST(ZnCvtDtostr, ThresholdAndNotANumber) {
  EXPECT_STREQ(znCvtDtostr(5e-13, 0, 6, 1e-12), "0");
  EXPECT_STREQ(znCvtDtostr(-1e-12, 2, 6, 1e-12), "0e0");
  EXPECT_STREQ(znCvtDtostr(2e-12, 0, 6, 1e-12), "2e-12");
#if !TOLVEN32
  EXPECT_STREQ(znCvtDtostr(std::nan(""), 1, 6, 0), "0e0");
#else
  // The earlier build writes the digit string the run-time library gives for it.
  EXPECT_STREQ(znCvtDtostr(std::nan(""), 1, 6, 0), "1.#QNANe0");
  EXPECT_STREQ(znCvtDtostr(std::nan(""), 0, 6, 0), "1.#QNAN");
#endif
  EXPECT_STREQ(znCvtDtostr(-std::numeric_limits<double>::infinity(), 0, 6, 0), "-inf");
}

TEST(ZnCvtDtostr, RoundTripThroughStrtod) {
  for (double v : {4.7e3, 1e-5, 3.3e-12, 2.2e9, 1e12, -47e-6}) {
    const std::string text = znCvtDtostr(v, 3, 6, 0);
    EXPECT_DOUBLE_EQ(znCvtStrtod(text.c_str(), nullptr), v) << text;
  }
}

// Every scale the writer uses (and the exponents on either side of them) reads back as the
// number written, with the whole text taken.
TEST(ZnCvtDtostr, EveryScaleReadsBack) {
  for (int exponent = -21; exponent <= 15; exponent += 3)
    for (double mantissa : {1.0, 4.7, 22.0, -330.0}) {
      const double v = mantissa * std::pow(10.0, exponent);
      for (int style : {ZN_CVT_AUTO, ZN_CVT_SCIENTIFIC, ZN_CVT_ENGINEERING, ZN_CVT_SCALED}) {
        const std::string text = znCvtDtostr(v, style, 6, 0);
        char *end = nullptr;
        EXPECT_DOUBLE_EQ(znCvtStrtod(text.c_str(), &end), v) << text;
        EXPECT_EQ(*end, 0) << text;
      }
    }
  // With every digit kept the text reads back as the very same double: a scale letter is
  // read as a power of ten in the number, rounded once.
  for (double v : {-6.2549757854232835e-15, 1.1e-6, 4.7e-15, 0.1 + 0.2, 2.0 / 3.0 * 1e7})
    for (int style : {ZN_CVT_AUTO, ZN_CVT_SCIENTIFIC, ZN_CVT_ENGINEERING, ZN_CVT_SCALED}) {
      const std::string text = znCvtDtostr(v, style, 17, 0);
      EXPECT_EQ(znCvtStrtod(text.c_str(), nullptr), v) << text;
    }
  EXPECT_EQ(znCvtStrtod("1.1u", nullptr), 1.1e-6);
  EXPECT_EQ(znCvtStrtod("-2.2e-3Meg", nullptr), -2.2e3);
  EXPECT_STREQ(znCvtDtostr(1e6, ZN_CVT_SCALED, 6, 0), "1Meg");
  EXPECT_STREQ(znCvtDtostr(-2.5e7, ZN_CVT_SCALED, 6, 0), "-25Meg");
}

TEST(ZnCvtDtostr, UnknownStyleRaises1200) {
  svc::LibraryAdir();
  const svc::Raised r = svc::CatchRaise([] { znCvtDtostr(1, 4, 6, 0); });
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.number, 1200);
  EXPECT_NE(r.terse.find("znCvtDtostr"), std::string::npos) << r.terse;
}

TEST(ZnCvt, MatchLenAndIntegerText) {
  EXPECT_EQ(znStrMatchLen("MIcro", "milli"), 2);
  EXPECT_EQ(znStrMatchLen("ohm", "ohms"), 3);
  EXPECT_EQ(znStrMatchLen("", "ohms"), 0);
  EXPECT_STREQ(znCvtIntToText(-42), "-42");
  EXPECT_STREQ(znCvtLongToText(2147483647L), "2147483647");
}

}  // namespace
