// Format specifications: which formats the grammar and the positional rules accept, what
// each segment carries, and the 64-bit integer conversions.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "znlib/znFmt.h"

namespace {

struct Seg {
  int kind;
  std::string text;  // literal or specification; for errors the rest of the format
  std::string flags, conversion;
  int type, position, width, precision;
  long where;  // errors: offset in the format
};

struct Collector {
  std::vector<Seg> segs;
  int stopAfter = -1;  // stop the parse after this many segments
};

int Collect(const znFmtSegT *s, void *data) {
  auto *c = static_cast<Collector *>(data);
  Seg seg{};
  seg.kind = znFmtSegKind(s);
  const char *text = znFmtSegText(s);
  seg.text = text ? text : "";
  seg.flags = znFmtSegFlags(s) ? znFmtSegFlags(s) : "";
  seg.conversion = znFmtSegConversion(s) ? znFmtSegConversion(s) : "";
  seg.type = znFmtSegArgType(s);
  seg.position = znFmtSegPosition(s);
  seg.width = znFmtSegWidth(s);
  seg.precision = znFmtSegPrecision(s);
  seg.where = seg.kind == ZN_FMT_ERROR ? text - znFmtSegFormat(s) : -1;
  c->segs.push_back(seg);
  return c->stopAfter < 0 || static_cast<int>(c->segs.size()) < c->stopAfter;
}

std::vector<Seg> Parse(const char *format) {
  Collector c;
  znFmtParse(format, Collect, &c);
  return c.segs;
}

bool operator==(const Seg &a, const Seg &b) {
  return a.kind == b.kind && a.text == b.text && a.flags == b.flags &&
         a.conversion == b.conversion && a.type == b.type && a.position == b.position &&
         a.width == b.width && a.precision == b.precision && a.where == b.where;
}

std::ostream &operator<<(std::ostream &os, const Seg &s) {
  return os << "{kind " << s.kind << " text \"" << s.text << "\" flags \"" << s.flags
            << "\" conv \"" << s.conversion << "\" type " << s.type << " pos " << s.position
            << " width " << s.width << " prec " << s.precision << " where " << s.where << "}";
}

// Both parsers over one format, whole and stopped by the callback after two segments: the
// segments and the results must be the same.  Returns false (after reporting) when not.
bool SameAsGrammar(const std::string &format) {
  for (int stop : {-1, 2}) {
    Collector scan, grammar;
    scan.stopAfter = grammar.stopAfter = stop;
    int a = znFmtParse(format.c_str(), Collect, &scan);
    int b = znFmtParseByGrammar(format.c_str(), Collect, &grammar);
    if (a != b || scan.segs != grammar.segs) {
      ADD_FAILURE() << "format \"" << format << "\" stop " << stop << ": results " << a << " and "
                    << b << "; first segments " << (scan.segs.empty() ? Seg{} : scan.segs[0])
                    << " and " << (grammar.segs.empty() ? Seg{} : grammar.segs[0]);
      return false;
    }
  }
  return true;
}

// -1 when the format is accepted, else the offset of its error segment.
long ErrorAt(const char *format) {
  for (const auto &s : Parse(format))
    if (s.kind == ZN_FMT_ERROR) return s.where;
  return -1;
}

TEST(ZnFmt, AcceptsAndRefuses) {
  // One case a line, each with its reason beside it.
  // clang-format off
  const struct {
    const char *format;
    long errorAt;
  } cases[] = {
      {"%1$s %2$d", -1},
      {"%2$s %1$d", -1},
      {"%2$s", 4},          // position 1 never used: refused at the end
      {"%1$s %d", 5},       // sequential after positional
      {"%s %1$d", 3},       // positional after sequential
      {"%1$*2$d", -1},
      {"%1$*d", 0},         // a plain '*' among positions
      {"%*2$d", 0},         // a positional '*' after a sequential conversion
      {"%1$.*2$f", -1},
      {"%1$.*f", 0},
      {"%#d", 0},
      {"%#x", -1},
      {"%#o", -1},
      {"%#e", -1},
      {"%#s", 0},
      {"%.3c", 0},
      {"%.3p", 0},
      {"%.3s", -1},
      {"%.d", -1},
      {"%Lf", 0},
      {"%hf", 0},
      {"%lf", -1},
      {"%Ld", -1},
      {"%hn %ln", -1},
      {"%Ln", 0},
      {"%q", 0},
      {"ab%", 2},           // a lone percent at the end, after the literal
      {"%-+ #0*.*e", -1},
      {"%100$d", 0},        // positions are 1 to 99
      {"%1$d %3$d", 9},
  };
  // clang-format on
  for (const auto &c : cases) EXPECT_EQ(ErrorAt(c.format), c.errorAt) << c.format;

  // Positions in any order, all 99 of them.
  std::string all;
  for (int n = 99; n >= 1; n--) all += "%" + std::to_string(n) + "$d";
  EXPECT_EQ(ErrorAt(all.c_str()), -1);
}

TEST(ZnFmt, SegmentFields) {
  const struct {
    const char *format;
    int type;
    const char *flags, *conversion;
    int position, width, precision;
  } cases[] = {
      {"%-08.3ld", 3, "-0", "ld", -1, 8, 3},
      {"%1$*2$.*3$Lx", 9 | 0x4000 | 0x8000, "", "Lx", 1, 2, 3},
      {"%*.*d", 1 | 0x4000 | 0x8000, "", "d", -1, -1, -1},
      {"%.d", 1, "", "d", -1, -1, 0},
      {"%.0g", 4, "", "g", -1, -1, 1},  // precision 0 reads as 1 for g
      {"%.G", 4, "", "G", -1, -1, 1},
      {"%.0e", 4, "", "e", -1, -1, 0},
      {"%lf", 4, "", "lf", -1, -1, -1},
      {"%hd", 2, "", "hd", -1, -1, -1},
      {"%hn", 32, "", "hn", -1, -1, -1},
      {"%ln", 48, "", "ln", -1, -1, -1},
      {"%c", 6, "", "c", -1, -1, -1},
      {"%12s", 7, "", "s", -1, 12, -1},
      {"%p", 8, "", "p", -1, -1, -1},
      {"%X", 1, "", "X", -1, -1, -1},
      {"%7$u", 0, "", "", 0, 0, 0},  // refused: positions 1 to 6 unused
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.format);
    auto segs = Parse(c.format);
    ASSERT_GE(segs.size(), 1u);
    if (c.type == 0) {
      EXPECT_EQ(segs.back().kind, ZN_FMT_ERROR);
      continue;
    }
    ASSERT_EQ(segs.size(), 1u);
    const Seg &s = segs[0];
    EXPECT_EQ(s.kind, ZN_FMT_CONVERSION);
    EXPECT_EQ(s.text, c.format);
    EXPECT_EQ(s.type, c.type);
    EXPECT_EQ(s.flags, c.flags);
    EXPECT_EQ(s.conversion, c.conversion);
    EXPECT_EQ(s.position, c.position);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.precision, c.precision);
  }
}

