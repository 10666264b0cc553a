// Events and RegNotifyChangeKeyValue: which changes signal, for a key or its subtree, once
// per registration, and a change made by another process.
#include "win32/winbase.h"
#include "win32/winreg.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

// Checks event objects first on their own, then as the signal for registry change notifications.
// Each notification test follows one order: create a key, register an event on it, make a change,
// then wait on the event with a short limit. A table of cases pairs a filter and subtree flag with
// one change and the expected outcome, and one parameterised test runs them. The last test has a
// child process make the change, so the notice has to cross processes.
extern char **environ;

namespace {

HKEY Make(const char *path) {
  HKEY k = nullptr;
  EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, path, &k), ERROR_SUCCESS) << path;
  return k;
}

// Stores the text without its terminating null, so "2" is written as one byte. A failed assertion
// leaves only this helper; the calling test carries on.
void Set(HKEY k, const char *name, const char *text) {
  ASSERT_EQ(
      RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text), (DWORD)strlen(text)),
      ERROR_SUCCESS);
}

// A zero wait only polls. On an auto-reset event a true result also consumes the signal, so asking
// twice can give two answers.
bool Signalled(HANDLE e, DWORD ms = 0) { return WaitForSingleObject(e, ms) == WAIT_OBJECT_0; }

TEST(Event, ManualAndAutoReset) {
  HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE automatic = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  ASSERT_NE(manual, nullptr);
  ASSERT_NE(automatic, nullptr);
  EXPECT_FALSE(Signalled(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 30), (DWORD)WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(manual));
  EXPECT_TRUE(Signalled(manual));
  EXPECT_TRUE(Signalled(manual));  // stays until reset
  EXPECT_TRUE(ResetEvent(manual));
  EXPECT_FALSE(Signalled(manual));
  EXPECT_TRUE(Signalled(automatic));   // made signalled
  EXPECT_FALSE(Signalled(automatic));  // the wait took it
  EXPECT_TRUE(CloseHandle(manual));
  EXPECT_TRUE(CloseHandle(automatic));
  // The handle value is already closed here, so both calls must fail rather than act on a stale
  // event.
  EXPECT_FALSE(SetEvent(manual));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForSingleObject(manual, 0), (DWORD)WAIT_FAILED);
  EXPECT_EQ(CreateEventA(nullptr, TRUE, FALSE, "Global\\shared"), nullptr);
}

struct Case {
  const char *what;
  BOOL subtree;
  DWORD filter;
  void (*change)(HKEY key);
  bool signals;
};

