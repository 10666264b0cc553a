// Modules: loading by the platform's names, exports by name and ordinal, module lookup.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <test_env.h>
#include "win32/windows.h"

// Found through the main program's handle (the test program exports its symbols).
TOLVEN_API int module_test_main_export(void) { return 17; }

// From the twin library linked into this program: the same names as the loaded test module.
TOLVEN_API int testmod_answer(void);

namespace {

using Answer = int (*)(void);
using Twice = int (*)(int);
using Self = HMODULE (*)(void);

// An entry point as the function type it has (through the one type every function pointer
// converts to without a warning).
template <typename F>
F As(FARPROC p) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(p));
}

class Modules : public ::testing::Test {
 protected:
  void SetUp() override { unsetenv("TOLVEN_DRIVES"); }
};

TEST_F(Modules, DllNameLoadsTheLibraryBesideTheProgram) {
  ASSERT_EQ(GetModuleHandleA("win32testmod.dll"), nullptr);
  HMODULE h = LoadLibraryA("WIN32TESTMOD.DLL");
  ASSERT_NE(h, nullptr) << GetLastError();
  EXPECT_EQ(LoadLibraryA("win32testmod"), h);  // no extension means ".dll"
  EXPECT_EQ(GetModuleHandleA("Win32TestMod.dll"), h);

  auto self = As<Self>(GetProcAddress(h, "testmod_self"));
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self(), h);  // the handle is the module's own load address

  const std::string host = tolvenModuleHostPath(h);
  EXPECT_EQ(host.substr(host.rfind('/') + 1), "libwin32testmod.so");
  char platform[MAX_PATH], expected[MAX_PATH];
  ASSERT_GT(tolvenPathFromHost(host.c_str(), expected, sizeof expected), 0u);
  EXPECT_EQ(GetModuleFileNameA(h, platform, sizeof platform), strlen(expected));
  EXPECT_STREQ(platform, expected);
  EXPECT_EQ(strncmp(platform, "C:\\", 3), 0);
  char small[8];
  EXPECT_EQ(GetModuleFileNameA(h, small, sizeof small), sizeof small);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(small), std::string(platform, 7));

  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(GetModuleHandleA("win32testmod.dll"), h);  // still loaded once
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(GetModuleHandleA("win32testmod.dll"), nullptr);
  EXPECT_FALSE(FreeLibrary(h));
}

TEST_F(Modules, ExportsByNameAndOrdinal) {
  HMODULE h = LoadLibraryA("win32testmod.dll");
  ASSERT_NE(h, nullptr);
  auto answer = As<Answer>(GetProcAddress(h, "testmod_answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  auto byOrdinal = As<Answer>(GetProcAddress(h, MAKEINTRESOURCEA(5)));
  EXPECT_EQ(byOrdinal, answer);
  // The linked twin defines the same names first; each module still gives its own.
  EXPECT_EQ(testmod_answer(), 43);
  ASSERT_NE(byOrdinal, nullptr);
  EXPECT_EQ(byOrdinal(), 42);
  HMODULE twin = GetModuleHandleA("win32twinmod.dll");
  ASSERT_NE(twin, nullptr);
  EXPECT_NE(twin, h);
  EXPECT_EQ(As<Answer>(GetProcAddress(twin, MAKEINTRESOURCEA(5)))(), 43);
  auto twice = As<Twice>(GetProcAddress(h, (LPCSTR)(ULONG_PTR)6));
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice(21), 42);

  // Not exported, no such ordinal, or defined by another module: not found.
  for (LPCSTR name : {"testmod_hidden", "no_such_export", "strlen", "GetLastError",
                      (LPCSTR)MAKEINTRESOURCEA(7)}) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, name), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
  }
  EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(Modules, MainProgramAndLinkedLibraries) {
  HMODULE main = GetModuleHandleA(nullptr);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(tolvenModuleFromAddress(reinterpret_cast<const void *>(&module_test_main_export)),
            main);
  EXPECT_EQ(GetModuleHandleA("win32_module_test.exe"), main);
  auto f = As<Answer>(GetProcAddress(main, "module_test_main_export"));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f(), 17);

  HMODULE layer = GetModuleHandleA("TOLVEN-WIN32.DLL");
  ASSERT_NE(layer, nullptr);
  EXPECT_NE(layer, main);
  EXPECT_EQ(tolvenModuleFromAddress(reinterpret_cast<const void *>(&GetLastError)), layer);
  EXPECT_EQ(reinterpret_cast<void *>(GetProcAddress(layer, "GetLastError")),
            reinterpret_cast<void *>(&GetLastError));

  char name[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, name, sizeof name), 0u);
  EXPECT_EQ(std::string(name).substr(std::string(name).rfind('\\') + 1), "win32_module_test");
  EXPECT_EQ(tolvenModuleFromAddress(nullptr), nullptr);
  int local = 0;
  EXPECT_EQ(tolvenModuleFromAddress(&local), nullptr);  // the stack is no module
}

