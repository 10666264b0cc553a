// Drawing: device contexts over a window's surface image, text measurement, device-
// independent bitmaps, and logical palettes realized into a modelled 256-entry system
// palette (so realization counts and palette messages behave as on a palette display).
#include "presenter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace tolven::afx {
namespace {

// Draws into an image kept for each window and models a 256-colour palette beside it. HDC and
// HPALETTE values are pointers to records that count as valid only while listed in g_dcs and
// g_palettes. Drawing goes through Draw onto the surface; releasing a DC asks the widget to
// repaint, and PaintWindow sends WM_PAINT and copies the surface to the widget. Realize gives
// palette entries slots in the shared g_system and g_used tables. A record knows one attached
// wrapper, which it does not own, and one temporary wrapper, which it deletes.
struct Palette {
  uint32_t magic = 0x204C4150;  // "PAL "
  std::vector<PALETTEENTRY> entries;
  std::vector<int> map;  // system slot of each entry, -1 when not realized
  bool stock = false;
  CPalette *perm = nullptr;
  CPalette *temp = nullptr;
};

std::unordered_set<DC *> g_dcs;
std::unordered_set<Palette *> g_palettes;
Palette *g_defaultPalette = nullptr;
// The palette last realized in the foreground. It is compared by address, so it must be cleared
// when that palette is deleted.
Palette *g_foreground = nullptr;
COLORREF g_system[256];
// Slots that hold a colour. A slot marked free may still have an old colour in g_system, so both
// tables must be read together.
bool g_used[256];
bool g_systemReady = false;

// Looks the pointer up before anything reads through it, so a stale or foreign handle gives null.
Palette *P(const void *h) {
  auto *p = reinterpret_cast<Palette *>(const_cast<void *>(h));
  return p && g_palettes.count(p) ? p : nullptr;
}

// Puts ten fixed colours at each end, slots 0 to 9 and 246 to 255, which leaves 236 slots between
// them for palettes.
void SystemPalette() {
  if (g_systemReady) return;
  static const COLORREF statics[20] = {
      RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),
      RGB(0, 0, 128),     RGB(128, 0, 128),   RGB(0, 128, 128),   RGB(192, 192, 192),
      RGB(192, 220, 192), RGB(166, 202, 240), RGB(255, 251, 240), RGB(160, 160, 164),
      RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0),     RGB(255, 255, 0),
      RGB(0, 0, 255),     RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255)};
  for (int i = 0; i < 256; ++i) g_system[i] = 0, g_used[i] = false;
  for (int i = 0; i < 10; ++i) g_system[i] = statics[i], g_used[i] = true;
  for (int i = 0; i < 10; ++i) g_system[246 + i] = statics[10 + i], g_used[246 + i] = true;
  g_systemReady = true;
}

Palette *DefaultPalette() {
  if (!g_defaultPalette) {
    SystemPalette();
    g_defaultPalette = new Palette;
    g_defaultPalette->stock = true;
    for (int i = 0; i < 20; ++i) {
      // Entries 10 to 19 come from the upper end: 10 reads slot 246 and 19 reads slot 255.
      COLORREF c = g_system[i < 10 ? i : 236 + i];
      g_defaultPalette->entries.push_back(
          PALETTEENTRY{GetRValue(c), GetGValue(c), GetBValue(c), 0});
    }
    g_defaultPalette->map.assign(20, -1);
    g_palettes.insert(g_defaultPalette);
  }
  return g_defaultPalette;
}

