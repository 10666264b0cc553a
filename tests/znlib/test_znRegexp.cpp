// Regular expressions: syntax, the compiled program and its hints, group positions, every
// refusal, and the match positions a failed match leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "raise_helpers.h"
#include "regexp_reference.h"
#include "znlib/znRegexp.h"

namespace {

struct Compiled {
  explicit Compiled(const char *pattern) : re(znRegexpCompile(pattern)) {}
  ~Compiled() { znRegexpFree(re); }
  znRegexpT *re;
};

// The group's text, or "<unset>" when the group did not take part.
std::string Group(const char **m, int n) {
  if (m[n] == nullptr || m[ZN_REGEXP_NSUB + n] == nullptr) return "<unset>";
  return std::string(m[n], m[ZN_REGEXP_NSUB + n]);
}

struct MatchCase {
  const char *pattern;
  const char *subject;
  int matches;
  int from, to;  // offsets of the whole match
};

TEST(ZnRegexp, MatchesByTheSyntax) {
  const MatchCase cases[] = {
      {"abc", "abxabc", 1, 3, 6},    {"ab*", "abbb", 1, 0, 4},
      {"ab*", "a", 1, 0, 1},         {"ab+", "a", 0, 0, 0},
      {"a+b", "xaaab", 1, 1, 5},     {"colou?r", "my color", 1, 3, 8},
      {"[a-]", "-", 1, 0, 1},        {"[a-]", "xa", 1, 1, 2},
      {"[]]", "a]", 1, 1, 2},        {"[^]a]", "]ab", 1, 2, 3},
      {"[a-a]", "ba", 1, 1, 2},      {"[a-a]", "b", 0, 0, 0},
      {"[^a-c]+", "abcde", 1, 3, 5}, {"[0-9]+$", "abc123", 1, 3, 6},
      {"", "xyz", 1, 0, 0},          {"x$", "x\n", 0, 0, 0},
      {"x$", "ax", 1, 1, 2},         {"^ab", "cab", 0, 0, 0},
      {"^$", "", 1, 0, 0},           {"a|b|c", "zzc", 1, 2, 3},
      {"a|ab", "ab", 1, 0, 1},  // alternatives are tried left to right
      {"a.c", "abc", 1, 0, 3},       {"a\\.c", "abc a.c", 1, 4, 7},
      {"\\*", "2*3", 1, 1, 2},       {"a[\\]b", "a\\b", 1, 0, 3},  // no escapes inside a set
      {"(ab)+", "xababy", 1, 1, 5},  {"x(a|b)*y", "xabbay", 1, 0, 6},
      {"a|", "b", 1, 0, 0},  // the empty alternative
      {"(a|b)*c", "abac", 1, 0, 4},  {"a*a*a*a*b", "aaaaaaaaab", 1, 0, 10},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.subject);
    Compiled r(c.pattern);
    const char *m[ZN_REGEXP_NPOS];
    ASSERT_EQ(znRegexpExec(r.re, m, c.subject), c.matches);
    if (c.matches) {
      EXPECT_EQ(m[0] - c.subject, c.from);
      EXPECT_EQ(m[ZN_REGEXP_NSUB] - c.subject, c.to);
    }
  }
}

struct GroupCase {
  const char *pattern;
  const char *subject;
  std::vector<std::string> groups;  // groups 0..n
};

TEST(ZnRegexp, GroupPositions) {
  const GroupCase cases[] = {
      {"^((.+) )?(net .+)$",
       "U1 pin 3 net VCC",
       {"U1 pin 3 net VCC", "U1 pin 3 ", "U1 pin 3", "net VCC"}},
      {"^((.+) )?(net .+)$", "net GND", {"net GND", "<unset>", "<unset>", "net GND"}},
      {"^((.+) )?(com .+)$",
       "warning at com R12",
       {"warning at com R12", "warning at ", "warning at", "com R12"}},
      // Inside a loop the last pass wins.
      {"(ab)*", "ababx", {"abab", "ab"}},
      {"(a|b)*c", "abac", {"abac", "a"}},
      {"^([0-9]+)\\.([0-9]+)\\.([0-9]+)$", "1.22.333", {"1.22.333", "1", "22", "333"}},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)",
       "abcdefghi",
       {"abcdefghi", "a", "b", "c", "d", "e", "f", "g", "h", "i"}},
      {"(x)?y", "y", {"y", "<unset>"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.subject);
    Compiled r(c.pattern);
    const char *m[ZN_REGEXP_NPOS];
    ASSERT_EQ(znRegexpExec(r.re, m, c.subject), 1);
    for (size_t g = 0; g < c.groups.size(); g++)
      EXPECT_EQ(Group(m, static_cast<int>(g)), c.groups[g]) << "group " << g;
    for (size_t g = c.groups.size(); g < ZN_REGEXP_NSUB; g++)
      EXPECT_EQ(Group(m, static_cast<int>(g)), "<unset>");
  }
  // The second pass of (ab)* starts at offset 2.
  Compiled r("(ab)*");
  const char *subject = "ababx";
  const char *m[ZN_REGEXP_NPOS];
  ASSERT_EQ(znRegexpExec(r.re, m, subject), 1);
  EXPECT_EQ(m[1] - subject, 2);
}

