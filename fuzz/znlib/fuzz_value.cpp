// Parses mutated texts with every predefined descriptor that reads text, then prints, copies
// and releases what was read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "znlib/znValue.h"

namespace {
// Sink for znValuePrint that drops the text, so only the printing itself is exercised.
int Ignore(void *, const char *) { return 1; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzsvc::Dir();
  static znValueTypeT *const types[] = {
      &znIntVT,         &znPositiveIntVT, &znUnsignedIntVT,    &znCharVT,
      &znInt64VT,       &znFloatVT,       &znPositiveFloatVT,  &znStringVT,
      &znStringUpperVT, &znStringLowerVT, &znStringNotEmptyVT, &znFileNameVT,
      &znDirVT,         &znYesNoVT,       &znErrSevVT,         &znErrCntxVT,
      &znStrArrayVT,    &znByteBlockVT,
  };
  const std::string input(reinterpret_cast<const char *>(data), size);
  for (znValueTypeT *type : types) {
    // Each type gets its own writable copy, so nothing one parse does to the buffer reaches the
    // next; the added zero ends the text, and empty input becomes "".
    std::vector<char> text(input.begin(), input.end());
    text.push_back(0);
    // Guarded returns normally after absorbing an error, so this flag, set only once the parse has
    // returned, tells a refusal from a parsed value that happens to be 0.
    bool parsed = false;
    znValueT v = 0;
    fuzzsvc::Guarded([&] {
      v = znValueParse(type, text.data());
      parsed = true;
    });
    if (!parsed) continue;
    // From here on no Guarded frame is in place: a refused text is expected, but an error raised
    // while handling a parsed value ends the run.
    znValuePrint(type, v, Ignore, nullptr);
    const znValueT copy = znValueCopy(type, v);
    znValueRelease(type, copy);
    znValueRelease(type, v);
  }
  return 0;
}
