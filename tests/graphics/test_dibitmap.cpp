// CDIBitmap: the palette rules for each colour depth, loading by name and number, empty
// objects, palette selection, and the pixels it puts on a window.
#include <tolven/DIBitmap.h>

#include <afx/afxtesting.h>
#include <cstring>
#include <test_env.h>
#include <gtest/gtest.h>

namespace at = tolven::afxtest;

namespace {

// The bitmap's own state, for the tests only.
struct Probe : CDIBitmap {
  int Colors() const { return m_nColors; }
  bool HasPalette() const { return m_palette.GetSafeHandle() != NULL; }
  HGDIOBJ PaletteHandle() const { return m_palette.GetSafeHandle(); }
  // The handle of the palette that SelectPalette pushed out of the device context, or NULL when no
  // selection is remembered. Tests use it to see which palette the context held.
  HGDIOBJ Displaced() const { return m_pOldPalette ? m_pOldPalette->GetSafeHandle() : NULL; }
  int PaletteEntries() { return m_palette.GetEntryCount(); }
  bool RemembersPalette() const { return m_pOldPalette != NULL; }
  // Distance in bytes from the start of the resource to the first pixel, which shows how much
  // header and colour table the loader skipped.
  ptrdiff_t PixelOffset() const {
    return m_pBits - static_cast<const BYTE *>(LockResource(m_hResource));
  }
  // The address of the resource itself, so two objects loaded from one resource give equal
  // pointers.
  const void *Data() const { return LockResource(m_hResource); }
};

// A window that paints the bitmaps it is given, each bracketed by its palette.
class Canvas : public CWnd {
 public:
  // The pointers are not owned; each bitmap must live as long as the window can still paint.
  std::vector<std::pair<CDIBitmap *, CPoint>> items;
  bool Open(int cx, int cy) {
    return CreateEx(0, NULL, "canvas", WS_POPUP | WS_VISIBLE, 0, 0, cx, cy, NULL, NULL);
  }

 protected:
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    // Grey is in neither colour card, so a pixel that no bitmap covered can be told from a drawn
    // one.
    dc.FillSolidRect(0, 0, 1000, 1000, RGB(128, 128, 128));
    for (auto &[bitmap, at] : items) {
      // The palette has to be in the device context before Draw, and is taken out again so that
      // the next bitmap starts from the context's own palette.
      bitmap->SelectPalette(&dc, FALSE);
      bitmap->Draw(&dc, at);
      bitmap->UnselectPalette(&dc, FALSE);
    }
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Canvas, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

HINSTANCE LibraryInstance() { return GetModuleHandleA(GRAPHICS_LIBRARY_DLL); }

struct DepthCase {
  const char *name;
  int colors;        // m_nColors
  int palette;       // entries of the palette made, 0 for none
  ptrdiff_t pixels;  // where the pixels start in the resource
};

class Depth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(Depth, PaletteAndPixelsFollowTheHeader) {
  const DepthCase &c = GetParam();
  Probe bitmap;
  ASSERT_TRUE(bitmap.LoadBitmap(c.name, NULL));
  EXPECT_TRUE(bitmap.IsLoaded());
  EXPECT_EQ(bitmap.GetWidth(), 3u);
  EXPECT_EQ(bitmap.GetHeight(), 2u);
  EXPECT_EQ(bitmap.Colors(), c.colors);
  EXPECT_EQ(bitmap.HasPalette(), c.palette != 0);
  // The entry count is asked for only when a palette exists; for the other depths HasPalette has
  // already said all there is to check.
  if (c.palette != 0) {
    EXPECT_EQ(bitmap.PaletteEntries(), c.palette);
  }
  EXPECT_EQ(bitmap.PixelOffset(), c.pixels);