// Gives each entry a slot: the one it has if still right, else an equal colour, else a free slot,
// else the nearest colour. Returns how many entries moved to another slot; null and stock palettes
// give 0.
UINT Realize(Palette *pal, bool foreground, HWND from) {
  SystemPalette();
  if (!pal || pal->stock) return 0;
  bool systemChanged = false;
  // A new foreground palette frees the middle slots, so the maps of all palettes are void and each
  // must be realized again. Realizing the same one twice skips this, and the second call normally
  // returns 0.
  if (foreground && g_foreground != pal) {
    for (int i = 10; i < 246; ++i) g_used[i] = false;
    for (Palette *o : g_palettes) std::fill(o->map.begin(), o->map.end(), -1);
    g_foreground = pal;
  }
  UINT changed = 0;
  for (size_t i = 0; i < pal->entries.size(); ++i) {
    const PALETTEENTRY &e = pal->entries[i];
    COLORREF c = RGB(e.peRed, e.peGreen, e.peBlue);
    int slot = pal->map[i];
    // The slot may have been freed or given another colour since, so both are checked. The test
    // for -1 must come first, as it guards the index.
    if (slot >= 0 && g_used[slot] && g_system[slot] == c) continue;
    int found = -1;
    // PC_NOCOLLAPSE entries skip the search for an equal colour and try for a slot of their own.
    if (!(e.peFlags & PC_NOCOLLAPSE))
      for (int s = 0; s < 256 && found < 0; ++s)
        if (g_used[s] && g_system[s] == c) found = s;
    // Only slots 10 to 245 are handed out. A palette of 256 different colours, none of them fixed,
    // fills these 236 and leaves 20 entries to the nearest match.
    if (found < 0)
      for (int s = 10; s < 246 && found < 0; ++s)
        if (!g_used[s]) {
          found = s;
          g_used[s] = true;
          g_system[s] = c;
          systemChanged = true;
        }
    if (found < 0) {  // nearest colour of the system palette
      int best = 0;
      long bestDist = -1;
      // Compares squared distances, and on a tie the lowest slot stays. The fixed colours are in
      // use, so there is a candidate even when no slot is free.
      for (int s = 0; s < 256; ++s) {
        if (!g_used[s]) continue;
        long dr = GetRValue(g_system[s]) - e.peRed, dg = GetGValue(g_system[s]) - e.peGreen,
             db = GetBValue(g_system[s]) - e.peBlue;
        long d = dr * dr + dg * dg + db * db;
        if (bestDist < 0 || d < bestDist) best = s, bestDist = d;
      }
      found = best;
    }
    if (pal->map[i] != found) ++changed;
    pal->map[i] = found;
  }
  // Only a newly filled slot counts as a change of the system palette; entries that merely share
  // colours announce nothing.
  if (systemChanged) {
    // Every top-level window hears that the system palette changed, and who changed it.
    HWND origin = from;
    for (QWidget *tw : QApplication::topLevelWidgets()) {
      HWND h = HandleOf(tw);
      if (W(h)) ::PostMessageA(h, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(origin), 0);
    }
  }
  return changed;
}

