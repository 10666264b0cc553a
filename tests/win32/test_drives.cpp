// The drive table: translation both ways, per-drive current directories, full path names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <test_env.h>
#include "win32/windows.h"

namespace {

// The buffer is used only when the count is above zero and below its size. Anything else becomes
// "<fails>", so a failed or cut translation cannot match an expected path.
std::string Host(const std::string &platform) {
  char buf[1024];
  DWORD n = tolvenPathToHost(platform.c_str(), buf, sizeof buf);
  return n > 0 && n < sizeof buf ? std::string(buf) : "<fails>";
}

std::string Platform(const std::string &host) {
  char buf[1024];
  DWORD n = tolvenPathFromHost(host.c_str(), buf, sizeof buf);
  return n > 0 && n < sizeof buf ? std::string(buf) : "<fails>";
}

// Asks the host directly, so the tests can tell whether the real working directory moved along
// with the platform's one.
std::string HostCwd() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? buf : "";
}

class Drives : public ::testing::Test {
 protected:
  void SetUp() override {
    base = tolven::test::FreshDir("drives");
    for (const char *d : {"/d", "/d/sub", "/e", "/work"}) mkdir((base + d).c_str(), 0777);
    // E: is given with a trailing slash and D: without one; the translations must not differ
    // because of it. The table is set before baseC is worked out, since it decides how base is
    // named.
    setenv("TOLVEN_DRIVES", ("D=" + base + "/d;E=" + base + "/e/").c_str(), 1);
    baseC = Platform(base);
    // C: becomes the current drive, so names without a drive letter start from this directory.
    ASSERT_TRUE(SetCurrentDirectoryA((baseC + "\\work").c_str()));
  }
  std::string base, baseC;
};

// C: stands for the host's root, so \tmp\x on the current drive is /tmp/x. Relative names start
// from base/work: "..\d\.\g" goes up to base and then down to d/g.
TEST_F(Drives, TranslatesPlatformPathsToHost) {
  const struct {
    std::string platform, host;
  } cases[] = {
      {"D:\\sub\\f.txt", base + "/d/sub/f.txt"},
      {"d:/sub/../x", base + "/d/x"},
      {"D:\\..\\..\\etc", base + "/d/etc"},  // ".." never leaves the drive
      {"D:\\sub\\", base + "/d/sub/"},
      {"E:", base + "/e"},
      {"C:\\tmp\\x", "/tmp/x"},
      {"\\tmp\\x", "/tmp/x"},
      {"f.c", base + "/work/f.c"},
      {"..\\d\\.\\g", base + "/d/g"},
  };
  for (const auto &c : cases) EXPECT_EQ(Host(c.platform), c.host) << c.platform;

  for (const char *bad : {"Q:\\x", ""}) {
    // Cleared so that the code checked below must come from this call.
    SetLastError(0);
    EXPECT_EQ(Host(bad), "<fails>") << bad;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND) << bad;
  }
}

TEST_F(Drives, NoPathLeavesItsDrive) {
  const char *parts[] = {"..", ".", "x", "\\", "/", "..\\..", "y."};
  unsigned state = 7;
  auto next = [&] { return (state = state * 1103515245u + 12345u) >> 16; };
  for (int round = 0; round < 1000; ++round) {
    std::string path = "D:";
    // The pieces are added without separators, so they also run together into names such as "..."
    // or "x..".
    for (unsigned n = next() % 8; n > 0; --n) path += parts[next() % 7];
    const std::string host = Host(path);
    // The 2 is the length of "/d", the host directory behind D:.
    ASSERT_EQ(host.compare(0, base.size() + 2, base + "/d"), 0) << path << " -> " << host;
    // The prefix alone would also accept a neighbour such as base/dx, so the next character must
    // be a slash or the end.
    ASSERT_TRUE(host.size() == base.size() + 2 || host[base.size() + 2] == '/') << host;
    ASSERT_EQ(host.find("/../"), std::string::npos) << host;
  }
}

