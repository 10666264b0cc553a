// Dialogs built from templates, driven as a user would: layout in dialog units, radio groups
// and default buttons, which changes notify the parent, data exchange, modal and modeless
// lifetimes, list-box directory listings and extents.
#include <afx/afxtesting.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>

#include <test_env.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace tolven::afxtest;

namespace {

// The three radio ids must stay consecutive, because CheckRadioButton and GetCheckedRadioButton
// take them as the range IDC_R1 to IDC_R3. The value of IDC_EDIT also appears as text in the test
// of an exchange with a missing control, which looks for "no control 100".
enum {
  IDC_EDIT = 100,
  IDC_LIST = 101,
  IDC_R1 = 102,
  IDC_R2 = 103,
  IDC_R3 = 104,
  IDC_OTHER = 105,
  IDC_ADD = 106
};

// The styles carry what the tests rely on. WS_GROUP on "One" opens the radio group and WS_GROUP on
// "Other" ends it, so the arrow keys go round three buttons. "Add" is the one button with
// BS_DEFPUSHBUTTON, so Enter in the edit presses it and not OK. The ex argument is handed on to
// the builder.
std::vector<uint8_t> SampleTemplate(bool ex = false) {
  TemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 10, 10, 200, 120, "Sample",
                    "MS Sans Serif", 8, ex);
  t.Control("EDIT", "", IDC_EDIT, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
            10, 8, 100, 13)
      .Control(
          "LISTBOX", "", IDC_LIST,
          WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | WS_TABSTOP, 10,
          26, 100, 50)
      .Control("BUTTON", "&One", IDC_R1,
               WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 120, 8, 60, 10)
      .Control("BUTTON", "&Two", IDC_R2, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 120, 20, 60,
               10)
      .Control("BUTTON", "T&hree", IDC_R3, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 120, 32, 60,
               10)
      .Control("BUTTON", "Other", IDC_OTHER,
               WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON, 120, 60, 50, 14)
      .Control("BUTTON", "&Add", IDC_ADD, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
               120, 80, 50, 14)
      .Control("BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 10, 100,
               50, 14)
      .Control("BUTTON", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 70,
               100, 50, 14);
  return t.Bytes();
}

// Records every notification the dialog hears.
class CRecorder : public CDialog {
 public:
  std::vector<std::pair<UINT, UINT>> heard;  // (id, code)
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // A control's notification carries the control's window handle in lParam; commands without one
    // are not recorded. The entry is made before the base class dispatches, so a notification
    // stands in the list ahead of the mark its handler leaves.
    if (lParam) heard.emplace_back(LOWORD(wParam), HIWORD(wParam));
    return CDialog::OnCommand(wParam, lParam);
  }
};

// The sample dialog exchanges its edit and radios.
class CSample : public CRecorder {
 public:
  CString m_strText;
  // A zero-based index into the radio group, not an id: 0 is IDC_R1 and 2 is IDC_R3. Starting from
  // 1, the first exchange checks IDC_R2.
  int m_nRadio = 1;
  bool exchanging = false;
  // Stays false for dialogs on the stack, which must not be deleted; a test sets it for a dialog
  // made with new.
  bool deleted_on_destroy = false;
  // Points to a flag owned by the test, which must outlive the dialog, since the destructor writes
  // through it.
  bool *deletedFlag = nullptr;

  ~CSample() override {
    if (deletedFlag) *deletedFlag = true;
  }
  // The same two calls serve both directions, and pDX says which one is under way. The edit comes
  // first, so in a template with neither control the edit is the one reported missing.
  void DoDataExchange(CDataExchange *pDX) override {
    DDX_Text(pDX, IDC_EDIT, m_strText);
    DDX_Radio(pDX, IDC_R1, m_nRadio);
  }
  // This is the last call the window makes on its object, so deleting here leaves nothing that
  // still needs it.
  void PostNcDestroy() override {
    if (deleted_on_destroy) delete this;
  }
  // The codes 0xFFFF here and 0xEEEE below differ from BN_CLICKED and EN_CHANGE. Count can
  // therefore tell that the message map reached the handler, apart from the raw notification that
  // OnCommand records.
  void OnAdd() { heard.emplace_back(IDC_ADD, 0xFFFF); }
  void OnEditChange() { heard.emplace_back(IDC_EDIT, 0xEEEE); }
  DECLARE_MESSAGE_MAP()
};
// Naming CRecorder as the base class passes on whatever this map does not handle.
BEGIN_MESSAGE_MAP(CSample, CRecorder)
ON_BN_CLICKED(IDC_ADD, OnAdd)
ON_EN_CHANGE(IDC_EDIT, OnEditChange)
END_MESSAGE_MAP()

size_t Count(const CRecorder &d, UINT id, UINT code) {
  // Both id and code must match. The pair made of two UINT values has the same type as the
  // elements of heard, so they compare directly.
  return (size_t)std::count(d.heard.begin(), d.heard.end(), std::make_pair(id, code));
}

class Dialogs : public ::testing::Test {
 protected:
  // Boxes recorded by an earlier test are dropped, so that MessageBoxes()[0] belongs to the
  // running one.
  void SetUp() override { ClearMessageBoxes(); }
  // Creates the sample dialog modelessly and shows it.
  bool Open(CSample &dlg) {
    if (!dlg.CreateIndirect(tpl.data())) return false;
    dlg.ShowWindow(SW_SHOW);
    return true;
  }
  // As a member the template lives as long as the test, so the pointer given to InitModalIndirect
  // still holds at each later DoModal.
  std::vector<uint8_t> tpl = SampleTemplate();
};