TEST_F(Modules, FailuresGiveThePlatformCodes) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA("no_such_library.dll"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
  const std::string dir = tolven::test::FreshDir("mods");
  ASSERT_TRUE(tolven::test::WriteFile(dir + "/libjunk.so", "this is no library\n"));
  char platform[MAX_PATH];
  ASSERT_GT(tolvenPathFromHost(dir.c_str(), platform, sizeof platform), 0u);
  EXPECT_EQ(LoadLibraryA((std::string(platform) + "\\junk.dll").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BAD_EXE_FORMAT);
  EXPECT_EQ(LoadLibraryA((std::string(platform) + "\\win32testmod.dll").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);  // a directory is searched alone
  EXPECT_EQ(GetModuleHandleA("never_loaded.dll"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(GetProcAddress(nullptr, "x"), nullptr);
}

// Installed for running only, a library is there under its versioned names alone (libx.so.N
// and libx.so.N.M.P, no libx.so): the shortest of them answers to "x.dll".
TEST_F(Modules, AVersionedFileAnswersWhenTheUnversionedOneIsMissing) {
  namespace fs = std::filesystem;
  const fs::path beside = fs::read_symlink("/proc/self/exe").parent_path() / "libwin32testmod.so";
  const std::string dir = tolven::test::FreshDir("runtime-only");
  fs::copy_file(beside, dir + "/libwin32testmod.so.7");
  ASSERT_TRUE(tolven::test::WriteFile(dir + "/libwin32testmod.so.7.3.0", "not the one\n"));
  ASSERT_TRUE(tolven::test::WriteFile(dir + "/libwin32testmod.so.old", "not a version\n"));
  ASSERT_TRUE(tolven::test::WriteFile(dir + "/libjunk.so.2", "this is no library\n"));
  char platform[MAX_PATH];
  ASSERT_GT(tolvenPathFromHost(dir.c_str(), platform, sizeof platform), 0u);

  HMODULE h = LoadLibraryA((std::string(platform) + "\\win32testmod.dll").c_str());
  ASSERT_NE(h, nullptr) << GetLastError();
  EXPECT_EQ(std::string(tolvenModuleHostPath(h)),
            fs::canonical(dir + "/libwin32testmod.so.7").string());
  EXPECT_TRUE(FreeLibrary(h));
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA((std::string(platform) + "\\junk.dll").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BAD_EXE_FORMAT);
}

// A bare name that a loaded module answers to gives that module, even when another file of
// that name lies beside the program, and counts one more reference on it.
TEST_F(Modules, BareNameOfALoadedModuleGivesThatModule) {
  namespace fs = std::filesystem;
  const fs::path beside = fs::read_symlink("/proc/self/exe").parent_path() / "libwin32testmod.so";
  ASSERT_TRUE(fs::exists(beside));
  const std::string dir = tolven::test::FreshDir("loaded");
  fs::copy_file(beside, dir + "/libwin32testmod.so");
  char platform[MAX_PATH];
  ASSERT_GT(tolvenPathFromHost(dir.c_str(), platform, sizeof platform), 0u);

  HMODULE copy = LoadLibraryA((std::string(platform) + "\\win32testmod.dll").c_str());
  ASSERT_NE(copy, nullptr) << GetLastError();
  EXPECT_EQ(std::string(tolvenModuleHostPath(copy)),
            fs::canonical(dir + "/libwin32testmod.so").string());
  EXPECT_EQ(LoadLibraryA("WIN32TESTMOD.DLL"), copy);
  EXPECT_EQ(LoadLibraryA("win32_module_test.exe"), GetModuleHandleA(nullptr));
  EXPECT_TRUE(FreeLibrary(GetModuleHandleA(nullptr)));

  EXPECT_TRUE(FreeLibrary(copy));
  EXPECT_EQ(GetModuleHandleA("win32testmod.dll"), copy);  // the bare load's reference holds it
  EXPECT_TRUE(FreeLibrary(copy));
  EXPECT_EQ(GetModuleHandleA("win32testmod.dll"), nullptr);

  // Not loaded any more: the bare name is searched for beside the program again.
  HMODULE again = LoadLibraryA("win32testmod.dll");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(std::string(tolvenModuleHostPath(again)), fs::canonical(beside).string());
  EXPECT_TRUE(FreeLibrary(again));
}

}  // namespace
