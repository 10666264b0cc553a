// Helpers of the frame tests: Tools menus written and read straight in the registry, paths
// in the platform's form, settings that a test changes and puts back.
#ifndef TOLVEN_TESTS_FRAME_FRAME_FIXTURE_H
#define TOLVEN_TESTS_FRAME_FRAME_FIXTURE_H
#include <afx/afxtesting.h>
#include <tolven/CustomFrameWnd.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace frametest {

// One entry as the registry holds it.
struct Entry {
  std::string text, command, arguments, dir;
  bool operator==(const Entry &) const = default;
};

std::string MenuKey(const std::string &tool);  // Software\Zentrava\<tool>\Customize
// Writes a value as the system does (no terminator), or with one when asked.
void PutText(HKEY root, const std::string &key, const std::string &name, const std::string &text,
             bool terminator = false);
void PutEntry(HKEY root, const std::string &tool, int index, const Entry &e);
void PutMenu(HKEY root, const std::string &tool, const std::vector<Entry> &entries);
// The stored text, or nothing when the value is missing.
std::optional<std::string> GetText(HKEY root, const std::string &key, const std::string &name);
bool KeyExists(HKEY root, const std::string &key);
// The menu as NUM_MENUS and the Menu_n subkeys say; entries that cannot be read are left out.
std::vector<Entry> ReadMenu(HKEY root, const std::string &tool);
// Removes everything below Software\Zentrava in the three roots.
void ClearRegistry();

std::string PlatformPath(const std::string &hostPath);
// A new directory below the test tree, as a host path.
std::string NewDir(const std::string &name);
// A file below dir with the given mode (0755 for a program).
std::string MakeFile(const std::string &dir, const std::string &name, const std::string &text,
                     unsigned mode = 0644);

// An environment variable set for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char *name, const char *value);
  ~ScopedEnv();

 private:
  std::string m_name;
  std::optional<std::string> m_old;
};

std::vector<std::string> BoxTexts();  // texts of the message boxes shown so far

}  // namespace frametest

// Rectangles print as their edges in failure messages.
inline void PrintTo(const CRect &r, std::ostream *os) {
  *os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

namespace frametest {
inline void PrintTo(const Entry &e, std::ostream *os) {
  *os << "{\"" << e.text << "\", \"" << e.command << "\", \"" << e.arguments << "\", \"" << e.dir
      << "\"}";
}
}  // namespace frametest

#endif
