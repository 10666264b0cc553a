// Templates, menus and strings from resources: every dialog of the test resource file renders
// with something drawn, and a library's resources are found through the search chain.
#include <afx/afxtesting.h>
#include <gtest/gtest.h>

#include <test_env.h>

#include <functional>

using namespace tolven::afxtest;

// Looks up dialogs, menus and strings, both in the program's own resources and in a library's, and
// checks what the framework builds from them. The two functions declared here bracket the tests
// that need the library: enter puts its resources into the search chain and leave takes them out,
// so the calls must be paired or later tests would find its templates too. Collect gathers names
// during an enumeration. The last test runs a table of failing lookups and compares the last error
// after each one.
extern "C" void afx_test_extlib_enter();
extern "C" void afx_test_extlib_leave();

namespace {

BOOL CALLBACK Collect(HMODULE, LPCSTR, LPSTR name, LONG_PTR lParam) {
  // A name may be a small number stored in the pointer itself, and reading that as text would be
  // an invalid access. The number 128 becomes "#128", a form the resource functions accept as a
  // name.
  reinterpret_cast<std::vector<std::string> *>(lParam)->push_back(
      IS_INTRESOURCE(name) ? "#" + std::to_string((ULONG_PTR)name) : name);
  // FALSE would end the enumeration after the first name.
  return TRUE;
}

TEST(Resources, EveryDialogTemplateRendersSomething) {
  std::vector<std::string> names;
  EnumResourceNamesA(nullptr, RT_DIALOG, Collect, (LONG_PTR)&names);
  // The fixed count keeps the loop below from passing on an empty list; it has to change when a
  // dialog is added to the test resources.
  ASSERT_EQ(names.size(), 2u);
  for (const std::string &name : names) {
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(name.c_str())) << name;
    dlg.ShowWindow(SW_SHOW);
    ProcessEvents(0);
    Image img = Capture(&dlg);
    EXPECT_GT(img.width, 100) << name;
    EXPECT_FALSE(img.IsBlank()) << name;
    EXPECT_TRUE(img.SavePng(tolven::test::ArtefactPath("afx_" + name + ".png"))) << name;
    dlg.DestroyWindow();
  }
}

TEST(Resources, TemplateControlsKeepTheirStyles) {
  CDialog dlg;
  ASSERT_TRUE(dlg.Create("IDD_CONTROLS"));
  std::vector<ControlState> controls = Controls(&dlg);
  // This has to be an assertion that stops the test, because the checks below index into the
  // vector.
  ASSERT_EQ(controls.size(), 14u);
  EXPECT_EQ(controls[1].className, "BUTTON");
  // The button kind is a number in the low bits of the style, not a set of flags, so it is masked
  // out and compared as a whole.
  EXPECT_EQ(controls[1].style & BS_TYPEMASK, (DWORD)BS_AUTORADIOBUTTON);
  EXPECT_TRUE(controls[1].style & WS_GROUP);
  EXPECT_EQ(controls[4].className, "LISTBOX");
  EXPECT_EQ(controls[7].className, "COMBOBOX");
  EXPECT_TRUE(State(dlg.GetDlgItem(IDOK)).isDefault);
  EXPECT_EQ(State(dlg.GetDlgItem(8010)).text, "&Common Menu");
  dlg.DestroyWindow();
}

TEST(Resources, MenusLoadFromTheirResource) {
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu("IDM_MAIN"));
  ASSERT_EQ(menu.GetMenuItemCount(), 2u);
  CMenu *file = menu.GetSubMenu(0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetMenuItemCount(), 3u);
  EXPECT_EQ(file->GetMenuItemID(0), 57601u);
  EXPECT_EQ(file->GetMenuItemID(1), 0u);  // separator
  CString text;
  // MF_BYPOSITION makes 2 the third entry, the separator counted; without it 2 would be taken for
  // a command id.
  file->GetMenuString(2, text, MF_BYPOSITION);
  EXPECT_STREQ(text, "E&xit");
  menu.GetMenuString(1, text, MF_BYPOSITION);
  EXPECT_STREQ(text, "&Tools");
}

TEST(Resources, AHighlightedCommandShowsItsPromptUntilTheMenuCloses) {
  CWinApp app("PromptTool");
  // The frame must come from new, since destroying its window deletes the object.
  auto *frame = new CFrameWnd;
  ASSERT_TRUE(frame->Create(nullptr, "Prompts", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                            CFrameWnd::rectDefault, nullptr, "IDM_MAIN"));
  app.m_pMainWnd = frame;
  // Automatic enabling would grey commands that have no handler, and nothing here handles 300 or
  // 57601.
  frame->m_bAutoMenuEnable = FALSE;
  EXPECT_EQ(HoverMenuItem(frame, 1, 300), "Changes the programs of the Tools menu");
  EXPECT_STREQ(frame->GetMessageText(), "Ready");
  EXPECT_EQ(HoverMenuItem(frame, 0, 57601), "");  // no string for this command
  frame->DestroyWindow();                         // the frame deletes itself
}

