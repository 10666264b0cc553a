// tolven-reg as a user runs it: commands, their output and exit status, .reg files in
// both formats (as the original platform writes them, UTF-16 included) and round trips.
#include "win32/winreg.h"

#include <test_env.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Runs the registry tool as a child process and judges it by its exit status, its output and the
// state it leaves in the store. Tool spawns the program, while Value and DumpAll read the hives
// through the API in this process. Both sides see the same hives because the fixture puts a fresh
// directory in the environment, which the child inherits, and closes this process's hives before
// and after a test. Tests of round trips and of failed imports compare dumps of whole trees, so a
// change in a place they do not name shows up too.
extern char **environ;

namespace {

// A file that cannot be opened reads as an empty string, so a missing export shows up in the
// caller's checks of the content.
std::string Slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

using Outcome = tolven::test::ProgramRun;

// The tool as a user runs it; it must never ask, so its standard input is empty.
Outcome Tool(std::vector<std::string> args) {
  // The program goes in front as argv[0], which RunProgram hands to posix_spawn as a path, without
  // a PATH search.
  args.insert(args.begin(), TOLVEN_REG);
  return tolven::test::RunProgram(std::move(args));
}

// What the store holds, read back through the API in this process.
std::string Value(HKEY root, const char *key, const char *name, DWORD *type = nullptr) {
  // Failures come back as marker texts, so one EXPECT_EQ can tell a missing key from a missing
  // value. On success the result holds the stored bytes, terminators included: the text "Edit
  // file" compares as 10 bytes. The buffer bounds this to values of 1024 bytes, and any failing
  // query reads as "<no value>". *type is written only once the key has opened.
  HKEY k;
  if (RegOpenKeyA(root, key, &k) != ERROR_SUCCESS) return "<no key>";
  char buf[1024];
  DWORD size = sizeof buf, t = 0;
  LONG rc = RegQueryValueExA(k, name, nullptr, &t, reinterpret_cast<BYTE *>(buf), &size);
  RegCloseKey(k);
  if (type) *type = t;
  return rc == ERROR_SUCCESS ? std::string(buf, size) : "<no value>";
}

// Turns UTF-8 text into the bytes of a little-endian UTF-16 file with its byte-order mark. Only
// one- and two-byte sequences are decoded, so the text must stay below U+0800. For "é", bytes C3
// A9, the unit is (03 << 6) | 29 = E9 in hex, written as E9 00. A NUL in the text becomes the unit
// 00 00 and does not end the loop, which the tests with NULs in names rely on.
std::string Utf16File(const std::string &text) {
  std::string out = "\xFF\xFE";
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned u = c;
    if ((c & 0xE0) == 0xC0) u = ((c & 0x1F) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F);
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

class TolvenReg : public ::testing::Test {
 protected:
  void SetUp() override {
    // The new directory has to be in the environment before the hives are closed, so that the next
    // open in this process goes by the new setting and not by the previous test's.
    setenv("TOLVEN_REGISTRY_DIR", tolven::test::FreshDir("hives").c_str(), 1);
    tolvenRegCloseHives();
  }
  void TearDown() override { tolvenRegCloseHives(); }
  // Writes bytes unchanged under the program's root and returns the path to pass to the tool.
  // Reusing a name replaces the earlier file, as the loop over faulty files does with "fault.reg".
  std::string File(const std::string &name, const std::string &bytes) {
    std::string path = tolven::test::TestDir() + "/" + name;
    EXPECT_TRUE(tolven::test::WriteFile(path, bytes));
    return path;
  }
};

// Follows one key through its life. The values are checked twice, as raw bytes through the API and
// as the text that query prints, whose order is the order in which they were added. REG_DWORD 0x2a
// is stored low byte first, as 2a 00 00 00.
TEST_F(TolvenReg, AddQueryAndDelete) {
  const char *key = "HKCU\\Software\\Zentrava\\Tool";
  EXPECT_EQ(Tool({"add", key, "/v", "MenuText", "/d", "Edit file", "/f"}).status, 0);
  EXPECT_EQ(Tool({"add", key, "/v", "Count", "/t", "REG_DWORD", "/d", "0x2a"}).status, 0);
  EXPECT_EQ(Tool({"add", key, "/v", "Blob", "/t", "reg_binary", "/d", "00ff10"}).status, 0);
  EXPECT_EQ(Tool({"add", key, "/ve", "/d", "dflt"}).status, 0);
  EXPECT_EQ(Tool({"add", std::string(key) + "\\Customize"}).status, 0);

  DWORD type;
  EXPECT_EQ(Value(HKEY_CURRENT_USER, "Software\\Zentrava\\Tool", "MenuText", &type),
            std::string("Edit file\0", 10));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, "Software\\Zentrava\\Tool", "Count", &type),
            std::string("\x2a\0\0\0", 4));
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  // The length is given because the first byte is NUL: built from the bare literal, the expected
  // string would be empty.
  EXPECT_EQ(Value(HKEY_CURRENT_USER, "Software\\Zentrava\\Tool", "Blob"),
            std::string("\0\xff\x10", 3));

