// The Customize Tools Menu dialog driven as a user would drive it, the registry checked
// after each run.
#include "frame_fixture.h"

#include <gtest/gtest.h>
#include <test_env.h>
#include <win32/windows.h>

#include "frame_ids.h"

#include <filesystem>
#include <functional>

using namespace frametest;
using namespace tolven::afxtest;

namespace {

// The frame and the registry helpers must be given the same name, or the dialog would not open on
// the entries that SetUp wrote.
const char kTool[] = "DialogTool";
#if TOLVEN32
const char kPicture[] = "customize_tools_dialog32.png";
#else
const char kPicture[] = "customize_tools_dialog.png";
#endif
enum { ID_ANCHOR = 300 };

// Detach takes each handle out of its CMenu, whose destructor would otherwise destroy the menu.
// The popup then belongs to the bar, and the bar to the caller.
HMENU Bar() {
  CMenu bar, tools;
  bar.CreateMenu();
  tools.CreatePopupMenu();
  tools.AppendMenu(MF_STRING, ID_ANCHOR, "&Customize...");
  bar.AppendMenu(MF_POPUP, (UINT_PTR)tools.Detach(), "&Tools");
  return bar.Detach();
}

// Each test starts from three stored user entries and one common entry, edits them through the
// dialog, makes the same change to the vectors user and common, and compares these with what
// ReadMenu finds. Nothing is written to the registry between a run of the dialog and the
// comparison, so a difference comes from the dialog.
class Dialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearRegistry();
    ClearMessageBoxes();
    ClearHelpRequests();
    std::string bin = NewDir("bin");
    prog = PlatformPath(MakeFile(bin, "prog", "#!/bin/sh\n", 0755));
    other = PlatformPath(MakeFile(bin, "other", "#!/bin/sh\n", 0755));
    // The entries differ on purpose: only B has an initial directory, and C has neither arguments
    // nor directory, so a mixed-up line or field shows.
    user = {{"A", prog, "-a", ""}, {"B", prog, "-b", "$PROJDIR"}, {"C", prog, "", ""}};
    common = {{"X", prog, "-x", ""}};
    PutMenu(UserRoot(), kTool, user);
    // Under another user root the common menu is not written here; a derived fixture that wants
    // one writes it after this SetUp.
    if (UserRoot() == HKEY_CURRENT_USER) PutMenu(HKEY_LOCAL_MACHINE, kTool, common);
  }
  void TearDown() override {
    // A test that never called Customize has no frame.
    if (frame && ::IsWindow(frame->m_hWnd)) frame->DestroyWindow();  // and its menu bar
  }
  virtual HKEY UserRoot() { return HKEY_CURRENT_USER; }

  // Opens the dialog from a real main window and runs fn inside it; fn ends the dialog.
  void Customize(std::function<void(CDialog *)> fn) {
    // The frame is made at the first call and kept for the test, so a second call opens the dialog
    // on a frame that already holds its menus.
    if (!frame) {
      frame = new CCustomFrameWnd;
      frame->CreateCustomMenu(kTool, ID_ANCHOR);
      bar = Bar();
      ASSERT_TRUE(frame->CreateEx(0, "AfxFrame", "Main", WS_OVERLAPPEDWINDOW, 0, 0, 600, 500,
                                  nullptr, bar));
      // In MFC it is LoadFrame that records the default menu. This window is made with CreateEx,
      // so the field is filled by hand.
      frame->m_hMenuDefault = bar;
      app.m_pMainWnd = frame;
      frame->ShowWindow(SW_SHOW);
    }
    bool ran = false;
    // The action has to be queued before CustomizeMenu, which returns only when the modal dialog
    // has ended. Capturing by reference is sound for the same reason: fn runs while this call is
    // still active.
    OnNextModal([&](CDialog *d) {
      ran = true;
      fn(d);
    });
    frame->CustomizeMenu();
    // Without this check a dialog that never opened would pass, as the expectations inside fn
    // would not have run.
    EXPECT_TRUE(ran);
    EXPECT_EQ(PendingModalActions(), 0u);
  }

  static CWnd *Item(CDialog *d, int id) { return d->GetDlgItem(id); }
  static ControlState S(CDialog *d, int id) { return State(Item(d, id)); }
  static std::vector<std::string> Lines(CDialog *d) { return S(d, IDC_TOOLS_LIST).items; }
  // Clears first so that the text replaces what a selection put in the field. On a selected entry
  // this passes through an empty value, and an empty text leaves the field empty.
  static void Retype(CDialog *d, int id, const std::string &text) {
    ClearText(Item(d, id));
    TypeText(Item(d, id), text);
  }
  // Enabled states of Remove, Copy, Move Up, Move Down, and what they should be with a line
  // selected or not (the earlier build has no Copy to enable).
  static std::vector<bool> On(bool selected, bool up, bool down) {
#if TOLVEN32
    return {selected, false, up, down};
#else
    return {selected, selected, up, down};
#endif
  }
  static std::vector<bool> Buttons(CDialog *d) {
    return {S(d, IDC_TOOLS_REMOVE).enabled, S(d, IDC_TOOLS_COPY).enabled,
            S(d, IDC_TOOLS_MOVE_UP).enabled, S(d, IDC_TOOLS_MOVE_DOWN).enabled};
  }
  // The order is that of the members of Entry, not of the controls' numbers, so a result can be
  // read against an entry.
  static std::vector<std::string> Fields(CDialog *d) {
    return {S(d, IDC_TOOLS_TEXT).text, S(d, IDC_TOOLS_COMMAND).text, S(d, IDC_TOOLS_ARGUMENTS).text,
            S(d, IDC_TOOLS_INITIAL_DIR).text};
  }

  CWinApp app{"DialogTool"};
  CCustomFrameWnd *frame = nullptr;
  HMENU bar = nullptr;
  std::string prog, other;
  std::vector<Entry> user, common;
};