QColor ColorOf(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF RefOf(QRgb c) { return RGB(qRed(c), qGreen(c), qBlue(c)); }

QFont FontOf(DC *dc) { return dc->font; }

// Entries of a colour table that drawing reads: a count recorded beyond what the pixels can
// index is never read past the entries an index can name.
int TableEntries(const BITMAPINFOHEADER &h) {
  // Deeper pixels carry their colour themselves and have no table to index.
  if (h.biBitCount > 8) return 0;
  // 4 bits can name 16 entries: a recorded count of 10 gives 10, while 0 or 300 gives 16.
  int most = 1 << h.biBitCount;
  return h.biClrUsed != 0 && h.biClrUsed < static_cast<DWORD>(most) ? static_cast<int>(h.biClrUsed)
                                                                    : most;
}

// Run-length coded pixels (8 or 4 bits a pixel) decoded into one index per pixel, bottom
// row first.  Reads stay inside the `size` coded bytes; pixels the code skips keep index 0.
std::vector<BYTE> DecodeRle(const BYTE *code, size_t size, int width, int height, bool four) {
  std::vector<BYTE> out(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  size_t at = 0;
  int x = 0, y = 0;
  // Pixels outside the bitmap are dropped, but x still moves on, so an overlong run does not wrap
  // into the next row.
  auto put = [&](int index) {
    if (x < width && y < height)
      out[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          static_cast<BYTE>(index);
    ++x;
  };
  // Each code takes two bytes, so a single byte left over ends the decoding.
  while (at + 2 <= size && y < height) {
    BYTE count = code[at], value = code[at + 1];
    at += 2;
    if (count > 0) {
      // With 4 bits a run alternates the two halves of its byte, high half first: count 3 and
      // value 0x1F give 1, 15, 1.
      for (int i = 0; i < count; ++i) put(four ? (i % 2 ? value & 0xF : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // move right and up
      if (at + 2 > size) break;
      // The move can leave the bitmap; put and the loop condition check the position before
      // anything is written.
      x += code[at];
      y += code[at + 1];
      at += 2;
    } else {  // `value` pixels given as they are, padded to a whole word
      // Two 4-bit pixels share a byte: 5 pixels take 3 bytes, and the step below moves on by 4.
      size_t bytes = four ? (value + 1u) / 2u : value;
      // A run cut short by the end of the data is not decoded at all; its pixels keep index 0.
      if (at + bytes > size) break;
      for (int i = 0; i < value; ++i)
        put(four ? (i % 2 ? code[at + i / 2] & 0xF : code[at + i / 2] >> 4) : code[at + i]);
      at += (bytes + 1) & ~static_cast<size_t>(1);
    }
  }
  return out;
}

// The pixels of a DIB as an image: 1, 4, 8 bits through the colour table (or the selected
// palette for DIB_PAL_COLORS), 24 bits as blue, green, red; bottom-up unless the height is
// negative.  8 and 4 bit pixels may be run-length coded (bottom-up only); their coded size is
// the header's image size.
QImage DibImage(const BITMAPINFO *bmi, const void *bits, UINT colorUse, DC *dc) {
  const BITMAPINFOHEADER &h = bmi->bmiHeader;
  int width = h.biWidth, height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  bool topDown = h.biHeight < 0;
  int bpp = h.biBitCount;
  // Run-length coding counts only when it matches the pixel depth; other pairs are refused below.
  bool rle = (h.biCompression == BI_RLE8 && bpp == 8) || (h.biCompression == BI_RLE4 && bpp == 4);
  // A refused header gives a null image, which SetDIBitsToDevice turns into 0 lines.
  if (width <= 0 || height <= 0 || (h.biCompression != BI_RGB && !rle) || (rle && topDown) ||
      (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32))
    return QImage();
  int colors = TableEntries(h);
  std::vector<QRgb> table(static_cast<size_t>(std::max(colors, 1)), qRgb(0, 0, 0));
  // The colour table starts after the header's own recorded size, so longer headers are stepped
  // over too.
  const auto *quads =
      reinterpret_cast<const RGBQUAD *>(reinterpret_cast<const BYTE *>(bmi) + h.biSize);
  for (int i = 0; i < colors; ++i) {
    if (colorUse == DIB_PAL_COLORS) {
      // Here the table holds 16-bit indexes into the DC's selected palette, not colours. An index
      // past its entries leaves black.
      WORD idx = reinterpret_cast<const WORD *>(quads)[i];
      Palette *pal = dc ? P(dc->palette) : nullptr;
      if (pal && idx < pal->entries.size()) {
        const PALETTEENTRY &e = pal->entries[idx];
        table[static_cast<size_t>(i)] = qRgb(e.peRed, e.peGreen, e.peBlue);
      }
    } else {
      table[static_cast<size_t>(i)] = qRgb(quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue);
    }
  }
  QImage img(width, height, QImage::Format_RGB32);
  const BYTE *src = static_cast<const BYTE *>(bits);
  if (rle) {
    std::vector<BYTE> index = DecodeRle(src, h.biSizeImage, width, height, bpp == 4);
    for (int y = 0; y < height; ++y) {
      // Decoded row 0 is the bottom one, so image row 0 takes decoded row height - 1.
      const BYTE *row =
          index.data() + static_cast<size_t>(width) * static_cast<size_t>(height - 1 - y);
      auto *out = reinterpret_cast<QRgb *>(img.scanLine(y));
      for (int x = 0; x < width; ++x) out[x] = row[x] < colors ? table[row[x]] : qRgb(0, 0, 0);
    }
    return img;
  }
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so 16
  // bytes.
  size_t stride = ((static_cast<size_t>(width) * static_cast<size_t>(bpp) + 31) / 32) * 4;
  for (int y = 0; y < height; ++y) {
    const BYTE *row = src + stride * static_cast<size_t>(topDown ? y : height - 1 - y);
    auto *out = reinterpret_cast<QRgb *>(img.scanLine(y));
    for (int x = 0; x < width; ++x) {
      int index;
      switch (bpp) {
        case 1:
          // The leftmost pixel is the highest bit: x 0 shifts by 7, x 7 by 0.
          index = (row[x / 8] >> (7 - x % 8)) & 1;
          break;
        case 4:
          index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
          break;
        case 8:
          index = row[x];
          break;
        case 24:
          // The bytes are stored blue, green, red. The continue skips the table lookup, as index
          // is not set here.
          out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
          continue;
        default:
          out[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
          continue;
      }
      // An index beyond a shortened table draws black instead of reading past it.
      out[x] = index < colors ? table[static_cast<size_t>(index)] : qRgb(0, 0, 0);
    }
  }
  return img;
}

}  // namespace

DC *D(HDC h) {
  // The pointer is only compared with the registered ones before use, so a released HDC gives
  // null.
  auto *d = reinterpret_cast<DC *>(h);
  return d && g_dcs.count(d) ? d : nullptr;
}

// Brings the window's image to the size of its drawing widget, keeping the old picture at the top
// left and filling the rest with the background. The new image is assigned to the same member, so
// the target pointers of open DCs stay valid.
QImage &Surface(Window *w) {
  QWidget *c = w->client ? w->client.data() : w->widget.data();
  QSize size = c ? c->size() : QSize(1, 1);
  // At least one pixel, since a painter cannot work on an empty image.
  if (size.isEmpty()) size = QSize(1, 1);
  if (w->surface.size() != size) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(c ? c->palette().color(QPalette::Window) : QColor(Qt::white));
    if (!w->surface.isNull()) {
      QPainter p(&img);
      p.drawImage(0, 0, w->surface);
    }
    w->surface = img;
  }
  return w->surface;
}

// Without a window the DC has no target: it can measure text, but Draw does nothing on it.
HDC MakeWindowDC(Window *w) {
  auto *dc = new DC;
  dc->wnd = w;
  dc->target = w ? &Surface(w) : nullptr;
  dc->palette = reinterpret_cast<HPALETTE>(DefaultPalette());
  if (w) {
    QWidget *c = w->client ? w->client.data() : w->widget.data();
    // A window font equal to the default QFont counts as not set, and the widget's own is taken.
    dc->font = w->font != QFont() ? w->font : (c ? c->font() : QFont());
    dc->bkColor = c ? RefOf(c->palette().color(QPalette::Window).rgb()) : RGB(255, 255, 255);
  }
  g_dcs.insert(dc);
  return reinterpret_cast<HDC>(dc);
}

void ReleaseWindowDC(HDC h) {
  DC *dc = D(h);
  if (!dc) return;
  g_dcs.erase(dc);
  if (dc->temp) {
    // Cleared before the delete, so the wrapper's destructor has no handle left to look up.
    dc->temp->m_hDC = dc->temp->m_hAttribDC = nullptr;
    delete dc->temp;
  }
  // An attached wrapper belongs to its creator and is only told that its handle is gone.
  if (dc->perm) dc->perm->m_hDC = dc->perm->m_hAttribDC = nullptr;
  // Drawing done outside painting reaches the screen only by a repaint. Paint DCs are left out:
  // PaintWindow copies the surface itself, and an update from there would ask for painting again
  // and again.
  if (dc->wnd && W(H(dc->wnd)) && !dc->paint && dc->wnd->widget) {
    QWidget *c = dc->wnd->client ? dc->wnd->client.data() : dc->wnd->widget.data();
    c->update();
  }
  delete dc;
}

void PaintWindow(Window *w, QWidget *onto) {
  HWND h = H(w);
  Surface(w);
  Send(h, WM_PAINT, 0, 0);
  // The WM_PAINT handler can run any code of the program, even destroy the window, so this is
  // checked before w is used again.
  if (!W(h)) return;
  QPainter p(onto);
  p.drawImage(0, 0, w->surface);
}

// Despite the name, this works on DCs: those of w lose their window and target, so later drawing
// does nothing and release does not touch w. They stay registered and must still be released.
void ForgetWindowPalettes(Window *w) {
  for (DC *dc : std::vector<DC *>(g_dcs.begin(), g_dcs.end()))
    if (dc->wnd == w) dc->wnd = nullptr, dc->target = nullptr;
}

}  // namespace tolven::afx

using namespace tolven::afx;

namespace {

// The painter lives for this one call and is shifted by viewport origin minus window origin, so
// callers pass logical coordinates.
void Draw(DC *dc, const std::function<void(QPainter &)> &fn) {
  if (!dc || !dc->target) return;
  QPainter p(dc->target);
  p.translate(dc->viewportOrg.x - dc->windowOrg.x, dc->viewportOrg.y - dc->windowOrg.y);
  fn(p);
}

}  // namespace

HDC GetDC(HWND hWnd) {
  Window *w = W(hWnd);
  if (hWnd && !w) return nullptr;
  // The desktop has no surface to draw on and is treated like a null handle.
  if (w && w == W(GetDesktopWindow())) w = nullptr;
  return MakeWindowDC(w);
}
HDC GetWindowDC(HWND hWnd) { return GetDC(hWnd); }
int ReleaseDC(HWND, HDC hDC) {
  if (!D(hDC)) return 0;
  ReleaseWindowDC(hDC);
  return 1;
}

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT ps) {
  Window *w = W(hWnd);
  if (!w || !ps) return nullptr;
  HDC h = MakeWindowDC(w);
  // Marks the DC so that its release in EndPaint does not ask for another repaint.
  D(h)->paint = true;
  std::memset(ps, 0, sizeof *ps);
  ps->hdc = h;
  ps->fErase = TRUE;
  QImage &img = Surface(w);
  // The whole surface is reported as needing paint, not just the uncovered part.
  ps->rcPaint = RECT{0, 0, img.width(), img.height()};
  return h;
}

BOOL EndPaint(HWND, const PAINTSTRUCT *ps) {
  // The DC is found through ps alone, so ps must come unchanged from BeginPaint; a second call
  // returns FALSE.
  if (!ps || !D(ps->hdc)) return FALSE;
  ReleaseWindowDC(ps->hdc);
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC hDC, LPCSTR text, int len, LPSIZE size) {
  DC *dc = D(hDC);
  if (!dc || !size) return FALSE;
  QFontMetrics fm(FontOf(dc));
  QString s = ToQt(text ? text : "", len < 0 ? -1 : len);
  size->cx = fm.horizontalAdvance(s);
  size->cy = fm.height();
  return TRUE;
}
BOOL GetTextExtentPointA(HDC hDC, LPCSTR text, int len, LPSIZE size) {
  return GetTextExtentPoint32A(hDC, text, len, size);
}

BOOL GetTextMetricsA(HDC hDC, LPTEXTMETRICA tm) {
  DC *dc = D(hDC);
  if (!dc || !tm) return FALSE;
  QFontMetrics fm(FontOf(dc));
  // Fields not filled in below read as 0. The weight and character range are fixed values, not
  // taken from the font.
  std::memset(tm, 0, sizeof *tm);
  tm->tmHeight = fm.height();
  tm->tmAscent = fm.ascent();
  tm->tmDescent = fm.descent();
  tm->tmExternalLeading = fm.leading();
  tm->tmAveCharWidth = fm.averageCharWidth();
  tm->tmMaxCharWidth = fm.maxWidth();
  tm->tmWeight = 400;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = '?';
  tm->tmBreakChar = ' ';
  return TRUE;
}

BOOL TextOutA(HDC hDC, int x, int y, LPCSTR text, int len) {
  DC *dc = D(hDC);
  if (!dc) return FALSE;
  QString s = ToQt(text ? text : "", len);
  Draw(dc, [&](QPainter &p) {
    p.setFont(dc->font);
    QFontMetrics fm(dc->font);
    // The background is filled first, or it would cover the text.
    if (dc->bkMode == OPAQUE)
      p.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), ColorOf(dc->bkColor));
    p.setPen(ColorOf(dc->textColor));
    // y is the top of the text while Qt draws from the baseline: y 20 with an ascent of 12 draws
    // at 32.
    p.drawText(x, y + fm.ascent(), s);
  });
  return TRUE;
}

