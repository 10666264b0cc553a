// Reads a mutated binary data file with a sequence of kinds taken from the input itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz_support.h"
#include "znlib/znDufsB.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 4) return 0;
  // The first two bytes choose the reads, the rest is the file.
  const uint8_t plan = data[0], countByte = data[1];
  const std::string path = fuzzsvc::Dir() + "/fuzzed.bin";
  fuzzsvc::WriteFile(path, data + 2, size - 2);
  znDufsBT *file = nullptr;
  fuzzsvc::Guarded([&] { file = znDufsBFopen(path.c_str(), "r"); });
  if (!file) return 0;
  unsigned char out[8 * 64 + 256];
  for (int step = 0; step < 8; ++step) {
    const int kind = (plan >> (step % 4 * 2)) & 7 ? ((plan + step) % 9) : 7;
    const int count = (countByte + step) % 64;
    fuzzsvc::Guarded([&] { znDufsBRead(file, out, count, kind, step & 1); });
    if (step == 4) fuzzsvc::Guarded([&] { znDufsBSeek(file, countByte % 16, SEEK_SET); });
  }
  znDufsBClose(file);
  return 0;
}