// The tip of the fields shows the selected entry as a run would start it, as the user types:
// the program's file, the arguments with the placeholder replaced, the directory; or why it
// would not run.
TEST_F(Dialog, TheCommandAsItWillRunFollowsTheFields) {
  const std::string project = PlatformPath(NewDir("preview project"));
  // The project directory is looked up under this fixed key of the current user, not under the
  // tool's own key. It lies below Software\Zentrava, so ClearRegistry removes it for the next
  // test.
  PutText(HKEY_CURRENT_USER, "Software\\Zentrava\\Ambrel_Office", "ActiveProjectDir", project);
  auto tip = [](CDialog *d, int id) {
    char buf[1024];
    tolvenGetToolTip(Item(d, id)->m_hWnd, buf, sizeof buf);
    return std::string(buf);
  };
  Customize([&](CDialog *d) {
    EXPECT_EQ(tip(d, IDC_TOOLS_COMMAND), "");  // nothing selected, no command
    ASSERT_TRUE(SelectLine(Item(d, IDC_TOOLS_LIST), 1));
#if TOLVEN32
    const std::string dir = "$PROJDIR";  // the earlier build passes the directory as it stands
#else
    const std::string dir = project;
#endif
    EXPECT_EQ(tip(d, IDC_TOOLS_COMMAND), "Runs: " + prog + " -b\nIn: " + dir);
    Retype(d, IDC_TOOLS_ARGUMENTS, "$PROJDIR\\top.sch");
    // The placeholder is replaced inside a longer argument too, and the space in the project's
    // path brings no quotes into the tip.
    EXPECT_EQ(tip(d, IDC_TOOLS_ARGUMENTS),
              "Runs: " + prog + " " + project + "\\top.sch\nIn: " + dir);
    Retype(d, IDC_TOOLS_COMMAND, "no-such-program-here");
    // For a program that is not found the tip is the reason alone, without the line for the
    // directory. The list carries the same tip as the fields.
    EXPECT_EQ(tip(d, IDC_TOOLS_LIST), "Not run: no-such-program-here not found");
    PressKey(d, VK_ESCAPE);
  });
}