BOOL LPtoDP(HDC hDC, LPPOINT pts, int count) {
  DC *dc = D(hDC);
  if (!dc || !pts) return FALSE;
  for (int i = 0; i < count; ++i) {
    // With viewport origin 10 and window origin 3, logical 5 becomes 12; DPtoLP turns 12 back into
    // 5.
    pts[i].x += dc->viewportOrg.x - dc->windowOrg.x;
    pts[i].y += dc->viewportOrg.y - dc->windowOrg.y;
  }
  return TRUE;
}

BOOL DPtoLP(HDC hDC, LPPOINT pts, int count) {
  DC *dc = D(hDC);
  if (!dc || !pts) return FALSE;
  for (int i = 0; i < count; ++i) {
    pts[i].x -= dc->viewportOrg.x - dc->windowOrg.x;
    pts[i].y -= dc->viewportOrg.y - dc->windowOrg.y;
  }
  return TRUE;
}

int SetDIBitsToDevice(HDC hDC, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                      UINT uStartScan, UINT cScanLines, const void *bits, const BITMAPINFO *bmi,
                      UINT colorUse) {
  DC *dc = D(hDC);
  if (!dc || !bits || !bmi) return 0;
  const BITMAPINFOHEADER &hdr = bmi->bmiHeader;
  int height = hdr.biHeight < 0 ? -hdr.biHeight : hdr.biHeight;
  // The bits hold scan lines uStartScan .. uStartScan + cScanLines - 1, counted from the bottom.
  BITMAPINFOHEADER part = hdr;
  // Lines beyond the bitmap are cut off: height 100, start 90 and 20 lines leave 10. A start at or
  // past the height leaves none.
  UINT lines = std::min<UINT>(
      cScanLines, static_cast<UINT>(std::max(height - static_cast<int>(uStartScan), 0)));
  if (lines == 0) return 0;
  // Coded pixels come whole: the bits are the entire bitmap whatever part is asked for.
  if (hdr.biCompression == BI_RLE8 || hdr.biCompression == BI_RLE4) {
    // Coded data is decoded from its first byte, so a band that starts higher up is refused.
    if (uStartScan != 0) return 0;
    lines = static_cast<UINT>(height);
  }
  // Only the entries the pixels can index are copied, and only those are read.
  const size_t entry = colorUse == DIB_PAL_COLORS ? sizeof(WORD) : sizeof(RGBQUAD);
  // Has room for 256 full entries, the most that TableEntries returns, whichever kind of table is
  // copied.
  std::vector<BYTE> info(hdr.biSize + 256 * sizeof(RGBQUAD));
  std::memcpy(info.data(), bmi, hdr.biSize + static_cast<size_t>(TableEntries(hdr)) * entry);
  // The copied header gets the height of the lines actually held, with its sign kept because that
  // gives the row order.
  part.biHeight = hdr.biHeight < 0 ? -static_cast<LONG>(lines) : static_cast<LONG>(lines);
  std::memcpy(info.data(), &part, sizeof part);
  QImage img = DibImage(reinterpret_cast<const BITMAPINFO *>(info.data()), bits, colorUse, dc);
  if (img.isNull()) return 0;
  // Source rectangle in full-bitmap coordinates (top row 0), then in the part we hold.
  int partTop = height - static_cast<int>(uStartScan) - static_cast<int>(lines);
  // With height 100, start 20 and 30 lines, the part begins at row 50. Asking for the whole bitmap
  // gives a source top of 0 - 50 = -50, so the band is drawn 50 rows below yDest.
  int srcTop = height - ySrc - static_cast<int>(h);
  QRect src(xSrc, srcTop - partTop, static_cast<int>(w), static_cast<int>(h));
  Draw(dc, [&](QPainter &p) {
    p.drawImage(QPoint(xDest, yDest + std::max(0, -src.top())), img, src.intersected(img.rect()));
  });
  return static_cast<int>(lines);
}