  Outcome q = Tool({"query", "HKEY_CURRENT_USER\\Software\\Zentrava\\Tool"});
  EXPECT_EQ(q.status, 0);
  EXPECT_EQ(q.out,
            "\nHKEY_CURRENT_USER\\Software\\Zentrava\\Tool\n"
            "    MenuText    REG_SZ    Edit file\n"
            "    Count    REG_DWORD    0x2a\n"
            "    Blob    REG_BINARY    00FF10\n"
            "    (Default)    REG_SZ    dflt\n"
            "\nHKEY_CURRENT_USER\\Software\\Zentrava\\Tool\\Customize\n");
  // The key is asked for in lower case and still found, so this also holds key lookup to ignoring
  // case.
  q = Tool({"query", "hkcu\\software\\zentrava\\tool", "/v", "Count"});
  // The root by its long name, the rest as the user typed it.
  EXPECT_EQ(q.out,
            "\nHKEY_CURRENT_USER\\software\\zentrava\\tool\n    Count    REG_DWORD    0x2a\n");

  EXPECT_EQ(Tool({"delete", key, "/v", "Blob", "/f"}).status, 0);
  EXPECT_EQ(Value(HKEY_CURRENT_USER, "Software\\Zentrava\\Tool", "Blob"), "<no value>");
  // /va takes the values and leaves the key, hence "<no value>" here; only after the key itself is
  // deleted does the same helper answer "<no key>".
  EXPECT_EQ(Tool({"delete", key, "/va"}).status, 0);
  EXPECT_EQ(Value(HKEY_CURRENT_USER, "Software\\Zentrava\\Tool", "Count"), "<no value>");
  EXPECT_EQ(Tool({"delete", key, "/f"}).status, 0);  // with its subkey
  EXPECT_EQ(Value(HKEY_CURRENT_USER, "Software\\Zentrava\\Tool", "MenuText"), "<no key>");
  q = Tool({"query", key});
  EXPECT_EQ(q.status, 1);
  EXPECT_NE(q.err.find("unable to find"), std::string::npos) << q.err;
}

