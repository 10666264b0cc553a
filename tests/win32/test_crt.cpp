// The run-time extras: name splitting and joining, path searches, status, creation and
// removal, unique names, digit conversion and fopen on platform paths.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include <test_env.h>
#include "win32/windows.h"

namespace {

// A zero return becomes "<fails>", so a failed translation shows up in a comparison instead of
// passing off what is left in the buffer.
std::string Platform(const std::string &host) {
  char buf[1024];
  return tolvenPathFromHost(host.c_str(), buf, sizeof buf) ? buf : "<fails>";
}

class Crt : public ::testing::Test {
 protected:
  void SetUp() override {
    base = tolven::test::FreshDir("crt");
    // The drive table takes part in translation, so it is cleared before baseC is worked out.
    unsetenv("TOLVEN_DRIVES");
    baseC = Platform(base);
    // Relative names in the tests, such as "f.txt", resolve against base from here on.
    ASSERT_TRUE(SetCurrentDirectoryA(baseC.c_str()));
  }
  std::string base, baseC;
};

// In each row the four parts put together give the path back: the colon stays with the drive, the
// last separator with the directory and the dot with the extension. Only a dot after the last
// separator starts an extension, so "x.y\z" has none.
TEST(SplitPath, SplitsLikeThePlatform) {
  const struct {
    const char *path, *drive, *dir, *fname, *ext;
  } cases[] = {
      {"C:\\dir\\file.tar.gz", "C:", "\\dir\\", "file.tar", ".gz"},
      {"d:/a/b/", "d:", "/a/b/", "", ""},
      {"name", "", "", "name", ""},
      {".profile", "", "", "", ".profile"},
      {"dir\\..", "", "dir\\", ".", "."},
      {"x.y\\z", "", "x.y\\", "z", ""},
      {"", "", "", "", ""},
  };
  for (const auto &c : cases) {
    char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(c.path, drive, dir, fname, ext);
    EXPECT_STREQ(drive, c.drive) << c.path;
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(fname, c.fname) << c.path;
    EXPECT_STREQ(ext, c.ext) << c.path;
  }
  char fname[_MAX_FNAME];
  // A null pointer marks a part that is not wanted.
  _splitpath("C:\\only\\name.txt", nullptr, nullptr, fname, nullptr);
  EXPECT_STREQ(fname, "name");
}

// The colon, the separator after the directory and the dot before the extension are added only
// where they are missing: "C", "dir", "a", "txt" gives C:dir\a.txt. Null and empty parts are both
// left out.
TEST(MakePath, JoinsLikeThePlatform) {
  const struct {
    const char *drive, *dir, *fname, *ext, *path;
  } cases[] = {
      {"C", "dir", "a", "txt", "C:dir\\a.txt"},
      {"c:", "\\x\\", "b", ".c", "c:\\x\\b.c"},
      {"", "", "prog", "exe", "prog.exe"},
      {nullptr, "a/b/", "n", nullptr, "a/b/n"},
      {"", "", "", "", ""},
  };
  for (const auto &c : cases) {
    char path[_MAX_PATH];
    _makepath(path, c.drive, c.dir, c.fname, c.ext);
    EXPECT_STREQ(path, c.path);
  }
  // The buffer starts with text in it, so the empty string checked below has to come from the
  // call. The full name would take 307 characters, which does not fit.
  char path[_MAX_PATH] = "unchanged";
  const std::string longName(300, 'n');
  errno = 0;
  _makepath(path, "C", "\\", longName.c_str(), "txt");
  EXPECT_STREQ(path, "");
  EXPECT_EQ(errno, ERANGE);
}

TEST_F(Crt, SearchenvLooksInTheCurrentDirectoryThenTheList) {
  // "/one" stays without a tool, so the search has to go on past a directory that lacks the file.
  for (const char *d : {"/one", "/two", "/three"}) mkdir((base + d).c_str(), 0777);
  ASSERT_TRUE(tolven::test::WriteFile(base + "/two/tool", "x"));
  ASSERT_TRUE(tolven::test::WriteFile(base + "/three/tool", "x"));
  ASSERT_TRUE(tolven::test::WriteFile(base + "/three/other", "x"));
  ASSERT_TRUE(tolven::test::WriteFile(base + "/here", "x"));
  char found[_MAX_PATH];
  // Platform directories separated by ';', host ones by ':'.
  setenv("TOOLPATH", (baseC + "\\one;" + baseC + "\\two;" + base + "/three").c_str(), 1);
  _searchenv("tool", "TOOLPATH", found);
  EXPECT_EQ(std::string(found), baseC + "\\two\\tool");
  // The order is now three before two, and both hold a tool, so the result shows that the first
  // hit in the list wins. Host directories in the list still give a platform path.
  setenv("TOOLPATH", (base + "/one:" + base + "/three:" + base + "/two").c_str(), 1);
  _searchenv("tool", "toolpath", found);  // variable names ignore case
  EXPECT_EQ(std::string(found), baseC + "\\three\\tool");
  // This file lies in base only, which is not in the list, so it can be found only through the
  // current directory.
  _searchenv("here", "TOOLPATH", found);
  EXPECT_EQ(std::string(found), baseC + "\\here");
  _searchenv("missing", "TOOLPATH", found);
  EXPECT_STREQ(found, "");
  // The file does exist in "/three", but without the variable that directory is not searched.
  _searchenv("other", "NO_SUCH_VARIABLE", found);
  EXPECT_STREQ(found, "");
}

TEST_F(Crt, StatAccessAndTheirErrors) {
  ASSERT_TRUE(tolven::test::WriteFile(base + "/f.txt", "12345"));
  struct _stat st;
  ASSERT_EQ(_stat("f.txt", &st), 0);
  EXPECT_EQ(st.st_mode & _S_IFMT, (unsigned)_S_IFREG);
  EXPECT_EQ(st.st_size, 5);
  EXPECT_GT(st.st_mtime, 0);
  // A directory named with a trailing separator must still be found.
  ASSERT_EQ(_stat((baseC + "\\").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & _S_IFMT, (unsigned)_S_IFDIR);
  EXPECT_EQ(_stat("missing", &st), -1);
  EXPECT_EQ(errno, ENOENT);
  // Mode 0 asks only whether the file exists, 2 asks for writing and 6 for reading and writing.
  EXPECT_EQ(_access("f.txt", 0), 0);
  EXPECT_EQ(_access("f.txt", 6), 0);
  chmod((base + "/f.txt").c_str(), 0444);
  if (geteuid() != 0) {
    EXPECT_EQ(_access("f.txt", 2), -1);  // root may write anyway
  }
  EXPECT_EQ(_access("missing", 0), -1);
}

TEST_F(Crt, CreatesAndRemoves) {
  ASSERT_EQ(_mkdir("sub"), 0);
  EXPECT_EQ(_mkdir("sub"), -1);
  EXPECT_EQ(errno, EEXIST);
  ASSERT_TRUE(tolven::test::WriteFile(base + "/sub/f", "x"));
  EXPECT_EQ(_rmdir("sub"), -1);  // not empty
  chmod((base + "/sub/f").c_str(), 0444);
  // On the host, removing a name depends on the directory's permissions and not on the file's
  // mode, so _unlink has to refuse a read-only file itself.
  EXPECT_EQ(_unlink("sub\\f"), -1);  // read-only files stay
  EXPECT_EQ(errno, EACCES);
  chmod((base + "/sub/f").c_str(), 0644);
  EXPECT_EQ(_unlink("sub\\f"), 0);
  EXPECT_EQ(_rmdir((baseC + "\\sub").c_str()), 0);
  // Checked with the host's own call, so the result does not rest on the functions under test.
  EXPECT_NE(access((base + "/sub").c_str(), F_OK), 0);
}

TEST_F(Crt, MktempGivesNewNames) {
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    char templ[_MAX_PATH];
    snprintf(templ, sizeof templ, "%s\\znXXXXXX", baseC.c_str());
    // The template is rewritten in place and the same pointer comes back, so this compares
    // addresses, not text.
    ASSERT_EQ(_mktemp(templ), templ);
    // The 3 stands for "\zn", the part of the template after baseC that must survive unchanged.
    EXPECT_EQ(strncmp(templ, (baseC + "\\zn").c_str(), baseC.size() + 3), 0);
    EXPECT_EQ(strchr(templ + baseC.size() + 3, 'X'), nullptr) << templ;
    char host[1024];
    ASSERT_GT(tolvenPathToHost(templ, host, sizeof host), 0u);
    // Only a name is made; the file must not exist yet.
    EXPECT_NE(access(host, F_OK), 0);
    ASSERT_TRUE(tolven::test::WriteFile(host, ""));  // taken: the next name must differ
    names.insert(templ);
  }
  EXPECT_EQ(names.size(), 20u);
  // Four X characters instead of six are not a valid template.
  char bad[] = "nameXXXX";
  errno = 0;
  EXPECT_EQ(_mktemp(bad), nullptr);
  EXPECT_EQ(errno, EINVAL);
}

// The digits come without a point, and dec tells where it belongs: "314" with 1 is 3.14, and "13"
// with -2 is 0.0013. Rounding can move the point, as 9.99 to two digits becomes "10" with 2. Zero
// gives count zeros and a dec of 0.
TEST(Ecvt, ConvertsToSignificantDigits) {
  const struct {
    double value;
    int count;
    const char *digits;
    int dec, sign;
  } cases[] = {
      {3.14159, 3, "314", 1, 0}, {-0.00125, 2, "13", -2, 1}, {123456.0, 4, "1235", 6, 0},
      {1e-10, 1, "1", -9, 0},    {0.0, 4, "0000", 0, 0},     {9.99, 2, "10", 2, 0},
      {1e300, 3, "100", 301, 0},
  };
  for (const auto &c : cases) {
    // Both start at a value no row expects, so a result that was never written is noticed.
    int dec = 99, sign = 99;
    EXPECT_STREQ(_ecvt(c.value, c.count, &dec, &sign), c.digits) << c.value;
    EXPECT_EQ(dec, c.dec) << c.value;
    // Only zero or nonzero counts for the sign, not the exact value.
    EXPECT_EQ(sign != 0, c.sign != 0) << c.value;
  }
}

TEST_F(Crt, FopenTakesPlatformPaths) {
  FILE *f = tolven_fopen((baseC + "\\data.txt").c_str(), "wt");
  ASSERT_NE(f, nullptr);
  fputs("line\n", f);
  fclose(f);
  // Read back through the host path. A carriage return written by the "t" mode would stay in the
  // line and fail the comparison.
  std::ifstream in(base + "/data.txt");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "line");
  f = tolven_fopen("data.txt", "rb");
  ASSERT_NE(f, nullptr);
  fclose(f);
  // There is no drive Q:, so the name cannot be translated and the open fails.
  EXPECT_EQ(tolven_fopen("Q:\\nowhere", "r"), nullptr);
  EXPECT_EQ(tolven_fopen("missing.txt", "r"), nullptr);
}

TEST(Stricmp, IgnoresAsciiCase) {
  EXPECT_EQ(_stricmp("Hello", "hELLO"), 0);
  EXPECT_LT(_stricmp("abc", "ABD"), 0);
  EXPECT_GT(_stricmp("b", "A"), 0);
  // The count of 3 ends the comparison before X and y, while 4 takes them in.
  EXPECT_EQ(_strnicmp("abcX", "ABCy", 3), 0);
  EXPECT_NE(_strnicmp("abcX", "ABCy", 4), 0);
}

}  // namespace