// Visits the first, the last and the middle line: Move Up is off at the top, Move Down at the
// bottom, and both are on between them.
TEST_F(Dialog, ButtonsFollowTheSelectionAndFieldsShowTheEntry) {
  Customize([&](CDialog *d) {
    EXPECT_EQ(Lines(d), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(S(d, IDC_TOOLS_LIST).curSel, -1);
    EXPECT_EQ(S(d, IDC_TOOLS_USER_MENU).checked, BST_CHECKED);
    EXPECT_EQ(Buttons(d), On(false, false, false));
    SelectLine(Item(d, IDC_TOOLS_LIST), 0);
    EXPECT_EQ(Buttons(d), On(true, false, true));
    EXPECT_EQ(Fields(d), (std::vector<std::string>{"A", prog, "-a", ""}));
    SelectLine(Item(d, IDC_TOOLS_LIST), 2);
    EXPECT_EQ(Buttons(d), On(true, true, false));
    SelectLine(Item(d, IDC_TOOLS_LIST), 1);
    EXPECT_EQ(Buttons(d), On(true, true, true));
    EXPECT_EQ(Fields(d), (std::vector<std::string>{"B", prog, "-b", "$PROJDIR"}));
    // The menu text of an existing entry is in the field: OK adds nothing.
    Click(d, IDOK);
  });
  // Filling the fields on selection was not taken for edits of the entries.
  EXPECT_EQ(ReadMenu(HKEY_CURRENT_USER, kTool), user);
  // OK must also leave the common menu as it was, though it was never shown in this run.
  EXPECT_EQ(ReadMenu(HKEY_LOCAL_MACHINE, kTool), common);
  EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(Dialog, TypingRenamesTheSelectedEntryOnly) {
  Customize([&](CDialog *d) {
    // With no line selected the text stays in the field and renames nothing.
    TypeText(Item(d, IDC_TOOLS_TEXT), "Loose");
    EXPECT_EQ(Lines(d), (std::vector<std::string>{"A", "B", "C"}));
    SelectLine(Item(d, IDC_TOOLS_LIST), 1);
    // The selection has put "B" in the field, which must go before the new name is typed.
    ClearText(Item(d, IDC_TOOLS_TEXT));
    TypeText(Item(d, IDC_TOOLS_TEXT), "Re");
    EXPECT_EQ(Lines(d), (std::vector<std::string>{"A", "Re", "C"}));
    TypeText(Item(d, IDC_TOOLS_TEXT), "named");
    EXPECT_EQ(Lines(d), (std::vector<std::string>{"A", "Renamed", "C"}));
    // The line is renamed while the user types, so the selection has to survive each change of the
    // list; otherwise "named" would not reach the entry.
    EXPECT_EQ(S(d, IDC_TOOLS_LIST).curSel, 1);
    Retype(d, IDC_TOOLS_ARGUMENTS, "--new");
    Retype(d, IDC_TOOLS_INITIAL_DIR, "");
    Retype(d, IDC_TOOLS_COMMAND, other);
    Click(d, IDOK);
  });
  user[1] = {"Renamed", other, "--new", ""};
  EXPECT_EQ(ReadMenu(HKEY_CURRENT_USER, kTool), user);
  // The frame read the menus again.
  EXPECT_EQ(frame->GetMenuArray()->GetAt(1)->m_strText, "Renamed");
  // User entries are numbered from 9000 by position, so index 1 has 9001.
  EXPECT_EQ(frame->GetMenuArray()->GetAt(1)->m_nID, 9001u);
}

#if !TOLVEN32
TEST_F(Dialog, CopyThenAddAppendsAChangedCopy) {
  Customize([&](CDialog *d) {
    SelectLine(Item(d, IDC_TOOLS_LIST), 0);
    // Copy drops the selection but leaves the fields filled. That is why the next Retype changes
    // only the field and does not rename "A" in the list.
    Click(d, IDC_TOOLS_COPY);
    EXPECT_EQ(S(d, IDC_TOOLS_LIST).curSel, -1);
    EXPECT_EQ(Buttons(d), On(false, false, false));
    EXPECT_EQ(Fields(d), (std::vector<std::string>{"A", prog, "-a", ""}));
    Retype(d, IDC_TOOLS_TEXT, "A copy");
    EXPECT_EQ(Lines(d), (std::vector<std::string>{"A", "B", "C"}));
    Click(d, IDC_TOOLS_ADD);
    EXPECT_EQ(Lines(d), (std::vector<std::string>{"A", "B", "C", "A copy"}));
    Click(d, IDOK);
  });
  user.push_back({"A copy", prog, "-a", ""});
  EXPECT_EQ(ReadMenu(HKEY_CURRENT_USER, kTool), user);
}
#else
TEST_F(Dialog, TheEarlierBuildHasNoCopyButton) {
  Customize([&](CDialog *d) {
    // The control is still there to be looked up, but it is hidden, and selecting a line does not
    // enable it.
    EXPECT_FALSE(S(d, IDC_TOOLS_COPY).visible);
    SelectLine(Item(d, IDC_TOOLS_LIST), 0);
    EXPECT_FALSE(S(d, IDC_TOOLS_COPY).enabled);
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(ReadMenu(HKEY_CURRENT_USER, kTool), user);
}
#endif

TEST_F(Dialog, AddChecksTheNewEntry) {
  Customize([&](CDialog *d) {
    // The first Add meets an empty menu text, the second a command that does not exist. Each
    // brings one box and adds nothing.
    Click(d, IDC_TOOLS_ADD);
    Retype(d, IDC_TOOLS_TEXT, "Bad");
    Retype(d, IDC_TOOLS_COMMAND, "C:\\no\\such\\program");
    Click(d, IDC_TOOLS_ADD);
    EXPECT_EQ(Lines(d), (std::vector<std::string>{"A", "B", "C"}));
    // A refused Add keeps the fields, so correcting the command alone is enough for "Bad" to be
    // added.
    Retype(d, IDC_TOOLS_COMMAND, other);
    Click(d, IDC_TOOLS_ADD);
    EXPECT_EQ(Lines(d), (std::vector<std::string>{"A", "B", "C", "Bad"}));
    Click(d, IDOK);
  });
  ASSERT_EQ(MessageBoxes().size(), 2u);
  EXPECT_EQ(MessageBoxes()[0].text, "You must specify the menu text before adding");
  // The mask 0xF0 picks the icon bits out of the box type, so the buttons of the box do not matter
  // here.
  EXPECT_EQ(MessageBoxes()[0].type & 0xF0, (UINT)MB_ICONSTOP);
  // Searching backwards from position 0 can match only at the start: this is a prefix test, and
  // the rest of the message is left open.
  EXPECT_EQ(MessageBoxes()[1].text.rfind("The command C:\\no\\such\\program does not exist", 0),
            0u);
  user.push_back({"Bad", other, "", ""});
  EXPECT_EQ(ReadMenu(HKEY_CURRENT_USER, kTool), user);
}

TEST_F(Dialog, OkAddsTextTypedForANewEntry) {
  Customize([&](CDialog *d) {
    Retype(d, IDC_TOOLS_TEXT, "Pending");
    Retype(d, IDC_TOOLS_COMMAND, other);
    Retype(d, IDC_TOOLS_ARGUMENTS, "p q");
    Click(d, IDOK);
  });
#if !TOLVEN32
  // OK takes the typed fields as a new entry though Add was never clicked. The earlier build drops
  // them, so there the list stays as it was.
  user.push_back({"Pending", other, "p q", ""});
#endif
  EXPECT_EQ(ReadMenu(HKEY_CURRENT_USER, kTool), user);
}

TEST_F(Dialog, OkAfterRemoveWithEmptyFields) {
  bool open = false;
  Customize([&](CDialog *d) {
    SelectLine(Item(d, IDC_TOOLS_LIST), 1);
    Click(d, IDC_TOOLS_REMOVE);
    EXPECT_EQ(Lines(d), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(S(d, IDC_TOOLS_LIST).curSel, -1);
    EXPECT_EQ(Buttons(d), On(false, false, false));
    EXPECT_EQ(Fields(d), (std::vector<std::string>{"", "", "", ""}));
    Click(d, IDOK);
    // OK either closes the dialog or refuses and leaves it up. In the second case Cancel has to
    // end it, or CustomizeMenu would not return.
    open = ::IsWindow(d->m_hWnd) && d->IsWindowVisible();
    if (open) Click(d, IDCANCEL);
  });
#if TOLVEN32
  // The earlier build writes without looking for a pending entry.
  EXPECT_FALSE(open);
  EXPECT_EQ(ReadMenu(HKEY_CURRENT_USER, kTool), (std::vector<Entry>{user[0], user[2]}));
#else
  EXPECT_TRUE(open);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"You must specify the menu text before adding"}));
  // The removal of B was made only in the dialog's working copy; as OK was refused and Cancel
  // followed, all three entries are still stored.
  EXPECT_EQ(ReadMenu(HKEY_CURRENT_USER, kTool), user);

  // With the menu shown empty and the fields empty, OK writes and closes.
  Customize([&](CDialog *d) {
    for (int i = 0; i < 3; ++i) {
      SelectLine(Item(d, IDC_TOOLS_LIST), 0);
      Click(d, IDC_TOOLS_REMOVE);
    }
    Click(d, IDOK);
    open = ::IsWindow(d->m_hWnd) && d->IsWindowVisible();
    if (open) Click(d, IDCANCEL);
  });
  EXPECT_FALSE(open);
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, MenuKey(kTool), "NUM_MENUS"), "0");
  // A count of 0 alone would make ReadMenu return nothing, so a subkey left behind has to be
  // looked for separately.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, MenuKey(kTool) + "\\Menu_0"));
  EXPECT_EQ(ReadMenu(HKEY_LOCAL_MACHINE, kTool), common);
#endif
}