// Every case writes the same value "V", so from the second on an add also has to replace existing
// data, and mostly its type, without /f and with nothing on standard input to answer a question.
TEST_F(TolvenReg, AddEncodesEachType) {
  struct {
    std::vector<std::string> opts;
    DWORD type;
    // The exact bytes expected in the store. For REG_MULTI_SZ the typed separator, a backslash and
    // a zero unless /se names another, becomes a NUL, and two NULs close the list: a\0bc gives 61
    // 00 62 63 00 00. A REG_QWORD of 0x100000002 gives 02 00 00 00 01 00 00 00.
    std::string bytes;
  } cases[] = {
      {{"/t", "REG_EXPAND_SZ", "/d", "%PATH%"}, REG_EXPAND_SZ, std::string("%PATH%\0", 7)},
      {{"/t", "REG_MULTI_SZ", "/d", "a\\0bc"}, REG_MULTI_SZ, std::string("a\0bc\0\0", 6)},
      {{"/t", "REG_MULTI_SZ", "/se", "#", "/d", "a#b"}, REG_MULTI_SZ, std::string("a\0b\0\0", 5)},
      {{"/t", "REG_DWORD", "/d", "42"}, REG_DWORD, std::string("\x2a\0\0\0", 4)},
      {{"/t", "REG_QWORD", "/d", "0x100000002"}, REG_QWORD, std::string("\x02\0\0\0\x01\0\0\0", 8)},
      {{"/t", "REG_NONE", "/d", "0A0b"}, REG_NONE, "\x0a\x0b"},
      {{}, REG_SZ, std::string("\0", 1)},  // no /d: an empty text
  };
  for (auto &c : cases) {
    std::vector<std::string> args = {"add", "HKCU\\Types", "/v", "V"};
    args.insert(args.end(), c.opts.begin(), c.opts.end());
    Outcome r = Tool(args);
    std::string what = c.opts.empty() ? "(plain)" : c.opts[1];
    ASSERT_EQ(r.status, 0) << what << r.err;
    DWORD type;
    EXPECT_EQ(Value(HKEY_CURRENT_USER, "Types", "V", &type), c.bytes) << what;
    EXPECT_EQ(type, c.type) << what;
  }
  // Recursive query lists the subkeys with their values.
  ASSERT_EQ(Tool({"add", "HKCU\\Types\\Sub", "/v", "Inner", "/d", "x"}).status, 0);
  // The subkey is searched for as one block, heading and value together, because the listing of
  // the parent key is in the same output.
  Outcome q = Tool({"query", "HKCU\\Types", "/s"});
  EXPECT_NE(q.out.find("\nHKEY_CURRENT_USER\\Types\\Sub\n    Inner    REG_SZ    x\n"),
            std::string::npos)
      << q.out;
}

TEST_F(TolvenReg, BadInputFailsWithStatusOneAndUsageErrorsWithTwo) {
  std::string notReg = File("notreg.reg", "[HKEY_CURRENT_USER\\X]\n");
  std::string badLine =
      File("badline.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Y]\n\"a\"=dword:xyz\n");
  std::string badRoot = File("badroot.reg", "REGEDIT4\n[HKEY_USERS\\Y]\n");
  // Status 2 stands for a command line that is wrong in itself: an unknown command, root or type,
  // a missing argument, or data that does not fit its type. 4294967296 is 2^32, one more than a
  // REG_DWORD holds, and "abc" is an odd number of digits for REG_BINARY. Status 1 stands for a
  // well-formed command that fails on what it finds, such as a missing key or a faulty file.
  struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{}, 2},
      {{"frobnicate"}, 2},
      {{"query"}, 2},
      {{"query", "HKXX\\Software"}, 2},
      {{"add", "HKCU\\A", "/v", "n", "/t", "REG_DWORD", "/d", "abc"}, 2},
      {{"add", "HKCU\\A", "/v", "n", "/t", "REG_DWORD", "/d", "4294967296"}, 2},
      {{"add", "HKCU\\A", "/v", "n", "/t", "REG_BINARY", "/d", "abc"}, 2},
      {{"add", "HKCU\\A", "/v", "n", "/t", "REG_FANCY"}, 2},
      {{"add", "HKCU\\A", "/d", "no value name"}, 2},
      {{"add", "HKCU\\A", "/v"}, 2},
      {{"add", "HKCU\\A", "/bogus"}, 2},
      {{"delete", "HKCU"}, 2},
      {{"export", "HKCU\\A"}, 2},
      {{"delete", "HKCU\\Missing"}, 1},
      {{"export", "HKCU\\Missing", tolven::test::TestDir() + "/x.reg"}, 1},
      {{"import", tolven::test::TestDir() + "/none.reg"}, 1},
      {{"import", notReg}, 1},
      {{"import", badLine}, 1},
      {{"import", badRoot}, 1},
  };
  for (auto &c : cases) {
    Outcome r = Tool(c.args);
    std::string what =
        c.args.empty() ? "(nothing)" : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(r.status, c.status) << what;
    // A failure must explain itself on standard error and leave standard output empty, so that a
    // script reading the output never takes a message for data.
    EXPECT_FALSE(r.err.empty()) << what;
    EXPECT_TRUE(r.out.empty()) << what;
  }
  EXPECT_NE(Tool({"import", badLine}).err.find("line 4"), std::string::npos);
  // A file that fails changes nothing, not even the part before the fault.
  EXPECT_EQ(Value(HKEY_CURRENT_USER, "Y", nullptr), "<no key>");

  // Help that was asked for is a success and goes to standard output, unlike the usage error for
  // an empty command line above.
  Outcome help = Tool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: tolven-reg"), std::string::npos);
  EXPECT_NE(help.out.find("never ask"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("one transaction per hive"), std::string::npos) << help.out;
  Outcome version = Tool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "tolven-reg " TOLVEN_VERSION "\n");
}

