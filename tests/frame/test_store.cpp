// The Tools-menu store over real hives: how both menus are read and numbered, the checks of
// an entry, the lookup of its program, and how the Customize dialog writes a menu back.
#include "frame_fixture.h"

#include <CustomizeToolsDialog.h>
#include <gtest/gtest.h>
#include <win32/windows.h>

#include <filesystem>
#include <functional>

using namespace frametest;
using namespace tolven::afxtest;

namespace {

const char kTool[] = "StoreTool";
const UINT kIconMask = 0xF0;  // the icon bits of a box type

struct Read {
  std::vector<std::pair<std::string, UINT>> user, common;
};

std::vector<std::pair<std::string, UINT>> Lines(CMenuItemArray *a) {
  std::vector<std::pair<std::string, UINT>> out;
  for (int i = 0; i < a->GetSize(); ++i)
    out.emplace_back(a->GetAt(i)->m_strText.str(), a->GetAt(i)->m_nID);
  return out;
}

Read ReadBoth(const char *tool = kTool) {
  CCustomFrameWnd frame;
  frame.CreateCustomMenu(tool, 100);
  frame.BuildToolsMenu();
  return {Lines(frame.GetMenuArray()), Lines(frame.GetSystemMenuArray())};
}

Entry E(const std::string &text) { return {text, "cmd", "", ""}; }

class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearRegistry();
    ClearMessageBoxes();
  }
  const std::string key = MenuKey(kTool);
};

using Layout = std::vector<std::pair<std::string, UINT>>;

struct ReadCase {
  const char *name;
  std::function<void(const std::string &key)> store;
  Layout expected;
};

