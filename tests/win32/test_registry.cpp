// Registry store: data-length rules, names, enumeration, deletion, handles, read-only and
// damaged hives.
#include "win32/winreg.h"
#include "win32/hives.h"

#include <test_env.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every test starts on empty hives of its own.
class Registry : public ::testing::Test {
 protected:
  // An override for a single hive, such as TOLVEN_HKCU, wins over TOLVEN_REGISTRY_DIR, so these
  // variables have to go or a test would work on another file. The hives are closed last: the next
  // registry call then opens them at the places just set.
  void SetUp() override {
    dir_ = tolven::test::FreshDir("hives");
    setenv("TOLVEN_REGISTRY_DIR", dir_.c_str(), 1);
    for (const char *v : {"TOLVEN_HKCU", "TOLVEN_HKLM", "TOLVEN_HKCR"}) unsetenv(v);
    tolvenRegCloseHives();
  }
  // Runs even when a failed ASSERT has ended the test early, so a file override or a short
  // time-out cannot reach the next test.
  void TearDown() override {
    for (const char *v : {"TOLVEN_HKCU", "TOLVEN_HKLM", "TOLVEN_HKCR", "TOLVEN_REGISTRY_TIMEOUT"})
      unsetenv(v);
    tolvenRegCloseHives();
  }
  std::string dir_;
};

// Makes the missing keys along the path, or opens the key if it is there. The caller owns the
// handle and closes it. The check is an EXPECT because ASSERT can be used only in functions that
// return void.
HKEY Create(HKEY root, const char *path) {
  HKEY k = nullptr;
  EXPECT_EQ(RegCreateKeyA(root, path, &k), ERROR_SUCCESS) << path;
  return k;
}

// Stores exactly the bytes of the string, zeros inside it included, and adds no terminator. The
// code is returned unchecked, so that callers can also test for refusals.
LONG SetBytes(HKEY k, const char *name, const std::string &bytes, DWORD type = REG_SZ) {
  return RegSetValueExA(k, name, 0, type, reinterpret_cast<const BYTE *>(bytes.data()),
                        static_cast<DWORD>(bytes.size()));
}

// Reads the way the suite's readers do: a 256-byte buffer, terminated at the length returned.
std::string ReadText(HKEY k, const char *name, LONG *rc, DWORD *len) {
  // One byte more than the 256 offered to the call, so that a value filling all of them can still
  // be terminated at buf[256].
  char buf[257];
  *len = 256;
  *rc = RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<BYTE *>(buf), len);
  // On failure the length is left as the call set it; for ERROR_MORE_DATA that is the size needed.
  if (*rc != ERROR_SUCCESS) return "";
  buf[*len] = 0;
  return buf;
}

// Asks for index 0, 1, 2 and so on until a call does not succeed, so the order is that of the
// store. Keys must not be deleted during the walk, or later ones move down and are skipped.
std::vector<std::string> SubkeyNames(HKEY k) {
  std::vector<std::string> out;
  char name[256];
  for (DWORD i = 0; RegEnumKeyA(k, i, name, sizeof name) == ERROR_SUCCESS; ++i) out.push_back(name);
  return out;
}

