// CSplash: size and place, the tick-count rule, closing by timer, click, Escape and the
// plain functions, and the empty splash when no picture is found.  This program has the
// pictures "SPLASHPIC" (64 x 48) and 300 (24 x 20), and no "SPLASHU".
#include <tolven/Splash.h>

#include <afx/afxtesting.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QApplication>
#include <QWidget>
#include <set>

namespace at = tolven::afxtest;

namespace {

int g_made = 0;
std::set<int> g_freed;

// A splash that records its own end by its serial number (addresses are reused).
class Watched : public CSplash {
 public:
  using CSplash::CSplash;
  ~Watched() override { g_freed.insert(serial); }
  const int serial = ++g_made;
  CDIBitmapButton &Picture() { return m_button; }
  // One timer tick arriving `ago` milliseconds after the picture went up.
  void TickAfter(DWORD ago) {
    m_dwStartTick = GetTickCount() - ago;
    OnTimer(1);
  }
};

bool Freed(int serial) { return g_freed.count(serial) != 0; }

[[maybe_unused]] int VisibleTopLevels() {
  int n = 0;
  for (QWidget *w : QApplication::topLevelWidgets()) n += w->isVisible() ? 1 : 0;
  return n;
}

CRect RectOf(CWnd *w) {
  CRect r;
  w->GetWindowRect(&r);
  return r;
}

class Splash : public ::testing::Test {
 protected:
  void SetUp() override { g_freed.clear(); }
  // Made with new, as a splash must be; the serial tells of its end.
  template <class... Args>
  static std::pair<Watched *, int> Make(Args... args) {
    Watched *w = new Watched(args...);
    return {w, w->serial};
  }
};

TEST_F(Splash, CentredAtThePicturesSize) {
  struct {
    std::pair<Watched *, int> made;
    CSize size;
  } cases[] = {{Make("SPLASHPIC", 60000u, nullptr), CSize(64, 48)},
               {Make(300u, 60000u, nullptr), CSize(24, 20)}};
  const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  for (auto &c : cases) {
    auto [splash, id] = c.made;
    ASSERT_NE(splash->GetSafeHwnd(), nullptr);
    CRect window = RectOf(splash);
    EXPECT_EQ(window.Size(), c.size);
    EXPECT_EQ(RectOf(&splash->Picture()), window);  // the picture fills the window
    EXPECT_NEAR(window.left, (cx - c.size.cx) / 2, 1);
    EXPECT_NEAR(window.top, (cy - c.size.cy) / 2, 1);
    EXPECT_TRUE(splash->IsWindowVisible());
    splash->DestroyWindow();
    EXPECT_TRUE(Freed(id));
  }
}

struct TickCase {
  UINT displayTime;
  DWORD ago;
  bool closes;
};

class Tick : public Splash, public ::testing::WithParamInterface<TickCase> {};

TEST_P(Tick, ClosesOnlyOnceMoreThanTheTimeHasPassed) {
  const TickCase &c = GetParam();
  auto [splash, id] = Make("SPLASHPIC", c.displayTime, nullptr);
  ASSERT_NE(splash->GetSafeHwnd(), nullptr);
  splash->TickAfter(c.ago);
  EXPECT_EQ(Freed(id), c.closes);
  if (!Freed(id)) splash->DestroyWindow();
}

#if TOLVEN32
// The earlier build waits more than five seconds whatever the caller asked for.
INSTANTIATE_TEST_SUITE_P(Splash, Tick,
                         ::testing::Values(TickCase{100, 1000, false}, TickCase{100, 4900, false},
                                           TickCase{100, 5100, true}, TickCase{0, 10, false},
                                           TickCase{1000, 5000, true},
                                           TickCase{60000, 5100, true}));
#else
INSTANTIATE_TEST_SUITE_P(Splash, Tick,
                         ::testing::Values(TickCase{3000, 0, false}, TickCase{3000, 2900, false},
                                           TickCase{3000, 2999, false},
                                           TickCase{3000, 3000, true},  // the tick on time
                                           TickCase{3000, 3100, true}, TickCase{0, 5, true},
                                           TickCase{100, 0x80000000u, true}));
#endif

// Picture 300 is 4-bit with a palette of its own; SPLASHPIC records its colours and has none.
TEST_F(Splash, NewPaletteIsTakenOnlyByAPictureWithOne) {
  const struct {
    std::pair<Watched *, int> made;
    LRESULT taken;
  } cases[] = {{Make(300u, 60000u, nullptr), TRUE}, {Make("SPLASHPIC", 60000u, nullptr), FALSE}};
  for (const auto &c : cases) {
    Watched *splash = c.made.first;
#if TOLVEN32
    // The earlier build never unrealizes the picture's palette, so once it has been realized
    // (by drawing the picture or by a first query) a query maps nothing new.
    splash->SendMessage(WM_QUERYNEWPALETTE);
    EXPECT_EQ(splash->SendMessage(WM_QUERYNEWPALETTE), FALSE);
#else
    EXPECT_EQ(splash->SendMessage(WM_QUERYNEWPALETTE), c.taken);
    EXPECT_EQ(splash->SendMessage(WM_QUERYNEWPALETTE), c.taken);  // unrealized after each use
#endif
    splash->DestroyWindow();
  }
}

TEST_F(Splash, ClickOrEscapeCloseItBeforeItsTime) {
  auto [clicked, clickedId] = Make("SPLASHPIC", 60000u, nullptr);
  ASSERT_TRUE(at::Click(&clicked->Picture()));
  EXPECT_TRUE(at::WaitFor([id = clickedId] { return Freed(id); }, 2000));

  auto [escaped, escapedId] = Make("SPLASHPIC", 60000u, nullptr);
  ASSERT_TRUE(at::PressKey(escaped, VK_ESCAPE));
  EXPECT_TRUE(at::WaitFor([id = escapedId] { return Freed(id); }, 2000));
}

TEST_F(Splash, WithoutPictureStaysEmptyAndWithoutTimer) {
  const std::pair<Watched *, int> made[] = {Make(50u, nullptr),  // "SPLASHU" is not in this program
                                            Make("NO_SUCH_PICTURE", 50u, nullptr)};
  for (auto [splash, id] : made) ASSERT_NE(splash->GetSafeHwnd(), nullptr);
  at::ProcessEvents(400);  // many display times
  for (auto [splash, id] : made) {
    EXPECT_FALSE(Freed(id));
    EXPECT_TRUE(IsWindow(splash->GetSafeHwnd()));
    splash->DestroyWindow();
    EXPECT_TRUE(Freed(id));
  }
}

#if !TOLVEN32
// The real timer: the splash goes at its first tick, about one display time after it came
// up, never a second period later.
TEST_F(Splash, TimerClosesItAtTheDisplayTime) {
  for (UINT time : {0u, 300u, 1000u}) {
    SCOPED_TRACE(time);
    const DWORD start = GetTickCount();
    const int id = Make("SPLASHPIC", time, nullptr).second;
    ASSERT_TRUE(at::WaitFor([&] { return Freed(id); }, 5000));
    const DWORD took = GetTickCount() - start;
    EXPECT_GE(took, time);
    if (time >= 1000) {
      EXPECT_LT(took, time + time * 7 / 10);  // the second tick would come at twice the time
    }
  }
}

TEST_F(Splash, PlainFunctionsNeverCloseASplashTwice) {
  const int before = VisibleTopLevels();

  // Closed by its timer: the pointer learns of it, and the delete touches nothing.
  CSplash_new("SPLASHPIC", 200);
  EXPECT_EQ(VisibleTopLevels(), before + 1);
  EXPECT_TRUE(at::WaitFor([&] { return VisibleTopLevels() == before; }, 5000));
  CSplash_delete();
  CSplash_delete();

  // Closed by the tool before its time, at once; again the second delete touches nothing.
  CSplash_new("SPLASHPIC", 60000);
  EXPECT_EQ(VisibleTopLevels(), before + 1);
  CSplash_delete();
  EXPECT_EQ(VisibleTopLevels(), before);
  CSplash_delete();
  EXPECT_EQ(VisibleTopLevels(), before);
}

TEST_F(Splash, NewSplashForgetsThePreviousWithoutClosingIt) {
  const int before = VisibleTopLevels();
  CSplash_new("SPLASHPIC", 300);
  CSplash_new("SPLASHPIC", 60000);
  EXPECT_EQ(VisibleTopLevels(), before + 2);
  CSplash_delete();  // only the second
  EXPECT_EQ(VisibleTopLevels(), before + 1);
  EXPECT_TRUE(at::WaitFor([&] { return VisibleTopLevels() == before; }, 5000));
}
#else
TEST_F(Splash, EarlierBuildHasNoPlainFunctions) {
  void *lib = dlopen(GRAPHICS_LIBRARY_FILE, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(dlsym(lib, "CSplash_new"), nullptr);
  EXPECT_EQ(dlsym(lib, "CSplash_delete"), nullptr);
  dlclose(lib);
}
#endif

}  // namespace
