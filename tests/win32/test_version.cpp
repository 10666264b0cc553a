// Version resources read from files on disk: the fixed information, the translation
// table and the string tables, and files that carry none.
#include "win32/winbase.h"
#include "win32/winerror.h"
#include "win32/winver.h"

#include <elf_image.h>
#include <test_env.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <elf.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Reads version information the way a caller does: ask for the size, fetch the block, then query
// paths inside it. Block does the first two steps and Text the third, turning the returned pointer
// into a string. The early tests read the running program itself, whose path comes from here. The
// later ones wrap the compiled fixture image in ELF files made on the spot, intact, damaged word
// by word, or with false section sizes. Pointers from a query point into the block, so the block
// has to outlive them.
std::string SelfPath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  // readlink adds no terminator, so the returned count sets the length.
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::vector<BYTE> Block(const std::string &file) {
  // Starts at a value other than 0 to show that the size call resets it.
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
  // Each half packs two numbers, high word first: 0x00070003 is 7.3 and 0x0001002A is 1.42, so the
  // file version is 7.3.1.42.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00070003u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x0001002Au);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00070003u);
  EXPECT_EQ(fixed->dwFileFlags, static_cast<DWORD>(VS_FF_SPECIALBUILD));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &p, &len));
  // Two entries of four bytes, language in the low word and code page in the high one. 0x04E40407
  // is language 0407 with code page 04E4, which string table paths spell 040704e4.
  ASSERT_EQ(len, 8u);
  const DWORD *tr = static_cast<const DWORD *>(p);
  EXPECT_EQ(LOWORD(tr[0]), 0x0409);
  EXPECT_EQ(HIWORD(tr[0]), 0x04B0);
  EXPECT_EQ(tr[1], 0x04E40407u);
}

TEST(Version, StringTablesGiveUtf8Texts) {
  std::vector<BYTE> block = Block(SelfPath());
  ASSERT_FALSE(block.empty());
  // Lengths count UTF-8 bytes and the terminator: "Zentrava" is 8 + 1 = 9, and "Tolven Fixture ©"
  // has 16 characters, 17 bytes and so 18. An empty value reports 0, not 1. The rows also show
  // that keys ignore case, that the leading backslash is optional, and that an unknown translation
  // does not fall back to another.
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
  // Wiping the original in place exposes any answer that still points into it instead of the copy.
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
    // The second call has to refuse by itself, even when the caller ignored the size of 0.
    EXPECT_FALSE(GetFileVersionInfoA(c.file.c_str(), 0, sizeof buf, buf)) << c.file;
  }
}

