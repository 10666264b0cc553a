// The clipboard calls over Qt's clipboard, key presses offered to PreTranslateMessage of the
// window and its parents, and list lines in colours of their own.
#include <afx/afxtesting.h>
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include <cstring>
#include <string>
#include <vector>

using namespace tolven::afxtest;

namespace {

HGLOBAL TextBlock(const char *text) {
  const size_t n = std::strlen(text) + 1;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
  std::memcpy(GlobalLock(h), text, n);
  GlobalUnlock(h);
  return h;
}

bool PutText(const char *text) {
  if (!OpenClipboard(nullptr)) return false;
  bool ok = EmptyClipboard() && SetClipboardData(CF_TEXT, TextBlock(text)) != nullptr;
  return CloseClipboard() && ok;
}

std::string ReadText() {
  std::string out = "(none)";
  if (!OpenClipboard(nullptr)) return out;
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    out = static_cast<const char *>(GlobalLock(static_cast<HGLOBAL>(h)));
    GlobalUnlock(static_cast<HGLOBAL>(h));
  }
  CloseClipboard();
  return out;
}

}  // namespace

TEST(Clipboard, TextWrittenIsReadBackAndSeenByOtherQtCode) {
  struct {
    const char *written;
    const char *read;  // UTF-8, as window texts come back
    const char16_t *qt;
  } cases[] = {
      {"two\nlines", "two\nlines", u"two\nlines"},
      {"caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"},  // Windows-1252
      {"caf\xC3\xA9", "caf\xC3\xA9", u"caf\u00E9"},                       // UTF-8 as it is
  };
  for (const auto &c : cases) {
    ASSERT_TRUE(PutText(c.written)) << c.written;
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(ReadText(), c.read);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf16(c.qt));
  }
  // What another part of the program put there is read too.
  QGuiApplication::clipboard()->setText(QStringLiteral("from Qt"));
  EXPECT_EQ(ReadText(), "from Qt");
  EXPECT_EQ(ClipboardText(), "from Qt");
}

TEST(Clipboard, CallsNeedTheClipboardOpenAndOnlyOnce) {
  ASSERT_TRUE(PutText("kept"));
  HGLOBAL stray = TextBlock("stray");
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_EQ(SetClipboardData(CF_TEXT, stray), nullptr);
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  EXPECT_FALSE(CloseClipboard());
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(OpenClipboard(nullptr));
  EXPECT_EQ(GetClipboardData(2), nullptr);  // only text is kept
  EXPECT_EQ(SetClipboardData(2, stray), nullptr);
  EXPECT_TRUE(CloseClipboard());
  GlobalFree(stray);
  EXPECT_EQ(ReadText(), "kept");
  // Emptying leaves nothing to read.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

namespace {

enum { IDC_KEYLIST = 100, IDC_KEYCOMBO = 101 };

// Takes Ctrl+C and F4; records what reached it and the modifiers then.
class CKeyDialog : public CDialog {
 public:
  struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM vk;
    bool control, shift;
  };
  std::vector<Seen> seen;
  BOOL PreTranslateMessage(MSG *pMsg) override {
    seen.push_back({pMsg->hwnd, pMsg->message, pMsg->wParam, GetKeyState(VK_CONTROL) < 0,
                    GetKeyState(VK_SHIFT) < 0});
    return pMsg->message == WM_KEYDOWN &&
           (pMsg->wParam == VK_F4 || (pMsg->wParam == 'C' && GetKeyState(VK_CONTROL) < 0));
  }
};

std::vector<uint8_t> KeyTemplate() {
  TemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU, 10, 10, 160, 90, "Keys");
  t.Control("LISTBOX", "", IDC_KEYLIST,
            WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | WS_TABSTOP, 5, 5, 150, 60)
      .Control("COMBOBOX", "", IDC_KEYCOMBO, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, 60,
               70, 60, 40)
      .Control("BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 5, 70,
               50, 14);
  return t.Bytes();
}

}  // namespace