TEST_F(TolvenReg, ImportsFilesOfThePlatformsEditorInBothFormats) {
  // As the platform's editor writes it: UTF-16 with a byte-order mark, CR LF, wrapped hex,
  // hex(2)/hex(7) texts in UTF-16.
  std::string v5 = Utf16File(
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Zentrava\\Ambrel_Office]\r\n"
      "\"ActiveProject\"=\"C:\\\\proj\\\\a \\\"b\\\" é\"\r\n"
      "\"Size\"=dword:0000ff01\r\n"
      "\"Bin\"=hex:01,02,03,\\\r\n  04,05\r\n"
      "\"Path\"=hex(2):25,00,41,00,25,00,00,00\r\n"
      "\"List\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
      "@=\"default\"\r\n"
      "\r\n[HKEY_LOCAL_MACHINE\\Software\\Gone]\r\n\"x\"=\"y\"\r\n"
      "\r\n[-HKEY_LOCAL_MACHINE\\Software\\Gone]\r\n"
      "\r\n[HKEY_CURRENT_USER\\Software\\Zentrava\\Ambrel_Office]\r\n\"Size\"=-\r\n");
  // The sections must be applied in file order: "Size" is set and then removed by the later
  // "Size"=-, and the key Gone is created and then deleted by its [-...] line. Applied in another
  // order, either could survive.
  Outcome r = Tool({"import", File("v5.reg", v5)});
  ASSERT_EQ(r.status, 0) << r.err;
  const char *k = "Software\\Zentrava\\Ambrel_Office";
  DWORD type;
  EXPECT_EQ(Value(HKEY_CURRENT_USER, k, "ActiveProject"), std::string("C:\\proj\\a \"b\" é\0", 17));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, k, "Size"), "<no value>");
  EXPECT_EQ(Value(HKEY_CURRENT_USER, k, "Bin", &type), "\x01\x02\x03\x04\x05");
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  // In a version 5 file the bytes of hex(2) are UTF-16 units, so the eight bytes 25 00 41 00 25 00
  // 00 00 shrink to the four of "%A%" and its NUL. The plain hex value above is kept byte for
  // byte.
  EXPECT_EQ(Value(HKEY_CURRENT_USER, k, "Path", &type), std::string("%A%\0", 4));
  EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, k, "List", &type), std::string("a\0b\0\0", 5));
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, k, ""), std::string("default\0", 8));
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, "Software\\Gone", "x"), "<no key>");

  // REGEDIT4: texts are bytes, hex(2) included.
  r = Tool({"import", File("v4.reg",
                           "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Zentrava.Document]\n"
                           "@=\"Project\"\n\"Exp\"=hex(2):25,41,25,00\n")});
  ASSERT_EQ(r.status, 0) << r.err;
  // The same text takes four bytes in the REGEDIT4 file, as there is no UTF-16 to convert. The
  // lower-case key name must still find the key, and a null value name reads the default value
  // that "@" has set.
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "zentrava.document", "Exp"), std::string("%A%\0", 4));
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "Zentrava.Document", nullptr), std::string("Project\0", 8));
}