TEST_F(Dialog, FieldsTakeNoMoreThanAStoredValueHolds) {
  const std::string longText(300, 'a');
  std::string accented;
  for (int i = 0; i < 200; ++i) accented += "\xC3\xA9";  // two bytes a character
  Customize([&](CDialog *d) {
    for (int id : {IDC_TOOLS_TEXT, IDC_TOOLS_COMMAND, IDC_TOOLS_ARGUMENTS, IDC_TOOLS_INITIAL_DIR}) {
      Retype(d, id, longText);
      // A value holds 255 bytes: of the 300 typed, the last 45 are not taken.
      EXPECT_EQ(S(d, id).text, longText.substr(0, 255)) << id;
    }
    // A field of characters that take more than a byte holds whole characters up to the limit.
    Retype(d, IDC_TOOLS_ARGUMENTS, accented);
    // The limit counts bytes, not characters: 127 characters of two bytes make 254, and byte 255
    // would be half a character.
    EXPECT_EQ(S(d, IDC_TOOLS_ARGUMENTS).text, accented.substr(0, 254));
    Retype(d, IDC_TOOLS_TEXT, "Long " + longText);
    // The loop above left 255 letters in every field. The command is replaced because Add refuses
    // a program that does not exist, the directory because the entry needs none.
    Retype(d, IDC_TOOLS_COMMAND, other);
    Retype(d, IDC_TOOLS_INITIAL_DIR, "");
    Retype(d, IDC_TOOLS_ARGUMENTS, longText);
    Click(d, IDC_TOOLS_ADD);
    Click(d, IDOK);
  });
  // What was written reads back: the frame shows the new entry.
  ASSERT_EQ(frame->GetMenuArray()->GetSize(), 4);
  EXPECT_EQ(frame->GetMenuArray()->GetAt(3)->m_strArguments.str(), longText.substr(0, 255));
  // The five bytes of "Long " count towards the limit, so 250 of the letters follow them.
  EXPECT_EQ(frame->GetMenuArray()->GetAt(3)->m_strText.str(), ("Long " + longText).substr(0, 255));
}