COLORREF GetPixel(HDC hDC, int x, int y) {
  DC *dc = D(hDC);
  if (!dc || !dc->target) return CLR_INVALID;
  // The image is read directly, not through Draw, so the origins must be applied here.
  x += dc->viewportOrg.x - dc->windowOrg.x;
  y += dc->viewportOrg.y - dc->windowOrg.y;
  if (!dc->target->rect().contains(x, y)) return CLR_INVALID;
  return RefOf(dc->target->pixel(x, y));
}

COLORREF SetPixel(HDC hDC, int x, int y, COLORREF color) {
  DC *dc = D(hDC);
  if (!dc) return CLR_INVALID;
  Draw(dc, [&](QPainter &p) {
    p.setPen(ColorOf(color));
    p.drawPoint(x, y);
  });
  return color;
}

BOOL FillRectColor(HDC hDC, LPCRECT r, COLORREF color) {
  DC *dc = D(hDC);
  if (!dc || !r) return FALSE;
  Draw(dc, [&](QPainter &p) {
    p.fillRect(QRect(r->left, r->top, r->right - r->left, r->bottom - r->top), ColorOf(color));
  });
  return TRUE;
}

// Describes the modelled display whatever the DC is. The 20 reserved colours are those that
// SystemPalette fixes at both ends.
int GetDeviceCaps(HDC, int index) {
  switch (index) {
    case RASTERCAPS:
      return RC_PALETTE;
    case BITSPIXEL:
      return 8;
    case SIZEPALETTE:
      return 256;
    case NUMRESERVED:
      return 20;
    default:
      return 0;
  }
}