TEST_F(Store, ReadingOneMenu) {
  const std::string longArgs(255, 'a');
  const ReadCase cases[] = {
      {"gaps in the subkeys take no number",
       [](const std::string &) {
         PutText(HKEY_CURRENT_USER, MenuKey(kTool), "NUM_MENUS", "3");
         PutEntry(HKEY_CURRENT_USER, kTool, 0, E("A"));
         PutEntry(HKEY_CURRENT_USER, kTool, 2, E("C"));
       },
       {{"A", 9000}, {"C", 9001}}},
      {"subkeys beyond the count are ignored",
       [](const std::string &) {
         PutMenu(HKEY_CURRENT_USER, kTool, {E("A"), E("B"), E("C"), E("D"), E("E")});
         PutText(HKEY_CURRENT_USER, MenuKey(kTool), "NUM_MENUS", "2");
       },
       {{"A", 9000}, {"B", 9001}}},
      {"no count, no menu",
       [](const std::string &) { PutEntry(HKEY_CURRENT_USER, kTool, 0, E("A")); },
       {}},
      {"letters only",
       [](const std::string &) {
         PutMenu(HKEY_CURRENT_USER, kTool, {E("A")});
         PutText(HKEY_CURRENT_USER, MenuKey(kTool), "NUM_MENUS", "two");
       },
       {}},
      {"negative",
       [](const std::string &) {
         PutMenu(HKEY_CURRENT_USER, kTool, {E("A")});
         PutText(HKEY_CURRENT_USER, MenuKey(kTool), "NUM_MENUS", "-1");
       },
       {}},
      {"blank, digit, letter",
       [](const std::string &) {
         PutMenu(HKEY_CURRENT_USER, kTool, {E("A"), E("B"), E("C")});
         PutText(HKEY_CURRENT_USER, MenuKey(kTool), "NUM_MENUS", " 2x");
       },
       {{"A", 9000}, {"B", 9001}}},
      {"a count of 10 bytes is read",
       [](const std::string &) {
         PutMenu(HKEY_CURRENT_USER, kTool, {E("A"), E("B")});
         PutText(HKEY_CURRENT_USER, MenuKey(kTool), "NUM_MENUS", "0000000002");
       },
       {{"A", 9000}, {"B", 9001}}},
      // A damaged count must not keep the tool looking for entries that are not there.
      {"the largest count reads the stored entries only",
       [](const std::string &) {
         PutMenu(HKEY_CURRENT_USER, kTool, {E("A"), E("B")});
         PutText(HKEY_CURRENT_USER, MenuKey(kTool), "NUM_MENUS", "2147483647");
       },
       {{"A", 9000}, {"B", 9001}}},
      {"the largest count beside a subkey that is no entry",
       [](const std::string &) {
         PutMenu(HKEY_CURRENT_USER, kTool, {E("A"), E("B")});
         PutText(HKEY_CURRENT_USER, MenuKey(kTool) + "\\Notes", "Text", "kept by hand");
         PutText(HKEY_CURRENT_USER, MenuKey(kTool), "NUM_MENUS", "2147483647");
       },
       {{"A", 9000}, {"B", 9001}}},
      {"a count beyond the int range stops at the largest",
       [](const std::string &) {
         PutMenu(HKEY_CURRENT_USER, kTool, {E("A"), E("B")});
         PutText(HKEY_CURRENT_USER, MenuKey(kTool), "NUM_MENUS", "3000000000");
       },
       {{"A", 9000}, {"B", 9001}}},
      {"a count of 11 bytes counts as missing",
       [](const std::string &) {
         PutMenu(HKEY_CURRENT_USER, kTool, {E("A"), E("B")});
         PutText(HKEY_CURRENT_USER, MenuKey(kTool), "NUM_MENUS", "00000000002");
       },
       {}},
      {"255-byte value read, 256-byte value leaves its entry out",
       [&](const std::string &) {
         PutMenu(HKEY_CURRENT_USER, kTool,
                 {{"A", "cmd", longArgs, ""}, {"B", "cmd", longArgs + "b", ""}, E("C")});
       },
       {{"A", 9000}, {"C", 9001}}},
      {"an entry missing one value is left out",
       [](const std::string &) {
         PutMenu(HKEY_CURRENT_USER, kTool, {E("A"), E("B")});
         HKEY h;
         ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, (MenuKey(kTool) + "\\Menu_0").c_str(), &h),
                   ERROR_SUCCESS);
         RegDeleteValueA(h, "MenuInitialDir");
         RegCloseKey(h);
       },
       {{"B", 9000}}},
  };
  for (const ReadCase &c : cases) {
    ClearRegistry();
    c.store(key);
    EXPECT_EQ(ReadBoth().user, c.expected) << c.name;
  }
  EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(Store, ValuesWithAndWithoutTerminatorReadAlike) {
  PutText(HKEY_CURRENT_USER, key, "NUM_MENUS", "2", true);
  for (int i = 0; i < 2; ++i) {
    std::string sub = key + "\\Menu_" + std::to_string(i);
    for (const char *v : {"MenuText", "MenuCommand", "MenuArguments", "MenuInitialDir"})
      PutText(HKEY_CURRENT_USER, sub, v, std::string(v) + "!", i == 1);
  }
  CCustomFrameWnd frame;
  frame.CreateCustomMenu(kTool, 100);
  frame.BuildToolsMenu();
  ASSERT_EQ(frame.GetMenuArray()->GetSize(), 2);
  for (int i = 0; i < 2; ++i) {
    CMenuItem *p = frame.GetMenuArray()->GetAt(i);
    EXPECT_EQ(p->m_strText, "MenuText!");
    EXPECT_EQ(p->m_strCommand, "MenuCommand!");
    EXPECT_EQ(p->m_strArguments, "MenuArguments!");
    EXPECT_EQ(p->m_strInitialDir, "MenuInitialDir!");
  }
}

TEST_F(Store, CommonEntriesAreNumberedAfterTheUserEntries) {
  PutMenu(HKEY_CURRENT_USER, kTool, {E("U1"), E("U2"), E("U3")});
  PutMenu(HKEY_LOCAL_MACHINE, kTool, {E("C1"), E("C2")});
  Read r = ReadBoth();
  EXPECT_EQ(r.user, (Layout{{"U1", 9000}, {"U2", 9001}, {"U3", 9002}}));
  EXPECT_EQ(r.common, (Layout{{"C1", 9003}, {"C2", 9004}}));
  // Reading creates the key of a menu that was not there.
  EXPECT_TRUE(ReadBoth("FreshTool").user.empty());
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, MenuKey("FreshTool")));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, MenuKey("FreshTool")));
}