TEST_F(Dialog, AnEntryThatCannotBeReadIsNamedAndKeptAsStored) {
  const std::string longArgs(300, 'z');
  // The 300 bytes are more than the dialog reads for a value but fit the buffer of GetText, so the
  // entry is hidden in the dialog and still visible to ReadMenu.
  PutEntry(HKEY_CURRENT_USER, kTool, 1, {"B", prog, longArgs, ""});
  PutMenu(HKEY_LOCAL_MACHINE, kTool, {common[0], {"Y", prog, "", ""}});
  HKEY h;
  ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, (MenuKey(kTool) + "\\Menu_1").c_str(), &h),
            ERROR_SUCCESS);
  // The value is missing here, which is not the same as an empty one: entries with an empty
  // directory are read normally.
  RegDeleteValueA(h, "MenuInitialDir");
  RegCloseKey(h);
  // One box names the bad entries of both menus, though only the user menu is shown when the
  // dialog opens.
  const std::vector<std::string> told{
      "These Tools entries could not be read; they are not shown and are kept as stored:\n"
      "Menu_1 of the user menu\nMenu_1 of the common menu"};
  Customize([&](CDialog *d) {
    EXPECT_EQ(BoxTexts(), told);
    EXPECT_EQ(Lines(d), (std::vector<std::string>{"A", "C"}));
    SelectLine(Item(d, IDC_TOOLS_LIST), 0);
    Click(d, IDC_TOOLS_REMOVE);
    Retype(d, IDC_TOOLS_TEXT, "D");
    Retype(d, IDC_TOOLS_COMMAND, other);
    Click(d, IDC_TOOLS_ADD);
    Click(d, IDOK);
  });
  // The long entry keeps its number and its bytes; the others fill the numbers around it.
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, MenuKey(kTool) + "\\Menu_1", "MenuArguments"), longArgs);
  // With Menu_1 held by B, the remaining entries C and D are stored as Menu_0 and Menu_2.
  EXPECT_EQ(ReadMenu(HKEY_CURRENT_USER, kTool),
            (std::vector<Entry>{user[2], {"B", prog, longArgs, ""}, {"D", other, "", ""}}));
  // ReadMenu leaves out the incomplete entry, so this comparison cannot tell whether it was kept;
  // the next two lines do.
  EXPECT_EQ(ReadMenu(HKEY_LOCAL_MACHINE, kTool), common);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, MenuKey(kTool) + "\\Menu_1"));
  EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, MenuKey(kTool) + "\\Menu_1", "MenuText"), "Y");
  // Told again at the next opening, and kept again by the next OK.
  ClearMessageBoxes();
  Customize([&](CDialog *d) {
    SelectLine(Item(d, IDC_TOOLS_LIST), 0);
    Click(d, IDOK);
  });
  EXPECT_EQ(BoxTexts(), told);
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, MenuKey(kTool) + "\\Menu_1", "MenuArguments"), longArgs);
}

TEST_F(Dialog, SwitchingMenusCopiesNoEntryIntoTheOtherMenu) {
  Customize([&](CDialog *d) {
    SelectLine(Item(d, IDC_TOOLS_LIST), 0);
    Click(d, IDC_TOOLS_COMMON_MENU);
    // Switching leaves A's values in the fields, though A is not an entry of the menu now shown.
    // OK must not take them for something typed for a new entry.
    EXPECT_EQ(Fields(d), (std::vector<std::string>{"A", prog, "-a", ""}));
    Click(d, IDOK);
  });
  EXPECT_EQ(ReadMenu(HKEY_CURRENT_USER, kTool), user);
  EXPECT_EQ(ReadMenu(HKEY_LOCAL_MACHINE, kTool), common);
#if !TOLVEN32
  // Copy says that the fields make a new entry: OK adds it to the menu shown.
  Customize([&](CDialog *d) {
    SelectLine(Item(d, IDC_TOOLS_LIST), 0);
    Click(d, IDC_TOOLS_COPY);
    Click(d, IDC_TOOLS_COMMON_MENU);
    Click(d, IDOK);
  });
  EXPECT_EQ(ReadMenu(HKEY_CURRENT_USER, kTool), user);
  // The only difference from the first run is the click on Copy; the copy goes to the common menu,
  // shown at the time of OK, and not to the user menu it came from.
  EXPECT_EQ(ReadMenu(HKEY_LOCAL_MACHINE, kTool), (std::vector<Entry>{common[0], user[0]}));
#endif
  EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(Dialog, AnExistingEntryCannotLoseItsMenuText) {
  bool open = false;
  Customize([&](CDialog *d) {
    SelectLine(Item(d, IDC_TOOLS_LIST), 1);
    ClearText(Item(d, IDC_TOOLS_TEXT));
    EXPECT_EQ(Lines(d), (std::vector<std::string>{"A", "", "C"}));
    // The nameless entry is now in the menu that is not shown, so OK has to look through both
    // menus before it writes.
    Click(d, IDC_TOOLS_COMMON_MENU);
    Click(d, IDOK);
    open = ::IsWindow(d->m_hWnd) && d->IsWindowVisible();
    // The entry is shown again, with its menu to be named.
    EXPECT_EQ(S(d, IDC_TOOLS_USER_MENU).checked, BST_CHECKED);
    EXPECT_EQ(S(d, IDC_TOOLS_LIST).curSel, 1);
    EXPECT_TRUE(S(d, IDC_TOOLS_TEXT).focused);
    // The field is empty and has the focus, so typing without clearing gives exactly "B2".
    TypeText(Item(d, IDC_TOOLS_TEXT), "B2");
    Click(d, IDOK);
  });
  EXPECT_TRUE(open);
  // There is one box in all: the second OK, with the name filled in, goes through without another.
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"You must specify the menu text before adding"}));
  EXPECT_EQ(MessageBoxes()[0].type & 0xF0, (UINT)MB_ICONSTOP);
  user[1].text = "B2";
  EXPECT_EQ(ReadMenu(HKEY_CURRENT_USER, kTool), user);
  EXPECT_EQ(ReadMenu(HKEY_LOCAL_MACHINE, kTool), common);
}