TEST_F(Dialogs, ControlsSitWhereDialogUnitsAndTheFontPutThem) {
  for (bool ex : {false, true}) {
    // Hides the fixture's member of the same name, so that each round lays out a template built
    // with its own ex.
    std::vector<uint8_t> tpl = SampleTemplate(ex);
    CSample dlg;
    ASSERT_TRUE(dlg.CreateIndirect(tpl.data()));
    // The dialog manager's base units of the template's font.
    QFont font("MS Sans Serif");
    font.setPointSize(8);
    QFontMetrics fm(font);
    // The average width of the 52 letters, rounded to the nearest pixel. A width of 338 gives 338
    // / 26 = 13, and (13 + 1) / 2 = 7 for a true average of 6.5; a width of 312 gives 12, then 13
    // / 2 = 6.
    int baseX =
        (fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
    int baseY = fm.height();
    // Converts dialog units to pixels, rounding to the nearest: the divisor is 4 across and 8
    // down. With a base of 7, 10 units across are (70 + 2) / 4 = 18 for an exact 17.5.
    auto px = [](int du, int base, int div) { return (du * base + div / 2) / div; };
    struct {
      int id, x, y, cx, cy;
    } cases[] = {{IDC_EDIT, 10, 8, 100, 13},
                 {IDC_LIST, 10, 26, 100, 50},
                 {IDC_R3, 120, 32, 60, 10},
                 {IDCANCEL, 70, 100, 50, 14}};
    for (auto &c : cases) {
      ControlState s = State(dlg.GetDlgItem(c.id));
      EXPECT_EQ(s.rect.left, px(c.x, baseX, 4)) << c.id;
      EXPECT_EQ(s.rect.top, px(c.y, baseY, 8)) << c.id;
      // The width is converted on its own and not taken between two converted edges. For Cancel at
      // x 70 and width 50 with a base of 7, the width is 352 / 4 = 88, while the edges 210 and 123
      // would give 87.
      EXPECT_EQ(s.rect.right - s.rect.left, px(c.cx, baseX, 4)) << c.id;
      EXPECT_EQ(s.rect.bottom - s.rect.top, px(c.cy, baseY, 8)) << c.id;
    }
    CRect client;
    dlg.GetClientRect(&client);
    // The template's size is that of the client area; caption and frame come on top of it.
    EXPECT_EQ(client.Width(), px(200, baseX, 4));
    EXPECT_EQ(client.Height(), px(120, baseY, 8));
    // Four units across and eight down are exactly one base unit each way, so the mapped rectangle
    // shows the base units themselves, without rounding.
    CRect du(0, 0, 4, 8);
    dlg.MapDialogRect(&du);
    EXPECT_EQ(du, CRect(0, 0, baseX, baseY));
    dlg.DestroyWindow();
  }
}

// A template for a dialog, control or font no screen shows makes no window at all (its pixels
// would be gigabytes): creation fails as the platform reports it.  A large real one still opens.
TEST_F(Dialogs, TemplatesLargerThanAnyScreenAreRefused) {
  // Each row makes one thing huge, the dialog, the font or the control, and keeps the others
  // ordinary, so that a refusal can be put down to that one.
  struct {
    const char *what;
    int cx, cy, points, controlCx, controlCy;
  } cases[] = {
      {"dialog", 32767, 32767, 8, 10, 10},
      {"font", 40, 20, 12296, 10, 10},
      {"control", 100, 60, 8, 32767, 32767},
  };
  for (const auto &c : cases) {
    TemplateBuilder t(WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, c.cx, c.cy, "Huge", "MS Sans Serif",
                      c.points);
    t.Control("LISTBOX", "", IDC_LIST, WS_CHILD | WS_VISIBLE, 0, 0, c.controlCx, c.controlCy);
    CDialog modeless;
    // Cleared first, so that the error code read below was set by this call and not left by an
    // earlier one.
    SetLastError(0);
    // The capture lets the test read the reason printed, and GetCapturedStderr ends it. It must
    // end before the modal half below starts a capture of its own.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(modeless.CreateIndirect(t.Bytes().data())) << c.what;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("larger than any screen"),
              std::string::npos)
        << c.what;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DATA) << c.what;
    EXPECT_EQ(modeless.m_hWnd, nullptr) << c.what;

    CDialog modal;
    modal.InitModalIndirect(t.Bytes().data());
    SetLastError(0);
    testing::internal::CaptureStderr();
    // DoModal returns -1 when no dialog could be made, which a caller can tell from IDOK and
    // IDCANCEL.
    EXPECT_EQ(modal.DoModal(), -1) << c.what;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DATA) << c.what;
  }

  // Guards against a limit set too low: a 48 point font makes these units large, yet the dialog
  // must open. The size is compared with MapDialogRect, so the test depends on no particular font
  // width.
  TemplateBuilder large(WS_POPUP, 0, 0, 300, 150, "Large", "MS Sans Serif", 48);
  large.Control("STATIC", "Big text", 200, WS_CHILD | WS_VISIBLE, 0, 0, 300, 20);
  CDialog dlg;
  ASSERT_TRUE(dlg.CreateIndirect(large.Bytes().data()));
  CRect client, du(0, 0, 300, 150);
  dlg.GetClientRect(&client);
  dlg.MapDialogRect(&du);
  EXPECT_EQ(client, du);
  dlg.DestroyWindow();
}

// Text that is not UTF-8 is the platform's code page: Latin-1 and the Windows-1252 letters
// in 0x80-0x9F show as their characters in a list, a static and a title; UTF-8 stays UTF-8.
TEST_F(Dialogs, TextInAnyEncodingShowsItsCharacters) {
  // A text that fails as UTF-8 is read byte by byte in the code page. In the last row the byte
  // 0x80 therefore becomes a euro sign, although it stands at the end of what looks like a
  // three-byte sequence.
  const struct {
    const char *given, *shown;  // bytes from the program; UTF-8 of what Qt shows
  } cases[] = {
      {"r\xe9seau", "r\xc3\xa9seau"},  // Latin-1
      {"\x93net\x94 \x80 5\x85 \x8a\x9f",
       "\u201cnet\u201d \u20ac 5\u2026 \u0160\u0178"},               // Windows-1252
      {"r\xc3\xa9seau \xe2\x82\xac", "r\xc3\xa9seau \xe2\x82\xac"},  // UTF-8
      {"\xc0\xaf \xed\xa0\x80",
       "\u00c0\u00af \u00ed\u00a0\u20ac"},  // overlong, surrogate: not UTF-8
  };
  TemplateBuilder t(WS_POPUP, 0, 0, 100, 60, "Encodings");
  t.Control("STATIC", "", 200, WS_CHILD | WS_VISIBLE, 0, 0, 100, 10)
      .Control("LISTBOX", "", IDC_LIST, WS_CHILD | WS_VISIBLE, 0, 12, 100, 40);
  CDialog dlg;
  ASSERT_TRUE(dlg.CreateIndirect(t.Bytes().data()));
  CListBox *list = static_cast<CListBox *>(dlg.GetDlgItem(IDC_LIST));
  for (const auto &c : cases) {
    const QString shown = QString::fromUtf8(c.shown);
    // Empties the list, so that the comparison sees this row's line alone.
    list->ResetContent();
    list->AddString(c.given);
    EXPECT_EQ(State(list).items, std::vector<std::string>{c.shown}) << c.given;
    dlg.SetDlgItemText(200, c.given);
    dlg.SetWindowText(c.given);
    // The label and the title are looked for among all of the program's widgets. The expected
    // texts differ from row to row, so a text left from the row before cannot satisfy the search.
    bool label = false, title = false;
    for (QWidget *widget : QApplication::allWidgets()) {
      if (auto *l = qobject_cast<QLabel *>(widget); l && l->text() == shown) label = true;
      if (widget->isWindow() && widget->windowTitle() == shown) title = true;
    }
    EXPECT_TRUE(label) << c.given;
    EXPECT_TRUE(title) << c.given;
  }
  dlg.DestroyWindow();
}