struct RefusalCase {
  std::string pattern;
  const char *text;
};

TEST(ZnRegexp, RefusesBadPatternsWithClassTwo) {
  const RefusalCase cases[] = {
      {"a**", "nested *?+"},
      {"a?*", "nested *?+"},
      {"(a*)*", "*+ operand could be empty"},
      {"(a|)+", "*+ operand could be empty"},
      {"^*", "*+ operand could be empty"},
      {"*a", "?+* follows nothing"},
      {"a|+", "?+* follows nothing"},
      {"(?)", "?+* follows nothing"},
      {"a)", "unmatched ()"},
      {"(a", "unmatched ()"},
      {"((a)", "unmatched ()"},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "too many ()"},
      {"[z-a]", "invalid [] range"},
      {"[abc", "unmatched []"},
      {"[", "unmatched []"},
      {"ab\\", "trailing \\"},
      {std::string(32760, 'a'), "regexp too big"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.pattern.substr(0, 40));
    zntest::Raised r = zntest::Catch([&] { znRegexpFree(znRegexpCompile(c.pattern.c_str())); });
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.message, c.text);
    EXPECT_EQ(r.mask, ZN_ERR_DATA);
    EXPECT_EQ(r.source, "znRegexp");
    EXPECT_EQ(r.severity, ZN_SEV_ERROR);
  }
  // Just below the limit still compiles.
  EXPECT_FALSE(
      zntest::Catch([] { znRegexpFree(znRegexpCompile(std::string(32755, 'a').c_str())); }).raised);
  EXPECT_EQ(zntest::Catch([] { znRegexpCompile(nullptr); }).message, "NULL argument");
}

TEST(ZnRegexp, RefusesMisuseAndDamagedPrograms) {
  const char *m[ZN_REGEXP_NPOS];
  Compiled ok("ab");
  EXPECT_EQ(zntest::Catch([&] { znRegexpExec(nullptr, m, "x"); }).message, "NULL parameter");
  EXPECT_EQ(zntest::Catch([&] { znRegexpExec(ok.re, m, nullptr); }).message, "NULL parameter");

  // Damage copies of compiled programs, one fault each.
  auto damaged = [&](const char *pattern, size_t at, unsigned char value) {
    Compiled r(pattern);
    r.re->program[at] = value;
    return zntest::Catch([&] { znRegexpExec(r.re, m, "abc"); }).message;
  };
  EXPECT_EQ(damaged("ab", 0, 0x9B), "corrupted program");
  // "ab": BRANCH at 1, EXACTLY at 4, END at 10.
  EXPECT_EQ(damaged("ab", 4, 99), "memory corruption");
  EXPECT_EQ(damaged("ab", 6, 0), "corrupted pointers");  // EXACTLY loses its next
  // "a*": BRANCH at 1, STAR at 4 with its operand EXACTLY at 7.
  EXPECT_EQ(damaged("a*", 7, ZN_RE_BOL), "internal foulup");
}

TEST(ZnRegexp, ProgramBytes) {
  Compiled r("ab*");
  const unsigned char expected[] = {
      0x9C,                          // magic
      ZN_RE_BRANCH,  0, 16,          // 1: next is END at 17
      ZN_RE_EXACTLY, 0, 5,  'a', 0,  // 4: next is STAR at 9
      ZN_RE_STAR,    0, 8,           // 9: next is END
      ZN_RE_EXACTLY, 0, 0,  'b', 0,  // 12: the starred character
      ZN_RE_END,     0, 0,           // 17
  };
  EXPECT_EQ(std::memcmp(r.re->program, expected, sizeof expected), 0);

  // Offsets are 16-bit, high byte first: a 300-character literal puts END 307 bytes on.
  Compiled big(std::string(300, 'x').c_str());
  EXPECT_EQ(big.re->program[1], ZN_RE_BRANCH);
  EXPECT_EQ(big.re->program[2], 0x01);
  EXPECT_EQ(big.re->program[3], 0x33);
  EXPECT_EQ(big.re->program[1 + 307], ZN_RE_END);

  // A group: OPEN, BRANCH, CLOSE around the operand; BACK closes a loop backwards.
  Compiled loop("(ab)*");
  const unsigned char *p = loop.re->program;
  EXPECT_EQ(p[1], ZN_RE_BRANCH);
  EXPECT_EQ(p[4], ZN_RE_BRANCH);  // the loop alternative
  EXPECT_EQ(p[7], ZN_RE_OPEN + 1);
}

