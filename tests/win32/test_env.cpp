// Environment variables and the environment block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "win32/windows.h"

namespace {

// The block is a run of NUL-terminated strings, and an empty one ends it. Each step goes past the
// text and its terminator.
std::vector<std::string> Entries(const char *block) {
  std::vector<std::string> entries;
  for (const char *e = block; *e; e += strlen(e) + 1) entries.emplace_back(e);
  return entries;
}

TEST(Environment, VariablesByName) {
  char buf[64];
  ASSERT_TRUE(SetEnvironmentVariableA("TOLVEN_T_VALUE", "abc=def"));
  // The change must also be visible to the host's own getenv.
  EXPECT_STREQ(getenv("TOLVEN_T_VALUE"), "abc=def");
  // The count leaves out the terminator, and the value may contain "=" itself.
  EXPECT_EQ(GetEnvironmentVariableA("TOLVEN_T_VALUE", buf, sizeof buf), 7u);
  EXPECT_STREQ(buf, "abc=def");
  EXPECT_EQ(GetEnvironmentVariableA("tolven_t_value", buf, sizeof buf), 7u);  // names ignore case
  EXPECT_EQ(GetEnvironmentVariableA("TOLVEN_T_VALUE", buf, 7), 8u);           // size needed
  ASSERT_TRUE(SetEnvironmentVariableA("Tolven_T_Value", "new"));  // replaces, whatever the case
  // The host's getenv respects case, so a null here shows that the old spelling was removed and
  // not kept beside the new one.
  EXPECT_EQ(getenv("TOLVEN_T_VALUE"), nullptr);
  EXPECT_EQ(GetEnvironmentVariableA("TOLVEN_T_VALUE", buf, sizeof buf), 3u);
  // A null value deletes the variable, unlike an empty one, which keeps it with no text.
  ASSERT_TRUE(SetEnvironmentVariableA("TOLVEN_T_VALUE", nullptr));
  EXPECT_EQ(GetEnvironmentVariableA("TOLVEN_T_VALUE", buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ENVVAR_NOT_FOUND);
  // A name must not be empty or contain "=", because that character separates name and value in an
  // entry.
  EXPECT_FALSE(SetEnvironmentVariableA("A=B", "x"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(SetEnvironmentVariableA("", "x"));
}

TEST(Environment, BlockHoldsEveryVariableInOrder) {
  unsetenv("TOLVEN_DRIVES");
  ASSERT_TRUE(SetEnvironmentVariableA("TOLVEN_T_ONE", "1"));
  ASSERT_TRUE(SetEnvironmentVariableA("TOLVEN_T_EMPTY", ""));
  char *block = GetEnvironmentStringsA();
  ASSERT_NE(block, nullptr);
  std::vector<std::string> got = Entries(block), want;
  // The expected list comes straight from environ, so both the contents and the order are
  // compared.
  for (char **e = environ; *e; ++e) want.emplace_back(*e);
  // Drive entries first, then the variables as environ has them.
  size_t drives = 0;
  while (drives < got.size() && got[drives][0] == '=') ++drives;
  EXPECT_EQ(std::vector<std::string>(got.begin() + drives, got.end()), want);
  // A drive entry such as "=C:=C:\dir" names its letter twice: the three characters from position
  // 2 are ":=C", and the C must equal the one at position 1.
  for (size_t i = 0; i < drives; ++i) EXPECT_EQ(got[i].substr(2, 3), ":=" + got[i].substr(1, 1));
  EXPECT_NE(std::find(got.begin(), got.end(), "TOLVEN_T_EMPTY="), got.end());
  // The block ends with an empty entry.
  const char *end = block;
  while (*end) end += strlen(end) + 1;
  EXPECT_EQ(*end, '\0');
  EXPECT_TRUE(FreeEnvironmentStringsA(block));
  EXPECT_FALSE(FreeEnvironmentStringsA(block));  // given back once only
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  // With the terminator the compiler adds, this array is laid out like a proper block, yet it must
  // be refused because GetEnvironmentStringsA did not hand it out.
  char local[] = "A=1\0";
  EXPECT_FALSE(FreeEnvironmentStringsA(local));
}

}  // namespace