#if !TOLVEN32
TEST_F(Dialog, OkKeepsWhatWasTypedBesideAnExistingMenuText) {
  Customize([&](CDialog *d) {
    SelectLine(Item(d, IDC_TOOLS_LIST), 0);
    Click(d, IDC_TOOLS_COPY);
    Retype(d, IDC_TOOLS_COMMAND, "C:\\no\\such\\program");
    Click(d, IDOK);
    // The command cannot be kept, and the user is told why; the dialog stays.
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxes()[0].text.rfind("The command C:\\no\\such\\program does not exist", 0),
              0u);
    EXPECT_TRUE(::IsWindow(d->m_hWnd) && d->IsWindowVisible());
    Retype(d, IDC_TOOLS_COMMAND, other);
    Click(d, IDOK);
  });
  // Two entries may have the same menu text: the copy is appended as a second "A", and the first
  // keeps its command.
  user.push_back({"A", other, "-a", ""});
  EXPECT_EQ(ReadMenu(HKEY_CURRENT_USER, kTool), user);
}
#endif

TEST_F(Dialog, MovesReorderTheShownMenu) {
  Customize([&](CDialog *d) {
    SelectLine(Item(d, IDC_TOOLS_LIST), 2);
    Click(d, IDC_TOOLS_MOVE_UP);
    EXPECT_EQ(Lines(d), (std::vector<std::string>{"A", "C", "B"}));
    Click(d, IDC_TOOLS_MOVE_UP);
    EXPECT_EQ(Lines(d), (std::vector<std::string>{"C", "A", "B"}));
    EXPECT_EQ(S(d, IDC_TOOLS_LIST).curSel, 0);
    EXPECT_EQ(Buttons(d), On(true, false, true));
    SelectLine(Item(d, IDC_TOOLS_LIST), 1);
    Click(d, IDC_TOOLS_MOVE_DOWN);
    EXPECT_EQ(Lines(d), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(Buttons(d), On(true, true, false));
    Click(d, IDOK);
  });
  EXPECT_EQ(ReadMenu(HKEY_CURRENT_USER, kTool), (std::vector<Entry>{user[2], user[1], user[0]}));
}

TEST_F(Dialog, SwitchingMenusKeepsBothWorkingCopies) {
  Customize([&](CDialog *d) {
    Retype(d, IDC_TOOLS_TEXT, "U new");
    Retype(d, IDC_TOOLS_COMMAND, other);
    Click(d, IDC_TOOLS_ADD);
    Click(d, IDC_TOOLS_COMMON_MENU);
    EXPECT_EQ(Lines(d), (std::vector<std::string>{"X"}));
    // The fields survive both Add and the switch, so for the common entry only the menu text is
    // typed again and the command is carried over.
    EXPECT_EQ(Fields(d), (std::vector<std::string>{"U new", other, "", ""}));
    Retype(d, IDC_TOOLS_TEXT, "C new");
    Click(d, IDC_TOOLS_ADD);
    Click(d, IDC_TOOLS_USER_MENU);
    EXPECT_EQ(Lines(d), (std::vector<std::string>{"A", "B", "C", "U new"}));
    Click(d, IDC_TOOLS_COMMON_MENU);
    EXPECT_EQ(Lines(d), (std::vector<std::string>{"X", "C new"}));
    // Values left in the fields after Add are not a pending entry: each new entry must be stored
    // once, not again by OK.
    Click(d, IDOK);
  });
  user.push_back({"U new", other, "", ""});
  common.push_back({"C new", other, "", ""});
  EXPECT_EQ(ReadMenu(HKEY_CURRENT_USER, kTool), user);
  EXPECT_EQ(ReadMenu(HKEY_LOCAL_MACHINE, kTool), common);
  // The Tools popup shows the new entries, numbered anew.
  std::vector<MenuLine> tools = OpenMenu(frame, 0);
  // The popup holds the Customize item, a separator, two common entries, a separator and four user
  // entries.
  ASSERT_EQ(tools.size(), 1u + 1u + 2u + 1u + 4u);
  EXPECT_EQ(tools[3].text, "C new (common)");
  // Numbers go to the user entries first, 9000 to 9003, and then to the common ones, so X has 9004
  // and "C new" 9005, although the common entries stand higher in the popup.
  EXPECT_EQ(tools[3].id, 9005u);
  EXPECT_EQ(tools.back().text, "U new");
  EXPECT_EQ(tools.back().id, 9003u);
}

TEST_F(Dialog, CancelEscapeAndTheCloseBoxWriteNothing) {
  const std::function<void(CDialog *)> endings[] = {
      [](CDialog *d) { Click(d, IDCANCEL); },
      [](CDialog *d) { PressKey(d, VK_ESCAPE); },
      [](CDialog *d) { CloseBox(d); },
  };
  Customize([](CDialog *d) { Click(d, IDCANCEL); });  // the frame's menus are now read
  for (const auto &end : endings) {
    Customize([&](CDialog *d) {
      // Each run renames A, moves it down, removes C and then removes X from the common menu, so
      // both working copies have changed when the dialog ends. The next run uses the same line
      // numbers and relies on nothing having been kept.
      SelectLine(Item(d, IDC_TOOLS_LIST), 0);
      Retype(d, IDC_TOOLS_TEXT, "Changed");
      Click(d, IDC_TOOLS_MOVE_DOWN);
      SelectLine(Item(d, IDC_TOOLS_LIST), 2);
      Click(d, IDC_TOOLS_REMOVE);
      Click(d, IDC_TOOLS_COMMON_MENU);
      SelectLine(Item(d, IDC_TOOLS_LIST), 0);
      Click(d, IDC_TOOLS_REMOVE);
      end(d);
    });
    EXPECT_EQ(ReadMenu(HKEY_CURRENT_USER, kTool), user);
    EXPECT_EQ(ReadMenu(HKEY_LOCAL_MACHINE, kTool), common);
    // The frame's own array must be unchanged as well as the registry. It holds the user entries
    // only, hence 3 and not 4.
    ASSERT_EQ(frame->GetMenuArray()->GetSize(), 3);
    EXPECT_EQ(frame->GetMenuArray()->GetAt(0)->m_strText, "A");
  }
  EXPECT_TRUE(MessageBoxes().empty());
}

// Runs the same dialog with the user menu under the classes root. The variable is a member, so it
// is set before SetUp and put back after TearDown; the base class, with its application object, is
// constructed before it is set.
class Win32sDialog : public Dialog {
 protected:
  void SetUp() override {
    Dialog::SetUp();
    // The base SetUp leaves this out for a user root other than the current user's. It is written
    // so that the test can see it stay untouched.
    PutMenu(HKEY_LOCAL_MACHINE, kTool, common);
  }
  HKEY UserRoot() override { return HKEY_CLASSES_ROOT; }
  ScopedEnv platform{"TOLVEN_PLATFORM", "win32s"};
};

TEST_F(Win32sDialog, OnlyTheUserMenuUnderTheClassesRoot) {
  Customize([&](CDialog *d) {
    EXPECT_FALSE(S(d, IDC_TOOLS_COMMON_MENU).enabled);
    EXPECT_EQ(Lines(d), (std::vector<std::string>{"A", "B", "C"}));
    SelectLine(Item(d, IDC_TOOLS_LIST), 0);
    Click(d, IDC_TOOLS_REMOVE);
    EXPECT_EQ(S(d, IDC_TOOLS_LIST).curSel, -1);
    // Removing a line leaves nothing selected and the fields empty, a state in which OK can ask
    // for a menu text. Selecting a line again lets OK write.
    SelectLine(Item(d, IDC_TOOLS_LIST), 0);
    Click(d, IDOK);
  });
  EXPECT_EQ(ReadMenu(HKEY_CLASSES_ROOT, kTool), (std::vector<Entry>{user[1], user[2]}));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, MenuKey(kTool)));
  EXPECT_EQ(ReadMenu(HKEY_LOCAL_MACHINE, kTool), common);
}