struct HintCase {
  const char *pattern;
  char start;
  int anchored;
  const char *required;  // null: none
};

TEST(ZnRegexp, Hints) {
  const HintCase cases[] = {
      {"abc", 'a', 0, nullptr},          {"^abc", 0, 1, nullptr},  {"a*bcd", 0, 0, "bcd"},
      {".*foo.*barbaz", 0, 0, "barbaz"}, {".*ab.*cd", 0, 0, "cd"},  // a tie goes to the last
      {"x*ab|cd", 0, 0, nullptr},        {"[ab]c", 0, 0, nullptr}, {"(a*)b", 0, 0, "b"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.pattern);
    Compiled r(c.pattern);
    EXPECT_EQ(r.re->start, c.start);
    EXPECT_EQ(r.re->anchored, c.anchored);
    if (c.required == nullptr) {
      EXPECT_EQ(r.re->required, nullptr);
    } else {
      ASSERT_NE(r.re->required, nullptr);
      EXPECT_EQ(std::string(r.re->required, static_cast<size_t>(r.re->requiredLength)), c.required);
    }
  }
}

TEST(ZnRegexp, FailedMatchPositions) {
  const char sentinel[] = "sentinel";
  const char *m[ZN_REGEXP_NPOS];
  auto fill = [&] {
    for (auto &p : m) p = sentinel;
  };

  // The required literal is missing: no attempt is made and the array is left alone.
  Compiled must("b*xyz");
  fill();
  EXPECT_EQ(znRegexpExec(must.re, m, "bbbxy"), 0);
  for (auto *p : m) EXPECT_EQ(p, sentinel);

  // Attempts were made and failed: every position is cleared.
  Compiled tried("b*xyz$");
  fill();
  EXPECT_EQ(znRegexpExec(tried.re, m, "xyzq"), 0);
  for (auto *p : m) EXPECT_EQ(p, nullptr);
}