HPALETTE CreatePalette(const LOGPALETTE *lp) {
  if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0) return nullptr;
  DefaultPalette();
  auto *p = new Palette;
  p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  // No entry has a system slot until the palette is realized.
  p->map.assign(p->entries.size(), -1);
  g_palettes.insert(p);
  return reinterpret_cast<HPALETTE>(p);
}

// Only notes the choice; slots are given out by RealizePalette. The old handle is returned so that
// the caller can select it again.
HPALETTE SelectPalette(HDC hDC, HPALETTE hPal, BOOL bForceBackground) {
  DC *dc = D(hDC);
  if (!dc || !P(hPal)) return nullptr;
  HPALETTE old = dc->palette;
  dc->palette = hPal;
  dc->background = bForceBackground != 0;
  return old;
}

UINT RealizePalette(HDC hDC) {
  DC *dc = D(hDC);
  if (!dc) return GDI_ERROR;
  Palette *pal = P(dc->palette);
  bool foreground = !dc->background;
  if (foreground && dc->wnd) {
    // Only the window that has the focus (or is active) may realize in the foreground.
    QWidget *top = dc->wnd->widget ? dc->wnd->widget->window() : nullptr;
    // Another active window of the program moves this one to the background; when none is active,
    // the foreground is allowed.
    if (top && QGuiApplication::instance() && !top->isActiveWindow() &&
        QApplication::activeWindow())
      foreground = false;
  }
  return Realize(pal, foreground, dc->wnd ? H(dc->wnd) : nullptr);
}

BOOL UnrealizeObject(HGDIOBJ hObj) {
  Palette *p = P(hObj);
  if (!p) return FALSE;
  // The next realization counts all entries as changed, even those that land in the same slots
  // again.
  std::fill(p->map.begin(), p->map.end(), -1);
  return TRUE;
}

UINT GetPaletteEntries(HPALETTE hPal, UINT iStart, UINT n, LPPALETTEENTRY entries) {
  Palette *p = P(hPal);
  if (!p) return 0;
  // Without a buffer the result is the number of entries, which CPalette::GetEntryCount relies on.
  if (!entries) return static_cast<UINT>(p->entries.size());
  UINT copied = 0;
  for (UINT i = iStart; i < p->entries.size() && copied < n; ++i) entries[copied++] = p->entries[i];
  return copied;
}

BOOL DeleteObject(HGDIOBJ hObj) {
  Palette *p = P(hObj);
  if (!p || p->stock) return FALSE;
  // DCs that still have it selected go back to the default palette, so none keeps a pointer to
  // freed memory.
  for (DC *dc : g_dcs)
    if (dc->palette == reinterpret_cast<HPALETTE>(hObj))
      dc->palette = reinterpret_cast<HPALETTE>(DefaultPalette());
  // A later palette could get the same address and pass for the foreground one, skipping the reset
  // in Realize.
  if (g_foreground == p) g_foreground = nullptr;
  if (p->temp) {
    // Cleared first, because the wrapper's destructor deletes the object it holds and would come
    // back here for the same palette.
    p->temp->m_hObject = nullptr;
    delete p->temp;
  }
  if (p->perm) p->perm->m_hObject = nullptr;
  g_palettes.erase(p);
  delete p;
  return TRUE;
}

