// The ADIR search order over a temporary tree, directory listing, and deleting, creating
// and temporary files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "services_fixture.h"
#include <test_env.h>
#include "win32/crt.h"
#include "znlib/znAdir.h"

namespace fs = std::filesystem;

namespace {

using svc::Platform;

// Checks file searching, listing, deleting, creating and temporary names against a real directory
// tree. Each fixture test gets its own root, which is also the current directory because that is
// one of the places searched. Put creates a file by host path and returns the platform form, which
// Find's answers are compared with. The library keeps what it learned about ADIR, so a change to
// the variable takes effect only together with znAdirReset. The suites at the end need no tree and
// work on buffers alone.
class ZnAdir : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tolven::test::FreshDir("adir");
    ASSERT_EQ(_chdir(Platform(root_).c_str()), 0);
  }
  // The environment belongs to the whole process, so settings left here would leak into the next
  // test.
  void TearDown() override {
    unsetenv("ADIR");
    unsetenv("TOLVEN_DRIVES");
    znAdirReset();
  }
  void UseAdir(const std::string &value) {
    setenv("ADIR", value.c_str(), 1);
    znAdirReset();
  }
  std::string Put(const std::string &rel) {
    const fs::path p = fs::path(root_) / rel;
    fs::create_directories(p.parent_path());
    EXPECT_TRUE(tolven::test::WriteFile(p.string(), "x"));
    return Platform(p.string());
  }
  // The buffer is returned on failure too: a name that was not found comes back unchanged, with
  // code 4.
  std::string Find(const char *name, int kind, int expectRc) {
    char out[ZN_PATH_BUF];
    EXPECT_EQ(znAdirFind(name, kind, out), expectRc) << name;
    return out;
  }
  std::string root_;
};

TEST_F(ZnAdir, SearchOrder) {
  UseAdir(root_ + "/d1;" + root_ + "/d2");
  const std::vector<std::string> order = {"latest/f.dat", "f.dat",           "d1/latest/f.dat",
                                          "d1/f.dat",     "d2/latest/f.dat", "d2/f.dat"};
  std::vector<std::string> placed;
  for (const std::string &rel : order) placed.push_back(Put(rel));
  // All six copies exist at first. Each round must find the best one left and then removes it, so
  // the list itself is the order: the current directory before the ADIR elements, and "latest"
  // before the plain directory in each place.
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(Find("f.dat", ZN_KIND_FILE, 0), placed[i]) << order[i];
    fs::remove(fs::path(root_) / order[i]);
  }
  EXPECT_EQ(Find("f.dat", ZN_KIND_FILE, 4), "f.dat");
}

TEST_F(ZnAdir, SubdirectoriesKindsAndEmptyElements) {
  // Three of the four elements are empty and must not disturb the search.
  UseAdir(";;" + root_ + "/d1;");
  const std::string inLatest = Put("d1/latest/sub/g.dat");
  EXPECT_EQ(Find("sub\\g.dat", ZN_KIND_FILE, 0), inLatest);
  // The name exists but as a file, so asking for a directory does not find it.
  EXPECT_EQ(Find("sub\\g.dat", ZN_KIND_DIR, 4), "sub\\g.dat");
  EXPECT_EQ(Find("sub", ZN_KIND_DIR, 0), Platform(root_ + "/d1/latest/sub"));
  EXPECT_EQ(Find("sub", ZN_KIND_ANY, 0), Platform(root_ + "/d1/latest/sub"));
}

TEST_F(ZnAdir, WithoutAdirOnlyTheCurrentDirectory) {
  unsetenv("ADIR");
  znAdirReset();
  const std::string here = Put("h.dat");
  EXPECT_EQ(Find("h.dat", ZN_KIND_FILE, 0), here);
  EXPECT_EQ(Find("nothing.dat", ZN_KIND_FILE, 4), "nothing.dat");
}

TEST_F(ZnAdir, AbsoluteNamesAreNotSearched) {
  UseAdir(root_ + "/d1");
  Put("d1/abs.dat");
  const std::string latest = Put("x/latest/abs.dat");
  const std::string xdir = Platform(root_ + "/x");
  // An absolute name skips ADIR, so d1/abs.dat is ignored, yet "latest" beside the named file is
  // still tried: x\abs.dat is answered with x\latest\abs.dat.
  EXPECT_EQ(Find((xdir + "\\abs.dat").c_str(), ZN_KIND_FILE, 0), latest);
  // Dropping the two characters "C:" leaves a rooted path without a drive, which counts as
  // absolute too.
  const std::string noDrive = xdir.substr(2) + "\\none.dat";
  EXPECT_EQ(Find(noDrive.c_str(), ZN_KIND_FILE, 4), noDrive);
  EXPECT_EQ(Find("C:none.dat", ZN_KIND_FILE, 4), "C:none.dat");
  const std::string tooLong(300, 'a');
  char out[ZN_PATH_BUF];
  EXPECT_EQ(znAdirFind(tooLong.c_str(), ZN_KIND_FILE, out), 7);
  EXPECT_EQ(std::strlen(out), 255u);
}

