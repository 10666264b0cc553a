// Reading a tool's two Tools menus, as the frame does at creation and after the Customize
// dialog, beside reading the same entries from a .reg export with a plain text parser.
// Each size runs both sides in the same run; "ns_per_entry" should stay flat from 10 to
// 1000 entries, and "ratio" is registry time / text-parser time.
#include <tolven/CustomFrameWnd.h>
#include <win32/windows.h>

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Entries are written under kKey while the frame is asked for kTool, so the last parts of the key
// must keep matching this name.
const char kTool[] = "BenchTool";
const char kKey[] = "Software\\Zentrava\\BenchTool\\Customize";
// Empty until the first Prepare; later sizes reuse the same directory.
std::string g_dir;

// Aborts on failure, because a value missing from the registry but present in the export would
// leave the two readers with different work.
void Put(HKEY k, const char *name, const std::string &text) {
  if (RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                     (DWORD)text.size()) != ERROR_SUCCESS)
    std::abort();
}

// Turns C:\tools into C:\\tools, which ReadExport undoes.
std::string Escape(const std::string &s) {
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

// Stores n entries, half in each menu, and writes the same entries as a .reg export.
std::string Prepare(int n) {
  // Done once, ahead of the registry calls below, since those delete and rewrite whole keys.
  if (g_dir.empty()) {
    char dir[] = "/tmp/tolven-bench-XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    g_dir = dir;
    setenv("TOLVEN_REGISTRY_DIR", dir, 1);
    tolvenRegCloseHives();
  }
  std::ostringstream reg;
  reg << "Windows Registry Editor Version 5.00\r\n";
  for (auto [root, rootName] : {std::pair{HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
                                std::pair{HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"}}) {
    // Removes what a previous size stored. The result is ignored because on the first run there
    // may be nothing to delete.
    RegDeleteTreeA(root, "Software\\Zentrava");
    // The second menu takes the remainder, so the counts add up to n even when it is odd: 11 gives
    // 5 and 6.
    int count = root == HKEY_CURRENT_USER ? n / 2 : n - n / 2;
    HKEY k;
    if (RegCreateKeyA(root, kKey, &k) != ERROR_SUCCESS) std::abort();
    Put(k, "NUM_MENUS", std::to_string(count));
    reg << "\r\n[" << rootName << "\\" << kKey << "]\r\n\"NUM_MENUS\"=\"" << count << "\"\r\n";
    for (int i = 0; i < count; ++i) {
      std::string sub = "Menu_" + std::to_string(i);
      const std::string values[4] = {"Tool " + std::to_string(i),
                                     "C:\\tools\\bin\\tool" + std::to_string(i) + ".exe",
                                     "-project $PROJDIR -v", "$PROJDIR"};
      const char *names[4] = {"MenuText", "MenuCommand", "MenuArguments", "MenuInitialDir"};
      HKEY e;
      if (RegCreateKeyA(k, sub.c_str(), &e) != ERROR_SUCCESS) std::abort();
      reg << "\r\n[" << rootName << "\\" << kKey << "\\" << sub << "]\r\n";
      for (int v = 0; v < 4; ++v) {
        Put(e, names[v], values[v]);
        reg << "\"" << names[v] << "\"=\"" << Escape(values[v]) << "\"\r\n";
      }
      RegCloseKey(e);
    }
    RegCloseKey(k);
  }
  std::string path = g_dir + "/menus" + std::to_string(n) + ".reg";
  // Binary mode keeps the line ends as written. The temporary stream is closed at the end of this
  // statement, so the file is complete before its path is returned.
  std::ofstream(path, std::ios::binary) << reg.str();
  return path;
}

// The peer: a .reg file parsed line by line into keys and string values, then the menus
// assembled as the frame assembles them (dense numbers, user entries first).
int ReadExport(const std::string &path, CMenuItemArray &user, CMenuItemArray &common) {
  std::ifstream in(path, std::ios::binary);
  std::map<std::string, std::map<std::string, std::string>> keys;
  // Points into the map, which is sound because later insertions into a std::map do not move
  // existing elements.
  std::map<std::string, std::string> *current = nullptr;
  std::string line;
  while (std::getline(in, line)) {
    // getline splits at the line feed and leaves the carriage return, which would otherwise hide
    // the closing bracket or quote from the tests below.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
      current = &keys[line.substr(1, line.size() - 2)];
    } else if (current && line.size() > 4 && line.front() == '"') {
      // Finds the end of the name and the start of the value together. For "MenuText"="Tool 3" eq
      // is 9, so the name is the 8 characters from 1 and the value starts at 12.
      size_t eq = line.find("\"=\"");
      if (eq == std::string::npos) continue;
      std::string value;
      // Stops before the closing quote. A backslash is skipped and the character after it taken as
      // it is, unless that character would be the closing quote itself.
      for (size_t i = eq + 3; i + 1 < line.size(); ++i) {
        if (line[i] == '\\' && i + 2 < line.size()) ++i;
        value += line[i];
      }
      (*current)[line.substr(1, eq - 1)] = value;
    }
  }
  // Numbering runs on from the user menu into the common one: 10 entries give 9000 to 9004 and
  // then 9005 to 9009.
  UINT next = 9000;
  for (auto [rootName, array] :
       {std::pair<const char *, CMenuItemArray *>{"HKEY_CURRENT_USER", &user},
        std::pair<const char *, CMenuItemArray *>{"HKEY_LOCAL_MACHINE", &common}}) {
    std::string base = std::string(rootName) + "\\" + kKey;
    auto menu = keys.find(base);
    if (menu == keys.end()) continue;
    // A missing or non-numeric count yields 0, so that menu stays empty.
    int count = std::atoi(menu->second["NUM_MENUS"].c_str());
    for (int i = 0; i < count; ++i) {
      auto e = keys.find(base + "\\Menu_" + std::to_string(i));
      // A gap in the stored entries leaves none in the ids, as next moves on only when an item is
      // added.
      if (e == keys.end()) continue;
      auto &v = e->second;
      // The array holds plain pointers, so the caller must free the items with Clear. A value
      // absent from the file is read as an empty string.
      auto *item = new CMenuItem(v["MenuText"].c_str(), v["MenuCommand"].c_str(),
                                 v["MenuArguments"].c_str(), v["MenuInitialDir"].c_str());
      item->m_nID = next++;
      array->Add(item);
    }
  }
  return (int)(next - 9000);
}

void Clear(CMenuItemArray &a) {
  for (int i = 0; i < a.GetSize(); ++i) delete a.GetAt(i);
  a.SetSize(0);
}

void BM_ReadBothMenus(benchmark::State &state) {
  const int n = (int)state.range(0);
  // The entries must be in place before the frame is created and asked for its menus.
  std::string path = Prepare(n);
  CCustomFrameWnd frame;
  frame.CreateCustomMenu(kTool, 1);
  double tOurs = 0, tPeer = 0;
  int64_t reads = 0;
  for (auto _ : state) {
    auto a = Clock::now();
    frame.BuildToolsMenu();
    auto b = Clock::now();
    CMenuItemArray user, common;
    int got = ReadExport(path, user, common);
    auto c = Clock::now();
    // Guards against comparing unequal work: both sides must have found all n entries. It runs
    // after the last clock reading, as does the freeing below.
    if (got != n || frame.GetMenuArray()->GetSize() + frame.GetSystemMenuArray()->GetSize() != n) {
      state.SkipWithError("the two readers disagree");
      break;
    }
    Clear(user);
    Clear(common);
    tOurs += std::chrono::duration<double>(b - a).count();
    tPeer += std::chrono::duration<double>(c - b).count();
    ++reads;
  }
  state.SetItemsProcessed(reads * n);
  // Seconds to nanoseconds per entry: 0.002 s for 20 reads of 100 entries is 1000 ns.
  state.counters["ns_per_entry"] = 1e9 * tOurs / (double)(reads * n);
  state.counters["reg_file_ns_per_entry"] = 1e9 * tPeer / (double)(reads * n);
  state.counters["ratio"] = tOurs / tPeer;
}
BENCHMARK(BM_ReadBothMenus)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
