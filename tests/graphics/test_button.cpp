// CDIBitmapButton: pictures found by caption, the result of loading a picture set, sizing,
// and painting that always shows the normal picture.
#include <tolven/DIBitmapButton.h>
#include <tolven/Splash.h>

#include <afx/afxtesting.h>
#include <gtest/gtest.h>

#include <array>

namespace at = tolven::afxtest;

// Reaches the button's private loader and its four pictures.
struct CDIBitmapButtonInspector {
  static BOOL LoadBitmaps(CDIBitmapButton &b, const char *up, const char *down, const char *focus,
                          const char *disabled) {
    return b.LoadBitmaps(up, down, focus, disabled);
  }
  // The flags come in the order up, down, focus, disabled, the order in which LoadBitmaps takes
  // its names, so an expected array lines up with the names of its case. The != 0 is needed
  // because a BOOL inside braces would be a narrowing conversion to bool.
  static std::array<bool, 4> Loaded(const CDIBitmapButton &b) {
    return {b.m_bitmapUp.IsLoaded() != 0, b.m_bitmapDown.IsLoaded() != 0,
            b.m_bitmapFocus.IsLoaded() != 0, b.m_bitmapDisabled.IsLoaded() != 0};
  }
};
using Inspect = CDIBitmapButtonInspector;

namespace {

// Control ids in IDD_BUTTONS. The caption of kPic leads to normal, pressed and disabled pictures
// but no focus picture; that of kNone leads to no normal picture.
constexpr int kSplash = 100, kPic = 101, kNone = 102;

class Button : public ::testing::Test {
 protected:
  // A failed assertion here skips the test body, so no test runs with a dialog that was not
  // created.
  void SetUp() override { ASSERT_TRUE(dialog.Create("IDD_BUTTONS", nullptr)); }
  void TearDown() override { dialog.DestroyWindow(); }
  CSize SizeOf(CWnd *w) {
    CRect r;
    w->GetWindowRect(&r);
    return r.Size();
  }
  CDialog dialog;
};

TEST_F(Button, AutoLoadTakesTheCaptionsPicturesAndTheirSize) {
  CDIBitmapButton button;
  ASSERT_TRUE(button.AutoLoad(kSplash, &dialog));  // only SPLASHU exists
  EXPECT_EQ(button.GetSafeHwnd(), dialog.GetDlgItem(kSplash)->GetSafeHwnd());
  EXPECT_EQ(SizeOf(&button), CSize(40, 30));
  EXPECT_EQ(Inspect::Loaded(button), (std::array<bool, 4>{true, false, false, false}));
}

TEST_F(Button, AutoLoadWithoutNormalPictureBindsButDoesNotResize) {
  // Measured before AutoLoad, as the same control is measured again through the button afterwards.
  CSize before = SizeOf(dialog.GetDlgItem(kNone));
  CDIBitmapButton button;
  EXPECT_FALSE(button.AutoLoad(kNone, &dialog));
  EXPECT_EQ(button.GetSafeHwnd(), dialog.GetDlgItem(kNone)->GetSafeHwnd());
  EXPECT_EQ(SizeOf(&button), before);
}

struct SetCase {
  // A null name means that the picture is not asked for, which is different from a name that is
  // not found.
  const char *up, *down, *focus, *disabled;
  BOOL result;
  std::array<bool, 4> loaded;
};

class PictureSet : public Button, public ::testing::WithParamInterface<SetCase> {};

TEST_P(PictureSet, LoadsEveryNameGivenAndReportsMisses) {
  const SetCase &c = GetParam();
  CDIBitmapButton button;
  ASSERT_TRUE(button.AutoLoad(kPic, &dialog));  // leaves pictures behind to be emptied
  EXPECT_EQ(Inspect::LoadBitmaps(button, c.up, c.down, c.focus, c.disabled), c.result);
  EXPECT_EQ(Inspect::Loaded(button), c.loaded);
}

// PICF does not exist, so the second case reports FALSE but keeps the other three. Null names in
// the third case are no failure, yet they empty the pressed and disabled pictures that AutoLoad
// had loaded. A missing normal picture in the fourth leaves all four empty, although FULLD, FULLF
// and FULLX exist.
INSTANTIATE_TEST_SUITE_P(
    Button, PictureSet,
    ::testing::Values(
        SetCase{"FULLU", "FULLD", "FULLF", "FULLX", TRUE, {true, true, true, true}},
        SetCase{"PICU", "PICD", "PICF", "PICX", FALSE, {true, true, false, true}},
        SetCase{"PICU", nullptr, nullptr, nullptr, TRUE, {true, false, false, false}},
        SetCase{"NOPEU", "FULLD", "FULLF", "FULLX", FALSE, {false, false, false, false}}));

TEST_F(Button, LoadBitmapAfterAutoLoadKeepsOnlyTheNormalPicture) {
  CDIBitmapButton button;
  ASSERT_TRUE(button.AutoLoad(kPic, &dialog));
  ASSERT_EQ(Inspect::Loaded(button), (std::array<bool, 4>{true, true, false, true}));
  EXPECT_TRUE(button.LoadBitmap(7u));
  EXPECT_EQ(Inspect::Loaded(button), (std::array<bool, 4>{true, false, false, false}));
  button.SizeToContent();
  EXPECT_EQ(SizeOf(&button), CSize(24, 20));
  // A failed load also drops the picture held until then, so the button ends with none.
  EXPECT_FALSE(button.LoadBitmap("NOPE", NULL));
  EXPECT_EQ(Inspect::Loaded(button), (std::array<bool, 4>{false, false, false, false}));
}

// PICU is the 40 x 30 picture of 10-pixel squares; PICD and PICX are other pictures, so a
// pressed or disabled button that drew them would show.
TEST_F(Button, PressedAndDisabledButtonsShowTheNormalPicture) {
  CDIBitmapButton button;
  ASSERT_TRUE(button.AutoLoad(kPic, &dialog));
  at::ProcessEvents(20);
  at::Image normal = at::Capture(&button);
  ASSERT_EQ(normal.width, 40);
  ASSERT_EQ(normal.height, 30);
  // Each point is the centre of a square: (35, 25) lies in the fourth column of the third row.
  const struct {
    int x, y;
    COLORREF color;
  } squares[] = {{5, 5, RGB(0, 0, 0)},    {15, 5, RGB(255, 0, 0)}, {25, 5, RGB(0, 255, 0)},
                 {35, 5, RGB(0, 0, 255)}, {5, 15, RGB(255, 0, 0)}, {35, 25, RGB(255, 255, 0)}};
  for (const auto &s : squares) EXPECT_EQ(normal.Pixel(s.x, s.y), s.color) << s.x << "," << s.y;

  button.SetState(TRUE);
  at::Image pressed = at::Capture(&button);
  // Released before disabling, so that the last capture shows the disabled state alone.
  button.SetState(FALSE);
  button.EnableWindow(FALSE);
  at::Image disabled = at::Capture(&button);
  EXPECT_EQ(pressed.argb, normal.argb);
  EXPECT_EQ(disabled.argb, normal.argb);
}

TEST(ButtonSplash, SplashWithoutNameFindsTheCaptionPicture) {
  // With two arguments the number is the display time, not a picture. The object must come from
  // new because destroying its window deletes it.
  CSplash *splash = new CSplash(60000u, nullptr);
  ASSERT_NE(splash->GetSafeHwnd(), nullptr);
  CRect r;
  splash->GetWindowRect(&r);
  EXPECT_EQ(r.Size(), CSize(40, 30));  // SPLASHU, through the caption "SPLASH"
  splash->DestroyWindow();             // frees it
}

}  // namespace
