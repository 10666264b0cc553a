// Path names in the platform's form: splitting, joining, slashes, absolute forms with
// drives, "~" and "..", status with the time-zone rule, and existence tests.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "services_fixture.h"
#include <test_env.h>
#include "win32/crt.h"
#include "znlib/znPath.h"

namespace fs = std::filesystem;

namespace {

using svc::Platform;

// Runs each test in a fresh current directory; restores HOME afterwards.
class ZnPath : public ::testing::Test {
 protected:
  // The same directory is kept in two spellings: host_ for direct file system calls, cwd_ in
  // platform form as the prefix of expected results. HOME is copied because tests overwrite it.
  void SetUp() override {
    host_ = tolven::test::FreshDir("path");
    ASSERT_EQ(_chdir(Platform(host_).c_str()), 0);
    cwd_ = Platform(host_);
    const char *home = std::getenv("HOME");
    home_ = home ? home : "";
  }
  // Both variables belong to the whole process, so a drive table or HOME left behind would change
  // how later tests resolve paths.
  void TearDown() override {
    setenv("HOME", home_.c_str(), 1);
    unsetenv("TOLVEN_DRIVES");
  }
  // The buffer starts as "unchanged", so a refused path that returns this text proves the call
  // wrote nothing. EXPECT is used because ASSERT cannot return from a function with a result.
  std::string Full(const char *path, int expectRc = 0) {
    char out[ZN_PATH_BUF] = "unchanged";
    EXPECT_EQ(znPathFull(path, out), expectRc) << path;
    return out;
  }
  std::string host_, cwd_, home_;
};

struct SplitCase {
  const char *path, *drive, *dir, *name, *ext, *nameExt;
};

TEST(ZnPathSplit, Components) {
  // A dot separates an extension only when it does not begin the name, so ".profile", "." and ".."
  // stay whole. A final dot vanishes from both name and nameExt. Only the backslash ends the
  // directory: "a/b.c" has the name "a/b".
  const SplitCase cases[] = {
      {"C:\\dir\\file.tar.gz", "C", "\\dir\\", "file.tar", "gz", "file.tar.gz"},
      {".profile", "", "", ".profile", "", ".profile"},
      {"dir\\..", "", "dir\\", "..", "", ".."},
      {"file.", "", "", "file", "", "file"},
      {"a/b.c", "", "", "a/b", "c", "a/b.c"},
      {"D:", "D", "", "", "", ""},
      {"\\", "", "\\", "", "", ""},
      {"x\\.", "", "x\\", ".", "", "."},
      {"", "", "", "", "", ""},
  };
  for (const SplitCase &c : cases) {
    char drive[ZN_PATH_BUF], dir[ZN_PATH_BUF], name[ZN_PATH_BUF], ext[ZN_PATH_BUF],
        nameExt[ZN_PATH_BUF];
    ASSERT_EQ(znPathSplitName(c.path, drive, dir, name, ext, nameExt), 0) << c.path;
    EXPECT_STREQ(drive, c.drive) << c.path;
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
    EXPECT_STREQ(ext, c.ext) << c.path;
    EXPECT_STREQ(nameExt, c.nameExt) << c.path;
  }
}

TEST(ZnPathSplit, LengthLimitAndNullOutputs) {
  // 254 characters is the longest path accepted; one more returns 2. Outputs the caller does not
  // want may be null.
  const std::string ok(254, 'a'), tooLong(255, 'a');
  char name[ZN_PATH_BUF];
  EXPECT_EQ(znPathSplit(ok.c_str(), nullptr, nullptr, name, nullptr), 0);
  EXPECT_EQ(std::strlen(name), 254u);
  std::strcpy(name, "kept");
  EXPECT_EQ(znPathSplit(tooLong.c_str(), nullptr, nullptr, name, nullptr), 2);
  EXPECT_STREQ(name, "kept");
  EXPECT_EQ(znPathSplit(nullptr, nullptr, nullptr, nullptr, nullptr), 2);
}

struct JoinCase {
  const char *drive, *dir, *name, *ext, *out;
};

TEST(ZnPathJoin, Parts) {
  // The drive's colon and the directory's closing backslash are added only if missing, and blanks
  // around each part are trimmed. No backslash follows the colon, so "C" with "dir" stays relative
  // to the drive's directory. Without a name the extension is dropped.
  const JoinCase cases[] = {
      {"C", "dir", "a", "txt", "C:dir\\a.txt"},     {"C:", "\\dir\\", "a", "txt", "C:\\dir\\a.txt"},
      {"C", "dir", "", "txt", "C:dir\\"},           {nullptr, nullptr, "znlib", "zmb", "znlib.zmb"},
      {" D ", " \\x ", " n ", " e ", "D:\\x\\n.e"}, {nullptr, "d\\", "n", "", "d\\n"},
      {nullptr, nullptr, nullptr, nullptr, ""},
  };
  for (const JoinCase &c : cases) {
    char out[ZN_PATH_BUF];
    ASSERT_EQ(znPathJoin(out, c.drive, c.dir, c.name, c.ext), 0);
    EXPECT_STREQ(out, c.out);
  }
}

TEST(ZnPathJoin, TooLongLeavesOutput) {
  const std::string name(250, 'n');
  char out[ZN_PATH_BUF] = "kept";
  // 250 for the name, 1 for the dot and 3 for the extension just fit.
  EXPECT_EQ(znPathJoin(out, nullptr, nullptr, name.c_str(), "abc"), 0);  // 254
  EXPECT_EQ(std::strlen(out), 254u);
  std::strcpy(out, "kept");
  // The extension's dot counts even for an empty extension.
  const std::string n254(254, 'n');
  EXPECT_EQ(znPathJoin(out, nullptr, nullptr, n254.c_str(), ""), 2);
  EXPECT_STREQ(out, "kept");
}

TEST(ZnPathSlashes, CollapsesAndTurns) {
  char out[ZN_PATH_BUF];
  // Runs collapse even when they mix both slashes, and a closing slash survives as one backslash.
  ASSERT_EQ(znPathSlashes("a//b\\\\\\c/", out), 0);
  EXPECT_STREQ(out, "a\\b\\c\\");
  ASSERT_EQ(znPathSlashes("/home/ann/x.c", out), 0);
  EXPECT_STREQ(out, "\\home\\ann\\x.c");
  EXPECT_EQ(znPathSlashes(std::string(255, 'a').c_str(), out), 2);
  EXPECT_EQ(znPathSlashes(nullptr, out), 2);
}

TEST_F(ZnPath, GetCwdEndsInBackslash) {
  char out[ZN_PATH_BUF];
  ASSERT_EQ(znGetCwd(out), 0);
  EXPECT_EQ(std::string(out), cwd_ + "\\");
}

TEST_F(ZnPath, FullForms) {
  // cwd_ has no closing backslash, so cutting at the last one removes exactly one directory level.
  const std::string parent = cwd_.substr(0, cwd_.rfind('\\'));
  EXPECT_EQ(Full("..\\x\\.\\y.c"), parent + "\\x\\y.c");
  EXPECT_EQ(Full("\\tmp"), "C:\\tmp");
  EXPECT_EQ(Full("/home/ann/x.c"), "C:\\home\\ann\\x.c");
  // Unlike splitting, the full form keeps a final dot.
  EXPECT_EQ(Full("name."), cwd_ + "\\name.");
  EXPECT_EQ(Full("sub\\"), cwd_ + "\\sub\\");
  EXPECT_EQ(Full("a\\\\b//c"), cwd_ + "\\a\\b\\c");
  // A drive without a root means that drive's current directory, and the result takes its
  // upper-case letter from there.
  EXPECT_EQ(Full("c:sub"), cwd_ + "\\sub");
  EXPECT_EQ(Full("\\.."), "C:\\");
  // The first ".." removes "a"; the second finds nothing left above the root and is ignored,
  // leaving "\b".
  EXPECT_EQ(Full("\\a\\..\\..\\b"), "C:\\b");
  EXPECT_EQ(Full(""), cwd_ + "\\");
}

TEST_F(ZnPath, FullHome) {
  setenv("HOME", "D:\\users\\me", 1);
  EXPECT_EQ(Full("~"), "D:\\users\\me");
  // A HOME that already ends in a backslash must not yield a double one.
  setenv("HOME", "D:\\home\\", 1);
  EXPECT_EQ(Full("~\\f"), "D:\\home\\f");
  setenv("HOME", "/home/ann", 1);
  EXPECT_EQ(Full("~/src/../x"), "C:\\home\\ann\\x");
  // Only "~" alone or before a slash stands for HOME; a user name after it is refused with 2,
  // whereas an empty or unset HOME gives 4.
  EXPECT_EQ(Full("~john", 2), "unchanged");
  setenv("HOME", "", 1);
  EXPECT_EQ(Full("~", 4), "unchanged");
  unsetenv("HOME");
  EXPECT_EQ(Full("~", 4), "unchanged");
}

TEST_F(ZnPath, FullWithOtherDrives) {
  fs::create_directories(host_ + "/ddrive/sub");
  // Each entry maps a drive letter to a host directory, here D to a directory inside the test's
  // own.
  setenv("TOLVEN_DRIVES", ("D=" + host_ + "/ddrive").c_str(), 1);
  ASSERT_EQ(_chdir("D:\\sub"), 0);  // drive D becomes current, with its own directory
  EXPECT_EQ(Full("\\tmp"), "D:\\tmp");
  EXPECT_EQ(Full("x.c"), "D:\\sub\\x.c");
  // HOME is a host path: it lies on the drive that holds it, not on the current one.
  setenv("HOME", (host_ + "/ddrive/me").c_str(), 1);
  EXPECT_EQ(Full("~\\f"), "D:\\me\\f");
  // This HOME lies outside D's directory, so the result is on C: although D: is current.
  setenv("HOME", (host_ + "/h/").c_str(), 1);
  EXPECT_EQ(Full("~\\f"), cwd_ + "\\h\\f");
  ASSERT_EQ(_chdir(cwd_.c_str()), 0);  // back on C:, D: keeps its directory
  EXPECT_EQ(Full("d:x.c"), "D:\\sub\\x.c");
  EXPECT_EQ(Full("D:..\\y"), "D:\\y");
  // An absolute path keeps the drive letter as typed, while "d:x.c" above takes D from the stored
  // directory.
  EXPECT_EQ(Full("d:\\y"), "d:\\y");
  EXPECT_EQ(Full("x.c"), cwd_ + "\\x.c");
  EXPECT_EQ(Full("Q:x", 4), "unchanged");  // a drive that is not in the table
  // The root of a drive exists when the drive is in the table.
  for (int kind : {ZN_KIND_DIR, ZN_KIND_ANY}) {
    EXPECT_EQ(znPathCheck("D:\\", kind), 0);
    EXPECT_EQ(znPathCheck("Q:\\", kind), 4);
    EXPECT_EQ(znPathCheck("q:\\", kind), 4);
    bool called = false;
    // Without captures the lambda converts to the plain routine type, so the flag has to travel
    // through the data pointer.
    const znPathRoutineT note = [](const char *, void *flag) {
      *static_cast<bool *>(flag) = true;
      return 1;
    };
    EXPECT_EQ(znPathForEach("Q:\\", kind, note, &called), 4);
    EXPECT_FALSE(called);
    EXPECT_EQ(znPathForEach("D:\\", kind, note, &called), 0);
    EXPECT_TRUE(called);
  }
}

TEST_F(ZnPath, FullTooLong) {
  EXPECT_EQ(Full(std::string(255, 'a').c_str(), 2), "unchanged");
  // Short enough alone, too long once the current directory is in front.
  EXPECT_EQ(Full(std::string(250, 'a').c_str(), 2), "unchanged");
  EXPECT_EQ(Full(nullptr, 2), "unchanged");
}

TEST_F(ZnPath, FullFromACurrentDirectoryWithNoRoomForTheBackslash) {
  std::string deep = host_;
  // Grows the path to exactly 254 characters in names of at most 40. From 200, one pass adds a
  // slash and 40 letters (241), the next a slash and 12 (254). The loop condition keeps the
  // subtraction from wrapping below zero.
  while (Platform(deep).size() < 254)
    deep += "/" + std::string(std::clamp<size_t>(253 - Platform(deep).size(), 1, 40), 'd');
  ASSERT_EQ(Platform(deep).size(), 254u);
  fs::create_directories(deep);
  ASSERT_EQ(_chdir(Platform(deep).c_str()), 0);
  char cwd[ZN_PATH_BUF];
  ASSERT_EQ(znGetCwd(cwd), 0);
  // The usual closing backslash would make 255 characters, so it is left off. ".." still resolves
  // because its result is shorter, but "x" cannot fit.
  EXPECT_EQ(std::string(cwd), Platform(deep));
  EXPECT_EQ(Full(".."), Platform(deep.substr(0, deep.rfind('/'))));
  EXPECT_EQ(Full("x", 2), "unchanged");
}

TEST_F(ZnPath, NormalizeKeepsTheCallersTrailingBackslash) {
  char p[ZN_PATH_BUF] = "sub";
  ASSERT_EQ(znPathNormalize(p), 0);
  EXPECT_EQ(std::string(p), cwd_ + "\\sub");
  // A bare drive becomes its current directory without a closing backslash, unlike the full form
  // of an empty path.
  std::strcpy(p, "C:");
  ASSERT_EQ(znPathNormalize(p), 0);
  EXPECT_EQ(std::string(p), cwd_);
  std::strcpy(p, "sub\\");
  ASSERT_EQ(znPathNormalize(p), 0);
  EXPECT_EQ(std::string(p), cwd_ + "\\sub\\");
}

TEST_F(ZnPath, MergeResolvesDots) {
  // Works in place: "." disappears, ".." cancels "b", and the base goes in front with no drive
  // added.
  char p[ZN_PATH_BUF] = "a\\.\\b\\..\\c\\";
  ASSERT_EQ(znPathMerge(p, "\\base\\"), 0);
  EXPECT_STREQ(p, "\\base\\a\\c\\");
}

TEST_F(ZnPath, CheckKinds) {
  ASSERT_TRUE(tolven::test::WriteFile(host_ + "/f.txt", "x"));
  mkdir((host_ + "/d").c_str(), 0755);
  // The code 4 covers both a missing entry and one of the wrong kind. A closing backslash with the
  // file kind contradicts itself and gives 2. Wildcards are not expanded here, so "f.tx?" does not
  // find f.txt.
  struct Case {
    const char *path;
    int kind, rc;
  } cases[] = {
      {"d", ZN_KIND_DIR, 0},      {"d", ZN_KIND_FILE, 4},      {"d", ZN_KIND_ANY, 0},
      {"f.txt", ZN_KIND_FILE, 0}, {"f.txt", ZN_KIND_DIR, 4},   {"f.txt", ZN_KIND_ANY, 0},
      {"f.tx?", ZN_KIND_FILE, 4}, {"d\\", ZN_KIND_FILE, 2},    {"d\\", ZN_KIND_DIR, 0},
      {"\\", ZN_KIND_DIR, 0},     {"missing", ZN_KIND_ANY, 4}, {"d\\..\\f.txt", ZN_KIND_FILE, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(znPathCheck(c.path, c.kind), c.rc) << c.path;
  char out[ZN_PATH_BUF];
  ASSERT_EQ(znPathCheckFull("d\\..\\f.txt", ZN_KIND_FILE, out), 0);
  EXPECT_EQ(std::string(out), cwd_ + "\\f.txt");
  EXPECT_EQ(znPathCheckFull("f.txt", ZN_KIND_DIR, out), 4);
}

TEST_F(ZnPath, StatTimeFollowsTheZone) {
  const std::string file = host_ + "/epoch";
  ASSERT_TRUE(tolven::test::WriteFile(file, "12345"));
  struct utimbuf t = {0, 0};
  ASSERT_EQ(utime(file.c_str(), &t), 0);
  const char *oldTz = std::getenv("TZ");
  // Copied because setenv may invalidate the pointer from getenv; afterwards oldTz only tells
  // whether TZ was set.
  const std::string saved = oldTz ? oldTz : "";
  int64_t mtime = 0, size = 0;
  int kind = 0;
  // POSIX zone strings count hours west of UTC, so "CET-1" is one hour east. The file's time 0 is
  // reported as local time, 0 + 3600.
  setenv("TZ", "CET-1", 1);
  ASSERT_EQ(znPathStat((cwd_ + "\\epoch").c_str(), &mtime, &size, &kind), 0);
  EXPECT_EQ(mtime, 3600);
  EXPECT_EQ(size, 5);
  EXPECT_EQ(kind, ZN_KIND_FILE);
  EXPECT_EQ(znPathCheck("epoch", ZN_KIND_FILE), 0);
  setenv("TZ", "EST5", 1);
  // EST5 gives 0 - 18000. The status call still succeeds with a negative time, while the existence
  // check below does not.
  ASSERT_EQ(znPathStat("epoch", &mtime, nullptr, nullptr), 0);
  EXPECT_EQ(mtime, -5 * 3600);
  EXPECT_EQ(znPathCheck("epoch", ZN_KIND_FILE), 4);  // times of 1 or less count as missing
  if (oldTz)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  // Makes the C library reread the restored zone.
  tzset();
  ASSERT_EQ(znPathStat(".\\", nullptr, nullptr, &kind), 0);
  EXPECT_EQ(kind, ZN_KIND_DIR);
  EXPECT_EQ(znPathStat("nothing-here", nullptr, nullptr, nullptr), 4);
}

// A nonzero return asks for the next match; zero, as in StopAtFirst, ends the walk, which still
// counts as a success.
int Collect(const char *path, void *data) {
  static_cast<std::vector<std::string> *>(data)->push_back(path);
  return 1;
}
int StopAtFirst(const char *path, void *data) {
  Collect(path, data);
  return 0;
}

TEST_F(ZnPath, ForEachMatchesPatterns) {
  for (const char *f : {"a.txt", "B.TXT", "c.log"})
    ASSERT_TRUE(tolven::test::WriteFile(host_ + "/" + f, "x"));
  mkdir((host_ + "/dir.txt").c_str(), 0755);
  std::vector<std::string> found;
  ASSERT_EQ(znPathForEach("*.txt", ZN_KIND_FILE, Collect, &found), 0);
  // Sorting makes the comparison independent of directory order; upper case sorts first, so B.TXT
  // precedes a.txt. Finding it with "*.txt" shows that matching ignores case.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{cwd_ + "\\B.TXT", cwd_ + "\\a.txt"}));
  found.clear();
  ASSERT_EQ(znPathForEach("*.txt", ZN_KIND_ANY, Collect, &found), 0);
  // The directory dir.txt now counts as well.
  EXPECT_EQ(found.size(), 3u);
  found.clear();
  ASSERT_EQ(znPathForEach("*.txt", ZN_KIND_ANY, StopAtFirst, &found), 0);
  EXPECT_EQ(found.size(), 1u);
  EXPECT_EQ(znPathForEach("*.none", ZN_KIND_ANY, Collect, &found), 4);
  char pattern[ZN_PATH_BUF];
  // The pattern needs a writable buffer because the call edits it. A null routine is accepted, and
  // the result then only tells whether something matched.
  std::strcpy(pattern, (cwd_ + "\\c.*\\").c_str());
  EXPECT_EQ(znPathForEachMatch(pattern, ZN_KIND_FILE, nullptr, nullptr), 0);
  EXPECT_EQ(std::string(pattern), cwd_ + "\\c.*");  // the trailing backslash is gone
  found.clear();
  // The root has no name to match, yet it is reported once, with its drive.
  ASSERT_EQ(znPathForEach("\\", ZN_KIND_DIR, Collect, &found), 0);
  EXPECT_EQ(found, std::vector<std::string>{"C:\\"});
}

}  // namespace