TEST_F(ZnAdir, MissingElementIsTestedOnce) {
  UseAdir(root_ + "/late;" + root_ + "/d1");
  Put("d1/probe.dat");
  // This search finds "late" missing and remembers it, so the file put there afterwards stays
  // invisible until the reset.
  EXPECT_EQ(Find("once.dat", ZN_KIND_FILE, 4), "once.dat");
  Put("late/once.dat");  // the directory appears after it was found missing
  EXPECT_EQ(Find("once.dat", ZN_KIND_FILE, 4), "once.dat");
  znAdirReset();
  EXPECT_EQ(Find("once.dat", ZN_KIND_FILE, 0), Platform(root_ + "/late/once.dat"));
}

TEST_F(ZnAdir, HostFormElementsLieOnTheDriveThatHoldsThem) {
  fs::create_directories(root_ + "/dd/data");
  setenv("TOLVEN_DRIVES", ("D=" + root_ + "/dd").c_str(), 1);
  // With D: as the current drive, an answer on C: proves that the drive comes from the element and
  // not from the current directory.
  ASSERT_EQ(_chdir("D:\\"), 0);
  UseAdir(root_ + "/d1;" + root_ + "/dd/data");
  const std::string onC = Put("d1/f.dat");
  Put("dd/data/latest/g.dat");
  EXPECT_EQ(Find("f.dat", ZN_KIND_FILE, 0), onC);
  // The element lies under the host directory mapped to D:, so that prefix becomes the drive root
  // instead of a long path on C:.
  EXPECT_EQ(Find("g.dat", ZN_KIND_FILE, 0), "D:\\data\\latest\\g.dat");
}

TEST_F(ZnAdir, DirectoryListing) {
  Put("l/a");
  Put("l/b");
  for (const std::string &dir : {Platform(root_ + "/l"), Platform(root_ + "/l") + "\\"}) {
    znDirT *d = znDirOpen(dir.c_str());
    ASSERT_NE(d, nullptr) << dir;
    std::vector<std::string> names;
    while (znDirRead(d)) names.push_back(znDirEntryName(d));
    // Directory order is not fixed, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "a", "b"}));
    EXPECT_EQ(znDirClose(d), 0);
  }
  ASSERT_EQ(_chdir(Platform(root_ + "/l").c_str()), 0);
  znDirT *cur = znDirOpen("C:");  // the current directory of drive C
  ASSERT_NE(cur, nullptr);
  int count = 0;
  while (znDirRead(cur)) ++count;
  EXPECT_EQ(count, 4);
  znDirClose(cur);
  errno = 0;
  // A directory that cannot be opened gives null and leaves errno at 0, whereas the null handles
  // below set EBADF.
  EXPECT_EQ(znDirOpen(Platform(root_ + "/missing").c_str()), nullptr);
  EXPECT_EQ(errno, 0);
  errno = 0;
  EXPECT_EQ(znDirRead(nullptr), nullptr);
  EXPECT_EQ(errno, EBADF);
  errno = 0;
  EXPECT_EQ(znDirEntryName(nullptr), nullptr);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(znDirClose(nullptr), -1);
}

TEST_F(ZnAdir, DeleteResults) {
  const std::string ro = Put("ro.txt");
  // The host lets a read-only file be unlinked from a writable directory, so the refusal below is
  // the library's own rule.
  chmod((root_ + "/ro.txt").c_str(), 0444);
  const std::string rw = Put("rw.txt");
  fs::create_directories(root_ + "/dd");
  const std::string dd = Platform(root_ + "/dd");
  // Row order matters: dd is first refused as a file, which must leave it in place, and then
  // deleted as a directory.
  struct Case {
    std::string path;
    int kind, rc;
  } cases[] = {
      {ro, ZN_KIND_FILE, 7},       {Platform(root_ + "/missing"), ZN_KIND_FILE, 4},
      {dd, ZN_KIND_FILE, 7},       {rw, ZN_KIND_FILE, 0},
      {dd + "\\", ZN_KIND_DIR, 0}, {std::string(255, 'x'), ZN_KIND_FILE, 2},
  };
  for (const Case &c : cases) EXPECT_EQ(znFileDelete(c.path.c_str(), c.kind), c.rc) << c.path;
  EXPECT_TRUE(fs::exists(root_ + "/ro.txt"));
  EXPECT_FALSE(fs::exists(root_ + "/rw.txt"));
  EXPECT_FALSE(fs::exists(root_ + "/dd"));
}

TEST_F(ZnAdir, CreateResults) {
  EXPECT_EQ(znFileCreate("", ZN_KIND_DIR), -1);
  EXPECT_EQ(znFileCreate(Platform(root_ + "/nd\\").c_str(), ZN_KIND_DIR), 0);
  EXPECT_TRUE(fs::is_directory(root_ + "/nd"));
  const std::string full = Put("full.txt");
  EXPECT_EQ(znFileCreate(full.c_str(), ZN_KIND_FILE), 0);
  EXPECT_EQ(fs::file_size(root_ + "/full.txt"), 0u);  // an existing file is emptied
  EXPECT_EQ(znFileCreate(Platform(root_ + "/no/such/x").c_str(), ZN_KIND_FILE), 5);
}

