// The frame window under the offscreen platform: Tools entries placed into whichever menu
// bar is current, their dispatch, the start of a real program, and the window placement.
#include "frame_fixture.h"

#include <gtest/gtest.h>
#include <test_env.h>
#include <win32/crt.h>
#include <win32/windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

using namespace frametest;
using namespace tolven::afxtest;

namespace {

// Both sides use this name: MainWindow passes it to CreateCustomMenu and the tests pass it to
// PutMenu. If the two differed, the frame would read another key and show no entries.
const char kTool[] = "WindowTool";
// The active project directory is stored here, beside the tool's own menu key and not below it.
// SetProjectDir writes it, and one test creates the key without that value.
const char kSuiteKey[] = "Software\\Zentrava\\Ambrel_Office";
// ID_ANCHOR is the number given to CreateCustomMenu, so it marks where the entries go. All of
// these lie well below 9000, where the Tools entries start.
enum { ID_ANCHOR = 300, ID_BELOW = 301, ID_KEEP = 302, ID_BETWEEN = 303, ID_NEW = 304 };

// Records every text handed to the hook, then answers with the test's own function or, when none
// is set, with the base class. Tests can so check both the order of the calls and the effect of an
// answer.
class CToolFrame : public CCustomFrameWnd {
 public:
  // Left empty, the base class does the replacing. A function set here returns a raw pointer that
  // is read after it returns, so the text must outlive the call.
  std::function<char *(const char *)> preprocess;
  std::vector<std::optional<std::string>> calls;  // what PreprocessArguments was given
  char *PreprocessArguments(const char *text) override {
    // A null text is kept as nullopt, because a missing directory and an empty one are different
    // results here and std::string cannot be built from null.
    calls.push_back(text ? std::optional<std::string>(text) : std::nullopt);
    return preprocess ? preprocess(text) : CCustomFrameWnd::PreprocessArguments(text);
  }
};

// The frame's own bar: File, then Tools with the anchor and an item below it.
HMENU FrameBar() {
  CMenu bar, file, tools;
  bar.CreateMenu();
  file.CreatePopupMenu();
  file.AppendMenu(MF_STRING, ID_NEW, "&New");
  tools.CreatePopupMenu();
  tools.AppendMenu(MF_STRING, ID_ANCHOR, "&Customize...");
  // This item is gone once the popup has been opened: the entries take the place of everything
  // below the anchor.
  tools.AppendMenu(MF_STRING, ID_BELOW, "Below the anchor");
  // Detach hands the popup to the bar. Without it the CMenu destructor would destroy the popup on
  // return while the bar still refers to it.
  bar.AppendMenu(MF_POPUP, (UINT_PTR)file.Detach(), "&File");
  bar.AppendMenu(MF_POPUP, (UINT_PTR)tools.Detach(), "&Tools");
  return bar.Detach();
}

// A document type's bar: the anchor in two popups, twice in the right one.
HMENU DocumentBar() {
  CMenu bar, file, tools;
  bar.CreateMenu();
  file.CreatePopupMenu();
  // This anchor must stay without entries. The test opens this popup and expects both of its lines
  // unchanged, since the popup further right holds the anchor too.
  file.AppendMenu(MF_STRING, ID_ANCHOR, "File anchor");
  file.AppendMenu(MF_STRING, ID_KEEP, "Kept");
  tools.CreatePopupMenu();
  tools.AppendMenu(MF_STRING, ID_ANCHOR, "First anchor");
  // Stays in place, because the entries follow the last anchor of the popup. Only what stands
  // below that one is replaced.
  tools.AppendMenu(MF_STRING, ID_BETWEEN, "Between");
  tools.AppendMenu(MF_STRING, ID_ANCHOR, "Last anchor");
  tools.AppendMenu(MF_STRING, ID_BELOW, "Removed");
  bar.AppendMenu(MF_POPUP, (UINT_PTR)file.Detach(), "&File");
  bar.AppendMenu(MF_POPUP, (UINT_PTR)tools.Detach(), "&Tools");
  return bar.Detach();
}

struct MainWindow {
  // Declared first, so it is built before the frame and still alive while the destructor body
  // destroys the window, which saves the placement through the profile.
  CWinApp app{"FrameWindowTool"};
  CToolFrame *frame = new CToolFrame;
  HMENU bar = FrameBar();
  HWND hWnd = nullptr;  // the frame deletes itself with its window
  explicit MainWindow(bool show = true) {
    // Has to come before the menu is opened: until this call the frame's Tools operations do
    // nothing.
    frame->CreateCustomMenu(kTool, ID_ANCHOR);
    // Position 30, 40 and size 500 by 400 are what a window keeps when no stored placement is
    // applied.
    EXPECT_TRUE(frame->CreateEx(0, "AfxFrame", "Main", WS_OVERLAPPEDWINDOW, 30, 40, 500, 400,
                                nullptr, bar));
    hWnd = frame->m_hWnd;
    // The menu an MDI frame goes back to when no child is active. LoadFrame would set it, but the
    // frame is made with CreateEx here.
    frame->m_hMenuDefault = bar;
    app.m_pMainWnd = frame;
    // The first showing is what restores a stored placement. Passing false leaves that moment to
    // the test.
    if (show) frame->ShowWindow(SW_SHOW);
  }
  ~MainWindow() {
    // Asks the window handle and not the frame, because a test may already have destroyed the
    // window and the frame object with it.
    if (::IsWindow(hWnd)) frame->DestroyWindow();  // the frame takes its menu bar along
  }
};

// Reduces a popup to one string per line, with "-" for a separator, so that a whole menu compares
// in one expectation.
std::vector<std::string> Texts(const std::vector<MenuLine> &lines) {
  std::vector<std::string> out;
  for (auto &l : lines) out.push_back(l.separator ? "-" : l.text);
  return out;
}

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearRegistry();
    ClearMessageBoxes();
  }
};