// Every key below root\key with every value, as (path, name, type, bytes) lines.
void Dump(HKEY root, const std::string &key, std::vector<std::string> *out) {
  // Appends the key's own line and its values, then recurses into the subkeys, all in enumeration
  // order, so comparing two dumps also compares the order. A key that cannot be opened adds
  // nothing. Values are read into a buffer of 65536 bytes, and the first enumeration call that
  // fails ends the list.
  HKEY k;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return;
  out->push_back("[" + key + "]");
  char name[TOLVEN_REG_MAX_VALUE_NAME + 1];
  std::string data(1 << 16, '\0');
  for (DWORD i = 0;; ++i) {
    // Both sizes are set anew for each call because the API overwrites them with the lengths it
    // returns; carried over, a short name would leave too little room for a longer one after it.
    DWORD cch = sizeof name, cb = static_cast<DWORD>(data.size()), type;
    if (RegEnumValueA(k, i, name, &cch, nullptr, &type, reinterpret_cast<BYTE *>(data.data()), &cb))
      break;
    out->push_back(std::string(name, cch) + "|" + std::to_string(type) + "|" + data.substr(0, cb));
  }
  // The names are collected first so that the key can be closed before the recursion, which then
  // holds no chain of open handles however deep the tree is. It also frees the name buffer from
  // use across calls.
  std::vector<std::string> subs;
  for (DWORD i = 0; RegEnumKeyA(k, i, name, sizeof name) == ERROR_SUCCESS; ++i)
    subs.push_back(name);
  RegCloseKey(k);
  // Below the root itself the path is empty, and the subkey's name stands alone: a leading
  // backslash would make an empty first name.
  for (auto &sub : subs) Dump(root, key.empty() ? sub : key + "\\" + sub, out);
}

std::vector<std::string> DumpAll() {
  std::vector<std::string> out;
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT}) {
    // The marker line keeps the roots apart, so a key that moved from one hive to another under
    // the same path would not compare equal.
    out.push_back(root == HKEY_CURRENT_USER    ? "HKCU"
                  : root == HKEY_LOCAL_MACHINE ? "HKLM"
                                               : "HKCR");
    Dump(root, "", &out);
  }
  return out;
}

// UTF-16LE file bytes (after the byte-order mark) as UTF-8, for looking at what export wrote.
std::string FromUtf16File(const std::string &bytes) {
  std::string out;
  // Starts after the two bytes of the mark and stops before an odd last byte. Each unit is encoded
  // on its own, so this suits text without surrogate pairs. E9 00 gives the unit E9, and from it
  // C0 | 3 = C3 and 80 | 29 = A9, which is "é".
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    unsigned u =
        static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

TEST_F(TolvenReg, ExportThenImportGivesBackTheSameTree) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Zentrava\\T\\Customize\\Menu_0", &k),
            ERROR_SUCCESS);
  // Each entry needs something different from the format: a name with a quote and a backslash to
  // escape, enough bytes to wrap a hex line, text beyond ASCII inside a list, and a type number,
  // 0x77, that has no name here and whose data has no terminator.
  struct {
    const char *name;
    DWORD type;
    std::string data;
  } values[] = {
      {"MenuText", REG_SZ, std::string("Edit\0", 5)},
      {"Quote\"d\\", REG_SZ, std::string("x\0", 2)},
      {"Long", REG_BINARY, std::string(100, '\x5a')},
      {"Count", REG_DWORD, std::string("\x07\0\0\0", 4)},
      {"Multi", REG_MULTI_SZ, std::string("é\0b\0\0", 6)},
      {"Odd", 0x77, "raw"},
  };
  for (auto &v : values)
    ASSERT_EQ(RegSetValueExA(k, v.name, 0, v.type, reinterpret_cast<const BYTE *>(v.data.data()),
                             static_cast<DWORD>(v.data.size())),
              ERROR_SUCCESS);
  RegCloseKey(k);

  std::string file = tolven::test::TestDir() + "/out.reg";
  Outcome r = Tool({"export", "HKLM\\Software\\Zentrava\\T", file});
  ASSERT_EQ(r.status, 0) << r.err;
  // Checked as raw bytes first, since FromUtf16File skips the first two bytes without looking at
  // them: FF FE is the mark and 57 00 the "W" of the heading.
  std::string raw = Slurp(file);
  // As the original platform writes it: UTF-16LE with a byte-order mark.
  ASSERT_EQ(raw.substr(0, 4), std::string("\xFF\xFEW\0", 4));
  std::string text = FromUtf16File(raw);
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u);
  EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Software\\Zentrava\\T\\Customize\\Menu_0]\r\n"
                      "\"MenuText\"=\"Edit\"\r\n\"Quote\\\"d\\\\\"=\"x\"\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"Count\"=dword:00000007\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(",\\\r\n  5a,"), std::string::npos) << "long hex wraps: " << text;

  // Without this delete the values read back below could be the ones set at the start, and the
  // import would prove nothing.
  ASSERT_EQ(Tool({"delete", "HKLM\\Software\\Zentrava\\T", "/f"}).status, 0);
  ASSERT_EQ(Tool({"import", file}).status, 0);
  for (auto &v : values) {
    DWORD type;
    std::string back =
        Value(HKEY_LOCAL_MACHINE, "Software\\Zentrava\\T\\Customize\\Menu_0", v.name, &type);
    EXPECT_EQ(back, v.data) << v.name;
    EXPECT_EQ(type, v.type) << v.name;
  }
}

