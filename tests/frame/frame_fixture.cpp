/*
 * Lays out Tools menus in the registry and reads them back with plain registry calls, so that a
 * test can set and check what is stored without the frame's own code. A menu is a key with
 * NUM_MENUS as decimal text and one subkey per entry, Menu_0 upward; the writers and ReadMenu both
 * build these names on MenuKey. Other helpers make files and platform paths, and put environment
 * variables back.
 */
#include "frame_fixture.h"

#include <test_env.h>
#include <win32/windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace frametest {

std::string MenuKey(const std::string &tool) {
  return "Software\\Zentrava\\" + tool + "\\Customize";
}

void PutText(HKEY root, const std::string &key, const std::string &name, const std::string &text,
             bool terminator) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  // The byte count decides what is stored: "abc" goes in as 3 bytes, or as 4 with the terminator.
  ASSERT_EQ(RegSetValueExA(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                           (DWORD)text.size() + (terminator ? 1 : 0)),
            ERROR_SUCCESS);
  RegCloseKey(h);
}

void PutEntry(HKEY root, const std::string &tool, int index, const Entry &e) {
  std::string key = MenuKey(tool) + "\\Menu_" + std::to_string(index);
  PutText(root, key, "MenuText", e.text);
  PutText(root, key, "MenuCommand", e.command);
  PutText(root, key, "MenuArguments", e.arguments);
  PutText(root, key, "MenuInitialDir", e.dir);
}

void PutMenu(HKEY root, const std::string &tool, const std::vector<Entry> &entries) {
  PutText(root, MenuKey(tool), "NUM_MENUS", std::to_string(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) PutEntry(root, tool, (int)i, entries[i]);
}

std::optional<std::string> GetText(HKEY root, const std::string &key, const std::string &name) {
  HKEY h = nullptr;
  if (RegOpenKeyA(root, key.c_str(), &h) != ERROR_SUCCESS) return std::nullopt;
  char buf[1024];
  DWORD cb = sizeof buf, type = 0;
  LONG rc = RegQueryValueExA(h, name.c_str(), nullptr, &type, reinterpret_cast<BYTE *>(buf), &cb);
  RegCloseKey(h);
  if (rc != ERROR_SUCCESS) return std::nullopt;
  // The bytes are taken by count, so a stored terminator stays in the result and makes it unequal
  // to the plain text.
  return std::string(buf, cb);
}

bool KeyExists(HKEY root, const std::string &key) {
  HKEY h = nullptr;
  if (RegOpenKeyA(root, key.c_str(), &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

std::vector<Entry> ReadMenu(HKEY root, const std::string &tool) {
  std::vector<Entry> out;
  auto count = GetText(root, MenuKey(tool), "NUM_MENUS");
  if (!count) return out;
  for (int i = 0; i < std::atoi(count->c_str()); ++i) {
    std::string key = MenuKey(tool) + "\\Menu_" + std::to_string(i);
    auto t = GetText(root, key, "MenuText"), c = GetText(root, key, "MenuCommand"),
         a = GetText(root, key, "MenuArguments"), d = GetText(root, key, "MenuInitialDir");
    // A skipped entry leaves no gap: if Menu_1 lacks a value, Menu_2 comes back at index 1.
    if (t && c && a && d) out.push_back({*t, *c, *a, *d});
  }
  return out;
}

void ClearRegistry() {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT})
    RegDeleteTreeA(root, "Software\\Zentrava");
}

std::string PlatformPath(const std::string &hostPath) {
  char buf[MAX_PATH];
  EXPECT_GT(tolvenPathFromHost(hostPath.c_str(), buf, sizeof buf), 0u) << hostPath;
  return buf;
}

std::string NewDir(const std::string &name) { return tolven::test::FreshDir(name); }

std::string MakeFile(const std::string &dir, const std::string &name, const std::string &text,
                     unsigned mode) {
  std::string path = dir + "/" + name;
  EXPECT_TRUE(tolven::test::WriteFile(path, text));
  // The mode is set after creation and replaces the file's permissions, so the umask has no say in
  // it.
  std::filesystem::permissions(path, static_cast<std::filesystem::perms>(mode));
  return path;
}

ScopedEnv::ScopedEnv(const char *name, const char *value) : m_name(name) {
  // The old value is copied because setenv may invalidate the pointer that getenv returned.
  if (const char *v = std::getenv(name)) m_old = v;
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (m_old)
    setenv(m_name.c_str(), m_old->c_str(), 1);
  else
    unsetenv(m_name.c_str());
}

std::vector<std::string> BoxTexts() {
  std::vector<std::string> out;
  for (auto &b : tolven::afxtest::MessageBoxes()) out.push_back(b.text);
  return out;
}

}  // namespace frametest