TEST_F(Window, ToolsEntriesFollowTheAnchorOfTheCurrentBar) {
  PutMenu(HKEY_CURRENT_USER, kTool,
          {{"U1", "a", "", ""}, {"U2", "b", "", ""}, {"U3", "c", "", ""}});
  PutMenu(HKEY_LOCAL_MACHINE, kTool, {{"C1", "d", "", ""}, {"C2", "e", "", ""}});
  MainWindow w;
  std::vector<MenuLine> tools = OpenMenu(w.frame, 1);
  EXPECT_EQ(Texts(tools), (std::vector<std::string>{"&Customize...", "-", "C1 (common)",
                                                    "C2 (common)", "-", "U1", "U2", "U3"}));
  std::vector<UINT> ids;
  for (auto &l : tools) ids.push_back(l.id);
  // Numbers follow the reading order, not the display order. Three user entries take 9000 to 9002,
  // so the common ones get 9003 and 9004 although they stand above. Separators have number 0.
  EXPECT_EQ(ids, (std::vector<UINT>{ID_ANCHOR, 0, 9003, 9004, 0, 9000, 9001, 9002}));
  // Opening again rebuilds rather than appends.
  EXPECT_EQ(OpenMenu(w.frame, 1).size(), tools.size());

  auto *doc = new CMDIChildWnd;
  doc->m_hMenuShared = DocumentBar();
  ASSERT_TRUE(doc->Create(nullptr, "Doc", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                          CFrameWnd::rectDefault, w.frame));
  ProcessEvents(0);
  // Stops the test if the child's bar has not become current, since the openings below would
  // otherwise look at the frame's own bar again.
  ASSERT_EQ(::GetMenu(w.frame->m_hWnd), doc->m_hMenuShared);
  EXPECT_EQ(Texts(OpenMenu(w.frame, 0)), (std::vector<std::string>{"File anchor", "Kept"}));
  EXPECT_EQ(Texts(OpenMenu(w.frame, 1)),
            (std::vector<std::string>{"First anchor", "Between", "Last anchor", "-", "C1 (common)",
                                      "C2 (common)", "-", "U1", "U2", "U3"}));
  // Copied first because the child object goes away with its window. The child does not destroy a
  // shared menu, so the test has to.
  HMENU shared = doc->m_hMenuShared;
  doc->DestroyWindow();
  ::DestroyMenu(shared);
}