TEST_F(TolvenReg, EveryKindOfValueAndNameSurvivesARoundTripByteForByte) {
  // Gathers data that a text format could easily normalise: strings without a terminator or with
  // extra ones, line breaks, numbers of the wrong length, and bytes that are not valid UTF-8, such
  // as a lone E9, the encoded surrogate ED A0 80 and the overlong C0 80. All must return
  // unchanged.
  struct {
    // Names are tried with characters that have a meaning in the file's syntax: brackets, quotes,
    // a semicolon, a leading dash, outer spaces. The value named "@" and the default value, whose
    // name is empty, sit in the same key and must stay two values.
    std::string key, name;
    DWORD type;
    std::string data;
  } values[] = {
      {"Texts", "plain", REG_SZ, std::string("text\0", 5)},
      {"Texts", "unterminated", REG_SZ, "as the suite writes it"},
      {"Texts", "empty", REG_SZ, ""},
      {"Texts", "lf", REG_SZ, std::string("one\ntwo\0", 9)},
      {"Texts", "crlf", REG_SZ, std::string("one\r\ntwo\0", 10)},
      {"Texts", "backslash-lf", REG_SZ, std::string("a\\\nb\0", 5)},
      {"Texts", "inner-nul", REG_SZ, std::string("a\0b\0", 4)},
      {"Texts", "two-zeros", REG_SZ, std::string("a\0\0", 3)},
      {"Texts", "latin1", REG_SZ, std::string("caf\xE9\0", 5)},
      {"Texts", "mixed", REG_SZ,
       std::string("\xC3\xA9 \xF0\x9F\x8E\xB8 \xED\xA0\x80 \xC0\x80 \xFF\0", 18)},
      {"Texts", "quotes \"and\" \\ slashes", REG_SZ, std::string("\"q\" \\\0", 7)},
      {"Texts", "", REG_SZ, std::string("the default\0", 12)},
      {"Texts", "@", REG_SZ, std::string("named at\0", 9)},
      {"Texts", "name \xE9\xFF", REG_EXPAND_SZ, std::string("%A%\xE9\0", 5)},
      {"Texts", "odd", REG_EXPAND_SZ, "abc"},
      {"Texts", "multi", REG_MULTI_SZ, std::string("a\0\xFF\0\0", 5)},
      {"Numbers", "dword", REG_DWORD, std::string("\x01\x02\x03\x04", 4)},
      {"Numbers", "short-dword", REG_DWORD, std::string("\x01\x02", 2)},
      {"Numbers", "qword", REG_QWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
      {"Numbers", "big-endian", REG_DWORD_BIG_ENDIAN, std::string("\0\0\0\x05", 4)},
      {"Bytes", "binary", REG_BINARY, std::string("\0\x01\xFF\r\n", 5)},
      {"Bytes", "empty", REG_BINARY, ""},
      {"Bytes", "long", REG_BINARY, std::string(3000, '\x81')},
      {"Bytes", "none", REG_NONE, "n"},
      {"Bytes", "highest type", 0xFFFFFFFF, "t"},
      {"Names\\with ] bracket", "v", REG_SZ, std::string("x\0", 2)},
      {"Names\\ spaces ", "v", REG_SZ, std::string("x\0", 2)},
      {"Names\\-dash", "v", REG_SZ, std::string("x\0", 2)},
      {"Names\\caf\xE9 \xC3\xA9", "v", REG_SZ, std::string("x\0", 2)},
      {"Names\\;semicolon", ";v", REG_SZ, std::string("x\0", 2)},
  };
  for (auto &v : values) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, ("Round\\" + v.key).c_str(), &k), ERROR_SUCCESS)
        << v.key;
    ASSERT_EQ(
        RegSetValueExA(k, v.name.c_str(), 0, v.type, reinterpret_cast<const BYTE *>(v.data.data()),
                       static_cast<DWORD>(v.data.size())),
        ERROR_SUCCESS)
        << v.name;
    RegCloseKey(k);
  }
  std::vector<std::string> before = DumpAll();
  std::string file = tolven::test::TestDir() + "/round.reg";
  Outcome r = Tool({"export", "HKCU\\Round", file});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(Tool({"delete", "HKCU\\Round"}).status, 0);
  // Proves that the delete took effect, so that the equality checked after the import can only
  // come from the file.
  ASSERT_NE(DumpAll(), before);
  r = Tool({"import", file});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> after = DumpAll();
  // Equal sizes are asserted first because the loop indexes both dumps by the same i; comparing
  // line by line then names the first entry that differs.
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]) << i;
}

