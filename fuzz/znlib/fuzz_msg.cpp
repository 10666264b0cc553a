// Opens a mutated message catalogue and reads every message its index names.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "znlib/znMsg.h"

namespace {
int Touch(void *data, const char *text) {
  size_t n = 0;
  while (text[n]) ++n;
  *static_cast<size_t *>(data) += n;
  return 1;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzsvc::WriteFile(fuzzsvc::Dir() + "/fuzzed.zmb", data, size);
  znMsgFileT *file = nullptr;
  fuzzsvc::Guarded([&] { file = znMsgFileOpen("fuzzed", "prog", "1.0", "1.0.0", "9.9.9"); });
  if (!file) fuzzsvc::Guarded([&] { file = znMsgFileOpen("fuzzed", 0, 0, 0, 0); });
  if (!file) return 0;
  size_t total = 0;
  // Numbers near the ones a small catalogue holds, and a few far away.
  for (int32_t number = -2; number < 64; ++number)
    fuzzsvc::Guarded([&] { znMsgText(file, number, Touch, &total); });
  fuzzsvc::Guarded([&] { znMsgText(file, 200000, Touch, &total); });
  znMsgFileClose(file);
  return 0;
}
