// Ctrl+C in the About box and in the Technical Support dialog copies the support report:
// versions, platform, display, the search paths with their missing folders marked, the
// message catalogue found and the registry's files.
#include "suite_test.h"

#include <afx/afxtesting.h>
#include <test_env.h>
#include <tolven/Version.h>
#include <win32/hives.h>
#include <znlib/znAdir.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>

namespace afxtest = tolven::afxtest;

namespace {

#if TOLVEN32
constexpr const char kLibraryModule[] = "TOLVEN32.DLL";
#else
constexpr const char kLibraryModule[] = "TOLVEN73.DLL";
#endif
// Control numbers inside the two dialogs: the button in the About box that opens Technical
// Support, and the list there that receives the keys.
enum { kTechSupportButton = 8020, kAdirList = 8037 };

// A final newline adds no empty line: "a\nb\n" gives two entries. Empty lines in the middle are
// kept.
std::vector<std::string> LinesOf(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Has(const std::vector<std::string> &lines, const std::string &line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Returns the first match. When there is none, the text returned names the missing head, so a
// failed comparison tells which line was absent.
std::string StartingWith(const std::vector<std::string> &lines, const std::string &head) {
  for (const std::string &l : lines)
    if (l.compare(0, head.size(), head) == 0) return l;
  return "(no line " + head + ")";
}

// A result of 0 or one that does not fit the buffer counts as no conversion, and the host path is
// used as it is.
std::string PlatformForm(const std::string &host) {
  char buf[1024];
  DWORD n = tolvenPathFromHost(host.c_str(), buf, sizeof buf);
  return n > 0 && n < sizeof buf ? std::string(buf) : host;
}

// Each test runs with its own ADIR and PATH made of a real folder, a missing one and a plain file,
// so the expected report lines are known exactly. CopiedReport then drives the dialogs and returns
// what reached the clipboard.
class SupportReport : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char *v : {"ADIR", "PATH", "TOLVEN_PLATFORM"}) {
      const char *old = std::getenv(v);
      // The values are saved before anything is changed. An unset variable is kept as nullopt,
      // because restoring it as an empty string would not be the same.
      m_saved.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
    }
    namespace fs = std::filesystem;
    m_data = tolven::test::FreshDir("report_data");
    m_bin = tolven::test::FreshDir("report_bin");
    // This folder is never created; the reports must mark it as missing.
    m_missing = m_data + "/missing";
    m_file = m_data + "/plain.txt";
    tolven::test::WriteFile(m_file, "x");
    std::error_code ec;
    // The overload with an error code does not throw, so a catalogue that was not built is
    // reported with its path by the assertion below.
    fs::copy_file(SUITE_BUILD_CATALOGUE, m_data + "/znlib.zmb",
                  fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << "the built catalogue " << SUITE_BUILD_CATALOGUE << ": " << ec.message();
    setenv("PATH", (m_bin + ":" + m_missing).c_str(), 1);
    afxtest::ClearMessageBoxes();
  }
  void TearDown() override {
    for (auto &[name, value] : m_saved) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    // The search path is cached, so it is dropped once ADIR has its old value again; otherwise the
    // next test would still see this one's folders.
    znAdirReset();
  }
  void SetAdir(const std::string &value) {
    setenv("ADIR", value.c_str(), 1);
    znAdirReset();  // the library's search path is read once a process
  }
  // Ctrl+C in the About box (in Technical Support when inTech), then the clipboard.
  // With viaMenu, by the dialog's window menu (Alt+Space) instead.
  std::string CopiedReport(bool inTech, bool viaMenu = false) {
    CAmbrelOffice office;
    // Stays in place if no dialog action runs, so the caller's comparison fails with a readable
    // text.
    std::string report = "(nothing copied)";
    // Runs inside an open dialog. It takes the dialog and the window that receives the input
    // separately, since the key goes to a child control: the OK button or the folder list.
    auto copy = [&](CDialog *d, CWnd *where) {
      if (viaMenu) {
        std::vector<std::string> texts;
        for (const auto &line : afxtest::OpenSystemMenu(where))
          texts.push_back(line.separator ? "-" : line.text + "=" + std::to_string(line.id));
        EXPECT_EQ(texts,
                  (std::vector<std::string>{"&Close=" + std::to_string(SC_CLOSE), "-",
                                            "Copy Support &Report=" + std::to_string(0x7F10)}));
        EXPECT_TRUE(afxtest::ChooseSystemMenuItem(where, 0x7F10));
      } else {
        afxtest::PressKey(where, 'C', 0);  // a plain C copies nothing
        EXPECT_EQ(afxtest::ClipboardText(), "before");
        EXPECT_TRUE(afxtest::PressKey(where, 'C', afxtest::kControl));
      }
      report = afxtest::ClipboardText();
      EXPECT_TRUE(::IsWindowVisible(d->m_hWnd));  // copying closes nothing
    };
    // The clipboard gets a known text first, so that "nothing was copied" can be told from "the
    // report was copied". Seven bytes hold "before" and its zero. After SetClipboardData the
    // memory belongs to the system and must not be freed here.
    OpenClipboard(nullptr);
    EmptyClipboard();
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 7);
    std::memcpy(GlobalLock(mem), "before", 7);
    GlobalUnlock(mem);
    SetClipboardData(CF_TEXT, mem);
    CloseClipboard();
    // The actions are queued beforehand because DoHelpAbout returns only when its dialog has
    // closed. For Technical Support the click opens a second modal dialog within this action; the
    // second queued action copies and closes it, and only then does this one go on to close the
    // About box.
    afxtest::OnNextModal([&](CDialog *about) {
      if (inTech) {
        afxtest::Click(about, kTechSupportButton);
      } else {
        copy(about, about->GetDlgItem(IDOK));
      }
      afxtest::Click(about, IDOK);
    });
    if (inTech) {
      afxtest::OnNextModal([&](CDialog *tech) {
        copy(tech, tech->GetDlgItem(kAdirList));
        afxtest::Click(tech, IDOK);
      });
    }
    office.DoHelpAbout(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // An action still waiting would mean that an expected dialog never opened.
    EXPECT_EQ(0u, afxtest::PendingModalActions());
    return report;
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
  std::string m_data, m_bin, m_missing, m_file;
};

}  // namespace

// The same report from the window menu of either dialog, where it has an entry of its own.
TEST_F(SupportReport, TheWindowMenuOfEitherDialogCopiesItToo) {
  SetAdir(m_data);
  for (bool inTech : {false, true}) {
    SCOPED_TRACE(inTech ? "Technical Support" : "About box");
    // The report copied by menu serves as the reference for the key's report, so both routes must
    // give the same text, not just similar lines.
    const std::string byMenu = CopiedReport(inTech, true);
    EXPECT_EQ(byMenu, CopiedReport(inTech));
    EXPECT_EQ(byMenu.rfind("Support report\n", 0), 0u) << byMenu;
  }
}

TEST_F(SupportReport, CtrlCInEitherDialogCopiesTheReport) {
  // The blank before the third entry is deliberate: the report has to list that path without it.
  SetAdir(m_data + ";" + m_missing + "; " + m_file);
  for (bool inTech : {false, true}) {
    SCOPED_TRACE(inTech ? "Technical Support" : "About box");
    std::vector<std::string> lines = LinesOf(CopiedReport(inTech));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Support report");

    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
#if SUITE_TOOL_HAS_VERSION
    EXPECT_EQ(StartingWith(lines, "Tool: "), std::string("Tool: Test Tool 2.5 [") + exe + "]");
#else
    EXPECT_EQ(StartingWith(lines, "Tool: "),
              std::string("Tool: no version resource [") + exe + "]");
#endif
    char dll[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(GetModuleHandleA(kLibraryModule), dll, sizeof dll), 0u);
    CVersion library;
    // The expected name and version are read from the library's own version resource, so a new
    // release needs no change here.
    ASSERT_TRUE(library.Initialize(dll));
    std::string head = std::string("Library: ") + library.GetValue("ProductName") + " " +
                       library.GetValue("ProductVersion");
    std::string libraryLine = StartingWith(lines, "Library: ");
    EXPECT_EQ(libraryLine.compare(0, head.size(), head), 0) << libraryLine;
    EXPECT_NE(libraryLine.find(std::string("[") + dll + "] built "), std::string::npos)
        << libraryLine;

    // Checked only when the variable is set; otherwise the test has no expected value for the
    // display.
    if (const char *qpa = std::getenv("QT_QPA_PLATFORM")) {
      EXPECT_TRUE(Has(lines, std::string("Display: ") + qpa));
    }

    // Each search path in order, missing folders marked.
    auto adir = std::find(lines.begin(), lines.end(), "ADIR:");
    // The header and three entries must be there before they are indexed. If "ADIR:" was not
    // found, the distance is 0 and the test stops here instead of reading past the end.
    ASSERT_GE(lines.end() - adir, 4);
    EXPECT_EQ(adir[1], "  " + m_data);
    EXPECT_EQ(adir[2], "  " + m_missing + "  (does not exist)");
    EXPECT_EQ(adir[3], "  " + m_file + "  (not a folder)");
    auto path = std::find(lines.begin(), lines.end(), "PATH:");
    ASSERT_GE(lines.end() - path, 3);
    EXPECT_EQ(path[1], "  " + m_bin);
    EXPECT_EQ(path[2], "  " + m_missing + "  (does not exist)");

    // The catalogue along ADIR, with the version its header gives.
    std::string catalogue = StartingWith(lines, "Message catalogue: ");
    // rfind with position 0 tests only the start of the line, so the minor version and the rest
    // may vary.
    EXPECT_EQ(catalogue.rfind(
                  "Message catalogue: " + PlatformForm(m_data + "/znlib.zmb") + "  version 5.", 0),
              0u)
        << catalogue;
    EXPECT_NE(catalogue.find("\"5.0\""), std::string::npos) << catalogue;

    const std::string user = tolvenRegHivePath(HKEY_CURRENT_USER);
    EXPECT_TRUE(
        Has(lines, "Registry folder: " + std::filesystem::path(user).parent_path().string()));
    // Only the label and the path are fixed; text may follow the path on the hive lines.
    EXPECT_EQ(StartingWith(lines, "  HKEY_CURRENT_USER: ").rfind("  HKEY_CURRENT_USER: " + user, 0),
              0u);
    EXPECT_EQ(
        StartingWith(lines, "  HKEY_LOCAL_MACHINE: ")
            .rfind(std::string("  HKEY_LOCAL_MACHINE: ") + tolvenRegHivePath(HKEY_LOCAL_MACHINE),
                   0),
        0u);
  }
  EXPECT_TRUE(afxtest::MessageBoxes().empty());
}

// The platform as the process reports it, and the catalogue beside the library when it is
// not along ADIR.
TEST_F(SupportReport, PlatformAndCatalogueAsTheProcessFindsThem) {
  struct {
    const char *platform;  // null: unset
    const char *line;
  } cases[] = {
      {nullptr, "Platform: Windows NT 4.0 build 1381 Service Pack 6 (TOLVEN_PLATFORM not set)"},
      {"win95", "Platform: Windows 95 4.0 build 950 (TOLVEN_PLATFORM win95)"},
      {"win32s", "Platform: Win32s 3.10 build 0 (TOLVEN_PLATFORM win32s)"},
  };
  // ADIR holds nothing but a missing folder, so the catalogue cannot come from there and the one
  // beside the library has to be found.
  SetAdir(m_missing);
  // All three platforms are tried in one process, so each report must read the variable anew. The
  // null case unsets it explicitly, in case the surroundings had set it; TearDown restores the old
  // value.
  for (const auto &c : cases) {
    if (c.platform)
      setenv("TOLVEN_PLATFORM", c.platform, 1);
    else
      unsetenv("TOLVEN_PLATFORM");
    std::vector<std::string> lines = LinesOf(CopiedReport(false));
    EXPECT_TRUE(Has(lines, c.line)) << StartingWith(lines, "Platform: ");
    std::string catalogue = StartingWith(lines, "Message catalogue: ");
    // The configured path may contain "." or ".." parts. They are folded as text, without asking
    // the file system, to match the form the report prints.
    const std::string built =
        std::filesystem::path(SUITE_BUILD_CATALOGUE).lexically_normal().string();
    EXPECT_EQ(catalogue.rfind("Message catalogue: " + PlatformForm(built) + "  version 5.", 0), 0u)
        << catalogue;
  }
}
