// Class ids in text form, program identifiers looked up in HKEY_CLASSES_ROOT, and a server's
// own registration (/RegServer, /UnregServer).
#include "oletest.h"

#include <win32/winreg.h>

#include <cstring>

using namespace oletest;

namespace {

// Writes the default value of a key below HKEY_CLASSES_ROOT, creating the key if needed. The
// length passed is strlen(text) without the terminator, which TextWithoutTerminatorReadsAlike
// depends on.
void SetClassesText(const char *key, const char *text) {
  HKEY h;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_WRITE,
                                           nullptr, &h, nullptr));
  ASSERT_EQ(ERROR_SUCCESS,
            RegSetValueExA(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                           DWORD(strlen(text))));
  RegCloseKey(h);
}

}  // namespace

TEST(ClassIds, TextFormRoundTrips) {
  // The text takes 32 hexadecimal digits, 4 hyphens and 2 braces, 38 characters, plus the
  // terminator: 39. With room for 38 the function returns 0 instead of a cut text.
  char text[39];
  ASSERT_EQ(39, StringFromGUID2(kClsid, text, sizeof text));
  EXPECT_STREQ("{5D6C1E2A-7B41-4C0E-9A33-1F528E640BD7}", text);
  CLSID back;
  // Lower-case digits are read as well, though the output is in upper case.
  ASSERT_EQ(S_OK, CLSIDFromString("{5d6c1e2a-7b41-4c0e-9a33-1f528e640bd7}", &back));
  EXPECT_TRUE(back == kClsid);
  EXPECT_EQ(0, StringFromGUID2(kClsid, text, 38));  // no room for the terminator
}

TEST(ClassIds, MalformedTextsAreRefused) {
  for (const char *text :
       {"", "5D6C1E2A-7B41-4C0E-9A33-1F528E640BD7", "{5D6C1E2A-7B41-4C0E-9A33-1F528E640BD}",
        "{5D6C1E2A-7B41-4C0E-9A33-1F528E640BD77}", "{5D6C1E2A_7B41-4C0E-9A33-1F528E640BD7}",
        "{5D6C1E2G-7B41-4C0E-9A33-1F528E640BD7}"}) {
    // The id starts out valid, so finding GUID_NULL afterwards proves that the failing call
    // cleared it.
    CLSID clsid = kClsid;
    EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromString(text, &clsid)) << text;
    EXPECT_TRUE(clsid == GUID_NULL) << text;
  }
}

TEST(ClassRegistration, ServerRegistersAndUnregistersItself) {
  ASSERT_EQ(0, RunServer("/RegServer"));
  CLSID clsid;
  ASSERT_EQ(S_OK, CLSIDFromProgID(kProgId, &clsid));
  EXPECT_TRUE(clsid == kClsid);
  LPOLESTR progId = nullptr;
  ASSERT_EQ(S_OK, ProgIDFromCLSID(kClsid, &progId));
  EXPECT_STREQ(kProgId, progId);
  CoTaskMemFree(progId);

  HKEY h;
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyExA(HKEY_CLASSES_ROOT,
                          "CLSID\\{5D6C1E2A-7B41-4C0E-9A33-1F528E640BD7}\\LocalServer32", 0,
                          KEY_READ, &h));
  char command[1024] = {};
  // One byte of the zeroed buffer is held back, so the command ends in a zero even if the value
  // was stored without one.
  DWORD size = sizeof command - 1;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(h, nullptr, nullptr, nullptr,
                                            reinterpret_cast<BYTE *>(command), &size));
  RegCloseKey(h);
  EXPECT_NE(nullptr, strstr(command, "oletestserver")) << command;

  ASSERT_EQ(0, RunServer("/UnregServer"));
  // Both directions must be gone, and they fail with different codes: an unknown name is a bad
  // class string, an unknown class is not registered.
  EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(kProgId, &clsid));
  EXPECT_EQ(REGDB_E_CLASSNOTREG, ProgIDFromCLSID(kClsid, &progId));
}

TEST(ClassLookup, UnregisteredAndMalformedIdentifiersFail) {
  // This name does have a CLSID key, but its text cannot be parsed. The other names fail earlier:
  // no such key, empty, a backslash inside, or 40 characters where 39 are allowed.
  SetClassesText("Broken.Thing\\CLSID", "not a class id");
  for (const char *progId : {"Nobody.Here", "", "Bad\\Name", "Broken.Thing",
                             "A.Program.Identifier.Longer.Than.Allowed"}) {
    CLSID clsid = kClsid;
    EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(progId, &clsid)) << progId;
    EXPECT_TRUE(clsid == GUID_NULL) << progId;
  }
  CLSID clsid;
  EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(nullptr, &clsid));
}

TEST(ClassLookup, TextWithoutTerminatorReadsAlike) {
  SetClassesText("Plain.Thing\\CLSID", "{5D6C1E2A-7B41-4C0E-9A33-1F528E640BD7}");
  CLSID clsid;
  ASSERT_EQ(S_OK, CLSIDFromProgID("Plain.Thing", &clsid));
  EXPECT_TRUE(clsid == kClsid);
}