TEST(ZnFmt, LiteralsAndTheParseResult) {
  auto segs = Parse("abc%%def");
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_EQ(segs[0].kind, ZN_FMT_LITERAL);
  EXPECT_EQ(segs[0].text, "abc%def");
  EXPECT_EQ(segs[0].type, 0);
  EXPECT_EQ(segs[0].position, -1);

  segs = Parse("x=%d, y=%s.");
  ASSERT_EQ(segs.size(), 5u);
  EXPECT_EQ(segs[0].text, "x=");
  EXPECT_EQ(segs[1].text, "%d");
  EXPECT_EQ(segs[2].text, ", y=");
  EXPECT_EQ(segs[3].text, "%s");
  EXPECT_EQ(segs[4].text, ".");

  segs = Parse("");
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_EQ(segs[0].kind, ZN_FMT_LITERAL);
  EXPECT_EQ(segs[0].text, "");

  // A callback's 0 stops the parse, and the parse says so.
  Collector c;
  c.stopAfter = 2;
  EXPECT_EQ(znFmtParse("a%db%dc", Collect, &c), 0);
  EXPECT_EQ(c.segs.size(), 2u);
  // A stopped parse leaves the next one whole.
  EXPECT_EQ(Parse("a%db%dc").size(), 5u);
  c = Collector{};
  EXPECT_EQ(znFmtParse("a%db", Collect, &c), 1);
  EXPECT_EQ(znFmtParse(nullptr, Collect, &c), 0);
  EXPECT_EQ(znFmtParse("a", nullptr, &c), 0);
}