TEST_F(Dialogs, AutoRadioButtonsKeepOneCheckedInTheirGroup) {
  CSample dlg;
  ASSERT_TRUE(Open(dlg));
  ASSERT_TRUE(Click(&dlg, IDC_R2));
  EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_R1, IDC_R3), IDC_R2);
  // Clicking the third button must also clear the second: the automatic style unchecks the rest of
  // the group without help from the dialog.
  ASSERT_TRUE(Click(&dlg, IDC_R3));
  EXPECT_EQ(State(dlg.GetDlgItem(IDC_R2)).checked, BST_UNCHECKED);
  EXPECT_EQ(State(dlg.GetDlgItem(IDC_R3)).checked, BST_CHECKED);
  ASSERT_TRUE(Click(&dlg, IDC_R3));  // a second click leaves it checked
  EXPECT_EQ(State(dlg.GetDlgItem(IDC_R3)).checked, BST_CHECKED);
  dlg.DestroyWindow();
}

TEST_F(Dialogs, ArrowKeysMoveFocusAndCheckRoundTheRadioGroup) {
  // Each row starts on the checked radio; the key moves both to the next radio of the group,
  // round the ends, past a disabled one, and never into the next group.
  struct {
    int from;
    UINT vk;
    // The id of a radio button to disable before the key is pressed, or 0 for none. With IDC_R2
    // disabled, Down from IDC_R1 lands on IDC_R3.
    int disabled;
    int to;
  } cases[] = {{IDC_R1, VK_DOWN, 0, IDC_R2},   {IDC_R2, VK_RIGHT, 0, IDC_R3},
               {IDC_R3, VK_DOWN, 0, IDC_R1},   {IDC_R1, VK_UP, 0, IDC_R3},
               {IDC_R2, VK_LEFT, 0, IDC_R1},   {IDC_R1, VK_DOWN, IDC_R2, IDC_R3},
               {IDC_R3, VK_UP, IDC_R2, IDC_R1}};
  for (auto &c : cases) {
    // A new dialog for each row, so that a button disabled in one does not stay disabled in the
    // next.
    CSample dlg;
    ASSERT_TRUE(Open(dlg));
    if (c.disabled) dlg.GetDlgItem(c.disabled)->EnableWindow(FALSE);
    dlg.CheckRadioButton(IDC_R1, IDC_R3, c.from);
    ASSERT_TRUE(Focus(dlg.GetDlgItem(c.from)));
    // Setting up the check and the focus may notify as well. Clearing here leaves just what the
    // key press causes for the count below.
    dlg.heard.clear();
    ASSERT_TRUE(PressKey(dlg.GetDlgItem(c.from), c.vk));
    EXPECT_EQ(::GetFocus(), dlg.GetDlgItem(c.to)->m_hWnd) << c.from << " " << c.vk;
    EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_R1, IDC_R3), c.to) << c.from << " " << c.vk;
    for (int id : {IDC_R1, IDC_R2, IDC_R3})
      EXPECT_EQ(State(dlg.GetDlgItem(id)).checked, id == c.to ? BST_CHECKED : BST_UNCHECKED) << id;
    // Moving by key counts as a click on the button reached, and the dialog must hear of it once,
    // not once for the focus and again for the check.
    EXPECT_EQ(Count(dlg, c.to, BN_CLICKED), 1u) << c.from << " " << c.vk;
    dlg.DestroyWindow();
  }
}

TEST_F(Dialogs, ButtonsThatAreNotAutomaticChangeOnlyWhenTheProgramSays) {
  struct {
    // BS_AUTOCHECKBOX is the contrast: it checks itself on a click. The other three styles leave
    // the check as it was and leave changing it to the program.
    DWORD style;
    int afterClick;
  } cases[] = {{BS_AUTOCHECKBOX, BST_CHECKED},
               {BS_CHECKBOX, BST_UNCHECKED},
               {BS_RADIOBUTTON, BST_UNCHECKED},
               {BS_3STATE, BST_UNCHECKED}};
  for (auto &c : cases) {
    TemplateBuilder t(WS_POPUP, 0, 0, 80, 30, "Buttons");
    t.Control("BUTTON", "&Box", 300, WS_CHILD | WS_VISIBLE | WS_TABSTOP | c.style, 4, 4, 60, 10);
    CRecorder dlg;
    ASSERT_TRUE(dlg.CreateIndirect(t.Bytes().data()));
    dlg.ShowWindow(SW_SHOW);
    ASSERT_TRUE(Click(&dlg, 300));
    EXPECT_EQ(State(dlg.GetDlgItem(300)).checked, c.afterClick) << c.style;
    // The dialog is told of the click even where the check did not change; this notification is
    // what a program with a non-automatic button acts on.
    EXPECT_EQ(Count(dlg, 300, BN_CLICKED), 1u) << c.style;
    dlg.DestroyWindow();
  }
}