// C: covers the whole host tree, but a path below a mapped directory is named by that drive:
// base/d/sub is D:\sub. Dots and double slashes are resolved on the way.
TEST_F(Drives, TranslatesHostPathsToPlatform) {
  const struct {
    std::string host, platform;
  } cases[] = {
      {"/home/ann/x.c", "C:\\home\\ann\\x.c"},
      {base + "/d/sub", "D:\\sub"},
      {base + "/d", "D:\\"},
      {base + "/e/", "E:\\"},
      {base + "/d/sub/../sub//f", "D:\\sub\\f"},
      {"/", "C:\\"},
  };
  for (const auto &c : cases) EXPECT_EQ(Platform(c.host), c.platform) << c.host;
  // A host path must be absolute to have a platform name.
  EXPECT_EQ(Platform("relative/x"), "<fails>");
}

TEST_F(Drives, EachDriveKeepsItsCurrentDirectory) {
  char buf[MAX_PATH];
  ASSERT_EQ(_chdir("D:\\sub"), 0);
  // Drives are counted from 1 for A:, so D: is 4, C: is 3 and E: is 5.
  EXPECT_EQ(_getdrive(), 4);
  EXPECT_STREQ(_getcwd(buf, sizeof buf), "D:\\sub");
  EXPECT_EQ(HostCwd(), base + "/d/sub");
  EXPECT_STREQ(_getdcwd(3, buf, sizeof buf), (baseC + "\\work").c_str());
  // E: has not been visited yet, so its current directory is its root.
  EXPECT_STREQ(_getdcwd(5, buf, sizeof buf), "E:\\");

  // Changing only the drive returns to the directory C: had before, and the host's working
  // directory follows.
  ASSERT_EQ(_chdrive(3), 0);
  EXPECT_EQ(HostCwd(), base + "/work");
  EXPECT_STREQ(_getdcwd(4, buf, sizeof buf), "D:\\sub");
  // A drive-relative name goes from that drive's own directory.
  ASSERT_GT(GetFullPathNameA("D:x.c", sizeof buf, buf, nullptr), 0u);
  EXPECT_STREQ(buf, "D:\\sub\\x.c");
  EXPECT_EQ(Host("D:x.c"), base + "/d/sub/x.c");

  // Children learn the other drives' directories from the environment block.
  char *block = GetEnvironmentStringsA();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::string(block), "=C:=" + baseC + "\\work");  // drive entries come first
  bool found = false;
  // Entries lie one after another, each ended by a NUL, and an empty one ends the block.
  for (char *e = block; *e; e += strlen(e) + 1) found |= std::string(e) == "=D:=D:\\sub";
  EXPECT_TRUE(found);
  EXPECT_TRUE(FreeEnvironmentStringsA(block));
  // The length of D:\sub without its terminator.
  EXPECT_EQ(GetEnvironmentVariableA("=D:", buf, sizeof buf), 6u);
  EXPECT_STREQ(buf, "D:\\sub");

  ASSERT_TRUE(SetCurrentDirectoryA("E:\\"));
  EXPECT_EQ(_getdrive(), 5);
  EXPECT_EQ(HostCwd(), base + "/e");
}