TEST(Keys, APressReachesTheDialogsPreTranslateMessageOnceWithItsModifiers) {
  std::vector<uint8_t> tpl = KeyTemplate();
  CKeyDialog dlg;
  ASSERT_TRUE(dlg.CreateIndirect(tpl.data()));
  dlg.ShowWindow(SW_SHOW);
  ASSERT_TRUE(Activate(&dlg));
  CWnd *list = dlg.GetDlgItem(IDC_KEYLIST);
  ASSERT_TRUE(Focus(list));
  ASSERT_NE(list, nullptr);
  CListBox *lb = static_cast<CListBox *>(list);
  lb->AddString("one");
  lb->AddString("two");
  lb->SetCurSel(0);
  ASSERT_TRUE(PutText("before"));

  struct {
    UINT vk;
    unsigned mods;
    bool control, shift;
  } cases[] = {{'C', kControl, true, false},
               {VK_F4, kShift, false, true},
               {'X', 0, false, false},
               {VK_F5, 0, false, false}};  // the list lets F5 go on to the dialog: offered once
  for (const auto &c : cases) {
    dlg.seen.clear();
    ASSERT_TRUE(PressKey(list, c.vk, c.mods));
    ASSERT_EQ(dlg.seen.size(), 1u) << c.vk;
    EXPECT_EQ(dlg.seen[0].hwnd, list->m_hWnd);
    EXPECT_EQ(dlg.seen[0].message, (UINT)WM_KEYDOWN);
    EXPECT_EQ(dlg.seen[0].vk, (WPARAM)c.vk);
    EXPECT_EQ(dlg.seen[0].control, c.control);
    EXPECT_EQ(dlg.seen[0].shift, c.shift);
  }
  // The dialog took Ctrl+C: the list's own copy did not run.
  EXPECT_EQ(ClipboardText(), "before");
  // A key typed into the edit part of a combo box is the combo box's.
  CWnd *combo = dlg.GetDlgItem(IDC_KEYCOMBO);
  ASSERT_TRUE(Focus(combo));
  dlg.seen.clear();
  ASSERT_TRUE(PressKey(&dlg, VK_F4, 0));
  ASSERT_EQ(dlg.seen.size(), 1u);
  EXPECT_EQ(dlg.seen[0].hwnd, combo->m_hWnd);
  // Outside a key message no modifier is down.
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
  dlg.DestroyWindow();
}

TEST(ListColors, ALineKeepsItsColourUntilReset) {
  std::vector<uint8_t> tpl = KeyTemplate();
  CDialog dlg;
  ASSERT_TRUE(dlg.CreateIndirect(tpl.data()));
  HWND list = ::GetDlgItem(dlg.m_hWnd, IDC_KEYLIST);
  CListBox *lb = static_cast<CListBox *>(CWnd::FromHandle(list));
  lb->AddString("plain");
  lb->AddString("red");
  EXPECT_TRUE(tolvenListBoxSetItemColor(list, 1, RGB(160, 0, 0)));
  EXPECT_EQ(tolvenListBoxGetItemColor(list, 1), RGB(160, 0, 0));
  EXPECT_EQ(tolvenListBoxGetItemColor(list, 0), CLR_INVALID);
  EXPECT_TRUE(tolvenListBoxSetItemColor(list, 1, CLR_INVALID));
  EXPECT_EQ(tolvenListBoxGetItemColor(list, 1), CLR_INVALID);
  // No such line, or not a list.
  EXPECT_FALSE(tolvenListBoxSetItemColor(list, 2, RGB(0, 0, 0)));
  EXPECT_FALSE(tolvenListBoxSetItemColor(dlg.m_hWnd, 0, RGB(0, 0, 0)));
  EXPECT_EQ(tolvenListBoxGetBkColor(dlg.m_hWnd), CLR_INVALID);
  EXPECT_NE(tolvenListBoxGetBkColor(list), CLR_INVALID);
  EXPECT_EQ(std::string(tolvenDisplayPlatform()), QGuiApplication::platformName().toStdString());
  EXPECT_STRNE(tolvenDisplayPlatform(), "");
  dlg.DestroyWindow();
}
