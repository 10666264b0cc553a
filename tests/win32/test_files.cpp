// Directory listing with the platform's wildcards and attributes, and the file calls' codes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <test_env.h>
#include "win32/windows.h"

namespace {

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    base = tolven::test::FreshDir("files");
    // Without a drive table, base is named through C:, which baseC relies on.
    unsetenv("TOLVEN_DRIVES");
    char buf[1024];
    ASSERT_GT(tolvenPathFromHost(base.c_str(), buf, sizeof buf), 0u);
    baseC = buf;
    for (const char *f : {"a.txt", "B.TXT", "ab.c", "readme", "x.tar.gz", ".hidden"})
      ASSERT_TRUE(tolven::test::WriteFile(base + "/" + f, "data"));
    mkdir((base + "/sub").c_str(), 0777);
  }

  // A failed search gives one entry with the error code in angle brackets, so the tables can
  // expect "<2>" when nothing matches and "<3>" when the directory is missing.
  std::vector<std::string> List(const std::string &pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(pattern.c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return {"<" + std::to_string(GetLastError()) + ">"};
    // FindFirstFileA has already filled d with the first match, so the name is stored before the
    // next one is fetched.
    do names.push_back(d.cFileName);
    while (FindNextFileA(h, &d));
    // Read before FindClose, which might change the last error. The loop must end because the
    // entries ran out and not for another reason.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
  }

  std::string base, baseC;
};

using Names = std::vector<std::string>;

// "*.*" also takes names without a dot, "*." takes only those without an extension, and "readme.*"
// matches plain readme. The expected order ignores case: ab.c comes before B.TXT.
TEST_F(Files, WildcardsMatchAsOnThePlatform) {
  const struct {
    std::string pattern;
    Names names;
  } cases[] = {
      {"\\*.*", {".", "..", ".hidden", "a.txt", "ab.c", "B.TXT", "readme", "sub", "x.tar.gz"}},
      {"\\*.txt", {"a.txt", "B.TXT"}},
      {"\\?.TXT", {"a.txt", "B.TXT"}},
      {"\\a?.*", {"ab.c"}},
      {"\\*.", {".", "..", "readme", "sub"}},
      {"\\readme.*", {"readme"}},
      {"\\*.gz", {"x.tar.gz"}},
      {"\\ab.c", {"ab.c"}},
      {"\\AB.C", {"<2>"}},  // a plain name is looked up on the case-sensitive host
      {"\\*.zip", {"<2>"}},
      {"\\nodir\\*.*", {"<3>"}},
  };
  for (const auto &c : cases) EXPECT_EQ(List(baseC + c.pattern), c.names) << c.pattern;
  // A pattern without a directory searches the current one.
  ASSERT_TRUE(SetCurrentDirectoryA(baseC.c_str()));
  EXPECT_EQ(List("*.c"), Names{"ab.c"});
}

TEST_F(Files, FindDataDescribesEntries) {
  // Taking away the write permission is what makes the file read-only for the platform.
  chmod((base + "/a.txt").c_str(), 0444);
  WIN32_FIND_DATAA d;
  const struct {
    const char *name;
    DWORD attributes;
  } cases[] = {
      {"\\sub", FILE_ATTRIBUTE_DIRECTORY},
      {"\\a.txt", FILE_ATTRIBUTE_READONLY},
      {"\\.hidden", FILE_ATTRIBUTE_HIDDEN},
      {"\\ab.c", FILE_ATTRIBUTE_NORMAL},
  };
  // Both calls must report the same attributes. The normal attribute stands alone, for entries
  // that have none of the others.
  for (const auto &c : cases) {
    HANDLE h = FindFirstFileA((baseC + c.name).c_str(), &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.name;
    EXPECT_EQ(d.dwFileAttributes, c.attributes) << c.name;
    EXPECT_EQ(GetFileAttributesA((baseC + c.name).c_str()), c.attributes) << c.name;
    if (!(c.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      // The files were written with "data", which is 4 bytes.
      EXPECT_EQ(d.nFileSizeLow, 4u) << c.name;
    }
    FindClose(h);
  }
  struct stat st;
  stat((base + "/ab.c").c_str(), &st);
  HANDLE h = FindFirstFileA((baseC + "\\ab.c").c_str(), &d);
  // The time is one 64-bit number kept in two halves, so the high one is shifted up by 32 bits.
  const unsigned long long t =
      (unsigned long long)d.ftLastWriteTime.dwHighDateTime << 32 | d.ftLastWriteTime.dwLowDateTime;
  // File times count steps of 100 nanoseconds from 1601. Dividing by 10000000 gives seconds, and
  // 11644473600 is the number of seconds from 1601 to 1970, where the host's time starts.
  EXPECT_EQ(t / 10000000ULL - 11644473600ULL, (unsigned long long)st.st_mtime);
  FindClose(h);
  // Callers built against the platform's layout depend on this size.
  EXPECT_EQ(sizeof(WIN32_FIND_DATAA), 320u);
}

// The directory behind R: is an ordinary one on the host, but as a drive's root it must not show
// "." and "..", which the same pattern lists elsewhere.
TEST_F(Files, DriveRootListsNoDotEntries) {
  setenv("TOLVEN_DRIVES", ("R=" + base + "/sub").c_str(), 1);
  ASSERT_TRUE(tolven::test::WriteFile(base + "/sub/only", ""));
  EXPECT_EQ(List("R:\\*.*"), Names{"only"});
  unsetenv("TOLVEN_DRIVES");
}

TEST_F(Files, HandlesAreChecked) {
  WIN32_FIND_DATAA d;
  // The address of a plain variable is a valid pointer but no search handle, and must be refused.
  int notAFind = 0;
  EXPECT_FALSE(FindNextFileA(&notAFind, &d));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
  HANDLE h = FindFirstFileA((baseC + "\\*").c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(FindClose(h));
  // Closing ends the handle, so a second close fails.
  EXPECT_FALSE(FindClose(h));
}

TEST_F(Files, CreateAndDeleteReportThePlatformCodes) {
  const std::string dir = baseC + "\\made";
  EXPECT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA(dir.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  // The parent is missing, which is reported as a path error and not as a missing file.
  EXPECT_FALSE(CreateDirectoryA((baseC + "\\no\\such").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  ASSERT_TRUE(tolven::test::WriteFile(base + "/made/f", ""));
  EXPECT_FALSE(RemoveDirectoryA(dir.c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIR_NOT_EMPTY);
  chmod((base + "/made/f").c_str(), 0444);
  EXPECT_FALSE(DeleteFileA((dir + "\\f").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  // A directory cannot be deleted as a file; it gives the same code as the read-only file above.
  EXPECT_FALSE(DeleteFileA(dir.c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  // Write permission has to come back before the file can be deleted, and the directory can be
  // removed only once it is empty.
  chmod((base + "/made/f").c_str(), 0644);
  EXPECT_TRUE(DeleteFileA((dir + "\\f").c_str()));
  EXPECT_FALSE(DeleteFileA((dir + "\\f").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  // Here the directory is missing too, so the code is the path error, while the line above, in an
  // existing directory, gave the file error.
  EXPECT_EQ(GetFileAttributesA((dir + "\\none\\f").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(RemoveDirectoryA(dir.c_str()));
}

}  // namespace
