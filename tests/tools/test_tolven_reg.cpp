// tolven-reg as a user runs it: commands, their output and exit status, .reg files in
// both formats (as the original platform writes them, UTF-16 included) and round trips.
#include "win32/winreg.h"

#include "../support/test_env.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char **environ;

namespace {

std::string Slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

struct Outcome {
  int status = -1;
  std::string out, err;
};

Outcome Tool(std::vector<std::string> args) {
  static int serial = 0;
  std::string base = tolven::test::TestDir() + "/run" + std::to_string(++serial);
  args.insert(args.begin(), TOLVEN_REG);
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);  // it must never ask
  posix_spawn_file_actions_addopen(&fa, 1, (base + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, (base + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  Outcome r;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) {
    int st;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
  }
  posix_spawn_file_actions_destroy(&fa);
  r.out = Slurp(base + ".out");
  r.err = Slurp(base + ".err");
  return r;
}

// What the store holds, read back through the API in this process.
std::string Value(HKEY root, const char *key, const char *name, DWORD *type = nullptr) {
  HKEY k;
  if (RegOpenKeyA(root, key, &k) != ERROR_SUCCESS) return "<no key>";
  char buf[1024];
  DWORD size = sizeof buf, t = 0;
  LONG rc = RegQueryValueExA(k, name, nullptr, &t, reinterpret_cast<BYTE *>(buf), &size);
  RegCloseKey(k);
  if (type) *type = t;
  return rc == ERROR_SUCCESS ? std::string(buf, size) : "<no value>";
}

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
    setenv("TOLVEN_REGISTRY_DIR", tolven::test::FreshDir("hives").c_str(), 1);
    tolvenRegCloseHives();
  }
  void TearDown() override { tolvenRegCloseHives(); }
  std::string File(const std::string &name, const std::string &bytes) {
    std::string path = tolven::test::TestDir() + "/" + name;
    EXPECT_TRUE(tolven::test::WriteFile(path, bytes));
    return path;
  }
};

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
  EXPECT_EQ(Value(HKEY_CURRENT_USER, "Software\\Zentrava\\Tool", "Count", &type), std::string("\x2a\0\0\0", 4));
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, "Software\\Zentrava\\Tool", "Blob"), std::string("\0\xff\x10", 3));

  Outcome q = Tool({"query", "HKEY_CURRENT_USER\\Software\\Zentrava\\Tool"});
  EXPECT_EQ(q.status, 0);
  EXPECT_EQ(q.out,
            "\nHKEY_CURRENT_USER\\Software\\Zentrava\\Tool\n"
            "    MenuText    REG_SZ    Edit file\n"
            "    Count    REG_DWORD    0x2a\n"
            "    Blob    REG_BINARY    00FF10\n"
            "    (Default)    REG_SZ    dflt\n"
            "\nHKEY_CURRENT_USER\\Software\\Zentrava\\Tool\\Customize\n");
  q = Tool({"query", "hkcu\\software\\zentrava\\tool", "/v", "Count"});
  // The root by its long name, the rest as the user typed it.
  EXPECT_EQ(q.out, "\nHKEY_CURRENT_USER\\software\\zentrava\\tool\n    Count    REG_DWORD    0x2a\n");

  EXPECT_EQ(Tool({"delete", key, "/v", "Blob", "/f"}).status, 0);
  EXPECT_EQ(Value(HKEY_CURRENT_USER, "Software\\Zentrava\\Tool", "Blob"), "<no value>");
  EXPECT_EQ(Tool({"delete", key, "/va"}).status, 0);
  EXPECT_EQ(Value(HKEY_CURRENT_USER, "Software\\Zentrava\\Tool", "Count"), "<no value>");
  EXPECT_EQ(Tool({"delete", key, "/f"}).status, 0);  // with its subkey
  EXPECT_EQ(Value(HKEY_CURRENT_USER, "Software\\Zentrava\\Tool", "MenuText"), "<no key>");
  q = Tool({"query", key});
  EXPECT_EQ(q.status, 1);
  EXPECT_NE(q.err.find("unable to find"), std::string::npos) << q.err;
}

