// Version resources read from files on disk: the fixed information, the translation
// table and the string tables, and files that carry none.
#include "win32/winbase.h"
#include "win32/winerror.h"
#include "win32/winver.h"

#include "../support/test_env.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

namespace {

std::string SelfPath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::vector<BYTE> Block(const std::string &file) {
  DWORD handle = 99;
  DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
  EXPECT_EQ(handle, 0u);
  std::vector<BYTE> block(size);
  if (size) {
    EXPECT_TRUE(GetFileVersionInfoA(file.c_str(), handle, size, block.data()));
  }
  return block;
}

std::string Text(const std::vector<BYTE> &block, const char *path, UINT *len = nullptr) {
  LPVOID p = nullptr;
  UINT n = 12345;
  if (!VerQueryValueA(block.data(), path, &p, &n)) return "<none>";
  if (len) *len = n;
  return static_cast<const char *>(p);
}

TEST(Version, FixedInformationAndTranslationsOfAnElfFile) {
  std::vector<BYTE> block = Block(SelfPath());
  ASSERT_FALSE(block.empty());

  LPVOID p;
  UINT len;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &p, &len));
  ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
  auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(p);
  EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00070003u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x0001002Au);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00070003u);
  EXPECT_EQ(fixed->dwFileFlags, static_cast<DWORD>(VS_FF_SPECIALBUILD));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &p, &len));
  ASSERT_EQ(len, 8u);
  const DWORD *tr = static_cast<const DWORD *>(p);
  EXPECT_EQ(LOWORD(tr[0]), 0x0409);
  EXPECT_EQ(HIWORD(tr[0]), 0x04B0);
  EXPECT_EQ(tr[1], 0x04E40407u);
}

TEST(Version, StringTablesGiveUtf8Texts) {
  std::vector<BYTE> block = Block(SelfPath());
  ASSERT_FALSE(block.empty());
  struct {
    const char *path, *text;
    UINT len;
  } cases[] = {
      {"\\StringFileInfo\\040904b0\\ProductName", "Tolven Fixture ©", 18},
      {"\\StringFileInfo\\040904B0\\companyname", "Zentrava", 9},
      {"StringFileInfo\\040904b0\\LegalCopyright", "Copyright 1997", 15},
      {"\\StringFileInfo\\040904b0\\SpecialBuild", "", 0},
      {"\\StringFileInfo\\040704e4\\ProductName", "Tolven Prüfling", 17},
      {"\\StringFileInfo\\040904b0\\LegalTrademarks", "<none>", 0},
      {"\\StringFileInfo\\04090000\\ProductName", "<none>", 0},
  };
  for (auto &c : cases) {
    UINT len = 0;
    EXPECT_EQ(Text(block, c.path, &len), c.text) << c.path;
    EXPECT_EQ(len, c.len) << c.path;
  }
  // Copies of the block answer alike: the texts live inside it.
  std::vector<BYTE> copy = block;
  block.assign(block.size(), 0);
  EXPECT_EQ(Text(copy, "\\StringFileInfo\\040904b0\\FileDescription"), "Resource fixture");
}

TEST(Version, FilesWithoutVersionResourceGiveSizeZero) {
  std::string text = tolven::test::TestDir() + "/plain.txt";
  ASSERT_TRUE(tolven::test::WriteFile(text, "not an executable"));
  struct {
    std::string file;
    DWORD error;
  } cases[] = {
      {FIXTURE_LIB, ERROR_RESOURCE_TYPE_NOT_FOUND},  // resources, but no version
      {PLAIN_ELF, ERROR_RESOURCE_DATA_NOT_FOUND},    // no resources at all
      {text, ERROR_BAD_FORMAT},
      {tolven::test::TestDir() + "/missing.so", ERROR_FILE_NOT_FOUND},
  };
  for (auto &c : cases) {
    SetLastError(0);
    DWORD handle;
    EXPECT_EQ(GetFileVersionInfoSizeA(c.file.c_str(), &handle), 0u) << c.file;
    EXPECT_EQ(GetLastError(), c.error) << c.file;
    BYTE buf[64];
    EXPECT_FALSE(GetFileVersionInfoA(c.file.c_str(), 0, sizeof buf, buf)) << c.file;
  }
}

TEST(Version, PlatformPathAndShortBuffer) {
  char self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, self, sizeof self), 0u);
  ASSERT_EQ(self[1], ':') << self;  // the platform's form
  DWORD size = GetFileVersionInfoSizeA(self, nullptr);
  EXPECT_EQ(size, Block(SelfPath()).size());
  std::vector<BYTE> small(size - 1);
  SetLastError(0);
  EXPECT_FALSE(GetFileVersionInfoA(self, 0, size - 1, small.data()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

}  // namespace
