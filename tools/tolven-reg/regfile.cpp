// Registry text files.  A file is a header line, then sections: "[KEY]" creates a key,
// "[-KEY]" deletes it with everything below; inside a section "name"=data or @=data sets
// a value and "name"=- deletes one.  Data is "text", dword:XXXXXXXX, hex:xx,xx,... or
// hex(T):xx,... for any type T; a line ending in a backslash continues on the next one.
//
// Files of the 5.00 format are UTF-16 when they come from the original platform, and their
// hex(1)/hex(2)/hex(7) bytes are UTF-16 texts; the store holds texts as UTF-8, so both are
// converted on the way in and out.  REGEDIT4 files hold their texts as bytes.
#include "regfile.h"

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
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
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

// Little-endian UTF-16 bytes to UTF-8.
std::string FromUtf16(const std::string &b) {
  std::string out;
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    unsigned long c = static_cast<unsigned char>(b[i]) | (static_cast<unsigned char>(b[i + 1]) << 8);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < b.size()) {
      unsigned long lo = static_cast<unsigned char>(b[i + 2]) | (static_cast<unsigned char>(b[i + 3]) << 8);
      if (lo >= 0xDC00 && lo < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      }
    }
    PutUtf8(c, &out);
  }
  return out;
}

// UTF-8 bytes to little-endian UTF-16; a byte that starts no valid sequence stands for
// the character of the same number.
std::string ToUtf16(const std::string &s) {
  std::string out;
  auto put = [&](unsigned long u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    unsigned long u = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
    bool ok = n >= 0 && i + n < s.size() + (n ? 0 : 1);
    for (int k = 1; ok && k <= n; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      ok = (d & 0xC0) == 0x80;
      u = (u << 6) | (d & 0x3F);
    }
    if (!ok) {
      put(c);
      ++i;
      continue;
    }
    i += n + 1;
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
    if (h.empty() || h.size() > 8 || h.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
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
      char *end = nullptr;
      unsigned long t = kind.size() > 2 && kind.front() == '(' && kind.back() == ')'
                            ? std::strtoul(kind.c_str() + 1, &end, 16)
                            : 0;
      if (!end || *end != ')') {
        *why = "malformed hex(type)";
        return false;
      }
      op->type = static_cast<DWORD>(t);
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

std::string ValueLine(const std::string &name, DWORD type, const std::string &data) {
  std::string lhs = name.empty() ? "@=" : "\"" + Escape(name) + "\"=";
  if (type == REG_SZ) {
    std::string text = data;
    if (!text.empty() && text.back() == '\0') text.pop_back();
    if (text.find('\0') == std::string::npos) return lhs + "\"" + Escape(text) + "\"";
  }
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
    return fail(static_cast<int>(i + 1), "not a registry file (expected \"REGEDIT4\" or \"" +
                                             std::string(kHeader5) + "\")");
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
      if (!SplitKey(path, &root, &key)) return fail(lineNo, "unknown root key in \"" + path + "\"");
      if (key.empty()) return fail(lineNo, "a root key cannot be created or deleted");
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
    std::string rest = Trim(line.substr(at));
    if (rest.empty() || rest[0] != '=') return fail(lineNo, "= expected after the value name");
    std::string why;
    if (!ParseData(Trim(rest.substr(1)), v5, &op, &why)) return fail(lineNo, why);
    ops->push_back(op);
  }
  return true;
}

LONG ExportKey(HKEY root, const std::string &key, std::string *out) {
  HKEY k;
  LONG rc = RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k);
  if (rc != ERROR_SUCCESS) return rc;
  *out += "\r\n[" + std::string(RootName(root)) + (key.empty() ? "" : "\\" + key) + "]\r\n";
  DWORD maxName = 0, maxData = 0;
  rc = RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName,
                        &maxData, nullptr, nullptr);
  std::vector<char> name(maxName + 1);
  std::string data(maxData, '\0');
  for (DWORD i = 0; rc == ERROR_SUCCESS; ++i) {
    DWORD cch = static_cast<DWORD>(name.size()), cb = static_cast<DWORD>(data.size()), type;
    rc = RegEnumValueA(k, i, name.data(), &cch, nullptr, &type,
                       reinterpret_cast<BYTE *>(data.data()), &cb);
    if (rc == ERROR_SUCCESS) *out += ValueLine(std::string(name.data(), cch), type, data.substr(0, cb)) + "\r\n";
  }
  if (rc == ERROR_NO_MORE_ITEMS) rc = ERROR_SUCCESS;
  std::vector<std::string> subs;
  char sub[256];
  for (DWORD i = 0; rc == ERROR_SUCCESS; ++i) {
    rc = RegEnumKeyA(k, i, sub, sizeof sub);
    if (rc == ERROR_SUCCESS) subs.push_back(sub);
  }
  if (rc == ERROR_NO_MORE_ITEMS) rc = ERROR_SUCCESS;
  RegCloseKey(k);
  for (const std::string &s : subs) {
    if (rc != ERROR_SUCCESS) break;
    rc = ExportKey(root, key.empty() ? s : key + "\\" + s, out);
  }
  return rc;
}

}  // namespace regtool