TEST_F(TolvenReg, AddEncodesEachType) {
  struct {
    std::vector<std::string> opts;
    DWORD type;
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
  Outcome q = Tool({"query", "HKCU\\Types", "/s"});
  EXPECT_NE(q.out.find("\nHKEY_CURRENT_USER\\Types\\Sub\n    Inner    REG_SZ    x\n"), std::string::npos)
      << q.out;
}

TEST_F(TolvenReg, BadInputFailsWithStatusOneAndAMessage) {
  std::string notReg = File("notreg.reg", "[HKEY_CURRENT_USER\\X]\n");
  std::string badLine = File("badline.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Y]\n\"a\"=dword:xyz\n");
  std::string badRoot = File("badroot.reg", "REGEDIT4\n[HKEY_USERS\\Y]\n");
  std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"query"},
      {"query", "HKXX\\Software"},
      {"add", "HKCU\\A", "/v", "n", "/t", "REG_DWORD", "/d", "abc"},
      {"add", "HKCU\\A", "/v", "n", "/t", "REG_DWORD", "/d", "4294967296"},
      {"add", "HKCU\\A", "/v", "n", "/t", "REG_BINARY", "/d", "abc"},
      {"add", "HKCU\\A", "/v", "n", "/t", "REG_FANCY"},
      {"add", "HKCU\\A", "/d", "no value name"},
      {"add", "HKCU\\A", "/v"},
      {"add", "HKCU\\A", "/bogus"},
      {"delete", "HKCU"},
      {"delete", "HKCU\\Missing"},
      {"export", "HKCU\\Missing", tolven::test::TestDir() + "/x.reg"},
      {"import", tolven::test::TestDir() + "/none.reg"},
      {"import", notReg},
      {"import", badLine},
      {"import", badRoot},
  };
  for (auto &args : cases) {
    Outcome r = Tool(args);
    std::string what = args.empty() ? "(nothing)" : args[0] + (args.size() > 1 ? " " + args[1] : "");
    EXPECT_EQ(r.status, 1) << what;
    EXPECT_FALSE(r.err.empty()) << what;
  }
  EXPECT_NE(Tool({"import", badLine}).err.find("line 4"), std::string::npos);
  // A file that fails changes nothing, not even the part before the fault.
  EXPECT_EQ(Value(HKEY_CURRENT_USER, "Y", nullptr), "<no key>");

  Outcome help = Tool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: tolven-reg"), std::string::npos);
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
  Outcome r = Tool({"import", File("v5.reg", v5)});
  ASSERT_EQ(r.status, 0) << r.err;
  const char *k = "Software\\Zentrava\\Ambrel_Office";
  DWORD type;
  EXPECT_EQ(Value(HKEY_CURRENT_USER, k, "ActiveProject"), std::string("C:\\proj\\a \"b\" é\0", 17));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, k, "Size"), "<no value>");
  EXPECT_EQ(Value(HKEY_CURRENT_USER, k, "Bin", &type), "\x01\x02\x03\x04\x05");
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, k, "Path", &type), std::string("%A%\0", 4));
  EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, k, "List", &type), std::string("a\0b\0\0", 5));
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, k, ""), std::string("default\0", 8));
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, "Software\\Gone", "x"), "<no key>");

  // REGEDIT4: texts are bytes, hex(2) included.
  r = Tool({"import", File("v4.reg", "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Zentrava.Document]\n"
                                     "@=\"Project\"\n\"Exp\"=hex(2):25,41,25,00\n")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "zentrava.document", "Exp"), std::string("%A%\0", 4));
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "Zentrava.Document", nullptr), std::string("Project\0", 8));
}

TEST_F(TolvenReg, ExportThenImportGivesBackTheSameTree) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Zentrava\\T\\Customize\\Menu_0", &k), ERROR_SUCCESS);
  struct {
    const char *name;
    DWORD type;
    std::string data;
  } values[] = {
      {"MenuText", REG_SZ, "Edit"},  // written without its terminator, as the suite does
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
  std::string text = Slurp(file);
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u);
  EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Software\\Zentrava\\T\\Customize\\Menu_0]\r\n"
                      "\"MenuText\"=\"Edit\"\r\n\"Quote\\\"d\\\\\"=\"x\"\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"Count\"=dword:00000007\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(",\\\r\n  5a,"), std::string::npos) << "long hex wraps: " << text;

  ASSERT_EQ(Tool({"delete", "HKLM\\Software\\Zentrava\\T", "/f"}).status, 0);
  ASSERT_EQ(Tool({"import", file}).status, 0);
  for (auto &v : values) {
    DWORD type;
    std::string back = Value(HKEY_LOCAL_MACHINE, "Software\\Zentrava\\T\\Customize\\Menu_0", v.name, &type);
    // Texts come back with their terminator, as any text the platform's editor writes.
    std::string want = v.type == REG_SZ && v.data.back() != '\0' ? v.data + '\0' : v.data;
    EXPECT_EQ(back, want) << v.name;
    EXPECT_EQ(type, v.type) << v.name;
  }
}

}  // namespace
