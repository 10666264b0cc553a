// Registry text files.  A file is a header line, then sections: "[KEY]" creates a key,
// "[-KEY]" deletes it with everything below; inside a section "name"=data or @=data sets
// a value and "name"=- deletes one.  Data is "text", dword:XXXXXXXX, hex:xx,xx,... or
// hex(T):xx,... for any type T; a line ending in a backslash continues on the next one.
//
// Files of the 5.00 format are UTF-16 when they come from the original platform, and their
// hex(1)/hex(2)/hex(7) bytes are UTF-16 texts; the store holds texts as UTF-8, so both are
// converted on the way in and out.  A byte that is not part of valid UTF-8 travels as the
// unpaired UTF-16 unit DC80 + byte and comes back as that byte, so every name and text of
// the store survives a round trip exactly.  REGEDIT4 files hold their texts as bytes.
//
// A file is read and checked whole before anything changes, then applied in one
// transaction per hive.
#include "regfile.h"

#include "win32/hives.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace regtool {

const char kHeader5[] = "Windows Registry Editor Version 5.00";
static const char kHeader4[] = "REGEDIT4";

namespace {

struct RootNameEntry {
  const char *shortName, *longName;
  HKEY root;
};
const RootNameEntry kRoots[] = {
    {"HKCU", "HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKLM", "HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {"HKCR", "HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
};

bool SameText(const std::string &a, const char *b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

void PutUtf8(unsigned long c, std::string *out) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Little-endian UTF-16 bytes to UTF-8; an unpaired DC80..DCFF is the byte it stands for.
std::string FromUtf16(const std::string &b) {
  std::string out;
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    unsigned long c =
        static_cast<unsigned char>(b[i]) | (static_cast<unsigned char>(b[i + 1]) << 8);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < b.size()) {
      unsigned long lo =
          static_cast<unsigned char>(b[i + 2]) | (static_cast<unsigned char>(b[i + 3]) << 8);
      if (lo >= 0xDC00 && lo < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      }
    } else if (c >= 0xDC80 && c <= 0xDCFF) {
      out += static_cast<char>(c - 0xDC00);
      continue;
    }
    PutUtf8(c, &out);
  }
  return out;
}

// The length of the well-formed UTF-8 sequence at s[i] (shortest form, no surrogates,
// nothing above U+10FFFF) and its code point; 0 when there is none.
int Utf8At(const std::string &s, size_t i, unsigned long *cp) {
  auto byte = [&](size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
  unsigned c = byte(i);
  if (c < 0x80) {
    *cp = c;
    return 1;
  }
  int n;
  unsigned lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF)
    n = 2;
  else if (c >= 0xE0 && c <= 0xEF)
    n = 3, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
  else if (c >= 0xF0 && c <= 0xF4)
    n = 4, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
  else
    return 0;
  unsigned long u = c & (0x7F >> n);
  for (int k = 1; k < n; ++k) {
    unsigned d = byte(i + k);
    if (d < (k == 1 ? lo : 0x80) || d > (k == 1 ? hi : 0xBF)) return 0;
    u = (u << 6) | (d & 0x3F);
  }
  *cp = u;
  return n;
}

// UTF-8 bytes to little-endian UTF-16; a byte that starts no well-formed sequence becomes
// the unpaired unit DC80 + byte.
std::string ToUtf16(const std::string &s) {
  std::string out;
  auto put = [&](unsigned long u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  for (size_t i = 0; i < s.size();) {
    unsigned long u;
    int n = Utf8At(s, i, &u);
    if (!n) {
      put(0xDC00 + static_cast<unsigned char>(s[i++]));
      continue;
    }
    i += n;
    if (u >= 0x10000) {
      u -= 0x10000;
      put(0xD800 + (u >> 10));
      put(0xDC00 + (u & 0x3FF));
    } else {
      put(u);
    }
  }
  return out;
}

bool IsTextType(DWORD t) { return t == REG_SZ || t == REG_EXPAND_SZ || t == REG_MULTI_SZ; }

std::string Trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Reads a quoted text starting at s[*i] == '"'; leaves *i after the closing quote.
bool Quoted(const std::string &s, size_t *i, std::string *out) {
  out->clear();
  for (size_t k = *i + 1; k < s.size(); ++k) {
    if (s[k] == '\\' && k + 1 < s.size() && (s[k + 1] == '\\' || s[k + 1] == '"')) {
      *out += s[++k];
    } else if (s[k] == '"') {
      *i = k + 1;
      return true;
    } else {
      *out += s[k];
    }
  }
  return false;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

bool HexList(const std::string &s, std::string *out) {
  out->clear();
  std::string t = Trim(s);
  if (t.empty()) return true;
  size_t i = 0;
  while (true) {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    if (i + 2 > t.size()) return false;
    int hi = HexDigit(t[i]), lo = HexDigit(t[i + 1]);
    if (hi < 0 || lo < 0) return false;
    *out += static_cast<char>(hi * 16 + lo);
    i += 2;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    if (i == t.size()) return true;
    if (t[i++] != ',') return false;
  }
}

// The data part of a value line.
bool ParseData(const std::string &d, bool v5, Op *op, std::string *why) {
  if (d == "-") {
    op->kind = Op::kDeleteValue;
    return true;
  }
  op->kind = Op::kSetValue;
  if (!d.empty() && d[0] == '"') {
    size_t i = 0;
    if (!Quoted(d, &i, &op->data) || !Trim(d.substr(i)).empty()) {
      *why = "unterminated or malformed text";
      return false;
    }
    op->type = REG_SZ;
    op->data += '\0';
    return true;
  }
  if (d.compare(0, 6, "dword:") == 0) {
    std::string h = Trim(d.substr(6));
    if (h.empty() || h.size() > 8 ||
        h.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
      *why = "a dword needs one to eight hexadecimal digits";
      return false;
    }
    DWORD v = static_cast<DWORD>(std::stoul(h, nullptr, 16));
    op->type = REG_DWORD;
    op->data.assign(reinterpret_cast<const char *>(&v), 4);
    return true;
  }
  if (d.compare(0, 3, "hex") == 0) {
    size_t colon = d.find(':');
    if (colon == std::string::npos) {
      *why = "hex data needs a colon";
      return false;
    }
    std::string kind = d.substr(3, colon - 3);
    op->type = REG_BINARY;
    if (!kind.empty()) {
      // One to eight hexadecimal digits: a type is 32 bits, and a longer number is refused
      // rather than cut to its low bits.
      std::string digits = kind.size() > 2 && kind.front() == '(' && kind.back() == ')'
                               ? kind.substr(1, kind.size() - 2)
                               : std::string();
      if (digits.empty() || digits.size() > 8 ||
          digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        *why = "malformed hex(type): the type is one to eight hexadecimal digits";
        return false;
      }
      op->type = static_cast<DWORD>(std::stoul(digits, nullptr, 16));
    }
    if (!HexList(d.substr(colon + 1), &op->data)) {
      *why = "malformed list of hexadecimal bytes";
      return false;
    }
    if (v5 && IsTextType(op->type)) {
      if (op->data.size() % 2) {
        *why = "a text in hex form needs an even number of bytes";
        return false;
      }
      op->data = FromUtf16(op->data);
    }
    return true;
  }
  *why = "unknown kind of data";
  return false;
}

std::string Escape(const std::string &s) {
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

// "prefix" followed by the bytes as a hex list, wrapped the way the platform's editor
// wraps them.
std::string HexLine(const std::string &prefix, const std::string &bytes) {
  std::string out = prefix;
  size_t col = prefix.size();
  char hex[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(bytes[i]));
    out += hex;
    col += 2;
    if (i + 1 < bytes.size()) {
      out += ',';
      ++col;
      if (col > 76) {
        out += "\\\r\n  ";
        col = 2;
      }
    }
  }
  return out;
}

// A text the quoted form restores exactly: the importer adds one terminating zero and
// reads the text up to the end of its line.
bool Quotable(const std::string &data) {
  if (data.empty() || data.back() != '\0') return false;
  return data.find_first_of(std::string("\0\r\n", 3)) == data.size() - 1;
}

std::string ValueLine(const std::string &name, DWORD type, const std::string &data) {
  std::string lhs = name.empty() ? "@=" : "\"" + Escape(name) + "\"=";
  if (type == REG_SZ && Quotable(data))
    return lhs + "\"" + Escape(data.substr(0, data.size() - 1)) + "\"";
  if (type == REG_DWORD && data.size() == 4) {
    DWORD v;
    std::memcpy(&v, data.data(), 4);
    char buf[16];
    std::snprintf(buf, sizeof buf, "dword:%08x", v);
    return lhs + buf;
  }
  if (type == REG_BINARY) return HexLine(lhs + "hex:", data);
  char kind[16];
  std::snprintf(kind, sizeof kind, "hex(%x):", static_cast<unsigned>(type));
  return HexLine(lhs + kind, IsTextType(type) ? ToUtf16(data) : data);
}

// The store's limits on a key path below its root, checked before anything is applied.
bool KeyPathFits(const std::string &key, std::string *why) {
  if (key[0] == '\\') {
    *why = "a key path has an empty name after its root";
    return false;
  }
  size_t parts = 0;
  for (size_t start = 0; start <= key.size();) {
    size_t cut = key.find('\\', start);
    size_t len = (cut == std::string::npos ? key.size() : cut) - start;
    if (len > TOLVEN_REG_MAX_KEY_NAME) {
      *why = "a key name is longer than " + std::to_string(TOLVEN_REG_MAX_KEY_NAME) + " bytes";
      return false;
    }
    if (len && ++parts > TOLVEN_REG_MAX_DEPTH) {
      *why = "a key path is deeper than " + std::to_string(TOLVEN_REG_MAX_DEPTH) + " keys";
      return false;
    }
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
  return true;
}

bool HasLineBreak(const std::string &s) { return s.find_first_of("\r\n") != std::string::npos; }

}  // namespace

bool SplitKey(const std::string &text, HKEY *root, std::string *sub) {
  size_t cut = text.find('\\');
  std::string head = text.substr(0, cut);
  for (const auto &r : kRoots) {
    if (SameText(head, r.shortName) || SameText(head, r.longName)) {
      *root = r.root;
      *sub = cut == std::string::npos ? std::string() : text.substr(cut + 1);
      while (!sub->empty() && sub->back() == '\\') sub->pop_back();
      return true;
    }
  }
  return false;
}

const char *RootName(HKEY root) {
  for (const auto &r : kRoots)
    if (r.root == root) return r.longName;
  return "?";
}

bool ParseRegFile(const std::string &raw, std::vector<Op> *ops, std::string *error) {
  std::string text;
  if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF &&
      static_cast<unsigned char>(raw[1]) == 0xFE)
    text = FromUtf16(raw.substr(2));
  else if (raw.compare(0, 3, "\xEF\xBB\xBF") == 0)
    text = raw.substr(3);
  else
    text = raw;

  std::vector<std::string> lines;
  for (size_t start = 0; start <= text.size();) {
    size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }

  auto fail = [&](int line, const std::string &why) {
    *error = "line " + std::to_string(line) + ": " + why;
    return false;
  };

  size_t i = 0;
  while (i < lines.size() && Trim(lines[i]).empty()) ++i;
  if (i == lines.size()) return fail(1, "empty file");
  std::string head = Trim(lines[i]);
  bool v5 = head == kHeader5;
  if (!v5 && head != kHeader4)
    return fail(static_cast<int>(i + 1),
                "not a registry file (expected \"REGEDIT4\" or \"" + std::string(kHeader5) + "\")");
  HKEY root = nullptr;
  std::string key;
  bool inKey = false;
  for (++i; i < lines.size(); ++i) {
    int lineNo = static_cast<int>(i + 1);
    std::string line = Trim(lines[i]);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.back() != ']') return fail(lineNo, "a key line must end with ]");
      bool del = line.size() > 2 && line[1] == '-';
      std::string path = line.substr(del ? 2 : 1, line.size() - (del ? 3 : 2));
      if (path.find('\0') != std::string::npos)
        return fail(lineNo, "a key name holds a NUL character");
      if (HasLineBreak(path)) return fail(lineNo, "a key name holds a line break");
      if (!SplitKey(path, &root, &key)) return fail(lineNo, "unknown root key in \"" + path + "\"");
      if (key.empty()) return fail(lineNo, "a root key cannot be created or deleted");
      std::string why;
      if (!KeyPathFits(key, &why)) return fail(lineNo, why);
      Op op;
      op.kind = del ? Op::kDeleteKey : Op::kCreateKey;
      op.root = root;
      op.key = key;
      op.line = lineNo;
      ops->push_back(op);
      inKey = !del;
      continue;
    }
    // A value line, with its continuations.
    while (!line.empty() && line.back() == '\\' && i + 1 < lines.size()) {
      line.pop_back();
      line += Trim(lines[++i]);
    }
    if (!inKey) return fail(lineNo, "a value outside a key section");
    Op op;
    op.kind = Op::kSetValue;
    op.root = root;
    op.key = key;
    op.line = lineNo;
    size_t at = 0;
    if (line[0] == '@') {
      at = 1;
    } else if (line[0] != '"' || !Quoted(line, &at, &op.name)) {
      return fail(lineNo, "a value line starts with a quoted name or @");
    }
    if (op.name.find('\0') != std::string::npos)
      return fail(lineNo, "a value name holds a NUL character");
    if (HasLineBreak(op.name)) return fail(lineNo, "a value name holds a line break");
    if (op.name.size() > TOLVEN_REG_MAX_VALUE_NAME)
      return fail(lineNo, "a value name is longer than " +
                              std::to_string(TOLVEN_REG_MAX_VALUE_NAME) + " bytes");
    std::string rest = Trim(line.substr(at));
    if (rest.empty() || rest[0] != '=') return fail(lineNo, "= expected after the value name");
    std::string why;
    if (!ParseData(Trim(rest.substr(1)), v5, &op, &why)) return fail(lineNo, why);
    ops->push_back(op);
  }
  return true;
}