std::vector<std::string> ValueNames(HKEY k) {
  std::vector<std::string> out;
  char name[256];
  // Goes in as the buffer's size and comes back as the length of the name, so the loop sets it
  // again before each call.
  DWORD cch = sizeof name;
  // The list ends at the first code that is not success, which includes ERROR_MORE_DATA for a name
  // too long for the buffer.
  for (DWORD i = 0;
       RegEnumValueA(k, i, name, &cch, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
       ++i, cch = sizeof name)
    out.push_back(name);
  return out;
}

TEST_F(Registry, TextWithAndWithoutTerminatorReadsBackAlike) {
  HKEY k = Create(HKEY_CURRENT_USER, "Software\\Zentrava\\Ambrel_Office");
  struct {
    const char *name;
    // Bytes taken from the literal below: 7 stop before its zero, 8 include it, and 0 store an
    // empty value.
    DWORD written;
  } cases[] = {{"NoZero", 7}, {"WithZero", 8}, {"Empty", 0}};
  for (auto &c : cases) {
    ASSERT_EQ(RegSetValueExA(k, c.name, 0, REG_SZ, reinterpret_cast<const BYTE *>("C:\\proj\0"),
                             c.written),
              ERROR_SUCCESS);
    LONG rc;
    DWORD len;
    std::string text = ReadText(k, c.name, &rc, &len);
    ASSERT_EQ(rc, ERROR_SUCCESS) << c.name;
    // The length comes back as written: the store neither adds a terminator nor strips one.
    EXPECT_EQ(len, c.written) << c.name;
    // substr stops at the end of the text, so 7 and 8 both expect the full path, and 0 expects
    // nothing.
    EXPECT_EQ(text, std::string("C:\\proj").substr(0, c.written)) << c.name;
  }
  RegCloseKey(k);
}

TEST_F(Registry, BufferTooSmallGivesMoreDataAndTheSizeNeeded) {
  HKEY k = Create(HKEY_CURRENT_USER, "Sizes");
  // The first value just fills the buffer that ReadText offers, and the second is one byte too
  // long for it.
  std::string v256(256, 'x'), v257(257, 'y');
  ASSERT_EQ(SetBytes(k, "A", v256), ERROR_SUCCESS);
  ASSERT_EQ(SetBytes(k, "B", v257), ERROR_SUCCESS);
  LONG rc;
  DWORD len;
  EXPECT_EQ(ReadText(k, "A", &rc, &len), v256);
  EXPECT_EQ(rc, ERROR_SUCCESS);
  ReadText(k, "B", &rc, &len);
  EXPECT_EQ(rc, ERROR_MORE_DATA);
  EXPECT_EQ(len, 257u);

  // A null data pointer asks for the size; type still comes back.
  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExA(k, "B", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 257u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // With neither buffer nor size the call is a plain test for the value's existence.
  EXPECT_EQ(RegQueryValueExA(k, "B", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  BYTE b;
  // A buffer without a size is refused, since its extent is unknown.
  EXPECT_EQ(RegQueryValueExA(k, "B", nullptr, nullptr, &b, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExA(k, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(k);
}

TEST_F(Registry, BinaryDataAndTypesAreKeptExactly) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, "Types");
  // The explicit length of 5 keeps the zero bytes; without it the string would end at the first
  // one.
  std::string bin("\0\1\2\0\xff", 5);
  DWORD dw = 0x12345678;
  ASSERT_EQ(SetBytes(k, "Bin", bin, REG_BINARY), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(k, "Dw", 0, REG_DWORD, reinterpret_cast<BYTE *>(&dw), 4), ERROR_SUCCESS);
  ASSERT_EQ(SetBytes(k, nullptr, "default"), ERROR_SUCCESS);
  ASSERT_EQ(SetBytes(k, "Bin", "over", 77), ERROR_SUCCESS);  // rewrite changes type and data

  BYTE buf[16];
  DWORD type, size = sizeof buf;
  ASSERT_EQ(RegQueryValueExA(k, "Bin", nullptr, &type, buf, &size), ERROR_SUCCESS);
  // 77 is none of the REG_ constants, so this shows that the type is kept as a plain number and is
  // not checked against a list.
  EXPECT_EQ(type, 77u);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), size), "over");
  // The last call left the length of "over" here, 4, so the full size is put back before the
  // buffer is offered again.
  size = sizeof buf;
  ASSERT_EQ(RegQueryValueExA(k, "Dw", nullptr, &type, buf, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  DWORD back;
  std::memcpy(&back, buf, 4);
  EXPECT_EQ(back, dw);
  LONG rc;
  DWORD len;
  EXPECT_EQ(ReadText(k, "", &rc, &len), "default");  // "" and null both name the default value
  // Null data is refused when a length other than zero comes with it.
  EXPECT_EQ(RegSetValueExA(k, "Bad", 0, REG_BINARY, nullptr, 3), ERROR_NOACCESS);
  RegCloseKey(k);
}

TEST_F(Registry, NamesAreCaseInsensitiveAndKeepTheirFirstCase) {
  HKEY k = Create(HKEY_CURRENT_USER, "Software\\MixedCase");
  ASSERT_EQ(SetBytes(k, "ActiveProject", "one"), ERROR_SUCCESS);
  ASSERT_EQ(SetBytes(k, "ACTIVEPROJECT", "two"), ERROR_SUCCESS);
  // The second write went to the same value: there is still one name, spelled as at first.
  EXPECT_EQ(ValueNames(k), std::vector<std::string>{"ActiveProject"});
  RegCloseKey(k);

  HKEY again;
  DWORD disp = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\mixedcase", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &again, &disp),
            ERROR_SUCCESS);
  // Both parts of the path differ from the stored names in case, yet the existing key is opened
  // and no second one is made.
  EXPECT_EQ(disp, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  LONG rc;
  DWORD len;
  EXPECT_EQ(ReadText(again, "activeproject", &rc, &len), "two");
  RegCloseKey(again);

  // Opening through another spelling must not rename the key, which the listing of the root below
  // confirms.
  HKEY soft = Create(HKEY_CURRENT_USER, "software");
  EXPECT_EQ(SubkeyNames(soft), std::vector<std::string>{"MixedCase"});
  RegCloseKey(soft);
  EXPECT_EQ(SubkeyNames(HKEY_CURRENT_USER), std::vector<std::string>{"Software"});
}

TEST_F(Registry, EnumerationListsKeysByNameAndValuesInWriteOrder) {
  HKEY k = Create(HKEY_CURRENT_USER, "Enum");
  // The last path makes two levels, of which only "alpha" is a direct subkey, so the key has four.
  for (const char *sub : {"Menu_1", "menu_0", "Zeta", "alpha\\deeper"}) RegCloseKey(Create(k, sub));
  for (const char *v : {"z", "B", "a"}) ASSERT_EQ(SetBytes(k, v, v), ERROR_SUCCESS);
  // The order ignores case: menu_0 comes before Menu_1. In plain byte order the capitals would
  // come first and give Menu_1, Zeta, alpha, menu_0.
  EXPECT_EQ(SubkeyNames(k), (std::vector<std::string>{"alpha", "menu_0", "Menu_1", "Zeta"}));
  EXPECT_EQ(ValueNames(k), (std::vector<std::string>{"z", "B", "a"}));

  char name[8];
  DWORD cch = 5;  // "alpha" needs six with its terminator
  EXPECT_EQ(RegEnumKeyExA(k, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  cch = 6;
  EXPECT_EQ(RegEnumKeyExA(k, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  // The count includes the terminator on the way in, 6, but not on the way out, 5.
  EXPECT_EQ(cch, 5u);
  EXPECT_EQ(RegEnumKeyA(k, 4, name, sizeof name), ERROR_NO_MORE_ITEMS);

  BYTE data[1];
  DWORD type = 0, size = 0;
  cch = sizeof name;
  // A real buffer with a size of 0 is too small, unlike a null buffer, which asks for the size.
  // Either way the size needed comes back.
  EXPECT_EQ(RegEnumValueA(k, 0, name, &cch, nullptr, &type, data, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 1u);
  size = 1;
  cch = sizeof name;
  EXPECT_EQ(RegEnumValueA(k, 0, name, &cch, nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(data[0], 'z');
  EXPECT_EQ(RegEnumValueA(k, 3, name, &cch, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);

  DWORD subkeys, maxSub, values, maxName, maxData;
  ASSERT_EQ(RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, &subkeys, &maxSub, nullptr, &values,
                             &maxName, &maxData, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 4u);
  // The longest names, menu_0 and Menu_1, have six characters; the maximum leaves out the
  // terminator, so a caller adds one for the buffer.
  EXPECT_EQ(maxSub, 6u);
  EXPECT_EQ(values, 3u);
  EXPECT_EQ(maxName, 1u);
  EXPECT_EQ(maxData, 1u);
  RegCloseKey(k);
}

TEST_F(Registry, DeleteKeyRefusesSubkeysAndDeleteTreeRemovesThem) {
  // This handle stays open through all the deletions below and is the parent they are made from.
  HKEY menu = Create(HKEY_CURRENT_USER, "Software\\Zentrava\\Tool\\Customize");
  HKEY entry = Create(menu, "Menu_0");
  ASSERT_EQ(SetBytes(entry, "MenuText", "Edit"), ERROR_SUCCESS);
  RegCloseKey(Create(menu, "Menu_1\\Nested"));

  // A key with a subkey is refused and left whole, while Menu_0, which holds just a value, can go
  // together with that value.
  EXPECT_EQ(RegDeleteKeyA(menu, "Menu_1"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(menu, "MENU_0"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(menu, "Menu_0"), ERROR_FILE_NOT_FOUND);
  // The handle to the deleted key stays a handle, but to nothing.
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(entry, "MenuText", nullptr, nullptr, nullptr, &size),
            ERROR_KEY_DELETED);
  EXPECT_EQ(SetBytes(entry, "MenuText", "x"), ERROR_KEY_DELETED);
  // A handle to a deleted key still has to be closed by its owner, and closing it succeeds.
  EXPECT_EQ(RegCloseKey(entry), ERROR_SUCCESS);

  // Recreated under the same name it is a new, empty key.
  HKEY fresh = Create(menu, "Menu_0");
  EXPECT_EQ(RegQueryValueExA(fresh, "MenuText", nullptr, nullptr, nullptr, &size),
            ERROR_FILE_NOT_FOUND);
  RegCloseKey(fresh);

  // The newest key deleted, then another one made: the old handle must not reach it.
  HKEY newest = Create(menu, "Menu_9");
  EXPECT_EQ(RegDeleteKeyA(menu, "Menu_9"), ERROR_SUCCESS);
  HKEY other = Create(menu, "Other");
  EXPECT_EQ(SetBytes(newest, "MenuText", "lost"), ERROR_KEY_DELETED);
  // The value is missing here too, so the refused write did not land in the new key under another
  // identity.
  EXPECT_EQ(RegQueryValueExA(other, "MenuText", nullptr, nullptr, nullptr, &size),
            ERROR_FILE_NOT_FOUND);
  RegCloseKey(newest);
  RegCloseKey(other);

  ASSERT_EQ(SetBytes(menu, "NUM_MENUS", "2"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(menu, "num_menus"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(menu, "NUM_MENUS"), ERROR_FILE_NOT_FOUND);

  // The open handle to Customize, inside this tree, does not prevent the removal.
  EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Zentrava\\Tool"), ERROR_SUCCESS);
  HKEY gone;
  EXPECT_EQ(
      RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Zentrava\\Tool\\Customize\\Menu_1\\Nested", &gone),
      ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);  // a root stays
  RegCloseKey(menu);
}

TEST_F(Registry, HandlesAndArgumentsAreChecked) {
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Not\\There", &k), ERROR_FILE_NOT_FOUND);
  // A failed open must not leave something in the variable that could pass for a handle.
  EXPECT_EQ(k, nullptr);
  EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "\\Leading", &k), ERROR_BAD_PATHNAME);
  // Key names may have up to 255 characters, so 256 is the first length to be refused.
  EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, std::string(256, 'n').c_str(), &k),
            ERROR_INVALID_PARAMETER);
  int local = 0;
  HKEY bogus = reinterpret_cast<HKEY>(&local);
  EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetBytes(bogus, "x", "y"), ERROR_INVALID_HANDLE);

  HKEY made = Create(HKEY_CURRENT_USER, "A\\\\B\\");  // doubled and trailing backslashes
  RegCloseKey(made);
  HKEY ro;
  // The path written as A, two backslashes, B and one more backslash is the same key as a\b: empty
  // parts are dropped. A leading backslash, however, is an error, as checked above.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "a\\b", 0, KEY_READ, &ro), ERROR_SUCCESS);
  EXPECT_EQ(SetBytes(ro, "x", "y"), ERROR_ACCESS_DENIED);
  HKEY same;
  ASSERT_EQ(RegOpenKeyA(ro, nullptr, &same), ERROR_SUCCESS);
  // Opening a key with a null path gives back the same handle and no new reference, so a single
  // close ends both names and the next close fails.
  EXPECT_EQ(same, ro);
  EXPECT_EQ(RegCloseKey(ro), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(ro), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

TEST_F(Registry, HivesAreSeparateFilesThatOutliveTheProcessState) {
  HKEY u = Create(HKEY_CURRENT_USER, "Only\\User");
  ASSERT_EQ(SetBytes(u, "v", "kept"), ERROR_SUCCESS);
  HKEY m;
  // The same path under another root is not found, because each root has its own file.
  EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "Only\\User", &m), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "Only", &m), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(std::string(tolvenRegHivePath(HKEY_CURRENT_USER)), dir_ + "/user.db");

  // An open handle survives the hives being closed and reopened.
  tolvenRegCloseHives();
  LONG rc;
  DWORD len;
  // This read opens the hive file again by itself, and the old handle must still find its key
  // there.
  EXPECT_EQ(ReadText(u, "v", &rc, &len), "kept");
  RegCloseKey(u);
  struct stat st;
  EXPECT_EQ(stat((dir_ + "/user.db").c_str(), &st), 0);

  std::string other = dir_ + "/sub/dir/mine.db";
  setenv("TOLVEN_HKCU", other.c_str(), 1);
  tolvenRegCloseHives();
  // The override is a different file, in which this key was never made.
  EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Only\\User", &m), ERROR_FILE_NOT_FOUND);
  RegCloseKey(Create(HKEY_CURRENT_USER, "InOverride"));
  // Neither "sub" nor "dir" existed, so the folders above the hive were made as well.
  EXPECT_EQ(stat(other.c_str(), &st), 0);
}

TEST_F(Registry, HiveLocationsFollowTheSettings) {
  std::string xdg = dir_ + "/xdg", home = dir_ + "/home";
  // Copied into a string, because the setenv below may replace the storage that getenv points to.
  // HOME has to be set when the test starts.
  std::string savedHome = std::getenv("HOME");
  struct {
    // The order of precedence is TOLVEN_REGISTRY_DIR, then XDG_CONFIG_HOME, then .config under
    // HOME. The last two get a "tolven" folder added, while the first is used as it stands.
    const char *registryDir, *xdgHome, *home;
    HKEY root;
    std::string file;
  } cases[] = {
      {nullptr, xdg.c_str(), home.c_str(), HKEY_LOCAL_MACHINE, xdg + "/tolven/machine.db"},
      {nullptr, nullptr, home.c_str(), HKEY_CLASSES_ROOT, home + "/.config/tolven/classes.db"},
      {dir_.c_str(), xdg.c_str(), home.c_str(), HKEY_CURRENT_USER, dir_ + "/user.db"},
  };
  for (auto &c : cases) {
    // Null in the table means that the variable is absent, which is not the same as set to an
    // empty string.
    auto put = [](const char *var, const char *v) { v ? setenv(var, v, 1) : unsetenv(var); };
    put("TOLVEN_REGISTRY_DIR", c.registryDir);
    put("XDG_CONFIG_HOME", c.xdgHome);
    put("HOME", c.home);
    tolvenRegCloseHives();
    EXPECT_EQ(std::string(tolvenRegHivePath(c.root)), c.file);
    RegCloseKey(Create(c.root, "Made"));  // the folders are made on demand
    struct stat st;
    EXPECT_EQ(stat(c.file.c_str(), &st), 0) << c.file;
  }
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(Registry, ReadOnlyMachineHiveReadsButRefusesWrites) {
  std::string file = dir_ + "/ro-machine.db";
  setenv("TOLVEN_HKLM", file.c_str(), 1);
  tolvenRegCloseHives();
  HKEY k = Create(HKEY_LOCAL_MACHINE, "Software\\Zentrava\\Tool\\Customize");
  ASSERT_EQ(SetBytes(k, "NUM_MENUS", "1"), ERROR_SUCCESS);
  RegCloseKey(k);
  // Closed before the mode changes: file permissions are checked at opening, so a connection
  // already open would keep its right to write.
  tolvenRegCloseHives();
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);

  ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\Zentrava\\Tool\\Customize", &k),
            ERROR_SUCCESS);
  LONG rc;
  DWORD len;
  EXPECT_EQ(ReadText(k, "NUM_MENUS", &rc, &len), "1");
  EXPECT_EQ(SetBytes(k, "NUM_MENUS", "2"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueA(k, "NUM_MENUS"), ERROR_ACCESS_DENIED);
  RegCloseKey(k);

  HKEY w;
  DWORD disp;
  // Refused although the key exists and nothing would have to be made.
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zentrava\\Tool\\Customize", 0,
                            const_cast<char *>(""), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &w, &disp),
            ERROR_ACCESS_DENIED);
  // Asking for write access fails at the open itself, whereas the plain RegOpenKeyA above
  // succeeded and met the refusal at the first write.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_WRITE, &w), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Zentrava\\Tool\\Customize"),
            ERROR_ACCESS_DENIED);
  // The user hive is not affected.
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Zentrava"));
  chmod(file.c_str(), 0644);
}

TEST_F(Registry, AWriterWaitsForAnotherWriterUpToTheTimeOut) {
  HKEY k = Create(HKEY_CURRENT_USER, "Held");
  ASSERT_EQ(SetBytes(k, "v", "old"), ERROR_SUCCESS);
  // Another writer holds the hive's write lock for a while, as another process would.
  auto holdWriteLock = [](const char *file, int ms) {
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(file, &db), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, here on the calling thread, so the lock is
    // held by the time the lambda returns. The new thread just times its release, then closes the
    // connection, which it owns from then on.
    EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    return std::thread([db, ms] {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(db);
    });
  };
  const std::string hive = tolvenRegHivePath(HKEY_CURRENT_USER);
  const struct {
    const char *timeout;  // null: the default
    // In the first case a wait of 50 ms runs out long before the lock is released after 1500 ms.
    // In the second the default has to outlast 200 ms.
    int heldMs;
    LONG write;
  } cases[] = {{"50", 1500, ERROR_BUSY}, {nullptr, 200, ERROR_SUCCESS}};
  for (const auto &c : cases) {
    RegCloseKey(k);
    tolvenRegCloseHives();  // the time-out is taken when the hive opens
    if (c.timeout)
      setenv("TOLVEN_REGISTRY_TIMEOUT", c.timeout, 1);
    else
      unsetenv("TOLVEN_REGISTRY_TIMEOUT");
    ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Held", &k), ERROR_SUCCESS);
    std::thread holder = holdWriteLock(hive.c_str(), c.heldMs);
    LONG rc;
    DWORD len;
    EXPECT_EQ(ReadText(k, "v", &rc, &len), "old");  // readers never wait
    // Writes "w" and not "v", so that the read in the next round still finds "old".
    EXPECT_EQ(SetBytes(k, "w", "new"), c.write) << (c.timeout ? c.timeout : "default");
    // A thread that can still be joined must not be destroyed, or the program ends. Joining also
    // makes sure that the lock is gone before the next round.
    holder.join();
  }
  RegCloseKey(k);
}

TEST_F(Registry, DamagedHiveGivesBadDbAndOneMessage) {
  // A file that is no database at all, a database whose pages were overwritten, and (below)
  // a sound database of something else.
  std::string garbage = dir_ + "/garbage.db";
  ASSERT_TRUE(tolven::test::WriteFile(garbage, std::string(8192, '\x5a')));

  std::string torn = dir_ + "/torn.db";
  setenv("TOLVEN_HKCU", torn.c_str(), 1);
  tolvenRegCloseHives();
  HKEY k = Create(HKEY_CURRENT_USER, "Data");
  // 200 values of 500 bytes are 100,000 bytes of data, so the file reaches well beyond the 36,864
  // bytes where the overwriting below stops.
  for (int i = 0; i < 200; ++i)
    ASSERT_EQ(SetBytes(k, ("v" + std::to_string(i)).c_str(), std::string(500, 'd')), ERROR_SUCCESS);
  RegCloseKey(k);
  tolvenRegCloseHives();  // checkpoints the WAL into the file
  {
    std::fstream f(torn, std::ios::in | std::ios::out | std::ios::binary);
    // Starting at 4096 leaves the database header at the front of the file intact, so the file
    // still looks like a database and the damage shows up when later pages are read.
    f.seekp(4096);
    std::string junk(8 * 4096, '\x7f');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }

  // The database of something else is not taken over.
  std::string foreign = dir_ + "/foreign.db";
  sqlite3 *db;
  ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE accounts(id, owner)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  for (const std::string &file : {garbage, torn, foreign}) {
    setenv("TOLVEN_HKCU", file.c_str(), 1);
    tolvenRegCloseHives();
    testing::internal::CaptureStderr();
    HKEY h = nullptr;
    LONG first = RegOpenKeyA(HKEY_CURRENT_USER, "Data", &h);
    LONG second = ERROR_SUCCESS;
    // The torn hive may still open, since damage is noticed when a bad page is read; two queries
    // then provide the two failures. If the open fails, creating the key is the second attempt.
    // Both ways two calls fail, which the check for a single message needs.
    if (first == ERROR_SUCCESS) {
      DWORD size = 0;
      second = RegQueryValueExA(h, "v150", nullptr, nullptr, nullptr, &size);
      first = RegQueryValueExA(h, "v151", nullptr, nullptr, nullptr, &size);
      RegCloseKey(h);
    } else {
      second = RegCreateKeyA(HKEY_CURRENT_USER, "Data", &h);
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, ERROR_BADDB) << file;
    EXPECT_EQ(second, ERROR_BADDB) << file;
    EXPECT_NE(err.find(file), std::string::npos) << err;
    // The first and the last occurrence of the path are at the same place only if it occurs once.
    EXPECT_EQ(err.find(file), err.rfind(file)) << "reported more than once: " << err;
  }
  tolvenRegCloseHives();
  ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
  sqlite3_stmt *st;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  // The one entry is the table "accounts"; tables or indexes of a hive would raise the count.
  EXPECT_EQ(sqlite3_column_int(st, 0), 1) << "the foreign database was changed";
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// What a raw connection sees of the file: its journal mode.
std::string JournalMode(const std::string &file) {
  sqlite3 *db;
  // Opened read-only, so that looking at the file cannot change it.
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt *st;
  std::string mode;
  // The column text belongs to the statement, so it is copied before the statement is finalized.
  // An empty result means that the mode could not be read.
  if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    mode = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return mode;
}

TEST_F(Registry, AnotherProgramsDatabaseIsLeftAsItWas) {
  std::string foreign = dir_ + "/theirs.db";
  sqlite3 *db;
  ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes(x)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  // WAL mode is recorded in the database file and outlasts the connection that set it. Confirming
  // the rollback journal mode here gives the check at the end something to compare with.
  ASSERT_EQ(JournalMode(foreign), "delete");
  setenv("TOLVEN_HKCU", foreign.c_str(), 1);
  tolvenRegCloseHives();
  testing::internal::CaptureStderr();
  HKEY k;
  EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software", &k), ERROR_BADDB);
  testing::internal::GetCapturedStderr();
  tolvenRegCloseHives();
  EXPECT_EQ(JournalMode(foreign), "delete") << "the query switched the file to WAL";
}

TEST_F(Registry, NewHivesAndTheirFoldersArePrivateToTheUser) {
  std::string home = dir_ + "/home";
  // This folder is made by the test and is open to others; the check below covers the folders that
  // the registry code adds under it.
  ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
  std::string savedHome = std::getenv("HOME");
  setenv("HOME", home.c_str(), 1);
  unsetenv("TOLVEN_REGISTRY_DIR");
  unsetenv("XDG_CONFIG_HOME");
  tolvenRegCloseHives();
  // With this mask the usual modes 0777 and 0666 would become 0755 and 0644, so the private modes
  // expected below cannot come from the mask.
  mode_t old = umask(022);
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software"));
  umask(old);
  tolvenRegCloseHives();
  struct {
    std::string path;
    mode_t mode;
  } cases[] = {{home + "/.config", 0700},
               {home + "/.config/tolven", 0700},
               {home + "/.config/tolven/user.db", 0600}};
  for (auto &c : cases) {
    struct stat st;
    ASSERT_EQ(stat(c.path.c_str(), &st), 0) << c.path;
    EXPECT_EQ(st.st_mode & 0777, c.mode) << c.path;
  }
  setenv("HOME", savedHome.c_str(), 1);
}

// Runs `work` in a child process that has given up root for the user nobody; its exit
// status, or -1 when the child could not become nobody.  Standard error goes to errFile.
int AsNobody(const std::string &errFile, const std::function<int()> &work) {
  struct passwd *pw = getpwnam("nobody");
  if (!pw) return -1;
  // SQLite connections must not be carried across a fork, so the hives are closed first and the
  // child opens its own.
  tolvenRegCloseHives();
  // Output still buffered would otherwise exist in both processes and could be written twice.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // Opened while the child is still root, because nobody may not create files in the test's
    // folder. The file is emptied, so a second call does not see the messages of the first.
    int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd >= 0) dup2(fd, 2);
    // The group goes first: once the user is changed, the process has lost the right to change its
    // group. 100 is reserved for this failure, so the work must not return it.
    if (setgid(pw->pw_gid) != 0 || setuid(pw->pw_uid) != 0) _exit(100);
    // Leaves without the exit handlers and destructors inherited from the test program, which are
    // the parent's to run.
    _exit(work());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child that was ended by a signal gives -1 too, as it has no exit status.
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 100) return -1;
  return WEXITSTATUS(status);
}

TEST_F(Registry, AHiveInAFolderTheUserCannotWriteIsReadOnly) {
  // File permissions do not hold root back, so the test needs root to own the folder and another
  // user to be refused.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a folder that another user cannot write";
  // The test's tree must be reachable by nobody; the machine folder is root's, 0755.
  ASSERT_EQ(chmod(tolven::test::TestDir().c_str(), 0755), 0);
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  std::string machine = dir_ + "/machine", empty = dir_ + "/empty";
  ASSERT_EQ(mkdir(machine.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(empty.c_str(), 0755), 0);
  std::string file = machine + "/machine.db";
  setenv("TOLVEN_HKLM", file.c_str(), 1);
  tolvenRegCloseHives();
  HKEY k = Create(HKEY_LOCAL_MACHINE, "Software\\Zentrava\\Tool\\Customize");
  ASSERT_EQ(SetBytes(k, "NUM_MENUS", "1"), ERROR_SUCCESS);
  RegCloseKey(k);
  tolvenRegCloseHives();
  // New hives are made with mode 0600, which would keep nobody from reading as well as from
  // writing.
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);  // as an administrator installs it

  std::string err = dir_ + "/child.err";
  // A failed assertion in the child would not reach the parent's results, so the steps return
  // numbers of their own, 1 to 4, and 0 means that all passed.
  int status = AsNobody(err, [] {
    HKEY h;
    if (LONG rc = RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\Zentrava\\Tool\\Customize", &h)) {
      std::fprintf(stderr, "open: %ld\n", static_cast<long>(rc));
      return 1;
    }
    char buf[16];
    DWORD size = sizeof buf;
    // The value was stored without a terminator, so the text is built from the size returned.
    if (RegQueryValueExA(h, "NUM_MENUS", nullptr, nullptr, reinterpret_cast<BYTE *>(buf), &size) ||
        std::string(buf, size) != "1")
      return 2;
    if (RegSetValueExA(h, "NUM_MENUS", 0, REG_SZ, reinterpret_cast<const BYTE *>("2"), 1) !=
        ERROR_ACCESS_DENIED)
      return 3;
    RegCloseKey(h);
    if (RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\New", &h) != ERROR_ACCESS_DENIED) return 4;
    return 0;
  });
  if (status < 0) GTEST_SKIP() << "cannot run a child process as the user nobody";
  EXPECT_EQ(status, 0) << tolven::test::TestDir();
  std::ifstream in(err);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("folder " + machine), std::string::npos) << text;

  // No hive yet, in a folder nobody cannot write: reads find nothing, a write is refused
  // and its message names the folder.
  setenv("TOLVEN_HKCU", (empty + "/user.db").c_str(), 1);
  status = AsNobody(err, [] {
    HKEY h;
    if (RegOpenKeyA(HKEY_CURRENT_USER, "Software", &h) != ERROR_FILE_NOT_FOUND) return 1;
    // 1 stands for an open that did not report a missing key, 2 for a create that was not refused.
    return RegCreateKeyA(HKEY_CURRENT_USER, "Software", &h) == ERROR_ACCESS_DENIED ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
  std::ifstream in2(err);
  text.assign((std::istreambuf_iterator<char>(in2)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("folder " + empty + " is not writable"), std::string::npos) << text;
  // Closes the tree to other users again.
  ASSERT_EQ(chmod(tolven::test::TestDir().c_str(), 0700), 0);
}

TEST_F(Registry, EnumerationByIndexFollowsChangesBetweenCalls) {
  HKEY k = Create(HKEY_CURRENT_USER, "Walk");
  for (int i = 0; i < 6; ++i) {
    std::string n = "v" + std::to_string(i);
    ASSERT_EQ(SetBytes(k, n.c_str(), n), ERROR_SUCCESS);
    RegCloseKey(Create(k, ("k" + std::to_string(i)).c_str()));
  }
  // Gives the name at an index, or the error number in angle brackets, so that a series of calls
  // can be joined and compared as one string. "<259>" is ERROR_NO_MORE_ITEMS.
  auto value = [&](DWORD i) {
    char name[16];
    DWORD cch = sizeof name;
    LONG rc = RegEnumValueA(k, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
    return rc == ERROR_SUCCESS ? std::string(name) : "<" + std::to_string(rc) + ">";
  };
  auto subkey = [&](DWORD i) {
    char name[16];
    LONG rc = RegEnumKeyA(k, i, name, sizeof name);
    return rc == ERROR_SUCCESS ? std::string(name) : "<" + std::to_string(rc) + ">";
  };
  // Any order, repeats included.
  EXPECT_EQ(value(0) + value(1) + value(4) + value(4) + value(2) + value(5), "v0v1v4v4v2v5");
  EXPECT_EQ(subkey(3) + subkey(0) + subkey(1) + subkey(2), "k3k0k1k2");

  // Deleting an entry this process already passed moves the later ones down, as on the
  // platform; so does a change made by another connection to the hive.
  EXPECT_EQ(value(0) + value(1), "v0v1");
  ASSERT_EQ(RegDeleteValueA(k, "v0"), ERROR_SUCCESS);
  // v1 to v5 are left, so index 2 is v3. A walk that just stepped on from v1, where the last call
  // stood, would give v2.
  EXPECT_EQ(value(2), "v3");
  ASSERT_EQ(RegDeleteKeyA(k, "k0"), ERROR_SUCCESS);
  // Of k1 to k5, index 3 is k4.
  EXPECT_EQ(subkey(3), "k4");

  sqlite3 *db;
  ASSERT_EQ(sqlite3_open(tolvenRegHivePath(HKEY_CURRENT_USER), &db), SQLITE_OK);
  // Lets the deletions below wait for a lock for up to 5 seconds before they fail.
  sqlite3_busy_timeout(db, 5000);
  // Walks two steps first, so that there is a position which the other connection's deletion makes
  // outdated.
  EXPECT_EQ(value(0) + value(1), "v1v2");
  ASSERT_EQ(sqlite3_exec(db, "DELETE FROM vals WHERE name = 'v1'", nullptr, nullptr, nullptr),
            SQLITE_OK);
  // v2 to v5 are left, so index 2 is v4; continuing from the old position would give v3.
  EXPECT_EQ(value(2), "v4");
  EXPECT_EQ(subkey(0) + subkey(1), "k1k2");
  ASSERT_EQ(sqlite3_exec(db, "DELETE FROM keys WHERE name = 'k1'", nullptr, nullptr, nullptr),
            SQLITE_OK);
  // k2 to k5 are left, so index 2 is k4.
  EXPECT_EQ(subkey(2), "k4");
  sqlite3_close(db);

  // So does a change not yet committed, inside a transaction of this process.
  EXPECT_EQ(value(0) + value(1) + value(2), "v2v3v4");
  ASSERT_EQ(tolvenRegBeginTransaction(HKEY_CURRENT_USER), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteValueA(k, "v2"), ERROR_SUCCESS);
  // Within the transaction v3, v4 and v5 remain, so index 3 is past the end.
  EXPECT_EQ(value(3), "<259>");
  // FALSE rolls the deletion back, and v2 is listed again below.
  ASSERT_EQ(tolvenRegEndTransaction(HKEY_CURRENT_USER, FALSE), ERROR_SUCCESS);

  // A value written during the walk comes last; the end is the end.
  EXPECT_EQ(value(0) + value(1) + value(2), "v2v3v4");
  ASSERT_EQ(SetBytes(k, "late", "x"), ERROR_SUCCESS);
  EXPECT_EQ(value(3) + value(4) + value(5), "v5late<259>");
  RegCloseKey(k);
}

TEST_F(Registry, ATransactionMakesManyCallsOneChange) {
  HKEY k = Create(HKEY_CURRENT_USER, "Batch");
  ASSERT_EQ(SetBytes(k, "keep", "old"), ERROR_SUCCESS);
  RegCloseKey(k);
  // The rollback has to come first: the committed round leaves New\Deep in the hive, where the
  // other round expects to find nothing.
  for (BOOL commit : {FALSE, TRUE}) {
    ASSERT_EQ(tolvenRegBeginTransaction(HKEY_CURRENT_USER), ERROR_SUCCESS);
    EXPECT_EQ(tolvenRegBeginTransaction(HKEY_CURRENT_USER), ERROR_BUSY) << "no nesting";
    k = Create(HKEY_CURRENT_USER, "Batch\\New\\Deep");
    EXPECT_EQ(SetBytes(k, "v", "1"), ERROR_SUCCESS);
    RegCloseKey(k);
    // A call that fails inside the transaction must not end it or undo the earlier writes, which
    // the committed round confirms.
    EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Batch\\Missing"), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Batch", &k), ERROR_SUCCESS);
    EXPECT_EQ(SetBytes(k, "keep", "new"), ERROR_SUCCESS);
    RegCloseKey(k);
    // Another connection sees none of it yet.
    sqlite3 *db;
    ASSERT_EQ(sqlite3_open(tolvenRegHivePath(HKEY_CURRENT_USER), &db), SQLITE_OK);
    sqlite3_stmt *st;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "SELECT count(*) FROM keys WHERE name = 'Deep'", -1, &st, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // The count is 0 in the second round too, because the first was rolled back and this one is
    // not committed yet.
    EXPECT_EQ(sqlite3_column_int(st, 0), 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    ASSERT_EQ(tolvenRegEndTransaction(HKEY_CURRENT_USER, commit), ERROR_SUCCESS);
    // The transaction is over after the first call, so there is nothing left to end.
    EXPECT_EQ(tolvenRegEndTransaction(HKEY_CURRENT_USER, commit), ERROR_INVALID_FUNCTION);

    // Reopening the hive makes the checks below read what reached the file.
    tolvenRegCloseHives();
    HKEY deep;
    EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Batch\\New\\Deep", &deep),
              commit ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    if (commit) RegCloseKey(deep);
    ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Batch", &k), ERROR_SUCCESS);
    LONG rc;
    DWORD len;
    EXPECT_EQ(ReadText(k, "keep", &rc, &len), commit ? "new" : "old");
    RegCloseKey(k);
  }
  HKEY opened;
  ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Batch", &opened), ERROR_SUCCESS);
  // A transaction covers a whole hive, so a handle to a key inside it is refused even though it is
  // valid.
  EXPECT_EQ(tolvenRegBeginTransaction(opened), ERROR_INVALID_HANDLE) << "roots only";
  RegCloseKey(opened);
}

TEST_F(Registry, AHiveOfTheFirstSchemaGainsTheIndexThatValueEnumerationSteps) {
  RegCloseKey(Create(HKEY_CURRENT_USER, "Old"));
  std::string file = tolvenRegHivePath(HKEY_CURRENT_USER);
  tolvenRegCloseHives();
  sqlite3 *db;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // Turns a newly made hive back into one of schema version 1 by removing the index and resetting
  // the version number. The hive is closed at this point, so the next open has to notice the old
  // version.
  ASSERT_EQ(
      sqlite3_exec(db, "DROP INDEX vals_key; PRAGMA user_version = 1", nullptr, nullptr, nullptr),
      SQLITE_OK);
  HKEY k;
  // Opening a key is enough to bring the file up to date; no write is needed.
  ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Old", &k), ERROR_SUCCESS);
  RegCloseKey(k);
  sqlite3_stmt *st;
  // Reads both signs of the upgrade in one row: the index exists once, and the version is now 2.
  ASSERT_EQ(
      sqlite3_prepare_v2(db,
                         "SELECT (SELECT count(*) FROM sqlite_master WHERE name = 'vals_key'),"
                         " (SELECT user_version FROM pragma_user_version)",
                         -1, &st, nullptr),
      SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 1);
  EXPECT_EQ(sqlite3_column_int(st, 1), 2);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST_F(Registry, ValueNamesAreLimitedAsOnThePlatform) {
  HKEY k = Create(HKEY_CURRENT_USER, "Names");
  std::string longest(TOLVEN_REG_MAX_VALUE_NAME, 'n');
  EXPECT_EQ(SetBytes(k, longest.c_str(), "x"), ERROR_SUCCESS);
  EXPECT_EQ(SetBytes(k, (longest + "n").c_str(), "x"), ERROR_INVALID_PARAMETER);
  // The lister stops at ERROR_MORE_DATA for the long name, so an empty list here does not mean
  // that nothing was stored.
  EXPECT_EQ(ValueNames(k).size(), 0u) << "the names do not fit the lister's buffer";
  DWORD maxName = 0;
  ASSERT_EQ(RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             &maxName, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  // The maximum is the longest permitted length, which shows that the first name was stored whole
  // and the one with a character more was not stored at all.
  EXPECT_EQ(maxName, static_cast<DWORD>(TOLVEN_REG_MAX_VALUE_NAME));
  RegCloseKey(k);
}

}  // namespace