TEST_F(Dialog, BrowseFillsTheCommandOfTheSelectedEntry) {
  std::string chosen = PlatformPath(MakeFile(NewDir("picked"), "picked.exe", "#!/bin/sh\n", 0755));
  Customize([&](CDialog *d) {
    SelectLine(Item(d, IDC_TOOLS_LIST), 2);
    // The answer must be waiting before the click, because the file dialog opens and ends within
    // it.
    AnswerFileDialog(chosen);
    Click(d, IDC_TOOLS_BROWSE);
    EXPECT_EQ(S(d, IDC_TOOLS_COMMAND).text, chosen);
    // A cancelled file dialog changes nothing.
    AnswerFileDialog("");
    Click(d, IDC_TOOLS_BROWSE);
    EXPECT_EQ(S(d, IDC_TOOLS_COMMAND).text, chosen);
    Click(d, IDOK);
  });
  user[2].command = chosen;
  EXPECT_EQ(ReadMenu(HKEY_CURRENT_USER, kTool), user);
}

TEST_F(Dialog, BrowseRefusesAPathTooLongToStore) {
  // A program whose full path, in the platform's form, is longer than a stored value holds.
  std::string dir = NewDir("deep");
  // Directories are nested, 21 characters at a time, so that no single name is long.
  while (PlatformPath(dir).size() < 240) {
    dir += "/" + std::string(20, 'd');
    std::filesystem::create_directory(dir);
  }
  // The file name fills the path up to 258 characters, less one for the separator: a directory of
  // 245 needs a name of 12. That is over the 255 a value holds, yet with its terminator still fits
  // a buffer of MAX_PATH.
  std::string chosen = PlatformPath(
      MakeFile(dir, std::string(258 - PlatformPath(dir).size() - 1, 'p'), "#!/bin/sh\n", 0755));
  ASSERT_EQ(chosen.size(), 258u);
  Customize([&](CDialog *d) {
    SelectLine(Item(d, IDC_TOOLS_LIST), 2);
    AnswerFileDialog(chosen);
    Click(d, IDC_TOOLS_BROWSE);
    // The refused path does not reach the field, so the OK that follows stores the old command.
    EXPECT_EQ(S(d, IDC_TOOLS_COMMAND).text, prog);
    Click(d, IDOK);
  });
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_EQ(
      MessageBoxes()[0].text.rfind("The path " + chosen + " is longer than 255 characters", 0), 0u);
  EXPECT_EQ(ReadMenu(HKEY_CURRENT_USER, kTool), user);
}

TEST_F(Dialog, HelpAsksForTheDialogsKeyword) {
  Customize([&](CDialog *d) {
    Click(d, ID_HELP);
    // Help leaves the dialog open, so it still has to be ended.
    Click(d, IDCANCEL);
  });
  ASSERT_EQ(HelpRequests().size(), 1u);
  EXPECT_EQ(HelpRequests()[0].command, (UINT)HELP_KEY);
  EXPECT_EQ(HelpRequests()[0].keyword, "Customize Tools Menu dialog box");
  EXPECT_EQ(ReadMenu(HKEY_CURRENT_USER, kTool), user);
}