#ifdef TOLVEN_REG
// Another program changes both menus while the tool runs: the next opening shows them.
TEST_F(Window, MenusChangedByAnotherProgramShowAtTheNextOpening) {
  PutMenu(HKEY_CURRENT_USER, kTool, {{"U1", "a", "", ""}});
  MainWindow w;
  EXPECT_EQ(Texts(OpenMenu(w.frame, 1)), (std::vector<std::string>{"&Customize...", "-", "U1"}));

  const std::string key = std::string("Software\\Zentrava\\") + kTool + "\\Customize";
  const std::string reg = tolven::test::TestDir() + "/menus.reg";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the import reads it. Only Menu_1 is written for the user: Menu_0 is already there, and
  // the new count of 2 covers both.
  std::ofstream(reg) << "REGEDIT4\n\n"
                     << "[HKEY_CURRENT_USER\\" << key << "]\n\"NUM_MENUS\"=\"2\"\n\n"
                     << "[HKEY_CURRENT_USER\\" << key << "\\Menu_1]\n"
                     << "\"MenuText\"=\"U2\"\n\"MenuCommand\"=\"b\"\n"
                     << "\"MenuArguments\"=\"\"\n\"MenuInitialDir\"=\"\"\n\n"
                     << "[HKEY_LOCAL_MACHINE\\" << key << "]\n\"NUM_MENUS\"=\"1\"\n\n"
                     << "[HKEY_LOCAL_MACHINE\\" << key << "\\Menu_0]\n"
                     << "\"MenuText\"=\"C1\"\n\"MenuCommand\"=\"c\"\n"
                     << "\"MenuArguments\"=\"\"\n\"MenuInitialDir\"=\"\"\n";
  // The import runs in a process of its own, so the frame can only learn of the change by reading
  // the registry again when the menu opens.
  const std::string command = std::string(TOLVEN_REG) + " import '" + reg + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(Texts(OpenMenu(w.frame, 1)),
            (std::vector<std::string>{"&Customize...", "-", "C1 (common)", "-", "U1", "U2"}));
}
#endif

TEST_F(Window, SeparatorsOnlyForGroupsWithEntries) {
  // The last case has no entries at all: no separator is added, yet the item below the anchor
  // still disappears.
  struct Case {
    std::vector<Entry> user, common;
    std::vector<std::string> popup;
  } cases[] = {
      {{{"U1", "a", "", ""}}, {}, {"&Customize...", "-", "U1"}},
      {{}, {{"C1", "a", "", ""}}, {"&Customize...", "-", "C1 (common)"}},
      {{}, {}, {"&Customize..."}},
  };
  for (const Case &c : cases) {
    ClearRegistry();
    PutMenu(HKEY_CURRENT_USER, kTool, c.user);
    PutMenu(HKEY_LOCAL_MACHINE, kTool, c.common);
    MainWindow w;
    EXPECT_EQ(Texts(OpenMenu(w.frame, 1)), c.popup);
  }
}