TEST_F(Store, Win32sReadsOnlyTheUserMenuUnderTheClassesRoot) {
  ScopedEnv platform("TOLVEN_PLATFORM", "win32s");
  PutMenu(HKEY_CLASSES_ROOT, kTool, {E("Classes")});
  PutMenu(HKEY_CURRENT_USER, kTool, {E("User")});
  PutMenu(HKEY_LOCAL_MACHINE, kTool, {E("Machine")});
  Read r = ReadBoth();
  EXPECT_EQ(r.user, (Layout{{"Classes", 9000}}));
  EXPECT_TRUE(r.common.empty());
}

TEST_F(Store, AMenuKeyThatCannotBeCreatedReadsEmptyWithItsMessage) {
  PutMenu(HKEY_CURRENT_USER, kTool, {E("U1")});
  // A hive below a plain file cannot be opened, not even by the superuser.
  std::string blocker = MakeFile(NewDir("blocked"), "file", "");
  tolvenRegCloseHives();
  {
    ScopedEnv hklm("TOLVEN_HKLM", (blocker + "/hklm.db").c_str());
    Read r = ReadBoth();
    EXPECT_EQ(r.user, (Layout{{"U1", 9000}}));
    EXPECT_TRUE(r.common.empty());
    ASSERT_EQ(BoxTexts(),
              (std::vector<std::string>{"Unable to create key HKEY_LOCAL_MACHINE\\" + key}));
    EXPECT_EQ(MessageBoxes()[0].type & kIconMask, 0u);

    ClearMessageBoxes();
    CMenuItemArray items;
    items.Add(new CMenuItem("X", "cmd", "", ""));
    CCustomizeToolsDialog dlg(nullptr, kTool);
    dlg.ClearMenu(HKEY_LOCAL_MACHINE);
    dlg.WriteMenu(HKEY_LOCAL_MACHINE, items);
    delete items.GetAt(0);
    ASSERT_EQ(BoxTexts(), (std::vector<std::string>{"Unable to create registry key " + key,
                                                    "UpdateRegistry Failed"}));
    EXPECT_EQ(MessageBoxes()[0].type & kIconMask, (UINT)MB_ICONSTOP);
    EXPECT_EQ(MessageBoxes()[1].type & kIconMask, 0u);
    tolvenRegCloseHives();
  }
}

// ---- checks of an entry ----

struct ValidateCase {
  const char *name;
  CMenuItem item;
  std::vector<std::string> boxes;
};

TEST_F(Store, ValidationShowsEachFailingCheckInOrder) {
  std::string here = NewDir("validate");
  std::string prog = PlatformPath(MakeFile(here, "prog.exe", "x", 0755));
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const std::string noCommand = "You must specify a path for the command";
  const std::string noText = "You must specify menu text before proceeding";
  std::vector<std::string> placeholder{noText, noCommand};
#if TOLVEN32
  // The earlier build knows no placeholders.
  placeholder = {noText, "The directory $PROJDIR does not exist", noCommand};
#endif
  ValidateCase cases[] = {
      {"placeholder", CMenuItem("", "", "", "$PROJDIR"), placeholder},
      {"other placeholder",
       CMenuItem("T", prog.c_str(), "", "$BLOCKDIR"),
#if TOLVEN32
       {"The directory $BLOCKDIR does not exist"}},
#else
       {}},
#endif
      {"placeholder in lower case",
       CMenuItem("", "", "", "$projdir"),
       {noText, "The directory $projdir does not exist", noCommand}},
      {"missing program",
       CMenuItem("T", "C:\\no\\such\\prog", "", ""),
       {"The command C:\\no\\such\\prog does not exist, check path\nPATH=" + path}},
      {"a directory is no program",
       CMenuItem("T", PlatformPath(here).c_str(), "", ""),
       {"The command " + PlatformPath(here) + " does not exist, check path\nPATH=" + path}},
      {"a file is no directory",
       CMenuItem("T", prog.c_str(), "", prog.c_str()),
       {"The directory " + prog + " does not exist"}},
      {"all well", CMenuItem("T", prog.c_str(), "a b", PlatformPath(here).c_str()), {}},
  };
  for (ValidateCase &c : cases) {
    ClearMessageBoxes();
    EXPECT_EQ(c.item.Validate(), c.boxes.empty() ? TRUE : FALSE) << c.name;
    EXPECT_EQ(BoxTexts(), c.boxes) << c.name;
    for (auto &b : MessageBoxes()) EXPECT_EQ(b.type & kIconMask, (UINT)MB_ICONSTOP) << c.name;
  }
}

