// The graphics classes against the calls they wrap, side by side in each benchmark: drawing
// the library's 118 x 119 picture with CDIBitmap::Draw against SetDIBitsToDevice on the same
// bytes, and CVersion::GetValue against VerQueryValueA with a path built for each query.
// Counters: each side's cost per operation and the ratio peer / ours (above 1: ours faster).
#include <benchmark/benchmark.h>

#include <afx/afxtesting.h>
#include <tolven/DIBitmap.h>
#include <tolven/Version.h>

#include <cstdio>
#include <string>
#include <vector>

#include "side_by_side.h"

namespace {

constexpr int kBatch = 100;

// Each side runs kBatch times per iteration: one call is too short to time alone.
template <class Ours, class Peer>
void CompareSideBySide(benchmark::State &state, const char *peerName, Ours ours, Peer peer) {
  tolven::bench::SideBySide(
      state, kBatch, peerName,
      [&] {
        for (int i = 0; i < kBatch; ++i) ours();
      },
      [&] {
        for (int i = 0; i < kBatch; ++i) peer();
      });
}

void BM_Draw(benchmark::State &state) {
  HINSTANCE lib = GetModuleHandleA("tolven73.dll");
  CDIBitmap bitmap;
  if (!bitmap.LoadBitmap("AMOFFICE", lib)) {
    state.SkipWithError("the library's picture is missing");
    return;
  }
  HRSRC info = FindResourceA(lib, "AMOFFICE", RT_BITMAP);
  const auto *bmi = static_cast<const BITMAPINFO *>(LockResource(LoadResource(lib, info)));
  const BYTE *bits = reinterpret_cast<const BYTE *>(bmi) + bmi->bmiHeader.biSize + 4 * 256;
  CWnd canvas;
  canvas.CreateEx(0, NULL, "canvas", WS_POPUP | WS_VISIBLE, 0, 0, 128, 128, NULL, NULL);
  CClientDC dc(&canvas);
  CompareSideBySide(
      state, "SetDIBitsToDevice", [&] { bitmap.Draw(&dc, CPoint(2, 3)); },
      [&] {
        ::SetDIBitsToDevice(dc.GetSafeHdc(), 2, 3, 118, 119, 0, 0, 0, 119, bits, bmi,
                            DIB_RGB_COLORS);
      });
  canvas.DestroyWindow();
}
BENCHMARK(BM_Draw);

void BM_GetValue(benchmark::State &state) {
  CVersion reader;
  if (!reader.Initialize(NULL)) {
    state.SkipWithError("the program has no version resource");
    return;
  }
  CString exe;
  CVersion::GetFullExeName(exe);
  std::vector<char> block(GetFileVersionInfoSizeA(exe, NULL));
  GetFileVersionInfoA(exe, 0, (DWORD)block.size(), block.data());
  CompareSideBySide(
      state, "VerQueryValueA", [&] { benchmark::DoNotOptimize(reader.GetValue("ProductName")); },
      [&] {
        char path[64];
        std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", 0x409, 0x4b0,
                      "ProductName");
        void *value = nullptr;
        UINT len = 0;
        benchmark::DoNotOptimize(VerQueryValueA(block.data(), path, &value, &len));
      });
}
BENCHMARK(BM_GetValue);

}  // namespace

int main(int argc, char **argv) {
  tolven::afxtest::Prepare(&argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