TEST_F(Window, CommandsUpTo9100AreDispatchedAndLaterOnesShowDisabled) {
  std::vector<Entry> many;
  // 102 entries take the numbers 9000 to 9101, so exactly one lies beyond the last number that is
  // dispatched.
  for (int i = 0; i < 102; ++i)
    many.push_back({"T" + std::to_string(i), "C:\\missing\\t" + std::to_string(i), "", ""});
  PutMenu(HKEY_CURRENT_USER, kTool, many);
  MainWindow w;
  std::vector<MenuLine> tools = OpenMenu(w.frame, 1);
  // The two extra lines are the anchor and the separator, so index 2 is entry 9000 and the last
  // but one is 9100.
  ASSERT_EQ(tools.size(), 2u + 102u);
  EXPECT_TRUE(tools[2].enabled);
  EXPECT_EQ(tools.back().id, 9101u);
  EXPECT_FALSE(tools.back().enabled);
  EXPECT_TRUE(tools[tools.size() - 2].enabled);
  EXPECT_FALSE(ChooseMenuItem(w.frame, 1, 9101));
  EXPECT_TRUE(MessageBoxes().empty());
  // A dispatched entry is checked first: its program is missing.
  ASSERT_TRUE(ChooseMenuItem(w.frame, 1, 9100));
  ASSERT_EQ(MessageBoxes().size(), 1u);
  // Position 0 makes rfind a test for the beginning only, as the text ends with whatever PATH
  // holds. Number 9100 is entry 100, hence t100.
  EXPECT_EQ(MessageBoxes()[0].text.rfind(
                "The command C:\\missing\\t100 does not exist, check path\nPATH=", 0),
            0u);
}

TEST_F(Window, EveryToolsEntryPromptsWithItsOwnCommandLine) {
  std::vector<Entry> many;
  for (int i = 0; i < 23; ++i)
    many.push_back({"T" + std::to_string(i), "prog" + std::to_string(i), "", ""});
  // The expected prompt for 9022 keeps the two blanks inside the arguments and loses the one at
  // the end.
  many[22].arguments = "-x  y ";
  PutMenu(HKEY_CURRENT_USER, kTool, many);
  // 23 user entries fill 9000 to 9022, which makes this common entry 9023.
  PutMenu(HKEY_LOCAL_MACHINE, kTool, {{"C", "C:\\bin\\common", "all", ""}});
  MainWindow w;
  // 9021 and 9022 are also numbers of the About box's texts in the library's string table.
  const std::pair<UINT, std::string> cases[] = {{9000, "prog0"},
                                                {9020, "prog20"},
                                                {9021, "prog21"},
                                                {9022, "prog22 -x  y"},
                                                {9023, "C:\\bin\\common all"}};
  for (auto &[id, prompt] : cases) EXPECT_EQ(HoverMenuItem(w.frame, 1, id), prompt) << id;
}

// ---- running a Tools program ----

class Run : public Window {
 protected:
  void SetUp() override {
    // The base version has to be called by hand, or the registry and message boxes of the previous
    // test would still be there.
    Window::SetUp();
    std::string bin = NewDir("bin");
    std::filesystem::copy_file(FRAME_PROBE, bin + "/frame_probe");
    std::filesystem::permissions(bin + "/frame_probe", std::filesystem::perms(0755));
    // PATH holds nothing but this directory, so the bare name frame_probe can only resolve to the
    // copy made above.
    path.emplace("PATH", PlatformPath(bin).c_str());
    out = NewDir("out") + "/probe.txt";
    probeOut.emplace("FRAME_PROBE_OUT", out.c_str());
    char cwd[MAX_PATH];
    ASSERT_TRUE(_getcwd(cwd, sizeof cwd));
    toolCwd = cwd;
  }
  // Chooses the entry and gives the probe's command line and working directory.
  std::pair<std::string, std::string> RunEntry(MainWindow &w, UINT id) {
    // Without this a second run in the same test could read the result of the first and pass on
    // old data.
    std::filesystem::remove(out);
    EXPECT_TRUE(ChooseMenuItem(w.frame, 1, id));
    std::string line, dir;
    // The program runs on its own, so the file is opened afresh at each try until all three lines
    // can be read. The third goes into the member output, not into the returned pair.
    EXPECT_TRUE(WaitFor([&] {
      std::ifstream in(out);
      return std::getline(in, line) && std::getline(in, dir) && std::getline(in, output);
    }));
    return {line, dir};
  }
  void SetProjectDir(const std::string &dir) {
    PutText(HKEY_CURRENT_USER, kSuiteKey, "ActiveProjectDir", dir);
  }
  // Optional, because the values depend on directories that exist only once SetUp has made them.
  std::optional<ScopedEnv> path, probeOut;
  std::string out, toolCwd;
  std::string output;  // what the probe's standard output was: "null" or "other"
};