TEST(ZnRegexp, GroupCopy) {
  Compiled r("(a+)(x?)(b+)");
  const char *m[ZN_REGEXP_NPOS];
  ASSERT_EQ(znRegexpExec(r.re, m, "aaab"), 1);
  char buf[4];
  EXPECT_EQ(znRegexpGroupCopy(m, 1, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "aaa");
  EXPECT_EQ(znRegexpGroupCopy(m, 0, buf, sizeof buf), -1);  // "aaab" needs 5 bytes
  EXPECT_STREQ(buf, "aaa");
  EXPECT_EQ(znRegexpGroupCopy(m, 2, buf, sizeof buf), 0);  // matched the empty text
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(znRegexpGroupCopy(m, 5, buf, sizeof buf), 0);  // never matched
  EXPECT_STREQ(buf, "");
}

struct LongCase {
  const char *pattern;
  const char *prefix, *unit;
  int times;
  const char *suffix;
  int matches;
  long from, to;    // the whole match
  long gFrom, gTo;  // group 1
};

// Loops that are not single characters run over subjects far longer than any stack could
// hold one frame per pass of.
TEST(ZnRegexp, LongSubjects) {
  const LongCase cases[] = {
      {"(a|b)*c", "", "ab", 60000, "c", 1, 0, 120001, 119999, 120000},
      {"x(ab)+y", "x", "ab", 60000, "y", 1, 0, 120002, 119999, 120001},
      {"(a*b)*z", "", "aab", 40000, "z", 1, 0, 120001, 119997, 120000},
      {"(a|b)+c", "zz", "ab", 60000, "c", 1, 2, 120003, 120001, 120002},
      {"(ab?)*c$", "", "aba", 40000, "c", 1, 0, 120001, 119999, 120000},
      {"(a|bc)*$", "", "abc", 50000, "", 1, 0, 150000, 149998, 150000},
      {"(a|b)*[cd]", "", "ab", 60000, "", 0, 0, 0, 0, 0},
      {"^(a|b)*ab$", "", "ab", 60000, "x", 0, 0, 0, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.pattern);
    std::string subject = c.prefix;
    for (int i = 0; i < c.times; i++) subject += c.unit;
    subject += c.suffix;
    Compiled r(c.pattern);
    const char *m[ZN_REGEXP_NPOS];
    ASSERT_EQ(znRegexpExec(r.re, m, subject.c_str()), c.matches);
    if (!c.matches) {
      for (auto *p : m) EXPECT_EQ(p, nullptr);
      continue;
    }
    const char *s = subject.c_str();
    EXPECT_EQ(m[0] - s, c.from);
    EXPECT_EQ(m[ZN_REGEXP_NSUB] - s, c.to);
    EXPECT_EQ(m[1] - s, c.gFrom);
    EXPECT_EQ(m[ZN_REGEXP_NSUB + 1] - s, c.gTo);
  }
}

// A random pattern over a, b and c: literals, . and sets, groups, alternation, anchors and
// quantifiers (on one piece in every `loops`), nested up to depth levels.
std::string RandomPattern(std::mt19937 &rng, int depth, int loops) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  static const char *const atoms[] = {"a", "b", "c", "ab", "ba", ".", "[ab]", "[^a]", "^", "$"};
  std::string out;
  int branches = 1 + (pick(3) == 0 ? pick(3) : 0);
  for (int b = 0; b < branches; b++) {
    if (b > 0) out += '|';
    int pieces = 1 + pick(3);
    for (int p = 0; p < pieces; p++) {
      std::string atom = depth > 0 && pick(3) == 0
                             ? "(" + RandomPattern(rng, depth - 1, loops) + ")"
                             : atoms[pick(10)];
      out += atom;
      if (pick(loops) == 0) out += "*+?"[pick(3)];
    }
  }
  return out;
}

// The matcher against the plain recursive one over generated patterns and subjects: the same
// result and the same 20 positions, or the comparison is skipped where the recursive one would
// run too long.
TEST(ZnRegexp, AgreesWithTheRecursiveMatcher) {
  std::mt19937 rng(20261221);
  zntest::ReferenceRegexp reference(200000);
  int compared = 0, matched = 0;
  for (int i = 0; i < 12000; i++) {
    std::string pattern = RandomPattern(rng, 2, i % 2 ? 2 : 1);
    znRegexpT *re = nullptr;
    if (zntest::Catch([&] { re = znRegexpCompile(pattern.c_str()); }).raised) continue;
    for (int k = 0; k < 8; k++) {
      // Short random subjects, and long ones that repeat a unit with a few slips, so that
      // loops run long and backtrack much.
      std::string subject, unit;
      int alphabet = 2 + static_cast<int>(rng() % 2);
      size_t len = k < 5 ? rng() % 14 : 30 + rng() % 120;
      for (size_t u = 1 + rng() % 3; unit.size() < u;)
        unit += static_cast<char>('a' + rng() % alphabet);
      while (subject.size() < len) {
        if (k < 5 || rng() % 8 == 0)
          subject += static_cast<char>('a' + rng() % alphabet);
        else
          subject += unit;
      }
      const char *s = subject.c_str();
      // Positions that no attempt touched keep the sentinel.
      static const char sentinel[] = "";
      const char *want[ZN_REGEXP_NPOS], *got[ZN_REGEXP_NPOS];
      for (int p = 0; p < ZN_REGEXP_NPOS; p++) want[p] = got[p] = sentinel;
      auto offset = [&](const char *p) -> long { return p == sentinel ? -2 : p ? p - s : -1; };
      int expected;
      try {
        expected = reference.Exec(re, want, s);
      } catch (const zntest::ReferenceRegexp::OverBudget &) {
        continue;
      }
      ASSERT_EQ(znRegexpExec(re, got, s), expected) << pattern << " ~ " << subject;
      for (int p = 0; p < ZN_REGEXP_NPOS; p++)
        ASSERT_EQ(offset(got[p]), offset(want[p]))
            << pattern << " ~ " << subject << " position " << p;
      compared++;
      matched += expected;
    }
    znRegexpFree(re);
  }
  // The generator must reach both outcomes often, or the comparison proves little.
  EXPECT_GT(compared, 40000);
  EXPECT_GT(matched, compared / 4);
  EXPECT_LT(matched, compared - compared / 5);
}

}  // namespace
