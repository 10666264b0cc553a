// Registry text files (.reg): the "REGEDIT4" and "Windows Registry Editor Version 5.00"
// formats, read into a list of operations and written from the store.
#ifndef TOLVEN_TOOLS_TOLVEN_REG_REGFILE_H
#define TOLVEN_TOOLS_TOLVEN_REG_REGFILE_H

#include "win32/winreg.h"

#include <string>
#include <vector>

namespace regtool {

// A key path split into its root and the rest: "HKCU\Software\X" -> HKEY_CURRENT_USER,
// "Software\X".  False for an unknown root.
bool SplitKey(const std::string &text, HKEY *root, std::string *sub);
// The long name of a root ("HKEY_CURRENT_USER").
const char *RootName(HKEY root);

struct Op {
  enum Kind { kCreateKey, kDeleteKey, kSetValue, kDeleteValue } kind = kCreateKey;
  HKEY root = nullptr;
  std::string key;   // below the root
  std::string name;  // value name ("" the default value)
  DWORD type = REG_NONE;
  std::string data;  // bytes as they are stored
  int line = 0;
};

// Parses a whole file's bytes.  On failure *error says where and why.
bool ParseRegFile(const std::string &bytes, std::vector<Op> *ops, std::string *error);

// Appends the key, its values and its subkeys, in the 5.00 format, to out.  Returns the
// registry result of the first failure; ERROR_INVALID_DATA with *refused saying which
// key or value the format cannot hold (a name with a line break).
LONG ExportKey(HKEY root, const std::string &key, std::string *out, std::string *refused);
// A whole file of the 5.00 format around what ExportKey wrote: UTF-16LE with a byte-order
// mark, as the original platform writes it.
std::string ExportFile(const std::string &body);

// Applies parsed operations in one transaction per hive: all of them or, at the first
// failure, none.  *line is the line of the operation that failed (0 for the hive's
// transaction itself).
LONG ApplyOps(const std::vector<Op> &ops, int *line);
// The header line every file starts with.
extern const char kHeader5[];

}  // namespace regtool

#endif
