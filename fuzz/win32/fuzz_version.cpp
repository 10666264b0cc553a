// Version resources read from files on disk.  The first input byte chooses what the rest
// is: 0, a version block (wrapped into a resource image and an ELF file here); 1, a whole
// resource image (put in an ELF file's .rsrc section); 2, a whole file.  The second byte
// counts the bytes after it that form one more query path.  The block is read as callers
// read it, into a buffer of the size GetFileVersionInfoSizeA gave, and queried.
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "win32/windows.h"

#include <elf_image.h>

namespace {

volatile unsigned g_sink;

void Put(std::string &out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// One resource image entry of type RT_VERSION, name 1.
std::string ImageOf(const std::string &block) {
  std::string image;
  Put(image, static_cast<uint32_t>(block.size()), 4);
  Put(image, 32, 4);
  Put(image, 0xFFFF, 2), Put(image, 16, 2);  // type
  Put(image, 0xFFFF, 2), Put(image, 1, 2);   // name
  Put(image, 0, 4), Put(image, 0x30, 2), Put(image, 0x0409, 2), Put(image, 0, 4), Put(image, 0, 4);
  image += block;
  image.resize((image.size() + 3) & ~size_t{3}, '\0');
  return image;
}

// The run's files live in one directory made under $TMPDIR at the first call and removed
// when the run ends (a plain array: the exit handler runs after later objects are gone).
char g_runDir[PATH_MAX];

void RemoveRunDir() {
  std::error_code ec;
  if (g_runDir[0]) std::filesystem::remove_all(g_runDir, ec);
}

const std::string &FilePath() {
  static const std::string path = [] {
    const char *tmp = std::getenv("TMPDIR");
    const std::string templ =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/tolven-version-fuzz-XXXXXX";
    if (templ.size() >= sizeof g_runDir) std::abort();
    std::snprintf(g_runDir, sizeof g_runDir, "%s", templ.c_str());
    if (!mkdtemp(g_runDir)) std::abort();
    std::atexit(RemoveRunDir);
    return std::string(g_runDir) + "/version.bin";
  }();
  return path;
}

// Queries one path; what it hands out is read to its end and must lie inside the block.
void Query(const std::vector<BYTE> &block, const std::string &path, std::vector<BYTE> *value) {
  void *p = nullptr;
  UINT len = 0;
  if (!VerQueryValueA(block.data(), path.c_str(), &p, &len)) return;
  const BYTE *b = static_cast<const BYTE *>(p);
  if (b < block.data() || b + len > block.data() + block.size()) std::abort();
  unsigned sum = 0;
  for (UINT i = 0; i < len; ++i) sum += b[i];
  g_sink = g_sink + sum;
  if (value) value->assign(b, b + len);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const int mode = data[0] % 3;
  const size_t extra = std::min<size_t>(data[1], size - 2);
  const std::string extraPath(reinterpret_cast<const char *>(data + 2), extra);
  std::string payload(reinterpret_cast<const char *>(data + 2 + extra), size - 2 - extra);
  if (mode == 0) payload = tolven::test::ElfWithResources(ImageOf(payload));
  if (mode == 1) payload = tolven::test::ElfWithResources(payload);

  FILE *f = std::fopen(FilePath().c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(payload.data(), 1, payload.size(), f);
  std::fclose(f);

  DWORD handle = 0;
  const DWORD need = GetFileVersionInfoSizeA(FilePath().c_str(), &handle);
  if (need == 0) return 0;
  std::vector<BYTE> block(need);
  if (!GetFileVersionInfoA(FilePath().c_str(), handle, need, block.data())) std::abort();

  Query(block, "\\", nullptr);
  Query(block, "\\StringFileInfo", nullptr);
  Query(block, extraPath, nullptr);
  std::vector<BYTE> translation;
  Query(block, "\\VarFileInfo\\Translation", &translation);
  for (size_t i = 0; i + 4 <= translation.size() && i < 16; i += 4) {
    char prefix[40];
    std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%02x%02x%02x%02x\\", translation[i + 1],
                  translation[i], translation[i + 3], translation[i + 2]);
    for (const char *name : {"ProductName", "FileDescription", "CompanyName", "SpecialBuild"})
      Query(block, prefix + std::string(name), nullptr);
  }
  return 0;
}
