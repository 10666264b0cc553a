// Registry text files imported into live hives, in a folder of the fuzzer's own that is
// removed when it ends.  Each input starts from the same small tree.  A file that is
// refused, or that fails while being applied, must leave every hive exactly as it was; a
// file that applies must survive an export of everything it made, a deletion and an
// import of that export, key for key and byte for byte.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "regfile.h"

namespace {

const HKEY kRoots[] = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT};

std::string g_dir;

void RemoveFolder() {
  tolvenRegCloseHives();
  if (DIR *d = opendir(g_dir.c_str())) {
    while (dirent *e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        unlink((g_dir + "/" + e->d_name).c_str());
    closedir(d);
  }
  rmdir(g_dir.c_str());
}

void Setup() {
  if (!g_dir.empty()) return;
  const char *tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/tolven-regimport-fuzz-XXXXXX";
  if (!mkdtemp(templ.data())) std::abort();
  g_dir = templ;
  setenv("TOLVEN_REGISTRY_DIR", g_dir.c_str(), 1);
  for (const char *v : {"TOLVEN_HKCU", "TOLVEN_HKLM", "TOLVEN_HKCR"}) unsetenv(v);
  tolvenRegCloseHives();
  std::atexit(RemoveFolder);
}

void Dump(HKEY root, const std::string &key, std::vector<std::string> *out) {
  HKEY k;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) std::abort();
  out->push_back("[" + key + "]");
  DWORD maxName = 0, maxData = 0;
  if (RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName,
                       &maxData, nullptr, nullptr) != ERROR_SUCCESS)
    std::abort();
  std::vector<char> name(maxName + 1);
  std::string data(maxData, '\0');
  for (DWORD i = 0;; ++i) {
    DWORD cch = static_cast<DWORD>(name.size()), cb = static_cast<DWORD>(data.size()), type;
    LONG rc = RegEnumValueA(k, i, name.data(), &cch, nullptr, &type,
                            reinterpret_cast<BYTE *>(data.data()), &cb);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) std::abort();
    out->push_back(std::string(name.data(), cch) + "|" + std::to_string(type) + "|" +
                   data.substr(0, cb));
  }
  std::vector<std::string> subs;
  char sub[TOLVEN_REG_MAX_KEY_NAME + 1];
  for (DWORD i = 0; RegEnumKeyA(k, i, sub, sizeof sub) == ERROR_SUCCESS; ++i) subs.push_back(sub);
  RegCloseKey(k);
  for (const std::string &s : subs) Dump(root, key.empty() ? s : key + "\\" + s, out);
}

std::vector<std::string> DumpAll() {
  std::vector<std::string> out;
  for (HKEY root : kRoots) {
    out.push_back(regtool::RootName(root));
    Dump(root, "", &out);
  }
  return out;
}

void Reset() {
  for (HKEY root : kRoots)
    if (RegDeleteTreeA(root, nullptr) != ERROR_SUCCESS) std::abort();
  HKEY k;
  if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Zentrava\\Demo", &k) != ERROR_SUCCESS)
    std::abort();
  RegSetValueExA(k, "MenuText", 0, REG_SZ, reinterpret_cast<const BYTE *>("Edit"), 4);
  RegCloseKey(k);
  if (RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Machine", &k) != ERROR_SUCCESS) std::abort();
  RegCloseKey(k);
}

bool Import(const std::string &bytes) {
  std::vector<regtool::Op> ops;
  std::string error;
  if (!regtool::ParseRegFile(bytes, &ops, &error)) return false;
  int line;
  return regtool::ApplyOps(ops, &line) == ERROR_SUCCESS;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Setup();
  Reset();
  const std::vector<std::string> before = DumpAll();
  if (!Import(std::string(reinterpret_cast<const char *>(data), size))) {
    if (DumpAll() != before) std::abort();  // a refused or failed file changed something
    return 0;
  }
  const std::vector<std::string> imported = DumpAll();

  // Everything below the roots, exported as one file.
  std::string body, refused;
  for (HKEY root : kRoots) {
    std::vector<std::string> top;
    char sub[TOLVEN_REG_MAX_KEY_NAME + 1];
    for (DWORD i = 0; RegEnumKeyA(root, i, sub, sizeof sub) == ERROR_SUCCESS; ++i)
      top.push_back(sub);
    for (const std::string &t : top)
      if (regtool::ExportKey(root, t, &body, &refused) != ERROR_SUCCESS)
        std::abort();  // import made nothing export refuses
  }
  const std::string file = regtool::ExportFile(body);
  for (HKEY root : kRoots)
    if (RegDeleteTreeA(root, nullptr) != ERROR_SUCCESS) std::abort();
  if (!Import(file)) std::abort();          // what export writes, import takes
  if (DumpAll() != imported) std::abort();  // and gives back exactly
  return 0;
}