TEST_F(Store, BareNamesAreFoundExactlyAlongPathOnly) {
  std::string cwdDir = NewDir("cwd"), earlyDir = NewDir("early"), pathDir = NewDir("pathdir");
  MakeFile(cwdDir, "both.exe", "planted", 0755);
  MakeFile(cwdDir, "here", "x", 0755);
  std::string both = PlatformPath(MakeFile(pathDir, "both.exe", "path", 0755));
  std::string onPath = PlatformPath(MakeFile(pathDir, "tool.exe", "x", 0755));
  std::string exact = PlatformPath(MakeFile(pathDir, "plain", "x", 0755));
  std::string script = PlatformPath(MakeFile(pathDir, "script", "x", 0755));
  // Earlier on PATH, a directory and a file that cannot be run bear the same names.
  std::filesystem::create_directory(earlyDir + "/tool.exe");
  MakeFile(earlyDir, "script", "x", 0644);
  // Parts in the platform's form and in the host's form, whose colons separate directories.
  ScopedEnv path("PATH", (PlatformPath(earlyDir) + ";" + NewDir("empty") + ":" + pathDir).c_str());
  char old[MAX_PATH];
  ASSERT_TRUE(_getcwd(old, sizeof old));
  ASSERT_EQ(_chdir(PlatformPath(cwdDir).c_str()), 0);
  const std::pair<const char *, std::string> cases[] = {
      {"tool.exe", onPath},
      {"tool", ""},
      {"plain", exact},
      {"plain.exe", ""},
      {"script", script},
      {"both.exe", both},      // not the file of that name in the current directory
      {"here", ""},            // the current directory is not searched
      {".\\here", ".\\here"},  // a name with a folder is taken as it stands
      {"C:\\nowhere\\tool.exe", ""},
      {"nowhere\\tool.exe", ""},
      {"", ""},
  };
  for (auto &[command, expected] : cases)
    EXPECT_EQ(CMenuItem::ResolveCommand(command), expected) << command;
  ClearMessageBoxes();
  EXPECT_TRUE(CMenuItem("T", "tool.exe", "", "").Validate());
  EXPECT_FALSE(CMenuItem("T", "tool", "", "").Validate());
  EXPECT_EQ(BoxTexts().size(), 1u);
  ASSERT_EQ(_chdir(old), 0);
}

// ---- writing back ----