HGDIOBJ GetStockObject(int i) {
  return i == DEFAULT_PALETTE ? reinterpret_cast<HGDIOBJ>(DefaultPalette()) : nullptr;
}

// ---- framework classes ----
IMPLEMENT_DYNCREATE(CGdiObject, CObject)
CGdiObject::CGdiObject() : m_hObject(nullptr) {}
// A wrapper owns its handle: what must outlive it has to be detached first.
CGdiObject::~CGdiObject() { DeleteObject(); }
BOOL CGdiObject::Attach(HGDIOBJ h) {
  if (!h || m_hObject) return FALSE;
  m_hObject = h;
  if (Palette *p = P(h)) {
    // The first CPalette to attach becomes the wrapper that FromHandle returns; the shared stock
    // palette gets none.
    if (!p->perm && !p->stock) p->perm = dynamic_cast<CPalette *>(this);
  }
  return TRUE;
}
HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  if (Palette *p = P(h); p && p->perm == this) p->perm = nullptr;
  m_hObject = nullptr;
  return h;
}
BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // Detached before the delete, so neither the wrapper nor the record still points to the other
  // when the record is freed.
  HGDIOBJ h = Detach();
  return ::DeleteObject(h);
}
BOOL CGdiObject::UnrealizeObject() { return ::UnrealizeObject(m_hObject); }
CGdiObject *PASCAL CGdiObject::FromHandle(HGDIOBJ h) {
  if (P(h)) return CPalette::FromHandle(reinterpret_cast<HPALETTE>(h));
  return nullptr;
}

IMPLEMENT_DYNCREATE(CPalette, CGdiObject)
CPalette::CPalette() = default;
CPalette::~CPalette() = default;
BOOL CPalette::CreatePalette(LPLOGPALETTE lp) {
  return Attach(reinterpret_cast<HGDIOBJ>(::CreatePalette(lp)));
}
int CPalette::GetEntryCount() {
  return static_cast<int>(
      ::GetPaletteEntries(reinterpret_cast<HPALETTE>(m_hObject), 0, 0, nullptr));
}
UINT CPalette::GetPaletteEntries(UINT start, UINT n, LPPALETTEENTRY e) const {
  return ::GetPaletteEntries(reinterpret_cast<HPALETTE>(m_hObject), start, n, e);
}
// Prefers the attached wrapper, else makes one temporary wrapper and reuses it. The record deletes
// that one with the palette, so callers must not delete it or keep it longer.
CPalette *PASCAL CPalette::FromHandle(HPALETTE h) {
  Palette *p = P(h);
  if (!p) return nullptr;
  if (p->perm) return p->perm;
  if (!p->temp) {
    p->temp = new CPalette;
    p->temp->m_hObject =
        reinterpret_cast<HGDIOBJ>(h);  // a wrapper, not an owner: never entered as perm
  }
  return p->temp;
}