LONG ExportKey(HKEY root, const std::string &key, std::string *out, std::string *refused) {
  std::string full = std::string(RootName(root)) + (key.empty() ? "" : "\\" + key);
  if (HasLineBreak(key)) {
    *refused =
        "the key \"" + full + "\" has a line break in its name, which a .reg file cannot hold";
    return ERROR_INVALID_DATA;
  }
  HKEY k;
  LONG rc = RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k);
  if (rc != ERROR_SUCCESS) return rc;
  *out += "\r\n[" + full + "]\r\n";
  DWORD maxName = 0, maxData = 0;
  rc = RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName,
                        &maxData, nullptr, nullptr);
  std::vector<char> name(maxName + 1);
  std::string data(maxData, '\0');
  for (DWORD i = 0; rc == ERROR_SUCCESS; ++i) {
    DWORD cch = static_cast<DWORD>(name.size()), cb = static_cast<DWORD>(data.size()), type;
    rc = RegEnumValueA(k, i, name.data(), &cch, nullptr, &type,
                       reinterpret_cast<BYTE *>(data.data()), &cb);
    if (rc != ERROR_SUCCESS) break;
    std::string n(name.data(), cch);
    if (HasLineBreak(n)) {
      *refused = "the value \"" + n + "\" of key \"" + full +
                 "\" has a line break in its name, which a .reg file cannot hold";
      rc = ERROR_INVALID_DATA;
      break;
    }
    *out += ValueLine(n, type, data.substr(0, cb)) + "\r\n";
  }
  if (rc == ERROR_NO_MORE_ITEMS) rc = ERROR_SUCCESS;
  std::vector<std::string> subs;
  char sub[TOLVEN_REG_MAX_KEY_NAME + 1];
  for (DWORD i = 0; rc == ERROR_SUCCESS; ++i) {
    rc = RegEnumKeyA(k, i, sub, sizeof sub);
    if (rc == ERROR_SUCCESS) subs.push_back(sub);
  }
  if (rc == ERROR_NO_MORE_ITEMS) rc = ERROR_SUCCESS;
  RegCloseKey(k);
  for (const std::string &s : subs) {
    if (rc != ERROR_SUCCESS) break;
    rc = ExportKey(root, key.empty() ? s : key + "\\" + s, out, refused);
  }
  return rc;
}