  Canvas canvas;
  ASSERT_TRUE(canvas.Open(8, 8));
  CClientDC dc(&canvas);
  // The result is the number of entries mapped when the palette is realized, so a bitmap without a
  // palette gives 0 and remembers nothing to restore.
  UINT mapped = bitmap.SelectPalette(&dc, FALSE);
  if (c.palette == 0) {
    EXPECT_EQ(mapped, 0u);
    EXPECT_FALSE(bitmap.RemembersPalette());
  } else {
    EXPECT_GT(mapped, 0u);
    EXPECT_TRUE(bitmap.RemembersPalette());
  }
  EXPECT_EQ(bitmap.UnselectPalette(&dc, FALSE), 0u);
  EXPECT_FALSE(bitmap.RemembersPalette());
  canvas.DestroyWindow();
}

// Pixels start after the 40-byte header and four bytes for each colour: CARD4 gives 40 + 64 = 104,
// and CARD24, without a table, 40. CARD8U and CARD8MANY have colours but no palette, so m_nColors
// alone does not tell whether one was made. Run-length coding changes neither the palette nor the
// offset.
INSTANTIATE_TEST_SUITE_P(
    Bitmaps, Depth,
    ::testing::Values(DepthCase{"CARD8U", 256, 0, 40 + 4 * 256},  // used colours recorded
                      DepthCase{"CARD8", 256, 256, 40 + 4 * 256},
                      DepthCase{"CARD4", 16, 16, 40 + 4 * 16}, DepthCase{"CARD24", 0, 0, 40},
                      DepthCase{"CARD1", 2, 2, 40 + 4 * 2},
                      DepthCase{"CARD8RLE", 256, 256, 40 + 4 * 256},
                      DepthCase{"CARD4RLE", 16, 16, 40 + 4 * 16},
                      DepthCase{"CARD8MANY", 300, 0, 40 + 4 * 300}),
    [](const auto &info) { return std::string(info.param.name); });

// A string of "#" and digits is read by Windows resource lookup as an integer name, so all three
// calls must reach the same data.
TEST(DIBitmap, NumberAndIntegerNameLoadTheSameResource) {
  Probe byNumber, byName, byText;
  ASSERT_TRUE(byNumber.LoadBitmap(101u));
  ASSERT_TRUE(byName.LoadBitmap(MAKEINTRESOURCE(101), NULL));
  ASSERT_TRUE(byText.LoadBitmap("#101", NULL));
  EXPECT_EQ(byNumber.Data(), byName.Data());
  EXPECT_EQ(byNumber.Data(), byText.Data());
  EXPECT_EQ(byNumber.Colors(), 0);
}

// Five ways to be empty: never loaded, not found, refused for its data twice, and deleted after a
// good load. All must look alike from outside, with zero sizes and no palette left over.
TEST(DIBitmap, EmptyObjects) {
  Probe fresh, missing, truncated, miscoded, deleted;
  EXPECT_FALSE(missing.LoadBitmap("NO_SUCH_BITMAP", NULL));
  EXPECT_FALSE(missing.LoadBitmap(999u));
  EXPECT_FALSE(truncated.LoadBitmap("SHORT24", NULL));
  EXPECT_FALSE(miscoded.LoadBitmap("BADRLE", NULL));
  // CARD8 is chosen because it makes a palette, so deletion has something to release and the
  // second call can report that nothing remains.
  ASSERT_TRUE(deleted.LoadBitmap("CARD8", NULL));
  EXPECT_TRUE(deleted.DeleteObject());   // it had a palette to delete
  EXPECT_FALSE(deleted.DeleteObject());  // nothing left
  for (Probe *p : {&fresh, &missing, &truncated, &miscoded, &deleted}) {
    EXPECT_FALSE(p->IsLoaded());
    EXPECT_EQ(p->GetWidth(), 0u);
    EXPECT_EQ(p->GetHeight(), 0u);
    EXPECT_EQ(p->Colors(), 0);
    EXPECT_FALSE(p->HasPalette());
  }
}

TEST(DIBitmap, UnselectWithoutSelectionChangesNothing) {
  Canvas canvas;
  ASSERT_TRUE(canvas.Open(8, 8));
  CClientDC dc(&canvas);
  Probe selected, never, failed;
  ASSERT_TRUE(selected.LoadBitmap("CARD4", NULL));
  ASSERT_TRUE(never.LoadBitmap("CARD8", NULL));
  ASSERT_TRUE(failed.LoadBitmap("CARD8U", NULL));
  // This selection is left in place on purpose. The two Unselect calls below come from objects
  // that put nothing into the context, so neither may disturb it.
  ASSERT_GT(selected.SelectPalette(&dc, FALSE), 0u);
  ASSERT_EQ(failed.SelectPalette(&dc, FALSE), 0u);  // it has no palette to select
  EXPECT_EQ(never.UnselectPalette(&dc, FALSE), 0u);
  EXPECT_EQ(failed.UnselectPalette(&dc, FALSE), 0u);
  // CARD4's palette is still the one in the device context.
  Probe marker;
  ASSERT_TRUE(marker.LoadBitmap("CARD1", NULL));
  ASSERT_GT(marker.SelectPalette(&dc, FALSE), 0u);
  // Selecting CARD1 displaces whatever the context held. Had either Unselect swapped palettes,
  // this handle would not be that of CARD4.
  EXPECT_EQ(marker.Displaced(), selected.PaletteHandle());
  canvas.DestroyWindow();
}

// A bitmap without a palette fails to select one; the earlier build realizes whatever
// palette the device context holds all the same, the current one leaves it alone.
TEST(DIBitmap, FailedSelectionRealizesOnlyInTheEarlierBuild) {
  Canvas canvas;
  ASSERT_TRUE(canvas.Open(8, 8));
  CClientDC dc(&canvas);
  // LOGPALETTE declares room for one entry only; the two in more follow it directly in memory and
  // complete the three that the header announces.
  struct {
    LOGPALETTE head;
    PALETTEENTRY more[2];
  } lp = {{0x300, 3, {{10, 20, 30, 0}}}, {{40, 50, 60, 0}, {70, 80, 90, 0}}};
  CPalette held;
  ASSERT_TRUE(held.CreatePalette(&lp.head));
  ASSERT_NE(dc.SelectPalette(&held, FALSE), nullptr);  // selected, not yet realized
  Probe plain;
  ASSERT_TRUE(plain.LoadBitmap("CARD8U", NULL));
#if TOLVEN32
  // The 3 is the entry count of held: the bitmap's own selection failed, but the context's palette
  // was realized and its count returned.
  EXPECT_EQ(plain.SelectPalette(&dc, FALSE), 3u);
#else
  EXPECT_EQ(plain.SelectPalette(&dc, FALSE), 0u);
  EXPECT_EQ(dc.RealizePalette(), 3u);  // still waiting to be realized
#endif
  // In both branches the failure leaves no displaced palette behind, so a later UnselectPalette
  // has nothing to put back.
  EXPECT_FALSE(plain.RemembersPalette());
  canvas.DestroyWindow();
}

TEST(DIBitmap, LibraryPicturesNeedTheLibraryInstance) {
  Probe app;
  EXPECT_FALSE(app.LoadBitmap("AMOFFICE", NULL));  // the program has none of its own
  const void *first = nullptr;
  for (const char *name : {"AMOFFICE", "AMOFFICEU", "AMOFFICED", "AMOFFICEF", "AMOFFICEX"}) {
    SCOPED_TRACE(name);
    Probe picture;
    ASSERT_TRUE(picture.LoadBitmap(name, LibraryInstance()));
    EXPECT_EQ(picture.GetWidth(), 118u);
    EXPECT_EQ(picture.GetHeight(), 119u);
    EXPECT_EQ(picture.Colors(), 256);
    EXPECT_FALSE(picture.HasPalette());
    // The first picture becomes the reference and the other four must match it byte for byte:
    // header 40, table 1024, and 119 rows of 118 pixels padded to 120 bytes, 15344 in all. The
    // pointer leads into the loaded library, so it outlives the picture object.
    if (first == nullptr)
      first = picture.Data();
    else
      EXPECT_EQ(memcmp(first, picture.Data(), 40 + 1024 + 120 * 119), 0);
  }
}

// The colour card of the test bitmaps, top row first.
const COLORREF kCard[2][3] = {{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)},
                              {RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 255, 0)}};