TEST_F(Dialog, EveryControlStandsWhereTheTemplateTablePutsIt) {
  struct Placed {
    int id, x, y, cx, cy;  // dialog units
  };
  // The rows are in the order of the dialog's controls and are compared by position, since the
  // labels all share the id -1 and cannot be looked up by it.
  const Placed table[] = {
      {-1, 4, 2, 192, 31},         {8009, 15, 14, 54, 10},   {8010, 84, 14, 65, 10},
      {-1, 4, 38, 52, 8},          {8008, 6, 50, 190, 78},   {8000, 60, 136, 135, 13},
      {-1, 5, 139, 38, 8},         {8002, 60, 156, 135, 13}, {-1, 6, 160, 35, 8},
      {8003, 60, 176, 135, 13},    {-1, 4, 179, 38, 8},      {8001, 60, 196, 135, 13},
      {-1, 2, 199, 53, 8},         {IDOK, 203, 2, 50, 14},   {IDCANCEL, 203, 22, 50, 14},
      {8004, 203, 42, 50, 14},     {8005, 203, 62, 50, 14},  {8006, 203, 82, 50, 14},
      {8007, 203, 102, 50, 14},    {8040, 203, 122, 50, 14}, {8011, 203, 156, 50, 14},
      {ID_HELP, 203, 194, 50, 14},
  };
  Customize([&](CDialog *d) {
    // MapDialogRect turns each of the four numbers into pixels on its own: place and size.
    auto pixels = [d](int x, int y, int cx, int cy) {
      // Width and height travel in the right and bottom members. For OK, the right edge is the
      // mapped 203 plus the mapped 50, which rounding can make differ from a mapped 253.
      CRect r(x, y, cx, cy);
      d->MapDialogRect(&r);
      return CRect(r.left, r.top, r.left + r.right, r.top + r.bottom);
    };
    CRect client;
    d->GetClientRect(&client);
    EXPECT_EQ(client, pixels(0, 0, 263, 217));
    std::vector<ControlState> controls = Controls(d);
    // A fatal check, because the loop below indexes the table by the number of controls found.
    ASSERT_EQ(controls.size(), std::size(table));
    for (size_t i = 0; i < controls.size(); ++i) {
      const Placed &p = table[i];
      EXPECT_EQ(controls[i].id, p.id) << i;
      EXPECT_EQ(CRect(controls[i].rect), pixels(p.x, p.y, p.cx, p.cy))
          << "control " << p.id << ", line " << i;
    }
    Click(d, IDCANCEL);
  });
}

TEST_F(Dialog, TheTemplateAsAPicture) {
  Customize([&](CDialog *d) {
    EXPECT_EQ(State(d).text, "Customize Tools Menu");
    std::vector<std::pair<int, std::string>> captions;
    // The group box "&Menu" is of class BUTTON too, so it appears here among the real buttons.
    for (auto &c : Controls(d))
      if (c.className == "BUTTON") captions.emplace_back(c.id, c.text);
    EXPECT_EQ(captions, (std::vector<std::pair<int, std::string>>{{-1, "&Menu"},
                                                                  {8009, "&User Menu"},
                                                                  {8010, "&Common Menu"},
                                                                  {IDOK, "OK"},
                                                                  {IDCANCEL, "Cancel"},
                                                                  {8004, "&Add"},
                                                                  {8005, "&Remove"},
                                                                  {8006, "Move &Up"},
                                                                  {8007, "Move &Down"},
                                                                  {8040, "Cop&y"},
                                                                  {8011, "&Browse..."},
                                                                  {ID_HELP, "&Help"}}));
    EXPECT_TRUE(S(d, IDC_TOOLS_ADD).isDefault);
    // Tab reaches the list, the fields and the buttons, and the list has the focus first; the
    // radio group is reached by its mnemonics.
    EXPECT_TRUE(S(d, IDC_TOOLS_LIST).focused);
    std::vector<int> tabStops, groups;
    for (auto &c : Controls(d)) {
      if (c.style & WS_TABSTOP) tabStops.push_back(c.id);
      if ((c.style & WS_GROUP) && c.className == "BUTTON") groups.push_back(c.id);
    }
    EXPECT_EQ(tabStops, (std::vector<int>{8008, 8000, 8002, 8003, 8001, IDOK, IDCANCEL, 8004, 8005,
                                          8006, 8007, 8040, 8011, ID_HELP}));
    // Only the first radio button starts a group, which puts 8010 in the same group as 8009.
    EXPECT_EQ(groups, std::vector<int>{8009});
    // A selected line fills the fields, so the picture shows the dialog with content and its
    // buttons enabled.
    SelectLine(Item(d, IDC_TOOLS_LIST), 1);
    Image img = Capture(d);
    EXPECT_FALSE(img.IsBlank());
    // The picture is stored for a person to look at; beyond not being blank, its content is not
    // compared with anything.
    EXPECT_TRUE(img.SavePng(tolven::test::ArtefactPath(kPicture)));
    Click(d, IDCANCEL);
  });
}

}  // namespace