TEST_F(Drives, FailedChangesLeaveTheDirectoryAlone) {
  char buf[MAX_PATH];
  errno = 0;
  EXPECT_EQ(_chdir("D:\\missing"), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(SetCurrentDirectoryA("D:\\missing\\deeper"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(_chdrive(17), -1);  // Q: is no drive
  EXPECT_EQ(_getdcwd(17, buf, sizeof buf), nullptr);
  // After all the failures the drive is still C: and the host directory is still the one from
  // SetUp.
  EXPECT_EQ(_getdrive(), 3);
  EXPECT_EQ(HostCwd(), base + "/work");
  EXPECT_EQ(_getcwd(buf, 4), nullptr);  // too small
  EXPECT_EQ(errno, ERANGE);
  // With a null buffer the function allocates the result itself, and the caller has to free it.
  char *owned = _getcwd(nullptr, 0);
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(owned, baseC + "\\work");
  free(owned);
}

TEST_F(Drives, FullPathNamesAreTextual) {
  const struct {
    const char *name, *full;
  } cases[] = {
      {"x\\.\\y\\..\\z.c", "\\work\\x\\z.c"},
      {"sub/dir/", "\\work\\sub\\dir\\"},
      {"..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\q", "C:\\q"},
      {"\\a\\\\b", "C:\\a\\b"},
      {"e:\\x\\..", "E:\\"},
  };
  char buf[MAX_PATH];
  for (const auto &c : cases) {
    // Rows that start with \w are relative to the test directory, whose name is known only at run
    // time, so baseC is put in front of them.
    std::string want = c.full[0] == '\\' && c.full[1] == 'w' ? baseC + c.full : c.full;
    ASSERT_GT(GetFullPathNameA(c.name, sizeof buf, buf, nullptr), 0u) << c.name;
    EXPECT_EQ(std::string(buf), want) << c.name;
  }
  // Receives a pointer into buf, at the last component of the path.
  LPSTR part = nullptr;
  const DWORD n = GetFullPathNameA("f.txt", sizeof buf, buf, &part);
  EXPECT_EQ(n, strlen(buf));
  ASSERT_NE(part, nullptr);
  EXPECT_STREQ(part, "f.txt");
  EXPECT_EQ(GetFullPathNameA("f.txt", 3, buf, nullptr), n + 1);  // size needed
  // The directory is baseC plus the 5 characters of \work. A buffer that is too small gives that
  // length plus one for the terminator; a successful call leaves the terminator out.
  EXPECT_EQ(GetCurrentDirectoryA(3, buf), baseC.size() + 6);
  EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), baseC.size() + 5);
  EXPECT_EQ(std::string(buf), baseC + "\\work");
}

TEST_F(Drives, TempPathIsTmpdirInPlatformForm) {
  char buf[MAX_PATH];
  const char *saved = getenv("TMPDIR");
  // The value is copied because setenv may invalidate the pointer from getenv. Afterwards saved
  // only tells whether the variable was set.
  const std::string keep = saved ? saved : "";
  setenv("TMPDIR", (base + "/d/sub").c_str(), 1);
  EXPECT_EQ(GetTempPathA(sizeof buf, buf), 7u);
  EXPECT_STREQ(buf, "D:\\sub\\");
  unsetenv("TMPDIR");
  EXPECT_EQ(GetTempPathA(sizeof buf, buf), 7u);
  EXPECT_STREQ(buf, "C:\\tmp\\");
  EXPECT_EQ(GetTempPathA(4, buf), 8u);  // size needed
  if (saved) setenv("TMPDIR", keep.c_str(), 1);
}

TEST_F(Drives, MalformedTableEntriesAreReportedAndSkipped) {
  // The first entry has no "=", the second no drive letter and the third no absolute directory.
  // "G:" with its colon is accepted.
  setenv("TOLVEN_DRIVES", ("bogus;1=/y;F=relative;G:=" + base + "/e").c_str(), 1);
  ::testing::internal::CaptureStderr();
  // The messages come out while this first translation uses the new table, so stderr is captured
  // around it.
  const std::string g = Host("G:\\f");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(g, base + "/e/f");
  EXPECT_EQ(Host("D:\\f"), "<fails>");  // no longer in the table
  EXPECT_NE(err.find("\"bogus\""), std::string::npos) << err;
  EXPECT_NE(err.find("\"1=/y\""), std::string::npos) << err;
  EXPECT_NE(err.find("\"F=relative\""), std::string::npos) << err;
}

}  // namespace