TEST_F(Run, ABareProgramNameStartsInTheActiveProjectDirectory) {
  std::string project = PlatformPath(NewDir("project"));
  SetProjectDir(project);
  PutMenu(HKEY_CURRENT_USER, kTool,
          {{"Two", "frame_probe", "two words", ""}, {"None", "frame_probe", "", ""}});
  MainWindow w;
#if TOLVEN32
  const std::string where = toolCwd;  // the earlier build never looks the project up
#else
  const std::string where = project;
#endif
  // The command line starts with the name as entered, not with the path found for it. Without
  // arguments no blank follows the name.
  EXPECT_EQ(RunEntry(w, 9000), std::make_pair(std::string("frame_probe two words"), where));
  EXPECT_EQ(RunEntry(w, 9001), std::make_pair(std::string("frame_probe"), where));
  EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(Run, OnWindows95TheProgramStartsWithNullStandardHandles) {
  PutMenu(HKEY_CURRENT_USER, kTool, {{"Probe", "frame_probe", "", ""}});
  MainWindow w;
  RunEntry(w, 9000);  // elsewhere the program inherits this test program's output
  // If the normal run already reports "null", the second run could not show a difference, so the
  // test gives no verdict.
  if (output == "null") GTEST_SKIP() << "this program's output is the null device itself";
  ScopedEnv platform("TOLVEN_PLATFORM", "win95");
  RunEntry(w, 9000);
  EXPECT_EQ(output, "null");
}

TEST_F(Run, ACommandPathWithBlanksRunsTheCheckedFileAndSeesItsOwnText) {
  std::string spaced = NewDir("dir with blank");
  // The blank is in the file name as well as in the directory, so cutting the command at either
  // one would miss the file.
  std::filesystem::copy_file(FRAME_PROBE, spaced + "/frame probe");
  std::filesystem::permissions(spaced + "/frame probe", std::filesystem::perms(0755));
  std::string command = PlatformPath(spaced + "/frame probe");
  std::string start = PlatformPath(NewDir("start"));
  PutMenu(HKEY_CURRENT_USER, kTool, {{"Spaced", command, "-v", start}});
  MainWindow w;
  // The program sees the command as entered, with no quotes around it in spite of its blanks.
  EXPECT_EQ(RunEntry(w, 9000), std::make_pair(command + " -v", start));
}

// The placeholder the dialog accepts runs without a tool's own hook: the base puts the active
// project's directory in its place, in the arguments and (current build) the directory.
TEST_F(Run, TheBaseHookPutsTheProjectDirectoryForItsPlaceholder) {
  std::string project = PlatformPath(NewDir("placeholder project"));
  SetProjectDir(project);
#if TOLVEN32
  const char *dirText = "";  // the earlier build takes no placeholder for the directory
#else
  const char *dirText = "$PROJDIR";
#endif
  PutMenu(HKEY_CURRENT_USER, kTool,
          {{"Probe", "frame_probe", "$PROJDIR\\top.sch -o $PROJDIR", dirText},
           {"Block", "frame_probe", "$BLOCKDIR", ""}});
  MainWindow w;
  auto [line, dir] = RunEntry(w, 9000);
  EXPECT_EQ(line, "frame_probe " + project + "\\top.sch -o " + project);
#if !TOLVEN32
  EXPECT_EQ(dir, project);
#endif
  EXPECT_EQ(RunEntry(w, 9001).first, "frame_probe $BLOCKDIR");  // the tool's to replace
}

TEST_F(Run, TheInitialDirectoryWhenTheEntryHasNone) {
  std::string project = PlatformPath(NewDir("project"));
  struct Case {
    const char *name;
    std::function<void()> suite;
    // Empty means the hook is handed a null pointer. The program then starts in the test's own
    // directory, the same place as with no suite key, but there the hook is given that directory
    // as text.
    std::optional<std::string> offered;  // the directory PreprocessArguments is given
  } cases[] = {
      {"active project directory", [&] { SetProjectDir(project); }, project},
      {"suite key without a project directory",
       [] { PutText(HKEY_CURRENT_USER, kSuiteKey, "ActiveProject", "p"); }, std::nullopt},
      {"no suite key", [] {}, toolCwd},
  };
  for (const Case &c : cases) {
    ClearRegistry();
    c.suite();
    PutMenu(HKEY_CURRENT_USER, kTool, {{"Probe", "frame_probe", "$PROJDIR", ""}});
    MainWindow w;
    w.frame->preprocess = [](const char *t) -> char * {
      // Static, since the frame uses the returned pointer after the function has ended. Any other
      // text, null included, goes back unchanged.
      static char replaced[] = "replaced";
      return t && std::string(t) == "$PROJDIR" ? replaced : const_cast<char *>(t);
    };
    auto [line, dir] = RunEntry(w, 9000);
    EXPECT_EQ(line, "frame_probe replaced") << c.name;
#if TOLVEN32
    EXPECT_EQ(w.frame->calls, (std::vector<std::optional<std::string>>{"$PROJDIR"})) << c.name;
    EXPECT_EQ(dir, toolCwd) << c.name;
#else
    // The hook is called twice, first for the arguments and then for the directory. The other
    // build calls it for the arguments only.
    EXPECT_EQ(w.frame->calls, (std::vector<std::optional<std::string>>{"$PROJDIR", c.offered}))
        << c.name;
    EXPECT_EQ(dir, c.offered ? *c.offered : toolCwd) << c.name;
#endif
  }
}

TEST_F(Run, NullArgumentsFromTheHookDropTheCommand) {
  PutMenu(HKEY_CURRENT_USER, kTool, {{"Probe", "frame_probe", "x", ""}});
  MainWindow w;
  w.frame->preprocess = [](const char *) -> char * { return nullptr; };
  // RunEntry cannot be used here, as it waits for output that a dropped command never writes. The
  // choice itself still counts as dispatched.
  ASSERT_TRUE(ChooseMenuItem(w.frame, 1, 9000));
  // One call only: after null arguments the directory is not put to the hook any more, and no
  // message appears.
  EXPECT_EQ(w.frame->calls, (std::vector<std::optional<std::string>>{"x"}));
  EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(Run, AFileThatIsNoProgramShowsTheSystemsText) {
  // Marked executable so that the entry passes the check of its program and fails only when it is
  // started.
  std::string text = PlatformPath(MakeFile(NewDir("notes"), "notes.txt", "just text\n", 0755));
  PutMenu(HKEY_CURRENT_USER, kTool, {{"Notes", text, "", ""}});
  MainWindow w;
  ASSERT_TRUE(ChooseMenuItem(w.frame, 1, 9000));
  ASSERT_EQ(MessageBoxes().size(), 1u);
  char *sys = nullptr;
  ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr,
                           ERROR_BAD_EXE_FORMAT, 0, reinterpret_cast<LPSTR>(&sys), 0, nullptr),
            0u);
  // The system's text without its closing line break.
  std::string sysText = sys;
  // Makes sure the two characters cut off below really are the line break.
  ASSERT_EQ(sysText.substr(sysText.size() - 2), "\r\n");
  EXPECT_EQ(MessageBoxes()[0].text,
            "Error executing program\n" + sysText.substr(0, sysText.size() - 2));
  EXPECT_EQ(MessageBoxes()[0].type & 0xF0, (UINT)MB_ICONSTOP);
  // FORMAT_MESSAGE_ALLOCATE_BUFFER leaves the buffer to the caller to free.
  LocalFree(sys);
}