// Every row starts from a key holding v = "1" and an empty subkey Sub. Writing "2" to v is
// therefore a change, while writing "1" again is not and must stay silent.
const Case kCases[] = {
    {"value set", FALSE, REG_NOTIFY_CHANGE_LAST_SET, [](HKEY k) { Set(k, "v", "2"); }, true},
    {"value set, same text", FALSE, REG_NOTIFY_CHANGE_LAST_SET, [](HKEY k) { Set(k, "v", "1"); },
     false},
    {"value deleted", FALSE, REG_NOTIFY_CHANGE_LAST_SET, [](HKEY k) { RegDeleteValueA(k, "v"); },
     true},
    {"value set, names only", FALSE, REG_NOTIFY_CHANGE_NAME, [](HKEY k) { Set(k, "v", "2"); },
     false},
    {"subkey added", FALSE, REG_NOTIFY_CHANGE_NAME,
     [](HKEY k) {
       HKEY s;
       RegCreateKeyA(k, "New", &s);
       RegCloseKey(s);
     },
     true},
    {"deep value, key only", FALSE, REG_NOTIFY_CHANGE_LAST_SET,
     [](HKEY k) {
       HKEY s;
       RegOpenKeyA(k, "Sub", &s);
       Set(s, "deep", "x");
       RegCloseKey(s);
     },
     false},
    {"deep value, subtree", TRUE, REG_NOTIFY_CHANGE_LAST_SET,
     [](HKEY k) {
       HKEY s;
       RegOpenKeyA(k, "Sub", &s);
       Set(s, "deep", "x");
       RegCloseKey(s);
     },
     true},
    {"another key", TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET,
     [](HKEY) {
       HKEY o = Make("Software\\Elsewhere");
       Set(o, "x", "y");
       RegCloseKey(o);
     },
     false},
    {"key deleted", FALSE, REG_NOTIFY_CHANGE_LAST_SET,
     [](HKEY) { RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Watched"); }, true},
};

class Notify : public ::testing::TestWithParam<Case> {};

TEST_P(Notify, SignalsOnlyTheChangesAskedFor) {
  const Case &c = GetParam();
  // Clears what the previous case left. A surviving New subkey, for instance, would make the
  // "subkey added" case add nothing.
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Watched");
  HKEY key = Make("Software\\Watched");
  Set(key, "v", "1");
  // Sub has to exist before the registration, otherwise creating it could itself count as a
  // change.
  HKEY sub = Make("Software\\Watched\\Sub");
  RegCloseKey(sub);
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // The final TRUE asks for asynchronous notice: the call returns at once and the event reports
  // the change later.
  ASSERT_EQ(RegNotifyChangeKeyValue(key, c.subtree, c.filter, e, TRUE), ERROR_SUCCESS);
  EXPECT_FALSE(Signalled(e));
  c.change(key);
  // Returns as soon as the event fires; a case that expects silence waits the full 100 ms.
  EXPECT_EQ(Signalled(e, 100), c.signals);
  if (c.signals) {
    // One notification a registration: after a reset the next change is not told.
    ResetEvent(e);
    // After the "key deleted" case the open fails and there is nothing to write to, so only the
    // silence is checked.
    if (HKEY again; RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Watched", &again) == ERROR_SUCCESS) {
      Set(again, "w", "later");
      RegCloseKey(again);
    }
    EXPECT_FALSE(Signalled(e, 50));
  }
  CloseHandle(e);
  RegCloseKey(key);
}

// Test names allow only letters, digits and underscores, so "value set, same text" becomes
// "value_set__same_text". Descriptions must still differ after this replacement.
INSTANTIATE_TEST_SUITE_P(Changes, Notify, ::testing::ValuesIn(kCases), [](const auto &info) {
  std::string n = info.param.what;
  for (char &ch : n)
    if (!isalnum((unsigned char)ch)) ch = '_';
  return n;
});

TEST(Notify, RefusesWhatItCannotWatch) {
  HKEY key = Make("Software\\Watched2");
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(RegNotifyChangeKeyValue(key, FALSE, 0, e, TRUE), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegNotifyChangeKeyValue(key, FALSE, 0x100, e, TRUE), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegNotifyChangeKeyValue(key, FALSE, REG_NOTIFY_CHANGE_NAME, nullptr, TRUE),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(
      RegNotifyChangeKeyValue((HKEY)(ULONG_PTR)0x1234, FALSE, REG_NOTIFY_CHANGE_NAME, e, TRUE),
      ERROR_INVALID_HANDLE);
  CloseHandle(e);
  RegCloseKey(key);
}

// The change comes from a separate program writing the same hive; the caller may have closed
// its own handle of the key in the meantime.
TEST(Notify, SeesAnotherProcesssChange) {
  HKEY key = Make("Software\\Shared\\Customize");
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ASSERT_EQ(RegNotifyChangeKeyValue(key, TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET,
                                    e, TRUE),
            ERROR_SUCCESS);
  // Closed before the change is made, so the registration must outlive the handle it was made
  // with.
  RegCloseKey(key);
  std::vector<std::string> args = {
      TOLVEN_REG, "add",   "HKCU\\Software\\Shared\\Customize\\Menu_0", "/v", "MenuText",
      "/d",       "Editor"};
  // The pointers refer to the strings in args, which must stay unchanged until the spawn.
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  int st = 0;
  waitpid(pid, &st, 0);
  // A zero exit shows the child's write went through, so a missing signal below points to the
  // notification.
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  EXPECT_TRUE(Signalled(e, 5000));
  EXPECT_FALSE(Signalled(e));  // auto-reset, and the registration has ended
  CloseHandle(e);
}

}  // namespace