// The direct reading of the grammar against the grammar's expression.  First every short
// specification over the characters that matter (and some that do not), then formats of
// several specifications and literals drawn at random, so that the positional rules and
// the segment texts are compared too.
TEST(ZnFmt, ScannerAgreesWithTheGrammar) {
  const std::string alphabet = "%19$0-+ #*.hlLdxnfGcsq";
  int failures = 0;
  long accepted = 0;
  for (size_t length = 0; length <= 4; length++) {
    std::vector<size_t> at(length, 0);
    for (;;) {
      std::string spec = "%";
      for (size_t i : at) spec += alphabet[i];
      for (const std::string &format : {spec, "a" + spec + "z"}) {
        if (!SameAsGrammar(format) && ++failures > 10) return;
        accepted += ErrorAt(format.c_str()) == -1;
      }
      size_t k = 0;
      while (k < length && ++at[k] == alphabet.size()) at[k++] = 0;
      if (k == length) break;
    }
  }

  const char *const pieces[] = {"1$", "2$",   "3$",   "12$",  "0$",  "100$", "-",   "+", " ",  "#",
                                "0",  "00",   "*",    "*1$",  "*2$", "*3$",  "*0$", ".", ".0", ".5",
                                ".*", ".*1$", ".*2$", ".*3$", "12",  "h",    "l",   "L", "d",  "i",
                                "o",  "u",    "x",    "X",    "n",   "e",    "E",   "f", "g",  "G",
                                "c",  "s",    "p",    "q",    "$",   "%"};
  const char *const literals[] = {"", "ab", "%%", "x%%y", " ", "\t"};
  std::mt19937 random(20240917);
  auto pick = [&random](size_t n) { return static_cast<size_t>(random() % n); };
  for (int n = 0; n < 60000; n++) {
    std::string format;
    for (size_t specs = 1 + pick(4); specs > 0; specs--) {
      format += literals[pick(std::size(literals))];
      format += '%';
      for (size_t k = pick(5); k > 0; k--) format += pieces[pick(std::size(pieces))];
      if (pick(3) != 0) format += "dsxLdfc"[pick(7)];  // most specifications end well
    }
    format += literals[pick(std::size(literals))];
    if (!SameAsGrammar(format) && ++failures > 10) return;
    accepted += ErrorAt(format.c_str()) == -1;
  }
  EXPECT_EQ(failures, 0);
  EXPECT_GT(accepted, 20000);  // the comparison reached the accepted formats too
}

TEST(ZnFmt, StrToInt64) {
  const struct {
    const char *text;
    int base;
    int64_t value;
    long end;
  } cases[] = {
      {" -0x1A", 0, -26, 6},
      {"0X1A", 0, 0, 1},
      {"017", 0, 15, 3},
      {"0", 0, 0, 1},
      {"42abc", 0, 42, 2},
      {"+5", 10, 0, 0},
      {"ff", 16, 255, 2},
      {"0x10", 16, 16, 4},
      {"0017", 16, 23, 4},
      {"Zz", 36, 35 * 36 + 35, 2},
      {"1012", 2, 5, 3},
      {"9223372036854775807", 10, INT64_MAX, 19},
      {"-9223372036854775808", 10, INT64_MIN, 20},
      {"18446744073709551615", 10, -1, 20},  // wraps
      {"\t\n 7", 10, 7, 4},
  };
  for (const auto &c : cases) {
    const char *end = nullptr;
    EXPECT_EQ(znStrToInt64(c.text, &end, c.base), c.value) << c.text;
    EXPECT_EQ(end - c.text, c.end) << c.text;
  }
  EXPECT_EQ(znStrToInt64("12", nullptr, 10), 12);
}

TEST(ZnFmt, Int64Format) {
  const struct {
    int64_t value;
    int base, width, digits, flags;
    const char *text;
  } cases[] = {
      {0, 10, 0, 0, 0, ""},
      {0, 10, 0, 1, 0, "0"},
      {255, 16, 0, 1, 0x800 | 0x2, "0XFF"},
      {255, 16, 0, 1, 0x800 | 0x1, "0xff"},
      {0, 16, 0, 1, 0x800, "0x0"},
      {8, 8, 0, 1, 0x800, "010"},
      {-42, 10, 6, 1, 0x20, "-00042"},
      {42, 10, 6, 1, 0x20 | 0x100, "+00042"},
      {42, 16, 6, 1, 0x20 | 0x800 | 0x1, "0x002a"},
      {42, 10, 6, 1, 0x10, "42    "},
      {42, 10, 6, 1, 0, "    42"},
      {42, 10, 0, 1, 0x100, "+42"},
      {42, 10, 0, 1, 0x200, " 42"},
      {42, 10, 0, 1, 0x100 | 0x1, "42"},
      {-1, 16, 0, 1, 0x1, "ffffffffffffffff"},
      {5, 10, 0, 4, 0, "0005"},
      {-5, 10, 6, 3, 0, "  -005"},
      {INT64_MIN, 10, 0, 1, 0, "-9223372036854775808"},
      {INT64_MAX, 2, 0, 1, 0, "111111111111111111111111111111111111111111111111111111111111111"},
  };
  for (const auto &c : cases)
    EXPECT_STREQ(znInt64Format(c.value, c.base, c.width, c.digits, c.flags), c.text)
        << c.value << " base " << c.base << " flags " << c.flags;

  // The buffer grows for wide results.
  EXPECT_EQ(std::string(znInt64Format(7, 10, 300, 1, 0)), std::string(299, ' ') + "7");
  EXPECT_STREQ(znInt64ToText(-7, 10), "-7");
  EXPECT_STREQ(znInt64ToText(0, 10), "0");
}

}  // namespace