// ---- window placement ----

class Placement : public Window {
 protected:
  void Store(int showCmd, int x1, int y1, int x2, int y2) {
    // Bears the same name as the app in MainWindow, so the values land where the frame looks for
    // them. x2 and y2 are the right and bottom edges, not a size.
    CWinApp app("FrameWindowTool");
    for (auto [name, v] : {std::pair<const char *, int>{"flags", 0},
                           {"showCmd", showCmd},
                           {"x1", x1},
                           {"y1", y1},
                           {"x2", x2},
                           {"y2", y2}})
      app.WriteProfileInt("Version 1.0", name, v);
  }
  static CRect Normal(CWnd *w) {
    WINDOWPLACEMENT wp = {};
    // GetWindowPlacement requires the length to be set beforehand. The normal position is the
    // restored rectangle, even while the window is maximised.
    wp.length = sizeof wp;
    w->GetWindowPlacement(&wp);
    return wp.rcNormalPosition;
  }
  // Fixes the size that the edge cases count from, such as 800 less an icon's width.
  ScopedEnv screen{"TOLVEN_SCREEN", "800x600"};
};

TEST_F(Placement, RestoredAtTheFirstShowingOnly) {
  // applied tells whether the stored rectangle is taken over. When it is refused, the window must
  // stand where it was created.
  struct Case {
    const char *name;
    int showCmd, x1, y1;
    bool applied, zoomed, visible;
    bool settled = true;  // false: the presenter's showing decides the outcome, see below
  } cases[] = {
#if TOLVEN32
    {"maximised comes back normal", SW_SHOWMAXIMIZED, 10, 20, true, false, true},
    // Hidden by a placement applied inside the first WM_SHOWWINDOW of a showing: the
    // presenter completes the showing afterwards, so only the state is asked here.
    {"minimised is not restored minimised", SW_SHOWMINIMIZED, 10, 20, true, false, false, false},
#else
    {"maximised", SW_SHOWMAXIMIZED, 10, 20, true, true, true},
    {"minimised comes back normal", SW_SHOWMINIMIZED, 10, 20, true, false, true},
#endif
    {"normal", SW_SHOWNORMAL, 10, 20, true, false, true},
    {"left edge beyond the screen less an icon", SW_SHOWNORMAL,
     800 - GetSystemMetrics(SM_CXICON) + 1, 20, false, false, true},
    {"top edge beyond the screen less an icon", SW_SHOWNORMAL, 10,
     600 - GetSystemMetrics(SM_CYICON) + 1, false, false, true},
    {"left edge at the screen less an icon", SW_SHOWNORMAL, 800 - GetSystemMetrics(SM_CXICON), 20,
     true, false, true},
    // The same rule at the left and the top edge: an icon's width or height of the window
    // must stay on the screen.
    {"right edge before an icon's width", SW_SHOWNORMAL, GetSystemMetrics(SM_CXICON) - 301, 20,
     false, false, true},
    {"far off the left edge", SW_SHOWNORMAL, -3000, 20, false, false, true},
    {"bottom edge above an icon's height", SW_SHOWNORMAL, 10, GetSystemMetrics(SM_CYICON) - 201,
     false, false, true},
    {"far off the top edge", SW_SHOWNORMAL, 10, -3000, false, false, true},
    {"an icon's width left on the screen", SW_SHOWNORMAL, GetSystemMetrics(SM_CXICON) - 300, 20,
     true, false, true},
    {"an icon's height left on the screen", SW_SHOWNORMAL, 10, GetSystemMetrics(SM_CYICON) - 200,
     true, false, true},
  };
  // Where the tool puts the window when nothing is stored.
  CRect created;
  {
    MainWindow fresh;
    created = Normal(fresh.frame);
  }
  for (const Case &c : cases) {
    // Replaces what the previous window saved as it was destroyed. Each rectangle is 300 by 200,
    // so a left edge at an icon's width less 301 leaves the right edge one pixel short and is
    // refused, while less 300 just reaches it and is accepted.
    Store(c.showCmd, c.x1, c.y1, c.x1 + 300, c.y1 + 200);
    MainWindow w;
    CRect stored(c.x1, c.y1, c.x1 + 300, c.y1 + 200);
    EXPECT_EQ(w.frame->IsZoomed() != 0, c.zoomed) << c.name;
    EXPECT_FALSE(w.frame->IsIconic()) << c.name;
    // The checks above hold in any case; position and visibility are left out where the presenter
    // still has a say.
    if (!c.settled) continue;
    EXPECT_EQ(Normal(w.frame), c.applied ? stored : created) << c.name;
    EXPECT_EQ(w.frame->IsWindowVisible() != 0, c.visible) << c.name;
  }
}

