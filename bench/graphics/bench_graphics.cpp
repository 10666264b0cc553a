// The graphics classes against the calls they wrap, side by side in each benchmark: drawing
// the library's 118 x 119 picture with CDIBitmap::Draw against SetDIBitsToDevice on the same
// bytes, and CVersion::GetValue against VerQueryValueA with a path built for each query.
// Counters: each side's cost per operation and the ratio peer / ours (above 1: ours faster).
#include <benchmark/benchmark.h>

#include <afx/afxtesting.h>
#include <tolven/DIBitmap.h>
#include <tolven/Version.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBatch = 100;

template <class Ours, class Peer>
void sideBySide(benchmark::State &state, const char *peerName, Ours ours, Peer peer) {
  double tOurs = 0, tPeer = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) ours();
    auto t1 = Clock::now();
    for (int i = 0; i < kBatch; ++i) peer();
    auto t2 = Clock::now();
    tOurs += std::chrono::duration<double>(t1 - t0).count();
    tPeer += std::chrono::duration<double>(t2 - t1).count();
  }
  const double ops = static_cast<double>(state.iterations()) * kBatch;
  state.counters["ours_ns"] = tOurs / ops * 1e9;
  state.counters[std::string(peerName) + "_ns"] = tPeer / ops * 1e9;
  state.counters[std::string(peerName) + "/ours"] = tPeer / tOurs;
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
  sideBySide(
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
  sideBySide(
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