// Sections and values end at a line end, so a name holding a line break cannot be written in this
// format. One case has LF in a subkey below the exported key, the other CR in a value name, and
// the message must show the offending name as well as the reason.
TEST_F(TolvenReg, ExportRefusesANameThatTheFormatCannotHold) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Odd\\line\nbreak", &k), ERROR_SUCCESS);
  RegCloseKey(k);
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Val", &k), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(k, "two\rlines", 0, REG_SZ, reinterpret_cast<const BYTE *>("x"), 1),
            ERROR_SUCCESS);
  RegCloseKey(k);
  struct {
    const char *key, *named;
  } cases[] = {{"HKCU\\Odd", "HKEY_CURRENT_USER\\Odd\\line\nbreak"}, {"HKCU\\Val", "two\rlines"}};
  for (auto &c : cases) {
    std::string file = tolven::test::TestDir() + "/refused.reg";
    Outcome r = Tool({"export", c.key, file});
    EXPECT_EQ(r.status, 1) << c.key;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("line break"), std::string::npos) << r.err;
  }
}

TEST_F(TolvenReg, AFileWithAnyFaultChangesNothing) {
  HKEY k;
  // This key and its value "keep" are what a name cut off at a NUL would hit. Read only up to the
  // NUL, the first faulty line below would delete Victim with all under it, and the second would
  // overwrite "keep".
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Victim\\Junk", &k), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(k, "keep", 0, REG_SZ, reinterpret_cast<const BYTE *>("mine"), 4),
            ERROR_SUCCESS);
  RegCloseKey(k);
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Machine", &k), ERROR_SUCCESS);
  RegCloseKey(k);
  std::vector<std::string> before = DumpAll();
  // Five lines that are valid and would change both hives: a new value, a deleted key, and a value
  // in a key that exists. The count of five matters to the line numbers computed in the loop.
  const std::string good =
      "[HKEY_LOCAL_MACHINE\\Software\\Machine]\r\n\"new\"=\"v\"\r\n"
      "[-HKEY_CURRENT_USER\\Software\\Victim\\Junk]\r\n"
      "[HKEY_CURRENT_USER\\Software\\Victim]\r\n\"keep\"=\"changed\"\r\n";
  struct {
    const char *what;
    std::string body;
    const char *says;
  } cases[] = {
      {"NUL in a deleted key's name",
       "[-HKEY_CURRENT_USER\\Software\\Victim" + std::string(1, '\0') + "\\Junk]\r\n",
       "line 3: a key name holds a NUL"},
      {"NUL in a value name",
       "[HKEY_CURRENT_USER\\Software\\Victim\\Junk]\r\n\"keep" + std::string(1, '\0') +
           "junk\"=\"x\"\r\n",
       "line 4: a value name holds a NUL"},
      {"line break in a key name", "[HKEY_CURRENT_USER\\a\rb]\r\n",
       "line 3: a key name holds a line break"},
      {"line break in a value name", "[HKEY_CURRENT_USER\\T]\r\n\"a\rb\"=\"x\"\r\n",
       "line 4: a value name holds a line break"},
      {"type above 32 bits", "[HKEY_CURRENT_USER\\T]\r\n\"t\"=hex(100000001):00\r\n",
       "line 4: malformed hex(type)"},
      {"negative type", "[HKEY_CURRENT_USER\\T]\r\n\"t\"=hex(-1):00\r\n",
       "line 4: malformed hex(type)"},
      {"key name of 256", "[HKEY_CURRENT_USER\\" + std::string(256, 'k') + "]\r\n",
       "line 3: a key name is longer"},
      {"empty first key name", "[HKEY_CURRENT_USER\\\\T]\r\n",
       "line 3: a key path has an empty name"},
      {"key path too deep",
       "[HKEY_CURRENT_USER" +
           [] {
             std::string p;
             // Makes 513 names below the root, a depth the import must refuse. The other oversized
             // cases work alike, with a key name of 256 characters and a value name one over its
             // limit. The type 100000001 in hex is 2^32 + 1, which cut to 32 bits would pass as 1.
             for (int i = 0; i < 513; ++i) p += "\\d";
             return p;
           }() +
           "]\r\n",
       "line 3: a key path is deeper"},
      {"value name too long",
       "[HKEY_CURRENT_USER\\T]\r\n\"" + std::string(TOLVEN_REG_MAX_VALUE_NAME + 1, 'n') +
           "\"=\"x\"\r\n",
       "line 4: a value name is longer"},
  };
  for (auto &c : cases) {
    for (bool utf16 : {false, true}) {
      // The fault comes after lines that would change both hives.
      std::string text = "Windows Registry Editor Version 5.00\r\n\r\n" + c.body + good;
      // The two cases with NULs, the ones whose body contains "[-" or "keep", stay in front of the
      // good lines; in all others the body comes last, when the good lines have already been read.
      if (c.body.find("[-") == std::string::npos && c.body.find("keep") == std::string::npos)
        text = "Windows Registry Editor Version 5.00\r\n\r\n" + good + c.body;
      std::string file = File("fault.reg", utf16 ? Utf16File(text) : text);
      Outcome r = Tool({"import", file});
      EXPECT_EQ(r.status, 1) << c.what;
      EXPECT_NE(r.err.find(file + ": line"), std::string::npos) << c.what << ": " << r.err;
      std::string says = c.says;
      if (text.find(c.body) > text.find(good))  // the fault follows the good lines
        says =
            "line " + std::to_string(std::stoi(says.substr(5)) + 5) + says.substr(says.find(':'));
      EXPECT_NE(r.err.find(says), std::string::npos) << c.what << ": " << r.err;
      EXPECT_EQ(DumpAll(), before) << c.what << (utf16 ? " (UTF-16)" : "");
    }
  }
  // The good lines alone apply, to both hives.
  Outcome r =
      Tool({"import", File("good.reg", "Windows Registry Editor Version 5.00\r\n\r\n" + good)});
  // Shows that the good lines are valid by themselves, so it was the fault that kept them from
  // being applied in the loop above.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, "Software\\Machine", "new"), std::string("v\0", 2));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, "Software\\Victim", "keep"), std::string("changed\0", 8));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, "Software\\Victim\\Junk", "keep"), "<no key>");
}