TEST_F(Placement, ALaterShowingDoesNotRestoreAgain) {
  Store(SW_SHOWNORMAL, 10, 20, 310, 220);
  MainWindow w;
  EXPECT_EQ(Normal(w.frame), CRect(10, 20, 310, 220));
  // Changed while the window lives, so a second restore would show up as 50, 60 in the last check.
  Store(SW_SHOWNORMAL, 50, 60, 350, 260);
  w.frame->ShowWindow(SW_HIDE);
  w.frame->ShowWindow(SW_SHOW);
  EXPECT_EQ(Normal(w.frame), CRect(10, 20, 310, 220));
}

TEST_F(Placement, AFirstShowWindowThatHidesStillRestores) {
  Store(SW_SHOWNORMAL, 10, 20, 310, 220);
  MainWindow w(false);
  // The first such message uses up the restore even though it announces hiding. The real showing
  // below must therefore ignore the newer values.
  w.frame->SendMessage(WM_SHOWWINDOW, FALSE, 0);
  EXPECT_EQ(Normal(w.frame), CRect(10, 20, 310, 220));
  Store(SW_SHOWNORMAL, 50, 60, 350, 260);
  w.frame->ShowWindow(SW_SHOW);
  EXPECT_EQ(Normal(w.frame), CRect(10, 20, 310, 220));
}

TEST_F(Placement, SavedWhenTheWindowIsDestroyedAndWhenTheSessionEnds) {
  Store(SW_SHOWNORMAL, 10, 20, 310, 220);
  {
    MainWindow w;
    w.frame->MoveWindow(70, 80, 400, 300);
    // The session goes on after all, so nothing is saved and x1 is still the stored 10, not 70.
    EndSession(false);
    EXPECT_EQ(w.app.GetProfileInt("Version 1.0", "x1", -1), 10u);
    EndSession(true);
    EXPECT_EQ(w.app.GetProfileInt("Version 1.0", "x1", -1), 70u);
    // Moved once more so that the values saved on destruction differ from those saved at the
    // session's end.
    w.frame->MoveWindow(90, 100, 400, 300);
    w.frame->DestroyWindow();
    // The edges come from position plus size: 90 + 400 gives 490 and 100 + 300 gives 400.
    const std::pair<const char *, int> expected[] = {
        {"showCmd", SW_SHOWNORMAL}, {"x1", 90}, {"y1", 100}, {"x2", 490}, {"y2", 400}};
    for (auto [name, v] : expected)
      EXPECT_EQ((int)w.app.GetProfileInt("Version 1.0", name, -1), v) << name;
  }
}

}  // namespace
