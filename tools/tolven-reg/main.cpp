// tolven-reg: query, change, export and import the registry store from the command line.
// It never asks questions: /f is accepted and changes nothing.  Exit status 0 on success,
// 1 when the work fails and 2 for a command line it cannot use, with a message on
// standard error.
#include "regfile.h"

#include "win32/winbase.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace regtool;

namespace {

const char kUsage[] =
    "usage: tolven-reg COMMAND ...\n"
    "       tolven-reg --help | --version\n"
    "  query  KEY [/v NAME | /ve] [/s]        show a key's values and subkeys\n"
    "  add    KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/se C] [/f]\n"
    "                                         create a key, or set one of its values\n"
    "  delete KEY [/v NAME | /ve | /va] [/f]  delete a key with its subkeys, or values\n"
    "  export KEY FILE [/y]                   write KEY and below to a .reg file\n"
    "  import FILE                            apply a .reg file (REGEDIT4 or 5.00 format)\n"
    "KEY is ROOT\\path, ROOT one of HKCU, HKLM, HKCR or their long names.\n"
    "TYPE is REG_SZ (default), REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD,\n"
    "REG_BINARY or REG_NONE; a REG_DWORD is decimal or 0x-hex, REG_BINARY hex digits,\n"
    "REG_MULTI_SZ items are separated by \\0 (or the /se character).\n"
    "delete, add, export and import never ask for confirmation; /f and /y are accepted\n"
    "and change nothing.  export overwrites FILE and writes the 5.00 format in UTF-16LE\n"
    "with a byte-order mark; every value comes back exactly when the file is imported,\n"
    "and a key or value whose name holds a line break is refused.  import checks the\n"
    "whole file first, then applies it in one transaction per hive: a file with any\n"
    "fault changes nothing.  (A file that touches several hives commits them one after\n"
    "the other; only a failure of a commit itself can leave one hive changed.)\n"
    "The hives are the files named by TOLVEN_HKCU, TOLVEN_HKLM, TOLVEN_HKCR, or user.db,\n"
    "machine.db and classes.db in TOLVEN_REGISTRY_DIR.\n"
    "Exit status: 0 success, 1 failure, 2 usage error.\n";

// Names are stored in upper case because Add upper-cases the /t argument before looking it up.
// TypeName searches the same table by number, so one number must not stand under two names.
const std::map<std::string, DWORD> kTypes = {
    {"REG_NONE", REG_NONE},     {"REG_SZ", REG_SZ},       {"REG_EXPAND_SZ", REG_EXPAND_SZ},
    {"REG_BINARY", REG_BINARY}, {"REG_DWORD", REG_DWORD}, {"REG_MULTI_SZ", REG_MULTI_SZ},
    {"REG_QWORD", REG_QWORD},
};

// Thrown by Fail and Usage and caught in main, which prints the text and returns the status as the
// exit code. A registry handle is not closed by the unwinding, so code that holds one has to close
// it before the throw passes.
struct Failure {
  std::string text;
  int status;
};

// The work failed: exit status 1.
[[noreturn]] void Fail(const std::string &text) { throw Failure{text, 1}; }
// The command line cannot be used: exit status 2.
[[noreturn]] void Usage(const std::string &text) { throw Failure{text, 2}; }

std::string Upper(std::string s) {
  // The cast matters for bytes above 0x7F: toupper has undefined behaviour for a negative char.
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Describe(LONG rc) {
  if (rc == ERROR_FILE_NOT_FOUND)
    return "The system was unable to find the specified registry key or value.";
  // FormatMessageA gives the system's sentence, normally ending in a line break; the loop below
  // trims that so the code can follow on the same line, as in "text (5)". With no message for the
  // code, n is 0 and the result is "error 5".
  char buf[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(rc), 0, buf, sizeof buf, nullptr);
  while (n && (buf[n - 1] == '\n' || buf[n - 1] == '\r' || buf[n - 1] == ' ')) --n;
  return n ? std::string(buf, n) + " (" + std::to_string(rc) + ")" : "error " + std::to_string(rc);
}

// Turns a non-zero return code into a Failure with status 1. It throws, so a caller with an open
// key must close it first, as Add and Delete do by keeping rc until after RegCloseKey.
void Check(LONG rc, const std::string &what = "") {
  if (rc != ERROR_SUCCESS) Fail((what.empty() ? "" : what + ": ") + Describe(rc));
}

// The command line after the command word: positional words and /options.
struct Args {
  std::vector<std::string> words;
  std::map<std::string, std::string> opts;  // upper-case option -> its argument ("" if none)

  // Both lists hold upper-case names without the slash, because they are compared with the
  // upper-cased option. Scanning starts at 2, past the program name and the command word.
  Args(int argc, char **argv, const std::vector<std::string> &withArg,
       const std::vector<std::string> &flags) {
    for (int i = 2; i < argc; ++i) {
      std::string a = argv[i];
      // "/v" and "-v" are options; "/home/ann/x.reg" is a file.
      bool option = a.size() > 1 && (a[0] == '/' || a[0] == '-') &&
                    std::all_of(a.begin() + 1, a.end(),
                                [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
      // Only letters may follow the slash or dash, so "-5" is a positional word.
      if (option) {
        std::string o = Upper(a.substr(1));
        bool takes = false, known = false;
        for (auto &w : withArg) takes = takes || w == o;
        for (auto &f : flags) known = known || f == o;
        if (!takes && !known) Usage("unknown option " + a);
        // A repeat is refused here because the assignment below would silently replace the first
        // argument.
        if (opts.count(o)) Usage("option " + a + " given twice");
        if (takes && i + 1 >= argc) Usage("option " + a + " needs an argument");
        // The argument is taken whatever it looks like, so in "/d /f" the text "/f" is the data
        // and not a second option.
        opts[o] = takes ? argv[++i] : "";
      } else {
        words.push_back(a);
      }
    }
  }
  bool has(const char *o) const { return opts.count(o) != 0; }
};

// Splits a key name and turns an unknown root into a usage error. A root on its own leaves sub
// empty, and trailing backslashes are dropped: "HKCU\A\" gives sub "A".
void Key(const std::string &text, HKEY *root, std::string *sub) {
  if (!SplitKey(text, root, sub))
    Usage("invalid key name \"" + text + "\": it must begin with HKCU, HKLM or HKCR");
}

// The value name chosen by /v or /ve; false when neither was given.
bool ValueName(const Args &a, std::string *name) {
  if (a.has("V") && a.has("VE")) Usage("/v and /ve exclude each other");
  if (a.has("VE")) {
    // The default value is the one with the empty name, so an empty name is a real choice; callers
    // must test the returned bool, not the string.
    name->clear();
    return true;
  }
  if (!a.has("V")) return false;
  *name = a.opts.at("V");
  return true;
}

std::string TypeName(DWORD type) {
  for (auto &t : kTypes)
    if (t.second == type) return t.first;
  // A type outside the table is still shown, by number: 8 becomes "REG_0x8".
  return "REG_0x" + [&] {
    char b[16];
    std::snprintf(b, sizeof b, "%x", static_cast<unsigned>(type));
    return std::string(b);
  }();
}

// Makes the printable form of stored bytes. Texts stop at their first zero byte, numbers print in
// hexadecimal, and data of other types, or a number of the wrong size, falls through to a plain
// hex dump.
std::string Show(DWORD type, const std::string &d) {
  if (type == REG_SZ || type == REG_EXPAND_SZ) return d.substr(0, d.find('\0'));
  if (type == REG_MULTI_SZ) {
    std::string out, item;
    for (size_t i = 0; i < d.size(); ++i) {
      if (d[i]) {
        item += d[i];
        continue;
      }
      // An empty item marks the end of the list, so bytes after it are not shown: a, 0, b, 0, 0
      // prints as a\0b.
      if (item.empty()) break;
      out += (out.empty() ? "" : "\\0") + item;
      item.clear();
    }
    // Data may end without its last zero; the item gathered so far is then added here. After a
    // normal end item is empty and nothing is added.
    return out + (item.empty() ? "" : (out.empty() ? "" : "\\0") + item);
  }
  char buf[32];
  // The size test keeps memcpy from reading past short data. The bytes are in the machine's own
  // order, the same order Encode writes.
  if (type == REG_DWORD && d.size() == 4) {
    DWORD v;
    std::memcpy(&v, d.data(), 4);
    std::snprintf(buf, sizeof buf, "0x%x", v);
    return buf;
  }
  if (type == REG_QWORD && d.size() == 8) {
    unsigned long long v;
    std::memcpy(&v, d.data(), 8);
    std::snprintf(buf, sizeof buf, "0x%llx", v);
    return buf;
  }
  std::string out;
  for (unsigned char c : d) {
    std::snprintf(buf, sizeof buf, "%02X", c);
    out += buf;
  }
  return out;
}

void PrintValue(const std::string &name, DWORD type, const std::string &data) {
  std::printf("    %s    %s    %s\n", name.empty() ? "(Default)" : name.c_str(),
              TypeName(type).c_str(), Show(type, data).c_str());
}

// Asks for the size first, then reads into a buffer of that size. Either call can throw through
// Check, so the caller stays responsible for closing k.
std::string ReadValue(HKEY k, const std::string &name, DWORD *type) {
  DWORD size = 0;
  Check(RegQueryValueExA(k, name.c_str(), nullptr, type, nullptr, &size));
  std::string data(size, '\0');
  Check(RegQueryValueExA(k, name.c_str(), nullptr, type, reinterpret_cast<BYTE *>(data.data()),
                         &size));
  // The second call reports the bytes really stored, so the buffer is cut to that count.
  data.resize(size);
  return data;
}

// Prints one key with its values, then its subkeys: in full when recurse is set, otherwise just
// the names of the direct ones.
void QueryKey(HKEY root, const std::string &sub, bool recurse) {
  HKEY k;
  Check(RegOpenKeyExA(root, sub.c_str(), 0, KEY_READ, &k));
  std::string full = std::string(RootName(root)) + (sub.empty() ? "" : "\\" + sub);
  std::printf("\n%s\n", full.c_str());
  DWORD maxName = 0, maxData = 0;
  Check(RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName,
                         &maxData, nullptr, nullptr));
  // The reported longest name does not count the terminating zero, hence the extra byte.
  std::vector<char> name(maxName + 1);
  std::string data(maxData, '\0');
  LONG rc = ERROR_SUCCESS;
  for (DWORD i = 0; rc == ERROR_SUCCESS; ++i) {
    // Both counts go in as capacities and come back as lengths, so they must be set again for each
    // value; otherwise a short name would shrink the room for the next.
    DWORD cch = static_cast<DWORD>(name.size()), cb = static_cast<DWORD>(data.size()), type;
    rc = RegEnumValueA(k, i, name.data(), &cch, nullptr, &type,
                       reinterpret_cast<BYTE *>(data.data()), &cb);
    if (rc == ERROR_SUCCESS) PrintValue(std::string(name.data(), cch), type, data.substr(0, cb));
  }
  // Subkey names are gathered first so that k can be closed before descending; a deep tree then
  // holds no chain of open handles.
  std::vector<std::string> subs;
  char s[256];
  for (DWORD i = 0; RegEnumKeyA(k, i, s, sizeof s) == ERROR_SUCCESS; ++i) subs.push_back(s);
  RegCloseKey(k);
  for (const std::string &c : subs) {
    // A child directly under a root gets no leading backslash, since sub is relative to the root.
    std::string child = sub.empty() ? c : sub + "\\" + c;
    if (recurse)
      QueryKey(root, child, true);
    else
      std::printf("\n%s\\%s\n", full.c_str(), c.c_str());
  }
}

int Query(int argc, char **argv) {
  Args a(argc, argv, {"V"}, {"VE", "S"});
  if (a.words.size() != 1) Usage("query takes one key");
  HKEY root;
  std::string sub, name;
  Key(a.words[0], &root, &sub);
  // With a value chosen, just that value is printed and /s has no effect.
  if (ValueName(a, &name)) {
    HKEY k;
    Check(RegOpenKeyExA(root, sub.c_str(), 0, KEY_READ, &k));
    DWORD type;
    std::string data;
    // ReadValue reports failure by throwing, so the key is closed here before the error goes on to
    // main.
    try {
      data = ReadValue(k, name, &type);
    } catch (...) {
      RegCloseKey(k);
      throw;
    }
    RegCloseKey(k);
    std::printf("\n%s%s%s\n", RootName(root), sub.empty() ? "" : "\\", sub.c_str());
    PrintValue(name, type, data);
    return 0;
  }
  QueryKey(root, sub, a.has("S"));
  return 0;
}

// Builds the bytes to store from the /d text. A sep of 0 means that REG_MULTI_SZ items are parted
// by the two characters \0; other types ignore sep.
std::string Encode(DWORD type, const std::string &text, char sep) {
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      return text + '\0';
    case REG_MULTI_SZ: {
      std::string out;
      std::string item;
      // Runs one step past the text so that the end closes the last item. With the default
      // separator, a\0b becomes a, 0, b, 0, and the final zero ends the list.
      for (size_t i = 0; i <= text.size(); ++i) {
        bool end = i == text.size();
        bool cut = !end && (sep ? text[i] == sep : text.compare(i, 2, "\\0") == 0);
        if (!end && !cut) {
          item += text[i];
          continue;
        }
        // Empty items are dropped, because a stored empty item would read as the end of the list
        // and hide those behind it.
        if (!item.empty()) out += item + '\0';
        item.clear();
        // The default separator is two characters long, so its second one is skipped too.
        if (cut && !sep) ++i;
      }
      return out + '\0';
    }
    case REG_DWORD:
    case REG_QWORD: {
      char *end = nullptr;
      // strtoull reports overflow through errno and does not clear it on success, so it must be
      // zero beforehand.
      errno = 0;
      unsigned long long v = std::strtoull(text.c_str(), &end, 0);
      // strtoull accepts a minus sign and wraps the result, turning -1 into the largest 64-bit
      // number, so a minus is refused separately.
      bool neg = text.find('-') != std::string::npos;
      if (text.empty() || *end || errno || neg || (type == REG_DWORD && v > 0xFFFFFFFFull))
        Usage("invalid " + TypeName(type) + " data \"" + text + "\"");
      if (type == REG_DWORD) {
        DWORD d = static_cast<DWORD>(v);
        return std::string(reinterpret_cast<const char *>(&d), 4);
      }
      return std::string(reinterpret_cast<const char *>(&v), 8);
    }
    // REG_BINARY and REG_NONE come here. The digits are checked first, so stoi cannot fail: "0aFF"
    // gives the bytes 0A and FF, and an empty text gives no bytes.
    default: {
      if (text.size() % 2 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        Usage("invalid binary data \"" + text +
              "\": an even number of hexadecimal digits is needed");
      std::string out;
      for (size_t i = 0; i < text.size(); i += 2)
        out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
      return out;
    }
  }
}

int Add(int argc, char **argv) {
  Args a(argc, argv, {"V", "T", "D", "SE"}, {"VE", "F"});
  if (a.words.size() != 1) Usage("add takes one key");
  HKEY root;
  std::string sub, name;
  Key(a.words[0], &root, &sub);
  bool value = ValueName(a, &name);
  DWORD type = REG_SZ;
  if (a.has("T")) {
    auto t = kTypes.find(Upper(a.opts.at("T")));
    if (t == kTypes.end()) Usage("unknown type " + a.opts.at("T"));
    type = t->second;
  }
  if (!value && (a.has("T") || a.has("D"))) Usage("/t and /d need /v or /ve");
  char sep = 0;
  if (a.has("SE")) {
    if (a.opts.at("SE").size() != 1) Usage("/se takes one character");
    sep = a.opts.at("SE")[0];
  }
  // Encoding comes before the key is created, so invalid data ends in a usage error without
  // leaving a new key behind.
  std::string data = value ? Encode(type, a.has("D") ? a.opts.at("D") : "", sep) : "";
  // A root can still take a value; only a request to create the root itself is refused.
  if (sub.empty() && !value) Usage("a root key cannot be created");
  HKEY k;
  Check(RegCreateKeyExA(root, sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &k, nullptr));
  LONG rc =
      value ? RegSetValueExA(k, name.c_str(), 0, type, reinterpret_cast<const BYTE *>(data.data()),
                             static_cast<DWORD>(data.size()))
            : ERROR_SUCCESS;
  RegCloseKey(k);
  Check(rc);
  std::printf("The operation completed successfully.\n");
  return 0;
}

int Delete(int argc, char **argv) {
  Args a(argc, argv, {"V"}, {"VE", "VA", "F"});
  if (a.words.size() != 1) Usage("delete takes one key");
  HKEY root;
  std::string sub, name;
  Key(a.words[0], &root, &sub);
  bool value = ValueName(a, &name);
  if (value && a.has("VA")) Usage("/va excludes /v and /ve");
  // Both forms remove values and keep the key; without them, the branch below removes the key and
  // its whole subtree.
  if (value || a.has("VA")) {
    HKEY k;
    Check(RegOpenKeyExA(root, sub.c_str(), 0, KEY_ALL_ACCESS, &k));
    LONG rc = ERROR_SUCCESS;
    if (value) {
      rc = RegDeleteValueA(k, name.c_str());
    } else {
      // Deleting shifts the indexes down, so always delete the first.
      char n[16384];
      DWORD cch = sizeof n;
      while (rc == ERROR_SUCCESS && (rc = RegEnumValueA(k, 0, n, &cch, nullptr, nullptr, nullptr,
                                                        nullptr)) == ERROR_SUCCESS) {
        rc = RegDeleteValueA(k, n);
        // The enumeration overwrote cch with the length of the name just deleted, so the full
        // capacity is restored for the next one.
        cch = sizeof n;
      }
      // Running out of values is the normal end of the /va loop, not an error.
      if (rc == ERROR_NO_MORE_ITEMS) rc = ERROR_SUCCESS;
    }
    RegCloseKey(k);
    Check(rc);
  } else {
    if (sub.empty()) Usage("a root key cannot be deleted");
    Check(RegDeleteTreeA(root, sub.c_str()));
  }
  std::printf("The operation completed successfully.\n");
  return 0;
}

int Export(int argc, char **argv) {
  Args a(argc, argv, {}, {"Y"});
  if (a.words.size() != 2) Usage("export takes a key and a file");
  HKEY root;
  std::string sub;
  Key(a.words[0], &root, &sub);
  std::string body, refused;
  LONG rc = ExportKey(root, sub, &body, &refused);
  // Tested before rc, because a refusal also returns an error code whose general text would hide
  // the reason.
  if (!refused.empty()) Fail("cannot export " + a.words[0] + ": " + refused);
  Check(rc, a.words[0]);
  // Opened only once the export has succeeded, so a failed one leaves an existing file as it was.
  // Binary mode keeps the UTF-16 bytes from being translated.
  std::ofstream out(a.words[1], std::ios::binary | std::ios::trunc);
  out << ExportFile(body);
  // Buffered bytes may reach the disk only on closing, so the stream is tested afterwards to catch
  // a late write error.
  out.close();
  if (!out) Fail("cannot write " + a.words[1] + ": " + std::strerror(errno));
  std::printf("The operation completed successfully.\n");
  return 0;
}

int Import(int argc, char **argv) {
  Args a(argc, argv, {}, {});
  if (a.words.size() != 1) Usage("import takes one file");
  std::ifstream in(a.words[0], std::ios::binary);
  if (!in) Fail("cannot open " + a.words[0] + ": " + std::strerror(errno));
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<Op> ops;
  std::string why;
  // The whole file is checked before anything is changed, then applied as one change.
  if (!ParseRegFile(bytes, &ops, &why)) Fail(a.words[0] + ": " + why);
  // ApplyOps leaves the line at 0 when a transaction cannot begin or a commit fails; the message
  // then names the file alone.
  int line = 0;
  LONG rc = ApplyOps(ops, &line);
  Check(rc, a.words[0] + (line ? ": line " + std::to_string(line) : std::string()));
  std::printf("The operation completed successfully.\n");
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string cmd = argv[1];
  if (cmd == "--help" || cmd == "-h" || cmd == "/?" || cmd == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (cmd == "--version") {
    std::printf("tolven-reg %s\n", TOLVEN_VERSION);
    return 0;
  }
  // Keys are upper case to match Upper(cmd), so commands work in any case, while the help and
  // version words above must match exactly.
  const std::map<std::string, int (*)(int, char **)> commands = {
      {"QUERY", Query}, {"ADD", Add}, {"DELETE", Delete}, {"EXPORT", Export}, {"IMPORT", Import}};
  auto c = commands.find(Upper(cmd));
  try {
    if (c == commands.end()) Usage("unknown command \"" + cmd + "\" (see tolven-reg --help)");
    return c->second(argc, argv);
  } catch (const Failure &f) {
    std::fprintf(stderr, "ERROR: %s\n", f.text.c_str());
    // Only usage errors get the hint; for failed work the help text would be of no use.
    if (f.status == 2) std::fputs("Type \"tolven-reg --help\" for usage.\n", stderr);
    return f.status;
  }
}