TEST_F(Dialogs, EnterPressesTheDefaultButtonOrTheFocusedPushButton) {
  CSample dlg;
  ASSERT_TRUE(Open(dlg));
  // The low word of the result holds the id; the high word holds a flag that says there is a
  // default button.
  EXPECT_EQ(LOWORD(dlg.GetDefID()), IDC_ADD);
  EXPECT_TRUE(State(dlg.GetDlgItem(IDC_ADD)).isDefault);
  ASSERT_TRUE(Focus(dlg.GetDlgItem(IDC_EDIT)));
  // An edit does not use Enter itself, so the key goes to the default button, and the mark 0xFFFF
  // shows that OnAdd ran.
  PressKey(dlg.GetDlgItem(IDC_EDIT), VK_RETURN);
  EXPECT_EQ(Count(dlg, IDC_ADD, 0xFFFF), 1u);
  ASSERT_TRUE(Focus(dlg.GetDlgItem(IDC_OTHER)));
  // A push button that gets the focus becomes the default in place of "Add", so that Enter presses
  // the button the user is on.
  EXPECT_TRUE(State(dlg.GetDlgItem(IDC_OTHER)).isDefault);
  EXPECT_FALSE(State(dlg.GetDlgItem(IDC_ADD)).isDefault);
  PressKey(dlg.GetDlgItem(IDC_OTHER), VK_RETURN);
  EXPECT_EQ(Count(dlg, IDC_OTHER, BN_CLICKED), 1u);
  // Still 1 from the first Enter: the second one did not press "Add" as well.
  EXPECT_EQ(Count(dlg, IDC_ADD, 0xFFFF), 1u);
  dlg.DestroyWindow();
}

TEST_F(Dialogs, ProgramChangesAreSilentWhileUserActionsNotify) {
  CSample dlg;
  ASSERT_TRUE(Open(dlg));
  CListBox *list = static_cast<CListBox *>(dlg.GetDlgItem(IDC_LIST));
  for (const char *s : {"alpha", "beta", "gamma"}) list->AddString(s);
  // Drops what creating and showing the dialog may have notified, so that the check for an empty
  // list covers the two program calls alone.
  dlg.heard.clear();
  list->SetCurSel(1);
  dlg.CheckDlgButton(IDC_R2, BST_CHECKED);
  EXPECT_TRUE(dlg.heard.empty());
  ASSERT_TRUE(SelectLine(list, 2));
  EXPECT_EQ(list->GetCurSel(), 2);
  EXPECT_EQ(Count(dlg, IDC_LIST, LBN_SELCHANGE), 1u);
  ASSERT_TRUE(DoubleClickLine(list, 0));
  EXPECT_GE(Count(dlg, IDC_LIST, LBN_DBLCLK), 1u);
  ASSERT_TRUE(Click(&dlg, IDC_R1));
  EXPECT_EQ(Count(dlg, IDC_R1, BN_CLICKED), 1u);
  dlg.heard.clear();
  ASSERT_TRUE(Focus(list));
  EXPECT_EQ(Count(dlg, IDC_LIST, LBN_SETFOCUS), 1u);
  dlg.heard.clear();
  ASSERT_TRUE(TypeText(dlg.GetDlgItem(IDC_EDIT), "ab"));
  EXPECT_EQ(Count(dlg, IDC_EDIT, 0xEEEE), 2u);  // one per key
  dlg.DestroyWindow();
}