TEST_F(ZnAdir, TempNames) {
  char a[ZN_PATH_BUF], b[ZN_PATH_BUF];
  // znTempName reads the directory from the buffer and writes the full file name over it, so the
  // buffer must have room for the longer result.
  std::strcpy(a, Platform(root_).c_str());
  std::strcpy(b, root_.c_str());  // host form is made absolute in the platform's form
  ASSERT_EQ(znTempName(a), 0);
  ASSERT_EQ(znTempName(b), 0);
  EXPECT_STRNE(a, b);
  for (const char *name : {a, b}) {
    const std::string s = name;
    const std::string base = s.substr(s.rfind('\\') + 1);
    EXPECT_EQ(s.substr(0, s.rfind('\\')), Platform(root_));
    EXPECT_EQ(base.size(), 8u);
    EXPECT_EQ(base.substr(0, 2), "zn");
    EXPECT_EQ(znPathCheck(name, ZN_KIND_FILE), 0);
  }
  char missing[ZN_PATH_BUF];
  std::strcpy(missing, Platform(root_ + "/missing").c_str());
  EXPECT_EQ(znTempName(missing), 4);
  // Directories whose absolute paths come near the limit: the file name made in one must
  // still be a name the path functions take (253 characters at most), or nothing is made.
  const struct {
    size_t length;
    int rc;
  } near[] = {{244, 0}, {245, 2}, {246, 2}};
  for (const auto &c : near) {
    std::string deep = root_ + "/n" + std::to_string(c.length);
    // Each added component costs a slash and at least one letter, so a gap of one could never be
    // filled that way; a letter on the existing name closes it.
    if (Platform(deep).size() + 1 == c.length) deep += 'x';  // a component takes two or more
    for (size_t left; (left = c.length - Platform(deep).size()) > 0;) {
      size_t k = std::min<size_t>(40, left - 1);
      // With 42 to fill, 40 letters and a slash would leave 1. Taking 39 leaves 2, enough for a
      // last slash and letter.
      if (left - 1 - k == 1) --k;  // never leave a single character to fill
      deep += "/" + std::string(k, 'd');
    }
    ASSERT_EQ(Platform(deep).size(), c.length);
    fs::create_directories(deep);
    char longDir[ZN_PATH_BUF];
    std::strcpy(longDir, Platform(deep).c_str());
    EXPECT_EQ(znTempName(longDir), c.rc) << c.length;
    // Counting the entries shows that a refused call leaves no stray file behind.
    const auto made = std::distance(fs::directory_iterator(deep), fs::directory_iterator());
    EXPECT_EQ(made, c.rc == 0 ? 1 : 0) << c.length;
    if (c.rc == 0) {
      EXPECT_EQ(znPathCheck(longDir, ZN_KIND_FILE), 0) << longDir;
    }
  }
}

// The result ends in exactly one backslash and none is doubled. "C:" gets none before the
// component, since "C:\x" would mean the root instead of the drive's current directory. An empty
// component changes nothing.
TEST(ZnPathAppendDir, Separators) {
  struct Case {
    const char *dir, *component, *out;
    int rc;
  } cases[] = {
      {"", "latest", "latest\\", 0}, {"C:", "x", "C:x\\", 0}, {"a\\", "b", "a\\b\\", 0},
      {"a", "b\\", "a\\b\\", 0},     {"a", "", "a", 0},       {"d1", "sub\\", "d1\\sub\\", 0},
  };
  for (const Case &c : cases) {
    char buf[ZN_PATH_BUF];
    std::strcpy(buf, c.dir);
    EXPECT_EQ(znPathAppendDir(buf, c.component), c.rc);
    EXPECT_STREQ(buf, c.out);
  }
  char buf[ZN_PATH_BUF];
  std::strcpy(buf, std::string(250, 'a').c_str());
  // 250 + 1 + 4 + 1 would make 256 characters; the call refuses and leaves the buffer as it was.
  EXPECT_EQ(znPathAppendDir(buf, "four"), 2);
  EXPECT_EQ(std::strlen(buf), 250u);
}

TEST(ZnGetenvCopy, CopiesAtMost254) {
  // The function is not told the buffer's size, so callers must provide 255 bytes: 254 characters
  // and the terminator. A longer value is cut and still reported as 0.
  char buf[255];
  setenv("ZNSVC_TEST_PROBE", std::string(300, 'v').c_str(), 1);
  ASSERT_EQ(znGetenvCopy("ZNSVC_TEST_PROBE", buf), 0);
  EXPECT_EQ(std::strlen(buf), 254u);
  unsetenv("ZNSVC_TEST_PROBE");
  EXPECT_EQ(znGetenvCopy("ZNSVC_TEST_PROBE", buf), 4);
}

}  // namespace
