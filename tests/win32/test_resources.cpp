// Resources of modules: lookup by type and name, the bytes as compiled, string tables,
// enumeration, and each module seeing only its own resources.
#include "win32/winbase.h"
#include "win32/winerror.h"
#include "win32/winreg.h"
#include "win32/winres.h"

#include "resources/fixture_ids.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Looks up resources through the module API and compares them with what the fixtures were compiled
// from. A lookup in the running program uses a null module handle; the fixture library's handle is
// derived from the address of this function. FindResourceA yields a handle, and Bytes turns it
// into a string by loading, locking and sizing it. Failure checks set the last error to 0
// beforehand, so the code they read must come from the call under test.
extern "C" int resource_fixture_anchor(void);

namespace {

std::string Slurp(const char *path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The length comes from SizeofResource, so zero bytes inside the data survive. A failed lock and
// an empty resource both give an empty string, which is why callers assert the handle first.
std::string Bytes(HMODULE m, HRSRC r) {
  HGLOBAL g = LoadResource(m, r);
  const char *p = static_cast<const char *>(LockResource(g));
  return p ? std::string(p, SizeofResource(m, r)) : std::string();
}

HMODULE Library() {
  return tolvenModuleFromAddress(reinterpret_cast<const void *>(&resource_fixture_anchor));
}

TEST(Resources, FoundByNameAndIdentifierInEveryForm) {
  // The rows keep two failures apart: RT_BITMAP exists but has no HELLO, so the name is at fault,
  // while RT_MENU is absent altogether, so the type is. "#123" is the number 123 written as text;
  // "123" without the hash is an ordinary name.
  struct {
    LPCSTR name, type;
    const char *bytes;  // expected data, or null for "not found"
    // Read only when bytes is null.
    DWORD error;
  } cases[] = {
      {"HELLO", RT_RCDATA, "named data", 0},
      {"hello", RT_RCDATA, "named data", 0},
      {MAKEINTRESOURCE(IDR_NUMBERED), RT_RCDATA, "numbered data", 0},
      {"#123", RT_RCDATA, "numbered data", 0},
      {"#123", "#10", "numbered data", 0},
      {"123", RT_RCDATA, nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"HELLO", RT_BITMAP, nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"HELLO", RT_MENU, nullptr, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"LIBDATA", RT_RCDATA, nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},  // the library's
  };
  for (auto &c : cases) {
    SetLastError(0);
    HRSRC r = FindResourceA(nullptr, c.name, c.type);
    // An identifier is a small number in a pointer's place; printing it as a string would read
    // from that address.
    std::string what = IS_INTRESOURCE(c.name) ? "#int" : c.name;
    if (c.bytes) {
      ASSERT_NE(r, nullptr) << what;
      EXPECT_EQ(Bytes(nullptr, r), c.bytes) << what;
    } else {
      EXPECT_EQ(r, nullptr) << what;
      EXPECT_EQ(GetLastError(), c.error) << what;
    }
  }
  // The main program's own handle finds the same.
  EXPECT_EQ(FindResourceA(GetModuleHandleA(nullptr), "HELLO", RT_RCDATA),
            FindResourceA(nullptr, "HELLO", RT_RCDATA));
}

TEST(Resources, BitmapIsTheFileWithoutItsFileHeader) {
  HRSRC r = FindResourceA(nullptr, "TINY", RT_BITMAP);
  ASSERT_NE(r, nullptr);
  std::string file = Slurp(FIXTURE_BMP);
  ASSERT_GT(file.size(), 14u);
  EXPECT_EQ(Bytes(nullptr, r), file.substr(14));
  // FALSE is how FreeResource reports success.
  EXPECT_EQ(FreeResource(LoadResource(nullptr, r)), FALSE);
}

TEST(Resources, DialogTemplateIsReturnedExactlyAsCompiled) {
  HRSRC r = FindResourceA(nullptr, MAKEINTRESOURCE(IDD_FIXTURE), RT_DIALOG);
  ASSERT_NE(r, nullptr);
  std::string dlg = Bytes(nullptr, r);
  // The last word read below starts at 24 and so ends at byte 25. An empty string would also be
  // found in any file, making the next check worthless.
  ASSERT_GE(dlg.size(), 26u);
  EXPECT_NE(Slurp(FIXTURE_RES).find(dlg), std::string::npos);
  // Words are stored low byte first. Without the BYTE casts a low byte of 0x80 or more would be
  // sign-extended and spoil the high one.
  auto word = [&](size_t at) {
    return static_cast<WORD>(static_cast<BYTE>(dlg[at]) | (static_cast<BYTE>(dlg[at + 1]) << 8));
  };
  EXPECT_EQ(word(0), 1);       // extended template, version 1
  EXPECT_EQ(word(2), 0xFFFF);  // its signature
  DWORD style = word(12) | (static_cast<DWORD>(word(14)) << 16);
  EXPECT_EQ(style & 0x80C80080u, 0x80C80080u);  // popup, caption, system menu, modal frame
  EXPECT_EQ(word(16), 2);                       // two controls
  EXPECT_EQ(word(18), 10);                      // x, y, cx, cy
  EXPECT_EQ(word(20), 20);
  EXPECT_EQ(word(22), 200);
  EXPECT_EQ(word(24), 100);
}

TEST(Resources, LoadStringGivesUtf8AndCutsWholeCharacters) {
  char buf[64];
  EXPECT_EQ(LoadStringA(nullptr, IDS_FIRST, buf, sizeof buf), 12);
  EXPECT_STREQ(buf, "First string");
  std::string cologne = "Grüße aus Köln";
  // The result counts bytes, not characters: 14 characters, three of them two bytes long, make 17.
  EXPECT_EQ(LoadStringA(nullptr, IDS_LONG, buf, sizeof buf), static_cast<int>(cologne.size()));
  EXPECT_EQ(buf, cologne);
  EXPECT_EQ(LoadStringA(nullptr, IDS_LAST_OF_BLOCK, buf, sizeof buf), 17);

  // "Grü" is four bytes; a buffer of five holds it, one of four only "Gr".
  EXPECT_EQ(LoadStringA(nullptr, IDS_LONG, buf, 5), 4);
  EXPECT_STREQ(buf, "Grü");
  // Three bytes are left beside the terminator, but "ü" would need the third and fourth, so the
  // cut falls back to two.
  EXPECT_EQ(LoadStringA(nullptr, IDS_LONG, buf, 4), 2);
  EXPECT_STREQ(buf, "Gr");

  // An empty slot of an existing block, a block that does not exist.
  for (UINT id : {IDS_FIRST + 2u, 42u}) {
    // A non-zero start shows that the call itself writes the terminator.
    buf[0] = 'x';
    EXPECT_EQ(LoadStringA(nullptr, id, buf, sizeof buf), 0) << id;
    EXPECT_EQ(buf[0], 0) << id;
  }
  EXPECT_EQ(LoadStringA(nullptr, IDS_FIRST, buf, 0), 0);
}

TEST(Resources, EachModuleSeesItsOwnResources) {
  HMODULE lib = Library();
  ASSERT_NE(lib, nullptr);
  ASSERT_NE(lib, GetModuleHandleA(nullptr));
  char buf[64];
  EXPECT_EQ(LoadStringA(reinterpret_cast<HINSTANCE>(lib), 9000, buf, sizeof buf), 14);
  EXPECT_STREQ(buf, "Library string");
  EXPECT_GT(LoadStringA(reinterpret_cast<HINSTANCE>(lib), 20, buf, sizeof buf), 0);
  // String 20 exists in the library, so a null handle must not fall through to other loaded
  // modules.
  EXPECT_EQ(LoadStringA(nullptr, 20, buf, sizeof buf), 0);
  HRSRC r = FindResourceA(lib, "LibData", RT_RCDATA);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Bytes(lib, r), "library data");

  // A module built without resources has none.
  HMODULE plain = tolvenModuleFromAddress(reinterpret_cast<const void *>(&RegCloseKey));
  ASSERT_NE(plain, nullptr);
  SetLastError(0);
  EXPECT_EQ(FindResourceA(plain, "HELLO", RT_RCDATA), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
}

TEST(Resources, EnumerationListsTypesAndNames) {
  std::vector<std::string> seen;
  // A lambda passed as a plain callback cannot capture, so the vector's address travels through
  // the LONG_PTR argument.
  auto onType = [](HMODULE, LPSTR type, LONG_PTR p) -> BOOL {
    auto *out = reinterpret_cast<std::vector<std::string> *>(p);
    out->push_back(IS_INTRESOURCE(type) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(type))
                                        : type);
    return TRUE;
  };
  ASSERT_TRUE(EnumResourceTypesA(nullptr, onType, reinterpret_cast<LONG_PTR>(&seen)));
  // Order is part of the check: #6 comes after #16, so a numerically sorted list would fail.
  EXPECT_EQ(seen, (std::vector<std::string>{"#2", "#5", "#10", "#16", "#6"}));

  seen.clear();
  auto onName = [](HMODULE, LPCSTR, LPSTR name, LONG_PTR p) -> BOOL {
    auto *out = reinterpret_cast<std::vector<std::string> *>(p);
    out->push_back(IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name))
                                        : name);
    return TRUE;
  };
  ASSERT_TRUE(EnumResourceNamesA(nullptr, RT_RCDATA, onName, reinterpret_cast<LONG_PTR>(&seen)));
  EXPECT_EQ(seen, (std::vector<std::string>{"HELLO", "#123"}));
  EXPECT_FALSE(EnumResourceNamesA(nullptr, RT_MENU, onName, reinterpret_cast<LONG_PTR>(&seen)));
}

}  // namespace
