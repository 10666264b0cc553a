// Shared by the suite tests: raw access to the suite key, so that stored data lengths can be
// set and checked byte for byte, and a working directory that each test gets back.
#ifndef TOLVEN_TESTS_SUITE_SUITE_TEST_H
#define TOLVEN_TESTS_SUITE_SUITE_TEST_H
#include <tolven/AmbrelOffice.h>
#include <win32/windows.h>

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace suitetest {

inline constexpr const char kOfficeKey[] = "Software\\Zentrava\\Ambrel_Office";

// Writes a value of the suite key with exactly these bytes.
inline LONG PutRaw(const char *name, const std::string &bytes, DWORD type = REG_SZ) {
  HKEY hKey;
  LONG rc = RegCreateKeyA(HKEY_CURRENT_USER, kOfficeKey, &hKey);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueExA(hKey, name, 0, type, reinterpret_cast<const BYTE *>(bytes.data()),
                      (DWORD)bytes.size());
  RegCloseKey(hKey);
  return rc;
}

// The stored bytes of a value of the suite key; false when it is missing.
inline bool GetRaw(const char *name, std::string &bytes) {
  HKEY hKey;
  if (RegOpenKeyA(HKEY_CURRENT_USER, kOfficeKey, &hKey) != ERROR_SUCCESS) return false;
  char data[2048];
  DWORD size = sizeof data;
  LONG rc = RegQueryValueExA(hKey, name, nullptr, nullptr, reinterpret_cast<BYTE *>(data), &size);
  RegCloseKey(hKey);
  if (rc != ERROR_SUCCESS) return false;
  bytes.assign(data, size);
  return true;
}

inline void DropSuiteKeys() { RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Zentrava"); }

inline std::string Cwd() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? buf : "";
}

// Each test starts without suite keys and ends in the directory it started in.
class SuiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_cwd = Cwd();
    DropSuiteKeys();
  }
  void TearDown() override {
    ASSERT_EQ(0, chdir(m_cwd.c_str()));
    DropSuiteKeys();
  }
  std::string m_cwd;
};

}  // namespace suitetest

#endif