TEST(Resources, ALibrarysTemplatesAndStringsAreFoundOnceItIsInTheChain) {
  // The failed attempt shows that the program itself has no such template, so the later success
  // must come from the library.
  CDialog before;
  EXPECT_FALSE(before.Create("IDD_FROM_LIBRARY"));
  afx_test_extlib_enter();
  CDialog dlg;
  EXPECT_TRUE(dlg.Create("IDD_FROM_LIBRARY"));
  CString caption;
  dlg.GetWindowText(caption);
  EXPECT_STREQ(caption, "From the Library");
  dlg.DestroyWindow();
  CString s;
  EXPECT_TRUE(s.LoadString(9100));
  EXPECT_STREQ(s, "A string of the library");
  afx_test_extlib_leave();
  // The id that loaded a moment ago fails again, which shows that leave really took the library
  // out of the chain.
  EXPECT_FALSE(s.LoadString(9100));
}

TEST(Resources, AFrameLoadsItsMenuAndTitleFromItsResources) {
  CWinApp app("FrameTool");
  auto *frame = new CFrameWnd;
  ASSERT_TRUE(frame->LoadFrame(128));
  CString title;
  frame->GetWindowText(title);
  EXPECT_STREQ(title, "Loaded Frame");
  CMenu *bar = frame->GetMenu();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetMenuItemCount(), 1u);
  frame->DestroyWindow();  // the frame deletes itself
}

// What is not among the resources fails as the platform reports it: no frame, menu, dialog or
// text, and the last error says whether the name or the whole type was missing.
TEST(Resources, AMissingResourceFailsWithTheLookupsError) {
  CWinApp app("MissingTool");
  // The library stays in the chain for the whole table. It has no menus at all, yet a missing menu
  // name must still be reported as a missing name, because the program does have menus.
  afx_test_extlib_enter();
  HMODULE lib = GetModuleHandleA("afx_test_extlib.dll");  // a dialog and strings, no menu
  ASSERT_NE(lib, nullptr);
  struct Case {
    const char *what;
    std::function<bool()> failed;
    DWORD error;
  } cases[] = {
      {"LoadFrame",
       [] {
         auto *frame = new CFrameWnd;
         BOOL ok = frame->LoadFrame(4242);
         // This is read before the frame goes away. A frame that was loaded is deleted by
         // DestroyWindow, while one without a window has to be deleted directly.
         bool noWindow = frame->m_hWnd == nullptr;
         if (ok)
           frame->DestroyWindow();
         else
           delete frame;
         return !ok && noWindow;
       },
       ERROR_RESOURCE_NAME_NOT_FOUND},
      {"CMenu::LoadMenu",
       [] {
         CMenu m;
         return !m.LoadMenu("IDM_NONE") && !m.m_hMenu;
       },
       ERROR_RESOURCE_NAME_NOT_FOUND},
      {"LoadMenu by number",
       [] {
         CMenu m;
         return !m.LoadMenu(4242);
       },
       ERROR_RESOURCE_NAME_NOT_FOUND},
      {"LoadMenuA of a module without menus",
       [lib] { return ::LoadMenuA(lib, "IDM_MAIN") == nullptr; }, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"CDialog::Create",
       [] {
         CDialog d;
         return !d.Create("IDD_NONE") && !d.m_hWnd;
       },
       ERROR_RESOURCE_NAME_NOT_FOUND},
      {"CDialog::DoModal",
       [] {
         CDialog d("IDD_NONE");
         return d.DoModal() == -1;
       },
       ERROR_RESOURCE_NAME_NOT_FOUND},
      {"CString::LoadString",
       [] {
         // The old text shows that a failed load empties the string and does not just leave it
         // alone.
         CString s("old");
         return !s.LoadString(4242) && s.IsEmpty();
       },
       ERROR_RESOURCE_NAME_NOT_FOUND},
      {"AfxLoadString",
       [] {
         char buf[32] = "x";
         return AfxLoadString(4242, buf, sizeof buf) == 0 && !buf[0];
       },
       ERROR_RESOURCE_NAME_NOT_FOUND},
      {"LoadStringA",
       [] {
         char buf[32];
         return ::LoadStringA(nullptr, 4242, buf, sizeof buf) == 0;
       },
       ERROR_RESOURCE_NAME_NOT_FOUND},
  };
  for (const Case &c : cases) {
    // Nearly all cases expect the same code, so an error left by the case before would otherwise
    // pass for this one's.
    SetLastError(0);
    EXPECT_TRUE(c.failed()) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  afx_test_extlib_leave();
}

}  // namespace