TEST_F(Dialogs, AnExchangeWithAMissingControlIsShownNotThrownThroughTheLoop) {
  TemplateBuilder t(WS_POPUP, 0, 0, 80, 30, "No edit");
  t.Control("BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 4, 4, 60, 14);
  CSample dlg;  // exchanges with an edit this template lacks
  // Creation runs the first exchange, which fails here, so the capture has to start before
  // CreateIndirect.
  testing::internal::CaptureStderr();
  // The failed exchange does not undo the window: creation succeeds and the fault is shown in a
  // message box.
  EXPECT_TRUE(dlg.CreateIndirect(t.Bytes().data()));
  testing::internal::GetCapturedStderr();
  // An assertion that ends the test, because the next line reads the first box and there must be
  // one.
  ASSERT_GE(MessageBoxes().size(), 1u);
  EXPECT_NE(MessageBoxes()[0].text.find("no control 100"), std::string::npos);
  dlg.DestroyWindow();
}

TEST_F(Dialogs, DeletingTheSelectedLineLeavesNoSelection) {
  CSample dlg;
  ASSERT_TRUE(Open(dlg));
  CListBox *list = static_cast<CListBox *>(dlg.GetDlgItem(IDC_LIST));
  for (const char *s : {"A", "B", "C"}) list->AddString(s);
  ASSERT_TRUE(SelectLine(list, 0));
  // "B" moves up to index 0, where the selection was, but must not inherit it.
  list->DeleteString(0);
  EXPECT_EQ(list->GetCurSel(), LB_ERR);
  dlg.heard.clear();
  // The index is 0 again, as before the deletion. A list that still remembered 0 as selected would
  // see no change and send no LBN_SELCHANGE.
  ASSERT_TRUE(SelectLine(list, 0));  // the user picks the line that moved up
  EXPECT_EQ(list->GetCurSel(), 0);
  EXPECT_EQ(Count(dlg, IDC_LIST, LBN_SELCHANGE), 1u);
  dlg.DestroyWindow();
}

TEST_F(Dialogs, DataExchangeMovesTextBothWaysWithoutChangeNotifications) {
  CSample dlg;
  ASSERT_TRUE(Open(dlg));
  dlg.heard.clear();
  dlg.m_strText = "to the control";
  dlg.m_nRadio = 2;
  ASSERT_TRUE(dlg.UpdateData(FALSE));
  EXPECT_EQ(State(dlg.GetDlgItem(IDC_EDIT)).text, "to the control");
  EXPECT_EQ(State(dlg.GetDlgItem(IDC_R3)).checked, BST_CHECKED);
  // The edit's text changed from empty, yet OnEditChange did not run: an exchange is the program's
  // change, not the user's.
  EXPECT_EQ(Count(dlg, IDC_EDIT, 0xEEEE), 0u);
  ASSERT_TRUE(TypeText(dlg.GetDlgItem(IDC_EDIT), "!"));
  ASSERT_TRUE(Click(&dlg, IDC_R1));
  // The typing and the click did notify. They are dropped here, so that the empty list below
  // speaks for UpdateData(TRUE) alone.
  dlg.heard.clear();
  ASSERT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_STREQ(dlg.m_strText, "to the control!");
  // IDC_R1 is the first button of its group, hence index 0.
  EXPECT_EQ(dlg.m_nRadio, 0);
  EXPECT_TRUE(dlg.heard.empty());
  dlg.DestroyWindow();
}

TEST_F(Dialogs, ModelessDialogDeletesItselfAfterItsLastMessage) {
  bool deleted = false;
  // Made with new because PostNcDestroy will delete it; the test must not delete it again.
  auto *dlg = new CSample;
  dlg->deleted_on_destroy = true;
  dlg->deletedFlag = &deleted;
  ASSERT_TRUE(dlg->CreateIndirect(tpl.data()));
  // The handle is kept apart, since the object may not be touched once the window is destroyed.
  HWND h = dlg->m_hWnd;
  ASSERT_TRUE(
      CloseBox(dlg));  // the close box cancels; a modeless dialog is then destroyed by its owner
  // Cancelling alone leaves the object alive. Destroying the window runs PostNcDestroy, which
  // deletes the object, and its destructor sets the flag.
  EXPECT_FALSE(deleted);
  ::DestroyWindow(h);
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(::IsWindow(h));
}

TEST_F(Dialogs, ModalLoopRunsTheDriverAndReturnsItsResult) {
  CSample dlg;
  dlg.InitModalIndirect(tpl.data());
  // Set before the dialog exists: the first exchange puts "start" into the edit, the driver adds
  // "ed", and OK reads "started" back into the member.
  dlg.m_strText = "start";
  // The driver must be registered before DoModal, which does not return until the dialog has
  // ended. It serves one modal run, so the second run needs its own.
  OnNextModal([](CDialog *d) {
    TypeText(d->GetDlgItem(IDC_EDIT), "ed");
    Click(d, IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_STREQ(dlg.m_strText, "started");
  OnNextModal([](CDialog *d) { PressKey(d, VK_ESCAPE); });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // Nobody at the machine and no driver: cancelled instead of waiting.
  testing::internal::CaptureStderr();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // The printed text contains the dialog's title, which tells the reader of a log which dialog was
  // cancelled.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Sample"), std::string::npos);
}

TEST_F(Dialogs, DirectoryListingShowsOnlyOrdinaryReadWriteFilesSorted) {
  namespace fs = std::filesystem;
  std::string dir = tolven::test::FreshDir("lbdir");
  for (const char *f : {"zeta.txt", "Alpha.c", "mid.exe", "locked.dat", ".hidden"})
    tolven::test::WriteFile(dir + "/" + f, "x");
  fs::create_directory(dir + "/subdir");
  // Without write permission the file counts as read-only, so Dir lists it when DDL_READONLY is
  // given.
  chmod((dir + "/locked.dat").c_str(), 0444);
  TemplateBuilder t(WS_POPUP, 0, 0, 100, 100, "Dir");
  t.Control("LISTBOX", "", IDC_LIST, WS_CHILD | WS_VISIBLE | LBS_SORT | LBS_MULTICOLUMN, 0, 0, 100,
            100);
  CDialog dlg;
  ASSERT_TRUE(dlg.CreateIndirect(t.Bytes().data()));
  char pattern[4096];
  // Dir takes a path in the program's own form, so the host's path is converted first; a result of
  // 0 would leave no usable pattern.
  ASSERT_GT(tolvenPathFromHost((dir + "/*.*").c_str(), pattern, sizeof pattern), 0u);
  CListBox *list = static_cast<CListBox *>(dlg.GetDlgItem(IDC_LIST));
  EXPECT_GE(list->Dir(0, pattern), 0);
  // Left out are the read-only file, the file whose name begins with a dot, and the directory.
  EXPECT_EQ(State(list).items, (std::vector<std::string>{"Alpha.c", "mid.exe", "zeta.txt"}));
  list->ResetContent();
  // The flags add to the ordinary files: the read-only file now appears, and the directory appears
  // with brackets round its name.
  list->Dir(DDL_READONLY | DDL_DIRECTORY, pattern);
  std::vector<std::string> items = State(list).items;
  EXPECT_NE(std::find(items.begin(), items.end(), "locked.dat"), items.end());
  EXPECT_NE(std::find(items.begin(), items.end(), "[subdir]"), items.end());
  list->ResetContent();
  // A directory that does not exist is an error and not an empty listing; the list itself stays
  // empty.
  EXPECT_EQ(list->Dir(0, "C:\\no\\such\\dir\\*.*"), LB_ERR);
  EXPECT_EQ(list->GetCount(), 0);
  chmod((dir + "/locked.dat").c_str(), 0644);
  dlg.DestroyWindow();
}

// A dialog with a list box that keeps its lines in the order given (1) and one that sorts (2).
std::vector<uint8_t> TwoListsTemplate() {
  TemplateBuilder t(WS_POPUP, 0, 0, 100, 100, "Lists");
  t.Control("LISTBOX", "", 1, WS_CHILD | WS_VISIBLE, 0, 0, 50, 100);
  t.Control("LISTBOX", "", 2, WS_CHILD | WS_VISIBLE | LBS_SORT, 50, 0, 50, 100);
  return t.Bytes();
}

TEST_F(Dialogs, ListBoxesSortInsertDeleteAndKeepItemData) {
  // Hides the fixture's template of the same name.
  const std::vector<uint8_t> tpl = TwoListsTemplate();
  CDialog dlg;
  ASSERT_TRUE(dlg.CreateIndirect(tpl.data()));
  CListBox *plain = static_cast<CListBox *>(dlg.GetDlgItem(1));
  CListBox *sorted = static_cast<CListBox *>(dlg.GetDlgItem(2));
  for (const char *s : {"net b", "Com a", "net a"}) {
    plain->AddString(s);
    sorted->AddString(s);
  }
  EXPECT_EQ(State(plain).items, (std::vector<std::string>{"net b", "Com a", "net a"}));
  EXPECT_EQ(State(sorted).items, (std::vector<std::string>{"Com a", "net a", "net b"}));
  // The plain list is now "net b", "first", "Com a", "net a". An index of -1 then appends at 4,
  // while 9 lies beyond the end and adds nothing.
  EXPECT_EQ(plain->InsertString(1, "first"), 1);
  EXPECT_EQ(plain->InsertString(-1, "last"), 4);
  EXPECT_EQ(plain->InsertString(9, "beyond"), LB_ERR);
  int x = 42;
  EXPECT_EQ(plain->SetItemDataPtr(1, &x), 0);
  // Returns the number of lines left, 4 of 5, not the index deleted.
  EXPECT_EQ(plain->DeleteString(0), 4);
  EXPECT_EQ(plain->GetItemDataPtr(0), &x);  // the data moves with its line
  // The error comes back through the same type as the data, so a caller cannot tell it from an
  // item whose data happens to be that value.
  EXPECT_EQ(plain->GetItemData(7), (DWORD_PTR)LB_ERR);
  CString text;
  plain->GetText(0, text);
  EXPECT_STREQ(text, "first");
  EXPECT_EQ(plain->GetTextLen(9), LB_ERR);
  // The lines are now "first", "Com a", "net a", "last". The search ignores case and matches the
  // beginning of a line, so "NET" finds index 2 and "la" below finds "last" at 3.
  EXPECT_EQ(plain->FindString(-1, "NET"), 2);
  EXPECT_EQ(plain->FindStringExact(-1, "net a"), 2);
  EXPECT_EQ(plain->SelectString(-1, "la"), 3);
  EXPECT_EQ(plain->GetCurSel(), 3);
  dlg.DestroyWindow();
}

// A coloured line lands where AddString would have put it, in a plain list and a sorted one,
// and only that line has the colour.
TEST_F(Dialogs, AColouredLineIsAddedWhereAddStringPutsIt) {
  const std::vector<uint8_t> tpl = TwoListsTemplate();
  CDialog dlg;
  ASSERT_TRUE(dlg.CreateIndirect(tpl.data()));
  const COLORREF red = RGB(160, 0, 0);
  struct Case {
    int id;
    std::vector<std::string> order;
    // One index serves both checks below: adding "net a" later puts it after the coloured line in
    // either list, so that line does not move.
    int colouredAt;
  } cases[] = {{1, {"net b", "Com a", "net a"}, 1}, {2, {"Com a", "net a", "net b"}, 0}};
  for (const Case &c : cases) {
    CListBox *list = static_cast<CListBox *>(dlg.GetDlgItem(c.id));
    list->AddString("net b");
    // With "net b" already there, the plain list appends "Com a" at 1, while the sorted one places
    // it ahead, at 0.
    EXPECT_EQ(tolvenListBoxAddColoredString(list->m_hWnd, "Com a", red), c.colouredAt);
    list->AddString("net a");
    EXPECT_EQ(State(list).items, c.order) << "list " << c.id;
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(tolvenListBoxGetItemColor(list->m_hWnd, i), i == c.colouredAt ? red : CLR_INVALID)
          << "list " << c.id << " line " << i;
  }
  EXPECT_EQ(tolvenListBoxAddColoredString(dlg.m_hWnd, "x", red), LB_ERR);
  dlg.DestroyWindow();
}

TEST_F(Dialogs, HorizontalExtentFollowsTheLongestMeasuredLine) {
  TemplateBuilder t(WS_POPUP, 0, 0, 100, 60, "Extent");
  t.Control("LISTBOX", "", IDC_LIST, WS_CHILD | WS_VISIBLE | WS_HSCROLL, 0, 0, 100, 60);
  CDialog dlg;
  ASSERT_TRUE(dlg.CreateIndirect(t.Bytes().data()));
  CListBox *list = static_cast<CListBox *>(dlg.GetDlgItem(IDC_LIST));
  int widest = 0;
  for (const char *line :
       {"short", "a considerably longer line of text, longer than the list is wide",
        "mid length"}) {
    list->AddString(line);
    CWindowDC dc(&dlg);
    CSize size = dc.GetTextExtent(line, (int)std::strlen(line));
    CPoint extent(size.cx, 0);
    // Text is measured in logical units but the extent is kept in pixels, so the size is converted
    // first.
    dc.LPtoDP(&extent);
    // The extent may grow but not shrink: the third line is shorter than the second and must leave
    // it alone.
    if (list->GetHorizontalExtent() < extent.x) list->SetHorizontalExtent(extent.x);
    widest = std::max(widest, (int)extent.x);
  }
  EXPECT_EQ(list->GetHorizontalExtent(), widest);
  EXPECT_GT(widest, CWindowDC(&dlg).GetTextExtent("mid length", 10).cx);
  // The list scrolls sideways by the extent, so that the longest line can be read whole.
  QListWidget *shown = nullptr;
  for (QWidget *widget : QApplication::allWidgets())
    if (auto *l = qobject_cast<QListWidget *>(widget);
        l && l->count() == 3 && l->item(0)->text() == "short")
      shown = l;
  ASSERT_NE(shown, nullptr);
  // The scroll checks mean something only while the list is narrower than its longest line.
  ASSERT_LT(shown->viewport()->width(), widest);
  // With an extent of 400 and 180 pixels visible, the bar must go to 220, where the end of the
  // line comes into view.
  EXPECT_EQ(shown->horizontalScrollBar()->maximum(), widest - shown->viewport()->width());
  EXPECT_GE(shown->visualItemRect(shown->item(1)).width(), widest);
  dlg.DestroyWindow();
}

TEST_F(Dialogs, ComboSelectsByPrefixOrShowsTheText) {
  TemplateBuilder t(WS_POPUP, 0, 0, 100, 60, "Combo");
  t.Control("COMBOBOX", "", 200, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 100, 60);
  CDialog dlg;
  ASSERT_TRUE(dlg.CreateIndirect(t.Bytes().data()));
  CComboBox *combo = static_cast<CComboBox *>(dlg.GetDlgItem(200));
  for (const char *s : {"Netlist", "Schematic", "Simulation"}) combo->AddString(s);
  EXPECT_EQ(combo->GetCurSel(), CB_ERR);
  // "Schematic" shares just the first letter, so the match, which ignores case, is "Simulation" at
  // index 2.
  EXPECT_EQ(combo->SelectString(-1, "sim"), 2);
  CString text;
  combo->GetLBText(combo->GetCurSel(), text);
  EXPECT_STREQ(text, "Simulation");
  // Clears the selection first, so that CB_ERR afterwards shows the failed search selected
  // nothing.
  combo->SetCurSel(-1);
  EXPECT_EQ(combo->SelectString(-1, "zzz"), CB_ERR);
  EXPECT_EQ(combo->GetCurSel(), CB_ERR);
  AfxSetWindowText(combo->m_hWnd, "free text");
  EXPECT_EQ(State(combo).text, "free text");
  dlg.DestroyWindow();
}

TEST_F(Dialogs, EditsSelectReplaceLimitAndTurnReadOnly) {
  TemplateBuilder t(WS_POPUP, 0, 0, 100, 30, "Edit");
  t.Control("EDIT", "hello world", IDC_EDIT, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 100, 12);
  CDialog dlg;
  ASSERT_TRUE(dlg.CreateIndirect(t.Bytes().data()));
  dlg.ShowWindow(SW_SHOW);
  CEdit *edit = static_cast<CEdit *>(dlg.GetDlgItem(IDC_EDIT));
  // An end before the start or past the text is the end of the text.
  struct {
    // The text has 11 characters, so both -1 and 99 as the end give 11. The last row selects
    // nothing and just places the caret.
    int from, to, gotFrom, gotTo;
  } cases[] = {{0, 5, 0, 5}, {6, -1, 6, 11}, {3, 99, 3, 11}, {2, 2, 2, 2}};
  for (auto &c : cases) {
    edit->SetSel(c.from, c.to);
    int from = -1, to = -1;
    edit->GetSel(from, to);
    EXPECT_EQ(from, c.gotFrom) << c.from << " " << c.to;
    EXPECT_EQ(to, c.gotTo) << c.from << " " << c.to;
  }
  edit->SetSel(0, 5);
  edit->ReplaceSel("HELLO");
  EXPECT_EQ(State(edit).text, "HELLO world");
  edit->SetSel(-1, 0);  // a negative start only drops the selection
  int from = -1, to = -1;
  edit->GetSel(from, to);
  EXPECT_EQ(from, to);
  // Emptied first, so that the limit of 3 is filled by the typing alone: "abc" goes in and "def"
  // is refused.
  edit->SetWindowText("");
  edit->LimitText(3);
  TypeText(edit, "abcdef");
  EXPECT_EQ(State(edit).text, "abc");
  EXPECT_TRUE(edit->SetReadOnly(TRUE));
  EXPECT_TRUE(edit->GetStyle() & ES_READONLY);
  // A limit of 0 lifts the limit. The "x" below is therefore refused because the edit is
  // read-only, and the later "d" can make a fourth character.
  edit->LimitText(0);
  TypeText(edit, "x");
  EXPECT_EQ(State(edit).text, "abc");
  EXPECT_TRUE(edit->SetReadOnly(FALSE));
  EXPECT_FALSE(edit->GetStyle() & ES_READONLY);
  ASSERT_TRUE(TypeText(edit, "d"));
  EXPECT_EQ(State(edit).text, "abcd");
  dlg.DestroyWindow();
}

TEST_F(Dialogs, ButtonsAnswerForTheirStateStyleAndClicks) {
  TemplateBuilder t(WS_POPUP, 0, 0, 100, 70, "Buttons");
  t.Control("BUTTON", "Three", 301, WS_CHILD | WS_VISIBLE | BS_AUTO3STATE, 4, 4, 60, 10)
      .Control("BUTTON", "Push", 302, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 4, 20, 60, 14)
      .Control("BUTTON", "Group", 303, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 4, 40, 60, 20);
  CRecorder dlg;
  ASSERT_TRUE(dlg.CreateIndirect(t.Bytes().data()));
  dlg.ShowWindow(SW_SHOW);
  CButton *box = static_cast<CButton *>(dlg.GetDlgItem(301));
  CButton *push = static_cast<CButton *>(dlg.GetDlgItem(302));
  CButton *group = static_cast<CButton *>(dlg.GetDlgItem(303));
  for (int s : {BST_INDETERMINATE, BST_CHECKED, BST_UNCHECKED}) {
    box->SetCheck(s);
    EXPECT_EQ(box->GetCheck(), s);
  }
  box->SetCheck(BST_CHECKED);
  // The state holds the check and the pressed look together as bits, so each is masked out before
  // it is compared.
  EXPECT_EQ(box->GetState() & BST_CHECKED, (UINT)BST_CHECKED);
  push->SetState(TRUE);
  EXPECT_EQ(push->GetState() & BST_PUSHED, (UINT)BST_PUSHED);
  push->SetState(FALSE);
  EXPECT_EQ(push->GetState() & BST_PUSHED, 0u);
  push->SetButtonStyle(BS_DEFPUSHBUTTON);
  EXPECT_EQ(push->GetButtonStyle() & BS_TYPEMASK, (UINT)BS_DEFPUSHBUTTON);
  EXPECT_TRUE(State(push).isDefault);
  dlg.heard.clear();
  // Unlike SetCheck, BM_CLICK acts as a user's click and notifies the parent.
  push->SendMessage(BM_CLICK);
  EXPECT_EQ(Count(dlg, 302, BN_CLICKED), 1u);
  push->EnableWindow(FALSE);
  push->SendMessage(BM_CLICK);  // a disabled button is not clicked
  // The count was not cleared in between, so 1 means that the second click added nothing.
  EXPECT_EQ(Count(dlg, 302, BN_CLICKED), 1u);
  group->SetCheck(BST_CHECKED);  // a group box has no check
  EXPECT_EQ(group->GetCheck(), BST_UNCHECKED);
  group->SetWindowText("Renamed");
  EXPECT_EQ(State(group).text, "Renamed");
  dlg.DestroyWindow();
}

TEST_F(Dialogs, StaticTextsShowTheirMnemonicsUnlessTold) {
  TemplateBuilder t(WS_POPUP, 0, 0, 100, 30, "Statics");
  // A single ampersand marks the letter after it and is not shown, and a doubled one shows as one,
  // giving "Name & more". SS_NOPREFIX shows the text as written.
  t.Control("STATIC", "&Name && more", 301, WS_CHILD | WS_VISIBLE, 0, 0, 100, 10)
      .Control("STATIC", "&Name && more", 302, WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 0, 12, 100, 10);
  CDialog dlg;
  ASSERT_TRUE(dlg.CreateIndirect(t.Bytes().data()));
  auto shown = [](const QString &text) {
    for (QWidget *widget : QApplication::allWidgets())
      if (auto *l = qobject_cast<QLabel *>(widget); l && l->text() == text) return true;
    return false;
  };
  EXPECT_TRUE(shown("Name & more"));
  EXPECT_TRUE(shown("&Name && more"));
  dlg.SetDlgItemText(301, "&Other");
  EXPECT_TRUE(shown("Other"));
  // The window's text keeps the ampersand that the label hides, so reading a text and setting it
  // again loses no mnemonic.
  EXPECT_EQ(State(dlg.GetDlgItem(301)).text, "&Other");
  dlg.DestroyWindow();
}

TEST_F(Dialogs, ListsSelectManyLinesScrollAndPlaceThem) {
  TemplateBuilder t(WS_POPUP, 0, 0, 100, 60, "Many");
  t.Control("LISTBOX", "", IDC_LIST, WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_MULTIPLESEL, 0, 0, 60,
            40);
  CDialog dlg;
  ASSERT_TRUE(dlg.CreateIndirect(t.Bytes().data()));
  dlg.ShowWindow(SW_SHOW);
  CListBox *list = static_cast<CListBox *>(dlg.GetDlgItem(IDC_LIST));
  for (int i = 0; i < 20; ++i) list->AddString(("line " + std::to_string(i)).c_str());
  // An index of -1 addresses all the lines at once. The result is 0 for success, not a count.
  EXPECT_EQ(list->SetSel(-1, TRUE), 0);
  EXPECT_EQ(list->GetSelCount(), 20);
  EXPECT_EQ(list->SetSel(3, FALSE), 0);
  EXPECT_EQ(list->GetSel(3), 0);
  EXPECT_EQ(list->GetSel(4), 1);
  EXPECT_EQ(list->GetSelCount(), 19);
  // The lines run from 0 to 19, so 20 is the first index past the end.
  EXPECT_EQ(list->SetSel(20, TRUE), LB_ERR);
  EXPECT_EQ(list->GetSel(20), LB_ERR);
  EXPECT_EQ(list->SetTopIndex(10), 0);
  EXPECT_EQ(list->GetTopIndex(), 10);
  EXPECT_EQ(list->SetTopIndex(20), LB_ERR);
  RECT r{};
  EXPECT_EQ(list->SendMessage(LB_GETITEMRECT, 10, reinterpret_cast<LPARAM>(&r)), 0);
  // The rectangle is relative to the list's visible area, so the line scrolled to the top begins
  // at 0.
  EXPECT_EQ(r.top, 0);
  EXPECT_GT(r.bottom, r.top);
  RECT next{};
  EXPECT_EQ(list->SendMessage(LB_GETITEMRECT, 11, reinterpret_cast<LPARAM>(&next)), 0);
  // Lines lie edge to edge, with no gap between one and the next.
  EXPECT_EQ(next.top, r.bottom);
  EXPECT_EQ(list->SendMessage(LB_GETITEMRECT, 20, reinterpret_cast<LPARAM>(&r)), LB_ERR);
  // A null rectangle is answered with an error instead of being written to.
  EXPECT_EQ(list->SendMessage(LB_GETITEMRECT, 0, 0), LB_ERR);
  dlg.DestroyWindow();
}

TEST_F(Dialogs, CombosInsertDeleteAndKeepItemData) {
  TemplateBuilder t(WS_POPUP, 0, 0, 100, 60, "Combos");
  t.Control("COMBOBOX", "", 200, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 100, 60)
      .Control("COMBOBOX", "", 201, WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_SORT, 0, 20, 100,
               60);
  CDialog dlg;
  ASSERT_TRUE(dlg.CreateIndirect(t.Bytes().data()));
  CComboBox *combo = static_cast<CComboBox *>(dlg.GetDlgItem(200));
  CComboBox *sorted = static_cast<CComboBox *>(dlg.GetDlgItem(201));
  for (const char *s : {"net b", "Com a", "net a"}) combo->AddString(s);
  // Each result is the place at the time of adding: "net b" at 0, then "Com a" ahead of it at 0,
  // then "net a" between the two at 1.
  EXPECT_EQ(sorted->AddString("net b"), 0);
  EXPECT_EQ(sorted->AddString("Com a"), 0);
  EXPECT_EQ(sorted->AddString("net a"), 1);
  EXPECT_EQ(State(sorted).items, (std::vector<std::string>{"Com a", "net a", "net b"}));
  EXPECT_EQ(combo->InsertString(1, "first"), 1);
  EXPECT_EQ(combo->InsertString(-1, "last"), 4);
  EXPECT_EQ(combo->InsertString(9, "beyond"), CB_ERR);
  EXPECT_EQ(combo->GetCurSel(), CB_ERR);  // adding lines selects none
  EXPECT_EQ(combo->SetItemData(1, 42), CB_OKAY);
  EXPECT_EQ(combo->SetItemData(9, 42), CB_ERR);
  // Returns the lines left. These are now "first", "Com a", "net a" and "last", which the indices
  // below refer to.
  EXPECT_EQ(combo->DeleteString(0), 4);
  EXPECT_EQ(combo->DeleteString(9), CB_ERR);
  EXPECT_EQ(combo->GetItemData(0), 42u);  // the data moves with its line
  EXPECT_EQ(combo->GetItemData(9), (DWORD_PTR)CB_ERR);
  // The length of "first" without its ending null, so a buffer for the text needs one more.
  EXPECT_EQ(combo->GetLBTextLen(0), 5);
  EXPECT_EQ(combo->GetLBTextLen(9), CB_ERR);
  EXPECT_EQ(combo->FindStringExact(-1, "NET A"), 2);
  // The search begins after index 2, tries "last" at 3, then goes round to "first" at 0.
  EXPECT_EQ(combo->FindString(2, "F"), 0);  // the search goes round from after the start
  EXPECT_EQ(combo->SetCurSel(3), 3);
  // An index past the end is an error that also drops the selection made on the line before.
  EXPECT_EQ(combo->SetCurSel(4), CB_ERR);
  EXPECT_EQ(combo->GetCurSel(), CB_ERR);
  combo->ResetContent();
  EXPECT_EQ(combo->GetCount(), 0);
  dlg.DestroyWindow();
}

}  // namespace
