// Windows: timers, placement kept in the profile (registry and file), drawing a DIB and
// reading the pixels back, palettes, message boxes with nobody at the machine, help requests.
#include <afx/afxtesting.h>
#include <gtest/gtest.h>

#include <test_env.h>

#include <QApplication>
#include <QWidget>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "qt/testseam.h"

using namespace tolven::afxtest;

namespace {

// Exercises live windows: timers, placement, painting, palettes, exceptions, message boxes, help
// and file dialogs. Small window classes record what their handlers receive; a test creates a
// window, lets events run, then reads the record. Recorded boxes and help requests, queued answers
// and environment variables outlive a single window, so the tests that count records clear them
// first, and variables are unset afterwards. Frames live on the heap because destroying their
// window deletes them, while plain windows live on the stack and are destroyed explicitly.
class CTicker : public CWnd {
 public:
  std::vector<UINT> ticks;
  afx_msg void OnTimer(UINT id) { ticks.push_back(id); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTicker, CWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

CFrameWnd *NewFrame(const char *title = "Frame") {
  auto *f = new CFrameWnd;
  // An ASSERT macro returns without a value and would not compile in a function that returns a
  // pointer, so a failure here is noted and the frame is still returned.
  EXPECT_TRUE(f->Create(nullptr, title, WS_OVERLAPPEDWINDOW, CRect(40, 30, 440, 330)));
  return f;
}

// A user whose locale writes numbers with a comma: the application is made in that locale,
// and numbers are still read and printed with a point.
TEST(Application, NumbersKeepTheirPointInACommaLocale) {
  const std::string &dir = tolven::test::CommaLocaleDir();
  if (dir.empty()) GTEST_SKIP() << "no de_DE locale to be had";
  // LOCPATH says where the C library finds its locale data, and LC_ALL overrides the other locale
  // variables. Both must be set before the child starts, since it inherits them.
  setenv("LOCPATH", dir.c_str(), 1);
  // The child exits with 2 if this locale did not take effect and with 1 if a number lost its
  // point, so 0 cannot come from a locale that was quietly ignored.
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  // The child runs the program anew in this environment, its application object included.
  EXPECT_EXIT(
      {
        char text[16];
        std::snprintf(text, sizeof text, "%g", 1.5);
        const char *ctype = std::setlocale(LC_CTYPE, nullptr);
        if (!ctype || std::strcmp(ctype, "de_DE.UTF-8") != 0) std::_Exit(2);  // not in force
        std::_Exit(std::strcmp(text, "1.5") == 0 && std::strtod("2.5", nullptr) == 2.5 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  unsetenv("LC_ALL");
  unsetenv("LOCPATH");
}

TEST(Timers, FireUntilKilled) {
  CTicker w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, "ticker", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  EXPECT_EQ(w.SetTimer(7, 10), 7u);
  // Two ticks are awaited because one would not show that the timer repeats.
  ASSERT_TRUE(WaitFor([&] { return w.ticks.size() >= 2; }, 3000));
  EXPECT_EQ(w.ticks.front(), 7u);
  EXPECT_TRUE(w.KillTimer(7));
  EXPECT_FALSE(w.KillTimer(7));
  // The count is taken after the kill, so ticks that came before it do no harm. The 80 ms that
  // follow would hold about eight periods of 10 ms.
  size_t n = w.ticks.size();
  ProcessEvents(80);
  EXPECT_EQ(w.ticks.size(), n);
  w.DestroyWindow();
}

// Saves and restores a frame's placement through the application's profile.
void RoundTrip(CWinApp &app) {
  CFrameWnd *f = NewFrame();
  f->ShowWindow(SW_SHOW);
  f->SetWindowPos(nullptr, 50, 60, 300, 200, SWP_NOZORDER);
  WINDOWPLACEMENT wp;
  ASSERT_TRUE(f->GetWindowPlacement(&wp));
  // The rectangle holds edges, not a size: a window 300 wide is saved as x1 and x2 that lie 300
  // apart.
  const RECT saved = wp.rcNormalPosition;
  app.WriteProfileInt("Version 1.0", "flags", (int)wp.flags);
  // The frame was shown at normal size, but the stored command says maximized. The restored frame
  // must then be zoomed and still remember the normal rectangle.
  app.WriteProfileInt("Version 1.0", "showCmd", (int)SW_SHOWMAXIMIZED);
  app.WriteProfileInt("Version 1.0", "x1", saved.left);
  app.WriteProfileInt("Version 1.0", "y1", saved.top);
  app.WriteProfileInt("Version 1.0", "x2", saved.right);
  app.WriteProfileInt("Version 1.0", "y2", saved.bottom);
  f->DestroyWindow();  // the frame deletes itself

  // The new frame starts at 400 by 300, unlike the saved 300 by 200, so a match below can come
  // only from the stored values.
  CFrameWnd *g = NewFrame();
  WINDOWPLACEMENT back;
  // Filling the structure first gives proper values to the fields that are not read from the
  // profile.
  g->GetWindowPlacement(&back);
  back.showCmd = app.GetProfileInt("Version 1.0", "showCmd", -1);
  back.rcNormalPosition = RECT{(LONG)app.GetProfileInt("Version 1.0", "x1", -1),
                               (LONG)app.GetProfileInt("Version 1.0", "y1", -1),
                               (LONG)app.GetProfileInt("Version 1.0", "x2", -1),
                               (LONG)app.GetProfileInt("Version 1.0", "y2", -1)};
  ASSERT_TRUE(g->SetWindowPlacement(&back));
  WINDOWPLACEMENT now;
  g->GetWindowPlacement(&now);
  EXPECT_EQ(now.showCmd, (UINT)SW_SHOWMAXIMIZED);
  EXPECT_EQ(CRect(now.rcNormalPosition), CRect(saved));
  EXPECT_TRUE(g->IsZoomed());
  // GetProfileInt returns an unsigned number, so a default of -1 is cast back before it is
  // compared.
  EXPECT_EQ((int)app.GetProfileInt("Version 1.0", "missing", -1), -1);
  g->DestroyWindow();
}

// Whether the presenter shows the window's widget, whatever the window's own style says.
bool Shown(CWnd *w) {
  // The widget is found by its window handle, and a window with no top-level widget counts as not
  // shown. This can differ from IsWindowVisible, which goes by the style.
  for (QWidget *top : QApplication::topLevelWidgets())
    if (tolven::afxseam::HandleOf(top) == w->m_hWnd) return top->isVisible();
  return false;
}

// At 300 by 200 from (70, 80) it differs in place and size from the rectangle NewFrame uses, so a
// placement that was ignored shows up.
const RECT kStored{70, 80, 370, 280};

TEST(Placement, AWindowNeverShownTakesTheStoredRectangleExactly) {
  for (UINT cmd : {(UINT)SW_SHOWNORMAL, (UINT)SW_HIDE, (UINT)SW_SHOWMAXIMIZED}) {
    CFrameWnd *f = NewFrame();
    WINDOWPLACEMENT wp;
    ASSERT_TRUE(f->GetWindowPlacement(&wp));
    wp.showCmd = cmd;
    wp.rcNormalPosition = kStored;
    ASSERT_TRUE(f->SetWindowPlacement(&wp));
    // The SW_HIDE case leaves the window hidden, and the stored rectangle has to survive until
    // this later showing.
    f->ShowWindow(SW_SHOW);
    ProcessEvents(0);
    WINDOWPLACEMENT now;
    ASSERT_TRUE(f->GetWindowPlacement(&now));
    EXPECT_EQ(CRect(now.rcNormalPosition), CRect(kStored)) << cmd;
    // A maximized window covers the screen, so its present rectangle says nothing about the stored
    // one; the normal position checked above does.
    if (cmd != SW_SHOWMAXIMIZED) {
      CRect r;
      f->GetWindowRect(&r);
      EXPECT_EQ(r, CRect(kStored)) << cmd;
    }
    f->DestroyWindow();
  }
}

// However it is asked for (creation, moving, a damaged stored placement), a window keeps to
// what a screen shows: 16384 pixels either way, its border aside.
TEST(Placement, NoWindowGrowsBeyondAnyScreen) {
  // The first way does nothing because its window already asks for 70000 by 70000 at creation. The
  // others start from 300 by 200 and grow afterwards.
  const std::function<void(CFrameWnd *)> ways[] = {
      [](CFrameWnd *) {},
      [](CFrameWnd *f) { f->SetWindowPos(nullptr, 0, 0, 60000, 50000, SWP_NOZORDER); },
      [](CFrameWnd *f) { f->MoveWindow(0, 0, 32767, 32767); },
      [](CFrameWnd *f) {
        WINDOWPLACEMENT wp;
        // A failed assertion in here leaves just the lambda; the checks after grow(f) still run.
        ASSERT_TRUE(f->GetWindowPlacement(&wp));
        wp.showCmd = SW_SHOWNORMAL;
        wp.rcNormalPosition = RECT{0, 0, 100000, 90000};
        ASSERT_TRUE(f->SetWindowPlacement(&wp));
      },
  };
  int way = 0;
  for (const auto &grow : ways) {
    auto *f = new CFrameWnd;
    ASSERT_TRUE(f->Create(nullptr, "Huge", WS_OVERLAPPEDWINDOW,
                          way ? CRect(0, 0, 300, 200) : CRect(0, 0, 70000, 70000)));
    grow(f);
    CRect r, client;
    f->GetWindowRect(&r);
    f->GetClientRect(&client);
    // A width that wrapped round to zero or below would satisfy the upper limits, so the lower end
    // is checked too.
    EXPECT_GT(client.Width(), 0) << way;
    EXPECT_LE(client.Width(), 16384) << way;
    EXPECT_LE(client.Height(), 16384) << way;
    EXPECT_LE(r.Width(), 16384 + 64) << way;  // its border aside
    EXPECT_LE(r.Height(), 16384 + 64) << way;
    f->DestroyWindow();
    ++way;
  }
}

// A tool that restores its placement at its first WM_SHOWWINDOW.
class CRestoringFrame : public CFrameWnd {
 public:
  // Makes the restoring happen once; later showings go straight to the base class.
  bool pending = true;
  afx_msg void OnShowWindow(BOOL show, UINT status) {
    if (pending) {
      // Cleared before the placement is set, because SetWindowPlacement may change the visibility
      // and bring another WM_SHOWWINDOW into this handler.
      pending = false;
      WINDOWPLACEMENT wp;
      GetWindowPlacement(&wp);
      wp.showCmd = SW_HIDE;
      wp.rcNormalPosition = kStored;
      SetWindowPlacement(&wp);
    }
    CFrameWnd::OnShowWindow(show, status);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CRestoringFrame, CFrameWnd)
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

TEST(Placement, AHideAskedForInsideTheFirstShowingSticks) {
  auto *f = new CRestoringFrame;
  ASSERT_TRUE(f->Create(nullptr, "Hidden", WS_OVERLAPPEDWINDOW, CRect(40, 30, 440, 330)));
  f->ShowWindow(SW_SHOW);
  ProcessEvents(0);
  // Both views are checked: the style the program sees and the widget on the screen. A hide that
  // reached just one of them would leave the two in disagreement.
  EXPECT_FALSE(f->IsWindowVisible());
  EXPECT_FALSE(Shown(f));
  f->ShowWindow(SW_SHOW);
  ProcessEvents(0);
  EXPECT_TRUE(Shown(f));
  CRect r;
  f->GetWindowRect(&r);
  EXPECT_EQ(r, CRect(kStored));
  f->DestroyWindow();
}

// A framework exception from a timer callback or a posted message's handler is shown and
// stopped before it reaches the event loop, like one from a sent message.
class CThrower : public CWnd {
 public:
  int handled = 0;
  afx_msg LRESULT OnPoke(WPARAM, LPARAM) {
    // Counted before the throw, since nothing after it runs; for the same reason no result is
    // returned.
    ++handled;
    AfxThrowNotSupportedException();
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CThrower, CWnd)
ON_MESSAGE(WM_USER + 1, OnPoke)
END_MESSAGE_MAP()

int g_callbacks = 0;
// A plain callback has no window object to count in, so it uses a global that the test resets
// before each case.
void CALLBACK ThrowingTimer(HWND, UINT, UINT_PTR, DWORD) {
  ++g_callbacks;
  AfxThrowNotSupportedException();
}

TEST(Exceptions, TimerCallbacksAndPostedMessagesAreStoppedAtTheWindow) {
  CThrower w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, "thrower", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  // A timer without a window gets its id from the system, whatever id was passed, so the returned
  // one must be kept to stop it.
  UINT_PTR threadTimer = 0;
  struct Case {
    const char *what;
    std::function<void()> start, stop;
    std::function<int()> count;
  } cases[] = {
      {"posted", [&] { ASSERT_TRUE(w.PostMessage(WM_USER + 1)); }, [] {},
       [&] { return w.handled; }},
      {"window timer", [&] { w.SetTimer(3, 5, ThrowingTimer); }, [&] { w.KillTimer(3); },
       [] { return g_callbacks; }},
      {"thread timer", [&] { threadTimer = ::SetTimer(nullptr, 0, 5, ThrowingTimer); },
       [&] { ::KillTimer(nullptr, threadTimer); }, [] { return g_callbacks; }},
  };
  for (Case &c : cases) {
    // The wait below ends on a recorded box, so one left from the case before would end it too
    // early.
    ClearMessageBoxes();
    g_callbacks = 0;
    testing::internal::CaptureStderr();
    c.start();
    // Both conditions are needed: the count shows that the throwing code ran, and the box shows
    // that the exception was caught and reported.
    bool ran = WaitFor([&] { return c.count() >= 1 && !MessageBoxes().empty(); }, 3000);
    // Both timer cases count in the same global, so a timer left running would add its ticks to
    // the next case.
    c.stop();
    // The text is not looked at, but the capture has to be ended before the next case can start
    // another.
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ran) << c.what;
  }
  w.DestroyWindow();
}

TEST(Profiles, PlacementRoundTripsThroughTheRegistry) {
  CWinApp app("PlaceTool");
  // This call sends the profile to the registry, under the company key and then the application's
  // name; without it the entries go to an initialisation file, as in the next test.
  app.SetRegistryKey("Zentrava");
  RoundTrip(app);
  HKEY k;
  ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Zentrava\\PlaceTool\\Version 1.0", &k),
            ERROR_SUCCESS);
  RegCloseKey(k);
}

TEST(Profiles, PlacementRoundTripsThroughTheInitialisationFile) {
  std::string dir = tolven::test::FreshDir("profile");
  // Set before the application object exists, so that whatever it reads or writes of its profile
  // is in the fresh directory.
  setenv("TOLVEN_PROFILE_DIR", dir.c_str(), 1);
  {
    CWinApp app("FileTool");
    RoundTrip(app);
    app.WriteProfileString("Names", "Last", "adder.sch");
    EXPECT_STREQ(app.GetProfileString("Names", "Last"), "adder.sch");
  }
  unsetenv("TOLVEN_PROFILE_DIR");
  // The file's name is not the FileTool given to the application object. It is opened after that
  // object has gone.
  std::ifstream in(dir + "/afx_windows.INI");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("[Version 1.0]"), std::string::npos);
  // SW_SHOWMAXIMIZED has the value 3, and it is the command RoundTrip stored.
  EXPECT_NE(all.find("showCmd=3"), std::string::npos);
}

// A 2x2 bottom-up DIB: the first row in memory is the bottom row of the picture.
struct Dib {
  BITMAPINFOHEADER h{};
  // Must stay directly behind h. CCanvas passes the address of h as a BITMAPINFO, so the color
  // table is read from the bytes that follow the header.
  RGBQUAD colors[256]{};
  std::vector<BYTE> bits;
};

// Builds the same small picture at the depth asked for; any value other than 1, 4 or 8 gets the
// 24-bit data, so the depth must be one of these or 24. Rows are padded to a multiple of four
// bytes, as DIBs require.
Dib MakeDib(int bpp) {
  Dib d;
  d.h.biSize = sizeof(BITMAPINFOHEADER);
  d.h.biWidth = 2;
  d.h.biHeight = 2;
  d.h.biPlanes = 1;
  d.h.biBitCount = (WORD)bpp;
  // An RGBQUAD starts with blue, then green, then red, the reverse of the RGB macro used for the
  // expected values.
  d.colors[0] = RGBQUAD{0, 0, 255, 0};  // red
  d.colors[1] = RGBQUAD{255, 0, 0, 0};  // blue
  d.colors[2] = RGBQUAD{0, 255, 0, 0};  // green
  d.colors[3] = RGBQUAD{255, 255, 255, 0};
  switch (bpp) {
    case 1:
      // The highest bit is the leftmost pixel. 0x40 begins with bits 0 and 1, giving entries 0 and
      // 1; 0x80 begins with 1 and 0. The other three bytes of each row are padding.
      d.bits = {0x40, 0, 0, 0, 0x80, 0, 0, 0};
      break;  // bottom: red blue; top: blue red
    case 4:
      // The high half of a byte is the left pixel, so 0x23 gives entry 2, then entry 3.
      d.bits = {0x01, 0, 0, 0, 0x23, 0, 0, 0};
      break;  // bottom: red blue; top: green white
    case 8:
      // One byte per pixel: entries 0 and 1 below, 2 and 3 above, each pair followed by two bytes
      // of padding.
      d.bits = {0, 1, 0, 0, 2, 3, 0, 0};
      break;
    default:
      // Two pixels take six bytes and two of padding make eight: 0,0,255 is red and 255,0,0 is
      // blue, then the padding, then green and white in the upper row.
      d.bits = {0, 0, 255, 255, 0, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0, 0};
      break;  // 24-bit BGR
  }
  return d;
}

class CCanvas : public CWnd {
 public:
  Dib dib;
  afx_msg void OnPaint() {
    // The paint DC must be made even if nothing is drawn, because it marks the window as painted;
    // otherwise WM_PAINT would keep coming. The picture goes to (3, 4), which the pixel checks
    // rely on.
    CPaintDC dc(this);
    ::SetDIBitsToDevice(dc, 3, 4, 2, 2, 0, 0, 0, 2, dib.bits.data(),
                        reinterpret_cast<BITMAPINFO *>(&dib.h), DIB_RGB_COLORS);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCanvas, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(Drawing, DibsOfEveryDepthGiveTheirPixels) {
  struct {
    // The 1-bit picture has two colors to choose from, so its upper row is blue and red where the
    // deeper ones have green and white.
    int bpp;
    COLORREF bl, br, tl, tr;
  } cases[] = {{1, RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 0, 255), RGB(255, 0, 0)},
               {4, RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 255, 0), RGB(255, 255, 255)},
               {8, RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 255, 0), RGB(255, 255, 255)},
               {24, RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 255, 0), RGB(255, 255, 255)}};
  for (auto &c : cases) {
    CCanvas w;
    w.dib = MakeDib(c.bpp);
    ASSERT_TRUE(
        w.CreateEx(0, nullptr, "canvas", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr));
    Image img = Capture(&w);
    // Drawn at (3, 4) and two rows high, the picture has its bottom row at y = 5, so the first row
    // in memory is found there.
    EXPECT_EQ(img.Pixel(3, 5), c.bl) << c.bpp;
    EXPECT_EQ(img.Pixel(4, 5), c.br) << c.bpp;
    EXPECT_EQ(img.Pixel(3, 4), c.tl) << c.bpp;
    EXPECT_EQ(img.Pixel(4, 4), c.tr) << c.bpp;
    if (c.bpp == 8) img.SavePng(tolven::test::ArtefactPath("afx_dib8.png"));
    w.DestroyWindow();
  }
}

// Hears what other windows do to the system palette.
class CListener : public CWnd {
 public:
  std::vector<HWND> changedBy;
  afx_msg void OnPaletteChanged(CWnd *pFocusWnd) {
    // The window passed in is the one that changed the palette, and a null pointer is recorded as
    // a null handle.
    changedBy.push_back(pFocusWnd ? pFocusWnd->m_hWnd : nullptr);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CListener, CWnd)
ON_WM_PALETTECHANGED()
END_MESSAGE_MAP()

TEST(Palettes, SelectionDisplacesAndRealizationMapsEntries) {
  // The listener must exist before the palette is realized, or the change would be announced
  // without it.
  CListener listener;
  ASSERT_TRUE(listener.CreateEx(0, nullptr, "listener", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10,
                                nullptr, nullptr));
  // LOGPALETTE already contains one entry, so this leaves room for one more than the sixteen used.
  std::vector<BYTE> buf(sizeof(LOGPALETTE) + 16 * sizeof(PALETTEENTRY));
  auto *lp = reinterpret_cast<LOGPALETTE *>(buf.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 16;
  // The sixteen colors differ and stay within a byte: the last one, at i = 15, is 196, 95, 78.
  for (int i = 0; i < 16; ++i)
    lp->palPalEntry[i] =
        PALETTEENTRY{(BYTE)(i * 13 + 1), (BYTE)(200 - i * 7), (BYTE)(i * 5 + 3), 0};
  CPalette pal;
  ASSERT_TRUE(pal.CreatePalette(lp));
  EXPECT_EQ(pal.GetEntryCount(), 16);
  CWnd w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, "pal", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr));
  CClientDC dc(&w);
  CPalette *old = dc.SelectPalette(&pal, FALSE);
  ASSERT_NE(old, nullptr);  // the default palette
  EXPECT_EQ(dc.RealizePalette(), 16u);
  EXPECT_EQ(dc.RealizePalette(), 0u);  // nothing new to map
  // Forgets the mapping to the system palette, so the next realization maps all sixteen entries
  // again and not zero.
  EXPECT_TRUE(pal.UnrealizeObject());
  EXPECT_EQ(dc.RealizePalette(), 16u);
  // Selecting the old palette back returns the one it displaces and frees pal from the device
  // context.
  EXPECT_EQ(dc.SelectPalette(old, FALSE), &pal);
  CPalette none;
  EXPECT_EQ(dc.SelectPalette(&none, FALSE), nullptr);  // no palette to select
  // The announcement may arrive later through the event loop, so the test waits for it before
  // reading the first entry.
  ASSERT_TRUE(WaitFor([&] { return !listener.changedBy.empty(); }, 2000));
  EXPECT_EQ(listener.changedBy.front(), w.m_hWnd);
  w.DestroyWindow();
  listener.DestroyWindow();
}

TEST(MessageBoxes, WithNobodyThereTheDefaultAnswerComesBackAndTheTextIsPrinted) {
  ClearMessageBoxes();
  // The default button counts from the left: the second of Yes and No is No, and the third of Yes,
  // No and Cancel is Cancel. Icon and modality flags do not change the answer.
  struct {
    UINT type;
    int answer;
  } cases[] = {{MB_OK | MB_ICONERROR, IDOK},
               {MB_YESNO | MB_DEFBUTTON2, IDNO},
               {MB_OKCANCEL | MB_SYSTEMMODAL, IDOK},
               {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL}};
  for (auto &c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(
        AfxMessageBox("Unable to create registry key HKEY_CURRENT_USER Software\\Zentrava", c.type),
        c.answer);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unable to create registry key"),
              std::string::npos);
  }
  AnswerMessageBox(IDYES);
  EXPECT_EQ(AfxMessageBox("Replace?", MB_YESNO), IDYES);
  // Four boxes from the table and the one answered by hand make five, so index 4 is the last. The
  // count holds because the list was cleared at the start.
  ASSERT_EQ(MessageBoxes().size(), 5u);
  EXPECT_EQ(MessageBoxes()[0].type, (UINT)(MB_OK | MB_ICONERROR));
  EXPECT_EQ(MessageBoxes()[4].answer, IDYES);
}

TEST(Help, RequestsReachTheViewerAndAreRecorded) {
  std::string dir = tolven::test::FreshDir("help");
  // The anchor's name is the very keyword asked for below, which is how a request by key can find
  // its place in the page.
  tolven::test::WriteFile(
      dir + "/tool.hlp",
      "<h1>Contents</h1><a name=\"Customize Tools Menu dialog box\"></a><p>Customizing</p>");
  setenv("TOLVEN_HELP_DIR", dir.c_str(), 1);
  ClearHelpRequests();
  CWinApp app("HelpTool");
  app.m_pszHelpFilePath = "tool.hlp";
  // For HELP_KEY the data argument carries the address of the keyword text, so the text must live
  // until the call returns.
  app.WinHelp((DWORD_PTR) "Customize Tools Menu dialog box", HELP_KEY);
  app.WinHelp(0, HELP_CONTENTS);
  ASSERT_EQ(HelpRequests().size(), 2u);
  EXPECT_EQ(HelpRequests()[0].command, (UINT)HELP_KEY);
  EXPECT_EQ(HelpRequests()[0].keyword, "Customize Tools Menu dialog box");
  EXPECT_TRUE(HelpRequests()[1].shown);
  EXPECT_NE(HelpViewerText().find("Customizing"), std::string::npos);
  testing::internal::CaptureStderr();
  // A file that cannot be found makes the call fail and puts its name on the error output.
  EXPECT_FALSE(::WinHelpA(nullptr, "missing.hlp", HELP_CONTENTS, 0));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("missing.hlp"), std::string::npos);
  unsetenv("TOLVEN_HELP_DIR");
}

TEST(SystemMetrics, ScreenSizeCanBeSetForTests) {
  setenv("TOLVEN_SCREEN", "1024x768", 1);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  // The icon size does not follow the screen set above.
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
  CWnd w;
  ASSERT_TRUE(
      w.CreateEx(0, nullptr, "centre", WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, nullptr, nullptr));
  // For a window of 100 by 50 the corner goes to (462, 359), which puts the middle at half of 1024
  // by 768.
  w.CenterWindow();
  CRect r;
  w.GetWindowRect(&r);
  EXPECT_EQ(r.CenterPoint(), CPoint(512, 384));
  w.DestroyWindow();
  unsetenv("TOLVEN_SCREEN");
}

TEST(FileDialog, ChecksTheAnswerAsItsFlagsAsk) {
  std::string dir = tolven::test::FreshDir("files");
  tolven::test::WriteFile(dir + "/tool.exe", "x");
  char platform[4096];
  // The dialog gives back a platform path while the files are made under host paths, so the
  // expected result is converted first.
  ASSERT_GT(tolvenPathFromHost((dir + "/tool.exe").c_str(), platform, sizeof platform), 0u);
  ClearMessageBoxes();
  // Pairs of description and pattern, separated by bars and closed by a double bar.
  const char *filter = "Executables (*.exe)|*.exe|All Files (*.*)|*.*||";
  {
    CFileDialog dlg(TRUE, "*.exe", nullptr, OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY,
                    filter);
    // Both answers serve one DoModal. The first names a file that does not exist, which
    // OFN_FILEMUSTEXIST refuses with a message box, and the dialog then takes the second.
    AnswerFileDialog(dir + "/missing.exe");
    AnswerFileDialog(dir + "/tool");  // the default extension completes it
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_STREQ(dlg.GetPathName(), platform);
    EXPECT_STREQ(dlg.GetFileName(), "tool.exe");
    EXPECT_STREQ(dlg.GetFileExt(), "exe");
    // One box shows that the refusal was reported once and that the completed name was accepted
    // without a complaint.
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_NE(MessageBoxes()[0].text.find("File not found"), std::string::npos);
  }
  {
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, filter);
    AnswerFileDialog("");
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The one queued answer was used up by the call before, so this time none is left; the dialog
    // cancels with a note on the error output and does not wait.
    testing::internal::CaptureStderr();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);  // nobody to choose
    EXPECT_NE(testing::internal::GetCapturedStderr().find("file dialog"), std::string::npos);
  }
}

}  // namespace