TEST_F(TolvenReg, AFailureWhileApplyingUndoesTheWholeFile) {
  // The user hive takes the first lines; the machine hive cannot be written at all.
  std::string machine = tolven::test::FreshDir("ro") + "/machine.db";
  setenv("TOLVEN_HKLM", machine.c_str(), 1);
  tolvenRegCloseHives();
  HKEY k;
  // Creating a key brings the hive file into being, which chmod needs. The hives are closed before
  // the mode changes because a descriptor opened earlier would keep its write access.
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software", &k), ERROR_SUCCESS);
  RegCloseKey(k);
  tolvenRegCloseHives();
  // The mode bits bind an ordinary user; the kernel lets root write to such a file regardless, so
  // the test relies on not running as root.
  ASSERT_EQ(chmod(machine.c_str(), 0444), 0);
  std::vector<std::string> before = DumpAll();
  // The user hive's section comes first and is valid, so the failure on the machine hive arrives
  // when there is a change to take back. The dump must equal the earlier one in both hives.
  Outcome r =
      Tool({"import", File("two.reg",
                           "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Mine]\r\n"
                           "\"a\"=\"b\"\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Theirs]\r\n")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(machine), std::string::npos) << r.err;
  EXPECT_EQ(DumpAll(), before);
  // SetUp renews only TOLVEN_REGISTRY_DIR, so a setting left here would send the machine hive of
  // later tests to the read-only file.
  unsetenv("TOLVEN_HKLM");
}

}  // namespace