// The two-colour card is a checkerboard, black wherever x + y is odd, since one bit per pixel
// cannot hold the colours of kCard.
const COLORREF kMono[2][3] = {{RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 255, 255)},
                              {RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0)}};

TEST(DIBitmap, DrawsTheBitmapsPixelsAtThePoint) {
  struct Placed {
    const char *name;
    CPoint at;
    // A pointer to rows of three colours, so that expect[y][x] works for both cards.
    const COLORREF (*expect)[3];
  } placed[] = {{"CARD8U", {1, 1}, kCard},   {"CARD8", {6, 1}, kCard},
                {"CARD4", {11, 1}, kCard},   {"CARD24", {1, 5}, kCard},
                {"CARD1", {6, 5}, kMono},    {"CARD8RLE", {11, 5}, kCard},
                {"CARD4RLE", {1, 9}, kCard}, {"CARD8MANY", {6, 9}, kCard}};
  constexpr int kPlaced = sizeof placed / sizeof placed[0];
  // Declared before the canvas and therefore destroyed after it, which keeps the pointers in items
  // valid for the whole life of the window.
  Probe bitmaps[kPlaced];
  Canvas canvas;
  for (int i = 0; i < kPlaced; i++) {
    ASSERT_TRUE(bitmaps[i].LoadBitmap(placed[i].name, NULL)) << placed[i].name;
    canvas.items.push_back({&bitmaps[i], placed[i].at});
  }
  // Opened only after items is filled, because the window is visible at once and may paint. The
  // size leaves a margin: the rightmost picture ends before column 14 and the lowest before row
  // 11, so the background checks below stay inside 16 x 13.
  ASSERT_TRUE(canvas.Open(16, 13));
  at::ProcessEvents(50);
  at::Image image = at::Capture(&canvas);
  // Saved before the pixel checks, so the image is there to look at when one of them fails.
  image.SavePng(tolven::test::ArtefactPath("graphics_dibitmap_card.png"));
  for (const Placed &p : placed) {
    for (int y = 0; y < 2; y++)
      for (int x = 0; x < 3; x++)
        EXPECT_EQ(image.Pixel(p.at.x + x, p.at.y + y), p.expect[y][x])
            << p.name << " at " << x << "," << y;
    // Nothing drawn beyond the picture.
    EXPECT_EQ(image.Pixel(p.at.x + 3, p.at.y), RGB(128, 128, 128)) << p.name;
    // One row below the picture, as the check before it took one column to the right; together
    // they catch a picture drawn too wide or too high.
    EXPECT_EQ(image.Pixel(p.at.x, p.at.y + 2), RGB(128, 128, 128)) << p.name;
  }
  canvas.DestroyWindow();
}

}  // namespace
