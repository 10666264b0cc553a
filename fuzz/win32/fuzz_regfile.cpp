// Registry text files as the registry tool imports them, read into operations only; the
// store is never touched.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "regfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  std::vector<regtool::Op> ops;
  std::string error;
  const bool ok = regtool::ParseRegFile(bytes, &ops, &error);
  if (ok == !error.empty()) std::abort();  // a failure always says why, a success never
  for (const regtool::Op &op : ops) {
    // Every operation names a known root and, for keys, a key below it.
    if (std::string(regtool::RootName(op.root)) == "?" || op.line < 2) std::abort();
    if ((op.kind == regtool::Op::kCreateKey || op.kind == regtool::Op::kDeleteKey) &&
        op.key.empty())
      std::abort();
  }
  return 0;
}
