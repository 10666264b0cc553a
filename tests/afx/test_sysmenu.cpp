// The window menu of a top-level window: made with Close, opened by Alt+Space, a program's own
// commands reaching the window as WM_SYSCOMMAND, Close closing it, and reverting.
#include <afx/afxtesting.h>
#include <afx/afxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace at = tolven::afxtest;

namespace {

// Opens the window menu, chooses from it and watches what reaches the window. CMenuWindow notes a
// command or a close and then hands it on to CWnd, whose default handling does the work: choosing
// Close passes through OnSysCommand, then OnClose, and ends with the window destroyed. Texts turns
// the opened menu into plain strings to compare, with "-" for a separator.
constexpr UINT kOwnCommand = 0x0120;

class CMenuWindow : public CWnd {
 public:
  std::vector<UINT> commands;
  bool closed = false;

 protected:
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam) {
    commands.push_back(nID);
    // Without the base call Close would be recorded but would not lead to WM_CLOSE.
    CWnd::OnSysCommand(nID, lParam);
  }
  afx_msg void OnClose() {
    closed = true;
    CWnd::OnClose();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMenuWindow, CWnd)
ON_WM_SYSCOMMAND()
ON_WM_CLOSE()
END_MESSAGE_MAP()

std::vector<std::string> Texts(const std::vector<at::MenuLine> &lines) {
  std::vector<std::string> out;
  for (const auto &l : lines) out.push_back(l.separator ? "-" : l.text);
  return out;
}

TEST(SystemMenu, AltSpaceOpensItAndItsCommandsReachTheWindow) {
  CWinApp app("SystemMenuTool");
  CMenuWindow w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, "menu window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200,
                         120, nullptr, nullptr));
  at::Activate(&w);
  EXPECT_EQ(Texts(at::OpenSystemMenu(&w)), std::vector<std::string>{"&Close"});
  CMenu *menu = w.GetSystemMenu(FALSE);
  ASSERT_NE(menu, nullptr);
  menu->AppendMenu(MF_STRING, kOwnCommand, "&Own Command");
  // The system uses the low four bits of a WM_SYSCOMMAND id, so own ids go in steps of 0x10:
  // 0x0120, then 0x0130.
  menu->AppendMenu(MF_STRING | MF_GRAYED, kOwnCommand + 0x10, "&Greyed");
  EXPECT_EQ(Texts(at::OpenSystemMenu(&w)),
            (std::vector<std::string>{"&Close", "&Own Command", "&Greyed"}));
  EXPECT_TRUE(at::ChooseSystemMenuItem(&w, kOwnCommand));
  EXPECT_FALSE(at::ChooseSystemMenuItem(&w, kOwnCommand + 0x10));  // disabled
  EXPECT_EQ(w.commands, std::vector<UINT>{kOwnCommand});
  EXPECT_FALSE(w.closed);

  // The menu pointer fetched above belongs to the menu dropped here and must not be used after
  // this call.
  EXPECT_EQ(w.GetSystemMenu(TRUE), nullptr);  // back to the first state
  EXPECT_EQ(Texts(at::OpenSystemMenu(&w)), std::vector<std::string>{"&Close"});
  EXPECT_TRUE(at::ChooseSystemMenuItem(&w, SC_CLOSE));
  EXPECT_TRUE(w.closed);
  EXPECT_FALSE(::IsWindow(w.m_hWnd));
}

TEST(SystemMenu, OnlyTopLevelWindowsWithOneHaveIt) {
  CWinApp app("SystemMenuTool");
  CWnd plain, child;
  ASSERT_TRUE(plain.CreateEx(0, nullptr, "no menu", WS_POPUP | WS_VISIBLE, 10, 10, 100, 60, nullptr,
                             nullptr));
  ASSERT_TRUE(child.CreateEx(0, nullptr, "child", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, plain.m_hWnd,
                             nullptr));
  EXPECT_EQ(::GetSystemMenu(child.m_hWnd, FALSE), nullptr);
  at::Activate(&plain);
  EXPECT_TRUE(at::OpenSystemMenu(&plain).empty());  // no WS_SYSMENU: Alt+Space opens nothing
  plain.DestroyWindow();
}

}  // namespace