TEST_F(Store, WritingTwoWhereFiveWereStored) {
  PutMenu(HKEY_CURRENT_USER, kTool, {E("A"), E("B"), E("C"), E("D"), E("E")});
  CMenuItemArray items;
  items.Add(new CMenuItem("New A", "C:\\bin\\a", "", ""));
  items.Add(new CMenuItem("New B", "b", "-x y", "$PROJDIR"));
  CCustomizeToolsDialog dlg(nullptr, kTool);
  dlg.ClearMenu(HKEY_CURRENT_USER);
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, key, "NUM_MENUS"), "0");
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key + "\\Menu_0"));
  dlg.WriteMenu(HKEY_CURRENT_USER, items);
  for (int i = 0; i < items.GetSize(); ++i) delete items.GetAt(i);

  EXPECT_EQ(GetText(HKEY_CURRENT_USER, key, "NUM_MENUS"), "2");
  for (int i = 2; i < 5; ++i)
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key + "\\Menu_" + std::to_string(i))) << i;
  // Texts are stored without their terminator; an empty one has length 0.
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, key + "\\Menu_0", "MenuArguments"), "");
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, key + "\\Menu_1", "MenuArguments"), "-x y");
  EXPECT_EQ(
      ReadMenu(HKEY_CURRENT_USER, kTool),
      (std::vector<Entry>{{"New A", "C:\\bin\\a", "", ""}, {"New B", "b", "-x y", "$PROJDIR"}}));
  EXPECT_EQ(ReadBoth().user, (Layout{{"New A", 9000}, {"New B", 9001}}));
  EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(Store, ClearingAMenuWithADamagedCountRemovesItsEntries) {
  // The largest count, letters, a count of none, and a count smaller than the entries stored.
  for (const char *count : {"2147483647", "abc", "", "1"}) {
    ClearRegistry();
    PutMenu(HKEY_CURRENT_USER, kTool, {E("A"), E("B"), E("C")});
    PutText(HKEY_CURRENT_USER, key, "NUM_MENUS", count);
    PutText(HKEY_CURRENT_USER, key + "\\Notes", "Text", "kept by hand");
    CCustomizeToolsDialog dlg(nullptr, kTool);
    dlg.ClearMenu(HKEY_CURRENT_USER);
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, key, "NUM_MENUS"), "0") << count;
    for (int i = 0; i < 3; ++i)
      EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key + "\\Menu_" + std::to_string(i)))
          << count << " " << i;
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, key + "\\Notes")) << count;
    // Writing one entry leaves no older one to come back when the count grows.
    CMenuItemArray items;
    items.Add(new CMenuItem("N", "cmd", "", ""));
    dlg.WriteMenu(HKEY_CURRENT_USER, items);
    delete items.GetAt(0);
    PutText(HKEY_CURRENT_USER, key, "NUM_MENUS", "3");
    EXPECT_EQ(ReadMenu(HKEY_CURRENT_USER, kTool), (std::vector<Entry>{E("N")})) << count;
  }
}

TEST_F(Store, StatusPromptsComeFromTheLibrarysStringTable) {
  CString s;
  EXPECT_TRUE(s.LoadString(9000));
  EXPECT_EQ(s, "Customized user menu 0");
  EXPECT_TRUE(s.LoadString(9020));
  EXPECT_EQ(s, "Customized user menu 20");
  // The same string block also carries the About box's texts.
  EXPECT_TRUE(s.LoadString(9021));
  EXPECT_FALSE(s.LoadString(9023));
}

}  // namespace

namespace {

TEST(FrameClass, CreatedDynamicallyByItsRuntimeClass) {
  CRuntimeClass *rc = RUNTIME_CLASS(CCustomFrameWnd);
  EXPECT_STREQ(rc->m_lpszClassName, "CCustomFrameWnd");
  EXPECT_EQ(rc->GetBaseClass(), RUNTIME_CLASS(CMDIFrameWnd));
  EXPECT_EQ(CRuntimeClass::FromName("CCustomFrameWnd"), rc);
#if TOLVEN32
  // The earlier framework constructs in place.
  EXPECT_EQ(rc->m_pfnCreateObject, nullptr);
  EXPECT_NE(rc->m_pfnConstruct, nullptr);
#else
  EXPECT_NE(rc->m_pfnCreateObject, nullptr);
#endif
  CObject *p = rc->CreateObject();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)));
  auto *frame = dynamic_cast<CCustomFrameWnd *>(p);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetMenuArray()->GetSize(), 0);
  // Until CreateCustomMenu the Tools operations do nothing: no menu key is even created.
  ClearRegistry();
  frame->BuildToolsMenu();
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Zentrava"));
  frame->CreateCustomMenu("Used", 1);
  frame->BuildToolsMenu();
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, MenuKey("Used")));
  delete p;
}

}  // namespace
