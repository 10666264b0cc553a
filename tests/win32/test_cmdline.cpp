// Command lines: splitting by the platform's rules and joining words so they split back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "win32/windows.h"

namespace {

using Words = std::vector<std::string>;

// The line is split by tolvenCommandLineToArgv, and the array must end with a null pointer at
// argv[n]. The strings are copied into Words before the one free, since nothing may be read
// through argv afterwards.
Words Split(const char *line) {
  int n = 0;
  char **argv = tolvenCommandLineToArgv(line, &n);
  Words words(argv, argv + n);
  EXPECT_EQ(argv[n], nullptr);
  free(argv);
  return words;
}

// The pointers in p borrow the characters of words, so words must stay unchanged until the call
// returns. The joined line comes back as memory the caller has to free.
std::string Join(const Words &words) {
  std::vector<const char *> p;
  for (const std::string &w : words) p.push_back(w.c_str());
  char *line = tolvenArgvToCommandLine(static_cast<int>(p.size()), p.data());
  std::string s = line;
  free(line);
  return s;
}

TEST(CommandLine, SplitsByThePlatformsRules) {
  const struct {
    const char *line;
    Words words;
  } cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"prog  \t a\t\tb  ", {"prog", "a", "b"}},
      {"\"C:\\Program Files\\x.exe\" arg", {"C:\\Program Files\\x.exe", "arg"}},
      {"C:\\dir\\\"x y\" z", {"C:\\dir\\x y", "z"}},  // the program name knows no escapes
      {"p \"a b\" c", {"p", "a b", "c"}},
      {"p a\\\\b c\\", {"p", "a\\\\b", "c\\"}},  // backslashes alone are literal
      {"p a\\\"b", {"p", "a\"b"}},               // 2n+1 before a quote: n and a quote
      {"p a\\\\\"b c\"", {"p", "a\\b c"}},       // 2n before a quote: n, quote groups
      {"p \"a\"\"b\"", {"p", "a\"b"}},           // "" inside quotes
      {"p \"\" x", {"p", "", "x"}},
      {"p ab\"cd ef\"gh", {"p", "abcd efgh"}},
      {"p \"unterminated arg", {"p", "unterminated arg"}},
      {"", {}},
  };
  for (const auto &c : cases) EXPECT_EQ(Split(c.line), c.words) << c.line;
}

TEST(CommandLine, JoinedWordsSplitBack) {
  const Words cases[] = {
      {"prog"},
      {"C:\\Program Files\\tool.exe", "x"},
      {"p", "with space", "tab\there", ""},
      {"p", "quote\"inside", "\"", "\\\"", "end\\", "end two\\\\", "a\\b\\\\c"},
      {"p", "\\\\server\\share\\", "trail \\"},
      {"", "empty program"},
  };
  for (const Words &w : cases) EXPECT_EQ(Split(Join(w).c_str()), w) << Join(w);
  EXPECT_EQ(Join({"p", "a b", "c"}), "p \"a b\" c");
  // No space or quote in the word, so it goes in bare and its last backslash stays single.
  EXPECT_EQ(Join({"p", "x\\"}), "p x\\");
  // The space forces quotes, and then the last backslash must be doubled. A single one would
  // escape the closing quote when the line is split again.
  EXPECT_EQ(Join({"p", "x y\\"}), "p \"x y\\\\\"");
}

TEST(CommandLine, AnyWordsSplitBack) {
  // Words of the characters that matter to the rules, in every mix.
  const char alphabet[] = {'a', ' ', '\t', '"', '\\', '\\'};
  // A fixed seed makes a failing round repeat on the next run.
  unsigned state = 12345;
  auto next = [&] { return (state = state * 1103515245u + 12345u) >> 16; };
  for (int round = 0; round < 2000; ++round) {
    // The first word stays plain because a program name has no escapes, so it could not carry a
    // quote.
    Words words{"prog"};
    for (unsigned w = next() % 4; w > 0; --w) {
      std::string word;
      // Words have 0 to 6 characters, so empty ones occur. The backslash is in the alphabet twice,
      // which makes runs of backslashes before a quote more frequent.
      for (unsigned n = next() % 7; n > 0; --n) word += alphabet[next() % sizeof alphabet];
      words.push_back(word);
    }
    ASSERT_EQ(Split(Join(words).c_str()), words) << Join(words);
  }
}

TEST(CommandLine, OwnCommandLineSplitsIntoOwnArguments) {
  // The host keeps the arguments here one after another, each ended by a NUL, which is why getline
  // splits at that character.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  Words args;
  std::string arg;
  while (std::getline(in, arg, '\0')) args.push_back(arg);
  EXPECT_EQ(Split(GetCommandLineA()), args);
}

}  // namespace