std::string ExportFile(const std::string &body) {
  return "\xFF\xFE" + ToUtf16(std::string(kHeader5) + "\r\n" + body + "\r\n");
}

LONG ApplyOps(const std::vector<Op> &ops, int *line) {
  *line = 0;
  // The hives the file touches, each in one transaction, taken in a fixed order so that
  // two imports never wait for each other crosswise.
  std::vector<HKEY> held;
  auto endAll = [&](BOOL commit) {
    LONG first = ERROR_SUCCESS;
    for (HKEY r : held) {
      LONG rc = tolvenRegEndTransaction(r, commit);
      if (first == ERROR_SUCCESS) first = rc;
    }
    return first;
  };
  for (const auto &r : kRoots) {
    bool used = false;
    for (const Op &op : ops) used = used || op.root == r.root;
    if (!used) continue;
    LONG rc = tolvenRegBeginTransaction(r.root);
    if (rc != ERROR_SUCCESS) {
      endAll(FALSE);
      return rc;
    }
    held.push_back(r.root);
  }
  for (const Op &op : ops) {
    *line = op.line;
    LONG rc = ERROR_SUCCESS;
    if (op.kind == Op::kDeleteKey) {
      rc = RegDeleteTreeA(op.root, op.key.c_str());
      if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
    } else {
      HKEY k;
      rc = RegCreateKeyExA(op.root, op.key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, &k, nullptr);
      if (rc == ERROR_SUCCESS) {
        if (op.kind == Op::kSetValue)
          rc = RegSetValueExA(k, op.name.c_str(), 0, op.type,
                              reinterpret_cast<const BYTE *>(op.data.data()),
                              static_cast<DWORD>(op.data.size()));
        else if (op.kind == Op::kDeleteValue &&
                 (rc = RegDeleteValueA(k, op.name.c_str())) == ERROR_FILE_NOT_FOUND)
          rc = ERROR_SUCCESS;
        RegCloseKey(k);
      }
    }
    if (rc != ERROR_SUCCESS) {
      endAll(FALSE);
      return rc;
    }
  }
  *line = 0;
  return endAll(TRUE);
}

}  // namespace regtool
