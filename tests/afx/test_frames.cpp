// Frames: the messages of a main window's life, menus that the program rebuilds when they
// open, command-state updates, and MDI children with their own menu bars.
#include <afx/afxtesting.h>
#include <gtest/gtest.h>

using namespace tolven::afxtest;

namespace {

// Of these, ID_FILE_A alone has an entry in the frame's message map. The others have no handler,
// which is what makes the Customize and Nobody items come up disabled. The rebuilt tool items take
// ids from 9000 up, well clear of this range.
enum { ID_FILE_A = 200, ID_FILE_B = 201, ID_TOOLS_ANCHOR = 300, ID_DOC = 400, ID_UNHANDLED = 500 };

// Each handler that matters to a test appends a short word to log, so the tests check the order
// and the content of messages by comparing strings.
class CMainFrame : public CMDIFrameWnd {
 public:
  std::vector<std::string> log;
  int extra = 0;
  // The frame deletes itself, so a test cannot read it afterwards. The destructor writes through
  // these two pointers instead; whatever they point to must outlive the frame, and null means
  // nobody asked.
  bool *gone = nullptr;
  std::vector<std::string> *lastWords = nullptr;
  ~CMainFrame() override {
    if (gone) *gone = true;
    if (lastWords) *lastWords = log;
  }
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    log.push_back("create");
    return CMDIFrameWnd::OnCreate(cs);
  }
  afx_msg void OnShowWindow(BOOL show, UINT status) {
    log.push_back(show ? "show" : "hide");
    CMDIFrameWnd::OnShowWindow(show, status);
  }
  afx_msg void OnDestroy() {
    log.push_back("destroy");
    CMDIFrameWnd::OnDestroy();
  }
  afx_msg void OnEndSession(BOOL ending) { log.push_back(ending ? "endsession" : "stay"); }
  afx_msg void OnActivate(UINT state, CWnd *, BOOL) {
    log.push_back(state == WA_INACTIVE ? "inactive" : "active");
  }
  // The rebuild works on the frame's current bar, not on the menu argument, so it needs a bar to
  // be set. It runs while the menu is opening, so the items it appends are in place when the lines
  // are read.
  afx_msg void OnInitMenu(CMenu *menu) {
    log.push_back("initmenu");
    CMDIFrameWnd::OnInitMenu(menu);
    // Rebuild the popup that holds the anchor: everything after it is replaced.
    CMenu *bar = GetMenu();
    for (int p = (int)bar->GetMenuItemCount() - 1; p >= 0; --p) {
      CMenu *popup = bar->GetSubMenu(p);
      // An entry of the bar that is a plain item has no submenu and cannot hold the anchor.
      if (!popup) continue;
      for (int i = (int)popup->GetMenuItemCount() - 1; i >= 0; --i) {
        if (popup->GetMenuItemID(i) != ID_TOOLS_ANCHOR) continue;
        // Deleting from the end keeps the remaining positions valid and leaves the anchor at i.
        // With the anchor at 0 and three lines after it, j runs 3, 2, 1 and just the anchor
        // remains.
        for (int j = (int)popup->GetMenuItemCount() - 1; j > i; --j)
          popup->DeleteMenu((UINT)j, MF_BYPOSITION);
        popup->AppendMenu(MF_SEPARATOR);
        for (int k = 0; k < extra; ++k) {
          CString text;
          text.Format("Tool %d", k);
          // The command range ends at 9100, so extra can go up to 101 before an item falls outside
          // OnTool.
          popup->AppendMenu(MF_STRING, 9000 + k, text);
        }
        // The first anchor found ends the search, so a single popup is rebuilt per opening.
        return;
      }
    }
  }
  afx_msg void OnMDIActivate(BOOL activate, CWnd *on, CWnd *) {
    log.push_back(std::string(activate ? "activate " : "deactivate ") + (on ? "child" : "none"));
  }
  void OnFileA() { log.push_back("file a"); }
  void OnTool(UINT id) { log.push_back("tool " + std::to_string(id)); }
  void OnToolUi(CCmdUI *ui) { ui->Enable(TRUE); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
ON_WM_CREATE()
ON_WM_SHOWWINDOW()
ON_WM_DESTROY()
ON_WM_ENDSESSION()
ON_WM_ACTIVATE()
ON_WM_INITMENU()
ON_WM_MDIACTIVATE()
ON_COMMAND(ID_FILE_A, OnFileA)
ON_COMMAND_RANGE(9000, 9100, OnTool)
ON_UPDATE_COMMAND_UI_RANGE(9000, 9100, OnToolUi)
END_MESSAGE_MAP()

HMENU MakeBar(const char *docItem) {
  // The CMenu locals would destroy their menus on leaving, so each handle is detached: the popups
  // pass to the bar, and the bar passes to the caller, who must attach it to a window or destroy
  // it.
  CMenu bar, file, tools;
  bar.CreateMenu();
  file.CreatePopupMenu();
  file.AppendMenu(MF_STRING, ID_FILE_A, "&A");
  file.AppendMenu(MF_SEPARATOR);
  file.AppendMenu(MF_STRING, ID_UNHANDLED, "&Nobody");
  tools.CreatePopupMenu();
  tools.AppendMenu(MF_STRING, ID_TOOLS_ANCHOR, "&Customize...");
  tools.AppendMenu(MF_STRING, ID_FILE_B, "Below the anchor");
  // This has to come before file.Detach(), while the object still holds the popup. The document
  // item ends up last in the File menu, where the tests look for it with back().
  if (docItem) file.AppendMenu(MF_STRING, ID_DOC, docItem);
  bar.AppendMenu(MF_POPUP, (UINT_PTR)file.Detach(), "&File");
  bar.AppendMenu(MF_POPUP, (UINT_PTR)tools.Detach(), "&Tools");
  return bar.Detach();
}

struct MainWindow {
  // Declared before the frame, the application object is constructed first and is destroyed after
  // the destructor body has taken the window down.
  CWinApp app{"FrameTest"};
  CMainFrame *frame = new CMainFrame;
  MainWindow() {
    HMENU bar = MakeBar(nullptr);
    EXPECT_TRUE(
        frame->CreateEx(0, "AfxFrame", "Main", WS_OVERLAPPEDWINDOW, 0, 0, 500, 400, nullptr, bar));
    // The frame returns to this bar when the active child brings no menu of its own.
    frame->m_hMenuDefault = bar;
    app.m_pMainWnd = frame;
    frame->ShowWindow(SW_SHOW);
    // The handle is copied because frame dangles once the window has closed, and the destructor
    // could not read m_hWnd from it.
    hwnd = frame->m_hWnd;
  }
  // The frame deletes itself with its window; a test may have closed it already.
  ~MainWindow() { ::DestroyWindow(hwnd); }
  HWND hwnd = nullptr;
};

std::vector<std::string> Texts(const std::vector<MenuLine> &lines) {
  std::vector<std::string> out;
  // A separator becomes "-" and a disabled line gets " (off)" appended, so one comparison covers
  // text, order and state.
  for (auto &l : lines) out.push_back(l.separator ? "-" : l.text + (l.enabled ? "" : " (off)"));
  return out;
}

TEST(Frames, LifeMessagesArriveInOrderAndTheFrameDeletesItself) {
  // Both variables live outside the block because the frame's destructor writes to them.
  bool gone = false;
  std::vector<std::string> log;
  {
    MainWindow s;
    s.frame->gone = &gone;
    s.frame->lastWords = &log;
    EndSession(true);
    s.frame->SendMessage(WM_CLOSE);
    EXPECT_TRUE(gone);
  }
  // Activation comes and goes with the window manager; the rest is fixed.
  std::erase_if(log, [](const std::string &m) { return m == "active" || m == "inactive"; });
  EXPECT_EQ(log, (std::vector<std::string>{"create", "show", "endsession", "destroy"}));
}

TEST(Frames, ActivationReachesTheTopLevelWindow) {
  MainWindow s;
  CWnd other;
  ASSERT_TRUE(
      other.CreateEx(0, nullptr, "other", WS_POPUP | WS_VISIBLE, 600, 0, 50, 50, nullptr, nullptr));
  // The other window takes the activation first, so that activating the frame is a real change and
  // sends a message.
  ASSERT_TRUE(Activate(&other));
  s.frame->log.clear();
  ASSERT_TRUE(Activate(s.frame));
  ASSERT_TRUE(WaitFor([&] { return !s.frame->log.empty(); }, 2000));
  EXPECT_EQ(s.frame->log.back(), "active");
  other.DestroyWindow();
}

TEST(Frames, MenusRebuiltAtInitMenuShowTheNewItems) {
  MainWindow s;
  s.frame->extra = 2;
  std::vector<MenuLine> tools = OpenMenu(s.frame, 1);
  EXPECT_EQ(Texts(tools),
            (std::vector<std::string>{"&Customize... (off)", "-", "Tool 0", "Tool 1"}));
  EXPECT_EQ(tools[2].id, 9000u);
  s.frame->extra = 3;
  tools = OpenMenu(s.frame, 1);
  // Anchor, separator and three tools make five; leftovers from the first opening would raise the
  // count.
  EXPECT_EQ(tools.size(), 5u);
  EXPECT_EQ(std::count(s.frame->log.begin(), s.frame->log.end(), "initmenu"), 2);
  // Id 9002 is the third tool, which exists only since extra went from 2 to 3.
  ASSERT_TRUE(ChooseMenuItem(s.frame, 1, 9002));
  EXPECT_EQ(s.frame->log.back(), "tool 9002");
}

TEST(Frames, CommandsThatNothingHandlesShowDisabled) {
  MainWindow s;
  std::vector<MenuLine> file = OpenMenu(s.frame, 0);
  // The A item is enabled by its command handler alone, as it has no update handler.
  EXPECT_EQ(Texts(file), (std::vector<std::string>{"&A", "-", "&Nobody (off)"}));
  EXPECT_FALSE(ChooseMenuItem(s.frame, 0, ID_UNHANDLED));
  ASSERT_TRUE(ChooseMenuItem(s.frame, 0, ID_FILE_A));
  EXPECT_EQ(s.frame->log.back(), "file a");
}

TEST(Frames, MdiActivationReachesTheFrameAndSwitchesDocumentMenus) {
  MainWindow s;
  s.frame->log.clear();
  auto *doc = new CMDIChildWnd;
  // The shared bar is set before Create, because creating the child activates it and puts its bar
  // on the frame.
  doc->m_hMenuShared = MakeBar("&Document item");
  ASSERT_TRUE(doc->Create(nullptr, "Doc 1", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                          CFrameWnd::rectDefault, s.frame));
  ProcessEvents(0);
  EXPECT_NE(std::find(s.frame->log.begin(), s.frame->log.end(), "activate child"),
            s.frame->log.end());
  EXPECT_EQ(s.frame->MDIGetActive(), doc);
  EXPECT_EQ(::GetMenu(s.frame->m_hWnd), doc->m_hMenuShared);
  EXPECT_EQ(OpenMenu(s.frame, 0).back().text, "&Document item");
  auto *plain = new CMDIChildWnd;
  ASSERT_TRUE(plain->Create(nullptr, "Doc 2", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                            CFrameWnd::rectDefault, s.frame));
  ProcessEvents(0);
  EXPECT_EQ(s.frame->MDIGetActive(), plain);
  // The second child has no shared bar, so the default one comes back.
  EXPECT_EQ(::GetMenu(s.frame->m_hWnd), s.frame->m_hMenuDefault);
  s.frame->MDIActivate(doc);
  ProcessEvents(0);
  EXPECT_EQ(::GetMenu(s.frame->m_hWnd), doc->m_hMenuShared);
  // The handle is saved first, since the child object is gone after DestroyWindow. The bar itself
  // stays with the test, which destroys it when no child uses it any more.
  HMENU shared = doc->m_hMenuShared;
  doc->DestroyWindow();
  plain->DestroyWindow();
  ::DestroyMenu(shared);
}

// The frame keeps its own active child: Qt's follows the focus, and has none while the frame
// is hidden or another window is active.
TEST(Frames, TheActiveChildIsTheFramesOwnWhateverHasTheFocus) {
  // MainWindow is not used here because it shows the frame at once, and the first checks need it
  // hidden.
  CWinApp app{"MdiTool"};
  auto *frame = new CMainFrame;
  HMENU bar = MakeBar(nullptr);
  ASSERT_TRUE(
      frame->CreateEx(0, "AfxFrame", "Main", WS_OVERLAPPEDWINDOW, 0, 0, 500, 400, nullptr, bar));
  frame->m_hMenuDefault = bar;
  app.m_pMainWnd = frame;
  auto *first = new CMDIChildWnd;
  first->m_hMenuShared = MakeBar("&First document");
  ASSERT_TRUE(first->Create(nullptr, "Doc 1", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                            CFrameWnd::rectDefault, frame));
  frame->MDIActivate(first);
  EXPECT_EQ(frame->MDIGetActive(), first);
  EXPECT_EQ(::GetMenu(frame->m_hWnd), first->m_hMenuShared);
  EXPECT_NE(std::find(frame->log.begin(), frame->log.end(), "activate child"), frame->log.end());

  frame->ShowWindow(SW_SHOW);
  auto *second = new CMDIChildWnd;
  ASSERT_TRUE(second->Create(nullptr, "Doc 2", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                             CFrameWnd::rectDefault, frame));
  EXPECT_EQ(frame->MDIGetActive(), second);
  CWnd other;
  ASSERT_TRUE(
      other.CreateEx(0, nullptr, "other", WS_POPUP | WS_VISIBLE, 600, 0, 50, 50, nullptr, nullptr));
  ASSERT_TRUE(Activate(&other));
  // Events are processed so that any effect of the lost focus would have arrived before the active
  // child is checked again.
  ProcessEvents(20);
  EXPECT_EQ(frame->MDIGetActive(), second);
  other.DestroyWindow();

  // The active child's going hands the activation to the other one; the last leaves none.
  HMENU shared = first->m_hMenuShared;
  second->DestroyWindow();
  EXPECT_EQ(frame->MDIGetActive(), first);
  EXPECT_EQ(::GetMenu(frame->m_hWnd), shared);
  first->DestroyWindow();
  EXPECT_EQ(frame->MDIGetActive(), nullptr);
  // With no child left the default bar is back on the frame, and it goes with the window below.
  // The shared bar needs its own DestroyMenu.
  EXPECT_EQ(::GetMenu(frame->m_hWnd), bar);
  frame->DestroyWindow();
  ::DestroyMenu(shared);
}

// A window's menu is destroyed with it, unless it was taken off; a document type's shared
// bar outlives the frame that was showing it.
TEST(Frames, AWindowsMenuGoesWithItButADocumentTypesBarStays) {
  // The first round leaves the bar on the window and expects it to die; the second takes it off
  // and expects it to survive. The popup handle shows that submenus share the fate of their bar.
  for (bool detach : {false, true}) {
    auto *frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Plain"));
    HMENU bar = MakeBar(nullptr), popup = ::GetSubMenu(bar, 0);
    ASSERT_TRUE(::SetMenu(frame->m_hWnd, bar));
    if (detach) ::SetMenu(frame->m_hWnd, nullptr);
    frame->DestroyWindow();
    EXPECT_EQ(::IsMenu(bar), detach) << detach;
    EXPECT_EQ(::IsMenu(popup), detach) << detach;
    // In the detached round the bar still belongs to the test.
    if (detach) ::DestroyMenu(bar);
  }
  HMENU own, shared;
  {
    MainWindow s;
    own = s.frame->m_hMenuDefault;
    auto *doc = new CMDIChildWnd;
    shared = doc->m_hMenuShared = MakeBar("&Document item");
    ASSERT_TRUE(doc->Create(nullptr, "Doc", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                            CFrameWnd::rectDefault, s.frame));
    // The document's bar is showing when the frame goes, so the default bar is off the window at
    // that moment and must still be destroyed with it.
    ASSERT_EQ(::GetMenu(s.frame->m_hWnd), shared);
  }
  EXPECT_FALSE(::IsMenu(own));
  EXPECT_TRUE(::IsMenu(shared));
  ::DestroyMenu(shared);
}

// Callers that destroyed a bar their window had already taken along must not hit a menu made
// since.
TEST(Frames, ADestroyedMenusHandleNeverNamesALaterMenu) {
  HMENU gone = ::CreateMenu();
  ASSERT_TRUE(::DestroyMenu(gone));
  std::vector<HMENU> later;
  // Eight new menus give a recycled handle several chances to turn up.
  for (int i = 0; i < 8; ++i) later.push_back(::CreatePopupMenu());
  EXPECT_FALSE(::IsMenu(gone));
  EXPECT_FALSE(::DestroyMenu(gone));
  for (HMENU h : later) {
    EXPECT_NE(h, gone);
    // Each destroy succeeding also proves that the failed call on the old handle took none of
    // these menus with it.
    EXPECT_TRUE(::DestroyMenu(h));
  }
}

}  // namespace