TEST(Version, PlatformPathAndShortBuffer) {
  char self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, self, sizeof self), 0u);
  ASSERT_EQ(self[1], ':') << self;  // the platform's form
  DWORD size = GetFileVersionInfoSizeA(self, nullptr);
  // The drive-letter path and the host path name the same file, so both must report one size.
  EXPECT_EQ(size, Block(SelfPath()).size());
  // Exactly one byte too few.
  std::vector<BYTE> small(size - 1);
  SetLastError(0);
  EXPECT_FALSE(GetFileVersionInfoA(self, 0, size - 1, small.data()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

}  // namespace

namespace {

using tolven::test::ElfWithResources;

std::string Slurp(const char *path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Covers the fixed binary part, the translation table, texts in both languages, an empty value,
// and an inner node asked for without naming a string.
const char *const kPaths[] = {"\\",
                              "\\VarFileInfo\\Translation",
                              "\\StringFileInfo\\040904b0\\ProductName",
                              "\\StringFileInfo\\040904b0\\SpecialBuild",
                              "\\StringFileInfo\\040704e4\\ProductName",
                              "\\StringFileInfo"};

TEST(Version, AnyElfFileOfEitherClassCarryingTheImage) {
  std::string image = Slurp(FIXTURE_RES);
  ASSERT_FALSE(image.empty());
  struct {
    const char *name;
    std::string bytes;
  } files[] = {{"sixty-four.so", ElfWithResources(image)},
               {"thirty-two.so", ElfWithResources<Elf32_Ehdr, Elf32_Shdr>(image)}};
  for (auto &f : files) {
    std::string path = tolven::test::TestDir() + "/" + f.name;
    ASSERT_TRUE(tolven::test::WriteFile(path, f.bytes));
    std::vector<BYTE> block = Block(path);
    EXPECT_EQ(Text(block, "\\StringFileInfo\\040904b0\\ProductName"), "Tolven Fixture ©") << f.name;
  }
}

// Damaged version resources: whatever the file holds, every answer lies inside the block.
TEST(Version, DamagedResourcesAreAnsweredWithinTheBlock) {
  std::string image = Slurp(FIXTURE_RES);
  // The key is 15 UTF-16 characters, 30 bytes. The explicit length is needed because a plain C
  // string would end at the first zero byte.
  const std::string key("V\0S\0_\0V\0E\0R\0S\0I\0O\0N\0_\0I\0N\0F\0O\0", 30);
  size_t at = image.find(key);
  ASSERT_NE(at, std::string::npos);
  std::string path = tolven::test::TestDir() + "/damaged.so";
  int answered = 0;
  // Three words stand before the key: total length, value length and type. Starting 6 bytes
  // earlier damages those too, and a step of 2 hits one whole word at a time.
  for (size_t pos = at - 6; pos < image.size(); pos += 2) {
    for (WORD v : {WORD(0), WORD(1), WORD(7), WORD(0x1FF), WORD(0xFFFF)}) {
      std::string bad = image;
      bad[pos] = static_cast<char>(v & 0xFF);
      bad[pos + 1] = static_cast<char>(v >> 8);
      ASSERT_TRUE(tolven::test::WriteFile(path, ElfWithResources(bad)));
      DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
      // Refusing a damaged file is a valid outcome; once a size is reported, though, reading and
      // querying must hold up.
      if (!size) continue;
      std::vector<BYTE> block(size);
      ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));
      const BYTE *lo = block.data(), *hi = lo + size;
      for (const char *q : kPaths) {
        LPVOID p = nullptr;
        UINT len = 0;
        if (!VerQueryValueA(block.data(), q, &p, &len)) continue;
        ++answered;
        const BYTE *b = static_cast<const BYTE *>(p);
        // This comes first because the next check subtracts b from hi. A pointer equal to hi
        // passes only with a length of 0.
        ASSERT_TRUE(b >= lo && b <= hi) << q << " at " << pos;
        ASSERT_LE(len, static_cast<size_t>(hi - b)) << q << " at " << pos;
      }
    }
  }
  // Without this the test would also pass if every damaged file were refused and no query ever
  // ran.
  EXPECT_GT(answered, 0);
}

// Section sizes that reach past the end of the file are damage: refused at once, without
// allocating what they claim.
TEST(Version, SectionsBeyondTheFileAreRefused) {
  const std::string good = ElfWithResources(Slurp(FIXTURE_RES));
  // A size equal to the whole file is still too large for a section that starts after the ELF
  // header. Damage to the section names spoils the file's format, while a resource section out of
  // range counts as having no resources.
  struct {
    int section;  // 1 the section names, 2 the resource image
    uint64_t size;
    DWORD error;
  } cases[] = {{1, uint64_t(1) << 44, ERROR_BAD_FORMAT},
               {1, good.size(), ERROR_BAD_FORMAT},
               {2, uint64_t(1) << 29, ERROR_RESOURCE_DATA_NOT_FOUND}};
  const std::string path = tolven::test::TestDir() + "/oversized.so";
  for (auto &c : cases) {
    std::string bad = good;
    // Relies on the three section headers being the last thing in the file. With 64-byte headers
    // and sh_size at offset 32, section 1's field lies 128 - 32 = 96 bytes before the end and
    // section 2's 32 bytes before it.
    const size_t at =
        bad.size() - (3 - c.section) * sizeof(Elf64_Shdr) + offsetof(Elf64_Shdr, sh_size);
    std::memcpy(&bad[at], &c.size, sizeof c.size);
    ASSERT_TRUE(tolven::test::WriteFile(path, bad));
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeA(path.c_str(), nullptr), 0u) << c.section << " " << c.size;
    EXPECT_EQ(GetLastError(), c.error) << c.section << " " << c.size;
  }
}

}  // namespace