IMPLEMENT_DYNCREATE(CDC, CObject)
CDC::CDC() : m_hDC(nullptr), m_hAttribDC(nullptr) {}
// Only breaks the link from the record; the DC itself is not released here, but by the derived
// classes or the caller.
CDC::~CDC() {
  if (DC *dc = D(m_hDC); dc && dc->perm == this) dc->perm = nullptr;
}
BOOL CDC::Attach(HDC h) {
  DC *dc = D(h);
  if (!dc || m_hDC) return FALSE;
  m_hDC = m_hAttribDC = h;
  if (!dc->perm) dc->perm = this;
  return TRUE;
}
HDC CDC::Detach() {
  HDC h = m_hDC;
  if (DC *dc = D(h); dc && dc->perm == this) dc->perm = nullptr;
  m_hDC = m_hAttribDC = nullptr;
  return h;
}
// A temporary wrapper lives until the DC is released, which also deletes it.
CDC *PASCAL CDC::FromHandle(HDC h) {
  DC *dc = D(h);
  if (!dc) return nullptr;
  if (dc->perm) return dc->perm;
  if (!dc->temp) {
    dc->temp = new CDC;
    dc->temp->m_hDC = dc->temp->m_hAttribDC = h;
  }
  return dc->temp;
}
CWnd *CDC::GetWindow() const {
  DC *dc = D(m_hDC);
  return dc && dc->wnd ? CWnd::FromHandle(H(dc->wnd)) : nullptr;
}
CPalette *CDC::SelectPalette(CPalette *pPalette, BOOL bForceBackground) {
  // A null palette is passed on as a null handle: the selection stays and the result is null.
  return CPalette::FromHandle(
      ::SelectPalette(m_hDC, pPalette ? reinterpret_cast<HPALETTE>(pPalette->m_hObject) : nullptr,
                      bForceBackground));
}
UINT CDC::RealizePalette() { return ::RealizePalette(m_hDC); }
CSize CDC::GetTextExtent(LPCSTR s, int n) const {
  SIZE sz{0, 0};
  ::GetTextExtentPoint32A(m_hDC, s, n, &sz);
  return CSize(sz);
}
CSize CDC::GetTextExtent(const CString &s) const { return GetTextExtent(s, s.GetLength()); }
BOOL CDC::GetTextMetrics(LPTEXTMETRIC tm) const { return ::GetTextMetricsA(m_hDC, tm); }
void CDC::LPtoDP(LPPOINT p, int n) const { ::LPtoDP(m_hDC, p, n); }
// A RECT is four coordinates in a row, converted as the two points left, top and right, bottom.
void CDC::LPtoDP(LPRECT r) const { ::LPtoDP(m_hDC, reinterpret_cast<LPPOINT>(r), 2); }
void CDC::LPtoDP(LPSIZE) const {}  // sizes do not change in the text mapping mode
void CDC::DPtoLP(LPPOINT p, int n) const { ::DPtoLP(m_hDC, p, n); }
int CDC::SetMapMode(int) { return MM_TEXT; }
int CDC::GetMapMode() const { return MM_TEXT; }
CPoint CDC::SetViewportOrg(int x, int y) {
  DC *dc = D(m_hDC);
  if (!dc) return CPoint();
  CPoint old(dc->viewportOrg);
  dc->viewportOrg = POINT{x, y};
  return old;
}
CPoint CDC::SetWindowOrg(int x, int y) {
  DC *dc = D(m_hDC);
  if (!dc) return CPoint();
  CPoint old(dc->windowOrg);
  dc->windowOrg = POINT{x, y};
  return old;
}
COLORREF CDC::SetTextColor(COLORREF c) {
  DC *dc = D(m_hDC);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->textColor;
  dc->textColor = c;
  return old;
}
COLORREF CDC::SetBkColor(COLORREF c) {
  DC *dc = D(m_hDC);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->bkColor;
  dc->bkColor = c;
  return old;
}
int CDC::SetBkMode(int m) {
  DC *dc = D(m_hDC);
  if (!dc) return 0;
  int old = dc->bkMode;
  dc->bkMode = m;
  return old;
}
BOOL CDC::TextOut(int x, int y, LPCSTR s, int n) { return ::TextOutA(m_hDC, x, y, s, n); }
BOOL CDC::TextOut(int x, int y, const CString &s) {
  return ::TextOutA(m_hDC, x, y, s, s.GetLength());
}
void CDC::FillSolidRect(LPCRECT r, COLORREF c) { ::FillRectColor(m_hDC, r, c); }
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF c) {
  RECT r{x, y, x + cx, y + cy};
  ::FillRectColor(m_hDC, &r, c);
}
BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) {
  DC *dc = D(m_hDC);
  if (!dc) return FALSE;
  Draw(dc, [&](QPainter &p) {
    p.setPen(ColorOf(dc->textColor));
    p.setBrush(Qt::white);
    // Qt's outline reaches one pixel beyond the given width, so 0 to 10 passes 9 and covers pixels
    // 0 to 9, leaving out the right and bottom edges.
    p.drawRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
  });
  return TRUE;
}
CPoint CDC::MoveTo(int x, int y) {
  DC *dc = D(m_hDC);
  if (!dc) return CPoint();
  CPoint old(dc->pos);
  dc->pos = POINT{x, y};
  return old;
}
BOOL CDC::LineTo(int x, int y) {
  DC *dc = D(m_hDC);
  if (!dc) return FALSE;
  Draw(dc, [&](QPainter &p) {
    p.setPen(ColorOf(dc->textColor));
    p.drawLine(dc->pos.x, dc->pos.y, x, y);
  });
  // The end becomes the start of the next line, so repeated calls draw a connected path.
  dc->pos = POINT{x, y};
  return TRUE;
}
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
COLORREF CDC::SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
int CDC::GetDeviceCaps(int i) const { return ::GetDeviceCaps(m_hDC, i); }

IMPLEMENT_DYNAMIC(CClientDC, CDC)
CClientDC::CClientDC(CWnd *pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) {
  Attach(::GetDC(m_hWnd));
}
// Detach runs first, so the record no longer points to this wrapper when it is released.
CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }
IMPLEMENT_DYNAMIC(CWindowDC, CDC)
CWindowDC::CWindowDC(CWnd *pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) {
  Attach(::GetWindowDC(m_hWnd));
}
CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
CPaintDC::CPaintDC(CWnd *pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) {
  Attach(::BeginPaint(m_hWnd, &m_ps));
}
CPaintDC::~CPaintDC() {
  // Only detached here: EndPaint releases the DC through the handle that BeginPaint left in m_ps.
  Detach();
  ::EndPaint(m_hWnd, &m_ps);
}
